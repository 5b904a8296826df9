/*
 * Stands in for the view manager: it holds the graphics, colours and controls of a test, makes
 * controls by type name, and logs much of what is asked of it so that tests can check the calls.
 * Objects get the shared host when they are added, and broadcasts go out through that host.
 * Graphics and colours are sibling chains, and lookups start at the first object. Controls are
 * deleted before graphics and colours, and a removed graphic is announced while it still exists.
 */
#include "AM_View/support/AM_FakeViewMan.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/GuiObject/AM_GuiObject.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>

AM_FakeViewMan::AM_FakeViewMan(int32_t hostCapacity)
    : host(hostCapacity, "ViewHost")
{
}

AM_FakeViewMan::~AM_FakeViewMan()
{
    menus.close();
    deleteControls();
    delete firstGraphic;
    delete firstColour;
}

void AM_FakeViewMan::deleteControls()
{
    // Records point at controls and own deleted ones: they go before the tree.
    undoHistory.clearUndoHistory();
    // The members are cleared first, so that code run by the controls' destructors finds no top
    // control or selection that is being deleted.
    AM_ViewControl* top = firstTopControl;
    firstTopControl = nullptr;
    selection = nullptr;
    delete top;
}

int32_t AM_FakeViewMan::nextObjectInstance()
{
    return nextInstance++;
}

AM_GuiObject* AM_FakeViewMan::findColourObject(const char* name)
{
    if (!name) {
        return firstColour;
    }
    return AM_GuiObject::findChildByName(firstColour, name);
}

void AM_FakeViewMan::addGraphic(AM_Graphic* graphic)
{
    if (!graphic) {
        return;
    }
    graphic->setHost(&host);
    if (lastGraphic) {
        lastGraphic->appendSibling(graphic);
    } else {
        firstGraphic = graphic;
    }
    lastGraphic = graphic;
}

AM_Graphic* AM_FakeViewMan::getFirstGraphic()
{
    return firstGraphic;
}

AM_Graphic* AM_FakeViewMan::findGraphic(const char* name)
{
    // The current skin wins and skin 0 is the fallback: with skin 2 current, a name that exists in
    // both gives the graphic of skin 2.
    if (AM_Graphic* inSkin = findGraphicInTheme(name, currentSkin)) {
        return inSkin;
    }
    return findGraphicInTheme(name, 0);
}

AM_Graphic* AM_FakeViewMan::findGraphicInTheme(const char* name, int32_t skinIndex)
{
    return firstGraphic ? firstGraphic->findGraphic(name, skinIndex) : nullptr;
}

void AM_FakeViewMan::setLedValue(float level)
{
    if (firstGraphic) {
        firstGraphic->setLevel(level);
    }
}

AM_Graphic* AM_FakeViewMan::getCopiedGraphic()
{
    return copiedGraphic;
}

void AM_FakeViewMan::setCopiedGraphic(AM_Graphic* graphic)
{
    copiedGraphic = graphic;
}

void AM_FakeViewMan::addColour(AM_Colour* colour)
{
    addColour(static_cast<AM_GuiObject*>(colour));
}

void AM_FakeViewMan::addColour(AM_GuiObject* colour)
{
    if (!colour) {
        return;
    }
    colour->setHost(&host);
    if (!firstColour) {
        firstColour = colour;
        return;
    }
    AM_Tree* last = firstColour;
    while (last->getNextSibling()) {
        last = last->getNextSibling();
    }
    last->appendSibling(colour);
}

void AM_FakeViewMan::removeGraphic(AM_Graphic* graphic)
{
    if (!graphic) {
        return;
    }
    // Both ends move while the sibling links still stand, because they are read from the graphic
    // that is about to be unlinked. For the sole graphic both become null; for a child of another
    // graphic neither matches.
    if (graphic == firstGraphic) {
        firstGraphic = AM_asGraphic(graphic->getNextSibling());
    }
    if (graphic == lastGraphic) {
        lastGraphic = AM_asGraphic(graphic->getPrevSibling());
    }
    if (copiedGraphic == graphic) {
        copiedGraphic = nullptr;
    }
    // The graphic and the graphics below it announce that they go (message
    // 38), so that controls showing one of them drop it.
    announceGone(graphic);
    graphic->unlink();
    delete graphic;
}

void AM_FakeViewMan::announceGone(AM_Graphic* graphic)
{
    // Goes depth first, so the graphics below are announced before their parent, while the whole
    // branch is still alive.
    for (AM_Tree* child = graphic->getFirstChild(); child; child = child->getNextSibling()) {
        if (auto* below = dynamic_cast<AM_Graphic*>(child)) {
            announceGone(below);
        }
    }
    if (copiedGraphic == graphic) {
        copiedGraphic = nullptr;
    }
    graphic->broadcast(0, AM_ControlMessage::FORGET_CONTROL, 0, nullptr);
}

void AM_FakeViewMan::broadcast(uint32_t mask, int32_t type, int32_t value, void* data)
{
    // The count of redraw-all calls so far goes in too, which lets a test tell whether a redraw
    // came before or after this broadcast. Logging first keeps nested broadcasts in calling order.
    broadcastCalls.push_back({mask, type, redrawAllCalls});
    host.broadcast(nullptr, mask, type, value, data);
}

// --- controls and the bridge -----------------------------------------------------

void AM_FakeViewMan::addTopControl(AM_ViewControl* control, AM_ViewControl* parent)
{
    if (!control) {
        return;
    }
    registered.push_back(control);
    control->setHost(&host);
    // A control with a parent is only registered and given its host here; this method does not
    // link it below the parent.
    if (!parent) {
        if (!firstTopControl) {
            firstTopControl = control;
        } else {
            firstTopControl->appendSibling(control);
        }
    }
    if (control->getFlags() & AM_ViewControl::FLAG_WANTS_TIMER) {
        updateTimerChain();
    }
    if (control->getFlags() & AM_ViewControl::FLAG_DISPLAY_CHAIN) {
        updateDisplayChain();
    }
}

void AM_FakeViewMan::registerControlType(const char* typeName, AM_ControlFactory factory, float width, float height)
{
    controlTypes[typeName] = ControlType{factory, width, height};
}

AM_ViewControl* AM_FakeViewMan::createControl(const char* typeName, const float* rect)
{
    const auto found = controlTypes.find(typeName ? typeName : "");
    if (found == controlTypes.end()) {
        return nullptr;
    }
    // Without a rectangle the control gets its type's size at the origin: a type registered as 40
    // by 20 gives {0, 0, 40, 20}.
    const float defaultRect[4] = {0.0f, 0.0f, found->second.width, found->second.height};
    return found->second.factory(this, rect ? rect : defaultRect);
}

AM_Colour* AM_FakeViewMan::findColour(const char* name)
{
    return dynamic_cast<AM_Colour*>(findColourObject(name));
}

AM_Object* AM_FakeViewMan::findSharedObject(const char* name)
{
    return formatters.findValueToStringObject(name);
}

void AM_FakeViewMan::invalidateRect(const float* rect)
{
    ++invalidations;
    // A null rectangle is logged as an empty vector, any other as its four floats. Rectangles and
    // clips are pushed in pairs, so the same position in both vectors belongs to one call.
    dirtyRects.push_back(rect ? std::vector<float>(rect, rect + 4) : std::vector<float>{});
    dirtyClips.push_back(invalidationClip);
}

void AM_FakeViewMan::snapToGrid(float point[2])
{
    if (gridSize <= 0.0f) {
        return;
    }
    for (int i = 0; i < 2; ++i) {
        // Rounds to the nearest grid line, halves away from zero: with a grid of 8, 11 goes to 8
        // and 12 to 16.
        point[i] = std::round(point[i] / gridSize) * gridSize;
    }
}

bool AM_FakeViewMan::overlayCovers(const float*)
{
    return coveredByOverlay;
}

int32_t AM_FakeViewMan::findOverlayPane(const AM_ViewControl* pane)
{
    const auto found = std::find(overlays.begin(), overlays.end(), pane);
    return found == overlays.end() ? -1 : static_cast<int32_t>(found - overlays.begin());
}

AM_ViewSlot* AM_FakeViewMan::getViewSlot(int32_t index)
{
    return index == 0 || index == 1 ? &slots[index] : nullptr;
}

void AM_FakeViewMan::setViewSlotValue(int32_t index, int32_t value, void*)
{
    if (AM_ViewSlot* slot = getViewSlot(index)) {
        slot->value = static_cast<uint8_t>(value);
        slotValues.emplace_back(index, value);
    }
}

// --- preferences --------------------------------------------------------------------

void AM_FakeViewMan::setPreference(const char* group, const char* name, const char* value, int32_t id, int32_t kind,
                                   bool save)
{
    preferenceSets.push_back(std::string(group ? group : "") + ":" + (name ? name : "") + ":" + (value ? value : ""));
    Preference& entry = preferences[PreferenceKey{group, name, id}];
    entry.value = value ? value : "";
    entry.kind = kind;
    // Once saved, an entry stays so: a later set with save false changes the value but not this
    // mark.
    entry.saved = entry.saved || save;
    // Listeners are called from a copy, because one that adds or removes itself while being told
    // would otherwise spoil the loop's iterators.
    const std::vector<AM_View_IPreferenceListener*> listeners = entry.listeners;
    for (AM_View_IPreferenceListener* listener : listeners) {
        listener->preferenceChanged(name, entry.value.c_str());
    }
}

// The text belongs to the entry and can change or move with the next setPreference for the same
// key, so copy it to keep it.
const char* AM_FakeViewMan::findPreference(const char* group, const char* name, int32_t id)
{
    const auto found = preferences.find(PreferenceKey{group, name, id});
    return found == preferences.end() ? nullptr : found->second.value.c_str();
}

void AM_FakeViewMan::addPreferenceListener(const char* group, const char* name, int32_t id,
                                           AM_View_IPreferenceListener* listener)
{
    // Only a preference that has been set can be listened to; for an unknown key the listener is
    // not kept, so setPreference must come first.
    const auto found = preferences.find(PreferenceKey{group, name, id});
    if (found == preferences.end()) {
        return;
    }
    std::vector<AM_View_IPreferenceListener*>& listeners = found->second.listeners;
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) {
        listeners.push_back(listener);
    }
}

void AM_FakeViewMan::removePreferenceListener(const char* group, const char* name, int32_t id,
                                              AM_View_IPreferenceListener* listener)
{
    const auto found = preferences.find(PreferenceKey{group, name, id});
    if (found == preferences.end()) {
        return;
    }
    std::vector<AM_View_IPreferenceListener*>& listeners = found->second.listeners;
    const auto at = std::find(listeners.begin(), listeners.end(), listener);
    if (at != listeners.end()) {
        listeners.erase(at);
    }
}

std::optional<std::string> AM_FakeViewMan::getResourcePath(int32_t index)
{
    const auto found = resourcePaths.find(index);
    // An empty path counts as no path, so a caller that gets a string has one with text in it.
    if (found == resourcePaths.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}
