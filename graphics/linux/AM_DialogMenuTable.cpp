/*
 * Turns a view manager's menu entries into rows for the helper's menu command line, one per entry
 * in the same order, so a row number in the helper's answer is also the entry's index.
 */
#include "graphics/linux/AM_DialogMenuTable.h"

#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "graphics/linux/AM_Cairo_Graphic.h"

std::vector<AM_DialogProtocol::MenuRow> dialogMenuRows(const AM_MenuEntry* entries, std::int32_t count)
{
    std::vector<AM_DialogProtocol::MenuRow> rows;
    if (!entries || count <= 0)
        return rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const AM_MenuEntry& entry = entries[i];
        AM_DialogProtocol::MenuRow row;
        row.title = entry.title ? entry.title : "";
        row.flags = entry.flags;
        // menuArguments numbers a sub-menu by its position when this tag is zero or less.
        if (entry.flags & AM_MenuTable::SUBMENU)
            row.subMenuNumber = entry.tag;
        // Only image icons can be shown by the helper: it gets their file.
        if (const auto* image = dynamic_cast<const AM_Cairo_Graphic*>(entry.icon))
            row.iconPath = image->getPath();
        rows.push_back(std::move(row));
    }
    return rows;
}
