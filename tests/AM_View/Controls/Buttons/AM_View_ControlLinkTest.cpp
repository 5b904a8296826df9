// The control link over two real knobs: identical and mirrored drags and
// wheel steps, a press on one knob's matrix spot, its lock and MIDI-learn
// menu, the lock through the bridge, the script lines, and the links it
// refuses or drops (missing names, itself, another link, a control that goes).

#include "AM_View/Controls/Buttons/AM_View_ControlLink.h"

#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/Controls/Knobs/AM_View_Slider.h"
#include "AM_View/Controls/Midi/AM_View_MidiLearnPane.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_LogCapture.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Lays a link over two knobs and drives it as the mouse would. Events enter through the link's own
// handlers, which pass them on to the linked controls. The results are then read from the knobs,
// the engine's values, the recorded bridge calls or the menu table. The link finds its knobs by
// name, so both must exist and be named before its layout properties are read. Each test builds
// its own rig, so a value, lock or link changed in one test does not reach the next.
struct LinkRig : AM_ControlRig {
    AM_View_Knob* first = nullptr;
    AM_View_Knob* second = nullptr;
    AM_View_ControlLink* link = nullptr;
    int32_t depth = -1;

    // The order matters: types are registered before make() asks for them, parameters are added
    // before connect(), and the knobs get their names before the link looks them up. Both knob
    // parameters run from 0 to 100 and start at 50, which leaves equal room for a move and its
    // mirror image.
    LinkRig()
    {
        addType("Knob", &AM_View_Knob::create, 48, 48);
        addType("Slider", &AM_View_Slider::create, 24, 103);
        addType("ControlLink", &AM_View_ControlLink::create, 28, 28);
        engine.addParameter("Osc", "Level", "Osc Level", AM_ParamTypeReal, 0, 100, 50);
        engine.addParameter("Amp", "Gain", "Amp Gain", AM_ParamTypeReal, 0, 100, 50);
        depth = engine.addParameter("MM1", "Depth", "MM1 Depth", AM_ParamTypeReal, -100, 100, 0);
        engine.addParameter("iCom", "iMSG", "intercom MSG", AM_ParamTypeText, 0, 511, 1);
        connect();
        const float left[4] = {0, 0, 48, 48};
        const float right[4] = {60, 0, 48, 48};
        // The knobs cover x 0 to 48 and 60 to 108, and the link spans both. A point at x = 54 is
        // therefore on the link but on neither knob, which the tests below rely on.
        const float over[4] = {0, 0, 108, 48};
        first = make<AM_View_Knob>("Knob", left);
        first->setName("First");
        first->connectParameter(0, find("Osc", "Level"));
        second = make<AM_View_Knob>("Knob", right);
        second->setName("Second");
        second->connectParameter(0, find("Amp", "Gain"));
        link = make<AM_View_ControlLink>("ControlLink", over);
        link->setName("Link");
        link->readLayoutProperty("linkedControl1", 1, "First");
        link->readLayoutProperty("linkedControl2", 1, "Second");
    }

    /// A press at (x, 24), drags to each y, the release.
    void drag(float x, std::initializer_list<float> ys, int32_t modifiers = 0, float y = 24)
    {
        const float press[2] = {x, y};
        link->handlePress(press, modifiers);
        // Only y changes during the gesture, and the release uses the last drag position. With no
        // drags it lands on the press point.
        float at[2] = {x, y};
        for (float to : ys) {
            at[1] = to;
            link->handleDrag(at);
        }
        link->handleRelease(at);
    }

    // Puts both knobs back to 50. Without it the second knob, which gains 5 in each drag case,
    // would start the next case at 55 and miss the fixed expectation.
    void reset()
    {
        const float fifty = 50;
        first->setPortValue(0, &fifty);
        second->setPortValue(0, &fifty);
    }
};

TEST(ControlLink, DragsMoveBothKnobsAndMirrorTheFirstOnRequest)
{
    LinkRig rig;
    ASSERT_EQ(rig.link->getLinkedControl1(), rig.first);
    ASSERT_EQ(rig.link->getLinkedControl2(), rig.second);
    struct DragCase {
        bool proportional;
        int32_t modifiers;
        float firstValue;
    };
    // Modifier 8 inverts switchProportionalCtrl for the gesture, so the first knob is mirrored
    // when exactly one of the two is set. Then it goes from 50 to 45, otherwise to 55, while the
    // second reaches 55 in all four cases.
    for (const DragCase c : {DragCase{false, 0, 55}, DragCase{true, 0, 45}, DragCase{false, 8, 45},
                             DragCase{true, 8, 55}}) {
        SCOPED_TRACE(std::to_string(c.proportional) + " " + std::to_string(c.modifiers));
        rig.reset();
        rig.link->switchProportionalCtrl = c.proportional;
        rig.drag(54, {14}, c.modifiers);
        EXPECT_FLOAT_EQ(rig.second->getValue(), 55.0f) << "10 px up is +5";
        EXPECT_FLOAT_EQ(rig.first->getValue(), c.firstValue);
        EXPECT_FALSE(rig.link->isPressed());
    }
    // The release leaves the countdown at its full value, and three ticks are enough to run it
    // down to 0.
    EXPECT_EQ(rig.link->getActiveTicks(), AM_View_ControlLink::ACTIVE_TICKS);
    AM_ControlRig::tick(rig.link, 3);
    EXPECT_EQ(rig.link->getActiveTicks(), 0);

    rig.reset();
    rig.link->switchProportionalCtrl = true;
    // The wheel step is bracketed by begin and end like a press and release. One step is worth 1
    // on a range of 100, so the mirrored pair ends at 49 and 51.
    rig.link->beginWheelGesture();
    rig.link->mouseWheel(1, 0);
    rig.link->endWheelGesture();
    EXPECT_FLOAT_EQ(rig.first->getValue(), 49.0f) << "the first turns by -1";
    EXPECT_FLOAT_EQ(rig.second->getValue(), 51.0f);
}

TEST(ControlLink, APressOnTheFirstKnobsMatrixSpotGoesToItAlone)
{
    LinkRig rig;
    const ParamDef* record = rig.find("MM1", "Depth");
    // Message 29 hands the knob a modulation record, with the index of the knob's own parameter as
    // the value. The knob needs this record before its matrix spot can be hit, hence the assertion
    // that follows.
    rig.first->handleMessage(nullptr, 29, rig.first->getPortParameter(0)->index, const_cast<ParamDef*>(record));
    ASSERT_NE(rig.first->getModRecord(), nullptr);
    // The spot is at (43.2, 4.8), near the top right corner of the first knob, which sits at the
    // origin.
    const float spot[2] = {48 * 0.9f, 48 * 0.1f};
    EXPECT_EQ(rig.link->hitModulationSpots(spot), AM_View_ControlLink::HIT_FIRST);
    // The drag goes from y 4.8 to -5.2, again 10 px up. Depth spans 200 units from -100 to 100, so
    // the same 5 percent of the range that moves a knob by 5 moves the depth from 0 to 10.
    rig.drag(spot[0], {spot[1] - 10}, 0, spot[1]);
    EXPECT_FLOAT_EQ(rig.engine.values[static_cast<size_t>(rig.depth)], 10.0f) << "the depth drag";
    EXPECT_FLOAT_EQ(rig.first->getValue(), 50.0f);
    EXPECT_FLOAT_EQ(rig.second->getValue(), 50.0f) << "the second is left out of press, drag and release";
}

TEST(ControlLink, MenuListsLockAndBothMidiLearnEntriesAndLocksThroughTheBridge)
{
    LinkRig rig;
    const float press[2] = {54, 24};
    // Modifier 2 marks the right click that opens the menu. The press returns false, unlike a
    // press that starts a drag and keeps the mouse.
    EXPECT_FALSE(rig.link->handlePress(press, 2));
    rig.link->handleRelease(press);
    const int32_t lock = rig.viewMan.findMenuEntry("Lock");
    ASSERT_NE(lock, -1);
    EXPECT_NE(rig.viewMan.findMenuEntry("MIDI Learn"), -1);
    EXPECT_NE(rig.viewMan.findMenuEntry("MIDI Unlearn"), -1);
    EXPECT_NE(rig.viewMan.findMenuEntry("Mouse Wheel in Steps"), -1);
    const int32_t amp = rig.viewMan.findMenuEntry("Amp Gain");
    const int32_t osc = rig.viewMan.findMenuEntry("Osc Level");
    ASSERT_NE(amp, -1);
    ASSERT_NE(osc, -1);
    // Osc Level was added to the engine first and belongs to the first knob, so this order can
    // come neither from the parameter index nor from the link order.
    EXPECT_LT(amp, osc) << "ordered by display name";

    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(lock));
    for (const ParamDef* p : {rig.first->getPortParameter(0), rig.second->getPortParameter(0)}) {
        EXPECT_TRUE(p->flags & 0x800) << p->longName;
        bool told = false;
        for (const auto& call : rig.bridge.callsOf("update")) {
            // The bridge text is "lock Parameter", a backslash, a plus sign and the parameter
            // index. All update calls are searched, so the check does not depend on which knob is
            // locked first.
            told = told || call.text.find("lock Parameter\\+" + std::to_string(p->index)) != std::string::npos;
        }
        EXPECT_TRUE(told) << "\"lock Parameter\" for " << p->longName;
    }

    // With forwardRightClick the control under the pointer opens its own menu.
    rig.link->forwardRightClick = true;
    // x = 84 is the middle of the second knob, which covers 60 to 108.
    const float overSecond[2] = {84, 24};
    rig.link->handlePress(overSecond, 2);
    rig.link->handleRelease(overSecond);
    EXPECT_NE(rig.viewMan.findMenuEntry("Locked"), -1);
    EXPECT_EQ(rig.viewMan.findMenuEntry("Osc Level"), -1) << "only the second knob's entries";
}

// Under the MIDI-learn overlay a click on the link learns both linked
// knobs' parameters at once (the overlay asks a link for no menu).
TEST(ControlLink, UnderTheMidiLearnOverlayAClickLearnsBothLinkedKnobs)
{
    LinkRig rig;
    rig.viewMan.rootView = rig.top;
    rig.addType("MidiLearnPane", &AM_View_MidiLearnPane::create, 200, 200);
    const float whole[4] = {0, 0, 108, 48};
    auto* pane = rig.make<AM_View_MidiLearnPane>("MidiLearnPane", whole);
    ASSERT_NE(pane, nullptr);
    const float between[2] = {54, 24}; // on the link, between the knobs
    // The click goes to the pane, not to the link, so the pane itself has to find the link under
    // the point and ask it for its parameters.
    pane->mouseDown(between, 0);
    EXPECT_EQ(rig.viewMan.findMenuEntry("MidiLearn"), -1);
    std::vector<int32_t> learned = rig.viewMan.learnList;
    // Both lists are sorted because the order of learning does not matter, while a missing, extra
    // or repeated index still fails the comparison.
    std::sort(learned.begin(), learned.end());
    std::vector<int32_t> linked = {rig.first->getPortParameter(0)->index, rig.second->getPortParameter(0)->index};
    std::sort(linked.begin(), linked.end());
    EXPECT_EQ(learned, linked);
}

TEST(ControlLink, ScriptLinesAndMidiLearnability)
{
    LinkRig rig;
    std::vector<const ParamDef*> learnable;
    rig.link->collectLearnableParameters(learnable);
    EXPECT_EQ(learnable.size(), 2u);

    rig.link->readLayoutProperty("isMidiLearnable", 1, "no");
    EXPECT_FALSE(rig.link->isMidiLearnable);
    // The list is emptied first, so that the two entries from the earlier call cannot hide whether
    // this call adds any.
    learnable.clear();
    rig.link->collectLearnableParameters(learnable);
    EXPECT_TRUE(learnable.empty()) << "no MIDI-learn target";
    const std::string script = AM_ControlRig::scriptOf(rig.link);
    // The script stores the names of the linked controls, in the same form that readLayoutProperty
    // takes, so a saved link can be found again by name.
    EXPECT_NE(script.find("name='linkedControl1' id='1' value='First'"), std::string::npos) << script;
    EXPECT_NE(script.find("name='linkedControl2' id='1' value='Second'"), std::string::npos);
    EXPECT_NE(script.find("name='isMidiLearnable' id='1' value='no'"), std::string::npos);

    // The skin editor's submenus list the knobs (message 190); choosing one links it.
    const float at[2] = {10, 10};
    rig.link->buildEditMenu(at, true);
    ASSERT_NE(rig.viewMan.findMenuEntry("Linked Control 1"), -1);
    // The entry found sits under "Linked Control 1", as the last check shows: control 1 changes
    // from First to Second.
    const int32_t item = rig.viewMan.findMenuEntry("Second");
    ASSERT_NE(item, -1);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(item));
    EXPECT_EQ(rig.link->getLinkedControl1(), rig.second);
}

TEST(ControlLink, MissingSelfAndLinkedLinksAreRefusedAndGoneControlsDropped)
{
    LinkRig rig;
    AM_LogCapture log;
    auto* other = rig.make<AM_View_ControlLink>("ControlLink");
    other->setName("Other");
    other->readLayoutProperty("linkedControl1", 1, "Nobody");
    other->readLayoutProperty("linkedControl2", 1, "Nobody");
    const std::string missing = log.take();
    EXPECT_NE(missing.find("WOOOPS... Other wants linkedControl1 Nobody, but it doesn't exist..."), std::string::npos)
        << missing;
    EXPECT_NE(missing.find("WOOOPS... Other wants linkedControl2 Nobody"), std::string::npos);
    // Setting up the rig may already have written to the bridge, so the count is taken here and
    // compared after the gestures.
    const size_t writes = rig.bridge.callsOf("update").size();
    const float press[2] = {10, 10};
    EXPECT_FALSE(other->handlePress(press, 0));
    other->mouseWheel(1, 0);
    other->handleRelease(press);
    EXPECT_EQ(rig.bridge.callsOf("update").size(), writes) << "forwards nothing";

    // A link naming itself or another link would forward without end.
    other->readLayoutProperty("linkedControl1", 1, "Other");
    other->readLayoutProperty("linkedControl2", 1, "Link");
    EXPECT_EQ(other->getLinkedControl1(), nullptr);
    EXPECT_EQ(other->getLinkedControl2(), nullptr);
    EXPECT_NE(log.take().find("WOOOPS"), std::string::npos);
    // The refusal also holds for a direct call, not just for names read from the layout.
    EXPECT_FALSE(other->setLinkedControl(1, rig.link));

    // A linked control that goes away (message 38) is dropped.
    rig.link->handleMessage(rig.first, AM_ControlMessage::FORGET_CONTROL, 0, nullptr);
    EXPECT_EQ(rig.link->getLinkedControl1(), nullptr);
    rig.drag(54, {14});
    EXPECT_FLOAT_EQ(rig.second->getValue(), 55.0f) << "the other still moves";
}

TEST(ControlLink, HitTestPassesThroughWhileLookingBelow)
{
    LinkRig rig;
    rig.link->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    const float centre[2] = {54, 24};
    // The link lies on top of both knobs, so an ordinary hit test finds it. The search below must
    // not return the link, or it would forward events to itself, and the last check proves that
    // the link can be hit again afterwards.
    EXPECT_EQ(rig.top->findControlAt(centre, false, nullptr), rig.link);
    EXPECT_NE(rig.link->findControlBelowLink(), rig.link);
    EXPECT_EQ(rig.top->findControlAt(centre, false, nullptr), rig.link) << "transparent only while looking";
}

} // namespace
