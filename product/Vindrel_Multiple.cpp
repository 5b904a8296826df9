#include "product/Vindrel_Multiple.h"

#include "ObjectLibrary/AM_FormattedText.h"
#include "product/Vindrel_Osc.h"

#include <array>

namespace {

const std::array<ParamDef, Vindrel_Multiple::kParameters>& parameterTable()
{
    // The inputs carry no flags here; the product makes them automatable
    // when it adjusts the catalogue.
    static const std::array<ParamDef, Vindrel_Multiple::kParameters> table = {
        makeParamRow("In1A", "Input1", AM_ParamTypeInteger, 0, 0, 0, 0),
        makeParamRow("In1B", "Input2", AM_ParamTypeInteger, 0, 0, 0, 0),
        makeParamRow("InRM", "InputRM", AM_ParamTypeInteger, 0, 0, 0, 0),
        makeParamRow("In2A", "Input3", AM_ParamTypeInteger, 0, 0, 0, 0),
        makeParamRow("In2B", "Input4", AM_ParamTypeInteger, 0, 0, 0, 0),
        makeParamRow("Gain12", "Gain12", AM_ParamTypeReal, 0, 100, 100, AM_ParamFlagsKnob),
        makeParamRow("Gain34", "Gain34", AM_ParamTypeReal, 0, 100, 100, AM_ParamFlagsKnob),
        makeParamRow("Label", "Label", AM_ParamTypeText, 0, 32, 0, AM_ParamFlagEditorOnly3),
    };
    return table;
}

} // namespace

Vindrel_Multiple::Vindrel_Multiple(AM_AudioOwner* moduleOwner, const char* name, Vindrel_Osc* oscillatorModule,
                                   int instanceIndex)
    : AM_AudioObject(moduleOwner, name), oscillator(oscillatorModule), instance(instanceIndex)
{
    setParameterCount(kParameters);
    printFormatted(label, "Multiple %d", instance + 1);
}

const ParamDef* Vindrel_Multiple::getParameterInfo(int index)
{
    if (index < 0 || index >= kParameters)
        return nullptr;
    if (index >= kGain12)
        return &parameterTable()[static_cast<std::size_t>(index)];
    definition = parameterTable()[static_cast<std::size_t>(index)];
    if (oscillator != nullptr)
        oscillator->describeSourceSelector(definition, index);
    return &definition;
}

int Vindrel_Multiple::getParameterOptions(int index, const FixedString32** names)
{
    if (index >= kIn1A && index <= kIn2B && oscillator != nullptr)
        return oscillator->getSourceOptions(names);
    return 0;
}

void* Vindrel_Multiple::getParameterValuePointer(int index)
{
    if (index == kLabel)
        return label;
    Vindrel_OscParams* p = oscillator != nullptr ? oscillator->getParams() : nullptr;
    if (p == nullptr || instance < 0 || instance >= kInstances)
        return nullptr;
    switch (index) {
    case kIn1A: return &p->in1A[instance];
    case kIn1B: return &p->in1B[instance];
    case kInRM: return &p->inRM[instance];
    case kIn2A: return &p->in2A[instance];
    case kIn2B: return &p->in2B[instance];
    case kGain12: return &p->gain12[instance];
    case kGain34: return &p->gain34[instance];
    default: return nullptr;
    }
}

bool Vindrel_Multiple::triggerParameter(int index, float)
{
    if (index != kLabel)
        return false;
    printFormatted(label, "Multiple %d", instance + 1);
    return true;
}
