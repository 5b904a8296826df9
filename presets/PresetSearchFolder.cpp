// The search folders: one per search list, one item folder per search.

#include "presets/PresetSearchFolder.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_SearchConditions.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetDBFolder.h"

#include <sqlite3.h>

namespace {

// Shown for an unnamed search whose encoded line comes out empty. getBaseName returns a reference,
// so this has to be an object that outlives the call.
const std::string kAllPresets = "all presets";
// getMenuEntries hands these lists out by reference, and performMenuAction compares the chosen
// entry with the same PresetFolderTexts constants. An entry changed in one place only would be
// offered but do nothing.
const std::vector<std::string> kSaveSearchEntry{PresetFolderTexts::saveSearch};
const std::vector<std::string> kDeleteEntry{PresetFolderTexts::deleteEntry};

} // namespace

// --- PresetSearchFolder -------------------------------------------------------------

PresetSearchFolder::PresetSearchFolder(std::shared_ptr<AM_Presets::SearchList> searchList, std::int32_t folderKind)
    : PresetFolder(searchList->getDisplayName()), list(std::move(searchList)), kind(folderKind)
{
    draggable = false;
}

const char* PresetSearchFolder::getIconName()
{
    // The item folders take their icon from here too, so a further kind would need its own case,
    // or both levels get a null icon name.
    if (kind == 0)
        return "BrowserIcon-SavedSearch";
    if (kind == 1)
        return "BrowserIcon-SearchFolder";
    return nullptr;
}

std::int32_t PresetSearchFolder::getPresetCount()
{
    return static_cast<std::int32_t>(list->items.size());
}

bool PresetSearchFolder::needsUpdate()
{
    // Asks the list rather than the children, so the answer is right even before rebuildChildren
    // has run.
    return !list->items.empty();
}

const std::vector<std::string>& PresetSearchFolder::getMenuEntries()
{
    return list->getActionNames();
}

void PresetSearchFolder::performMenuAction(const std::string& entry, const std::vector<std::string>&)
{
    if (list->performAction(entry))
        rebuildChildren();
}

void PresetSearchFolder::onDatabaseReady()
{
    rebuildChildren();
}

void PresetSearchFolder::onSearchListChanged()
{
    rebuildChildren();
}

void PresetSearchFolder::rebuildChildren()
{
    // This also destroys an item folder whose own method is still on the call stack, which is why
    // rename and performMenuAction finish on local copies.
    children.clear();
    // A copy: attaching a folder counts nothing, but the items are the
    // list's and a delegate may change the list while it is told.
    const std::vector<AM_Presets::SearchItemRef> items = list->items;
    // The folders take over the order of the items, so a sort of the list shows in the tree only
    // after the next rebuild.
    for (const AM_Presets::SearchItemRef& searchItem : items)
        appendChild(std::make_unique<PresetSearchItemFolder>(searchItem));
}

// --- PresetSearchItemFolder ---------------------------------------------------------

PresetSearchItemFolder::PresetSearchItemFolder(AM_Presets::SearchItemRef searchItem)
    : PresetFolderWithCountInName(std::to_string(searchItem->ID)),
      displayText(searchItem->name),
      item(std::move(searchItem))
{
}

PresetSearchFolder* PresetSearchItemFolder::parentSearchFolder() const
{
    // Null while the folder is not attached, and also when the parent is of another type. Callers
    // have to test the result.
    return dynamic_cast<PresetSearchFolder*>(parent);
}

const char* PresetSearchItemFolder::getIconName()
{
    return parent != nullptr ? parent->getIconName() : nullptr;
}

bool PresetSearchItemFolder::canRename()
{
    const PresetSearchFolder* searchFolder = parentSearchFolder();
    return searchFolder != nullptr && searchFolder->kind == 0;
}

AM_Presets::Database* PresetSearchItemFolder::usableDatabase(bool forChanges)
{
    ModulePresetList* presets = getModulePresetList();
    if (presets == nullptr || !presets->database)
        return nullptr;
    const std::int32_t state = presets->databaseState();
    // In state 3, for example, a search can still be counted and listed, while renaming, saving
    // and deleting return without doing anything.
    const bool usable = forChanges ? state == 6 : (state == 6 || state == 3 || state == 2);
    return usable ? presets->database.get() : nullptr;
}

AM_Presets::SearchScope PresetSearchItemFolder::searchScope()
{
    // The list is used without a test here: call this only after usableDatabase has returned a
    // database, which proves that there is a list. Both callers do so.
    ModulePresetList* presets = getModulePresetList();
    AM_Presets::SearchScope scope;
    scope.showJunk = presets->settings.showJunk.value;
    const std::string& rootPath = presets->displayRootPath;
    PresetFolder* root = presets->rootFolder.get();
    // The tree's root stays the display root when the path is empty or names the root itself, and
    // no lookup is made then.
    PresetFolder* displayRoot = root;
    if (!rootPath.empty() && rootPath != root->getPath()) {
        displayRoot = root->findByPath(rootPath, false);
        if (displayRoot == nullptr) {
            logMessage("search folder: the display root '%s' is no folder; searching from \"/\"", rootPath.c_str());
            displayRoot = root;
        }
    }
    scope.displayRootPath = displayRoot->getPath();
    // A display root that stands for a tag, such as a PresetTagFolder, narrows the search by its
    // tag id as well. For other folders extraTagId keeps its default.
    if (const std::optional<std::int32_t> tagId = displayRoot->getTagID())
        scope.extraTagId = *tagId;
    return scope;
}

std::int32_t PresetSearchItemFolder::getPresetCount()
{
    AM_Presets::Database* database = usableDatabase(false);
    if (database == nullptr)
        return 0;
    try {
        const std::optional<AM_Presets::SqlCondition> statement =
            AM_Presets::buildSearchCountStatement(*item, implOf(*database).tags, searchScope());
        // No statement could be built for this search: it counts as finding nothing, just as
        // getPresetList returns an empty list.
        return statement ? database->queryMetaDataCount(statement->sql, statement->values) : 0;
    } catch (const std::exception&) {
        return 0; // a search the database rejects finds nothing
    }
}

std::vector<PresetListItem> PresetSearchItemFolder::getPresetList()
{
    AM_Presets::Database* database = usableDatabase(false);
    if (database == nullptr)
        return {};
    // Declared outside the try block because the rows are still needed after it, to build the
    // items and then to be destroyed.
    AM_Presets::PresetList rows;
    try {
        const std::optional<AM_Presets::SqlCondition> statement =
            AM_Presets::buildSearchListStatement(*item, implOf(*database).tags, searchScope());
        if (!statement)
            return {};
        rows = database->queryMetaDataList(statement->sql, statement->values,
                                           &AM_Presets::Database::compareNamesIgnoringCase);
    } catch (const std::exception&) {
        return {};
    }
    // The items are built from the rows, so the rows may be destroyed only after this call.
    std::vector<PresetListItem> items = buildPresetList(rows, this, {});
    destroyPresetList(rows);
    return items;
}

void PresetSearchItemFolder::refresh()
{
    PresetFolderWithCountInName::refresh();
    invalidateDisplay();
}

void PresetSearchItemFolder::onDatabaseReady()
{
    // The line of an unnamed search is written with the database's tags, so it has to be written
    // again once the database is ready.
    invalidateDisplay();
}

void PresetSearchItemFolder::onTagsChanged(std::int32_t)
{
    invalidateDisplay();
}

void PresetSearchItemFolder::onMetaDataChanged(AM_PresetMetaDataType)
{
    invalidateDisplay();
}

void PresetSearchItemFolder::onDisplayRootChanged()
{
    invalidateDisplay();
}

void PresetSearchItemFolder::onPresetListChanged()
{
    invalidateDisplay();
}

void PresetSearchItemFolder::onSearchItemChanged()
{
    invalidateDisplay();
}

bool PresetSearchItemFolder::needsUpdate()
{
    // A search that finds nothing stays in the tree, so that it can still be selected, renamed or
    // deleted.
    return true;
}

void PresetSearchItemFolder::invalidateDisplay()
{
    // A named search keeps the text it got in the constructor. After a rename the new name arrives
    // with the new folder that the rebuild makes, not through this method.
    if (item->name.empty()) {
        ModulePresetList* presets = getModulePresetList();
        if (presets != nullptr && presets->database)
            displayText = AM_Presets::encodeSearchString(*item, implOf(*presets->database).tags, true);
        else
            displayText = AM_Presets::encodeSearchString(*item, AM_Tags::Description{}, true);
    }
    // Done for named searches too: their text stays the same, but the number of presets they find
    // may have changed.
    displayName.clear();
    updatePending = true;
}

void PresetSearchItemFolder::rename(const std::string& newName)
{
    AM_Presets::Database* database = usableDatabase(true);
    PresetSearchFolder* searchFolder = parentSearchFolder();
    if (database == nullptr || searchFolder == nullptr)
        return;
    // The notification at the end deletes this folder: only these are used then.
    const std::shared_ptr<AM_Presets::SearchList> list = searchFolder->list;
    const AM_Presets::SearchItemRef searchItem = item;
    ModulePresetList* presets = getModulePresetList();

    if (!isValidFileName(newName.data(), newName.size())) {
        presets->editor.showMessageBox("Renaming folder failed", "The name '" + newName + "' can't be used.", {"OK"},
                                       kPresetMessageError);
    } else {
        try {
            // A table name cannot be a bound parameter in SQL, so it is joined into the text. The
            // user's name is bound, so quotes in it do no harm to the statement.
            AM_Sqlite::Statement statement(implOf(*database).connection,
                                           "UPDATE " + list->getTableName() + " SET name = ? WHERE ID = ?;");
            statement.bindText(1, newName);
            statement.bindInt64(2, searchItem->ID);
            // The item in memory takes the new name only once the row is written, so that list and
            // table agree. After a failure both keep the old name.
            if (statement.step() == SQLITE_DONE) {
                searchItem->name = newName;
                list->sort();
            }
        } catch (const std::exception& exception) {
            logMessage("error:%s", exception.what());
        }
    }
    list->notifyListChanged();
}

const std::vector<std::string>& PresetSearchItemFolder::getMenuEntries()
{
    const PresetSearchFolder* searchFolder = parentSearchFolder();
    // A folder without a parent also gets the delete entry, but performMenuAction does nothing for
    // it.
    return searchFolder != nullptr && searchFolder->kind == 1 ? kSaveSearchEntry : kDeleteEntry;
}

void PresetSearchItemFolder::performMenuAction(const std::string& entry, const std::vector<std::string>&)
{
    AM_Presets::Database* database = usableDatabase(true);
    PresetSearchFolder* searchFolder = parentSearchFolder();
    if (database == nullptr || searchFolder == nullptr)
        return;
    // Every notification below may delete this folder: only these are used then.
    ModulePresetList* const presets = getModulePresetList();
    const std::shared_ptr<AM_Presets::SearchList> list = searchFolder->list;
    const AM_Presets::SearchItemRef searchItem = item;
    AM_Presets::Database::Impl& impl = implOf(*database);
    try {
        if (entry == PresetFolderTexts::saveSearch && searchFolder->kind == 1) {
            // Looked up before the first notification, because the walk upwards starts at this
            // folder, which may be gone afterwards.
            PresetFolder* top = ancestorAtLevel(0);
            const std::shared_ptr<AM_Presets::SavedSearches> saved = impl.savedSearches;
            if (!saved)
                return;
            // Saved first, under an ID of the saved searches; the history
            // loses it only once it is saved, so a failed insert loses nothing.
            auto copy = std::make_shared<AM_Presets::SearchItem>(*searchItem);
            // Only the copy gets the new ID; the history item keeps its own, which the removal
            // below needs. With history ID 7 and 3 as the next free saved ID, 3 is inserted and 7
            // is removed.
            copy->ID = saved->nextFreeId();
            const bool inserted = saved->insert(copy);
            if (inserted)
                list->remove(searchItem->ID);
            list->notifyListChanged();
            if (!inserted)
                return;
            // Compares the item itself and not its ID: the two lists number their searches
            // separately, so a history search and a saved one can share an ID.
            PresetFolder* found = top->visit([&copy](PresetFolder* folder) {
                const auto* itemFolder = dynamic_cast<PresetSearchItemFolder*>(folder);
                return itemFolder != nullptr && itemFolder->item == copy;
            });
            if (found != nullptr)
                presets->setSelectedFolder(found, true);
        } else if (entry == PresetFolderTexts::deleteEntry && searchFolder->kind == 0) {
            list->remove(searchItem->ID);
            list->notifyListChanged();
            // The notification has already rebuilt the children, so this sees the searches that
            // are left. After the last one is deleted, the selection is not set here.
            if (!searchFolder->children.empty())
                presets->setSelectedFolder(searchFolder, true);
        }
    } catch (const std::exception& exception) {
        // An insert that could not be prepared: the search stays where it was.
        logMessage("search folder: '%s' failed: %s", entry.c_str(), exception.what());
    }
}

const std::string& PresetSearchItemFolder::getClipboardName()
{
    return getBaseName();
}

const std::string& PresetSearchItemFolder::getBaseName()
{
    return displayText.empty() ? kAllPresets : displayText;
}
