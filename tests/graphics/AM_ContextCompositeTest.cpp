/*
 * Checks how one AM_Context draws its pixels into another: placement, clipping, choice of sampling
 * and blending, and that no write leaves the target buffer. Each test fills a small source and
 * target, calls compositeInto or paintInto on the source, and compares the target pixel by pixel
 * with worked values or with the blend functions applied directly. The size of the destination
 * relative to the source, together with the mode, decides between a straight copy,
 * nearest-neighbour and bilinear sampling. Some targets and sources are attached to memory owned
 * by the test, with padding or guard pixels around the image, so that stray reads and writes
 * become visible.
 */
#include "graphics/AM_Context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Opens the protected pixel handling to the tests and gives direct access to single pixels.
class TestContext : public AM_Context {
public:
    bool canDraw() override { return true; }

    /// Points the context at memory of another stride, as the cairo back end does.
    void attach(PixelBGRA* memory, int32_t w, int32_t rowStride, int32_t h)
    {
        // The stride counts pixels, not bytes, and may exceed the width. The memory stays the
        // property of the caller and must outlive the attachment.
        attachPixels(memory, w, rowStride, h);
        // Opens the clip to the whole image. A test that wants another clip has to set it after
        // attaching, or this call replaces it.
        setClipRect({0, 0, static_cast<float>(w), static_cast<float>(h)});
    }
    void detach() { detachPixels(); }

    // Steps rows by the stride and checks no bounds, so x and y must lie inside the image.
    PixelBGRA& at(int x, int y) { return getPixels()[y * getStride() + x]; }
};

std::string show(PixelBGRA p)
{
    return "(" + std::to_string(p.blue) + ", " + std::to_string(p.green) + ", " + std::to_string(p.red) + ", " +
           std::to_string(p.alpha) + ")";
}

// Channels are listed blue, green, red, alpha. The four source pixels all differ, so a swapped row
// or column shows up as a wrong colour.
constexpr PixelBGRA A{10, 20, 30, 255};
constexpr PixelBGRA B{200, 100, 50, 255};
constexpr PixelBGRA C{0, 0, 0, 255};
constexpr PixelBGRA D{255, 255, 255, 255};
constexpr PixelBGRA GREY{100, 100, 100, 255};
// Premultiplied: no colour channel exceeds the alpha of 128.
constexpr PixelBGRA HALF{20, 40, 60, 128};

// A 2 x 2 source: A B / C D.
void makeSource(TestContext& source)
{
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_TRUE(source.setSize(2, 2));
    source.at(0, 0) = A;
    source.at(1, 0) = B;
    source.at(0, 1) = C;
    source.at(1, 1) = D;
}

void fill(TestContext& context, PixelBGRA value)
{
    for (int y = 0; y < context.getHeight(); ++y) {
        for (int x = 0; x < context.getWidth(); ++x) {
            context.at(x, y) = value;
        }
    }
}

// Takes the destination by value, because blendNormal changes its first argument in place.
// Expectations built this way use the library's own blend, so the tests that call it check
// placement and not the blend arithmetic.
PixelBGRA normalOver(PixelBGRA dst, PixelBGRA src)
{
    blendNormal(dst, src);
    return dst;
}

TEST(ContextComposite, SameSizeNormalIsAStraightSourceOverCopy)
{
    TestContext source;
    TestContext target;
    makeSource(source);
    // A translucent pixel tells blending from plain copying; with opaque pixels both would give
    // the same result.
    source.at(1, 1) = HALF;
    ASSERT_TRUE(target.setSize(4, 4));
    fill(target, GREY);

    source.compositeInto(target, {1, 1, 2, 2}, AM_BLEND_NORMAL);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            PixelBGRA expected = GREY;
            if (x >= 1 && x <= 2 && y >= 1 && y <= 2) {
                // The destination starts at (1, 1), so target pixel (2, 1) takes source pixel (1,
                // 0). Pixels outside the 2 x 2 area must stay grey.
                expected = normalOver(GREY, source.at(x - 1, y - 1));
            }
            EXPECT_EQ(show(target.at(x, y)), show(expected));
        }
    }
}

// Regression: the straight copy bounded the offset j by the target width
// instead of o.x + j, so a destination near the right edge ran past the row.
// The target's rows are padded here to show any write beyond its width.
TEST(ContextComposite, StraightCopyStopsAtTheTargetEdge)
{
    TestContext source;
    makeSource(source);
    const PixelBGRA guard{1, 2, 3, 4};
    // Four rows of six pixels, of which the first four are image and the last two padding.
    std::vector<PixelBGRA> memory(6 * 4, guard);
    TestContext target;
    target.attach(memory.data(), 4, 6, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            target.at(x, y) = GREY;
        }
    }

    // Just the top left source pixel fits, at (3, 3). The other three would land at column 4 or
    // row 4, and column 4 is padding in memory.
    source.compositeInto(target, {3, 3, 2, 2}, AM_BLEND_NORMAL);
    EXPECT_EQ(show(target.at(3, 3)), show(A));
    int written = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const PixelBGRA p = memory[y * 6 + x];
            if (x >= 4) {
                EXPECT_EQ(show(p), show(guard)) << "padding at " << x << "," << y;
            } else if (!(p == GREY)) {
                ++written;
            }
        }
    }
    // Counting the changed pixels also catches writes inside the image, such as one that wrapped
    // to another row.
    EXPECT_EQ(written, 1);
    target.detach();
}

TEST(ContextComposite, SameSizeOtherModesSampleNearestNeighbour)
{
    TestContext source;
    TestContext target;
    makeSource(source);
    ASSERT_TRUE(target.setSize(2, 2));
    fill(target, GREY);

    source.compositeInto(target, {0, 0, 2, 2}, AM_BLEND_MULTIPLY);
    const PixelBGRA sources[] = {A, B, C, D};
    for (int i = 0; i < 4; ++i) {
        PixelBGRA expected = GREY;
        blendPixel(expected, sources[i], AM_BLEND_MULTIPLY);
        // The index runs row by row: i = 2 is column 0 of row 1, where C belongs.
        EXPECT_EQ(show(target.at(i % 2, i / 2)), show(expected)) << i;
    }
}

// Within 0.2 pixels of the source size but not within 1 % of its scale: the
// normal mode also samples nearest-neighbour, at (j * h + 0.5).
TEST(ContextComposite, NearlySameSizeSamplesNearestNeighbour)
{
    TestContext source;
    TestContext target;
    makeSource(source);
    ASSERT_TRUE(target.setSize(3, 3));

    // The size is off by 0.15 pixels but the scale by about 7 %. With h about 0.930, offset 1
    // gives 1.43 and so sample 1, and offset 2 gives 2.36 and so sample 2, which a source two
    // pixels wide does not have.
    source.compositeInto(target, {0, 0, 2.15f, 2.15f}, AM_BLEND_NORMAL);
    // h = 2 / 2.15: offsets 0, 1, 2 sample 0, 1 and 2 (outside: transparent).
    EXPECT_EQ(show(target.at(0, 0)), show(A));
    EXPECT_EQ(show(target.at(1, 0)), show(B));
    EXPECT_EQ(show(target.at(1, 1)), show(D));
    // A sample outside the source adds nothing, so the pixel keeps the zero it started with.
    EXPECT_EQ(show(target.at(2, 0)), show(PixelBGRA{}));
}

TEST(ContextComposite, DoubleSizeSamplesBilinearly)
{
    TestContext source;
    TestContext target;
    makeSource(source);
    ASSERT_TRUE(target.setSize(4, 4));

    // One target pixel is half a source pixel. At (1, 0) A and B have weights 127 and 126, so blue
    // is (10 * 127 + 127) >> 8 = 5 plus (200 * 126 + 127) >> 8 = 98, which is 103. In the last
    // column the right neighbour lies outside the source and counts as transparent, which leaves
    // alpha at 127.
    source.compositeInto(target, {0, 0, 4, 4}, AM_BLEND_NORMAL);
    // Worked out from the 8-bit weights ((255 - f) * (255 - g)) >> 8 ... and
    // the per-tap rounding (c * w + 127) >> 8. An opaque pixel sampled on
    // its own comes out at alpha 253 (weight 254): bilinear compositing never
    // yields alpha 255, a long-standing trait of the editor kept as it is.
    const PixelBGRA expected[4][4] = {
        {{10, 20, 30, 253}, {103, 59, 40, 253}, {198, 99, 50, 253}, {99, 50, 25, 127}},
        {{5, 10, 15, 253}, {114, 93, 82, 253}, {225, 176, 151, 253}, {113, 88, 75, 127}},
        {{0, 0, 0, 253}, {126, 126, 126, 253}, {253, 253, 253, 253}, {127, 127, 127, 127}},
        {{0, 0, 0, 127}, {63, 63, 63, 127}, {127, 127, 127, 127}, {64, 64, 64, 64}},
    };
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(show(target.at(x, y)), show(expected[y][x])) << x << "," << y;
        }
    }
}

// Attached surface memory may have a stride wider than the width: rows must
// be walked by the stride, and the padding never read as pixels.
TEST(ContextComposite, SourceRowsAreWalkedByStride)
{
    TestContext compact;
    makeSource(compact);
    const PixelBGRA junk{77, 77, 77, 77};
    // Two rows with a stride of three. Walking them by the width would take the junk pixel as the
    // start of the second row.
    std::vector<PixelBGRA> memory = {A, B, junk, C, D, junk};
    TestContext padded;
    padded.attach(memory.data(), 2, 3, 2);
    // Same size, double size and one and a half times the size, so that the copying and the
    // sampling paths all meet the padding.
    const Rect destinations[] = {{0, 0, 2, 2}, {0, 0, 4, 4}, {0, 0, 3, 3}};
    for (const Rect& destination : destinations) {
        for (const int mode : {AM_BLEND_NORMAL, AM_BLEND_MULTIPLY}) {
            SCOPED_TRACE(std::to_string(destination.width) + ", mode " + std::to_string(mode));
            TestContext fromCompact;
            TestContext fromPadded;
            ASSERT_TRUE(fromCompact.setSize(4, 4));
            ASSERT_TRUE(fromPadded.setSize(4, 4));
            fill(fromCompact, GREY);
            fill(fromPadded, GREY);
            compact.compositeInto(fromCompact, destination, mode);
            padded.compositeInto(fromPadded, destination, mode);
            for (int i = 0; i < 16; ++i) {
                // The compact source serves as the reference, so no expected values are needed
                // here, whatever the sampling does.
                EXPECT_EQ(show(fromPadded.getPixels()[i]), show(fromCompact.getPixels()[i])) << i;
            }
        }
    }
    padded.detach();
}

TEST(ContextComposite, ClipOriginAndScalePlaceTheDestination)
{
    struct Case {
        const char* what;
        Rect clip;
        float scale;
        Point origin;
        Rect destination;
        int firstX, firstY, lastX, lastY; // drawn target pixels, inclusive
        int offsetX, offsetY;             // target pixel of source pixel (0, 0)
    };
    // The clip is multiplied by the target's scale but the destination is not: clip {1, 1, 1, 1}
    // at scale 2 covers pixels 2 to 3, while the image still starts at 1. In the last case columns
    // -2 to 1 and rows -1 to 2 are covered, so target pixel (0, 0) shows source pixel (2, 1).
    const Case cases[] = {
        {"whole", {0, 0, 8, 8}, 1.0f, {0, 0}, {1, 1, 4, 4}, 1, 1, 4, 4, 1, 1},
        {"clipped", {2, 2, 2, 3}, 1.0f, {0, 0}, {1, 1, 4, 4}, 2, 2, 3, 4, 1, 1},
        {"clip scaled by the target's scale", {1, 1, 1, 1}, 2.0f, {0, 0}, {1, 1, 4, 4}, 2, 2, 3, 3, 1, 1},
        {"origin added to the destination", {0, 0, 8, 8}, 1.0f, {3, 2}, {0, 0, 4, 4}, 3, 2, 6, 5, 3, 2},
        {"partly left of the target", {-8, -8, 16, 16}, 1.0f, {0, 0}, {-2, -1, 4, 4}, 0, 0, 1, 2, -2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestContext source;
        ASSERT_TRUE(source.setSize(4, 4));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Each pixel carries its own column in blue and its row in green, so a wrong
                // offset can be read straight from a failure message.
                source.at(x, y) = PixelBGRA{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255};
            }
        }
        TestContext target;
        ASSERT_TRUE(target.setSize(8, 8));
        target.setClipRect(c.clip);
        target.setScale(c.scale);
        target.setOrigin(c.origin.x, c.origin.y);
        source.compositeInto(target, c.destination, AM_BLEND_NORMAL);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool drawn = x >= c.firstX && x <= c.lastX && y >= c.firstY && y <= c.lastY;
                const PixelBGRA expected = drawn ? PixelBGRA{static_cast<uint8_t>(x - c.offsetX),
                                                             static_cast<uint8_t>(y - c.offsetY), 7, 255}
                                                 : PixelBGRA{};
                // Stops at the first wrong pixel, since one misplaced image would otherwise report
                // dozens.
                ASSERT_EQ(show(target.at(x, y)), show(expected)) << x << "," << y;
            }
        }
    }
}

TEST(ContextComposite, ModeZeroMeansTheTargetsBlendMode)
{
    TestContext source;
    makeSource(source);
    for (const bool viaPaint : {false, true}) {
        SCOPED_TRACE(viaPaint ? "paintInto" : "compositeInto");
        TestContext target;
        ASSERT_TRUE(target.setSize(2, 2));
        fill(target, GREY);
        // Erase leaves an unmistakable trace: an opaque source pixel clears the grey to all zero,
        // which normal blending would not do.
        target.setBlendMode(AM_BLEND_ERASE);
        if (viaPaint) {
            source.paintInto(target, {0, 0, 2, 2}, 0);
        } else {
            source.compositeInto(target, {0, 0, 2, 2}, 0);
        }
        EXPECT_EQ(show(target.at(0, 0)), show(PixelBGRA{}));
    }
}

TEST(ContextComposite, NothingHappensWithoutPixels)
{
    // Never given a size, so it has no pixel memory.
    TestContext empty;
    TestContext target;
    ASSERT_TRUE(target.setSize(2, 2));
    fill(target, GREY);
    // Erase would visibly change the grey target if anything were drawn.
    empty.compositeInto(target, {0, 0, 2, 2}, AM_BLEND_ERASE);
    empty.paintInto(target, {0, 0, 2, 2}, AM_BLEND_ERASE);
    EXPECT_EQ(show(target.at(0, 0)), show(GREY));
    // The reverse direction: drawing into a context without pixels must not allocate any.
    target.compositeInto(empty, {0, 0, 2, 2}, AM_BLEND_NORMAL);
    EXPECT_EQ(empty.getPixels(), nullptr);
}

// Destinations, origins, clips and scales come from GUI scripts and hosts.
// Huge values must not convert to integers out of range, NaN and infinities
// must draw nothing, and nothing may be touched outside the buffer. Run under
// ASan + UBSan in the sanitizer build.
TEST(ContextComposite, HugeAndNaNCoordinatesStayInsideTheBuffer)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Rect destination;
        Point origin;
        float scale;
        bool drawsSomething;
    };
    // The tiny size still draws because it is above zero, while a size of exactly zero does not. A
    // single NaN or infinite value among position, size, origin or scale is enough to draw
    // nothing.
    const Case cases[] = {
        {"huge cover", {-1e9f, -1e9f, 2e9f, 2e9f}, {0, 0}, 1.0f, true},
        {"huge offset", {1e9f, 1e9f, 10, 10}, {0, 0}, 1.0f, false},
        {"huge negative size", {0, 0, -1e9f, -1e9f}, {0, 0}, 1.0f, false},
        {"tiny size", {0.5f, 0.5f, 1e-30f, 1e-30f}, {0, 0}, 1.0f, true},
        {"zero size", {0.5f, 0.5f, 0, 0}, {0, 0}, 1.0f, false},
        {"NaN position", {nan, 0, 10, 10}, {0, 0}, 1.0f, false},
        {"NaN size", {0, 0, nan, 10}, {0, 0}, 1.0f, false},
        {"infinite size", {0, 0, inf, inf}, {0, 0}, 1.0f, false},
        {"NaN origin", {0, 0, 10, 10}, {nan, 0}, 1.0f, false},
        {"huge origin", {0, 0, 10, 10}, {-1e9f, 1e9f}, 1.0f, false},
        {"NaN scale", {0, 0, 10, 10}, {0, 0}, nan, false},
        {"huge scale", {0, 0, 10, 10}, {0, 0}, 1e30f, false},
    };
    TestContext source;
    ASSERT_TRUE(source.setSize(10, 10));
    fill(source, A);
    for (const Case& c : cases) {
        for (const int mode : {AM_BLEND_NORMAL, AM_BLEND_MULTIPLY}) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
            const PixelBGRA guard{9, 9, 9, 9};
            // An image of 5000 x 10 inside a block of 5002 x 12, which leaves one guard pixel on
            // each side and one guard row above and below.
            std::vector<PixelBGRA> memory(5002 * 12, guard);
            TestContext target;
            // Skips the guard row and one guard pixel, so image pixel (0, 0) lies at block row 1,
            // column 1.
            target.attach(memory.data() + 5002 + 1, 5000, 5002, 10);
            target.setOrigin(c.origin.x, c.origin.y);
            target.setScale(c.scale);
            if (c.what == std::string("huge scale")) {
                // The clip from attach would stay finite: 5000 * 1e30 is 5e33. With this one the
                // product is 1e39, past the largest float of about 3.4e38. It has to follow
                // attach, which sets the clip itself.
                target.setClipRect({-1e9f, -1e9f, 2e9f, 2e9f});
            }
            source.compositeInto(target, c.destination, mode);
            int changed = 0;
            for (size_t i = 0; i < memory.size(); ++i) {
                // The quotient is the block row and the remainder the column; the image takes rows
                // 1 to 10 and columns 1 to 5000.
                const bool inside = i / 5002 >= 1 && i / 5002 <= 10 && i % 5002 >= 1 && i % 5002 <= 5000;
                if (!inside) {
                    ASSERT_EQ(show(memory[i]), show(guard)) << "outside the buffer at word " << i;
                } else if (!(memory[i] == guard)) {
                    ++changed;
                }
            }
            EXPECT_EQ(changed > 0, c.drawsSomething);
            // Drops the context's pointer to memory that the vector owns and frees at the end of
            // this pass.
            target.detach();
        }
    }
}

} // namespace
