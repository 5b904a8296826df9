// The shape editor drawn through the cairo context with a rounded rectangle
// selected: the three previews (value 0, the preview value at 60 % size,
// value 1) and the two row cells, compared with a golden image.

#include "AM_View/Controls/AM_ShapeEditor.h"

#include "AM_View/support/AM_FakeViewMan.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_ShapeGraphic.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <gtest/gtest.h>

#include <cairo.h>

namespace {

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
    editor.handleMessage(nullptr, AM_ShapeEditor::MSG_SET_COLOUR_SLOT, 0, fill);
    editor.handleMessage(nullptr, AM_ShapeEditor::MSG_SET_COLOUR_SLOT, 1, line);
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

} // namespace
