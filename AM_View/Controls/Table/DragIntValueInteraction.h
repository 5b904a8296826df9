#pragma once
// DragIntValueInteraction: a whole-number value per row changed by a
// vertical drag (the MIDI channel and controller of an assignment). Each
// drag step moves the value by the vertical movement x sensitivity,
// truncated toward zero, held to [minimum, maximum]; moving up raises it,
// and a step below one whole unit changes nothing (the table keeps its
// reference point until a step changes the value, so slow drags add up).
//
// Threads: the editor (host main) thread only.

#include "AM_View/Controls/Table/AbstractTableColumnInteraction.h"

class DragIntValueInteraction : public IntValueInteraction {
public:
    /// [main] With the MIDI table's sensitivity 1 / 8.5, a change needs 8.5 units.
    DragIntValueInteraction(float sensitivity, int32_t minimum, int32_t maximum);

    /// [main] A press keeps the drag.
    bool onMouseDown(const float point[2], int32_t flags, int32_t absRow) override;
    /// [main] The rule of the header on the pressed row; true when it changed.
    bool mouseDrag(const float point[2], const float delta[2]) override;
    bool isPressed() override;

    float getSensitivity() const { return sensitivity; }
    int32_t getMinimum() const { return minimum; }
    int32_t getMaximum() const { return maximum; }

protected:
    float sensitivity = 1.0f;
    int32_t minimum = 0;
    int32_t maximum = 0;
};
