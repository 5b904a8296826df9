#include "graphics/AM_PerlinNoise.h"

#include "AM_FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using AM_FilterTest::Context;
using namespace AM_PerlinNoise;

constexpr PixelBGRA WHITE{255, 255, 255, 255};

// FNV-1a over the pixel bytes.
uint32_t checksum(const std::vector<PixelBGRA>& pixels)
{
    uint32_t hash = 2166136261u;
    for (const PixelBGRA& p : pixels) {
        for (uint8_t byte : {p.blue, p.green, p.red, p.alpha}) {
            hash = (hash ^ byte) * 16777619u;
        }
    }
    return hash;
}

// The program never seeds random(), so its tables are those of the
// default sequence (the state srandom(1) restores) as long as nothing drew
// from random() before the first noise call: the same at every run.
TEST(PerlinNoise, TablesComeFromTheUnseededSequence)
{
    const Tables& shared = tables();
    srandom(1);
    const Tables fresh = buildTables(&random);
    EXPECT_EQ(std::memcmp(shared.perm, fresh.perm, sizeof fresh.perm), 0);
    EXPECT_EQ(std::memcmp(shared.grad2, fresh.grad2, sizeof fresh.grad2), 0);

    bool isPermutation[256] = {};
    for (int i = 0; i < 256; ++i) {
        isPermutation[shared.perm[i]] = true;
        EXPECT_EQ(shared.perm[i + 256], shared.perm[i]);
    }
    for (bool seen : isPermutation) {
        EXPECT_TRUE(seen);
    }
}

TEST(PerlinNoise, TextureIsReproducible)
{
    // Golden checksum of the default texture: a fresh test process must
    // produce it again.
    Context ctx(16, 12, WHITE);
    applyTexture(ctx, AM_PerlinSettings{}, nullptr);
    EXPECT_EQ(checksum(ctx.snapshot()), 3980599474u);
}

TEST(PerlinNoise, ZeroAtLatticePoints)
{
    for (double x : {0.0, 1.0, 7.0, -3.0}) {
        EXPECT_DOUBLE_EQ(perlinNoise2(x, 2.0), 0.0) << x;
    }
    EXPECT_NE(perlinNoise2(0.3, 0.6), 0.0);
}

TEST(PerlinNoise, FlatTextureIsBlack)
{
    // zoom 0 (or no octave): every value equal, maximum = minimum, and the
    // 0 * inf normalisation counts as 0: black with each pixel's own alpha.
    AM_PerlinSettings zoomZero;
    zoomZero.zoomX = 0.0f;
    zoomZero.zoomY = 0.0f;
    AM_PerlinSettings noOctave;
    noOctave.octaves = 0;
    for (const AM_PerlinSettings& settings : {zoomZero, noOctave}) {
        Context ctx(6, 4, WHITE);
        ctx.at(1, 1) = PixelBGRA{40, 50, 60, 128};
        applyTexture(ctx, settings, nullptr);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                const uint8_t a = (x == 1 && y == 1) ? 128 : 255;
                EXPECT_EQ(ctx.at(x, y), (PixelBGRA{0, 0, 0, a}));
            }
        }
    }
}

TEST(PerlinNoise, RangeSpansBlackToWhiteAndKeepsCoverage)
{
    Context ctx(32, 32, WHITE);
    for (int x = 0; x < 32; ++x) {
        ctx.at(x, 0) = PixelBGRA{};
    }
    applyTexture(ctx, AM_PerlinSettings{}, nullptr);
    uint8_t lowest = 255;
    uint8_t highest = 0;
    for (int y = 1; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const PixelBGRA p = ctx.at(x, y);
            EXPECT_EQ(p.alpha, 255);
            EXPECT_EQ(p.blue, p.red);
            lowest = std::min(lowest, p.blue);
            highest = std::max(highest, p.blue);
        }
    }
    EXPECT_EQ(ctx.at(5, 0), PixelBGRA{}) << "transparent stays transparent";
    EXPECT_LE(lowest, 1);
    EXPECT_GE(highest, 254);
}

TEST(PerlinNoise, GradientColoursTheTexture)
{
    AM_Colour gradient(nullptr, "GRADIENT", 0x000000ff);
    auto* end = new AM_Colour(nullptr, "end", 0xff000080); // half-transparent red
    end->setLocation(1.0f);
    end->setIsElement(true);
    gradient.addChild(end);
    Context ctx(32, 32, WHITE);
    applyTexture(ctx, AM_PerlinSettings{}, &gradient);
    bool sawRed = false;
    for (const PixelBGRA& p : ctx.snapshot()) {
        EXPECT_EQ(p.blue, 0);
        // Alpha runs from 254 (opaque black) to 126 (half-transparent red).
        EXPECT_GE(p.alpha, 126);
        sawRed = sawRed || (p.red >= 125 && p.alpha <= 127);
    }
    EXPECT_TRUE(sawRed);
}

} // namespace
