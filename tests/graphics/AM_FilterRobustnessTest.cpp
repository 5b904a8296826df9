// Every surface filter and image-filter kernel over the awkward buffers: a
// single pixel, all alpha 0 (with colour bytes a valid premultiplied pixel
// cannot have), a 5000 x 10 strip wider than any fixed line buffer, and a
// surface whose stride is wider than its width. Run under ASan and UBSan,
// these show reads or writes outside the buffer, divisions by zero and
// float-to-integer overflows; the padding check shows writes past a row.

#include "graphics/AM_ViewGraphicFilters.h"

#include "AM_FilterTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

using AM_FilterTest::Context;

// Inputs that slip through ordinary range checks: comparisons such as NaN < 0 and NaN > 1 are both
// false, and converting either constant to an integer is undefined.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

// One named filter call. The name goes into the trace, so a failure tells which operation and
// arguments caused it.
struct Operation {
    std::string name;
    std::function<void(Context&)> run;
    /// Clears the whole buffer, stride x height, as clear() does.
    bool clearsWholeStride = false;
};

std::vector<Operation> operations()
{
    // These three are static because the lambdas use them without capturing them and run after
    // this function has returned. The settings below are ordinary locals and are therefore
    // captured by copy. The 3 x 2 mask matches none of the tested buffers: it is larger than 1 x 1
    // and smaller than the others. The single shadow filter also has to cope with surfaces whose
    // size changes between calls.
    static Context mask(3, 2, PixelBGRA{0, 0, 0, 128});
    static AM_ShadowFilter shadow;
    static AM_Colour white(nullptr, "white", 0xffffffff);
    AM_StandardFilterSettings everything;
    everything.alpha = 0.7f;
    everything.brightness = 0.2f;
    everything.contrast = -0.3f;
    everything.gamma = 1.4f;
    everything.noise = 0.5f;
    everything.gauss = 4.0f;
    everything.hue = 0.3f;
    everything.saturation = 0.2f;
    everything.value = -0.1f;
    AM_ShadowSettings bevel;
    bevel.highLight = 2.0f;
    bevel.shade = 3.0f;
    bevel.depth = 0.6f;
    bevel.softness = 0.4f;
    // Values far outside a sensible range, each for a different kind of trouble: NaN as an angle,
    // a distance of 1e30 that no 32-bit integer can hold, a negative blur, and an alpha above 1.
    AM_ShadowSettings wild;
    wild.angle = NaN;
    wild.distance = 1e30f;
    wild.blur = -3.0f;
    wild.alpha = 5.0f;
    wild.highLight = 1e9f;
    wild.depth = 7.0f;
    AM_PerlinSettings fine;
    fine.octaves = 9;
    fine.alpha = 9.0f;
    fine.beta = 9.0f;
    fine.zoomX = 100.0f;
    fine.zoomY = 100.0f;
    // Many filters appear first with ordinary arguments and then with wild ones, so both the
    // working path and the limits are run. The NaN fade is the one entry marked as clearing the
    // whole stride; an operation added here that also clears the padding needs the same mark, or
    // the stride test will fail.
    return {
        {"fade", [](Context& c) { c.fade(0.5f); }},
        {"fade NaN", [](Context& c) { c.fade(NaN); }, true},
        {"applyMask", [](Context& c) { c.applyMask(mask, false, 0.5f); }},
        {"applyMask inverted", [](Context& c) { c.applyMask(mask, true, INF); }},
        {"copyMask", [](Context& c) { c.copyMask(mask); }},
        {"convertToGrey", [](Context& c) { c.convertToGrey(); }},
        {"greyToAlpha", [](Context& c) { c.greyToAlpha(); }},
        {"blurExponential", [](Context& c) { c.blurExponential(0.6f, 0.0f); }},
        {"blurExponential wild", [](Context& c) { c.blurExponential(2.5f, -7.0f); }},
        {"blurExponential NaN", [](Context& c) { c.blurExponential(NaN, NaN); }},
        {"smearGraded", [](Context& c) { c.smearGraded(0.1f, 0.2f, 0.3f, 0.4f, 0.9f, 0.8f, 0.7f, 0.6f); }},
        {"smearGraded wild", [](Context& c) { c.smearGraded(-4, 9, INF, NaN, 3, -2, 0, 1e20f); }},
        {"smear", [](Context& c) { c.smear(0.5f, 0.5f, 0.5f, 0.5f); }},
        {"smear wild", [](Context& c) { c.smear(3.0f, INF, 1.0f, 1e30f); }},
        {"adjustBrightnessContrast", [](Context& c) { c.adjustBrightnessContrast(0.3f, 0.5f); }},
        {"adjustBrightnessContrast wild", [](Context& c) { c.adjustBrightnessContrast(INF, NaN); }},
        {"applyGamma", [](Context& c) { c.applyGamma(0.4f); }},
        {"applyGamma 0", [](Context& c) { c.applyGamma(0.0f); }},
        {"applyGamma negative", [](Context& c) { c.applyGamma(-2.0f); }},
        {"gaussianBlur", [](Context& c) { c.gaussianBlur(3.0f); }},
        {"gaussianBlur huge", [](Context& c) { c.gaussianBlur(1e9f); }},
        {"gaussianBlur NaN", [](Context& c) { c.gaussianBlur(NaN); }},
        {"highPass", [](Context& c) { c.highPass(0.4f); }},
        {"highPass unstable", [](Context& c) { c.highPass(3.0f); }},
        {"addSeededNoise", [](Context& c) { c.addSeededNoise(1.0f, 12345.0f); }},
        {"addSeededNoise wild", [](Context& c) { c.addSeededNoise(INF, 1e20f); }},
        {"addNoise", [](Context& c) { c.addNoise(0.5f); }},
        {"addNoise NaN", [](Context& c) { c.addNoise(NaN); }},
        {"colourise", [](Context& c) { c.colourise(200.0f, 0.5f); }},
        {"colourise wild", [](Context& c) { c.colourise(-1e30f, 9.0f); }},
        {"colourise NaN", [](Context& c) { c.colourise(NaN, NaN); }},
        {"adjustHSV", [](Context& c) { c.adjustHSV(90.0f, 0.3f, -0.2f); }},
        {"adjustHSV wild", [](Context& c) { c.adjustHSV(-1e30f, INF, NaN); }},
        {"standard filter", [everything](Context& c) { AM_ImageFilters::applyStandardFilter(c, everything, 77.0f, nullptr); }},
        {"bump", [](Context& c) { AM_ImageFilters::applyBump(c, 1.0f, 1.0f); }},
        {"bump wild", [](Context& c) { AM_ImageFilters::applyBump(c, NaN, -INF); }},
        {"shadow", [](Context& c) { shadow.applyShadow(c, AM_ShadowSettings{}, nullptr); }},
        {"shadow bevel", [bevel](Context& c) { shadow.applyShadow(c, bevel, &white); }},
        {"shadow wild", [wild](Context& c) { shadow.applyShadow(c, wild, nullptr); }},
        {"perlin", [](Context& c) { AM_PerlinNoise::applyTexture(c, AM_PerlinSettings{}, nullptr); }},
        {"perlin fine", [fine](Context& c) { AM_PerlinNoise::applyTexture(c, fine, &white); }},
        {"blur layer", [](Context& c) { AM_ImageFilters::drawBlurLayer(c, 100.0f); }},
        {"hsv layer", [](Context& c) { AM_ImageFilters::drawHsvLayer(c, -180.0f, 100.0f, -100.0f); }},
    };
}

// The size of a test surface, and whether its random pixels are replaced by coloured ones with
// alpha 0.
struct Buffer {
    const char* name;
    int32_t width;
    int32_t height;
    bool transparent;
};

TEST(FilterRobustness, AwkwardBuffers)
{
    const Buffer buffers[] = {{"1x1", 1, 1, false}, {"1x1 transparent", 1, 1, true},
                              {"alpha 0", 4, 3, true}, {"5000x10", 5000, 10, false}};
    for (const Buffer& b : buffers) {
        for (const Operation& op : operations()) {
            SCOPED_TRACE(std::string(b.name) + " / " + op.name);
            // A fresh context for each pair, so that no operation works on the output of another.
            // The fixed seed gives the same input on each run.
            Context ctx(b.width, b.height);
            auto pixels = AM_FilterTest::randomPixels(static_cast<size_t>(b.width * b.height), 3);
            if (b.transparent) {
                for (PixelBGRA& p : pixels) {
                    // With alpha 0, a filter that turns premultiplied colour back into plain
                    // colour would divide by zero unless it treats this pixel separately.
                    p = PixelBGRA{200, 13, 255, 0};
                }
            }
            std::copy(pixels.begin(), pixels.end(), ctx.getPixels());
            op.run(ctx);
            // The width is the sole thing asserted, because the results themselves are not judged
            // here; bad memory access and arithmetic are left to the sanitizers.
            EXPECT_EQ(ctx.getWidth(), b.width);
        }
    }
}

TEST(FilterRobustness, RowsEndAtTheWidthWhateverTheStride)
{
    // Three padding pixels follow the seven real ones in each row, so in row 2 the pixels are at
    // 20 to 26 and the padding at 27 to 29.
    constexpr int32_t W = 7;
    constexpr int32_t STRIDE = 10;
    constexpr int32_t H = 5;
    // Not zero, so that untouched padding can be told from cleared padding.
    const PixelBGRA sentinel{0xab, 0xcd, 0xef, 0x12};
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        std::vector<PixelBGRA> memory(STRIDE * H, sentinel);
        const auto pixels = AM_FilterTest::randomPixels(W * H, 11);
        for (int32_t y = 0; y < H; ++y) {
            // The source is packed at 7 pixels per row while the target steps by 10, which leaves
            // the sentinels between the rows in place.
            std::copy_n(pixels.begin() + y * W, W, memory.begin() + y * STRIDE);
        }
        Context ctx;
        // The vector owns the pixels and the context borrows them until detach, so memory must
        // stay alive and must not be resized in between.
        ctx.attach(memory.data(), W, STRIDE, H);
        op.run(ctx);
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = W; x < STRIDE; ++x) {
                // A filter that takes the stride for the width, or runs one pixel too far, changes
                // a sentinel here. ASan would not notice, since the padding lies inside the
                // vector's own allocation.
                ASSERT_EQ(memory[static_cast<size_t>(y * STRIDE + x)], op.clearsWholeStride ? PixelBGRA{} : sentinel)
                    << x << "," << y;
            }
        }
        ctx.detach();
    }
}

} // namespace
