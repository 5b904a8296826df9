// The rack: units and their names, the layout pass, bringing a unit into
// view, messages, scrolling, menus, drawing and the rack's script lines.

#include "AM_View/Controls/Patch/AM_View_Rack.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_PreferencesText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace Menu = AM_MenuTable;

namespace {

const char kColourSlots[][32] = {"Background", "Border", "ScrollBorder", "ScrollBar"};
const char kGraphicSlots[][32] = {"RackBackground"};

// handleMenuCommand tells the two menus apart by this tag: an entry chosen from a menu opened
// under tag 0 is a select mode, one from the editor menu is a rack setting.
constexpr int32_t kContextMenuTag = 0;
constexpr int32_t kAutoScrollCommand = 1;
constexpr int32_t kOnTopCommand = 2;
// These numbers overlap with the context menu's, so 1 is "auto scroll" there and "movable" here.
// That works because handleMenuCommand branches on the menu tag before it looks at the command.
constexpr int32_t kMovableCommand = 1;
constexpr int32_t kEmbedCommand = 2;
constexpr int32_t kHideOnInitCommand = 3;
constexpr int32_t kRenameCommand = 4;

// Packs the rack's group and the command into one tag; handleMenuCommand takes them apart again
// with code() and highBits().
int32_t tagOf(int32_t command)
{
    return AM_MenuTag::make(AM_View_Rack::MENU_GROUP, command);
}

uint32_t checkFlags(bool checked)
{
    return Menu::CHECKABLE | (checked ? Menu::CHECKED : 0u);
}

// The match is exact: "yes", "1" or "YES " all count as no.
bool isYes(const char* value)
{
    return std::strcmp(value, "YES") == 0;
}

} // namespace

// --- construction ----------------------------------------------------------------

AM_View_Rack::AM_View_Rack(AM_ViewManBase* viewManager, const float rect[4])
    : AM_ViewControl(viewManager, rect)
{
    isContainer = true;
    numLayers = 0;
    currentLayer = 0;
    visible = true;
    printFormatted(name, "%s %d", "Rack", id);
    // All MAX_UNITS names are filled although the rack starts with no units. findUnit searches the
    // whole array, so "RackUnit 5" is found (index 4) even before such a unit is created.
    for (int32_t i = 0; i < MAX_UNITS; ++i) {
        printFormatted(unitNames[i], "RackUnit %d", i + 1);
    }
    setCreator(&create);
    // The counts 4 and 1 must stay equal to the number of rows in kColourSlots and kGraphicSlots.
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 4, kColourSlots, 1, kGraphicSlots, true);
}

AM_ViewControl* AM_View_Rack::create(AM_ViewManBase* viewManager, const float rect[4])
{
    return new AM_View_Rack(viewManager, rect);
}

// --- units -------------------------------------------------------------------------

int32_t AM_View_Rack::findUnit(const char* unitName) const
{
    // Messages hand their data on unchecked, so a null name arrives here and counts as unknown.
    if (!unitName) {
        return -1;
    }
    // A unit name ends within its 32 bytes, so a longer text never matches.
    for (int32_t i = 0; i < MAX_UNITS; ++i) {
        // Of two units with the same name the lower index wins.
        if (std::strncmp(unitNames[i], unitName, UNIT_NAME_BYTES) == 0) {
            return i;
        }
    }
    return -1;
}

// Makes a unit the current one, the target of renaming, embedding and the edit overlay's text. It
// does not touch shownUnits, so a current unit can be hidden. An index outside 0 to 31 is logged
// and leaves the current unit as it was; numLayers is not consulted.
void AM_View_Rack::setCurrentLayer(int32_t layer)
{
    if (layer < 0 || layer >= MAX_UNITS) {
        logMessage("Rack %s: no unit %d (units are 0 to 31)", name, layer);
        return;
    }
    currentLayer = static_cast<uint8_t>(layer);
    broadcast(FLAG_CONTROL, AM_ControlMessage::PANE_SHOWN, layer, nullptr);
    invalidate();
}

const char* AM_View_Rack::getLayerName(int32_t layer)
{
    return layer >= 0 && layer < MAX_UNITS ? unitNames[layer] : nullptr;
}

// Appends a unit and makes it current: with 3 units the new index is 3 and the count becomes 4.
// The count is raised before setCurrentLayer broadcasts, so a receiver that asks for it already
// sees the new unit. A full rack keeps both its count and its current unit.
void AM_View_Rack::createLayer()
{
    if (numLayers >= MAX_UNITS) {
        logMessage("Rack %s already has %d units", name, MAX_UNITS);
        return;
    }
    const int32_t added = numLayers;
    numLayers = static_cast<uint8_t>(added + 1);
    setCurrentLayer(added);
}

// State 0 hides a unit, 1 shows it, 2 focuses it; other values change no unit. The easing is set
// before the name is looked up, so even an unknown name changes the speed of the next layout pass.
void AM_View_Rack::setUnitState(const char* unitName, int32_t unitState)
{
    easing = EASING_FOCUS;
    const int32_t unit = findUnit(unitName);
    if (unit < 0) {
        return;
    }
    switch (unitState) {
    case 0:
        // Only the mask changes here. The unit's children are hidden or shown, and the ones below
        // them moved, by the next layoutUnits pass.
        shownUnits &= ~unitBit(unit);
        invalidate();
        break;
    case 1:
        shownUnits |= unitBit(unit);
        invalidate();
        break;
    case 2:
        if (std::strncmp(focusName, unitNames[unit], UNIT_NAME_BYTES) != 0) {
            // The old group is switched off before the new one is switched on, and focusName must
            // still hold the old name for that. It is empty until a first unit is focused, and
            // then there is nothing to switch off.
            if (focusName[0] != 0) {
                broadcast(FLAG_CONTROL, AM_ControlMessage::SHOW_PANE_GROUP, 0, focusName);
            }
            // Both hold 32 bytes: the whole unit name is focused.
            std::memcpy(focusName, unitNames[unit], UNIT_NAME_BYTES);
            broadcast(FLAG_CONTROL, AM_ControlMessage::SHOW_PANE_GROUP, 1, focusName);
        }
        // Outside the name test on purpose of repetition: focusing the unit that already has the
        // focus sends no broadcasts but still brings it back into view.
        if (selectMode != SELECT_NONE) {
            bringUnitIntoView(unit);
        }
        break;
    default: break;
    }
}

// --- layout ----------------------------------------------------------------------

void AM_View_Rack::clippedSetVisible(AM_ViewControl* child, bool on)
{
    // The invalidation clip is held for this one call and lifted right after it, so it does not
    // stay in force for controls handled later. clippedMoveBy does the same.
    if (viewMan) {
        viewMan->setInvalidationClip(bounds);
    }
    child->setVisible(on, ALL_LAYERS, false);
    if (viewMan) {
        viewMan->setInvalidationClip(nullptr);
    }
}

void AM_View_Rack::clippedMoveBy(AM_ViewControl* child, float dx, float dy, bool withSiblings)
{
    if (viewMan) {
        viewMan->setInvalidationClip(bounds);
    }
    child->moveBy(dx, dy, withSiblings, false);
    if (viewMan) {
        viewMan->setInvalidationClip(nullptr);
    }
}

// Stacks the children of shown units from top to bottom in sibling order, starting at the rack's
// top plus scrollOffset, and measures contentHeight on the way. With the top at 100, an offset of
// -30 and two children 80 high, the targets are 70 and 150 and the content height is 160. It runs
// on every timer tick while the rack is shown, so a long move is spread over several passes.
void AM_View_Rack::layoutUnits()
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float h = bounds[3];
    // Taken from the height measured by the previous pass, as this pass knows its own only after
    // the loop. If the answer changes, the end of the method corrects the horizontal inset.
    const bool overflowBefore = contentHeight > h;
    const float inset = overflowBefore ? 0.0f : INSET;
    float cursor = y + scrollOffset;
    bool moved = false;
    for (AM_ViewControl* child = asControl(firstChild); child; child = asControl(child->getNextSibling())) {
        // A child of a hidden unit is skipped before the cursor advances, so it leaves no gap.
        if (!(child->getLayerMask() & shownUnits)) {
            if (child->isShown(true)) {
                clippedSetVisible(child, false);
            }
            continue;
        }
        const float* place = child->getBounds();
        float cy = place[1];
        const float ch = place[3];
        float dy = cursor - cy;
        const float dx = x + inset - place[0];
        // A position or target that is not finite leaves the child where it is.
        if ((dy != 0.0f || dx != 0.0f) && std::isfinite(dy) && std::isfinite(dx)) {
            // Long moves are eased in whole pixels; the rest of the way (at
            // most 10 px, or a fraction of one) is gone at once, so no child
            // is left a fraction away and moved again on every tick.
            if (dy > EASE_LIMIT || dy < -EASE_LIMIT) {
                // With an easing of 0.5 and 41 px to go, the passes move 20, 10 and 5 px, and the
                // last 6 px go in one step.
                dy = std::trunc(dy * easing);
            }
            clippedMoveBy(child, dx, dy, false);
            // cy is a copy of the top taken before the move, so the step is added by hand for the
            // test below.
            cy += dy;
            moved = true;
        }
        // Tested at the place reached now, not at the target, so a child appears as it slides in.
        // Touching an edge counts as inside.
        const bool inside = cy <= y + h && y <= cy + ch;
        // Advances by the height alone, whatever the child's present place, so contentHeight is
        // right even while children are still moving.
        cursor += ch;
        if (child->isShown(true) != inside) {
            clippedSetVisible(child, inside);
        }
    }
    // The speed chosen by a focus, a drag or the wheel lasts until a pass finds each child in
    // place.
    if (!moved) {
        easing = EASING_IDLE;
    }
    contentHeight = cursor - (y + scrollOffset);
    if (contentHeight <= h) {
        scrollOffset = 0.0f;
        if (!overflowBefore) {
            return;
        }
    } else {
        // Content that shrank may leave the offset too low. With a height of 200 and content of
        // 500, an offset of -350 is raised to -300, which puts the end of the content at the
        // rack's bottom edge.
        if (h - contentHeight > scrollOffset) {
            scrollOffset = h - contentHeight;
        }
        if (overflowBefore) {
            return;
        }
    }
    // Reached only when the content has just begun or ceased to overflow. The inset is used only
    // without overflow, so all children are shifted at once by INSET, left when overflow begins
    // and right when it ends, to where the next pass expects them.
    float shift = 0.0f;
    if (contentHeight > h) {
        shift = -INSET;
        if (unitsFit) {
            invalidate();
        }
        unitsFit = false;
    } else {
        shift = INSET;
        if (!unitsFit) {
            invalidate();
        }
        unitsFit = true;
    }
    if (auto* first = asControl(firstChild)) {
        clippedMoveBy(first, shift, 0.0f, true);
    }
}

void AM_View_Rack::onTimer()
{
    if (isShown(true)) {
        layoutUnits();
    }
}

// Expects overflowing content: with a height of 200 and content of 500 the result lies between
// -300 and 0. For content that fits, the lower bound would be positive and win, which is why the
// wheel and auto scroll ask overflows() first.
float AM_View_Rack::clampScroll(float offset) const
{
    return std::max(bounds[3] - contentHeight, std::min(0.0f, offset));
}

void AM_View_Rack::bringUnitIntoView(int32_t unit)
{
    const uint32_t bit = unitBit(unit);
    if (selectMode == SELECT_ON_TOP) {
        // Collected before anything is moved, because removing a child changes the sibling chain
        // this loop follows. For children A B C D with B and D in the unit, the result is B D A C.
        std::vector<AM_ViewControl*> members;
        for (AM_ViewControl* c = asControl(firstChild); c; c = asControl(c->getNextSibling())) {
            if (c->getLayerMask() & bit) {
                members.push_back(c);
            }
        }
        // A unit without children leaves the scroll position alone.
        if (members.empty()) {
            return;
        }
        scrollOffset = 0.0f;
        // The unit's children go to the front together, in their order.
        AM_ViewControl* previous = nullptr;
        for (AM_ViewControl* member : members) {
            member->removeFromTree();
            member->insertIntoTree(this, previous);
            previous = member;
        }
        invalidate();
        return;
    }
    if (selectMode != SELECT_AUTO_SCROLL) {
        return;
    }
    const float y = bounds[1];
    const float h = bounds[3];
    for (AM_ViewControl* c = asControl(firstChild); c; c = asControl(c->getNextSibling())) {
        if (!(c->getLayerMask() & bit)) {
            continue;
        }
        const float cy = c->getBounds()[1];
        const float ch = c->getBounds()[3];
        if ((cy < y || cy + ch > y + h) && overflows()) {
            // Aims at the middle of the rack, then clamps. With the top at 100, a height of 200,
            // offset 0 and a child 100 high at 400, the sum is 0 - 300 + 50 = -250, which puts the
            // child at 150, with equal space above and below.
            scrollOffset = clampScroll(scrollOffset + (y - cy) + (h - ch) * 0.5f);
            invalidate();
        }
    }
}

// --- children and visibility ----------------------------------------------------------

void AM_View_Rack::addChildControl(AM_ViewControl* child, uint32_t mask, bool placeRelative)
{
    if (!child) {
        return;
    }
    // A child without a unit of its own gets a new one, which createLayer makes current. In a full
    // rack createLayer changes nothing, so the child joins the unit that is current already.
    if (mask == ALL_LAYERS) {
        createLayer();
        mask = unitBit(currentLayer);
    }
    AM_ViewControl::addChildControl(child, mask, placeRelative);
    if (visible && (mask & shownUnits)) {
        layoutUnits();
    } else {
        // The child stays hidden while the rack or its unit is; the layout pass shows it once both
        // are visible.
        child->setVisible(false, ALL_LAYERS, false);
    }
}

void AM_View_Rack::adopt(AM_ViewControl* control, uint32_t mask)
{
    if (!control || control == this || (state & STATE_IN_SELECTED)) {
        return;
    }
    // Never adopt an ancestor: the tree would become a loop.
    for (AM_Tree* c = this; c; c = c->getParent()) {
        if (c == control) {
            return;
        }
    }
    // Must come before the removal, while the control still has its old place in the tree, so that
    // the area it leaves is redrawn.
    control->invalidate();
    control->removeFromTree();
    addChildControl(control, mask, false);
}

void AM_View_Rack::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    if (layerMask & layers) {
        // Drawn away while still visible: a hidden control cannot ask.
        if (visible && !visibleNow) {
            invalidate();
        }
        visible = visibleNow;
        state &= ~STATE_SELECTED;
    }
    // Children follow the rack's own resulting state, which is unchanged if the layers did not
    // match. The hiding call comes first, so a child whose mask has bits of both hidden and shown
    // units is settled by the second call.
    if (auto* child = asControl(firstChild)) {
        child->setVisible(false, ~shownUnits, true);
        child->setVisible(visible, shownUnits, true);
    }
    if (withSiblings) {
        if (auto* next = asControl(nextSibling)) {
            next->setVisible(visibleNow, layers, true);
        }
    }
    invalidate();
}

// --- messages ----------------------------------------------------------------------

void AM_View_Rack::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // Cast for every message type, but read only in the cases whose data is a name.
    const char* text = static_cast<const char*>(data);
    switch (type) {
    case AM_ControlMessage::MODULE_ENABLED:
        // Checked here although setUnitState looks the name up too: that method changes the easing
        // first, and a module that is no unit of this rack should not affect it.
        if (findUnit(text) >= 0) {
            setUnitState(text, value);
        }
        break;
    // The value is a layer mask, not a unit index. It travels as a signed number, and the cast
    // back restores the bits even if the topmost is set.
    case AM_ControlMessage::EMBED: adopt(dynamic_cast<AM_ViewControl*>(sender), static_cast<uint32_t>(value)); break;
    case AM_ControlMessage::TEXT_INPUT_FINISHED: invalidate(); break;
    case AM_ControlMessage::PREFERENCES:
        if (hideOnInit) {
            setVisible(false, ALL_LAYERS, false);
        }
        break;
    case AM_ControlMessage::SHOW_PANE_GROUP:
        // The rack's own focus broadcast: the unit is brought into view by
        // setUnitState itself (twice would scroll twice as far).
        if (sender != this && value > 0 && selectMode != SELECT_NONE) {
            if (const int32_t unit = findUnit(text); unit >= 0) {
                bringUnitIntoView(unit);
            }
        }
        break;
    case AM_ControlMessage::MODULE_NAMED:
        if (auto* child = dynamic_cast<AM_ViewControl*>(sender)) {
            if (const int32_t unit = findUnit(text); unit >= 0) {
                child->setLayerMask(unitBit(unit));
            }
        }
        break;
    default: break;
    }
    // The cases above leave the switch with break, so the base class sees each message as well,
    // after the rack has acted on it.
    AM_ViewControl::handleMessage(sender, type, value, data);
}

// --- input -------------------------------------------------------------------------

bool AM_View_Rack::mouseDown(const float point[2], int32_t modifiers)
{
    if (modifiers & AM_InputModifier::CONTEXT) {
        if (!viewMan) {
            return false;
        }
        viewMan->openMenu(this, point, kContextMenuTag);
        viewMan->addMenuItem(0, tagOf(kAutoScrollCommand), "auto scroll", 0,
                             checkFlags(selectMode == SELECT_AUTO_SCROLL), nullptr);
        viewMan->addMenuItem(0, tagOf(kOnTopCommand), "selected on top", 0, checkFlags(selectMode == SELECT_ON_TOP),
                             nullptr);
        viewMan->runMenu(0, 0);
        return true;
    }
    // Stored before the strip test, as mouseDrag measures its first step from here.
    lastMouse[0] = point[0];
    lastMouse[1] = point[1];
    // True for points right of the right edge less SCROLL_STRIP. With x 10, width 300 and a strip
    // of 12, that is beyond 298. Without overflow the strip takes no clicks.
    if (point[0] - bounds[0] - bounds[2] > -SCROLL_STRIP && overflows()) {
        easing = EASING_DIRECT;
        return true;
    }
    return false;
}

void AM_View_Rack::mouseDrag(const float point[2])
{
    const float h = bounds[3];
    // Written as a negated test so that a NaN height is refused along with zero, before the
    // division below.
    if (!(h > 0.0f)) {
        return;
    }
    const float dy = point[1] - lastMouse[1];
    // The inverse of the scale in scrollBarRect, so the bar keeps up with the mouse: with a height
    // of 200 and content of 800, dragging down 10 px scrolls the content up by 40.
    const float t = std::trunc(scrollOffset - dy * contentHeight / h);
    if (std::isfinite(t)) {
        scrollOffset = clampScroll(t);
    }
    invalidate();
    easing = EASING_DIRECT;
    lastMouse[0] = point[0];
    lastMouse[1] = point[1];
}

// Nothing to release: a drag keeps only lastMouse and the easing, and layoutUnits resets the
// easing once the children are in place.
void AM_View_Rack::mouseUp(const float*) {}

void AM_View_Rack::mouseWheel(float step, int32_t)
{
    // Returns before taking the wheel focus, so a rack with nothing to scroll does not claim it.
    if (!overflows()) {
        return;
    }
    scrollOffset = clampScroll(scrollOffset + WHEEL_STEP * step);
    invalidate();
    easing = EASING_DIRECT;
    if (viewMan) {
        viewMan->setWheelFocus(this);
    }
}

// --- menus -------------------------------------------------------------------------

int32_t AM_View_Rack::buildEditMenu(const float point[2], bool show)
{
    if (!viewMan) {
        return 0;
    }
    AM_ViewManBase& vm = *viewMan;
    // With show the rack opens, titles and runs the menu itself. Without it the entries are added
    // to a menu the caller has opened, and 1 is returned. The base class is therefore called with
    // false, as the menu is open by then.
    if (show) {
        vm.openMenu(this, point, Menu::EDITOR_MENU_TAG);
        vm.addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    AM_ViewControl::buildEditMenu(point, false);
    if (vm.getSelection()) {
        vm.addMenuItem(0, 0, "-", 0, Menu::SEPARATOR, nullptr);
        const int32_t selectionMenu = vm.addSubMenu(0, "Selection", 0, false);
        if (selectionMenu != Menu::REFUSED) {
            vm.addMenuItem(selectionMenu, tagOf(kEmbedCommand), "embed to Layer", 0, 0, nullptr);
        }
    }
    vm.addMenuItem(0, 0, "-", 0, Menu::SEPARATOR, nullptr);
    // The title is held in a local string that ends with this method, and with show false the menu
    // has not been run by then; hence OWNED_TITLE, which the literal titles do without.
    const std::string renameTitle = "rename " + std::string(unitNames[currentLayer]);
    vm.addMenuItem(0, tagOf(kRenameCommand), renameTitle.c_str(), 0, Menu::OWNED_TITLE, nullptr);
    vm.addMenuItem(0, 0, "-", 0, Menu::SEPARATOR, nullptr);
    vm.addMenuItem(0, tagOf(kMovableCommand), "movable", 0, checkFlags(movable), nullptr);
    vm.addMenuItem(0, tagOf(kHideOnInitCommand), "hideOnInit", 0, checkFlags(hideOnInit), nullptr);
    if (show) {
        return vm.runMenu(0, 0);
    }
    return 1;
}

bool AM_View_Rack::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    const int32_t group = AM_MenuTag(entry.tag).code();
    const int32_t command = AM_MenuTag(entry.tag).highBits();
    if (menuTag == kContextMenuTag) {
        if (group == MENU_GROUP && command == kAutoScrollCommand) {
            // One field holds the mode, so choosing one entry replaces the other, and choosing the
            // checked one again switches to SELECT_NONE.
            selectMode = selectMode == SELECT_AUTO_SCROLL ? SELECT_NONE : SELECT_AUTO_SCROLL;
        } else if (group == MENU_GROUP && command == kOnTopCommand) {
            selectMode = selectMode == SELECT_ON_TOP ? SELECT_NONE : SELECT_ON_TOP;
        }
        return true;
    }
    if (menuTag == Menu::EDITOR_MENU_TAG && group == MENU_GROUP) {
        switch (command) {
        case kMovableCommand: movable = !movable; break;
        case kEmbedCommand:
            if (viewMan && viewMan->getSelection()) {
                viewMan->getSelection()->sendToSelection(this, AM_ControlMessage::EMBED, static_cast<int32_t>(unitBit(currentLayer)),
                                                         nullptr);
            }
            break;
        case kHideOnInitCommand: hideOnInit = !hideOnInit; break;
        case kRenameCommand:
            if (viewMan) {
                // Works on the unit's own name buffer and its size; the TEXT_INPUT_FINISHED case
                // copies no text and just redraws.
                viewMan->requestTextInput(this, UNIT_NAME_BYTES, unitNames[currentLayer], unitNames[currentLayer]);
            }
            break;
        default: break;
        }
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

// --- drawing -----------------------------------------------------------------------

bool AM_View_Rack::scrollBarRect(float out[4]) const
{
    // out is written only when true is returned. With a height of 200, content of 800 and offset
    // -200, the bar starts 51.5 px below the top and is 49.25 px high.
    if (!overflows() || !(contentHeight > 0.0f)) {
        return false;
    }
    const float h = bounds[3];
    out[0] = bounds[0] + bounds[2] - 10.5f;
    out[1] = bounds[1] + 1.5f - scrollOffset * h / contentHeight;
    out[2] = 10.0f;
    out[3] = (h - 3.0f) * h / contentHeight;
    return true;
}

void AM_View_Rack::draw(AM_Context& context)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    // A clip left from a draw that no overlay pass followed is popped first, so pushes and pops
    // stay paired. The new one is left in place at the end of this method so that what is drawn
    // next is cut to the rack too; drawOverlay or drawInRect removes it.
    if (clipPushed) {
        context.popClip();
    }
    context.pushClip();
    clipPushed = true;
    context.intersectClipRect(Rect{x, y, w, h});
    if (AM_Graphic* background = getGraphic(0)) {
        background->draw(context, Rect{x, y, w, h}, 1.0f);
    }
    // Filled after the graphic, so an opaque background colour covers it.
    if (const AM_Colour* colour = getColour(BACKGROUND)) {
        context.setColour(colour);
        context.fillRect(Rect{x, y, w, h});
    }
    if (const AM_Colour* colour = getColour(BORDER)) {
        context.setColour(colour);
        context.strokeRect(Rect{x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f}, 0.8f);
    }
    if (const AM_Colour* colour = getColour(SCROLL_BORDER)) {
        context.setColour(colour);
        context.strokeRect(Rect{x + 0.5f + w - SCROLL_STRIP, y + 0.5f, SCROLL_STRIP, h - 1.0f}, 0.8f);
    }
    float bar[4];
    // The order of the two tests matters little for the result, but bar has no value until
    // scrollBarRect has returned true.
    if (const AM_Colour* colour = getColour(SCROLL_BAR); colour && scrollBarRect(bar)) {
        context.setColour(colour);
        context.fillRect(Rect{bar[0], bar[1], bar[2], bar[3]});
    }
}

void AM_View_Rack::drawOverlay(AM_Context& context)
{
    if (clipPushed) {
        clipPushed = false;
        context.popClip();
    }
}

void AM_View_Rack::drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                              bool withSiblings)
{
    // Siblings are held back from the base call because the rack's clip may still be in force;
    // they are drawn below, once it is popped. The pop here covers passes in which drawOverlay did
    // not run.
    AM_ViewControl::drawInRect(context, dirty, drawMain, drawOverlays, false);
    if (clipPushed) {
        clipPushed = false;
        context.popClip();
    }
    if (withSiblings) {
        for (AM_Tree* node = nextSibling; node; node = node->getNextSibling()) {
            if (auto* next = asControl(node)) {
                next->drawInRect(context, dirty, drawMain, drawOverlays, false);
            }
        }
    }
}

void AM_View_Rack::drawEditOverlay(AM_Context& context)
{
    AM_ViewControl::drawEditOverlay(context);
    if (!(state & STATE_EDIT)) {
        return;
    }
    char text[80];
    // Counts from 1 for display, while the script's layer ids count from 0.
    printFormatted(text, "%s - Layer %d", name, currentLayer + 1);
    context.setFontSize(12.0f);
    context.setColourRGBA(0.0f, 0.0f, 0.4f, 0.2f);
    context.drawText(text, Rect{bounds[0], bounds[1], bounds[2], bounds[3]}, 1, false);
}

// --- script lines --------------------------------------------------------------------

void AM_View_Rack::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    AM_ViewControl::readLayoutProperty(key, id, value);
    if (!key || !value) {
        return;
    }
    if (std::strcmp(key, "layer") == 0) {
        if (id < 0 || id >= MAX_UNITS) {
            logMessage("%sRack %s: layer line %d refused (units are 0 to 31)",
                       AM_PropertyLines::positionPrefix(getScriptPosition()).c_str(), name, id);
            return;
        }
        // The count grows to the highest id seen: a single line with id 5 gives 6 units, and units
        // 0 to 4 keep their default names.
        if (numLayers <= id) {
            numLayers = static_cast<uint8_t>(id + 1);
        }
        if (copyUtf8Cut(unitNames[id], value)) {
            logMessage("%sRack %s: unit %d name cut to %d bytes",
                       AM_PropertyLines::positionPrefix(getScriptPosition()).c_str(), name, id, UNIT_NAME_BYTES - 1);
        }
    } else if (std::strcmp(key, "movable") == 0) {
        // A line can switch this flag on but not off; allowSwapping below is the reverse, where
        // only an exact "NO" has an effect.
        movable = movable || isYes(value);
    } else if (std::strcmp(key, "hideOnInit") == 0) {
        hideOnInit = hideOnInit || isYes(value);
    } else if (std::strcmp(key, "allowSwapping") == 0) {
        allowSwapping = allowSwapping && std::strcmp(value, "NO") != 0;
    }
}

void AM_View_Rack::writeLayoutControl(std::FILE* file)
{
    if (!file) {
        return;
    }
    AM_ViewControl::writeLayoutControl(file);
    const std::string own = scriptName(name);
    // Units with default names are written too, since reading derives the unit count from the ids:
    // three units give ids 0 to 2 and are read back as three.
    for (int32_t i = 0; i < numLayers && i < MAX_UNITS; ++i) {
        std::fprintf(file, "\nPROPERTY control='%s' name='layer' id='%d' value='%s'", own.c_str(), i,
                     scriptName(unitNames[i]).c_str());
    }
    if (movable) {
        std::fprintf(file, "\nPROPERTY control='%s' name='movable' id='0' value='YES'", own.c_str());
    }
    if (hideOnInit) {
        std::fprintf(file, "\nPROPERTY control='%s' name='hideOnInit' id='0' value='YES'", own.c_str());
    }
    if (!allowSwapping) {
        std::fprintf(file, "\nPROPERTY control='%s' name='allowSwapping' id='0' value='NO'", own.c_str());
    }
}
