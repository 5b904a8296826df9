#pragma once
// What a user's folder may hold in the place of a file the instrument reads:
// a FIFO, a folder, a socket, a device, a link to nothing, or a file far
// larger than any reader takes. The tables of special files in the test
// executables put each kind at the path a reader opens, and check that the
// reader comes back at once with a clear error.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace AM_Test {

enum class SpecialKind { Fifo, Folder, Socket, Device, DanglingLink, Oversized };

/// Every kind, in a fixed order.
const std::vector<SpecialKind>& specialKinds();

/// "FIFO", "folder", "socket", "device", "dangling link", "oversized file".
const char* specialKindName(SpecialKind kind);

/// A thing of one kind at a path (whatever was there is removed first); the
/// socket is closed and every kind removed when the object goes. A socket
/// that cannot be made fails the running test, naming its path and length. The device
/// is a link to /dev/zero (making a device node needs privileges), so the
/// reader meets a device that never ends; the oversized file is a sparse
/// file of 5 GiB, above the limit of every reader.
class SpecialFile {
public:
    SpecialFile(std::string path, SpecialKind kind);
    ~SpecialFile();
    SpecialFile(const SpecialFile&) = delete;
    SpecialFile& operator=(const SpecialFile&) = delete;

    /// Whether the thing could be made.
    bool made() const { return made_; }
    const std::string& path() const { return path_; }
    SpecialKind kind() const { return kind_; }

private:
    bool makeSocket();

    std::string path_;
    SpecialKind kind_;
    int socket_ = -1;
    bool made_ = false;
};

/// How long a call on a special file may take before it counts as blocked.
/// A reader stuck on a FIFO waits for a writer forever, so the limit only has
/// to lie far beyond any honest call, on a machine busy with a parallel build.
inline constexpr std::chrono::milliseconds kNotBlocked{15000};

/// Runs `call` on a thread of its own; true when it returned within `limit`.
/// A call still running then is set free (every FIFO named in `fifos` is
/// opened for writing, which ends a blocked open) and joined, so that a
/// failing case fails and the test goes on.
bool returnsWithin(std::chrono::milliseconds limit, const std::function<void()>& call,
                   const std::vector<std::string>& fifos = {});

} // namespace AM_Test
