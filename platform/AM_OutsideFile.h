#pragma once
// Opening files that come from outside the program (presets, preferences,
// MIDI assignments, archives, anything a user or another program may have put
// at a path): one place that refuses what is not a plain file before a single
// byte is read.
//
// Design notes:
// - The file is opened with O_NONBLOCK | O_CLOEXEC (O_NOFOLLOW on request),
//   so a FIFO, a device or a socket at the path can never block the open;
//   then fstat on the descriptor (not the path, so nothing can be swapped in
//   between) refuses everything but a regular file, and the caller's size
//   limit is checked before reading. Only then is O_NONBLOCK cleared.
// - Every refusal returns at once with a message that names the path and the
//   reason ("'<path>': is a FIFO, not a regular file"), and a kind the caller
//   can test (a missing file is often no error at all).
// - No state; any thread except audio (it does file I/O).

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>

namespace AM_OutsideFile {

/// Why an open was refused.
enum class Failure {
    None,        ///< opened
    Missing,     ///< nothing at the path (ENOENT, ENOTDIR)
    DanglingLink,///< a symbolic link to nothing: no file, but somebody put the link there
    NotRegular,  ///< a folder, FIFO, socket, device or (with noFollow) a symbolic link
    TooLarge,    ///< larger than the caller's limit
    Unreadable,  ///< any other error of open, fstat or read
};

/// An open descriptor, closed when the object goes (unless released).
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : fd_(descriptor) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    /// [any] The descriptor, -1 when none.
    int get() const noexcept { return fd_; }
    /// [any] Hands the descriptor to the caller, who closes it.
    int release() noexcept;

private:
    int fd_ = -1;
};

/// What a caller asks for.
struct Limits {
    std::uint64_t maxBytes = 0; ///< larger files are refused before reading
    bool noFollow = false;      ///< refuse a symbolic link at the last element
};

/// The result of openFile: a blocking read-only descriptor of a regular file.
struct OpenedFile {
    Descriptor file;
    std::uint64_t size = 0; ///< the size fstat gave
    Failure failure = Failure::None;
    std::string error;      ///< empty when opened

    bool ok() const noexcept { return failure == Failure::None; }
};

/// The result of readFile: the whole content.
struct FileContent {
    std::string bytes;
    Failure failure = Failure::None;
    std::string error; ///< empty when read

    bool ok() const noexcept { return failure == Failure::None; }
};

/// [any] The words of a refusal after the path it names ("is a FIFO, not a
/// regular file"), for messages that name the path already.
std::string withoutPath(const std::string& error, const boost::filesystem::path& path);

/// [any, not audio] Opens `path` for reading as described above.
OpenedFile openFile(const boost::filesystem::path& path, const Limits& limits);

/// [any, not audio] openFile, then reads the whole file. A file that grows
/// past the limit while it is read is refused (TooLarge) as well.
FileContent readFile(const boost::filesystem::path& path, const Limits& limits);

} // namespace AM_OutsideFile
