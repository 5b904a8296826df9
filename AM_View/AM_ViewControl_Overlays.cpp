// The control base: what the skin editor and the run mode draw over the
// controls: selection outlines and handles, the typing frame, the lock
// marker and the MIDI assignment frame.

#include "AM_View/AM_ViewControl.h"

#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr AM_Rgba32 kTypingFrame = 0xFF800080;
constexpr AM_Rgba32 kLockedText = 0xFF8800FF;
constexpr float kMarkerFontSize = 10.0f;
// Side of the square handles, and also how far the right and bottom ones are pulled in so that
// they end on the control's edge.
constexpr float kHandle = 5.0f;

// Outline colours: rows selected, selected inside a selected one, inside a
// selected one, not selected; columns control, filter, scene.
constexpr AM_Rgba32 kOutline[4][3] = {
    {0xFF0000FF, 0x00FFFFFF, 0x00FF00FF},
    {0xFF0000A0, 0x00FFFFA0, 0x00FF00A0},
    {0x8080FFA0, 0x8080FFA0, 0x80FF80A0},
    {0x8080FF40, 0x80FFFF40, 0x80FF8040},
};

// MIDI controller kinds that are no controller assignment of a control.
bool framedKind(uint8_t kind)
{
    return kind != 6 && kind != 7;
}

} // namespace

// Draws depth first, each control before its children, so that children lie on top. Siblings are
// walked in the loop and only a step down to the children recurses. Without withSiblings, this
// control and its whole subtree are drawn.
void AM_ViewControl::drawAll(AM_Context& context, bool withSiblings)
{
    for (AM_ViewControl* c = this; c; c = withSiblings ? asControl(c->nextSibling) : nullptr) {
        c->draw(context);
        if (AM_ViewControl* child = asControl(c->firstChild)) {
            child->drawAll(context, true);
        }
    }
}

// A null colour leaves the context's current one in use; drawEditOverlay relies on this by setting
// the colour itself and passing null for both. The outline comes after the fill so that it is not
// painted over.
void AM_ViewControl::drawFrame(AM_Context& context, bool fill, const AM_Colour* outline, const AM_Colour* fillColour)
{
    const Rect rect{bounds[0] + 1.0f, bounds[1] + 1.0f, bounds[2] - 2.0f, bounds[3] - 2.0f};
    if (!isRound()) {
        if (fill) {
            if (fillColour) {
                context.setColour(fillColour);
            }
            context.fillRect(rect);
        }
        if (outline) {
            context.setColour(outline);
        }
        context.strokeRect(rect, 2.0f);
        return;
    }
    const Point centre{rect.x + rect.width / 2.0f, rect.y + rect.height / 2.0f};
    // The smaller side sets the radius, and one more unit is taken off as room for the thick
    // outline. A control of 42 by 32 has a rect of 40 by 30 and gets a radius of 15 - 1 = 14.
    const float radius = std::min(rect.width, rect.height) / 2.0f - 1.0f;
    if (fill) {
        if (fillColour) {
            context.setColour(fillColour);
        }
        // An inner radius of zero and a full turn make the ring segment a filled disc.
        context.fillRingSegment(centre, 0.0f, radius, 0.0f, 360.0f);
    }
    if (outline) {
        context.setColour(outline);
    }
    context.strokeCircle(centre, radius, 2.0f);
}

// One locked parameter on any port is enough for the marker, but containers get none. The graphic
// is placed within rect, while the text used when there is no graphic goes by the control's
// bounds.
void AM_ViewControl::drawLockMarker(AM_Context& context, const float rect[4])
{
    const bool locked = std::any_of(ports.begin(), ports.end(), [](const PortRecord& port) {
        return port.parameter && (port.parameter->flags & AM_ParamFlagLocked);
    });
    if (!locked || isContainer) {
        return;
    }
    AM_Graphic* lock = viewMan ? viewMan->findGraphic("Lock") : nullptr;
    if (lock) {
        lock->addReference();
        float width = lock->getWidth();
        float height = lock->getHeight();
        // Shrinks to the height first and then to the width, scaling the other side each time to
        // keep the proportions. A graphic of 60 by 30 in a rect of 20 by 20 becomes 40 by 20, then
        // 20 by 10. A smaller graphic is not enlarged.
        if (height > rect[3] && height > 0.0f) {
            width *= rect[3] / height;
            height = rect[3];
        }
        if (width > rect[2] && width > 0.0f) {
            height *= rect[2] / width;
            width = rect[2];
        }
        // Centred across the rect and resting on its bottom edge.
        const Rect placed{rect[0] + (rect[2] - width) / 2.0f, rect[1] + rect[3] - height, width, height};
        lock->draw(context, placed, nullptr, nullptr, 0.0f, 0.0f, 1.0f);
        return;
    }
    context.setColourRGBA32(kLockedText);
    context.setFontSize(kMarkerFontSize);
    context.drawText("locked", Rect{bounds[0], bounds[1], bounds[2], bounds[3]}, 1, true);
}

// The fill tells that a learnable parameter has an assignment, the outline colour whether one is
// waiting to learn. A control without learnable parameters gets no frame.
void AM_ViewControl::drawMidiAssignFrame(AM_Context& context)
{
    std::vector<const ParamDef*> learnable;
    collectLearnableParameters(learnable);
    if (learnable.empty() || !viewMan) {
        return;
    }
    bool assigned = false;
    if (AM_MIDIAssign* map = viewMan->getMidiAssignMap()) {
        // The mutex is held while the count and the entries are read, so that they belong
        // together, and is released before anything is drawn. The clamp keeps the index inside the
        // assignment table.
        std::lock_guard<std::mutex> guard(map->getMutex());
        const int32_t count = std::clamp(map->getCount(), 0, AM_MIDIAssign::kMaxAssignments);
        for (int32_t i = 0; i < count && !assigned; ++i) {
            const MidiAssignment& entry = map->assignmentAt(i);
            assigned = framedKind(entry.type) &&
                       std::any_of(learnable.begin(), learnable.end(),
                                   [&entry](const ParamDef* p) { return p->index == entry.parameter; });
        }
    }
    const bool waiting = std::any_of(learnable.begin(), learnable.end(), [this](const ParamDef* p) {
        return viewMan->isWaitingForMidiLearn(p->index);
    });
    const AM_Colour* outline = viewMan->findColour(waiting ? "CC select" : "CC unset");
    drawFrame(context, assigned, outline, viewMan->findColour("CC set"));
}

// Outside edit mode this draws at most the typing frame, for the control under the pointer while
// key control is on. In edit mode it draws the outline, then handles and the name where they
// apply.
void AM_ViewControl::drawEditOverlay(AM_Context& context)
{
    if (!(state & STATE_EDIT)) {
        if (viewMan && viewMan->getKeyControl() && viewMan->getHoverControl() == this && acceptsTypedValue()) {
            context.setColourRGBA32(kTypingFrame);
            drawFrame(context, false, nullptr, nullptr);
            hoverFrameShown = true;
        }
        return;
    }
    // Inset by half a unit, so that a line one unit wide centred on it stays within the bounds.
    const Rect rect{bounds[0] + 0.5f, bounds[1] + 0.5f, bounds[2] - 1.0f, bounds[3] - 1.0f};
    const bool selected = (state & STATE_SELECTED) != 0;
    const bool inSelected = (state & STATE_IN_SELECTED) != 0;
    // Picks the row of kOutline, so the numbers must follow the order of that table: selected
    // inside a selected control gives 1, merely inside one gives 2.
    const int32_t row = selected ? (inSelected ? 1 : 0) : (inSelected ? 2 : 3);
    int32_t column = 0;
    // Lighting is tested first and wins when a control also carries the surface or filter flag.
    if (flags & FLAG_LIGHTING) {
        column = 2;
    } else if (flags & (FLAG_SURFACE | FLAG_FILTER)) {
        column = 1;
    }
    context.setColourRGBA32(kOutline[row][column]);
    context.strokeRect(rect, 1.0f);
    const bool handles = selected && !inSelected && !(state & (STATE_LOCKED | STATE_NO_LOCK_ENTRY | STATE_NO_HANDLES)) &&
                         viewMan && viewMan->getLiveScale();
    if (handles) {
        const float x = bounds[0];
        const float y = bounds[1];
        const float w = bounds[2];
        const float h = bounds[3];
        // Top left points of the squares: four corners and four edge middles. With w = 100 they
        // start at x, x + 48 and x + 95.
        const Point corners[8] = {
            {x, y},
            {x + w / 2.0f - 2.0f, y},
            {x + w - kHandle, y},
            {x, y + h / 2.0f - 2.0f},
            {x + w - kHandle, y + h / 2.0f - 2.0f},
            {x, y + h - kHandle},
            {x + w / 2.0f - 2.0f, y + h - kHandle},
            {x + w - kHandle, y + h - kHandle},
        };
        for (const Point& at : corners) {
            context.fillRect(Rect{at.x, at.y, kHandle, kHandle});
        }
    }
    if (flags & (FLAG_SURFACE | FLAG_FILTER | FLAG_LIGHTING)) {
        context.setFontSize(kMarkerFontSize);
        context.drawText(name, rect, 0, true);
    }
}

// drawInRect calls this after the children are drawn, so the marker lies over them.
void AM_ViewControl::drawOverlay(AM_Context& context)
{
    if (visible) {
        drawLockMarker(context, bounds);
    }
}
