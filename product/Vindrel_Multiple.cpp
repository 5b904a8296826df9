/*
 * Describes one mixer lane and maps its rows to the slots of its instance in the oscillator's
 * parameter block. Input rows need a maximum that depends on the oscillator and so go out as
 * adjusted copies, while gain and label rows go out as the table's own entries.
 */
#include "product/Vindrel_Multiple.h"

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
    : Vindrel_OscLane(moduleOwner, name, oscillatorModule, instanceIndex, kParameters, "Multiple %d", kLabel,
                      kInstances)
{
}

// A range test, so the five inputs must stay next to each other in Param, from kIn1A to kIn2B.
bool Vindrel_Multiple::isSourceRow(int index) const
{
    return index >= kIn1A && index <= kIn2B;
}

const ParamDef* Vindrel_Multiple::getParameterInfo(int index)
{
    if (index < 0 || index >= kParameters)
        return nullptr;
    const ParamDef& row = parameterTable()[static_cast<std::size_t>(index)];
    // A pointer to a gain or label row stays valid and unchanged; one to an input row refers to a
    // buffer that later input queries reuse.
    return isSourceRow(index) ? &copyRow(row, index) : &row;
}

void* Vindrel_Multiple::valueSlot(Vindrel_OscParams& p, int index) const
{
    // The label has no slot here and yields null.
    const int n = getInstance();
    switch (index) {
    case kIn1A: return &p.in1A[n];
    case kIn1B: return &p.in1B[n];
    case kInRM: return &p.inRM[n];
    case kIn2A: return &p.in2A[n];
    case kIn2B: return &p.in2B[n];
    case kGain12: return &p.gain12[n];
    case kGain34: return &p.gain34[n];
    default: return nullptr;
    }
}
