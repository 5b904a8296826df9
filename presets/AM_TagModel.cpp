// Loading the tag model from the attached tags database, and its lookups.

#include "presets/AM_TagModel.h"

#include "AudioModulesFrame/AM_SharedTables.h"
#include "ObjectLibrary/AM_TextUtils.h"
#include "presets/AM_SplitText.h"

#include <sqlite3.h>

#include <algorithm>

namespace AM_Tags {

namespace {

// Fills the in-memory tag model from a database attached as tagsDB and answers name and id lookups
// on it. Loading has a fixed order: the global flags, the groups, whose display names depend on
// those flags, the tags, which are filed into groups already read, and last the NKS rows. Lookups
// scan the vectors and take the first hit, so row order decides between equal names. Returned
// pointers lead into the model's vectors and hold only while these stay unchanged.
constexpr std::string_view kFeaturesGroup = TagDatabaseKeys[5];
constexpr std::string_view kApplicationName = TagDatabaseKeys[6];

// A NULL column gives no names. The pieces are views that own no text, so they are copied into
// strings the tag or group can keep; "Lead/Solo" becomes Lead and Solo.
std::vector<std::string> splitAlternatives(const std::optional<std::string>& alt)
{
    if (!alt)
        return {};
    const std::vector<std::string_view> names = AM_Presets::splitAtAnyOf(*alt, "/");
    return std::vector<std::string>(names.begin(), names.end());
}

bool hasAlternative(const std::vector<std::string>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Steps the statement through all its rows.
template <class RowFunction>
void forEachRow(const AM_Sqlite::Database& connection, const char* sql, RowFunction row)
{
    AM_Sqlite::Statement statement(connection, sql);
    for (;;) {
        const int result = statement.step();
        if (result == SQLITE_DONE)
            return;
        // Any result other than a row or the end, a busy database included, leaves by exception;
        // rows stepped before that have already been handed to `row`.
        if (result != SQLITE_ROW)
            AM_Sqlite::exceptions::throwSqliteError(result);
        row(statement);
    }
}

// The NKS tables of the tags database; a database without some of them
// keeps what was read.
void readNksMappingRows(const AM_Sqlite::Database& connection, NksMappingRows& rows)
{
    // One try block covers all the queries, so the first that fails also skips those after it:
    // without NKSTypes, the predefined types and modes are kept, while the type mappings and the
    // feature, character and category rows stay empty.
    try {
        forEachRow(connection, "SELECT type,subtype FROM tagsDB.NKSPreDefinedTypes;",
                   [&](const AM_Sqlite::Statement& row) {
                       rows.predefinedTypes.push_back({row.columnText(0), row.columnText(1)});
                   });
        forEachRow(connection, "SELECT mode FROM tagsDB.NKSPreDefinedModes;",
                   [&](const AM_Sqlite::Statement& row) { rows.predefinedModes.push_back(row.columnText(0)); });
        forEachRow(connection, "SELECT maptype,category,subcategory,type,subtype FROM tagsDB.NKSTypes;",
                   [&](const AM_Sqlite::Statement& row) {
                       rows.typeMappings.push_back({row.columnInt64(0), row.columnText(1), row.columnText(2),
                                                    row.columnText(3), row.columnText(4)});
                   });
        // Unqualified: the preset database has no table of this name, so
        // SQLite finds the attached one.
        forEachRow(connection, "SELECT feature,mode FROM NKSFeatureApplicationModes;",
                   [&](const AM_Sqlite::Statement& row) {
                       rows.featureModes.push_back({row.columnText(0), row.columnText(1)});
                   });
        forEachRow(connection, "SELECT character,mode FROM tagsDB.NKSCharacterModes;",
                   [&](const AM_Sqlite::Statement& row) {
                       rows.characterModes.push_back({row.columnText(0), row.columnText(1)});
                   });
        if (AM_Sqlite::tableExists(connection, "tagsDB.NKSCategoryModes", "table")) {
            forEachRow(connection, "SELECT category,subcategory,mode FROM tagsDB.NKSCategoryModes;",
                       [&](const AM_Sqlite::Statement& row) {
                           rows.categoryModes.push_back({row.columnText(0), row.columnText(1), row.columnText(2)});
                       });
        }
    } catch (const std::exception&) {
        // A tags database without some NKS table: what was read stays.
    }
}

} // namespace

// Two passes let a stored name win over an alternative one wherever it stands: with tag A
// (alternative B) before tag B, the name B finds the second tag. The result points into the
// caller's range.
const Tag* findMappingEntry(std::span<const Tag> tags, std::string_view name) noexcept
{
    for (const Tag& tag : tags) {
        if (tag.name == name)
            return &tag;
    }
    for (const Tag& tag : tags) {
        if (hasAlternative(tag.alternativeNames, name))
            return &tag;
    }
    return nullptr;
}

std::optional<std::string> readOptionalText(const AM_Sqlite::Statement& statement, int column)
{
    return statement.columnOptionalText(column);
}

// These values also stand when tagGlobals exists but has no rows, because load assigns the flags
// only for a row or after a failed query.
void Description::clear()
{
    nksMapping.reset();
    groups.clear();
    nksKind = 1;
    nksVersion = 0;
    displaysGroups = true;
}

// Appends to `groups` without emptying it, so clear has to run first; a second load on a filled
// model would list the groups again and file the new tags under the first copies.
void Description::load(const AM_Sqlite::Database& connection)
{
    try {
        forEachRow(connection, "SELECT displaysGroups, NKSKind FROM tagsDB.tagGlobals;",
                   [&](const AM_Sqlite::Statement& row) {
                       displaysGroups = !row.columnIsNull(0) && row.columnInt64(0) != 0;
                       nksKind = !row.columnIsNull(1) && row.columnInt64(1) != 0 ? 1 : 0;
                   });
    } catch (const std::exception&) {
        // A tags database of an older layout without these columns.
        displaysGroups = true;
        nksKind = 0;
    }
    // This is a query of its own, so a database that lacks only this column still keeps the two
    // flags read above.
    try {
        forEachRow(connection, "SELECT NKSVersion FROM tagsDB.tagGlobals;", [&](const AM_Sqlite::Statement& row) {
            nksVersion = !row.columnIsNull(0) && row.columnInt64(0) != 0 ? 1 : 0;
        });
    } catch (const std::exception&) {
        nksVersion = 1;
    }

    forEachRow(connection, "SELECT tagGroupID, name, mode, parentID, alt FROM tagsDB.tagGroups;",
               [&](const AM_Sqlite::Statement& row) {
                   TagGroup group;
                   group.id = row.columnInt64(0);
                   group.name = row.columnText(1);
                   group.displayName =
                       nksKind == 1 && group.name == kFeaturesGroup ? std::string(kApplicationName) : group.name;
                   group.mode = static_cast<std::int32_t>(row.columnInt64(2));
                   if (!row.columnIsNull(3))
                       group.parent = row.columnInt64(3);
                   group.alternativeNames = splitAlternatives(readOptionalText(row, 4));
                   groups.push_back(std::move(group));
               });

    forEachRow(connection, "SELECT tagID, name, tagGroupID, alt FROM tagsDB.tags;",
               [&](const AM_Sqlite::Statement& row) {
                   Tag tag;
                   tag.id = row.columnInt64(0);
                   tag.name = row.columnText(1);
                   // A NULL group becomes -1, which matches no group as long as none has that id,
                   // so the tag is dropped below.
                   const std::int64_t groupId = row.columnIsNull(2) ? -1 : row.columnInt64(2);
                   tag.alternativeNames = splitAlternatives(readOptionalText(row, 3));
                   const auto group = std::find_if(groups.begin(), groups.end(),
                                                   [&](const TagGroup& g) { return g.id == groupId; });
                   // The build never writes a tag without its group; such a row is left out.
                   if (group == groups.end())
                       return;
                   // The range starts inverted, with the largest value as first and the smallest
                   // as last, so a group without tags contains no id and the first tag sets both
                   // ends. Tags 20003 and 20001 give 20001 to 20003.
                   group->firstTagId = std::min(group->firstTagId, tag.id);
                   group->lastTagId = std::max(group->lastTagId, tag.id);
                   group->tags.push_back(std::move(tag));
               });

    // With fewer than two groups `nksMapping` stays without a value, which readers can tell from a
    // mapping whose tables were merely empty.
    if (groups.size() < 2)
        return;
    nksMapping.emplace();
    readNksMappingRows(connection, *nksMapping);
}

// A hit means that the id lies between the group's smallest and largest tag id, not that such a
// tag exists: with tags 20001 and 20005, the id 20003 still gives the group. That is why tagName
// searches the tags afterwards.
const TagGroup* Description::groupOfTag(std::int64_t id) const noexcept
{
    for (const TagGroup& group : groups) {
        if (group.parent && group.containsId(id))
            return &group;
    }
    for (const TagGroup& group : groups) {
        if (!group.parent && group.containsId(id))
            return &group;
    }
    return nullptr;
}

std::string Description::tagName(std::int64_t id, NameMode mode) const
{
    const TagGroup* group = groupOfTag(id);
    if (!group)
        return {};
    const auto tag =
        std::find_if(group->tags.begin(), group->tags.end(), [&](const Tag& candidate) { return candidate.id == id; });
    if (tag == group->tags.end())
        return {};
    if (mode == NameMode::alternative)
        return copyTagName(*tag);
    // In a sub-category group Bass, the tag Sub gives "Bass:Sub" and the tag Bass just "Bass".
    // Tags of top-level groups get their bare name.
    if (mode == NameMode::withGroup && group->parent && group->name != tag->name)
        return group->name + ":" + tag->name;
    return tag->name;
}

std::string Description::tagNames(std::span<const std::int64_t> ids) const
{
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += tagName(ids[i], NameMode::withGroup);
    }
    return text;
}

std::vector<const TagGroup*> Description::subGroupsOfGroup(const TagGroup& group) const
{
    std::vector<const TagGroup*> result;
    for (const TagGroup& candidate : groups) {
        if (candidate.parent && *candidate.parent == group.id)
            result.push_back(&candidate);
    }
    return result;
}

const TagGroup* Description::findGroupByName(std::string_view name) const noexcept
{
    if (const TagGroup* group = findGroupByStoredName(name))
        return group;
    for (const TagGroup& group : groups) {
        if (hasAlternative(group.alternativeNames, name))
            return &group;
    }
    return nullptr;
}

const TagGroup* Description::findGroupByStoredName(std::string_view name) const noexcept
{
    for (const TagGroup& group : groups) {
        if (group.name == name)
            return &group;
    }
    return nullptr;
}

// Whether `group` has sub-groups decides how the pieces are read. A piece that matches nothing is
// skipped silently, so the result can hold fewer ids than the text has pieces.
std::vector<std::int64_t> Description::parseTagList(std::string_view text, const TagGroup& group) const
{
    std::vector<std::int64_t> ids;
    const bool hasSubGroups = std::any_of(groups.begin(), groups.end(), [&](const TagGroup& candidate) {
        return candidate.parent && *candidate.parent == group.id;
    });
    for (const std::string_view piece : AM_Presets::splitAtAnyOf(text, ",")) {
        if (!hasSubGroups) {
            if (const Tag* tag = findMappingEntry(group.tags, piece))
                ids.push_back(tag->id);
            continue;
        }
        // Only the first colon splits, so "Bass:Sub:Deep" looks for the tag "Sub:Deep" in the
        // group Bass.
        const std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos) {
            const TagGroup* named = findGroupByName(piece);
            // The front tag is the first one loaded, not necessarily the one with the smallest id.
            // A group without tags is skipped, as front needs an element.
            if (named && !named->tags.empty())
                ids.push_back(named->tags.front().id);
            continue;
        }
        const TagGroup* named = findGroupByName(piece.substr(0, colon));
        if (!named)
            continue;
        if (const Tag* tag = findMappingEntry(named->tags, piece.substr(colon + 1)))
            ids.push_back(tag->id);
    }
    // unique drops only equal neighbours, so the sort has to come first: 20005, 20001, 20005
    // becomes 20001, 20005.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::string Description::copyTagName(const Tag& tag)
{
    return tag.alternativeNames.empty() ? tag.name : tag.alternativeNames.front();
}

} // namespace AM_Tags
