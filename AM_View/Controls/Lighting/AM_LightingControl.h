#pragma once
// AM_LightingControl: what the light (AM_ViewLight) and the shaded
// primitive (AM_ViewPrimitive) have in common as controls of a lit scene:
// they draw over their parent's rectangle (the area they light) and their
// menus swallow the root view's editor command 5 (and from a popup value of
// 50 on).
//
// Design note:
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_Context.h"

#include <cstdint>

class AM_LightingControl : public AM_ViewControl, public AM_LightingObject {
public:
    using AM_ViewControl::AM_ViewControl;

    /// [main] Swallows the lighting controls' command (swallowsCommand) and
    /// index 0; everything else goes to the base.
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    /// [main] The parent's bounds, its own without a parent.
    float* getDrawBounds() override;

    /// [main] Whether a lighting control's menu command is swallowed.
    static bool swallowsCommand(int32_t menuTag, const AM_MenuEntry& entry);
};
