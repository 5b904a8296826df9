#pragma once
// Pixel kernels shared by the surface filters, the image filters and the
// lighting code: the unpremultiply table, saturating float-to-byte
// conversions and the SSE2 span kernels of the integer filters.
//
// Design notes:
// - Span kernels work on one row of premultiplied pixels. Each has a SIMD
//   form (four pixels, sixteen bytes, per step, with a scalar tail) and the
//   scalar form it must match bit for bit; the tests compare the two.
// - SSE2 is part of the x86-64 baseline, so no run-time dispatch is needed.
// - Conversions from float never hit undefined behaviour: NaN becomes 0 and
//   out-of-range values saturate.

#include "graphics/AM_GraphicsTypes.h"

#include <cstddef>
#include <cstdint>

namespace AM_PixelKernels {

/// [any] Unpremultiplied value of channel c at alpha a from the process-wide
/// table U[a][c] = (255 c + c / 2) / a (integer division), U[0][0] = 0. The
/// table only holds c <= a; a larger c (an invalid premultiplied pixel, as
/// noise or a high-pass leave behind) reads as c = a.
uint8_t unpremultiply(uint8_t alpha, uint8_t channel);

/// [any] The float truncated towards zero into 0..255; NaN gives 0.
inline uint8_t saturateByte(float value)
{
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 255.0f) {
        return 255;
    }
    return static_cast<uint8_t>(value);
}

/// [any] The float truncated towards zero into int32 (saturating; NaN gives 0).
inline int32_t saturateInt32(double value)
{
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return 2147483647;
    }
    if (value <= -2147483648.0) {
        return -2147483647 - 1;
    }
    return static_cast<int32_t>(value);
}

/// [main] Every byte of the span (all four channels) becomes (byte * v) >> 8;
/// v from 1 to 254. The fade filter's row kernel.
void fadeSpan(PixelBGRA* pixels, std::size_t count, uint32_t v);
void fadeSpanScalar(PixelBGRA* pixels, std::size_t count, uint32_t v);

/// [main] Masks the span by the alpha of the mask span: with opacity byte t,
/// inverted: channel * ((255 - ma) * t + 255) + 255 >> 16; not inverted and
/// t 255: channel * ma + 255 >> 8; else channel * (ma * t + 255) + 255 >> 16.
void maskSpan(PixelBGRA* pixels, const PixelBGRA* mask, std::size_t count, bool inverted, uint32_t t);
void maskSpanScalar(PixelBGRA* pixels, const PixelBGRA* mask, std::size_t count, bool inverted, uint32_t t);

/// [main] Every pixel becomes (sa, sa, sa, sa), sa the source pixel's alpha.
void copyMaskSpan(PixelBGRA* pixels, const PixelBGRA* source, std::size_t count);
void copyMaskSpanScalar(PixelBGRA* pixels, const PixelBGRA* source, std::size_t count);

} // namespace AM_PixelKernels
