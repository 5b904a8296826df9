// The per-process private folder for promised files.

#include "presets/AM_PromiseFolder.h"

#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_SpecialFolders.h"

#include <boost/filesystem/operations.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fs = boost::filesystem;

namespace AM_PromiseFolder {

namespace {

// mkdtemp replaces the six trailing X characters, so they must stay at the end of the name.
constexpr char kFolderPattern[] = "com.tarvo.clipboard-promises.XXXXXX";

// The folder this process made, with the identity it had when made.
struct Made {
    fs::path path;
    dev_t device = 0;
    ino_t inode = 0;

    // Runs for the static object in made(), thus when the process exits or the library unloads.
    ~Made() { removeNow(); }

    // The path is forgotten even when the folder is no longer ours, so a replaced folder is left
    // alone and a second call does nothing. The error goes nowhere, as the destructor must not
    // throw.
    void removeNow()
    {
        if (path.empty())
            return;
        boost::system::error_code error;
        if (isStillOurs())
            fs::remove_all(path, error);
        path.clear();
    }

    // The folder at the path is the one made: same device and inode, a
    // folder of this user that only this user may use.
    bool isStillOurs() const
    {
        // lstat does not follow links, so a symbolic link put at the path fails S_ISDIR. The
        // device and inode catch another folder of the same name and mode.
        struct stat status {};
        return !path.empty() && ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
               status.st_uid == ::geteuid() && (status.st_mode & 0777) == 0700 && status.st_dev == device &&
               status.st_ino == inode;
    }
};

Made& made()
{
    static Made folder;
    return folder;
}

// A folder of this user that nobody else may write into.
bool isPrivateFolder(const fs::path& folder)
{
    // Unlike isStillOurs this follows links and lets others read: mode 0755 passes, 0775 does not.
    struct stat status {};
    return folder.is_absolute() && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<fs::path> cacheFolder(const std::string& maker, const std::string& product, std::string& error)
{
    fs::path base;
    // A relative XDG_CACHE_HOME is ignored, as it would depend on the working directory.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
        base = cache;
    } else {
        std::string home;
        if (!getHomeFolder(home)) {
            error = "no home folder";
            return std::nullopt;
        }
        base = fs::path(home) / ".cache";
    }
    const fs::path folder = base / (maker.empty() ? kDefaultMakerName : maker) /
                            (product.empty() ? kDefaultProductName : product);
    boost::system::error_code failure;
    // Folders that exist already are no error here, so the check that follows also covers one made
    // earlier with looser rights.
    fs::create_directories(folder, failure);
    if (failure || !isPrivateFolder(folder)) {
        error = failure ? failure.message() : "the folder is not private to this user";
        return std::nullopt;
    }
    return folder;
}

bool makeFolder(const std::string& maker, const std::string& product, std::string& error)
{
    std::optional<fs::path> base;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && isPrivateFolder(runtime))
        base = fs::path(runtime);
    else
        base = cacheFolder(maker, product, error);
    if (!base)
        return false;
    std::string pattern = (*base / kFolderPattern).string();
    // mkdtemp writes the final name into its argument, hence a writable copy that ends in a zero
    // byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        error = (*base).string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (::lstat(buffer.data(), &status) != 0) {
        error = std::string(buffer.data()) + ": " + std::strerror(errno);
        return false;
    }
    // The record is filled after both system calls succeeded, so made() never holds a path without
    // its identity.
    Made& folder = made();
    folder.path = buffer.data();
    folder.device = status.st_dev;
    folder.inode = status.st_ino;
    return true;
}

} // namespace

std::optional<fs::path> emptiedFolder(const std::string& maker, const std::string& product, std::string& error)
{
    Made& folder = made();
    if (!folder.isStillOurs()) {
        if (!folder.path.empty())
            logMessage("promised files: '%s' is no longer this process's folder; a new one is made",
                       folder.path.c_str());
        // Cleared before the new attempt: if makeFolder fails, currentFolder reports none instead
        // of the lost folder.
        folder.path.clear();
        if (!makeFolder(maker, product, error))
            return std::nullopt;
    }
    boost::system::error_code failure;
    // The entries are listed first and removed afterwards, because removing while a directory is
    // being read leaves open which entries the iterator still returns.
    std::vector<fs::path> left;
    for (fs::directory_iterator entry(folder.path, failure), end; !failure && entry != end;
         entry.increment(failure))
        left.push_back(entry->path());
    for (const fs::path& entry : left) {
        boost::system::error_code removal;
        fs::remove_all(entry, removal);
        // The first failure is kept and the loop goes on, so one stubborn entry does not keep the
        // others from being removed.
        if (removal && !failure)
            failure = removal;
    }
    if (failure) {
        error = folder.path.string() + ": " + failure.message();
        return std::nullopt;
    }
    return folder.path;
}

// Gives the recorded path without looking at the disk; emptiedFolder is where its identity is
// checked.
std::optional<fs::path> currentFolder()
{
    const Made& folder = made();
    if (folder.path.empty())
        return std::nullopt;
    return folder.path;
}

void removeFolder()
{
    made().removeNow();
}

} // namespace AM_PromiseFolder
