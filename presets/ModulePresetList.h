#pragma once
// ModulePresetList: the preset list of one module of the editor ("Presets"
// for whole-instrument presets, a module's list for module presets,
// "Tuning" for tuning files). It lists the presets of its current folder,
// loads, steps through and saves presets, keeps the current preset and the
// selection, mirrors the current preset into the "PCore" text parameters
// and tells the editor about every change by broadcast messages.
//
// Design note:
// - Owner and threads: the editor bridge owns its lists (made by
//   AM_PresetManagerImpl::getModulePresetList). Everything runs on the
//   host's main thread except setPendingPreset, which any thread may call:
//   the pending preset is kept under `pendingMutex` and taken up by the
//   list's own timer tick on the main thread.
// - The editor is reached only through AM_PresetListEditor (timer client,
//   broadcast, message boxes, parameters, messages, save format, state
//   data, the load of a preset, preferences). The list builds no undo
//   record: the editor records a load in its load and a save around its
//   call of savePatch.
// - Database: a shared reference to the preset database, or none. Without
//   one the list runs in its "no database" mode and lists its folder from
//   disk. With one the list counts as ready only in state 6 and lists
//   nothing while the state is not usable (2, 3 or 6); a ready database is
//   told of every saved preset and gives the current preset its id. The
//   list's delegate (searchListener) hears only the search lists and the
//   announced state; it joins no timer list.
// - Search folders: "Search History" and "Saved Searches" below the root,
//   after "Local", made once the database has its search lists. A search
//   folder rebuilds its item folders on every list change; the selection of
//   an item folder is found again by its search (handleSearchListChanged).
// - Folder tree: the root, then "Local" for the list's folder. With a
//   database whose folder tree holds that folder as "/Local", "Local" and
//   its sub-folders are database folders built from the folder cache;
//   otherwise they are file-system folders read from disk. The database
//   must store the folder's presets under the root "/Local", so that the
//   stored paths are the tree paths. The selected folder is kept as its
//   tree path (`currentFolderPath`), never as a pointer, so that a rebuilt
//   tree cannot leave it dangling.
// - Deferred refresh: checkPathExists, which folders call from inside
//   their own listings, only marks the tree for a rebuild; the next timer
//   tick rebuilds it. A folder operation therefore never deletes the
//   folder it runs in. renameFolder and trashFolder change the disk, the
//   database rows and the tree together, or none of them.
// - Loads (item, file, step, restore): the list picks the entry, reads and
//   checks the file and hands the editor one AM_PresetLoadRequest
//   (AM_PresetListEditor::loadPreset), which does the rest in the order it
//   documents; the list itself changes nothing of the instrument and tells
//   the user when a file could not be read or the engine refused it.
// - Saves go through AM_PresetFileWriter (temporary file, rename): a failed
//   save keeps the old file and tells the user why. Names are checked before
//   any path is built from them, so a save never leaves its folder.
//
// Names: where the editor's callers name one operation differently, this
// class uses one name: getModulePresetList (the bridge's
// addModulePresetList and createModulePresetList ask for it);
// loadPresetFile takes a list of paths and loads the first the list accepts
// (the one-path form is that list with one entry); the content kind, list
// kind and kind are `listKind`; the list's name is `longName`; the identity
// text compared with a drag source's is `shortModuleType`. The Parts' second
// flag of savePatch has no described effect and is left out; the target
// PresetFileFolder is passed as its directory.

#include "presets/AM_DatabaseUpdatesDelegate.h"
#include "presets/AM_PresetListEditor.h"
#include "presets/PresetListItem.h"
#include "presets/PresetRootFolder.h"
#include "archive/AM_UserDataMixIn.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace AM_Presets {
class Database;
struct MetaData;
struct SearchItem;
struct FolderCacheNode;
}
class PresetFileFolder;
class ModulePresetList;
struct PreferenceDefinition;

/// What a module preset list hears of its database: the search lists'
/// changes, the announced state (the lists are made by the database's
/// start) and presets the database added or removed by itself (file events,
/// imports), after which the counted folders count again. Registered by the
/// list while it has a database, without a timer list.
class ModulePresetListSearchListener final : public AM_Presets::DatabaseUpdatesDelegate {
public:
    explicit ModulePresetListSearchListener(ModulePresetList& owner) : list(owner) {}
    void handleDatabaseStateChanged(AM_Presets::Database* database, std::int32_t state, bool flag) override;
    void handleSearchListChanged(AM_Presets::Database* database) override;
    void handleSearchItemChanged(AM_Presets::Database* database) override;
    void handlePresetListChanged(AM_Presets::Database* database) override;

private:
    ModulePresetList& list;
};

/// Which files a list shows.
enum AM_PresetListKind : std::int32_t {
    kPresetListAllFormats = 0,   // every preset format (0 and 1)
    kPresetListAllFormatsAlt = 1,
    kPresetListModulePresets = 2, // ".z2o" files only
    kPresetListNone = 3,          // nothing
    kPresetListTuningFiles = 4,   // ".tun" files
};

/// Messages the list broadcasts from the editor's root object.
enum AM_PresetListMessage : std::int32_t {
    kPresetMessageCurrentPresetChanged = 70, // value 0 or 1, data: long module name
    kPresetMessagePresetListChanged = 71,    // data: long module name
    kPresetMessageFoldersChanged = 72,       // folders or the display root changed
    kPresetMessageSearchListsChanged = 114,  // data: short module name
    kPresetMessageLeftSearchFolder = 115,
    kPresetMessageFolderSelected = 116,      // data: short module name
    kPresetMessagePresetSaved = 117,         // data: the list
    kPresetMessageViewPreference = 118,      // data: long module name
    kPresetMessageDatabaseReady = 120,
    kPresetMessageDatabaseBusy = 121,
    kPresetMessageDatabaseScanDue = 122,
    kPresetMessageSelectionChanged = 126,    // data: the list
    kPresetMessageLibraryChanged = 198,      // no data: files of the library changed on disk
};

/// The "PCore" text parameters the list writes.
enum class AM_PresetCoreText { PFile, PFold, DFold, MetaA, MetaB, MetaCat, MetaF, MetaCha };

/// One boolean view setting of the list, mirrored in a preference.
struct AM_PresetListSetting {
    AM_PresetListSetting(const char* groupName, const char* keyName, bool defaultOn)
        : group(groupName), key(keyName), defaultValue(defaultOn), value(defaultOn) {}

    const char* group;
    const char* key;
    bool defaultValue;
    bool value;
    std::function<void(bool)> listener; // told after every set, with the new value

    /// The preference text of a value: "YES" or "NO".
    static const char* optionText(bool on) { return on ? "YES" : "NO"; }
};

class ModulePresetList : public AM_TimerClient {
public:
    /// The identification and state kept by takeRestoreSnapshot.
    struct RestoreSnapshot {
        std::string name;
        std::string path;
        std::optional<std::int64_t> presetId; // the entry's database id, when it had one
        std::vector<std::uint8_t> state;
    };

    /// [main] A list for a module (see the class note): registers itself as
    /// the editor's timer client, reads its settings from the preferences and
    /// lists its folder. `nameLengthLimit` is the longest preset name in
    /// bytes including the terminator (0: no limit).
    ModulePresetList(AM_PresetListEditor& editor, std::string longName, std::string shortName,
                     std::int32_t listKind, std::int64_t nameLengthLimit,
                     std::shared_ptr<AM_Presets::Database> database);
    /// [main] Leaves the editor's timer clients.
    virtual ~ModulePresetList();
    ModulePresetList(const ModulePresetList&) = delete;
    ModulePresetList& operator=(const ModulePresetList&) = delete;

    // --- current preset, pending preset, timer (ModulePresetList.cpp) -------------------
    /// [main] Makes the preset current: path, name, its extension and folder;
    /// `item` (used only with `select`) gives its database id, which a ready
    /// database is otherwise asked for by path. Called by the loads and saves
    /// and by the state undo record (select false).
    void setCurrentPreset(const std::string& path, const std::string& name, const PresetListItem* item,
                          bool select);
    /// [any] Stores a preset handed over by the host's state restore (a name,
    /// perhaps after a separator, and its extension) for the next timer tick.
    void setPendingPreset(const std::string& text, const std::string& extension);
    /// [main] The editor's idle tick: takes up a pending preset (it becomes
    /// the current preset; the engine already holds its state). Stays registered.
    bool onTimerTick() override;

    /// [main] Writes a "PCore" text parameter through the editor; false when
    /// the engine has no such parameter or refused the text.
    bool writeCoreText(AM_PresetCoreText which, std::string_view text);
    /// [main] Writes a folder into "PFold"; an empty path writes the current
    /// preset's folder.
    bool setFolderParameter(const std::string& folder);
    /// [main] Stores the display root path, writes it into "DFold" and
    /// broadcasts message 72. The folder tree's setDisplayRootFolder calls it.
    void setDisplayRootPath(const std::string& path);
    /// [main] Tells the editor that the library's files changed on disk
    /// (a sound set installed wavetables or presets): broadcasts message 198
    /// with value 0 and no data; the wavetable selectors rescan their folder.
    void broadcastLibraryChanged();
    /// [main] The display root path, empty for the root "/".
    std::string getDisplayRootPath() const { return displayRootPath == "/" ? std::string() : displayRootPath; }
    /// [main] Writes the current preset's author (its file's meta block) into "MetaA".
    bool updateAuthorParameter();

    /// [main] After a save the saved name is written into this parameter
    /// (the preset saver's "MPreset"); -1 forgets it.
    void setSavedNameParameter(std::int32_t index);
    /// [main] The tuning parameter that loaded ".tun" files are handed to
    /// (the bridge's getTuningFolder).
    void setTuningParameter(std::int32_t index);

    /// [main] True when the file or folder exists; otherwise, when asked,
    /// tells the user ("File at ... could not be found. Will refresh now.")
    /// and marks the folder tree and the listing for a refresh on the next
    /// timer tick (folders call it from inside their own operations, which
    /// a refresh at once could delete).
    bool checkPathExists(const std::string& path, bool showMessage);

    // --- settings and view preferences (ModulePresetList.cpp) ----------------------------
    /// [main] Sets a setting: stores its option text as a preference, then
    /// calls its listener with the new value.
    void setSetting(AM_PresetListSetting& setting, bool value);
    /// [main] Flips the show-tags-in-preset-info setting (turns it on instead
    /// while a usable database holds fewer than two tag groups) and
    /// broadcasts message 118 with the long module name.
    void toggleViewPreference();
    /// [main] Turns the empty-folder setting off, reloads the current folder
    /// and tells the views that the folders changed.
    void setViewPreferenceValues();

    // --- loading (ModulePresetList_Load.cpp) ----------------------------------------------
    /// [main] Loads the first path the list accepts as the current preset;
    /// false (after telling the user why) when none could be loaded.
    bool loadPresetFile(const std::vector<std::string>& paths);
    bool loadPresetFile(const std::string& path) { return loadPresetFile(std::vector<std::string>{path}); }
    /// [main] Loads a displayed entry as the current preset.
    bool loadPresetItem(const PresetListItem& item);
    /// [main] Load the entry after (before) the current preset in the
    /// displayed list, wrapping at its ends; answer its index, or -1 when
    /// the list is not ready, holds nothing, or the load failed.
    std::int32_t loadNextPreset();
    std::int32_t loadPreviousPreset();
    /// [main] Keeps the current preset's name and path and the engine's
    /// current state, for restoreCurrentPreset (the browser takes it before
    /// the user starts auditioning presets).
    void takeRestoreSnapshot();
    /// [main] Loads the state of the restore snapshot again and makes its
    /// preset current; broadcasts 70 and 116. False without a snapshot.
    bool restoreCurrentPreset();
    /// [main] The load of the first path the list accepts, of a displayed
    /// entry, of the entry `direction` steps from the current preset (its
    /// index into `index`, else -1) or of the restore snapshot: picked, read
    /// and checked, or none (the user was told why, where there is a why).
    std::optional<AM_PresetLoadRequest> requestFile(const std::vector<std::string>& paths);
    std::optional<AM_PresetLoadRequest> requestItem(const PresetListItem& item);
    std::optional<AM_PresetLoadRequest> requestStep(int direction, std::int32_t& index);
    std::optional<AM_PresetLoadRequest> requestRestore();
    /// [main] The editor loaded the request: its preset is the current one.
    void makeCurrent(const AM_PresetLoadRequest& request);
    /// [main] Loads a patch text copied from this list's module (the module
    /// saver's Paste), named `name`, the road every preset load takes; false,
    /// with nothing changed and the user told why, when the module refused it.
    bool loadPastedPatch(const std::string& name, const std::vector<std::uint8_t>& patch);

    // --- saving (ModulePresetList_Save.cpp) -----------------------------------------------
    /// [main] Saves the current state as a ".z2o" preset named `name` into
    /// the target folder, or into the list's folder. With
    /// `overCurrentPreset` (the saver's quick save) an existing current
    /// preset of that name is replaced without a question. An existing file
    /// otherwise asks fileExistsChoice: 0 cancel, 1 back the old file up into
    /// the Backups folder and save, 2 overwrite. An unusable name is refused
    /// ("Saving preset failed", "The name '<name>' can't be used.").
    bool savePatch(const std::string& name, bool overCurrentPreset,
                   const std::optional<boost::filesystem::path>& targetFolder = std::nullopt);
    /// [main] The proposed full path for the save dialog: the list's folder,
    /// the name (falling back to the current preset name, then to "...")
    /// with its unsafe characters blanked, made unique when `unique` is set
    /// and the file exists. Empty when the list has no folder.
    std::string buildSavePath(bool unique, const std::string& name) const;
    /// [main] Whether `name` can name a preset file of this list.
    bool isUsablePresetName(const std::string& name) const;

    // --- listing and selection (ModulePresetList_Selection.cpp) ---------------------------
    /// [main] Lists another folder of the file system and reloads the
    /// displayed entries; the tree's folder of that directory, if any,
    /// becomes the selected folder.
    void setCurrentDirectory(const boost::filesystem::path& directory);
    /// [main] Reloads the displayed entries of the current folder (empty
    /// while a database is not usable); with `notify` broadcasts 71.
    void refreshCurrentFolder(bool notify);
    /// [main] The current preset's entry and its index; null and -1 when it is not displayed.
    std::pair<const PresetListItem*, std::int32_t> findCurrentPresetIndex() const;
    /// [main] The displayed entry of that full path, or null.
    const PresetListItem* findItemByPath(const std::string& path) const;
    /// [main] Whether an entry of that path is displayed, and its index (-1 when not).
    std::pair<bool, std::int32_t> locateItemByPath(const std::string& path) const;
    /// [main] The displayed entries of the selected paths, in selection order.
    std::vector<const PresetListItem*> getSelectedItems() const;
    /// [main] Adds the entry's path to the selection unless it is there; broadcasts 126.
    void rememberPresetPath(const PresetListItem& item);
    /// [main] Takes the entry's path out of the selection; broadcasts 126.
    void removeFromSelection(const PresetListItem& item);
    /// [main] Selects every displayed entry.
    void selectAllDisplayed();
    /// [main] Empties the selection (the editor's init action).
    void clearSelection() { selectedPaths.clear(); }

    // --- copies and moves into file folders (ModulePresetList_Transfer.cpp) -------------
    /// [main] Copies files and folders into the target's directory: a path
    /// whose parent is that directory is duplicated under a free name ("Bass
    /// 2", "Kick 2.z2o"); any other taken name asks ("{} {} already exists at
    /// {}." / "What to do?": "Keep Both", "Skip", "Stop"). A folder is never
    /// copied into itself or below itself (canonical paths, whole
    /// components); no link is followed; every file is written through a
    /// temporary file. The copies are registered with the database (the tags
    /// of their sources carried) and their paths appended to
    /// `resultingPaths`. Failures are logged per file and end in one message
    /// naming their count; false when anything failed or was refused.
    bool copyPaths(const std::vector<std::string>& paths, PresetFileFolder& target,
                   std::vector<std::string>& resultingPaths);
    /// [main] Moves files and folders into the target's directory (a rename;
    /// across file systems a copy, then the source is removed once the copy
    /// is complete), asking on taken names as copyPaths does. A folder is
    /// never moved into itself or below itself; a path already in the target
    /// stays. The database rows move with the files (ids and marks kept) in
    /// one transaction. False when anything failed or was refused.
    bool movePaths(const std::vector<std::string>& paths, PresetFileFolder& target);
    /// [main] The paths that are directories known to the folder tree, plus
    /// the regular files `filter` accepts whose directory the tree knows.
    std::int32_t countAcceptedPaths(const std::vector<std::string>& paths,
                                    const std::function<bool(const boost::filesystem::path&)>& filter);
    /// [main] In one transaction: refreshes the row of every file the
    /// database knows and adds every other valid preset file; a new row takes
    /// the tags of its origin (same index in `origins`, empty for none) when
    /// the database knows the origin. Nothing without a ready database.
    void syncDatabaseForPaths(const std::vector<boost::filesystem::path>& files,
                              const std::vector<std::string>& origins);
    /// [main] After files or folders arrived in file folders: the database's
    /// folder cache (when it is ready), the "Local" tree again, then the
    /// delegates told that folders and lists changed, or without a database
    /// the current listing reloaded. Every folder of the tree may be deleted.
    void refreshAfterFolderDrop();

    // --- folder tree (ModulePresetList_Folders.cpp) ---------------------------------------
    /// [main] Calls `call` on every folder of the tree, the root first, in
    /// pre-order: the database notifications reach the folders this way
    /// (onDatabaseReady, onTagsChanged, onPresetListChanged, ...).
    void notifyFolders(const std::function<void(PresetFolder&)>& call);
    /// [main] Rebuilds "Local" below the root (see the class note): keeps
    /// the expanded file folders expanded (by tree path), makes the list's
    /// folder when it is missing, then builds the sub-folders from the
    /// database's folder cache or from disk. With `notify` broadcasts 72.
    /// The constructor builds the tree once; the timer tick rebuilds it when
    /// a folder found its directory gone.
    void buildLocalFolders(bool notify = true);
    /// [main] The folder cache's other level-1 nodes ("/Factory") as
    /// database folders after "Local", built from the cache; those whose
    /// node went are removed. Called by buildLocalFolders.
    void buildOtherRootFolders(const AM_Presets::FolderCacheNode* cache);
    /// [main] The browser's timer work: calls update on the folders the
    /// browser drew (shownInView) whose count is stale (updatePending) and
    /// that are visible, in display order, until kDisplayedItemsBudget of
    /// `monotonicNow` has passed. True when stale rows are left for the next tick.
    bool refreshDisplayedItems();
    /// [main] Renames the folder's directory, moves its presets' database
    /// paths and renames the folder in the tree (expanded sub-folders and a
    /// selection inside it kept). Refused with "Renaming folder failed"
    /// (title "Rename Preset Folder Error") and the reason for a top-level
    /// or "MIDI Programs" folder, an unusable or taken name, a database that
    /// is not ready, or a failing rename; then nothing has changed.
    bool renameFolder(PresetFileFolder* folder, const std::string& newName);
    /// [main] Moves the folder's directory to the desktop's trash (unless
    /// `alreadyGone`: it was deleted already), removes its presets and
    /// folder-cache rows from the database, selects a neighbour when the
    /// selection was inside it, deletes the folder from the tree and tells
    /// the views and the database's delegates. When the trash refuses,
    /// "Moving folder to trash failed" (title "Trash Preset Folder Error")
    /// and the system's reason are shown and nothing changes. Top-level
    /// folders are refused. The folder is deleted when this returns true.
    bool trashFolder(PresetFileFolder* folder, bool alreadyGone);
    /// [main] Makes the folder the browser's current folder (the search
    /// folders pass `fromSearch` true), lists its presets and broadcasts 116.
    void setSelectedFolder(PresetFolder* folder, bool fromSearch);
    /// [main] The folder of `currentFolderPath`, or null when none is selected or it is gone.
    PresetFolder* getSelectedFolder();
    /// [main] The top-level "Local" folder, or null.
    PresetFileFolder* getLocalFolder();

    // --- what the folder tree and the list views ask (ModulePresetList_Views.cpp) ------
    /// One row of the folder tree: its level below the display root (1 for
    /// the display root's children; the top-level folders that follow a
    /// sub-folder root carry their own depth) and the folder.
    struct DisplayedFolder {
        std::int32_t level = 0;
        PresetFolder* folder = nullptr;
        bool operator==(const DisplayedFolder&) const = default;
    };
    /// [main] The database announced `state` (the search listener passes it
    /// on): 2, 3 and 4 mark the list busy and broadcast 121 with 0, 1 or 2;
    /// 5 marks it busy and broadcasts 122; 6 after a busy spell rebuilds the
    /// local folders, expands the tree to "Folder Expansion Level", finds
    /// the current preset again and broadcasts 120; 6 without one broadcasts
    /// 120 only with `report`. The pointer of each message is the long name.
    void handleDatabaseReady(AM_Presets::Database* database, std::int32_t state, bool report);
    /// [any] The level of a "Folder Expansion Level" text: "none" 0, "top
    /// level only" 1, "one down" 2, "two down" 3, "three down" 4, "all
    /// levels" 999; otherwise a whole decimal number (above 4: 999), or -1.
    static std::int32_t parseExpansionLevel(const std::string& text);
    /// [main] The preference (group "PresetManager") parsed; 1 when it has no value.
    std::int32_t readExpansionLevel() const;
    /// [main] Expands the root and sets every folder's expanded flag to
    /// (depth <= level).
    void applyExpansionLevel(std::int32_t level);
    /// [main] The rows of the folder tree below the display root (see
    /// DisplayedFolder): pre-order, into collapsed folders only with
    /// `allFolders`; "Junk" only while "ShowJunk" is on; none without a
    /// display-root path or when it names no folder. A collapsed display
    /// root is expanded first.
    std::vector<DisplayedFolder> collectDisplayedItems(bool allFolders);
    /// [main] The folder of the display-root path ("/" the root); null when
    /// the path is empty or names none.
    PresetFolder* getDisplayRootFolder();
    /// [any] The view preferences the preset views read, as the preferences
    /// menu lists them: "Folder Expansion Level" (group "PresetManager", id
    /// 1, default "top level only") and the booleans of "PresetBrowser"
    /// ("ShowJunk", "ShowEmptyFolders", "Show Folder Icons", "Consolidate
    /// Library"; "NO" or "YES"). Built once for the process.
    static const std::vector<PreferenceDefinition>& viewPreferenceDefinitions();

    // --- search folders (ModulePresetList_Search.cpp) -------------------------------------
    /// [main] Makes the two search folders below the root once the database
    /// has its search lists (the history's first, then the saved searches'),
    /// collapsed, or gives a folder its list anew after a restart of the
    /// database made new lists. Nothing without a database.
    void buildSearchFolders();
    /// [main] A search list changed: every folder hears onSearchListChanged
    /// (the search folders rebuild their items), the views message 114, and
    /// a search that was selected stays selected (its ID in its list, else
    /// another search of that list with the same search, else "Local").
    void handleSearchListChanged();
    /// [main] An entry of a search list changed: onSearchItemChanged to every folder.
    void handleSearchItemChanged();

    // --- the library by meta data, marks and tags (ModulePresetList_Library*.cpp) --------
    // Each change below runs in one database transaction (rolled back whole
    // on a failure) and needs a database in state 6. The ".z2o" files whose
    // meta data changed get their meta block rewritten after the commit,
    // each through a temporary file and a rename; a file that cannot be
    // rewritten is logged, and all of them are named in one message at the
    // end. Then this list's folders (the list hears only its database's
    // search lists, so it tells them itself) and the database's delegates
    // are told. The folders a change touches may be rebuilt (deleted)
    // before it returns.

    /// [main] Builds (again) the branches of the library below the root,
    /// after "Local": "Favourites" with one folder per favourite mark and
    /// "Junk", "Author" and "Bank", "Tags" (from two tag groups on) with a
    /// folder per group and per tag, "[no Tags]" and "Duplicate Names".
    /// Expanded folders stay expanded. The constructor calls it; call it
    /// again when the database's tag model was loaded anew.
    void buildLibraryFolders();
    /// [main] Gives the ".z2o" presets at `paths` (folders walked, all levels
    /// unless `noRecurse`) the author (1) or bank (7) `value`, empty to clear
    /// it. Unless `skipExistsCheck`, asks first when presets below the
    /// display root carry the value already ("{} Already Exists"; only
    /// "Add" goes on). False for another type, without a ready database,
    /// when the user stopped or the database refused the change.
    bool setAuthorOrBank(AM_PresetMetaDataType type, const std::vector<std::string>& paths, const std::string& value,
                         bool noRecurse, bool skipExistsCheck);
    /// [main] Sets one meta-data column (author, description, usage, bank) of
    /// the ".z2o" presets at `paths` (files only) to `value`; the number of
    /// presets set (0 when the change was refused).
    std::int32_t setMetaFieldOnItems(const std::vector<std::string>& paths, AM_PresetMetaDataType type,
                                     const std::string& value);
    /// [main] Renames the author (1) or bank (7) `oldValue` to `newValue` in
    /// every preset; asks first when `newValue` is in use ("Same {}"). False
    /// for another type, without a ready database, when the user stopped or
    /// the database refused.
    bool renameAuthorOrBank(AM_PresetMetaDataType type, const std::string& oldValue, const std::string& newValue);
    /// [main] Replaces the favourite mark of every preset at `paths` (folders
    /// walked breadth first, all levels) by `mark` (0 junk, 1.. favourites,
    /// -1 takes it away); the number of presets found, 0 on a refusal.
    std::int32_t setFavouriteMarkOnPaths(const std::vector<std::string>& paths, std::int32_t mark);
    /// [main] Imports the favourites file at `file` for the plug-in's names,
    /// `sourceMark` alone or all marks, onto `targetMark` or the marks the
    /// file names. With `replace` the marks the import sets are first taken
    /// from every preset, in the same transaction: a failed import keeps
    /// every mark and shows "Error during importing Favourites file".
    bool importFavourites(const std::string& file, bool replace, std::optional<std::int32_t> sourceMark,
                          std::optional<std::int32_t> targetMark);
    /// [main] Adds tag `tagId` to the presets at `paths` (files); with
    /// `clearFirst` their tags in that id range go first (a tag changed
    /// within its group), in the same transaction. Refused additions (ten
    /// category tags) end in "Some presets exceeded maximum number of
    /// category tags.". The number of presets changed.
    std::int32_t setTagOnPaths(const std::vector<std::string>& paths, std::int64_t tagId,
                               std::optional<std::pair<std::int64_t, std::int64_t>> clearFirst = std::nullopt);
    /// [main] Takes the tags with ids from `firstTagId` to `lastTagId` from
    /// the presets at `paths` (files). `mode` 0: database rows only; 1: and
    /// the meta blocks; 2: and the current preset's tag texts and the
    /// delegates. The number of presets that lost a tag.
    std::int32_t clearTagGroupOnPaths(const std::vector<std::string>& paths, std::int64_t firstTagId,
                                      std::int64_t lastTagId, std::int32_t mode);
    /// [main] Takes tag `tagId` from the presets of `items`; `mode` as for
    /// clearTagGroupOnPaths.
    void removeTagFromPresets(const std::vector<const PresetListItem*>& items, std::int64_t tagId, std::int32_t mode);

    // --- one preset's tags, as the preset inspector and the tagger edit them --------------
    // (ModulePresetList_Tagging.cpp) The one write path of the tag views:
    // a change needs a database in state 6 and a ".z2o" preset row (the
    // meta block can follow only there); otherwise nothing is written and
    // one line is logged, so the database and the file never disagree.
    // A change runs in one transaction, then the meta block, one message for
    // a file that could not be rewritten, the "PCore" texts and the
    // delegates follow (AM_LibraryChange's order).

    /// The database row of one preset, as the preset views show it.
    struct PresetRow {
        std::string name;
        std::string extension;     // with its dot, ".z2o" for the instrument's own files
        std::string databasePath;  // the folder as the database stores it ("/Local/...")
        boost::filesystem::path file;
    };
    /// [main] The row of `presetId`; none without a usable database or row.
    std::optional<PresetRow> presetRow(std::int64_t presetId) const;
    /// [main] The preset's four texts and its tags by group; none without a
    /// usable database (2, 3 or 6) or when the read failed (logged).
    std::optional<AM_Presets::MetaData> presetMetaData(std::int64_t presetId) const;
    /// [main] Whether the tags of `presetId` may be changed (database in
    /// state 6, ".z2o" row); logs one line naming the reason when not.
    bool canEditPresetTags(std::int64_t presetId) const;
    /// [main] Adds `tagId` to the preset; true when it carries it afterwards.
    /// In a pair group (mode 1) the partner (the id with its lowest bit
    /// flipped) goes first; in a category sub-group while the tag model
    /// displays groups, the sub-group's head tag takes the other tags of the
    /// sub-group away and any other tag takes the head tag away, in the same
    /// transaction. `mode` 1 and 2 rewrite the meta block; 2 also the "PCore"
    /// tag texts and the delegates, and tells the user when the database
    /// refused the tag ("Tag could not be set."). A refused tag changes nothing.
    bool setTagOnPreset(std::int64_t presetId, std::int64_t tagId, std::int32_t mode);
    /// [main] Takes `tagId` from the preset; `mode` as for setTagOnPreset.
    /// True when the row change was committed.
    bool removeTagFromPreset(std::int64_t presetId, std::int64_t tagId, std::int32_t mode);
    /// [main] Rewrites the meta block of a ".z2o" database preset from its
    /// database row and tags; nothing for other presets. A file that cannot
    /// be rewritten keeps its row change and is named in one message.
    void writePresetMetaToFile(std::int64_t presetId);
    /// [main] When `tagId` lies in a tag group and the current preset is a
    /// database preset, writes its tag texts (and author and bank) from its
    /// file into "MetaCat", "MetaF" and "MetaCha".
    void updateTagParameters(std::int64_t tagId);
    /// [main] A new entry of the search history with no text, the included
    /// `tags` and the folder scope `scope` (empty: none); none without a
    /// usable database with a history, or when the row was not written.
    std::shared_ptr<AM_Presets::SearchItem> addTagSearchToHistory(const std::vector<std::int64_t>& tags,
                                                                   const std::string& scope);

    // --- the browser menus' commands (ModulePresetList_Commands.cpp) ----------------------
    // Every name a user typed is checked by checkTypedName before any path is
    // built from it; a refused name changes nothing on disk or in the
    // database. Each command reports its own errors in one message box and
    // never throws.

    /// [any] The typed name trimmed of white space at both ends; none when
    /// nothing is left, or when it is "." or "..", starts with a dot, holds
    /// "/", a control character or one of isValidFileName's characters.
    static std::optional<std::string> checkTypedName(const std::string& text);
    /// [main] True for every list but "Presets"; for "Presets" whether every
    /// item lies in the user's folder tree (the list's folder).
    bool allItemsInUserFolder(const std::vector<const PresetListItem*>& items) const;
    /// [main] Gives the preset's file and database row the typed name
    /// (checked, then isUsablePresetName); refusals and failures under
    /// "Rename Preset Error". True when renamed (or the name is its own).
    bool renamePreset(const PresetListItem& item, const std::string& newName);
    /// [main] Copies the presets into the list's folder under free names
    /// ("Kick 2.z2o"), each through a temporary file, with their tags; then
    /// selects the copies and loads the first. The copies' paths.
    std::vector<std::string> copyPresetsToUserFolder(const std::vector<const PresetListItem*>& items);
    /// [main] Moves the preset files to the desktop trash and drops their
    /// database rows (needs a ready database when there is one). The number trashed.
    std::int32_t trashPresets(const std::vector<const PresetListItem*>& items);
    /// [main] Gives the presets mark `mark` (0 junk, 1.. favourite, -1 none)
    /// in the database and in their displayed entries; needs a ready database.
    std::int32_t setMarkOnItems(const std::vector<const PresetListItem*>& items, std::int32_t mark);
    /// Writes one preset as an NKS file into a folder; answers the file made
    /// (throws on failure). The editor sets it: the NKS writer lies above this library.
    using NksConverter = std::function<boost::filesystem::path(const PresetListItem& item,
                                                               const boost::filesystem::path& folder)>;
    NksConverter nksConverter;
    /// [main] Converts the presets through nksConverter into the "NKS" folder
    /// beside the list's presets; the result under "Preset Conversion". The number converted.
    std::int32_t exportToNksFolder(const std::vector<const PresetListItem*>& items);
    /// [main] Mode 0: drops, in one transaction, the database rows of the
    /// paths that no longer exist (ready database needed); mode 1: the file
    /// folders of the paths whose directories are gone leave the tree.
    void handlePathsRemoved(const std::vector<std::string>& paths, std::int32_t mode);
    /// [main] Creates the sub-folder of the typed name in `parent`'s
    /// directory and reads the tree again ("Creating folder failed", title
    /// "Create Folder Error", on a refusal). True when created.
    bool createFolder(PresetFileFolder* parent, const std::string& name);
    /// [main] Rewrites the meta blocks of the ".z2o" presets of the folders
    /// (all levels) whose files differ from their database rows. The number rewritten.
    std::int32_t consolidatePresets(const std::vector<PresetFolder*>& folders);
    /// [main] Restarts the database scan, or without a database reads
    /// "Local" again and selects it; clears pendingRescan.
    void rescanPresets();

    // --- state ---------------------------------------------------------------------------
    /// [main] The database's scan state, -1 without a database.
    std::int32_t databaseState() const;
    /// [main] No database, or a database in state 6.
    bool isReady() const;
    /// [main] No database, or a database in state 2, 3 or 6.
    bool isUsable() const;
    /// [main] The folder the list saves into and starts listing (created
    /// when missing); none for list kind 3 or when it cannot be made.
    std::optional<boost::filesystem::path> listFolder() const;
    /// [main] Whether a file name's extension is one this list shows.
    bool acceptsFile(const boost::filesystem::path& path) const;

    AM_PresetListEditor& editor;
    const std::string longName;           // the list's name ("Presets", "Tuning", a module's long name)
    const std::string shortName;          // the module's short name (messages 114 to 116)
    const std::string shortModuleType;    // preset folder key of the short name
    const std::int32_t listKind;
    std::int64_t nameLengthLimit;         // bytes of a preset name including its terminator; 0 none
    std::shared_ptr<AM_Presets::Database> database;

    std::string currentPresetPath;
    std::string currentPresetName = "...";
    std::string currentPresetExtension;   // with its dot
    std::string currentPresetFolder;
    std::optional<std::int64_t> currentPresetId;

    boost::filesystem::path currentDirectory;  // the folder whose presets are displayed
    std::string currentFolderPath;             // tree path of the selected folder; empty without a tree
    std::string displayRootPath;               // tree path of the browser's root; empty until set
    std::vector<PresetListItem> displayedItems;
    std::vector<std::string> selectedPaths;
    std::optional<RestoreSnapshot> restoreSnapshot;

    std::int32_t savedNameParameter = -1;      // parameter index, -1 none
    std::int32_t tuningParameter = 0;          // index + 1, 0 none
    bool tuningParameterSet = false;
    bool taggerShown[2] = {false, false};
    bool pendingRescan = false;
    bool refreshNeeded = false;                // checkPathExists asked for a tree refresh (next tick)
    bool selectedBySearch = false;             // a search folder made the current selection
    bool displayedCountsPending = false;       // refreshDisplayedItems left stale rows
    std::uint64_t displayedCountsVersion = 0;  // raised whenever refreshDisplayedItems counted a folder
    bool databaseBusy = false;                 // the database announced 2 to 5 since its last 6

    /// The time refreshDisplayedItems may spend per tick.
    static constexpr std::chrono::milliseconds kDisplayedItemsBudget{10};
    /// The monotonic clock of refreshDisplayedItems (tests replace it).
    std::function<std::chrono::steady_clock::time_point()> monotonicNow = [] {
        return std::chrono::steady_clock::now();
    };

    struct Settings {
        AM_PresetListSetting showJunk{"PresetBrowser", "ShowJunk", false};
        AM_PresetListSetting showEmptyFolders{"PresetBrowser", "ShowEmptyFolders", false};
        AM_PresetListSetting showFolderIcons{"PresetBrowser", "Show Folder Icons", true};
        AM_PresetListSetting consolidateLibrary{"PresetBrowser", "Consolidate Library", false};
        AM_PresetListSetting showTagsInPresetInfo{"PresetBrowser", "ShowTagInspector", false};
        AM_PresetListSetting showPresetInfo{"PresetBrowser", "ShowPresetInspector", true};
    } settings;

    /// The product and module that dropped presets must belong to (empty:
    /// not checked). The product is the identity's preset product name; the
    /// module the short name for module-preset lists, none for the others.
    std::string productName;
    std::string moduleName;
    /// Named values of the list's users: "ResultingPaths" (a vector of path
    /// texts) holds the copies of the last copy onto a file folder.
    AM_UserDataMixIn::UserData userData;

    /// The browser's folder tree; its root answers this list to every folder's
    /// getModulePresetList. Built by the folder kinds; destroyed with the list.
    const std::unique_ptr<PresetRootFolder> rootFolder = std::make_unique<PresetRootFolder>(this);

private:
    void readSettings();
    // The current preset, or a folder holding it, moved from `from` to `to`.
    void followMove(const boost::filesystem::path& from, const boost::filesystem::path& to);
    std::optional<std::int64_t> findDatabaseId(const std::string& path) const;
    void registerSavedPreset(const boost::filesystem::path& path, bool replaced);
    void takeUpPendingPreset(const std::string& text, const std::string& extension);
    std::optional<AM_PresetLoadRequest> requestPath(const std::string& path, const PresetListItem* item);
    bool load(const std::optional<AM_PresetLoadRequest>& request);
    void reportLoadFailure(const std::string& path, const std::string& reason);
    void reportSaveFailure(const std::string& text);
    // The refresh checkPathExists asked for: the database's folder cache
    // and the tree again, the selection moved to "Local" when its folder
    // went, the listing again.
    void refreshFolderTree();
    // handlePresetFoldersChanged to every delegate of the database.
    void tellDelegatesFoldersChanged();

    ModulePresetListSearchListener searchListener{*this}; // registered while `database` is set
    std::mutex pendingMutex;               // guards the two pending texts
    std::string pendingText;
    std::string pendingExtension;
    std::atomic<bool> pendingFlag{false};
    bool listBuilt = false;
};

/// [main] Registers every valid preset file under the paths (folders walked
/// recursively, no link followed) with the database, in one transaction;
/// false unless the database is ready (state 6).
bool registerPresetFilesUnder(AM_Presets::Database* database, const std::vector<std::string>& paths);
