// The fake view manager's menu table: the view manager's own table
// (AM_ViewMenuTable), with runMenu recorded and answered by the test.

#include "AM_View/support/AM_FakeViewMan.h"

#include "AM_View/AM_GraphicsMenu.h"
#include "AM_View/Controls/AM_Menu.h"

// Building, routing and closing a menu all go straight to the one table in menus, so its entries
// and owner are shared state. Showing differs: popupMenu and showMenuAt both end in runMenu, which
// only logs the call and returns the preset menuAnswer. No entry is chosen there; a test does that
// through chooseMenuEntry.
void AM_FakeViewMan::openMenu(AM_ViewControl* owner, const float position[2], int32_t tag)
{
    menus.open(owner, position, tag);
}

int32_t AM_FakeViewMan::addMenuItem(int32_t parent, int32_t tag, const char* title, uint64_t extra, uint32_t flags,
                                    void* data, const AM_Graphic* icon)
{
    return menus.addItem(parent, tag, title, extra, flags, data, icon);
}

int32_t AM_FakeViewMan::addSubMenu(int32_t parent, const char* title, uint64_t extra, bool copyTitle,
                                   const AM_Graphic* icon)
{
    return menus.addSubMenu(*this, parent, title, extra, copyTitle, icon);
}

int32_t AM_FakeViewMan::popupMenu(AM_Menu::Menu& menu, int32_t tag)
{
    menus.hold(*this, menu);
    return runMenu(0, tag);
}

int32_t AM_FakeViewMan::showMenuAt(const float position[2], int32_t tag, AM_Menu::Menu& menu)
{
    // The table opens with no owner and tag 0, while the caller's tag goes only to runMenu: a call
    // with tag 7 adds (0, 7) to menuRuns.
    openMenu(nullptr, position, 0);
    return popupMenu(menu, tag);
}

int32_t AM_FakeViewMan::runMenu(int32_t value, int32_t tag)
{
    menuRuns.emplace_back(value, tag);
    return menuAnswer;
}

bool AM_FakeViewMan::routeMenuCommand(AM_ViewControl* control, const float point[2], int32_t tag, int32_t index,
                                      const AM_MenuEntry& entry)
{
    return menus.route(*this, control, point, tag, index, entry);
}

void AM_FakeViewMan::closeMenu()
{
    menus.close();
}

void AM_FakeViewMan::addGraphicsMenu(int32_t parent, int32_t tag)
{
    addGraphicCategoryMenus(*this, parent, tag);
}
