// The fake view manager's menu table: the steps of the view manager's own
// table, with refusals where the real one's limits lie.

#include "AM_View/support/AM_FakeViewMan.h"

#include "AM_View/AM_GraphicsMenu.h"
#include "AM_View/Controls/AM_Menu.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cstring>

void AM_FakeViewMan::openMenu(AM_ViewControl* owner, const float position[2], int32_t tag)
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
    menuSlots[0] = MenuSlot{AM_MenuEntry{"MainMenu", AM_MenuTable::SUBMENU, tag, nullptr, 0, nullptr}, {}};
    menuOpen = true;
}

int32_t AM_FakeViewMan::takeMenuIndex()
{
    if (menuSlots.empty()) {
        menuSlots.resize(static_cast<size_t>(AM_MenuTable::MAX_ENTRIES));
    }
    const int32_t capacity = std::min(menuCapacity, AM_MenuTable::MAX_ENTRIES);
    if (menuItemCount + 1 >= capacity) {
        ++refusedMenuEntries;
        return AM_MenuTable::REFUSED;
    }
    return ++menuItemCount;
}

int32_t AM_FakeViewMan::addMenuItem(int32_t parent, int32_t tag, const char* title, uint64_t extra, uint32_t flags,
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
    slot.entry = AM_MenuEntry{title, flags | static_cast<uint32_t>(parent), tag, data, extra, icon};
    if (flags & AM_MenuTable::OWNED_TITLE) {
        slot.ownedTitle = AM_Menu::cutTitle(title ? title : "", AM_MenuTable::TITLE_COPY_BYTES - 1);
        slot.entry.title = slot.ownedTitle.c_str();
    }
    return index;
}

int32_t AM_FakeViewMan::addSubMenu(int32_t parent, const char* title, uint64_t extra, bool copyTitle,
                                   const AM_Graphic* icon)
{
    if (subMenuCount >= std::min(subMenuLimit, AM_MenuTable::MAX_SUBMENUS)) {
        ++refusedMenuEntries;
        return AM_MenuTable::REFUSED;
    }
    const int32_t index = takeMenuIndex();
    if (index < 0) {
        return index;
    }
    const int32_t number = ++subMenuCount;
    MenuSlot& slot = menuSlots[static_cast<size_t>(index)];
    uint32_t flags = static_cast<uint32_t>(parent) | AM_MenuTable::SUBMENU;
    slot.entry = AM_MenuEntry{title, flags, number, nullptr, extra, icon};
    if (copyTitle) {
        slot.entry.flags |= AM_MenuTable::OWNED_TITLE;
        slot.ownedTitle = AM_Menu::cutTitle(title ? title : "", AM_MenuTable::TITLE_COPY_BYTES - 1);
        slot.entry.title = slot.ownedTitle.c_str();
    }
    return number;
}

int32_t AM_FakeViewMan::popupMenu(AM_Menu::Menu& menu, int32_t tag)
{
    uint32_t counter = 0;
    for (const std::unique_ptr<AM_Menu::Item>& item : menu.items) {
        item->appendTo(this, 0, AM_Menu::ID_LOW_BITS, counter);
    }
    rootMenu = std::make_unique<AM_Menu::Menu>(std::move(menu));
    ++menuGeneration;
    return runMenu(0, tag);
}

int32_t AM_FakeViewMan::showMenuAt(const float position[2], int32_t tag, AM_Menu::Menu& menu)
{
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
    // As the editor's table: an action that cannot run now routes nothing.
    if (entry.flags & AM_MenuTable::UNAVAILABLE) {
        return false;
    }
    if (rootMenu) {
        // A callback may show or close another menu: the running one is
        // held here until its dispatch is over, not deleted under it.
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

void AM_FakeViewMan::closeMenu()
{
    for (int32_t i = 0; i <= menuItemCount && i < static_cast<int32_t>(menuSlots.size()); ++i) {
        MenuSlot& slot = menuSlots[static_cast<size_t>(i)];
        if (slot.entry.flags & AM_MenuTable::OWNED_TITLE) {
            slot.ownedTitle.clear();
            slot.entry.title = nullptr;
            slot.entry.flags = 0;
        }
    }
    menuOpen = false;
    rootMenu.reset();
    ++menuGeneration;
}

bool AM_FakeViewMan::chooseMenuEntry(int32_t index)
{
    if (index < 0 || index > menuItemCount || menuSlots.empty()) {
        return false;
    }
    const AM_MenuEntry entry = menuSlots[static_cast<size_t>(index)].entry;
    return routeMenuCommand(menuOwner, menuPosition, menuSlots[0].entry.tag, index, entry);
}

int32_t AM_FakeViewMan::findMenuEntry(const char* title) const
{
    for (int32_t i = 1; i <= menuItemCount && i < static_cast<int32_t>(menuSlots.size()); ++i) {
        const char* text = menuSlots[static_cast<size_t>(i)].entry.title;
        if (text && title && std::strcmp(text, title) == 0) {
            return i;
        }
    }
    return -1;
}

std::vector<AM_MenuEntry> AM_FakeViewMan::menuTable() const
{
    std::vector<AM_MenuEntry> entries;
    for (int32_t i = 1; i <= menuItemCount && i < static_cast<int32_t>(menuSlots.size()); ++i) {
        entries.push_back(menuSlots[static_cast<size_t>(i)].entry);
    }
    return entries;
}

std::vector<std::string> AM_FakeViewMan::shownTitles(int32_t value) const
{
    const bool alternates = (value & AM_MenuTable::SHOW_ALTERNATES) != 0;
    std::vector<std::string> titles;
    for (const AM_MenuEntry& entry : menuTable()) {
        if ((entry.flags & AM_MenuTable::ALTERNATE) && !alternates) {
            continue;
        }
        if ((entry.flags & AM_MenuTable::HAS_ALTERNATE) && alternates) {
            continue;
        }
        titles.emplace_back(entry.title ? entry.title : "");
    }
    return titles;
}

void AM_FakeViewMan::addGraphicsMenu(int32_t parent, int32_t tag)
{
    addGraphicCategoryMenus(*this, parent, tag);
}
