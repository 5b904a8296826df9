#pragma once
// PresetFolder: the node of the preset browser's folder tree (the root, the
// folders of the file system and of the preset database, and the virtual
// folders of authors, banks, tags, favourites and searches).
//
// Design note:
// - Ownership: a folder owns its children (destroyed in list order through
//   their virtual destructors); `parent` is not owned. The root is owned by
//   its ModulePresetList, which getModulePresetList answers from any node.
// - Invariants after refresh: level = parent's level + 1, path = parent's
//   path /= name ("/" for the root). setParent refreshes a folder once its
//   chain of parents reaches a root.
// - Look-ups (findByName, findByPath, findByDirectory) test all direct
//   children of a level before they descend, and never the start folder.
// - Database events reach every node through the on... notifications; a
//   folder marks its cached count or display text stale (updatePending) and
//   the preset list model calls update on the folders the browser drew.
// - Order: children and preset lists are sorted by compareNamesForDisplay
//   (ASCII letters folded, then bytes), so one set of names has one order.
// - removeChild and the preset list's rebuilds delete folders: a caller
//   that started an operation on a folder that gets removed must not touch
//   it afterwards (the folder's own rename and menu actions return at once).
// - Main thread only; no operation locks.
//
// Names of the folder kinds' callers: where other callers name an operation
// differently, this class keeps one name (theirs -> ours): paste ->
// getPromisedPaths; exportTo -> copyContentsTo; getDragOperations ->
// getClipboardOperations; getRemoveFromFolderActionName -> getPresetActionLabel;
// removeFromFolder -> performPresetAction; broadcast / onBroadcast ->
// notifySubtree / notify; applyIcon(receiver, wanted) -> getIconName (the view
// draws the icon it names); reservedQuery -> canCopy; canCreateSubfolder ->
// canCreateChild; findChildByName -> findByName; countDescendants -> countRows;
// onPresetsChanged -> onPresetListChanged; onReservedUpdate ->
// onAuxiliaryChange; isNonEmpty -> needsUpdate; rename(view manager, name) ->
// rename(name); getStringList -> getMenuEntries; performAction ->
// performMenuAction; getTitle -> getClipboardName; getTagId -> getTagID
// (32-bit); updateCount / countPending -> update / updatePending;
// isDraggable -> canDrag; getCreateActionName -> getCreateEntryLabel;
// getActionList -> getEntryNames; buildPath -> computePath;
// DropActionInfo -> DropAction; AM_Presets::isPresetFile ->
// hasPresetFileExtension; AM_Clipboard::Item::resolvePromisedPaths ->
// getClipboardItemPaths; pathsOnSameVolume's (same, known) pair -> an
// optional bool. List items: displayName -> decoratedName, folder -> owner,
// updateDisplayName -> makeDecoratedName, buildPresetItems ->
// buildPresetList; entry fields index -> presetID, folderPath -> treePath,
// presetID (32-bit) -> tagID.

#include "presets/AM_Clipboard.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/PresetListItem.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ModulePresetList;

/// What a folder answers for a drag that hovers over it.
struct DropAction {
    std::int32_t action = 0;   // how many dragged presets the drop affects; 0: the drop is not allowed
    std::string label;         // shown for the drop; may hold "%1"
    std::string labelArgument; // replaces "%1"
    std::int32_t extra = 0;    // the operation the drop would carry out (also left in the context), 0 none
};

class PresetFolder {
public:
    /// [main] A detached folder named `folderName`: level 0, collapsed, no
    /// parent, no children, empty path, update pending, draggable.
    explicit PresetFolder(std::string folderName);
    virtual ~PresetFolder();
    PresetFolder(const PresetFolder&) = delete;
    PresetFolder& operator=(const PresetFolder&) = delete;

    // --- drops and the clipboard (PresetFolder_Clipboard.cpp) --------------------
    /// [main] The drop the browser shows while a drag hovers; base: not allowed.
    virtual DropAction getDropActions(const AM_Clipboard::DropContext& context);
    /// [main] Carries out a drop; true when done. Base: false.
    virtual bool drop(const AM_Clipboard::DropContext& context);
    /// [main] Appends the promised item that stands for the folder when a drag
    /// starts: a ZIP archive for `mode` 2, else a folder copy. Nothing is
    /// written yet; the drop name is made safe for a file name.
    virtual void createClipboardItem(std::vector<AM_Clipboard::Item>& items, AM_Clipboard::Promiser* promiser,
                                     std::int32_t mode);
    /// [main] Writes the copy or archive `item` promises into
    /// `targetDirectory` (asking the user about a name conflict) and answers
    /// the path it made; empty when the user stopped or the work failed.
    /// The promiser (the browser view) calls it when the receiver asks.
    virtual std::vector<std::string> getPromisedPaths(AM_Clipboard::Item& item, const std::string& targetDirectory);
    /// [main] Writes the folder's presets and sub-folders into
    /// `targetDirectory`, recording each copied file in the item's user data.
    virtual void copyContentsTo(AM_Clipboard::Item& item, const std::string& targetDirectory);
    /// [main] Bit set of the clipboard operations offered as a drag source; base 52.
    virtual std::int32_t getClipboardOperations(std::int32_t mode);

    // --- actions on selected presets ---------------------------------------------
    /// [main] Label of a folder-specific action on selected presets; base empty (none).
    virtual std::string getPresetActionLabel();
    /// [main] Runs that action on the selected items; base nothing.
    virtual void performPresetAction(const std::vector<const PresetListItem*>& items);

    // --- tree ----------------------------------------------------------------------
    /// [main] notify on this folder, then notifySubtree on each child (pre-order).
    virtual void notifySubtree();
    /// [main] One folder's part of notifySubtree; base nothing.
    virtual void notify();
    /// [main] Shows or hides the children in the browser.
    virtual void setExpanded(bool on);
    /// [main] True when every ancestor below the root is expanded.
    virtual bool isVisible();
    /// [main] The folder's own name.
    virtual const std::string& getName();
    /// [main] True only for the root.
    virtual bool isRoot();
    /// [main] The text of the folder's row; base a copy of the name.
    virtual std::string getDisplayName();
    /// [main] The graphic name of the folder's icon, or null for none.
    virtual const char* getIconName();
    /// [main] Capabilities the browser's context menu asks; all false in the base.
    virtual bool canRename();
    virtual bool canMove();
    virtual bool canRemove();
    virtual bool canCopy();
    virtual bool canCreateChild();
    /// [main] Label of the remove entry; base "Move to Trash".
    virtual std::string getRemoveActionName();
    /// [main] The folder's path in the tree ("/" for the root).
    virtual const std::string& getPath();
    /// [main] The children in display order (a copy of the pointers).
    virtual std::vector<PresetFolder*> getChildren();
    /// [main] Attaches the folder below `folder` and refreshes it when the
    /// chain of parents reaches a root.
    virtual void setParent(PresetFolder* folder);
    /// [main] The folder below this one in display order (into collapsed
    /// folders when `intoCollapsed`), or null after the last.
    virtual PresetFolder* nextInTree(bool intoCollapsed);
    /// [main] The folder above this one in display order; null above the
    /// first child of the root.
    virtual PresetFolder* previousInTree(bool intoCollapsed);
    /// [main] First and last child; the caller makes sure there is one.
    virtual PresetFolder* firstChild();
    virtual PresetFolder* lastChild();
    /// [main] This folder or the ancestor at `targetLevel` (0 to own level).
    virtual PresetFolder* ancestorAtLevel(std::int32_t targetLevel);
    /// [main] The first descendant named `folderName` (byte for byte, up to its
    /// first zero byte), only file folders with `fileFoldersOnly`.
    virtual PresetFolder* findByName(const char* folderName, bool fileFoldersOnly);
    /// [main] The first descendant whose tree path equals `treePath` (element by element).
    virtual PresetFolder* findByPath(const boost::filesystem::path& treePath, bool fileFoldersOnly);
    /// [main] The first file-folder descendant whose directory equals `directory`.
    virtual PresetFolder* findByDirectory(const boost::filesystem::path& directory);
    /// [main] Rows below the folder in the browser (all descendants with `includeCollapsed`).
    virtual std::int32_t countRows(bool includeCollapsed);

    // --- presets -------------------------------------------------------------------
    /// [main] Number of presets the folder shows; base 0.
    virtual std::int32_t getPresetCount();
    /// [main] A new list of the presets the folder shows; base empty. The caller owns it.
    virtual std::vector<PresetListItem> getPresetList();
    /// [main] The file path of each item of getPresetList, in order.
    virtual std::vector<std::string> getPresetPaths();
    /// [main] True when getPresetList holds an item.
    virtual bool hasPresets();
    /// [main] Recomputes path and level of this folder and its subtree; needs a parent.
    virtual void refresh();

    // --- notifications from the preset list model (all empty in the base) -------
    virtual void onDatabaseReady();
    virtual void onTagsChanged(std::int32_t value);
    virtual void onMetaDataChanged(AM_PresetMetaDataType type);
    virtual void onDisplayRootChanged();
    virtual void onPresetListChanged();
    virtual void onAuxiliaryChange();
    virtual void onSearchListChanged();
    virtual void onSearchItemChanged();

    /// [main] The preset list model that owns the tree; null for a tree without root.
    virtual ModulePresetList* getModulePresetList();
    /// [main] True as soon as a child answers true.
    virtual bool needsUpdate();
    /// [main] Renames the folder; base nothing.
    virtual void rename(const std::string& newName);
    /// [main] Extra context-menu entries; base one shared empty list.
    virtual const std::vector<std::string>& getMenuEntries();
    /// [main] Runs a menu entry on the selected presets' paths; base nothing.
    virtual void performMenuAction(const std::string& entry, const std::vector<std::string>& presetPaths);
    /// [main] Whether the browser may show the folder as its root; base false.
    virtual bool canBeDisplayRoot();
    /// [main] The name under which the folder leaves the browser; base getName.
    virtual const std::string& getClipboardName();
    /// [main] The tag a preset saved into the folder receives; base none.
    virtual std::optional<std::int32_t> getTagID();
    /// [main] Recomputes the cached count or display text; base clears updatePending.
    virtual void update();
    /// [main] Whether a pointer press with `modifiers` may start a drag.
    virtual bool canDrag(std::int32_t modifiers);
    /// [main] Label of an entry that creates a new child; base none.
    virtual std::optional<std::string> getCreateEntryLabel();
    /// [main] Texts of the folder's entries; base empty.
    virtual std::vector<std::string> getEntryNames();
    /// [main] The tree path from the parents' names (the bare name without parent).
    virtual std::string computePath();
    /// [main] The name count-decorated names and exported file names start from.
    virtual const std::string& getBaseName();
    /// [main] Stores the tree path.
    virtual void setPath(const std::string& text);

    /// [main] The first folder below this one that `predicate` accepts: every
    /// direct child first, then each child's subtree in order. Never this one.
    PresetFolder* visit(const std::function<bool(PresetFolder*)>& predicate);
    /// [main] Appends `child` to the children and attaches it (setParent). The
    /// folder kinds build their trees with it.
    PresetFolder* appendChild(std::unique_ptr<PresetFolder> child);
    /// [main] Takes `child` out of the children and deletes it with its
    /// subtree; the other children keep their order. False, with nothing
    /// done, when it is not a child of this folder. The preset list calls it
    /// when a folder's directory went to the trash or was deleted.
    bool removeChild(PresetFolder* child);
    /// [main] Sorts the children by compareNamesForDisplay of their names.
    void sortChildrenByName();

    std::string name;
    std::int32_t level = 0;
    bool expanded = false;
    PresetFolder* parent = nullptr;
    std::vector<std::unique_ptr<PresetFolder>> children;
    std::string path;
    bool shownInView = false;   // set by the preset manager view for the rows it drew
    bool updatePending = true;  // the cached count or display text is stale
    bool draggable = true;

private:
    // Packs the folder and its descendants into a new ZIP archive at
    // `target`; false (nothing at `target`) when the archive was not written.
    bool packArchive(const boost::filesystem::path& target);
    // Writes a copy beside `target`, then swaps it in for the old object.
    void replaceWithCopy(AM_Clipboard::Item& item, const boost::filesystem::path& target, const std::string& kindWord);
    // Whether deleting `target` could delete presets the copy reads.
    bool copyMayReadFrom(const boost::filesystem::path& target);
};

/// [any] Three-way order of folder and preset names (negative: first
/// before second): ASCII letters folded as strcasecmp does; names equal that
/// way are ordered by their bytes, so the order never depends on the sort.
int compareNamesForDisplay(const std::string& first, const std::string& second);

/// [main] Calls `call` on `start` and on every folder below it: parents
/// before their descendants, the children of a folder from the last to the
/// first (an explicit stack, so a deep tree cannot overflow the call stack).
/// The children of a folder are taken after `call` returned for it, so
/// `call` may rebuild them; it must not delete any other folder. The preset
/// list remembers and restores expanded folders with it.
void forEachFolder(PresetFolder* start, const std::function<void(PresetFolder*)>& call);

/// [any] Appends the name given as characters to `basePath` with "/=" and
/// answers the path.
boost::filesystem::path& appendPath(boost::filesystem::path& basePath, const char* characters, std::size_t length);

/// [any] True for the extensions ".z2o", ".aupreset", ".fxp", ".vstpreset",
/// ".nksf", ".nksfx" and ".tfx" (case-sensitive). Callers: the preset manager.
bool hasPresetFileExtension(const boost::filesystem::path& filePath);

/// Texts of the folder kinds, built when the library loads.
namespace PresetFolderTexts {
extern const std::string newAuthor;     // "New Author..." (author parent folder)
extern const std::string tagsFolderIcon; // "BrowserIcon-TagsFolder" (tag folders, the preset manager)
extern const std::string saveSearch;    // "Save Search" (saved-search item folder)
extern const std::string deleteEntry;   // "Delete" (saved-search item folder)
extern const std::string newBank;       // "New Bank..." (bank parent folder)
} // namespace PresetFolderTexts
