/*
 * Hides three named panes below a root and later shows again the ones it hid, with the caller's
 * three state bytes as the memory between the two calls.
 */
#include "AM_View/AM_OverlayPanes.h"

#include "AM_View/AM_ViewControl.h"

void closeOverlayPanesBelow(AM_ViewControl* root, uint8_t state[3], bool close)
{
    if (!state || !root) {
        return;
    }
    static constexpr const char* kPanes[3] = {"GeneralLinkOVL", "PresetBrowserOVL", "TagPane"};
    for (int32_t i = 0; i < 3; ++i) {
        auto* pane = asControl(AM_GuiObject::findChildByName(root, kPanes[i]));
        if (!pane) {
            continue;
        }
        const bool shown = pane->isShown(false);
        if (close && shown) {
            pane->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
            state[i] = 1;
        } else if (!close && !shown && state[i]) {
            // A pane that was hidden before the close has no mark and stays hidden.
            pane->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
            state[i] = 0;
        }
    }
}
