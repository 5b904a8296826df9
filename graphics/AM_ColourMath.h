#pragma once
// Colour arithmetic shared by AM_Colour and the surface filters.

#include <algorithm>

/// [any] Hexcone RGB (0..1 each) to HSV: hue in degrees 0..360, saturation
/// and value 0..1. A grey (max == min) gets hue 0, which keeps it grey on the
/// way back since its saturation is 0.
inline void AM_rgbToHsv(float red, float green, float blue, float& hue, float& saturation, float& value)
{
    const float maximum = std::max({red, green, blue});
    const float minimum = std::min({red, green, blue});
    const float delta = maximum - minimum;
    value = maximum;
    saturation = maximum > 0.0f ? delta / maximum : 0.0f;
    if (!(delta > 0.0f)) {
        hue = 0.0f;
        return;
    }
    float sixths;
    if (red >= maximum) {
        sixths = (green - blue) / delta;
    } else if (green >= maximum) {
        sixths = 2.0f + (blue - red) / delta;
    } else {
        sixths = 4.0f + (red - green) / delta;
    }
    hue = sixths * 60.0f;
    if (hue < 0.0f) {
        hue += 360.0f;
    }
}
