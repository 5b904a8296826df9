/*
 * Changes a row's whole number by vertical dragging, within limits fixed at construction and
 * ordered there, so the clamp gets a valid range.
 */
#include "AM_View/Controls/Table/DragIntValueInteraction.h"

#include <algorithm>
#include <cmath>

DragIntValueInteraction::DragIntValueInteraction(float dragSensitivity, int32_t low, int32_t high)
    : sensitivity(dragSensitivity)
    , minimum(std::min(low, high))
    , maximum(std::max(low, high))
{
}

bool DragIntValueInteraction::onMouseDown(const float*, int32_t, int32_t)
{
    return true;
}

bool DragIntValueInteraction::mouseDrag(const float*, const float delta[2])
{
    if (!delta) {
        return false;
    }
    // At sensitivity 0.5, a delta of -5 gives -2.5, truncated to -2, so 7 becomes 9.
    const float x = delta[1] * sensitivity;
    if (!(std::fabs(x) >= 1.0f)) {
        return false;
    }
    const int32_t current = getValue(row);
    // Held before the conversion: a huge movement cannot overflow the integer.
    const double moved = static_cast<double>(current) - std::trunc(static_cast<double>(x));
    const auto next = static_cast<int32_t>(std::clamp(moved, static_cast<double>(minimum), static_cast<double>(maximum)));
    // At a limit this returns false, so the table's reference point stays put and the pointer must
    // come back past it before the value turns.
    if (next == current) {
        return false;
    }
    setValue(row, next);
    return true;
}

bool DragIntValueInteraction::isPressed()
{
    return pressed;
}
