#pragma once
// TableToolbarButton: a button below a table's rows ("Add", "Delete All").
// The table places it in a row after the previous button (its offsetX
// apart; 50 by default for a separated button) and draws it with its
// title; a press goes to its trigger interaction, which it owns, with the
// table's current row and later the release.
//
// Threads: the editor (host main) thread only.

#include "AM_View/Controls/Table/AbstractTableColumnInteraction.h"
#include "AM_View/Controls/Table/AM_ViewControl_Element.h"

#include <cstdint>
#include <memory>
#include <string>

class AM_Context;
class AM_View_AbstractTableControl;

class TableToolbarButton : public AM_ViewControl_Element {
public:
    static constexpr float DEFAULT_SIZE = 100.0f;
    /// offsetX default of a separated button.
    static constexpr float SEPARATED_OFFSET = 50.0f;

    /// [main] Size 100 x 100, offsetX 10 (the table then applies the
    /// property default); the interaction (may be null) is owned.
    TableToolbarButton(const char* title, AbstractTriggerColumnInteraction* interaction, int32_t separated);
    ~TableToolbarButton() override;

    /// [main] "width" + title (1 to 200, default 100) and "offsetX" + title
    /// (1 to 200, default 50 when separated, else 0), names cut to 30 bytes.
    int32_t getPropertyNames(PropertyEntry* out) override;

    /// [main] owner = table, onOwnerSet, then the interaction's attach.
    virtual void setOwner(AM_View_AbstractTableControl* table);
    /// [main] The title in a centred cell: state 1 in the table's inactive
    /// colours, else the active ones.
    virtual void draw(AM_Context& context, int32_t state);
    virtual void onOwnerSet(AM_View_AbstractTableControl* table);
    virtual float getX() const;
    virtual float getY() const;
    virtual float getHeight() const;
    virtual float getWidth() const;
    virtual std::string getTitle() const;
    virtual float getOffsetX() const;
    virtual void setX(float value);
    virtual void setY(float value);
    virtual void setHeight(float value);
    virtual void setWidth(float value);
    virtual std::string widthPropertyName() const;
    virtual std::string offsetXPropertyName() const;
    virtual AbstractTriggerColumnInteraction* getInteraction() const;

    bool isSeparated() const { return separated != 0; }
    AM_View_AbstractTableControl* getOwner() const { return owner; }

protected:
    int32_t separated = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = DEFAULT_SIZE;
    float height = DEFAULT_SIZE;
    float offsetX = 10.0f;
    std::string title;
    std::unique_ptr<AbstractTriggerColumnInteraction> interaction;
    AM_View_AbstractTableControl* owner = nullptr;
};
