/*
 * Draws a button from the entry of its state list that the owner has selected, and hands mouse
 * events to delegates instead of acting on them. A press with the context modifier is offered to
 * the menu delegate first and falls through to the mouse delegate if declined. Drawing works from
 * back to front: picture, background or progress bar, frame, icon, then the caption. The owner
 * writes the states, the current index and the text directly, so draw checks the index on each
 * call before using it.
 */
#include "AM_View/Controls/Buttons/AM_StateButton.h"

#include "AM_View/Controls/AM_ControlDelegates.h"
#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>

namespace AM_StateButton {

namespace {


// The intersection of two rectangles; touching edges meet (size 0). False
// when they do not meet.
bool intersect(const Rect& a, const Rect& b, Rect& out)
{
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    // The test is strict, so edges that just touch still succeed. For 0, 0, 26, 12 and 20, 0, 100,
    // 100 the result is 20, 0, 6, 12. On failure out is left as it was.
    if (right < left || bottom < top) {
        return false;
    }
    out = Rect{left, top, right - left, bottom - top};
    return true;
}

} // namespace

Control::Control(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect)
{
    userData.clear();
    nameAfterType();
    setCreator(&create);
    // No slots are registered, because colours and graphics come from the owner's states.
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
}

AM_ViewControl* Control::create(AM_ViewManBase* owner, const float rect[4])
{
    return new Control(owner, rect);
}

int32_t Control::getPropertyNames(PropertyEntry* out)
{
    int32_t n = AM_FontControl::getPropertyNames(out);
    n += appendResizeRows(out + n);
    return n;
}

void Control::doubleClick(const float point[2], int32_t modifiers)
{
    if (mouseDelegate) {
        mouseDelegate->doubleClick(this, point, modifiers);
    }
}

bool Control::mouseDown(const float point[2], int32_t modifiers)
{
    if ((modifiers & AM_InputModifier::CONTEXT) && menuDelegate) {
        const AM_ContextClickResult answer = menuDelegate->contextClick(this, point, modifiers);
        // A click the menu delegate declines goes on to the mouse delegate as an ordinary press.
        if (answer.handled) {
            return answer.result;
        }
    }
    return mouseDelegate ? mouseDelegate->mouseDown(this, point, modifiers) : false;
}

void Control::mouseDrag(const float point[2])
{
    if (mouseDelegate) {
        mouseDelegate->mouseDrag(this, point);
    }
}

void Control::mouseUp(const float point[2])
{
    if (mouseDelegate) {
        mouseDelegate->mouseUp(this, point);
    }
}

void Control::draw(AM_Context& context)
{
    // The negative test comes first because the cast would turn -1 into a huge index. The flag
    // limits the log to one line per button, since draw runs again with each repaint.
    if (currentState < 0 || static_cast<size_t>(currentState) >= states.size()) {
        if (!badStateLogged) {
            logMessage("state button '%s': state %d of %d does not exist; nothing is drawn", name, currentState,
                       static_cast<int32_t>(states.size()));
            badStateLogged = true;
        }
        return;
    }
    const State& shown = states[static_cast<size_t>(currentState)];
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    // Kept for the caption too, whose clip is worked out against it further down.
    const Rect contextClip = context.getClipRect();
    Rect r;
    if (!intersect(area, contextClip, r)) {
        return;
    }
    if (style == STYLE_FILL) {
        if (AM_Graphic* picture = shown.graphic()) {
            picture->draw(context, r, 1.0f);
        }
    }
    AM_Colour* background = shown.colour(State::BACKGROUND);
    AM_Colour* progressColour = shown.colour(State::PROGRESS);
    if (progressColour && progressSource) {
        const float done = progressSource->getProgress(this);
        if (done < 1.0f) {
            // Negative progress counts as 0, and the split falls on a whole unit: 0.25 of a width
            // of 26 is 6.5, so 6 are painted as progress and the remaining 20 as background.
            const float split = std::floor(std::max(0.0f, done) * r.width);
            if (background) {
                context.setColour(background);
                context.fillRect(Rect{r.x + split, r.y, r.width - split, r.height});
            }
            context.setColour(progressColour);
            context.fillRect(Rect{r.x, r.y, split, r.height});
        } else {
            context.setColour(progressColour);
            context.fillRect(r);
        }
    } else if (background) {
        context.setColour(background);
        context.fillRect(r);
    }
    if (AM_Colour* frame = shown.colour(State::FRAME)) {
        context.setColour(frame);
        // Inset by 1 on each side so that the line of width 1 stays inside the visible part.
        context.strokeRect(Rect{r.x + 1.0f, r.y + 1.0f, r.width - 2.0f, r.height - 2.0f}, 1.0f);
    }
    Rect caption = area;
    if (style == STYLE_ICON) {
        if (AM_Graphic* icon = shown.graphic()) {
            // The icon is a square based on the height: a 26 x 12 button gets an 8 x 8 icon, and
            // the caption has the 14 to the right of the first 12. That space is reserved even
            // when the state has no graphic.
            icon->draw(context, Rect{area.x + 2.0f, area.y + 2.0f, area.height - 4.0f, area.height - 4.0f}, 1.0f);
        }
        caption = Rect{area.x + area.height, area.y, area.width - area.height, area.height};
    }
    if (text.empty()) {
        return;
    }
    if (AM_Colour* ink = shown.colour(State::TEXT)) {
        context.setColour(ink);
    } else {
        context.setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    }
    const Rect box{caption.x + insetX, caption.y + insetY + fontVOffset, caption.width - 2.0f * insetX,
                   caption.height - 2.0f * insetY};
    Rect clip;
    // The clip is half as high again as the text box, which leaves room below it for glyphs that
    // reach lower, but it stays within the context's clip. If the two do not meet, an empty clip
    // keeps the text from being painted.
    if (!intersect(Rect{box.x, box.y, box.width, 1.5f * box.height}, contextClip, clip)) {
        clip = Rect{box.x, box.y, 0.0f, 0.0f};
    }
    context.setFontSize(fontSize);
    context.pushClip();
    context.setClipRect(clip);
    AM_TextLayout::drawTextLine(context, text.c_str(), box, fontAlignment, fontVAlignment);
    context.popClip();
}

} // namespace AM_StateButton
