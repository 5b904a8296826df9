/*
 * Describes the rows of one lag pair and maps each value row to its slot in the oscillator's
 * parameter block, indexed by instance; the base class gets the row count, label format and
 * instance limit through the constructor.
 */
#include "product/Vindrel_Lag.h"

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
    : Vindrel_OscLane(moduleOwner, name, oscillatorModule, instanceIndex, kParameters, "Lag %d", kLabel, kInstances)
{
}

bool Vindrel_Lag::isSourceRow(int index) const
{
    return index == kInput || index == kInput2;
}

const ParamDef* Vindrel_Lag::getParameterInfo(int index)
{
    // Bounded by kTableRows, not kParameters, so row 4, the label, can still be described although
    // the base is given a count of 4.
    if (index < 0 || index >= kTableRows)
        return nullptr;
    return &copyRow(parameterTable()[static_cast<std::size_t>(index)], index);
}

void* Vindrel_Lag::valueSlot(Vindrel_OscParams& p, int index) const
{
    // Instance 1 with kRelease yields lagTimes[1][1]; the label has no slot in the block and gives
    // null.
    const int n = getInstance();
    switch (index) {
    case kInput: return &p.lagInputs[n][0];
    case kInput2: return &p.lagInputs[n][1];
    case kAttack: return &p.lagTimes[n][0];
    case kRelease: return &p.lagTimes[n][1];
    default: return nullptr;
    }
}
