#pragma once
// The engine's menu holder behind a menu parameter (type 0x804): a menu the
// engine side fills under the bridge's lock, followed by a pending flag it
// sets when the menu is new. A control takes the menu over once: the flag is
// cleared and the entries move out, both under the same lock, so the engine
// never sees a half-taken holder and a menu is never shown twice.

#include "AM_View/Controls/AM_Menu.h"

#include <cstdint>

class AM_View_Interface;

struct AM_MenuHolder {
    AM_Menu::Menu menu;
    bool pending = false;
};

/// [main] When the holder of menu parameter `index` has a pending menu:
/// clears the flag, moves the menu (title, entries and view manager) into
/// out, leaving the holder's entry list empty, and answers true. False, and
/// out untouched, without a pending menu or for a parameter that is no menu.
bool AM_takePendingMenu(AM_View_Interface& bridge, int32_t index, AM_Menu::Menu& out);
