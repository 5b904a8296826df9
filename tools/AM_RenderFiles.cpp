// The render tool's preset reader and WAV writer (see AM_RenderFiles.h).

#include "tools/AM_RenderFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace AM_Render {
namespace {

// Closes the descriptor on every return path of readPresetFile; a negative fd, from a failed open,
// is left alone. Copying one would close the same descriptor twice.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The result is a predicate that the callers complete, as in "is a folder, not a preset file".
// Regular files are to be ruled out first, since they would fall through to the last line.
const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a folder";
    if (S_ISFIFO(mode))
        return "is a FIFO (named pipe)";
    if (S_ISCHR(mode))
        return "is a character device";
    if (S_ISBLK(mode))
        return "is a block device";
    if (S_ISSOCK(mode))
        return "is a socket";
    return "is not a regular file";
}

// Counts in units of 1048576 bytes, so 1572864 gives "1.5 MB".
std::string megabytes(std::uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / double(1u << 20));
    return text;
}

// Writes the low byte first, as RIFF needs on any host, and moves the caller's pointer past it.
// There is no bounds check: the caller provides the room.
void putU16(unsigned char*& out, std::uint16_t value)
{
    *out++ = static_cast<unsigned char>(value & 0xFF);
    *out++ = static_cast<unsigned char>(value >> 8);
}

// Low byte first as well: 44100 (0xAC44) becomes 44 AC 00 00.
void putU32(unsigned char*& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        *out++ = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

void putTag(unsigned char*& out, const char* tag)
{
    std::memcpy(out, tag, 4);
    out += 4;
}

// Header bytes before the samples: RIFF, fmt (18 bytes with its extension
// size for float), fact (float only) and the data chunk's header.
std::uint32_t headerBytes(bool pcm16)
{
    // 16-bit: 12 for RIFF and WAVE, 24 for fmt, 8 for the data header. Float adds 2 to fmt and 12
    // for fact. The result must match what WavWriter::open emits, because the RIFF size and
    // maxWavFrames are computed from it.
    return pcm16 ? 44 : 58;
}

} // namespace

// The type and size checks use the open descriptor, so they describe the very file that is then
// read. Use `bytes` only after true: a failed read can leave it resized and partly filled.
bool readPresetFile(const std::string& path, std::string& bytes, std::string& error)
{
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait forever.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        // Saved first, because the stat below may overwrite errno.
        const int code = errno;
        struct stat info {};
        // Some special files, such as a socket, refuse to open with ENXIO; stat can still name
        // their kind. A FIFO does open here and is turned away by the regular-file check further
        // down.
        if (code == ENXIO && ::stat(path.c_str(), &info) == 0)
            error = std::string(kindOf(info.st_mode)) + ", not a preset file";
        else
            error = std::string("cannot be opened: ") + std::strerror(code);
        return false;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        error = std::string("cannot be examined: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = std::string(kindOf(info.st_mode)) + ", not a preset file";
        return false;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > kMaxPresetBytes) {
        error = "is " + megabytes(size) + "; a preset file is at most " + megabytes(kMaxPresetBytes);
        return false;
    }
    if (size == 0) {
        error = "is empty";
        return false;
    }
    // Non-blocking mode was needed for the open alone. If the flags cannot be read, they stay as
    // they are.
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
    // At most the size fstat gave: a file that grows meanwhile is read as it was.
    bytes.resize(size);
    std::size_t done = 0;
    // One read may deliver less than asked for, so it repeats until the size is reached, the file
    // ends early or an error other than an interruption occurs.
    while (done < size) {
        const ssize_t got = ::read(file.fd, bytes.data() + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    // Drops the zero-filled tail if the file shrank after fstat.
    bytes.resize(done);
    if (done == 0) {
        error = "is empty";
        return false;
    }
    return true;
}

std::vector<std::string> patchTextWarnings(std::string_view bytes)
{
    std::vector<std::string> warnings;
    // .fxp files ("CcnK") and NKS files (RIFF) are binary by nature.
    if (bytes.substr(0, 4) == "CcnK" || bytes.substr(0, 4) == "RIFF")
        return warnings;
    // A zero after the last line end is a C string's terminator, not damage.
    std::string_view text = bytes;
    // "a=1\n\0" has its last non-zero byte at 3, so the text is cut to 4 bytes and gives no
    // warning. Bytes that are all zero are not cut, and are reported at offset 0.
    const std::size_t last = text.find_last_not_of('\0');
    if (last != std::string_view::npos && last + 1 < text.size() && text[last] == '\n')
        text = text.substr(0, last + 1);
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos)
        warnings.push_back("holds a NUL byte at offset " + std::to_string(zero) +
                           ": a patch text holds none, so the file is damaged or not a patch text");
    if (!text.empty() && text.back() != '\n')
        warnings.push_back("does not end with a line end: it may be cut short");
    return warnings;
}

// 16-bit leaves 4294967295 - 36 bytes at 4 per stereo frame, so 1073741814 frames; float leaves
// 4294967295 - 50 at 8, so 536870905.
std::uint64_t maxWavFrames(bool pcm16)
{
    // The RIFF size field counts everything after its own 8 bytes.
    const std::uint64_t room = 0xFFFFFFFFull - (headerBytes(pcm16) - 8);
    return room / (pcm16 ? 4 : 8);
}

// Without a successful finish, this removes the partial temporary file and leaves the target
// untouched.
WavWriter::~WavWriter()
{
    if (file != nullptr)
        std::fclose(file);
    if (!temporary.empty())
        ::unlink(temporary.c_str());
}

bool WavWriter::open(const std::string& path, std::uint64_t frames, std::uint32_t sampleRate, bool sixteenBit,
                     std::string& error)
{
    struct stat info {};
    // A target that does not exist yet passes, as stat then fails.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = std::string(kindOf(info.st_mode)) + ", not a file to write";
        return false;
    }
    // This limit keeps the 32-bit size sums in the header below from overflowing.
    if (frames > maxWavFrames(sixteenBit)) {
        error = "a WAV file holds at most 4 GB";
        return false;
    }
    // A unique name beside the target, so that the rename stays in one file system.
    std::string pattern = path + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot be written: ") + std::strerror(errno);
        return false;
    }
    // Set as soon as the file exists, so that the destructor removes it after any later failure.
    temporary = pattern;
    // mkostemp creates the file for its owner only; a finished WAV gets the
    // mode any new file of the user gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        error = std::string("cannot be written: ") + std::strerror(errno);
        return false;
    }
    target = path;
    expectedFrames = frames;
    pcm16 = sixteenBit;

    const std::uint16_t bytesPerSample = pcm16 ? 2 : 4;
    const auto dataBytes = static_cast<std::uint32_t>(frames * 2u * bytesPerSample);
    unsigned char header[64];
    unsigned char* out = header;
    putTag(out, "RIFF");
    putU32(out, headerBytes(pcm16) - 8 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putU32(out, pcm16 ? 16 : 18);
    // Format 1 is integer PCM, 3 is IEEE float.
    putU16(out, pcm16 ? 1 : 3);
    putU16(out, 2);
    putU32(out, sampleRate);
    putU32(out, sampleRate * 2u * bytesPerSample);
    putU16(out, static_cast<std::uint16_t>(2 * bytesPerSample));
    putU16(out, static_cast<std::uint16_t>(8 * bytesPerSample));
    if (!pcm16) {
        putU16(out, 0);
        putTag(out, "fact");
        putU32(out, 4);
        putU32(out, static_cast<std::uint32_t>(frames));
    }
    putTag(out, "data");
    putU32(out, dataBytes);
    if (std::fwrite(header, 1, std::size_t(out - header), file) != std::size_t(out - header)) {
        error = std::string("cannot be written: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool WavWriter::write(const float* left, const float* right, std::uint32_t frames)
{
    if (file == nullptr || failed)
        return false;
    scratch.resize(std::size_t(frames) * (pcm16 ? 4 : 8));
    unsigned char* out = scratch.data();
    for (std::uint32_t n = 0; n < frames; ++n) {
        // Samples are interleaved, left before right.
        for (const float sample : {left[n], right[n]}) {
            if (pcm16) {
                // NaN has no 16-bit form: it is written as silence (the render reports it).
                const float clipped = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
                // 1.0 becomes 32767 and -1.0 becomes -32767; infinities are written as 0, like
                // NaN, not as full scale.
                putU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(clipped * 32767.0f))));
            } else {
                std::uint32_t bits = 0;
                std::memcpy(&bits, &sample, 4);
                putU32(out, bits);
            }
        }
    }
    // A failure sticks: later calls return false at once and finish refuses to publish the file.
    failed = std::fwrite(scratch.data(), 1, scratch.size(), file) != scratch.size();
    writtenFrames += frames;
    return !failed;
}

bool WavWriter::finish(std::string& error)
{
    if (file == nullptr) {
        error = "cannot be written: it was not opened";
        return false;
    }
    // Closing flushes buffered samples, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (failed || !closed) {
        error = std::string("cannot be written: ") + std::strerror(errno);
        return false;
    }
    // The header already states the frame count given to open, so a different total would make it
    // wrong.
    if (writtenFrames != expectedFrames) {
        error = "cannot be written: " + std::to_string(writtenFrames) + " of " + std::to_string(expectedFrames) +
                " frames arrived";
        return false;
    }
    // The target appears under its name only once complete, replacing any earlier file in one
    // step.
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = std::string("cannot be written: ") + std::strerror(errno);
        return false;
    }
    // Tells the destructor that there is nothing left to unlink.
    temporary.clear();
    return true;
}

} // namespace AM_Render
