// The control base: the input dispatch of both editor modes, host gestures,
// the wheel gesture and the timer and display chains.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <algorithm>

namespace {

// Kinds whose value a parameter record can keep: not meters (3) nor the
// codes above 5.
bool undoableKind(const ParamDef& parameter)
{
    const int32_t kind = parameter.kind();
    return kind >= 0 && kind <= 5 && kind != AM_ParamTypeMeter;
}

} // namespace

void AM_ViewControl::beginGesture(const ParamDef* parameter)
{
    // A gesture is opened only for a parameter flagged public and only while there is a bridge.
    // Its index goes into openGestures, so endGestures can close it without looking at the ports
    // again.
    AM_View_Interface* bridge = getBridge();
    if (!bridge || !parameter || !(parameter->flags & AM_ParamFlagPublic)) {
        return;
    }
    bridge->parameterGesture(parameter->index, true);
    openGestures.push_back(parameter->index);
}

void AM_ViewControl::endGestures()
{
    // Exactly the gestures this control began, even when its ports were
    // rebound meanwhile: a host must never see an end without its begin.
    std::vector<int32_t> open;
    // The list is emptied before the host is called, so a call that comes back into endGestures
    // finds nothing left and cannot send a second end. Without a bridge the indices are simply
    // dropped.
    open.swap(openGestures);
    if (AM_View_Interface* bridge = getBridge()) {
        for (int32_t index : open) {
            bridge->parameterGesture(index, false);
        }
    }
}

bool AM_ViewControl::handlePress(const float point[2], int32_t modifiers)
{
    endTypedEntry();
    pressPoint[0] = point[0];
    pressPoint[1] = point[1];
    pressModifiers = modifiers;
    // Outside edit mode, a true result leaves gestures, undo step and pressActive open until
    // handleRelease closes them. The false result at the end of this branch closes all three
    // itself.
    if (!(state & STATE_EDIT)) {
        pressActive = true;
        // Gestures still open from a press or wheel turn that was not finished are ended first, so
        // the host does not see two begins in a row.
        endGestures();
        bool stateRecorded = false;
        for (const PortRecord& port : ports) {
            const ParamDef* parameter = port.parameter;
            if (!parameter) {
                continue;
            }
            // A disabled control takes the press but tells the host nothing.
            if (enabled) {
                beginGesture(parameter);
            }
            // One state record ends the recording for this press, but later ports still get their
            // gesture. With a plain port, then a preset port, then another plain one, the records
            // are one parameter, one state and none.
            if (!viewMan || stateRecorded || !recordsUndoOfPort(portNumberOf(&port))) {
                continue;
            }
            // This flag is tested before AM_ParamFlagNoUndo, so a parameter carrying both still
            // records the state.
            if (parameter->flags & AM_ParamFlagPressRecordsPreset) {
                viewMan->addUndoRecord(new AM_ViewControl_StateUndo(viewMan, "preset", this));
                stateRecorded = true;
            } else if (!(parameter->flags & AM_ParamFlagNoUndo) && undoableKind(*parameter)) {
                viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", parameter, this));
            }
        }
        if (!enabled) {
            return true;
        }
        if (mouseDown(point, modifiers)) {
            return true;
        }
        if (viewMan) {
            viewMan->closeUndoStep();
        }
        endGestures();
        pressActive = false;
        return false;
    }

    // Mode bits left from an earlier drag must go before the new mode is ORed in below, or the two
    // would combine.
    state &= ~0xFFFFu;
    if (modifiers & AM_InputModifier::CONTEXT) {
        buildEditMenu(point, true);
        return false;
    }
    // The control's own mouseDown runs as an extra here. Its answer is ignored and the edit drag
    // is still prepared.
    if (state & STATE_PRESS_IN_EDIT) {
        mouseDown(point, modifiers);
    }
    showBoundsInfo();
    if (state & STATE_LOCKED) {
        return false;
    }
    copyBounds(dragStartBounds);
    const uint32_t mode = chooseDragMode(point);
    if (viewMan) {
        // The record goes to the head of the selection, not to this control, and is made before
        // the drag bits are set. Mode 0x1 is a move and every other mode counts as a resize. With
        // nothing selected, no record is made.
        if (AM_ViewControl* head = viewMan->getSelection()) {
            if (mode == 0x1) {
                head->recordUndo("move", 1, false, false);
            } else {
                head->recordUndo("resize", 0, false, false);
            }
        }
    }
    state |= mode;
    return true;
}

void AM_ViewControl::handleDrag(const float point[2])
{
    if (!(state & STATE_EDIT)) {
        if (enabled) {
            mouseDrag(point);
        }
        return;
    }
    editDrag(point);
}

void AM_ViewControl::handleRelease(const float point[2])
{
    if (!(state & STATE_EDIT)) {
        // mouseUp comes first, so a value it still changes falls inside the host gesture and the
        // open undo step. Both are closed after it.
        if (enabled) {
            mouseUp(point);
        }
        endGestures();
        pressActive = false;
        if (viewMan) {
            viewMan->closeUndoStep();
        }
        return;
    }
    state &= ~STATE_DRAG_MASK;
}

void AM_ViewControl::handleDoubleClick(const float point[2], int32_t modifiers)
{
    if (enabled) {
        doubleClick(point, modifiers);
    }
}

int32_t AM_ViewControl::handleKey(int32_t key, int32_t modifiers)
{
    return enabled ? keyDown(key, modifiers) : 0;
}

void AM_ViewControl::mouseWheel(float step, int32_t modifiers)
{
    // The base control does nothing with the wheel itself. The step climbs from parent to parent
    // until an override uses it or the top is reached.
    if (AM_ViewControl* up = asControl(parent)) {
        up->mouseWheel(step, modifiers);
    }
}

void AM_ViewControl::beginWheelGesture()
{
    // wheelActive is set even if a press is under way or there are no ports, while wheelGesture is
    // set only when the gestures are opened here. endWheelGesture needs both, so a wheel turn
    // during a press leaves the press's gestures and undo step alone.
    wheelActive = true;
    if (pressActive || ports.empty()) {
        return;
    }
    wheelGesture = true;
    endGestures();
    for (const PortRecord& port : ports) {
        const ParamDef* parameter = port.parameter;
        if (!parameter) {
            continue;
        }
        beginGesture(parameter);
        if (viewMan && undoableKind(*parameter) && addsWheelUndoRecords() && recordsUndoOfPort(portNumberOf(&port))) {
            viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Wheel Parameter", parameter, this));
        }
    }
}

void AM_ViewControl::endWheelGesture()
{
    if (wheelActive && wheelGesture) {
        endGestures();
        if (viewMan) {
            viewMan->closeUndoStep();
        }
    }
    wheelActive = false;
    wheelGesture = false;
}

bool AM_ViewControl::isWheelGesture() const
{
    return wheelGesture;
}

bool AM_ViewControl::mouseDown(const float*, int32_t)
{
    // Refusing is the default, so handlePress takes back its gestures for a control that does not
    // override this.
    return false;
}

void AM_ViewControl::mouseDrag(const float*) {}

void AM_ViewControl::mouseUp(const float*) {}

void AM_ViewControl::doubleClick(const float*, int32_t) {}

void AM_ViewControl::onTimer() {}

bool AM_ViewControl::needsTimer() const
{
    return (flags & FLAG_WANTS_TIMER) != 0;
}

void AM_ViewControl::setNeedsTimer(bool on)
{
    // An unchanged flag returns early, which spares a rebuild of the timer chain.
    if (needsTimer() == on) {
        return;
    }
    flags = on ? (flags | FLAG_WANTS_TIMER) : (flags & ~FLAG_WANTS_TIMER);
    if (viewMan) {
        viewMan->updateTimerChain();
    }
}

void AM_ViewControl::collectTimerChain(AM_ViewControl* node, AM_ViewControl*** tail)
{
    // tail points to the link to be filled next, so controls are appended without searching for
    // the end. If A and B's child C want the timer but B does not, A links straight to C. A
    // control in edit mode is left out, yet its children are still visited.
    for (AM_ViewControl* c = node; c; c = asControl(c->nextSibling)) {
        if (!(c->state & STATE_EDIT) && (c->flags & FLAG_WANTS_TIMER)) {
            c->nextInTimerChain = nullptr;
            **tail = c;
            *tail = &c->nextInTimerChain;
        }
        collectTimerChain(asControl(c->firstChild), tail);
    }
}

void AM_ViewControl::collectDisplayChain(AM_ViewControl* node, AM_ViewControl*** tail)
{
    for (AM_ViewControl* c = node; c; c = asControl(c->nextSibling)) {
        // Unlike the timer chain, this one keeps controls that are in edit mode.
        if (c->flags & FLAG_DISPLAY_CHAIN) {
            c->nextInDisplayChain = nullptr;
            **tail = c;
            *tail = &c->nextInDisplayChain;
        }
        collectDisplayChain(asControl(c->firstChild), tail);
    }
}

void AM_ViewControl::tickTimerChain(AM_ViewControl* c)
{
    // A loop rather than the chain's recursion; a control still busy (a
    // tick re-entered from its onTimer) ends the walk, as the recursion's
    // first busy control would.
    std::vector<AM_ViewControl*> ticked;
    for (; c && !c->timerBusy; c = c->nextInTimerChain) {
        c->timerBusy = true;
        ticked.push_back(c);
        c->onTimer();
    }
    // The flags are cleared only after the whole walk, so a tick started inside the third
    // control's onTimer meets the first one busy and stops. The vector holds just the controls
    // this call marked, so a nested call does not clear the flags of the outer one.
    for (AM_ViewControl* done : ticked) {
        done->timerBusy = false;
    }
}
