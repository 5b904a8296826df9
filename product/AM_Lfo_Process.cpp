// AM_Lfo: the four process routines. Each call renders whole 16-sample chunks
// of one sub-block at the control rate (one value per 4 samples), so a call of
// n chunks writes 4n values into each output row.

#include "product/AM_Lfo.h"

#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kMessageGateOn = AM_MsgGateOn;
constexpr int32_t kMessageGateOff = AM_MsgGateOff;
constexpr int32_t kSingleMode = 2;
constexpr int kStepsPerChunk = 4;
constexpr int kMaxChunks = 4;
constexpr double kTwoPi = 6.2831854820251465; // 2 pi in single precision
constexpr double kSmoothingOmega = 251.32741928100586; // 2 pi 40 Hz: about 20 Hz at the control rate

// Four-lane constants of the parabolic sine and the position steps.
struct alignas(16) FourStepConstants {
    float sineCurve[4];
    float four[4];
    float eight[4];
    float sixteen[4];
};
constexpr FourStepConstants kFourStep{
    {0.225f, 0.225f, 0.225f, 0.225f}, {4.0f, 4.0f, 4.0f, 4.0f}, {8.0f, 8.0f, 8.0f, 8.0f},
    {16.0f, 16.0f, 16.0f, 16.0f}};

float lastRowValue(const EngineData* engine, int32_t row, int start, int count)
{
    // 0 <= row < the row count, as one unsigned compare (no row is below a
    // count of none or less).
    if (static_cast<unsigned>(row) >= static_cast<unsigned>(std::max(engine->signalSlotCount, 0)))
        return 0.0f;
    return engine->controlRow(row)[kStepsPerChunk * (start + count) - 1];
}

// What a call over chunks [start, start + count) reads once, at its last
// control position: the rate exponent and the depth modulation's level.
[[gnu::always_inline]] inline float rateExponent(const EngineData* engine, const AM_LfoGlobalRecord& g, int start,
                                                 int count)
{
    return lastRowValue(engine, g.freqModSource, start, count) * g.freqModDepth + g.rate;
}

[[gnu::always_inline]] inline float depthLevel(const EngineData* engine, const AM_LfoGlobalRecord& g, int start,
                                               int count)
{
    const float depth = g.depthModDepth * 0.01f;
    const float modulation = lastRowValue(engine, g.depthModSource, start, count);
    return 1.0f - depth + modulation * depth;
}

double wrapOnce(double position)
{
    return position > 1.0 ? position - 1.0 : position;
}

float polar(float value, bool positive)
{
    return positive ? (value + 1.0f) * 0.5f : value;
}

// The parabolic sine of processFourStep at u (one cycle over [0, 1)).
float parabolicSine(float u)
{
    const float y = 0.5f - u;
    float z = (8.0f - 16.0f * std::fabs(y)) * y;
    z = (std::fabs(z) * z - z) * 0.225f + z;
    return z;
}

float fourStepShape(float u, int waveform)
{
    switch (waveform) {
    case 0: return parabolicSine(u);
    case 1: return 1.0f - 4.0f * std::fabs(u - 0.5f);
    case 2: return u * 2.0f - 1.0f;
    case 3: return 1.0f - u * 2.0f;
    case 4: return u <= 0.5f ? 1.0f : -1.0f;
    default: return u < 0.5f ? -1.0f : 1.0f;
    }
}

__m128 absLanes(__m128 x)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
}

// x - floor(x) on four lanes with SSE2 only: truncate, step down where that rounded up.
__m128 wrapLanes(__m128 x)
{
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    const __m128 above = _mm_and_ps(_mm_cmpgt_ps(truncated, x), _mm_set1_ps(1.0f));
    return _mm_sub_ps(x, _mm_sub_ps(truncated, above));
}

__m128 fourStepShapeLanes(__m128 u, int waveform)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 two = _mm_set1_ps(2.0f);
    switch (waveform) {
    case 0: {
        const __m128 y = _mm_sub_ps(half, u);
        __m128 z = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(kFourStep.eight), _mm_mul_ps(_mm_load_ps(kFourStep.sixteen), absLanes(y))), y);
        z = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(absLanes(z), z), z), _mm_load_ps(kFourStep.sineCurve)), z);
        return z;
    }
    case 1: return _mm_sub_ps(one, _mm_mul_ps(_mm_load_ps(kFourStep.four), absLanes(_mm_sub_ps(u, half))));
    case 2: return _mm_sub_ps(_mm_mul_ps(u, two), one);
    case 3: return _mm_sub_ps(one, _mm_mul_ps(u, two));
    case 4: {
        const __m128 high = _mm_cmple_ps(u, half);
        return _mm_or_ps(_mm_and_ps(high, one), _mm_andnot_ps(high, _mm_set1_ps(-1.0f)));
    }
    default: {
        const __m128 low = _mm_cmplt_ps(u, half);
        return _mm_or_ps(_mm_and_ps(low, _mm_set1_ps(-1.0f)), _mm_andnot_ps(low, one));
    }
    }
}

} // namespace

// Per-call facts that the routines share.
struct AM_Lfo::CallSetup {
    // beginCall sets every field before it answers true; the rest keep their defaults.
    AM_LfoVoiceRecord* voice;    // this voice's record, voice 0's in single mode
    const AM_LfoGlobalRecord* global;
    int start;
    int count;
    int voiceIndex;
    int32_t restartMode;
    bool extended;
    bool first;                  // the voice had just restarted (age 0) or was resynced
    bool force;                  // the gate-on test ignores the restart mode
    bool resynced = false;
    int64_t now = 0;             // absolute chunk of the call's start (single mode)
    double increment;            // cycles per control step (per call in the block-rate routine)
    double offset;               // Phse as a fraction of a cycle
    uint32_t ageBefore;          // chunks since the restart, before this call
    float depthLevel = 1.0f;     // the depth modulation's level
    float* firstRow;             // the output rows follow one another on the bus
    int rowCount;

    int steps() const { return kStepsPerChunk * count; }
    float* row(int k) const { return firstRow + EngineData::kControlValuesPerRow * k; }
    int firstElement() const { return kStepsPerChunk * start; }
};

namespace {

// The wait before the fade-in, in whole chunks.
int delayInChunks(const AM_LfoGlobalRecord& g, const EngineData& engine)
{
    const float delayChunks = g.delayTimeScale * engine.sampleRate * g.delay * 0.01f * 0.0625f;
    if (!(delayChunks > 0.0f))
        return 0;
    if (delayChunks >= static_cast<float>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(delayChunks);
}

} // namespace

// The level of the call's values: the fade-in shaped by the fade curve, times
// the depth modulation. The fade rises by a fixed amount per control step, the
// amount that a full 64-sample sub-block (16 steps) adds per step, so a split
// of the block changes neither the fade time nor the values.
class AM_Lfo::LevelRamp {
public:
    LevelRamp(const CallSetup& call, const EngineData* engine, bool linearAllowed, bool perCall)
        : active(call.extended), curve(call.global->fadeCurve), depth(call.depthLevel),
          ageBefore(call.ageBefore), count(call.count)
    {
        // A fade at full level (or NaN) stays there: the wait and the rise are not needed.
        if (!active || !(call.voice->fadeLevel < 1.0f))
            return;
        const AM_LfoGlobalRecord& g = *call.global;
        delayChunks = delayInChunks(g, *engine);
        const float a = g.delay * g.fadeTimeScale * 0.01f;
        const float fadeSeconds = (linearAllowed && g.fadeTimeLinear != 0)
                                      ? 4.0f * a + engine->inverseSampleRate
                                      : 4.0f * a * a * a + engine->inverseSampleRate;
        const float steps = perCall ? static_cast<float>(kStepsPerChunk * call.count)
                                    : static_cast<float>(kReferenceStepsPerCall);
        increment = steps / (fadeSeconds * engine->sampleRate);
    }

    // The level of control step `step` of the call (the fade moves first).
    float atStep(AM_LfoVoiceRecord& voice, int step) const
    {
        if (!active)
            return 1.0f;
        const uint32_t age = ageBefore + static_cast<uint32_t>(step / kStepsPerChunk) + 1;
        advance(voice, age);
        return shaped(voice.fadeLevel) * depth;
    }

    // atStep on a fade level held outside the record (the caller writes it
    // back); `moving` says whether a later step can still move it: while it
    // does not, the level stands.
    [[gnu::always_inline]] float atStep(float& fade, int step, bool& moving) const
    {
        if (!active) {
            moving = false;
            return 1.0f;
        }
        const uint32_t age = ageBefore + static_cast<uint32_t>(step / kStepsPerChunk) + 1;
        advance(fade, age);
        moving = fade < 1.0f;
        return shaped(fade) * depth;
    }

    // The one level of a block-rate call.
    float forCall(AM_LfoVoiceRecord& voice) const
    {
        if (!active)
            return 1.0f;
        advance(voice, ageBefore + static_cast<uint32_t>(count));
        return shaped(voice.fadeLevel) * depth;
    }

private:
    void advance(AM_LfoVoiceRecord& voice, uint32_t age) const { advance(voice.fadeLevel, age); }
    [[gnu::always_inline]] void advance(float& fade, uint32_t age) const
    {
        if (!(fade < 1.0f))
            return;
        if (static_cast<int64_t>(age) < delayChunks) {
            fade = 0.0f;
            return;
        }
        fade = std::min(1.0f, fade + increment);
    }

    float shaped(float fade) const
    {
        if (curve == 0)
            return fade;
        if (curve == 1)
            return fade * fade;
        return 1.0f;
    }

    bool active;
    int32_t curve;
    float depth;
    int delayChunks = 0;
    uint32_t ageBefore;
    int count;
    float increment = 0.0f;
};

namespace {


// The four shapes at cycle position c of a cycle that rises for `symmetry`:
// triangle, square, random (glided between random[0] and random[1] while it
// rises), sine.
[[gnu::always_inline]] inline void cycleShapes(double c, float symmetry, double symmetryInverse, double fallInverse,
                                               float squareFirst, const float* random, float* shapes)
{
    const float y = static_cast<float>(c - 0.5);
    float z = (8.0f - 16.0f * std::fabs(y)) * y;
    z = (std::fabs(z) * z - z) * 0.225f + z;
    shapes[3] = -z;
    const double s = symmetry;
    if (c < s) {
        shapes[0] = static_cast<float>(2.0 * c * symmetryInverse - 1.0);
        shapes[1] = squareFirst;
        shapes[2] = random[0] + (random[1] - random[0]) * static_cast<float>(c * symmetryInverse);
    } else {
        shapes[0] = static_cast<float>(1.0 - 2.0 * (c - s) * fallInverse);
        shapes[1] = -squareFirst;
        shapes[2] = random[1];
    }
}

// The split of a pair of cycles under swing: the first cycle runs over
// 0..split of the pair's phase, the second over split..2. A split taken
// in the second cycle is latched in the record until the pair ends.
struct SwingSplit {
    double pair;          // the split the swing gives
    double split;
    double latched;       // the record's latched split (<= 0: none)
    // Reciprocals of the divisors, formed again only where they change: in
    // double, a product by the reciprocal rounds to the same float as the
    // quotient but for the rarest ties.
    double splitInverse;
    double restInverse;

    SwingSplit(double pairSplit, double recordSplit)
        : pair(pairSplit), split(recordSplit > 0.0 ? recordSplit : pairSplit), latched(recordSplit),
          splitInverse(1.0 / split), restInverse(1.0 / (2.0 - split))
    {
    }
    // The same from the values a call before formed.
    SwingSplit(const double* kept, double recordSplit)
        : pair(kept[0]), split(kept[1]), latched(recordSplit), splitInverse(kept[2]), restInverse(kept[3])
    {
    }

    // The record's split is `latched` throughout; the caller writes it back.
    [[gnu::always_inline]] void restart()
    {
        latched = -1.0;
        split = pair;
        splitInverse = 1.0 / split;
        restInverse = 1.0 / (2.0 - split);
    }

    // The position 0..1 in its cycle of pair phase p (0..2).
    [[gnu::always_inline]] double cyclePosition(double p)
    {
        latchAt(p);
        return positionOf(p);
    }
    // The two halves of cyclePosition: the position alone, and the latch a
    // phase in the second cycle takes.
    [[gnu::always_inline]] double positionOf(double p) const
    {
        return split > p ? p * splitInverse : (p - split) * restInverse;
    }
    [[gnu::always_inline]] void latchAt(double p)
    {
        if (!(split > p) && latched <= 0.0)
            latched = split;
    }
};

// The split a pair's swing gives: the first cycle runs over 0..split of the
// pair's phase (0..2).
double pairSplit(const AM_LfoGlobalRecord& g)
{
    return 1.0 + 0.005 * static_cast<double>(std::clamp(g.swing, 0.0f, 100.0f));
}

// Whether the four-output routine's steps of `chunks` chunks from `phase`
// (the record's other running values as they are) at `increment` a step stay
// within the cycle pair and end every chunk with the gate output at `state`:
// the general loop's positions, new cycles and swing restarts.
bool gateStandsThrough(const AM_LfoVoiceRecord& v, const AM_LfoGlobalRecord& g, double phase, double increment,
                       int chunks, bool state)
{
    const double offset = static_cast<double>(0.01f * g.phaseOffset);
    SwingSplit swing(pairSplit(g), v.swingSplit);
    float latch = v.symmetryLatch;
    float symmetry = latch >= 0.0f ? latch : g.symmetry * 0.01f;
    double previous = v.previousPosition;
    for (int chunk = 0; chunk < chunks; ++chunk) {
        bool gate = false;
        for (int i = 0; i < kStepsPerChunk; ++i) {
            phase += increment;
            if (phase > 2.0)
                return false;
            const double x = phase + offset;
            if (x > 2.0)
                swing.restart();
            const double c = swing.cyclePosition(x > 2.0 ? x - 2.0 : x);
            if (previous >= c) {
                latch = -1.0f;
                symmetry = g.symmetry * 0.01f;
            }
            previous = c;
            gate = c < static_cast<double>(symmetry);
            if (!gate && latch < 0.0f)
                latch = symmetry;
        }
        if (gate != state)
            return false;
    }
    return true;
}

} // namespace

template <bool kScaled>
[[gnu::always_inline]] inline bool AM_Lfo::KeptIncrement::holds(int32_t s, float exponent, const EngineData& engine,
                                                                 double sc) const
{
    const auto bits = [](double x) { return std::bit_cast<uint64_t>(x); };
    const uint64_t moved = static_cast<uint64_t>(static_cast<uint32_t>(sync ^ s) |
                                                 (exponentBits ^ std::bit_cast<uint32_t>(exponent))) |
                           (bits(secondsPerSample) ^ bits(engine.secondsPerSample)) |
                           (bits(tempo) ^ bits(engine.tempo)) | (kScaled ? bits(scale) ^ bits(sc) : 0);
    return moved == 0;
}

template <bool kScaled>
__attribute__((always_inline)) inline double AM_Lfo::keptCycleIncrement(int sync, float rateExponent,
                                                                      const EngineData& engine, double scale)
{
    KeptIncrement& kept = kScaled ? keptBlockIncrement : keptIncrement;
    if (!kept.holds<kScaled>(sync, rateExponent, engine, scale)) {
        kept.increment = cycleIncrement(sync, rateExponent, engine.secondsPerSample, engine.tempo, scale);
        kept.sync = sync;
        kept.exponentBits = std::bit_cast<uint32_t>(rateExponent);
        kept.secondsPerSample = engine.secondsPerSample;
        kept.tempo = engine.tempo;
        kept.scale = scale;
    }
    return kept.increment;
}

__attribute__((always_inline)) inline bool AM_Lfo::beginCall(int start, int count, CircuitChainEntry* entry,
                                                         EngineData* engine, bool blockRate,
                                                         CallSetup& call)
{
    if (entry == nullptr || engine == nullptr || entry->voiceData == nullptr || entry->globalData == nullptr ||
        engine->controlBus == nullptr)
        return false;
    if (static_cast<unsigned>(start) >= static_cast<unsigned>(kMaxChunks) || count < 1 || start + count > kMaxChunks)
        return false;
    const auto* g = static_cast<const AM_LfoGlobalRecord*>(entry->globalData);
    call.rowCount = fourOutputs ? AM_LfoVoiceRecord::kRows : 1;
    if (g->outputRow < 0 || g->outputRow + call.rowCount > engine->signalSlotCount)
        return false;
    call.firstRow = engine->controlRow(g->outputRow);

    call.global = g;
    call.start = start;
    call.count = count;
    call.voiceIndex = entry->voiceIndex;
    call.restartMode = freeGateRestart ? 0 : g->restartMode;
    call.extended = g->extended != 0;

    // 1. Single mode: voice 0's record is the one LFO of all voices.
    auto* voice = static_cast<AM_LfoVoiceRecord*>(entry->voiceData);
    bool sharedRestarted = false;
    if (call.extended && call.restartMode == kSingleMode) {
        call.now = start + engine->totalChunks;
        voice = voiceRecord(0);
        if (voice == nullptr)
            return false;
        if (call.now < sharedComputedUntil && call.voiceIndex != pendingRestartVoice) {
            copySharedRows(*voice, call.firstRow, call.rowCount, start, count);
            return false;
        }
        if (call.voiceIndex == pendingRestartVoice) {
            restartShared(*voice);
            sharedRestarted = true;
        }
    }
    call.voice = voice;

    // 2. Bar restart of the basic set: the restart value counts bars.
    if (call.restartMode != 0 && !call.extended && engine->barCrossed != 0) {
        if (++voice->barCount >= call.restartMode) {
            voice->barCount = 0;
            voice->phase = 0.0;
        }
    }

    // 3. Rate with frequency modulation.
    const float exponent = rateExponent(engine, *g, start, count);
    const double scale = blockRate ? static_cast<double>(kStepsPerChunk * count) : 1.0;
    call.increment = blockRate ? keptCycleIncrement<true>(g->sync, exponent, *engine, scale)
                               : keptCycleIncrement<false>(g->sync, exponent, *engine, 1.0);

    call.ageBefore = voice->age;
    call.first = voice->age == 0;
    call.force = (call.restartMode == kSingleMode && voice->age == 0) || sharedRestarted;

    // 4. Sync resync: the phase that the song position implies.
    if (voice->syncPending != 0) {
        call.resynced = true;
        call.first = true;
        if (resyncToSong(*voice, call.increment, *engine, scale) < 16.0 * call.increment)
            call.force = true;
    }

    // 5. Age (the wait before the fade-in counts its chunks).
    voice->age += static_cast<uint32_t>(count);

    call.offset = static_cast<double>(0.01f * g->phaseOffset);
    if (call.extended)
        call.depthLevel = depthLevel(engine, *g, start, count);
    return true;
}

void AM_Lfo::copySharedRows(const AM_LfoVoiceRecord& shared, float* firstRow, int rowCount, int start, int count)
{
    const int element = kStepsPerChunk * start;
    for (int k = 0; k < rowCount; ++k)
        std::memcpy(firstRow + EngineData::kControlValuesPerRow * k + element, &shared.sharedRows[k][element],
                    sizeof(float) * static_cast<std::size_t>(kStepsPerChunk * count));
}

void AM_Lfo::restartShared(AM_LfoVoiceRecord& voice)
{
    // The shared LFO starts again for the voice that restarted it.
    voice.phase = 0.0;
    voice.previousValue = 0.0f;
    voice.smoothBand = 0.0f;
    voice.smoothLow = 0.0f;
    voice.random[0] = drawBipolar();
    voice.random[1] = drawBipolar();
    voice.randomHalf = 0;
    voice.fadeLevel = 0.0f;
    voice.age = 0;
    if (fourOutputs) {
        voice.random[2] = drawBipolar();
        voice.gateState = 0;
    }
    pendingRestartVoice = -1;
}

double AM_Lfo::resyncToSong(AM_LfoVoiceRecord& voice, double increment, const EngineData& engine, double scale) const
{
    voice.syncPending = 0;
    const double phase = songPhase(engine, increment, scale);
    voice.phase = phase;
    return phase;
}

double AM_Lfo::songPhase(const EngineData& engine, double increment, double scale) const
{
    // The phase that the song position implies.
    const double beatsPerStep = scale * 4.0 * engine.secondsPerSample * engine.tempo / 60.0;
    double cycles = beatsPerStep > 0.0 ? engine.songPosition * increment / beatsPerStep : 0.0;
    if (!std::isfinite(cycles))
        cycles = 0.0;
    double phase = cycles - std::floor(cycles);
    if (fourOutputs)
        phase = static_cast<double>(static_cast<float>(phase));
    return phase;
}

void AM_Lfo::keepSharedRows(AM_LfoVoiceRecord& shared, const float* firstRow, int rowCount, int start, int count)
{
    const int element = kStepsPerChunk * start;
    for (int k = 0; k < rowCount; ++k)
        std::memcpy(&shared.sharedRows[k][element], firstRow + EngineData::kControlValuesPerRow * k + element,
                    sizeof(float) * static_cast<std::size_t>(kStepsPerChunk * count));
}

void AM_Lfo::oneOutputGates(const CallSetup& call, double startPosition, double endPosition, double lastPosition,
                            EngineData* engine)
{
    const int32_t target = (call.extended && call.restartMode != kSingleMode) ? call.voiceIndex : -1;
    const bool restarted = (call.restartMode == 1 && call.first) || call.force;
    if (startPosition > endPosition || (restarted && endPosition <= 0.5)) {
        broadcast(0, kMessageGateOn, target, nullptr);
        lastGateRise = engine->totalChunks;
    }
    if (lastPosition < 0.5 && call.voice->previousPosition >= 0.5)
        broadcast(0, kMessageGateOff, target, nullptr);
}

__attribute__((always_inline)) inline AM_Lfo* AM_Lfo::openCall(const int* startChunk, const int* chunkCount,
                                                               CircuitChainEntry* entry, EngineData* engine,
                                                               bool blockRate, CallSetup& call)
{
    if (startChunk == nullptr || chunkCount == nullptr || entry == nullptr || entry->member == nullptr)
        return nullptr;
    auto* lfo = static_cast<AM_Lfo*>(entry->member);
    return lfo->beginCall(*startChunk, *chunkCount, entry, engine, blockRate, call) ? lfo : nullptr;
}

__attribute__((always_inline)) inline void AM_Lfo::closeCall(AM_LfoVoiceRecord& voice, const CallSetup& call)
{
    if (call.extended && call.restartMode == kSingleMode) {
        keepSharedRows(voice, call.firstRow, call.rowCount, call.start, call.count);
        sharedComputedUntil = call.now + call.count;
    }
}

__attribute__((always_inline)) inline void AM_Lfo::closeOneOutput(const CallSetup& call, double startPosition,
                                                                  double endPosition, double lastPosition,
                                                                  float written, EngineData* engine)
{
    oneOutputGates(call, startPosition, endPosition, lastPosition, engine);
    meterValue = written;
    closeCall(*call.voice, call);
}

void AM_Lfo::stepRandomHalf(AM_LfoVoiceRecord& voice, bool secondHalf)
{
    const int32_t half = secondHalf ? 1 : 0;
    if (half != voice.randomHalf) {
        voice.random[0] = voice.random[1];
        voice.random[1] = drawBipolar();
        voice.randomHalf = half;
    }
}

// The eight waveforms at a position u in [0, 1) of the cycle, computed in
// the precision of the caller's path (double per step, float per block).
template <typename T>
T AM_Lfo::shapeAt(AM_LfoVoiceRecord& voice, int waveform, T u)
{
    switch (waveform) {
    case 0: return std::sin(T(kTwoPi) * u);
    case 1: return T(1) - T(4) * std::fabs(u - T(0.5));
    case 2: return T(2) * u - T(1);
    case 3: return T(1) - T(2) * u;
    case 4: return u <= T(0.5) ? T(1) : T(-1);
    case 5: return u <= T(0.5) ? T(-1) : T(1);
    case 6:
    case 7: {
        const bool secondHalf = u > T(0.5);
        stepRandomHalf(voice, secondHalf);
        if (waveform == 6)
            return voice.random[0];
        const T halfStart = secondHalf ? T(0.5) : T(0);
        return voice.random[0] + (voice.random[1] - voice.random[0]) * T(2) * (u - halfStart);
    }
    default: return T(0); // outside the parameter's range
    }
}

double AM_Lfo::perStepShape(AM_LfoVoiceRecord& voice, int waveform, double u)
{
    return shapeAt<double>(voice, waveform, u);
}

float AM_Lfo::blockRateShape(AM_LfoVoiceRecord& voice, int waveform, float u)
{
    return shapeAt<float>(voice, waveform, u);
}

void AM_Lfo::fourStepValuesScalar(float start, float increment, int groups, int waveform, bool positive,
                                  float* values) noexcept
{
    float positions[4];
    for (int lane = 0; lane < 4; ++lane)
        positions[lane] = start + increment * static_cast<float>(lane + 1);
    const float groupStep = 4.0f * increment;
    for (int group = 0; group < groups; ++group) {
        for (int lane = 0; lane < 4; ++lane) {
            const float u = positions[lane] - std::floor(positions[lane]);
            float value = fourStepShape(u, waveform);
            if (positive)
                value = value * 0.5f + 0.5f;
            values[4 * group + lane] = value;
            positions[lane] = u + groupStep;
        }
    }
}

void AM_Lfo::fourStepValues(float start, float increment, int groups, int waveform, bool positive,
                            float* values) noexcept
{
    const __m128 inc = _mm_set1_ps(increment);
    __m128 positions = _mm_add_ps(_mm_set1_ps(start), _mm_mul_ps(inc, _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f)));
    const __m128 groupStep = _mm_mul_ps(_mm_load_ps(kFourStep.four), inc);
    const __m128 half = _mm_set1_ps(0.5f);
    for (int group = 0; group < groups; ++group) {
        const __m128 u = wrapLanes(positions);
        __m128 value = fourStepShapeLanes(u, waveform);
        if (positive)
            value = _mm_add_ps(_mm_mul_ps(value, half), half);
        _mm_storeu_ps(values + 4 * group, value);
        positions = _mm_add_ps(u, groupStep);
    }
}

__attribute__((always_inline)) inline void AM_Lfo::followGateOutput(bool state, int voice)
{
    const AM_LfoGlobalRecord* g = ownGlobalRecord();
    if (g == nullptr)
        return;
    const AM_LfoVoiceRecord* record = voiceRecord(g->extended != 0 && g->restartMode == kSingleMode ? 0 : voice);
    if (record != nullptr && (record->gateState != 0) != state)
        setGateOutput(state, voice, false);
}

// The running values of a four-output call, held in locals through the
// steps (the row stores could alias them in memory) and written back at the end.
struct AM_Lfo::FourOutputRun {
    float symmetryLatch;
    double previousPosition;
    float random[4];
    float fade;
    bool fadeMoving = true;
    float gain = 1.0f;
    float symmetry;
    SwingSplit swing;
    double symmetryInverse;
    double fallInverse;
    float squareFirst;
    bool positive;
    int gate = -1;
    double phase;
    float outputs[4] = {};

    FourOutputRun(const AM_LfoVoiceRecord& v, const AM_LfoGlobalRecord& g, bool squareStartsHigh)
        : symmetryLatch(v.symmetryLatch), previousPosition(v.previousPosition),
          random{v.random[0], v.random[1], v.random[2], v.random[3]}, fade(v.fadeLevel),
          symmetry(symmetryLatch >= 0.0f ? symmetryLatch : g.symmetry * 0.01f),
          // The phase runs over a pair of cycles, the first O long and the second 2 - O (swing).
          swing(pairSplit(g), v.swingSplit),
          symmetryInverse(1.0 / static_cast<double>(symmetry)),
          fallInverse(1.0 / static_cast<double>(1.0f - symmetry)), squareFirst(squareStartsHigh ? 1.0f : -1.0f),
          positive(g.polarity == 1), phase(v.phase)
    {
    }

    void store(AM_LfoVoiceRecord& v) const
    {
        v.phase = phase;
        v.symmetryLatch = symmetryLatch;
        v.previousPosition = previousPosition;
        std::copy_n(random, 4, v.random);
        v.fadeLevel = fade;
        v.swingSplit = swing.latched;
        std::copy_n(outputs, 4, v.outputs);
    }
};

namespace {

// The cycle positions of a call's steps when none of them passes the end of
// the phase pair or starts a new cycle (the positions the general loop takes
// then); the phase, the last position and the swing's latch move on. False,
// with nothing moved, when a step does. The increment is never negative, so
// the phase and the phase with its offset rise through the call: where the
// last step stays within the pair, every step does.
[[gnu::always_inline]] inline bool plainPositions(double& phase, double d, double offset, double& previous,
                                                  SwingSplit& swing, int steps, double* positions)
{
    double p = phase;
    double last = previous;
    // Stored two to a vector, as the shapes load them (a vector load of two
    // separate stores waits for both to reach the cache).
    for (int i = 0; i < steps; i += 2) {
        double pair[2];
        for (int k = 0; k < 2; ++k) {
            p += d;
            const double c = swing.positionOf(p + offset);
            if (last >= c)
                return false;
            last = c;
            pair[k] = c;
        }
        _mm_storeu_pd(positions + i, _mm_setr_pd(pair[0], pair[1]));
    }
    if (p + offset > 2.0 || p > 2.0)
        return false;
    phase = p;
    previous = last;
    // The phases rise through the call: where one step lies in the second
    // cycle, the last does, and the split latches once.
    swing.latchAt(p + offset);
    return true;
}

} // namespace

template <typename Swing>
[[gnu::always_inline]] inline bool AM_Lfo::KeptSteps::walk(double& phaseInOut, double increment, double offset,
                                                          double& previousInOut, Swing& swing, int stepCount)
{
    const auto bits = [](double x) { return std::bit_cast<uint64_t>(x); };
    const uint64_t moved = (phaseBits ^ bits(phaseInOut)) | (incrementBits ^ bits(increment)) |
                           (offsetBits ^ bits(offset)) | (previousBits ^ bits(previousInOut)) |
                           (pairBits ^ bits(swing.pair)) | (latchedBits ^ bits(swing.latched)) |
                           static_cast<uint32_t>(steps ^ stepCount);
    if (moved != 0) {
        phaseBits = bits(phaseInOut);
        incrementBits = bits(increment);
        offsetBits = bits(offset);
        previousBits = bits(previousInOut);
        pairBits = bits(swing.pair);
        latchedBits = bits(swing.latched);
        steps = stepCount;
        plain = plainPositions(phaseInOut, increment, offset, previousInOut, swing, stepCount, positions);
        phase = phaseInOut;
        previous = previousInOut;
        latched = swing.latched;
        return plain;
    }
    // The pair's split and its reciprocals follow from the pair and the latched split.
    if (plain) {
        phaseInOut = phase;
        previousInOut = previous;
        swing.latched = latched;
    }
    return plain;
}

namespace {

// Which part of the cycle a call's plain steps lie in: all rising, all
// falling, or both (the positions rise through the call).
enum class PlainPart { rising, falling, both };

// cycleShapes for four steps of one cycle, a step per lane (the same
// operations per value), each output's polarity applied and times its gain,
// stored to the four rows (from `rows` on, one after another); `out` gets
// the values before the gain. Where every step lies in one part, only that
// part's shapes are formed.
struct PlainShapes {
    __m128d symmetry, symmetryInverse, fallInverse;
    __m128 squareFirst, random0, randomRise, random1;
    bool positive;

    template <PlainPart part>
    [[gnu::always_inline]] void run(const double* positions, __m128 gains, float* rows, int element,
                                    __m128* out) const
    {
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d two = _mm_set1_pd(2.0);
        const __m128d c01 = _mm_loadu_pd(positions);
        const __m128d c23 = _mm_loadu_pd(positions + 2);
        auto floats = [](__m128d low, __m128d high) { return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)); };
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128d half = _mm_set1_pd(0.5);
        const __m128 y = floats(_mm_sub_pd(c01, half), _mm_sub_pd(c23, half));
        __m128 z = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(8.0f), _mm_mul_ps(_mm_set1_ps(16.0f), _mm_andnot_ps(sign, y))), y);
        z = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_andnot_ps(sign, z), z), z), _mm_set1_ps(0.225f)), z);
        auto rise = [&](__m128d c) { return _mm_sub_pd(_mm_mul_pd(_mm_mul_pd(two, c), symmetryInverse), one); };
        auto fall = [&](__m128d c) {
            return _mm_sub_pd(one, _mm_mul_pd(_mm_mul_pd(two, _mm_sub_pd(c, symmetry)), fallInverse));
        };
        auto glided = [&] {
            const __m128 glide = floats(_mm_mul_pd(c01, symmetryInverse), _mm_mul_pd(c23, symmetryInverse));
            return _mm_add_ps(random0, _mm_mul_ps(randomRise, glide));
        };
        // Triangle, square, random (glided while the cycle rises), sine.
        if constexpr (part == PlainPart::rising) {
            out[0] = floats(rise(c01), rise(c23));
            out[1] = squareFirst;
            out[2] = glided();
        } else if constexpr (part == PlainPart::falling) {
            out[0] = floats(fall(c01), fall(c23));
            out[1] = _mm_xor_ps(sign, squareFirst);
            out[2] = random1;
        } else {
            const __m128 rising = _mm_shuffle_ps(_mm_castpd_ps(_mm_cmplt_pd(c01, symmetry)),
                                                 _mm_castpd_ps(_mm_cmplt_pd(c23, symmetry)), _MM_SHUFFLE(2, 0, 2, 0));
            auto pick = [&](__m128 up, __m128 down) {
                return _mm_or_ps(_mm_and_ps(rising, up), _mm_andnot_ps(rising, down));
            };
            out[0] = pick(floats(rise(c01), rise(c23)), floats(fall(c01), fall(c23)));
            out[1] = pick(squareFirst, _mm_xor_ps(sign, squareFirst));
            out[2] = pick(glided(), random1);
        }
        out[3] = _mm_xor_ps(sign, z);
        for (int k = 0; k < AM_LfoVoiceRecord::kRows; ++k) {
            if (positive)
                out[k] = _mm_mul_ps(_mm_add_ps(out[k], _mm_set1_ps(1.0f)), _mm_set1_ps(0.5f));
            _mm_storeu_ps(rows + EngineData::kControlValuesPerRow * k + element, _mm_mul_ps(out[k], gains));
        }
    }
};

// The chunks of a plain call in one part (or both): `gains` per step, or
// `standing` for every step where it is null; `shapes` gets the last step's values.
template <PlainPart part>
[[gnu::always_inline]] inline void plainChunks(const PlainShapes& plain, const double* positions, const float* gains,
                                               __m128 standing, float* rows, int firstElement, int count,
                                               float* shapes)
{
    // A call has one chunk at least.
    __m128 out[AM_LfoVoiceRecord::kRows];
    int chunk = 0;
    do {
        plain.run<part>(positions + kStepsPerChunk * chunk,
                        gains == nullptr ? standing : _mm_load_ps(gains + kStepsPerChunk * chunk), rows,
                        firstElement + kStepsPerChunk * chunk, out);
    } while (++chunk < count);
    // The last lane of each output, in one vector.
    static_assert(AM_LfoVoiceRecord::kRows == 4, "four outputs, one vector");
    _mm_storeu_ps(shapes, _mm_movehl_ps(_mm_unpackhi_ps(out[2], out[3]), _mm_unpackhi_ps(out[0], out[1])));
}

} // namespace

// One control step of the general loop: wraps, new cycles and swing restarts.
[[gnu::always_inline]] inline void AM_Lfo::fourOutputStep(FourOutputRun& run, const CallSetup& call,
                                                         const LevelRamp& level, const AM_LfoGlobalRecord& g, int i)
{
    run.phase += call.increment;
    double x = run.phase + call.offset;
    if (x > 2.0)
        run.swing.restart();
    if (run.phase > 2.0) {
        run.phase -= 2.0;
        run.random[2] = drawBipolar();
        run.random[3] = drawBipolar();
        x = call.offset + run.phase;
    }
    const double c = run.swing.cyclePosition(x > 2.0 ? x - 2.0 : x);
    if (run.previousPosition >= c) {
        // A new cycle: the random values move on and the symmetry is read again.
        run.random[0] = run.random[1];
        run.random[1] = run.random[2];
        run.random[2] = run.random[3];
        run.symmetryLatch = -1.0f;
        run.symmetry = g.symmetry * 0.01f;
        run.symmetryInverse = 1.0 / static_cast<double>(run.symmetry);
        run.fallInverse = 1.0 / static_cast<double>(1.0f - run.symmetry);
    }
    run.previousPosition = c;

    float shapes[4];
    cycleShapes(c, run.symmetry, run.symmetryInverse, run.fallInverse, run.squareFirst, run.random, shapes);
    run.gate = c < static_cast<double>(run.symmetry) ? 1 : 0;
    if (run.gate == 0 && run.symmetryLatch < 0.0f)
        run.symmetryLatch = run.symmetry; // held until the next cycle starts
    for (int k = 0; k < 4; ++k)
        run.outputs[k] = polar(shapes[k], run.positive);
    if (run.fadeMoving)
        run.gain = level.atStep(run.fade, i, run.fadeMoving);
    for (int k = 0; k < AM_LfoVoiceRecord::kRows; ++k)
        call.row(k)[call.firstElement() + i] = run.outputs[k] * run.gain;
}

// The running values of a call whose steps stay within one part of one
// cycle (plainPositions holds): the record's, held in locals. Such a call
// draws nothing and starts no cycle, so the random values and the symmetry
// stand; the caller writes back what moves.
struct AM_Lfo::PlainRun {
    float symmetryLatch;
    float symmetry;
    double symmetryInverse;
    double fallInverse;
    float squareFirst;
    float random0;
    float random1;
    bool positive;
    float fade;
    bool fadeMoving = true;
    float gain = 1.0f;
    bool gate = false;

    // The symmetry's reciprocals are the kept ones while its bits stand.
    PlainRun(const AM_LfoVoiceRecord& v, const AM_LfoGlobalRecord& g, bool squareStartsHigh, KeptShape& kept)
        : symmetryLatch(v.symmetryLatch), symmetry(symmetryLatch >= 0.0f ? symmetryLatch : g.symmetry * 0.01f),
          squareFirst(squareStartsHigh ? 1.0f : -1.0f), random0(v.random[0]), random1(v.random[1]),
          positive(g.polarity == 1), fade(v.fadeLevel)
    {
        const uint32_t bits = std::bit_cast<uint32_t>(symmetry);
        if (!kept.symmetryKept || kept.symmetryBits != bits) {
            kept.symmetryInverse = 1.0 / static_cast<double>(symmetry);
            kept.fallInverse = 1.0 / static_cast<double>(1.0f - symmetry);
            kept.symmetryBits = bits;
            kept.symmetryKept = true;
        }
        symmetryInverse = kept.symmetryInverse;
        fallInverse = kept.fallInverse;
    }
};

// The split of the call's pair: the kept values while the swing's and the
// record's latched split's bits stand.
[[gnu::always_inline]] inline const double* AM_Lfo::keptSwingSplit(const AM_LfoGlobalRecord& g, double recordSplit)
{
    KeptShape& kept = keptShape;
    const uint32_t swingBits = std::bit_cast<uint32_t>(g.swing);
    const uint64_t latchedBits = std::bit_cast<uint64_t>(recordSplit);
    if (!kept.splitKept || kept.swingBits != swingBits || kept.latchedBits != latchedBits) {
        const SwingSplit formed(pairSplit(g), recordSplit);
        kept.split[0] = formed.pair;
        kept.split[1] = formed.split;
        kept.split[2] = formed.splitInverse;
        kept.split[3] = formed.restInverse;
        kept.swingBits = swingBits;
        kept.latchedBits = latchedBits;
        kept.splitKept = true;
    }
    return kept.split;
}

// The steps of a call that stays within one part of one cycle, four to a
// vector: the values of the general loop; `outputs` gets the last step's.
[[gnu::always_inline]] inline void AM_Lfo::plainFourOutputSteps(PlainRun& run, const CallSetup& call,
                                                               const LevelRamp& level, const double* positions,
                                                               float* outputs)
{
    const double s = run.symmetry;
    // Formed in the part's branch: a part forms only the vectors it reads.
    const auto shapes = [&run, s] {
        return PlainShapes{_mm_set1_pd(s), _mm_set1_pd(run.symmetryInverse), _mm_set1_pd(run.fallInverse),
                           _mm_set1_ps(run.squareFirst), _mm_set1_ps(run.random0),
                           _mm_set1_ps(run.random1 - run.random0), _mm_set1_ps(run.random1), run.positive};
    };
    // The level of each step: the first step's stands for all while the fade rests.
    run.gain = level.atStep(run.fade, 0, run.fadeMoving);
    const bool rests = !run.fadeMoving;
    const __m128 standing = _mm_set1_ps(run.gain);
    alignas(16) float gains[kStepsPerChunk * kMaxChunks];
    if (!rests) {
        gains[0] = run.gain;
        for (int i = 1; i < call.steps(); ++i) {
            if (run.fadeMoving)
                run.gain = level.atStep(run.fade, i, run.fadeMoving);
            gains[i] = run.gain;
        }
    }
    // The positions rise through the call: the first and the last tell the part.
    const double last = positions[call.steps() - 1];
    const float* stepGains = rests ? nullptr : gains;
    if (last < s)
        plainChunks<PlainPart::rising>(shapes(), positions, stepGains, standing, call.firstRow, call.firstElement(),
                                       call.count, outputs);
    else if (positions[0] >= s)
        plainChunks<PlainPart::falling>(shapes(), positions, stepGains, standing, call.firstRow, call.firstElement(),
                                        call.count, outputs);
    else
        plainChunks<PlainPart::both>(shapes(), positions, stepGains, standing, call.firstRow, call.firstElement(),
                                     call.count, outputs);
    run.gate = last < s;
    if (!run.gate && run.symmetryLatch < 0.0f)
        run.symmetryLatch = run.symmetry; // held until the next cycle starts
}

template <int kCount>
[[gnu::always_inline]] inline void AM_Lfo::renderFourOutputs(CallSetup& call, EngineData* engine)
{
    if constexpr (kCount != 0)
        call.count = kCount;  // the count the caller tested, as a constant
    AM_LfoVoiceRecord& v = *call.voice;
    const AM_LfoGlobalRecord& g = *call.global;
    const LevelRamp level(call, engine, false, false);

    // The phase runs over a pair of cycles, the first O long and the second 2 - O (swing).
    SwingSplit swing(keptSwingSplit(g, v.swingSplit), v.swingSplit);
    double phase = v.phase;
    double previous = v.previousPosition;
    // A call of one chunk takes its steps itself: a run of several has mostly
    // been asked for by takesRunNow, which kept its steps.
    double ownPositions[kStepsPerChunk];
    const double* positions = kCount == 1 ? ownPositions : keptSteps[call.voiceIndex % KeptSteps::kSlots].positions;
    const bool plain =
        kCount == 1
            ? plainPositions(phase, call.increment, call.offset, previous, swing, call.steps(), ownPositions)
            : keptSteps[call.voiceIndex % KeptSteps::kSlots].walk(phase, call.increment, call.offset, previous, swing,
                                                                  call.steps());
    if (plain) {
        PlainRun run(v, g, squareStartsHigh, keptShape);
        plainFourOutputSteps(run, call, level, positions, v.outputs);
        v.phase = phase;
        v.symmetryLatch = run.symmetryLatch;
        v.previousPosition = previous;
        v.fadeLevel = run.fade;
        v.swingSplit = swing.latched;
        followGateOutput(run.gate, call.voiceIndex);
    } else {
        // plainPositions moved nothing: the general loop starts from the record.
        FourOutputRun run(v, g, squareStartsHigh);
        for (int i = 0; i < call.steps(); ++i)
            fourOutputStep(run, call, level, g, i);
        run.store(v);
        if (run.gate != -1)
            followGateOutput(run.gate == 1, call.voiceIndex);
    }
    meterValue = v.outputs[0];
    closeCall(v, call);
}

// Out of line of the routine, so that its one-chunk way stays short.

void AM_Lfo::processAnyCount(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    CallSetup call;
    if (AM_Lfo* lfo = openCall(startChunk, chunkCount, entry, engine, false, call))
        lfo->renderFourOutputs<0>(call, engine);
}

void AM_Lfo::processFourOutputs(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    // A voice's calls are mostly one chunk each; the others go out of line.
    if (chunkCount != nullptr && *chunkCount != 1) {
        processAnyCount(startChunk, chunkCount, entry, engine);
        return;
    }
    CallSetup call;
    AM_Lfo* lfo = openCall(startChunk, chunkCount, entry, engine, false, call);
    if (lfo != nullptr)
        lfo->renderFourOutputs<1>(call, engine);
}

void AM_Lfo::processPerStep(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    CallSetup call;
    AM_Lfo* lfo = openCall(startChunk, chunkCount, entry, engine, false, call);
    if (lfo == nullptr)
        return;
    AM_LfoVoiceRecord& v = *call.voice;
    const AM_LfoGlobalRecord& g = *call.global;
    const LevelRamp level(call, engine, true, false);
    const bool positive = g.polarity == 1;
    const double lastPosition = v.previousPosition;
    const double startPosition = wrapOnce(call.offset + v.phase);
    float* row = call.firstRow + call.firstElement();
    float written = 0.0f;
    double u = startPosition;
    for (int i = 0; i < call.steps(); ++i) {
        v.phase = wrapOnce(v.phase + call.increment);
        u = wrapOnce(call.offset + v.phase);
        v.previousPosition = u;
        const float value = polar(static_cast<float>(lfo->perStepShape(v, g.waveform, u)), positive);
        written = value * level.atStep(v, i);
        row[i] = written;
    }
    lfo->closeOneOutput(call, startPosition, u, lastPosition, written, engine);
}

void AM_Lfo::processFourStep(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    const auto* global = entry != nullptr ? static_cast<const AM_LfoGlobalRecord*>(entry->globalData) : nullptr;
    if (global != nullptr && (global->waveform < 0 || global->waveform > 5)) {
        // The random shapes draw per step: the per-step routine renders them.
        processPerStep(startChunk, chunkCount, entry, engine);
        return;
    }
    CallSetup call;
    AM_Lfo* lfo = openCall(startChunk, chunkCount, entry, engine, false, call);
    if (lfo == nullptr)
        return;
    AM_LfoVoiceRecord& v = *call.voice;
    const AM_LfoGlobalRecord& g = *call.global;
    const LevelRamp level(call, engine, true, false);
    const double lastPosition = v.previousPosition;
    const double oldPhase = v.phase;
    const double startPosition = wrapOnce(call.offset + oldPhase);
    double phase = oldPhase + static_cast<double>(call.steps()) * call.increment;
    phase -= std::floor(phase);
    v.phase = phase;
    double position = phase + call.offset;
    v.previousPosition = position - std::floor(position);

    float values[kStepsPerChunk * kMaxChunks];
    fourStepValues(static_cast<float>(oldPhase + call.offset), static_cast<float>(call.increment), call.count,
                   g.waveform, g.polarity == 1, values);
    float* row = call.firstRow + call.firstElement();
    float written = 0.0f;
    for (int i = 0; i < call.steps(); ++i) {
        written = values[i] * level.atStep(v, i);
        row[i] = written;
    }
    lfo->closeOneOutput(call, startPosition, wrapOnce(phase + call.offset), lastPosition, written, engine);
}

void AM_Lfo::processBlockRate(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    if (startChunk == nullptr || chunkCount == nullptr || entry == nullptr || entry->member == nullptr ||
        engine == nullptr)
        return;
    auto* lfo = static_cast<AM_Lfo*>(entry->member);
    if (lfo->smoothingCoefficient == 0.0f)
        lfo->smoothingCoefficient = static_cast<float>(2.0 * std::sin(engine->secondsPerSample * kSmoothingOmega));
    CallSetup call;
    if (!lfo->beginCall(*startChunk, *chunkCount, entry, engine, true, call))
        return;
    AM_LfoVoiceRecord& v = *call.voice;
    const AM_LfoGlobalRecord& g = *call.global;
    const LevelRamp level(call, engine, false, true);

    const float startPhase = static_cast<float>(v.phase);
    float phase = static_cast<float>(static_cast<double>(startPhase) + call.increment);
    if (phase > 1.0f)
        phase -= 1.0f;
    const float offset = 0.01f * g.phaseOffset;
    float u = phase + offset;
    if (u > 1.0f)
        u -= 1.0f;
    float value = polar(lfo->blockRateShape(v, g.waveform, u), g.polarity == 1);
    value *= level.forCall(v);

    // A linear ramp from the previous value, then a two-state smoother.
    const float rampStart = call.resynced ? value : v.previousValue;
    const float rampStep = (value - rampStart) / static_cast<float>(call.steps());
    const float c = lfo->smoothingCoefficient;
    float* row = call.firstRow + call.firstElement();
    float y = rampStart;
    for (int i = 0; i < call.steps(); ++i) {
        y += rampStep;
        v.smoothLow += c * v.smoothBand;
        v.smoothBand += c * (y - v.smoothLow - v.smoothBand);
        row[i] = v.smoothLow;
    }
    v.previousValue = y;
    lfo->meterValue = v.smoothLow;
    v.phase = phase;

    if (static_cast<double>(startPhase + offset) > static_cast<double>(phase) + call.offset) {
        const int32_t target = (call.extended && call.restartMode != kSingleMode) ? call.voiceIndex : -1;
        lfo->broadcast(0, kMessageGateOn, target, nullptr);
        lfo->lastGateRise = engine->totalChunks;
    }
    lfo->closeCall(v, call);
}

bool AM_Lfo::takesRunNow(const CircuitChainEntry& call, const EngineData& engine, int chunks, uint64_t standing,
                         int startChunk) const
{
    const auto* g = static_cast<const AM_LfoGlobalRecord*>(call.globalData);
    const AM_LfoGlobalRecord* own = ownGlobalRecord();
    if (!fourOutputs || g == nullptr || own == nullptr || call.voiceData == nullptr || engine.controlBus == nullptr ||
        chunks < 1 || startChunk < 0 || startChunk + chunks > kMaxChunks)
        return false;
    // The basic set counts a bar restart at every call of the sub-block.
    const int32_t mode = freeGateRestart ? 0 : g->restartMode;
    const bool extended = g->extended != 0;
    if (mode != 0 && !extended && engine.barCrossed != 0)
        return false;
    // The shared LFO: no restart due, nothing of the run computed already.
    const auto* voice = static_cast<const AM_LfoVoiceRecord*>(call.voiceData);
    if (extended && mode == kSingleMode) {
        voice = voiceRecord(0);
        if (voice == nullptr || pendingRestartVoice == call.voiceIndex ||
            startChunk + engine.totalChunks < sharedComputedUntil)
            return false;
    }
    const AM_LfoVoiceRecord* gateRecord =
        voiceRecord(own->extended != 0 && own->restartMode == kSingleMode ? 0 : call.voiceIndex);
    if (gateRecord == nullptr)
        return false;
    // Every chunk's call would read the same rate and depth.
    const auto stands = [&](int32_t row) {
        return row < 0 || row >= engine.signalSlotCount || (row < 64 && ((standing >> row) & 1u) != 0);
    };
    if (!stands(g->freqModSource) || (extended && !stands(g->depthModSource)))
        return false;
    const float exponent = rateExponent(&engine, *g, startChunk, chunks);
    const float depth = extended ? depthLevel(&engine, *g, startChunk, chunks) : 0.0f;
    for (int c = startChunk; c + 1 < startChunk + chunks; ++c) {
        if (std::bit_cast<uint32_t>(rateExponent(&engine, *g, c, 1)) != std::bit_cast<uint32_t>(exponent) ||
            (extended && std::bit_cast<uint32_t>(depthLevel(&engine, *g, c, 1)) != std::bit_cast<uint32_t>(depth)))
            return false;
    }
    const KeptIncrement& keptRate = keptIncrement;
    const double increment = keptRate.holds<false>(g->sync, exponent, engine, 1.0)
                                 ? keptRate.increment
                                 : cycleIncrement(g->sync, exponent, engine.secondsPerSample, engine.tempo);
    const double phase = voice->syncPending != 0 ? songPhase(engine, increment, 1.0) : voice->phase;
    const bool state = gateRecord->gateState != 0;
    // Steps within one part of the pair (plainPositions holds) start no cycle
    // and restart no swing: the symmetry stands, and the gate at a chunk's end
    // is its last position's side of it, as the general loop's steps find.
    SwingSplit swing(pairSplit(*g), voice->swingSplit);
    double plainPhase = phase;
    double previous = voice->previousPosition;
    KeptSteps& kept = keptSteps[call.voiceIndex % KeptSteps::kSlots];
    const double* positions = kept.positions;
    if (kept.walk(plainPhase, increment, static_cast<double>(0.01f * g->phaseOffset), previous, swing,
                  kStepsPerChunk * chunks)) {
        const float latch = voice->symmetryLatch;
        const double symmetry = latch >= 0.0f ? latch : g->symmetry * 0.01f;
        for (int chunk = 0; chunk < chunks; ++chunk) {
            if ((positions[kStepsPerChunk * chunk + kStepsPerChunk - 1] < symmetry) != state)
                return false;
        }
        return true;
    }
    return gateStandsThrough(*voice, *g, phase, increment, chunks, state);
}
