/*
 * Runs the whole-buffer filters of AM_Context on tiny images and compares the bytes with values
 * worked out by hand, or with a second run that must give the same result. A context is filled
 * with a constant, a single dot or repeatable random pixels, filtered in place, and read back
 * through at or snapshot. Pixels are premultiplied and listed as blue, green, red, alpha, so pure
 * red is {0, 0, 255, 255}. Where a filter converts to float and back, one step of difference is
 * accepted. The generator behind addNoise is state shared by all contexts, so its test resets it
 * first.
 */
#include "graphics/AM_Context.h"
#include "graphics/AM_SurfaceNoise.h"

#include "AM_FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using AM_FilterTest::Context;

constexpr PixelBGRA WHITE{255, 255, 255, 255};
constexpr PixelBGRA BLACK{0, 0, 0, 255};
constexpr PixelBGRA CLEAR{};

// Channel-wise distance of two pixels.
int maxDifference(PixelBGRA a, PixelBGRA b)
{
    // The bytes are promoted to int before the subtraction, so 0 - 255 is -255 and counts as 255
    // instead of wrapping to 1.
    return std::max({std::abs(a.blue - b.blue), std::abs(a.green - b.green), std::abs(a.red - b.red),
                     std::abs(a.alpha - b.alpha)});
}

TEST(ContextFilters, ClearZeroesWholeStride)
{
    std::vector<PixelBGRA> memory(4 * 2, WHITE);
    Context ctx;
    // Width 3 with stride 4 leaves one padding pixel per row. It lies in the same vector, so the
    // loop below sees whether clear reached it.
    ctx.attach(memory.data(), 3, 4, 2);
    ctx.clear();
    for (const PixelBGRA& p : memory) {
        EXPECT_EQ(p, CLEAR);
    }
}

TEST(ContextFilters, Fade)
{
    struct Case {
        float factor;
        PixelBGRA expected;
    };
    // v = (int)(factor * 255), bytes * v >> 8: 0.5 gives v = 127 and 126.
    const Case cases[] = {{0.5f, {126, 126, 126, 126}}, {1.0f, WHITE}, {2.0f, WHITE}, {0.0f, CLEAR},
                          {0.003f, CLEAR},              {-1.0f, CLEAR}, {0.25f, {62, 62, 62, 62}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        Context ctx(5, 3, WHITE);
        ctx.fade(c.factor);
        for (const PixelBGRA& p : ctx.snapshot()) {
            EXPECT_EQ(p, c.expected);
        }
    }
}

// The mask has a wider stride whose padding is transparent, so reading it
// by width instead of stride would show in the second row.
TEST(ContextFilters, ApplyMaskOverOverlap)
{
    struct Case {
        uint8_t maskAlpha;
        bool inverted;
        float opacity;
        uint8_t expected; // from a channel of 200
    };
    // The inverted rows go through a second product and lose a little more: with mask alpha 0 it
    // is (200 * (255 * 255 + 255) + 255) >> 16 = 199, not 200.
    const Case cases[] = {
        {255, false, 1.0f, 200}, // (c * 255 + 255) >> 8 keeps the value
        {255, true, 1.0f, 0},    // inverted opaque mask erases
        {128, false, 1.0f, 100}, // (200 * 128 + 255) >> 8
        {128, false, 0.5f, 50},  // (200 * (128 * 127 + 255) + 255) >> 16
        {128, true, 1.0f, 99},   // (200 * (127 * 255 + 255) + 255) >> 16
        {0, false, 1.0f, 0},
        {0, true, 1.0f, 199},
        {128, false, 3.0f, 100}, // an opacity above 1 masks fully
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.maskAlpha) << " " << c.inverted << " " << c.opacity);
        Context target(4, 3, PixelBGRA{200, 200, 200, 200});
        std::vector<PixelBGRA> maskMemory(5 * 2, CLEAR);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                // Only the alpha is set and the mask's colours stay 0, so a filter that read a
                // colour channel instead would fail.
                maskMemory[y * 5 + x].alpha = c.maskAlpha;
            }
        }
        Context mask;
        mask.attach(maskMemory.data(), 3, 5, 2);
        target.applyMask(mask, c.inverted, c.opacity);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                // The mask is 3 x 2 and the target 4 x 3. Pixels the mask does not reach keep
                // their 200, even when it is inverted.
                const bool inside = x < 3 && y < 2;
                const uint8_t v = inside ? c.expected : 200;
                EXPECT_EQ(target.at(x, y), (PixelBGRA{v, v, v, v})) << x << "," << y;
            }
        }
    }
}

TEST(ContextFilters, MaskWithoutPixelsChangesNothing)
{
    Context target(2, 2, WHITE);
    Context empty;
    // Inverted is the telling case: a mask without pixels is not the same as a transparent one,
    // which when inverted would turn 255 into 254.
    target.applyMask(empty, true, 1.0f);
    target.copyMask(empty);
    EXPECT_EQ(target.at(1, 1), WHITE);
}

TEST(ContextFilters, CopyMaskMakesAlphaWhite)
{
    Context target(3, 2, PixelBGRA{1, 2, 3, 4});
    Context source(2, 2, PixelBGRA{0, 0, 128, 128}); // half-transparent red
    // Red and alpha are both 128 because the colour is premultiplied. Just the alpha is copied,
    // into all four channels, so the red tint must vanish.
    target.copyMask(source);
    EXPECT_EQ(target.at(0, 0), (PixelBGRA{128, 128, 128, 128}));
    EXPECT_EQ(target.at(1, 1), (PixelBGRA{128, 128, 128, 128}));
    EXPECT_EQ(target.at(2, 0), (PixelBGRA{1, 2, 3, 4})); // outside the overlap
}

TEST(ContextFilters, GreyAndGreyToAlpha)
{
    Context ctx(4, 1);
    ctx.at(0, 0) = WHITE;                 // length 441: held at 255, not 441 & 255 = 185
    ctx.at(1, 0) = PixelBGRA{3, 4, 0, 9}; // length 5
    ctx.at(2, 0) = PixelBGRA{7, 7, 7, 0}; // alpha 0: left alone
    ctx.at(3, 0) = BLACK;
    // Grey is the length of the colour vector, not a weighted brightness: (3, 4, 0) gives 5. The
    // alpha stays as it is until greyToAlpha replaces it with the grey value, which turns opaque
    // black into a clear pixel.
    ctx.convertToGrey();
    EXPECT_EQ(ctx.at(0, 0), WHITE);
    EXPECT_EQ(ctx.at(1, 0), (PixelBGRA{5, 5, 5, 9}));
    EXPECT_EQ(ctx.at(2, 0), (PixelBGRA{7, 7, 7, 0}));
    ctx.greyToAlpha();
    EXPECT_EQ(ctx.at(1, 0), (PixelBGRA{5, 5, 5, 5}));
    EXPECT_EQ(ctx.at(2, 0), (PixelBGRA{7, 7, 7, 0}));
    EXPECT_EQ(ctx.at(3, 0), CLEAR);
}

// A single opaque pixel in the middle of a transparent 5 x 5 buffer.
struct Dot : Context {
    Dot() : Context(5, 5) { at(2, 2) = WHITE; }
};

TEST(ContextFilters, BlurExponentialDirections)
{
    {
        Dot ctx;
        const auto before = ctx.snapshot();
        ctx.blurExponential(0.0f, 0.0f); // k = 1
        EXPECT_EQ(ctx.snapshot(), before);
    }
    struct Case {
        float direction;
        bool rows;
        bool columns;
    };
    // Direction 0 blurs both ways, 0.5 along columns only, 0.7 and 1 along rows only. Neighbours
    // on both sides of the dot are checked, since a blur that ran in one direction would light
    // just one of them.
    const Case cases[] = {{0.0f, true, true}, {0.5f, false, true}, {0.7f, true, false}, {1.0f, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        Dot ctx;
        ctx.blurExponential(0.5f, c.direction);
        EXPECT_EQ(ctx.at(1, 2).alpha > 0, c.rows);
        EXPECT_EQ(ctx.at(3, 2).alpha > 0, c.rows);
        EXPECT_EQ(ctx.at(2, 1).alpha > 0, c.columns);
        EXPECT_EQ(ctx.at(2, 3).alpha > 0, c.columns);
        EXPECT_LT(ctx.at(2, 2).alpha, 255);
    }
}

TEST(ContextFilters, SmearTrailsOnlyItsWay)
{
    {
        Dot ctx;
        const auto before = ctx.snapshot();
        ctx.smear(0, 0, 0, 0);
        EXPECT_EQ(ctx.snapshot(), before);
    }
    // (left, right, down, up): which neighbour of the dot picks up colour.
    struct Case {
        float amounts[4];
        int x;
        int y;
    };
    // The first amount lights the neighbour at x = 3 and the second the one at x = 1; the third
    // lights y = 3 and the fourth y = 1. One amount is non-zero per case, so a swapped argument is
    // noticed.
    const Case cases[] = {{{0.5f, 0, 0, 0}, 3, 2}, {{0, 0.5f, 0, 0}, 1, 2}, {{0, 0, 0.5f, 0}, 2, 3}, {{0, 0, 0, 0.5f}, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        Dot ctx;
        ctx.smear(c.amounts[0], c.amounts[1], c.amounts[2], c.amounts[3]);
        EXPECT_EQ(ctx.at(2, 2), (PixelBGRA{127, 127, 127, 127})); // 255 * 0.5
        EXPECT_EQ(ctx.at(c.x, c.y), (PixelBGRA{63, 63, 63, 63}));
        // Counting lit pixels catches what the two checks above cannot: a trail that also leaks to
        // the opposite side or into another row.
        int lit = 0;
        for (const PixelBGRA& p : ctx.snapshot()) {
            lit += p.alpha > 0;
        }
        EXPECT_EQ(lit, 3) << "the trail runs 127, 63, 31 from the dot to the edge";
    }
}

TEST(ContextFilters, SmearGradedWithEqualEndsIsSmear)
{
    const auto input = AM_FilterTest::randomPixels(7 * 6, 5);
    Context graded(7, 6);
    Context plain(7, 6);
    std::copy(input.begin(), input.end(), graded.getPixels());
    std::copy(input.begin(), input.end(), plain.getPixels());
    // The first four amounts apply at the start of the ramp and the last four at its end. With
    // equal ends the ramp is constant, and the result must match smear to the byte.
    graded.smearGraded(0.3f, 0.2f, 0.6f, 0.1f, 0.3f, 0.2f, 0.6f, 0.1f);
    plain.smear(0.3f, 0.2f, 0.6f, 0.1f);
    EXPECT_EQ(graded.snapshot(), plain.snapshot());
}

TEST(ContextFilters, SmearGradedRampsTheCoefficient)
{
    // Rows rightwards from coefficient 1 (no smear) towards 1 - 1 = 0 at the
    // right edge: the first pixel is kept, later ones hold on to earlier values.
    Context ctx(4, 1);
    ctx.at(0, 0) = WHITE;
    // The coefficient falls by a quarter per pixel across the width of 4: 1, 0.75, 0.5. The
    // running value stays in float, so pixel 2 is computed from 63.75 and not from the stored 63.
    ctx.smearGraded(0, 0, 0, 0, 1.0f, 0, 0, 0);
    EXPECT_EQ(ctx.at(0, 0), WHITE);
    EXPECT_EQ(ctx.at(1, 0).alpha, 63); // 255 + (0 - 255) * 0.75
    EXPECT_EQ(ctx.at(2, 0).alpha, 31); // 63.75 * 0.5
}

TEST(ContextFilters, BrightnessContrast)
{
    const auto input = AM_FilterTest::randomPixels(64, 9);
    Context ctx(8, 8);
    std::copy(input.begin(), input.end(), ctx.getPixels());
    ctx.adjustBrightnessContrast(0, 0);
    const auto same = ctx.snapshot();
    for (size_t i = 0; i < input.size(); ++i) {
        EXPECT_LE(maxDifference(same[i], input[i]), 1) << i;
        EXPECT_EQ(same[i].alpha, input[i].alpha);
    }
    // Works on the result of the neutral call above, which kept the alphas. Brightness 1 lifts
    // colours to white, and premultiplied white has every channel equal to the alpha.
    ctx.adjustBrightnessContrast(1, 0);
    const auto white = ctx.snapshot();
    for (size_t i = 0; i < input.size(); ++i) {
        const uint8_t a = input[i].alpha;
        EXPECT_EQ(white[i], (PixelBGRA{a, a, a, a})) << i;
    }
}

TEST(ContextFilters, GammaOneKeepsEveryPremultipliedPixel)
{
    // Every valid (alpha, channel) pair once.
    Context ctx(256, 256);
    for (int a = 0; a < 256; ++a) {
        // Channel c is the column and alpha a the row. A premultiplied channel cannot exceed its
        // alpha, so the loop ends at a and the rest of the row stays transparent.
        for (int c = 0; c <= a; ++c) {
            ctx.at(c, a) = PixelBGRA{static_cast<uint8_t>(c), static_cast<uint8_t>(c), static_cast<uint8_t>(c),
                                     static_cast<uint8_t>(a)};
        }
    }
    const auto before = ctx.snapshot();
    ctx.applyGamma(1.0f);
    const auto after = ctx.snapshot();
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_LE(maxDifference(before[i], after[i]), 1) << before[i] << " -> " << after[i];
    }
}

TEST(ContextFilters, GammaBrightensAboveOne)
{
    Context ctx(1, 1, PixelBGRA{64, 64, 64, 255});
    ctx.applyGamma(2.0f);
    // (64 / 255)^(1/2) * 255 + 0.5 = 128.25 -> 128, (128 * 255 + 127) >> 8 = 127
    EXPECT_EQ(ctx.at(0, 0), (PixelBGRA{127, 127, 127, 255}));
}

TEST(ContextFilters, GaussianRadiusOneHasThreeTaps)
{
    // Taps 0.0109, 0.9783, 0.0109 (sigma 1/3): the rows pass leaves 2 beside
    // the dot, the columns pass 2 above and below it and 2 * 0.9783 = 1
    // beside it; the diagonals truncate to 0 (0.02), and nothing reaches two
    // pixels away.
    Dot ctx;
    ctx.gaussianBlur(1.0f);
    // Each pass cuts to a byte: 255 * 0.9783 gives 249 after the rows and 249 * 0.9783 gives 243
    // after the columns.
    EXPECT_EQ(ctx.at(2, 2), (PixelBGRA{243, 243, 243, 243}));
    EXPECT_EQ(ctx.at(1, 2), (PixelBGRA{1, 1, 1, 1}));
    EXPECT_EQ(ctx.at(3, 2), (PixelBGRA{1, 1, 1, 1}));
    EXPECT_EQ(ctx.at(2, 1), (PixelBGRA{2, 2, 2, 2}));
    EXPECT_EQ(ctx.at(2, 3), (PixelBGRA{2, 2, 2, 2}));
    EXPECT_EQ(ctx.at(1, 1), CLEAR);
    EXPECT_EQ(ctx.at(0, 2), CLEAR);
    EXPECT_EQ(ctx.at(2, 0), CLEAR);

    Dot wider;
    wider.gaussianBlur(2.5f); // 7 taps, sigma 0.83
    EXPECT_GT(wider.at(0, 2).alpha, 0);
}

TEST(ContextFilters, GaussianKeepsAFlatAreaAndItsColourBelowAlpha)
{
    Context ctx(40, 3, PixelBGRA{100, 150, 200, 200});
    ctx.gaussianBlur(15.0f);
    // Columns 15 to 24 have 15 neighbours on either side within the 40 pixels, so the whole kernel
    // fits. Red equals alpha in the input, which makes it the channel that would exceed alpha
    // first if the two were rounded differently.
    for (int x = 15; x < 25; ++x) {
        const PixelBGRA p = ctx.at(x, 1);
        EXPECT_LE(p.red, p.alpha);
        EXPECT_LE(p.green, p.alpha);
    }
    // Radii past the 31-tap kernel are held at it.
    Context held(40, 3, PixelBGRA{100, 150, 200, 200});
    held.gaussianBlur(1000.0f);
    EXPECT_EQ(held.snapshot(), ctx.snapshot());
}

// Regression: a negative high-pass value (a dark pixel after a bright one)
// kept its low 8 bits, so -63.75 became a bright 192.
TEST(ContextFilters, HighPassClampsNegativeValues)
{
    Context ctx(2, 1);
    ctx.at(0, 0) = WHITE;
    ctx.at(1, 0) = BLACK;
    ctx.highPass(0.5f);
    // Rows: forward 127, -63.75 -> 0; backward 0, 63. Columns (one row):
    // down 31, up 15.
    EXPECT_EQ(ctx.at(0, 0), (PixelBGRA{15, 15, 15, 255}));
    EXPECT_EQ(ctx.at(1, 0), BLACK);
}

TEST(ContextFilters, SeededNoiseFirstValuesForSeedZero)
{
    Context ctx(4, 2, PixelBGRA{128, 128, 128, 255});
    ctx.addSeededNoise(1.0f, 0.0f);
    // Generator n = -0.0046, -0.2112, 0.1260, -0.0979 / 0.1009, -0.4059,
    // -0.4743, 0.0055, times 255 * 0.36 added to 128.
    const uint8_t expected[8] = {127, 108, 139, 119, 137, 90, 84, 128};
    // The eight values run along the first row and then the second. The first is 128 - 0.0046 *
    // 91.8 = 127.58, stored as 127. The alpha gets no noise.
    const auto pixels = ctx.snapshot();
    for (int i = 0; i < 8; ++i) {
        const uint8_t v = expected[i];
        EXPECT_EQ(pixels[static_cast<size_t>(i)], (PixelBGRA{v, v, v, 255})) << i;
    }
    Context again(4, 2, PixelBGRA{128, 128, 128, 255});
    // Seeded noise depends on its arguments alone, so a repeat with the same seed must match
    // exactly and another seed must not.
    again.addSeededNoise(1.0f, 0.0f);
    EXPECT_EQ(again.snapshot(), pixels);
    Context other(4, 2, PixelBGRA{128, 128, 128, 255});
    other.addSeededNoise(1.0f, 1.0f);
    EXPECT_NE(other.snapshot(), pixels);
}

TEST(ContextFilters, SeededNoiseScalesWithAlpha)
{
    Context ctx(4, 2, CLEAR);
    ctx.addSeededNoise(1.0f, 3.0f);
    for (const PixelBGRA& p : ctx.snapshot()) {
        // Noise on a fully transparent pixel must vanish; any colour left there would exceed the
        // alpha of 0 and break premultiplication.
        EXPECT_EQ(p, CLEAR);
    }
}

TEST(ContextFilters, AddNoiseContinuesItsState)
{
    const PixelBGRA grey{128, 128, 128, 255};
    // Resets the shared generator so that the result does not depend on tests that ran earlier.
    // The state after eight pixels is kept for comparison with two calls of four pixels.
    AM_SurfaceNoise::setState({});
    Context twoRows(4, 2, grey);
    twoRows.addNoise(0.2f);
    const AM_SurfaceNoise::State afterTwoRows = AM_SurfaceNoise::getState();

    // The same sequence, one row per call.
    AM_SurfaceNoise::setState({});
    Context first(4, 1, grey);
    Context second(4, 1, grey);
    first.addNoise(0.2f);
    second.addNoise(0.2f);
    // Equal states show that the generator advances with the pixels and not with the number of
    // calls, so splitting an image into rows does not change its noise.
    EXPECT_EQ(AM_SurfaceNoise::getState(), afterTwoRows);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(first.at(x, 0), twoRows.at(x, 0)) << x;
        EXPECT_EQ(second.at(x, 0), twoRows.at(x, 1)) << x;
    }
    EXPECT_NE(first.snapshot(), second.snapshot());

    // The state advances: a second call gives different noise.
    Context third(4, 2, grey);
    third.addNoise(0.2f);
    EXPECT_NE(third.snapshot(), twoRows.snapshot());
}

TEST(ContextFilters, Colourise)
{
    struct Case {
        PixelBGRA input;
        float hue;
        float saturation;
        PixelBGRA expected;
    };
    // Colourise keeps the brightness of the input and replaces hue and saturation. Grey 128 at
    // alpha 128 is white at half opacity, so hue 240 yields full blue, premultiplied to 128.
    const Case cases[] = {
        {WHITE, 0.0f, 1.0f, {0, 0, 255, 255}},                      // red
        {PixelBGRA{128, 128, 128, 255}, 120.0f, 1.0f, {0, 128, 0, 255}}, // green at the grey's value
        {PixelBGRA{128, 128, 128, 128}, 240.0f, 1.0f, {128, 0, 0, 128}}, // blue, premultiplied
        {WHITE, 360.0f, 1.0f, {0, 0, 255, 255}},                    // 360 counts as 0
        {WHITE, 60.0f, 0.0f, WHITE},                                // no saturation: grey
        {WHITE, 60.0f, -1.0f, WHITE},                               // negative saturation counts as 0
        {PixelBGRA{9, 9, 9, 0}, 120.0f, 1.0f, {9, 9, 9, 0}},        // transparent: left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.input << " " << c.hue << " " << c.saturation);
        Context ctx(1, 1, c.input);
        ctx.colourise(c.hue, c.saturation);
        EXPECT_LE(maxDifference(ctx.at(0, 0), c.expected), 1) << ctx.at(0, 0);
    }
}

TEST(ContextFilters, AdjustHsv)
{
    struct Case {
        PixelBGRA input;
        float hue;
        float saturation;
        float value;
        PixelBGRA expected;
    };
    // All three amounts are offsets and hue is in degrees: red shifted by -120 wraps round to
    // blue. Value 0.2 on grey 100 gives (100 / 255 + 0.2) * 255 = 151. Saturation -1 turns red
    // into white because its value stays 1.
    const Case cases[] = {
        {{0, 0, 255, 255}, 0, 0, 0, {0, 0, 255, 255}},
        {{0, 0, 255, 255}, 120, 0, 0, {0, 255, 0, 255}},
        {{0, 0, 255, 255}, -120, 0, 0, {255, 0, 0, 255}},
        {{0, 0, 255, 255}, 0, -1, 0, {255, 255, 255, 255}},
        {{0, 0, 255, 255}, 0, 0, -1, {0, 0, 0, 255}},
        {{0, 0, 128, 128}, 120, 0, 0, {0, 128, 0, 128}},
        // A grey has no hue: it stays grey while its saturation stays 0...
        {{100, 100, 100, 255}, 90, 0, 0.2f, {151, 151, 151, 255}},
        // ...and takes hue 0 plus the shift once saturated.
        {{255, 255, 255, 255}, 120, 1, 0, {0, 255, 0, 255}},
        {{5, 6, 7, 0}, 120, 1, 1, {5, 6, 7, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.input << " " << c.hue << " " << c.saturation << " " << c.value);
        Context ctx(1, 1, c.input);
        ctx.adjustHSV(c.hue, c.saturation, c.value);
        EXPECT_LE(maxDifference(ctx.at(0, 0), c.expected), 1) << ctx.at(0, 0);
    }
}

TEST(ContextFilters, AdjustHsvZeroKeepsSaturatedColours)
{
    // The colours fall into different parts of the hue circle, among them 340 degrees for {30, 0,
    // 90} and 300 for magenta, where red is the largest channel but blue exceeds green and the hue
    // has to wrap below 0.
    const PixelBGRA colours[] = {{0, 0, 255, 255}, {0, 200, 100, 255}, {30, 0, 90, 128}, {255, 0, 255, 255}};
    for (const PixelBGRA& c : colours) {
        Context ctx(1, 1, c);
        ctx.adjustHSV(0, 0, 0);
        EXPECT_LE(maxDifference(ctx.at(0, 0), c), 1) << c << " -> " << ctx.at(0, 0);
    }
}

TEST(ContextFilters, NoPixelsNoEffect)
{
    // A context without a buffer has a null pixel pointer. The filters must return without reading
    // it, and must not allocate a buffer either.
    Context ctx;
    ctx.clear();
    ctx.fade(0.5f);
    ctx.gaussianBlur(3);
    ctx.addNoise(1);
    ctx.adjustHSV(1, 1, 1);
    EXPECT_EQ(ctx.getPixels(), nullptr);
}

} // namespace
