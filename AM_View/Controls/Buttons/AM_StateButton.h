#pragma once
// AM_StateButton::Control ("StateButton", 26 x 12): a small button whose
// look comes from a list of states, each with its own graphic and colours,
// and whose behaviour belongs to its owner. The owner fills the states,
// picks the current one, sets the caption and hands in up to three
// delegates (mouse events, context clicks, progress); the button binds no
// parameter and has no slots of its own.
//
// Design notes:
// - The drawing is clipped to the context's clip: only the visible part of
//   the button is painted, and nothing when it lies outside.
// - A current state outside the list draws nothing and is logged once (the
//   owner must keep the index valid).
// - Threads: the editor (host main) thread; the progress source is asked on
//   it at drawing time.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "AM_View/Controls/AM_Layout.h"
#include "archive/AM_UserDataMixIn.h"

#include <cstdint>
#include <string>
#include <vector>

class AM_Colour;
class AM_Graphic;
class AM_View_MenuDelegate;
class AM_View_MouseDelegate;
class AM_View_ProgressDelegate;

namespace AM_StateButton {

/// One look of the button; nothing of it is owned.
struct State {
    enum ColourIndex : int32_t { BACKGROUND = 0, FRAME = 1, TEXT = 2, PROGRESS = 3 };
    /// The first graphic is the state's picture (or icon with style 1).
    std::vector<AM_Graphic*> graphics = std::vector<AM_Graphic*>(1, nullptr);
    std::vector<AM_Colour*> colours = std::vector<AM_Colour*>(4, nullptr);

    AM_Graphic* graphic() const { return graphics.empty() ? nullptr : graphics[0]; }
    AM_Colour* colour(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < colours.size() ? colours[static_cast<size_t>(index)] : nullptr;
    }
};

class Control : public AM_FontControl, public AM_UserDataMixIn, public AM_Layout::ResizeSetable {
public:
    enum Style : int32_t { STYLE_FILL = 0, STYLE_ICON = 1 };

    /// [main] "StateButton <id>" with one empty state.
    Control(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "StateButton".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "StateButton"; }
    /// [main] The font's four rows and the resize policy's four.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] The events go to the mouse delegate; a context click goes to
    /// the menu delegate first. A press without delegate is not taken.
    void doubleClick(const float point[2], int32_t modifiers) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void draw(AM_Context& context) override;

    void setMenuDelegate(AM_View_MenuDelegate* delegate) { menuDelegate = delegate; }
    void setMouseDelegate(AM_View_MouseDelegate* delegate) { mouseDelegate = delegate; }
    void setProgressSource(AM_View_ProgressDelegate* source) { progressSource = source; }

    // Written by the owner.
    int32_t currentState = 0;
    std::string text;
    float insetX = 0.0f;
    float insetY = 0.0f;
    int32_t style = STYLE_FILL;
    std::vector<State> states = std::vector<State>(1);

private:
    AM_View_MenuDelegate* menuDelegate = nullptr;
    AM_View_MouseDelegate* mouseDelegate = nullptr;
    AM_View_ProgressDelegate* progressSource = nullptr;
    bool badStateLogged = false;
};

} // namespace AM_StateButton
