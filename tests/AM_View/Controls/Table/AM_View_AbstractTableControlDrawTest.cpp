// Drawing of the table: the calls it makes (header titles, row numbers
// right-aligned in a 4 x FontSize box, cell texts and boxes, the thumb
// filled with the frame colour when "ScrollbarHandle" is empty, a chain's
// slave without scroll bar and toolbar) and one golden image drawn through
// the cairo back end (header, the three row styles, the scroll bar, slider
// and display cells, the toolbar).

#include "AM_View/Controls/Table/AM_TestTable.h"

#include "AM_View/Controls/Table/AM_TableRecorder.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_TestControls.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct DrawRig : AM_EditorRig {
    AM_TestTableRows rows;
    AM_ViewControl* root = nullptr;
    AM_TestTable* table = nullptr;

    explicit DrawRig(int32_t rowCount)
    {
        connect();
        viewMan.addColour(new AM_Colour(&viewMan, "black", 0x000000ffu));
        viewMan.addColour(new AM_Colour(&viewMan, "white", 0xffffffffu));
        const float whole[4] = {0, 0, 2000, 2000};
        root = AM_TestPane::create(&viewMan, whole);
        viewMan.addTopControl(root, nullptr);
        rows.reset(rowCount);
        table = add("T1", 4, 5);
    }
    ~DrawRig() { viewMan.deleteControls(); }
    AM_TestTable* add(const char* name, float x, float y)
    {
        const float rect[4] = {x, y, 10, 10};
        auto* made = new AM_TestTable(&viewMan, rect, &rows);
        made->setName(name);
        root->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
        made->setEditMode(false);
        return made;
    }
    void colour(const char* slotName, AM_Rgba32 value)
    {
        auto* made = new AM_Colour(&viewMan, slotName, value);
        viewMan.addColour(made);
        table->setColourSlotByName(made, slotName);
    }
};

TEST(TableDraw, HeaderRowNumbersAndCellsAtTheirBoxes)
{
    DrawRig rig(40);
    AM_TestTable& t = *rig.table;
    AM_TableRecorder drawn;
    t.draw(drawn);
    const float x0 = t.getBounds()[0];
    const float y0 = t.getBounds()[1];

    std::vector<AM_TableRecorder::Op> texts = drawn.named("text");
    ASSERT_EQ(texts.size(), 4u + 15u * 3u + 2u) << "header, three texts a row, two buttons";
    // The header: one title per column in its column's box, at the header size.
    EXPECT_EQ(texts[0].text, "") << "the delete column has no header";
    EXPECT_EQ(texts[1].text, "Mode");
    EXPECT_EQ(texts[2].text, "Mod Depth");
    EXPECT_EQ(texts[3].text, "Mod Depth 2");
    EXPECT_FLOAT_EQ(texts[2].rect.x, x0 + t.getColumn(2)->getX());
    EXPECT_FLOAT_EQ(texts[2].rect.y, y0 + 1.0f);
    EXPECT_FLOAT_EQ(texts[2].fontSize, 10.0f);

    // Row 2 (displayed index 1): its number, right-aligned in 4 x FontSize,
    // then the enumeration and the display texts (the slider draws none).
    const float rowY = y0 + t.getHeaderOffsetY() + t.getRowPitch();
    const AM_TableRecorder::Op& number = texts[4 + 3];
    EXPECT_EQ(number.text, "2");
    EXPECT_EQ(number.align, 2);
    EXPECT_FLOAT_EQ(number.rect.x, x0);
    EXPECT_FLOAT_EQ(number.rect.y, rowY);
    EXPECT_FLOAT_EQ(number.rect.width, 4.0f * 9.0f);
    EXPECT_FLOAT_EQ(number.rect.height, t.getRowHeight());
    EXPECT_FLOAT_EQ(number.fontSize, 9.0f);
    const AM_TableRecorder::Op& mode = texts[4 + 4];
    EXPECT_EQ(mode.text, "Toggle");
    const AM_TableRecorder::Op& value = texts[4 + 5];
    EXPECT_EQ(value.text, "0.50");
    EXPECT_FLOAT_EQ(value.rect.x, x0 + t.getColumn(3)->getX());
    EXPECT_FLOAT_EQ(value.rect.y, rowY - 2.0f) << "FontVOffset";
    EXPECT_FLOAT_EQ(value.rect.width, 100.0f);
    EXPECT_FLOAT_EQ(value.rect.height, 1.1f * 9.0f);
    EXPECT_EQ(value.align, 1);
    EXPECT_EQ(value.colour, 0xffffffffu) << "\"Text\" falls back to white";
    // The toolbar titles come last.
    EXPECT_EQ(texts[texts.size() - 2].text, "Add");
    EXPECT_EQ(texts.back().text, "Delete All");

    // The thumb (the one fill inside the scroll bar) takes the frame colour.
    const float sx = x0 + t.getScrollbarX();
    std::vector<AM_TableRecorder::Op> fills;
    for (const AM_TableRecorder::Op& op : drawn.named("fill")) {
        if (op.rect.x >= sx && op.rect.x < sx + 10.0f) {
            fills.push_back(op);
        }
    }
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].colour, 0x000000ffu);
    EXPECT_FLOAT_EQ(fills[0].rect.y, t.thumbPosition() + 0.5f);

    rig.colour("ScrollbarHandle", 0x3366ccffu);
    drawn.ops.clear();
    t.draw(drawn);
    bool handleFilled = false;
    for (const AM_TableRecorder::Op& op : drawn.named("fill")) {
        handleFilled = handleFilled || op.colour == 0x3366ccffu;
    }
    EXPECT_TRUE(handleFilled);
}

TEST(TableDraw, ASlaveDrawsRowsOnly)
{
    DrawRig rig(35);
    AM_TestTable* tail = rig.add("Tail", 400, 5);
    tail->readLayoutProperty("maxDisplayedRows", 0, "10");
    rig.table->readLayoutProperty("maxDisplayedRows", 0, "10");
    tail->readLayoutProperty("masterTable", 1, "T1");
    AM_TableRecorder drawn;
    tail->draw(drawn);
    const std::vector<std::string> texts = drawn.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Add"), 0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "11"), texts.end()) << "the slave continues at row 11";
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "21"), texts.end());
    drawn.ops.clear();
    rig.table->draw(drawn);
    const std::vector<std::string> headTexts = drawn.texts();
    EXPECT_EQ(std::count(headTexts.begin(), headTexts.end(), "Add"), 1) << "the head draws the toolbar";
}

TEST(TableDraw, GoldenImage)
{
    DrawRig rig(20);
    AM_TestTable& t = *rig.table;
    t.readLayoutProperty("maxDisplayedRows", 0, "4");
    // Room for the row numbers and the header titles.
    t.readLayoutProperty("offsetXRowIndex", 0, "40");
    t.readLayoutProperty("headerOffsetY", 0, "16");
    t.readLayoutProperty("valueBarHeightShrink", 0, "2");
    rig.colour("Background", 0x202830ffu);
    rig.colour("Border", 0x8090a0ffu);
    rig.colour("Text", 0xe0e0e0ffu);
    rig.colour("BackgroundInactive", 0x303030ffu);
    rig.colour("currentRowBG", 0x2050a0ffu);
    rig.colour("ScrollbarBG", 0x101010ffu);
    rig.colour("ScrollbarHandle", 0xc0c0c0ffu);
    rig.colour("ValueMeter", 0x40c060ffu);
    rig.colour("SliderHandle", 0xff8000ffu);
    rig.colour("SliderHandleNeutral", 0x909090ffu);
    rig.rows.depth = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
                      0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.75f, 0.0f, 1.0f};
    rig.rows.empty[19] = true;
    t.setNewRowShown(true); // rows 17 to 19 and the new line
    t.setCurrentRow(1, true, true);
    ASSERT_EQ(t.getCurrentAbsRow(), 18);

    AM_Cairo_Context screen;
    AM_CairoTest::makeOwn(screen, static_cast<int>(t.getBounds()[2]) + 8, static_cast<int>(t.getBounds()[3]) + 10);
    screen.setColourRGBA32(0x000000ffu);
    screen.fillRect(Rect{0, 0, 1000, 1000});
    t.draw(screen);
    AM_CairoTest::expectMatchesGoldenIn(screen.getOwnSurface(), "table", "table_rows_styles");
}

} // namespace
