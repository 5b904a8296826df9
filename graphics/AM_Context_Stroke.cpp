// Strokes of the software context: the polyline stroker (offset sides with
// mitred and clipped-mitre joins, filled as one outline) and the stroked
// shapes built on it.

#include "graphics/AM_Context.h"

#include "graphics/AM_DrawingThread.h"
#include "graphics/AM_PolylineGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr Point RUN_MARKER{AM_RUN_MARKER, AM_RUN_MARKER};

// The stroker's process-wide buffers: the thinned copy of the polyline (room
// for the closing point and a ring's repeated second point) and the outline,
// sized for the worst case of that copy (three points per join and side), so
// a stroke never needs more than one outline.
constexpr int32_t WORK_CAPACITY = AM_Context::STROKE_MAX_POINTS + 2;
constexpr int32_t OUTLINE_CAPACITY = 6 * WORK_CAPACITY + 8;
Point strokeWork[WORK_CAPACITY];
Point strokeOutline[OUTLINE_CAPACITY];

inline Point plus(const Point& a, const Point& b)
{
    return {a.x + b.x, a.y + b.y};
}

inline Point minus(const Point& a, const Point& b)
{
    return {a.x - b.x, a.y - b.y};
}

inline float lengthSquared(const Point& v)
{
    return v.x * v.x + v.y * v.y;
}

inline float cross(const Point& a, const Point& b)
{
    return a.x * b.y - a.y * b.x;
}

// Offset normal of the segment a -> b at half-width hw; zero for a segment
// without length, so a degenerate segment adds no area and divides by nothing.
inline Point offsetNormal(const Point& a, const Point& b, float hw)
{
    const Point d = minus(b, a);
    const float length = std::sqrt(lengthSquared(d));
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return {0.0f, 0.0f};
    }
    return {-d.y / length * hw, d.x / length * hw};
}

// Writes the two sides of a stroke: the left side upward from index 0, the
// right side downward from the top of the outline buffer.
class OutlineSides {
public:
    void left(const Point& p) { strokeOutline[leftCount++] = p; }
    void right(const Point& p) { strokeOutline[--rightStart] = p; }
    int32_t leftSize() const { return leftCount; }
    bool hasRight() const { return rightStart < OUTLINE_CAPACITY; }

    /// The left side followed by the right side in reverse order; returns the point count.
    int32_t join()
    {
        const int32_t rightCount = OUTLINE_CAPACITY - rightStart;
        std::memmove(static_cast<void*>(strokeOutline + leftCount), strokeOutline + rightStart,
                     static_cast<size_t>(rightCount) * sizeof(Point));
        return leftCount + rightCount;
    }

private:
    int32_t leftCount = 0;
    int32_t rightStart = OUTLINE_CAPACITY;
};

// One side of the join at vertex p between anchor -> p and p -> next, offset
// by nPrev and nNext: the intersection of the offset lines (a mitre), or for
// a turn sharper than 120 degrees on the outer side the clipped mitre, three
// points with the tip at hw from the vertex. Parallel offsets add nothing.
template <class Push>
void joinSide(const Point& anchor, const Point& p, const Point& next, const Point& nPrev, const Point& nNext, float hw,
              Push&& push)
{
    const Point a1 = plus(anchor, nPrev);
    const Point d1 = minus(p, anchor);
    const Point a2 = plus(p, nNext);
    const Point d2 = minus(next, p);
    const float det = cross(d1, d2);
    if (!(std::fabs(det) >= 0.00001f)) {
        return;
    }
    const Point between = minus(a2, a1);
    const float t = cross(between, d2) / det;
    const float u = cross(between, d1) / det;
    const Point x{a1.x + t * d1.x, a1.y + t * d1.y};
    const bool inner = t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
    if (inner || lengthSquared(minus(nPrev, nNext)) <= 3.0f * hw * hw) {
        push(x);
        return;
    }
    push(plus(p, nPrev));
    const Point towards = minus(x, p);
    const float distance = std::sqrt(lengthSquared(towards));
    if (distance > 0.0f && std::isfinite(distance)) {
        push({p.x + hw * towards.x / distance, p.y + hw * towards.y / distance});
    } else {
        push(p);
    }
    push(plus(p, nNext));
}

} // namespace

void AM_Context::strokePolylineWith(const Point* points, int32_t count, bool closed, const AM_Colour* colour,
                                    float width)
{
    const AM_Colour* saved = source;
    source = colour;
    strokePolyline(points, count, closed, width);
    source = saved;
}

void AM_Context::strokePolyline(const Point* points, int32_t count, bool closed, float width)
{
    AM_ASSERT_DRAWING_THREAD();
    if (!getPixels() || !points || count < 2 || !(width > 0.0f)) {
        return;
    }
    // The caller's points stay as they are: the closing point and the
    // thinning go into the stroker's own copy.
    const bool addClosing = closed && (points[count - 1].x != points[0].x || points[count - 1].y != points[0].y);
    const int64_t total = static_cast<int64_t>(count) + (addClosing ? 1 : 0);
    auto at = [&](int64_t i) { return i < count ? points[i] : points[0]; };
    if (total <= STROKE_MAX_POINTS) {
        for (int64_t i = 0; i < total; ++i) {
            strokeWork[i] = at(i);
        }
        const int32_t kept = simplifyPolyline(strokeWork, static_cast<int32_t>(total), 0.3f, 0.005f);
        strokeSimplified(strokeWork, kept, false, width);
        return;
    }
    // Longer polylines are stroked in open pieces of STROKE_MAX_POINTS that
    // share their end points (the joins between pieces are flat).
    for (int64_t start = 0; start < total - 1; start += STROKE_MAX_POINTS - 1) {
        const int64_t length = std::min<int64_t>(STROKE_MAX_POINTS, total - start);
        for (int64_t i = 0; i < length; ++i) {
            strokeWork[i] = at(start + i);
        }
        const int32_t kept = simplifyPolyline(strokeWork, static_cast<int32_t>(length), 0.3f, 0.005f);
        strokeSimplified(strokeWork, kept, true, width);
    }
}

void AM_Context::strokeSimplified(Point* work, int32_t count, bool forceOpen, float width)
{
    if (count < 2) {
        return;
    }
    // A polyline that never leaves 0.3 of its start is below what a stroke shows.
    bool reaches = false;
    for (int32_t i = 1; i < count && !reaches; ++i) {
        reaches = !(lengthSquared(minus(work[i], work[0])) < 0.09f);
    }
    if (!reaches) {
        return;
    }
    const float hw = width / 2.0f;
    const bool ring = !forceOpen && work[0].x == work[count - 1].x && work[0].y == work[count - 1].y;
    OutlineSides sides;
    int32_t lastVertex = count - 2;
    if (ring) {
        // The second point once more, so that the closing vertex has a successor.
        work[count] = work[1];
        lastVertex = count - 1;
    } else {
        const Point n = offsetNormal(work[0], work[1], hw);
        sides.left(plus(work[0], n));
        sides.right(minus(work[0], n));
    }
    Point anchor = work[0];
    for (int32_t i = 1; i <= lastVertex; ++i) {
        const Point& p = work[i];
        const Point& next = work[i + 1];
        if (lengthSquared(minus(p, anchor)) < 0.01f || lengthSquared(minus(next, anchor)) < 0.0001f) {
            continue;
        }
        const Point nPrev = offsetNormal(anchor, p, hw);
        const Point nNext = offsetNormal(p, next, hw);
        joinSide(anchor, p, next, nPrev, nNext, hw, [&](const Point& q) { sides.left(q); });
        joinSide(anchor, p, next, Point{-nPrev.x, -nPrev.y}, Point{-nNext.x, -nNext.y}, hw,
                 [&](const Point& q) { sides.right(q); });
        anchor = p;
    }
    if (ring) {
        // Two contours of opposite orientation: the band between them is
        // filled and the inside stays empty.
        if (sides.leftSize() > 0) {
            sides.left(strokeOutline[0]);
        }
        sides.left(RUN_MARKER);
        if (sides.hasRight()) {
            sides.right(strokeOutline[OUTLINE_CAPACITY - 1]);
        }
    } else {
        Point n = offsetNormal(work[count - 2], work[count - 1], hw);
        if (n.x == 0.0f && n.y == 0.0f) {
            n = offsetNormal(anchor, work[count - 1], hw);
        }
        sides.left(plus(work[count - 1], n));
        sides.right(minus(work[count - 1], n));
    }
    const int32_t total = sides.join();
    fillPolygon(strokeOutline, total, nullptr);
}

void AM_Context::drawLine(Point a, Point b, float width)
{
    scratchPoints[0] = a;
    scratchPoints[1] = b;
    strokePolyline(scratchPoints, 2, false, width);
}

void AM_Context::strokeRect(const Rect& r, float width)
{
    const bool gradient = source && source->isGradient();
    Rect shape = r;
    const bool fill = width > r.width || width > r.height;
    if (fill) {
        // Too small for an outline: the rectangle grown by half the width.
        shape = {r.x - width / 2.0f, r.y - width / 2.0f, r.width + width, r.height + width};
    }
    scratchPoints[0] = {shape.x, shape.y};
    scratchPoints[1] = {shape.x, shape.y + shape.height};
    scratchPoints[2] = {shape.x + shape.width, shape.y + shape.height};
    scratchPoints[3] = {shape.x + shape.width, shape.y};
    scratchPoints[4] = {shape.x, shape.y};
    if (fill) {
        if (gradient) {
            fillPolygonWith(scratchPoints, 5, source);
        } else {
            fillPolygon(scratchPoints, 5, nullptr);
        }
    } else if (gradient) {
        strokePolylineWith(scratchPoints, 5, true, source, width);
    } else {
        strokePolyline(scratchPoints, 5, true, width);
    }
}

void AM_Context::strokeArc(Point, bool, float, float, float, float)
{
}

void AM_Context::strokeCircle(Point centre, float radius, float width)
{
    const int32_t points = buildCirclePolygon(centre, radius);
    strokePolyline(scratchPoints, points, true, width);
}

void AM_Context::strokePolylineRuns(const std::vector<Point>& points, float width, bool closed)
{
    const int32_t total = static_cast<int32_t>(std::min<size_t>(points.size(), INT32_MAX));
    int32_t runStart = 0;
    for (int32_t i = 0; i <= total; ++i) {
        if (i == total || isRunMarker(points[static_cast<size_t>(i)])) {
            if (i > runStart) {
                strokePolyline(points.data() + runStart, i - runStart, closed, width);
            }
            runStart = i + 1;
        }
    }
}

void AM_Context::strokeBezierPath(const std::vector<BezierSegment>& segments, float width, bool closed)
{
    bezierPoints.clear();
    buildPolyline(bezierPoints, segments.data(), segments.data() + segments.size());
    strokePolylineRuns(bezierPoints, width, closed);
}
