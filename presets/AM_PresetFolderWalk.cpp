// The walk of the preset folders.

#include "presets/AM_PresetFolderWalk.h"

#include "presets/AM_PresetFileHelpers.h"

#include <boost/filesystem/operations.hpp>
#include <sys/stat.h>

#include <array>
#include <string_view>

namespace AM_Presets {

namespace fs = boost::filesystem;

namespace {

// Walks folders depth first into a tree of nodes and, when collecting, turns the preset files met
// on the way into scan records. Each search path hangs below the shared root, and every recursion
// passes down the node just made and the database path grown by one folder name. The set of
// canonical paths is shared by all search paths of one walk, so a link in a later one to a folder
// already entered is left out too. Files pass a cheap name check first and then the checks that
// need the file's status.
bool hasWalkedExtension(const fs::path& file)
{
    static constexpr std::array<std::string_view, 7> kExtensions{".z2o",  ".aupreset", ".fxp", ".vstpreset",
                                                                 ".nksf", ".nksfx",    ".tfx"};
    const std::string extension = file.extension().string();
    for (std::string_view known : kExtensions) {
        if (extension == known)
            return true;
    }
    return false;
}

} // namespace

PresetFolderWalk::PresetFolderWalk(const StopSignal* stop, bool collectFiles)
    : root_(makeFolderCacheRoot()), stop_(stop), collectFiles_(collectFiles)
{
    if (collectFiles_)
        records_.reserve(kReservedRecords);
}

void PresetFolderWalk::walkSearchPath(const SearchPath& searchPath)
{
    try {
        // The canonical path of a search path is no link itself, so the link guard in scanFolder
        // does not leave it out.
        const fs::path folder = fs::canonical(searchPath.folder);
        if (fs::is_directory(folder))
            scanFolder(root_, folder, searchPath.databaseRoot);
    } catch (const std::exception&) {
        // A search path that cannot be resolved or walked ends only itself.
    }
}

void PresetFolderWalk::scanFolder(FolderCacheNode& parent, const fs::path& folder, const std::string& dbPath)
{
    boost::system::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    if (error)
        return;
    // The guard applies to links alone; a real folder is entered even if its canonical path is
    // already in the set.
    if (fs::is_symlink(fs::symlink_status(folder, error)) && canonicalPaths_.count(canonical.string()) != 0)
        return;
    const fs::file_status status = fs::status(folder, error);
    if (error || (status.permissions() & fs::owner_read) == 0)
        return;

    parent.children.push_back(FolderCacheNode{folder.string(), dbPath, canonical.string(), {}});
    // The reference stays valid during the walk below, because the recursion appends to
    // node.children and not to parent.children.
    FolderCacheNode& node = parent.children.back();
    // Inserted before the entries are listed, so a link inside this folder that leads back to it
    // is already recognised.
    canonicalPaths_.insert(node.canonicalPath);

    try {
        fs::directory_iterator entry(folder, error);
        for (const fs::directory_iterator end; !error && entry != end; entry.increment(error)) {
            const fs::path& path = entry->path();
            // A separate error keeps one unreadable entry from ending the loop, which stops on the
            // listing's own error.
            boost::system::error_code typeError;
            const fs::file_type type = entry->status(typeError).type();
            if (type == fs::regular_file) {
                if (collectFiles_ && hasWalkedExtension(path) && hasNoDotUnderscorePrefix(path))
                    addToScanList(path, node.dbPath);
            } else if (type == fs::directory_file) {
                // Below "User" a folder "Bass" is walked with the database path "User/Bass".
                scanFolder(node, path, node.dbPath + "/" + path.filename().string());
            }
            // Tested after each entry, so when a nested walk stops, each level above it leaves its
            // loop as well. Nodes and records gathered so far remain.
            if (stopped())
                break;
        }
    } catch (const std::exception&) {
        // This folder ends here; its parent's walk goes on.
    }
}

void PresetFolderWalk::addToScanList(const fs::path& file, const std::string& dbPath)
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
        return;
    if (file.filename() == "default.z2o")
        return;
    const std::int32_t format = static_cast<std::int32_t>(isSupportedPresetFile(file.string()));
    // Extensions that the walk knows but the database has no code for, such as ".nksf", end here.
    if (format == 0)
        return;
    ScanRecord record;
    record.format = format;
    record.path = file.string();
    record.dbPath = dbPath;
    record.last = status.st_mtime;
    records_.push_back(std::move(record));
}

} // namespace AM_Presets
