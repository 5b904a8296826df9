#include "product/AM_HalfBandResampler.h"
#include "product/AM_HalfBandSkewed.h"

#include "product/Vindrel_OscKernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace {

using namespace HalfBandSkewed;

// The coefficients in eight lanes for a pair of streams: section k in both halves.
constexpr Float8 pairLanes(int k)
{
    Float8 v{};
    for (int i = 0; i < 4; ++i)
        v.lane[i] = v.lane[4 + i] = HalfBandCoefficients[kFirstCoefficient + k].lane[i];
    return v;
}
constexpr Float8 kPairCoefficients[HalfBandResampler::kSections] = {pairLanes(0), pairLanes(1), pairLanes(2),
                                                                   pairLanes(3), pairLanes(4), pairLanes(5)};

// ---------------------------------------------------------------------------
// Vector stage

struct VectorStage {
    __m128 c[HalfBandResampler::kSections];
    __m128 y[HalfBandResampler::kSections];
    __m128 x1;

    explicit VectorStage(const HalfBandState& state) noexcept
    {
        for (int k = 0; k < HalfBandResampler::kSections; ++k) {
            c[k] = _mm_load_ps(HalfBandCoefficients[kFirstCoefficient + k].lane);
            y[k] = _mm_load_ps(state.sectionOutput[k].lane);
        }
        x1 = _mm_load_ps(state.previousInput.lane);
    }

    // One vector (two frames) through both branches; lanes 0 and 1 of the
    // result are the undivided decimated left and right sample.
    __m128 run(__m128 x) noexcept
    {
        const __m128 lastOdd = _mm_shuffle_ps(y[5], y[5], _MM_SHUFFLE(3, 2, 3, 2));
        __m128 in = x;
        __m128 previous = x1;
        x1 = x;
        // Unrolled, so that the section memories stay in registers and the
        // recurrence never goes through a store and a reload.
#pragma GCC unroll 6
        for (int k = 0; k < HalfBandResampler::kSections; ++k) {
            const __m128 old = y[k];
            y[k] = _mm_add_ps(_mm_mul_ps(c[k], _mm_sub_ps(in, old)), previous);
            previous = old;
            in = y[k];
        }
        return _mm_add_ps(in, lastOdd);
    }

    void store(HalfBandState& state) const noexcept
    {
        for (int k = 0; k < HalfBandResampler::kSections; ++k)
            _mm_store_ps(state.sectionOutput[k].lane, flushState(y[k]));
        _mm_store_ps(state.previousInput.lane, flushState(x1));
    }
};

// ---------------------------------------------------------------------------
// The skewed form (AM_HalfBandSkewed.h).

// The skewed form takes calls of a multiple of four vectors, at least eight.
bool skewable(int vectors) noexcept
{
    return Vindrel_OscKernels::pairedOscillators() && vectors >= 2 * kLag && vectors % 4 == 0;
}

// The whole stage over `vectors` vectors (skewable): sink(g, ab, cd) takes
// the undivided results of vectors 4g to 4g + 3, two to a vector (left,
// right, left, right), group by group as HalfBandSkewed::runGroup gives them.
template <class Sink>
[[gnu::target("avx")]] [[gnu::always_inline]] inline void runSkewed(const float* buffer, int vectors,
                                                                    HalfBandState& state, Sink&& sink) noexcept
{
    SkewedStage stage;
    begin(stage, state, buffer);
    int group = 0;
    for (; 4 * group + kLag < vectors; ++group)
        runGroup(stage, buffer, group, sink);
    finish(stage, state, group, sink);
}

// stageToOutputs in the skewed form (skewable counts). The scale is
// 1 / kFactor, a constant the loop reads from memory rather than a register
// it would spill.
template <int kFactor>
[[gnu::target("avx")]] void skewedToOutputs(float* left, float* right, const float* buffer, int count,
                                            HalfBandState& state) noexcept
{
    runSkewed(buffer, count, state, OutputSink<kFactor>{left, right});
}

// stageToOutputs in four lanes.
[[gnu::noinline]] void vectorToOutputs(float* left, float* right, const float* buffer, int count,
                                       HalfBandState& state, float scale) noexcept
{
    VectorStage stage(state);
    const __m128 gain = _mm_set1_ps(scale);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const float* in = buffer + 4 * i;
        const __m128 a = stage.run(_mm_load_ps(in));
        const __m128 b = stage.run(_mm_load_ps(in + 4));
        const __m128 c = stage.run(_mm_load_ps(in + 8));
        const __m128 d = stage.run(_mm_load_ps(in + 12));
        const __m128 ab = _mm_movelh_ps(a, b);  // La Ra Lb Rb
        const __m128 cd = _mm_movelh_ps(c, d);
        _mm_storeu_ps(left + i, _mm_mul_ps(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)), gain));
        _mm_storeu_ps(right + i, _mm_mul_ps(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1)), gain));
    }
    for (; i < count; ++i) {
        const __m128 out = _mm_mul_ps(stage.run(_mm_load_ps(buffer + 4 * i)), gain);
        left[i] = _mm_cvtss_f32(out);
        right[i] = _mm_cvtss_f32(_mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    stage.store(state);
}

// One stage over `count` vectors, writing lanes 0 and 1 of each result over
// kFactor to left[i] and right[i]. Only the chosen form's frame is set up.
template <int kFactor>
[[gnu::always_inline]] inline void stageToOutputs(float* left, float* right, const float* buffer, int count,
                                                  HalfBandState& state) noexcept
{
    if (skewable(count))
        skewedToOutputs<kFactor>(left, right, buffer, count, state);
    else
        vectorToOutputs(left, right, buffer, count, state, 1.0f / static_cast<float>(kFactor));
}

// stageToPacked in the skewed form (2 * pairs skewable): group g's four
// results are packed into vectors 2g and 2g + 1.
[[gnu::target("avx")]] void skewedToPacked(float* buffer, int pairs, HalfBandState& state) noexcept
{
    runSkewed(buffer, 2 * pairs, state, [&](int group, __m128 ab, __m128 cd) {
        _mm_store_ps(buffer + 8 * group, ab);
        _mm_store_ps(buffer + 8 * group + 4, cd);
    });
}

// One stage over 2 * pairs vectors; the results of vectors 2j and 2j + 1 are
// packed, unscaled, into vector j (two frames at half the rate).
void stageToPacked(float* buffer, int pairs, HalfBandState& state) noexcept
{
    if (skewable(2 * pairs)) {
        skewedToPacked(buffer, pairs, state);
        return;
    }
    VectorStage stage(state);
    for (int j = 0; j < pairs; ++j) {
        const __m128 a = stage.run(_mm_load_ps(buffer + 8 * j));
        const __m128 b = stage.run(_mm_load_ps(buffer + 8 * j + 4));
        _mm_store_ps(buffer + 4 * j, _mm_movelh_ps(a, b));
    }
    stage.store(state);
}

// ---------------------------------------------------------------------------
// Two streams in one eight-lane vector: each 128-bit half is one stream's
// vector of VectorStage, and every AVX operation used here works half by
// half (in-lane shuffles), so each half does VectorStage's operations.

[[gnu::target("avx")]] inline __m256 joined(const float* a, const float* b) noexcept
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(a)), _mm_load_ps(b), 1);
}

struct PairStage {
    __m256 c[HalfBandResampler::kSections];
    __m256 y[HalfBandResampler::kSections];
    __m256 x1;
};

[[gnu::target("avx")]] inline void loadPair(PairStage& stage, HalfBandState* const state[2]) noexcept
{
    for (int k = 0; k < HalfBandResampler::kSections; ++k) {
        stage.c[k] = _mm256_load_ps(kPairCoefficients[k].lane);
        stage.y[k] = joined(state[0]->sectionOutput[k].lane, state[1]->sectionOutput[k].lane);
    }
    stage.x1 = joined(state[0]->previousInput.lane, state[1]->previousInput.lane);
}

// One vector of each stream through both branches: section 6's outputs.
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m256 runPairSections(PairStage& stage, __m256 x) noexcept
{
    __m256 in = x;
    __m256 previous = stage.x1;
    stage.x1 = x;
#pragma GCC unroll 6
    for (int k = 0; k < HalfBandResampler::kSections; ++k) {
        const __m256 old = stage.y[k];
        stage.y[k] = _mm256_add_ps(_mm256_mul_ps(stage.c[k], _mm256_sub_ps(in, old)), previous);
        previous = old;
        in = stage.y[k];
    }
    return in;
}

[[gnu::target("avx")]] [[gnu::always_inline]] inline __m256 runPair(PairStage& stage, __m256 x) noexcept
{
    const __m256 lastOdd = _mm256_shuffle_ps(stage.y[5], stage.y[5], _MM_SHUFFLE(3, 2, 3, 2));
    return _mm256_add_ps(runPairSections(stage, x), lastOdd);
}

// twoResults on each stream's half.
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m256 twoPairResults(__m256 earlier, __m256 first,
                                                                            __m256 second) noexcept
{
    return _mm256_add_ps(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(1, 0, 1, 0)),
                         _mm256_shuffle_ps(earlier, first, _MM_SHUFFLE(3, 2, 3, 2)));
}

[[gnu::target("avx")]] inline void storeHalves(float* a, float* b, __m256 v) noexcept
{
    _mm_storeu_ps(a, _mm256_castps256_ps128(v));
    _mm_storeu_ps(b, _mm256_extractf128_ps(v, 1));
}

// VectorStage::flush on both halves (cmpge is the ordered, signalling >=).
[[gnu::target("avx")]] inline __m256 flushPair(__m256 v) noexcept
{
    const __m256 magnitude = _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
    return _mm256_and_ps(v, _mm256_cmp_ps(magnitude, _mm256_set1_ps(HalfBandResampler::kStateFloor), _CMP_GE_OS));
}

[[gnu::target("avx")]] inline void storePair(const PairStage& stage, HalfBandState* const state[2]) noexcept
{
    for (int k = 0; k < HalfBandResampler::kSections; ++k)
        storeHalves(state[0]->sectionOutput[k].lane, state[1]->sectionOutput[k].lane, flushPair(stage.y[k]));
    storeHalves(state[0]->previousInput.lane, state[1]->previousInput.lane, flushPair(stage.x1));
}

// stageToOutputs of two streams (the scale 1 / kFactor a constant, as in the skewed form).
template <int kFactor>
[[gnu::target("avx")]] void pairToOutputs(float* const left[2], float* const right[2], float* const buffer[2],
                                          int count, HalfBandState* const state[2]) noexcept
{
    PairStage stage;
    loadPair(stage, state);
    const __m256 gain = _mm256_set1_ps(1.0f / static_cast<float>(kFactor));
    // The streams' pointers in locals: the stores could alias the arrays that hold them.
    const float* const bufferA = buffer[0];
    const float* const bufferB = buffer[1];
    float* const leftA = left[0];
    float* const leftB = left[1];
    float* const rightA = right[0];
    float* const rightB = right[1];
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const float* a0 = bufferA + 4 * i;
        const float* b0 = bufferB + 4 * i;
        const __m256 earlier = stage.y[5];
        const __m256 a = runPairSections(stage, joined(a0, b0));
        const __m256 b = runPairSections(stage, joined(a0 + 4, b0 + 4));
        const __m256 c = runPairSections(stage, joined(a0 + 8, b0 + 8));
        const __m256 d = runPairSections(stage, joined(a0 + 12, b0 + 12));
        const __m256 ab = twoPairResults(earlier, a, b);   // La Ra Lb Rb per half
        const __m256 cd = twoPairResults(b, c, d);
        storeHalves(leftA + i, leftB + i, _mm256_mul_ps(_mm256_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)), gain));
        storeHalves(rightA + i, rightB + i, _mm256_mul_ps(_mm256_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1)), gain));
    }
    for (; i < count; ++i) {
        alignas(32) float out[8];
        _mm256_store_ps(out, _mm256_mul_ps(runPair(stage, joined(bufferA + 4 * i, bufferB + 4 * i)), gain));
        leftA[i] = out[0];
        rightA[i] = out[1];
        leftB[i] = out[4];
        rightB[i] = out[5];
    }
    storePair(stage, state);
}

// stageToPacked of two streams.
[[gnu::target("avx")]] void pairToPacked(float* const buffer[2], int pairs, HalfBandState* const state[2]) noexcept
{
    PairStage stage;
    loadPair(stage, state);
    for (int j = 0; j < pairs; ++j) {
        const __m256 a = runPair(stage, joined(buffer[0] + 8 * j, buffer[1] + 8 * j));
        const __m256 b = runPair(stage, joined(buffer[0] + 8 * j + 4, buffer[1] + 8 * j + 4));
        storeHalves(buffer[0] + 4 * j, buffer[1] + 4 * j, _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0)));
    }
    storePair(stage, state);
}

// ---------------------------------------------------------------------------
// Scalar reference: the same operations lane by lane.

float flushScalar(float v) noexcept
{
    return std::fabs(v) >= HalfBandResampler::kStateFloor ? v : 0.0f;
}

void runScalar(const float* in, HalfBandState& state, float* out) noexcept
{
    const float lastOdd[2] = {state.sectionOutput[5].lane[2], state.sectionOutput[5].lane[3]};
    for (int lane = 0; lane < 4; ++lane) {
        float x = in[lane];
        float previous = state.previousInput.lane[lane];
        state.previousInput.lane[lane] = x;
        for (int k = 0; k < HalfBandResampler::kSections; ++k) {
            const float c = HalfBandCoefficients[kFirstCoefficient + k].lane[lane];
            const float old = state.sectionOutput[k].lane[lane];
            const float y = c * (x - old) + previous;
            state.sectionOutput[k].lane[lane] = y;
            previous = old;
            x = y;
        }
        out[lane] = x + lastOdd[lane & 1];
    }
}

void flushStateScalar(HalfBandState& state) noexcept
{
    for (int lane = 0; lane < 4; ++lane) {
        state.previousInput.lane[lane] = flushScalar(state.previousInput.lane[lane]);
        for (auto& section : state.sectionOutput)
            section.lane[lane] = flushScalar(section.lane[lane]);
    }
}

// Silence into stages at rest: every section computes 0 from 0 and stays at
// rest, so the outputs are zeros (the sign of a zero aside) and the stages
// need not run. A voice or a delay that has faded out decimates nothing.
bool restsInSilence(float* left, float* right, const float* buffer, int floats, int count,
                    const HalfBandState& finalStage, const HalfBandState* firstStage) noexcept
{
    if (!restingState(finalStage) || (firstStage != nullptr && !restingState(*firstStage)) ||
        !silentBuffer(buffer, floats))
        return false;
    std::fill_n(left, count, 0.0f);
    std::fill_n(right, count, 0.0f);
    return true;
}

} // namespace

void HalfBandResampler::downsample2x(float* left, float* right, float* buffer, int count,
                                     HalfBandState& state) noexcept
{
    if (count <= 0)
        return;
    assert((reinterpret_cast<std::uintptr_t>(buffer) & 15u) == 0 && "the oversampled buffer is 16-byte aligned");
    if (restsInSilence(left, right, buffer, 4 * count, count, state, nullptr))
        return;
    stageToOutputs<2>(left, right, buffer, count, state);
}

void HalfBandResampler::downsample4x(float* left, float* right, float* buffer, int count, HalfBandState& finalStage,
                                     HalfBandState& firstStage) noexcept
{
    if (count <= 0)
        return;
    assert((reinterpret_cast<std::uintptr_t>(buffer) & 15u) == 0 && "the oversampled buffer is 16-byte aligned");
    if (restsInSilence(left, right, buffer, 8 * count, count, finalStage, &firstStage))
        return;
    stageToPacked(buffer, count, firstStage);
    stageToOutputs<4>(left, right, buffer, count, finalStage);
}

void HalfBandResampler::downsample2xPair(float* const left[2], float* const right[2], float* const buffer[2],
                                         int count, HalfBandState* const state[2]) noexcept
{
    if (count <= 0)
        return;
    assert(((reinterpret_cast<std::uintptr_t>(buffer[0]) | reinterpret_cast<std::uintptr_t>(buffer[1])) & 15u) == 0 &&
           "the oversampled buffers are 16-byte aligned");
    // Where one of the two rests in silence, each goes its own way (the same samples).
    if ((restingState(*state[0]) && silentBuffer(buffer[0], 4 * count)) ||
        (restingState(*state[1]) && silentBuffer(buffer[1], 4 * count))) {
        downsample2x(left[0], right[0], buffer[0], count, *state[0]);
        downsample2x(left[1], right[1], buffer[1], count, *state[1]);
        return;
    }
    pairToOutputs<2>(left, right, buffer, count, state);
}

void HalfBandResampler::downsample4xPair(float* const left[2], float* const right[2], float* const buffer[2],
                                         int count, HalfBandState* const finalStage[2],
                                         HalfBandState* const firstStage[2]) noexcept
{
    if (count <= 0)
        return;
    assert(((reinterpret_cast<std::uintptr_t>(buffer[0]) | reinterpret_cast<std::uintptr_t>(buffer[1])) & 15u) == 0 &&
           "the oversampled buffers are 16-byte aligned");
    if ((restingState(*finalStage[0]) && restingState(*firstStage[0]) && silentBuffer(buffer[0], 8 * count)) ||
        (restingState(*finalStage[1]) && restingState(*firstStage[1]) && silentBuffer(buffer[1], 8 * count))) {
        downsample4x(left[0], right[0], buffer[0], count, *finalStage[0], *firstStage[0]);
        downsample4x(left[1], right[1], buffer[1], count, *finalStage[1], *firstStage[1]);
        return;
    }
    pairToPacked(buffer, count, firstStage);
    pairToOutputs<4>(left, right, buffer, count, finalStage);
}

void HalfBandResampler::downsample2xScalar(float* left, float* right, float* buffer, int count,
                                           HalfBandState& state) noexcept
{
    for (int i = 0; i < count; ++i) {
        float out[4];
        runScalar(buffer + 4 * i, state, out);
        left[i] = 0.5f * out[0];
        right[i] = 0.5f * out[1];
    }
    if (count > 0)
        flushStateScalar(state);
}

void HalfBandResampler::downsample4xScalar(float* left, float* right, float* buffer, int count,
                                           HalfBandState& finalStage, HalfBandState& firstStage) noexcept
{
    if (count <= 0)
        return;
    for (int j = 0; j < count; ++j) {
        float a[4];
        float b[4];
        runScalar(buffer + 8 * j, firstStage, a);
        runScalar(buffer + 8 * j + 4, firstStage, b);
        float* packed = buffer + 4 * j;
        packed[0] = a[0];
        packed[1] = a[1];
        packed[2] = b[0];
        packed[3] = b[1];
    }
    flushStateScalar(firstStage);
    for (int i = 0; i < count; ++i) {
        float out[4];
        runScalar(buffer + 4 * i, finalStage, out);
        left[i] = 0.25f * out[0];
        right[i] = 0.25f * out[1];
    }
    flushStateScalar(finalStage);
}
