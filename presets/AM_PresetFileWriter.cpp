// Crash-safe preset file writes: temporary file beside the target, flush, rename.

#include "presets/AM_PresetFileWriter.h"

#include "platform/AM_OutsideFile.h"

#include "presets/AM_PresetFileHelpers.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

std::atomic<AM_PresetFileWriterTesting::FaultHook> gFaultHook{nullptr};
std::atomic<unsigned> gTemporaryCounter{0};

constexpr int kTemporaryAttempts = 100;

bool injectedFault(AM_PresetFileWriter::Stage stage)
{
    const AM_PresetFileWriterTesting::FaultHook hook = gFaultHook.load(std::memory_order_acquire);
    return hook != nullptr && hook(stage);
}

AM_PresetFileWriter::Result failure(const std::string& what, int error)
{
    return {false, what + ": " + std::strerror(error)};
}

bool writeAll(int descriptor, const char* data, std::size_t length, int& error)
{
    while (length > 0) {
        const ssize_t written = ::write(descriptor, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string temporaryName(const std::string& fileName)
{
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    return "." + fileName + "." + std::to_string(::getpid()) + "-" +
           std::to_string(gTemporaryCounter.fetch_add(1, std::memory_order_relaxed)) + "-" +
           std::to_string(ticks % 1000000) + ".tmp";
}

// Flushes the folder entry of a finished rename; a failure here only weakens
// durability after a crash, so it is not reported.
void syncFolder(const fs::path& folder)
{
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

// Takes a run of decimal digits preceded by `separator` off the end of `text`.
bool takeNumberFromEnd(std::string_view& text, char separator)
{
    std::size_t start = text.size();
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    if (start == text.size() || start == 0 || text[start - 1] != separator)
        return false;
    text = text.substr(0, start - 1);
    return true;
}

} // namespace

namespace AM_PresetFileWriter {

bool isTemporaryFileName(std::string_view fileName) noexcept
{
    constexpr std::string_view kSuffix = ".tmp";
    if (fileName.size() < 2 + kSuffix.size() || fileName.front() != '.' || !fileName.ends_with(kSuffix))
        return false;
    std::string_view rest = fileName.substr(1, fileName.size() - 1 - kSuffix.size());
    // <name>.<pid>-<count>-<ticks>, as temporaryName writes it.
    return takeNumberFromEnd(rest, '-') && takeNumberFromEnd(rest, '-') && takeNumberFromEnd(rest, '.') &&
           !rest.empty();
}

std::size_t removeStaleTemporaryFiles(const fs::path& folder, std::chrono::seconds age) noexcept
{
    const int folderDescriptor =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (folderDescriptor < 0)
        return 0;
    DIR* listing = ::fdopendir(folderDescriptor);
    if (!listing) {
        ::close(folderDescriptor);
        return 0;
    }
    const std::time_t cutoff = std::time(nullptr) - static_cast<std::time_t>(age.count());
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryFileName(entry->d_name))
            continue;
        struct stat status {};
        if (::fstatat(folderDescriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_mtime >= cutoff)
            continue;
        if (::unlinkat(folderDescriptor, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

Result writeFileSafely(const fs::path& target, std::string_view contents)
{
    const std::string fileName = target.filename().string();
    if (!isSafePathComponent(fileName))
        return {false, "invalid file name"};
    const fs::path folder = target.parent_path();
    removeStaleTemporaryFiles(folder);

    struct stat oldStatus {};
    const bool replacing = ::stat(target.c_str(), &oldStatus) == 0;
    if (replacing && !S_ISREG(oldStatus.st_mode))
        return {false, "the target exists and is not a regular file"};

    fs::path temporary;
    int descriptor = -1;
    if (injectedFault(Stage::CreateTemporary))
        return failure("creating the temporary file", ENOSPC);
    for (int attempt = 0; attempt < kTemporaryAttempts && descriptor < 0; ++attempt) {
        temporary = folder / temporaryName(fileName);
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            return failure("creating the temporary file", errno);
    }
    if (descriptor < 0)
        return failure("creating the temporary file", EEXIST);

    // Each step runs only while no step before it failed; `error` holds the
    // errno of the first failure (EIO for an injected one), `stage` its name.
    int error = 0;
    const char* stage = "";
    const auto fail = [&](const char* name, int code) {
        stage = name;
        error = code != 0 ? code : EIO;
    };
    if (replacing && ::fchmod(descriptor, oldStatus.st_mode & 07777) != 0)
        fail("keeping the file's permissions", errno);
    if (error == 0 && injectedFault(Stage::Write)) {
        int ignored = 0;
        writeAll(descriptor, contents.data(), contents.size() / 2, ignored);
        fail("writing", ENOSPC);
    }
    if (error == 0) {
        int writeError = 0;
        if (!writeAll(descriptor, contents.data(), contents.size(), writeError))
            fail("writing", writeError);
    }
    if (error == 0) {
        if (injectedFault(Stage::Sync))
            fail("flushing", EIO);
        else if (::fsync(descriptor) != 0)
            fail("flushing", errno);
    }
    if (::close(descriptor) != 0 && error == 0)
        fail("closing", errno);
    if (error == 0) {
        if (injectedFault(Stage::Rename))
            fail("replacing the old file", EIO);
        else if (std::rename(temporary.c_str(), target.c_str()) != 0)
            fail("replacing the old file", errno);
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return failure(stage, error);
    }
    syncFolder(folder);
    return {true, {}};
}

Result writeFileInFolder(const fs::path& folder, std::string_view fileName, std::string_view contents)
{
    if (!isSafePathComponent(fileName))
        return {false, "invalid file name"};
    return writeFileSafely(folder / std::string(fileName), contents);
}

bool readWholeFile(const fs::path& path, std::size_t maxBytes, std::string& contents, std::string& error)
{
    contents.clear();
    AM_OutsideFile::FileContent file = AM_OutsideFile::readFile(path, {maxBytes, false});
    if (!file.ok()) {
        error = AM_OutsideFile::withoutPath(file.error, path);
        return false;
    }
    contents = std::move(file.bytes);
    return true;
}

} // namespace AM_PresetFileWriter

namespace AM_PresetFileWriterTesting {

void setFaultHook(FaultHook hook)
{
    gFaultHook.store(hook, std::memory_order_release);
}

} // namespace AM_PresetFileWriterTesting
