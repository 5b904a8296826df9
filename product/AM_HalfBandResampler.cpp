#include "product/AM_HalfBandResampler.h"

#include "product/Vindrel_OscKernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace {

// The steep 12th-order pair of the shared table: sections 1 to 6 of both branches.
constexpr int kFirstCoefficient = 8;
static_assert(HalfBandCoefficients[kFirstCoefficient + 0].lane[0] == 0.0366815031f &&
              HalfBandCoefficients[kFirstCoefficient + 0].lane[2] == 0.136547625f &&
              HalfBandCoefficients[kFirstCoefficient + 1].lane[0] == 0.274631768f &&
              HalfBandCoefficients[kFirstCoefficient + 1].lane[2] == 0.423138618f &&
              HalfBandCoefficients[kFirstCoefficient + 2].lane[0] == 0.561098993f &&
              HalfBandCoefficients[kFirstCoefficient + 2].lane[2] == 0.677540064f &&
              HalfBandCoefficients[kFirstCoefficient + 3].lane[0] == 0.769741833f &&
              HalfBandCoefficients[kFirstCoefficient + 3].lane[2] == 0.839889646f &&
              HalfBandCoefficients[kFirstCoefficient + 4].lane[0] == 0.89226079f &&
              HalfBandCoefficients[kFirstCoefficient + 4].lane[2] == 0.931541979f &&
              HalfBandCoefficients[kFirstCoefficient + 5].lane[0] == 0.962094545f &&
              HalfBandCoefficients[kFirstCoefficient + 5].lane[2] == 0.987816393f,
              "the decimator's allpass coefficients");

// The coefficients in eight lanes, as the eight-lane stages hold them: for
// the skewed stage section j in the low half and j + 3 in the high one, for
// a pair of streams section k in both halves.
struct alignas(32) Float8 {
    float lane[8];
};
constexpr Float8 skewedLanes(int j)
{
    Float8 v{};
    for (int i = 0; i < 4; ++i) {
        v.lane[i] = HalfBandCoefficients[kFirstCoefficient + j].lane[i];
        v.lane[4 + i] = HalfBandCoefficients[kFirstCoefficient + j + 3].lane[i];
    }
    return v;
}
constexpr Float8 pairLanes(int k)
{
    Float8 v{};
    for (int i = 0; i < 4; ++i)
        v.lane[i] = v.lane[4 + i] = HalfBandCoefficients[kFirstCoefficient + k].lane[i];
    return v;
}
constexpr Float8 kSkewedCoefficients[3] = {skewedLanes(0), skewedLanes(1), skewedLanes(2)};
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

    static __m128 flush(__m128 v) noexcept
    {
        const __m128 magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
        return _mm_and_ps(v, _mm_cmpge_ps(magnitude, _mm_set1_ps(HalfBandResampler::kStateFloor)));
    }

    void store(HalfBandState& state) const noexcept
    {
        for (int k = 0; k < HalfBandResampler::kSections; ++k)
            _mm_store_ps(state.sectionOutput[k].lane, flush(y[k]));
        _mm_store_ps(state.previousInput.lane, flush(x1));
    }
};

// ---------------------------------------------------------------------------
// One stream's stage in eight lanes, skewed in time: the low half runs
// sections 1-3 on vector t while the high half runs sections 4-6 on vector
// t - 4, so a vector costs three section steps of eight lanes instead of six
// of four. The high half reads section 3's output of four vectors before,
// not of the one just before: one register holds both halves, and a lag of
// one would chain the three sections of every vector to those of the next
// (nine operations a vector on the critical path) where each section's own
// recurrence (three operations) is all a vector must wait for. Each lane
// does VectorStage::run's operations in its order (AVX's 128-bit halves work
// on their own here), so the samples and states are the same bits.

constexpr int kLag = 4;

[[gnu::target("avx")]] inline __m256 halves(__m128 low, __m128 high) noexcept
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

struct SkewedStage {
    __m256 c[3];          // low: section j's coefficients, high: section j + 3's
    __m256 y[3];          // low: section j's last output, high: section j + 3's kLag vectors earlier
    __m256 previous;      // low: the last input vector, high: section 3's output before y[2]'s high half's input
    __m128 third[kLag];   // section 3's outputs of the last kLag vectors, the oldest first
    __m128 lastOutput;    // section 6's output one vector before the next result
};

// Three sections of VectorStage::run in four lanes on the input vector
// `in`: c their coefficients, y their last outputs and x1 the last input,
// both moved on; answers the third section's output.
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m128 threeSections(const __m128 c[3], __m128 y[3], __m128& x1,
                                                                          __m128 in) noexcept
{
    __m128 previous = x1;
    x1 = in;
    for (int j = 0; j < 3; ++j) {
        const __m128 old = y[j];
        y[j] = _mm_add_ps(_mm_mul_ps(c[j], _mm_sub_ps(in, old)), previous);
        previous = old;
        in = y[j];
    }
    return in;
}

// Sections 1-3 of the first kLag vectors, as VectorStage::run, then the
// skewed memories around them.
[[gnu::target("avx")]] inline void beginSkewed(SkewedStage& s, const HalfBandState& state, const float* buffer) noexcept
{
    __m128 c[3];
    __m128 y[3];
    for (int j = 0; j < 3; ++j) {
        c[j] = _mm_load_ps(HalfBandCoefficients[kFirstCoefficient + j].lane);
        y[j] = _mm_load_ps(state.sectionOutput[j].lane);
    }
    __m128 x1 = _mm_load_ps(state.previousInput.lane);
    for (int v = 0; v < kLag; ++v)
        s.third[v] = threeSections(c, y, x1, _mm_load_ps(buffer + 4 * v));
    for (int j = 0; j < 3; ++j) {
        s.c[j] = _mm256_load_ps(kSkewedCoefficients[j].lane);
        s.y[j] = halves(y[j], _mm_load_ps(state.sectionOutput[j + 3].lane));
    }
    s.previous = halves(x1, _mm_load_ps(state.sectionOutput[2].lane));
    s.lastOutput = _mm_load_ps(state.sectionOutput[5].lane);
}

// Takes the next input vector (sections 1-3) and section 3's output of the
// vector kLag before it (sections 4-6); answers section 6's output of that
// one (lanes 0 and 1 the even branch, 2 and 3 the odd one).
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m128 runSkewedSections(SkewedStage& s, __m128 x,
                                                                              __m128& third) noexcept
{
    __m256 in = halves(x, third);
    __m256 previous = s.previous;
    s.previous = in;
    for (int j = 0; j < 3; ++j) {
        const __m256 old = s.y[j];
        s.y[j] = _mm256_add_ps(_mm256_mul_ps(s.c[j], _mm256_sub_ps(in, old)), previous);
        previous = old;
        in = s.y[j];
    }
    third = _mm256_castps256_ps128(in);
    return _mm256_extractf128_ps(in, 1);
}

// Section 6's outputs of two vectors in turn, `earlier` the one before the
// first: the two undivided results (left, right, left, right), each the
// even branch plus the odd branch one vector earlier, as VectorStage::run
// adds them.
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m128 twoResults(__m128 earlier, __m128 first, __m128 second) noexcept
{
    return _mm_add_ps(_mm_movelh_ps(first, second), _mm_shuffle_ps(earlier, first, _MM_SHUFFLE(3, 2, 3, 2)));
}

// Sections 4-6 of the last kLag vectors, as VectorStage::run; stores the
// memories and answers section 6's outputs of them in out.
[[gnu::target("avx")]] inline void endSkewed(SkewedStage& s, HalfBandState& state, __m128 out[kLag]) noexcept
{
    __m128 c[3];
    __m128 y[3];
    for (int j = 0; j < 3; ++j) {
        c[j] = _mm256_extractf128_ps(s.c[j], 1);
        y[j] = _mm256_extractf128_ps(s.y[j], 1);
    }
    __m128 x1 = _mm256_extractf128_ps(s.previous, 1);
    for (int v = 0; v < kLag; ++v)
        out[v] = threeSections(c, y, x1, s.third[v]);
    for (int j = 0; j < 3; ++j) {
        _mm_store_ps(state.sectionOutput[j].lane, VectorStage::flush(_mm256_castps256_ps128(s.y[j])));
        _mm_store_ps(state.sectionOutput[j + 3].lane, VectorStage::flush(y[j]));
    }
    _mm_store_ps(state.previousInput.lane, VectorStage::flush(_mm256_castps256_ps128(s.previous)));
}

// The skewed form takes calls of a multiple of four vectors, at least eight.
bool skewable(int vectors) noexcept
{
    return Vindrel_OscKernels::pairedOscillators() && vectors >= 2 * kLag && vectors % 4 == 0;
}

// Section 6's outputs of group g's four vectors to the sink as results.
template <class Sink>
[[gnu::target("avx")]] [[gnu::always_inline]] inline void groupResults(SkewedStage& s, int group, const __m128 out[4],
                                                                       Sink& sink) noexcept
{
    const __m128 ab = twoResults(s.lastOutput, out[0], out[1]);
    const __m128 cd = twoResults(out[1], out[2], out[3]);
    s.lastOutput = out[3];
    sink(group, ab, cd);
}

// The whole stage over `vectors` vectors (skewable): sink(g, ab, cd) takes
// the undivided results of vectors 4g to 4g + 3, two to a vector (left,
// right, left, right). Vectors 4g + 4 to 4g + 7 are read before group g
// goes to the sink, so a sink packing in place stays behind the reading.
template <class Sink>
[[gnu::target("avx")]] [[gnu::always_inline]] inline void runSkewed(const float* buffer, int vectors,
                                                                    HalfBandState& state, Sink&& sink) noexcept
{
    SkewedStage stage;
    beginSkewed(stage, state, buffer);
    int group = 0;
    for (int v = kLag; v < vectors; v += 4, ++group) {
        const float* next = buffer + 4 * v;
        __m128 out[4];
        out[0] = runSkewedSections(stage, _mm_load_ps(next), stage.third[0]);
        out[1] = runSkewedSections(stage, _mm_load_ps(next + 4), stage.third[1]);
        out[2] = runSkewedSections(stage, _mm_load_ps(next + 8), stage.third[2]);
        out[3] = runSkewedSections(stage, _mm_load_ps(next + 12), stage.third[3]);
        groupResults(stage, group, out, sink);
    }
    __m128 out[kLag];
    endSkewed(stage, state, out);
    groupResults(stage, group, out, sink);
}

// stageToOutputs in the skewed form (skewable counts). The scale is
// 1 / kFactor, a constant the loop reads from memory rather than a register
// it would spill.
template <int kFactor>
[[gnu::target("avx")]] void skewedToOutputs(float* left, float* right, const float* buffer, int count,
                                            HalfBandState& state) noexcept
{
    const __m128 gain = _mm_set1_ps(1.0f / static_cast<float>(kFactor));
    runSkewed(buffer, count, state, [&](int group, __m128 ab, __m128 cd) {
        _mm_storeu_ps(left + 4 * group, _mm_mul_ps(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)), gain));
        _mm_storeu_ps(right + 4 * group, _mm_mul_ps(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1)), gain));
    });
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

// Whether `floats` values of the 16-byte aligned buffer are all zero.
bool silentBuffer(const float* buffer, int floats) noexcept
{
    __m128 any = _mm_setzero_ps();
    for (int i = 0; i < floats; i += 4)
        any = _mm_or_ps(any, _mm_cmpneq_ps(_mm_load_ps(buffer + i), _mm_setzero_ps()));
    return _mm_movemask_ps(any) == 0;
}

// Whether every memory is +0 or -0: the bits but the signs, ORed together,
// are all clear. (The memories are never subnormal, every call flushes them,
// so a processor treating those as 0 would find the same.)
bool restingState(const HalfBandState& state) noexcept
{
    __m128i any = _mm_load_si128(reinterpret_cast<const __m128i*>(state.previousInput.lane));
    for (const AM_Float4& section : state.sectionOutput)
        any = _mm_or_si128(any, _mm_load_si128(reinterpret_cast<const __m128i*>(section.lane)));
    any = _mm_slli_epi32(any, 1);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xffff;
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
