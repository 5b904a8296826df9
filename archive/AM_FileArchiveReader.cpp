// Archive readers: folders through Boost.Filesystem, ZIP files through libzip.

#include "archive/AM_FileArchiveReader.h"

#include "archive/AM_FileArchiveWriter.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_OutsideFile.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/exception.hpp>
#include <boost/filesystem/operations.hpp>
#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace AM_FileArchive {

namespace fs = boost::filesystem;

namespace {

// Lists the entries of a folder or ZIP file and hands out their content as buffers or as files
// written through a confined folder. createReader picks the reader by the path's type, and load
// must come before any read, since it sets the folder or archive that later calls use. Extraction
// goes from extractEntry through extractEntryInto to writeEntry; the shared writeEntry loads an
// entry whole, while the ZIP reader streams it. Failures end up in the diagnostics or lastError_,
// and limits_ bounds entry sizes in both readers. The default limits can be replaced under this
// mutex.
std::mutex defaultLimitsMutex;
// Empty means that a plain Limits() applies.
std::optional<Limits> defaultLimitsOverride;

// The extension as the archive types see it: the last element from its last
// "." on; empty when it has none or is "." or "..".
std::string extensionOf(const fs::path& path)
{
    const std::string name = path.filename().string();
    if (name == "." || name == "..")
        return {};
    // "kit.v2.zip" gives ".zip". A name that is one dotted word, such as ".zip", counts as its own
    // extension.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

} // namespace

// The file system is asked first, so a folder named "kit.zip" is a Directory; after that the
// extension alone decides and no content is read. The comparison is exact: ".ZIP" gives None. A
// failed status is ignored, so a missing "a.zip" still answers Zip.
Type typeOfPath(const fs::path& path)
{
    boost::system::error_code error;
    if (fs::is_directory(fs::status(path, error)))
        return Type::Directory;
    const std::string extension = extensionOf(path);
    if (extension == ".tarvo-locale")
        return Type::Locale;
    if (extension == ".tarvo-soundset")
        return Type::Soundset;
    if (extension == ".zip")
        return Type::Zip;
    return Type::None;
}

// Soundset and locale archives are read as ZIP files, so three types share one reader. The reader
// comes back unloaded; null means that the path has no known type.
std::unique_ptr<Reader> createReader(const fs::path& path)
{
    switch (typeOfPath(path)) {
    case Type::Zip:
    case Type::Soundset:
    case Type::Locale:
        return std::make_unique<ZIP::Reader>();
    case Type::Directory:
        return std::make_unique<DIR::Reader>();
    default:
        return nullptr;
    }
}

// Explains why createReader gave null or why a load failed. With a reader, the reason is cut from
// its newest diagnostic; without one, the file is opened just to tell an unreadable file from one
// of a foreign type.
std::string openFailureReason(const fs::path& path, const Reader* reader)
{
    if (reader) {
        // The reader's last line ends with the reason after " - ".
        if (!reader->diagnostics().empty()) {
            const std::string& line = reader->diagnostics().back();
            // The 3 added below skips the " - ": a line ending in "/a/b.zip - no access" gives "no
            // access". A line of another shape is answered whole.
            const std::size_t dash = line.rfind(path.string() + " - ");
            if (dash != std::string::npos)
                return AM_OutsideFile::withoutPath(line.substr(dash + path.string().size() + 3), path);
            return line;
        }
        return "it cannot be read";
    }
    const AM_OutsideFile::OpenedFile opened = AM_OutsideFile::openFile(path, {kMaxArchiveBytes, false});
    if (!opened.ok())
        return AM_OutsideFile::withoutPath(opened.error, path);
    return "it is neither a folder nor a .zip, .tarvo-soundset or .tarvo-locale file";
}

// Every element is tested, not just the last, because the folder walk still enters a skipped
// folder: "kit/.git/config" is caught by its middle element. __MACOSX counts only as the first
// element.
bool isSkippedEntry(const fs::path& path)
{
    if (extensionOf(path) == ".json")
        return true;
    for (const fs::path& element : path) {
        const std::string text = element.string();
        if (!text.empty() && text.front() == '.')
            return true;
    }
    return !path.empty() && *path.begin() == "__MACOSX";
}

// Answers a copy made under the lock, so a later setDefaultLimits does not alter limits already
// handed out.
Limits Reader::defaultLimits()
{
    const std::lock_guard<std::mutex> lock(defaultLimitsMutex);
    return defaultLimitsOverride.value_or(Limits());
}

// Rebuilds the name with single slashes, so "a//b" and "a/b" share a key. The ZIP reader must use
// it both when filling firstByName_ and when looking up, or names would be missed.
std::string entryKey(const fs::path& name)
{
    std::string key;
    for (const fs::path& element : name) {
        if (!key.empty())
            key += '/';
        key += element.string();
    }
    return key;
}

// With duplicate names the first in the list wins. The pointer leads into entries_, so it must not
// be kept across another load.
const Entry* Reader::findEntry(const fs::path& name) const
{
    for (const Entry& entry : entries_) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

void Reader::addRefusal(std::string line)
{
    ++refusedEntries_;
    // The "%s" keeps percent signs in an entry name from being read as a format, and the logging
    // must precede the move below.
    logMessage("%s", line.c_str());
    addDiagnostic(std::move(line));
}

// Checks the destination, then leaves the writing to extractEntryInto with the parent as the
// confined folder. An existing target or a missing parent answers false with lastError_ set; a
// path whose state cannot be queried throws.
bool Reader::extractEntry(const fs::path& name, const fs::path& destination)
{
    boost::system::error_code error;
    // The link itself is examined, so even a link with a missing target counts as an existing
    // destination. A missing path can set the error too, which is why the type is compared as
    // well.
    const fs::file_status target = fs::symlink_status(destination, error);
    if (error && target.type() != fs::file_not_found)
        throw fs::filesystem_error("extract entry", destination, error);
    if (target.type() != fs::file_not_found) {
        lastError_ = "Destination file '" + destination.string() + "' already exists.";
        return false;
    }
    const fs::path parent = destination.parent_path();
    const fs::file_status folder = fs::status(parent, error);
    if (error && folder.type() != fs::file_not_found && !parent.empty())
        throw fs::filesystem_error("extract entry", parent, error);
    // A bare "a.wav" has an empty parent and is refused here; it is not taken as lying in the
    // current folder.
    if (parent.empty() || !fs::exists(folder)) {
        lastError_ = "Destination parent directory '" + parent.string() + "' does not exist.";
        return false;
    }
    AM_ConfinedFolder parentFolder;
    if (const int opened = parentFolder.open(parent); opened != 0) {
        lastError_ = std::strerror(opened);
        return false;
    }
    return extractEntryInto(name, parentFolder, destination.filename());
}

// Answers 0 or an errno value. readError is filled only when the archive side failed, which is how
// extractEntryInto tells a bad entry from a bad destination.
int Reader::writeEntry(const fs::path& name, AM_ConfinedFolder& folder, const fs::path& relative, bool replace,
                       std::string& readError)
{
    std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> content = loadForExtraction(name);
    if (!content) {
        readError = "Could not read file '" + name.string() + "' from archive.";
        return EIO;
    }
    // An empty optional was a failed read; a null pointer inside a filled one is an entry without
    // bytes and becomes an empty file.
    const std::uint8_t* bytes = *content ? (*content)->data() : nullptr;
    const std::size_t byteCount = *content ? static_cast<std::size_t>((*content)->size()) : 0;
    return folder.writeFile(relative, bytes, byteCount, replace);
}

bool Reader::extractEntryInto(const fs::path& name, AM_ConfinedFolder& folder, const fs::path& relative,
                              bool replace)
{
    std::string readError;
    const int written = writeEntry(name, folder, relative, replace, readError);
    if (written == 0)
        return true;
    // A read failure is reported by this text alone; the diagnostic further down is for
    // destination failures.
    if (!readError.empty()) {
        lastError_ = readError;
        return false;
    }
    const fs::path destination = folder.root() / relative;
    if (written == EEXIST)
        lastError_ = "Destination file '" + destination.string() + "' already exists.";
    else if (written == ELOOP || written == ENOTDIR)
        lastError_ = "Destination '" + destination.string() + "' lies behind a link or a file.";
    else
        lastError_ = std::strerror(written);
    addDiagnostic("ERROR: Could not open file for writing at '" + destination.string() + "' - " + lastError_);
    return false;
}

namespace DIR {

// Walks the folder and appends its entries, named relative to root_: the folder itself, or its
// parent when names should begin with the folder's name. With Parent, "/sets/Kick" lists "Kick"
// first and then names such as "Kick/a.wav". A folder that cannot be walked adds no walked
// entries, and the answer is readManifest's in either case.
bool Reader::load(const fs::path& path, RootPathType rootType, const SkipPredicate& skip)
{
    archivePath_ = path;
    if (rootType == RootPathType::Parent) {
        std::string parent = path.parent_path().string();
        // The size test keeps a parent of "/" from becoming empty.
        if (parent.size() > 1 && parent.back() == '/')
            parent.pop_back();
        root_ = parent;
        entries_.push_back(Entry{path.filename(), 0, 0, std::nullopt, true});
    } else {
        root_ = path;
    }
    // Both folders are closed because they may still point at an earlier load's path; mapBelow
    // opens them again when first needed.
    rootFolder_.close();
    setFolder_.close();
    setPath_ = path;
    setName_ = rootType == RootPathType::Parent && path.filename() != "." ? path.filename().string() : std::string();

    boost::system::error_code error;
    fs::recursive_directory_iterator walk(path, error);
    if (!error) {
        boost::system::error_code ignored;
        // Resolved link targets must be compared with a resolved root. If "/data" links to
        // "/mnt/disk", the target "/mnt/disk/s/a" is "s/a" below the resolved root but
        // "../mnt/disk/s/a" from "/data".
        const fs::path canonicalRoot = fs::canonical(fs::absolute(root_), ignored);
        // A second load appends: only this walk's entries are sorted.
        const std::size_t first = entries_.size();
        for (; walk != fs::recursive_directory_iterator(); ++walk) {
            const fs::path& full = walk->path();
            // The predicate sees the name inside the folder, as the ZIP reader's
            // does: the folder's own path may well lie below a hidden folder.
            if (skip && skip(full.lexically_relative(root_)))
                continue;
            // status follows links, so a link counts as what it points to; broken links, sockets
            // and devices drop out below.
            const fs::file_status status = fs::status(full, ignored);
            if (!fs::is_directory(status) && !fs::is_regular_file(status))
                continue;
            // The walk enters no linked folder, so only a link itself needs
            // resolving; every other entry is named by its place in the walk.
            const bool isLink = fs::is_symlink(walk->symlink_status(ignored));
            // A link is listed under its target's name: "b.wav" linking to "a.wav" beside it gives
            // a second entry "a.wav".
            const fs::path name = isLink ? fs::canonical(full).lexically_relative(canonicalRoot)
                                         : full.lexically_relative(root_);
            std::string text = name.string();
            if (!text.empty() && text.back() == '/')
                text.pop_back();
            // A link whose target lies outside the folder would carry its
            // content out of the set: such names are never listed.
            if (!isSafeEntryName(text)) {
                addRefusal("ERROR: entry " + full.string() + " of " + path.string() +
                           " leaves the archive folder, not listed.");
                continue;
            }
            if (fs::is_directory(status)) {
                entries_.push_back(Entry{text, 0, 0, std::nullopt, true, isLink});
                continue;
            }
            const std::uint64_t size = fs::file_size(full);
            std::uint32_t crc = 0;
            std::unique_ptr<AM_FileView::Buffer::Impl> view;
            // The content is read through mapBelow, the same way later reads take. An empty or
            // unreadable file keeps 0, which is also the CRC-32 of no data.
            if (mapBelow(text, view) == 0 && view)
                crc = static_cast<std::uint32_t>(crc32_z(0, view->data(), static_cast<z_size_t>(view->size())));
            entries_.push_back(Entry{text, size, size, crc, false, isLink});
        }
        // readdir's order differs between file systems.
        std::stable_sort(entries_.begin() + static_cast<std::ptrdiff_t>(first), entries_.end(),
                  [](const Entry& left, const Entry& right) { return left.name < right.name; });
    }
    return readManifest();
}

// Maps the file `name` for reading and answers 0 or an errno value. On success the view may still
// be null, so callers test both; on failure it is null.
int Reader::mapBelow(const fs::path& name, std::unique_ptr<AM_FileView::Buffer::Impl>& view)
{
    view.reset();
    if (!isSafeEntryName(name.string()))
        return EINVAL;
    AM_ConfinedFolder* folder = &rootFolder_;
    fs::path relative = name;
    // Names starting with the set's name are read from a folder opened at the loaded path itself,
    // with that element removed: for "/sets/Kick", "Kick/a/1.wav" becomes "a/1.wav" below
    // setFolder_. Other names are read below root_.
    if (!setName_.empty() && !name.empty() && name.begin()->string() == setName_) {
        folder = &setFolder_;
        relative.clear();
        for (auto element = std::next(name.begin()); element != name.end(); ++element)
            relative /= *element;
        if (!folder->isOpen())
            folder->open(setPath_);
    } else if (!folder->isOpen() && !root_.empty()) {
        folder->open(root_);
    }
    if (!folder->isOpen())
        return EBADF;
    if (const int error = folder->mapFile(relative, view); error != 0)
        return error;
    // The size is known only once the file is mapped, so a view over the limit is dropped again.
    if (view && view->size() > limits_.maxEntrySize) {
        view.reset();
        return EFBIG;
    }
    return 0;
}

// A failure adds a diagnostic and still answers a filled optional, holding a null pointer. Callers
// that must tell failure from an empty file use loadForExtraction.
std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> Reader::loadEntry(const fs::path& name)
{
    std::unique_ptr<AM_FileView::Buffer::Impl> view;
    if (const int error = mapBelow(name, view); error != 0)
        addDiagnostic("ERROR: could not read " + (root_ / name).string() + " - " + std::strerror(error));
    return view;
}

// Unlike loadEntry, a failure here is an empty optional, so writeEntry does not create an empty
// file in place of an unreadable one.
std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> Reader::loadForExtraction(const fs::path& name)
{
    std::unique_ptr<AM_FileView::Buffer::Impl> view;
    if (const int error = mapBelow(name, view); error != 0) {
        addDiagnostic("ERROR: Could not copy file " + (root_ / name).string() + " - " + std::strerror(error));
        return std::nullopt;
    }
    return view;
}

} // namespace DIR

namespace ZIP {

namespace {

// Entry names with the separators some archivers store as backslashes.
std::string withForwardSlashes(std::string name)
{
    // Converted before the name check in load, so "..\a" is judged as "../a".
    for (char& character : name) {
        if (character == '\\')
            character = '/';
    }
    return name;
}

bool isStoredLink(zip* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // The upper 16 bits hold the Unix mode, but only when the entry was made on a Unix system.
    // Attributes 0xA1FF0000 give mode 0xA1FF, whose type bits 0xA000 mean a symbolic link.
    return zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
           system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

} // namespace

// A failed zip_close leaves the archive open, so it must be discarded or its handle would leak.
Reader::~Reader()
{
    if (archive_ && !close()) {
        zip_discard(archive_);
        archive_ = nullptr;
    }
}

// Collects the listing in local variables and moves it into the members only when the whole
// archive was accepted. An odd name drops just that entry, whereas a limit that is passed or a
// failing manifest refuses the archive and leaves the reader empty.
bool Reader::load(const fs::path& path, RootPathType, const SkipPredicate& skip)
{
    // A second load starts afresh: the open archive is closed and nothing of
    // its listing, indices or manifest stays.
    forgetArchive();
    // forgetArchive does not reset this count, so it is done here.
    refusedEntries_ = 0;
    std::string diagnostic;
    zip* archive = openZipArchive(path, 0, &diagnostic);
    if (!archive) {
        addDiagnostic(diagnostic);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<Entry> listed;
    std::vector<std::uint64_t> indices;
    std::uint64_t total = 0;
    std::string refusal;
    // A set refusal also keeps the loop below from starting.
    if (count < 0 || static_cast<std::uint64_t>(count) > limits_.maxEntryCount)
        refusal = "ERROR: archive " + path.string() + " has too many entries.";
    for (zip_int64_t index = 0; refusal.empty() && index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            continue;
        const std::string stored = stat.name;
        if (skip && skip(fs::path(stored)))
            continue;
        std::string name = withForwardSlashes(stored);
        // ZIP files mark a folder by a trailing slash. It is removed so that folder names look
        // like those of the folder reader.
        const bool isDirectory = stat.size == 0 && !name.empty() && name.back() == '/';
        if (isDirectory)
            name.pop_back();
        if (!isSafeEntryName(name)) {
            // Zip-slip: a name that could leave the folder it is unpacked into.
            addRefusal("ERROR: entry '" + stored + "' of archive " + path.string() +
                       " has an unsafe name, not listed.");
            continue;
        }
        // The entry is tested alone first, then with the sum so far. With a total limit of 100
        // bytes and 60 listed, 40 more are accepted and 41 refuse the archive. These are declared
        // sizes; the reads hold the data to them.
        if (stat.size > limits_.maxEntrySize || total + stat.size > limits_.maxTotalSize) {
            refusal = "ERROR: archive " + path.string() + " declares more data than allowed at entry '" + stored +
                      "' (" + std::to_string(stat.size) + " bytes).";
            break;
        }
        total += stat.size;
        // A link stored with its Unix mode: extraction writes its target text
        // as a plain file; the previews check refuses such entries.
        listed.push_back(Entry{name, stat.size, stat.comp_size, static_cast<std::uint32_t>(stat.crc), isDirectory,
                               isStoredLink(archive, static_cast<zip_uint64_t>(index))});
        // Runs parallel to entries_, since skipped entries shift the positions: with archive entry
        // 1 skipped, the list is 0, 2 and position 1 leads to entry 2.
        indices.push_back(static_cast<std::uint64_t>(index));
    }
    if (!refusal.empty()) {
        addDiagnostic(refusal);
        zip_discard(archive);
        return false;
    }
    archive_ = archive;
    archivePath_ = path;
    entries_ = std::move(listed);
    indices_ = std::move(indices);
    // emplace leaves an existing key alone, so the first of several equal names is the one read,
    // in line with findEntry.
    for (std::size_t position = 0; position < entries_.size(); ++position)
        firstByName_.emplace(entryKey(entries_[position].name), position);
    if (!readManifest()) {
        forgetArchive();
        return false;
    }
    return true;
}

// Discards the open archive (unwritten, as the reader never writes) with
// its listing, indices and manifest.
void Reader::forgetArchive()
{
    // zip_discard frees the handle without writing to the file.
    if (archive_) {
        zip_discard(archive_);
        archive_ = nullptr;
    }
    archivePath_.clear();
    entries_.clear();
    indices_.clear();
    firstByName_.clear();
    userData.clear();
}

// Answers false when nothing is open. After a success the listing stays readable, but loadEntry
// and writeEntry find no archive. After a failure archive_ stays set, so the destructor can
// discard it.
bool Reader::close()
{
    if (!archive_)
        return false;
    if (zip_close(archive_) != 0) {
        addDiagnostic("ERROR: Can't close zip archive `" + archivePath_.string() + "'");
        return false;
    }
    archive_ = nullptr;
    archivePath_.clear();
    return true;
}

// Inflates an entry into memory and accepts it only when its length equals the declared size. Each
// refusal is an empty optional, with a diagnostic unless the archive is closed or the name
// unknown.
std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> Reader::loadEntry(const fs::path& name)
{
    if (!archive_)
        return std::nullopt;
    const auto found = firstByName_.find(entryKey(name));
    if (found == firstByName_.end())
        return std::nullopt;
    const std::size_t position = found->second;
    const Entry& entry = entries_[position];
    const std::string archiveText = archivePath_.string();
    if (entry.size > limits_.maxEntrySize) {
        addDiagnostic("ERROR: file " + name.string() + " in zip archive `" + archiveText + "' is too large.");
        return std::nullopt;
    }
    // Opened by index because the listed name may differ from the stored one in its slashes, and
    // names can repeat.
    zip_file_t* file = zip_fopen_index(archive_, indices_[position], 0);
    if (!file) {
        addDiagnostic("ERROR: Can't open file " + name.string() + " in zip archive `" + archiveText + "'");
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.size), 0);
    std::uint64_t done = 0;
    std::string readError;
    // The text belongs to the open file, so it is copied before zip_fclose frees it.
    const auto noteReadError = [&] { readError = zip_file_strerror(file); };
    // zip_fread may deliver less than asked, hence the loop; an early end leaves done below the
    // declared size and is refused further down.
    while (done < entry.size) {
        const zip_int64_t count = zip_fread(file, bytes.data() + done, entry.size - done);
        if (count < 0)
            noteReadError();
        if (count <= 0)
            break;
        done += static_cast<std::uint64_t>(count);
    }
    // The declared size bounds the data: more of it, or a checksum error
    // reported at the end of the data, refuses the entry. The surplus is
    // counted so the message gives the real length, but only so far (the
    // entry limit, at most 16 MB beyond the declared size): a bomb is not inflated.
    bool longer = false;
    // A declared size of 1000 bytes gives 16778216, unless the entry limit is lower. The loop's <=
    // guarantees at least one read past the data even when both sizes are equal, and that read is
    // what brings out a checksum error.
    const std::uint64_t countUpTo = std::min(limits_.maxEntrySize, entry.size + (std::uint64_t{16} << 20));
    if (readError.empty() && done == entry.size) {
        std::vector<std::uint8_t> surplus(64 * 1024);
        while (done <= countUpTo) {
            const zip_int64_t count = zip_fread(file, surplus.data(), surplus.size());
            if (count < 0)
                noteReadError();
            if (count <= 0)
                break;
            longer = true;
            done += static_cast<std::uint64_t>(count);
        }
    }
    // zip_fclose returns the file's error; the archive's own error stays unset.
    const int closeError = zip_fclose(file);
    // A close error alone adds a line without refusing the bytes; writeEntry treats it as a
    // failure.
    if (closeError != 0 && readError.empty()) {
        zip_error_t error;
        zip_error_init_with_code(&error, closeError);
        addDiagnostic("ERROR: while closing file " + name.string() + " in zip archive `" + archiveText + "': " +
                      zip_error_strerror(&error) + ".");
        zip_error_fini(&error);
    }
    // Comes before the length test because a read error usually leaves the data short too, and the
    // error is the more exact reason.
    if (!readError.empty()) {
        addDiagnostic("ERROR: while loading file " + name.string() + " in zip archive `" + archiveText +
                      "' after " + std::to_string(done) + " of " + std::to_string(entry.size) +
                      " bytes: " + readError + ".");
        return std::nullopt;
    }
    if (longer || done != entry.size) {
        const std::string length =
            done > countUpTo ? "more than " + std::to_string(countUpTo) : std::to_string(done);
        addDiagnostic("ERROR: while loading file " + name.string() + " in zip archive `" + archiveText +
                      "'. Decompressed lenght is " + length + " but expected " + std::to_string(entry.size) + ".");
        return std::nullopt;
    }
    return std::unique_ptr<AM_FileView::Buffer::Impl>(new AM_FileView::Buffered::Impl(std::move(bytes)));
}

// Overrides the shared way so that an entry is never held whole in memory. The callback hands
// writeFileFrom one piece per call and answers an errno value to stop it.
int Reader::writeEntry(const fs::path& name, AM_ConfinedFolder& folder, const fs::path& relative, bool replace,
                       std::string& readError)
{
    // Set in advance so that each early return counts as a read failure; it is cleared only when
    // the destination failed.
    readError = "Could not read file '" + name.string() + "' from archive.";
    const auto found = archive_ ? firstByName_.find(entryKey(name)) : firstByName_.end();
    if (found == firstByName_.end())
        return ENOENT;
    const std::size_t position = found->second;
    const Entry& entry = entries_[position];
    const std::string archiveText = archivePath_.string();
    if (entry.size > limits_.maxEntrySize) {
        addDiagnostic("ERROR: file " + name.string() + " in zip archive `" + archiveText + "' is too large.");
        return EFBIG;
    }
    zip_file_t* file = zip_fopen_index(archive_, indices_[position], 0);
    if (!file) {
        addDiagnostic("ERROR: Can't open file " + name.string() + " in zip archive `" + archiveText + "'");
        return EIO;
    }
    // Chunk by chunk into the temporary file: the declared size bounds the
    // data, and an entry longer or shorter than declared, or a checksum
    // error, fails before the file takes its name.
    std::uint64_t done = 0;
    std::string problem;
    const int written = folder.writeFileFrom(
        relative,
        [&](std::uint8_t* buffer, std::size_t room, std::size_t& got) {
            got = 0;
            // For 10 declared bytes and a large buffer, 11 are asked for and 10 arrive. The next
            // call asks for 1 and gets 0, so got stays 0 with no error: the end of the data. A
            // checksum error shows up in that last read.
            const std::uint64_t left = entry.size - done;
            // One byte past the declared size is asked for, to see a longer entry.
            const zip_int64_t count = zip_fread(file, buffer, std::min<std::uint64_t>(room, left + 1));
            if (count < 0) {
                problem = " after " + std::to_string(done) + " of " + std::to_string(entry.size) +
                          " bytes: " + zip_file_strerror(file) + ".";
                return EIO;
            }
            if (static_cast<std::uint64_t>(count) > left) {
                problem = ". Decompressed lenght is more than " + std::to_string(entry.size) + " but expected " +
                          std::to_string(entry.size) + ".";
                return EFBIG;
            }
            // No more data before the declared size means a short entry; without this test it
            // would pass for a normal end.
            if (count == 0 && done != entry.size) {
                problem = ". Decompressed lenght is " + std::to_string(done) + " but expected " +
                          std::to_string(entry.size) + ".";
                return EIO;
            }
            done += static_cast<std::uint64_t>(count);
            got = static_cast<std::size_t>(count);
            return 0;
        },
        replace);
    const int closeError = zip_fclose(file);
    // A problem noted by the callback outranks the close error, and the result is nonzero even if
    // the write itself reported success.
    if (!problem.empty()) {
        addDiagnostic("ERROR: while loading file " + name.string() + " in zip archive `" + archiveText + "'" + problem);
        return written != 0 ? written : EIO;
    }
    if (closeError != 0) {
        zip_error_t error;
        zip_error_init_with_code(&error, closeError);
        addDiagnostic("ERROR: while closing file " + name.string() + " in zip archive `" + archiveText + "': " +
                      zip_error_strerror(&error) + ".");
        zip_error_fini(&error);
        // By now the file may already have its final name, so it is taken away again when the
        // entry turns out bad only on closing.
        if (written == 0)
            folder.removeFile(relative);
        return EIO;
    }
    if (written != 0)
        readError.clear(); // the entry read well: the destination failed
    return written;
}

} // namespace ZIP

} // namespace AM_FileArchive

namespace AM_FileArchiveTesting {

// Null returns to the built-in limits; otherwise the limits are copied, so the caller's object
// need not live on.
void setDefaultLimits(const AM_FileArchive::Limits* limits)
{
    const std::lock_guard<std::mutex> lock(AM_FileArchive::defaultLimitsMutex);
    if (limits)
        AM_FileArchive::defaultLimitsOverride = *limits;
    else
        AM_FileArchive::defaultLimitsOverride.reset();
}

} // namespace AM_FileArchiveTesting
