/*
 * Presents one oscillator lane as a module with its own 25 rows, while the values stay in the
 * oscillator's shared parameter block. Row descriptions come from a static table and are completed
 * per call in a member buffer, value names come from constant lists, and value pointers select
 * this lane's element. Source rows are passed on to the oscillator, which knows how many sources
 * there are. After a patch is applied, an old revision can have its phase modulation depth halved.
 * The oscillator pointer may be null, and each use of it is guarded.
 */
#include "product/Vindrel_ModOsc.h"

#include "ObjectLibrary/AM_FormattedText.h"
#include "product/Vindrel_Osc.h"

#include <array>
#include <cmath>

namespace {

// Row i describes the parameter with enum value i, so the order here must follow Param. The five
// source rows stand with a maximum of 0, which getParameterInfo replaces in its copy by the
// oscillator's last source number.
const std::array<ParamDef, Vindrel_ModOsc::kParameters>& parameterTable()
{
    static const std::array<ParamDef, Vindrel_ModOsc::kParameters> table = {
        makeParamRow("TMode", "TuneModus", AM_ParamTypeInteger, 0, 4, 0, 0),
        makeParamRow("Tune", "Tune", AM_ParamTypeReal, 0, 24, 0, AM_ParamFlagsKnob),
        makeParamRow("FineTy", "FineTuneType", AM_ParamTypeInteger, 0, 3, 0, 0),
        makeParamRow("Fine", "FineTune", AM_ParamTypeReal, -50, 50, 0, AM_ParamFlagsKnob),
        makeParamRow("Phase", "Phase", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob),
        makeParamRow("Reset", "PhaseReset", AM_ParamTypeInteger, 0, 2, 1, 0),
        makeParamRow("PMSrc", "PhaseModSrc", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic),
        makeParamRow("PMDpt", "PhaseModDepth", AM_ParamTypeReal, -100, 100, 0, AM_ParamFlagsKnob),
        makeParamRow("PMRes", "PhaseModRes", AM_ParamTypeInteger, 0, 6, 2, AM_ParamFlagPublic),
        makeParamRow("FMSrc", "FreqModSrc", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic),
        makeParamRow("FMDpt", "FreqModDepth", AM_ParamTypeReal, -50, 50, 0, AM_ParamFlagsKnob),
        makeParamRow("FMRes", "FreqModRes", AM_ParamTypeInteger, 0, 2, 2, AM_ParamFlagPublic),
        makeParamRow("Vol", "Volume", AM_ParamTypeReal, 0, 100, 50, AM_ParamFlagsKnob),
        makeParamRow("VMSc", "VolumeModSrc", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic),
        makeParamRow("VMDpt", "VolumeModDepth", AM_ParamTypeReal, -100, 100, 0, AM_ParamFlagsKnob),
        makeParamRow("PDWv1", "PDWave1", AM_ParamTypeInteger, 0, 7, 0, 0),
        makeParamRow("PDWv2", "PDWave2", AM_ParamTypeInteger, 0, 8, 0, 0),
        makeParamRow("PDVal", "PDValue", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob),
        makeParamRow("PDSrc", "PDModSrc", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic),
        makeParamRow("PDDpt", "PDModDepth", AM_ParamTypeReal, -100, 100, 0, AM_ParamFlagsKnob),
        makeParamRow("FType", "FractalType", AM_ParamTypeInteger, 0, 3, 0, 0),
        makeParamRow("FVal", "FractalValue", AM_ParamTypeReal, 0, 5, 0, AM_ParamFlagsKnob),
        makeParamRow("FSrc", "FractalModSrc", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic),
        makeParamRow("FDpt", "FractalModDepth", AM_ParamTypeReal, -5, 5, 0, AM_ParamFlagsKnob),
        makeParamRow("Label", "Label", AM_ParamTypeText, 0, 32, 0, AM_ParamFlagEditorOnly3),
    };
    return table;
}

// The tune-mode list also stores "Clocked" and the fine-type list "Multiply"
// for the last value of each range; the queries report the named ones before them.
constexpr FixedString32 kTuneModeNames[5] = {makeFixedString32("Semitone"), makeFixedString32("Overtone"),
                                             makeFixedString32("Undertone"), makeFixedString32("Hertz"),
                                             makeFixedString32("Clocked")};
constexpr FixedString32 kFineTypeNames[4] = {makeFixedString32("Cents"), makeFixedString32("5 Hertz"),
                                             makeFixedString32("Beats"), makeFixedString32("Multiply")};
constexpr FixedString32 kPhaseResetNames[3] = {makeFixedString32("random"), makeFixedString32("gate"),
                                               makeFixedString32("catch")};
constexpr FixedString32 kPmResolutionNames[7] = {
    makeFixedString32("PM fine"),  makeFixedString32("PM medium"), makeFixedString32("PM coarse"),
    makeFixedString32("lin 100Hz"), makeFixedString32("lin 1kHz"), makeFixedString32("rel fine"),
    makeFixedString32("rel coarse")};
constexpr FixedString32 kFmResolutionNames[3] = {makeFixedString32("Cents"), makeFixedString32("5 Semi"),
                                                 makeFixedString32("50 Semi")};
// Index 0, "Same", belongs to PDWave2 alone; PDWave1 uses the list from index 1. Stored value 1
// thus means "Square" for PDWave1 but "Saw" for PDWave2.
constexpr FixedString32 kPdWaveNames[9] = {
    makeFixedString32("Same"),    makeFixedString32("Saw"),   makeFixedString32("Square"),
    makeFixedString32("Impulse"), makeFixedString32("2Pulse"), makeFixedString32("HalfSaw"),
    makeFixedString32("Res I"),   makeFixedString32("Res II"), makeFixedString32("Res III")};
constexpr FixedString32 kFractalTypeNames[4] = {makeFixedString32("off"), makeFixedString32("Saw"),
                                                makeFixedString32("Tri"), makeFixedString32("Max")};

// These two numbers are positions in kPmResolutionNames and have to move with "lin 100Hz" and "lin
// 1kHz".
constexpr int kPmLinear100Hz = 3;
constexpr int kPmLinear1kHz = 4;

bool isSourceRow(int index)
{
    return index == Vindrel_ModOsc::kPmSource || index == Vindrel_ModOsc::kFmSource ||
           index == Vindrel_ModOsc::kVolumeSource || index == Vindrel_ModOsc::kPdSource ||
           index == Vindrel_ModOsc::kFractalSource;
}

} // namespace

// The index is taken as it comes; getParameterValuePointer does the range check. Index 0 gives the
// label "OSC 1".
Vindrel_ModOsc::Vindrel_ModOsc(AM_AudioOwner* moduleOwner, const char* name, Vindrel_Osc* oscillatorModule,
                               int index)
    : AM_AudioObject(moduleOwner, name), oscillator(oscillatorModule), oscillatorIndex(index)
{
    setParameterCount(kParameters);
    setChannelCount(2);
    addFlags(AM_AudioFlagViewViaParent);
    printFormatted(label, "OSC %d", oscillatorIndex + 1);
}

void Vindrel_ModOsc::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    AM_AudioObject::handleMessage(sender, type, value, data);
    if (type == AM_MsgPatchApplied)
        convertRevision(value);
}

// Works when revision, resolution and quality all fit, and otherwise leaves the patch as loaded.
// Revision 2402 with resolution 4, quality 0 and depth 40 ends with depth 20; revision 2403, or 0
// and below, changes nothing.
void Vindrel_ModOsc::convertRevision(int32_t revision)
{
    if (revision < 1 || revision > kLastConvertedRevision || oscillator == nullptr)
        return;
    // The value arrives as a float; adding 0.5 before the cast rounds it, so 2.9999 still counts
    // as 3.
    const int resolution = static_cast<int>(getOwnerParameter(kPmResolution) + 0.5f);
    if (resolution != kPmLinear100Hz && resolution != kPmLinear1kHz)
        return;
    const int quality = static_cast<int>(oscillator->getOwnerParameter(Vindrel_Osc::kQuality));
    if (quality > 0)
        return;
    setOwnerParameter(kPmDepth, true, getOwnerParameter(kPmDepth) * 0.5f);
}

// The returned pointer refers to the one member buffer. The next call overwrites it, so a caller
// that needs two rows at once must copy the first.
const ParamDef* Vindrel_ModOsc::getParameterInfo(int index)
{
    if (index < 0 || index >= kParameters)
        return nullptr;
    definition = parameterTable()[static_cast<std::size_t>(index)];
    // Without an oscillator a source row goes out with the table's maximum of 0, which leaves 0 as
    // its one value.
    if (isSourceRow(index) && oscillator != nullptr)
        oscillator->describeSourceSelector(definition, index);
    return &definition;
}

// When this returns 0, for a row without names or for a source row without an oscillator, *names
// is left as it was. The count therefore has to be tested before the list is used.
int Vindrel_ModOsc::getParameterOptions(int index, const FixedString32** names)
{
    if (isSourceRow(index))
        return oscillator != nullptr ? oscillator->getSourceOptions(names) : 0;
    const FixedString32* list = nullptr;
    int count = 0;
    switch (index) {
    case kTuneMode: list = kTuneModeNames; count = 4; break;
    case kFineType: list = kFineTypeNames; count = 3; break;
    case kPhaseReset: list = kPhaseResetNames; count = 3; break;
    case kPmResolution: list = kPmResolutionNames; count = 7; break;
    case kFmResolution: list = kFmResolutionNames; count = 3; break;
    case kPdWave1: list = kPdWaveNames + 1; count = 8; break;
    case kPdWave2: list = kPdWaveNames; count = 9; break;
    case kFractalType: list = kFractalTypeNames; count = 4; break;
    default: return 0;
    }
    if (names != nullptr)
        *names = list;
    return count;
}

void* Vindrel_ModOsc::getParameterValuePointer(int index)
{
    // The text lives in this module, so the label has an address even without an oscillator or
    // with an index outside the lanes.
    if (index == kLabel)
        return label;
    Vindrel_OscParams* p = oscillator != nullptr ? oscillator->getParams() : nullptr;
    // The lane indexes the arrays below without another test, so anything outside 0 to 3 has to
    // stop here.
    if (p == nullptr || oscillatorIndex < 0 || oscillatorIndex >= kLanes)
        return nullptr;
    const int lane = oscillatorIndex;
    switch (index) {
    case kTuneMode: return &p->tuneMode[lane];
    case kTune: return &p->tune[lane];
    case kFineType: return &p->fineType[lane];
    case kFine: return &p->fine[lane];
    case kPhase: return &p->phase[lane];
    case kPhaseReset: return &p->phaseReset[lane];
    case kPmSource: return &p->pmSource[lane];
    case kPmDepth: return &p->pmDepth[lane];
    case kPmResolution: return &p->pmResolution[lane];
    case kFmSource: return &p->fmSource[lane];
    case kFmDepth: return &p->fmDepth[lane];
    case kFmResolution: return &p->fmResolution[lane];
    case kVolume: return &p->volume[lane];
    case kVolumeSource: return &p->volumeSource[lane];
    case kVolumeDepth: return &p->volumeModDepth[lane];
    case kPdWave1: return &p->pdWave1[lane];
    case kPdWave2: return &p->pdWave2[lane];
    case kPdValue: return &p->pdValue[lane];
    case kPdSource: return &p->pdSource[lane];
    case kPdDepth: return &p->pdDepth[lane];
    case kFractalType: return &p->fractalType[lane];
    case kFractalValue: return &p->fractalValue[lane];
    case kFractalSource: return &p->fractalSource[lane];
    case kFractalDepth: return &p->fractalDepth[lane];
    default: return nullptr;
    }
}

// Repeats the constructor's format; the two must stay alike if a label left out of a patch is to
// read like that of a new module.
bool Vindrel_ModOsc::triggerParameter(int index, float)
{
    if (index != kLabel)
        return false;
    printFormatted(label, "OSC %d", oscillatorIndex + 1);
    return true;
}
