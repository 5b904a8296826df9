/*
 * Checks the labels of MIDI controllers 1 to 119 in two forms: a choice list whose index equals
 * the controller number because "None" takes index 0, and a table whose index i holds controller i
 * + 1.
 */
#include "ObjectLibrary/AM_MidiControllerNames.h"

#include <gtest/gtest.h>

TEST(MidiControllerNames, ChoiceListHasNoneAndEveryLabel)
{
    const std::vector<FixedString32> list = makeMidiControllerNameList();
    ASSERT_EQ(list.size(), 120u);
    struct Case {
        std::size_t index;
        const char* label;
    };
    const Case cases[] = {
        {0, "None"},         {1, "CC 1 Mod Wheel"}, {3, "CC 3"},        {9, "CC 9 "},
        {5, "CC 5 Portamento"}, {65, "CC 65 Portamento"}, {84, "CC 84 Portamento"},
        {79, "CC 79 Sound 10"}, {95, "CC 95 FX5 Depth"}, {96, "CC 96"}, {119, "CC 119"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(list[c.index].view(), c.label);
    }
}

TEST(MidiControllerNames, TableIsFilledOnceInControllerOrder)
{
    initMidiControllerNames();
    initMidiControllerNames();
    const auto& table = midiControllerNameTable();
    ASSERT_EQ(table.size(), 119u);
    int named = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].controller, static_cast<int32_t>(i + 1));
        EXPECT_LE(table[i].label.size(), 16u);
        const std::string plain = "CC " + std::to_string(i + 1);
        ASSERT_EQ(table[i].label.compare(0, plain.size(), plain), 0);
        // One character beyond the plain text does not count as a name. For i = 8 the label "CC 9
        // " has 5 characters and plain has 4, so 5 > 5 fails and named stays as it is.
        if (table[i].label.size() > plain.size() + 1)
            ++named;
    }
    EXPECT_EQ(named, 40); // 41 labels add a name; controller 9 adds only its blank
}
