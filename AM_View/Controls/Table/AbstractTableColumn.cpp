/*
 * Keeps what a table needs to lay out, hit-test and draw one column, and owns the interaction that
 * reaches the rows. The table passes itself in through setOwner, which hands it on to the
 * interaction; later hit tests read back the x and width set here.
 */
#include "AM_View/Controls/Table/AbstractTableColumn.h"

AbstractTableColumn::AbstractTableColumn(const char* columnTitle, int32_t textAlignment, int32_t columnId,
                                         AbstractTableColumnInteraction* columnInteraction)
    : title(columnTitle ? columnTitle : "")
    , id(columnId)
    , alignment(textAlignment)
    , interaction(columnInteraction)
{
}

AbstractTableColumn::~AbstractTableColumn() = default;

int32_t AbstractTableColumn::getPropertyNames(PropertyEntry* out)
{
    // A null out writes nothing and still returns the count.
    if (out) {
        // The entry gets the address of width, so this column must outlive its use.
        out[0] = makePropertyRow(propertyName(widthPropertyName()).c_str(), PropertyEntry::FLOAT, &width, 10, 350,
                                 DEFAULT_WIDTH, 1);
    }
    return 1;
}

AbstractTableColumnInteraction* AbstractTableColumn::getInteraction() const
{
    return interaction.get();
}

std::string AbstractTableColumn::getTitle() const
{
    return title;
}

std::string AbstractTableColumn::getHeaderText() const
{
    return title;
}

int32_t AbstractTableColumn::getId() const
{
    return id;
}

float AbstractTableColumn::getWidth() const
{
    return width;
}

void AbstractTableColumn::setWidth(float newWidth)
{
    width = newWidth;
}

void AbstractTableColumn::setX(float newX)
{
    x = newX;
}

float AbstractTableColumn::getX() const
{
    return x;
}

int32_t AbstractTableColumn::getAlignment() const
{
    return alignment;
}

std::string AbstractTableColumn::widthPropertyName() const
{
    return "width" + title;
}

void AbstractTableColumn::setOwner(AM_View_AbstractTableControl* table)
{
    // Set before the hook runs, so an override of onOwnerSet can already use getOwner; the
    // interaction is attached last.
    owner = table;
    onOwnerSet(table);
    if (interaction) {
        interaction->attach(table);
    }
}

void AbstractTableColumn::onOwnerSet(AM_View_AbstractTableControl*) {}
