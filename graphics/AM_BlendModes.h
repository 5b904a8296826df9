#pragma once
// Pixel blend modes of the software renderer.
//
// All arithmetic is integer on 8-bit premultiplied channels. Products are
// divided by 256 with a rounding term, (x * y + 127) >> 8, not by 255: the
// editor's look is tuned to this, so e.g. a transparent source in normal
// mode lowers destination bytes >= 128 by one. Every result keeps only its
// low 8 bits, which is what a premultiplied (valid) input never exceeds.

#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <string_view>

/// Blend-mode indices: positions in the shared blend-mode name table.
enum AM_BlendMode : int32_t {
    AM_BLEND_SELECTED = 0, ///< treated like normal
    AM_BLEND_NORMAL = 1,
    AM_BLEND_MULTIPLY = 2,
    AM_BLEND_SCREEN = 3,
    AM_BLEND_OVERLAY = 4,
    AM_BLEND_DARKEN = 5,
    AM_BLEND_LIGHTEN = 6,
    AM_BLEND_COLOURDODGE = 7,
    AM_BLEND_COLOURBURN = 8,
    AM_BLEND_DIFFERENCE = 9,
    AM_BLEND_COLOUR = 10,
    AM_BLEND_ALPHA = 11,
    AM_BLEND_ERASE = 12,
};

/// Number of blend modes; an index at or above it leaves the destination unchanged.
inline constexpr int32_t AM_NUM_BLEND_MODES = 13;

/// [any] The mode's name in the shared blend-mode name table ("normal",
/// "erase", ...); the empty name for an index outside the table.
const char* blendModeName(int32_t mode);

/// [any] The index of a blend-mode name (exact, case-sensitive), or -1.
/// Graphic controls read their "blendMode" property with it.
int32_t findBlendMode(std::string_view name);

/// [main] Source-over of a premultiplied source onto a premultiplied
/// destination, per channel d = ((d * (255 - sa) + 127) >> 8) + s. Inline
/// because the polygon filler and straight compositing run it per pixel.
inline void blendNormal(PixelBGRA& dst, PixelBGRA src)
{
    const uint32_t inverse = 255u - src.alpha;
    dst.blue = static_cast<uint8_t>(((dst.blue * inverse + 127u) >> 8) + src.blue);
    dst.green = static_cast<uint8_t>(((dst.green * inverse + 127u) >> 8) + src.green);
    dst.red = static_cast<uint8_t>(((dst.red * inverse + 127u) >> 8) + src.red);
    dst.alpha = static_cast<uint8_t>(((dst.alpha * inverse + 127u) >> 8) + src.alpha);
}

/// [main] Combines the premultiplied source pixel into the destination by
/// the blend mode (AM_BlendMode; 13 and above change nothing). Called by the
/// polygon filler and by context compositing for every pixel they blend.
void blendPixel(PixelBGRA& dst, PixelBGRA src, int32_t mode);
