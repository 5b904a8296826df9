/*
 * Checks the free functions that sample Bezier segments into points, thin out a polyline and build
 * a closed outline around one. Most results are compared with coordinates worked out by hand,
 * since the order of the points is part of what callers get. Degenerate input, such as repeated
 * points, is checked for finite output and the right point count.
 */
#include "graphics/AM_PolylineGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The default tolerance of 0 demands exact equality, which suits points that are passed through
// unchanged. Computed points need a tolerance from the caller.
void expectPoint(const Point& actual, float x, float y, float tolerance = 0.0f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}

TEST(BuildPolyline, RunsOfThirtyTwoSamplesSeparatedByMarkers)
{
    std::vector<Point> none;
    // An empty range still yields one point, the closing marker, so the result is never empty.
    buildPolyline(none, nullptr, nullptr);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(isRunMarker(none[0]));

    const BezierSegment a{{0, 0}, {10, 0}, {20, 10}, {30, 10}};
    const BezierSegment b{{30, 10}, {40, 10}, {50, 0}, {60, 0}};
    const BezierSegment c{{100, 100}, {110, 90}, {120, 90}, {130, 100}};
    struct Case {
        const char* what;
        std::vector<BezierSegment> segments;
        // Each run ends with a marker. Two connected segments fill 0 to 63 and close at 64; two
        // separate ones fill 0 to 31, close at 32, fill 33 to 64 and close at 65.
        std::vector<size_t> markers; // indices of the markers in the result
    };
    const Case cases[] = {
        {"connected segments form one run", {a, b}, {64}},
        {"a disconnected segment starts a new run", {a, c}, {32, 65}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<Point> out;
        buildPolyline(out, k.segments.data(), k.segments.data() + k.segments.size());
        ASSERT_EQ(out.size(), 64u + k.markers.size());
        for (size_t i = 0; i < out.size(); ++i) {
            const bool expected = std::find(k.markers.begin(), k.markers.end(), i) != k.markers.end();
            EXPECT_EQ(isRunMarker(out[i]), expected) << i;
        }
        expectPoint(out[0], 0, 0);
        const BezierSegment& second = k.segments[1];
        // With one run the second segment follows directly at 32, and the joint (30, 10) appears
        // twice, at 31 and 32. With two runs the marker at 32 pushes it to 33.
        const size_t secondStart = k.markers.size() == 1 ? 32 : 33;
        expectPoint(out[secondStart], second.start.x, second.start.y);
        expectPoint(out[secondStart + 31], second.end.x, second.end.y, 0.001f);
        expectPoint(out[31], 30, 10, 0.001f);
    }
}

TEST(SimplifyPolyline, ThinsDetoursNearPointsAndStraightRuns)
{
    struct Case {
        const char* what;
        std::vector<Point> input;
        float minDistance;
        float tolerance;
        std::vector<Point> expected;
    };
    // The minimum distance does not apply to a polyline of just two different points: (3, 3) and
    // (3.1, 3) are 0.1 apart, below 0.3, and both stay.
    const Case cases[] = {
        {"a point closer than minDistance goes", {{0, 0}, {0.1f, 0}, {10, 0}}, 0.3f, 0.005f, {{0, 0}, {10, 0}}},
        {"a point on the straight path goes", {{0, 0}, {5, 0.001f}, {10, 0}}, 0.3f, 0.005f, {{0, 0}, {10, 0}}},
        {"a point off the path stays", {{0, 0}, {5, 1}, {10, 0}}, 0.3f, 0.005f, {{0, 0}, {5, 1}, {10, 0}}},
        {"a spike back to the anchor goes", {{0, 0}, {5, 5}, {0, 0}, {10, 0}}, 0.3f, 0.005f, {{0, 0}, {10, 0}}},
        {"a two-point detour back to the anchor goes",
         {{0, 0}, {5, 5}, {6, 5}, {0, 0}, {10, 0}}, 0.3f, 0.005f, {{0, 0}, {10, 0}}},
        {"two equal points become one", {{3, 3}, {3, 3}}, 0.3f, 0.005f, {{3, 3}}},
        {"two different points stay", {{3, 3}, {3.1f, 3}}, 0.3f, 0.005f, {{3, 3}, {3.1f, 3}}},
        {"a last point equal to the last kept one is not repeated", {{0, 0}, {5, 1}, {5, 1}}, 0.3f, 0.005f,
         {{0, 0}, {5, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because the points are compacted in place. The return value is the new length,
        // and entries from there on are leftovers that must not be read as results.
        std::vector<Point> points = c.input;
        const int32_t kept = simplifyPolyline(points.data(), static_cast<int32_t>(points.size()), c.minDistance,
                                              c.tolerance);
        // Must stop the test on a mismatch, since the loop below indexes expected up to kept.
        ASSERT_EQ(kept, static_cast<int32_t>(c.expected.size()));
        for (int32_t i = 0; i < kept; ++i) {
            expectPoint(points[static_cast<size_t>(i)], c.expected[static_cast<size_t>(i)].x,
                        c.expected[static_cast<size_t>(i)].y);
        }
    }
    Point single{1, 1};
    EXPECT_EQ(simplifyPolyline(&single, 1, 0.3f, 0.005f), 1);
    EXPECT_EQ(simplifyPolyline(nullptr, 0, 0.3f, 0.005f), 0);
}

TEST(OffsetPolyline, StraightLineGivesRoundedCapsAtDistance)
{
    const Point line[] = {{0, 0}, {10, 0}};
    Point out[10];
    // Passed by reference: the capacity goes in and the number of points written comes back. An
    // outline of n points needs 2 * n + 6, here 10.
    int32_t outCount = 10;
    offsetPolyline(line, 2, out, outCount, 1.0f);
    ASSERT_EQ(outCount, 10);
    const float h = 0.70710678f;
    // The order is two points of the start cap, the side at +y forwards, three points of the end
    // cap, the other side backwards and the last start cap point. The caps step by 45 degrees,
    // hence h.
    const Point expected[] = {{-1, 0}, {-h, h}, {0, 1},   {10, 1},   {10 + h, h},
                              {11, 0}, {10 + h, -h}, {10, -1}, {0, -1}, {-h, -h}};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        expectPoint(out[i], expected[i].x, expected[i].y, 0.001f);
    }
}

TEST(OffsetPolyline, InteriorPointsFollowTheirChordNormal)
{
    const Point bend[] = {{0, 0}, {10, 0}, {20, 10}};
    Point out[12];
    int32_t outCount = 12;
    offsetPolyline(bend, 3, out, outCount, 2.0f);
    ASSERT_EQ(outCount, 12);
    // Chord (0,0) -> (20,10): unit normal (-1, 2) / sqrt(5).
    const float nx = -2.0f / std::sqrt(5.0f);
    const float ny = 4.0f / std::sqrt(5.0f);
    // Point i lies at 2 + i on the first side and at 2 * n + 4 - i on the returning side, so the
    // middle point is found at 3 and 9. The first is near (9.106, 1.789).
    expectPoint(out[3], 10 + nx, ny, 0.0001f);
    expectPoint(out[2 * 3 + 3], 10 - nx, -ny, 0.0001f);
}

TEST(OffsetPolyline, RefusesSmallCapacityAndStaysFiniteOnDegenerateInput)
{
    const Point line[] = {{0, 0}, {10, 0}};
    Point out[12] = {};
    // One short of the 10 points needed. The call must report 0 and write nothing; out was zeroed,
    // and a first cap point would have put -1 into out[0].x.
    int32_t outCount = 9;
    offsetPolyline(line, 2, out, outCount, 1.0f);
    EXPECT_EQ(outCount, 0);
    expectPoint(out[0], 0, 0);

    struct Case {
        const char* what;
        std::vector<Point> points;
    };
    // In each case some chord between neighbours has length zero, and dividing by that length for
    // a normal would give NaN.
    const Case cases[] = {
        {"one point twice", {{5, 5}, {5, 5}}},
        {"a reversal onto the previous point", {{0, 0}, {10, 0}, {0, 0}}},
        {"repeated interior points", {{0, 0}, {4, 0}, {4, 0}, {4, 0}, {8, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t n = static_cast<int32_t>(c.points.size());
        std::vector<Point> result(static_cast<size_t>(2 * n + 6));
        int32_t count = static_cast<int32_t>(result.size());
        offsetPolyline(c.points.data(), n, result.data(), count, 1.5f);
        ASSERT_EQ(count, 2 * n + 6);
        for (const Point& p : result) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
    }
    // A polyline without extent is an octagon around its point.
    const Point dot[] = {{5, 5}, {5, 5}};
    Point ring[10];
    int32_t ringCount = 10;
    offsetPolyline(dot, 2, ring, ringCount, 1.5f);
    for (const Point& p : ring) {
        // Ten points for eight corners, because the side points of the two equal ends coincide.
        // Each one must lie at the offset distance from the centre.
        EXPECT_NEAR(std::hypot(p.x - 5.0f, p.y - 5.0f), 1.5f, 0.0001f);
    }
}

} // namespace
