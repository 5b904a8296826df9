/*
 * Fills the editor submenu from the chain of shared formatters and turns a chosen item back into
 * its formatter. Both directions walk the same sibling chain from AM_firstSharedFormatter, and the
 * formatter's address, kept as the item's data, links them. Storing the choice in the port is left
 * to the caller.
 */
#include "AM_View/Controls/Text/AM_FormatterMenu.h"

#include "AM_View/AM_ViewControl.h"
#include "AudioModulesFrame/AM_ValueToString.h"

#include <cstring>

AM_ValueToStringObject* AM_firstSharedFormatter(AM_ViewManBase& viewMan)
{
    auto* node = dynamic_cast<AM_ValueToStringObject*>(viewMan.findSharedObject("generic"));
    // The registrar's chain is a run of siblings; "generic" is its first
    // member in every editor, but a chain that starts elsewhere is walked
    // back to its head all the same.
    while (node && node->getPrevSibling()) {
        auto* previous = dynamic_cast<AM_ValueToStringObject*>(node->getPrevSibling());
        if (!previous) {
            break;
        }
        node = previous;
    }
    return node;
}

int32_t AM_addFormatterMenu(AM_ViewControl& control, int32_t port, int32_t parent, int32_t tag, const char* title)
{
    AM_ViewManBase* viewMan = control.getViewMan();
    PortRecord* record = control.getPort(port);
    if (!viewMan || !record) {
        return AM_MenuTable::REFUSED;
    }
    // Building the menu changes the port: an empty slot is filled here even if no item is chosen
    // later. When nothing is shared as "generic", the cast yields null and the loop below has no
    // head to start from, so the submenu stays empty.
    if (!record->formatter) {
        record->formatter = dynamic_cast<AM_ValueToStringObject*>(viewMan->findSharedObject("generic"));
    }
    const int32_t menu = viewMan->addSubMenu(parent, title, 0, false);
    if (menu == AM_MenuTable::REFUSED) {
        return menu;
    }
    const char* current = record->formatter ? record->formatter->getName() : "";
    for (AM_Tree* node = AM_firstSharedFormatter(*viewMan); node; node = node->getNextSibling()) {
        auto* formatter = dynamic_cast<AM_ValueToStringObject*>(node);
        if (!formatter) {
            continue;
        }
        const bool chosen = std::strcmp(formatter->getName(), current) == 0;
        const uint32_t flags = AM_MenuTable::CHECKABLE | (chosen ? AM_MenuTable::CHECKED : 0u);
        if (viewMan->addMenuItem(menu, tag, formatter->getName(), 0, flags | AM_MenuTable::OWNED_TITLE, formatter) ==
            AM_MenuTable::REFUSED) {
            // A refused item ends the filling, yet the submenu is still answered with the items
            // added so far.
            break;
        }
    }
    return menu;
}

AM_ValueToStringObject* AM_chosenFormatter(AM_ViewManBase& viewMan, const AM_MenuEntry& entry)
{
    if (!entry.data) {
        return nullptr;
    }
    for (AM_Tree* node = AM_firstSharedFormatter(viewMan); node; node = node->getNextSibling()) {
        auto* formatter = dynamic_cast<AM_ValueToStringObject*>(node);
        // The data is only compared as an address, not dereferenced, so a foreign pointer simply
        // matches nothing.
        if (formatter && static_cast<void*>(formatter) == entry.data) {
            return formatter;
        }
    }
    return nullptr;
}
