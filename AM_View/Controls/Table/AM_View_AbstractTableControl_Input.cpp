// The table control base: pointer input. Presses select rows and go to the
// column interactions, the scroll bar scrolls a table that stands alone,
// toolbar buttons get their press and release, the wheel scrolls by rows.

#include "AM_View/Controls/Table/AM_View_AbstractTableControl.h"

#include <algorithm>
#include <cmath>

namespace {

/// A coordinate held to a range any float-to-int conversion takes.
float bounded(float value)
{
    return std::isfinite(value) ? std::clamp(value, -1.0e7f, 1.0e7f) : 0.0f;
}

} // namespace

AbstractTableColumn* AM_View_AbstractTableControl::columnAt(float xr) const
{
    AbstractTableColumn* found = nullptr;
    for (const auto& column : columns) {
        if (column->getX() <= xr && xr <= column->getX() + column->getWidth()) {
            found = column.get();
        }
    }
    return found;
}

bool AM_View_AbstractTableControl::mouseDown(const float point[2], int32_t modifiers)
{
    invalidate();
    lastMouseX = point[0];
    lastMouseY = point[1];
    // A release that never came is delivered before the next press.
    releaseToolbarButton(modifiers);
    const float yr = bounded(point[1] - bounds[1]);
    if (yr < headerOffsetY) {
        return false;
    }
    const float yb = yr - headerOffsetY;
    const float xr = bounded(point[0] - bounds[0]);
    if (yb <= bodyHeight + 3.0f) {
        AbstractTableColumn* column = columnAt(xr);
        if (!column) {
            return xr >= scrollbarX && xr <= scrollbarX + widthScrollbar && scrollBarPress(yb);
        }
        if (column->getId() == AbstractTableColumn::ID_INERT) {
            return false;
        }
        if (column->getId() == AbstractTableColumn::ID_SCROLL_BAR) {
            return scrollBarPress(yb);
        }
        const auto displayed = static_cast<int32_t>(yb / rowPitch);
        if (displayed >= maxDisplayedRows) {
            return false;
        }
        // The row under the pointer in the data as it is now; nothing may
        // reload the rows between here and the interaction.
        const int32_t absRow = toAbsoluteRow(displayed);
        if (absRow < 0 || absRow > getNumRows() + (newRowShown ? 1 : 0) - 1) {
            return false;
        }
        setCurrentRow(displayed, true, true);
        AbstractTableColumnInteraction* interaction = column->getInteraction();
        return interaction && interaction->mouseDown(point, modifiers, absRow);
    }
    if (masterTable) {
        return false;
    }
    for (size_t i = 0; i < toolbarButtons.size(); ++i) {
        TableToolbarButton& button = *toolbarButtons[i];
        const bool inside = xr >= button.getX() && xr <= button.getX() + button.getWidth() && yb >= button.getY() &&
                            yb <= button.getY() + button.getHeight();
        AbstractTriggerColumnInteraction* interaction = button.getInteraction();
        if (!inside || !interaction) {
            continue;
        }
        // The chain's current row, as it is shown; -1 when there is none.
        int32_t selected = -1;
        for (AM_View_AbstractTableControl* t = this; t && selected == -1; t = t->slaveTable) {
            selected = t->currentAbsRow;
        }
        interaction->mouseDown(point, modifiers, selected);
        pressedButton = static_cast<int32_t>(i);
        // Taken, so that its release comes back to the button.
        return true;
    }
    return false;
}

bool AM_View_AbstractTableControl::scrollBarPress(float yb)
{
    if (masterTable || slaveTable) {
        return false;
    }
    computeThumb();
    // trackTop counts from the control's top; the press from the rows' top.
    if (yb <= trackTop - headerOffsetY && firstRow > 0) {
        --firstRow;
        invalidate();
        return false;
    }
    if (yb >= downBoxTop && firstRow <= std::max(getNumRows() - maxDisplayedRows, 0)) {
        ++firstRow;
        invalidate();
        return false;
    }
    draggingScrollbar = true;
    const float thumbRelative = thumbTop - bounds[1] - headerOffsetY;
    grabOffset = yb >= thumbRelative && yb < thumbRelative + thumbLength ? yb - thumbRelative : 0.0f;
    return true;
}

void AM_View_AbstractTableControl::releaseToolbarButton(int32_t flags)
{
    if (pressedButton < 0) {
        return;
    }
    TableToolbarButton* button = getToolbarButton(pressedButton);
    pressedButton = -1;
    if (button && button->getInteraction()) {
        button->getInteraction()->mouseUp(flags);
    }
}

void AM_View_AbstractTableControl::doubleClick(const float point[2], int32_t modifiers)
{
    const float yr = bounded(point[1] - bounds[1]);
    const float yb = yr - headerOffsetY;
    const float xr = bounded(point[0] - bounds[0]);
    AbstractTableColumn* column = yr >= headerOffsetY && yb <= bodyHeight + 3.0f ? columnAt(xr) : nullptr;
    if (!column || column->getId() < 0) {
        // Arrows and toolbar buttons take the second click as a click of
        // its own; no release follows a double click, so it is given now.
        mouseDown(point, modifiers);
        releaseToolbarButton(modifiers);
        draggingScrollbar = false;
        return;
    }
    invalidate();
    lastMouseX = point[0];
    lastMouseY = point[1];
    const auto displayed = static_cast<int32_t>(yb / rowPitch);
    const int32_t absRow = toAbsoluteRow(displayed);
    if (displayed >= maxDisplayedRows || absRow < 0 || absRow > getNumRows() + (newRowShown ? 1 : 0) - 1) {
        return;
    }
    setCurrentRow(displayed, true, true);
    // The first click was the press; the second is only the double click.
    if (AbstractTableColumnInteraction* interaction = column->getInteraction()) {
        interaction->setRow(absRow);
        interaction->doubleClick(point, modifiers);
    }
}

void AM_View_AbstractTableControl::mouseDrag(const float point[2])
{
    tableDrag(point);
}

int32_t AM_View_AbstractTableControl::tableDrag(const float point[2])
{
    const float delta[2] = {point[0] - lastMouseX, point[1] - lastMouseY};
    if (draggingScrollbar) {
        const float yr = std::trunc(bounded(point[1] - bounds[1]));
        computeThumb();
        if (yr < trackTop || yr > trackTop + trackLength || rowStep <= 0.0f) {
            return 0;
        }
        float dist = bounds[1] + yr - (thumbTop + grabOffset);
        const int32_t before = firstRow;
        if (dist < -1.0f) {
            while (firstRow > 0 && -dist > rowStep && dist < -1.0f) {
                --firstRow;
                dist += rowStep;
            }
        } else if (dist > 1.0f) {
            const int32_t last = maxFirstRow();
            while (firstRow < last && dist > rowStep && dist > 1.0f) {
                ++firstRow;
                dist -= rowStep;
            }
        }
        if (firstRow == before) {
            return 0;
        }
        lastMouseX = point[0];
        lastMouseY = point[1];
        invalidate();
        return 1;
    }
    bool changed = false;
    for (const auto& column : columns) {
        AbstractTableColumnInteraction* interaction = column->getInteraction();
        if (interaction && interaction->isPressed() && interaction->mouseDrag(point, delta)) {
            changed = true;
        }
    }
    if (!changed) {
        return 0;
    }
    lastMouseX = point[0];
    lastMouseY = point[1];
    invalidate();
    return 1;
}

void AM_View_AbstractTableControl::mouseUp(const float*)
{
    draggingScrollbar = false;
    const int32_t flags = pressModifiers;
    for (const auto& column : columns) {
        if (AbstractTableColumnInteraction* interaction = column->getInteraction()) {
            interaction->mouseUp(flags);
        }
    }
    releaseToolbarButton(flags);
    // The whole chain rereads its rows after an edit.
    if (slaveTable) {
        slaveTable->refreshDown();
    }
    if (masterTable) {
        masterTable->refreshUp();
    }
}

void AM_View_AbstractTableControl::mouseWheel(float step, int32_t)
{
    if (masterTable || slaveTable) {
        return;
    }
    // The window delivers steps of 1: any step of magnitude 1 or more is a row.
    const int32_t before = firstRow;
    if (step >= 1.0f && firstRow > 0) {
        --firstRow;
    } else if (step <= -1.0f && firstRow < maxFirstRow()) {
        ++firstRow;
    }
    if (firstRow != before) {
        invalidate();
    }
}
