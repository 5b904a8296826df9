// ModulePresetList: the folder tree it owns: building "Local", the
// notifications it sends to every folder, the recount of the folders the
// browser shows, the selected folder, and renaming and trashing folders.

#include "presets/ModulePresetList.h"

#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_FileUtilities.h"
#include "presets/AM_DatabaseUpdatesDelegate.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetDatabasePaths.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_PresetScanTypes.h"
#include "presets/PresetDBFolder.h"
#include "presets/PresetFSFolder.h"

#include <boost/filesystem/operations.hpp>

#include <set>

namespace fs = boost::filesystem;

namespace {

constexpr char kLocalFolderName[] = "Local";
constexpr char kLocalTreePath[] = "/Local";
constexpr char kMidiProgramsFolder[] = "MIDI Programs";

// Every folder hears it, also the children a kind leaves out of getChildren
// (tag folders show only the children with presets). The children are taken
// after `call`, which may rebuild them.
void visitSubtree(PresetFolder& folder, const std::function<void(PresetFolder&)>& call)
{
    call(folder);
    // Raw pointers, since a call may rebuild the folder it is given. It must not remove a sibling
    // of that folder, whose pointer is still waiting in a vector one level up.
    std::vector<PresetFolder*> children;
    children.reserve(folder.children.size());
    for (const auto& child : folder.children)
        children.push_back(child.get());
    for (PresetFolder* child : children)
        visitSubtree(*child, call);
}

// Whether the tree path `path` is `folder` or lies below it.
bool isSameOrBelowTreePath(const std::string& path, const std::string& folder)
{
    if (path == folder)
        return true;
    // The character after the prefix has to be a slash: "/Local/Bass" starts with "/Local/Ba", but
    // its character at index 9 is "s", so it isn't below it. For "/" only "/" itself matches.
    return folder != "/" && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// `path` with its leading `from` (a tree path it is the same as or below) replaced by `to`.
std::string movedTreePath(const std::string& path, const std::string& from, const std::string& to)
{
    // With "/Local/Bass" moved to "/Local/Low", "/Local/Bass/Sub" becomes "/Local/Low/Sub".
    // Nothing is compared here, so callers have to make sure that path is at or below from; a
    // shorter path would make substr throw.
    return to + path.substr(from.size());
}

// `path` moved from below `from` to below `to`; unchanged when it is not below `from`.
std::string movedFilePath(const std::string& path, const fs::path& from, const fs::path& to)
{
    if (path.empty())
        return path;
    // The rest is appended without adding a separator, so it has to bring its own.
    const std::optional<std::string> rest = AM_Presets::pathBelow(from, path);
    return rest ? to.string() + *rest : path;
}

// The level-1 node of the folder cache that stands for `directory` as "/Local".
const AM_Presets::FolderCacheNode* findLocalNode(const AM_Presets::FolderCacheNode& tree, const fs::path& directory)
{
    // fs::equivalent asks the file system whether both paths lead to the same directory, so a
    // different spelling or a link still matches. A failed comparison counts as no match, and
    // "Local" is then read from the disk.
    for (const AM_Presets::FolderCacheNode& node : tree.children) {
        boost::system::error_code error;
        if (node.dbPath == kLocalTreePath && fs::equivalent(node.fsPath, directory, error))
            return &node;
    }
    return nullptr;
}

// The node of the folder cache whose database path is `databasePath`.
const AM_Presets::FolderCacheNode* findNodeByDatabasePath(const AM_Presets::FolderCacheNode& tree,
                                                          const std::string& databasePath)
{
    std::vector<const AM_Presets::FolderCacheNode*> pending{&tree};
    while (!pending.empty()) {
        const AM_Presets::FolderCacheNode* node = pending.back();
        pending.pop_back();
        if (node->dbPath == databasePath)
            return node;
        for (const AM_Presets::FolderCacheNode& child : node->children)
            pending.push_back(&child);
    }
    return nullptr;
}

// The tree paths of the expanded file folders at and below `start`.
std::set<std::string> expandedFileFolders(PresetFolder* start)
{
    // Tree paths are kept and not pointers, because the rebuild that follows can replace the
    // folders. expandFileFolders opens the ones found again under the same path and closes none.
    std::set<std::string> paths;
    forEachFolder(start, [&paths](PresetFolder* folder) {
        if (folder->expanded && dynamic_cast<PresetFileFolder*>(folder) != nullptr)
            paths.insert(folder->getPath());
    });
    return paths;
}

void expandFileFolders(PresetFolder* start, const std::set<std::string>& paths)
{
    forEachFolder(start, [&paths](PresetFolder* folder) {
        if (dynamic_cast<PresetFileFolder*>(folder) != nullptr && paths.count(folder->getPath()) != 0)
            folder->setExpanded(true);
    });
}

} // namespace

void ModulePresetList::notifyFolders(const std::function<void(PresetFolder&)>& call)
{
    visitSubtree(*rootFolder, call);
}

PresetFileFolder* ModulePresetList::getLocalFolder()
{
    for (const auto& child : rootFolder->children) {
        if (auto* folder = dynamic_cast<PresetFileFolder*>(child.get()); folder && folder->getName() == kLocalFolderName)
            return folder;
    }
    return nullptr;
}

PresetFolder* ModulePresetList::getSelectedFolder()
{
    // The selection is stored as a path and looked up on each call, so it outlives a rebuilt tree.
    // A path that is no longer found gives null, which refreshFolderTree relies on.
    if (currentFolderPath.empty())
        return nullptr;
    if (currentFolderPath == "/")
        return rootFolder.get();
    return rootFolder->findByPath(currentFolderPath, false);
}

// ---------------------------------------------------------------------------
// Building "Local"

void ModulePresetList::buildLocalFolders(bool notify)
{
    // Has to be taken before folders are removed or rebuilt below, and from the root, because the
    // other root folders are rebuilt too.
    const std::set<std::string> expanded = expandedFileFolders(rootFolder.get());
    PresetFileFolder* local = getLocalFolder();
    const std::optional<fs::path> directory = listFolder();
    if (!directory) {
        if (local != nullptr)
            rootFolder->removeChild(local);
    } else {
        // node and the nodes used in buildOtherRootFolders point into this cache, so the shared
        // pointer has to live until both are done.
        std::shared_ptr<const AM_Presets::FolderCacheNode> cache;
        const AM_Presets::FolderCacheNode* node = nullptr;
        if (database) {
            cache = implOf(*database).folderTree();
            node = cache ? findLocalNode(*cache, *directory) : nullptr;
        }
        const bool fromDatabase = node != nullptr;
        // The present folder stays only if its kind fits the source and its directory is the same.
        // A file-system folder from before the database knew the directory gives false == true, so
        // it is replaced by a PresetDBFolder.
        const bool keep = local != nullptr && (dynamic_cast<PresetDBFolder*>(local) != nullptr) == fromDatabase &&
                          local->getDirectory() == *directory;
        bool readFromDisk = false;
        if (!keep) {
            std::unique_ptr<PresetFileFolder> made;
            if (fromDatabase)
                made = std::make_unique<PresetDBFolder>(kLocalFolderName, *directory);
            else
                made = std::make_unique<PresetFSFolder>(kLocalFolderName, *directory);
            made->ensureDirectory();
            // The new folder takes the slot of the old one, or slot 0 if there was none. The index
            // has to be found before removeChild, after which local must not be used until it
            // points to the new folder.
            std::size_t position = 0;
            if (local != nullptr) {
                const auto& siblings = rootFolder->children;
                while (position < siblings.size() && siblings[position].get() != local)
                    ++position;
                rootFolder->removeChild(local);
            }
            local = made.get();
            rootFolder->children.insert(rootFolder->children.begin() + static_cast<std::ptrdiff_t>(position),
                                        std::move(made));
            local->setParent(rootFolder.get()); // a file-system folder reads its subtree here
            readFromDisk = !fromDatabase;
        } else {
            local->ensureDirectory();
        }
        // The cast holds because keep requires a PresetDBFolder when fromDatabase is true and a
        // new folder is made as one. A folder just read in setParent isn't read a second time.
        if (fromDatabase)
            static_cast<PresetDBFolder*>(local)->buildDBFolderTree(node);
        else if (!readFromDisk)
            local->rebuildChildren();
        buildOtherRootFolders(cache.get());
        expandFileFolders(rootFolder.get(), expanded);
    }
    if (notify)
        editor.broadcast(kPresetMessageFoldersChanged, 0, nullptr);
}

// The database's other search paths ("/Factory") as file folders of their
// own after "Local": every preset a search lists under them is in the tree.
void ModulePresetList::buildOtherRootFolders(const AM_Presets::FolderCacheNode* cache)
{
    // Only nodes one level below the root are taken: "/Factory" passes, "/" is too short,
    // "/Factory/Bass" has a second slash, and "/Local" belongs to buildLocalFolders.
    std::vector<const AM_Presets::FolderCacheNode*> nodes;
    if (cache != nullptr) {
        for (const AM_Presets::FolderCacheNode& node : cache->children) {
            if (node.dbPath != kLocalTreePath && node.dbPath.size() > 1 && node.dbPath.front() == '/' &&
                node.dbPath.find('/', 1) == std::string::npos)
                nodes.push_back(&node);
        }
    }
    const auto nodeNamed = [&nodes](const std::string& name) -> const AM_Presets::FolderCacheNode* {
        for (const AM_Presets::FolderCacheNode* node : nodes) {
            if (node->dbPath.substr(1) == name)
                return node;
        }
        return nullptr;
    };
    // Folders whose search path went.
    for (std::size_t i = 0; i < rootFolder->children.size();) {
        // Removing a child moves the next one into slot i, so the index advances only when nothing
        // was removed. Without a cache nodes is empty, and the database folders other than "Local"
        // go.
        auto* folder = dynamic_cast<PresetDBFolder*>(rootFolder->children[i].get());
        if (folder != nullptr && folder->getName() != kLocalFolderName && nodeNamed(folder->getName()) == nullptr)
            rootFolder->removeChild(folder);
        else
            ++i;
    }
    // New folders go behind the leading file folders and in front of the other kinds: with Local,
    // Factory and a tag folder, position is 2. Each insertion moves it on, which keeps the new
    // folders in cache order.
    std::size_t position = 0;
    while (position < rootFolder->children.size() &&
           dynamic_cast<PresetFileFolder*>(rootFolder->children[position].get()) != nullptr)
        ++position;
    for (const AM_Presets::FolderCacheNode* node : nodes) {
        const std::string name = node->dbPath.substr(1);
        PresetDBFolder* folder = nullptr;
        for (const auto& child : rootFolder->children) {
            if (auto* same = dynamic_cast<PresetDBFolder*>(child.get()); same && same->getName() == name)
                folder = same;
        }
        if (folder == nullptr) {
            auto made = std::make_unique<PresetDBFolder>(name, fs::path(node->fsPath));
            folder = made.get();
            rootFolder->children.insert(rootFolder->children.begin() + static_cast<std::ptrdiff_t>(position),
                                        std::move(made));
            folder->setParent(rootFolder.get());
            ++position;
        }
        folder->buildDBFolderTree(node);
    }
}

void ModulePresetList::refreshFolderTree()
{
    // A directory went without the database noticing: its folder cache is
    // walked again first, or the rebuilt tree would bring the folder back.
    if (database && isReady() && dynamic_cast<PresetDBFolder*>(getLocalFolder()) != nullptr) {
        try {
            implOf(*database).recreateFolderCache();
        } catch (const std::exception& exception) {
            logMessage("preset list: the folder cache was not rebuilt: %s", exception.what());
        }
    }
    buildLocalFolders(true);
    // The selected folder may be the one that went. Selecting "Local" already refreshes the shown
    // folder, hence the early return; without a "Local" the selection is emptied and the refresh
    // below runs.
    if (!currentFolderPath.empty() && getSelectedFolder() == nullptr) {
        if (PresetFileFolder* local = getLocalFolder()) {
            setSelectedFolder(local, false);
            return;
        }
        currentFolderPath.clear();
    }
    refreshCurrentFolder(true);
}

// ---------------------------------------------------------------------------
// Counts of the shown folders

bool ModulePresetList::refreshDisplayedItems()
{
    // Counts are updated until kDisplayedItemsBudget is used up. Returning true means that shown
    // folders still marked updatePending are left for another call; no position is stored between
    // calls.
    const auto started = monotonicNow();
    bool left = false;
    // Display order: a folder, then its children when it is expanded. Walked
    // afresh each time, so a rebuilt subtree never leaves a stale pointer.
    std::vector<PresetFolder*> pending{rootFolder.get()};
    while (!pending.empty()) {
        PresetFolder* folder = pending.back();
        pending.pop_back();
        if (folder->shownInView && folder->updatePending && !folder->isRoot()) {
            // Asked only when a folder needs work, so a long walk that finds nothing to update
            // doesn't report leftovers. An update that has begun is not cut short, so the budget
            // can be overrun by one update.
            if (monotonicNow() - started >= kDisplayedItemsBudget) {
                left = true;
                break;
            }
            folder->update();
            ++displayedCountsVersion;
        }
        // Children are pushed in reverse because the stack gives back the last one first: A, B, C
        // go in as C, B, A and come out in display order. Reading them after update() picks up
        // rebuilt children.
        if (folder->isRoot() || folder->expanded) {
            for (auto child = folder->children.rbegin(); child != folder->children.rend(); ++child)
                pending.push_back(child->get());
        }
    }
    displayedCountsPending = left;
    return left;
}

// ---------------------------------------------------------------------------
// Selection

void ModulePresetList::setSelectedFolder(PresetFolder* folder, bool fromSearch)
{
    if (folder == nullptr)
        return;
    currentFolderPath = folder->getPath();
    selectedBySearch = fromSearch;
    // A folder that is no file folder leaves currentDirectory at the last file folder chosen.
    if (const auto* fileFolder = dynamic_cast<PresetFileFolder*>(folder))
        currentDirectory = fileFolder->getDirectory();
    refreshCurrentFolder(true);
    editor.broadcast(kPresetMessageFolderSelected, 0, const_cast<char*>(shortName.c_str()));
}

// ---------------------------------------------------------------------------
// Rename and trash

bool ModulePresetList::renameFolder(PresetFileFolder* folder, const std::string& typedName)
{
    // What the user typed, trimmed; refused below when it is no usable name.
    const std::string newName = checkTypedName(typedName).value_or(typedName);
    const auto fail = [this](const std::string& reason) {
        editor.showMessageBox("Rename Preset Folder Error", "Renaming folder failed\n" + reason, {"OK"},
                              kPresetMessageError);
        return false;
    };
    if (folder == nullptr || folder->getModulePresetList() != this || folder->parent == nullptr)
        return false;
    if (folder->parent->isRoot() || folder->getName() == kMidiProgramsFolder ||
        dynamic_cast<PresetFileFolder*>(folder->parent) == nullptr)
        return fail("Top-level folders and \"" + std::string(kMidiProgramsFolder) + "\" keep their names.");
    if (newName == folder->getName())
        return true;
    if (!checkTypedName(newName) || !isSafePathComponent(newName) || !isValidFileName(newName.data(), newName.size()))
        return fail("The name '" + typedName + "' can't be used.");
    // Only a database folder's presets are rows of the database.
    const bool inDatabase = database && dynamic_cast<PresetDBFolder*>(folder) != nullptr;
    if (inDatabase && !isReady())
        return fail("The preset library is being scanned; try again when the scan is done.");
    const fs::path oldDirectory = folder->getDirectory();
    if (!checkPathExists(oldDirectory.string(), true))
        return false;
    const fs::path newDirectory = oldDirectory.parent_path() / newName;
    boost::system::error_code error;
    // On POSIX systems a rename onto an existing empty directory succeeds and replaces it, so a
    // taken name is refused first. symlink_status also sees a link without a target.
    if (fs::exists(fs::symlink_status(newDirectory, error)))
        return fail("'" + newName + "' exists already.");
    fs::rename(oldDirectory, newDirectory, error);
    if (error)
        return fail(error.message());

    // Both tree paths are fixed before relocate() changes the folder's name. "/Local/Bass" with
    // the new name "Low" gives "/Local/Low".
    const std::string oldTreePath = folder->getPath();
    const std::string newTreePath = (fs::path(oldTreePath).parent_path() / newName).string();
    if (inDatabase && !implOf(*database).movePresetPaths(oldTreePath, newTreePath, true)) {
        // The rows still name the old folder: the directory goes back there.
        boost::system::error_code back;
        // The folder objects haven't been changed yet, so only the directory has to go back. If
        // that fails too, it is logged and the user still gets the message below.
        fs::rename(newDirectory, oldDirectory, back);
        if (back)
            logMessage("preset list: could not move '%s' back to '%s': %s", newDirectory.c_str(),
                       oldDirectory.c_str(), back.message().c_str());
        return fail("The preset library could not be updated.");
    }

    // The tree: the same folder under its new name, its subtree built again.
    std::set<std::string> expanded;
    for (const std::string& path : expandedFileFolders(folder))
        expanded.insert(movedTreePath(path, oldTreePath, newTreePath));
    folder->relocate(newName, newDirectory);
    folder->parent->sortChildrenByName();
    folder->refresh(); // a file-system folder reads its subtree here
    if (auto* databaseFolder = dynamic_cast<PresetDBFolder*>(folder)) {
        // Fetched after movePresetPaths, so the node is looked for under the new path. If the
        // cache has none, the folder rebuilds its children itself.
        const std::shared_ptr<const AM_Presets::FolderCacheNode> cache =
            database ? implOf(*database).folderTree() : nullptr;
        const AM_Presets::FolderCacheNode* node = cache ? findNodeByDatabasePath(*cache, newTreePath) : nullptr;
        if (node != nullptr)
            databaseFolder->buildDBFolderTree(node);
        else
            databaseFolder->rebuildChildren();
    }
    expandFileFolders(folder, expanded);

    // movedFilePath leaves a path outside the folder as it is, so these need no test.
    // movedTreePath has no such check, which is why currentFolderPath is tested first.
    currentPresetPath = movedFilePath(currentPresetPath, oldDirectory, newDirectory);
    currentPresetFolder = movedFilePath(currentPresetFolder, oldDirectory, newDirectory);
    for (std::string& selected : selectedPaths)
        selected = movedFilePath(selected, oldDirectory, newDirectory);
    if (isSameOrBelowTreePath(currentFolderPath, oldTreePath)) {
        currentFolderPath = movedTreePath(currentFolderPath, oldTreePath, newTreePath);
        currentDirectory = movedFilePath(currentDirectory.string(), oldDirectory, newDirectory);
        refreshCurrentFolder(true);
    }
    editor.broadcast(kPresetMessageFoldersChanged, 0, nullptr);
    if (inDatabase)
        tellDelegatesFoldersChanged();
    return true;
}

// With alreadyGone the disk part is skipped, and a running scan doesn't stop the command: the tree
// follows and the rows stay. Otherwise the checks come before moveToTrash, so a refusal moves
// nothing.
bool ModulePresetList::trashFolder(PresetFileFolder* folder, bool alreadyGone)
{
    const auto fail = [this](const std::string& reason) {
        editor.showMessageBox("Trash Preset Folder Error", "Moving folder to trash failed\n" + reason, {"OK"},
                              kPresetMessageError);
        return false;
    };
    if (folder == nullptr || folder->getModulePresetList() != this || folder->parent == nullptr)
        return false;
    if (folder->parent->isRoot())
        return fail("Top-level folders can't be moved to the trash.");
    const bool inDatabase = database && dynamic_cast<PresetDBFolder*>(folder) != nullptr;
    if (!alreadyGone) {
        if (inDatabase && !isReady())
            return fail("The preset library is being scanned; try again when the scan is done.");
        const std::string directory = folder->getDirectory().string();
        if (!checkPathExists(directory, true))
            return false;
        std::string reason;
        if (!moveToTrash(directory, reason))
            return fail(reason);
    }

    // Copied now because it is needed after the folder object is gone. Past this point nothing is
    // undone: the directory has left, so rows that can't be removed are only logged.
    const std::string treePath = folder->getPath();
    if (inDatabase && isReady() && !implOf(*database).removeFolder(treePath))
        logMessage("preset list: the rows of '%s' stay until the next scan", treePath.c_str());

    // A selection inside the folder moves to the next sibling, else the one
    // before, else the parent.
    PresetFolder* above = folder->parent;
    // With siblings A, B, C, trashing B selects C and trashing C selects B; an only child hands
    // the selection to its parent. It has to be worked out before removeChild, while the folder
    // still has an index.
    PresetFolder* neighbour = nullptr;
    const bool selectionInside = isSameOrBelowTreePath(currentFolderPath, treePath);
    if (selectionInside) {
        const auto& siblings = above->children;
        std::size_t index = 0;
        while (index < siblings.size() && siblings[index].get() != folder)
            ++index;
        if (index + 1 < siblings.size())
            neighbour = siblings[index + 1].get();
        else if (index > 0)
            neighbour = siblings[index - 1].get();
        else if (!above->isRoot())
            neighbour = above;
    }
    // The parent's children own their folders, so folder must not be used from here on. neighbour
    // is a pointer and not an index, so it isn't affected by the shift.
    above->removeChild(folder);
    if (selectionInside) {
        if (neighbour != nullptr) {
            setSelectedFolder(neighbour, false);
        } else {
            currentFolderPath.clear();
            refreshCurrentFolder(true);
        }
    }
    editor.broadcast(kPresetMessageFoldersChanged, 0, nullptr);
    if (inDatabase)
        tellDelegatesFoldersChanged();
    return true;
}

// Needs a database; renameFolder and trashFolder test inDatabase first. By then the change is
// made, so an exception from a listener is logged and doesn't turn the result into a failure.
void ModulePresetList::tellDelegatesFoldersChanged()
{
    AM_Presets::Database* shared = database.get();
    try {
        implOf(*database).broadcast([shared](AM_Presets::DatabaseUpdatesDelegate& delegate) {
            delegate.handlePresetFoldersChanged(shared, true);
        });
    } catch (const std::exception& exception) {
        logMessage("preset list: a view of the database failed to follow the folders: %s", exception.what());
    }
}
