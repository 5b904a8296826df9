// The table base: geometry, paging across a chain, the new-row line, the
// script keys with their ranges, the chain and pane links (refused, cleared
// when the other control goes), the edit menu and the property list.

#include "AM_View/Controls/Table/AM_TestTable.h"

#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Table/GenericTableColumn_FloatValueDisplay.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_TestControls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Puts one big pane into the view manager as the parent of the test's tables, which all share the
// same rows. Changing rows therefore changes what each table of a chain sees.
struct TableRig : AM_EditorRig {
    AM_TestTableRows rows;
    AM_ViewControl* root = nullptr;

    explicit TableRig(int32_t rowCount = 40)
    {
        connect();
        const float whole[4] = {0, 0, 2000, 2000};
        root = AM_TestPane::create(&viewMan, whole);
        viewMan.addTopControl(root, nullptr);
        rows.reset(rowCount);
    }
    // Makes a table and hangs it below root. It needs its name and its place in the tree before
    // another table can link to it by name.
    AM_TestTable* table(const char* name, int32_t shownRows = 15)
    {
        const float rect[4] = {0, 0, 10, 10};
        auto* made = new AM_TestTable(&viewMan, rect, &rows);
        made->setName(name);
        made->createPageActions();
        root->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
        // Reading this key also runs the layout, which replaces the 10 by 10 rectangle given above
        // with the real size.
        made->readLayoutProperty("maxDisplayedRows", 0, std::to_string(shownRows).c_str());
        return made;
    }
    /// Two tables of 10 shown rows, "Tail" continuing "Head".
    std::pair<AM_TestTable*, AM_TestTable*> chain()
    {
        AM_TestTable* head = table("Head", 10);
        AM_TestTable* tail = table("Tail", 10);
        // The link is set from the slave's side alone; the head learns of its slave through it.
        tail->readLayoutProperty("masterTable", 1, "Head");
        return {head, tail};
    }
};

/// A table of many display columns: 14 own rows and one per column, more
/// than the 100 rows the property callers have room for.
class WideTable : public AM_View_AbstractTableControl {
public:
    // Column i is named "C" plus its number, so its width key is "widthC" plus the number, as in
    // widthC94.
    static std::vector<std::unique_ptr<AbstractTableColumn>> makeColumns(int32_t count)
    {
        std::vector<std::unique_ptr<AbstractTableColumn>> made;
        for (int32_t i = 0; i < count; ++i) {
            made.push_back(std::make_unique<GenericTableColumn_FloatValueDisplay>(
                ("C" + std::to_string(i)).c_str(), 1, i, nullptr));
        }
        return made;
    }
    // The empty list at the end means no toolbar buttons, so the property count is the table's own
    // rows plus the columns and nothing else.
    WideTable(AM_ViewManBase* owner, int32_t columnCount)
        : AM_View_AbstractTableControl(owner, nullptr, makeColumns(columnCount), {})
    {
        nameAfterType();
    }
    const char* getTypeName() const override { return "WideTable"; }
    int32_t getNumRows() override { return 3; }
    void rowsChanged() override {}
};

/// Standard output of a call, for the "WOOOPS..." lines.
template <typename Call>
std::string printed(Call call)
{
    testing::internal::CaptureStdout();
    call();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(TableControl, GeometryOfALoneTableAndOfAChain)
{
    TableRig rig;
    AM_TestTable* table = rig.table("T1");
    // The default row height is the font size of 9 times a factor of 1.2, so 10.8. Column 1 then
    // starts at 10 + 10.8 + 10 = 30.8.
    const float rowHeight = 9.0f * 1.2f;
    EXPECT_FLOAT_EQ(table->getRowHeight(), rowHeight);
    EXPECT_FLOAT_EQ(table->getColumn(0)->getWidth(), rowHeight) << "trigger columns are square";
    EXPECT_FLOAT_EQ(table->getColumn(1)->getX(), 10.0f + rowHeight + 10.0f);
    const float scrollbarX = table->getScrollbarX();
    EXPECT_FLOAT_EQ(scrollbarX, table->getColumn(3)->getX() + 100.0f + 10.0f);
    // The width is cut to a whole number after the scroll bar's 10 and a margin of 5 are added.
    EXPECT_FLOAT_EQ(table->getBounds()[2], static_cast<float>(static_cast<int>(scrollbarX + 10.0f + 5.0f)));
    // The height reaches below the toolbar row.
    const float buttonsBottom = table->getBodyHeight() + 20.0f + rowHeight;
    EXPECT_FLOAT_EQ(table->getBounds()[3], static_cast<float>(static_cast<int>(buttonsBottom + 10.0f + 5.0f)));

    // maxDisplayedRows lays the table out again at once.
    table->readLayoutProperty("maxDisplayedRows", 0, "5");
    // Gaps lie between rows, so n rows have n - 1 of them: 5 * 10.8 + 4 * 10 = 94, which puts the
    // toolbar at 114.
    EXPECT_FLOAT_EQ(table->getBodyHeight(), 5 * rowHeight + 4 * 10.0f);
    EXPECT_FLOAT_EQ(table->getToolbarButton(0)->getY(), table->getBodyHeight() + 20.0f);

    // A slave gets no scroll-bar space.
    const auto linked = rig.chain();
    AM_TestTable* head = linked.first;
    AM_TestTable* tail = linked.second;
    // The slave ends one column gap after its last column, and this width is not cut to a whole
    // number.
    EXPECT_FLOAT_EQ(tail->getBounds()[2], tail->getColumn(3)->getX() + 100.0f + 10.0f);
    EXPECT_EQ(head->getSlaveTable(), tail);
}

TEST(TableControl, AChainPagesByTheHeadsRows)
{
    TableRig rig(35);
    const auto linked = rig.chain();
    AM_TestTable* head = linked.first;
    AM_TestTable* tail = linked.second;
    // A page moves the chain by the head's 10 rows and not by the 20 it shows, so neighbouring
    // pages overlap: page 1 shows rows 10 to 29. The 15 rows beyond the first 20 need two more
    // pages.
    EXPECT_EQ(head->getLastPage(), 2) << "ceil((35 - 20) / 10)";
    head->setPage(2);
    EXPECT_EQ(tail->getPage(), 2);
    // On page 2 the head starts at 2 * 10 = 20, and the tail adds the head's 10 rows to that.
    EXPECT_EQ(head->toAbsoluteRow(0), 20);
    EXPECT_EQ(head->getNumDisplayedRows(), 10);
    EXPECT_EQ(tail->toAbsoluteRow(0), 30);
    EXPECT_EQ(tail->getNumDisplayedRows(), 5) << "rows 30 to 34";
    tail->setPage(0);
    EXPECT_EQ(head->getPage(), 0) << "a slave pages through its head";

    rig.rows.reset(12);
    // The row count is read afresh when the page is set. Page 5 is beyond the end of 12 rows, so
    // it is held to the last page, which is 0.
    head->setPage(5);
    EXPECT_EQ(head->getPage(), 0) << "12 rows fit the chain";
}

TEST(TableControl, ANextPageMovesTheCurrentRowToTheMaster)
{
    TableRig rig(35);
    const auto linked = rig.chain();
    AM_TestTable* head = linked.first;
    AM_TestTable* tail = linked.second;
    // Both tables get a current row in turn; the second call must take it away from the first
    // table. Tail row 3 is absolute row 10 + 3 = 13.
    head->setCurrentRow(1, true, true);
    tail->setCurrentRow(3, true, true);
    EXPECT_EQ(head->getCurrentRow(), -1) << "one current row per chain";
    EXPECT_EQ(tail->getCurrentAbsRow(), 13);
    const int32_t before = rig.rows.rowsChangedCalls;

    head->setPage(1);
    // The current row stays with the data and not with the place on screen. On page 1 the head
    // shows rows 10 to 19, so row 13 is its row 3 and the tail gives it up.
    EXPECT_EQ(head->getCurrentRow(), 3);
    EXPECT_EQ(head->getCurrentAbsRow(), 13);
    EXPECT_EQ(tail->getCurrentRow(), -1);
    EXPECT_GT(rig.rows.rowsChangedCalls, before) << "the slave rereads its rows";
    head->setPage(0);
    EXPECT_EQ(tail->getCurrentRow(), 3) << "and back to the slave";
}

TEST(TableControl, LinkingTwoTablesWithCurrentRowsKeepsTheHeadsRow)
{
    TableRig rig(35);
    AM_TestTable* a = rig.table("A", 10);
    AM_TestTable* b = rig.table("B", 10);
    // Unlinked tables may each have a current row of their own. The link would leave two in one
    // chain, so the slave's is dropped; -1 stands for none.
    b->setCurrentRow(2, true, true);
    a->setCurrentRow(4, true, true);
    b->readLayoutProperty("masterTable", 1, "A");
    EXPECT_EQ(a->getCurrentRow(), 4);
    EXPECT_EQ(b->getCurrentRow(), -1) << "one current row per chain";
    EXPECT_EQ(b->getCurrentAbsRow(), -1);
}

TEST(TableControl, TheNewRowLineScrollsToTheRealEnd)
{
    struct Case {
        int32_t rows;
        int32_t firstRow;
    };
    // The new line counts as one more row: 40 + 1 - 15 = 26 and 3000 + 1 - 15 = 2986. Lists of 5
    // and 0 rows fit with their new line, so they stay at 0.
    for (const Case& c : {Case{40, 26}, Case{3000, 2986}, Case{5, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.rows);
        TableRig rig(c.rows);
        AM_TestTable* table = rig.table("T1");
        table->setNewRowShown(true);
        EXPECT_EQ(table->getFirstRow(), c.firstRow);
        EXPECT_TRUE(table->isNewRowShown());
        // Rows are numbered from 0, so the line after the last row has the number of rows as its
        // index. With an empty list it is row 0 and the one line shown.
        EXPECT_EQ(table->toAbsoluteRow(table->getNumDisplayedRows() - 1), c.rows) << "the new line is the last shown";
    }
}

TEST(TableControl, TheNewRowLineInAChainGoesToTheTableThatEndsTheList)
{
    TableRig rig(25);
    const auto linked = rig.chain();
    AM_TestTable* head = linked.first;
    AM_TestTable* tail = linked.second;
    // The request goes to the head, but the line belongs after row 24. On page 1 the head shows
    // rows 10 to 19 and the tail starts at 20, so the line is the tail's.
    head->setNewRowShown(true);
    EXPECT_FALSE(head->isNewRowShown()) << "the list continues below the head";
    EXPECT_TRUE(tail->isNewRowShown());
    EXPECT_EQ(head->getPage(), 1) << "ceil((25 - 20 + 1) / 10)";
}

TEST(TableControl, ScriptKeysAreHeldToTheirRanges)
{
    struct Case {
        const char* key;
        const char* value;
    };
    // The values lie below, above or far outside their ranges, or are not a number. A column's
    // width key is "width" plus the column's name, here "Mod Depth", which is column 2.
    const Case cases[] = {
        {"displayTextAlignment", "7"},     {"displayTextVAlignment", "-4"}, {"maxDisplayedRows", "0"},
        {"maxDisplayedRows", "-3"},        {"maxDisplayedRows", "9999"},    {"rowHeightFactor", "0"},
        {"gapYRow", "-50"},                {"FontSize", "0"},               {"FontAlignment", "7"},
        {"headerOffsetY", "1e30"},         {"widthMod Depth", "-1"},        {"displayTextVOffset", "nan"},
    };
    TableRig rig;
    AM_TestTable* table = rig.table("T1");
    AM_LogCapture logged;
    // The keys go to one table in turn, so each value meets what the earlier ones left behind, and
    // every limit is checked after every key.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        table->readLayoutProperty(c.key, 0, c.value);
        EXPECT_GE(table->getFontAlignment(), 0);
        EXPECT_LE(table->getFontAlignment(), 2);
        EXPECT_GE(table->getFontVAlignment(), 0);
        EXPECT_LE(table->getFontVAlignment(), 2);
        EXPECT_GE(table->getMaxDisplayedRows(), 1);
        EXPECT_LE(table->getMaxDisplayedRows(), 70);
        // The pitch must stay above zero even with a gap of -50, which is far larger than a row is
        // high.
        EXPECT_GT(table->getRowPitch(), 0.0f);
        EXPECT_GE(table->getColumn(2)->getWidth(), 10.0f);
        // Bounds the height after the header offset of 1e30, which would otherwise push the table
        // out of any usable range.
        EXPECT_LE(table->getBounds()[3], 100000.0f);
        // A press and a drawing pass after every key.
        const float point[2] = {50, 40};
        table->mouseDown(point, 0);
        table->mouseUp(point);
        table->setNewRowShown(false);
    }
    // The own keys set what they name.
    table->readLayoutProperty("displayTextAlignment", 0, "2");
    table->readLayoutProperty("displayTextVOffset", 0, "3.5");
    table->readLayoutProperty("gapXColumn", 0, "4");
    EXPECT_EQ(table->getFontAlignment(), 2);
    EXPECT_FLOAT_EQ(table->getFontVOffset(), 3.5f);
    // Column 0 is as wide as a row is high, so the distance between the two columns is that width
    // plus the new gap of 4.
    EXPECT_FLOAT_EQ(table->getColumn(1)->getX() - table->getColumn(0)->getX(), table->getRowHeight() + 4.0f);
}

TEST(TableControl, MasterLinksAreCheckedAndReportedWithWoops)
{
    TableRig rig;
    AM_TestTable* a = rig.table("A");
    AM_TestTable* b = rig.table("B");
    AM_TestTable* c = rig.table("C");
    const float knobRect[4] = {0, 0, 20, 20};
    auto* knob = AM_TestKnob::create(&rig.viewMan, knobRect);
    knob->setName("Knob");
    rig.root->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);

    EXPECT_EQ(printed([&] { a->readLayoutProperty("masterTable", 1, "Missing"); }),
              "WOOOPS... A wants masterTable Missing, but it doesn't exist...\n");
    // A control that exists but is of another kind gets the same message as an unknown name.
    EXPECT_EQ(printed([&] { a->readLayoutProperty("masterTable", 1, "Knob"); }),
              "WOOOPS... A wants masterTable Knob, but it doesn't exist...\n")
        << "a knob is no table";
    EXPECT_EQ(a->getMasterTable(), nullptr);
    // The expected height is worked out from the toolbar's place, so it holds just when the layout
    // was run despite the refused link.
    EXPECT_FLOAT_EQ(a->getBounds()[3], static_cast<float>(static_cast<int>(a->getToolbarButton(0)->getY() +
                                                                          a->getRowHeight() + 15.0f)))
        << "the layout still ran";

    EXPECT_NE(printed([&] { a->readLayoutProperty("masterTable", 1, "A"); }).find("WOOOPS... A wants masterTable A"),
              std::string::npos);
    b->readLayoutProperty("masterTable", 1, "A");
    c->readLayoutProperty("masterTable", 1, "B");
    // A is the head, B continues it and C continues B. Giving A the master C would close the ring
    // over two links, which a check of direct neighbours would miss.
    ASSERT_EQ(c->getHeadTable(), a);
    EXPECT_NE(printed([&] { a->readLayoutProperty("masterTable", 1, "C"); }).find("WOOOPS... A wants masterTable C"),
              std::string::npos);
    EXPECT_EQ(a->getMasterTable(), nullptr) << "no ring";
    // The offset adds up the rows of the tables above, 15 each for A and B. In a ring such a walk
    // from master to master would not end.
    EXPECT_EQ(c->getChainOffset(), 15 + 15) << "the chain walks end";
    // The same ring is tried from the other end: the slave setter needs the check as much as the
    // master key does.
    EXPECT_NE(printed([&] { c->setSlaveTable(a); }), "");
    EXPECT_EQ(c->getSlaveTable(), nullptr) << "a slave that would close a ring is refused";
}

TEST(TableControl, LinksAreClearedWhenTheOtherControlGoes)
{
    TableRig rig(35);
    const auto linked = rig.chain();
    AM_TestTable* head = linked.first;
    AM_TestTable* tail = linked.second;
    auto* pane = new AM_View_Pane(&rig.viewMan, nullptr);
    pane->setName("Confirm");
    rig.root->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
    head->readLayoutProperty("deleteAllPane", 1, "Confirm");
    ASSERT_EQ(head->getDeleteAllPane(), pane);
    EXPECT_NE(printed([&] { tail->readLayoutProperty("deleteAllPane", 1, "Head"); }),
              "") << "a table is no pane";
    EXPECT_EQ(tail->getDeleteAllPane(), nullptr);

    // A pane that goes with its subtree says nothing: the link is looked up again.
    pane->removeFromTree();
    delete pane;
    EXPECT_EQ(head->getDeleteAllPane(), nullptr);

    // A table destroyed unlinks its neighbours.
    tail->removeFromTree();
    delete tail;
    EXPECT_EQ(head->getSlaveTable(), nullptr);
    // With the tail gone the head shows 10 of 35 rows by itself, so page 1 is valid. Paging would
    // also touch a slave pointer that was left behind.
    head->setPage(1);
    EXPECT_EQ(head->getPage(), 1) << "the head pages alone now";

    // A control deleted in the skin editor (disposed) announces it with message 38.
    AM_TestTable* other = rig.table("Other");
    other->readLayoutProperty("masterTable", 1, "Head");
    ASSERT_EQ(head->getSlaveTable(), other);
    auto* confirm = new AM_View_Pane(&rig.viewMan, nullptr);
    confirm->setName("Confirm2");
    rig.root->addChildControl(confirm, AM_ViewControl::ALL_LAYERS, false);
    head->readLayoutProperty("deleteAllPane", 1, "Confirm2");
    ASSERT_EQ(head->getDeleteAllPane(), confirm);
    // The casts give both controls one type, as the list in the loop needs. The state bit is set
    // before the control leaves the tree, so that it is already marked as disposed when it goes.
    for (AM_ViewControl* gone : {static_cast<AM_ViewControl*>(other), static_cast<AM_ViewControl*>(confirm)}) {
        gone->setState(gone->getState() | AM_ViewControl::STATE_DISPOSED);
        gone->removeFromTree();
        delete gone;
    }
    // The pointers to the deleted controls may not be used any more, so the links are compared
    // with null.
    EXPECT_EQ(head->getSlaveTable(), nullptr);
    EXPECT_EQ(head->getDeleteAllPane(), nullptr);
}

TEST(TableControl, ScriptLinesWriteTheLinksAfterTheBaseLines)
{
    TableRig rig;
    const auto linked = rig.chain();
    AM_TestTable* tail = linked.second;
    auto* pane = new AM_View_Pane(&rig.viewMan, nullptr);
    pane->setName("Confirm");
    rig.root->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
    tail->readLayoutProperty("deleteAllPane", 1, "Confirm");
    tail->readLayoutProperty("headerFontSize", 0, "12");
    // Text and size are valid once the stream is closed; the buffer is then copied into a string
    // and freed.
    char* text = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    tail->writeLayoutProperties(file);
    std::fclose(file);
    const std::string written(text, size);
    std::free(text);
    const size_t header = written.find("name='headerFontSize' id='0' value='12.00'");
    const size_t paneLine = written.find("\nPROPERTY control='Tail' name='deleteAllPane' id='1' value='Confirm'");
    const size_t master = written.find("\nPROPERTY control='Tail' name='masterTable' id='1' value='Head'");
    // The three lines are looked for before their order is compared: npos is the largest size_t,
    // so a missing later line would pass the comparisons below.
    EXPECT_NE(header, std::string::npos) << written;
    EXPECT_NE(paneLine, std::string::npos) << written;
    EXPECT_NE(master, std::string::npos) << written;
    EXPECT_LT(header, paneLine);
    EXPECT_LT(paneLine, master);
}

TEST(TableControl, EditMenuOffersPanesAndOtherTablesOfItsType)
{
    TableRig rig;
    // Editing is switched on before the menu is built.
    rig.viewMan.editorEnabled = true;
    const auto linked = rig.chain();
    AM_TestTable* head = linked.first;
    auto* pane = new AM_View_Pane(&rig.viewMan, nullptr);
    pane->setName("Confirm");
    rig.root->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
    const float point[2] = {1, 1};
    // The menu is built from the controls in the tree, so the pane had to be added first.
    head->buildEditMenu(point, true);
    const int32_t paneEntry = rig.viewMan.findMenuEntry("Confirm");
    const int32_t tableEntry = rig.viewMan.findMenuEntry("Tail");
    ASSERT_GT(paneEntry, 0);
    ASSERT_GT(tableEntry, 0);
    EXPECT_EQ(rig.viewMan.findMenuEntry("Head"), 1) << "its own name heads the menu only";

    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(paneEntry));
    EXPECT_EQ(head->getDeleteAllPane(), pane);
    rig.viewMan.closeMenu();
    // Closing the menu ends its entries, so it is built again and "Tail" is looked up anew instead
    // of using the earlier number.
    head->buildEditMenu(point, true);
    // Choosing a table in the menu asks for it as master and goes through the same ring check as
    // the script key.
    EXPECT_NE(printed([&] { rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Tail")); }).find("WOOOPS"),
              std::string::npos);
    EXPECT_EQ(head->getMasterTable(), nullptr) << "the tail already continues the head: no ring";
    rig.viewMan.closeMenu();
}

TEST(TableControl, AClonedTableIsLaidOutWithTheCopiedValuesAndNoLinks)
{
    TableRig rig;
    // The copy gets its rows through this static pointer. It is cleared right after the clone
    // because the rows belong to this test's rig.
    AM_TestTable::sharedRows = &rig.rows;
    const auto linked = rig.chain();
    AM_TestTable* tail = linked.second;
    // A gap of 3 differs from the default of 10, so equal column places below show that the copy
    // was laid out with the copied value and not with the defaults.
    tail->readLayoutProperty("gapXColumn", 0, "3");
    auto* copy = dynamic_cast<AM_TestTable*>(tail->clone(5, 5, false, nullptr));
    AM_TestTable::sharedRows = nullptr;
    ASSERT_NE(copy, nullptr);
    // The tail shows 10 rows where a new table has 15, so this number too must come from the copy.
    // The tail has a master, which the copy must not take over.
    EXPECT_EQ(copy->getMaxDisplayedRows(), 10);
    EXPECT_EQ(copy->getMasterTable(), nullptr);
    EXPECT_FLOAT_EQ(copy->getColumn(1)->getX(), tail->getColumn(1)->getX());
    EXPECT_FLOAT_EQ(copy->getBodyHeight(), tail->getBodyHeight());
}

TEST(TableControl, PropertyListHoldsTheTableRowsThenTheElements)
{
    TableRig rig;
    AM_TestTable* table = rig.table("T1");
    // The buffer has the room that callers of getPropertyNames provide; the table writes into it
    // without being told its size.
    std::vector<PropertyEntry> rows(AM_View_AbstractTableControl::PROPERTY_ROOM);
    const int32_t count = table->getPropertyNames(rows.data());
    // 14 own, 4 column widths, the slider's 2, 2 per toolbar button.
    ASSERT_EQ(count, 14 + 4 + 2 + 4);
    // With null nothing is written and the rows are just counted.
    EXPECT_EQ(table->getPropertyNames(nullptr), count);
    // The blocks follow each other: 0 to 13 are the table's own rows, 14 to 19 the columns' widths
    // and the slider's two, and 20 to 23 the buttons' pairs. Row 20 therefore opens the first
    // button and row 23 closes the second.
    EXPECT_STREQ(rows[5].name, "maxDisplayedRows");
    EXPECT_STREQ(rows[14].name, "widthDelete");
    EXPECT_STREQ(rows[20].name, "widthAdd");
    EXPECT_STREQ(rows[23].name, "offsetXDelete All");
    EXPECT_FLOAT_EQ(table->getFontSize(), 9.0f) << "the defaults whatever the preferences said";
}

} // namespace

namespace {

// 14 rows plus every element's used to be written into the callers' fixed
// 100 rows; the rows past them are now the table's own to read and write.
TEST(TableControl, RowsPastTheCallersRoomAreReadAndWrittenByTheTable)
{
    TableRig rig;
    // With 95 columns there are 14 + 95 = 109 rows, 9 more than the callers have room for.
    auto* wide = new WideTable(&rig.viewMan, 95);
    rig.root->addChildControl(wide, AM_ViewControl::ALL_LAYERS, false);
    // The count asked for with null is the full one, while a call with a buffer stops at the room
    // and returns what it wrote.
    EXPECT_EQ(wide->getPropertyNames(nullptr), 14 + 95);
    std::vector<PropertyEntry> room(AM_View_AbstractTableControl::PROPERTY_ROOM);
    EXPECT_EQ(wide->getPropertyNames(room.data()), AM_View_AbstractTableControl::PROPERTY_ROOM);

    // Column i has row 14 + i: C94 is row 108, past the room, and C3 is row 17, inside it. Both
    // must be read alike, whichever way the key is found.
    wide->readLayoutProperty("widthC94", 0, "42");
    wide->readLayoutProperty("widthC3", 0, "43");
    EXPECT_FLOAT_EQ(wide->getColumn(94)->getWidth(), 42.0f);
    EXPECT_FLOAT_EQ(wide->getColumn(3)->getWidth(), 43.0f);
    char* text = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    wide->writeLayoutProperties(file);
    std::fclose(file);
    const std::string written(text, size);
    std::free(text);
    // Writing has to cover the rows past the room as well, or a width set for a late column would
    // be lost when the script is saved.
    EXPECT_NE(written.find("name='widthC94' id='0' value='42.00'"), std::string::npos) << written;
    EXPECT_NE(written.find("name='widthC3' id='0' value='43.00'"), std::string::npos);
}

} // namespace
