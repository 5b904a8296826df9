// The XY pad (with its puck), the meta XY pad (pan width, grab feedback)
// and the meta range editor (bipolar and unipolar scale) drawn through the
// cairo back end at scale 1 and 2, against tests/data/controls/t6/<name>@<scale>.png
// (small differences pass; AM_UPDATE_GOLDEN=1 rewrites them for review).
// The skin graphics are painted by the test's own shapes.

#include "AM_View/Controls/Pads/AM_View_MetaRange.h"
#include "AM_View/Controls/Pads/AM_View_MetaXY.h"
#include "AM_View/Controls/Pads/AM_View_XY.h"

#include "AM_View/Controls/AM_ValueViewsRig.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "graphics/linux/AM_CairoTestSupport.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <string>

namespace {

/// A skin graphic of w x h that paints itself: a filled box, a disc, or a
/// scale of ticks every tenth of its width (taller every half), in its
/// colour at the opacity it is drawn with.
class PaintedShape : public AM_TestShape {
public:
    // The style picks the branch in draw. Different outlines and colours let the reference image
    // show which graphic was drawn, and where.
    enum Style { BOX, DISC, TICKS };
    PaintedShape(AM_ViewManBase* viewMan, const char* name, Style look, uint32_t rgba, float w, float h)
        : AM_TestShape(viewMan, 0, name), style(look), colour(rgba)
    {
        setWidth(w);
        setHeight(h);
    }
    using AM_Graphic::draw;
    // Only the rectangle and the opacity affect the painting. The two colours, the value and the
    // angle are just passed on to the base class, so a change in them does not show in the image.
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override
    {
        AM_TestShape::draw(context, rect, colour1, colour2, value, angleDegrees, alpha);
        // Takes one byte of the colour, red at the top and opacity at the bottom, and maps 0 to
        // 255 onto 0 to 1. For 0xFFC040FF a shift of 8 gives 0x40, which is 64 / 255 or about
        // 0.25.
        const auto channel = [&](int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; };
        // The shape's own opacity is multiplied by the one it is drawn with, so a half-transparent
        // colour such as 0x50607080 fades further when the control asks for less.
        context.setColourRGBA(channel(24), channel(16), channel(8), channel(0) * alpha);
        if (style == BOX) {
            context.fillRect(rect);
        } else if (style == DISC) {
            // The radius is one less than half the width to leave room for the line of 2: a puck
            // of 16 gets radius 7 and its outer edge at 8.
            context.strokeCircle(Point{rect.x + rect.width / 2, rect.y + rect.height / 2}, rect.width / 2 - 1, 2);
        } else {
            // Eleven ticks enclose ten equal steps. Ticks 0, 5 and 10 take the full height and the
            // others half, all standing on the bottom edge.
            for (int32_t i = 0; i <= 10; ++i) {
                const float x = rect.x + rect.width * static_cast<float>(i) / 10.0f;
                const float tall = i % 5 == 0 ? rect.height : rect.height / 2;
                context.drawLine(Point{x, rect.y + rect.height - tall}, Point{x, rect.y + rect.height}, 1);
            }
        }
    }

private:
    Style style;
    uint32_t colour;
};

struct GoldenRig : AM_ValueViewsRig {
    GoldenRig()
    {
        addType("XY", &AM_View_XY::create, 167, 167, CAPTION_BELOW);
        addType("MetaXY", &AM_View_MetaXY::create, 28, 28, CAPTION_BELOW);
        addType("MetaRange", &AM_View_MetaRange::create, 167, 167, CAPTION_BELOW);
    }
    // Creates the shape and registers it with the view manager, then returns it for a control's
    // slot. Slots are given the pointer, so several shapes may share one name, as the four
    // quadrants do.
    PaintedShape* painted(const char* name, PaintedShape::Style style, uint32_t rgba, float w, float h)
    {
        auto* made = new PaintedShape(&viewMan, name, style, rgba, w, h);
        viewMan.addGraphic(made);
        return made;
    }
    // The value is stored before the bridge is told, because the bridge receives a pointer to that
    // stored value and must find the new one there. The index has to be one that addParameter
    // returned.
    void set(int32_t index, float v)
    {
        engine.values[static_cast<size_t>(index)] = v;
        bridge.parameterChanged(index, &engine.values[static_cast<size_t>(index)], false);
    }
};

// One scene at a scale: width x height on black, drawn by draw().
void expectScene(const std::string& name, int width, int height, float scale, const std::function<void(AM_Context&)>& draw)
{
    // The surface size is in pixels: a scene of 168 x 128 at scale 2 needs 336 x 256.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width * scale),
                                                          static_cast<int>(height * scale));
    {
        // The context lives in an inner scope, so it is gone before the surface is compared and
        // destroyed.
        AM_Cairo_Context context(surface);
        context.setScale(scale);
        context.setClipRect(Rect{0, 0, static_cast<float>(width), static_cast<float>(height)});
        context.setColourRGBA32(0x000000FF);
        context.fillRect(Rect{0, 0, static_cast<float>(width), static_cast<float>(height)});
        draw(context);
    }
    AM_CairoTest::expectMatchesGoldenIn(surface, "controls/t6", name + "@" + std::to_string(static_cast<int>(scale)));
    cairo_surface_destroy(surface);
}

TEST(MetaControlsGolden, TheXYPadWithItsPuck)
{
    GoldenRig rig;
    // The parameters are declared before connect, and their records are fetched from the bridge
    // after it. The returned indices link the two steps.
    const int32_t x = rig.engine.addParameter("PCore", "X_1", "X1", AM_ParamTypeRealFixed, -100, 100, 0);
    const int32_t y = rig.engine.addParameter("PCore", "Y_1", "Y1", AM_ParamTypeRealFixed, -100, 100, 0);
    rig.connect();
    // The pad of 160 x 120 at (4, 4) leaves a margin of 4 on each side of the 168 x 128 scene, so
    // anything drawn over its edge shows up in the image.
    const float rect[4] = {4, 4, 160, 120};
    auto* pad = rig.make<AM_View_XY>("XY", rect);
    pad->connectParameter(AM_View_XY::PORT_X, rig.bridge.getParameterRecord(x, false));
    pad->connectParameter(AM_View_XY::PORT_Y, rig.bridge.getParameterRecord(y, false));
    pad->setColourSlot(rig.colour("back", 0x203040FF), AM_View_XY::BACKGROUND);
    pad->setColourSlot(rig.colour("border", 0xA0B0C0FF), AM_View_XY::BORDER);
    pad->setGraphicSlot(rig.painted("grid", PaintedShape::TICKS, 0x50607080, 160, 120), AM_View_XY::GRAPHIC_BACKGROUND);
    pad->setGraphicSlot(rig.painted("puck", PaintedShape::DISC, 0xFFC040FF, 16, 16), AM_View_XY::GRAPHIC_PUCK);
    // In a range of -100 to 100 the value 40 lies at 0.7 and -30 at 0.35. Both are off centre and
    // unequal, so swapped or mirrored axes would move the puck.
    rig.set(x, 40);
    rig.set(y, -30);
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        expectScene("xy", 168, 128, scale, [&](AM_Context& context) { pad->draw(context); });
    }
}

TEST(MetaControlsGolden, TheMetaXYPadInPanWidthAndGrabFeedbackModes)
{
    GoldenRig rig;
    const int32_t pan = rig.engine.addParameter("Mix", "Pan", "Pan", AM_ParamTypeReal, -100, 100, 0);
    const int32_t width = rig.engine.addParameter("Mix", "Wid", "Width", AM_ParamTypeReal, 0, 100, 0);
    rig.connect();
    const float rect[4] = {4, 4, 56, 40};
    auto* pad = rig.make<AM_View_MetaXY>("MetaXY", rect);
    pad->connectParameter(0, rig.bridge.getParameterRecord(pan, false));
    pad->connectParameter(4, rig.bridge.getParameterRecord(width, false));
    pad->setGraphicSlot(rig.painted("back", PaintedShape::BOX, 0x303848FF, 56, 40), AM_View_MetaXY::GRAPHIC_BACKGROUND);
    pad->setColourSlot(rig.colour("info", 0x40D080FF), AM_View_MetaXY::DISPLAY_INFO);
    pad->displayMode = AM_View_MetaXY::PAN_WIDTH;
    pad->displayLineWidth = 1.5f;
    pad->displayPaddingSides = 3;
    pad->displayPaddingHigh = 4;
    // Pan is off centre and the width is neither empty nor full, so both must have a visible
    // effect on the drawn shape.
    rig.set(pan, -30);
    rig.set(width, 40);
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        expectScene("metaxy-panwidth", 64, 48, scale, [&](AM_Context& context) { pad->draw(context); });
    }

    pad->displayMode = AM_View_MetaXY::GRAB_FEEDBACK;
    // The height grows from 40 to 56, which makes the pad square, and the scene below grows to 64
    // x 64 to keep the margin of 4.
    pad->getBounds()[3] = 56;
    pad->setGraphicSlot(rig.painted("grab", PaintedShape::DISC, 0xE0E0E0FF, 40, 40),
                        AM_View_MetaXY::GRAPHIC_GRAB_FEEDBACK);
    // Four different half-transparent colours, each on a box of 28 x 28, a quarter of the square
    // pad. A quadrant in the wrong place shows by its colour.
    const uint32_t quadrants[] = {0xFF404080, 0x40FF4080, 0x4040FF80, 0xFFFF4080};
    for (int32_t i = 0; i < 4; ++i) {
        // Adding i to the first indicator slot relies on the four indicator slots having
        // consecutive numbers.
        pad->setGraphicSlot(rig.painted("quadrant", PaintedShape::BOX, quadrants[i], 28, 28),
                            AM_View_MetaXY::GRAPHIC_INDICATOR1 + i);
    }
    rig.set(pan, 60);  // X 0.6
    rig.set(width, 80); // Y 0.6
    // The handle lies at a distance of sqrt(0.36 + 0.36), about 0.85, and after three ticks the
    // circle is still on its way there. The number of ticks is thus part of the picture, and they
    // run before the loop so that both scales draw the same state.
    AM_ControlRig::tick(pad, 3); // the circle at 0.74
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        expectScene("metaxy-grab", 64, 64, scale, [&](AM_Context& context) { pad->draw(context); });
    }
}

TEST(MetaControlsGolden, TheMetaRangeEditorWithABipolarAndAUnipolarTarget)
{
    struct Case {
        const char* name;
        float minimum, maximum, value;
        float upper, lower;
    };
    // The ranges differ in whether they reach below zero, -50 to 50 against 0 to 100, which is
    // what separates the two scales.
    for (const Case& c : {Case{"metarange-bipolar", -50, 50, 10, 40, -30}, Case{"metarange-unipolar", 0, 100, 30, 60, -20}}) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, since the target is declared with that case's own range and
        // value.
        GoldenRig rig;
        const int32_t source = rig.engine.addParameter("PCore", "X_1", "X1", AM_ParamTypeRealFixed, -100, 100, 60);
        rig.engine.addMetaSlots(1, 1);
        const int32_t target = rig.engine.addParameter("Osc", "Tgt", "Target", AM_ParamTypeReal, c.minimum, c.maximum,
                                                       c.value);
        rig.connect();
        const float rect[4] = {4, 4, 167, 24};
        auto* editor = rig.make<AM_View_MetaRange>("MetaRange", rect);
        editor->connectParameter(AM_View_MetaRange::PORT_UPPER, rig.find("PCore", "ML11"));
        editor->connectParameter(AM_View_MetaRange::PORT_LOWER, rig.find("PCore", "MR11"));
        editor->connectParameter(AM_View_MetaRange::PORT_PARAM, rig.find("PCore", "MT11"));
        // The slot's target parameter holds the index of the target as its value, which is how the
        // editor is led to Osc.Tgt without a port bound to it.
        rig.set(rig.find("PCore", "MT11")->index, static_cast<float>(target));
        rig.set(rig.find("PCore", "ML11")->index, c.upper);
        rig.set(rig.find("PCore", "MR11")->index, c.lower);
        AM_ControlRig::tick(editor);
        // No port of the editor is bound to X_1, so the 60 it reports must have been found through
        // the meta slot. It is the default X_1 was declared with.
        ASSERT_FLOAT_EQ(editor->getSourceValue(), 60);
        (void)source;
        editor->setColourSlot(rig.colour("back", 0x182028FF), AM_View_MetaRange::BACKGROUND);
        editor->setColourSlot(rig.colour("border", 0x8090A0FF), AM_View_MetaRange::BORDER);
        editor->setColourSlot(rig.colour("value", 0xF0A030FF), AM_View_MetaRange::VALUE);
        editor->setColourSlot(rig.colour("line", 0x40E0FFFF), AM_View_MetaRange::META_LINE);
        // Both scales are set in both cases, and the editor has to choose by the target's range.
        // They differ in colour and width, 120 against 160, so a wrong choice changes the image.
        editor->setGraphicSlot(rig.painted("uni", PaintedShape::TICKS, 0xC0C0C0FF, 120, 12),
                               AM_View_MetaRange::GRAPHIC_UNIPOLAR);
        editor->setGraphicSlot(rig.painted("bi", PaintedShape::TICKS, 0xFFB0B0FF, 160, 12),
                               AM_View_MetaRange::GRAPHIC_BIPOLAR);
        for (float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(scale);
            expectScene(c.name, 176, 32, scale, [&](AM_Context& context) { editor->draw(context); });
        }
    }
}

} // namespace
