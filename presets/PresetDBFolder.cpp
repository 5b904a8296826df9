// Database folders: counts and lists through SQL, sub-folders from the
// folder cache.

#include "presets/PresetDBFolder.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_PresetQueryBuilders.h"
#include "presets/AM_PresetScanTypes.h"
#include "presets/ModulePresetList.h"

namespace fs = boost::filesystem;

// Answers a folder's preset count and list by SQL, and rebuilds its child folders from a
// folder-cache tree or from disk. setPath turns the tree path into the SQL condition that both
// queries share, so a folder answers nothing until it has been given a path. Both queries first go
// through usableDatabase, which follows the folder's preset list to the database on every call, so
// no database pointer is kept between calls.
AM_Presets::Database* PresetDBFolder::usableDatabase()
{
    ModulePresetList* list = getModulePresetList();
    if (list == nullptr || !list->database)
        return nullptr;
    const std::int32_t state = list->databaseState();
    return state == 2 || state == 3 || state == 6 ? list->database.get() : nullptr;
}

bool PresetDBFolder::showsJunk()
{
    const ModulePresetList* list = getModulePresetList();
    return list != nullptr && list->settings.showJunk.value;
}

std::int32_t PresetDBFolder::getPresetCount()
{
    AM_Presets::Database* database = usableDatabase();
    if (database == nullptr || pathFilter.empty())
        return 0;
    try {
        return database->queryInt(AM_Presets::buildPresetCountQuery(pathFilter, showsJunk(), std::nullopt));
    } catch (const std::exception& exception) {
        logMessage("preset folder: counting '%s' failed: %s", path.c_str(), exception.what());
        return 0;
    }
}

std::vector<PresetListItem> PresetDBFolder::getPresetList()
{
    AM_Presets::Database* database = usableDatabase();
    // The list can be dereferenced untested in the last condition: usableDatabase returns non-null
    // only after finding a list, and || evaluates left to right.
    if (database == nullptr || pathFilter.empty() ||
        !getModulePresetList()->checkPathExists(directory.string(), true))
        return {};
    AM_Presets::PresetList rows;
    try {
        rows = database->queryPresetList(AM_Presets::buildPresetListQuery(pathFilter, showsJunk(), std::nullopt),
                                         &compareNamesForDisplay);
    } catch (const std::exception& exception) {
        logMessage("preset folder: listing '%s' failed: %s", path.c_str(), exception.what());
        return {};
    }
    // No comparator is passed because the query has already sorted the rows; the items are built
    // before destroyPresetList frees those rows.
    std::vector<PresetListItem> items = buildPresetList(rows, this, {});
    destroyPresetList(rows);
    return items;
}

void PresetDBFolder::setPath(const std::string& text)
{
    PresetFileFolder::setPath(text);
    // Reads the stored path, so the base call must come first. A tree path of Bob's yields p.path
    // = 'Bob''s'; undoubled, the quote would end the SQL text early.
    pathFilter = "p.path = '" + AM_Presets::escapeSqlText(path) + "'";
}

void PresetDBFolder::onDatabaseReady() {}

void PresetDBFolder::rebuildChildren()
{
    replaceChildrenFromDisk();
}

std::unique_ptr<PresetFileFolder> PresetDBFolder::createChild(const std::string& childName,
                                                              const fs::path& childDirectory)
{
    return std::make_unique<PresetDBFolder>(childName, childDirectory);
}

std::unique_ptr<PresetDBFolder> PresetDBFolder::buildFromNode(const AM_Presets::FolderCacheNode& node,
                                                              std::int32_t depth)
{
    const fs::path nodeDirectory(node.fsPath);
    auto folder = std::make_unique<PresetDBFolder>(nodeDirectory.filename().string(), nodeDirectory);
    // Bounds the recursion: a folder at the limit is still created and returned, only without
    // children.
    if (depth >= kMaxFolderLevel) {
        logMessage("preset folder: '%s' lies %d levels deep; its sub-folders are left out", node.fsPath.c_str(),
                   depth);
        return folder;
    }
    for (const AM_Presets::FolderCacheNode& child : node.children)
        folder->appendChild(buildFromNode(child, depth + 1)); // detached: nothing is refreshed yet
    folder->sortChildrenByName();
    return folder;
}

void PresetDBFolder::buildDBFolderTree(const AM_Presets::FolderCacheNode* node)
{
    // Clearing comes before the null test, so a null node leaves the folder empty.
    children.clear();
    if (node == nullptr)
        return;
    for (const AM_Presets::FolderCacheNode& child : node->children)
        appendChild(buildFromNode(child, level + 1)); // refreshes the whole new subtree once when rooted
    sortChildrenByName();
}

void destroyPresetList(std::vector<std::unique_ptr<PresetListEntry>>& rows)
{
    rows.clear();
    rows.shrink_to_fit();
}
