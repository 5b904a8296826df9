// The control base: construction and destruction, the messages of ports and
// preferences, children, captions, layers and the hooks with fixed answers.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ValueToString.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Used both to create a caption label and to recognise one among the children, so the two uses
// must agree.
constexpr char kLabelType[] = "Label";

// Limits a count before it is cast to size_t: -1 becomes 0 instead of a huge size, and a count
// above MAX_SLOTS becomes MAX_SLOTS.
int32_t slotCount(int32_t count)
{
    return std::clamp(count, 0, AM_ViewControl::MAX_SLOTS);
}

// "default" and the slot's name (its 32 bytes at most): the name of the
// colour or graphic a new control's slot starts with. Put together directly,
// since every control makes one for each of its slots.
void defaultSlotName(char (&out)[64], const char (&slotName)[32])
{
    constexpr std::string_view kPrefix = "default";
    // The name may fill all 32 bytes without a terminator, so its length is bounded. The longest
    // result is 7 + 32 characters and a null, 40 of the 64 bytes; "Frame" gives "defaultFrame".
    const size_t length = strnlen(slotName, sizeof slotName);
    std::memcpy(out, kPrefix.data(), kPrefix.size());
    std::memcpy(out + kPrefix.size(), slotName, length);
    out[kPrefix.size() + length] = '\0';
}

} // namespace

bool PortDefinition::accepts(int32_t type) const
{
    // Without a type table nothing is accepted, whatever numTypes says.
    for (int32_t i = 0; types && i < numTypes; ++i) {
        if (types[i] == type) {
            return true;
        }
    }
    return false;
}

AM_ViewControl::AM_ViewControl(AM_ViewManBase* owner, const float rect[4])
    : AM_GuiObject(owner)
{
    setTreeKind(kTreeKind);
    flags |= FLAG_CONTROL;
    if (rect) {
        std::copy(rect, rect + 4, bounds);
    }
    // The object is not yet its derived type inside this constructor, so it gets a general name
    // such as "Control 7" for id 7. nameAfterType can replace it once the object is complete.
    printFormatted(name, "%s %d", "Control", id);
    endTypedEntry();
}

// Undoes the links to this control from the inside out: ports and listeners first, then the view
// manager's chains, last the selection. The steps that use viewMan are skipped without one.
AM_ViewControl::~AM_ViewControl()
{
    // A rename still waiting must not write into a name that is gone.
    if (getPendingRename() == this) {
        clearPendingRename();
    }
    for (int32_t i = 0; i < getNumPorts(); ++i) {
        // The derived parts are already gone here, so this class's own version is named.
        AM_ViewControl::connectParameter(i, nullptr);
    }
    // A whole tree going sends no FORGET_CONTROL: the links between
    // listeners and ports are undone here, in both directions.
    forgetListenerLinks();
    // Clears every state bit but STATE_DISPOSED, which then chooses between the full farewell for
    // a control disposed singly and the short one for a whole tree going.
    state &= STATE_DISPOSED;
    if (viewMan) {
        viewMan->notifyControlGoing(this);
    }
    if ((state & STATE_DISPOSED) && viewMan) {
        if (flags & FLAG_WANTS_TIMER) {
            // Cleared before the chain is updated, so that the flag no longer asks for a place in
            // it.
            flags &= ~FLAG_WANTS_TIMER;
            logMessage("%s ViewMan->updateTimerChain();", name);
            viewMan->updateTimerChain();
        }
        if (flags & FLAG_DISPLAY_CHAIN) {
            flags &= ~FLAG_DISPLAY_CHAIN;
            logMessage("%s ViewMan->updateDisplayChain();", name);
            viewMan->updateDisplayChain();
        }
        // Sent while this object is still a control: receivers cast the sender to AM_ViewControl
        // and read its prototype to replace their own link.
        broadcast(0, AM_ControlMessage::FORGET_CONTROL, 0, nullptr);
    } else if (viewMan) {
        // Not broadcast (a whole tree going would send it to every control),
        // but the view manager's links to this control must not dangle.
        viewMan->controlDestroyed(this);
    }
    if (viewMan) {
        // The selection is a singly linked list through nextSelected. A head that goes hands over
        // to its successor; otherwise the predecessor is relinked, so A, B, C without B becomes A,
        // C.
        AM_ViewControl* head = viewMan->getSelection();
        if (head == this) {
            viewMan->setSelection(nextSelected);
        } else {
            for (AM_ViewControl* c = head; c; c = c->nextSelected) {
                if (c->nextSelected == this) {
                    c->nextSelected = nextSelected;
                    break;
                }
            }
        }
    }
    nextSelected = nullptr;
    // From here on the node is a GUI object, as a dynamic_cast would see it.
    setTreeKind(AM_GuiObject::kTreeKind);
}

void AM_ViewControl::nameAfterType()
{
    // Needs the complete object, so that getTypeName answers for the derived type. It overwrites
    // the current name and keeps the id as the number.
    printFormatted(name, "%s %d", getTypeName(), id);
}

// Builds the colour, graphic, port and listener slots from the caller's tables. A null table gives
// no slots whatever its count says, and a repeated call replaces the earlier slots.
void AM_ViewControl::registerColourGraphicSlots(uint32_t addFlags, int32_t portCount, const PortDefinition* portDefs,
                                                int32_t listenerCount, const PortDefinition* listenerDefinitions,
                                                int32_t colourCount, const char (*colourNames)[32],
                                                int32_t graphicCount, const char (*graphicNames)[32],
                                                bool wantsTimer)
{
    // Flags are only added: a later call with wantsTimer false does not take the timer flag away.
    flags |= addFlags | (wantsTimer ? FLAG_WANTS_TIMER : 0u);

    // The name and definition tables are kept by pointer, not copied, so they must outlive the
    // control.
    colourSlotNames = colourNames;
    colours.assign(colourNames ? static_cast<size_t>(slotCount(colourCount)) : 0u, nullptr);
    for (size_t i = 0; i < colours.size() && viewMan; ++i) {
        char defaultName[64];
        defaultSlotName(defaultName, colourNames[i]);
        // Stored as found, with no reference added here, unlike the graphics below.
        colours[i] = viewMan->findColour(defaultName);
    }

    graphicSlotNames = graphicNames;
    graphics.assign(graphicNames ? static_cast<size_t>(slotCount(graphicCount)) : 0u, nullptr);
    // Only the skin editor gives new controls default graphics; a container
    // never takes them (its children draw what it holds).
    if (!isContainer && viewMan && viewMan->isEditorEnabled()) {
        for (size_t i = 0; i < graphics.size(); ++i) {
            char defaultName[64];
            defaultSlotName(defaultName, graphicNames[i]);
            if (AM_Graphic* found = viewMan->findGraphic(defaultName)) {
                // The slot takes its own reference on the graphic; a name that finds none leaves
                // the slot null.
                found->addReference();
                graphics[i] = found;
            }
        }
    }

    // Slots of other controls may point into the ports about to be made anew.
    forgetListenerLinks();
    ports.assign(portDefs ? static_cast<size_t>(slotCount(portCount)) : 0u, PortRecord{});
    for (size_t i = 0; i < ports.size(); ++i) {
        ports[i].definition = &portDefs[i];
        // The owner lets a listener that holds only the record find the control and its port
        // number, as handleMessage does.
        ports[i].owner = this;
    }

    listenerDefs = listenerDefinitions;
    listeners.assign(listenerDefinitions ? static_cast<size_t>(slotCount(listenerCount)) : 0u, nullptr);
}

AM_View_Interface* AM_ViewControl::getBridge() const
{
    return viewMan ? viewMan->getViewInterface() : nullptr;
}

AM_ValueToStringObject* AM_ViewControl::findFormatter(const char* formatterName) const
{
    if (!viewMan || !formatterName) {
        return nullptr;
    }
    // A shared object of that name but of another type also gives null.
    return dynamic_cast<AM_ValueToStringObject*>(viewMan->findSharedObject(formatterName));
}

// --- messages -------------------------------------------------------------------

void AM_ViewControl::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    switch (type) {
    case AM_ControlMessage::FORGET_CONTROL:
        // A control that follows and watches nobody has nothing to forget;
        // a control going tells every other one, so most ask no further.
        if (!prototype && std::none_of(listeners.begin(), listeners.end(), [](const PortRecord* watched) {
                return watched != nullptr;
            })) {
            return;
        }
        if (auto* gone = dynamic_cast<AM_ViewControl*>(sender)) {
            if (prototype == gone) {
                // Steps over the control that goes: if A follows B and B follows C, A follows C
                // once B is gone.
                setPrototype(gone->getPrototype());
            }
            for (int32_t i = 0; i < getNumListeners(); ++i) {
                // All slots are checked, since several may watch ports of the same control.
                if (listeners[static_cast<size_t>(i)] && listeners[static_cast<size_t>(i)]->owner == gone) {
                    setListener(i, nullptr);
                }
            }
        }
        return;
    case AM_ControlMessage::LISTENED_VALUE:
        for (int32_t i = 0; i < getNumListeners(); ++i) {
            const PortRecord* watched = listeners[static_cast<size_t>(i)];
            // value is the port's number in the sender. Each slot that watches this port is told
            // with its own index, so two slots on one port give two calls.
            if (watched && watched->owner == sender && watched->owner->portNumberOf(watched) == value) {
                listenedValueChanged(i, data);
            }
        }
        return;
    case AM_ControlMessage::PREFERENCES:
        applyPreferenceValues();
        return;
    default:
        // Derived controls are asked first; only a message they leave unhandled goes on to the GUI
        // object.
        if (!handleControlMessage(sender, type, value, data)) {
            AM_GuiObject::handleMessage(sender, type, value, data);
        }
        return;
    }
}

// --- hooks with fixed answers ------------------------------------------------------

void AM_ViewControl::notifyParent()
{
    // Starts the upward report with this control as the child that changed; without a parent
    // control nothing happens.
    if (AM_ViewControl* up = asControl(parent)) {
        up->childChanged(this);
    }
}

void AM_ViewControl::childChanged(AM_ViewControl* child)
{
    if (AM_ViewControl* up = asControl(parent)) {
        // Passes the original child on, not this control, so an ancestor that overrides this
        // learns where the change began. An override that does not call the base ends the climb.
        up->childChanged(child);
    }
}

View_AbstractButtonActionProvider* AM_ViewControl::getButtonActionProvider()
{
    return nullptr;
}

bool AM_ViewControl::takesPointerAt(const float*, int32_t)
{
    return true;
}

bool AM_ViewControl::mouseEntered(const float*, const float*)
{
    return false;
}

void AM_ViewControl::mouseMovedInside(const float*, const float*) {}

void AM_ViewControl::mouseExited(const float*, const float*) {}

float* AM_ViewControl::getDrawBounds()
{
    // This is the member array itself, not a copy: writing through the pointer changes the
    // control's bounds.
    return bounds;
}

void AM_ViewControl::draw(AM_Context&) {}

void AM_ViewControl::drawAsOverlay(AM_Context&, const float*) {}

bool AM_ViewControl::coversRect(const float*)
{
    return false;
}

bool AM_ViewControl::isHoverFrameShown() const
{
    return hoverFrameShown;
}

bool AM_ViewControl::isRound() const
{
    return false;
}

bool AM_ViewControl::isKeyTarget() const
{
    return false;
}

AM_Context* AM_ViewControl::getOffscreenContext()
{
    return nullptr;
}

void AM_ViewControl::preferencesApplied() {}

void AM_ViewControl::setPrototype(AM_ViewControl* control)
{
    // Only the link is stored. The FORGET_CONTROL case in handleMessage replaces it when that
    // control goes.
    prototype = control;
}

AM_ViewControl* AM_ViewControl::getPrototype() const
{
    return prototype;
}

void AM_ViewControl::unknownProperty(const char*) {}

void AM_ViewControl::cloned(AM_ViewControl*) {}

int32_t AM_ViewControl::getPressModifiers() const
{
    return pressModifiers;
}

bool AM_ViewControl::editsParameters() const
{
    return false;
}

bool AM_ViewControl::isEnabled() const
{
    return enabled;
}

void AM_ViewControl::setEnabled(bool on)
{
    enabled = on;
    // Asks for a redraw even when the value did not change.
    invalidate();
}

// --- children, captions, layers ------------------------------------------------------

void AM_ViewControl::addChildControl(AM_ViewControl* child, uint32_t childLayers, bool placeRelative)
{
    if (!child) {
        return;
    }
    addChild(child);
    if (placeRelative) {
        // The child's position counts from this control's corner: with bounds starting at 100, 50,
        // a child at 10, 5 moves to 110, 55.
        const float origin[2] = {bounds[0], bounds[1]};
        child->offsetBy(origin);
    }
    child->setLayerMask(childLayers);
    if (viewMan) {
        viewMan->addTopControl(child, this);
    }
    // The child takes over this control's visibility, whatever it had before; a caller that wants
    // another must set it afterwards.
    child->setVisible(visible, ALL_LAYERS, false);
}

void AM_ViewControl::addCaptionLabel(int32_t typeFlags)
{
    // Only the placement bits count; the rest of the row's word is not ours.
    const int32_t placement = (typeFlags & 0x3F00) >> 8;
    // A word of 0x1234 keeps 0x1200 and gives placement 0x12, while 0x00FF gives 0 and so no
    // label.
    if (placement == 0) {
        return;
    }
    AM_ViewControl* label = viewMan ? viewMan->createControl(kLabelType, nullptr) : nullptr;
    if (!label) {
        return;
    }
    // The text is this control's current name, so a rename made later does not reach the label
    // from here.
    label->takeCaptionText(name);
    label->setParentLabel(true);
    addChildControl(label, ALL_LAYERS, true);
    label->alignTo(bounds, placement, false);
    label->setEditMode(true);
    // Set again because addChildControl has just given the label this control's own visibility,
    // which may be off.
    label->setVisible(true, ALL_LAYERS, true);
    label->invalidate();
}

void AM_ViewControl::setCaption(const char* text)
{
    AM_ViewControl* first = asControl(firstChild);
    // Only a first child of type "Label" counts as the caption. A container is left out, because
    // its first child may be a label that belongs to its content.
    if (!isContainer && first && first->getTypeName() && std::strcmp(first->getTypeName(), kLabelType) == 0) {
        first->takeCaptionText(text);
    }
}

const char* AM_ViewControl::getCaption()
{
    AM_ViewControl* first = asControl(firstChild);
    if (!isContainer && first && first->getTypeName() && std::strcmp(first->getTypeName(), kLabelType) == 0) {
        // The label answers through its own override. The base version would look for a further
        // label below it.
        return first->getCaption();
    }
    return nullptr;
}

void AM_ViewControl::setParentLabel(bool) {}

// Does nothing in the base, so setCaption and addCaptionLabel depend on the label type overriding
// it.
void AM_ViewControl::takeCaptionText(const char*) {}

void AM_ViewControl::setLayerMask(uint32_t mask)
{
    // Stores the mask without a redraw, which is left to the caller.
    layerMask = mask;
}

uint32_t AM_ViewControl::getLayerMask() const
{
    return layerMask;
}

bool AM_ViewControl::isContainerControl() const
{
    return isContainer;
}

int32_t AM_ViewControl::getNumLayers() const
{
    return numLayers;
}

int32_t AM_ViewControl::getCurrentLayer() const
{
    return currentLayer;
}

// The base ignores the request, so getCurrentLayer keeps its value unless a derived control
// overrides this.
void AM_ViewControl::setCurrentLayer(int32_t) {}

const char* AM_ViewControl::getLayerName(int32_t)
{
    return nullptr;
}

void AM_ViewControl::createLayer() {}

int32_t AM_ViewControl::getOverlayLevel() const
{
    return overlayLevel;
}

void AM_ViewControl::setOverlayLevel(int32_t level)
{
    // Only records the level; nothing is restacked here.
    overlayLevel = level;
}
