/*
 * Builds the category submenus first, then walks the graphics once and files each offered one
 * through a table from category to menu.
 */
#include "AM_View/AM_GraphicsMenu.h"

#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "graphics/AM_Graphic.h"

void addGraphicCategoryMenus(AM_ViewManBase& viewMan, int32_t parent, int32_t tag)
{
    int32_t menus[kGraphicCategoryCount];
    // Every slot starts at parent, so a category without its own submenu still has a valid target.
    for (int32_t& menu : menus) {
        menu = parent;
    }
    for (int32_t category = 1; category < kGraphicCategoryCount; ++category) {
        const int32_t menu = viewMan.addSubMenu(parent, kGraphicCategoryNames[category], 0, false);
        if (menu <= 0) {
            // One refusal sends all categories back to parent, including those whose submenu was
            // already added.
            for (int32_t& refused : menus) {
                refused = parent;
            }
            break;
        }
        menus[category] = menu;
    }
    for (AM_Tree* node = viewMan.getFirstGraphic(); node; node = node->getNextSibling()) {
        auto* graphic = dynamic_cast<AM_Graphic*>(node);
        if (!graphic || !graphic->isOffered()) {
            continue;
        }
        const int32_t category = graphic->getFolderIndex();
        // The range check guards the array index.
        const int32_t menu = category >= 1 && category < kGraphicCategoryCount ? menus[category] : parent;
        viewMan.addMenuItem(menu, tag, graphic->getName(), 0, 0, graphic);
    }
}
