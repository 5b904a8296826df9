// The scan lock file.

#include "platform/AM_FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr mode_t kLockFileMode = 0644;
// A lock file replaced between open and flock is retried this often.
constexpr int kLockAttempts = 3;

int openLockFile(const char* path)
{
    const int descriptor = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
    if (descriptor != -1)
        return descriptor;
    // A file this user may not write can still be locked: flock works on a read-only descriptor
    // too.
    return ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

} // namespace

AM_FileLock::~AM_FileLock()
{
    if (descriptor_ == -1)
        return;
    ::flock(descriptor_, LOCK_UN);
    ::close(descriptor_);
}

bool AM_FileLock::tryLock()
{
    // A second open would carry its own flock, which conflicts with the first even within one
    // process.
    if (descriptor_ != -1)
        return true;
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        const int descriptor = openLockFile(path_.c_str());
        if (descriptor == -1)
            return false;
        struct stat opened {};
        if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(descriptor);
            return false;
        }
        // The umask can narrow the mode given to open: 0077 turns 0644 into 0600, which shuts out
        // other users.
        if ((opened.st_mode & 07777) != kLockFileMode && opened.st_uid == ::geteuid() &&
            ::fchmod(descriptor, kLockFileMode) != 0)
            std::fprintf(stderr, "could not set privileges to file %s error %d\n", path_.c_str(), errno);
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            ::close(descriptor);
            return false;
        }
        struct stat atPath {};
        // This comparison must follow the flock: before it, the path could still pass to a new
        // file, and a lock on the old inode does not exclude a process locking the new one.
        if (::lstat(path_.c_str(), &atPath) == 0 && atPath.st_dev == opened.st_dev && atPath.st_ino == opened.st_ino) {
            descriptor_ = descriptor;
            return true;
        }
        // The file was deleted or replaced meanwhile: the lock names nothing.
        ::close(descriptor);
    }
    return false;
}
