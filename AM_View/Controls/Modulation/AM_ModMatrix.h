#pragma once
// The editor's access to the modulation matrix. The matrix lives in the
// engine as slot modules (AM_ModMatrixSlots.h) whose parameters the views
// read and write through the bridge; nothing here keeps a model of it.
// A slot's destination i (from 0) is "Dest<i+1>" with its "Depth<i+1>" and
// the shaping parameters "Qntze", "Curve", "Rect", "SH" and "Slew" + (i+1);
// a destination below 1 is unassigned.
//
// Design notes:
// - Values are the bridge's copies (getParameterValue), truncated to whole
//   numbers; a value that is no finite number counts as 0.
// - Every write goes through the bridge's updateParameter with an
//   AM_ViewControl_ParameterUndo record in the view manager's open step.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Modulation/AM_ModMatrixSlots.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AM_GuiObject;
class AM_ViewControl;
class AM_ViewManBase;
struct AM_ModuleDirectoryEntry;
struct ParamDef;

/// One assignment of a slot: its source, the slot, the destination number
/// (0 is "Dest1"), the destination parameter's module and the parameter.
struct ModAssignment {
    int32_t source = 0;
    ModMatrixSlot slot;
    int32_t destination = 0;
    const AM_ModuleDirectoryEntry* module = nullptr;
    const ParamDef* parameter = nullptr;
};

/// [main] The slot's parameter base + (i + 1), "%u" ("Dest", 0: "Dest1"); null when missing.
const ParamDef* appendIndexToName(const ModMatrixSlot& slot, const char* base, int32_t i);

/// [main] The whole-number value of a parameter (0 for null or no finite number).
int32_t modMatrixValue(AM_View_Interface& bridge, const ParamDef* p);

/// [main] Every assignment (destination above 0) of the slots whose
/// "Source" equals source, slot by slot, destinations in order.
std::vector<ModAssignment> listAssignmentsOfSource(const std::vector<ModMatrixSlot>& slots, int32_t source);

/// [main] Every destination of the slots that names the parameter index.
std::vector<ModAssignment> listAssignmentsOfDestination(const std::vector<ModMatrixSlot>& slots,
                                                        int32_t destinationIndex);

/// [main] The name of a source: the product's option list "Modulation"
/// entry of that value when there is one, else the bridge's source name
/// (AM_View/AM_ModSources.h; empty beyond the list).
std::string modSourceName(AM_View_Interface& bridge, int32_t source);

/// [main] Resets destination i of a slot: "Dest", "Depth", "Qntze",
/// "Curve", "Rect", "SH", "Slew" + (i + 1), in this order, each to its
/// default with a "Change Parameter" record (for control) in viewMan's open
/// step; names the slot lacks are skipped.
void clearDestination(const ModMatrixSlot& slot, int32_t i, AM_ViewManBase* viewMan, AM_ViewControl* control);

/// [main] Calls visit with every control of the tree from root: the
/// object, its first child's subtree, then its next sibling's subtree.
void forEachViewControl(AM_GuiObject* root, const std::function<void(AM_ViewControl&)>& visit);

/// [main] Every control below root with a port bound to the parameter
/// index is asked to reveal itself in its enclosing panes.
void revealControlsOf(AM_GuiObject* root, int32_t parameterIndex);
