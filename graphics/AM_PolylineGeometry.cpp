#include "graphics/AM_PolylineGeometry.h"

#include <cmath>

namespace {

constexpr Point RUN_MARKER{AM_RUN_MARKER, AM_RUN_MARKER};

inline bool samePoint(const Point& a, const Point& b)
{
    return a.x == b.x && a.y == b.y;
}

inline float distanceSquared(const Point& a, const Point& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// True when a is closer to b than limit (a negative or NaN limit: never).
inline bool closerThan(const Point& a, const Point& b, float limit)
{
    return limit > 0.0f && distanceSquared(a, b) < limit * limit;
}

// The point of the segment from a to b nearest to p; a itself for a zero-length segment.
Point nearestOnSegment(const Point& p, const Point& a, const Point& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    if (!(lengthSquared > 0.0f)) {
        return a;
    }
    float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return {a.x + t * dx, a.y + t * dy};
}

// Unit vector along v; false (and v unchanged) when v has no usable length.
bool normalise(Point& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return false;
    }
    v = {v.x / length, v.y / length};
    return true;
}

inline Point perpendicular(const Point& v)
{
    return {-v.y, v.x};
}

inline Point along(const Point& p, const Point& direction, float distance)
{
    return {p.x + direction.x * distance, p.y + direction.y * distance};
}

// Direction of the first segment with a length, from the start (forward)
// or from the end (backward); false when every point coincides.
bool endDirection(const Point* points, int32_t count, bool fromEnd, Point& direction)
{
    for (int32_t step = 1; step < count; ++step) {
        const int32_t i = fromEnd ? count - step : step;
        const Point& a = points[i - 1];
        const Point& b = points[i];
        Point d{b.x - a.x, b.y - a.y};
        if (normalise(d)) {
            direction = d;
            return true;
        }
    }
    return false;
}

} // namespace

void buildPolyline(std::vector<Point>& out, const BezierSegment* first, const BezierSegment* last)
{
    constexpr float STEP = 0.032258064f; // 1/31, accumulated as a float
    Point previousEnd = RUN_MARKER;
    for (const BezierSegment* segment = first; segment && segment != last; ++segment) {
        const Point& p0 = segment->start;
        const Point& c1 = segment->control1;
        const Point& c2 = segment->control2;
        const Point& p3 = segment->end;
        if (!isRunMarker(previousEnd) && !samePoint(p0, previousEnd) && !(out.size() > 0 && isRunMarker(out.back()))) {
            out.push_back(RUN_MARKER);
        }
        float t = 0.0f;
        for (int32_t i = 0; i < AM_BEZIER_SAMPLES; ++i) {
            const float mt = 1.0f - t;
            const float b0 = mt * mt * mt;
            const float b1 = 3.0f * mt * mt * t;
            const float b2 = 3.0f * mt * t * t;
            const float b3 = t * t * t;
            out.push_back({b0 * p0.x + b1 * c1.x + b2 * c2.x + b3 * p3.x, b0 * p0.y + b1 * c1.y + b2 * c2.y + b3 * p3.y});
            t += STEP;
        }
        previousEnd = p3;
    }
    out.push_back(RUN_MARKER);
}

int32_t simplifyPolyline(Point* points, int32_t count, float minDistance, float tolerance)
{
    if (!points || count < 2) {
        return count;
    }
    if (count == 2) {
        return samePoint(points[0], points[1]) ? 1 : 2;
    }
    const Point last = points[count - 1];
    Point anchor = points[0];
    int32_t kept = 1;
    // The last point is judged by step 3 alone, so the loop stops before it.
    // Writes go to index kept <= i, never ahead of the points still to read.
    int32_t i = 1;
    while (i < count - 1) {
        if (i < count - 2 && samePoint(points[i + 2], anchor)) {
            i += 3; // a detour of two points that returns to the anchor
            continue;
        }
        if (samePoint(points[i + 1], anchor)) {
            i += 2; // a spike that returns to the anchor
            continue;
        }
        const Point p = points[i];
        if (closerThan(p, anchor, minDistance) || closerThan(p, nearestOnSegment(p, anchor, points[i + 1]), tolerance)) {
            ++i;
            continue;
        }
        points[kept++] = p;
        anchor = p;
        ++i;
    }
    if (!samePoint(last, points[kept - 1])) {
        points[kept++] = last;
    }
    return kept;
}

void offsetPolyline(const Point* points, int32_t count, Point* out, int32_t& outCount, float distance)
{
    const int32_t capacity = outCount;
    outCount = 0;
    if (!points || !out || count < 2 || capacity < 2 * count + 6) {
        return;
    }
    const int32_t n = count;
    const float d = distance;
    // Directions of the end segments. Coincident points borrow the nearest
    // segment that has a length; a polyline without any extent is drawn as
    // if it ran along x, which makes its outline an octagon around the point.
    Point uStart{1.0f, 0.0f};
    endDirection(points, n, false, uStart);
    Point uEnd = uStart;
    endDirection(points, n, true, uEnd);
    const Point vStart = perpendicular(uStart);
    const Point vEnd = perpendicular(uEnd);
    const Point& p0 = points[0];
    const Point& pn = points[n - 1];

    out[0] = along(p0, uStart, -d);
    out[2] = along(p0, vStart, d);
    Point chordNormal = vStart;
    for (int32_t k = 1; k <= n - 2; ++k) {
        // A reversal onto the previous point has no chord: take the incoming
        // segment, else keep the last usable normal.
        Point chord{points[k + 1].x - points[k - 1].x, points[k + 1].y - points[k - 1].y};
        Point incoming{points[k].x - points[k - 1].x, points[k].y - points[k - 1].y};
        if (normalise(chord)) {
            chordNormal = perpendicular(chord);
        } else if (normalise(incoming)) {
            chordNormal = perpendicular(incoming);
        }
        out[k + 2] = along(points[k], chordNormal, d);
        out[2 * n + 3 - (k - 1)] = along(points[k], chordNormal, -d);
    }
    out[n + 1] = along(pn, vEnd, d);
    out[n + 3] = along(pn, uEnd, d);
    out[n + 5] = along(pn, vEnd, -d);
    out[2 * n + 4] = along(p0, vStart, -d);

    // Each corner lies halfway between its two neighbours' directions: the
    // normalised perpendicular of their difference, at distance d.
    const int32_t total = 2 * n + 6;
    auto corner = [&](int32_t index, const Point& centre) {
        const Point& before = out[index - 1];
        const Point& after = out[(index + 1) % total];
        Point direction = perpendicular({after.x - before.x, after.y - before.y});
        if (!normalise(direction)) {
            direction = {0.0f, 0.0f};
        }
        out[index] = along(centre, direction, d);
    };
    corner(1, p0);
    corner(n + 2, pn);
    corner(n + 4, pn);
    corner(2 * n + 5, p0);
    outCount = total;
}
