#pragma once
// HalfBandSkewed: the skewed 2:1 stage of HalfBandResampler in pieces, for
// the decimator itself and for a caller that runs one stream's stage beside
// a recurrence of its own (the delay's line filters), so that the two chains
// overlap instead of running one after the other.
//
// Design note:
// - One stream's stage in eight lanes, skewed in time: the low half runs
//   sections 1-3 on vector t while the high half runs sections 4-6 on vector
//   t - 4, so a vector costs three section steps of eight lanes instead of
//   six of four. The high half reads section 3's output of four vectors
//   before, not of the one just before: one register holds both halves, and
//   a lag of one would chain the three sections of every vector to those of
//   the next (nine operations a vector on the critical path) where each
//   section's own recurrence (three operations) is all a vector must wait
//   for. Each lane does the four-lane stage's operations in its order (AVX's
//   128-bit halves work on their own here), so the samples and states are
//   the same bits.
// - A run: begin (sections 1-3 of the first four vectors), one group per
//   further four vectors, finish (sections 4-6 of the last four, the
//   memories stored and flushed). Only on processors with AVX, for a multiple
//   of four vectors, at least eight.
// - Threads: none of its own; [audio] as the decimator.

#include "AudioModulesFrame/AM_SharedTables.h"
#include "product/AM_HalfBandResampler.h"

#include <immintrin.h>

namespace HalfBandSkewed {

// The steep 12th-order pair of the shared table: sections 1 to 6 of both branches.
inline constexpr int kFirstCoefficient = 8;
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

inline constexpr int kLag = 4;

// The coefficients in eight lanes, as the eight-lane stages hold them.
struct alignas(32) Float8 {
    float lane[8];
};

// Section j in the low half and j + 3 in the high one.
constexpr Float8 skewedLanes(int j)
{
    Float8 v{};
    for (int i = 0; i < 4; ++i) {
        v.lane[i] = HalfBandCoefficients[kFirstCoefficient + j].lane[i];
        v.lane[4 + i] = HalfBandCoefficients[kFirstCoefficient + j + 3].lane[i];
    }
    return v;
}
inline constexpr Float8 kSkewedCoefficients[3] = {skewedLanes(0), skewedLanes(1), skewedLanes(2)};

// State lanes below kStateFloor in magnitude set to zero.
inline __m128 flushState(__m128 v) noexcept
{
    const __m128 magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    return _mm_and_ps(v, _mm_cmpge_ps(magnitude, _mm_set1_ps(HalfBandResampler::kStateFloor)));
}

// Whether `floats` values of the 16-byte aligned buffer are all zero.
inline bool silentBuffer(const float* buffer, int floats) noexcept
{
    __m128 any = _mm_setzero_ps();
    for (int i = 0; i < floats; i += 4)
        any = _mm_or_ps(any, _mm_cmpneq_ps(_mm_load_ps(buffer + i), _mm_setzero_ps()));
    return _mm_movemask_ps(any) == 0;
}

// Whether every memory is +0 or -0: the bits but the signs, ORed together,
// are all clear. (The memories are never subnormal, every call flushes them,
// so a processor treating those as 0 would find the same.)
inline bool restingState(const HalfBandState& state) noexcept
{
    __m128i any = _mm_load_si128(reinterpret_cast<const __m128i*>(state.previousInput.lane));
    for (const AM_Float4& section : state.sectionOutput)
        any = _mm_or_si128(any, _mm_load_si128(reinterpret_cast<const __m128i*>(section.lane)));
    any = _mm_slli_epi32(any, 1);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xffff;
}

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

// Three sections of the four-lane stage on the input vector `in`: c their
// coefficients, y their last outputs and x1 the last input, both moved on;
// answers the third section's output.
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

// Sections 1-3 of the first kLag vectors of the buffer, then the skewed
// memories around them.
[[gnu::target("avx")]] [[gnu::always_inline]] inline void begin(SkewedStage& s, const HalfBandState& state,
                                                                const float* buffer) noexcept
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
// one (lanes 0 and 1 the even branch, 2 and 3 the odd one). With
// kCoefficientsFromMemory each multiply takes its coefficients from the
// table (an operand, no instruction of its own), for a caller whose own
// recurrence beside the stage wants the three registers s.c would hold.
template <bool kCoefficientsFromMemory = false>
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m128 runSections(SkewedStage& s, __m128 x,
                                                                        __m128& third) noexcept
{
    const float* table = kSkewedCoefficients[0].lane;
    if constexpr (kCoefficientsFromMemory)
        asm("" : "+r"(table));  // the table's address unknown here: its loads are not hoisted into registers
    __m256 in = halves(x, third);
    __m256 previous = s.previous;
    s.previous = in;
    for (int j = 0; j < 3; ++j) {
        const __m256 old = s.y[j];
        const __m256 c = kCoefficientsFromMemory ? _mm256_load_ps(table + 8 * j) : s.c[j];
        s.y[j] = _mm256_add_ps(_mm256_mul_ps(c, _mm256_sub_ps(in, old)), previous);
        previous = old;
        in = s.y[j];
    }
    third = _mm256_castps256_ps128(in);
    return _mm256_extractf128_ps(in, 1);
}

// Section 6's outputs of two vectors in turn, `earlier` the one before the
// first: the two undivided results (left, right, left, right), each the
// even branch plus the odd branch one vector earlier, as the four-lane stage
// adds them.
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m128 twoResults(__m128 earlier, __m128 first,
                                                                       __m128 second) noexcept
{
    return _mm_add_ps(_mm_movelh_ps(first, second), _mm_shuffle_ps(earlier, first, _MM_SHUFFLE(3, 2, 3, 2)));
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

// Vectors 4g + 4 to 4g + 7 of the buffer in, group g's results to the sink:
// vectors 4g + 4 to 4g + 7 are read before group g goes to the sink, so a
// sink packing in place stays behind the reading.
template <bool kCoefficientsFromMemory = false, class Sink>
[[gnu::target("avx")]] [[gnu::always_inline]] inline void runGroup(SkewedStage& s, const float* buffer, int group,
                                                                   Sink& sink) noexcept
{
    const float* next = buffer + 16 * group + 4 * kLag;
    __m128 out[4];
    out[0] = runSections<kCoefficientsFromMemory>(s, _mm_load_ps(next), s.third[0]);
    out[1] = runSections<kCoefficientsFromMemory>(s, _mm_load_ps(next + 4), s.third[1]);
    out[2] = runSections<kCoefficientsFromMemory>(s, _mm_load_ps(next + 8), s.third[2]);
    out[3] = runSections<kCoefficientsFromMemory>(s, _mm_load_ps(next + 12), s.third[3]);
    groupResults(s, group, out, sink);
}

// Sections 4-6 of the last kLag vectors, their results (group `group`, the
// last) to the sink; stores the memories.
template <class Sink>
[[gnu::target("avx")]] [[gnu::always_inline]] inline void finish(SkewedStage& s, HalfBandState& state, int group,
                                                                 Sink& sink) noexcept
{
    __m128 c[3];
    __m128 y[3];
    for (int j = 0; j < 3; ++j) {
        c[j] = _mm256_extractf128_ps(s.c[j], 1);
        y[j] = _mm256_extractf128_ps(s.y[j], 1);
    }
    __m128 x1 = _mm256_extractf128_ps(s.previous, 1);
    __m128 out[kLag];
    for (int v = 0; v < kLag; ++v)
        out[v] = threeSections(c, y, x1, s.third[v]);
    for (int j = 0; j < 3; ++j) {
        _mm_store_ps(state.sectionOutput[j].lane, flushState(_mm256_castps256_ps128(s.y[j])));
        _mm_store_ps(state.sectionOutput[j + 3].lane, flushState(y[j]));
    }
    _mm_store_ps(state.previousInput.lane, flushState(_mm256_castps256_ps128(s.previous)));
    groupResults(s, group, out, sink);
}

// A sink writing lanes 0 and 1 of each result over kFactor to left[i] and right[i].
template <int kFactor>
struct OutputSink {
    float* left;
    float* right;

    [[gnu::target("avx")]] [[gnu::always_inline]] inline void operator()(int group, __m128 ab, __m128 cd) const noexcept
    {
        const __m128 gain = _mm_set1_ps(1.0f / static_cast<float>(kFactor));
        _mm_storeu_ps(left + 4 * group, _mm_mul_ps(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)), gain));
        _mm_storeu_ps(right + 4 * group, _mm_mul_ps(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1)), gain));
    }
};

} // namespace HalfBandSkewed
