// The image-filter controls as a pane runs them: each control's drawInRect
// on a 400 x 300 pane whose off-screen image holds a fixed picture, with
// every step of the control switched on (the standard filter's nine steps
// and overlay, the bump's two strengths, the shadow's highlight, shade and
// drop shadow, eight octaves of noise texture). The picture is copied in
// again, untimed, before each run.

#include "AM_View/Controls/Filters/AM_View_BumpFilter.h"
#include "AM_View/Controls/Filters/AM_View_PNoise.h"
#include "AM_View/Controls/Filters/AM_View_Shadow.h"
#include "AM_View/Controls/Filters/AM_View_StandardFilter.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t WIDTH = 400;
constexpr int32_t HEIGHT = 300;
constexpr uint32_t ALL = AM_ViewControl::ALL_LAYERS;

class BenchContext : public AM_Context {
public:
    bool canDraw() override { return true; }
};

// A parent with an off-screen image of its own size, as a cached pane.
class BenchPane : public AM_ViewControl {
public:
    explicit BenchPane(const float rect[4])
        : AM_ViewControl(nullptr, rect)
    {
        image.setSize(WIDTH, HEIGHT);
    }
    const char* getTypeName() const override { return "BenchPane"; }
    AM_Context* getOffscreenContext() override { return &image; }
    BenchContext image;
};

const std::vector<PixelBGRA>& picture()
{
    static const std::vector<PixelBGRA> pixels = [] {
        std::vector<PixelBGRA> p(static_cast<size_t>(WIDTH) * HEIGHT);
        for (int32_t y = 0; y < HEIGHT; ++y) {
            for (int32_t x = 0; x < WIDTH; ++x) {
                // A disc of full coverage on a soft diagonal ramp.
                const int32_t dx = x - WIDTH / 2;
                const int32_t dy = y - HEIGHT / 2;
                const bool inDisc = dx * dx + dy * dy < 100 * 100;
                const auto a = static_cast<uint8_t>(inDisc ? 255 : (x + y) % 256);
                p[static_cast<size_t>(y * WIDTH + x)] = PixelBGRA{static_cast<uint8_t>(a / 2),
                                                                  static_cast<uint8_t>(a / 3), a, a};
            }
        }
        return p;
    }();
    return pixels;
}

void set(AM_ViewControl* control, const char* key, const char* value)
{
    control->readLayoutProperty(key, 0, value);
}

template <typename Configure>
void runControl(benchmark::State& state, AM_ControlFactory create, Configure configure)
{
    const float rect[4] = {0, 0, WIDTH, HEIGHT};
    BenchPane pane(rect);
    pane.setVisible(true, ALL, false);
    const float own[4] = {20, 30, 128, 32};
    AM_ViewControl* filter = create(nullptr, own);
    pane.addChildControl(filter, ALL, false);
    pane.setEditMode(false);
    AM_Colour colour(nullptr, "bench colour", 0x80c0ff80);
    configure(filter, &colour);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(picture().begin(), picture().end(), pane.image.getPixels());
        state.ResumeTiming();
        filter->drawInRect(pane.image, rect, true, false, false);
        benchmark::DoNotOptimize(pane.image.getPixels()[0]);
    }
    filter->setColourSlot(nullptr, 0);
    state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
}

void standardFilter(benchmark::State& state)
{
    runControl(state, &AM_View_StandardFilter::create, [](AM_ViewControl* f, AM_Colour* colour) {
        for (const char* key : {"brightness", "contrast", "noise", "hue", "saturation", "value"}) {
            set(f, key, "0.3");
        }
        set(f, "gamma", "1.4");
        set(f, "gauss", "3");
        set(f, "alpha", "0.8");
        f->setColourSlot(colour, 0);
    });
}

void bumpFilter(benchmark::State& state)
{
    runControl(state, &AM_View_BumpFilter::create, [](AM_ViewControl* f, AM_Colour*) {
        set(f, "highLight", "1.5");
        set(f, "shade", "1.5");
    });
}

void shadowFilter(benchmark::State& state)
{
    runControl(state, &AM_View_Shadow::create, [](AM_ViewControl* f, AM_Colour* colour) {
        set(f, "highLight", "2");
        set(f, "shade", "2");
        set(f, "depth", "0.5");
        set(f, "softness", "0.5");
        f->setColourSlot(colour, 0);
    });
}

void noiseTexture(benchmark::State& state)
{
    runControl(state, &AM_View_PNoise::create, [](AM_ViewControl* f, AM_Colour* colour) {
        set(f, "zoomX", "4");
        set(f, "zoomY", "4");
        f->setColourSlot(colour, 0);
    });
}

} // namespace

BENCHMARK(standardFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(bumpFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(shadowFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(noiseTexture)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
