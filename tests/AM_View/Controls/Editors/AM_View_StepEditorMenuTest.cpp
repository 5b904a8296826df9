// The step editor's context menu and pattern commands: the item list in
// each state, the numbers of every command on small patterns, the Alt-Draw
// transforms as drags with Control held, and each command as an undo step
// of its own.

#include "AM_View/Controls/Editors/AM_StepEditorRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Rig = AM_StepEditorRig;
using Editor = AM_View_StepEditor;

// Gives "NumSteps" a plain count. The default maximum of 32 matters: under a maximum of 17 the
// same value is read as an index into the table of step counts, so 11 means 16 steps. The values
// may be shorter than the block of 128; the entries left out arrive as 0.
Rig::Setup withSteps(int32_t count, std::vector<float> values, float numMaximum = 32)
{
    Rig::Setup setup;
    setup.numValue = static_cast<float>(count);
    setup.numMaximum = numMaximum;
    setup.engineSteps = std::move(values);
    return setup;
}

// Cuts the 128 entries of the engine's block down to the steps a test looks at. n must not exceed
// the size of values, as the end iterator is not checked.
std::vector<float> first(const std::vector<float>& values, size_t n)
{
    return std::vector<float>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
}

// Compares only as many entries as are expected, so a short list can be held against the whole
// block and the hidden entries go unchecked. The size check returns from this helper alone: it
// keeps the loop inside the vector, while the calling test runs on.
void expectNear(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 1e-5f)
{
    ASSERT_GE(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "step " << i;
    }
}

// The items before the port entries (the framework's "Lock", MIDI learn and
// wheel entries after a separator), which must follow.
std::vector<std::string> ownItems(const Rig& rig)
{
    std::vector<std::string> items = rig.menuItems();
    const auto lock = std::find(items.begin(), items.end(), "Lock");
    // A fatal ASSERT needs a function that returns void, so this one only records the failure and
    // the next test keeps the iterator from being read at the end.
    EXPECT_NE(lock, items.end()) << "the port entries";
    // The order of the three conditions counts: end and begin are ruled out before the element in
    // front of "Lock" is read. When the separator is missing, the uncut list goes back and the
    // caller's comparison fails with every item in view.
    if (lock == items.end() || lock == items.begin() || *(lock - 1) != "-") {
        return items;
    }
    // Starts at the separator and not at "Lock", so the list ends with the last item of the editor
    // itself.
    items.erase(lock - 1, items.end());
    return items;
}

// Two rigs stand for the two ends of the state. The plain one lacks "Paste", "Spectralize", the
// step counts and the commands that need a selection; the second has them all. The "(x)" marks the
// current Alt-Draw mode, and a slash sets a sub-menu item below its parent.
TEST(StepEditorMenu, TheItemsFollowTheState)
{
    const std::vector<std::string> shapes = {"Shapes", "Shapes/Ramp", "Shapes/Triangle", "Shapes/Sine",
                                             "Shapes/Cosine", "Shapes/Root", "Shapes/Quadric"};
    const std::vector<std::string> altDraw = {"Alt-Draw",      "Alt-Draw/Erase (x)", "Alt-Draw/Scale",
                                              "Alt-Draw/Shift", "Alt-Draw/Warp",      "Alt-Draw/Fine"};
    const std::vector<std::string> edits = {"Reverse",   "Invert",     "Randomize", "Soften", "Normalize",
                                            "Make Unipolar", "Straighten", "Reset", "-", "Quantise",
                                            "Quantise/Quantise 4", "Quantise/Quantise 6", "Quantise/Quantise 8",
                                            "Quantise/Quantise 12", "Quantise/Quantise 16", "Quantise/Quantise 24"};
    // Puts the blocks of items in a row, so both expected lists can share the parts that do not
    // depend on the state.
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };

    // A plain count, no selection, nothing copied.
    Rig plain;
    ASSERT_TRUE(plain.openMenu());
    EXPECT_EQ(plain.viewMan.menuRuns.back().second, 0) << "the control's own menu";
    EXPECT_EQ(ownItems(plain),
              join({{"Copy", "-"}, shapes, {"-"}, altDraw,
                    {"Selection", "Selection/Select every 2nd", "Selection/Select every 3rd",
                     "Selection/Select every 4th"},
                    edits}));

    // An index count, a selection, a copy made, Alt-Draw on Warp.
    Rig::Setup setup;
    // The maximum of 17 turns "NumSteps" into an index. That is what brings the "Steps" sub-menu
    // and "Spectralize" into the expected list.
    setup.numMaximum = 17;
    setup.numValue = 11;
    Rig index(setup);
    index.editor->selectSteps({1});
    // Both commands run before the menu opens, because the list is built from the state at that
    // moment: the copy brings "Paste", the mode moves the mark from Erase to Warp.
    ASSERT_TRUE(index.command(Editor::CMD_COPY));
    ASSERT_TRUE(index.command(Editor::CMD_ALT_DRAW_FIRST + Editor::ALT_WARP));
    ASSERT_TRUE(index.openMenu());
    // The step counts in a sub-menu of their own, as the quantise levels.
    std::vector<std::string> counts = {"Steps"};
    // The place in this list is the index that "NumSteps" takes: "2" is 0, "16" is 11, "32" is 13
    // and "128" is 17, the parameter's maximum.
    for (const char* n : {"2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "16", "24", "32", "48", "64",
                          "96", "128"}) {
        counts.emplace_back(std::string("Steps/") + n);
    }
    std::vector<std::string> shapesIndex = shapes;
    shapesIndex.emplace_back("Shapes/Spectralize");
    EXPECT_EQ(ownItems(index),
              join({{"Copy", "Paste", "-"}, shapesIndex, {"-"},
                    {"Alt-Draw", "Alt-Draw/Erase", "Alt-Draw/Scale", "Alt-Draw/Shift", "Alt-Draw/Warp (x)",
                     "Alt-Draw/Fine"},
                    {"Selection", "Selection/Deselect", "Selection/Invert", "Selection/Shift Left",
                     "Selection/Shift Right", "Selection/Select every 2nd", "Selection/Select every 3rd",
                     "Selection/Select every 4th"},
                    edits, counts}));
    // Every item carries its command number over the code 5.
    const std::vector<AM_MenuEntry> table = index.viewMan.menuTable();
    const int32_t ramp = index.viewMan.findMenuEntry("Ramp");
    // The entry numbers count from 1 and the table from 0. Without this check an item that is not
    // found would index the table far out of range.
    ASSERT_GT(ramp, 0);
    // The command sits above the low 16 bits and the code 5 within them: command 50 gives 3276805.
    // "128" is the last of 18 counts, so its command 117 lies 17 above that of the first count.
    EXPECT_EQ(table[static_cast<size_t>(ramp - 1)].tag, 50 * 65536 + 5);
    EXPECT_EQ(table[static_cast<size_t>(index.viewMan.findMenuEntry("128") - 1)].tag, 117 * 65536 + 5);
}

TEST(StepEditorMenu, ClipboardAndWholePatternCommands)
{
    // Copy 16 steps, paste into 32: steps 16 and on become 0.
    Rig rig(withSteps(16, std::vector<float>(32, 0.4f)));
    ASSERT_TRUE(rig.command(Editor::CMD_COPY));
    EXPECT_TRUE(rig.blockWrites().empty()) << "a copy sends nothing";
    EXPECT_TRUE(Editor::hasClipboard());
    rig.setValue(rig.num, 32);
    ASSERT_TRUE(rig.command(Editor::CMD_PASTE));
    // All 32 entries held 0.4 before the paste. One that wrote only the 16 copied steps would
    // leave 0.4 in 16 to 31, so the zeros here show that the rest is cleared.
    std::vector<float> expected(32, 0.0f);
    std::fill_n(expected.begin(), 16, 0.4f);
    EXPECT_EQ(first(rig.engineSteps(), 32), expected);

    // Randomize 0.9: never above 1, each value at most 0.5 down, less than 0.5 up.
    Rig random(withSteps(16, std::vector<float>(128, 0.9f)));
    ASSERT_TRUE(random.command(Editor::CMD_RANDOMIZE));
    // From 0.9 the random offset reaches from 0.4 to just below 1.4, so values near the top pass
    // only if they are held to 1. The loop covers the hidden entries as well.
    for (float v : random.engineSteps()) {
        EXPECT_LE(v, 1.0f);
        EXPECT_GE(v, 0.4f);
    }

    // Invert flips every sign, 0 to -0; Reset zeroes all 128.
    Rig invert(withSteps(4, {0.0f, 0.5f, -1.0f}));
    ASSERT_TRUE(invert.command(Editor::CMD_INVERT));
    const std::vector<float> inverted = invert.engineSteps();
    // -0 compares equal to 0, so the value alone would not show that the sign was flipped; the
    // sign bit does.
    EXPECT_TRUE(std::signbit(inverted[0]) && inverted[0] == 0.0f);
    EXPECT_EQ(inverted[1], -0.5f);
    EXPECT_EQ(inverted[2], 1.0f);
    ASSERT_TRUE(invert.command(Editor::CMD_RESET));
    // Only 4 steps are shown, yet the whole block is compared: a reset that stopped at the shown
    // steps would still leave the hidden entries to chance.
    EXPECT_EQ(invert.engineSteps(), std::vector<float>(128, 0.0f));
}

TEST(StepEditorMenu, SoftenNormalizeUnipolarAndQuantise)
{
    // Soften: the first and last of the 128 stay; the pass crosses the last shown step.
    std::vector<float> spikes(128, 0.0f);
    // Single spikes among zeros make each result readable as one weight: 0.6 for the step itself
    // and 0.2 for each neighbour. Step 4 is the last of the 5 shown, so its right neighbour is
    // already hidden.
    spikes[0] = 1.0f;
    spikes[4] = 1.0f;
    spikes[127] = -1.0f;
    Rig soften(withSteps(5, spikes));
    ASSERT_TRUE(soften.command(Editor::CMD_SOFTEN));
    const std::vector<float> soft = soften.engineSteps();
    EXPECT_EQ(soft[0], 1.0f);
    EXPECT_EQ(soft[127], -1.0f);
    EXPECT_NEAR(soft[1], 0.2f, 1e-6f);
    // The pass reads the old values. If it read its own results, the new 0.2 of step 3 would add
    // another 0.04 here and step 4 would come out near 0.64.
    EXPECT_NEAR(soft[4], 0.6f, 1e-6f);
    EXPECT_NEAR(soft[5], 0.2f, 1e-6f) << "into the hidden entries";
    EXPECT_NEAR(soft[126], -0.2f, 1e-6f);

    struct Case {
        const char* what;
        int32_t command;
        std::vector<float> before;
        std::vector<float> after;
    };
    // Normalize maps lowest to -1 and highest to 1: 0.35 between 0.2 and 0.5 is halfway and gives
    // 0. Make Unipolar maps the same span to 0 .. 1. A flat pattern has no span to divide by and
    // stays as it is. Quantise rounds to the nearest level: 0.3 * 4 = 1.2 gives 1/4, 0.4 * 24 =
    // 9.6 gives 10/24, and -0.99 * 24 = -23.76 gives -1.
    const Case cases[] = {
        {"Normalize", Editor::CMD_NORMALIZE, {0.2f, 0.5f, 0.35f, 0.3f}, {-1.0f, 1.0f, 0.0f, -1.0f / 3.0f}},
        {"Make Unipolar", Editor::CMD_UNIPOLAR, {0.2f, 0.5f, 0.35f, 0.3f}, {0.0f, 1.0f, 0.5f, 1.0f / 3.0f}},
        {"Normalize flat", Editor::CMD_NORMALIZE, {0.3f, 0.3f, 0.3f, 0.3f}, {0.3f, 0.3f, 0.3f, 0.3f}},
        {"Unipolar flat", Editor::CMD_UNIPOLAR, {0.3f, 0.3f, 0.3f, 0.3f}, {0.3f, 0.3f, 0.3f, 0.3f}},
        {"Quantise 4", Editor::CMD_QUANTISE_FIRST, {0.3f, 0.4f, -1.0f, 1.0f}, {0.25f, 0.5f, -1.0f, 1.0f}},
        {"Quantise 24", Editor::CMD_QUANTISE_FIRST + 5, {0.3f, 0.4f, 0.0f, -0.99f},
         {7.0f / 24.0f, 10.0f / 24.0f, 0.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(withSteps(4, c.before));
        ASSERT_TRUE(rig.command(c.command));
        ASSERT_EQ(rig.blockWrites().size(), 1u) << "sent also when nothing changed";
        expectNear(rig.engineSteps(), c.after);
    }

    // Quantise reaches unselected steps too; Normalize only considers and keeps the selected.
    Rig selected(withSteps(4, {0.3f, 0.4f, 0.2f, 0.5f}));
    selected.editor->selectSteps({2, 3});
    ASSERT_TRUE(selected.command(Editor::CMD_NORMALIZE));
    // The span is taken from steps 2 and 3 alone, so 0.2 becomes -1 and 0.5 becomes 1, while 0.3
    // and 0.4 stay.
    expectNear(selected.engineSteps(), {0.3f, 0.4f, -1.0f, 1.0f});
    // The selection of 2 and 3 still stands here, and yet steps 0 and 1 move to 0.25 and 0.5.
    ASSERT_TRUE(selected.command(Editor::CMD_QUANTISE_FIRST));
    expectNear(selected.engineSteps(), {0.25f, 0.5f, -1.0f, 1.0f});
}

TEST(StepEditorMenu, ShapesRepeatPastTheShownSteps)
{
    struct Case {
        const char* what;
        int32_t count;
        int32_t shape;
        std::vector<float> expected;
    };
    const float r2 = std::sqrt(0.5f);
    // Ramp, Root and Quadric divide by count - 1, so the last step reaches 1: Quadric on 3 has 2 *
    // (1/2)^2 - 1 = -0.5 in the middle. Triangle, Sine and Cosine divide by count, so the first
    // repeated entry carries the cycle on without a doubled step. Ramp on 1 is the edge case where
    // count - 1 is 0; it gives the start value -1.
    const Case cases[] = {
        {"Ramp on 5", 5, 0, {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}},
        {"Triangle on 4", 4, 1, {-1.0f, 0.0f, 1.0f, 0.0f}},
        {"Sine on 8", 8, 2, {0.0f, r2, 1.0f, r2, 0.0f, -r2, -1.0f, -r2}},
        {"Cosine on 4", 4, 3, {-1.0f, 0.0f, 1.0f, 0.0f}},
        {"Root on 5", 5, 4, {-1.0f, 0.0f, 2.0f * std::sqrt(0.5f) - 1.0f, 2.0f * std::sqrt(0.75f) - 1.0f, 1.0f}},
        {"Quadric on 3", 3, 5, {-1.0f, -0.5f, 1.0f}},
        {"Ramp on 1", 1, 0, {-1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(withSteps(c.count, {}));
        ASSERT_TRUE(rig.command(Editor::CMD_SHAPE_FIRST + c.shape));
        const std::vector<float> after = rig.engineSteps();
        expectNear(after, c.expected);
        // The hidden entries repeat the shown ones with the count as period: for Ramp on 5, entry
        // 7 equals entry 2. The comparison is exact, and the fatal check ends the test at the
        // first mismatch rather than reporting up to 127 of them.
        for (size_t i = c.expected.size(); i < 128; ++i) {
            ASSERT_EQ(after[i], after[i % c.expected.size()]) << "entry " << i;
        }
    }
}

TEST(StepEditorMenu, SpectralizeMakesOneSineCycleOf128Steps)
{
    Rig::Setup setup;
    setup.numMaximum = 17;
    setup.numValue = 11;
    std::vector<float> amplitudes(128, 0.7f); // the entries past 63 are no amplitudes
    std::fill_n(amplitudes.begin(), 64, 0.0f);
    // With the first amplitude as the only one that is not 0, the result must be a single cycle
    // over the 128 steps. Any of the 0.7 entries past 63 counted by mistake would add faster waves
    // and break the circle below.
    amplitudes[0] = 1.0f;
    setup.engineSteps = amplitudes;
    Rig rig(setup);
    // Keeps the block as raw text, so the undo can be compared byte for byte and not just within a
    // tolerance.
    const std::string before = rig.engine.texts[static_cast<size_t>(rig.steps)];
    ASSERT_TRUE(rig.command(Editor::CMD_SPECTRALIZE));
    EXPECT_EQ(rig.editor->getNumSteps(), 128);
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(rig.num)], 17.0f) << "the index of 128 steps";
    const std::vector<float> wave = rig.engineSteps();
    float peak = 0.0f;
    for (size_t i = 0; i < 128; ++i) {
        peak = std::max(peak, std::fabs(wave[i]));
        // One cycle: a quarter period on, sine and cosine make a unit circle.
        const float quarter = wave[(i + 32) % 128];
        // The sum of squares is 1 wherever the cycle begins, so the test does not fix the phase of
        // the wave.
        EXPECT_NEAR(wave[i] * wave[i] + quarter * quarter, 1.0f, 1e-4f) << i;
        EXPECT_NEAR(wave[(i + 64) % 128], -wave[i], 1e-5f) << i;
    }
    // 128 samples need not hit the very top of the sine. The nearest sample can miss it by 1 -
    // cos(pi / 128), about 0.0003, which the tolerance allows for.
    EXPECT_NEAR(peak, 1.0f, 1e-3f);

    // One undo step gives back the pattern and the count.
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(rig.engine.texts[static_cast<size_t>(rig.steps)], before);
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(rig.num)], 11.0f);
    EXPECT_EQ(rig.editor->getNumSteps(), 16);
}

TEST(StepEditorMenu, WorkSetCommandsKeepToTheSelection)
{
    // Straighten with 3, 7 and 9 selected: 7 halfway between the old 3 and 9.
    std::vector<float> values(16, 0.0f);
    values[3] = -0.6f;
    values[7] = 0.9f;
    values[9] = 0.2f;
    values[8] = 0.5f;
    Rig rig(withSteps(16, values));
    rig.editor->selectSteps({3, 7, 9});
    ASSERT_TRUE(rig.command(Editor::CMD_STRAIGHTEN));
    std::vector<float> expected = values;
    // Halfway goes by the place among the selected steps, not by their distance: 7 is the middle
    // of three, so (-0.6 + 0.2) / 2 = -0.2. Measured in steps it would be 4/6 of the way, about
    // -0.07. Step 8 lies between them unselected and keeps its 0.5.
    expected[7] = -0.2f;
    expectNear(first(rig.engineSteps(), 16), expected);

    // Reverse swaps only among the selected steps.
    ASSERT_TRUE(rig.command(Editor::CMD_REVERSE));
    // The first and last selected steps trade values; step 7 is the middle one and keeps its -0.2.
    expected[3] = 0.2f;
    expected[9] = -0.6f;
    expectNear(first(rig.engineSteps(), 16), expected);

    // Without a selection Straighten runs over the shown steps; with one step it does nothing.
    Rig line(withSteps(5, {0.5f, 0.9f, -0.3f, 0.1f, -0.5f}));
    ASSERT_TRUE(line.command(Editor::CMD_STRAIGHTEN));
    expectNear(line.engineSteps(), {0.5f, 0.25f, 0.0f, -0.25f, -0.5f});
    Rig single(withSteps(1, {0.5f}));
    ASSERT_TRUE(single.command(Editor::CMD_STRAIGHTEN));
    // A line needs two ends. With one step the command sends no block at all, unlike a Normalize
    // of a flat pattern, which still sends one.
    EXPECT_TRUE(single.blockWrites().empty());
}

TEST(StepEditorMenu, SelectionCommands)
{
    Rig rig(withSteps(4, {}));
    rig.editor->selectSteps({0});
    // Reads the flags one by one and asks for n of them whatever the count shown, so a test can
    // also look just past the last shown step.
    auto flags = [&](int32_t n) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < n; ++i) {
            out.push_back(rig.editor->isStepSelected(i) ? 1 : 0);
        }
        return out;
    };
    ASSERT_TRUE(rig.command(Editor::CMD_SHIFT_SELECTION_RIGHT));
    EXPECT_EQ(flags(4), (std::vector<int32_t>{0, 1, 0, 0}));
    ASSERT_TRUE(rig.command(Editor::CMD_SHIFT_SELECTION_LEFT));
    EXPECT_EQ(flags(4), (std::vector<int32_t>{1, 0, 0, 0})) << "left after right restores";
    // The shift wraps within the 4 shown steps: from step 0 the flag goes to step 3, not to the
    // end of the 128.
    ASSERT_TRUE(rig.command(Editor::CMD_SHIFT_SELECTION_LEFT));
    EXPECT_EQ(flags(4), (std::vector<int32_t>{0, 0, 0, 1}));
    ASSERT_TRUE(rig.command(Editor::CMD_INVERT_SELECTION));
    EXPECT_EQ(flags(4), (std::vector<int32_t>{1, 1, 1, 0}));
    ASSERT_TRUE(rig.command(Editor::CMD_DESELECT));
    EXPECT_FALSE(rig.editor->hasSelection());
    EXPECT_EQ(flags(4), (std::vector<int32_t>{0, 0, 0, 0}));

    rig.setValue(rig.num, 8);
    // The first of these commands selects every 2nd step, so + 1 is every 3rd: 0, 3 and 6 of the 8
    // shown. The Deselect above ended the selection, and this command begins a new one.
    ASSERT_TRUE(rig.command(Editor::CMD_SELECT_EVERY_FIRST + 1));
    EXPECT_TRUE(rig.editor->hasSelection());
    EXPECT_EQ(flags(9), (std::vector<int32_t>{1, 0, 0, 1, 0, 0, 1, 0, 0}));
    EXPECT_TRUE(rig.blockWrites().empty()) << "selection commands send nothing";
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 0) << "and record nothing";
}

TEST(StepEditorMenu, StepCountItemsSendTheIndex)
{
    Rig::Setup setup;
    setup.numMaximum = 17;
    setup.numValue = 11;
    Rig rig(setup);
    ASSERT_TRUE(rig.command(Editor::CMD_STEP_COUNT_FIRST + 13));
    // The parameter gets the index 13, not the count 32, and the editor reads 32 steps back from
    // it.
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(rig.num)], 13.0f);
    EXPECT_EQ(rig.editor->getNumSteps(), 32);
    EXPECT_TRUE(rig.blockWrites().empty());
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(rig.editor->getNumSteps(), 16);
}

TEST(StepEditorMenu, EachCommandIsAnUndoStepOfItsOwn)
{
    Rig rig(withSteps(4, {0.1f, 0.2f, 0.3f, 0.4f}));
    ASSERT_TRUE(rig.command(Editor::CMD_REVERSE));
    ASSERT_TRUE(rig.command(Editor::CMD_QUANTISE_FIRST));
    rig.gesture({{0, -0.5f}});
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 3);
    EXPECT_EQ(rig.viewMan.undoHistory.getPendingStep(), nullptr) << "no command leaves its step open";
    rig.viewMan.undoHistory.undo();
    // The undos run backwards: this one takes back the drag. Quantise had made 0.4, 0.3, 0.2, 0.1
    // into 0.5, 0.25, 0.25, 0, as 0.2 * 4 = 0.8 rounds up to one level and 0.1 * 4 = 0.4 down to
    // none.
    expectNear(rig.engineSteps(), {0.5f, 0.25f, 0.25f, 0.0f});
    rig.viewMan.undoHistory.undo();
    expectNear(rig.engineSteps(), {0.4f, 0.3f, 0.2f, 0.1f});
    rig.viewMan.undoHistory.undo();
    expectNear(rig.engineSteps(), {0.1f, 0.2f, 0.3f, 0.4f});

    // A dismissed menu (entry 0) does nothing; an editor-menu item of code 5 only redraws.
    const AM_MenuEntry entry{"Reset", 0, Editor::commandId(Editor::CMD_RESET), nullptr, 0, nullptr};
    const float point[2] = {10, 10};
    EXPECT_TRUE(rig.editor->handleMenuCommand(point, 0, 0, entry));
    // The entry carries the Reset command in both calls, so only the entry number 0 above and the
    // editor menu's tag here keep it from running. Both calls still report the command as handled.
    EXPECT_TRUE(rig.editor->handleMenuCommand(point, AM_MenuTable::EDITOR_MENU_TAG, 3, entry));
    expectNear(rig.engineSteps(), {0.1f, 0.2f, 0.3f, 0.4f});
}

TEST(StepEditorMenu, AltDrawTransforms)
{
    struct Case {
        const char* what;
        int32_t mode;
        int32_t count;
        std::vector<float> before;
        std::pair<float, float> press;
        std::pair<float, float> to;
        std::vector<float> after;
    };
    // Press and target are pairs of step and value. Scale multiplies by 1 plus the move: up 0.5
    // gives 1.5, and 0.8 is held to 1. Shift moves sideways by the steps passed, 5 - 2 = 3, and up
    // by the value, where 0.9 + 0.5 = 1.4 wraps to -0.6 but exactly 1 stays. Fine adds a hundredth
    // of the move. Erase zeroes the steps passed and ignores the pointer's height.
    const Case cases[] = {
        {"Scale up by half", Editor::ALT_SCALE, 4, {0.2f, 0.8f, -0.4f, 0.0f}, {1, 0}, {2, 0.5f},
         {0.3f, 1.0f, -0.6f, 0.0f}},
        {"Scale to silence", Editor::ALT_SCALE, 4, {0.2f, 0.8f, -0.4f, 0.5f}, {1, 0}, {1, -1}, {0, 0, 0, 0}},
        {"Shift three steps right", Editor::ALT_SHIFT, 8, {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f},
         {2, 0}, {5, 0}, {0.5f, 0.6f, 0.7f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f}},
        {"Shift up wraps", Editor::ALT_SHIFT, 4, {0.0f, 0.5f, 0.9f, -0.9f}, {1, 0}, {1, 0.5f},
         {0.5f, 1.0f, -0.6f, -0.4f}},
        {"Fine adds a hundredth", Editor::ALT_FINE, 4, {0.3f, -0.25f, 0.5f, 0.07f}, {1, 0}, {1, 1},
         {0.31f, -0.24f, 0.51f, 0.08f}},
        {"Warp without a move", Editor::ALT_WARP, 16, {0.1f, -0.7f, 0.3f, 0.9f, -0.2f, 0.4f, 0.0f, 0.6f}, {5, 0.3f},
         {5, 0.3f}, {0.1f, -0.7f, 0.3f, 0.9f, -0.2f, 0.4f, 0.0f, 0.6f}},
        {"Erase the range", Editor::ALT_ERASE, 4, {0.2f, 0.8f, -0.4f, 0.5f}, {1, 0.3f}, {2, 0.9f},
         {0.2f, 0.0f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(withSteps(c.count, c.before));
        // The mode is shared by all editors and a new control sets it back to Erase, so the
        // command has to come after the rig is made.
        ASSERT_TRUE(rig.command(Editor::CMD_ALT_DRAW_FIRST + c.mode));
        EXPECT_EQ(Editor::getAltDrawMode(), c.mode);
        rig.gesture({c.press, c.to}, AM_InputModifier::CONTROL);
        expectNear(rig.engineSteps(), c.after);
    }

    // Warp: the press value moves to the pointer's value, the ends stay.
    Rig warp(withSteps(16, {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}));
    // The count drops from 16 to 5, so that the value 1 stands on the last shown step.
    warp.setValue(warp.num, 5);
    ASSERT_TRUE(warp.command(Editor::CMD_ALT_DRAW_FIRST + Editor::ALT_WARP));
    warp.gesture({{2, 0.0f}, {2, 0.5f}}, AM_InputModifier::CONTROL);
    const std::vector<float> warped = warp.engineSteps();
    EXPECT_NEAR(warped[0], -1.0f, 1e-5f);
    // Step 2 held exactly the press value 0, so it must land on the pointer's 0.5. The steps at -1
    // and 1 are the ends of the value range and stay where they are.
    EXPECT_NEAR(warped[2], 0.5f, 1e-4f);
    EXPECT_NEAR(warped[4], 1.0f, 1e-5f);
}

} // namespace
