/*
 * Holds a menu as a tree of items and fills the view manager's menu table from it. appendTo walks
 * the tree in order and gives each accepted action an identifier from one shared counter;
 * handleCommand and findAction later search the same tree for the chosen identifier. An action
 * therefore has to be appended before a choice can reach it, and identifier 0 matches nothing.
 * Menus own their items, and the add methods return plain pointers into that ownership. The free
 * functions at the top prepare title text on the level of UTF-8 bytes.
 */
#include "AM_View/Controls/AM_Menu.h"

#include "AM_View/GuiObject/AM_ViewManBase.h"

#include <utility>

namespace AM_Menu {

// Cutting "aé" (bytes 61 C3 A9) to 2 bytes would split the é, so end moves back from 2 to 1 and
// "a" is left.
std::string cutTitle(std::string_view text, std::size_t maxBytes)
{
    // Past this test text is longer than maxBytes, which makes text[end] below a valid read.
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    // Back up to the start of the sequence that the cut runs through: at most
    // three continuation bytes, as many as one character has. Stray
    // continuation bytes beyond that are no character to keep whole, so the
    // text is cut at maxBytes then (it used to shrink to nothing).
    std::size_t end = maxBytes;
    while (end > 0 && maxBytes - end < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        end = maxBytes;
    }
    return std::string(text.substr(0, end));
}

// For 61 E2 82 the lead byte E2 announces three bytes but two are present, so both go and "a"
// remains. With AC added the character is complete and the text comes back unchanged.
std::string dropCutCharacter(std::string_view text)
{
    // The last lead byte within the last four bytes and the length it announces.
    std::size_t start = text.size();
    while (start > 0 && text.size() - start < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    // Empty text, or nothing but up to three continuation bytes: there is no lead byte to judge
    // by.
    if (start == 0) {
        return std::string(text);
    }
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    // ASCII and stray continuation bytes count as length 1 and are never dropped.
    const std::size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::size_t present = text.size() - (start - 1);
    if (lead >= 0xC0 && present < needed) {
        return std::string(text.substr(0, start - 1));
    }
    return std::string(text);
}

// "+Name" becomes "\+Name" and a lone "/" becomes "\/", while "/tmp" stays as it is. A leading
// backslash is itself doubled, so it cannot be taken for the escape.
std::string dialogArgument(std::string_view title)
{
    // The same rule as the launcher's writer of the dialog command line
    // (graphics/linux/AM_DialogProtocol): only a plain title that the
    // program would read as a marker is escaped.
    std::string argument(title);
    for (char& c : argument) {
        // The cast keeps bytes from 0x80 up out of the control range where char is signed, so
        // UTF-8 text passes unchanged.
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F) {
            c = ' ';
        }
    }
    constexpr std::string_view leadingMarkers = "+*#@\\";
    const bool marker = argument == "/" || argument == "-"
        || (!argument.empty() && leadingMarkers.find(argument.front()) != std::string_view::npos);
    if (marker) {
        argument.insert(0, "\\");
    }
    return argument;
}

Item::Item(std::string itemTitle, const AM_Graphic* itemIcon)
    : title(std::move(itemTitle))
    , icon(itemIcon)
{
}

// --- Separator -----------------------------------------------------------------

bool Separator::handleCommand(uint32_t)
{
    // False lets the menu's search go on to the next item.
    return false;
}

Action* Separator::findAction(uint32_t)
{
    return nullptr;
}

// Leaves the counter alone, so separators use up no identifier.
void Separator::appendTo(AM_ViewManBase* viewMan, int32_t parent, uint32_t, uint32_t&)
{
    if (viewMan) {
        viewMan->addMenuItem(parent, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    }
}

std::unique_ptr<Item> Separator::copyItem() const
{
    return std::make_unique<Separator>();
}

// --- Action ----------------------------------------------------------------------

Action::Action(std::string actionTitle, std::function<void()> actionCallback, const AM_Graphic* actionIcon)
    : Item(std::move(actionTitle), actionIcon)
    , callback(std::move(actionCallback))
{
}

// The source keeps its title, flags and id but loses the alternate and the callback. std::exchange
// is used because a std::function that was merely moved from has an unspecified state.
Action::Action(Action&& other) noexcept
    : Item(other.title, other.icon)
    , alternate(std::move(other.alternate))
    , callback(std::exchange(other.callback, nullptr))
    , flags(other.flags)
    , id(other.id)
    , tag(other.tag)
{
}

// True means the identifier belongs to this action or one of its alternates, even if there was no
// callback to run; the caller stops searching then.
bool Action::handleCommand(uint32_t identifier)
{
    if (id != 0 && identifier == id) {
        // An unavailable command is answered, so nothing else takes it,
        // but never run.
        if (flags & AM_MenuTable::UNAVAILABLE) {
            return true;
        }
        if (flags & AM_MenuTable::CHECKABLE) {
            // Flipped before the callback runs, so the callback sees the new check state.
            flags ^= AM_MenuTable::CHECKED;
        }
        if (callback) {
            callback();
        }
        return true;
    }
    return alternate ? alternate->handleCommand(identifier) : false;
}

// Finds unavailable actions too, and neither runs nor toggles anything.
Action* Action::findAction(uint32_t identifier)
{
    if (id != 0 && identifier == id) {
        return this;
    }
    return alternate ? alternate->findAction(identifier) : nullptr;
}

void Action::appendTo(AM_ViewManBase* viewMan, int32_t parent, uint32_t lowBits, uint32_t& counter)
{
    // Reset first, so an identifier from an earlier fill no longer matches this action if a return
    // below is taken.
    id = 0;
    if (!viewMan) {
        return;
    }
    // The counter fills the upper 16 bits: counter 3 with lowBits 7 gives 0x30007. Counter and
    // lowBits must not both be 0, as identifier 0 matches no action.
    const uint32_t identifier = (counter << 16) | (lowBits & 0xFFFF);
    const int32_t entry = viewMan->addMenuItem(parent, static_cast<int32_t>(identifier), title.c_str(), tag, flags,
                                               nullptr, icon);
    if (entry <= 0) {
        // Refused by a full table: not shown, so it keeps identifier 0 and
        // no choice can reach it (nor its alternate).
        for (Action* next = alternate.get(); next; next = next->alternate.get()) {
            next->id = 0;
        }
        return;
    }
    id = identifier;
    // Advanced only for an accepted entry and before the alternate is added, which needs a number
    // of its own.
    ++counter;
    if (alternate) {
        alternate->appendTo(viewMan, parent, lowBits, counter);
    }
}

// id is not carried over, since identifiers are given out by appendTo. Alternates are copied
// recursively, so the twin shares none of them with this action.
std::unique_ptr<Item> Action::copyItem() const
{
    auto twin = std::make_unique<Action>(title, callback, icon);
    twin->flags = flags;
    twin->tag = tag;
    if (alternate) {
        // The cast relies on alternate being an Action, whose copyItem builds an Action; release
        // passes the ownership on to reset.
        twin->alternate.reset(static_cast<Action*>(alternate->copyItem().release()));
    }
    return twin;
}

void Action::setCallback(const std::function<void()>& callbackToCopy)
{
    callback = callbackToCopy;
}

// Replaces and destroys an earlier alternate, so pointers to that one become invalid. The returned
// pointer stays owned by this action. Both entries are flagged here, as appendTo hands the flags
// over unchanged.
Action* Action::setLinkedAction(std::string alternateTitle, std::function<void()> alternateCallback,
                                const AM_Graphic* alternateIcon)
{
    alternate = std::make_unique<Action>(std::move(alternateTitle), std::move(alternateCallback), alternateIcon);
    flags = (flags | AM_MenuTable::HAS_ALTERNATE) & ~AM_MenuTable::ALTERNATE;
    alternate->flags |= AM_MenuTable::ALTERNATE;
    return alternate.get();
}

// --- Menu ----------------------------------------------------------------------------

Menu::Menu(AM_ViewManBase* menuViewMan, std::string menuTitle, const AM_Graphic* menuIcon)
    : Item(std::move(menuTitle), menuIcon)
    , viewMan(menuViewMan)
{
}

// Moves the owning pointers, not the items, so Action and Menu pointers obtained from the source's
// items stay valid.
Menu::Menu(Menu&& other) noexcept
    : Item(other.title, other.icon)
    , items(std::move(other.items))
    , viewMan(other.viewMan)
{
    other.items.clear();
}

Menu& Menu::operator=(Menu&& other) noexcept
{
    // Without this test, assigning a menu to itself would end in clear() and lose its items.
    if (this != &other) {
        title = other.title;
        icon = other.icon;
        items = std::move(other.items);
        other.items.clear();
        viewMan = other.viewMan;
    }
    return *this;
}

// Searches depth first in display order and stops at the first item that answers.
bool Menu::handleCommand(uint32_t identifier)
{
    for (const std::unique_ptr<Item>& item : items) {
        if (item->handleCommand(identifier)) {
            return true;
        }
    }
    return false;
}

Action* Menu::findAction(uint32_t identifier)
{
    for (const std::unique_ptr<Item>& item : items) {
        if (Action* found = item->findAction(identifier)) {
            return found;
        }
    }
    return nullptr;
}

void Menu::appendTo(AM_ViewManBase* target, int32_t parent, uint32_t lowBits, uint32_t& counter)
{
    // A null target takes the same path as a refused submenu.
    const int32_t handle = target ? target->addSubMenu(parent, title.c_str(), 0, true, icon) : AM_MenuTable::REFUSED;
    if (handle <= 0) {
        // The table has no room for the submenu: its entries would land
        // under a wrong parent, so none is added and none can be chosen.
        AM_ViewManBase* none = nullptr;
        for (const std::unique_ptr<Item>& item : items) {
            // The walk is still needed: an action sets its own id to 0 before it looks at the view
            // manager, and nested menus pass the null on.
            item->appendTo(none, 0, lowBits, counter);
        }
        return;
    }
    for (const std::unique_ptr<Item>& item : items) {
        // The counter is shared by reference, so numbering runs on across submenus: starting at 1,
        // two actions in here take 1 and 2, and the next action after this submenu takes 3.
        item->appendTo(target, handle, lowBits, counter);
    }
}

std::unique_ptr<Item> Menu::copyItem() const
{
    return std::make_unique<Menu>(copy());
}

// A deep copy: copyItem is virtual, so nested menus and alternates are duplicated as well, and
// changing the twin's items leaves this menu's alone. The view manager pointer is shared.
Menu Menu::copy() const
{
    Menu twin(viewMan, title, icon);
    twin.items.reserve(items.size());
    for (const std::unique_ptr<Item>& item : items) {
        twin.items.push_back(item->copyItem());
    }
    return twin;
}

Action* Menu::addAction(std::string actionTitle, std::function<void()> actionCallback, const AM_Graphic* actionIcon)
{
    return addAction(Action(std::move(actionTitle), std::move(actionCallback), actionIcon));
}

// The action moves into a new heap object, so later changes must go through the returned pointer,
// not the argument. That pointer survives growth of items, because the vector holds pointers, and
// ends with the item.
Action* Menu::addAction(Action&& action)
{
    auto owned = std::make_unique<Action>(std::move(action));
    Action* added = owned.get();
    items.push_back(std::move(owned));
    return added;
}

Action* Menu::addTaggedAction(std::string actionTitle, std::function<void()> actionCallback, uint32_t actionTag,
                              const AM_Graphic* actionIcon)
{
    Action* added = addAction(std::move(actionTitle), std::move(actionCallback), actionIcon);
    // Reaches the menu table at the next appendTo; setting a tag later does not change entries
    // already added.
    added->tag = actionTag;
    return added;
}

Menu* Menu::addSubMenu(std::string_view subTitle, const AM_Graphic* subIcon)
{
    auto owned = std::make_unique<Menu>(viewMan, std::string(subTitle), subIcon);
    Menu* added = owned.get();
    items.push_back(std::move(owned));
    return added;
}

// The submenu keeps the view manager it was built with; filling the table uses the target passed
// to appendTo instead.
Menu* Menu::addSubMenu(Menu&& menu)
{
    auto owned = std::make_unique<Menu>(std::move(menu));
    Menu* added = owned.get();
    items.push_back(std::move(owned));
    return added;
}

Separator* Menu::addSeparator()
{
    auto owned = std::make_unique<Separator>();
    // Read before the move below, which leaves owned null.
    Separator* added = owned.get();
    items.push_back(std::move(owned));
    return added;
}

} // namespace AM_Menu
