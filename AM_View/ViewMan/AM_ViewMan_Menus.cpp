// The view manager: the flat menu table every context menu is built in
// (AM_View/Controls/AM_ViewMenuTable.h). The window system shows it
// (runMenu) and the choice comes back through chooseMenuEntry and
// routeMenuCommand.

#include "AM_View/ViewMan/AM_ViewMan.h"

#include "AM_View/AM_GraphicsMenu.h"
#include "AM_View/Controls/AM_Menu.h"

void AM_ViewMan::openMenu(AM_ViewControl* owner, const float position[2], int32_t tag)
{
    menuTable.open(owner, position, tag);
}

int32_t AM_ViewMan::addMenuItem(int32_t parent, int32_t tag, const char* title, uint64_t extra, uint32_t flags,
                                void* data, const AM_Graphic* icon)
{
    return menuTable.addItem(parent, tag, title, extra, flags, data, icon);
}

int32_t AM_ViewMan::addSubMenu(int32_t parent, const char* title, uint64_t extra, bool copyTitle,
                               const AM_Graphic* icon)
{
    return menuTable.addSubMenu(*this, parent, title, extra, copyTitle, icon);
}

void AM_ViewMan::addGraphicsMenu(int32_t parent, int32_t tag)
{
    addGraphicCategoryMenus(*this, parent, tag);
}

// The table has to hold the menu before runMenu starts, because runMenu receives only a zero and
// the tag, not the menu itself. The result is whatever runMenu returns.
int32_t AM_ViewMan::popupMenu(AM_Menu::Menu& menu, int32_t tag)
{
    menuTable.hold(*this, menu);
    return runMenu(0, tag);
}

// Opens the table with no owning control and with tag 0. The caller's tag skips the table and
// reaches only runMenu, by way of popupMenu.
int32_t AM_ViewMan::showMenuAt(const float position[2], int32_t tag, AM_Menu::Menu& menu)
{
    openMenu(nullptr, position, 0);
    return popupMenu(menu, tag);
}

// This body shows nothing and ignores both arguments; with it, popupMenu and showMenuAt return 0.
int32_t AM_ViewMan::runMenu(int32_t, int32_t)
{
    return 0;
}

bool AM_ViewMan::routeMenuCommand(AM_ViewControl* control, const float point[2], int32_t tag, int32_t index,
                                  const AM_MenuEntry& entry)
{
    return menuTable.route(*this, control, point, tag, index, entry);
}

// createRootView and completeClosing call this before they delete the control tree, so the order
// there matters.
void AM_ViewMan::closeMenu()
{
    menuTable.close();
}

// The caller gets its own vector: adding or removing elements leaves the table unchanged.
std::vector<AM_MenuEntry> AM_ViewMan::getMenuEntries() const
{
    return menuTable.entries();
}

bool AM_ViewMan::chooseMenuEntry(int32_t index)
{
    return menuTable.choose(*this, index);
}
