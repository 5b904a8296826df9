// ModulePresetList: the two search folders and what the search lists tell it.

#include "presets/ModulePresetList.h"

#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_SearchLists.h"
#include "presets/PresetFileFolder.h"
#include "presets/PresetSearchFolder.h"

namespace {

// Looks only at the root's direct children. The kind must match as well as the type, because both
// search folders are of the same class.
PresetSearchFolder* searchFolderOfKind(PresetFolder& root, std::int32_t kind)
{
    for (const auto& child : root.children) {
        if (auto* folder = dynamic_cast<PresetSearchFolder*>(child.get()); folder && folder->kind == kind)
            return folder;
    }
    return nullptr;
}

} // namespace

// The order matters: the search folders are built first, so that folders created just now also get
// onDatabaseReady. The list itself is told last, when its tree is complete.
void ModulePresetListSearchListener::handleDatabaseStateChanged(AM_Presets::Database* database, std::int32_t state,
                                                               bool flag)
{
    list.buildSearchFolders();
    if (state == 6) {
        list.notifyFolders([](PresetFolder& folder) {
            if (dynamic_cast<PresetSearchFolder*>(&folder) != nullptr)
                folder.onDatabaseReady();
        });
    }
    list.handleDatabaseReady(database, state, flag);
}

void ModulePresetListSearchListener::handleSearchListChanged(AM_Presets::Database*)
{
    list.handleSearchListChanged();
}

void ModulePresetListSearchListener::handleSearchItemChanged(AM_Presets::Database*)
{
    list.handleSearchItemChanged();
}

void ModulePresetListSearchListener::handlePresetListChanged(AM_Presets::Database*)
{
    list.notifyFolders([](PresetFolder& folder) { folder.onPresetListChanged(); });
}

// Can be called again at any time: a folder that exists is kept, and it is rebuilt only when the
// database holds a different list object for it. On the first call the history folder is appended
// before the saved searches.
void ModulePresetList::buildSearchFolders()
{
    if (!database)
        return;
    AM_Presets::Database::Impl& impl = implOf(*database);
    const std::pair<std::int32_t, std::shared_ptr<AM_Presets::SearchList>> lists[] = {
        {1, impl.searchHistory},
        {0, impl.savedSearches},
    };
    for (const auto& [kind, searchList] : lists) {
        if (!searchList)
            continue;
        PresetSearchFolder* folder = searchFolderOfKind(*rootFolder, kind);
        if (folder == nullptr) {
            folder = static_cast<PresetSearchFolder*>(
                rootFolder->appendChild(std::make_unique<PresetSearchFolder>(searchList, kind)));
            folder->setExpanded(false);
            folder->rebuildChildren();
        } else if (folder->list != searchList) {
            // The folder object stays and only its list is exchanged, so it keeps its place in the
            // tree.
            folder->list = searchList;
            folder->rebuildChildren();
        }
    }
}

// Keeps the selection across a rebuild in three steps: note the selected search, let the folders
// rebuild, then look for its new folder. Folder pointers found before the rebuild must not be used
// after it.
void ModulePresetList::handleSearchListChanged()
{
    buildSearchFolders();

    // The selected search, by what survives a rebuild of its folder.
    std::shared_ptr<AM_Presets::SearchList> selectedList;
    std::optional<std::int64_t> selectedId;
    AM_Presets::SearchItemRef sameSearch;
    if (auto* selected = dynamic_cast<PresetSearchItemFolder*>(getSelectedFolder())) {
        if (auto* searchFolder = dynamic_cast<PresetSearchFolder*>(selected->parent)) {
            selectedList = searchFolder->list;
            selectedId = selected->item->ID;
            // Looks for a twin, another item of the same list that describes the same search, in
            // case the selected item itself is gone after the rebuild. Empty searches don't
            // qualify.
            for (const AM_Presets::SearchItemRef& other : selectedList->items) {
                if (other != selected->item && !other->isEmpty() && other->sameSearch(*selected->item)) {
                    sameSearch = other;
                    break;
                }
            }
        }
    }

    // From here on the old item folders may no longer exist; only the list, the ID and the twin
    // carry the selection over.
    notifyFolders([](PresetFolder& folder) { folder.onSearchListChanged(); });
    editor.broadcast(kPresetMessageSearchListsChanged, 0, const_cast<char*>(shortName.c_str()));

    // The selection was not a search, so it is left alone.
    if (!selectedList)
        return;
    const auto findItemFolder = [this](const std::function<bool(const PresetSearchItemFolder&)>& accept) {
        return rootFolder->visit([&accept](PresetFolder* folder) {
            const auto* itemFolder = dynamic_cast<const PresetSearchItemFolder*>(folder);
            return itemFolder != nullptr && accept(*itemFolder);
        });
    };
    // The list is compared along with the ID, so an item with the same number in the other search
    // folder can't be mistaken for the selected one.
    PresetFolder* again = findItemFolder([&](const PresetSearchItemFolder& folder) {
        const auto* searchFolder = dynamic_cast<const PresetSearchFolder*>(folder.parent);
        return searchFolder != nullptr && searchFolder->list == selectedList && folder.item->ID == *selectedId;
    });
    if (again == nullptr && sameSearch)
        again = findItemFolder([&](const PresetSearchItemFolder& folder) { return folder.item == sameSearch; });
    // Neither the search nor its twin is left, so the selection falls back to the local folder. If
    // there is none either, the path is cleared below so that it doesn't name a vanished folder.
    if (again == nullptr)
        again = getLocalFolder();
    if (again != nullptr)
        setSelectedFolder(again, again != getLocalFolder());
    else
        currentFolderPath.clear();
}

void ModulePresetList::handleSearchItemChanged()
{
    notifyFolders([](PresetFolder& folder) { folder.onSearchItemChanged(); });
}
