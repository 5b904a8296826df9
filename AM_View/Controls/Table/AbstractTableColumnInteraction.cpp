/*
 * Gives the default press, drag and release sequence: the public calls update the shared row and
 * pressed state, then run an overridable hook that does nothing here.
 */
#include "AM_View/Controls/Table/AbstractTableColumnInteraction.h"

void AbstractTableColumnInteraction::onAttached(AM_View_AbstractTableControl*) {}

void AbstractTableColumnInteraction::attach(AM_View_AbstractTableControl* owner)
{
    table = owner;
    onAttached(owner);
}

bool AbstractTableColumnInteraction::isEmpty(int32_t)
{
    return false;
}

bool AbstractTableColumnInteraction::mouseDown(const float point[2], int32_t flags, int32_t absRow)
{
    // Stored before the hook because later drag steps carry no row number.
    row = absRow;
    pressed = true;
    return onMouseDown(point, flags, absRow);
}

bool AbstractTableColumnInteraction::onMouseDown(const float*, int32_t, int32_t)
{
    return false;
}

bool AbstractTableColumnInteraction::mouseDrag(const float*, const float*)
{
    return false;
}

void AbstractTableColumnInteraction::onMouseUp(int32_t) {}

void AbstractTableColumnInteraction::mouseUp(int32_t flags)
{
    // Cleared first, so onMouseUp already sees the press as ended.
    pressed = false;
    onMouseUp(flags);
}

void AbstractTableColumnInteraction::reserved() {}

void AbstractTableColumnInteraction::onDoubleClick(const float*, int32_t) {}

void AbstractTableColumnInteraction::doubleClick(const float point[2], int32_t flags)
{
    mouseUp(flags);
    onDoubleClick(point, flags);
}

bool AbstractTableColumnInteraction::isPressed()
{
    // False even while pressed is set, so a kind that drags must override this as well as
    // mouseDrag.
    return false;
}

int32_t IntValueInteraction::getDisplayIndex(int32_t absRow)
{
    return getValue(absRow);
}
