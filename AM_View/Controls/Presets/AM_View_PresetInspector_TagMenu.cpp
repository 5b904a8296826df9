// The preset inspector's tag menu: the right click on a tag item or a tag
// section's header, the tag edits it offers (through the list's guarded
// operations) and the search it makes of the preset's tags; and the group
// text written back through the ports after an edit.

#include "AM_View/Controls/Presets/AM_View_PresetInspector.h"

#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Presets/AM_View_TagFilter.h"
#include "AM_View/Controls/Buttons/AM_StateButton.h"
#include "AM_View/Controls/Text/AM_View_Header.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_SearchLanguage.h"
#include "presets/AM_TagModel.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetSearchFolder.h"

#include <algorithm>
#include <cstdio>

namespace {

// Holds just the opening quote. menuForTag() adds the tag's name and the closing quote, so "Warm"
// gives Remove Tag 'Warm'.
constexpr char kRemoveTitlePrefix[] = "Remove Tag '";
constexpr char kCreateSearchTitle[] = "Create Search from Tags";
// Compared with a group's name in writeBackTagGroup(), so the spelling has to match the one in the
// tag description.
constexpr char kFeatures[] = "Features";

// Reads an id attached to a control as user data. The pointer form of any_cast yields null on a
// type mismatch instead of throwing, so an entry stored as another type, an int32_t for instance,
// counts as missing just like an absent key.
std::optional<int64_t> storedId(const AM_UserDataMixIn& holder, const char* key)
{
    const boost::any* stored = holder.findUserData(key);
    const int64_t* id = stored ? boost::any_cast<int64_t>(stored) : nullptr;
    return id ? std::optional<int64_t>(*id) : std::nullopt;
}

// Linear search that returns a pointer into tags.groups, so the result is good only while that
// container is left unchanged. Null means that no group has the id.
const AM_Tags::TagGroup* groupWithId(const AM_Tags::Description& tags, int64_t id)
{
    for (const AM_Tags::TagGroup& group : tags.groups) {
        if (group.id == id) {
            return &group;
        }
    }
    return nullptr;
}

// The states in which this code reads preset data. Editing is stricter: menuForTag() wants state
// 6, so in states 2 and 3 the menu can show a preset's tags but marks the edits unavailable.
bool isUsableState(int32_t state)
{
    return state == 2 || state == 3 || state == 6;
}

} // namespace

// Returns true for a tag item and for the three section headers even when no menu opens, for
// example when an id is missing, and false for other controls.
bool AM_View_PresetInspector::controlContextMenu(AM_ViewControl* control, const float point[2], int32_t modifiers)
{
    if (auto* item = dynamic_cast<AM_StateButton::Control*>(control)) {
        const std::optional<int64_t> tagId = storedId(*item, "TagID");
        const std::optional<int64_t> groupId = storedId(*item, "TagGroupID");
        // Both ids are needed: the tag's for the remove entry, the group's for the list of tags
        // below it.
        if (!tagId || !groupId) {
            logMessage("preset inspector: a tag item without its tag or group id was right-clicked");
            return true;
        }
        menuForTag(point, modifiers, item->text, tagId, *groupId);
        return true;
    }
    // The null test keeps a null control from matching a section pointer that is itself null. The
    // match is also what justifies the static_cast to a header below.
    if (control && (control == categoriesSection || control == featuresSection || control == characterSection)) {
        const std::optional<int64_t> groupId = storedId(*static_cast<AM_View_Header*>(control), "TagGroupID");
        if (groupId) {
            // A header stands for a whole group, so no tag id is passed and menuForTag() leaves
            // out the remove entry.
            menuForTag(point, modifiers, std::string(), std::nullopt, *groupId);
        }
        return true;
    }
    return false;
}

void AM_View_PresetInspector::menuForTag(const float point[2], int32_t modifiers, const std::string& tagName,
                                         std::optional<int64_t> tagId, int64_t groupId)
{
    (void)modifiers;
    ModulePresetList* list = presetList();
    if (!list || !list->currentPresetId || !viewMan) {
        return;
    }
    AM_Menu::Menu menu(viewMan);
    // Outside state 6 the entries stay in the menu but carry the UNAVAILABLE flag; OR-ing in 0
    // leaves a ready entry's flags as they were.
    const bool ready = list->database && list->databaseState() == 6;
    const uint32_t unavailable = ready ? 0u : AM_MenuTable::UNAVAILABLE;
    if (tagId) {
        const int64_t id = *tagId;
        AM_Menu::Action* remove =
            menu.addAction(kRemoveTitlePrefix + tagName + "'", [this, id] { removeTagFromCurrentPreset(id); });
        remove->flags |= unavailable;
        menu.addSeparator();
    }
    AM_Menu::Action* search = menu.addAction(kCreateSearchTitle, [this] { handleCreateSearchFromTags(); });
    search->flags |= unavailable;
    menu.addSeparator();

    // Stays empty when the database cannot be read. The group's tags are then still listed, but
    // unchecked and unavailable.
    std::optional<AM_Presets::MetaData> stored;
    if (list->database && isUsableState(list->databaseState())) {
        stored = list->presetMetaData(*list->currentPresetId);
    }
    const AM_Tags::Description* tags = description();
    const AM_Tags::TagGroup* group = tags ? groupWithId(*tags, groupId) : nullptr;
    if (group) {
        const std::vector<const AM_Tags::TagGroup*> subGroups = tags->subGroupsOfGroup(*group);
        // Three layouts: a group without subgroups lists its own tags; with displaysGroups set,
        // each subgroup gets a submenu; otherwise the tags of all subgroups go into this one menu,
        // titled by copyTagName() because no submenu tells them apart.
        if (subGroups.empty()) {
            addGroupItemsToMenu(menu, *tags, stored, group->id, ready, false);
        } else if (tags->displaysGroups) {
            for (const AM_Tags::TagGroup* subGroup : subGroups) {
                size_t count = 0;
                if (stored) {
                    const auto found = stored->tags.find(subGroup->id);
                    count = found != stored->tags.end() ? found->second.size() : 0;
                }
                // The count is the number of the preset's tags in this subgroup, so a subgroup
                // "Bass" with two of them reads "Bass (2)". 64 bytes hold the longest count, 20
                // digits for a 64 bit value.
                char title[64];
                std::snprintf(title, sizeof title, " (%lu)", static_cast<unsigned long>(count));
                AM_Menu::Menu* sub = menu.addSubMenu(subGroup->name + title);
                addGroupItemsToMenu(*sub, *tags, stored, subGroup->id, ready, false);
            }
        } else {
            for (const AM_Tags::TagGroup* subGroup : subGroups) {
                addGroupItemsToMenu(menu, *tags, stored, subGroup->id, ready, true);
            }
        }
    }
    // Owned by the inspector: the view manager drops the menu (and the
    // callbacks that reach the inspector) when the inspector goes.
    viewMan->openMenu(this, point, 0);
    viewMan->popupMenu(menu, 0);
}

// Adds one checkable entry per tag of the group. Whether an entry adds or removes its tag is fixed
// here from the stored metadata, not looked up again when it is chosen.
void AM_View_PresetInspector::addGroupItemsToMenu(AM_Menu::Menu& menu, const AM_Tags::Description& tags,
                                                  const std::optional<AM_Presets::MetaData>& stored, int64_t groupId,
                                                  bool ready, bool alternativeNames)
{
    const AM_Tags::TagGroup* group = groupWithId(tags, groupId);
    if (!group) {
        return;
    }
    const std::vector<int64_t>* carriedIds = nullptr;
    if (stored) {
        const auto found = stored->tags.find(groupId);
        carriedIds = found != stored->tags.end() ? &found->second : nullptr;
    }
    for (const AM_Tags::Tag& tag : group->tags) {
        const int64_t id = tag.id;
        const bool carried =
            carriedIds && std::find(carriedIds->begin(), carriedIds->end(), id) != carriedIds->end();
        const std::string title = alternativeNames ? AM_Tags::Description::copyTagName(tag) : tag.name;
        AM_Menu::Action* action =
            carried ? menu.addAction(title, [this, id] { removeTagFromCurrentPreset(id); })
                    : menu.addAction(title, [this, id] { addTagToCurrentPreset(id); });
        action->flags |= AM_MenuTable::checkable(carried);
        if (!stored || !ready) {
            action->flags |= AM_MenuTable::UNAVAILABLE;
        }
    }
}

// tagChangeRunning is true just while the list carries out the edit, so code reached from that
// call can tell that the inspector started it. Afterwards the tag is noted and a refresh marked as
// pending; no port is written here.
void AM_View_PresetInspector::removeTagFromCurrentPreset(int64_t tagId)
{
    ModulePresetList* list = presetList();
    if (!list || !list->currentPresetId) {
        return;
    }
    tagChangeRunning = true;
    list->removeTagFromPreset(*list->currentPresetId, tagId, 2);
    tagChangeRunning = false;
    refreshPending = true;
    changedTagId = tagId;
}

// Keeps the same order as removeTagFromCurrentPreset(): flag up, edit, flag down, then the pending
// refresh with its tag.
void AM_View_PresetInspector::addTagToCurrentPreset(int64_t tagId)
{
    ModulePresetList* list = presetList();
    if (!list || !list->currentPresetId) {
        return;
    }
    tagChangeRunning = true;
    list->setTagOnPreset(*list->currentPresetId, tagId, 2);
    tagChangeRunning = false;
    refreshPending = true;
    changedTagId = tagId;
}

// Gathers the preset's tag ids from all groups into one search, adds it to the history and selects
// the folder that shows it. A preset without tags still reaches addTagSearchToHistory(), with an
// empty list.
void AM_View_PresetInspector::handleCreateSearchFromTags()
{
    ModulePresetList* list = presetList();
    if (list && list->currentPresetId && list->database && isUsableState(list->databaseState())) {
        const std::optional<AM_Presets::MetaData> stored = list->presetMetaData(*list->currentPresetId);
        std::vector<int64_t> searchTags;
        if (stored) {
            for (const auto& [group, ids] : stored->tags) {
                searchTags.insert(searchTags.end(), ids.begin(), ids.end());
            }
            if (!stored->tags.empty()) {
                const int64_t first = stored->tags.begin()->first;
                const AM_Tags::Description* tags = description();
                const AM_Tags::TagGroup* group = tags ? groupWithId(*tags, first) : nullptr;
                // Just a subgroup, one with a parent, is announced for opening, and just the first
                // group in the map's order.
                if (group && group->parent && viewMan) {
                    char* moduleName = const_cast<char*>(list->shortName.c_str());
                    if (AM_ViewControl* root = viewMan->getRootView()) {
                        root->broadcast(0, AM_ControlMessage::OPEN_SUBGROUP, static_cast<int32_t>(first),
                                        moduleName);
                    } else {
                        viewMan->broadcast(0, AM_ControlMessage::OPEN_SUBGROUP, static_cast<int32_t>(first),
                                           moduleName);
                    }
                }
            }
        }
        // The scope: the display root's presets, none at the library's root.
        std::string scope;
        // An empty display root gives "*" when there is a root folder. A root such as "/Pads"
        // gives "/Pads*", and a path that resolves to the library's root leaves the scope empty.
        const std::string& displayRoot = list->displayRootPath;
        if (!displayRoot.empty()) {
            if (list->getDisplayRootFolder() != list->rootFolder.get()) {
                scope = displayRoot + "*";
            }
        } else if (list->rootFolder) {
            scope = "*";
        }
        if (const std::shared_ptr<AM_Presets::SearchItem> item = list->addTagSearchToHistory(searchTags, scope)) {
            // The folder is matched by the item's ID, not by the item's address.
            const int64_t itemId = item->ID;
            PresetFolder* found = list->rootFolder->visit([itemId](PresetFolder* folder) {
                auto* searchFolder = dynamic_cast<PresetSearchItemFolder*>(folder);
                return searchFolder && searchFolder->item && searchFolder->item->ID == itemId;
            });
            list->setSelectedFolder(found, true);
        }
    }
    // Reached even when no search was made, so the focus is dropped either way.
    if (viewMan) {
        viewMan->setFocusControl(nullptr);
    }
}

void AM_View_PresetInspector::writeBackTagGroup(int64_t tagId)
{
    ModulePresetList* list = presetList();
    if (!list || !list->database || !isUsableState(list->databaseState())) {
        return;
    }
    const AM_Tags::Description& tags = list->database->tagDescription();
    const AM_Tags::TagGroup* group = tags.groupOfTag(tagId);
    if (!group) {
        return;
    }
    std::optional<AM_Presets::MetaData> stored;
    if (list->currentPresetId) {
        stored = list->presetMetaData(*list->currentPresetId);
    }
    const auto idsOf = [&stored](int64_t groupId) {
        std::vector<int64_t> ids;
        if (stored) {
            const auto found = stored->tags.find(groupId);
            if (found != stored->tags.end()) {
                ids = found->second;
            }
        }
        return ids;
    };
    std::vector<int64_t> ids;
    // A group with a parent shares one text with its siblings. If the tag's group has parent 5,
    // the ids of all groups with parent 5 are joined, its own included; otherwise its own ids are
    // enough.
    if (group->parent) {
        for (const AM_Tags::TagGroup& sibling : tags.groups) {
            if (sibling.parent && *sibling.parent == *group->parent) {
                const std::vector<int64_t> own = idsOf(sibling.id);
                ids.insert(ids.end(), own.begin(), own.end());
            }
        }
    } else {
        ids = idsOf(group->id);
    }
    const std::string text = tags.tagNames(ids);
    // The parent is tested first, so a subgroup goes to the category port whatever its name. A top
    // group not called "Features" falls through to the character port.
    const int32_t port = group->parent ? PORT_CATEGORY : group->name == kFeatures ? PORT_FEATURES : PORT_CHARACTER;
    setPortValue(port, text.c_str());
}
