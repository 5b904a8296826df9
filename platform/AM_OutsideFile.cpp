/*
 * Opens and reads files while refusing whatever is not a regular file or is larger than the
 * caller's limit. openFile opens without waiting, checks kind and size on the open descriptor and
 * then returns it to blocking mode; readFile builds on it and keeps to the same limit while
 * reading. Refusals come back as a kind and a text in the result. The text begins with the quoted
 * path, which withoutPath can strip again.
 */
#include "platform/AM_OutsideFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AM_OutsideFile {

namespace {

const char* kindText(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "not a plain file";
}

// Messages and withoutPath share this prefix, so a change of its form here keeps both in step.
std::string quoted(const boost::filesystem::path& path)
{
    return "'" + path.string() + "': ";
}

// A refusal closes what was opened: the caller gets the reason, nothing else.
OpenedFile refused(OpenedFile result, Failure failure, std::string error)
{
    result.file = Descriptor();
    result.size = 0;
    result.failure = failure;
    result.error = std::move(error);
    return result;
}

FileContent refused(FileContent result, Failure failure, std::string error)
{
    result.bytes.clear();
    result.failure = failure;
    result.error = std::move(error);
    return result;
}

// The reason an open(2) failed, as precise as the path allows: a socket
// refuses the open itself (ENXIO), so the kind comes from stat then.
OpenedFile openFailure(const boost::filesystem::path& path, const Limits& limits, int error)
{
    OpenedFile result;
    struct stat info {};
    // ELOOP also comes from a circle of links further up the path, so lstat confirms that the last
    // element itself is a link.
    if (limits.noFollow && error == ELOOP && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        return refused(std::move(result), Failure::NotRegular,
                       quoted(path) + "is a symbolic link, which is not followed here");
    // The open followed the link, so its error does not tell a missing name from a link whose
    // target is missing. If lstat still finds a link at `path`, the target is what is absent.
    if (error == ENOENT || error == ENOTDIR) {
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return refused(std::move(result), Failure::DanglingLink,
                           quoted(path) + "is a symbolic link to nothing");
        return refused(std::move(result), Failure::Missing, quoted(path) + "does not exist");
    }
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return refused(std::move(result), Failure::NotRegular,
                       quoted(path) + "is " + kindText(info.st_mode) + ", not a regular file");
    // `error` was taken before the stat calls above, which may have changed errno.
    return refused(std::move(result), Failure::Unreadable, quoted(path) + "cannot be opened: " + std::strerror(error));
}

} // namespace

std::string withoutPath(const std::string& error, const boost::filesystem::path& path)
{
    const std::string prefix = quoted(path);
    // With path x, "'x': does not exist" becomes "does not exist". A text that starts differently
    // is returned unchanged.
    return error.starts_with(prefix) ? error.substr(prefix.size()) : error;
}

Descriptor::~Descriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    // Without this test, assigning a descriptor to itself would close it and then keep the closed
    // number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

// Gives up ownership: the destructor will not close the number any more, so the caller has to.
int Descriptor::release() noexcept
{
    const int descriptor = fd_;
    fd_ = -1;
    return descriptor;
}

OpenedFile openFile(const boost::filesystem::path& path, const Limits& limits)
{
    OpenedFile result;
    if (path.empty())
        return refused(std::move(result), Failure::Missing, "'': an empty path names no file");
    // Without O_NONBLOCK, opening a FIFO for reading would wait until a writer comes. O_CLOEXEC
    // keeps the descriptor out of programs started later.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (limits.noFollow)
        flags |= O_NOFOLLOW;
    int descriptor;
    // A signal can interrupt the open before it has done anything, so that case is simply tried
    // again.
    do {
        descriptor = ::open(path.c_str(), flags);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return openFailure(path, limits, errno);
    // Owned before the checks start, so each refusal below also closes it.
    result.file = Descriptor(descriptor);

    struct stat info {};
    // fstat asks about the file that was opened; asking by path could describe another file put
    // there in the meantime.
    if (::fstat(descriptor, &info) != 0)
        return refused(std::move(result), Failure::Unreadable,
                       quoted(path) + "cannot be examined: " + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return refused(std::move(result), Failure::NotRegular,
                       quoted(path) + "is " + kindText(info.st_mode) + ", not a regular file");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // A file of exactly maxBytes is accepted.
    if (size > limits.maxBytes)
        return refused(std::move(result), Failure::TooLarge,
                       quoted(path) + std::to_string(size) + " bytes, more than the " +
                           std::to_string(limits.maxBytes) + " allowed");
    // A regular file never blocks, but the descriptor is handed on: make it an
    // ordinary one.
    const int statusFlags = ::fcntl(descriptor, F_GETFL);
    // Clears this one flag and leaves the other status flags as they were.
    if (statusFlags < 0 || ::fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK) != 0)
        return refused(std::move(result), Failure::Unreadable,
                       quoted(path) + "cannot be made blocking: " + std::strerror(errno));
    result.size = size;
    return result;
}

FileContent readFile(const boost::filesystem::path& path, const Limits& limits)
{
    FileContent result;
    OpenedFile opened = openFile(path, limits);
    if (!opened.ok())
        return refused(std::move(result), opened.failure, std::move(opened.error));
    // The size fstat gave is only a hint: the file may change while it is
    // read, so read to the end, but never past the limit.
    result.bytes.resize(static_cast<std::size_t>(opened.size));
    std::size_t got = 0;
    for (;;) {
        // A full buffer does not prove the end of the file. With 10000 bytes read and a limit of
        // 10000, room is 1 and the buffer grows to 10001: a read of 0 means the end, while one
        // more byte makes got 10001 and the next pass leaves the loop as too large.
        if (got == result.bytes.size()) {
            if (got > limits.maxBytes)
                break;
            // Grow by at least a page, at most to one byte past the limit
            // (that byte tells a file that grew too far).
            const std::uint64_t room = limits.maxBytes - got + 1;
            // room wraps to 0 when the limit is UINT64_MAX and nothing has been read, and then
            // stands for no limit. Otherwise the step is the amount read so far, at least 4096,
            // which doubles the buffer and keeps the number of resizes small.
            const std::uint64_t step = std::min<std::uint64_t>(room == 0 ? UINT64_MAX : room, std::max<std::size_t>(got, 4096));
            result.bytes.resize(got + static_cast<std::size_t>(step));
        }
        // The buffer has free space here, so a result of 0 can only mean the end of the file.
        // Short reads are fine, as the next one continues at `got`.
        const ssize_t part = ::read(opened.file.get(), result.bytes.data() + got, result.bytes.size() - got);
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0)
            return refused(std::move(result), Failure::Unreadable,
                           quoted(path) + "cannot be read: " + std::strerror(errno));
        if (part == 0)
            break;
        got += static_cast<std::size_t>(part);
    }
    if (got > limits.maxBytes) {
        result.bytes.clear();
        return refused(std::move(result), Failure::TooLarge,
                       quoted(path) + "grew past the " + std::to_string(limits.maxBytes) +
                           " bytes allowed while it was read");
    }
    // Cuts off the unused rest, left by the last growth or by a file that shrank while it was
    // read.
    result.bytes.resize(got);
    return result;
}

} // namespace AM_OutsideFile
