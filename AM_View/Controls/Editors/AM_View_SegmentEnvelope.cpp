// The segment envelope: creation, ports and the block, usage profiles, the
// shape listeners, the magnifier link and the GUI-script lines.

#include "AM_View/Controls/Editors/AM_View_SegmentEnvelope.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

const int32_t kEnvelopeTypes[] = {AM_ParamTypeData};
const int32_t kShapeTypes[] = {AM_ParamTypeInteger};
const PortDefinition kPorts[] = {{0, "Envelope", 1, kEnvelopeTypes}};
// The slot number doubles as the shape number: slot 0 is Saw, 1 Square, 2 Triangle.
// updateShapeListeners compares a slot with the stored shape and listenedValueChanged stores the
// slot as the shape, so reordering these entries would change what each linked button sets.
const PortDefinition kListeners[] = {
    {0, "Saw Shape", 1, kShapeTypes}, {1, "Square Shape", 1, kShapeTypes}, {2, "Triangle Shape", 1, kShapeTypes}};
const char kColourNames[][32] = {"Background", "Border", "SeglineLeft", "SeglineRight", "Line",
                                 "LineSelected", "Fill",    "Tool",        "ToolSelected"};
const char kGraphicNames[][32] = {"Background"};
static_assert(std::size(kColourNames) == AM_View_SegmentEnvelope::COLOUR_COUNT);

// The choice texts of "usage profile", ended by an empty text.
const char kUsageProfileNames[6][32] = {"select only", "level+select", "hover tools", "mouse all", "mouse+menu", ""};

// These two follow fillRows by hand: six rows, with "tool size" fourth and so at index 3. Adding
// or moving a row there needs the same change here, or writeLayoutProperties overruns its arrays
// or gives the start value to another row.
constexpr int32_t kRowCount = 6;
constexpr int32_t kToolSizeRow = 3;
// Must equal the initial value of the toolSize member, since the writer treats it as what a fresh
// control holds before any script line is read.
constexpr float kToolSizeStart = 10.0f;
constexpr float kToolSizeDefault = 80.0f;

// Null reads as 0, which listenedValueChanged takes as "switched off". The bytes are copied
// because the pointer carries no promise of type or alignment.
float floatAt(const void* value)
{
    float number = 0.0f;
    if (value) {
        std::memcpy(&number, value, sizeof number);
    }
    return number;
}

} // namespace

AM_View_SegmentEnvelope::AM_View_SegmentEnvelope(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    fillCreationBlock();
    registerColourGraphicSlots(0, 1, kPorts, 3, kListeners, COLOUR_COUNT, kColourNames, 1, kGraphicNames, false);
}

AM_View_SegmentEnvelope::~AM_View_SegmentEnvelope()
{
    // The other side of each link forgets this control; a magnifier falls
    // back to its own block by itself (block() follows live links only).
    if (magnifier && magnifier->source == this) {
        magnifier->source = nullptr;
    }
    if (source && source->magnifier == this) {
        source->magnifier = nullptr;
    }
    magnifier = nullptr;
    source = nullptr;
}

AM_ViewControl* AM_View_SegmentEnvelope::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_SegmentEnvelope(owner, rect);
}

void AM_View_SegmentEnvelope::fillCreationBlock()
{
    for (int32_t i = 0; i < STEPS; ++i) {
        ownData.shape[i] = 0;
        ownData.segmentStart[i] = i % 4 == 0 ? 1 : 0;
        // Runs from -1 at step 0 to 0.9375 at step 31. As a segment uses its start step's entry,
        // the eight segments bend by -1, -0.75, -0.5 and so on up to 0.75 at step 28.
        ownData.curve[i] = -1.0f + static_cast<float>(i) / 16.0f;
        ownData.endLevel[i] = 0.0f;
        ownData.startLevel[i] = 1.0f;
        ownData.repeats[i] = 1.0f;
    }
}

AM_View_SegmentEnvelope::Data& AM_View_SegmentEnvelope::block()
{
    // Dropping const is valid here: this overload runs on a modifiable control, and the source
    // links are non-const pointers, so the block reached is never a const object.
    return const_cast<Data&>(static_cast<const AM_View_SegmentEnvelope*>(this)->block());
}

const AM_View_SegmentEnvelope::Data& AM_View_SegmentEnvelope::block() const
{
    const AM_View_SegmentEnvelope* at = this;
    // A magnifier of a magnifier takes two rounds: depth 0 moves to its source, depth 1 to the
    // source's source, whose null link ends the walk. A chain of 32 links still reaches its root;
    // the check fires only when a 33rd link would be followed.
    for (int32_t depth = 0; at->source; ++depth) {
        if (depth >= MAX_LINK_DEPTH) {
            return ownData; // a loop of links: nobody's block is the root
        }
        at = at->source;
    }
    return at->ownData;
}

// --- Properties ----------------------------------------------------------------------

int32_t AM_View_SegmentEnvelope::fillRows(PropertyEntry* out, int32_t& profile, float& width, float& height,
                                          float& tool, float& inset, float& clip)
{
    using K = PropertyEntry;
    int32_t n = 0;
    // The rows are given the addresses of the referenced fields, so whatever the caller passes
    // must outlive its use of the rows.
    out[n++] = makePropertyRow("usage profile", K::INTEGER, &profile, 0, 4, 2, 1, kUsageProfileNames);
    out[n++] = makePropertyRow("handle width", K::FLOAT, &width, 8, 100, 20, 1);
    out[n++] = makePropertyRow("handle height", K::FLOAT, &height, 4, 100, 10, 1);
    out[n++] = makePropertyRow("tool size", K::FLOAT, &tool, 10, 100, kToolSizeDefault, 1);
    out[n++] = makePropertyRow("magnify inset", K::FLOAT, &inset, 0, 200, 40, 1);
    out[n++] = makePropertyRow("hexagonClip", K::FLOAT, &clip, 0, 50, 0, 0.1f);
    return n;
}

int32_t AM_View_SegmentEnvelope::getPropertyNames(PropertyEntry* out)
{
    // The base appends behind these rows, so the caller's table needs room for six entries plus
    // the base's own.
    const int32_t n = fillRows(out, usageProfile, handleWidth, handleHeight, toolSize, magnifyInset, hexagonClip);
    return n + AM_ViewControl::getPropertyNames(out + n);
}

AM_View_SegmentEnvelope::Features AM_View_SegmentEnvelope::featuresOf(int32_t profile)
{
    Features f;
    switch (profile) {
    case SELECT_ONLY: f.hoverHighlights = true; break;
    case LEVEL_SELECT:
        f.hoverHighlights = true;
        f.showHandles = true;
        f.handleDragFollows = true;
        break;
    case HOVER_TOOLS:
        f.showHandles = true;
        f.showTools = true;
        f.handleDragFollows = true;
        break;
    case MOUSE_ALL:
        f.showHandles = true;
        f.clickDragsCurve = true;
        f.rightDragRepeats = true;
        f.wheelChangesShape = true;
        break;
    case MOUSE_MENU:
        f.showHandles = true;
        f.clickDragsCurve = true;
        f.rightClickShapeMenu = true;
        f.wheelChangesRepeats = true;
        break;
    default: break;
    }
    return f;
}

void AM_View_SegmentEnvelope::applyUsageProfile()
{
    // Without this range test an unknown number would reach the default case of featuresOf and
    // turn every switch off instead of keeping the current set.
    if (usageProfile >= SELECT_ONLY && usageProfile <= MOUSE_MENU) {
        features = featuresOf(usageProfile);
    }
}

// --- Ports and the block ---------------------------------------------------------------

void AM_View_SegmentEnvelope::connectParameter(int32_t port, const ParamDef* p)
{
    // The block is copied whole from the bridge's copy of the parameter,
    // which holds the parameter's maximum bytes: a shorter block would be
    // read past its end.
    if (port == 0 && p && p->type == AM_ParamTypeData && !(p->maximum >= static_cast<float>(BLOCK_BYTES))) {
        // The test is written as a negated "at least", so a NaN maximum is refused as well; a
        // plain "less than" would let it through.
        logMessage("%sSegmentEnvelope '%s': parameter %s holds %.0f bytes, an envelope needs %d; not connected",
                   AM_PropertyLines::positionPrefix(getScriptPosition()), name, p->longNameView(),
                   static_cast<double>(p->maximum), BLOCK_BYTES);
        return;
    }
    AM_ViewControl::connectParameter(port, p);
}

void AM_View_SegmentEnvelope::parameterValueChanged(int32_t port, const void* value)
{
    if (port == 0) {
        Data& target = block();
        // sendBlock hands out the block's own address, and memcpy must not be given the same
        // memory as source and target; if that address arrives here the data is already in place.
        if (value && value != &target) {
            std::memcpy(&target, value, sizeof target);
        }
        AM_ViewControl::parameterValueChanged(port, value);
        invalidate();
    }
    // A new block may hold another shape for the selected step, so the buttons are set after the
    // copy.
    updateShapeListeners();
}

void AM_View_SegmentEnvelope::sendBlock()
{
    // With no parameter bound, an edit still stands in the block and is redrawn; it is just not
    // sent.
    if (getPortParameter(0)) {
        setPortValue(0, &block());
    }
}

void AM_View_SegmentEnvelope::redrawLinked()
{
    invalidate();
    if (source) {
        source->invalidate();
    }
    if (magnifier) {
        magnifier->invalidate();
    }
}

void AM_View_SegmentEnvelope::blockEdited()
{
    sendBlock();
    redrawLinked();
}

// --- Shape listeners --------------------------------------------------------------------

void AM_View_SegmentEnvelope::updateShapeListeners()
{
    updatingListeners = true;
    // -1 matches no slot, so without a selection all three controls receive 0.
    int32_t shape = -1;
    if (selectedSegment >= 0 && selectedSegment < STEPS) {
        shape = block().shape[selectedSegment];
    }
    for (int32_t k = 0; k < 3 && k < getNumListeners(); ++k) {
        PortRecord* linked = listeners[static_cast<size_t>(k)];
        AM_ViewControl* other = linked ? linked->owner : nullptr;
        // A listener linked to this control's own port must be skipped: the call below would come
        // back through parameterValueChanged into this method and never end.
        if (!other || other == this) {
            continue;
        }
        // Shape 1 sends 0, 1, 0. A stored shape outside 0..2 sends 0 to all three, although it is
        // drawn as a Saw.
        const float shown = shape == k ? 1.0f : 0.0f;
        // The linked control numbers its ports itself, so the number is looked up from the record
        // and not taken from k.
        other->parameterValueChanged(other->portNumberOf(linked), &shown);
    }
    updatingListeners = false;
}

void AM_View_SegmentEnvelope::listenedValueChanged(int32_t slot, const void* value)
{
    if (updatingListeners) {
        return; // the linked controls telling us what we just showed them
    }
    if (slot >= 0 && slot < 3 && floatAt(value) != 0.0f && selectedSegment >= 0 && selectedSegment < STEPS) {
        // The undo record is created while the block still holds the old shape; the write has to
        // stay below it. Without a parameter or view manager the shape changes with no record.
        if (const ParamDef* p = getPortParameter(0); p && viewMan) {
            viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
        }
        block().shape[selectedSegment] = slot;
        blockEdited();
    }
    // Also needed when nothing was stored: switching off the button of the current shape sends 0,
    // the branch above is skipped, and this call lights that button again.
    updateShapeListeners();
}

void AM_View_SegmentEnvelope::selectSegment(int32_t step)
{
    selectedSegment = step >= 0 && step < STEPS ? step : -1;
    updateShapeListeners();
    invalidate();
}

// --- The magnifier link -------------------------------------------------------------------

bool AM_View_SegmentEnvelope::linkMagnifier(AM_View_SegmentEnvelope* from, AM_View_SegmentEnvelope* to)
{
    if (!from) {
        return false;
    }
    if (to == from) {
        logMessage("SegmentEnvelope '%s' cannot magnify itself", from->name);
        return false;
    }
    // A ring of magnifiers would have no block to show.
    int32_t depth = 0;
    // If B magnifies A, a request to make A the magnifier of B climbs from B to its source A,
    // finds the candidate and refuses. A null candidate skips the walk, since unlinking cannot
    // close a ring. The depth limit ends the walk even if the links already form one.
    for (const AM_View_SegmentEnvelope* up = from->source; to && up && depth < MAX_LINK_DEPTH;
         up = up->source, ++depth) {
        if (up == to) {
            logMessage("SegmentEnvelope '%s' cannot be the magnifier of '%s', which it magnifies", to->name,
                       from->name);
            return false;
        }
    }
    // The old magnifier is released only if it still points back here. It then shows its own
    // block, hence the redraw.
    if (from->magnifier && from->magnifier != to && from->magnifier->source == from) {
        from->magnifier->source = nullptr;
        from->magnifier->invalidate();
    }
    from->magnifier = to;
    if (to) {
        // A magnifier has one source, so its previous source must let go; otherwise that control
        // would keep a one-sided link and go on redrawing and steering a view of another block.
        if (to->source && to->source != from && to->source->magnifier == to) {
            to->source->magnifier = nullptr;
        }
        to->source = from;
    }
    return true;
}

void AM_View_SegmentEnvelope::attachMagnifier(AM_View_SegmentEnvelope* shown, AM_View_SegmentEnvelope* from,
                                              int32_t step)
{
    if (!shown) {
        return;
    }
    // Linking is skipped when the pair is already joined, which is the usual case while scrubbing.
    // A null source keeps the present link and only changes the step; a refused link leaves the
    // magnifier's segment as it was.
    if (from && shown->source != from && !linkMagnifier(from, shown)) {
        return;
    }
    shown->magnifiedSegment = step >= 0 && step < STEPS ? step : -1;
    // The selection follows the magnified step, so the shape listeners set below report the
    // segment on view.
    shown->selectedSegment = shown->magnifiedSegment;
    if (shown->magnifiedSegment >= 0) {
        shown->redisplay();
        shown->invalidate();
        shown->updateShapeListeners();
    }
}

void AM_View_SegmentEnvelope::showInMagnifier(int32_t step)
{
    if (!magnifier) {
        return;
    }
    selectedSegment = step;
    hoveredSegment = -1;
    attachMagnifier(magnifier, this, step);
    updateShapeListeners();
    invalidate();
}

// --- GUI script ---------------------------------------------------------------------------

void AM_View_SegmentEnvelope::writeLayoutProperties(std::FILE* file)
{
    AM_ViewControl::writeLayoutProperties(file);
    if (!file) {
        return;
    }
    // "tool size" starts at 10 while its table default is 80: the base
    // leaves out an 80, which would read back as 10.
    PropertyEntry rows[kRowCount];
    // The rows refer to these locals, which therefore have to stay in scope until the writer call
    // below is done.
    int32_t profile = usageProfile;
    float width = handleWidth;
    float height = handleHeight;
    float tool = toolSize;
    float inset = magnifyInset;
    float clip = hexagonClip;
    fillRows(rows, profile, width, height, tool, inset, clip);
    float starts[kRowCount];
    // Only the tool size row gets a start value; the other five keep NaN, which compares equal to
    // no number.
    std::fill(std::begin(starts), std::end(starts), std::numeric_limits<float>::quiet_NaN());
    starts[kToolSizeRow] = kToolSizeStart;
    AM_PropertyLines::writeRowsAtTableDefault(file, "PROPERTY", "control", scriptName(name).c_str(), 0, rows, starts,
                                              kRowCount);
    // Only the source's side of the link is written; reading it back restores both sides through
    // linkMagnifier.
    if (magnifier) {
        std::fprintf(file, "\nPROPERTY control='%s' name='magnifier' id='%d' value='%s'", scriptName(name).c_str(), 0,
                     scriptName(magnifier->getName()).c_str());
    }
}

void AM_View_SegmentEnvelope::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (key && value && std::strcmp(key, "magnifier") == 0) {
        AM_GuiObject* start = nullptr;
        if (viewMan) {
            start = viewMan->getRootView() ? viewMan->getRootView() : viewMan->getFirstTopControl();
        }
        // The name is looked up at the moment the line is read. A control that does not exist yet
        // is not found, and the line goes on to the base.
        AM_GuiObject* found = start ? AM_GuiObject::findChildByName(start, value) : nullptr;
        if (found) {
            auto* envelope = dynamic_cast<AM_View_SegmentEnvelope*>(found);
            if (!envelope) {
                logMessage("%sSegmentEnvelope '%s': magnifier '%s' is no SegmentEnvelope",
                           AM_PropertyLines::positionPrefix(getScriptPosition()), name, value);
                // Naming a control of another type also removes a magnifier linked earlier.
                linkMagnifier(this, nullptr);
            } else if (linkMagnifier(this, envelope)) {
                // On a control that is no magnifier itself the step is normally -1, so the new
                // magnifier starts without a segment. A refused link still counts as handled and
                // does not reach the base.
                attachMagnifier(envelope, this, magnifiedSegment);
            }
            return;
        }
    }
    AM_ViewControl::readLayoutProperty(key, id, value);
    if (key) {
        // Has to follow the base call, which takes in the value that is then held to its row's
        // range.
        holdPropertyRow(key, "SegmentEnvelope");
    }
}
