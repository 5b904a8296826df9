#pragma once
// The scan lock of a preset database: an exclusive, non-blocking flock on a
// file beside the database (its path with ".lock" appended). Only the
// process holding it scans and applies file-system events; the others follow
// the scan through the database and try the lock again on their timer.
//
// Design note:
// - States: not held (descriptor -1) -> held (tryLock succeeded) -> released
//   by the destructor (unlock and close).
// - The file is never deleted. Deleting it after the unlock lets a second
//   process lock the old inode while a third creates and locks a new file:
//   two scanners on one database. A lock is kept only when the descriptor
//   still names the file at the path (same device and inode), so a file
//   deleted or replaced by someone else is not trusted.
// - Opened with O_CLOEXEC (a child process started by the host or the
//   editor must not keep the lock alive after a crash) and O_NOFOLLOW (a
//   planted symbolic link is refused, not followed); the mode is set with
//   fchmod on the descriptor, only on a regular file this user owns.
// - Owned by the database Impl; [main] only.

#include <cstdint>
#include <string>

class AM_FileLock {
public:
    /// [main] Opens nothing yet; the database Impl makes it with its file path + ".lock".
    explicit AM_FileLock(std::string path) : path_(std::move(path)) {}
    /// [main] Releases a held lock (unlock, close); the file stays.
    virtual ~AM_FileLock();
    AM_FileLock(const AM_FileLock&) = delete;
    AM_FileLock& operator=(const AM_FileLock&) = delete;

    /// [main] Opens the file read-write (created with 0644), else read-only,
    /// without following a symbolic link; makes its mode 0644 when it is not
    /// (a failure is only reported on standard error) and tries an exclusive
    /// lock without waiting. True when this object holds the lock now; false
    /// when the file cannot be opened, is not a regular file, or another
    /// holder has it (the descriptor is then closed). Called by the scan
    /// start and, in a process that does not hold it, on every timer poll.
    bool tryLock();

    /// [main] Whether this object holds the lock.
    bool isHeld() const noexcept { return descriptor_ != -1; }
    /// [any] The lock file's path.
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
    std::int32_t descriptor_ = -1;
};
