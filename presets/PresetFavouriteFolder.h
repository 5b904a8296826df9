#pragma once
// The library by favourite mark: one count-showing folder per mark
// (PresetFavouriteFolder: "Junk" and "Favourite 1", "Favourite 2", ...),
// the favourite folders below "Favourites" (PresetFavouriteParentFolder)
// and "Junk" beside it.
//
// Design note:
// - A mark folder lists the presets with its mark below the display root,
//   junk-marked ones included (the junk folder counts junk even while the
//   browser hides junk elsewhere).
// - Drops: presets or preset folders onto a mark folder get its mark; a
//   mark folder onto another moves its presets to the other mark; a
//   favourites file onto a mark folder or the parent imports marks, after
//   asking what to do with the marks already there (Replace / Merge / Stop;
//   no question while the target has none).
// - Favourites files leave the browser as promises written only when the
//   receiver asks (the folder's export, "Favourite 3.tarvo-fav"). While a
//   promise hovers nothing is written: the answer comes from the item's
//   kind and drop name. Only the drop resolves it, into this process's
//   private folder (AM_PromiseFolder).
// - Files dropped from outside are opened as outside files: a FIFO, a
//   folder or an over-large file is refused before a byte is read.
// - Main thread only.

#include "presets/PresetFolderWithCountInName.h"

#include <cstdint>
#include <optional>
#include <string>

class ModulePresetList;

namespace AM_Presets {

/// [main] The tag id of `mark` in the list's tag model (the mark's entry
/// of the "Favourites" group); none without a database, a model or such a mark.
std::optional<std::int64_t> markTagId(const ModulePresetList* list, std::int32_t mark);

} // namespace AM_Presets

/// One junk or favourite mark.
class PresetFavouriteFolder : public PresetFolderCountedByQuery {
public:
    /// [main] The folder of `folderMark` (0 junk, 1 and up favourites), named
    /// by AM_Presets::favouriteName.
    explicit PresetFavouriteFolder(std::int32_t folderMark);

    /// [any] The icon of a mark: "FavIcon-None" for -1, "JunkIcon" for 0,
    /// "FavIcon-<n>" for 1 to 98, none otherwise.
    static std::optional<std::string> iconNameOf(std::int32_t mark);

    /// [main] Presets or preset files: "Mark As %1"; another mark folder:
    /// "Merge {} With {}"; a favourites file with one mark: "Import %1" or
    /// "Import {} to %1".
    DropAction getDropActions(const AM_Clipboard::DropContext& context) override;
    /// [main] Gives the dropped presets the mark, or imports a dropped
    /// favourites file (true for any favourites file, whatever the user chose).
    bool drop(const AM_Clipboard::DropContext& context) override;
    /// [main] Mode 0 the folder copy, 1 a favourites file, 2 a ZIP archive.
    void createClipboardItem(std::vector<AM_Clipboard::Item>& items, AM_Clipboard::Promiser* promiser,
                             std::int32_t mode) override;
    /// [main] A favourites file of the mark at `targetDirectory` (a file path
    /// here) for a favourites-file item, the base copy for a folder item.
    void copyContentsTo(AM_Clipboard::Item& item, const std::string& targetDirectory) override;
    /// [main] 5 (unpack and copy) for modes other than 0, else the base's 52.
    std::int32_t getClipboardOperations(std::int32_t mode) override;
    const char* getIconName() override;
    /// [main] True: every mark can be taken from its presets.
    bool canRemove() override;
    /// [main] "Remove All <mark> Marks", kept for performMenuAction.
    std::string getRemoveActionName() override;
    std::int32_t getPresetCount() override;
    std::vector<PresetListItem> getPresetList() override;
    /// [main] The remove entry (as last shown) takes the mark from every
    /// preset of the folder.
    void performMenuAction(const std::string& entry, const std::vector<std::string>& arguments) override;
    /// [main] The mark: a preset saved into the folder receives it.
    std::optional<std::int32_t> getTagID() override;

    std::string removeActionLabel; // the last label getRemoveActionName built
    const std::int32_t mark;

private:
    std::optional<std::string> icon;
};

/// "Favourites": the favourite marks' folders.
class PresetFavouriteParentFolder : public PresetFolder {
public:
    /// [main] The parent "Favourites" (not draggable unless as a file, collapsed).
    PresetFavouriteParentFolder();

    /// [main] A favourites file: "Import Favourites" (not for a file of junk only).
    DropAction getDropActions(const AM_Clipboard::DropContext& context) override;
    /// [main] Imports a dropped favourites file; always false (the browser
    /// selects nothing).
    bool drop(const AM_Clipboard::DropContext& context) override;
    /// [main] Mode 1 a favourites file of every favourite mark, 2 a ZIP archive, others nothing.
    void createClipboardItem(std::vector<AM_Clipboard::Item>& items, AM_Clipboard::Promiser* promiser,
                             std::int32_t mode) override;
    /// [main] For a favourites-file item the export of every favourite mark.
    void copyContentsTo(AM_Clipboard::Item& item, const std::string& targetDirectory) override;
    /// [main] 5.
    std::int32_t getClipboardOperations(std::int32_t mode) override;
    /// [main] "BrowserIcon-FavFolder".
    const char* getIconName() override;
    /// [main] Only with modifier bit 1 (dragged as a favourites file or archive).
    bool canDrag(std::int32_t modifiers) override;
};

/// [main] Fills `answer` for a favourites-file `item` over a mark folder of
/// `targetMark`, or over the parent without one (see the design note: a
/// promise is judged by its drop name, nothing is written).
void favouritesDropActions(const AM_Clipboard::DropContext& context, const AM_Clipboard::Item& item,
                           DropAction& answer, std::optional<std::int32_t> targetMark);

/// [main] The import dialogue of a dropped favourites file: resolves and
/// scans the file, asks what to do with the marks present (`presentCount`
/// of them; no question for none) and imports through the list.
void importFavouritesFromItem(const AM_Clipboard::Item& item, std::optional<std::int32_t> targetMark,
                              ModulePresetList& list, std::int32_t presentCount);

/// [main] The file a favourites-file item stands for: the last of its
/// paths, its remembered "PromisedPath", or the file its promiser writes
/// into this process's private promise folder (then remembered in the
/// item). Empty when there is none (logged).
std::string resolveItemPath(AM_Clipboard::Item& item, ModulePresetList& list);
