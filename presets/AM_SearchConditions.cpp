// Search conditions in SQL, with bound values.

#include "presets/AM_SearchConditions.h"

#include "presets/AM_PresetQueryBuilders.h"
#include "presets/AM_TagModel.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace AM_Presets {

namespace {

// The order matters: kColumnOfCode indexes into this table, and a search over code 1 lists the
// columns in this order.
constexpr char kColumns[5][7] = {"name", "author", "desc", "use", "bank"};

// The form of `text` under the utf8proc options; empty when it cannot be
// computed (invalid UTF-8). The text must hold no zero byte to be mapped
// whole, as the options stop at the first one.
std::string normalised(const std::string& text, int options)
{
    // With UTF8PROC_NULLTERM the length argument (0 here) is ignored and the text is read up to
    // its zero byte, which c_str() supplies.
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str()), 0, &mapped,
                                                 static_cast<utf8proc_option_t>(options));
    // A negative length is utf8proc's error code, and there is no buffer to free then.
    if (length < 0)
        return {};
    // utf8proc_map allocates the result with malloc, so it is released with free, also when
    // building the string throws.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(mapped, &std::free);
    return std::string(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
}

// Letters and their accents in one code point where there is one: "é" becomes the bytes C3 A9,
// while nfdOf gives 65 CC 81. File names and typed text may hold either, and LIKE does not treat
// them as equal.
std::string nfcOf(const std::string& text)
{
    return normalised(text, UTF8PROC_NULLTERM | UTF8PROC_STABLE | UTF8PROC_COMPOSE);
}

std::string nfdOf(const std::string& text)
{
    return normalised(text, UTF8PROC_NULLTERM | UTF8PROC_STABLE | UTF8PROC_DECOMPOSE);
}

// The column template of a code filled with one pattern (both forms equal)
// or with the NFC and the NFD form.
SqlCondition fillColumnTemplate(std::int32_t code, const std::string& nfc, const std::optional<std::string>& nfd)
{
    SqlCondition condition;
    // An unknown code gives empty SQL, which a caller can tell by empty().
    if (code < 1 || code > 6)
        return condition;
    // Code 1 repeats the pattern for the five columns. Values are pushed in the order their
    // placeholders are written: with two forms that is nfc, nfd, nfc, nfd and so on, ten in all.
    if (code == 1) {
        condition.sql = "(";
        for (int column = 0; column < 5; ++column) {
            const std::string name = kColumns[column];
            if (column > 0)
                condition.sql += " OR ";
            condition.sql += name + " LIKE ? ESCAPE '\\'";
            condition.values.push_back(nfc);
            if (nfd) {
                // The stored template has two blanks before this ESCAPE.
                condition.sql += " OR " + name + (column == 1 ? " LIKE ?  ESCAPE '\\'" : " LIKE ? ESCAPE '\\'");
                condition.values.push_back(*nfd);
            }
        }
        condition.sql += ")";
        return condition;
    }
    // Maps codes 2 to 6 to kColumns: code 4 gives index 4 (bank), 5 gives 2 (desc) and 6 gives 3
    // (use). The entries for 0 and 1 are fillers, as those codes have returned above.
    static constexpr int kColumnOfCode[7] = {0, 0, 0, 1, 4, 2, 3};
    const std::string name = kColumns[kColumnOfCode[code]];
    if (!nfd) {
        condition.sql = name + " LIKE ? ESCAPE '\\'";
        condition.values = {nfc};
    } else {
        // The brackets hold the two forms together: without them a NOT in front, or an AND beside
        // it, would bind to one of the forms alone.
        condition.sql = "(" + name + " LIKE ? ESCAPE '\\' OR " + name + " LIKE ? ESCAPE '\\')";
        condition.values = {nfc, *nfd};
    }
    return condition;
}

// A term's value: a token that begins with a quote loses its first and last byte.
std::string termValue(std::string_view token)
{
    // A token that is a lone quote gives an empty value, which keeps substr from being asked for a
    // negative length.
    if (!token.empty() && token.front() == '"')
        return token.size() < 2 ? std::string() : std::string(token.substr(1, token.size() - 2));
    return std::string(token);
}

// The condition of one value: normalised first, each form then made a pattern.
template <typename MakePattern>
SqlCondition valueCondition(std::int32_t code, const std::string& value, MakePattern makePattern)
{
    if (value.find('\0') != std::string::npos)
        return fillColumnTemplate(code, makePattern(value), std::nullopt); // the forms would stop at the zero
    const std::string nfc = nfcOf(value);
    const std::string nfd = nfdOf(value);
    // Invalid UTF-8 makes both forms empty and thus equal; the value is then searched as typed
    // rather than as an empty pattern that would match everything.
    if (nfc == nfd)
        return fillColumnTemplate(code, makePattern(nfc.empty() ? value : nfc), std::nullopt);
    return fillColumnTemplate(code, makePattern(nfc), makePattern(nfd));
}

// The outer "%" are added after escaping, so they stay wildcards while typed ones do not: "50%"
// becomes "%50\%%".
std::string containsPattern(const std::string& value)
{
    return "%" + escapeLikePattern(value) + "%";
}

// Escaping comes first, so a typed "_" stays literal and just the signs put in by the loop are
// wildcards: "a_b*" becomes "a\_b%" and "k?ck" becomes "k_ck".
std::string exactPattern(const std::string& value)
{
    std::string pattern = escapeLikePattern(value);
    for (char& c : pattern) {
        if (c == '*')
            c = '%';
        else if (c == '?')
            c = '_';
    }
    return pattern;
}

// Operators are compared with case, so "and" or "or" in small letters is an ordinary search term.
bool isOperator(const std::string& token)
{
    return std::find(SearchOperatorWords.begin(), SearchOperatorWords.end(), token) != SearchOperatorWords.end();
}

std::string lowerAscii(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

// Compares the name exactly, with case, unlike the lookup used for typed tag terms.
const AM_Tags::TagGroup* groupWithStoredName(const AM_Tags::Description& tags, std::string_view name)
{
    for (const AM_Tags::TagGroup& group : tags.groups) {
        if (group.name == name)
            return &group;
    }
    return nullptr;
}

// Writes one clause and sets needsAnd, so that the first clause may come without " AND" and the
// following ones get it.
std::string tagClause(bool& needsAnd, const char* head, const std::vector<std::int64_t>& ids, const char* tail)
{
    std::string clause = needsAnd ? " AND" : "";
    clause += head;
    clause += joinTagIds(ids, ",");
    clause += tail;
    needsAnd = true;
    return clause;
}

enum class Statement { count, list };

// Builds the count and the list from the same conditions, so that the number shown and the rows
// listed agree for the same input. Parts are appended strictly left to right, since SqlCondition
// binds its values by position.
std::optional<SqlCondition> buildSearchStatement(Statement kind, const SearchItem& item,
                                                 const AM_Tags::Description& tags, const SearchScope& scope)
{
    std::optional<std::vector<std::string>> tokens;
    // Malformed text ends here with no statement. An empty search string leaves `tokens` unset,
    // which means no text condition and not a failed one.
    if (!item.searchString.empty()) {
        tokens = tryTokenizeSearchText(item.searchString);
        if (!tokens)
            return std::nullopt;
    }
    SqlCondition statement;
    // The limit on m.tagID stands in the join and not in WHERE, so a preset without a mark below
    // 10000 still gets one row, with a null tagID. A preset with two such marks comes back as two
    // rows.
    statement += kind == Statement::count ? "SELECT COUNT(p.presetID) FROM main.presets p WHERE "
                                          : "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p "
                                            "LEFT JOIN main.tagMap m ON m.presetID = p.presetID AND m.tagID < 10000 "
                                            "WHERE ";
    statement += buildBoundPathFilter(scope.displayRootPath, "path");
    // The program slots are links to presets found under their own folders.
    if (!isInProgramSlotFolder(scope.displayRootPath))
        statement += std::string(" AND NOT (") + kProgramSlotGlobs + ")";
    // True from the start, because the path filter above has already written a condition, for the
    // root folder as well.
    bool needsAnd = true;
    statement += buildTagFilter(item, tags, scope.extraTagId, needsAnd);
    // Tag 0 is excluded unless junk is shown. With tagsExcluded 12003 and 12010 and junk hidden,
    // the condition reads "tm.tagID IN (0,12003,12010)"; with junk shown the 0 is left out.
    if (!item.tagsExcluded.empty() || !scope.showJunk) {
        std::string exclusion = "tm.tagID=0";
        if (!item.tagsExcluded.empty())
            exclusion = std::string("tm.tagID IN (") + (scope.showJunk ? "" : "0,") +
                        joinTagIds(item.tagsExcluded, ",") + ")";
        // Both spellings exclude the same presets; DISTINCT and GROUP BY merely drop repeated ids.
        if (kind == Statement::count)
            statement += " AND p.presetID NOT IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE " +
                         exclusion + ")";
        else
            statement += " AND p.presetID NOT IN (SELECT tm.presetID FROM main.tagMap tm WHERE " + exclusion +
                         " GROUP BY tm.presetID)";
    }
    // Text can be present and still give no tokens: a lone ":" is a qualifier without a value and
    // is dropped. An empty bracket would then be invalid SQL, so the clause is skipped.
    if (tokens && !tokens->empty()) {
        // The subquery's bracket keeps a typed OR away from the path and tag conditions: without
        // it "kick OR snare" would let presets of other folders through.
        statement += " AND p.presetID IN (SELECT presetID FROM main.presets WHERE ";
        statement += buildTextCondition(*tokens);
        statement += " )";
    }
    // Matches the text anywhere in the path, folder names included, with "%" and "_" taken
    // literally.
    if (!item.searchPath.empty()) {
        statement += " AND p.path LIKE ? ESCAPE '\\'";
        statement.values.push_back(containsPattern(item.searchPath));
    }
    statement += kind == Statement::count ? ";" : " ORDER BY p.name COLLATE NOCASE;";
    return statement;
}

} // namespace

// No value is added here, so a "?" in the text would take the value meant for a later placeholder
// and shift the rest.
SqlCondition& SqlCondition::operator+=(std::string_view text)
{
    sql.append(text);
    return *this;
}

// SQL and values are appended together, which keeps the nth "?" paired with the nth value.
SqlCondition& SqlCondition::operator+=(const SqlCondition& other)
{
    sql += other.sql;
    values.insert(values.end(), other.values.begin(), other.values.end());
    return *this;
}

// Goes through the SQL once, so a "?" inside an inserted value is not taken for a placeholder.
// When the values run out, further "?" are copied as they are.
std::string SqlCondition::render() const
{
    std::string text;
    std::size_t next = 0;
    for (const char c : sql) {
        if (c != '?' || next >= values.size()) {
            text += c;
            continue;
        }
        text += '\'';
        text += escapeSqlText(values[next++]);
        text += '\'';
    }
    return text;
}

// The backslash is itself escaped, else a typed "\%" would turn into an escaped backslash followed
// by a live wildcard. Example: "a\b_c" becomes "a\\b\_c".
std::string escapeLikePattern(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size() + 4);
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\' || c == '\'')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The pattern comes in finished, so it is normalised here but not escaped again. Equal forms,
// among them the two empty ones of invalid UTF-8, use the pattern as given.
SqlCondition buildColumnCondition(std::int32_t fieldCode, std::string_view pattern)
{
    const std::string text(pattern);
    const std::string nfc = nfcOf(text);
    const std::string nfd = nfdOf(text);
    if (nfc == nfd)
        return fillColumnTemplate(fieldCode, text, std::nullopt);
    return fillColumnTemplate(fieldCode, nfc, nfd);
}

SqlCondition buildContainsCondition(std::int32_t fieldCode, std::string_view token)
{
    return valueCondition(fieldCode, termValue(token), containsPattern);
}

// Case folding comes from SQLite's LIKE, which by default ignores case for ASCII letters; there is
// no "%" around the pattern, so the whole column must match.
SqlCondition buildExactCondition(std::int32_t fieldCode, std::string_view token)
{
    return valueCondition(fieldCode, termValue(token), exactPattern);
}

// Works from left to right and adds the ANDs the user left out. The tokens "(", kick, OR, snare,
// ")", 808 give "( kick OR snare ) AND 808", where each word stands for its column condition.
// Tokens must not be empty strings, as the last character of each term is read.
SqlCondition buildTextCondition(const std::vector<std::string>& tokens)
{
    // What came before the token: nothing, a term or ")" (an AND goes
    // before a following term, "(" or NOT), or another operator.
    enum class Previous { none, term, close, other };
    SqlCondition condition;
    Previous previous = Previous::none;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        const bool afterTerm = previous == Previous::term || previous == Previous::close;
        if (isOperator(token)) {
            // "kick NOT snare" needs an AND before NOT, as SQL has no such infix operator; "kick
            // (a OR b)" needs one before the bracket. AND, OR and ")" follow a term directly.
            if (afterTerm && (token == SearchOperatorWords.front() || token == "("))
                condition += " AND ";
            condition += " " + token + " ";
            // A ")" ends an operand like a term does, so what follows it may need an AND; after
            // the other operators an operand is expected and none is added.
            previous = token == ")" ? Previous::close : Previous::other;
            continue;
        }
        if (afterTerm)
            condition += " AND ";
        // The tokenizer leaves ":" or "=" at the end of a qualifier. A closed phrase ends in its
        // quote, so "a:" typed in quotes remains a plain term.
        const char last = token.back();
        if (last == '=' || last == ':') {
            // A qualifier and its value (whatever it reads, "AND" included).
            const std::string value = i + 1 < tokens.size() ? tokens[++i] : std::string();
            // The sign is cut off and the rest lowered, as the table's keys are in small letters:
            // "Name:" is looked up as "name" and gives code 2.
            const auto field = SearchFieldWords.find(lowerAscii(std::string_view(token).substr(0, token.size() - 1)));
            const bool exact = last == '=';
            // An unknown field is no error: "foo:bar" is searched as that very text in the five
            // columns, so names that contain a colon can be found.
            if (field != SearchFieldWords.end())
                condition += exact ? buildExactCondition(field->second, value)
                                   : buildContainsCondition(field->second, value);
            else
                condition += exact ? buildExactCondition(1, token + value) : buildContainsCondition(1, token + value);
        } else {
            condition += buildContainsCondition(1, token);
        }
        previous = Previous::term;
    }
    return condition;
}

std::string joinTagIds(const std::vector<std::int64_t>& ids, std::string_view separator)
{
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text.append(separator);
        text += std::to_string(ids[i]);
    }
    return text;
}

std::string buildTagFilter(const SearchItem& item, const AM_Tags::Description& tags,
                           std::optional<std::int64_t> extraTagId, bool& needsAnd)
{
    // Nothing to filter leaves needsAnd as it was, so the caller can go on with its own clauses.
    if (!extraTagId && item.tagsIncluded.empty() && item.allInGroup.empty())
        return {};
    // Without a "Favourites" group no id is a mark.
    const AM_Tags::TagGroup* favourites = groupWithStoredName(tags, "Favourites");
    // Ids are sorted into three classes by these two bounds. Without a "Features" group the upper
    // bound is 0, so an id of 0 or above that is not a mark counts as required.
    const std::int64_t favouritesBound = favourites ? favourites->lastTagId : -1;
    const AM_Tags::TagGroup* features = groupWithStoredName(tags, "Features");
    const std::int64_t featuresBound = features ? features->firstTagId : 0;

    std::vector<std::int64_t> marks;
    std::vector<std::int64_t> ordinary;
    std::vector<std::int64_t> required;
    // If, say, Favourites ended at 9 and Features began at 15000, id 5 would be a mark, 12003
    // ordinary and 15002 required. Marks are tested first, so the lower class wins where the
    // bounds overlap.
    for (const std::int64_t id : item.tagsIncluded) {
        if (id <= favouritesBound)
            marks.push_back(id);
        else if (id < featuresBound)
            ordinary.push_back(id);
        else
            required.push_back(id);
    }
    // The tags of a whole group go to the ordinary ones whatever their ids, because the selection
    // means any tag of the group, not all of them. Group ids the description does not know are
    // passed over.
    for (const std::int64_t groupId : item.allInGroup) {
        const auto group = std::find_if(tags.groups.begin(), tags.groups.end(),
                                        [groupId](const AM_Tags::TagGroup& candidate) { return candidate.id == groupId; });
        if (group == tags.groups.end())
            continue;
        if (group->firstTagId > group->lastTagId)
            continue; // a group without tags
        // Unsigned subtraction cannot overflow, even for extreme ids; the test above has made sure
        // that last is not below first. Ids 100 to 104 give a span of 4, one less than the number
        // of tags.
        const auto span = static_cast<std::uint64_t>(group->lastTagId) - static_cast<std::uint64_t>(group->firstTagId);
        if (span < static_cast<std::uint64_t>(AM_Tags::kTagIdsPerGroup)) {
            for (std::int64_t id = group->firstTagId; id <= group->lastTagId; ++id)
                ordinary.push_back(id);
        } else {
            // Wider than the id scheme makes a group: its own tags only.
            for (const AM_Tags::Tag& tag : group->tags)
                ordinary.push_back(tag.id);
        }
    }
    // A repeated id must not get in: the HAVING count below is compared with required.size(), and
    // IN matches a row once however often the id is listed, so the search would find nothing.
    if (extraTagId && std::find(required.begin(), required.end(), *extraTagId) == required.end())
        required.push_back(*extraTagId);

    static constexpr char kAnyOf[] = " p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN (";
    std::string filter;
    // Marks and ordinary tags get separate clauses: within a clause one match is enough, between
    // the clauses both must hold.
    if (!marks.empty())
        filter += tagClause(needsAnd, kAnyOf, marks, "))");
    if (!ordinary.empty())
        filter += tagClause(needsAnd, kAnyOf, ordinary, "))");
    // Counts the matching tag rows of a preset: with two required ids a preset that has one of
    // them counts 1 and drops out. This relies on tagMap holding a preset and tag pair once.
    if (!required.empty())
        filter += tagClause(needsAnd, " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN (",
                            required,
                            (") GROUP BY tm.presetID HAVING COUNT(tm.presetID)=" + std::to_string(required.size()) + ")")
                                .c_str());
    return filter;
}

SqlCondition buildBoundPathFilter(std::string_view displayRootPath, std::string_view column)
{
    std::string_view path = displayRootPath;
    // "/Local/Bass/" and "/Local/Bass" must give the same filter; "/" itself shrinks to nothing
    // and is treated as the root.
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    SqlCondition filter;
    if (path.empty()) {
        filter.sql = std::string(column) + " GLOB '/*'";
        return filter;
    }
    filter.sql = "(" + std::string(column) + " GLOB ? OR " + std::string(column) + " = ?)";
    filter.values = {escapeGlobPattern(path) + "/*", std::string(path)};
    return filter;
}

std::optional<SqlCondition> buildSearchCountStatement(const SearchItem& item, const AM_Tags::Description& tags,
                                                      const SearchScope& scope)
{
    return buildSearchStatement(Statement::count, item, tags, scope);
}

std::optional<SqlCondition> buildSearchListStatement(const SearchItem& item, const AM_Tags::Description& tags,
                                                     const SearchScope& scope)
{
    return buildSearchStatement(Statement::list, item, tags, scope);
}

} // namespace AM_Presets
