// The multi-point editor's context menus and commands: the items offered
// on a point, beside the points, with a selection and in sample drawing;
// the tension, distribute, line-up and clear commands, blur, sharpen and
// maximize, the shared wave-set clipboard; every command undone alone,
// restoring every byte of its blocks; and the strip's edits (copy, move,
// morph) on the blocks of either mode.

#include "AM_View/Controls/Editors/AM_MultipointRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Rig = AM_MultipointRig;
using Editor = AM_View_Multipoint;
using Items = std::vector<std::string>;

// The items of the menu before the ports' entries (which begin with "Lock").
Items ownItems(const Rig& rig)
{
    Items items = rig.menuItems();
    const auto lock = std::find(items.begin(), items.end(), "Lock");
    EXPECT_TRUE(lock != items.end() && lock != items.begin() && *(lock - 1) == "-");
    // A failed EXPECT does not leave the helper, so the bounds are tested again before the erase.
    // The separator in front of "Lock" belongs to the ports' part and goes with it: "clear", "-",
    // "Lock", ... leaves "clear". Without a "Lock" the list is returned whole.
    if (lock != items.end() && lock != items.begin()) {
        items.erase(lock - 1, items.end());
    }
    return items;
}

// Each openMenu is a context press at a place, and the list it builds is compared in full and in
// order, so an item added to the menu or moved in it must be changed here too.
TEST(MultipointMenu, ItemsFollowThePlaceAndTheSelection)
{
    Rig rig;
    // The place (0.3, 0.9) is far from the four initial points, so an insertion is offered and not
    // a removal. With nothing selected the items say "all", and with nothing copied there is no
    // paste.
    ASSERT_TRUE(rig.openMenu(Rig::at(0.3f, 0.9f)));
    EXPECT_EQ(ownItems(rig), (Items{"insert point", "-", "all smooth", "all linear", "all peaks", "-",
                                    "distribute all", "clear", "-", "copy waveset"}));
    rig.viewMan.closeMenu();

    rig.pushCurve([] {
        MultipointCurveBlock c = Editor::initialCurve();
        // Five points are one more than the minimum of four, otherwise "remove point" would be
        // missing from the menus below. The fifth goes to 0.95 in each wave, after the fourth at
        // 0.9, which keeps the positions ascending.
        c.pointCount = 5;
        for (int32_t w = 0; w < Editor::WAVES; ++w) {
            c.x[w][4] = 0.95f;
        }
        return c;
    }());
    rig.editor->selectPoints({1, 2, 3});
    // The copy fills the clipboard, which is what makes "paste waveset" appear in the menus from
    // here on.
    ASSERT_TRUE(rig.command(Editor::CMD_COPY_WAVESET));
    ASSERT_TRUE(rig.openMenu(rig.atPoint(2)));
    EXPECT_EQ(ownItems(rig), (Items{"remove point", "-", "smooth selected", "linear selected", "peaks selected", "-",
                                    "distribute all", "line up selected", "-", "copy waveset", "paste waveset"}));
    rig.viewMan.closeMenu();
    // Point 0 is hit, so the place counts as a point and no insertion is offered. It can't be
    // removed either, even though five points would allow a removal.
    ASSERT_TRUE(rig.openMenu(rig.atPoint(0)));
    EXPECT_EQ(rig.viewMan.findMenuEntry("remove point"), -1) << "point 0 stays";
    EXPECT_EQ(rig.viewMan.findMenuEntry("insert point"), -1) << "nor is there room for one";
    rig.viewMan.closeMenu();

    rig.mode(2);
    ASSERT_TRUE(rig.openMenu());
    // The menu is compared without ownItems here: in sample drawing nothing may follow the paste
    // entry, and the point commands are gone.
    EXPECT_EQ(rig.menuItems(), (Items{"blur", "sharpen", "maximize", "-", "copy waveset", "paste waveset"}));
    rig.viewMan.closeMenu();
}

// Runs one command per case on a fresh editor and compares tensions, levels, the number of writes
// and the engine's copy. CMD_LINE_UP serves as both "clear" and "line up", depending on the
// selection. The distribute command is checked at the end on the initial curve.
TEST(MultipointMenu, TensionAndLevelCommands)
{
    struct Case {
        const char* name;
        int32_t command;
        // Points to select before the command; an empty list makes the command act on all points
        // of the wave.
        std::vector<int32_t> selection;
        std::vector<float> in; // tensions of points 0 .. 4 afterwards
        std::vector<float> y;  // levels of points 0 .. 4 afterwards
    };
    const float third = 1.0f / 3.0f;
    // Wave 2 of five points at x = 0, .2, .4, .6, .8 and levels .1, .5, -.3, .7, -.9.
    const std::vector<float> levels{0.1f, 0.5f, -0.3f, 0.7f, -0.9f};
    // With two points selected, CMD_LINE_UP clears: all five levels become that of point 0, 0.1.
    // With 0, 2 and 3 selected, points 2 and 3 take 0.1 while 1 and 4 stay. With 1, 2 and 4 the
    // outer two stay and point 2 moves onto the line between them: a fall of 1.4 over 0.6 in x, so
    // 0.5 - 0.2 * 1.4 / 0.6 = 0.033 at x = 0.4.
    for (const Case& c : {
             Case{"all smooth", Editor::CMD_SMOOTH, {}, {third, third, third, third, third}, levels},
             Case{"peaks selected", Editor::CMD_PEAKS, {1, 3}, {0, -1, 0, -1, 0}, levels},
             Case{"clear", Editor::CMD_LINE_UP, {1, 2}, {0, 0, 0, 0, 0}, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f}},
             Case{"line up from point 0", Editor::CMD_LINE_UP, {0, 2, 3}, {0, 0, 0, 0, 0},
                  {0.1f, 0.5f, 0.1f, 0.1f, -0.9f}},
             Case{"line up", Editor::CMD_LINE_UP, {1, 2, 4}, {0, 0, 0, 0, 0}, {0.1f, 0.5f, 0.5f - 0.2f * 1.4f / 0.6f, 0.7f, -0.9f}},
         }) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // The tensions start at zero, so a non-zero tension found afterwards comes from the
        // command.
        MultipointCurveBlock block{};
        block.pointCount = 5;
        for (int32_t w = 0; w < Editor::WAVES; ++w) {
            for (int32_t p = 0; p < 5; ++p) {
                block.x[w][p] = 0.2f * static_cast<float>(p);
                block.y[w][p] = levels[static_cast<size_t>(p)];
            }
        }
        rig.pushCurve(block);
        // Wave 2 must be current before the presses, because atPoint and the selection refer to
        // the current wave. A wave other than 0 also shows that the command doesn't simply work on
        // the first one.
        rig.select(2);
        for (int32_t p : c.selection) {
            // A Shift press toggles a point, so pressing each one once builds the selection from
            // nothing.
            rig.press(rig.atPoint(p), AM_InputModifier::SHIFT);
        }
        const size_t sent = rig.curveWrites();
        // The place lies between points 0 and 1 in x and near the edge in level, so the context
        // press hits no point. The selection made above survives that press.
        ASSERT_TRUE(rig.command(c.command, Rig::at(0.1f, -0.95f)));
        EXPECT_EQ(rig.curveWrites(), sent + 1);
        const MultipointCurveBlock& got = rig.editor->getCurve();
        for (int32_t p = 0; p < 5; ++p) {
            EXPECT_NEAR(got.inTension[2][p], c.in[static_cast<size_t>(p)], 1e-6f) << p;
            EXPECT_EQ(got.inTension[2][p], got.outTension[2][p]);
            EXPECT_NEAR(got.y[2][p], c.y[static_cast<size_t>(p)], 1e-6f) << p;
        }
        EXPECT_TRUE(sameBytes(got.y[1], block.y[1])) << "only the current wave";
        EXPECT_TRUE(sameBytes(rig.engineCurve(), got));
    }
    Rig rig;
    // Four points are spread at p / 4, so the last one lands on 0.75 and not on 1. Wave 1 keeps
    // its second point at 0.1, since the command is limited to the current wave.
    ASSERT_TRUE(rig.command(Editor::CMD_DISTRIBUTE));
    EXPECT_EQ((std::vector<float>(rig.editor->getCurve().x[0], rig.editor->getCurve().x[0] + 4)),
              (std::vector<float>{0, 0.25f, 0.5f, 0.75f}));
    EXPECT_FLOAT_EQ(rig.editor->getCurve().x[1][1], 0.1f);
}

// The blur of a peak is checked by its properties, the other cases by their first values.
// "maximize" stretches the range 0 .. 0.5, which includes the silent rest, to -1 .. 1 by v * 4 -
// 1: 0.2 gives -0.2, 0.5 gives 1, 0.35 gives 0.4 and 0 gives -1.
TEST(MultipointMenu, SampleCommands)
{
    struct Case {
        const char* name;
        int32_t command;
        std::vector<float> samples; // the first ones (the rest 0)
        std::vector<float> expected;
    };
    for (const Case& c : {Case{"blur of silence", Editor::CMD_BLUR, {}, {0, 0, 0}},
                          Case{"sharpen of silence", Editor::CMD_SHARPEN, {}, {0, 0, 0}},
                          Case{"blur keeps the peak", Editor::CMD_BLUR, {0, 0, 0.8f}, {}},
                          Case{"maximize", Editor::CMD_MAXIMIZE, {0.2f, 0.5f, 0.35f}, {-0.2f, 1.0f, 0.4f, -1.0f}}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.mode(2);
        MultipointWaveBlock block{};
        for (size_t k = 0; k < c.samples.size(); ++k) {
            block.samples[0][k] = c.samples[k];
        }
        rig.pushWaves(block);
        ASSERT_TRUE(rig.command(c.command));
        const float* s = rig.editor->getWaves().samples[0];
        // A blur of silence takes the path of the exact values instead: with a peak of 0 there is
        // nothing to scale back to, and the result must stay 0. A NaN would fail the comparison
        // there.
        if (c.command == Editor::CMD_BLUR && !c.samples.empty()) {
            float peak = 0.0f;
            for (int32_t k = 0; k < 128; ++k) {
                peak = std::max(peak, std::fabs(s[k]));
            }
            EXPECT_NEAR(peak, 0.8f, 1e-6f);
            EXPECT_NEAR(s[2], 0.8f, 1e-6f);
            // The single peak at sample 2 spreads evenly to both sides, so samples at equal
            // distance match. Sample 0 is two steps away and is reached; sample 127 is three steps
            // away around the end and isn't.
            EXPECT_NEAR(s[1], s[3], 1e-6f);
            EXPECT_NEAR(s[0], s[4], 1e-6f);
            EXPECT_GT(s[0], 0.0f);
            EXPECT_EQ(s[127], 0.0f) << "two passes reach two samples";
            continue;
        }
        for (size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_NEAR(s[k], c.expected[k], 1e-6f) << k;
        }
        for (int32_t k = 0; k < 128; ++k) {
            // Written as two comparisons joined by "and", so that a NaN fails as well.
            ASSERT_TRUE(s[k] >= -1.0f && s[k] <= 1.0f);
        }
        EXPECT_TRUE(sameBytes(rig.engineWaves(), rig.editor->getWaves()));
    }
}

// The clipboard belongs to the class and not to an instance, so a copy made in one editor can be
// pasted in another. The paste replaces both blocks, sends each once and drops the selection.
TEST(MultipointMenu, PasteWavesetSendsBothBlocksAcrossInstances)
{
    Rig rig;
    MultipointWaveBlock drawn{};
    drawn.samples[6][9] = 0.75f;
    rig.pushWaves(drawn);
    rig.pushCurve([] {
        MultipointCurveBlock c = Editor::initialCurve();
        c.y[4][2] = -0.25f;
        return c;
    }());
    EXPECT_FALSE(Editor::hasWaveSetClipboard());
    ASSERT_TRUE(rig.command(Editor::CMD_COPY_WAVESET));
    EXPECT_TRUE(Editor::hasWaveSetClipboard());
    EXPECT_EQ(rig.curveWrites() + rig.waveWrites(), 0u) << "copying sends nothing";
    // The expected blocks are taken from the editor, not from the local ones that were pushed,
    // because they are what the copy command put on the clipboard.
    const MultipointCurveBlock copiedCurve = rig.editor->getCurve();
    const MultipointWaveBlock copiedWaves = rig.editor->getWaves();

    // Another editor of the process pastes it.
    Rig other;
    // The first copy is still on the shared clipboard, so it has to be emptied by hand before the
    // refusal can be tested.
    Editor::clearWaveSetClipboard();
    other.editor->selectPoints({1, 2});
    ASSERT_FALSE(other.command(Editor::CMD_PASTE_WAVESET)) << "not offered while nothing was copied";
    ASSERT_TRUE(rig.command(Editor::CMD_COPY_WAVESET));
    // Points are selected right before the paste, so the count of zero below shows that the paste
    // itself clears the selection.
    other.editor->selectPoints({1, 2});
    ASSERT_TRUE(other.command(Editor::CMD_PASTE_WAVESET));
    EXPECT_EQ(other.curveWrites(), 1u);
    EXPECT_EQ(other.waveWrites(), 1u);
    EXPECT_TRUE(sameBytes(other.engineCurve(), copiedCurve));
    EXPECT_TRUE(sameBytes(other.engineWaves(), copiedWaves));
    EXPECT_EQ(other.editor->getSelectedCount(), 0);
    EXPECT_FALSE(other.editor->isPointSelected(1));
}

// Every case puts one wave set on the clipboard, loads a different one, runs a single command and
// then undoes and redoes it. Comparing whole blocks also covers the other waves and the places
// behind the last point.
TEST(MultipointMenu, EveryCommandUndoesAloneAndRestoresEveryByte)
{
    struct Case {
        const char* name;
        int32_t mode;
        int32_t command;
        std::array<float, 2> at;
    };
    for (const Case& c : {Case{"insert point", 0, Editor::CMD_INSERT_POINT, Rig::at(0.3f, 0.9f)},
                          Case{"remove point", 0, Editor::CMD_REMOVE_POINT, Rig::at(0.1f, 0.5f)},
                          Case{"all smooth", 0, Editor::CMD_SMOOTH, Rig::at(0.3f, 0.9f)},
                          Case{"all peaks", 0, Editor::CMD_PEAKS, Rig::at(0.3f, 0.9f)},
                          Case{"distribute all", 0, Editor::CMD_DISTRIBUTE, Rig::at(0.3f, 0.9f)},
                          Case{"clear", 0, Editor::CMD_LINE_UP, Rig::at(0.3f, 0.9f)},
                          Case{"paste waveset", 0, Editor::CMD_PASTE_WAVESET, Rig::at(0.3f, 0.9f)},
                          Case{"blur", 2, Editor::CMD_BLUR, Rig::at(0.3f, 0.9f)},
                          Case{"sharpen", 2, Editor::CMD_SHARPEN, Rig::at(0.3f, 0.9f)},
                          Case{"maximize", 2, Editor::CMD_MAXIMIZE, Rig::at(0.3f, 0.9f)},
                          Case{"paste in sample drawing", 2, Editor::CMD_PASTE_WAVESET, Rig::at(0.3f, 0.9f)}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Something on the clipboard that differs from the wave set.
        MultipointCurveBlock elsewhere = Editor::initialCurve();
        // Six points here against five in the loaded set, so a paste changes the point count too
        // and its undo has to bring the count back.
        elsewhere.pointCount = 6;
        for (int32_t w = 0; w < Editor::WAVES; ++w) {
            elsewhere.x[w][4] = 0.93f;
            elsewhere.x[w][5] = 0.96f;
            elsewhere.y[w][5] = 0.3f;
        }
        rig.pushCurve(elsewhere);
        MultipointWaveBlock noise{};
        for (int32_t k = 0; k < 128; ++k) {
            noise.samples[0][k] = 0.3f * std::sin(static_cast<float>(k));
        }
        rig.pushWaves(noise);
        ASSERT_TRUE(rig.command(Editor::CMD_COPY_WAVESET));
        MultipointCurveBlock five = Editor::initialCurve();
        // Five points leave room both ways: one can be removed without going under four, and one
        // can be inserted.
        five.pointCount = 5;
        for (int32_t w = 0; w < Editor::WAVES; ++w) {
            five.x[w][4] = 0.95f;
            five.y[w][3] = -0.7f;
        }
        rig.pushCurve(five);
        MultipointWaveBlock drawn{};
        for (int32_t k = 0; k < 128; ++k) {
            // A sawtooth from -0.2 to 0.4 has edges for blur and sharpen to change and doesn't
            // fill the range, so maximize changes it as well.
            drawn.samples[0][k] = 0.1f * static_cast<float>(k % 7) - 0.2f;
        }
        rig.pushWaves(drawn);
        rig.mode(static_cast<float>(c.mode));

        const MultipointCurveBlock curveBefore = rig.engineCurve();
        const MultipointWaveBlock wavesBefore = rig.engineWaves();
        // Counted after the setup, so steps left by the preparation don't matter.
        const int32_t steps = rig.viewMan.undoHistory.getStepCount();
        ASSERT_TRUE(rig.command(c.command, c.at));
        // One changed block is enough, since only the paste concerns both.
        EXPECT_FALSE(sameBytes(rig.engineCurve(), curveBefore) && sameBytes(rig.engineWaves(), wavesBefore))
            << "the command changed something";
        EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), steps + 1) << "one step";
        rig.viewMan.undoHistory.undo();
        EXPECT_TRUE(sameBytes(rig.engineCurve(), curveBefore));
        EXPECT_TRUE(sameBytes(rig.engineWaves(), wavesBefore));
        // The editor's copies are compared besides the engine's, because an undo that reached only
        // one side would leave the display and the sound apart.
        EXPECT_TRUE(sameBytes(rig.editor->getCurve(), curveBefore));
        EXPECT_TRUE(sameBytes(rig.editor->getWaves(), wavesBefore));
        rig.viewMan.undoHistory.redo();
        EXPECT_FALSE(sameBytes(rig.editor->getCurve(), curveBefore) && sameBytes(rig.editor->getWaves(), wavesBefore));
    }
}

// Calls the editor's wave edits directly, without a strip. Each wave carries its own number / 16
// as a mark, so the value found at a place tells which wave is there now.
TEST(MultipointMenu, TheStripsEditsOnEitherBlock)
{
    Rig rig;
    MultipointCurveBlock curve = Editor::initialCurve();
    MultipointWaveBlock samples{};
    for (int32_t w = 0; w < Editor::WAVES; ++w) {
        curve.y[w][1] = static_cast<float>(w) / 16.0f;
        samples.samples[w][5] = static_cast<float>(w) / 16.0f;
    }
    rig.pushCurve(curve);
    rig.pushWaves(samples);
    // To itself and between neighbours nothing changes and nothing is sent.
    rig.editor->copyWave(4, 4);
    rig.editor->morphWaves(6, 7);
    rig.editor->morphWaves(7, 6);
    rig.editor->moveWave(3, 3);
    // Waves run from 0 to 15. An index of -1 or 16 drops the whole call; holding it to the nearest
    // wave would have sent a block.
    rig.editor->copyWave(-1, 3);
    rig.editor->moveWave(2, 16);
    EXPECT_EQ(rig.curveWrites() + rig.waveWrites(), 0u);

    // The ends may be given in either order. The marks rise evenly, so the wave halfway gets the
    // value it already had, 0.5 + (0.75 - 0.5) / 2 = 0.625, and the block is still sent once.
    rig.editor->morphWaves(12, 8);
    EXPECT_EQ(rig.curveWrites(), 1u);
    EXPECT_FLOAT_EQ(rig.engineCurve().y[10][1], 0.625f);
    EXPECT_FLOAT_EQ(rig.engineCurve().y[8][1], 0.5f);
    // Wave 1 is taken out and put in at 4, so waves 2, 3 and 4 each move down one place: place 1
    // now holds mark 2 and place 3 holds mark 4.
    rig.editor->moveWave(1, 4);
    EXPECT_FLOAT_EQ(rig.engineCurve().y[4][1], 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(rig.engineCurve().y[1][1], 2.0f / 16.0f);
    EXPECT_FLOAT_EQ(rig.engineCurve().y[3][1], 4.0f / 16.0f);
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.engineCurve().y[1][1], 1.0f / 16.0f) << "each edit is one step";
    EXPECT_EQ(rig.waveWrites(), 0u) << "the curve modes edit the points";

    // Sample drawing: copying 5 over 2 and 2 over 5 copy alike.
    rig.mode(2);
    rig.editor->copyWave(5, 2);
    EXPECT_FLOAT_EQ(rig.engineWaves().samples[2][5], 5.0f / 16.0f);
    // Wave 5 first takes mark 9 and then passes it on to wave 2, so the second copy must read the
    // current content of wave 5.
    rig.editor->copyWave(9, 5);
    rig.editor->copyWave(5, 2);
    EXPECT_FLOAT_EQ(rig.engineWaves().samples[2][5], 9.0f / 16.0f);
    // Moving toward the front shifts the others up: the former wave 0, with mark 0, is found at
    // place 1.
    rig.editor->moveWave(15, 0);
    EXPECT_FLOAT_EQ(rig.engineWaves().samples[0][5], 15.0f / 16.0f);
    EXPECT_FLOAT_EQ(rig.engineWaves().samples[1][5], 0.0f);
    EXPECT_EQ(rig.curveWrites(), 3u) << "the morph, the move and its undo";
}

} // namespace
