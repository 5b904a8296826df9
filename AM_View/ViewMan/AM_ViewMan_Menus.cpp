// The view manager: the flat menu table every context menu is built in. The
// window system shows it (runMenu) and the choice comes back through
// chooseMenuEntry and routeMenuCommand.
//
// The answer of the dialog program arrives on a later tick and may name any
// index: it is checked against the table as it is now. A full table drops
// further entries (one warning per table) instead of overwriting its last
// entry, so a chosen index always runs the command it was shown for.

#include "AM_View/ViewMan/AM_ViewMan.h"

#include "AM_View/AM_GraphicsMenu.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/AM_Menu.h"
#include "ObjectLibrary/AM_Logger.h"

#include <algorithm>
#include <cstring>

void AM_ViewMan::openMenu(AM_ViewControl* owner, const float position[2], int32_t tag)
{
    if (menuSlots.empty()) {
        menuSlots.resize(static_cast<size_t>(AM_MenuTable::MAX_ENTRIES));
    }
    lastItemWasSeparator = true;
    menuOwner = owner;
    menuPosition[0] = position ? position[0] : 0.0f;
    menuPosition[1] = position ? position[1] : 0.0f;
    subMenuCount = 0;
    menuItemCount = 0;
    menuSlots[0] = MenuSlot{};
    menuSlots[0].entry = AM_MenuEntry{"MainMenu", AM_MenuTable::SUBMENU, tag, nullptr, 0, nullptr};
    menuOpen = true;
    menuOverflowWarned = false;
    subMenuOverflowWarned = false;
}

int32_t AM_ViewMan::takeMenuIndex()
{
    if (menuSlots.empty()) {
        menuSlots.resize(static_cast<size_t>(AM_MenuTable::MAX_ENTRIES));
    }
    if (menuItemCount + 1 >= AM_MenuTable::MAX_ENTRIES) {
        if (!menuOverflowWarned) {
            menuOverflowWarned = true;
            logMessage("WARNING: more than max MenuItems!\n");
        }
        return AM_MenuTable::REFUSED;
    }
    return ++menuItemCount;
}

int32_t AM_ViewMan::addMenuItem(int32_t parent, int32_t tag, const char* title, uint64_t extra, uint32_t flags,
                                void* data, const AM_Graphic* icon)
{
    const bool separator = (flags & AM_MenuTable::SEPARATOR) != 0;
    if (separator && lastItemWasSeparator) {
        return 0;
    }
    const int32_t index = takeMenuIndex();
    if (index < 0) {
        return index;
    }
    lastItemWasSeparator = separator;
    MenuSlot& slot = menuSlots[static_cast<size_t>(index)];
    slot.entry = AM_MenuEntry{title, flags | (static_cast<uint32_t>(parent) & AM_MenuTable::PARENT_MASK), tag, data,
                              extra, icon};
    if (flags & AM_MenuTable::OWNED_TITLE) {
        const std::string cut = AM_Menu::cutTitle(title ? title : "", AM_MenuTable::TITLE_COPY_BYTES - 1);
        std::memset(slot.ownedTitle, 0, sizeof slot.ownedTitle);
        std::memcpy(slot.ownedTitle, cut.data(), std::min(cut.size(), sizeof slot.ownedTitle - 1));
        slot.entry.title = slot.ownedTitle;
    }
    return index;
}

int32_t AM_ViewMan::addSubMenu(int32_t parent, const char* title, uint64_t extra, bool copyTitle,
                               const AM_Graphic* icon)
{
    if (subMenuCount >= AM_MenuTable::MAX_SUBMENUS) {
        if (!subMenuOverflowWarned) {
            subMenuOverflowWarned = true;
            logMessage("WARNING: more than max SubMenus!\n");
        }
        return AM_MenuTable::REFUSED;
    }
    // A submenu entry leaves the separator state as it was: a separator
    // right after it is dropped when one came right before it.
    const bool separatorBefore = lastItemWasSeparator;
    const uint32_t flags = AM_MenuTable::SUBMENU | (copyTitle ? AM_MenuTable::OWNED_TITLE : 0u);
    const int32_t index = addMenuItem(parent, subMenuCount + 1, title, extra, flags, nullptr, icon);
    lastItemWasSeparator = separatorBefore;
    if (index < 0) {
        return index;
    }
    return ++subMenuCount;
}

void AM_ViewMan::addGraphicsMenu(int32_t parent, int32_t tag)
{
    addGraphicCategoryMenus(*this, parent, tag);
}

int32_t AM_ViewMan::popupMenu(AM_Menu::Menu& menu, int32_t tag)
{
    uint32_t counter = 0;
    for (const std::unique_ptr<AM_Menu::Item>& item : menu.items) {
        item->appendTo(this, 0, AM_Menu::ID_LOW_BITS, counter);
    }
    rootMenu = std::make_unique<AM_Menu::Menu>(std::move(menu));
    ++menuGeneration;
    return runMenu(0, tag);
}

int32_t AM_ViewMan::showMenuAt(const float position[2], int32_t tag, AM_Menu::Menu& menu)
{
    openMenu(nullptr, position, 0);
    return popupMenu(menu, tag);
}

int32_t AM_ViewMan::runMenu(int32_t, int32_t)
{
    return 0;
}

bool AM_ViewMan::routeMenuCommand(AM_ViewControl* control, const float point[2], int32_t tag, int32_t index,
                                  const AM_MenuEntry& entry)
{
    // A stale or made-up index, and an action that cannot run now, route nothing.
    if (!menuOpen || index < 1 || index > menuItemCount || (entry.flags & AM_MenuTable::UNAVAILABLE)) {
        return false;
    }
    if (rootMenu) {
        // A callback may show or close another menu: the running one is held
        // here until its dispatch is over, not deleted under it.
        std::unique_ptr<AM_Menu::Menu> running = std::move(rootMenu);
        const int32_t generation = menuGeneration;
        const bool handled = running->handleCommand(static_cast<uint32_t>(entry.tag));
        if (generation == menuGeneration && !rootMenu) {
            rootMenu = std::move(running);
        }
        if (handled) {
            return true;
        }
    }
    if (!control) {
        return false;
    }
    if (control->isSelected() && (entry.flags & AM_MenuTable::TO_SELECTION)) {
        bool anyHandled = false;
        for (AM_ViewControl* selected = selection; selected; selected = selected->getNextSelected()) {
            anyHandled = selected->handleMenuCommand(point, tag, index, entry) || anyHandled;
        }
        if (anyHandled) {
            return true;
        }
    }
    return control->handleMenuCommand(point, tag, index, entry);
}

void AM_ViewMan::closeMenu()
{
    for (int32_t i = 0; i <= menuItemCount && i < static_cast<int32_t>(menuSlots.size()); ++i) {
        MenuSlot& slot = menuSlots[static_cast<size_t>(i)];
        if (slot.entry.flags & AM_MenuTable::OWNED_TITLE) {
            slot.ownedTitle[0] = '\0';
            slot.entry.title = nullptr;
            slot.entry.flags = 0;
        }
    }
    menuOpen = false;
    rootMenu.reset();
    ++menuGeneration;
}

std::vector<AM_MenuEntry> AM_ViewMan::getMenuEntries() const
{
    std::vector<AM_MenuEntry> entries;
    for (int32_t i = 1; i <= menuItemCount && i < static_cast<int32_t>(menuSlots.size()); ++i) {
        entries.push_back(menuSlots[static_cast<size_t>(i)].entry);
    }
    return entries;
}

bool AM_ViewMan::chooseMenuEntry(int32_t index)
{
    if (!menuOpen || index < 1 || index > menuItemCount || menuSlots.empty()) {
        return false;
    }
    const AM_MenuEntry entry = menuSlots[static_cast<size_t>(index)].entry;
    return routeMenuCommand(menuOwner, menuPosition, menuSlots[0].entry.tag, index, entry);
}
