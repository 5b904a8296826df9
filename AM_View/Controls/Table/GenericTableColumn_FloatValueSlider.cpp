/*
 * Draws a row's float as a meter inside its cell. Each draw asks the interaction afresh for value,
 * default and range, lets barPosition turn them into a fraction of the cell width, and paints from
 * back to front: background, frame, picture, bar, handle. Picture, bar and handle share that one
 * fraction, so they agree. The constructor registers the slots whose indexes the drawing later
 * passes to the table.
 */
#include "AM_View/Controls/Table/GenericTableColumn_FloatValueSlider.h"

#include "AM_View/Controls/Table/AM_View_AbstractTableControl.h"
#include "AM_View/Controls/Table/DragFloatValueInteraction.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>

GenericTableColumn_FloatValueSlider::GenericTableColumn_FloatValueSlider(const char* columnTitle,
                                                                         int32_t textAlignment, int32_t columnId,
                                                                         AbstractTableColumnInteraction* handler)
    : AbstractTableColumn(columnTitle, textAlignment, columnId, handler)
{
    addGraphicSlot("backGroundImageUni", &backGroundImageUni);
    addGraphicSlot("backGroundImageBi", &backGroundImageBi);
    addColourSlot("SliderHandleNeutral", &sliderHandleNeutral);
    addColourSlot("SliderHandle", &sliderHandle);
    addColourSlot("ValueMeter", &valueMeter);
}

int32_t GenericTableColumn_FloatValueSlider::getPropertyNames(PropertyEntry* out)
{
    // The base rows come first, and their count is where the two rows added here start. With a
    // null out nothing is written and the same total is answered.
    const int32_t n = AbstractTableColumn::getPropertyNames(out);
    if (out) {
        out[n] = makePropertyRow("valueBarHeightShrink", PropertyEntry::FLOAT, &valueBarHeightShrink, 0, 20, 5,
                                 0.1f);
        out[n + 1] = makePropertyRow("valueBarHeightYOffset", PropertyEntry::FLOAT, &valueBarHeightYOffset, -10, 10,
                                     0, 0.1f);
    }
    return n + 2;
}

float GenericTableColumn_FloatValueSlider::barPosition(float value, float minimum, float maximum)
{
    float position = 0.0f;
    if (minimum < 0.0f) {
        // A bipolar range is scaled by its maximum alone, which keeps zero on the centre: with a
        // maximum of 12 the value -6 gives 0.25, whatever the minimum.
        position = maximum > 0.0f ? value / maximum * 0.5f + 0.5f : 0.5f;
    } else {
        position = maximum > minimum ? (value - minimum) / (maximum - minimum) : 0.0f;
    }
    // Tested before the clamp, because std::clamp would let a NaN through to the drawing
    // coordinates.
    if (!std::isfinite(position)) {
        return minimum < 0.0f ? 0.5f : 0.0f;
    }
    return std::clamp(position, 0.0f, 1.0f);
}

void GenericTableColumn_FloatValueSlider::drawCell(AM_Context& context, int32_t absRow, const AM_Colour* border,
                                                   const AM_Colour* textColour, const AM_Colour* background,
                                                   float y, float rowHeight)
{
    auto* values = dynamic_cast<DragFloatValueInteraction*>(interaction.get());
    if (!owner || !values) {
        return;
    }
    const float value = values->getValue(absRow);
    const float defaultValue = values->getDefault(absRow);
    const float minimum = values->getMin(absRow);
    const float maximum = values->getMax(absRow);
    const bool bipolar = minimum < 0.0f;
    const float position = barPosition(value, minimum, maximum);

    const float* origin = owner->getBounds();
    // The half pixel puts the frame line on pixel centres: at x 10 and width 100 it runs from 10.5
    // to 109.5, and the background fills 11 to 109 inside it.
    const Rect cell{origin[0] + x + 0.5f, origin[1] + y + 0.5f, width - 1.0f, rowHeight - 1.0f};
    if (background) {
        context.setColour(background);
        context.fillRect(Rect{cell.x + 0.5f, cell.y + 0.5f, cell.width - 1.0f, cell.height - 1.0f});
    }
    context.setColour(border);
    context.strokeRect(cell, 1.0f);
    if (AM_Graphic* picture = owner->getGraphic(bipolar ? backGroundImageBi : backGroundImageUni)) {
        picture->draw(context, cell, position);
    }
    if (values->isEmpty(absRow)) {
        owner->drawCellText(context, "-", border, textColour, background, x, y, width, alignment);
        return;
    }

    // The shrink comes off both top and bottom: a row height of 20 and a shrink of 5 leave 19 - 2
    // x 5.5 = 8.
    const float shrink = valueBarHeightShrink + 0.5f;
    const float barTop = cell.y + shrink + valueBarHeightYOffset;
    const float barHeight = cell.height - 2.0f * shrink;
    Rect bar{cell.x, barTop, position * cell.width, barHeight};
    if (bipolar) {
        const float centre = cell.x + 0.5f * cell.width;
        // In a cell 100 wide, position 0.25 gives a bar of 25 that ends at the centre; at 0.5 the
        // bar has no width.
        const float length = std::fabs(position - 0.5f) * cell.width;
        bar.x = position < 0.5f ? centre - length : centre;
        bar.width = length;
    }
    if (const AM_Colour* meter = owner->getColour(valueMeter)) {
        context.setColour(meter);
        context.fillRect(bar);
    }

    const AM_Colour* handle = owner->getColour(sliderHandle);
    if (handle) {
        const AM_Colour* neutral = owner->getColour(sliderHandleNeutral);
        // The neutral colour needs an exact match with the default; when it is not set, the handle
        // colour serves for both cases.
        const AM_Colour* fill = value != defaultValue || !neutral ? handle : neutral;
        const float hx = cell.x + position * cell.width;
        const Point corners[3] = {{hx - 3.5f, cell.y}, {hx, cell.y + 0.5f * cell.height}, {hx + 3.5f, cell.y}};
        context.fillPolygonWith(corners, 3, fill);
    }
}
