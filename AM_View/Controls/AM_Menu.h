#pragma once
// The menu model: a control builds its context menu as a small tree of
// AM_Menu objects and hands it to the view manager, which flattens it into
// its menu table, takes it over and routes the chosen entry back here.
//
// Design notes:
// - Ownership: a Menu owns its items, an Action its alternate; icons are
//   the skin's. Menus are built on the caller's stack, items on the heap.
// - States: built -> shown (popupMenu/showMenuAt: identifiers assigned,
//   the entries move to the view manager's own menu) -> dispatched (the
//   chosen action's callback runs) -> deleted with the next menu shown or
//   closeMenu. A menu kept after showing is empty; copy() first to show one
//   menu again.
// - Identifiers: (n << 16) | 0x20, n counting actions (alternates right
//   after their action) depth-first from 0 on each showing; separators and
//   submenus take none. 0 means "not shown" and matches no choice, so an
//   action the table refused can never run. A tag (addTaggedAction) is the
//   caller's own and survives every showing; it travels as the entry's
//   extra value.
// - Flags: the whole word goes to the table with the entry; CHECKABLE makes
//   the action checkable (choosing it toggles CHECKED before its callback
//   runs), UNAVAILABLE unavailable (chosen, it answers handled and runs
//   nothing), ALTERNATE / HAS_ALTERNATE an alternate / an action with one.
// - Titles are finished text: the model substitutes nothing.
// - Threads: the editor (host main) thread only.

#include "AM_View/GuiObject/AM_ViewManBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AM_Graphic;
class AM_ViewManBase;

namespace AM_Menu {

class Action;

// An action's flag bits are the table's entry flags (AM_MenuTable).
/// Low identifier bits of every showing.
inline constexpr uint32_t ID_LOW_BITS = 0x20;

/// [any] text cut to at most maxBytes bytes without splitting a UTF-8
/// sequence (a sequence that is cut off is dropped whole; stray continuation
/// bytes are cut at maxBytes). The table's
/// owned title copies (63 bytes) use it.
std::string cutTitle(std::string_view text, std::size_t maxBytes);

/// [any] text without a UTF-8 sequence that its end cuts off (a text a
/// fixed buffer received, cut at its size); whole texts come back as they are.
std::string dropCutCharacter(std::string_view text);

/// [any] The argument the dialog program is given for a plain title:
/// control characters become spaces, and a title that is "/" or "-", or
/// begins with "+", "*", "#", "@" or a backslash, gets a backslash in front,
/// which the program strips, so "-" or "@Kick" stays an entry of its own and
/// the answered index still names the entry it showed.
std::string dialogArgument(std::string_view title);

/// The abstract entry.
class Item {
public:
    Item() = default;
    Item(std::string itemTitle, const AM_Graphic* itemIcon);
    virtual ~Item() = default;

    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    /// [main] The chosen entry's identifier: true when this item (or one
    /// below it) took it.
    virtual bool handleCommand(uint32_t identifier) = 0;
    /// [main] The action of that identifier here or below, or null.
    virtual Action* findAction(uint32_t identifier) = 0;
    /// [main] Adds the item's entries to viewMan's open table under parent;
    /// counter numbers the actions (see the design notes).
    virtual void appendTo(AM_ViewManBase* viewMan, int32_t parent, uint32_t lowBits, uint32_t& counter) = 0;
    /// [main] A deep copy: titles, icons, flags, tags, callbacks, submenus
    /// and alternates; identifiers start at 0 again.
    virtual std::unique_ptr<Item> copyItem() const = 0;

    /// UTF-8 text of the entry; empty for separators.
    std::string title;
    /// Shown beside the entry; not owned, may be null.
    const AM_Graphic* icon = nullptr;
};

/// A separator line; the table drops one that comes first or after another.
class Separator : public Item {
public:
    bool handleCommand(uint32_t identifier) override;
    Action* findAction(uint32_t identifier) override;
    void appendTo(AM_ViewManBase* viewMan, int32_t parent, uint32_t lowBits, uint32_t& counter) override;
    std::unique_ptr<Item> copyItem() const override;
};

/// One command.
class Action : public Item {
public:
    Action() = default;
    Action(std::string actionTitle, std::function<void()> actionCallback, const AM_Graphic* actionIcon = nullptr);
    /// [main] Takes the title, icon, flags, identifier and tag, and the
    /// alternate and callback, which the source loses.
    Action(Action&& other) noexcept;

    bool handleCommand(uint32_t identifier) override;
    Action* findAction(uint32_t identifier) override;
    void appendTo(AM_ViewManBase* viewMan, int32_t parent, uint32_t lowBits, uint32_t& counter) override;
    std::unique_ptr<Item> copyItem() const override;

    /// [main] Replaces the callback with a copy of callbackToCopy.
    void setCallback(const std::function<void()>& callbackToCopy);

    /// [main] Makes a new action this one's alternate (the previous one is
    /// deleted): HAS_ALTERNATE set here, ALTERNATE on the new one, which
    /// is returned.
    Action* setLinkedAction(std::string alternateTitle, std::function<void()> alternateCallback,
                            const AM_Graphic* alternateIcon = nullptr);

    /// Shown instead of this action while alternates are shown; owned.
    std::unique_ptr<Action> alternate;
    std::function<void()> callback;
    uint32_t flags = 0;
    /// Assigned at each showing; 0 until shown.
    uint32_t id = 0;
    /// The caller's own number (addTaggedAction); never reassigned.
    uint32_t tag = 0;
};

/// A menu or submenu.
class Menu : public Item {
public:
    /// [main] A top-level menu of a control of viewMan's editor (its title
    /// is never shown).
    explicit Menu(AM_ViewManBase* menuViewMan = nullptr, std::string menuTitle = {},
                  const AM_Graphic* menuIcon = nullptr);
    /// [main] Takes the title, icon, entries and view manager; the source
    /// keeps its title and no entries.
    Menu(Menu&& other) noexcept;
    Menu& operator=(Menu&& other) noexcept;

    bool handleCommand(uint32_t identifier) override;
    Action* findAction(uint32_t identifier) override;
    void appendTo(AM_ViewManBase* viewMan, int32_t parent, uint32_t lowBits, uint32_t& counter) override;
    std::unique_ptr<Item> copyItem() const override;

    /// [main] The deep copy as a menu (see Item::copyItem).
    Menu copy() const;

    /// [main] Appends a new action (flags 0, identifier 0); returns it, owned by the menu.
    Action* addAction(std::string actionTitle, std::function<void()> actionCallback,
                      const AM_Graphic* actionIcon = nullptr);
    /// [main] Moves a stack-built action into a new heap action and appends that.
    Action* addAction(Action&& action);
    /// [main] addAction with the caller's tag, which later showings keep.
    Action* addTaggedAction(std::string actionTitle, std::function<void()> actionCallback, uint32_t actionTag,
                            const AM_Graphic* actionIcon = nullptr);
    /// [main] Appends an empty submenu with this menu's view manager; returns it for filling.
    Menu* addSubMenu(std::string_view subTitle, const AM_Graphic* subIcon = nullptr);
    /// [main] Appends a submenu that takes over menu's entries (the source
    /// keeps its title and no entries).
    Menu* addSubMenu(Menu&& menu);
    /// [main] Appends a separator.
    Separator* addSeparator();

    /// The entries in the order they were added.
    std::vector<std::unique_ptr<Item>> items;
    /// The view manager of the control that builds the menu; not owned.
    AM_ViewManBase* viewMan = nullptr;
};

} // namespace AM_Menu
