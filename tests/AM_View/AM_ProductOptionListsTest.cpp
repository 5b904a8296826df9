// The product's option lists registered at load, and the engine's finder.

#include "AM_View/AM_ProductOptionLists.h"

#include "AudioModulesFrame/AM_OptionListHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ProductOptionLists, TheEngineFindsTheModulationMenuThroughItsHook)
{
    AM_registerProductOptionLists();
    AM_registerProductOptionLists();

    const AM_OptionList* list = OptionListRegistry::findOptionList("ModulationMenu", "Drumkrake");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items.size(), 26u);
    EXPECT_EQ(list->items.front().text, "none");
    EXPECT_EQ(list->items[17].text, "Velocity");
    EXPECT_EQ(list->items.back().text, "");
    // A second registration would be found after the first: there is none.
    EXPECT_EQ(OptionListRegistry::findOptionList("ModulationMenu", ""), nullptr);

    const std::vector<int32_t> expected = {0,  -1, 13, 14, 15, 16, 17, 18, -1, 3, 4,  5,  8,
                                           9,  1,  2,  7,  6,  -1, 10, 11, 12, -1, 19, 20, -1};
    const AM_OptionIds ids = AM_findOptionList("ModulationMenu", "Drumkrake");
    ASSERT_EQ(ids.count, 26);
    EXPECT_EQ(std::vector<int32_t>(ids.ids, ids.ids + ids.count), expected);
    // The same table each time: the engine may keep the pointer.
    EXPECT_EQ(AM_findOptionList("ModulationMenu", "Drumkrake").ids, ids.ids);
    EXPECT_EQ(AM_findOptionList("ModulationMenu", "Other").count, 0);
    EXPECT_EQ(AM_findOptionList("NoSuchList", "Drumkrake").count, 0);
}
