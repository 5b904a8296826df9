/*
 * Draws a row's number as text: the interaction supplies an index, cellText looks it up in the
 * borrowed name table, and the owning table paints it.
 */
#include "AM_View/Controls/Table/GenericTableColumn_Enum.h"

#include "AM_View/Controls/Table/AM_View_AbstractTableControl.h"

#include <cstring>

// A null table or a count below one is stored as zero names, so the range check in cellText fails
// before names is read.
GenericTableColumn_Enum::GenericTableColumn_Enum(const char* columnTitle, int32_t columnId,
                                                 const char (*nameTable)[32], int32_t count,
                                                 AbstractTableColumnInteraction* handler)
    : AbstractTableColumn(columnTitle, 1, columnId, handler)
    , names(nameTable)
    , nameCount(nameTable && count > 0 ? count : 0)
{
}

std::string GenericTableColumn_Enum::cellText(int32_t absRow)
{
    auto* values = dynamic_cast<IntValueInteraction*>(interaction.get());
    if (!values) {
        return "-";
    }
    const int32_t index = values->getDisplayIndex(absRow);
    if (index < 0 || index >= nameCount) {
        return "-";
    }
    // The length stops at 32 bytes, so a name that fills its entry without a terminator is not
    // read past its end.
    return std::string(names[index], strnlen(names[index], sizeof names[index]));
}

void GenericTableColumn_Enum::drawCell(AM_Context& context, int32_t absRow, const AM_Colour* border,
                                       const AM_Colour* text, const AM_Colour* background, float y, float)
{
    // Without an owner, as before setOwner, nothing is drawn.
    if (owner) {
        owner->drawCellText(context, cellText(absRow).c_str(), border, text, background, x, y, width, alignment);
    }
}
