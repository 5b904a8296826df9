/*
 * Holds the oscillator module's parameter rows and source list, its filter tuning, the choice of
 * render routine and the upkeep of the voice states. Values sit in a parameter block that the lane
 * modules also address; the module's own writes there are reported through countOwnWrite. Fetching
 * a routine or resetting checks the host rate: a usable rate leads to the tuned routine and a
 * spline blended from reference tables, anything else to the direct routine. Resets mark each
 * voice through resetFlag. Values given to recordFilterState reach the calibration points when the
 * pre-shape parameter changes.
 */
#include "product/Vindrel_Osc.h"

#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_Random.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "product/Vindrel_OscKernels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {

using TuningPoint = Vindrel_Osc::TuningPoint;

/// The selector's companion depth (a short name of the same module), which
/// the editor's modulation table shows beside it.
ParamDef withDepth(ParamDef def, const char* depthName)
{
    // Clearing the whole field and copying at most its size less one keeps the name
    // zero-terminated; a longer name is cut.
    std::memset(def.linkedName, 0, sizeof def.linkedName);
    std::strncpy(def.linkedName, depthName, sizeof def.linkedName - 1);
    return def;
}

// Row i belongs to parameter number i, the number getParameterValuePointer switches on, so a row
// cannot be moved alone. The maximum of 74 is the last of the 75 sources, written out by hand, and
// has to follow kSourceCount. The default of 8 for OutSrc1 is "Osc1".
const std::array<ParamDef, Vindrel_Osc::kParameters>& parameterTable()
{
    // Built once, on first use (a thread-safe local static), never written afterwards.
    static const std::array<ParamDef, Vindrel_Osc::kParameters> table = {
        makeParamRow("KeySrc", "key source", AM_ParamTypeInteger, 0, 0, 0,
                     AM_ParamFlagSourceSelector | AM_ParamFlagNotSaved | AM_ParamFlagDefaultSourceKind(2)),
        withDepth(makeParamRow("VtoS", "Vibrato Src", AM_ParamTypeInteger, 0, 0, 0,
                               AM_ParamFlagSourceSelector | AM_ParamFlagNotSaved | AM_ParamFlagDefaultMarkedSource),
                  "VtoD"),
        makeParamRow("VtoD", "Vibrato", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob),
        makeParamRow("VSrc", "VelocitySource", AM_ParamTypeInteger, 0, 0, 0,
                     AM_ParamFlagSourceSelector | AM_ParamFlagNotSaved | AM_ParamFlagDefaultSourceKind(3)),
        makeParamRow("Qtz1", "Quantiser1", AM_ParamTypeReal, 1, 50, 1, AM_ParamFlagsKnob),
        makeParamRow("Qtz1S", "Quantiser1Src", AM_ParamTypeInteger, 0, 74, 0, AM_ParamFlagPublic),
        makeParamRow("OutSrc1", "OutputSource1", AM_ParamTypeInteger, 0, 74, 8, AM_ParamFlagPublic),
        makeParamRow("OutSrc2", "OutputSource2", AM_ParamTypeInteger, 0, 74, 0, AM_ParamFlagPublic),
        makeParamRow("CVSrc1", "CVSource1", AM_ParamTypeInteger, 0, 74, 0, AM_ParamFlagPublic),
        makeParamRow("CVSrc2", "CVSource2", AM_ParamTypeInteger, 0, 74, 0, AM_ParamFlagPublic),
        makeParamRow("FiltLk", "FilterLink", AM_ParamTypeInteger, 0, 2, 0, AM_ParamFlagPublic),
        makeParamRow("FiltSat", "FilterSat", AM_ParamTypeInteger, 0, 3, 3, AM_ParamFlagSendMessage16),
        // The stored range keeps patches at 2x oversampling; the 4x path is set through the block.
        makeParamRow("Qly", "Quality", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagSendMessage16),
        makeParamRow("InvSrc1", "InverterSource1", AM_ParamTypeInteger, 0, 74, 0, 0),
        makeParamRow("InvSrc2", "InverterSource2", AM_ParamTypeInteger, 0, 74, 0, 0),
        makeParamRow("RecSrc1", "RectifierSource1", AM_ParamTypeInteger, 0, 74, 0, 0),
        makeParamRow("RecSrc2", "RectifierSource2", AM_ParamTypeInteger, 0, 74, 0, 0),
        makeParamRow("FiltHP", "FilterHP", AM_ParamTypeInteger, 0, 2, 2, 0),
        makeParamRow("FiltPr", "FilterPreShape", AM_ParamTypeInteger, 0, 1, 0, AM_ParamFlagNotifyChange),
        makeParamRow("FTTmp", "TempFilterTune", AM_ParamTypeReal, 0, 100, 100, 0),
        makeParamRow("SHSrc1", "Sample&Hold Src1", AM_ParamTypeInteger, 0, 74, 0, 0),
        makeParamRow("SHTrg1", "Sample&Hold Trg1", AM_ParamTypeInteger, 0, 74, 0, 0),
        makeParamRow("WSeq", "WireSequence", AM_ParamTypeText, 0, 2048, 0, AM_ParamFlagEditorOnly3),
        makeParamRow("Map1", "TapTheMap1", AM_ParamTypeInteger, 0, 1, 0, AM_ParamFlagPublic),
        makeParamRow("Map2", "TapTheMap2", AM_ParamTypeInteger, 0, 1, 0, AM_ParamFlagPublic),
        makeParamRow("Map3", "TapTheMap3", AM_ParamTypeInteger, 0, 0, 0, 0),
        makeParamRow("Map4", "TapTheMap4", AM_ParamTypeInteger, 0, 0, 0, 0),
        makeParamRow("MM1Src", "ModMap1 source", AM_ParamTypeInteger, 0, 0, 0,
                     AM_ParamFlagSourceSelector | AM_ParamFlagNotSaved),
        makeParamRow("MM2Src", "ModMap2 source", AM_ParamTypeInteger, 0, 0, 0,
                     AM_ParamFlagSourceSelector | AM_ParamFlagNotSaved),
        makeParamRow("Rp1Src", "Ramp1 source", AM_ParamTypeInteger, 0, 0, 0,
                     AM_ParamFlagSourceSelector | AM_ParamFlagNotSaved),
        makeParamRow("Rp2Src", "Ramp2 source", AM_ParamTypeInteger, 0, 0, 0,
                     AM_ParamFlagSourceSelector | AM_ParamFlagNotSaved),
        makeParamRow("Out1B", "OutputSource1B", AM_ParamTypeInteger, 0, 74, 0, AM_ParamFlagPublic),
        makeParamRow("Out2B", "OutputSource2B", AM_ParamTypeInteger, 0, 74, 0, AM_ParamFlagPublic),
        makeParamRow("RandSrc", "Random source", AM_ParamTypeInteger, 0, 0, 0,
                     AM_ParamFlagSourceSelector | AM_ParamFlagNotSaved),
        makeParamRow("AltSrc", "Alternate source", AM_ParamTypeInteger, 0, 0, 0,
                     AM_ParamFlagSourceSelector | AM_ParamFlagNotSaved),
        makeParamRow("StkSrc", "Stack source", AM_ParamTypeInteger, 0, 0, 0,
                     AM_ParamFlagSourceSelector | AM_ParamFlagNotSaved),
        makeParamRow("Cmap", "WireColorMap", AM_ParamTypeText, 0, 2048, 0, AM_ParamFlagEditorOnly3),
    };
    return table;
}

// The signal sources, in the order of the render routine's source bus.
constexpr std::array<FixedString32, Vindrel_Osc::kSourceCount> kSourceNames = [] {
    std::array<FixedString32, Vindrel_Osc::kSourceCount> names{};
    // The position in this list is the source number a parameter stores, so entries may not be
    // reordered or removed: 0 is "none", 8 is "Osc1", 74 is "StackIndex".
    constexpr std::string_view list[] = {
        "none", "Current", "Pink", "White", "Osc1 raw wave", "Osc2 raw wave", "Osc3 raw wave", "Osc4 raw wave",
        "Osc1", "Osc2", "Osc3", "Osc4", "Lowpass1", "Highpass1", "Lowpass2", "Highpass2", "Multiple1", "Multiple2",
        "Multiple3", "Multiple4", "Inverter1", "Inverter2", "Rectifier1", "Rectifier2", "Lag1A", "Lag1B", "Lag2A",
        "Lag2B", "Seq4", "Seq8", "Seq12", "Seq16", "ADSR1", "ADSR2", "ADSR3", "ADSR4", "ModWheel", "PitchWheel",
        "Velocity", "Key1", "Pressure", "Breath", "Gate", "XPress", "BP1", "BP2", "LP6_1", "LP6_2", "LP12_1",
        "LP12_2", "LP18_1", "LP18_2", "LFO1 Tri", "LFO2 Tri", "Quantiser1", "S&H1", "LFO1 Sqr", "LFO2 Sqr",
        "LFO1 Rnd", "LFO2 Rnd", "Filter3 LP", "Filter4 LP", "Filter3 HP", "Filter4 HP", "Filter3 BP", "Filter4 BP",
        "Map1", "Map2", "Ramp1", "Ramp2", "Key2", "n/a", "Random", "Alternate", "StackIndex"};
    static_assert(std::size(list) == Vindrel_Osc::kSourceCount);
    // Rows of the bus that this instrument leaves unfed (its third and
    // fourth oscillator, mixer, envelope and filter, its second lag and LFO,
    // and "n/a") are not offered: the editor's lists leave "#hidden" out.
    constexpr std::string_view absent[] = {"Osc3 raw wave", "Osc4 raw wave", "Osc3", "Osc4", "Multiple3",
                                           "Multiple4", "Lag2A", "Lag2B", "ADSR3", "ADSR4", "LFO2 Tri", "LFO2 Sqr",
                                           "LFO2 Rnd", "Filter3 LP", "Filter4 LP", "Filter3 HP", "Filter4 HP",
                                           "Filter3 BP", "Filter4 BP", "n/a"};
    // A hidden entry keeps its place, so the numbers after it do not shift: 10 turns from "Osc3"
    // into "#hidden" and "Lowpass1" stays 12.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool hidden = std::find(std::begin(absent), std::end(absent), list[i]) != std::end(absent);
        names[i] = makeFixedString32(hidden ? std::string_view("#hidden") : list[i]);
    }
    return names;
}();

constexpr FixedString32 kTapMapNames[2] = {makeFixedString32("Cosine"), makeFixedString32("TapMap1")};
constexpr FixedString32 kFilterLinkNames[3] = {makeFixedString32("Cutoff"), makeFixedString32("Offset"),
                                               makeFixedString32("Spread")};

// Corrected cutoff notes of the measured points x = 42, 48, ..., 126, per
// quality (0, 1) and reference rate (44.1, 48, 88.2, 96 kHz).
constexpr int kMeasuredFirst = 7;
// Counted from point 7, these are points 7 to 21 of the grid: 6 * 7 = 42 up to 6 * 21 = 126.
constexpr int kMeasuredCount = 15;
constexpr float kCorrectedNotes[2][4][kMeasuredCount] = {
    {
        {37.52f, 45.22001f, 52.4482f, 59.1852f, 65.571f, 71.7355f, 77.7988f, 83.8171f, 89.8153f, 95.8018f,
         101.7811f, 107.7486f, 113.7046f, 119.6406f, 125.5532f},
        {37.46f, 45.22f, 52.46f, 59.2f, 65.56f, 71.7366f, 77.7986f, 83.816f, 89.8174f, 95.806f, 101.787f,
         107.7576f, 113.7169f, 119.6579f, 125.5781f},
        {37.54f, 45.22f, 52.48f, 59.2f, 65.58f, 71.74f, 77.806f, 83.802f, 89.83f, 95.826f, 101.818f, 107.802f,
         113.78f, 119.748f, 125.702f},
        {37.48f, 45.26f, 52.4f, 59.2f, 65.56f, 71.74f, 77.8f, 83.82f, 89.84f, 95.84f, 101.82f, 107.8f, 113.78f,
         119.76f, 125.72f},
    },
    {
        {37.54f, 45.21995f, 52.46f, 59.2f, 65.5745f, 71.7365f, 77.805f, 83.8281f, 89.8324f, 95.8259f, 101.8182f,
         107.8027f, 113.7796f, 119.748f, 125.7036f},
        {37.54f, 45.22001f, 52.46f, 59.19279f, 65.5728f, 71.7387f, 77.8063f, 83.8278f, 89.8338f, 95.8306f,
         101.8214f, 107.8067f, 113.7864f, 119.7565f, 125.7157f},
        {37.54f, 45.16001f, 52.36f, 59.2f, 65.58f, 71.74f, 77.8f, 83.84f, 89.84f, 95.84f, 101.84f, 107.84f,
         113.82f, 119.8f, 125.78f},
        {37.54f, 45.18f, 52.46f, 59.16f, 65.58f, 71.74f, 77.82f, 83.84f, 89.84f, 95.84f, 101.84f, 107.84f,
         113.82f, 119.8f, 125.78f},
    },
};

using ReferenceTable = std::array<TuningPoint, Vindrel_Osc::kTuningPoints>;

// The eight reference tables: x = 6 i; y = x outside the measured points; z
// marks the measured points (the quality 0 / 96 kHz table leaves x = 54 unmarked).
constexpr std::array<std::array<ReferenceTable, 4>, 2> kReferenceTables = [] {
    std::array<std::array<ReferenceTable, 4>, 2> tables{};
    for (int q = 0; q < 2; ++q) {
        for (int r = 0; r < 4; ++r) {
            for (int i = 0; i < Vindrel_Osc::kTuningPoints; ++i) {
                const float x = static_cast<float>(6 * i);
                TuningPoint& point = tables[q][r][i];
                point = {x, x, 0.0f};
                if (i >= kMeasuredFirst && i < kMeasuredFirst + kMeasuredCount) {
                    point.y = kCorrectedNotes[q][r][i - kMeasuredFirst];
                    point.z = (q == 0 && r == 3 && i == 9) ? 0.0f : 1.0f;
                }
            }
        }
    }
    return tables;
}();

std::atomic<int> gInstanceCount{0};

// atomic_ref<float> takes a non-const reference, hence the cast; nothing is written. Each value is
// read whole, but relaxed order ties no two values together.
float loadRelaxed(const float& value) noexcept
{
    return std::atomic_ref<float>(const_cast<float&>(value)).load(std::memory_order_relaxed);
}

void storeRelaxed(float& target, float value) noexcept
{
    std::atomic_ref<float>(target).store(value, std::memory_order_relaxed);
}

} // namespace

Vindrel_Osc::Vindrel_Osc(AM_AudioOwner* moduleOwner, const char* name)
    : AM_AudioObject(moduleOwner, name), steadyScratch(std::make_unique<Vindrel_OscKernels::SteadyScratchMemory>())
{
    setParameterCount(kParameters);
    setChannelCount(2);
    setModOutputCount(2);
    setModBufferCount(2);
    addFlags(kModuleFlags);
    // The calibration starts as the identity: each grid note maps to itself with coefficient 0
    // until parameterChanged replaces a point.
    for (int i = 0; i < kTuningPoints; ++i) {
        const float x = static_cast<float>(6 * i);
        calibration[i] = {x, x, 0.0f};
    }
    // The render routine never builds the table on the audio thread.
    cosineTable();
    prepareNamedRows();
    gInstanceCount.fetch_add(1, std::memory_order_relaxed);
}

Vindrel_Osc::~Vindrel_Osc()
{
    gInstanceCount.fetch_sub(1, std::memory_order_relaxed);
}

int Vindrel_Osc::instanceCount() noexcept
{
    return gInstanceCount.load(std::memory_order_relaxed);
}

const FixedString32* Vindrel_Osc::getSourceNames() const
{
    return kSourceNames.data();
}

// Completes the source rows of the lane modules, whose tables give a maximum of 0: row 6 with 75
// sources gets index 6 and maximum 74. It writes into the definition passed in, so the caller
// hands over a copy of its table row.
void Vindrel_Osc::describeSourceSelector(ParamDef& definition, int row) const
{
    definition.index = row;
    definition.maximum = static_cast<float>(getNumSources() - 1);
}

int Vindrel_Osc::getSourceOptions(const FixedString32** names) const
{
    if (names != nullptr)
        *names = getSourceNames();
    return getNumSources();
}

const ParamDef* Vindrel_Osc::getParameterInfo(int index)
{
    if (index < 0 || index >= kParameters)
        return nullptr;
    return &parameterTable()[static_cast<std::size_t>(index)];
}

int Vindrel_Osc::getParameterOptions(int index, const FixedString32** names)
{
    // Rows without names leave the list null and the count 0, and *names is overwritten with null
    // in that case too.
    const FixedString32* list = nullptr;
    int count = 0;
    switch (index) {
    case kQuantiserSource:
    case kOutSource1:
    case kOutSource2:
    case kCvSource1:
    case kCvSource2:
    case kInverterSource1:
    case kInverterSource2:
    case kRectifierSource1:
    case kRectifierSource2:
    case kSampleHoldSource:
    case kSampleHoldTrigger:
    case kOutSource1B:
    case kOutSource2B:
        list = getSourceNames();
        count = getNumSources();
        break;
    case kTapMap1:
    case kTapMap2:
    case kTapMap3:
    case kTapMap4:
        list = kTapMapNames;
        count = 2;
        break;
    case kFilterLink:
        list = kFilterLinkNames;
        count = 3;
        break;
    default:
        break;
    }
    if (names != nullptr)
        *names = list;
    return count;
}

void* Vindrel_Osc::getParameterValuePointer(int index)
{
    // The two texts are members of the module, not of the block, so they are answered before the
    // block is tested and exist without it.
    if (index == kWireSequence)
        return wireSequence;
    if (index == kWireColorMap)
        return wireColorMap;
    Vindrel_OscParams* p = getParams();
    if (p == nullptr)
        return nullptr;
    switch (index) {
    case kKeySource: return &p->keySource;
    case kVibratoSource: return &p->vibratoSource;
    case kVibratoDepth: return &p->vibratoDepth;
    case kVelocitySource: return &p->velocitySource;
    case kQuantiser: return &p->quantiserSteps;
    case kQuantiserSource: return &p->quantiserSource;
    case kOutSource1: return &p->outSource1;
    case kOutSource2: return &p->outSource2;
    case kCvSource1: return &p->cvSource1;
    case kCvSource2: return &p->cvSource2;
    case kFilterLink: return &p->filterLink;
    case kFilterSaturation: return &p->filterSaturation;
    case kQuality: return &p->quality;
    case kInverterSource1: return &p->inverterSource1;
    case kInverterSource2: return &p->inverterSource2;
    case kRectifierSource1: return &p->rectifierSource1;
    case kRectifierSource2: return &p->rectifierSource2;
    case kFilterHighpass: return &p->filterHighpass;
    case kFilterPreShape: return &p->filterPreShape;
    case kTempFilterTune: return &p->tempFilterTune;
    case kSampleHoldSource: return &p->sampleHoldSource;
    case kSampleHoldTrigger: return &p->sampleHoldTrigger;
    // The offset needs the four map parameters to have consecutive numbers; kTapMap3 gives
    // tapMap[2].
    case kTapMap1:
    case kTapMap2:
    case kTapMap3:
    case kTapMap4: return &p->tapMap[index - kTapMap1];
    case kModMap1Source: return &p->modMap1Source;
    case kModMap2Source: return &p->modMap2Source;
    case kRamp1Source: return &p->ramp1Source;
    case kRamp2Source: return &p->ramp2Source;
    case kOutSource1B: return &p->outSource1B;
    case kOutSource2B: return &p->outSource2B;
    case kRandomSource: return &p->randomSource;
    case kAlternateSource: return &p->alternateSource;
    case kStackSource: return &p->stackSource;
    default: return nullptr;
    }
}

void Vindrel_Osc::parameterChanged(int index, const void*)
{
    if (index != kFilterPreShape)
        return;
    // A voice holding a note on the 6-semitone grid gives that grid point its
    // rendered cutoff and coefficient, which the direct routine then plays.
    const float note = getLastNote();
    const float cutoffNote = getLastCutoff();
    const float coefficient = getLastCoefficient();
    // Note 60 matches point 10 and replaces its y and z; note 61 lies on no grid point and changes
    // nothing. The tolerance absorbs rounding in the note.
    for (TuningPoint& point : calibration) {
        if (std::fabs(point.x - note) < 0.001f) {
            storeRelaxed(point.y, cutoffNote);
            storeRelaxed(point.z, coefficient);
        }
    }
}

// Picks the routine and brings the block in line with the choice. No engine, a rate below 1 or a
// NaN rate gives direct mode.
AM_ProcessRoutine Vindrel_Osc::getProcessRoutine(EngineData* engine)
{
    const float rate = engine != nullptr ? engine->sampleRate : 0.0f;
    Vindrel_OscParams* p = getParams();
    const int32_t direct = rate >= 1.0f ? 0 : 1;
    // The spline has to fit the rate before the tuned routine is handed out; updateTuning does
    // nothing if it already does.
    if (direct == 0)
        updateTuning(rate);
    // Writing on a change alone keeps the storage write count from rising at every fetch.
    if (p != nullptr && p->directMode != direct) {
        p->directMode = direct;
        countOwnWrite();
    }
    return direct != 0 ? &Vindrel_Osc::renderVoiceDirect : &Vindrel_Osc::renderVoiceTuned;
}

AM_PairRoutine Vindrel_Osc::getPairRoutine(const CircuitChainEntry& member, const EngineData& engine)
{
    // Without AVX the pair routine renders one voice after the other: no
    // gain. Voices whose filter is not heard share only the plain pass (each
    // voice's oscillators still run alone in it; the pair shares the chunk
    // outputs and the decimator), whose gain outweighs the voice circuit's
    // cost of pairing them only at 4x oversampling. At 2x, a drum pattern's
    // few, short-lived voices take about 5 % more instructions paired and
    // gain no time, though eight held voices do.
    if (member.member != this || !Vindrel_OscKernels::pairedOscillators() || controlVoltagesHeard(engine))
        return nullptr;
    // With the filter heard, quality plays no part. Without it, the helper is told whether the 4x
    // path (quality 1) is set and decides; a missing block counts as not 4x.
    if (!filterHeardByLastCall()) {
        const Vindrel_OscParams* p = getParams();
        if (!pairsWithoutFilterByLastCall(p != nullptr && p->quality == 1))
            return nullptr;
    }
    // The test uses the routine stored in the chain entry, not the module's present choice, so the
    // pair routine matches the mode the entry already runs in.
    if (member.routine == &Vindrel_Osc::renderVoiceTuned)
        return &Vindrel_Osc::renderVoicePairTuned;
    if (member.routine == &Vindrel_Osc::renderVoiceDirect)
        return &Vindrel_Osc::renderVoicePairDirect;
    return nullptr;
}

// Derives its answer from getPairRoutine, so the conditions for a pair hold for four voices as
// well and a new condition has to be added there alone.
AM_QuadRoutine Vindrel_Osc::getQuadRoutine(const CircuitChainEntry& member, const EngineData& engine)
{
    const AM_PairRoutine pair = getPairRoutine(member, engine);
    if (pair == &Vindrel_Osc::renderVoicePairTuned)
        return &Vindrel_Osc::renderVoiceQuadTuned;
    if (pair == &Vindrel_Osc::renderVoicePairDirect)
        return &Vindrel_Osc::renderVoiceQuadDirect;
    return nullptr;
}

// Each voice needs a state of its own and no reset outstanding. resetState, initData,
// clearRunningState and a gate event of kind 1 set resetFlag, so a voice they have just marked is
// kept out.
bool Vindrel_Osc::voicesPair(const CircuitChainEntry& a, const CircuitChainEntry& b)
{
    const auto* first = static_cast<const OscVoiceState*>(a.voiceData);
    const auto* second = static_cast<const OscVoiceState*>(b.voiceData);
    return first != nullptr && second != nullptr && first != second && first->resetFlag == 0 &&
           second->resetFlag == 0;
}

bool Vindrel_Osc::updateTuning(float hostRate)
{
    // The negated comparison refuses NaN as well as rates below 1.
    if (!(hostRate >= 1.0f))
        return false;
    // A low but usable host rate is raised, because setSampleRate refuses anything below
    // kMinimumTunedRate and no spline would be built.
    return setSampleRate(std::max(hostRate, kMinimumTunedRate));
}

// Rate index 0 to 3 stands for 44.1, 48, 88.2 and 96 kHz. The pointer leads to kTuningPoints
// constant entries; an index out of range gives null.
const Vindrel_Osc::TuningPoint* Vindrel_Osc::referenceTable(int quality, int rateIndex) noexcept
{
    if (quality < 0 || quality > 1 || rateIndex < 0 || rateIndex > 3)
        return nullptr;
    return kReferenceTables[static_cast<std::size_t>(quality)][static_cast<std::size_t>(rateIndex)].data();
}

bool Vindrel_Osc::setSampleRate(float rate)
{
    Vindrel_OscParams* p = getParams();
    if (p == nullptr || !(rate >= kMinimumTunedRate))
        return false;
    // Rate and quality together identify the spline and are remembered, so a repeated call costs
    // just this test. Quality belongs to it because it selects the reference tables and the
    // oversampling factor.
    if (rate == p->tunedRate && p->quality == p->tunedQuality)
        return false;
    p->tunedRate = rate;
    p->tunedQuality = p->quality;
    countOwnWrite();
    const int quality = p->quality;
    if (quality != 0 && quality != 1)
        return true;

    // Blend the two reference tables around the rate; the blend is not
    // clamped, so rates outside 44.1..96 kHz extrapolate.
    int lower = 0;
    float t = 0.0f;
    // At quality 0 and 46050 Hz, lower is 0 and t is 1950 / 3900 = 0.5, so point 42 lands halfway
    // between 37.52 and 37.46, at 37.49. At 192000 Hz t is 103800 / 7800, about 13.3, far past the
    // 96 kHz table.
    if (rate < 48000.0f) {
        lower = 0;
        t = (rate - 44100.0f) / 3900.0f;
    } else if (rate < 88200.0f) {
        lower = 1;
        t = (rate - 48000.0f) / 40200.0f;
    } else {
        lower = 2;
        t = (rate - 88200.0f) / 7800.0f;
    }
    const TuningPoint* low = referenceTable(quality, lower);
    const TuningPoint* high = referenceTable(quality, lower + 1);
    TuningPoint points[kTuningPoints + 1];
    for (int i = 0; i < kTuningPoints; ++i) {
        points[i].x = low[i].x;
        points[i].y = low[i].y + (high[i].y - low[i].y) * t;
        points[i].z = low[i].z + (high[i].z - low[i].z) * t;
    }
    // buildFilterTuning takes x = 0 after the first point as the end of the list, so this extra
    // entry closes it.
    points[kTuningPoints] = {0.0f, 0.0f, 0.0f};
    const float oversampledRate = rate * (quality == 0 ? 2.0f : 4.0f);
    buildFilterTuning(points, kTuningPoints + 1, p->filterTuning, Vindrel_OscParams::kTuningSegments,
                      oversampledRate);
    return true;
}

// The first three terms of the tangent series, h + h^3 / 3 + 2 h^5 / 15. At 0.395, the largest h
// buildFilterTuning passes, it gives 0.41683 where the tangent is 0.41691.
float Vindrel_Osc::tan3(float h) noexcept
{
    const float h2 = h * h;
    return h * (1.0f + h2 * (0.333333343f + 0.13333334f * h2));
}

// Turns note points into one cubic per grid interval over the prewarped cutoff. In a point, x is
// the nominal note, y the corrected one and z a mark that is non-zero where y was measured.
// Returns the number of segments written; unusable arguments give 0 and leave segments untouched.
int Vindrel_Osc::buildFilterTuning(const TuningPoint* points, int count, float (*segments)[4], int segmentCapacity,
                                   float oversampledRate) noexcept
{
    if (points == nullptr || segments == nullptr || count <= 0 || segmentCapacity <= 0 || !(oversampledRate > 0.0f))
        return 0;
    const int limit = std::min(count, kMaxTuningPoints);
    // Counting starts at 1 because the first point of the module's tables itself has x = 0; a
    // later 0 is the end mark.
    int n = 1;
    while (n < limit && points[n].x != 0.0f)
        ++n;
    // Each point yields one segment, so points beyond the capacity are dropped before the
    // extension and take no part in it.
    n = std::min(n, segmentCapacity);

    float x[kMaxTuningPoints];
    float y[kMaxTuningPoints];
    float z[kMaxTuningPoints];
    float deviation[kMaxTuningPoints];
    for (int i = 0; i < n; ++i) {
        x[i] = points[i].x;
        y[i] = points[i].y;
        z[i] = points[i].z;
        deviation[i] = y[i] - x[i];
    }
    // lead and last become the outermost marked points. lead equals n when nothing is marked, and
    // last stays -1 unless a second mark exists above lead. An unmarked point between them keeps
    // its y.
    int lead = 0;
    while (lead < n && z[lead] == 0.0f)
        ++lead;
    int last = -1;
    for (int i = n - 1; i > lead; --i) {
        if (z[i] != 0.0f) {
            last = i;
            break;
        }
    }
    // Linear extension of the deviation below the first and above the last measured point.
    if (lead + 1 < n) {
        // For quality 0 at 44.1 kHz the deviations at 42 and 48 are -4.48 and -2.78, so 36 gets 2
        // * -4.48 + 2.78 = -6.18 and y = 29.82. The loop has to run downwards, as each step reads
        // the two deviations above it.
        for (int i = lead; i >= 1; --i) {
            deviation[i - 1] = 2.0f * deviation[i] - deviation[i + 1];
            y[i - 1] = x[i - 1] + deviation[i - 1];
        }
    }
    // A last that was found is at least 1, so i - 2 is never negative. In the same table -0.3594
    // at 120 and -0.4468 at 126 continue to -0.5342, which would put 132 at 131.4658.
    if (last >= 1) {
        for (int i = last + 1; i < n; ++i) {
            deviation[i] = 2.0f * deviation[i - 1] - deviation[i - 2];
            y[i] = x[i] + deviation[i];
        }
    }
    // Bilinear-transform prewarp of each point's cutoff, tan(pi f / R) by its series.
    const float scale = 1382.30078f / oversampledRate;
    // z has served as the mark and now takes the prewarped value, so this loop must come after the
    // search for lead and last. The limit of 0.79 keeps h at 0.395 or less, where tan3 is close; y
    // = 69 at an oversampled rate of 96000 gives h of about 0.0072.
    for (int i = 0; i < n; ++i) {
        const float h = 0.5f * std::min(scale * fastExp2((y[i] - 69.0f) * 0.0833333358f), 0.79f);
        z[i] = tan3(h);
    }
    // The interval runs from b to d, with c and e as outer neighbours; at the borders the nearest
    // existing value is repeated.
    for (int l = 0; l < n; ++l) {
        const float c = z[l > 0 ? l - 1 : 0];
        const float b = z[l];
        const float d = l + 1 < n ? z[l + 1] : b;
        const float e = l + 2 < n ? z[l + 2] : d;
        // k1 is the slope at b, and the cubic is ((k3 * t - k2) * t + k1) * t + b, so k2 is stored
        // with its sign turned. With c, b, d, e = 0, 1, 4, 9 this gives k1 = 2, k3 = 0 and k2 =
        // -1, hence 1 at t = 0 and 4 at t = 1.
        const float k1 = (d - c) * 0.5f;
        const float k3 = (e - b) * 0.5f + 2.0f * (b - d) + k1;
        const float k2 = (b - d + k1) + k3;
        segments[l][0] = k3;
        segments[l][1] = k2;
        segments[l][2] = k1;
        segments[l][3] = b;
    }
    return n;
}

// States lie replicationStride bytes apart. queryValue and the gate methods take voice numbers
// from outside and rely on null for one that is out of range.
OscVoiceState* Vindrel_Osc::getVoiceState(int voice) const
{
    if (voiceData == nullptr || voice < 0 || voice >= getVoiceStateCount())
        return nullptr;
    return reinterpret_cast<OscVoiceState*>(voiceData + static_cast<std::ptrdiff_t>(voice) * replicationStride);
}

void Vindrel_Osc::resetState()
{
    for (int v = 0; v < getVoiceStateCount(); ++v) {
        OscVoiceState* state = getVoiceState(v);
        state->resetFlag = 1;
        // Row 1 of the source bus is the "Current" source of the name list.
        state->sourceBus[1] = 1.0f;
    }
    Vindrel_OscParams* p = getParams();
    // setTapMapSource changes just the members; a new source reaches the block here.
    if (p != nullptr && (p->tapMap1 != tapMap1 || p->tapMap2 != tapMap2)) {
        p->tapMap1 = tapMap1;
        p->tapMap2 = tapMap2;
        countOwnWrite();
    }
    // A draw of 1 is folded to 0, the same point of the cycle, so the start phase stays below 1.
    for (float& startPhase : sharedStartPhases) {
        const float draw = soundRandom().next();
        startPhase = draw >= 1.0f ? 0.0f : draw;
    }
    EngineData* engine = ownerEngineData();
    const float rate = engine != nullptr ? engine->sampleRate : 0.0f;
    if (p == nullptr || !(rate >= 1.0f))
        return;
    // A rebuilt spline, or the direct routine still selected at a known rate:
    // the circuits holding this module fetch its routine again.
    const bool rebuilt = updateTuning(rate);
    if (rebuilt || p->directMode != 0)
        broadcast(0, AM_MsgRefreshRoutines, 0, p);
}

void Vindrel_Osc::clearRunningState()
{
    // Everything a voice keeps from note to note (noise rows, resampler
    // history, sequencer lanes, phases) back to zero, as construction leaves it.
    for (int v = 0; v < getVoiceStateCount(); ++v) {
        OscVoiceState* state = getVoiceState(v);
        // The wipe also clears the scratch pointer inside each state, which is why
        // linkSteadyScratch has to run after this loop, and resetFlag has to be set after the
        // wipe.
        std::memset(static_cast<void*>(state), 0, sizeof(OscVoiceState));
        state->resetFlag = 1;
    }
    linkSteadyScratch();
    noiseWord = 0;
    runCalls = 1;
    runRank = 0;
}

void Vindrel_Osc::describeModSource(int index, AM_ModOutputInfo* info)
{
    if (info == nullptr)
        return;
    printFormatted(info->name, "CV%d", index + 1);
    info->kind = AM_ModSourceBipolar | AM_ModSourceAllowed;
    info->valid = 1;
}

void Vindrel_Osc::initData(EngineData*)
{
    Vindrel_OscParams* p = getParams();
    if (p == nullptr)
        return;
    p->outputRow = getFirstModBuffer();
    p->envelopeRow = 13;
    p->modWheelRow = 1;
    p->pitchWheelRow = 2;
    p->breathRow = 3;
    p->xpressRow = 4;
    p->gateRow = 5;
    // Worked out from the velocitySource the block holds at this call: 3 there gives 4 here.
    p->pressureRow = p->velocitySource + 1;
    countOwnWrite();
    for (int v = 0; v < getVoiceStateCount(); ++v)
        getVoiceState(v)->resetFlag = 1;
    linkSteadyScratch();
}

void Vindrel_Osc::voiceDataReplicated()
{
    linkSteadyScratch();
}

// The module owns the scratch memory; the states hold plain pointers to that one block and do not
// free it. This has to run again after states are set up, wiped or replicated, as initData,
// clearRunningState and voiceDataReplicated do.
void Vindrel_Osc::linkSteadyScratch() noexcept
{
    for (int v = 0; v < getVoiceStateCount(); ++v)
        getVoiceState(v)->stepResiduals.scratch = steadyScratch.get();
}

// Raises the engine's count of storage writes after the module has changed its own block; without
// an engine the write goes uncounted. New code that writes to the block directly needs this call
// too.
void Vindrel_Osc::countOwnWrite() noexcept
{
    if (EngineData* engine = ownerEngineData())
        AM_countStorageWrite(engine->storageWrites);
}

namespace {

// Reads an optional decimal integer at text; 0 when none stands there.
int readInteger(const char*& text)
{
    // text is moved past what was read, so the caller finds the next part there: "12|M:4" gives 12
    // and leaves "|M:4".
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    long value = 0;
    while (*text >= '0' && *text <= '9') {
        value = std::min(value * 10 + (*text - '0'), 1L << 30);
        ++text;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

bool Vindrel_Osc::queryValue(const char* text, float* value)
{
    if (text == nullptr || std::strncmp(text, "GateOn", 6) != 0)
        return false;
    // "GateOn V:%d|M:%d"; a missing part reads as 0.
    const char* cursor = text + 6;
    int voice = 0;
    int mask = 0;
    if (std::strncmp(cursor, " V:", 3) == 0) {
        cursor += 3;
        voice = readInteger(cursor);
        if (std::strncmp(cursor, "|M:", 3) == 0) {
            cursor += 3;
            mask = readInteger(cursor);
        }
    }
    // The mask names one lane by its bit: "GateOn V:2|M:4" asks for voice 2, lane 2. A mask of 0,
    // as from a missing part, or one with several bits is refused.
    int lane = -1;
    switch (mask) {
    case 1: lane = 0; break;
    case 2: lane = 1; break;
    case 4: lane = 2; break;
    case 8: lane = 3; break;
    default: return false;
    }
    const OscVoiceState* state = getVoiceState(voice);
    if (state == nullptr)
        return false;
    // value may be null when the caller just wants to know whether the query is answered.
    if (value != nullptr)
        *value = state->lastStepValue[lane];
    return true;
}

void Vindrel_Osc::processGateEvent(int* voice, int* kind, float*, float*, EngineData*)
{
    if (voice == nullptr || kind == nullptr || *kind != 1)
        return;
    OscVoiceState* state = getVoiceState(*voice);
    if (state == nullptr)
        return;
    // Going through setLaneGate sends a gate-off message for each lane still open; lanes already
    // closed stay silent.
    for (int lane = 0; lane < kLanes; ++lane)
        setLaneGate(false, *voice, lane);
    state->resetFlag = 1;
}

void Vindrel_Osc::setLaneGate(bool on, int voice, int lane)
{
    OscVoiceState* state = getVoiceState(voice);
    if (state == nullptr || lane < 0 || lane >= kLanes)
        return;
    const uint8_t wanted = on ? 1 : 0;
    if (state->laneGate[lane] == wanted)
        return;
    // Lane 2 is sent as mask 4, the form queryValue reads. The mask is a local, so its address is
    // good only during the broadcast.
    int32_t laneMask = 1 << lane;
    broadcast(0, on ? 80 : 81, voice, &laneMask);
    // Recorded after the broadcast; until then laneGate holds the previous state.
    state->laneGate[lane] = wanted;
}

void Vindrel_Osc::setTapMap(int which, const float* waveSet)
{
    if (which == 1 || which == 2) {
        // Sources are passed as the address of a pointer, so a fixed table needs a member slot to
        // stand in. A second call for the same map changes the slot, and a block that already
        // refers to it finds the new table without a reset.
        fixedTapMaps[which - 1] = waveSet;
        setTapMapSource(which, &fixedTapMaps[which - 1]);
    }
}

// Keeps the address of a pointer, not the table, so that pointer has to outlive its use here. The
// block takes the address over at the next resetState.
void Vindrel_Osc::setTapMapSource(int which, const float* const* source)
{
    if (which == 1)
        tapMap1 = source;
    else if (which == 2)
        tapMap2 = source;
}

// Follows the source at each call and so returns the table in force now; null for another number
// or when no source is set.
const float* Vindrel_Osc::getTapMap(int which) const
{
    const float* const* source = which == 1 ? tapMap1 : which == 2 ? tapMap2 : nullptr;
    return source != nullptr ? *source : nullptr;
}

// Keeps the latest values for parameterChanged to copy into a calibration point. Notes off the
// grid are stored as well and sorted out there.
void Vindrel_Osc::recordFilterState(float note, float cutoffNote, float coefficient) noexcept
{
    storeRelaxed(lastNote, note);
    storeRelaxed(lastCutoff, cutoffNote);
    storeRelaxed(lastCoefficient, coefficient);
}

float Vindrel_Osc::getLastNote() const noexcept
{
    return loadRelaxed(lastNote);
}

float Vindrel_Osc::getLastCutoff() const noexcept
{
    return loadRelaxed(lastCutoff);
}

float Vindrel_Osc::getLastCoefficient() const noexcept
{
    return loadRelaxed(lastCoefficient);
}

Vindrel_Osc::TuningPoint Vindrel_Osc::getCalibrationPoint(int index) const noexcept
{
    // Outside the table the answer is an uncorrected point with y = x. A negative index gives x =
    // 0, and the clamp holds large ones at 6 * 1000 = 6000.
    if (index < 0 || index >= kTuningPoints) {
        const float x = static_cast<float>(6 * std::clamp(index, 0, 1000));
        return {x, x, 0.0f};
    }
    const TuningPoint& point = calibration[index];
    return {point.x, loadRelaxed(point.y), loadRelaxed(point.z)};
}

const float* Vindrel_Osc::cosineTable() noexcept
{
    // Written once under the flag, read-only for the rest of the process.
    alignas(16) static float table[kCosinePoints];
    static std::once_flag built;
    // Concurrent first callers wait until the one running the builder is done, so none sees a
    // half-filled table. Index 0 holds -1 and index 1024 holds 1, as one cycle takes 2048 steps.
    std::call_once(built, [] {
        const float pi = 3.14159274f;
        for (int i = 0; i < kCosinePoints; ++i)
            table[i] = -std::cos(static_cast<float>(i) * 2.0f * pi * (1.0f / 2048.0f));
    });
    return table;
}
