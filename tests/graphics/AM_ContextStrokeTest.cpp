/*
 * Checks the outlines AM_Context hands to its polygon filler when it strokes lines, rectangles,
 * runs and Bezier paths, and the polygons it builds for circles and ring segments.
 * RecordingContext overrides the two virtual steps on that path, stroke then fill, so a test can
 * compare points before they are rasterised. Both overrides go on to the base class, so the tests
 * that read pixels see what was really drawn. A shape with a hole arrives as one fill whose
 * contours are separated by a marker point.
 */
#include "graphics/AM_Context.h"

#include "AM_RendererTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace AM_RendererTest;

// Keeps the polygons that reach the filler (and the strokes), then draws them.
class RecordingContext : public TestContext {
public:
    std::vector<std::vector<Point>> fills;
    // The point count of each strokePolyline request, noted before the base class decides whether
    // there is anything to draw, so a rejected polyline is counted here but leaves no fill.
    std::vector<int32_t> strokes;

    void fillPolygon(const Point* points, int32_t count, PathShader* shader) override
    {
        fills.emplace_back(points, points + count);
        AM_Context::fillPolygon(points, count, shader);
    }
    void strokePolyline(const Point* points, int32_t count, bool closed, float width) override
    {
        strokes.push_back(count);
        AM_Context::strokePolyline(points, count, closed, width);
    }
};

// A size mismatch stops the helper before the loop can index past the shorter vector, but ASSERT
// returns from the helper alone: the calling test carries on.
void expectPoints(const std::vector<Point>& actual, const std::vector<Point>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 0.0001f) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 0.0001f) << i;
    }
}

TEST(ContextStroke, LineHasFlatEndsAtItsPoints)
{
    RecordingContext context;
    ASSERT_TRUE(context.setSize(16, 10));
    context.setColourRGBA(1, 1, 1, 1);
    context.drawLine({2, 5}, {12, 5}, 2.0f);
    ASSERT_EQ(context.fills.size(), 1u);
    // Half the width, 1, goes to each side of y = 5. The outline follows y = 6 forwards and y = 4
    // back, and neither end reaches past its point.
    expectPoints(context.fills[0], {{2, 6}, {12, 6}, {12, 4}, {2, 4}});
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int a = x >= 2 && x < 12 && y >= 4 && y < 6 ? 255 : 0;
            ASSERT_EQ(at(context, x, y), px(a, a, a, a)) << x << ", " << y;
        }
    }
}

TEST(ContextStroke, ClosedSquareIsAHollowRing)
{
    RecordingContext context;
    ASSERT_TRUE(context.setSize(40, 40));
    context.setColourRGBA(1, 1, 1, 1);
    // Stroking 1 to either side of a square from 10 to 30 gives an outer edge from 9 to 31 and an
    // inner one from 11 to 29.
    context.strokeRect({10, 10, 20, 20}, 2.0f);
    ASSERT_EQ(context.fills.size(), 1u);
    int markers = 0;
    for (const Point& p : context.fills[0]) {
        markers += isRunMarker(p) ? 1 : 0;
    }
    EXPECT_EQ(markers, 1); // two contours
    auto in = [](int x, int y, int lo, int hi) { return x >= lo && x < hi && y >= lo && y < hi; };
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const int a = in(x, y, 9, 31) && !in(x, y, 11, 29) ? 255 : 0;
            ASSERT_EQ(at(context, x, y), px(a, a, a, a)) << x << ", " << y;
        }
    }
}

TEST(ContextStroke, RightAngleGetsAMitreAndTheInnerIntersection)
{
    RecordingContext context;
    ASSERT_TRUE(context.setSize(20, 20));
    const Point points[] = {{5, 5}, {15, 5}, {15, 15}};
    context.strokePolyline(points, 3, false, 2.0f);
    ASSERT_EQ(context.fills.size(), 1u);
    // Inside the turn the offsets y = 6 and x = 14 meet at (14, 6); outside, y = 4 and x = 16 meet
    // at (16, 4).
    expectPoints(context.fills[0], {{5, 6}, {14, 6}, {14, 15}, {16, 15}, {16, 4}, {5, 4}});
}

TEST(ContextStroke, SharpCornerGetsAClippedMitreAtHalfWidth)
{
    RecordingContext context;
    ASSERT_TRUE(context.setSize(40, 20));
    const Point vertex{30, 5};
    // The segments meet at about 6.8 degrees, where a full mitre of half width 1 would reach 1 /
    // sin(3.4 degrees), nearly 17 units, past the vertex.
    const Point points[] = {{5, 5}, vertex, {5, 8}};
    context.strokePolyline(points, 3, false, 2.0f);
    ASSERT_EQ(context.fills.size(), 1u);
    const std::vector<Point>& outline = context.fills[0];
    // Left side: start, inner intersection, end (3 points); right side:
    // start, the three clipped-mitre points, end.
    ASSERT_EQ(outline.size(), 8u);
    // Points 0 to 2 go up one side and 3 to 7 come back along the other, so the corner is 4 to 6
    // with its tip in the middle. Both segments come from smaller x, so the tip must lie at larger
    // x.
    const Point tip = outline[5];
    EXPECT_NEAR(std::hypot(tip.x - vertex.x, tip.y - vertex.y), 1.0f, 0.0001f);
    EXPECT_GT(tip.x, vertex.x);
    EXPECT_NEAR(std::hypot(outline[4].x - vertex.x, outline[4].y - vertex.y), 1.0f, 0.0001f);
    EXPECT_NEAR(std::hypot(outline[6].x - vertex.x, outline[6].y - vertex.y), 1.0f, 0.0001f);
}

TEST(ContextStroke, NothingIsDrawnForVanishingPolylines)
{
    struct Case {
        const char* what;
        std::vector<Point> points;
        float width;
    };
    // In the first case the farthest point is sqrt(0.04 + 0.01) = 0.22 away. The cases are stroked
    // as closed, so a closing segment must not bring them back either.
    const Case cases[] = {
        {"all points within 0.3 of the first", {{5, 5}, {5.1f, 5}, {5.2f, 5.1f}}, 2.0f},
        {"a zero-length segment", {{5, 5}, {5, 5}}, 2.0f},
        {"zero width", {{1, 1}, {9, 9}}, 0.0f},
        {"negative width", {{1, 1}, {9, 9}}, -3.0f},
        {"one point", {{1, 1}}, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingContext context;
        ASSERT_TRUE(context.setSize(10, 10));
        context.strokePolyline(c.points.data(), static_cast<int32_t>(c.points.size()), true, c.width);
        EXPECT_TRUE(context.fills.empty());
    }
}

TEST(ContextStroke, RectangleOperations)
{
    struct Case {
        const char* what;
        Rect rect;
        float width; // < 0: fillRect
        size_t fills;
        size_t points; // of the first fill
    };
    // A stroke 2 wide around a rectangle 1 wide leaves 1 - 2 = -1 for the hole, so one solid
    // rectangle is filled, its first point repeated as the fifth. The fillRect pair brackets the
    // smallest width drawn and shows that a height of 0.01 does not prevent a fill.
    const Case cases[] = {
        {"an outline wider than the rectangle fills it grown", {4, 4, 1, 6}, 2.0f, 1, 5},
        {"fillRect of width 0.1 draws nothing", {1, 1, 0.1f, 5}, -1, 0, 0},
        {"fillRect of width 0.11 and height 0.01 fills", {1, 1, 0.11f, 0.01f}, -1, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingContext context;
        ASSERT_TRUE(context.setSize(10, 12));
        if (c.width < 0) {
            context.fillRect(c.rect);
        } else {
            context.strokeRect(c.rect, c.width);
        }
        ASSERT_EQ(context.fills.size(), c.fills);
        if (c.fills > 0) {
            EXPECT_EQ(context.fills[0].size(), c.points);
        }
    }
    RecordingContext grown;
    ASSERT_TRUE(grown.setSize(10, 12));
    // Each side moves out by 1: x from 3 to 6, y from 3 to 11. The loop has already asserted that
    // this same call yields one fill, so fills[0] exists.
    grown.strokeRect({4, 4, 1, 6}, 2.0f);
    expectPoints(grown.fills[0], {{3, 3}, {3, 11}, {6, 11}, {6, 3}, {3, 3}});
}

TEST(ContextStroke, CirclesUseFourPointsPerUnitOfRadius)
{
    struct Case {
        float radius;
        size_t points;
    };
    // Four per unit would give 2, 40 and 400 points; the first is raised to 4 and the last cut to
    // 256.
    const Case cases[] = {{0.5f, 4}, {10.0f, 40}, {100.0f, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        RecordingContext context;
        ASSERT_TRUE(context.setSize(8, 8));
        context.fillCircle({50, 60}, c.radius);
        ASSERT_EQ(context.fills.size(), 1u);
        const std::vector<Point>& circle = context.fills[0];
        ASSERT_EQ(circle.size(), c.points);
        // The polynomial sine is a few millionths short of 1 at a quarter turn.
        EXPECT_NEAR(circle[0].x, 50.0f, 0.0001f);
        EXPECT_NEAR(circle[0].y, 60.0f + c.radius, c.radius * 0.00001f);
        for (const Point& p : circle) {
            EXPECT_LE(std::hypot(p.x - 50, p.y - 60), c.radius * 1.0001f);
            EXPECT_GE(std::hypot(p.x - 50, p.y - 60), c.radius * 0.999f);
        }
    }
}

TEST(ContextStroke, RingSegments)
{
    RecordingContext quarter;
    ASSERT_TRUE(quarter.setSize(8, 8));
    quarter.fillRingSegment({50, 50}, 10, 20, 0, 90);
    ASSERT_EQ(quarter.fills.size(), 1u);
    const std::vector<Point>& ring = quarter.fills[0];
    ASSERT_EQ(ring.size(), 91u); // 45 outer, 45 inner, the first point again
    int outer = 0;
    int inner = 0;
    // The closing point is left out, because it repeats the first one and would make the inner
    // count 46.
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const float r = std::hypot(ring[i].x - 50, ring[i].y - 50);
        outer += std::fabs(r - 20) < 0.001f ? 1 : 0;
        inner += std::fabs(r - 10) < 0.001f ? 1 : 0;
    }
    EXPECT_EQ(outer, 45);
    EXPECT_EQ(inner, 45);
    // Angle 0 points towards smaller y, and the outline begins on the inner radius before stepping
    // to the outer one.
    expectPoints({ring[0], ring[1], ring.back()}, {{50, 40}, {50, 30}, {50, 40}});

    RecordingContext disc;
    ASSERT_TRUE(disc.setSize(8, 8));
    // With no inner radius and a full turn the count matches the circle rule, 4 x 20 = 80.
    disc.fillRingSegment({50, 50}, 0, 20, 0, 360);
    ASSERT_EQ(disc.fills.size(), 1u);
    EXPECT_EQ(disc.fills[0].size(), 80u);

    RecordingContext narrow;
    ASSERT_TRUE(narrow.setSize(8, 8));
    narrow.fillRingSegment({50, 50}, 10, 20, 10, 13);
    ASSERT_EQ(narrow.fills.size(), 1u);
    EXPECT_EQ(narrow.fills[0].size(), 4u); // inner start, outer start, inner end, closing point

    // A span of many turns is limited to the working polygon.
    RecordingContext turns;
    ASSERT_TRUE(turns.setSize(8, 8));
    turns.fillRingSegment({50, 50}, 10, 20, 0, 1.0e7f);
    ASSERT_EQ(turns.fills.size(), 1u);
    EXPECT_LE(turns.fills[0].size(), static_cast<size_t>(AM_Context::SCRATCH_POINTS));
}

TEST(ContextStroke, RunsAreStrokedAndFilledSeparately)
{
    const Point marker{AM_RUN_MARKER, AM_RUN_MARKER};
    // The doubled marker encloses no points and must not produce an empty run, so the strokes are
    // 2, 3, 2 and not 2, 0, 3, 2.
    const std::vector<Point> runs{{1, 1}, {8, 1}, marker, marker, {1, 4}, {8, 4}, {8, 6}, marker, {1, 8}, {8, 8}};
    RecordingContext context;
    ASSERT_TRUE(context.setSize(10, 10));
    context.strokePolylineRuns(runs, 1.0f, false);
    EXPECT_EQ(context.strokes, (std::vector<int32_t>{2, 3, 2}));
    EXPECT_EQ(context.fills.size(), 3u);
    // Strokes end up as fills too, so the list is emptied before the filled runs are counted.
    context.fills.clear();
    context.fillPolygonRuns(runs);
    ASSERT_EQ(context.fills.size(), 3u);
    EXPECT_EQ(context.fills[1].size(), 3u);

    RecordingContext bezier;
    ASSERT_TRUE(bezier.setSize(10, 10));
    const std::vector<BezierSegment> path{{{1, 1}, {3, 1}, {5, 3}, {7, 3}}, {{1, 6}, {3, 6}, {5, 8}, {7, 8}}};
    bezier.strokeBezierPath(path, 1.0f, false);
    // Each segment becomes 32 points and a stroke of its own; the first ends at (7, 3) and is not
    // joined to the second at (1, 6).
    EXPECT_EQ(bezier.strokes, (std::vector<int32_t>{32, 32}));
}

// Polylines beyond the stroker's buffers are drawn in pieces, never past them.
TEST(ContextStroke, VeryLongPolylinesAreStrokedInPieces)
{
    std::vector<Point> zigzag;
    for (int i = 0; i < 40000; ++i) {
        // x sweeps from 0 to 199.5 in 400 points and jumps back, while y flips between two rows
        // and sinks 0.01 per sweep. After 100 sweeps y is at most 3.99, well inside the surface.
        zigzag.push_back({0.5f * static_cast<float>(i % 400), 2.0f + static_cast<float>(i % 2) + 0.01f * static_cast<float>(i / 400)});
    }
    RecordingContext context;
    ASSERT_TRUE(context.setSize(200, 8));
    context.setColourRGBA(1, 1, 1, 1);
    context.strokePolyline(zigzag.data(), static_cast<int32_t>(zigzag.size()), true, 1.0f);
    EXPECT_EQ(context.fills.size(), 3u);
    EXPECT_EQ(at(context, 50, 3).alpha, 255);
}

} // namespace
