// Tag, untagged and duplicate-name folders.

#include "presets/PresetTagFolder.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetQueryBuilders.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetLibraryDrops.h"

#include <algorithm>
#include <limits>

namespace fs = boost::filesystem;
using namespace AM_LibraryDrop;

namespace {

// The tag ids a change of `tagId` within its group clears first: its
// group's range, or for a tag of a sub-group the ranges of all sub-groups
// of the parent group. None when no group holds the id.
std::optional<std::pair<std::int64_t, std::int64_t>> changeRange(const AM_Tags::Description& tags,
                                                                  std::int64_t tagId)
{
    // Looks for the group that holds the tag; without one the caller gets no range, and the tag is
    // set without clearing others first.
    const AM_Tags::TagGroup* group = tags.groupOfTag(tagId);
    if (group == nullptr)
        return std::nullopt;
    // A group without a parent stands alone: choosing one of its tags replaces only tags of the
    // same group.
    if (!group->parent)
        return std::make_pair(group->firstTagId, group->lastTagId);
    const auto parent = std::find_if(tags.groups.begin(), tags.groups.end(), [&](const AM_Tags::TagGroup& candidate) {
        return candidate.id == *group->parent;
    });
    // The parent id names no known group, so the tag's own group is the widest range that can be
    // told.
    if (parent == tags.groups.end())
        return std::make_pair(group->firstTagId, group->lastTagId);
    // Sub-groups without tags hold an empty range and widen nothing.
    std::int64_t first = std::numeric_limits<std::int64_t>::max();
    // The limits start the wrong way round so that the first sub-group with tags replaces both.
    // Sub-groups of 100 to 149 and 200 to 249 give 100 to 249, which takes in the ids between them
    // too.
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    for (const AM_Tags::TagGroup* sub : tags.subGroupsOfGroup(*parent)) {
        if (sub->tags.empty())
            continue;
        first = std::min(first, sub->firstTagId);
        last = std::max(last, sub->lastTagId);
    }
    return std::make_pair(first, last);
}

// The folder's presets and their count by the query sqlFor builds for the
// folder's list; none without a usable database.
template <class SqlFor>
std::vector<PresetListItem> listRows(PresetFolder& folder, SqlFor sqlFor)
{
    // This test comes before sqlFor is called, because the builders of PresetDoubleNameFolder use
    // the list without testing it.
    AM_Presets::Database* database = usableDatabase(folder);
    if (database == nullptr)
        return {};
    const std::string sql = sqlFor(folder.getModulePresetList());
    AM_Presets::PresetList rows;
    try {
        rows = database->queryPresetList(sql, &compareNamesForDisplay);
    } catch (const std::exception& exception) {
        // A failed query leaves the folder empty and goes to the log; the exception does not reach
        // the browser.
        logMessage("preset folder '%s': listing failed: %s", folder.name.c_str(), exception.what());
        return {};
    }
    return buildPresetList(rows, &folder, {});
}

// Here sqlFor has to build a statement that yields one integer. It should select by the same
// conditions as the folder's list query, or the number in the name and the presets shown drift
// apart.
template <class SqlFor>
std::int32_t countQueryRows(PresetFolder& folder, SqlFor sqlFor)
{
    AM_Presets::Database* database = usableDatabase(folder);
    if (database == nullptr)
        return 0;
    const std::string sql = sqlFor(folder.getModulePresetList());
    try {
        return database->queryInt(sql);
    } catch (const std::exception& exception) {
        logMessage("preset folder '%s': counting failed: %s", folder.name.c_str(), exception.what());
        return 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Tag folders

PresetTagFolder::PresetTagFolder(const AM_Tags::Tag& tag, bool alternativeName)
    : PresetFolderWithCountInName(alternativeName && !tag.alternativeNames.empty() ? tag.alternativeNames.front()
                                                                                     : tag.name),
      tagId(tag.id)
{
}

DropAction PresetTagFolder::getDropActions(const AM_Clipboard::DropContext& context)
{
    DropAction answer = PresetFolder::getDropActions(context);
    ModulePresetList* list = getModulePresetList();
    // Each step gives nothing when the one before it did, so a non-null paths proves that list and
    // kind are there too. The code below relies on that when it dereferences list.
    const std::optional<std::int32_t> kind = list ? presetItemKind(*list) : std::nullopt;
    const AM_Clipboard::Item* presets = kind ? findItem(context, *kind) : nullptr;
    const std::vector<std::string>* paths = presets ? pathsOf(*presets) : nullptr;
    if (paths == nullptr)
        return answer;
    const std::int32_t count = countAcceptedPaths(*list, *paths, &isVisibleZ2oFile);
    if (count == 0)
        return answer;
    // Stays 0 without a usable database; the dropped presets are then all offered as if none had
    // the tag.
    std::int32_t tagged = 0;
    if (AM_Presets::Database* database = usableDatabase(*this)) {
        try {
            for (const fs::path& file : acceptedFiles(*list, *paths, &isVisibleZ2oFile)) {
                // A file the database does not know has no id and counts as not tagged yet.
                const std::optional<std::int64_t> id = implOf(*database).getPresetIDForPath(file);
                if (id && implOf(*database).hasTag(*id, tagId))
                    ++tagged;
            }
        } catch (const std::exception& exception) {
            logMessage("preset folder '%s': %s", name.c_str(), exception.what());
        }
    }
    // Nothing would change, so the drop is refused by setting the operation to 0, with a label
    // that tells why. With 3 presets dropped this needs all 3 to have the tag.
    if (tagged >= count) {
        context.operation = 0;
        answer.extra = 0;
        answer.label = count == 1 ? "Preset has already Tag %1" : "Presets have already Tag %1";
        answer.labelArgument = getClipboardName();
        return answer;
    }
    // Counts only the presets that would change: with 5 dropped and 2 already tagged, 3 are added.
    answer.action += count - tagged;
    const bool mayChange = (context.allowedOperations & kAssignOperation) != 0;
    const bool mayAdd = (context.allowedOperations & kAddTagOperation) != 0;
    std::int32_t operation = 0;
    if (tagged != 0)
        operation = mayAdd ? kAddTagOperation : 0; // changing is not offered when some have the tag
    else if ((context.heldKeys & kToggleKey) != 0)
        operation = mayChange ? kAssignOperation : mayAdd ? kAddTagOperation : 0;
    else
        operation = mayAdd ? kAddTagOperation : mayChange ? kAssignOperation : 0;
    chooseOperation(context, answer, operation);
    // With no operation possible, the label stays as the base class and chooseOperation left it.
    if (operation != 0) {
        answer.label = operation == kAssignOperation ? "Change Tag To %1" : "Add Tag %1";
        answer.labelArgument = getClipboardName();
    }
    return answer;
}

bool PresetTagFolder::drop(const AM_Clipboard::DropContext& context)
{
    ModulePresetList* list = getModulePresetList();
    const std::optional<std::int32_t> kind = list ? presetItemKind(*list) : std::nullopt;
    const AM_Clipboard::Item* presets = kind ? findItem(context, *kind) : nullptr;
    const std::vector<std::string>* paths = presets ? pathsOf(*presets) : nullptr;
    if (paths == nullptr)
        return false;
    std::optional<std::pair<std::int64_t, std::int64_t>> clearFirst;
    // The operation chosen while dragging decides here. A change first clears the range of the
    // tag's group; an add leaves clearFirst empty, so the presets keep their other tags.
    if (context.operation == kAssignOperation && list->database)
        clearFirst = changeRange(implOf(*list->database).tags, tagId);
    return list->setTagOnPaths(*paths, tagId, clearFirst) > 0;
}

std::string PresetTagFolder::getPresetActionLabel()
{
    return "Remove Tag '" + name + "'";
}

void PresetTagFolder::performPresetAction(const std::vector<const PresetListItem*>& items)
{
    // Takes away this folder's tag only. A folder outside a rooted tree has no list and does
    // nothing.
    if (ModulePresetList* list = getModulePresetList())
        list->removeTagFromPresets(items, tagId, 2);
}

const char* PresetTagFolder::getIconName()
{
    return "BrowserIcon-TagsFolder";
}

std::vector<PresetFolder*> PresetTagFolder::getChildren()
{
    // Leaves out the child folders that need not be shown; they stay in children, which still owns
    // them. The pointers returned are good only as long as those children live.
    std::vector<PresetFolder*> shown;
    for (const auto& child : children) {
        if (child->needsUpdate())
            shown.push_back(child.get());
    }
    return shown;
}

std::int32_t PresetTagFolder::getPresetCount()
{
    // Takes the same tag, junk setting, display root and slot choice as getPresetList. Change them
    // together, or the count no longer fits the list.
    return countQueryRows(*this, [this](const ModulePresetList* list) {
        return AM_Presets::buildTaggedPresetCountQuery(tagId, showsJunk(list), displayRoot(list),
                                                       AM_Presets::ProgramSlots::leftOut);
    });
}

std::vector<PresetListItem> PresetTagFolder::getPresetList()
{
    return listRows(*this, [this](const ModulePresetList* list) {
        return AM_Presets::buildTaggedPresetListQuery(tagId, showsJunk(list), displayRoot(list),
                                                      AM_Presets::ProgramSlots::leftOut);
    });
}

void PresetTagFolder::update()
{
    PresetFolderWithCountInName::update();
    // Walks children and not getChildren(), so hidden child folders are updated as well. Those
    // without a pending update are skipped, which spares their count queries.
    for (const auto& child : children) {
        if (child->updatePending)
            child->update();
    }
}

void PresetTagFolder::refresh()
{
    PresetFolderWithCountInName::refresh();
    markCountStale(*this);
}

void PresetTagFolder::onDatabaseReady()
{
    markCountStale(*this);
}

void PresetTagFolder::onTagsChanged(std::int32_t)
{
    // The argument is ignored: a change of another tag also makes this folder count again.
    markCountStale(*this);
}

void PresetTagFolder::onDisplayRootChanged()
{
    markCountStale(*this);
}

void PresetTagFolder::onPresetListChanged()
{
    markCountStale(*this);
}

std::optional<std::int32_t> PresetTagFolder::getTagID()
{
    // Tag ids are held in 64 bits but handed out in 32, so they have to fit.
    // PresetSearchItemFolder::searchScope uses the result to narrow a search when this folder is
    // the display root.
    return static_cast<std::int32_t>(tagId);
}

// ---------------------------------------------------------------------------
// "[no Tags]"

const char* const PresetUntaggedFolder::kCondition =
    "p.presetID NOT IN (SELECT DISTINCT m.presetID FROM tagMap m WHERE m.tagID > 19999 )";

PresetUntaggedFolder::PresetUntaggedFolder() : PresetFolderWithCountInName("[no Tags]")
{
    draggable = false;
}

DropAction PresetUntaggedFolder::getDropActions(const AM_Clipboard::DropContext& context)
{
    DropAction answer = PresetFolder::getDropActions(context);
    ModulePresetList* list = getModulePresetList();
    const std::optional<std::int32_t> kind = list ? presetItemKind(*list) : std::nullopt;
    const AM_Clipboard::Item* presets = kind ? findItem(context, *kind) : nullptr;
    const std::vector<std::string>* paths = presets ? pathsOf(*presets) : nullptr;
    AM_Presets::Database* database = usableDatabase(*this);
    // Unlike a tag folder, this one offers nothing without a database, because it could not tell
    // whether there are tags to remove.
    if (paths == nullptr || database == nullptr || countAcceptedPaths(*list, *paths, &isVisibleZ2oFile) == 0)
        return answer;
    std::int32_t tagged = 0;
    try {
        for (const fs::path& file : acceptedFiles(*list, *paths, &isVisibleZ2oFile)) {
            const std::optional<std::int64_t> id = implOf(*database).getPresetIDForPath(file);
            // Presets without tags and files the database does not know are passed over, as the
            // drop would change nothing for them.
            if (id && implOf(*database).countTags(*id) > 0)
                ++tagged;
        }
    } catch (const std::exception& exception) {
        logMessage("preset folder '%s': %s", name.c_str(), exception.what());
        // A count broken off halfway is thrown away, and the base class's answer stands.
        return answer;
    }
    if (tagged == 0)
        return answer;
    // Of 4 dropped presets with 1 tagged, only that 1 is counted.
    answer.action += tagged;
    chooseOperation(context, answer, kAssignOperation);
    answer.label = "Remove All Tags";
    return answer;
}

bool PresetUntaggedFolder::drop(const AM_Clipboard::DropContext& context)
{
    ModulePresetList* list = getModulePresetList();
    const std::optional<std::int32_t> kind = list ? presetItemKind(*list) : std::nullopt;
    const AM_Clipboard::Item* presets = kind ? findItem(context, *kind) : nullptr;
    const std::vector<std::string>* paths = presets ? pathsOf(*presets) : nullptr;
    if (paths == nullptr)
        return false;
    // The range is open at the top, so it takes in every id from kFirstTagId upwards, whichever
    // group the tag belongs to.
    return list->clearTagGroupOnPaths(*paths, AM_Tags::kFirstTagId, std::numeric_limits<std::int64_t>::max(), 2) > 0;
}

const char* PresetUntaggedFolder::getIconName()
{
    return "BrowserIcon-UntaggedFolder";
}

std::int32_t PresetUntaggedFolder::getPresetCount()
{
    return countQueryRows(*this, [](const ModulePresetList* list) {
        // kCondition looks only at mappings with ids above 19999. A preset whose mappings all have
        // lower ids therefore still counts as untagged. The list query below uses the same
        // condition.
        return AM_Presets::buildPresetCountQuery(kCondition, showsJunk(list), displayRoot(list),
                                                 AM_Presets::ProgramSlots::leftOut);
    });
}

std::vector<PresetListItem> PresetUntaggedFolder::getPresetList()
{
    return listRows(*this, [](const ModulePresetList* list) {
        return AM_Presets::buildPresetListQuery(kCondition, showsJunk(list), displayRoot(list),
                                                AM_Presets::ProgramSlots::leftOut);
    });
}

void PresetUntaggedFolder::refresh()
{
    PresetFolderWithCountInName::refresh();
    markCountStale(*this);
}

void PresetUntaggedFolder::onDatabaseReady()
{
    markCountStale(*this);
}

void PresetUntaggedFolder::onTagsChanged(std::int32_t)
{
    markCountStale(*this);
}

void PresetUntaggedFolder::onDisplayRootChanged()
{
    markCountStale(*this);
}

void PresetUntaggedFolder::onPresetListChanged()
{
    markCountStale(*this);
}

// ---------------------------------------------------------------------------
// "Duplicate Names"

PresetDoubleNameFolder::PresetDoubleNameFolder() : PresetFolderWithCountInName("Duplicate Names")
{
    draggable = false;
}

// Both statements share one filter and differ in what they select. With "Pad" in /Local/A and
// /Local/B and "Bass" only in /Local/A, an empty root finds both "Pad" presets and no "Bass"; the
// root /Local/A finds neither, as "Pad" occurs only once below it.
std::string PresetDoubleNameFolder::buildQuery(const std::string& root, bool list)
{
    // The limit on m.tagID belongs in the join: in the WHERE clause it would drop presets without
    // such a mapping, whose m.tagID is NULL. A preset with two such mappings gives two rows here
    // but is counted once, as the count has no join.
    std::string sql = list ? "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN "
                             "main.tagMap m ON m.presetID = p.presetID AND m.tagID < 10000 WHERE "
                           : "SELECT COUNT(p.presetID) FROM main.presets p WHERE ";
    // The path filter is needed twice. This one keeps presets outside the root out of the result;
    // the one on d.path keeps them from making a name count as a duplicate.
    if (!root.empty())
        sql += AM_Presets::buildPathFilter(root, "p.path") + " AND ";
    sql += "p.name IN (SELECT d.name FROM main.presets d ";
    if (!root.empty())
        sql += "WHERE " + AM_Presets::buildPathFilter(root, "d.path") + " ";
    sql += "GROUP BY d.name HAVING COUNT(*) > 1)";
    sql += list ? " ORDER BY p.name COLLATE NOCASE;" : ";";
    return sql;
}

const char* PresetDoubleNameFolder::getIconName()
{
    return "BrowserIcon-SearchFolder";
}

std::int32_t PresetDoubleNameFolder::getPresetCount()
{
    // An empty display root path means no path filter, so the whole table is compared.
    return countQueryRows(*this, [](ModulePresetList* list) { return buildQuery(list->getDisplayRootPath(), false); });
}

std::vector<PresetListItem> PresetDoubleNameFolder::getPresetList()
{
    return listRows(*this, [](ModulePresetList* list) { return buildQuery(list->getDisplayRootPath(), true); });
}

void PresetDoubleNameFolder::refresh()
{
    PresetFolderWithCountInName::refresh();
    markCountStale(*this);
}

void PresetDoubleNameFolder::onDatabaseReady()
{
    markCountStale(*this);
}

void PresetDoubleNameFolder::onDisplayRootChanged()
{
    // A new root changes not only which presets are looked at but also which names occur twice
    // among them.
    markCountStale(*this);
}

void PresetDoubleNameFolder::onPresetListChanged()
{
    // One preset can change the count by two: when one of a pair with the same name goes, the
    // other is no duplicate any more either.
    markCountStale(*this);
}

void PresetDoubleNameFolder::onAuxiliaryChange()
{
    markCountStale(*this);
}

void PresetDoubleNameFolder::onMetaDataChanged(AM_PresetMetaDataType type)
{
    // Only names decide what is a duplicate, so a change of other metadata leaves the count valid
    // and costs no new query.
    if (type == kPresetMetaName)
        markCountStale(*this);
}
