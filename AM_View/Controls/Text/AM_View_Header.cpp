/*
 * Runs and paints a section's title bar, with the height in bounds[3] derived from the collapsed
 * flag and the first child. A press in the triangle square merely flips the flag and marks the
 * parent; the new height appears when doLayout or draw next calls fitToContent. The title has two
 * forms: text is the full string, and displayText is a shortened copy that draw makes when it
 * finds it empty. Code that changes the title or the font size therefore empties displayText and
 * asks for a redraw.
 */
#include "AM_View/Controls/Text/AM_View_Header.h"

#include "AM_View/Controls/AM_ControlDelegates.h"
#include "AM_View/Controls/AM_LayoutLineFlow.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <cmath>
#include <cstring>

namespace {

// Slots are addressed by position, so the order has to match ColourSlot, and the count 6 passed in
// the constructor has to grow with the table.
const char kColourSlots[][32] = {"Background", "Background disabled", "Text", "Text disabled", "Triangle", "Line"};
// The order matches GraphicSlot: index 2 is drawn while the section is open, index 3 while it is
// collapsed.
const char kGraphicSlots[][32] = {"Background", "Background disabled", "Triangle enflated", "Triangle deflated"};
const char kRenderStyleNames[][32] = {"none", "undeline", ""};
const char kTriangleNames[][32] = {"none", "left", "right", ""};

} // namespace

AM_View_Header::AM_View_Header(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect)
{
    userData.clear();
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 6, kColourSlots, 4, kGraphicSlots, false);
    // As specified: a skin default in the text slot gives way to "black".
    if (colours[COLOUR_TEXT] && viewMan) {
        colours[COLOUR_TEXT] = viewMan->findColour("black");
    }
}

AM_ViewControl* AM_View_Header::create(AM_ViewManBase* owner, const float rect[4])
{
    // The object comes from a plain new, so the caller receives it without an owner attached.
    return new AM_View_Header(owner, rect);
}

int32_t AM_View_Header::getPropertyNames(PropertyEntry* out)
{
    // The rows start at 0 and the base class adds none here. The array must have room for these
    // three plus whatever appendResizeRows appends.
    int32_t n = 0;
    out[n++] = makePropertyRow("text truncation", PropertyEntry::INTEGER, &textTruncation, 0, 1, 0, 1,
                               AM_TextLayout::TRUNCATION_MODE_NAMES);
    out[n++] = makePropertyRow("render style", PropertyEntry::INTEGER, &renderStyle, 0, 1, 0, 1, kRenderStyleNames);
    out[n++] = makePropertyRow("triangle position", PropertyEntry::INTEGER, &trianglePosition, 0, 2, 0, 1,
                               kTriangleNames);
    n += appendResizeRows(out + n);
    return n;
}

AM_ViewControl* AM_View_Header::content() const
{
    // Null stands for two cases: no child at all, or a first child that is not a view control.
    // Callers have to test for it.
    return dynamic_cast<AM_ViewControl*>(getFirstChild());
}

void AM_View_Header::fitToContent()
{
    // A collapsed header is treated like one without content, so both end as the bare bar. The
    // closed content keeps its old place until draw or updatePositions moves it.
    AM_ViewControl* section = collapsed ? nullptr : content();
    if (!section) {
        bounds[3] = headerHeight;
        return;
    }
    float* place = section->getBounds();
    const float wantedY = bounds[1] + headerHeight;
    // With bounds[1] at 100 and a bar of 16 the content belongs at 116; a content 80 high then
    // makes the header 96 high. Height is left out of the comparison because it is the content's
    // own. The test also keeps a content that is already in place from being marked for layout
    // again by this method.
    if (place[0] != bounds[0] || place[2] != bounds[2] || place[1] != wantedY) {
        section->moveBy(bounds[0] - place[0], wantedY - place[1], false, false);
        place[2] = bounds[2];
        if (auto* layout = dynamic_cast<AM_Layout::Base*>(section)) {
            layout->setNeedsLayout();
        }
    }
    bounds[3] = headerHeight + place[3];
}

bool AM_View_Header::doLayout(AM_Context* context, const float* dirty)
{
    // The content goes first because its pass may change its height, which fitToContent then adds
    // to the bar. This happens for a collapsed section too.
    if (auto* layouter = dynamic_cast<AM_Layout::ILayouter*>(content())) {
        layouter->doLayout(context, dirty);
    }
    fitToContent();
    return true;
}

void AM_View_Header::updatePositions()
{
    AM_ViewControl* section = content();
    if (!section) {
        return;
    }
    const float* place = section->getBounds();
    // Moves by the difference to the wanted place, open or closed, and leaves the width alone. A
    // content that lays out children then places them from its new position, so the move has to
    // come first.
    section->moveBy(bounds[0] - place[0], bounds[1] + headerHeight - place[1], false, false);
    if (auto* layouter = dynamic_cast<AM_Layout::ILayouter*>(section)) {
        layouter->updatePositions();
    }
}

bool AM_View_Header::triangleSquare(Rect& out) const
{
    // The square's side is headerHeight. On the right, a header at x 10 that is 200 wide with a
    // bar of 16 puts it at 10 + 200 - 16 = 194.
    if (trianglePosition == TRIANGLE_LEFT) {
        out = Rect{bounds[0], bounds[1], headerHeight, headerHeight};
        return true;
    }
    if (trianglePosition == TRIANGLE_RIGHT) {
        out = Rect{bounds[0] + bounds[2] - headerHeight, bounds[1], headerHeight, headerHeight};
        return true;
    }
    return false;
}

void AM_View_Header::markParentLayout()
{
    // A parent that is not a layout is left untouched.
    if (auto* layout = dynamic_cast<AM_Layout::Base*>(getParent())) {
        layout->setNeedsLayout();
    }
}

bool AM_View_Header::mouseDown(const float point[2], int32_t modifiers)
{
    // If the delegate does not handle the click, the press goes on to the triangle test like an
    // ordinary one.
    if ((modifiers & AM_InputModifier::CONTEXT) && menuDelegate) {
        const AM_ContextClickResult answer = menuDelegate->contextClick(this, point, modifiers);
        if (answer.handled) {
            return answer.result;
        }
    }
    Rect square;
    if (!triangleSquare(square)) {
        return false;
    }
    const bool inside = point[0] >= square.x && point[0] <= square.x + square.width && point[1] >= square.y &&
                        point[1] <= square.y + square.height;
    if (!inside) {
        return false;
    }
    collapsed = !collapsed;
    markParentLayout();
    if (enflateListener) {
        enflateListener->enflateChanged(this);
    }
    invalidate();
    // Marked a second time after the listener has run, so the request stands even if the
    // listener's work used up the first one.
    markParentLayout();
    // Neighbours may shift when the height changes, so repainting the header's own area would not
    // be enough.
    if (auto* up = dynamic_cast<AM_ViewControl*>(getParent())) {
        up->invalidate();
    }
    return false;
}

int32_t AM_View_Header::keyDown(int32_t key, int32_t)
{
    // The order matters: outside edit mode the key never reaches applyFontSizeKey, so the font
    // size stays as it is.
    if (!(state & STATE_EDIT) || !AM_TextControlSupport::applyFontSizeKey(key, fontSize)) {
        return 0;
    }
    // The shortened title was measured at the old font size and has to be made anew.
    displayText.clear();
    invalidate();
    return 1;
}

bool AM_View_Header::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    if (AM_TextControlSupport::handleAlignmentMenu(*this, menuTag, index, entry, fontAlignment)) {
        return true;
    }
    return AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
}

int32_t AM_View_Header::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menu) {
        AM_FontControl::buildEditMenu(point, false);
        AM_TextControlSupport::addAlignmentEntries(menu, fontAlignment);
    });
}

void AM_View_Header::draw(AM_Context& context)
{
    // Has to come before area is copied from bounds, or a toggle since the last layout would be
    // painted with the old height.
    fitToContent();
    context.setFont(font);
    context.setFontSize(fontSize);
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    AM_TextControlSupport::drawBackground(
        context, area,
        AM_TextControlSupport::slotForState(enabled, getGraphic(GRAPHIC_BACKGROUND),
                                            getGraphic(GRAPHIC_BACKGROUND_DISABLED)),
        AM_TextControlSupport::slotForState(enabled, getColour(COLOUR_BACKGROUND),
                                            getColour(COLOUR_BACKGROUND_DISABLED)));
    AM_TextControlSupport::setTextColour(
        context, AM_TextControlSupport::slotForState(enabled, getColour(COLOUR_TEXT), getColour(COLOUR_TEXT_DISABLED)));
    // fitToContent skips a collapsed section's content, so this is where a closed content follows
    // the bar during drawing.
    if (AM_ViewControl* section = content()) {
        float* place = section->getBounds();
        if (place[0] != area.x || place[1] != area.y + headerHeight) {
            section->moveBy(area.x - place[0], area.y + headerHeight - place[1], false, false);
        }
        if (auto* flow = dynamic_cast<AM_Layout::LineFlow*>(section)) {
            flow->setNeedsLayout();
        }
    }
    float stripX = area.x;
    float stripWidth = area.width;
    if (trianglePosition == TRIANGLE_LEFT) {
        stripX = area.x + headerHeight;
    } else if (trianglePosition == TRIANGLE_RIGHT) {
        stripWidth = area.width - headerHeight;
    }
    // The clip is half a bar taller than the text box: with a bar of 16 it reaches 24 down, which
    // leaves room for text lowered by fontVOffset.
    const Rect clip{stripX, area.y, stripWidth, 1.5f * headerHeight};
    const Rect box{stripX, area.y + fontVOffset, stripWidth, headerHeight};
    if (textTruncation != AM_TextLayout::TRUNCATE_NONE && displayText.empty()) {
        // The limit is nine tenths of the strip in scaled units, cut to a whole number: a strip of
        // 201 at scale 1 gives 180.
        const float limit = std::trunc(stripWidth * context.getScale() * 0.9f);
        displayText = AM_TextLayout::truncateText(context, text, textTruncation, limit);
    }
    context.pushClip();
    context.intersectClipRect(clip);
    AM_TextLayout::drawTextLine(context, displayText.empty() ? text.c_str() : displayText.c_str(), box,
                                fontAlignment, fontVAlignment);
    // The strip's clip ends here, since the triangle and the line below reach outside it.
    context.popClip();
    Rect square;
    if (triangleSquare(square)) {
        // Without a graphic nothing is painted, yet mouseDown still reacts to the square.
        if (AM_Graphic* triangle = getGraphic(collapsed ? GRAPHIC_TRIANGLE_CLOSED : GRAPHIC_TRIANGLE_OPEN)) {
            triangle->draw(context, square, 1.0f);
        }
    }
    if (AM_Colour* line = getColour(COLOUR_LINE)) {
        context.setColour(line);
        const float y = area.y + headerHeight - 3.0f;
        context.drawLine(Point{area.x, y}, Point{area.x + area.width, y}, 1.0f);
    }
}

void AM_View_Header::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (!key || !value) {
        return;
    }
    AM_FontControl::readLayoutProperty(key, id, value);
    const std::string where = AM_PropertyLines::positionPrefix(getScriptPosition());
    // Keys other than the title go to readFontRow, which does its work inside the condition; that
    // is why the last branch has an empty body.
    if (std::strcmp(key, "labeltext") == 0) {
        // The title is one line of the script: 1023 characters at most.
        text.assign(value, strnlen(value, 1023));
        displayText.clear();
    } else if (AM_TextControlSupport::readFontRow(key, value, "label",
                                                  {fontAlignment, fontVAlignment, fontSize, fontVOffset}, where,
                                                  "header", name)) {
    }
}

void AM_View_Header::setText(const char* newText)
{
    displayText.clear();
    // Null counts as an empty title.
    text = newText ? newText : "";
    invalidate();
}

void AM_View_Header::clearText()
{
    displayText.clear();
    text.clear();
    invalidate();
}
