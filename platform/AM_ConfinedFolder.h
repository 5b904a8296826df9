#pragma once
// Files and folders below one root folder, reached without following links:
// the sound-set installer and unpacker write archive content through it, and
// the folder reader of sound sets reads through it.
//
// Design note:
// - The root is opened once (links in the root's own path are followed: that
//   path is the caller's choice). Every path below it is walked element by
//   element with openat(O_NOFOLLOW | O_DIRECTORY), so a symbolic link or a
//   file on the way (ENOTDIR), a link at the end (ELOOP) or an element "",
//   "." or ".." (EINVAL) refuses the path: whatever an archive or another
//   program planted there, nothing outside the root is read, written,
//   created or removed.
// - New files are written to a temporary file beside their place and renamed
//   into it: with RENAME_NOREPLACE, or, where the file system refuses that
//   flag (FAT, exFAT, some network shares), by reserving the name with
//   O_CREAT | O_EXCL | O_NOFOLLOW and renaming over the reservation. No hard
//   links and no fsync per file: sync() flushes the file system once, after
//   a whole set was written.
// - Descriptors of recently walked folders are kept (a few dozen), so the
//   files of one folder cost one walk.
// - Results are errno values: 0 for success. An object is used by one thread
//   at a time and holds no lock; never on the audio thread (file I/O).

#include "platform/AM_FileView.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class AM_ConfinedFolder {
public:
    /// What is at a path below the root (links are not followed).
    struct Status {
        enum class Kind { Missing, File, Folder, Link, Other, Blocked };
        Kind kind = Kind::Missing;   // Blocked: a link or a file on the way, or an unsafe element
        std::uint64_t size = 0;      // bytes of a file
        std::int64_t modifiedSeconds = 0; // last modification, seconds since 1970 (UTC)
        int error = 0;               // errno of Blocked and Other failures
    };

    AM_ConfinedFolder() = default;
    ~AM_ConfinedFolder();
    AM_ConfinedFolder(const AM_ConfinedFolder&) = delete;
    AM_ConfinedFolder& operator=(const AM_ConfinedFolder&) = delete;

    /// [any] Opens the folder `root` (closing one opened before); errno on failure.
    int open(const boost::filesystem::path& root);
    /// [any] Creates `root` with its missing parents, then opens it.
    int create(const boost::filesystem::path& root);
    /// [any] Closes the root and every kept folder.
    void close();
    /// [any] Whether a root is open.
    bool isOpen() const noexcept { return rootFd_ >= 0; }
    /// [any] The root's path as given to open or create.
    const boost::filesystem::path& root() const noexcept { return root_; }

    /// [any] Gives the folders that writes create, and the existing folders
    /// they write into, owner read, write and enter permission (factory
    /// folders may be read-only). Off by default.
    void setEnsureOwnerAccess(bool ensure) noexcept { ensureOwnerAccess_ = ensure; }

    /// [any] What is at `relative` (never following a link at its end).
    Status status(const boost::filesystem::path& relative);
    /// [any] Maps the regular file `relative` read-only (files up to 64 kB are
    /// read into memory instead). An empty file gives an empty pointer; errno
    /// (ELOOP for a link, EISDIR or EINVAL for anything else) when it cannot
    /// be read.
    int mapFile(const boost::filesystem::path& relative, std::unique_ptr<AM_FileView::Buffer::Impl>& view);
    /// [any] Creates the folder `relative` and the missing folders above it;
    /// 0 when it exists already as a folder.
    int createFolders(const boost::filesystem::path& relative);
    /// [any] Creates the one folder `relative` (its parent must exist); EEXIST when something is there.
    int createFolder(const boost::filesystem::path& relative);
    /// [any] Writes `byteCount` bytes as the file `relative`, creating the
    /// missing folders above it. Without `replace` an existing name is never
    /// replaced (EEXIST); with it an existing file (or link) is replaced in
    /// one rename. A failure leaves no temporary file behind.
    int writeFile(const boost::filesystem::path& relative, const std::uint8_t* bytes, std::size_t byteCount,
                  bool replace);
    /// [any] Gives writeFileFrom its next chunk: fills up to `room` bytes of
    /// `buffer` and sets `got` (0 at the end); answers 0 or an error number.
    using ChunkSource = std::function<int(std::uint8_t* buffer, std::size_t room, std::size_t& got)>;
    /// [any] writeFile with the content taken chunk by chunk from `source`,
    /// so it is never held whole; a source that fails leaves no file behind.
    int writeFileFrom(const boost::filesystem::path& relative, const ChunkSource& source, bool replace);
    /// [any] Sets the modification time of the file `relative` to now (a link
    /// itself, never its target).
    int touch(const boost::filesystem::path& relative);
    /// [any] Removes the file (or link) `relative`.
    int removeFile(const boost::filesystem::path& relative);
    /// [any] Moves the file (or link) `relative` to `targetRelative` below
    /// `target` (which may be this folder), creating the folders above the
    /// target; never replaces anything there (EEXIST). EXDEV across file systems.
    int moveFile(const boost::filesystem::path& relative, AM_ConfinedFolder& target,
                 const boost::filesystem::path& targetRelative);
    /// [any] Flushes the file system of the root to disk (syncfs): once after a set.
    int sync();

    /// [any] Replaces the file at `path` by one holding `contents`: a new
    /// temporary file beside it (O_EXCL | O_NOFOLLOW), flushed and renamed
    /// over the old name, so a link planted there is replaced, never written
    /// through, and a failure keeps the old file. The new file keeps the
    /// permission bits of a regular file it replaces. errno on failure.
    /// The one writer of whole files: writers that many instances share
    /// take AM_AtomicFile's lock around it.
    static int replaceFile(const boost::filesystem::path& path, std::string_view contents);

private:
    // The descriptor of folder `relativeFolder` below the root (kept; do not
    // close), created with its parents when `create`; -1 with `error` set.
    // Never closes a kept descriptor, so two of them stay valid together.
    int folderFd(const std::string& relativeFolder, bool create, int& error);
    // Splits `relative` into its folder part and its last element; false for
    // a path with an unsafe element or none.
    static bool splitLeaf(const boost::filesystem::path& relative, std::string& folder, std::string& leaf);
    // What every call on one path begins with: the kept folders trimmed, the
    // path split and its folder walked (created when `create`). The folder's
    // descriptor with `leaf` set, or -1 with `error` set (EINVAL for an
    // unsafe path).
    int leafFolder(const boost::filesystem::path& relative, bool create, std::string& leaf, int& error);
    // Writes what `source` gives through a temporary file in `dirFd` and
    // renames it to `leaf`.
    int writeInto(int dirFd, const std::string& leaf, const std::function<int(int fd)>& fill, bool replace);
    void ensureAccess(int fd) const;
    // Closes the kept descriptors when there are too many; called at the
    // start of each public operation only.
    void trimKept();

    boost::filesystem::path root_;
    int rootFd_ = -1;
    bool ensureOwnerAccess_ = false;
    std::map<std::string, int> kept_; // relative folder text -> descriptor
};

namespace AM_ConfinedFolderTesting {

/// The system calls a test can make fail.
enum class Operation { RenameNoReplace, Rename, Write, MakeFolder, Remove };

/// Returns the errno with which `operation` is to fail, or 0 to let it run.
using FaultHook = int (*)(Operation operation);

/// [tests] Installs `hook` (nullptr removes it). An injected EINVAL for
/// RenameNoReplace stands for a file system without that flag.
void setFaultHook(FaultHook hook);

} // namespace AM_ConfinedFolderTesting
