// The band-limiting residual of the oscillator's steep steps. BM_Residual
// evaluates one step's residual at 1024 times across its reach, by the direct
// form (halfCosineStepResidual: up to five antiderivative points, each with
// its own cosine) and by the per-width table a voice keeps across calls
// (stepResidualFromTable: one quartic and one cosine-sine pair); BM_FormTable
// is what a new width costs. BM_SteadySquare renders steady pairs of four
// square waves (PD 0.6: steps about a sample wide) at 24 to 33 samples a
// cycle, band-limited or not ("residual" 0 or
// 1): the difference is the residual's share of a steady call;
// BM_SteadyStanding renders the heard pair of them the way a voice's
// standing volume does. Pin the process to one core (taskset -c N).

#include "product/Vindrel_Osc.h"
#include "product/Vindrel_OscKernels.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <cstring>
#include <memory>

namespace {

using Kernels = Vindrel_OscKernels;
constexpr int kTimes = 1024;

void BM_Residual(benchmark::State& state)
{
    const bool table = state.range(0) != 0;
    const double width = static_cast<double>(state.range(1)) / 4.0;
    Kernels::StepResidualTable residual{};
    Kernels::formStepResidualTable(width, residual);
    double times[kTimes];
    for (int i = 0; i < kTimes; ++i)
        times[i] = -2.0 + (width + 4.0) * (i + 0.5) / kTimes;
    for (auto _ : state) {
        double sum = 0.0;
        if (table) {
            for (double t : times)
                sum += Kernels::stepResidualFromTable(t, residual);
        } else {
            for (double t : times)
                sum += Kernels::halfCosineStepResidual(t, width);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rate"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTimes,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Residual)->ArgNames({"table", "quarterWidth"})->ArgsProduct({{0, 1}, {2, 12, 36}});

void BM_FormTable(benchmark::State& state)
{
    Kernels::StepResidualTable residual{};
    double width = 0.5;
    for (auto _ : state) {
        Kernels::formStepResidualTable(width, residual);
        benchmark::DoNotOptimize(residual);
        width = width < 11.0 ? width + 0.37 : 0.5;
    }
}
BENCHMARK(BM_FormTable);

// Four square waves at `cycle` to `cycle` + 9 samples a cycle (PD 0.6),
// band-limited or not.
Kernels::OscillatorSetup squares(bool residual, float cycle = 24.0f)
{
    // The square: rises at 0 and falls at half a table.
    constexpr float kSquare[13] = {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, -1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.99f};
    Kernels::OscillatorSetup setup{};
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 13; ++j)
            setup.shape[j].lane[k] = kSquare[j];
        setup.window[2].lane[k] = 1.0f;
        setup.table[k] = Vindrel_Osc::cosineTable();
        setup.increment.lane[k] = 1.0f / (cycle + 3.0f * k);
    }
    setup.plainWindows = true;
    setup.bandLimitLanes = residual ? 0xfu : 0u;
    Kernels::prepareSteadyShape(setup, _mm_set1_ps(0.6f));   // rise and fall about a sample wide
    return setup;
}

void BM_SteadySquare(benchmark::State& state)
{
    if (!Kernels::pairedOscillators()) {
        state.SkipWithError("no AVX on this processor");
        return;
    }
    Kernels::OscillatorSetup setup = squares(state.range(0) != 0);
    auto cache = std::make_unique<Kernels::StepResidualCache>();
    std::memset(static_cast<void*>(cache.get()), 0, sizeof(Kernels::StepResidualCache));
    constexpr int kSamples = 64;
    __m128 phases[kSamples];
    __m128 volumes[kSamples];
    __m128 raw[kSamples];
    __m128 output[kSamples];
    __m128 phase = _mm_setzero_ps();
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            phase = _mm_add_ps(phase, _mm_load_ps(setup.increment.lane));
            phase = _mm_sub_ps(phase, _mm_and_ps(_mm_cmpge_ps(phase, _mm_set1_ps(1.0f)), _mm_set1_ps(1.0f)));
            phases[i] = phase;
            volumes[i] = _mm_set1_ps(1.0f);
        }
        Kernels::steadyOscillatorPairs(setup, *cache, phases, volumes, kSamples / 2, raw, output);
        benchmark::DoNotOptimize(output);
    }
    state.counters["rate"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSamples,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SteadySquare)->ArgName("residual")->Arg(0)->Arg(1);

// The heard pair of those squares as a standing volume renders it: 32
// samples a call from a running phase, the last raw wave alone kept (a
// voice's call at twice oversampling), at 24 or 200 samples a cycle (most
// passes near a step, or few).
void BM_SteadyStanding(benchmark::State& state)
{
    if (!Kernels::pairedOscillators()) {
        state.SkipWithError("no AVX on this processor");
        return;
    }
    Kernels::OscillatorSetup setup = squares(state.range(0) != 0, static_cast<float>(state.range(1)));
    // One wave, as a voice whose PD shape has no second wave.
    setup.features &= ~Kernels::kUsesSecondWave;
    Kernels::prepareSteadyShape(setup, _mm_set1_ps(0.6f));
    auto cache = std::make_unique<Kernels::StepResidualCache>();
    std::memset(static_cast<void*>(cache.get()), 0, sizeof(Kernels::StepResidualCache));
    constexpr int kQuads = 8;
    __m128 raw[4 * kQuads];
    __m128 output[4 * kQuads];
    __m128 phase = _mm_setzero_ps();
    for (auto _ : state) {
        Kernels::steadyHeardStanding(setup, *cache, phase, _mm_set1_ps(0.5f), kQuads, true, raw, output);
        // Kept in [0, 1) as a voice's phase is between calls.
        phase = _mm_sub_ps(phase, _mm_and_ps(_mm_cmpge_ps(phase, _mm_set1_ps(1.0f)), _mm_set1_ps(1.0f)));
        benchmark::DoNotOptimize(output);
    }
    state.counters["rate"] = benchmark::Counter(static_cast<double>(state.iterations()) * 4 * kQuads,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SteadyStanding)->ArgNames({"residual", "cycle"})->ArgsProduct({{0, 1}, {24, 200}});

} // namespace

BENCHMARK_MAIN();
