#pragma once

#include <cstdint>

class AM_ViewControl;

/// [main] The overlays a drag hides while it runs: "GeneralLinkOVL",
/// "PresetBrowserOVL" and "TagPane" below root. close hides the shown ones and
/// marks them in state (bytes 0, 1, 2); otherwise the marked ones are shown
/// again and their marks cleared. Nothing happens without a state or a root.
void closeOverlayPanesBelow(AM_ViewControl* root, uint8_t state[3], bool close);
