// Panes drawn through the cairo back end, compared with golden images: a
// rounded pane with its border and highlight, and a pane whose off-screen
// image holds a surface section in "offscreen buffer" mode with "multiply".
// (The cairo context paints off-screen pictures without a blend mode, so on
// this back end the section lies over the pane as painted.)

#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Panes/AM_View_Surface.h"

#include "AM_View/support/AM_FakeViewMan.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t ALL = AM_ViewControl::ALL_LAYERS;

// A child that fills its bounds with one colour.
class Swatch : public AM_ViewControl {
public:
    Swatch(AM_ViewManBase* viewMan, const float rect[4], AM_Rgba32 rgba)
        : AM_ViewControl(viewMan, rect)
        , colour(rgba)
    {
    }
    const char* getTypeName() const override { return "Swatch"; }
    void draw(AM_Context& context) override
    {
        context.setColourRGBA32(colour);
        context.fillRect(Rect{bounds[0], bounds[1], bounds[2], bounds[3]});
    }
    AM_Rgba32 colour;
};

struct GoldenRig {
    AM_FakeViewMan viewMan;
    AM_Cairo_Context screen;

    GoldenRig()
    {
        AM_CairoTest::makeOwn(screen, 160, 100);
        screen.setColourRGBA32(0x202020ff);
        screen.fillRect(Rect{0, 0, 160, 100});
        viewMan.offscreenFactory = [](const float rect[4]) -> AM_Context* {
            auto* context = new AM_Cairo_Context();
            if (!context->createOwnSurface(static_cast<int32_t>(rect[2]), static_cast<int32_t>(rect[3]))) {
                delete context;
                return nullptr;
            }
            return context;
        };
    }
};

TEST(PaneGolden, RoundedBorderedPaneWithHighlight)
{
    GoldenRig rig;
    rig.viewMan.addColour(new AM_Colour(&rig.viewMan, "defaultBackground", 0x3c5a78ff));
    rig.viewMan.addColour(new AM_Colour(&rig.viewMan, "defaultBorder", 0xe0e0e0ff));
    rig.viewMan.addColour(new AM_Colour(&rig.viewMan, "defaultBackHighlight", 0xffa000ff));
    const float rect[4] = {10, 10, 140, 80};
    auto* pane = static_cast<AM_View_Pane*>(AM_View_Pane::createRounded(&rig.viewMan, rect));
    rig.viewMan.addTopControl(pane, nullptr);
    pane->setEditMode(false);
    char layer[] = "Layer 1";
    pane->handleMessage(nullptr, 'N', 1, layer);
    ASSERT_EQ(pane->getHighlightLayer(), 1);
    pane->drawInRect(rig.screen, pane->getBounds(), true, false, false);
    AM_CairoTest::expectMatchesGolden(rig.screen.getOwnSurface(), "pane_rounded_highlight");
}

TEST(PaneGolden, MultiplySurfaceSection)
{
    GoldenRig rig;
    const float rect[4] = {10, 10, 140, 80};
    auto* pane = new AM_View_Pane(&rig.viewMan, rect);
    rig.viewMan.addTopControl(pane, nullptr);
    AM_Colour background(&rig.viewMan, "paper", 0xf0e8c0ff);
    pane->setColourSlot(&background, AM_View_Pane::BACKGROUND);
    pane->setUseOffscreen(true);
    const float blueRect[4] = {20, 20, 60, 60};
    pane->addChildControl(new Swatch(&rig.viewMan, blueRect, 0x3050d0ff), ALL, false);
    const float surfaceRect[4] = {0, 0, 32, 32};
    auto* surface = new AM_View_Surface(&rig.viewMan, surfaceRect);
    surface->setCompositing(AM_View_Surface::OFFSCREEN_BUFFER);
    surface->setBlendMode(2);
    pane->addChildControl(surface, ALL, false);
    const float redRect[4] = {60, 40, 70, 40};
    pane->addChildControl(new Swatch(&rig.viewMan, redRect, 0xd03030c0), ALL, false);
    pane->setEditMode(false);

    pane->drawInRect(rig.screen, pane->getBounds(), true, false, false);
    ASSERT_TRUE(surface->isContentValid());
    // The kept image gives the same picture on the next draw.
    pane->drawInRect(rig.screen, pane->getBounds(), true, false, false);
    AM_CairoTest::expectMatchesGolden(rig.screen.getOwnSurface(), "pane_multiply_surface");
    pane->setColourSlot(nullptr, AM_View_Pane::BACKGROUND);
}

} // namespace
