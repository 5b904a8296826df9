/*
 * Serves reads and writes of parameters, module facts and catalogue counts for the parameter
 * keyword manager. Nothing resolved is kept between calls: each access works out its target again
 * from the current index values. Parameter reads and writes go through resolveRecord, which asks
 * the derived class's resolveIndex for a catalogue index and fetches that record from the host. A
 * target that cannot be resolved reads as 0, and a write to it does nothing.
 */
#include "AudioModulesFrame/AM_ParamProperty.h"

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ScriptParamHost.h"

#include <cmath>

namespace {

// Flag bits the named parameter kind refuses beyond the script-wide ones.
constexpr uint32_t kNamedWriteRefused = 0x10008500u;
// Flag bits the index kind refuses beyond the script-wide ones.
constexpr uint32_t kIndexWriteRefused = 0x100u | 0x400u;
// Source rule bit that keeps a parameter from script writes.
constexpr int32_t kSourceRuleNoScriptWrite = 0x10;

// Compares only the lowest byte of the type, so declared data types are caught too: 260 is 0x104
// and 1540 is 0x604, and both reduce to 4.
bool isWritableType(const ParamDef& record)
{
    const int32_t type = record.kind();
    return type != AM_ParamTypeMeter && type != AM_ParamTypeData;
}

} // namespace

// Only the lone -1 list takes indexA as a module index counted from 0. With the family {4, 7, 9},
// indexA 2 gives member 1 and so module 7, while 0 and 1 both give module 4; indexA 4 gives member
// 3, past the end, and the result is -1.
int32_t AM_selectModule(AM_ScriptParamHost* host, const int32_t* modules, int32_t moduleCount, int32_t indexA)
{
    if (!host || moduleCount < 1)
        return -1;
    if (moduleCount == 1 && modules[0] == -1) {
        if (indexA < 0 || indexA >= host->getModuleCount())
            return -1;
        return host->getModule(indexA) ? indexA : -1;
    }
    const int32_t member = indexA > 1 ? indexA - 1 : 0;
    if (member >= moduleCount || member >= AM_AnyParamProperty::kMaxModules)
        return -1;
    const int32_t module = modules[member];
    return host->getModule(module) ? module : -1;
}

// --- shared reads of the parameter kinds ------------------------------------------

const ParamDef* AM_ParameterPropertyBase::resolveRecord()
{
    // Has to come before resolveIndex, because AM_ParamProperty's override uses host untested.
    if (!host)
        return nullptr;
    const int32_t index = resolveIndex();
    if (index < 0 || index >= host->getCatalogueSize())
        return nullptr;
    return host->getCatalogueEntry(index);
}

// Each property kind must be a case here or in getFloat, since the default of either switch hands
// over to the other; a kind in neither would make them call each other without end.
int32_t AM_ParameterPropertyBase::getInt()
{
    const ParamDef* record = resolveRecord();
    if (!record)
        return 0;
    switch (kind) {
    case AM_PropertyType:
        return record->type;
    case AM_PropertyId:
        return record->index;
    case AM_PropertyModuleId:
        return record->moduleId;
    case AM_PropertyModSource:
        // Needs 0x10 set and both 0x100000 and 0x800000 clear: flags 0x11 give 1, flags 0x100010
        // give 0.
        return (record->kind() == AM_ParamTypeInteger && (record->flags & 0x900010u) == 0x10u) ? 1 : 0;
    default:
        return AM_scriptTrunc(getFloat());
    }
}

float AM_ParameterPropertyBase::getFloat()
{
    const ParamDef* record = resolveRecord();
    if (!record)
        return 0.0f;
    switch (kind) {
    case AM_PropertyValue:
        return host->getParameter(record->index);
    case AM_PropertyMin:
        return record->minimum;
    case AM_PropertyMax:
        return record->maximum;
    default:
        return static_cast<float>(getInt());
    }
}

// Goes through the derived setFloat, so its refusals cover integer writes as well. Whole numbers
// beyond 16777216 may be rounded by the conversion.
void AM_ParameterPropertyBase::setInt(int32_t value)
{
    setFloat(static_cast<float>(value));
}

// --- named parameter or family ------------------------------------------------------------

int32_t AM_ParamProperty::resolveIndex()
{
    const int32_t indexA = indexValues[0];
    const int32_t indexB = indexValues[1];
    const int32_t indexC = indexValues[2];
    if (direct)
        return indexB >= 0 && indexB < host->getCatalogueSize() ? indexB : -1;
    // A dimension whose count is 1 ignores its index value and stays on its sole member.
    const int32_t module = moduleCount >= 2 && indexA > 1 ? indexA - 1 : 0;
    const int32_t first = firstCount >= 2 && indexB > 1 ? indexB - 1 : 0;
    const int32_t second = secondCount >= 2 && indexC > 1 ? indexC - 1 : 0;
    if (module >= moduleCount || module >= kMaxModules || first >= firstCount || second >= secondCount)
        return -1;
    const int32_t base = recordBases[module];
    if (base < 0)
        return -1;
    // With base 100, strides 10 and 1, B = 3 and C = 2, this gives 100 + 2 * 10 + 1 * 1 = 121. The
    // 64-bit sum keeps large strides from overflowing before the range check.
    const int64_t index = static_cast<int64_t>(base) + static_cast<int64_t>(first) * firstStride +
                          static_cast<int64_t>(second) * secondStride;
    if (index < 0 || index >= host->getCatalogueSize())
        return -1;
    return static_cast<int32_t>(index);
}

void AM_ParamProperty::setFloat(float value)
{
    if (kind != AM_PropertyValue)
        return;
    const ParamDef* record = resolveRecord();
    if (!record || !isWritableType(*record))
        return;
    if ((record->flags & (kNamedWriteRefused | AM_ScriptWriteRefused)) != 0 ||
        (record->sourceRule & kSourceRuleNoScriptWrite) != 0)
        return;
    if (record->kind() == AM_ParamTypeParamIndex) {
        // A target selector takes only the index of a real modulation target.
        float clamped = value;
        // The negated comparison also sends NaN to the minimum, so it never reaches the truncation
        // below.
        if (!(clamped > record->minimum))
            clamped = record->minimum;
        else if (clamped > record->maximum)
            clamped = record->maximum;
        const ParamDef* target = host->getCatalogueEntry(AM_scriptTrunc(clamped));
        if (!target || target->kind() != AM_ParamTypeReal || (target->flags & AM_ParamFlagModTarget) == 0)
            return;
    }
    host->setParameterValue(record->index, value);
}

// --- n-th parameter of a module ------------------------------------------------------------------

int32_t AM_AnyParamProperty::resolveIndex()
{
    const int32_t module = AM_selectModule(host, modules, moduleCount, indexValues[0]);
    if (module < 0)
        return -1;
    AM_AudioObject* object = host->getModule(module);
    const int32_t own = indexValues[1];
    // This index counts from 0, unlike family indexes, and must stay below the module's own
    // parameter count. With a parameter base of 40, B = 3 gives catalogue index 43.
    if (!object || own < 0 || own >= object->getNumParameters(false))
        return -1;
    return object->getParameterBase() + own;
}

void AM_AnyParamProperty::setFloat(float value)
{
    if (kind != AM_PropertyValue)
        return;
    const ParamDef* record = resolveRecord();
    if (!record || !isWritableType(*record))
        return;
    if ((record->flags & (kIndexWriteRefused | AM_ScriptWriteRefused)) != 0)
        return;
    host->setParameterValue(record->index, value);
}

// --- module facts and global counts ---------------------------------------------------------------

int32_t AM_AnyModuleProperty::resolveTarget()
{
    return AM_selectModule(host, modules, moduleCount, indexValues[0]);
}

int32_t AM_AnyModuleProperty::getInt()
{
    const int32_t module = resolveTarget();
    // A null host arrives here as module -1, because AM_selectModule tests for it, so host is not
    // used then.
    AM_AudioObject* object = module >= 0 ? host->getModule(module) : nullptr;
    if (!object)
        return 0;
    switch (kind) {
    case AM_ModuleActive:
        return object->isActiveFor(-1) ? 1 : 0;
    case AM_ModuleId:
        return object->getId();
    case AM_ModuleNumParameters:
        return object->getNumParameters(false);
    default:
        return 0;
    }
}

float AM_AnyModuleProperty::getFloat()
{
    return static_cast<float>(getInt());
}

int32_t AM_GlobalProperty::getInt()
{
    if (!host)
        return 0;
    // Any kind other than 0 gives the catalogue size.
    return kind == 0 ? host->getModuleCount() : host->getCatalogueSize();
}

float AM_GlobalProperty::getFloat()
{
    return static_cast<float>(getInt());
}
