// The view manager's menu table: building, routing the answer, closing.

#include "AM_View/Controls/AM_ViewMenuTable.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/AM_Menu.h"
#include "ObjectLibrary/AM_Logger.h"

#include <algorithm>
#include <cstring>
#include <string>

AM_ViewMenuTable::AM_ViewMenuTable() = default;
// Destroying the held menu needs Menu as a complete type, which AM_Menu.h provides in this file.
AM_ViewMenuTable::~AM_ViewMenuTable() = default;

void AM_ViewMenuTable::open(AM_ViewControl* owner, const float position[2], int32_t tag)
{
    if (slots.empty()) {
        // Sized once and not resized afterwards, because entries with owned titles point into
        // their own slots.
        slots.resize(static_cast<size_t>(AM_MenuTable::MAX_ENTRIES));
    }
    // Starting as if a separator had just been added makes the table drop a leading one.
    lastItemWasSeparator = true;
    menuOwner = owner;
    menuPosition[0] = position ? position[0] : 0.0f;
    menuPosition[1] = position ? position[1] : 0.0f;
    subMenus = 0;
    menuItemCount = 0;
    slots[0] = Slot{};
    // Slot 0 describes the menu itself and keeps its tag for choose; real entries start at 1.
    slots[0].entry = AM_MenuEntry{"MainMenu", AM_MenuTable::SUBMENU, tag, nullptr, 0, nullptr};
    menuOpen = true;
    overflowWarned = false;
    subMenuOverflowWarned = false;
}

int32_t AM_ViewMenuTable::takeIndex()
{
    if (slots.empty()) {
        slots.resize(static_cast<size_t>(AM_MenuTable::MAX_ENTRIES));
    }
    // Slot 0 counts towards the limit: a limit of 10 allows entries 1 to 9. Each refusal is
    // counted, but the warning is logged once per opened menu.
    if (menuItemCount + 1 >= std::min(entryLimit, AM_MenuTable::MAX_ENTRIES)) {
        ++refused;
        if (!overflowWarned) {
            overflowWarned = true;
            logMessage("WARNING: more than max MenuItems!\n");
        }
        return AM_MenuTable::REFUSED;
    }
    return ++menuItemCount;
}

int32_t AM_ViewMenuTable::addItem(int32_t parent, int32_t tag, const char* title, uint64_t extra, uint32_t flags,
                                  void* data, const AM_Graphic* icon)
{
    const bool separator = (flags & AM_MenuTable::SEPARATOR) != 0;
    if (separator && lastItemWasSeparator) {
        // 0 means dropped, which is neither an entry index nor a refusal.
        return 0;
    }
    const int32_t index = takeIndex();
    if (index < 0) {
        return index;
    }
    lastItemWasSeparator = separator;
    Slot& slot = slots[static_cast<size_t>(index)];
    // The parent's submenu number shares the word with the flags, in the PARENT_MASK bits. Unless
    // OWNED_TITLE is set, only the title pointer is kept, so the caller's text must outlive the
    // menu.
    slot.entry = AM_MenuEntry{title, flags | (static_cast<uint32_t>(parent) & AM_MenuTable::PARENT_MASK), tag, data,
                              extra, icon};
    if (flags & AM_MenuTable::OWNED_TITLE) {
        const std::string cut = AM_Menu::cutTitle(title ? title : "", AM_MenuTable::TITLE_COPY_BYTES - 1);
        std::memset(slot.ownedTitle, 0, sizeof slot.ownedTitle);
        // Copies at most one byte less than the buffer holds, so the zero written by memset still
        // ends the text.
        std::memcpy(slot.ownedTitle, cut.data(), std::min(cut.size(), sizeof slot.ownedTitle - 1));
        slot.entry.title = slot.ownedTitle;
    }
    return index;
}

int32_t AM_ViewMenuTable::addSubMenu(AM_ViewManBase& viewMan, int32_t parent, const char* title, uint64_t extra,
                                     bool copyTitle, const AM_Graphic* icon)
{
    if (subMenus >= std::min(subMenuLimit, AM_MenuTable::MAX_SUBMENUS)) {
        ++refused;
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
    // The tag is the number this submenu will have if accepted. Children name that number as their
    // parent, not the entry index; a refusal leaves it free for the next try.
    const int32_t index = viewMan.addMenuItem(parent, subMenus + 1, title, extra, flags, nullptr, icon);
    lastItemWasSeparator = separatorBefore;
    if (index < 0) {
        return index;
    }
    return ++subMenus;
}

void AM_ViewMenuTable::hold(AM_ViewManBase& viewMan, AM_Menu::Menu& menu)
{
    uint32_t counter = 0;
    for (const std::unique_ptr<AM_Menu::Item>& item : menu.items) {
        // One counter runs through the whole tree, so no two actions get the same identifier. This
        // must come before the move below, which empties menu.
        item->appendTo(&viewMan, 0, AM_Menu::ID_LOW_BITS, counter);
    }
    rootMenu = std::make_unique<AM_Menu::Menu>(std::move(menu));
    ++generation;
}

bool AM_ViewMenuTable::route(AM_ViewManBase& viewMan, AM_ViewControl* control, const float point[2], int32_t tag,
                             int32_t index, const AM_MenuEntry& entry)
{
    // A stale or made-up index, and an action that cannot run now, route nothing.
    if (!menuOpen || index < 1 || index > menuItemCount || (entry.flags & AM_MenuTable::UNAVAILABLE)) {
        return false;
    }
    if (rootMenu) {
        // A callback may show or close another menu: the running one is held
        // here until its dispatch is over, not deleted under it.
        std::unique_ptr<AM_Menu::Menu> running = std::move(rootMenu);
        const int32_t before = generation;
        const bool handled = running->handleCommand(static_cast<uint32_t>(entry.tag));
        // An unchanged generation means that the callback neither showed nor closed a menu, so the
        // running one goes back for further choices. Otherwise it is deleted when this block ends.
        if (before == generation && !rootMenu) {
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
        for (AM_ViewControl* selected = viewMan.getSelection(); selected; selected = selected->getNextSelected()) {
            // The call stands left of the || so that every selected control gets the command, even
            // after one has handled it.
            anyHandled = selected->handleMenuCommand(point, tag, index, entry) || anyHandled;
        }
        if (anyHandled) {
            return true;
        }
    }
    return control->handleMenuCommand(point, tag, index, entry);
}

bool AM_ViewMenuTable::choose(AM_ViewManBase& viewMan, int32_t index)
{
    if (!menuOpen || index < 1 || index > menuItemCount || slots.empty()) {
        return false;
    }
    // Copied because a callback may open another menu and overwrite the slot while the entry is
    // still in use.
    const AM_MenuEntry entry = slots[static_cast<size_t>(index)].entry;
    return viewMan.routeMenuCommand(menuOwner, menuPosition, slots[0].entry.tag, index, entry);
}

void AM_ViewMenuTable::close()
{
    // Only owned titles are cleared. The entry count stays, so entries() still lists a closed
    // menu, while choose and route refuse it through menuOpen.
    for (int32_t i = 0; i <= menuItemCount && i < static_cast<int32_t>(slots.size()); ++i) {
        Slot& slot = slots[static_cast<size_t>(i)];
        if (slot.entry.flags & AM_MenuTable::OWNED_TITLE) {
            slot.ownedTitle[0] = '\0';
            slot.entry.title = nullptr;
            slot.entry.flags = 0;
        }
    }
    menuOpen = false;
    rootMenu.reset();
    // Tells a route call still in progress not to put its menu back.
    ++generation;
}

std::vector<AM_MenuEntry> AM_ViewMenuTable::entries() const
{
    std::vector<AM_MenuEntry> list;
    for (int32_t i = 1; i <= menuItemCount && i < static_cast<int32_t>(slots.size()); ++i) {
        // Copies the entry but not its text: an owned title still points into the slot and is lost
        // when that slot is reused or closed.
        list.push_back(slots[static_cast<size_t>(i)].entry);
    }
    return list;
}
