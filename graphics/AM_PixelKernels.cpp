/*
 * Does integer arithmetic on premultiplied pixels: a triangular table divides the alpha back out,
 * and row kernels fade a span, mask it, or spread a source's alpha over it. Each vector kernel
 * handles blocks of four pixels with unaligned access and passes the last zero to three to its
 * scalar twin. Rounding must therefore change in both together, or the end of a row would differ
 * from the rest.
 */
#include "graphics/AM_PixelKernels.h"

#include <array>
#include <emmintrin.h>

namespace {

// Rows of a + 1 entries for a = 0..255: 1 + 2 + ... + 256 bytes.
constexpr std::size_t UNPREMULTIPLY_ENTRIES = 256 * 257 / 2;

// The rows lie end to end, row a starting at a * (a + 1) / 2. The last start, 32640, fits the
// 16-bit offsets.
struct UnpremultiplyTable {
    std::array<uint8_t, UNPREMULTIPLY_ENTRIES> values{};
    std::array<uint16_t, 256> rowStart{};
};

// Built by the compiler, so it exists before any static initialiser draws.
constexpr UnpremultiplyTable buildUnpremultiplyTable()
{
    UnpremultiplyTable table;
    std::size_t offset = 0;
    for (uint32_t a = 0; a < 256; ++a) {
        table.rowStart[a] = static_cast<uint16_t>(offset);
        for (uint32_t c = 0; c <= a; ++c) {
            // Row 0 is set apart because it would divide by zero. At alpha 128, channel 64 gives
            // (16320 + 32) / 128 = 127, and a channel equal to its alpha gives 255.
            table.values[offset + c] = a == 0 ? 0 : static_cast<uint8_t>((255 * c + c / 2) / a);
        }
        offset += a + 1;
    }
    return table;
}

constexpr UnpremultiplyTable UNPREMULTIPLY = buildUnpremultiplyTable();

inline __m128i loadPixels(const PixelBGRA* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void storePixels(PixelBGRA* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// (channel * factor + 255) >> 16 on eight 16-bit lanes, factor <= 65280: the
// high half of the product plus the carry the rounding term brings in.
inline __m128i mulRound16(__m128i channel, __m128i factor)
{
    // The added 255 carries into the high half only when low is above 0xff00. SSE2 has no unsigned
    // 16-bit compare, so a saturating subtraction that reaches 0 marks the lanes without a carry;
    // their mask is -1 and cancels the added 1. For 255 * 257 = 65535, high is 0 and low carries,
    // giving 1.
    const __m128i low = _mm_mullo_epi16(channel, factor);
    const __m128i high = _mm_mulhi_epu16(channel, factor);
    const __m128i noCarry = _mm_cmpeq_epi16(_mm_subs_epu16(low, _mm_set1_epi16(static_cast<short>(0xff00))),
                                            _mm_setzero_si128());
    return _mm_add_epi16(_mm_add_epi16(high, _mm_set1_epi16(1)), noCarry);
}

// The four pixels' alpha bytes spread over their channels as 16-bit lanes:
// pixels 0 and 1 in `low`, 2 and 3 in `high`.
inline void spreadAlpha(__m128i pixels, __m128i& low, __m128i& high)
{
    const __m128i alpha32 = _mm_srli_epi32(pixels, 24);
    // Alphas A B C D become ABCDABCD, then AABBCCDD, and finally AAAABBBB and CCCCDDDD. The signed
    // pack cannot clip them, as they are at most 255.
    const __m128i alpha16 = _mm_packs_epi32(alpha32, alpha32);
    const __m128i pairs = _mm_unpacklo_epi16(alpha16, alpha16);
    low = _mm_unpacklo_epi32(pairs, pairs);
    high = _mm_unpackhi_epi32(pairs, pairs);
}

} // namespace

namespace AM_PixelKernels {

uint8_t unpremultiply(uint8_t alpha, uint8_t channel)
{
    // Row alpha has only alpha + 1 entries; a larger index would read a value belonging to another
    // alpha.
    const uint8_t c = channel <= alpha ? channel : alpha;
    return UNPREMULTIPLY.values[UNPREMULTIPLY.rowStart[alpha] + c];
}

void fadeSpanScalar(PixelBGRA* pixels, std::size_t count, uint32_t v)
{
    auto* bytes = reinterpret_cast<uint8_t*>(pixels);
    for (std::size_t i = 0; i < count * 4; ++i) {
        bytes[i] = static_cast<uint8_t>((bytes[i] * v) >> 8);
    }
}

void fadeSpan(PixelBGRA* pixels, std::size_t count, uint32_t v)
{
    const __m128i factor = _mm_set1_epi16(static_cast<short>(v));
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i p = loadPixels(pixels + i);
        // At the largest factor, 255 * 254 = 64770 still fits an unsigned 16-bit lane, so the low
        // half is the whole product. Factors above 257 would wrap here but not in the scalar form.
        const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), factor), 8);
        const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), factor), 8);
        storePixels(pixels + i, _mm_packus_epi16(low, high));
    }
    fadeSpanScalar(pixels + i, count - i, v);
}

void maskSpanScalar(PixelBGRA* pixels, const PixelBGRA* mask, std::size_t count, bool inverted, uint32_t t)
{
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t ma = mask[i].alpha;
        // The loop takes in the alpha byte as well, so colour and coverage shrink together and the
        // pixel stays premultiplied.
        uint8_t* bytes = &pixels[i].blue;
        for (int c = 0; c < 4; ++c) {
            const uint32_t channel = bytes[c];
            uint32_t result;
            if (inverted) {
                result = (channel * ((255 - ma) * t + 255) + 255) >> 16;
            } else if (t == 255) {
                // Leaves a channel unchanged under an opaque mask: (200 * 255 + 255) >> 8 is 200,
                // where the two-factor formula at t = 255 would give 199.
                result = (channel * ma + 255) >> 8;
            } else {
                // Applies mask and opacity with a single rounding. Channel 200 with ma and t both
                // 128 gives a factor of 16639, and (200 * 16639 + 255) >> 16 = 50.
                result = (channel * (ma * t + 255) + 255) >> 16;
            }
            bytes[c] = static_cast<uint8_t>(result);
        }
    }
}

void maskSpan(PixelBGRA* pixels, const PixelBGRA* mask, std::size_t count, bool inverted, uint32_t t)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i opacity = _mm_set1_epi16(static_cast<short>(t));
    const __m128i rounding = _mm_set1_epi16(255);
    const __m128i full = _mm_set1_epi16(255);
    const bool plain = !inverted && t == 255;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i p = loadPixels(pixels + i);
        __m128i alphaLow;
        __m128i alphaHigh;
        spreadAlpha(loadPixels(mask + i), alphaLow, alphaHigh);
        const __m128i channelLow = _mm_unpacklo_epi8(p, zero);
        const __m128i channelHigh = _mm_unpackhi_epi8(p, zero);
        __m128i low;
        __m128i high;
        if (plain) {
            // channel * ma + 255 <= 65280 fits 16 bits.
            low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(channelLow, alphaLow), rounding), 8);
            high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(channelHigh, alphaHigh), rounding), 8);
        } else {
            // The inversion has to come before the opacity is multiplied in. An opaque mask pixel
            // then leaves a factor of 255, which takes every channel to 0, since 255 * 255 + 255
            // is below 65536.
            if (inverted) {
                alphaLow = _mm_sub_epi16(full, alphaLow);
                alphaHigh = _mm_sub_epi16(full, alphaHigh);
            }
            // ma * t + 255 <= 65280 fits an unsigned 16-bit lane.
            const __m128i factorLow = _mm_add_epi16(_mm_mullo_epi16(alphaLow, opacity), rounding);
            const __m128i factorHigh = _mm_add_epi16(_mm_mullo_epi16(alphaHigh, opacity), rounding);
            low = mulRound16(channelLow, factorLow);
            high = mulRound16(channelHigh, factorHigh);
        }
        storePixels(pixels + i, _mm_packus_epi16(low, high));
    }
    maskSpanScalar(pixels + i, mask + i, count - i, inverted, t);
}

void copyMaskSpanScalar(PixelBGRA* pixels, const PixelBGRA* source, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // The alpha is read before the pixel is written, so source and destination may be the same
        // row.
        const uint8_t sa = source[i].alpha;
        pixels[i] = PixelBGRA{sa, sa, sa, sa};
    }
}

void copyMaskSpan(PixelBGRA* pixels, const PixelBGRA* source, std::size_t count)
{
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i alpha = _mm_srli_epi32(loadPixels(source + i), 24);
        // Doubles the byte twice: 0x80 becomes 0x8080 and then 0x80808080. The shift above has
        // cleared the upper 24 bits, so the ORs meet only zeros.
        const __m128i twice = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
        storePixels(pixels + i, _mm_or_si128(twice, _mm_slli_epi32(twice, 16)));
    }
    copyMaskSpanScalar(pixels + i, source + i, count - i);
}

} // namespace AM_PixelKernels
