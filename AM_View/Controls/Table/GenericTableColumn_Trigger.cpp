/*
 * Draws a framed square with a picture from the table's graphic slots; a variant registers a
 * picture name of its own and leaves the header blank.
 */
#include "AM_View/Controls/Table/GenericTableColumn_Trigger.h"

#include "AM_View/Controls/Table/AM_View_AbstractTableControl.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

GenericTableColumn_Trigger::GenericTableColumn_Trigger(const char* columnTitle, int32_t textAlignment,
                                                       int32_t columnId, AbstractTableColumnInteraction* handler)
    : AbstractTableColumn(columnTitle, textAlignment, columnId, handler)
{
}

void GenericTableColumn_Trigger::drawCell(AM_Context& context, int32_t, const AM_Colour* border, const AM_Colour*,
                                          const AM_Colour*, float y, float)
{
    if (!owner) {
        return;
    }
    const float* origin = owner->getBounds();
    // The height comes from the width, not from the row height passed in, so the cell stays
    // square: a width of 20 gives 19 by 19.
    const Rect cell{origin[0] + x + 0.5f, origin[1] + y + 0.5f, width - 1.0f, width - 1.0f};
    context.setColour(border);
    context.strokeRect(cell, 1.0f);
    if (AM_Graphic* graphic = owner->getGraphic(graphicIndex)) {
        graphic->draw(context, cell, 0.0f);
    }
}

GenericTableColumn_NoHeaderTrigger::GenericTableColumn_NoHeaderTrigger(const char* columnTitle, int32_t columnId,
                                                                       AbstractTableColumnInteraction* handler,
                                                                       const char* pictureName)
    : GenericTableColumn_Trigger(columnTitle, 1, columnId, handler)
{
    // The name is stored in the member before its c_str() is passed on, so the pointer does not
    // depend on the caller's string. A null name becomes an empty one.
    graphicName = pictureName ? pictureName : "";
    addGraphicSlot(graphicName.c_str(), &graphicIndex);
    graphicIndex = 0;
}

std::string GenericTableColumn_NoHeaderTrigger::getHeaderText() const
{
    return {};
}
