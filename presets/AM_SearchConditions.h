#pragma once
// Search conditions in SQL: the condition of a search's free-text part (from
// its tokens), the conditions of its included tags and whole-group
// selections, and the count and list statements of a search folder.
//
// Design note:
// - Bound values: no typed or stored text is ever spliced into SQL. Every
//   LIKE pattern, folder path and search path is a "?" placeholder in
//   `SqlCondition::sql` with its value in `values`, bound as text 1, 2, ...
//   by the caller (Database::queryMetaDataCount / queryMetaDataList). Tag
//   ids are decimal numbers in the text (they are 64-bit integers, never
//   text). Only the bound form runs.
// - Literal form: `render` fills every value into the text as a quoted SQL
//   literal (quotes doubled). It is the text as a reader (and the golden
//   tests) expect it: "name LIKE '%it\''s%' ESCAPE '\'".
// - LIKE patterns: "%", "_", "\" and "'" carry a backslash (ESCAPE '\'), so
//   "100%" and "a_b" match themselves; "*" and "?" are wildcards only in
//   exact terms (name=k?ck*). Each value is normalised to NFC and NFD before
//   it is escaped; when the two differ a column matches either form.
// - The display-root filter is bound too, with the GLOB characters of the
//   folder path bracketed, so "[Drums]" and "Bass*" match only themselves.
// - No state; any thread.

#include "presets/AM_SearchLanguage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Presets {

/// SQL text with "?" placeholders and the text values bound to them in order.
struct SqlCondition {
    std::string sql;
    std::vector<std::string> values;

    bool empty() const noexcept { return sql.empty(); }
    /// Appends fixed SQL text (never outside input).
    SqlCondition& operator+=(std::string_view text);
    /// Appends another condition with its values.
    SqlCondition& operator+=(const SqlCondition& other);
    /// [any] The literal form: each "?" replaced by its value quoted, quotes doubled.
    std::string render() const;
};

/// [any] `text` escaped for a LIKE pattern with ESCAPE '\': "%", "_", "\"
/// and "'" get a backslash in front. The bound value; its literal form
/// (render) doubles the quote as well.
std::string escapeLikePattern(std::string_view text);

/// [any] One LIKE `pattern` (already escaped) over the columns of `fieldCode`
/// (1 name, author, desc, use and bank; 2 name; 3 author; 4 bank; 5 desc;
/// 6 use), tried in its NFC and NFD forms when they differ. Empty for
/// another code.
SqlCondition buildColumnCondition(std::int32_t fieldCode, std::string_view pattern);

/// [any] A contains term: the token (its quotes taken off) anywhere in the
/// columns of the code; "*" and "?" are ordinary characters.
SqlCondition buildContainsCondition(std::int32_t fieldCode, std::string_view token);
/// [any] An exact term: the whole column equals the token (its quotes taken
/// off), ASCII case folded; "*" stands for any text, "?" for one byte.
SqlCondition buildExactCondition(std::int32_t fieldCode, std::string_view token);

/// [any] The condition of a free-text part's tokens: terms (with their
/// qualifiers "field:" and "field=") joined by the operators NOT, AND, OR and
/// brackets, adjacent terms with AND (also a term next to a bracket, as in
/// "(kick OR snare) 808"). Empty for no tokens. Operators the user misplaced
/// ("kick AND") give SQL that the database rejects.
SqlCondition buildTextCondition(const std::vector<std::string>& tokens);

/// [any] The ids in decimal with `separator` between them; empty for none.
std::string joinTagIds(const std::vector<std::int64_t>& ids, std::string_view separator);

/// [any] The conditions of `tagsIncluded`, `allInGroup` and `extraTagId` (a
/// tag or mark folder's id, required in addition): one favourite mark (ids up
/// to the last of group "Favourites"), one tag (below the first id of group
/// "Features", whole groups added), every feature. Each clause starts with
/// " AND" when `needsAnd` is set, which each clause then sets. Empty when
/// there is nothing to filter.
std::string buildTagFilter(const SearchItem& item, const AM_Tags::Description& tags,
                           std::optional<std::int64_t> extraTagId, bool& needsAnd);

/// [any] The display-root filter of the search statements over `column`:
/// "<column> GLOB '/*'" for the root ("/", or empty), else the folder and
/// everything below it, bound.
SqlCondition buildBoundPathFilter(std::string_view displayRootPath, std::string_view column);

/// What a search folder's statement is over.
struct SearchScope {
    std::string displayRootPath = "/";     // tree path of the browser's root folder
    std::optional<std::int64_t> extraTagId; // the display root's tag, when it is a tag or mark folder
    bool showJunk = false;                  // junk-marked presets stay in
};

/// [any] The count statement of a search item folder (one integer), or none
/// when the free text is malformed (see tryTokenizeSearchText): such a
/// search finds nothing.
std::optional<SqlCondition> buildSearchCountStatement(const SearchItem& item, const AM_Tags::Description& tags,
                                                      const SearchScope& scope);
/// [any] The list statement (presetID, name, path, format, tagID: one row per
/// preset and mark below 10000), or none for malformed free text.
std::optional<SqlCondition> buildSearchListStatement(const SearchItem& item, const AM_Tags::Description& tags,
                                                     const SearchScope& scope);

} // namespace AM_Presets
