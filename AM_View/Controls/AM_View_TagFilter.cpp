// The tag filter: construction, script rows, messages, the idle pass,
// geometry, scrolling, drawing and the edit menu. The content is built in
// AM_View_TagFilter_Content.cpp, the click rules in _Selection.cpp.

#include "AM_View/Controls/AM_View_TagFilter.h"

#include "AM_View/Controls/Text/AM_View_Header.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>

namespace {

// The position of a name is its slot number, so the order must follow the COLOUR_ constants used
// with getColour. The array length is tied to COLOUR_SLOT_COUNT: a name too many does not compile,
// while one too few leaves an empty name at the end. A name holds at most 31 characters and its
// terminator.
const char kColourNames[AM_View_TagFilter::COLOUR_SLOT_COUNT][32] = {
    "Background",
    "Frame",
    "Header Background",
    "Header Text",
    "Header Frame",
    "Header Line",
    "Tag Separator Line",
    "Tag Background Off",
    "Tag Frame Off",
    "Tag Text Off",
    "Tag Background On",
    "Tag Frame On",
    "Tag Text On",
    "Tag Background Delete",
    "Tag Frame Delete",
    "Tag Text Delete",
    "Scrollbar Background",
    "Scrollbar Frame",
    "Scrollbar Handle",
    "Tag Background Off alt",
    "Category Background Off VS",
    "Category Frame VS",
    "Category Text On",
    "Category Background On VS",
};

const char kGraphicNames[AM_View_TagFilter::GRAPHIC_SLOT_COUNT][32] = {
    "Background", "Tag Background Off", "Tag Background On", "Tag Delete", "Triangle Open", "Triangle Closed",
};

// The rows using these two tables accept 0 to 2, so a stored 1 means "center" in the first table
// and "left" in the second. Reordering the names would change the meaning of values already saved.
const char kAlignmentNames[4][32] = {"left", "center", "right", ""};
const char kTriangleNames[4][32] = {"none", "left", "right", ""};

// Compared in handleMenuCommand with the low 16 bits of an entry's tag, so a code has to stay
// below 65536.
constexpr int32_t kCommandClearTags = 1;
constexpr int32_t kCommandOwnEntry = 5;
constexpr int32_t kCommandAddClientPane = 16;

} // namespace

AM_View_TagFilter::AM_View_TagFilter(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, COLOUR_SLOT_COUNT, kColourNames, GRAPHIC_SLOT_COUNT,
                               kGraphicNames, false);
    scrollBar.orientation = AM_ScrollBar::VERTICAL;
    updateGeometry();
    // A filter may be built without a view manager, which is why later uses test viewMan too.
    // Joining comes last, once the slots and the geometry are set up.
    if (viewMan) {
        viewMan->addLayoutClient(this);
    }
}

AM_ViewControl* AM_View_TagFilter::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_TagFilter(owner, rect);
}

AM_View_TagFilter::~AM_View_TagFilter()
{
    // Undoes the addLayoutClient call of the constructor, so the view manager is not left with a
    // pointer to a deleted control.
    if (viewMan) {
        viewMan->removeLayoutClient(this);
    }
}

int32_t AM_View_TagFilter::getPropertyNames(PropertyEntry* out)
{
    // Rows are written one after another with no bounds check: the caller's array needs room for
    // the 14 rows here plus those of appendResizeRows. Each row carries the address of a member,
    // so the rows are of use only while this control lives.
    int32_t n = 0;
    out[n++] = makePropertyRow("layout line height", PropertyEntry::FLOAT, &layoutLineHeight, 0, 99, 16, 1);
    out[n++] = makePropertyRow("tag item spacing", PropertyEntry::FLOAT, &tagItemSpacing, 0, 99, 4, 1);
    out[n++] = makePropertyRow("tag item height", PropertyEntry::FLOAT, &tagItemHeight, 0, 99, 14, 1);
    out[n++] = makePropertyRow("tag text marginH", PropertyEntry::FLOAT, &tagTextMarginH, 0, 99, 2, 1);
    out[n++] = makePropertyRow("tag text marginV", PropertyEntry::FLOAT, &tagTextMarginV, 0, 99, 2, 1);
    // The default (2) is not the initial value (9): a new control writes the line.
    out[n++] = makePropertyRow("tag font size", PropertyEntry::FLOAT, &tagFontSize, 0, 99, 2, 1);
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
    n += appendResizeRows(out + n);
    return n;
}

void AM_View_TagFilter::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_ControlMessage::PANE_SHOWN) {
        updateSubGroupButtons();
        updateRowVisibility();
        markContentNeedsLayout();
        invalidate();
    } else if (type == MSG_OPEN_SUBGROUP) {
        // Asking again for the sub group that is already open does nothing. Otherwise the choice
        // is stored at once, but the row is refilled by onIdle, so several messages between two
        // idle passes cost one refill, for the last value.
        if (!subGroupOpen || openSubGroup != value) {
            openSubGroup = value;
            subGroupOpen = true;
            if (subGroupFlow) {
                subGroupTagsPending = true;
                updatePending = true;
            }
        }
    } else if (type == AM_ControlMessage::PREFERENCES) {
        // Preferences include all the work of a shown pane. The nested call also passes PANE_SHOWN
        // to the base class, which therefore sees that message before PREFERENCES.
        handleMessage(this, AM_ControlMessage::PANE_SHOWN, 0, nullptr);
        updateGeometry();
        // The content is rebuilt only while a draw context exists. Without one the request is kept
        // in rebuildPending, and onIdle carries it out once a context is there.
        if (viewMan && viewMan->getDrawContext()) {
            if (rebuild()) {
                rebuildPending = false;
            }
            markContentNeedsLayout();
            invalidate();
        } else {
            rebuildPending = true;
        }
    }
    // The base class receives every message, including those handled above.
    AM_ViewControl::handleMessage(sender, type, value, data);
}

void AM_View_TagFilter::onIdle()
{
    if (updatePending) {
        // Both flags are cleared before the work starts, so a request raised during it is kept for
        // the next idle pass instead of being wiped at the end.
        updatePending = false;
        if (subGroupTagsPending) {
            subGroupTagsPending = false;
            updateSubGroupButtons();
            refillSubGroupTagRow();
        }
        updateSubGroupButtons();
        updateSubGroupTagButtons();
        rebuildSelectedTagRow();
        markContentNeedsLayout();
        // A pending rebuild is looked at only in a pass without a pending update, so the two never
        // run in the same pass.
        invalidate();
    } else if (rebuildPending && viewMan && viewMan->getDrawContext()) {
        rebuildPending = false;
        rebuild();
        markContentNeedsLayout();
        invalidate();
    }
}

AM_Layout::Stack* AM_View_TagFilter::contentStack() const
{
    // The content stack has to be the first child. The result is null when there is no child yet
    // or when the first one is of another type, so callers test it before use.
    return dynamic_cast<AM_Layout::Stack*>(firstChild);
}

void AM_View_TagFilter::markContentNeedsLayout()
{
    if (AM_Layout::Stack* stack = contentStack()) {
        stack->setNeedsLayout();
    }
}

// --- geometry and scrolling ------------------------------------------------------------

void AM_View_TagFilter::updateGeometry()
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    const float s = scrollBarWidth;
    // The scroll bar takes a strip at the right edge. With bounds 0, 0, 200, 100 and a bar width
    // of 15, the content is 185 wide, the viewport starts at x 185, and the track, inset by 2.5 on
    // each side, starts at 187.5 and is 10 wide and 95 high.
    contentRect = Rect{x, y, w - s, h};
    scrollBar.step = s;
    scrollBar.viewport = Rect{x + w - s, y, s, h};
    scrollBar.track = Rect{x + w - s + 2.5f, y + 2.5f, s - 5.0f, h - 5.0f};
    scrollBar.thumbDirty = true;
}

void AM_View_TagFilter::placeContent()
{
    AM_Layout::Stack* stack = contentStack();
    if (!stack) {
        return;
    }
    const float position = std::isfinite(scrollBar.position) ? scrollBar.position : 0.0f;
    // Scrolling down moves the content up: with the content area at y 10 and a position of 30, the
    // stack's top goes to -20.
    const float top = contentRect.y - position;
    const float* at = stack->getBounds();
    if (at[1] != top) {
        stack->moveBy(0.0f, top - at[1], false, false);
        // Stored outright because adding a float difference can miss the target by a rounding
        // step. The test above and the one in draw compare exactly, and would then find the
        // content misplaced again and again.
        stack->getBounds()[1] = top;
    }
    stack->updatePositions();
}

void AM_View_TagFilter::mouseWheel(float step, int32_t modifiers)
{
    (void)modifiers;
    if (scrollBar.wheel(step)) {
        scrolled();
    }
}

bool AM_View_TagFilter::mouseDown(const float point[2], int32_t modifiers)
{
    (void)modifiers;
    bool onThumb = false;
    if (scrollBar.hitTest(Point{point[0], point[1]}, onThumb)) {
        scrolled();
    }
    // The answer says whether the press landed on the thumb, not whether it scrolled: a press
    // elsewhere on the bar can move the content and still return false.
    return onThumb;
}

void AM_View_TagFilter::doubleClick(const float point[2], int32_t modifiers)
{
    // The second press of a double click acts like a first one, so quick clicks on the bar each
    // count.
    mouseDown(point, modifiers);
}

void AM_View_TagFilter::mouseDrag(const float point[2])
{
    if (scrollBar.dragThumb(Point{point[0], point[1]})) {
        scrolled();
    }
}

void AM_View_TagFilter::mouseUp(const float point[2])
{
    if (scrollBar.releaseThumb(Point{point[0], point[1]})) {
        scrolled();
    }
}

void AM_View_TagFilter::scrolled()
{
    placeContent();
    invalidate();
}

// --- drawing -----------------------------------------------------------------------------

void AM_View_TagFilter::draw(AM_Context& context)
{
    AM_Layout::Stack* stack = contentStack();
    if (!stack) {
        return;
    }
    const float s = scrollBarWidth;
    // Notices bounds changed from outside since the last updateGeometry. contentRect is narrower
    // than the control by the scroll bar, so that width is added back before comparing. The stack
    // is only marked here; drawInRect does the layout.
    if (bounds[0] != contentRect.x || bounds[1] != contentRect.y || bounds[2] != contentRect.width + s ||
        bounds[3] != contentRect.height) {
        updateGeometry();
        stack->setNeedsLayout();
    }
    const float contentHeight = stack->getBounds()[3];
    if (contentHeight != scrollBar.contentSize) {
        scrollBar.contentSize = contentHeight;
        scrollBar.thumbDirty = true;
        // A shorter content scrolls back so that its end stays in view.
        if (scrollBar.track.height >= scrollBar.contentSize - scrollBar.position) {
            // With a content of 300, a track of 95 and a position of 250, only 50 would be left in
            // view, so the position goes back to 205. The lower bound of 0 covers content shorter
            // than the track.
            scrollBar.position = std::max(scrollBar.contentSize - scrollBar.track.height, 0.0f);
        }
        // Content that fits is shown from its top: without a scroll bar
        // nothing could take a left-over offset back.
        if (!std::isfinite(scrollBar.position) || !scrollBar.isScrollable()) {
            scrollBar.position = 0.0f;
        }
    }
    // Catches a position corrected just above as well as a stack that was moved by something other
    // than scrolling.
    if (stack->getBounds()[1] != contentRect.y - scrollBar.position) {
        placeContent();
    }
    context.pushClip();
    context.intersectClipRect(contentRect);
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        // The picture is laid over the whole control but clipped to the content area, so its scale
        // ignores the bar while the bar's strip stays unpainted. The colour follows it, and an
        // opaque one hides it.
        background->draw(context, Rect{bounds[0], bounds[1], bounds[2], bounds[3]}, 1.0f);
    }
    if (AM_Colour* fill = getColour(COLOUR_BACKGROUND)) {
        context.setColour(fill);
        context.fillRect(contentRect);
    }
    context.popClip();
    // Drawn after the clip is popped, since the bar lies outside contentRect and would be cut
    // away.
    scrollBar.draw(context, getColour(COLOUR_SCROLLBAR_BACKGROUND), getColour(COLOUR_SCROLLBAR_FRAME),
                   getColour(COLOUR_SCROLLBAR_HANDLE));
}

void AM_View_TagFilter::drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                                   bool withSiblings)
{
    if (isShown(true)) {
        if (AM_Layout::Stack* stack = contentStack()) {
            // Layout runs before the base class draws, so the children are painted at their new
            // places. Non-zero behaviourFlags force it on each call, even when the stack is not
            // marked.
            if (stack->getNeedsLayout() || behaviourFlags != 0) {
                stack->doLayout(&context, dirty);
            }
        }
    }
    // The children are clipped to the filter: a scrolled content reaches
    // above and below it. The following siblings are drawn unclipped.
    context.pushClip();
    context.intersectClipRect(Rect{bounds[0], bounds[1], bounds[2], bounds[3]});
    // The last argument is false so that the base class does not draw the siblings inside this
    // clip; they follow below once it is popped.
    AM_ViewControl::drawInRect(context, dirty, drawMain, drawOverlays, false);
    context.popClip();
    if (withSiblings) {
        if (auto* next = dynamic_cast<AM_ViewControl*>(nextSibling)) {
            next->drawInRect(context, dirty, drawMain, drawOverlays, true);
        }
    }
}

void AM_View_TagFilter::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    // Read before the base call changes it: the repair below is meant only for a step from hidden
    // to shown, not for a repeated show.
    const bool wasVisible = visible;
    AM_ViewControl::setVisible(visibleNow, layers, withSiblings);
    if (!wasVisible && visible) {
        // Showing passes visibility down to every child: the hidden rows
        // and closed sections are put right again.
        updateSubGroupTagButtons();
        rebuildSelectedTagRow();
        enflateChanged(nullptr);
    }
}

void AM_View_TagFilter::collectUncoveredControls(std::vector<AM_ViewControl*>& out, int32_t level)
{
    (void)out;
    (void)level;
}

// --- edit menu --------------------------------------------------------------------------

int32_t AM_View_TagFilter::buildEditMenu(const float point[2], bool show)
{
    // Without a view manager no menu can be built; the results are the same as for nothing chosen
    // (0) and for entries merely appended (1).
    if (!viewMan) {
        return show ? 0 : 1;
    }
    if (show) {
        viewMan->openMenu(this, point, AM_MenuTable::EDITOR_MENU_TAG);
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    // Passing false makes the base class append to the table that is already open. Opening another
    // one would drop the title entry added above.
    AM_ViewControl::buildEditMenu(point, false);
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    return show ? viewMan->runMenu(0, 0) : 1;
}

bool AM_View_TagFilter::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                          const AM_MenuEntry& entry)
{
    // Index 0 is the root of the table and not an entry, so it counts as handled without any
    // action.
    if (index == 0) {
        return true;
    }
    // The bits above the low 16 are ignored: a tag of 0x20005 gives code 5.
    const int32_t code = entry.tag & 0xFFFF;
    if (menuTag == 0 && (code == kCommandClearTags || code == kCommandOwnEntry)) {
        includedTags.clear();
        markContentNeedsLayout();
        invalidate();
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == kCommandAddClientPane) {
        invalidate();
        return true;
    }
    // Codes not taken above, including known ones arriving under another menu tag, are left to the
    // base class.
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

std::string AM_View_TagFilter::headerTitle(const std::string& text)
{
    std::string title = text;
    for (char& c : title) {
        // Only the ASCII letters a to z change, whatever the locale; other bytes, such as those of
        // UTF-8 sequences, pass through and the length stays the same. "Bass 2" becomes "BASS 2".
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return title;
}
