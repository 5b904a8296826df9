#include "graphics/AM_BlendModes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

PixelBGRA px(int b, int g, int r, int a)
{
    return PixelBGRA{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r),
                     static_cast<uint8_t>(a)};
}

std::string show(PixelBGRA p)
{
    return "(" + std::to_string(p.blue) + ", " + std::to_string(p.green) + ", " + std::to_string(p.red) + ", " +
           std::to_string(p.alpha) + ")";
}

struct PairCase {
    const char* what;
    PixelBGRA dst;
    PixelBGRA src;
    std::array<PixelBGRA, 14> expected; // modes 0 to 13
};

// Expected bytes worked out by hand from the per-mode integer formulas
// (division by 256 with +127 rounding). The first pair takes both branches
// of overlay, colour dodge and colour burn across its three channels.
const PairCase pairCases[] = {
    {"translucent over translucent",
     px(100, 50, 200, 220),
     px(60, 120, 30, 160),
     {px(97, 139, 104, 242), px(97, 139, 104, 242), px(61, 42, 98, 219), px(128, 129, 202, 219),
      px(92, 81, 196, 243), px(97, 66, 104, 243), px(108, 138, 203, 243), px(145, 161, 216, 243),
      px(45, 34, 149, 243), px(57, 108, 178, 243), px(60, 65, 85, 220), px(62, 31, 125, 137), px(37, 19, 74, 82),
      px(100, 50, 200, 220)}},
    // Regression: da + sa - ((sa * da + 127) >> 8) is 256 here; kept as its
    // low byte it made modes 4 to 9 turn an opaque source transparent.
    {"opaque over translucent",
     px(100, 50, 200, 220),
     px(10, 20, 30, 255),
     {px(10, 20, 30, 255), px(10, 20, 30, 255), px(4, 4, 23, 219), px(104, 63, 202, 219), px(9, 10, 188, 255),
      px(10, 20, 30, 255), px(101, 53, 203, 255), px(105, 57, 223, 255), px(1, 2, 54, 255), px(93, 36, 178, 255),
      px(3, 7, 11, 220), px(100, 50, 199, 219), px(0, 0, 0, 0), px(100, 50, 200, 220)}},
    {"opaque over opaque",
     px(10, 200, 90, 255),
     px(200, 30, 250, 255),
     {px(200, 30, 250, 255), px(200, 30, 250, 255), px(8, 23, 88, 254), px(201, 206, 251, 254),
      px(15, 157, 175, 255), px(10, 30, 90, 255), px(199, 199, 249, 255), px(46, 226, 254, 255),
      px(0, 0, 86, 255), px(190, 170, 161, 255), px(97, 14, 122, 255), px(10, 199, 90, 254), px(0, 0, 0, 0),
      px(10, 200, 90, 255)}},
    // Multiply by white keeps (255 * d + 127) >> 8; alpha with an opaque
    // source the same; erase with it clears.
    {"white over opaque",
     px(40, 80, 120, 255),
     px(255, 255, 255, 255),
     {px(255, 255, 255, 255), px(255, 255, 255, 255), px(40, 80, 120, 254), px(254, 254, 254, 254),
      px(79, 159, 239, 255), px(40, 80, 120, 255), px(254, 254, 254, 255), px(254, 254, 254, 255),
      px(40, 80, 120, 255), px(215, 176, 136, 255), px(79, 79, 79, 255), px(40, 80, 120, 254), px(0, 0, 0, 0),
      px(40, 80, 120, 255)}},
    // A fully transparent source: modes 4 to 10 leave the destination alone;
    // normal lowers bytes >= 128 by one (the shift divides by 256), which is
    // how the editor has always looked.
    {"transparent over opaque",
     px(128, 0, 255, 255),
     px(0, 0, 0, 0),
     {px(127, 0, 254, 254), px(127, 0, 254, 254), px(127, 0, 254, 254), px(127, 0, 254, 254),
      px(128, 0, 255, 255), px(128, 0, 255, 255), px(128, 0, 255, 255), px(128, 0, 255, 255),
      px(128, 0, 255, 255), px(128, 0, 255, 255), px(128, 0, 255, 255), px(0, 0, 0, 0), px(127, 0, 254, 254),
      px(128, 0, 255, 255)}},
    {"translucent over transparent",
     px(0, 0, 0, 0),
     px(50, 60, 70, 80),
     {px(50, 60, 70, 80), px(50, 60, 70, 80), px(0, 0, 0, 0), px(0, 0, 0, 0), px(50, 60, 70, 80),
      px(50, 60, 70, 80), px(50, 60, 70, 80), px(50, 60, 70, 80), px(49, 59, 69, 80), px(50, 60, 70, 80),
      px(0, 0, 0, 0), px(0, 0, 0, 0), px(0, 0, 0, 0), px(0, 0, 0, 0)}},
};

TEST(BlendPixel, EveryModeIsBitExact)
{
    for (const PairCase& c : pairCases) {
        for (int mode = 0; mode < 14; ++mode) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
            PixelBGRA dst = c.dst;
            blendPixel(dst, c.src, mode);
            EXPECT_EQ(show(dst), show(c.expected[mode]));
        }
    }
}

TEST(BlendPixel, NormalKernelMatchesModeOne)
{
    for (const PairCase& c : pairCases) {
        SCOPED_TRACE(c.what);
        PixelBGRA viaMode = c.dst;
        PixelBGRA viaKernel = c.dst;
        blendPixel(viaMode, c.src, AM_BLEND_NORMAL);
        blendNormal(viaKernel, c.src);
        EXPECT_EQ(show(viaKernel), show(viaMode));
    }
}

TEST(BlendPixel, IndexesOutsideTheTableChangeNothing)
{
    for (int mode : {13, 14, 1000, -1}) {
        SCOPED_TRACE(mode);
        PixelBGRA dst = px(1, 2, 3, 4);
        blendPixel(dst, px(100, 100, 100, 200), mode);
        EXPECT_EQ(show(dst), show(px(1, 2, 3, 4)));
    }
}

// Invalid (non-premultiplied) pixels reach the blender from filters and
// outside images: no mode may divide by zero or overflow on them. Runs under
// UBSan in the sanitizer build.
TEST(BlendPixel, InvalidPremultipliedInputIsSafe)
{
    const int values[] = {0, 1, 2, 17, 100, 127, 128, 200, 254, 255};
    int changedByBurn = 0;
    for (int d : values) {
        for (int da : values) {
            for (int s : values) {
                for (int sa : values) {
                    for (int mode = 0; mode < AM_NUM_BLEND_MODES; ++mode) {
                        PixelBGRA dst = px(d, d, d, da);
                        blendPixel(dst, px(s, s, s, sa), mode);
                        if (mode == AM_BLEND_COLOURBURN && dst.blue != d) {
                            ++changedByBurn;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(changedByBurn, 0);
}

TEST(BlendModeNames, NamesAndIndexesMatch)
{
    EXPECT_STREQ(blendModeName(AM_BLEND_NORMAL), "normal");
    EXPECT_STREQ(blendModeName(AM_BLEND_COLOURDODGE), "colourdodge");
    EXPECT_STREQ(blendModeName(AM_NUM_BLEND_MODES), "");
    EXPECT_STREQ(blendModeName(-1), "");
    EXPECT_EQ(findBlendMode("erase"), AM_BLEND_ERASE);
    EXPECT_EQ(findBlendMode("selected"), AM_BLEND_SELECTED);
    EXPECT_EQ(findBlendMode("Erase"), -1);
    EXPECT_EQ(findBlendMode("none"), -1);
}

} // namespace
