#pragma once
// AM_View_GSwitch ("GSwitch", 16 x 16): the small button of the editor's
// look-and-size menu: the skins to switch to and "make default", the
// editor sizes from 70% to 200% with their pixel sizes, "Text
// Antialiasing" and the "Gamma" submenu. It binds itself to "PCore"
// "GFile" (the skin's name, a text) and "GScale" (the size index, 100% is
// 0), so that the choices are kept with the instance's state.
//
// Design notes:
// - Without "GFile" or "GScale" the port stays unbound and a choice still
//   applies to the editor.
// - A theme's name goes into "GFile" through the bridge's text setter,
//   which keeps at most the parameter's capacity.
// - The skin switches at the next idle pass (requestTheme); the size goes
//   through the view manager's setScale, which resizes the host window.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

class AM_View_GSwitch : public AM_ViewControl {
public:
    static constexpr int32_t PORT_FILE = 0;
    static constexpr int32_t PORT_SCALE = 1;
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    /// Menu codes (low word of the tag).
    static constexpr int32_t SIZE_COMMAND = 5;
    static constexpr int32_t SKIN_COMMAND = 23;
    static constexpr int32_t ANTIALIAS_COMMAND = 30;
    static constexpr int32_t GAMMA_COMMAND = 31;
    /// The skin command's value of "make default".
    static constexpr int32_t MAKE_DEFAULT = 999;

    /// [main] "GSwitch <id>", ports "File" and "Scale" bound to "PCore"
    /// "GFile" and "GScale" when the engine has them.
    AM_View_GSwitch(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "GSwitch".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "GSwitch"; }
    /// [main] Opens the look-and-size menu; the menu's answer.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    /// [main] Nothing: a double-click opens no second menu.
    void doubleClick(const float point[2], int32_t modifiers) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] "GSwitchBackground", then "Background" and "Border".
    void draw(AM_Context& context) override;
};
