// Confined folder walks through openat and friends.

#include "platform/AM_ConfinedFolder.h"

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// One hook for the whole process, so a test that sets it affects each AM_ConfinedFolder object and
// the static replaceFile alike. While it is null, injected returns 0 and the real system calls
// run.
std::atomic<AM_ConfinedFolderTesting::FaultHook> faultHook{nullptr};

// The errno a test wants `operation` to fail with, or 0.
int injected(AM_ConfinedFolderTesting::Operation operation)
{
    // Loaded once into a local, so a hook removed by another thread between the null test and the
    // call cannot turn into a call through null.
    const AM_ConfinedFolderTesting::FaultHook hook = faultHook.load();
    return hook != nullptr ? hook(operation) : 0;
}

// Most folders kept open at once; the whole set is dropped when it is full.
constexpr std::size_t kKeptFolders = 48;

// Files up to this size are read into memory rather than mapped.
constexpr std::size_t kReadInsteadOfMap = 64 * 1024;

// A read-only mapping of an open descriptor.
class MappedDescriptor final : public AM_FileView::Buffer::Impl {
public:
    // Takes over the mapping: the destructor unmaps it, so the address must come from a successful
    // mmap of exactly this length. The descriptor is not needed here, since a mapping outlives the
    // close of its descriptor.
    MappedDescriptor(void* address, std::size_t length) : address_(address), length_(length) {}
    ~MappedDescriptor() override { ::munmap(address_, length_); }
    const std::uint8_t* data() const override { return static_cast<const std::uint8_t*>(address_); }
    std::uint64_t size() const override { return length_; }

private:
    void* address_;
    std::size_t length_;
};

// Splits a relative path text at "/" into its elements: empty pieces (a
// doubled or trailing "/") are dropped; an absolute path, "." and ".."
// elements and zero bytes refuse the path.
bool splitElements(const std::string& text, std::vector<std::string>& elements)
{
    // On refusal the elements found so far stay in the vector, so callers must look at the result
    // before using it.
    elements.clear();
    if (!text.empty() && text.front() == '/')
        return false;
    std::size_t start = 0;
    // The comparison is <= so that the piece after a trailing "/" is visited too. "a//b/" gives
    // "a", "", "b", "" and keeps {"a", "b"}; an empty text gives one empty piece, hence success
    // with no elements, which callers that need a name must test for themselves.
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string element = text.substr(start, end - start);
        if (element == "." || element == ".." || element.find('\0') != std::string::npos)
            return false;
        if (!element.empty())
            elements.push_back(std::move(element));
        start = end + 1;
    }
    return true;
}

// renameat2 with RENAME_NOREPLACE, or the reservation where the file system
// refuses the flag. 0 or errno.
int renameNoReplace(int fromDir, const char* from, int toDir, const char* to)
{
    // A test can return EINVAL, ENOSYS or ENOTSUP here to drive the reservation path on a file
    // system that does support the flag.
    int error = injected(AM_ConfinedFolderTesting::Operation::RenameNoReplace);
    if (error == 0)
        error = ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
    // Only "flag not supported" answers go on to the reservation. Success and real failures, such
    // as EEXIST for a taken name, are final.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return error;
    // Reserve the name: O_EXCL fails when anything (a link included) is there.
    const int reservation = ::openat(toDir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (reservation < 0)
        return errno;
    ::close(reservation);
    // This plain rename replaces the empty file just reserved. If it fails, the reservation must
    // go again, or an empty file would stay under the target name and block the next attempt with
    // EEXIST.
    error = injected(AM_ConfinedFolderTesting::Operation::Rename);
    if (error == 0)
        error = ::renameat(fromDir, from, toDir, to) == 0 ? 0 : errno;
    if (error != 0)
        ::unlinkat(toDir, to, 0);
    return error;
}

} // namespace

AM_ConfinedFolder::~AM_ConfinedFolder()
{
    close();
}

// Also the reset used by open. The map owns the descriptors of the subfolders, so they are closed
// before it is cleared; afterwards a rootFd_ of -1 makes folderFd answer EBADF. Calling it twice
// is harmless.
void AM_ConfinedFolder::close()
{
    for (const auto& [name, fd] : kept_)
        ::close(fd);
    kept_.clear();
    if (rootFd_ >= 0)
        ::close(rootFd_);
    rootFd_ = -1;
    root_.clear();
}

int AM_ConfinedFolder::open(const fs::path& root)
{
    // The old root is given up before the new one is tried, so a failed open leaves the object
    // closed rather than on its former folder.
    close();
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    rootFd_ = fd;
    root_ = root;
    return 0;
}

// Missing parents are made as well, and a root that already exists is no error. An error without a
// number is reported as EIO, because 0 would read as success.
int AM_ConfinedFolder::create(const fs::path& root)
{
    boost::system::error_code error;
    fs::create_directories(root, error);
    if (error)
        return error.value() != 0 ? error.value() : EIO;
    return open(root);
}

void AM_ConfinedFolder::ensureAccess(int fd) const
{
    if (!ensureOwnerAccess_)
        return;
    // Adds read, write and search for the owner and keeps the other bits: 0555 becomes 0755. This
    // is best effort; when fchmod is refused, the later operation in the folder reports its own
    // error.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && (info.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, (info.st_mode & 07777) | S_IRWXU);
}

// Must run before a walk, never during one: folderFd hands out descriptors that kept_ still owns,
// and dropping the set closes them. One walk may therefore take the set past kKeptFolders; the
// next call trims it.
void AM_ConfinedFolder::trimKept()
{
    if (kept_.size() < kKeptFolders)
        return;
    for (const auto& [name, fd] : kept_)
        ::close(fd);
    kept_.clear();
}

// Returns a borrowed descriptor, or -1 with `error` set. The caller must not close it and may use
// it only until the next trimKept or close. An empty folder text means the root itself.
int AM_ConfinedFolder::folderFd(const std::string& relativeFolder, bool create, int& error)
{
    error = 0;
    if (rootFd_ < 0) {
        error = EBADF;
        return -1;
    }
    if (relativeFolder.empty()) {
        if (create)
            ensureAccess(rootFd_);
        return rootFd_;
    }
    // The keys are normalised paths such as "a/b". A text like "a//b" misses this shortcut but
    // still finds its folders in the walk below.
    if (const auto kept = kept_.find(relativeFolder); kept != kept_.end())
        return kept->second;
    std::vector<std::string> elements;
    if (!splitElements(relativeFolder, elements)) {
        error = EINVAL;
        return -1;
    }
    // Each element is opened relative to the folder before it and without following links, so a
    // link inside the tree cannot lead the walk out. For "a/b/c" the keys tried are "a", "a/b" and
    // "a/b/c", and the walk resumes from those already open.
    int current = rootFd_;
    std::string walked;
    for (const std::string& element : elements) {
        walked += walked.empty() ? element : "/" + element;
        if (const auto kept = kept_.find(walked); kept != kept_.end()) {
            current = kept->second;
            continue;
        }
        int next = ::openat(current, element.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            int made = injected(AM_ConfinedFolderTesting::Operation::MakeFolder);
            if (made == 0)
                made = ::mkdirat(current, element.c_str(), 0777) == 0 ? 0 : errno;
            // EEXIST means someone else made the name since the first openat. The second openat
            // then decides whether it is a real folder.
            if (made != 0 && made != EEXIST) {
                error = made;
                return -1;
            }
            next = ::openat(current, element.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            // A link on the way gives ELOOP, a file ENOTDIR.
            error = errno;
            return -1;
        }
        if (create)
            ensureAccess(next);
        // From here kept_ owns the descriptor, so a failure further down the path leaks nothing
        // and the folders already walked stay available.
        kept_.emplace(walked, next);
        current = next;
    }
    return current;
}

// "a/b//c.txt" gives folder "a/b" and leaf "c.txt"; a bare "c.txt" gives an empty folder, the
// root. Rebuilding the folder from its elements makes it match the keys of kept_.
bool AM_ConfinedFolder::splitLeaf(const fs::path& relative, std::string& folder, std::string& leaf)
{
    std::vector<std::string> elements;
    if (!splitElements(relative.string(), elements) || elements.empty())
        return false;
    leaf = elements.back();
    elements.pop_back();
    folder.clear();
    for (const std::string& element : elements)
        folder += folder.empty() ? element : "/" + element;
    return true;
}

// Common entry of the operations on a single name: it trims first, then walks to the parent. The
// leaf itself is not looked at, so each caller must pass its own no-follow flag or use a call that
// does not follow links.
int AM_ConfinedFolder::leafFolder(const fs::path& relative, bool create, std::string& leaf, int& error)
{
    trimKept();
    std::string folder;
    if (!splitLeaf(relative, folder, leaf)) {
        error = EINVAL;
        return -1;
    }
    return folderFd(folder, create, error);
}

AM_ConfinedFolder::Status AM_ConfinedFolder::status(const fs::path& relative)
{
    Status result;
    std::string leaf;
    int error = 0;
    const int dir = leafFolder(relative, false, leaf, error);
    if (dir < 0) {
        // A folder missing on the way means that the entry is missing too, which is an answer and
        // not an error, so `error` is 0. Other failures of the walk, such as a refused path or a
        // closed root, are Blocked with their number.
        result.kind = error == ENOENT ? Status::Kind::Missing : Status::Kind::Blocked;
        result.error = error == ENOENT ? 0 : error;
        return result;
    }
    struct stat info {};
    // The entry itself is examined: a link is reported as Link, whatever it points to.
    if (::fstatat(dir, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        result.error = errno;
        result.kind = result.error == ENOENT ? Status::Kind::Missing : Status::Kind::Other;
        if (result.error == ENOENT)
            result.error = 0;
        return result;
    }
    if (S_ISREG(info.st_mode))
        result.kind = Status::Kind::File;
    else if (S_ISDIR(info.st_mode))
        result.kind = Status::Kind::Folder;
    else if (S_ISLNK(info.st_mode))
        result.kind = Status::Kind::Link;
    else
        result.kind = Status::Kind::Other;
    result.size = static_cast<std::uint64_t>(info.st_size);
    result.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    return result;
}

// Returns 0 with a null view for an empty file, so callers must tell that from an error by the
// return value.
int AM_ConfinedFolder::mapFile(const fs::path& relative, std::unique_ptr<AM_FileView::Buffer::Impl>& view)
{
    view.reset();
    std::string leaf;
    int error = 0;
    const int dir = leafFolder(relative, false, leaf, error);
    if (dir < 0)
        return error;
    // O_NONBLOCK: a FIFO planted here never blocks the open.
    const int fd = ::openat(dir, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat info {};
    // Type and size are taken from the open descriptor, not from the name, so they belong to the
    // very file that is read even if the name is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        error = errno;
        ::close(fd);
        return error;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    }
    // mmap refuses a length of 0, so an empty file must leave before that point.
    if (info.st_size == 0) {
        ::close(fd);
        return 0;
    }
    const std::size_t length = static_cast<std::size_t>(info.st_size);
    // A file of exactly 65536 bytes is still read; one of 65537 bytes is mapped.
    if (length <= kReadInsteadOfMap) {
        // Small files: one read costs less than a mapping and its page faults.
        std::vector<std::uint8_t> bytes(length);
        std::size_t done = 0;
        while (done < length) {
            const ssize_t count = ::read(fd, bytes.data() + done, length - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            done += static_cast<std::size_t>(count);
        }
        ::close(fd);
        // A file that shrank meanwhile gives what it still holds.
        view = std::make_unique<AM_FileView::Buffered::Impl>(std::move(bytes), done);
        return 0;
    }
    void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    // errno is saved before the close, which could overwrite it.
    error = address == MAP_FAILED ? errno : 0;
    ::close(fd);
    if (error != 0)
        return error;
    view = std::make_unique<MappedDescriptor>(address, length);
    return 0;
}

int AM_ConfinedFolder::createFolders(const fs::path& relative)
{
    trimKept();
    std::vector<std::string> elements;
    // An empty path is refused here because folderFd would take it as the root and report success.
    if (!splitElements(relative.string(), elements) || elements.empty())
        return EINVAL;
    int error = 0;
    return folderFd(relative.string(), true, error) < 0 ? error : 0;
}

// Makes one folder only: the parent must exist, and a name already taken gives EEXIST, whereas
// createFolders accepts folders that are there.
int AM_ConfinedFolder::createFolder(const fs::path& relative)
{
    std::string leaf;
    int error = 0;
    const int dir = leafFolder(relative, false, leaf, error);
    if (dir < 0)
        return error;
    error = injected(AM_ConfinedFolderTesting::Operation::MakeFolder);
    if (error == 0)
        error = ::mkdirat(dir, leaf.c_str(), 0777) == 0 ? 0 : errno;
    return error;
}

namespace {

// Writes all of `bytes` to `fd`; 0 or the error number.
int writeAll(int fd, const std::uint8_t* bytes, std::size_t byteCount)
{
    std::size_t done = 0;
    while (done < byteCount) {
        // Asked before each write call, so a test can let some chunks through and then fail, as a
        // disk filling up would.
        if (const int error = injected(AM_ConfinedFolderTesting::Operation::Write); error != 0)
            return error;
        const ssize_t count = ::write(fd, bytes + done, byteCount - done);
        if (count < 0 && errno == EINTR)
            continue;
        // A write that returns 0 makes no progress; reporting EIO keeps the loop from spinning
        // forever.
        if (count <= 0)
            return count < 0 ? errno : EIO;
        done += static_cast<std::size_t>(count);
    }
    return 0;
}

} // namespace

// The contents are complete under the temporary name before the leaf appears, and `fill` returns 0
// or an error number. Without `replace`, a taken leaf is found only at the rename, after `fill`
// has run. Nothing is flushed to disk here; sync does that for the whole batch.
int AM_ConfinedFolder::writeInto(int dirFd, const std::string& leaf, const std::function<int(int)>& fill,
                                 bool replace)
{
    // A unique temporary name opened with O_EXCL and mode 0666, so the umask
    // applies as for any new file.
    static std::atomic<std::uint64_t> counter{0};
    std::string temporary;
    int fd = -1;
    // The process id separates processes and the counter separates calls within one. A name left
    // behind by an earlier process with the same id gives EEXIST and the next number is tried;
    // other errors end the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = ".am-extract-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        fd = ::openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return errno;
    int error = fill(fd);
    // Some file systems report a failed write only at close, so its error counts, unless `fill`
    // already gave an earlier one.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0) {
        if (replace) {
            error = injected(AM_ConfinedFolderTesting::Operation::Rename);
            if (error == 0)
                error = ::renameat(dirFd, temporary.c_str(), dirFd, leaf.c_str()) == 0 ? 0 : errno;
        } else {
            error = renameNoReplace(dirFd, temporary.c_str(), dirFd, leaf.c_str());
        }
    }
    if (error != 0)
        ::unlinkat(dirFd, temporary.c_str(), 0);
    return error;
}

int AM_ConfinedFolder::writeFile(const fs::path& relative, const std::uint8_t* bytes, std::size_t byteCount,
                                 bool replace)
{
    std::string leaf;
    int error = 0;
    const int dir = leafFolder(relative, true, leaf, error);
    if (dir < 0)
        return error;
    // Missing parent folders have been made by now. A byteCount of 0 creates an empty file without
    // touching `bytes`.
    return writeInto(dir, leaf, [bytes, byteCount](int fd) { return writeAll(fd, bytes, byteCount); }, replace);
}

int AM_ConfinedFolder::writeFileFrom(const fs::path& relative, const ChunkSource& source, bool replace)
{
    std::string leaf;
    int error = 0;
    const int dir = leafFolder(relative, true, leaf, error);
    if (dir < 0)
        return error;
    // The source is asked for up to 1 MiB at a time until it delivers 0 bytes. A source that fills
    // the chunk when it can is called four times for 2.5 MiB: 1, 1, 0.5 and 0. Its error ends the
    // copy, and writeInto then removes the temporary file.
    const auto fill = [&source](int fd) {
        std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
        for (;;) {
            std::size_t got = 0;
            if (const int error = source(chunk.data(), chunk.size(), got); error != 0)
                return error;
            if (got == 0)
                return 0;
            // The clamp keeps a source that reports more than the chunk holds from causing a read
            // past its end.
            if (const int error = writeAll(fd, chunk.data(), std::min(got, chunk.size())); error != 0)
                return error;
        }
    };
    return writeInto(dir, leaf, fill, replace);
}

int AM_ConfinedFolder::touch(const fs::path& relative)
{
    std::string leaf;
    int error = 0;
    const int dir = leafFolder(relative, false, leaf, error);
    if (dir < 0)
        return error;
    // A null time pointer sets both access and modification time to now. A missing file is not
    // created, and a link is stamped itself.
    return ::utimensat(dir, leaf.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int AM_ConfinedFolder::removeFile(const fs::path& relative)
{
    std::string leaf;
    int error = 0;
    const int dir = leafFolder(relative, false, leaf, error);
    if (dir < 0)
        return error;
    error = injected(AM_ConfinedFolderTesting::Operation::Remove);
    // With flags 0 this removes files and links but refuses folders; a link goes, its target
    // stays.
    if (error == 0)
        error = ::unlinkat(dir, leaf.c_str(), 0) == 0 ? 0 : errno;
    return error;
}

int AM_ConfinedFolder::moveFile(const fs::path& relative, AM_ConfinedFolder& target, const fs::path& targetRelative)
{
    std::string targetFolder;
    std::string targetLeaf;
    // The target name is checked first, so a refused one fails before any target folder is made.
    if (!splitLeaf(targetRelative, targetFolder, targetLeaf))
        return EINVAL;
    std::string leaf;
    int error = 0;
    const int from = leafFolder(relative, false, leaf, error);
    if (from < 0)
        return error;
    // With the same object on both sides, leafFolder has already trimmed, and trimming again could
    // close `from` while it is still needed.
    if (&target != this)
        target.trimKept();
    const int to = target.folderFd(targetFolder, true, error);
    if (to < 0)
        return error;
    // Never overwrites: a taken target name gives EEXIST. Between two file systems the rename
    // fails with EXDEV, and the caller has to copy instead. Target folders made above remain after
    // a failure.
    return renameNoReplace(from, leaf.c_str(), to, targetLeaf.c_str());
}

int AM_ConfinedFolder::sync()
{
    if (rootFd_ < 0)
        return EBADF;
    // Flushes the whole file system that holds the root, including data written by others, so it
    // belongs after a batch rather than after each file.
    return ::syncfs(rootFd_) == 0 ? 0 : errno;
}

// Needs no open root: the path is used as given, and links among its parent folders are followed.
// Only the last name is handled without following.
int AM_ConfinedFolder::replaceFile(const fs::path& path, std::string_view contents)
{
    const fs::path parent = path.parent_path();
    const std::string leaf = path.filename().string();
    if (leaf.empty() || leaf == "." || leaf == "..")
        return EINVAL;
    const int dir = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno;
    static std::atomic<std::uint64_t> counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = "." + leaf + ".am-new-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        ::close(dir);
        return error;
    }
    int error = 0;
    // The new file keeps the permission bits of the file it replaces.
    struct stat old {};
    // Done before any data is written; even 0444 does not hinder the writes below, because access
    // was checked when `fd` was opened. If the name holds a link or nothing, the mode left by the
    // umask stays.
    if (::fstatat(dir, leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    std::size_t done = 0;
    while (done < contents.size() && error == 0) {
        error = injected(AM_ConfinedFolderTesting::Operation::Write);
        if (error != 0)
            break;
        const ssize_t count = ::write(fd, contents.data() + done, contents.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            error = count < 0 ? errno : EIO;
        else
            done += static_cast<std::size_t>(count);
    }
    // The data must reach the disk before the rename, otherwise a crash could leave the name
    // pointing at a file whose contents never arrived.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0) {
        error = injected(AM_ConfinedFolderTesting::Operation::Rename);
        if (error == 0)
            error = ::renameat(dir, temporary.c_str(), dir, leaf.c_str()) == 0 ? 0 : errno;
    }
    // The fsync of the folder makes the rename itself last through a crash. Its result is not
    // reported, since the new file is already in place by then.
    if (error != 0)
        ::unlinkat(dir, temporary.c_str(), 0);
    else
        ::fsync(dir);
    ::close(dir);
    return error;
}

namespace AM_ConfinedFolderTesting {

// Takes effect at the next injected call on any thread; null restores normal operation.
void setFaultHook(FaultHook hook)
{
    faultHook.store(hook);
}

} // namespace AM_ConfinedFolderTesting
