// ModulePresetList: one preset's tags as the preset inspector and the preset
// tagger change them, its row and meta data as they show them, and the
// search the inspector makes from a preset's tags. Every change goes through
// the guards of canEditPresetTags and the order of AM_LibraryChange.

#include "presets/ModulePresetList.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_LibraryChange.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_SearchLists.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace {

constexpr char kTagRefusedTitle[] = "Tag could not be set.";
constexpr char kTagLimitText[] = "Preset exceeded maximum number of category tags.";
constexpr char kTagFailedText[] = "The preset library refused the tag.";
constexpr char kCategoriesGroup[] = "Categories";
constexpr char kPresetExtension[] = ".z2o";

// The states in which rows and tags may be read. Changing tags asks for more: canEditPresetTags
// accepts state 6 alone.
bool isUsableState(std::int32_t state)
{
    return state == 2 || state == 3 || state == 6;
}

// Whether `group` is a sub-group of "Categories".
bool isCategorySubGroup(const AM_Tags::Description& tags, const AM_Tags::TagGroup& group)
{
    const AM_Tags::TagGroup* categories = tags.findGroupByStoredName(kCategoriesGroup);
    return categories && group.parent && *group.parent == categories->id;
}

} // namespace

// Database exceptions end here as a log line and an empty result, so callers need to test only the
// optional.
std::optional<ModulePresetList::PresetRow> ModulePresetList::presetRow(std::int64_t presetId) const
{
    if (!database || !isUsableState(databaseState()))
        return std::nullopt;
    try {
        const std::unique_ptr<AM_Presets::PresetListEntry> entry = implOf(*database).getPresetListEntry(presetId);
        if (!entry)
            return std::nullopt;
        PresetRow row;
        row.name = entry->name;
        row.extension = entry->format;
        row.databasePath = entry->treePath;
        // The file stays empty when the library gives no directory, and writePresetMetaToFile
        // relies on that to skip the preset. Otherwise directory "/sounds", name "Lead" and format
        // ".z2o" give "/sounds/Lead.z2o".
        if (!entry->directory.empty())
            row.file = fs::path(entry->directory) / (entry->name + entry->format);
        return row;
    } catch (const std::exception& exception) {
        logMessage("preset list %s: the row of preset %lld could not be read: %s", longName.c_str(),
                   static_cast<long long>(presetId), exception.what());
        return std::nullopt;
    }
}

// Returns a copy of the meta data, with the same handling of states and exceptions as presetRow.
std::optional<AM_Presets::MetaData> ModulePresetList::presetMetaData(std::int64_t presetId) const
{
    if (!database || !isUsableState(databaseState()))
        return std::nullopt;
    try {
        const std::unique_ptr<AM_Presets::MetaData> data = implOf(*database).getPresetMetaData(presetId);
        if (!data)
            return std::nullopt;
        return *data;
    } catch (const std::exception& exception) {
        logMessage("preset list %s: the tags of preset %lld could not be read: %s", longName.c_str(),
                   static_cast<long long>(presetId), exception.what());
        return std::nullopt;
    }
}

// Both tag changes call this before anything else; once it returns true they may dereference the
// database without a further test. Each refusal logs its own reason but shows no message box.
bool ModulePresetList::canEditPresetTags(std::int64_t presetId) const
{
    if (!database || databaseState() != 6) {
        logMessage("preset list %s: the tags of preset %lld were not changed: the preset library is not ready",
                   longName.c_str(), static_cast<long long>(presetId));
        return false;
    }
    const std::optional<PresetRow> row = presetRow(presetId);
    if (!row) {
        logMessage("preset list %s: the tags of preset %lld were not changed: the library has no such preset",
                   longName.c_str(), static_cast<long long>(presetId));
        return false;
    }
    if (row->extension != kPresetExtension) {
        logMessage("preset list %s: the tags of '%s%s' were not changed: only %s presets carry tags in their file",
                   longName.c_str(), row->name.c_str(), row->extension.c_str(), kPresetExtension);
        return false;
    }
    return true;
}

// The mode sets how far a change reaches: 0 changes the database only, 1 also rewrites the
// preset's file, and 2 also refreshes the current preset's texts, tells the listeners and shows a
// box on failure. The result speaks for the database alone: it is true even if the file could not
// be written afterwards.
bool ModulePresetList::setTagOnPreset(std::int64_t presetId, std::int64_t tagId, std::int32_t mode)
{
    if (!canEditPresetTags(presetId))
        return false;
    AM_Presets::Database::Impl& impl = implOf(*database);
    const AM_Tags::Description& tags = impl.tags;
    AM_Presets::AddTagResult result = AM_Presets::AddTagResult::failed;
    try {
        // The removals and the addition share one write scope, so either all of them take effect
        // or none does. Every way out of the block without commit undoes them.
        AM_Sqlite::WriteScope scope(impl.connection, "setTagOnPreset");
        if (const AM_Tags::TagGroup* group = tags.groupOfTag(tagId)) {
            // In a group of mode 1 the tags form pairs whose ids differ only in the lowest bit,
            // and a preset carries at most one of each pair. Setting 7 removes 7 ^ 1 = 6, and
            // setting 6 removes 7.
            if (group->mode == 1) {
                if (!impl.removeTag(presetId, tagId ^ 1))
                    throw std::runtime_error("removing the partner tag was refused");
            }
            // The first tag of a category sub-group is its head, and head and sub-tags exclude
            // each other. With tags 10, 11 and 12, setting 10 removes 11 and 12, while setting 11
            // removes only 10 and leaves 12 in place.
            if (tags.displaysGroups && isCategorySubGroup(tags, *group) && !group->tags.empty()) {
                const std::int64_t head = group->tags.front().id;
                if (tagId == head) {
                    for (const AM_Tags::Tag& tag : group->tags) {
                        if (tag.id != head && !impl.removeTag(presetId, tag.id))
                            throw std::runtime_error("removing a sub-tag was refused");
                    }
                } else if (!impl.removeTag(presetId, head)) {
                    throw std::runtime_error("removing the head tag was refused");
                }
            }
        }
        // Added only after the tags it excludes are gone. A refusal is a return value here, not an
        // exception, so the commit has to depend on it.
        result = impl.addTag(presetId, tagId);
        if (result == AM_Presets::AddTagResult::added)
            scope.commit();
    } catch (const std::exception& exception) {
        logMessage("preset list %s: setting tag %lld on preset %lld failed, nothing was changed: %s",
                   longName.c_str(), static_cast<long long>(tagId), static_cast<long long>(presetId),
                   exception.what());
        // The exception may come after addTag reported success, for example from the commit, so
        // the result is set back to failed.
        result = AM_Presets::AddTagResult::failed;
    }
    if (result != AM_Presets::AddTagResult::added) {
        // The scope rolled back: the partner and the sub-group tags stay too.
        if (mode == 2)
            editor.showMessageBox(kTagRefusedTitle,
                                  result == AM_Presets::AddTagResult::categoryLimit ? kTagLimitText : kTagFailedText,
                                  {"OK"}, kPresetMessageWarning);
        return false;
    }
    // Must follow the commit: writePresetMetaToFile reads the preset back from the database and so
    // picks up the new state.
    if (mode >= 1)
        writePresetMetaToFile(presetId);
    if (mode == 2) {
        updateTagParameters(tagId);
        AM_LibraryChange::tellTagsChanged(*this);
    }
    return true;
}

// Removes just this tag; no partner or head tag is put in its place. The modes mean the same as in
// setTagOnPreset, except that a failure is only logged, even in mode 2.
bool ModulePresetList::removeTagFromPreset(std::int64_t presetId, std::int64_t tagId, std::int32_t mode)
{
    if (!canEditPresetTags(presetId))
        return false;
    AM_Presets::Database::Impl& impl = implOf(*database);
    try {
        AM_Sqlite::WriteScope scope(impl.connection, "removeTagFromPreset");
        // Throwing leaves the scope before its commit, so a refusal and a database error share one
        // path.
        if (!impl.removeTag(presetId, tagId))
            throw std::runtime_error("the database refused the change");
        scope.commit();
    } catch (const std::exception& exception) {
        logMessage("preset list %s: removing tag %lld from preset %lld failed, nothing was changed: %s",
                   longName.c_str(), static_cast<long long>(tagId), static_cast<long long>(presetId),
                   exception.what());
        return false;
    }
    if (mode >= 1)
        writePresetMetaToFile(presetId);
    if (mode == 2) {
        updateTagParameters(tagId);
        AM_LibraryChange::tellTagsChanged(*this);
    }
    return true;
}

// Does nothing for presets without a ".z2o" file. A file that could not be written is reported
// from here and doesn't reach the caller, whose database change stands.
void ModulePresetList::writePresetMetaToFile(std::int64_t presetId)
{
    const std::optional<PresetRow> row = presetRow(presetId);
    if (!row || row->extension != kPresetExtension || row->file.empty())
        return;
    AM_LibraryChange::MetaEdit edit;
    edit.file = row->file;
    edit.presetID = presetId;
    edit.tags = true;
    if (const std::optional<AM_Presets::MetaData> data = presetMetaData(presetId)) {
        edit.author = data->author;
        edit.bank = data->bank;
        edit.description = data->desc;
        edit.usage = data->use;
    }
    AM_LibraryChange::reportUnwrittenFiles(*this, AM_LibraryChange::rewriteMetaBlocks(*this, {edit}));
}

// Works on the current preset, which need not be the one whose tag changed; the tag serves only to
// find its group. Without a current preset that has both an id and a path there is nothing to
// refresh.
void ModulePresetList::updateTagParameters(std::int64_t tagId)
{
    if (!database || !currentPresetId || currentPresetPath.empty())
        return;
    const AM_Tags::TagGroup* group = implOf(*database).tags.groupOfTag(tagId);
    if (!group || group->id == 0)
        return;
    AM_LibraryChange::MetaEdit edit;
    edit.file = currentPresetPath;
    edit.presetID = *currentPresetId;
    edit.tags = true;
    AM_LibraryChange::refreshCurrentPresetTexts(*this, {edit});
}

// Returns the item only if the history took it in. Null covers an unusable database, a missing
// history, a refused insert and an exception, and only the last of these is logged.
std::shared_ptr<AM_Presets::SearchItem> ModulePresetList::addTagSearchToHistory(const std::vector<std::int64_t>& tags,
                                                                             const std::string& scope)
{
    if (!database || !isUsableState(databaseState()))
        return nullptr;
    AM_Presets::Database::Impl& impl = implOf(*database);
    const std::shared_ptr<AM_Presets::SearchHistory> history = impl.searchHistory;
    if (!history)
        return nullptr;
    try {
        auto item = std::make_shared<AM_Presets::SearchItem>();
        // The ID has to come from the history that receives the item, since it is free only there.
        item->ID = history->nextFreeId();
        item->created = std::time(nullptr);
        AM_Presets::parseSearchString(*item, "", tags, {}, impl.tags);
        item->searchPath = scope;
        return history->insert(item) ? item : nullptr;
    } catch (const std::exception& exception) {
        logMessage("preset list %s: the search from the tags could not be kept: %s", longName.c_str(),
                   exception.what());
        return nullptr;
    }
}
