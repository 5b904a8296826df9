// The display's mouse work: presses, value drags, iterate steps and the
// painting across a row, the wheel, the target beam and the assignment of
// values by name or by a dropped parameter.

#include "AM_View/Controls/Text/AM_View_Display.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_OptionListRegistry.h"
#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Tested on the parameter a control offers as its target. isCandidate and endTargetDrag both read
// this bit, so a change to its meaning must reach both or the beam would light up controls that
// the drop then treats differently.
constexpr uint32_t kAssignable = 0x8;
// A display whose own parameter has this bit refuses assignment by module name but can still be
// matched against a dropped parameter.
constexpr uint32_t kSourceSelector = 0x10;
constexpr AM_Rgba32 kBeamFallback = 0x00CCFFDD;
constexpr AM_Rgba32 kBeamCore = 0xFFFFFFBB;

// Halves go up, so 2.5 gives 3 and -2.5 gives -2. The clamp keeps the float within int32_t range,
// because casting a larger one is undefined, and NaN or infinity gives 0.
int32_t roundedOf(float v)
{
    return std::isfinite(v) ? static_cast<int32_t>(std::clamp(std::floor(v + 0.5f), -2.0e9f, 2.0e9f)) : 0;
}

// r grows to hold s (x, y, width, height).
void joinRect(float r[4], const float s[4])
{
    // All four edges are worked out before r is written, since right and bottom still need the old
    // r[0] and r[1]. Joining {0, 0, 10, 10} with {5, 5, 10, 10} gives {0, 0, 15, 15}.
    const float left = std::min(r[0], s[0]);
    const float top = std::min(r[1], s[1]);
    const float right = std::max(r[0] + r[2], s[0] + s[2]);
    const float bottom = std::max(r[1] + r[3], s[1] + s[3]);
    r[0] = left;
    r[1] = top;
    r[2] = right - left;
    r[3] = bottom - top;
}

} // namespace

// --- presses ---------------------------------------------------------------------------

bool AM_View_Display::mouseDown(const float point[2], int32_t modifiers)
{
    // The target drag relies on this test: beginTargetDrag, continueTargetDrag and endTargetDrag
    // use viewMan without checking it again, as does openValueMenu.
    if (!usable() || !viewMan) {
        return false;
    }
    if (modifiers & AM_InputModifier::CONTEXT) {
        if (isTarget()) {
            return openAssignMenu(point) != 0;
        }
        if (isInteger()) {
            return openValueMenu(point, true) != 0;
        }
        return false;
    }
    if (isTarget()) {
        beginTargetDrag(point);
        return true;
    }
    if (!isInteger()) {
        return false;
    }
    // Iterate comes before the drag mode. valueDragging is not set on this path, so a following
    // mouseDrag can fall through to paintAcrossRow.
    if (iterate) {
        stepIterate();
        // Kept for the drag that paints the value across a row.
        return true;
    }
    // DRAG_AUTO drags only when the range is wider than DRAG_RANGE_LIMIT; a narrower one opens the
    // value menu instead. mouseUp leaves valueDragging set, and doubleClick depends on that.
    if (dragMode == DRAG_FORCE || (dragMode == DRAG_AUTO && maximum - minimum > DRAG_RANGE_LIMIT)) {
        valueDragging = true;
        mousePoint[0] = point[0];
        mousePoint[1] = point[1];
        return true;
    }
    openValueMenu(point, false);
    return false;
}

void AM_View_Display::stepIterate()
{
    float next = static_cast<float>(roundedOf(value) + 1);
    if (next > maximum) {
        next = minimum;
    }
    setValue(next);
}

void AM_View_Display::mouseDrag(const float point[2])
{
    // The two drag flags are tested before iterate, so a running beam or value drag is not
    // mistaken for painting.
    if (targetDragging) {
        continueTargetDrag(point);
        return;
    }
    if (valueDragging && isInteger()) {
        // Measured from the last point that changed the value, not from the last mouse event.
        // Moving towards a smaller y makes this negative, and subtracting it below raises the
        // value.
        float travel = point[1] - mousePoint[1];
        if (normedMouseTravel != 0) {
            AM_ViewControl* top = viewMan ? viewMan->getFirstTopControl() : nullptr;
            const float editorHeight = top ? top->getBounds()[3] : 0.0f;
            // Without an editor height the drag stays one value per pixel.
            if (editorHeight > 0.0f) {
                // normedMouseTravel is the percentage of the editor height that covers the whole
                // range. At 50 percent of a height of 400, 200 pixels span the range, so 20 pixels
                // over a range of 0 to 100 move the value by 10.
                travel = travel / (static_cast<float>(normedMouseTravel) / 100.0f * editorHeight) * (maximum - minimum);
            }
        }
        // Less than one unit is not applied and mousePoint stays where it was, so slow movement
        // adds up over several calls: at 0.4 units per event the third event reaches 1.2 and takes
        // effect.
        if (std::fabs(travel) >= 1.0f) {
            mousePoint[0] = point[0];
            mousePoint[1] = point[1];
            setValue(std::clamp(value - travel, minimum, maximum));
        }
        return;
    }
    if (iterate && isInteger()) {
        paintAcrossRow(point);
    }
}

// Copies this display's value into the sibling under the pointer. The display that was pressed
// stays the source for the whole drag, so one press can fill several cells.
void AM_View_Display::paintAcrossRow(const float point[2])
{
    auto* parent = dynamic_cast<AM_ViewControl*>(getParent());
    auto* first = parent ? dynamic_cast<AM_ViewControl*>(parent->getFirstChild()) : nullptr;
    if (!first) {
        return;
    }
    // The search starts at the parent's first child, and the hit must share that parent, which
    // drops a display nested deeper inside a sibling.
    auto* other = dynamic_cast<AM_View_Display*>(first->findControlAt(point, false, nullptr));
    if (!other || other == this || other->getParent() != parent) {
        return;
    }
    const float* mine = getBounds();
    const float* theirs = other->getBounds();
    const ParamDef* a = getPortParameter(PORT_VALUE);
    const ParamDef* b = other->getPortParameter(PORT_VALUE);
    // Cells belong together when their sizes and parameter ranges are equal and their short names
    // begin with the same character. Only that first character counts, so "S01" and "S14" match.
    // Equal ranges also mean that the copied value fits the other cell.
    if (mine[2] != theirs[2] || mine[3] != theirs[3] || !a || !b || a->minimum != b->minimum ||
        a->maximum != b->maximum || a->shortName[0] != b->shortName[0]) {
        return;
    }
    // Keeps further mouse events inside the same cell from setting the same value again.
    if (other->value != value) {
        other->setValue(value);
    }
}

void AM_View_Display::mouseUp(const float*)
{
    if (targetDragging) {
        endTargetDrag();
    }
}

void AM_View_Display::doubleClick(const float*, int32_t)
{
    if (!usable() || !isInteger()) {
        return;
    }
    if (iterate) {
        stepIterate();
    }
    // A press sets this flag when it picks dragging over the menu, so only a display that works by
    // dragging returns to its default here.
    if (valueDragging) {
        setValue(static_cast<float>(roundedOf(defaultValue)));
    }
}

// --- the wheel ---------------------------------------------------------------------------

void AM_View_Display::beginWheelGesture()
{
    // Cleared at both ends of a gesture, so that the first change of the next run adds its own
    // undo record in wheelTo.
    wheelRunRecorded = false;
    AM_FontControl::beginWheelGesture();
}

void AM_View_Display::endWheelGesture()
{
    AM_FontControl::endWheelGesture();
    wheelRunRecorded = false;
}

void AM_View_Display::mouseWheel(float delta, int32_t)
{
    if (!usable() || !isInteger() || isTrigger()) {
        return;
    }
    const int32_t current = roundedOf(value);
    int32_t next = current;
    // With an option list the wheel follows the order of the items, not their numbers. For items
    // with the values 5, 2 and 9 and a current value of 2, one step up gives 9 and one step down
    // gives 5.
    if (optionList) {
        const std::vector<AM_OptionItem>& items = optionList->items;
        const int32_t count = static_cast<int32_t>(items.size());
        int32_t at = -1;
        for (int32_t i = 0; i < count; ++i) {
            if (items[static_cast<size_t>(i)].value == current) {
                at = i;
                break;
            }
        }
        const int32_t step = delta < 1.0f ? -1 : 1;
        bool found = false;
        // Without the current item the wheel down finds nothing, up starts at the first.
        const int32_t start = at < 0 && step < 0 ? -1 : at + step;
        for (int32_t i = start; i >= 0 && i < count; i += step) {
            const int32_t v = items[static_cast<size_t>(i)].value;
            // Items with a negative value or one that allowed() refuses are passed over. The
            // search ends at either end of the list without wrapping, and the value then stays as
            // it is.
            if (v >= 0 && allowed(v)) {
                next = v;
                found = true;
                break;
            }
        }
        if (!found) {
            return;
        }
    } else {
        const int32_t step = delta > 0.0f ? 1 : delta < 0.0f ? -1 : 0;
        if (step == 0) {
            return;
        }
        const int32_t low = roundedOf(minimum);
        const int32_t high = roundedOf(maximum);
        next = current + step;
        // Refused values are skipped in the direction of the wheel. If 2 is refused in a range of
        // 0 to 4, a step up from 1 lands on 3. A refused value at or past either end stops the
        // search, which also bounds the loop.
        while (!allowed(next)) {
            if (next <= low || next >= high) {
                return;
            }
            next += step;
        }
    }
    // A step past the end is pulled back into the range, so at a maximum of 4 a result of 5
    // becomes 4 and wheelTo sees no change.
    wheelTo(static_cast<float>(std::clamp(next, roundedOf(minimum), roundedOf(maximum))));
}

void AM_View_Display::wheelTo(float v)
{
    if (v == value) {
        return;
    }
    // One step per run, and only for a run that changes the value.
    if (!wheelRunRecorded && viewMan) {
        // The record is built before setValue runs, while the display still holds the old value.
        viewMan->addUndoRecord(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", getPortParameter(PORT_VALUE), this));
        wheelRunRecorded = true;
    }
    setValue(v);
}

// --- the target beam ---------------------------------------------------------------------

void AM_View_Display::beginTargetDrag(const float point[2])
{
    // The beam runs from the middle of this display to mousePoint. Its drop target and its area
    // live in the view manager, so dropTarget must be cleared before updateBeamArea, which would
    // otherwise widen the area around a control from an earlier drag.
    mousePoint[0] = point[0];
    mousePoint[1] = point[1];
    beamOrigin[0] = bounds[0] + bounds[2] * 0.5f;
    beamOrigin[1] = bounds[1] + bounds[3] * 0.5f;
    targetDragging = true;
    viewMan->targetBeam.dropTarget = nullptr;
    viewMan->addOverlayPane(this, true, 0);
    updateBeamArea(true);
    invalidateBeam();
}

// A control qualifies through an assignable target parameter, through its own acceptsModuleTarget,
// or as a display that has a value matching this display's parameter. The last test only looks the
// value up and changes nothing.
bool AM_View_Display::isCandidate(AM_ViewControl* control)
{
    if (const ParamDef* assignable = control->findModuleTargetParameter(1, nullptr, nullptr);
        assignable && (assignable->flags & kAssignable)) {
        return true;
    }
    if (control->acceptsModuleTarget(1, nullptr, nullptr)) {
        return true;
    }
    auto* display = dynamic_cast<AM_View_Display*>(control);
    return display && display->acceptsSourceParameter(getPortParameter(PORT_VALUE));
}

void AM_View_Display::continueTargetDrag(const float point[2])
{
    viewMan->closeOverlayPanes(hiddenOverlays, true);
    // The area is updated once with the old pointer and target and once with the new ones. Both
    // calls add to the shared area, so the repaint also covers the place the beam has just left.
    updateBeamArea(false);
    mousePoint[0] = point[0];
    mousePoint[1] = point[1];
    // Reset before the hit test, so that leaving a candidate also removes its highlight.
    viewMan->targetBeam.dropTarget = nullptr;
    if (AM_ViewControl* top = viewMan->getFirstTopControl()) {
        AM_ViewControl* under = top->findControlAt(point, false, nullptr);
        if (under && under != this && isCandidate(under)) {
            viewMan->targetBeam.dropTarget = under;
        }
    }
    updateBeamArea(false);
    invalidateBeam();
}

void AM_View_Display::endTargetDrag()
{
    viewMan->closeOverlayPanes(hiddenOverlays, false);
    // The area is extended while dropTarget is still set, so the frame around the target is
    // repainted too. targetDragging is cleared before the repaint is requested, because
    // drawAsOverlay draws nothing without it.
    updateBeamArea(false);
    targetDragging = false;
    viewMan->removeOverlayPane(this);
    invalidateBeam();
    AM_ViewControl* target = viewMan->targetBeam.dropTarget;
    // The shared pointer is emptied before the first return, so no way out of this method leaves a
    // target behind for the next drag.
    viewMan->targetBeam.dropTarget = nullptr;
    if (!target) {
        return;
    }
    const ParamDef* own = getPortParameter(PORT_VALUE);
    const ParamDef* assignable = target->findModuleTargetParameter(1, nullptr, nullptr);
    const bool hasAssignable = assignable && (assignable->flags & kAssignable);
    auto* display = dynamic_cast<AM_View_Display*>(target);
    // An assignable parameter wins. Only without one does the drop work the other way round, with
    // the target display taking on this display's parameter as its source.
    if (!hasAssignable && display && display->acceptsSourceParameter(own)) {
        display->assignSourceParameter(own);
        return;
    }
    AM_View_Interface* bridge = getBridge();
    if (!hasAssignable || !own || !bridge) {
        return;
    }
    // Only an index the engine knows and this parameter's range holds.
    const int32_t index = assignable->index;
    // The parameter's index itself becomes the value. With a range of -1 to 127, index 40 sets 40,
    // while index 200 is refused and leaves the value alone.
    const float asValue = static_cast<float>(index);
    if (index < 0 || index >= bridge->getNumParameters() || asValue < own->minimum || asValue > own->maximum) {
        return;
    }
    if (asValue != value) {
        setValue(asValue);
    }
}

void AM_View_Display::invalidateBeam()
{
    if (viewMan) {
        viewMan->invalidateRect(viewMan->targetBeam.area);
    }
}

void AM_View_Display::updateBeamArea(bool first)
{
    if (!viewMan) {
        return;
    }
    // A box around the line with 3 units to spare on each side. For an origin of (50, 50) and a
    // pointer at (80, 40) it is {47, 37, 36, 16}, and joining the crosshair box makes it {47, 24,
    // 49, 32}.
    float area[4] = {std::min(beamOrigin[0], mousePoint[0]) - 3.0f, std::min(beamOrigin[1], mousePoint[1]) - 3.0f,
                     std::fabs(mousePoint[0] - beamOrigin[0]) + 6.0f, std::fabs(mousePoint[1] - beamOrigin[1]) + 6.0f};
    if (first) {
        joinRect(area, bounds);
    }
    // The arms of the crosshair reach 15 units from the pointer, so 16 on each side hold them.
    const float cross[4] = {mousePoint[0] - 16.0f, mousePoint[1] - 16.0f, 32.0f, 32.0f};
    joinRect(area, cross);
    if (AM_ViewControl* target = viewMan->targetBeam.dropTarget) {
        const float* b = target->getBounds();
        const float widened[4] = {b[0] - 3.0f, b[1] - 3.0f, b[2] + 6.0f, b[3] + 6.0f};
        joinRect(area, widened);
    }
    float* shared = viewMan->targetBeam.area;
    // The first call replaces what an earlier drag left in the shared area. Later calls of the
    // same drag only make it larger.
    if (!first) {
        joinRect(area, shared);
    }
    std::copy(area, area + 4, shared);
}

void AM_View_Display::drawAsOverlay(AM_Context& context, const float*)
{
    if (!targetDragging || !viewMan) {
        return;
    }
    if (AM_ViewControl* target = viewMan->targetBeam.dropTarget) {
        if (AM_Colour* over = viewMan->findColour("ModMatrixBeamOver")) {
            target->drawFrame(context, false, over, nullptr);
        }
    }
    // Drawn after the target's frame, so the beam and the crosshair lie on top of it.
    drawBeam(context, beamOrigin, mousePoint);
    drawBeamCrosshair(context, mousePoint);
}

void AM_View_Display::drawBeam(AM_Context& context, const float from[2], const float to[2])
{
    const AM_Colour* beam = viewMan ? viewMan->findColour("ModMatrixBeamOut") : nullptr;
    const Point a{from[0], from[1]};
    const Point b{to[0], to[1]};
    if (beam) {
        context.setColour(beam);
    } else {
        context.setColourRGBA32(kBeamFallback);
    }
    context.drawLine(a, b, 3.0f);
    // The thin core must follow the wide stroke, which would otherwise be painted over it.
    context.setColourRGBA32(kBeamCore);
    context.drawLine(a, b, 1.0f);
}

void AM_View_Display::drawBeamCrosshair(AM_Context& context, const float point[2])
{
    const AM_Colour* beam = viewMan ? viewMan->findColour("ModMatrixBeamOut") : nullptr;
    const float x = point[0];
    const float y = point[1];
    // Four arms run from 5 to 15 units from the centre, and the circle of radius 10 crosses them
    // halfway, leaving the middle open. The same strokes run twice, wide in the beam colour and
    // then thin as the core.
    auto strokes = [&](float width) {
        context.drawLine(Point{x, y - 15.0f}, Point{x, y - 5.0f}, width);
        context.drawLine(Point{x + 5.0f, y}, Point{x + 15.0f, y}, width);
        context.drawLine(Point{x, y + 5.0f}, Point{x, y + 15.0f}, width);
        context.drawLine(Point{x - 15.0f, y}, Point{x - 5.0f, y}, width);
        context.strokeCircle(Point{x, y}, 10.0f, width);
    };
    if (beam) {
        context.setColour(beam);
    } else {
        context.setColourRGBA32(kBeamFallback);
    }
    strokes(3.0f);
    context.setColourRGBA32(kBeamCore);
    strokes(1.0f);
}

// --- assignment by name or parameter ------------------------------------------------------

float AM_View_Display::findValueForAssignment(int32_t port, const char* assignedName, const ParamDef* parameter)
{
    // Finds the value whose text matches the assignment, or NO_VALUE. Port 0 matches a module name
    // and port 4 a parameter. Nothing is changed here, so the accepts methods can use it as a
    // plain test.
    const ParamDef* own = getPortParameter(PORT_VALUE);
    AM_View_Interface* bridge = getBridge();
    if (!own || !bridge || (valueNames.empty() && !optionList)) {
        return NO_VALUE;
    }
    std::string wanted;
    if (port == 0 && assignedName) {
        if (own->flags & kSourceSelector) {
            return NO_VALUE;
        }
        wanted = assignedName;
    } else if (port == 4 && parameter) {
        const AM_ModuleDirectoryEntry* module = bridge->getModuleEntry(parameter->moduleId);
        if (!module) {
            return NO_VALUE;
        }
        // A module with the short name "Lfo1" and a parameter "Sync" give "Lfo1:Sync". The length
        // is bounded by the field size because a name that fills its array need not end in a zero.
        wanted = std::string(module->shortName, strnlen(module->shortName, sizeof module->shortName)) + ":" +
                 std::string(parameter->shortNameView());
    } else {
        return NO_VALUE;
    }
    auto fits = [&](int32_t v) {
        return static_cast<float>(v) >= minimum && static_cast<float>(v) <= maximum && allowed(v);
    };
    if (optionList) {
        for (const AM_OptionItem& item : optionList->items) {
            if (item.text == wanted && item.value >= 0 && fits(item.value)) {
                return static_cast<float>(item.value);
            }
        }
        const int32_t low = roundedOf(minimum);
        const int32_t high = roundedOf(maximum);
        // Second attempt, for lists whose texts differ from what the engine prints. The values are
        // formatted one by one and count only if the list has an item for them. MAX_VALUE_NAMES
        // bounds the work for a wide range.
        for (int32_t v = low; v <= high && v - low < AM_View_Interface::MAX_VALUE_NAMES; ++v) {
            char text[32] = {};
            const float f = static_cast<float>(v);
            bridge->formatParameterValue(own->index, &f, text, sizeof text);
            if (wanted == text && optionItemOf(v) && fits(v)) {
                return f;
            }
        }
        return NO_VALUE;
    }
    for (size_t i = 0; i < valueNames.size(); ++i) {
        if (valueNames[i].view() == wanted) {
            // Names count up from the minimum, so with a minimum of -1 the third name stands for
            // 1. The first matching name decides: if its value does not fit, later duplicates are
            // not tried.
            const int32_t v = roundedOf(minimum) + static_cast<int32_t>(i);
            return fits(v) ? static_cast<float>(v) : NO_VALUE;
        }
    }
    return NO_VALUE;
}

bool AM_View_Display::acceptsSourceParameter(const ParamDef* parameter)
{
    return parameter && findValueForAssignment(4, nullptr, parameter) != NO_VALUE;
}

bool AM_View_Display::assignSourceParameter(const ParamDef* parameter)
{
    const float v = parameter ? findValueForAssignment(4, nullptr, parameter) : NO_VALUE;
    if (v == NO_VALUE) {
        return false;
    }
    setValue(v);
    return true;
}

bool AM_View_Display::acceptsModuleSelection(int32_t kind, const char* moduleName, int32_t* index)
{
    return AM_FontControl::acceptsModuleSelection(kind, moduleName, index) ||
           (moduleName && findValueForAssignment(0, moduleName, nullptr) != NO_VALUE);
}

void AM_View_Display::selectModule(int32_t kind, const char* moduleName, int32_t* index)
{
    // The display's own names come before the base class here, and kind plays no part in matching
    // them. The base class gets the call only when no value matches.
    const float v = moduleName ? findValueForAssignment(0, moduleName, nullptr) : NO_VALUE;
    if (v != NO_VALUE) {
        setValue(v);
        return;
    }
    AM_FontControl::selectModule(kind, moduleName, index);
}

const ParamDef* AM_View_Display::findModuleTargetParameter(int32_t kind, const char* moduleName, int32_t* index)
{
    // This is the form of the question the beam asks. The parameter on PORT_TARGET is returned
    // without looking at its flags; the callers test kAssignable themselves.
    if (kind == 1 && !moduleName && !index) {
        if (const ParamDef* target = getPortParameter(PORT_TARGET)) {
            return target;
        }
    }
    return AM_FontControl::findModuleTargetParameter(kind, moduleName, index);
}
