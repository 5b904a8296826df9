#pragma once
// The search folders of the preset browser's tree: a PresetSearchFolder per
// search list (the history, kind 1; the saved searches, kind 0) and below
// it one PresetSearchItemFolder per search, which counts and lists the
// presets the search finds under the browser's display root.
//
// Design note:
// - The item, not the folder, carries the search: a search folder replaces
//   its item folders wholesale on every change of its list
//   (onSearchListChanged, onDatabaseReady), so nothing keeps a pointer to an
//   item folder across a list change.
// - Self-deletion: renaming a search and the "Save Search" and "Delete"
//   actions end with a list-changed notification, which rebuilds the item
//   folders and so deletes the folder whose operation runs. They copy what
//   they need (the list, the item, the preset list) first and touch nothing
//   of the folder once the first notification ran.
// - Statements: built by AM_SearchConditions with every text bound; run on
//   the database's main connection in states 2, 3 and 6. A statement that
//   fails (malformed operators, say) counts 0 and lists nothing.
// - Main thread only; no lock.

#include "presets/AM_SearchConditions.h"
#include "presets/AM_SearchLists.h"
#include "presets/PresetFolderWithCountInName.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PresetSearchFolder final : public PresetFolder {
public:
    /// [main] A folder named after the list ("Search History", "Saved
    /// Searches"), not draggable, without children until rebuildChildren.
    PresetSearchFolder(std::shared_ptr<AM_Presets::SearchList> searchList, std::int32_t folderKind);

    /// [main] "BrowserIcon-SavedSearch" (kind 0) or "BrowserIcon-SearchFolder" (kind 1).
    const char* getIconName() override;
    /// [main] The number of searches in the list.
    std::int32_t getPresetCount() override;
    /// [main] True while the list holds searches.
    bool needsUpdate() override;
    /// [main] The list's actions: "Clear" for the history, none for the saved searches.
    const std::vector<std::string>& getMenuEntries() override;
    /// [main] Runs a list action; rebuilds the item folders when it was known.
    void performMenuAction(const std::string& entry, const std::vector<std::string>& presetPaths) override;
    /// [main] Both rebuild the item folders.
    void onDatabaseReady() override;
    void onSearchListChanged() override;

    /// [main] Deletes the item folders and makes one per search, in list order.
    void rebuildChildren();

    std::shared_ptr<AM_Presets::SearchList> list;
    const std::int32_t kind; // 0 saved searches, 1 search history
};

class PresetSearchItemFolder final : public PresetFolderWithCountInName {
public:
    /// [main] The folder of one search: named by its ID in decimal, known by its name.
    explicit PresetSearchItemFolder(AM_Presets::SearchItemRef searchItem);

    /// [main] The parent's icon.
    const char* getIconName() override;
    /// [main] True under the saved searches.
    bool canRename() override;
    /// [main] The presets the search finds under the display root (junk left
    /// out unless shown); 0 without a usable database or on an error.
    std::int32_t getPresetCount() override;
    /// [main] Those presets, one entry per preset and mark, by name.
    std::vector<PresetListItem> getPresetList() override;
    /// [main] The base's refresh, then invalidateDisplay.
    void refresh() override;
    void onDatabaseReady() override;
    void onTagsChanged(std::int32_t value) override;
    void onMetaDataChanged(AM_PresetMetaDataType type) override;
    void onDisplayRootChanged() override;
    void onPresetListChanged() override;
    void onSearchItemChanged() override;
    /// [main] True.
    bool needsUpdate() override;
    /// [main] Renames the saved search: a name with one of the characters
    /// isValidFileName refuses is shown a message ("Renaming folder failed");
    /// the lists are told in every case that reached the check. Nothing
    /// without a ready database. The folder is deleted when this returns.
    void rename(const std::string& newName) override;
    /// [main] "Save Search" under the history, "Delete" under the saved searches.
    const std::vector<std::string>& getMenuEntries() override;
    /// [main] "Save Search" moves the search from the history to the saved
    /// searches (removed from the history only once saved) and selects its
    /// new folder; "Delete" removes it and selects the saved searches' folder
    /// when it still has searches. The folder may be deleted when this returns.
    void performMenuAction(const std::string& entry, const std::vector<std::string>& presetPaths) override;
    /// [main] getBaseName.
    const std::string& getClipboardName() override;
    /// [main] The search's name or line, or "all presets" for an empty unnamed search.
    const std::string& getBaseName() override;

    /// [main] Writes the line of an unnamed search into displayText and marks
    /// the count stale ("(*)") until the next update.
    void invalidateDisplay();

    std::string displayText;
    const AM_Presets::SearchItemRef item;

private:
    PresetSearchFolder* parentSearchFolder() const;
    // The database when its state lets statements run (`forChanges`: only 6).
    AM_Presets::Database* usableDatabase(bool forChanges);
    // The display root and junk setting of the statements.
    AM_Presets::SearchScope searchScope();
};
