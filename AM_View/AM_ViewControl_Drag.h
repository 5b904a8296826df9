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
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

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
