#include "product/Vindrel_Lag.h"

#include "ObjectLibrary/AM_FormattedText.h"
#include "product/Vindrel_Osc.h"

#include <array>

namespace {

const std::array<ParamDef, Vindrel_Lag::kTableRows>& parameterTable()
{
    static const std::array<ParamDef, Vindrel_Lag::kTableRows> table = {
        makeParamRow("Input", "Input", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic),
        makeParamRow("Input2", "Input2", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic),
        makeParamRow("Attack", "Attack", AM_ParamTypeReal, 0, 10, 0, AM_ParamFlagsKnob),
        makeParamRow("Release", "Release", AM_ParamTypeReal, 0, 10, 0, AM_ParamFlagsKnob),
        makeParamRow("Label", "Label", AM_ParamTypeText, 0, 32, 0, AM_ParamFlagEditorOnly3),
    };
    return table;
}

} // namespace

Vindrel_Lag::Vindrel_Lag(AM_AudioOwner* moduleOwner, const char* name, Vindrel_Osc* oscillatorModule,
                         int instanceIndex)
    : AM_AudioObject(moduleOwner, name), oscillator(oscillatorModule), instance(instanceIndex)
{
    setParameterCount(kParameters);
    printFormatted(label, "Lag %d", instance + 1);
}

const ParamDef* Vindrel_Lag::getParameterInfo(int index)
{
    if (index < 0 || index >= kTableRows)
        return nullptr;
    definition = parameterTable()[static_cast<std::size_t>(index)];
    if ((index == kInput || index == kInput2) && oscillator != nullptr)
        oscillator->describeSourceSelector(definition, index);
    return &definition;
}

int Vindrel_Lag::getParameterOptions(int index, const FixedString32** names)
{
    if ((index == kInput || index == kInput2) && oscillator != nullptr)
        return oscillator->getSourceOptions(names);
    return 0;
}

void* Vindrel_Lag::getParameterValuePointer(int index)
{
    if (index == kLabel)
        return label;
    Vindrel_OscParams* p = oscillator != nullptr ? oscillator->getParams() : nullptr;
    if (p == nullptr || instance < 0 || instance >= kInstances)
        return nullptr;
    switch (index) {
    case kInput: return &p->lagInputs[instance][0];
    case kInput2: return &p->lagInputs[instance][1];
    case kAttack: return &p->lagTimes[instance][0];
    case kRelease: return &p->lagTimes[instance][1];
    default: return nullptr;
    }
}

bool Vindrel_Lag::triggerParameter(int index, float)
{
    if (index != kLabel)
        return false;
    printFormatted(label, "Lag %d", instance + 1);
    return true;
}
