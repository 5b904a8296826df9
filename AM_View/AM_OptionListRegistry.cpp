/*
 * Keeps the registered option lists in one shared store and matches typed abbreviations against
 * items. Registration and lookup both take the store's mutex, and lookup tries the product's own
 * list before the general one. The abbreviation match is separate: it touches no shared state and
 * works on whatever item range the caller passes.
 */
#include "AM_View/AM_OptionListRegistry.h"

#include <deque>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    // A deque keeps every entry where it is while others are appended.
    std::deque<AM_OptionList> entries;
};

// Built on first use, so that the product's static initialisers may register
// before or after this unit's own initialisation.
Registry& registry()
{
    static Registry instance;
    return instance;
}

char foldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr int32_t kNoScore = 0;
constexpr int32_t kScoreLimit = 64;

// Matches greedily from left to right. For the item "Filter Envelope", typed "fe" scores 4, the e
// in "Filter", and "fen" scores 8, where the n follows at the start of "Envelope".
int32_t score(std::string_view item, std::string_view typed)
{
    // An empty text stands as a zero character, so empty typed text matches only items that are
    // empty or begin with one.
    const char itemFirst = item.empty() ? '\0' : item[0];
    const char typedFirst = typed.empty() ? '\0' : typed[0];
    if (foldCase(itemFirst) != foldCase(typedFirst)) {
        return kNoScore;
    }
    if (typed.size() <= 1) {
        return 1;
    }
    size_t wanted = 1;
    for (size_t position = 1; position < item.size(); ++position) {
        if (foldCase(item[position]) != foldCase(typed[wanted])) {
            continue;
        }
        if (++wanted == typed.size()) {
            // Positions from 64 on are cut to the limit, which findValueNameEntry never accepts.
            return position < static_cast<size_t>(kScoreLimit) ? static_cast<int32_t>(position) : kScoreLimit;
        }
    }
    return kNoScore;
}

} // namespace

void OptionListRegistry::addOptionList(const std::vector<AM_OptionItem>& items, std::string_view listName,
                                       std::string_view productName)
{
    Registry& all = registry();
    std::lock_guard<std::mutex> guard(all.mutex);
    all.entries.push_back(AM_OptionList{std::string(productName), std::string(listName), items});
}

const AM_OptionList* OptionListRegistry::findOptionList(std::string_view listName, std::string_view productName)
{
    Registry& all = registry();
    std::lock_guard<std::mutex> guard(all.mutex);
    if (!productName.empty()) {
        for (const AM_OptionList& entry : all.entries) {
            if (entry.listName == listName && entry.productName == productName) {
                return &entry;
            }
        }
    }
    // Reached when the product has no list of this name, or at once when no product is given.
    for (const AM_OptionList& entry : all.entries) {
        if (entry.listName == listName && entry.productName.empty()) {
            return &entry;
        }
    }
    return nullptr;
}

const AM_OptionItem* findValueNameEntry(const AM_OptionItem* first, const AM_OptionItem* end, std::string_view typed)
{
    const AM_OptionItem* best = nullptr;
    // Starting at the limit with a strict comparison rejects capped scores and keeps the earlier
    // item on a tie.
    int32_t bestScore = kScoreLimit;
    // A null first means an empty range and gives null.
    for (const AM_OptionItem* item = first; item && item != end; ++item) {
        const int32_t itemScore = score(item->text, typed);
        if (itemScore >= 1 && itemScore < bestScore) {
            best = item;
            bestScore = itemScore;
        }
    }
    return best;
}
