// The four-lane steady ladder (one voice's four filters) on a noise input.
// "voices" independent ladders run in the same loop, each on its own
// states, as a voice render taking several voices at once would run them:
// one oversampled sample is a serial chain of dependent steps, so a lone
// voice leaves the processor waiting on each step, and interleaved chains
// fill those waits. BM_SteadyLadderAvx runs the same steps on eight lanes,
// two voices' filters in one AVX vector ("exact" 1: its states end bit for
// bit on the four-lane kernel's). "rate" counts voice samples (oversampled
// samples of one voice) per second; pin the process to one core (taskset -c N).

#include "product/Vindrel_OscKernels.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <cstdint>

namespace {

using Kernels = Vindrel_OscKernels;
constexpr int kSamples = 128;

template <int kVoices>
void BM_SteadyLadder(benchmark::State& state)
{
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
    state.counters["rate"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSamples * kVoices, benchmark::Counter::kIsRate);
    _mm_setcsr(savedCsr);
}
// The same steps on eight lanes: two voices' four filters in one AVX vector.
struct Ladder8Constants {
    __m256 g, g2, g3, g4, rr, gr, inputScale, fourR, loopDenominator, highpass, level, bandScale;
};

[[gnu::target("avx")]] __m256 both(__m128 a, __m128 b)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(a), b, 1);
}

[[gnu::target("avx")]] inline __m256 sat8(__m256 x)
{
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-Kernels::kSatLimit)), _mm256_set1_ps(Kernels::kSatLimit));
    const __m256 x2 = _mm256_mul_ps(x, x);
    const __m256 c = _mm256_add_ps(_mm256_set1_ps(0.16489087f), _mm256_mul_ps(_mm256_set1_ps(0.00985468f), x2));
    const __m256 y = _mm256_mul_ps(x, _mm256_add_ps(_mm256_set1_ps(1.0f), _mm256_mul_ps(x2, c)));
    return _mm256_mul_ps(y, _mm256_rsqrt_ps(_mm256_add_ps(_mm256_set1_ps(1.0f), _mm256_mul_ps(y, y))));
}

[[gnu::target("avx")]] inline void ladderSteady8(__m256* st, __m256 x, __m256 white, const Ladder8Constants& k,
                                                 __m256* taps)
{
    const __m256 two = _mm256_set1_ps(2.0f);
    const __m256 H = k.highpass;
    __m256& s1 = st[4];
    __m256& s2 = st[5];
    __m256& s3 = st[6];
    __m256& s4 = st[7];
    __m256& s5 = st[8];
    __m256& s6 = st[9];
    __m256 s = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.0001f), white), _mm256_mul_ps(k.inputScale, x));
    __m256 estimate = _mm256_add_ps(_mm256_mul_ps(sat8(s), k.g), s1);
    estimate = _mm256_add_ps(_mm256_mul_ps(estimate, k.gr), s2);
    estimate = _mm256_add_ps(_mm256_mul_ps(estimate, k.gr), s3);
    estimate = _mm256_add_ps(_mm256_mul_ps(estimate, k.gr), s4);
    estimate = _mm256_mul_ps(estimate, k.rr);
    const __m256 h = _mm256_mul_ps(_mm256_sub_ps(estimate, s5), H);
    const __m256 pFeedback = _mm256_div_ps(_mm256_mul_ps(_mm256_add_ps(h, s6), H), k.loopDenominator);
    s = _mm256_sub_ps(s, _mm256_mul_ps(k.fourR, sat8(pFeedback)));
    const __m256 u = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(k.g4, sat8(_mm256_mul_ps(s, _mm256_set1_ps(0.25f)))), s1), k.rr);
    const __m256 v = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(k.g3, sat8(_mm256_mul_ps(u, _mm256_set1_ps(0.333333343f)))), s2), k.rr);
    const __m256 w = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(k.g2, sat8(_mm256_mul_ps(v, _mm256_set1_ps(0.5f)))), s3), k.rr);
    const __m256 xo = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(k.g, sat8(w)), s4), k.rr);
    s1 = _mm256_sub_ps(_mm256_mul_ps(two, u), s1);
    s2 = _mm256_sub_ps(_mm256_mul_ps(two, v), s2);
    s3 = _mm256_sub_ps(_mm256_mul_ps(two, w), s3);
    s4 = _mm256_sub_ps(_mm256_mul_ps(two, xo), s4);
    const __m256 h1 = _mm256_mul_ps(_mm256_sub_ps(xo, s5), H);
    s5 = _mm256_sub_ps(_mm256_mul_ps(two, _mm256_sub_ps(xo, h1)), s5);
    const __m256 lp = _mm256_sub_ps(h1, _mm256_mul_ps(_mm256_sub_ps(h1, s6), H));
    s6 = _mm256_sub_ps(_mm256_mul_ps(two, lp), s6);
    st[0] = u;
    st[1] = v;
    st[2] = w;
    st[3] = xo;
    const __m256 e = k.level;
    taps[0] = _mm256_mul_ps(xo, e);
    taps[1] = _mm256_mul_ps(k.bandScale, sat8(_mm256_mul_ps(_mm256_sub_ps(u, _mm256_mul_ps(_mm256_add_ps(s, v), _mm256_set1_ps(0.5f))), e)));
    taps[2] = _mm256_mul_ps(_mm256_sub_ps(u, v), e);
    taps[3] = _mm256_mul_ps(u, e);
    taps[4] = _mm256_mul_ps(v, e);
    taps[5] = _mm256_mul_ps(w, e);
}

template <int kPairs>
[[gnu::target("avx")]] void BM_SteadyLadderPairs(benchmark::State& state)
{
    const unsigned savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040u);
    const Kernels::LadderConstants c = Kernels::ladderConstants(
        _mm_setr_ps(0.05f, 0.1f, 0.2f, 0.3f), _mm_setr_ps(0.5f, 0.8f, 0.2f, 0.0f), _mm_set1_ps(1.0f),
        _mm_set1_ps(0.995f));
    const Ladder8Constants k{both(c.g, c.g), both(c.g2, c.g2), both(c.g3, c.g3), both(c.g4, c.g4),
                             both(c.rr, c.rr), both(c.gr, c.gr), both(c.inputScale, c.inputScale),
                             both(c.fourR, c.fourR), both(c.loopDenominator, c.loopDenominator),
                             both(c.highpass, c.highpass), both(c.level, c.level), both(c.bandScale, c.bandScale)};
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
            ladderSteady8(eight, _mm256_set1_ps(x), _mm256_set1_ps(x), k, taps8);
        }
        bool exact = true;
        for (int j = 0; j < 10; ++j) {
            const __m256 expected = both(four[j], four[j]);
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
                ladderSteady8(ladders[v], x, x, k, taps);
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

} // namespace

BENCHMARK_MAIN();
