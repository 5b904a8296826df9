// The pad's drawing: the background by the focused handle's state, the
// handles in draw order as three-frame strips (frame by state) or discs in
// their colours (or the default pink), recorded call by call; and one
// golden image with handles in all four states, strips and discs, at scale
// 1 and 2, drawn through the cairo back end.

#include "AM_MultiXYRig.h"

#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

namespace {

using P = AM_View_MultiXY;

/// A handle strip of three frames drawn by code: frame 0 (disabled) grey,
/// 1 (normal) orange, 2 (focused) white with an orange core.
class StripHandle : public AM_TestShape {
public:
    explicit StripHandle(AM_ViewManBase* viewMan) : AM_TestShape(viewMan, 0, "strip") {}
    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override
    {
        // The base call records the value and rect in draws, which the tests read back; without it
        // the checks on draws would find nothing.
        AM_TestShape::draw(context, rect, colour1, colour2, value, angleDegrees, alpha);
        // Rounds the value to a frame number: 0 gives 0, 0.5 gives 1.5 cut to 1, and 1 gives 2.5
        // cut to 2. The value has to stay within 0 to 1, because the frame then indexes rims
        // without a check.
        const int32_t frame = static_cast<int32_t>((3 - 1) * value + 0.5f);
        const uint32_t rims[3] = {0x707070ff, 0xff8800ff, 0xffffffff};
        const Point c{rect.x + rect.width / 2, rect.y + rect.height / 2};
        context.setColourRGBA32(rims[frame]);
        context.fillCircle(c, rect.width / 2);
        // Painted second and at half the radius, so the first disc stays visible as a ring around
        // it.
        context.setColourRGBA32(frame == 2 ? 0xff8800ff : 0x202020ff);
        context.fillCircle(c, rect.width / 4);
    }
};

/// The background: a dark field with a centre cross, drawn by code.
class Field : public AM_TestShape {
public:
    Field(AM_ViewManBase* viewMan, uint32_t rgba) : AM_TestShape(viewMan, 0, "field"), rgba(rgba) {}
    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override
    {
        AM_TestShape::draw(context, rect, colour1, colour2, value, angleDegrees, alpha);
        context.setColourRGBA32(rgba);
        // The fill covers the whole rect, so it has to come before the two bars of the cross.
        context.fillRect(rect);
        context.setColourRGBA32(0x5a6a78ff);
        // The bar is 2 wide and set back by 1 to straddle the middle: at width 128 it runs from 63
        // to 65.
        context.fillRect(Rect{rect.x + rect.width / 2 - 1, rect.y, 2, rect.height});
        context.fillRect(Rect{rect.x, rect.y + rect.height / 2 - 1, rect.width, 2});
    }
    uint32_t rgba;
};

// Handle 0 focused, 1 normal, 2 disabled, 3 absent.
void fourStates(AM_MultiXYRig& rig, AM_View_MultiXY* pad)
{
    // Without this the State of 0 given to handle 2 below would count as focused instead of
    // disabled. Handle 3 gets no X or Y port, which is what makes it absent.
    pad->allowDisable = true;
    rig.bindHandles(pad, {0, 1, 2}, true, true);
    rig.value(rig.state[2]) = 0;
    rig.setXY(0, 30, 70);
    rig.setXY(1, 70, 30);
    rig.setXY(2, 80, 80);
}

// No handle graphic is set, so the pad falls back to discs. The expected list runs from bottom to
// top: disabled 2, normal 1, focused 0. Handle 2 gets no colour of its own and has to show the
// default.
TEST(MultiXYDraw, HandlesAreDiscsInDrawOrderInTheirColoursOrTheDefaultPink)
{
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    fourStates(rig, pad);
    rig.colour(pad, 0, 0x0000ffff);
    rig.colour(pad, 1, 0x00ff00ff);
    AM_RecordingContext context;
    pad->draw(context);
    ASSERT_EQ(context.circles.size(), 3u) << "the absent handle is not drawn";
    const struct {
        int32_t handle;
        uint32_t rgba;
    } expected[] = {{2, P::DEFAULT_HANDLE_RGBA}, {1, 0x00ff00ff}, {0, 0x0000ffff}};
    for (size_t k = 0; k < 3; ++k) {
        const AM_RecordingContext::CircleCall& call = context.circles[k];
        // With radius 10 and no border offset, 100 units span 108 pixels and Y grows upwards.
        // Handle 0 at (30, 70) therefore has its centre at 10 + 32.4 = 42.4 on both axes.
        const Point c = AM_MultiXYRig::centre(pad, expected[k].handle);
        EXPECT_EQ(call.centre.x, c.x) << k;
        EXPECT_EQ(call.centre.y, c.y) << k;
        EXPECT_EQ(call.radius, 10.0f);
        EXPECT_EQ(call.width, 0.0f) << "filled";
        EXPECT_EQ(call.rgba, expected[k].rgba) << k;
    }
}

// The focused background needs two things at once: a graphic in its slot, and a focused handle
// that is neither disabled nor absent. If either is lacking, the plain background is drawn in its
// place, never both.
TEST(MultiXYDraw, TheFocusedBackgroundShowsWhileTheFocusedHandleIsFocused)
{
    struct Case {
        const char* what;
        float focus;
        bool withFocusedGraphic;
        bool focusedShown;
    };
    const Case cases[] = {
        {"focus on a focused handle", 0, true, true},
        {"focus on a disabled handle", 2, true, false},
        {"focus on an absent handle", 3, true, false},
        {"no focused graphic", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AM_MultiXYRig rig;
        AM_View_MultiXY* pad = rig.pad();
        fourStates(rig, pad);
        // Has to follow fourStates, which binds the FocusedXY port that this value is read
        // through.
        rig.value(rig.focus) = c.focus;
        auto* plain = new AM_TestShape(&rig.viewMan, 0, "plain");
        // Made in the last case too, where it goes into no slot, so that the check for zero draws
        // has an object to look at.
        auto* focused = new AM_TestShape(&rig.viewMan, 0, "focused");
        rig.viewMan.addGraphic(plain);
        rig.viewMan.addGraphic(focused);
        pad->setGraphicSlot(plain, P::GRAPHIC_BACKGROUND);
        if (c.withFocusedGraphic) {
            pad->setGraphicSlot(focused, P::GRAPHIC_BACKGROUND_FOCUSED);
        }
        AM_RecordingContext context;
        pad->draw(context);
        AM_TestShape* shown = c.focusedShown ? focused : plain;
        ASSERT_EQ(shown->draws.size(), 1u);
        EXPECT_EQ((c.focusedShown ? plain : focused)->draws.size(), 0u);
        EXPECT_EQ(shown->draws[0].value, 1.0f);
        EXPECT_EQ(shown->draws[0].rect.width, 128.0f);
        // The focus index is reported as it stands, even when it names the disabled handle 2 or
        // the absent handle 3; it is the handle's state that decides the background.
        EXPECT_EQ(pad->getFocusedHandle(), static_cast<int32_t>(c.focus));
    }
}

TEST(MultiXYDraw, StripFramesFollowTheStateInTheHandlesSquare)
{
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    fourStates(rig, pad);
    pad->handleRadius = 12;
    std::vector<StripHandle*> strips;
    // The absent handle 3 gets a strip as well, so the final check shows that its state, and not
    // an empty slot, keeps it from being drawn.
    for (int32_t i = 0; i < P::HANDLE_COUNT; ++i) {
        strips.push_back(new StripHandle(&rig.viewMan));
        rig.viewMan.addGraphic(strips.back());
        pad->setGraphicSlot(strips.back(), P::GRAPHIC_FIRST_HANDLE + i);
    }
    AM_RecordingContext context;
    pad->draw(context);
    // Indexed by handle: 0 is focused, 1 normal and 2 disabled. These are the values that
    // StripHandle turns into frames 2, 1 and 0.
    const float frames[3] = {1.0f, 0.5f, 0.0f};
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(strips[i]->draws.size(), 1u) << i;
        const Point c = AM_MultiXYRig::centre(pad, i);
        EXPECT_EQ(strips[i]->draws[0].value, frames[i]) << i;
        // The rect is the square around the handle's disc: its corner lies one radius of 12 left
        // of and above the centre, and its side is 24.
        EXPECT_EQ(strips[i]->draws[0].rect.x, c.x - 12) << i;
        EXPECT_EQ(strips[i]->draws[0].rect.y, c.y - 12) << i;
        EXPECT_EQ(strips[i]->draws[0].rect.width, 24.0f) << i;
    }
    EXPECT_TRUE(strips[3]->draws.empty());
}

TEST(MultiXYDraw, FourStatesWithStripsAndDiscsMatchTheirGoldens)
{
    for (const float scale : {1.0f, 2.0f}) {
        const std::string name = "multixy_x" + std::to_string(static_cast<int>(scale));
        SCOPED_TRACE(name);
        AM_MultiXYRig rig;
        const float rect[4] = {0, 0, 128, 128};
        AM_View_MultiXY* pad = rig.pad(rect);
        fourStates(rig, pad);
        // Radius 10 plus offset 4 leaves 128 - 28 = 100 pixels for 100 units, so one unit is one
        // pixel. Handle 0 at (30, 70) is centred on (44, 44) and handle 2 at (80, 80) on (94, 34).
        pad->borderOffset = 4;
        auto* field = new Field(&rig.viewMan, 0x1c2630ff);
        auto* focusedField = new Field(&rig.viewMan, 0x24323eff);
        rig.viewMan.addGraphic(field);
        rig.viewMan.addGraphic(focusedField);
        pad->setGraphicSlot(field, P::GRAPHIC_BACKGROUND);
        pad->setGraphicSlot(focusedField, P::GRAPHIC_BACKGROUND_FOCUSED);
        // Handles 0 (focused) and 2 (disabled) are strips, 1 (normal) a
        // disc, 3 absent.
        for (const int32_t i : {0, 2}) {
            auto* strip = new StripHandle(&rig.viewMan);
            rig.viewMan.addGraphic(strip);
            pad->setGraphicSlot(strip, P::GRAPHIC_FIRST_HANDLE + i);
        }
        rig.colour(pad, 1, 0x40c0ffff);
        // Asserted before the surface exists, so a failure returns with no surface left to
        // destroy.
        ASSERT_EQ(pad->getHandleState(3), P::ABSENT);

        // The pad keeps its 128 by 128 bounds at both scales; the surface grows with the scale, to
        // 256 pixels a side at scale 2.
        const int size = static_cast<int>(128 * scale);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        {
            // The inner block ends the context's life before the surface it draws on is compared
            // and destroyed.
            AM_Cairo_Context context(surface);
            context.setScale(scale);
            pad->draw(context);
        }
        EXPECT_EQ(focusedField->draws.size(), 1u);
        AM_CairoTest::expectMatchesGoldenIn(surface, "controls/t5", name);
        cairo_surface_destroy(surface);
    }
}

} // namespace
