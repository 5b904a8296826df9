// The pane: construction and creators, layers and the page switch, messages,
// input, the layer parameter and the pane's script lines.

#include "AM_View/Controls/Panes/AM_View_Pane.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/AM_VisibleWalk.h"
#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_PreferencesText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_RectShapes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The two parameter kinds the layer port takes are handled differently: setCurrentLayer writes an
// integer parameter through the bridge, while a meter is only read, by polling in onTimer.
const int32_t kLayerTypes[] = {AM_ParamTypeInteger, AM_ParamTypeMeter};
const PortDefinition kPorts[] = {{0, "LayerMem", 2, kLayerTypes}};
const char kColourSlots[][32] = {"Background", "Border", "BackHighlight", "Tint"};
const char kGraphicSlots[][32] = {"PaneBackground"};

// The index in this table is the value stored in blendMode. The names run from "selected" at 0 to
// "erase" at 12, which is the maximum given in the BlendMode row of getPropertyNames, so a new
// mode needs both changed.
const char kBlendModeChoices[][32] = {"selected", "normal",   "multiply",   "screen", "overlay",
                                      "darken",   "lighten",  "colourdodge", "colourburn", "difference",
                                      "colour",   "alpha",    "erase",      ""};

// The drag origin of the movable pane being dragged: shared by all panes,
// valid between a press and the following drags.
float dragOriginPoint[2] = {};
// The bounds at the press. mouseDrag works out each position from these and the press point rather
// than from the last position, so rounding does not add up during a long drag.
float dragOriginBounds[4] = {};

// The match is exact and case-sensitive: "yes" or a null pointer gives false.
bool isYes(const char* value)
{
    return value && std::strcmp(value, "YES") == 0;
}

// Unlinks the control and places it right before `before` among its siblings.
void moveBefore(AM_ViewControl* control, AM_ViewControl* before)
{
    // The neighbours are read before the control is unlinked. The control must not already stand
    // directly before `before`, or previous would be the control itself; mouseDown keeps to this
    // by passing an earlier sibling.
    auto* previous = asControl(before->getPrevSibling());
    auto* parent = asControl(before->getParent());
    control->removeFromTree();
    control->insertIntoTree(parent, previous);
}

} // namespace

// --- construction ----------------------------------------------------------------

AM_View_Pane::AM_View_Pane(AM_ViewManBase* viewManager, const float rect[4])
    : AM_ViewControl(viewManager, rect)
{
    isContainer = true;
    numLayers = 1;
    currentLayer = 0;
    visible = true;
    printFormatted(name, "%s %d", "Pane", id);
    // All MAX_LAYERS names are filled although the pane starts with one layer, so a layer added
    // later has a name at once. The names count from 1 and the indices from 0: index 0 is "Layer
    // 1".
    for (int32_t i = 0; i < MAX_LAYERS; ++i) {
        printFormatted(layerNames[i], "Layer %d", i + 1);
    }
    setCreator(&create);
    registerColourGraphicSlots(0, 1, kPorts, 0, nullptr, 4, kColourSlots, 1, kGraphicSlots, false);
}

AM_View_Pane::~AM_View_Pane()
{
    // The view manager's overlay list must not keep a pane that is gone.
    if (registeredOverlayLevel != 0 && viewMan) {
        viewMan->removeOverlayPane(this);
    }
    // A shown pane above the overlays counts in the modal depth: one that
    // goes while shown takes its count with it, or the overlays stayed off
    // for the rest of the editor's life. The last count redraws the editor
    // at once: the pane leaves the tree first (as the tree's own destructor
    // would unlink it), so a control being destroyed is not drawn, and its
    // area is drawn anew when other modal panes keep the depth up.
    if (raisedModalDepth && viewMan) {
        raisedModalDepth = false;
        invalidate();
        // A pane that was already taken out of the tree has neither link and must not be unlinked
        // again.
        if (parent || prevSibling) {
            unlink();
        }
        viewMan->changeModalDepth(false);
    }
    // The pane owns its offscreen; deleting a null one does nothing.
    delete offscreen;
    offscreen = nullptr;
}

AM_ViewControl* AM_View_Pane::create(AM_ViewManBase* viewManager, const float rect[4])
{
    return new AM_View_Pane(viewManager, rect);
}

// The constructor has already recorded create as the creator, so createCollapsible has to be set
// after it; otherwise the recorded creator would make plain panes.
AM_ViewControl* AM_View_Pane::createCollapsible(AM_ViewManBase* viewManager, const float rect[4])
{
    auto* pane = new AM_View_Pane(viewManager, rect);
    pane->setCollapsible();
    pane->setCreator(&createCollapsible);
    return pane;
}

// The new pane is on layer 0, so the shape lands in the base's graphic slot 0. Without a view
// manager there is no shape and the pane is returned without one. The creator stays create, unlike
// in createCollapsible.
AM_ViewControl* AM_View_Pane::createRounded(AM_ViewManBase* viewManager, const float rect[4])
{
    auto* pane = new AM_View_Pane(viewManager, rect);
    if (AM_Graphic* shape = findOrMakeDefaultRoundRect(viewManager)) {
        pane->setGraphicSlot(shape, 0);
    }
    return pane;
}

// The shape is looked up by name and made only the first time, so the rounded panes of one view
// manager share a single object: a change to its border or radius shows in all of them.
AM_Graphic* AM_View_Pane::findOrMakeDefaultRoundRect(AM_ViewManBase* viewManager)
{
    if (!viewManager) {
        return nullptr;
    }
    if (AM_Graphic* found = viewManager->findGraphic("defaultRoundRect")) {
        return found;
    }
    auto* shape = new AM_RoundRect(viewManager, 0);
    shape->setName("defaultRoundRect");
    shape->addFlags(0x40);
    shape->border = 0.1f;
    shape->radius = 0.1f;
    shape->setColourSlot(0, viewManager->findColour("defaultBackground"));
    shape->setColourSlot(1, viewManager->findColour("defaultBorder"));
    // Registering the shape under its name is what lets the next call find it instead of making
    // another.
    viewManager->addGraphic(shape);
    return shape;
}

const char* AM_View_Pane::getTypeName() const
{
    return collapsible ? "CollPane" : "Pane";
}

// Writes ten rows of its own and then the base's, so out needs room for both. The rows hold the
// addresses of this pane's members and are valid only as long as the pane lives.
int32_t AM_View_Pane::getPropertyNames(PropertyEntry* out)
{
    using K = PropertyEntry;
    int32_t n = 0;
    out[n++] = makePropertyRow("BlendMode", K::INTEGER, &blendMode, 0, 12, 0, 1, kBlendModeChoices);
    out[n++] = makePropertyRow("Inset", K::FLOAT, &inset, 0, 10, 0, 1);
    out[n++] = makePropertyRow("Radius", K::FLOAT, &radius, 0, 30, 0, 0.1f);
    out[n++] = makePropertyRow("useOffscreen", K::BOOLEAN, &useOffscreen, 0, 1, 0, 1);
    out[n++] = makePropertyRow("keepOffscreenCached", K::BOOLEAN, &keepOffscreenCached, 0, 1, 1, 1);
    out[n++] = makePropertyRow("filtersOnBackground", K::BOOLEAN, &filtersOnBackground, 0, 1, 1, 1);
    out[n++] = makePropertyRow("isAboveOverlays", K::BOOLEAN, &isAboveOverlays, 0, 1, 1, 1);
    out[n++] = makePropertyRow("Z Layer", K::INTEGER, &overlayLevel, 0, 127, 0, 1);
    out[n++] = makePropertyRow("clickThrough", K::BOOLEAN, &clickThrough, 0, 1, 0, 1);
    out[n++] = makePropertyRow("disableStandardMenu", K::BOOLEAN, &disableStandardMenu, 0, 1, 0, 1);
    return n + AM_ViewControl::getPropertyNames(out + n);
}

// --- layers ------------------------------------------------------------------------

uint32_t AM_View_Pane::layerBit(int32_t layer)
{
    // An index outside 0 to 31 gives an empty mask, which matches no control, and avoids an
    // undefined shift. Layer 5 gives 0x20.
    return layer >= 0 && layer < MAX_LAYERS ? 1u << layer : 0u;
}

void AM_View_Pane::setCollapsible()
{
    collapsible = true;
    setNeedsTimer(true);
}

void AM_View_Pane::setLayerName(int32_t index, const char* text)
{
    // The check is against MAX_LAYERS and not numLayers: a layer that does not exist yet can be
    // named, but naming it does not create it.
    if (index < 0 || index >= MAX_LAYERS) {
        logMessage("Pane %s: no layer %d (layers are 0 to 31)", name, index);
        return;
    }
    // The text may be this very name (a clone copies its own names).
    char copy[LAYER_NAME_BYTES];
    // A null text becomes an empty name.
    copyUtf8Cut(copy, text ? std::string_view(text) : std::string_view());
    std::memcpy(layerNames[index], copy, sizeof copy);
    // Selecting the current layer again makes a new name take effect, since applyCollapse decides
    // by the name whether the pane is folded. It also sends the layer to a connected parameter
    // that is not a meter.
    if (index == currentLayer) {
        setCurrentLayer(index);
    }
}

// The pointer leads into the pane's own storage: it dies with the pane, and its text changes when
// the layer is renamed. An index out of range gives null.
const char* AM_View_Pane::getLayerName(int32_t layer)
{
    return layer >= 0 && layer < MAX_LAYERS ? layerNames[layer] : nullptr;
}

void AM_View_Pane::createLayer()
{
    if (numLayers >= MAX_LAYERS) {
        logMessage("Pane %s already has %d layers", name, MAX_LAYERS);
        return;
    }
    // The count has to grow before the selection, because selectLayer turns an index at or above
    // numLayers into 0. With 3 layers the count becomes 4 and layer 3 is selected.
    ++numLayers;
    setCurrentLayer(numLayers - 1);
}

// Sends the layer number to the connected parameter first and then applies it here directly, so
// the switch also works with no parameter or no bridge. A meter is not written to, as its value is
// read from the engine.
void AM_View_Pane::setCurrentLayer(int32_t layer)
{
    const PortRecord* port = getPort(0);
    if (port && port->parameter && port->parameter->kind() != AM_ParamTypeMeter) {
        if (AM_View_Interface* bridge = getBridge()) {
            const float value = static_cast<float>(layer);
            bridge->updateParameter(port->parameter->index, &value);
        }
    }
    const float value = static_cast<float>(layer);
    parameterValueChanged(0, &value);
}

// The value is read as a float and cut towards zero, so 2.9 selects layer 2. Numbers that fit but
// name no layer, such as -3, are turned into 0 by selectLayer.
void AM_View_Pane::parameterValueChanged(int32_t port, const void* value)
{
    AM_ViewControl::parameterValueChanged(port, value);
    if (port == 0 && value) {
        const float number = *static_cast<const float*>(value);
        // A value outside the int range (NaN included) selects layer 0.
        const bool fits = std::isfinite(number) && std::fabs(number) < 1.0e9f;
        selectLayer(fits ? static_cast<int32_t>(number) : 0);
    }
}

// Folds or unfolds the pane by changing its parent's height; a layer named "-" is the folded
// state. Comparing the bottom edges first keeps a repeated call from changing the height twice.
// Take a pane at y 20, height 100, in a parent at y 0, height 120: bottom is 115, folding finds
// 120 > 115 and leaves 20, folding again finds 20 < 115 and does nothing, and unfolding restores
// 120.
void AM_View_Pane::applyCollapse(int32_t index)
{
    auto* up = asControl(parent);
    if (!collapsible || !up || index < 0 || index >= MAX_LAYERS) {
        return;
    }
    // These are the parent's own bounds, not a copy: writing outer[3] resizes it.
    float* outer = up->getBounds();
    // The 5 units are a tolerance, so a parent whose edge only roughly meets the pane's bottom
    // still counts as unfolded.
    const float bottom = bounds[1] + bounds[3] - 5.0f;
    if (std::strcmp(layerNames[index], "-") != 0) {
        if (bottom > outer[1] + outer[3]) {
            outer[3] += bounds[3];
            // The parent is invalidated at its larger height in both directions: after growing
            // here, before shrinking below. Otherwise the strip that is given up would not be
            // redrawn.
            up->invalidate();
        }
        collapsed = false;
    } else {
        if (outer[1] + outer[3] > bottom) {
            up->invalidate();
            outer[3] -= bounds[3];
        }
        collapsed = true;
    }
}

// The point where the layer switches from setCurrentLayer, parameters and the meter poll come
// together. It does not write to the parameter, so a polled or received value is not sent back.
void AM_View_Pane::selectLayer(int32_t index)
{
    if (index < 0 || index >= numLayers) {
        index = 0;
    }
    // Runs even when the index is the current one, so a renamed layer can fold or unfold the pane.
    applyCollapse(index);
    auto* child = asControl(firstChild);
    if (child && index != currentLayer) {
        // The old layer is hidden before the new one is shown. A child that is on both is hidden
        // and then shown again; in the other order it would end up hidden.
        child->setVisible(false, layerBit(currentLayer), true);
    }
    currentLayer = static_cast<uint8_t>(index);
    if (child) {
        // Passes the pane's own visibility instead of true, so switching the layer of a hidden
        // pane does not bring its children up.
        child->setVisible(visible, layerBit(index), true);
    }
    // Other panes receive this in followPageSwitch, where page buttons light up or go dark.
    // currentLayer is already the new one by then.
    broadcast(FLAG_CONTROL, AM_ControlMessage::PANE_SHOWN, index, nullptr);
    invalidate();
}

void AM_View_Pane::connectParameter(int32_t port, const ParamDef* p)
{
    AM_ViewControl::connectParameter(port, p);
    // Goes on only if the base really put this parameter on port 0; clearing the port or
    // connecting another port leaves the polling state alone.
    if (port != 0 || !p || getPortParameter(0) != p) {
        return;
    }
    layerParamPolled = p->kind() == AM_ParamTypeMeter;
    // Forgetting the last polled value makes the first poll of the new parameter select its layer,
    // even if the number equals the one last read from the previous parameter.
    hasPolledLayer = false;
    if (layerParamPolled || collapsible) {
        setNeedsTimer(true);
    }
}

// Polls a meter parameter and selects a layer only when the reading changes. A layer chosen in
// another way, such as through setCurrentLayer, therefore stays until the meter moves to another
// value.
void AM_View_Pane::onTimer()
{
    const ParamDef* p = getPortParameter(0);
    if (!p || p->kind() != AM_ParamTypeMeter) {
        return;
    }
    // The bridge reads the engine's value with one atomic load.
    const float value = getPortDisplayValue(0);
    // A reading that is not finite keeps both the layer and the last polled value as they were.
    if (!std::isfinite(value)) {
        return;
    }
    // Rounds to the nearest layer, unlike the cut in parameterValueChanged: 2.6 selects layer 3
    // here and layer 2 there.
    const float rounded = std::floor(value + 0.5f);
    const int32_t layer = std::fabs(rounded) < 1.0e9f ? static_cast<int32_t>(rounded) : 0;
    if (hasPolledLayer && layer == lastPolledLayer) {
        return;
    }
    lastPolledLayer = layer;
    hasPolledLayer = true;
    selectLayer(layer);
}

// --- slots -------------------------------------------------------------------------

void AM_View_Pane::setGraphicSlot(AM_Graphic* g, int32_t)
{
    // The current layer decides where the graphic goes, not the slot number passed in. Layer 0
    // uses the base's slot 0, the others use layerGraphics, and getGraphic reads them back by the
    // same split.
    if (currentLayer == 0) {
        if (!graphics.empty()) {
            graphics[0] = g;
        }
    } else {
        layerGraphics[currentLayer] = g;
    }
    if (g) {
        g->addReference();
    }
    invalidate();
}

// Here the index is a layer, not a slot of the base: 0 asks the base, 1 to 31 read layerGraphics,
// and anything else gives null.
AM_Graphic* AM_View_Pane::getGraphic(int32_t i) const
{
    if (i == 0) {
        return AM_ViewControl::getGraphic(0);
    }
    return i > 0 && i < MAX_LAYERS ? layerGraphics[i] : nullptr;
}

// --- visibility and children --------------------------------------------------------

void AM_View_Pane::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    // A walk over siblings, as a layer switch in the parent starts, must not show a pane marked
    // hideOnInit: it hides itself and passes the wanted state on to the siblings. A direct call
    // with withSiblings false can still show it.
    if (hideOnInit && withSiblings) {
        // withSiblings is false here, so the nested call does not enter this branch again.
        setVisible(false, layers, false);
        continueVisibleWalk(this, asControl(nextSibling), visibleNow, layers);
        return;
    }
    if (layerMask & layers) {
        // The modal depth is a count, so it changes only when the visibility really changes;
        // showing a shown pane twice would otherwise raise it twice. raisedModalDepth tells the
        // destructor whether a count is still held.
        if (isAboveOverlays && visible != visibleNow && viewMan) {
            viewMan->changeModalDepth(visibleNow);
            raisedModalDepth = visibleNow;
        }
        if (visible && !visibleNow) {
            invalidate();
        }
        visible = visibleNow;
        state &= ~STATE_SELECTED;
    }
    if (auto* child = asControl(firstChild)) {
        // Children on other layers are hidden first, then those on the current layer follow the
        // pane, so a child on both ends up right. The second call uses visible and not visibleNow,
        // because the pane's state is unchanged when its own mask did not match.
        const uint32_t current = layerBit(currentLayer);
        child->setVisible(false, ~current, true);
        child->setVisible(visible, current, true);
    }
    if (withSiblings) {
        continueVisibleWalk(this, asControl(nextSibling), visibleNow, layers);
    }
    invalidate();
}

void AM_View_Pane::addChildControl(AM_ViewControl* child, uint32_t mask, bool placeRelative)
{
    if (!child) {
        return;
    }
    // ALL_LAYERS stands for the current layer here: with layer 2 current, the child gets mask 0x4
    // and does not appear on the other layers.
    if (mask == ALL_LAYERS) {
        mask = layerBit(currentLayer);
    }
    AM_ViewControl::addChildControl(child, mask, placeRelative);
    // A child added to a hidden pane, or only to layers that are not current, has to start hidden;
    // later it is shown by setVisible or selectLayer.
    if (!visible || !(mask & layerBit(currentLayer))) {
        child->setVisible(false, ALL_LAYERS, false);
    }
}

// Brings the layer holding the child to the front and then reports this pane as the changed child
// to its parent, so panes further up reveal their layers in turn.
void AM_View_Pane::childChanged(AM_ViewControl* child)
{
    handleMessage(child, AM_ControlMessage::REVEAL, 0, nullptr);
    if (auto* up = asControl(parent)) {
        up->childChanged(this);
    }
}

// With clickThrough the pane itself is not hit, but controls inside it still are. In edit state
// the pane can be hit as usual, or it could not be picked for editing.
AM_ViewControl* AM_View_Pane::findControlAt(const float point[2], bool flag, AM_ViewControl* best)
{
    AM_ViewControl* found = AM_ViewControl::findControlAt(point, flag, best);
    if (found == this && clickThrough && !(state & STATE_EDIT)) {
        return nullptr;
    }
    return found;
}

// --- messages ----------------------------------------------------------------------

void AM_View_Pane::revealLayerOf(AM_ViewControl* child)
{
    if (!child) {
        return;
    }
    const uint32_t mask = child->getLayerMask();
    // A control that is already on the current layer causes no switch, even if it is on lower
    // layers too.
    if (mask & layerBit(currentLayer)) {
        return;
    }
    int32_t layer = 0;
    // Takes the lowest existing layer the control is on: mask 0xC gives layer 2. If none matches,
    // layer 0 remains.
    for (int32_t i = 0; i < numLayers; ++i) {
        if (mask & layerBit(i)) {
            layer = i;
            break;
        }
    }
    AM_ViewControl* pressed = viewMan ? viewMan->getPressedControl() : nullptr;
    // The pressed control lies inside this pane below a direct child D: only
    // switch when D is on the target layer too, so a press does not hide
    // the control being pressed.
    AM_ViewControl* direct = nullptr;
    for (AM_ViewControl* c = pressed; c; c = asControl(c->getParent())) {
        if (c->getParent() == this) {
            direct = c;
            break;
        }
    }
    // If the pressed control is not inside this pane, direct stays null and the switch goes ahead.
    if (!direct || (direct->getLayerMask() & layerBit(layer))) {
        setCurrentLayer(layer);
    }
}

// Works in two ways. A pane with a BACK_HIGHLIGHT colour marks the matching layer and also
// switches to it unless it is layer 0; a pane without that colour only switches, and needs on to
// be nonzero and at least two layers. Neither loop stops at the first match, so among layers of
// the same name the last one wins.
void AM_View_Pane::showNamedLayer(const char* layerName, int32_t on)
{
    if (!layerName) {
        return;
    }
    bool matched = false;
    if (getColour(BACK_HIGHLIGHT)) {
        for (int32_t i = 0; i < numLayers; ++i) {
            if (std::strncmp(layerNames[i], layerName, LAYER_NAME_BYTES) != 0) {
                continue;
            }
            matched = true;
            if (on == 0) {
                // Switching off removes the highlight but leaves the current layer as it is.
                highlightLayer = NO_HIGHLIGHT;
            } else {
                highlightLayer = i == 0 ? 1 : i;
                if (i != 0 && i != currentLayer) {
                    setCurrentLayer(i);
                }
            }
            if (visible) {
                invalidate();
            }
        }
    } else if (on != 0 && numLayers >= 2) {
        for (int32_t i = 0; i < numLayers; ++i) {
            if (std::strncmp(layerNames[i], layerName, LAYER_NAME_BYTES) == 0) {
                matched = true;
                if (i != currentLayer) {
                    setCurrentLayer(i);
                }
            }
        }
    }
    if (matched && !visible) {
        // A hidden pane cannot show itself: the parent is asked to reveal it, and if that is a
        // pane, it switches to a layer this pane is on.
        if (auto* up = asControl(parent)) {
            up->handleMessage(this, AM_ControlMessage::REVEAL, 0, nullptr);
        }
    }
}

// Gives the layer of the page on show, or -1 when the pane has one layer or no page can be named.
// handleMessage uses it at AFTER_OPEN to light the matching button.
int32_t AM_View_Pane::shownPage() const
{
    if (numLayers < 2) {
        return -1;
    }
    if (std::strncmp(layerNames[currentLayer], "#page", 5) == 0) {
        return currentLayer;
    }
    // A start layer that is no page counts as the first page whose every
    // control it shows.
    for (int32_t layer = 0; layer < numLayers; ++layer) {
        if (std::strncmp(layerNames[layer], "#page", 5) != 0) {
            continue;
        }
        bool shownWhole = true;
        // A control on the page's layer must also be on the current one. With current layer 0 and
        // the page on layer 1, mask 0x3 passes and mask 0x2 fails.
        for (auto* c = asControl(firstChild); c && shownWhole; c = asControl(c->getNextSibling())) {
            const uint32_t mask = c->getLayerMask();
            shownWhole = !(mask & layerBit(layer)) || (mask & layerBit(currentLayer));
        }
        // Only the first "#page" layer is tested: if it is not wholly shown the result is -1, and
        // later pages are not tried.
        return shownWhole ? layer : -1;
    }
    return -1;
}

void AM_View_Pane::followPageSwitch(AM_Object* sender, int32_t shownLayer)
{
    // A page button is a pane whose current layer is named "#page<n>"; it is
    // lit while a pane of pages shows a layer of that name, so the row of
    // buttons tells which page is shown, as a radio group would. Another
    // button (one layer) selecting its own layer says nothing of the pages.
    auto* pages = dynamic_cast<AM_View_Pane*>(sender);
    const char* own = layerNames[currentLayer];
    // The range check on shownLayer comes before it is used as an index into the sender's names,
    // since the number arrives as a plain message value.
    if (!pages || pages == this || pages->numLayers < 2 || std::strncmp(own, "#page", 5) != 0 ||
        !getColour(BACK_HIGHLIGHT) || shownLayer < 0 || shownLayer >= pages->numLayers) {
        return;
    }
    const char* shown = pages->layerNames[shownLayer];
    if (std::strncmp(shown, "#page", 5) != 0) {
        return;
    }
    // A button named "#page2" lights when the sender shows "#page2" and goes dark when it shows
    // "#page3". The whole name is compared, so "#page1" does not match "#page10".
    const int32_t lit = std::strncmp(own, shown, LAYER_NAME_BYTES) == 0 ? currentLayer : NO_HIGHLIGHT;
    if (lit != highlightLayer) {
        highlightLayer = lit;
        invalidate();
    }
}

// The pane acts first and then passes the message on to the base. The exception is the end of its
// own rename, which returns early.
void AM_View_Pane::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    switch (type) {
    // The sender is the control to take in, and value is its layer mask. A pane in
    // STATE_IN_SELECTED takes nothing in.
    case AM_ControlMessage::EMBED: {
        auto* adopted = dynamic_cast<AM_ViewControl*>(sender);
        if (adopted && adopted != this && !(state & STATE_IN_SELECTED)) {
            // Never adopt an ancestor: the tree would become a loop.
            bool ancestor = false;
            for (AM_Tree* c = this; c && !ancestor; c = c->getParent()) {
                ancestor = c == adopted;
            }
            if (!ancestor) {
                // Invalidated while it is still in its old place, so the area it leaves is
                // redrawn.
                adopted->invalidate();
                adopted->removeFromTree();
                addChildControl(adopted, static_cast<uint32_t>(value), false);
            }
        }
        break;
    }
    case AM_ControlMessage::TEXT_INPUT_FINISHED:
        // Compares addresses, not text: the rename edits the name buffer itself, so the pointer
        // tells whether the finished input was this pane's current layer name.
        if (data == layerNames[currentLayer]) {
            invalidate();
            return;
        }
        break;
    case AM_ControlMessage::PREFERENCES:
        if (hideOnInit) {
            // Without siblings, so setVisible hides just this pane and does not take its own
            // hideOnInit branch.
            setVisible(false, ALL_LAYERS, false);
        }
        break;
    case AM_ControlMessage::SHOW_PANE_GROUP:
        showNamedLayer(static_cast<const char*>(data), value);
        break;
    case AM_ControlMessage::REVEAL:
        revealLayerOf(dynamic_cast<AM_ViewControl*>(sender));
        break;
    case AM_ControlMessage::PANE_SHOWN:
        followPageSwitch(sender, value);
        break;
    case AM_ControlMessage::AFTER_OPEN:
        // A pane of pages tells its buttons the page it opens with, so the
        // shown page's button is lit from the first frame.
        if (const int32_t page = shownPage(); page >= 0) {
            broadcast(FLAG_CONTROL, AM_ControlMessage::PANE_SHOWN, page, nullptr);
        }
        break;
    default: break;
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

// --- input -------------------------------------------------------------------------

void AM_View_Pane::doubleClick(const float*, int32_t)
{
    // The rename opens the text input on the name itself.
    if ((state & STATE_EDIT) && viewMan) {
        beginRename();
    }
}

bool AM_View_Pane::mouseDown(const float point[2], int32_t modifiers)
{
    if (modifiers & AM_InputModifier::CONTEXT) {
        // The press is refused here and is not handed to the parent either.
        if (disableStandardMenu) {
            return false;
        }
        return showContextMenu(point, modifiers) != 0;
    }
    const char* current = layerNames[currentLayer];
    if (current[0] == '#') {
        // "#page3" asks the bridge for page 3; a name without a readable number, or with 0, asks
        // for nothing. The press then carries on below, so a page button can also be dragged or
        // pass the press to its parent.
        int32_t page = 0;
        if (std::strncmp(current, "#page", 5) == 0 && AM_PropertyLines::readWholeNumber(current + 5, page) &&
            page != 0) {
            // The "PAGE" parameter's range: a skin cannot send any number.
            page = page < 0 ? 0 : (page > MAX_PAGE ? MAX_PAGE : page);
            if (AM_View_Interface* bridge = getBridge()) {
                bridge->setPage(page);
            }
        }
    }
    if (movable) {
        dragOriginPoint[0] = point[0];
        dragOriginPoint[1] = point[1];
        copyBounds(dragOriginBounds);
        // The pressed pane becomes the last of its siblings. It is removed before the search so
        // that it cannot find itself as the last one, and since it had a next sibling, the list it
        // left is not empty.
        if (auto* up = asControl(parent); up && nextSibling) {
            removeFromTree();
            AM_Tree* last = up->getFirstChild();
            while (last && last->getNextSibling()) {
                last = last->getNextSibling();
            }
            insertIntoTree(up, asControl(last));
        }
        invalidate();
        return true;
    }
    // A press within 7 units of the top edge moves the pane one place up, one within 7 of the
    // bottom edge one place down. For y 100 and height 40, a press at 104 gives 4 and moves it up;
    // a press at 136 gives 36 - 40 = -4 and moves it down.
    if (rackMember) {
        const float fromTop = point[1] - bounds[1];
        if (fromTop < 7.0f) {
            for (AM_ViewControl* c = asControl(prevSibling); c; c = asControl(c->getPrevSibling())) {
                // Hidden siblings are passed over; otherwise a press could swap places with one
                // and seem to do nothing.
                if (c->isShown(false)) {
                    moveBefore(this, c);
                    break;
                }
            }
            return false;
        }
        if (fromTop - bounds[3] > -7.0f) {
            for (AM_ViewControl* c = asControl(nextSibling); c; c = asControl(c->getNextSibling())) {
                if (c->isShown(false)) {
                    removeFromTree();
                    // The parent is taken from c, which is still linked, because this pane has
                    // just been removed from the tree.
                    insertIntoTree(asControl(c->getParent()), c);
                    break;
                }
            }
            return false;
        }
    }
    auto* up = asControl(parent);
    // Remembers whether the parent took the press, so that mouseDrag and mouseUp are forwarded
    // only for a press it accepted.
    forwardingMouse = up ? up->mouseDown(point, modifiers) : false;
    return forwardingMouse;
}

void AM_View_Pane::mouseDrag(const float point[2])
{
    auto* up = asControl(parent);
    if (movable && up) {
        const float* outer = up->getBounds();
        // Moves in whole units from the position at the press: pressed at 10 and dragged to 25.6
        // with the pane at 100, the offset 15.6 rounds to 16 and x becomes 116.
        float x = std::floor(point[0] - dragOriginPoint[0] + 0.5f) + dragOriginBounds[0];
        float y = std::floor(point[1] - dragOriginPoint[1] + 0.5f) + dragOriginBounds[1];
        // Left and top are held first, right and bottom after, so the latter win when the pane is
        // larger than its parent: 120 wide in a parent at 0 with width 100, it is placed at -20.
        x = std::max(outer[0], x);
        y = std::max(outer[1], y);
        if (x + dragOriginBounds[2] > outer[0] + outer[2]) {
            x = outer[0] + outer[2] - dragOriginBounds[2];
        }
        if (y + dragOriginBounds[3] > outer[1] + outer[3]) {
            y = outer[1] + outer[3] - dragOriginBounds[3];
        }
        moveBy(x - bounds[0], y - bounds[1], false, false);
    }
    if (forwardingMouse && up) {
        up->mouseDrag(point);
    }
}

void AM_View_Pane::mouseUp(const float point[2])
{
    if (forwardingMouse) {
        if (auto* up = asControl(parent)) {
            up->mouseUp(point);
        }
    }
    // Cleared even when there is no parent any more, so later drags are not forwarded without a
    // new press.
    forwardingMouse = false;
}

// --- cloning -----------------------------------------------------------------------

void AM_View_Pane::cloned(AM_ViewControl* newControl)
{
    auto* copy = dynamic_cast<AM_View_Pane*>(newControl);
    if (!copy) {
        return;
    }
    copy->setLayerName(0, layerNames[0]);
    // The copy must start with one layer, so that the layer createLayer adds in round i has index
    // i and gets the matching name and background.
    for (int32_t i = 1; i < numLayers; ++i) {
        copy->createLayer();
        copy->setLayerName(i, layerNames[i]);
        // The base copied slot 0 only; the other layers' backgrounds too.
        copy->layerGraphics[i] = layerGraphics[i];
        // The copy holds its own reference to the shared graphic.
        if (layerGraphics[i]) {
            layerGraphics[i]->addReference();
        }
    }
    copy->rackMember = rackMember;
    if (collapsible) {
        copy->setCollapsible();
    }
}

// --- script lines --------------------------------------------------------------------

void AM_View_Pane::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (!key || !value) {
        return;
    }
    // Handled before the base and not passed to it. setGraphicSlot would not do here, as it writes
    // to the current layer instead of layer id.
    if (std::strcmp(key, "graphics") == 0) {
        // Straight into layer id's slot: a reload puts every background back
        // on its own layer.
        if (id < 0 || id >= MAX_LAYERS) {
            logMessage("Pane %s: graphics line for layer %d refused (layers are 0 to 31)", name, id);
            return;
        }
        AM_Graphic* g = nullptr;
        // "none" and a name the view manager does not know both leave the layer without a graphic.
        if (std::strcmp(value, "none") != 0 && viewMan) {
            g = viewMan->findGraphic(value);
            if (g) {
                g->addReference();
            }
        }
        if (id == 0) {
            graphics[0] = g;
        } else {
            layerGraphics[id] = g;
        }
        return;
    }
    AM_ViewControl::readLayoutProperty(key, id, value);
    if (std::strcmp(key, "layer") == 0) {
        if (id < 0 || id >= MAX_LAYERS) {
            logMessage("Pane %s: layer line %d refused (layers are 0 to 31)", name, id);
            return;
        }
        // A layer line creates the layers up to its id but does not reduce the count: id 4 on a
        // new pane makes 5 layers, and layers without a line keep their default names.
        if (id >= numLayers) {
            numLayers = static_cast<uint8_t>(id + 1);
        }
        char copy[LAYER_NAME_BYTES];
        if (copyUtf8Cut(copy, value)) {
            logMessage("Pane %s: layer %d name cut to %d bytes", name, id, LAYER_NAME_BYTES - 1);
        }
        // Written directly instead of through setLayerName, which would select the layer again and
        // send it to the parameter while the layout is being read.
        std::memcpy(layerNames[id], copy, sizeof copy);
        if (collapsible && id == currentLayer) {
            applyCollapse(id);
        }
        const ParamDef* p = getPortParameter(0);
        if (p && p->kind() != AM_ParamTypeMeter) {
            const float current = getPortDisplayValue(0);
            // The parameter may already point at a layer that did not exist until this line, in
            // which case selectLayer had fallen back to 0. With the value at 3, the line for layer
            // 3 selects it now.
            if (std::isfinite(current) && std::fabs(current) < 1.0e9f && static_cast<int32_t>(current) == id) {
                parameterValueChanged(0, &current);
            }
        }
    } else if (std::strcmp(key, "movable") == 0) {
        // These flags can only be switched on by a line: any value but "YES" leaves them as they
        // are, so a later "NO" does not clear one.
        movable = movable || isYes(value);
    } else if (std::strcmp(key, "hideOnInit") == 0) {
        hideOnInit = hideOnInit || isYes(value);
    } else if (std::strcmp(key, "RackMember") == 0) {
        rackMember = rackMember || isYes(value);
    } else if (std::strcmp(key, "OScache") == 0) {
        // The other way round: only "NO" has an effect, and once switched off the setting is not
        // switched on again by a further line.
        keepOffscreenCached = keepOffscreenCached && std::strcmp(value, "NO") != 0;
    } else if (std::strcmp(key, "FxOnback") == 0) {
        filtersOnBackground = filtersOnBackground && std::strcmp(value, "NO") != 0;
    } else if (std::strcmp(key, "clickThrough") == 0) {
        clickThrough = clickThrough || isYes(value);
    } else if (std::strcmp(key, "disableStandardMenu") == 0) {
        disableStandardMenu = disableStandardMenu || isYes(value);
    }
}

void AM_View_Pane::writeLayoutProperties(std::FILE* file)
{
    AM_ViewControl::writeLayoutProperties(file);
}

void AM_View_Pane::writeLayoutControl(std::FILE* file)
{
    if (!file) {
        return;
    }
    // The base writes the CONTROL line, the colour slots and layer 0's
    // graphic (slot 0); the further layers follow.
    AM_ViewControl::writeLayoutControl(file);
    // Names are written for every layer, default ones too, because readLayoutProperty restores the
    // number of layers from the highest id it meets.
    for (int32_t i = 0; i < numLayers; ++i) {
        std::fprintf(file, "\nPROPERTY control='%s' name='layer' id='%d' value='%s'", name, i, layerNames[i]);
        if (i > 0 && layerGraphics[i]) {
            std::fprintf(file, "\nPROPERTY control='%s' name='graphics' id='%d' value='%s'", name, i,
                         layerGraphics[i]->getName());
        }
    }
    const struct {
        bool set;
        const char* key;
    } flagsToWrite[] = {{movable, "movable"},
                        {hideOnInit, "hideOnInit"},
                        {rackMember, "RackMember"},
                        {clickThrough, "clickThrough"},
                        {disableStandardMenu, "disableStandardMenu"}};
    // A flag that is off gets no line, which matches the reader: it leaves a flag alone when its
    // line is absent.
    for (const auto& flag : flagsToWrite) {
        if (flag.set) {
            std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='YES'", name, flag.key);
        }
    }
}
