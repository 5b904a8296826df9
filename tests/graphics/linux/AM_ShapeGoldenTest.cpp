// Golden images of the eight shape kinds drawn through the cairo context:
// each image is a 3 x 3 grid of 64 x 64 tiles, columns the values 0, 0.5
// and 1, rows the alphas 0, 0.5 and 1, at scale 1 and 2. The top row must
// stay empty (alpha 0 draws nothing) except for the lollipop and captioned
// rectangles, which ignore alpha.

#include "AM_CairoTestSupport.h"

#include "AM_View/support/AM_FakeViewMan.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_DialShapes.h"
#include "graphics/AM_RectShapes.h"
#include "graphics/AM_StarShapes.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Makes a colour and enters it in the view manager, so shapes and gradients can refer to it. The
// value is packed as red, green, blue, alpha from the top byte down: 0xff8000ff is opaque orange,
// and the 0xc0 at the end of white makes it about three quarters opaque (192 / 255).
AM_Colour* colour(AM_FakeViewMan& viewMan, const char* name, AM_Rgba32 rgba)
{
    auto* made = new AM_Colour(&viewMan, name, rgba);
    viewMan.addColour(made);
    return made;
}

// Each kind with colours in every slot it draws and properties that show
// its features (a ring with width, a shadow, bowed edges, cut corners).
AM_Shape* makeShowcase(AM_FakeViewMan& viewMan, int32_t kind)
{
    AM_Colour* orange = colour(viewMan, "orange", 0xff8000ff);
    AM_Colour* teal = colour(viewMan, "teal", 0x00a0a0ff);
    AM_Colour* white = colour(viewMan, "white", 0xffffffc0);
    AM_Colour* shade = colour(viewMan, "shade", 0x000000ff);
    AM_Colour* gradient = colour(viewMan, "ramp", 0x2060ffff);
    auto* end = new AM_Colour(&viewMan, "rampEnd", 0xff2020ff);
    // The gradient's end is not registered through colour(), so it gets its host by hand. As an
    // element at location 1 under the ramp, it gives a run from blue to red.
    end->setHost(&viewMan.getHost());
    end->setIsElement(true);
    end->setLocation(1.0f);
    gradient->addChild(end);

    AM_Shape* shape = AM_createShape(kind, &viewMan, 0);
    viewMan.addGraphic(shape);
    // The casts below are unchecked and rely on AM_createShape returning the class that belongs to
    // the kind. Properties not set here keep the values the shape was created with, so changing
    // those defaults can change the images too.
    switch (kind) {
    case 1: {
        auto* circle = static_cast<AM_ShapeCirc*>(shape);
        circle->minRadiusInner = 0.25f;
        circle->maxRadiusInner = 0.3f;
        shape->setColourSlot(0, orange);
        shape->setColourSlot(1, teal);
        shape->setColourSlot(2, gradient);
        shape->setColourSlot(3, white);
        break;
    }
    case 4:
        static_cast<AM_LolliRect*>(shape)->shadowSize = 0.6f;
        static_cast<AM_LolliRect*>(shape)->shadowAlpha = 0.5f;
        shape->setColourSlot(0, orange);
        shape->setColourSlot(1, white);
        shape->setColourSlot(2, shade);
        break;
    case 5:
        shape->setColourSlot(0, teal);
        shape->setColourSlot(1, orange);
        shape->setColourSlot(2, white);
        shape->setColourSlot(3, shade);
        break;
    case 6: {
        auto* star = static_cast<AM_ShapeStar*>(shape);
        star->maxAngle = 72.0f;
        star->cornerRadius = 10.0f;
        star->edgeBow = 40.0f;
        star->outlineWidth = 1.5f;
        shape->setColourSlot(0, orange);
        shape->setColourSlot(1, white);
        break;
    }
    case 7:
        static_cast<AM_ShapeTickRing*>(shape)->numDivs = 1.0f;
        static_cast<AM_ShapeTickRing*>(shape)->divLen = 80.0f;
        static_cast<AM_ShapeTickRing*>(shape)->divWidth = 50.0f;
        shape->setColourSlot(0, gradient);
        break;
    case 8:
        static_cast<AM_ShapeHexaRect*>(shape)->hexOut = 10.0f;
        shape->setColourSlot(0, teal);
        break;
    // Kinds 2 and 3 end up here, with two colours and no special properties. A new kind without a
    // case of its own would too.
    default:
        shape->setColourSlot(0, orange);
        shape->setColourSlot(1, white);
        break;
    }
    return shape;
}

// "shape_<type, blanks as underscores>_x<scale>".
std::string goldenName(const char* type, int32_t scale)
{
    // A type "a b" at scale 2 gives "shape_a_b_x2". Two kinds with the same type name would share
    // one image.
    std::string name = std::string("shape_") + type + "_x" + std::to_string(scale);
    for (char& c : name) {
        c = c == ' ' ? '_' : c;
    }
    return name;
}

// The parameter is the shape kind handed to AM_createShape.
class ShapeGolden : public ::testing::TestWithParam<int32_t> {};

TEST_P(ShapeGolden, ValuesByAlphasAtScaleOneAndTwo)
{
    const int32_t kind = GetParam();
    for (const int32_t scale : {1, 2}) {
        // A fresh view manager and shape for each scale, so nothing kept from the draw at scale 1
        // can affect scale 2.
        AM_FakeViewMan viewMan;
        AM_Shape* shape = makeShowcase(viewMan, kind);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 192 * scale, 192 * scale);
        {
            // The context lives only in this block, so it is gone before the surface is compared
            // and destroyed.
            AM_Cairo_Context context(surface);
            context.setScale(static_cast<float>(scale));
            const float values[] = {0.0f, 0.5f, 1.0f};
            const float alphas[] = {0.0f, 0.5f, 1.0f};
            for (int32_t row = 0; row < 3; ++row) {
                for (int32_t column = 0; column < 3; ++column) {
                    // A margin of 4 units on each side leaves 56 of the tile's 64. Column 1 runs
                    // from 68 to 124, which at scale 2 is pixels 136 to 248.
                    const Rect tile{column * 64.0f + 4.0f, row * 64.0f + 4.0f, 56.0f, 56.0f};
                    // No colours are passed in, so those set in the slots by makeShowcase are
                    // used.
                    shape->draw(context, tile, nullptr, nullptr, values[column], 0.0f, alphas[row]);
                }
            }
            // Alpha 0: nothing, save for the two rectangles that ignore alpha.
            cairo_surface_t* top =
                cairo_surface_create_for_rectangle(surface, 0, 0, 192.0 * scale, 64.0 * scale);
            // A sub-surface is not an image surface and gives no direct access to its pixels, so
            // the top row is painted into an image of its own before counting.
            cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 192 * scale, 64 * scale);
            cairo_t* cr = cairo_create(copy);
            cairo_set_source_surface(cr, top, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            // Checked in both directions: kinds 4 and 5 must paint here, so making them follow
            // alpha fails just as surely as another kind leaving a mark at alpha 0.
            if (kind == 4 || kind == 5) {
                EXPECT_GT(AM_CairoTest::paintedPixels(copy), 0);
            } else {
                EXPECT_EQ(AM_CairoTest::paintedPixels(copy), 0) << "kind " << kind;
            }
            cairo_surface_destroy(copy);
            cairo_surface_destroy(top);
        }
        // The type name is read from the shape, so this has to run while the view manager is still
        // in scope.
        AM_CairoTest::expectMatchesGolden(surface, goldenName(shape->getTypeName(), scale));
        cairo_surface_destroy(surface);
    }
}

// The end of Range is exclusive: this runs kinds 1 to 8. A ninth kind needs the bound raised to
// 10.
INSTANTIATE_TEST_SUITE_P(EightKinds, ShapeGolden, ::testing::Range(1, 9));

} // namespace
