/*
 * Runs the filler's four-lane crossing routine and its span blend beside their scalar counterparts
 * on pseudo-random input, and demands identical results down to the last bit. Each test seeds its
 * own generator with a constant, so the round number printed on failure leads back to the same
 * input when run again with the same standard library.
 */
#include "graphics/AM_ScanlineFiller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

TEST(ScanlineFiller, VectorCrossingsMatchTheScalarReference)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-300.0f, 300.0f);
    std::uniform_int_distribution<int> line(-310, 310);
    for (int round = 0; round < 5000; ++round) {
        alignas(16) float y0[4], y1[4], x0[4], x1[4], slope[4];
        for (int lane = 0; lane < 4; ++lane) {
            y0[lane] = coordinate(random);
            y1[lane] = y0[lane] + 0.000001f + std::fabs(coordinate(random));
            x0[lane] = coordinate(random);
            // Lane 3 holds a vertical edge, x1 equal to x0, so every round mixes it with slanted
            // edges.
            x1[lane] = lane == 3 ? x0[lane] : coordinate(random);
            slope[lane] = (x1[lane] - x0[lane]) / (y1[lane] - y0[lane]);
        }
        // Lines on a record's end exercise the touching case.
        const float at = round % 7 == 0 ? y1[0] : static_cast<float>(line(random));
        float vectorX[4];
        float scalarX[4];
        const uint32_t vectorMask = AM_ScanlineFiller::crossings4(y0, y1, x0, x1, slope, at, vectorX);
        const uint32_t scalarMask = AM_ScanlineFiller::crossings4Scalar(y0, y1, x0, x1, slope, at, scalarX);
        ASSERT_EQ(vectorMask, scalarMask) << "round " << round;
        // Comparing bytes is stricter than comparing floats: it tells -0 from 0, and lanes whose
        // mask bit is clear must agree too.
        ASSERT_EQ(std::memcmp(vectorX, scalarX, sizeof vectorX), 0) << "round " << round;
    }
}

} // namespace

namespace {

TEST(ScanlineFiller, VectorSpanBlendMatchesBlendNormal)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 500; ++round) {
        // Premultiplied pixels: no colour channel above alpha.
        auto premultiplied = [&]() {
            const int a = byte(random);
            return PixelBGRA{static_cast<uint8_t>(byte(random) * a / 255), static_cast<uint8_t>(byte(random) * a / 255),
                             static_cast<uint8_t>(byte(random) * a / 255), static_cast<uint8_t>(a)};
        };
        // Lengths run from 0 to 36, which covers the empty span and every remainder a block-wise
        // loop can leave.
        const int32_t count = round % 37;
        std::vector<PixelBGRA> vector(static_cast<size_t>(count));
        for (PixelBGRA& p : vector) {
            p = premultiplied();
        }
        std::vector<PixelBGRA> scalar = vector;
        const PixelBGRA source = premultiplied();
        AM_ScanlineFiller::blendNormalSpan(vector.data(), count, source);
        AM_ScanlineFiller::blendNormalSpanScalar(scalar.data(), count, source);
        ASSERT_EQ(vector, scalar) << "round " << round;
    }
}

} // namespace
