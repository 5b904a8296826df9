#pragma once
// Plain value types of the drawing layer and the guarded float-to-integer
// conversions every pixel routine uses.
//
// Coordinates reach the renderer from GUI scripts, skins and host window
// sizes, so they can be huge, infinite or NaN. Converting such a float to an
// integer is undefined behaviour in C++; every conversion of a device
// coordinate therefore goes through AM_deviceToInt() and its floor/ceil
// forms, which map NaN to 0 and clamp to +-2^24 (exactly representable as a
// float, far outside any buffer, and small enough that offsets computed from
// it stay within int32).

#include <cmath>
#include <cstdint>

/// A position in unscaled editor units (or device pixels where a call says so).
struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

/// A rectangle: top-left corner and size, in the units of the call that takes it.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

/// One cubic Bezier segment: start, first control point, second control point, end.
struct BezierSegment {
    Point start;
    Point control1;
    Point control2;
    Point end;
};

/// A point or direction of the shaded primitives and lights: x and y in
/// editor units like Point, z pointing towards the viewer.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

/// The marker point that separates independent runs inside one point array.
inline constexpr float AM_RUN_MARKER = -10000.0f;

/// True for the run marker (-10000, -10000), compared exactly.
constexpr bool isRunMarker(const Point& p)
{
    return p.x == AM_RUN_MARKER && p.y == AM_RUN_MARKER;
}

/// One pixel of a drawing surface: bytes in memory order blue, green, red,
/// alpha, colour premultiplied by alpha (cairo's ARGB32 on little-endian).
struct PixelBGRA {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t alpha = 0;

    friend constexpr bool operator==(const PixelBGRA&, const PixelBGRA&) = default;
};
static_assert(sizeof(PixelBGRA) == 4, "PixelBGRA must match the 32-bit surface layout");

/// A packed straight colour 0xRRGGBBAA, the GUI script's rgba attribute.
using AM_Rgba32 = uint32_t;

/// Largest magnitude a device coordinate keeps before conversion to an integer.
inline constexpr float AM_DEVICE_LIMIT = 16777216.0f; // 2^24

/// [any] The value clamped to +-2^24; NaN becomes 0.
inline float AM_clampDevice(float value)
{
    if (std::isnan(value)) {
        return 0.0f;
    }
    if (value > AM_DEVICE_LIMIT) {
        return AM_DEVICE_LIMIT;
    }
    if (value < -AM_DEVICE_LIMIT) {
        return -AM_DEVICE_LIMIT;
    }
    return value;
}

/// [any] Integer part (truncation towards zero) of the clamped value.
inline int32_t AM_deviceToInt(float value)
{
    return static_cast<int32_t>(AM_clampDevice(value));
}

/// [any] Floor of the clamped value.
inline int32_t AM_deviceFloor(float value)
{
    return static_cast<int32_t>(std::floor(AM_clampDevice(value)));
}

/// [any] Ceiling of the clamped value.
inline int32_t AM_deviceCeil(float value)
{
    return static_cast<int32_t>(std::ceil(AM_clampDevice(value)));
}
