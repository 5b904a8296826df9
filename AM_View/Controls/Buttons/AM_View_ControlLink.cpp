/*
 * Forwards mouse input to two linked controls so that one gesture moves both, and can feed the
 * first one a mirrored movement. A press decides which of the two takes part and whether the first
 * is mirrored; drag and release then follow those stored flags, while the wheel works out its own
 * target from the last hover position. Links arrive from the edit menu or from layout properties,
 * and both routes go through setLinkedControl, which keeps links from being chained. Either slot
 * may be empty at any time, so each use of a slot tests for null first.
 */
#include "AM_View/Controls/Buttons/AM_View_ControlLink.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/Controls/Knobs/AM_View_ModClient.h"
#include "AM_View/Controls/Knobs/AM_View_Slider.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kDummyTypes[] = {AM_ParamTypeInteger};
const PortDefinition kPorts[] = {{0, "dummyParam", 1, kDummyTypes}};
const char kGraphicSlots[][32] = {"ControlLinkBackground", "ControlLinkActiveState"};

constexpr int32_t kLinkedControlCode = 16;
constexpr int32_t kLockCode = 28;

// The port-0 parameter of a linked knob or slider, or null.
const ParamDef* valueParameterOf(AM_ViewControl* control)
{
    // A dynamic_cast of null gives null, so an empty slot falls through to the null return and
    // callers can pass a slot unchecked.
    if (dynamic_cast<AM_View_Knob*>(control) || dynamic_cast<AM_View_Slider*>(control)) {
        return control->getPortParameter(0);
    }
    return nullptr;
}

} // namespace

AM_View_ControlLink::AM_View_ControlLink(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 1, kPorts, 0, nullptr, 0, nullptr, 2, kGraphicSlots, true);
}

AM_ViewControl* AM_View_ControlLink::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_ControlLink(owner, rect);
}

void AM_View_ControlLink::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // The message clears the stored pointers before the sender goes away; otherwise the next mouse
    // event would be forwarded through a dangling pointer.
    if (type == AM_ControlMessage::FORGET_CONTROL && sender) {
        if (sender == static_cast<AM_Object*>(linkedControl1)) {
            linkedControl1 = nullptr;
        }
        // Tested separately and not as an else, because nothing stops the same control from
        // sitting in both slots.
        if (sender == static_cast<AM_Object*>(linkedControl2)) {
            linkedControl2 = nullptr;
        }
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

// The rows hold the addresses of this object's own fields, so they are usable only while the
// control lives. The caller must provide room for three entries in out.
int32_t AM_View_ControlLink::getPropertyNames(PropertyEntry* out)
{
    using E = PropertyEntry;
    int32_t n = 0;
    out[n++] = makePropertyRow("isMidiLearnable", E::BOOLEAN, &isMidiLearnable, 0, 1, 1, 1);
    out[n++] = makePropertyRow("switchProportionalCtrl", E::BOOLEAN, &switchProportionalCtrl, 0, 1, 0, 1);
    out[n++] = makePropertyRow("forwardRightClick", E::BOOLEAN, &forwardRightClick, 0, 1, 0, 1);
    return n;
}

void AM_View_ControlLink::parameterValueChanged(int32_t, const void*) {}

// Null passes the cast test and so clears the slot. Slot 1 selects the first link and any other
// number the second. A refusal leaves the earlier link as it was.
bool AM_View_ControlLink::setLinkedControl(int32_t slot, AM_ViewControl* control)
{
    if (dynamic_cast<AM_View_ControlLink*>(control)) {
        logMessage("WOOOPS... %s wants linkedControl%d %s, but a control link cannot be linked...\n", name, slot,
                   control->getName());
        return false;
    }
    (slot == 1 ? linkedControl1 : linkedControl2) = control;
    return true;
}

// Bounds are x, y, width and height, and all four edges count as inside: with {10, 20, 28, 28}, x
// may run from 10 to 38 and y from 20 to 48. A null control contains no point, which lets callers
// skip their own null test.
bool AM_View_ControlLink::insideBounds(AM_ViewControl* control, const float point[2])
{
    if (!control) {
        return false;
    }
    const float* b = control->getBounds();
    return point[0] >= b[0] && point[0] <= b[0] + b[2] && point[1] >= b[1] && point[1] <= b[1] + b[3];
}

uint32_t AM_View_ControlLink::hitModulationSpots(const float point[2]) const
{
    // A control that is not a modulation client, or an empty slot, fails the cast and never counts
    // as hit. The bounds test comes before the client's own spot test, so a spot is asked about
    // only for points within its control.
    auto onSpot = [&](AM_ViewControl* control) {
        auto* client = dynamic_cast<AM_View_ModClient*>(control);
        return client && insideBounds(control, point) && client->insideMatrixSpot(point);
    };
    // The first control wins where the spots of both overlap, so the result is a single flag and
    // never both.
    if (onSpot(linkedControl1)) {
        return HIT_FIRST;
    }
    return onSpot(linkedControl2) ? HIT_SECOND : 0u;
}

// --- Input ---------------------------------------------------------------------------------

bool AM_View_ControlLink::mouseDown(const float point[2], int32_t modifiers)
{
    pressed = true;
    activeTicks = ACTIVE_TICKS;
    pressPosition[0] = lastDragPosition[0] = point[0];
    pressPosition[1] = lastDragPosition[1] = point[1];
    // Exclusive or: Control inverts whatever switchProportionalCtrl says. With the property off,
    // Control turns mirroring on; with it on, Control turns mirroring off. The result is fixed
    // here, so changing the key during the drag has no effect.
    mirrorFirst = ((modifiers & AM_InputModifier::CONTROL) != 0) != switchProportionalCtrl;
    bool taken = false;
    if (!(modifiers & AM_InputModifier::CONTEXT)) {
        contextDrag = false;
        const uint32_t hit = hitModulationSpots(point);
        // A hit on one control's spot excludes the other one. HIT_FIRST, for example, leaves
        // skipFirst false and sets skipSecond, so only the first control sees this press and its
        // drag and release.
        skipFirst = (hit & HIT_SECOND) != 0;
        skipSecond = (hit & HIT_FIRST) != 0;
        if (!skipFirst && linkedControl1) {
            taken = linkedControl1->handlePress(point, modifiers);
        }
        if (!skipSecond && linkedControl2) {
            // The call stands to the left of the || so that the second control gets its press even
            // when the first has already taken it. Swapping the operands would short-circuit and
            // leave the second out of the gesture.
            taken = linkedControl2->handlePress(point, modifiers) || taken;
        }
    } else {
        contextDrag = true;
        pressed = false;
        // Without forwarding, a context press opens the link's own menu, provided that at least
        // one slot is filled. The menu has to be opened before entries are added, and filled
        // before it runs.
        if (!forwardRightClick && (linkedControl1 || linkedControl2)) {
            if (viewMan) {
                viewMan->openMenu(this, point, 0);
                buildParameterMenu(0);
                viewMan->runMenu(0, 0);
            }
            return false;
        }
        if (forwardRightClick) {
            // Unlike a normal press, a context press reaches just one control: the one under the
            // pointer, with the first preferred if they overlap. The result is not stored in
            // taken, so this path ends in the false return below.
            if (insideBounds(linkedControl1, point)) {
                linkedControl1->mouseDown(point, modifiers);
            } else if (insideBounds(linkedControl2, point)) {
                linkedControl2->mouseDown(point, modifiers);
            }
        }
    }
    invalidate();
    // An untaken press starts no gesture, so the flags are reset. activeTicks keeps its value,
    // which lets the active graphic stay visible until the timer has run it down.
    if (!taken) {
        contextDrag = false;
        pressed = false;
        return false;
    }
    return true;
}

void AM_View_ControlLink::mouseDrag(const float point[2])
{
    // A context press is no drag gesture, so movement that follows it must not reach the linked
    // controls.
    if (contextDrag) {
        return;
    }
    activeTicks = ACTIVE_TICKS;
    lastDragPosition[0] = point[0];
    lastDragPosition[1] = point[1];
    if (!skipFirst && linkedControl1) {
        if (mirrorFirst) {
            // Reflects the pointer about the press point on both axes. With the press at x = 100
            // and the pointer at 110, the first control sees 90, so it moves as far as the second
            // but the opposite way.
            const float mirrored[2] = {2 * pressPosition[0] - point[0], 2 * pressPosition[1] - point[1]};
            linkedControl1->mouseDrag(mirrored);
        } else {
            linkedControl1->mouseDrag(point);
        }
    }
    if (!skipSecond && linkedControl2) {
        linkedControl2->mouseDrag(point);
    }
    invalidate();
}

void AM_View_ControlLink::mouseUp(const float point[2])
{
    // Delivers the release position as a last drag, with mirroring applied, so that both controls
    // have reached their final values before they are released.
    mouseDrag(point);
    contextDrag = false;
    pressed = false;
    if (!skipFirst && linkedControl1) {
        linkedControl1->handleRelease(point);
    }
    if (!skipSecond && linkedControl2) {
        linkedControl2->handleRelease(point);
    }
    invalidate();
}

void AM_View_ControlLink::mouseWheel(float steps, int32_t modifiers)
{
    activeTicks = ACTIVE_TICKS;
    // A wheel event carries no point, so the position kept by the hover methods stands in for it.
    // Before the first hover it lies far outside normal bounds and hits no spot. The result stays
    // local, so a wheel turn during a drag leaves skipFirst and skipSecond alone.
    const uint32_t hit = hitModulationSpots(hoverPosition);
    if (!(hit & HIT_SECOND) && linkedControl1) {
        // Only the property reverses the wheel. The Control key does not, but it still reaches the
        // linked control in modifiers.
        linkedControl1->mouseWheel(switchProportionalCtrl ? -steps : steps, modifiers);
    }
    if (!(hit & HIT_FIRST) && linkedControl2) {
        linkedControl2->mouseWheel(steps, modifiers);
    }
    invalidate();
}

void AM_View_ControlLink::doubleClick(const float point[2], int32_t modifiers)
{
    const uint32_t hit = hitModulationSpots(point);
    // Stored in the members and not in locals, so a release that follows the double click goes to
    // the same controls.
    skipFirst = (hit & HIT_SECOND) != 0;
    skipSecond = (hit & HIT_FIRST) != 0;
    if (!skipFirst && linkedControl1) {
        linkedControl1->doubleClick(point, modifiers);
    }
    if (!skipSecond && linkedControl2) {
        linkedControl2->doubleClick(point, modifiers);
    }
    invalidate();
}

void AM_View_ControlLink::beginWheelGesture()
{
    // The link's own gesture encloses those of the linked controls: it begins before them here and
    // ends after them in endWheelGesture. Both methods notify each filled slot, even one that a
    // spot hit leaves out of the wheel movement itself.
    AM_ViewControl::beginWheelGesture();
    for (AM_ViewControl* linked : {linkedControl1, linkedControl2}) {
        if (linked) {
            linked->beginWheelGesture();
        }
    }
}

void AM_View_ControlLink::endWheelGesture()
{
    for (AM_ViewControl* linked : {linkedControl1, linkedControl2}) {
        if (linked) {
            linked->endWheelGesture();
        }
    }
    AM_ViewControl::endWheelGesture();
}

bool AM_View_ControlLink::mouseEntered(const float previous[2], const float point[2])
{
    hoverPosition[0] = point[0];
    hoverPosition[1] = point[1];
    for (AM_ViewControl* linked : {linkedControl1, linkedControl2}) {
        if (linked) {
            linked->mouseEntered(previous, point);
        }
    }
    // The link accepts the pointer whatever the linked controls answer, even with both slots
    // empty.
    return true;
}

void AM_View_ControlLink::mouseMovedInside(const float previous[2], const float point[2])
{
    hoverPosition[0] = point[0];
    hoverPosition[1] = point[1];
    for (AM_ViewControl* linked : {linkedControl1, linkedControl2}) {
        if (linked) {
            linked->mouseMovedInside(previous, point);
        }
    }
}

// hoverPosition keeps its last value here; the next entry overwrites it.
void AM_View_ControlLink::mouseExited(const float previous[2], const float point[2])
{
    for (AM_ViewControl* linked : {linkedControl1, linkedControl2}) {
        if (linked) {
            linked->mouseExited(previous, point);
        }
    }
}

void AM_View_ControlLink::onTimer()
{
    // From 3 the count goes 2, 1, 0, and only the third tick redraws, to remove the active
    // graphic. The test for a positive count keeps an idle control from counting below zero or
    // redrawing on each tick.
    if (activeTicks > 0 && --activeTicks == 0) {
        invalidate();
    }
}

// --- Menus ---------------------------------------------------------------------------------

std::vector<const ParamDef*> AM_View_ControlLink::linkedParameters()
{
    std::vector<const ParamDef*> list;
    for (AM_ViewControl* linked : {linkedControl1, linkedControl2}) {
        if (const ParamDef* p = valueParameterOf(linked)) {
            list.push_back(p);
        }
    }
    // Sorting makes the menu order independent of which control sits in which slot: "Release" in
    // slot 1 and "Attack" in slot 2 are listed as Attack, Release. Equal names keep slot order.
    // The comparison stops at the size of the name array.
    if (list.size() == 2 &&
        std::strncmp(list[1]->longName, list[0]->longName, sizeof list[0]->longName) < 0) {
        std::swap(list[0], list[1]);
    }
    return list;
}

void AM_View_ControlLink::buildParameterMenu(int32_t menu)
{
    // Cleared first so that a menu with fewer parameters does not keep pointers from an earlier
    // one. At most two entries are copied, one for each slot.
    std::fill(std::begin(menuParameters), std::end(menuParameters), nullptr);
    const std::vector<const ParamDef*> list = linkedParameters();
    std::copy(list.begin(), list.end(), menuParameters);
    buildLockMenu(menu, viewMan, menuParameters, static_cast<int32_t>(list.size()));
}

void AM_View_ControlLink::collectLearnableParameters(std::vector<const ParamDef*>& out)
{
    if (!isMidiLearnable) {
        return;
    }
    // Each control reports its own parameters, so kinds other than knobs and sliders can
    // contribute here, unlike in the lock menu.
    for (AM_ViewControl* linked : {linkedControl1, linkedControl2}) {
        if (linked) {
            linked->collectLearnableParameters(out);
        }
    }
}

bool AM_View_ControlLink::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                            const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t high = AM_MenuTag(entry.tag).highBits();
    // For a link entry, the high bits of the tag hold the id of the submenu it came from, which
    // tells the slot. Both ids are 0 until buildEditMenu has run, so the test against 0 keeps a
    // tag without high bits from matching an unset id.
    if ((menuTag == AM_MenuTable::EDITOR_MENU_TAG || menuTag == 0) && code == kLinkedControlCode &&
        (high == linkMenu1 || high == linkMenu2) && high != 0) {
        // The entry's data must be an AM_ViewControl pointer, since the cast is unchecked. A null
        // pointer empties the slot.
        setLinkedControl(high == linkMenu1 ? 1 : 2, static_cast<AM_ViewControl*>(entry.data));
        invalidate();
        return true;
    }
    if (menuTag == 0 && code == kLockCode) {
        // The flag shows the state before the choice, so picking a checked entry unlocks and
        // picking an unchecked one locks. Both linked parameters get this same new state; they are
        // not toggled one by one.
        const bool locked = !(entry.flags & AM_MenuTable::CHECKED);
        AM_View_Interface* bridge = getBridge();
        for (AM_ViewControl* linked : {linkedControl1, linkedControl2}) {
            if (const ParamDef* p = valueParameterOf(linked); p && bridge) {
                bridge->setParameterLocked(p, locked);
                linked->invalidate();
            }
        }
        invalidate();
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

int32_t AM_View_ControlLink::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase&) {
        AM_ViewControl::buildEditMenu(point, false);
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        // The ids are kept in members because handleMenuCommand needs them later to tell the two
        // submenus apart. Each broadcast goes out only for a submenu that was really created, and
        // passes the current link along with its id.
        linkMenu1 = viewMan->addSubMenu(0, "Linked Control 1", 0, false);
        if (linkMenu1 > 0) {
            viewMan->broadcast(FLAG_CONTROL, AM_ControlMessage::LINKED_CONTROLS, linkMenu1, linkedControl1);
        }
        linkMenu2 = viewMan->addSubMenu(0, "Linked Control 2", 0, false);
        if (linkMenu2 > 0) {
            viewMan->broadcast(FLAG_CONTROL, AM_ControlMessage::LINKED_CONTROLS, linkMenu2, linkedControl2);
        }
    });
}

// --- Drawing, hit test and script lines ------------------------------------------------------

void AM_View_ControlLink::draw(AM_Context& context)
{
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, area, 1.0f);
    }
    // activeTicks keeps the graphic visible after input that sets no pressed state, such as a
    // wheel turn, and for a moment after release.
    if (pressed || activeTicks > 0) {
        if (AM_Graphic* active = getGraphic(GRAPHIC_ACTIVE)) {
            active->draw(context, area, 1.0f);
        }
    }
}

AM_ViewControl* AM_View_ControlLink::findControlAt(const float point[2], bool flag, AM_ViewControl* best)
{
    AM_ViewControl* found = AM_ViewControl::findControlAt(point, flag, best);
    // Only a hit on the link itself is suppressed; other results pass unchanged. In edit mode the
    // link stays findable, so that it can still be selected.
    if (found == this && hitTestTransparent && !(state & STATE_EDIT)) {
        return nullptr;
    }
    return found;
}

AM_ViewControl* AM_View_ControlLink::findControlBelowLink()
{
    AM_ViewControl* top = viewMan ? viewMan->getFirstTopControl() : nullptr;
    if (!top) {
        return nullptr;
    }
    // The flag must be set for this one search only. Left on, it would make the link unreachable
    // for the mouse outside edit mode.
    hitTestTransparent = true;
    // For bounds {10, 20, 28, 28} the search point is (24, 34).
    const float centre[2] = {bounds[0] + bounds[2] / 2, bounds[1] + bounds[3] / 2};
    AM_ViewControl* found = top->findControlAt(centre, false, nullptr);
    hitTestTransparent = false;
    // Still needed in edit mode, where findControlAt does not hide the link.
    return found == this ? nullptr : found;
}

void AM_View_ControlLink::writeLayoutProperties(std::FILE* file)
{
    AM_ViewControl::writeLayoutProperties(file);
    if (!file) {
        return;
    }
    // Names go through scriptName before they are placed between the quotes, both for this control
    // and for the linked ones.
    const std::string own = scriptName(name);
    if (linkedControl1) {
        std::fprintf(file, "\nPROPERTY control='%s' name='linkedControl1' id='1' value='%s'", own.c_str(),
                     scriptName(linkedControl1->getName()).c_str());
    }
    if (linkedControl2) {
        std::fprintf(file, "\nPROPERTY control='%s' name='linkedControl2' id='1' value='%s'", own.c_str(),
                     scriptName(linkedControl2->getName()).c_str());
    }
    // Written only when it differs from the default of true, which is why the reader has to
    // understand just the value "no".
    if (!isMidiLearnable) {
        std::fprintf(file, "\nPROPERTY control='%s' name='isMidiLearnable' id='1' value='no'", own.c_str());
    }
}

void AM_View_ControlLink::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (key && value) {
        const bool first = std::strcmp(key, "linkedControl1") == 0;
        if (first || std::strcmp(key, "linkedControl2") == 0) {
            AM_ViewControl* top = viewMan ? viewMan->getFirstTopControl() : nullptr;
            // The name is looked up at once, so the linked control must already be in the tree
            // when this line is read. An object of another kind with that name counts as not
            // found, and the slot then keeps its earlier value.
            auto* found = top ? dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(top, value)) : nullptr;
            if (!found) {
                logMessage("WOOOPS... %s wants %s %s, but it doesn't exist...\n", name, key, value);
            } else {
                setLinkedControl(first ? 1 : 2, found);
            }
            // The two link keys end here even when the lookup failed, so the base does not see
            // them.
            return;
        }
        if (std::strcmp(key, "isMidiLearnable") == 0 && std::strcmp(value, "no") == 0) {
            isMidiLearnable = false;
            return;
        }
    }
    AM_ViewControl::readLayoutProperty(key, id, value);
}
