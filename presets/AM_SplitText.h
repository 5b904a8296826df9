#pragma once
// Splitting the lines and lists of the tag files at single characters.
//
// The tag vocabulary, the NKS mapping and the tag lists of the tag model are
// cut at one of a few characters (line ends, commas, slashes). This does what
// splitByRegex does with the pattern "[<separators>]", without building a
// regular expression for every call: pieces between the separators, each
// trimmed of blanks (space, tab to carriage return); a separator at the very
// end gives no empty last piece, one at the start gives an empty first one;
// an empty text gives none. No state; any thread.

#include <string_view>
#include <vector>

namespace AM_Presets {

/// [any] The pieces of `text` between any of the characters of `separators`,
/// as views into `text` (they live as long as it does).
std::vector<std::string_view> splitAtAnyOf(std::string_view text, std::string_view separators);

} // namespace AM_Presets
