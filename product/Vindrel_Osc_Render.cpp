#include "product/Vindrel_Osc.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_Random.h"
#include "product/Vindrel_OscKernels.h"
#include "product/Vindrel_OscPairKernels.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// The voice render routine: one call renders one voice for a run of 16-sample
// chunks of a sub-block.
//
// - Order of a call: setup and voice reset, selector check and use count,
//   once-per-call control values, base-rate noise, sequencer clocks, the
//   oscillator and filter controls (targets of linear ramps over the call),
//   then per chunk the sequencer step and the smoothed control targets, and per
//   oversampled sample (two or four per base sample) the source bus stages in
//   a fixed order: lags, oscillators, sample-and-hold, quantiser, inverters and
//   rectifiers, multiples, filter cutoff, ladders, DC-blocked outputs. The
//   outputs are decimated by the half-band resampler, the CV outputs ramp over
//   the call's control entries.
// - Source bus: a selector reads the value its source has when the reading
//   stage runs (this sample's value for earlier stages, the previous sample's
//   for later ones). Four lanes of a stage are computed together, so a lane
//   reading its own stage sees the previous sample.
// - Heard lanes: the source list offers only oscillator, multiple and lag
//   lanes 1-2 and filter lane 1 (filter lane 2's cutoff reaches lane 1
//   through the Spread link), so the other lanes' fetches read 0, the
//   steady oscillators compute lanes 1-2 only and the taps of filters 3
//   and 4 are not stored; the heard lanes keep their bits.
// - Work left out: a fetch whose selector is "none" reads 0, so it and the
//   stage parts it feeds are skipped without changing a bit; stateless stages
//   (quantiser, inverters, rectifiers, multiples) whose outputs no selector
//   reads are not run; the ladder is not run while no selector reads a filter
//   output (its state waits until one does), and then the cutoff and the
//   coefficient are computed for the call's last sample only, whose values
//   the call leaves behind; windows that are exactly 1 are not multiplied;
//   lags without input standing at +0 are not stepped. A silent focus
//   voice that no view watches keeps only what is read later
//   (SampleRender's kSilent).
// - Work moved, same operations: oscillators that read no source are
//   computed a chunk ahead of the sample loop (two samples per AVX pass
//   where the processor has it); a PD amount and a heard filter whose values
//   stand still for the call have their derived terms (segment bounds and
//   slopes; cutoff, coefficient and the ladder's constant terms) computed
//   once; lag coefficients are recomputed only when their inputs change.
// - Splitting: phases are reduced at every chunk boundary; with steady
//   parameters a sub-block renders the same samples whichever way it is split
//   into calls (ramps and CV outputs follow the call by design).
// - Threads: [audio] only, one voice at a time; selectors are validated into a
//   local copy, so a concurrent edit of the parameter block never sends a fetch
//   outside the bus. Nothing is allocated and no lock is taken.

namespace {

using Kernels = Vindrel_OscKernels;

// Source bus entries (the order of the source list).
enum Bus : int {
    kBusNone = 0, kBusCurrent = 1, kBusPink = 2, kBusWhite = 3, kBusRawWave = 4, kBusOsc = 8, kBusFilter1 = 12,
    kBusMultiple = 16, kBusInverter1 = 20, kBusInverter2 = 21, kBusRectifier1 = 22, kBusRectifier2 = 23,
    kBusLag = 24, kBusSeq = 28, kBusAdsr = 32, kBusModWheel = 36, kBusPressure = 40, kBusBandpass = 44,
    kBusLp12 = 48, kBusLfo1Tri = 52, kBusLfo2Tri = 53, kBusQuantiser = 54, kBusSampleHold = 55, kBusLfo1Sqr = 56,
    kBusLfo2Sqr = 57, kBusLfo1Rnd = 58, kBusLfo2Rnd = 59, kBusFilter3 = 60, kBusFilter3Bp = 64, kBusMap1 = 66,
    kBusMap2 = 67, kBusRamp1 = 68, kBusRandom = 72, kBusAlternate = 73, kBusStack = 74, kBusZero = 75,
    kBusOutputs = 76,
};
constexpr int kSources = Vindrel_Osc::kSourceCount;
static_assert(OscVoiceState::kBusEntries >= kBusOutputs + 4, "the DC blocker writes bus entries 76 to 79");

// The sources this product offers; a selector naming another is set to "none".
constexpr std::array<bool, kSources> kAvailable = [] {
    std::array<bool, kSources> available{};
    constexpr int list[] = {0,  1,  2,  3,  4,  5,  8,  9,  12, 13, 16, 17, 20, 22, 24, 25, 28, 29, 30, 31, 32, 33,
                            36, 37, 38, 39, 40, 41, 42, 43, 44, 46, 48, 50, 52, 54, 55, 56, 58, 66, 70, 72, 73, 74};
    for (int source : list)
        available[static_cast<std::size_t>(source)] = true;
    return available;
}();

// Phase-distortion waves r0..r12 ("Saw" .. "Res III"); r11 is not read.
constexpr float kPdWaves[8][13] = {
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, -1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.99f},
    {0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.99f},
    {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.96f},
    {0.75f, 0.75f, 0.0f, 0.0f, 1.0f, 2.0f, -1.5f, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.97f},
    {0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.99f},
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 32.0f, 0.995f},
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 2.0f, 1.0f, -1.0f, 32.0f, 0.995f},
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 2.0f, 32.0f, 0.995f},
};

// Phase-modulation resolutions: phase factor, linear frequency (Hz), relative frequency.
constexpr float kPmPhaseFactor[8] = {0.03f, 0.3f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kPmLinearHz[8] = {0.0f, 0.0f, 0.0f, 100.0f, 1000.0f, 0.0f, 0.0f, 0.0f};
constexpr float kPmRelative[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 5.0f, 10.0f};
// Frequency-modulation resolutions in octaves per unit (1/600, 1/120, 1/12).
constexpr float kFmOctaves[3] = {0.00166666659f, 0.00833333377f, 0.0833333358f};
// Fractal windows (a, b, c) by type: off, "Saw", "Tri", "Max".
constexpr float kFractalWindows[4][3] = {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, {1.0f, 2.0f, -1.0f},
                                         {0.0f, 1.0f, 2.0f}};
// The windows are exactly 1 for waves 0 to 4 and fractal type 0 (the
// kernel's plainWindows).
static_assert([] {
    for (int wave = 0; wave < 5; ++wave) {
        if (kPdWaves[wave][8] != 0.0f || kPdWaves[wave][9] != 0.0f || kPdWaves[wave][10] != 1.0f)
            return false;
    }
    return kFractalWindows[0][0] == 0.0f && kFractalWindows[0][1] == 0.0f && kFractalWindows[0][2] == 1.0f;
}());
constexpr float kHighpassHz[3] = {20.0f, 35.0f, 50.0f};
// Mip levels of a wave set: the number of these a lane's increment exceeds.
constexpr float kMipThresholds[9] = {0.000366210938f, 0.000732421875f, 0.00146484375f, 0.0029296875f, 0.005859375f,
                                     0.01171875f,     0.0234375f,      0.046875f,      0.09375f};
constexpr int kWaveSetLevelFloats = Vindrel_Osc::kCosinePoints;

// Voss-McCartney rows of the pink noise: the row a white value replaces, 2 + trailing zeros of k + 1.
constexpr std::array<uint8_t, 256> kPinkRows = [] {
    std::array<uint8_t, 256> rows{};
    for (int k = 0; k < 256; ++k)
        rows[static_cast<std::size_t>(k)] = static_cast<uint8_t>(2 + std::countr_zero(static_cast<unsigned>(k + 1)));
    return rows;
}();

constexpr float kZeroRow[EngineData::kControlValuesPerRow] = {};

// The sources the control-bus rows feed, one value per four base samples:
// the LFO rows (triangle, square, random of both) and the two mod maps.
constexpr int kControlRowBus[8] = {kBusLfo1Tri, kBusLfo2Tri, kBusLfo1Sqr, kBusLfo2Sqr,
                                   kBusLfo1Rnd, kBusLfo2Rnd, kBusMap1,    kBusMap2};

// Word positions inside the 82 selector words.
constexpr int word(std::size_t fieldOffset)
{
    return static_cast<int>((fieldOffset - offsetof(Vindrel_OscParams, pmSource)) / sizeof(int32_t));
}
constexpr int kWordPm = word(offsetof(Vindrel_OscParams, pmSource));
constexpr int kWordFm = word(offsetof(Vindrel_OscParams, fmSource));
constexpr int kWordPd = word(offsetof(Vindrel_OscParams, pdSource));
constexpr int kWordVolume = word(offsetof(Vindrel_OscParams, volumeSource));
constexpr int kWordFractal = word(offsetof(Vindrel_OscParams, fractalSource));
constexpr int kWordLag = word(offsetof(Vindrel_OscParams, lagInputs));
constexpr int kWordIn1A = word(offsetof(Vindrel_OscParams, in1A));
constexpr int kWordIn1B = word(offsetof(Vindrel_OscParams, in1B));
constexpr int kWordInRM = word(offsetof(Vindrel_OscParams, inRM));
constexpr int kWordIn2A = word(offsetof(Vindrel_OscParams, in2A));
constexpr int kWordIn2B = word(offsetof(Vindrel_OscParams, in2B));
constexpr int kWordFilterInput = word(offsetof(Vindrel_OscParams, filterInput));
constexpr int kWordFilterInputB = word(offsetof(Vindrel_OscParams, filterInputB));
constexpr int kWordFilterFm1 = word(offsetof(Vindrel_OscParams, filterFmSource1));
constexpr int kWordFilterFm2 = word(offsetof(Vindrel_OscParams, filterFmSource2));
constexpr int kWordResonance = word(offsetof(Vindrel_OscParams, resonanceSource));
constexpr int kWordOut1 = word(offsetof(Vindrel_OscParams, outSource1));
constexpr int kWordOut2 = word(offsetof(Vindrel_OscParams, outSource2));
constexpr int kWordOut1B = word(offsetof(Vindrel_OscParams, outSource1B));
constexpr int kWordOut2B = word(offsetof(Vindrel_OscParams, outSource2B));
constexpr int kWordCv1 = word(offsetof(Vindrel_OscParams, cvSource1));
constexpr int kWordCv2 = word(offsetof(Vindrel_OscParams, cvSource2));
constexpr int kWordInverter1 = word(offsetof(Vindrel_OscParams, inverterSource1));
constexpr int kWordInverter2 = word(offsetof(Vindrel_OscParams, inverterSource2));
constexpr int kWordRectifier1 = word(offsetof(Vindrel_OscParams, rectifierSource1));
constexpr int kWordRectifier2 = word(offsetof(Vindrel_OscParams, rectifierSource2));
constexpr int kWordSnapshot = word(offsetof(Vindrel_OscParams, snapshotModSource));
constexpr int kWordQuantiser = word(offsetof(Vindrel_OscParams, quantiserSource));
constexpr int kWordSampleHold = word(offsetof(Vindrel_OscParams, sampleHoldSource));
constexpr int kWordTrigger = word(offsetof(Vindrel_OscParams, sampleHoldTrigger));
constexpr int kSelectorWords = Vindrel_OscParams::kSelectorWords;
static_assert(kWordTrigger == kSelectorWords - 1);

// The filter lanes 3 and 4 read FMSrc1, FMSrc2 and ResSrc as control rows: not counted as uses.
constexpr std::array<bool, kSelectorWords> kExcludedSelectors = [] {
    std::array<bool, kSelectorWords> excluded{};
    for (int base : {kWordFilterFm1, kWordFilterFm2, kWordResonance}) {
        excluded[static_cast<std::size_t>(base + 2)] = true;
        excluded[static_cast<std::size_t>(base + 3)] = true;
    }
    return excluded;
}();

// Control-bus rows that exist; any other row reads as zeros.
struct ControlRows {
    explicit ControlRows(const EngineData* engine) noexcept
        : bus(engine->controlBus), count(engine->controlBus != nullptr ? std::max(0, engine->signalSlotCount) : 0)
    {
    }
    const float* row(int index) const noexcept
    {
        if (static_cast<unsigned>(index) >= count)
            return kZeroRow;
        return bus + static_cast<std::size_t>(index) * EngineData::kControlValuesPerRow;
    }
    const float* bus;
    unsigned count;   // rows, 0 without a control bus
};

inline __m128 load(const AM_Float4& v) noexcept
{
    return _mm_load_ps(v.lane);
}

inline void store(AM_Float4& target, __m128 v) noexcept
{
    _mm_store_ps(target.lane, v);
}

// Bus stores of the sample loops. An intrinsic store (or an __m128 one) may
// alias any object, so after each the loops would reload the bus pointer,
// the selector words and the flags they read; a store of a plain float
// vector aliases floats only, and keeps them in registers. The same
// instruction (vmovups, vmovlps).
typedef float BusQuad __attribute__((vector_size(16), aligned(4)));
typedef float BusPair __attribute__((vector_size(8), aligned(4)));

inline void storeBus(float* at, __m128 v) noexcept
{
    *reinterpret_cast<BusQuad*>(at) = v;
}

// Lanes 1 and 2 of v at `at`, as _mm_storel_pi stores them.
inline void storeBusLow(float* at, __m128 v) noexcept
{
    *reinterpret_cast<BusPair*>(at) = __builtin_shufflevector(v, v, 0, 1);
}

inline __m128 gather(const float* bus, const int32_t* index) noexcept
{
    return _mm_setr_ps(bus[index[0]], bus[index[1]], bus[index[2]], bus[index[3]]);
}

// The fetches of the lanes a selector can hear (the source list offers the
// bus entries of no other lane: oscillators, multiples and lags 1 and 2,
// filter 1), 0 in the others. Each stage's lanes are computed apart, so
// the heard lanes keep their bits.
inline __m128 gatherHeard2(const float* bus, const int32_t* index) noexcept
{
    return _mm_unpacklo_ps(_mm_set_ss(bus[index[0]]), _mm_set_ss(bus[index[1]]));
}

inline __m128 gatherHeard1(const float* bus, const int32_t* index) noexcept
{
    return _mm_set_ss(bus[index[0]]);
}

inline float lane0(__m128 v) noexcept
{
    return _mm_cvtss_f32(v);
}

float flushScalar(float x) noexcept
{
    return std::fabs(x) >= Kernels::kStateFloor ? x : 0.0f;
}

bool anySelected(const int32_t* selector, int count) noexcept
{
    static_assert(kBusNone == 0);
    if (count == 4) {
        // Four selectors, one compare.
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(selector));
        return _mm_movemask_epi8(_mm_cmpeq_epi32(words, _mm_setzero_si128())) != 0xffff;
    }
    return std::any_of(selector, selector + count, [](int32_t source) { return source != kBusNone; });
}

bool anyNonZero(const AM_Float4& v) noexcept
{
    // One compare of the four lanes (unordered: a NaN lane counts as nonzero, as != does).
    return _mm_movemask_ps(_mm_cmpneq_ps(_mm_load_ps(v.lane), _mm_setzero_ps())) != 0;
}

// Catmull-Rom value of the calibration's corrected notes at cutoff note x (6 < x <= 168).
float calibratedNote(const Vindrel_Osc& osc, float note) noexcept
{
    const float x = std::min(note, 168.0f);
    const int i = std::clamp(static_cast<int>(x / 6.0f), 0, Vindrel_Osc::kTuningPoints - 1);
    const float t = x / 6.0f - static_cast<float>(i);
    // The neighbours are clamped to the 30 points: at x = 168 the point after
    // the next would lie one past the table.
    auto at = [&](int j) { return osc.getCalibrationPoint(std::clamp(j, 0, Vindrel_Osc::kTuningPoints - 1)).y; };
    const float c = at(i - 1);
    const float b = at(i);
    const float d = at(i + 1);
    const float e = at(i + 2);
    const float k1 = (d - c) * 0.5f;
    const float k3 = (e - b) * 0.5f + 2.0f * (b - d) + k1;
    const float k2 = (b - d + k1) + k3;
    return ((k3 * t - k2) * t + k1) * t + b;
}

// Snapshot blend position of the sequencer.
struct Morph {
    int a;
    int b;
    float blend;
};

Morph morphAt(double position) noexcept
{
    if (!(std::fabs(position) < 1.0e6))
        position = 0.0;
    const int whole = static_cast<int>(position);
    return {whole & 7, (whole + 1) & 7, static_cast<float>(position - whole)};
}

using SequencerLane = OscVoiceState::SequencerPlan::Lane;

// The ramped values of a call, in this order: the oscillator's running values
// (Kernels::Running), the multiple gains, the filter values.
enum Ramp : int {
    kRampG12 = Kernels::kRunningCount, kRampG34, kRampInputGain, kRampCutoff, kRampResonance, kRampFm1, kRampFm2,
    kRampCount
};

constexpr std::size_t rampOffset(int which) noexcept
{
    switch (which) {
    case Kernels::kPmDepth: return offsetof(OscVoiceState, pmDepth);
    case Kernels::kFmDepth: return offsetof(OscVoiceState, fmDepth);
    case Kernels::kPdDepth: return offsetof(OscVoiceState, pdModDepth);
    case Kernels::kPdAmount: return offsetof(OscVoiceState, pdAmount);
    case Kernels::kFractalDepth: return offsetof(OscVoiceState, fractalModDepth);
    case Kernels::kFractalAmount: return offsetof(OscVoiceState, fractalAmount);
    case Kernels::kVolumeDepth: return offsetof(OscVoiceState, volumeModDepth);
    case Kernels::kVolume: return offsetof(OscVoiceState, volume);
    case kRampG12: return offsetof(OscVoiceState, gain12Running);
    case kRampG34: return offsetof(OscVoiceState, gain34Running);
    case kRampInputGain: return offsetof(OscVoiceState, filterInputGain);
    case kRampCutoff: return offsetof(OscVoiceState, filterCutoffNote);
    case kRampResonance: return offsetof(OscVoiceState, filterResonance);
    case kRampFm1: return offsetof(OscVoiceState, filterFmDepth1);
    default: return offsetof(OscVoiceState, filterFmDepth2);
    }
}

// The running value of each ramp in the voice state, found by one load.
constexpr std::array<std::size_t, kRampCount> kRampOffsets = [] {
    std::array<std::size_t, kRampCount> offsets{};
    for (int r = 0; r < kRampCount; ++r)
        offsets[static_cast<std::size_t>(r)] = rampOffset(r);
    return offsets;
}();

AM_Float4& rampState(OscVoiceState& st, int which) noexcept
{
    return *reinterpret_cast<AM_Float4*>(reinterpret_cast<unsigned char*>(&st) +
                                         kRampOffsets[static_cast<std::size_t>(which)]);
}

// Everything one call works with besides the sample loop's own locals.
struct Call {
    // The selectors, their use counts and the sequencer lanes are left
    // unset: the selector check and the preparation steps write them before
    // anything reads them. The settings the voice keeps are its kept copy.
    Call(OscVoiceState& state, Vindrel_OscParams& params, Vindrel_Osc& module, EngineData& data,
         ControlRows controlRows) noexcept
        : st(state), p(params), osc(module), engine(data), rows(controlRows)
    {
    }

    OscVoiceState& st;
    Vindrel_OscParams& p;
    Vindrel_Osc& osc;
    EngineData& engine;
    ControlRows rows;
    int first = 0;              // first chunk
    int n = 0;                  // chunks
    int voice = 0;
    int os = 2;                 // oversampling
    float fs = 0.0f;
    float inverseRate = 0.0f;
    double period = 0.0;        // seconds per sample
    double bpm = 0.0;
    bool reset = false;
    int firstEntry = 0;         // the call's first control entry
    uint64_t paramsVersion = 0; // preparedParamsVersion of this call
    bool groupCheck = false;    // a later call of a pair or group: takes the first call's check
    int runCalls = 1;           // a call of several chunks: the voice calls of its run (Vindrel_Osc::beginVoiceRun)
    int runRank = 0;            // and this call's place among them
    uint32_t noiseStart;        // a call taken one chunk at a time: the noise word it starts from (takeByChunk)
    float quantiserSteps = 1.0f;

    // The validated selectors and their use counts: the module's last
    // selector check, which no other call rewrites while this one lives (the
    // calls of a pair or group take the first one's check).
    const int32_t* sel = nullptr;
    const int* uses = nullptr;
    uint32_t reads = 0;                       // selectorReads of sel and uses
    float key[4] = {};
    float velocity = 0.0f;
    float& firstNote() const noexcept { return st.prepared.firstNote; }
    float& firstCutoff() const noexcept { return st.preparedFilters.firstCutoff; }

    // The voice's kept sequencer plan (prepareSequencer computes it or takes it as kept).
    OscVoiceState::SequencerPlan& seq() const noexcept { return st.sequencer; }

    // The voice's kept settings themselves (OscVoiceState::PreparedOscillators):
    // the call computes them there (clearing them first) or takes them as kept.
    // Found through the voice state at each use: a call stores no pointer to them.
    Kernels::OscillatorSetup& setup() const noexcept { return st.prepared.setup; }
    AM_Float4 (&targets() const noexcept)[kRampCount] { return st.prepared.targets; }
    int32_t (&ringSelector() const noexcept)[4] { return st.prepared.ringSelector; }
    int32_t (&ringOrOneSelector() const noexcept)[4] { return st.prepared.ringOrOneSelector; }
    int32_t (&fractalSelector() const noexcept)[4] { return st.prepared.fractalSelector; }
    int32_t (&lagSelector() const noexcept)[4] { return st.prepared.lagSelector; }
    float (&lagRise() const noexcept)[4] { return st.prepared.lagRise; }
    float (&lagFall() const noexcept)[4] { return st.prepared.lagFall; }
};

// Silence for a call that cannot render (no known sample rate).
void writeSilence(const Call& c, const CircuitChainEntry& entry)
{
    const int channel = entry.outputChannel;
    if (c.engine.channelBuffers != nullptr && channel + 1 < c.engine.channelBufferCount) {
        std::fill_n(c.engine.channel(channel) + 16 * c.first, 16 * c.n, 0.0f);
        std::fill_n(c.engine.channel(channel + 1) + 16 * c.first, 16 * c.n, 0.0f);
    }
    const int row = c.p.outputRow;
    if (c.engine.controlBus != nullptr && row >= 0 && row + 1 < c.engine.signalSlotCount) {
        std::fill_n(c.engine.controlRow(row) + 4 * c.first, 4 * c.n, 0.0f);
        std::fill_n(c.engine.controlRow(row + 1) + 4 * c.first, 4 * c.n, 0.0f);
    }
}

// A new note: cleared sources and state, phases by their reset modes, decimators and filters at rest.
// Out of line: a note start is the rarer call, and beginVoice stays short.
[[gnu::noinline]] void resetVoice(Call& c)
{
    OscVoiceState& st = c.st;
    std::fill(st.sourceBus + kBusPink, st.sourceBus + kSources, 0.0f);
    auto* bytes = reinterpret_cast<unsigned char*>(&st);
    std::memset(bytes + offsetof(OscVoiceState, pdAmount), 0,
                offsetof(OscVoiceState, lagRise) - offsetof(OscVoiceState, pdAmount));
    const float* shared = c.osc.getSharedStartPhases();
    for (int k = 0; k < 4; ++k) {
        switch (c.p.phaseReset[k]) {
        case 0: {
            const float draw = c.osc.soundRandom().next();
            st.phase.lane[k] = draw >= 1.0f ? 0.0f : draw;
            break;
        }
        case 1: st.phase.lane[k] = 0.0f; break;
        case 2: st.phase.lane[k] = shared[k]; break;
        default: break;
        }
    }
    const float os = static_cast<float>(c.os);
    st.directConstants = {{69.0f, 0.0833333358f, 1382.30078f * c.inverseRate / os, 0.79f}};
    st.sampleHoldPrevious = 0.0f;
    st.finalStage.clear();
    st.firstStage.clear();
    st.stepResiduals.clear();
    // Bilinear-transform one-pole highpass of the ladder's feedback path.
    const float highpassHz = kHighpassHz[std::clamp(c.p.filterHighpass, 0, 2)];
    st.highpassCoefficient = 1.0f / (std::tan(highpassHz * 3.14159274f / (os * c.fs)) + 1.0f);
    st.tuning = &c.p.filterTuning[0][0];
    st.prepared.statesOnTargets = 0;
    st.prepared.rampsRest = 0;
}

// Whether a selector reads a filter output (the ladder runs only then).
bool filterOutputsRead(const int* uses) noexcept
{
    return uses[kBusFilter1] + uses[kBusFilter1 + 1] + uses[kBusBandpass] + uses[kBusBandpass + 2] +
               uses[kBusLp12] + uses[kBusLp12 + 2] >
           0;
}

// What the sample loop's stages read of the validated selectors and their
// use counts alone: computed with the selector check and kept with it, so a
// call with the check's selectors takes them as they are.
enum SelectorRead : uint32_t {
    kReadsFilterFm1 = 1u << 0,     // a filter FM 1 selector of the heard lanes
    kReadsFilterFm2 = 1u << 1,
    kReadsResonance = 1u << 2,     // a resonance selector of the heard lanes
    kReadsFilter = 1u << 3,        // filterOutputsRead
    kReadsMultiples = 1u << 4,     // the multiples are heard and have an input
    kReadsQuantiser = 1u << 5,
    kReadsInverters = 1u << 6,     // the inverters or rectifiers
    kReadsSmoothed = 1u << 7,      // a smoothed control source
    kReadsControlRows = 1u << 8,   // a control-row source
    kReadsNoise = 1u << 9,         // a noise source, or the ladder
    kReadsTrigger = 1u << 10,      // the sample-and-hold has a trigger source
    kReadsBandTap = 1u << 11,      // the ladder's saturated highpass tap
    kReadsBeyondOscillators = 1u << 12,  // a stage beside the oscillators moves (or the raw waves are read)
    kReadsInverter1 = 1u << 13,    // each of the inverters and rectifiers
    kReadsInverter2 = 1u << 14,
    kReadsRectifier1 = 1u << 15,
    kReadsRectifier2 = 1u << 16,
    kReadsMultiple2 = 1u << 17,    // the second multiple
};

uint32_t selectorReads(const int32_t* sel, const int* uses) noexcept
{
    const auto heardPair = [sel](int word) { return anySelected(sel + word, 2); };
    const bool multiples =
        uses[kBusMultiple] + uses[kBusMultiple + 1] + uses[kBusMultiple + 2] + uses[kBusMultiple + 3] > 0 &&
        (anySelected(sel + kWordIn1A, 4) || anySelected(sel + kWordIn1B, 4) || anySelected(sel + kWordIn2A, 4) ||
         anySelected(sel + kWordIn2B, 4));
    const bool quantiser = uses[kBusQuantiser] > 0;
    const bool inverters = uses[kBusInverter1] + uses[kBusInverter2] + uses[kBusRectifier1] + uses[kBusRectifier2] > 0;
    int smoothedUses = 0;  // counts: any of them nonzero
    for (int first : {kBusAdsr, kBusModWheel, kBusPressure, kBusRamp1}) {
        for (int j = 0; j < 4; ++j)
            smoothedUses |= uses[first + j];
    }
    int rowUses = 0;
    for (int source : kControlRowBus)
        rowUses |= uses[source];
    const bool filter = filterOutputsRead(uses);
    const bool trigger = sel[kWordTrigger] != kBusNone;
    const bool beyond = multiples || inverters || quantiser || trigger || (uses[kBusRawWave] | uses[kBusRawWave + 1]) != 0;
    const auto bit = [](bool on, SelectorRead read) { return on ? static_cast<uint32_t>(read) : 0u; };
    return bit(heardPair(kWordFilterFm1), kReadsFilterFm1) | bit(heardPair(kWordFilterFm2), kReadsFilterFm2) |
           bit(heardPair(kWordResonance), kReadsResonance) | bit(filter, kReadsFilter) |
           bit(multiples, kReadsMultiples) | bit(quantiser, kReadsQuantiser) | bit(inverters, kReadsInverters) |
           bit(smoothedUses != 0, kReadsSmoothed) | bit(rowUses != 0, kReadsControlRows) |
           bit((uses[kBusPink] | uses[kBusWhite]) != 0 || filter, kReadsNoise) | bit(trigger, kReadsTrigger) |
           bit(uses[kBusFilter1 + 1] > 0, kReadsBandTap) | bit(beyond, kReadsBeyondOscillators) |
           bit(uses[kBusInverter1] > 0, kReadsInverter1) | bit(uses[kBusInverter2] > 0, kReadsInverter2) |
           bit(uses[kBusRectifier1] > 0, kReadsRectifier1) | bit(uses[kBusRectifier2] > 0, kReadsRectifier2) |
           bit(uses[kBusMultiple + 1] > 0, kReadsMultiple2);
}

// Selectors naming a source this product does not offer play as "none" from
// the call's copy; the block keeps them until the main thread corrects them
// (requestSelectorCorrection). The words are read from the module's copy of
// the block (preparedParamsVersion), so a concurrent edit never reaches the
// fetches unchecked; while that copy is the one the instance's last check
// read, the call takes that check's result. The later calls of a pair or
// group take the copy the first call compared, without comparing again: they
// begin one after the other with nothing of this thread writing the block
// between them (a pair or group runs only while no matrix assignment applies,
// and the first call's tuning update came before its check), so only another
// thread's edit could land there, and that edit reaches them at the next call
// as it would had it come a moment later.
[[gnu::noinline]] void checkSelectorsAfresh(Call& c, Vindrel_Osc::SelectorCheck& last);
[[gnu::always_inline]] inline void checkSelectors(Call& c)
{
    Vindrel_Osc::SelectorCheck& last = c.osc.selectorCheck();
    c.paramsVersion = c.groupCheck && last.filled ? last.paramsVersion
                                                  : c.osc.preparedParamsVersion(c.p, c.engine.storageWrites);
    c.sel = last.words;
    c.uses = last.uses;
    if (last.filled && last.paramsVersion == c.paramsVersion) {
        c.reads = last.reads;
        return;
    }
    checkSelectorsAfresh(c, last);
}

// checkSelectors where the block's copy is not the one the last check read.
void checkSelectorsAfresh(Call& c, Vindrel_Osc::SelectorCheck& last)
{
    const int32_t* read = c.osc.preparedSelectorWords();
    std::fill_n(last.uses, kSources, 0);
    // Only a word that became unavailable since the last check asks for a
    // correction: one without a parameter stays as it is.
    bool corrected = false;
    for (int w = 0; w < kSelectorWords; ++w) {
        const int32_t value = read[w];
        const bool valid = Vindrel_Osc::isSelectorAvailable(value);
        last.words[w] = valid ? value : kBusNone;
        corrected = corrected || (!valid && (!last.filled || last.read[w] != value));
        if (!kExcludedSelectors[static_cast<std::size_t>(w)])
            ++last.uses[last.words[w]];
    }
    if (!last.filled || std::memcmp(last.read, read, sizeof(last.read)) != 0)
        ++last.version;
    std::memcpy(last.read, read, sizeof(last.read));
    c.reads = selectorReads(c.sel, c.uses);
    last.reads = c.reads;
    last.filled = true;
    last.paramsVersion = c.paramsVersion;
    if (corrected)
        c.osc.requestSelectorCorrection();
}

// The smoothed source without a row: the velocity, read from the call.
constexpr int kVelocitySmoothed = 6;

// The control-bus rows of the call (OscVoiceState::KeptRows), found again
// where the voice's control bus or the block (its row numbers and
// selectors: the check's version) changed.
[[gnu::noinline]] void findRows(Call& c);
[[gnu::always_inline]] inline void keepRows(Call& c)
{
    const OscVoiceState::KeptRows& kept = c.st.rows;
    const ControlRows& rows = c.rows;
    if (kept.valid != 0 && kept.bus == rows.bus && kept.count == rows.count && kept.paramsVersion == c.paramsVersion)
        return;
    findRows(c);
}

// keepRows' rows found again.
void findRows(Call& c)
{
    OscVoiceState::KeptRows& kept = c.st.rows;
    const ControlRows& rows = c.rows;
    const Vindrel_OscParams& p = c.p;
    const float* control[8] = {
        rows.row(p.vibratoSource),     rows.row(p.vibratoSource + 4), rows.row(p.vibratoSource + 1),
        rows.row(p.vibratoSource + 5), rows.row(p.vibratoSource + 2), rows.row(p.vibratoSource + 6),
        rows.row(p.modMap1Source),     rows.row(p.modMap2Source)};
    std::copy_n(control, 8, kept.control);
    const float* smoothed[15] = {
        rows.row(p.envelopeRow), rows.row(p.envelopeRow + 1), rows.row(p.envelopeRow + 2),
        rows.row(p.envelopeRow + 3), rows.row(p.modWheelRow), rows.row(p.pitchWheelRow),
        nullptr /* velocity */,  rows.row(p.keySource),       rows.row(p.pressureRow),
        rows.row(p.breathRow),   rows.row(p.gateRow),         rows.row(p.xpressRow),
        rows.row(p.ramp1Source), rows.row(p.ramp2Source),     rows.row(p.keySource + 1)};
    std::copy_n(smoothed, 15, kept.smoothed);
    const float* call[4] = {rows.row(p.randomSource), rows.row(p.alternateSource), rows.row(p.stackSource),
                            rows.row(p.velocitySource)};
    std::copy_n(call, 4, kept.call);
    for (int k = 2; k < 4; ++k) {
        kept.filterFm[2 * (k - 2)] = rows.row(c.sel[kWordFilterFm1 + k]);
        kept.filterFm[2 * (k - 2) + 1] = rows.row(c.sel[kWordFilterFm2 + k]);
    }
    kept.bus = rows.bus;
    kept.count = rows.count;
    kept.paramsVersion = c.paramsVersion;
    kept.valid = 1;
}

[[gnu::always_inline]] inline void readCallControls(Call& c)
{
    const int lastEntry = c.firstEntry + 4 * c.n - 1;
    float* bus = c.st.sourceBus;
    const OscVoiceState::KeptRows& rows = c.st.rows;
    bus[kBusRandom] = rows.call[0][lastEntry];
    bus[kBusAlternate] = rows.call[1][lastEntry];
    bus[kBusStack] = rows.call[2][lastEntry];
    c.velocity = rows.call[3][c.firstEntry + 3];
    // The key rows: Key1 and Key2 of the smoothed sources.
    const float* keyRow = rows.smoothed[7];
    const float* keyRow2 = rows.smoothed[14];
    // Lanes 1 and 3 follow the key row, lanes 2 and 4 the row after it.
    for (int k = 0; k < 4; ++k)
        c.key[k] = (k & 1) == 0 ? keyRow[c.firstEntry] : keyRow2[c.firstEntry];
}

// White noise from a linear congruential generator, pink noise from it by
// running sums of rows (Voss-McCartney), both at the base rate.
void renderNoiseDraws(Call& c, int from, int count)
{
    OscVoiceState& st = c.st;
    uint32_t& word = c.osc.whiteNoiseWord();
    float sum = st.pinkNoise[0];
    float previous = st.pinkNoise[1];
    uint32_t counter = static_cast<uint32_t>(st.pinkCounter);
    for (int i = from; i < from + count; ++i) {
        word = word * 1645983751u - 483207709u;
        const float white = std::bit_cast<float>((word & 0x007fffffu) | 0x40000000u) - 3.0f;
        const int row = kPinkRows[counter & 255u];
        sum = sum - previous + white - st.pinkNoise[row];
        st.pinkNoise[row] = white;
        ++counter;
        st.pinkBuffer[i] = 0.125f * sum;
        sum = 0.99f * sum;
        previous = white;
        st.whiteBuffer[i] = white;
    }
    st.pinkNoise[0] = sum;
    st.pinkNoise[1] = previous;
    st.pinkCounter = static_cast<int32_t>(counter);
}
void renderNoise(Call& c)
{
    renderNoiseDraws(c, 0, 16 * c.n);
}

// The white-noise word after `draws` steps of the generator, in O(log draws):
// x -> a x + b composed with itself by squaring (arithmetic modulo 2^32).
constexpr uint32_t advanceNoiseWord(uint32_t word, uint32_t draws) noexcept
{
    uint32_t multiplier = 1u;
    uint32_t increment = 0u;
    uint32_t stepMultiplier = 1645983751u;
    uint32_t stepIncrement = 0u - 483207709u;
    for (; draws != 0; draws >>= 1) {
        if ((draws & 1u) != 0) {
            multiplier *= stepMultiplier;
            increment = increment * stepMultiplier + stepIncrement;
        }
        stepIncrement = stepIncrement * stepMultiplier + stepIncrement;
        stepMultiplier *= stepMultiplier;
    }
    return word * multiplier + increment;
}
static_assert(advanceNoiseWord(7u, 2u) == (7u * 1645983751u - 483207709u) * 1645983751u - 483207709u);

// The generator's steps over the draws of calls of 0 to 4 chunks, as one
// affine step each (word * multiplier + increment, modulo 2^32).
struct NoiseJump {
    uint32_t multiplier;
    uint32_t increment;
};
constexpr std::array<NoiseJump, 5> kNoiseJumps = [] {
    std::array<NoiseJump, 5> jumps{};
    for (uint32_t n = 0; n < 5; ++n) {
        const uint32_t increment = advanceNoiseWord(0u, 16u * n);
        jumps[n] = {advanceNoiseWord(1u, 16u * n) - increment, increment};
    }
    return jumps;
}();
static_assert(kNoiseJumps[3].multiplier * 12345u + kNoiseJumps[3].increment == advanceNoiseWord(12345u, 48u));

// The white noise of a silent call that no selector reads as pink noise: the
// generator word moves by the draws renderNoise would make. The voice's pink
// rows wait, as every voice's do while it is not rendered.
void skipNoise(Call& c)
{
    uint32_t& word = c.osc.whiteNoiseWord();
    const NoiseJump& jump = kNoiseJumps[static_cast<std::size_t>(std::clamp(c.n, 0, 4))];
    word = word * jump.multiplier + jump.increment;
}

// The generator's steps over 1 to 64 draws, one affine step each: the
// words of a call's draws computed side by side rather than one from the
// last (the same words, modulo 2^32).
struct NoiseDraws {
    uint32_t multiplier[64];
    uint32_t increment[64];
};
constexpr NoiseDraws kNoiseDraws = [] {
    NoiseDraws draws{};
    for (uint32_t i = 0; i < 64; ++i) {
        draws.increment[i] = advanceNoiseWord(0u, i + 1);
        draws.multiplier[i] = advanceNoiseWord(1u, i + 1) - draws.increment[i];
    }
    return draws;
}();
static_assert(kNoiseDraws.multiplier[47] == kNoiseJumps[3].multiplier &&
              kNoiseDraws.increment[47] == kNoiseJumps[3].increment);

// The white noise alone, the same draws as renderNoise's; the pink rows wait.
void renderWhiteNoise(Call& c)
{
    uint32_t& word = c.osc.whiteNoiseWord();
    const uint32_t start = word;
    const int count = 16 * std::clamp(c.n, 0, 4);
    float* white = c.st.whiteBuffer;
    for (int i = 0; i < count; ++i) {
        const uint32_t drawn = start * kNoiseDraws.multiplier[i] + kNoiseDraws.increment[i];
        white[i] = std::bit_cast<float>((drawn & 0x007fffffu) | 0x40000000u) - 3.0f;
    }
    if (count > 0)
        word = start * kNoiseDraws.multiplier[count - 1] + kNoiseDraws.increment[count - 1];
}

// The noise a call reads: pink (with white) when a selector reads pink,
// white when one reads white or the ladder runs (white noise excites it),
// else none, the generator word moved by the draws all the same, so the
// voices after this one draw the values they draw when it renders noise.
void renderRunNoise(Call& c, bool pink, bool white);
void renderReadNoise(Call& c)
{
    if (c.runCalls > 1)
        renderRunNoise(c, c.uses[kBusPink] > 0, c.uses[kBusWhite] > 0 || filterOutputsRead(c.uses));
    else if ((c.reads & kReadsNoise) == 0)  // neither noise nor the ladder: the check's bit says so at once
        skipNoise(c);
    else if (c.uses[kBusPink] > 0)
        renderNoise(c);
    else if (c.uses[kBusWhite] > 0 || filterOutputsRead(c.uses))
        renderWhiteNoise(c);
    else
        skipNoise(c);
}

// The generator's step over `draws` draws.
NoiseJump noiseJump(uint32_t draws) noexcept
{
    const uint32_t increment = advanceNoiseWord(0u, draws);
    return {advanceNoiseWord(1u, draws) - increment, increment};
}

// The words of a call of several chunks that one voice (or `members` voices
// side by side) of a run draws (Vindrel_Osc::beginVoiceRun): as the voices
// draw taking the chunks one at a time, each chunk's words begin 16 per
// voice of the run after the last chunk's. The word left behind is the next
// voice's first (16 per member on), or after the last voice's last chunk.
struct NoiseRun {
    uint32_t start[4];
    uint32_t end;
};
NoiseRun noiseRun(uint32_t word, int n, int calls, int rank, int members) noexcept
{
    NoiseRun run{};
    const NoiseJump stride = noiseJump(16u * static_cast<uint32_t>(std::max(calls, members)));
    run.start[0] = word;
    for (int u = 1; u < std::clamp(n, 1, 4); ++u)
        run.start[u] = run.start[u - 1] * stride.multiplier + stride.increment;
    const NoiseJump own = noiseJump(16u * static_cast<uint32_t>(members));
    const uint32_t from = rank + members >= calls ? run.start[std::clamp(n, 1, 4) - 1] : word;
    run.end = from * own.multiplier + own.increment;
    return run;
}

// renderReadNoise's draws for a voice of a run of several voices, chunk by
// chunk from the run's words.
void renderRunNoise(Call& c, bool pink, bool white)
{
    uint32_t& word = c.osc.whiteNoiseWord();
    const NoiseRun run = noiseRun(word, c.n, c.runCalls, c.runRank, 1);
    for (int u = 0; u < c.n; ++u) {
        if (pink) {
            word = run.start[u];
            renderNoiseDraws(c, 16 * u, 16);
        } else if (white) {
            for (int i = 0; i < 16; ++i) {
                const uint32_t drawn = run.start[u] * kNoiseDraws.multiplier[i] + kNoiseDraws.increment[i];
                c.st.whiteBuffer[16 * u + i] = std::bit_cast<float>((drawn & 0x007fffffu) | 0x40000000u) - 3.0f;
            }
        }
    }
    word = run.end;
}

// Sources the silent path keeps exactly as the full render has them where
// they are read: constants, the call's control values, the sequencer steps,
// the control-row and the smoothed control sources. A kept output or a moving
// phase reading any other source (noise, oscillators, filters, lags,
// modifiers) renders the voice in full.
constexpr std::array<bool, kSources> kKeptSilent = [] {
    std::array<bool, kSources> kept{};
    constexpr int list[] = {kBusNone,    kBusCurrent, kBusRandom,  kBusAlternate, kBusStack,
                            kBusLfo1Tri,  kBusLfo2Tri,  kBusLfo1Sqr, kBusLfo2Sqr, kBusLfo1Rnd,   kBusLfo2Rnd,
                            kBusMap1,     kBusMap2};
    for (int source : list)
        kept[static_cast<std::size_t>(source)] = true;
    for (int first : {kBusSeq, kBusAdsr, kBusModWheel, kBusPressure, kBusRamp1}) {
        for (int j = 0; j < 4; ++j)
            kept[static_cast<std::size_t>(first + j)] = true;
    }
    return kept;
}();

// The smoothed control sources (ADSR, wheels, pressure, ramps, keys): a
// silent call steps them sample by sample only while a kept value reads one.
constexpr std::array<bool, kSources> kSmoothedSources = [] {
    std::array<bool, kSources> smoothed{};
    for (int first : {kBusAdsr, kBusModWheel, kBusPressure, kBusRamp1}) {
        for (int j = 0; j < 4 && first + j < kSources; ++j)
            smoothed[static_cast<std::size_t>(first + j)] = true;
    }
    return smoothed;
}();

bool keptSilent(const int32_t* selector, int count) noexcept
{
    return std::all_of(selector, selector + count,
                       [](int32_t source) { return kKeptSilent[static_cast<std::size_t>(source)]; });
}

// Some lane's reset mode keeps its phase (3) or starts from the shared start
// phase (2): the phases must move through the silence as rendered.
bool silentPhasesRead(const Call& c) noexcept
{
    return std::any_of(std::begin(c.p.phaseReset), std::end(c.p.phaseReset),
                       [](int32_t mode) { return mode != 0 && mode != 1; });
}

// What a silent call must keep: whether it can (every value that is read
// comes from a kept source), whether the phases move, whether the CV outputs
// are written and whether a read value is a smoothed source.
struct SilentPlan {
    bool fits = false;
    bool phases = false;
    bool controlVoltages = false;
    bool smoothed = false;
};

// The values read are the PM and FM sources of moving phases, the snapshot
// source of the sequencer and its display, the filter FM sources of the
// recorded cutoff and the CV sources: those must be kept when a destination
// reads the CV outputs, and are written whenever they are kept.
SilentPlan planSilentCall(const Call& c, bool phases, bool cvHeard) noexcept
{
    const int32_t* sel = c.sel;
    SilentPlan plan;
    plan.phases = phases;
    plan.controlVoltages = keptSilent(sel + kWordCv1, 1) && keptSilent(sel + kWordCv2, 1);
    if (phases && !(keptSilent(sel + kWordPm, 4) && keptSilent(sel + kWordFm, 4)))
        return plan;
    if (cvHeard && !plan.controlVoltages)
        return plan;
    plan.fits = keptSilent(sel + kWordSnapshot, 1) && keptSilent(sel + kWordFilterFm1, 2) &&
                keptSilent(sel + kWordFilterFm2, 2);
    auto smoothed = [&](int word, int count) {
        return std::any_of(sel + word, sel + word + count,
                           [](int32_t source) { return kSmoothedSources[static_cast<std::size_t>(source)]; });
    };
    plan.smoothed = (phases && (smoothed(kWordPm, 4) || smoothed(kWordFm, 4))) ||
                    (plan.controlVoltages && (smoothed(kWordCv1, 1) || smoothed(kWordCv2, 1))) ||
                    smoothed(kWordSnapshot, 1) || smoothed(kWordFilterFm1, 2) || smoothed(kWordFilterFm2, 2);
    return plan;
}

// The lanes by the sequencer outputs in use, the clock and the snapshot
// morph steps: computed into the voice's plan where its inputs changed.
void planSequencer(Call& c)
{
    const Vindrel_OscParams& p = c.p;
    OscVoiceState::SequencerPlan& plan = c.seq();
    const uint64_t periodBits = std::bit_cast<uint64_t>(c.period);
    const uint64_t bpmBits = std::bit_cast<uint64_t>(c.bpm);
    if (plan.valid != 0 && plan.paramsVersion == c.paramsVersion && plan.periodBits == periodBits &&
        plan.bpmBits == bpmBits)
        return;
    plan.laneCount = 0;
    int laneStart = 0;
    for (int kind = 0; kind < 4; ++kind) {
        if (kind < 3 && c.uses[kBusSeq + kind] == 0)
            continue;
        const int end = 4 * (kind + 1);
        const int multiplier = std::clamp(p.laneMultiply[kind], 1, 16);
        plan.lanes[plan.laneCount++] = {kBusSeq + kind, laneStart, end - laneStart, 1.0 / multiplier};
        laneStart = end;
    }
    const double divide = p.sequencerDivide;
    switch (p.sequencerTime) {
    case 1: plan.clock = divide * 4.0 * c.period * c.bpm / 60.0; break;
    case 2: plan.clock = divide * 4.0 * c.period * 4.0; break;
    default: plan.clock = divide * 4.0 * c.period * 16.0 * c.bpm / 60.0; break;
    }
    plan.morphDepth = 0.0;
    plan.morphIncrement = 0.0;
    if (c.sel[kWordSnapshot] != kBusNone)
        plan.morphDepth = p.snapshotModDepth;
    else
        plan.morphIncrement = c.period * 16.0 * c.bpm * p.snapshotModDepth / 480.0;
    plan.paramsVersion = c.paramsVersion;
    plan.periodBits = periodBits;
    plan.bpmBits = bpmBits;
    plan.valid = 1;
}

// The sequencer's plan, the snapshot morph's start and the note-start positions.
void prepareSequencer(Call& c)
{
    const Vindrel_OscParams& p = c.p;
    OscVoiceState& st = c.st;
    planSequencer(c);
    if (c.sel[kWordSnapshot] != kBusNone)
        st.morphPhase = 0.0;
    if (!c.reset)
        return;
    if (p.sequencerGate == 2 || p.sequencerGate == 1)
        st.morphPhase = 0.0;
    for (int j = 0; j < c.seq().laneCount; ++j) {
        if (p.sequencerGate == 2) {
            st.lanePosition[j] = 0.0;
        } else if (p.sequencerGate == 1) {
            // The lane stands where it would be had it run from song position 0.
            const double beatsPerChunk = c.period * 16.0 * c.bpm / 60.0 * c.seq().lanes[j].length;
            const double x = c.seq().lanes[j].speed * c.seq().clock * c.engine.songPosition / beatsPerChunk;
            st.lanePosition[j] = std::isfinite(x) ? (x - std::floor(x)) * c.seq().lanes[j].length : 0.0;
        }
    }
    for (int j = 0; j < 4; ++j) {
        st.lastStep[j] = -1;
        st.lastStepValue[j] = 0.0f;
    }
}

float laneFrequency(const Call& c, int k, float note) noexcept
{
    const Vindrel_OscParams& p = c.p;
    const float tune = p.tune[k];
    float f = 0.0f;
    switch (p.tuneMode[k]) {
    case 1: f = 110.0f * fastExp2((note - 69.0f) / 12.0f) * std::max(1.0f, tune + 1.0f); break;
    case 2: f = 110.0f * fastExp2((note - 69.0f) / 12.0f) / std::max(1.0f, tune + 1.0f); break;
    case 3: f = std::max(0.0f, tune); break;
    case 4: f = static_cast<float>(std::max(0.0, tune * c.bpm / 480.0)); break;
    default: f = 110.0f * fastExp2((note + tune - 69.0f) / 12.0f); break;
    }
    const float fine = p.fine[k];
    switch (p.fineType[k]) {
    case 1: return f + 0.1f * fine;
    case 2: return static_cast<float>(f + fine * c.bpm / 480.0);
    case 3:
        if (fine >= 0.0f)
            return f * fine;
        return fine <= -1.0f ? f / -fine : f;
    default: return f * fastExp2(fine * 0.02f / 12.0f);
    }
}

// The ramps a silent call keeps: the PM and FM depths of the phases and the
// filter values of the recorded cutoff (prepareOscillators and prepareFilters
// compute their targets; the others wait).
constexpr bool keptRamp(int ramp) noexcept
{
    return ramp == Kernels::kPmDepth || ramp == Kernels::kFmDepth || ramp >= kRampInputGain;
}

// One lane's pitch increment, phase offset and PM factors, the same for the
// full and the silent setup (the silent path must keep the full render's
// operations to the bit).
[[gnu::always_inline]] inline void prepareLanePhase(Call& c, int k, float vibrato, float osF)
{
    Vindrel_OscParams& p = c.p;
    OscVoiceState& st = c.st;
    Kernels::OscillatorSetup& setup = c.setup();
    const float note = 64.0f * c.key[k] + 64.0f + 2.0f * 0.005f * p.vibratoDepth * vibrato;
    if (k == 0)
        c.firstNote() = note;
    const float increment = std::min(0.5f * c.fs, std::max(0.0f, laneFrequency(c, k, note))) / c.fs;
    st.baseIncrement.lane[k] = increment;
    setup.increment.lane[k] = increment / osF;
    setup.phaseOffset.lane[k] = p.phase[k] * 0.01f;
    st.phaseOffset.lane[k] = setup.phaseOffset.lane[k];
    if (p.pmResolution[k] < 0 || p.pmResolution[k] > 7)
        p.pmResolution[k] = 0;
    if (p.fmResolution[k] < 0 || p.fmResolution[k] > 2)
        p.fmResolution[k] = 0;
    const int pmResolution = std::clamp(p.pmResolution[k], 0, 7);
    setup.phaseFactor.lane[k] = kPmPhaseFactor[pmResolution];
    setup.linearFactor.lane[k] = kPmLinearHz[pmResolution] * c.inverseRate * 4.0f / osF;
    setup.relativeFactor.lane[k] = kPmRelative[pmResolution];
}

// One-pole lags: 99 % of a step after 2^time - 1 hundredths of a second.
// The four coefficients are computed again only when a lag time, the rate or
// the oversampling has changed since the instance's last call.
const Vindrel_Osc::LagCoefficients& lagCoefficients(const Call& c)
{
    Vindrel_Osc::LagCoefficients& lags = c.osc.lagCoefficients();
    if (lags.filled && std::memcmp(lags.times, c.p.lagTimes, sizeof(lags.times)) == 0 && lags.rate == c.fs &&
        lags.oversampling == c.os)
        return lags;
    auto coefficient = [&](float timeSetting) {
        const double seconds = (std::exp2(static_cast<double>(timeSetting)) - 1.0) * 0.01;
        return seconds > 0.0 ? static_cast<float>(std::exp(-4.6051701859880909 / (seconds * c.fs * c.os))) : 0.0f;
    };
    std::memcpy(lags.times, c.p.lagTimes, sizeof(lags.times));
    for (int module = 0; module < 2; ++module) {
        lags.rise[module] = coefficient(lags.times[module][0]);
        lags.fall[module] = coefficient(lags.times[module][1]);
    }
    lags.rate = c.fs;
    lags.oversampling = c.os;
    lags.filled = true;
    return lags;
}

// The ramp targets of lane k from the parameter block (a ring-modulated
// lane's gains count from 1 down).
[[gnu::always_inline]] inline void laneTargets(Call& c, int k, float fmFactor, bool ring)
{
    const Vindrel_OscParams& p = c.p;
    AM_Float4* t = c.targets();
    t[Kernels::kVolume].lane[k] = std::clamp(p.volume[k], 0.0f, 100.0f) * 0.01f;
    t[Kernels::kPdAmount].lane[k] = p.pdValue[k] * 0.01f;
    t[Kernels::kFractalAmount].lane[k] = p.fractalType[k] != 0 ? p.fractalValue[k] : 0.0f;
    t[kRampG12].lane[k] = ring ? 1.0f - p.gain12[k] * 0.01f : p.gain12[k] * 0.01f;
    t[kRampG34].lane[k] = ring ? 1.0f - p.gain34[k] * 0.01f : p.gain34[k] * 0.01f;
    t[Kernels::kPmDepth].lane[k] = p.pmDepth[k] * 0.01f;
    t[Kernels::kFmDepth].lane[k] = p.fmDepth[k] * fmFactor;
    t[Kernels::kPdDepth].lane[k] = p.pdDepth[k] * 0.01f;
    t[Kernels::kFractalDepth].lane[k] = p.fractalDepth[k];
    t[Kernels::kVolumeDepth].lane[k] = p.volumeModDepth[k] * 0.01f;
}

// The shapes and windows of the four lanes' waves and fractal types into the
// setup and the voice; whether any lane's second wave differs from its first.
[[gnu::always_inline]] inline bool laneShapes(Call& c, const int* waves1, const int* waves2, const int* fractalTypes)
{
    Kernels::OscillatorSetup& setup = c.setup();
    OscVoiceState& st = c.st;
    // One coefficient vector at a time.
    bool secondWave = false;
    for (int j = 0; j < 13; ++j) {
        const __m128 first = _mm_setr_ps(kPdWaves[waves1[0]][j], kPdWaves[waves1[1]][j], kPdWaves[waves1[2]][j],
                                         kPdWaves[waves1[3]][j]);
        const __m128 second = _mm_setr_ps(kPdWaves[waves2[0]][j], kPdWaves[waves2[1]][j], kPdWaves[waves2[2]][j],
                                          kPdWaves[waves2[3]][j]);
        const __m128 delta = _mm_sub_ps(second, first);
        store(setup.shape[j], first);
        store(setup.shapeDelta[j], delta);
        store(st.pdShape[j], first);
        store(st.pdShapeDelta[j], delta);
        secondWave = secondWave || _mm_movemask_ps(_mm_cmpneq_ps(delta, _mm_setzero_ps())) != 0;
    }
    for (int j = 0; j < 3; ++j) {
        const __m128 window = _mm_setr_ps(kFractalWindows[fractalTypes[0]][j], kFractalWindows[fractalTypes[1]][j],
                                          kFractalWindows[fractalTypes[2]][j], kFractalWindows[fractalTypes[3]][j]);
        store(setup.window[j], window);
        store(st.fractalWindow[j], window);
    }
    return secondWave;
}

// The kernel features the call's selectors and amounts ask for.
[[gnu::always_inline]] inline uint32_t callFeatures(const Call& c, bool secondWave)
{
    const OscVoiceState& st = c.st;
    uint32_t features = 0;
    if (anySelected(c.sel + kWordPm, 4))
        features |= Kernels::kUsesPm;
    if (anySelected(c.sel + kWordFm, 4))
        features |= Kernels::kUsesFm;
    if (anySelected(c.fractalSelector(), 4) || anyNonZero(c.targets()[Kernels::kFractalAmount]) ||
        anyNonZero(st.fractalAmount))
        features |= Kernels::kUsesFractal;
    if (anySelected(c.sel + kWordPd, 4))
        features |= Kernels::kUsesPdSource;
    if (anySelected(c.sel + kWordVolume, 4))
        features |= Kernels::kUsesVolumeSource;
    if (secondWave)
        features |= Kernels::kUsesSecondWave;
    return features;
}

// Oscillator, multiple and lag settings of the four lanes for this call.
void computeOscillators(Call& c)
{
    Vindrel_OscParams& p = c.p;
    OscVoiceState& st = c.st;
    Kernels::OscillatorSetup& setup = c.setup();
    const float osF = static_cast<float>(c.os);
    bool plainWindows = true;   // every lane: fractal window "off", no "Res" wave (r8, r9, r10 = 0, 0, 1)
    const float vibrato = c.st.rows.control[0][c.firstEntry];
    const float* cosine = Vindrel_Osc::cosineTable();
    const Vindrel_Osc::LagCoefficients& lags = lagCoefficients(c);
    int waves1[4] = {};
    int waves2[4] = {};
    int fractalTypes[4] = {};
    for (int k = 0; k < 4; ++k) {
        // The wave set's mip level follows the increment of the previous call.
        const float* const* source = p.tapMap[k] == 1 ? p.tapMap1 : p.tapMap[k] == 2 ? p.tapMap2 : nullptr;
        const float* waveSet = source != nullptr ? *source : nullptr;
        if (waveSet != nullptr) {
            int level = 0;
            for (float threshold : kMipThresholds)
                level += st.baseIncrement.lane[k] > threshold ? 1 : 0;
            setup.table[k] = waveSet + level * kWaveSetLevelFloats;
        } else {
            setup.table[k] = cosine;
        }
        // The steep steps of the cosine's distorted segments are band-limited;
        // a wave set's own shape is played as sampled.
        if (setup.table[k] == cosine)
            setup.bandLimitLanes |= 1u << k;
        else
            setup.bandLimitLanes &= ~(1u << k);

        prepareLanePhase(c, k, vibrato, osF);
        st.pmPhaseFactor.lane[k] = setup.phaseFactor.lane[k];
        st.pmLinearFactor.lane[k] = setup.linearFactor.lane[k];
        st.pmRelativeFactor.lane[k] = setup.relativeFactor.lane[k];
        const float fmFactor = kFmOctaves[std::clamp(p.fmResolution[k], 0, 2)];
        st.fmResolutionFactor.lane[k] = fmFactor;

        const int fractalType = p.fractalType[k] >= 0 && p.fractalType[k] <= 3 ? p.fractalType[k] : 0;
        fractalTypes[k] = fractalType;
        c.fractalSelector()[k] = p.fractalType[k] != 0 ? c.sel[kWordFractal + k] : kBusNone;

        const int ringSource = c.sel[kWordInRM + k];
        c.ringSelector()[k] = ringSource;
        c.ringOrOneSelector()[k] = ringSource != kBusNone ? ringSource : kBusCurrent;
        st.ringSelector.lane[k] = c.ringSelector()[k];
        st.ringOrOneSelector.lane[k] = c.ringOrOneSelector()[k];

        const int wave1 = std::clamp(p.pdWave1[k], 0, 7);
        const int wave2 = p.pdWave2[k] >= 1 && p.pdWave2[k] <= 8 ? p.pdWave2[k] - 1 : wave1;
        plainWindows = plainWindows && fractalType == 0 && wave1 < 5 && wave2 < 5;
        waves1[k] = wave1;
        waves2[k] = wave2;

        laneTargets(c, k, fmFactor, ringSource != kBusNone);

        // Lanes 1, 2 follow lag module 1, lanes 3, 4 lag module 2.
        c.lagSelector()[k] = c.sel[kWordLag + k];
        c.lagRise()[k] = lags.rise[k / 2];
        c.lagFall()[k] = lags.fall[k / 2];
        st.lagRise.lane[k] = c.lagRise()[k];
        st.lagFall.lane[k] = c.lagFall()[k];
    }

    const bool secondWave = laneShapes(c, waves1, waves2, fractalTypes);
    store(st.halfCycles, _mm_set1_ps(2.0f));

    setup.features = callFeatures(c, secondWave);
    setup.plainWindows = plainWindows;
}

// What computeOscillators reads besides the parameter block and the selectors.
OscVoiceState::PreparedInputs preparedInputs(Call& c)
{
    const Vindrel_OscParams& p = c.p;
    OscVoiceState::PreparedInputs in;
    std::memset(&in, 0, sizeof(in));
    in.paramsVersion = c.paramsVersion;
    in.selectorsVersion = c.osc.selectorCheck().version;
    std::copy_n(c.key, 4, in.key);
    // The vibrato as the lanes' notes take it: with a depth of 0 the LFO's
    // value does not matter.
    in.vibrato = 2.0f * 0.005f * p.vibratoDepth * c.st.rows.control[0][c.firstEntry];
    in.rate = c.fs;
    in.inverseRate = c.inverseRate;
    in.oversampling = c.os;
    in.bpm = c.bpm;
    in.baseIncrement = c.st.baseIncrement;
    in.waveSet1 = p.tapMap1 != nullptr ? *p.tapMap1 : nullptr;
    in.waveSet2 = p.tapMap2 != nullptr ? *p.tapMap2 : nullptr;
    in.fractalMoving = anyNonZero(c.st.fractalAmount) ? 1 : 0;
    return in;
}

// Whether the inputs preparedInputs forms differ from `kept` in a bit: its
// values field by field, without forming them (the padding preparedInputs
// clears is clear in `kept` too).
[[gnu::always_inline]] inline bool preparedInputsDiffer(const Call& c, const OscVoiceState::PreparedInputs& kept) noexcept
{
    using In = OscVoiceState::PreparedInputs;
    static_assert(sizeof(In) == 112 && offsetof(In, bpm) == 48 && offsetof(In, baseIncrement) == 64 &&
                  offsetof(In, padding) == 100);
    const Vindrel_OscParams& p = c.p;
    const auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
    const auto words = [](const float* four, int half) {
        uint64_t word;
        std::memcpy(&word, four + 2 * half, sizeof(word));
        return word;
    };
    const float vibrato = 2.0f * 0.005f * p.vibratoDepth * c.st.rows.control[0][c.firstEntry];
    const float* waveSet1 = p.tapMap1 != nullptr ? *p.tapMap1 : nullptr;
    const float* waveSet2 = p.tapMap2 != nullptr ? *p.tapMap2 : nullptr;
    const uint64_t wide = (kept.paramsVersion ^ c.paramsVersion) |
                          (kept.selectorsVersion ^ c.osc.selectorCheck().version) |
                          (words(kept.key, 0) ^ words(c.key, 0)) | (words(kept.key, 1) ^ words(c.key, 1)) |
                          (std::bit_cast<uint64_t>(kept.bpm) ^ std::bit_cast<uint64_t>(c.bpm)) |
                          (words(kept.baseIncrement.lane, 0) ^ words(c.st.baseIncrement.lane, 0)) |
                          (words(kept.baseIncrement.lane, 1) ^ words(c.st.baseIncrement.lane, 1)) |
                          (std::bit_cast<uint64_t>(kept.waveSet1) ^ std::bit_cast<uint64_t>(waveSet1)) |
                          (std::bit_cast<uint64_t>(kept.waveSet2) ^ std::bit_cast<uint64_t>(waveSet2));
    const uint32_t narrow = (bits(kept.vibrato) ^ bits(vibrato)) | (bits(kept.rate) ^ bits(c.fs)) |
                            (bits(kept.inverseRate) ^ bits(c.inverseRate)) |
                            static_cast<uint32_t>(kept.oversampling ^ c.os) |
                            static_cast<uint32_t>(kept.fractalMoving ^ (anyNonZero(c.st.fractalAmount) ? 1 : 0));
    return (wide | narrow) != 0;
}

// `any` with the bits in which the first kBytes bytes of a and b differ
// ORed in, 32 bytes at a time (a last 16): no early exit, as the ranges are
// a few hundred bytes and the C library's compare costs twice the
// instructions here.
template <std::size_t kBytes>
[[gnu::target("avx"), gnu::always_inline]] inline __m256 differenceAvx(const unsigned char* a, const unsigned char* b,
                                                                       __m256 any) noexcept
{
    for (std::size_t at = 0; at + 32 <= kBytes; at += 32) {
        const __m256 x = _mm256_loadu_ps(reinterpret_cast<const float*>(a + at));
        const __m256 y = _mm256_loadu_ps(reinterpret_cast<const float*>(b + at));
        any = _mm256_or_ps(any, _mm256_xor_ps(x, y));
    }
    if constexpr (kBytes % 32 != 0) {
        constexpr std::size_t at = kBytes - 16;
        const __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(a + at));
        const __m128 y = _mm_loadu_ps(reinterpret_cast<const float*>(b + at));
        any = _mm256_or_ps(any, _mm256_castps128_ps256(_mm_xor_ps(x, y)));
    }
    return any;
}

// Whether the first kBytes bytes of a and b differ (a multiple of 16).
template <std::size_t kBytes>
[[gnu::target("avx")]] bool bytesDifferAvx(const unsigned char* a, const unsigned char* b) noexcept
{
    const __m256i bits = _mm256_castps_si256(differenceAvx<kBytes>(a, b, _mm256_setzero_ps()));
    return _mm256_testz_si256(bits, bits) == 0;
}
template <class T>
bool differs(const T& a, const T& b) noexcept
{
    static_assert(sizeof(T) % 16 == 0 && std::is_trivially_copyable_v<T>);
    if (Kernels::pairedOscillators())
        return bytesDifferAvx<sizeof(T)>(reinterpret_cast<const unsigned char*>(&a),
                                         reinterpret_cast<const unsigned char*>(&b));
    return std::memcmp(&a, &b, sizeof(T)) != 0;
}

// What the sample loop's stages read, from the call's selector check and the
// kept settings: computed with the settings, which follow the check's version
// (OscVoiceState::PreparedOscillators::stageReads), so a call takes them in
// one copy.
struct StageReads {
    bool lagInputs;
    bool fm1Inputs;
    bool fm2Inputs;
    bool resonanceInputs;
    bool filterHeard;
    bool multiplesHeard;
    bool ringInputs;
    bool quantiserHeard;
    bool invertersHeard;
    bool smoothedRead;         // a selector reads a smoothed source: they step in the sample loop
    bool controlRowsRead;      // a selector reads a control-row source
    bool noiseRead;            // a selector or the ladder reads noise
    bool sampleHoldTriggered;  // the sample-and-hold has a trigger source
    bool bandTapHeard;         // a selector reads the ladder's saturated highpass tap
    bool rawWavesRead;         // a selector reads a raw wave
    bool beyondOscillatorsRead; // a stage beside the oscillators moves (or a raw wave is read)
};
static_assert(sizeof(StageReads) == sizeof(OscVoiceState::PreparedOscillators::stageReads));

// Whether bus entry `entry` is a filter's or an output's.
constexpr bool filterOrOutput(int32_t entry) noexcept
{
    return (entry >= kBusFilter1 && entry < kBusMultiple) || (entry >= kBusBandpass && entry < kBusLfo1Tri) ||
           entry >= kBusOutputs;
}

// Whether the call's oscillator sources, fractal and lag (heard lanes 1 and
// 2) read no filter tap and no output.
bool sourcesReadNoTap(const Call& c) noexcept
{
    for (int j = 0; j < 2; ++j) {
        for (int word : {kWordPm, kWordFm, kWordPd, kWordVolume}) {
            if (filterOrOutput(c.sel[word + j]))
                return false;
        }
        if (filterOrOutput(c.fractalSelector()[j]) || filterOrOutput(c.lagSelector()[j]))
            return false;
    }
    return true;
}

// Whether the call's multiples' inputs and modifiers read no filter tap and no output.
bool modifiersReadNoTap(const Call& c) noexcept
{
    constexpr int kModifierWords[] = {kWordInverter1, kWordInverter2, kWordRectifier1, kWordRectifier2,
                                      kWordQuantiser, kWordSampleHold, kWordTrigger};
    for (int word = kWordIn1A; word < kWordIn2B + 4; ++word) {
        if (filterOrOutput(c.sel[word]))
            return false;
    }
    for (int word : kModifierWords) {
        if (filterOrOutput(c.sel[word]))
            return false;
    }
    return true;
}

// What lets a call's steps run ahead of a group's ladder, kept with its
// settings (OscVoiceState::PreparedOscillators::groupAhead): its sources
// read no tap and no output, and its multiples and modifiers neither.
constexpr uint32_t kSourcesAhead = 1;
constexpr uint32_t kModifiersAhead = 2;
uint32_t groupAheadOf(const Call& c) noexcept
{
    return (sourcesReadNoTap(c) ? kSourcesAhead : 0u) | (modifiersReadNoTap(c) ? kModifiersAhead : 0u);
}

StageReads stageReadsOf(const Call& c) noexcept
{
    const uint32_t reads = c.reads;
    const auto readsAny = [reads](uint32_t mask) { return (reads & mask) != 0; };
    StageReads r;
    r.lagInputs = anySelected(c.lagSelector(), 4);
    r.fm1Inputs = readsAny(kReadsFilterFm1);
    r.fm2Inputs = readsAny(kReadsFilterFm2);
    r.resonanceInputs = readsAny(kReadsResonance);
    r.filterHeard = readsAny(kReadsFilter);
    r.multiplesHeard = readsAny(kReadsMultiples);
    r.ringInputs = anySelected(c.ringSelector(), 4);
    r.quantiserHeard = readsAny(kReadsQuantiser);
    r.invertersHeard = readsAny(kReadsInverters);
    r.smoothedRead = readsAny(kReadsSmoothed);
    r.controlRowsRead = readsAny(kReadsControlRows);
    r.noiseRead = readsAny(kReadsNoise);
    r.sampleHoldTriggered = readsAny(kReadsTrigger);
    // The saturated highpass tap reaches the selectors only through lane 1's entry.
    r.bandTapHeard = readsAny(kReadsBandTap);
    // Only lanes 1 and 2 of the raw waves are a selector's source.
    r.rawWavesRead = (c.uses[kBusRawWave] | c.uses[kBusRawWave + 1]) != 0;
    r.beyondOscillatorsRead = readsAny(kReadsBeyondOscillators);
    return r;
}

StageReads keptStageReads(const OscVoiceState& st) noexcept
{
    StageReads r;
    std::memcpy(&r, st.prepared.stageReads, sizeof(r));
    return r;
}

// computeOscillators into the voice's kept settings, and what they are
// computed from. Out of line: the kept path of prepareOscillators keeps a
// small frame.
static_assert(sizeof(OscVoiceState::PreparedOscillators::targets) == sizeof(AM_Float4) * kRampCount);
[[gnu::noinline]] void computeKeptOscillators(Call& c, const OscVoiceState::PreparedInputs& inputs)
{
    OscVoiceState::PreparedOscillators& kept = c.st.prepared;
    c.setup() = Kernels::OscillatorSetup{};
    std::fill_n(c.targets(), kRampG34 + 1, AM_Float4{});
    computeOscillators(c);
    const StageReads reads = stageReadsOf(c);
    std::memcpy(kept.stageReads, &reads, sizeof(reads));
    kept.groupAhead = groupAheadOf(c);
    kept.inputs = inputs;
    kept.steadyKept = 0;
    kept.statesOnTargets = 0;
    kept.rampsRest = 0;
    kept.valid = 1;
}

// computeOscillators, or its kept results while none of its inputs changed
// since the voice's last full call (the same values, so the same samples).
// The call works on the kept settings in place, so keeping them copies nothing.
[[gnu::always_inline]] inline void prepareOscillators(Call& c)
{
    const OscVoiceState::PreparedOscillators& kept = c.st.prepared;
    if (kept.valid != 0 && !c.reset && !preparedInputsDiffer(c, kept.inputs))
        return;
    computeKeptOscillators(c, preparedInputs(c));
}

// Cutoff notes, resonance, FM depths and input gains of the four filter lanes.
template <bool kDirect>
void computeFilters(Call& c, const float* fmRows)
{
    const Vindrel_OscParams& p = c.p;
    AM_Float4* t = c.targets();
    for (int k = 0; k < 4; ++k) {
        float cutoff = (c.key[k] + 1.0f) * p.keyFollow[k] * 0.64f + p.cutoff[k];
        if (k >= 2) {
            // Lanes 3 and 4 take their frequency modulation from control rows, once per call.
            cutoff += p.filterFmDepth1[k] * fmRows[2 * (k - 2)];
            cutoff += p.filterFmDepth2[k] * fmRows[2 * (k - 2) + 1];
        }
        if (kDirect && cutoff > 6.0f)
            cutoff = calibratedNote(c.osc, cutoff);
        if (k == 0)
            c.firstCutoff() = cutoff;
        t[kRampCutoff].lane[k] = cutoff;
        t[kRampResonance].lane[k] = p.resonance[k] * 0.02f;
        t[kRampFm1].lane[k] = k < 2 ? p.filterFmDepth1[k] : 0.0f;
        t[kRampFm2].lane[k] = k < 2 ? p.filterFmDepth2[k] : 0.0f;
        const float halfGain = p.filterInputGain[k] * 0.5f;
        t[kRampInputGain].lane[k] = halfGain < -120.0f ? 0.0f : fastExp2(halfGain * 0.165624991f);
    }
}

// computeFilters, or the tuned routine's kept results while the parameter
// block, the key and the FM rows of lanes 3 and 4 stand still (the direct
// routine's cutoffs also follow the calibration, so it computes them).
template <bool kDirect>
[[gnu::noinline]] void keepFilters(Call& c, const float* fmRows);
template <bool kDirect>
[[gnu::always_inline]] inline void prepareFilters(Call& c)
{
    static_assert(kRampInputGain + 1 == kRampCutoff && kRampCutoff + 1 == kRampResonance &&
                  kRampResonance + 1 == kRampFm1 && kRampFm1 + 1 == kRampFm2);
    float fmRows[4];
    for (int j = 0; j < 4; ++j)
        fmRows[j] = c.st.rows.filterFm[j][0];
    const OscVoiceState::PreparedFilters& kept = c.st.preparedFilters;
    if constexpr (!kDirect) {
        if (kept.valid != 0 && kept.paramsVersion == c.paramsVersion &&
            std::memcmp(kept.key, c.key, sizeof(kept.key)) == 0 &&
            std::memcmp(kept.fmRows, fmRows, sizeof(kept.fmRows)) == 0)
            return;
    }
    keepFilters<kDirect>(c, fmRows);
}

// prepareFilters' settings computed and kept.
template <bool kDirect>
void keepFilters(Call& c, const float* fmRows)
{
    OscVoiceState::PreparedFilters& kept = c.st.preparedFilters;
    computeFilters<kDirect>(c, fmRows);
    c.st.prepared.statesOnTargets = 0;
    c.st.prepared.rampsRest = 0;
    kept.paramsVersion = c.paramsVersion;
    std::memcpy(kept.key, c.key, sizeof(kept.key));
    std::memcpy(kept.fmRows, fmRows, sizeof(kept.fmRows));
    kept.valid = kDirect ? 0 : 1;
}

// One chunk's sequencer step: the lanes move, a new step may open or close its lane gate.
void stepSequencer(Call& c)
{
    OscVoiceState& st = c.st;
    float* bus = st.sourceBus;
    st.morphPhase += c.seq().morphIncrement;
    if (st.morphPhase > 8.0)
        st.morphPhase -= 8.0;
    if (st.morphPhase < 0.0)
        st.morphPhase += 8.0;
    const Morph morph =
        morphAt(bus[c.sel[kWordSnapshot]] * c.seq().morphDepth + c.p.snapshotMorph + 32.0 + st.morphPhase);
    const Vindrel_SequencerStore& sequencer = c.osc.getSequencerStore();
    for (int j = 0; j < c.seq().laneCount; ++j) {
        const SequencerLane& lane = c.seq().lanes[j];
        double position = st.lanePosition[j] + lane.speed * c.seq().clock;
        if (position >= lane.length) {
            position -= lane.length;
            if (position >= lane.length)
                position = std::fmod(position, static_cast<double>(lane.length));
        }
        if (!(position >= 0.0 && position < lane.length))
            position = 0.0;
        st.lanePosition[j] = position;
        // position + start >= 0 here, where truncation is the floor.
        const int stepIndex =
            std::clamp(static_cast<int>(position + lane.start), lane.start, lane.start + lane.length - 1);
        const float sa = sequencer.snapshots[morph.a][stepIndex];
        const float sb = sequencer.snapshots[morph.b][stepIndex];
        const float stepValue = 0.01f * (sa + (sb - sa) * morph.blend);
        const bool newStep = stepIndex != st.lastStep[j];
        // The step is stored before its gate goes out: a gate-on's receiver
        // asks for the lane's step value as its velocity ("GateOn V:|M:").
        st.lastStep[j] = stepIndex;
        st.lastStepValue[j] = stepValue;
        bus[lane.bus] = stepValue;
        if (newStep) {
            // A note start keeps a gate that is open; otherwise a step of 0
            // or below closes it and a positive step opens a closed one.
            const bool open = st.laneGate[j] != 0;
            if (open && stepValue <= 0.0f && !c.reset) {
                c.osc.Vindrel_Osc::setLaneGate(false, c.voice, j);
                st.laneGate[j] = 0;
            } else if (!open && stepValue > 0.0f) {
                c.osc.Vindrel_Osc::setLaneGate(true, c.voice, j);
                st.laneGate[j] = 1;
            }
        }
    }
}

// The sequencer meters of the display voice, from its modulated morph position.
void updateDisplay(Call& c)
{
    OscVoiceState& st = c.st;
    Vindrel_SequencerStore& meters = c.osc.getSequencerStore();
    meters.displayMark = c.engine.totalChunks + c.first + c.n - 1;
    const Morph morph =
        morphAt(st.sourceBus[c.sel[kWordSnapshot]] * c.seq().morphDepth + c.p.snapshotMorph + 32.0 + st.morphPhase);
    // Four steps a vector: each lane takes the scalar form's operations.
    static_assert(Vindrel_SequencerStore::kSteps % 4 == 0);
    const __m128 blend = _mm_set1_ps(morph.blend);
    const __m128 percent = _mm_set1_ps(0.01f);
    for (int s = 0; s < Vindrel_SequencerStore::kSteps; s += 4) {
        const __m128 sa = _mm_loadu_ps(&meters.snapshots[morph.a][s]);
        const __m128 sb = _mm_loadu_ps(&meters.snapshots[morph.b][s]);
        const __m128 display = _mm_mul_ps(percent, _mm_add_ps(sa, _mm_mul_ps(_mm_sub_ps(sb, sa), blend)));
        _mm_storeu_ps(&st.displaySteps[s], display);
        _mm_storeu_ps(&meters.stepMeters[s], display);
        _mm_storeu_ps(&meters.stepFlags[s], _mm_setzero_ps());
    }
    for (int j = 0; j < c.seq().laneCount; ++j) {
        // A lane's position is never below 0 (stepSequencer and
        // prepareSequencer keep it in [0, length)): truncation is its floor.
        const int at = std::clamp(static_cast<int>(st.lanePosition[j]) + c.seq().lanes[j].start, 0,
                                  Vindrel_SequencerStore::kSteps - 1);
        meters.stepFlags[at] = 1.0f;
    }
    meters.snapshotMeter = static_cast<float>(morph.a) + morph.blend;
}

// CV outputs: ramps over the call's control entries from the last values to
// the sources after the last sample (the targets at once after a note start).
// `rows`: the ramps reach the control rows (else only the last values move,
// so that a later call that writes them ramps from where these end).
void writeControlVoltages(Call& c, bool rows = true)
{
    OscVoiceState& st = c.st;
    const float target1 = flushScalar(st.sourceBus[c.sel[kWordCv1]]);
    const float target2 = flushScalar(st.sourceBus[c.sel[kWordCv2]]);
    const float start1 = c.reset ? target1 : st.cvLast[0];
    const float start2 = c.reset ? target2 : st.cvLast[1];
    const int row = c.p.outputRow;
    if (rows && c.engine.controlBus != nullptr && row >= 0 && row + 1 < c.engine.signalSlotCount) {
        float* cv1 = c.engine.controlRow(row) + c.firstEntry;
        float* cv2 = c.engine.controlRow(row + 1) + c.firstEntry;
        // start + j * (target - start) / entries at entry j (1 to 4n), four
        // entries a vector: the same operations lane by lane.
        const __m128 entries = _mm_set1_ps(static_cast<float>(4 * c.n));
        const __m128 from1 = _mm_set1_ps(start1);
        const __m128 from2 = _mm_set1_ps(start2);
        const __m128 span1 = _mm_set1_ps(target1 - start1);
        const __m128 span2 = _mm_set1_ps(target2 - start2);
        __m128 j = _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f);
        for (int u = 0; u < c.n; ++u) {
            _mm_storeu_ps(cv1 + 4 * u, _mm_add_ps(from1, _mm_div_ps(_mm_mul_ps(j, span1), entries)));
            _mm_storeu_ps(cv2 + 4 * u, _mm_add_ps(from2, _mm_div_ps(_mm_mul_ps(j, span2), entries)));
            j = _mm_add_ps(j, _mm_set1_ps(4.0f));
        }
    }
    st.cvLast[0] = target1;
    st.cvLast[1] = target2;
}

// Four calls' heard oscillator lanes in one eight-lane vector (oscillators
// 1 and 2 of call i in lanes 2i and 2i + 1; a group of three repeats its
// third call's in lanes 6 and 7, which nothing keeps): the setups of the
// group's pairs side by side, each lane the value the pair's kernel reads.
struct OscillatorQuad {
    __m256 increment, phaseOffset, phaseFactor, linearFactor, relativeFactor;
    __m256 shape[13], shapeDelta[13], window[3];
    __m256 steadyA0[2], steadyA[2], steadyB[2], steadyR5[2], risingScale[2], fallingScale[2];
    __m256 steadyD;
    __m256 running[Kernels::kRunningCount];
    // The bus entries each lane's fractal, volume, FM, PD and PM sources
    // read (the selectors and buses stand for the call).
    const float* sourceAt[5][8];
    const float* table[8];
    // The setup whose lanes each half's band-limiting residuals read, and
    // the lanes of it that are band-limited.
    const Kernels::OscillatorSetup* halves[2];
    int halfLanes[2];
    uint32_t features;
    bool bandLimited;
    bool plainWindows;
    bool steadyShape;
    bool ramping;
};

[[gnu::target("avx2"), gnu::always_inline]] inline __m256 splat8(float v) noexcept
{
    return _mm256_set1_ps(v);
}

using Vindrel_OscKernelsDetail::clampFinite8;
using Vindrel_OscKernelsDetail::frac8;
using Vindrel_OscKernelsDetail::select8;

[[gnu::target("avx2"), gnu::always_inline]] inline __m256 absOf8(__m256 x) noexcept
{
    return _mm256_and_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
}

// fastExp2x4 on eight lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 fastExp2x8(__m256 x) noexcept
{
    const SimdMathConstants& k = simdMathConstants;
    const __m256 t = _mm256_add_ps(_mm256_sub_ps(x, splat8(k.half4.lane[0])), splat8(k.exp2Poly.lane[0]));
    const __m256i n = _mm256_sub_epi32(_mm256_castps_si256(t), _mm256_set1_epi32(k.roundMagicBits4.lane[0]));
    const __m256 f = _mm256_sub_ps(x, _mm256_cvtepi32_ps(n));
    __m256 p = _mm256_add_ps(_mm256_mul_ps(splat8(k.exp2Poly.lane[3]), f), splat8(k.exp2Poly.lane[2]));
    p = _mm256_add_ps(_mm256_mul_ps(p, f), splat8(k.exp2Poly.lane[1]));
    p = _mm256_add_ps(_mm256_mul_ps(p, f), splat8(k.one4.lane[0]));
    return _mm256_castsi256_ps(_mm256_add_epi32(_mm256_castps_si256(p), _mm256_slli_epi32(n, 23)));
}

// The power of two of the FM source's part of the increment.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 quadExponent(__m256 fm, __m256 depth) noexcept
{
    return fastExp2x8(clampFinite8(_mm256_mul_ps(fm, depth), -Kernels::kExponentLimit, Kernels::kExponentLimit));
}

// The oscillator sources of one sample on eight lanes.
struct QuadSources {
    __m256 pm, fm, fractal, volume, pd;
};

// oscillator4's phase steps on eight lanes: the phase one sample on, this
// sample's advance and the read phase's fraction p.
[[gnu::target("avx2"), gnu::always_inline]] inline void quadPhase(const OscillatorQuad& s, __m256& phase,
                                                                  const QuadSources& in, const __m256* running,
                                                                  __m256& advance, __m256& p) noexcept
{
    const __m256 one = splat8(1.0f);
    __m256 increment = s.increment;
    __m256 readPhase;
    if (s.features & Kernels::kUsesPm) {
        const __m256 pm = _mm256_mul_ps(in.pm, running[Kernels::kPmDepth]);
        increment = _mm256_mul_ps(_mm256_add_ps(one, _mm256_mul_ps(s.relativeFactor, pm)), increment);
        if (s.features & Kernels::kUsesFm)
            increment = _mm256_mul_ps(increment, quadExponent(in.fm, running[Kernels::kFmDepth]));
        advance = _mm256_add_ps(increment, _mm256_mul_ps(s.linearFactor, pm));
        phase = _mm256_add_ps(phase, advance);
        readPhase = _mm256_add_ps(_mm256_mul_ps(pm, s.phaseFactor), phase);
    } else {
        if (s.features & Kernels::kUsesFm)
            increment = _mm256_mul_ps(increment, quadExponent(in.fm, running[Kernels::kFmDepth]));
        advance = increment;
        phase = _mm256_add_ps(phase, increment);
        readPhase = phase;
    }
    p = frac8(_mm256_add_ps(readPhase, s.phaseOffset));
}

// A steady shape field of the half cycle each lane is in.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 halfOf(bool twoWaves, __m256 second,
                                                                 const __m256* field) noexcept
{
    return twoWaves ? select8(second, field[1], field[0]) : field[0];
}

// Phase-distortion coefficient j: wave 2's in the second half cycle.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 quadCoefficient(const OscillatorQuad& s, int j,
                                                                          bool twoWaves, __m256 second) noexcept
{
    return twoWaves ? _mm256_add_ps(s.shape[j], _mm256_and_ps(second, s.shapeDelta[j])) : s.shape[j];
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256 less8(__m256 x, __m256 y) noexcept
{
    return _mm256_cmp_ps(x, y, _CMP_LT_OS);
}

// oscillator4's segment bounds and slopes on eight lanes.
struct QuadShape {
    __m256 d, a0, a, b, rising, falling;
};
[[gnu::target("avx2"), gnu::always_inline]] inline QuadShape quadShape(const OscillatorQuad& s, __m256 q,
                                                                       __m256 second, __m256 pdSource,
                                                                       const __m256* running) noexcept
{
    const __m256 one = splat8(1.0f);
    const bool twoWaves = (s.features & Kernels::kUsesSecondWave) != 0;
    QuadShape r;
    if (s.steadyShape) {
        r.d = s.steadyD;
        r.a0 = halfOf(twoWaves, second, s.steadyA0);
        r.a = halfOf(twoWaves, second, s.steadyA);
        r.b = halfOf(twoWaves, second, s.steadyB);
        r.rising = _mm256_mul_ps(_mm256_mul_ps(halfOf(twoWaves, second, s.steadyR5), q), halfOf(twoWaves, second, s.risingScale));
        r.falling = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(q, r.a), halfOf(twoWaves, second, s.fallingScale)), splat8(0.5f));
        return r;
    }
    const __m256 pdTotal = (s.features & Kernels::kUsesPdSource)
                               ? _mm256_add_ps(_mm256_mul_ps(pdSource, running[Kernels::kPdDepth]),
                                               running[Kernels::kPdAmount])
                               : running[Kernels::kPdAmount];
    r.d = _mm256_sub_ps(one, _mm256_min_ps(_mm256_max_ps(pdTotal, _mm256_setzero_ps()), one));
    const __m256 r12 = quadCoefficient(s, 12, twoWaves, second);
    const __m256 l = _mm256_add_ps(_mm256_sub_ps(one, r12), _mm256_mul_ps(_mm256_mul_ps(r.d, r.d), r12));
    r.a0 = _mm256_mul_ps(quadCoefficient(s, 0, twoWaves, second), l);
    r.a = _mm256_add_ps(_mm256_mul_ps(quadCoefficient(s, 1, twoWaves, second), l), quadCoefficient(s, 2, twoWaves, second));
    r.b = _mm256_add_ps(_mm256_mul_ps(quadCoefficient(s, 3, twoWaves, second), l), quadCoefficient(s, 4, twoWaves, second));
    const __m256 dd = _mm256_add_ps(_mm256_mul_ps(quadCoefficient(s, 6, twoWaves, second), l), quadCoefficient(s, 7, twoWaves, second));
    r.rising = _mm256_mul_ps(_mm256_mul_ps(quadCoefficient(s, 5, twoWaves, second), q), _mm256_div_ps(one, l));
    r.falling = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(q, r.a), _mm256_div_ps(one, dd)), splat8(0.5f));
    return r;
}

// oscillator4's table read on eight lanes: each half's points as
// tablePoints4 loads them.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 quadTableRead(const OscillatorQuad& s, __m256 w) noexcept
{
    using Pair = Vindrel_OscPairKernels;
    const __m256 index = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(splat8(Kernels::kTablePoints), frac8(w)),
                                                     _mm256_setzero_ps()),
                                       splat8(Kernels::kTablePoints));
    const __m256i whole = _mm256_cvttps_epi32(index);
    const __m256 fraction = _mm256_sub_ps(index, _mm256_cvtepi32_ps(whole));
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), whole);
    __m128 low0, low1, high0, high1;
    Vindrel_OscKernelsDetail::tablePoints4(s.table, at, low0, low1);
    Vindrel_OscKernelsDetail::tablePoints4(s.table + 4, at + 4, high0, high1);
    const __m256 t0 = Pair::join(low0, high0);
    const __m256 t1 = Pair::join(low1, high1);
    return _mm256_add_ps(t0, _mm256_mul_ps(_mm256_sub_ps(t1, t0), fraction));
}

// Kernels::stepResiduals4 on eight lanes: the vector test on all of them,
// then each half's near lanes through the scalar routine on its setup.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 quadResiduals(const OscillatorQuad& s, __m256 q,
                                                                        __m256 dq, __m256 w1, __m256 second,
                                                                        const QuadShape& k) noexcept
{
    using Pair = Vindrel_OscPairKernels;
    const __m256 one = splat8(1.0f);
    const __m256 reach = _mm256_mul_ps(dq, splat8(Kernels::kStepReach + 1.0f));
    const __m256 widest = _mm256_mul_ps(dq, splat8(Kernels::kStepFadeEnd + 1.0f));
    const __m256 nearRise = _mm256_and_ps(less8(q, _mm256_add_ps(k.a0, reach)), less8(k.a0, widest));
    const __m256 nearBoundary = _mm256_or_ps(less8(_mm256_sub_ps(one, reach), q), less8(q, reach));
    const __m256 nearFall = _mm256_and_ps(
        _mm256_and_ps(less8(_mm256_sub_ps(k.a, reach), q), less8(q, _mm256_add_ps(k.b, reach))),
        less8(_mm256_sub_ps(k.b, k.a), widest));
    const __m256 near = _mm256_and_ps(_mm256_or_ps(_mm256_or_ps(nearRise, nearBoundary), nearFall),
                                      less8(_mm256_setzero_ps(), dq));
    const int lanes = _mm256_movemask_ps(near);
    const int lowLanes = lanes & s.halfLanes[0];
    const int highLanes = (lanes >> 4) & s.halfLanes[1];
    if (__builtin_expect((lowLanes | highLanes) == 0, 1))
        return _mm256_setzero_ps();
    __m128 residual[2] = {_mm_setzero_ps(), _mm_setzero_ps()};
    const int halfLanes[2] = {lowLanes, highLanes};
    for (int h = 0; h < 2; ++h) {
        if (halfLanes[h] == 0)
            continue;
        const __m256 at[5] = {q, dq, k.d, w1, second};
        __m128 part[5];
        for (int j = 0; j < 5; ++j)
            part[j] = h == 0 ? Pair::low(at[j]) : Pair::high(at[j]);
        residual[h] = Kernels::stepResidualLanes(*s.halves[h], part[0], part[1], part[2], part[3], part[4],
                                                 halfLanes[h]);
    }
    return Pair::join(residual[0], residual[1]);
}

// Kernels::oscillator4 on the eight lanes of a quad: the same operations
// per lane, so each lane keeps the bits its pair's kernel forms.
[[gnu::target("avx2"), gnu::always_inline]] inline void oscillator8(const OscillatorQuad& s, __m256& phase,
                                                                    const QuadSources& in, const __m256* running,
                                                                    __m256& raw, __m256& output) noexcept
{
    const __m256 one = splat8(1.0f);
    const __m256 zero = _mm256_setzero_ps();
    __m256 advance;
    __m256 p;
    quadPhase(s, phase, in, running, advance, p);
    __m256 q;
    if (s.features & Kernels::kUsesFractal) {
        const __m256 amount = _mm256_min_ps(
            _mm256_max_ps(_mm256_add_ps(_mm256_mul_ps(in.fractal, running[Kernels::kFractalDepth]),
                                        running[Kernels::kFractalAmount]),
                          zero),
            splat8(Kernels::kFractalLimit));
        q = _mm256_mul_ps(splat8(2.0f), frac8(_mm256_mul_ps(p, fastExp2x8(amount))));
    } else {
        q = _mm256_mul_ps(splat8(2.0f), _mm256_andnot_ps(_mm256_cmp_ps(p, one, _CMP_EQ_OQ), p));
    }
    const __m256 second = _mm256_cmp_ps(q, one, _CMP_GE_OS);
    q = _mm256_sub_ps(q, _mm256_and_ps(second, one));
    const QuadShape k = quadShape(s, q, second, in.pd, running);
    __m256 w = select8(_mm256_cmp_ps(q, k.b, _CMP_LT_OS), k.falling, splat8(-1.0f));
    w = select8(_mm256_cmp_ps(q, k.a, _CMP_LT_OS), splat8(0.5f), w);
    w = select8(_mm256_cmp_ps(q, k.a0, _CMP_LT_OS), k.rising, w);
    const __m256 v = quadTableRead(s, w);
    __m256 w1 = one;
    if (s.plainWindows) {
        raw = _mm256_sub_ps(_mm256_add_ps(v, one), one);
    } else {
        const bool twoWaves = (s.features & Kernels::kUsesSecondWave) != 0;
        w1 = _mm256_min_ps(_mm256_add_ps(_mm256_mul_ps(absOf8(_mm256_sub_ps(one, _mm256_mul_ps(p, s.window[1]))),
                                                       s.window[2]),
                                         s.window[0]),
                           one);
        const __m256 w2 = _mm256_min_ps(
            _mm256_add_ps(_mm256_mul_ps(absOf8(_mm256_sub_ps(one, _mm256_mul_ps(q, quadCoefficient(s, 8, twoWaves, second)))), quadCoefficient(s, 10, twoWaves, second)),
                          quadCoefficient(s, 9, twoWaves, second)),
            one);
        raw = _mm256_sub_ps(_mm256_mul_ps(_mm256_mul_ps(w1, w2), _mm256_add_ps(v, one)), one);
    }
    if (s.bandLimited && (s.features & Kernels::kUsesFractal) == 0)
        raw = _mm256_add_ps(raw, quadResiduals(s, q, _mm256_add_ps(advance, advance), w1, second, k));
    const __m256 levelTotal = (s.features & Kernels::kUsesVolumeSource)
                                  ? _mm256_add_ps(_mm256_mul_ps(in.volume, running[Kernels::kVolumeDepth]),
                                                  running[Kernels::kVolume])
                                  : running[Kernels::kVolume];
    output = _mm256_mul_ps(_mm256_max_ps(levelTotal, zero), raw);
}

// One call's oversampled rendering: the sources, stages and running values
// of renderSamples, and its steps. The steps are inlined into the loop, so
// the running values stay in registers as in one routine.
//
// kSilent: a silent focus voice that nobody watches or hears. Only what a
// later note or the kept outputs read moves, with the same operations in the
// same order as the full render: the sequencer, the smoothed and control-row
// sources, the ramps, the phases (when a lane's reset mode keeps or shares
// them) and, at the call's end, the filter cutoff the calibration records.
// The waveform, lags, modifiers, ladders and outputs are not computed; their
// state waits (a note start clears it).
template <bool kDirect, bool kSilent = false>
class SampleRender : StageReads {
    // What writeOutput reads besides the bus entries, in locals of the loop.
    struct OutputRoute {
        float* bus;
        int32_t out1, out1B, out2, out2B;
        __m128 dcR;
    };

public:
    explicit SampleRender(Call& call)
        : c(call), st(call.st), p(call.p), bus(call.st.sourceBus), sel(call.sel), uses(call.uses), os(call.os),
          setup(call.setup()), features(call.setup().features), rows(call.rows)
    {
        prepareRamps();
        prepareSteadyShape();
        prepareStages();
        prepareRows();
        loadState();
        prepareSteadyFilter();
    }

    // The chunks of the call into the voice's oversampled buffer.
    [[gnu::always_inline]] void run()
    {
        if constexpr (kSilent) {
            runSilent();
            return;
        } else {
            // With the fused ladder a heard filter takes the AVX2/FMA loop;
            // an unheard one runs no ladder, so the plain loop serves.
            if (filterHeard && Kernels::fusedLadder()) {
                runFused(*this);
                return;
            }
        }
        // Unheard filters need their cutoff and coefficient only for the
        // values the call leaves behind, those of its last sample: computed
        // after the loop, which changes none of what they read (the outputs'
        // bus entries are no selector's source).
        // The states carried from sample to sample live in locals for the
        // loop: as members they went through memory at every sample, since
        // the bus stores may alias them.
        // An unheard filter runs once, after the loop, on the members.
        __m128 ladderNow[10];
        if (filterHeard)
            std::copy_n(ladder, 10, ladderNow);
        __m128 dcIn = dcInput;
        __m128 dcOut = dcOutput;
        __m128 entries = outputEntries;
        float* out = oversampled;
        const OutputRoute route = outputRoute();
        for (int u = 0; u < c.n; ++u) {
            stepSequencer(c);
            beginChunk(u);
            const bool onlyOscillatorsMove = oscillatorsOnly && !smoothingMoves && !ramping;
            if (oscillatorsAhead)
                renderChunkOscillators<true>(onlyOscillatorsMove);
            if (onlyOscillatorsMove) {
                // Nothing but the oscillators moves in this chunk, and they
                // were rendered ahead: the loop's other steps would do
                // nothing. The raw waves no selector reads reach the bus
                // once, as the chunk's last values.
                _mm_storeu_ps(bus + kBusRawWave, chunkRaw[16 * os - 1]);
                writeOscillatorChunk(route, out, dcIn, dcOut, entries);
                out += 2 * 16 * os;
                phase = Kernels::frac4(phase);
                continue;
            }
            renderChunkSamples(u, route, out, dcIn, dcOut, entries, ladderNow);
            out += 2 * 16 * os;
            // The phases are reduced at every chunk boundary, so a sub-block split
            // into calls anywhere renders the same samples as in one call.
            phase = Kernels::frac4(phase);
        }
        if (filterHeard)
            std::copy_n(ladderNow, 10, ladder);
        else
            runFilter(_mm_setzero_ps(), ladder);
        dcInput = dcIn;
        dcOutput = dcOut;
        storeState();
    }

    // The outputs of a chunk in which only the oscillators move, rendered
    // ahead: writeOutput's steps sample by sample, the sums taken from the
    // chunk's oscillator values or from the bus entries, which stand still
    // over the chunk. The oscillator and output entries reach the bus once,
    // as the chunk's last values (nothing in the chunk reads them between).
    // `r`: the call's outputRoute(), taken once before its chunks.
    [[gnu::always_inline]] void writeOscillatorChunk(const OutputRoute& r, float* out, __m128& dcIn, __m128& dcOut,
                                                     __m128& entries)
    {
        const int count = 16 * os;
        const int32_t routes[4] = {r.out1, r.out1B, r.out2, r.out2B};
        const float* from[4];
        int moving = 0;
        static_assert(kBusOutputs >= kSources, "the output entries, written here, are no selector's source");
        for (int k = 0; k < 4; ++k) {
            const int32_t index = routes[k];
            const bool oscillator = index >= kBusOsc && index < kBusOsc + 4;
            from[k] = oscillator ? reinterpret_cast<const float*>(chunkOutput) + (index - kBusOsc) : r.bus + index;
            moving |= oscillator ? 1 << k : 0;
        }
        using Run = void (*)(const float* const*, int, __m128, __m128&, __m128&, __m128, float*);
        static constexpr Run kRuns[16] = {
            chunkOutputs<0>,  chunkOutputs<1>,  chunkOutputs<2>,  chunkOutputs<3>, chunkOutputs<4>,  chunkOutputs<5>,
            chunkOutputs<6>,  chunkOutputs<7>,  chunkOutputs<8>,  chunkOutputs<9>, chunkOutputs<10>, chunkOutputs<11>,
            chunkOutputs<12>, chunkOutputs<13>, chunkOutputs<14>, chunkOutputs<15>};
        static constexpr Run kRunsAvx[16] = {
            chunkOutputsAvx<0>,  chunkOutputsAvx<1>,  chunkOutputsAvx<2>,  chunkOutputsAvx<3>,
            chunkOutputsAvx<4>,  chunkOutputsAvx<5>,  chunkOutputsAvx<6>,  chunkOutputsAvx<7>,
            chunkOutputsAvx<8>,  chunkOutputsAvx<9>,  chunkOutputsAvx<10>, chunkOutputsAvx<11>,
            chunkOutputsAvx<12>, chunkOutputsAvx<13>, chunkOutputsAvx<14>, chunkOutputsAvx<15>};
        (Kernels::pairedOscillators() ? kRunsAvx : kRuns)[moving](from, count, r.dcR, dcIn, dcOut, entries, out);
        _mm_storeu_ps(r.bus + kBusOsc, chunkOutput[count - 1]);
        _mm_storeu_ps(r.bus + kBusOutputs, dcOut);
        entries = dcOut;
    }

    // writeOscillatorChunk's loop. Bit k of kMoving: the k-th of the sums'
    // operands (output 1, 1B, 2, 2B) is an oscillator of the chunk, read at
    // every sample (stride 4); the others stand and are read once.
    template <int kMoving>
    static void chunkOutputs(const float* const* fromArray, int count, __m128 coefficient, __m128& in, __m128& y,
                             __m128 previous, float* out)
    {
        chunkOutputLoop<kMoving, false>(fromArray, count, coefficient, in, y, previous, out);
    }
    // The same loop in the three-operand encoding, where the processor has
    // AVX (the same operations in the same order: the same bits, fewer
    // register copies).
    template <int kMoving>
    [[gnu::target("avx")]] static void chunkOutputsAvx(const float* const* fromArray, int count, __m128 coefficient,
                                                       __m128& in, __m128& y, __m128 previous, float* out)
    {
        chunkOutputLoop<kMoving, true>(fromArray, count, coefficient, in, y, previous, out);
    }
    // The flushed sums of samples i and i + 1 (output 1's and output 2's
    // of sample i in lanes 1 and 2, of sample i + 1 in lanes 3 and 4).
    template <int kMoving>
    [[gnu::always_inline]] static __m128 chunkSums(const float* const* from, const __m128* standing, int i)
    {
        const auto operands = [&](int k) {
            return (kMoving >> k & 1) != 0
                       ? _mm_unpacklo_ps(_mm_load_ss(from[k] + 4 * i), _mm_load_ss(from[k] + 4 * i + 4))
                       : standing[k];
        };
        const __m128 sums1 = _mm_add_ps(operands(0), operands(1));
        const __m128 sums2 = _mm_add_ps(operands(2), operands(3));
        return Kernels::flush4(_mm_unpacklo_ps(sums1, sums2));
    }
    // Whether lanes 3 and 4 of the blocker (its previous input and output,
    // and the entries it takes its input from) are +0 and the coefficient
    // times +0 is +0: those lanes then stay +0 at every sample, and
    // quietChunkLoop may take the sums' lanes alone.
    [[gnu::always_inline]] static bool quietBlocker(__m128 in, __m128 y, __m128 entries, __m128 coefficient)
    {
        const __m128 upper = _mm_or_ps(_mm_or_ps(in, y), entries);
        const __m128 bits = _mm_or_ps(_mm_movehl_ps(upper, upper), _mm_mul_ps(coefficient, _mm_setzero_ps()));
        return allZero(bits);
    }
    // The flush mask of Kernels::flush4: all ones where x is kept.
    [[gnu::always_inline]] static __m128 keptLanes(__m128 x)
    {
        using namespace Vindrel_OscKernelsDetail;
        return _mm_cmpge_ps(_mm_and_ps(x, absMask()), splat(Kernels::kStateFloor));
    }
    // Lanes whose bits a flush would clear, ORed over the `floats` values
    // at `values` (a multiple of 8): all zero where Kernels::flush4 keeps
    // every value as it is. In four lanes, and in eight for the AVX loop
    // (a call of its own: the loops that inline it are not AVX functions
    // until they are inlined).
    [[gnu::always_inline]] static __m128 flushedBits(const float* values, int floats)
    {
        __m128 any = _mm_setzero_ps();
        for (int i = 0; i < floats; i += 4) {
            const __m128 v = _mm_loadu_ps(values + i);
            any = _mm_or_ps(any, _mm_andnot_ps(keptLanes(v), v));
        }
        return any;
    }
    [[gnu::target("avx")]] static __m128 flushedBitsAvx(const float* values, int floats)
    {
        const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
        const __m256 floor = _mm256_set1_ps(Kernels::kStateFloor);
        __m256 any = _mm256_setzero_ps();
        for (int i = 0; i < floats; i += 8) {
            const __m256 v = _mm256_loadu_ps(values + i);
            const __m256 kept = _mm256_cmp_ps(_mm256_and_ps(v, magnitude), floor, _CMP_GE_OS);
            any = _mm256_or_ps(any, _mm256_andnot_ps(kept, v));
        }
        return _mm_or_ps(_mm256_castps256_ps128(any), _mm256_extractf128_ps(any, 1));
    }
    template <int kMoving, bool kAvx>
    [[gnu::always_inline]] static void chunkOutputLoop(const float* const* fromArray, int count, __m128 coefficient,
                                                       __m128& in, __m128& y, __m128 previous, float* out)
    {
        // In locals: the output stores may alias the caller's array.
        const float* const from[4] = {fromArray[0], fromArray[1], fromArray[2], fromArray[3]};
        __m128 standing[4];
        for (int k = 0; k < 4; ++k)
            standing[k] = _mm_set1_ps(*from[k]);
        if (quietBlocker(in, y, previous, coefficient)) {
            quietChunkLoop<kMoving, kAvx>(from, standing, count, coefficient, in, y, out);
            return;
        }
        // The blocker's step (Kernels::dcBlock4 between the flushes) on the
        // sums of two samples at a time: the sums of samples i and i + 1
        // flushed together (lanes 1-2 and 3-4), each beside lanes 3 and 4 of
        // `entries` (the entries as last stored: the previous output after
        // the first sample). Each lane is flushed on its own, and so is each
        // entry, which is a flushed output but for the first sample's: the
        // bits of flushing each sample's input vector apart.
        const auto blocked = [&](__m128 x, __m128 input, __m128 yLast, int i) {
            const __m128 yNext =
                Kernels::flush4(_mm_add_ps(_mm_sub_ps(x, input), _mm_mul_ps(coefficient, yLast)));
            _mm_storel_pi(reinterpret_cast<__m64*>(out + 2 * i), yNext);
            return yNext;
        };
        // Samples i and i + 1, the first beside `entries`.
        __m128 xLast = in;
        __m128 y0 = y;
        const auto pass = [&](int i, __m128 entries) {
            const __m128 sums = chunkSums<kMoving>(from, standing, i);
            const __m128 x0 = _mm_shuffle_ps(sums, entries, _MM_SHUFFLE(3, 2, 1, 0));
            const __m128 y1 = blocked(x0, xLast, y0, i);
            const __m128 x1 = _mm_shuffle_ps(sums, y1, _MM_SHUFFLE(3, 2, 3, 2));
            y0 = blocked(x1, x0, y1, i + 1);
            xLast = x1;
        };
        // Two samples a pass (count is 16 * os), the first pass apart.
        pass(0, Kernels::flush4(previous));
        for (int i = 2; i < count; i += 2)
            pass(i, y0);
        in = xLast;
        y = y0;
    }
    // chunkOutputLoop where quietBlocker holds: each sample's input is its
    // sums beside +0, which waits on no output. The output carried to the
    // next sample is kept unflushed with its flush mask, and the product
    // of the coefficient and the flushed output is taken as the product of
    // the unflushed one, masked (the same bits: where the flush keeps a
    // lane the product's input is the same, where it clears one the product
    // is +0): the multiplication no longer waits on the flush.
    // First tried without the masks (kUnflushed): the outputs as if no flush
    // cleared a lane, which they are where no output the run computes has
    // bits a flush would clear (a lane at +0 keeps its bits either way); if
    // one has, the run with the masks stores every output again from the
    // state the call started from.
    template <int kMoving, bool kAvx>
    [[gnu::always_inline]] static void quietChunkLoop(const float* const* from, const __m128* standing, int count,
                                                      __m128 coefficient, __m128& in, __m128& y, float* out)
    {
        if (!quietChunkRun<kMoving, kAvx, true>(from, standing, count, coefficient, in, y, out))
            quietChunkRun<kMoving, kAvx, false>(from, standing, count, coefficient, in, y, out);
    }
    // Whether all bits of x are zero.
    [[gnu::always_inline]] static bool allZero(__m128 x)
    {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(x), _mm_setzero_si128())) == 0xffff;
    }
    // quietChunkLoop's run; false, with the state untouched, where the run
    // without the masks met an output a flush clears. That run looks for
    // such an output once, over the outputs it stored (lanes 1 and 2 of
    // each sample's; lanes 3 and 4 stay +0, which no flush clears), not at
    // every sample.
    template <int kMoving, bool kAvx, bool kUnflushed>
    [[gnu::always_inline]] static bool quietChunkRun(const float* const* from, const __m128* standing, int count,
                                                     __m128 coefficient, __m128& in, __m128& y, float* out)
    {
        const __m128 zero = _mm_setzero_ps();
        __m128 xLast = in;
        __m128 raw = y;
        __m128 kept = _mm_castsi128_ps(_mm_set1_epi32(-1));
        const auto blocked = [&](__m128 x, int i) {
            const __m128 product = _mm_mul_ps(coefficient, raw);
            raw = _mm_add_ps(_mm_sub_ps(x, xLast), kUnflushed ? product : _mm_and_ps(product, kept));
            if constexpr (!kUnflushed)
                kept = keptLanes(raw);
            _mm_storel_pi(reinterpret_cast<__m64*>(out + 2 * i), kUnflushed ? raw : _mm_and_ps(raw, kept));
            xLast = x;
        };
        for (int i = 0; i < count; i += 2) {
            const __m128 sums = chunkSums<kMoving>(from, standing, i);
            blocked(_mm_movelh_ps(sums, zero), i);
            blocked(_mm_movehl_ps(zero, sums), i + 1);
        }
        if constexpr (kUnflushed) {
            // 2 * count = 32 * os values: whole vectors of eight.
            __m128 cleared;
            if constexpr (kAvx)
                cleared = flushedBitsAvx(out, 2 * count);
            else
                cleared = flushedBits(out, 2 * count);
            if (!allZero(cleared))
                return false;
            kept = keptLanes(raw);
        }
        in = xLast;
        y = _mm_and_ps(raw, kept);
        return true;
    }

    // Whether two calls of the same length and oversampling can run their
    // ladders as one: both filters heard, both steady or both moving.
    static bool sharesLadder(const SampleRender& a, const SampleRender& b) noexcept
    {
        return !kSilent && a.c.n == b.c.n && a.os == b.os && a.filterHeard && b.filterHeard &&
               a.filterSteady == b.filterSteady;
    }

    // Two calls in one loop, sample by sample (groupLoop as a group of two:
    // the heard first lanes of both ladders in one four-lane vector). Each
    // call takes the steps of run() in the same order on its own values and
    // each lane the four-lane kernel's operations, so each renders the bits
    // it renders alone; the two ladders' chains of dependent steps now share
    // the instructions. a's state is stored first, as when a renders before
    // b. Only where sharesLadder holds and the processor has AVX.
    [[gnu::target("avx")]] static void runPairAvx(SampleRender& a, SampleRender& b) { pairLoop<false>(a, b); }
    // runPairAvx with the fused ladder (Kernels::fusedLadder()); flattened,
    // so the fused kernel, which only an AVX2/FMA function may inline, joins
    // the loop. These two are not runGroupAvx and runGroupFused with two
    // calls, though they run the same loop: flattened on its own, the
    // four-lane group loop is inlined and laid out for pairs, and through
    // runGroupFused, which holds the eight-lane loop as well, pairs ran
    // about a tenth slower.
    [[gnu::target("avx2,fma"), gnu::flatten]] static void runPairFused(SampleRender& a, SampleRender& b)
    {
        pairLoop<true>(a, b);
    }
    // A single call with a heard filter and the fused ladder: run()'s steps.
    [[gnu::target("avx2,fma"), gnu::flatten]] static void runFused(SampleRender& a)
    {
        Loop la;
        a.beginLoop(la);
        // The counts in locals: the bus stores may alias the calls' members.
        const int chunks = a.c.n;
        const int oversampling = a.os;
        for (int u = 0; u < chunks; ++u) {
            a.beginLoopChunk(la, u);
            for (int base = 0; base < 16; ++base) {
                const __m128 white = a.loopBaseSample(u, base);
                for (int o = 0; o < oversampling; ++o) {
                    a.loopSources(la);
                    Kernels::LadderConstants terms;
                    const __m128 input = a.ladderInput(terms);
                    __m128 taps[6];
                    Kernels::ladderSteadyFused4(la.ladder, input, white, a.filterSteady ? a.steadyLadder : terms,
                                                taps, a.bandTapHeard);
                    a.storeFilterTaps(taps);
                    a.loopOutput(la);
                }
            }
            a.phase = Kernels::frac4(a.phase);
        }
        a.endLoop(la);
    }

    // Two calls in one loop: a group of two (groupLoop), steady filters or
    // moving ones. Each call's unheard filter lanes are left out, and with
    // moving filters the coefficients and ladder terms are formed once for
    // both.
    template <bool kFused>
    [[gnu::target("avx")]] static void pairLoop(SampleRender& a, SampleRender& b)
    {
        SampleRender* const calls[2] = {&a, &b};
        groupLoop<kFused, HeardLanes4>(calls, 2);
    }

    // Two to eight calls (`count`) in one loop, the ladders of their first
    // filters side by side in one vector (groupLoop): a four-lane vector up
    // to four calls, an eight-lane one above. Only where sharesLadder holds
    // between the first call and each other and the processor has AVX.
    [[gnu::target("avx")]] static void runGroupAvx(SampleRender* const* r, int count)
    {
        if (count > 4)
            groupLoop<false, HeardLanes8>(r, count);
        else
            groupLoop<false, HeardLanes4>(r, count);
    }
    [[gnu::target("avx2,fma"), gnu::flatten]] static void runGroupFused(SampleRender* const* r, int count)
    {
        if (count > 4)
            groupLoop<true, HeardLanes8>(r, count);
        else
            groupLoop<true, HeardLanes4>(r, count);
    }

    // Whether calls can run in groupLoop without a ladder: none hears its
    // filter, all run their oscillators sample by sample in pairs of one
    // vector (pairsOscillators), and the lengths and oversampling match.
    static bool sharesUnfilteredLoop(SampleRender* const* r, int n) noexcept
    {
        bool shares = !kSilent && n >= 2;
        for (int i = 0; shares && i < n; ++i) {
            shares = !r[i]->filterHeard && r[i]->c.n == r[0]->c.n && r[i]->os == r[0]->os &&
                     (i % 2 == 0 || pairsOscillators(*r[i - 1], *r[i]));
        }
        return shares;
    }
    [[gnu::target("avx")]] static void runUnfilteredGroup(SampleRender* const* r, int n)
    {
        groupLoop<false, HeardLanes8, false>(r, n);
    }

    // [audio] What the silent form of run() keeps: the phases move sample by
    // sample when some lane's reset mode keeps or shares its phase; the
    // smoothed sources step only while a kept value reads one (otherwise
    // they wait where they stand, as the other stages do).
    void setSilentPlan(const SilentPlan& plan) noexcept
    {
        silentPhases = plan.phases;
        silentSmoothing = plan.smoothed;
    }

private:
    // run()'s sample loop over chunk u. Out of line: a call whose chunks
    // move only their oscillators (writeOscillatorChunk) then touches less
    // code. The running values are copied into locals for the loop and back
    // (the bus stores may alias the caller's).
    [[gnu::noinline]] void renderChunkSamples(int u, const OutputRoute& r, float* out, __m128& dcInAt,
                                              __m128& dcOutAt, __m128& entriesAt, __m128* ladderAt)
    {
        const OutputRoute route = r;
        __m128 ladderNow[10];
        if (filterHeard)
            std::copy_n(ladderAt, 10, ladderNow);
        __m128 dcIn = dcInAt;
        __m128 dcOut = dcOutAt;
        __m128 entries = entriesAt;
        int chunkFrame = 0;
        for (int b = 0; b < 16; ++b) {
            const int baseSample = 16 * u + b;
            readBaseSample(baseSample, b);
            const __m128 white = _mm_set1_ps(bus[kBusWhite]);
            for (int o = 0; o < os; ++o) {
                advanceSources();
                if (oscillatorsAhead)
                    takeOscillators(chunkFrame++);
                else
                    runOscillators();
                runModifiers();
                if (filterHeard)
                    runFilter(white, ladderNow);
                writeOutput(route, out, dcIn, dcOut, entries);
                out += 2;
            }
        }
        if (filterHeard)
            std::copy_n(ladderNow, 10, ladderAt);
        dcInAt = dcIn;
        dcOutAt = dcOut;
        entriesAt = entries;
    }

    // run()'s loop locals, for a loop that takes its steps one by one.
    struct Loop {
        __m128 ladder[10];
        __m128 dcIn;
        __m128 dcOut;
        __m128 entries;
        float* out;
        int chunkFrame;
        bool sourcesAtRest;   // this chunk: only the oscillators, rendered ahead, move before the filter
        OutputRoute route;
        // Where a group's sources run ahead (groupChunkAhead): the outputs'
        // operands (output 1, 1B, 2, 2B), each a tap's entry or a value kept
        // from the bus at the start of its sample (keptCount of them, read
        // from keptFrom), before the next sample's steps overwrite it.
        const float* operands[4];
        const float* keptFrom[4];
        float kept[4];
        int keptCount;
    };

public:
    // Whether two calls can run as one plain pass (runPlainPair): in both
    // only the oscillators, rendered ahead, move before the outputs (so no
    // filter is heard), no ramp moves, and the lengths and oversampling match.
    static bool sharesPlainPass(const SampleRender& a, const SampleRender& b) noexcept
    {
        return !kSilent && a.c.n == b.c.n && a.os == b.os && a.oscillatorsOnly && b.oscillatorsOnly && !a.ramping &&
               !b.ramping;
    }

    // Two calls whose filters are not heard in one loop, chunk by chunk:
    // each call takes run()'s steps in the same order on its own values, and
    // in a chunk where both stand but for their oscillators their outputs
    // pass the DC blocker side by side in one AVX vector (a in the low half),
    // each half on the four-lane blocker's operations, so each call renders
    // the bits it renders alone. a's state is stored first, as when a
    // renders before b. Only where sharesPlainPass holds and the processor
    // has AVX.
    [[gnu::target("avx")]] static void runPlainPair(SampleRender& a, SampleRender& b)
    {
        Loop la;
        Loop lb;
        a.beginLoop(la);
        b.beginLoop(lb);
        for (int u = 0; u < a.c.n; ++u) {
            a.beginPlainChunk(u);
            b.beginPlainChunk(u);
            const ChunkRoute routeA = a.chunkRoute();
            const ChunkRoute routeB = b.chunkRoute();
            if (!a.smoothingMoves && !b.smoothingMoves && routeA.moving == routeB.moving) {
                plainPairOutputs(a, la, routeA, b, lb, routeB);
            } else {
                a.plainChunk(u, la);
                b.plainChunk(u, lb);
            }
            a.phase = Kernels::frac4(a.phase);
            b.phase = Kernels::frac4(b.phase);
        }
        a.endPlainLoop(la);
        b.endPlainLoop(lb);
    }

private:
    // runPlainPair's steps of run() after its chunks (beginLoop takes those
    // before them: the multiples it looks at are not heard here).
    [[gnu::always_inline]] void endPlainLoop(Loop& l)
    {
        runFilter(_mm_setzero_ps(), l.ladder);
        endLoop(l);
    }
    [[gnu::always_inline]] void beginPlainChunk(int u)
    {
        stepSequencer(c);
        beginChunk(u);
        renderChunkOscillators();
    }

    // The operands of a chunk's output sums (output 1, 1B, 2, 2B): an
    // oscillator's values of the chunk (bit k of `moving`) or a bus entry.
    struct ChunkRoute {
        const float* from[4];
        int moving;
    };
    [[gnu::always_inline]] ChunkRoute chunkRoute() const
    {
        const OutputRoute r = outputRoute();
        const int32_t routes[4] = {r.out1, r.out1B, r.out2, r.out2B};
        ChunkRoute route{};
        for (int k = 0; k < 4; ++k) {
            const int32_t index = routes[k];
            const bool oscillator = index >= kBusOsc && index < kBusOsc + 4;
            route.from[k] = oscillator ? reinterpret_cast<const float*>(chunkOutput) + (index - kBusOsc) : bus + index;
            route.moving |= oscillator ? 1 << k : 0;
        }
        return route;
    }

    // A chunk of runPlainPair for one call: run()'s steps for the chunk.
    [[gnu::target("avx"), gnu::always_inline]] void plainChunk(int u, Loop& l)
    {
        if (!smoothingMoves) {
            _mm_storeu_ps(bus + kBusRawWave, chunkRaw[16 * os - 1]);
            writeOscillatorChunk(l.route, l.out, l.dcIn, l.dcOut, l.entries);
            l.out += 2 * 16 * os;
            return;
        }
        int chunkFrame = 0;
        for (int b = 0; b < 16; ++b) {
            readBaseSample(16 * u + b, b);
            for (int o = 0; o < os; ++o) {
                advanceSources();
                takeOscillators(chunkFrame++);
                runModifiers();
                writeOutput(l.route, l.out, l.dcIn, l.dcOut, l.entries);
                l.out += 2;
            }
        }
    }
    // writeOscillatorChunk's steps after its loop.
    [[gnu::always_inline]] void finishPlainChunk(Loop& l)
    {
        const int count = 16 * os;
        _mm_storeu_ps(bus + kBusOsc, chunkOutput[count - 1]);
        _mm_storeu_ps(bus + kBusOutputs, l.dcOut);
        l.entries = l.dcOut;
        l.out += 2 * count;
    }

    // Both calls' chunk outputs (writeOscillatorChunk's steps) through one
    // eight-lane blocker.
    [[gnu::target("avx"), gnu::always_inline]] static void plainPairOutputs(SampleRender& a, Loop& la,
                                                                           const ChunkRoute& ra, SampleRender& b,
                                                                           Loop& lb, const ChunkRoute& rb)
    {
        using Pair = Vindrel_OscPairKernels;
        const int count = 16 * a.os;
        _mm_storeu_ps(a.bus + kBusRawWave, a.chunkRaw[count - 1]);
        _mm_storeu_ps(b.bus + kBusRawWave, b.chunkRaw[count - 1]);
        using Run = void (*)(const float* const*, const float* const*, int, const __m256*, __m256*, float*, float*);
        static constexpr Run kRuns[16] = {
            pairChunkOutputs<0>,  pairChunkOutputs<1>,  pairChunkOutputs<2>,  pairChunkOutputs<3>,
            pairChunkOutputs<4>,  pairChunkOutputs<5>,  pairChunkOutputs<6>,  pairChunkOutputs<7>,
            pairChunkOutputs<8>,  pairChunkOutputs<9>,  pairChunkOutputs<10>, pairChunkOutputs<11>,
            pairChunkOutputs<12>, pairChunkOutputs<13>, pairChunkOutputs<14>, pairChunkOutputs<15>};
        // The blocker's coefficients and previous entries, then its input and output state.
        const __m256 constant[2] = {Pair::join(la.route.dcR, lb.route.dcR), Pair::join(la.entries, lb.entries)};
        __m256 state[2] = {Pair::join(la.dcIn, lb.dcIn), Pair::join(la.dcOut, lb.dcOut)};
        kRuns[ra.moving](ra.from, rb.from, count, constant, state, la.out, lb.out);
        const __m256 in = state[0];
        const __m256 y = state[1];
        la.dcIn = Pair::low(in);
        lb.dcIn = Pair::high(in);
        la.dcOut = Pair::low(y);
        lb.dcOut = Pair::high(y);
        a.finishPlainChunk(la);
        b.finishPlainChunk(lb);
    }
    // chunkOutputs for two calls, a's sums and blocker lanes in the low half
    // (constant: the coefficients and the previous output entries; state:
    // the blocker's previous input and output, kept on return).
    template <int kMoving>
    [[gnu::target("avx")]] static void pairChunkOutputs(const float* const* fromA, const float* const* fromB,
                                                        int count, const __m256* constant, __m256* state, float* outA,
                                                        float* outB)
    {
        using Pair = Vindrel_OscPairKernels;
        // In locals: the output stores may alias the callers' arrays.
        const float* const a[4] = {fromA[0], fromA[1], fromA[2], fromA[3]};
        const float* const b[4] = {fromB[0], fromB[1], fromB[2], fromB[3]};
        __m256 standing[4];
        for (int k = 0; k < 4; ++k)
            standing[k] = Pair::join(_mm_load_ss(a[k]), _mm_load_ss(b[k]));
        const __m256 coefficient = constant[0];
        const __m256 previous = constant[1];
        if (quietBlocker(Pair::low(state[0]), Pair::low(state[1]), Pair::low(previous), Pair::low(coefficient)) &&
            quietBlocker(Pair::high(state[0]), Pair::high(state[1]), Pair::high(previous), Pair::high(coefficient))) {
            quietPairLoop<kMoving>(a, b, standing, count, coefficient, state, outA, outB);
            return;
        }
        // Two samples a pass (count is 16 * os), the states in two pairs of
        // registers that take turns, as in chunkOutputLoop.
        __m256 x0 = state[0];
        __m256 x1;
        __m256 y0 = state[1];
        for (int i = 0; i < count; i += 2) {
            const __m256 y1 =
                pairBlocked<kMoving>(a, b, standing, i, x0, x1, y0, i == 0 ? previous : y0, coefficient, outA, outB);
            y0 = pairBlocked<kMoving>(a, b, standing, i + 1, x1, x0, y1, y1, coefficient, outA, outB);
        }
        state[0] = x0;
        state[1] = y0;
    }
    // The sums of sample i of two calls, a's in the low half (lanes 1 and
    // 2 of each half; lanes 3 and 4 hold those of the next operands).
    template <int kMoving>
    [[gnu::target("avx"), gnu::always_inline]] static __m256 pairSums(const float* const* a, const float* const* b,
                                                                     const __m256* standing, int i)
    {
        using Pair = Vindrel_OscPairKernels;
        __m256 operand[4];
        for (int k = 0; k < 4; ++k) {
            operand[k] = (kMoving >> k & 1) != 0 ? Pair::join(_mm_load_ss(a[k] + 4 * i), _mm_load_ss(b[k] + 4 * i))
                                                 : standing[k];
        }
        return _mm256_unpacklo_ps(_mm256_add_ps(operand[0], operand[1]), _mm256_add_ps(operand[2], operand[3]));
    }
    // pairChunkOutputs' step of sample i: Pair::dcBlock8 between the
    // flushes, lanes 3 and 4 of each half from `entries` (the previous
    // output after the first sample); `input` is the previous blocker input,
    // x takes this one.
    template <int kMoving>
    [[gnu::target("avx"), gnu::always_inline]] static __m256
    pairBlocked(const float* const* a, const float* const* b, const __m256* standing, int i, __m256 input, __m256& x,
                __m256 yLast, __m256 entries, __m256 coefficient, float* outA, float* outB)
    {
        using Pair = Vindrel_OscPairKernels;
        x = Pair::flush8(_mm256_blend_ps(entries, pairSums<kMoving>(a, b, standing, i), 0x33));
        const __m256 yNext = Pair::flush8(_mm256_add_ps(_mm256_sub_ps(x, input), _mm256_mul_ps(coefficient, yLast)));
        _mm_storel_pi(reinterpret_cast<__m64*>(outA + 2 * i), Pair::low(yNext));
        _mm_storel_pi(reinterpret_cast<__m64*>(outB + 2 * i), Pair::high(yNext));
        return yNext;
    }
    // pairChunkOutputs where quietBlocker holds for both calls: the runs
    // of quietChunkLoop on eight lanes (the inputs wait on no output, the
    // product of the coefficient and the output on no flush, and first on
    // no mask at all).
    template <int kMoving>
    [[gnu::target("avx"), gnu::always_inline]] static void quietPairLoop(const float* const* a, const float* const* b,
                                                                        const __m256* standing, int count,
                                                                        __m256 coefficient, __m256* state,
                                                                        float* outA, float* outB)
    {
        if (!quietPairRun<kMoving, true>(a, b, standing, count, coefficient, state, outA, outB))
            quietPairRun<kMoving, false>(a, b, standing, count, coefficient, state, outA, outB);
    }
    template <int kMoving, bool kUnflushed>
    [[gnu::target("avx"), gnu::always_inline]] static bool quietPairRun(const float* const* a, const float* const* b,
                                                                       const __m256* standing, int count,
                                                                       __m256 coefficient, __m256* state,
                                                                       float* outA, float* outB)
    {
        using Pair = Vindrel_OscPairKernels;
        const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
        const __m256 floor = _mm256_set1_ps(Kernels::kStateFloor);
        __m256 xLast = state[0];
        __m256 raw = state[1];
        __m256 kept = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
        __m256 cleared = _mm256_setzero_ps();
        for (int i = 0; i < count; ++i) {
            const __m256 sums = pairSums<kMoving>(a, b, standing, i);
            const __m256 x = Pair::flush8(_mm256_blend_ps(_mm256_setzero_ps(), sums, 0x33));
            const __m256 product = _mm256_mul_ps(coefficient, raw);
            raw = _mm256_add_ps(_mm256_sub_ps(x, xLast), kUnflushed ? product : _mm256_and_ps(product, kept));
            kept = _mm256_cmp_ps(_mm256_and_ps(raw, magnitude), floor, _CMP_GE_OS);
            if constexpr (kUnflushed)
                cleared = _mm256_or_ps(cleared, _mm256_andnot_ps(kept, raw));
            const __m256 y = kUnflushed ? raw : _mm256_and_ps(raw, kept);
            _mm_storel_pi(reinterpret_cast<__m64*>(outA + 2 * i), Pair::low(y));
            _mm_storel_pi(reinterpret_cast<__m64*>(outB + 2 * i), Pair::high(y));
            xLast = x;
        }
        const __m256i clearedBits = _mm256_castps_si256(cleared);
        if (kUnflushed && _mm256_testz_si256(clearedBits, clearedBits) == 0)
            return false;
        state[0] = xLast;
        state[1] = _mm256_and_ps(raw, kept);
        return true;
    }

    [[gnu::always_inline]] void beginLoop(Loop& l)
    {
        std::copy_n(ladder, 10, l.ladder);
        l.dcIn = dcInput;
        l.dcOut = dcOutput;
        l.entries = outputEntries;
        l.out = oversampled;
        l.chunkFrame = 0;
        l.route = outputRoute();
        multipleInputsShared = sharesMultipleInputs();
    }

    [[gnu::always_inline]] void beginLoopChunk(Loop& l, int u)
    {
        l.chunkFrame = 0;
        stepSequencer(c);
        beginChunk(u);
        prepareLoopSmoothing();
        ringStands = ringInputs && sourcesStand(c.ringSelector()) && sourcesStand(c.ringOrOneSelector());
        ringFetched = false;
        multipleRoute = multipleLanes + (multipleLanes > 0 && (ringStands || multipleInputsShared) ? 2 : 0);
        loopModifierCase = loopModifierCaseOf();
        // At rest, loopSources reads no raw wave: the raw waves no selector
        // reads reach the bus once, as the chunk's last values (also where
        // the oscillators were rendered ahead and no selector reads them:
        // the samples' steps by stepsOf then store none).
        l.sourcesAtRest = oscillatorsAtRest && !smoothingMoves && !ramping;
        if (oscillatorsAhead)
            renderChunkOscillators(l.sourcesAtRest);
        if (l.sourcesAtRest || (oscillatorsAhead && !rawWavesRead))
            _mm_storeu_ps(bus + kBusRawWave, chunkRaw[16 * os - 1]);
    }

    [[gnu::always_inline]] __m128 loopBaseSample(int u, int b)
    {
        readBaseSample(16 * u + b, b);
        return _mm_set1_ps(bus[kBusWhite]);
    }

    // One oversampled sample's steps before the filter.
    [[gnu::always_inline]] void loopSources(Loop& l) { loopSourcesBy<kAnySteps>(l); }

    // runFilter's steps before the ladder for a heard filter: its input and,
    // when it moves, the ladder's constant terms of this sample (the terms
    // ladder4 forms from its coefficient, resonance and gain, by the same
    // operations).
    [[gnu::always_inline]] __m128 ladderInput(Kernels::LadderConstants& terms)
    {
        if (filterSteady)
            return steadyLadderInput();
        __m128 g;
        __m128 resonance;
        movingLadderInput(g, resonance);
        terms = Kernels::ladderConstants(g, resonance, value[kRampInputGain], highpass);
        return filterIn;
    }

    // ladderInput for a steady filter: its input.
    [[gnu::always_inline]] __m128 steadyLadderInput()
    {
        filterIn = _mm_add_ps(gatherHeard1(bus, sel + kWordFilterInput), gatherHeard1(bus, sel + kWordFilterInputB));
        return filterIn;
    }

    // ladderInput's steps for a moving filter up to its constant terms: the
    // input (filterIn), this sample's coefficient and resonance.
    [[gnu::always_inline]] void movingLadderInput(__m128& g, __m128& resonance)
    {
        g = coefficientOf(movingCutoff());
        movingInputAndResonance(resonance);
    }

    // movingLadderInput's steps up to the linked cutoff notes: the filter FM
    // fetches (lanes 3 and 4 read entry "zero", +0) and the link.
    [[gnu::always_inline]] __m128 movingCutoff()
    {
        if (fm1Inputs)
            fm1Now = gatherHeard2(bus, fm1Selector);
        if (fm2Inputs)
            fm2Now = gatherHeard2(bus, fm2Selector);
        return linkedCutoff();
    }

    // movingLadderInput's steps after the coefficient: the input (filterIn)
    // and this sample's resonance.
    [[gnu::always_inline]] void movingInputAndResonance(__m128& resonance)
    {
        movingInput();
        resonance = sampleResonance();
    }

    // This sample's filter input (filterIn).
    [[gnu::always_inline]] void movingInput()
    {
        filterIn = _mm_add_ps(gatherHeard1(bus, sel + kWordFilterInput), gatherHeard1(bus, sel + kWordFilterInputB));
    }

    // This sample's resonance (resonanceNow: its source's part).
    [[gnu::always_inline]] __m128 sampleResonance()
    {
        resonanceNow = _mm_mul_ps(_mm_mul_ps(gatherHeard1(bus, resonanceSelector), resonanceDepth), _mm_set1_ps(0.02f));
        return _mm_max_ps(_mm_add_ps(value[kRampResonance], resonanceNow), _mm_setzero_ps());
    }

    // One oversampled sample's output, after the filter.
    [[gnu::always_inline]] void loopOutput(Loop& l)
    {
        writeOutput(l.route, l.out, l.dcIn, l.dcOut, l.entries);
        l.out += 2;
    }

    // The DC blocker of two calls of a group in one eight-lane vector (the
    // first's lanes in the low half): its previous input and output, the
    // bus entries 76 to 79 as last stored, and the coefficients.
    struct PairBlocker {
        __m256 dcIn, dcOut, entries, dcR;
    };
    // loopOutput of calls a and b (la, lb) on their joined blocker, from
    // their sums (outputSums): writeOutput's steps, each half the four-lane
    // operations (Pair::flush8, Pair::dcBlock8), so each call keeps its bits.
    [[gnu::target("avx"), gnu::always_inline]] static void pairOutput(Loop& la, Loop& lb, PairBlocker& k,
                                                                     __m128 sumsA, __m128 sumsB)
    {
        pairOutput(la, lb, k, Vindrel_OscPairKernels::join(sumsA, sumsB));
    }
    // pairOutput from both calls' sums in one vector (a's in lanes 1 and 2,
    // b's in lanes 5 and 6; the others are not read).
    [[gnu::target("avx"), gnu::always_inline]] static void pairOutput(Loop& la, Loop& lb, PairBlocker& k, __m256 sums)
    {
        using Pair = Vindrel_OscPairKernels;
        const OutputRoute& a = la.route;
        const OutputRoute& b = lb.route;
        const __m256 x = Pair::flush8(_mm256_blend_ps(k.entries, sums, 0x33));
        k.dcOut = Pair::flush8(Pair::dcBlock8(x, k.dcIn, k.dcOut, k.dcR));
        k.entries = k.dcOut;
        const __m128 yA = Pair::low(k.dcOut);
        const __m128 yB = Pair::high(k.dcOut);
        storeBus(a.bus + kBusOutputs, yA);
        storeBusLow(la.out, yA);
        storeBus(b.bus + kBusOutputs, yB);
        storeBusLow(lb.out, yB);
        la.out += 2;
        lb.out += 2;
    }
    // The blockers of a group's pairs of calls (0 and 1, 2 and 3, ...) from
    // their loops, and back.
    [[gnu::target("avx"), gnu::always_inline]] static void joinBlockers(const Loop* l, int n, PairBlocker* k)
    {
        using Pair = Vindrel_OscPairKernels;
        for (int i = 0; i + 1 < n; i += 2) {
            const Loop& a = l[i];
            const Loop& b = l[i + 1];
            k[i / 2] = {Pair::join(a.dcIn, b.dcIn), Pair::join(a.dcOut, b.dcOut), Pair::join(a.entries, b.entries),
                        Pair::join(a.route.dcR, b.route.dcR)};
        }
    }
    [[gnu::target("avx"), gnu::always_inline]] static void splitBlockers(const PairBlocker* k, Loop* l, int n)
    {
        using Pair = Vindrel_OscPairKernels;
        for (int i = 0; i + 1 < n; i += 2) {
            const PairBlocker& pair = k[i / 2];
            l[i].dcIn = Pair::low(pair.dcIn);
            l[i + 1].dcIn = Pair::high(pair.dcIn);
            l[i].dcOut = Pair::low(pair.dcOut);
            l[i + 1].dcOut = Pair::high(pair.dcOut);
            l[i].entries = Pair::low(pair.entries);
            l[i + 1].entries = Pair::high(pair.entries);
        }
    }
    // loopOutput of each call of a group: the pairs' on their joined
    // blockers, an odd last call's alone. kKept: the operands are the
    // loops' (Loop::operands), else the routes' bus entries.
    template <bool kKept = false>
    [[gnu::target("avx"), gnu::always_inline]] static void groupOutputs(int n, Loop* l, PairBlocker* k)
    {
        for (int i = 0; i + 1 < n; i += 2)
            pairOutput(l[i], l[i + 1], k[i / 2], sumsOf<kKept>(l[i]), sumsOf<kKept>(l[i + 1]));
        if (n % 2 != 0) {
            Loop& last = l[n - 1];
            writeOutputSums(last.route, sumsOf<kKept>(last), last.out, last.dcIn, last.dcOut, last.entries);
            last.out += 2;
        }
    }

    // The sums of output 1 and 2 (lanes 1 and 2): with kKept from the
    // loop's operands (Loop::operands), else from the route's entries;
    // outputSums' additions either way.
    template <bool kKept>
    [[gnu::always_inline]] static __m128 sumsOf(const Loop& l)
    {
        if constexpr (!kKept)
            return outputSums(l.route);
        const float* const* from = l.operands;
        return _mm_unpacklo_ps(_mm_set_ss(*from[0] + *from[1]), _mm_set_ss(*from[2] + *from[3]));
    }

    // Where a group's sources run ahead: the outputs' operands of the call,
    // the taps' entries (which the ladder's sample writes before the
    // outputs read them) and "none" and "zero" (never written) from the
    // bus, the others kept at the start of each sample (keepOperands).
    void keepOutputOperands(Loop& l) const
    {
        const int32_t words[4] = {l.route.out1, l.route.out1B, l.route.out2, l.route.out2B};
        l.keptCount = 0;
        for (int k = 0; k < 4; ++k) {
            const int32_t entry = words[k];
            const bool fromBus = entry == kBusNone || entry == kBusZero || entry == kBusFilter1 ||
                                 entry == kBusFilter1 + 1 || entry == kBusBandpass || entry == kBusBandpass + 2 ||
                                 entry == kBusLp12 || entry == kBusLp12 + 2;
            if (fromBus) {
                l.operands[k] = bus + entry;
            } else {
                l.keptFrom[l.keptCount] = bus + entry;
                l.operands[k] = &l.kept[l.keptCount];
                ++l.keptCount;
            }
        }
    }
    [[gnu::always_inline]] static void keepOperands(Loop& l)
    {
        for (int j = 0; j < l.keptCount; ++j)
            l.kept[j] = *l.keptFrom[j];
    }

    // A group's operands of the output sums (output 1, 1B, 2, 2B), one call
    // per lane (the lanes past the last call repeating the first's), where
    // every call's outputs read the same entries: each the value sumsOf
    // reads, so each lane adds the same two values. A tap the ladder has
    // just formed comes from its vector (the bits storeGroupTaps stores),
    // "none" and "zero" (never written) are packed once, any other entry is
    // gathered at each sample (where the sources run ahead, at the start
    // of its sample, where keepOperands keeps it). Read call by call, each
    // call's operands and sums took some twenty instructions a sample.
    template <class Lanes>
    struct PackedOperands {
        using Vector = typename Lanes::Vector;
        const float* from[4][Lanes::kVoices];
        Vector value[4];      // a packed or gathered operand's lanes
        int tap[4];           // the tap an operand reads (storeGroupTaps' order), else -1
        unsigned gathered;    // bit k: operand k is gathered at each sample
    };

    // The group's PackedOperands from its loops' routes; false where the
    // calls' outputs read different entries or two calls share a bus (a
    // call's entry would not be its lane's). The taps storeGroupTaps does
    // not store at every sample (tapsRead) are gathered.
    template <class Lanes>
    [[gnu::target("avx")]] static bool packedOperandsOf(const Loop* l, int n, unsigned tapsRead,
                                                        PackedOperands<Lanes>& p) noexcept
    {
        const OutputRoute& first = l[0].route;
        const int32_t words[4] = {first.out1, first.out1B, first.out2, first.out2B};
        for (int i = 1; i < n; ++i) {
            const OutputRoute& route = l[i].route;
            if (route.out1 != words[0] || route.out1B != words[1] || route.out2 != words[2] ||
                route.out2B != words[3])
                return false;
            for (int j = 0; j < i; ++j) {
                if (route.bus == l[j].route.bus)
                    return false;
            }
        }
        constexpr int32_t kTapEntries[6] = {kBusFilter1,      kBusFilter1 + 1, kBusBandpass,
                                            kBusBandpass + 2, kBusLp12,        kBusLp12 + 2};
        const int taps = tapsRead == 1u ? 1 : 6;
        p.gathered = 0;
        for (int k = 0; k < 4; ++k) {
            const int32_t entry = words[k];
            for (int i = 0; i < Lanes::kVoices; ++i)
                p.from[k][i] = l[i < n ? i : 0].route.bus + entry;
            const int tap = static_cast<int>(std::find(kTapEntries, kTapEntries + taps, entry) - kTapEntries);
            p.tap[k] = tap < taps ? tap : -1;
            if (tap < taps)
                continue;
            if (entry == kBusNone || entry == kBusZero)
                p.value[k] = Lanes::gather(p.from[k]);
            else
                p.gathered |= 1u << k;
        }
        return true;
    }

    // PackedOperands' gathered operands of this sample.
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static void gatherOperands(PackedOperands<Lanes>& p) noexcept
    {
        for (unsigned bits = p.gathered; bits != 0; bits &= bits - 1) {
            const int k = std::countr_zero(bits);
            p.value[k] = Lanes::gather(p.from[k]);
        }
    }

    // Operand k of every call (PackedOperands), from this sample's taps.
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static typename Lanes::Vector
    packedOperand(const PackedOperands<Lanes>& p, int k, const typename Lanes::Vector* taps,
                  typename Lanes::Vector bandTapMask) noexcept
    {
        const int tap = p.tap[k];
        if (tap < 0)
            return p.value[k];
        if (tap == 0)
            return taps[0];
        // Tap 1 as storeGroupTaps stores it.
        return tap == 1 ? andLanes(taps[1], bandTapMask) : taps[tap];
    }

    // groupOutputs on PackedOperands: the sums of all calls in two
    // additions (outputSums' per lane), then each pair's from its lanes.
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static void packedOutputs(int n, Loop* l, PairBlocker* k,
                                                                        const PackedOperands<Lanes>& p,
                                                                        const typename Lanes::Vector* taps,
                                                                        typename Lanes::Vector bandTapMask)
    {
        using Pair = Vindrel_OscPairKernels;
        const typename Lanes::Vector first =
            Lanes::add(packedOperand(p, 0, taps, bandTapMask), packedOperand(p, 1, taps, bandTapMask));
        const typename Lanes::Vector second =
            Lanes::add(packedOperand(p, 2, taps, bandTapMask), packedOperand(p, 3, taps, bandTapMask));
        // Both sums of calls 2j and 2j + 1, in lanes 1 and 2 and 3 and 4 of sums[j].
        __m128 sums[Lanes::kVoices / 2];
        if constexpr (Lanes::kVoices == 4) {
            sums[0] = _mm_unpacklo_ps(first, second);
            sums[1] = _mm_unpackhi_ps(first, second);
        } else {
            const __m256 low = _mm256_unpacklo_ps(first, second);
            const __m256 high = _mm256_unpackhi_ps(first, second);
            sums[0] = Pair::low(low);
            sums[1] = Pair::low(high);
            sums[2] = Pair::high(low);
            sums[3] = Pair::high(high);
        }
        for (int i = 0; i + 1 < n; i += 2)
            pairOutput(l[i], l[i + 1], k[i / 2], Pair::join(sums[i / 2], _mm_movehl_ps(sums[i / 2], sums[i / 2])));
        if (n % 2 != 0) {
            Loop& last = l[n - 1];
            writeOutputSums(last.route, sums[n / 2], last.out, last.dcIn, last.dcOut, last.entries);
            last.out += 2;
        }
    }

    [[gnu::always_inline]] void endLoop(Loop& l)
    {
        std::copy_n(l.ladder, 10, ladder);
        dcInput = l.dcIn;
        dcOutput = l.dcOut;
        storeState();
    }

    // Up to Lanes::kVoices calls (n) in one loop (Lanes: HeardLanes4 or
    // HeardLanes8, call i in lane i, the lanes past the last call repeating
    // the first call's values), the ladder of each call's first filter, the
    // only one heard, in one lane of one vector. Each call takes the steps
    // of run() in the same order on its own values and each lane the
    // four-lane kernel's operations, so each call renders the bits it
    // renders alone. Without kLadder the calls hear no filter: the loop
    // runs no ladder, and each call's filter takes its last values after
    // the loop, as run() takes them.
    template <bool kFused, class Lanes, bool kLadder = true>
    [[gnu::target("avx")]] static void groupLoop(SampleRender* const* r, int n)
    {
        Loop l[Lanes::kVoices];
        for (int i = 0; i < n; ++i)
            r[i]->beginLoop(l[i]);
        typename Lanes::Vector ladders[10];
        if constexpr (kLadder)
            packLadders<Lanes>(l, n, ladders);
        const bool steady = r[0]->filterSteady;
        bool bandTap = false;
        const Kernels::LadderConstants* steadyTerms[Lanes::kVoices];
        for (int i = 0; i < Lanes::kVoices; ++i) {
            bandTap = bandTap || (i < n && r[i]->bandTapHeard);
            steadyTerms[i] = &r[i < n ? i : 0]->steadyLadder;
        }
        typename Lanes::Constants constants{};
        if (kLadder && steady)
            constants = Lanes::packConstants(steadyTerms);
        const bool packedCoefficients = kLadder && !steady && sharesCoefficients(r, n);
        typename Lanes::Vector coefficients{};
        StandingTerms<Lanes> standing =
            !kLadder || steady || r[0]->c.n == 0 ? StandingTerms<Lanes>{} : standingTermsOf<Lanes>(r, n);
        if (standing.standing)
            Lanes::standingConstants(standing.terms, constants);
        OscillatorPair pairSetups[Lanes::kVoices / 2];
        const bool oscillatorPairs = pairSetupsOf(r, n, pairSetups);
        const bool lonePair = kFused && Lanes::kVoices == 4 && joinLoneCall(r, n, oscillatorPairs, pairSetups);
        const typename Lanes::Vector bandTapMask = bandTapMaskOf<Lanes>(r, n);
        // The buses in locals: a member read after a bus store is a load.
        float* buses[Lanes::kVoices];
        for (int i = 0; i < n; ++i)
            buses[i] = r[i]->bus;
        const unsigned tapsRead = readsOutputTapAlone(r, n) ? 1u : 0x3fu;
        PackedCutoffs<Lanes> cutoffs;
        const bool cutoffsPacked = standing.standing && packedCoefficients;
        if (cutoffsPacked)
            packedCutoffsOf<Lanes>(r, n, cutoffs);
        PairBlocker blockers[Lanes::kVoices / 2];
        joinBlockers(l, n, blockers);
        GroupChunk<Lanes> g{r, n, l, ladders, steady, packedCoefficients, bandTap, oscillatorPairs, pairSetups,
                            bandTapMask, standing, constants, coefficients, buses, tapsRead,
                            cutoffsPacked ? &cutoffs : nullptr, blockers, nullptr,
                            false, false, false, nullptr};
        PackedOperands<Lanes> operands;
        prepareGroupOutputs<kFused, kLadder>(g, operands);
        OscillatorQuad quad;
        for (int u = 0; u < r[0]->c.n; ++u) {
            for (int i = 0; i < n; ++i)
                r[i]->beginLoopChunk(l[i], u);
            if (oscillatorPairs)
                standPairShapes(r, n, pairSetups, lonePair);
            if constexpr (kFused)
                g.quad = oscillatorPairs && quadOf(r, n, pairSetups, lonePair, quad) ? &quad : nullptr;
            standing.formed = false;
            standing.chunkStands = standing.standing && cutoffsStand(r, n);
            const int steps = groupSteps(r, n, l, oscillatorPairs);
            groupChunkBy<kFused, Lanes, kLadder>(steps, g, u, std::make_index_sequence<std::size(kOwnSteps)>{});
            for (int i = 0; i < n; ++i)
                r[i]->phase = Kernels::frac4(r[i]->phase);
        }
        splitBlockers(blockers, l, n);
        if constexpr (kLadder) {
            unpackLadders<Lanes>(ladders, l, n);
            if (tapsRead == 1u && r[0]->c.n > 0)
                storeUnreadTaps<Lanes>(buses, l, n, constants.level);
        }
        if (packedCoefficients && r[0]->c.n > 0)
            recordCoefficients<Lanes>(r, n, coefficients);
        for (int i = 0; i < n; ++i) {
            if constexpr (!kLadder)
                r[i]->runFilter(_mm_setzero_ps(), l[i].ladder);
            r[i]->endLoop(l[i]);
        }
    }

    // Two calls' oscillators in one vector (pairOscillators): their joined
    // setup and, while neither call's ramps move, their joined running
    // values, which then stand for the whole call.
    struct OscillatorPair {
        Kernels::OscillatorSetup setup;
        __m128 running[Kernels::kRunningCount];
        bool ramping;
    };

    // loopSources for a group whose oscillators run sample by sample, two
    // calls' oscillators in one vector (pairOscillators; an odd last call's
    // alone). The calls' steps keep their order within each call.
    template <int kSteps>
    [[gnu::always_inline]] static void groupSources(SampleRender* const* r, int n,
                                                    const OscillatorPair* pairSetups)
    {
        groupSourcesStep<kSteps, 0>(r, n, nullptr, pairSetups);
        groupSourcesStep<kSteps, 1>(r, n, nullptr, pairSetups);
        groupSourcesStep<kSteps, 2>(r, n, nullptr, pairSetups);
    }

    // groupSources (quad: nullptr) or groupQuadSources in its three steps,
    // for a loop that takes them apart: 0, each call's sources advance; 1,
    // the oscillators; 2, each call's modifiers.
    template <int kSteps, int kStep>
    [[gnu::always_inline]] static void groupSourcesStep(SampleRender* const* r, int n, const OscillatorQuad* quad,
                                                        const OscillatorPair* pairSetups)
    {
        if constexpr (kStep == 0) {
            for (int i = 0; i < n; ++i)
                r[i]->template advanceLoopSourcesBy<kSteps>();
        } else if constexpr (kStep == 1) {
            int first = 0;
            if (quad != nullptr) {
                quadOscillators(r, n, *quad);
                first = 4;
            }
            // The pair by pointer: an index into the setups is a multiply per pair.
            const OscillatorPair* pair = pairSetups + first / 2;
            for (int i = first; i + 1 < n; i += 2, ++pair)
                pairOscillators(*r[i], *r[i + 1], *pair);
            if (n > first && n % 2 != 0)
                r[n - 1]->runOscillators();
        } else {
            for (int i = 0; i < n; ++i)
                r[i]->template runLoopModifiersBy<kSteps>();
        }
    }

    // Whether calls a and b can run their oscillators in one vector: both
    // sample by sample, on the same kernel branches (features, windows,
    // steady shape, and whether band-limiting residuals are added at all).
    static bool pairsOscillators(const SampleRender& a, const SampleRender& b) noexcept
    {
        const uint32_t lanes = (a.setup.bandLimitLanes & 3u) | ((b.setup.bandLimitLanes & 3u) << 2);
        return !a.oscillatorsAhead && !b.oscillatorsAhead && a.features == b.features &&
               a.setup.plainWindows == b.setup.plainWindows && a.setup.steadyShape == b.setup.steadyShape &&
               (a.setup.bandLimitLanes != 0) == (lanes != 0) && (b.setup.bandLimitLanes != 0) == (lanes != 0);
    }

    // The setups of a group's pairs of calls (0 and 1, 2 and 3, ...) where
    // every pair can share its oscillators' vector.
    static bool pairSetupsOf(SampleRender* const* r, int n, OscillatorPair* pairs) noexcept
    {
        for (int i = 0; i + 1 < n; i += 2) {
            if (!pairsOscillators(*r[i], *r[i + 1]))
                return false;
        }
        for (int i = 0; i + 1 < n; i += 2)
            joinPair(*r[i], *r[i + 1], pairs[i / 2]);
        return n >= 2;
    }

    // The joined setup and running values of calls a and b.
    static void joinPair(const SampleRender& a, const SampleRender& b, OscillatorPair& pair) noexcept
    {
        joinHeardLanes(a.setup, b.setup, pair.setup);
        pair.ramping = a.ramping || b.ramping;
        for (int k = 0; k < Kernels::kRunningCount; ++k)
            pair.running[k] = _mm_movelh_ps(a.value[k], b.value[k]);
    }

    // For a quad (quadOf) of three calls whose first two are a pair: the
    // third call joined with itself in the pair after theirs, where it can
    // take a pair's kernel.
    static bool joinLoneCall(SampleRender* const* r, int n, bool oscillatorPairs, OscillatorPair* pairs) noexcept
    {
        if (!oscillatorPairs || n != 3 || !pairsOscillators(*r[2], *r[2]))
            return false;
        joinPair(*r[2], *r[2], pairs[1]);
        return true;
    }

    // A chunk's shapes for the pairs whose calls read a PD source: where the
    // source stands in both calls (pdStands) and their running values do
    // not move, each half cycle's segment bounds and slopes, which
    // oscillator4 forms at every sample, are formed once for the chunk by
    // the same operations on the same values (Kernels::prepareSteadyShape
    // of the total the kernel forms); elsewhere the pair forms them at
    // every sample, as its calls do.
    static void standPairShapes(SampleRender* const* r, int n, OscillatorPair* pairs, bool lonePair) noexcept
    {
        for (int i = 0; i + 1 < n; i += 2)
            standPairShape(*r[i], *r[i + 1], pairs[i / 2]);
        if (lonePair)
            standPairShape(*r[2], *r[2], pairs[1]);
    }

    // standPairShapes for the pair of calls a and b.
    static void standPairShape(const SampleRender& a, const SampleRender& b, OscillatorPair& pair) noexcept
    {
        if ((pair.setup.features & Kernels::kUsesPdSource) == 0)
            return;
        pair.setup.steadyShape = false;
        if (pair.ramping || !a.pdStands() || !b.pdStands())
            return;
        const __m128 source =
            _mm_movelh_ps(gatherHeard2(a.bus, a.sel + kWordPd), gatherHeard2(b.bus, b.sel + kWordPd));
        const __m128* running = pair.running;
        Kernels::prepareSteadyShape(
            pair.setup, _mm_add_ps(_mm_mul_ps(source, running[Kernels::kPdDepth]), running[Kernels::kPdAmount]));
    }

    // Whether the PD source's heard entries hold one value at every sample
    // of this chunk (sourcesStand) which the steps' additions of +0 leave
    // to the bit: a normal number or +0 (not -0, a subnormal or NaN).
    bool pdStands() const noexcept
    {
        const int32_t* const selector = sel + kWordPd;
        if (!sourcesStand(selector))
            return false;
        for (int j = 0; j < 2; ++j) {
            const float v = bus[selector[j]];
            const int kind = std::fpclassify(v);
            if (kind != FP_NORMAL && (kind != FP_ZERO || std::signbit(v)))
                return false;
        }
        return true;
    }

    // a's setup with b's heard lanes (oscillators 1 and 2) in lanes 3 and 4.
    static void joinHeardLanes(const Kernels::OscillatorSetup& a, const Kernels::OscillatorSetup& b,
                               Kernels::OscillatorSetup& to) noexcept
    {
        using Setup = Kernels::OscillatorSetup;
        using Steady = Setup::SteadyShape;
        static_assert(sizeof(Setup) == 800, "joinHeardLanes joins every lane field of the oscillator setup");
        to = a;
        const auto join = [](AM_Float4& x, const AM_Float4& y) {
            x.lane[2] = y.lane[0];
            x.lane[3] = y.lane[1];
        };
        for (AM_Float4 Setup::*field : {&Setup::increment, &Setup::phaseOffset, &Setup::phaseFactor,
                                        &Setup::linearFactor, &Setup::relativeFactor, &Setup::steadyD})
            join(to.*field, b.*field);
        for (int j = 0; j < 13; ++j) {
            join(to.shape[j], b.shape[j]);
            join(to.shapeDelta[j], b.shapeDelta[j]);
        }
        for (int j = 0; j < 3; ++j)
            join(to.window[j], b.window[j]);
        for (int h = 0; h < 2; ++h) {
            for (AM_Float4 Steady::*field : {&Steady::a0, &Steady::a, &Steady::b, &Steady::r5, &Steady::risingScale,
                                             &Steady::fallingScale})
                join(to.steady[h].*field, b.steady[h].*field);
        }
        to.table[2] = b.table[0];
        to.table[3] = b.table[1];
        to.bandLimitLanes = (a.bandLimitLanes & 3u) | ((b.bandLimitLanes & 3u) << 2);
    }

    // runOscillators for two calls, the heard lanes (oscillators 1 and 2) of
    // a in lanes 1 and 2 of one vector and b's in lanes 3 and 4: each lane
    // the four-lane kernel's operations on its own values. The unheard lanes
    // move only their phases, as the kernel moves them, and leave 0 in the
    // bus entries of oscillators 3 and 4, which no selector offers (as the
    // oscillators computed ahead do).
    //
    // The sources are fetched straight into the joined vectors (the kernel
    // reads a source only where its feature is set, the same for both
    // calls), and the members the steps read are taken into locals first:
    // a store to a member vector may alias any member, which would then be
    // loaded again.
    [[gnu::always_inline]] static void pairOscillators(SampleRender& a, SampleRender& b,
                                                       const OscillatorPair& pair)
    {
        const PairSources s = pairSources(a, b, pair.setup.features, pair.setup.steadyShape);
        const __m128 restA = a.unheardPhases();
        const __m128 restB = b.unheardPhases();
        float* const busA = a.bus;
        float* const busB = b.bus;
        __m128 moving[Kernels::kRunningCount];
        const __m128* running = pair.running;
        if (pair.ramping) {
            for (int k = 0; k < Kernels::kRunningCount; ++k)
                moving[k] = _mm_movelh_ps(a.value[k], b.value[k]);
            running = moving;
        }
        __m128 phase = _mm_movelh_ps(a.phase, b.phase);
        __m128 raw;
        __m128 output;
        Kernels::oscillator4(pair.setup, phase, _mm_movelh_ps(a.pmPrevious, b.pmPrevious), s.fm, s.fractal, s.volume,
                             s.pd, running, raw, output);
        a.phase = _mm_shuffle_ps(phase, restA, _MM_SHUFFLE(3, 2, 1, 0));
        b.phase = _mm_shuffle_ps(phase, restB, _MM_SHUFFLE(3, 2, 3, 2));
        a.pmPrevious = s.pmA;
        b.pmPrevious = s.pmB;
        const __m128 zero = _mm_setzero_ps();
        // The low halves as two stores of two lanes: a move of the low half
        // with the high one cleared compiles to a register form of vmovq
        // that valgrind cannot decode, which would keep the callgrind
        // figures from these loops.
        storeBusLow(busA + kBusRawWave, raw);
        storeBusLow(busA + kBusRawWave + 2, zero);
        storeBusLow(busA + kBusOsc, output);
        storeBusLow(busA + kBusOsc + 2, zero);
        storeBus(busB + kBusRawWave, _mm_movehl_ps(zero, raw));
        storeBus(busB + kBusOsc, _mm_movehl_ps(zero, output));
    }

    // The quad of a group's first four calls (of three or more) whose pairs
    // run their oscillators in one vector (pairSetupsOf, with this chunk's shapes:
    // standPairShapes), where both halves take the same kernel branches; a
    // group of three joins its third call's lanes with themselves
    // (joinLoneCall: lonePair). The branches are those of each pair's
    // kernel, so each heard lane keeps its bits.
    [[gnu::target("avx")]] static bool quadOf(SampleRender* const* r, int n, const OscillatorPair* pairs,
                                              bool lonePair, OscillatorQuad& q) noexcept
    {
        if (n < 3 || (n == 3 && !lonePair))
            return false;
        const Kernels::OscillatorSetup& low = pairs[0].setup;
        const Kernels::OscillatorSetup& high = pairs[1].setup;
        // The lone call's copy computes no residuals.
        const uint32_t highLanes = lonePair ? high.bandLimitLanes & 3u : high.bandLimitLanes;
        if (high.features != low.features || high.plainWindows != low.plainWindows ||
            high.steadyShape != low.steadyShape || (highLanes != 0) != (low.bandLimitLanes != 0))
            return false;
        joinQuadSetups(low, high, q);
        q.halves[0] = &low;
        q.halves[1] = &high;
        q.halfLanes[0] = static_cast<int>(low.bandLimitLanes);
        q.halfLanes[1] = static_cast<int>(highLanes);
        q.features = low.features;
        q.bandLimited = low.bandLimitLanes != 0;
        q.plainWindows = low.plainWindows;
        q.steadyShape = low.steadyShape;
        q.ramping = pairs[0].ramping || pairs[1].ramping;
        for (int k = 0; k < Kernels::kRunningCount; ++k)
            q.running[k] = Vindrel_OscPairKernels::join(pairs[0].running[k], pairs[1].running[k]);
        quadSourceAddresses(r, n, q);
        return true;
    }

    // A lane field of two setups side by side.
    [[gnu::target("avx"), gnu::always_inline]] static __m256 joinQuadLanes(const AM_Float4& low,
                                                                        const AM_Float4& high) noexcept
    {
        return Vindrel_OscPairKernels::join(_mm_load_ps(low.lane), _mm_load_ps(high.lane));
    }

    // quadOf's lane fields and tables.
    [[gnu::target("avx")]] static void joinQuadSetups(const Kernels::OscillatorSetup& low,
                                                      const Kernels::OscillatorSetup& high,
                                                      OscillatorQuad& q) noexcept
    {
        using Setup = Kernels::OscillatorSetup;
        static_assert(sizeof(Setup) == 800, "joinQuadSetups joins every lane field of the oscillator setup");
        q.increment = joinQuadLanes(low.increment, high.increment);
        q.phaseOffset = joinQuadLanes(low.phaseOffset, high.phaseOffset);
        q.phaseFactor = joinQuadLanes(low.phaseFactor, high.phaseFactor);
        q.linearFactor = joinQuadLanes(low.linearFactor, high.linearFactor);
        q.relativeFactor = joinQuadLanes(low.relativeFactor, high.relativeFactor);
        for (int j = 0; j < 13; ++j) {
            q.shape[j] = joinQuadLanes(low.shape[j], high.shape[j]);
            q.shapeDelta[j] = joinQuadLanes(low.shapeDelta[j], high.shapeDelta[j]);
        }
        for (int j = 0; j < 3; ++j)
            q.window[j] = joinQuadLanes(low.window[j], high.window[j]);
        for (int h = 0; h < 2; ++h) {
            q.steadyA0[h] = joinQuadLanes(low.steady[h].a0, high.steady[h].a0);
            q.steadyA[h] = joinQuadLanes(low.steady[h].a, high.steady[h].a);
            q.steadyB[h] = joinQuadLanes(low.steady[h].b, high.steady[h].b);
            q.steadyR5[h] = joinQuadLanes(low.steady[h].r5, high.steady[h].r5);
            q.risingScale[h] = joinQuadLanes(low.steady[h].risingScale, high.steady[h].risingScale);
            q.fallingScale[h] = joinQuadLanes(low.steady[h].fallingScale, high.steady[h].fallingScale);
        }
        q.steadyD = joinQuadLanes(low.steadyD, high.steadyD);
        for (int k = 0; k < 4; ++k) {
            q.table[k] = low.table[k];
            q.table[4 + k] = high.table[k];
        }
    }

    // The entries of OscillatorQuad::sourceAt of a group's first four
    // calls (a group of three names its third call twice).
    static void quadSourceAddresses(SampleRender* const* r, int n, OscillatorQuad& q) noexcept
    {
        for (int i = 0; i < 4; ++i) {
            const SampleRender& call = *r[i < n ? i : 2];
            const int32_t* const selectors[5] = {call.c.fractalSelector(), call.sel + kWordVolume,
                                                 call.sel + kWordFm, call.sel + kWordPd, call.sel + kWordPm};
            for (int k = 0; k < 5; ++k) {
                for (int j = 0; j < 2; ++j)
                    q.sourceAt[k][2 * i + j] = call.bus + selectors[k][j];
            }
        }
    }

    // gatherHeard2 of the two entries at `at`.
    [[gnu::always_inline]] static __m128 heardAt(const float* const* at) noexcept
    {
        return _mm_unpacklo_ps(_mm_set_ss(*at[0]), _mm_set_ss(*at[1]));
    }

    // A source's heard lanes of the quad's calls, from its entries `at`.
    [[gnu::target("avx"), gnu::always_inline]] static __m256 gatherQuad(const float* const* at) noexcept
    {
        return Vindrel_OscPairKernels::join(_mm_movelh_ps(heardAt(at), heardAt(at + 2)),
                                            _mm_movelh_ps(heardAt(at + 4), heardAt(at + 6)));
    }

    // fetchOscillatorSources of the quad's calls in its lanes (a source
    // whose feature is not set reads 0, the kernel does not read it); each
    // call's PM source, read one sample later, in pm.
    [[gnu::target("avx"), gnu::always_inline]] static QuadSources quadSources(const OscillatorQuad& q,
                                                                           __m128* pm) noexcept
    {
        const __m256 zero = _mm256_setzero_ps();
        QuadSources s{zero, zero, zero, zero, zero};
        const uint32_t features = q.features;
        if (features & Kernels::kUsesFractal)
            s.fractal = gatherQuad(q.sourceAt[0]);
        if (features & Kernels::kUsesVolumeSource)
            s.volume = gatherQuad(q.sourceAt[1]);
        if (features & Kernels::kUsesFm)
            s.fm = gatherQuad(q.sourceAt[2]);
        // A steady shape's kernel does not read the PD source (its bounds
        // and slopes were formed from it for the chunk).
        if ((features & Kernels::kUsesPdSource) && !q.steadyShape)
            s.pd = gatherQuad(q.sourceAt[3]);
        for (int i = 0; i < 4; ++i)
            pm[i] = (features & Kernels::kUsesPm) ? heardAt(q.sourceAt[4] + 2 * i) : _mm_setzero_ps();
        return s;
    }

    // pairOscillators for the calls of a quad, each half a pair's vector
    // (a group of three: the third call's values in both quarters of the
    // high half, the second copy's results dropped).
    [[gnu::target("avx2,fma")]] static void quadOscillators(SampleRender* const* r, int n, const OscillatorQuad& q)
    {
        using Pair = Vindrel_OscPairKernels;
        SampleRender* const c[4] = {r[0], r[1], r[2], r[n > 3 ? 3 : 2]};
        __m128 pm[4];
        QuadSources s = quadSources(q, pm);
        __m128 rest[4];
        for (int i = 0; i < 4; ++i)
            rest[i] = c[i]->unheardPhases();
        __m256 moving[Kernels::kRunningCount];
        const __m256* running = q.running;
        if (q.ramping) {
            for (int k = 0; k < Kernels::kRunningCount; ++k) {
                const __m128 v[4] = {c[0]->value[k], c[1]->value[k], c[2]->value[k], c[3]->value[k]};
                moving[k] = joinQuad(v);
            }
            running = moving;
        }
        const __m128 phases[4] = {c[0]->phase, c[1]->phase, c[2]->phase, c[3]->phase};
        const __m128 previous[4] = {c[0]->pmPrevious, c[1]->pmPrevious, c[2]->pmPrevious, c[3]->pmPrevious};
        __m256 phase = joinQuad(phases);
        s.pm = joinQuad(previous);
        __m256 raw;
        __m256 output;
        oscillator8(q, phase, s, running, raw, output);
        const __m128 phaseLow = Pair::low(phase);
        const __m128 rawLow = Pair::low(raw);
        const __m128 outputLow = Pair::low(output);
        const __m128 phaseHigh = Pair::high(phase);
        const __m128 rawHigh = Pair::high(raw);
        const __m128 outputHigh = Pair::high(output);
        c[0]->template takeQuadLanes<false>(phaseLow, rawLow, outputLow, rest[0], pm[0]);
        c[1]->template takeQuadLanes<true>(phaseLow, rawLow, outputLow, rest[1], pm[1]);
        c[2]->template takeQuadLanes<false>(phaseHigh, rawHigh, outputHigh, rest[2], pm[2]);
        if (n > 3)
            c[3]->template takeQuadLanes<true>(phaseHigh, rawHigh, outputHigh, rest[3], pm[3]);
    }

    // The low quarters of four vectors side by side in one eight-lane vector.
    [[gnu::target("avx"), gnu::always_inline]] static __m256 joinQuad(const __m128* lanes) noexcept
    {
        return Vindrel_OscPairKernels::join(_mm_movelh_ps(lanes[0], lanes[1]), _mm_movelh_ps(lanes[2], lanes[3]));
    }

    // A call's lanes of quadOscillators' results, as pairOscillators takes
    // them: in the low quarter of a half (`upper` false) or the high one.
    template <bool kUpper>
    [[gnu::always_inline]] void takeQuadLanes(__m128 phases, __m128 raw, __m128 output, __m128 rest,
                                              __m128 pmNow)
    {
        const __m128 zero = _mm_setzero_ps();
        pmPrevious = pmNow;
        if constexpr (!kUpper) {
            phase = _mm_shuffle_ps(phases, rest, _MM_SHUFFLE(3, 2, 1, 0));
            storeBusLow(bus + kBusRawWave, raw);
            storeBusLow(bus + kBusRawWave + 2, zero);
            storeBusLow(bus + kBusOsc, output);
            storeBusLow(bus + kBusOsc + 2, zero);
        } else {
            phase = _mm_shuffle_ps(phases, rest, _MM_SHUFFLE(3, 2, 3, 2));
            storeBus(bus + kBusRawWave, _mm_movehl_ps(zero, raw));
            storeBus(bus + kBusOsc, _mm_movehl_ps(zero, output));
        }
    }

    // groupSources for a group whose first calls' oscillators run as a quad
    // (those past the fourth as groupSources runs them).
    template <int kSteps>
    [[gnu::always_inline]] static void groupQuadSources(SampleRender* const* r, int n, const OscillatorQuad& q,
                                                        const OscillatorPair* pairSetups)
    {
        groupSourcesStep<kSteps, 0>(r, n, &q, pairSetups);
        groupSourcesStep<kSteps, 1>(r, n, &q, pairSetups);
        groupSourcesStep<kSteps, 2>(r, n, &q, pairSetups);
    }

    // fetchOscillatorSources of two calls with the same features, a's heard
    // lanes in lanes 1 and 2 of each vector and b's in lanes 3 and 4; a
    // source whose feature is not set reads 0 (the kernel does not read it).
    // The PM sources, read one sample later, each call's apart (the low
    // half of the joined vector with the high one cleared would compile to
    // the register form of vmovq that valgrind cannot decode).
    struct PairSources {
        __m128 pmA, pmB, fm, fractal, volume, pd;
    };
    [[gnu::always_inline]] static PairSources pairSources(const SampleRender& a, const SampleRender& b,
                                                          uint32_t features, bool steadyShape)
    {
        const float* const busA = a.bus;
        const float* const busB = b.bus;
        const int32_t* const selA = a.sel;
        const int32_t* const selB = b.sel;
        const auto both = [&](const int32_t* atA, const int32_t* atB) {
            return _mm_movelh_ps(gatherHeard2(busA, atA), gatherHeard2(busB, atB));
        };
        const __m128 zero = _mm_setzero_ps();
        PairSources s{zero, zero, zero, zero, zero, zero};
        if (features & Kernels::kUsesFractal)
            s.fractal = both(a.c.fractalSelector(), b.c.fractalSelector());
        if (features & Kernels::kUsesVolumeSource)
            s.volume = both(selA + kWordVolume, selB + kWordVolume);
        if (features & Kernels::kUsesFm)
            s.fm = both(selA + kWordFm, selB + kWordFm);
        if ((features & Kernels::kUsesPdSource) && !steadyShape)  // as in quadSources
            s.pd = both(selA + kWordPd, selB + kWordPd);
        if (features & Kernels::kUsesPm) {
            s.pmA = gatherHeard2(busA, selA + kWordPm);
            s.pmB = gatherHeard2(busB, selB + kWordPm);
        }
        return s;
    }

    // Lanes 3 and 4 of the phases one sample on, as steppedPhase moves them
    // (lanes 1 and 2 are not meant). Only the heard lanes' PM and FM sources
    // are fetched, so lanes 3 and 4 read 0 there, and steppedPhase's steps
    // come to the bare increment: a relative factor of 1 + f * 0 and a power
    // of two of 0, both exactly 1, and a linear term of +-0.
    [[gnu::always_inline]] __m128 unheardPhases() const
    {
        return _mm_add_ps(phase, _mm_load_ps(setup.increment.lane));
    }

    // The first lanes of n vectors side by side, the lanes past the last
    // repeating the first's. A group has two calls or more.
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static typename Lanes::Vector packLanes(__m128* v, int n)
    {
        if (n < 2)
            __builtin_unreachable();
        for (int i = n; i < Lanes::kVoices; ++i)
            v[i] = v[0];
        return Lanes::pack(v);
    }

    // A group's moving-filter terms that stand for the whole call while no
    // call's ramps move and no call reads a resonance source (its selectors
    // then name entry "none"): the resonances, input gains and highpass
    // coefficients, one call per lane, packed once.
    // chunkStands: in this chunk the cutoffs stand too (cutoffsStand), so
    // the terms its first sample forms (formed) serve its other samples.
    template <class Lanes>
    struct StandingTerms {
        bool standing = false;
        bool chunkStands = false;
        bool formed = false;
        // The ladder terms of the packed resonances, gains and highpass
        // coefficients, formed once.
        typename Lanes::Standing terms{};
    };

    // Where a group's terms stand (StandingTerms) and its coefficients are
    // packed: the linked cutoff notes and the filter inputs of all calls
    // formed at once in the packed vector, one call per lane. Each lane
    // takes linkedCutoff's operations on lanes 1 and 2 of its call's values
    // (lane 1 then linked as the call's filterLink says) and movingInput's,
    // so it holds the bits the call's own steps form. The calls' records of
    // the cutoff (lastCutoff, cutoffNow) are not kept: the loop's last
    // sample forms them call by call (groupChunk).
    template <class Lanes>
    struct PackedCutoffs {
        using Vector = typename Lanes::Vector;
        // The entries each lane reads: lanes 1 and 2 of the FM sources (a
        // call that has none reads its fm1Now or fm2Now, which stand), and
        // the two filter inputs.
        const float* fm1At[2][Lanes::kVoices];
        const float* fm2At[2][Lanes::kVoices];
        const float* inputAt[2][Lanes::kVoices];
        // Lanes 1 and 2 of the ramps' values, which stand.
        Vector fm1Depth[2], cutoff[2], fm2Depth[2];
        // The lanes of calls that link (filterLink 1 or 2) and of those
        // that spread (2), and linkedCutoff's constants.
        Vector linked, spread, half, sign;
        bool spreads;
    };

    // The group's PackedCutoffs, for a group with standing terms and packed
    // coefficients.
    template <class Lanes>
    [[gnu::target("avx")]] static void packedCutoffsOf(SampleRender* const* r, int n, PackedCutoffs<Lanes>& p)
    {
        constexpr int m = Lanes::kVoices;
        const __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
        __m128 linked[m];
        __m128 spread[m];
        __m128 half[m];
        __m128 sign[m];
        const float* depthAt[3][2][m];
        p.spreads = false;
        for (int i = 0; i < m; ++i) {
            SampleRender& call = *r[i < n ? i : 0];
            for (int j = 0; j < 2; ++j) {
                p.fm1At[j][i] = call.fm1Inputs ? call.bus + call.fm1Selector[j]
                                               : reinterpret_cast<const float*>(&call.fm1Now) + j;
                p.fm2At[j][i] = call.fm2Inputs ? call.bus + call.fm2Selector[j]
                                               : reinterpret_cast<const float*>(&call.fm2Now) + j;
                depthAt[0][j][i] = reinterpret_cast<const float*>(&call.value[kRampFm1]) + j;
                depthAt[1][j][i] = reinterpret_cast<const float*>(&call.value[kRampCutoff]) + j;
                depthAt[2][j][i] = reinterpret_cast<const float*>(&call.value[kRampFm2]) + j;
            }
            p.inputAt[0][i] = call.bus + call.sel[kWordFilterInput];
            p.inputAt[1][i] = call.bus + call.sel[kWordFilterInputB];
            linked[i] = call.filterLink == 1 || call.filterLink == 2 ? all : _mm_setzero_ps();
            spread[i] = call.filterLink == 2 ? all : _mm_setzero_ps();
            half[i] = _mm_set1_ps(0.5f);
            sign[i] = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(0x80000000u)));
            p.spreads = p.spreads || call.filterLink == 2;
        }
        for (int j = 0; j < 2; ++j) {
            p.fm1Depth[j] = Lanes::gather(depthAt[0][j]);
            p.cutoff[j] = Lanes::gather(depthAt[1][j]);
            p.fm2Depth[j] = Lanes::gather(depthAt[2][j]);
        }
        p.linked = Lanes::pack(linked);
        p.spread = Lanes::pack(spread);
        p.half = Lanes::pack(half);
        p.sign = Lanes::pack(sign);
    }

    // PackedCutoffs' notes of this sample: linkedCutoff's lane 1 of every call.
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static typename Lanes::Vector
    packedNotes(const PackedCutoffs<Lanes>& p)
    {
        using Vector = typename Lanes::Vector;
        const Vector zero{};
        const Vector first = packedNote(p, 0);
        // Link 1 adds +0 to lane 1, link 2 the negated half of lane 2.
        const Vector spread =
            p.spreads ? Lanes::select(p.spread, Lanes::bitXor(Lanes::mul(packedNote(p, 1), p.half), p.sign), zero)
                      : zero;
        return Lanes::select(p.linked, Lanes::add(first, spread), first);
    }
    // linkedCutoff's note of lane j + 1 before the link, of every call.
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static typename Lanes::Vector packedNote(const PackedCutoffs<Lanes>& p,
                                                                                       int j)
    {
        return Lanes::add(Lanes::add(Lanes::mul(Lanes::gather(p.fm1At[j]), p.fm1Depth[j]), p.cutoff[j]),
                          Lanes::mul(Lanes::gather(p.fm2At[j]), p.fm2Depth[j]));
    }

    // PackedCutoffs' filter inputs of this sample: movingInput's lane 1 of every call.
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static typename Lanes::Vector
    packedInputs(const PackedCutoffs<Lanes>& p)
    {
        return Lanes::add(Lanes::gather(p.inputAt[0]), Lanes::gather(p.inputAt[1]));
    }

    // groupLoop's state for the samples of one chunk.
    template <class Lanes>
    struct GroupChunk {
        SampleRender* const* r;
        int n;
        Loop* l;
        typename Lanes::Vector* ladders;
        bool steady;
        bool packedCoefficients;
        bool bandTap;
        bool oscillatorPairs;
        const OscillatorPair* pairSetups;
        typename Lanes::Vector bandTapMask;
        StandingTerms<Lanes>& standing;
        typename Lanes::Constants& constants;
        typename Lanes::Vector& coefficients;
        float* const* buses;
        unsigned tapsRead;
        // The packed cutoff notes and inputs (packedCutoffsOf), or none.
        const PackedCutoffs<Lanes>* cutoffs;
        // The blockers of the pairs of calls (joinBlockers).
        PairBlocker* blockers;
        // This chunk's quad (quadOf), or none.
        const OscillatorQuad* quad;
        // The sources may run a sample ahead of the taps and outputs
        // (runAhead, kSourcesAhead; fused ladders only), and with them
        // the modifiers (kModifiersAhead).
        bool ahead;
        bool modifiersAhead;
        // Where they run ahead, some output reads an entry they overwrite
        // (keepOutputOperands).
        bool keeps;
        // The outputs' operands packed (packedOperandsOf), or none.
        PackedOperands<Lanes>* operands;
    };

    // groupLoop's steps of the outputs: whether the sources run ahead
    // (fused ladders only) and what the outputs keep there, and, with a
    // ladder, the packed operands where they can be had.
    template <bool kFused, bool kLadder, class Lanes>
    [[gnu::target("avx")]] static void prepareGroupOutputs(GroupChunk<Lanes>& g, PackedOperands<Lanes>& operands)
    {
        if constexpr (kFused && kLadder) {
            g.ahead = runAhead(g.r, g.n, kSourcesAhead);
            g.modifiersAhead = g.ahead && runAhead(g.r, g.n, kModifiersAhead);
            for (int i = 0; g.ahead && i < g.n; ++i) {
                g.r[i]->keepOutputOperands(g.l[i]);
                g.keeps = g.keeps || g.l[i].keptCount > 0;
            }
        }
        if constexpr (kLadder) {
            if (packedOperandsOf<Lanes>(g.l, g.n, g.tapsRead, operands))
                g.operands = &operands;
        }
    }

    // groupSources, or groupQuadSources where the chunk's calls run as a quad.
    template <bool kFused, class Lanes, int kSteps>
    [[gnu::always_inline]] static void pairedSources(const GroupChunk<Lanes>& g)
    {
        if constexpr (kFused) {
            if (g.quad != nullptr) {
                groupQuadSources<kSteps>(g.r, g.n, *g.quad, g.pairSetups);
                return;
            }
        }
        groupSources<kSteps>(g.r, g.n, g.pairSetups);
    }

    // groupChunk by the chunk's steps: one of kOwnSteps, else kAnySteps.
    template <bool kFused, class Lanes, bool kLadder, std::size_t... I>
    [[gnu::target("avx"), gnu::always_inline]] static void groupChunkBy(int steps, GroupChunk<Lanes>& g, int u,
                                                                       std::index_sequence<I...>)
    {
        const bool own = ((steps == kOwnSteps[I] ? (groupChunk<kFused, Lanes, kLadder, kOwnSteps[I]>(g, u), true)
                                                 : false) ||
                          ...);
        if (!own)
            groupChunk<kFused, Lanes, kLadder, kAnySteps>(g, u);
    }

    // groupLoop's samples of chunk u, each call's source steps those of
    // kSteps (LoopSteps; kAnySteps: as each call's chunk says).
    template <bool kFused, class Lanes, bool kLadder, int kSteps>
    [[gnu::target("avx"), gnu::always_inline]] static void groupChunk(GroupChunk<Lanes>& g, int u)
    {
        if constexpr (kFused && kLadder) {
            if (g.ahead) {
                groupChunkAhead<Lanes, kSteps>(g, u);
                return;
            }
        }
        SampleRender* const* r = g.r;
        const int n = g.n;
        Loop* l = g.l;
        const int oversampling = LoopSteps<kSteps>::kOs != 0 ? LoopSteps<kSteps>::kOs : r[0]->os;
        // The calls' records of the cutoff come from the loop's last
        // sample, formed call by call (or, where the last chunk's cutoffs
        // stand, from its first: then the whole chunk).
        const PackedCutoffs<Lanes>* cutoffs = g.cutoffs;
        const bool lastChunk = cutoffs != nullptr && u == r[0]->c.n - 1;
        if (lastChunk && g.standing.chunkStands)
            cutoffs = nullptr;
        for (int base = 0; base < 16; ++base) {
            __m128 white[Lanes::kVoices];
            for (int i = 0; i < n; ++i)
                white[i] = r[i]->loopBaseSample(u, base);
            const typename Lanes::Vector whites = packLanes<Lanes>(white, n);
            for (int o = 0; o < oversampling; ++o) {
                if (LoopSteps<kSteps>::kPairs || (kSteps == kAnySteps && g.oscillatorPairs)) {
                    pairedSources<kFused, Lanes, kSteps>(g);
                } else {
                    for (int i = 0; i < n; ++i)
                        r[i]->template loopSourcesBy<kSteps>(l[i]);
                }
                if constexpr (kLadder) {
                    const bool lastSample = lastChunk && base == 15 && o == oversampling - 1;
                    const typename Lanes::Vector input =
                        groupLadderInput<Lanes>(r, n, g.steady, g.packedCoefficients, g.standing, g.constants,
                                                g.coefficients, lastSample ? nullptr : cutoffs);
                    typename Lanes::Vector taps[6];
                    Lanes::template ladder<kFused>(g.ladders, input, whites, g.constants, taps, g.bandTap);
                    storeGroupTaps<Lanes>(g.buses, n, taps, g.bandTapMask, g.tapsRead);
                    if (g.operands != nullptr) {
                        gatherOperands(*g.operands);
                        packedOutputs(n, l, g.blockers, *g.operands, taps, g.bandTapMask);
                        continue;
                    }
                }
                groupOutputs(n, l, g.blockers);
            }
        }
    }

    // Whether every call of a group may take the steps `what` names
    // (groupAheadOf's bits, kept with each call's settings) while the ladder
    // still forms the sample before (groupChunkAhead). kSourcesAhead: the
    // oscillators and the lag (the steps that then run before the taps and
    // outputs of the sample before) read no tap and no output (bus entries
    // 76 to 79); the outputs read what those steps overwrite as it was at
    // the start of their sample (keepOutputOperands). kModifiersAhead:
    // where the sources run ahead, the modifiers may run with them, as they
    // read no tap and no output either.
    static bool runAhead(SampleRender* const* r, int n, uint32_t what) noexcept
    {
        for (int i = 0; i < n; ++i) {
            if ((r[i]->st.prepared.groupAhead & what) == 0)
                return false;
        }
        return true;
    }

    // groupChunkAhead's steps of a sample before its filter: parts 0 to 3,
    // in the ladder's four waits, its steps before the modifiers (with
    // modifiersAhead, and the modifiers); with the oscillators in pairs
    // groupSources' steps, else the calls in four runs. kModifiersAfter:
    // else the modifiers, after the taps and outputs of the sample before.
    static constexpr int kModifiersAfter = 4;
    template <class Lanes, int kSteps>
    [[gnu::target("avx2,fma"), gnu::always_inline]] static void aheadSteps(const GroupChunk<Lanes>& g, bool pairs,
                                                                          int part)
    {
        SampleRender* const* r = g.r;
        const int n = g.n;
        const OscillatorQuad* quad = pairs ? g.quad : nullptr;
        const bool modifiersAhead = g.modifiersAhead;
        if (part == kModifiersAfter) {
            if (modifiersAhead)
                return;
            if (pairs) {
                groupSourcesStep<kSteps, 2>(r, n, quad, g.pairSetups);
                return;
            }
            for (int i = 0; i < n; ++i)
                r[i]->template loopSourcesStepBy<kSteps, 1>(g.l[i]);
            return;
        }
        if (pairs) {
            if (part == 0)
                groupSourcesStep<kSteps, 0>(r, n, quad, g.pairSetups);
            else if (part == 1)
                groupSourcesStep<kSteps, 1>(r, n, quad, g.pairSetups);
            else if (part == 2 && modifiersAhead)
                groupSourcesStep<kSteps, 2>(r, n, quad, g.pairSetups);
            return;
        }
        for (int i = part * n / 4; i < (part + 1) * n / 4; ++i) {
            r[i]->template loopSourcesStepBy<kSteps, 0>(g.l[i]);
            if (modifiersAhead)
                r[i]->template loopSourcesStepBy<kSteps, 1>(g.l[i]);
        }
    }

    // groupChunk for a group whose sources run ahead (runAhead): the
    // same steps of each call in another order. A sample's sources and
    // oscillators run inside the ladder of the sample before, between its
    // saturations (ladderSteadyFused4With); then come that sample's taps and
    // outputs, then the modifiers and filter inputs of the next. Each
    // saturation waits on the one before; the calls' steps wait on none of
    // them, so they fill those waits. What the moved steps write the taps
    // do not read, and the outputs read it as it stood at the start of
    // their sample (keepOperands); the moved steps read nothing the taps
    // and outputs write, so each call renders the bits it renders in
    // groupChunk.
    template <class Lanes, int kSteps>
    [[gnu::target("avx2,fma")]] static void groupChunkAhead(GroupChunk<Lanes>& g, int u)
    {
        using S = LoopSteps<kSteps>;
        SampleRender* const* r = g.r;
        const int n = g.n;
        Loop* l = g.l;
        const int oversampling = S::kOs != 0 ? S::kOs : r[0]->os;
        const PackedCutoffs<Lanes>* cutoffs = g.cutoffs;
        const bool lastChunk = cutoffs != nullptr && u == r[0]->c.n - 1;
        if (lastChunk && g.standing.chunkStands)
            cutoffs = nullptr;
        const bool pairs = S::kPairs || (kSteps == kAnySteps && g.oscillatorPairs);
        const auto inputOf = [&](int sample) __attribute__((target("avx2,fma"))) {
            const bool lastSample = lastChunk && sample == 16 * oversampling - 1;
            return groupLadderInput<Lanes>(r, n, g.steady, g.packedCoefficients, g.standing, g.constants,
                                           g.coefficients, lastSample ? nullptr : cutoffs);
        };
        __m128 white[Lanes::kVoices];
        for (int i = 0; i < n; ++i)
            white[i] = r[i]->loopBaseSample(u, 0);
        typename Lanes::Vector whites = packLanes<Lanes>(white, n);
        for (int part = 0; part <= kModifiersAfter; ++part)
            aheadSteps<Lanes, kSteps>(g, pairs, part);
        typename Lanes::Vector input = inputOf(0);
        int sample = 0;
        for (int base = 0; base < 16; ++base) {
            for (int o = 0; o < oversampling; ++o, ++sample) {
                if (g.operands != nullptr)
                    gatherOperands(*g.operands);
                for (int i = 0; g.keeps && g.operands == nullptr && i < n; ++i)
                    keepOperands(l[i]);
                const bool more = sample + 1 < 16 * oversampling;
                // The next base sample's noise and rows, for the next
                // sample's steps; this sample's ladder keeps its noise.
                typename Lanes::Vector nextWhites = whites;
                if (more && o == oversampling - 1) {
                    for (int i = 0; i < n; ++i)
                        white[i] = r[i]->loopBaseSample(u, base + 1);
                    nextWhites = packLanes<Lanes>(white, n);
                }
                typename Lanes::Vector taps[6];
                const auto between = [&](int part) __attribute__((target("avx2,fma"))) {
                    if (more)
                        aheadSteps<Lanes, kSteps>(g, pairs, part);
                };
                if constexpr (Lanes::kVoices == 4)
                    Kernels::ladderSteadyFused4With(g.ladders, input, whites, g.constants, taps, g.bandTap, between);
                else
                    Vindrel_OscPairKernels::ladderSteadyFused8With(g.ladders, input, whites, g.constants, taps,
                                                                   g.bandTap, between);
                storeGroupTaps<Lanes>(g.buses, n, taps, g.bandTapMask, g.tapsRead);
                if (g.operands != nullptr)
                    packedOutputs(n, l, g.blockers, *g.operands, taps, g.bandTapMask);
                else if (g.keeps)
                    groupOutputs<true>(n, l, g.blockers);
                else
                    groupOutputs(n, l, g.blockers);
                if (more) {
                    aheadSteps<Lanes, kSteps>(g, pairs, kModifiersAfter);
                    input = inputOf(sample + 1);
                }
                whites = nextWhites;
            }
        }
    }

    // The group's filter inputs, one call per lane, and for a moving filter
    // the ladder's terms of this sample (each lane formed as ladderInput
    // forms its call's).
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static typename Lanes::Vector
    groupLadderInput(SampleRender* const* r, int n, bool steady, bool packedCoefficients,
                     StandingTerms<Lanes>& standing, typename Lanes::Constants& constants,
                     typename Lanes::Vector& coefficients, const PackedCutoffs<Lanes>* cutoffs)
    {
        constexpr int m = Lanes::kVoices;
        __m128 input[m];
        if (steady) {
            for (int i = 0; i < n; ++i) {
                Kernels::LadderConstants unused;
                input[i] = r[i]->ladderInput(unused);
            }
            return packLanes<Lanes>(input, n);
        }
        if (standing.standing)
            return standingLadderInput<Lanes>(r, n, packedCoefficients, standing, constants, coefficients, cutoffs);
        __m128 g[m];
        __m128 resonance[m];
        __m128 gain[m];
        __m128 highpass[m];
        for (int i = 0; i < m; ++i) {
            if (i < n) {
                if (packedCoefficients) {
                    g[i] = r[i]->movingCutoff();
                    r[i]->movingInputAndResonance(resonance[i]);
                } else {
                    r[i]->movingLadderInput(g[i], resonance[i]);
                }
                input[i] = r[i]->filterIn;
            } else {
                g[i] = g[0];
                resonance[i] = resonance[0];
                input[i] = input[0];
            }
            gain[i] = r[i < n ? i : 0]->value[kRampInputGain];
            highpass[i] = r[i < n ? i : 0]->highpass;
        }
        if (packedCoefficients) {
            // g holds the linked cutoff notes: the heard lane's coefficient
            // of every call in one pass (each lane the four-lane routine's
            // operations on its own note).
            coefficients = packedCoefficientOf<Lanes>(*r[0], Lanes::pack(g));
            constants = Lanes::constantsOfPacked(coefficients, resonance, gain, highpass);
        } else {
            constants = Lanes::constantsOf(g, resonance, gain, highpass);
        }
        return Lanes::pack(input);
    }

    // standingTermsOf: StandingTerms of a group, or none.
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static StandingTerms<Lanes> standingTermsOf(SampleRender* const* r,
                                                                                           int n)
    {
        StandingTerms<Lanes> terms;
        for (int i = 0; i < n; ++i) {
            if (r[i]->ramping || r[i]->resonanceInputs)
                return terms;
        }
        constexpr int m = Lanes::kVoices;
        __m128 resonance[m];
        __m128 gain[m];
        __m128 highpass[m];
        for (int i = 0; i < m; ++i) {
            SampleRender& call = *r[i < n ? i : 0];
            resonance[i] = call.sampleResonance();  // every sample's, resonanceNow included
            gain[i] = call.value[kRampInputGain];
            highpass[i] = call.highpass;
        }
        terms.standing = true;
        terms.terms = Lanes::standingOf(Lanes::pack(resonance), Lanes::pack(gain), Lanes::pack(highpass));
        return terms;
    }

    // groupLadderInput for standing terms: each call's cutoff, coefficient
    // and input as movingLadderInput forms them, but not its resonance;
    // with `cutoffs`, the notes and inputs of all calls at once.
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static typename Lanes::Vector
    standingLadderInput(SampleRender* const* r, int n, bool packedCoefficients, StandingTerms<Lanes>& standing,
                        typename Lanes::Constants& constants, typename Lanes::Vector& coefficients,
                        const PackedCutoffs<Lanes>* cutoffs)
    {
        if (cutoffs != nullptr) {
            if (!standing.formed) {
                coefficients = packedCoefficientOf<Lanes>(*r[0], packedNotes(*cutoffs));
                Lanes::coefficientConstants(coefficients, standing.terms, constants);
                standing.formed = standing.chunkStands;
            }
            return packedInputs(*cutoffs);
        }
        constexpr int m = Lanes::kVoices;
        __m128 input[m];
        if (standing.formed) {
            // The cutoffs, coefficients and terms of the chunk's first
            // sample: only the inputs move.
            for (int i = 0; i < n; ++i) {
                r[i]->movingInput();
                input[i] = r[i]->filterIn;
            }
            return packLanes<Lanes>(input, n);
        }
        __m128 g[m];
        for (int i = 0; i < m; ++i) {
            if (i < n) {
                g[i] = packedCoefficients ? r[i]->movingCutoff() : r[i]->coefficientOf(r[i]->movingCutoff());
                r[i]->movingInput();
                input[i] = r[i]->filterIn;
            } else {
                g[i] = g[0];
                input[i] = input[0];
            }
        }
        typename Lanes::Vector packed = Lanes::pack(g);
        if (packedCoefficients) {
            coefficients = packedCoefficientOf<Lanes>(*r[0], packed);
            packed = coefficients;
        }
        Lanes::coefficientConstants(packed, standing.terms, constants);
        standing.formed = standing.chunkStands;
        return Lanes::pack(input);
    }

    // Whether every call's filter FM sources hold one value at every sample
    // of this chunk from its first on (the ramps rest: StandingTerms).
    static bool cutoffsStand(SampleRender* const* r, int n) noexcept
    {
        for (int i = 0; i < n; ++i) {
            const SampleRender& call = *r[i];
            if ((call.fm1Inputs && !call.sourcesStand(call.fm1Selector)) ||
                (call.fm2Inputs && !call.sourcesStand(call.fm2Selector)))
                return false;
        }
        return true;
    }

    // Whether the entries of a two-lane selector hold one value at every
    // sample of this chunk from its first on: "none", "Current" and "zero",
    // which no step writes, and smoothed sources whose step is 0 (each
    // sample adds 0, which leaves the value the first addition left).
    [[gnu::always_inline]] bool sourcesStand(const int32_t* selector) const noexcept
    {
        constexpr int kSmoothBus[4] = {kBusAdsr, kBusModWheel, kBusPressure, kBusRamp1};
        for (int j = 0; j < 2; ++j) {
            const int32_t entry = selector[j];
            bool stands = entry == kBusNone || entry == kBusCurrent || entry == kBusZero;
            for (int v = 0; v < 4 && !stands; ++v) {
                if (entry >= kSmoothBus[v] && entry < kSmoothBus[v] + 4) {
                    alignas(16) float steps[4];
                    _mm_store_ps(steps, smoothStep[v]);
                    stands = steps[entry - kSmoothBus[v]] == 0.0f;
                }
            }
            if (!stands)
                return false;
        }
        return true;
    }

    // Whether a group's moving filters can take their coefficients in one
    // pass: every call reads the same tuning segments, or the same constants
    // of the untuned routine.
    static bool sharesCoefficients(SampleRender* const* r, int n) noexcept
    {
        for (int i = 1; i < n; ++i) {
            const bool same = kDirect ? std::memcmp(&r[i]->st.directConstants, &r[0]->st.directConstants,
                                                    sizeof(AM_Float4)) == 0
                                      : r[i]->segments == r[0]->segments;
            if (!same)
                return false;
        }
        return true;
    }

    // The coefficients of packed cutoff notes (one call per lane) by `first`'s
    // segments or constants, as coefficientOf forms each call's.
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static typename Lanes::Vector
    packedCoefficientOf(const SampleRender& first, typename Lanes::Vector notes)
    {
        if constexpr (kDirect)
            return Lanes::apply(notes, [&](__m128 v) { return Kernels::directCoefficient4(v, first.st.directConstants); });
        else
            return Lanes::apply(notes, [&](__m128 v) { return Kernels::tunedCoefficient4(first.segments, v); });
    }

    // After a group's loop with packed coefficients: each call's recorded
    // coefficient, that of its last sample.
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static void recordCoefficients(SampleRender* const* r, int n,
                                                                             typename Lanes::Vector coefficients)
    {
        alignas(32) float lanes[Lanes::kVoices];
        Lanes::store(lanes, coefficients);
        for (int i = 0; i < n; ++i)
            r[i]->lastCoefficient = lanes[i];
    }

    // storeFilterTaps for each call of a group, from its lane of the taps:
    // the first filter's entries only (its lane is the only one computed).
    // The saturated highpass tap reaches a call's bus only while it hears
    // it (bandTapHeard; else +0): bandTapMask keeps its lane, one call per lane.
    // Where the calls' selectors read the output tap alone (tapsRead, a bit
    // per tap in the ladder's order, is 1: readsOutputTapAlone), only it is
    // stored at every sample; the others reach the buses once, after the
    // loop (storeUnreadTaps).
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static void storeGroupTaps(float* const* buses, int n,
                                                                         const typename Lanes::Vector* taps,
                                                                         typename Lanes::Vector bandTapMask,
                                                                         unsigned tapsRead)
    {
        alignas(32) float lanes[6][Lanes::kVoices];
        if (tapsRead == 1u) {
            Lanes::store(lanes[0], taps[0]);
            for (int i = 0; i < n; ++i)
                buses[i][kBusFilter1] = lanes[0][i];
            return;
        }
        for (int t = 0; t < 6; ++t)
            Lanes::store(lanes[t], t == 1 ? andLanes(taps[t], bandTapMask) : taps[t]);
        for (int i = 0; i < n; ++i) {
            float* to = buses[i];
            to[kBusFilter1] = lanes[0][i];
            to[kBusFilter1 + 1] = lanes[1][i];
            to[kBusBandpass] = lanes[2][i];
            to[kBusBandpass + 2] = lanes[3][i];
            to[kBusLp12] = lanes[4][i];
            to[kBusLp12 + 2] = lanes[5][i];
        }
    }

    // Whether the selectors of a group's calls read none of the ladder's
    // taps but the output (kBusFilter1): storeGroupTaps' bits are then 1.
    static bool readsOutputTapAlone(SampleRender* const* r, int n) noexcept
    {
        int reads = 0;
        for (int i = 0; i < n; ++i) {
            const int* uses = r[i]->uses;
            reads |= uses[kBusFilter1 + 1] | uses[kBusBandpass] | uses[kBusBandpass + 2] | uses[kBusLp12] |
                     uses[kBusLp12 + 2];
        }
        return reads == 0;
    }

    // After a group's loop where storeGroupTaps stored the output tap alone:
    // the other taps as its last sample formed them, from each call's ladder
    // state (u, v and w: l.ladder[0] to [2]) and level. The saturated
    // highpass tap, which no call hears, is +0 (the ladder forms none).
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static void storeUnreadTaps(float* const* buses, const Loop* l, int n,
                                                                          typename Lanes::Vector level)
    {
        alignas(32) float levels[Lanes::kVoices];
        Lanes::store(levels, level);
        for (int i = 0; i < n; ++i) {
            const float u = lane0(l[i].ladder[0]);
            const float v = lane0(l[i].ladder[1]);
            const float w = lane0(l[i].ladder[2]);
            const float e = levels[i];
            float* to = buses[i];
            to[kBusFilter1 + 1] = 0.0f;
            to[kBusBandpass] = (u - v) * e;
            to[kBusBandpass + 2] = u * e;
            to[kBusLp12] = v * e;
            to[kBusLp12 + 2] = w * e;
        }
    }

    // storeGroupTaps' mask: all bits in the lane of a call that hears the
    // saturated highpass tap, none in the others.
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static typename Lanes::Vector bandTapMaskOf(SampleRender* const* r,
                                                                                           int n)
    {
        __m128 masks[Lanes::kVoices];
        for (int i = 0; i < n; ++i)
            masks[i] = r[i]->bandTapHeard ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_setzero_ps();
        return packLanes<Lanes>(masks, n);
    }
    [[gnu::always_inline]] static __m128 andLanes(__m128 x, __m128 mask) { return _mm_and_ps(x, mask); }
    [[gnu::target("avx"), gnu::always_inline]] static __m256 andLanes(__m256 x, __m256 mask)
    {
        return _mm256_and_ps(x, mask);
    }

    // The first lanes of the group's ladder states side by side, and back
    // into each call's first lane (its other lanes are not heard).
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static void packLadders(const Loop* l, int n,
                                                                      typename Lanes::Vector* packed)
    {
        for (int j = 0; j < 10; ++j) {
            __m128 each[Lanes::kVoices];
            for (int i = 0; i < n; ++i)
                each[i] = l[i].ladder[j];
            packed[j] = packLanes<Lanes>(each, n);
        }
    }
    template <class Lanes>
    [[gnu::target("avx"), gnu::always_inline]] static void unpackLadders(const typename Lanes::Vector* packed, Loop* l,
                                                                        int n)
    {
        for (int j = 0; j < 10; ++j) {
            alignas(32) float lanes[Lanes::kVoices];
            Lanes::store(lanes, packed[j]);
            for (int i = 0; i < n; ++i)
                l[i].ladder[j] = _mm_move_ss(l[i].ladder[j], _mm_set_ss(lanes[i]));
        }
    }

    // A chunk whose phases, smoothed sources and ramps all stand still needs
    // no sample loop: the control-row sources end on the chunk's last entry.
    [[gnu::always_inline]] void runSilent()
    {
        for (int u = 0; u < c.n; ++u) {
            stepSequencer(c);
            beginChunk(u);
            smoothingMoves = smoothingMoves && silentSmoothing;
            if (!silentPhases && !smoothingMoves && !ramping) {
                const int entryIndex = c.firstEntry + 4 * u + 3;
                for (int r = 0; r < 8; ++r)
                    bus[kControlRowBus[r]] = controlRows[r][entryIndex];
                continue;
            }
            for (int b = 0; b < 16; ++b) {
                readBaseSample(16 * u + b, b);
                for (int o = 0; o < os; ++o) {
                    advanceSources();
                    if (silentPhases)
                        advancePhases();
                }
            }
            if (silentPhases)
                phase = Kernels::frac4(phase);
        }
        if (fm1Inputs)
            fm1Now = gather(bus, fm1Selector);
        if (fm2Inputs)
            fm2Now = gather(bus, fm2Selector);
        filterCoefficient();
        storeSilentState();
    }

    // The phase part of Kernels::oscillator4, the same operations in the same
    // order (the silent-path tests compare the phases with the full render).
    [[gnu::always_inline]] void advancePhases()
    {
        if (features & Kernels::kUsesFm)
            fmNow = gatherHeard2(bus, sel + kWordFm);
        const __m128 pmNow = (features & Kernels::kUsesPm) ? gatherHeard2(bus, sel + kWordPm) : _mm_setzero_ps();
        phase = steppedPhase();
        pmPrevious = pmNow;
    }

    // The phases one sample on, by the PM and FM values fetched.
    [[gnu::always_inline]] __m128 steppedPhase() const
    {
        __m128 increment = _mm_load_ps(setup.increment.lane);
        if (features & Kernels::kUsesPm) {
            const __m128 pm = _mm_mul_ps(pmPrevious, value[Kernels::kPmDepth]);
            const __m128 relative = _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_load_ps(setup.relativeFactor.lane), pm));
            increment = _mm_mul_ps(relative, increment);
            if (features & Kernels::kUsesFm)
                increment = _mm_mul_ps(increment, fastExp2x4(fmExponent()));
            return _mm_add_ps(phase, _mm_add_ps(increment, _mm_mul_ps(_mm_load_ps(setup.linearFactor.lane), pm)));
        }
        if (features & Kernels::kUsesFm)
            increment = _mm_mul_ps(increment, fastExp2x4(fmExponent()));
        return _mm_add_ps(phase, increment);
    }

    [[gnu::always_inline]] __m128 fmExponent() const
    {
        const __m128 exponent = _mm_mul_ps(fmNow, value[Kernels::kFmDepth]);
        return _mm_min_ps(_mm_max_ps(exponent, _mm_set1_ps(-Kernels::kExponentLimit)),
                          _mm_set1_ps(Kernels::kExponentLimit));
    }

    // What the silent call keeps: the ramps on their targets, the phases, the
    // fetched PM value, the linked cutoffs and the recorded filter state.
    [[gnu::always_inline]] void storeSilentState()
    {
        st.prepared.statesOnTargets = 0;
        st.prepared.rampsRest = 0;
        for (int r = 0; r < kRampCount; ++r) {
            if (keptRamp(r))
                rampState(st, r) = c.targets()[r];
        }
        store(st.phase, phase);
        store(st.pmSourceValue, pmPrevious);
        store(st.linkedCutoff, cutoffNow);
        c.osc.recordFilterState(c.firstNote(), lastCutoff, lastCoefficient);
    }

    // A note start's ramps, each on its target (out of line: the rarer call).
    [[gnu::noinline]] void putRampsOnTargets()
    {
#pragma GCC unroll 15
        for (int r = 0; r < kRampCount; ++r) {
            if (!kSilent || keptRamp(r))
                rampState(st, r) = c.targets()[r];
        }
    }

    // Ramps from the end of the previous call (the targets after a note start);
    // steady parameters skip the per-sample steps.
    [[gnu::always_inline]] void prepareRamps()
    {
        const __m128 rampScale = _mm_set1_ps(1.0f / static_cast<float>(16 * c.n * os));
        __m128 moving = _mm_setzero_ps();
        // A note start puts every ramp on its target (the targets are no
        // ramp's state). The loops unrolled: each ramp's state at a fixed offset.
        if (c.reset)
            putRampsOnTargets();
        static_assert(kRampCount == 15);
        if (!kSilent && !c.reset && st.prepared.rampsRest != 0) {
            // Every ramp rests on its target (finite): its step is +0. Only
            // the volume's and the PD amount's are read while nothing ramps.
#pragma GCC unroll 15
            for (int r = 0; r < kRampCount; ++r)
                value[r] = load(c.targets()[r]);
            step[Kernels::kVolume] = _mm_setzero_ps();
            step[Kernels::kPdAmount] = _mm_setzero_ps();
            ramping = false;
            return;
        }
#pragma GCC unroll 15
        for (int r = 0; r < kRampCount; ++r) {
            if (kSilent && !keptRamp(r)) {
                value[r] = _mm_setzero_ps();
                step[r] = _mm_setzero_ps();
                continue;
            }
            value[r] = load(rampState(st, r));
            step[r] = _mm_mul_ps(_mm_sub_ps(load(c.targets()[r]), value[r]), rampScale);
            moving = _mm_or_ps(moving, _mm_cmpneq_ps(step[r], _mm_setzero_ps()));
        }
        ramping = _mm_movemask_ps(moving) != 0;
        if (!kSilent && !c.reset && !ramping && st.prepared.statesOnTargets != 0)
            st.prepared.rampsRest = 1;
    }

    // With no PD source and the PD amount's ramp at rest, the oscillators'
    // segment bounds and slopes stay the same for the whole call. They stay
    // in the kept setup: a ramp at rest stands on its target, which the
    // setup's inputs fix, so a later call with that setup takes them.
    [[gnu::always_inline]] void prepareSteadyShape()
    {
        c.setup().steadyShape = false;
        if (kSilent || (features & Kernels::kUsesPdSource) != 0)
            return;
        if (_mm_movemask_ps(_mm_cmpneq_ps(step[Kernels::kPdAmount], _mm_setzero_ps())) != 0)
            return;
        if (st.prepared.steadyKept == 0) {
            Kernels::prepareSteadyShape(c.setup(), value[Kernels::kPdAmount]);
            st.prepared.steadyKept = 1;
        }
        c.setup().steadyShape = true;
    }

    // Fetches and stages of this call: what they read is kept with the
    // oscillator settings (StageReads), which prepareOscillators took or
    // computed for this call.
    [[gnu::always_inline]] void prepareStages()
    {
        constexpr uint32_t kSourceFeatures = Kernels::kUsesPm | Kernels::kUsesFm | Kernels::kUsesFractal |
                                             Kernels::kUsesPdSource | Kernels::kUsesVolumeSource;
        oscillatorsAhead = !kSilent && (features & kSourceFeatures) == 0;
        static_cast<StageReads&>(*this) = keptStageReads(st);
        // Lags with no input that stand at +0 stay there (0 + flush(0 * c) is +0).
        const __m128i lagBits = _mm_castps_si128(_mm_loadu_ps(bus + kBusLag));
        lagsRest = !lagInputs && _mm_movemask_epi8(_mm_cmpeq_epi32(lagBits, _mm_setzero_si128())) == 0xffff;
        const int32_t fm1[4] = {sel[kWordFilterFm1], sel[kWordFilterFm1 + 1], kBusZero, kBusZero};
        const int32_t fm2[4] = {sel[kWordFilterFm2], sel[kWordFilterFm2 + 1], kBusZero, kBusZero};
        const int32_t resonance[4] = {sel[kWordResonance], sel[kWordResonance + 1], kBusZero, kBusZero};
        std::copy_n(fm1, 4, fm1Selector);
        std::copy_n(fm2, 4, fm2Selector);
        std::copy_n(resonance, 4, resonanceSelector);
        if (!multiplesHeard)
            std::fill_n(bus + kBusMultiple, 4, 0.0f);
        // The sample loop's steps beside the oscillators (rendered ahead),
        // the filter and the outputs have nothing to do while the smoothed
        // sources and ramps also stand still (checked per chunk).
        oscillatorsAtRest = oscillatorsAhead && lagsRest && !beyondOscillatorsRead;
        oscillatorsOnly = oscillatorsAtRest && !filterHeard && !noiseRead && !controlRowsRead;
        resonanceDepth = _mm_setr_ps(p.resonanceDepth[0], p.resonanceDepth[1], 0.0f, 0.0f);
        quantiserSteps = c.quantiserSteps;
        quantiserReciprocal = st.quantiserReciprocal;
        filterLink = p.filterLink;
    }

    // Control-rate sources (one value per 4 base samples) and the 16 smoothed
    // control sources (targets per chunk): the voice's kept rows (keepRows).
    [[gnu::always_inline]] void prepareRows()
    {
        controlRows = st.rows.control;
        smoothedRows = st.rows.smoothed;
        segments = reinterpret_cast<const float (*)[4]>(st.tuning != nullptr ? st.tuning : &p.filterTuning[0][0]);
    }

    [[gnu::always_inline]] void loadState()
    {
        phase = load(st.phase);
        pmPrevious = load(st.pmSourceValue);
        // An unheard filter runs no ladder: its states stay in the voice
        // state, untouched (the loops copy `ladder` but run nothing on it,
        // and storeState stores none of it back).
        if (filterHeard) {
            const AM_Float4* ladderStates[10] = {&st.ladderU,        &st.ladderV,        &st.ladderW,
                                                 &st.ladderX,        &st.ladderState[0], &st.ladderState[1],
                                                 &st.ladderState[2], &st.ladderState[3], &st.highpassState[0],
                                                 &st.highpassState[1]};
            for (int j = 0; j < 10; ++j)
                ladder[j] = load(*ladderStates[j]);
        }
        dcInput = load(st.dcPreviousInput);
        dcOutput = load(st.dcPreviousOutput);
        outputEntries = _mm_loadu_ps(bus + kBusOutputs);
        rise = _mm_load_ps(c.lagRise());
        fall = _mm_load_ps(c.lagFall());
        highpass = _mm_set1_ps(st.highpassCoefficient);
        dcR = _mm_set1_ps(static_cast<float>(1.0 - 126.0 * c.period / os));
        sampleHoldPrevious = sampleHoldTriggered ? st.sampleHoldPrevious : 0.0f;
        lastCutoff = c.firstCutoff();
        oversampled = st.oversampled;
    }

    // Smoothed sources move by (target - start) / 64 per oversampled
    // sample: half the way per chunk at 2x, all of it at 4x.
    [[gnu::always_inline]] void beginChunk(int u)
    {
        constexpr int kSmoothBus[4] = {kBusAdsr, kBusModWheel, kBusPressure, kBusRamp1};
        const int chunkEntry = c.firstEntry + 4 * u + 3;
        AM_Float4 smoothTarget[4];
        // keepRows found a row (the zero row at worst) for every source but
        // the velocity, which the call holds.
        for (int s = 0; s < 15; ++s)
            smoothTarget[s / 4].lane[s % 4] = s == kVelocitySmoothed ? c.velocity : smoothedRows[s][chunkEntry];
        smoothTarget[3].lane[3] = 0.0f;  // "n/a"
        __m128 smoothing = _mm_setzero_ps();
        for (int v = 0; v < 4; ++v) {
            float* at = bus + kSmoothBus[v];
            if (c.reset && u == 0) {
                _mm_storeu_ps(at, load(smoothTarget[v]));
                smoothStep[v] = _mm_setzero_ps();
            } else {
                const __m128 start = Kernels::flush4(_mm_loadu_ps(at));
                _mm_storeu_ps(at, start);
                smoothStep[v] = _mm_mul_ps(_mm_sub_ps(load(smoothTarget[v]), start), _mm_set1_ps(0.015625f));
            }
            if constexpr (kSilent) {
                // A step below half a unit of the last place leaves the value
                // where it is at every sample: nothing to step.
                const __m128 start = _mm_loadu_ps(at);
                smoothing = _mm_or_ps(smoothing, _mm_cmpneq_ps(_mm_add_ps(start, smoothStep[v]), start));
            } else {
                smoothing = _mm_or_ps(smoothing, _mm_cmpneq_ps(smoothStep[v], _mm_setzero_ps()));
            }
        }
        smoothingMoves = _mm_movemask_ps(smoothing) != 0;
        if constexpr (!kSilent) {
            if (!controlRowsRead) {
                for (int r = 0; r < 8; ++r)
                    bus[kControlRowBus[r]] = controlRows[r][chunkEntry];
            }
            // Smoothed sources that no selector reads step through the chunk
            // here, in registers: the same additions lane by lane, so the
            // values they end on are those of the sample loop's steps.
            if (smoothingMoves && !smoothedRead) {
                stepUnreadSmoothing();
                smoothingMoves = false;
            }
        }
    }

    // The unread smoothed sources through one chunk. A vector whose steps
    // are all zero takes one addition: adding that zero again leaves the
    // sum as the first addition left it (x + 0 + 0 == x + 0 for either
    // zero, -0 included), so it ends on the bits of 16 * os additions.
    [[gnu::always_inline]] void stepUnreadSmoothing()
    {
        constexpr int kSmoothBus[4] = {kBusAdsr, kBusModWheel, kBusPressure, kBusRamp1};
        for (int v = 0; v < 4; ++v) {
            float* at = bus + kSmoothBus[v];
            const __m128 s = smoothStep[v];
            __m128 x = _mm_add_ps(_mm_loadu_ps(at), s);
            if (_mm_movemask_ps(_mm_cmpneq_ps(s, _mm_setzero_ps())) != 0) {
                // The other 16 * os - 1 additions (os is 2 or 4) in blocks
                // of 31 with a count the compiler sees.
                const auto add31 = [s](__m128 sum) {
#pragma GCC unroll 31
                    for (int i = 0; i < 31; ++i)
                        sum = _mm_add_ps(sum, s);
                    return sum;
                };
                x = add31(x);
                if (os == 4)
                    x = _mm_add_ps(add31(x), s);
            }
            _mm_storeu_ps(at, x);
        }
    }

    // The base-rate sources of this sample: noise while something reads it
    // (renderReadNoise draws it only then), the control-row sources at each
    // of their entries while a selector reads one (else beginChunk stores
    // the values the chunk ends on).
    [[gnu::always_inline]] void readBaseSample(int baseSample, int b)
    {
        if constexpr (!kSilent) {
            if (noiseRead) {
                bus[kBusPink] = st.pinkBuffer[baseSample];
                bus[kBusWhite] = st.whiteBuffer[baseSample];
            }
            if (!controlRowsRead)
                return;
        }
        if ((b & 3) == 0) {
            const int entryIndex = c.firstEntry + baseSample / 4;
            for (int r = 0; r < 8; ++r)
                bus[kControlRowBus[r]] = controlRows[r][entryIndex];
        }
    }

    // The smoothed sources, the lag and the ramps by one oversampled sample.
    [[gnu::always_inline]] void advanceSources()
    {
        constexpr int kSmoothBus[4] = {kBusAdsr, kBusModWheel, kBusPressure, kBusRamp1};
        if (smoothingMoves) {
            for (int v = 0; v < 4; ++v) {
                float* at = bus + kSmoothBus[v];
                storeBus(at, _mm_add_ps(_mm_loadu_ps(at), smoothStep[v]));
            }
        }
        advanceLagAndRamps();
    }

    // advanceSources for the packed loops: a chunk where one vector of
    // smoothed sources moves steps only that one (prepareLoopSmoothing).
    [[gnu::always_inline]] void advanceLoopSources()
    {
        if (!smoothingMoves || smoothedAlone < 0) {
            advanceSources();
            return;
        }
        float* at = bus + smoothedAlone;
        storeBus(at, _mm_add_ps(_mm_loadu_ps(at), smoothedAloneStep));
        advanceLagAndRamps();
    }

    // In a chunk of the packed loops where one vector of smoothed sources
    // moves and the others' steps are all zero, the others take their first
    // addition here, before any step reads them, and the samples step only
    // the moving one (advanceLoopSources): adding a zero again leaves the
    // sum as the first addition left it (x + 0 + 0 == x + 0 for either
    // zero), so every entry holds the bits of the full steps at every sample.
    // Out of line: inlined into the packed loops, it costs them registers.
    [[gnu::noinline]] void prepareLoopSmoothing()
    {
        constexpr int kSmoothBus[4] = {kBusAdsr, kBusModWheel, kBusPressure, kBusRamp1};
        smoothedAlone = -1;
        if (!smoothingMoves)
            return;
        int moving = -1;
        for (int v = 0; v < 4; ++v) {
            if (_mm_movemask_ps(_mm_cmpneq_ps(smoothStep[v], _mm_setzero_ps())) == 0)
                continue;
            if (moving >= 0)
                return;
            moving = v;
        }
        for (int v = 0; v < 4; ++v) {
            float* at = bus + kSmoothBus[v];
            if (v != moving)
                _mm_storeu_ps(at, _mm_add_ps(_mm_loadu_ps(at), smoothStep[v]));
        }
        smoothedAlone = kSmoothBus[moving];
        smoothedAloneStep = smoothStep[moving];
    }
    // The bus entry of the one moving vector of prepareLoopSmoothing, or -1.
    int smoothedAlone = -1;
    __m128 smoothedAloneStep = _mm_setzero_ps();

    // advanceSources' steps after the smoothed sources: the lag and the ramps.
    [[gnu::always_inline]] void advanceLagAndRamps()
    {
        if constexpr (!kSilent) {
            if (!lagsRest) {
                const __m128 lagIn = lagInputs ? gatherHeard2(bus, c.lagSelector()) : _mm_setzero_ps();
                storeBus(bus + kBusLag, Kernels::lag4(_mm_loadu_ps(bus + kBusLag), lagIn, rise, fall));
            }
        }
        if (ramping) {
            for (int r = 0; r < kRampCount; ++r)
                value[r] = _mm_add_ps(value[r], step[r]);
        }
    }

    // Oscillators that read no source (no PM, FM, fractal, PD or volume
    // modulation) depend only on their phases and ramps: a chunk's samples
    // are computed together ahead of the sample loop, whose long chain of
    // dependent steps per sample then no longer holds them up. The same
    // operations on the same values: the ramps of the running values move
    // as advanceSources moves them.
    //
    // With a steady shape, AVX takes four samples of the two oscillators
    // that can be heard in each eight-lane pass (lanes 3 and 4 read 0).
    //
    // `lastRawOnly`: the chunk reads only its last raw wave (the volume then
    // stands).
    template <bool kBlocks = false>
    [[gnu::always_inline]] void renderChunkOscillators(bool lastRawOnly = false)
    {
        if (!ramping && setup.steadyShape && Kernels::pairedOscillators()) {
            // The volume stands: the kernel advances the phases itself, and
            // the chunk's arrays of phases and volumes are never formed.
            __m128 running = phase;
            Kernels::steadyHeardStanding(setup, st.stepResiduals, running, value[Kernels::kVolume], 4 * os,
                                         lastRawOnly, chunkRaw, chunkOutput);
            phase = running;
            pmPrevious = _mm_setzero_ps();
            return;
        }
        if (setup.steadyShape && Kernels::pairedOscillators()) {
            __m128 phases[16 * 4];
            __m128 volumes[16 * 4];
            const __m128 increment = _mm_load_ps(setup.increment.lane);
            __m128 volume = value[Kernels::kVolume];
            // The single-voice loop (kBlocks) takes 16 * os samples in blocks
            // of 16, a loop for either case of the ramp: the counts the
            // compiler sees unroll it. (In the packed loops the unrolled
            // form cost more than it saved.)
            const __m128 volumeStep = step[Kernels::kVolume];
            for (int block = 0; kBlocks && block < 16 * os; block += 16) {
                if (ramping) {
#pragma GCC unroll 16
                    for (int i = block; i < block + 16; ++i) {
                        volume = _mm_add_ps(volume, volumeStep);
                        phase = _mm_add_ps(phase, increment);
                        phases[i] = phase;
                        volumes[i] = volume;
                    }
                } else {
#pragma GCC unroll 16
                    for (int i = block; i < block + 16; ++i) {
                        phase = _mm_add_ps(phase, increment);
                        phases[i] = phase;
                        volumes[i] = volume;
                    }
                }
            }
            for (int i = 0; !kBlocks && i < 16 * os; ++i) {
                if (ramping)
                    volume = _mm_add_ps(volume, volumeStep);
                phase = _mm_add_ps(phase, increment);
                phases[i] = phase;
                volumes[i] = volume;
            }
            // Only lanes 1 and 2 reach a selector (the bus entries of
            // oscillators 3 and 4 are no available source): four samples a pass.
            Kernels::steadyHeardOscillators(setup, st.stepResiduals, phases, volumes, 4 * os, chunkRaw, chunkOutput);
            pmPrevious = _mm_setzero_ps();
            return;
        }
        __m128 running[Kernels::kRunningCount];
        std::copy_n(value, Kernels::kRunningCount, running);
        for (int i = 0; i < 16 * os; ++i) {
            if (ramping) {
                for (int r = 0; r < Kernels::kRunningCount; ++r)
                    running[r] = _mm_add_ps(running[r], step[r]);
            }
            Kernels::oscillator4(setup, phase, pmPrevious, fmNow, fractalNow, volumeNow, pdNow, running,
                                 chunkRaw[i], chunkOutput[i]);
        }
        pmPrevious = _mm_setzero_ps();
    }

    [[gnu::always_inline]] void takeOscillators(int chunkFrame)
    {
        storeBus(bus + kBusRawWave, chunkRaw[chunkFrame]);
        storeBus(bus + kBusOsc, chunkOutput[chunkFrame]);
    }

    // Oscillators; the PM source is the one fetched in the previous sample.
    [[gnu::always_inline]] void runOscillators()
    {
        const __m128 pmNow = fetchOscillatorSources();
        __m128 raw;
        __m128 output;
        Kernels::oscillator4(setup, phase, pmPrevious, fmNow, fractalNow, volumeNow, pdNow, value, raw, output);
        pmPrevious = pmNow;
        storeBus(bus + kBusRawWave, raw);
        storeBus(bus + kBusOsc, output);
    }

    // runOscillators' fetches: the sources of this sample; answers the PM
    // source, which the oscillators read one sample later.
    [[gnu::always_inline]] __m128 fetchOscillatorSources()
    {
        if (features & Kernels::kUsesFractal)
            fractalNow = gatherHeard2(bus, c.fractalSelector());
        if (features & Kernels::kUsesVolumeSource)
            volumeNow = gatherHeard2(bus, sel + kWordVolume);
        if (features & Kernels::kUsesFm)
            fmNow = gatherHeard2(bus, sel + kWordFm);
        if (features & Kernels::kUsesPdSource)
            pdNow = gatherHeard2(bus, sel + kWordPd);
        return (features & Kernels::kUsesPm) ? gatherHeard2(bus, sel + kWordPm) : _mm_setzero_ps();
    }

    // Sample-and-hold on a rise through 0, quantiser, inverters, rectifiers, multiples.
    [[gnu::always_inline]] void runModifiers()
    {
        // With no trigger source the trigger reads 0 (entry "none"): it never rises.
        if (sampleHoldTriggered) {
            const float trigger = bus[sel[kWordTrigger]];
            if (trigger > 0.0f && sampleHoldPrevious <= 0.0f)
                bus[kBusSampleHold] = bus[sel[kWordSampleHold]];
            sampleHoldPrevious = trigger;
        }
        if (quantiserHeard) {
            bus[kBusQuantiser] =
                Kernels::floorExact(bus[sel[kWordQuantiser]] * quantiserSteps + 0.5f) * quantiserReciprocal;
        }
        // Each of the inverters and rectifiers while a selector reads it (the
        // stages after them read it in this sample, so it is current then).
        if (invertersHeard) {
            if (modifierReads & kReadsInverter1)
                bus[kBusInverter1] = -bus[sel[kWordInverter1]];
            if (modifierReads & kReadsInverter2)
                bus[kBusInverter2] = -bus[sel[kWordInverter2]];
            if (modifierReads & kReadsRectifier1)
                bus[kBusRectifier1] = std::fabs(bus[sel[kWordRectifier1]]);
            if (modifierReads & kReadsRectifier2)
                bus[kBusRectifier2] = std::fabs(bus[sel[kWordRectifier2]]);
        }
        // Multiple2 is no selector's source on route 1 or 3: only lane 1 is fetched.
        if (multipleRoute == 4)
            runMultiples<true>(gatherHeard2);
        else if (multipleRoute > 2)
            runMultiples<true>(gatherHeard1);
        else if (multipleRoute == 2)
            runMultiples<false>(gatherHeard2);
        else if (multipleRoute == 1)
            runMultiples<false>(gatherHeard1);
    }

    // [audio] runModifiers for the packed loops: the stages of the chunk's
    // case (loopModifierCaseOf) in runModifiers' order, after one test
    // instead of one per stage (the calls of a group each test theirs at
    // every sample).
    [[gnu::always_inline]] void runLoopModifiers()
    {
        switch (loopModifierCase) {
        case 0: return;
        case 1: return loopStages<1, false>();
        case 2: return loopStages<2, false>();
        case 3: return loopStages<3, false>();
        case 4: return loopStages<4, false>();
        case kLoopInverter1: return loopStages<0, true>();
        case kLoopInverter1 + 1: return loopStages<1, true>();
        case kLoopInverter1 + 2: return loopStages<2, true>();
        case kLoopInverter1 + 3: return loopStages<3, true>();
        case kLoopInverter1 + 4: return loopStages<4, true>();
        default: return runModifiers();
        }
    }
    // [audio] One case of runLoopModifiers: the first inverter (kInverter1),
    // then the multiples by route kRoute (as runModifiers takes them).
    template <int kRoute, bool kInverter1>
    [[gnu::always_inline]] void loopStages()
    {
        if constexpr (kInverter1)
            bus[kBusInverter1] = -bus[sel[kWordInverter1]];
        if constexpr (kRoute == 4)
            runMultiples<true>(gatherHeard2);
        else if constexpr (kRoute == 3)
            runMultiples<true>(gatherHeard1);
        else if constexpr (kRoute == 2)
            runMultiples<false>(gatherHeard2);
        else if constexpr (kRoute == 1)
            runMultiples<false>(gatherHeard1);
    }

    // [audio] runLoopModifiers' case of this chunk: the multiple route, plus
    // kLoopInverter1 where of the other stages only the first inverter
    // runs; kLoopEveryStage where a sample-and-hold, the quantiser, the
    // second inverter or a rectifier runs.
    static constexpr int kLoopInverter1 = 5;
    static constexpr int kLoopEveryStage = -1;
    [[gnu::always_inline]] int loopModifierCaseOf() const
    {
        constexpr uint32_t kOthers = kReadsInverter2 | kReadsRectifier1 | kReadsRectifier2;
        if (sampleHoldTriggered || quantiserHeard || (invertersHeard && (modifierReads & kOthers) != 0))
            return kLoopEveryStage;
        const bool inverter1 = invertersHeard && (modifierReads & kReadsInverter1) != 0;
        return multipleRoute + (inverter1 ? kLoopInverter1 : 0);
    }
    // The chunk's runLoopModifiers case (set by beginLoopChunk).
    int loopModifierCase = kLoopEveryStage;

    // The source steps of a packed loop's chunk, fixed for the chunk
    // (stepsOf): the oversampling (bits 0-3), the oscillators rendered
    // ahead (4), the lag (5-6: 0 at rest, 1 with inputs, 2 without), the
    // smoothed sources (7-8: 0 none moves, 1 one vector alone, 2 all four),
    // the ramps (9), the chunk's runLoopModifiers case + 1 (10-13), the
    // sources at rest (14), the oscillators in pairs of calls (15) and,
    // for oscillators rendered ahead, raw waves that no selector reads (16:
    // beginLoopChunk stores the chunk's last ones, and the samples none).
    // kAnySteps: the steps each call's chunk takes, tested sample by sample.
    static constexpr int kAnySteps = -1;
    template <int kSteps>
    struct LoopSteps {
        static constexpr bool kAny = kSteps == kAnySteps;
        static constexpr int kOs = kAny ? 0 : kSteps & 15;
        static constexpr bool kAhead = !kAny && (kSteps >> 4 & 1) != 0;
        static constexpr int kLag = kAny ? -1 : kSteps >> 5 & 3;
        static constexpr int kSmoothing = kAny ? -1 : kSteps >> 7 & 3;
        static constexpr bool kRamping = !kAny && (kSteps >> 9 & 1) != 0;
        static constexpr int kModifiers = kAny ? 0 : (kSteps >> 10 & 15) - 1;
        static constexpr bool kRest = !kAny && (kSteps >> 14 & 1) != 0;
        static constexpr bool kPairs = !kAny && (kSteps >> 15 & 1) != 0;
        static constexpr bool kRawUnread = !kAny && (kSteps >> 16 & 1) != 0;
    };
    static constexpr int stepsKey(int os, bool ahead, int lag, int smoothing, bool ramping, int modifiers, bool rest,
                                  bool pairs, bool rawUnread = false) noexcept
    {
        return os | (ahead ? 1 << 4 : 0) | lag << 5 | smoothing << 7 | (ramping ? 1 << 9 : 0) | (modifiers + 1) << 10 |
               (rest ? 1 << 14 : 0) | (pairs ? 1 << 15 : 0) | (rawUnread ? 1 << 16 : 0);
    }
    // This call's steps in its chunk (after beginLoopChunk).
    [[gnu::always_inline]] int stepsOf(const Loop& l, bool pairs) const noexcept
    {
        const int lag = lagsRest ? 0 : lagInputs ? 1 : 2;
        const int smoothing = !smoothingMoves ? 0 : smoothedAlone >= 0 ? 1 : 2;
        return stepsKey(os, oscillatorsAhead, lag, smoothing, ramping, loopModifierCase, l.sourcesAtRest, pairs,
                        oscillatorsAhead && !rawWavesRead);
    }
    // The steps every call of a group takes in this chunk, or kAnySteps.
    static int groupSteps(SampleRender* const* r, int n, const Loop* l, bool pairs) noexcept
    {
        const int steps = r[0]->stepsOf(l[0], pairs);
        for (int i = 1; i < n; ++i) {
            if (r[i]->stepsOf(l[i], pairs) != steps)
                return kAnySteps;
        }
        return steps;
    }
    // The chunks whose steps the loops take in a form of their own: those
    // that the factory sounds spend the most samples in. Oversampling 2,
    // no ramp moving, one vector of smoothed sources moving (or, at rest,
    // none).
    static constexpr int kOwnSteps[] = {
        // Oscillators ahead, a lag with inputs, the first inverter and one multiple lane.
        stepsKey(2, true, 1, 1, false, kLoopInverter1 + 1, false, false, true),
        // Oscillators in pairs, lags at rest, multiples.
        stepsKey(2, false, 0, 1, false, 4, false, true, false),
        stepsKey(2, false, 0, 1, false, 3, false, true, false),
        // Oscillators ahead, lags at rest, multiples.
        stepsKey(2, true, 0, 1, false, 2, false, false, true),
        stepsKey(2, true, 0, 1, false, 3, false, false, true),
        // Only the oscillators, rendered ahead, move before the filter.
        stepsKey(2, true, 0, 0, false, 0, true, false, true),
    };
    // loopSources by the chunk's steps kSteps.
    template <int kSteps>
    [[gnu::always_inline]] void loopSourcesBy(Loop& l)
    {
        loopSourcesStepBy<kSteps, 0>(l);
        loopSourcesStepBy<kSteps, 1>(l);
    }
    // loopSourcesBy in two steps: 0, the sources and oscillators; 1, the modifiers.
    template <int kSteps, int kStep>
    [[gnu::always_inline]] void loopSourcesStepBy(Loop& l)
    {
        using S = LoopSteps<kSteps>;
        if constexpr (S::kAny) {
            if (l.sourcesAtRest) {
                // advanceSources and runModifiers would do nothing.
                if constexpr (kStep == 0)
                    storeBus(bus + kBusOsc, chunkOutput[l.chunkFrame++]);
            } else if constexpr (kStep == 0) {
                advanceLoopSources();
                if (oscillatorsAhead)
                    takeOscillators(l.chunkFrame++);
                else
                    runOscillators();
            } else {
                runLoopModifiers();
            }
        } else if constexpr (S::kRest) {
            if constexpr (kStep == 0)
                storeBus(bus + kBusOsc, chunkOutput[l.chunkFrame++]);
        } else if constexpr (kStep == 0) {
            advanceLoopSourcesBy<kSteps>();
            if constexpr (S::kRawUnread)
                storeBus(bus + kBusOsc, chunkOutput[l.chunkFrame++]);
            else if constexpr (S::kAhead)
                takeOscillators(l.chunkFrame++);
            else
                runOscillators();
        } else {
            runLoopModifiersBy<kSteps>();
        }
    }
    // advanceLoopSources by the chunk's steps kSteps.
    template <int kSteps>
    [[gnu::always_inline]] void advanceLoopSourcesBy()
    {
        using S = LoopSteps<kSteps>;
        if constexpr (S::kAny) {
            advanceLoopSources();
        } else {
            constexpr int kSmoothBus[4] = {kBusAdsr, kBusModWheel, kBusPressure, kBusRamp1};
            if constexpr (S::kSmoothing == 1) {
                float* at = bus + smoothedAlone;
                storeBus(at, _mm_add_ps(_mm_loadu_ps(at), smoothedAloneStep));
            } else if constexpr (S::kSmoothing == 2) {
                for (int v = 0; v < 4; ++v) {
                    float* at = bus + kSmoothBus[v];
                    storeBus(at, _mm_add_ps(_mm_loadu_ps(at), smoothStep[v]));
                }
            }
            if constexpr (S::kLag != 0) {
                const __m128 lagIn = S::kLag == 1 ? gatherHeard2(bus, c.lagSelector()) : _mm_setzero_ps();
                storeBus(bus + kBusLag, Kernels::lag4(_mm_loadu_ps(bus + kBusLag), lagIn, rise, fall));
            }
            if constexpr (S::kRamping) {
                for (int r = 0; r < kRampCount; ++r)
                    value[r] = _mm_add_ps(value[r], step[r]);
            }
        }
    }
    // runLoopModifiers by the chunk's steps kSteps.
    template <int kSteps>
    [[gnu::always_inline]] void runLoopModifiersBy()
    {
        using S = LoopSteps<kSteps>;
        if constexpr (S::kAny || S::kModifiers == kLoopEveryStage) {
            runLoopModifiers();
        } else if constexpr (S::kModifiers >= kLoopInverter1) {
            loopStages<S::kModifiers - kLoopInverter1, true>();
        } else if constexpr (S::kModifiers > 0) {
            loopStages<S::kModifiers, false>();
        }
    }

    // The multiples from inputs fetched by `fetch` (lanes not fetched read 0;
    // each lane is computed apart, so the fetched lanes keep their bits).
    // kKeeps: the chunk keeps its ring sources or its inputs are shared
    // (multipleRoute); without it neither is checked per sample.
    template <bool kKeeps, class Fetch>
    [[gnu::always_inline]] void runMultiples(Fetch fetch)
    {
        __m128 ring = _mm_setzero_ps();
        __m128 ringOrOne = _mm_set1_ps(1.0f);
        if (kKeeps && ringFetched) {
            ring = ringNow;
            ringOrOne = ringOrOneNow;
        } else if (ringInputs) {
            ring = fetch(bus, c.ringSelector());
            ringOrOne = fetch(bus, c.ringOrOneSelector());
            if (kKeeps && ringStands) {
                ringNow = ring;
                ringOrOneNow = ringOrOne;
                ringFetched = true;
            }
        }
        if (kKeeps && multipleInputsShared) {
            const __m128 in = fetch(bus, sel + kWordIn1A);
            storeBus(bus + kBusMultiple,
                          Kernels::multiple4(in, in, ring, ringOrOne, in, in, value[kRampG12], value[kRampG34]));
            return;
        }
        storeBus(bus + kBusMultiple,
                      Kernels::multiple4(fetch(bus, sel + kWordIn1A), fetch(bus, sel + kWordIn1B), ring, ringOrOne,
                                         fetch(bus, sel + kWordIn2A), fetch(bus, sel + kWordIn2B), value[kRampG12],
                                         value[kRampG34]));
    }

    // The four inputs of each computed multiple lane name one source
    // (sharesMultipleInputs): runMultiples fetches it once.
    bool multipleInputsShared = false;
    // In a chunk of the packed loops whose ring sources stand (sourcesStand),
    // runMultiples fetches them at the first sample (ringFetched) and keeps
    // them for the others.
    bool ringStands = false;
    bool ringFetched = false;
    __m128 ringNow = _mm_setzero_ps();
    __m128 ringOrOneNow = _mm_setzero_ps();
    [[gnu::always_inline]] bool sharesMultipleInputs() const
    {
        for (int k = 0; k < multipleLanes; ++k) {
            const int32_t in = sel[kWordIn1A + k];
            if (sel[kWordIn1B + k] != in || sel[kWordIn2A + k] != in || sel[kWordIn2B + k] != in)
                return false;
        }
        return multipleLanes > 0;
    }

    // A heard filter whose values stand still for the call (no FM or
    // resonance source, no ramp moving): its cutoff, coefficient, resonance
    // and the ladder's terms that depend on them are the same at every
    // sample, so they are computed once here, as the first sample would.
    [[gnu::always_inline]] void prepareSteadyFilter()
    {
        filterSteady = !kSilent && filterHeard && !fm1Inputs && !fm2Inputs && !ramping && !resonanceInputs;
        if (!filterSteady)
            return;
        const __m128 g = filterCoefficient();
        resonanceNow = _mm_mul_ps(_mm_mul_ps(gatherHeard1(bus, resonanceSelector), resonanceDepth), _mm_set1_ps(0.02f));
        const __m128 resonance = _mm_max_ps(_mm_add_ps(value[kRampResonance], resonanceNow), _mm_setzero_ps());
        steadyLadder = Kernels::ladderConstants(g, resonance, value[kRampInputGain], highpass);
    }

    // Filter cutoff (lane 1 is recorded before the link), link and the ladder.
    [[gnu::always_inline]] void runFilter(__m128 white, __m128* ladder)
    {
        if (filterSteady) {
            filterIn = _mm_add_ps(gatherHeard1(bus, sel + kWordFilterInput), gatherHeard1(bus, sel + kWordFilterInputB));
            __m128 taps[6];
            Kernels::ladderSteady4(ladder, filterIn, white, steadyLadder, taps, bandTapHeard);
            storeFilterTaps(taps);
            return;
        }
        if (fm1Inputs)
            fm1Now = gather(bus, fm1Selector);
        if (fm2Inputs)
            fm2Now = gather(bus, fm2Selector);
        const __m128 g = filterCoefficient();
        if (!filterHeard)
            return;
        filterIn = _mm_add_ps(gatherHeard1(bus, sel + kWordFilterInput), gatherHeard1(bus, sel + kWordFilterInputB));
        resonanceNow = _mm_mul_ps(_mm_mul_ps(gatherHeard1(bus, resonanceSelector), resonanceDepth), _mm_set1_ps(0.02f));
        const __m128 resonance = _mm_max_ps(_mm_add_ps(value[kRampResonance], resonanceNow), _mm_setzero_ps());
        __m128 taps[6];
        Kernels::ladder4(ladder, filterIn, resonance, value[kRampInputGain], g, white, highpass, taps, bandTapHeard);
        storeFilterTaps(taps);
    }

    [[gnu::always_inline]] void storeFilterTaps(const __m128* taps)
    {
        storeBus(bus + kBusFilter1, _mm_unpacklo_ps(taps[0], taps[1]));
        storeBus(bus + kBusBandpass, _mm_movelh_ps(taps[2], taps[3]));
        storeBus(bus + kBusLp12, _mm_movelh_ps(taps[4], taps[5]));
        // The entries of filters 3 and 4 (kBusFilter3 on) are no source
        // this product offers: nothing reads them, so they are not stored.
        // Filter 2's entries beside filter 1's (14, 15, 45, 47, 49, 51)
        // are no source either: whole vectors store them here at no cost,
        // and a group's loop (storeGroupTaps), which computes only the first
        // lane, leaves them as they are.
    }

    // The linked cutoff notes of this sample and their coefficients (lane 1's
    // note is recorded before the link).
    [[gnu::always_inline]] __m128 filterCoefficient() { return coefficientOf(linkedCutoff()); }

    // The coefficients of linked cutoff notes (lane 1's is recorded).
    [[gnu::always_inline]] __m128 coefficientOf(__m128 cutoff)
    {
        const __m128 g = kDirect ? Kernels::directCoefficient4(cutoff, st.directConstants)
                                 : Kernels::tunedCoefficient4(segments, cutoff);
        lastCoefficient = lane0(g);
        return g;
    }

    // The linked cutoff notes of this sample (lane 1's note is recorded
    // before the link).
    [[gnu::always_inline]] __m128 linkedCutoff()
    {
        const __m128 linkMask1 = _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0));
        const __m128 linkMask2 = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
        const __m128 linkSign = _mm_castsi128_ps(_mm_setr_epi32(static_cast<int32_t>(0x80000000u), 0, 0, 0));
        __m128 cutoff = _mm_add_ps(_mm_add_ps(_mm_mul_ps(fm1Now, value[kRampFm1]), value[kRampCutoff]),
                                   _mm_mul_ps(fm2Now, value[kRampFm2]));
        lastCutoff = lane0(cutoff);
        if (filterLink == 1) {
            cutoff = _mm_add_ps(cutoff, _mm_and_ps(_mm_shuffle_ps(cutoff, cutoff, _MM_SHUFFLE(3, 2, 0, 0)), linkMask1));
        } else if (filterLink == 2) {
            const __m128 half = _mm_mul_ps(_mm_shuffle_ps(cutoff, cutoff, _MM_SHUFFLE(1, 1, 1, 1)), _mm_set1_ps(0.5f));
            const __m128 spread = _mm_xor_ps(_mm_and_ps(half, linkMask2), linkSign);
            cutoff = _mm_add_ps(_mm_shuffle_ps(cutoff, cutoff, _MM_SHUFFLE(3, 2, 0, 0)), spread);
        }
        cutoffNow = cutoff;
        return cutoff;
    }

    // Outputs through the DC blocker (entries 76 to 79 as one vector) into
    // the oversampled buffer. Flushing the blocker's input and output keeps
    // a fading tail out of subnormal numbers.
    //
    // The blocker's input vector is assembled in registers: the two sums
    // beside entries 78 and 79 as the last sample left them. Two scalar
    // stores read back as one vector would stall the load on every sample.
    //
    // The blocker's previous input and output and the bus entries 76 to 79
    // as last stored are the caller's locals.
    //
    // What it reads besides the bus entries is taken into locals before
    // the loop (OutputRoute): the bus stores may alias any member, so a
    // member read at every sample is a load at every sample.
    [[gnu::always_inline]] OutputRoute outputRoute() const
    {
        return {bus, sel[kWordOut1], sel[kWordOut1B], sel[kWordOut2], sel[kWordOut2B], dcR};
    }
    [[gnu::always_inline]] static void writeOutput(const OutputRoute& r, float* out, __m128& dcIn, __m128& dcOut,
                                                   __m128& entries)
    {
        writeOutputSums(r, outputSums(r), out, dcIn, dcOut, entries);
    }
    // The sums of output 1 and 2 (lanes 1 and 2; lanes 3 and 4 are 0).
    [[gnu::always_inline]] static __m128 outputSums(const OutputRoute& r)
    {
        return _mm_unpacklo_ps(_mm_set_ss(r.bus[r.out1] + r.bus[r.out1B]), _mm_set_ss(r.bus[r.out2] + r.bus[r.out2B]));
    }
    // writeOutput from the sums (outputSums).
    [[gnu::always_inline]] static void writeOutputSums(const OutputRoute& r, __m128 sums, float* out, __m128& dcIn,
                                                       __m128& dcOut, __m128& entries)
    {
        const __m128 blockerInput = _mm_movelh_ps(sums, _mm_movehl_ps(entries, entries));
        dcOut = Kernels::flush4(Kernels::dcBlock4(Kernels::flush4(blockerInput), dcIn, dcOut, r.dcR));
        entries = dcOut;
        storeBus(r.bus + kBusOutputs, dcOut);
        storeBusLow(out, dcOut);
    }

    // The running values end on their targets; the rest is kept for the next call.
    // Ramp states already on their targets to the bit (statesOnTargets: no
    // target computed since a call ended there) are not copied again.
    [[gnu::always_inline]] void storeState()
    {
        if (st.prepared.statesOnTargets == 0) {
            for (int r = 0; r < kRampCount; ++r)
                rampState(st, r) = c.targets()[r];
            st.prepared.statesOnTargets = 1;
        }
        // Of the values fetched per sample only the PM source's is read by
        // the next call (the previous sample's); the others start afresh.
        store(st.phase, phase);
        store(st.pmSourceValue, pmPrevious);
        store(st.linkedCutoff, cutoffNow);
        AM_Float4* ladderStates[10] = {&st.ladderU,        &st.ladderV,        &st.ladderW,
                                       &st.ladderX,        &st.ladderState[0], &st.ladderState[1],
                                       &st.ladderState[2], &st.ladderState[3], &st.highpassState[0],
                                       &st.highpassState[1]};
        // Only the first filter's lane is heard: the other lanes of the
        // ladder keep the state they had (a ladder that ran packed with
        // other voices' first lanes computed no other lane). An unheard
        // filter's states were never taken out (loadState).
        if (filterHeard) {
            for (int j = 0; j < 10; ++j)
                ladderStates[j]->lane[0] = lane0(ladder[j]);
        }
        store(st.dcPreviousInput, dcInput);
        store(st.dcPreviousOutput, dcOutput);
        st.sampleHoldPrevious = sampleHoldPrevious;
        c.osc.recordFilterState(c.firstNote(), lastCutoff, lastCoefficient);
    }

    Call& c;
    OscVoiceState& st;
    const Vindrel_OscParams& p;
    float* bus;
    const int32_t* sel;
    const int* uses;
    const int os;
    const Kernels::OscillatorSetup& setup;
    const uint32_t features;
    const ControlRows& rows;

    // The settings of the call without an initializer are written by the
    // constructor's steps (prepareRamps to prepareSteadyFilter) before
    // anything reads them.
    __m128 value[kRampCount];
    __m128 step[kRampCount];        // at rest only the volume's and PD amount's are set
    bool ramping;

    bool filterSteady;
    Kernels::LadderConstants steadyLadder;
    bool oscillatorsAhead;
    __m128 chunkRaw[16 * 4];
    __m128 chunkOutput[16 * 4];

    bool lagsRest;
    // Written by prepareStages and prepareRows before anything reads them.
    alignas(16) int32_t fm1Selector[4];
    alignas(16) int32_t fm2Selector[4];
    alignas(16) int32_t resonanceSelector[4];
    __m128 resonanceDepth;
    float quantiserSteps;
    float quantiserReciprocal;
    int filterLink;

    const float* const* controlRows;  // the voice's kept rows (prepareRows)
    const float* const* smoothedRows;
    const float (*segments)[4] = nullptr;

    __m128 smoothStep[4];
    bool smoothingMoves = false;
    bool oscillatorsAtRest;    // before the filter only the oscillators move (see prepareStages)
    bool oscillatorsOnly;      // only the oscillators and outputs move
    bool silentPhases = false;
    bool silentSmoothing = false;

    __m128 phase;
    __m128 pmPrevious;
    __m128 ladder[10];
    __m128 dcInput;
    __m128 dcOutput;
    __m128 outputEntries;           // bus entries 76 to 79 as last stored
    __m128 rise;
    __m128 fall;
    __m128 highpass;
    __m128 dcR;
    float sampleHoldPrevious;
    float lastCutoff;
    float lastCoefficient = 0.0f;
    __m128 cutoffNow = _mm_setzero_ps();
    __m128 filterIn = _mm_setzero_ps();
    __m128 fm1Now = _mm_setzero_ps();
    __m128 fm2Now = _mm_setzero_ps();
    __m128 resonanceNow = _mm_setzero_ps();
    __m128 pdNow = _mm_setzero_ps();
    __m128 fractalNow = _mm_setzero_ps();
    __m128 fmNow = _mm_setzero_ps();
    __m128 volumeNow = _mm_setzero_ps();
    float* oversampled;
    // The selector reads of the call: runModifiers computes only the
    // inverters, rectifiers and multiple lanes some selector reads.
    const uint32_t modifierReads = c.reads;
    // The multiples' lanes computed: none while they are not heard (multiplesHeard).
    const int multipleLanes = (modifierReads & kReadsMultiples) == 0 ? 0 : (modifierReads & kReadsMultiple2) ? 2 : 1;
    // How runModifiers runs the multiples: multipleLanes, plus 2 in a packed
    // loop's chunk that keeps its ring sources or shares its inputs.
    int multipleRoute = multipleLanes;
};

// The oversampled samples of the call (chunk by chunk) into the voice's
// oversampled buffer, with the running state kept in registers.
template <bool kDirect>
void renderSamples(Call& c)
{
    SampleRender<kDirect> render(c);
    render.run();
}

// The phases a note starting on another voice shares: the fraction of each
// lane's phase plus its offset, in double, as a float. Two lanes to a
// vector while the sums lie within the int32 range, where truncation
// finds the floor; the fraction's operands are those of std::floor's form
// (a zero fraction comes out +0 either way), so the bits are its bits.
[[gnu::target("avx")]] bool writeSharedStartPhasesAvx(const OscVoiceState& st, float* startPhases);
void writeSharedStartPhases(const OscVoiceState& st, float* startPhases)
{
    if (Kernels::pairedOscillators() && writeSharedStartPhasesAvx(st, startPhases))
        return;
    const __m128 phase = load(st.phase);
    const __m128 offset = load(st.phaseOffset);
    const __m128d low = _mm_add_pd(_mm_cvtps_pd(phase), _mm_cvtps_pd(offset));
    const __m128d high =
        _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(phase, phase)), _mm_cvtps_pd(_mm_movehl_ps(offset, offset)));
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
    const __m128d range = _mm_set1_pd(2147483648.0);
    if ((_mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(low, magnitude), range)) &
         _mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(high, magnitude), range))) != 3) {
        for (int k = 0; k < 4; ++k) {
            const double shared = static_cast<double>(st.phase.lane[k]) + st.phaseOffset.lane[k];
            startPhases[k] = static_cast<float>(shared - std::floor(shared));
        }
        return;
    }
    const auto fraction = [](__m128d x) {
        __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(x));
        whole = _mm_sub_pd(whole, _mm_and_pd(_mm_cmpgt_pd(whole, x), _mm_set1_pd(1.0)));
        return _mm_add_pd(_mm_sub_pd(x, whole), _mm_setzero_pd());
    };
    _mm_storeu_ps(startPhases, _mm_movelh_ps(_mm_cvtpd_ps(fraction(low)), _mm_cvtpd_ps(fraction(high))));
}

// writeSharedStartPhases' vector form with the four lanes in one AVX vector
// (the same operations lane by lane), where the processor has AVX; false,
// with nothing written, where a sum lies beyond the int32 range.
[[gnu::target("avx")]] bool writeSharedStartPhasesAvx(const OscVoiceState& st, float* startPhases)
{
    const __m256d sums = _mm256_add_pd(_mm256_cvtps_pd(load(st.phase)), _mm256_cvtps_pd(load(st.phaseOffset)));
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffll));
    const __m256d inRange = _mm256_cmp_pd(_mm256_and_pd(sums, magnitude), _mm256_set1_pd(2147483648.0), _CMP_LT_OS);
    if (_mm256_movemask_pd(inRange) != 15)
        return false;
    __m256d whole = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(sums));
    whole = _mm256_sub_pd(whole, _mm256_and_pd(_mm256_cmp_pd(whole, sums, _CMP_GT_OS), _mm256_set1_pd(1.0)));
    _mm_storeu_ps(startPhases, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_sub_pd(sums, whole), _mm256_setzero_pd())));
    return true;
}

// Whether a call's ramps move (the parameters changed since the voice's last
// call): the call ramps over all its chunks where calls of one chunk ramp
// over the first, so a call of several chunks then takes them one at a time.
// A note start puts the ramps on their targets. The silent call keeps only
// some ramps.
bool rampsMove(const Call& c, bool silent) noexcept
{
    if (c.reset || c.st.prepared.statesOnTargets != 0)
        return false;
    for (int r = 0; r < kRampCount; ++r) {
        if ((!silent || keptRamp(r)) && std::memcmp(&rampState(c.st, r), &c.targets()[r], sizeof(AM_Float4)) != 0)
            return true;
    }
    return false;
}

// A silent focus voice that nobody watches: the same preparation as a
// rendered call, then only what a later note, the display and the kept CV
// outputs read (see SampleRender's kSilent). False, with nothing done but the
// preparation, for a call of several chunks whose ramps move.
template <bool kDirect>
bool renderSilentFocus(Call& c, const SilentPlan& plan)
{
    const bool phases = plan.phases;
    prepareSequencer(c);
    // The full call's settings, kept from call to call as a rendered voice
    // keeps them: the silent render reads of them only what the full render
    // computes with the same operations (increments, phase offsets, PM and
    // FM factors, depths and stages, filter values).
    prepareOscillators(c);
    prepareFilters<kDirect>(c);
    if (c.n > 1 && rampsMove(c, true))
        return false;
    if (c.runCalls > 1)
        renderRunNoise(c, c.uses[kBusPink] > 0, false);
    else if (c.uses[kBusPink] > 0)
        renderNoise(c);
    else
        skipNoise(c);
    {
        SampleRender<kDirect, true> render(c);
        render.setSilentPlan(plan);
        render.run();
    }
    if (plan.controlVoltages)
        writeControlVoltages(c);
    OscVoiceState& st = c.st;
    if (phases) {
        writeSharedStartPhases(st, c.osc.getSharedStartPhases());
    }
    if (c.voice == c.engine.displayVoice)
        updateDisplay(c);
    return true;
}

bool usableEntry(const int* startChunk, const int* chunkCount, const CircuitChainEntry* entry,
                 const EngineData* engine) noexcept
{
    return startChunk != nullptr && chunkCount != nullptr && entry != nullptr && engine != nullptr &&
           entry->voiceData != nullptr && entry->globalData != nullptr && entry->member != nullptr;
}

Call makeCall(CircuitChainEntry* entry, EngineData* engine)
{
    return Call(*static_cast<OscVoiceState*>(entry->voiceData), *static_cast<Vindrel_OscParams*>(entry->globalData),
                *static_cast<Vindrel_Osc*>(entry->member), *engine, ControlRows(engine));
}

// Whether the CV outputs of a call of several chunks would ramp over the
// call where its chunks one call each ramp over each chunk: a CV source set
// and the outputs heard.
bool rampsOverChunks(const Vindrel_OscParams& p, const Vindrel_Osc& osc, const EngineData& engine) noexcept
{
    return (p.cvSource1 != kBusNone || p.cvSource2 != kBusNone) && osc.controlVoltagesHeard(engine);
}

// Whether the rows a call reads once (the keys and the vibrato at its first
// entry, the velocity at its first chunk's last, Random, Alternate and Stack
// at its last) read the same in each of its chunks, and no CV output ramps
// over the call: else its chunks sound as calls of one chunk only taken one
// at a time.
bool standsOverChunks(const Call& c) noexcept
{
    const Vindrel_OscParams& p = c.p;
    if (rampsOverChunks(p, c.osc, c.engine))
        return false;
    const float* starts[3] = {c.rows.row(p.keySource), c.rows.row(p.keySource + 1),
                              c.rows.row(p.vibratoDepth != 0.0f ? p.vibratoSource : -1)};
    const float* ends[4] = {c.rows.row(p.velocitySource), c.rows.row(p.randomSource), c.rows.row(p.alternateSource),
                            c.rows.row(p.stackSource)};
    const int first = c.firstEntry;
    bool same = true;
    for (int u = 1; u < c.n; ++u) {
        for (const float* row : starts)
            same = same && std::memcmp(row + first, row + first + 4 * u, sizeof(float)) == 0;
        for (const float* row : ends)
            same = same && std::memcmp(row + first + 3, row + first + 4 * u + 3, sizeof(float)) == 0;
    }
    return same;
}

// Whether a control row stands over a voice run: it holds every chunk's
// values before the call (`standing`), or the call reads it as the zero row.
bool rowStands(int32_t row, int rows, uint64_t standing) noexcept
{
    if (row < 0 || row >= rows)
        return true;
    return row < 64 && ((standing >> row) & 1u) != 0;
}

} // namespace

// A lone voice's call of several chunks sounds as its chunks one call each
// (renderVoice takes over what moves within it: renderByChunk) once every
// control row the call reads holds all of its chunks' values.
bool Vindrel_Osc::takesRunNow(const CircuitChainEntry& call, const EngineData& engine, int chunks,
                              uint64_t standing, int /*startChunk*/) const
{
    (void)chunks;
    const auto* p = static_cast<const Vindrel_OscParams*>(call.globalData);
    if (p == nullptr || call.voiceData == nullptr || engine.controlBus == nullptr)
        return false;
    // A run whose CV outputs would ramp over it goes chunk by chunk
    // (standsOverChunks): the circuit's calls of one chunk in groups cost less.
    if (rampsOverChunks(*p, *this, engine))
        return false;
    const int rows = std::max(0, engine.signalSlotCount);
    const auto stand = [&](std::initializer_list<int32_t> list) {
        return std::all_of(list.begin(), list.end(), [&](int32_t row) { return rowStands(row, rows, standing); });
    };
    // The rows the sources step through (the envelope, the wheels, the
    // keys, the lanes, the ramps) and those read once per call.
    if (!stand({p->envelopeRow, p->envelopeRow + 1, p->envelopeRow + 2, p->envelopeRow + 3, p->modWheelRow,
                p->pitchWheelRow, p->keySource, p->keySource + 1, p->pressureRow, p->breathRow, p->gateRow,
                p->xpressRow, p->ramp1Source, p->ramp2Source, p->randomSource, p->alternateSource, p->stackSource,
                p->velocitySource}))
        return false;
    const int32_t* words = preparedSelectorWords();
    const auto word = [&](int w) {
        return isSelectorAvailable(words[w]) ? words[w] : static_cast<int32_t>(kBusNone);
    };
    if (!stand({word(kWordFilterFm1 + 2), word(kWordFilterFm1 + 3), word(kWordFilterFm2 + 2),
                word(kWordFilterFm2 + 3)}))
        return false;
    // The LFO and mapper rows: the vibrato reads the first at a depth other
    // than 0, a selector naming its source reads each.
    const int32_t control[8] = {p->vibratoSource,     p->vibratoSource + 4, p->vibratoSource + 1,
                                p->vibratoSource + 5, p->vibratoSource + 2, p->vibratoSource + 6,
                                p->modMap1Source,     p->modMap2Source};
    if (p->vibratoDepth != 0.0f && !rowStands(control[0], rows, standing))
        return false;
    const uint8_t named = preparedRowsNamed();
    for (int r = 0; r < 8; ++r) {
        if (((named >> r) & 1u) != 0 && !rowStands(control[r], rows, standing))
            return false;
    }
    return true;
}

namespace {

// Whether a lane starts its notes on the shared start phase.
bool sharesStartPhases(const Vindrel_OscParams& p) noexcept
{
    return p.phaseReset[0] == 2 || p.phaseReset[1] == 2 || p.phaseReset[2] == 2 || p.phaseReset[3] == 2;
}

// Whether a voice of a run leaves the shared start phases of its first
// chunk (a voice after it that starts a note reads them there), not of its
// last: every voice but the run's last.
bool leavesPhasesEarly(const Call& c) noexcept
{
    return c.runCalls > 1 && c.runRank + 1 < c.runCalls;
}

// What beginVoice leaves: the call done already (nothing to render, no known
// rate, or the silent focus path), its samples to render, or its chunks to
// take one at a time (renderByChunk).
enum class Begun { kDone, kRender, kByChunk };

// A call sent to renderByChunk: the noise word moves on at once as its draws
// would move it, so the voices after it in the run draw their own words
// whenever its chunks render.
[[gnu::noinline, gnu::cold]] Begun takeByChunk(Call& c) noexcept
{
    uint32_t& word = c.osc.whiteNoiseWord();
    c.noiseStart = word;
    word = noiseRun(word, c.n, c.runCalls, c.runRank, 1).end;
    return Begun::kByChunk;
}

// A silent focus call that fits the silent path: rendered there (kDone), or
// sent to renderByChunk; else kRender, nothing done. Out of line: most calls
// are heard, and beginVoice stays short.
template <bool kDirect>
[[gnu::noinline]] Begun beginSilentFocus(Call& c, const EngineData& engine)
{
    const bool phases = silentPhasesRead(c);
    const bool cvHeard = c.osc.controlVoltagesHeard(engine);
    const SilentPlan plan = planSilentCall(c, phases, cvHeard);
    if (!plan.fits)
        return Begun::kRender;
    if (!renderSilentFocus<kDirect>(c, plan))
        return takeByChunk(c);
    c.osc.countSilentFocusCall();
    return Begun::kDone;
}

// The call up to its sample loop: the note state, selectors, controls, noise,
// sequencer, oscillator and filter settings.
template <bool kDirect>
Begun beginVoice(Call& c, const int* startChunk, const int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    c.first = std::clamp(*startChunk, 0, 4);
    c.n = std::clamp(*chunkCount, 0, 4 - c.first);
    if (c.n == 0)
        return Begun::kDone;
    c.fs = engine->sampleRate;
    if (!(c.fs >= 1.0f)) {
        writeSilence(c, *entry);
        return Begun::kDone;
    }
    c.firstEntry = 4 * c.first;
    if (c.n > 1) {
        if (c.osc.getRunCalls() > 1) {
            c.runCalls = c.osc.getRunCalls();
            c.runRank = c.osc.takeRunRank();
        } else {
            c.osc.countLoneRunCall();
        }
        if (!standsOverChunks(c) || (leavesPhasesEarly(c) && sharesStartPhases(c.p)))
            return takeByChunk(c);
    }
    OscVoiceState& st = c.st;
    Vindrel_OscParams& p = c.p;
    c.voice = entry->voiceIndex;

    // Below 36 kHz the spline stays built for 36 kHz, the lowest rate it is
    // tuned for; a quality change rebuilds it there too.
    const float tuningRate = std::max(c.fs, Vindrel_Osc::kMinimumTunedRate);
    if (p.directMode == 0 && (std::fabs(p.tunedRate - tuningRate) > 1.0f || p.quality != p.tunedQuality))
        c.osc.Vindrel_Osc::updateTuning(c.fs);
    c.os = p.quality != 0 ? 4 : 2;
    c.period = engine->secondsPerSample > 0.0 ? engine->secondsPerSample : 1.0 / c.fs;
    c.inverseRate = engine->inverseSampleRate > 0.0f ? engine->inverseSampleRate : 1.0f / c.fs;
    c.bpm = engine->tempo;
    c.quantiserSteps = p.quantiserSteps >= 1.0f ? p.quantiserSteps : 1.0f;
    st.quantiserReciprocal = 1.0f / c.quantiserSteps;
    c.reset = st.resetFlag != 0;

    if (c.reset)
        resetVoice(c);
    st.sourceBus[kBusNone] = 0.0f;
    st.sourceBus[kBusCurrent] = 1.0f;
    st.sourceBus[kBusZero] = 0.0f;
    checkSelectors(c);
    keepRows(c);
    readCallControls(c);
    if ((entry->flags & CircuitChainEntry::kSilentFocus) != 0 && !c.reset && c.osc.isSilentFocusPathOn()) {
        const Begun silent = beginSilentFocus<kDirect>(c, *engine);
        if (silent != Begun::kRender)
            return silent;
    }
    prepareSequencer(c);
    prepareOscillators(c);
    prepareFilters<kDirect>(c);
    if (c.n > 1 && rampsMove(c, false))
        return takeByChunk(c);
    renderReadNoise(c);
    return Begun::kRender;
}

// Where a call's decimated samples go: the voice's two channels, or the
// caller's scratch when the engine has none for it.
struct DecimatedOutput {
    float* left;
    float* right;
};

DecimatedOutput decimatedOutput(const Call& c, const CircuitChainEntry* entry, EngineData* engine, float* scratchLeft,
                                float* scratchRight)
{
    const int channel = entry->outputChannel;
    const bool haveChannels = engine->channelBuffers != nullptr && channel + 1 < engine->channelBufferCount;
    if (!haveChannels)
        return {scratchLeft, scratchRight};
    return {engine->channel(channel) + 16 * c.first, engine->channel(channel + 1) + 16 * c.first};
}

// Decimation into the voice's two channels (stored, not added).
void decimate(Call& c, const CircuitChainEntry* entry, EngineData* engine)
{
    OscVoiceState& st = c.st;
    alignas(16) float scratchLeft[EngineData::kSamplesPerBuffer];
    alignas(16) float scratchRight[EngineData::kSamplesPerBuffer];
    const DecimatedOutput out = decimatedOutput(c, entry, engine, scratchLeft, scratchRight);
    if (c.os == 2)
        HalfBandResampler::downsample2x(out.left, out.right, st.oversampled, 16 * c.n, st.finalStage);
    else
        HalfBandResampler::downsample4x(out.left, out.right, st.oversampled, 16 * c.n, st.finalStage, st.firstStage);
}

// The decimation of two voices of one module, in one eight-lane pass where
// the processor runs the paired kernels and both calls have the same length
// and rate (the same samples as one decimation after the other).
void decimateTwo(Call& ca, const CircuitChainEntry* a, EngineData* engineA, Call& cb, const CircuitChainEntry* b,
                 EngineData* engineB)
{
    if (!Kernels::pairedOscillators() || ca.os != cb.os || ca.n != cb.n) {
        decimate(ca, a, engineA);
        decimate(cb, b, engineB);
        return;
    }
    alignas(16) float scratch[4][EngineData::kSamplesPerBuffer];
    const DecimatedOutput outA = decimatedOutput(ca, a, engineA, scratch[0], scratch[1]);
    const DecimatedOutput outB = decimatedOutput(cb, b, engineB, scratch[2], scratch[3]);
    float* left[2] = {outA.left, outB.left};
    float* right[2] = {outA.right, outB.right};
    float* buffer[2] = {ca.st.oversampled, cb.st.oversampled};
    HalfBandState* finalStage[2] = {&ca.st.finalStage, &cb.st.finalStage};
    if (ca.os == 2) {
        HalfBandResampler::downsample2xPair(left, right, buffer, 16 * ca.n, finalStage);
    } else {
        HalfBandState* firstStage[2] = {&ca.st.firstStage, &cb.st.firstStage};
        HalfBandResampler::downsample4xPair(left, right, buffer, 16 * ca.n, finalStage, firstStage);
    }
}

// The call after its sample loop and its decimation: CV outputs, the shared
// start phases, the display. The CV rows are written while some destination
// reads a modulation output of the module (the mask the silent focus call and
// the pair routine test); nothing reads them otherwise.
void finishDecimated(Call& c, EngineData* engine)
{
    OscVoiceState& st = c.st;
    writeControlVoltages(c, c.osc.controlVoltagesHeard(*engine));
    writeSharedStartPhases(st, c.osc.getSharedStartPhases());
    if (c.voice == engine->displayVoice)
        updateDisplay(c);
    st.resetFlag = 0;
}

void finishVoice(Call& c, const CircuitChainEntry* entry, EngineData* engine)
{
    decimate(c, entry, engine);
    finishDecimated(c, engine);
}

// Two calls after their sample loops, decimated together.
void finishTwo(Call& ca, const CircuitChainEntry* a, EngineData* engineA, Call& cb, const CircuitChainEntry* b,
               EngineData* engineB)
{
    decimateTwo(ca, a, engineA, cb, b, engineB);
    finishDecimated(ca, engineA);
    finishDecimated(cb, engineB);
}

template <bool kDirect>
[[gnu::noinline, gnu::cold]] void renderByChunk(const Call& c, CircuitChainEntry* entry, EngineData* engine);

template <bool kDirect>
void renderVoice(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    if (!usableEntry(startChunk, chunkCount, entry, engine))
        return;
    Call c = makeCall(entry, engine);
    const Begun begun = beginVoice<kDirect>(c, startChunk, chunkCount, entry, engine);
    if (begun == Begun::kByChunk)
        renderByChunk<kDirect>(c, entry, engine);
    if (begun != Begun::kRender)
        return;
    renderSamples<kDirect>(c);
    finishVoice(c, entry, engine);
}

// A call of several chunks that beginVoice sent back, one chunk a call, each
// drawing the noise words its place in the run gives it.
template <bool kDirect>
[[gnu::noinline, gnu::cold]] void renderByChunk(const Call& c, CircuitChainEntry* entry, EngineData* engine)
{
    uint32_t& word = c.osc.whiteNoiseWord();
    const uint32_t after = word;
    const NoiseRun run = noiseRun(c.noiseStart, c.n, c.runCalls, c.runRank, 1);
    float* shared = c.osc.getSharedStartPhases();
    float firstPhases[4] = {};
    for (int u = 0; u < c.n; ++u) {
        word = run.start[u];
        int first = c.first + u;
        int one = 1;
        renderVoice<kDirect>(&first, &one, entry, engine);
        if (u == 0)
            std::copy_n(shared, 4, firstPhases);
    }
    if (leavesPhasesEarly(c))
        std::copy_n(firstPhases, 4, shared);
    word = after;
}

// Whether b's call can be prepared before a's is rendered and finished: b
// starts no note (its start reads the phases a's call leaves), takes no
// silent focus path (it would finish before a), and both voices are distinct
// states of one module at one rate.
bool pairable(const CircuitChainEntry& a, const EngineData& engineA, const CircuitChainEntry& b,
              const EngineData& engineB) noexcept
{
    return a.member == b.member && a.globalData == b.globalData && a.voiceData != b.voiceData &&
           engineA.sampleRate == engineB.sampleRate && (b.flags & CircuitChainEntry::kSilentFocus) == 0 &&
           static_cast<const OscVoiceState*>(b.voiceData)->resetFlag == 0;
}

// Two prepared renders whose ladders are not shared: in one pass where
// neither hears its filter and the plain pass or the loop without a ladder
// takes them (counted on `counter`'s module), else one after the other.
// Out of line, so that runTwo stays small enough to join its callers.
template <bool kDirect>
[[gnu::noinline]] void runTwoApart(SampleRender<kDirect>& x, SampleRender<kDirect>& y, Call& counter)
{
    using Render = SampleRender<kDirect>;
    Render* const both[2] = {&x, &y};
    if (Kernels::pairedOscillators() && Render::sharesPlainPass(x, y)) {
        counter.osc.countPairedCall();
        Render::runPlainPair(x, y);
    } else if (Kernels::pairedOscillators() && Render::sharesUnfilteredLoop(both, 2)) {
        counter.osc.countPairedCall();
        Render::runUnfilteredGroup(both, 2);
    } else {
        x.run();
        y.run();
    }
}

// Two prepared renders: in one pass when `paired` (counted on `counter`'s
// module), else as runTwoApart takes them.
template <bool kDirect>
void runTwo(SampleRender<kDirect>& x, SampleRender<kDirect>& y, Call& counter, bool paired)
{
    if (paired) {
        counter.osc.countPairedCall();
        if (Kernels::fusedLadder())
            SampleRender<kDirect>::runPairFused(x, y);
        else
            SampleRender<kDirect>::runPairAvx(x, y);
    } else {
        runTwoApart(x, y, counter);
    }
}

template <bool kDirect>
void renderVoicePair(int* startChunk, int* chunkCount, CircuitChainEntry* a, EngineData* engineA,
                     CircuitChainEntry* b, EngineData* engineB)
{
    if (!usableEntry(startChunk, chunkCount, a, engineA) || !usableEntry(startChunk, chunkCount, b, engineB) ||
        !pairable(*a, *engineA, *b, *engineB)) {
        renderVoice<kDirect>(startChunk, chunkCount, a, engineA);
        renderVoice<kDirect>(startChunk, chunkCount, b, engineB);
        return;
    }
    Call ca = makeCall(a, engineA);
    const Begun begunA = beginVoice<kDirect>(ca, startChunk, chunkCount, a, engineA);
    if (begunA != Begun::kRender) {
        if (begunA == Begun::kByChunk)
            renderByChunk<kDirect>(ca, a, engineA);
        renderVoice<kDirect>(startChunk, chunkCount, b, engineB);
        return;
    }
    Call cb = makeCall(b, engineB);
    cb.groupCheck = true;
    const Begun begunB = beginVoice<kDirect>(cb, startChunk, chunkCount, b, engineB);
    if (begunB != Begun::kRender) {
        renderSamples<kDirect>(ca);
        finishVoice(ca, a, engineA);
        if (begunB == Begun::kByChunk)
            renderByChunk<kDirect>(cb, b, engineB);
        return;
    }
    {
        SampleRender<kDirect> renderA(ca);
        SampleRender<kDirect> renderB(cb);
        runTwo(renderA, renderB, ca,
               Kernels::pairedOscillators() && SampleRender<kDirect>::sharesLadder(renderA, renderB));
    }
    finishTwo(ca, a, engineA, cb, b, engineB);
}

template <bool kDirect>
void renderVoiceGroup(int* startChunk, int* chunkCount, int count, CircuitChainEntry* const* v, EngineData* const* e);

// Room for an object made in place by `make` (the object the function
// returns, with no copy: a call's zeroed arrays are written once). Only for
// objects that need no destructor.
template <class T>
struct InPlace {
    static_assert(std::is_trivially_destructible_v<T>);
    alignas(T) unsigned char bytes[sizeof(T)];

    template <class F>
    T& make(F&& f)
    {
        return *::new (static_cast<void*>(bytes)) T(f());
    }
    T& operator*() noexcept { return *std::launder(reinterpret_cast<T*>(bytes)); }
};

// Voices one after the other in consecutive groups of at most `largest`
// (three or more through renderVoiceGroup, two as a pair).
template <bool kDirect>
void renderInGroups(int* startChunk, int* chunkCount, int count, CircuitChainEntry* const* v, EngineData* const* e,
                    int largest)
{
    for (int i = 0; i < count;) {
        const int n = std::min(count - i, largest);
        if (n >= 3)
            renderVoiceGroup<kDirect>(startChunk, chunkCount, n, v + i, e + i);
        else if (n == 2)
            renderVoicePair<kDirect>(startChunk, chunkCount, v[i], e[i], v[i + 1], e[i + 1]);
        else
            renderVoice<kDirect>(startChunk, chunkCount, v[i], e[i]);
        i += n;
    }
}

// A group's prepared calls: in one loop where the first's ladder can share
// it with every other's (counted on the first's module as a pair per two
// calls and a quad per four), else pair by pair.
template <bool kDirect>
void runGroupCalls(InPlace<Call>* calls, int count)
{
    using Render = SampleRender<kDirect>;
    InPlace<Render> renders[8];
    Render* r[8] = {};
    for (int i = 0; i < count; ++i)
        r[i] = &renders[i].make([&] { return Render(*calls[i]); });
    const bool avx = Kernels::pairedOscillators();
    bool shared = avx;
    for (int i = 1; shared && i < count; ++i)
        shared = Render::sharesLadder(*r[0], *r[i]);
    Call& counter = *calls[0];
    if (!shared && avx && !Render::sharesPlainPass(*r[0], *r[1]) && Render::sharesUnfilteredLoop(r, count)) {
        for (int i = 0; i < count / 2; ++i)
            counter.osc.countPairedCall();
        Render::runUnfilteredGroup(r, count);
        return;
    }
    if (!shared) {
        for (int i = 0; i + 1 < count; i += 2)
            runTwo(*r[i], *r[i + 1], counter, avx && Render::sharesLadder(*r[i], *r[i + 1]));
        if (count % 2 != 0)
            r[count - 1]->run();
        return;
    }
    for (int i = 0; i < count / 2; ++i)
        counter.osc.countPairedCall();
    for (int i = 0; i < count / 4; ++i)
        counter.osc.countQuadCall();
    if (Kernels::fusedLadder())
        Render::runGroupFused(r, count);
    else
        Render::runGroupAvx(r, count);
}

// Three to eight voices: each one's call begins in turn (as b's in a pair,
// after the calls before it began and before any renders), then they run in
// one loop where they can, else pair by pair; the calls finish in order.
// Voices that cannot share the call render in smaller groups.
template <bool kDirect>
void renderVoiceGroup(int* startChunk, int* chunkCount, int count, CircuitChainEntry* const* v, EngineData* const* e)
{
    count = std::clamp(count, 0, 8);
    bool together = count >= 3;
    for (int i = 0; together && i < count; ++i)
        together = usableEntry(startChunk, chunkCount, v[i], e[i]) && (i == 0 || pairable(*v[0], *e[0], *v[i], *e[i]));
    if (!together) {
        renderInGroups<kDirect>(startChunk, chunkCount, count, v, e, (count + 1) / 2);
        return;
    }
    InPlace<Call> calls[8];
    calls[0].make([&] { return makeCall(v[0], e[0]); });
    const Begun first = beginVoice<kDirect>(*calls[0], startChunk, chunkCount, v[0], e[0]);
    if (first != Begun::kRender) {
        if (first == Begun::kByChunk)
            renderByChunk<kDirect>(*calls[0], v[0], e[0]);
        renderInGroups<kDirect>(startChunk, chunkCount, count - 1, v + 1, e + 1, count - 1);
        return;
    }
    Begun begun[8] = {Begun::kRender};
    bool all = true;
    for (int i = 1; i < count; ++i) {
        calls[i].make([&] { return makeCall(v[i], e[i]); });
        (*calls[i]).groupCheck = true;
        begun[i] = beginVoice<kDirect>(*calls[i], startChunk, chunkCount, v[i], e[i]);
        all = all && begun[i] == Begun::kRender;
    }
    if (!all) {
        for (int i = 0; i < count; ++i) {
            if (begun[i] == Begun::kRender) {
                renderSamples<kDirect>(*calls[i]);
                finishVoice(*calls[i], v[i], e[i]);
            } else if (begun[i] == Begun::kByChunk) {
                renderByChunk<kDirect>(*calls[i], v[i], e[i]);
            }
        }
        return;
    }
    runGroupCalls<kDirect>(calls, count);
    for (int i = 0; i + 1 < count; i += 2)
        finishTwo(*calls[i], v[i], e[i], *calls[i + 1], v[i + 1], e[i + 1]);
    if (count % 2 != 0)
        finishVoice(*calls[count - 1], v[count - 1], e[count - 1]);
}

} // namespace

namespace {
constexpr int kTagCorrectSelectors = 1;
} // namespace

bool Vindrel_Osc::isSelectorAvailable(int32_t value) noexcept
{
    return value >= 0 && value < kSources && kAvailable[static_cast<std::size_t>(value)];
}

void Vindrel_Osc::requestSelectorCorrection() noexcept
{
    if (selectorCorrectionQueued.exchange(true, std::memory_order_acq_rel))
        return;
    AM_AudioOwner* instance = getOwner();
    if (instance == nullptr || !instance->deferToMainThread(this, kTagCorrectSelectors))
        selectorCorrectionQueued.store(false, std::memory_order_release);
}

void Vindrel_Osc::carryOutDeferred(int tag)
{
    if (tag != kTagCorrectSelectors)
        return;
    selectorCorrectionQueued.store(false, std::memory_order_release);
    correctSelectors();
}

int Vindrel_Osc::correctSelectors()
{
    Vindrel_OscParams* p = getParams();
    AM_AudioOwner* instance = getOwner();
    if (p == nullptr || instance == nullptr)
        return 0;
    auto* words = reinterpret_cast<int32_t*>(reinterpret_cast<unsigned char*>(p) + offsetof(Vindrel_OscParams, pmSource));
    int count = 0;
    for (int w = 0; w < kSelectorWords; ++w) {
        if (isSelectorAvailable(std::atomic_ref<int32_t>(words[w]).load(std::memory_order_relaxed)))
            continue;
        const int index = instance->findParameterByStorage(&words[w]);
        if (index < 0)
            continue;
        instance->setParameterValue(index, false, static_cast<float>(kBusNone));
        instance->notifyHost(AM_HostParameterChanged, index);
        ++count;
    }
    return count;
}

namespace {
constexpr std::size_t kPreparedHead = offsetof(Vindrel_OscParams, filterTuning);
constexpr std::size_t kPreparedTail = offsetof(Vindrel_OscParams, pmSource);
constexpr std::size_t kPreparedTailBytes = sizeof(Vindrel_OscParams) - kPreparedTail;
static_assert(kPreparedHead % 32 == 0 && kPreparedTailBytes % 16 == 0 && kPreparedTail % 16 == 0);

// The module's copy against the block's head and tail (see preparedParamsVersion).
[[gnu::target("avx")]] bool preparedDiffersAvx(const unsigned char* copy, const unsigned char* block) noexcept
{
    __m256 any = differenceAvx<kPreparedHead>(copy, block, _mm256_setzero_ps());
    any = differenceAvx<kPreparedTailBytes>(copy + kPreparedHead, block + kPreparedTail, any);
    const __m256i bits = _mm256_castps_si256(any);
    return _mm256_testz_si256(bits, bits) == 0;
}
} // namespace

uint64_t Vindrel_Osc::comparedParamsVersion(const Vindrel_OscParams& p, uint64_t count) noexcept
{
    preparedWrites = count;
    constexpr std::size_t kHead = kPreparedHead;
    constexpr std::size_t kTail = kPreparedTail;
    static_assert(sizeof(preparedParams) == kHead + sizeof(Vindrel_OscParams) - kTail);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&p);
    const bool changed = Kernels::pairedOscillators()
                             ? preparedDiffersAvx(preparedParams, bytes)
                             : std::memcmp(preparedParams, bytes, kHead) != 0 ||
                                   std::memcmp(preparedParams + kHead, bytes + kTail, kPreparedTailBytes) != 0;
    if (changed) {
        std::memcpy(preparedParams, bytes, kHead);
        std::memcpy(preparedParams + kHead, bytes + kTail, sizeof(Vindrel_OscParams) - kTail);
        ++preparedVersion;
        prepareNamedRows();
    }
    return preparedVersion;
}

// The control row (bit) a selector value names: none for a source the
// product does not offer (it plays as "none").
constexpr std::array<uint8_t, kSources> kNamedRowBit = [] {
    std::array<uint8_t, kSources> bits{};
    for (int r = 0; r < 8; ++r) {
        if (kAvailable[static_cast<std::size_t>(kControlRowBus[r])])
            bits[static_cast<std::size_t>(kControlRowBus[r])] |= static_cast<uint8_t>(1u << r);
    }
    return bits;
}();

void Vindrel_Osc::prepareNamedRows() noexcept
{
    const int32_t* words = preparedSelectorWords();
    unsigned named = 0;
    for (int w = 0; w < kSelectorWords; ++w) {
        if (static_cast<uint32_t>(words[w]) < static_cast<uint32_t>(kSources))
            named |= kNamedRowBit[static_cast<std::size_t>(words[w])];
    }
    preparedNamedRows = static_cast<uint8_t>(named);
}

const int32_t* Vindrel_Osc::preparedSelectorWords() const noexcept
{
    return reinterpret_cast<const int32_t*>(preparedParams + offsetof(Vindrel_OscParams, filterTuning));
}

bool Vindrel_Osc::filterHeardByLastCall() const noexcept
{
    return lastSelectors.filled && filterOutputsRead(lastSelectors.uses);
}

static_assert(kWordFm == kWordPm + 4 && kWordPd == kWordPm + 8 && kWordVolume == kWordPm + 12);

bool Vindrel_Osc::pairsWithoutFilterByLastCall(bool plainPass) const noexcept
{
    if (!lastSelectors.filled || (lastSelectors.reads & kReadsFilter) != 0)
        return false;
    // A PM, FM, PD or volume source, or that of a fractal lane with a
    // fractal type: the oscillators run sample by sample.
    const int32_t* words = lastSelectors.words;
    bool fractal = false;
    const Vindrel_OscParams* p = getParams();
    for (int k = 0; p != nullptr && k < 4; ++k)
        fractal = fractal || (p->fractalType[k] != 0 && words[kWordFractal + k] != kBusNone);
    if (fractal || anySelected(words + kWordPm, 16))
        return true;
    constexpr uint32_t kMoving = kReadsBeyondOscillators | kReadsNoise | kReadsControlRows;
    return plainPass && (lastSelectors.reads & kMoving) == 0;
}

void Vindrel_Osc::renderVoiceTuned(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    renderVoice<false>(startChunk, chunkCount, entry, engine);
}

void Vindrel_Osc::renderVoiceDirect(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    renderVoice<true>(startChunk, chunkCount, entry, engine);
}

void Vindrel_Osc::renderVoicePairTuned(int* startChunk, int* chunkCount, CircuitChainEntry* a, EngineData* engineA,
                                       CircuitChainEntry* b, EngineData* engineB)
{
    renderVoicePair<false>(startChunk, chunkCount, a, engineA, b, engineB);
}

void Vindrel_Osc::renderVoicePairDirect(int* startChunk, int* chunkCount, CircuitChainEntry* a, EngineData* engineA,
                                        CircuitChainEntry* b, EngineData* engineB)
{
    renderVoicePair<true>(startChunk, chunkCount, a, engineA, b, engineB);
}

void Vindrel_Osc::renderVoiceQuadTuned(int* startChunk, int* chunkCount, int count, CircuitChainEntry* const* voices,
                                       EngineData* const* engines)
{
    renderVoiceGroup<false>(startChunk, chunkCount, count, voices, engines);
}

void Vindrel_Osc::renderVoiceQuadDirect(int* startChunk, int* chunkCount, int count, CircuitChainEntry* const* voices,
                                        EngineData* const* engines)
{
    renderVoiceGroup<true>(startChunk, chunkCount, count, voices, engines);
}
