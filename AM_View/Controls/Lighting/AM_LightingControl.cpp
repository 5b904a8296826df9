// The lit scene's controls: drawing over the parent and the swallowed command.

#include "AM_View/Controls/Lighting/AM_LightingControl.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/GuiObject/AM_ViewManBase.h"

namespace {

// The lighting controls' command that their menus swallow (the root view's
// editor commands), and the popup values from which it is swallowed too.
constexpr int32_t kSwallowedCommand = 5;
constexpr int32_t kPopupSwallowFrom = 50 * 65536;

} // namespace

bool AM_LightingControl::swallowsCommand(int32_t menuTag, const AM_MenuEntry& entry)
{
    if (AM_MenuTag(entry.tag).code() != kSwallowedCommand) {
        return false;
    }
    return menuTag == AM_MenuTable::EDITOR_MENU_TAG || (menuTag == 0 && entry.tag >= kPopupSwallowFrom);
}

bool AM_LightingControl::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                           const AM_MenuEntry& entry)
{
    if (index == 0 || swallowsCommand(menuTag, entry)) {
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

float* AM_LightingControl::getDrawBounds()
{
    if (auto* up = dynamic_cast<AM_ViewControl*>(getParent())) {
        return up->getBounds();
    }
    return bounds;
}
