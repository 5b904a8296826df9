#pragma once
// Readers of sound-set archives: a folder and a ZIP file get the same face.
//
// Design note:
// - States: empty (createReader) -> loaded (load: listing and manifest in the
//   user data) -> closed (close; the listing and user data stay readable).
//   load is called once per reader.
// - Archives are outside input. Every entry name is checked before it is
//   listed: empty, absolute, "." or ".." elements (after "\" became "/"),
//   zero bytes, and folder names that resolve outside the folder are never
//   listed, so loadEntry and extractEntry only reach names that stay inside.
// - Zip bombs: load refuses an archive whose declared entry sizes pass the
//   limits, and loadEntry refuses an entry whose data is longer or shorter
//   than declared, so no entry grows past its declared (bounded) size.
// - Extraction writes a temporary file beside the destination and renames it
//   into place without replacing anything (AM_ConfinedFolder: no hard links,
//   no fsync per file), so a failed extraction leaves no partial file behind.
//   extractEntryInto writes below a confined folder, whose links are never
//   followed; callers that extract a whole set sync its file system once.
// - The folder reader reads below its root through AM_ConfinedFolder too: a
//   link at or on the way to a name (a planted "config.json" included) is
//   never followed, so nothing outside the folder is read.
// - A second load of a ZIP reader closes the open archive and starts afresh
//   (no entries, indices or user data of the first one stay).
// - Failures answer false, none or an empty optional; each forms a diagnostic
//   line kept in diagnostics() and written nowhere else. Only the folder
//   reader's load (errors below the top folder) and the ZIP reader's
//   extractEntry (a destination status that cannot be read) throw the
//   file-system library's error.
// - A reader is used by one thread at a time; it holds no lock.

#include "archive/AM_FileArchiveTypes.h"
#include "archive/AM_UserDataMixIn.h"
#include "platform/AM_ConfinedFolder.h"
#include "platform/AM_FileView.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct zip;

namespace AM_FileArchive {

/// One line of a reader's listing.
struct Entry {
    boost::filesystem::path name;       // relative, "/"-separated, no trailing "/"
    std::uint64_t size = 0;             // uncompressed bytes; 0 for folders
    std::uint64_t compressedSize = 0;   // stored bytes (folders: equal to size)
    std::optional<std::uint32_t> crc;   // zlib CRC-32 of the content
    bool isDirectory = false;           // a folder (ZIP: a stored name ending in "/" of size 0)
    bool isLink = false;                // a symbolic link (folder: resolved inside it; ZIP: Unix mode of a link)
};

/// Bounds a ZIP reader applies to the sizes its archive declares.
struct Limits {
    std::uint64_t maxEntrySize = std::uint64_t{1} << 30;       // one entry, uncompressed
    std::uint64_t maxTotalSize = std::uint64_t{4} << 30;       // all entries together
    std::uint64_t maxEntryCount = 200000;                      // entries in the directory
};

/// An archive opened for reading.
class Reader : public AM_UserDataMixIn {
public:
    /// What the folder reader's entry names are relative to.
    enum class RootPathType : std::int32_t {
        Archive = 0, // the folder itself
        Parent = 1,  // the folder's parent; the folder is the first entry
    };
    using SkipPredicate = std::function<bool(const boost::filesystem::path&)>;

    virtual ~Reader() = default;

    /// [any] Lists the archive at `path` (leaving out the entries `skip`
    /// accepts; it is given each entry's name inside the archive, for the
    /// folder reader relative to its root) and reads its manifest into the
    /// user data. False when the
    /// archive cannot be opened or is refused (sizes past the limits).
    virtual bool load(const boost::filesystem::path& path, RootPathType rootType = RootPathType::Archive,
                      const SkipPredicate& skip = {}) = 0;
    /// [any] Closes the archive; false for a ZIP reader with none open.
    virtual bool close() = 0;
    /// [any] The path given to load (a closed ZIP reader: empty).
    virtual boost::filesystem::path archivePath() const { return archivePath_; }
    /// [any] The listing: a ZIP file's in its directory's order, a folder's
    /// sorted element by element (each folder before what it holds), so that
    /// reports over a folder read the same on every file system.
    virtual const std::vector<Entry>& entries() const { return entries_; }
    /// [any] The first listed entry named `name` (element-wise, case-sensitive), or null.
    virtual const Entry* findEntry(const boost::filesystem::path& name) const;
    /// [any] The content of entry `name`. ZIP: empty when it is not listed or
    /// cannot be read whole. Folder: always present, without a view when the
    /// file cannot be mapped (missing, empty, a folder, an unsafe name).
    virtual std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>>
    loadEntry(const boost::filesystem::path& name) = 0;
    /// [any] Writes entry `name` to the new file `destination` (its folder
    /// must exist, the file must not); false with lastError() on failure.
    virtual bool extractEntry(const boost::filesystem::path& name, const boost::filesystem::path& destination);

    /// [any] Writes entry `name` as the file `relative` below `folder`,
    /// creating the folders above it there without following links. Without
    /// `replace` an existing name is never replaced; with it an existing file
    /// is replaced in one rename. False with lastError() on failure.
    bool extractEntryInto(const boost::filesystem::path& name, AM_ConfinedFolder& folder,
                          const boost::filesystem::path& relative, bool replace = false);

    /// [any] The text of the last failed extractEntry.
    const std::string& lastError() const noexcept { return lastError_; }
    /// [any] Diagnostic lines of failures and manifest problems, oldest first.
    const std::vector<std::string>& diagnostics() const noexcept { return diagnostics_; }
    /// [any] Called by every load after listing: fills the user data from
    /// "config.json". False (with a diagnostic line) for a manifest larger
    /// than kMaxManifestBytes, which is never read: the load then fails.
    bool readManifest();
    /// [any] Fills the user data from the manifest bytes (the manifest fuzz target calls it).
    void readManifestBytes(const std::uint8_t* bytes, std::size_t byteCount);
    /// [any] Forms one diagnostic line (kept, not shown); used by the manifest reading too.
    void addDiagnostic(std::string line) { diagnostics_.push_back(std::move(line)); }
    /// [any] A diagnostic line that is also logged: an entry refused because
    /// it could reach outside the archive or its target.
    void addRefusal(std::string line);
    /// [any] How many entries addRefusal left out of the listing.
    std::size_t refusedEntryCount() const noexcept { return refusedEntries_; }
    /// [any] Sets the size bounds of later loads and loadEntry calls.
    void setLimits(const Limits& limits) noexcept { limits_ = limits; }
    const Limits& limits() const noexcept { return limits_; }

protected:
    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    /// [any] The content extraction writes: none when there is no such
    /// entry to extract; a present result without a view for an empty one.
    virtual std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>>
    loadForExtraction(const boost::filesystem::path& name) { return loadEntry(name); }
    /// [any] Writes entry `name` as `relative` below `folder`: 0, or an error
    /// number (with `readError` set when the entry itself could not be read).
    /// Here through loadForExtraction; the ZIP reader streams the entry, so
    /// none is ever held whole in memory.
    virtual int writeEntry(const boost::filesystem::path& name, AM_ConfinedFolder& folder,
                           const boost::filesystem::path& relative, bool replace, std::string& readError);

    boost::filesystem::path archivePath_;
    std::vector<Entry> entries_;
    std::string lastError_;
    std::vector<std::string> diagnostics_;
    std::size_t refusedEntries_ = 0;
    Limits limits_ = defaultLimits();

private:
    static Limits defaultLimits();
};

namespace DIR {

/// A folder on disk; files are memory-mapped.
class Reader final : public AM_FileArchive::Reader {
public:
    bool load(const boost::filesystem::path& path, RootPathType rootType = RootPathType::Archive,
              const SkipPredicate& skip = {}) override;
    bool close() override { return true; }
    std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>>
    loadEntry(const boost::filesystem::path& name) override;

    /// [any] The folder entry names are taken against.
    const boost::filesystem::path& root() const noexcept { return root_; }

protected:
    std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>>
    loadForExtraction(const boost::filesystem::path& name) override;

private:
    // Maps `name` read-only through the folder it lies in: the set folder
    // itself for names below it (a link there is the caller's path and is
    // followed), else the root; nothing below is followed. 0 or errno.
    int mapBelow(const boost::filesystem::path& name, std::unique_ptr<AM_FileView::Buffer::Impl>& view);

    boost::filesystem::path root_;
    boost::filesystem::path setPath_; // the folder given to load
    std::string setName_;             // with RootPathType::Parent: its name, the first element of its entries
    AM_ConfinedFolder rootFolder_;
    AM_ConfinedFolder setFolder_;
};

} // namespace DIR

namespace ZIP {

/// A ZIP file, through libzip.
class Reader final : public AM_FileArchive::Reader {
public:
    Reader() = default;
    ~Reader() override;

    bool load(const boost::filesystem::path& path, RootPathType rootType = RootPathType::Archive,
              const SkipPredicate& skip = {}) override;
    bool close() override;
    std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>>
    loadEntry(const boost::filesystem::path& name) override;

protected:
    int writeEntry(const boost::filesystem::path& name, AM_ConfinedFolder& folder,
                   const boost::filesystem::path& relative, bool replace, std::string& readError) override;

private:
    void forgetArchive();

    zip* archive_ = nullptr;
    std::vector<std::uint64_t> indices_; // libzip index of each listed entry
    std::unordered_map<std::string, std::size_t> firstByName_; // entryKey -> first position in entries_
};

} // namespace ZIP

/// [any] The archive type of `path`: an existing folder is Directory,
/// otherwise the extension decides (".tarvo-locale", ".tarvo-soundset",
/// ".zip", byte for byte); anything else is None.
Type typeOfPath(const boost::filesystem::path& path);

/// [any] A new empty reader for `path` (ZIP for the three ZIP types, folder
/// for Directory, none for None). The caller owns it.
std::unique_ptr<Reader> createReader(const boost::filesystem::path& path);

/// [any] Why the sound set at `path` could not be opened, in words that
/// follow its name ("'{}' is a FIFO, not a regular file"): the reason in the
/// last diagnostic of `reader` (the one createReader gave, whose load
/// failed), or, without a reader, why the path names no archive.
std::string openFailureReason(const boost::filesystem::path& path, const Reader* reader);

/// [any] The text under which an entry name is looked up: its elements
/// joined by "/", so two names that compare equal as paths give one key.
std::string entryKey(const boost::filesystem::path& name);

/// [any] True for entries that are not content: extension ".json", an element
/// beginning with "." (a trailing "/" counts as one), or first element "__MACOSX".
bool isSkippedEntry(const boost::filesystem::path& path);

} // namespace AM_FileArchive

namespace AM_FileArchiveTesting {

/// [tests, fuzzing] The limits of readers made from now on (the installer
/// and unpacker make their own readers); nullptr restores the built-in ones.
void setDefaultLimits(const AM_FileArchive::Limits* limits);

} // namespace AM_FileArchiveTesting
