#include "product/Vindrel_Filter.h"

#include "ObjectLibrary/AM_FormattedText.h"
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
    : AM_AudioObject(moduleOwner, name), oscillator(oscillatorModule), instance(instanceIndex)
{
    setParameterCount(kParameters);
    printFormatted(label, "Filter %d", instance + 1);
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
    definition = parameterTable()[static_cast<std::size_t>(index)];
    if (isSourceRow(index)) {
        if (oscillator != nullptr)
            oscillator->describeSourceSelector(definition, index);
    } else if (index == kFmSource1 || index == kFmSource2) {
        definition.index = index;
        definition.maximum = 0.0f;
        definition.flags = AM_ParamFlagPublic | AM_ParamFlagSourceSelector;
    } else if (index == kCutoff && instance == 1) {
        definition.minimum = -definition.maximum;
        definition.defaultValue = 0.0f;
    }
    return &definition;
}

int Vindrel_Filter::getParameterOptions(int index, const FixedString32** names)
{
    if (isSourceRow(index) && oscillator != nullptr)
        return oscillator->getSourceOptions(names);
    return 0;
}

void* Vindrel_Filter::getParameterValuePointer(int index)
{
    if (index == kLabel)
        return label;
    Vindrel_OscParams* p = oscillator != nullptr ? oscillator->getParams() : nullptr;
    if (p == nullptr || instance < 0 || instance >= kInstances)
        return nullptr;
    switch (index) {
    case kInput: return &p->filterInput[instance];
    case kInputB: return &p->filterInputB[instance];
    case kInputGain: return &p->filterInputGain[instance];
    case kCutoff: return &p->cutoff[instance];
    case kFmSource1: return &p->filterFmSource1[instance];
    case kFmDepth1: return &p->filterFmDepth1[instance];
    case kFmSource2: return &p->filterFmSource2[instance];
    case kFmDepth2: return &p->filterFmDepth2[instance];
    case kKeyFollow: return &p->keyFollow[instance];
    case kResonance: return &p->resonance[instance];
    case kResonanceSource: return &p->resonanceSource[instance];
    case kDcBlock: return &p->dcBlock[instance];
    case kResonanceDepth: return &p->resonanceDepth[instance];
    default: return nullptr;
    }
}

bool Vindrel_Filter::triggerParameter(int index, float)
{
    if (index != kLabel)
        return false;
    printFormatted(label, "Filter %d", instance + 1);
    return true;
}
