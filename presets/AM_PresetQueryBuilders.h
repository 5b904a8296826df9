#pragma once
// SQL texts of the preset lists and their counts: presets of a folder (and
// the folders below it), of a mark or tag, or of a condition the caller
// writes over the alias p of main.presets. The builders only compose text;
// the callers prepare it, bind the parameters of their own conditions and
// step it (Database::queryPresetList, queryMetaDataList, queryInt, ...).
//
// Outside text in the SQL: the only outside value a builder writes into its
// text is the folder path (folder names come from disk). It is written as a
// quoted literal with every quote doubled; inside a GLOB pattern the four
// GLOB metacharacters "*", "?", "[" and "]" are bracketed as well, in one
// pass, so a folder named "Drums*" or "A[1]" matches itself only. Search
// texts and other user input never go into these texts: conditions use "?"
// and the caller binds the values.
//
// List queries return presetID, name, path, format and tagID, one row per
// preset and joined mark below 10000 (a preset with two marks gives two
// rows, one without a mark one row with a NULL tagID). Count queries return
// one integer and count the same joined rows. No state; any thread.
//
// Program slots: the files of a "MIDI Programs" folder at the top of a
// library root ("/Local/MIDI Programs" and below) are the instrument's
// program slots, mostly links to presets listed under their own folders.
// The library's searches, tag, untagged and meta-data folders leave them out
// (ProgramSlots::leftOut), so a preset is listed once; the folder itself,
// the favourites and a search started inside it list them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace AM_Presets {

/// The name of the program-slot folder at the top of a library root.
inline constexpr char kProgramSlotFolder[] = "MIDI Programs";
/// The GLOB conditions (over p.path) of the rows in a program-slot folder.
inline constexpr char kProgramSlotGlobs[] =
    "p.path GLOB '/[^/]*/MIDI Programs' OR p.path GLOB '/[^/]*/MIDI Programs/*'";

/// Whether a list shows the rows of the program-slot folders.
enum class ProgramSlots { listed, leftOut };

/// [any] "NOT (<program slot globs>)", or "" when `folderPath` (a display
/// root) is a program-slot folder or inside one.
std::string buildProgramSlotExclusion(const std::optional<std::string>& folderPath);
/// [any] Whether `databasePath` is "/<root>/MIDI Programs" or below it.
bool isInProgramSlotFolder(std::string_view databasePath);

/// [any] `text` with every single quote doubled, for a quoted SQL literal.
std::string escapeSqlText(std::string_view text);

/// [any] `text` for a quoted GLOB pattern literal: quotes doubled and "*",
/// "?", "[", "]" written as "[*]", "[?]", "[[]", "[]]", all in one pass.
std::string escapeGlobText(std::string_view text);

/// [any] The GLOB metacharacters of `text` bracketed (no quote doubling):
/// the form of a pattern that is bound as a parameter.
std::string escapeGlobPattern(std::string_view text);

/// [any] "(<column> GLOB '<E>/*' OR <column> = '<Q>')" with E the GLOB form
/// and Q the quoted form of `databasePath`: the folder and every folder below
/// it, not a sibling whose name begins with the folder's name.
std::string buildPathCondition(std::string_view column, std::string_view databasePath);

/// [any] The filter of a folder list: the root "/" gives "<column> GLOB '/*'"
/// (every preset); any other path, trailing "/" removed, its path condition.
std::string buildPathFilter(std::string_view folderPath, std::string_view column);

/// [any] Presets that carry mark or tag `tagId`, junk-marked ones left out
/// unless `includeJunk`, limited to `folderPath` and below when given.
std::string buildTaggedPresetListQuery(std::int64_t tagId, bool includeJunk,
                                       const std::optional<std::string>& folderPath,
                                       ProgramSlots slots = ProgramSlots::listed);
/// [any] The count of buildTaggedPresetListQuery's presets (one per preset).
std::string buildTaggedPresetCountQuery(std::int64_t tagId, bool includeJunk,
                                        const std::optional<std::string>& folderPath,
                                        ProgramSlots slots = ProgramSlots::listed);

/// [any] Presets satisfying `condition` (may be empty), junk left out unless
/// `includeJunk`, limited to `folderPath` when given.
std::string buildPresetListQuery(std::string_view condition, bool includeJunk,
                                 const std::optional<std::string>& folderPath,
                                 ProgramSlots slots = ProgramSlots::listed);
/// [any] The number of rows of buildPresetListQuery (joined marks counted).
std::string buildPresetCountQuery(std::string_view condition, bool includeJunk,
                                  const std::optional<std::string>& folderPath,
                                  ProgramSlots slots = ProgramSlots::listed);

} // namespace AM_Presets
