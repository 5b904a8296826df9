#include "product/Vindrel_OscLane.h"

#include "ObjectLibrary/AM_FormattedText.h"
#include "product/Vindrel_Osc.h"

Vindrel_OscLane::Vindrel_OscLane(AM_AudioOwner* moduleOwner, const char* name, Vindrel_Osc* oscillatorModule,
                                 int instanceIndex, int parameters, const char* format, int labelIndex,
                                 int slots)
    : AM_AudioObject(moduleOwner, name), oscillator(oscillatorModule), instance(instanceIndex),
      labelRow(labelIndex), instances(slots), labelFormat(format)
{
    setParameterCount(parameters);
    formatLabel();
}

void Vindrel_OscLane::formatLabel()
{
    printFormatted(label, labelFormat, instance + 1);
}

ParamDef& Vindrel_OscLane::copyRow(const ParamDef& row, int index)
{
    definition = row;
    if (isSourceRow(index) && oscillator != nullptr)
        oscillator->describeSourceSelector(definition, index);
    return definition;
}

int Vindrel_OscLane::getParameterOptions(int index, const FixedString32** names)
{
    if (isSourceRow(index) && oscillator != nullptr)
        return oscillator->getSourceOptions(names);
    return 0;
}

void* Vindrel_OscLane::getParameterValuePointer(int index)
{
    if (index == labelRow)
        return label;
    Vindrel_OscParams* p = oscillator != nullptr ? oscillator->getParams() : nullptr;
    if (p == nullptr || instance < 0 || instance >= instances)
        return nullptr;
    return valueSlot(*p, index);
}

bool Vindrel_OscLane::triggerParameter(int index, float)
{
    if (index != labelRow)
        return false;
    formatLabel();
    return true;
}
