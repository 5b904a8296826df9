#include "graphics/AM_ShadowFilter.h"

#include "AM_FilterTestSupport.h"

#include <gtest/gtest.h>

namespace {

using AM_FilterTest::Context;

constexpr PixelBGRA WHITE{255, 255, 255, 255};

// Drop shadow only, unblurred and at full strength.
AM_ShadowSettings dropShadowOnly(float angle, float distance)
{
    AM_ShadowSettings s;
    s.angle = angle;
    s.distance = distance;
    s.blur = 0.0f;
    s.alpha = 1.0f;
    return s;
}

TEST(ShadowFilter, DropShadowOffsets)
{
    struct Case {
        float angle;
        float distance;
        int dx;
        int dy;
    };
    // Angle 45, distance 3: offsets trunc(-2.12) = -2 both ways, so the
    // shadow lies 2 right and 2 below; angle 0 puts it 3 below.
    const Case cases[] = {{45, 3, 2, 2}, {0, 3, 0, 3}, {90, 2, 2, 0}, {180, 1, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Context ctx(9, 9);
        ctx.at(4, 4) = WHITE;
        AM_ShadowFilter filter;
        filter.applyShadow(ctx, dropShadowOnly(c.angle, c.distance), nullptr);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 9; ++x) {
                PixelBGRA expected{};
                if (x == 4 && y == 4) {
                    expected = WHITE;
                } else if (x == 4 + c.dx && y == 4 + c.dy) {
                    expected = PixelBGRA{0, 0, 0, 254}; // (255 * 255 + 127) >> 8 of coverage, no colour
                }
                EXPECT_EQ(ctx.at(x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(ShadowFilter, UnblurredShadowGainPerPass)
{
    // Distance 0, blur 0: the mask is the pixel's own alpha times the gain
    // in each of the four passes (100 -> 50 -> 25 -> 12 -> 6 at 0.5).
    struct Case {
        float gain;
        uint8_t alpha;
    };
    const Case cases[] = {{0.5f, 104}, {1.0f, 161}}; // 100 + ((155 * mask + 127) >> 8)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        Context ctx(3, 3, PixelBGRA{0, 0, 0, 100});
        ctx.at(1, 1) = WHITE;
        AM_ShadowSettings s = dropShadowOnly(45, 0);
        s.alpha = c.gain;
        AM_ShadowFilter filter;
        filter.applyShadow(ctx, s, nullptr);
        EXPECT_EQ(ctx.at(0, 0).alpha, c.alpha);
        EXPECT_EQ(ctx.at(1, 1), WHITE);
    }
}

TEST(ShadowFilter, AlphaZeroSkipsTheDropShadow)
{
    Context ctx(5, 5);
    ctx.at(1, 1) = WHITE;
    const auto before = ctx.snapshot();
    AM_ShadowSettings s = dropShadowOnly(45, 3);
    s.alpha = 0.0f;
    AM_ShadowFilter filter;
    filter.applyShadow(ctx, s, nullptr);
    EXPECT_EQ(ctx.snapshot(), before);
}

TEST(ShadowFilter, FractionalHighlightOnlyLowersOpaqueBytes)
{
    // highLight 0.99: the integer part 0 gives K = 0, yet the pass runs, and
    // wherever the edge map is below 255 an opaque 255 becomes 254.
    Context ctx(6, 6, WHITE);
    AM_ShadowSettings s;
    s.alpha = 0.0f;
    s.highLight = 0.99f;
    s.depth = 0.5f;
    AM_ShadowFilter filter;
    filter.applyShadow(ctx, s, nullptr);
    const uint8_t* mask = filter.getWorkMask();
    int lowered = 0;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const uint8_t v = mask[y * 6 + x] == 255 ? 255 : 254;
            lowered += v == 254;
            EXPECT_EQ(ctx.at(x, y), (PixelBGRA{v, v, v, v})) << x << "," << y;
        }
    }
    EXPECT_GT(lowered, 0);
}

TEST(ShadowFilter, HighlightAndShadeColourTheEdges)
{
    // Angle 90: the edge map trails rightwards for the highlight and
    // leftwards for the shade, in the highlight colour and in black.
    Context ctx(8, 3, PixelBGRA{100, 100, 100, 255});
    AM_Colour red(nullptr, "red", 0xff0000ff);
    AM_ShadowSettings s;
    s.angle = 90;
    s.alpha = 0.0f;
    s.highLight = 1.0f;
    s.depth = 0.5f;
    AM_ShadowFilter filter;
    filter.applyShadow(ctx, s, &red);
    EXPECT_GT(ctx.at(0, 1).red, ctx.at(0, 1).blue);

    Context dark(8, 3, PixelBGRA{100, 100, 100, 255});
    s.highLight = 0.0f;
    s.shade = 1.0f;
    filter.applyShadow(dark, s, nullptr);
    EXPECT_LT(dark.at(7, 1).blue, 100);
    EXPECT_EQ(dark.at(7, 1).blue, dark.at(7, 1).red);
}

TEST(ShadowFilter, MasksFollowTheTargetSizeAndStartZeroed)
{
    AM_ShadowFilter filter;
    EXPECT_EQ(filter.getWorkMask(), nullptr);
    Context small(4, 4, WHITE);
    filter.applyShadow(small, AM_ShadowSettings{}, nullptr);
    EXPECT_EQ(filter.getMaskWidth(), 4);
    EXPECT_EQ(filter.getMaskHeight(), 4);
    Context other(6, 3, WHITE);
    filter.applyShadow(other, AM_ShadowSettings{}, nullptr);
    EXPECT_EQ(filter.getMaskWidth(), 6);
    EXPECT_EQ(filter.getMaskHeight(), 3);
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(filter.getSkipMask()[i], 0);
    }
}

} // namespace
