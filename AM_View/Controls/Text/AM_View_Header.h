#pragma once
// AM_View_Header ("Header", 64 x 12): the title bar of a collapsible
// section. Its first child is the section's content: the header keeps the
// content right under its bar (headerHeight, 16) with its own x and width,
// is bar plus content high while open and the bar alone while closed, and
// toggles on a press into the triangle square (edges included), telling its
// AM_EnflateListener and the surrounding layout.
//
// Design notes:
// - States: open <-> closed, by a click into the triangle or by the owner
//   (collapsed). The height follows at every drawing and layout pass
//   (fitToContent); an open header without content is the bar alone.
// - The content is moved with its subtree (moveBy), so a pane's children
//   follow it; a layout content is asked for a new pass.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "AM_View/Controls/AM_Layout.h"
#include "archive/AM_UserDataMixIn.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <string>

class AM_EnflateListener;
class AM_View_MenuDelegate;

class AM_View_Header : public AM_FontControl,
                       public AM_Layout::ResizeSetable,
                       public AM_Layout::ILayouter,
                       public AM_UserDataMixIn {
public:
    enum ColourSlot : int32_t {
        COLOUR_BACKGROUND = 0,
        COLOUR_BACKGROUND_DISABLED,
        COLOUR_TEXT,
        COLOUR_TEXT_DISABLED,
        COLOUR_TRIANGLE,
        COLOUR_LINE,
    };
    enum GraphicSlot : int32_t {
        GRAPHIC_BACKGROUND = 0,
        GRAPHIC_BACKGROUND_DISABLED,
        GRAPHIC_TRIANGLE_OPEN,
        GRAPHIC_TRIANGLE_CLOSED,
    };
    enum TrianglePosition : int32_t { TRIANGLE_NONE = 0, TRIANGLE_LEFT = 1, TRIANGLE_RIGHT = 2 };

    /// [main] "Header <id>", open, bar 16 high, no triangle, truncation "left".
    AM_View_Header(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "Header".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Header"; }
    /// [main] "text truncation", "render style", "triangle position", the resize policy's four.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] A context click goes to the menu delegate first; a press into
    /// the triangle square toggles. Never tracked (false), except what a
    /// delegate that handled the click answers.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    /// [main] Edit mode only: '-' and '+' change the font size.
    int32_t keyDown(int32_t key, int32_t modifiers) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    /// [main] The base keys, "labeltext" and the font keys.
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] The content's own pass first, then fitToContent; true.
    bool doLayout(AM_Context* context, const float* dirty) override;
    /// [main] The content under the bar (and its children after it).
    void updatePositions() override;

    void setText(const char* newText);
    const std::string& getText() const { return text; }
    void clearText();
    /// [main] The height follows the state; an open header places its content.
    void fitToContent();

    void setEnflateListener(AM_EnflateListener* listener) { enflateListener = listener; }
    void setMenuDelegate(AM_View_MenuDelegate* delegate) { menuDelegate = delegate; }

    float headerHeight = 16.0f;
    int32_t textTruncation = 1;
    bool collapsed = false;
    int32_t renderStyle = 0;
    int32_t trianglePosition = TRIANGLE_NONE;

private:
    AM_ViewControl* content() const;
    void markParentLayout();
    /// The triangle square (x, y, side, side); false without a triangle.
    bool triangleSquare(Rect& out) const;

    std::string text;
    std::string displayText;
    AM_EnflateListener* enflateListener = nullptr;
    AM_View_MenuDelegate* menuDelegate = nullptr;
};
