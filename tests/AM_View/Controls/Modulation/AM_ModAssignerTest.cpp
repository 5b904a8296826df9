// The modulation assigner over fake slots: the drop's slot choice with its
// exact writes and one undo step, the direct selection of a selector, the
// shown state of two assigners, the timer's hash, the context menu, its
// texts and GUI-script line, and goldens of the beam end and of the fill of
// a source that names nothing.

#include "AM_View/Controls/Modulation/AM_ModulationRig.h"

#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/support/AM_BroadcastSpy.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_CairoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Mouse gestures at fixed coordinates drive an assigner whose source name resolves to a number in
// the rig's table, and the effects are read back from engine values, recorded bridge writes,
// control state and undo history. Each test builds its own rig and calls connectAll() before it
// creates controls. rig.set() stores straight into the engine's value array, so slots prepared
// that way add no write and no undo step. Tests that compare writes clear the bridge's calls just
// before the gesture, and a drop's undo step is looked at only after closeUndoStep().
const float kAssignerRect[4] = {300, 250, 64, 12};
// Covers x and y from 20 to 68, well clear of the assigner at x 300, so a press on one cannot land
// on the other.
const float kKnobRect[4] = {20, 20, 48, 48};

/// A press on the assigner, a drag onto (x, y) and the release there.
void dropAt(AM_View_ModAssigner* assigner, float x, float y)
{
    const float press[2] = {kAssignerRect[0] + 10, kAssignerRect[1] + 6};
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // to its own checks.
    ASSERT_TRUE(assigner->mouseDown(press, 0));
    const float at[2] = {x, y};
    // The drag has to come before the release, because the target is picked while dragging and is
    // already gone once mouseUp has returned.
    assigner->mouseDrag(at);
    assigner->mouseUp(at);
}

// Press and release at one point without a drag, which toggles no slot but makes the assigner the
// shown source. The point comes from the assigner's own bounds, so it works wherever the assigner
// was placed.
void click(AM_View_ModAssigner* assigner)
{
    const float press[2] = {assigner->getBounds()[0] + 2, assigner->getBounds()[1] + 2};
    assigner->mouseDown(press, 0);
    assigner->mouseUp(press);
}

/// Every parameter of the four slots, by "<slot>.<name>".
std::map<std::string, float> slotState(AM_ModulationRig& rig)
{
    // Holds 24 entries, four slots by six names. The shaping parameters such as "Curve1" are left
    // out, so a comparison of two maps says nothing about them.
    std::map<std::string, float> out;
    for (const char* slot : {"MM1", "MM2", "MM3", "MM4"}) {
        for (const char* name : {"Source", "Via", "Dest1", "Dest2", "Depth1", "Depth2"}) {
            out[std::string(slot) + "." + name] = rig.value(slot, name);
        }
    }
    return out;
}

TEST(ModAssigner, DropOnADestinationChoosesTheSlotAndOneUndoRestoresIt)
{
    using Setup = std::function<void(AM_ModulationRig&, float res)>;
    // The setup gets the index of "Res", a destination other than the "Cut" knob that is dropped
    // on, so an occupied destination is never the one being assigned.
    struct Case {
        const char* what;
        Setup setup;
        std::vector<std::string> writes; // "%CUT%" stands for the destination's index
    };
    const std::vector<Case> cases = {
        {"a slot of this source with a free Dest2 (not the spare slot)",
         [](AM_ModulationRig& r, float res) {
             // MM1 is still at its defaults and would do as a spare slot, yet MM2 wins because it
             // already carries source 1, LFO1. Its Dest1 is taken and its Dest2 is 0, which counts
             // as free. The old depth of 30 is cleared before the destination is written.
             r.set("MM2", "Source", 1);
             r.set("MM2", "Dest1", res);
             r.set("MM2", "Depth2", 30);
         },
         {"MM2.Depth2=0", "MM2.Dest2=%CUT%"}},
        {"the first slot, another source but no destination, is the spare slot",
         [](AM_ModulationRig& r, float) {
             // A source and a depth alone do not occupy a slot. The whole slot is cleared first,
             // both destinations to -1, and only then are the new source and destination written,
             // so neither the depth of 20 nor source 2 is carried over.
             r.set("MM1", "Source", 2);
             r.set("MM1", "Depth1", 20);
         },
         {"MM1.Via=0", "MM1.Dest1=-1", "MM1.Dest2=-1", "MM1.Depth1=0", "MM1.Depth2=0", "MM1.Source=1",
          "MM1.Dest1=%CUT%"}},
        {"every slot has a source and two destinations: nothing changes",
         [](AM_ModulationRig& r, float res) {
             // Source 2 is not the dropped LFO1 and no destination is free, so neither a matching
             // slot nor a spare one exists.
             for (const char* slot : {"MM1", "MM2", "MM3", "MM4"}) {
                 r.set(slot, "Source", 2);
                 r.set(slot, "Dest1", res);
                 r.set(slot, "Dest2", res);
             }
         },
         {}},
        {"a spare slot with Via set",
         [](AM_ModulationRig& r, float res) {
             // MM1 belongs to source 3 and has a destination, so its free Dest2 is not given to
             // LFO1. MM2 has no destination, and its leftover Via of 4 must be cleared or it would
             // act on the new assignment.
             r.set("MM1", "Source", 3);
             r.set("MM1", "Dest1", res);
             r.set("MM2", "Via", 4);
             r.set("MM2", "Dest2", 0);
         },
         {"MM2.Via=0", "MM2.Dest1=-1", "MM2.Dest2=-1", "MM2.Depth1=0", "MM2.Depth2=0", "MM2.Source=1",
          "MM2.Dest1=%CUT%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AM_ModulationRig rig;
        rig.connectAll();
        auto* knob = rig.bound<AM_View_Knob>("Knob", "Osc", "Cut", kKnobRect);
        AM_View_ModAssigner* assigner = rig.assigner("LFO1", kAssignerRect);
        c.setup(rig, static_cast<float>(rig.index("Osc", "Res")));
        // Taken after the setup, so the undo below has to bring back the prepared slots and not
        // the defaults.
        const std::map<std::string, float> before = slotState(rig);
        rig.bridge.calls.clear();
        dropAt(assigner, kKnobRect[0] + 24, kKnobRect[1] + 40);
        std::vector<std::string> expected;
        // Copied by value because the placeholder is replaced in place. The 5 is the length of
        // "%CUT%": with an index of 30, for example, "MM2.Dest2=%CUT%" becomes "MM2.Dest2=30", the
        // form that writes() prints.
        for (std::string w : c.writes) {
            if (const size_t at = w.find("%CUT%"); at != std::string::npos) {
                w.replace(at, 5, std::to_string(rig.index("Osc", "Cut")));
            }
            expected.push_back(w);
        }
        EXPECT_EQ(rig.writes(), expected);
        // The release drops the target, so there is nothing left to connect afterwards.
        EXPECT_EQ(assigner->getTarget(), nullptr);
        EXPECT_FALSE(assigner->connectAMatrix(nullptr));
        rig.viewMan.closeUndoStep(); // the view manager closes the step after the release
        // A drop that finds no slot must not leave an empty undo step behind, and there is then
        // nothing to undo.
        if (expected.empty()) {
            EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 0);
            continue;
        }
        // Up to seven writes are gathered in this one step, so a single undo must restore all of
        // them, including a cleared Via or depth.
        ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
        EXPECT_EQ(rig.stepName(0), "Change Modulation Dest");
        EXPECT_EQ(knob->getModRecord() != nullptr, true) << "the new assignment is shown at once";
        rig.viewMan.undoHistory.undo();
        EXPECT_EQ(slotState(rig), before);
    }
}

// A selector takes the source number itself, so Env2 arrives as the value 4 and no matrix slot is
// written although all four are free.
TEST(ModAssigner, DropOnASelectorSetsItAndASubListSelectorTakesNothing)
{
    AM_ModulationRig rig;
    rig.connectAll();
    rig.bound<AM_View_KnobInt>("Rotary Switch", "Osc", "ModSrc", kKnobRect);
    const float subRect[4] = {120, 20, 28, 28};
    rig.bound<AM_View_KnobInt>("Rotary Switch", "Osc", "VCA", subRect);
    AM_View_ModAssigner* assigner = rig.assigner("Env2", kAssignerRect);
    rig.bridge.calls.clear();
    dropAt(assigner, kKnobRect[0] + 14, kKnobRect[1] + 14);
    EXPECT_EQ(rig.writes(), (std::vector<std::string>{"Osc.ModSrc=4"}));
    rig.viewMan.closeUndoStep();
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);

    // Without this the write of the first drop would still be listed and the emptiness check would
    // fail.
    rig.bridge.calls.clear();
    dropAt(assigner, subRect[0] + 14, subRect[1] + 14);
    EXPECT_TRUE(rig.writes().empty());
}

TEST(ModAssigner, TheSecondAssignerClearsTheFirstOnesHandles)
{
    AM_ModulationRig rig;
    rig.connectAll();
    auto* cut = rig.bound<AM_View_Knob>("Knob", "Osc", "Cut", kKnobRect);
    const float resRect[4] = {100, 20, 48, 48};
    auto* res = rig.bound<AM_View_Knob>("Knob", "Osc", "Res", resRect);
    // Starts at y 270, below the first assigner's lower edge at 262, so the two do not overlap.
    const float secondRect[4] = {300, 270, 64, 12};
    AM_View_ModAssigner* first = rig.assigner("LFO1", kAssignerRect);
    AM_View_ModAssigner* second = rig.assigner("LFO2", secondRect);
    // The two sources use different slots and different destination positions, so a mix-up of
    // either shows in the expected depth record: MM1 with Dest1 gives Depth1, MM3 with Dest2 gives
    // Depth2.
    rig.set("MM1", "Source", 1);
    rig.set("MM1", "Dest1", static_cast<float>(rig.index("Osc", "Cut")));
    rig.set("MM3", "Source", 2);
    rig.set("MM3", "Dest2", static_cast<float>(rig.index("Osc", "Res")));

    click(first);
    EXPECT_TRUE(first->isShownSource());
    EXPECT_EQ(cut->getModRecord(), rig.find("MM1", "Depth1"));
    EXPECT_EQ(cut->getModAssigner(), first);
    EXPECT_EQ(res->getModRecord(), nullptr);
    EXPECT_EQ(first->getClients().size(), 1u);

    click(second);
    // Only one source is shown at a time. Showing the second must take the record off "Cut", which
    // LFO2 does not modulate, or that knob would go on displaying LFO1's depth.
    EXPECT_FALSE(first->isShownSource());
    EXPECT_TRUE(second->isShownSource());
    EXPECT_EQ(cut->getModRecord(), nullptr);
    EXPECT_EQ(res->getModRecord(), rig.find("MM3", "Depth2"));

    // A click on the editor's background withdraws it.
    second->handleMessage(nullptr, AM_ControlMessage::BACKGROUND_CLICK, 0, nullptr);
    EXPECT_FALSE(second->isShownSource());
    EXPECT_EQ(res->getModRecord(), nullptr);
}

TEST(ModAssigner, TheTimerReannouncesOnlyWhenDestinationsChange)
{
    AM_ModulationRig rig;
    rig.connectAll();
    // Sits in the control tree beside the knob, so it records the broadcasts that the controls
    // receive.
    auto* spy = new AM_BroadcastSpy(&rig.viewMan);
    rig.top->addChildControl(spy, AM_ViewControl::ALL_LAYERS, false);
    auto* cut = rig.bound<AM_View_Knob>("Knob", "Osc", "Cut", kKnobRect);
    AM_View_ModAssigner* assigner = rig.assigner("LFO1", kAssignerRect);
    rig.set("MM1", "Source", 1);
    rig.set("MM1", "Dest1", static_cast<float>(rig.index("Osc", "Cut")));
    // A MOD_ASSIGNMENT with value -1 withdraws what is shown. One goes out with each renewed
    // announcement, so this total counts the announcements.
    auto withdrawals = [&] {
        int32_t n = 0;
        for (const AM_BroadcastSpy::Message& m : spy->messages) {
            n += m.code == AM_ControlMessage::MOD_ASSIGNMENT && m.value == -1 ? 1 : 0;
        }
        return n;
    };
    AM_ControlRig::tick(assigner, 3);
    EXPECT_EQ(withdrawals(), 0) << "not shown: the timer does nothing";
    click(assigner);
    AM_ControlRig::tick(assigner);
    // The baseline is read after the click and one tick, so whatever these two announce is not
    // mistaken for a change later on.
    const int32_t settled = withdrawals();
    AM_ControlRig::tick(assigner, 5);
    EXPECT_EQ(withdrawals(), settled);
    rig.set("MM1", "Depth1", 12); // a depth is no destination
    AM_ControlRig::tick(assigner, 2);
    EXPECT_EQ(withdrawals(), settled);
    // A new destination changes the hash, so the next tick announces once. The three ticks after
    // it see the same hash and stay silent.
    rig.set("MM1", "Dest2", static_cast<float>(rig.index("Osc", "Res")));
    AM_ControlRig::tick(assigner);
    EXPECT_EQ(withdrawals(), settled + 1);
    AM_ControlRig::tick(assigner, 3);
    EXPECT_EQ(withdrawals(), settled + 1);
    EXPECT_EQ(cut->getModRecord(), rig.find("MM1", "Depth1"));
}

TEST(ModAssigner, ContextMenuListsTheSourcesAssignmentsAndRemovesOne)
{
    AM_ModulationRig rig;
    rig.connectAll();
    AM_View_ModAssigner* assigner = rig.assigner("LFO1", kAssignerRect);
    const float press[2] = {kAssignerRect[0] + 2, kAssignerRect[1] + 2};
    EXPECT_FALSE(assigner->mouseDown(press, AM_InputModifier::CONTEXT));
    // The lookup gives -1 for a title that is not in the menu. The menu is closed afterwards so
    // that the next press builds a new one from the changed slot.
    EXPECT_EQ(rig.viewMan.findMenuEntry("remove modulation"), -1) << "no assignment, no submenu";
    rig.viewMan.closeMenu();

    rig.set("MM4", "Source", 1);
    rig.set("MM4", "Dest2", static_cast<float>(rig.index("Osc", "Cut")));
    EXPECT_FALSE(assigner->mouseDown(press, AM_InputModifier::CONTEXT));
    EXPECT_GE(rig.viewMan.findMenuEntry("remove modulation"), 0);
    // The title joins the long names of module and parameter, then the slot and the destination
    // counted from 1, so Dest2 of MM4 reads "MM4:2".
    const int32_t entry = rig.viewMan.findMenuEntry("Oscillator Cutoff (MM4:2)");
    ASSERT_GE(entry, 0);
    rig.bridge.calls.clear();
    EXPECT_TRUE(rig.viewMan.chooseMenuEntry(entry));
    EXPECT_EQ(rig.value("MM4", "Dest2"), 0.0f);
    // Removal writes the destination, its depth and its five shaping parameters, seven in all, as
    // one undo step.
    EXPECT_EQ(rig.writes().size(), 7u);
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
}

TEST(ModAssigner, TextsAreBoundedAndTheScriptLineReadsBack)
{
    AM_ModulationRig rig;
    rig.connectAll();
    AM_View_ModAssigner* assigner = rig.assigner("LFO2");
    const std::string sixty(60, 'x');
    assigner->readLayoutProperty("ModSource", 0, sixty.c_str());
    // The name is cut to 31 characters instead of being refused, and the cut name then resolves
    // like any other unknown one.
    EXPECT_EQ(std::string(assigner->getModSource()), sixty.substr(0, 31));
    EXPECT_EQ(assigner->resolveSourceNumber(), 0) << "a name of no source";

    assigner->readLayoutProperty("ModSource", 0, "Env1");
    EXPECT_EQ(assigner->resolveSourceNumber(), 3);
    // The leading line break ties the match to the start of a script line.
    const std::string line = "\nPROPERTY control='" + std::string(assigner->getName()) +
                             "' name='ModSource' id='0' value='Env1'";
    const std::string script = AM_ControlRig::scriptOf(assigner);
    EXPECT_NE(script.find(line), std::string::npos) << script;
    AM_View_ModAssigner* copy = rig.assigner("");
    copy->readLayoutProperty("ModSource", 0, "Env1");
    EXPECT_STREQ(copy->getModSource(), "Env1");

    assigner->setModSource("it's");
    // A source containing a quote is left out of the script altogether, not escaped or shortened.
    EXPECT_EQ(AM_ControlRig::scriptOf(assigner).find("name='ModSource'"), std::string::npos)
        << "a quote would end the value early";

    // "Display Text" through the edit menu's text input: a quote is refused.
    AM_MenuEntry displayText;
    // The tag packs two numbers: the command in the multiples of 65536 and the kind in the
    // remainder.
    displayText.tag = AM_View_ModAssigner::ID_DISPLAY_TEXT * 65536 + AM_View_ModAssigner::OWN_KIND;
    const float at[2] = {0, 0};
    // The command only opens the text input. The text arrives with finishTextInput(), so each
    // attempt needs both calls.
    assigner->handleMenuCommand(at, AM_MenuTable::EDITOR_MENU_TAG, 1, displayText);
    rig.viewMan.finishTextInput(false, "Mod");
    EXPECT_STREQ(assigner->getDisplayText(), "Mod");
    assigner->handleMenuCommand(at, AM_MenuTable::EDITOR_MENU_TAG, 1, displayText);
    rig.viewMan.finishTextInput(false, "a'b");
    // The refused text leaves the earlier one in place, with no part of "a'b" taken over.
    EXPECT_STREQ(assigner->getDisplayText(), "Mod");

    // The edit menu's source entries set ModSource.
    AM_MenuEntry source;
    source.tag = AM_View_ModAssigner::ID_SOURCE * 65536 + AM_View_ModAssigner::OWN_KIND;
    source.title = "LFO2";
    assigner->handleMenuCommand(at, AM_MenuTable::EDITOR_MENU_TAG, 1, source);
    // The name comes from the entry's title, and LFO2 is number 2.
    EXPECT_EQ(assigner->resolveSourceNumber(), 2);
}

TEST(ModAssigner, GoldensOfTheBeamEndAndOfAnUnresolvedSource)
{
    AM_ModulationRig rig;
    rig.connectAll();
    const float rect[4] = {8, 8, 64, 16};
    AM_View_ModAssigner* named = rig.assigner("LFO1", rect);
    auto* beamColour = new AM_Colour(&rig.viewMan, "beam", 0xE06020FF);
    auto* glowColour = new AM_Colour(&rig.viewMan, "glow", 0xFFF0C0FF);
    rig.viewMan.addColour(beamColour);
    rig.viewMan.addColour(glowColour);
    named->setColourSlot(beamColour, AM_View_ModAssigner::MOD_COLOUR);
    named->setColourSlot(glowColour, AM_View_ModAssigner::BEAM_HIGHLIGHT);
    // Both variants of the beam end go onto one surface, at points far enough apart to be told
    // apart, so a single golden covers them.
    AM_OffscreenSurface beam(80, 48, 0x202020FF);
    named->drawBeamEnd(beam.context, false, Point{40, 24});
    named->drawBeamEnd(beam.context, true, Point{12, 12});
    AM_CairoTest::expectMatchesGoldenIn(beam.context.getOwnSurface(), "controls/j2", "beam-end");

    AM_View_ModAssigner* unresolved = rig.assigner("no such source", rect);
    // With the 64 by 16 control at (8, 8), an 80 by 32 surface leaves a margin of 8 on every side,
    // so drawing outside the bounds would show in the golden.
    AM_OffscreenSurface fill(80, 32, 0x202020FF);
    unresolved->draw(fill.context);
    AM_CairoTest::expectMatchesGoldenIn(fill.context.getOwnSurface(), "controls/j2", "unresolved-source");
}

} // namespace
