#pragma once
// A control whose content is one layout stack (its first child) scrolled
// vertically beside a scroll bar at its right edge: the geometry, the
// placing of the stack, the pointer on the scroll bar, the background and
// the children clipped to the control. The tag filter and the preset
// inspector are such views.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/AM_Layout.h"
#include "AM_View/Controls/Geometry/AM_ScrollBar.h"

#include <cstdint>
#include <vector>

class AM_View_Header;

/// The layout and tag properties the tag filter and the preset inspector
/// share: their PROPERTY values (initial values) and inspector rows.
struct AM_TagViewProperties {
    float layoutLineHeight = 16.0f;
    float tagItemSpacing = 4.0f;
    float tagItemHeight = 14.0f;
    float tagTextMarginH = 2.0f;
    float tagTextMarginV = 2.0f;
    float tagFontSize = 9.0f;
    float tagFontVOffset = -2.0f;
    float tagSeparatorLineSize = 1.0f;
    int32_t tagSeparatorLineAlign = 0;
    int32_t headerAlignment = 0;
    int32_t headerTrianglePosition = 0;
    float headerFontSize = 10.0f;
    float headerFontVOffset = -2.0f;
    float headerLineSize = 1.0f;

    /// [main] The 14 inspector rows of these values from out[0]; their count.
    /// "tag font size" defaults to tagFontSizeDefault.
    int32_t appendTagViewRows(PropertyEntry* out, float tagFontSizeDefault);
};

class AM_ScrolledStackView : public AM_ViewControl {
public:
    /// The slots the view draws its background and scroll bar with.
    struct Slots {
        int32_t backgroundGraphic = 0;
        int32_t backgroundColour = 0;
        int32_t trackColour = 0;
        int32_t frameColour = 0;
        int32_t thumbColour = 0;
        /// When the content height changes, the position is also held to
        /// the scroll bar's largest position (its visible size, not the
        /// track's, as the end of the content).
        bool holdToLargestPosition = false;
    };

    AM_ScrolledStackView(AM_ViewManBase* owner, const float rect[4], const Slots& slots);

    bool mouseDown(const float point[2], int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    /// [main] Background and scroll bar; the stack follows a changed size
    /// and content height first.
    void draw(AM_Context& context) override;
    /// [main] Lays the stack out when it needs it, then draws the children
    /// clipped to the control (a scrolled stack reaches above and below it);
    /// following siblings unclipped.
    void drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                    bool withSiblings) override;
    /// The children are drawn by the view itself, never as uncovered controls.
    void collectUncoveredControls(std::vector<AM_ViewControl*>& out, int32_t level) override;

    /// [main] The content stack (the first child), or null.
    AM_Layout::Stack* contentStack() const;
    /// [main] The content stack laid out again at the next draw.
    void markContentNeedsLayout();

    Rect contentRect;
    AM_ScrollBar scrollBar;
    float scrollBarWidth = 16.0f;

protected:
    /// The slots a tag view's section headers take their colours and triangles from.
    struct HeaderSlots {
        int32_t background;
        int32_t text;
        int32_t line;
        int32_t triangleOpen;
        int32_t triangleClosed;
    };
    /// [main] A new open section header titled title, a line high and as
    /// wide as the content, in style's header look and this view's slots.
    AM_View_Header* newSectionHeader(const char* title, const AM_TagViewProperties& style, const HeaderSlots& slots);
    /// [main] Content and scroll-bar rectangles from the bounds.
    void updateGeometry();
    /// [main] The stack at contentRect.y - position, arranged.
    void placeContent();
    /// [main] After the scroll bar moved: content placed again, control redrawn.
    void scrolled();
    /// [main] The size of the view changed: by default the stack is laid
    /// out again.
    virtual void contentAreaChanged(AM_Layout::Stack& stack);
    /// [main] After the stack was placed (nothing by default).
    virtual void contentPlaced() {}

private:
    Slots slots;
};
