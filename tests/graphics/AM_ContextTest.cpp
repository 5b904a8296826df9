/*
 * Checks the state AM_Context keeps between drawing calls: its pixel buffer and size, current
 * colour and tint, blend mode and clip stack, plus the thread binding of AM_DrawingThread. Much of
 * it concerns input that must be refused, so these tests first set a recognisable state, make the
 * call and then look for changes. A successful setSize also resets the clip to the whole surface,
 * which ties the size and clip checks together. The clip stack is tested up to its limit, past it
 * and when popped empty.
 */
#include "graphics/AM_Context.h"

#include "graphics/AM_DrawingThread.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

class TestContext : public AM_Context {
public:
    bool canDraw() override { return true; }
};

// EXPECT_FLOAT_EQ tolerates rounding in the last few bits but fails on NaN, so a NaN that slipped
// into a clip would show up here.
void expectRect(const Rect& actual, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.width, w);
    EXPECT_FLOAT_EQ(actual.height, h);
}

TEST(ContextSize, NewContextHasNoPixelsUntilSetSize)
{
    TestContext context;
    EXPECT_EQ(context.getPixels(), nullptr);
    EXPECT_EQ(context.getWidth(), 0);
    expectRect(context.getClipRect(), 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(context.getScale(), 1.0f);
    EXPECT_EQ(context.getBlendMode(), AM_BLEND_NORMAL);

    EXPECT_FALSE(context.setSize(0, 0));
    EXPECT_EQ(context.getPixels(), nullptr);

    ASSERT_TRUE(context.setSize(3, 2));
    ASSERT_NE(context.getPixels(), nullptr);
    EXPECT_EQ(context.getWidth(), 3);
    EXPECT_EQ(context.getStride(), 3);
    EXPECT_EQ(context.getHeight(), 2);
    expectRect(context.getClipRect(), 0, 0, 3, 2);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(context.getPixels()[i], PixelBGRA{});
    }
}

// Regression: a negative side once passed as "not larger than the old
// capacity" and left a negative stride; large sides wrapped the int32 product.
TEST(ContextSize, RefusedSizesChangeNothing)
{
    struct Case {
        int32_t width;
        int32_t height;
    };
    // Some pairs look harmless once multiplied: -4 x -4 is 16, exactly the present capacity, and
    // in 32 bits 65536 x 65536 wraps to 0 and INT_MAX x INT_MAX to 1. The sides therefore have to
    // be checked before their product.
    const Case refused[] = {{0, 10},     {10, 0},     {-1, 10},    {10, -1},          {-4, -4},
                            {32768, 1},  {1, 32768},  {65536, 65536}, {INT_MAX, INT_MAX}, {INT_MIN, -1}};
    TestContext context;
    ASSERT_TRUE(context.setSize(4, 4));
    // Narrower than the surface, so that a refused call that still reset the clip to 0, 0, 4, 4
    // would be noticed.
    context.setClipRect({1, 1, 2, 2});
    PixelBGRA* buffer = context.getPixels();
    for (const Case& c : refused) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_FALSE(context.setSize(c.width, c.height));
        EXPECT_EQ(context.getPixels(), buffer);
        EXPECT_EQ(context.getWidth(), 4);
        EXPECT_EQ(context.getStride(), 4);
        EXPECT_EQ(context.getHeight(), 4);
        expectRect(context.getClipRect(), 1, 1, 2, 2);
    }
}

TEST(ContextSize, FailedAllocationKeepsTheOldBuffer)
{
    TestContext context;
    ASSERT_TRUE(context.setSize(4, 4));
    PixelBGRA* buffer = context.getPixels();
    setTrackedAllocFailureHook([](std::uint64_t) { return true; });
    const bool grown = context.setSize(64, 64);
    // The hook comes off before the checks, so that neither they nor later tests run with tracked
    // allocations failing.
    setTrackedAllocFailureHook(nullptr);
    EXPECT_FALSE(grown);
    EXPECT_EQ(context.getPixels(), buffer);
    EXPECT_EQ(context.getWidth(), 4);
    EXPECT_EQ(context.getHeight(), 4);
}

TEST(ContextSize, ShrinkKeepsTheBufferAndGrowthZeroesANewOne)
{
    TestContext context;
    ASSERT_TRUE(context.setSize(10, 10));
    PixelBGRA* buffer = context.getPixels();
    // A non-zero pattern over the full 100 pixels, so that kept contents can be told from a zeroed
    // buffer.
    std::memset(static_cast<void*>(buffer), 0x7f, 100 * sizeof(PixelBGRA));

    ASSERT_TRUE(context.setSize(5, 5));
    EXPECT_EQ(context.getPixels(), buffer);
    EXPECT_EQ(context.getStride(), 5);
    EXPECT_EQ(context.getPixels()[24].red, 0x7f) << "old pixels show through until the caller clears";
    expectRect(context.getClipRect(), 0, 0, 5, 5);

    // The capacity is the current stride x height (25), so 8 x 8 reallocates
    // although the first buffer had room for it.
    ASSERT_TRUE(context.setSize(8, 8));
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(context.getPixels()[i], PixelBGRA{}) << i;
    }
}

TEST(ContextSize, BuffersBeyond4096PixelsWork)
{
    TestContext wide;
    TestContext tall;
    ASSERT_TRUE(wide.setSize(5000, 10));
    ASSERT_TRUE(tall.setSize(10, 5000));
    wide.getPixels()[5000 * 10 - 1] = PixelBGRA{1, 2, 3, 255};
    // The last source pixel, (4999, 9), lands at (4999 - 4990, 9 + 4990) = (9, 4999), the last
    // pixel of the tall surface. It is opaque, so a normal blend must deliver it unchanged.
    wide.compositeInto(tall, {-4990, 4990, 5000, 10}, AM_BLEND_NORMAL);
    EXPECT_EQ(tall.getPixels()[10 * 5000 - 1], (PixelBGRA{1, 2, 3, 255}));
}

TEST(ContextColour, SettersChooseTheSource)
{
    TestContext context;
    AM_Colour gradient(nullptr, "g", 0x336699ccu);
    auto* element = new AM_Colour(nullptr, "e", 0xffffffffu);
    element->setLocation(1.0f);
    element->setIsElement(true);
    gradient.addChild(element);

    context.setColour(&gradient);
    // The source is the gradient object itself, not a copy, while the plain colour takes over its
    // base components.
    EXPECT_EQ(context.getSource(), &gradient);
    EXPECT_FLOAT_EQ(context.getPlainColour().getRed(), 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(context.getPlainColour().getAlpha(), 0xcc / 255.0f);

    context.setColour(nullptr);
    // Null is a valid argument and selects opaque black through the context's own plain colour.
    EXPECT_EQ(context.getSource(), &context.getPlainColour());
    EXPECT_EQ(context.getPlainColour().getPixel(), (PixelBGRA{0, 0, 0, 255}));

    // Red is the highest byte and alpha the lowest.
    context.setColourRGBA32(0xff0000ffu);
    const AM_Colour::Rgba red = context.getPlainColour().getRGBAf();
    EXPECT_FLOAT_EQ(red.red, 1.0f);
    EXPECT_FLOAT_EQ(red.green, 0.0f);
    EXPECT_FLOAT_EQ(red.blue, 0.0f);
    EXPECT_FLOAT_EQ(red.alpha, 1.0f);

    context.setGradientColour(&gradient, 0.5f);
    EXPECT_EQ(context.getSource(), &context.getPlainColour());
    // Halfway between the base colour at 0 and the element at 1: (0.2 + 1.0) / 2 = 0.6. The result
    // is a flat colour, so the source is the plain colour again.
    EXPECT_FLOAT_EQ(context.getPlainColour().getRed(), (0x33 / 255.0f + 1.0f) / 2.0f);

    context.setGradientColour(nullptr, 0.5f);
    EXPECT_EQ(context.getPlainColour().getPixel(), (PixelBGRA{0, 0, 0, 255}));
}

TEST(ContextColour, TintColourMixesTheTintIntoACopy)
{
    TestContext context;
    AM_Colour grey(nullptr, "grey");
    grey.setRGBAf(0.5f, 0.5f, 0.5f, 0.8f);
    AM_Colour red(nullptr, "red");
    red.setRGBAf(1.0f, 0.0f, 0.0f, 0.5f);

    const AM_Colour* untinted = context.tintColour(&grey);
    EXPECT_FLOAT_EQ(untinted->getGreen(), 0.5f);

    context.setTintColour(&red);
    const AM_Colour* tinted = context.tintColour(&grey);
    // The mix is not a plain average in each channel. Green goes from 0.5 to 0.25, halfway to the
    // tint's 0, but red becomes 0.866 x 0.5 + 0.25 = 0.683, where an average would give 0.75.
    // Alpha stays that of the colour being tinted.
    const float k = std::sqrt(0.75f);
    EXPECT_FLOAT_EQ(tinted->getRed(), k * 0.5f + 0.25f);
    EXPECT_FLOAT_EQ(tinted->getGreen(), 0.25f);
    EXPECT_FLOAT_EQ(tinted->getAlpha(), 0.8f);
    EXPECT_FLOAT_EQ(grey.getGreen(), 0.5f) << "the tinted colour is the context's own";
}

TEST(ContextState, BlendModeZeroIsIgnored)
{
    TestContext context;
    // Erase differs from the initial normal mode, so a zero that reset the mode would be caught.
    context.setBlendMode(AM_BLEND_ERASE);
    context.setBlendMode(0);
    EXPECT_EQ(context.getBlendMode(), AM_BLEND_ERASE);
}

TEST(ContextClip, IntersectionRules)
{
    struct Case {
        const char* what;
        Rect with;
        Rect expected;
    };
    // Touching edges still count as meeting: the result keeps its position and has one side of 0.
    // Rectangles that are truly apart collapse to all zeros, and so does NaN, for which every
    // ordered comparison is false.
    const Case cases[] = {
        {"overlap", {5, 5, 10, 10}, {5, 5, 5, 5}},
        {"inside", {2, 3, 4, 5}, {2, 3, 4, 5}},
        {"touching the right edge", {10, 2, 5, 5}, {10, 2, 0, 5}},
        {"touching the bottom edge", {2, 10, 5, 5}, {2, 10, 5, 0}},
        {"disjoint", {20, 20, 5, 5}, {0, 0, 0, 0}},
        {"NaN", {NAN, 0, 5, 5}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestContext context;
        context.setClipRect({0, 0, 10, 10});
        context.intersectClipRect(c.with);
        expectRect(context.getClipRect(), c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
}

TEST(ContextClip, StackKeepsSevenLevels)
{
    TestContext context;
    const Rect outer{1, 2, 3, 4};
    context.setClipRect(outer);
    for (int level = 0; level < 7; ++level) {
        context.pushClip();
        context.setClipRect({static_cast<float>(10 * level), 0, 1, 1});
    }
    EXPECT_EQ(context.getClipDepth(), 7);
    // Each push saved the clip set one round earlier, so the first pop, at level 6, brings back x
    // = 50 and the sixth x = 0. The seventh returns the outer clip.
    for (int level = 6; level >= 1; --level) {
        context.popClip();
        EXPECT_FLOAT_EQ(context.getClipRect().x, static_cast<float>(10 * (level - 1)));
    }
    context.popClip();
    expectRect(context.getClipRect(), 1, 2, 3, 4);
    EXPECT_EQ(context.getClipDepth(), 0);

    // Popping an empty stack leaves an empty clip, and the depth must not go below 0.
    context.popClip();
    expectRect(context.getClipRect(), 0, 0, 0, 0);
    EXPECT_EQ(context.getClipDepth(), 0);
}

TEST(ContextClip, PushesBeyondSevenStayBalanced)
{
    TestContext context;
    // The clip is set before the push here, so the saved levels hold x = 0 to 6. Pushes 8 to 12
    // are remembered just as a count; without it, the first five pops would use up saved clips
    // that belong to outer levels.
    for (int level = 0; level < 12; ++level) {
        context.setClipRect({static_cast<float>(level), 0, 1, 1});
        context.pushClip();
    }
    EXPECT_EQ(context.getClipDepth(), 7);
    // The five unsaved levels pop without changing the clip...
    for (int i = 0; i < 5; ++i) {
        context.popClip();
        EXPECT_FLOAT_EQ(context.getClipRect().x, 11.0f);
    }
    // ... then the seven saved ones come back in order.
    for (int level = 6; level >= 0; --level) {
        context.popClip();
        EXPECT_FLOAT_EQ(context.getClipRect().x, static_cast<float>(level));
    }
}

TEST(DrawingThread, OnlyTheBoundThreadIsTheEditorThread)
{
    AM_DrawingThread::bindToCurrentThread();
    EXPECT_TRUE(AM_DrawingThread::isCurrent());
    EXPECT_TRUE(AM_DrawingThread::claimOrCheck());
    // Both start as true, so the test fails unless the other thread really stores false.
    bool otherIsCurrent = true;
    bool otherClaims = true;
    std::thread other([&] {
        otherIsCurrent = AM_DrawingThread::isCurrent();
        otherClaims = AM_DrawingThread::claimOrCheck();
    });
    // The join must come before the reads: it guarantees that the other thread's writes are
    // finished and visible.
    other.join();
    EXPECT_FALSE(otherIsCurrent);
    EXPECT_FALSE(otherClaims);
}

} // namespace
