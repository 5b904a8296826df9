#pragma once
// The gesture part the value controls share (the knob, the rotary switch
// and the slider): where a press began, where the pointer is, the value at
// the press, and the wheel's undo rule. What a travel of the pointer means
// (fine drag, snapping, steps, rastering) stays with each control.
//
// Design notes:
// - AM_DragState only keeps positions and the start value; it computes no
//   value, so each control's drag rules read it as they always did.
// - AM_OwnWheelRecord: one "Change Parameter" record per wheel run, added
//   at the run's first step that has a bound parameter, instead of the
//   framework's "Wheel Parameter" records; the run's flag is reset when a
//   run opens and when it ends.
// - AM_DraggedValueControl: what the dragged value controls (the knob, the
//   rotary switch, the slider) share besides that rule: a control link's
//   message 190 lists them in its submenu, and a port value that is no
//   finite number is dropped with the log line "<kind> '<name>': a value
//   that is no finite number is not written".
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "ObjectLibrary/AM_Logger.h"

#include <cmath>

/// Positions and start value of one press-and-drag.
template <typename Value>
struct AM_DragState {
    float pressPosition[2] = {};
    float lastPosition[2] = {};
    Value startValue{};

    /// [main] A press at point while the control holds start.
    void press(const float point[2], Value start)
    {
        pressAt(point);
        startValue = start;
    }
    /// [main] A press at point; the start value is taken later (a press
    /// may move the value first).
    void pressAt(const float point[2])
    {
        pressPosition[0] = lastPosition[0] = point[0];
        pressPosition[1] = lastPosition[1] = point[1];
    }
    /// [main] The pointer moved to point during the press.
    void follow(const float point[2])
    {
        lastPosition[0] = point[0];
        lastPosition[1] = point[1];
    }
};

/// The wheel's undo rule of a control that records its own step per run.
template <typename Base>
class AM_OwnWheelRecord : public Base {
public:
    using Base::Base;

    /// [main] A run opens: its record is still to be added (the framework's
    /// "Wheel Parameter" records are not, see addsWheelUndoRecords).
    void beginWheelGesture() override
    {
        wheelRunRecorded = false;
        Base::beginWheelGesture();
    }
    void endWheelGesture() override
    {
        Base::endWheelGesture();
        wheelRunRecorded = false;
    }
    bool addsWheelUndoRecords() const override { return false; }

protected:
    /// [main] At each wheel step: the run's "Change Parameter" record for p,
    /// once per run while p is bound.
    void recordWheelStep(const ParamDef* p)
    {
        if (!wheelRunRecorded && this->openParameterStep("Change Parameter", p)) {
            wheelRunRecorded = true;
        }
    }

    bool wheelRunRecorded = false;
};

/// A knob, rotary switch or slider: the wheel's undo rule, the control
/// link's submenu entry and finite port values only.
template <typename Base>
class AM_DraggedValueControl : public AM_OwnWheelRecord<Base> {
public:
    /// [main] `kind` names the control in log lines ("knob", "slider", ...).
    AM_DraggedValueControl(AM_ViewManBase* owner, const float rect[4], const char* kind)
        : AM_OwnWheelRecord<Base>(owner, rect), valueKind(kind)
    {
    }

    /// [main] Message 190 (a control link's menu) adds the control's entry
    /// to the link's submenu; every other message goes to the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if (type == AM_ControlMessage::LINKED_CONTROLS) {
            this->addLinkedControlEntry(value, data);
            return;
        }
        Base::handleMessage(sender, type, value, data);
    }
    /// [main] The base's write of a finite value (see takesPortValue).
    void setPortValue(int32_t port, const void* value) override
    {
        if (takesPortValue(value)) {
            Base::setPortValue(port, value);
        }
    }

protected:
    /// [main] false, with a log line, for a value that is no finite number.
    bool takesPortValue(const void* value) const
    {
        if (value && std::isfinite(*static_cast<const float*>(value))) {
            return true;
        }
        logMessage("%s '%s': a value that is no finite number is not written", valueKind, this->name);
        return false;
    }

private:
    const char* valueKind;
};
