// The control base: colour and graphic slots, which the skin fills.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/AM_ControlFrame.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <cstring>

namespace {

// Names sit in fields of 32 characters, so the comparison stops there even if a name fills its
// field. A class without a name table matches nothing.
bool sameSlotName(const char (*names)[32], size_t i, const char* wanted)
{
    return names && wanted && std::strncmp(names[i], wanted, 32) == 0;
}

} // namespace

// Sets the slot here, or, for a selected control, in the whole selection. An index out of range is
// ignored without a message; null empties the slot.
void AM_ViewControl::setGraphicSlot(AM_Graphic* g, int32_t i)
{
    // Slot indexes reach here from GUI scripts and menus.
    if (i < 0 || i >= getNumGraphicSlots()) {
        return;
    }
    if (isSelected() && viewMan && viewMan->getSelection()) {
        // The selection is addressed by slot name, because slot 2 of this class may be something
        // else in another class. The index check above must come first, as it also guards this
        // read of the name table.
        viewMan->getSelection()->setGraphicSlotByName(g, graphicSlotNames[i]);
        if (g) {
            g->addReference();
        }
        return;
    }
    graphics[static_cast<size_t>(i)] = g;
    if (g) {
        g->addReference();
    }
    invalidate();
    // The message carries the slot index and the new graphic, and is sent only while history is
    // being recorded, after the slot already holds its new value.
    if (viewMan && viewMan->isRecordingHistory()) {
        broadcast(FLAG_CONTROL, AM_ControlMessage::PROTOTYPE_GRAPHIC, i, g);
    }
}

// Works like setGraphicSlot, except that colours take no reference here: the slot merely points to
// the colour.
void AM_ViewControl::setColourSlot(AM_Colour* c, int32_t i)
{
    if (i < 0 || i >= getNumColourSlots()) {
        return;
    }
    if (isSelected() && viewMan && viewMan->getSelection()) {
        viewMan->getSelection()->setColourSlotByName(c, colourSlotNames[i]);
        return;
    }
    colours[static_cast<size_t>(i)] = c;
    invalidate();
    if (viewMan && viewMan->isRecordingHistory()) {
        broadcast(FLAG_CONTROL, AM_ControlMessage::PROTOTYPE_COLOUR, i, c);
    }
}

// Sets each slot of that name, not just the first, then hands the call down the nextSelected
// chain. A control without such a slot stays as it is but still passes the call on.
void AM_ViewControl::setGraphicSlotByName(AM_Graphic* g, const char* slotName)
{
    for (size_t i = 0; i < graphics.size(); ++i) {
        if (!sameSlotName(graphicSlotNames, i, slotName)) {
            continue;
        }
        graphics[i] = g;
        if (g) {
            g->addReference();
        }
        invalidate();
        if (viewMan && viewMan->isRecordingHistory()) {
            broadcast(FLAG_CONTROL, AM_ControlMessage::PROTOTYPE_GRAPHIC, static_cast<int32_t>(i), g);
        }
    }
    if (nextSelected) {
        nextSelected->setGraphicSlotByName(g, slotName);
    }
}

void AM_ViewControl::setColourSlotByName(AM_Colour* c, const char* slotName)
{
    for (size_t i = 0; i < colours.size(); ++i) {
        if (sameSlotName(colourSlotNames, i, slotName)) {
            colours[i] = c;
            invalidate();
        }
    }
    // Outside the loop, so the rest of the selection is reached whether or not a slot matched
    // here.
    if (nextSelected) {
        nextSelected->setColourSlotByName(c, slotName);
    }
}

const char* AM_ViewControl::getGraphicSlotName(int32_t i) const
{
    return i >= 0 && i < getNumGraphicSlots() ? graphicSlotNames[i] : nullptr;
}

// The size of the vector is the number of slots, and the index checks rest on it. The name table
// must therefore hold at least as many names as the vector has entries.
int32_t AM_ViewControl::getNumGraphicSlots() const
{
    return static_cast<int32_t>(graphics.size());
}

// Null means either an empty slot or an index out of range; callers that must tell them apart need
// getNumGraphicSlots.
AM_Graphic* AM_ViewControl::getGraphic(int32_t i) const
{
    return i >= 0 && i < getNumGraphicSlots() ? graphics[static_cast<size_t>(i)] : nullptr;
}

const char* AM_ViewControl::getColourSlotName(int32_t i) const
{
    return i >= 0 && i < getNumColourSlots() ? colourSlotNames[i] : nullptr;
}

AM_Colour* AM_ViewControl::getColour(int32_t i) const
{
    return i >= 0 && i < getNumColourSlots() ? colours[static_cast<size_t>(i)] : nullptr;
}

// The control's own slot wins over the named fallback. The result can still be null, without a
// view manager or a fallback name for instance, so callers have to check it.
const AM_Colour* AM_ViewControl::colourOr(int32_t i, const char* fallback) const
{
    if (const AM_Colour* own = getColour(i)) {
        return own;
    }
    return viewMan && fallback ? viewMan->findColour(fallback) : nullptr;
}

int32_t AM_ViewControl::getNumColourSlots() const
{
    return static_cast<int32_t>(colours.size());
}

// Paints graphic, fill and border in this order, each over the one before. A part whose slot is
// empty or whose index is out of range is left out, so passing -1 turns it off.
void AM_ControlFrame::draw(const AM_ViewControl& control, AM_Context& context, const Rect& whole, int32_t graphic,
                           int32_t fill, int32_t border)
{
    if (AM_Graphic* background = control.getGraphic(graphic)) {
        background->draw(context, whole, 1.0f);
    }
    if (AM_Colour* back = control.getColour(fill)) {
        context.setColour(back);
        context.fillRect(whole);
    }
    if (AM_Colour* line = control.getColour(border)) {
        context.setColour(line);
        // The outline is moved in by half its width. A frame at 10, 10 of 100 by 20 gives a path
        // at 10.5, 10.5 of 99 by 19; a line of width 1 centred on it reaches from 10 to 110 across
        // and 10 to 30 down, just the frame.
        context.strokeRect(Rect{whole.x + 0.5f, whole.y + 0.5f, whole.width - 1.0f, whole.height - 1.0f}, 1.0f);
    }
}
