#pragma once
// The process-wide option lists: named lists of (value, text) items that
// differ from one product built on the framework to the next (the
// modulation sources, for instance), and the abbreviation match that picks
// the item a typed text stands for.
//
// Design notes:
// - An entry is (product name, list name, items). An entry with an empty
//   product name serves every product without a list of its own.
// - Entries are only ever appended, never removed or replaced, and live
//   until the library is unloaded; a found entry stays valid and unchanged,
//   so callers keep the pointer. Adding the same (list, product) twice keeps
//   the first as the one found.
// - Threads: the product registers its lists at load; the editor and the
//   audio manager look them up on their main threads. One mutex guards the
//   entry list, so instances made on different host threads may look up at
//   once. Never called on the audio thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// One item of an option list. Value -1 with the text "-" is a separator in
/// menus; value -1 with an empty text ends a list.
struct AM_OptionItem {
    int32_t value = -1;
    std::string text;
};

/// A registered list.
struct AM_OptionList {
    std::string productName;
    std::string listName;
    std::vector<AM_OptionItem> items;
};

namespace OptionListRegistry {

/// [main, at load] Appends an entry holding copies of the three.
void addOptionList(const std::vector<AM_OptionItem>& items, std::string_view listName, std::string_view productName);

/// [main] The first entry of that list name and (non-empty) product name;
/// else the first of that list name with an empty product name; else null.
/// Names compare byte for byte, length included.
const AM_OptionList* findOptionList(std::string_view listName, std::string_view productName);

} // namespace OptionListRegistry

/// [any] The item whose text `typed` abbreviates best, or null: an item
/// scores only when its first character equals the typed one; then each
/// further typed character must follow in the item's text in order, and the
/// score is the position (from 0) where the last one matched (1 for a single
/// typed character). The smallest score from 1 to 63 wins, the earlier item
/// on a tie. Only the letters A to Z compare without case.
const AM_OptionItem* findValueNameEntry(const AM_OptionItem* first, const AM_OptionItem* end, std::string_view typed);
