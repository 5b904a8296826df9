// The modulation table over fake selectors: the source range and names,
// rows that follow the engine within 16 ticks, the candidates, the assign
// menu by module with its flags, assignment, deletion back to the previous
// page, the depth drag and reset with their undo records, the cell texts,
// the GUI-script property and its bounds.

#include "AM_View/Controls/Modulation/AM_ModulationRig.h"

#include "AM_View/Controls/Modulation/AM_View_ModulationTable.h"
#include "AM_View/Controls/Table/AM_TableRecorder.h"
#include "AM_View/Controls/Table/ModulationTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each test builds its own rig, so the selector values, the recorded bridge calls and the undo
// history start fresh. The members come from the constructor in a fixed order: types and selectors
// first, then the connection, then the table itself.
struct TableRig : AM_ModulationRig {
    AM_View_ModulationTable* table = nullptr;

    TableRig()
    {
        addType("ModulationTable", &AM_View_ModulationTable::create, 430, 12, CAPTION_LEFT);
        // A narrower selector: its maximum 3 is no source of its own.
        selector("Osc", "Narrow", "Narrow", "");
        // The record at the back is the selector just declared, so this edit has to follow that
        // call directly. The maximum of 3 lets the candidates test step across it with sources 2,
        // 3 and 4.
        engine.records.back().maximum = 3;
        connectAll();
        const float rect[4] = {10, 10, 430, 12};
        table = make<AM_View_ModulationTable>("ModulationTable", rect);
    }

    /// The selectors of the rows, as "<module short name>.<short name>".
    std::vector<std::string> rowNames() const
    {
        // Built anew from the table's current rows on each call, so comparing two results around a
        // tick shows whether the rows were refreshed in between.
        std::vector<std::string> out;
        for (const ModulationTableRow& row : table->getRows()) {
            out.push_back(std::string(row.module->shortName) + "." + row.selector->shortName);
        }
        return out;
    }

    // The interaction belongs to the column, not to a cell. The tests pick the cell by the row
    // number given to mouseDown or setRow.
    AbstractTableColumnInteraction* interaction(int32_t column)
    {
        return table->getColumn(column)->getInteraction();
    }
};

// The position of a name in the list is its source value: "none" is 0 and "Env1" is 3. The range
// runs to 5 while only 0 to 4 have names, so value 5 falls back to its number as text and must
// stay out of the menu.
TEST(ModulationTable, TheSourceRangeAndNamesComeFromTheWidestSelector)
{
    TableRig rig;
    EXPECT_EQ(rig.table->getLowestSource(), 0);
    EXPECT_EQ(rig.table->getHighestSource(), 5);
    std::vector<std::string> names;
    for (const FixedString32& name : rig.table->getSourceNames()) {
        names.emplace_back(name.text);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"none", "LFO1", "LFO2", "Env1", "Env2"}))
        << "the highest value is not named by the bridge, so it is not offered";
    EXPECT_EQ(rig.table->sourceName(5), "5");

    // The edit menu offers the same names in a submenu of its own.
    const float at[2] = {0, 0};
    rig.table->buildEditMenu(at, true);
    EXPECT_GE(rig.viewMan.findMenuEntry("Mod Source"), 0);
    EXPECT_GE(rig.viewMan.findMenuEntry("Env2"), 0);
    EXPECT_EQ(rig.viewMan.findMenuEntry("5"), -1);
    const int32_t env1 = rig.viewMan.findMenuEntry("Env1");
    ASSERT_GE(env1, 0);
    EXPECT_TRUE(rig.viewMan.chooseMenuEntry(env1));
    // The choice arrives as the value behind the title: none 0, LFO1 1, LFO2 2, Env1 3.
    EXPECT_EQ(rig.table->getWatchedSource(), 3);
    rig.viewMan.closeMenu();
}

TEST(ModulationTable, RowsFollowTheSelectorsWithinSixteenTicks)
{
    TableRig rig;
    rig.set("Osc", "ModSrc", 1);
    // Two whole periods of 16 ticks pass here, so the empty lists below come from the absent
    // source and not from a refresh that is still due.
    AM_ControlRig::tick(rig.table, 32);
    EXPECT_TRUE(rig.table->getRows().empty()) << "no watched source yet";
    EXPECT_TRUE(rig.table->getCandidates().empty());

    // Setting the source fills the rows at once; the expectations below run without a tick in
    // between.
    rig.table->readLayoutProperty("watchedModSource", 1, "LFO1");
    EXPECT_EQ(rig.table->getWatchedSource(), 1);
    EXPECT_EQ(rig.rowNames(), (std::vector<std::string>{"Osc.ModSrc"}));

    rig.set("MM2", "Source", 1);
    // One selector joins source 1 and another leaves it, so a single refresh has to both add and
    // remove a row.
    rig.set("Osc", "ModSrc", 2);
    // Fifteen ticks stop one short of the period, so the old row must still stand. The single tick
    // after them is the sixteenth and swaps it.
    AM_ControlRig::tick(rig.table, 15);
    EXPECT_EQ(rig.rowNames(), (std::vector<std::string>{"Osc.ModSrc"}));
    AM_ControlRig::tick(rig.table);
    EXPECT_EQ(rig.rowNames(), (std::vector<std::string>{"MM2.Source"}));

    rig.table->readLayoutProperty("watchedModSource", 1, "no such source");
    EXPECT_EQ(rig.table->getWatchedSource(), 1) << "an unknown name is ignored";
    // Sixty characters are longer than any offered name, so this covers an overlong text as well
    // as an unknown one. The watched source must stay 1.
    const std::string sixty(60, 'L');
    rig.table->readLayoutProperty("watchedModSource", 1, sixty.c_str());
    EXPECT_EQ(rig.table->getWatchedSource(), 1);
}

TEST(ModulationTable, CandidatesTakeTheSourceBelowTheirMaximum)
{
    TableRig rig;
    // Reads the candidate list afresh on each call, so the same lambda serves after every change
    // of the watched source.
    auto count = [&](const std::string& shortName) {
        return std::count_if(rig.table->getCandidates().begin(), rig.table->getCandidates().end(),
                             [&](const ModulationTableRow& row) { return shortName == row.selector->shortName; });
    };
    rig.table->readLayoutProperty("watchedModSource", 1, "LFO2");
    EXPECT_EQ(count("Narrow"), 1);
    EXPECT_EQ(count("VCA"), 0) << "a sub-list selector";
    // Env1 is source 3, equal to the maximum of Narrow, so the limit itself still counts. LFO2 (2)
    // lies below it and Env2 (4) above.
    rig.table->readLayoutProperty("watchedModSource", 1, "Env1");
    EXPECT_EQ(count("Narrow"), 1) << "its maximum 3 is a source: the bridge names it";
    // Four slots with two selectors each give 8, and ModSrc, PanSrc and Narrow make 11.
    EXPECT_EQ(rig.table->getCandidates().size(), 11u) << "Source and Via of four slots, ModSrc, PanSrc, Narrow";
    rig.table->readLayoutProperty("watchedModSource", 1, "Env2");
    EXPECT_EQ(count("Narrow"), 0) << "above its maximum";
    const ModulationTableRow& modSrc = *std::find_if(rig.table->getCandidates().begin(), rig.table->getCandidates().end(),
                                                     [](const ModulationTableRow& r) {
                                                         return std::string(r.selector->shortName) == "ModSrc";
                                                     });
    // A candidate already carries the depth parameter that goes with its selector, and it must be
    // the same record the rig finds by name.
    EXPECT_EQ(modSrc.depth, rig.find("Osc", "ModDpt"));
}

TEST(ModulationTable, TheAssignMenuOffersEverySelectorByModuleAndAssignsWithOneRecord)
{
    TableRig rig;
    // This gives the table one ordinary row before the add row is shown, so row 0 can be pressed
    // to show that only the add row opens the menu.
    rig.set("MM1", "Source", 1);
    rig.table->readLayoutProperty("watchedModSource", 1, "LFO1");
    // PanSrc is put on source 3, another source than the watched one. Its menu title must
    // therefore name the present owner, Env1.
    rig.set("Osc", "PanSrc", 3);
    const float at[2] = {20, 20};
    // "Add" shows the add row; a press on its Parameter cell opens the menu.
    rig.table->getToolbarButton(0)->getInteraction()->mouseDown(at, 0, -1);
    ASSERT_TRUE(rig.table->isNewRowShown());
    EXPECT_FALSE(rig.interaction(0)->mouseDown(at, 0, 0)) << "an ordinary row: nothing";
    EXPECT_FALSE(rig.viewMan.isMenuOpen());
    // Rows count from 0, so the number of rows is the index of the add row, one past the last
    // ordinary row.
    rig.interaction(0)->mouseDown(at, 0, rig.table->getNumRows());
    ASSERT_TRUE(rig.viewMan.isMenuOpen());

    // A copy of the entries, which the pointers returned by entryTitled point into. It has to
    // outlive them.
    const std::vector<AM_MenuEntry> entries = rig.viewMan.menuTable();
    auto entryTitled = [&](const std::string& title) -> const AM_MenuEntry* {
        for (const AM_MenuEntry& e : entries) {
            if (e.title && title == e.title) {
                return &e;
            }
        }
        return nullptr;
    };
    for (const char* module : {"MM1", "MM2", "MM3", "MM4", "Oscillator"}) {
        const AM_MenuEntry* sub = entryTitled(module);
        ASSERT_NE(sub, nullptr) << module;
        EXPECT_NE(sub->flags & AM_MenuTable::SUBMENU, 0u);
    }
    const AM_MenuEntry* taken = entryTitled("PanModulation (Env1)");
    ASSERT_NE(taken, nullptr);
    // Comparing with the whole mask demands both of its bits; a test for non-zero would pass with
    // just one of them set.
    EXPECT_EQ(taken->flags & 0x500000u, 0x500000u);
    const AM_MenuEntry* free = entryTitled("Modulation");
    ASSERT_NE(free, nullptr);
    EXPECT_NE(free->flags & AM_MenuTable::CHECKABLE, 0u);
    EXPECT_EQ(free->flags & AM_MenuTable::UNAVAILABLE, 0u);
    EXPECT_EQ(entryTitled("VCA"), nullptr) << "sub-list selectors are offered nowhere";

    // Drops the writes made while setting up, so the list below holds what the menu choice alone
    // sent.
    rig.bridge.calls.clear();
    EXPECT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Modulation")));
    EXPECT_EQ(rig.writes(), (std::vector<std::string>{"Osc.ModSrc=1"}));
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    EXPECT_EQ(rig.recordsOfStep(0), 1);
    EXPECT_EQ(rig.stepName(0), "Change Parameter");
    // No tick runs after the choice, so the new row has to appear through the assignment itself
    // and not through the periodic refresh.
    EXPECT_EQ(rig.rowNames(), (std::vector<std::string>{"MM1.Source", "Osc.ModSrc"}));
    EXPECT_FALSE(rig.table->isNewRowShown());
}

TEST(ModulationTable, CellTextsOfRowsAndTheAddRow)
{
    TableRig rig;
    rig.table->readLayoutProperty("watchedModSource", 1, "LFO1");
    rig.set("Osc", "PanSrc", 1);
    rig.set("Osc", "ModSrc", 1);
    rig.set("Osc", "ModDpt", 25);
    // The selectors changed after the source was set and no tick has run, so the rows are brought
    // up to date by hand before drawing.
    rig.table->refreshRows();
    rig.table->setNewRowShown(true);
    AM_TableRecorder recorder;
    rig.table->draw(recorder);
    const std::vector<std::string> texts = recorder.texts();
    // Texts are compared whole, so the "-" of a cell without depth is not satisfied by "-click to
    // assign-".
    for (const char* text : {"Oscillator: Modulation", "Oscillator: PanModulation", "-click to assign-", "25.00",
                             "-"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    }
}

TEST(ModulationTable, DeletingTheOnlyRowOfTheLastPageGoesBackOnePage)
{
    TableRig rig;
    // With two rows to a page, rows 0 and 1 fill page 0 and row 2 stands alone on page 1. Deleting
    // it leaves page 1 empty.
    rig.table->readLayoutProperty("maxDisplayedRows", 0, "2");
    rig.table->readLayoutProperty("watchedModSource", 1, "LFO1");
    for (const char* slot : {"MM1", "MM2", "MM3"}) {
        rig.set(slot, "Source", 1);
    }
    rig.table->refreshRows();
    ASSERT_EQ(rig.table->getNumRows(), 3);
    rig.table->setPage(1);
    ASSERT_EQ(rig.table->getPage(), 1);
    const float at[2] = {0, 0};
    rig.bridge.calls.clear();
    // The row number counts through all pages: 2 is the third row, although it is the first one
    // shown on page 1. Deleting writes source 0, "none", to its selector.
    rig.interaction(AM_View_ModulationTable::COLUMN_DELETE)->mouseDown(at, 0, 2);
    EXPECT_EQ(rig.writes(), (std::vector<std::string>{"MM3.Source=0"}));
    EXPECT_EQ(rig.table->getNumRows(), 2);
    EXPECT_EQ(rig.table->getPage(), 0);
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    EXPECT_EQ(rig.recordsOfStep(0), 1);

    // On the add row the delete cell only hides it.
    rig.table->setNewRowShown(true);
    rig.bridge.calls.clear();
    // Two rows are left, so index 2 now means the add row. The same press must hide it without any
    // write to the engine.
    rig.interaction(AM_View_ModulationTable::COLUMN_DELETE)->mouseDown(at, 0, rig.table->getNumRows());
    EXPECT_FALSE(rig.table->isNewRowShown());
    EXPECT_TRUE(rig.writes().empty());
}

TEST(ModulationTable, TheDepthDragsByTheTableRuleAndADoubleClickResetsItWithOneRecord)
{
    TableRig rig;
    rig.table->readLayoutProperty("watchedModSource", 1, "LFO1");
    rig.set("Osc", "ModSrc", 1);
    rig.set("Osc", "PanSrc", 1);
    rig.set("Osc", "ModDpt", 10);
    rig.table->refreshRows();
    // The steps below address the rows by number, so the order matters: row 0 has a depth and row
    // 1 has none.
    ASSERT_EQ(rig.rowNames(), (std::vector<std::string>{"Osc.ModSrc", "Osc.PanSrc"}));
    AbstractTableColumnInteraction* slider = rig.interaction(AM_View_ModulationTable::COLUMN_DEPTH);
    const float at[2] = {0, 0};

    EXPECT_TRUE(slider->mouseDown(at, 0, 0));
    const float right[2] = {1, 0};
    EXPECT_TRUE(slider->mouseDrag(at, right));
    // 1 / 400 * 200 = 0.5, added to the starting 10.
    EXPECT_FLOAT_EQ(rig.value("Osc", "ModDpt"), 10.5f) << "1 pixel of 400 over a range of 200";
    const float tiny[2] = {0.1f, 0};
    // A tenth of a pixel would be 0.05 on the same scale. The drag reports no change, and the
    // value stays at 10.5 for the next drag.
    EXPECT_FALSE(slider->mouseDrag(at, tiny));
    slider->mouseUp(0);
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    EXPECT_EQ(rig.stepName(0), "Change Parameter");

    // The modifier is given with the press and applies to the whole drag, as mouseDrag takes none.
    EXPECT_TRUE(slider->mouseDown(at, AM_InputModifier::SHIFT, 0));
    const float far[2] = {100, 0};
    slider->mouseDrag(at, far);
    // 100 pixels would be 50 at full speed, a hundredth of that is 0.5, and 10.5 + 0.5 = 11.
    EXPECT_FLOAT_EQ(rig.value("Osc", "ModDpt"), 11.0f) << "Shift: a hundredth";
    slider->mouseUp(0);

    // A double click: its first click's press and release, then the reset.
    slider->mouseDown(at, 0, 0);
    // doubleClick takes no row argument, so the row has to be set first.
    slider->setRow(0);
    slider->doubleClick(at, 0);
    EXPECT_FLOAT_EQ(rig.value("Osc", "ModDpt"), 0.0f);
    rig.viewMan.closeUndoStep(); // the view manager closes the step after the double click
    const int32_t steps = rig.viewMan.undoHistory.getStepCount();
    EXPECT_EQ(rig.recordsOfStep(steps - 1), 1);
    // Undo has to return to 11, the value before the double click, which shows that the first
    // press left the depth alone.
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.value("Osc", "ModDpt"), 11.0f);

    // A row without depth: "-", and its press takes no drag.
    EXPECT_TRUE(slider->isEmpty(1));
    EXPECT_FALSE(slider->mouseDown(at, 0, 1));
    EXPECT_FALSE(slider->isPressed());
}

TEST(ModulationTable, TheWatchedSourceIsWrittenAndReadBack)
{
    TableRig rig;
    EXPECT_EQ(AM_ControlRig::scriptOf(rig.table).find("watchedModSource"), std::string::npos)
        << "no watched source yet";
    rig.table->readLayoutProperty("watchedModSource", 1, "Env2");
    const std::string script = AM_ControlRig::scriptOf(rig.table);
    // The script holds the name of the source and not its number. The leading newline requires the
    // property to start a line of its own.
    const std::string line = "\nPROPERTY control='" + std::string(rig.table->getName()) +
                             "' name='watchedModSource' id='1' value='Env2'";
    EXPECT_NE(script.find(line), std::string::npos) << script;

    const float rect[4] = {10, 100, 430, 12};
    auto* copy = rig.make<AM_View_ModulationTable>("ModulationTable", rect);
    copy->readLayoutProperty("watchedModSource", 1, "Env2");
    EXPECT_EQ(copy->getWatchedSource(), 4);
    // "none" is a known name, so unlike an unknown one it does change the source, back to 0.
    rig.table->readLayoutProperty("watchedModSource", 1, "none");
    EXPECT_EQ(AM_ControlRig::scriptOf(rig.table).find("watchedModSource"), std::string::npos)
        << "source 0 is not written";
}

} // namespace
