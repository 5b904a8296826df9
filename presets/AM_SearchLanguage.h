#pragma once
// The search line of the preset browser: the search item that the search
// history and the saved searches keep, the parse of a typed line into an
// item (tag terms resolved into ids against the tag model), the tokens of
// the free-text part, the line that shows an item, and the search
// vocabulary.
//
// Design note:
// - A line has two layers: tag terms (a "#" outside quotes that begins a
//   word starts one; resolved into tag and group ids when the line is parsed,
//   the term text is not kept) and the free-text part before the first tag
//   term (kept as `searchString`, tokenized afresh for every query).
// - Every name comparison of the tag terms is ASCII case-insensitive; field
//   words and keywords are lowered in ASCII, never with a locale, so the
//   host's locale cannot change a search.
// - The tokenizer refuses malformed input by answering no list: a running
//   bracket depth below 0 (so "kick ) OR ( snare" cannot lift its OR out of
//   the condition it is wrapped in), a final depth other than 0, and a
//   qualifier followed by another qualifier character or a bracket.
// - No state between calls; the vocabulary is built at load and read-only
//   afterwards. Any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Tags {
class Description;
}

namespace AM_Presets {

/// One search, held by shared reference by its list, the search folders and
/// the browser views. Its search is the five fields from `searchString` to
/// `allInGroup`.
struct SearchItem {
    std::int64_t ID = 0;                    // key within its list
    std::int64_t created = 0;               // seconds since the epoch
    std::string name;                       // given by the user; empty for history entries
    std::string searchString;               // the free-text part
    std::string searchPath;                 // folder-path restriction (only ever read from a table)
    std::vector<std::int64_t> tagsIncluded; // tags a preset must carry
    std::vector<std::int64_t> tagsExcluded; // tags a preset must not carry (only ever read from a table)
    std::vector<std::int64_t> allInGroup;   // groups any of whose tags qualifies
    std::string userInput;                  // the line exactly as typed

    /// [any] The same search: the two strings byte for byte and the three
    /// lists element by element; ID, created, name and userInput take no part.
    bool sameSearch(const SearchItem& other) const;
    /// [any] All five search fields empty.
    bool isEmpty() const;
};
using SearchItemRef = std::shared_ptr<SearchItem>;

/// A tag-term handler: the term's "="-separated pieces, the item, the tag
/// model; true when a tag was included.
using SearchTermHandler = bool (*)(const std::vector<std::string>& pieces, SearchItem& item,
                                   const AM_Tags::Description& tags);

/// Field word (lower case) to field code: "*", "any", "all" 1 (the five text
/// columns), "name" 2, "author" 3, "bank" 4, "desc" and "description" 5,
/// "use" and "usage" 6.
extern const std::map<std::string, std::int32_t> SearchFieldWords;
/// "NOT", "AND", "OR", "(", ")": a token is an operator only when it equals
/// one of them exactly; "NOT" stays first (the negation).
extern const std::vector<std::string> SearchOperatorWords;
/// Keyword (lower case) to tag-term handler: "tag" -> applyTagTerm.
extern const std::map<std::string, SearchTermHandler> SearchTermHandlers;
/// "Clear": the one action of the search history.
extern const std::string SearchListClearAction;
/// "_PredefinedSearches.json": what follows the tag mapping file's stem in
/// the name of the predefined searches file.
extern const std::string PredefinedSearchesSuffix;

/// [any] Fills `userInput`, `searchString`, `tagsIncluded` and `allInGroup`
/// of `item` from `line` and the caller's tag selection (adjacent repeats of
/// the given ids reduced to one), and empties `searchPath` and
/// `tagsExcluded`. Called by the search lists when a search is added or
/// changed. Never fails.
void parseSearchString(SearchItem& item, std::string_view line, const std::vector<std::int64_t>& includedIds,
                       const std::vector<std::int64_t>& groupIds, const AM_Tags::Description& tags);

/// [any] The handler behind "tag": one or two pieces, the last one a tag
/// reference ("Tag", "Group:Tag", "Cat:Group:Tag") or a whole group
/// ("Group:any", "Group:all", "Group:*"). True when a tag was included.
bool applyTagTerm(const std::vector<std::string>& pieces, SearchItem& item, const AM_Tags::Description& tags);

/// [any] Adds `tagId` to `tagsIncluded`, taking out what it conflicts with:
/// the partner of a pair group, the other tags (or the first tag) of a
/// sub-group, and its group's whole-group selection. An id already included
/// or excluded changes nothing; an id of no group is included as it is.
void includeTagInSearch(SearchItem& item, std::int64_t tagId, const AM_Tags::Description& tags);

/// [any] The tokens of a free-text part: words, quoted phrases with their
/// quotes, qualifiers ("name:", "author=") and brackets; none when the text
/// is malformed (see the design note).
std::optional<std::vector<std::string>> tryTokenizeSearchText(std::string_view text);
/// [any] tryTokenizeSearchText, an empty list for malformed text.
std::vector<std::string> tokenizeSearchText(std::string_view text);

/// [any] The line that shows an item: the free-text part with the stars of
/// contains terms dropped, " @" and `searchPath` when it is set, and with
/// `withTags` the whole-group selections ("#Group:*") and the included tags
/// ("#Tag", "#Group:Tag" for a tag of a sub-group). `tagsExcluded` is never
/// written. Called by the search-item folders and the browser.
std::string encodeSearchString(const SearchItem& item, const AM_Tags::Description& tags, bool withTags);

} // namespace AM_Presets
