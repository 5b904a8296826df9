// The step recording knob: the step it records into (the engine's next,
// wrapping), the target of a step with its offset and the module guard,
// the first write at a tick, hidden knobs, the last drag at the release,
// its drag sensitivities, its offset menu and script line.

#include "AM_View/Controls/Knobs/AM_View_Rec_Knob.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_LogCapture.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tests a knob that can write its dragged value into a row of step parameters while the engine
// runs. A press with modifier 8 arms it, a tick reads the engine's step and makes the first write,
// and the release applies one last drag and returns it to idle. The target index is the first step
// parameter plus the step number times the offset, and must stay inside the module. The rig
// therefore surrounds the steps with other parameters, and bound() adds all of them before it
// connects the bridge.
struct RecRig : AM_ControlRig {
    AM_View_Rec_Knob* knob = nullptr;
    int32_t recStep = -1;
    int32_t firstStep = -1;

    RecRig() { addType("Rec_Knob", &AM_View_Rec_Knob::create, 28, 28); }

    /// A "Seq" module with `steps` step parameters (after `before` others),
    /// a RecStep meter 0..15 and a knob bound to all four ports.
    AM_View_Rec_Knob* bound(int32_t before, int32_t steps, uint32_t valueFlags = 0)
    {
        // These shift the indexes: three more parameters of the module precede the steps, so the
        // first step lies at before + 3.
        for (int32_t i = 0; i < before; ++i) {
            engine.addParameter("Pad", ("P" + std::to_string(i)).c_str(), "Pad", AM_ParamTypeReal, 0, 1, 0);
        }
        engine.addParameter("Seq", "Amount", "Seq Amount", AM_ParamTypeReal, 0, 10, 5, valueFlags);
        engine.addParameter("Seq", "Mode", "Seq Mode", AM_ParamTypeInteger, 0, 2, 0);
        recStep = engine.addParameter("Seq", "RecStep", "Seq RecStep", AM_ParamTypeMeter, 0, 15, 0);
        for (int32_t i = 0; i < steps; ++i) {
            // The steps start at 7, so a recorded 0 cannot be confused with a step's existing
            // value.
            const int32_t index = engine.addParameter("Seq", ("S" + std::to_string(i)).c_str(), "Step",
                                                      AM_ParamTypeReal, -50, 50, 7);
            if (i == 0) {
                firstStep = index;
            }
        }
        // A parameter of another module directly after the last step, the one a target running too
        // far would hit first.
        engine.addParameter("Next", "Other", "Next Other", AM_ParamTypeReal, 0, 1, 0);
        connect();
        knob = make<AM_View_Rec_Knob>("Rec_Knob");
        knob->connectParameter(0, find("Seq", "Amount"));
        knob->connectParameter(1, find("Seq", "Mode"));
        // Only the first step is bound; the others are reached by counting on from its index.
        knob->connectParameter(2, find("Seq", "S0"));
        knob->connectParameter(3, find("Seq", "RecStep"));
        return knob;
    }

    void setEngineStep(float s) { engine.values[static_cast<size_t>(recStep)] = s; }

    std::vector<AM_FakeBridge::Call> writes() const { return bridge.callsOf("update"); }
};

TEST(RecKnob, RecordsIntoTheEngineNextStepAndWraps)
{
    RecRig rig;
    AM_View_Rec_Knob* knob = rig.bound(0, 16);
    knob->recParamOffset = 1;
    rig.setEngineStep(3);
    const float press[2] = {14, 14};
    knob->handlePress(press, 8);
    // Drops whatever the press itself wrote, so the counts below cover the ticks alone.
    rig.bridge.calls.clear();
    AM_ControlRig::tick(knob);
    EXPECT_EQ(knob->getStep(), 4);
    ASSERT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(rig.writes()[0].index, rig.firstStep + 4);
    EXPECT_FLOAT_EQ(rig.writes()[0].value, 0.0f) << "a recording starts from 0, not the step's value";

    // The next step after 15 would be 16, beyond the sixteen steps, so recording continues at step
    // 0.
    rig.setEngineStep(15);
    AM_ControlRig::tick(knob);
    EXPECT_EQ(knob->getStep(), 0);
    EXPECT_EQ(rig.writes().back().index, rig.firstStep);

    AM_ControlRig::tick(knob);
    EXPECT_EQ(rig.writes().size(), 2u) << "the same step and value are not written again";

    const float release[2] = {14, 4};
    knob->handleRelease(release);
    // No drag event came before the release, so the 5 can only stem from the release position
    // itself.
    EXPECT_FLOAT_EQ(rig.writes().back().value, 5.0f) << "the release is applied as a last drag (10 px x 0.5)";
    EXPECT_EQ(knob->getRecordingState(), AM_View_Rec_Knob::IDLE);
}

TEST(RecKnob, OffsetsTargetsAndTheModuleGuard)
{
    RecRig rig;
    // With 97 parameters in front and three of the module's own, the steps occupy 100 to 112.
    AM_View_Rec_Knob* knob = rig.bound(100 - 3, 13);
    ASSERT_EQ(rig.firstStep, 100);
    knob->readLayoutProperty("recParamOffset", 0, "4");
    rig.setEngineStep(2);
    const float press[2] = {14, 14};
    knob->handlePress(press, 8);
    AM_ControlRig::tick(knob);
    // The target is 100 + 3 x 4 = 112, the very last step, so this also shows that the guard lets
    // the end of the module through.
    EXPECT_EQ(rig.writes().back().index, 112) << "step 3 with offset 4 from parameter 100";
    knob->handleRelease(press);

    AM_LogCapture log;
    // The next step is 14 and its target 100 + 14 x 4 = 156, while the module ends at 112.
    rig.setEngineStep(13);
    knob->handlePress(press, 8);
    const size_t before = rig.writes().size();
    // Three ticks and a drag each meet the bad target, which gives the message four chances to
    // repeat.
    AM_ControlRig::tick(knob, 3);
    const float moved[2] = {14, 0};
    knob->handleDrag(moved);
    EXPECT_EQ(rig.writes().size(), before) << "step 14 x 4 is beyond the module";
    const std::string text = log.take();
    EXPECT_NE(text.find("not of the module"), std::string::npos);
    // The first and the last occurrence are at the same place only if the text appears once.
    EXPECT_EQ(text.find("not of the module"), text.rfind("not of the module")) << "logged once per recording";
    knob->handleRelease(moved);

    knob->readLayoutProperty("recParamOffset", 0, "40");
    EXPECT_EQ(knob->recParamOffset, 16);
    EXPECT_NE(log.take().find("outside 0..16"), std::string::npos);
}

TEST(RecKnob, HiddenKnobRecordsNothingAndPlainDragsEditTheValue)
{
    RecRig rig;
    AM_View_Rec_Knob* knob = rig.bound(0, 4);
    knob->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    const float press[2] = {14, 14};
    knob->handlePress(press, 8);
    AM_ControlRig::tick(knob, 3);
    const float moved[2] = {14, 0};
    knob->handleDrag(moved);
    // Ticks and a drag have passed, yet the state has not moved on from armed, because the first
    // write never took place.
    EXPECT_EQ(knob->getRecordingState(), AM_View_Rec_Knob::ARMED);
    for (const auto& call : rig.writes()) {
        EXPECT_NE(call.index, rig.firstStep) << "a hidden knob stays armed and writes nothing";
    }
    knob->handleRelease(moved);
    // Shown again only after the release, so the pending recording ends while the knob is still
    // hidden.
    knob->setVisible(true, AM_ViewControl::ALL_LAYERS, false);

    struct SensitivityCase {
        uint32_t flags;
        float perPixel;
    };
    // The range is 0..10 in both cases; the value flag alone changes the drag from 0.5 to 0.1 per
    // pixel. Ten pixels lead from 5 to 6 with the flag and to 10 without it.
    for (const SensitivityCase c : {SensitivityCase{0x1, 0.1f}, SensitivityCase{0, 0.5f}}) {
        RecRig each;
        AM_View_Rec_Knob* k = each.bound(0, 1, c.flags);
        const float start[2] = {14, 14};
        const float to[2] = {14, 4};
        k->handlePress(start, 0);
        k->handleDrag(to);
        k->handleRelease(to);
        EXPECT_FLOAT_EQ(k->getValue(), 5.0f + 10 * c.perPixel) << c.flags;
        const float down[2] = {14, 24};
        // The Shift drag starts from the value just reached and goes 10 px down, which takes off
        // 0.1: 6 becomes 5.9 and 10 becomes 9.9.
        k->handlePress(start, 1);
        k->handleDrag(down);
        k->handleRelease(down);
        EXPECT_FLOAT_EQ(k->getValue(), 5.0f + 10 * c.perPixel - 0.1f) << "Shift: 0.01 a pixel";
        EXPECT_FALSE(k->handlePress(start, 4)) << "Super resets and starts no drag";
        // This release lies 10 px above the press. As a release normally counts as a last drag, it
        // would move the value if the refused press had left a drag open.
        k->handleRelease(to);
        EXPECT_FLOAT_EQ(k->getValue(), 5.0f) << "a release after a refused press drags nothing";
    }
}

TEST(RecKnob, OffsetMenuWritesTheScriptLine)
{
    RecRig rig;
    AM_View_Rec_Knob* knob = rig.bound(0, 2);
    const float at[2] = {14, 14};
    knob->buildEditMenu(at, true);
    const int32_t item = rig.viewMan.findMenuEntry("Param +3");
    ASSERT_NE(item, -1);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(item));
    EXPECT_EQ(knob->recParamOffset, 3);
    // The offset chosen in the menu has to be written out under the same property name that a
    // layout is read with.
    EXPECT_NE(AM_ControlRig::scriptOf(knob).find("name='recParamOffset' id='0' value='3'"), std::string::npos);

    AM_MenuEntry entry;
    // The high word of the tag selects the command and the low word holds the 5; with 200 there,
    // the choice must not be written to the mode parameter on port 1.
    entry.tag = 200 * 65536 + 5;
    const size_t before = rig.writes().size();
    knob->handleMenuCommand(at, 0, 1, entry);
    EXPECT_EQ(rig.writes().size(), before) << "high word 200 leaves port 1";
}

} // namespace
