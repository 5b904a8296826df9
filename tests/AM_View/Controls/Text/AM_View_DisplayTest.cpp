// The display over an integer list: the value menu (order, checked tag,
// hidden names, mask holes, upside down, option lists, triggers), what a
// press starts for each range, value drags with and without
// normedMouseTravel, iterate steps and the painting across a row, the
// double-click reset, one undo step per wheel run, the client pane, and the
// GUI-script lines. Faults guarded: a value outside the names, a mask with
// values beyond 127, an editor without height, no-op wheel runs.

#include "AM_View/Controls/Text/AM_View_DisplayRig.h"

#include "AM_View/AM_OptionListRegistry.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AudioModulesFrame/AM_CustomParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Packs a menu tag: the offset sits in the upper 16 bits above a fixed low word of 23, so tagOf(3)
// is 3 * 65536 + 23 = 196631. The offset counts from the parameter's minimum and is not the value
// itself: value 3 of a list starting at 1 is expected under tagOf(2).
constexpr int32_t tagOf(int32_t offset)
{
    return offset * 65536 + 23;
}

using Titles = std::vector<std::string>;

TEST(Display, ValueMenuListsTheNamesInOrderWithTheCheckedTag)
{
    struct Case {
        const char* what;
        float minimum;
        float value;
        // Turns only the order of the entries round. The checked tag stays tagOf(3) in the upside
        // down case, so tags must not be derived from an entry's position in the menu.
        bool upsideDown;
        std::vector<int32_t> mask; // empty: no mask
        uint32_t flags;
        Titles titles;
        std::vector<int32_t> checked;
    };
    // Each row changes one thing against the first. In the mask row 200 % 128 is 72, a value far
    // beyond the range 0..5, which must neither add an entry nor disturb the others. The trigger
    // row holds value 3 like the rest and still expects no check mark.
    const std::vector<Case> cases = {
        {"plain, V2 hidden", 0, 3, false, {}, 0, {"V0", "V1", "V3", "V4", "V5"}, {tagOf(3)}},
        {"minimum 1", 1, 3, false, {}, 0, {"V1", "V3", "V4", "V5", "V6"}, {tagOf(2)}},
        {"upside down", 0, 3, true, {}, 0, {"V5", "V4", "V3", "V1", "V0"}, {tagOf(3)}},
        {"mask holes", 0, 3, false, {0, 3, 5, 200 % 128}, 0, {"V0", "V3", "V5"}, {tagOf(3)}},
        {"trigger checks nothing", 0, 3, false, {}, 0x80000000u, {"V0", "V1", "V3", "V4", "V5"}, {}},
    };
    for (const Case& c : cases) {
        AM_DisplayRig rig;
        rig.hiddenValue = 2;
        // The range always spans six values, so hiding V2 leaves five titles: 0..5 loses V2 from
        // V0..V5, and 1..6 loses it from V1..V6.
        rig.addList(c.minimum, c.minimum + 5, 0, c.flags);
        if (!c.mask.empty()) {
            // Four elements are read without a size check, so a row with a mask has to list
            // exactly four values.
            rig.maskList({c.mask[0], c.mask[1], c.mask[2], c.mask[3]});
        }
        // The value goes into the engine before the display is bound. A test that writes it
        // afterwards, like the drag test below, has to call refreshAllControls() as well.
        rig.engine.values[static_cast<size_t>(rig.list)] = c.value;
        AM_View_Display* display = rig.bound();
        display->valueMenuUpsideDown = c.upsideDown;
        rig.press(display, 5, 5);
        // An assertion that ends the test, because the titles and tags below are read from the
        // menu this press opened.
        ASSERT_EQ(rig.viewMan.menuRuns.size(), 1u) << c.what << ": a plain press on a short list opens the menu";
        EXPECT_EQ(rig.titlesUnder(0), c.titles) << c.what;
        EXPECT_EQ(rig.checkedTags(), c.checked) << c.what;
    }
}

TEST(Display, ChoosingFromTheMenuSetsTheValueAndReSendsATrigger)
{
    AM_DisplayRig rig;
    AM_View_Display* display = rig.listDisplay(0, 5, 1);
    rig.press(display, 5, 5);
    ASSERT_TRUE(rig.choose("V4"));
    EXPECT_EQ(rig.engineValue(rig.list), 4.0f);
    // The count is taken after the first choice, so the second one is judged by the difference
    // alone and the calls made while binding do not matter.
    const size_t updates = rig.bridge.callsOf("update").size();
    rig.press(display, 5, 5);
    ASSERT_TRUE(rig.choose("V4"));
    EXPECT_EQ(rig.bridge.callsOf("update").size(), updates) << "the same value is not sent again";

    // A second rig starts from a fresh call record, so the count of 1 below is the choice itself.
    // The trigger already holds 1 and V1 is chosen, which for an ordinary list would send nothing.
    AM_DisplayRig trigger;
    AM_View_Display* shot = trigger.listDisplay(0, 5, 1, 0x80000000u);
    trigger.press(shot, 5, 5);
    ASSERT_TRUE(trigger.choose("V1"));
    EXPECT_EQ(trigger.bridge.callsOf("update").size(), 1u) << "a trigger is re-sent when chosen again";
}

TEST(Display, OptionListItemsTakeDefaultsSeparatorsAndTheRange)
{
    // Covers each special item once: value -1 with "-" is the separator, "#hidden" gets no entry,
    // "default" is replaced by the parameter's default, and 9 lies beyond the maximum of 5. The
    // registry is reached through a static call and not through the rig, so the list name should
    // stay unique among the tests.
    OptionListRegistry::addOptionList({{0, "Off"}, {-1, "-"}, {2, "#hidden"}, {1, "default"}, {3, "Three"}, {9, "Far"}},
                                      "DisplayTestList", "");
    AM_DisplayRig rig;
    rig.addList(0, 5, 4);
    // The list's name follows the unit text in the record.
    ParamDef& record = rig.engine.records[static_cast<size_t>(rig.list)];
    // Byte 0 stays zero and the name starts at byte 1. The unit therefore reads as an empty text,
    // with the list name behind its terminator. Clearing the whole field first keeps remains of an
    // older unit out of the name.
    std::memset(record.unit, 0, sizeof record.unit);
    std::strcpy(record.unit + 1, "DisplayTestList");
    rig.engine.values[static_cast<size_t>(rig.list)] = 3;
    AM_View_Display* display = rig.bound();
    ASSERT_NE(display->getOptionList(), nullptr);
    EXPECT_EQ(display->dragMode, AM_View_Display::DRAG_FORCE_MENU);
    EXPECT_EQ(display->textOf(3), "Three");
    EXPECT_EQ(display->textOf(5), "") << "no item, no text";
    rig.press(display, 5, 5);
    EXPECT_EQ(rig.titlesUnder(0), (Titles{"Off", "-", "default", "Three"})) << "\"Far\" (9) lies outside 0..5";
    rig.viewMan.closeMenu();
    rig.press(display, 5, 5);
    // The item carries value 1 in the list while the parameter's default is 4, so the 4 expected
    // below can only come from the replacement.
    ASSERT_TRUE(rig.choose("default"));
    EXPECT_EQ(rig.engineValue(rig.list), 4.0f) << "\"default\" stands for the parameter's default";
}

TEST(Display, ASourceSelectorTakesTheModulationMenuAndTheWheelWalksItsItems)
{
    // The values are deliberately not ascending (4 before 2), so the wheel results show whether it
    // walks the list order or the numbers.
    OptionListRegistry::addOptionList(
        {{0, "none"}, {-1, "-"}, {4, "LFO 1"}, {2, "Env 1"}, {7, "Velocity"}, {11, "Key"}, {12, "Wheel"}},
        "ModulationMenu", "DisplayTestProduct");
    AM_DisplayRig rig;
    // The list above is registered for this product name, so the record has to carry the same name
    // before the display is bound and looks for its list.
    rig.viewMan.productRecord = PluginIdentity{};
    std::snprintf(rig.viewMan.productRecord.pluginName, sizeof rig.viewMan.productRecord.pluginName, "%s",
                  "DisplayTestProduct");
    rig.addList(0, 12, 0, 0x10);
    // 7 is the one list value left out, which makes Velocity the hole the wheel has to step over.
    rig.maskList({0, 2, 4, 11, 12});
    AM_View_Display* display = rig.bound();
    ASSERT_NE(display->getOptionList(), nullptr) << "a selector above 10 values lists the modulation sources";
    EXPECT_EQ(display->dragMode, AM_View_Display::DRAG_FORCE_MENU);
    std::vector<float> seen;
    // Traced from 0: up to 4 past the separator, to 2, to 11 over the masked 7, to 12, then no
    // move at the end, and one step back to 11.
    for (const float delta : {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f}) {
        display->mouseWheel(delta, 0);
        seen.push_back(rig.engineValue(rig.list));
    }
    EXPECT_EQ(seen, (std::vector<float>{4, 2, 11, 12, 12, 11}))
        << "in list order, past the separator and Velocity (masked out), stopping at the last item";
    // "Key" is an item of the list and its value 11 is in the mask, so the refusal comes from the
    // parameter being a selector and not from an unknown name.
    EXPECT_EQ(display->findValueForAssignment(0, "Key", nullptr), AM_View_Display::NO_VALUE)
        << "a selector takes no value by name";
}

TEST(Display, WhatAPressStartsDependsOnTheRange)
{
    struct Case {
        float maximum;
        int32_t dragMode;
        bool menu;
        bool drag;
    };
    // Mode 0 decides by the range: 40 still opens the menu and 50 drags. Mode 1 drags even for the
    // short range 5, and mode 2 opens the menu even for 80. The last row has an empty range, where
    // a press starts neither.
    const Case cases[] = {{40, 0, true, false}, {50, 0, false, true}, {5, 1, false, true}, {80, 2, true, false},
                          {0, 0, false, false}};
    for (const Case& c : cases) {
        AM_DisplayRig rig;
        AM_View_Display* display = rig.listDisplay(0, c.maximum, 0);
        display->dragMode = c.dragMode;
        const float point[2] = {5, 5};
        // The result is true only where a drag begins. A press that opens the menu returns false,
        // so the result cannot be used to tell whether the press had an effect.
        const bool taken = display->mouseDown(point, 0);
        EXPECT_EQ(!rig.viewMan.menuRuns.empty(), c.menu) << "maximum " << c.maximum << " mode " << c.dragMode;
        EXPECT_EQ(display->isValueDragging(), c.drag) << "maximum " << c.maximum;
        EXPECT_EQ(taken, c.drag) << "maximum " << c.maximum;
        if (c.maximum == 0) {
            EXPECT_FALSE(display->mouseDown(point, 2)) << "minimum = maximum: a context click is not handled either";
            EXPECT_TRUE(rig.viewMan.menuRuns.empty());
        }
    }
}

TEST(Display, ContextMenuListsValuesOnlyForShortRangesOrIterate)
{
    // The two values sit on either side of the limit: 39 lists its values and 40 does not. The
    // limit differs from that of a plain press, which still opens the value menu at a maximum of
    // 40.
    for (const float maximum : {39.0f, 40.0f}) {
        AM_DisplayRig rig;
        AM_View_Display* display = rig.listDisplay(0, maximum, 0);
        rig.press(display, 5, 5, 2);
        const bool listed = rig.viewMan.findMenuEntry("V0") > 0;
        EXPECT_EQ(listed, maximum < 40) << "range " << maximum;
        // The first menu is closed before the second press, so the next lookup of V0 cannot find
        // an entry of the earlier one.
        rig.viewMan.closeMenu();
        display->iterate = true;
        rig.press(display, 5, 5, 2);
        EXPECT_GT(rig.viewMan.findMenuEntry("V0"), 0) << "iterate lists every range";
    }
}

TEST(Display, DragMovesOneValuePerPixelOrByTheNormedTravel)
{
    AM_DisplayRig rig;
    AM_View_Display* display = rig.listDisplay(0, 100, 10);
    rig.press(display, 5, 50);
    rig.dragTo(display, 5, 47);
    EXPECT_EQ(rig.engineValue(rig.list), 13.0f) << "3 px up: +3";
    // The travel is now 3.5 px, of which three whole pixels count. The remaining half must be
    // carried on, because the next event adds only another half and the two together give the step
    // to 14.
    rig.dragTo(display, 5, 46.5f);
    EXPECT_EQ(rig.engineValue(rig.list), 13.0f) << "half a pixel is kept for later";
    rig.dragTo(display, 5, 46);
    EXPECT_EQ(rig.engineValue(rig.list), 14.0f);
    rig.dragTo(display, 5, -500);
    EXPECT_EQ(rig.engineValue(rig.list), 100.0f) << "held to the maximum";
    rig.release(display, 5, -500);

    // 50 % of the 300 high editor covers the range: 15 px are 10 values.
    display->normedMouseTravel = 50;
    rig.engine.values[static_cast<size_t>(rig.list)] = 10;
    // The engine value was written directly, behind the display's back. Without the refresh the
    // display would still hold the 100 of the first drag, and the next drag would not start from
    // 10.
    rig.bridge.refreshAllControls();
    rig.press(display, 5, 50);
    // The travel for the full range is 300 * 50 / 100 = 150 px for 100 values, so 15 px up add 10
    // to the starting 10.
    rig.dragTo(display, 5, 35);
    EXPECT_EQ(rig.engineValue(rig.list), 20.0f);
    rig.release(display, 5, 35);

    // Without an editor height the drag stays in pixels.
    rig.top->getBounds()[3] = 0;
    // normedMouseTravel is still 50 here, so a height of 0 would make the travel 0 px. The drag
    // starts from the 20 left by the previous one, and 5 px up give 25.
    rig.press(display, 5, 50);
    rig.dragTo(display, 5, 45);
    EXPECT_EQ(rig.engineValue(rig.list), 25.0f);
}

// Uses three parameters St1 to St3 and one named Gate, so the row holds two families. The displays
// are connected one by one, because the rig's own helpers bind just a single list.
TEST(Display, IterateWrapsAndPaintsARowOfEqualDisplays)
{
    AM_DisplayRig rig;
    int32_t steps[3];
    for (int32_t i = 0; i < 3; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "St%d", i + 1);
        steps[i] = rig.engine.addParameter("Seq", name, name, AM_ParamTypeInteger, 0, 3, 0);
    }
    const int32_t other = rig.engine.addParameter("Seq", "Gate", "Gate", AM_ParamTypeInteger, 0, 3, 0);
    rig.engine.values[static_cast<size_t>(steps[0])] = 3;
    // Connecting comes after the last addParameter(), so that all four records can be fetched
    // through the bridge below.
    rig.connect();
    rig.connected = true;
    std::vector<AM_View_Display*> row;
    for (int32_t i = 0; i < 4; ++i) {
        // The displays are 20 px wide and stand side by side, so x = 25, 45 and 65 fall into the
        // second, third and fourth.
        const float rect[4] = {static_cast<float>(i * 20), 0, 20, 12};
        AM_View_Display* display = rig.make<AM_View_Display>("Display", rect);
        display->connectParameter(0, rig.bridge.getParameterRecord(i < 3 ? steps[i] : other, false));
        display->iterate = true;
        row.push_back(display);
    }
    rig.press(row[0], 5, 5);
    EXPECT_EQ(rig.engineValue(steps[0]), 0.0f) << "a click at the maximum wraps to the minimum";
    // The moves go to row[0], the display that took the press, although the pointer is over its
    // neighbours. Finding the display under the pointer is therefore the pressed one's task.
    rig.dragTo(row[0], 25, 5);
    rig.dragTo(row[0], 45, 5);
    rig.dragTo(row[0], 65, 5);
    rig.release(row[0], 65, 5);
    // The second pass carries the proof. The first one painted 0 onto displays that already held
    // 0, while this press steps St1 from 0 to 1 and paints a value the others do not have yet.
    rig.press(row[0], 5, 5);
    rig.dragTo(row[0], 25, 5);
    rig.dragTo(row[0], 45, 5);
    rig.dragTo(row[0], 65, 5);
    EXPECT_EQ(rig.engineValue(steps[0]), 1.0f);
    EXPECT_EQ(rig.engineValue(steps[1]), 1.0f) << "painted across the row";
    EXPECT_EQ(rig.engineValue(steps[2]), 1.0f);
    EXPECT_EQ(rig.engineValue(other), 0.0f) << "another family (first letter) is left alone";
}

TEST(Display, DoubleClickResetsOnlyAfterADragStarted)
{
    AM_DisplayRig rig;
    rig.addList(0, 100, 7);
    rig.engine.values[static_cast<size_t>(rig.list)] = 30;
    AM_View_Display* display = rig.bound();
    // In menu mode a press never starts a value drag, so the double click has nothing to follow
    // and the value stays at 30.
    display->dragMode = AM_View_Display::DRAG_FORCE_MENU;
    const float point[2] = {5, 5};
    display->handleDoubleClick(point, 0);
    EXPECT_EQ(rig.engineValue(rig.list), 30.0f);
    display->dragMode = AM_View_Display::DRAG_AUTO;
    // With a range of 100 this press starts a drag. It is released at the same point, so the jump
    // from 30 to 7 comes from the double click and not from any movement.
    rig.press(display, 5, 5);
    rig.release(display, 5, 5);
    display->handleDoubleClick(point, 0);
    EXPECT_EQ(rig.engineValue(rig.list), 7.0f);
}

TEST(Display, OneUndoStepPerWheelRunAndNoneForANoOpRun)
{
    AM_DisplayRig rig;
    AM_View_Display* display = rig.listDisplay(0, 5, 3);
    // Brackets the wheel steps as one gesture. The undo step belongs to the bracket and not to the
    // single step, so 3 to 4 to 5 counts as one entry.
    auto run = [&](std::vector<float> deltas) {
        display->beginWheelGesture();
        for (float delta : deltas) {
            display->mouseWheel(delta, 0);
        }
        display->endWheelGesture();
    };
    run({1, 1});
    EXPECT_EQ(rig.engineValue(rig.list), 5.0f);
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    run({1, 1});
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1) << "a run at the maximum records nothing";
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(rig.engineValue(rig.list), 3.0f) << "the whole run goes back at once";
    ASSERT_TRUE(rig.viewMan.undoHistory.canRedo());
    // Recording even an unchanged value as a new step here would cut off the redo that the undo
    // above has just made available.
    run({0});
    EXPECT_TRUE(rig.viewMan.undoHistory.canRedo()) << "a zero step keeps the redo chain";

    AM_DisplayRig trigger;
    AM_View_Display* shot = trigger.listDisplay(0, 5, 3, 0x80000000u);
    shot->beginWheelGesture();
    shot->mouseWheel(1, 0);
    shot->endWheelGesture();
    EXPECT_EQ(trigger.viewMan.undoHistory.getStepCount(), 0);
    EXPECT_EQ(trigger.engineValue(trigger.list), 3.0f) << "the wheel leaves a trigger alone";
}

TEST(Display, WheelStepsOverMaskHolesAndStopsAtTheEnds)
{
    AM_DisplayRig rig;
    rig.addList(0, 6, 0);
    // From 0 the allowed values are 2 and 5, so the steps skip 1, 3 and 4. The parameter's maximum
    // of 6 is masked out and must not be reached by clamping to the end of the range.
    rig.maskList({0, 2, 5});
    AM_View_Display* display = rig.bound();
    std::vector<float> seen;
    for (int32_t i = 0; i < 3; ++i) {
        display->mouseWheel(1, 0);
        seen.push_back(rig.engineValue(rig.list));
    }
    EXPECT_EQ(seen, (std::vector<float>{2, 5, 5})) << "6 is out of the mask: the wheel stops at 5";
    display->mouseWheel(-1, 0);
    EXPECT_EQ(rig.engineValue(rig.list), 2.0f);
}

TEST(Display, AValueOutsideTheNamesShowsTheNumberAndChecksNothing)
{
    AM_DisplayRig rig;
    AM_View_Display* display = rig.listDisplay(0, 3, 0);
    const float outside = 9;
    // The value is handed to the display directly and the engine is left alone, which is how 9
    // gets into a display whose range is 0..3.
    display->parameterValueChanged(0, &outside);
    EXPECT_EQ(display->textOf(outside), "9");
    EXPECT_EQ(display->textOf(-4), "-4");
    rig.press(display, 5, 5);
    EXPECT_TRUE(rig.checkedTags().empty());
}

TEST(Display, ClientPaneFollowsTheValueAndAnnouncesTheTurn)
{
    // Keeps the page number of each turn announced by a control message. The list is compared as a
    // whole, so an extra or repeated announcement fails the test too.
    struct Recorder : AM_Object {
        void handleMessage(AM_Object*, int32_t type, int32_t value, void*) override
        {
            if (type == AM_ControlMessage::CONTROLLERS_CHANGED) {
                pages.push_back(value);
            }
        }
        std::vector<int32_t> pages;
    } recorder;
    AM_DisplayRig rig;
    // Attaches the recorder to the same host as the controls before anything turns a page, since
    // it would miss earlier messages.
    recorder.setHost(&rig.viewMan.getHost());
    rig.addList(1, 4, 1);
    AM_View_Display* display = rig.bound();
    AM_ViewControl* pane = rig.make<AM_ViewControl>("Pane");
    pane->setName("Pages");
    // Three layers against the four values 1..4 leave value 4 without a page: a page is the value
    // minus the minimum, so 4 asks for layer 3 while the last one is 2.
    while (pane->getNumLayers() < 3) {
        pane->createLayer();
    }
    pane->setCurrentLayer(0);
    // The pane is looked up by name at this moment, so it has to exist and be named before the
    // property is read.
    display->readLayoutProperty("clientpane", 1, "Pages");
    ASSERT_EQ(display->getClientPane(), pane);
    const float three = 3;
    display->setPortValue(0, &three);
    EXPECT_EQ(pane->getCurrentLayer(), 2) << "value 3 of 1..4 is page 2";
    EXPECT_EQ(recorder.pages, std::vector<int32_t>{2});
    const float four = 4;
    display->setPortValue(0, &four);
    EXPECT_EQ(pane->getCurrentLayer(), 2) << "a page the pane lacks is not turned to";
    EXPECT_EQ(recorder.pages, std::vector<int32_t>{2});
    // A pane deleted in the skin editor goes disposed and announces it (38).
    pane->setDisposed(true, false);
    pane->removeFromTree();
    delete pane;
    EXPECT_EQ(display->getClientPane(), nullptr) << "a pane that goes is forgotten";
    // No expectation follows, because the call itself is the test: with a stale pointer it would
    // turn a page on the deleted pane.
    display->setPortValue(0, &three);
}

TEST(Display, MidiLearnCommandsReachTheViewManager)
{
    AM_DisplayRig rig;
    AM_View_Display* display = rig.listDisplay(0, 5, 0);
    const float point[2] = {5, 5};
    for (const int32_t argument : {200, 201}) {
        AM_MenuEntry entry;
        // The argument sits in the upper 16 bits above the command code, the same layout as the
        // value tags. 200 arrives at the view manager as true and 201 as false, both for the
        // display's own parameter.
        entry.tag = argument * 65536 + AM_View_Display::OWN_COMMAND;
        EXPECT_TRUE(display->handleMenuCommand(point, 0, 1, entry));
    }
    const std::vector<std::pair<int32_t, bool>> expected = {{rig.list, true}, {rig.list, false}};
    EXPECT_EQ(rig.viewMan.midiLearnCalls, expected);
}

TEST(Display, ScriptLinesAndTheirReaders)
{
    AM_DisplayRig rig;
    AM_View_Display* display = rig.listDisplay(0, 5, 0);
    AM_ViewControl* pane = rig.make<AM_ViewControl>("TestPane");
    pane->setName("Pages");
    display->readLayoutProperty("font", 0, "Mono Sans");
    display->readLayoutProperty("clientpane", 1, "Pages");
    display->readLayoutProperty("iterate", 1, "no");
    display->readLayoutProperty("invisibleDefault", 1, "yes");
    display->readLayoutProperty("normedMouseTravel", 0, "25");
    // Read after "iterate" and with its effect checked separately, as the two settings live in
    // different members.
    display->readLayoutProperty("forceDrag", 1, "yes");
    display->readLayoutProperty("displayTextSize", 0, "12.5");
    display->readLayoutProperty("displayTextAlignment", 0, "2");
    EXPECT_TRUE(display->iterate) << "iterate is set whatever the value";
    EXPECT_EQ(display->dragMode, AM_View_Display::DRAG_FORCE);
    EXPECT_EQ(display->getFontSize(), 12.5f);
    EXPECT_EQ(display->getFontAlignment(), 2);

    // Writes the properties just read back into text, so reader and writer are held to the same
    // names, ids and value formats.
    const std::string script = AM_captureScript([&](std::FILE* file) { display->writeLayoutProperties(file); });
    const std::string name = display->getName();
    const size_t font = script.find("name='font' id='0' value='Mono Sans'");
    ASSERT_NE(font, std::string::npos) << script;
    EXPECT_LT(font, script.find("name='Drag Mode'")) << "the font line comes first";
    for (const std::string line : {"name='clientpane' id='1' value='Pages'", "name='iterate' id='1' value='yes'",
                                   "name='invisibleDefault' id='1' value='yes'",
                                   "name='normedMouseTravel' id='0' value='25'"}) {
        EXPECT_NE(script.find("PROPERTY control='" + name + "' " + line), std::string::npos) << line << "\n"
                                                                                                << script;
    }

    // Capturing starts only now, so the text holds the messages of the two faulty lines and
    // nothing from the setup.
    AM_LogCapture log;
    display->readLayoutProperty("clientpane", 1, "Nowhere");
    display->readLayoutProperty("normedMouseTravel", 0, "lots");
    const std::string logged = log.take();
    EXPECT_NE(logged.find("WOOOPS... " + name + " wants clientpane Nowhere, but it doesn't exist..."),
              std::string::npos)
        << logged;
    // The value was 25 from the line read earlier, so 0 shows that a faulty number overwrites the
    // setting, whereas a faulty pane name leaves its setting as it was.
    EXPECT_EQ(display->normedMouseTravel, 0) << "an unreadable value gives 0, logged";
    EXPECT_NE(logged.find("'lots' is no whole number"), std::string::npos) << logged;
    EXPECT_EQ(display->getClientPane(), pane) << "the missing pane leaves the one set";
}

} // namespace
