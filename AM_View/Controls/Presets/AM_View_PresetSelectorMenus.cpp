// AM_View_PresetSelector: the context menu of the preset list and the rename
// prompt. The menu is built fresh for every click; its callbacks hold copies
// of the paths they act on and look the entries up again when they run, so
// a listing rebuilt in between leaves nothing dangling.

#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_DesktopOpener.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_TagModel.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFileFolder.h"
#include "presets/PresetFolder.h"
#include "presets/PresetListItem.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstring>
#include <exception>

namespace fs = boost::filesystem;

namespace {

/// Graphic slot of the icon of mark m (0 junk, 1 to 8 favourites).
constexpr int32_t kMarkIconSlot = 1;
// Marks 1 to 8 take graphic slots 2 to 9, since the slot is kMarkIconSlot plus the mark; junk uses
// slot 1 itself. Higher marks get a menu entry without an icon.
constexpr int32_t kIconMarks = 8;
constexpr char kFavouritesGroup[] = "Favourites";
constexpr char kNativeFormat[] = "native";

// Whether the database lets marks be set now: ready and no scan running.
bool marksPossible(const ModulePresetList& list)
{
    if (!list.database || list.databaseState() != 6) {
        return false;
    }
    const int64_t scan = list.database->storedScanState();
    return scan == 0 || scan == 3;
}

// The entries of `paths` that are still displayed, in that order.
std::vector<const PresetListItem*> itemsAt(const ModulePresetList& list, const std::vector<std::string>& paths)
{
    std::vector<const PresetListItem*> items;
    for (const std::string& path : paths) {
        // A path that is no longer listed is dropped silently, so the result can be shorter than
        // the input or empty. The pointers refer to the list's entries and should be used at once,
        // not kept across a rebuild.
        if (const PresetListItem* item = list.findItemByPath(path)) {
            items.push_back(item);
        }
    }
    return items;
}

// Removes a single leading dot, so ".z2o" and "z2o" compare equal. The empty test must come first
// because front() is undefined on an empty string.
std::string withoutDot(const std::string& extension)
{
    return !extension.empty() && extension.front() == '.' ? extension.substr(1) : extension;
}

} // namespace

// The view manager is told to drop this control as a text input, so that it does not keep
// referring to a control that has been destroyed.
AM_View_PresetSelector::~AM_View_PresetSelector()
{
    if (viewMan) {
        viewMan->forgetTextInput(this);
    }
}

// Gives the selected folder only if it stands for an existing directory on disk. Null therefore
// covers no list, no current folder path, a folder of another class and a directory that has
// vanished, and callers must test for it.
PresetFileFolder* AM_View_PresetSelector::realFolder()
{
    if (!presetList || presetList->currentFolderPath.empty()) {
        return nullptr;
    }
    auto* folder = dynamic_cast<PresetFileFolder*>(presetList->getSelectedFolder());
    boost::system::error_code error;
    // This is_directory overload reports trouble through the error variable and returns false, so
    // a failed query counts as no folder instead of throwing.
    return folder && fs::is_directory(folder->getDirectory(), error) ? folder : nullptr;
}

// What the options menu acts on: the pressed entry and, when it is in the
// selection, the whole selection.
struct AM_View_PresetSelector::OptionsTarget {
    // Points into the list's displayed entries and is meant for building the menu only. The
    // callbacks capture the path and name strings below, which stay valid when the listing is
    // rebuilt.
    const PresetListItem* pressed = nullptr;
    std::string pressedPath;
    std::string pressedName;
    std::string pressedExtension;
    // -1 means no mark, 0 junk and 1 upwards a favourite. The same numbers are passed to
    // setMarkOnItems, where -1 takes the mark away.
    int32_t pressedMark = -1;
    std::vector<std::string> actionPaths;
    bool marksEnabled = false;
    // Differs from marksEnabled only for a list without a database: its files can still be
    // renamed, copied or trashed, but there is nowhere to store marks.
    bool itemActionsEnabled = false;
};

namespace {

uint32_t disabledUnless(bool enabled)
{
    return enabled ? 0u : AM_MenuTable::UNAVAILABLE;
}

} // namespace

AM_View_PresetSelector::OptionsTarget AM_View_PresetSelector::optionsTarget(ModulePresetList& list,
                                                                            int32_t pressedIndex)
{
    OptionsTarget target;
    const auto& items = list.displayedItems;
    // An index outside the list, such as -1, yields no pressed entry. The default target returned
    // then has empty paths and both flags false, so the actions that depend on those flags appear
    // disabled.
    const PresetListItem* pressed = pressedIndex >= 0 && pressedIndex < static_cast<int32_t>(items.size())
                                        ? &items[static_cast<size_t>(pressedIndex)]
                                        : nullptr;
    if (!pressed || !pressed->entry) {
        return target;
    }
    target.pressed = pressed;
    target.pressedPath = makePresetItemPath(*pressed);
    target.pressedName = pressed->entry->name;
    target.pressedExtension = pressed->entry->format;
    target.pressedMark = pressed->entry->tagID;

    // The action items: the selection when the pressed entry is in it.
    const auto& selection = list.selectedPaths;
    // With three entries selected, pressing one of them makes the menu act on all three. Pressing
    // a fourth acts on that one alone and leaves the selection as it is.
    if (std::find(selection.begin(), selection.end(), target.pressedPath) != selection.end()) {
        for (const PresetListItem* item : list.getSelectedItems()) {
            target.actionPaths.push_back(makePresetItemPath(*item));
        }
    } else {
        target.actionPaths.push_back(target.pressedPath);
    }
    target.marksEnabled = marksPossible(list);
    target.itemActionsEnabled = !list.database || marksPossible(list);
    return target;
}

int32_t AM_View_PresetSelector::showOptionsMenu(const float point[2], int32_t modifiers, int32_t pressedIndex)
{
    (void)modifiers;
    ModulePresetList* list = presetList;
    if (!list || !viewMan) {
        return 0;
    }
    try {
        const OptionsTarget target = optionsTarget(*list, pressedIndex);
        invalidate();
        AM_Menu::Menu menu(viewMan);
        if (list->database) {
            addMarkActions(menu, list, target);
        }
        addSelectionActions(menu, list);
        menu.addSeparator();
        addFileActions(menu, list, target);
        menu.addSeparator();
        // The paths are copied into the callback and resolved by itemsAt when it runs, so entries
        // that have disappeared by then are simply not trashed.
        AM_Menu::Action* trash = menu.addAction("Move to Trash", [this, list, actionPaths = target.actionPaths] {
            list->trashPresets(itemsAt(*list, actionPaths));
            invalidate();
        });
        trash->flags |= disabledUnless(target.itemActionsEnabled);

        viewMan->openMenu(this, point, 0);
        return viewMan->popupMenu(menu, 0);
    } catch (const std::exception& exception) {
        logMessage("PresetSelector %s: no menu: %s", name, exception.what());
        return 0;
    }
}

// The favourite and junk marks, the junk switch and the folder's own action.
void AM_View_PresetSelector::addMarkActions(AM_Menu::Menu& menu, ModulePresetList* list, const OptionsTarget& target)
{
    const std::vector<std::string>& actionPaths = target.actionPaths;
    const AM_Tags::TagGroup* marks = list->database->tagDescription().findGroupByStoredName(kFavouritesGroup);
    // Without the group the count is 0 and no favourite entries are added. Tag 0 is junk, which is
    // why the loop starts at 1: a group of 9 tags gives the marks 1 to 8.
    const int32_t count = marks ? static_cast<int32_t>(std::min<size_t>(marks->tags.size(), 10000)) : 0;
    for (int32_t mark = 1; mark < count; ++mark) {
        // The pressed entry decides the wording for the whole action. If it has mark 3, the third
        // line reads "Unmark as Favourite 3" and sends -1 to every action item, while the fourth
        // still sets mark 4.
        const bool unmark = target.pressedMark == mark;
        const std::string title = (unmark ? "Unmark as Favourite " : "Mark as Favourite ") + std::to_string(mark);
        const int32_t newMark = unmark ? -1 : mark;
        AM_Menu::Action* action = menu.addAction(
            title,
            [this, list, actionPaths, newMark] {
                list->setMarkOnItems(itemsAt(*list, actionPaths), newMark);
                invalidate();
            },
            mark <= kIconMarks ? getGraphic(kMarkIconSlot + mark) : nullptr);
        action->flags |= disabledUnless(target.marksEnabled);
    }
    menu.addSeparator();
    const bool unjunk = target.pressed && target.pressedMark == 0;
    // Unlike the favourites, junk applies to the pressed entry alone, even when it is part of a
    // larger selection. With nothing pressed, the vector is empty.
    const std::vector<std::string> pressedOnly =
        target.pressed ? std::vector<std::string>{target.pressedPath} : std::vector<std::string>{};
    AM_Menu::Action* junk = menu.addAction(
        unjunk ? "Unmark as Junk" : "Mark as Junk",
        [this, list, pressedOnly, unjunk] {
            list->setMarkOnItems(itemsAt(*list, pressedOnly), unjunk ? -1 : 0);
            invalidate();
        },
        getGraphic(kMarkIconSlot));
    junk->flags |= disabledUnless(target.marksEnabled);
    menu.addSeparator();
    AM_Menu::Action* showJunk = menu.addAction("Show Junk", [this, list] {
        // The setting is flipped from its value at the moment of the click, not from the one shown
        // when the menu was built. It has to change before the refresh, which lists the folder
        // again under the new setting.
        list->setSetting(list->settings.showJunk, !list->settings.showJunk.value);
        list->refreshCurrentFolder(true);
        invalidate();
    });
    showJunk->flags |= AM_MenuTable::checkable(list->settings.showJunk.value);
    menu.addSeparator();
    if (PresetFolder* current = list->getSelectedFolder()) {
        // A folder without a label for its own action gets no entry and no extra separator.
        const std::string label = current->getPresetActionLabel();
        if (!label.empty()) {
            const std::string folderPath = list->currentFolderPath;
            AM_Menu::Action* folderAction = menu.addAction(label, [this, list, folderPath, actionPaths] {
                // The folder is searched again by its path, because the folder object seen while
                // building the menu may be gone when the action runs. If it is not found, the
                // action logs a line and does nothing.
                PresetFolder* again = list->rootFolder->findByPath(folderPath, false);
                if (!again) {
                    logMessage("PresetSelector %s: the folder '%s' is gone", name, folderPath.c_str());
                    return;
                }
                again->performPresetAction(itemsAt(*list, actionPaths));
                invalidate();
            });
            folderAction->flags |= disabledUnless(target.marksEnabled);
            menu.addSeparator();
        }
    }
}

void AM_View_PresetSelector::addSelectionActions(AM_Menu::Menu& menu, ModulePresetList* list)
{
    // Starts as true, so an empty list counts as fully selected and "Select All" is disabled there
    // as well.
    bool allSelected = true;
    for (const PresetListItem& item : list->displayedItems) {
        allSelected = allSelected && isEntrySelected(item);
    }
    AM_Menu::Action* selectAll = menu.addAction("Select All", [this, list] {
        list->selectAllDisplayed();
        broadcastSelection();
        invalidate();
    });
    selectAll->flags |= disabledUnless(!allSelected);
    AM_Menu::Action* deselect = menu.addAction("Deselect", [this, list] {
        // The selection is changed before it is broadcast, so receivers that ask the list see the
        // new state.
        list->selectedPaths.clear();
        broadcastSelection();
        invalidate();
    });
    deselect->flags |= disabledUnless(!list->selectedPaths.empty());
}

// Rename, duplicate, show and convert.
void AM_View_PresetSelector::addFileActions(AM_Menu::Menu& menu, ModulePresetList* list, const OptionsTarget& target)
{
    const std::vector<std::string>& actionPaths = target.actionPaths;
    const std::string& pressedPath = target.pressedPath;
    AM_Menu::Action* rename = menu.addAction(
        "Rename...", [this, pressedPath, pressedName = target.pressedName] {
            openRenamePrompt(pressedPath, pressedName);
        });
    rename->flags |= disabledUnless(target.itemActionsEnabled);
    // These pointers serve only to choose the label below. The callback keeps the paths and does
    // its own lookup, and both labels run the same copy.
    const std::vector<const PresetListItem*> actionItems = itemsAt(*list, actionPaths);
    AM_Menu::Action* duplicate = menu.addAction(
        list->allItemsInUserFolder(actionItems) ? "Duplicate" : "Copy to User Folder", [this, list, actionPaths] {
            list->copyPresetsToUserFolder(itemsAt(*list, actionPaths));
            invalidate();
        });
    duplicate->flags |= disabledUnless(target.itemActionsEnabled);
    AM_Menu::Action* reveal = menu.addAction("Show in File Manager", [this, pressedPath] {
        // This entry is never disabled, so the path is empty when the menu was opened away from
        // any preset.
        if (pressedPath.empty()) {
            return;
        }
        // fs::absolute can throw, and the callback catches that itself so that a failure ends in a
        // log line.
        try {
            if (!revealInFileManager(fs::absolute(pressedPath))) {
                logMessage("PresetSelector %s: the file manager did not show '%s'", name, pressedPath.c_str());
            }
        } catch (const fs::filesystem_error& error) {
            logMessage("PresetSelector %s: '%s' cannot be shown: %s", name, pressedPath.c_str(), error.what());
        }
    });
    AM_Menu::Action* inBrowser = reveal->setLinkedAction("Show in Browser", [this, list] {
        if (list->currentPresetFolder.empty()) {
            return;
        }
        PresetFolder* folder = list->rootFolder->findByDirectory(fs::path(list->currentPresetFolder));
        if (!folder) {
            return;
        }
        // The folder must be selected and the layout renewed before scrolling, since the scroll
        // position depends on the listing then on display. The broadcast comes last and goes
        // through the root view to reach other controls.
        list->setSelectedFolder(folder, true);
        layOut();
        scrollToCurrentPreset();
        if (AM_ViewControl* root = viewMan ? viewMan->getRootView() : nullptr) {
            root->broadcast(0, kPresetMessagePresetSaved, 0, this);
        }
    });
    // Offered only when exactly one preset is selected and the current folder is not a real
    // directory, for instance a folder of another class than PresetFileFolder.
    inBrowser->flags |= disabledUnless(!realFolder() && list->selectedPaths.size() == 1);
    if (moduleName == "Presets") {
        addConvertAction(menu, list, target);
    }
}

// "Convert to <format>" of the preset module, when the host has a format parameter.
void AM_View_PresetSelector::addConvertAction(AM_Menu::Menu& menu, ModulePresetList* list,
                                              const OptionsTarget& target)
{
    AM_View_Interface* bridge = getBridge();
    // Without a bridge or without this parameter there is no format to name, so the menu gets no
    // convert entry at all.
    const ParamDef* format = bridge ? bridge->findParameterIndex("PCore", "PForm") : nullptr;
    if (!format) {
        return;
    }
    char text[64] = {};
    bridge->formatParameterValue(format->index, bridge->getParameterValuePointer(format->index), text, sizeof text);
    const std::string formatText(text, strnlen(text, sizeof text));
    // If the parameter reads "native", only a pressed preset with the extension z2o, with or
    // without its dot, can be converted. Any other format text allows every extension. Only the
    // pressed entry is tested, although the action covers all action items.
    const bool convertible = formatText != kNativeFormat || withoutDot(target.pressedExtension) == "z2o";
    const std::vector<std::string>& actionPaths = target.actionPaths;
    AM_Menu::Action* convert = menu.addAction("Convert to " + formatText, [this, list, actionPaths] {
        list->exportToNksFolder(itemsAt(*list, actionPaths));
        invalidate();
    });
    convert->flags |= disabledUnless(target.itemActionsEnabled && convertible);
}

void AM_View_PresetSelector::openRenamePrompt(const std::string& path, const std::string& presetName)
{
    // The path is empty when "Rename..." has no pressed entry to act on; no prompt is opened then.
    if (!viewMan || path.empty()) {
        return;
    }
    // An open request of this editor is cancelled first: its answer arrives
    // (message 67, value 1) while its record is still held.
    textRequests.open(*viewMan, this, RENAME_REQUEST, path, presetName);
}

void AM_View_PresetSelector::answerPrompt(int32_t value, void* data)
{
    // take hands over ownership of the record that belongs to this answer, so it is freed on every
    // return below. An answer that matches no open request gives null and is dropped.
    const std::unique_ptr<AM_PresetViewDrags::TextRequest> request = textRequests.take(data);
    if (!request) {
        logMessage("PresetSelector %s: an answer without its prompt was dropped", name);
        return;
    }
    // Only value 0 confirms the prompt. Any other value, such as the 1 sent for a cancelled
    // request, ends here without touching the preset.
    if (value != 0 || request->code != RENAME_REQUEST) {
        return;
    }
    const std::string text(request->buffer.data(), strnlen(request->buffer.data(), request->buffer.size()));
    // The preset is searched by the path stored when the prompt opened, since the list may have
    // been rebuilt while the user was typing.
    const PresetListItem* item = presetList ? presetList->findItemByPath(request->target) : nullptr;
    if (!item || !item->entry) {
        logMessage("PresetSelector %s: '%s' is gone; the rename was dropped", name, request->target.c_str());
        return;
    }
    // A name of nothing but spaces and tabs, or one equal to the present name, changes nothing.
    // Other text is passed on as typed, including spaces at its ends.
    if (text.find_first_not_of(" \t") == std::string::npos || text == item->entry->name) {
        return;
    }
    // Must be read before renamePreset, because the rename can change the current preset's path
    // and the comparison would then fail.
    const bool wasCurrent = presetList->currentPresetPath == request->target;
    presetList->renamePreset(*item, text);
    if (wasCurrent) {
        scrollToCurrentPreset();
    } else {
        invalidate();
    }
}

int32_t AM_View_PresetSelector::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menu) {
        static const char* const titles[] = {"1 Column", "2 Cols", "3 Cols", "4 Cols"};
        menu.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        for (int32_t count = 1; count <= 4; ++count) {
            // The tag packs the command together with the column count. handleMenuCommand takes
            // both out again with code() and value(), so the two methods must agree on this form.
            menu.addMenuItem(0, AM_MenuTag::make(COLUMNS_COMMAND, count), titles[count - 1], 0,
                             AM_MenuTable::checkable(columns == count), nullptr);
        }
        AM_ViewControl::buildEditMenu(point, false);
    });
}

bool AM_View_PresetSelector::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                               const AM_MenuEntry& entry)
{
    // Index 0 is reported as handled without doing anything, and the base class does not see it.
    if (index == 0) {
        return true;
    }
    const int32_t count = AM_MenuTag(entry.tag).value();
    // The count is checked against 1 to 4 again before use, so a tag with any other value goes to
    // the base class instead of setting the columns.
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == COLUMNS_COMMAND && count >= 1 &&
        count <= 4) {
        setColumns(count);
        invalidate();
        // The base class is also told of a column command, after the new count is in place. Its
        // answer is ignored, because the command has been handled here.
        AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}
