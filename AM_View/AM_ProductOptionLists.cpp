#include "AM_View/AM_ProductOptionLists.h"

#include "AudioModulesFrame/AM_OptionListHook.h"

#include <deque>
#include <mutex>

namespace {

// An entry's values, made at its first look-up by the engine.
struct IdTable {
    const AM_OptionList* list = nullptr;
    std::vector<std::int32_t> ids;
};

struct IdTables {
    std::mutex mutex;
    std::deque<IdTable> tables; // a deque keeps each table where it is
};

IdTables& idTables()
{
    static IdTables instance;
    return instance;
}

// [main, not audio] The engine's finder: the registry's look-up, as values.
AM_OptionIds findIds(const char* listName, const char* productName)
{
    const AM_OptionList* list = OptionListRegistry::findOptionList(listName, productName);
    if (!list) {
        return {};
    }
    IdTables& all = idTables();
    std::lock_guard<std::mutex> guard(all.mutex);
    for (const IdTable& table : all.tables) {
        if (table.list == list) {
            return {table.ids.data(), static_cast<std::int32_t>(table.ids.size())};
        }
    }
    IdTable& made = all.tables.emplace_back();
    made.list = list;
    for (const AM_OptionItem& item : list->items) {
        made.ids.push_back(item.value);
    }
    return {made.ids.data(), static_cast<std::int32_t>(made.ids.size())};
}

} // namespace

const std::vector<AM_OptionItem>& AM_modulationMenuItems()
{
    // The names the product shows for these sources everywhere else (the
    // sources panel, the selectors' captions, the information display).
    static const std::vector<AM_OptionItem> items = {
        {0, "none"},        {-1, "-"},          {13, "Envelope 1"},  {14, "Envelope 2"},  {15, "LFO Triangle"},
        {16, "LFO Square"}, {17, "LFO Random"}, {18, "Mod Mapper"},  {-1, "-"},           {3, "Control A"},
        {4, "Control B"},   {5, "Gate"},        {8, "Key Follow"},   {9, "Key Follow 2"}, {1, "Mod Wheel"},
        {2, "Pitch Wheel"}, {7, "Pressure"},    {6, "Velocity"},     {-1, "-"},           {10, "Alternate"},
        {11, "Random"},     {12, "Constant"},   {-1, "-"},           {19, "CV 1"},        {20, "CV 2"},
        {-1, ""},
    };
    return items;
}

void AM_registerProductOptionLists()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        OptionListRegistry::addOptionList(AM_modulationMenuItems(), "ModulationMenu", kProductOptionListsProduct);
    });
    AM_setOptionListFinder(&findIds);
}
