#pragma once
// GenericTableColumn_Enum: a column that shows a row's whole-number value
// as a name of a table of names (MIDI channel, controller mode...). The
// index comes from the interaction's getDisplayIndex; the values can come
// from a user's file, so an index outside the table shows "-".
//
// Threads: the editor (host main) thread only.

#include "AM_View/Controls/Table/AbstractTableColumn.h"

class GenericTableColumn_Enum : public AbstractTableColumn {
public:
    /// [main] Centred. names (nameCount entries of 32 bytes) is not owned
    /// and must outlive the column; interaction should be an IntValueInteraction.
    GenericTableColumn_Enum(const char* title, int32_t id, const char (*names)[32], int32_t nameCount,
                            AbstractTableColumnInteraction* interaction);

    /// [main] The name of the row's display index in a text cell.
    void drawCell(AM_Context& context, int32_t absRow, const AM_Colour* border, const AM_Colour* text,
                  const AM_Colour* background, float y, float rowHeight) override;

    /// [main] The name shown for absRow: the entry at the display index, "-"
    /// outside the names or without an IntValueInteraction.
    std::string cellText(int32_t absRow);

protected:
    const char (*names)[32] = nullptr;
    int32_t nameCount = 0;
};
