// Whole-surface filters of the drawing context: clear and fade, masks,
// greyscale, recursive (one-pole) blurs and smears, gaussian blur, high-pass,
// brightness and contrast, gamma, noise, colourise and HSV shifts.
//
// Every filter walks rows by stride, so attached surfaces whose stride is
// wider than their width are handled. The integer filters (fade, masks)
// run SSE2 span kernels over four pixels per step; the recursive filters
// keep one float lane per channel (an SSE register per pixel) and cost O(1)
// per pixel whatever their strength; the vertical passes run row by row
// with a state per column, so they stream through memory.

#include "graphics/AM_Context.h"
#include "graphics/AM_ColourMath.h"

#include "graphics/AM_DrawingThread.h"
#include "graphics/AM_PixelKernels.h"
#include "graphics/AM_SurfaceNoise.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <vector>

using AM_PixelKernels::saturateByte;

namespace {

struct Surface {
    PixelBGRA* pixels;
    int32_t width;
    int32_t height;
    int32_t stride;

    PixelBGRA* row(int32_t y) const { return pixels + static_cast<int64_t>(y) * stride; }
};

// Calls change(pixel) for every pixel of the surface that is not fully
// transparent (those have no colour to change and stay as they are).
template <class Change>
void forEachVisiblePixel(const Surface& s, Change change)
{
    for (int32_t y = 0; y < s.height; ++y) {
        PixelBGRA* row = s.row(y);
        for (int32_t x = 0; x < s.width; ++x) {
            if (row[x].alpha != 0) {
                change(row[x]);
            }
        }
    }
}

// The pixel as four float lanes b, g, r, a.
inline __m128 toLanes(PixelBGRA pixel)
{
    const uint32_t word = std::bit_cast<uint32_t>(pixel);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(word));
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

// The lanes truncated towards zero and saturated into bytes (NaN gives 0):
// a one-pole state whose coefficient lies in 0..1 never leaves 0..255, so
// the saturation only matters for coefficients outside that range.
inline PixelBGRA fromLanes(__m128 lanes)
{
    const __m128i words = _mm_cvttps_epi32(lanes);
    const __m128i halves = _mm_packs_epi32(words, words);
    return std::bit_cast<PixelBGRA>(_mm_cvtsi128_si32(_mm_packus_epi16(halves, halves)));
}

// A per-column state of the vertical passes (a vector cannot hold __m128
// itself without dropping its alignment attribute).
struct ColumnState {
    __m128 lanes;
};

// One-pole step: w += (pixel - w) * k, and the pixel becomes trunc(w).
inline __m128 onePole(__m128 state, PixelBGRA& pixel, __m128 coefficient)
{
    state = _mm_add_ps(state, _mm_mul_ps(_mm_sub_ps(toLanes(pixel), state), coefficient));
    pixel = fromLanes(state);
    return state;
}

// One row, forwards (left to right) or backwards, state 0 at its start; the
// coefficient starts at k0 and grows by dk after every pixel.
void smearRow(PixelBGRA* row, int32_t count, bool forwards, float k0, float dk)
{
    __m128 state = _mm_setzero_ps();
    float k = k0;
    for (int32_t i = 0; i < count; ++i) {
        PixelBGRA& pixel = row[forwards ? i : count - 1 - i];
        state = onePole(state, pixel, _mm_set1_ps(k));
        k += dk;
    }
}

void smearRows(const Surface& s, bool forwards, float k0, float dk)
{
    for (int32_t y = 0; y < s.height; ++y) {
        smearRow(s.row(y), s.width, forwards, k0, dk);
    }
}

// All columns downwards (or upwards), each with its own state starting at 0.
void smearColumns(const Surface& s, bool downwards, float k0, float dk)
{
    std::vector<ColumnState> state(static_cast<size_t>(s.width), ColumnState{_mm_setzero_ps()});
    float k = k0;
    for (int32_t i = 0; i < s.height; ++i) {
        PixelBGRA* row = s.row(downwards ? i : s.height - 1 - i);
        const __m128 coefficient = _mm_set1_ps(k);
        for (int32_t x = 0; x < s.width; ++x) {
            __m128& lanes = state[static_cast<size_t>(x)].lanes;
            lanes = onePole(lanes, row[x], coefficient);
        }
        k += dk;
    }
}

// High-pass step y = x * c - y * b on the colour lanes; alpha is kept. A
// negative y (a dark pixel after a bright one) is stored as 0 and a value
// above 255 as 255, instead of keeping the low 8 bits, which turned dark
// edges bright; the state itself runs on unclamped.
inline __m128 highPassStep(__m128 state, PixelBGRA& pixel, __m128 keep, __m128 feedback)
{
    state = _mm_sub_ps(_mm_mul_ps(toLanes(pixel), keep), _mm_mul_ps(state, feedback));
    const uint8_t alpha = pixel.alpha;
    pixel = fromLanes(state);
    pixel.alpha = alpha;
    return state;
}

Surface surfaceOf(PixelBGRA* pixels, int32_t width, int32_t height, int32_t stride)
{
    return {pixels, width, height, stride};
}

bool usable(const Surface& s)
{
    return s.pixels && s.width > 0 && s.height > 0 && s.stride >= s.width;
}

// Gaussian kernel of 2h + 1 taps, h <= GAUSS_MAX_HALF.
constexpr int32_t GAUSS_MAX_HALF = 15;

// Convolves a row of `count` pixels into `out`; outside the row counts as 0.
// Alpha is held at 255 and colour at the new alpha.
void gaussLine(const PixelBGRA* source, int32_t count, const float* taps, int32_t half, PixelBGRA* out)
{
    const __m128 limit = _mm_set1_ps(255.0f);
    for (int32_t x = 0; x < count; ++x) {
        __m128 sum = _mm_setzero_ps();
        const int32_t first = std::max(-half, -x);
        const int32_t last = std::min(half, count - 1 - x);
        for (int32_t i = first; i <= last; ++i) {
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(taps[i + half]), toLanes(source[x + i])));
        }
        const __m128 alpha = _mm_min_ps(_mm_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 3, 3, 3)), limit);
        out[x] = fromLanes(_mm_min_ps(sum, alpha));
    }
}

// Sector table of the HSV to RGB conversion shared by colourise and adjustHSV.
struct Rgb {
    float red;
    float green;
    float blue;
};

inline Rgb hsvSector(int32_t sector, float value, float saturation, float fraction)
{
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * fraction);
    const float t = value * (1.0f - saturation * (1.0f - fraction));
    switch (sector) {
    case 0:
        return {value, t, p};
    case 1:
        return {q, value, p};
    case 2:
        return {p, value, t};
    case 3:
        return {p, q, value};
    case 4:
        return {t, p, value};
    default:
        return {value, p, q};
    }
}

inline void storePremultiplied(PixelBGRA& pixel, const Rgb& rgb)
{
    const float a = static_cast<float>(pixel.alpha);
    pixel.red = saturateByte(rgb.red * a);
    pixel.green = saturateByte(rgb.green * a);
    pixel.blue = saturateByte(rgb.blue * a);
}

inline float clampUnit(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// One noise step of the filters' generator (all arithmetic mod 2^32): the
// float in 1..2 whose mantissa is the low 23 bits of the new e.
inline float noiseStep(uint32_t& d, uint32_t& e, uint32_t& f)
{
    f = e ^ 0x8c52fu;
    e = d + f + 859219139u;
    const uint32_t bits = (e & 0x7fffffu) | 0x3f800000u;
    float unit;
    std::memcpy(&unit, &bits, sizeof unit);
    d += 859219139u;
    return unit;
}

inline void addToColour(PixelBGRA& pixel, float offset)
{
    pixel.blue = saturateByte(static_cast<float>(pixel.blue) + offset);
    pixel.green = saturateByte(static_cast<float>(pixel.green) + offset);
    pixel.red = saturateByte(static_cast<float>(pixel.red) + offset);
}

} // namespace

void AM_Context::clear()
{
    AM_ASSERT_DRAWING_THREAD();
    if (!pixels) {
        return;
    }
    std::memset(static_cast<void*>(pixels), 0, static_cast<size_t>(stride) * static_cast<size_t>(height) * 4);
}

void AM_Context::fade(float factor)
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    if (!usable(s)) {
        return;
    }
    // Integer v with a rounding-free divide by 256: fade(0.5) gives v = 127
    // and turns 255 into 126, the look the skins are tuned to.
    const int32_t v = AM_PixelKernels::saturateInt32(static_cast<double>(factor) * 255.0);
    if (v < 1) {
        clear();
        return;
    }
    if (v >= 255) {
        return;
    }
    for (int32_t y = 0; y < s.height; ++y) {
        AM_PixelKernels::fadeSpan(s.row(y), static_cast<size_t>(s.width), static_cast<uint32_t>(v));
    }
}

void AM_Context::applyMask(const AM_Context& mask, bool inverted, float opacity)
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    const Surface m = surfaceOf(mask.getPixels(), mask.getBufferWidth(), mask.getBufferHeight(),
                                mask.getBufferStride());
    if (!usable(s) || !usable(m)) {
        return;
    }
    // The opacity byte is held in 0..255: an opacity above 1 masks fully
    // instead of wrapping round to a nearly transparent byte.
    const uint32_t t = saturateByte(opacity * 255.0f);
    const int32_t columns = std::min(s.width, m.width);
    const int32_t rows = std::min(s.height, m.height);
    // The mask is walked by its own stride, so a back-end surface serves as mask.
    for (int32_t y = 0; y < rows; ++y) {
        AM_PixelKernels::maskSpan(s.row(y), m.row(y), static_cast<size_t>(columns), inverted, t);
    }
}

void AM_Context::copyMask(const AM_Context& sourceContext)
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    const Surface m = surfaceOf(sourceContext.getPixels(), sourceContext.getBufferWidth(),
                                sourceContext.getBufferHeight(), sourceContext.getBufferStride());
    if (!usable(s) || !usable(m)) {
        return;
    }
    const int32_t columns = std::min(s.width, m.width);
    const int32_t rows = std::min(s.height, m.height);
    for (int32_t y = 0; y < rows; ++y) {
        AM_PixelKernels::copyMaskSpan(s.row(y), m.row(y), static_cast<size_t>(columns));
    }
}

void AM_Context::convertToGrey()
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    if (!usable(s)) {
        return;
    }
    forEachVisiblePixel(s, [&](PixelBGRA& p) {
        const float b = p.blue;
        const float g = p.green;
        const float r = p.red;
        // The length of (b, g, r) reaches 441 for white; it is held at
        // 255 rather than keeping its low 8 bits, which made white dark.
        const uint8_t v = saturateByte(std::sqrt(b * b + g * g + r * r));
        p.blue = v;
        p.green = v;
        p.red = v;
    });
}

void AM_Context::greyToAlpha()
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    if (!usable(s)) {
        return;
    }
    for (int32_t y = 0; y < s.height; ++y) {
        PixelBGRA* row = s.row(y);
        for (int32_t x = 0; x < s.width; ++x) {
            if (row[x].alpha != 0) {
                row[x].alpha = row[x].blue;
            }
        }
    }
}

void AM_Context::blurExponential(float amount, float direction)
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    if (!usable(s)) {
        return;
    }
    const float k = 1.0f - amount;
    int32_t mode = AM_PixelKernels::saturateInt32(static_cast<double>(direction) * 3.0);
    if (mode == 3) {
        mode = 2;
    }
    if (mode == 0 || mode == 2) {
        for (int32_t y = 0; y < s.height; ++y) {
            smearRow(s.row(y), s.width, true, k, 0.0f);
            smearRow(s.row(y), s.width, false, k, 0.0f);
        }
    }
    if (mode == 0 || mode == 1) {
        smearColumns(s, true, k, 0.0f);
        smearColumns(s, false, k, 0.0f);
    }
}

void AM_Context::smearGraded(float leftStart, float rightStart, float topStart, float bottomStart, float leftEnd,
                             float rightEnd, float topEnd, float bottomEnd)
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    if (!usable(s)) {
        return;
    }
    const float w = static_cast<float>(s.width);
    const float h = static_cast<float>(s.height);
    // The coefficient reaches 1 - end one step after the line's last pixel.
    if (leftStart > 0.0f || leftEnd > 0.0f) {
        smearRows(s, true, 1.0f - leftStart, (leftStart - leftEnd) / w);
    }
    if (rightStart > 0.0f || rightEnd > 0.0f) {
        smearRows(s, false, 1.0f - rightStart, (rightStart - rightEnd) / w);
    }
    if (topStart > 0.0f || topEnd > 0.0f) {
        smearColumns(s, true, 1.0f - topStart, (topStart - topEnd) / h);
    }
    if (bottomStart > 0.0f || bottomEnd > 0.0f) {
        smearColumns(s, false, 1.0f - bottomStart, (bottomStart - bottomEnd) / h);
    }
}

void AM_Context::smear(float left, float right, float down, float up)
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    if (!usable(s)) {
        return;
    }
    if (left > 0.0f) {
        smearRows(s, true, 1.0f - left, 0.0f);
    }
    if (right > 0.0f) {
        smearRows(s, false, 1.0f - right, 0.0f);
    }
    if (down > 0.0f) {
        smearColumns(s, true, 1.0f - down, 0.0f);
    }
    if (up > 0.0f) {
        smearColumns(s, false, 1.0f - up, 0.0f);
    }
}

void AM_Context::adjustBrightnessContrast(float brightness, float contrast)
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    if (!usable(s)) {
        return;
    }
    const float c = 1.0f + contrast;
    const float o = 0.5f + brightness;
    // Fully transparent pixels stay as they are (no division by 0).
    forEachVisiblePixel(s, [&](PixelBGRA& p) {
        const float a = p.alpha;
        const float u = a / 255.0f;
        for (uint8_t* channel : {&p.blue, &p.green, &p.red}) {
            const float v = clampUnit((static_cast<float>(*channel) / 255.0f / u - 0.5f) * c + o);
            *channel = saturateByte(v * a);
        }
    });
}

void AM_Context::applyGamma(float gamma)
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    if (!usable(s)) {
        return;
    }
    uint8_t curve[256];
    const double exponent = 1.0 / static_cast<double>(gamma);
    for (int32_t i = 0; i < 256; ++i) {
        // Saturated: gamma <= 0 gives infinite or NaN curve values.
        curve[i] = saturateByte(static_cast<float>(std::pow(i / 255.0, exponent) * 255.0 + 0.5));
    }
    for (int32_t y = 0; y < s.height; ++y) {
        PixelBGRA* row = s.row(y);
        for (int32_t x = 0; x < s.width; ++x) {
            PixelBGRA& p = row[x];
            const uint32_t a = p.alpha;
            for (uint8_t* channel : {&p.blue, &p.green, &p.red}) {
                const uint32_t straight = curve[AM_PixelKernels::unpremultiply(p.alpha, *channel)];
                *channel = static_cast<uint8_t>((straight * a + 127) >> 8);
            }
        }
    }
}

void AM_Context::gaussianBlur(float radius)
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    if (!usable(s)) {
        return;
    }
    // Radii above 15 are held at the 31-tap kernel; NaN counts as 1.
    const float x = std::clamp(std::isnan(radius) ? 1.0f : radius, 1.0f, static_cast<float>(GAUSS_MAX_HALF));
    const int32_t half = static_cast<int32_t>(x + 0.5f);
    const float sigma = x / 3.0f;
    float taps[2 * GAUSS_MAX_HALF + 1];
    float sum = 0.0f;
    for (int32_t i = -half; i <= half; ++i) {
        const float tap = std::exp(-static_cast<float>(i * i) / (2.0f * sigma * sigma)) /
                          std::sqrt(2.0f * 3.1415927f * sigma * sigma);
        taps[i + half] = tap;
        sum += tap;
    }
    for (int32_t i = 0; i < 2 * half + 1; ++i) {
        taps[i] /= sum;
    }

    std::vector<PixelBGRA> line(static_cast<size_t>(s.width));
    for (int32_t y = 0; y < s.height; ++y) {
        gaussLine(s.row(y), s.width, taps, half, line.data());
        std::copy_n(line.data(), s.width, s.row(y));
    }
    // Columns, computed a row at a time from a copy of the rows' result so
    // the reads stream through memory; the same sums as column by column.
    std::vector<PixelBGRA> rows(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
    for (int32_t y = 0; y < s.height; ++y) {
        std::copy_n(s.row(y), s.width, rows.data() + static_cast<int64_t>(y) * s.width);
    }
    std::vector<ColumnState> sums(static_cast<size_t>(s.width));
    const __m128 limit = _mm_set1_ps(255.0f);
    for (int32_t y = 0; y < s.height; ++y) {
        std::fill(sums.begin(), sums.end(), ColumnState{_mm_setzero_ps()});
        const int32_t first = std::max(-half, -y);
        const int32_t last = std::min(half, s.height - 1 - y);
        for (int32_t i = first; i <= last; ++i) {
            const __m128 tap = _mm_set1_ps(taps[i + half]);
            const PixelBGRA* source = rows.data() + static_cast<int64_t>(y + i) * s.width;
            for (int32_t x = 0; x < s.width; ++x) {
                __m128& sum = sums[static_cast<size_t>(x)].lanes;
                sum = _mm_add_ps(sum, _mm_mul_ps(tap, toLanes(source[x])));
            }
        }
        PixelBGRA* out = s.row(y);
        for (int32_t x = 0; x < s.width; ++x) {
            const __m128 sum = sums[static_cast<size_t>(x)].lanes;
            const __m128 alpha = _mm_min_ps(_mm_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 3, 3, 3)), limit);
            out[x] = fromLanes(_mm_min_ps(sum, alpha));
        }
    }
}

void AM_Context::highPass(float amount)
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    if (!usable(s)) {
        return;
    }
    const __m128 feedback = _mm_set1_ps(amount);
    const __m128 keep = _mm_set1_ps(1.0f - amount);
    for (int32_t y = 0; y < s.height; ++y) {
        PixelBGRA* row = s.row(y);
        __m128 state = _mm_setzero_ps();
        for (int32_t x = 0; x < s.width; ++x) {
            state = highPassStep(state, row[x], keep, feedback);
        }
        state = _mm_setzero_ps();
        for (int32_t x = s.width - 1; x >= 0; --x) {
            state = highPassStep(state, row[x], keep, feedback);
        }
    }
    std::vector<ColumnState> state(static_cast<size_t>(s.width));
    for (const bool downwards : {true, false}) {
        std::fill(state.begin(), state.end(), ColumnState{_mm_setzero_ps()});
        for (int32_t i = 0; i < s.height; ++i) {
            PixelBGRA* row = s.row(downwards ? i : s.height - 1 - i);
            for (int32_t x = 0; x < s.width; ++x) {
                __m128& lanes = state[static_cast<size_t>(x)].lanes;
                lanes = highPassStep(lanes, row[x], keep, feedback);
            }
        }
    }
}

void AM_Context::addSeededNoise(float amount, float seed)
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    if (!usable(s)) {
        return;
    }
    const float k = (amount * 0.6f) * (amount * 0.6f);
    uint32_t d = static_cast<uint32_t>(AM_PixelKernels::saturateInt32(seed)) * 286734u;
    uint32_t e = 0;
    uint32_t f = 0;
    for (int32_t y = 0; y < s.height; ++y) {
        PixelBGRA* row = s.row(y);
        for (int32_t x = 0; x < s.width; ++x) {
            const float n = noiseStep(d, e, f) - 1.5f;
            addToColour(row[x], static_cast<float>(row[x].alpha) * n * k);
        }
        e = f + d;
    }
}

void AM_Context::addNoise(float amount)
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    if (!usable(s)) {
        return;
    }
    // The seeded generator's row rule (e = f + d after each row) applies
    // here too, so a buffer of n rows continues exactly like n one-row calls.
    for (int32_t y = 0; y < s.height; ++y) {
        AM_SurfaceNoise::State state = AM_SurfaceNoise::getState();
        uint32_t f = 0;
        PixelBGRA* row = s.row(y);
        for (int32_t x = 0; x < s.width; ++x) {
            const float n = (noiseStep(state.d, state.e, f) - 1.0f) * 2.0f * amount - amount;
            addToColour(row[x], static_cast<float>(row[x].alpha) * n);
        }
        state.e = f + state.d;
        AM_SurfaceNoise::setState(state);
    }
}

void AM_Context::colourise(float hueDegrees, float saturation)
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    if (!usable(s)) {
        return;
    }
    // NaN counts as hue 0; the sector index is taken from a clamped value.
    const float h = (hueDegrees >= 360.0f || std::isnan(hueDegrees)) ? 0.0f : hueDegrees / 60.0f;
    const float sat = std::max(0.0f, saturation);
    const int32_t sector = AM_deviceToInt(h);
    const float fraction = h - static_cast<float>(sector);
    // Transparent pixels have no colour to keep: left as they are.
    forEachVisiblePixel(s, [&](PixelBGRA& p) {
        const float u = static_cast<float>(p.alpha) / 255.0f;
        const float value = std::max({static_cast<float>(p.red) / 255.0f / u,
                                      static_cast<float>(p.green) / 255.0f / u,
                                      static_cast<float>(p.blue) / 255.0f / u});
        storePremultiplied(p, hsvSector(sector, value, sat, fraction));
    });
}

void AM_Context::adjustHSV(float hueShift, float saturationShift, float valueShift)
{
    AM_ASSERT_DRAWING_THREAD();
    const Surface s = surfaceOf(pixels, width, height, stride);
    if (!usable(s)) {
        return;
    }
    forEachVisiblePixel(s, [&](PixelBGRA& p) {
        const float u = static_cast<float>(p.alpha) / 255.0f;
        float hue;
        float sat;
        float value;
        AM_rgbToHsv(static_cast<float>(p.red) / 255.0f / u, static_cast<float>(p.green) / 255.0f / u,
                 static_cast<float>(p.blue) / 255.0f / u, hue, sat, value);
        // A grey keeps hue 0 plus the shift; it stays grey while its
        // saturation stays 0.
        hue += hueShift;
        if (hue < 0.0f) {
            hue += 360.0f;
        } else if (hue >= 360.0f) {
            hue -= 360.0f;
        }
        sat = clampUnit(sat + saturationShift);
        value = clampUnit(value + valueShift);
        const float h = (hue >= 360.0f || std::isnan(hue)) ? 0.0f : hue / 60.0f;
        const int32_t sector = AM_deviceToInt(h);
        storePremultiplied(p, hsvSector(sector, value, sat, h - static_cast<float>(sector)));
    });
}
