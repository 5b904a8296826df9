#include "platform/AM_AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<AM_AtomicFileTesting::FaultHook> gFaultHook{nullptr};

bool injectedFault(AM_AtomicFile::Stage stage)
{
    const AM_AtomicFileTesting::FaultHook hook = gFaultHook.load(std::memory_order_acquire);
    return hook && hook(stage);
}

int openLockFile(const std::string& path)
{
    return ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool lockRetrying(int descriptor, int operation)
{
    while (::flock(descriptor, operation) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool writeAll(int descriptor, std::string_view contents)
{
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Holds the exclusive lock; closing the descriptor releases it.
class WriterLock
{
public:
    explicit WriterLock(const std::string& path) : descriptor(openLockFile(path))
    {
        if (descriptor >= 0 && !lockRetrying(descriptor, LOCK_EX)) {
            ::close(descriptor);
            descriptor = -1;
        }
    }
    ~WriterLock()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    bool held() const { return descriptor >= 0; }

private:
    int descriptor;
};

} // namespace

namespace AM_AtomicFile {

bool replaceFile(const boost::filesystem::path& path, std::string_view contents)
{
    const std::string target = path.string();
    if (target.empty())
        return false;
    WriterLock lock(target);
    if (!lock.held() || injectedFault(Stage::Lock))
        return false;

    const std::string temporary = target + ".tmp";
    if (injectedFault(Stage::OpenTemporary))
        return false;
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    // The replacement keeps the permissions of the file it replaces (a file
    // the user made read-only stays read-only); without one the umask decides.
    // Best effort: a file system that refuses fchmod still gets the contents.
    struct stat previous {};
    if (::lstat(target.c_str(), &previous) == 0 && S_ISREG(previous.st_mode))
        (void)::fchmod(descriptor, previous.st_mode & 0777);

    bool ok = !injectedFault(Stage::Write) && writeAll(descriptor, contents);
    ok = ok && !injectedFault(Stage::Sync) && ::fsync(descriptor) == 0;
    ok = ::close(descriptor) == 0 && ok;
    ok = ok && !injectedFault(Stage::Rename) && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

ReadLock::ReadLock(const boost::filesystem::path& path)
{
    const std::string target = path.string();
    if (target.empty())
        return;
    // Without a lock file no writer ever replaced this file: nothing to wait for.
    descriptor = ::open((target + ".lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor >= 0 && !lockRetrying(descriptor, LOCK_SH)) {
        ::close(descriptor);
        descriptor = -1;
    }
}

ReadLock::~ReadLock()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

} // namespace AM_AtomicFile

namespace AM_AtomicFileTesting {

void setFaultHook(FaultHook hook)
{
    gFaultHook.store(hook, std::memory_order_release);
}

} // namespace AM_AtomicFileTesting
