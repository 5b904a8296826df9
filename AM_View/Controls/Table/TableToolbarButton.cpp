/*
 * Holds a toolbar button's geometry, title and trigger, and leaves the painting to the owning
 * table. setOwner has to run before draw has any effect, and it also attaches the trigger to the
 * same table. Width and offsetX can be changed both through the setters and through the property
 * rows, which point straight at the members.
 */
#include "AM_View/Controls/Table/TableToolbarButton.h"

#include "AM_View/Controls/Table/AM_View_AbstractTableControl.h"

TableToolbarButton::TableToolbarButton(const char* buttonTitle, AbstractTriggerColumnInteraction* handler,
                                       int32_t separatedFlag)
    : separated(separatedFlag)
    , title(buttonTitle ? buttonTitle : "")
    , interaction(handler)
{
}

TableToolbarButton::~TableToolbarButton() = default;

int32_t TableToolbarButton::getPropertyNames(PropertyEntry* out)
{
    // A null out asks only for the count, so a caller can size its array first. The rows keep the
    // addresses of width and offsetX and must not be used after the button is gone.
    if (out) {
        out[0] = makePropertyRow(propertyName(widthPropertyName()).c_str(), PropertyEntry::FLOAT, &width, 1, 200,
                                 DEFAULT_SIZE, 1);
        out[1] = makePropertyRow(propertyName(offsetXPropertyName()).c_str(), PropertyEntry::FLOAT, &offsetX, 1, 200,
                                 separated ? SEPARATED_OFFSET : 0.0f, 1);
    }
    return 2;
}

void TableToolbarButton::setOwner(AM_View_AbstractTableControl* table)
{
    // owner is stored before the hook and the attach, so an override of onOwnerSet can already use
    // getOwner.
    owner = table;
    onOwnerSet(table);
    if (interaction) {
        interaction->attach(table);
    }
}

void TableToolbarButton::draw(AM_Context& context, int32_t state)
{
    if (!owner) {
        return;
    }
    using Table = AM_View_AbstractTableControl;
    const bool inactive = state == 1;
    // y is kept without the table's header offset, which is added only for drawing: y 100 with an
    // offset of 20 is drawn at 120.
    owner->drawButtonCell(context, title.c_str(),
                          owner->getResolvedColour(inactive ? Table::BORDER_INACTIVE : Table::BORDER),
                          owner->getResolvedColour(inactive ? Table::TEXT_INACTIVE : Table::TEXT),
                          owner->getResolvedColour(inactive ? Table::BACKGROUND_INACTIVE : Table::BACKGROUND), x,
                          y + owner->getHeaderOffsetY(), width);
}

void TableToolbarButton::onOwnerSet(AM_View_AbstractTableControl*) {}

float TableToolbarButton::getX() const
{
    return x;
}

float TableToolbarButton::getY() const
{
    return y;
}

float TableToolbarButton::getHeight() const
{
    return height;
}

float TableToolbarButton::getWidth() const
{
    return width;
}

std::string TableToolbarButton::getTitle() const
{
    return title;
}

float TableToolbarButton::getOffsetX() const
{
    return offsetX;
}

void TableToolbarButton::setX(float value)
{
    x = value;
}

void TableToolbarButton::setY(float value)
{
    y = value;
}

void TableToolbarButton::setHeight(float value)
{
    height = value;
}

void TableToolbarButton::setWidth(float value)
{
    width = value;
}

std::string TableToolbarButton::widthPropertyName() const
{
    // The title is part of the property name to keep the buttons of one table apart: "Add" gives
    // "widthAdd". Two buttons with the same title would share their names.
    return "width" + title;
}

std::string TableToolbarButton::offsetXPropertyName() const
{
    return "offsetX" + title;
}

AbstractTriggerColumnInteraction* TableToolbarButton::getInteraction() const
{
    // The pointer stays owned by the button, and is null if the button was built without a
    // trigger.
    return interaction.get();
}
