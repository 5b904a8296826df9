/*
 * Turns a folder id and a mode into a path under the user's home folder. A lookup finds the home
 * folder first, builds the path as text from the maker, product and preset names, or for two ids
 * from the output of the user-dir command, and then creates, checks or just returns it. The
 * command's name is the state the lookups share, and a mutex guards it.
 */
#include "platform/AM_SpecialFolders.h"

#include "platform/AM_PlatformLog.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace {

std::mutex gCommandMutex;
std::string gUserDirCommand = "xdg-user-dir";

// Longest path formed, as the folder texts are built into 4096 bytes.
constexpr std::size_t kMaxPathLength = 4095;

// The command prints one line; more than a path's worth is no answer.
constexpr std::size_t kMaxUserDirOutput = 8192;

std::string userDirFolder(const std::string& home, const char* which, const char* fallback)
{
    std::string output;
    // When the capture fails, whatever text arrived is dropped, and empty output leads to the
    // fallback folder.
    if (!captureCommandOutput({getUserDirCommand(), which}, output, kMaxUserDirOutput))
        output.clear();
    return folderFromUserDirOutput(output, home, fallback);
}

} // namespace

std::string folderFromUserDirOutput(const std::string& output, const std::string& home, const char* fallback)
{
    // Without a line feed find gives npos, so the whole output counts as the line.
    std::string line = output.substr(0, output.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // A relative path would name a folder below whatever the working folder
    // is, a control character (a zero byte among them) a different path
    // than the one shown: such an answer is none.
    bool usable = !line.empty() && line.front() == '/' && line.size() <= kMaxPathLength;
    // The cast keeps bytes of 0x80 and above, as in UTF-8 names, from turning negative where char
    // is signed and being refused as control characters.
    for (const char c : line)
        usable = usable && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
    if (usable) {
        // For example "/home/u//Desktop/" may become "/home/u/Desktop/."; the loop then drops "."
        // and "/" and leaves "/home/u/Desktop".
        std::string normal = boost::filesystem::path(line).lexically_normal().string();
        // Boost writes a trailing separator as "/.".
        while (normal.size() > 1 && (normal.back() == '/' || normal.ends_with("/.")))
            normal.pop_back();
        // The root folder is one character long here and so gives the fallback.
        if (normal.size() > 1 && normal.size() <= kMaxPathLength)
            return normal;
    }
    return home + "/" + (fallback != nullptr ? fallback : "");
}

bool getHomeFolder(std::string& home)
{
    const char* fromEnvironment = std::getenv("HOME");
    if (fromEnvironment && *fromEnvironment) {
        home = fromEnvironment;
        return true;
    }
    // sysconf gives -1 when it has no fixed limit; 1024 is then only a first try.
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::size_t size = suggested > 0 ? static_cast<std::size_t>(suggested) : 1024;
    for (;;) {
        std::string buffer(size, '\0');
        struct passwd entry;
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the buffer was too small. From 1024, ten doublings reach 1 MiB, where a
        // further ERANGE is reported as a failure.
        if (error == ERANGE && size < (1u << 20)) {
            size *= 2;
            continue;
        }
        // A user without an entry gives error 0 and a null `found`, so both are tested. getpwuid_r
        // returns its error number, which is why errno is not read.
        if (error != 0 || !found || !found->pw_dir) {
            const std::string reason = error != 0 ? std::strerror(error) : "no entry for the effective user";
            platformLog("getpwuid_r failed: " + reason);
            return false;
        }
        // pw_dir points into `buffer`, so the text must be copied before the buffer goes out of
        // scope.
        home = found->pw_dir;
        return true;
    }
}

bool getSpecialFolderPath(std::optional<boost::filesystem::path>& result, std::int32_t folderId,
                          std::int32_t variant, const std::string& maker, const std::string& product,
                          const std::string& presetFolder, std::int32_t mode)
{
    // Reset before any check, so each return of false leaves the result empty.
    result.reset();
    if (mode < kFolderCreate || mode > kFolderNoCheck)
        return false;
    std::string home;
    if (!getHomeFolder(home))
        return false;

    const std::string makerName = maker.empty() ? kDefaultMakerName : maker;
    const std::string productName = product.empty() ? kDefaultProductName : product;
    const std::string subName = presetFolder.empty() ? productName : presetFolder;
    // With home "/home/u" and empty names this is "/home/u/.tarvo/Drumkrake"; id 1 with variant 0
    // then adds "/UserPresets/Drumkrake".
    const std::string root = home + "/." + makerName + "/" + productName;
    const char* presetsKind = variant == 0 ? "/UserPresets/" : "/Presets/";

    std::string text;
    switch (folderId) {
    case 0: text = root + "/Data"; break;
    case 1: text = root + presetsKind + subName; break;
    case 2: text = root + "/Modules"; break;
    case 4:
    case 7:
    case 12:
    case 24: text = root + "/"; break;
    case 5: text = root + "/Tunefiles"; break;
    case 6: text = root + "/CCMaps"; break;
    case 8: text = root + "/Support"; break;
    case 9: text = home + "/.vst"; break;
    case 10: text = home + "/.au"; break;
    case 11: text = userDirFolder(home, "DESKTOP", "Desktop"); break;
    case 13: text = userDirFolder(home, "DOWNLOAD", "Downloads"); break;
    case 14: text = root + "/PresetDatabase"; break;
    case 15: text = root + "/Wavetables"; break;
    case 19: text = root + "/Backups"; break;
    case 20: text = root + "/Receipts"; break;
    case 22: text = root + "/Support/Themes"; break;
    case 23: text = root + "/Support/Locale"; break;
    case 25: text = root + presetsKind + subName + "/MIDI Programs"; break;
    default: return false;
    }
    if (text.size() > kMaxPathLength)
        return false;

    const boost::filesystem::path path(text);
    boost::system::error_code error;
    switch (mode) {
    case kFolderCreate:
        // The return value is ignored because it is also false when the folder already exists;
        // only `error` tells a failure.
        boost::filesystem::create_directories(path, error);
        if (error) {
            platformLog("ERROR: Creating path '" + text + "': '" + error.message() + "'");
            return false;
        }
        break;
    case kFolderMustExist: {
        const boost::filesystem::file_status status = boost::filesystem::status(path, error);
        const bool exists = boost::filesystem::exists(status);
        // Tested before `error`, as Boost may set that for a missing path too, and absence is an
        // ordinary answer that needs no log line.
        if (status.type() == boost::filesystem::file_not_found)
            return false;
        if (error) {
            platformLog("ERROR: Checking for existance of '" + text + "': '" + error.message() + "'");
            return false;
        }
        if (!exists)
            return false;
        break;
    }
    default:
        break;
    }
    result = path;
    return true;
}

void setUserDirCommand(const std::string& program)
{
    std::lock_guard<std::mutex> lock(gCommandMutex);
    gUserDirCommand = program;
}

std::string getUserDirCommand()
{
    // Returns a copy, so the lock is not held while the command runs.
    std::lock_guard<std::mutex> lock(gCommandMutex);
    return gUserDirCommand;
}
