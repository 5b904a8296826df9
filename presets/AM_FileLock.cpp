// The scan lock file.

#include "presets/AM_FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

// Holds an exclusive file lock for as long as the object lives: tryLock stores the descriptor only
// after flock succeeds, so this destructor leaves the file alone when the lock was never won.
AM_FileLock::~AM_FileLock()
{
    if (descriptor_ == -1)
        return;
    ::flock(descriptor_, LOCK_UN);
    ::close(descriptor_);
    ::unlink(path_.c_str());
}

bool AM_FileLock::tryLock()
{
    if (descriptor_ != -1)
        return true;
    int descriptor = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // An flock needs no write access, so read-only is enough here.
    if (descriptor == -1)
        descriptor = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor == -1)
        return false;
    if (::chmod(path_.c_str(), 0644) != 0)
        std::fprintf(stderr, "could not set privileges to file %s error %d\n", path_.c_str(), errno);
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return false;
    }
    descriptor_ = descriptor;
    return true;
}
