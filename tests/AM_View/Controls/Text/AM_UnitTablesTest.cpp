// The few load-time tables of the rack, grid and selector units beside the
// shared ones: the size modes, the grid's two parameter records with their
// value names, and the alignment lists, which are the font controls' own.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_SharedTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns a table of C strings into a vector that EXPECT_EQ can compare and print. Empty entries are
// kept as empty strings, so a table's closing blank entry counts towards its length and has to
// stand in the expected list.
template <typename Table>
std::vector<std::string> textsOf(const Table& table)
{
    std::vector<std::string> out;
    for (const auto& entry : table) {
        out.emplace_back(entry[0] ? std::string(entry) : std::string());
    }
    return out;
}

TEST(UnitTables, SizeModesGridRecordsAndAlignmentLists)
{
    // These entries are fixed-length strings, read through view() and not through textsOf. The
    // blank third entry is part of the table.
    std::vector<std::string> sizeModes;
    for (const FixedString32& entry : SizeModeNames) {
        sizeModes.emplace_back(entry.view());
    }
    EXPECT_EQ(sizeModes, (std::vector<std::string>{"Fixed", "Flexible", ""}));
    EXPECT_EQ(GridBypassValueNames[0].view(), "Off");
    EXPECT_EQ(GridBypassValueNames[1].view(), "Bypass");

    const ParamDef* grid = GridParamDefs();
    ASSERT_NE(grid, nullptr);
    // A second call must answer the same address, so callers may keep the pointer.
    EXPECT_EQ(GridParamDefs(), grid) << "built once";
    struct Row {
        const char* shortName;
        const char* longName;
        int32_t type;
        float minimum, maximum, defaultValue;
        uint32_t flags;
    };
    const Row rows[] = {{"Grid", "Grid Structure", 0x504, 0, 780, 1, 0x080000C0u},
                        {"GByp", "Bypass", 0, 0, 1, 0, 0x01008000u}};
    // The row count is fixed at two because a plain pointer carries no length. The trace names the
    // record that failed.
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(rows[i].shortName);
        EXPECT_STREQ(grid[i].shortName, rows[i].shortName);
        EXPECT_STREQ(grid[i].longName, rows[i].longName);
        EXPECT_STREQ(grid[i].unit, "");
        EXPECT_EQ(grid[i].type, rows[i].type);
        EXPECT_EQ(grid[i].minimum, rows[i].minimum);
        EXPECT_EQ(grid[i].maximum, rows[i].maximum);
        EXPECT_EQ(grid[i].defaultValue, rows[i].defaultValue);
        EXPECT_EQ(grid[i].flags, rows[i].flags);
    }

    // An entry's position is the alignment's number: "right" stands at 2 and "center" at 1.
    EXPECT_EQ(textsOf(AM_FontControl::HORIZONTAL_NAMES), (std::vector<std::string>{"left", "center", "right", ""}));
    EXPECT_EQ(textsOf(AM_FontControl::VERTICAL_NAMES), (std::vector<std::string>{"top", "center", "bottom", ""}));
    // Reading the names through a real label shows that it uses the same numbering: "right" gives
    // 2, then "center" brings it back to 1, so the second reading is seen to take effect.
    AM_FakeViewMan viewMan;
    const float rect[4] = {0, 0, 64, 12};
    AM_View_Label label(&viewMan, rect);
    label.readLayoutProperty("FontAlignment", 0, "right");
    EXPECT_EQ(label.getFontAlignment(), 2);
    label.readLayoutProperty("FontAlignment", 0, "center");
    EXPECT_EQ(label.getFontAlignment(), 1);
    label.readLayoutProperty("FontVAlignment", 0, "bottom");
    EXPECT_EQ(label.getFontVAlignment(), 2);
}

} // namespace
