// The MIDI assignment table over the fake view manager and the real message
// ring: creation and the offered parameters, the module order, the messages
// it sends, the value drags, the cell texts, the menus and the reloads.

#include "AM_MidiAssignTableRig.h"

#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Table/AM_TableRecorder.h"
#include "AM_View/Controls/Table/GenericTableColumn_Trigger.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

/// Three modules with two parameters each; three assignments.
struct ThreeModules : MidiTableRig {
    // Catalogue indices, -1 until the constructor has declared the parameters. Tests compare them
    // with the parameter field of an assignment.
    int32_t attack = -1;
    int32_t decay = -1;
    int32_t rate = -1;
    int32_t depth = -1;
    int32_t cutoff = -1;
    ThreeModules()
    {
        // The names are picked for sorting: "Env 2" and "Env 10" tell number order from text
        // order, and "Attack" exists in two modules, so equal parameter names occur.
        module("E2", "Env 2");
        module("LF", "LFO");
        module("E10", "Env 10");
        attack = parameter("E2", "Att", "Attack");
        decay = parameter("E2", "Dec", "Decay");
        rate = parameter("LF", "Rate", "Rate");
        depth = parameter("LF", "Dep", "Depth");
        cutoff = parameter("E10", "Att", "Attack");
        // The table is built last, when the modules and parameters it offers are already declared.
        build();
    }
};

TEST(MidiAssignTable, ColumnsButtonsAndTheirKeysInOrder)
{
    ThreeModules rig;
    AM_View_MidiAssignMenu& t = *rig.table;
    EXPECT_STREQ(t.getTypeName(), "MidiAssignMenu");
    // rfind with start position 0 can match only at the beginning, so this checks the prefix and
    // leaves the rest of the name open.
    EXPECT_EQ(std::string(t.getName()).rfind("MidiAssignMenu ", 0), 0u) << t.getName();
    struct Column {
        const char* title;
        const char* key;
    };
    const Column columns[] = {{"Parameter", "widthParamName"}, {"Channel", "widthChannel"},
                              {"Controller", "widthControllerNr"}, {"Mode", "widthMode"},
                              {"Type", "widthResolution"},       {"Delete", "widthDelete"}};
    ASSERT_EQ(t.getNumColumns(), 6);
    for (int32_t c = 0; c < 6; ++c) {
        EXPECT_EQ(t.getColumn(c)->getTitle(), columns[c].title);
        EXPECT_EQ(t.getColumn(c)->widthPropertyName(), columns[c].key);
        // Ids equal positions. The other tests rely on it when they address cells by column
        // number: 0 parameter, 1 channel, 2 controller, 3 mode, 4 type, 5 delete.
        EXPECT_EQ(t.getColumn(c)->getId(), c);
    }
    auto* trigger = dynamic_cast<GenericTableColumn_Trigger*>(t.getColumn(5));
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->getGraphicName(), "Delete");
    ASSERT_EQ(t.getNumToolbarButtons(), 2);
    EXPECT_EQ(t.getToolbarButton(0)->getTitle(), "Add");
    EXPECT_EQ(t.getToolbarButton(0)->widthPropertyName(), "widthAddButton");
    EXPECT_EQ(t.getToolbarButton(0)->offsetXPropertyName(), "offsetXAddButton");
    EXPECT_EQ(t.getToolbarButton(1)->getTitle(), "Delete All");
    EXPECT_EQ(t.getToolbarButton(1)->widthPropertyName(), "widthDeleteAll");
    EXPECT_EQ(t.getToolbarButton(1)->offsetXPropertyName(), "offsetXDeleteAll");
    // The template and the ranges of an effect.
    EXPECT_EQ(t.newAssignment.channel, 1);
    EXPECT_EQ(t.newAssignment.controller, 1);
    EXPECT_EQ(t.newAssignment.mode, 1);
    EXPECT_EQ(t.newAssignment.type, 2);
    // The upper mode is 3, "fine". An instrument gets two more modes, as the menu test shows.
    EXPECT_EQ(t.modeRange[1], 3);
    // Parameters by long name, equal names by catalogue index; modules by number.
    std::vector<int32_t> order;
    for (const ParamDef* d : t.assignableParameters) {
        order.push_back(d->index);
    }
    // The two "Attack" entries come first, the one of "Env 2" ahead because it was declared
    // earlier. "Decay", "Depth" and "Rate" follow by name, whatever their module.
    EXPECT_EQ(order, (std::vector<int32_t>{rig.attack, rig.cutoff, rig.decay, rig.depth, rig.rate}));
    // Plain text order would put "Env 10" before "Env 2", as '1' sorts before '2'.
    EXPECT_EQ(t.moduleNames, (std::vector<std::string>{"Env 2", "Env 10", "LFO"}));
    // The list is filled only when there is exactly one module; cell texts and menus use it to
    // leave out module names.
    EXPECT_TRUE(t.singleModule.empty());
}

TEST(MidiAssignTable, WhichParametersAreOffered)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int32_t type;
        float minimum;
        float maximum;
        uint32_t flags;
        bool offered;
    };
    // The low byte of the type counts: 1540 is 0x604, so it is refused for the same 4 as 0x104.
    // Each of the three flags is enough to refuse a parameter by itself. Equal bounds leave
    // nothing to control, but a NaN bound compares unequal to everything, so such a parameter is
    // still offered.
    const Case cases[] = {
        {"real", 1, 0, 1, 0, true},          {"integer", 0, 0, 4, 0, true},
        {"meter", 3, 0, 1, 0, false},        {"text", 1540, 0, 64, 0, false},
        {"index", 5, 0, 10, 0, false},       {"low byte 4", 0x104, 0, 1, 0, false},
        {"not saved", 1, 0, 1, 0x100, false}, {"not learnable 0x400", 1, 0, 1, 0x400, false},
        {"not learnable", 1, 0, 1, 0x1000000, false}, {"equal bounds", 1, 2, 2, 0, false},
        {"NaN minimum", 1, nan, 1, 0, true}, {"NaN maximum", 1, 0, nan, 0, true},
    };
    MidiTableRig rig;
    rig.module("M", "Module");
    for (const Case& c : cases) {
        // The parameter goes to the engine directly because the cases need their own type, bounds
        // and flags. The case name doubles as the long name, by which it is found again below.
        rig.engine.addParameter("M", c.name, c.name, c.type, c.minimum, c.maximum, 0.0f, c.flags);
    }
    rig.build();
    for (const Case& c : cases) {
        bool found = false;
        for (const ParamDef* d : rig.table->assignableParameters) {
            found = found || d->longNameView() == c.name;
        }
        // Both directions are checked: offered parameters must be in the list and refused ones
        // must be absent.
        EXPECT_EQ(found, c.offered) << c.name;
    }
    EXPECT_EQ(rig.table->singleModule, (std::vector<std::string>{"Module"}));
}

TEST(MidiAssignTable, ModuleNameOrder)
{
    std::vector<std::string> names{"Env 10", "LFO", "Env 2", "A"};
    std::sort(names.begin(), names.end(), &AM_View_MidiAssignMenu::moduleNameLess);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "Env 2", "Env 10", "LFO"}));
    // Plain text order would put "aac" first. Here the shorter name wins although the two share
    // only their first letter, while above "LFO" still follows the longer "Env 10": length alone
    // does not decide either.
    EXPECT_TRUE(AM_View_MidiAssignMenu::moduleNameLess("ab", "aac"));
    // A name must not be less than itself; std::sort needs that of its comparison.
    EXPECT_FALSE(AM_View_MidiAssignMenu::moduleNameLess("Env", "Env"));
}

// Over every name of one to six characters from {a, b, 1, 2} the order is a
// strict total order: the number of names below each name is a distinct
// rank, and every comparison agrees with the ranks (no tie, no cycle).
TEST(MidiAssignTable, ModuleNameOrderIsStrictOverAllShortNames)
{
    std::vector<std::string> names;
    // The empty string is only the stem for the names of length 1 and is not tested itself.
    std::vector<std::string> level{""};
    for (int length = 1; length <= 6; ++length) {
        std::vector<std::string> next;
        for (const std::string& stem : level) {
            for (char c : std::string("ab12")) {
                next.push_back(stem + c);
            }
        }
        // The new names are stored before the move, which leaves next without usable contents.
        // Over the six lengths this gives 4 + 16 + 64 + 256 + 1024 + 4096 = 5460 names.
        names.insert(names.end(), next.begin(), next.end());
        level = std::move(next);
    }
    const size_t n = names.size();
    std::vector<size_t> rank(n, 0);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            // Counts the names below name i. In a strict total order the smallest name gets 0, the
            // largest n - 1, and no number occurs twice.
            rank[i] += AM_View_MidiAssignMenu::moduleNameLess(names[j], names[i]) ? 1 : 0;
        }
    }
    std::vector<char> taken(n, 0);
    for (size_t i = 0; i < n; ++i) {
        // Must come before the rank is used as an index: a comparison that puts a name below
        // itself could raise the rank to n.
        ASSERT_LT(rank[i], n);
        ASSERT_EQ(taken[rank[i]], 0) << "tied: " << names[i];
        taken[rank[i]] = 1;
    }
    size_t disagreements = 0;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            // Covers every ordered pair, also a name with itself, where both sides must be false.
            // The mismatches are counted and checked once, as a separate check for each of nearly
            // 30 million pairs would flood the output.
            disagreements += AM_View_MidiAssignMenu::moduleNameLess(names[i], names[j]) != (rank[i] < rank[j]);
        }
    }
    EXPECT_EQ(disagreements, 0u);
}

// --- Messages ---------------------------------------------------------------------

TEST(MidiAssignTable, ChoosingAParameterInTheNewRowAddsItOnce)
{
    ThreeModules rig;
    // One existing assignment puts the new row at index 1, so a mix-up of the two rows would show.
    rig.assign(rig.rate, 3, 9);
    AM_View_MidiAssignMenu& t = *rig.table;
    rig.press(rig.button(0));
    ASSERT_TRUE(t.isNewRowShown());
    rig.press(rig.cell(0, 1));
    ASSERT_TRUE(rig.choose("Decay"));
    // sent() hands over the messages since its last call and empties the list, so every check sees
    // just the step before it.
    const std::vector<std::string> sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].rfind("ADD_MIDI_ASSIGN ", 0), 0u) << sent[0];
    // 16 is the length of "ADD_MIDI_ASSIGN " with its blank; the rest is an assignment in the
    // file's line format.
    const MidiAssignment added = rig.parse(sent[0].substr(16));
    EXPECT_EQ(added.channel, 1);
    EXPECT_EQ(added.controller, 1);
    EXPECT_EQ(added.parameter, rig.decay);
    EXPECT_EQ(added.mode, 1) << "normal";
    EXPECT_EQ(added.type, 2) << "Continuous7bit";
    EXPECT_FALSE(t.isNewRowShown());
    // The table does not add the row to the editor's map itself. The new assignment shows up with
    // the next reload.
    EXPECT_EQ(rig.map.getCount(), 1) << "the audio side adds it";
}

TEST(MidiAssignTable, LastClickedControlInTheNewRowAddsModeSelected)
{
    ThreeModules rig;
    AM_View_MidiAssignMenu& t = *rig.table;
    // A parameter is put into the template to show that it is not sent along: the message below
    // must carry parameter 0.
    t.newAssignment.parameter = rig.depth;
    rig.press(rig.button(0));
    rig.press(rig.cell(0, 0));
    ASSERT_TRUE(rig.choose("Last Clicked Control"));
    const std::vector<std::string> sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    // The mode is written by name between commas, so the text is checked as well as the parsed
    // number.
    EXPECT_NE(sent[0].find(", selected, "), std::string::npos) << sent[0];
    const MidiAssignment added = rig.parse(sent[0].substr(16));
    EXPECT_EQ(added.mode, 6);
    EXPECT_EQ(added.parameter, 0);
    // Mode 6 applies to the one message only. If it stayed in the template, the next added row
    // would be "selected" too.
    EXPECT_EQ(t.newAssignment.mode, 1) << "the template is normal again";
    EXPECT_FALSE(t.isNewRowShown());
}

TEST(MidiAssignTable, ChangesOfAnAssignmentAreAnnouncedWithItsLine)
{
    ThreeModules rig;
    rig.assign(rig.attack, 1, 10);
    rig.assign(rig.decay, 1, 11);
    rig.assign(rig.rate, 1, 12);
    // The last argument is mode 6, "selected", a row that follows the last clicked control instead
    // of a fixed parameter.
    rig.assign(rig.depth, 2, 13, 6);
    AM_View_MidiAssignMenu& t = *rig.table;

    // A real parameter on a "selected" row makes it normal.
    rig.press(rig.cell(0, 3));
    ASSERT_TRUE(rig.choose("Attack"));
    // Mode and parameter must change together: if the mode stayed 6, the chosen parameter would
    // have no effect on the cell, which would go on reading "Last Clicked Control".
    EXPECT_EQ(rig.map.assignmentAt(3).mode, 1);
    EXPECT_EQ(rig.map.assignmentAt(3).parameter, rig.attack);
    char line[512];
    // The expected message is built with the product's own formatter, so the test fixes the
    // prefix, the row number and the line end, not the details of the line.
    AM_MIDIAssign::formatAssignment(AM_TextBuffer{line, sizeof line}, rig.map.assignmentAt(3), &rig.bridge);
    ASSERT_EQ(std::string(line).back(), '\n');
    // The text is the row index, "->" and then the complete line, newline included.
    EXPECT_EQ(rig.sent(), (std::vector<std::string>{std::string("SINGLE_MIDI_ASSIGN_CHANGED 3->") + line}));

    // "Last Clicked Control Fine" keeps the parameter.
    rig.press(rig.cell(0, 1));
    ASSERT_TRUE(rig.choose("Last Clicked Control Fine"));
    // Unlike an added row, which is sent with parameter 0, an existing row keeps its parameter
    // when the mode becomes 7.
    EXPECT_EQ(rig.map.assignmentAt(1).mode, 7);
    EXPECT_EQ(rig.map.assignmentAt(1).parameter, rig.decay);
    ASSERT_EQ(rig.sent().size(), 1u);

    // Mode and type from their menus; the mode menu of a fineSelected row
    // offers only its own name, which changes nothing.
    rig.press(rig.cell(4, 0));
    ASSERT_TRUE(rig.choose("Continuous14bit"));
    EXPECT_EQ(rig.map.assignmentAt(0).type, 3);
    rig.press(rig.cell(3, 0));
    ASSERT_TRUE(rig.choose("fine"));
    EXPECT_EQ(rig.map.assignmentAt(0).mode, 3);
    // One message for the type and one for the mode; each choice is announced by itself.
    EXPECT_EQ(rig.sent().size(), 2u);
    // Row 1 has mode 7 since the step before, which is outside the modes the menu normally offers.
    rig.press(rig.cell(3, 1));
    EXPECT_EQ(rig.viewMan.menuTable().size(), 1u);
    ASSERT_TRUE(rig.choose("fineSelected"));
    EXPECT_EQ(rig.map.assignmentAt(1).mode, 7);
    // Choosing the value a row already has is no change and must not reach the audio side.
    EXPECT_TRUE(rig.sent().empty());
    (void)t;
}

TEST(MidiAssignTable, DeletingARowShowsTheOthersAtOnce)
{
    ThreeModules rig;
    rig.assign(rig.attack, 1, 10);
    rig.assign(rig.decay, 1, 11);
    rig.assign(rig.rate, 1, 12);
    rig.press(rig.cell(5, 0));
    EXPECT_EQ(rig.sent(), (std::vector<std::string>{"SINGLE_MIDI_ASSIGN_DELETED 0"}));
    // A delete takes effect in the table right away, while an added row waits for the reload. The
    // remaining rows move up by one.
    ASSERT_EQ(rig.table->getNumRows(), 2);
    EXPECT_EQ(rig.text(0, 0), "Env 2:Decay");
    EXPECT_EQ(rig.text(0, 1), "LFO:Rate");
    // The row index no longer names the same assignment after the delete, so no row stays current.
    EXPECT_EQ(rig.table->getCurrentRow(), -1);

    // The new row's delete cell hides it; Delete All only shows its pane.
    rig.press(rig.button(0));
    ASSERT_TRUE(rig.table->isNewRowShown());
    // With two assignments left, the new row has index 2. Its delete cell sends no message because
    // nothing of it is in the map.
    rig.press(rig.cell(5, 2));
    EXPECT_FALSE(rig.table->isNewRowShown());
    rig.press(rig.button(1));
    EXPECT_EQ(rig.table->getNumRows(), 2);
    EXPECT_TRUE(rig.sent().empty());
}

// Delete All shows its pane only when the pane is hidden and there are
// rows; it deletes nothing itself. The button looks follow.
TEST(MidiAssignTable, DeleteAllOnlyShowsItsPane)
{
    ThreeModules rig;
    const float rect[4] = {0, 300, 100, 100};
    AM_ViewControl* pane = AM_View_Pane::create(&rig.viewMan, rect);
    // The name must be set before the layout property is read, because the property finds the pane
    // by this name.
    pane->setName("DeleteAllPane");
    rig.viewMan.addTopControl(pane, nullptr);
    // Hidden to begin with, since the button acts only on a hidden pane.
    pane->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    rig.table->readLayoutProperty("deleteAllPane", 1, "DeleteAllPane");
    ASSERT_EQ(rig.table->getDeleteAllPane(), pane);
    // Two different colours are needed, because the test recognises an inactive button by the
    // colour of its text.
    for (const auto& [slot, value] : {std::pair{"Text", 0xe0e0e0ffu}, std::pair{"TextInactive", 0x808080ffu}}) {
        auto* made = new AM_Colour(&rig.viewMan, slot, value);
        rig.viewMan.addColour(made);
        rig.table->setColourSlotByName(made, slot);
    }

    // Draws the table into a recorder and looks for the button's title among the texts. Titles are
    // compared whole, so the column title "Delete" is not taken for "Delete All". A title that is
    // not drawn at all also gives false.
    auto buttonInactive = [&rig](int32_t b) {
        AM_TableRecorder drawn;
        rig.table->draw(drawn);
        // The button's cell is filled in the inactive colours when it is inactive.
        for (const AM_TableRecorder::Op& op : drawn.named("text")) {
            if (op.text == rig.table->getToolbarButton(b)->getTitle()) {
                return op.colour == AM_TableRecorder::packed(rig.table->getResolvedColour(
                                        AM_View_AbstractTableControl::TEXT_INACTIVE));
            }
        }
        return false;
    };
    rig.press(rig.button(1));
    EXPECT_FALSE(pane->isShown(false)) << "no rows";
    EXPECT_TRUE(buttonInactive(1));

    rig.assign(rig.attack, 1, 1);
    EXPECT_FALSE(buttonInactive(1));
    EXPECT_FALSE(buttonInactive(0));
    rig.press(rig.button(1));
    EXPECT_TRUE(pane->isShown(false));
    EXPECT_TRUE(buttonInactive(1));
    // A second press does not hide the pane again: the button is no toggle.
    rig.press(rig.button(1));
    EXPECT_TRUE(pane->isShown(false));
    EXPECT_EQ(rig.map.getCount(), 1);
    EXPECT_TRUE(rig.sent().empty());
    rig.press(rig.button(0));
    EXPECT_TRUE(buttonInactive(0)) << "Add is inactive while the new row shows";
}

// --- Drags --------------------------------------------------------------------------

TEST(MidiAssignTable, DragsStepEvery8Point5UnitsWithinTheirRange)
{
    // A negative distance drags down. The start value goes to the channel or the controller,
    // whichever column is dragged.
    struct Case {
        const char* what;
        int32_t column;
        uint8_t start;
        float up;
        int32_t expected;
    };
    // Whole steps count, then the range: 17 / 8.5 = 2 turns 5 into 7, 8 units are no full step,
    // and 80 down are 9 steps that stop at 1. Channel 0 can be left upwards but not reached by a
    // drag. Controller 200 lies outside the range, and one step up brings it to 127.
    const Case cases[] = {
        {"17 up", 1, 5, 17, 7},        {"8 up", 1, 5, 8, 5},          {"16 stays", 1, 16, 30, 16},
        {"down to 1", 1, 3, -80, 1},   {"any channel up", 1, 0, 9, 1}, {"controller 127", 2, 127, 40, 127},
        {"controller down", 2, 2, -40, 1}, {"controller 200", 2, 200, 9, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rig for each case, so neither values nor messages carry over.
        ThreeModules rig;
        // The value that is not dragged has a fixed start, channel 1 or controller 5, and the
        // message count below compares with it.
        rig.assign(rig.attack, c.column == 1 ? c.start : 1, c.column == 2 ? c.start : 5);
        const std::vector<float> from = rig.cell(c.column, 0);
        const float to[2] = {from[0], from[1] - c.up};
        rig.table->mouseDown(from.data(), 0);
        rig.table->mouseDrag(to);
        // The record may change during the drag, but the audio side hears of it only on release.
        EXPECT_TRUE(rig.sent().empty()) << "nothing before mouse-up";
        rig.table->mouseUp(to);
        const MidiAssignment& record = rig.map.assignmentAt(0);
        EXPECT_EQ(c.column == 1 ? record.channel : record.controller, c.expected);
        // The condition spans both comparisons: no message is expected if channel and controller
        // are both as before, otherwise exactly one. "16 stays" gives 0, "17 up" gives 1.
        EXPECT_EQ(rig.sent().size(), record.channel == (c.column == 1 ? c.start : 1) &&
                                             record.controller == (c.column == 2 ? c.start : 5)
                                         ? 0u
                                         : 1u);
    }
}

TEST(MidiAssignTable, ADragOnTheNewRowAnnouncesNothingAndOneOnARowOnce)
{
    ThreeModules rig;
    rig.assign(rig.attack, 1, 5);
    rig.press(rig.button(0));
    std::vector<float> from = rig.cell(2, 1);
    // 20 units are two full steps, so the template's controller goes from 1 to 3. It belongs to no
    // assignment yet, hence no message.
    float to[2] = {from[0], from[1] - 20};
    rig.table->mouseDown(from.data(), 0);
    rig.table->mouseDrag(to);
    rig.table->mouseUp(to);
    EXPECT_EQ(rig.table->newAssignment.controller, 3);
    EXPECT_TRUE(rig.sent().empty());

    from = rig.cell(2, 0);
    rig.table->mouseDown(from.data(), 0);
    // Each position is measured from the press and not from the previous move: 1, 2 and 3 steps
    // end at 5 + 3 = 8. Adding them up would give 11.
    for (float up : {9.0f, 18.0f, 27.0f}) {
        const float step[2] = {from[0], from[1] - up};
        rig.table->mouseDrag(step);
    }
    // The release is back at the starting point, yet the value stays 8, so it comes from the last
    // move and not from the release position.
    rig.table->mouseUp(from.data());
    EXPECT_EQ(rig.map.assignmentAt(0).controller, 8);
    const std::vector<std::string> sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("SINGLE_MIDI_ASSIGN_CHANGED 0->1:8=", 0), 0u) << sent[0];
}

// --- Cell texts -------------------------------------------------------------------

TEST(MidiAssignTable, CellTextsStayInsideTheirNameLists)
{
    struct Case {
        uint8_t channel;
        uint8_t controller;
        uint8_t mode;
        uint8_t type;
        const char* channelText;
        const char* controllerText;
        const char* modeText;
        const char* typeText;
    };
    // A 14-bit type shows a pair, the controller and the one 32 above it, both with two digits: 5
    // becomes "05+37" and 0 becomes "00+32". Controller 40 is too high for a pair and stays
    // single. Modes and types past the end of their name lists appear as plain numbers instead of
    // reading outside the list.
    const Case cases[] = {
        {1, 5, 1, 3, "1", "05+37", "normal", "Continuous14bit"},
        {16, 40, 2, 3, "16", "40", "integer", "Continuous14bit"},
        {2, 5, 5, 2, "2", "5", "semitone", "Continuous7bit"},
        {0, 0, 0, 0, "Any", "0", "none", "Encoder127"},
        {3, 0, 3, 3, "3", "00+32", "fine", "Continuous14bit"},
        {4, 127, 7, 1, "4", "127", "fineSelected", "Encoder64"},
        {5, 130, 1, 2, "5", "130", "normal", "Continuous7bit"},
        {6, 200, 9, 7, "6", "200", "9", "7"},
        {17, 255, 255, 255, "17", "255", "255", "255"},
    };
    ThreeModules rig;
    for (const Case& c : cases) {
        rig.assign(rig.rate, c.channel, c.controller, c.mode, c.type);
    }
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(rig.text(1, i), c.channelText);
        EXPECT_EQ(rig.text(2, i), c.controllerText);
        EXPECT_EQ(rig.text(3, i), c.modeText);
        EXPECT_EQ(rig.text(4, i), c.typeText);
    }
}

TEST(MidiAssignTable, ParameterCellTexts)
{
    ThreeModules rig;
    rig.assign(rig.cutoff, 1, 1);
    // Modes 6 and 7 decide the text by themselves; the parameter stored in the record does not
    // show.
    rig.assign(rig.rate, 1, 2, 6);
    rig.assign(rig.rate, 1, 3, 7);
    rig.assign(-1, 1, 4);
    // This index is far beyond the catalogue, as a file from a different parameter set could
    // contain.
    rig.assign(9999, 1, 5);
    EXPECT_EQ(rig.text(0, 0), "Env 10:Attack");
    EXPECT_EQ(rig.text(0, 1), "Last Clicked Control");
    EXPECT_EQ(rig.text(0, 2), "Last Clicked Control Fine");
    EXPECT_EQ(rig.text(0, 3), "none");
    EXPECT_EQ(rig.text(0, 4), "none") << "an index the catalogue does not have is not looked up";
    // Index 5 is one past the five assignments and so means the new row, whose template has no
    // parameter yet.
    EXPECT_EQ(rig.text(0, 5), " -not assigned- ");

    MidiTableRig one;
    one.module("O", "Osc");
    const int32_t wave = one.parameter("O", "Wave", "Waveform");
    one.build();
    one.assign(wave, 1, 1);
    EXPECT_EQ(one.text(0, 0), "Waveform");
}

// --- Menus ----------------------------------------------------------------------------

std::vector<std::string> titlesWithTicks(const AM_FakeViewMan& viewMan)
{
    std::vector<std::string> out;
    for (const AM_MenuEntry& entry : viewMan.menuTable()) {
        // An entry may have no title, and a std::string must not be made from a null pointer.
        std::string title = entry.title ? entry.title : "";
        if (entry.flags & AM_MenuTable::CHECKED) {
            title += " *";
        }
        out.push_back(title);
    }
    return out;
}

TEST(MidiAssignTable, ModeAndTypeMenus)
{
    for (bool instrument : {true, false}) {
        MidiTableRig rig;
        // Set before the table is built, which takes its range of modes from it.
        rig.viewMan.productRecord.isInstrument = instrument;
        rig.module("M", "Module");
        const int32_t p = rig.parameter("M", "P", "Pitch");
        rig.build();
        // Mode 2 and type 1 are the entries that must carry the tick.
        rig.assign(p, 1, 1, 2, 1);
        rig.press(rig.cell(3, 0));
        // "none", "selected" and "fineSelected" are not offered, in either kind of product.
        const std::vector<std::string> modes = instrument
                                                   ? std::vector<std::string>{"normal", "integer *", "fine",
                                                                              "octaves", "semitone"}
                                                   : std::vector<std::string>{"normal", "integer *", "fine"};
        EXPECT_EQ(titlesWithTicks(rig.viewMan), modes);
        rig.press(rig.cell(4, 0));
        EXPECT_EQ(titlesWithTicks(rig.viewMan),
                  (std::vector<std::string>{"Encoder127", "Encoder64 *", "Continuous7bit", "Continuous14bit"}));
    }
}

TEST(MidiAssignTable, ParameterMenuOfOneAndOfSeveralModules)
{
    MidiTableRig one;
    one.module("O", "Osc");
    const int32_t wave = one.parameter("O", "Wave", "Waveform");
    one.parameter("O", "Tune", "Tune");
    one.build();
    one.assign(wave, 1, 1);
    one.press(one.cell(0, 0));
    // The order is by long name, not by declaration: "Tune" was added second. A single module gets
    // no title entry and no submenu.
    EXPECT_EQ(titlesWithTicks(one.viewMan),
              (std::vector<std::string>{"Tune", "Waveform *", "Last Clicked Control", "Last Clicked Control Fine"}));

    ThreeModules rig;
    rig.assign(rig.rate, 1, 1);
    rig.assign(rig.rate, 1, 2, 6);
    rig.press(rig.cell(0, 0));
    // Module titles are entries of their own, so "Rate" is at position 7 and "Last Clicked
    // Control" at 8; the checks further down use these positions.
    EXPECT_EQ(titlesWithTicks(rig.viewMan),
              (std::vector<std::string>{"Env 2", "Attack", "Decay", "Env 10", "Attack", "LFO", "Depth", "Rate *",
                                        "Last Clicked Control", "Last Clicked Control Fine"}));
    for (const AM_MenuEntry& entry : rig.viewMan.menuTable()) {
        if (entry.title && std::string(entry.title) == "Rate") {
            // The upper 16 bits carry the catalogue index and the lower ones the kind: index 2
            // would give 2 * 65536 + 6 = 131078.
            EXPECT_EQ(entry.tag, (rig.rate << 16) | 6);
            EXPECT_NE(entry.flags & AM_MenuTable::PARENT_MASK, 0u) << "inside its module's submenu";
        }
    }
    // A "selected" row ticks no parameter but "Last Clicked Control".
    rig.press(rig.cell(0, 1));
    std::vector<std::string> titles = titlesWithTicks(rig.viewMan);
    EXPECT_EQ(titles[7], "Rate");
    EXPECT_EQ(titles[8], "Last Clicked Control *");
    // The new row ticks no parameter, and Last Clicked only for mode 6.
    rig.press(rig.button(0));
    // Two assignments put the new row at index 2. Its template now has a parameter, but that alone
    // must tick nothing.
    rig.table->newAssignment.parameter = rig.rate;
    rig.press(rig.cell(0, 2));
    titles = titlesWithTicks(rig.viewMan);
    EXPECT_EQ(titles[7], "Rate");
    EXPECT_EQ(titles[8], "Last Clicked Control");
    rig.table->newAssignment.mode = 6;
    rig.press(rig.cell(0, 2));
    EXPECT_EQ(titlesWithTicks(rig.viewMan)[8], "Last Clicked Control *");
}

// --- Generations ----------------------------------------------------------------------

TEST(MidiAssignTable, GenerationMessagesReloadOnlyANewGeneration)
{
    ThreeModules rig;
    AM_View_MidiAssignMenu& t = *rig.table;
    t.setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    // The number is the generation of the map. It is new to the table, so the map is loaded.
    t.textMessage("MIDI_ASSIGN_MAP_CHANGED", "4");
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 1);
    const int32_t invalidations = rig.viewMan.invalidations;
    // "4" is the generation already loaded, and the other two are not numbers; none of them may
    // cause a reload.
    for (const char* argument : {"4", "x", ""}) {
        t.textMessage("MIDI_ASSIGN_MAP_CHANGED", argument);
    }
    // The number would be new, but the message has another name.
    t.textMessage("OTHER", "5");
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 1);
    EXPECT_EQ(rig.viewMan.invalidations, invalidations) << "no redraw either";
    t.textMessage("MIDI_ASSIGN_MAP_CHANGED", "5");
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 2);
}

TEST(MidiAssignTable, AShownTableComparesTheGenerationEvery25Ticks)
{
    ThreeModules rig;
    AM_View_MidiAssignMenu& t = *rig.table;
    // More than 25 ticks, so a shown table would have made its check by now.
    for (int i = 0; i < 30; ++i) {
        t.onTimer();
    }
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 0) << "hidden";
    t.setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    // The count starts from zero here, so the 25th tick below is exactly the one that checks.
    t.tickCount = 0;
    for (int i = 0; i < 24; ++i) {
        t.onTimer();
    }
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 0);
    t.onTimer();
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 1) << "the first check always reloads";
    EXPECT_EQ(t.lastGeneration, static_cast<int64_t>(AM_MIDIAssign::getGeneration()));
    // Two more checks fall into these 50 ticks, and both find the generation stored by the first.
    for (int i = 0; i < 50; ++i) {
        t.onTimer();
    }
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 1) << "the same generation";
}

TEST(MidiAssignTable, AReloadBetweenPressAndAnswerDropsTheAnswer)
{
    ThreeModules rig;
    rig.assign(rig.attack, 1, 10);
    rig.assign(rig.decay, 1, 11);
    // The reload puts another assignment at row 1.
    rig.viewMan.onLoadMidiAssignments = [&rig] {
        // Removing row 0 moves "Decay" from row 1 to row 0, and the raised counter marks the map
        // as loaded anew.
        rig.map.remove(0);
        ++rig.viewMan.loadedMidiAssignCounter;
    };
    rig.press(rig.cell(0, 1));
    rig.table->textMessage("MIDI_ASSIGN_MAP_CHANGED", "12");
    ASSERT_EQ(rig.map.getCount(), 1);
    // The open menu still accepts the choice; it is the table that has to ignore it.
    ASSERT_TRUE(rig.choose("Rate"));
    EXPECT_EQ(rig.map.assignmentAt(0).parameter, rig.decay);
    EXPECT_TRUE(rig.sent().empty());

    // A drag across a reload writes nothing and announces nothing.
    const std::vector<float> from = rig.cell(1, 0);
    const float to[2] = {from[0], from[1] - 30};
    rig.table->mouseDown(from.data(), 0);
    // The hook runs again and removes the last row, so the map is empty. The next line then puts a
    // different assignment at the dragged index, and the check by index alone would find a valid
    // row.
    rig.table->textMessage("MIDI_ASSIGN_MAP_CHANGED", "13");
    rig.assign(rig.rate, 1, 12);
    rig.table->mouseDrag(to);
    rig.table->mouseUp(to);
    // Written through, the 30 units would have made 3 steps and channel 4.
    EXPECT_EQ(rig.map.assignmentAt(0).channel, 1);
    EXPECT_TRUE(rig.sent().empty());
}

// Whatever changed the map between the menu's press and its answer, the
// answer names a row of the map that was: it is dropped.
TEST(MidiAssignTable, AMenuAnswerAfterAnyChangeOfTheMapIsDropped)
{
    struct Case {
        const char* what;
        // Runs while the menu for row 1 is open, between the press and the choice.
        std::function<void(ThreeModules&)> change;
    };
    const Case cases[] = {
        {"the editor loaded the map again for another view",
         [](ThreeModules& rig) { ++rig.viewMan.loadedMidiAssignCounter; }},
        {"a row of this table was deleted", [](ThreeModules& rig) { ASSERT_TRUE(rig.table->deleteRow(0)); }},
        {"the table reloaded the map", [](ThreeModules& rig) { rig.table->textMessage("MIDI_ASSIGN_MAP_CHANGED", "9"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThreeModules rig;
        rig.assign(rig.attack, 1, 10);
        rig.assign(rig.decay, 1, 11);
        // The third row leaves two after the delete case, so rows 0 and 1 can be read in every
        // case.
        rig.assign(rig.depth, 1, 12);
        rig.press(rig.cell(0, 1));
        c.change(rig);
        // Drops the messages of the change itself, such as that of the delete, so the last check
        // sees only what the answer sends.
        rig.sent();
        // Taken after the change and before the answer: the two rows must be the same afterwards,
        // whatever the change did to them.
        const std::vector<int32_t> before = {rig.map.assignmentAt(0).parameter, rig.map.assignmentAt(1).parameter};
        ASSERT_TRUE(rig.choose("Rate"));
        EXPECT_EQ((std::vector<int32_t>{rig.map.assignmentAt(0).parameter, rig.map.assignmentAt(1).parameter}), before);
        EXPECT_TRUE(rig.sent().empty());
    }
}

} // namespace
