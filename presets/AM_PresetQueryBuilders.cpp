// SQL texts of the preset lists and their counts.

#include "presets/AM_PresetQueryBuilders.h"

namespace AM_Presets {

namespace {

// Builds the SQL texts for listing and counting presets. Two private builders do the work:
// taggedQuery for presets carrying one tag, listQuery for a free condition. The public functions
// pass them a SELECT head, and both add the same optional terms for folder, junk and program
// slots. Values go into the text itself, so folder paths are escaped on the way. This head ends
// inside the ON clause, so callers can add join conditions to it.
constexpr char kListColumns[] =
    "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN main.tagMap m ON "
    "m.presetID = p.presetID";
constexpr char kNoJunk[] = "p.presetID NOT IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0)";

// `text` must end in "WHERE ". Each optional term before the tag test brings its own trailing AND;
// the tag test is always written, so no AND is left dangling.
std::string taggedQuery(std::string text, std::int64_t tagId, bool includeJunk,
                        const std::optional<std::string>& folderPath, ProgramSlots slots)
{
    if (folderPath) {
        text += buildPathFilter(*folderPath, "p.path");
        text += " AND ";
    }
    if (slots == ProgramSlots::leftOut) {
        const std::string exclusion = buildProgramSlotExclusion(folderPath);
        if (!exclusion.empty())
            text += exclusion + " AND ";
    }
    text += "p.presetID IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=";
    text += std::to_string(tagId);
    text += ")";
    if (!includeJunk) {
        text += " AND ";
        text += kNoJunk;
    }
    text += ";";
    return text;
}

std::string listQuery(std::string text, std::string_view condition, bool includeJunk,
                      const std::optional<std::string>& folderPath, ProgramSlots slots)
{
    const std::string exclusion = slots == ProgramSlots::leftOut ? buildProgramSlotExclusion(folderPath) : "";
    // This test must name the same cases as the four terms below: a term missing here could be
    // dropped, and a case without a term would leave a bare WHERE. `condition` goes in as it
    // stands, so one with a top-level OR needs its own parentheses.
    if (!includeJunk || !condition.empty() || folderPath || !exclusion.empty()) {
        text += " WHERE ";
        bool first = true;
        const auto term = [&](std::string_view part) {
            if (!first)
                text += " AND ";
            text += part;
            first = false;
        };
        if (!condition.empty())
            term(condition);
        if (folderPath)
            term(buildPathFilter(*folderPath, "p.path"));
        if (!includeJunk)
            term(kNoJunk);
        if (!exclusion.empty())
            term(exclusion);
    }
    text += ";";
    return text;
}

} // namespace

// Doubles each single quote, so O'Neil becomes O''Neil. The result is only fit for use between
// single quotes.
std::string escapeSqlText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size() + 4);
    for (const char c : text) {
        escaped += c;
        if (c == '\'')
            escaped += '\'';
    }
    return escaped;
}

// SQLite's GLOB has no escape character, so each special character becomes a set of one: "a*b"
// gives "a[*]b". A "]" becomes "[]]", which works because a bracket placed first in a set counts
// as a literal.
std::string escapeGlobPattern(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == ']') {
            escaped += '[';
            escaped += c;
            escaped += ']';
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string escapeGlobText(std::string_view text)
{
    return escapeSqlText(escapeGlobPattern(text));
}

// Matches the folder itself and everything below it, since GLOB's * also crosses slashes. The
// slash before * keeps "/User/Bass" from matching "/User/Bassoon". The equality takes no GLOB
// escaping, and the outer parentheses hold the OR together when callers add AND terms.
std::string buildPathCondition(std::string_view column, std::string_view databasePath)
{
    std::string text = "(";
    text.append(column).append(" GLOB '").append(escapeGlobText(databasePath)).append("/*' OR ");
    text.append(column).append(" = '").append(escapeSqlText(databasePath)).append("')");
    return text;
}

std::string buildPathFilter(std::string_view folderPath, std::string_view column)
{
    std::string_view path = folderPath;
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    if (path.empty())
        return std::string(column) + " GLOB '/*'";
    return buildPathCondition(column, path);
}

std::string buildProgramSlotExclusion(const std::optional<std::string>& folderPath)
{
    // Searching inside a program folder lists its slots.
    if (folderPath && isInProgramSlotFolder(*folderPath))
        return "";
    // The parentheses make NOT cover the whole of kProgramSlotGlobs. The empty text returned above
    // means "no term", which both builders test before adding an AND.
    return std::string("NOT (") + kProgramSlotGlobs + ")";
}

bool isInProgramSlotFolder(std::string_view databasePath)
{
    // "/<root>/MIDI Programs" or below it.
    if (databasePath.empty() || databasePath.front() != '/')
        return false;
    const std::size_t rootEnd = databasePath.find('/', 1);
    if (rootEnd == std::string_view::npos)
        return false;
    std::string_view rest = databasePath.substr(rootEnd + 1);
    constexpr std::string_view kFolder = kProgramSlotFolder;
    if (rest.substr(0, kFolder.size()) != kFolder)
        return false;
    rest.remove_prefix(kFolder.size());
    // For "/User/MIDI Programs/A" the rest is now "/A", which counts as inside; "/User/MIDI
    // Programs 2" leaves " 2" and does not.
    return rest.empty() || rest.front() == '/';
}

std::string buildTaggedPresetListQuery(std::int64_t tagId, bool includeJunk,
                                       const std::optional<std::string>& folderPath, ProgramSlots slots)
{
    // The limit applies to the joined column only. The tag searched for is tested in a subquery of
    // its own, so ids of 10000 and above can be searched too.
    return taggedQuery(std::string(kListColumns) + " AND m.tagID < 10000 WHERE ", tagId, includeJunk, folderPath,
                       slots);
}

std::string buildTaggedPresetCountQuery(std::int64_t tagId, bool includeJunk,
                                        const std::optional<std::string>& folderPath, ProgramSlots slots)
{
    return taggedQuery("SELECT COUNT(p.presetID) FROM main.presets p WHERE ", tagId, includeJunk, folderPath,
                       slots);
}

std::string buildPresetListQuery(std::string_view condition, bool includeJunk,
                                 const std::optional<std::string>& folderPath, ProgramSlots slots)
{
    // The limit belongs in the ON clause: in WHERE it would drop presets without a mark, whose
    // m.tagID is NULL. A preset with two marks gives two rows.
    return listQuery(std::string(kListColumns) + "  AND m.tagID < 10000", condition, includeJunk, folderPath,
                     slots);
}

std::string buildPresetCountQuery(std::string_view condition, bool includeJunk,
                                  const std::optional<std::string>& folderPath, ProgramSlots slots)
{
    // Uses the same join as the list query, so for equal arguments the count is the number of rows
    // the list returns, with a preset carrying two marks counted twice.
    return listQuery("SELECT COUNT(*) FROM main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID  AND "
                     "m.tagID < 10000",
                     condition, includeJunk, folderPath, slots);
}

} // namespace AM_Presets
