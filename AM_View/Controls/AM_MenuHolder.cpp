/*
 * Hands a pending menu to a control once, doing the whole transfer inside the callback given to
 * takeMenuHolder.
 */
#include "AM_View/Controls/AM_MenuHolder.h"

#include "AM_View/AM_View_Interface.h"

bool AM_takePendingMenu(AM_View_Interface& bridge, int32_t index, AM_Menu::Menu& out)
{
    // Stays false when the callback is not run.
    bool taken = false;
    bridge.takeMenuHolder(index, [&](void* holderPointer) {
        auto* holder = static_cast<AM_MenuHolder*>(holderPointer);
        if (!holder->pending) {
            return;
        }
        holder->pending = false;
        out = std::move(holder->menu);
        holder->menu.items.clear();
        taken = true;
    });
    return taken;
}
