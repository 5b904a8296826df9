// Exact geometry of the eight shape kinds, read from a recording context:
// outline point counts, corner radii, shadow layers, colour choice along the
// value, tick angles, and the drawing contract's alpha rules.

#include "AM_ShapeTestSupport.h"

#include "graphics/AM_DialShapes.h"
#include "graphics/AM_RectShapes.h"
#include "graphics/AM_StarShapes.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AM_ShapeTest;

namespace {

TEST(ShapeGeometry, CirclePointsCountFourCornersOrUpToSixtyThreePerCorner)
{
    const struct {
        float radius;
        int32_t points;
    } cases[] = {{1.9f, 4}, {std::nanf(""), 4}, {2.0f, 8}, {10.0f, 40}, {200.0f, 252}, {1e30f, 252}};
    // Below radius 2, and for NaN, each corner is a single point. Radius 10 gives 10 points a
    // corner, 40 in all, while 200 and 1e30 stop at 63 a corner, 4 * 63 = 252, which still fits
    // the 256 points of the buffer.
    for (const auto& c : cases) {
        Point out[256];
        const Rect rect{0, 0, 100, 100};
        EXPECT_EQ(computeCirclePoints(out, &rect, c.radius), c.points) << c.radius;
    }
}

TEST(ShapeGeometry, RoundedRectangleLimitsItsRadiusToHalfTheHeight)
{
    AM_FakeViewMan viewMan;
    addColour(viewMan, "fill", 0xff0000ff);
    auto* shape = static_cast<AM_RoundRect*>(addShape(viewMan, 3));
    shape->radius = 0.5f;
    shape->border = 0.1f;
    shape->setColourSlot(0, viewMan.findColour("fill"));
    RecordingContext context;
    // This overload takes no colours, so the fill comes from slot 0. The rect shrunk by 1.25 on
    // each side is 37.5 high, and half of that, 18.75, is the radius limit the checks below
    // expect.
    shape->draw(context, Rect{0, 0, 100, 40}, 0.5f);
    ASSERT_EQ(context.calls.size(), 1u);
    const auto& points = context.calls[0].points;
    ASSERT_EQ(points.size(), 4u * 18u); // n = integer part of 18.75
    // The upper left arc starts on the left edge of the rect shrunk by 1.25.
    EXPECT_FLOAT_EQ(points[0].x, 1.25f);
    EXPECT_FLOAT_EQ(points[0].y, 1.25f + 18.75f);
    // Index 17 is the last of the first corner's 18 points, where the arc meets the top edge: y is
    // back at the inset of 1.25 and x lies one radius further in, at 20.
    EXPECT_NEAR(points[17].y, 1.25f, 1e-4f);
    EXPECT_NEAR(points[17].x, 1.25f + 18.75f, 1e-4f);
}

TEST(ShapeGeometry, LollipopShadowNeedsSixteenPixelsAndHasOneHaloAtShadowSizePointFour)
{
    AM_FakeViewMan viewMan;
    AM_Colour* shade = addColour(viewMan, "shade", 0x00ff00ff);
    auto* shape = static_cast<AM_LolliRect*>(addShape(viewMan, 4));
    shape->setColourSlot(2, shade);
    shape->shadowSize = 0.4f;
    shape->shadowAlpha = 0.8f;

    RecordingContext small;
    // The width of 15 alone is enough to suppress the shadow, although the height of 40 is well
    // above the limit.
    shape->draw(small, Rect{0, 0, 15, 40}, 0.0f);
    EXPECT_TRUE(small.calls.empty());

    RecordingContext context;
    shape->draw(context, Rect{0, 0, 64, 64}, nullptr, nullptr, 0.0f, 0.0f, 0.0f); // alpha is ignored
    // One call is the shadow's full-strength layer and the other its halo, at 0.8 * 0.707, about
    // 0.566. Both take their alpha from shadowAlpha; the alpha argument of 0 would otherwise have
    // left no calls at all.
    ASSERT_EQ(context.calls.size(), 2u);
    EXPECT_FLOAT_EQ(context.calls[0].colour.alpha, 0.8f);
    EXPECT_FLOAT_EQ(context.calls[1].colour.alpha, 0.8f * 0.707f);
    EXPECT_FLOAT_EQ(context.calls[0].colour.green, 1.0f);
}

TEST(ShapeGeometry, SquareCaptionedRectangleWithLargeCaptionFillsOnlyTheBand)
{
    AM_FakeViewMan viewMan;
    auto* shape = static_cast<AM_CaptionRect*>(addShape(viewMan, 5));
    shape->radius = 0.0f;
    shape->caption = 100.0f;
    AM_Colour body(nullptr, "body", 0x0000ffff);
    AM_Colour band(nullptr, "band", 0xff0000ff);
    RecordingContext context;
    // The body colour comes first and the band colour second, so the single red call below is the
    // band. The caption is large enough to take the whole height, which leaves no body to fill.
    shape->draw(context, Rect{0, 0, 60, 40}, &body, &band, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(context.calls.size(), 1u);
    EXPECT_EQ(context.calls[0].what, "fillRect");
    EXPECT_FLOAT_EQ(context.calls[0].colour.red, 1.0f);
    // An inset of 2.5 at the top and at the bottom leaves 35 of the 40 pixels.
    EXPECT_FLOAT_EQ(context.calls[0].rect.height, 40.0f - 2.0f * 2.5f);
}

TEST(ShapeGeometry, CaptionedBevelOfAFourPointOutlineSplitsIntoTwoRunsWithinTheOutline)
{
    // Guards the read past a four-point outline: an inner radius below 2.
    AM_FakeViewMan viewMan;
    auto* shape = static_cast<AM_CaptionRect*>(addShape(viewMan, 5));
    shape->radius = 0.015f; // 1.5 px: rounded, but the inner radius is below 2
    shape->border = 0.04f;
    shape->setColourSlot(2, addColour(viewMan, "light", 0xffffffff));
    shape->setColourSlot(3, addColour(viewMan, "dark", 0x000000ff));
    RecordingContext context;
    shape->draw(context, Rect{0, 0, 50, 30}, 0.0f);
    // One run is the light side of the bevel and the other the dark side. Three points each is the
    // most a split of four corners needs when both runs share their ends, so neither run has to
    // index beyond the outline.
    ASSERT_EQ(context.calls.size(), 2u);
    for (const Call& run : context.calls) {
        EXPECT_EQ(run.what, "stroke");
        EXPECT_EQ(run.points.size(), 3u);
        // The shared start lies half a pixel inside the 50 by 30 rect: x is 0.5 and y is 30 - 0.5.
        EXPECT_EQ(run.points.front().x, 0.5f); // both start at the lower left corner
        EXPECT_EQ(run.points.front().y, 29.5f);
    }
}

TEST(ShapeGeometry, CircleColourFollowsTheValueAndFallsBackToBlack)
{
    AM_FakeViewMan viewMan;
    auto* circle = static_cast<AM_ShapeCirc*>(addShape(viewMan, 1));
    RecordingContext empty;
    // With every slot empty and no colour passed in, the circle is still drawn once, in opaque
    // black.
    circle->draw(empty, Rect{0, 0, 100, 100}, 0.25f);
    ASSERT_EQ(empty.calls.size(), 1u);
    EXPECT_EQ(empty.calls[0].colour.alpha, 1.0f);
    EXPECT_EQ(empty.calls[0].colour.red, 0.0f);

    circle->setColourSlot(0, addColour(viewMan, "low", 0xff0000ff));
    circle->setColourSlot(1, addColour(viewMan, "mid", 0x00ff00ff));
    circle->setColourSlot(2, addColour(viewMan, "high", 0x0000ffff));
    RecordingContext middle;
    // The value 0.5 falls exactly on the middle slot, so the result is pure green with no share of
    // the low or high colour; that is why the channels can be compared exactly.
    circle->draw(middle, Rect{0, 0, 100, 100}, 0.5f);
    EXPECT_EQ(middle.calls[0].colour.green, 1.0f);
    EXPECT_EQ(middle.calls[0].colour.red, 0.0f);
    EXPECT_EQ(middle.calls[0].colour.blue, 0.0f);
}

TEST(ShapeGeometry, NegativeCircleArcDrawsTheSwappedSegment)
{
    AM_FakeViewMan viewMan;
    auto* circle = static_cast<AM_ShapeCirc*>(addShape(viewMan, 1));
    circle->minAngleStart = 40.0f;
    circle->minAngleArc = -100.0f;
    RecordingContext context;
    circle->draw(context, Rect{0, 0, 100, 100}, 0.0f);
    // The arc runs from 40 to 40 - 100 = -60. The ends are swapped before drawing, so the context
    // receives from below to even when the arc is negative.
    EXPECT_FLOAT_EQ(context.calls[0].from, -60.0f);
    EXPECT_FLOAT_EQ(context.calls[0].to, 40.0f);
}

TEST(ShapeGeometry, TrianglePointsUpAtTheMiddleValue)
{
    AM_FakeViewMan viewMan;
    AM_Shape* triangle = addShape(viewMan, 2);
    Point points[4];
    const Rect rect{0, 0, 100, 100};
    ASSERT_EQ(triangle->getOutline(points, &rect, 4, 0.5f), 3);
    // Index 1 is the tip. Device y grows downwards, so 35 pixels above the centre is 50 - 35 = 15,
    // and the equal y of points 0 and 2 makes the base horizontal.
    EXPECT_NEAR(points[1].x, 50.0f, 1e-4f);
    EXPECT_NEAR(points[1].y, 50.0f - 35.0f, 1e-4f);
    EXPECT_NEAR(points[0].y, points[2].y, 1e-4f);
}

TEST(ShapeGeometry, TickRingMarksAnglesDivisionsAndShapes)
{
    AM_FakeViewMan viewMan;
    auto* ring = static_cast<AM_ShapeTickRing*>(addShape(viewMan, 7));
    AM_Colour white(nullptr, "white", 0xffffffff);
    RecordingContext ticks;
    ring->draw(ticks, Rect{0, 0, 100, 100}, &white, nullptr, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(ticks.calls.size(), 5u);
    // Five ticks leave four gaps over the 300 degrees from -150 to 150, so neighbours are 75
    // degrees apart.
    const float expected[] = {-150.0f, -75.0f, 0.0f, 75.0f, 150.0f};
    for (size_t i = 0; i < 5; ++i) {
        // The first two points of a tick are the corners of one end, so their midpoint lies on the
        // tick's centre line and gives its angle whatever the tick's width.
        const Point& in = ticks.calls[i].points[0];
        const Point& inOther = ticks.calls[i].points[1];
        const float mx = (in.x + inOther.x) / 2.0f - 50.0f;
        const float my = 50.0f - (in.y + inOther.y) / 2.0f;
        // Passing x before y makes atan2 measure clockwise from straight up, which is the ring's
        // convention: a tick at the top gives 0 and one at the right gives 90. The flipped sign of
        // my turns downward device y into upward y.
        EXPECT_NEAR(std::atan2(mx, my) * 180.0f / 3.14159265f, expected[i], 1e-3f) << i;
    }
    // The recorded positions run along the value range, so the first tick stands for 0 and the
    // last for 1.
    EXPECT_EQ(ticks.positions.front(), 0.0f);
    EXPECT_EQ(ticks.positions.back(), 1.0f);

    ring->numDivs = 1.0f;
    RecordingContext divided;
    ring->draw(divided, Rect{0, 0, 100, 100}, &white, nullptr, 0.0f, 0.0f, 1.0f);
    // One division in each of the four gaps adds 4 calls to the 5 ticks.
    EXPECT_EQ(divided.calls.size(), 9u);

    ring->shape = 2.0f;
    RecordingContext none;
    ring->draw(none, Rect{0, 0, 100, 100}, &white, nullptr, 0.0f, 0.0f, 1.0f);
    for (const Call& call : none.calls) {
        EXPECT_TRUE(call.points.empty());
    }
}

TEST(ShapeGeometry, StarOutlines)
{
    Point out[AM_STAR_POINTS];
    // A pentagon: five sharp corners, the first at the rotation angle (right).
    ASSERT_EQ(buildStarOutline(out, 5, 50, 50, 50, 0, 1, 0), 5);
    // The corner lies at the centre plus the outer radius: 50 + 50 = 100 in x, with y unchanged.
    EXPECT_FLOAT_EQ(out[0].x, 100.0f);
    EXPECT_FLOAT_EQ(out[0].y, 50.0f);
    // cornerRadius 20 on 100 px: corner arcs of radius 10 with 10 points.
    AM_FakeViewMan viewMan;
    auto* star = static_cast<AM_ShapeStar*>(addShape(viewMan, 6));
    star->cornerRadius = 20.0f;
    const Rect rect{0, 0, 100, 100};
    EXPECT_EQ(star->getOutline(out, &rect, AM_STAR_POINTS, 0.0f), 5 * 10);
    // The largest rounding (arcs of radius 25) still has 10 points a corner,
    // so a bowed star of the most corners keeps within its room.
    star->cornerRadius = 50.0f;
    EXPECT_EQ(star->getOutline(out, &rect, AM_STAR_POINTS, 0.0f), 5 * 10);
    star->cornerRadius = 20.0f;
    // More corners than maxPoints: nothing.
    star->numEdges = 9.0f;
    // The limit is the maxPoints argument of 8, not the real size of the buffer, which is larger.
    // A caller gets no outline rather than a truncated one.
    EXPECT_EQ(star->getOutline(out, &rect, 8, 0.0f), 0);
    // More corners than the buffer holds: nothing, never past it.
    EXPECT_EQ(buildStarOutline(out, 1000000000, 50, 50, 50, 10, 5, 0), 0);
}

TEST(ShapeGeometry, HexagonalRectangleIsCutBySidesOrFitsInside)
{
    AM_FakeViewMan viewMan;
    auto* hex = static_cast<AM_ShapeHexaRect*>(addShape(viewMan, 8));
    Point out[10];
    const Rect rect{0, 0, 100, 40};
    ASSERT_EQ(hex->getOutline(out, &rect, 10, 0.0f), 8);
    EXPECT_EQ(out[0].x, 0.0f);
    EXPECT_EQ(out[1].x, 100.0f);
    hex->hexOut = 20.0f;
    EXPECT_EQ(hex->getOutline(out, &rect, 10, 0.0f), 6);
    // The slanted side moves in by 20 * tan(30 degrees) = 11.547, so this point sits at about
    // 8.453.
    EXPECT_NEAR(out[5].x, 20.0f - 11.547f, 1e-3f);
    // The first point is repeated behind the six that are counted, so a caller's buffer needs room
    // for one more point than the returned number.
    EXPECT_EQ(out[6].x, out[0].x);
}

TEST(ShapeGeometry, AlphaZeroDrawsNothingAndHalfAlphaFadesCopiesOnly)
{
    AM_FakeViewMan viewMan;
    AM_Colour* fill = addColour(viewMan, "fill", 0xff0000ff);
    AM_Colour* line = addColour(viewMan, "line", 0x0000ff80);
    AM_Shape* shape = addShape(viewMan, 3);
    shape->setColourSlot(0, fill);
    shape->setColourSlot(1, line);

    RecordingContext zero;
    // Setting a colour first brings the counter to 1. If it is still 1 after drawing, the shape
    // returned before touching the context's colour.
    zero.setColourRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    shape->draw(zero, Rect{0, 0, 60, 40}, nullptr, nullptr, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(zero.calls.empty());
    EXPECT_EQ(zero.colourCalls, 1);

    RecordingContext half;
    // Null colour arguments leave the choice to the slots: fill from slot 0, then the outline from
    // slot 1. The outline's own alpha of 0x80 / 255, about 0.502, is multiplied by 0.5 and ends
    // near 0.251.
    shape->draw(half, Rect{0, 0, 60, 40}, nullptr, nullptr, 0.0f, 0.0f, 0.5f);
    ASSERT_EQ(half.calls.size(), 2u);
    EXPECT_FLOAT_EQ(half.calls[0].colour.alpha, 0.5f);
    EXPECT_FLOAT_EQ(half.calls[1].colour.alpha, 0x80 / 255.0f * 0.5f);
    // Drawing ends by handing the context a null colour, so it is not left holding a faded copy.
    EXPECT_TRUE(half.lastSetNull);
    // Registered colours can be shared between shapes, so a faded draw must not write its alpha
    // back into them.
    EXPECT_EQ(fill->getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(line->getAlpha(), 0x80 / 255.0f);
}

TEST(ShapeGeometry, NoColourForTheStarOutlineDrawsNoOutline)
{
    AM_FakeViewMan viewMan;
    AM_Shape* star = addShape(viewMan, 6);
    star->setColourSlot(0, addColour(viewMan, "fill", 0xff0000ff));
    star->setColourSlot(1, addColour(viewMan, "line", 0xffffffff));
    RecordingContext both;
    star->draw(both, Rect{0, 0, 64, 64}, 0.0f);
    EXPECT_EQ(both.calls.size(), 2u);
    // An empty outline slot means no outline, unlike the circle's empty slots, which give black.
    star->setColourSlot(1, nullptr);
    RecordingContext fillOnly;
    star->draw(fillOnly, Rect{0, 0, 64, 64}, 0.0f);
    ASSERT_EQ(fillOnly.calls.size(), 1u);
    EXPECT_EQ(fillOnly.calls[0].what, "fill");
}

} // namespace
