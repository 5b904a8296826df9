// The MIDI-learn overlay over test controls under the fake view manager:
// what a click, a double-click and a wheel step ask of the view manager's
// learn list, the presses, drags and releases passed to racks and
// see-through layer selectors, the generation poll and message, the cached
// layer's holes, the covered controls forgotten when the tree changes, and a
// golden image with the three marker colours.

#include "AM_View/Controls/Midi/AM_View_MidiLearnPane.h"
#include "AM_View/Controls/Buttons/AM_View_Button.h"

#include "AM_View/support/AM_ControlRig.h"

#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Pane = AM_View_MidiLearnPane;

/// Learnable parameters made here: index i has catalogue index 100 + i.
struct Params {
    // Owns each definition on the heap, so the raw pointers handed out by take() stay valid when
    // the vector grows. A control keeps such pointers, so this object has to outlive the controls.
    std::vector<std::unique_ptr<ParamDef>> defs;
    // Numbering runs on across calls, because it follows the size of defs: take(3) gives 100, 101
    // and 102, and a following take(1) gives 103. Tests rely on this order when they name expected
    // indices.
    std::vector<const ParamDef*> take(int32_t count)
    {
        std::vector<const ParamDef*> out;
        for (int32_t i = 0; i < count; ++i) {
            auto def = std::make_unique<ParamDef>();
            // Read before the push_back below, so the first definition gets 100 + 0.
            def->index = 100 + static_cast<int32_t>(defs.size());
            out.push_back(def.get());
            defs.push_back(std::move(def));
        }
        return out;
    }
};

/// A control of a given type name whose learnable parameters are given;
/// it records the pointer input it receives.
class Probe : public AM_ViewControl {
public:
    Probe(AM_ViewManBase* viewMan, const float rect[4], const char* type, std::vector<const ParamDef*> ports = {})
        : AM_ViewControl(viewMan, rect)
        , typeName(type)
        , learnable(std::move(ports))
    {
        visible = true;
    }
    const char* getTypeName() const override { return typeName.c_str(); }
    // Appends to what the caller has already gathered and does not clear it. An empty list makes
    // the probe a plain control with nothing to learn.
    void collectLearnableParameters(std::vector<const ParamDef*>& out) override
    {
        out.insert(out.end(), learnable.begin(), learnable.end());
    }
    // Writes a single row to out[0], so the caller must supply room for at least one entry. The
    // row is given the address of the field, which tests set after construction.
    int32_t getPropertyNames(PropertyEntry* out) override
    {
        out[0] = makePropertyRow("throughMidiLearn", PropertyEntry::BOOLEAN, &throughMidiLearn, 0, 1, 0, 1);
        return 1;
    }
    // The press is recorded before the answer is given, so a refused press also leaves a "down" in
    // the list.
    bool mouseDown(const float*, int32_t) override
    {
        events.push_back("down");
        return takesPress;
    }
    void mouseDrag(const float*) override { events.push_back("drag"); }
    void mouseUp(const float*) override { events.push_back("up"); }
    // The step is cut to a whole number for the text: 2.0 is recorded as "wheel 2", and 0.5 would
    // be "wheel 0".
    void mouseWheel(float step, int32_t) override { events.push_back("wheel " + std::to_string(int(step))); }
    // Replaces the inherited menu with a record of the call, so no entries appear in the view
    // manager's table. A test that has to choose an entry needs a control that keeps the inherited
    // method.
    void buildMidiLearnMenu(int32_t) override { events.push_back("menu"); }

    // A copy of the name, so the pointer from getTypeName() is good for as long as the probe lives
    // and its name is unchanged.
    std::string typeName;
    std::vector<const ParamDef*> learnable;
    bool throughMidiLearn = false;
    bool takesPress = true;
    std::vector<std::string> events;
};

/// A button (the pane learns every port of one) with given parameters.
class LearnButton : public AM_View_Button {
public:
    LearnButton(AM_ViewManBase* viewMan, const float rect[4], std::vector<const ParamDef*> ports)
        : AM_View_Button(viewMan, rect)
        , learnable(std::move(ports))
    {
    }
    // Does not call the base class, so the pane sees exactly the parameters given here and none
    // that the button might add itself.
    void collectLearnableParameters(std::vector<const ParamDef*>& out) override
    {
        out.insert(out.end(), learnable.begin(), learnable.end());
    }
    std::vector<const ParamDef*> learnable;
};

// Control rig prepared for the pane: the type is registered, offscreen surfaces are real Cairo
// ones and the colours have names. Tests add their controls first and then call showPane(), since
// the pane must lie on top and collects what it covers when shown.
struct PaneRig : AM_ControlRig {
    Params params;
    Pane* pane = nullptr;

    // The root view, the surface factory and the colours are all in place before a pane can be
    // made, so its first draw or collection finds them.
    PaneRig()
    {
        viewMan.rootView = top;
        addType("MidiLearnPane", &Pane::create, 200, 200);
        // Only the width and height of the rectangle count, cut to whole pixels; its origin is
        // ignored. The caller receives a raw pointer to a new context, or null when the surface
        // cannot be made, in which case the context is deleted here.
        viewMan.offscreenFactory = [](const float rect[4]) -> AM_Context* {
            auto* context = new AM_Cairo_Context();
            if (!context->createOwnSurface(static_cast<int32_t>(rect[2]), static_cast<int32_t>(rect[3]))) {
                delete context;
                return nullptr;
            }
            return context;
        };
        // The last byte is the alpha, so these four are opaque. Changing one of the "CC" colours
        // alters the markers in the golden image.
        colour("white", 0xFFFFFFFF);
        colour("CC set", 0x20C040FF);
        colour("CC select", 0xFFD000FF);
        colour("CC unset", 0x8080A0FF);
    }
    // Controls go in the destructor's body, while params is still alive: members are destroyed
    // after it, and the controls hold pointers into params.defs.
    ~PaneRig() { viewMan.deleteControls(); }

    AM_Colour* colour(const char* name, uint32_t rgba)
    {
        auto* made = new AM_Colour(&viewMan, name, rgba);
        viewMan.addColour(made);
        return made;
    }

    // Constructs the control with the view manager, the rectangle and then the extra arguments,
    // and hangs it under the parent, or under the top pane when the parent is null. Later calls
    // put their control above earlier ones, which the overlap tests depend on.
    template <typename Control = Probe, typename... Args>
    Control* add(float x, float y, float w, float h, AM_ViewControl* parent, Args&&... args)
    {
        const float rect[4] = {x, y, w, h};
        auto* made = new Control(&viewMan, rect, std::forward<Args>(args)...);
        (parent ? parent : top)->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
        // Leaves edit mode and shows the control, so that it counts as a visible, working control
        // when the pane collects. A test wanting a hidden one hides it afterwards, before
        // showPane().
        made->setEditMode(false);
        made->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        return made;
    }

    /// The pane over the whole top pane, shown (made last: on top).
    void showPane()
    {
        const float rect[4] = {0, 0, 400, 300};
        pane = make<Pane>("MidiLearnPane", rect);
        // Hiding first makes the next call a real change from hidden to shown, whatever state
        // make() left, so the work done on showing does run.
        pane->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
        pane->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        // Showing the pane itself cancels learning, so the records are emptied here and tests
        // count from zero. The count of map loads is not reset; a test that needs it at zero does
        // so itself.
        viewMan.midiLearnCalls.clear();
        viewMan.midiLearnCancels = 0;
        viewMan.learnList.clear();
    }

    // Presses the pane, not the control, at the centre of the control's bounds: {20, 20, 40, 20}
    // gives the point (40, 30). The pane starts at (0, 0), so the bounds need no shift. A control
    // covered at its centre would not be the one found.
    static void press(AM_ViewControl* on, Pane* pane)
    {
        const float* b = on->getBounds();
        const float p[2] = {b[0] + b[2] * 0.5f, b[1] + b[3] * 0.5f};
        pane->mouseDown(p, 0);
    }
    // Sends the double-click alone, with no press before it, so the learn list is not filled on
    // the way and the tests see the unlearn calls by themselves.
    static void doublePress(AM_ViewControl* on, Pane* pane)
    {
        const float* b = on->getBounds();
        const float p[2] = {b[0] + b[2] * 0.5f, b[1] + b[3] * 0.5f};
        pane->doubleClick(p, 0);
    }
};

// --- Learning and unlearning ------------------------------------------------------

struct LearnCase {
    const char* what;
    bool button;
    int32_t ports;
    // The list expected after one press. It is not looked at when menu is true, because the list
    // must then keep what it held.
    std::vector<int32_t> learnList;
    // True when the press should open the control's own menu in place of learning directly.
    bool menu;
};

class MidiLearnPaneClick : public ::testing::TestWithParam<LearnCase> {};

// Runs one press for each case below and checks both outcomes: the list is replaced, or it stays
// as it was and the menu is asked for.
TEST_P(MidiLearnPaneClick, FillsTheLearnList)
{
    const LearnCase& c = GetParam();
    PaneRig rig;
    AM_ViewControl* target = nullptr;
    Probe* probe = nullptr;
    if (c.button) {
        target = rig.add<LearnButton>(20, 20, 40, 20, nullptr, rig.params.take(c.ports));
    } else {
        target = probe = rig.add(20, 20, 40, 40, nullptr, "Knob", rig.params.take(c.ports));
    }
    rig.showPane();
    // Set after showPane(), which empties the list. Learning must replace the 7, so one port gives
    // {100} and not {7, 100}; opening a menu must leave {7}.
    rig.viewMan.learnList = {7}; // something waits already
    PaneRig::press(target, rig.pane);
    EXPECT_EQ(rig.viewMan.learnList, c.menu ? std::vector<int32_t>{7} : c.learnList) << c.what;
    // Null for the button cases, which have no event record. For the knobs this also checks that a
    // directly learned port opens no menu.
    if (probe) {
        EXPECT_EQ(!probe->events.empty() && probe->events.back() == "menu", c.menu) << c.what;
    }
}

// Nine ports are numbered 100 to 108, and the list stops at 107, so the last port is the one
// dropped. Test names use the case number because the descriptions contain spaces, which are not
// allowed in a test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MidiLearnPaneClick,
    ::testing::Values(LearnCase{"a one-port knob learns that parameter alone", false, 1, {100}, false},
                      LearnCase{"a three-port button learns all three in port order", true, 3, {100, 101, 102}, false},
                      LearnCase{"nine ports on a button: the list keeps eight", true, 9,
                                {100, 101, 102, 103, 104, 105, 106, 107}, false},
                      LearnCase{"a two-port other control opens its menu", false, 2, {}, true}),
    [](const ::testing::TestParamInfo<LearnCase>& info) { return "case" + std::to_string(info.index); });

// A control of several ports that is not a button builds the control's own
// learn menu: a "MIDI Learn" and a "MIDI Unlearn" sub-menu naming each port,
// whose entries learn or unlearn that port's parameter alone.
TEST(MidiLearnPane, TheMenuOfAControlWithSeveralPortsLearnsAndUnlearnsThePortChosen)
{
    // Unlike Probe, this control does not override buildMidiLearnMenu(), so the inherited menu is
    // built and its entries can be chosen.
    struct Knob : AM_ViewControl {
        Knob(AM_ViewManBase* viewMan, const float rect[4], std::vector<const ParamDef*> ports)
            : AM_ViewControl(viewMan, rect)
            , learnable(std::move(ports))
        {
            visible = true;
        }
        const char* getTypeName() const override { return "Knob"; }
        void collectLearnableParameters(std::vector<const ParamDef*>& out) override
        {
            out.insert(out.end(), learnable.begin(), learnable.end());
        }
        std::vector<const ParamDef*> learnable;
    };
    PaneRig rig;
    std::vector<const ParamDef*> ports = rig.params.take(2);
    // Casting const away is allowed here because Params creates the definitions as non-const
    // objects. The names must be set before the press, since the menu entries are titled with
    // them.
    std::snprintf(const_cast<ParamDef*>(ports[0])->longName, ParamDef::longNameSize, "Pitch");
    std::snprintf(const_cast<ParamDef*>(ports[1])->longName, ParamDef::longNameSize, "Decay");
    auto* knob = rig.add<Knob>(20, 20, 40, 40, nullptr, ports);
    rig.showPane();

    // Returns every entry with the title, in table order, as positions counted from 1, the form
    // that chooseMenuEntry() is given. Table index 0 thus becomes 1. Entries without a title are
    // skipped before the comparison, which could not take a null.
    const auto entriesTitled = [&](const char* title) {
        std::vector<int32_t> found;
        const std::vector<AM_MenuEntry> table = rig.viewMan.menuTable();
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i].title && std::string(table[i].title) == title) {
                found.push_back(static_cast<int32_t>(i) + 1);
            }
        }
        return found;
    };
    PaneRig::press(knob, rig.pane);
    ASSERT_EQ(entriesTitled("MIDI Learn").size(), 1u);
    ASSERT_EQ(entriesTitled("MIDI Unlearn").size(), 1u);
    ASSERT_EQ(entriesTitled("Pitch").size(), 2u); // one under each sub-menu
    ASSERT_EQ(entriesTitled("Decay").size(), 2u);
    // The first "Decay" lies under "MIDI Learn", the second under "MIDI Unlearn". Choosing the
    // first learns parameter 101 alone.
    EXPECT_TRUE(rig.viewMan.chooseMenuEntry(entriesTitled("Decay")[0]));
    EXPECT_EQ(rig.viewMan.learnList, std::vector<int32_t>{101});

    // A fresh press builds the menu again before its table is searched. The call record is not
    // cleared in between, so the expected list holds the learn of 101 followed by the unlearn of
    // 100.
    PaneRig::press(knob, rig.pane);
    EXPECT_TRUE(rig.viewMan.chooseMenuEntry(entriesTitled("Pitch")[1]));
    EXPECT_EQ(rig.viewMan.midiLearnCalls, (std::vector<std::pair<int32_t, bool>>{{101, true}, {100, false}}));
}

// Three presses with nothing to learn under them, on bare pane, on a label and on a closed
// selector, cancel once each, giving three.
TEST(MidiLearnPane, EmptySpaceAndPlainControlsCancel)
{
    PaneRig rig;
    Probe* plain = rig.add(20, 20, 40, 40, nullptr, "Label");
    Probe* selector = rig.add(100, 20, 60, 60, nullptr, "LayerSelector");
    rig.showPane();
    const float empty[2] = {300, 250};
    rig.pane->mouseDown(empty, 0);
    PaneRig::press(plain, rig.pane);
    PaneRig::press(selector, rig.pane); // "throughMidiLearn" off: not forwarded
    EXPECT_EQ(rig.viewMan.midiLearnCancels, 3);
    EXPECT_TRUE(selector->events.empty());
    EXPECT_EQ(rig.pane->getDragTarget(), nullptr);
}

// Parameters are dealt out in order: 100 to 102 to the button, 103 to the first knob, 104 and 105
// to the second. The last two must never appear among the calls.
TEST(MidiLearnPane, DoubleClickUnlearnsEveryPortThenCancels)
{
    PaneRig rig;
    auto* button = rig.add<LearnButton>(20, 20, 40, 20, nullptr, rig.params.take(3));
    Probe* knob = rig.add(100, 20, 40, 40, nullptr, "Knob", rig.params.take(1));
    Probe* two = rig.add(200, 20, 40, 40, nullptr, "Knob", rig.params.take(2));
    rig.showPane();
    PaneRig::doublePress(button, rig.pane);
    EXPECT_EQ(rig.viewMan.midiLearnCalls,
              (std::vector<std::pair<int32_t, bool>>{{100, false}, {101, false}, {102, false}}));
    EXPECT_EQ(rig.viewMan.midiLearnCancels, 1);
    // Only the calls are cleared. The cancel count carries on from 1, so two more double-clicks
    // bring it to 3.
    rig.viewMan.midiLearnCalls.clear();
    PaneRig::doublePress(knob, rig.pane);
    PaneRig::doublePress(two, rig.pane); // neither a button nor a link: only the cancel
    EXPECT_EQ(rig.viewMan.midiLearnCalls, (std::vector<std::pair<int32_t, bool>>{{103, false}}));
    EXPECT_EQ(rig.viewMan.midiLearnCancels, 3);
}

// --- Forwarded input ----------------------------------------------------------------

TEST(MidiLearnPane, RackAndSeeThroughSelectorGetPressDragsAndRelease)
{
    // Both kinds of target go through the same sequence, so the second round also shows that the
    // pane kept nothing from the first.
    PaneRig rig;
    Probe* rack = rig.add(20, 20, 150, 150, nullptr, "Rack");
    Probe* selector = rig.add(200, 20, 60, 60, nullptr, "LayerSelector");
    selector->throughMidiLearn = true;
    rig.showPane();
    for (Probe* target : {rack, selector}) {
        PaneRig::press(target, rig.pane);
        EXPECT_EQ(rig.pane->getDragTarget(), target);
        // A forwarded press may change what lies under the pane, so it starts the countdown during
        // which ticks collect the covered controls again.
        EXPECT_EQ(rig.pane->getRefreshCountdown(), Pane::REFRESH_TICKS);
        const float p[2] = {target->getBounds()[0] + 5, target->getBounds()[1] + 5};
        rig.pane->mouseDrag(p);
        rig.pane->mouseDrag(p);
        rig.pane->mouseUp(p);
        EXPECT_EQ(target->events, (std::vector<std::string>{"down", "drag", "drag", "up"}));
        EXPECT_EQ(rig.pane->getDragTarget(), nullptr);
        rig.pane->mouseDrag(p); // forgotten: nothing more reaches it
        EXPECT_EQ(target->events.size(), 4u);
    }
    EXPECT_EQ(rig.viewMan.midiLearnCancels, 0);
    // A press the rack does not take leaves no drag target.
    rack->takesPress = false;
    // The pane keeps a target only when its mouseDown() returns true; otherwise later drags would
    // reach a control that never accepted the press.
    PaneRig::press(rack, rig.pane);
    EXPECT_EQ(rig.pane->getDragTarget(), nullptr);
}

// A wheel step has no position, so the pane looks under its own centre, (200, 150). The knob is
// topmost there, spanning 150 to 250 by 100 to 200, yet the step must go to the rack that holds
// it.
TEST(MidiLearnPane, WheelGoesToTheRackAboveTheCentre)
{
    PaneRig rig;
    Probe* rack = rig.add(100, 50, 200, 200, nullptr, "Rack");
    Probe* inner = rig.add(150, 100, 100, 100, rack, "Knob", rig.params.take(1));
    (void)inner;
    rig.showPane();
    rig.pane->mouseWheel(2, 0);
    EXPECT_EQ(rack->events, std::vector<std::string>{"wheel 2"});
    ASSERT_EQ(rig.viewMan.wheelFocus.size(), 1u);
    // The focus is asked for the pane itself and not for the rack, although the rack receives the
    // step.
    EXPECT_EQ(rig.viewMan.wheelFocus[0], rig.pane);
    EXPECT_EQ(rig.pane->getRefreshCountdown(), Pane::REFRESH_TICKS);
}

// A learnable control under the centre is not enough. Without a rack the pane takes no focus and
// starts no refresh, and the zero shows that showing the pane starts none either.
TEST(MidiLearnPane, WheelWithoutARackDoesNothing)
{
    PaneRig rig;
    rig.add(150, 100, 100, 100, nullptr, "Knob", rig.params.take(1));
    rig.showPane();
    rig.pane->mouseWheel(2, 0);
    EXPECT_TRUE(rig.viewMan.wheelFocus.empty());
    EXPECT_EQ(rig.pane->getRefreshCountdown(), 0);
}

// --- Generation, messages and ticks -------------------------------------------------

TEST(MidiLearnPane, MapChangedMessageReloadsOnANewGenerationOnly)
{
    PaneRig rig;
    rig.showPane();
    // The number arrives as text and is compared with the last one seen. A new one loads the map
    // and cancels learning, once each; the same number, text that is no number and another message
    // change nothing.
    rig.pane->textMessage(Pane::MAP_CHANGED, "5");
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 1);
    EXPECT_EQ(rig.viewMan.midiLearnCancels, 1);
    rig.pane->textMessage(Pane::MAP_CHANGED, "5");
    rig.pane->textMessage(Pane::MAP_CHANGED, "five");
    rig.pane->textMessage("OTHER", "6");
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 1);
    EXPECT_EQ(rig.viewMan.midiLearnCancels, 1);
    rig.pane->textMessage(Pane::MAP_CHANGED, "6");
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 2);
    EXPECT_EQ(rig.pane->getLastGeneration(), 6);
    // This message starts a refresh of its own length, SAVED_REFRESH_TICKS, and not the one used
    // after a press.
    rig.pane->handleMessage(nullptr, AM_ControlMessage::CONTROLLERS_CHANGED, 0, nullptr);
    EXPECT_EQ(rig.pane->getRefreshCountdown(), Pane::SAVED_REFRESH_TICKS);
}

TEST(MidiLearnPane, PollsTheGenerationEvery25TicksFromASeededStart)
{
    PaneRig rig;
    // Must come before showPane(), since the pane draws its starting count when it is made. The
    // generator below repeats that draw from the same seed, so engine, range and distribution have
    // to match the pane's.
    Pane::seedTickSource(1234);
    std::mt19937 same(1234);
    const int32_t start = std::uniform_int_distribution<int32_t>(0, 49)(same);
    rig.showPane();
    ASSERT_EQ(rig.pane->getTickCounter(), start);
    rig.viewMan.midiAssignLoads = 0;
    // Ticks left until the counter reaches a multiple of 25. A start of 30 gives 25 - 5 = 20,
    // reaching 50; a start of 0 gives the full 25. The result lies between 1 and 25, so first - 1
    // is never negative.
    const int32_t first = 25 - start % 25;
    AM_ControlRig::tick(rig.pane, first - 1);
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 0);
    AM_ControlRig::tick(rig.pane);
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 1); // -1 was never seen
    AM_ControlRig::tick(rig.pane, 25);
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 1); // the same generation
    // A save counts a new generation, which the next poll reloads.
    AM_MIDIAssign map;
    // The file's contents do not matter here. A successful save raises the generation that
    // AM_MIDIAssign counts for the whole process, and the poll compares against that.
    ASSERT_TRUE(AM_MIDIAssign::save(AM_Test::makeTempDir("midi") + "/assign.txt", map, nullptr));
    // The previous poll fell on the last tick, so 24 more must stay quiet and the 25th must load.
    AM_ControlRig::tick(rig.pane, 24);
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 1);
    AM_ControlRig::tick(rig.pane);
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 2);
    EXPECT_EQ(rig.pane->getLastGeneration(), static_cast<int32_t>(AM_MIDIAssign::getGeneration()));
    // Hidden: no poll.
    rig.pane->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    ASSERT_TRUE(AM_MIDIAssign::save(AM_Test::makeTempDir("midi") + "/assign.txt", map, nullptr));
    // Fifty ticks would span two polls, so the unchanged count cannot come from stopping between
    // them.
    AM_ControlRig::tick(rig.pane, 50);
    EXPECT_EQ(rig.viewMan.midiAssignLoads, 2);
}

// A control is collected if it is visible and is the topmost one at its own centre. The centre of
// the third knob, (220, 40), lies inside the label's area of 190 to 250 by 10 to 70, so the label
// is listed and the knob is not.
TEST(MidiLearnPane, ShowingCollectsCoveredControlsAndCancels)
{
    PaneRig rig;
    Probe* a = rig.add(20, 20, 40, 40, nullptr, "Knob", rig.params.take(1));
    Probe* hidden = rig.add(100, 20, 40, 40, nullptr, "Knob", rig.params.take(1));
    Probe* under = rig.add(200, 20, 40, 40, nullptr, "Knob", rig.params.take(1));
    Probe* over = rig.add(190, 10, 60, 60, nullptr, "Label"); // covers under's centre
    hidden->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    rig.showPane();
    const auto& covered = rig.pane->getCoveredControls();
    EXPECT_NE(std::find(covered.begin(), covered.end(), a), covered.end());
    EXPECT_NE(std::find(covered.begin(), covered.end(), over), covered.end());
    EXPECT_EQ(std::find(covered.begin(), covered.end(), hidden), covered.end());
    EXPECT_EQ(std::find(covered.begin(), covered.end(), under), covered.end());
    rig.pane->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    rig.pane->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    // One hide and one show after the reset in showPane() add up to two cancels.
    EXPECT_EQ(rig.viewMan.midiLearnCancels, 2);
}

// --- The tree changes under the pane -----------------------------------------------

TEST(MidiLearnPane, ControlsDestroyedUnderThePaneAreForgotten)
{
    PaneRig rig;
    rig.colour("veil", 0x000000C0);
    Probe* rack = rig.add(20, 20, 150, 150, nullptr, "Rack");
    Probe* knob = rig.add(40, 40, 40, 40, rack, "Knob", rig.params.take(1));
    Probe* selector = rig.add(200, 20, 60, 60, nullptr, "LayerSelector");
    selector->throughMidiLearn = true;
    rig.showPane();
    rig.pane->setColourSlot(rig.viewMan.findColour("veil"), 0);
    (void)knob;
    // Makes the rack the drag target, and the draw below uses the collected controls, so the pane
    // holds pointers to the rack in more than one way when it is deleted.
    PaneRig::press(rack, rig.pane);
    ASSERT_EQ(rig.pane->getDragTarget(), rack);
    ASSERT_FALSE(rig.pane->getCoveredControls().empty());
    AM_OffscreenSurface surface(400, 300);
    rig.pane->draw(surface.context);

    // A rack rebuild (or a skin switch) deletes the controls while the pane
    // is shown: nothing of them is used afterwards (ASan checks the uses).
    delete rack;
    EXPECT_EQ(rig.pane->getDragTarget(), nullptr);
    const float p[2] = {30, 30};
    // With the target forgotten, the drag and release must go nowhere instead of reaching the
    // deleted rack.
    rig.pane->mouseDrag(p);
    rig.pane->mouseUp(p);
    rig.pane->draw(surface.context);
    // The press left a refresh running, so these ticks collect again from the changed tree. The
    // selector, still alive, must be in the new list.
    AM_ControlRig::tick(rig.pane, 3);
    const auto& covered = rig.pane->getCoveredControls();
    EXPECT_EQ(std::find(covered.begin(), covered.end(), selector) != covered.end(), true);

    // Message 74 (a script reload or rack change) drops and collects again.
    rig.pane->handleMessage(nullptr, AM_ControlMessage::PREFERENCES, 0, nullptr);
    EXPECT_TRUE(rig.pane->getCoveredControls().empty());
    // Deleted between the emptying and the next collection. The draw must manage with an empty
    // list, and the tick must gather from a tree that no longer has the selector.
    delete selector;
    rig.pane->draw(surface.context);
    AM_ControlRig::tick(rig.pane);
    // The old pointer serves only as an address to search for; nothing is read through it.
    EXPECT_EQ(std::find(rig.pane->getCoveredControls().begin(), rig.pane->getCoveredControls().end(),
                        static_cast<AM_ViewControl*>(selector)),
              rig.pane->getCoveredControls().end());
}

TEST(MidiLearnPane, TheWholeTreeGoingWithThePaneShownIsClean)
{
    auto rig = std::make_unique<PaneRig>();
    Probe* rack = rig->add(20, 20, 150, 150, nullptr, "Rack");
    rig->add(40, 40, 40, 40, rack, "Knob", rig->params.take(1));
    rig->showPane();
    // Leaves a drag target set, so the teardown meets a shown pane that still points into the
    // tree. There is no value to compare: the test passes if destruction ends without a crash or a
    // sanitizer report.
    PaneRig::press(rack, rig->pane);
    rig.reset(); // the skin's tree goes, pane included, while it is shown
    SUCCEED();
}

// --- The cached layer ------------------------------------------------------------

struct LayerRig : PaneRig {
    // The see-through selector spans 100 to 220 both ways, so its centre is (160, 160); (10, 10)
    // is well outside it. The layer tests sample these two points.
    Probe* selector = nullptr;
    LayerRig()
    {
        colour("veil", 0x102030FF);
        selector = add(100, 100, 120, 120, nullptr, "LayerSelector");
        selector->throughMidiLearn = true;
        showPane();
        pane->setColourSlot(viewMan.findColour("veil"), 0);
    }
    // Draws first, so that the layer reflects the current settings, and then reads the pane's
    // cached layer, not the surface drawn on. Gives -1 if there is no layer or it is not a Cairo
    // one.
    int alphaAt(int x, int y)
    {
        AM_OffscreenSurface surface(400, 300);
        pane->draw(surface.context);
        auto* image = dynamic_cast<AM_Cairo_Context*>(pane->getCachedLayer());
        return image ? AM_CairoTest::alphaAt(*image, x, y) : -1;
    }
};

TEST(MidiLearnPaneLayer, AlphaOneHasNoHolesAlphaZeroShowsTheSelector)
{
    LayerRig rig;
    rig.pane->clickThroughAlpha = 1.0f;
    EXPECT_EQ(rig.alphaAt(160, 160), 255);
    EXPECT_EQ(rig.alphaAt(10, 10), 255);
    rig.pane->clickThroughAlpha = 0.0f;
    EXPECT_LT(rig.alphaAt(160, 160), 16); // the selector shows through
    EXPECT_EQ(rig.alphaAt(10, 10), 255);  // far from it the veil stays
    // Half of 255 is about 128; the bounds of 100 and 160 leave room for rounding and blending.
    // Changing the field alone has to be noticed by the next draw.
    rig.pane->clickThroughAlpha = 0.5f;
    const int half = rig.alphaAt(160, 160);
    EXPECT_GT(half, 100);
    EXPECT_LT(half, 160);
}

TEST(MidiLearnPaneLayer, RefreshTicksCollectButRebuildOnlyOnChange)
{
    LayerRig rig;
    AM_OffscreenSurface surface(400, 300);
    rig.pane->draw(surface.context);
    // Taken after the first draw, which builds the layer, so that only later rebuilds are counted.
    const int32_t built = rig.pane->getLayerRebuilds();
    PaneRig::press(rig.selector, rig.pane); // 30 refresh ticks follow
    for (int i = 0; i < Pane::REFRESH_TICKS; ++i) {
        AM_ControlRig::tick(rig.pane);
        rig.pane->draw(surface.context);
    }
    EXPECT_EQ(rig.pane->getLayerRebuilds(), built);
    // The selector moves: its hole moves with it.
    rig.selector->getBounds()[0] = 20;
    AM_ControlRig::tick(rig.pane);
    rig.pane->draw(surface.context);
    EXPECT_EQ(rig.pane->getLayerRebuilds(), built + 1);
}

// --- Golden image ------------------------------------------------------------------

TEST(MidiLearnPaneGolden, MarkersOfTheThreeStates)
{
    PaneRig rig;
    rig.colour("veil", 0x101820D0);
    // The three knobs receive 100, 101 and 102 in the order they are added: 100 is in this map,
    // 101 is waiting and 102 is neither. Reordering the add() calls would swap the markers in the
    // image.
    AM_MIDIAssign map;
    MidiAssignment assigned;
    assigned.parameter = 100;
    assigned.type = 0;
    ASSERT_TRUE(map.append(assigned));
    rig.viewMan.midiMap = &map;
    rig.viewMan.midiWaiting = {101};
    Probe* set = rig.add(20, 20, 50, 50, nullptr, "Knob", rig.params.take(1));
    Probe* waiting = rig.add(90, 20, 50, 50, nullptr, "Knob", rig.params.take(1));
    Probe* unset = rig.add(160, 20, 50, 50, nullptr, "Knob", rig.params.take(1));
    Probe* selector = rig.add(20, 90, 190, 60, nullptr, "LayerSelector");
    selector->throughMidiLearn = true;
    (void)set;
    (void)waiting;
    (void)unset;
    rig.showPane();
    rig.pane->clickThroughAlpha = 0.2f;
    rig.pane->setColourSlot(rig.viewMan.findColour("veil"), 0);
    // Smaller than the pane's 400 by 300, but enough for the controls, which end at 210 across and
    // 150 down. The opaque fill gives the translucent veil and the selector's hole a fixed colour
    // to blend with.
    AM_OffscreenSurface surface(230, 170, 0xC0A080FF);
    rig.pane->draw(surface.context);
    AM_CairoTest::expectMatchesGoldenIn(surface.context.getOwnSurface(), "controls/q2", "midi_learn_pane");
    // The map was declared after the rig and is destroyed before it, so the view manager must let
    // go of the pointer before the rig takes down its controls.
    rig.viewMan.midiMap = nullptr;
}

} // namespace
