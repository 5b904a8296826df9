// ModulePresetList: what the folder tree and the preset views ask of the
// list: the database's announced state turned into the views' messages, the
// tree's expansion level and the rows of the folder tree.

#include "presets/ModulePresetList.h"

#include "AudioModulesFrame/AM_Preferences.h"
#include "ObjectLibrary/AM_FixedString.h"
#include "ObjectLibrary/AM_Logger.h"
#include "presets/PresetFileFolder.h"

#include <array>
#include <charconv>
#include <string_view>

namespace {

constexpr char kExpansionGroup[] = "PresetManager";
constexpr char kExpansionKey[] = "Folder Expansion Level";
// The order carries meaning: the first five names stand for the levels 0 to 4 by their index, and
// the last for kAllLevels. parseExpansionLevel relies on it, and the preference offers the names
// as its choices.
constexpr std::array<std::string_view, 6> kExpansionNames = {"none",     "top level only", "one down",
                                                             "two down", "three down",     "all levels"};
constexpr std::int32_t kAllLevels = 999;
constexpr char kJunkName[] = "Junk";
constexpr char kBrowserGroup[] = "PresetBrowser";

// The definition keeps a bare pointer into choices, so the vector passed in must outlive it and
// must not change afterwards.
PreferenceDefinition definition(const char* group, const char* name, const char* defaultValue, std::int32_t id,
                                const std::vector<FixedString32>& choices)
{
    PreferenceDefinition made;
    made.group = makeFixedString32(group);
    made.name = makeFixedString32(name);
    made.defaultValue = makeFixedString32(defaultValue);
    made.id = id;
    made.kind = 1;
    made.flag = 1;
    made.choices = choices.data();
    made.choiceCount = static_cast<std::int32_t>(choices.size());
    return made;
}

} // namespace

void ModulePresetList::handleDatabaseReady(AM_Presets::Database*, std::int32_t state, bool report)
{
    char* name = const_cast<char*>(longName.c_str());
    switch (state) {
    case 2:
    case 3:
    case 4:
        databaseBusy = true;
        // States 2, 3 and 4 reach the views as 0, 1 and 2.
        editor.broadcast(kPresetMessageDatabaseBusy, state - 2, name);
        break;
    case 5:
        databaseBusy = true;
        editor.broadcast(kPresetMessageDatabaseScanDue, 0, name);
        break;
    case 6:
        // Only the first ready state after a busy one rebuilds the tree. A repeated announcement
        // is at most passed on, and only when report asks for it.
        if (databaseBusy) {
            // Cleared before the work below, so that an exception there does not leave the list
            // marked as busy.
            databaseBusy = false;
            try {
                // The tree comes first, because the expansion level is set on its folders and the
                // selected folder is looked up in it.
                buildLocalFolders(false);
                applyExpansionLevel(readExpansionLevel());
                // The rebuilt tree and a ready database: the listing and the
                // current preset's entry (and so its id) again.
                if (!currentFolderPath.empty() && getSelectedFolder() == nullptr) {
                    // The selected folder is missing from the rebuilt tree, so the local folder
                    // takes its place. Without a local folder the old path stays.
                    if (PresetFileFolder* local = getLocalFolder())
                        currentFolderPath = local->getPath();
                }
                refreshCurrentFolder(false);
                if (!currentPresetPath.empty())
                    setCurrentPreset(currentPresetPath, currentPresetName, findItemByPath(currentPresetPath), false);
            } catch (const std::exception& exception) {
                logMessage("preset list %s: the ready database's folders were not read: %s", longName.c_str(),
                           exception.what());
            }
            // Sent even when the folders could not be read, since the views were told of the busy
            // state and need its end.
            editor.broadcast(kPresetMessageDatabaseReady, 0, name);
        } else if (report) {
            editor.broadcast(kPresetMessageDatabaseReady, 0, name);
        }
        break;
    default:
        break;
    }
}

// Accepts a name, matched exactly, or a plain number. "one down" gives 2, "3" gives 3, "7" and
// "all levels" give 999, while "3x", "-1" and an empty text give -1.
std::int32_t ModulePresetList::parseExpansionLevel(const std::string& text)
{
    for (std::size_t i = 0; i < kExpansionNames.size(); ++i) {
        if (text == kExpansionNames[i])
            return i < 5 ? static_cast<std::int32_t>(i) : kAllLevels;
    }
    std::int64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // A number too large for 64 bits still means all levels, unless it is negative. Calling
    // front() is fine here, as an empty text yields invalid_argument and never gets that far.
    if (text.empty() || error != std::errc() || stop != end || number < 0)
        return error == std::errc::result_out_of_range && text.front() != '-' ? kAllLevels : -1;
    return number > 4 ? kAllLevels : static_cast<std::int32_t>(number);
}

std::int32_t ModulePresetList::readExpansionLevel() const
{
    const std::string text = editor.getPreference(kExpansionGroup, kExpansionKey);
    // No stored preference means level 1, the same as the default "top level only".
    return text.empty() ? 1 : parseExpansionLevel(text);
}

// Opens folders down to the given level and closes the deeper ones. The root stays open at any
// level, and setExpanded is called only for folders whose state changes.
void ModulePresetList::applyExpansionLevel(std::int32_t level)
{
    rootFolder->expanded = true;
    forEachFolder(rootFolder.get(), [level](PresetFolder* folder) {
        if (!folder->isRoot() && folder->expanded != (folder->level <= level))
            folder->setExpanded(folder->level <= level);
    });
}

const std::vector<PreferenceDefinition>& ModulePresetList::viewPreferenceDefinitions()
{
    // This list and noYes are static because the definitions point into them. The returned
    // reference stays valid across calls.
    static const std::vector<FixedString32> levels = [] {
        std::vector<FixedString32> names;
        for (const std::string_view name : kExpansionNames)
            names.push_back(makeFixedString32(name));
        return names;
    }();
    static const std::vector<FixedString32> noYes = {makeFixedString32("NO"), makeFixedString32("YES")};
    static const std::vector<PreferenceDefinition> definitions = [] {
        // A freshly made Settings supplies the defaults, so the definitions don't depend on what a
        // list is currently set to.
        const Settings defaults;
        std::vector<PreferenceDefinition> made = {
            definition(kExpansionGroup, kExpansionKey, "top level only", 1, levels)};
        const auto yesNo = [&](const char* key, bool on) {
            made.push_back(definition(kBrowserGroup, key, AM_PresetListSetting::optionText(on), 0, noYes));
        };
        const auto setting = [&](const AM_PresetListSetting& kept) { yesNo(kept.key, kept.defaultValue); };
        // The library's twelve switches, in the order the preferences menu
        // lists them; the list itself keeps six of them as settings.
        setting(defaults.showJunk);
        setting(defaults.showEmptyFolders);
        setting(defaults.showTagsInPresetInfo);
        setting(defaults.showPresetInfo);
        yesNo("Always Save Into User Folder", true);
        yesNo("Generational Save", false);
        yesNo("Duplicate Names Folder", false);
        yesNo("Scan On Startup", true);
        yesNo("Profile Preset Scan", false);
        yesNo("Slow Preset Scan", false);
        setting(defaults.showFolderIcons);
        setting(defaults.consolidateLibrary);
        return made;
    }();
    return definitions;
}

// Null when no display root is set or its path is not in the tree; collectDisplayedItems then
// returns no rows.
PresetFolder* ModulePresetList::getDisplayRootFolder()
{
    if (displayRootPath.empty())
        return nullptr;
    if (displayRootPath == rootFolder->getPath())
        return rootFolder.get();
    return rootFolder->findByPath(displayRootPath, false);
}

// The rows point into the tree without owning its folders, so they must not be used once those are
// gone. The call can also change the tree, by opening the display root.
std::vector<ModulePresetList::DisplayedFolder> ModulePresetList::collectDisplayedItems(bool allFolders)
{
    std::vector<DisplayedFolder> rows;
    PresetFolder* displayRoot = getDisplayRootFolder();
    if (displayRoot == nullptr)
        return rows;
    // The walk lists the children of its start folder whether that is open or not, so the folder's
    // state is made to match.
    if (!displayRoot->expanded)
        displayRoot->setExpanded(true);
    const bool showJunk = settings.showJunk.value;
    const auto hidden = [showJunk](const PresetFolder* folder) { return !showJunk && folder->name == kJunkName; };
    // Pre-order below `start`: a folder, then its children when it is
    // expanded (always with allFolders). A hidden "Junk" leaves out its
    // subtree too, as the browser never shows what lies inside it.
    const auto walk = [&](PresetFolder* start, std::int32_t baseLevel) {
        // A stack replaces recursion. Children go on it in reverse so that they come off in order:
        // of A and B, A is taken first, then A's open children, then B.
        std::vector<PresetFolder*> pending;
        for (auto child = start->children.rbegin(); child != start->children.rend(); ++child)
            pending.push_back(child->get());
        while (!pending.empty()) {
            PresetFolder* folder = pending.back();
            pending.pop_back();
            if (hidden(folder))
                continue;
            // Levels count from the display root: with that at level 2, its children at level 3
            // become rows of level 1.
            rows.push_back({folder->level - baseLevel, folder});
            if (folder->expanded || allFolders) {
                for (auto child = folder->children.rbegin(); child != folder->children.rend(); ++child)
                    pending.push_back(child->get());
            }
        }
    };
    walk(displayRoot, displayRoot->level);
    // A display root below the real root is followed by the other top-level folders, with base 0
    // so that they keep their own levels.
    if (displayRoot->level > 0) {
        for (const auto& child : rootFolder->children) {
            PresetFolder* top = child.get();
            bool onPath = false;
            // The climb starts at the display root itself, so a top-level folder that is or holds
            // it is not listed here again.
            for (PresetFolder* up = displayRoot; up != nullptr; up = up->parent)
                onPath = onPath || up == top;
            if (onPath || dynamic_cast<PresetFileFolder*>(top) != nullptr || hidden(top))
                continue;
            rows.push_back({top->level, top});
            if (top->expanded || allFolders)
                walk(top, 0);
        }
    }
    return rows;
}
