// AM_Lfo: parameter tables, value names, configuration, sources, reset and the
// cycle rate. The routines are in AM_Lfo_Process.cpp, the gate side in
// AM_Lfo_Restart.cpp.

#include "product/AM_Lfo.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "AudioModulesFrame/AM_StopWatch.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// Compact literal form of a parameter definition, kept to plain constants so the tables below can
// be constexpr. revision ends up in ParamDef::order.
struct Row {
    const char* shortName;
    const char* longName;
    int32_t type;
    float minimum;
    float maximum;
    float defaultValue;
    uint32_t flags;
    int32_t revision;
};

ParamDef makeRow(const Row& row)
{
    ParamDef def{};
    makeParamDef(def, row.shortName, row.longName, row.type, "", row.minimum, row.maximum, row.defaultValue);
    // Or-ed in, so flags that makeParamDef has already set stay set.
    def.flags |= row.flags;
    def.order = row.revision;
    // The selectors' companion depths, which the editor's modulation table shows.
    for (const auto& [selector, depth] : {std::pair{"DMS1", "DMD1"}, std::pair{"FMS1", "FMD1"}}) {
        if (std::strcmp(row.shortName, selector) == 0) {
            // The length limit leaves the field's last byte to the zero from def{}, so a longer
            // name would be cut rather than run on.
            std::strncpy(def.linkedName, depth, sizeof def.linkedName - 1);
        }
    }
    return def;
}

// N is deduced from the rows, so a definition table cannot differ in length from its row table.
template <std::size_t N>
std::array<ParamDef, N> makeTable(const std::array<Row, N>& rows)
{
    std::array<ParamDef, N> table{};
    for (std::size_t i = 0; i < N; ++i)
        table[i] = makeRow(rows[i]);
    return table;
}

// The position of a row is its parameter index. getParameterInfo, getParameterOptions,
// getParameterValuePointer and the four-output variants below all address rows by that number, so
// a row that is moved or inserted means changing each of them.
constexpr std::array<Row, AM_Lfo::kExtendedParameterCount> kExtendedOneOutputRows{{
    {"Sync", "Sync", AM_ParamTypeInteger, -3, 23, 2, AM_ParamFlagPublic, 0},
    {"Trig", "Restart", AM_ParamTypeInteger, 0, 3, 1, AM_ParamFlagPublic, 3500},
    {"Wave", "Waveform", AM_ParamTypeInteger, 0, 7, 1, AM_ParamFlagPublic | AM_ParamFlagSendMessage16, 3500},
    {"Phse", "Phase", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob, 3500},
    {"VMet", "ValueMeter", AM_ParamTypeMeter, -1, 1, 0, 0, 0},
    {"Polar", "Polarity", AM_ParamTypeInteger, 0, 1, 0, AM_ParamFlagPublic, 3500},
    {"Swing", "Swing", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob, 8800},
    {"Dly", "Delay", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob, 0},
    {"DMS1", "DepthMod Src1", AM_ParamTypeInteger, 0, 0, 0,
     AM_ParamFlagSourceSelector | AM_ParamFlagDefaultSourceKind(6), 0},
    {"DMD1", "DepthMod Dpt1", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob, 3500},
    {"Rate", "Rate", AM_ParamTypeReal, -5, 5, 0, AM_ParamFlagsKnob, 3500},
    {"FMS1", "FreqMod Src1", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic | AM_ParamFlagSourceSelector, 11238},
    {"FMD1", "FreqMod Dpt", AM_ParamTypeReal, -5, 5, 0, AM_ParamFlagsKnob, 3500},
}};

// Positions 0 to 6 carry the same parameters as in the extended table, which lets both sets share
// the index switches below. Trig differs in range: 0 to 32 here, named from BarCountNames, against
// four restart modes there.
constexpr std::array<Row, AM_Lfo::kBasicParameterCount> kBasicOneOutputRows{{
    {"Sync", "Sync", AM_ParamTypeInteger, -3, 23, 2, AM_ParamFlagPublic, 0},
    {"Trig", "Restart", AM_ParamTypeInteger, 0, 32, 0, 0, 0},
    {"Wave", "Waveform", AM_ParamTypeInteger, 0, 7, 1, AM_ParamFlagPublic | AM_ParamFlagSendMessage16, 3500},
    {"Phse", "Phase", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob, 0},
    {"VMet", "ValueMeter", AM_ParamTypeMeter, -1, 1, 0, 0, 0},
    {"Polar", "Polarity", AM_ParamTypeInteger, 0, 1, 0, AM_ParamFlagPublic, 3500},
    {"Swing", "Swing", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob, 8800},
}};

// Takes index 2 in the four-output layouts, where all the shapes sound at once and no Waveform
// choice is needed.
constexpr Row kSymmetryRow{"Sym", "Symmetry", AM_ParamTypeReal, 0, 100, 50, AM_ParamFlagsKnob, 0};

// Patches a copy of the one-output rows by position: 1 is Trig, now with the four restart modes in
// place of bar counts, 2 is Wave, replaced by Symmetry, and 5 is Polar, which loses its public
// flag.
constexpr std::array<Row, AM_Lfo::kBasicParameterCount> basicFourOutputRows()
{
    std::array<Row, AM_Lfo::kBasicParameterCount> rows = kBasicOneOutputRows;
    rows[1] = {"Trig", "Restart", AM_ParamTypeInteger, 0, 3, 1, AM_ParamFlagPublic, 0};
    rows[2] = kSymmetryRow;
    rows[5].flags = 0;
    rows[5].revision = 0;
    return rows;
}

constexpr std::array<Row, AM_Lfo::kExtendedParameterCount> extendedFourOutputRows()
{
    std::array<Row, AM_Lfo::kExtendedParameterCount> rows = kExtendedOneOutputRows;
    rows[1].revision = 0;
    rows[2] = kSymmetryRow;
    rows[3].revision = 0;
    rows[5].flags = 0;
    rows[5].revision = 0;
    // Index 8 is DMS1, which gains the public flag here. The loop below covers DMD1, Rate, FMS1
    // and FMD1.
    rows[8].flags = AM_ParamFlagPublic | AM_ParamFlagSourceSelector | AM_ParamFlagDefaultSourceKind(6);
    rows[8].revision = 9000;
    for (std::size_t i : {9u, 10u, 11u, 12u})
        rows[i].revision = 0;
    return rows;
}

// One table for each combination of the two layout switches, picked in getParameterInfo.
struct ParameterTables {
    std::array<ParamDef, AM_Lfo::kBasicParameterCount> basicOneOutput;
    std::array<ParamDef, AM_Lfo::kBasicParameterCount> basicFourOutputs;
    std::array<ParamDef, AM_Lfo::kExtendedParameterCount> extendedOneOutput;
    std::array<ParamDef, AM_Lfo::kExtendedParameterCount> extendedFourOutputs;
};

// Shared by every LFO of the process; built on first use (thread-safe static).
const ParameterTables& parameterTables()
{
    static const ParameterTables tables{makeTable(kBasicOneOutputRows), makeTable(basicFourOutputRows()),
                                        makeTable(kExtendedOneOutputRows), makeTable(extendedFourOutputRows())};
    return tables;
}

// The order is the stored value: restartMode 2 reads "single". The same holds for the other name
// lists here.
constexpr std::array<FixedString32, 4> kRestartNames{makeFixedString32("sync"), makeFixedString32("gate"),
                                                     makeFixedString32("single"), makeFixedString32("random")};
constexpr std::array<FixedString32, 2> kFreeGateNames{makeFixedString32("free"), makeFixedString32("gate")};
constexpr std::array<FixedString32, 8> kWaveformNames{
    makeFixedString32("sine"),      makeFixedString32("triangle"),  makeFixedString32("saw up"),
    makeFixedString32("saw down"),  makeFixedString32("sqr hi-lo"), makeFixedString32("sqr lo-hi"),
    makeFixedString32("rand hold"), makeFixedString32("rand glide")};
constexpr std::array<FixedString32, 2> kPolarityNames{makeFixedString32("bipolar"), makeFixedString32("positive")};

// In the order of the four-output routine's outputs: triangle, square, random, sine.
constexpr const char* kSourceSuffixes[4] = {"Tri", "Sqr", "Rnd", "Sine"};

// Cycles per second of the Sync values -1 ("10s"), -2 ("1s") and -3 ("0.1s").
double secondsRate(int sync) noexcept
{
    if (sync == -1)
        return static_cast<double>(0.1f);
    if (sync == -2)
        return 1.0;
    // Reached by -3 and by anything below it, so an out-of-range value still gets a finite rate.
    return 10.0;
}

} // namespace

AM_Lfo::AM_Lfo(AM_AudioOwner* audioOwner, const char* name, bool extended, bool four)
    : AM_AudioObject(audioOwner, name), extendedParameters(extended), fourOutputs(four)
{
    setParameterCount(extended ? kExtendedParameterCount : kBasicParameterCount);
    // Outputs and control-bus rows go together, one row per output. initData records only the
    // first row.
    setModOutputCount(four ? 4 : 1);
    setModBufferCount(four ? 4 : 1);
    setChannelCount(0);
    clearFlags(AM_AudioFlagActiveSwitch);
    addFlags(AM_AudioFlagGateChain | AM_AudioFlagMaskActivity);
}

// The shared table row is copied into the module's own definition and adjusted there, so one
// module's defaults do not leak into another's. The next call overwrites the buffer, so a caller
// that needs two definitions must copy the first.
const ParamDef* AM_Lfo::getParameterInfo(int index)
{
    const ParameterTables& tables = parameterTables();
    const ParamDef* rows = nullptr;
    int rowCount = 0;
    if (extendedParameters) {
        rows = fourOutputs ? tables.extendedFourOutputs.data() : tables.extendedOneOutput.data();
        rowCount = kExtendedParameterCount;
    } else {
        rows = fourOutputs ? tables.basicFourOutputs.data() : tables.basicOneOutput.data();
        rowCount = kBasicParameterCount;
    }
    if (index < 0 || index >= rowCount)
        return nullptr;
    definition = rows[index];
    definition.index = index;
    if (extendedParameters) {
        // Modules numbered 1 ("LFO1") start at 1/16 with full depth modulation.
        const char* one = std::strchr(getName(), '1');
        // strchr finds the first '1', which must stand after the first character: "LFO1: LFO1"
        // passes, while a name that begins with '1' does not.
        const bool namedOne = one != nullptr && one != getName();
        if (index == 0) {
            definition.defaultValue = namedOne ? 2.0f : 6.0f;
            return &definition;
        }
        // Index 9 is DMD1, the depth that belongs to the DMS1 selector.
        if (index == 9) {
            definition.defaultValue = namedOne ? 100.0f : 0.0f;
            return &definition;
        }
    }
    // Narrows the range to the two entries of kFreeGateNames, the list getParameterOptions gives
    // under the same switch. The two must change together.
    if (index == 1 && freeGateRestart) {
        definition.minimum = 0.0f;
        definition.maximum = 1.0f;
        definition.defaultValue = 0.0f;
    }
    return &definition;
}

int AM_Lfo::getParameterOptions(int index, const FixedString32** names)
{
    const FixedString32* list = nullptr;
    int count = 0;
    switch (index) {
    case 0:
        list = LfoRateNames.data();
        count = static_cast<int>(LfoRateNames.size());
        break;
    case 1:
        // Tested first, so the free/gate pair overrides the layout's own names in every layout.
        if (freeGateRestart) {
            list = kFreeGateNames.data();
            count = static_cast<int>(kFreeGateNames.size());
        } else if (extendedParameters || fourOutputs) {
            list = kRestartNames.data();
            count = static_cast<int>(kRestartNames.size());
        } else {
            list = BarCountNames.data();
            count = static_cast<int>(BarCountNames.size());
        }
        break;
    case 2:
        // With four outputs index 2 is Symmetry, a real value without names, and the count stays
        // 0.
        if (!fourOutputs) {
            list = kWaveformNames.data();
            count = static_cast<int>(kWaveformNames.size());
        }
        break;
    case 5:
        list = kPolarityNames.data();
        count = static_cast<int>(kPolarityNames.size());
        break;
    default:
        break;
    }
    // names may be null when only the count is wanted. For a parameter without names the caller's
    // pointer is left as it was.
    if (count != 0 && names != nullptr)
        *names = list;
    return count;
}

void* AM_Lfo::getParameterValuePointer(int index)
{
    // The meter is a module member, not a word of the record, so it can be answered before the
    // data is assigned.
    if (index == 4)
        return &meterValue;
    AM_LfoGlobalRecord* g = ownGlobalRecord();
    if (g == nullptr)
        return nullptr;
    // These are parameter indices, not word positions in the record: Delay is index 7 but word 9.
    // The set in use is not checked, so 7 to 12 give an address in the basic set too.
    switch (index) {
    case 0: return &g->sync;
    case 1: return &g->restartMode;
    case 2: return fourOutputs ? static_cast<void*>(&g->symmetry) : static_cast<void*>(&g->waveform);
    case 3: return &g->phaseOffset;
    case 5: return &g->polarity;
    case 6: return &g->swing;
    case 7: return &g->delay;
    case 8: return &g->depthModSource;
    case 9: return &g->depthModDepth;
    case 10: return &g->rate;
    case 11: return &g->freqModSource;
    case 12: return &g->freqModDepth;
    default: return nullptr;
    }
}

// The process mode counts only in the one-output layout. There, any value other than 1 or 2,
// including the initial 0, selects the block-rate routine.
AM_ProcessRoutine AM_Lfo::getProcessRoutine(EngineData*)
{
    if (fourOutputs)
        return &AM_Lfo::processFourOutputs;
    if (processMode == 1)
        return &AM_Lfo::processPerStep;
    if (processMode == 2)
        return &AM_Lfo::processFourStep;
    return &AM_Lfo::processBlockRate;
}

void AM_Lfo::resetState()
{
    for (int v = 0; v < replicationCount; ++v) {
        AM_LfoVoiceRecord* voice = voiceRecord(v);
        // Within the replication count a null record means that no voice data is assigned, so the
        // remaining voices have none either.
        if (voice == nullptr)
            return;
        voice->phase = 0.0;
        voice->barCount = 0;
        // Both draws advance the generator that random() selects, which is the owner's when there
        // is one. Changing the number of draws therefore shifts the values that later draws from
        // it receive.
        voice->random[0] = drawBipolar();
        voice->random[1] = drawBipolar();
        voice->gateState = 0;
        // A zeroed record would read as a symmetry of 0 held until the first
        // cycle ends; after a reset no symmetry is held.
        voice->symmetryLatch = -1.0f;
    }
}

// Unlike resetState this clears the whole record, including fade level, age and shared rows, and
// draws nothing, so the random values are 0 afterwards.
void AM_Lfo::clearRunningState()
{
    for (int v = 0; v < replicationCount; ++v) {
        AM_LfoVoiceRecord* voice = voiceRecord(v);
        // Leaves only the loop, so the module's own state below is cleared even without voice
        // data.
        if (voice == nullptr)
            break;
        *voice = AM_LfoVoiceRecord{};
        voice->symmetryLatch = -1.0f;
    }
    lastGateRise = kNoGateRise;
    sharedComputedUntil = 0;
}

void AM_Lfo::describeModSource(int index, AM_ModOutputInfo* info)
{
    if (info == nullptr)
        return;
    if (fourOutputs) {
        // An index outside 0 to 3 falls back to the first suffix, which keeps the array access in
        // range.
        const char* suffix = kSourceSuffixes[index >= 0 && index < 4 ? index : 0];
        printFormatted(info->name, "%s %s", getShortName(), suffix);
        // Assigned rather than or-ed, which drops whatever the caller left in kind before the
        // common bits are added below.
        info->kind = kDefaultModOutputKind;
    } else {
        AM_AudioObject::describeModSource(index, info);
    }
    // The first source of the extended set (the triangle) is the marked one.
    constexpr uint32_t kind = AM_ParamFlagDefaultSourceKind(8) | AM_ModSourceBipolar | AM_ModSourceAllowed;
    info->kind |= (index == 0 && extendedParameters) ? kind | AM_ParamFlagDefaultMarkedSource : kind;
    info->valid = 1;
}

// The routines read the configuration from the record they are handed, so a setter called after
// this has no effect on the copied values until initData runs again.
void AM_Lfo::initData(EngineData*)
{
    AM_LfoGlobalRecord* g = ownGlobalRecord();
    if (g == nullptr)
        return;
    g->outputRow = getFirstModBuffer();
    g->extended = extendedParameters ? 1 : 0;
    g->fourOutputs = fourOutputs ? 1 : 0;
    g->fadeCurve = fadeCurve;
    g->fadeTimeScale = fadeTimeScale;
    g->delayTimeScale = delayTimeScale;
    // The cast drops the fraction: 2.9 becomes 2.
    g->fadeTimeLinear = static_cast<int32_t>(fadeTimeLinear);
}

double AM_Lfo::cycleIncrement(int sync, float rateExponent, double secondsPerSample, double tempo,
                              double scale) noexcept
{
    // Beyond +-64 octaves the fast exponential leaves its range; the clamp below
    // holds the result anyway. A NaN (a broken modulation row) counts as 0.
    if (!(rateExponent >= -kMaxRateOctaves && rateExponent <= kMaxRateOctaves))
        rateExponent = rateExponent > kMaxRateOctaves ? kMaxRateOctaves
                                                      : (rateExponent < -kMaxRateOctaves ? -kMaxRateOctaves : 0.0f);
    // The factor 4 turns samples into control steps. At 48 kHz, scale 1 and exponent 0, Sync -2
    // gives 1.0 * 4 / 48000, about 0.000083 cycles per step. A division of one cycle per beat at
    // tempo 120 gives twice that. The seconds rates ignore the tempo.
    const double base = sync >= 0 ? AM_syncDivisionRate(sync) * 4.0 * secondsPerSample * tempo / 60.0
                                  : secondsRate(sync) * 4.0 * secondsPerSample;
    const double increment = base * scale * static_cast<double>(fastExp2(rateExponent));
    if (!(increment > 0.0))
        return 0.0; // also a NaN from a broken tempo
    // The limit applies after scale, so a block-rate call, too, moves at most 0.1 of a cycle. An
    // infinite product also ends here.
    return increment < kMaxIncrement ? increment : kMaxIncrement;
}

// Returned by reference, because a draw has to advance the generator itself and not a copy.
AM_InstanceRandom& AM_Lfo::random()
{
    return owner != nullptr ? owner->getInstanceRandom() : ownRandom;
}

float AM_Lfo::drawUnit()
{
    return random().next();
}

float AM_Lfo::drawBipolar()
{
    const float unit = random().next();
    // Maps [0, 1) onto [-1, 1): 0 becomes -1 and 0.75 becomes 0.5.
    return (unit + unit) - 1.0f;
}
