#pragma once
// DragFloatValueInteraction: a float value per row changed by dragging
// (the depth of a modulation row). The press takes the row's limits and
// default and the fine flag (Shift); each drag step moves the value by
// movement x (range / 100) x sensitivity (x 0.01 when fine), so 100 /
// sensitivity pixels cross the range. Moving right (axis 1) or up (axis 0)
// raises the value; a movement below 0.2 is ignored.
//
// Threads: the editor (host main) thread only.

#include "AM_View/Controls/Table/AbstractTableColumnInteraction.h"

class DragFloatValueInteraction : public AbstractTableColumnInteraction {
public:
    /// Axis values: horizontal and vertical drags; any other value moves nothing.
    static constexpr int32_t AXIS_HORIZONTAL = 1;
    static constexpr int32_t AXIS_VERTICAL = 0;
    /// Movements below this many units change nothing.
    static constexpr float MIN_MOVEMENT = 0.2f;
    /// The fine flag's factor.
    static constexpr float FINE_FACTOR = 0.01f;

    /// [main] sensitivity 1 crosses the range in 100 units.
    explicit DragFloatValueInteraction(float sensitivity = 1.0f, int32_t axis = AXIS_VERTICAL);

    virtual float getValue(int32_t absRow) = 0;
    virtual void setValue(int32_t absRow, float value) = 0;
    virtual float getMin(int32_t absRow) = 0;
    virtual float getMax(int32_t absRow) = 0;
    virtual float getDefault(int32_t absRow) = 0;

    /// [main] Takes minimum, maximum, default and range of the row and the
    /// fine flag (modifier 0x1); keeps the drag.
    bool onMouseDown(const float point[2], int32_t flags, int32_t absRow) override;
    /// [main] The drag rule of the header; true when the value changed.
    bool mouseDrag(const float point[2], const float delta[2]) override;
    bool isPressed() override;

    float getSensitivity() const { return sensitivity; }
    void setSensitivity(float value) { sensitivity = value; }
    int32_t getAxis() const { return axis; }
    void setAxis(int32_t value) { axis = value; }
    bool isFine() const { return fine; }
    void setFine(bool on) { fine = on; }

protected:
    float sensitivity = 1.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    float range = 1.0f;
    bool fine = false;
    int32_t axis = AXIS_VERTICAL;
};
