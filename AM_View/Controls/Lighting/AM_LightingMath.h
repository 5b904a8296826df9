#pragma once
// Vector arithmetic of the shaded primitives and lights, in 32-bit floats
// as the ray casts are specified.

#include "graphics/AM_GraphicsTypes.h"

#include <cmath>

namespace AM_Lighting {

inline Vec3 add(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Vec3 sub(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vec3 mul(Vec3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

inline float dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline float length(Vec3 a)
{
    return std::sqrt(dot(a, a));
}

/// a / |a|; fallback when a has no direction (zero or not finite length).
inline Vec3 normalise(Vec3 a, Vec3 fallback)
{
    const float n = length(a);
    if (!(n > 0.0f) || !std::isfinite(n)) {
        return fallback;
    }
    return {a.x / n, a.y / n, a.z / n};
}

} // namespace AM_Lighting
