/*
 * Checks which points a triangle contains, for both vertex orders and for three points on one
 * line, and that its vertices can be walked through a facet reference.
 */
#include "ObjectLibrary/AM_Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Triangle, ContainsFollowsVertexOrder)
{
    const AM_Vertex3 a{0, 0, 0}, b{10, 0, 0}, c{0, 10, 0};
    struct Case {
        AM_Vertex3 point;
        bool insideCounterClockwise;
        bool insideClockwise;
    };
    // On AB the value of that edge is zero, which passes for one vertex order and fails for the
    // other, hence two expected answers per point.
    const Case cases[] = {
        {{1, 1, 0}, true, true},
        {{6, 6, 0}, false, false},
        {{5, 0, 0}, true, false}, // on edge AB
        {{0, 0, 0}, true, false}, // on a vertex
        {{-1, 5, 0}, false, false},
        {{NAN, 1, 0}, true, true}, // every edge value is NaN, which counts as negative
    };
    const triangle counterClockwise(&a, &b, &c);
    const triangle clockwise(&a, &c, &b);
    for (const Case& tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.point.x << "," << tc.point.y);
        EXPECT_EQ(counterClockwise.contains(tc.point), tc.insideCounterClockwise);
        EXPECT_EQ(clockwise.contains(tc.point), tc.insideClockwise);
    }
}

TEST(Triangle, DegenerateContainsItsWholeLine)
{
    const AM_Vertex3 a{0, 0, 0}, b{1, 1, 0}, c{2, 2, 0};
    const triangle line(&a, &b, &c);
    // Containment is not limited to the stretch from a to c. Off the line, edge CA runs against AB
    // and BC, so the signs differ and (1, 0) fails.
    EXPECT_TRUE(line.contains({5, 5, 0}));
    EXPECT_TRUE(line.contains({-3, -3, 0}));
    EXPECT_FALSE(line.contains({1, 0, 0}));
}

TEST(Triangle, WalksItsVertices)
{
    const AM_Vertex3 a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9};
    const triangle t(&a, &b, &c);
    const facet& face = t;
    ASSERT_EQ(face.vertexCount(), 3u);
    ASSERT_EQ(face.verticesEnd() - face.verticesBegin(), 3);
    // The caller's own addresses come back, so the vertices must outlive the triangle.
    EXPECT_EQ(face.verticesBegin()[0], &a);
    EXPECT_EQ(face.verticesBegin()[2], &c);
}
