// The table in a real editor: a GUI script read by the headless view
// manager sets every key, reports a missing master, a self link and a ring
// with "WOOOPS..." lines, and bad values leave a table that draws and takes
// presses (run under ASan and UBSan); presses, drags and double clicks
// arrive through the view manager's window entries.

#include "AM_View/Controls/Table/AM_TestTable.h"

#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/AM_Context.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The PROPERTY lines follow all CONTROL lines, so a link can name a control made further down.
// Their order decides which link wins: Tail takes Head as master first, so the later line that
// gives Head the master Tail would close a ring. Solo gets two bad links, an unknown name and then
// itself. Bad gets one value outside each range, with the two row counts one after the other on
// the same table.
constexpr char kScript[] = R"(CONTROL type='Pane' name='Main' bounds='0 0 1200 800'
CONTROL type='Pane' name='Confirm' bounds='0 0 50 50' parent='Main'
CONTROL type='TestTable' name='Head' bounds='0 0 100 100' parent='Main'
CONTROL type='TestTable' name='Tail' bounds='400 0 100 100' parent='Main'
CONTROL type='TestTable' name='Solo' bounds='0 400 100 100' parent='Main'
CONTROL type='TestTable' name='Bad' bounds='600 400 100 100' parent='Main'
PROPERTY control='Head' name='maxDisplayedRows' id='0' value='10'
PROPERTY control='Head' name='deleteAllPane' id='1' value='Confirm'
PROPERTY control='Head' name='displayTextAlignment' id='0' value='0'
PROPERTY control='Head' name='displayTextVAlignment' id='0' value='2'
PROPERTY control='Head' name='displayTextVOffset' id='0' value='1.5'
PROPERTY control='Head' name='headerFontSize' id='0' value='12'
PROPERTY control='Head' name='gapYRow' id='0' value='4'
PROPERTY control='Head' name='gapXColumn' id='0' value='6'
PROPERTY control='Head' name='headerOffsetY' id='0' value='14'
PROPERTY control='Head' name='offsetXRowIndex' id='0' value='30'
PROPERTY control='Head' name='rowHeightFactor' id='0' value='1.5'
PROPERTY control='Head' name='offsetXScrollbar' id='0' value='2'
PROPERTY control='Head' name='widthScrollbar' id='0' value='12'
PROPERTY control='Head' name='font' id='0' value='NoSuchFont'
PROPERTY control='Tail' name='maxDisplayedRows' id='0' value='10'
PROPERTY control='Tail' name='masterTable' id='1' value='Head'
PROPERTY control='Solo' name='masterTable' id='1' value='Missing'
PROPERTY control='Solo' name='masterTable' id='1' value='Solo'
PROPERTY control='Head' name='masterTable' id='1' value='Tail'
PROPERTY control='Bad' name='displayTextAlignment' id='0' value='7'
PROPERTY control='Bad' name='maxDisplayedRows' id='0' value='0'
PROPERTY control='Bad' name='maxDisplayedRows' id='0' value='-3'
)";

// Opens the script in a headless editor and keeps what was printed while it loaded. The tables
// work on the rig's rows, which they get through the static sharedRows, so one rig at a time can
// be alive.
struct ScriptRig {
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    AM_TestTableRows rows;
    std::string printed;

    ScriptRig()
    {
        // Rows and the static pointer must be ready before open(), because the script's tables are
        // made during that call.
        rows.reset(35);
        AM_TestTable::sharedRows = &rows;
        editor.writeScript(kScript);
        // The type name has to be registered before open() reads the script, or the TestTable
        // lines would find no factory.
        editor.make().registerTestType("TestTable", &AM_TestTable::create, 100, 100);
        // The capture spans open() alone, so printed holds the load messages and nothing from the
        // test body.
        testing::internal::CaptureStdout();
        viewMan = &editor.open(1200, 800);
        std::fflush(stdout);
        printed = testing::internal::GetCapturedStdout();
    }
    ~ScriptRig()
    {
        // The editor is torn down by hand while rows still exists. Members die in reverse order of
        // declaration, so without this call rows would go before the editor and its tables. The
        // static pointer is cleared last so that it does not outlive the rig.
        editor.destroy();
        AM_TestTable::sharedRows = nullptr;
    }
    // Gives null both for an unknown name and for a control of another type, so callers assert the
    // result before they use it.
    AM_TestTable* find(const char* name)
    {
        return dynamic_cast<AM_TestTable*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), name));
    }
};

TEST(TableScript, EveryKeyIsReadAndBadLinksAreReported)
{
    AM_LogCapture logged;
    ScriptRig rig;
    AM_TestTable* head = rig.find("Head");
    AM_TestTable* tail = rig.find("Tail");
    AM_TestTable* solo = rig.find("Solo");
    ASSERT_TRUE(head && tail && solo);

    // The whole line is compared for the unknown name; for the self link and the ring just the
    // start is, which leaves the wording of the reason open.
    EXPECT_NE(rig.printed.find("WOOOPS... Solo wants masterTable Missing, but it doesn't exist...\n"),
              std::string::npos)
        << rig.printed;
    EXPECT_NE(rig.printed.find("WOOOPS... Solo wants masterTable Solo"), std::string::npos) << rig.printed;
    EXPECT_NE(rig.printed.find("WOOOPS... Head wants masterTable Tail"), std::string::npos) << rig.printed;
    // A refused link leaves the table without a master, and the refusal of Head to Tail must not
    // disturb the earlier link of Tail to Head, seen from both ends.
    EXPECT_EQ(solo->getMasterTable(), nullptr);
    EXPECT_EQ(head->getMasterTable(), nullptr);
    EXPECT_EQ(tail->getMasterTable(), head);
    EXPECT_EQ(head->getSlaveTable(), tail);

    EXPECT_EQ(head->getMaxDisplayedRows(), 10);
    EXPECT_NE(head->getDeleteAllPane(), nullptr);
    EXPECT_EQ(head->getFontName(), "NoSuchFont") << "a missing font keeps its name";
    EXPECT_EQ(head->getFontAlignment(), 0);
    EXPECT_EQ(head->getFontVAlignment(), 2);
    EXPECT_FLOAT_EQ(head->getFontVOffset(), 1.5f);
    EXPECT_FLOAT_EQ(head->getHeaderOffsetY(), 14.0f);
    // With a font size of 9 and a factor of 1.5 a row is 13.5 high, and the gap of 4 makes the
    // pitch 17.5. Column 0 starts at the row index offset of 30 and is as wide as a row is high,
    // so column 1 starts at 30 + 13.5 + 6 = 49.5.
    EXPECT_FLOAT_EQ(head->getRowHeight(), 9.0f * 1.5f);
    EXPECT_FLOAT_EQ(head->getRowPitch(), 9.0f * 1.5f + 4.0f);
    EXPECT_FLOAT_EQ(head->getColumn(0)->getX(), 30.0f);
    EXPECT_FLOAT_EQ(head->getColumn(1)->getX(), 30.0f + head->getRowHeight() + 6.0f);
    EXPECT_FLOAT_EQ(head->getScrollbarX(), head->getColumn(3)->getX() + 100.0f + 6.0f + 2.0f);
    // The head of a chain keeps the scroll-bar space for its toolbar.
    EXPECT_FLOAT_EQ(head->getBounds()[2], static_cast<float>(static_cast<int>(head->getScrollbarX() + 12.0f + 5.0f)));

    // The script is written back with the links.
    char* text = nullptr;
    size_t size = 0;
    // The stream sets text and size when it is flushed or closed, so both are read after fclose,
    // and the buffer belongs to the caller, who frees it.
    std::FILE* file = open_memstream(&text, &size);
    tail->writeLayoutProperties(file);
    head->writeLayoutProperties(file);
    std::fclose(file);
    const std::string written(text, size);
    std::free(text);
    EXPECT_NE(written.find("name='masterTable' id='1' value='Head'"), std::string::npos);
    EXPECT_NE(written.find("name='deleteAllPane' id='1' value='Confirm'"), std::string::npos);
    EXPECT_NE(written.find("name='headerFontSize' id='0' value='12.00'"), std::string::npos);
    // Tail is written first, so the leading newline in the search proves that Head's line starts
    // on a line of its own.
    EXPECT_NE(written.find("\nPROPERTY control='Head' name='font' id='0' value='NoSuchFont'"), std::string::npos);
}

// Bad values from a skin: alignment 7 read past the three alignment names,
// maxDisplayedRows 0 divided by zero and -3 gave a negative height; an
// enumeration value of 99 indexed past its names.
TEST(TableScript, BadValuesLeaveATableThatDrawsAndTakesPresses)
{
    AM_LogCapture logged;
    ScriptRig rig;
    AM_TestTable* bad = rig.find("Bad");
    ASSERT_NE(bad, nullptr);
    // Alignment 7 is held to the top of its range, 2. Row counts 0 and -3 both end at the lowest
    // count, 1.
    EXPECT_EQ(bad->getFontAlignment(), 2);
    EXPECT_EQ(bad->getMaxDisplayedRows(), 1);
    EXPECT_GT(bad->getBounds()[3], 0.0f);
    // The table shows a single row, row 0, so the bad mode has to sit there for the draw to meet
    // it.
    rig.rows.mode[0] = 99;
    bad->setEditMode(false);
    AM_Context* context = rig.viewMan->getDrawContext();
    ASSERT_NE(context, nullptr);
    bad->draw(*context);
    const float* at = bad->getBounds();
    // The offsets run from outside the top left corner to far below the table. Each point gets the
    // full press, drag, release and double click, also where the press hit nothing.
    for (float dy : {-5.0f, 0.0f, 12.0f, 20.0f, 40.0f, 400.0f}) {
        for (float dx : {-5.0f, 5.0f, 60.0f, 200.0f, 360.0f, 371.0f}) {
            const float point[2] = {at[0] + dx, at[1] + dy};
            bad->handlePress(point, 0);
            bad->handleDrag(point);
            bad->handleRelease(point);
            bad->handleDoubleClick(point, 0);
        }
    }
    bad->mouseWheel(-1.0f, 0);
    // Draws once more, since the presses and the wheel may have changed rows, page and current
    // row.
    bad->draw(*context);
    SUCCEED();
}

TEST(TableScript, APressAndReleaseThroughTheWindowCommitOneUndoStep)
{
    ScriptRig rig;
    AM_TestTable* solo = rig.find("Solo");
    ASSERT_NE(solo, nullptr);
    // The press has to reach the cells, so the table must not be in its edit state.
    ASSERT_FALSE(solo->getState() & AM_ViewControl::STATE_EDIT);
    rig.rows.recordUndo = true;
    // Opening the script may have left steps behind; from an empty history the count of 1 can come
    // from the drag alone.
    rig.viewMan->getUndoHistory().clearUndoHistory();
    const float* at = solo->getBounds();
    AbstractTableColumn* slider = solo->getColumn(2);
    // Aims 3 pixels into the third displayed row, index 2, which is also row 2 of the data as the
    // table is not scrolled.
    const float y = at[1] + solo->getHeaderOffsetY() + 2 * solo->getRowPitch() + 3.0f;
    const float x = at[0] + slider->getX() + 20.0f;
    const float press[2] = {x, y};
    ASSERT_TRUE(rig.viewMan->mouseDown(press, 0));
    for (float dx : {4.0f, 8.0f, 12.0f}) {
        const float to[2] = {x + dx, y};
        rig.viewMan->mouseMoved(to);
    }
    // The release is at the point of the last move, so it adds no distance. Three moves of one
    // gesture make one step, and 12 pixels at 0.005 each take the depth from 0.5 to 0.56.
    const float release[2] = {x + 12.0f, y};
    rig.viewMan->mouseUp(release);
    EXPECT_EQ(rig.viewMan->getUndoHistory().getStepCount(), 1);
    EXPECT_NEAR(rig.rows.depth[2], 0.5f + 12 * 0.005f, 1e-4) << "sensitivity 0.25 over a range of 2";
}

// The X window delivers wheel steps of +-1; they used to be ignored.
TEST(TableScript, WindowWheelStepsOfOneScrollALoneTableButNotAChain)
{
    ScriptRig rig;
    AM_TestTable* solo = rig.find("Solo");
    AM_TestTable* head = rig.find("Head");
    ASSERT_TRUE(solo && head);
    const float* at = solo->getBounds();
    const float onSolo[2] = {at[0] + 60.0f, at[1] + 40.0f};
    // A step of -1 goes one row down the list: two steps give first row 2, and the step of +1
    // below returns to 1.
    rig.viewMan->mouseWheel(onSolo, 0, -1.0f);
    rig.viewMan->mouseWheel(onSolo, 0, -1.0f);
    EXPECT_EQ(solo->getFirstRow(), 2);
    rig.viewMan->mouseWheel(onSolo, 0, 1.0f);
    EXPECT_EQ(solo->getFirstRow(), 1);
    const float onHead[2] = {head->getBounds()[0] + 60.0f, head->getBounds()[1] + 40.0f};
    rig.viewMan->mouseWheel(onHead, 0, -1.0f);
    EXPECT_EQ(head->getFirstRow(), 0);
}

// The second click of a double click arrives as a double click: a Delete
// cell used to delete on both clicks, and a press that ran the idle could
// see rows an engine message had just reloaded.
TEST(TableScript, ADoubleClickOnADeleteCellDeletesOneRow)
{
    ScriptRig rig;
    AM_TestTable* solo = rig.find("Solo");
    ASSERT_NE(solo, nullptr);
    const float* at = solo->getBounds();
    const float y = at[1] + solo->getHeaderOffsetY() + 3 * solo->getRowPitch() + 3.0f;
    const float cell[2] = {at[0] + solo->getColumn(0)->getX() + 3.0f, y};
    rig.viewMan->mouseDown(cell, 0);
    rig.viewMan->mouseUp(cell);
    EXPECT_EQ(rig.rows.count(), 34);
    // An engine message reloads the rows between the clicks.
    rig.rows.reset(35);
    // The rows were replaced behind the table's back, so it has to be told before the next click.
    solo->rowsChanged();
    rig.viewMan->mouseDoubleClick(cell, 0);
    rig.viewMan->mouseUp(cell);
    EXPECT_EQ(rig.rows.count(), 35) << "the double click deletes nothing more";
    int32_t deletes = 0;
    for (const std::string& line : rig.rows.log) {
        // Tests for a line that starts with "press Delete"; the "double Delete 3" entry does not
        // count. The log outlives rows.reset(), so the first click's entry is still in it.
        deletes += line.rfind("press Delete", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(rig.rows.log.back(), "double Delete 3");
}

} // namespace
