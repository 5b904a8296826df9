// The segment envelope's input: the step and part under the pointer, hover,
// presses and drags, double clicks, the wheel, the shape menu and the
// "Magnified View" menu of the skin editor.

#include "AM_View/Controls/Editors/AM_View_SegmentEnvelope.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlUndo.h"

#include <algorithm>
#include <cmath>

namespace {

// All four borders count as inside, so a point on a line shared by two rectangles belongs to both
// and the order of the tests decides.
bool insideRect(const Rect& r, const float point[2])
{
    return point[0] >= r.x && point[0] <= r.x + r.width && point[1] >= r.y && point[1] <= r.y + r.height;
}

// value into [low, high]; NaN to low.
float clampValue(float value, float low, float high)
{
    // The comparison is false for NaN, which is what sends it to low; std::clamp would return NaN
    // and it would be stored in the block.
    return value >= low ? std::min(value, high) : low;
}

} // namespace

// --- Where the pointer is --------------------------------------------------------------------

int32_t AM_View_SegmentEnvelope::stepUnder(const float point[2]) const
{
    // Gives the step where the segment under the pointer starts, not the step itself, or -1
    // outside. Callers use the result directly as an index into the block's arrays.
    const Data& data = block();
    const float s = stepWidth();
    const float x0 = stepOrigin();
    if (!(point[1] >= bounds[1] && point[1] <= bounds[1] + bounds[3])) {
        return -1;
    }
    int32_t start = 0;
    for (int32_t i = 0; i < STEPS; ++i) {
        if (AM_SegmentEnvelopeShape::startsSegment(data, i)) {
            start = i;
        }
        const float x = x0 + static_cast<float>(i) * s;
        // Both borders count, so a point on a line between two steps goes to the left one, and the
        // right border of the last step is still a hit.
        if (x <= point[0] && point[0] <= x + s) {
            return start;
        }
    }
    return -1;
}

// The variant for drags: it ignores y, so a drag goes on when the pointer leaves the control at
// the top or bottom. A line between two steps belongs to the right one here: with steps 10 wide
// from 0, x = 20 is step 2, where stepUnder takes step 1.
int32_t AM_View_SegmentEnvelope::stepUnderX(float px) const
{
    const Data& data = block();
    const float s = stepWidth();
    const float x0 = stepOrigin();
    int32_t start = 0;
    for (int32_t i = 0; i < STEPS; ++i) {
        if (AM_SegmentEnvelopeShape::startsSegment(data, i)) {
            start = i;
        }
        const float x = x0 + static_cast<float>(i) * s;
        if (x <= px && px < x + s) {
            return start;
        }
    }
    return -1;
}

int32_t AM_View_SegmentEnvelope::hitTest(const float point[2], int32_t step) const
{
    if (step < 0 || step >= STEPS) {
        return PART_NONE;
    }
    const Rect r = segmentRect(step);
    // Everything below relies on this test, which is why each handle checks only its inner border
    // in x.
    if (!insideRect(r, point)) {
        return PART_NONE;
    }
    const float px = point[0];
    const float py = point[1];
    if (features.showHandles) {
        const AM_SegmentEnvelopeShape::Values v = AM_SegmentEnvelopeShape::valuesAt(block(), step);
        const float hw = handleWidth;
        const float hh = handleHeight;
        // The handles' rectangles grown by 4 pixels up and down.
        const float left = r.y + (1.0f - v.startLevel) * (r.height - hh) - 4.0f;
        // The height follows the same formula as the flag in drawHandles, and the two must change
        // together. Where parts overlap in a narrow segment the first test wins: left handle,
        // right handle, then tools.
        if (px <= r.x + hw && py >= left && py <= left + hh + 8.0f) {
            return PART_LEFT_HANDLE;
        }
        const float right = r.y + (1.0f - v.endLevel) * (r.height - hh) - 4.0f;
        if (px >= r.x + r.width - hw && py >= right && py <= right + hh + 8.0f) {
            return PART_RIGHT_HANDLE;
        }
    }
    if (features.showTools) {
        for (int32_t n = 0; n < 3; ++n) {
            if (insideRect(toolSquare(step, n), point)) {
                return PART_SHAPE_TOOL + n;
            }
        }
    }
    return PART_NONE;
}

// --- Hover -------------------------------------------------------------------------------------

void AM_View_SegmentEnvelope::hover(const float point[2])
{
    const int32_t step = stepUnder(point);
    // Taken before hoveredSegment is overwritten, since the redraw at the end depends on the
    // comparison with the old segment.
    const bool moved = step != hoveredSegment;
    hoveredSegment = step;
    if (features.showHandles || features.showTools) {
        const int32_t part = hitTest(point, step);
        if (part != hoveredPart) {
            hoveredPart = part;
            invalidate();
            return;
        }
    }
    if (moved) {
        invalidate();
    }
}

bool AM_View_SegmentEnvelope::mouseEntered(const float*, const float point[2])
{
    applyUsageProfile();
    hover(point);
    return true;
}

void AM_View_SegmentEnvelope::mouseMovedInside(const float*, const float point[2])
{
    hover(point);
}

void AM_View_SegmentEnvelope::mouseExited(const float*, const float*)
{
    // hoveredPart may keep its old value, because drawing looks at it only for the hovered segment
    // and now there is none.
    hoveredSegment = -1;
    invalidate();
}

// --- Press, drag and release ---------------------------------------------------------------------

bool AM_View_SegmentEnvelope::mouseDown(const float point[2], int32_t modifiers)
{
    // With no hovered segment the handles and tools vanish, leaving the line clear during the
    // drag.
    hoveredSegment = -1;
    pressX = point[0];
    pressY = point[1];
    dragMode = PART_NONE;
    const int32_t step = stepUnder(point);

    if (magnifiedSegment >= 0 && source && step != magnifiedSegment) {
        // A press on a neighbour in a magnifier shows that one instead.
        if (step < 0) {
            return false;
        }
        // Held in a local so that the calls after attachMagnifier reach the same control even if
        // the link changes. dragMode is still PART_NONE on this way out, so a later dragTo writes
        // nothing.
        AM_View_SegmentEnvelope* shownFrom = source;
        shownFrom->selectedSegment = step;
        attachMagnifier(this, shownFrom, step);
        invalidate();
        shownFrom->invalidate();
        updateShapeListeners();
        shownFrom->updateShapeListeners();
        return false;
    }

    // Set before the shape menu opens, because handleMenuCommand applies the choice to this
    // segment.
    pressedSegment = step;
    dragMode = hitTest(point, step);
    if (modifiers & AM_InputModifier::CONTEXT) {
        // Dragging the repeats takes precedence: with both features on, a context press does not
        // open the menu.
        if (features.rightDragRepeats) {
            dragMode = PART_REPEATS_TOOL;
        } else if (features.rightClickShapeMenu && step >= 0) {
            openShapeMenu(point, step);
            return viewMan && viewMan->runMenu(0, 0) != 0;
        }
    }
    if (dragMode == PART_NONE && features.clickDragsCurve) {
        dragMode = PART_CURVE_TOOL;
    }

    dragFollowsPointer = false;
    const float height = bounds[3];
    // The step can be -1 here. valuesAt then returns defaults and dragTo refuses the step, so the
    // block stays untouched.
    const AM_SegmentEnvelopeShape::Values v = AM_SegmentEnvelopeShape::valuesAt(block(), step);
    switch (dragMode) {
    case PART_NONE:
        // A press on no part counts only when this envelope has a magnifier. It then chooses the
        // segment shown there, and the immediate mouseDrag makes a plain click enough.
        if (!magnifier) {
            return false;
        }
        dragMode = DRAG_SCRUB;
        dragFollowsPointer = true;
        mouseDrag(point);
        return true;
    case PART_LEFT_HANDLE:
        // The start value is kept in pixels, so dragTo can add the movement and divide by the
        // height. At a height of 200, level 0.5 starts as 100, and 50 pixels up give 150 / 200 =
        // 0.75.
        dragStartValue = height * v.startLevel;
        // When set, the drag writes to whichever segment is under the pointer, so one sweep can
        // set the levels of several.
        dragFollowsPointer = features.handleDragFollows;
        break;
    case PART_RIGHT_HANDLE:
        dragStartValue = height * v.endLevel;
        dragFollowsPointer = features.handleDragFollows;
        break;
    case PART_SHAPE_TOOL:
        // The shape as drawn; the drag steps it every SHAPE_TOOL_STEP pixels.
        dragStartValue = static_cast<float>(v.shape);
        break;
    case PART_CURVE_TOOL:
        dragStartValue = height * v.curve;
        // A positive curve holds the line near the start level, which is the lower one in a rising
        // segment. The inversion makes an upward drag bend the line upward there too. It is
        // decided at the press and stays fixed during the drag.
        invertCurveDrag = v.endLevel > v.startLevel;
        break;
    // Stored repeats above 4 start at 4, so a downward drag takes effect at once. The full height
    // of the control changes the count by one.
    case PART_REPEATS_TOOL: dragStartValue = height * std::min(v.repeats, 4.0f); break;
    default: break;
    }
    hoveredSegment = -1;
    invalidate();
    if (source) {
        source->invalidate();
    }
    return true;
}

void AM_View_SegmentEnvelope::dragTo(const float point[2])
{
    // Pixels grow downward, so the difference is turned round to make an upward drag positive.
    const float dy = pressY - point[1];
    const float v = dragStartValue + dy;
    const int32_t step = dragFollowsPointer ? stepUnderX(point[0]) : pressedSegment;
    if (step < 0 || step >= STEPS) {
        return;
    }
    const float height = bounds[3];
    const float f = height != 0.0f ? v / height : 0.0f;
    Data& data = block();
    switch (dragMode) {
    case PART_LEFT_HANDLE: data.startLevel[step] = clampValue(f, 0.0f, 1.0f); break;
    case PART_RIGHT_HANDLE: data.endLevel[step] = clampValue(f, 0.0f, 1.0f); break;
    case PART_SHAPE_TOOL: {
        // The limit comes before the cast so that no distance overflows the integer, and 3 is more
        // than the way from one end of the shapes to the other. Truncation makes 2.7 steps up from
        // Saw count as 2, giving Triangle. Unlike the wheel, the drag stops at the ends.
        const int32_t steps = static_cast<int32_t>(std::trunc(clampValue(dy / SHAPE_TOOL_STEP, -3.0f, 3.0f)));
        const int32_t shape = std::clamp(static_cast<int32_t>(dragStartValue) + steps, 0, 2);
        // Compared with the shape as drawn, so a stored number out of range, shown as Saw, is not
        // rewritten until the drag really reaches another shape.
        if (shape != AM_SegmentEnvelopeShape::valuesAt(data, step).shape) {
            data.shape[step] = shape;
        }
        updateShapeListeners();
        break;
    }
    case PART_CURVE_TOOL: {
        // The movement is subtracted instead of added, from the same start value.
        const float bend = invertCurveDrag ? (height != 0.0f ? (dragStartValue - dy) / height : 0.0f) : f;
        data.curve[step] = clampValue(bend, -1.0f, 1.0f);
        break;
    }
    case PART_REPEATS_TOOL: data.repeats[step] = clampValue(f, 1.0f, 4.0f); break;
    case DRAG_SCRUB:
        // Scrubbing changes what the magnifier shows and not the block, hence the return before
        // blockEdited.
        showInMagnifier(step);
        return;
    default: return;
    }
    blockEdited();
}

void AM_View_SegmentEnvelope::mouseDrag(const float point[2])
{
    dragTo(point);
}

void AM_View_SegmentEnvelope::mouseUp(const float point[2])
{
    // Applies the final position, so a click without movement still writes the start value back,
    // limited to the part's range, and reports an edit. dragMode keeps its value until the next
    // press resets it.
    dragTo(point);
}

// --- Double click and wheel -----------------------------------------------------------------------

void AM_View_SegmentEnvelope::doubleClick(const float point[2], int32_t)
{
    const int32_t step = stepUnder(point);
    if (step < 0) {
        return;
    }
    Data& data = block();
    if (source) {
        // In a magnifier a double click straightens only the magnified segment; on a neighbour it
        // moves the magnifier there and edits nothing.
        if (step == magnifiedSegment) {
            data.curve[step] = 0.0f; // the shape straightens
            blockEdited();
            return;
        }
        AM_View_SegmentEnvelope* shownFrom = source;
        shownFrom->selectedSegment = step;
        attachMagnifier(this, shownFrom, step);
        invalidate();
        shownFrom->invalidate();
        updateShapeListeners();
        shownFrom->updateShapeListeners();
        return;
    }
    // The stored levels are exchanged as they are, without the limits of valuesAt. The curve
    // stays, so the shape is not an exact mirror image unless the curve is 0.
    std::swap(data.startLevel[step], data.endLevel[step]);
    blockEdited();
}

void AM_View_SegmentEnvelope::mouseWheel(float step, int32_t modifiers)
{
    if (!features.wheelChangesShape && !features.wheelChangesRepeats) {
        AM_ViewControl::mouseWheel(step, modifiers);
        return;
    }
    // The base's wheel gesture has recorded the block for this run of steps.
    float pointer[2] = {0.0f, 0.0f};
    // Wheel events carry no position, so the pointer is asked for; without a view manager it stays
    // at 0, 0.
    if (viewMan) {
        viewMan->getMousePosition(pointer);
    }
    const int32_t segment = stepUnder(pointer);
    if (segment < 0) {
        return;
    }
    const int32_t direction = step >= 1.0f ? 1 : -1;
    Data& data = block();
    const AM_SegmentEnvelopeShape::Values v = AM_SegmentEnvelopeShape::valuesAt(data, segment);
    if (features.wheelChangesShape) {
        // Adding 3 keeps the remainder from going negative, so the shapes go round: one down from
        // Saw is 0 - 1 + 3 = 2, Triangle.
        data.shape[segment] = (v.shape + direction + 3) % 3;
        blockEdited();
        updateShapeListeners();
    }
    if (features.wheelChangesRepeats) {
        const float amount = (modifiers & AM_InputModifier::SHIFT) ? 0.01f : 0.1f;
        // Repeats above 4 are cut to 4 before the step is added, so one step down from 6 gives 3.9
        // and not 5.9.
        data.repeats[segment] = clampValue(std::min(v.repeats, 4.0f) + static_cast<float>(direction) * amount, 1.0f,
                                           4.0f);
        blockEdited();
    }
}

// --- Menus ----------------------------------------------------------------------------------------

void AM_View_SegmentEnvelope::openShapeMenu(const float point[2], int32_t step)
{
    if (!viewMan) {
        return;
    }
    static const char* const kShapeNames[] = {"Saw", "Square", "Triangle"};
    const int32_t current = AM_SegmentEnvelopeShape::valuesAt(block(), step).shape;
    viewMan->openMenu(this, point, 0);
    for (int32_t shape = 0; shape < 3; ++shape) {
        // The mark follows the shape as drawn, so Saw is checked for a stored number out of range.
        const uint32_t flags = AM_MenuTable::CHECKABLE | (shape == current ? AM_MenuTable::CHECKED : 0u);
        // The shape plus one goes into the bits above the lower 16, where handleMenuCommand reads
        // it back: Triangle travels as 3. A tag without a shape then decodes to -1 and is refused
        // there.
        viewMan->addMenuItem(0, CMD_SHAPE + (shape + 1) * 65536, kShapeNames[shape], 0, flags, nullptr);
    }
}

int32_t AM_View_SegmentEnvelope::buildEditMenu(const float point[2], bool show)
{
    if (!viewMan) {
        // When show is false the caller has a menu open and runs it itself, so this method only
        // adds items and returns 1.
        return show ? 0 : 1;
    }
    if (show) {
        viewMan->openMenu(this, point, AM_MenuTable::EDITOR_MENU_TAG);
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    // Called with false so that the base's items join the menu opened above, which is run once at
    // the end.
    AM_ViewControl::buildEditMenu(point, false);
    // A control that is itself a magnifier gets no submenu, so magnifiers cannot be chained from
    // here.
    if (!source) {
        const int32_t submenu = viewMan->addSubMenu(0, "Magnified View", 0, false);
        AM_ViewControl* root = viewMan->getRootView() ? viewMan->getRootView() : viewMan->getFirstTopControl();
        std::vector<AM_ViewControl*> found;
        if (root && submenu > 0) {
            root->collectControlsOfType(getTypeName(), found);
        }
        for (AM_ViewControl* control : found) {
            auto* envelope = dynamic_cast<AM_View_SegmentEnvelope*>(control);
            // The search can also return this control, which must not magnify itself, and controls
            // already disposed of, which must not be linked.
            if (!envelope || envelope == this || (envelope->getState() & STATE_DISPOSED)) {
                continue;
            }
            // The pointer is passed with its exact type because handleMenuCommand casts the
            // entry's data straight back to it. The check mark shows the present magnifier.
            viewMan->addMenuItem(submenu, CMD_MAGNIFIER, envelope->getName(), 0,
                                 envelope == magnifier ? AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED : 0u,
                                 envelope);
        }
    }
    return show ? viewMan->runMenu(0, 0) : 1;
}

bool AM_View_SegmentEnvelope::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                                const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    const int32_t code = AM_MenuTag(entry.tag).code();
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == CMD_MAGNIFIER) {
        // Both sides of the link at once: a magnifier that goes away then
        // clears its source's link.
        auto* chosen = static_cast<AM_View_SegmentEnvelope*>(entry.data);
        // Without a chosen control only this side's link is handled. The -1 leaves the magnified
        // segment open, and the magnifier's next draw then picks segment 0.
        if (linkMagnifier(this, chosen) && chosen) {
            attachMagnifier(chosen, this, -1);
            chosen->invalidate();
        }
        return true;
    }
    if (menuTag == 0 && code == CMD_SHAPE) {
        const int32_t shape = AM_MenuTag(entry.tag).highBits() - 1;
        // pressedSegment is -1 when the last press hit no segment, so it is checked before it is
        // used as an index.
        if (shape >= 0 && shape <= 2 && pressedSegment >= 0 && pressedSegment < STEPS) {
            // The menu's choice comes after the press's step has closed: a step of its own.
            inParameterStep("Change Parameter", getPortParameter(0), [&] {
                block().shape[pressedSegment] = shape;
                updateShapeListeners();
                blockEdited();
            });
        }
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}
