// The patch cables' painter: 32 sagging cables across an editor of 1000 x
// 700 units at GUI scale 1 and 2, in each of the four weights ("thick",
// "slim", "line", "hair"; transparency "see thru"), painted whole and
// through a 40 x 40 dirty rectangle in the middle of the editor, as the
// overlay pass paints them. "pages/s" counts passes over all 32 cables.

#include "AM_View/Controls/Wires/AM_View_Wires.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

struct Cable {
    std::array<Point, AM_Wires::MAX_CABLE_POINTS> points{};
    int32_t count = 0;
};

std::vector<Cable> makeCables()
{
    std::vector<Cable> cables(32);
    for (int32_t i = 0; i < 32; ++i) {
        const Point start{20.0f + 30.0f * static_cast<float>(i), 40.0f + 10.0f * static_cast<float>(i % 4)};
        const Point end{980.0f - 25.0f * static_cast<float>(i), 660.0f - 15.0f * static_cast<float>(i % 5)};
        cables[static_cast<size_t>(i)].count =
            AM_Wires::computeCablePoints(start, end, cables[static_cast<size_t>(i)].points.data());
    }
    return cables;
}

void paintCables(benchmark::State& state)
{
    const int32_t weight = static_cast<int32_t>(state.range(0));
    const float scale = static_cast<float>(state.range(1));
    const bool dirtyOnly = state.range(2) != 0;
    AM_Wires::resetForTests();
    AM_Wires::setWeight(weight);
    AM_Wires::setTransparency(AM_Wires::SEE_THRU);
    AM_Cairo_Context context;
    context.createOwnSurface(static_cast<int32_t>(1000 * scale), static_cast<int32_t>(700 * scale));
    context.setScale(scale);
    const std::vector<Cable> cables = makeCables();
    const float whole[4] = {0, 0, 1000, 700};
    const float middle[4] = {480, 330, 40, 40};
    const float* dirty = dirtyOnly ? middle : whole;
    for (auto _ : state) {
        context.pushClip();
        context.setClipRect(Rect{dirty[0], dirty[1], dirty[2], dirty[3]});
        for (const Cable& cable : cables) {
            AM_Wires::drawCable(dirty, context, cable.points.data(), cable.count, nullptr);
        }
        context.popClip();
        benchmark::ClobberMemory();
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(paintCables)
    ->ArgNames({"weight", "scale", "dirty"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
