// A control with one scrolled layout stack beside a scroll bar.

#include "AM_View/Controls/Panes/AM_ScrolledStackView.h"

#include "AM_View/Controls/Text/AM_View_Header.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>

AM_ScrolledStackView::AM_ScrolledStackView(AM_ViewManBase* owner, const float rect[4], const Slots& slotsUsed)
    : AM_ViewControl(owner, rect), slots(slotsUsed)
{
    scrollBar.orientation = AM_ScrollBar::VERTICAL;
}

AM_Layout::Stack* AM_ScrolledStackView::contentStack() const
{
    // Only the first child is looked at. The result is null when there is no child or it is of
    // another type, so callers have to test it.
    return dynamic_cast<AM_Layout::Stack*>(firstChild);
}

void AM_ScrolledStackView::markContentNeedsLayout()
{
    if (AM_Layout::Stack* stack = contentStack()) {
        // Only sets the mark; the layout itself runs in drawInRect, which has the drawing context
        // it needs.
        stack->setNeedsLayout();
    }
}

// --- geometry and scrolling ------------------------------------------------------------

void AM_ScrolledStackView::updateGeometry()
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    const float s = scrollBarWidth;
    // The content takes the left part and the bar a strip of width s on the right. With w = 200
    // and s = 15 the content is 185 wide, and the track, inset by 2.5 on each side, is 10 wide.
    // contentRect also tells draw which bounds were last handled, so it has to be renewed here.
    contentRect = Rect{x, y, w - s, h};
    scrollBar.step = s;
    scrollBar.viewport = Rect{x + w - s, y, s, h};
    scrollBar.track = Rect{x + w - s + 2.5f, y + 2.5f, s - 5.0f, h - 5.0f};
    scrollBar.thumbDirty = true;
}

void AM_ScrolledStackView::placeContent()
{
    AM_Layout::Stack* stack = contentStack();
    if (!stack) {
        return;
    }
    // A NaN or infinite position counts as 0 and so can't get into the stack's bounds.
    const float position = std::isfinite(scrollBar.position) ? scrollBar.position : 0.0f;
    // Scrolling down moves the stack up: position 30 puts its top 30 above the content area.
    const float top = contentRect.y - position;
    const float* at = stack->getBounds();
    if (at[1] != top) {
        stack->moveBy(0.0f, top - at[1], false, false);
        // Adding the difference can round, so the exact value is stored afterwards. draw compares
        // the two for equality and would otherwise place the content again on each pass.
        stack->getBounds()[1] = top;
    }
    // This and contentPlaced also run when the stack hasn't moved, so positions inside it are
    // brought up to date after a layout too.
    stack->updatePositions();
    contentPlaced();
}

void AM_ScrolledStackView::scrolled()
{
    placeContent();
    invalidate();
}

void AM_ScrolledStackView::contentAreaChanged(AM_Layout::Stack& stack)
{
    stack.setNeedsLayout();
}

void AM_ScrolledStackView::mouseWheel(float step, int32_t modifiers)
{
    (void)modifiers;
    if (scrollBar.wheel(step)) {
        scrolled();
    }
}

bool AM_ScrolledStackView::mouseDown(const float point[2], int32_t modifiers)
{
    (void)modifiers;
    bool onThumb = false;
    if (scrollBar.hitTest(Point{point[0], point[1]}, onThumb)) {
        scrolled();
    }
    // Scrolling and the return value are separate: a press may scroll the content, but the result
    // tells only whether the bar reported its thumb as hit.
    return onThumb;
}

void AM_ScrolledStackView::doubleClick(const float point[2], int32_t modifiers)
{
    // The qualified name calls this class's own version even if a derived class overrides
    // mouseDown, so a second quick press acts on the bar like a first one.
    AM_ScrolledStackView::mouseDown(point, modifiers);
}

void AM_ScrolledStackView::mouseDrag(const float point[2])
{
    if (scrollBar.dragThumb(Point{point[0], point[1]})) {
        scrolled();
    }
}

void AM_ScrolledStackView::mouseUp(const float point[2])
{
    if (scrollBar.releaseThumb(Point{point[0], point[1]})) {
        scrolled();
    }
}

// --- drawing -----------------------------------------------------------------------------

void AM_ScrolledStackView::draw(AM_Context& context)
{
    // Without a stack nothing is drawn, not even the background or the scroll bar.
    AM_Layout::Stack* stack = contentStack();
    if (!stack) {
        return;
    }
    const float s = scrollBarWidth;
    // Finds moved or resized bounds by comparing them with the rectangle updateGeometry left
    // behind, so no separate notice of a change is needed.
    if (bounds[0] != contentRect.x || bounds[1] != contentRect.y || bounds[2] != contentRect.width + s ||
        bounds[3] != contentRect.height) {
        updateGeometry();
        contentAreaChanged(*stack);
    }
    const float contentHeight = stack->getBounds()[3];
    if (contentHeight != scrollBar.contentSize) {
        scrollBar.contentSize = contentHeight;
        scrollBar.thumbDirty = true;
        // A shorter content scrolls back so that its end stays in view.
        if (scrollBar.track.height >= scrollBar.contentSize - scrollBar.position) {
            // With a track of 300 and a position of 500, content shrinking from 1000 to 600 leaves
            // 100 below the position, so it goes back to 600 - 300 = 300. Content of 250 would
            // give -50, held at 0.
            scrollBar.position = std::max(scrollBar.contentSize - scrollBar.track.height, 0.0f);
        }
        // Content that fits is shown from its top: without a scroll bar
        // nothing could take a left-over offset back.
        if (!std::isfinite(scrollBar.position) || !scrollBar.isScrollable()) {
            // A NaN position fails the comparison above and is caught only here, before std::clamp
            // can see it.
            scrollBar.position = 0.0f;
        }
        if (slots.holdToLargestPosition) {
            // std::clamp requires that largestPosition() is not below 0.
            scrollBar.position = std::clamp(scrollBar.position, 0.0f, scrollBar.largestPosition());
        }
    }
    // Catches each cause of a wrong offset in one test: new geometry, a corrected position, or a
    // stack moved by something else.
    if (stack->getBounds()[1] != contentRect.y - scrollBar.position) {
        placeContent();
    }
    // The background graphic is laid out over the full bounds but clipped to the content area. The
    // clip has to be popped before the scroll bar is drawn, since the bar lies outside that area.
    context.pushClip();
    context.intersectClipRect(contentRect);
    if (AM_Graphic* background = getGraphic(slots.backgroundGraphic)) {
        background->draw(context, Rect{bounds[0], bounds[1], bounds[2], bounds[3]}, 1.0f);
    }
    if (AM_Colour* fill = getColour(slots.backgroundColour)) {
        context.setColour(fill);
        context.fillRect(contentRect);
    }
    context.popClip();
    scrollBar.draw(context, getColour(slots.trackColour), getColour(slots.frameColour), getColour(slots.thumbColour));
}

void AM_ScrolledStackView::drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                                      bool withSiblings)
{
    // Layout comes before the drawing below so that it works with the stack's new height. Nonzero
    // behaviourFlags force a layout on each pass, even without the mark.
    if (isShown(true)) {
        if (AM_Layout::Stack* stack = contentStack()) {
            if (stack->getNeedsLayout() || behaviourFlags != 0) {
                stack->doLayout(&context, dirty);
            }
        }
    }
    // Keeps scrolled content from painting outside this control. The base is told not to go on to
    // the siblings, which are drawn after popClip because they would otherwise be cut to these
    // bounds as well.
    context.pushClip();
    context.intersectClipRect(Rect{bounds[0], bounds[1], bounds[2], bounds[3]});
    AM_ViewControl::drawInRect(context, dirty, drawMain, drawOverlays, false);
    context.popClip();
    if (withSiblings) {
        if (auto* next = asControl(nextSibling)) {
            next->drawInRect(context, dirty, drawMain, drawOverlays, true);
        }
    }
}

// Leaves out as it was: neither this control nor its children are added.
void AM_ScrolledStackView::collectUncoveredControls(std::vector<AM_ViewControl*>& out, int32_t level)
{
    (void)out;
    (void)level;
}

// Writes 14 rows without a bounds check, so out needs room for them from its first element; the
// count is returned for the caller to go on from. The rows are given the addresses of this
// object's fields, not copies of their values.
int32_t AM_TagViewProperties::appendTagViewRows(PropertyEntry* out, float tagFontSizeDefault)
{
    static const char kAlignmentNames[4][32] = {"left", "center", "right", ""};
    static const char kTriangleNames[4][32] = {"none", "left", "right", ""};
    int32_t n = 0;
    out[n++] = makePropertyRow("layout line height", PropertyEntry::FLOAT, &layoutLineHeight, 0, 99, 16, 1);
    out[n++] = makePropertyRow("tag item spacing", PropertyEntry::FLOAT, &tagItemSpacing, 0, 99, 4, 1);
    out[n++] = makePropertyRow("tag item height", PropertyEntry::FLOAT, &tagItemHeight, 0, 99, 14, 1);
    out[n++] = makePropertyRow("tag text marginH", PropertyEntry::FLOAT, &tagTextMarginH, 0, 99, 2, 1);
    out[n++] = makePropertyRow("tag text marginV", PropertyEntry::FLOAT, &tagTextMarginV, 0, 99, 2, 1);
    // Of these rows, only this default is left to the caller; the others are fixed here.
    out[n++] = makePropertyRow("tag font size", PropertyEntry::FLOAT, &tagFontSize, 0, 99, tagFontSizeDefault, 1);
    out[n++] = makePropertyRow("tag font v offset", PropertyEntry::FLOAT, &tagFontVOffset, -50, 50, -2, 1);
    out[n++] = makePropertyRow("tag separator line size", PropertyEntry::FLOAT, &tagSeparatorLineSize, 0, 99, 1, 1);
    out[n++] = makePropertyRow("tag separator line align", PropertyEntry::INTEGER, &tagSeparatorLineAlign, 0, 2, 0,
                               1, kAlignmentNames);
    out[n++] =
        makePropertyRow("header alignment", PropertyEntry::INTEGER, &headerAlignment, 0, 2, 0, 1, kAlignmentNames);
    out[n++] = makePropertyRow("header triangle position", PropertyEntry::INTEGER, &headerTrianglePosition, 0, 2, 0,
                               1, kTriangleNames);
    out[n++] = makePropertyRow("header font size", PropertyEntry::FLOAT, &headerFontSize, 0, 99, 10, 1);
    out[n++] = makePropertyRow("header font v offset", PropertyEntry::FLOAT, &headerFontVOffset, -50, 50, -2, 1);
    out[n++] = makePropertyRow("header line size", PropertyEntry::FLOAT, &headerLineSize, 0, 99, 1, 1);
    return n;
}

// Takes its place and width from contentRect, so updateGeometry should have run before. The header
// is allocated here but not added to any parent; that is left to the caller. The parameter slots
// hides the member of the same name, so the lookups below use the header's slot numbers, resolved
// against this control's own colours and graphics.
AM_View_Header* AM_ScrolledStackView::newSectionHeader(const char* title, const AM_TagViewProperties& style,
                                                       const HeaderSlots& slots)
{
    const float rect[4] = {contentRect.x, contentRect.y, contentRect.width, style.layoutLineHeight};
    auto* header = new AM_View_Header(viewMan, rect);
    header->setBehaviourFlags(0);
    header->setText(title);
    header->headerHeight = style.layoutLineHeight;
    header->setColourSlot(getColour(slots.background), AM_View_Header::COLOUR_BACKGROUND);
    header->setColourSlot(getColour(slots.text), AM_View_Header::COLOUR_TEXT);
    header->setColourSlot(getColour(slots.line), AM_View_Header::COLOUR_LINE);
    header->setGraphicSlot(getGraphic(slots.triangleOpen), AM_View_Header::GRAPHIC_TRIANGLE_OPEN);
    header->setGraphicSlot(getGraphic(slots.triangleClosed), AM_View_Header::GRAPHIC_TRIANGLE_CLOSED);
    header->setFontAlignment(style.headerAlignment);
    header->setFontSize(style.headerFontSize);
    header->setFontVOffset(style.headerFontVOffset);
    header->trianglePosition = style.headerTrianglePosition;
    header->collapsed = false;
    return header;
}
