#pragma once
// The flat menu table a view manager builds every context menu in, and the
// routing of the entry the window system answers with. The view manager
// (AM_View/ViewMan/AM_ViewMan.h) keeps one and forwards its menu calls to
// it; the tests' fake view manager keeps one too, so both route alike.
//
// Design notes:
// - States: closed -> open (open: owner, position and the table's tag set,
//   entries added) -> closed again (close, or the next open). Index 0 is the
//   root "MainMenu"; entries are 1 to itemCount().
// - Limits: at most entryLimit entries (the root included) and subMenuLimit
//   submenus; a full table refuses further entries (AM_MenuTable::REFUSED,
//   counted, one warning per table) instead of overwriting its last entry,
//   so a chosen index always runs the command it was shown for.
// - The answer of the dialog program arrives on a later tick and may name
//   any index: route checks it against the table as it is now (a stale or
//   made-up index, an unavailable entry, a closed table route nothing).
// - A model menu (AM_Menu) shown through the table is held here until the
//   next one or close; a callback that shows or closes another menu does not
//   delete the running one under it.
// - Threads: the editor (host main) thread only.

#include "AM_View/GuiObject/AM_ViewManBase.h"

#include <cstdint>
#include <memory>
#include <vector>

class AM_ViewControl;

class AM_ViewMenuTable {
public:
    AM_ViewMenuTable();
    ~AM_ViewMenuTable();
    AM_ViewMenuTable(const AM_ViewMenuTable&) = delete;
    AM_ViewMenuTable& operator=(const AM_ViewMenuTable&) = delete;

    /// [main] Starts a new table for owner (null: a model menu) at position
    /// (null: 0, 0) with the table's tag; the entries of the last one go.
    void open(AM_ViewControl* owner, const float position[2], int32_t tag);
    /// [main] Between open and close.
    bool isOpen() const { return menuOpen; }
    /// [main] addMenuItem of the view manager: a separator right after a
    /// separator (or first) is dropped (0); the entry's index, or REFUSED.
    int32_t addItem(int32_t parent, int32_t tag, const char* title, uint64_t extra, uint32_t flags, void* data,
                    const AM_Graphic* icon);
    /// [main] addSubMenu of the view manager: the entry goes through
    /// viewMan's addMenuItem (so an override sees it); the submenu's number,
    /// or REFUSED.
    int32_t addSubMenu(AM_ViewManBase& viewMan, int32_t parent, const char* title, uint64_t extra, bool copyTitle,
                       const AM_Graphic* icon);
    /// [main] popupMenu's first step: the model menu's items are added
    /// through viewMan's addMenuItem and the menu is held for the dispatch.
    void hold(AM_ViewManBase& viewMan, AM_Menu::Menu& menu);
    /// [main] routeMenuCommand of the view manager: the held model menu
    /// first, then the selection (entries with TO_SELECTION, when control is
    /// selected), then control.
    bool route(AM_ViewManBase& viewMan, AM_ViewControl* control, const float point[2], int32_t tag, int32_t index,
               const AM_MenuEntry& entry);
    /// [main] The window system's answer: entry index of the open table goes
    /// to viewMan's routeMenuCommand with the owner, the position and the
    /// table's tag; false for an index outside the table or a closed table.
    bool choose(AM_ViewManBase& viewMan, int32_t index);
    /// [main] closeMenu of the view manager: owned titles are cleared and
    /// the held model menu deleted.
    void close();
    /// [main] A control that goes: it no longer owns the table.
    void forgetOwner() { menuOwner = nullptr; }

    /// [main] Entries 1 to itemCount().
    std::vector<AM_MenuEntry> entries() const;
    AM_ViewControl* owner() const { return menuOwner; }
    AM_Menu::Menu* heldMenu() const { return rootMenu.get(); }
    int32_t itemCount() const { return menuItemCount; }
    int32_t subMenuCount() const { return subMenus; }
    /// [main] Entries and submenus refused since construction.
    int32_t refusedCount() const { return refused; }

    /// Entries (the root included) and submenus a table takes; the editor
    /// keeps the full sizes, tests lower them to reach the refusals.
    int32_t entryLimit = AM_MenuTable::MAX_ENTRIES;
    int32_t subMenuLimit = AM_MenuTable::MAX_SUBMENUS;

private:
    struct Slot {
        AM_MenuEntry entry;
        char ownedTitle[AM_MenuTable::TITLE_COPY_BYTES] = {};
    };
    int32_t takeIndex();

    std::vector<Slot> slots;
    std::unique_ptr<AM_Menu::Menu> rootMenu;
    AM_ViewControl* menuOwner = nullptr;
    float menuPosition[2] = {};
    int32_t menuItemCount = 0;
    int32_t subMenus = 0;
    int32_t generation = 0;
    int32_t refused = 0;
    bool menuOpen = false;
    bool lastItemWasSeparator = true;
    bool overflowWarned = false;
    bool subMenuOverflowWarned = false;
};
