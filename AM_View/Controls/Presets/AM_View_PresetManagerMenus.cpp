// AM_View_PresetManager: the context menu of the folder tree, its folder
// commands and the name prompts (a new folder, a folder's new name, the
// name a folder asks for after a drop). The menu is built for each click;
// its entries name their folder by the tree path kept while the menu is
// open, and every command looks the folder up again when it runs.

#include "AM_View/Controls/Presets/AM_View_PresetManager.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_DesktopOpener.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFileFolder.h"
#include "presets/PresetFolder.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstring>
#include <exception>

namespace fs = boost::filesystem;

namespace {

// Both names address the preference that handleMenuCommand writes when an "On Open Expand to"
// entry is chosen. The stored value is the text from expansionLevelNames, not its index, so
// rewording a level there also changes what is stored.
constexpr char kExpansionGroup[] = "PresetManager";
constexpr char kExpansionKey[] = "Folder Expansion Level";
constexpr char kFolderIconGraphic[] = "BrowserIcon-FileFolder";
constexpr char kNewFolderText[] = "new";
// readExpansionLevel can answer 999 for "all levels", while the menu knows that level by its
// position, 5. showContextMenu maps one to the other when it sets the tick, so kAllLevelsIndex
// must stay the position of "all levels" in expansionLevelNames.
constexpr int32_t kAllLevels = 999;
constexpr int32_t kAllLevelsIndex = 5;

// Packs the command together with this control's menu family. handleMenuCommand unpacks both, and
// hands entries of another family to the base class.
int32_t tagOf(int32_t command)
{
    return AM_MenuTag::make(AM_View_PresetManager::MENU_FAMILY, command);
}

// Whether the list may run the commands that need its library: no database,
// or a ready one that is not scanning.
bool libraryUsable(const ModulePresetList* list)
{
    // A missing list passes as well, so a true answer does not promise that there is a list.
    // Commands still test for one before they use it.
    if (!list || !list->database) {
        return true;
    }
    if (list->databaseState() != 6) {
        return false;
    }
    const int64_t scan = list->database->storedScanState();
    return scan == 0 || scan == 3;
}

} // namespace

// The position in this list is the contract between menu and handler: entry i gets the command
// CMD_EXPANSION_LEVEL + i, and the handler subtracts the base again. "two down" is index 3, so it
// travels as CMD_EXPANSION_LEVEL + 3 and comes back as 3. The strings are static, so the title
// pointers given to the menu stay valid after showContextMenu returns.
const std::vector<std::string>& AM_View_PresetManager::expansionLevelNames()
{
    static const std::vector<std::string> names = {"none",     "top level only", "one down",
                                                   "two down", "three down",     "all levels"};
    return names;
}

AM_View_PresetManager::~AM_View_PresetManager()
{
    // openPrompt passes `this` along with the view manager, so a prompt may still refer to this
    // control when it goes away.
    if (viewMan) {
        viewMan->forgetTextInput(this);
    }
}

// Adds the entries to the view manager's root menu, 0, and returns what runMenu answers, or 0 when
// there is no view manager or building fails. The entries carry tags rather than callbacks;
// handleMenuCommand turns a tag back into a command.
int32_t AM_View_PresetManager::showContextMenu(const float point[2], int32_t modifiers, PresetFolder* folder)
{
    if (!viewMan) {
        return 0;
    }
    try {
        // The pointer serves while the menu is open and is reset first thing in handleMenuCommand.
        // The path is a copy of its own, so runCommand can find the folder even if the tree was
        // rebuilt and the pointer no longer holds.
        menuFolder = folder;
        menuFolderPath = folder ? folder->getPath() : std::string();
        invalidate();
        viewMan->openMenu(this, point, 0);
        const bool usable = libraryUsable(presetList);
        // Entries that cannot run stay in the menu: a true condition adds no flag, a false one
        // adds UNAVAILABLE.
        const auto needs = [](bool enabled) { return enabled ? 0u : AM_MenuTable::UNAVAILABLE; };
        // Null for no folder and also for a folder of another type, which makes both file manager
        // entries unavailable.
        auto* fileFolder = dynamic_cast<PresetFileFolder*>(folder);
        if (presetList && presetList->settings.consolidateLibrary.value) {
            // Refresh is marked HAS_ALTERNATE just in this branch, where its ALTERNATE partner is
            // added right after it. Without the consolidate setting it is a plain entry.
            viewMan->addMenuItem(0, tagOf(CMD_REFRESH), "Refresh", 0, needs(usable) | AM_MenuTable::HAS_ALTERNATE,
                                 nullptr);
            viewMan->addMenuItem(0, tagOf(CMD_CONSOLIDATE), "Consolidate Library", 0,
                                 needs(usable) | AM_MenuTable::ALTERNATE, folder);
        } else {
            viewMan->addMenuItem(0, tagOf(CMD_REFRESH), "Refresh", 0, needs(usable), nullptr);
        }
        viewMan->addMenuItem(0, tagOf(CMD_CREATE), "Create New...", 0,
                             needs(usable && folder && folder->canCreateChild()), folder);
        viewMan->addMenuItem(0, tagOf(CMD_RENAME), "Rename ...", 0, needs(usable && folder && folder->canRename()),
                             folder);
        viewMan->addMenuItem(0, tagOf(CMD_OPEN), "Open in File Manager", 0,
                             needs(usable && fileFolder) | AM_MenuTable::HAS_ALTERNATE, folder);
        viewMan->addMenuItem(0, tagOf(CMD_SHOW), "Show in File Manager", 0,
                             needs(usable && fileFolder) | AM_MenuTable::ALTERNATE, folder);
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        // The title doubles as the action's name: runCommand passes it to performMenuAction as it
        // stands. It lives in a local string, hence OWNED_TITLE below. The fallback text is seen
        // without a folder, when the entry is unavailable anyway.
        const std::string removeName = folder ? folder->getRemoveActionName() : std::string("Move to Trash");
        viewMan->addMenuItem(0, tagOf(CMD_REMOVE), removeName.c_str(), 0,
                             needs(usable && folder && folder->canRemove()) | AM_MenuTable::OWNED_TITLE, folder);
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        const int32_t levels = viewMan->addSubMenu(0, "On Open Expand to", 0, false);
        if (levels > 0) {
            // Without a list, the tick goes to index 1, "top level only".
            const int32_t level = presetList ? presetList->readExpansionLevel() : 1;
            const auto& names = expansionLevelNames();
            for (size_t i = 0; i < names.size(); ++i) {
                const auto index = static_cast<int32_t>(i);
                // Level 999 ticks index 5, level 3 ticks "two down", and a level such as 7, which
                // has no entry, ticks nothing.
                const bool checked = level == kAllLevels ? index == kAllLevelsIndex : level == index;
                viewMan->addMenuItem(levels, tagOf(CMD_EXPANSION_LEVEL + index), names[i].c_str(), 0,
                                     AM_MenuTable::checkable(checked), nullptr);
            }
        }
        if (folder) {
            // All of these entries share one command, so the title alone tells them apart and must
            // reach runCommand unchanged.
            const std::vector<std::string> extra = folder->getMenuEntries();
            if (!extra.empty()) {
                viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
                for (const std::string& entry : extra) {
                    viewMan->addMenuItem(0, tagOf(CMD_FOLDER_ACTION), entry.c_str(), 0, AM_MenuTable::OWNED_TITLE,
                                         folder);
                }
            }
        }
        // The switch is offered when the folder graphic can be found; without it there would be no
        // icon to show.
        if (presetList && viewMan->findGraphic(kFolderIconGraphic)) {
            viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
            viewMan->addMenuItem(0, tagOf(CMD_FOLDER_ICONS), "Show Folder Icons", 0,
                                 AM_MenuTable::checkable(presetList->settings.showFolderIcons.value), nullptr);
        }
        // Holding SUPER asks for the alternates, so Consolidate Library and Show in File Manager
        // are reached this way.
        return viewMan->runMenu((modifiers & AM_InputModifier::SUPER) ? AM_MenuTable::SHOW_ALTERNATES : 0, 0);
    } catch (const std::exception& exception) {
        logMessage("PresetManager %s: no menu: %s", name, exception.what());
        return 0;
    }
}

// Resets the menu's folder and redraws before anything else, whatever was chosen. Index 0 ends the
// menu without running a command.
bool AM_View_PresetManager::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                              const AM_MenuEntry& entry)
{
    if (menuFolder) {
        menuFolder = nullptr;
        invalidate();
    }
    if (index == 0) {
        menuFolderPath.clear();
        return true;
    }
    if (menuTag != 0 || AM_MenuTag(entry.tag).code() != MENU_FAMILY) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    const int32_t command = AM_MenuTag(entry.tag).value();
    // With six names the offsets 0 to 5 are accepted, which keeps the subtraction below inside the
    // list of names. Levels are handled here because they need no folder lookup.
    if (command >= CMD_EXPANSION_LEVEL &&
        command < CMD_EXPANSION_LEVEL + static_cast<int32_t>(expansionLevelNames().size())) {
        if (!presetList) {
            return false;
        }
        // Where the list reads it when a list is opened.
        presetList->editor.setPreference(kExpansionGroup, kExpansionKey,
                                         expansionLevelNames()[static_cast<size_t>(command - CMD_EXPANSION_LEVEL)].c_str());
        return true;
    }
    try {
        // An exception from a command ends in the log instead of passing into the menu code that
        // called. The path is cleared after success and failure alike, so a later command cannot
        // pick up this menu's folder.
        runCommand(command, entry);
    } catch (const std::exception& exception) {
        logMessage("PresetManager %s: command %d: %s", name, command, exception.what());
    }
    menuFolderPath.clear();
    return true;
}

void AM_View_PresetManager::runCommand(int32_t command, const AM_MenuEntry& entry)
{
    // The root is compared by its own path first; findByPath is asked for the folders below it. An
    // empty path means that the menu was opened without a folder.
    ModulePresetList* list = presetList;
    // The menu's folder again, by its tree path: a rebuild may have replaced it.
    PresetFolder* folder = list && !menuFolderPath.empty()
                               ? (menuFolderPath == list->rootFolder->getPath()
                                      ? list->rootFolder.get()
                                      : list->rootFolder->findByPath(menuFolderPath, false))
                               : nullptr;
    // The switch still runs after this message: Refresh and Show Folder Icons need no folder,
    // while the folder commands test for null and do nothing.
    if (!menuFolderPath.empty() && !folder) {
        logMessage("PresetManager %s: the folder '%s' is gone", name, menuFolderPath.c_str());
    }
    switch (command) {
    case CMD_REFRESH:
        if (list) {
            list->rescanPresets();
        }
        invalidate();
        return;
    case CMD_CONSOLIDATE:
        if (list && folder) {
            list->consolidatePresets({folder});
        }
        return;
    case CMD_CREATE:
        // The target is the directory on disk, because answerPrompt finds the parent with
        // findByDirectory. Renaming uses the tree path and findByPath instead; the two kinds of
        // target must not be mixed.
        if (auto* fileFolder = dynamic_cast<PresetFileFolder*>(folder)) {
            openPrompt(CREATE_REQUEST, fileFolder->getDirectory().string(), kNewFolderText, std::string());
        }
        return;
    case CMD_RENAME:
        if (folder) {
            // The prompt starts with the current name, so confirming it unchanged is possible and
            // answerPrompt has to recognise that case.
            openPrompt(RENAME_REQUEST, folder->getPath(), folder->getName(), std::string());
        }
        return;
    case CMD_OPEN:
    case CMD_SHOW:
        if (auto* fileFolder = dynamic_cast<PresetFileFolder*>(folder)) {
            const fs::path directory = fileFolder->getDirectory();
            // Caught here rather than in handleMenuCommand so that the log can name the directory.
            // Making the path absolute can itself throw.
            try {
                if (!revealInFileManager(fs::absolute(directory))) {
                    logMessage("PresetManager %s: the file manager did not show '%s'", name, directory.c_str());
                }
            } catch (const fs::filesystem_error& error) {
                logMessage("PresetManager %s: '%s' cannot be shown: %s", name, directory.c_str(), error.what());
            }
        }
        return;
    case CMD_REMOVE:
    case CMD_FOLDER_ACTION:
        if (folder && entry.title) {
            // Copied into a string of its own before the call, since the action can change the
            // tree and the menu entry should not be needed any more.
            const std::string action = entry.title;
            folder->performMenuAction(action, {}); // may delete the folder: nothing of it follows
        }
        invalidate();
        return;
    case CMD_FOLDER_ICONS:
        if (list) {
            list->setSetting(list->settings.showFolderIcons, !list->settings.showFolderIcons.value);
        }
        invalidate();
        return;
    default:
        logMessage("PresetManager %s: menu command %d is not known", name, command);
        return;
    }
}

// The request is kept in textRequests, and its answer comes back through answerPrompt. `target` is
// a directory for CREATE_REQUEST and a tree path for the other codes; `action` is read just for
// NAME_AFTER_DROP_REQUEST.
void AM_View_PresetManager::openPrompt(int32_t code, const std::string& target, const std::string& text,
                                       const std::string& action)
{
    if (viewMan) {
        textRequests.open(*viewMan, this, code, target, text, action);
    }
}

void AM_View_PresetManager::answerPrompt(int32_t value, void* data)
{
    // Taking the request moves its ownership here, so it is freed on each way out of this method.
    const std::unique_ptr<AM_PresetViewDrags::TextRequest> request = textRequests.take(data);
    if (!request) {
        logMessage("PresetManager %s: an answer without its prompt was dropped", name);
        return;
    }
    if (value != 0) {
        return; // no text came back: nothing is created, renamed or named
    }
    // The length is bounded by the buffer, so text that fills it without a terminator is still
    // read correctly.
    const std::string text(request->buffer.data(), strnlen(request->buffer.data(), request->buffer.size()));
    ModulePresetList* list = presetList;
    if (!list) {
        logMessage("PresetManager %s: no preset list; the answer was dropped", name);
        return;
    }
    try {
        if (request->code == CREATE_REQUEST) {
            // The tree may have changed while the prompt was open, so each branch looks its folder
            // up again before acting.
            auto* parent = dynamic_cast<PresetFileFolder*>(list->rootFolder->findByDirectory(request->target));
            if (!parent) {
                logMessage("PresetManager %s: the folder '%s' is gone; no folder was made", name,
                           request->target.c_str());
                return;
            }
            // An answer of nothing but white space makes no folder and shows no message.
            if (text.find_first_not_of(" \t\n\r\f\v") != std::string::npos) {
                list->createFolder(parent, text);
            }
        } else if (request->code == RENAME_REQUEST) {
            PresetFolder* folder = list->rootFolder->findByPath(request->target, false);
            if (!folder) {
                logMessage("PresetManager %s: the folder '%s' is gone; it was not renamed", name,
                           request->target.c_str());
                return;
            }
            const std::optional<std::string> trimmed = ModulePresetList::checkTypedName(text);
            // Skips blank answers and names that would not change. For a folder "Bass", the answer
            // "Bass" stops at the second test, and " Bass " stops at the third if checkTypedName
            // reduces it to "Bass". When checkTypedName gives no name, the raw text is compared,
            // so rename still receives the text and deals with it.
            if (text.find_first_not_of(" \t") != std::string::npos && text != folder->getName() &&
                trimmed.value_or(text) != folder->getName()) {
                folder->rename(text);
            }
        } else if (request->code == NAME_AFTER_DROP_REQUEST) {
            PresetFolder* folder = list->rootFolder->findByPath(request->target, false);
            if (!folder) {
                logMessage("PresetManager %s: the folder '%s' is gone; the dropped presets were not named", name,
                           request->target.c_str());
                return;
            }
            // The name becomes a folder of the tree: it is checked as every typed name.
            const std::optional<std::string> checked = ModulePresetList::checkTypedName(text);
            if (!checked) {
                list->editor.showMessageBox("Create Folder Error", "Creating folder failed\nThe name '" + text +
                                                                        "' can't be used.",
                                            {"OK"}, kPresetMessageError);
                return;
            }
            // The checked name is the action's one argument; actions started from the menu get an
            // empty list.
            folder->performMenuAction(request->action, {*checked});
        }
    } catch (const std::exception& exception) {
        logMessage("PresetManager %s: the answer was not taken: %s", name, exception.what());
    }
    invalidate();
}
