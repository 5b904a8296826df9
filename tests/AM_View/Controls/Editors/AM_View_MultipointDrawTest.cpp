// The multi-point editor's drawing: the recorded calls of the closed curve
// (clip, background, border, label, fill down to the centre line, the morph
// curve of ten pieces a segment, one thinned stroke a segment, a dot per
// point and the repeated first dot), of the open curve (its end at the
// bottom edge), of sample drawing (the morph line and 128 stems), selected
// and round dots and the rubber band; and a golden image of each mode at
// scale 1 and 2 (no label: the goldens hold no text).

#include "AM_View/Controls/Editors/AM_MultipointRig.h"
#include "AM_View/support/AM_RecordingContext.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "graphics/linux/AM_CairoTestSupport.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Rig = AM_MultipointRig;
using Editor = AM_View_Multipoint;

// Colours are written red, green, blue, alpha. They all differ, because the tests tell the parts
// of a drawing apart by colour alone; two equal ones would mix their calls in strokesIn and
// fillsIn.
constexpr uint32_t kBackground = 0x202830FF;
constexpr uint32_t kBorder = 0x8090A0FF;
constexpr uint32_t kDot = 0xFFA020FF;
constexpr uint32_t kLine = 0xF0F0F0FF;
constexpr uint32_t kText = 0xC0C0C0FF;
constexpr uint32_t kSelectDot = 0x40C040FF;
constexpr uint32_t kMorph = 0xE03030FF;
constexpr uint32_t kFill = 0x3070C080;

/// Records polylines and lines too, with the colour current at the call.
class PolylineContext : public AM_RecordingContext {
public:
    struct Stroke {
        std::vector<Point> points;
        bool closed;
        float width;
        uint32_t rgba;
    };
    struct Line {
        Point a;
        Point b;
        float width;
        uint32_t rgba;
    };
    void strokePolyline(const Point* points, int32_t count, bool closed, float width) override
    {
        // The points are copied, since the pointer is only good for the duration of the call. The
        // colour is stored too, because the drawing changes it between calls.
        strokes.push_back(Stroke{std::vector<Point>(points, points + count), closed, width, current});
        // Goes into the same log as the base class's calls, so the order across the different
        // kinds of call is kept.
        log.push_back("polyline");
    }
    void drawLine(Point a, Point b, float width) override
    {
        lines.push_back(Line{a, b, width, current});
        log.push_back("line");
    }
    std::vector<Stroke> strokesIn(uint32_t rgba) const
    {
        std::vector<Stroke> out;
        for (const Stroke& s : strokes) {
            if (s.rgba == rgba) {
                out.push_back(s);
            }
        }
        return out;
    }
    std::vector<FillCall> fillsIn(uint32_t rgba) const
    {
        std::vector<FillCall> out;
        for (const FillCall& f : fills) {
            // Outlines are left out, so a stroked rectangle such as the rubber band is not counted
            // among the filled dots of the same colour.
            if (f.rgba == rgba && !f.stroked) {
                out.push_back(f);
            }
        }
        return out;
    }
    std::vector<Stroke> strokes;
    std::vector<Line> lines;
};

// Every colour set (the label's too, unless withText is false).
struct DrawRig : Rig {
    explicit DrawRig(bool withText = true)
    {
        const std::pair<int32_t, uint32_t> slots[] = {
            {Editor::BACKGROUND, kBackground}, {Editor::BORDER, kBorder},         {Editor::DOT, kDot},
            {Editor::LINE, kLine},             {Editor::SELECT_DOT, kSelectDot}, {Editor::MORPH_CURVE, kMorph},
            {Editor::CURVE_FILL, kFill},       {Editor::TEXT, kText}};
        for (const auto& [slot, rgba] : slots) {
            // Without a text colour no label is drawn, which keeps fonts out of the golden images.
            if (slot != Editor::TEXT || withText) {
                editor->setColourSlot(colour("c", rgba), slot);
            }
        }
    }
};

void expectPoint(Point p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-3f);
    EXPECT_NEAR(p.y, y, 1e-3f);
}

TEST(MultipointDraw, TheClosedCurve)
{
    DrawRig rig;
    PolylineContext context;
    rig.editor->draw(context);
    // The entries read below need at least this many calls; stopping here avoids reading past the
    // end of the log.
    ASSERT_GE(context.log.size(), 4u);
    EXPECT_EQ(context.log[0], "push");
    EXPECT_EQ(context.log[1], "clip");
    EXPECT_EQ(context.log.back(), "pop");
    expectPoint(Point{context.clips[0].x, context.clips[0].y}, 0, 0);
    EXPECT_EQ(context.clips[0].width, 170.0f);

    ASSERT_EQ(context.texts.size(), 1u);
    EXPECT_EQ(context.texts[0].text, "Wave 1");
    EXPECT_EQ(context.texts[0].align, 1);
    EXPECT_TRUE(context.texts[0].centred);
    EXPECT_EQ(context.texts[0].box.width, 160.0f);
    EXPECT_EQ(context.fontSizes.back(), 32.0f);

    // The fill runs from the centre line under the curve's start back to it.
    ASSERT_EQ(context.polygons.size(), 1u);
    const std::vector<Point>& fill = context.polygons[0].points;
    EXPECT_EQ(context.polygons[0].rgba, kFill);
    // A value v is drawn at 5 + 50 x (v + 1), so 0 lies at 55 and larger values lie lower. The
    // curve starts at 0, so the corner on the centre line and the curve's first point coincide,
    // and the same happens again at the right end.
    expectPoint(fill.front(), 5.5f, 55);
    expectPoint(fill[1], 5.5f, 55);
    // Point 1 is at x = 5.5 + 160 x 0.1 = 21.5 with value 0.5, hence y = 80. It follows directly
    // on the start because a straight segment adds only its end.
    expectPoint(fill[2], 21.5f, 80);
    expectPoint(fill[fill.size() - 2], 165.5f, 55);
    expectPoint(fill.back(), 165.5f, 55);

    // The morph curve: ten pieces per segment from point 0 to the repeated point 0.
    const auto morph = context.strokesIn(kMorph);
    ASSERT_EQ(morph.size(), 1u);
    // Four segments of ten pieces share their joints, which leaves 41 points. Index 10 is
    // therefore point 1 and index 40 the closing point.
    ASSERT_EQ(morph[0].points.size(), 4u * 10u + 1u);
    EXPECT_EQ(morph[0].width, 1.0f);
    EXPECT_FALSE(morph[0].closed);
    expectPoint(morph[0].points[10], 21.5f, 80);
    expectPoint(morph[0].points[40], 165.5f, 55);

    // The current wave: one thinned stroke per segment (straight ones of two points).
    const auto line = context.strokesIn(kLine);
    ASSERT_EQ(line.size(), 4u);
    for (const auto& stroke : line) {
        EXPECT_EQ(stroke.points.size(), 2u);
        EXPECT_EQ(stroke.width, 1.0f);
    }
    expectPoint(line[3].points[1], 165.5f, 55);

    // Five dots: the four points and point 0 again at the right edge.
    const auto dots = context.fillsIn(kDot);
    // The dots come in point order with the repeated one last. A dot of size 5 is placed by its
    // corner, 2.5 px left of and above the point.
    ASSERT_EQ(dots.size(), 5u);
    EXPECT_NEAR(dots[1].rect.x, 21.5f - 2.5f, 1e-4f);
    EXPECT_NEAR(dots[1].rect.y, 80 - 2.5f, 1e-4f);
    EXPECT_EQ(dots[1].rect.width, 5.0f);
    EXPECT_NEAR(dots[4].rect.x, 165.5f - 2.5f, 1e-4f);
    EXPECT_NEAR(dots[4].rect.y, 55 - 2.5f, 1e-4f);
    EXPECT_EQ(context.fillsIn(kBackground).size(), 1u);
}

TEST(MultipointDraw, TheOpenCurveEndsAtTheBottomEdge)
{
    DrawRig rig;
    rig.mode(1);
    PolylineContext context;
    rig.editor->draw(context);
    const auto morph = context.strokesIn(kMorph);
    ASSERT_EQ(morph.size(), 1u);
    // The open curve still has four segments, but its last one runs to value 1 at the right edge,
    // 5 + 50 x 2 = 105, instead of back to point 0.
    expectPoint(morph[0].points.back(), 165.5f, 105);
    const auto line = context.strokesIn(kLine);
    ASSERT_EQ(line.size(), 4u);
    expectPoint(line[3].points.front(), 149.5f, 30);
    expectPoint(line[3].points.back(), 165.5f, 105);
    const auto dots = context.fillsIn(kDot);
    ASSERT_EQ(dots.size(), 5u);
    EXPECT_NEAR(dots[4].rect.y, 105 - 2.5f, 1e-4f);
}

TEST(MultipointDraw, TheMorphCurveAtTheSelectPosition)
{
    DrawRig rig;
    MultipointCurveBlock curve = Editor::initialCurve();
    // Indexed by wave, then by point. Half way between -0.5 in wave 3 and 0.3 in wave 4 is -0.1,
    // so point 1 of the morph curve lies at y = 50.
    curve.y[3][1] = -0.5f;
    curve.y[4][1] = 0.3f;
    curve.inTension[3][2] = 1.0f / 3.0f;
    rig.pushCurve(curve);
    rig.select(3.5f);
    PolylineContext context;
    rig.editor->draw(context);
    // The label goes by the nearest wave and counts from one: 3.5 rounds to 4 and reads as 5.
    EXPECT_EQ(context.texts[0].text, "Wave 5");
    const auto morph = context.strokesIn(kMorph);
    ASSERT_EQ(morph.size(), 1u);
    expectPoint(morph[0].points[10], 21.5f, 5 + 50 * (-0.1f + 1));
    // Select at 15.7 morphs towards wave 0 in the curve modes.
    curve.y[15][1] = -1.0f;
    // Past wave 15 the morph wraps round: a quarter of -1 and three quarters of 1 make 0.5, so y
    // is 80.
    curve.y[0][1] = 1.0f;
    rig.pushCurve(curve);
    rig.select(15.75f);
    PolylineContext wrapped;
    rig.editor->draw(wrapped);
    expectPoint(wrapped.strokesIn(kMorph)[0].points[10], 21.5f, 5 + 50 * (0.5f + 1));
}

TEST(MultipointDraw, SampleDrawingShowsStemsAndTheMorphLine)
{
    DrawRig rig;
    rig.mode(2);
    MultipointWaveBlock block{};
    for (int32_t k = 0; k < 128; ++k) {
        // Only waves 0 and 1 get values, since a select position of 0.25 mixes just those two.
        block.samples[0][k] = std::sin(static_cast<float>(k) * 0.05f);
        block.samples[1][k] = -0.5f;
    }
    rig.pushWaves(block);
    rig.select(0.25f);
    PolylineContext context;
    rig.editor->draw(context);
    EXPECT_TRUE(context.polygons.empty());
    EXPECT_TRUE(context.fillsIn(kDot).empty());
    // The loop uses ASSERT so that a wrong stem ends the test at once instead of reporting up to
    // 128 failures.
    ASSERT_EQ(context.lines.size(), 128u);
    for (const auto& stem : context.lines) {
        ASSERT_EQ(stem.rgba, kLine);
        ASSERT_EQ(stem.width, 1.0f);
        ASSERT_FLOAT_EQ(stem.a.x, stem.b.x);
        ASSERT_FLOAT_EQ(stem.a.y, 55);
    }
    EXPECT_FLOAT_EQ(context.lines[127].a.x, 5.5f + 160.0f);
    // Samples grow upwards, unlike the values of the curve modes: sample 10 is sin(0.5), so its
    // stem ends above the centre line. The stems show wave 0, the one nearest to 0.25.
    EXPECT_NEAR(context.lines[10].b.y, 55 - 50 * std::sin(0.5f), 1e-4f);
    const auto morph = context.strokesIn(kMorph);
    ASSERT_EQ(morph.size(), 1u);
    ASSERT_EQ(morph[0].points.size(), 128u);
    // Sample 0 is 0 in the first wave and -0.5 in the second; a quarter of the way is -0.125, or
    // 6.25 px below the middle. The morph line is centred on 55.5, half a pixel below the base of
    // the stems.
    expectPoint(morph[0].points[0], 5.5f, 55.5f + 50 * 0.125f);
}

TEST(MultipointDraw, SelectedAndRoundDotsAndTheRubberBand)
{
    DrawRig rig;
    rig.editor->selectPoints({0, 2});
    rig.editor->dotShape = 1;
    rig.editor->dotSize = 8;
    // Lands on no point, so it starts a rubber band and drops the selection made above. The
    // drawing has to happen before the release, while the band is still there.
    ASSERT_TRUE(rig.press(Rig::at(0.3f, 0.9f)));
    rig.drag(Rig::at(0.6f, 0.7f));
    PolylineContext context;
    rig.editor->draw(context);
    ASSERT_EQ(context.circles.size(), 5u);
    std::vector<uint32_t> colours;
    for (const auto& circle : context.circles) {
        EXPECT_EQ(circle.radius, 4.0f);
        colours.push_back(circle.rgba);
    }
    EXPECT_EQ(colours, (std::vector<uint32_t>{kDot, kDot, kDot, kDot, kDot})) << "the press cleared the selection";
    ASSERT_FALSE(context.fills.empty());
    const auto& band = context.fills.back();
    EXPECT_TRUE(band.stroked);
    EXPECT_EQ(band.rgba, kSelectDot);
    // The band runs from 5 + 160 x 0.3 = 53 to 5 + 160 x 0.6 = 101. Its outline is drawn one pixel
    // outside that on both sides, so it starts at 52 and is 50 wide.
    EXPECT_FLOAT_EQ(band.rect.x, 53 - 1);
    EXPECT_FLOAT_EQ(band.rect.width, 48 + 2);
    rig.release(Rig::at(0.6f, 0.7f));

    rig.editor->selectPoints({0, 2});
    PolylineContext selected;
    rig.editor->draw(selected);
    colours.clear();
    for (const auto& circle : selected.circles) {
        colours.push_back(circle.rgba);
    }
    // The fifth dot is point 0 again at the right edge, so it has to take the selected colour
    // along with the first.
    EXPECT_EQ(colours, (std::vector<uint32_t>{kSelectDot, kDot, kSelectDot, kDot, kSelectDot}));
}

// Each mode at a scale, against tests/data/controls/t3/<name>@<scale>.png.
void expectScene(const char* name, int32_t mode, float scale)
{
    DrawRig rig(false);
    rig.mode(static_cast<float>(mode));
    MultipointCurveBlock curve{};
    curve.pointCount = 7;
    MultipointWaveBlock samples{};
    for (int32_t w = 0; w < Editor::WAVES; ++w) {
        for (int32_t p = 0; p < 7; ++p) {
            // Points stand at sevenths, so the last is at 6/7 and the stretch to the right edge is
            // left to the mode's own way of ending the curve.
            curve.x[w][p] = static_cast<float>(p) / 7.0f;
            // The phase shifts with the wave number, so neighbouring waves differ and the morph at
            // 2.4 is visibly apart from wave 2.
            curve.y[w][p] = 0.7f * std::sin(static_cast<float>(p) * 1.1f + static_cast<float>(w) * 0.5f);
            curve.inTension[w][p] = p % 3 == 0 ? -0.6f : 1.0f / 3.0f;
            curve.outTension[w][p] = p % 2 == 0 ? 0.0f : 1.0f / 3.0f;
        }
        for (int32_t k = 0; k < 128; ++k) {
            samples.samples[w][k] = 0.8f * std::sin(static_cast<float>(k) * (0.05f + 0.01f * static_cast<float>(w)));
        }
    }
    // Both blocks are sent in every mode, so the three scenes differ only by the mode itself.
    rig.pushCurve(curve);
    rig.pushWaves(samples);
    rig.select(2.4f);
    rig.editor->selectPoints({3, 4});
    rig.editor->lineWidth = 1.5f;
    // The surface is measured in real pixels, 340 by 220 at scale 2, while the drawing below keeps
    // to the 170 by 110 units of the control.
    const int width = static_cast<int>(170 * scale);
    const int height = static_cast<int>(110 * scale);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    {
        // Lives in a block of its own, so that the context is gone before the surface is compared
        // and destroyed.
        AM_Cairo_Context context(surface);
        // Set before the clip and the fill, whose rectangles are given in unscaled units and would
        // otherwise cover only a quarter of the surface at scale 2.
        context.setScale(scale);
        context.setClipRect(Rect{0, 0, 170, 110});
        // A new image surface is transparent. The opaque black gives the half-transparent curve
        // fill and the smoothed edges a fixed ground to blend with.
        context.setColourRGBA32(0x000000FF);
        context.fillRect(Rect{0, 0, 170, 110});
        rig.editor->draw(context);
    }
    AM_CairoTest::expectMatchesGoldenIn(surface, "controls/t3",
                                        std::string(name) + "@" + std::to_string(static_cast<int>(scale)));
    cairo_surface_destroy(surface);
}

TEST(MultipointDraw, EachModeMatchesItsGolden)
{
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        expectScene("closed", Editor::CLOSED_CURVE, scale);
        expectScene("open", 1, scale);
        expectScene("samples", 2, scale);
    }
}

} // namespace
