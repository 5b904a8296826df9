/*
 * Gives a control a round spot through which the depth of a modulation assignment is shown and
 * changed. An assignment message for the parameter on port 0 sets modRecord, and the spot can be
 * hit and drawn only while that record is set. Drag and wheel both end in changeModDepth, which
 * reads the depth from the bridge, adds the movement and writes it back. A message without data
 * and with value -1 clears the record, the assigner and a running drag. The removal menu does not
 * need the record: it is built from the matrix slots.
 */
#include "AM_View/Controls/Knobs/AM_View_ModClient.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Modulation/AM_ModMatrix.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

AM_View_ModClient::AM_View_ModClient(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
}

void AM_View_ModClient::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_ControlMessage::MOD_ASSIGNMENT) {
        receiveModAssignment(sender, value, data);
    } else if (type == AM_ControlMessage::FORGET_CONTROL && sender && sender == modAssignerObject) {
        modAssigner = nullptr;
        modAssignerObject = nullptr;
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

void AM_View_ModClient::receiveModAssignment(AM_Object* sender, int32_t value, void* data)
{
    // With data, value is the index of the parameter being assigned, and a control whose port 0
    // holds another one ignores the message. Without data, only -1 has a meaning.
    if (data) {
        const ParamDef* bound = getPortParameter(0);
        if (!bound || bound->index != value) {
            return;
        }
        // Only the pointer is kept, so the ParamDef must outlive the assignment.
        modRecord = static_cast<const ParamDef*>(data);
        // A sender that is no AM_ModAssignerLink leaves both assigner pointers null, so they are
        // set and cleared as a pair. The object pointer is what FORGET_CONTROL is compared with.
        modAssigner = dynamic_cast<AM_ModAssignerLink*>(sender);
        modAssignerObject = modAssigner ? sender : nullptr;
        invalidate();
        // Registers only after record and assigner are stored, so a call back from the assigner
        // finds them complete.
        if (modAssigner) {
            modAssigner->addClient(this);
        }
        return;
    }
    if (value == -1 && modRecord) {
        modRecord = nullptr;
        modAssigner = nullptr;
        modAssignerObject = nullptr;
        modDepthDrag = false;
        invalidate();
    }
}

bool AM_View_ModClient::handlePress(const float point[2], int32_t modifiers)
{
    // In edit state, when disabled, or off the spot, the press is the base's. On the spot the base
    // is passed over, which is why the press fields are filled in here before mouseDown.
    if ((state & STATE_EDIT) || !enabled || !insideMatrixSpot(point)) {
        return AM_ViewControl::handlePress(point, modifiers);
    }
    endTypedEntry();
    pressPoint[0] = point[0];
    pressPoint[1] = point[1];
    pressModifiers = modifiers;
    pressActive = true;
    return mouseDown(point, modifiers);
}

bool AM_View_ModClient::beginModDepthDrag(const float point[2], int32_t modifiers)
{
    if (!insideMatrixSpot(point)) {
        return false;
    }
    modDepthDrag = true;
    // SHIFT is read once at the press; continueModDepthDrag does not look at it again.
    modFine = (modifiers & AM_InputModifier::SHIFT) != 0;
    modLastPosition[0] = point[0];
    modLastPosition[1] = point[1];
    return true;
}

void AM_View_ModClient::mouseMovedInside(const float*, const float point[2])
{
    // wheelOnMatrixSpot gets no position, so it tests the one remembered here.
    hoverPosition[0] = point[0];
    hoverPosition[1] = point[1];
}

bool AM_View_ModClient::wheelOnMatrixSpot(float steps, int32_t modifiers)
{
    if (!insideMatrixSpot(hoverPosition)) {
        return false;
    }
    modFine = (modifiers & AM_InputModifier::SHIFT) != 0;
    changeModDepth(steps);
    return true;
}

bool AM_View_ModClient::continueModDepthDrag(const float point[2])
{
    if (!modDepthDrag) {
        return false;
    }
    // Each move adds only its own distance: from y 120 to y 115 gives +5. The last position must
    // therefore be updated after every move, or the same distance would count again.
    changeModDepth(modLastPosition[1] - point[1]);
    modLastPosition[0] = point[0];
    modLastPosition[1] = point[1];
    return true;
}

void AM_View_ModClient::changeModDepth(float delta)
{
    AM_View_Interface* bridge = getBridge();
    if (!modRecord || !bridge) {
        return;
    }
    const float now = bridge->getParameterValue(modRecord->index, false);
    // From a depth of 20, a delta of 5 gives 25, or 20.05 in fine mode.
    const float depth = now + delta * (modFine ? 0.01f : 1.0f);
    if (!std::isfinite(depth)) {
        logMessage("control '%s': a modulation depth that is no finite number is dropped", name);
        return;
    }
    // The undo record is made before the update, while the bridge still holds the old depth.
    if (viewMan) {
        viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Mod Depth", modRecord, this));
    }
    bridge->updateParameter(modRecord->index, &depth);
    invalidate();
}

const AM_Colour* AM_View_ModClient::namedColour(const char* colourName) const
{
    return viewMan ? viewMan->findColour(colourName) : nullptr;
}

void AM_View_ModClient::drawModBeam(AM_Context& context)
{
    if (!isShown(true) || !modRecord) {
        return;
    }
    // The colour is the assigner's first, then the named beam colour, then "orange", and last a
    // fixed value, so the spot is drawn even without any named colour.
    const AM_Colour* beam = modAssigner ? modAssigner->getBeamColour(0) : nullptr;
    if (!beam) {
        beam = namedColour("ModMatrixBeamOver");
    }
    if (!beam) {
        beam = namedColour("orange");
    }
    if (beam) {
        context.setColour(beam);
    } else {
        context.setColourRGBA32(0xFF8800FF);
    }
    // The spot's place is a percentage of the bounds: with left 100, width 50 and X 90 the centre
    // lies at 145. The radius is a percentage of the width alone, so the spot stays round.
    const Point centre{bounds[0] + matrixSpotX * 0.01f * bounds[2], bounds[1] + matrixSpotY * 0.01f * bounds[3]};
    context.fillCircle(centre, matrixSpotRadius * bounds[2] * 0.01f);
}

void AM_View_ModClient::drawOverlay(AM_Context& context)
{
    if (isShown(true) && modRecord) {
        const AM_Colour* over = namedColour("ModMatrixBeamOver");
        const AM_Colour* first = modAssigner ? modAssigner->getBeamColour(0) : nullptr;
        const AM_Colour* second = modAssigner ? modAssigner->getBeamColour(1) : nullptr;
        const AM_Colour* a = first ? first : (over ? over : namedColour("orange"));
        const AM_Colour* b = nullptr;
        // The second colour falls back to the first before the named ones. Without an assigner
        // both are the same.
        if (modAssigner) {
            b = second ? second : (first ? first : (over ? over : namedColour("white")));
        } else {
            b = a;
        }
        // Without a bridge the last depth read is drawn again.
        if (AM_View_Interface* bridge = getBridge()) {
            lastModDepth = bridge->getParameterValue(modRecord->index, false);
        }
        drawModDepth(context, lastModDepth, a, b);
    }
    AM_ViewControl::drawOverlay(context);
}

bool AM_View_ModClient::insideMatrixSpot(const float point[2]) const
{
    if (!modRecord || !isShown(true)) {
        return false;
    }
    const float cx = bounds[0] + matrixSpotX * 0.01f * bounds[2];
    const float cy = bounds[1] + matrixSpotY * 0.01f * bounds[3];
    const float fx = point[0] - cx;
    const float fy = point[1] - cy;
    // Offsets beyond the integers are outside any spot.
    if (!(std::fabs(fx) < 46000.0f) || !(std::fabs(fy) < 46000.0f)) {
        // The tests above are negated so that a NaN offset ends here too, before the casts.
        return false;
    }
    const int64_t dx = static_cast<int64_t>(fx);
    const int64_t dy = static_cast<int64_t>(fy);
    // The active radius is in the units of point, not a percentage. Offsets are cut to whole
    // numbers: with 10 the limit is 100, so 6.9 and 7.9 count as 6 and 7 (85, inside), while 6 and
    // 8 make 100 and are outside.
    const int64_t limit = static_cast<int64_t>(matrixSpotActive * matrixSpotActive);
    return dx * dx + dy * dy < limit;
}

AM_ViewControl* AM_View_ModClient::findControlAt(const float point[2], bool flag, AM_ViewControl* best)
{
    AM_ViewControl* found = AM_ViewControl::findControlAt(point, flag, best);
    // The spot wins over whatever the base search found, a child included, except in edit state.
    if (!(state & STATE_EDIT) && insideMatrixSpot(point)) {
        return this;
    }
    return found;
}

int32_t AM_View_ModClient::matrixSpotRows(PropertyEntry* out)
{
    using E = PropertyEntry;
    // The rows go to the first four places of out, not after existing ones, so a caller with rows
    // of its own passes the next free place.
    out[0] = makePropertyRow("MatrixSpot X", E::FLOAT, &matrixSpotX, 0, 100, 90, 1);
    out[1] = makePropertyRow("MatrixSpot Y", E::FLOAT, &matrixSpotY, 0, 100, 10, 1);
    out[2] = makePropertyRow("MatrixSpot Radius", E::FLOAT, &matrixSpotRadius, 4, 30, 8, 0.2f);
    out[3] = makePropertyRow("MatrixSpot Active", E::FLOAT, &matrixSpotActive, 5, 50, 10, 1);
    return 4;
}

bool AM_View_ModClient::resetModDepthAt(const float point[2])
{
    if (!insideMatrixSpot(point)) {
        return false;
    }
    // insideMatrixSpot holds only with a record.
    inParameterStep("Reset Parameter", modRecord, [&] {
        if (AM_View_Interface* bridge = getBridge()) {
            bridge->updateParameter(modRecord->index, &modRecord->defaultValue);
        }
    });
    return true;
}

std::unique_ptr<AM_Menu::Menu> AM_View_ModClient::removeModulationMenu(const ParamDef* parameter)
{
    AM_View_Interface* bridge = getBridge();
    if (!parameter || !bridge) {
        return nullptr;
    }
    const std::vector<ModMatrixSlot>& slots = listModMatrixSlots(*bridge).slots;
    const std::vector<ModAssignment> assignments = listAssignmentsOfDestination(slots, parameter->index);
    // No assignments gives null, not an empty menu, so the caller must test the result.
    if (assignments.empty()) {
        return nullptr;
    }
    auto root = std::make_unique<AM_Menu::Menu>(viewMan);
    AM_Menu::Menu* remove = root->addSubMenu("remove modulation");
    for (const ModAssignment& a : assignments) {
        char number[16];
        // Destinations count from 0 but are shown from 1: destination 0 of a module M reads "M:1"
        // after the source's name.
        std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(a.destination) + 1u);
        const std::string title = modSourceName(*bridge, a.source) + " (" + a.slot.moduleName + ":" + number + ")";
        const ParamDef* dest = appendIndexToName(a.slot, "Dest", a.destination);
        const int32_t destIndex = dest ? dest->index : -1;
        // The action runs after this loop's data is gone, so slot and destination are copied. this
        // is captured as a pointer, so the control must outlive the menu.
        remove->addAction(title, [this, slot = a.slot, destination = a.destination, destIndex] {
            clearDestination(slot, destination, viewMan, this);
            if (viewMan) {
                // Closes the step after each removal, so the next change does not join it.
                viewMan->closeUndoStep();
            }
            // modAssigner is tested when the entry is chosen, since it may have been dropped after
            // the menu was built. A destination without a parameter has index -1 and reveals
            // nothing.
            if (modAssigner && modAssigner->showsMatrix() && viewMan && destIndex >= 0) {
                revealControlsOf(viewMan->getRootView(), destIndex);
            }
        });
    }
    return root;
}
