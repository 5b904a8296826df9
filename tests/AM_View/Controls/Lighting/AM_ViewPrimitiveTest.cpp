// The shaded primitive drawn: ambient only without lights, misses that keep
// their pixels, place and size at every editor scale, the clip, the bounded
// cast against the walk over the whole buffer, golden images of the three
// shapes under two lights, the property table and the menu rule, and
// robustness on odd buffers and property values.

#include "AM_View/Controls/Lighting/AM_LightingRig.h"

#include "AM_View/support/AM_ControlRig.h"
#include "graphics/linux/AM_CairoTestSupport.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Draws primitives into off-screen lighting contexts and judges the result by the pixels that
// differ from a known fill. Some tests list primitives and lights in the context by hand and call
// a render method on one primitive; others draw the whole pane, which fills the lists for its
// children and empties them again. Scale, origin and clip belong to the context, so they are set
// before the draw. The buffer is filled first too, because misses are recognised only by the
// backdrop they keep. SceneRig supplies the lit scene shared by the golden and the robustness
// tests.
constexpr PixelBGRA kBackdrop{1, 2, 3, 4};

// The product is clamped to 0..1 before scaling, then rounded half up by adding 0.5 and taking the
// floor. A colour value of 0.5 at weight 0.1 gives 0.05 * 255 + 0.5 = 13.25, so 13.
int channel(float weight, float value)
{
    return static_cast<int>(std::floor(std::clamp(weight * value, 0.0f, 1.0f) * 255.0f + 0.5f));
}

// The hit columns and rows of a context filled with the backdrop.
struct HitBox {
    // The box starts inverted: the first hit replaces all four values, and a buffer without hits
    // keeps x1 = -1 below x0.
    int32_t x0 = 1 << 30;
    int32_t y0 = 1 << 30;
    int32_t x1 = -1;
    int32_t y1 = -1;
};

// Both ends of the box are inclusive. An opaque hit cannot be mistaken for a miss whatever its
// colour, since the backdrop's alpha is 4 and not 255.
HitBox hitBox(AM_LightingTestContext& context)
{
    HitBox box;
    for (int32_t y = 0; y < context.getHeight(); ++y) {
        for (int32_t x = 0; x < context.getWidth(); ++x) {
            if (!(context.at(x, y) == kBackdrop)) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
        }
    }
    return box;
}

// A lit scene: a sphere, a cylinder and a box in a row, two lights.
struct SceneRig : AM_LightingRig {
    // The constructor sets these pointers; the robustness test later reaches through them to spoil
    // single values of the finished scene.
    AM_ViewPrimitive* sphere = nullptr;
    AM_ViewPrimitive* cylinder = nullptr;
    AM_ViewPrimitive* box = nullptr;
    AM_ViewLight* key = nullptr;
    AM_ViewLight* fill = nullptr;

    // The golden images depend on the numbers set here, so changing one can require new images.
    // The bounds stand apart at x 10..50, 75..125 and 135..190, and shapes and lights all fit the
    // 200 by 120 area the golden test draws.
    SceneRig()
    {
        AM_Colour* body = colour("body", 0x3080e0ff);
        AM_Colour* shine = colour("shine", 0xffffffff);
        AM_Colour* shadow = colour("shadowed", 0x102040ff);
        sphere = primitive(10, 40, 40, 40, AM_ViewPrimitive::SPHERE);
        sphere->radius = 0.45f;
        sphere->extrusion = 20;
        cylinder = primitive(75, 40, 50, 40, AM_ViewPrimitive::CYLINDER);
        cylinder->capStyle = AM_ViewPrimitive::CAP_RIPPLE;
        cylinder->anisotropyDensity = 0.8f;
        cylinder->anisotropyHeight = 1.0f;
        cylinder->extrusion = 30;
        box = primitive(135, 40, 55, 50, AM_ViewPrimitive::BOX);
        box->bevel = 0.6f;
        box->capStyle = AM_ViewPrimitive::CAP_DOME;
        box->radius = 1.2f;
        for (AM_ViewPrimitive* p : {sphere, cylinder, box}) {
            p->setColourSlot(body, AM_ViewPrimitive::DIFFUSE);
            p->setColourSlot(shine, AM_ViewPrimitive::SPECULAR);
            p->setColourSlot(shadow, AM_ViewPrimitive::AMBIENT);
            p->diffuse = 0.9f;
            p->ambient = 0.5f;
            p->specular = 20;
        }
        key = light(20, 0, 40, 20);
        key->x = -4;
        key->z = 14;
        key->setColourSlot(colour("key", 0xfff0d0ff), 0);
        fill = light(150, 100, 40, 20);
        fill->x = 3;
        fill->z = 9;
        fill->size = 12;
        fill->brightness = 0.6f;
        fill->setColourSlot(colour("fill", 0x80a0ffff), 0);
    }

    // The clip runs from -1000 to 4000 both ways, far past the 200 by 120 scene, so it does not
    // trim the shapes. The buffer is not cleared here: repeated calls on one context draw over
    // what is already there.
    void drawAt(AM_LightingTestContext& context, float scale, float ox = 0, float oy = 0)
    {
        context.setScale(scale);
        context.setOrigin(ox, oy);
        context.setClipRect(Rect{-1000, -1000, 5000, 5000});
        pane->drawInRect(context, pane->getBounds(), true, false, false);
    }
};

} // namespace

TEST(Primitive, WithoutLightsAmbientOnlyOpaqueAndMissesKept)
{
    AM_LightingRig rig;
    AM_ViewPrimitive* p = rig.primitive(20, 20, 40, 20, AM_ViewPrimitive::BOX);
    // The red, green and blue bytes 0x80, 0x40 and 0xff all differ, so channels swapped between
    // the RGBA colour and the BGRA pixel would fail the test.
    AM_Colour* ambientColour = rig.colour("amb", 0x8040ffff);
    p->setColourSlot(ambientColour, AM_ViewPrimitive::AMBIENT);
    AM_LightingTestContext context(100, 60);
    context.fill(kBackdrop);
    context.addPrimitive(p);
    p->renderInto(context);
    // (40, 30) is the centre of the bounds. The test sets no ambient weight, so the 0.1 expected
    // below is the one a new primitive starts with.
    const PixelBGRA hit = context.at(40, 30);
    EXPECT_EQ(hit.red, channel(0.1f, ambientColour->getRed()));
    EXPECT_EQ(hit.green, channel(0.1f, ambientColour->getGreen()));
    EXPECT_EQ(hit.blue, channel(0.1f, ambientColour->getBlue()));
    EXPECT_EQ(hit.alpha, 255);
    EXPECT_EQ(context.at(5, 5), kBackdrop);
    EXPECT_EQ(context.at(20, 30), kBackdrop) << "the box's edge column lies outside its exclusive bounds";
    // Box x 20..60, y 22..38: columns 21..59 and rows 23..37 are hit.
    const HitBox box = hitBox(context);
    EXPECT_EQ(box.x0, 21);
    EXPECT_EQ(box.x1, 59);
    EXPECT_EQ(box.y0, 23);
    EXPECT_EQ(box.y1, 37);
}

// The buffer grows with the scale, for example to 150 by 90 at 1.5, so the box is fully visible
// each time and its edges can be measured.
TEST(Primitive, PlaceAndSizeKeptAtEveryScale)
{
    AM_LightingRig rig;
    rig.primitive(20, 20, 40, 20, AM_ViewPrimitive::BOX);
    for (const float scale : {1.0f, 2.0f, 1.5f}) {
        AM_LightingTestContext context(static_cast<int32_t>(100 * scale), static_cast<int32_t>(60 * scale));
        context.fill(kBackdrop);
        context.setScale(scale);
        rig.pane->drawInRect(context, rig.pane->getBounds(), true, false, false);
        const HitBox box = hitBox(context);
        // Device column c casts at c / scale: strictly inside 20..60.
        EXPECT_EQ(box.x0, static_cast<int32_t>(std::floor(20 * scale)) + 1) << scale;
        // Edges are exclusive, so floor + 1 and ceil - 1 step off an edge that falls on a whole
        // pixel. At 1.5 the left edge 30 gives column 31, the right edge 90 gives column 89 and
        // the top edge 33 gives row 34.
        EXPECT_EQ(box.x1, static_cast<int32_t>(std::ceil(60 * scale)) - 1) << scale;
        EXPECT_EQ(box.y0, static_cast<int32_t>(std::floor(22 * scale)) + 1) << scale;
    }
}

TEST(Primitive, ShapeThreeIsTheSphereAndTheClipHolds)
{
    AM_LightingRig rig;
    AM_ViewPrimitive* p = rig.primitive(20, 10, 40, 40, AM_ViewPrimitive::SPHERE);
    AM_LightingTestContext zero(100, 60);
    AM_LightingTestContext three(100, 60);
    zero.fill(kBackdrop);
    three.fill(kBackdrop);
    rig.pane->drawInRect(zero, rig.pane->getBounds(), true, false, false);
    // Only baseShape changes between the two draws, so any differing pixel comes from the shape
    // number.
    p->baseShape = AM_ViewPrimitive::SPHERE_TOO;
    rig.pane->drawInRect(three, rig.pane->getBounds(), true, false, false);
    EXPECT_TRUE(zero.samePixels(three));
    // Two untouched buffers would also be equal, hence the count. A disc of radius 20 covers about
    // 1257 pixels, which leaves room above 1000.
    EXPECT_GT(zero.countNot(kBackdrop), 1000);

    AM_LightingTestContext clipped(100, 60);
    clipped.fill(kBackdrop);
    // The clip leaves columns from 40 on and rows 0 to 29. All three points probed below lie on
    // the sphere, so a backdrop pixel there is the work of the clip; the last probe shows that
    // clipping does not change the shading inside.
    clipped.setClipRect(Rect{40, 0, 60, 30});
    rig.pane->drawInRect(clipped, rig.pane->getBounds(), true, false, false);
    EXPECT_EQ(clipped.at(39, 20), kBackdrop);
    EXPECT_EQ(clipped.at(40, 30), kBackdrop);
    EXPECT_EQ(clipped.at(40, 29), zero.at(40, 29));
}

TEST(Primitive, PartBeyondItsBoundsIsRedrawnByADirtyAreaThatMeetsOnlyThat)
{
    // Bounds y 40..50, the sphere (radius 20 about (40, 45)) reaches y 25.
    AM_LightingRig rig;
    rig.primitive(20, 40, 40, 10, AM_ViewPrimitive::SPHERE);
    AM_LightingTestContext context(100, 80);
    context.fill(kBackdrop);
    // The area covers y 26..31, above the bounds that begin at y 40. Were children chosen by their
    // bounds alone, the sphere would be skipped and (40, 28) would keep the backdrop.
    const float dirty[4] = {30, 26, 20, 5};
    context.setClipRect(Rect{dirty[0], dirty[1], dirty[2], dirty[3]});
    rig.pane->drawInRect(context, dirty, true, false, false);
    EXPECT_EQ(context.at(40, 28).alpha, 255);
    EXPECT_EQ(context.at(40, 35), kBackdrop) << "outside the clip";
}

// Renders the same scene through both paths. A bound computed too tight would lose pixels that the
// full walk still hits, so scale, origin, shape and radius are varied to move that bound.
TEST(Primitive, BoundedCastEqualsTheWholeBufferWalk)
{
    struct Case {
        const char* what;
        int32_t shape;
        int32_t cap;
        float radius;
        float scale;
        float ox;
        float oy;
    };
    const Case cases[] = {
        {"sphere", AM_ViewPrimitive::SPHERE, AM_ViewPrimitive::CAP_FLAT, 0.5f, 1, 0, 0},
        {"sphere at 200 %", AM_ViewPrimitive::SPHERE, AM_ViewPrimitive::CAP_FLAT, 0.5f, 2, 0, 0},
        {"sphere larger than the buffer", AM_ViewPrimitive::SPHERE, AM_ViewPrimitive::CAP_FLAT, 10, 1, 0, 0},
        {"cylinder, ripple, off-screen origin", AM_ViewPrimitive::CYLINDER, AM_ViewPrimitive::CAP_RIPPLE, 1, 1.5f,
         -13, 7},
        {"cylinder, dome", AM_ViewPrimitive::CYLINDER, AM_ViewPrimitive::CAP_DOME, 1, 2, 3, -5},
        {"bevelled box", AM_ViewPrimitive::BOX, AM_ViewPrimitive::CAP_FLAT, 1, 1.25f, 0, 0},
    };
    for (const Case& c : cases) {
        AM_LightingRig rig;
        AM_ViewPrimitive* p = rig.primitive(30, 20, 40, 30, c.shape);
        p->capStyle = c.cap;
        p->radius = c.radius;
        p->bevel = 0.5f;
        p->anisotropyDensity = 0.7f;
        // The occluder's bounds share x 60..70 and y 20..25 with those of p. It is listed in both
        // contexts, but the render methods are called on p only.
        AM_ViewPrimitive* occluder = rig.primitive(60, 5, 20, 20, AM_ViewPrimitive::SPHERE);
        occluder->extrusion = 60;
        AM_ViewLight* a = rig.light(50, 0, 20, 20);
        a->z = 10;
        AM_ViewLight* b = rig.light(0, 60, 20, 20);
        b->z = 6;
        b->size = 20;
        AM_LightingTestContext bounded(160, 100);
        AM_LightingTestContext whole(160, 100);
        // Both contexts get the same fill, transform, clip, lights and primitives in the same
        // order, which leaves the cast as the only difference.
        for (AM_LightingTestContext* context : {&bounded, &whole}) {
            context->fill(kBackdrop);
            context->setScale(c.scale);
            context->setOrigin(c.ox, c.oy);
            context->setClipRect(Rect{-1000, -1000, 5000, 5000});
            for (AM_ViewLight* l : {a, b}) {
                context->addLight(l);
            }
            context->addPrimitive(p);
            context->addPrimitive(occluder);
        }
        p->renderInto(bounded);
        p->renderWholeBuffer(whole);
        EXPECT_TRUE(bounded.samePixels(whole)) << c.what;
        // Guards against a pass in which both paths draw nothing.
        EXPECT_GT(bounded.countNot(kBackdrop), 100) << c.what;
        // The radius picks out the sphere larger than the buffer. Changing that 10 in the table
        // without changing it here would silently drop this check.
        if (c.radius == 10) {
            EXPECT_EQ(bounded.countNot(kBackdrop), 160 * 100) << "every camera ray hits";
        }
    }
}

TEST(Primitive, GoldenShapesUnderTwoLights)
{
    for (const float scale : {1.0f, 2.0f}) {
        SceneRig rig;
        AM_LightingTestContext context(static_cast<int32_t>(200 * scale), static_cast<int32_t>(120 * scale));
        // Cairo's ARGB32 holds premultiplied colour; with opaque alpha, premultiplied and plain
        // values are the same.
        context.fill(PixelBGRA{0, 0, 0, 255});
        rig.drawAt(context, scale);
        // The surface borrows the context's pixels, so the context must outlive it. Cairo wants
        // the stride in bytes, while getStride() counts pixels of four bytes.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(context.getPixels()), CAIRO_FORMAT_ARGB32, context.getWidth(),
            context.getHeight(), context.getStride() * 4);
        AM_CairoTest::expectMatchesGoldenIn(surface, "controls/lighting",
                                            scale == 1.0f ? "shapes-two-lights" : "shapes-two-lights-200");
        cairo_surface_destroy(surface);
        // The lights were listed for the pane's children only.
        EXPECT_EQ(context.getNumLights(), 0);
        EXPECT_EQ(context.getNumPrimitives(), 0);
    }
}

TEST(Primitive, PropertyTableAndScriptLines)
{
    AM_LightingRig rig;
    AM_ViewPrimitive* p = rig.primitive(0, 0, 40, 20, AM_ViewPrimitive::CYLINDER);
    PropertyEntry rows[100];
    // An assertion rather than an expectation, because the rows read below hold data only if the
    // table was filled.
    ASSERT_EQ(p->getPropertyNames(rows), 15);
    EXPECT_STREQ(rows[0].name, "specular");
    EXPECT_EQ(rows[0].defaultValue, 50.0f);
    EXPECT_EQ(rows[12].kind, PropertyEntry::BOOLEAN);
    EXPECT_STREQ(rows[14].name, "anisotropy_height");
    // A new primitive holds specular 5 against the row default 50: written.
    const std::string text = AM_captureScript([&](std::FILE* f) { p->writeLayoutProperties(f); });
    EXPECT_NE(text.find("name='specular' id='0' value='5.00'"), std::string::npos) << text;
    EXPECT_NE(text.find("name='parent bounds' id='0' value='NO'"), std::string::npos) << text;
    p->readLayoutProperty("baseShape", 0, "2");
    EXPECT_EQ(p->baseShape, AM_ViewPrimitive::BOX);
}

// The cases treat the tag as a command in the low 16 bits and a second number above them. From the
// editor menu, command 5 is swallowed with either upper number tried; from menu 0 it takes an
// upper number of 50, as in 5 + 50 * 65536 = 3276805, while 49 passes. Command 6 passes even from
// the editor menu.
TEST(Primitive, MenuCommandFiveIsSwallowedFromTheEditorMenu)
{
    struct Case {
        int32_t menuTag;
        int32_t tag;
        bool swallowed;
    };
    const Case cases[] = {{AM_MenuTable::EDITOR_MENU_TAG, 5, true},
                          {AM_MenuTable::EDITOR_MENU_TAG, 5 | (3 << 16), true},
                          {0, 5 | (50 << 16), true},
                          {0, 5 | (49 << 16), false},
                          {0, 5, false},
                          {AM_MenuTable::EDITOR_MENU_TAG, 6, false}};
    for (const Case& c : cases) {
        AM_MenuEntry entry;
        entry.tag = c.tag;
        EXPECT_EQ(AM_ViewPrimitive::swallowsCommand(c.menuTag, entry), c.swallowed) << c.menuTag << " " << c.tag;
    }
}

// Has no expectations of its own: it passes when no draw crashes or trips a sanitizer. Three
// sizes, four shapes and five values make 60 scenes of five draws each.
TEST(Primitive, OddBuffersAndPropertiesStayInside)
{
    // Runs under ASan and UBSan: tiny, wide and transparent buffers, and
    // property values a script can give (no clamping of float rows).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Converting 1e30, NaN or an infinity to an integer is undefined behaviour, so these values
    // expose a count or pixel range that is taken from a property without a bound.
    const float odd[] = {0.0f, -3.0f, 1e30f, nan, -inf};
    struct Size {
        int32_t w;
        int32_t h;
    };
    for (const Size size : {Size{1, 1}, Size{5000, 10}, Size{64, 48}}) {
        for (const int32_t shape : {0, 1, 2, 7}) {
            for (const float value : odd) {
                // A new scene for each combination keeps one odd value from affecting the next.
                SceneRig rig;
                AM_ViewPrimitive* p = rig.primitive(0, 0, 30, 30, shape);
                p->radius = value;
                p->extent2 = value;
                p->bevel = value;
                p->extrusion = value;
                p->anisotropyDensity = value;
                // Shapes 0, 1, 2 and 7 give the caps 0, 1, 2 and 1.
                p->capStyle = shape % 3;
                rig.box->specular = value;
                rig.fill->size = value;
                rig.key->softness = value;
                AM_LightingTestContext context(size.w, size.h);
                context.fill(PixelBGRA{0, 0, 0, 0});
                for (const float scale : {1.0f, 3.0f}) {
                    rig.drawAt(context, scale, -2, 1);
                }
                // A cast position of c / scale would be NaN in column 0 and infinite in the others
                // at scale 0, and NaN everywhere at scale NaN. The last draw puts the same kind of
                // values into the origin.
                rig.drawAt(context, 0.0f);
                rig.drawAt(context, nan);
                rig.drawAt(context, 1.0f, nan, inf);
            }
        }
    }
}
