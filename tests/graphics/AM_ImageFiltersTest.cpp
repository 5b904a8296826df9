/*
 * Runs the standard filter, the bump filter and the blur and HSV adjustment layers on small pixel
 * buffers in memory, and compares the results with earlier snapshots or with values worked out by
 * hand. Pixels are given as blue, green, red, alpha. The filters change the buffer in place, so a
 * test that needs the original takes its snapshot or copy before the call.
 */
#include "graphics/AM_ImageFilters.h"

#include "AM_FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using AM_FilterTest::Context;
using namespace AM_ImageFilters;

constexpr PixelBGRA WHITE{255, 255, 255, 255};

// The pixels come from a fixed seed, so any two pictures start out identical. The blur test relies
// on this when it compares one picture with the snapshot of another.
struct Picture : Context {
    Picture() : Context(12, 8)
    {
        const auto pixels = AM_FilterTest::randomPixels(12 * 8, 77);
        std::copy(pixels.begin(), pixels.end(), getPixels());
    }
};

TEST(StandardFilter, InitialSettingsChangeNothing)
{
    Picture ctx;
    const auto before = ctx.snapshot();
    applyStandardFilter(ctx, AM_StandardFilterSettings{}, 0.0f, nullptr);
    EXPECT_EQ(ctx.snapshot(), before);
}

TEST(StandardFilter, GaussOnlyAboveOne)
{
    AM_StandardFilterSettings settings;
    // The limit itself does not blur; 1.05 is just above it and must change the picture.
    settings.gauss = 1.0f;
    Picture exact;
    const auto before = exact.snapshot();
    applyStandardFilter(exact, settings, 0.0f, nullptr);
    EXPECT_EQ(exact.snapshot(), before);

    settings.gauss = 1.05f;
    Picture blurred;
    applyStandardFilter(blurred, settings, 0.0f, nullptr);
    EXPECT_NE(blurred.snapshot(), before);
}

TEST(StandardFilter, NoiseSeedFollowsOwnPosition)
{
    // The expected seed equals 10 + 1000 * 20, from x and y; the size of 128 by 32 plays no part.
    EXPECT_FLOAT_EQ(standardNoiseSeed({10, 20, 128, 32}), 20010.0f);
    AM_StandardFilterSettings settings;
    settings.noise = 0.5f;
    // Three equal grey buffers, so a difference can come from the seed alone. The first and third
    // share a seed and must match, which rules out noise that depends on earlier calls.
    Context a(6, 4, PixelBGRA{128, 128, 128, 255});
    Context b(6, 4, PixelBGRA{128, 128, 128, 255});
    Context c(6, 4, PixelBGRA{128, 128, 128, 255});
    applyStandardFilter(a, settings, standardNoiseSeed({10, 20, 1, 1}), nullptr);
    applyStandardFilter(b, settings, standardNoiseSeed({11, 20, 1, 1}), nullptr);
    applyStandardFilter(c, settings, standardNoiseSeed({10, 20, 1, 1}), nullptr);
    EXPECT_NE(a.snapshot(), b.snapshot());
    EXPECT_EQ(a.snapshot(), c.snapshot());
}

TEST(StandardFilter, OverlayRunsUnderItsModeBeforeTheFade)
{
    struct Case {
        int32_t overlayMode;
        int32_t contextMode;
        int32_t seenMode;
    };
    // Mode 0 ("selected") leaves the context's own mode for the fill.
    const Case cases[] = {{AM_BLEND_OVERLAY, AM_BLEND_NORMAL, AM_BLEND_OVERLAY},
                          {AM_BLEND_SELECTED, AM_BLEND_MULTIPLY, AM_BLEND_MULTIPLY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overlayMode);
        Context ctx(2, 2, WHITE);
        ctx.setBlendMode(c.contextMode);
        AM_StandardFilterSettings settings;
        settings.colourBlendMode = c.overlayMode;
        settings.alpha = 0.5f;
        // Stays at -1 if the overlay is not called, which would fail the mode check.
        int32_t seenMode = -1;
        PixelBGRA seenPixel{};
        // The overlay callback records what it finds and draws nothing, so the final pixels show
        // the fade alone.
        applyStandardFilter(ctx, settings, 0.0f, [&](AM_Context& target) {
            seenMode = target.getBlendMode();
            seenPixel = target.getPixels()[0];
        });
        EXPECT_EQ(seenMode, c.seenMode);
        EXPECT_EQ(seenPixel, WHITE) << "the fade comes after the overlay";
        // The overlay's mode must not remain on the context after the filter returns.
        EXPECT_EQ(ctx.getBlendMode(), c.contextMode);
        EXPECT_EQ(ctx.at(0, 0), (PixelBGRA{126, 126, 126, 126}));
    }
}

TEST(StandardFilter, OverlayPolygonIsTheRectangle)
{
    const auto quad = rectanglePolygon({1, 2, 10, 20});
    // Clockwise from the top left: the right edge is 1 + 10 = 11 and the bottom 2 + 20 = 22.
    const Point expected[4] = {{1, 2}, {11, 2}, {11, 22}, {1, 22}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad[static_cast<size_t>(i)].x, expected[i].x);
        EXPECT_FLOAT_EQ(quad[static_cast<size_t>(i)].y, expected[i].y);
    }
}

TEST(BumpFilter, LightDotOfSlopes)
{
    struct Case {
        const char* name;
        // Heights of a 3 by 3 neighbourhood, row by row from the top.
        std::array<float, 9> heights;
        float expected;
    };
    // Light from the top left: rising towards the right or the bottom is lit.
    const Case cases[] = {
        {"flat", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 0.0f},
        {"falls downwards", {1, 1, 1, 0.5f, 0.5f, 0.5f, 0, 0, 0}, -0.3162f},
        {"rises downwards", {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1}, 0.3162f},
        {"falls rightwards", {1, 0.5f, 0, 1, 0.5f, 0, 1, 0.5f, 0}, -0.3162f},
        {"rises rightwards", {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1}, 0.3162f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(bumpLightDot(c.heights), c.expected, 1e-4f);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Heights that are not numbers count as no slope, which keeps NaN out of the shading.
    EXPECT_EQ(bumpLightDot({nan, nan, nan, nan, nan, nan, nan, nan, nan}), 0.0f);
}

TEST(BumpFilter, FlatOpaqueAreaLosesOne)
{
    // K is 0 where the area is flat, and (255 * 255 + 127) >> 8 = 254.
    Context ctx(8, 8, WHITE);
    applyBump(ctx, 1.0f, 1.0f);
    // The outermost pixels are left out because their neighbours beyond the buffer count as height
    // 0, so they are not flat.
    for (int y = 1; y < 7; ++y) {
        for (int x = 1; x < 7; ++x) {
            EXPECT_EQ(ctx.at(x, y), (PixelBGRA{254, 254, 254, 254})) << x << "," << y;
        }
    }
}

TEST(BumpFilter, BorderShowsAnEdge)
{
    // Outside the buffer counts as height 0: alpha rises into the left and
    // top edges (lit) and falls out of the right and bottom edges (shaded).
    const PixelBGRA grey{128, 128, 128, 255};
    Context ctx(8, 8, grey);
    applyBump(ctx, 1.0f, 1.0f);
    // The centre is flat and loses one step: (128 * 255 + 127) >> 8 = 127. The bounds of 160 and
    // 100 below lie clearly on either side of it.
    EXPECT_EQ(ctx.at(4, 4).blue, 127);
    EXPECT_GT(ctx.at(0, 4).blue, 160);
    EXPECT_GT(ctx.at(4, 0).blue, 160);
    EXPECT_LT(ctx.at(7, 4).blue, 100);
    EXPECT_LT(ctx.at(4, 7).blue, 100);
}

TEST(BumpFilter, TransparentPixelBesideAnEdgeShows)
{
    // Opaque left column: alpha falls towards the right, so the transparent
    // pixel beside it is shaded black with coverage K...
    Context shaded(3, 3);
    for (int y = 0; y < 3; ++y) {
        shaded.at(0, y) = WHITE;
    }
    // The checked pixel is the centre, whose eight neighbours all lie inside the buffer, so the
    // border plays no part.
    applyBump(shaded, 1.0f, 1.0f);
    EXPECT_GT(shaded.at(1, 1).alpha, 0);
    EXPECT_EQ(shaded.at(1, 1).blue, 0);

    // ...and with shade 0 it stays transparent.
    Context plain(3, 3);
    for (int y = 0; y < 3; ++y) {
        plain.at(0, y) = WHITE;
    }
    applyBump(plain, 1.0f, 0.0f);
    EXPECT_EQ(plain.at(1, 1), PixelBGRA{});
}

TEST(AdjustmentLayers, BlurAmountKeepsACoefficient)
{
    struct Case {
        float blur;
        float amount;
    };
    // Percent becomes a fraction held between 0 and 0.9: 50 gives 0.5, 99 and 250 give 0.9, and -5
    // gives 0. NaN must end at 0 too, although comparing it with either limit is false.
    const Case cases[] = {{0, 0}, {50, 0.5f}, {90, 0.9f}, {99, 0.9f}, {100, 0.9f}, {250, 0.9f}, {-5, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blur);
        EXPECT_FLOAT_EQ(blurLayerAmount(c.blur), c.amount);
    }
}

// Regression: Blur 100 smeared with coefficient 1 - 1 = 0 and made every
// pixel transparent.
TEST(AdjustmentLayers, BlurHundredKeepsThePicture)
{
    Context ctx(64, 64);
    for (int y = 16; y < 48; ++y) {
        for (int x = 16; x < 48; ++x) {
            ctx.at(x, y) = WHITE;
        }
    }
    Context erased(64, 64);
    std::copy_n(ctx.getPixels(), 64 * 64, erased.getPixels());
    // A control run: the raw smear still clears everything, so it is the limit in the blur layer
    // that keeps the picture.
    erased.smear(1, 1, 1, 1);
    for (const PixelBGRA& p : erased.snapshot()) {
        ASSERT_EQ(p, PixelBGRA{}) << "smear(1) itself still erases";
    }

    Context ninety(64, 64);
    // Copied before the blur below changes ctx, so both runs start from the same square.
    std::copy_n(ctx.getPixels(), 64 * 64, ninety.getPixels());
    drawBlurLayer(ctx, 100);
    drawBlurLayer(ninety, 90);
    EXPECT_EQ(ctx.snapshot(), ninety.snapshot()) << "100 is held at 90";
    for (int y = 16; y < 48; ++y) {
        for (int x = 16; x < 48; ++x) {
            ASSERT_GT(ctx.at(x, y).alpha, 0) << x << "," << y;
        }
    }
    EXPECT_GT(ctx.at(32, 32).alpha, 100);

    Context none(4, 4, WHITE);
    // An amount of 0 must leave white at exactly 255, with no rounding loss.
    drawBlurLayer(none, 0);
    for (const PixelBGRA& p : none.snapshot()) {
        EXPECT_EQ(p, WHITE);
    }
}

TEST(AdjustmentLayers, HsvLayerTakesDegreesAndPercent)
{
    Context ctx(1, 1, PixelBGRA{0, 0, 255, 255});
    // The three steps build on one another: red turned by 120 degrees is green, green without
    // saturation is white, and white at half value is 127 (127.5 cut down). Alpha stays at 255
    // throughout.
    drawHsvLayer(ctx, 120, 0, 0);
    EXPECT_EQ(ctx.at(0, 0), (PixelBGRA{0, 255, 0, 255}));
    drawHsvLayer(ctx, 0, -100, 0);
    EXPECT_EQ(ctx.at(0, 0), WHITE);
    drawHsvLayer(ctx, 0, 0, -50);
    EXPECT_EQ(ctx.at(0, 0), (PixelBGRA{127, 127, 127, 255}));
}

} // namespace
