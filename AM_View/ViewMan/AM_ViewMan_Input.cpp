// The view manager: pointer and key events from the window system, in window
// pixels, turned into view positions and routed to the control they concern
// (press tracking, double clicks, wheel gestures, hover, the keyboard walk and
// the skin editor's selection and keys). Everything runs on the main thread.

#include "AM_View/ViewMan/AM_ViewMan.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Editors/AM_EditMenus.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/AM_RootView.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// One guard for every editor of the process: a drag handler that pumps
// events must not start another drag in any editor.
bool dragInProgress = false;

// The rectangle is x, y, width, height, and all four edges count as inside: {10, 0, 20, 5} holds x
// = 10 and x = 30 alike. Two rectangles that share an edge therefore both contain a point on it.
bool insideEdges(const float rect[4], const float point[2])
{
    return point[0] >= rect[0] && point[0] <= rect[0] + rect[2] && point[1] >= rect[1] && point[1] <= rect[1] + rect[3];
}

// Half away from zero: -0.5 gives -1, 0.5 gives 1.
float roundAway(float value)
{
    // The constant is the float just below 0.5. Adding 0.5 itself would carry an input of
    // 0.49999997 up to 1; this way the sum stays below 1 and truncates to 0, while 0.5 still
    // reaches 1.
    return std::trunc(value + std::copysign(0.49999997f, value));
}

void centreOf(const float* bounds, float out[2])
{
    out[0] = bounds[0] + bounds[2] * 0.5f;
    out[1] = bounds[1] + bounds[3] * 0.5f;
}

} // namespace

// The offset is in window pixels, so it comes off before the scale is applied. With an offset of
// 10, guiScale 2 and inverseScale 0.5, window x 31 becomes 21, then 10.5, then 11. The result has
// whole coordinates, which the hit tests and control handlers then receive.
void AM_ViewMan::toViewPoint(const float window[2], float view[2]) const
{
    float x = window[0] - mouseOffset[0];
    float y = window[1] - mouseOffset[1];
    if (guiScale != 1.0f) {
        x *= inverseScale;
        y *= inverseScale;
    }
    view[0] = roundAway(x);
    view[1] = roundAway(y);
}

// Gives null when there is no control tree as well as when nothing is hit, so callers need a
// single null check for both.
AM_ViewControl* AM_ViewMan::controlAt(const float view[2])
{
    return firstTopControl ? firstTopControl->findControlAt(view, false, nullptr) : nullptr;
}

// A width of zero or less means that no rectangle is blocked. routeKey reads the same width to
// refuse keys, wherever the pointer is.
bool AM_ViewMan::isBlockedPoint(const float view[2]) const
{
    return blockedRect[2] > 0.0f && insideEdges(blockedRect, view);
}

// The ticks and the pointer are cleared before the control is called, so a call back into this
// method from endWheelGesture finds no gesture left and does not end it twice.
void AM_ViewMan::endGestureNow()
{
    gestureEndTicks = 0;
    AM_ViewControl* control = gestureEndControl;
    gestureEndControl = nullptr;
    if (control) {
        control->endWheelGesture();
    }
}

// Replaces the remembered control without ending its gesture. A gesture of another control has to
// be ended before this call, or it never gets its endWheelGesture from here.
void AM_ViewMan::scheduleGestureEnd(AM_ViewControl* control)
{
    gestureEndControl = control;
    gestureEndTicks = GESTURE_END_TICKS;
}

// Opens a gesture without a timeout: zero ticks make tickGestureEnd pass it over, so it lasts
// until endGestureNow runs or mouseWheel gives it a count. Passing null ends the gesture in
// progress and leaves none.
void AM_ViewMan::setWheelFocus(AM_ViewControl* control)
{
    if (gestureEndControl && gestureEndControl != control) {
        endGestureNow();
    }
    gestureEndControl = control;
    gestureEndTicks = 0;
}

void AM_ViewMan::tickGestureEnd()
{
    // The test for ticks above zero comes before the decrement, so a gesture held without a
    // timeout is not counted below zero. A count of 1 drops to 0 and ends the gesture in this
    // tick.
    if (gestureEndControl && gestureEndTicks > 0 && --gestureEndTicks == 0) {
        endGestureNow();
    }
}

// The STATE_SELECTED flags in the tree are the truth and the linked list is derived from them, so
// code that changes a flag calls this afterwards. The walk starts at the root view's first child,
// which keeps the root view itself out of the list. Without children the list ends up empty.
void AM_ViewMan::rebuildSelection()
{
    selection = nullptr;
    if (auto* first = rootView ? asControl(rootView->getFirstChild()) : nullptr) {
        // Points at the link to fill next, at first the head of the list. It is passed by address
        // so that the walk can move it on.
        AM_ViewControl** tail = &selection;
        first->updateSelection(&tail, nullptr, false, false);
    }
}

// Passing null or the root view just clears the selection. The old flags are cleared first, then
// the new one is set, and the list is rebuilt last because it is read from the flags.
void AM_ViewMan::selectOnly(AM_ViewControl* control)
{
    if (firstTopControl) {
        firstTopControl->updateSelection(nullptr, nullptr, false, true);
    }
    selection = nullptr;
    if (control && control != rootView) {
        control->setState(control->getState() | AM_ViewControl::STATE_SELECTED);
        control->invalidate();
    }
    rebuildSelection();
}

bool AM_ViewMan::mouseDown(const float position[2], int32_t modifiers)
{
    assertMainThread();
    // Refused presses are counted too, since this comes before the tests.
    ++mouseDownCount;
    if (inputDisabled || inMouseEvent) {
        return false;
    }
    inMouseEvent = true;
    mouseModifiers = modifiers;
    toViewPoint(position, mouseDownPosition);
    rememberPointer(mouseDownPosition);
    // Runs before the tests below, so even a press that is then refused for a blocked point or a
    // pending theme ends the open wheel gesture.
    endGestureNow();
    if (isBlockedPoint(mouseDownPosition) || pendingTheme != -1 || inputSuspended) {
        inMouseEvent = false;
        return false;
    }
    // The release of the previous press never arrived: deliver it first.
    if (mouseDownResult && focusControl) {
        focusControl->mouseUp(mouseDownPosition);
    }
    mouseDownResult = false;
    selectionDragActive = false;
    navigationDirection = 0;
    // Must follow the late release above, which still needs the previous focusControl. The call
    // also closes a pending move or edit step, so the new press does not join it.
    setFocusControl(controlAt(mouseDownPosition));
    AM_ViewControl* focus = focusControl;
    if (!focus) {
        inMouseEvent = false;
        return false;
    }
    const bool editing = (focus->getState() & AM_ViewControl::STATE_EDIT) != 0;
    // With the CONTEXT modifier a press in the skin editor leaves the selection alone and goes
    // straight to handlePress.
    if (editing && !(modifiers & AM_InputModifier::CONTEXT)) {
        // A value means the press is used up and becomes the result of mouseDown; an empty
        // optional lets it go on to handlePress. The helper takes focus by reference and may swap
        // it for a clone or a group's top control, which then gets the press. When it is used up,
        // mouseDownResult stays false, so no drag or release is sent to the control.
        if (const std::optional<bool> taken = pressInSkinEditor(focus, modifiers)) {
            inMouseEvent = false;
            return *taken;
        }
    } else if (!editing) {
        // Outside the skin editor a press selects its control alone, so the
        // skin editor opens on the control pressed last.
        const uint32_t locked = AM_ViewControl::STATE_LOCKED | AM_ViewControl::STATE_NO_LOCK_ENTRY;
        // Skips the clearing walk and the rebuild when the pressed control is already the whole
        // selection.
        const bool onlySelected = selection == focus && !focus->getNextSelected();
        if (focus != rootView && !(focus->getState() & locked) && !onlySelected) {
            selectOnly(focus);
        }
    }
    // From here until the release this flag turns moves into drags, holds back hover and makes
    // routeKey refuse keys. If the control declines the press, later moves count as hover.
    mouseDownResult = focus->handlePress(mouseDownPosition, modifiers);
    // Noted even when handlePress returned false; port 0 stands for the control.
    if (focus->getNumPorts() > 0) {
        if (const ParamDef* parameter = focus->getPortParameter(0)) {
            addRecentParameter(parameter->index);
        }
    }
    inMouseEvent = false;
    return mouseDownResult;
}

std::optional<bool> AM_ViewMan::pressInSkinEditor(AM_ViewControl*& focus, int32_t modifiers)
{
    if (modifiers & AM_InputModifier::SHIFT) {
        // Shift toggles the control in the selection and starts painting it.
        if (focus != rootView) {
            focus->setState(focus->getState() ^ AM_ViewControl::STATE_SELECTED);
            focus->invalidate();
            rebuildSelection();
            if (focus->isSelected()) {
                focus->fillInspector();
            }
            // The drag spreads the state the pressed control ended up in: a press that deselected
            // it makes the drag deselect the controls it crosses.
            selectionDragSelects = focus->isSelected();
            selectionDragActive = true;
        }
        // For the root view this is a value of false, not an empty optional, so a shift press on
        // it ends here with the selection unchanged.
        return focus != rootView;
    }
    const bool wasSelected = focus->isSelected();
    if (!wasSelected) {
        // A press on the root view clears the selection.
        selectOnly(focus == rootView ? nullptr : focus);
        if (AM_ViewControl* treeView = findControlNamed("*i*TreeView")) {
            treeViewTarget = asControl(focus->getParent());
            treeView->invalidate();
        }
    } else if (focus->getState() & AM_ViewControl::STATE_IN_SELECTED) {
        focusSelectedGroup(focus);
    }
    // Tested after the selection update, so a control that was unselected until this press can be
    // cloned at once. With several selected, the head of the list is cloned, which need not be the
    // pressed one.
    if ((modifiers & AM_InputModifier::SUPER) && selection) {
        // Super clones the first selected control and drags the clone;
        // with Control held the clone keeps its parameters.
        cloneKeepsParameters = (modifiers & AM_InputModifier::CONTROL) != 0;
        AM_ViewControl* copy = selection->clone(0.0f, 0.0f, false, nullptr);
        rebuildSelection();
        if (copy) {
            // The press goes on to the clone, so the drag that follows moves the copy and leaves
            // the original in place. If there is no copy, the pressed control keeps the press.
            setFocusControl(copy);
            focus = focusControl ? focusControl : focus;
        }
        cloneKeepsParameters = false;
    } else if (!wasSelected && paintSelectMode) {
        selectionDragActive = true;
        selectionDragSelects = true;
        return true;
    }
    return std::nullopt;
}

// A press inside a selected group takes the group's top control.
void AM_ViewMan::focusSelectedGroup(AM_ViewControl*& focus)
{
    // Climbs until a control without STATE_IN_SELECTED is reached. With group G selected, A inside
    // G and B inside A, a press on B goes through A and stops at G.
    AM_ViewControl* top = focus;
    while (top->getState() & AM_ViewControl::STATE_IN_SELECTED) {
        AM_ViewControl* up = asControl(top->getParent());
        if (!up) {
            break;
        }
        top = up;
    }
    setFocusControl(top);
    focus = focusControl ? focusControl : focus;
}

void AM_ViewMan::mouseMoved(const float position[2])
{
    assertMainThread();
    // Painting a selection comes first and returns on its own, so no drag or hover call is made
    // while it is active.
    if (selectionDragActive) {
        float view[2];
        toViewPoint(position, view);
        rememberPointer(view);
        AM_ViewControl* control = controlAt(view);
        // Counts ancestors, so a top control has depth 0. Comparing depths keeps the painting on
        // the level of the first control: neither its children nor its containers are picked up.
        auto depth = [](AM_Tree* node) {
            int32_t count = 0;
            for (AM_Tree* up = node ? node->getParent() : nullptr; up; up = up->getParent()) {
                ++count;
            }
            return count;
        };
        // A control already in the wanted state is passed over. The toggle below can therefore
        // just bring a control to that state, and going back over it does not flip it again.
        if (control && focusControl && control != focusControl && depth(control) == depth(focusControl) &&
            control->isSelected() != selectionDragSelects) {
            control->setState(control->getState() ^ AM_ViewControl::STATE_SELECTED);
            control->invalidate();
            rebuildSelection();
        }
        return;
    }
    if (!mouseDownResult) {
        mouseHover(position);
        return;
    }
    if (inputDisabled || dragInProgress || !focusControl) {
        return;
    }
    dragInProgress = true;
    // The press position is overwritten with each drag point, so it holds the latest position, not
    // where the press began.
    toViewPoint(position, mouseDownPosition);
    rememberPointer(mouseDownPosition);
    focusControl->handleDrag(mouseDownPosition);
    dragInProgress = false;
}

void AM_ViewMan::mouseUp(const float position[2])
{
    assertMainThread();
    // With input disabled the press stays marked as held, and the next accepted mouseDown delivers
    // its release.
    if (inputDisabled) {
        return;
    }
    if (mouseDownResult) {
        toViewPoint(position, mouseDownPosition);
        rememberPointer(mouseDownPosition);
        if (focusControl) {
            focusControl->handleRelease(mouseDownPosition);
        }
        // Closed after handleRelease, so what the release changes belongs to the same undo step as
        // the drag.
        if (undoHistory.getPendingStep()) {
            closeUndoStep();
        }
        mouseDownResult = false;
    }
    selectionDragActive = false;
    inMouseEvent = false;
}

void AM_ViewMan::mouseDoubleClick(const float position[2], int32_t modifiers)
{
    assertMainThread();
    if (inputDisabled || inMouseEvent) {
        return;
    }
    inMouseEvent = true;
    mouseModifiers = modifiers;
    float view[2];
    toViewPoint(position, view);
    rememberPointer(view);
    if (AM_ViewControl* control = controlAt(view)) {
        const char* type = control->getTypeName();
        // In the skin editor a double click renames the control, except for one of type "Label",
        // which gets the double click itself as it would outside the editor.
        if ((control->getState() & AM_ViewControl::STATE_EDIT) && !(type && std::strcmp(type, "Label") == 0)) {
            // The dialog's answer lands in a buffer of our own and is cut to
            // the 31 bytes a name holds, on a character boundary.
            std::memset(renameBuffer, 0, sizeof renameBuffer);
            // One byte less than the buffer is copied into zeroed memory, so the name is
            // terminated even when it has to be cut.
            std::strncpy(renameBuffer, control->getName(), sizeof renameBuffer - 1);
            renameTarget = control;
            requestTextInput(control, static_cast<int32_t>(sizeof renameBuffer), renameBuffer, nullptr);
        } else {
            control->handleDoubleClick(view, modifiers);
        }
    }
    if (undoHistory.getPendingStep()) {
        closeUndoStep();
    }
    inMouseEvent = false;
}

void AM_ViewMan::mouseWheel(const float position[2], int32_t modifiers, float delta)
{
    assertMainThread();
    if (inputDisabled || inMouseEvent) {
        return;
    }
    inMouseEvent = true;
    mouseModifiers = modifiers;
    toViewPoint(position, mouseDownPosition);
    rememberPointer(mouseDownPosition);
    if (isBlockedPoint(mouseDownPosition)) {
        inMouseEvent = false;
        return;
    }
    // Fractions are dropped toward zero: 1.9 gives 1, and 0.7 or -0.7 gives 0. The control is
    // still called with a step of 0.
    const float step = std::trunc(delta);
    bool handled = false;
    // An open gesture keeps the wheel while the pointer is inside its control's bounds, without a
    // new hit test, even if another control lies there. Each such event restarts the countdown for
    // a control that edits parameters. Once the pointer is outside, the gesture ends and the
    // control now under it is looked up.
    if (gestureEndControl) {
        if (insideEdges(gestureEndControl->getBounds(), mouseDownPosition)) {
            gestureEndControl->mouseWheel(step, modifiers);
            if (gestureEndControl->editsParameters()) {
                gestureEndTicks = GESTURE_END_TICKS;
            }
            handled = true;
        } else {
            endGestureNow();
        }
    }
    if (!handled) {
        if (AM_ViewControl* control = controlAt(mouseDownPosition)) {
            control->beginWheelGesture();
            control->mouseWheel(step, modifiers);
            if (control->editsParameters()) {
                scheduleGestureEnd(control);
            }
        }
    }
    // While a gesture is open its undo step stays open too, so that further wheel events can join
    // it.
    if (undoHistory.getPendingStep() && !editCommitPending && !gestureEndControl) {
        closeUndoStep();
    }
    inMouseEvent = false;
}

void AM_ViewMan::mouseHover(const float position[2])
{
    assertMainThread();
    if (inputDisabled) {
        return;
    }
    float view[2];
    toViewPoint(position, view);
    rememberPointer(view);
    // Moving the pointer ends a wheel gesture at once, without waiting for its countdown.
    endGestureNow();
    if (isBlockedPoint(view) || pendingTheme != -1 || inputSuspended || (mouseDownResult && focusControl)) {
        return;
    }
    AM_ViewControl* control = controlAt(view);
    // The old position is copied before it is overwritten, because the enter, move and exit calls
    // all take both points.
    const float previous[2] = {lastHoverPosition[0], lastHoverPosition[1]};
    lastHoverPosition[0] = view[0];
    lastHoverPosition[1] = view[1];
    if (hoverControl == control) {
        if (control && hoverAccepted) {
            control->mouseMovedInside(previous, view);
        }
        return;
    }
    if (AM_ViewControl* left = hoverControl) {
        // Cleared before the exit call, so code run from mouseExited does not find the control
        // still marked as hovered. The exit of the old control comes before the entry of the new
        // one.
        hoverControl = nullptr;
        if (hoverAccepted) {
            left->mouseExited(previous, view);
        }
    }
    hoverAccepted = false;
    if (control) {
        hoverAccepted = control->mouseEntered(previous, view);
        // Remembered even when the entry was refused, so the control is not asked again on each
        // move. hoverAccepted then keeps its move and exit calls back.
        hoverControl = control;
    }
}

bool AM_ViewMan::queryControlAt(const float position[2], int32_t modifiers)
{
    assertMainThread();
    if (inputDisabled) {
        return false;
    }
    float view[2];
    toViewPoint(position, view);
    AM_ViewControl* control = controlAt(view);
    // Just a control with no state flag set decides for itself. Any flag, or no control at all,
    // gives true. The query changes neither focus nor hover.
    if (control && control->getState() == 0) {
        return control->takesPointerAt(view, modifiers);
    }
    return true;
}

void AM_ViewMan::setFocusControl(AM_ViewControl* control)
{
    AM_ViewControl* old = focusControl;
    // Focus is empty while the undo step is closed, so code reached from there does not see the
    // old control. It stays null if there is no control tree, which is why callers read
    // focusControl again after this call.
    focusControl = nullptr;
    if (undoHistory.editMovePending || editCommitPending) {
        closeUndoStep();
    }
    if (firstTopControl) {
        focusControl = control;
    }
    if (old && control && old != control && old->isHoverFrameShown()) {
        old->invalidate();
    }
    if (focusControl) {
        if (getKeyControl() && !(focusControl->getState() & AM_ViewControl::STATE_EDIT)) {
            focusControl->showTypedValue();
        }
        focusControl->showBoundsInfo();
    }
}

void AM_ViewMan::requestTextInputOnce(AM_ViewControl* client, int32_t bufferSize, char* buffer, void* data)
{
    // While a request is marked open, further ones are dropped without notice. The state is set
    // before the request goes out, so a repeated call from inside it is dropped as well.
    if (textInputState != 0) {
        return;
    }
    textInputState = 1;
    requestTextInput(client, bufferSize, buffer, data);
}

void AM_ViewMan::textFieldKey(int32_t) {}

// Reached while input is disabled. Return and Escape are claimed if a text input is open; other
// keys are reported as not handled.
bool AM_ViewMan::handleModalKey(int32_t key, int32_t)
{
    if ((textInputState == 1 || textInputClient) && (key == KEY_RETURN || key == KEY_ESCAPE)) {
        textFieldKey(key);
        return true;
    }
    return false;
}

bool AM_ViewMan::keyDown(int32_t key, int32_t modifiers)
{
    assertMainThread();
    if (inputDisabled) {
        return handleModalKey(key, modifiers);
    }
    if (inMouseEvent) {
        return false;
    }
    // Keys and pointer events share this guard: a key that arrives inside a pointer handler is
    // refused, and so is a press or wheel event that arrives inside a key handler.
    inMouseEvent = true;
    mouseModifiers = modifiers;
    const bool handled = routeKey(key, modifiers);
    inMouseEvent = false;
    return handled;
}

bool AM_ViewMan::routeKey(int32_t key, int32_t modifiers)
{
    if (blockedRect[2] > 0.0f) {
        return false;
    }
    if (mouseDownResult) {
        logMessage("no key events while mousing please!\n");
        return false;
    }
    // Handled ahead of the split below, so undo and redo work both in and out of the skin editor.
    // Other Control keys carry on to the controls.
    if (modifiers & AM_InputModifier::CONTROL) {
        // The window reports Z as 'u': Ctrl+Z undoes, Ctrl+Shift+Z redoes.
        if (key == 'u' && (modifiers & AM_InputModifier::SHIFT)) {
            undoHistory.redo();
            return true;
        }
        if (key == 'u') {
            undoHistory.undo();
            return true;
        }
        if (key == 'r') {
            undoHistory.redo();
            return true;
        }
    }
    if (!editorEnabled) {
        // While the pointer is over the editor, keys act on the control
        // under it only: no walk to another control.
        if (AM_ViewControl* target = hoverControl; target && !(target->getState() & AM_ViewControl::STATE_EDIT)) {
            if (target->handleKey(key, modifiers)) {
                return true;
            }
            // This range test relies on the four arrow codes lying together, with KEY_LEFT lowest
            // and KEY_DOWN highest.
            if (key < KEY_LEFT || key > KEY_DOWN) {
                return false;
            }
            // Right and up raise the value, left and down lower it. The arrow counts as handled
            // even if the value cannot change.
            stepByKey(target, key == KEY_RIGHT || key == KEY_UP ? 1.0f : -1.0f);
            return true;
        }
        if (!focusControl) {
            return false;
        }
        if (focusControl->handleKey(key, modifiers)) {
            return true;
        }
        if (key < KEY_LEFT || key > KEY_DOWN) {
            // A key that is neither handled nor an arrow breaks off the walk, so the next arrow
            // takes a new anchor.
            navigationDirection = 0;
            return false;
        }
        walkFocus(key);
        return true;
    }
    const bool handled = editorKey(key, modifiers);
    // 'f' just switches a mode, so it neither closes an undo step nor redraws. Arrow moves leave
    // editMovePending set, which keeps their step open over several keys until the focus changes
    // or Backspace closes it.
    if (key != 'f') {
        if (undoHistory.getPendingStep() && !undoHistory.editMovePending) {
            closeUndoStep();
        }
        if (isRedrawPending()) {
            redraw(nullptr);
        }
    }
    return handled;
}

void AM_ViewMan::stepByKey(AM_ViewControl* control, float direction)
{
    // One step of the value of port 0 (a whole step; a tenth of the range
    // at most for a continuous value), one undo step; an unchanged value
    // (at either end of the range) tells the host nothing.
    const ParamDef* parameter = control->getNumPorts() > 0 ? control->getPortParameter(0) : nullptr;
    if (!parameter || parameter->kind() == AM_ParamTypeData || parameter->kind() == AM_ParamTypeMeter ||
        (parameter->flags & AM_ParamFlagNotSavedNotLearnable)) {
        return;
    }
    const float range = parameter->maximum - parameter->minimum;
    const bool whole = parameter->kind() == AM_ParamTypeInteger || parameter->kind() == AM_ParamTypeParamIndex;
    // A range of 0 to 1 gives steps of 0.1 and a range of 0 to 100 gives steps of 1. From 0.95 in
    // the first, a step up is clamped to 1; another then equals the current value and stops below.
    const float step = whole ? 1.0f : std::min(1.0f, range / 10.0f);
    const float current = control->getPortDisplayValue(0);
    const float value = std::clamp(current + direction * step, parameter->minimum, parameter->maximum);
    if (value == current) {
        return;
    }
    // The record is made while the port still has its old value, so it has to come before
    // setPortValue.
    addUndoRecord(new AM_ViewControl_ParameterUndo(this, "Change Parameter", parameter, control));
    control->setPortValue(0, &value);
    closeUndoStep();
}

// Moves the focus to the nearest key control in a band ahead of the current one. The band starts
// at the focused control but takes its position and width across the walk from the anchor, where
// the walk along this axis began. Slightly offset controls therefore do not make a long walk drift
// into the next row. Turning to the other axis sets a new anchor.
void AM_ViewMan::walkFocus(int32_t key)
{
    // Directions: 1 left, 3 right (one axis), 2 up, 4 down (the other).
    const int32_t direction = key == KEY_LEFT ? 1 : key == KEY_RIGHT ? 3 : key == KEY_UP ? 2 : 4;
    const bool horizontal = direction == 1 || direction == 3;
    const bool sameAxis = navigationDirection != 0 && ((navigationDirection == 1 || navigationDirection == 3) == horizontal);
    if (!navigationAnchor) {
        navigationAnchor = focusControl;
    }
    if (!sameAxis) {
        navigationAnchor = focusControl;
    }
    navigationDirection = direction;
    const float* f = focusControl->getBounds();
    const float* a = navigationAnchor->getBounds();
    float area[4];
    switch (direction) {
    // With an anchor at y 100 and height 40, the band runs from y 90 to 150: a quarter of the
    // height is added on both sides. It reaches 1000 units left from the focused control's left
    // edge, and a candidate's centre has to lie in it.
    case 1: area[0] = f[0] - 1000; area[1] = a[1] - a[3] / 4; area[2] = 1000; area[3] = 1.5f * a[3]; break;
    case 3: area[0] = f[0] + f[2]; area[1] = a[1] - a[3] / 4; area[2] = 1000; area[3] = 1.5f * a[3]; break;
    case 2: area[0] = a[0] - a[2] / 4; area[1] = f[1] - 1000; area[2] = 1.5f * a[2]; area[3] = 1000; break;
    default: area[0] = a[0] - a[2] / 4; area[1] = f[1] + f[3]; area[2] = 1.5f * a[2]; area[3] = 1000; break;
    }
    float from[2];
    centreOf(f, from);
    AM_ViewControl* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    // Depth first; a hidden control hides its whole subtree.
    std::vector<AM_ViewControl*> stack;
    if (firstTopControl) {
        stack.push_back(firstTopControl);
    }
    while (!stack.empty()) {
        AM_ViewControl* c = stack.back();
        stack.pop_back();
        // The sibling is pushed before the visibility test, since a hidden control hides its
        // children but not its siblings. The child is pushed later and so comes off the stack
        // first.
        if (AM_ViewControl* next = asControl(c->getNextSibling())) {
            stack.push_back(next);
        }
        if (!c->isShown(true)) {
            continue;
        }
        if (AM_ViewControl* child = asControl(c->getFirstChild())) {
            stack.push_back(child);
        }
        if (c == focusControl || !acceptsKeyFocus(c)) {
            continue;
        }
        float centre[2];
        centreOf(c->getBounds(), centre);
        if (!insideEdges(area, centre)) {
            continue;
        }
        const float distance = std::hypot(centre[0] - from[0], centre[1] - from[1]);
        // At equal distance the control found first stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = c;
        }
    }
    if (!best) {
        return;
    }
    float centre[2];
    centreOf(best->getBounds(), centre);
    // The hit test may find a control lying inside or over the chosen one at its centre; that one
    // then takes the focus.
    AM_ViewControl* deepest = controlAt(centre);
    AM_ViewControl* chosen = deepest ? deepest : best;
    setFocusControl(chosen);
    if (chosen->getNumPorts() > 0) {
        if (const ParamDef* parameter = chosen->getPortParameter(0)) {
            resendParameterValue(parameter->index);
        }
    }
    chosen->invalidate();
}

bool AM_ViewMan::acceptsKeyFocus(AM_ViewControl* control)
{
    // Controls with a port bound to a parameter take typed values, and so
    // do the controls that declare themselves key targets.
    return (control->getNumPorts() > 0 && control->getPortParameter(0) != nullptr) || control->isKeyTarget();
}

bool AM_ViewMan::editorKey(int32_t key, int32_t modifiers)
{
    switch (key) {
    case KEY_BACKSPACE:
        if (selection) {
            // The open move step is closed first, so the deletion does not become part of it.
            if (undoHistory.editMovePending) {
                closeUndoStep();
            }
            selection->deleteControl();
            selection = nullptr;
        }
        return true;
    case KEY_TAB: {
        // Tab needs exactly one selected control; with none or several it is taken but does
        // nothing.
        if (!selection || selection->getNextSelected()) {
            return true;
        }
        AM_ViewControl* current = selection;
        AM_Tree* parent = current->getParent();
        AM_ViewControl* next = nullptr;
        // Goes round the siblings and wraps at the end: from C in A, B, C it tries A, then B, and
        // stops on coming back to C. Hidden siblings are passed over, and if no other is shown the
        // selection stays.
        for (AM_Tree* node = current->getNextSibling();; node = node->getNextSibling()) {
            if (!node) {
                node = parent ? parent->getFirstChild() : nullptr;
            }
            if (!node || node == current) {
                break;
            }
            AM_ViewControl* candidate = asControl(node);
            if (candidate && candidate->isShown(true)) {
                next = candidate;
                break;
            }
        }
        if (next) {
            current->setState(current->getState() & ~AM_ViewControl::STATE_SELECTED);
            current->invalidate();
            next->setState(next->getState() | AM_ViewControl::STATE_SELECTED);
            next->invalidate();
            rebuildSelection();
            next->fillInspector();
        }
        return true;
    }
    case KEY_ESCAPE:
        setEditMode(!isEditMode());
        return true;
    case KEY_LEFT:
    case KEY_RIGHT:
    case KEY_UP:
    case KEY_DOWN:
        if (selection) {
            // The undo record is taken at the first arrow alone, before anything moves, so one
            // undo takes back the whole run of moves.
            if (!undoHistory.editMovePending) {
                selection->recordUndo("move", 1, false, false);
                undoHistory.editMovePending = true;
            }
            const float dx = key == KEY_LEFT ? -1.0f : key == KEY_RIGHT ? 1.0f : 0.0f;
            const float dy = key == KEY_UP ? -1.0f : key == KEY_DOWN ? 1.0f : 0.0f;
            selection->moveBy(dx, dy, false, false);
        }
        return true;
    case 'f':
        paintSelectMode = !paintSelectMode;
        return true;
    case 'h':
        constructionHistory = !constructionHistory;
        return true;
    default:
        // -1 means the key belongs to no pane and goes on to the focused control. 0 means a pane
        // key that had no effect, reported as not handled and not passed on.
        if (const int32_t paneKey = editorPaneKey(key); paneKey >= 0) {
            return paneKey != 0;
        }
        return focusControl ? focusControl->handleKey(key, modifiers) != 0 : false;
    }
}

AM_ViewControl* AM_ViewMan::findControlNamed(const char* name) const
{
    return firstTopControl && name ? asControl(AM_GuiObject::findChildByName(firstTopControl, name)) : nullptr;
}

bool AM_ViewMan::toggleEditorPane(const char* name)
{
    AM_ViewControl* pane = findControlNamed(name);
    if (!pane) {
        return false;
    }
    // A false result means that no such pane exists, not that it was hidden.
    if (pane->isShown(false)) {
        pane->invalidate();
        pane->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
        return true;
    }
    // Behind its following siblings, so that it is drawn last, on top.
    AM_ViewControl* last = pane;
    while (AM_ViewControl* next = asControl(last->getNextSibling())) {
        last = next;
    }
    if (last != pane) {
        pane->insertIntoTree(nullptr, last);
    }
    pane->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    pane->setOverlayLevel(EDITOR_PANE_LAYER);
    pane->invalidate();
    return true;
}

void AM_ViewMan::tellCloneSettings(AM_ViewControl* cloneModeControl)
{
    // The control edits the view manager's cloning mode in place, over the
    // root view's names of the 18 modes; the root view hears of each change.
    if (auto* menus = dynamic_cast<AM_View_EditMenus*>(cloneModeControl)) {
        // The menu gets the address of the member, so this view manager has to outlive the
        // binding. Both limits are inclusive: 0 to 17 covers the 18 names. A control of another
        // type is left alone.
        menus->bindValue(rootView, "Cloning", &cloneMode, AM_RootView::getCloneModeNames(), 0, 17);
    }
}

int32_t AM_ViewMan::editorPaneKey(int32_t key)
{
    // Panes whose absence is reported, and the ones that stay silent.
    auto toggleOrSay = [this](const char* name, const char* missing) {
        if (toggleEditorPane(name)) {
            return 1;
        }
        logMessage("%s\n", missing);
        return 0;
    };
    // The message is sent when the toggle has just shown the pane, not when it has hidden it,
    // hence the second look at its visibility.
    auto showAndTell = [this](const char* name) {
        if (!toggleEditorPane(name)) {
            return 0;
        }
        AM_ViewControl* pane = findControlNamed(name);
        if (pane && pane->isShown(false) && rootView) {
            rootView->handleMessage(this, AM_ControlMessage::PREFERENCES, uiOpCount, nullptr);
        }
        return 1;
    };
    // Case matters here: 'C' and 'c' open different panes.
    switch (key) {
    case 'C':
        return toggleOrSay("*i*Colours", "no ColoursPane detected!");
    case 'c':
        return toggleOrSay("*i*GradientLab", "no colourlab detected!");
    case 'p':
        return toggleOrSay("*i*GraphicsLab", "no GraphicsLab detected!");
    case 's':
        return toggleEditorPane("editShapeLabPane") ? 1 : 0;
    case 't':
        return toggleEditorPane("*i*TreeViewPane") ? 1 : 0;
    case 'g':
        if (rootView) {
            rootView->handleMessage(this, AM_ControlMessage::TOGGLE_GRID, 0, nullptr);
        }
        return 1;
    case 'i':
        if (AM_ViewControl* inspector = findControlNamed("*i*Inspector");
            inspector && inspector->getOverlayLevel() < EDITOR_PANE_LAYER) {
            inspector->setOverlayLevel(EDITOR_PANE_LAYER);
        }
        return showAndTell("*i*Inspector");
    case 'x':
        // Bound before the pane is toggled, so the control is set up by the time it appears. The
        // local variable hides the cloneMode member in this block; tellCloneSettings is the one
        // that binds the member.
        if (AM_ViewControl* cloneMode = rootView ? asControl(AM_GuiObject::findChildByName(rootView, "*i*CloneMode"))
                                                 : nullptr) {
            tellCloneSettings(cloneMode);
        }
        return showAndTell("*i*XFormTools");
    default:
        return -1;
    }
}
