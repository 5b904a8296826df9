// Columns, interactions and toolbar buttons: property names, the slider's
// bar and handle (degenerate ranges included), the display and enumeration
// texts, an empty trigger slot, the float drag rule and the separated
// toolbar button.

#include "AM_View/Controls/Table/AM_TestTable.h"
#include "AM_View/Controls/Table/DragIntValueInteraction.h"
#include "AM_View/Controls/Table/GenericTableColumn_Enum.h"
#include "AM_View/Controls/Table/GenericTableColumn_FloatValueDisplay.h"
#include "AM_View/Controls/Table/GenericTableColumn_FloatValueSlider.h"

#include "AM_View/Controls/Table/AM_TableRecorder.h"
#include "AM_View/support/AM_EditorRig.h"
#include "graphics/AM_Colour.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The base AM_EditorRig is constructed first, so the colours can take &viewMan in their
// initialisers. They are members of the rig and are destroyed only after the destructor body has
// run, when the table is already gone.
struct ColumnRig : AM_EditorRig {
    AM_TestTableRows rows;
    AM_TestTable* table = nullptr;
    AM_Colour border{&viewMan, "b", 0x000000ffu};
    AM_Colour meter{&viewMan, "m", 0x00ff00ffu};
    AM_Colour handle{&viewMan, "h", 0xff0000ffu};
    AM_Colour neutral{&viewMan, "n", 0x808080ffu};

    ColumnRig()
    {
        connect();
        rows.reset(3);
        // The tests read positions and sizes back from the table and its columns; none of them
        // relies on this 10 x 10 rectangle.
        const float rect[4] = {0, 0, 10, 10};
        table = new AM_TestTable(&viewMan, rect, &rows);
        viewMan.addTopControl(table, nullptr);
    }
    ~ColumnRig()
    {
        // The slots may point at colours owned by this rig, so they are emptied before the
        // controls are deleted.
        for (int32_t i = 0; i < table->getNumColourSlots(); ++i) {
            table->setColourSlot(nullptr, i);
        }
        viewMan.deleteControls();
    }
    // Looks the slot up by name because its index depends on how the columns' slots were merged.
    // Comparing through std::string compares the characters, not the pointers. An unknown name
    // gives -1.
    int32_t colourSlot(const char* slotName)
    {
        for (int32_t i = 0; i < table->getNumColourSlots(); ++i) {
            if (std::string(table->getColourSlotName(i)) == slotName) {
                return i;
            }
        }
        return -1;
    }
    /// Draws the slider cell of row 0 and returns the calls.
    void drawSlider(AM_TableRecorder& recorder, float value, float minimum, float maximum, float defaultValue)
    {
        // Clearing first lets a test draw several times into one recorder and count only the last
        // drawing. All four values are rewritten on every call, so nothing carries over from an
        // earlier case except the empty flag and the colour slots.
        recorder.ops.clear();
        rows.depth[0] = value;
        rows.minimum = minimum;
        rows.maximum = maximum;
        rows.defaultValue = defaultValue;
        // Column 2 is the slider. Only the border colour is passed, so the cell has no background
        // and the bar is the one possible fill.
        table->getColumn(2)->drawCell(recorder, 0, &border, nullptr, nullptr, 0.0f, table->getRowHeight());
    }
};

TEST(TableColumns, PropertyNamesAreWidthPlusTitleCutTo30)
{
    ColumnRig rig;
    // Every getPropertyNames call fills this array again from index 0, so the entries must be
    // checked before the next call. The largest count expected here is 3.
    PropertyEntry rows[4];
    ASSERT_EQ(rig.table->getColumn(2)->getPropertyNames(rows), 3);
    EXPECT_STREQ(rows[0].name, "widthMod Depth");
    EXPECT_STREQ(rows[1].name, "valueBarHeightShrink");
    EXPECT_FLOAT_EQ(rows[1].defaultValue, 5.0f);

    // The title has 29 characters and "width" adds 5, which makes 34. The cut to 30 leaves "widthA
    // column title longer tha", so 25 characters of a title survive. The column needs no
    // interaction to report its names.
    GenericTableColumn_FloatValueDisplay longTitle("A column title longer than 25", 1, 9, nullptr);
    ASSERT_EQ(longTitle.getPropertyNames(rows), 1);
    EXPECT_EQ(std::string(rows[0].name), std::string("widthA column title longer than 25").substr(0, 30));

    ASSERT_EQ(rig.table->getToolbarButton(1)->getPropertyNames(rows), 2);
    EXPECT_STREQ(rows[0].name, "widthDelete All");
    EXPECT_STREQ(rows[1].name, "offsetXDelete All");
    EXPECT_FLOAT_EQ(rows[1].defaultValue, 50.0f) << "a separated button";
}

TEST(TableColumns, SlotsMergeIntoTheTableAfterItsOwn)
{
    ColumnRig rig;
    // These indices depend on the order in which the columns are added. "deleteRow" is the name
    // given to the trigger column in AM_TestTable, so a new column with slots of its own can shift
    // the numbers. Index 15 is the last of 16 colour slots and index 4 the last of 5 graphic
    // slots.
    EXPECT_STREQ(rig.table->getColourSlotName(13), "SliderHandleNeutral");
    EXPECT_STREQ(rig.table->getColourSlotName(15), "ValueMeter");
    EXPECT_STREQ(rig.table->getGraphicSlotName(2), "deleteRow");
    EXPECT_STREQ(rig.table->getGraphicSlotName(4), "backGroundImageBi");
    EXPECT_EQ(rig.table->getNumGraphicSlots(), 5);
    EXPECT_EQ(rig.table->getNumColourSlots(), 16);
}

TEST(TableColumns, SliderBarAndHandleFollowTheRange)
{
    struct Case {
        const char* what;
        float value, minimum, maximum, defaultValue;
        float barX, barWidth; // relative to the cell's left edge and width
        float handleAt;       // handle x as a fraction of the cell width
        bool neutral;
    };
    // At -0.5 in -1..1 the handle lies at (-0.5 + 1) / 2 = 0.25 and the bar spans 0.25 to the
    // centre at 0.5. With a minimum of 0 the bar starts at the left edge instead. The neutral
    // colour is expected exactly where value equals defaultValue, which in the fifth case is -0.5
    // and not 0.
    const Case cases[] = {
        {"bipolar at 0: no bar, centred neutral handle", 0, -1, 1, 0, 0.5f, 0.0f, 0.5f, true},
        {"bipolar at -0.5: bar left of the centre", -0.5f, -1, 1, 0, 0.25f, 0.25f, 0.25f, false},
        {"unipolar at its maximum: a full bar", 1, 0, 1, 0, 0.0f, 1.0f, 1.0f, false},
        {"max = min: an empty bar", 3, 3, 3, 0, 0.0f, 0.0f, 0.0f, false},
        {"bipolar with max 0: a centred handle", -0.5f, -1, 0, -0.5f, 0.5f, 0.0f, 0.5f, true},
        {"beyond the maximum: held to the cell", 9, 0, 1, 0, 0.0f, 1.0f, 1.0f, false},
    };
    ColumnRig rig;
    rig.table->setColourSlot(&rig.meter, rig.colourSlot("ValueMeter"));
    rig.table->setColourSlot(&rig.handle, rig.colourSlot("SliderHandle"));
    rig.table->setColourSlot(&rig.neutral, rig.colourSlot("SliderHandleNeutral"));
    // The slider is drawn half a unit inside the column on either side, hence the shifted left
    // edge and a width smaller by 1.
    const float cellX = rig.table->getColumn(2)->getX() + 0.5f;
    const float cellWidth = rig.table->getColumn(2)->getWidth() - 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AM_TableRecorder drawn;
        rig.drawSlider(drawn, c.value, c.minimum, c.maximum, c.defaultValue);
        const auto fills = drawn.named("fill");
        ASSERT_EQ(fills.size(), 1u) << "no background given: only the bar";
        EXPECT_NEAR(fills[0].rect.x, cellX + c.barX * cellWidth, 1e-3);
        EXPECT_NEAR(fills[0].rect.width, c.barWidth * cellWidth, 1e-3);
        EXPECT_EQ(fills[0].colour, 0x00ff00ffu);
        const auto handles = drawn.named("polygon");
        ASSERT_EQ(handles.size(), 1u);
        // The recorder keeps only the first point of a polygon. That point lies 3.5 to the left of
        // the handle's centre, so adding 3.5 gives the position to compare.
        EXPECT_NEAR(handles[0].rect.x + 3.5f, cellX + c.handleAt * cellWidth, 1e-3);
        EXPECT_EQ(handles[0].colour, c.neutral ? 0x808080ffu : 0xff0000ffu);
    }
}

TEST(TableColumns, SliderWithoutHandleColourAndAnEmptyRowShowsADash)
{
    ColumnRig rig;
    // Only the bar's colour is set. The "SliderHandle" slots stay empty, and then no polygon is
    // drawn at all.
    rig.table->setColourSlot(&rig.meter, rig.colourSlot("ValueMeter"));
    AM_TableRecorder drawn;
    rig.drawSlider(drawn, 0.5f, 0, 1, 0);
    EXPECT_TRUE(drawn.named("polygon").empty());
    // An empty row replaces the bar with a dash even though depth still holds 0.5.
    rig.rows.empty[0] = true;
    rig.drawSlider(drawn, 0.5f, 0, 1, 0);
    EXPECT_TRUE(drawn.named("fill").empty());
    ASSERT_EQ(drawn.named("text").size(), 1u);
    EXPECT_EQ(drawn.named("text")[0].text, "-");
}

TEST(TableColumns, DisplayAndEnumerationTexts)
{
    ColumnRig rig;
    auto* display = dynamic_cast<GenericTableColumn_FloatValueDisplay*>(rig.table->getColumn(3));
    auto* modes = dynamic_cast<GenericTableColumn_Enum*>(rig.table->getColumn(1));
    // The texts are read through the concrete column types. Stopping here keeps a changed column
    // order from ending in a null dereference below.
    ASSERT_TRUE(display && modes);
    EXPECT_STREQ(display->cellText(0), "0.50");
    rig.rows.empty[1] = true;
    EXPECT_STREQ(display->cellText(1), "-");

    // Mode values come from a user's file: an index outside the names shows "-".
    struct Case {
        int32_t value;
        const char* shown;
    };
    // There are three names, so 0 to 2 are valid; 3 is the first index past the end and -1 the
    // first below.
    for (const Case& c : {Case{0, "Off"}, Case{2, "Momentary"}, Case{3, "-"}, Case{99, "-"}, Case{-1, "-"}}) {
        SCOPED_TRACE(c.value);
        rig.rows.mode[0] = c.value;
        EXPECT_EQ(modes->cellText(0), c.shown);
    }
}

TEST(TableColumns, AnEmptyTriggerSlotDrawsOnlyItsFrame)
{
    ColumnRig rig;
    AM_TableRecorder drawn;
    // The rig sets no graphic, so the "deleteRow" slot of column 0 is empty. A single recorded
    // call proves that neither a fill nor a text accompanies the frame.
    rig.table->getColumn(0)->drawCell(drawn, 0, &rig.border, nullptr, nullptr, 10.0f, rig.table->getRowHeight());
    ASSERT_EQ(drawn.ops.size(), 1u);
    EXPECT_EQ(drawn.ops[0].what, "stroke1");
    // Both sides follow the row height, so the frame is a square whatever the column's width is.
    const float side = rig.table->getRowHeight() - 1.0f;
    EXPECT_FLOAT_EQ(drawn.ops[0].rect.width, side);
    EXPECT_FLOAT_EQ(drawn.ops[0].rect.height, side);
}

TEST(TableColumns, FloatDragRule)
{
    struct Case {
        const char* what;
        int32_t axis;
        float dx, dy;
        bool fine;
        float start;
        float expected;
    };
    // Range -1..1 (200 % of a unit range... 2 units), sensitivity 0.25:
    // one unit of movement is 2 / 100 x 0.25 = 0.005.
    const Case cases[] = {
        {"right raises (horizontal)", 1, 10, 0, false, 0.0f, 0.05f},
        {"up raises (vertical)", 0, 0, -10, false, 0.0f, 0.05f},
        {"fine is a hundredth", 0, 0, -100, true, 0.0f, 0.005f},
        {"below 0.2 moves nothing", 0, 0, -0.1f, false, 0.0f, 0.0f},
        {"held to the maximum", 1, 1000, 0, false, 0.9f, 1.0f},
        {"another axis moves nothing", 2, 50, 50, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own model and interaction, so no drag state or depth is left from the
        // case before.
        AM_TestTableRows rows;
        rows.reset(1);
        rows.depth[0] = c.start;
        AM_TestDepthInteraction drag(&rows, "d", c.axis);
        const float point[2] = {0, 0};
        ASSERT_TRUE(drag.mouseDown(point, c.fine ? 0x1 : 0, 0));
        EXPECT_TRUE(drag.isPressed());
        const float delta[2] = {c.dx, c.dy};
        const bool changed = drag.mouseDrag(point, delta);
        EXPECT_NEAR(rows.depth[0], c.expected, 1e-5);
        // The exact comparison is sound because a case that moves nothing repeats the same literal
        // for start and expected.
        EXPECT_EQ(changed, c.expected != c.start);
    }
    // At the maximum, a further raise reports nothing.
    AM_TestTableRows rows;
    rows.reset(1);
    rows.depth[0] = 1.0f;
    AM_TestDepthInteraction drag(&rows, "d", 0);
    const float point[2] = {0, 0};
    const float up[2] = {0, -20};
    drag.mouseDown(point, 0, 0);
    // The raise of 20 x 0.005 = 0.1 is held at 1.0, which equals the old value, so the result is
    // false. Reaching the limit from 0.9 does count as a change in the cases above.
    EXPECT_FALSE(drag.mouseDrag(point, up));
}

/// A channel of 1 to 16 dragged with the MIDI table's 8.5 units a step.
class ChannelDrag : public DragIntValueInteraction {
public:
    // The first argument is the number of steps for one unit of movement, so 8.5 units make one
    // step. The other two are the inclusive limits.
    ChannelDrag() : DragIntValueInteraction(1.0f / 8.5f, 1, 16) {}
    int32_t getValue(int32_t) override { return value; }
    void setValue(int32_t, int32_t newValue) override { value = newValue; }
    int32_t value = 8;
};

TEST(TableColumns, IntDragRule)
{
    struct Case {
        const char* what;
        float dy;
        int32_t start;
        int32_t expected;
    };
    // Moving down 20 units is 20 / 8.5 = 2.35 steps, cut to 2, so 8 becomes 6. The move of 1e30
    // gives a step count far beyond int32_t; it has to be limited before it is converted, since
    // converting such a float is undefined.
    const Case cases[] = {
        {"8 units up is not yet a step", -8.0f, 8, 8},
        {"8.5 units up raises by one", -8.5f, 8, 9},
        {"down lowers, truncated toward zero", 20.0f, 8, 6},
        {"held to the maximum", -1000.0f, 8, 16},
        {"held to the minimum", 1.0e30f, 8, 1},
        {"at the maximum nothing changes", -17.0f, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChannelDrag drag;
        drag.value = c.start;
        const float point[2] = {0, 0};
        ASSERT_TRUE(drag.mouseDown(point, 0, 0));
        EXPECT_TRUE(drag.isPressed());
        const float delta[2] = {0, c.dy};
        EXPECT_EQ(drag.mouseDrag(point, delta), c.expected != c.start);
        EXPECT_EQ(drag.value, c.expected);
    }
}

TEST(TableColumns, ToolbarButtonsTouchOrSitApartByTheirOffset)
{
    ColumnRig rig;
    TableToolbarButton* add = rig.table->getToolbarButton(0);
    TableToolbarButton* all = rig.table->getToolbarButton(1);
    EXPECT_FLOAT_EQ(add->getOffsetX(), 0.0f);
    EXPECT_FLOAT_EQ(add->getX(), 10.0f) << "starts at offsetXRowIndex";
    // The gap of 50 is the default offsetX of a separated button, counted from the right edge of
    // the button before it.
    EXPECT_FLOAT_EQ(all->getX(), add->getX() + add->getWidth() + 50.0f);
    EXPECT_FLOAT_EQ(add->getHeight(), rig.table->getRowHeight());
    // The y position is counted from the top of the body, without the header; a pointer position
    // must add getHeaderOffsetY().
    EXPECT_FLOAT_EQ(add->getY(), rig.table->getBodyHeight() + 20.0f);
}

} // namespace
