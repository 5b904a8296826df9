// The control base: ports bound to parameters through the bridge, the
// value path both ways with its curve, listeners, module selection.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_TestControls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Position and size as x, y, width, height. Controls made with it lie exactly on top of each
// other, which does not matter as nothing here tests placement.
constexpr float kRect[4] = {10.0f, 20.0f, 30.0f, 40.0f};

// A connected bridge with five parameters and a visible root pane. The parameters are added before
// connect(), and records are asked for only after it.
struct PortRig : AM_EditorRig {
    PortRig()
    {
        // The number after the names is the parameter type, then come minimum, maximum and value.
        // Type 1 is continuous and type 0 takes whole numbers; types 2 and 1540 are there to be
        // refused by a port.
        tune = engine.addParameter("Osc1", "Tune", "Osc1 Tune", 1, -24, 24, 0);
        wave = engine.addParameter("Osc1", "Wave", "Osc1 Wave", 0, 0, 127, 0);
        meta = engine.addParameter("Osc1", "Morph", "Osc1 Morph", 2, 0, 100, 0);
        name = engine.addParameter("Osc1", "Name", "Osc1 Name", 1540, 0, 16, 0);
        otherTune = engine.addParameter("Osc2", "Tune", "Osc2 Tune", 1, -24, 24, 0);
        connect();
        const float whole[4] = {0.0f, 0.0f, 400.0f, 300.0f};
        root = AM_TestPane::create(&viewMan, whole);
        viewMan.addTopControl(root, nullptr);
        root->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    }

    /// A knob (or other test control) in the root pane.
    template <class Control>
    Control* add()
    {
        auto* control = static_cast<Control*>(Control::create(&viewMan, kRect));
        root->addChildControl(control, AM_ViewControl::ALL_LAYERS, false);
        return control;
    }

    // Looks the record up on each call instead of keeping a pointer, so it also serves tests that
    // connect the bridge a second time.
    const ParamDef* record(int32_t index) { return bridge.getParameterRecord(index, false); }

    // Plays a change that starts in the engine: the stored value is set first and the bridge told
    // second, so a reader of either sees the same number. The index must be one that
    // addParameter() returned.
    void engineChanges(int32_t index, float value)
    {
        engine.values[static_cast<size_t>(index)] = value;
        bridge.parameterChanged(index, &value, false);
    }

    int32_t tune, wave, meta, name, otherTune;
    AM_ViewControl* root = nullptr;
};

// One input and its expected result. The curve is the output at the middle of the range, so 0.5 is
// a straight line and 0.25 sends 0.5 to 0.25. Direction 0 goes from control to engine, and 1 is
// the inverse: 0.25 goes back to 0.5.
struct CurveCase {
    int32_t type;
    float minimum;
    float maximum;
    float curve;
    float x;
    int32_t direction;
    float expected;
};

class ApplyCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(ApplyCurve, MapsOverTheRangeAndRoundsToHundredths)
{
    const CurveCase& c = GetParam();
    AM_EditorRig rig;
    const int32_t index = rig.engine.addParameter("M", "P", "P", c.type, c.minimum, c.maximum, c.minimum);
    // The curve is written straight into the engine's record, since addParameter() is not given
    // one, and it has to be there before connect().
    rig.engine.records[static_cast<size_t>(index)].curve = c.curve;
    rig.connect();
    // The knob is not put into a tree, so the test owns it. Being declared after the rig it is
    // destroyed first, while the bridge its port is bound to still exists.
    std::unique_ptr<AM_ViewControl> knob(AM_TestKnob::create(&rig.viewMan, kRect));
    EXPECT_EQ(knob->applyCurve(0, c.x, c.direction), 0.0f) << "an unconnected port answers 0";
    knob->connectParameter(0, rig.bridge.getParameterRecord(index, false));
    EXPECT_FLOAT_EQ(knob->applyCurve(0, c.x, c.direction), c.expected);
}

// Types 0 and 5 round to whole numbers, 2.5 to 3. Input above the range is clamped, 2.0 to 1.0,
// and an empty range of 5 to 5 answers 5. Negative halves go away from zero, -0.555 to -0.56. A
// negative curve is symmetric about the middle: 0.9 gives 0.79 and 0.1 gives 0.21, which add up to
// 1. NaN ends as 0 and must not reach the engine.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyCurve,
    ::testing::Values(CurveCase{1, 0, 1, 0.5f, 0.123456f, 0, 0.12f}, CurveCase{0, 0, 10, 0.5f, 2.5f, 0, 3.0f},
                      CurveCase{5, -1, 10, 0.5f, 2.5f, 0, 3.0f}, CurveCase{1, 5, 5, 0.5f, 3.0f, 0, 5.0f},
                      CurveCase{1, 0, 1, 0.5f, 2.0f, 0, 1.0f}, CurveCase{1, -1, 1, 0.5f, -0.555f, 0, -0.56f},
                      CurveCase{1, 0, 1, 0.25f, 0.5f, 0, 0.25f}, CurveCase{1, 0, 1, 0.25f, 0.25f, 1, 0.5f},
                      CurveCase{1, 0, 1, -0.25f, 0.9f, 0, 0.79f}, CurveCase{1, 0, 1, -0.25f, 0.1f, 0, 0.21f},
                      CurveCase{1, 0, 1, 0.0f, 0.5f, 0, 0.0f}, CurveCase{1, 0, 1, 0.5f, std::numeric_limits<float>::quiet_NaN(), 0, 0.0f}));

TEST(ViewControlPorts, AWrongTypeIsRefusedAndTheBindingStays)
{
    PortRig rig;
    AM_LogCapture log;
    auto* range = rig.add<AM_TestRange>();
    // The accepted parameter comes first, so the two refused ones have a binding that they could
    // wrongly replace.
    range->connectParameter(0, rig.record(rig.tune));
    range->connectParameter(0, rig.record(rig.meta));
    range->connectParameter(0, rig.record(rig.name));
    EXPECT_EQ(range->getPortParameter(0), rig.record(rig.tune));
    const std::string prefix = std::string("trying to connect wrong parameter type! ") + range->getName() + " 0 ";
    // The whole log is compared, so this also checks that the accepted connect wrote nothing.
    EXPECT_EQ(log.take(), prefix + "Osc1 Morph\n" + prefix + "Osc1 Name\n");
}

TEST(ViewControlPorts, ANinthPortOnOneParameterGetsNoValues)
{
    PortRig rig;
    std::vector<AM_TestKnob*> knobs;
    // One knob more than the eight ports that the bridge serves for one parameter.
    for (int i = 0; i < 9; ++i) {
        knobs.push_back(rig.add<AM_TestKnob>());
        knobs.back()->connectParameter(0, rig.record(rig.wave));
    }
    EXPECT_TRUE(knobs[8]->received.empty()) << "not even the current value";
    EXPECT_EQ(knobs[8]->getPortParameter(0), rig.record(rig.wave)) << "the port keeps the parameter";
    rig.engineChanges(rig.wave, 64.0f);
    for (int i = 0; i < 8; ++i) {
        // The 0 is the current value handed over on connecting, the 64 the change after it.
        EXPECT_EQ(knobs[i]->received, (std::vector<float>{0.0f, 64.0f})) << i;
    }
    EXPECT_TRUE(knobs[8]->received.empty());

    // A place comes free: the ninth port still needs a new connect.
    rig.root->getFirstChild()->unlink();
    // Frees one of the eight places. The pointer left in the vector is dead from here on, and the
    // lines below use only the ninth knob.
    delete knobs[0];
    knobs[8]->connectParameter(0, rig.record(rig.wave));
    rig.engineChanges(rig.wave, 65.0f);
    // The new connect delivers the current value 64 before the change to 65. The starting 0 is
    // missing because this knob had no place when it was current.
    EXPECT_EQ(knobs[8]->received, (std::vector<float>{64.0f, 65.0f}));
}

TEST(ViewControlPorts, APortMovedToAnotherParameterLeavesTheOldOne)
{
    PortRig rig;
    auto* knob = rig.add<AM_TestKnob>();
    knob->connectParameter(0, rig.record(rig.tune));
    knob->connectParameter(0, rig.record(rig.otherTune));
    EXPECT_FALSE(rig.bridge.hasPorts(rig.tune));
    // Connecting already delivered current values; they are cleared so that whatever is found
    // below must come from the old parameter.
    knob->received.clear();
    rig.engineChanges(rig.tune, 3.0f);
    EXPECT_TRUE(knob->received.empty());

    // Once the control is gone, no change reaches its port (ASan watches).
    rig.viewMan.deleteControls();
    // The knob has been destroyed with the other controls, so only the bridge may be asked from
    // here on.
    EXPECT_FALSE(rig.bridge.hasPorts(rig.otherTune));
    rig.engineChanges(rig.otherTune, 4.0f);
}

TEST(ViewControlPorts, TheCaptionFollowsTheLowestConnectedPort)
{
    PortRig rig;
    auto* range = rig.add<AM_TestRange>();
    auto* label = static_cast<AM_TestLabel*>(AM_TestLabel::create(&rig.viewMan, kRect));
    // The label is a child of the range control, so the caption reaches it through its parent and
    // it needs no port of its own.
    range->addChildControl(label, AM_ViewControl::ALL_LAYERS, false);

    // Port 1 is connected first on purpose: as the only connected port it is also the lowest,
    // until port 0 takes the caption over.
    range->connectParameter(1, rig.record(rig.wave));
    EXPECT_EQ(label->caption, "Osc1 Wave");
    range->connectParameter(0, rig.record(rig.tune));
    EXPECT_EQ(label->caption, "Osc1 Tune");
    range->connectParameter(1, rig.record(rig.otherTune));
    EXPECT_EQ(label->caption, "Osc1 Tune") << "port 0 is connected";
}

TEST(ViewControlPorts, SetPortValueGoesThroughTheCurveToTheEngineAndShowsTheValue)
{
    PortRig rig;
    auto* knob = rig.add<AM_TestKnob>();
    knob->connectParameter(0, rig.record(rig.tune));
    EXPECT_EQ(knob->getPort(0)->formatter, rig.viewMan.findSharedObject("generic")) << "continuous: generic";

    // More decimals than the curve lets through: it rounds to hundredths, so engine, display value
    // and text are all expected to show 3.14.
    const float typed = 3.14159f;
    knob->setPortValue(0, &typed);
    // Only the calls recorded as "update" are counted, so other traffic with the bridge does not
    // disturb the number.
    const std::vector<AM_FakeBridge::Call> updates = rig.bridge.callsOf("update");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].index, rig.tune);
    EXPECT_FLOAT_EQ(updates[0].value, 3.14f);
    EXPECT_FLOAT_EQ(rig.engine.values[static_cast<size_t>(rig.tune)], 3.14f);
    EXPECT_FLOAT_EQ(knob->getPortDisplayValue(0), 3.14f);
    const AM_ViewSlot& info = rig.viewMan.slots[0];
    EXPECT_STREQ(info.name, "Osc1 Tune");
    EXPECT_STREQ(info.text, "3.14");
    ASSERT_NE(info.module, nullptr);
    EXPECT_STREQ(info.module->shortName, "Osc1");
    EXPECT_EQ(info.value, 1);

    // No value information while a refresh of all controls is pending.
    rig.viewMan.refreshPending = true;
    // Drops what the first write showed, so the list can only be filled by the write below.
    rig.viewMan.slotValues.clear();
    knob->setPortValue(0, &typed);
    EXPECT_TRUE(rig.viewMan.slotValues.empty());

    // Whole-number kinds send whole numbers; an unconnected port only shows.
    knob->connectParameter(0, rig.record(rig.wave));
    const float half = 2.5f;
    knob->setPortValue(0, &half);
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(rig.wave)], 3.0f);
    knob->connectParameter(0, nullptr);
    knob->setPortValue(0, &half);
    // Two writes to the tune and one to the wave. The pending refresh held back the display but
    // not the engine update, and the write to the unconnected port added nothing.
    EXPECT_EQ(rig.bridge.callsOf("update").size(), 3u);
}

// The adapters' bridge that runs the base form of updateParameter, which
// shows the value (the VST2 form, and the plug-in's shared bridge).
class ShowingBridge : public AM_FakeBridge {
public:
    using AM_FakeBridge::AM_FakeBridge;
    // The qualified call picks the interface's own form and skips the one in AM_FakeBridge.
    // Without the qualifier the call would come back to this override without end.
    void updateParameter(int32_t index, const void* value) override
    {
        AM_View_Interface::updateParameter(index, value);
    }
};

// One parameter with one or two knobs on it, for a bridge class chosen by the test. The knob
// called first is the parameter's first control, and the writer is the one whose value the test
// sets.
template <class Bridge>
struct TwoKnobRig {
    AM_FakeEngine engine;
    // Initialised from the engine, which must therefore be declared above it.
    Bridge bridge{engine};
    AM_FakeViewMan viewMan;
    int32_t tune = -1;
    AM_ViewControl* first = nullptr;
    AM_ViewControl* writer = nullptr;

    TwoKnobRig(bool writerIsFirst, const char* firstFormat, const char* writerFormat, uint32_t flags)
    {
        viewMan.bridge = &bridge;
        viewMan.formatters.addStandardFormatters();
        tune = engine.addParameter("Osc1", "Tune", "Osc1 Tune", 1, -24, 24, 0, flags);
        bridge.connect(&viewMan);
        const float whole[4] = {0.0f, 0.0f, 400.0f, 300.0f};
        AM_ViewControl* root = AM_TestPane::create(&viewMan, whole);
        viewMan.addTopControl(root, nullptr);
        first = AM_TestKnob::create(&viewMan, kRect);
        // With writerIsFirst both names point to one knob, and the loop below must then add and
        // connect it only once.
        writer = writerIsFirst ? first : AM_TestKnob::create(&viewMan, kRect);
        // The order of this list is the order of connecting, and it makes the first knob the
        // parameter's first control.
        for (AM_ViewControl* knob : writerIsFirst ? std::vector{first} : std::vector{first, writer}) {
            root->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);
            knob->connectParameter(0, bridge.getParameterRecord(tune, false));
        }
        // Set after connecting, because connecting picks a formatter by itself and would replace
        // these. If both names mean one knob, the writer's format is the one that stays.
        first->getPort(0)->formatter = format(firstFormat);
        writer->getPort(0)->formatter = format(writerFormat);
    }
    // A null name gives a null formatter, which stands for a control without a format of its own.
    // A name must be one of the standard formatters added in the constructor.
    AM_ValueToStringObject* format(const char* name)
    {
        return name ? static_cast<AM_ValueToStringObject*>(viewMan.findSharedObject(name)) : nullptr;
    }
    // Lets the formatter itself produce the expected text, so the test checks which format was
    // used and not how that format words a number.
    std::string textOf(const char* name, float value)
    {
        char text[valueTextCapacity] = {};
        format(name)->valueToString(viewMan.getFormatterOwner(), bridge.getParameterRecord(tune, false), &value, text);
        return text;
    }
};

// A control's write shows its value once, whichever bridge form runs: in
// the writing control's format where it has one, else (with the base form)
// in that of the parameter's first control.
TEST(ViewControlPorts, AWriteShowsItsValueOnce)
{
    struct Case {
        const char* what;
        bool writerIsFirst;
        const char* firstFormat;
        const char* writerFormat;
        uint32_t flags;
        const char* shownFormat; // null: nothing is shown
    };
    // The writer's own format is expected wherever it has one. Only the third row falls back on
    // the first control's, and there the formats differ by one being null.
    const Case cases[] = {
        {"the only control", true, "percent", "percent", 0, "percent"},
        {"a second control in its own format", false, "generic", "percent", 0, "percent"},
        {"a second control without a format", false, "percent", nullptr, 0, "percent"},
        {"a parameter that asks for a refresh of all controls", false, "generic", "percent", 0x2000, "percent"},
    };
    const float typed = 3.14159f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block ends this rig before the second one of the same name is built, so
            // both bridge forms start from the same fresh state.
            TwoKnobRig<ShowingBridge> rig(c.writerIsFirst, c.firstFormat, c.writerFormat, c.flags);
            // Forgets what was shown during setup, so the size afterwards counts this write alone.
            rig.viewMan.slotValues.clear();
            rig.writer->setPortValue(0, &typed);
            EXPECT_EQ(rig.viewMan.slotValues.size(), 1u) << "the base form";
            // The expected text is made from 3.14 and not from the typed 3.14159, as the value has
            // been through the curve before it is shown.
            EXPECT_EQ(rig.viewMan.slots[0].text, rig.textOf(c.shownFormat, 3.14f));
        }
        TwoKnobRig<AM_FakeBridge> rig(c.writerIsFirst, c.firstFormat, c.writerFormat, c.flags);
        rig.viewMan.slotValues.clear();
        rig.writer->setPortValue(0, &typed);
        // Without the base form only the writing control shows the value.
        EXPECT_EQ(rig.viewMan.slotValues.size(), c.writerFormat ? 1u : 0u) << "a bridge without the value display";
        // If the writer has no format nothing was shown, so there is no text to compare.
        if (c.writerFormat) {
            EXPECT_EQ(rig.viewMan.slots[0].text, rig.textOf(c.writerFormat, 3.14f));
        }
    }
}

TEST(ViewControlPorts, EngineValuesComeBackThroughTheInverseCurve)
{
    PortRig rig;
    rig.engine.records[static_cast<size_t>(rig.tune)].curve = 0.25f;
    // The rig's constructor has already connected the bridge, so it is connected again for the
    // changed curve to count. The record is fetched only after that.
    rig.bridge.connect(&rig.viewMan);
    auto* knob = rig.add<AM_TestKnob>();
    knob->connectParameter(0, rig.record(rig.tune));
    const float position = 6.0f; // control side: three quarters of the way up
    knob->setPortValue(0, &position);
    const float engineValue = rig.engine.values[static_cast<size_t>(rig.tune)];
    EXPECT_LT(engineValue, position) << "the curve bends the engine side";
    // The engine side is rounded to hundredths, so the way back through the inverse curve is close
    // but not exact; hence the tolerance.
    EXPECT_NEAR(knob->getPortDisplayValue(0), position, 0.02f) << "and the display side is where the user put it";
    // Sends the engine's own number back as if the engine had changed it. The display must not
    // move, or a control would jump after each edit by the user.
    rig.engineChanges(rig.tune, engineValue);
    EXPECT_NEAR(knob->getPortDisplayValue(0), position, 0.02f);
}

TEST(ViewControlPorts, ListenersHearTheWatchedPort)
{
    PortRig rig;
    auto* watcher = rig.add<AM_TestKnob>();
    auto* watched = rig.add<AM_TestKnob>();
    // Bound before the watcher starts to listen, so the value delivered on connecting is not among
    // those heard below.
    watched->connectParameter(0, rig.record(rig.wave));
    EXPECT_EQ(watcher->findListenerByName("watch"), 0);
    EXPECT_EQ(watcher->findListenerByName("nope"), -1);
    // The test knob has a single listener slot, at index 0, so index 1 is already outside.
    EXPECT_EQ(watcher->getListenerDefinition(1), nullptr);

    watcher->setListener(0, watched->findPortByName("value"));
    watcher->setListener(5, watched->getPort(0)); // outside the slots: ignored
    // One, not two: the call with slot 5 must not have raised the count on the watched port.
    EXPECT_EQ(watched->getPort(0)->listenerCount, 1);
    const float value = 12.0f;
    watched->setPortValue(0, &value);
    EXPECT_EQ(watcher->listened, (std::vector<float>{12.0f})) << "one notice per value: the bridge's, not the control's own too";

    // A null port ends the listening and takes the count back down on the port that was watched.
    watcher->setListener(0, nullptr);
    EXPECT_EQ(watched->getPort(0)->listenerCount, 0);
}

// A tree torn down sends no FORGET_CONTROL, so each control undoes its own
// links as it goes: whichever of the two goes first, the other keeps no
// pointer into freed ports and no count of a slot that is gone.
TEST(ViewControlPorts, AControlThatGoesTakesItsListenerLinksWithIt)
{
    for (const bool watchedGoesFirst : {true, false}) {
        SCOPED_TRACE(watchedGoesFirst ? "the watched control goes" : "the watcher goes");
        PortRig rig;
        auto* watcher = rig.add<AM_TestKnob>();
        auto* watched = rig.add<AM_TestKnob>();
        // Neither port is bound to a parameter, so the link between the two controls is tested on
        // its own.
        watcher->setListener(0, watched->getPort(0));
        ASSERT_EQ(watcher->watching(0), watched->getPort(0));
        if (watchedGoesFirst) {
            // Deleted directly while still a child of the root, so only the control's own
            // destructor can clear the watcher's pointer.
            delete watched;
            EXPECT_EQ(watcher->watching(0), nullptr);
        } else {
            delete watcher;
            EXPECT_EQ(watched->getPort(0)->listenerCount, 0);
        }
    }
}

TEST(ViewControlPorts, PortIndexesOutsideThePortsAreHarmless)
{
    PortRig rig;
    auto* knob = rig.add<AM_TestKnob>();
    const float value = 1.0f;
    // The knob has one port, so 1 is the first index past the end; the others are a negative one
    // and one far outside.
    for (const int32_t port : {1, -1, 1000}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(knob->getPortDefinition(port), nullptr);
        EXPECT_EQ(knob->getPort(port), nullptr);
        EXPECT_EQ(knob->getPortParameter(port), nullptr);
        EXPECT_EQ(knob->getPortValuePointer(port), nullptr);
        EXPECT_EQ(knob->getPortDisplayValue(port), 0.0f);
        EXPECT_EQ(knob->getPortMin(port), 0.0f);
        EXPECT_EQ(knob->getPortMax(port), 0.0f);
        knob->connectParameter(port, rig.record(rig.tune));
        knob->setPortValue(port, &value);
        knob->changeListenerCount(port, true);
    }
    // Sets the valid but unconnected port apart from the missing ones above, whose range answers 0
    // to 0.
    EXPECT_EQ(knob->getPortMax(0), 1.0f) << "an unconnected port's range is 0 to 1";
    // Neither the connects nor the writes with bad indexes may get as far as the bridge.
    EXPECT_TRUE(rig.bridge.calls.empty());
}

TEST(ViewControlPorts, ParameterLinesBindByNames)
{
    PortRig rig;
    auto* knob = rig.add<AM_TestKnob>();
    knob->connectPortByName("value", "Osc1", "Tune", "hertz");
    EXPECT_EQ(knob->getPortParameter(0), rig.record(rig.tune));
    EXPECT_EQ(knob->getPort(0)->formatter, rig.viewMan.findSharedObject("hertz"));

    // Binding and formatter are looked up separately: the parameter changes to the wave although
    // the formatter name is unknown.
    knob->connectPortByName("value", "Osc1", "Wave", "no such formatter");
    EXPECT_EQ(knob->getPortParameter(0), rig.record(rig.wave));
    EXPECT_EQ(knob->getPort(0)->formatter, rig.viewMan.findSharedObject("hertz")) << "the formatter stays";

    // The first three rows each break one name: the port, the module, the parameter. "Tun" shows
    // that a beginning of a name does not match.
    for (const auto& [port, module, parameter] :
         {std::tuple{"values", "Osc1", "Tune"}, std::tuple{"value", "Osc9", "Tune"}, std::tuple{"value", "Osc1", "Tun"},
          std::tuple{"value", "", ""}}) {
        knob->connectPortByName(port, module, parameter, nullptr);
        EXPECT_EQ(knob->getPortParameter(0), rig.record(rig.wave)) << port << " " << module << ":" << parameter;
    }
    // Null names have to be accepted and leave the binding alone.
    knob->connectPortByName(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(knob->getPortParameter(0), rig.record(rig.wave));
}

TEST(ViewControlPorts, ReassignFindsTheSameShortNameInAnotherModule)
{
    PortRig rig;
    AM_LogCapture log;
    auto* knob = rig.add<AM_TestKnob>();
    knob->connectParameter(0, rig.record(rig.tune));
    // Called on the root, so the request has to travel down the tree to the knob. The module id is
    // that of Osc2, and the short name "Tune" is what both parameters share.
    rig.root->reassignPort(rig.record(rig.otherTune)->moduleId, false);
    EXPECT_EQ(knob->getPortParameter(0), rig.record(rig.otherTune));
    EXPECT_EQ(log.take(), std::string(knob->getName()) + " port 0 reassigned to Osc2:Osc2 Tune\n");
}

// Module selectors (flag 0x10) and targets (flag 0x8) name modules by their
// index in the bridge's module name table.
struct ModuleRig : AM_EditorRig {
    ModuleRig()
    {
        // The selector's value is itself a module index, so its range of 0 to 3 fits the four
        // names returned by the formatter below.
        selector = engine.addParameter("Matrix", "Src", "Source", 0, 0, 3, 0, 0x10);
        target = engine.addParameter("Matrix", "Dst", "Target", 1, 0, 1, 0, 0x8);
        // Only LFO1 (module name 1) may be chosen.
        for (int32_t index : {selector, target}) {
            ParamDef& record = engine.records[static_cast<size_t>(index)];
            record.maskSet = 1;
            std::fill(std::begin(record.allowedSourceMask), std::end(record.allowedSourceMask), 0u);
            // Bit n allows the module with index n: 0x2 has only bit 1 set, so index 1 passes
            // while 0, 2 and 3 do not.
            record.allowedSourceMask[0] = 0x2;
        }
        connect();
        // Turns a selector value into a module name. It has to be in place before
        // setModuleNameParameter(), as the names are read through it. The value must be in 0 to 3,
        // since it indexes the table directly.
        bridge.formatter = [](int32_t, const void* value, char* out, size_t capacity) {
            static const char* const names[] = {"none", "LFO1", "LFO2", "Env1"};
            float number = 0.0f;
            // The value comes as an untyped pointer; copying its bytes reads the float without
            // assuming anything about alignment.
            std::memcpy(&number, value, sizeof number);
            std::strncpy(out, names[static_cast<int>(number)], capacity - 1);
        };
        bridge.setModuleNameParameter(bridge.getParameterRecord(selector, false));
    }
    int32_t selector;
    int32_t target;
};

TEST(ViewControlPorts, ModuleDragsAskTheSelectorsAndTargets)
{
    ModuleRig rig;
    std::unique_ptr<AM_ViewControl> range(AM_TestRange::create(&rig.viewMan, kRect));
    // Port 0 gets the selector and port 1 the target; the last part of the test swaps them.
    range->connectParameter(0, rig.bridge.getParameterRecord(rig.selector, false));
    range->connectParameter(1, rig.bridge.getParameterRecord(rig.target, false));

    EXPECT_TRUE(range->acceptsModuleSelection(0, "LFO1", nullptr));
    EXPECT_FALSE(range->acceptsModuleSelection(0, "LFO2", nullptr));
    EXPECT_FALSE(range->acceptsModuleSelection(1, "LFO1", nullptr)) << "selections are kind 0";
    int32_t second = 2;
    // The name alone would be accepted, but index 2 is LFO2, whose mask bit is clear. The next
    // line shows the name being used when no index is given.
    EXPECT_FALSE(range->acceptsModuleTarget(1, "LFO1", &second)) << "an index names the module first";
    EXPECT_TRUE(range->acceptsModuleTarget(1, "LFO1", nullptr));

    range->selectModule(0, "LFO1", nullptr);
    // LFO1 has index 1 in the name table, and that index is what gets written as the parameter's
    // value.
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(rig.selector)], 1.0f);

    EXPECT_EQ(range->findModuleTargetParameter(1, "LFO1", nullptr), range->getPortParameter(1));
    // Env1 has index 3, whose bit is not in the mask, so there is no target to return.
    EXPECT_EQ(range->findModuleTargetParameter(1, "Env1", nullptr), nullptr) << "known, not accepted";
    EXPECT_EQ(range->findModuleTargetParameter(1, "Unknown", nullptr), range->getPortParameter(1))
        << "an unknown module takes the first target";
    EXPECT_EQ(range->findModuleTargetParameter(0, "LFO1", nullptr), nullptr);

    // A target port before the selector ends the selection unchanged.
    rig.engine.values[static_cast<size_t>(rig.selector)] = 0.0f;
    // The value was put back to 0 first; otherwise the 1 from the earlier selection would hide
    // whether this one wrote anything.
    range->connectParameter(0, rig.bridge.getParameterRecord(rig.target, false));
    range->connectParameter(1, rig.bridge.getParameterRecord(rig.selector, false));
    range->selectModule(0, "LFO1", nullptr);
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(rig.selector)], 0.0f);
}

TEST(ViewControlPorts, LearnableParametersHaveARangeAndNoExcludingFlag)
{
    struct Case {
        int32_t type;
        uint32_t flags;
        float maximum;
        bool learnable;
    };
    // Types 0, 1 and 2 qualify and type 5 does not. Flag 0x4 does no harm, while 0x1000000, 0x400
    // and 0x100 each exclude a parameter that would otherwise pass. The last row has a range of 0
    // to 0, so there is nothing to control.
    const Case cases[] = {{1, 0, 1, true},          {0, 0x4, 5, true},  {2, 0, 1, true},
                          {5, 0, 10, false},        {1, 0x1000000, 1, false}, {1, 0x400, 1, false},
                          {1, 0x100, 1, false},     {0, 0, 0, false}};
    for (const Case& c : cases) {
        // Type and flags in one number to name the failing row: type 1 with 0x400 gives 1000 +
        // 1024 = 2024.
        SCOPED_TRACE(c.type * 1000 + static_cast<int32_t>(c.flags));
        AM_EditorRig rig;
        const int32_t index = rig.engine.addParameter("M", "P", "P", c.type, 0, c.maximum, 0, c.flags);
        rig.connect();
        std::unique_ptr<AM_ViewControl> knob(AM_TestKnob::create(&rig.viewMan, kRect));
        knob->connectParameter(0, rig.bridge.getParameterRecord(index, false));
        std::vector<const ParamDef*> learnable;
        knob->collectLearnableParameters(learnable);
        // The vector starts empty and the knob has one port, so the size is 1 or 0 and answers the
        // question directly.
        EXPECT_EQ(learnable.size(), c.learnable ? 1u : 0u);
    }
}

} // namespace
