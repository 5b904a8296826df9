// The work of one cable image on the cache worker: drawing a long curved
// cable into its 1000 x 700 bounds, and encoding the opaque pixels as runs.
// "pixels/s" counts buffer pixels per second.

#include "AM_View/Controls/Wires/AM_WireCacheUpdater.h"

#include "graphics/AM_ScanlineFiller.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

WireCacheJob largeCable()
{
    WireCacheJob job;
    job.pointCount = WireCacheJob::MAX_POINTS;
    for (int32_t i = 0; i < job.pointCount; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(job.pointCount - 1);
        // A sagging cable from the top left to the right edge.
        job.points[i] = {8.0f + 984.0f * t, 8.0f + 600.0f * std::sin(3.14159265f * t) + 60.0f * t};
    }
    job.bounds = {0, 0, 1000, 700};
    job.width = AM_WireCacheUpdater::strokeWidthOf(0);
    job.red = 1.0f;
    job.green = 0.53f;
    job.transparency = 0;
    return job;
}

void BM_RenderCable(benchmark::State& state)
{
    const WireCacheJob job = largeCable();
    auto filler = std::make_unique<AM_ScanlineFiller>();
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    for (auto _ : state) {
        AM_WireCacheUpdater::render(job, *filler, pixels, width, height);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["pixels/s"] = benchmark::Counter(1000.0 * 700.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RenderCable)->Unit(benchmark::kMillisecond);

void BM_EncodeCable(benchmark::State& state)
{
    const WireCacheJob job = largeCable();
    auto filler = std::make_unique<AM_ScanlineFiller>();
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    AM_WireCacheUpdater::render(job, *filler, pixels, width, height);
    AM_ViewCompressedImageData record;
    for (auto _ : state) {
        AM_WireCacheUpdater::encode(pixels.data(), width, height, width, height, record);
        benchmark::DoNotOptimize(record.runs.data());
    }
    state.counters["runs"] = static_cast<double>(record.runs.size());
    state.counters["pixels/s"] = benchmark::Counter(1000.0 * 700.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EncodeCable)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
