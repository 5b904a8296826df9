#include "platform/AM_AtomicFile.h"

#include "platform/AM_ConfinedFolder.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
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

    // The stages a test fails here are refused before anything is written;
    // the shared writer's own steps are failed through its hook.
    for (const Stage stage : {Stage::OpenTemporary, Stage::Write, Stage::Sync, Stage::Rename})
        if (injectedFault(stage))
            return false;
    return AM_ConfinedFolder::replaceFile(path, contents) == 0;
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
