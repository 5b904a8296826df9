// The segment envelope drawn through the cairo context with a skin of solid
// colours and a backdrop graphic drawn by code: Saw, Square and Triangle
// segments with curves and repeats, clipped to the octagon (hexagonClip 5)
// and the hexagon (10), the pointer on a segment's curve tool so that its
// handles and tools show, at scale 1 and 2, each compared with its golden
// image.

#include "AM_View/Controls/Editors/AM_View_SegmentEnvelopeRig.h"

#include "AM_View/support/AM_FakeGraphics.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

namespace {

/// The "Background" graphic: level lines at a quarter, half and three
/// quarters of the height over the background colour, under the curves.
class LevelLines : public AM_TestShape {
public:
    LevelLines(AM_ViewManBase* viewMan) : AM_TestShape(viewMan, 0, "levels") {}
    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override
    {
        AM_TestShape::draw(context, rect, colour1, colour2, value, angleDegrees, alpha);
        context.setColourRGBA32(0x3a4a58ff);
        for (const float level : {0.25f, 0.5f, 0.75f}) {
            context.fillRect(Rect{rect.x, rect.y + rect.height * level - 1.0f, rect.width, 2.0f});
        }
    }
};

SegmentEnvelopeData goldenBlock()
{
    SegmentEnvelopeData data = AM_envelopeBlock({0, 4, 6, 8, 12, 16, 17, 18, 19, 20, 24, 28});
    const struct {
        int32_t step;
        int32_t shape;
        float start;
        float end;
        float curve;
        float repeats;
    } segments[] = {
        {0, 0, 1.0f, 0.0f, 0.6f, 1.0f},   {4, 1, 0.8f, 0.2f, -0.3f, 1.0f}, {6, 2, 0.9f, 0.1f, -0.5f, 2.0f},
        {8, 0, 0.0f, 1.0f, -0.7f, 2.6f},  {12, 2, 1.0f, 0.3f, 0.4f, 1.3f}, {16, 1, 0.2f, 0.7f, 0.0f, 1.0f},
        {17, 0, 0.7f, 0.4f, 0.0f, 1.0f},  {18, 0, 0.4f, 0.9f, 0.0f, 1.0f}, {19, 1, 0.9f, 0.1f, 0.5f, 3.2f},
        {20, 0, 1.0f, 0.0f, -0.2f, 4.0f}, {24, 2, 0.5f, 1.0f, 0.0f, 1.0f}, {28, 0, 0.0f, 0.8f, 0.9f, 1.0f},
    };
    for (const auto& s : segments) {
        data.shape[s.step] = s.shape;
        data.startLevel[s.step] = s.start;
        data.endLevel[s.step] = s.end;
        data.curve[s.step] = s.curve;
        data.repeats[s.step] = s.repeats;
    }
    return data;
}

TEST(SegmentEnvelopeGolden, ClippedCurvesWithHandlesAndTools)
{
    for (const float clip : {5.0f, 10.0f}) {
        for (const float scale : {1.0f, 2.0f}) {
            const std::string name = "envelope_clip" + std::to_string(static_cast<int>(clip)) + "_x" +
                                     std::to_string(static_cast<int>(scale));
            SCOPED_TRACE(name);
            AM_EnvelopeRig rig;
            AM_View_SegmentEnvelope* envelope = rig.envelope();
            rig.colourAll(envelope);
            auto* backdrop = new LevelLines(&rig.viewMan);
            rig.viewMan.addGraphic(backdrop);
            envelope->setGraphicSlot(backdrop, 0);
            rig.setEngineBlock(envelope, goldenBlock());
            envelope->setHexagonClip(clip);
            const float outside[2] = {-1, -1};
            envelope->mouseEntered(outside, outside);
            const Rect tool = envelope->toolSquare(12, 1);
            const float onTool[2] = {tool.x + 3, tool.y + 3};
            envelope->mouseMovedInside(onTool, onTool);
            ASSERT_EQ(envelope->getHoveredSegment(), 12);
            ASSERT_EQ(envelope->getHoveredPart(), AM_View_SegmentEnvelope::PART_CURVE_TOOL);

            const int width = static_cast<int>(256 * scale);
            const int height = static_cast<int>(64 * scale);
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
            {
                AM_Cairo_Context context(surface);
                context.setScale(scale);
                envelope->draw(context);
            }
            ASSERT_EQ(backdrop->draws.size(), 1u);
            EXPECT_EQ(backdrop->draws[0].value, 1.0f) << "the backdrop at frame position 1";
            EXPECT_EQ(backdrop->draws[0].rect.width, 256.0f);
            AM_CairoTest::expectMatchesGoldenIn(surface, "controls/y4", name);
            cairo_surface_destroy(surface);
        }
    }
}

} // namespace
