/*
 * Checks how option lists are found by list name and product, and how a typed abbreviation picks
 * an entry of a list. The registry test adds lists step by step and looks them up in between, so
 * the order of its calls matters. The abbreviation tests leave the registry alone: they build a
 * local list and hand its bounds to the matcher, which answers with a pointer to an entry or null.
 */
#include "AM_View/AM_OptionListRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Values number the texts from 0 in the order given.
std::vector<AM_OptionItem> items(std::initializer_list<const char*> texts)
{
    std::vector<AM_OptionItem> list;
    int32_t value = 0;
    for (const char* text : texts) {
        list.push_back(AM_OptionItem{value++, text});
    }
    return list;
}

// The result points into the list passed in, so it can be read only while that list lives.
const AM_OptionItem* pick(const std::vector<AM_OptionItem>& list, const char* typed)
{
    return findValueNameEntry(list.data(), list.data() + list.size(), typed);
}

// The registry is process-wide and only grows: each test uses list names of its own.
TEST(OptionListRegistry, ProductListThenSharedListThenNothing)
{
    OptionListRegistry::addOptionList(items({"LFO 1", "Env 1"}), "TestModulation", "Drumkrake");
    EXPECT_EQ(OptionListRegistry::findOptionList("TestModulation", ""), nullptr)
        << "no list with an empty product name exists yet";
    OptionListRegistry::addOptionList(items({"shared"}), "TestModulation", "");
    OptionListRegistry::addOptionList(items({"second"}), "TestModulation", "Drumkrake");

    const AM_OptionList* own = OptionListRegistry::findOptionList("TestModulation", "Drumkrake");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->items.size(), 2u) << "the first list added for the pair stays the one found";
    EXPECT_EQ(own->items[1].text, "Env 1");

    // A product name that is a prefix or an extension of "Drumkrake" is no match for it and falls
    // back to the list with the empty product name.
    for (const char* product : {"Other", "", "Drumkrak", "Drumkrake2"}) {
        SCOPED_TRACE(product);
        const AM_OptionList* shared = OptionListRegistry::findOptionList("TestModulation", product);
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->items[0].text, "shared");
    }
    EXPECT_EQ(OptionListRegistry::findOptionList("TestModulationX", "Drumkrake"), nullptr);
    EXPECT_EQ(OptionListRegistry::findOptionList("TestModulatio", "Drumkrake"), nullptr);
    EXPECT_EQ(OptionListRegistry::findOptionList("TestModulation", "Drumkrake"), own)
        << "entries stay where they are while others are appended";
}

struct Pick {
    const char* typed;
    const char* expected; // null: none
};

class ValueNameEntry : public ::testing::TestWithParam<Pick> {};

TEST_P(ValueNameEntry, PicksTheBestAbbreviation)
{
    // Typed characters may skip over others but must all occur in order: "ENV2" finds "Envelope2",
    // while "envelope12" finds nothing. "lfo r" also fits "LFO Triangle", but its r comes one
    // place earlier in "LFO Random". On a tie, as with "env", the first entry wins. Case is
    // ignored for ASCII letters, yet "är" does not find "Ärger".
    const std::vector<AM_OptionItem> list =
        items({"LFO Triangle", "LFO Square", "LFO Random", "Envelope1", "Envelope2", "PitchWheel", "Ärger", "x-y"});
    const AM_OptionItem* found = pick(list, GetParam().typed);
    if (!GetParam().expected) {
        // The text is read only when the check fails, and then found is not null.
        EXPECT_EQ(found, nullptr) << found->text;
        return;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Typed, ValueNameEntry,
                         ::testing::Values(Pick{"lfo r", "LFO Random"}, Pick{"env", "Envelope1"},
                                           Pick{"ENV2", "Envelope2"}, Pick{"pw", "PitchWheel"},
                                           Pick{"l", "LFO Triangle"}, Pick{"lfo s", "LFO Square"},
                                           Pick{"envelope12", nullptr}, Pick{"PitchWheelX", nullptr},
                                           Pick{"q", nullptr}, Pick{"är", nullptr}, Pick{"Är", "Ärger"},
                                           Pick{"X-Y", "x-y"}, Pick{"x_y", nullptr}, Pick{"", nullptr}));

TEST(ValueNameEntry, ScoresOfSixtyFourAndMoreNeverWin)
{
    // The b stands at index 64 in the first entry and at index 63 in the second.
    const std::vector<AM_OptionItem> list = {AM_OptionItem{1, "a" + std::string(63, '-') + "b"},
                                             AM_OptionItem{2, "a" + std::string(62, '-') + "b"}};
    const AM_OptionItem* found = pick(list, "ab");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value, 2) << "the match at position 63 wins, the one at 64 does not";
    // Even with no rival entry, the match at 64 is refused.
    EXPECT_EQ(pick({list[0]}, "ab"), nullptr);
    EXPECT_EQ(findValueNameEntry(nullptr, nullptr, "a"), nullptr);
}

} // namespace
