#include "product/Lumo_Delay.h"

#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "product/AM_HalfBandSkewed.h"
#include "product/Vindrel_OscKernels.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>

static_assert(sizeof(Lumo_DelayVoice) <= Lumo_Delay::kVoiceDataBytes, "the voice record fits its reported size");
static_assert(Lumo_Delay::kParameterCount * sizeof(float) < Lumo_Delay::kGlobalDataBytes,
              "11 values and a spare float");
static_assert((Lumo_Delay::kLineFrames & (Lumo_Delay::kLineFrames - 1)) == 0, "the line length is a power of two");

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
// The rate at which the wow's depth in line frames and the low-pass fade are given.
constexpr float kWowReferenceRate = 48000.0f;
constexpr double kFilterReferenceRate = 48000.0;
// The longest position whose four samples lie within the line.
constexpr double kLongestRead = Lumo_Delay::kLineFrames - 2;

// The interpolator is the two-stage sibling of the decimator: the first two
// vectors of the shared half-band table.
static_assert(HalfBandCoefficients[0].lane[0] == 0.12073212f && HalfBandCoefficients[0].lane[2] == 0.39036217f &&
                  HalfBandCoefficients[1].lane[0] == 0.66320205f && HalfBandCoefficients[1].lane[2] == 0.89078683f,
              "the interpolator's allpass coefficients");

float flushTiny(float value) noexcept
{
    return std::fabs(value) >= Lumo_Delay::kStateFloor ? value : 0.0f;
}

__m128 flushTiny(__m128 value) noexcept
{
    const __m128 magnitude = _mm_and_ps(value, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    return _mm_and_ps(value, _mm_cmpge_ps(magnitude, _mm_set1_ps(Lumo_Delay::kStateFloor)));
}

// Clamps a tap target to [1, kMaxTapPosition]; a NaN (a tempo of 0 or less
// from a misbehaving host) ends at the longest position.
float limitTap(float position) noexcept
{
    position = position < Lumo_Delay::kMaxTapPosition ? position : Lumo_Delay::kMaxTapPosition;
    return position > 1.0f ? position : 1.0f;
}

// A side tap's target: its delay in line frames moved by the wow's sine at
// `phase` (the right tap's phase runs 0.66 ahead).
float sideTarget(float frames, float depth, float phase) noexcept
{
    return limitTap(frames + 150.0f * depth * std::sin(kTwoPi * phase));
}

// The side taps' positions from the targets a call without the sides left
// pending: that call's glide ended on them.
void settleSideTaps(Lumo_DelayVoice& voice) noexcept
{
    Lumo_DelayVoice::DeferredSides& sides = voice.deferredSides;
    if (sides.pending == 0)
        return;
    voice.position[Lumo_Delay::kLeftTap] = sideTarget(sides.frames[0], sides.depth, sides.phase);
    voice.position[Lumo_Delay::kRightTap] = sideTarget(sides.frames[1], sides.depth, sides.phase + 0.66f);
    sides.pending = 0;
}

// The low-pass pole above LP 75. The fade scales the pole by 4 (1 - lp),
// and a scaled pole is a different filter at every rate (at LP 90 the
// 48 kHz filter takes 0.85 dB off 16 kHz, the same recipe at 176.4 kHz
// 0.2 dB). So the fade is done at 48 kHz, g48 = 4 (1 - lp) p48, and the pole
// at this rate is the one whose loss at twice lowPassHz, where the unfaded
// pole halves the power, is that of g48: a one-pole g loses
// 1 + 2 (b - 1) g / (1 - g)^2 in power there, b = 2 - cos w as for p. At
// 48 kHz that is g48 itself; at LP 100 it is 0 at every rate.
float fadedLowPass(float lowPass, float lowPassHz, float b) noexcept
{
    const double w48 = std::min(std::numbers::pi, 2.0 * std::numbers::pi * lowPassHz / kFilterReferenceRate);
    const double b48 = 2.0 - std::cos(w48);
    const double g48 = 4.0 * (1.0 - lowPass) * (b48 - std::sqrt(b48 * b48 - 1.0));
    if (!(g48 > 0.0))
        return 0.0f;  // LP 100 (and anything past it): open
    const double loss = 2.0 * (b48 - 1.0) * g48 / ((1.0 - g48) * (1.0 - g48));
    // g / (1 - g)^2 = q: the root below 1 of q g^2 - (2q + 1) g + q = 0.
    const double q = loss / (2.0 * (static_cast<double>(b) - 1.0));
    return static_cast<float>(2.0 * q / (2.0 * q + 1.0 + std::sqrt(4.0 * q + 1.0)));
}

// Whether every value whose bits were ORed into `bits` is 0 or -0.
inline bool zeroBits(__m128 bits) noexcept
{
    const __m128i magnitude = _mm_slli_epi32(_mm_castps_si128(bits), 1);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(magnitude, _mm_setzero_si128())) == 0xffff;
}

// Upsampling to the line rate: each input frame (L, R, L, R) through two
// first-order allpass stages per branch; lanes 0-1 become line frame 2k,
// lanes 2-3 line frame 2k + 1. Answers whether every input sample was 0 or
// -0, as silentInput would.
[[gnu::always_inline]] inline bool interpolate(Lumo_DelayVoice& voice, const float* left, const float* right,
                                               int frames) noexcept
{
    const __m128 c1 = _mm_load_ps(HalfBandCoefficients[0].lane);
    const __m128 c2 = _mm_load_ps(HalfBandCoefficients[1].lane);
    __m128 m0 = _mm_load_ps(voice.interpolator[0].lane);
    __m128 m1 = _mm_load_ps(voice.interpolator[1].lane);
    __m128 m2 = _mm_load_ps(voice.interpolator[2].lane);
    float* work = voice.work[0].lane;
    auto step = [&](__m128 x, int k) {
        const __m128 r = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, m1), c1), m0);
        m0 = x;
        const __m128 z = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(r, m2), c2), m1);
        m2 = z;
        m1 = r;
        _mm_store_ps(work + 4 * k, z);
    };
    // Four frames' inputs at a time: (L, R, L, R) of each by two unpacks and a duplicate.
    __m128 bits = _mm_setzero_ps();
    int k = 0;
    for (; k + 4 <= frames; k += 4) {
        const __m128 l = _mm_loadu_ps(left + k);
        const __m128 r = _mm_loadu_ps(right + k);
        bits = _mm_or_ps(bits, _mm_or_ps(l, r));
        const __m128 low = _mm_unpacklo_ps(l, r);
        const __m128 high = _mm_unpackhi_ps(l, r);
        step(_mm_movelh_ps(low, low), k);
        step(_mm_movehl_ps(low, low), k + 1);
        step(_mm_movelh_ps(high, high), k + 2);
        step(_mm_movehl_ps(high, high), k + 3);
    }
    for (; k < frames; ++k) {
        const __m128 pair = _mm_unpacklo_ps(_mm_load_ss(left + k), _mm_load_ss(right + k));
        bits = _mm_or_ps(bits, pair);
        step(_mm_movelh_ps(pair, pair), k);
    }
    _mm_store_ps(voice.interpolator[0].lane, flushTiny(m0));
    _mm_store_ps(voice.interpolator[1].lane, flushTiny(m1));
    _mm_store_ps(voice.interpolator[2].lane, flushTiny(m2));
    return zeroBits(bits);
}

// A tap at position P reads between the samples P + 1 and P + 2 line frames
// back, by a four-point cubic (Catmull-Rom) over the samples P to P + 3 back.
// A two-point linear read would lose up to 0.9 dB at 16 kHz at a line rate
// of 88.2 kHz and almost nothing at 352.8 kHz whenever the wow moves the
// taps, so the echoes' top octave would depend on the sample rate; the cubic
// keeps that loss under 0.2 dB at every rate. Position 1 and up never reads
// the frame about to be written; past kLongestRead the fourth sample would
// wrap round to the newest one, so a tap at the limit (262,143) reads one
// line frame nearer.
//
// The three taps are read together, one lane each (lane 3 unused): each
// tap's four samples (oldest first) come in one load unless they straddle
// the line's end, and a transpose gives the vectors of the oldest, the next,
// ... the newest samples of the three taps.
struct TapSamples {
    __m128 samples;  // oldest, P + 2, P + 1, newest (P frames back)
    float fraction;
};

inline TapSamples fetchTap(const float* data, uint32_t writeIndex, uint32_t mask, double position) noexcept
{
    position = std::min(position, kLongestRead);
    const auto whole = static_cast<int32_t>(position);
    const auto fraction = static_cast<float>(position - static_cast<double>(whole));
    const uint32_t first = (writeIndex - static_cast<uint32_t>(whole) - 3u) & mask;
    const __m128 samples = first <= mask - 3u ? _mm_loadu_ps(data + first)
                                              : _mm_setr_ps(data[first], data[(first + 1u) & mask],
                                                            data[(first + 2u) & mask], data[(first + 3u) & mask]);
    return {samples, fraction};
}

// The four-point cubic over the samples older, s1, s0, newer (oldest
// first) at fraction f past s0, lane by lane.
inline __m128 cubicOf(__m128 older, __m128 s1, __m128 s0, __m128 newer, __m128 f) noexcept
{
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 slope = _mm_mul_ps(half, _mm_sub_ps(s1, newer));
    const __m128 curve = _mm_sub_ps(
        _mm_add_ps(_mm_sub_ps(newer, _mm_mul_ps(_mm_set1_ps(2.5f), s0)), _mm_mul_ps(_mm_set1_ps(2.0f), s1)),
        _mm_mul_ps(half, older));
    const __m128 kink =
        _mm_add_ps(_mm_mul_ps(half, _mm_sub_ps(older, newer)), _mm_mul_ps(_mm_set1_ps(1.5f), _mm_sub_ps(s0, s1)));
    const __m128 cubic = _mm_add_ps(curve, _mm_mul_ps(f, kink));
    return _mm_add_ps(s0, _mm_mul_ps(f, _mm_add_ps(slope, _mm_mul_ps(f, cubic))));
}

// The cubic of the three taps: lanes 0, 1, 2 are the left, centre and right tap.
inline __m128 readTaps(const float* data, uint32_t writeIndex, uint32_t mask, double left, double center,
                       double right) noexcept
{
    const TapSamples l = fetchTap(data, writeIndex, mask, left);
    const TapSamples c = fetchTap(data, writeIndex, mask, center);
    const TapSamples r = fetchTap(data, writeIndex, mask, right);
    __m128 older = l.samples;
    __m128 s1 = c.samples;
    __m128 s0 = r.samples;
    __m128 newer = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(older, s1, s0, newer);
    const __m128 f = _mm_setr_ps(l.fraction, c.fraction, r.fraction, 0.0f);
    return cubicOf(older, s1, s0, newer, f);
}

// The centre tap alone, by readTaps' operations on its lane (the same
// rounding: the sides are not heard when the side level is 0).
inline float readCenterTap(const float* data, uint32_t writeIndex, uint32_t mask, double center) noexcept
{
    const TapSamples c = fetchTap(data, writeIndex, mask, center);
    alignas(16) float lane[4];
    _mm_store_ps(lane, c.samples);
    const float older = lane[0];
    const float s1 = lane[1];
    const float s0 = lane[2];
    const float newer = lane[3];
    const float f = c.fraction;
    const float slope = 0.5f * (s1 - newer);
    const float curve = ((newer - 2.5f * s0) + 2.0f * s1) - 0.5f * older;
    const float kink = 0.5f * (older - newer) + 1.5f * (s0 - s1);
    const float cubic = curve + f * kink;
    return s0 + f * (slope + f * cubic);
}

// A tap's glide over one call: frame i (0 .. N - 1) reads at start + (i + 1)
// step, in double precision. Summed in single precision frame by frame, the
// wow's steps (a few thousandths of a line frame) fell below half the float
// spacing of a position as soon as the positions grew with the rate (1/64
// line frame at 176.4 kHz), so a tap stood still and then jumped, and the
// repeats came out louder by up to 0.15 dB a pass.
struct TapGlide {
    double start;
    double step;

    TapGlide(float position, float target, int lineFrames) noexcept
        : start(position), step((static_cast<double>(target) - position) / lineFrames)
    {
    }
    double at(int frame) const noexcept { return start + step * (frame + 1); }
};

struct FeedChain;

// The mix and the filtered write of one line frame, given its tap values.
struct LineWriter {
    float* work;
    float* data;
    uint32_t mask;
    uint32_t w;
    float dryLevel;
    float sideLevel;
    float centerMix;
    float feedback;
    float g;
    float a;
    float d;
    float lowPass;
    float highPassIn;
    float highPassOut;
    float peak = 0.0f;

    void frame(int i, float tapLeft, float tapCenter, float tapRight) noexcept
    {
        float* pair = work + 2 * i;
        const float xLeft = pair[0];
        const float xRight = pair[1];
        pair[0] = dryLevel * xLeft + sideLevel * tapLeft + centerMix * tapCenter;
        pair[1] = dryLevel * xRight + sideLevel * tapRight + centerMix * tapCenter;
        feed(Lumo_Delay::kMixLevel * (xLeft + xRight) + feedback * tapCenter);
    }

    // One-pole low-pass, then a bilinear one-pole high-pass, into the line.
    void feed(float u) noexcept
    {
        lowPass = u + g * (lowPass - u);
        const float y = flushTiny(a * (lowPass - highPassIn) + d * highPassOut);
        highPassIn = lowPass;
        highPassOut = y;
        peak = std::max(peak, std::fabs(y));
        data[w] = y;
        w = (w + 1u) & mask;
    }

    // feed over a run (count a multiple of 4, at most kMaxLineFrames).
    [[gnu::always_inline]] inline void feedRun(const float* u, int count) noexcept;
    // feedRun beside the decimation of the work buffer's count / 2 vectors
    // (count a multiple of 8, at least 16) into `out`, HalfBandResampler's
    // skewed stage: two recurrences that do not wait on each other.
    [[gnu::target("avx")]] inline void feedRunDecimating(
        const float* u, int count, HalfBandSkewed::OutputSink<2> out, HalfBandState& state) noexcept;

private:
    struct Run;
    [[gnu::always_inline]] inline void settleRun(const float* u, int count, const Run& run,
                                                 const FeedChain& chain) noexcept;
};

// The most line frames of one call (four chunks at twice the rate).
constexpr int kMaxLineFrames = 2 * 64;

// Whether any of the run's values (count a multiple of 4) is one that
// flushTiny changes: below kStateFloor in magnitude (NaN too) but not +0.
// Out of line: holdsTiny asks it rarely, and inlined it would keep the run's
// values in registers (spilled) for it.
[[gnu::noinline]] bool anyTiny(const float* values, int count) noexcept
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 tiny = _mm_setzero_ps();
    for (int i = 0; i < count; i += 4) {
        const __m128 value = _mm_loadu_ps(values + i);
        const __m128 below = _mm_cmpnge_ps(_mm_and_ps(value, magnitude), _mm_set1_ps(Lumo_Delay::kStateFloor));
        const __m128 plusZero = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(value), _mm_setzero_si128()));
        tiny = _mm_or_ps(tiny, _mm_andnot_ps(plusZero, below));
    }
    return _mm_movemask_ps(tiny) != 0;
}

// anyTiny, and if it finds none, `peak` becomes the largest of its
// magnitude and the run's, in the same pass: a run with no value below the
// floor (the common one) holds none; one with some (+0 may be all of them)
// is asked again by anyTiny.
bool holdsTiny(const float* values, int count, float& peak) noexcept
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 below = _mm_setzero_ps();
    __m128 loudest = _mm_set1_ps(peak);
    for (int i = 0; i < count; i += 4) {
        const __m128 size = _mm_and_ps(_mm_loadu_ps(values + i), magnitude);
        below = _mm_or_ps(below, _mm_cmpnge_ps(size, _mm_set1_ps(Lumo_Delay::kStateFloor)));
        loudest = _mm_max_ps(loudest, size);
    }
    if (_mm_movemask_ps(below) != 0 && anyTiny(values, count))
        return true;
    loudest = _mm_max_ps(loudest, _mm_movehl_ps(loudest, loudest));
    peak = _mm_cvtss_f32(_mm_max_ss(loudest, _mm_shuffle_ps(loudest, loudest, _MM_SHUFFLE(1, 1, 1, 1))));
    return false;
}

// The line's filters over a run by feed's operations, their memories in
// registers, four frames at a time: the outputs go out as one vector, which
// the checks after the run read back whole (four single stores would not
// forward to them).
struct FeedChain {
    float g;
    float a;
    float d;
    float lowPass;
    float highPassIn;
    float highPassOut;

    [[gnu::always_inline]] inline void four(const float* u, float* out, int i) noexcept
    {
        float y[4];
        for (int k = 0; k < 4; ++k) {
            const float next = u[i + k] + g * (lowPass - u[i + k]);
            highPassOut = a * (next - highPassIn) + d * highPassOut;
            lowPass = next;
            highPassIn = next;
            y[k] = highPassOut;
        }
        _mm_storeu_ps(out + i, _mm_setr_ps(y[0], y[1], y[2], y[3]));
    }
};

// Where a run's outputs go: the line, or a spare block where the run wraps
// round the line's end.
struct LineWriter::Run {
    alignas(16) float spare[kMaxLineFrames];
    bool wraps;
    float* out;

    Run(const LineWriter& writer, int count) noexcept
        : wraps(writer.w + static_cast<uint32_t>(count) > writer.mask + 1u), out(wraps ? spare : writer.data + writer.w)
    {
    }
};

// feed over a run, the same bits, with the flush and the peak taken out of
// the frame loop: the flush is the identity on a run whose every output is
// +0 or at least kStateFloor in magnitude, so the run is filtered without
// it and checked once; a run with any other output (a tail fading through
// the floor, a NaN) is fed again frame by frame from where it began.
inline void LineWriter::feedRun(const float* u, int count) noexcept
{
    Run run(*this, count);
    FeedChain chain{g, a, d, lowPass, highPassIn, highPassOut};
#pragma GCC unroll 8
    for (int i = 0; i < count; i += 4)
        chain.four(u, run.out, i);
    settleRun(u, count, run, chain);
}

// The decimator's groups of four vectors between the filters' runs of eight
// frames, each no longer than the other chain, so the processor always has
// the two at hand. The groups take their coefficients from memory: the
// registers go to the two chains' memories (fewer of those spilled a group).
[[gnu::target("avx")]] inline void LineWriter::feedRunDecimating(const float* u, int count,
                                                                 HalfBandSkewed::OutputSink<2> out,
                                                                 HalfBandState& state) noexcept
{
    Run run(*this, count);
    FeedChain chain{g, a, d, lowPass, highPassIn, highPassOut};
    HalfBandSkewed::SkewedStage stage;
    HalfBandSkewed::begin(stage, state, work);
    chain.four(u, run.out, 0);
    chain.four(u, run.out, 4);
    int group = 0;
    for (; 8 * group + 8 < count; ++group) {
        HalfBandSkewed::runGroup<true>(stage, work, group, out);
        chain.four(u, run.out, 8 * group + 8);
        chain.four(u, run.out, 8 * group + 12);
    }
    HalfBandSkewed::finish(stage, state, group, out);
    settleRun(u, count, run, chain);
}

// The checks, the copy and the memories after a run's filters.
inline void LineWriter::settleRun(const float* u, int count, const Run& run, const FeedChain& chain) noexcept
{
    if (holdsTiny(run.out, count, peak)) {
        for (int i = 0; i < count; ++i)
            feed(u[i]);
        return;
    }
    if (run.wraps) {
        const uint32_t first = mask + 1u - w;
        std::memcpy(data + w, run.spare, first * sizeof(float));
        std::memcpy(data, run.spare + first, (static_cast<uint32_t>(count) - first) * sizeof(float));
    }
    lowPass = chain.lowPass;
    highPassIn = chain.highPassIn;
    highPassOut = chain.highPassOut;
    w = (w + static_cast<uint32_t>(count)) & mask;
}

// Whether every read of the tap over the call comes before any frame the
// call writes: the window P..P + 3 back never reaches a frame written
// earlier in the call (P at least lineFrames) nor wraps round to one (P at
// most the line size - 3). The glide is monotonic, so its ends decide.
bool readsPrecedeWrites(const TapGlide& glide, int lineFrames) noexcept
{
    const double lowest = std::min(glide.at(0), glide.at(lineFrames - 1));
    const double highest = std::max(glide.at(0), glide.at(lineFrames - 1));
    return lowest >= lineFrames && highest < static_cast<double>(Lumo_Delay::kLineFrames - 2);
}

// One tap's cubic at four line frames from i on (frame numbers plus one in
// lowFrames and highFrames, as TapGlide::at takes them), by readTaps'
// operations on each lane; only where readsPrecedeWrites holds, so the line
// is read as it stands before the call. Four frames of one whole position
// read four overlapping windows: the oldest samples of the four are one
// load, the next ones the load one frame on, and so on.
inline void tapGroup(const float* data, uint32_t writeIndex, uint32_t mask, __m128d start, __m128d step,
                     __m128d lowFrames, __m128d highFrames, int i, float* out) noexcept
{
    const __m128d low = _mm_add_pd(start, _mm_mul_pd(step, lowFrames));
    const __m128d high = _mm_add_pd(start, _mm_mul_pd(step, highFrames));
    const __m128i wholeLow = _mm_cvttpd_epi32(low);
    const __m128i wholeHigh = _mm_cvttpd_epi32(high);
    const __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(low, _mm_cvtepi32_pd(wholeLow))),
                                   _mm_cvtpd_ps(_mm_sub_pd(high, _mm_cvtepi32_pd(wholeHigh))));
    alignas(16) int32_t whole[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(whole), _mm_unpacklo_epi64(wholeLow, wholeHigh));
    const uint32_t first = (writeIndex + static_cast<uint32_t>(i) - static_cast<uint32_t>(whole[0]) - 3u) & mask;
    __m128 older;
    __m128 s1;
    __m128 s0;
    __m128 newer;
    if (whole[0] == whole[3] && first <= mask - 6u) {
        older = _mm_loadu_ps(data + first);
        s1 = _mm_loadu_ps(data + first + 1);
        s0 = _mm_loadu_ps(data + first + 2);
        newer = _mm_loadu_ps(data + first + 3);
    } else {
        __m128 window[4];
        for (int m = 0; m < 4; ++m)
            window[m] = fetchTap(data, (writeIndex + static_cast<uint32_t>(i + m)) & mask, mask, whole[m]).samples;
        older = window[0];
        s1 = window[1];
        s0 = window[2];
        newer = window[3];
        _MM_TRANSPOSE4_PS(older, s1, s0, newer);
    }
    _mm_storeu_ps(out + i, cubicOf(older, s1, s0, newer, f));
}

// One tap's cubic over a whole call, four line frames to a vector.
void readTapRun(const float* data, uint32_t writeIndex, uint32_t mask, const TapGlide& glide, int lineFrames,
                float* out) noexcept
{
    const __m128d start = _mm_set1_pd(glide.start);
    const __m128d step = _mm_set1_pd(glide.step);
    __m128d lowFrames = _mm_setr_pd(1.0, 2.0);
    __m128d highFrames = _mm_setr_pd(3.0, 4.0);
    const __m128d four = _mm_set1_pd(4.0);
    for (int i = 0; i < lineFrames; i += 4) {
        tapGroup(data, writeIndex, mask, start, step, lowFrames, highFrames, i, out);
        lowFrames = _mm_add_pd(lowFrames, four);
        highFrames = _mm_add_pd(highFrames, four);
    }
}

// cubicOf in eight lanes.
[[gnu::target("avx")]] inline __m256 cubicOf8(__m256 older, __m256 s1, __m256 s0, __m256 newer, __m256 f) noexcept
{
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 slope = _mm256_mul_ps(half, _mm256_sub_ps(s1, newer));
    const __m256 curve = _mm256_sub_ps(
        _mm256_add_ps(_mm256_sub_ps(newer, _mm256_mul_ps(_mm256_set1_ps(2.5f), s0)), _mm256_mul_ps(_mm256_set1_ps(2.0f), s1)),
        _mm256_mul_ps(half, older));
    const __m256 kink = _mm256_add_ps(_mm256_mul_ps(half, _mm256_sub_ps(older, newer)),
                                      _mm256_mul_ps(_mm256_set1_ps(1.5f), _mm256_sub_ps(s0, s1)));
    const __m256 cubic = _mm256_add_ps(curve, _mm256_mul_ps(f, kink));
    return _mm256_add_ps(s0, _mm256_mul_ps(f, _mm256_add_ps(slope, _mm256_mul_ps(f, cubic))));
}

// The cubic of eight frames whose positions low (frames 1-4 of the group)
// and high (5-8) all lie between whole and whole + 1, over the windows from
// `window` on (one a frame).
[[gnu::target("avx")]] inline __m256 wholeGroup(const float* window, __m256d low, __m256d high, __m256d whole) noexcept
{
    const __m256 f = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_sub_pd(low, whole))),
                                          _mm256_cvtpd_ps(_mm256_sub_pd(high, whole)), 1);
    return cubicOf8(_mm256_loadu_ps(window), _mm256_loadu_ps(window + 1), _mm256_loadu_ps(window + 2),
                    _mm256_loadu_ps(window + 3), f);
}

// readTapRun eight line frames to a vector (lineFrames a multiple of 8):
// each lane does tapGroup's operations, the same bits. The glide is
// monotonic, so a call whose first and last frames read at one whole
// position reads all its frames there, from one run of the line that does
// not reach its end: then the call is read without a check. Otherwise a
// group whose eight frames span two whole positions or the line's end is
// read as two of tapGroup's.
[[gnu::target("avx")]] inline void readTapRunWide(const float* data, uint32_t writeIndex, uint32_t mask,
                                                  const TapGlide& glide, int lineFrames, float* out) noexcept
{
    const __m256d start = _mm256_set1_pd(glide.start);
    const __m256d step = _mm256_set1_pd(glide.step);
    __m256d lowFrames = _mm256_setr_pd(1.0, 2.0, 3.0, 4.0);
    __m256d highFrames = _mm256_setr_pd(5.0, 6.0, 7.0, 8.0);
    const __m256d eight = _mm256_set1_pd(8.0);
    const auto callWhole = static_cast<int32_t>(glide.at(0));
    const uint32_t callFirst = (writeIndex - static_cast<uint32_t>(callWhole) - 3u) & mask;
    if (callWhole == static_cast<int32_t>(glide.at(lineFrames - 1)) &&
        callFirst <= mask - static_cast<uint32_t>(lineFrames + 2)) {
        const __m256d whole = _mm256_set1_pd(static_cast<double>(callWhole));
        for (int i = 0; i < lineFrames; i += 8) {
            const __m256d low = _mm256_add_pd(start, _mm256_mul_pd(step, lowFrames));
            const __m256d high = _mm256_add_pd(start, _mm256_mul_pd(step, highFrames));
            _mm256_storeu_ps(out + i, wholeGroup(data + callFirst + i, low, high, whole));
            lowFrames = _mm256_add_pd(lowFrames, eight);
            highFrames = _mm256_add_pd(highFrames, eight);
        }
        return;
    }
    for (int i = 0; i < lineFrames; i += 8) {
        const __m256d low = _mm256_add_pd(start, _mm256_mul_pd(step, lowFrames));
        const __m256d high = _mm256_add_pd(start, _mm256_mul_pd(step, highFrames));
        const __m128i wholeLow = _mm256_cvttpd_epi32(low);
        const __m128i wholeHigh = _mm256_cvttpd_epi32(high);
        const int32_t whole = _mm_cvtsi128_si32(wholeLow);
        const uint32_t first = (writeIndex + static_cast<uint32_t>(i) - static_cast<uint32_t>(whole) - 3u) & mask;
        if (whole != _mm_extract_epi32(wholeHigh, 3) || first > mask - 10u) {
            tapGroup(data, writeIndex, mask, _mm256_castpd256_pd128(start), _mm256_castpd256_pd128(step),
                     _mm256_castpd256_pd128(lowFrames), _mm256_extractf128_pd(lowFrames, 1), i, out);
            tapGroup(data, writeIndex, mask, _mm256_castpd256_pd128(start), _mm256_castpd256_pd128(step),
                     _mm256_castpd256_pd128(highFrames), _mm256_extractf128_pd(highFrames, 1), i + 4, out);
        } else {
            _mm256_storeu_ps(out + i, wholeGroup(data + first, low, high, _mm256_set1_pd(static_cast<double>(whole))));
        }
        lowFrames = _mm256_add_pd(lowFrames, eight);
        highFrames = _mm256_add_pd(highFrames, eight);
    }
}

// The eight-lane read runs where the processor path runs eight-lane kernels
// (`avx`: runLine's AVX form) and the call is whole groups of eight frames.
template <bool avx>
[[gnu::always_inline]] inline void readTapRuns(const float* data, uint32_t writeIndex, uint32_t mask,
                                               const TapGlide& glide, int lineFrames, float* out) noexcept
{
    if constexpr (avx) {
        if (lineFrames % 8 == 0) {
            readTapRunWide(data, writeIndex, mask, glide, lineFrames, out);
            return;
        }
    }
    readTapRun(data, writeIndex, mask, glide, lineFrames, out);
}

// The mix of a whole call whose taps were read ahead, four line frames at a
// time, by LineWriter::frame's operations on each lane (the sides' taps 0
// without `sides`); `feed` takes each frame's input to the line's filters.
template <bool sides>
[[gnu::always_inline]] inline void mixRun(LineWriter& writer, const float (*taps)[kMaxLineFrames], int lineFrames,
                                          float* feed) noexcept
{
    const __m128 dry = _mm_set1_ps(writer.dryLevel);
    const __m128 side = _mm_set1_ps(writer.sideLevel);
    const __m128 centerMix = _mm_set1_ps(writer.centerMix);
    const __m128 mixLevel = _mm_set1_ps(Lumo_Delay::kMixLevel);
    const __m128 feedback = _mm_set1_ps(writer.feedback);
    for (int i = 0; i < lineFrames; i += 4) {
        float* pairs = writer.work + 2 * i;
        const __m128 x0 = _mm_load_ps(pairs);
        const __m128 x1 = _mm_load_ps(pairs + 4);
        const __m128 tapLeft = sides ? _mm_load_ps(taps[0] + i) : _mm_setzero_ps();
        const __m128 tapCenter = _mm_load_ps(taps[1] + i);
        const __m128 tapRight = sides ? _mm_load_ps(taps[2] + i) : _mm_setzero_ps();
        const __m128 centre0 = _mm_unpacklo_ps(tapCenter, tapCenter);
        const __m128 centre1 = _mm_unpackhi_ps(tapCenter, tapCenter);
        _mm_store_ps(pairs, _mm_add_ps(_mm_add_ps(_mm_mul_ps(dry, x0), _mm_mul_ps(side, _mm_unpacklo_ps(tapLeft, tapRight))),
                                       _mm_mul_ps(centerMix, centre0)));
        _mm_store_ps(pairs + 4, _mm_add_ps(_mm_add_ps(_mm_mul_ps(dry, x1), _mm_mul_ps(side, _mm_unpackhi_ps(tapLeft, tapRight))),
                                           _mm_mul_ps(centerMix, centre1)));
        const __m128 xLeft = _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 xRight = _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_store_ps(feed + i, _mm_add_ps(_mm_mul_ps(mixLevel, _mm_add_ps(xLeft, xRight)), _mm_mul_ps(feedback, tapCenter)));
    }
}

// mixRun eight line frames at a time (lineFrames a multiple of 8), each
// lane by mixRun's operations. The work pairs of frames 0, 1, 4, 5 (a) and
// 2, 3, 6, 7 (b) of a group are read side by side, the order in which the
// eight-lane unpacks pair the taps; a and b also give the frames' left and
// right inputs in order.
template <bool sides>
[[gnu::target("avx")]] inline void mixRunWide(LineWriter& writer, const float (*taps)[kMaxLineFrames], int lineFrames,
                                              float* feed) noexcept
{
    const __m256 dry = _mm256_set1_ps(writer.dryLevel);
    const __m256 side = _mm256_set1_ps(writer.sideLevel);
    const __m256 centerMix = _mm256_set1_ps(writer.centerMix);
    const __m256 mixLevel = _mm256_set1_ps(Lumo_Delay::kMixLevel);
    const __m256 feedback = _mm256_set1_ps(writer.feedback);
    for (int i = 0; i < lineFrames; i += 8) {
        float* pairs = writer.work + 2 * i;
        const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(pairs)), _mm_load_ps(pairs + 8), 1);
        const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(pairs + 4)), _mm_load_ps(pairs + 12), 1);
        const __m256 tapLeft = sides ? _mm256_loadu_ps(taps[0] + i) : _mm256_setzero_ps();
        const __m256 tapCenter = _mm256_loadu_ps(taps[1] + i);
        const __m256 tapRight = sides ? _mm256_loadu_ps(taps[2] + i) : _mm256_setzero_ps();
        const __m256 mixedA =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dry, a), _mm256_mul_ps(side, _mm256_unpacklo_ps(tapLeft, tapRight))),
                          _mm256_mul_ps(centerMix, _mm256_unpacklo_ps(tapCenter, tapCenter)));
        const __m256 mixedB =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dry, b), _mm256_mul_ps(side, _mm256_unpackhi_ps(tapLeft, tapRight))),
                          _mm256_mul_ps(centerMix, _mm256_unpackhi_ps(tapCenter, tapCenter)));
        _mm_store_ps(pairs, _mm256_castps256_ps128(mixedA));
        _mm_store_ps(pairs + 4, _mm256_castps256_ps128(mixedB));
        _mm_store_ps(pairs + 8, _mm256_extractf128_ps(mixedA, 1));
        _mm_store_ps(pairs + 12, _mm256_extractf128_ps(mixedB, 1));
        const __m256 xLeft = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 xRight = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        _mm256_storeu_ps(feed + i, _mm256_add_ps(_mm256_mul_ps(mixLevel, _mm256_add_ps(xLeft, xRight)),
                                                 _mm256_mul_ps(feedback, tapCenter)));
    }
}

// The eight-lane mix where the line loop runs its AVX form.
template <bool sides, bool avx>
[[gnu::always_inline]] inline void mixRuns(LineWriter& writer, const float (*taps)[kMaxLineFrames], int lineFrames,
                                           float* feed) noexcept
{
    if constexpr (avx) {
        if (lineFrames % 8 == 0) {
            mixRunWide<sides>(writer, taps, lineFrames, feed);
            return;
        }
    }
    mixRun<sides>(writer, taps, lineFrames, feed);
}

// Asks the cache for the lines a tap near `position` reads over a call of
// lineFrames frames from writeIndex on: the line is read far behind where it
// was written, long enough ago for the memory to have gone cold. No bits
// depend on it.
inline void prefetchTapWindow(const float* data, uint32_t writeIndex, uint32_t mask, float position,
                              int lineFrames) noexcept
{
    const auto whole = static_cast<uint32_t>(std::min(static_cast<double>(position), kLongestRead));
    const uint32_t first = (writeIndex - whole - 3u) & mask;
    constexpr int kLineFloats = 16;
    for (int f = 0; f < lineFrames + 3 + kLineFloats; f += kLineFloats)
        _mm_prefetch(reinterpret_cast<const char*>(data + ((first + static_cast<uint32_t>(f)) & mask)), _MM_HINT_T0);
}

// The taps' positions at the end of a call: where their glides end, or
// without `sides` the side taps' targets left pending (the glide of a
// power-of-two call ends on its target exactly, its steps being exact in
// double precision).
template <bool sides>
[[gnu::always_inline]] inline void endGlides(Lumo_DelayVoice& voice, const Lumo_Delay::CallSettings& s,
                                             const TapGlide& left, const TapGlide& center, const TapGlide& right,
                                             int lineFrames) noexcept
{
    voice.position[Lumo_Delay::kCenterTap] = static_cast<float>(center.at(lineFrames - 1));
    if constexpr (sides) {
        voice.position[Lumo_Delay::kLeftTap] = static_cast<float>(left.at(lineFrames - 1));
        voice.position[Lumo_Delay::kRightTap] = static_cast<float>(right.at(lineFrames - 1));
    } else {
        assert((lineFrames & (lineFrames - 1)) == 0);
        voice.deferredSides = {{s.sideFrames[0], s.sideFrames[1]}, s.wowDepth, s.wowPhase, 1};
    }
}

// The line loop over the work buffer: glide, three taps (the centre one
// alone without `sides`), mix, filtered write. While no read of the call
// meets a frame it writes (the taps far back, as they are but for tempos
// past the line's length), the taps are read for the whole call first, a
// vector of frames at a time; otherwise frame by frame. Answers the largest
// magnitude written into the line (0: only +0 was written). The work
// buffer is then decimated into `out`; in the AVX form of a call read
// ahead, beside the line's filters.
template <bool sides, bool avx>
[[gnu::always_inline]] inline float runLine(Lumo_DelayVoice& voice, const Lumo_Delay::CallSettings& s, int lineFrames,
                                            HalfBandSkewed::OutputSink<2> out) noexcept
{
    Lumo_DelayLine& line = voice.line;
    const auto mask = static_cast<uint32_t>(line.mask);
    if constexpr (sides)
        settleSideTaps(voice);
    const TapGlide left(voice.position[Lumo_Delay::kLeftTap], s.target[Lumo_Delay::kLeftTap], lineFrames);
    const TapGlide center(voice.position[Lumo_Delay::kCenterTap], s.target[Lumo_Delay::kCenterTap], lineFrames);
    const TapGlide right(voice.position[Lumo_Delay::kRightTap], s.target[Lumo_Delay::kRightTap], lineFrames);
    LineWriter writer{voice.work[0].lane, line.data, mask, static_cast<uint32_t>(line.writeIndex) & mask,
                      s.dryLevel, s.sideLevel, Lumo_Delay::kMixLevel * s.centerLevel, s.feedback,
                      s.lowPassCoefficient, s.highPassGain, s.highPassFeedback, voice.filter[1], voice.filter[2],
                      voice.filter[3]};
    const float* data = line.data;
    const uint32_t w = writer.w;
    // The next call's windows, the taps at their targets: they arrive while
    // this call and what runs before the next one work.
    const uint32_t next = w + static_cast<uint32_t>(lineFrames);
    prefetchTapWindow(data, next, mask, s.target[Lumo_Delay::kCenterTap], lineFrames);
    if constexpr (sides) {
        prefetchTapWindow(data, next, mask, s.target[Lumo_Delay::kLeftTap], lineFrames);
        prefetchTapWindow(data, next, mask, s.target[Lumo_Delay::kRightTap], lineFrames);
    }

    const bool ahead = lineFrames % 4 == 0 && lineFrames <= kMaxLineFrames && readsPrecedeWrites(center, lineFrames) &&
                       (!sides || (readsPrecedeWrites(left, lineFrames) && readsPrecedeWrites(right, lineFrames)));
    bool decimated = false;
    if (ahead) {
        alignas(16) float taps[3][kMaxLineFrames];
        readTapRuns<avx>(data, w, mask, center, lineFrames, taps[1]);
        if constexpr (sides) {
            readTapRuns<avx>(data, w, mask, left, lineFrames, taps[0]);
            readTapRuns<avx>(data, w, mask, right, lineFrames, taps[2]);
        }
        alignas(16) float feed[kMaxLineFrames];
        mixRuns<sides, avx>(writer, taps, lineFrames, feed);
        if constexpr (avx) {
            // The mix's results are read back from the work buffer and the
            // feed, not kept in registers (spilled copies) until the filters
            // and the decimator take them.
            asm volatile("" : : "r"(feed), "r"(writer.work) : "memory");
            // The decimator's skewed form, where HalfBandResampler would run it
            // (and not on silence into a decimator at rest, which it skips).
            decimated = lineFrames % 8 == 0 && lineFrames >= 16 &&
                        !(HalfBandSkewed::restingState(voice.decimator) &&
                          HalfBandSkewed::silentBuffer(writer.work, 2 * lineFrames));
            if (decimated)
                writer.feedRunDecimating(feed, lineFrames, out, voice.decimator);
        }
        if (!decimated)
            writer.feedRun(feed, lineFrames);
    } else {
        for (int i = 0; i < lineFrames; ++i) {
            if constexpr (sides) {
                const __m128 taps = readTaps(data, writer.w, mask, left.at(i), center.at(i), right.at(i));
                writer.frame(i, _mm_cvtss_f32(taps), _mm_cvtss_f32(_mm_shuffle_ps(taps, taps, _MM_SHUFFLE(1, 1, 1, 1))),
                             _mm_cvtss_f32(_mm_movehl_ps(taps, taps)));
            } else {
                writer.frame(i, 0.0f, readCenterTap(data, writer.w, mask, center.at(i)), 0.0f);
            }
        }
    }
    line.writeIndex = static_cast<int32_t>(writer.w);
    voice.quietLineFrames =
        writer.peak < Lumo_Delay::kQuietLevel ? std::min(line.size, voice.quietLineFrames + lineFrames) : 0;
    endGlides<sides>(voice, s, left, center, right, lineFrames);
    voice.filter[1] = flushTiny(writer.lowPass);
    voice.filter[2] = flushTiny(writer.highPassIn);
    voice.filter[3] = flushTiny(writer.highPassOut);
    if (!decimated)
        HalfBandResampler::downsample2x(out.left, out.right, writer.work, lineFrames / 2, voice.decimator);
    return writer.peak;
}

// The line's and the interpolator's loops built twice: where the processor
// path runs eight-lane kernels, in the three-operand (AVX) encoding, which
// spares the register copies of the two-operand one. The same operations in
// the same order (no fused multiply-add), so the same bits.
float runLineSse(Lumo_DelayVoice& voice, const Lumo_Delay::CallSettings& s, int lineFrames,
                 HalfBandSkewed::OutputSink<2> out) noexcept
{
    return s.sideLevel != 0.0f ? runLine<true, false>(voice, s, lineFrames, out)
                               : runLine<false, false>(voice, s, lineFrames, out);
}

[[gnu::target("avx"), gnu::flatten]] float runLineAvx(Lumo_DelayVoice& voice, const Lumo_Delay::CallSettings& s,
                                                      int lineFrames, HalfBandSkewed::OutputSink<2> out) noexcept
{
    return s.sideLevel != 0.0f ? runLine<true, true>(voice, s, lineFrames, out)
                               : runLine<false, true>(voice, s, lineFrames, out);
}

bool interpolateSse(Lumo_DelayVoice& voice, const float* left, const float* right, int frames) noexcept
{
    return interpolate(voice, left, right, frames);
}

// One step of interpolateAvx: the first stage on `input` in the low half,
// the second on the first's last output in the high half, whose output (a
// line frame pair of the frame before) goes to `pair`.
[[gnu::target("avx")]] [[gnu::always_inline]] inline void skewedStep(__m256 c, __m256& in, __m256& out, __m128 input,
                                                                     float* pair) noexcept
{
    const __m256 next = HalfBandSkewed::halves(input, _mm256_castps256_ps128(out));
    out = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(next, out), c), in);
    in = next;
    _mm_store_ps(pair, _mm256_extractf128_ps(out, 1));
}

// interpolate in eight lanes, skewed as HalfBandSkewed's stages are: the
// low half runs the first stage on frame k while the high half runs the
// second on frame k - 1, whose input (the first stage's output of k - 1) the
// step before left in the low half. A frame costs one step of eight lanes
// instead of two of four; each lane does interpolate's operations in its
// order, so the same bits (frames a multiple of 4).
[[gnu::target("avx")]] bool interpolateAvx(Lumo_DelayVoice& voice, const float* left, const float* right,
                                           int frames) noexcept
{
    if (frames < 4 || frames % 4 != 0)
        return interpolate(voice, left, right, frames);
    const __m128 c1 = _mm_load_ps(HalfBandCoefficients[0].lane);
    const __m128 c2 = _mm_load_ps(HalfBandCoefficients[1].lane);
    const __m256 c = HalfBandSkewed::halves(c1, c2);
    const __m128 m0 = _mm_load_ps(voice.interpolator[0].lane);
    const __m128 m1 = _mm_load_ps(voice.interpolator[1].lane);
    const __m128 m2 = _mm_load_ps(voice.interpolator[2].lane);
    float* work = voice.work[0].lane;
    // Four frames' inputs (L, R, L, R) from k on, as interpolate makes them.
    __m128 bits = _mm_setzero_ps();
    auto inputs = [&](int k, __m128 x[4]) {
        const __m128 l = _mm_loadu_ps(left + k);
        const __m128 r = _mm_loadu_ps(right + k);
        bits = _mm_or_ps(bits, _mm_or_ps(l, r));
        const __m128 low = _mm_unpacklo_ps(l, r);
        const __m128 high = _mm_unpackhi_ps(l, r);
        x[0] = _mm_movelh_ps(low, low);
        x[1] = _mm_movehl_ps(low, low);
        x[2] = _mm_movelh_ps(high, high);
        x[3] = _mm_movehl_ps(high, high);
    };
    __m128 x[4];
    inputs(0, x);
    // Frame 0's first stage alone; then in: the first stage's input of frame
    // k and the second's of k - 1, out: their outputs.
    __m256 in = HalfBandSkewed::halves(x[0], m1);
    __m256 out = HalfBandSkewed::halves(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(x[0], m1), c1), m0), m2);
    skewedStep(c, in, out, x[1], work);
    skewedStep(c, in, out, x[2], work + 4);
    skewedStep(c, in, out, x[3], work + 8);
    for (int k = 4; k < frames; k += 4) {
        inputs(k, x);
        for (int m = 0; m < 4; ++m)
            skewedStep(c, in, out, x[m], work + 4 * (k + m - 1));
    }
    // The last frame's second stage alone.
    const __m128 r = _mm256_castps256_ps128(out);
    const __m128 z = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(r, _mm256_extractf128_ps(out, 1)), c2),
                                _mm256_extractf128_ps(in, 1));
    _mm_store_ps(work + 4 * (frames - 1), z);
    _mm_store_ps(voice.interpolator[0].lane, flushTiny(_mm256_castps256_ps128(in)));
    _mm_store_ps(voice.interpolator[1].lane, flushTiny(r));
    _mm_store_ps(voice.interpolator[2].lane, flushTiny(z));
    return zeroBits(bits);
}

// The taps' glide of a skipped call, ending where runLine's would.
void glideTaps(Lumo_DelayVoice& voice, const Lumo_Delay::CallSettings& s, int lineFrames) noexcept
{
    for (int tap = 0; tap < 3; ++tap)
        voice.position[tap] = static_cast<float>(TapGlide(voice.position[tap], s.target[tap], lineFrames).at(lineFrames - 1));
}

// Whether every sample of both channels is 0 (or -0), four at a time (frames: a multiple of 16).
bool silentInput(const float* left, const float* right, int frames) noexcept
{
    __m128 sounding = _mm_setzero_ps();
    for (int k = 0; k < frames; k += 4) {
        sounding = _mm_or_ps(sounding, _mm_cmpneq_ps(_mm_loadu_ps(left + k), _mm_setzero_ps()));
        sounding = _mm_or_ps(sounding, _mm_cmpneq_ps(_mm_loadu_ps(right + k), _mm_setzero_ps()));
    }
    return _mm_movemask_ps(sounding) == 0;
}

// The line over one call of `frames` input frames and the decimation into
// `out`. The quiet count runs only over silent input (`silent`, as the
// interpolator found it before the output could overwrite it), so the
// filters have decayed with the line.
[[gnu::always_inline]] inline float runLineCall(Lumo_DelayVoice& voice, const Lumo_Delay::CallSettings& s, bool avx,
                                                bool silent, int frames, HalfBandSkewed::OutputSink<2> out) noexcept
{
    const float peak = avx ? runLineAvx(voice, s, 2 * frames, out) : runLineSse(voice, s, 2 * frames, out);
    if (!silent)
        voice.quietLineFrames = 0;
    return peak;
}

// A record without line memory passes the interpolated input at the dry level.
void runDry(Lumo_DelayVoice& voice, float dryLevel, int lineFrames) noexcept
{
    const __m128 gain = _mm_set1_ps(dryLevel);
    float* work = voice.work[0].lane;
    for (int v = 0; v < lineFrames / 2; ++v)
        _mm_store_ps(work + 4 * v, _mm_mul_ps(_mm_load_ps(work + 4 * v), gain));
}

// The wow's part of Lumo_Delay::computeSettings: the phase stepped from
// wowPhase and the taps' targets, from the delays and the Wow value, the
// rate and s.framesPerSixteenth.
[[gnu::always_inline]] inline void stepWow(const float* values, float sampleRate, float inverseSampleRate,
                                           float wowPhase, int lineFrames, Lumo_Delay::CallSettings& s,
                                           bool withQuietSides) noexcept
{
    const float wow = values[Lumo_Delay::kWow] * 0.005f;
    const float t = s.framesPerSixteenth;

    // The wow oscillator steps once per call, before the targets.
    float phase = wowPhase + (0.7f + 0.2f * wow) * static_cast<float>(lineFrames) * inverseSampleRate;
    if (!(phase < 1.0f))
        phase -= 1.0f;
    s.wowPhase = phase;

    // The wow's depth is a time: 150 e and 115 e line frames at 48 kHz (at
    // full Wow 75 and 57.5, 0.78 and 0.60 ms), so as many more line frames as
    // the rate is higher.
    const float depth = wow * (sampleRate / kWowReferenceRate);
    s.wowDepth = depth;
    s.sideFrames[0] = values[Lumo_Delay::kLeftDelay] * t;
    s.sideFrames[1] = values[Lumo_Delay::kRightDelay] * t;
    s.target[Lumo_Delay::kCenterTap] =
        limitTap(values[Lumo_Delay::kCenterDelay] * t + 115.0f * depth * std::sin(kTwoPi * (phase + 0.33f)));
    if (withQuietSides || s.sideLevel != 0.0f) {
        s.target[Lumo_Delay::kLeftTap] = sideTarget(s.sideFrames[0], depth, phase);
        s.target[Lumo_Delay::kRightTap] = sideTarget(s.sideFrames[1], depth, phase + 0.66f);
    }
}

// The filters' part of Lumo_Delay::computeSettings: from LP, HP and the rate only.
void deriveFilters(const float* values, float sampleRate, float inverseSampleRate, Lumo_Delay::CallSettings& s) noexcept
{
    const float highPass = values[Lumo_Delay::kHighPass] * 0.01f;
    const float lowPass = values[Lumo_Delay::kLowPass] * 0.01f;
    // One-pole low-pass: p = b - sqrt(b^2 - 1), b = 2 - cos w, half the power
    // at twice lowPassHz (w is taken at the engine rate, the filter runs at
    // the line rate); faded out above 75.
    s.lowPassHz = 110.0f * fastExp2((70.0f * lowPass + 80.0f - 69.0f) / 12.0f);
    const float w = std::min(kPi, kTwoPi * s.lowPassHz * inverseSampleRate);
    const float b = 2.0f - std::cos(w);
    const float p = b - std::sqrt(b * b - 1.0f);
    s.lowPassCoefficient = lowPass <= 0.75f ? p : fadedLowPass(lowPass, s.lowPassHz, b);

    // One-pole high-pass by the bilinear transform, cut-off held in [10, 8000] Hz.
    const float shape = 1.0f - highPass;
    float cutoff = 110.0f * fastExp2((110.0f * (1.0f - shape * shape) - 69.0f) / 12.0f);
    cutoff = std::max(10.0f, std::min(8000.0f, cutoff));
    s.highPassHz = cutoff;
    const float omega = kTwoPi * cutoff;
    const float twoRate = 2.0f * sampleRate;
    s.highPassGain = twoRate / (twoRate + omega);
    s.highPassFeedback = (twoRate - omega) / (twoRate + omega);
}

// The call's settings, the filters' taken from the record's memo while LP,
// HP and the rate stand still (the same values computeSettings derives).
// Whether the record's filter memo holds the settings of LP, HP and the rate as they stand.
bool filtersKept(const Lumo_DelayVoice& voice, const float* values, const EngineData& engine) noexcept
{
    const Lumo_DelayFilterMemo& memo = voice.filterMemo;
    const float key[4] = {values[Lumo_Delay::kLowPass], values[Lumo_Delay::kHighPass], engine.sampleRate,
                          engine.inverseSampleRate};
    return memo.valid != 0 && std::memcmp(memo.key, key, sizeof(key)) == 0;
}

// The call's settings with the filters' from a memo that holds them.
Lumo_Delay::CallSettings keptSettings(const Lumo_DelayVoice& voice, const float* values, const EngineData& engine,
                                      int lineFrames, bool withQuietSides = true) noexcept
{
    const Lumo_DelayFilterMemo& memo = voice.filterMemo;
    Lumo_Delay::CallSettings s = Lumo_Delay::computeSettings(values, engine.sampleRate, engine.inverseSampleRate,
                                                             engine.tempo, voice.wowPhase, lineFrames, false,
                                                             withQuietSides);
    s.lowPassHz = memo.settings[0];
    s.lowPassCoefficient = memo.settings[1];
    s.highPassHz = memo.settings[2];
    s.highPassGain = memo.settings[3];
    s.highPassFeedback = memo.settings[4];
    return s;
}

Lumo_Delay::CallSettings callSettings(Lumo_DelayVoice& voice, const float* values, const EngineData& engine,
                                      int lineFrames) noexcept
{
    if (filtersKept(voice, values, engine))
        return keptSettings(voice, values, engine, lineFrames);
    Lumo_DelayFilterMemo& memo = voice.filterMemo;
    const float key[4] = {values[Lumo_Delay::kLowPass], values[Lumo_Delay::kHighPass], engine.sampleRate,
                          engine.inverseSampleRate};
    Lumo_Delay::CallSettings s = Lumo_Delay::computeSettings(values, engine.sampleRate, engine.inverseSampleRate,
                                                             engine.tempo, voice.wowPhase, lineFrames, true);
    std::memcpy(memo.key, key, sizeof(key));
    memo.settings[0] = s.lowPassHz;
    memo.settings[1] = s.lowPassCoefficient;
    memo.settings[2] = s.highPassHz;
    memo.settings[3] = s.highPassGain;
    memo.settings[4] = s.highPassFeedback;
    memo.valid = 1;
    return s;
}

} // namespace

// ---------------------------------------------------------------------------

Lumo_Delay::Lumo_Delay(AM_AudioOwner* owner, const char* name) : AM_AudioObject(owner, name)
{
    setParameterCount(kParameterCount);
    setChannelCount(2);
    setModOutputCount(0);
    setModBufferCount(0);
    addFlags(AM_AudioFlagActiveSwitch | AM_AudioFlagMultiEntry);
}

const ParamDef* Lumo_Delay::parameterTable() noexcept
{
    static const std::array<ParamDef, kParameterCount> table = [] {
        struct Row {
            const char* shortName;
            const char* longName;
            float minimum;
            float maximum;
            float defaultValue;
        };
        constexpr Row rows[kParameterCount] = {
            {"LDel", "Left Delay", 1.0f, 16.0f, 2.0f},   {"CDel", "Center Delay", 1.0f, 16.0f, 4.0f},
            {"RDel", "Right Delay", 1.0f, 16.0f, 4.0f},  {"SVol", "Side Vol", 0.0f, 100.0f, 20.0f},
            {"CVol", "Center Vol", 0.0f, 100.0f, 0.0f},  {"FeedB", "Feedback", 0.0f, 100.0f, 25.0f},
            {"HP", "HP", 0.0f, 100.0f, 0.0f},            {"LP", "LP", 0.0f, 100.0f, 100.0f},
            {"Dry", "Dry", 0.0f, 100.0f, 100.0f},        {"Wow", "Wow", 0.0f, 100.0f, 50.0f},
            {"Difus", "Diffuse", 0.0f, 100.0f, 0.0f},
        };
        std::array<ParamDef, kParameterCount> defs{};
        for (int i = 0; i < kParameterCount; ++i) {
            const Row& row = rows[i];
            makeParamDef(defs[static_cast<std::size_t>(i)], row.shortName, row.longName, AM_ParamTypeReal, "",
                         row.minimum, row.maximum, row.defaultValue);
            defs[static_cast<std::size_t>(i)].flags |= kParameterFlags;
        }
        // The revision orders the catalogue: Diffuse came with a later patch format.
        defs[kDiffuse].order = kDiffuseRevision;
        return defs;
    }();
    return table.data();
}

const ParamDef* Lumo_Delay::getParameterInfo(int index)
{
    if (index < 0 || index >= kParameterCount)
        return nullptr;
    return parameterTable() + index;
}

void* Lumo_Delay::getParameterValuePointer(int index)
{
    if (index < 0 || index >= kParameterCount || globalData == nullptr)
        return nullptr;
    return reinterpret_cast<float*>(globalData) + index;
}

AM_ProcessRoutine Lumo_Delay::getProcessRoutine(EngineData*)
{
    return &Lumo_Delay::processDelay;
}

void Lumo_Delay::resetState()
{
    for (int copy = 0; copy < getChannelCopies(); ++copy) {
        auto* record = static_cast<uint8_t*>(getChannelData(copy));
        if (record == nullptr)
            return;
        for (int voice = 0; voice < getReplicationCount(); ++voice)
            reinterpret_cast<Lumo_DelayVoice*>(record + voice * getReplicationStride())->resetFlag = 1;
    }
}

bool Lumo_Delay::holdsSound()
{
    for (int copy = 0; copy < getChannelCopies(); ++copy) {
        const auto* record = static_cast<const uint8_t*>(getChannelData(copy));
        if (record == nullptr)
            return false;
        for (int voice = 0; voice < getReplicationCount(); ++voice) {
            const auto& state = *reinterpret_cast<const Lumo_DelayVoice*>(record + voice * getReplicationStride());
            if (state.resetFlag == 0 && state.line.data != nullptr && state.quietLineFrames < state.line.size)
                return true;
        }
    }
    return false;
}

void Lumo_Delay::clearRunningState()
{
    // The line, its taps, the wow phase and the filter, interpolator and
    // decimator memories as after construction; the line memory stays the same.
    for (int copy = 0; copy < getChannelCopies(); ++copy) {
        auto* record = static_cast<uint8_t*>(getChannelData(copy));
        if (record == nullptr)
            return;
        for (int voice = 0; voice < getReplicationCount(); ++voice) {
            auto& state = *reinterpret_cast<Lumo_DelayVoice*>(record + voice * getReplicationStride());
            float* const memory = state.lineMemory;
            Lumo_DelayLine line = state.line;
            std::memset(static_cast<void*>(&state), 0, sizeof(Lumo_DelayVoice));
            // A line that holds +0 only (nothing but +0 written since it was cleared) stays as it is.
            if (line.data != nullptr && !lineClear) {
                std::memset(line.data, 0, static_cast<std::size_t>(line.size) * sizeof(float));
                lineClear = true;
            }
            line.writeIndex = 0;
            state.lineMemory = memory;
            state.line = line;
            state.resetFlag = 1;
        }
    }
}

void Lumo_Delay::initData(EngineData*)
{
    auto* first = static_cast<Lumo_DelayVoice*>(getChannelData(0));
    if (first == nullptr)
        return;
    // Further channel copies own no line memory and play the dry signal only.
    for (int copy = 0; copy < getChannelCopies(); ++copy) {
        auto* record = static_cast<Lumo_DelayVoice*>(getChannelData(copy));
        record->lineMemory = nullptr;
        record->line = Lumo_DelayLine{};
        record->wowPhase = 0.0f;
        record->filterMemo.valid = 0;
    }
    constexpr int kLineBytes = kLineFrames * static_cast<int>(sizeof(float));
    // A block made or grown now comes zeroed; one kept from before may hold sound.
    const AM_SharedData* kept = getSharedData();
    const bool made = kept == nullptr || kept->size < kLineBytes;
    auto* memory = static_cast<float*>(allocateSharedData(kLineBytes));
    first->lineMemory = memory;
    first->line = Lumo_DelayLine{memory, kLineFrames - 1, kLineFrames, kLineFrames - 1, 0};
    // Cleared here rather than by the first call on the audio thread.
    lineClear = memory != nullptr;
    if (memory != nullptr && !made)
        std::memset(memory, 0, kLineFrames * sizeof(float));
    resetState();
}

Lumo_Delay::CallSettings Lumo_Delay::computeSettings(const float* values, float sampleRate, float inverseSampleRate,
                                                     double tempoBpm, float wowPhase, int lineFrames,
                                                     bool withFilters, bool withQuietSides) noexcept
{
    CallSettings s{};
    s.sideLevel = values[kSideVolume] * 0.01f;
    s.centerLevel = values[kCenterVolume] * 0.01f;
    s.feedback = values[kFeedback] * 0.01f;
    s.dryLevel = values[kDry] * 0.01f;

    // Line frames (twice the sample rate) per sixteenth note.
    s.framesPerSixteenth = static_cast<float>((static_cast<double>(sampleRate) * 60.0) / (2.0 * tempoBpm));
    stepWow(values, sampleRate, inverseSampleRate, wowPhase, lineFrames, s, withQuietSides);

    if (withFilters)
        deriveFilters(values, sampleRate, inverseSampleRate, s);
    return s;
}

void Lumo_Delay::processDelay(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    if (startChunk == nullptr || chunkCount == nullptr || entry == nullptr || engine == nullptr ||
        entry->voiceData == nullptr || entry->globalData == nullptr || engine->channelBuffers == nullptr)
        return;
    const int first = *startChunk;
    const int count = std::min(*chunkCount, 4 - first);
    if (first < 0 || count <= 0)
        return;
    // The wow and the taps' glide step once a chunk, whatever the call's
    // size: a call of several chunks renders them one by one.
    if (count > 1 && processRun(first, count, entry, engine))
        return;
    for (int chunk = first; chunk < first + count; ++chunk)
        processChunk(chunk, entry, engine);
}

bool Lumo_Delay::processRun(int first, int count, CircuitChainEntry* entry, EngineData* engine)
{
    const int input = entry->inputChannel;
    const int output = entry->outputChannel;
    if (input + 1 >= engine->channelBufferCount || output + 1 >= engine->channelBufferCount)
        return false;
    auto& voice = *static_cast<Lumo_DelayVoice*>(entry->voiceData);
    const auto* values = static_cast<const float*>(entry->globalData);
    // processChunk's road for every chunk: no reset, a line, no chunk that
    // could find it silent long enough to skip, the filters' memo current.
    constexpr int kLineFramesPerChunk = 32;
    if (voice.resetFlag != 0 || voice.line.data == nullptr ||
        voice.quietLineFrames + kLineFramesPerChunk * (count - 1) >= voice.line.size ||
        !filtersKept(voice, values, *engine))
        return false;
    auto* module = static_cast<Lumo_Delay*>(entry->member);
    const bool avx = Vindrel_OscKernels::pairedOscillators();
    // The first chunk's settings; the next chunks step only the wow and the
    // targets (the side taps' only where they are heard).
    CallSettings s = keptSettings(voice, values, *engine, kLineFramesPerChunk, false);
    for (int chunk = first; chunk < first + count; ++chunk) {
        const int offset = 16 * chunk;
        const float* inLeft = engine->channel(input) + offset;
        const float* inRight = engine->channel(input + 1) + offset;
        const bool silent =
            avx ? interpolateAvx(voice, inLeft, inRight, 16) : interpolateSse(voice, inLeft, inRight, 16);
        if (chunk != first)
            stepWow(values, engine->sampleRate, engine->inverseSampleRate, voice.wowPhase, kLineFramesPerChunk, s,
                    false);
        voice.wowPhase = s.wowPhase;
        const HalfBandSkewed::OutputSink<2> out{engine->channel(output) + offset, engine->channel(output + 1) + offset};
        if (runLineCall(voice, s, avx, silent, 16, out) != 0.0f && module != nullptr)
            module->lineClear = false;
    }
    return true;
}

void Lumo_Delay::processChunk(int first, CircuitChainEntry* entry, EngineData* engine)
{
    const int count = 1;
    const int input = entry->inputChannel;
    const int output = entry->outputChannel;
    if (input + 1 >= engine->channelBufferCount || output + 1 >= engine->channelBufferCount)
        return;

    auto& voice = *static_cast<Lumo_DelayVoice*>(entry->voiceData);
    auto* module = static_cast<Lumo_Delay*>(entry->member);
    const auto* values = static_cast<const float*>(entry->globalData);
    const int frames = 16 * count;
    const int lineFrames = 2 * frames;
    const int offset = 16 * first;

    if (voice.resetFlag != 0) {
        std::memset(voice.interpolator, 0, sizeof(voice.interpolator));
        voice.decimator.clear();
    }
    const float* inLeft = engine->channel(input) + offset;
    const float* inRight = engine->channel(input + 1) + offset;
    if (voice.resetFlag == 0 && voice.line.data != nullptr && voice.quietLineFrames >= voice.line.size &&
        silentInput(inLeft, inRight, frames)) {
        // A silent line and no input: everything the call would write is below -120 dBFS.
        const CallSettings s = computeSettings(values, engine->sampleRate, engine->inverseSampleRate,
                                               engine->tempo, voice.wowPhase, lineFrames, false);
        voice.wowPhase = s.wowPhase;
        settleSideTaps(voice);
        glideTaps(voice, s, lineFrames);
        voice.line.writeIndex = (voice.line.writeIndex + lineFrames) & voice.line.mask;
        std::fill_n(engine->channel(output) + offset, frames, 0.0f);
        std::fill_n(engine->channel(output + 1) + offset, frames, 0.0f);
        return;
    }
    // The whole input is read here, before the output is written.
    const bool avx = Vindrel_OscKernels::pairedOscillators();
    const bool silent =
        avx ? interpolateAvx(voice, inLeft, inRight, frames) : interpolateSse(voice, inLeft, inRight, frames);

    const CallSettings s = callSettings(voice, values, *engine, lineFrames);
    voice.wowPhase = s.wowPhase;

    if (voice.resetFlag != 0) {
        voice.resetFlag = 0;
        if (voice.line.data != nullptr && (module == nullptr || !module->lineClear))
            std::memset(voice.line.data, 0, static_cast<std::size_t>(voice.line.size) * sizeof(float));
        if (module != nullptr && voice.line.data != nullptr)
            module->lineClear = true;
        voice.quietLineFrames = voice.line.size;
        std::memset(voice.filter, 0, sizeof(voice.filter));
        for (int tap = 0; tap < 3; ++tap)
            voice.position[tap] = s.target[tap];
        voice.deferredSides.pending = 0;
    }

    const HalfBandSkewed::OutputSink<2> out{engine->channel(output) + offset, engine->channel(output + 1) + offset};
    if (voice.line.data != nullptr) {
        if (runLineCall(voice, s, avx, silent, frames, out) != 0.0f && module != nullptr)
            module->lineClear = false;
    } else {
        runDry(voice, s.dryLevel, lineFrames);
        HalfBandResampler::downsample2x(out.left, out.right, voice.work[0].lane, frames, voice.decimator);
    }
}
