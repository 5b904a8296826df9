// The range slider and the unordered spline editor drawn through the cairo
// context with a skin of solid colours, at scale 1 and 2, each compared
// with its golden image: a vertical slider with its bar and both
// triangles, and the editor with an added point, the handles of the
// selected points shown, a highlighted segment being dragged and a band
// over part of the curve.

#include "AM_View/Controls/Splines/AM_RangeSplineRig.h"

#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

namespace {

template <typename Draw>
void expectGolden(const std::string& name, int width, int height, float scale, Draw draw)
{
    SCOPED_TRACE(name);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width * scale), static_cast<int>(height * scale));
    {
        AM_Cairo_Context context(surface);
        context.setScale(scale);
        draw(context);
    }
    AM_CairoTest::expectMatchesGoldenIn(surface, "controls/t4", name);
    cairo_surface_destroy(surface);
}

TEST(RangeSplineGolden, SliderWithBarAndTriangles)
{
    for (const float scale : {1.0f, 2.0f}) {
        AM_RangeSplineRig rig;
        auto* s = rig.make<AM_View_RangeSlider>("RangeSlider");
        s->setColourSlot(rig.colour("back", 0x1c2026ff), AM_View_RangeSlider::COLOUR_BACKGROUND);
        s->setColourSlot(rig.colour("edge", 0x5a6470ff), AM_View_RangeSlider::COLOUR_BORDER);
        s->setColourSlot(rig.colour("value", 0xffa030ff), AM_View_RangeSlider::COLOUR_VALUE);
        s->setColourSlot(rig.colour("bar", 0x3a6ea5ff), AM_View_RangeSlider::COLOUR_BAR);
        s->triangleHeight = 8;
        s->setRange(25, 70, nullptr);
        expectGolden("rangeslider_x" + std::to_string(static_cast<int>(scale)), 24, 103, scale,
                     [&](AM_Context& context) { s->draw(context); });
    }
}

TEST(RangeSplineGolden, EditorWithHandlesAHighlightedSegmentAndABand)
{
    for (const float scale : {1.0f, 2.0f}) {
        AM_RangeSplineRig rig;
        AM_UnorderedSplineEditor* e = rig.editor();
        e->setColourSlot(rig.colour("back", 0x101418ff), AM_UnorderedSplineEditor::COLOUR_BACKGROUND);
        e->setColourSlot(rig.colour("edge", 0x485058ff), AM_UnorderedSplineEditor::COLOUR_BORDER);
        e->setColourSlot(rig.colour("line", 0x40d070ff), AM_UnorderedSplineEditor::COLOUR_LINE);
        e->setColourSlot(rig.colour("lineSel", 0xffa030ff), AM_UnorderedSplineEditor::COLOUR_LINE_SELECT);
        e->setColourSlot(rig.colour("lineHi", 0xf0f0f0ff), AM_UnorderedSplineEditor::COLOUR_LINE_HILITE);
        e->setColourSlot(rig.colour("dot", 0x40d070ff), AM_UnorderedSplineEditor::COLOUR_DOT);
        e->setColourSlot(rig.colour("dotSel", 0xffa030ff), AM_UnorderedSplineEditor::COLOUR_DOT_SELECT);
        e->setColourSlot(rig.colour("knots", 0xc0c8d0c0), AM_UnorderedSplineEditor::COLOUR_KNOTS);
        SplinePoint p;
        p.x = 0.75f;
        p.y = 0.6f;
        p.inX = p.inY = 0.3f;
        p.outX = p.outY = 0.6f;
        e->getPoints().addPoint(p);
        e->getPoints().points[1].selected = 1;
        e->getPoints().points[2].selected = 1;
        e->showHandles = true;
        e->setSegmentMode(AM_UnorderedSplineEditor::MODE_CUBIC);
        // A segment drag: the segment from (0, 0) to (0.5, 1) highlighted.
        const SplineXY on = AM_Spline::evaluate(e->getSegmentBezier(0, 1, true), 0.8f);
        const float at[2] = {on.x, on.y};
        ASSERT_TRUE(e->mouseDown(at, 0));
        ASSERT_EQ(e->getDragKind(), AM_UnorderedSplineEditor::DRAG_SEGMENT);
        const float to[2] = {on.x + 12, on.y - 8};
        e->mouseDrag(to);
        expectGolden("splineeditor_drag_x" + std::to_string(static_cast<int>(scale)), 276, 84, scale,
                     [&](AM_Context& context) { e->draw(context); });
        e->mouseUp(to);
        // A band over the right half, in the translucent green of no skin colour.
        const float empty[2] = {150, 78};
        ASSERT_TRUE(e->mouseDown(empty, AM_InputModifier::SHIFT));
        ASSERT_EQ(e->getDragKind(), AM_UnorderedSplineEditor::DRAG_BAND);
        const float corner[2] = {250, 30};
        e->mouseDrag(corner);
        expectGolden("splineeditor_band_x" + std::to_string(static_cast<int>(scale)), 276, 84, scale,
                     [&](AM_Context& context) { e->draw(context); });
        e->mouseUp(corner);
    }
}

} // namespace
