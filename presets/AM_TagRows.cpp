// Lookups and inserts of tag groups and tags.

#include "presets/AM_TagRows.h"

#include <sqlite3.h>

#include <algorithm>

namespace AM_Presets {

// Runs one prepared statement per call on tagGroups or tags, with names and ids passed as bound
// parameters. A lookup takes the first row SQLite delivers; only the group lookup goes on to
// alternative names, and only when it is given a model. The inserts store the ids the caller
// chose, and the tables are unique by id alone, so a caller that wants unique names has to look
// them up first.
TagLookup lookupTagGroupID(const AM_Sqlite::Database& connection, const AM_Tags::Description* model,
                           std::string_view name, std::int64_t parent, bool hasParent)
{
    try {
        // Two texts are needed because in SQL `parentID=NULL` is true for no row; a top-level
        // group can only be found with IS NULL. That text has one parameter, hence the conditional
        // second bind.
        AM_Sqlite::Statement statement(connection,
                                       hasParent ? "SELECT tagGroupID FROM tagGroups WHERE name=? AND parentID=?;"
                                                 : "SELECT tagGroupID FROM tagGroups WHERE name=? AND parentID IS NULL;");
        statement.bindText(1, name);
        if (hasParent)
            statement.bindInt64(2, parent);
        if (statement.step() == SQLITE_ROW)
            return {statement.columnInt64(0), true};
    } catch (const std::runtime_error&) {
        return {};
    }
    // Reached only when the query ran without a match; after an SQLite error the model is not
    // consulted.
    if (model) {
        for (const AM_Tags::TagGroup& group : model->groups) {
            const auto& names = group.alternativeNames;
            if (std::find(names.begin(), names.end(), name) != names.end())
                return {group.id, true};
        }
    }
    return {};
}

TagLookup lookupTagID(const AM_Sqlite::Database& connection, std::string_view name, std::int64_t groupId)
{
    AM_Sqlite::Statement statement(connection, "SELECT tagID FROM tags WHERE name=? AND tagGroupID=?;");
    statement.bindText(1, name);
    statement.bindInt64(2, groupId);
    if (statement.step() != SQLITE_ROW)
        return {};
    return {statement.columnIsNull(0) ? -1 : statement.columnInt64(0), true};
}

bool insertTagGroup(const AM_Sqlite::Database& connection, std::int64_t id, std::string_view name,
                    std::int64_t mode, std::optional<std::int64_t> parent,
                    const std::optional<std::string>& alternative)
{
    static const std::string sql =
        "INSERT INTO tagGroups(tagGroupID, name, mode, parentID, alt) VALUES(?,?,?,?,?);";
    AM_Sqlite::Statement statement(connection, sql);
    statement.bindInt64(1, id);
    statement.bindText(2, name);
    statement.bindInt64(3, mode);
    // A missing parent is stored as NULL, not 0, because 0 can be a real group id.
    if (parent)
        statement.bindInt64(4, *parent);
    else
        statement.bindNull(4);
    statement.bindOptionalText(5, alternative);
    return statement.step() == SQLITE_DONE;
}

bool insertTag(const AM_Sqlite::Database& connection, std::int64_t id, std::string_view name, std::int64_t groupId,
               const std::optional<std::string>& alternative) noexcept
{
    // The function is noexcept, so an exception leaving it would end the process.
    try {
        AM_Sqlite::Statement statement(connection, "INSERT INTO tags(tagID, name, tagGroupID, alt) VALUES(?,?,?,?);");
        statement.bindInt64(1, id);
        statement.bindText(2, name);
        statement.bindInt64(3, groupId);
        statement.bindOptionalText(4, alternative);
        return statement.step() == SQLITE_DONE;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace AM_Presets
