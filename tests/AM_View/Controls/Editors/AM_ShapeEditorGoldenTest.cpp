// The shape editor drawn through the cairo context with a rounded rectangle
// selected: the three previews (value 0, the preview value at 60 % size,
// value 1) and the two row cells, compared with a golden image; the same
// picture through the control's own off-screen image and drawn natively.

#include "AM_View/Controls/Editors/AM_ShapeEditor.h"

#include "AM_View/support/AM_FakeViewMan.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_ShapeGraphic.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>

namespace {

using AM_CairoTest::paintedPixels;
using AM_CairoTest::pixelOf;

TEST(ShapeEditorGolden, RoundedRectangleInThePreviews)
{
    AM_FakeViewMan viewMan;
    auto* fill = new AM_Colour(&viewMan, "fill", 0xff8000ff);
    viewMan.addColour(fill);
    auto* line = new AM_Colour(&viewMan, "line", 0xffffffff);
    viewMan.addColour(line);
    const float rect[4] = {0, 0, 300, 100};
    AM_ShapeEditor editor(&viewMan, rect);
    editor.setHost(&viewMan.getHost());
    editor.setEditMode(false); // the press handlers are run mode's
    const float outside[2] = {5, 5};
    editor.handlePress(outside, 0);
    ASSERT_TRUE(viewMan.chooseMenuEntry(viewMan.findMenuEntry("Rounded Rect")));
    editor.handleMessage(nullptr, AM_ControlMessage::SET_COLOUR_SLOT, 0, fill);
    editor.handleMessage(nullptr, AM_ControlMessage::SET_COLOUR_SLOT, 1, line);
    const float size = 0.5f;
    editor.parameterValueChanged(1, &size);
    editor.parameterValueChanged(2, &size);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 100);
    {
        AM_Cairo_Context context(surface);
        context.setColourRGBA32(0x202020ff);
        context.fillRect({0, 0, 300, 100});
        editor.draw(context);
    }
    AM_CairoTest::expectMatchesGolden(surface, "shape_editor");
    cairo_surface_destroy(surface);
}

// "prefer native drawing" flipped a flag nothing read: the control always
// drew straight into its target. Now it draws through its own image, made
// by the view manager at the target's scale, unless the flag is set; both
// ways give the same picture inside the control at every scale (the image
// ends at the bounds, which the left preview's frame lies just outside).
TEST(ShapeEditorGolden, TheOffscreenImageAndNativeDrawingShowTheSamePicture)
{
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        AM_FakeViewMan viewMan;
        int imagesMade = 0;
        // As the window's view manager makes them: the editor's pixels per unit.
        viewMan.offscreenFactory = [&imagesMade, scale](const float rect[4]) -> AM_Context* {
            auto* image = new AM_Cairo_Context();
            image->createOwnSurface(static_cast<int32_t>(rect[2] * scale + 1.0e-3f),
                                    static_cast<int32_t>(rect[3] * scale + 1.0e-3f));
            image->setScale(scale);
            ++imagesMade;
            return image;
        };
        auto* fill = new AM_Colour(&viewMan, "fill", 0x40a0ffff);
        viewMan.addColour(fill);
        const float rect[4] = {20, 10, 300, 100};
        AM_ShapeEditor editor(&viewMan, rect);
        editor.setHost(&viewMan.getHost());
        editor.setEditMode(false);
        const float outside[2] = {25, 15};
        editor.handlePress(outside, 0);
        ASSERT_TRUE(viewMan.chooseMenuEntry(viewMan.findMenuEntry("Star Shape")));
        editor.handleMessage(nullptr, AM_ControlMessage::SET_COLOUR_SLOT, 0, fill);

        const int width = static_cast<int>(340 * scale);
        const int height = static_cast<int>(120 * scale);
        auto drawOnto = [&](cairo_surface_t* surface) {
            AM_Cairo_Context context(surface);
            context.setScale(scale);
            context.setColourRGBA32(0x202020ff);
            context.fillRect({0, 0, 340, 120});
            editor.draw(context);
        };
        cairo_surface_t* through = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        drawOnto(through);
        AM_Cairo_Context* image = dynamic_cast<AM_Cairo_Context*>(editor.getOffscreenContext());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getWidth(), width - static_cast<int>(40 * scale));
        EXPECT_GT(paintedPixels(image->getOwnSurface()), 0) << "drawn into its image";

        editor.handlePress(outside, 0);
        ASSERT_TRUE(viewMan.chooseMenuEntry(viewMan.findMenuEntry("prefer native drawing")));
        image->clear();
        cairo_surface_t* native = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        drawOnto(native);
        EXPECT_EQ(paintedPixels(image->getOwnSurface()), 0) << "native drawing leaves the image alone";

        // The image's polygons are the software renderer's, the target's
        // cairo's: their edge coverage differs by a few levels, a misplaced
        // or stretched picture by far more.
        int differing = 0;
        for (int y = static_cast<int>(10 * scale); y < height - static_cast<int>(10 * scale); ++y) {
            for (int x = static_cast<int>(20 * scale); x < width - static_cast<int>(20 * scale); ++x) {
                const auto p = pixelOf(through, x, y);
                const auto q = pixelOf(native, x, y);
                differing += std::abs(p.red - q.red) > 24 || std::abs(p.green - q.green) > 24 ||
                             std::abs(p.blue - q.blue) > 24 || std::abs(p.alpha - q.alpha) > 24;
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(imagesMade, scale == 1.0f ? 1 : 2) << "an image of another scale is made again";
        cairo_surface_destroy(native);
        cairo_surface_destroy(through);
    }
}

} // namespace
