/*
 * Turns pointer input on an overlay into MIDI learn requests for the controls beneath it, and
 * paints the tinted layer and the learn markers over them. Hit tests go through the view tree with
 * the pane made transparent for the moment; the parameters of the control found decide whether a
 * press arms learning, opens a menu or is passed on. Forwarded input starts a countdown during
 * which the timer collects the covered controls again, and draw works from that list. Map reloads
 * come by text message or by the timer's poll, and both share lastGeneration.
 */
#include "AM_View/Controls/Midi/AM_View_MidiLearnPane.h"

#include "AM_View/AM_VisibleWalk.h"
#include "AM_View/Controls/Buttons/AM_View_Button.h"
#include "AM_View/Controls/Buttons/AM_View_ControlLink.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Context.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

const char kSlots[][32] = {"Background"};

std::mt19937& tickSource()
{
    // Constructed on first use and shared by the process, so a later seed call fixes the sequence
    // for panes created after it.
    static std::mt19937 source{std::random_device{}()};
    return source;
}

bool typeIs(const AM_ViewControl* control, const char* type)
{
    const char* name = control ? control->getTypeName() : nullptr;
    return name && std::strcmp(name, type) == 0;
}

/// The first parent (from the control's own parent up) of type "Rack".
AM_ViewControl* rackAbove(AM_ViewControl* control)
{
    for (AM_ViewControl* up = control ? asControl(control->getParent()) : nullptr; up;
         up = asControl(up->getParent())) {
        if (typeIs(up, "Rack")) {
            return up;
        }
    }
    return nullptr;
}

// Null entries are removed here, so callers may dereference what they get; a null control gives an
// empty list.
std::vector<const ParamDef*> learnPorts(AM_ViewControl* control)
{
    std::vector<const ParamDef*> ports;
    if (control) {
        control->collectLearnableParameters(ports);
        ports.erase(std::remove(ports.begin(), ports.end(), nullptr), ports.end());
    }
    return ports;
}

// Decides between learning all parameters with one press and asking by menu. The casts accept
// subclasses too, unlike the exact name test in typeIs, and a null control gives false.
bool takesEveryPort(AM_ViewControl* control)
{
    return dynamic_cast<AM_View_ControlLink*>(control) || dynamic_cast<AM_View_Button*>(control);
}

} // namespace

AM_View_MidiLearnPane::AM_View_MidiLearnPane(AM_ViewManBase* owner, const float rect[4])
    : AM_View_Pane(owner, rect)
    , plainColour(owner, "plain colour", 0x000000FF)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 1, kSlots, 1, kSlots, true);
    setOverlayLevel(LAYER);
    // With a poll at multiples of 25, the random start spreads the first poll: a start of 0 polls
    // on the 25th tick, 24 or 49 on the first, 30 on the 20th, when the count reaches 50.
    tickCounter = static_cast<int32_t>(std::uniform_int_distribution<int32_t>(0, 49)(tickSource()));
    if (viewMan) {
        // Paired with the removal in the destructor. Without the notice, coveredControls and
        // dragTarget would keep pointers to destroyed controls.
        viewMan->addControlWatcher(this);
    }
}

AM_View_MidiLearnPane::~AM_View_MidiLearnPane()
{
    if (viewMan) {
        viewMan->removeControlWatcher(this);
    }
}

AM_ViewControl* AM_View_MidiLearnPane::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_MidiLearnPane(owner, rect);
}

void AM_View_MidiLearnPane::seedTickSource(uint32_t seed)
{
    tickSource().seed(seed);
}

bool AM_View_MidiLearnPane::isLearnable(AM_ViewControl* control)
{
    return !learnPorts(control).empty();
}

bool AM_View_MidiLearnPane::isSeeThroughSelector(AM_ViewControl* control)
{
    if (!typeIs(control, "LayerSelector")) {
        return false;
    }
    PropertyEntry rows[AM_ViewControl::MAX_SLOTS] = {};
    // The reported count is clamped to the array, so the loop cannot run past rows.
    const int32_t count = std::clamp(control->getPropertyNames(rows), 0, AM_ViewControl::MAX_SLOTS);
    for (int32_t i = 0; i < count; ++i) {
        // The kind is tested before the cast because value is an untyped pointer. The switch is
        // read through it at the moment of the call; a selector without such a row counts as not
        // see-through.
        if (rows[i].kind == PropertyEntry::BOOLEAN && rows[i].value &&
            std::strcmp(rows[i].name, "throughMidiLearn") == 0) {
            return *static_cast<const bool*>(rows[i].value);
        }
    }
    return false;
}

// --- The control tree ---------------------------------------------------------

void AM_View_MidiLearnPane::controlGoing(AM_ViewControl* control)
{
    // One match drops the whole list rather than a single entry. Controls the pane holds no
    // pointer to are ignored, which spares a new collection.
    if (control == dragTarget ||
        std::find(coveredControls.begin(), coveredControls.end(), control) != coveredControls.end()) {
        forgetControls();
    }
}

void AM_View_MidiLearnPane::forgetControls()
{
    coveredControls.clear();
    dragTarget = nullptr;
    // Nothing is collected here, because the tree may still be changing; recollect leaves that to
    // the next visible tick or draw, and cacheDirty makes the next draw with a background rebuild
    // the layer.
    cacheDirty = true;
    recollect = true;
}

AM_ViewControl* AM_View_MidiLearnPane::findControlAt(const float point[2], bool flag, AM_ViewControl* best)
{
    AM_ViewControl* found = AM_View_Pane::findControlAt(point, flag, best);
    // Only a hit on the pane itself is turned into no hit; a different control found by the base
    // search is returned as it is. In the edit state the pane stays hittable even while
    // transparent.
    if (found == this && hitTransparent && !(state & STATE_EDIT)) {
        return nullptr;
    }
    return found;
}

AM_ViewControl* AM_View_MidiLearnPane::findControlBelow(const float point[2])
{
    AM_ViewControl* root = viewMan ? viewMan->getRootView() : nullptr;
    if (!root) {
        return nullptr;
    }
    // The earlier value is put back rather than false, so a caller that made the pane transparent
    // through setHitTransparent keeps its setting.
    const bool was = hitTransparent;
    hitTransparent = true;
    AM_ViewControl* found = root->findControlAt(point, false, nullptr);
    hitTransparent = was;
    // Still needed although the pane is transparent: in the edit state findControlAt can return
    // the pane itself.
    return found == this ? nullptr : found;
}

void AM_View_MidiLearnPane::collectCoveredControls()
{
    coveredControls.clear();
    recollect = false;
    AM_ViewControl* root = viewMan ? viewMan->getRootView() : nullptr;
    if (!root) {
        return;
    }
    // Controls on the pane's own level or above are left out: with LAYER at 30, the highest level
    // collected is 29.
    const int32_t most = getLayer() - 1;
    // Depth first over the root's tree, without recursion (deep trees are
    // fine); the pane's own subtree is skipped.
    std::vector<AM_Tree*> pending{root};
    while (!pending.empty()) {
        AM_Tree* node = pending.back();
        pending.pop_back();
        // The sibling is pushed before the child, so the child is popped first and the walk goes
        // deep before wide. It is also pushed before the tests below, so a hidden control loses
        // its subtree but not its siblings. The root's own siblings are not followed.
        if (node != root && node->getNextSibling()) {
            pending.push_back(node->getNextSibling());
        }
        AM_ViewControl* c = asControl(node);
        if (!c || c == this || !c->isShown(true)) {
            continue;
        }
        if (AM_Tree* child = c->getFirstChild()) {
            pending.push_back(child);
        }
        if (c != root && c->getOverlayLevel() <= most) {
            const float* b = c->getBounds();
            // Bounds are x, y, width and height: {10, 20, 100, 40} gives the centre (60, 40). A
            // control whose centre is covered by another one, even by its own child, is not
            // collected.
            const float centre[2] = {b[0] + b[2] * 0.5f, b[1] + b[3] * 0.5f};
            if (findControlBelow(centre) == c) {
                coveredControls.push_back(c);
            }
        }
    }
}

// --- Messages -------------------------------------------------------------------

void AM_View_MidiLearnPane::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // Handled here without the base class. The countdown gives five ticks of collecting and
    // redrawing, enough for markers to follow a change that arrives shortly after the message.
    if (type == AM_ControlMessage::CONTROLLERS_CHANGED) {
        refreshCountdown = SAVED_REFRESH_TICKS;
        return;
    }
    if (type == AM_ControlMessage::PREFERENCES) {
        forgetControls();
    }
    AM_View_Pane::handleMessage(sender, type, value, data);
}

void AM_View_MidiLearnPane::textMessage(const char* message, const char* argument)
{
    if (!message || std::strcmp(message, MAP_CHANGED) != 0) {
        return;
    }
    // The framework scanner counts "%d" even without digits: a text that is
    // no number is ignored here.
    char* end = nullptr;
    // Trailing text is accepted, so "12 x" reads as 12, while "x" leaves end at the start and is
    // rejected. The range test comes before the narrowing to 32 bits.
    const long read = argument ? std::strtol(argument, &end, 10) : 0;
    if (!argument || end == argument || read < INT32_MIN || read > INT32_MAX) {
        return;
    }
    const auto generation = static_cast<int32_t>(read);
    // A generation the timer's poll has already taken up ends here, without another load and
    // without cancelling a learn in progress.
    if (generation == lastGeneration) {
        return;
    }
    if (viewMan) {
        viewMan->loadMidiAssignments();
    }
    invalidate();
    lastGeneration = generation;
    if (viewMan) {
        viewMan->cancelMidiLearn();
    }
}

int32_t AM_View_MidiLearnPane::getPropertyNames(PropertyEntry* out)
{
    // The row holds the address of the field, so a value can be written without a setter; draw
    // therefore brings it into range before use.
    out[0] = makePropertyRow("clickThroughAlpha", PropertyEntry::FLOAT, &clickThroughAlpha, 0, 1, 0.2f, 0.1f);
    return 1;
}

bool AM_View_MidiLearnPane::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                              const AM_MenuEntry& entry)
{
    // An entry with tag 0 is reported as handled with no further action; other tags go to the base
    // class.
    if (entry.tag == 0) {
        return true;
    }
    return AM_View_Pane::handleMenuCommand(point, menuTag, index, entry);
}

// --- Pointer input ----------------------------------------------------------------

bool AM_View_MidiLearnPane::mouseDown(const float point[2], int32_t modifiers)
{
    // The number of learnable parameters picks the case: none forwards to a rack or see-through
    // selector or else cancels, one arms it, several arm together or open a menu. Empty space also
    // cancels.
    AM_ViewControl* below = findControlBelow(point);
    if (below) {
        const std::vector<const ParamDef*> ports = learnPorts(below);
        if (ports.empty()) {
            if ((typeIs(below, "LayerSelector") && isSeeThroughSelector(below)) || typeIs(below, "Rack")) {
                refreshCountdown = REFRESH_TICKS;
                // Cleared before the press is forwarded and set only if the control accepts it, so
                // a refused press leaves no target for later drags.
                dragTarget = nullptr;
                if (below->mouseDown(point, modifiers)) {
                    dragTarget = below;
                    return true;
                }
                return false;
            }
            if (viewMan) {
                viewMan->cancelMidiLearn();
            }
        } else if (ports.size() == 1) {
            if (viewMan) {
                viewMan->startMidiLearn(ports.front()->index);
            }
        } else if (takesEveryPort(below)) {
            if (viewMan) {
                // The first parameter starts the learn and the others join it: a link with
                // parameters 12 and 40 calls startMidiLearn(12), then addMidiLearn(40).
                viewMan->startMidiLearn(ports.front()->index);
                for (size_t i = 1; i < ports.size(); ++i) {
                    viewMan->addMidiLearn(ports[i]->index);
                }
            }
        } else {
            if (viewMan) {
                // The menu is opened first, then filled by the control, then run. This branch
                // returns false and skips the base class's press handling.
                viewMan->openMenu(below, point, 0);
                below->buildMidiLearnMenu(0);
                viewMan->runMenu(0, 0);
            }
            invalidate();
            return false;
        }
    } else if (viewMan) {
        viewMan->cancelMidiLearn();
    }
    invalidate();
    return AM_View_Pane::mouseDown(point, modifiers);
}

void AM_View_MidiLearnPane::doubleClick(const float point[2], int32_t modifiers)
{
    (void)modifiers;
    AM_ViewControl* below = findControlBelow(point);
    const std::vector<const ParamDef*> ports = learnPorts(below);
    if (ports.empty() || !viewMan) {
        return;
    }
    // A control with several parameters that is neither a link nor a button loses no assignment
    // here, since the double-click does not say which parameter is meant. The learn is still
    // cancelled below, as a press on the control may have armed it.
    if (ports.size() == 1) {
        viewMan->midiUnlearn(ports.front()->index);
    } else if (takesEveryPort(below)) {
        for (const ParamDef* p : ports) {
            viewMan->midiUnlearn(p->index);
        }
    }
    viewMan->cancelMidiLearn();
    invalidate();
}

void AM_View_MidiLearnPane::mouseDrag(const float point[2])
{
    if (!dragTarget) {
        return;
    }
    dragTarget->mouseDrag(point);
    invalidate();
    refreshCountdown = REFRESH_TICKS;
}

void AM_View_MidiLearnPane::mouseUp(const float point[2])
{
    // The control that took the press hears its release too, or a rack or
    // selector stayed pressed; then it is forgotten.
    AM_ViewControl* target = dragTarget;
    // Cleared before the call, so code reached from the target's mouseUp already finds no drag in
    // progress.
    dragTarget = nullptr;
    if (target) {
        target->mouseUp(point);
        refreshCountdown = REFRESH_TICKS;
        invalidate();
    }
}

void AM_View_MidiLearnPane::mouseWheel(float step, int32_t modifiers)
{
    // The wheel call brings no position, so the pane's centre stands in for it and selects the
    // rack to scroll.
    const float centre[2] = {bounds[0] + bounds[2] * 0.5f, bounds[1] + bounds[3] * 0.5f};
    AM_ViewControl* rack = rackAbove(findControlBelow(centre));
    if (!rack) {
        return;
    }
    rack->mouseWheel(step, modifiers);
    if (viewMan) {
        // Set after the rack has handled the step, so the pane is the last to claim the wheel
        // focus from here.
        viewMan->setWheelFocus(this);
    }
    invalidate();
    refreshCountdown = REFRESH_TICKS;
}

// --- Ticks and visibility -----------------------------------------------------------

void AM_View_MidiLearnPane::onTimer()
{
    AM_View_Pane::onTimer();
    // Forwarded input can move or switch controls for some ticks afterwards, so the list is
    // collected on each tick of the countdown: 30 ticks after the last press, drag, release or
    // wheel step. This branch does not ask for visibility; the other one does.
    if (refreshCountdown > 0) {
        --refreshCountdown;
        collectCoveredControls();
        invalidate();
    } else if (recollect && visible) {
        collectCoveredControls();
        invalidate();
    }
    ++tickCounter;
    if (tickCounter % POLL_TICKS == 0) {
        // Resetting at each multiple keeps the counter below 25 after the first poll, so it cannot
        // overflow.
        tickCounter = 0;
        if (visible) {
            const auto generation = static_cast<int32_t>(AM_MIDIAssign::getGeneration());
            // Catches changes for which no message arrived. Unlike textMessage, this path leaves a
            // learn in progress alone.
            if (generation != lastGeneration) {
                if (viewMan) {
                    viewMan->loadMidiAssignments();
                }
                invalidate();
                lastGeneration = generation;
            }
        }
    }
}

void AM_View_MidiLearnPane::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    keepVisibleWalkNested(this);
    // The overlay lies over every page: a page picked through it (its parent
    // pane showing another layer) must not close it, nor the learn armed on
    // the new page. Only the load's first pass hides it (it opens hidden),
    // and a parent that hides takes it along.
    if (!withSiblings) {
        // A direct call before the first pass with siblings leaves userOpen false, even when it
        // shows the pane. After that pass, userOpen follows the direct calls.
        userOpen = layersPassed && visibleNow;
    } else {
        layersPassed = true;
        auto* up = dynamic_cast<AM_ViewControl*>(getParent());
        if (userOpen && isShown(false) && up && up->isShown(false)) {
            // Skipping the base call would also end the walk at this pane, so it is continued from
            // the next sibling. The early return keeps the cancelMidiLearn below from dropping a
            // learn that is armed.
            continueVisibleWalk(this, dynamic_cast<AM_ViewControl*>(getNextSibling()), visibleNow, layers);
            return;
        }
    }
    AM_View_Pane::setVisible(visibleNow, layers, withSiblings);
    invalidate();
    if (viewMan) {
        // The same memory bytes go to the call for showing and the call for hiding, so they must
        // outlive both and belong to the pane.
        viewMan->closeOverlayPanes(overlayMemory, visibleNow);
    }
    if (visibleNow) {
        collectCoveredControls();
    }
    if (viewMan) {
        viewMan->cancelMidiLearn();
    }
}

// --- Drawing -------------------------------------------------------------------------

std::vector<float> AM_View_MidiLearnPane::seeThroughRects() const
{
    std::vector<float> rects;
    for (AM_ViewControl* c : coveredControls) {
        if (!isLearnable(c) && isSeeThroughSelector(c)) {
            const float* b = c->getBounds();
            // Four floats per selector, relative to the pane because the offscreen layer starts at
            // 0, 0: with the pane at (100, 0), a selector {120, 50, 40, 20} becomes {20, 50, 40,
            // 20}.
            rects.insert(rects.end(), {b[0] - bounds[0], b[1] - bounds[1], b[2], b[3]});
        }
    }
    return rects;
}

// Expects cachedHoles to be set by the caller. Without a layer context nothing is cached and the
// next draw tries again; without a mask context the layer stays whole, with no holes.
void AM_View_MidiLearnPane::rebuildLayer(const AM_Colour* background)
{
    ++layerRebuilds;
    mask.reset();
    layer.reset();
    cachedArea = static_cast<int32_t>(bounds[2] * bounds[3]);
    cachedAlpha = clickThroughAlpha;
    if (!viewMan) {
        return;
    }
    const float area[4] = {0.0f, 0.0f, bounds[2], bounds[3]};
    layer.reset(viewMan->createOffscreenContext(area));
    mask.reset(viewMan->createOffscreenContext(area));
    if (!layer) {
        return;
    }
    const Rect whole{0.0f, 0.0f, bounds[2], bounds[3]};
    layer->setColour(background);
    layer->fillRect(whole);
    // The mask is white where the background stays and grey in the holes, and the grey becomes the
    // alpha. At clickThroughAlpha 0.5 the grey is 0.5 * 255 + 0.5 = 128, so a hole keeps about
    // half the background's opacity. At 1 the holes would not show and the mask is skipped.
    if (clickThroughAlpha < 1.0f && mask) {
        if (const AM_Colour* white = viewMan->findColour("white")) {
            mask->setColour(white);
        } else {
            mask->setColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        }
        mask->fillRect(whole);
        const float a = std::clamp(clickThroughAlpha, 0.0f, 1.0f);
        plainColour.setRGBA8(static_cast<int32_t>(a * 255.0f + 0.5f), static_cast<int32_t>(a * 255.0f + 0.5f),
                             static_cast<int32_t>(a * 255.0f + 0.5f), 255);
        mask->setColour(&plainColour);
        for (size_t i = 0; i + 3 < cachedHoles.size(); i += 4) {
            mask->fillRect(Rect{cachedHoles[i], cachedHoles[i + 1], cachedHoles[i + 2], cachedHoles[i + 3]});
        }
        mask->greyToAlpha();
        mask->smearGraded(0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f);
        layer->applyMask(*mask, false, 1.0f);
    }
}

void AM_View_MidiLearnPane::draw(AM_Context& ctx)
{
    if (recollect && visible) {
        collectCoveredControls();
    }
    // A script may give any number: the opacity stays a share.
    clickThroughAlpha = std::isfinite(clickThroughAlpha) ? std::clamp(clickThroughAlpha, 0.0f, 1.0f) : 0.5f;
    const AM_Colour* background = colours.empty() ? nullptr : colours[0];
    if (background) {
        std::vector<float> holes = clickThroughAlpha < 1.0f ? seeThroughRects() : std::vector<float>{};
        const int32_t area = static_cast<int32_t>(bounds[2] * bounds[3]);
        const float scale = ctx.getScale();
        if (cacheDirty || !layer || area != cachedArea || clickThroughAlpha != cachedAlpha || scale != cachedScale ||
            holes != cachedHoles) {
            // Stored before the rebuild, which reads the holes from the member.
            cachedHoles = std::move(holes);
            cachedScale = scale;
            rebuildLayer(background);
        }
        cacheDirty = false;
        if (layer) {
            layer->paintInto(ctx, Rect{bounds[0], bounds[1], bounds[2], bounds[3]}, 0);
        }
    }
    // Markers are drawn after the layer, so the background does not cover them, and also when
    // there is no background colour.
    for (AM_ViewControl* c : coveredControls) {
        if (!isLearnable(c)) {
            continue;
        }
        if (AM_ViewControl* rack = rackAbove(c)) {
            const float* r = rack->getBounds();
            // The clip keeps the marker of a control that reaches past its rack inside the rack's
            // rectangle. Push and pop must stay paired, or the clip would carry over to the next
            // marker.
            ctx.pushClip();
            ctx.intersectClipRect(Rect{r[0], r[1], r[2], r[3]});
            c->drawMidiAssignFrame(ctx);
            ctx.popClip();
        } else {
            c->drawMidiAssignFrame(ctx);
        }
    }
}
