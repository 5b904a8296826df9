/*
 * Copies, moves, trashes and lists files and adjusts their owner bits, through Boost.Filesystem,
 * GIO and a few plain system calls. A move tries a rename first and turns to the recursive copy
 * plus removal of the source when the rename reports EXDEV. The copy collects the tree before it
 * makes subfolders and copies files. The mutable state shared between calls is the pair of atomic
 * function pointers, where null selects the real rename or the GIO trash.
 */
#include "platform/AM_FileUtilities.h"

#include "platform/AM_PlatformLog.h"

#include <gio/gio.h>

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/exception.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace fs = boost::filesystem;

namespace {

// movePath and moveToTrash each load their pointer once per call, so a hook set meanwhile counts
// from the next call on. They are atomic because the setter and the callers may run on different
// threads.
std::atomic<AM_FileUtilitiesTesting::RenameFunction> renameFunction{nullptr};
std::atomic<AM_FileUtilitiesTesting::TrashFunction> trashFunction{nullptr};

// g_file_trash on a path; the GError's message becomes the error text.
bool trashThroughGio(const char* path, std::string& errorText)
{
    // Creating a GFile does no file access and cannot fail, even for a missing path. It returns a
    // reference that the g_object_unref below must give back.
    GFile* file = g_file_new_for_path(path);
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error) != FALSE;
    if (!trashed)
        errorText = error != nullptr && error->message != nullptr ? error->message : "unknown error";
    if (error != nullptr)
        g_error_free(error);
    g_object_unref(file);
    return trashed;
}

// Creates one folder with mode 0777 (the umask applies). True when it was
// created, false when it already existed as a folder; raises otherwise.
bool createFolder(const fs::path& folder)
{
    if (::mkdir(folder.c_str(), 0777) == 0)
        return true;
    // Saved at once, because the status query below makes system calls of its own that may
    // overwrite errno.
    const int error = errno;
    boost::system::error_code ignored;
    // symlink_status looks at the name itself, so a link to a folder does not pass for an existing
    // folder: the mkdir error is raised for it.
    if (fs::is_directory(fs::symlink_status(folder, ignored)))
        return false;
    throw fs::filesystem_error("boost::filesystem::create_directory", folder,
                               boost::system::error_code(error, boost::system::system_category()));
}

enum class ItemKind { File, Link };

// One postponed copy. The walk fills these, and they are carried out after the folders they go
// into exist; `kind` is settled during the walk and not looked up again.
struct CopyItem {
    fs::path from;
    fs::path to;
    ItemKind kind;
};

// copy_file without options raises when the target exists instead of overwriting it. copy_symlink
// repeats the stored link text, so a relative link is resolved from its new place afterwards.
void copyItem(const CopyItem& item)
{
    if (item.kind == ItemKind::Link)
        fs::copy_symlink(item.from, item.to);
    else
        fs::copy_file(item.from, item.to);
}

} // namespace

bool copyPathRecursive(const fs::path& from, const fs::path& to)
{
    boost::system::error_code ignored;
    const fs::file_status source = fs::symlink_status(from, ignored);
    if (!fs::exists(source)) {
        platformLog("ERROR: cannot copy '" + from.string() + "': it does not exist.");
        return false;
    }
    // The destination's own status counts here too, so even a dangling link at `to` refuses the
    // copy.
    if (fs::exists(fs::symlink_status(to, ignored))) {
        platformLog("ERROR: cannot copy '" + from.string() + "' to '" + to.string() + "': the destination exists.");
        return false;
    }
    // The status was taken without following links, so a link to a folder ends here and does not
    // reach the tree walk.
    if (fs::is_symlink(source)) {
        fs::copy_symlink(from, to);
        return true;
    }
    if (!fs::is_directory(source)) {
        // Regular files are copied; other kinds raise "not supported".
        fs::copy(from, to);
        return true;
    }

    // False means that a folder appeared at `to` after the check above. Giving up keeps the copy
    // from mixing with content it did not create.
    if (!createFolder(to)) {
        platformLog("ERROR: cannot copy '" + from.string() + "' to '" + to.string() + "': the destination exists.");
        return false;
    }

    // Walk the whole tree first (last in, first out), then create all folders,
    // then copy the files, so a walk error leaves no half-copied files behind.
    // Entries are taken by their own status: a link is never descended.
    std::vector<std::pair<fs::path, fs::path>> pending{{from, to}};
    // A folder is added while its parent is being listed, so parents stand before their children:
    // for from/a/b the list is to/a, then to/a/b. `to` itself is not in it, as it exists already.
    std::vector<fs::path> folders;
    std::vector<CopyItem> items;
    // The walk ends before any subfolder of the destination is made, so a destination inside the
    // source cannot feed it endlessly. Copying /a to /a/b meets the still empty /a/b and adds just
    // one more folder, /a/b/b.
    while (!pending.empty()) {
        // This copies the pair. A reference would dangle after pop_back.
        const auto [sourceDir, destinationDir] = pending.back();
        pending.pop_back();
        for (fs::directory_iterator it(sourceDir), end; it != end; ++it) {
            const fs::path destination = destinationDir / it->path().filename();
            const fs::file_status status = it->symlink_status();
            if (fs::is_directory(status)) {
                pending.emplace_back(it->path(), destination);
                folders.push_back(destination);
            } else if (fs::is_symlink(status)) {
                items.push_back({it->path(), destination, ItemKind::Link});
            } else if (fs::is_regular_file(status)) {
                items.push_back({it->path(), destination, ItemKind::File});
            } else {
                // Pipes, sockets and devices: reading a pipe would block forever.
                platformLog("NOTE: skipped special file '" + it->path().string() + "' while copying.");
            }
        }
    }
    // The result is ignored on purpose of the order above: a folder that already exists is
    // accepted here, while any other obstacle raises before the first file is copied.
    for (const fs::path& folder : folders)
        createFolder(folder);
    for (const CopyItem& item : items)
        copyItem(item);
    return true;
}

bool movePath(const fs::path& from, const fs::path& to)
{
    AM_FileUtilitiesTesting::RenameFunction renameCall = renameFunction.load();
    if (renameCall == nullptr)
        renameCall = &::rename;
    if (renameCall(from.c_str(), to.c_str()) == 0)
        return true;
    // Kept before strings are built and logged, since both may change errno.
    const int error = errno;
    if (error != EXDEV) {
        platformLog("ERROR: could not move '" + from.string() + "' to '" + to.string() + "': " + std::strerror(error));
        return false;
    }
    // An exception from the copy leaves this function before the removal below, so the source is
    // still complete then.
    if (!copyPathRecursive(from, to)) {
        platformLog("ERROR: could not move '" + from.string() + "' to '" + to.string() + "' across file systems.");
        return false;
    }
    boost::system::error_code removeError;
    // The copy is complete at this point, so a failed removal is only noted and the move still
    // counts as done. remove_all deletes links themselves, not what they point to.
    fs::remove_all(from, removeError);
    if (removeError)
        platformLog("NOTE: moved '" + from.string() + "' but could not remove it: " + removeError.message());
    return true;
}

namespace {

// Owner bits a path needs: read and write for files, also enter for folders.
fs::perms requiredOwnerBits(const fs::file_status& status)
{
    return fs::is_directory(status) ? fs::owner_all : (fs::owner_read | fs::owner_write);
}

} // namespace

bool ensureOwnerPermissions(const fs::path& path)
{
    // Links are followed here, so the mode checked and changed is that of the link's target.
    const fs::file_status status = fs::status(path);
    // Boost reports a missing path as a status value and does not raise for it, hence the explicit
    // exception.
    if (!fs::exists(status))
        throw fs::filesystem_error("boost::filesystem::status", path,
                                   boost::system::error_code(ENOENT, boost::system::system_category()));
    const fs::perms required = requiredOwnerBits(status);
    // All required bits must be there: a file with 0444 gives 0444 & 0600 = 0400, which is not
    // enough, while 0644 passes. Returning early also spares a chmod that the system would refuse
    // to a user who does not own the file.
    if ((status.permissions() & required) == required)
        return true;
    // add_perms makes Boost add the bits to the current mode, so 0444 becomes 0644. Without it the
    // mode would be replaced by 0600.
    fs::permissions(path, fs::add_perms | required);
    return true;
}

bool ensureOwnerPermissions(const fs::path& path, boost::system::error_code& error) noexcept
{
    error.clear();
    const fs::file_status status = fs::status(path, error);
    if (error)
        return false;
    // Makes sure that false comes with a reason in `error` for a missing path, whether or not the
    // status query set one.
    if (!fs::exists(status)) {
        error.assign(ENOENT, boost::system::system_category());
        return false;
    }
    const fs::perms required = requiredOwnerBits(status);
    if ((status.permissions() & required) == required)
        return true;
    fs::permissions(path, fs::add_perms | required, error);
    return !error;
}

std::string permissionsToText(std::uint16_t bits)
{
    // Tested before the tables, because as a mask this value has every bit set and would print all
    // the words.
    if (bits == 0xFFFF)
        return "perms_not_known";
    if (bits == 0)
        return "no_perms";

    struct Word {
        std::uint16_t bit;
        const char* text;
    };
    struct Group {
        std::uint16_t all;
        const char* allText;
        Word single[3];
    };
    static const Group groups[] = {
        {0x1C0, "owner_all ", {{0x100, "owner_read "}, {0x80, "owner_write "}, {0x40, "owner_exe "}}},
        {0x38, "group_all ", {{0x20, "group_read "}, {0x10, "group_write "}, {0x8, "group_exe "}}},
        {0x7, "others_all ", {{0x4, "others_read "}, {0x2, "others_write "}, {0x1, "others_exe "}}},
    };
    static const Word flags[] = {
        {0x4000, "symlink_perms "}, {0x800, "set_uid_on_exe "}, {0x400, "set_gid_on_exe "},
        {0x200, "sticky_bit "},     {0x1000, "add_perms "},     {0x2000, "remove_perms "},
    };

    std::string text;
    // Example: 0x1E4 (octal 0744) holds all of 0x1C0, then 0x20 of the second group and 0x4 of the
    // third, which gives "owner_all group_read others_read ".
    for (const Group& group : groups) {
        if ((bits & group.all) == group.all) {
            text += group.allText;
            // Skips the single words, which would otherwise repeat what the group word says.
            continue;
        }
        for (const Word& word : group.single)
            if (bits & word.bit)
                text += word.text;
    }
    for (const Word& word : flags)
        if (bits & word.bit)
            text += word.text;
    // A bit outside the tables adds nothing, so 0x8000 alone gives an empty text.
    return text;
}

std::pair<fs::path, fs::path> splitFirstPathElement(const fs::path& path)
{
    std::string text = path.string();
    // The size test keeps a lone "/" whole. A trailing slash left in place would add an extra last
    // element to the iteration and so to the rest.
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    const fs::path trimmed(text);

    std::pair<fs::path, fs::path> parts;
    auto it = trimmed.begin();
    if (it == trimmed.end())
        return parts;
    // For "/a/b/" the first element is "/" and the loop joins the rest to "a/b"; for "a" the
    // second part stays empty.
    parts.first = *it;
    for (++it; it != trimmed.end(); ++it)
        parts.second /= *it;
    return parts;
}

std::vector<std::string> listDirectorySorted(const fs::path& dir)
{
    std::vector<std::string> entries;
    if (!fs::is_directory(fs::status(dir)))
        return entries;
    for (fs::directory_iterator it(dir), end; it != end; ++it) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() == '.')
            continue;
        // Each entry starts with `dir` as it was passed in, so a relative folder gives relative
        // paths, and comparing whole strings orders them by name.
        entries.push_back(it->path().string());
    }
    // strcasecmp finds "Bank" and "bank" equal, so the bytewise comparison decides and puts "Bank"
    // first. Without it the order of such names would be left open, as std::sort is not stable.
    std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
        const int folded = ::strcasecmp(a.c_str(), b.c_str());
        return folded != 0 ? folded < 0 : a < b;
    });
    return entries;
}

bool moveToTrash(const fs::path& path, std::string& errorText) noexcept
{
    errorText.clear();
    try {
        boost::system::error_code ignored;
        // The link's own status is asked, so a dangling link can be trashed as well.
        if (!fs::exists(fs::symlink_status(path, ignored))) {
            errorText = "No such file or directory";
        } else {
            const AM_FileUtilitiesTesting::TrashFunction call = trashFunction.load();
            if ((call != nullptr ? call : trashThroughGio)(path.c_str(), errorText))
                return true;
            // A replacement function may refuse without giving a text; callers still get a reason.
            if (errorText.empty())
                errorText = "unknown error";
        }
        platformLog("ERROR: could not move '" + path.string() + "' to the trash: " + errorText);
    } catch (...) {
        // An exception must not leave a noexcept function, as that would end the process. A reason
        // found earlier is kept, for instance when building the log line fails after the trash
        // refused.
        if (errorText.empty())
            errorText = "out of memory";
    }
    return false;
}

namespace AM_FileUtilitiesTesting {

void setTrashFunction(TrashFunction function)
{
    trashFunction.store(function);
}

void setRenameFunction(RenameFunction function)
{
    renameFunction.store(function);
}

} // namespace AM_FileUtilitiesTesting
