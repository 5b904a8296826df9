#pragma once
// AM_View_Hotspot ("Hotspot", 24 x 24): a clickable area with one optional
// graphic. A press makes the hot spot's parent announce it to the editor's
// other objects (message 104, values 0, 1 and 2 in that order); the hot spot
// keeps the mouse until the release. No ports and no colours.
//
// Design notes:
// - Nothing in the editor acts on message 104; skins that want the press
//   listen to their own pane's broadcast.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

class AM_View_Hotspot : public AM_ViewControl {
public:
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;

    /// [main] "Hotspot <id>", graphic slot "HotSpotBackground" filled from
    /// the view manager's "defaultHotSpotBackground" when there is one.
    AM_View_Hotspot(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "Hotspot".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Hotspot"; }
    /// [main] The parent, when there is one, broadcasts 104 with 0, 1 and 2
    /// (mask 0, no data); true in every case.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    /// [main] "HotSpotBackground" over the bounds at 1.0, when set.
    void draw(AM_Context& context) override;
};
