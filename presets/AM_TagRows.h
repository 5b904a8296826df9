#pragma once
// Row helpers of the tag tables (tagGroups, tags) on any connection: the
// lookups that the tags-database build and the preset parse delegate use,
// and the two inserts of the build.
//
// The table names are unqualified: on the build's own connection they name
// the tags file's tables, on the preset database's connection the attached
// tagsDB ones (the main database has no tables of these names). Names are
// always bound. Any thread; the connection serialises.

#include "presets/AM_Sqlite.h"
#include "presets/AM_TagModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace AM_Presets {

/// An id found by a lookup.
struct TagLookup {
    std::int64_t id = 0;
    bool found = false;
};

/// [any] The group named `name` with the given parent (or none): a row of
/// tagGroups, else (with a model) the first model group one of whose
/// alternative names is `name`, whatever its parent. SQLite errors count as
/// not found.
TagLookup lookupTagGroupID(const AM_Sqlite::Database& connection, const AM_Tags::Description* model,
                           std::string_view name, std::int64_t parent, bool hasParent);

/// [any] The tag named `name` in group `groupId` (a NULL id reads as -1).
/// Errors of prepare and bind throw.
TagLookup lookupTagID(const AM_Sqlite::Database& connection, std::string_view name, std::int64_t groupId);

/// [any] Inserts a tagGroups row. Preparing or binding throws; returns
/// whether the row was written (false for a rejected row, e.g. an id in use).
bool insertTagGroup(const AM_Sqlite::Database& connection, std::int64_t id, std::string_view name,
                    std::int64_t mode, std::optional<std::int64_t> parent,
                    const std::optional<std::string>& alternative);

/// [any] Inserts a tags row; every failure is swallowed. Returns whether the
/// row was written.
bool insertTag(const AM_Sqlite::Database& connection, std::int64_t id, std::string_view name, std::int64_t groupId,
               const std::optional<std::string>& alternative) noexcept;

} // namespace AM_Presets
