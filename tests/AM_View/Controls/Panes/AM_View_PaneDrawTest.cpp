// Pane drawing as call logs: the off-screen cache and its composite point,
// edit mode, surfaces in their three compositing modes, overlay levels,
// blend modes, the inset background and coversRect; the surface's own
// context; the size rule for off-screen images.

#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Panes/AM_View_Surface.h"

#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The tests check the order of drawing: fake contexts and child controls append short strings to
// one shared log, which is compared with an expected list. DrawRig puts a pane of 100 by 60 on a
// fake view manager whose factory names each image off0, off1 and so on as it is created, so a
// name in the log also tells whether an image was reused. Children are added in the order they
// should draw, and the rig's draw() clears the log, so an expectation covers one pass. The surface
// tests at the end look at sizes and origins instead of the log.
constexpr uint32_t ALL = AM_ViewControl::ALL_LAYERS;

// One list serves all contexts and probes, since only a common list can show the order between two
// contexts. It outlives a test, so it has to be cleared before a pass is compared.
std::vector<std::string>& drawLog()
{
    static std::vector<std::string> log;
    return log;
}

// A context that logs fills, paints and its blend mode by name.
class LoggingContext : public AM_Context {
public:
    explicit LoggingContext(std::string contextName)
        : label(std::move(contextName))
    {
    }
    bool canDraw() override { return true; }
    void fillRect(const Rect& rect) override
    {
        // The rectangle stays with the context for checks of geometry; the shared log gets only
        // the context's name, so expected lists need no coordinates.
        fills.push_back(rect);
        drawLog().push_back("fill@" + label);
    }
    // Text is kept in the context and not in the shared log, so captions never show up in an
    // expected drawing order.
    void drawText(const char* text, const Rect& box, int32_t align, bool) override
    {
        texts.push_back(text);
        textBoxes.push_back(box);
        aligns.push_back(align);
    }
    void paintInto(AM_Context& target, const Rect&, int32_t) override
    {
        // The cast holds because the rig's screen and the images from the factories here are all
        // LoggingContexts. The mode is read from the target at the moment of painting, so the log
        // shows what the caller had set by then.
        auto& into = static_cast<LoggingContext&>(target);
        drawLog().push_back("paint " + label + "->" + into.label + " mode " + std::to_string(target.getBlendMode()));
    }
    std::string label;
    std::vector<Rect> fills;
    std::vector<std::string> texts;
    std::vector<Rect> textBoxes;
    std::vector<int32_t> aligns;
};

// A child that logs where it is drawn and the blend mode it found there.
class Probe : public AM_ViewControl {
public:
    Probe(AM_ViewManBase* viewMan, const float rect[4], const char* probeName, uint32_t classBits)
        : AM_ViewControl(viewMan, rect)
    {
        // No colour or graphic slots are registered; the call serves to pass on the class bits,
        // which is how a probe becomes a filter.
        registerColourGraphicSlots(classBits, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
        setName(probeName);
    }
    const char* getTypeName() const override { return "Probe"; }
    void draw(AM_Context& context) override
    {
        auto& logging = static_cast<LoggingContext&>(context);
        drawLog().push_back(std::string(getName()) + "@" + logging.label);
        blendSeen = context.getBlendMode();
    }
    // Stays -1 until the first draw, so a probe that was never drawn can't pass for one that found
    // a real mode.
    int32_t blendSeen = -1;
};

// A pane with a screen to draw on. The factory captures the rig's address, so a rig must not be
// copied or moved. The screen is declared after the view manager and therefore destroyed before
// it.
struct DrawRig {
    AM_FakeViewMan viewMan;
    LoggingContext screen{"screen"};
    // Numbers the images and counts them, so a test can also prove that none was requested.
    int made = 0;
    AM_View_Pane* pane = nullptr;

    DrawRig()
    {
        viewMan.offscreenFactory = [this](const float rect[4]) -> AM_Context* {
            auto* context = new LoggingContext("off" + std::to_string(made++));
            context->setSize(static_cast<int32_t>(rect[2]), static_cast<int32_t>(rect[3]));
            return context;
        };
        const float rect[4] = {0, 0, 100, 60};
        pane = new AM_View_Pane(&viewMan, rect);
        viewMan.addTopControl(pane, nullptr);
        // Drops what earlier tests left in the shared log.
        drawLog().clear();
    }

    // All probes get the same rectangle, well inside the pane, because only their order and their
    // context matter. The class bits must be given here, as they are registered in the
    // constructor.
    Probe* probe(const char* probeName, uint32_t classBits = 0)
    {
        const float rect[4] = {10, 10, 20, 20};
        auto* made = new Probe(&viewMan, rect, probeName, classBits);
        pane->addChildControl(made, ALL, false);
        return made;
    }

    // The 32 by 32 rectangle is not the size of the surface's image: with a parent, the image
    // takes the parent's bounds.
    AM_View_Surface* surface(int32_t compositing, int32_t blendMode)
    {
        const float rect[4] = {0, 0, 32, 32};
        auto* made = new AM_View_Surface(&viewMan, rect);
        made->setCompositing(compositing);
        made->setBlendMode(blendMode);
        pane->addChildControl(made, ALL, false);
        return made;
    }

    // Returns a copy, so a result stays as it was when a later pass clears the log.
    std::vector<std::string> draw()
    {
        drawLog().clear();
        pane->drawInRect(screen, pane->getBounds(), true, false, false);
        return drawLog();
    }
};

using Log = std::vector<std::string>;

TEST(PaneDraw, CacheHoldsEverythingUpToTheLastFilter)
{
    DrawRig rig;
    rig.pane->setUseOffscreen(true);
    AM_Colour background(&rig.viewMan, "bg", 0x204060ff);
    rig.pane->setColourSlot(&background, AM_View_Pane::BACKGROUND);
    rig.probe("knob");
    rig.probe("filter", AM_GuiObject::FLAG_FILTER);
    rig.probe("display");
    rig.pane->setEditMode(false);

    // The filter is the last control in the image. What follows it, here the display, goes
    // straight to the screen after the image has been painted there.
    EXPECT_EQ(rig.draw(), (Log{"fill@off0", "knob@off0", "filter@off0", "paint off0->screen mode 1", "display@screen"}));
    EXPECT_TRUE(rig.pane->isCacheValid());
    // Kept as the skins expect: the knob before the filter stays as first
    // drawn while the cache holds, even when it asks for a redraw.
    static_cast<AM_ViewControl*>(rig.pane->getFirstChild())->invalidate();
    EXPECT_EQ(rig.draw(), (Log{"paint off0->screen mode 1", "display@screen"}));

    // Edit mode draws everything directly; afterwards the image is made once again.
    rig.pane->setEditMode(true);
    EXPECT_EQ(rig.draw(), (Log{"fill@screen", "knob@screen", "filter@screen", "display@screen"}));
    EXPECT_FALSE(rig.pane->isCacheValid());
    rig.pane->setEditMode(false);
    // The name is still off0, so the image that existed before edit mode is filled again; a new
    // one would be called off1.
    EXPECT_EQ(rig.draw(), (Log{"fill@off0", "knob@off0", "filter@off0", "paint off0->screen mode 1", "display@screen"}));
    EXPECT_EQ(rig.draw(), (Log{"paint off0->screen mode 1", "display@screen"}));
    // The colour is declared after the rig and so dies before the pane does. Emptying the slot
    // keeps the pane from holding a pointer to a dead colour.
    rig.pane->setColourSlot(nullptr, AM_View_Pane::BACKGROUND);
}

TEST(PaneDraw, TheImageGetsTheTargetsLights)
{
    DrawRig rig;
    rig.pane->setUseOffscreen(true);
    rig.pane->setEditMode(false);
    AM_Colour lightA(&rig.viewMan, "a", 0xffffffff);
    AM_Colour lightB(&rig.viewMan, "b", 0xffffffff);
    // addLight returns the new number of lights, or 0 when the list is full, as the last line of
    // this test checks.
    EXPECT_EQ(rig.screen.addLight(&lightA), 1);
    EXPECT_EQ(rig.screen.addLight(&lightB), 2);
    rig.draw();
    AM_Context* image = rig.pane->getOffscreenContext();
    ASSERT_NE(image, nullptr);
    // A leftover put into the image by hand: the next draw must remove it. That draw must also
    // replace the lights, since adding them again would give 4 instead of 2.
    image->addPrimitive(&lightA);
    rig.draw();
    EXPECT_EQ(image->getLightCount(), 2);
    EXPECT_EQ(image->getLight(0), &lightA);
    EXPECT_EQ(image->getLight(1), &lightB);
    EXPECT_EQ(image->getPrimitiveCount(), 0);
    // Fills the list with repeats of one colour. The calls beyond the limit must leave the count
    // at the maximum.
    for (int i = 0; i < 40; ++i) {
        rig.screen.addLight(&lightA);
    }
    EXPECT_EQ(rig.screen.getLightCount(), AM_Context::MAX_LIGHTS);
    EXPECT_EQ(rig.screen.addLight(&lightA), 0);
}

TEST(PaneDraw, WithoutFiltersTheCachedPaneDrawsOnlyItsImage)
{
    DrawRig rig;
    rig.pane->setUseOffscreen(true);
    rig.probe("knob");
    rig.pane->setEditMode(false);
    rig.draw();
    // Only the second pass is compared. With no filter and no surface, the knob belongs to the
    // image and nothing is left to draw live.
    EXPECT_EQ(rig.draw(), (Log{"paint off0->screen mode 1"}));

    // A pane without children shows its image too.
    DrawRig empty;
    empty.pane->setUseOffscreen(true);
    empty.pane->setEditMode(false);
    // This is already the first pass: without children or a background colour nothing is drawn
    // into the image, yet it is still painted. The second rig counts its own images, so the name
    // is off0 again.
    EXPECT_EQ(empty.draw(), (Log{"paint off0->screen mode 1"}));
}

TEST(PaneDraw, LiveSurfaceSectionIsDrawnOnTheScreenEveryTime)
{
    DrawRig rig;
    rig.pane->setUseOffscreen(true);
    rig.probe("c1");
    rig.probe("c2");
    rig.surface(AM_View_Surface::LIVE_DRAWING, 1);
    rig.probe("c4");
    rig.probe("c5");
    rig.pane->setEditMode(false);
    // The live surface ends the cached part much as a filter does: c1 and c2 go into the image, c4
    // and c5 onto the screen. No off1 appears, so this mode needs no image of its own.
    EXPECT_EQ(rig.draw(), (Log{"c1@off0", "c2@off0", "paint off0->screen mode 1", "c4@screen", "c5@screen"}));
    EXPECT_EQ(rig.draw(), (Log{"paint off0->screen mode 1", "c4@screen", "c5@screen"}));
}

TEST(PaneDraw, MultiplySurfaceComposesItsOwnImage)
{
    DrawRig rig;
    rig.pane->setUseOffscreen(true);
    rig.probe("c1");
    AM_View_Surface* surface = rig.surface(AM_View_Surface::OFFSCREEN_BUFFER, 2);
    rig.probe("c3");
    rig.probe("c4");
    rig.pane->setEditMode(false);
    // Two compositions are nested. The children after the surface collect in off1, which is
    // painted into off0 with the surface's mode 2 once the last child is done; only then does off0
    // go to the screen, with mode 1.
    EXPECT_EQ(rig.draw(), (Log{"c1@off0", "c3@off1", "c4@off1", "paint off1->off0 mode 2", "paint off0->screen mode 1"}));
    EXPECT_TRUE(surface->isContentValid());
    // The kept section is part of the pane's image: it is not composed again.
    EXPECT_EQ(rig.draw(), (Log{"paint off0->screen mode 1"}));
}

TEST(PaneDraw, SwitchBlendmodeSectionDrawsWithItsMode)
{
    DrawRig rig;
    rig.pane->setUseOffscreen(true);
    rig.probe("c1");
    rig.surface(AM_View_Surface::SWITCH_BLENDMODE, 3);
    Probe* after = rig.probe("c3");
    rig.pane->setEditMode(false);
    // No second image is made here: c3 goes directly into off0 while mode 3 is set there. The
    // final paint still finds mode 1 on the screen.
    EXPECT_EQ(rig.draw(), (Log{"c1@off0", "c3@off0", "paint off0->screen mode 1"}));
    EXPECT_EQ(after->blendSeen, 3);
}

TEST(PaneDraw, BlendModeZeroKeepsTheContextsMode)
{
    DrawRig rig;
    Probe* child = rig.probe("c");
    rig.pane->setEditMode(false);
    // The pane has no off-screen image in this test, so the child sees the mode of the screen
    // itself. With "selected" the 5 set here reaches it unchanged.
    rig.screen.setBlendMode(5);
    rig.pane->readLayoutProperty("BlendMode", 0, "selected");
    rig.draw();
    EXPECT_EQ(child->blendSeen, 5);
    rig.pane->readLayoutProperty("BlendMode", 0, "multiply");
    rig.draw();
    EXPECT_EQ(child->blendSeen, 2);
    // The pane's own mode holds only while it draws: after a pass with mode 2 the screen is back
    // at 5.
    EXPECT_EQ(rig.screen.getBlendMode(), 5);
}

TEST(PaneDraw, OverlayLevelRegistersAndOnlyTheOverlayPassDraws)
{
    DrawRig rig;
    rig.probe("c");
    rig.pane->setEditMode(false);
    rig.pane->readLayoutProperty("Z Layer", 0, "3");
    // With a level above 0 the normal pass draws nothing and only enters the pane in the view
    // manager's list, at index 0.
    EXPECT_EQ(rig.draw(), Log{});
    EXPECT_EQ(rig.viewMan.findOverlayPane(rig.pane), 0);
    // drawAsOverlay is called directly and not through the rig's draw(), so the log has to be
    // cleared by hand.
    drawLog().clear();
    rig.pane->drawAsOverlay(rig.screen, rig.pane->getBounds());
    EXPECT_EQ(drawLog(), Log{"c@screen"});

    // Emptied first, so that the front entry checked below comes from the return to level 0 and
    // not from earlier steps.
    rig.viewMan.dirtyRects.clear();
    rig.pane->readLayoutProperty("Z Layer", 0, "0");
    EXPECT_EQ(rig.draw(), Log{"c@screen"});
    EXPECT_EQ(rig.viewMan.findOverlayPane(rig.pane), -1);
    ASSERT_FALSE(rig.viewMan.dirtyRects.empty());
    // The whole pane is reported as dirty, not just its child's rectangle.
    EXPECT_EQ(rig.viewMan.dirtyRects.front(), (std::vector<float>{0, 0, 100, 60}));

    // A listed pane that goes away leaves the list (it once stayed, dangling).
    rig.pane->readLayoutProperty("Z Layer", 0, "5");
    // The level is set before this pass and the list is checked after it, since the pass is what
    // enters the pane.
    rig.draw();
    ASSERT_EQ(rig.viewMan.overlays.size(), 1u);
    // The pane goes away with the other controls, so rig.pane must not be used after this line.
    rig.viewMan.deleteControls();
    EXPECT_TRUE(rig.viewMan.overlays.empty());
}

TEST(PaneDraw, InsetBackground)
{
    DrawRig rig;
    AM_Colour background(&rig.viewMan, "bg", 0x204060ff);
    rig.pane->setColourSlot(&background, AM_View_Pane::BACKGROUND);
    rig.pane->setInset(5);
    rig.pane->draw(rig.screen);
    ASSERT_EQ(rig.screen.fills.size(), 1u);
    const Rect& filled = rig.screen.fills[0];
    EXPECT_FLOAT_EQ(filled.x, 5.0f);
    EXPECT_FLOAT_EQ(filled.y, 5.0f);
    // The inset counts on both sides: 100 - 2 * 5 = 90 across and 60 - 2 * 5 = 50 down.
    EXPECT_FLOAT_EQ(filled.width, 90.0f);
    EXPECT_FLOAT_EQ(filled.height, 50.0f);
    rig.pane->setColourSlot(nullptr, AM_View_Pane::BACKGROUND);
}

TEST(PaneDraw, EditOverlayNamesTheLayer)
{
    DrawRig rig;
    rig.pane->setName("Main");
    // The added layer becomes the one named in the caption, counted from 1, hence "Layer 2". Edit
    // mode is not switched on here: a new pane starts in it, which is why the other tests turn it
    // off before they draw.
    rig.pane->createLayer();
    rig.pane->drawEditOverlay(rig.screen);
    ASSERT_EQ(rig.screen.texts.size(), 1u);
    EXPECT_EQ(rig.screen.texts[0], "Main - Layer 2");
    EXPECT_EQ(rig.screen.aligns[0], 1);
    // Read after the call: the overlay leaves its colour set in the context.
    EXPECT_FLOAT_EQ(rig.screen.getPlainColour().getBlue(), 0.4f);
    rig.pane->setEditMode(false);
    rig.screen.texts.clear();
    rig.pane->drawEditOverlay(rig.screen);
    EXPECT_TRUE(rig.screen.texts.empty());
}

// A shape whose transparency can be switched while the pane holds it, so a test can tell whether
// the pane asks again on each query.
class SeeThroughShape : public AM_TestShape {
public:
    using AM_TestShape::AM_TestShape;
    bool hasTransparency() const override { return seeThrough; }
    bool seeThrough = true;
};

TEST(PaneDraw, CoversRectOnlyForAnOpaqueOverlay)
{
    DrawRig rig;
    auto* shape = new SeeThroughShape(&rig.viewMan, 0, "glass");
    // The shape must be known to the view manager before the layout property below looks it up by
    // its name.
    rig.viewMan.addGraphic(shape);
    const float inside[4] = {10, 10, 20, 20};
    // Runs from 90 to 110 across and so leaves the pane at 100; covering part of a rectangle
    // doesn't count.
    const float across[4] = {90, 10, 20, 20};
    EXPECT_FALSE(rig.pane->coversRect(inside)); // level 0
    rig.pane->readLayoutProperty("Z Layer", 0, "2");
    AM_Colour opaque(&rig.viewMan, "solid", 0x000000ff);
    rig.pane->setColourSlot(&opaque, AM_View_Pane::BACKGROUND);
    EXPECT_TRUE(rig.pane->coversRect(inside));
    EXPECT_FALSE(rig.pane->coversRect(across));
    rig.pane->readLayoutProperty("graphics", 0, "glass");
    // The solid background is still set, but a graphic with transparency is enough to make the
    // answer false.
    EXPECT_FALSE(rig.pane->coversRect(inside));
    // Changed in the shape alone, without telling the pane, so the next answer can't come from a
    // stored result.
    shape->seeThrough = false;
    EXPECT_TRUE(rig.pane->coversRect(inside));
    rig.pane->setColourSlot(nullptr, AM_View_Pane::BACKGROUND);
}

// Off-screen images are made for 1..8192 pixels a side; a larger pane
// (a skin's size once reached an int cast unchecked) draws live.
TEST(PaneDraw, OversizePaneDrawsLiveAndLogsOnce)
{
    DrawRig rig;
    // Far beyond what an int32_t holds. Converting such a float is undefined in C++, so the size
    // must be checked while it is still a float.
    rig.pane->getBounds()[2] = 1.0e12f;
    rig.pane->setUseOffscreen(true);
    rig.probe("c");
    rig.pane->setEditMode(false);
    AM_LogCapture log;
    EXPECT_EQ(rig.draw(), Log{"c@screen"});
    EXPECT_EQ(rig.draw(), Log{"c@screen"});
    // The factory was never called, so the size is refused before an image is requested.
    EXPECT_EQ(rig.made, 0);
    const std::string text = log.take();
    EXPECT_NE(text.find("drawn live"), std::string::npos);
    // The first and the last find agree, so the message came once although the pane was drawn
    // twice.
    EXPECT_EQ(text.find("drawn live"), text.rfind("drawn live"));

    struct Case {
        float width, height;
        bool fits;
    };
    // The limits apply to the size after the fraction is cut off: 8192.9 counts as 8192 and fits,
    // while 0.5 becomes 0 and doesn't. Ordered comparisons with NaN are false, so a check that
    // only looked for sizes too small or too large would let it through.
    for (const Case& c : {Case{1, 1, true}, Case{8192.9f, 10, true}, Case{8193, 10, false}, Case{0.5f, 10, false},
                          Case{10, -4, false}, Case{NAN, 10, false}}) {
        int32_t w = 0;
        int32_t h = 0;
        EXPECT_EQ(AM_View_Pane::offscreenSizeFits(c.width, c.height, w, h), c.fits) << c.width << " x " << c.height;
    }
}

// --- the surface -------------------------------------------------------------------

TEST(Surface, ContextCoversTheParentWithItsOrigin)
{
    DrawRig rig;
    // This is the pane's own array, so writing to it moves the pane without notifying anyone. That
    // is why boundsChanged() is called by hand below.
    float* bounds = rig.pane->getBounds();
    bounds[0] = 10;
    bounds[1] = 20;
    bounds[2] = 300.7f;
    bounds[3] = 200.2f;
    AM_View_Surface* surface = rig.surface(AM_View_Surface::OFFSCREEN_BUFFER, 2);
    EXPECT_EQ(surface->getFlags() & AM_GuiObject::FLAG_SURFACE, AM_GuiObject::FLAG_SURFACE);
    // Compares addresses, not values: the surface hands out its parent's array and so follows
    // later changes.
    EXPECT_EQ(surface->getDrawBounds(), bounds);
    surface->createOffscreen();
    AM_Context* own = surface->getOffscreenContext();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getWidth(), 300);
    EXPECT_EQ(own->getHeight(), 200);
    // The origin is the negated position of the parent, so a point at 10, 20 falls on pixel 0, 0
    // of the image.
    EXPECT_FLOAT_EQ(own->getOriginX(), -10.0f);
    EXPECT_FLOAT_EQ(own->getOriginY(), -20.0f);

    bounds[2] = 120.0f;
    surface->boundsChanged();
    EXPECT_EQ(own->getWidth(), 120);
}

// The window's view manager makes images in device pixels (the size times
// its scale, the image told its scale). The surface placed its origin in
// units: at 1.5 and 2 its section landed up and left of the pane, and a
// refit took the image back to the unscaled size, throwing away a kept
// section at every move of the parent.
TEST(Surface, ContextAtTheWindowsScale)
{
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        DrawRig rig;
        // Replaces the rig's factory before the surface asks for its image.
        rig.viewMan.offscreenFactory = [scale](const float rect[4]) -> AM_Context* {
            auto* context = new LoggingContext("off");
            // The small addition keeps a product that rounding left just below a whole number from
            // losing a pixel. For the width here, 300.7 * 1.5 = 451.05 gives 451.
            context->setSize(static_cast<int32_t>(rect[2] * scale + 1.0e-3f),
                             static_cast<int32_t>(rect[3] * scale + 1.0e-3f));
            context->setScale(scale);
            return context;
        };
        float* bounds = rig.pane->getBounds();
        bounds[0] = 10;
        bounds[1] = 20;
        bounds[2] = 300.7f;
        bounds[3] = 200.2f;
        AM_View_Surface* surface = rig.surface(AM_View_Surface::OFFSCREEN_BUFFER, 2);
        surface->createOffscreen();
        AM_Context* own = surface->getOffscreenContext();
        ASSERT_NE(own, nullptr);
        EXPECT_FLOAT_EQ(own->getOriginX(), -10.0f * scale);
        // At scale 1.5 the parent's position 10, 20 becomes the origin -15, -30 in device pixels.
        EXPECT_FLOAT_EQ(own->getOriginY(), -20.0f * scale);
        const int32_t width = own->getWidth();
        const int32_t height = own->getHeight();
        EXPECT_EQ(width, static_cast<int32_t>(300.7f * scale));

        // The parent moves: the image keeps its size and its section.
        surface->setContentValid(true);
        bounds[0] = 30;
        bounds[1] = 4;
        surface->boundsChanged();
        EXPECT_EQ(own->getWidth(), width);
        EXPECT_EQ(own->getHeight(), height);
        EXPECT_TRUE(surface->isContentValid());
        EXPECT_FLOAT_EQ(own->getOriginX(), -30.0f * scale);
        EXPECT_FLOAT_EQ(own->getOriginY(), -4.0f * scale);

        // The parent grows: the image follows at the scale.
        bounds[2] = 120.0f;
        // The width goes from 300.7 to 120 units, at scale 1.5 from 451 to 180 pixels. Unlike a
        // move, this makes the kept section invalid.
        surface->boundsChanged();
        EXPECT_EQ(own->getWidth(), static_cast<int32_t>(120.0f * scale));
        EXPECT_FALSE(surface->isContentValid());
    }
}

TEST(Surface, WithoutParentAndItsScriptChoices)
{
    AM_FakeViewMan viewMan;
    const float rect[4] = {1, 2, 32, 32};
    // Lives on the stack and is never added to a pane, so it has no parent to take its bounds
    // from.
    AM_View_Surface surface(&viewMan, rect);
    surface.createOffscreen();
    // Without a parent no image is made, and the draw bounds fall back to the surface's own
    // rectangle, which starts at 1.
    EXPECT_EQ(surface.getOffscreenContext(), nullptr);
    EXPECT_EQ(surface.getDrawBounds()[0], 1.0f);

    surface.readLayoutProperty("compositing", 0, "live drawing");
    EXPECT_EQ(surface.getCompositing(), 2);
    // A number outside the choices gives 0; it doesn't keep the 2 set before.
    surface.readLayoutProperty("compositing", 0, "7");
    EXPECT_EQ(surface.getCompositing(), 0);
    surface.readLayoutProperty("BlendMode", 0, "screen");
    EXPECT_EQ(surface.getBlendMode(), 3);
}

} // namespace
