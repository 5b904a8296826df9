// Pointer input of the table: the scroll arrows and the clamp of the next
// drawing, header and new-row presses, thumb drags (with a thumb that fills
// its track), wheel steps, toolbar presses with their row and release, and
// the inert and scroll-bar column ids.

#include "AM_View/Controls/Table/AM_TestTable.h"

#include "AM_View/Controls/Table/AM_TableRecorder.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_TestControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct InputRig : AM_EditorRig {
    AM_TestTableRows rows;
    AM_ViewControl* root = nullptr;
    AM_TestTable* table = nullptr;

    explicit InputRig(int32_t rowCount = 40, bool special = false)
    {
        connect();
        const float whole[4] = {0, 0, 2000, 2000};
        // The pane must exist before add() is called, since add() hangs each table under root.
        root = AM_TestPane::create(&viewMan, whole);
        viewMan.addTopControl(root, nullptr);
        rows.reset(rowCount);
        table = add("T1", special);
    }
    AM_TestTable* add(const char* name, bool special = false)
    {
        const float rect[4] = {0, 0, 10, 10};
        // Every table of the rig works on the same rows, so a second one can join the first in a
        // chain.
        auto* made = new AM_TestTable(&viewMan, rect, &rows, special);
        made->setName(name);
        root->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
        return made;
    }
    /// A point inside column `column` on displayed row d (relative to the control).
    void cell(float out[2], int32_t column, int32_t d, AM_TestTable* t = nullptr)
    {
        t = t ? t : table;
        // Three units inside the column and the row keep the point off the edges. Since d counts
        // displayed rows, the absolute row is getFirstRow() + d.
        out[0] = t->getColumn(column)->getX() + 3.0f;
        out[1] = t->getHeaderOffsetY() + static_cast<float>(d) * t->getRowPitch() + 3.0f;
    }
    bool press(const float point[2]) { return table->mouseDown(point, 0); }
    void release(const float point[2]) { table->mouseUp(point); }
    float scrollX() { return table->getScrollbarX() + 5.0f; }
    std::vector<std::string> drawnTexts()
    {
        AM_TableRecorder recorder;
        // Drawing is more than reading: it also brings the first row back into range, so tests
        // call this to trigger the clamp.
        table->draw(recorder);
        return recorder.texts();
    }
};

TEST(TableInput, TheDownArrowGoesOneRowTooFarAndTheNextDrawingClamps)
{
    InputRig rig;
    // Three units above the bottom of the body lies the down arrow of the scroll bar.
    const float down[2] = {rig.scrollX(), rig.table->getHeaderOffsetY() + rig.table->getBodyHeight() - 3.0f};
    EXPECT_FALSE(rig.press(down)) << "an arrow step keeps no drag";
    for (int i = 0; i < 40; ++i) {
        rig.press(down);
        rig.release(down);
    }
    // With 40 rows and 15 shown, the last useful first row is 40 - 15 = 25. The 41 presses stop at
    // 26, one beyond it, and the first row stays there until the next drawing.
    EXPECT_EQ(rig.table->getFirstRow(), 26);
    const std::vector<std::string> texts = rig.drawnTexts();
    EXPECT_EQ(rig.table->getFirstRow(), 25);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "40"), texts.end()) << "the last row number is shown";
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "41"), texts.end());

    // The up arrow lies at the top of the same bar and steps from the clamped 25 to 24.
    const float up[2] = {rig.scrollX(), rig.table->getHeaderOffsetY() + 3.0f};
    rig.press(up);
    EXPECT_EQ(rig.table->getFirstRow(), 24);
}

TEST(TableInput, HeaderAndBeyondTheRowsDoNothingAndTheNewLineOnlyWhileShown)
{
    InputRig rig(10);
    float point[2];
    rig.cell(point, 2, 0);
    // Keeps the x of the slider column, so only the height of the point decides that the press is
    // ignored.
    point[1] = 5.0f;
    EXPECT_FALSE(rig.press(point)) << "the header band";
    // Ten rows take the displayed indices 0 to 9, so index 10 is the line where the new row would
    // appear.
    rig.cell(point, 2, 10);
    EXPECT_FALSE(rig.press(point)) << "the line after the last row";
    EXPECT_EQ(rig.table->getCurrentRow(), -1);
    EXPECT_TRUE(rig.rows.log.empty());

    rig.table->setNewRowShown(true);
    EXPECT_TRUE(rig.press(point));
    // The new line has the absolute index count(), here 10, one past the last row of the model.
    // The interaction therefore has to cope with that index.
    EXPECT_EQ(rig.table->getCurrentAbsRow(), 10);
    EXPECT_EQ(rig.rows.log.back(), "press Mod Depth 10");

    // A first row set below 0 (before the drawing clamps it) selects nothing.
    rig.release(point);
    rig.table->setFirstRow(-5);
    // Displayed row 1 with a first row of -5 is absolute row -4, which must not reach a column.
    rig.cell(point, 2, 1);
    EXPECT_FALSE(rig.press(point));

    // The row's press goes to the column under the pointer with the absolute row.
    rig.table->setFirstRow(0);
    rig.cell(point, 3, 4);
    EXPECT_TRUE(rig.press(point));
    // Read this as the label "Mod Depth 2" followed by row 4.
    EXPECT_EQ(rig.rows.log.back(), "press Mod Depth 2 4");
}

TEST(TableInput, ThumbDragsMoveWholeRowSteps)
{
    InputRig rig;
    AM_TestTable& t = *rig.table;
    t.thumbPosition();
    const float step = t.getRowStep();
    // The drags below add or take off 1.5 units around whole steps. That margin picks the intended
    // row only if a step is clearly longer.
    ASSERT_GT(step, 2.0f);
    const float thumbTop = t.thumbPosition();
    const float grab[2] = {rig.scrollX(), thumbTop + 10.0f};
    ASSERT_TRUE(rig.press(grab));
    ASSERT_TRUE(t.isDraggingScrollbar());

    const float little[2] = {grab[0], grab[1] + 0.6f * step};
    // tableDrag returns 0 when no row was moved and 1 when the first row changed, however many
    // rows that was.
    EXPECT_EQ(t.tableDrag(little), 0) << "less than a step moves none";
    EXPECT_EQ(t.getFirstRow(), 0);
    const float far[2] = {grab[0], grab[1] + 3.0f * step + 1.5f};
    EXPECT_EQ(t.tableDrag(far), 1);
    EXPECT_EQ(t.getFirstRow(), 3) << "several rows in one step";
    // From the previous point this is two steps and 3 units back, so the first row falls by two,
    // from 3 to 1.
    const float back[2] = {grab[0], grab[1] + 1.0f * step - 1.5f};
    t.tableDrag(back);
    EXPECT_EQ(t.getFirstRow(), 1);
    // Far below the track the drag is ignored, yet the button is still held; only the release ends
    // the scroll bar drag.
    const float bottom[2] = {grab[0], 2000.0f};
    t.tableDrag(bottom);
    EXPECT_EQ(t.getFirstRow(), 1) << "outside the track nothing happens";
    rig.release(bottom);
    EXPECT_FALSE(t.isDraggingScrollbar());
}

// With as many rows as it shows, the thumb fills the track: rowStep was 0/0
// and one drag ran to the end.
TEST(TableInput, AThumbThatFillsItsTrackDoesNotMove)
{
    // The table shows 15 rows, so these are exactly full, one short and empty. None leaves a row
    // to scroll to.
    for (int32_t rowCount : {15, 14, 0}) {
        SCOPED_TRACE(rowCount);
        InputRig rig(rowCount);
        AM_TestTable& t = *rig.table;
        const float grab[2] = {rig.scrollX(), t.thumbPosition() + 10.0f};
        EXPECT_FLOAT_EQ(t.getRowStep(), 0.0f);
        rig.press(grab);
        // With any step above 0 a move of 150 units could scroll, so this checks that a step of 0
        // is not divided by.
        const float far[2] = {grab[0], grab[1] + 150.0f};
        EXPECT_EQ(t.tableDrag(far), 0);
        EXPECT_EQ(t.getFirstRow(), 0);
    }
}

TEST(TableInput, WheelStepsOfOneOrMoreScrollOneRowAndChainsIgnoreThem)
{
    InputRig rig;
    rig.table->setFirstRow(5);
    struct Case {
        float step;
        int32_t firstRow;
    };
    // The cases build on each other, so their order matters: from 5 the first row goes 4, 3, 4, 5
    // and then stays. A positive step scrolls up, a step of 2 still moves one row, and anything
    // smaller than 1 is ignored.
    for (const Case& c : {Case{1, 4}, Case{2, 3}, Case{-1, 4}, Case{-2, 5}, Case{0.5f, 5}, Case{-0.5f, 5}}) {
        SCOPED_TRACE(c.step);
        rig.table->mouseWheel(c.step, 0);
        EXPECT_EQ(rig.table->getFirstRow(), c.firstRow);
    }
    // 25 is the last first row for 40 rows with 15 shown.
    rig.table->setFirstRow(25);
    rig.table->mouseWheel(-1, 0);
    EXPECT_EQ(rig.table->getFirstRow(), 25) << "at the end";

    AM_TestTable* tail = rig.add("Tail");
    // From here the two tables form a chain. The wheel and the scroll bar then leave the first row
    // of either table alone.
    tail->readLayoutProperty("masterTable", 1, "T1");
    rig.table->setFirstRow(5);
    for (float step : {1.0f, 2.0f, -1.0f, -2.0f}) {
        rig.table->mouseWheel(step, 0);
        tail->mouseWheel(step, 0);
    }
    EXPECT_EQ(rig.table->getFirstRow(), 5);
    EXPECT_EQ(tail->getFirstRow(), 0);
    const float down[2] = {rig.scrollX(), rig.table->getHeaderOffsetY() + rig.table->getBodyHeight() - 3.0f};
    EXPECT_FALSE(rig.press(down));
    EXPECT_EQ(rig.table->getFirstRow(), 5) << "nor the scroll bar";
}

// Toolbar presses passed the displayed index and never got their release.
TEST(TableInput, ToolbarPressesGetTheCurrentRowAndTheirRelease)
{
    InputRig rig;
    TableToolbarButton* add = rig.table->getToolbarButton(0);
    // The button's y counts from the top of the body, so the height of the header is added.
    const float onAdd[2] = {add->getX() + 5.0f, rig.table->getHeaderOffsetY() + add->getY() + 3.0f};
    EXPECT_TRUE(rig.press(onAdd)) << "taken, so the release comes back";
    // No row has been selected yet, and the button is told so with -1.
    EXPECT_EQ(rig.rows.log.back(), "press Add -1");
    rig.release(onAdd);
    EXPECT_EQ(rig.rows.log.back(), "release Add");

    rig.table->setFirstRow(10);
    float row[2];
    rig.cell(row, 1, 2);
    // Displayed row 2 with a first row of 10 selects absolute row 12. That is the number the
    // button must receive, not 2.
    rig.press(row);
    rig.release(row);
    rig.rows.log.clear();
    rig.press(onAdd);
    EXPECT_EQ(rig.rows.log, (std::vector<std::string>{"press Add 12"}));
    // A missing release is delivered before the next press.
    rig.press(onAdd);
    // The press before this one was never released, so its release is logged ahead of the new
    // press.
    EXPECT_EQ(rig.rows.log, (std::vector<std::string>{"press Add 12", "release Add", "press Add 12"}));

    // The separated button sits 50 further.
    TableToolbarButton* all = rig.table->getToolbarButton(1);
    // Halfway into the gap of 50, where neither button may react.
    const float onAll[2] = {add->getX() + add->getWidth() + 25.0f, onAdd[1]};
    rig.rows.log.clear();
    EXPECT_FALSE(rig.press(onAll)) << "the gap between the buttons";
    const float inAll[2] = {all->getX() + 5.0f, onAdd[1]};
    rig.press(inAll);
    // Only the last entry is compared, because the open release of "Add" can be logged before this
    // press.
    EXPECT_EQ(rig.rows.log.back(), "press Delete All 12");
}

TEST(TableInput, InertAndScrollBarColumns)
{
    // The flag adds columns 4 and 5, whose ids are the inert one and the scroll bar one.
    InputRig rig(40, true);
    float point[2];
    rig.cell(point, 4, 1);
    EXPECT_FALSE(rig.press(point));
    EXPECT_EQ(rig.table->getCurrentRow(), -1) << "id -1 is inert";
    rig.cell(point, 5, 14);
    // Keeps the x of column 5 but moves down to the height of the down arrow, so the press scrolls
    // by one row just as on the real bar.
    point[1] = rig.table->getHeaderOffsetY() + rig.table->getBodyHeight() - 3.0f;
    rig.press(point);
    EXPECT_EQ(rig.table->getFirstRow(), 1) << "id -2 acts as the scroll bar";
    // The interactions of both special columns would log a press, so an empty log shows that
    // neither was called.
    EXPECT_TRUE(rig.rows.log.empty());
}

TEST(TableInput, DragStepsGoToThePressedInteractionAndMoveTheReference)
{
    InputRig rig;
    // With a range of 1 one unit of movement is 1 / 100 x 0.25 = 0.0025, half of what the default
    // range of -1 to 1 gives.
    rig.rows.minimum = 0.0f;
    rig.rows.maximum = 1.0f;
    float point[2];
    rig.cell(point, 2, 1);
    ASSERT_TRUE(rig.press(point));
    const float tiny[2] = {point[0] + 0.1f, point[1]};
    rig.table->mouseDrag(tiny);
    EXPECT_FLOAT_EQ(rig.rows.depth[1], 0.5f) << "below 0.2";
    const float more[2] = {point[0] + 0.3f, point[1]};
    rig.table->mouseDrag(more);
    // The ignored step of 0.1 must not move the reference point. Otherwise only 0.2 would count
    // here and slow drags would lose distance.
    EXPECT_NEAR(rig.rows.depth[1], 0.5f + 0.3f * 0.0025f, 1e-5) << "measured from the press, not the last step";
    const float next[2] = {more[0] + 10.0f, point[1]};
    rig.table->mouseDrag(next);
    // The accepted step did move the reference, so this one adds its own 10 units: 0.5 + 10.3 x
    // 0.0025 = 0.52575.
    EXPECT_NEAR(rig.rows.depth[1], 0.5f + 10.3f * 0.0025f, 1e-5);
    rig.release(next);
    const float after[2] = {next[0] + 10.0f, point[1]};
    rig.table->mouseDrag(after);
    EXPECT_NEAR(rig.rows.depth[1], 0.5f + 10.3f * 0.0025f, 1e-5) << "no drag after the release";
}

} // namespace
