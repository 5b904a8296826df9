/*
 * Puts things other than ordinary small files at a path, so that tests can point file-reading code
 * at them, and runs such code under a time limit. A SpecialFile clears its path, creates the
 * chosen kind there, notes in made_ whether that worked, and removes it again when destroyed.
 * returnsWithin() runs a call on a second thread and frees it if it hangs on a FIFO, so a failed
 * test can still go on.
 */
#include "support/AM_SpecialFiles.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace AM_Test {

const std::vector<SpecialKind>& specialKinds()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const std::vector<SpecialKind> kinds = {SpecialKind::Fifo,   SpecialKind::Folder,       SpecialKind::Socket,
                                                   SpecialKind::Device, SpecialKind::DanglingLink, SpecialKind::Oversized};
    return kinds;
}

const char* specialKindName(SpecialKind kind)
{
    switch (kind) {
    case SpecialKind::Fifo:
        return "FIFO";
    case SpecialKind::Folder:
        return "folder";
    case SpecialKind::Socket:
        return "socket";
    case SpecialKind::Device:
        return "device";
    case SpecialKind::DanglingLink:
        return "dangling link";
    case SpecialKind::Oversized:
        return "oversized file";
    }
    return "?";
}

SpecialFile::SpecialFile(std::string path, SpecialKind kind) : path_(std::move(path)), kind_(kind)
{
    boost::system::error_code error;
    // Anything already at the path is deleted, folders with their contents, since mkfifo, mkdir,
    // symlink and bind refuse an existing name. An error here does not throw; it shows when the
    // creation below fails.
    boost::filesystem::remove_all(path_, error);
    switch (kind) {
    case SpecialKind::Fifo:
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        break;
    case SpecialKind::Folder:
        made_ = ::mkdir(path_.c_str(), 0700) == 0;
        break;
    case SpecialKind::Socket:
        made_ = makeSocket();
        break;
    case SpecialKind::Device:
        // A link to a device needs no privileges, unlike a new device node. Reads through it never
        // reach an end.
        made_ = ::symlink("/dev/zero", path_.c_str()) == 0;
        break;
    case SpecialKind::DanglingLink:
        made_ = ::symlink((path_ + ".gone").c_str(), path_.c_str()) == 0;
        break;
    case SpecialKind::Oversized: {
        // The file is extended without writing data, so on file systems with sparse files its 5
        // GiB take almost no space. The off_t operand matters: 5 << 30 overflows a 32-bit int.
        const int descriptor = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        made_ = descriptor >= 0 && ::ftruncate(descriptor, off_t{5} << 30) == 0;
        if (descriptor >= 0)
            ::close(descriptor);
        break;
    }
    }
}

bool SpecialFile::makeSocket()
{
    // A socket's path must fit sun_path (107 bytes and the terminator), which
    // a test's folder under a long TMPDIR need not: such a socket is bound in
    // a fresh folder of its own under /tmp and renamed into place (the
    // listening socket does not care where its file lies).
    std::string bindPath = path_;
    std::string shortFolder;
    // With a 108-byte sun_path, a path of 107 bytes is bound directly and one of 108 takes the
    // detour, as its terminator would not fit.
    if (path_.size() >= sizeof(sockaddr_un::sun_path)) {
        char folder[] = "/tmp/am-socket-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            // errno is saved first because building the message may change it.
            const int error = errno;
            ADD_FAILURE() << "no socket at " << path_ << " (" << path_.size()
                          << " bytes, too long to bind): no short folder under /tmp: " << std::strerror(error);
            return false;
        }
        shortFolder = folder;
        bindPath = shortFolder + "/s";
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, bindPath.c_str(), sizeof address.sun_path - 1);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Listening with a backlog lets a client connect although nothing here accepts. After a
    // failure socket_ may still be open; the destructor closes it.
    bool made = socket_ >= 0 && ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(socket_, 1) == 0;
    if (!made) {
        const int error = errno;
        ADD_FAILURE() << "no socket at " << bindPath << " (" << bindPath.size() << " bytes): " << std::strerror(error);
    }
    // rename() works only within one file system, so a long path on another mount than /tmp ends
    // in this failure.
    if (made && !shortFolder.empty() && ::rename(bindPath.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        ADD_FAILURE() << "no socket at " << path_ << " (" << path_.size() << " bytes, too long to bind): renaming "
                      << bindPath << " into place failed: " << std::strerror(error);
        made = false;
    }
    // After a successful rename the unlink finds nothing; after a failure it empties the folder so
    // that rmdir can remove it.
    if (!shortFolder.empty()) {
        ::unlink(bindPath.c_str());
        ::rmdir(shortFolder.c_str());
    }
    return made;
}

SpecialFile::~SpecialFile()
{
    if (socket_ >= 0)
        ::close(socket_);
    boost::system::error_code error;
    // Links are removed themselves, not what they point to, so /dev/zero is not touched.
    boost::filesystem::remove_all(path_, error);
}

// Tells whether the call ended within the limit. It returns only once the call is over, so a call
// that hangs on anything but the listed FIFOs blocks the test as well.
bool returnsWithin(std::chrono::milliseconds limit, const std::function<void()>& call,
                   const std::vector<std::string>& fifos)
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread worker([&] {
        call();
        // Setting the flag under the mutex keeps the waiting thread from missing the notification
        // between its check and its sleep.
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        done.notify_all();
    });
    bool inTime = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        inTime = done.wait_for(lock, limit, [&] { return finished; });
    }
    // A reader blocked in open() on a FIFO goes on once a writer appears, and
    // its read ends once the writer is gone again: open and close writers
    // until the call is over.
    for (int round = 0; !inTime && round < 500; ++round) {
        // O_RDWR opens a FIFO on Linux even while no reader is there, where a write-only
        // non-blocking open would fail. With two waits of 10 ms a round, 500 rounds last about 10
        // seconds.
        std::vector<int> writers;
        for (const std::string& fifo : fifos)
            writers.push_back(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const int writer : writers) {
            if (writer >= 0)
                ::close(writer);
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (done.wait_for(lock, std::chrono::milliseconds(10), [&] { return finished; }))
            break;
    }
    // The worker uses this function's locals by reference, so it must end before they go. A call
    // freed by the loop still counts as late, as inTime keeps its first result.
    worker.join();
    return inTime;
}

} // namespace AM_Test
