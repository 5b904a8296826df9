/*
 * Turns pointer movement into changes of a row's float value. The press caches the row's limits,
 * and each drag step scales the movement by them, clamps the result and writes it only if it
 * differs.
 */
#include "AM_View/Controls/Table/DragFloatValueInteraction.h"

#include "AM_View/GuiObject/AM_ViewManBase.h"

#include <algorithm>
#include <cmath>

DragFloatValueInteraction::DragFloatValueInteraction(float dragSensitivity, int32_t dragAxis)
    : sensitivity(dragSensitivity)
    , axis(dragAxis)
{
}

bool DragFloatValueInteraction::onMouseDown(const float*, int32_t flags, int32_t absRow)
{
    minimum = getMin(absRow);
    maximum = getMax(absRow);
    defaultValue = getDefault(absRow);
    range = maximum - minimum;
    fine = (flags & AM_InputModifier::SHIFT) != 0;
    return true;
}

bool DragFloatValueInteraction::mouseDrag(const float*, const float delta[2])
{
    if (!delta) {
        return false;
    }
    float movement = 0.0f;
    if (axis == AXIS_HORIZONTAL) {
        // Negated because the step is subtracted below: moving right must raise the value.
        movement = -delta[0];
    } else if (axis == AXIS_VERTICAL) {
        movement = delta[1];
    }
    // Written as a negated comparison so that a NaN movement is rejected too.
    if (!(std::fabs(movement) >= MIN_MOVEMENT)) {
        return false;
    }
    // With range 2 and sensitivity 1, 10 units up give -10 x 0.02 = -0.2, so 0.5 becomes 0.7.
    float step = movement * (range / 100.0f) * sensitivity;
    if (fine) {
        step *= FINE_FACTOR;
    }
    const float current = getValue(row);
    // A row whose limits came back reversed still clamps inside them.
    const float low = std::min(minimum, maximum);
    const float high = std::max(minimum, maximum);
    const float next = std::clamp(current - step, low, high);
    if (!std::isfinite(next) || next == current) {
        return false;
    }
    setValue(row, next);
    return true;
}

bool DragFloatValueInteraction::isPressed()
{
    return pressed;
}
