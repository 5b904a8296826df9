#include "ObjectLibrary/AM_Geometry.h"

namespace {

// Twice the signed area of (from, to, point), in the written evaluation order.
float edgeValue(const AM_Vertex3& point, const AM_Vertex3& from, const AM_Vertex3& to) noexcept
{
    return point.x * (from.y - to.y) + to.x * (point.y - from.y) + from.x * (to.y - point.y);
}

} // namespace

bool triangle::contains(const AM_Vertex3& point) const
{
    const AM_Vertex3& a = *vertices[0];
    const AM_Vertex3& b = *vertices[1];
    const AM_Vertex3& c = *vertices[2];
    const float ab = edgeValue(point, a, b);
    const float bc = edgeValue(point, b, c);
    const float ca = edgeValue(point, c, a);
    // A comparison with NaN is false, so NaN counts as negative in both tests.
    const bool allNonNegative = ab >= 0.0f && bc >= 0.0f && ca >= 0.0f;
    const bool allNegative = !(ab >= 0.0f) && !(bc >= 0.0f) && !(ca >= 0.0f);
    return allNonNegative || allNegative;
}
