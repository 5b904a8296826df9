// The spline point list and its segment maths: the insertion rule, curve
// order, segment control points, handle fitting, the parameter solve and the
// split, with the degenerate segments that must stay finite, and a
// fixed-seed random run of adds, splits and solves.

#include "AM_View/Controls/Geometry/AM_SplinePointList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// The default index of 99 differs from the positions these tests expect, so a record that addPoint
// failed to renumber shows up. The four handle fractions start in the middle of the segment's box.
SplinePoint point(float x, float y, int16_t index = 99)
{
    SplinePoint p;
    p.x = x;
    p.y = y;
    p.inX = p.outX = 0.5f;
    p.inY = p.outY = 0.5f;
    p.index = index;
    return p;
}

// Compares the raw bytes of the whole object, including records beyond count, so a stray write
// into an unused slot is noticed too.
bool sameList(const SplinePointList& a, const SplinePointList& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectNear(SplineXY got, SplineXY want, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

void expectSegmentNear(const SegmentBezier& got, const SegmentBezier& want, float tolerance = 1e-4f)
{
    expectNear(got.p0, want.p0, tolerance);
    expectNear(got.p1, want.p1, tolerance);
    expectNear(got.p2, want.p2, tolerance);
    expectNear(got.p3, want.p3, tolerance);
}

TEST(SplinePointList, InsertionKeepsTheLastPointLastUnlessTheNewOneLiesToItsRight)
{
    SplinePointList list;
    ASSERT_TRUE(list.addPoint(point(0.0f, 0.0f, 7)));
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.points[0].index, 7) << "an empty list keeps the given index";

    ASSERT_TRUE(list.addPoint(point(1.0f, 0.0f)));
    EXPECT_EQ(list.points[1].index, 1) << "appended: the index becomes the position";

    ASSERT_TRUE(list.addPoint(point(1.0f, 0.5f)));
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.points[1].y, 0.5f) << "equal x goes before the last point";
    EXPECT_EQ(list.points[2].y, 0.0f);
    EXPECT_EQ(list.points[1].index, 1);
    EXPECT_EQ(list.points[2].index, 2);

    ASSERT_TRUE(list.addPoint(point(0.2f, 0.3f)));
    EXPECT_EQ(list.points[2].x, 0.2f) << "a point left of the last one also goes just before it";
    EXPECT_EQ(list.points[3].x, 1.0f);
    EXPECT_EQ(list.points[0].index, 7) << "no other record moves or is renumbered";

    // Only a strictly larger x makes a new last point. With equal x, as in the second add at 1.0,
    // the old last point keeps its place.
    ASSERT_TRUE(list.addPoint(point(2.0f, 1.0f)));
    EXPECT_EQ(list.points[4].x, 2.0f) << "strictly to the right: the new last point";
}

TEST(SplinePointList, AFullListIsLeftUnchanged)
{
    SplinePointList list;
    for (int32_t i = 0; i < SplinePointList::CAPACITY; ++i) {
        list.addPoint(point(static_cast<float>(i), 0.0f));
    }
    ASSERT_EQ(list.count, SplinePointList::CAPACITY);
    // The copy is taken when the list is full, so a refused add that had already shifted or
    // renumbered a record would show as a difference.
    const SplinePointList before = list;
    EXPECT_FALSE(list.addPoint(point(0.5f, 1.0f)));
    EXPECT_FALSE(list.addPoint(point(1000.0f, 1.0f)));
    EXPECT_TRUE(sameList(list, before));
}

TEST(SplinePointList, CurveOrderIsByXThenByListPosition)
{
    SplinePointList list;
    // The index is given as 0 because the first point of an empty list keeps its own; the default
    // 99 would break the comparison with order below.
    list.addPoint(point(0.0f, 0.0f, 0));
    list.addPoint(point(1.0f, 0.0f));
    list.addPoint(point(0.6f, 0.0f));  // position 1
    list.addPoint(point(0.3f, 0.0f));  // position 2
    list.addPoint(point(0.6f, 1.0f));  // position 3, same x as position 1
    // Order: 0 (0.0), 2 (0.3), 1 (0.6), 3 (0.6), 4 (1.0).
    const int32_t order[] = {0, 2, 1, 3, 4};
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Arguments and results are list positions, not places in the curve. -1 marks the end of
        // the curve, and also answers a position outside the list.
        EXPECT_EQ(list.successorOf(order[i]), i + 1 < 5 ? order[i + 1] : -1);
        EXPECT_EQ(list.predecessorOf(order[i]), i > 0 ? order[i - 1] : -1);
    }
    SplinePointList sorted;
    list.sortedCopy(sorted);
    ASSERT_EQ(sorted.count, 5);
    for (int32_t i = 0; i < 5; ++i) {
        // Sorting moves the records but leaves their index alone, so each sorted record still
        // names its slot in the source list. The random run below relies on this to write handles
        // back.
        EXPECT_EQ(sorted.points[i].index, order[i]);
    }
    EXPECT_FLOAT_EQ(list.xSpan(), 1.0f);
    EXPECT_EQ(list.successorOf(5), -1);
    EXPECT_EQ(list.predecessorOf(-1), -1);
}

TEST(SplinePointList, TheDefaultSegmentsHaveTheirInnerPointsAtATenthAndSevenTenths)
{
    const SplinePointList list = SplinePointList::defaultList();
    ASSERT_EQ(list.count, 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.points[i].index, i);
        EXPECT_EQ(list.points[i].selected, 0);
    }
    // This segment is 0.5 wide and rises by 1, so a tenth across and seven tenths up is (0.05,
    // 0.7).
    const SegmentBezier first = AM_Spline::segmentBetween(list.points[0], list.points[1]);
    expectNear(first.p1, {0.05f, 0.7f});
    expectNear(first.p2, {0.05f, 0.7f});
    // This one starts at x = 0.5 and falls from 1 to 0, so seven tenths of the way is y = 1 - 0.7
    // = 0.3.
    const SegmentBezier second = AM_Spline::segmentBetween(list.points[1], list.points[2]);
    expectNear(second.p1, {0.55f, 0.3f});
    expectNear(second.p2, {0.55f, 0.3f});
}

// A handle is stored as a fraction of the box from p0 to p3. In the falling box, y = 0.25 gives
// (0.25 - 1) / (0 - 1) = 0.75, so fractions count from p0 even when it is the higher end. An axis
// of zero length has no fraction and gives 0.5 instead of a division by zero.
TEST(SplineSegment, FittingGivesAHalfOnADegenerateAxisAndClampsOutsideTheBox)
{
    struct Case {
        SplineXY c, p0, p3, want;
    } cases[] = {
        {{0.25f, 0.5f}, {0, 0}, {1, 1}, {0.25f, 0.5f}},
        {{0.25f, 9.0f}, {0, 2}, {1, 2}, {0.25f, 0.5f}},   // equal y
        {{7.0f, 0.25f}, {3, 0}, {3, 1}, {0.5f, 0.25f}},   // equal x
        {{-1.0f, 2.0f}, {0, 0}, {1, 1}, {0.0f, 1.0f}},    // outside: clamped
        {{0.5f, 0.25f}, {1, 1}, {0, 0}, {0.5f, 0.75f}},   // a falling box
        {{NAN, 0.5f}, {0, 0}, {1, 1}, {0.5f, 0.5f}},      // no number: the middle
    };
    for (const Case& k : cases) {
        expectNear(AM_Spline::fitHandle(k.c, k.p0, k.p3), k.want);
    }
}

TEST(SplineSegment, SolveIsExactAtTheEndsAndFindsTheParameterBetween)
{
    const SegmentBezier b{{0, 0}, {0.1f, 1}, {0.9f, 1}, {1, 0}};
    // The ends are compared exactly, with no tolerance. The guess of -1 is not above 0, so the
    // solver picks its own start value.
    EXPECT_EQ(AM_Spline::solveBezierT(b, 0.0f, -1.0f), 0.0f);
    EXPECT_EQ(AM_Spline::solveBezierT(b, 1.0f, -1.0f), 1.0f);
    for (const float x : {0.05f, 0.3f, 0.5f, 0.77f, 0.99f}) {
        const float t = AM_Spline::solveBezierT(b, x, -1.0f);
        // The parameter is judged by putting it back into the curve, since the wanted t is not
        // known in advance.
        EXPECT_NEAR(AM_Spline::evaluate(b, t).x, x, 0.001f) << x;
    }
    // A guess above 0 is the start value.
    const float t = AM_Spline::solveBezierT(b, 0.5f, 0.4f);
    EXPECT_NEAR(AM_Spline::evaluate(b, t).x, 0.5f, 0.001f);
}

TEST(SplineSegment, DegenerateSegmentsGiveFiniteResults)
{
    const SegmentBezier cases[] = {
        {{2, 0}, {2, 1}, {2, 1}, {2, 0}},             // a vertical segment: equal end x
        {{0, 0}, {0, 0}, {1, 1}, {1, 1}},             // zero slope at both ends
        {{0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}}, // equal end y
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},             // a single point
        {{0, 0}, {1, 0}, {0, 0}, {1, 1}},             // x falls back inside the segment
    };
    for (const SegmentBezier& b : cases) {
        for (const float x : {-5.0f, 0.0f, 0.001f, 0.5f, 1.0f, 2.5f, 1e30f}) {
            const float t = AM_Spline::solveBezierT(b, x, -1.0f);
            EXPECT_TRUE(std::isfinite(t)) << x;
            const SplineXY at = AM_Spline::evaluate(b, t);
            // For x = 1e30 only t itself must be finite: a very large t, once cubed, can exceed
            // what a float holds.
            if (std::fabs(x) < 1e6f) {
                EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y)) << x;
            }
        }
        for (const float t : {0.0f, 0.3f, 1.0f}) {
            const SplitSegment s = AM_Spline::split(b, t);
            for (const SplineXY h : {s.startOut, s.newIn, s.newOut, s.endIn}) {
                // NaN fails each of these comparisons, so the range check also proves that the
                // handles are finite.
                EXPECT_TRUE(h.x >= 0.0f && h.x <= 1.0f && h.y >= 0.0f && h.y <= 1.0f);
            }
        }
    }
    // The vertical segment starts from the middle: no division by its zero width.
    const SegmentBezier vertical{{2, 0}, {2, 1}, {2, 1}, {2, 0}};
    // Every control point has x = 2, so x = 3 is never reached and the slope in x is zero
    // throughout. The start value of 0.5 has to come back unchanged.
    EXPECT_EQ(AM_Spline::solveBezierT(vertical, 3.0f, -1.0f), 0.5f);
}

// Rebuilds a half from the fitted handles as the editor does: the end
// points of the half carry the fractions.
SegmentBezier rebuild(const SegmentBezier& half, SplineXY out, SplineXY in)
{
    SplinePoint a = point(half.p0.x, half.p0.y);
    SplinePoint b = point(half.p3.x, half.p3.y);
    // Only the out handle of the start and the in handle of the end shape the segment; the other
    // two keep their 0.5 without effect.
    a.outX = out.x;
    a.outY = out.y;
    b.inX = in.x;
    b.inY = in.y;
    return AM_Spline::segmentBetween(a, b);
}

TEST(SplineSegment, SplitHalvesAreRebuiltFromTheirHandlesUnlessAFractionWasClamped)
{
    // A monotone segment: every inner point of each half stays in its box.
    const SegmentBezier tame{{0, 0}, {0.3f, 0.2f}, {0.6f, 0.7f}, {1, 1}};
    // At 0.4 the cut lies at (0.3664, 0.352). The first inner point (0.12, 0.08) becomes the
    // fractions 0.12 / 0.3664 = 0.33 and 0.08 / 0.352 = 0.23, both within 0 to 1, so nothing is
    // lost when the half is rebuilt.
    const SplitSegment s = AM_Spline::split(tame, 0.4f);
    expectNear(s.first.p3, s.point);
    expectNear(s.second.p0, s.point);
    expectNear(AM_Spline::evaluate(tame, 0.4f), s.point);
    expectSegmentNear(rebuild(s.first, s.startOut, s.newIn), s.first);
    expectSegmentNear(rebuild(s.second, s.newOut, s.endIn), s.second);

    // An overshooting segment: P01 lies above the first half's box.
    const SegmentBezier wild{{0, 0}, {0.1f, 1.0f}, {0.9f, 1.0f}, {1, 0}};
    // Here the cut lies at y = 0.48 while the first inner point is at y = 0.8. The fraction 0.8 /
    // 0.48 = 1.67 is clamped to 1, so the rebuilt point ends at 0.48 and the half changes shape.
    const SplitSegment w = AM_Spline::split(wild, 0.8f);
    EXPECT_GT(w.first.p1.y, w.point.y) << "the fixture must overshoot";
    EXPECT_EQ(w.startOut.y, 1.0f);
    const SegmentBezier rebuilt = rebuild(w.first, w.startOut, w.newIn);
    EXPECT_GT(std::fabs(rebuilt.p1.y - w.first.p1.y), 1e-3f);
}

// Adds points at random places, splits random segments of the sorted curve
// and solves random x on each segment; every result must be finite and the
// list must keep its shape (first at 0, last at 1, indices = positions).
TEST(SplinePointList, ARandomRunOfAddsSplitsAndSolvesStaysFinite)
{
    // The fixed seed repeats the same run with a given standard library. The distributions may
    // give other values with another library, so the checks hold for general properties and not
    // for particular points.
    std::mt19937 random(20261229u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    SplinePointList list = SplinePointList::defaultList();
    SplinePointList sorted;
    for (int32_t round = 0; round < 2000; ++round) {
        // Taken anew each round, because the last add may have shifted records and changed the
        // indices that the write-back uses.
        list.sortedCopy(sorted);
        const int32_t segments = sorted.count - 1;
        std::uniform_int_distribution<int32_t> pick(0, segments - 1);
        const int32_t s = pick(random);
        // a and b refer to the sorted copy, so changes to list in this round do not disturb them.
        const SplinePoint& a = sorted.points[s];
        const SplinePoint& b = sorted.points[s + 1];
        const SegmentBezier bezier = AM_Spline::segmentBetween(a, b);
        // Spreads x from 10 % before the segment to 10 % past it, so the solver is also asked for
        // values beyond the ends.
        const float x = a.x + (b.x - a.x) * unit(random) * 1.2f - 0.1f * (b.x - a.x);
        const float t = AM_Spline::solveBezierT(bezier, x, -1.0f);
        ASSERT_TRUE(std::isfinite(t));
        const SplineXY at = AM_Spline::evaluate(bezier, t);
        ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
        if (round % 3 == 0) {
            SplinePoint p = point(unit(random), unit(random));
            p.inX = unit(random);
            p.outY = unit(random);
            list.addPoint(p);
        } else {
            // Since x may lie outside the segment, t may too; the split is made only between 0 and
            // 1.
            const SplitSegment cut = AM_Spline::split(bezier, std::clamp(t, 0.0f, 1.0f));
            SplinePoint& start = list.points[a.index];
            SplinePoint& end = list.points[b.index];
            // The neighbours' handles are written before the add. A point that goes in before the
            // last one moves the last record up a slot, after which the end reference could name
            // the new point instead.
            start.outX = cut.startOut.x;
            start.outY = cut.startOut.y;
            end.inX = cut.endIn.x;
            end.inY = cut.endIn.y;
            SplinePoint p = point(cut.point.x, cut.point.y);
            p.inX = cut.newIn.x;
            p.inY = cut.newIn.y;
            p.outX = cut.newOut.x;
            p.outY = cut.newOut.y;
            // Once the list is full the add is refused and the result ignored; the remaining
            // rounds still solve, split and update handles.
            list.addPoint(p);
        }
        ASSERT_LE(list.count, SplinePointList::CAPACITY);
    }
    // The run has to fill the list, so the later rounds work at full capacity.
    EXPECT_EQ(list.count, SplinePointList::CAPACITY);
    EXPECT_EQ(list.points[0].x, 0.0f);
    // The end points survive because a new point goes in just before the last one unless its x is
    // above 1.
    EXPECT_EQ(list.points[list.count - 1].x, 1.0f);
    for (int32_t i = 1; i < list.count; ++i) {
        EXPECT_EQ(list.points[i].index, i);
    }
}

TEST(SplinePointList, RemovingRenumbersTheRemainingPoints)
{
    SplinePointList list = SplinePointList::defaultList();
    list.addPoint(point(0.7f, 0.2f));
    // The add put 0.7 before the last point, so the list is 0, 0.5, 0.7, 1 and exactly one record
    // matches. The comparison with 0.5f is exact because a float holds 0.5 without rounding.
    const int32_t removed = list.removeIf([](const SplinePoint& p, int32_t) { return p.x == 0.5f; });
    EXPECT_EQ(removed, 1);
    ASSERT_EQ(list.count, 3);
    // The point at 0.7 closes the gap by moving from position 2 to 1, and its index has to follow.
    EXPECT_EQ(list.points[1].x, 0.7f);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.points[i].index, i);
    }
}

} // namespace
