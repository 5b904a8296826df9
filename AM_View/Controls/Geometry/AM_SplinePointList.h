#pragma once
// SplinePointList: the points of a free curve that runs from left to right,
// kept in a fixed array in the order they were added (not in order of x),
// and the arithmetic of the cubic Bezier segments between neighbouring
// points. The unordered spline editor ("UnoSplineWave") edits one; the
// spline wave editor reuses the segment maths.
//
// Design notes:
// - Plain data, single precision, header only: no allocation, no virtual
//   operations, no dependency on the control framework or the drawing layer.
//   A list is copied whole (count and all CAPACITY records) wherever a copy
//   is taken (a snapshot, a sorted working copy).
// - Insertion (addPoint): an empty list takes the point as it comes (its
//   index included); a full list drops it; a point strictly to the right of
//   the last record is appended; any other point goes just before the last
//   record, so the last record stays last and no other record moves.
// - Curve order: ascending x, equal x by ascending list position. n points
//   make n - 1 segments between neighbours in this order.
// - Handles: each point keeps two fractions 0..1 of a segment's box. A
//   segment from a to b has P1 = P0 + a.out * (P3 - P0) and P2 = P0 + b.in *
//   (P3 - P0), per axis: both inner control points are measured from P0.
//   Fitting a fraction on an axis where the segment has no extent gives 0.5.
// - Finite results: on degenerate segments (equal end x, equal end y, a
//   zero derivative) every operation here answers finite numbers for finite
//   input; solveBezierT is not clamped to 0..1 but never returns NaN.
// - Threads: none of its own; a list belongs to its owner's thread.

#include <algorithm>
#include <cmath>
#include <cstdint>

/// A pair of floats: a position in whatever coordinates the caller uses.
struct SplineXY {
    float x = 0.0f;
    float y = 0.0f;
};

/// One curve point.
struct SplinePoint {
    /// Position along the curve's x axis; the first list point sits at 0.
    float x = 0.0f;
    /// 0 at the bottom, 1 at the top.
    float y = 0.0f;
    /// Fractions placing the inner control point of the segment ending here.
    float inX = 0.0f;
    float inY = 0.0f;
    /// Fractions placing the inner control point of the segment starting here.
    float outX = 0.0f;
    float outY = 0.0f;
    /// Non-zero: selected in the editor.
    uint8_t selected = 0;
    /// The point's list position; in a sorted copy, the position of the list
    /// point the record came from.
    int16_t index = 0;
};

/// The four control points of one segment.
struct SegmentBezier {
    SplineXY p0;
    SplineXY p1;
    SplineXY p2;
    SplineXY p3;
};

/// The two halves of a split segment and the handle fractions that rebuild
/// them (segmentBetween of the fitted handles gives the halves back, except
/// where a fraction had to be clamped).
struct SplitSegment {
    SegmentBezier first;
    SegmentBezier second;
    /// The split point S (first.p3, second.p0).
    SplineXY point;
    /// Start point's out-handle, the new point's in- and out-handle, end
    /// point's in-handle.
    SplineXY startOut;
    SplineXY newIn;
    SplineXY newOut;
    SplineXY endIn;
};

namespace AM_Spline {

/// [any] Control points of the segment from a to b.
inline SegmentBezier segmentBetween(const SplinePoint& a, const SplinePoint& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    SegmentBezier s;
    s.p0 = {a.x, a.y};
    s.p3 = {b.x, b.y};
    s.p1 = {a.x + a.outX * dx, a.y + a.outY * dy};
    s.p2 = {a.x + b.inX * dx, a.y + b.inY * dy};
    return s;
}

/// [any] The fraction of c over p0 .. p3 on one axis, clamped to 0..1; 0.5
/// where p3 equals p0 or the ratio is not a number.
inline float fitFraction(float c, float p0, float p3)
{
    const float d = p3 - p0;
    if (d == 0.0f) {
        return 0.5f;
    }
    const float f = (c - p0) / d;
    if (std::isnan(f)) {
        return 0.5f;
    }
    return std::clamp(f, 0.0f, 1.0f);
}

/// [any] Handle fractions placing an inner control point at c over the
/// segment p0 .. p3 (any coordinates that are an axis-wise linear map of the
/// data coordinates).
inline SplineXY fitHandle(SplineXY c, SplineXY p0, SplineXY p3)
{
    return {fitFraction(c.x, p0.x, p3.x), fitFraction(c.y, p0.y, p3.y)};
}

/// [any] B(t) of the segment.
inline SplineXY evaluate(const SegmentBezier& b, float t)
{
    const float u = 1.0f - t;
    const float w0 = u * u * u;
    const float w1 = 3.0f * u * u * t;
    const float w2 = 3.0f * u * t * t;
    const float w3 = t * t * t;
    return {w0 * b.p0.x + w1 * b.p1.x + w2 * b.p2.x + w3 * b.p3.x,
            w0 * b.p0.y + w1 * b.p1.y + w2 * b.p2.y + w3 * b.p3.y};
}

/// [any] The parameter t at which the segment's x is x: exactly 0 at
/// p0.x and 1 at p3.x; otherwise at most 20 Newton steps from guess (when
/// above 0) or the linear estimate (0.5 when the ends share their x), ending
/// when |x(t) - x| < 0.001. Not clamped to 0..1; a step that would divide by
/// a zero slope or leave the finite numbers ends at the current estimate.
inline float solveBezierT(const SegmentBezier& b, float x, float guess)
{
    if (x == b.p0.x) {
        return 0.0f;
    }
    if (x == b.p3.x) {
        return 1.0f;
    }
    float t = 0.5f;
    if (guess > 0.0f && std::isfinite(guess)) {
        t = guess;
    } else {
        const float span = b.p3.x - b.p0.x;
        const float linear = span != 0.0f ? (x - b.p0.x) / span : 0.5f;
        t = std::isfinite(linear) ? linear : 0.5f;
    }
    for (int32_t step = 0; step < 20; ++step) {
        const float u = 1.0f - t;
        const float f = u * u * u * b.p0.x + 3.0f * u * u * t * b.p1.x + 3.0f * u * t * t * b.p2.x +
                        t * t * t * b.p3.x - x;
        if (!std::isfinite(f) || std::fabs(f) < 0.001f) {
            return t;
        }
        const float slope = 3.0f * u * u * (b.p1.x - b.p0.x) + 6.0f * u * t * (b.p2.x - b.p1.x) +
                            3.0f * t * t * (b.p3.x - b.p2.x);
        if (slope == 0.0f || !std::isfinite(slope)) {
            return t;
        }
        const float next = t - f / slope;
        if (!std::isfinite(next)) {
            return t;
        }
        t = next;
    }
    return t;
}

/// [any] de Casteljau split at t with the fitted handles of both halves.
inline SplitSegment split(const SegmentBezier& b, float t)
{
    const auto mix = [t](SplineXY p, SplineXY q) {
        return SplineXY{(1.0f - t) * p.x + t * q.x, (1.0f - t) * p.y + t * q.y};
    };
    const SplineXY p01 = mix(b.p0, b.p1);
    const SplineXY p12 = mix(b.p1, b.p2);
    const SplineXY p23 = mix(b.p2, b.p3);
    const SplineXY p012 = mix(p01, p12);
    const SplineXY p123 = mix(p12, p23);
    const SplineXY s = mix(p012, p123);
    SplitSegment out;
    out.first = {b.p0, p01, p012, s};
    out.second = {s, p123, p23, b.p3};
    out.point = s;
    out.startOut = fitHandle(p01, b.p0, s);
    out.newIn = fitHandle(p012, b.p0, s);
    out.newOut = fitHandle(p123, s, b.p3);
    out.endIn = fitHandle(p23, s, b.p3);
    return out;
}

} // namespace AM_Spline

/// A fixed-capacity list of curve points in insertion order.
struct SplinePointList {
    static constexpr int32_t CAPACITY = 256;

    /// The first count records are valid (0 .. CAPACITY).
    int32_t count = 0;
    SplinePoint points[CAPACITY] = {};

    /// [any] Inserts p by the rule in the file comment; false when the list
    /// is full (p dropped).
    bool addPoint(const SplinePoint& p)
    {
        const int32_t n = validCount();
        if (n == 0) {
            points[0] = p;
            count = 1;
            return true;
        }
        if (n >= CAPACITY) {
            return false;
        }
        if (p.x > points[n - 1].x) {
            points[n] = p;
            points[n].index = static_cast<int16_t>(n);
        } else {
            points[n] = points[n - 1];
            points[n].index = static_cast<int16_t>(n);
            points[n - 1] = p;
            points[n - 1].index = static_cast<int16_t>(n - 1);
        }
        count = n + 1;
        return true;
    }

    /// [any] count held to 0 .. CAPACITY.
    int32_t validCount() const { return std::clamp(count, 0, CAPACITY); }

    /// [any] Whether point a comes before point b in curve order.
    bool before(int32_t a, int32_t b) const
    {
        return points[a].x < points[b].x || (points[a].x == points[b].x && a < b);
    }

    /// [any] The next point after k in curve order, -1 when none (or k is
    /// no list position).
    int32_t successorOf(int32_t k) const
    {
        const int32_t n = validCount();
        if (k < 0 || k >= n) {
            return -1;
        }
        int32_t best = -1;
        for (int32_t j = n - 1; j >= 0; --j) {
            if (j != k && before(k, j) && (best < 0 || before(j, best))) {
                best = j;
            }
        }
        return best;
    }

    /// [any] The point before k in curve order, -1 when none.
    int32_t predecessorOf(int32_t k) const
    {
        const int32_t n = validCount();
        if (k < 0 || k >= n) {
            return -1;
        }
        int32_t best = -1;
        for (int32_t j = 0; j < n; ++j) {
            if (j != k && before(j, k) && (best < 0 || before(best, j))) {
                best = j;
            }
        }
        return best;
    }

    /// [any] The largest x minus the first point's x; 0 for an empty list.
    float xSpan() const
    {
        const int32_t n = validCount();
        if (n == 0) {
            return 0.0f;
        }
        float largest = points[0].x;
        for (int32_t i = 1; i < n; ++i) {
            largest = std::max(largest, points[i].x);
        }
        return largest - points[0].x;
    }

    /// [any] out = this list in curve order; each record keeps its index
    /// field naming its list position.
    void sortedCopy(SplinePointList& out) const
    {
        const int32_t n = validCount();
        out.count = n;
        for (int32_t i = 0; i < n; ++i) {
            out.points[i] = points[i];
            out.points[i].index = static_cast<int16_t>(i);
        }
        // Insertion sort: stable, allocates nothing, and the lists are
        // mostly in order already.
        for (int32_t i = 1; i < n; ++i) {
            const SplinePoint moving = out.points[i];
            int32_t j = i;
            for (; j > 0 && moving.x < out.points[j - 1].x; --j) {
                out.points[j] = out.points[j - 1];
            }
            out.points[j] = moving;
        }
    }

    /// [any] Removes the records for which drop(record, position) is true,
    /// keeping the others in order and renumbering their index fields to
    /// their new positions; the number removed.
    template <typename Drop>
    int32_t removeIf(Drop&& drop)
    {
        const int32_t n = validCount();
        int32_t kept = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (drop(points[i], i)) {
                continue;
            }
            points[kept] = points[i];
            points[kept].index = static_cast<int16_t>(kept);
            ++kept;
        }
        count = kept;
        return n - kept;
    }

    /// [any] The three points (0, 0), (0.5, 1), (1, 0), each with both
    /// handles (0.1, 0.7), none selected, indices 0, 1, 2.
    static SplinePointList defaultList()
    {
        SplinePointList list;
        const float xs[3] = {0.0f, 0.5f, 1.0f};
        const float ys[3] = {0.0f, 1.0f, 0.0f};
        for (int32_t i = 0; i < 3; ++i) {
            SplinePoint p;
            p.x = xs[i];
            p.y = ys[i];
            p.inX = p.outX = 0.1f;
            p.inY = p.outY = 0.7f;
            p.index = static_cast<int16_t>(i);
            list.addPoint(p);
        }
        return list;
    }
};
