// Copies and renames for drops onto preset folders: see AM_PresetTransfer.h.

#include "presets/AM_PresetTransfer.h"

#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_OutsideFile.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = boost::filesystem;

namespace {

// Null means the system rename. Atomic, because renameNoReplace may read it on a worker thread.
std::atomic<AM_PresetTransferTesting::RenameFunction> renameFunction{nullptr};

int systemRenameNoReplace(const char* from, const char* to)
{
    // With RENAME_NOREPLACE the kernel checks the target and renames in one step, so nothing can
    // take the name in between.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    // These three errors can mean that the call or its flag is not supported here. Anything else,
    // such as EEXIST or EXDEV, is the real answer and goes back unchanged.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return error;
    // lstat looks at the link itself, so a link to a folder takes the file route below.
    struct stat source {};
    if (::lstat(from, &source) != 0)
        return errno;
    if (S_ISDIR(source.st_mode)) {
        // A folder cannot be renamed over a reserved file: check just before.
        struct stat existing {};
        // Plain rename() silently replaces an existing empty folder, hence this look at the target
        // first.
        if (::lstat(to, &existing) == 0)
            return EEXIST;
        return ::rename(from, to) == 0 ? 0 : errno;
    }
    // O_EXCL creates the name or fails with EEXIST, even for a dangling link. The empty file then
    // holds the name, and the rename below replaces only this placeholder.
    const int reservation = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (reservation < 0)
        return errno;
    ::close(reservation);
    if (::rename(from, to) == 0)
        return 0;
    // Saved before unlink() can overwrite errno. Without the unlink, a failed rename (EXDEV, say)
    // would leave an empty file under the preset's name.
    const int renameError = errno;
    ::unlink(to);
    return renameError;
}

// Writes everything `source` gives into `target`; 0 or errno.
int copyBytes(int source, int target)
{
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        // write() may take less than it is offered: of 262144 bytes read, a first write of 100000
        // leaves 162144 for the next round.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(target, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += put;
        }
    }
}

enum class ItemKind { File, Link, Other };

// One entry to be copied after the walk. The kind is the entry's own, taken while listing, and
// copyItem chooses its method by it.
struct TreeItem {
    fs::path from;
    fs::path to;
    ItemKind kind;
};

void noteFailure(AM_PresetTransfer::CopyResult& result, const fs::path& path, const std::string& reason)
{
    ++result.failures;
    logMessage("preset copy: '%s' not copied: %s", path.c_str(), reason.c_str());
}

void copyItem(AM_PresetTransfer::CopyResult& result, const TreeItem& item)
{
    if (item.kind == ItemKind::Other) {
        noteFailure(result, item.from, "not a file, folder or link");
        return;
    }
    if (item.kind == ItemKind::Link) {
        boost::system::error_code error;
        // The link's text is copied as it stands, so a relative target is then resolved from the
        // link's new folder.
        const fs::path target = fs::read_symlink(item.from, error);
        // symlink() never replaces anything: an existing name fails with EEXIST.
        if (error || ::symlink(target.c_str(), item.to.c_str()) != 0)
            noteFailure(result, item.from, error ? error.message() : std::strerror(errno));
        return;
    }
    if (const int error = AM_PresetTransfer::copyFileThroughTemporary(item.from, item.to); error != 0) {
        noteFailure(result, item.from, std::strerror(error));
        return;
    }
    // Both lists grow together, so sources[i] is the origin of files[i]. Copied links appear in
    // neither.
    result.files.push_back(item.to);
    result.sources.push_back(item.from);
}

ItemKind kindOf(const fs::file_status& status)
{
    // Expects a status from symlink_status, since a followed status never reports a link. An entry
    // whose status could not be read becomes Other and is later counted as a failure.
    if (fs::is_symlink(status))
        return ItemKind::Link;
    return fs::is_regular_file(status) ? ItemKind::File : ItemKind::Other;
}

} // namespace

namespace AM_PresetTransfer {

fs::path canonicalForm(const fs::path& path)
{
    boost::system::error_code error;
    // The current folder matters only for a relative path; an absolute one ignores it.
    const fs::path absolute = fs::absolute(path, fs::current_path(error));
    fs::path result = fs::weakly_canonical(absolute, error);
    if (error)
        return absolute.lexically_normal();
    return result;
}

bool isSameOrBelow(const fs::path& inner, const fs::path& outer)
{
    const fs::path innerForm = canonicalForm(inner);
    const fs::path outerForm = canonicalForm(outer);
    auto innerElement = innerForm.begin();
    // For outer "/a/Bass" and inner "/a/Bass2/x", "/" and "a" match, then "Bass" differs from
    // "Bass2" and the answer is false. Running out of outer elements means inner is the same path
    // or below it.
    for (auto outerElement = outerForm.begin(); outerElement != outerForm.end(); ++outerElement) {
        if (outerElement->string() == "." && std::next(outerElement) == outerForm.end())
            return true; // a trailing "/" of `outer`
        if (innerElement == innerForm.end() || *innerElement != *outerElement)
            return false;
        ++innerElement;
    }
    return true;
}

bool sameObject(const fs::path& first, const fs::path& second)
{
    struct stat one {};
    struct stat other {};
    // An inode number is unique only within its device, so both must agree.
    return ::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

int renameNoReplace(const fs::path& from, const fs::path& to)
{
    // Loaded once into a local, so a hook reset meanwhile cannot turn the call into one through
    // null.
    if (const AM_PresetTransferTesting::RenameFunction function = renameFunction.load())
        return function(from.c_str(), to.c_str());
    return systemRenameNoReplace(from.c_str(), to.c_str());
}

int copyFileThroughTemporary(const fs::path& from, const fs::path& to)
{
    AM_OutsideFile::Limits limits;
    limits.maxBytes = std::numeric_limits<std::uint64_t>::max();
    limits.noFollow = true;
    // Opened without following a link, and with the largest possible byte limit so that size does
    // not refuse a file.
    AM_OutsideFile::OpenedFile source = AM_OutsideFile::openFile(from, limits);
    if (!source.ok())
        return source.failure == AM_OutsideFile::Failure::Missing      ? ENOENT
               : source.failure == AM_OutsideFile::Failure::NotRegular ? EINVAL
                                                                       : EIO;
    struct stat sourceStatus {};
    // Asked of the open descriptor, so the permission bits belong to the very file whose bytes are
    // copied, even if its name changes hands meanwhile.
    if (::fstat(source.file.get(), &sourceStatus) != 0)
        return errno;
    struct stat existing {};
    // Spares a useless copy when the name is taken. The rename at the end still decides, as the
    // name may be taken during the copy.
    if (::lstat(to.c_str(), &existing) == 0)
        return EEXIST;

    // A short hidden name: a preset's own name may already be as long as a
    // file name can be.
    std::string temporary = (to.parent_path() / ".am-copy-XXXXXX").string();
    // mkostemp writes the chosen name into the string in place, and the rename and unlink below
    // use it. Being in the target's folder keeps the rename within one file system.
    const int target = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (target < 0)
        return errno;
    int error = copyBytes(source.file.get(), target);
    // mkostemp creates the file with mode 0600, so the source's bits are set explicitly. The mask
    // drops set-id and sticky bits: 04755 becomes 0755.
    if (error == 0 && ::fchmod(target, sourceStatus.st_mode & 0777) != 0)
        error = errno;
    // close() can report a delayed write error, so it comes before the rename. An earlier error is
    // kept as the cause.
    if (::close(target) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = renameNoReplace(temporary, to);
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

CopyResult copyTree(const fs::path& from, const fs::path& to)
{
    CopyResult result;
    boost::system::error_code error;
    // The link's own status, so a dangling link counts as existing: as a source it is copied, as a
    // target it refuses the copy.
    const fs::file_status source = fs::symlink_status(from, error);
    if (!fs::exists(source)) {
        noteFailure(result, from, "it does not exist");
        return result;
    }
    if (fs::exists(fs::symlink_status(to, error))) {
        noteFailure(result, from, "'" + to.string() + "' exists");
        return result;
    }
    if (!fs::is_directory(source)) {
        // copyItem returns nothing, so an unchanged failure count is the sign that the item was
        // made.
        const std::size_t before = result.failures;
        copyItem(result, TreeItem{from, to, kindOf(source)});
        result.created = result.failures == before;
        return result;
    }

    // List the whole tree first (see the design note), entries by their own
    // status: a link is never descended.
    std::vector<std::pair<fs::path, fs::path>> pending{{from, to}};
    std::vector<fs::path> folders;
    std::vector<TreeItem> items;
    while (!pending.empty()) {
        // A copy, not a reference, because pop_back destroys the element.
        const auto [sourceFolder, targetFolder] = pending.back();
        pending.pop_back();
        fs::directory_iterator entry(sourceFolder, error);
        for (const fs::directory_iterator end; !error && entry != end; entry.increment(error)) {
            boost::system::error_code statusError;
            const fs::file_status status = entry->symlink_status(statusError);
            const fs::path destination = targetFolder / entry->path().filename();
            if (fs::is_directory(status)) {
                pending.emplace_back(entry->path(), destination);
                // A folder is recorded before its own contents are listed, so parents precede
                // children and the mkdir loop below can run in this order.
                folders.push_back(destination);
            } else {
                items.push_back(TreeItem{entry->path(), destination, kindOf(status)});
            }
        }
        if (error) {
            // A folder that fails to open or breaks off midway counts once. The entries already
            // listed from it are still copied, and the cleared error lets the next folder start
            // fresh.
            noteFailure(result, sourceFolder, error.message());
            error.clear();
        }
    }

    // mkdir also fails when the name has appeared since the check above, and then nothing is
    // written.
    if (::mkdir(to.c_str(), 0777) != 0) {
        noteFailure(result, from, std::strerror(errno));
        return result;
    }
    result.created = true;
    // A failed folder does not stop the copy; the items meant for it then fail one by one and are
    // counted too.
    for (const fs::path& folder : folders) {
        if (::mkdir(folder.c_str(), 0777) != 0)
            noteFailure(result, folder, std::strerror(errno));
    }
    for (const TreeItem& item : items)
        copyItem(result, item);
    return result;
}

bool removeTree(const fs::path& path)
{
    boost::system::error_code error;
    // A path that does not exist is no error here, so the result is true.
    fs::remove_all(path, error);
    if (error) {
        logMessage("preset copy: '%s' could not be removed: %s", path.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

} // namespace AM_PresetTransfer

namespace AM_PresetTransferTesting {

void setRenameFunction(RenameFunction function)
{
    renameFunction.store(function);
}

namespace {
std::optional<bool> volumeAnswer; // [main] tests only
}

void setSameVolumeAnswer(std::optional<bool> answer)
{
    volumeAnswer = answer;
}

std::optional<bool> sameVolumeAnswer()
{
    return volumeAnswer;
}

} // namespace AM_PresetTransferTesting
