#pragma once
// The library by author and by bank: the parents "Author" and "Bank"
// (PresetAuthorParentFolder, PresetBankParentFolder), which build one value
// folder (PresetMetaDataFolder) per distinct value below the display root
// plus the placeholder "[no Author]" / "[no Bank]", always last.
//
// Design note:
// - Values: one folder per distinct non-empty value, in the database's
//   case-insensitive order (abc and ABC are two folders), then the
//   placeholder for presets without a value. Value folders select their
//   presets with a bound condition ("p.author=?"), so any text works.
// - The value list is limited to the display root by its path and the
//   paths below it (bound, GLOB characters taken literally): /Local/Factory
//   never lists /Local/FactoryX.
// - Rebuilds (every notification listed in the overrides) keep the folders
//   whose value is still there, with their expansion and count; new ones
//   start with a pending count; the others are deleted. A change that a
//   value folder starts (drop, rename, remove) can delete that folder: it
//   returns at once afterwards and touches nothing of itself.
// - Drops assign the value through the preset list: presets or preset
//   folders onto a value folder set it (the placeholder clears it), a
//   value folder onto another of its kind merges the two without asking
//   and selects the target, and a drop onto a parent collects the paths
//   for the value the user enters next ("New Author..." / "New Bank...").
// - The two parents differ only in the Traits below.
// - Main thread only.

#include "presets/PresetFolderWithCountInName.h"

#include <cstdint>
#include <string>
#include <vector>

class ModulePresetList;

/// [main] True when `text` holds neither "/" nor "\"; otherwise shows
/// "Invalid Characters" ("Name can't include / or \ characters.") through
/// the list's editor (when there is a list) and answers false.
bool checkNameCharacters(ModulePresetList* list, const std::string& text);

/// One author or bank value of the library.
class PresetMetaDataFolder : public PresetFolderCountedByQuery {
public:
    /// [main] The folder of `value` (the placeholder "[no Author]" or "[no
    /// Bank]" for an empty one): `condition` selects its presets with the
    /// values of `boundValues`; `dropLabel` is offered for dragged presets.
    PresetMetaDataFolder(const std::string& value, std::string condition, std::vector<std::string> boundValues,
                         std::string dropLabel, AM_PresetMetaDataType type);

    /// [main] Whether this is the folder of presets without a value.
    bool isPlaceholder() const;

    /// [main] Presets or preset files: "Change Author To %1" (placeholder
    /// "Remove Author"), counting the presets it would change; a value
    /// folder of the same kind: "Merge Author 'A' with 'B'"; a folder of
    /// presets: "Change Author to 'B'".
    DropAction getDropActions(const AM_Clipboard::DropContext& context) override;
    /// [main] Gives the dropped presets this value (clears it on the
    /// placeholder); after a merge, selects this folder.
    bool drop(const AM_Clipboard::DropContext& context) override;
    /// [main] "BrowserIcon-UntaggedFolder" for the placeholder, else the parent's icon.
    const char* getIconName() override;
    /// [main] False for the placeholder.
    bool canRename() override;
    bool canRemove() override;
    /// [main] "Remove Author from Presets" / "Remove Presets from Bank".
    std::string getRemoveActionName() override;
    /// [main] The presets with the value below the display root; 0 while
    /// the database cannot be asked.
    std::int32_t getPresetCount() override;
    std::vector<PresetListItem> getPresetList() override;
    /// [main] Renames the value in every preset (preset list's renameAuthorOrBank)
    /// when the name has no "/" or "\". This folder may be gone afterwards.
    void rename(const std::string& newName) override;
    /// [main] The remove entry clears the value from the folder's presets.
    /// This folder may be gone afterwards.
    void performMenuAction(const std::string& entry, const std::vector<std::string>& arguments) override;

    std::string whereClause;             // "p.author=?" or "p.bank=?"
    std::vector<std::string> bindValues; // the value ("" for the placeholder)
    std::string dropActionLabel;
    AM_PresetMetaDataType metaType;
};

/// The behaviour of "Author" and "Bank".
class PresetMetaDataParentFolder : public PresetFolder {
public:
    /// What tells the twins apart.
    struct Traits {
        AM_PresetMetaDataType type;
        const char* icon;          // "BrowserIcon-AuthorFolder"
        const char* column;        // "p.author"
        const char* condition;     // "p.author=?"
        const char* valueLabel;    // "Change Author To %1"
        const char* clearLabel;    // "Remove Author"
        const char* presetsLabel;  // "Assign New Author to Presets"
        const char* folderLabel;   // "Assign New Author to Folder Content"
        const std::string* createLabel; // "New Author..."
    };

    /// [main] A parent named `folderName` (not draggable, collapsed); it has
    /// no value folders until its first refresh in a rooted tree.
    PresetMetaDataParentFolder(std::string folderName, const Traits& kindTraits);

    /// [main] Preset files or a folder of presets (not one of this parent's
    /// own value folders): "Assign New Author to Presets" / "... Folder Content".
    DropAction getDropActions(const AM_Clipboard::DropContext& context) override;
    /// [main] Keeps the dropped paths for the value the user enters next
    /// (performMenuAction); true when there are any.
    bool drop(const AM_Clipboard::DropContext& context) override;
    const char* getIconName() override;
    /// [main] The base refresh, then the value folders are built anew.
    void refresh() override;
    void onDatabaseReady() override;
    /// [main] Its own type: rebuild (the author parent also refreshes the
    /// current preset's author text).
    void onMetaDataChanged(AM_PresetMetaDataType type) override;
    void onDisplayRootChanged() override;
    void onPresetListChanged() override;
    void onAuxiliaryChange() override;
    /// [main] True: the parent is always shown.
    bool needsUpdate() override;
    /// [main] `entry` "New Author..." with one valid name gives the kept
    /// paths that value (asking when it is in use already).
    void performMenuAction(const std::string& entry, const std::vector<std::string>& arguments) override;
    std::optional<std::string> getCreateEntryLabel() override;
    /// [main] The paths kept by the last accepted drop.
    std::vector<std::string> getEntryNames() override;

    /// [main] Replaces the value folders by those of the values in the
    /// database (see the design note); keeps them while the database
    /// cannot be asked or the query fails.
    void rebuildValueFolders();

    std::vector<std::string> pendingPaths;
    const Traits& traits;
};

/// "Author": the authors of the library.
class PresetAuthorParentFolder final : public PresetMetaDataParentFolder {
public:
    /// [main] The parent "Author".
    PresetAuthorParentFolder();
    static const Traits kTraits;
};

/// "Bank": the banks of the library.
class PresetBankParentFolder final : public PresetMetaDataParentFolder {
public:
    /// [main] The parent "Bank".
    PresetBankParentFolder();
    static const Traits kTraits;
};
