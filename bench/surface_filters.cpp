// Every surface filter and image-filter kernel over an editor-sized buffer
// (1024 x 768, a large editor at scale 1), refilled with the same picture
// before each run so every iteration sees the same input.

#include "graphics/AM_ViewGraphicFilters.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

constexpr int32_t WIDTH = 1024;
constexpr int32_t HEIGHT = 768;

// A context with its own pixel memory that answers yes whenever it is asked whether it can draw.
class BenchContext : public AM_Context {
public:
    bool canDraw() override { return true; }
};

// Premultiplied pixels of a fixed pseudo-random picture.
const std::vector<PixelBGRA>& picture()
{
    // Built once, on the first call, by a generator whose 32-bit state wraps around. The fixed
    // start value gives the same picture in every run.
    static const std::vector<PixelBGRA> pixels = [] {
        std::vector<PixelBGRA> p(static_cast<size_t>(WIDTH) * HEIGHT);
        uint32_t state = 12345;
        for (PixelBGRA& px : p) {
            state = state * 1664525u + 1013904223u;
            // Takes the top eight bits, as the low bits of such a generator repeat after short
            // periods.
            const auto a = static_cast<uint8_t>(state >> 24);
            // Colours are derived from alpha and never exceed it, as premultiplied pixels require.
            // The first state is 87628868, so alpha is 5 and the pixel is {2, 1, 5, 5}.
            px = PixelBGRA{static_cast<uint8_t>(a / 2), static_cast<uint8_t>(a / 3), a, a};
        }
        return p;
    }();
    return pixels;
}

// The shared body of the benchmarks below: it restores the picture with the clock stopped, then
// times one call of the filter. Without the refill, a filter such as a fade or blur would work on
// its own previous result.
void runFilter(benchmark::State& state, const std::function<void(AM_Context&)>& filter)
{
    BenchContext ctx;
    ctx.setSize(WIDTH, HEIGHT);
    for (auto _ : state) {
        state.PauseTiming();
        // Copies 786,432 pixels as one run, so the context must have been sized first and its rows
        // must follow each other without gaps.
        std::copy(picture().begin(), picture().end(), ctx.getPixels());
        state.ResumeTiming();
        filter(ctx);
        benchmark::DoNotOptimize(ctx.getPixels()[0]);
    }
    // Items are pixels, so the reported rate is pixels per second.
    state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
}

// One mask shared by the mask benchmarks. A null pixel pointer marks it as not yet filled; later
// calls return it as it is, so unlike the drawing context it is not refilled between iterations.
BenchContext& maskContext()
{
    static BenchContext mask;
    if (!mask.getPixels()) {
        mask.setSize(WIDTH, HEIGHT);
        std::copy(picture().begin(), picture().end(), mask.getPixels());
    }
    return mask;
}

// Defines a benchmark function and registers it. The body is pasted into a lambda that captures
// nothing, so it can use only ctx and names visible at file level. A comma outside parentheses
// would split the macro argument.
#define AM_FILTER_BENCH(name, body)                                                                         \
    void name(benchmark::State& state) { runFilter(state, [](AM_Context& ctx) { body; }); }                 \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)

AM_FILTER_BENCH(Fade, ctx.fade(0.5f));
AM_FILTER_BENCH(ApplyMask, ctx.applyMask(maskContext(), false, 0.5f));
AM_FILTER_BENCH(CopyMask, ctx.copyMask(maskContext()));
AM_FILTER_BENCH(ConvertToGrey, ctx.convertToGrey());
AM_FILTER_BENCH(GreyToAlpha, ctx.greyToAlpha());
AM_FILTER_BENCH(BlurExponential, ctx.blurExponential(0.7f, 0.0f));
AM_FILTER_BENCH(SmearGraded, ctx.smearGraded(0.2f, 0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f, 0.8f));
AM_FILTER_BENCH(Smear, ctx.smear(0.5f, 0.5f, 0.5f, 0.5f));
AM_FILTER_BENCH(BrightnessContrast, ctx.adjustBrightnessContrast(0.1f, 0.2f));
AM_FILTER_BENCH(Gamma, ctx.applyGamma(1.8f));
AM_FILTER_BENCH(GaussianRadius3, ctx.gaussianBlur(3.0f));
AM_FILTER_BENCH(GaussianRadius10, ctx.gaussianBlur(10.0f));
AM_FILTER_BENCH(HighPass, ctx.highPass(0.5f));
AM_FILTER_BENCH(SeededNoise, ctx.addSeededNoise(0.5f, 1234.0f));
AM_FILTER_BENCH(Noise, ctx.addNoise(0.5f));
AM_FILTER_BENCH(Colourise, ctx.colourise(200.0f, 0.5f));
AM_FILTER_BENCH(AdjustHsv, ctx.adjustHSV(40.0f, 0.1f, -0.1f));
// Several statements fit into the single macro argument as a lambda called on the spot. The outer
// parentheses protect its commas, as braces don't do that for the preprocessor. Filling the
// settings is part of the timed call.
AM_FILTER_BENCH(StandardFilter, ([&ctx] {
    AM_StandardFilterSettings s;
    s.brightness = 0.1f;
    s.gamma = 1.2f;
    s.gauss = 3.0f;
    s.noise = 0.3f;
    s.hue = 0.1f;
    s.alpha = 0.8f;
    AM_ImageFilters::applyStandardFilter(ctx, s, 1.0f, nullptr);
})());
AM_FILTER_BENCH(Bump, AM_ImageFilters::applyBump(ctx, 1.0f, 1.0f));
AM_FILTER_BENCH(Shadow, ([&ctx] {
    // Static, so one filter object serves all iterations and whatever it keeps between calls stays
    // with it; the settings are made anew each time.
    static AM_ShadowFilter filter;
    AM_ShadowSettings s;
    s.highLight = 1.0f;
    s.shade = 1.0f;
    s.depth = 0.5f;
    s.softness = 0.5f;
    filter.applyShadow(ctx, s, nullptr);
})());
AM_FILTER_BENCH(PerlinTexture, AM_PerlinNoise::applyTexture(ctx, AM_PerlinSettings{}, nullptr));
AM_FILTER_BENCH(BlurLayer, AM_ImageFilters::drawBlurLayer(ctx, 60.0f));
AM_FILTER_BENCH(HsvLayer, AM_ImageFilters::drawHsvLayer(ctx, 30.0f, 10.0f, 0.0f));

} // namespace

BENCHMARK_MAIN();
