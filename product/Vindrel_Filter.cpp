#include "product/Vindrel_Filter.h"

#include "product/Vindrel_Osc.h"

#include <cstring>
#include <array>

namespace {

/// The selector's companion depth (a short name of the same module), which
/// the editor's modulation table shows beside it.
ParamDef withDepth(ParamDef def, const char* depthName)
{
    std::memset(def.linkedName, 0, sizeof def.linkedName);
    std::strncpy(def.linkedName, depthName, sizeof def.linkedName - 1);
    return def;
}

const std::array<ParamDef, Vindrel_Filter::kParameters>& parameterTable()
{
    static const std::array<ParamDef, Vindrel_Filter::kParameters> table = {
        makeParamRow("FMSrc", "Input", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic),
        makeParamRow("FBSrc", "InputB", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic),
        makeParamRow("FMDpt", "InputGain", AM_ParamTypeReal, -48, 48, 0, AM_ParamFlagsKnob),
        makeParamRow("Cutoff", "Cutoff", AM_ParamTypeReal, 0, 150, 150, AM_ParamFlagsKnob),
        withDepth(makeParamRow("FMSrc1", "FreqModSrc1", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic), "FMDpt1"),
        makeParamRow("FMDpt1", "FreqModDepth1", AM_ParamTypeReal, -150, 150, 0, AM_ParamFlagsKnob),
        withDepth(makeParamRow("FMSrc2", "FreqModSrc2", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic), "FMDpt2"),
        makeParamRow("FMDpt2", "FreqModDepth2", AM_ParamTypeReal, -150, 150, 0, AM_ParamFlagsKnob),
        makeParamRow("KeyFol", "KeyFollow", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob),
        makeParamRow("Res", "Resonance", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob),
        withDepth(makeParamRow("ResSrc", "ResCVSrc", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic), "ResDpt"),
        makeParamRow("DCBlk", "DCBlock", AM_ParamTypeInteger, 0, 1, 0, AM_ParamFlagPublic),
        makeParamRow("Label", "Label", AM_ParamTypeText, 0, 32, 0, AM_ParamFlagEditorOnly3),
        makeParamRow("ResDpt", "ResModDepth", AM_ParamTypeReal, -100, 100, 0, AM_ParamFlagsKnob),
    };
    return table;
}

} // namespace

Vindrel_Filter::Vindrel_Filter(AM_AudioOwner* moduleOwner, const char* name, Vindrel_Osc* oscillatorModule,
                               int instanceIndex)
    : Vindrel_OscLane(moduleOwner, name, oscillatorModule, instanceIndex, kParameters, "Filter %d", kLabel,
                      kInstances)
{
}

bool Vindrel_Filter::isSourceRow(int index) const
{
    if (index == kInput || index == kInputB || index == kResonanceSource)
        return true;
    return (index == kFmSource1 || index == kFmSource2) && rowSelectors == 0;
}

const ParamDef* Vindrel_Filter::getParameterInfo(int index)
{
    if (index < 0 || index >= kParameters)
        return nullptr;
    ParamDef& def = copyRow(parameterTable()[static_cast<std::size_t>(index)], index);
    if (isSourceRow(index))
        return &def;
    if (index == kFmSource1 || index == kFmSource2) {
        def.index = index;
        def.maximum = 0.0f;
        def.flags = AM_ParamFlagPublic | AM_ParamFlagSourceSelector;
    } else if (index == kCutoff && getInstance() == 1) {
        def.minimum = -def.maximum;
        def.defaultValue = 0.0f;
    }
    return &def;
}

void* Vindrel_Filter::valueSlot(Vindrel_OscParams& p, int index) const
{
    const int n = getInstance();
    switch (index) {
    case kInput: return &p.filterInput[n];
    case kInputB: return &p.filterInputB[n];
    case kInputGain: return &p.filterInputGain[n];
    case kCutoff: return &p.cutoff[n];
    case kFmSource1: return &p.filterFmSource1[n];
    case kFmDepth1: return &p.filterFmDepth1[n];
    case kFmSource2: return &p.filterFmSource2[n];
    case kFmDepth2: return &p.filterFmDepth2[n];
    case kKeyFollow: return &p.keyFollow[n];
    case kResonance: return &p.resonance[n];
    case kResonanceSource: return &p.resonanceSource[n];
    case kDcBlock: return &p.dcBlock[n];
    case kResonanceDepth: return &p.resonanceDepth[n];
    default: return nullptr;
    }
}
