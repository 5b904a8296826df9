// Unpacking sound-set archives into plain folders.

#include "archive/AM_FileArchiveUnpack.h"

#include "archive/AM_FileArchiveReader.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_ConfinedFolder.h"
#include "platform/AM_FileUtilities.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstring>

namespace AM_FileArchive {

namespace fs = boost::filesystem;

namespace {

// Unpacks a list of sound-set archives on a worker thread, each into a newly made folder. The
// starting call moves its arguments into the thread; the body there pairs each archive with a
// target and takes the pairs in order. For a pair it first refuses an overlapping target, then
// settles what happens to an existing one, and only then opens the archive and writes its entries.
// A failed pair or entry is counted in the shared context and the work goes on with the next one.
// How things ended is handed to the finish guard as its status text.
void countError(PackThreadContext& context, const std::string& text)
{
    ++context.errorCount;
    // Later errors only raise the count; the text stays that of the first.
    if (context.firstError.empty())
        context.firstError = text;
}

// Whether `inner` is `outer` or lies below it, element by element.
bool isSameOrBelow(const fs::path& inner, const fs::path& outer)
{
    // Whole elements are compared, not characters: "/sets/Kitchen" is not below "/sets/Kit",
    // although its text begins the same way.
    auto innerElement = inner.begin();
    for (auto outerElement = outer.begin(); outerElement != outer.end(); ++outerElement, ++innerElement) {
        if (*outerElement == "." && std::next(outerElement) == outer.end())
            break; // a trailing "/"
        // The end test comes first, because an inner path shorter than the outer one has no
        // element left to read.
        if (innerElement == inner.end() || *innerElement != *outerElement)
            return false;
    }
    return true;
}

fs::path realPath(const fs::path& path)
{
    boost::system::error_code error;
    // Resolves links in the part of the path that exists and accepts a missing rest, which a
    // target not yet made needs. On an error the path is only made absolute and normalised as
    // text, so links then stay unresolved.
    fs::path resolved = fs::weakly_canonical(fs::absolute(path), error);
    return error ? fs::absolute(path).lexically_normal() : resolved;
}

// The target is the archive, holds it or lies inside it.
bool targetOverlapsArchive(const fs::path& archive, const fs::path& target)
{
    const fs::path source = realPath(archive);
    const fs::path destination = realPath(target);
    // Both directions matter: a target above the archive would take the archive along when it is
    // moved to the trash, and a target inside a folder archive would write into the source.
    return isSameOrBelow(source, destination) || isSameOrBelow(destination, source);
}

// Unpacks one archive into the fresh folder `target`; false when it could not be read or made.
void unpackOne(const fs::path& archive, const fs::path& target, Verbose verbose, Progress& progress,
               PackThreadContext& context, FinishGuard& guard)
{
    const std::string stem = archive.stem().string();
    std::unique_ptr<Reader> reader = createReader(archive);
    // A missing reader and a failed load share this way out, so `reader` may be null in this block
    // and is tested before its diagnostics are read.
    if (!reader || !reader->load(archive, Reader::RootPathType::Archive, [](const fs::path&) { return false; })) {
        if (reader && verbose == Verbose::On) {
            for (const std::string& line : reader->diagnostics())
                logMessage("%s", line.c_str());
        }
        const std::string text =
            "could not open soundset '" + archive.filename().string() + "': " + openFailureReason(archive, reader.get());
        countError(context, text);
        guard.setFinalStatus(text);
        return;
    }

    // The target's parents are the caller's; the target itself is made new here.
    AM_ConfinedFolder parent;
    AM_ConfinedFolder folder;
    // A bare relative target such as "Kit" has an empty parent path, so "." is used for it. The
    // next two steps run only while `error` is 0, which keeps the number of the first failure for
    // the message.
    int error = parent.create(target.parent_path().empty() ? fs::path(".") : target.parent_path());
    if (error == 0)
        error = parent.createFolder(target.filename());
    if (error == 0)
        error = folder.open(target);
    if (error != 0) {
        countError(context, "could not create folder '" + target.string() + "': " + std::strerror(error));
        guard.setFinalStatus("could not create folder '" + target.string() + "'");
        return;
    }

    progress.setText("unpacking '" + stem + "'");
    const std::vector<Entry>& entries = reader->entries();
    std::size_t failed = 0;
    // A failed entry does not end the loop. It is counted twice: in `failed` for this archive's
    // status, and in the context for the whole job.
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const Entry& entry = entries[index];
        if (entry.isDirectory) {
            if (const int made = folder.createFolders(entry.name); made != 0) {
                ++failed;
                countError(context, "could not create folder '" + (target / entry.name).string() +
                                        "': " + std::strerror(made));
            }
        } else if (!reader->extractEntryInto(entry.name, folder, entry.name)) {
            ++failed;
            countError(context, reader->lastError());
        }
        // Failed entries advance the percentage too: after the third of four it is 3 / 4 * 100 =
        // 75. Without the casts the integer division would give 0 until the last entry.
        progress.setProgress(static_cast<float>(index + 1) / static_cast<float>(entries.size()) * 100.0f);
    }
    // The loop above reports nothing for an archive without entries, so its progress is completed
    // here.
    if (entries.empty())
        progress.setProgress(100.0f);
    folder.sync();
    if (verbose == Verbose::On) {
        for (const std::string& line : reader->diagnostics())
            logMessage("%s", line.c_str());
    }
    if (failed == 0)
        guard.setFinalStatus("soundset '" + stem + "' unpacked");
    else
        guard.setFinalStatus("soundset '" + stem + "' unpacked incompletely, " + std::to_string(failed) + " of " +
                             std::to_string(entries.size()) + " entries failed");
}

} // namespace

std::vector<UnpackPair> unpackWorkList(const std::vector<fs::path>& paths, const std::optional<fs::path>& destination)
{
    // One pair per path, in the given order. A path given twice stays twice, and its second pair
    // may then meet the folder made by the first.
    std::vector<UnpackPair> work;
    for (const fs::path& path : paths) {
        fs::path target = path;
        // Only the last extension goes: "/in/Kit.v2.zip" becomes "/in/Kit.v2". With the
        // destination "/out" the stem of that is taken once more, which gives "/out/Kit".
        target.replace_extension();
        if (destination)
            target = *destination / target.stem();
        work.emplace_back(path, target);
    }
    return work;
}

void unpackList(const std::vector<UnpackPair>& work, Verbose verbose, Progress& progress, PackThreadContext& context,
                FinishGuard& guard)
{
    progress.setItemCount(static_cast<std::int32_t>(work.size()));
    if (work.empty())
        guard.setFinalStatus("nothing to unpack");
    for (std::size_t number = 0; number < work.size(); ++number) {
        const auto& [archive, target] = work[number];
        progress.setCurrentItem(static_cast<std::int32_t>(number + 1));
        progress.setText("preparing unpacking '" + archive.stem().string() + "'");
        progress.setProgress(0.0f);

        // Has to come before the existence test, which may move the target to the trash while the
        // archive is still to be read.
        if (targetOverlapsArchive(archive, target)) {
            const std::string text = "unpacking '" + archive.stem().string() + "' refused: the target '" +
                                     target.string() + "' is the archive or holds it";
            countError(context, text);
            guard.setFinalStatus(text);
            continue;
        }
        boost::system::error_code statusError;
        // Looks at the name itself, so a link counts as existing even when what it points to is
        // gone. If the status cannot be read, the pair goes on, and making the folder in unpackOne
        // decides.
        const fs::file_status status = fs::symlink_status(target, statusError);
        if (!statusError && fs::exists(status)) {
            // The answer replaces Ask in the context, so later pairs with an existing target
            // follow it without a new question.
            if (context.overwriteMode == modeValue(OverwriteMode::Ask)) {
                const Question question{"'" + target.string() + "' already exist in the location.",
                                        "What to do?",
                                        {"Replace", "Skip"},
                                        2};
                // A closed dialog, or an editor gone meanwhile, skips.
                const std::string answer = askOnMainThread(context, question).value_or(std::string());
                context.overwriteMode = modeValue(answer == "Replace" ? OverwriteMode::Replace : OverwriteMode::Skip);
            }
            // A test of its own, not an else, because the question above may just have set the
            // mode to Skip.
            if (context.overwriteMode == modeValue(OverwriteMode::Skip)) {
                guard.setFinalStatus("unpacking '" + target.stem().string() + "' aborted");
                continue;
            }
            std::string reason;
            // The old folder must be out of the way first, since unpackOne makes the target anew
            // under the same name.
            if (!moveToTrash(target, reason)) {
                // The old folder stays as it was; nothing is mixed into it.
                const std::string text = "could not move '" + target.string() + "' to the trash: " + reason;
                countError(context, text);
                guard.setFinalStatus(text);
                continue;
            }
        }
        unpackOne(archive, target, verbose, progress, context, guard);
    }
}

void runUnpack(const std::vector<fs::path>& paths, const std::optional<fs::path>& destination, Verbose verbose,
               const std::shared_ptr<Progress>& progress, const std::shared_ptr<PackThreadContext>& context)
{
    nameCurrentThread("com.tarvo.unpack-soundarchive");
    // Armed first: every way out of this function ends the job.
    FinishGuard guard(progress, context, "unpacking aborted");
    try {
        // Without a destination each target lies beside its archive, so there is no common folder
        // to make.
        if (destination && !ensureDestinationFolder(*destination)) {
            countError(*context, "could not create folder '" + destination->string() + "'");
            guard.setFinalStatus("could not create folder '" + destination->string() + "'");
            return;
        }
        unpackList(unpackWorkList(paths, destination), verbose, *progress, *context, guard);
    } catch (const std::exception& error) {
        // An exception ends the whole list, and pairs not yet reached stay packed. It has to be
        // caught here, because one that leaves a thread's function ends the program through
        // std::terminate.
        countError(*context, error.what());
        guard.setFinalStatus(std::string("unpacking failed: ") + error.what());
    } catch (...) {
        countError(*context, "unknown error");
        guard.setFinalStatus("unpacking failed: unknown error");
    }
}

void unpack(std::vector<fs::path> paths, std::optional<fs::path> destination, Verbose verbose,
            std::shared_ptr<Progress> progress, std::shared_ptr<PackThreadContext> context)
{
    // Held until the handle is stored: the worker may be done before that.
    const std::shared_ptr<PackThreadContext> keep = context;
    // The right side of an assignment is evaluated first, so `context` has already been moved into
    // the closure when the handle is stored; hence `keep` on the left. The closure owns all it
    // uses, so the caller's objects may go away at once.
    keep->thread = std::thread([paths = std::move(paths), destination = std::move(destination), verbose,
                                progress = std::move(progress), context = std::move(context)]() {
        runUnpack(paths, destination, verbose, progress, context);
    });
}

} // namespace AM_FileArchive
