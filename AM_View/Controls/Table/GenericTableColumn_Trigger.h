#pragma once
// Trigger columns: a square cell per row with a frame and a graphic (the
// delete button of a row). The table makes trigger columns one row height
// wide. GenericTableColumn_NoHeaderTrigger has no header text; the tables
// make their "Delete" columns with it.
//
// Threads: the editor (host main) thread only.

#include "AM_View/Controls/Table/AbstractTableColumn.h"

#include <string>

class GenericTableColumn_Trigger : public AbstractTableColumn {
public:
    /// [main] A trigger column without a graphic slot of its own.
    GenericTableColumn_Trigger(const char* title, int32_t alignment, int32_t id,
                               AbstractTableColumnInteraction* interaction);

    /// [main] The frame in the border colour and, when the table's slot
    /// holds one, the graphic; no text, no background.
    void drawCell(AM_Context& context, int32_t absRow, const AM_Colour* border, const AM_Colour* text,
                  const AM_Colour* background, float y, float rowHeight) override;

    const std::string& getGraphicName() const { return graphicName; }
    /// [main] The table's graphic slot of the cell picture.
    int32_t getGraphicIndex() const { return graphicIndex; }

protected:
    int32_t graphicIndex = 0;
    std::string graphicName;
};

class GenericTableColumn_NoHeaderTrigger : public GenericTableColumn_Trigger {
public:
    /// [main] Centred, with one graphic slot named graphicName.
    GenericTableColumn_NoHeaderTrigger(const char* title, int32_t id, AbstractTableColumnInteraction* interaction,
                                       const char* graphicName);
    /// [main] Empty.
    std::string getHeaderText() const override;
};
