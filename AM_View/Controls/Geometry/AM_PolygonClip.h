#pragma once
// clipPolygonPoints: the outline of the hexagon clip that graph controls
// (the data graph, the segment envelope) stroke around their plotting area
// and clip their curves against: a rectangle whose left and right ends are
// cut by lines at 60 degrees to the horizontal, starting a percentage of the
// inner width in from each top and bottom corner. Pure geometry on floats;
// it appends to the caller's points and draws nothing.
//
// Design notes:
// - The inner rectangle is the bounds inset by 1 on every side. When the two
//   slanted sides of an end meet inside it the outline is a hexagon (6
//   points); otherwise each side is cut at the vertical edge and the outline
//   is an octagon (8 points). Both run down the left side, along the bottom,
//   up the right side and back along the top; the closing edge joins the
//   last point to the first.
// - Outside values: the percentage is used within (0, MAX_CLIP_PERCENT]
//   (above it the top edge would run backwards); 0, less or NaN gives no
//   outline. Bounds narrower or lower than 2, or not finite, give none
//   either. Whatever is given, at most 8 points are appended.
// - Threads: any; nothing is shared.

#include "graphics/AM_GraphicsTypes.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace AM_PolygonClip {

/// Largest percentage used; larger ones are taken as this.
inline constexpr float MAX_CLIP_PERCENT = 49.9f;
/// Below this the cross products of the intersection rule count as 0.
inline constexpr float PARALLEL_EPSILON = 1e-5f;
/// The direction of the left slanted sides: 120 degrees, down and to the
/// left in y-down coordinates.
inline constexpr float SLANT_X = -0.49999982f;
inline constexpr float SLANT_Y = 0.8660255f;

/// [any] Where the line through p1 and p2 meets the line through p3 and p4:
/// the midpoint of p1 and p2 for coincident lines, (0, 0) for parallel
/// ones, otherwise p1 + (p2 - p1) x n / d.
inline Point intersectLines(Point p1, Point p2, Point p3, Point p4)
{
    const float d = (p4.y - p3.y) * (p2.x - p1.x) - (p4.x - p3.x) * (p2.y - p1.y);
    const float n = (p1.y - p3.y) * (p4.x - p3.x) - (p1.x - p3.x) * (p4.y - p3.y);
    const float second = (p2.x - p1.x) * (p1.y - p3.y) - (p2.y - p1.y) * (p1.x - p3.x);
    if (std::fabs(d) < PARALLEL_EPSILON) {
        if (std::fabs(n) < PARALLEL_EPSILON && std::fabs(second) < PARALLEL_EPSILON) {
            return Point{(p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f};
        }
        return Point{0.0f, 0.0f};
    }
    const float t = n / d;
    return Point{p1.x + (p2.x - p1.x) * t, p1.y + (p2.y - p1.y) * t};
}

} // namespace AM_PolygonClip

/// [any] Appends the clip outline of bounds at percentage to points (kept
/// in front) and returns the number appended: 6 (hexagon), 8 (octagon) or
/// 0 (nothing appended; see the design notes for when).
inline int32_t clipPolygonPoints(std::vector<Point>& points, const Rect& bounds, float percentage)
{
    using namespace AM_PolygonClip;
    if (!(percentage > 0.0f)) {
        return 0;
    }
    if (percentage > MAX_CLIP_PERCENT) {
        percentage = MAX_CLIP_PERCENT;
    }
    if (!std::isfinite(bounds.x) || !std::isfinite(bounds.y) || !(bounds.width >= 2.0f) ||
        !(bounds.height >= 2.0f) || !std::isfinite(bounds.width) || !std::isfinite(bounds.height)) {
        return 0;
    }
    const float x0 = bounds.x + 1.0f;
    const float y0 = bounds.y + 1.0f;
    const float w = bounds.width - 2.0f;
    const float h = bounds.height - 2.0f;
    const float x1 = x0 + w;
    const float y1 = y0 + h;
    const float cy = y0 + h * 0.5f;
    if (!std::isfinite(x1) || !std::isfinite(y1)) {
        return 0;
    }
    const auto cut = static_cast<float>(static_cast<double>(w) * static_cast<double>(percentage) * 0.01);

    const Point a{x0 + cut, y0};
    const Point b{x1 - cut, y0};
    const Point aLow{x0 + cut, y1};
    const Point bLow{x1 - cut, y1};
    // The left vertex: the slanted line from a meets the centre line.
    const Point m{x0 + cut - (cy - y0) * -SLANT_X / SLANT_Y, cy};
    const Point mRight{x0 + x1 - m.x, y0 + y1 - m.y};

    if (x0 <= m.x && m.x <= x1 && y0 <= m.y && m.y <= y1) {
        points.insert(points.end(), {a, m, aLow, bLow, mRight, b});
        return 6;
    }
    const Point leftTop{x0, y0};
    const Point leftBottom{x0, y1};
    const Point rightTop{x1, y0};
    const Point rightBottom{x1, y1};
    const Point p1 = intersectLines(m, a, leftTop, leftBottom);
    const Point p2 = intersectLines(m, aLow, leftTop, leftBottom);
    const Point p3 = intersectLines(mRight, b, rightTop, rightBottom);
    const Point p4 = intersectLines(mRight, bLow, rightTop, rightBottom);
    points.insert(points.end(), {p1, p2, aLow, bLow, p4, p3, b, a});
    return 8;
}
