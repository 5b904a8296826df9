#pragma once
// GenericTableColumn_FloatValueDisplay: a column that shows a row's float
// value as text ("%f"), or "-" for a row without a value.
//
// Threads: the editor (host main) thread only.

#include "AM_View/Controls/Table/AbstractTableColumn.h"

class GenericTableColumn_FloatValueDisplay : public AbstractTableColumn {
public:
    /// [main] interaction should be a DragFloatValueInteraction.
    GenericTableColumn_FloatValueDisplay(const char* title, int32_t alignment, int32_t id,
                                         AbstractTableColumnInteraction* interaction);

    void drawCell(AM_Context& context, int32_t absRow, const AM_Colour* border, const AM_Colour* text,
                  const AM_Colour* background, float y, float rowHeight) override;

    /// [main] Formats the cell of absRow into the column's buffer and answers it.
    const char* cellText(int32_t absRow);

protected:
    char text[96] = {};
};
