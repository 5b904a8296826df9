/*
 * Formats a row's float into a text buffer the column owns and hands it to the owning table, which
 * draws it at the column's position and width.
 */
#include "AM_View/Controls/Table/GenericTableColumn_FloatValueDisplay.h"

#include "AM_View/Controls/Table/AM_View_AbstractTableControl.h"
#include "AM_View/Controls/Table/DragFloatValueInteraction.h"

#include <cstdio>

GenericTableColumn_FloatValueDisplay::GenericTableColumn_FloatValueDisplay(const char* columnTitle,
                                                                           int32_t textAlignment, int32_t columnId,
                                                                           AbstractTableColumnInteraction* handler)
    : AbstractTableColumn(columnTitle, textAlignment, columnId, handler)
{
}

// The answered pointer is the member buffer, so the next call overwrites the previous text. The
// largest float takes 43 characters with sign and decimals, which fits the 96 bytes.
const char* GenericTableColumn_FloatValueDisplay::cellText(int32_t absRow)
{
    // A null interaction or one of another type casts to null and shows "-", like an empty row.
    auto* values = dynamic_cast<DragFloatValueInteraction*>(interaction.get());
    if (!values || values->isEmpty(absRow)) {
        std::snprintf(text, sizeof text, "-");
    } else {
        // Two decimals: the depth fits its narrow column ("-0.50", not "-0.500000").
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(values->getValue(absRow)));
    }
    return text;
}

void GenericTableColumn_FloatValueDisplay::drawCell(AM_Context& context, int32_t absRow, const AM_Colour* border,
                                                    const AM_Colour* textColour, const AM_Colour* background,
                                                    float y, float)
{
    if (owner) {
        owner->drawCellText(context, cellText(absRow), border, textColour, background, x, y, width, alignment);
    }
}
