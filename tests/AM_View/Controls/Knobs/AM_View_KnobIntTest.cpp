// The rotary switch: whole steps by drag in both step modes, the wheel
// (also during a drag), the entry menu with its limits and hidden entries,
// the frame positions, and the faults of a stepSize of 0, rebinding and
// names outside the list.

#include "AM_View/Controls/Knobs/AM_View_KnobInt.h"

#include "AM_View/AM_OptionListRegistry.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_EntryMenuChecks.h"
#include "AM_View/support/AM_LogCapture.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Exercises the rotary switch by drag, wheel, hover, menu and layout lines, and reads the outcome
// from the switch, the engine, the information slot or the menu. The constructor only registers
// the control type; bound() then adds the list parameter, its entry names and a second parameter,
// connects the engine and makes the switch. Until bound() has run, knob is null and list is -1, so
// drag() and engineValue() must not be called before it. The fixed-real check goes without bound()
// and sets up its own parameter.
struct RotaryRig : AM_ControlRig {
    AM_View_KnobInt* knob = nullptr;
    int32_t list = -1;

    RotaryRig() { addType("Rotary Switch", &AM_View_KnobInt::create, 28, 28); }

    /// A switch bound to a list 0..maximum; entry 2 is "#hidden".
    AM_View_KnobInt* bound(float maximum, uint32_t flags = 0)
    {
        list = engine.addParameter("Osc", "Wave", "Osc Wave", AM_ParamTypeInteger, 0, maximum, 0, flags);
        // Names an entry after its value, such as W3 for 3. For 2 the format holds no placeholder,
        // and snprintf simply ignores the extra argument. The parameter index is not looked at.
        bridge.formatter = [](int32_t, const void* v, char* out, size_t capacity) {
            const float f = *static_cast<const float*>(v);
            std::snprintf(out, capacity, f == 2 ? "#hidden" : "W%.0f", static_cast<double>(f));
        };
        // Not used by the switch itself at first; the last test binds it to port 1.
        engine.addParameter("Osc", "Pitch", "Osc Pitch", AM_ParamTypeReal, -12, 12, 0);
        connect();
        knob = make<AM_View_KnobInt>("Rotary Switch");
        knob->connectParameter(0, find("Osc", "Wave"));
        return knob;
    }

    // Y grows downwards, so a toY smaller than fromY is an upward drag and raises the value.
    void drag(float fromY, float toY)
    {
        const float press[2] = {14, fromY};
        const float to[2] = {14, toY};
        knob->handlePress(press, 0);
        knob->handleDrag(to);
        knob->handleRelease(to);
    }

    float engineValue() const { return engine.values[static_cast<size_t>(list)]; }
};

TEST(RotarySwitch, DragStepsInBothModes)
{
    RotaryRig rig;
    AM_View_KnobInt* knob = rig.bound(10);
    rig.drag(100, 60);
    EXPECT_EQ(knob->getValue(), 1) << "constSteps 1, stepSize 40: 40 px a step";
    // The drag starts from the 1 reached above: 1 + 79 / 40 = 2.975, which becomes 3.
    rig.drag(100, 21);
    EXPECT_EQ(knob->getValue(), 3) << "79 px: 1.975 steps, rounded by the engine side";

    RotaryRig small;
    AM_View_KnobInt* four = small.bound(4);
    four->constSteps = 0;
    // With constSteps 0 the 40 pixels of stepSize cover the whole range, so 20 pixels make 2 of
    // the 4 steps.
    small.drag(100, 80);
    EXPECT_EQ(four->getValue(), 2) << "constSteps 0 on 0..4: 10 px a step";
    // 100 pixels are 10 steps from 2, which would give 12.
    small.drag(100, 0);
    EXPECT_EQ(four->getValue(), 4) << "held to the range";
    EXPECT_FLOAT_EQ(small.engineValue(), 4.0f);
}

TEST(RotarySwitch, WheelStepsAndMovesTheDragOrigin)
{
    RotaryRig rig;
    AM_View_KnobInt* knob = rig.bound(10);
    knob->beginWheelGesture();
    knob->mouseWheel(1, 0);
    knob->mouseWheel(1, 0);
    knob->endWheelGesture();
    EXPECT_EQ(knob->getValue(), 2);
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1) << "one step for the run";

    const float press[2] = {14, 100};
    const float to[2] = {14, 60};
    knob->handlePress(press, 0);
    // 40 pixels up from 2 give 3, and the drag stays open for the wheel step that follows.
    knob->handleDrag(to);
    EXPECT_EQ(knob->getValue(), 3);
    // If the wheel left the drag's origin where it was, the held pointer would still stand for 3
    // and the wheel step could be lost again.
    knob->mouseWheel(1, 0);
    EXPECT_EQ(knob->getValue(), 4) << "the origin moved one step, the pointer stayed";
    knob->handleRelease(to);
}

TEST(RotarySwitch, PostsItsOwnInformationTextOnSetsAndHover)
{
    RotaryRig rig;
    // The list is this long so that its upper end lies beyond the entries that get names.
    AM_View_KnobInt* knob = rig.bound(5000);
    knob->mouseWheel(1, 0);
    const AM_ViewSlot* info = rig.viewMan.getViewSlot(0);
    EXPECT_STREQ(info->name, "Osc Wave");
    EXPECT_STREQ(info->text, "W1") << "the entry's name";
    ASSERT_FALSE(rig.viewMan.slotValues.empty());
    // Slot 0 is told 1, the value the switch has just reached.
    EXPECT_EQ(rig.viewMan.slotValues.back(), (std::pair<int32_t, int32_t>{0, 1}));

    knob->constSteps = 0;
    knob->stepSize = 1;
    // One pixel spread over 5000 steps makes 4500 pixels worth 22,500,000 steps, so the value is
    // held at 5000.
    rig.drag(5000, 500); // 4500 px over 1/5000 px a step: the end of the list
    EXPECT_EQ(knob->getValue(), 5000);
    EXPECT_STREQ(info->text, "5000") << "past the names that were made: the number";

    knob->mouseWheel(-1, 0);
    // Overwrites the posted text, so that 4999 can only come from the hover and not from the wheel
    // step before it.
    std::snprintf(rig.viewMan.getViewSlot(0)->text, sizeof info->text, "stale");
    const float at[2] = {14, 14};
    EXPECT_TRUE(knob->mouseEntered(at, at));
    EXPECT_STREQ(info->text, "4999") << "hover posts the same text";

    // A fixed-real parameter has no names: its whole number.
    RotaryRig fixed;
    fixed.engine.addParameter("Env", "Steps", "Env Steps", AM_ParamTypeRealFixed, 0, 8, 3.4f);
    fixed.connect();
    auto* steps = fixed.make<AM_View_KnobInt>("Rotary Switch");
    steps->connectParameter(0, fixed.find("Env", "Steps"));
    // The start value 3.4 has a fraction, but after one step up the text shows a plain 4.
    steps->mouseWheel(1, 0);
    EXPECT_STREQ(fixed.viewMan.getViewSlot(0)->text, "4");
    EXPECT_STREQ(fixed.viewMan.getViewSlot(0)->name, "Env Steps");
}

TEST(RotarySwitch, EntryMenuLimitsHiddenEntriesAndTriggers)
{
    RotaryRig rig;
    AM_View_KnobInt* knob = rig.bound(5);
    const float press[2] = {14, 14};
    // The modifier value 2 makes this press open the entry menu instead of starting a drag.
    knob->handlePress(press, 2);
    knob->handleRelease(press);
    EXPECT_NE(rig.viewMan.findMenuEntry("W3"), -1);
    EXPECT_EQ(rig.viewMan.findMenuEntry("#hidden"), -1);
    // Entry 2 is missing from the menu, but this must not shift the others: choosing W3 sets 3,
    // not the position among the visible entries.
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("W3")));
    EXPECT_EQ(knob->getValue(), 3);
    rig.drag(100, 60);
    EXPECT_EQ(knob->getValue(), 4);
    // Two drags of 40 pixels down take one step each, from 4 over 3 to 2.
    rig.drag(100, 140);
    rig.drag(100, 140);
    EXPECT_EQ(knob->getValue(), 2) << "the hidden entry is reached by dragging";

    // 41 entries (more than 40): still all offered, in the sub-menu of their word.
    RotaryRig wide;
    AM_View_KnobInt* forty = wide.bound(40);
    forty->handlePress(press, 2);
    forty->handleRelease(press);
    EXPECT_NE(wide.viewMan.findMenuEntry("W"), -1) << "the sub-menu of the names' word";
    ASSERT_NE(wide.viewMan.findMenuEntry("W40"), -1);
    ASSERT_TRUE(wide.viewMan.chooseMenuEntry(wide.viewMan.findMenuEntry("W40")));
    EXPECT_EQ(forty->getValue(), 40);

    RotaryRig trig;
    AM_View_KnobInt* trigger = trig.bound(5, 0x80000000u);
    AM_MenuEntry entry;
    // The upper half of the tag holds entry 0 and the lower half the command 23. Entry 0 is
    // already the current value, so an ordinary change check would send nothing.
    entry.tag = 0 * 65536 + 23;
    const size_t before = trig.bridge.callsOf("update").size();
    trigger->handleMenuCommand(press, 0, 1, entry);
    EXPECT_EQ(trig.bridge.callsOf("update").size(), before + 1) << "a trigger entry is sent again";
}

// On a source selector of more than ten values the menu is the product's
// modulation list, in its order and groups, without the values outside the
// parameter's range.
TEST(RotarySwitch, ASourceSelectorOffersTheProductsModulationList)
{
    // The pairs are value and name. LFO 1 (4) stands before Env 1 (2) on purpose, so list order
    // and value order differ.
    OptionListRegistry::addOptionList(
        {{0, "none"}, {-1, "-"}, {4, "LFO 1"}, {2, "Env 1"}, {20, "Far"}, {11, "Key"}}, "ModulationMenu",
        "RotaryTestProduct");
    RotaryRig rig;
    // The list is looked up by the product's name, so this must match the name registered above
    // and be set before the menu opens.
    std::snprintf(rig.viewMan.productRecord.pluginName, sizeof rig.viewMan.productRecord.pluginName, "%s",
                  "RotaryTestProduct");
    // A maximum of 12 gives more than ten values and still leaves out the list's entry 20.
    AM_View_KnobInt* knob = rig.bound(12, AM_ParamFlagSourceSelector);
    const float press[2] = {14, 14};
    knob->handlePress(press, 2);
    knob->handleRelease(press);
    const int32_t lfo = rig.viewMan.findMenuEntry("LFO 1");
    const int32_t env = rig.viewMan.findMenuEntry("Env 1");
    EXPECT_NE(rig.viewMan.findMenuEntry("none"), -1);
    EXPECT_NE(lfo, -1);
    EXPECT_LT(lfo, env) << "the list's order, not the values'";
    EXPECT_EQ(rig.viewMan.findMenuEntry("Far"), -1) << "20 lies outside 0..12";
    EXPECT_EQ(rig.viewMan.findMenuEntry("W4"), -1) << "the list's names, not the formatted values";
    // The formatter calls value 2 "#hidden", yet it can be chosen here because the name comes from
    // the list.
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(env));
    EXPECT_EQ(knob->getValue(), 2);
}

TEST(RotarySwitch, EntryMenuMarksTheCurrentEntryWithoutAskingForAlternates)
{
    RotaryRig rig;
    AM_View_KnobInt* knob = rig.bound(9);
    const float press[2] = {14, 14};
    // W2 is absent from the names because the formatter hides entry 2; W0 and W9 are the two ends
    // of the list.
    expectEntryMenuMarksTheCurrentEntry(rig.viewMan, *knob, press, {"W0", "W3", "W5", "W6", "W9"});
}

TEST(RotarySwitch, FramePositionsFollowTheAngleValues)
{
    RotaryRig rig;
    AM_View_KnobInt* knob = rig.bound(10);
    knob->readLayoutProperty("angleValue1", 0, "10");
    knob->readLayoutProperty("angleValueN", 0, "90");
    // At value 0 the frame is angleValue1 itself, 10 of 100.
    EXPECT_FLOAT_EQ(knob->framePosition(), 0.1f);
    // 1000 pixels at 40 a step are 25 steps, held at 10, so the frame reaches angleValueN.
    rig.drag(1000, 0);
    EXPECT_FLOAT_EQ(knob->framePosition(), 0.9f);
    const std::string script = AM_ControlRig::scriptOf(knob);
    // The script writes stepSize as a whole number and the angle values with two decimals.
    EXPECT_NE(script.find("name='stepSize' id='0' value='40'"), std::string::npos) << script;
    EXPECT_NE(script.find("name='angleValue1' id='0' value='10.00'"), std::string::npos);
}

TEST(RotarySwitch, BadStepSizeRebindingAndNamesEndSoundly)
{
    RotaryRig rig;
    AM_LogCapture log;
    AM_View_KnobInt* knob = rig.bound(4);
    // The pixels per step are worked out from stepSize, so a 0 would end in a division by zero;
    // reading it stores 1 and logs the line.
    knob->readLayoutProperty("stepSize", 0, "0");
    EXPECT_EQ(knob->stepSize, 1);
    EXPECT_NE(log.take().find("stepSize"), std::string::npos);
    knob->constSteps = 0;
    // With constSteps 0 the single pixel of stepSize is shared by 4 steps, so moving 1 pixel runs
    // through the whole range.
    rig.drag(100, 99);
    EXPECT_TRUE(std::isfinite(rig.engineValue()));
    EXPECT_EQ(knob->getValue(), 4) << "1 px over 4 steps: a quarter pixel a step";

    knob->readLayoutProperty("foreGroundBlend", 0, "99");
    // Sets the field directly, so draw meets 99 whatever the reading above made of it. Nothing is
    // compared afterwards; the check is that draw returns.
    knob->foreGroundBlend = 99;
    knob->draw(rig.fixed);

    // Binding the same parameter again builds the names anew. Entry 1 must then read W1, and 9,
    // outside 0..4, falls back to its number.
    knob->connectParameter(0, rig.find("Osc", "Wave")); // the old names are freed
    EXPECT_EQ(knob->valueName(1), "W1");
    EXPECT_EQ(knob->valueName(9), "9");

    // Port 1 has nothing bound yet, so the search must return null rather than the switch's main
    // parameter.
    EXPECT_EQ(knob->findModuleTargetParameter(1, nullptr, nullptr), nullptr);
    knob->connectParameter(1, rig.find("Osc", "Pitch"));
    EXPECT_EQ(knob->findModuleTargetParameter(1, nullptr, nullptr), rig.find("Osc", "Pitch"))
        << "modulation reaches the Mod Target through the switch";
}

} // namespace
