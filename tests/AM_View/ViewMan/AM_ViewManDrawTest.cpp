// The view manager's dirty rectangles, redraw, overlay panes, modal depth and
// blocked rectangle, on a headless editor: a recording control appended to
// the top controls sees every rectangle the tree is asked to draw, and the
// headless view manager records every rectangle copied to the window.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/AM_Context.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using Box = std::array<float, 4>;

constexpr char kSkin[] = "CONTROL type='Layout-Stack' name='Main' bounds='0 0 400 300'\n";

// Records the rectangles the tree draws into, and (as a pane) its overlay
// passes and the answer it gives to coversRect.
class RecordingControl : public AM_ViewControl {
public:
    RecordingControl(AM_ViewManBase* owner, const float rect[4], int32_t level, std::vector<std::string>* log,
                     const char* label)
        : AM_ViewControl(owner, rect), log(log), label(label)
    {
        setOverlayLevel(level);
    }
    const char* getTypeName() const override { return "Recorder"; }
    void drawInRect(AM_Context&, const float dirty[4], bool, bool, bool) override
    {
        drawn.push_back(Box{dirty[0], dirty[1], dirty[2], dirty[3]});
    }
    void drawAsOverlay(AM_Context&, const float*) override
    {
        if (log) {
            log->push_back(label);
        }
    }
    bool coversRect(const float*) override { return covers; }

    std::vector<Box> drawn;
    std::vector<std::string>* log = nullptr;
    std::string label;
    bool covers = false;
};

struct DrawRig {
    DrawRig()
    {
        editor.writeScript(kSkin);
        viewMan = &editor.open(400, 300);
        const float everywhere[4] = {0, 0, 400, 300};
        tree = new RecordingControl(viewMan, everywhere, 0, nullptr, "tree"); // owned by the tree
        viewMan->addTopControl(tree, nullptr);
        viewMan->redraw(nullptr); // what openGUI queued
        tree->drawn.clear();
        viewMan->windowCopies.clear();
    }
    std::vector<Box> slots() const
    {
        std::vector<Box> out;
        for (int32_t i = 0; i < 8; ++i) {
            const float* r = viewMan->getDirtyRect(i);
            if (r[2] * r[3] >= 1.0f) {
                out.push_back(Box{r[0], r[1], r[2], r[3]});
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<Box> copies() const
    {
        std::vector<Box> out;
        for (const std::vector<float>& r : viewMan->windowCopies) {
            out.push_back(Box{r[0], r[1], r[2], r[3]});
        }
        return out;
    }

    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    RecordingControl* tree = nullptr;
};

std::unique_ptr<RecordingControl> makePane(AM_ViewManBase* viewMan, int32_t level, std::vector<std::string>* log,
                                           const char* label, Box rect = {0, 0, 400, 300})
{
    return std::make_unique<RecordingControl>(viewMan, rect.data(), level, log, label);
}

} // namespace

TEST(ViewManDraw, DirtyRectanglesMergeAsTheTableSays)
{
    // Eight distant 10 x 10 squares fill the slots; none of them merge.
    std::vector<Box> eight;
    for (float y : {0.0f, 200.0f}) {
        for (float x : {0.0f, 100.0f, 200.0f, 300.0f}) {
            eight.push_back(Box{x, y, 10, 10});
        }
    }
    std::vector<Box> ninthResult = eight;
    ninthResult[1] = Box{100, 0, 30, 30}; // the slot that grows least takes the ninth in place
    std::sort(ninthResult.begin(), ninthResult.end());
    std::vector<Box> withNinth = eight;
    withNinth.push_back(Box{120, 20, 10, 10});

    struct Case {
        const char* what;
        std::vector<Box> invalidated;
        std::vector<Box> expected;
    };
    const Case cases[] = {
        {"inside a recorded one changes nothing", {{10, 10, 100, 100}, {20, 20, 10, 10}}, {{10, 10, 100, 100}}},
        {"containing a recorded one replaces it", {{20, 20, 10, 10}, {10, 10, 100, 100}}, {{10, 10, 100, 100}}},
        {"waste below 500 merges", {{0, 0, 10, 10}, {12, 0, 10, 10}}, {{0, 0, 22, 10}}},
        {"waste of 200 merges", {{0, 0, 10, 10}, {0, 30, 10, 10}}, {{0, 0, 10, 40}}},
        {"waste of 500 keeps them apart", {{0, 0, 10, 10}, {0, 60, 10, 10}}, {{0, 0, 10, 10}, {0, 60, 10, 10}}},
        {"distant ones stay apart", {{0, 0, 10, 10}, {300, 200, 10, 10}}, {{0, 0, 10, 10}, {300, 200, 10, 10}}},
        {"eight distant ones fill the slots", eight, [&] { auto s = eight; std::sort(s.begin(), s.end()); return s; }()},
        {"a ninth joins the slot that grows least", withNinth, ninthResult},
        {"width 0.5 is ignored", {{10, 10, 0.5f, 100}}, {}},
        {"cut at the right edge of the top control", {{390, 0, 20, 10}}, {{390, 0, 10, 10}}},
        {"wholly outside is ignored", {{500, 0, 20, 10}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawRig rig;
        for (const Box& r : c.invalidated) {
            rig.viewMan->invalidateRect(r.data());
        }
        EXPECT_EQ(rig.slots(), c.expected);
        EXPECT_EQ(rig.viewMan->isRedrawPending(), !c.expected.empty());
        // The redraw draws each recorded rectangle once and empties the slots.
        rig.viewMan->redraw(nullptr);
        EXPECT_EQ(rig.tree->drawn.size(), c.expected.size());
        EXPECT_EQ(rig.copies().size(), c.expected.size());
        EXPECT_TRUE(rig.slots().empty());
        EXPECT_FALSE(rig.viewMan->isRedrawPending());
    }
}

TEST(ViewManDraw, RectanglesSnapToDevicePixelsAndBandsGoAroundTheBlockedRect)
{
    {
        SCOPED_TRACE("scale 1.5: (10, 10, 1, 1) is drawn as pixels 14 to 18");
        DrawRig rig;
        rig.viewMan->setScale(1.5f);
        rig.viewMan->redraw(nullptr);
        rig.tree->drawn.clear();
        rig.viewMan->windowCopies.clear();
        const float dirty[4] = {10, 10, 1, 1};
        rig.viewMan->invalidateRect(dirty);
        rig.viewMan->redraw(nullptr);
        const float third = 1.0f / 1.5f;
        const Box expected{14 * third, 14 * third, 4 * third, 4 * third};
        ASSERT_EQ(rig.tree->drawn.size(), 1u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(rig.tree->drawn[0][i], expected[i]);
            EXPECT_FLOAT_EQ(rig.copies().at(0)[i], expected[i]);
        }
    }
    {
        SCOPED_TRACE("the margin never passes the top control");
        DrawRig rig;
        const float dirty[4] = {395, 295, 5, 5};
        rig.viewMan->invalidateRect(dirty);
        rig.viewMan->redraw(nullptr);
        EXPECT_EQ(rig.copies(), (std::vector<Box>{{394, 294, 6, 6}}));
    }
    {
        // The bands around the blocked square also reach the window copy:
        // leaving them out left stale pixels beside a blocked area.
        SCOPED_TRACE("blocked (100, 100, 50, 50), dirty (80, 80, 100, 100)");
        DrawRig rig;
        const float blocked[4] = {100, 100, 50, 50};
        rig.viewMan->setBlockedRect(blocked);
        const float dirty[4] = {80, 80, 100, 100};
        rig.viewMan->invalidateRect(dirty);
        rig.viewMan->redraw(nullptr);
        const std::vector<Box> bands{{80, 80, 100, 20}, {80, 150, 100, 30}, {80, 100, 20, 50}, {150, 100, 30, 50}};
        EXPECT_EQ(rig.tree->drawn, bands);
        EXPECT_EQ(rig.copies(), bands);
        rig.viewMan->setBlockedRect(nullptr);
        EXPECT_EQ(rig.viewMan->getBlockedRect()[2], 0.0f);
    }
}

TEST(ViewManDraw, OverlayPanesDrawInLayerOrderOnlyOutsideModalPanes)
{
    DrawRig rig;
    std::vector<std::string> log;
    auto high = makePane(rig.viewMan, 3, &log, "high");
    auto low = makePane(rig.viewMan, 1, &log, "low");
    auto lowLater = makePane(rig.viewMan, 1, &log, "lowLater");
    auto far = makePane(rig.viewMan, 2, &log, "far", {350, 250, 10, 10});
    for (RecordingControl* pane : {high.get(), low.get(), far.get(), lowLater.get()}) {
        rig.viewMan->addOverlayPane(pane, true, 0);
    }
    EXPECT_EQ(rig.viewMan->findOverlayPane(low.get()), 0);
    EXPECT_EQ(rig.viewMan->findOverlayPane(lowLater.get()), 1); // equal layers keep their order
    EXPECT_EQ(rig.viewMan->findOverlayPane(far.get()), 2);
    EXPECT_EQ(rig.viewMan->findOverlayPane(high.get()), 3);

    const float dirty[4] = {10, 10, 20, 20};
    rig.viewMan->invalidateRect(dirty);
    rig.viewMan->redraw(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"low", "lowLater", "high"})); // "far" does not touch
    EXPECT_EQ(rig.tree->drawn.size(), 1u);

    log.clear();
    high->covers = true;
    EXPECT_TRUE(rig.viewMan->overlayCovers(dirty));
    rig.tree->drawn.clear();
    rig.viewMan->invalidateRect(dirty);
    rig.viewMan->redraw(nullptr);
    EXPECT_TRUE(rig.tree->drawn.empty()) << "a covering pane spares the tree";
    EXPECT_EQ(log.size(), 3u);

    // Modal: the first entry and the last exit redraw everything, nested ones
    // do not, and overlays are neither drawn nor consulted meanwhile.
    rig.tree->drawn.clear();
    log.clear();
    rig.viewMan->changeModalDepth(true);
    rig.viewMan->changeModalDepth(true);
    EXPECT_EQ(rig.tree->drawn.size(), 1u);
    EXPECT_FALSE(rig.viewMan->overlayCovers(dirty));
    EXPECT_TRUE(log.empty());
    rig.viewMan->changeModalDepth(false);
    EXPECT_EQ(rig.tree->drawn.size(), 1u);
    rig.viewMan->changeModalDepth(false);
    rig.viewMan->changeModalDepth(false); // not below 0, no redraw
    EXPECT_EQ(rig.viewMan->getModalDepth(), 0);
    EXPECT_EQ(rig.tree->drawn.size(), 1u) << "the whole editor is covered by the pane now";
    EXPECT_EQ(log.size(), 4u) << "the whole editor touches every pane";

    EXPECT_TRUE(rig.viewMan->removeOverlayPane(lowLater.get()));
    EXPECT_FALSE(rig.viewMan->removeOverlayPane(lowLater.get()));
    EXPECT_EQ(rig.viewMan->findOverlayPane(high.get()), 2);
    rig.viewMan->createRootView(); // the list goes with the tree
    EXPECT_EQ(rig.viewMan->findOverlayPane(low.get()), -1);
}

TEST(ViewManDraw, APaneOnAnOverlayLevelIsDrawnOnlyByTheOverlayPass)
{
    // The overlay pass called the control base's drawOverlay, the lock
    // marker, so a pane with a "Z Layer" was drawn by no pass at all.
    DrawRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    const float paneRect[4] = {50, 50, 100, 80};
    auto* pane = dynamic_cast<AM_View_Pane*>(vm.createControl("Pane", paneRect));
    ASSERT_NE(pane, nullptr);
    vm.getRootView()->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
    auto* inside = new RecordingControl(&vm, paneRect, 0, nullptr, "inside"); // owned by the pane
    pane->addChildControl(inside, AM_ViewControl::ALL_LAYERS, false);
    pane->setOverlayLevel(2);
    pane->setEditMode(false);

    const float dirty[4] = {60, 60, 10, 10};
    const float beside[4] = {300, 200, 10, 10};
    struct Step {
        const char* what;
        bool modal;
        const float* rect;
        size_t insideDraws;
    };
    const Step steps[] = {
        {"the tree skips it, the overlay pass draws it once", false, dirty, 1},
        {"a rectangle that misses the pane draws nothing of it", false, beside, 0},
        {"inside a modal pane no overlay is drawn", true, dirty, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.modal) {
            vm.changeModalDepth(true);
        }
        vm.redraw(nullptr);
        inside->drawn.clear();
        vm.invalidateRect(step.rect);
        vm.redraw(nullptr);
        EXPECT_EQ(inside->drawn.size(), step.insideDraws);
        EXPECT_EQ(vm.findOverlayPane(pane), 0);
    }
    vm.changeModalDepth(false);
    inside->drawn.clear();
    vm.redraw(dirty); // an explicit rectangle: the same single draw
    EXPECT_EQ(inside->drawn.size(), 1u);
}

// A pane above the overlays counts in the modal depth while it is shown.
// Destroyed while shown it kept its count: the overlays stayed off for the
// rest of the editor's life. One that had been hidden must not take away
// the count of another.
TEST(ViewManDraw, APaneAboveTheOverlaysTakesItsModalCountWithIt)
{
    DrawRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    const float rect[4] = {20, 20, 100, 80};
    auto makeModalPane = [&] {
        auto* pane = dynamic_cast<AM_View_Pane*>(vm.createControl("Pane", rect));
        vm.getRootView()->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
        // Hidden when the script is read, shown later, as a modal box is.
        pane->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
        pane->readLayoutProperty("isAboveOverlays", 0, "YES");
        pane->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        return pane;
    };
    AM_View_Pane* shown = makeModalPane();
    AM_View_Pane* hiddenAgain = makeModalPane();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(hiddenAgain, nullptr);
    EXPECT_EQ(vm.getModalDepth(), 2);
    hiddenAgain->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    EXPECT_EQ(vm.getModalDepth(), 1);

    hiddenAgain->unlink();
    delete hiddenAgain;
    EXPECT_EQ(vm.getModalDepth(), 1) << "a hidden pane holds no count";
    vm.redraw(nullptr);
    auto children = [&] {
        int n = 0;
        for (AM_Tree* c = vm.getRootView()->getFirstChild(); c; c = c->getNextSibling()) {
            ++n;
        }
        return n;
    };
    const int before = children();
    delete shown; // still in the tree: the last count redraws the editor without it
    EXPECT_EQ(vm.getModalDepth(), 0);
    EXPECT_EQ(children(), before - 1);
    EXPECT_EQ(rig.slots(), (std::vector<Box>{Box{20, 20, 100, 80}})) << "its area is drawn anew";
}

TEST(ViewManDraw, AFullOverlayListPushesOutItsLastPaneForALowerLayer)
{
    DrawRig rig;
    std::vector<std::unique_ptr<RecordingControl>> panes;
    for (int32_t i = 0; i < AM_ViewMan::MAX_OVERLAY_PANES; ++i) {
        panes.push_back(makePane(rig.viewMan, 5, nullptr, "pane"));
        rig.viewMan->addOverlayPane(panes.back().get(), true, 0);
    }
    auto highest = makePane(rig.viewMan, 5, nullptr, "highest");
    rig.viewMan->addOverlayPane(highest.get(), true, 0);
    EXPECT_EQ(rig.viewMan->findOverlayPane(highest.get()), -1) << "no place above the full list";
    auto lower = makePane(rig.viewMan, 2, nullptr, "lower");
    rig.viewMan->addOverlayPane(lower.get(), true, 0);
    EXPECT_EQ(rig.viewMan->findOverlayPane(lower.get()), 0);
    EXPECT_EQ(rig.viewMan->findOverlayPane(panes.back().get()), -1) << "the last one dropped out";
    EXPECT_EQ(rig.viewMan->findOverlayPane(panes[126].get()), 127);
}

TEST(ViewManDraw, AShapesSkinMatchesItsGoldenAtScaleOneAndOneAndAHalf)
{
    // Panes with plain colours, a rounded rectangle and a tick ring drawn by
    // the whole redraw path (dirty rectangle, snapping, the tree) into the
    // off-screen surface. Rewrite the goldens after an intended change with
    //   AM_UPDATE_GOLDEN=1 build/tests/AM_View/ViewMan/view_man_tests --gtest_filter='*Golden*'
    AM_HeadlessEditor editor;
    editor.copyFixture("view_man/shapes");
    AM_LogCapture logged;
    AM_HeadlessViewMan& vm = editor.open(240, 160);
    EXPECT_EQ(logged.take(), "") << "the fixture skin reads without a complaint";
    for (const auto& [scale, golden] : {std::pair{1.0f, "view_man_shapes_x1"}, std::pair{1.5f, "view_man_shapes_x1_5"}}) {
        SCOPED_TRACE(golden);
        vm.setScale(scale);
        vm.redraw(nullptr);
        auto* context = dynamic_cast<AM_Cairo_Context*>(vm.getDrawContext());
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(cairo_image_surface_get_width(context->getOwnSurface()), static_cast<int>(240 * scale));
        AM_CairoTest::expectMatchesGolden(context->getOwnSurface(), golden);
    }
}

namespace {

// A listed control that draws beyond its bounds, as a patch cable hangs
// between its plug and another one.
class FarDrawingControl : public RecordingControl {
public:
    using RecordingControl::RecordingControl;
    float* getDrawBounds() override { return drawBox; }
    float drawBox[4] = {10, 10, 300, 200};
};

} // namespace

TEST(ViewManDraw, TheOverlayPassFollowsTheDrawingBoundsOfListedControls)
{
    DrawRig rig;
    std::vector<std::string> log;
    const float plug[4] = {10, 10, 10, 10};
    FarDrawingControl cable(rig.viewMan, plug, 0, &log, "cable");
    auto pane = makePane(rig.viewMan, 1, &log, "pane", {350, 250, 20, 20});
    rig.viewMan->addOverlayPane(&cable, true, 0);
    rig.viewMan->addOverlayPane(pane.get(), true, 0);

    // Meets the cable's box but neither its plug nor the pane.
    const float middle[4] = {150, 100, 10, 10};
    rig.viewMan->invalidateRect(middle);
    rig.viewMan->redraw(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"cable"}));
    cable.covers = true;
    EXPECT_TRUE(rig.viewMan->overlayCovers(middle)) << "the cover test asks it there too";

    // A pane keeps its own bounds.
    log.clear();
    const float corner[4] = {355, 255, 5, 5};
    rig.viewMan->invalidateRect(corner);
    rig.viewMan->redraw(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"pane"}));
    rig.viewMan->removeOverlayPane(&cable);
    rig.viewMan->removeOverlayPane(pane.get());
}
