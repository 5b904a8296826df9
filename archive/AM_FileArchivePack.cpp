// The verify-and-pack job: verification, then one archive per source.

#include "archive/AM_FileArchivePack.h"

#include "archive/AM_FileArchiveReader.h"
#include "archive/AM_FileArchiveWriter.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_ConfinedFolder.h"
#include "platform/AM_FileUtilities.h"

#include <boost/filesystem/operations.hpp>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace AM_FileArchive {

namespace fs = boost::filesystem;

namespace {

// Files added between two flushes of the writer (each holds its view until then).
constexpr int kFilesPerFlush = 100;

// Thrown between entries when a stop was requested.
struct PackStopped {};

// The count takes in every error, but the text stays that of the first one, so later failures do
// not hide where the trouble began.
void countError(PackThreadContext& context, const std::string& text)
{
    ++context.errorCount;
    if (context.firstError.empty())
        context.firstError = text;
}

// One element starting with a dot is enough, at any depth: "Presets/.cache/a" is hidden as well as
// ".cache". The contents of a hidden folder are thus left out without tracking the folder itself.
bool isHiddenEntry(const fs::path& name)
{
    for (const fs::path& element : name) {
        const std::string text = element.string();
        if (!text.empty() && text.front() == '.')
            return true;
    }
    return false;
}

// Looks at the name itself and does not follow a link, so a link whose target is gone still counts
// as something that must not be overwritten unasked.
bool pathExists(const fs::path& path)
{
    boost::system::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// An error answers false. That is the usual case of an archive that does not exist yet and so
// cannot be the source.
bool isSameFile(const fs::path& left, const fs::path& right)
{
    boost::system::error_code error;
    return fs::equivalent(left, right, error) && !error;
}

// A hidden name beside `archive` that names nothing yet.
fs::path temporaryPathFor(const fs::path& archive)
{
    // The process id separates running programs and the shared atomic counter separates jobs in
    // this one. With process 42 and counter 0, "/out/Set.ext" gives "/out/.Set.ext.am-pack-42-0".
    // Staying in the archive's own folder lets the finished file be renamed rather than copied.
    static std::atomic<std::uint64_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            archive.parent_path() / ("." + archive.filename().string() + ".am-pack-" + std::to_string(::getpid()) +
                                     "-" + std::to_string(counter.fetch_add(1)));
        if (!pathExists(candidate))
            return candidate;
    }
    // After 100 taken names the empty path tells packRecord to give the record up.
    return {};
}

// Writes every entry of `reader` not hidden into `writer`; throws the texts
// of the record's failures, or PackStopped.
void writeEntries(Reader& reader, Writer& writer, const fs::path& archivePath, Progress& progress,
                  const ThreadContext& context)
{
    const std::vector<Entry>& entries = reader.entries();
    int pendingFiles = 0;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        // Asked once per entry, so a stop takes effect after the entry in progress, and none is
        // noticed here once the last entry has been added.
        if (context.isStopRequested())
            throw PackStopped();
        const Entry& entry = entries[index];
        if (isHiddenEntry(entry.name))
            continue;
        const std::string name = entry.name.string();
        if (entry.isDirectory) {
            if (!writer.addDirectory(entry.name))
                throw std::runtime_error("could not add dir '" + name + "' to archive '" + archivePath.string() +
                                         "'.");
        } else {
            // Three answers are possible: no optional is a failure, a null view is an empty file
            // when the listed size is 0 and a failure otherwise, and a view is the content.
            std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> content = reader.loadEntry(entry.name);
            // The folder reader answers an empty file without a view, and so
            // it does a file it could not read: the listed size tells them apart.
            if (!content || (!*content && entry.size > 0))
                throw std::runtime_error("could not get file '" + name + "' in archive '" +
                                         archivePath.string() + "'.");
            // The view now belongs to the writer. For an empty file a null pointer is handed over,
            // which addFile has to accept as no content.
            if (!writer.addFile(entry.name, std::move(*content), false))
                throw std::runtime_error("could not write file '" + name + "' to archive '" +
                                         archivePath.string() + "'.");
            // Bounds how many file views are held at once. Directories bring no view and are not
            // counted.
            if (++pendingFiles >= kFilesPerFlush) {
                if (!writer.flush())
                    throw std::runtime_error(writer.lastDiagnostic());
                pendingFiles = 0;
            }
        }
        // Uses the index before the increment, so four entries report 0, 25, 50 and 75; 100 is not
        // reached here. Hidden entries take part in the total but report nothing themselves.
        progress.setProgress(static_cast<float>(index) / static_cast<float>(entries.size()) * 100.0f);
    }
    // A failed close counts as a failed pack, so the caller moves the temporary file into place
    // only after the archive was completed.
    if (!writer.close())
        throw std::runtime_error(writer.lastDiagnostic());
}

// Renames the complete archive `temporary` to `archive`: over an old one only
// when `replace` (after trying the trash), else never over anything. 0 or errno.
int moveIntoPlace(const fs::path& temporary, const fs::path& archive, bool replace)
{
    if (pathExists(archive)) {
        // Reached when an archive has appeared at this name since packRecord looked. Nobody agreed
        // to replace that one, so it stays and the record fails.
        if (!replace)
            return EEXIST;
        std::string reason;
        // moveToTrash logs the line of a refused trash; the user chose
        // Replace, so the rename below replaces the old archive then.
        moveToTrash(archive, reason);
        // Looks again, since the trash may have refused. The rename then swaps the new archive for
        // the old in one step, and the name is never without a file.
        if (pathExists(archive))
            return ::rename(temporary.c_str(), archive.c_str()) == 0 ? 0 : errno;
    }
    AM_ConfinedFolder folder;
    // A bare file name has an empty parent path, which stands for the current folder and must be
    // spelled "." to be opened.
    if (const int error = folder.open(archive.parent_path().empty() ? fs::path(".") : archive.parent_path());
        error != 0)
        return error;
    return folder.moveFile(temporary.filename(), folder, archive.filename());
}

// Packs one record; answers its final status text.
std::string packRecord(Type type, const PackRecord& record, Progress& progress, VerifyThreadContext& context)
{
    // May be null. The name is still worked out with an empty extension, so that the failure text
    // can say which set it concerns; the null test follows once giveUp exists.
    std::unique_ptr<Writer> writer = createWriter(type);
    const fs::path archivePath = packArchivePath(record, writer ? writer->extension() : std::string());
    const std::string archiveName = archivePath.stem().string();
    progress.setText("preparing packing '" + archiveName + "'");
    progress.setProgress(0.0f);
    // Counts the error, shows it and answers the same text, so each failing step can end the
    // record with a single return.
    const auto giveUp = [&](const std::string& reason) {
        const std::string text = "could not pack '" + archiveName + "': " + reason;
        countError(context, text);
        progress.setText(text);
        return text;
    };
    if (!writer)
        return giveUp("no writer for the archive type");

    std::unique_ptr<Reader> reader = createReader(record.source);
    if (!reader)
        return giveUp("'" + record.source.string() + "' has no archive format");
    const fs::path folder = record.destinationFolder.empty() ? fs::path(".") : record.destinationFolder;
    boost::system::error_code statusError;
    if (!fs::exists(fs::status(folder, statusError)))
        return giveUp("the folder '" + folder.string() + "' does not exist");
    if (!reader->load(record.source, Reader::RootPathType::Archive, [](const fs::path&) { return false; }))
        return giveUp("'" + record.source.string() + "' could not be read");
    // Must come before the overwrite question: replacing the archive would otherwise trash or
    // overwrite the source it is packed from.
    if (isSameFile(record.source, archivePath))
        return giveUp("the archive is its own source");

    bool replace = false;
    if (pathExists(archivePath)) {
        if (context.overwriteMode == modeValue(OverwriteMode::Ask)) {
            const Question question{"'" + archivePath.string() + "' already exist in the location.",
                                    "What to do?",
                                    {"Replace", "Skip"},
                                    2};
            // A closed dialog, a stop or an editor gone meanwhile: Skip.
            const std::string answer = askOnMainThread(context, question).value_or(std::string());
            // The answer is written back to the context, so the question comes up at most once per
            // job and later records with an existing archive follow the same choice.
            context.overwriteMode = modeValue(answer == "Replace" ? OverwriteMode::Replace : OverwriteMode::Skip);
        }
        if (context.overwriteMode == modeValue(OverwriteMode::Stop) ||
            context.overwriteMode == modeValue(OverwriteMode::Skip)) {
            // A skipped record is no error: nothing is counted, and packSoundsets goes on to the
            // next source.
            const std::string text = "packing '" + archiveName + "' aborted";
            progress.setText(text);
            return text;
        }
        replace = true;
    }

    // Packing goes to a temporary name, so an existing archive stays untouched until the new one
    // is complete, whatever fails on the way.
    const fs::path temporary = temporaryPathFor(archivePath);
    if (temporary.empty() || !writer->open(temporary))
        return giveUp(writer->lastDiagnostic().empty() ? "no temporary file" : writer->lastDiagnostic());
    progress.setText("packing '" + archiveName + "'");
    std::string failure;
    bool stopped = false;
    try {
        writeEntries(*reader, *writer, archivePath, progress, context);
        // Runs only after writeEntries has closed the writer; renaming earlier could put an
        // unfinished archive under the final name.
        if (const int error = moveIntoPlace(temporary, archivePath, replace); error != 0)
            failure = "could not move it into place: " + std::string(std::strerror(error));
    } catch (const PackStopped&) {
        stopped = true;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (stopped || !failure.empty()) {
        // Nothing of a failed pack stays: neither what a flush wrote nor
        // libzip's own temporary file (discard writes nothing more).
        writer->discard();
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
        // A stop answers its own text without giveUp, so it does not raise the error count.
        return stopped ? std::string("verify and pack stopped") : giveUp(failure);
    }
    const std::string text = "soundset '" + archiveName + "' packed";
    progress.setText(text);
    return text;
}

} // namespace

// Trailing slashes go first because with them the last element would no longer be the folder's
// name: "/sounds/Set//" becomes source "/sounds/Set" with destination "/sounds". The size test
// keeps the root "/" from becoming empty.
std::vector<PackRecord> packRecords(const std::vector<fs::path>& sources)
{
    std::vector<PackRecord> records;
    for (const fs::path& source : sources) {
        std::string text = source.string();
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        const fs::path path(text);
        std::string parent = path.parent_path().string();
        while (parent.size() > 1 && parent.back() == '/')
            parent.pop_back();
        records.push_back({path, parent});
    }
    return records;
}

fs::path packArchivePath(const PackRecord& record, const std::string& extension)
{
    // A folder keeps its whole name, since a dot in it starts no extension: the stem of "Set 1.2"
    // would be "Set 1". For an archive file the old extension is dropped before the new one is
    // added.
    const std::string name = typeOfPath(record.source) == Type::Directory ? record.source.filename().string()
                                                                          : record.source.stem().string();
    return record.destinationFolder / (name + extension);
}

void packSoundsets(Type type, const std::vector<fs::path>& sources, Verbose verbose,
                   const std::shared_ptr<Progress>& progress, const std::shared_ptr<VerifyThreadContext>& context)
{
    // Armed first: every way out of this function ends the job, once.
    FinishGuard guard(progress, context, "packing aborted");
    context->setState(1);
    try {
        // All sources are verified before the first is packed, so one failed verification means
        // that no archive is written at all.
        if (!verifySoundsets(sources, verbose, *progress, *context)) {
            guard.setFinalStatus(context->isStopRequested() ? "verify and pack stopped"
                                                            : "soundset verification failed");
            return;
        }
        const std::vector<PackRecord> records = packRecords(sources);
        nameCurrentThread("com.tarvo.pack-archive");
        // Set after verification, so the count and the 1-based item number below refer to the
        // packing alone.
        progress->setItemCount(static_cast<std::int32_t>(records.size()));
        std::string status = "nothing to pack";
        for (std::size_t number = 0; number < records.size(); ++number) {
            if (context->isStopRequested()) {
                status = "verify and pack stopped";
                break;
            }
            progress->setCurrentItem(static_cast<std::int32_t>(number + 1));
            // Each record overwrites the status, so the final text is that of the last one. A
            // failure of an earlier record stays visible through the error count and first error
            // in the context.
            status = packRecord(type, records[number], *progress, *context);
        }
        // Catches a stop that came during the last record, after which the loop does not ask
        // again.
        if (context->isStopRequested())
            status = "verify and pack stopped";
        guard.setFinalStatus(status);
    } catch (const std::exception& error) {
        // Nothing may escape here: this runs as the body of a thread, where an uncaught exception
        // would end the program.
        countError(*context, error.what());
        guard.setFinalStatus(std::string("packing failed: ") + error.what());
    } catch (...) {
        countError(*context, "unknown error");
        guard.setFinalStatus("packing failed: unknown error");
    }
}

void verifyAndPackArchive(Type type, std::vector<fs::path> sources, Verbose verbose,
                          std::shared_ptr<Progress> progress, std::shared_ptr<VerifyThreadContext> context)
{
    // Held until the handle is stored: the worker may be done before that.
    const std::shared_ptr<VerifyThreadContext> keep = context;
    // The closure owns the sources and shares progress and context, so what packSoundsets takes by
    // reference lives until the job ends. Assigning over a std::thread that is still joinable ends
    // the program, so a previous job in this context must have been joined first.
    keep->thread = std::thread([type, sources = std::move(sources), verbose, progress = std::move(progress),
                                context = std::move(context)]() {
        packSoundsets(type, sources, verbose, progress, context);
    });
}

} // namespace AM_FileArchive
