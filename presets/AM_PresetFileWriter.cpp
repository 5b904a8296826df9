// Crash-safe preset file writes through the confined atomic writer.

#include "presets/AM_PresetFileWriter.h"

#include "platform/AM_ConfinedFolder.h"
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

// Writes preset files through the confined writer, clears out leftovers of interrupted writes and
// reads files back with a size limit. A write goes through name check, cleanup of the target's
// folder, type check of an existing target and test faults before the replacement itself, and the
// first of these steps that refuses ends it with a text. The cleanup relies on the temporary-name
// pattern to leave other files alone, so that pattern must follow the names the confined writer
// gives. The shared state is the atomic test hook.
std::atomic<AM_PresetFileWriterTesting::FaultHook> gFaultHook{nullptr};

bool injectedFault(AM_PresetFileWriter::Stage stage)
{
    // The hook is loaded once into a local, so clearing it on another thread between the null test
    // and the call cannot lead to a call through null. The acquire pairs with the release in
    // setFaultHook.
    const AM_PresetFileWriterTesting::FaultHook hook = gFaultHook.load(std::memory_order_acquire);
    return hook != nullptr && hook(stage);
}

AM_PresetFileWriter::Result failure(const std::string& what, int error)
{
    return {false, what + ": " + std::strerror(error)};
}

// Takes a run of decimal digits preceded by `separator` off the end of `text`.
bool takeNumberFromEnd(std::string_view& text, char separator)
{
    std::size_t start = text.size();
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    // Fails without changing the text when there are no digits, nothing stands before them, or the
    // character before them is not the separator.
    if (start == text.size() || start == 0 || text[start - 1] != separator)
        return false;
    text = text.substr(0, start - 1);
    return true;
}

} // namespace

namespace AM_PresetFileWriter {

bool isTemporaryFileName(std::string_view fileName) noexcept
{
    if (fileName.size() < 2 || fileName.front() != '.')
        return false;
    std::string_view rest = fileName.substr(1);
    // <name>.<pid>-<count>-<ticks>.tmp, as the writer named them before it
    // wrote through the confined writer.
    constexpr std::string_view kOldSuffix = ".tmp";
    if (rest.ends_with(kOldSuffix)) {
        rest.remove_suffix(kOldSuffix.size());
        // Numbers come off from the right: "a.z2o.12-3-456" becomes "a.z2o.12-3", then "a.z2o.12",
        // then "a.z2o". The && order matters, because each call continues on what the one before
        // left over.
        return takeNumberFromEnd(rest, '-') && takeNumberFromEnd(rest, '-') && takeNumberFromEnd(rest, '.') &&
               !rest.empty();
    }
    // <name>.am-new-<pid>-<count>, as AM_ConfinedFolder::replaceFile names them.
    constexpr std::string_view kMarker = ".am-new";
    // For ".a.z2o.am-new-12-3" the two calls leave "a.z2o.am-new". The size test demands a file
    // name in front of the marker.
    return takeNumberFromEnd(rest, '-') && takeNumberFromEnd(rest, '-') && rest.ends_with(kMarker) &&
           rest.size() > kMarker.size();
}

std::size_t removeStaleTemporaryFiles(const fs::path& folder, std::chrono::seconds age) noexcept
{
    // A bare file name has an empty parent path, which stands for the current directory.
    // O_NOFOLLOW makes the open fail when the folder itself is a symbolic link, and nothing is
    // removed then.
    const int folderDescriptor =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (folderDescriptor < 0)
        return 0;
    // On success the listing owns the descriptor and closedir closes it; the explicit close is
    // needed just when fdopendir fails.
    DIR* listing = ::fdopendir(folderDescriptor);
    if (!listing) {
        ::close(folderDescriptor);
        return 0;
    }
    // With the time at 1000 and an age of 60 the cutoff is 940: a file modified at 940 stays, one
    // from 939 goes.
    const std::time_t cutoff = std::time(nullptr) - static_cast<std::time_t>(age.count());
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryFileName(entry->d_name))
            continue;
        struct stat status {};
        // The entry is examined relative to the open folder and without following links, so a link
        // with a matching name is skipped whatever it points to.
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
    removeStaleTemporaryFiles(target.parent_path());

    // stat follows links, so a link to a directory is refused here while a link to a regular file
    // passes. A target that does not exist makes stat fail, and the write goes on.
    struct stat oldStatus {};
    if (::stat(target.c_str(), &oldStatus) == 0 && !S_ISREG(oldStatus.st_mode))
        return {false, "the target exists and is not a regular file"};

    // Faults the callers' tests ask for, with the texts of the real ones.
    if (injectedFault(Stage::CreateTemporary))
        return failure("creating the temporary file", ENOSPC);
    if (injectedFault(Stage::Write))
        return failure("writing", ENOSPC);
    if (injectedFault(Stage::Sync))
        return failure("flushing", EIO);
    if (injectedFault(Stage::Rename))
        return failure("replacing the old file", EIO);
    if (const int error = AM_ConfinedFolder::replaceFile(target, contents); error != 0)
        return failure("writing the file", error);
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
    // Cleared first so that a failed read leaves no bytes of an earlier one. On success the error
    // text is not touched.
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
