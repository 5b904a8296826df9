/*
 * Compares the span kernels pixel for pixel with their scalar twins and pins the per-channel
 * helpers to fixed results. The kernels write in place, so each comparison starts from two copies
 * of one input and runs one variant on each. One test varies the span length with seeded random
 * pixels; another fixes the length and walks through all pairs of channel value and mask alpha.
 * The remaining tests check single values, mostly at the edges of their range.
 */
#include "graphics/AM_PixelKernels.h"

#include "AM_FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace AM_PixelKernels;

// Every length from 0 to 37 covers empty spans, pure tails and several
// four-pixel steps followed by each tail length.
constexpr std::size_t MAX_SPAN = 37;

TEST(PixelKernels, SimdSpansMatchScalar)
{
    for (std::size_t count = 0; count <= MAX_SPAN; ++count) {
        SCOPED_TRACE(count);
        const auto input = AM_FilterTest::randomPixels(count, static_cast<uint32_t>(count));
        // Offset by 1000 so that mask seeds (1000 to 1037) never meet input seeds (0 to 37); with
        // equal seeds the mask would repeat the pixels it is applied to.
        const auto mask = AM_FilterTest::randomPixels(count, static_cast<uint32_t>(count) + 1000);
        for (uint32_t v : {1u, 127u, 200u, 254u}) {
            auto simd = input;
            auto scalar = input;
            fadeSpan(simd.data(), count, v);
            fadeSpanScalar(scalar.data(), count, v);
            EXPECT_EQ(simd, scalar) << "fade " << v;
        }
        for (bool inverted : {false, true}) {
            for (uint32_t t : {0u, 1u, 127u, 254u, 255u}) {
                auto simd = input;
                auto scalar = input;
                maskSpan(simd.data(), mask.data(), count, inverted, t);
                maskSpanScalar(scalar.data(), mask.data(), count, inverted, t);
                EXPECT_EQ(simd, scalar) << "mask inverted " << inverted << " t " << t;
            }
        }
        auto simd = input;
        auto scalar = input;
        copyMaskSpan(simd.data(), mask.data(), count);
        copyMaskSpanScalar(scalar.data(), mask.data(), count);
        EXPECT_EQ(simd, scalar) << "copyMask";
    }
}

// The rounding carry of the >> 16 mask form is the easy part to get wrong
// in 16-bit lanes: every channel value against every mask alpha.
TEST(PixelKernels, MaskSpanCarryOverAllValues)
{
    std::vector<PixelBGRA> pixels(256 * 256);
    std::vector<PixelBGRA> mask(256 * 256);
    for (int c = 0; c < 256; ++c) {
        for (int a = 0; a < 256; ++a) {
            const auto byte = static_cast<uint8_t>(c);
            // Pixel c * 256 + a holds the pair (c, a): channel 200 under mask alpha 3 sits at
            // 51203. All four channels carry c, so each channel position meets each pair.
            pixels[c * 256 + a] = PixelBGRA{byte, byte, byte, byte};
            mask[c * 256 + a].alpha = static_cast<uint8_t>(a);
        }
    }
    for (bool inverted : {false, true}) {
        for (uint32_t t : {1u, 128u, 254u, 255u}) {
            auto simd = pixels;
            auto scalar = pixels;
            maskSpan(simd.data(), mask.data(), simd.size(), inverted, t);
            maskSpanScalar(scalar.data(), mask.data(), scalar.size(), inverted, t);
            EXPECT_EQ(simd, scalar) << "inverted " << inverted << " t " << t;
        }
    }
}

TEST(PixelKernels, UnpremultiplyTable)
{
    struct Case {
        uint8_t alpha;
        uint8_t channel;
        uint8_t expected;
    };
    // The quotient is cut, not rounded: 64 * 255 / 128 is 127.5 and gives 127.
    const Case cases[] = {
        {0, 0, 0},       {255, 0, 0},   {255, 200, 200}, {255, 255, 255}, {128, 64, 127},
        {128, 128, 255}, {1, 1, 255},   {3, 1, 85},      {200, 100, 127},
        // A colour byte above alpha (not a valid premultiplied pixel) reads as alpha.
        {0, 9, 0},       {128, 200, 255}, {1, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.alpha) << "/" << int(c.channel));
        EXPECT_EQ(unpremultiply(c.alpha, c.channel), c.expected);
    }
}

TEST(PixelKernels, SaturatingConversions)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(saturateByte(127.9f), 127);
    EXPECT_EQ(saturateByte(-3.0f), 0);
    EXPECT_EQ(saturateByte(300.0f), 255);
    EXPECT_EQ(saturateByte(inf), 255);
    EXPECT_EQ(saturateByte(nan), 0);
    // Cut toward zero; rounding down would give -3.
    EXPECT_EQ(saturateInt32(-2.7), -2);
    EXPECT_EQ(saturateInt32(1e12), 2147483647);
    // Written as a subtraction because the literal 2147483648 does not fit a 32-bit int.
    EXPECT_EQ(saturateInt32(-1e12), -2147483647 - 1);
    EXPECT_EQ(saturateInt32(std::nan("")), 0);
}

} // namespace
