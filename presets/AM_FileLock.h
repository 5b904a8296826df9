#pragma once
// The scan lock of a preset database: an exclusive, non-blocking flock on a
// file beside the database (its path with ".lock" appended). Only the
// process holding it scans and applies file-system events; the others follow
// the scan through the database.
//
// States: not held (descriptor -1) -> held (tryLock succeeded) -> released by
// the destructor, which unlocks, closes and deletes the file. A process that
// never held the lock leaves the file alone. Owned by the database Impl;
// [main] only.

#include <cstdint>
#include <string>

class AM_FileLock {
public:
    /// [main] Opens nothing yet; the database Impl makes it with its file path + ".lock".
    explicit AM_FileLock(std::string path) : path_(std::move(path)) {}
    /// [main] Releases a held lock: unlock, close, delete the file.
    virtual ~AM_FileLock();
    AM_FileLock(const AM_FileLock&) = delete;
    AM_FileLock& operator=(const AM_FileLock&) = delete;

    /// [main] Opens the file read-write (created with 0644), else read-only,
    /// sets its permissions to 0644 (a failure is only reported on standard
    /// error) and tries an exclusive lock without waiting. True when this
    /// object holds the lock now; false when the file cannot be opened or
    /// another holder has it (the descriptor is then closed). Called by the
    /// database's scan start.
    bool tryLock();

    /// [main] Whether this object holds the lock.
    bool isHeld() const noexcept { return descriptor_ != -1; }
    /// [any] The lock file's path.
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
    std::int32_t descriptor_ = -1;
};
