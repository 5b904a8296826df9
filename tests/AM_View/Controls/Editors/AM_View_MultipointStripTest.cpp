// The multi-point editor with the real order strip: attached by its script
// line and by "Attach MultiPoint"; the strip's selection, reorder, copy and
// morph reach the editor and the engine's blocks; edits mark the strip's
// thumbnails and a Select change moves its selected cell; and either side
// deleted first leaves no link behind (run under ASan).

#include "AM_View/Controls/Editors/AM_MultipointRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Editor = AM_View_Multipoint;

struct StripRig : AM_MultipointRig {
    AM_View_MultiOrder* strip = nullptr;

    /// A strip at (0, 120, 200, 16), attached by its script line, its cells settled.
    explicit StripRig(bool attach = true)
    {
        const float rect[4] = {0, 120, 200, 16};
        strip = make<AM_View_MultiOrder>("MultiOrder", rect);
        strip->setName("Order");
        if (attach) {
            strip->readLayoutProperty("clientmultipoint", 1, "Waves");
        }
        tick(strip, 200);
    }
    /// The centre of cell i.
    static std::array<float, 2> cell(int32_t i) { return {3.5f + 12.125f * static_cast<float>(i) + 10.25f / 2, 128}; }
    bool pressStrip(int32_t i, int32_t modifiers = 0)
    {
        const auto at = cell(i);
        const bool tracked = strip->handlePress(at.data(), modifiers);
        if (tracked) {
            strip->handleRelease(at.data());
        }
        return tracked;
    }
};

TEST(MultipointStrip, AttachesByScriptLineAndByTheEditorMenu)
{
    {
        StripRig rig;
        EXPECT_EQ(rig.strip->getClientControl(), rig.editor);
        EXPECT_EQ(rig.editor->getClient(), rig.strip);
        EXPECT_EQ(rig.strip->getDirtyCount(), 0) << "every thumbnail read";
    }
    StripRig rig(false);
    EXPECT_EQ(rig.editor->getClient(), nullptr);
    rig.select(6);
    const float at[2] = {1, 121};
    rig.strip->buildEditMenu(at, true);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Waves")));
    EXPECT_EQ(rig.editor->getClient(), rig.strip);
    EXPECT_EQ(rig.strip->getSelectedSlot(), 6) << "told the current wave at once";
}

TEST(MultipointStrip, ThumbnailsShowTheWaves)
{
    StripRig rig;
    rig.mode(2);
    MultipointWaveBlock block{};
    std::fill(&block.samples[3][0], &block.samples[3][0] + 128, 0.5f);
    rig.pushWaves(block);
    EXPECT_EQ(rig.strip->getDirtyCount(), 16);
    StripRig::tick(rig.strip, 16);
    EXPECT_FLOAT_EQ(rig.strip->getThumbnail(3)[7], 0.5f - 0.4f * 0.5f);
    EXPECT_FLOAT_EQ(rig.strip->getThumbnail(4)[7], 0.5f);

    // A drawn stroke marks the current wave once the gesture ends.
    rig.select(4);
    rig.gesture({AM_MultipointRig::at(0.5f, -0.5f), AM_MultipointRig::at(0.52f, -0.5f)});
    EXPECT_EQ(rig.strip->getDirtyCount(), 1);
    StripRig::tick(rig.strip);
    EXPECT_LT(rig.strip->getThumbnail(4)[10], 0.5f);
    // So does a menu command.
    ASSERT_TRUE(rig.command(Editor::CMD_MAXIMIZE));
    EXPECT_EQ(rig.strip->getDirtyCount(), 1);
}

TEST(MultipointStrip, SelectMovesTheSelectedCellAndACellPressSendsSelect)
{
    StripRig rig;
    rig.select(5.4f);
    EXPECT_EQ(rig.strip->getSelectedSlot(), 5);
    rig.setValue(rig.selectIndex, -40.0f);
    EXPECT_EQ(rig.strip->getSelectedSlot(), 0);

    rig.pressStrip(9);
    EXPECT_EQ(rig.editor->getCurrentWave(), 9);
    const auto writes = rig.writesOf(rig.selectIndex);
    ASSERT_FALSE(writes.empty());
    EXPECT_FLOAT_EQ(writes.back().value, 9.0f + AM_MultipointRig::SELECT_MINIMUM) << "wave + the minimum";
    EXPECT_FLOAT_EQ(rig.engine.values[static_cast<size_t>(rig.selectIndex)], 11.0f);
}

TEST(MultipointStrip, ReorderCopyAndMorphReachTheEngine)
{
    StripRig rig;
    MultipointCurveBlock curve = Editor::initialCurve();
    for (int32_t w = 0; w < Editor::WAVES; ++w) {
        curve.y[w][2] = static_cast<float>(w) / 20.0f;
    }
    rig.pushCurve(curve);
    StripRig::tick(rig.strip, 20);

    // "Duplicate" of the selected cell 2 onto cell 7.
    rig.pressStrip(2);
    rig.pressStrip(7, AM_InputModifier::CONTEXT);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Duplicate")));
    EXPECT_FLOAT_EQ(rig.engineCurve().y[7][2], 2.0f / 20.0f);
    // "Morph" between the selected 2 and cell 6.
    rig.pressStrip(6, AM_InputModifier::CONTEXT);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Morph")));
    EXPECT_FLOAT_EQ(rig.engineCurve().y[4][2], 0.5f * (2.0f + 6.0f) / 20.0f);
    // "Exchange": wave 2 taken out and put at 12.
    rig.pressStrip(12, AM_InputModifier::CONTEXT);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Exchange")));
    EXPECT_FLOAT_EQ(rig.engineCurve().y[12][2], 2.0f / 20.0f);
    EXPECT_FLOAT_EQ(rig.engineCurve().y[11][2], 12.0f / 20.0f);
    EXPECT_TRUE(sameBytes(rig.engineCurve(), rig.editor->getCurve()));
    StripRig::tick(rig.strip, 20);
    EXPECT_EQ(rig.strip->getDirtyCount(), 0);
    const float* summary = rig.editor->getWaveSummary(12, 20);
    EXPECT_FLOAT_EQ(rig.strip->getThumbnail(12)[10], 0.5f - 0.4f * summary[10]);
    EXPECT_NE(rig.strip->getThumbnail(12)[10], 0.5f);
    // Each edit is one step of its own.
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.engineCurve().y[12][2], 12.0f / 20.0f);
}

TEST(MultipointStrip, TheStripsDragsReorderAndMorph)
{
    StripRig rig;
    rig.mode(2);
    MultipointWaveBlock block{};
    for (int32_t w = 0; w < Editor::WAVES; ++w) {
        block.samples[w][0] = static_cast<float>(w) / 16.0f;
    }
    rig.pushWaves(block);
    // A Super-drag from cell 2 past the end puts wave 2 last and selects it.
    auto at = StripRig::cell(2);
    ASSERT_TRUE(rig.strip->handlePress(at.data(), AM_InputModifier::SUPER));
    const float far[2] = {300, 128};
    rig.strip->handleDrag(far);
    rig.strip->handleRelease(far);
    EXPECT_FLOAT_EQ(rig.engineWaves().samples[15][0], 2.0f / 16.0f);
    EXPECT_FLOAT_EQ(rig.engineWaves().samples[2][0], 3.0f / 16.0f);
    EXPECT_EQ(rig.editor->getCurrentWave(), 15);
    // A Control-press on cell 11 after cell 7 morphs the waves between.
    rig.pressStrip(7);
    at = StripRig::cell(11);
    ASSERT_TRUE(rig.strip->handlePress(at.data(), AM_InputModifier::CONTROL));
    rig.strip->handleRelease(at.data());
    const float w7 = 8.0f / 16.0f;
    const float w11 = 12.0f / 16.0f;
    EXPECT_FLOAT_EQ(rig.engineWaves().samples[9][0], w7 + (w11 - w7) * 0.5f);
    EXPECT_TRUE(sameBytes(rig.engineWaves(), rig.editor->getWaves()));
}

TEST(MultipointStrip, EitherSideMayGoFirst)
{
    {
        SCOPED_TRACE("the strip goes, then the editor");
        StripRig rig;
        rig.strip->removeFromTree();
        delete rig.strip;
        EXPECT_EQ(rig.editor->getClient(), nullptr);
        rig.gesture({rig.atPoint(2), AM_MultipointRig::at(0.6f, 0.2f)});
        rig.select(3);
        rig.editor->removeFromTree();
        delete rig.editor;
    }
    {
        SCOPED_TRACE("the editor goes, then the strip");
        StripRig rig;
        rig.editor->removeFromTree();
        delete rig.editor;
        EXPECT_EQ(rig.strip->getClient(), nullptr);
        rig.pressStrip(4);
        StripRig::tick(rig.strip, 3);
        rig.strip->removeFromTree();
        delete rig.strip;
    }
    {
        SCOPED_TRACE("a second strip takes the editor over");
        StripRig rig;
        const float rect[4] = {0, 140, 200, 16};
        auto* second = rig.make<AM_View_MultiOrder>("MultiOrder", rect);
        second->attachEditor(rig.editor);
        EXPECT_EQ(rig.editor->getClient(), second);
        EXPECT_EQ(rig.strip->getClient(), nullptr);
        rig.strip->removeFromTree();
        delete rig.strip;
        EXPECT_EQ(rig.editor->getClient(), second);
    }
}

} // namespace
