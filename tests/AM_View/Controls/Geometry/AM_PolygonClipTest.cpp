/*
 * Checks that clipPolygonPoints appends a closed outline of six or eight points to the caller's
 * vector and returns how many it added, or returns 0 and leaves the vector as it was. The shared
 * 102 by 62 rectangle shrinks by 1 on each side to a box from (1, 1) to (101, 61). That box is 100
 * wide, so a percentage reads directly as an x offset from its left or right edge. The line
 * intersection helper is also tested on its own.
 */
#include "AM_View/Controls/Geometry/AM_PolygonClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The size check comes first because the loop indexes both vectors. A failed ASSERT leaves only
// this helper, so the calling test carries on.
void expectPoints(const std::vector<Point>& got, const std::vector<Point>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x, expected[i].x, 0.01f);
        EXPECT_NEAR(got[i].y, expected[i].y, 0.01f);
    }
}

} // namespace

// The slants rise at 60 degrees. From x = 31 they run 30 / tan 60 = 17.32 to the left over half
// the height and meet at 31 - 17.32 = 13.68, still inside the box.
TEST(AM_PolygonClip, HexagonWhenTheSlantsMeetInside)
{
    std::vector<Point> points;
    EXPECT_EQ(clipPolygonPoints(points, Rect{0, 0, 102, 62}, 30.0f), 6);
    expectPoints(points, {{31, 1}, {13.68f, 31}, {31, 61}, {71, 61}, {88.32f, 31}, {71, 1}});
}

// From x = 11 the slants would meet at 11 - 17.32 = -6.32, left of the box. Each is cut at the
// side instead, 10 * tan 60 = 17.32 from the corner: y = 18.32 and y = 43.68.
TEST(AM_PolygonClip, OctagonWhenTheSlantsLeaveTheSides)
{
    std::vector<Point> points;
    EXPECT_EQ(clipPolygonPoints(points, Rect{0, 0, 102, 62}, 10.0f), 8);
    expectPoints(points, {{1, 18.32f},
                          {1, 43.68f},
                          {11, 61},
                          {91, 61},
                          {101, 43.68f},
                          {101, 18.32f},
                          {91, 1},
                          {11, 1}});
}

TEST(AM_PolygonClip, AppendsAfterExistingPoints)
{
    std::vector<Point> points{{-1, -2}, {-3, -4}};
    EXPECT_EQ(clipPolygonPoints(points, Rect{0, 0, 102, 62}, 30.0f), 6);
    ASSERT_EQ(points.size(), 8u);
    EXPECT_EQ(points[0].x, -1);
    EXPECT_EQ(points[1].y, -4);
    EXPECT_NEAR(points[2].x, 31, 0.01f);
}

TEST(AM_PolygonClip, RefusedInputsAppendNothing)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Rect bounds;
        float percentage;
    };
    // A width of 1.5 or a height of 1.9 is used up by the inset of 1 per side. In the overflow row
    // each number is finite, but x + width is not.
    const Case cases[] = {
        {"0 %", {0, 0, 102, 62}, 0.0f},
        {"negative", {0, 0, 102, 62}, -10.0f},
        {"NaN percentage", {0, 0, 102, 62}, nan},
        {"1 x 1 bounds", {0, 0, 1, 1}, 30.0f},
        {"too narrow", {0, 0, 1.5f, 62}, 30.0f},
        {"too low", {0, 0, 102, 1.9f}, 30.0f},
        {"negative size", {0, 0, -50, -50}, 30.0f},
        {"NaN bounds", {nan, 0, 102, 62}, 30.0f},
        {"infinite bounds", {0, 0, INFINITY, 62}, 30.0f},
        {"overflowing bounds", {3e38f, 0, 3e38f, 62}, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Point> points{{5, 6}};
        EXPECT_EQ(clipPolygonPoints(points, c.bounds, c.percentage), 0);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].x, 5);
        EXPECT_EQ(points[0].y, 6);
    }
}

TEST(AM_PolygonClip, LargePercentagesAreHeldAndStayOrdered)
{
    // Above 49.9 % the top edge would run backwards (A right of B); the
    // outline of 50 % and of 90 % is the one of 49.9 %.
    std::vector<Point> held;
    ASSERT_EQ(clipPolygonPoints(held, Rect{0, 0, 102, 62}, 49.9f), 6);
    for (const float percentage : {50.0f, 90.0f, 1e30f, INFINITY}) {
        SCOPED_TRACE(percentage);
        std::vector<Point> points;
        ASSERT_EQ(clipPolygonPoints(points, Rect{0, 0, 102, 62}, percentage), 6);
        expectPoints(points, held);
        // At 49.9 % the top edge runs from 1 + 49.9 = 50.9 to 101 - 49.9 = 51.1.
        EXPECT_LE(points[0].x, points[5].x); // A is not right of B
    }
}

TEST(AM_PolygonClip, SmallestBoundsGiveAFiniteOutline)
{
    // A side of 2 is the smallest accepted: the inset leaves a length of exactly 0.
    for (const Rect bounds : {Rect{0, 0, 2, 2}, Rect{10, 10, 2, 40}, Rect{10, 10, 40, 2}}) {
        std::vector<Point> points;
        const int32_t count = clipPolygonPoints(points, bounds, 30.0f);
        EXPECT_TRUE(count == 6 || count == 8);
        ASSERT_EQ(points.size(), static_cast<size_t>(count));
        for (const Point& p : points) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            EXPECT_GE(p.x, bounds.x + 1 - 0.01f);
            EXPECT_LE(p.x, bounds.x + bounds.width - 1 + 0.01f);
        }
    }
}

TEST(AM_PolygonClip, IntersectionRuleHandlesParallelAndCoincidentLines)
{
    using AM_PolygonClip::intersectLines;
    const Point crossing = intersectLines({0, 0}, {2, 2}, {0, 2}, {2, 0});
    EXPECT_FLOAT_EQ(crossing.x, 1);
    EXPECT_FLOAT_EQ(crossing.y, 1);
    const Point parallel = intersectLines({0, 0}, {2, 0}, {0, 1}, {2, 1});
    EXPECT_EQ(parallel.x, 0);
    EXPECT_EQ(parallel.y, 0);
    // For coincident lines the result is the middle of the first pair, (1, 0), not the (0, 0) of
    // parallel lines.
    const Point coincident = intersectLines({0, 0}, {2, 0}, {4, 0}, {6, 0});
    EXPECT_FLOAT_EQ(coincident.x, 1);
    EXPECT_FLOAT_EQ(coincident.y, 0);
}
