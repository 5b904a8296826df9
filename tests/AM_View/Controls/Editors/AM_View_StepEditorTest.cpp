// The step editor over the fake bridge: its defaults, the step count from
// "NumSteps" and the block size, refused blocks, arriving values, presses,
// drags, lines, the bar style's lock on the current step, the selection
// rules, the wave display, hover read-outs, one undo step per gesture that
// gives back all 512 bytes, and inputs beyond every limit staying inside
// the arrays.

#include "AM_View/Controls/Editors/AM_StepEditorRig.h"
#include "AM_View/support/AM_LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Rig = AM_StepEditorRig;
using Editor = AM_View_StepEditor;

// Each value is worked out from its index and not by adding up, so rounding errors do not grow
// along the pattern. The count must not be negative, since it is cast to an unsigned size.
std::vector<float> ramp(int32_t count, float first, float step)
{
    std::vector<float> values(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        values[static_cast<size_t>(i)] = first + step * static_cast<float>(i);
    }
    return values;
}

TEST(StepEditor, ANewControlHasItsDefaultsAndARandomPattern)
{
    // Sets a mode other than the default first; otherwise the check for Erase below would pass
    // even if a new control left the mode alone.
    Editor::setAltDrawMode(Editor::ALT_WARP);
    // The second argument leaves the rig unbound, so the pattern seen here is the control's own
    // and not one that arrived from the engine.
    Rig rig(Rig::Setup{}, false);
    Editor* e = rig.editor;
    EXPECT_STREQ(e->getTypeName(), "GenericStep");
    EXPECT_EQ(e->getNumSteps(), 16);
    EXPECT_EQ(e->getStepMode(), Editor::BARS);
    EXPECT_EQ(e->getMeterStep(), -1) << "no current step before a tick";
    EXPECT_EQ(Editor::getAltDrawMode(), Editor::ALT_ERASE) << "every new control resets the mode";
    EXPECT_FLOAT_EQ(e->lineWidth, 1.0f);
    EXPECT_FLOAT_EQ(e->dotSize, 5.0f);
    EXPECT_EQ(e->dotShape, 0);
    EXPECT_FALSE(e->hasSelection());
    // 2u - 1 of the process-wide generator's first draws.
    const float first[] = {-0.009159f, -0.422462f, 0.252050f, -0.195815f};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(e->getSteps()[static_cast<size_t>(i)], first[i], 1e-6f) << i;
    }
    for (float v : e->getSteps()) {
        // A draw u from 0 up to but not including 1 makes 2u - 1 reach -1 but never 1, hence the
        // two different comparisons.
        EXPECT_TRUE(v >= -1.0f && v < 1.0f);
    }
    PropertyEntry rows[4];
    ASSERT_EQ(e->getPropertyNames(rows), 3);
    EXPECT_STREQ(rows[2].name, "dot shape");
    EXPECT_STREQ(rows[2].choices[1], "circle");

    // Unbound, it refuses presses (no menu either) and shows the wave display.
    EXPECT_FALSE(rig.press(3, 0));
    EXPECT_FALSE(rig.press(3, 0, AM_InputModifier::CONTEXT));
    EXPECT_TRUE(rig.viewMan.menuRuns.empty());
    // The newest bar of the wave display is drawn in the dot colour, so the slot is filled before
    // drawing.
    e->setColourSlot(rig.colour("dot", 0xFFFFFFFF), Editor::DOT);
    AM_ShapeRecordingContext context;
    e->draw(context);
    // A fatal check, because the next line reads the second entry.
    ASSERT_EQ(context.lines.size(), 2u) << "the zero line and the wave's bar";
    EXPECT_FLOAT_EQ(context.lines[1].width, 2.0f);
    EXPECT_TRUE(context.fills.empty()) << "no step markers";
}

TEST(StepEditor, TheStepCountComesFromNumStepsOrTheBlock)
{
    struct Case {
        const char* what;
        float blockBytes;
        float numMaximum; // -1: no "NumSteps"
        float numValue;
        int32_t expected;
        bool index;
    };
    // Only a maximum of exactly 17 makes the value an index; 16, 32 and 1000 leave it a plain
    // count. An index is held to 0 .. 17, so -3 gives the table's first entry, 2 steps, and 40 its
    // last, 128. A count is held to 1 .. 128. Without "NumSteps" the block decides, at four bytes
    // a step: 256 bytes are 64 steps.
    const Case cases[] = {
        {"index 11", 512, 17, 11, 16, true},
        {"index 17", 512, 17, 17, 128, true},
        {"index past the table", 512, 17, 40, 128, true},
        {"negative index", 512, 17, -3, 2, true},
        {"count, maximum 32", 512, 32, 32, 32, false},
        {"count, maximum 16", 512, 16, 12, 12, false},
        {"count above 128", 512, 1000, 500, 128, false},
        {"count 0", 512, 32, 0, 1, false},
        {"a 256-byte block", 256, -1, 0, 64, false},
        {"a 4-byte block", 4, -1, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig::Setup setup;
        setup.blockBytes = c.blockBytes;
        setup.numMaximum = c.numMaximum;
        setup.numValue = c.numValue;
        Rig rig(setup);
        EXPECT_EQ(rig.editor->getNumSteps(), c.expected);
        EXPECT_EQ(rig.editor->isLengthIndex(), c.index);
    }
    // An index that arrives later goes through the table too.
    Rig::Setup setup;
    setup.numMaximum = 17;
    Rig rig(setup);
    // Read as a plain count this would show 13 steps.
    rig.setValue(rig.num, 13);
    EXPECT_EQ(rig.editor->getNumSteps(), 32);
}

TEST(StepEditor, ABlockBeyondItsLimitsIsRefusedWithALine)
{
    // The accepted sizes are whole floats from 4 to 512 bytes. 1024 and 516 are too long, although
    // both divide by 4; 6 holds a float and a half, 2 not even one, and 0 nothing.
    for (float bytes : {1024.0f, 516.0f, 6.0f, 2.0f, 0.0f}) {
        SCOPED_TRACE(bytes);
        Rig::Setup setup;
        setup.blockBytes = bytes;
        setup.numMaximum = -1;
        // The capture has to exist before the rig, since the line is logged while the rig binds
        // its parameters.
        AM_LogCapture log;
        Rig rig(setup);
        EXPECT_EQ(rig.editor->getPortParameter(Editor::PORT_STEPS), nullptr) << "left unconnected";
        // With no block and no "NumSteps" to go by, the count stays at the default of 16.
        EXPECT_EQ(rig.editor->getNumSteps(), 16);
        EXPECT_NE(log.take().find("step block Steps"), std::string::npos);
        EXPECT_FALSE(rig.press(2, 0));
    }
}

TEST(StepEditor, ArrivingValuesAreClampedAndOnlyTheBlockIsCopied)
{
    Rig::Setup setup;
    // One value for each way to be out of range: above 1, below -1 and not a number, which becomes
    // 0. The list stops after five values, so the sixth entry shows what an absent one becomes.
    setup.engineSteps = {1.5f, -2.0f, 0.25f, std::numeric_limits<float>::quiet_NaN(), 1.0f};
    Rig rig(setup);
    const std::vector<float> expected = {1.0f, -1.0f, 0.25f, 0.0f, 1.0f, 0.0f};
    const std::vector<float> shown = rig.shown();
    EXPECT_EQ(std::vector<float>(shown.begin(), shown.begin() + 6), expected);

    // A 64-byte block fills 16 entries; the rest keep the random pattern.
    Rig::Setup small;
    small.blockBytes = 64;
    small.numMaximum = -1;
    small.engineSteps = std::vector<float>(16, 0.5f);
    Rig other(small, false);
    // Read before the binding, because the value is random and can only be compared with itself.
    const float kept = other.editor->getSteps()[16];
    other.bindAll();
    // 64 bytes hold 16 floats, so entry 15 is the last one copied and entry 16 the first that must
    // keep its random value.
    EXPECT_EQ(other.editor->getSteps()[15], 0.5f);
    EXPECT_EQ(other.editor->getSteps()[16], kept);
}

TEST(StepEditor, APlainPressSetsTheStepAndReadsItOut)
{
    Rig::Setup setup;
    // The pressed step has to hold something other than the pressed value; a press that changes
    // nothing sends nothing.
    setup.engineSteps = {0.5f, 0.5f, 0.0f, 0.5f};
    Rig rig(setup);
    ASSERT_TRUE(rig.press(3, 0));
    // Checked before the release: the value goes out with the press itself, and all 512 bytes go
    // with it although one step has changed.
    ASSERT_EQ(rig.blockWrites().size(), 1u) << "sent at once";
    EXPECT_EQ(rig.blockWrites()[0].text.size(), 512u) << "the whole block";
    EXPECT_EQ(rig.engineSteps()[3], 0.0f);
    EXPECT_EQ(rig.engineSteps()[1], 0.5f);
    EXPECT_STREQ(rig.viewMan.slots[0].name, "Step Value");
    // The read-out counts steps from 1 and shows the value times 100 with two decimals, so index 3
    // at 0 reads "#4=0.00".
    EXPECT_STREQ(rig.viewMan.slots[0].text, "#4=0.00");
    rig.release(3, 0);

    // A press on a step that holds the value already sends nothing.
    rig.bridge.calls.clear();
    ASSERT_TRUE(rig.press(3, 0));
    EXPECT_TRUE(rig.blockWrites().empty());
    rig.release(3, 0);
    EXPECT_STREQ(rig.viewMan.slots[0].text, "#4=0.00");

    // The read-out of a value: 0.5 on the third step.
    ASSERT_TRUE(rig.press(2, 0.5f));
    EXPECT_STREQ(rig.viewMan.slots[0].text, "#3=50.00");
    rig.release(2, 0.5f);
}

TEST(StepEditor, AQuickDragFillsEveryStepOnTheWay)
{
    Rig rig;
    // A single move jumps over seven steps, and those the pointer never touched must be filled
    // from the line between the two points.
    rig.gesture({{2, 0.2f}, {9, -0.5f}});
    const std::vector<float> after = rig.engineSteps();
    for (int32_t k = 0; k < 16; ++k) {
        // The line falls by 0.7 over 7 steps, 0.1 a step: step 5 gets 0.2 - 0.3 = -0.1. Steps
        // outside 2 .. 9 keep their 0.
        const float expected = k >= 2 && k <= 9 ? 0.2f + (-0.7f) * static_cast<float>(k - 2) / 7.0f : 0.0f;
        EXPECT_NEAR(after[static_cast<size_t>(k)], expected, 1e-5f) << k;
    }
    // Back to the left in one step and above the plot: each step is held to
    // -1 .. 1 and the stroke goes on from the held value (1, 0.5, 0, ... -1).
    rig.gesture({{10, 0.0f}, {4, 3.0f}});
    const std::vector<float> held = rig.engineSteps();
    EXPECT_EQ(held[4], 1.0f);
    EXPECT_NEAR(held[5], 0.5f, 1e-6f);
    EXPECT_NEAR(held[6], 0.0f, 1e-6f);
    // The slope is 3 / 6 = 0.5 a step, but it is counted from the held 1 at step 4: 0.5 at step 5,
    // 0 at 6, -0.5 at 7, -1 at 8 and held there. So step 10 ends at -1, although the press was
    // made at 0.
    EXPECT_EQ(held[10], -1.0f);
}

TEST(StepEditor, TheBarStyleLocksAPressNearTheCurrentStep)
{
    struct Case {
        const char* what;
        float numValue; // 16 steps of 10 pixels, 32 of 5
        float pressStep;
        float pressValue;
        bool locks;
    };
    // The current step is 10 and holds 0.3. With narrow bars a press near it locks if its value is
    // near too: 2 steps or 10 pixels away at 0.5 does, 5 steps away does not, and neither does a
    // value 0.6 off. With wide bars only a press on the step itself locks, there at any value.
    const Case cases[] = {
        {"narrow, 2 steps away, near its value", 32, 12, 0.5f, true},
        {"narrow, 5 steps away", 32, 15, 0.3f, false},
        {"narrow, far from its value", 32, 11, -0.3f, false},
        {"wide, on it", 16, 10, -0.8f, true},
        {"wide, next to it", 16, 11, 0.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig::Setup setup;
        setup.numValue = c.numValue;
        setup.engineSteps = std::vector<float>(32, 0.3f);
        Rig rig(setup);
        rig.setValue(rig.mode, Editor::BARS);
        rig.setValue(rig.meter, 10.5f);
        // The meter is polled by the timer, so without a tick the editor would still have no
        // current step. The position 10.5 is cut down to step 10.
        Rig::tick(rig.editor);
        ASSERT_EQ(rig.editor->getMeterStep(), 10);
        ASSERT_TRUE(rig.press(c.pressStep, c.pressValue));
        EXPECT_EQ(rig.editor->getLockedStep(), c.locks ? 10 : -1);
        // Six steps to the right, so that an unlocked drag must cross the step three past the
        // press. That step tells the two cases apart: it keeps 0.3 under a lock and changes
        // without one.
        rig.dragTo(c.pressStep + 6, -0.4f);
        rig.release(c.pressStep + 6, -0.4f);
        const std::vector<float> after = rig.engineSteps();
        if (c.locks) {
            EXPECT_NEAR(after[10], -0.4f, 1e-6f) << "the drag stays on the current step";
            EXPECT_EQ(after[static_cast<size_t>(c.pressStep) + 3], 0.3f);
        } else {
            EXPECT_NE(after[static_cast<size_t>(c.pressStep) + 3], 0.3f);
        }
    }
}

TEST(StepEditor, ASuperLineRestoresTheStepsItLeaves)
{
    Rig::Setup setup;
    // The values all differ, from -0.75 to 0.75, so a step restored from the wrong place would be
    // noticed.
    setup.engineSteps = ramp(16, -0.75f, 0.1f);
    Rig rig(setup);
    const std::vector<float> before = rig.engineSteps();
    ASSERT_TRUE(rig.press(4, 0.8f, AM_InputModifier::SUPER));
    // The line falls by 1.6 over 8 steps, 0.2 a step, and passes 0 at step 8.
    rig.dragTo(12, -0.8f);
    for (int32_t k = 4; k <= 12; ++k) {
        EXPECT_NEAR(rig.shown()[static_cast<size_t>(k)], 0.8f - 1.6f * static_cast<float>(k - 4) / 8.0f, 1e-5f) << k;
    }
    // Pulls the end back from 12 to 8. Steps 9 to 12 were overwritten a moment ago and must now
    // show their old values again.
    rig.dragTo(8, 0.0f);
    rig.release(8, 0.0f);
    const std::vector<float> after = rig.engineSteps();
    for (int32_t k = 0; k < 16; ++k) {
        const size_t i = static_cast<size_t>(k);
        if (k >= 4 && k <= 8) {
            EXPECT_NEAR(after[i], 0.8f - 0.8f * static_cast<float>(k - 4) / 4.0f, 1e-5f) << k;
        } else {
            // Compared exactly, since these steps are put back from a copy and not worked out
            // anew.
            EXPECT_EQ(after[i], before[i]) << "step " << k << " from the snapshot";
        }
    }
}

TEST(StepEditor, SelectionRules)
{
    Rig rig;
    // A Shift drag selects 2 .. 5; a plain drag across 0 .. 7 reaches only them.
    rig.gesture({{2, 0}, {5, 0}}, AM_InputModifier::SHIFT);
    ASSERT_TRUE(rig.editor->hasSelection());
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(rig.editor->isStepSelected(k), k >= 2 && k <= 5) << k;
    }
    // The press lands on step 0, which is not selected. It must neither write there nor end the
    // selection, because the drag goes on to other steps.
    rig.gesture({{0, 0.5f}, {7, 0.5f}});
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(rig.engineSteps()[static_cast<size_t>(k)], k >= 2 && k <= 5 ? 0.5f : 0.0f) << k;
    }
    EXPECT_TRUE(rig.editor->hasSelection()) << "a press dragged onto another step keeps it";

    // A press and release on one unselected step ends it and changes nothing.
    rig.bridge.calls.clear();
    rig.gesture({{9, 0.9f}});
    EXPECT_FALSE(rig.editor->hasSelection());
    EXPECT_EQ(rig.engineSteps()[9], 0.0f);
    EXPECT_TRUE(rig.editor->isStepSelected(3)) << "the flags outlive the selection";

    // A Shift press starts a new one; a Shift drag from a selected step
    // deselects, and the last flag gone ends the selection.
    rig.gesture({{6, 0}, {8, 0}}, AM_InputModifier::SHIFT);
    // The selection had ended at the click on step 9, so the Shift press on 6 clears the old flags
    // 2 .. 5 before it sets its own.
    EXPECT_FALSE(rig.editor->isStepSelected(3));
    // Step 7 is selected, so this drag takes flags away: 7 and 8 go, 9 had none, and only 6 is
    // left.
    rig.gesture({{7, 0}, {9, 0}}, AM_InputModifier::SHIFT);
    EXPECT_TRUE(rig.editor->hasSelection());
    EXPECT_TRUE(rig.editor->isStepSelected(6));
    // Removes the last flag, and with it the selection itself.
    rig.gesture({{6, 0}}, AM_InputModifier::SHIFT);
    EXPECT_FALSE(rig.editor->hasSelection());

    // A first gesture of a single Shift click keeps the selection it began.
    Rig fresh;
    // The same click both begins the selection and sets its first flag; the release must not take
    // it for the click that ends one.
    fresh.gesture({{4, 0}}, AM_InputModifier::SHIFT);
    EXPECT_TRUE(fresh.editor->hasSelection());
    EXPECT_TRUE(fresh.editor->isStepSelected(4));
}

TEST(StepEditor, TheTimerPollsTheCurrentStepAndTheWave)
{
    Rig::Setup setup;
    setup.wave = true;
    Rig rig(setup);
    // The position is cut down to a whole step, so 3.9 is step 3. 16 is within the parameter's
    // range but past the 16 shown steps, so it marks none, as do -1 and a value that is not a
    // number. 200, above the range, comes out as step 0.
    struct Case {
        float meter;
        int32_t step;
    };
    // 16 shown steps; the meter parameter runs 0 .. 127.
    const Case cases[] = {{3.9f, 3}, {15.0f, 15}, {16.0f, -1}, {200.0f, 0}, {-1.0f, -1},
                          {std::numeric_limits<float>::quiet_NaN(), -1}};
    for (const Case& c : cases) {
        rig.setValue(rig.meter, c.meter);
        Rig::tick(rig.editor);
        EXPECT_EQ(rig.editor->getMeterStep(), c.step) << c.meter;
    }
    // The last case has already been ticked, so nothing changes any more and five further ticks
    // must leave the count of redraws alone.
    const int32_t before = rig.viewMan.invalidations;
    Rig::tick(rig.editor, 5);
    EXPECT_EQ(rig.viewMan.invalidations, before) << "an idle tick asks for no redraw";

    // "WaveMode" 0: the wave display, no presses.
    rig.setValue(rig.waveMode, 0);
    rig.setValue(rig.meter, 0.25f);
    rig.setValue(rig.waveValue, 1.5f);
    Rig::tick(rig.editor);
    EXPECT_EQ(rig.editor->getWaveMode(), 0);
    EXPECT_FLOAT_EQ(rig.editor->getWaveX(), 0.25f);
    EXPECT_FLOAT_EQ(rig.editor->getWaveY(), 1.5f);
    EXPECT_FALSE(rig.press(2, 0));
    const int32_t still = rig.viewMan.invalidations;
    // A move of 0.0015 from 0.25, just under the limit of 0.002.
    rig.setValue(rig.meter, 0.2515f);
    Rig::tick(rig.editor);
    EXPECT_EQ(rig.viewMan.invalidations, still) << "moves of 0.002 or less are not redrawn";
}

TEST(StepEditor, TheWaveDisplayFadesItsTrail)
{
    Rig::Setup setup;
    setup.wave = true;
    Rig rig(setup);
    rig.editor->setColourSlot(rig.colour("dot", 0xFFFFFFFF), Editor::DOT);
    rig.setValue(rig.waveMode, 0);
    rig.setValue(rig.waveValue, 1.0f);
    AM_ShapeRecordingContext context;
    // More frames than the trail keeps: of the ten positions only the last eight are drawn, the
    // newest and seven older ones.
    for (int32_t frame = 0; frame < 10; ++frame) {
        rig.setValue(rig.meter, 0.05f * static_cast<float>(frame + 1));
        // The tick takes the new position into the trail, so it must come before the draw.
        Rig::tick(rig.editor);
        // Each draw adds to the recorded lines; clearing them first leaves just the final frame to
        // be checked.
        context.lines.clear();
        rig.editor->draw(context);
    }
    // The zero line, seven fading bars, then the newest in full colour.
    ASSERT_EQ(context.lines.size(), 9u);
    float alpha = 1.0f;
    for (size_t k = 1; k <= 7; ++k) {
        alpha *= 0.7f;
        // The lowest byte of the colour is its alpha. It shrinks by 0.7 from bar to bar, from
        // 178.5 for the first to about 21 for the seventh; the tolerance of 1 covers the rounding
        // to whole numbers.
        EXPECT_NEAR(static_cast<float>(context.lines[k].rgba & 0xFF), 255.0f * alpha, 1.0f) << k;
        // The trail runs from younger to older: bar 1 is the frame before the newest, at 0.45,
        // which is x = 2.5 + 165 * 0.45 = 76.75.
        EXPECT_NEAR(context.lines[k].a.x, 2.5f + 165.0f * 0.05f * static_cast<float>(10 - k), 1e-3f) << k;
    }
    const AM_ShapeRecordingContext::Line& newest = context.lines.back();
    EXPECT_EQ(newest.rgba, 0xFFFFFFFFu);
    // WaveVal runs -2 .. 2: zero at 2.5 + 105 / 2, the value 1 a quarter of 105 above.
    EXPECT_FLOAT_EQ(newest.a.y, 55.0f);
    EXPECT_FLOAT_EQ(newest.b.y, 55.0f - 26.25f);
}

TEST(StepEditor, HoverReadsOutTheStepAndExitClearsIt)
{
    Rig::Setup setup;
    // Step 5 holds 5 * 0.05 = 0.25, which reads out as "#6=25.00".
    setup.engineSteps = ramp(16, 0.0f, 0.05f);
    Rig rig(setup);
    const auto p = rig.at(5, 0);
    EXPECT_TRUE(rig.editor->mouseEntered(p.data(), p.data()));
    EXPECT_EQ(rig.editor->getHoverStep(), 5);
    EXPECT_STREQ(rig.viewMan.slots[0].text, "#6=25.00");
    // Far to the right of the plot; without a limit this x would give a step past the end of the
    // pattern.
    const float far[2] = {900, 10};
    rig.editor->mouseMovedInside(p.data(), far);
    EXPECT_EQ(rig.editor->getHoverStep(), 15) << "held to the last step";
    rig.editor->mouseExited(far, far);
    EXPECT_EQ(rig.editor->getHoverStep(), -1);
}

TEST(StepEditor, EachGestureIsOneUndoStepThatGivesBackEveryByte)
{
    Rig::Setup setup;
    // The increment is 1/128, which a float holds exactly, so entry 127 is exactly 127/128. The
    // leading 0.0 is four zero bytes: anything that took the block for a string ending at the
    // first zero would lose all of it.
    setup.engineSteps = ramp(128, 0.0f, 0.0078125f); // step 0 holds 0.0
    Rig rig(setup);
    const std::string original = rig.engine.texts[static_cast<size_t>(rig.steps)];
    // Two moves between press and release, and still one undo step is expected for the whole
    // gesture.
    rig.gesture({{0, 0.9f}, {3, -0.9f}, {6, 0.1f}});
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    rig.gesture({{8, 0.0f}, {12, 0.5f}}, AM_InputModifier::SUPER);
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 2);
    rig.viewMan.undoHistory.undo();
    rig.viewMan.undoHistory.undo();
    // Two undos for two gestures lead back to the first state, compared as raw bytes so that the
    // 112 entries past the shown steps count as well.
    EXPECT_EQ(rig.engine.texts[static_cast<size_t>(rig.steps)], original) << "all 512 bytes";
    EXPECT_EQ(rig.shown()[0], 0.0f);
    EXPECT_FLOAT_EQ(rig.shown()[127], 127 * 0.0078125f);
    rig.viewMan.undoHistory.redo();
    // One redo brings back the first gesture alone, whose press had set step 0 to 0.9.
    EXPECT_FLOAT_EQ(rig.engineSteps()[0], 0.9f);
}

TEST(StepEditor, InputsBeyondTheLimitsStayInsideTheArrays)
{
    // 128 steps on a plot 40 pixels wide: every step keeps a pixel.
    Rig::Setup setup;
    setup.numValue = 128;
    setup.numMaximum = 200;
    Rig rig(setup);
    float* b = rig.editor->getBounds();
    // Writes the width straight into the control's bounds. 40 pixels for 128 steps would be about
    // 0.3 pixels each, so the step width has to be held at 1 and the last steps lie beyond the
    // plot.
    b[2] = 50;
    EXPECT_EQ(rig.editor->getStepWidth(), 1.0f);
    EXPECT_EQ(rig.editor->getNumSteps(), 128);
    const float huge = 1e30f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Points far to both sides, one that is not a number, one far off in height and one near the
    // right edge. Each serves as a press and as a drag target, under each modifier and Alt-Draw
    // mode.
    const float points[][2] = {{huge, 50}, {-huge, 50}, {nan, nan}, {1000, -huge}, {45, 50}};
    for (int32_t modifiers : {0, AM_InputModifier::SUPER, AM_InputModifier::CONTROL, AM_InputModifier::SHIFT}) {
        for (int32_t mode = Editor::ALT_ERASE; mode <= Editor::ALT_FINE; ++mode) {
            Editor::setAltDrawMode(mode);
            for (const auto& from : points) {
                ASSERT_TRUE(rig.editor->handlePress(from, modifiers));
                for (const auto& to : points) {
                    rig.editor->handleDrag(to);
                }
                // Ends every gesture before the next press, so that no stroke carries over into
                // another mode.
                rig.editor->handleRelease(from);
            }
        }
    }
    for (float v : rig.shown()) {
        // Also catches a value that is not a number, because both comparisons are then false.
        EXPECT_TRUE(v >= -1.0f && v <= 1.0f);
    }
    // Counts beyond any limit are held; a current step past the steps marks none.
    rig.setValue(rig.num, 1e9f);
    EXPECT_EQ(rig.editor->getNumSteps(), 128);
    rig.setValue(rig.num, -1e9f);
    EXPECT_EQ(rig.editor->getNumSteps(), 1);
    // One step is shown after the negative count, so position 5 is past the end.
    rig.setValue(rig.meter, 5.0f);
    Rig::tick(rig.editor);
    EXPECT_EQ(rig.editor->getMeterStep(), -1);
    for (int32_t style : {0, 1, 2}) {
        rig.setValue(rig.mode, static_cast<float>(style));
        for (int32_t slot = 0; slot < 8; ++slot) {
            rig.editor->setColourSlot(rig.colour("any", 0x808080FF), slot);
        }
        AM_ShapeRecordingContext context;
        // Nothing is compared here: drawing each style with all colour slots filled and a single
        // step only has to come through without a fault.
        rig.editor->draw(context);
    }
}

} // namespace

namespace {

TEST(StepEditor, InspectorRowsAreItsOnlyScriptKeys)
{
    Rig rig;
    EXPECT_EQ(AM_ControlRig::scriptOf(rig.editor).find("name='line width'"), std::string::npos) << "defaults unwritten";
    struct Case {
        const char* key;
        const char* value;
        float lineWidth;
        float dotSize;
        int32_t dotShape;
    };
    // A row changes one property and expects the others at their defaults. The dot shape is taken
    // by name or by number; a number outside the choices, 7, and an unknown name, "round", both
    // give shape 0.
    const Case cases[] = {
        {"line width", "2.5", 2.5f, 5.0f, 0}, {"dot size", "12", 1.0f, 12.0f, 0}, {"dot shape", "circle", 1.0f, 5.0f, 1},
        {"dot shape", "1", 1.0f, 5.0f, 1},    {"dot shape", "7", 1.0f, 5.0f, 0},  {"dot shape", "round", 1.0f, 5.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // A new control for each row, so that a value read in one case cannot show up in the next.
        auto* e = rig.make<Editor>("GenericStep");
        e->readLayoutProperty(c.key, 0, c.value);
        EXPECT_FLOAT_EQ(e->lineWidth, c.lineWidth);
        EXPECT_FLOAT_EQ(e->dotSize, c.dotSize);
        EXPECT_EQ(e->dotShape, c.dotShape);
    }
    rig.editor->lineWidth = 2.5f;
    rig.editor->dotShape = 1;
    const std::string script = AM_ControlRig::scriptOf(rig.editor);
    // Only values that differ from the default are written. Numbers get two decimals, and the dot
    // shape is written by its name, which the reader above accepts.
    EXPECT_NE(script.find("name='line width' id='0' value='2.50'"), std::string::npos) << script;
    EXPECT_NE(script.find("name='dot shape' id='0' value='circle'"), std::string::npos) << script;
    EXPECT_NE(script.find("CONTROL type='GenericStep'"), std::string::npos);
    EXPECT_NE(script.find("port='Steps' module='MMap1' parameter='Stps'"), std::string::npos);
}

} // namespace

namespace {

TEST(StepEditor, TheEditorMenuIsTitledWithTheNameAsAPlainItem)
{
    Rig rig;
    // Both names contain signs that mean something in an item list: "-" alone is a separator, and
    // a slash parts a sub-menu from its item. As a title they must come through unchanged, as an
    // ordinary entry.
    for (const char* title : {"-", "@/x"}) {
        SCOPED_TRACE(title);
        rig.editor->setName(title);
        const float point[2] = {10, 10};
        rig.editor->buildEditMenu(point, true);
        ASSERT_EQ(rig.viewMan.menuRuns.back().second, 0);
        const std::vector<AM_MenuEntry> table = rig.viewMan.menuTable();
        // Fatal, as the first entry is read right after it.
        ASSERT_FALSE(table.empty());
        EXPECT_STREQ(table[0].title, title);
        EXPECT_EQ(table[0].flags & AM_MenuTable::SEPARATOR, 0u) << "not a separator";
        // The table is read while the menu is open; it is closed here before the next name builds
        // its own.
        rig.viewMan.closeMenu();
    }
}

} // namespace
