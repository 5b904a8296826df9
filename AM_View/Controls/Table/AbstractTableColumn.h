#pragma once
// AbstractTableColumn: one column of a table control. It draws one cell per
// row (drawCell) and reaches the rows only through its interaction, which
// it owns. The table places it (x, and the width of square trigger
// columns); its width is an inspector property named "width" + title.
//
// Design notes:
// - id: the table routes presses by it; -1 makes the column inert, -2 makes
//   a press on it a press on the scroll bar.
// - alignment: 0 left, 1 centre, 2 right, for the header and the cells.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Table/AbstractTableColumnInteraction.h"
#include "AM_View/Controls/Table/AM_ViewControl_Element.h"

#include <cstdint>
#include <memory>
#include <string>

class AM_Colour;
class AM_Context;
class AM_View_AbstractTableControl;

class AbstractTableColumn : public AM_ViewControl_Element {
public:
    static constexpr int32_t ID_INERT = -1;
    static constexpr int32_t ID_SCROLL_BAR = -2;
    static constexpr float DEFAULT_WIDTH = 100.0f;

    /// [main] Width 100, x 0, no owner; the interaction (may be null) is owned.
    AbstractTableColumn(const char* title, int32_t alignment, int32_t id,
                        AbstractTableColumnInteraction* interaction);
    /// [main] Deletes the interaction.
    ~AbstractTableColumn() override;

    /// [main] "width" + title cut to 30 bytes: float 10 to 350, default 100, step 1.
    int32_t getPropertyNames(PropertyEntry* out) override;

    virtual AbstractTableColumnInteraction* getInteraction() const;
    virtual std::string getTitle() const;
    /// [main] The header text: the title (empty for header-less triggers).
    virtual std::string getHeaderText() const;
    virtual int32_t getId() const;
    virtual float getWidth() const;
    virtual void setWidth(float newWidth);
    virtual void setX(float newX);
    virtual float getX() const;
    virtual int32_t getAlignment() const;
    virtual std::string widthPropertyName() const;
    /// [main] owner = table, onOwnerSet(table), then the interaction's attach.
    virtual void setOwner(AM_View_AbstractTableControl* table);
    /// [main] Nothing here.
    virtual void onOwnerSet(AM_View_AbstractTableControl* table);
    /// [main] Draws the cell of absRow at y (relative to the control) in the
    /// row's colours (each may be null).
    virtual void drawCell(AM_Context& context, int32_t absRow, const AM_Colour* border, const AM_Colour* text,
                          const AM_Colour* background, float y, float rowHeight) = 0;

    AM_View_AbstractTableControl* getOwner() const { return owner; }

protected:
    std::string title;
    float width = DEFAULT_WIDTH;
    float x = 0.0f;
    int32_t id = 0;
    int32_t alignment = 1;
    AM_View_AbstractTableControl* owner = nullptr;
    std::unique_ptr<AbstractTableColumnInteraction> interaction;
};
