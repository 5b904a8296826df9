// The four-lane steady ladder (one voice's four filters) on a noise input.
// "voices" independent ladders run in the same loop, each on its own
// states, as a voice render taking several voices at once would run them:
// one oversampled sample is a serial chain of dependent steps, so a lone
// voice leaves the processor waiting on each step, and interleaved chains
// fill those waits. BM_SteadyLadderAvx runs the same steps on eight lanes,
// two voices' filters in one AVX vector ("exact" 1: its states end bit for
// bit on the four-lane kernel's). The Fused forms are the AVX2/FMA path's
// kernels (skipped on a processor without AVX2 and FMA). "rate" counts voice
// samples (oversampled samples of one voice) per second; pin the process to
// one core (taskset -c N).

#include "product/Vindrel_OscKernels.h"
#include "product/Vindrel_OscPairKernels.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <cstdint>

namespace {

using Kernels = Vindrel_OscKernels;
constexpr int kSamples = 128;

bool hasFusedPath()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
}

template <int kVoices, bool kFused>
[[gnu::target("avx2,fma")]] void steadyLadderFusedLoop(benchmark::State& state, __m128 (&ladders)[kVoices][10],
                                                        const float* input, const Kernels::LadderConstants& constants)
{
    __m128 sum = _mm_setzero_ps();
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            const __m128 x = _mm_set1_ps(input[i]);
            for (int v = 0; v < kVoices; ++v) {
                __m128 taps[6];
                Kernels::ladderSteadyFused4(ladders[v], x, x, constants, taps);
                sum = _mm_add_ps(sum, taps[0]);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

template <int kVoices, bool kFused = false>
void BM_SteadyLadder(benchmark::State& state)
{
    if (kFused && !hasFusedPath()) {
        state.SkipWithError("no AVX2 and FMA");
        return;
    }
    const unsigned savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040u);
    const Kernels::LadderConstants constants = Kernels::ladderConstants(
        _mm_setr_ps(0.05f, 0.1f, 0.2f, 0.3f), _mm_setr_ps(0.5f, 0.8f, 0.2f, 0.0f), _mm_set1_ps(1.0f),
        _mm_set1_ps(0.995f));
    alignas(16) float input[kSamples];
    uint32_t seed = 1;
    for (float& x : input) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    __m128 ladders[kVoices][10];
    for (auto& ladder : ladders) {
        for (__m128& s : ladder)
            s = _mm_setzero_ps();
    }
    if constexpr (kFused) {
        steadyLadderFusedLoop<kVoices, kFused>(state, ladders, input, constants);
    } else {
        __m128 sum = _mm_setzero_ps();
        for (auto _ : state) {
            for (int i = 0; i < kSamples; ++i) {
                const __m128 x = _mm_set1_ps(input[i]);
                for (int v = 0; v < kVoices; ++v) {
                    __m128 taps[6];
                    Kernels::ladderSteady4(ladders[v], x, x, constants, taps);
                    sum = _mm_add_ps(sum, taps[0]);
                }
            }
            benchmark::DoNotOptimize(sum);
        }
    }
    state.counters["rate"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSamples * kVoices, benchmark::Counter::kIsRate);
    _mm_setcsr(savedCsr);
}
// The same steps on eight lanes: two voices' four filters in one AVX vector,
// the voice render's own pair kernel.
using Pair = Vindrel_OscPairKernels;

// The pair loop of the fused eight-lane kernel.
template <int kPairs>
[[gnu::target("avx2,fma")]] void BM_SteadyLadderFusedPairs(benchmark::State& state)
{
    if (!hasFusedPath()) {
        state.SkipWithError("no AVX2 and FMA");
        return;
    }
    const unsigned savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040u);
    const Kernels::LadderConstants c = Kernels::ladderConstants(
        _mm_setr_ps(0.05f, 0.1f, 0.2f, 0.3f), _mm_setr_ps(0.5f, 0.8f, 0.2f, 0.0f), _mm_set1_ps(1.0f),
        _mm_set1_ps(0.995f));
    const Pair::LadderConstants8 k = Pair::joinConstants(c, c);
    alignas(16) float input[kSamples];
    uint32_t seed = 1;
    for (float& x : input) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    __m256 ladders[kPairs][10];
    for (auto& ladder : ladders) {
        for (__m256& s : ladder)
            s = _mm256_setzero_ps();
    }
    __m256 sum = _mm256_setzero_ps();
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            const __m256 x = _mm256_set1_ps(input[i]);
            for (int v = 0; v < kPairs; ++v) {
                __m256 taps[6];
                Pair::ladderSteadyFused8(ladders[v], x, x, k, taps);
                sum = _mm256_add_ps(sum, taps[0]);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rate"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSamples * 2 * kPairs,
                                                benchmark::Counter::kIsRate);
    _mm_setcsr(savedCsr);
}

template <int kPairs>
[[gnu::target("avx")]] void BM_SteadyLadderPairs(benchmark::State& state)
{
    const unsigned savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040u);
    const Kernels::LadderConstants c = Kernels::ladderConstants(
        _mm_setr_ps(0.05f, 0.1f, 0.2f, 0.3f), _mm_setr_ps(0.5f, 0.8f, 0.2f, 0.0f), _mm_set1_ps(1.0f),
        _mm_set1_ps(0.995f));
    const Pair::LadderConstants8 k = Pair::joinConstants(c, c);
    alignas(16) float input[kSamples];
    uint32_t seed = 1;
    for (float& x : input) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    // "exact" 1: the eight lanes end on the four-lane kernel's states bit for bit.
    {
        __m128 four[10];
        __m256 eight[10];
        for (int j = 0; j < 10; ++j) {
            four[j] = _mm_setzero_ps();
            eight[j] = _mm256_setzero_ps();
        }
        for (float x : input) {
            __m128 taps4[6];
            __m256 taps8[6];
            Kernels::ladderSteady4(four, _mm_set1_ps(x), _mm_set1_ps(x), c, taps4);
            Pair::ladderSteady8(eight, _mm256_set1_ps(x), _mm256_set1_ps(x), k, taps8);
        }
        bool exact = true;
        for (int j = 0; j < 10; ++j) {
            const __m256 expected = Pair::join(four[j], four[j]);
            exact = exact && _mm256_movemask_ps(_mm256_cmp_ps(expected, eight[j], _CMP_NEQ_UQ)) == 0;
        }
        state.counters["exact"] = exact ? 1.0 : 0.0;
    }
    __m256 ladders[kPairs][10];
    for (auto& ladder : ladders) {
        for (__m256& s : ladder)
            s = _mm256_setzero_ps();
    }
    __m256 sum = _mm256_setzero_ps();
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            const __m256 x = _mm256_set1_ps(input[i]);
            for (int v = 0; v < kPairs; ++v) {
                __m256 taps[6];
                Pair::ladderSteady8(ladders[v], x, x, k, taps);
                sum = _mm256_add_ps(sum, taps[0]);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rate"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSamples * 2 * kPairs,
                                                benchmark::Counter::kIsRate);
    _mm_setcsr(savedCsr);
}

BENCHMARK(BM_SteadyLadder<1>)->Name("BM_SteadyLadder/voices:1");
BENCHMARK(BM_SteadyLadder<2>)->Name("BM_SteadyLadder/voices:2");
BENCHMARK(BM_SteadyLadder<4>)->Name("BM_SteadyLadder/voices:4");
BENCHMARK(BM_SteadyLadderPairs<1>)->Name("BM_SteadyLadderAvx/voices:2");
BENCHMARK(BM_SteadyLadderPairs<2>)->Name("BM_SteadyLadderAvx/voices:4");
BENCHMARK(BM_SteadyLadder<1, true>)->Name("BM_SteadyLadderFused/voices:1");
BENCHMARK(BM_SteadyLadder<2, true>)->Name("BM_SteadyLadderFused/voices:2");
BENCHMARK(BM_SteadyLadder<4, true>)->Name("BM_SteadyLadderFused/voices:4");
BENCHMARK(BM_SteadyLadderFusedPairs<1>)->Name("BM_SteadyLadderFusedAvx/voices:2");
BENCHMARK(BM_SteadyLadderFusedPairs<2>)->Name("BM_SteadyLadderFusedAvx/voices:4");

} // namespace

BENCHMARK_MAIN();
