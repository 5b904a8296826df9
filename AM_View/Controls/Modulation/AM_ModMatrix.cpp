// The modulation matrix through the bridge: numbered slot parameters, the
// assignments of a source or a destination, source names and the reset of
// one destination.

#include "AM_View/Controls/Modulation/AM_ModMatrix.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_ModSources.h"
#include "AM_View/AM_OptionListRegistry.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/GuiObject/AM_TreeWalk.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Reads and resets the matrix by building parameter names such as "Dest2" and asking the slot's
// bridge for them on each call, so no state is kept between calls. The two listing functions scan
// the slots they are given and turn matches into ModAssignment records; a missing parameter reads
// as 0, which means unassigned. clearDestination writes defaults through the same lookup, and
// revealControlsOf walks the control tree to bring the controls bound to a parameter into view.
const ParamDef* appendIndexToName(const ModMatrixSlot& slot, const char* base, int32_t i)
{
    if (!slot.provider || !base || i < 0) {
        return nullptr;
    }
    char name[48];
    // Adding 1 after the cast to unsigned keeps the sum defined even for the largest int32_t. A
    // name longer than 47 characters would be cut and then looked up in its cut form.
    std::snprintf(name, sizeof name, "%s%u", base, static_cast<unsigned>(i) + 1u);
    return slot.provider->findParameterIndex(slot.moduleName.c_str(), name);
}

int32_t modMatrixValue(AM_View_Interface& bridge, const ParamDef* p)
{
    if (!p) {
        return 0;
    }
    const float v = bridge.getParameterValue(p->index, false);
    // Beyond the whole numbers a slot can hold: no assignment.
    if (!std::isfinite(v) || std::fabs(v) > 1.0e9f) {
        return 0;
    }
    // The cast truncates towards zero: 12.9 gives 12, and -0.5 gives 0. The limit above keeps the
    // cast within the range of int32_t.
    return static_cast<int32_t>(v);
}

namespace {

// The parameter record may be null when the index names nothing, and the module is then left null
// too. Callers have to test both before using them, as the assigner's context menu does.
ModAssignment assignmentOf(AM_View_Interface& bridge, int32_t source, const ModMatrixSlot& slot, int32_t i,
                           int32_t destinationIndex)
{
    ModAssignment a;
    a.source = source;
    a.slot = slot;
    a.destination = i;
    a.parameter = bridge.getParameterRecord(destinationIndex, false);
    a.module = a.parameter ? bridge.getModuleEntry(a.parameter->moduleId) : nullptr;
    return a;
}

} // namespace

std::vector<ModAssignment> listAssignmentsOfSource(const std::vector<ModMatrixSlot>& slots, int32_t source)
{
    std::vector<ModAssignment> out;
    for (const ModMatrixSlot& slot : slots) {
        if (!slot.provider || slot.destinationCount < 1) {
            continue;
        }
        AM_View_Interface& bridge = *slot.provider;
        const ParamDef* sourceParameter = bridge.findParameterIndex(slot.moduleName.c_str(), "Source");
        // A slot has a single source for all its destinations, so a mismatch here rules out the
        // whole slot.
        if (!sourceParameter || modMatrixValue(bridge, sourceParameter) != source) {
            continue;
        }
        for (int32_t i = 0; i < slot.destinationCount; ++i) {
            const int32_t d = modMatrixValue(bridge, appendIndexToName(slot, "Dest", i));
            if (d > 0) {
                out.push_back(assignmentOf(bridge, source, slot, i, d));
            }
        }
    }
    return out;
}

std::vector<ModAssignment> listAssignmentsOfDestination(const std::vector<ModMatrixSlot>& slots,
                                                        int32_t destinationIndex)
{
    std::vector<ModAssignment> out;
    for (const ModMatrixSlot& slot : slots) {
        if (!slot.provider) {
            continue;
        }
        AM_View_Interface& bridge = *slot.provider;
        for (int32_t i = 0; i < slot.destinationCount; ++i) {
            const ParamDef* dest = appendIndexToName(slot, "Dest", i);
            // The null test matters here: a missing parameter reads as 0 and would otherwise count
            // as a match when destinationIndex is 0.
            if (dest && modMatrixValue(bridge, dest) == destinationIndex) {
                const int32_t source =
                    modMatrixValue(bridge, bridge.findParameterIndex(slot.moduleName.c_str(), "Source"));
                out.push_back(assignmentOf(bridge, source, slot, i, destinationIndex));
            }
        }
    }
    return out;
}

std::string modSourceName(AM_View_Interface& bridge, int32_t source)
{
    AM_ViewManBase* viewMan = bridge.getViewMan();
    const PluginIdentity* product = viewMan ? viewMan->getProductRecord() : nullptr;
    // strnlen bounds the read, so a name that fills its array without a terminator is still read
    // correctly.
    const std::string productName =
        product ? std::string(product->pluginName, strnlen(product->pluginName, sizeof product->pluginName)) : "";
    if (const AM_OptionList* list = OptionListRegistry::findOptionList("Modulation", productName)) {
        for (const AM_OptionItem& item : list->items) {
            // An item of value -1 with no text or just "-" is passed over, so it is not returned
            // as a source name. The search then goes on and ends in the bridge's names, where -1
            // gives an empty string.
            if (item.value == source && !(item.value == -1 && (item.text.empty() || item.text == "-"))) {
                return item.text;
            }
        }
    }
    const std::vector<FixedString32> names = AM_ModSources::names(bridge);
    if (source < 0 || static_cast<size_t>(source) >= names.size()) {
        return {};
    }
    return names[static_cast<size_t>(source)].text;
}

void clearDestination(const ModMatrixSlot& slot, int32_t i, AM_ViewManBase* viewMan, AM_ViewControl* control)
{
    if (!slot.provider) {
        return;
    }
    for (const char* base : {"Dest", "Depth", "Qntze", "Curve", "Rect", "SH", "Slew"}) {
        const ParamDef* p = appendIndexToName(slot, base, i);
        if (!p) {
            continue;
        }
        // The record is made before the write so that it can hold the old value. The undo step
        // stays open here; the caller closes it once all seven parameters are done. Without a view
        // manager the reset happens with no undo.
        if (viewMan) {
            viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, control));
        }
        const float value = p->defaultValue;
        slot.provider->updateParameter(p->index, &value);
    }
}

void forEachViewControl(AM_GuiObject* root, const std::function<void(AM_ViewControl&)>& visit)
{
    if (!root) {
        return;
    }
    AM_walkForward(root, true, [&](AM_Tree* node) {
        if (auto* control = dynamic_cast<AM_ViewControl*>(node)) {
            visit(*control);
        }
        // False lets the walk go on to the next node.
        return false;
    });
}

void revealControlsOf(AM_GuiObject* root, int32_t parameterIndex)
{
    // Controls are collected first and messaged after the walk, so whatever a control does on
    // REVEAL cannot disturb the traversal. The return in the loop ends the work for one control,
    // which keeps a control with two matching ports from being listed twice.
    std::vector<AM_ViewControl*> found;
    forEachViewControl(root, [&](AM_ViewControl& control) {
        for (int32_t port = 0; port < control.getNumPorts(); ++port) {
            const ParamDef* p = control.getPortParameter(port);
            if (p && p->index == parameterIndex) {
                found.push_back(&control);
                return;
            }
        }
    });
    for (AM_ViewControl* control : found) {
        control->handleMessage(control, AM_ControlMessage::REVEAL, 0, nullptr);
    }
}
