// The modulation assigner: its source, the drag beam and the drop, the
// announcement of its assignments, the timer's watch over them, the menus,
// the drawing and its GUI-script lines.

#include "AM_View/Controls/Modulation/AM_View_ModAssigner.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_ModSources.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

// Lets the user drag a beam from a modulation source onto a control, and shows which parameters
// that source already modulates. A press starts the drag and announces the assignments, each move
// looks for a control that accepts the source, and the release either hands the source to that
// control or writes a matrix slot. Announcing is a broadcast that makes other assigners stop
// showing; while this one is shown, its timer watches the matrix and announces again on a change.
// The source is kept by name and resolved to a number when needed, so code that uses sourceNumber
// has to call resolveSourceNumber first.
const char kColourSlots[AM_View_ModAssigner::COLOUR_COUNT][32] = {"ModAssignerBackground", "Text", "Text Hilite",
                                                                  "ModColour", "BeamHighlight"};
// draw() picks graphics by the class's index constants, so the order of these names has to agree
// with them.
const char kGraphicSlots[AM_View_ModAssigner::GRAPHIC_COUNT][32] = {"Background", "Foreground", "Highlight"};
/// This unit's own names of the hover handle's places.
const char kMouseOverAlignNames[4][32] = {"left", "center", "right", ""};

/// Whether a text may stand between the quotes of a GUI-script line.
bool isScriptText(const char* text)
{
    // writeLayoutControl puts the value between single quotes on one line, so a quote or a line
    // break inside it would end the value early.
    return !std::strpbrk(text, "'\t\n\r");
}

// Longer text is cut to TEXT_ROOM - 1 characters and the result is terminated in every case; null
// gives an empty text.
void copyText(char (&to)[AM_View_ModAssigner::TEXT_ROOM], const char* from)
{
    const size_t length = from ? strnlen(from, sizeof to - 1) : 0;
    std::memcpy(to, from ? from : "", length);
    to[length] = '\0';
}

// Grows rectangle a to cover b as well, both as left, top, width and height. The four edges are
// worked out before a is written, since a is input and output at once. {0, 0, 10, 10} with {5, 5,
// 10, 10} gives {0, 0, 15, 15}.
void unite(float a[4], const float b[4])
{
    const float left = std::min(a[0], b[0]);
    const float top = std::min(a[1], b[1]);
    const float right = std::max(a[0] + a[2], b[0] + b[2]);
    const float bottom = std::max(a[1] + a[3], b[1] + b[3]);
    a[0] = left;
    a[1] = top;
    a[2] = right - left;
    a[3] = bottom - top;
}

} // namespace

// --- Creation ------------------------------------------------------------------------

AM_View_ModAssigner::AM_View_ModAssigner(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, COLOUR_COUNT, kColourSlots, GRAPHIC_COUNT, kGraphicSlots,
                               true);
    // Text falls back to black when the slot got no colour at registration; draw() has a further
    // default should black be missing too.
    if (!getColour(TEXT_COLOUR) && viewMan) {
        setColourSlot(viewMan->findColour("black"), TEXT_COLOUR);
    }
    if (viewMan) {
        viewMan->addControlWatcher(this);
    }
}

AM_View_ModAssigner::~AM_View_ModAssigner()
{
    if (viewMan) {
        // An assigner destroyed in the middle of a drag is still registered as an overlay pane,
        // and the view manager would go on using it after its end.
        if (dragging) {
            viewMan->closeOverlayPanes(paneState, false);
            viewMan->removeOverlayPane(this);
        }
        viewMan->removeControlWatcher(this);
    }
    // The clients keep this assigner for their colours: they forget it now.
    if (getHost()) {
        AM_Object::broadcast(0, AM_ControlMessage::FORGET_CONTROL, 0, nullptr);
    }
}

AM_ViewControl* AM_View_ModAssigner::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_ModAssigner(owner, rect);
}

int32_t AM_View_ModAssigner::getPropertyNames(PropertyEntry* out)
{
    // A call with null asks for the number of rows, so both returns have to agree with the rows
    // filled below. The rows point at this object's fields and are valid as long as it lives.
    if (!out) {
        return 7;
    }
    using E = PropertyEntry;
    out[0] = makePropertyRow("FontSize", E::FLOAT, &fontSize, 7, 100, 9, 1);
    out[1] = makePropertyRow("FontVOffset", E::FLOAT, &fontVOffset, -20, 20, -2, 1);
    out[2] = makePropertyRow("FontAlignment", E::INTEGER, &fontAlignment, 0, 2, 1, 1, HORIZONTAL_NAMES);
    out[3] = makePropertyRow("FontVAlignment", E::INTEGER, &fontVAlignment, 0, 2, 1, 1, VERTICAL_NAMES);
    out[4] = makePropertyRow("Display Text", E::TEXT, displayText, 0, TEXT_ROOM, TEXT_ROOM, 1);
    out[4].capacity = TEXT_ROOM;
    out[5] = makePropertyRow("mouseOverAlign", E::INTEGER, &mouseOverAlign, 0, 2, 1, 1, kMouseOverAlignNames);
    out[6] = makePropertyRow("showMatrix", E::BOOLEAN, &showMatrix, 0, 1, 1, 1);
    return 7;
}

// --- Source and colours --------------------------------------------------------------

void AM_View_ModAssigner::setModSource(const char* text)
{
    copyText(modSource, text);
    // Forgets the number of the former name, so that the next resolveSourceNumber looks the new
    // one up.
    sourceNumber = -1;
}

// A number of 1 or more is kept, while 0 is looked up again on the next call, so a name the bridge
// does not know yet can resolve later. A negative result of the search becomes 0, which stands for
// unresolved here.
int32_t AM_View_ModAssigner::resolveSourceNumber()
{
    if (sourceNumber < 1) {
        sourceNumber = 0;
        if (AM_View_Interface* bridge = getBridge()) {
            sourceNumber = std::max(0, AM_ModSources::find(*bridge, modSource));
        }
    }
    return sourceNumber;
}

const AM_Colour* AM_View_ModAssigner::slotColour(int32_t slot) const
{
    return getColour(slot);
}

// Gives the slot's own colour with no fallback, so it may be null where beamColour and
// highlightColour would still find one.
const AM_Colour* AM_View_ModAssigner::getBeamColour(int32_t which) const
{
    return slotColour(which == 0 ? MOD_COLOUR : BEAM_HIGHLIGHT);
}

const AM_Colour* AM_View_ModAssigner::beamColour() const
{
    if (const AM_Colour* c = slotColour(MOD_COLOUR)) {
        return c;
    }
    if (!viewMan) {
        return nullptr;
    }
    const AM_Colour* over = viewMan->findColour("ModMatrixBeamOver");
    return over ? over : viewMan->findColour("orange");
}

// Falls back from the highlight slot to the modulation colour, then to the view manager's named
// colours. With just the modulation colour set, beam and highlight look the same.
const AM_Colour* AM_View_ModAssigner::highlightColour() const
{
    if (const AM_Colour* c = slotColour(BEAM_HIGHLIGHT)) {
        return c;
    }
    if (const AM_Colour* c = slotColour(MOD_COLOUR)) {
        return c;
    }
    if (!viewMan) {
        return nullptr;
    }
    const AM_Colour* over = viewMan->findColour("ModMatrixBeamOver");
    return over ? over : viewMan->findColour("white");
}

// --- Clients ---------------------------------------------------------------------------

void AM_View_ModAssigner::addClient(AM_View_ModClient* client)
{
    // Clients beyond MAX_CLIENTS are dropped without notice. Duplicates are not looked for;
    // publishAssignments empties the list before each announcement, which keeps it from growing.
    if (client && static_cast<int32_t>(clients.size()) < MAX_CLIENTS) {
        clients.push_back(client);
    }
}

void AM_View_ModAssigner::controlGoing(AM_ViewControl* control)
{
    // Clients and the drop target are plain pointers, so a control that goes away has to be taken
    // out of both. Each client is converted to AM_ViewControl before the comparison so that both
    // sides are of one type.
    clients.erase(std::remove_if(clients.begin(), clients.end(),
                                 [control](AM_View_ModClient* c) { return static_cast<AM_ViewControl*>(c) == control; }),
                  clients.end());
    // With the target gone in the middle of a drag, mouseUp finds none and applies nothing unless
    // a later move sets a new one.
    if (target == control) {
        target = nullptr;
        acceptsSelector = false;
        acceptsDestination = false;
    }
}

// --- Announcing ------------------------------------------------------------------------

void AM_View_ModAssigner::publishAssignments()
{
    // The old clients go first, so that those joining through addClient are not mixed with the
    // ones from the last announcement.
    clients.clear();
    // Shown before the announcement, so a table that hears it follows this source.
    shown = true;
    // A value of -1 withdraws what was shown before; other assigners take it as the sign to stop
    // showing. It has to come before the assignments below.
    AM_Object::broadcast(FLAG_CONTROL, AM_ControlMessage::MOD_ASSIGNMENT, -1, nullptr);
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return;
    }
    for (const ModMatrixSlot& slot : listModMatrixSlots(*bridge).slots) {
        const int32_t d1 = modMatrixValue(*bridge, appendIndexToName(slot, "Dest", 0));
        const int32_t d2 = modMatrixValue(*bridge, appendIndexToName(slot, "Dest", 1));
        if (d1 <= 0 && d2 <= 0) {
            continue;
        }
        const int32_t source =
            modMatrixValue(*bridge, bridge->findParameterIndex(slot.moduleName.c_str(), "Source"));
        if (source != resolveSourceNumber()) {
            continue;
        }
        if (d1 > 0) {
            // The value carries the index of the modulated parameter and the data its depth
            // parameter. With Dest1 at 40 and Dest2 at 0, a slot of this source sends one message:
            // 40 with "Depth1".
            AM_Object::broadcast(FLAG_CONTROL, AM_ControlMessage::MOD_ASSIGNMENT, d1,
                                 const_cast<ParamDef*>(appendIndexToName(slot, "Depth", 0)));
        }
        if (d2 > 0) {
            AM_Object::broadcast(FLAG_CONTROL, AM_ControlMessage::MOD_ASSIGNMENT, d2,
                                 const_cast<ParamDef*>(appendIndexToName(slot, "Depth", 1)));
        }
    }
}

// Folds the first two destinations of each slot of this source into one number for onTimer to
// compare. Slot order counts: with F for HASH_FACTOR, slots (40, 0) and (0, 7) give 40F and then 7
// + 40F³. The sums are unsigned so that overflow wraps in a defined way. Depths are left out, as
// onTimer checks them client by client.
int32_t AM_View_ModAssigner::destinationHash()
{
    uint32_t hash = 0;
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return 0;
    }
    for (const ModMatrixSlot& slot : listModMatrixSlots(*bridge).slots) {
        const int32_t d1 = modMatrixValue(*bridge, appendIndexToName(slot, "Dest", 0));
        const int32_t d2 = modMatrixValue(*bridge, appendIndexToName(slot, "Dest", 1));
        if (d1 <= 0 && d2 <= 0) {
            continue;
        }
        const int32_t source =
            modMatrixValue(*bridge, bridge->findParameterIndex(slot.moduleName.c_str(), "Source"));
        if (source == resolveSourceNumber()) {
            hash = static_cast<uint32_t>(d2) + HASH_FACTOR * (static_cast<uint32_t>(d1) + HASH_FACTOR * hash);
        }
    }
    return static_cast<int32_t>(hash);
}

// Nothing is broadcast from here, because this runs in answer to another assigner's announcement;
// a -1 sent back would clear that assigner too.
void AM_View_ModAssigner::clearShown()
{
    if (shown) {
        shown = false;
        invalidate();
    }
}

void AM_View_ModAssigner::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    switch (type) {
    case AM_ControlMessage::BACKGROUND_CLICK:
        // Unlike clearShown, this also broadcasts -1, since no other assigner has taken over and
        // the listeners still have to drop the assignments.
        if (shown) {
            shown = false;
            AM_Object::broadcast(FLAG_CONTROL, AM_ControlMessage::MOD_ASSIGNMENT, -1, nullptr);
            invalidate();
        }
        break;
    case AM_ControlMessage::TEXT_INPUT_FINISHED:
        // The text has already been changed in place when this arrives, so a refusal means putting
        // back the copy that handleMenuCommand took before the input began.
        if (!isScriptText(displayText)) {
            logMessage("ModAssigner '%s': a Display Text with a quote, a tab or a line break is refused\n", name);
            copyText(displayText, displayTextBefore);
        }
        invalidate();
        break;
    case AM_ControlMessage::MOD_ASSIGNMENT:
        // This assigner's own broadcasts are ignored; its opening -1 would otherwise clear the
        // state that publishAssignments has just set.
        if (sender != this) {
            // A negative value or one with data is another assigner's announcement. A plain value
            // without data is a source number, and the assigner of that source answers by showing
            // its assignments.
            if (value < 0 || data) {
                clearShown();
            } else if (value == resolveSourceNumber()) {
                publishAssignments();
                invalidate();
            }
        }
        break;
    case AM_ControlMessage::FORGET_CONTROL:
        // The cast gives null for a sender that is no view control, and such a message is passed
        // over here.
        if (auto* going = dynamic_cast<AM_ViewControl*>(sender); going && going != this) {
            controlGoing(going);
        }
        break;
    default: break;
    }
    // The base class gets each message as well, including those handled above.
    AM_FontControl::handleMessage(sender, type, value, data);
}

void AM_View_ModAssigner::onTimer()
{
    // An assigner that is not shown does no matrix reads on the timer.
    if (!shown) {
        return;
    }
    const int32_t hash = destinationHash();
    // assignmentHash is updated here alone, so after a drop has changed a slot the next tick sees
    // a difference and announces once more.
    if (hash != assignmentHash) {
        assignmentHash = hash;
        publishAssignments();
    }
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return;
    }
    // Runs after a possible new announcement, so it goes over the current clients. A moved depth
    // does not alter the hash; it is found by comparing the value now with the one the client last
    // drew.
    for (AM_View_ModClient* client : clients) {
        const ParamDef* depth = client->getModRecord();
        if (!depth) {
            continue;
        }
        const float now = bridge->getParameterValue(depth->index, false);
        const float drawn = client->getLastModDepth();
        if (now != drawn || std::isnan(now) || std::isnan(drawn)) {
            client->invalidate();
        }
    }
}

// --- Pointer ------------------------------------------------------------------------------

void AM_View_ModAssigner::doubleClick(const float*, int32_t) {}

bool AM_View_ModAssigner::mouseDown(const float point[2], int32_t modifiers)
{
    // A context press opens the menu and returns false, so no drag is begun.
    if (modifiers & AM_InputModifier::CONTEXT) {
        displayContextMenu(point);
        return false;
    }
    pointerPoint[0] = point[0];
    pointerPoint[1] = point[1];
    // The beam starts at the centre of the control, wherever inside it the press fell.
    dragOrigin[0] = bounds[0] + bounds[2] / 2.0f;
    dragOrigin[1] = bounds[1] + bounds[3] / 2.0f;
    dragging = true;
    float area[4];
    if (viewMan) {
        // As an overlay pane the assigner can draw its beam outside its own bounds, through
        // drawAsOverlay. mouseUp or the destructor takes it off again.
        viewMan->addOverlayPane(this, true, 0);
    }
    target = nullptr;
    acceptsSelector = false;
    acceptsDestination = false;
    // Needs the pointer, the origin and the cleared target set above, since it works the stored
    // area out from them.
    beamBounds(true, area);
    if (viewMan) {
        viewMan->invalidateRect(beamArea);
    }
    // Shows the existing assignments from the start of the drag, before a new one is dropped.
    publishAssignments();
    hover = false;
    return true;
}

void AM_View_ModAssigner::mouseDrag(const float point[2])
{
    if (!dragging) {
        return;
    }
    if (viewMan) {
        viewMan->closeOverlayPanes(paneState, true);
    }
    float area[4];
    // Still uses the old pointer and target, so beamArea first covers the beam as it was drawn.
    // The second call below adds the new beam, and one invalidation then both erases and redraws.
    // Moving the pointer update above this line would leave traces of the old beam.
    beamBounds(true, area);
    pointerPoint[0] = point[0];
    pointerPoint[1] = point[1];
    target = nullptr;
    acceptsSelector = false;
    acceptsDestination = false;
    AM_ViewControl* root = viewMan ? viewMan->getRootView() : nullptr;
    AM_ViewControl* found = root ? root->findControlAt(point, false, nullptr) : nullptr;
    // Neither the assigner itself nor the root view can be a target, so a release over bare
    // background connects nothing.
    if (found && found != this && found != root) {
        // The controls below get a pointer to sourceNumber, so it has to be up to date before they
        // are asked.
        resolveSourceNumber();
        if (found->acceptsModSource(modSource, &sourceNumber)) {
            acceptsSelector = true;
            target = found;
        }
        // A control may accept the source in both ways; both flags are then set and mouseUp gives
        // the selector precedence.
        if (found->acceptsModDestination(modSource, &sourceNumber)) {
            acceptsDestination = true;
            target = found;
        }
    }
    beamBounds(false, area);
    if (viewMan) {
        viewMan->invalidateRect(beamArea);
    }
}

void AM_View_ModAssigner::mouseUp(const float*)
{
    if (!dragging) {
        return;
    }
    float area[4];
    if (viewMan) {
        viewMan->closeOverlayPanes(paneState, false);
    }
    // Taken while target is still set, so that the area includes the frame around the target,
    // which has to be erased too.
    beamBounds(true, area);
    if (viewMan) {
        viewMan->removeOverlayPane(this);
        viewMan->invalidateRect(beamArea);
    }
    dragging = false;
    if (target) {
        resolveSourceNumber();
        if (acceptsSelector) {
            target->applyModSource(modSource, &sourceNumber);
        } else if (acceptsDestination) {
            // The control names the parameter to modulate; one without the AM_ParamFlagModTarget
            // flag is refused and the matrix stays as it was.
            const ParamDef* destination = target->getModDestination(modSource, &sourceNumber);
            if (destination && (destination->flags & AM_ParamFlagModTarget) != 0) {
                connectAMatrix(destination);
            }
        }
    }
    acceptsSelector = false;
    acceptsDestination = false;
    target = nullptr;
    // Comes after the matrix was written, so the announcement already includes the new assignment.
    publishAssignments();
}

bool AM_View_ModAssigner::mouseEntered(const float*, const float*)
{
    hover = true;
    invalidate();
    return true;
}

void AM_View_ModAssigner::mouseExited(const float*, const float*)
{
    hover = false;
    invalidate();
}

// --- The drop -------------------------------------------------------------------------------

bool AM_View_ModAssigner::connectAMatrix(const ParamDef* destination)
{
    AM_View_Interface* bridge = getBridge();
    if (!destination || !bridge) {
        return false;
    }
    // Each parameter written gets one record (its value before the drop),
    // so that one undo gives the slot back whole.
    std::set<int32_t> recorded;
    auto write = [&](const ParamDef* p, float value) {
        if (!p) {
            return;
        }
        // insert reports true for the first write to a parameter only. In a spare slot "Dest1" is
        // written twice, -1 and then the destination, and still gets one record. The first record
        // of the drop carries the title "Change Modulation Dest".
        if (viewMan && recorded.insert(p->index).second) {
            viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(
                viewMan, recorded.size() == 1 ? "Change Modulation Dest" : "Change Parameter", p, this));
        }
        bridge->updateParameter(p->index, &value);
    };
    const ParamDef* chosen = nullptr;
    const ModMatrixSlot* spare = nullptr;
    const ModMatrixSlot* chosenSlot = nullptr;
    int32_t chosenDestination = -1;
    for (const ModMatrixSlot& slot : listModMatrixSlots(*bridge).slots) {
        const char* module = slot.moduleName.c_str();
        const ParamDef* sourceParameter = bridge->findParameterIndex(module, "Source");
        const ParamDef* via = bridge->findParameterIndex(module, "Via");
        if (!sourceParameter || !via) {
            continue;
        }
        const ParamDef* dest1 = appendIndexToName(slot, "Dest", 0);
        const ParamDef* dest2 = appendIndexToName(slot, "Dest", 1);
        const int32_t d1 = modMatrixValue(*bridge, dest1);
        const int32_t d2 = modMatrixValue(*bridge, dest2);
        const bool free = d1 < 1 && (!dest2 || d2 < 1);
        const int32_t s = modMatrixValue(*bridge, sourceParameter);
        // The first slot with no source or no destinations is remembered as a fallback. The
        // pointer stays good because the list lives in the bridge and is not rebuilt.
        if (!spare && (s == 0 || free)) {
            spare = &slot;
        }
        // A slot that already has this source and no "Via" is preferred, so its free destination
        // is used before a new slot is taken. With source 3 and a slot of Source 3, Dest1 at 40
        // and Dest2 at 0, the choice is Dest2.
        if (modMatrixValue(*bridge, via) == 0 && s == resolveSourceNumber()) {
            if (d1 < 1 && dest1) {
                chosenSlot = &slot;
                chosenDestination = 0;
            } else if (dest2 && d2 < 1) {
                chosenSlot = &slot;
                chosenDestination = 1;
            }
            if (chosenSlot) {
                break;
            }
        }
    }
    if (chosenSlot) {
        chosen = appendIndexToName(*chosenSlot, "Dest", chosenDestination);
        // The depth is zeroed before the destination is connected, so the new assignment starts
        // without any effect on the sound.
        write(appendIndexToName(*chosenSlot, "Depth", chosenDestination), 0.0f);
    } else if (spare) {
        const char* module = spare->moduleName.c_str();
        chosen = appendIndexToName(*spare, "Dest", 0);
        write(bridge->findParameterIndex(module, "Via"), 0.0f);
        // A slot with Source 0 may still hold old destinations and depths. They are cleared before
        // Source is written, so the new source does not reach a leftover destination on the way.
        write(chosen, -1.0f);
        write(appendIndexToName(*spare, "Dest", 1), -1.0f);
        write(appendIndexToName(*spare, "Depth", 0), 0.0f);
        write(appendIndexToName(*spare, "Depth", 1), 0.0f);
        write(bridge->findParameterIndex(module, "Source"), static_cast<float>(resolveSourceNumber()));
    }
    // Reached when no slot fits: nothing has been written and no undo record made.
    if (!chosen) {
        return false;
    }
    // The destination comes last, once source and depth are in place. It is the parameter's index
    // stored as a float, the form modMatrixValue reads back.
    write(chosen, static_cast<float>(destination->index));
    if (showMatrix && viewMan) {
        revealControlsOf(viewMan->getRootView(), chosen->index);
    }
    return true;
}

// --- Menus ----------------------------------------------------------------------------------

void AM_View_ModAssigner::displayContextMenu(const float point[2])
{
    publishAssignments();
    AM_View_Interface* bridge = getBridge();
    if (!viewMan || !bridge) {
        return;
    }
    AM_Menu::Menu root(viewMan);
    auto remove = std::make_unique<AM_Menu::Menu>(viewMan, "remove modulation");
    const std::vector<ModMatrixSlot>& slots = listModMatrixSlots(*bridge).slots;
    for (const ModAssignment& a : listAssignmentsOfSource(slots, resolveSourceNumber())) {
        char number[16];
        std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(a.destination) + 1u);
        const std::string moduleName =
            a.module ? std::string(a.module->longName, strnlen(a.module->longName, sizeof a.module->longName)) : "";
        const std::string parameterName = a.parameter ? std::string(a.parameter->longNameView()) : "";
        // Module "Osc", parameter "Pitch" and the second destination of slot MM1 give "Osc Pitch
        // (MM1:2)". An unknown module or parameter leaves its part of the title empty.
        const std::string title = moduleName + " " + parameterName + " (" + a.slot.moduleName + ":" + number + ")";
        const ParamDef* dest = appendIndexToName(a.slot, "Dest", a.destination);
        const int32_t destIndex = dest ? dest->index : -1;
        // Slot and numbers are captured by value, because the loop's assignment records are gone
        // by the time the action could run later.
        remove->addAction(title, [this, slot = a.slot, destination = a.destination, destIndex] {
            clearDestination(slot, destination, viewMan, this);
            if (viewMan) {
                // Closes the step that clearDestination filled, so one undo brings back all
                // parameters of the destination.
                viewMan->closeUndoStep();
                if (showMatrix && destIndex >= 0) {
                    revealControlsOf(viewMan->getRootView(), destIndex);
                }
            }
        });
    }
    // The submenu is left out when the source has no assignments.
    if (!remove->items.empty()) {
        root.addSubMenu(std::move(*remove));
    }
    viewMan->openMenu(this, point, 0);
    viewMan->popupMenu(root, 0);
}

int32_t AM_View_ModAssigner::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& vm) {
        AM_FontControl::buildEditMenu(point, false);
        vm.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        // The tag holds the item's id in the upper 16 bits and OWN_KIND in the lower ones;
        // handleMenuCommand takes it apart the same way.
        vm.addMenuItem(0, ID_DISPLAY_TEXT * 65536 + OWN_KIND, "Display Text", 0, 0, nullptr);
        vm.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        if (AM_View_Interface* bridge = getBridge()) {
            for (const FixedString32& source : AM_ModSources::names(*bridge)) {
                // All sources share one id, so the title tells them apart: it is compared with
                // modSource for the check mark and becomes the new source when chosen.
                vm.addMenuItem(0, ID_SOURCE * 65536 + OWN_KIND, source.text, 0,
                               AM_MenuTable::OWNED_TITLE |
                                   AM_MenuTable::checkable(std::strcmp(source.text, modSource) == 0),
                               nullptr);
            }
        }
    });
}

bool AM_View_ModAssigner::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                            const AM_MenuEntry& entry)
{
    if (index != 0 && menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == OWN_KIND) {
        const int32_t id = AM_MenuTag(entry.tag).highBits();
        if (id == ID_SOURCE) {
            setModSource(entry.title);
            invalidate();
            return true;
        }
        if (id == ID_DISPLAY_TEXT && viewMan) {
            // The copy has to be taken before the input starts, because the input edits
            // displayText itself. TEXT_INPUT_FINISHED restores it when the new text is refused.
            copyText(displayTextBefore, displayText);
            viewMan->requestTextInput(this, TEXT_ROOM, displayText, nullptr);
            return true;
        }
    }
    return AM_FontControl::handleMenuCommand(point, menuTag, index, entry);
}

// --- Drawing ----------------------------------------------------------------------------------

void AM_View_ModAssigner::beamBounds(bool store, float out[4])
{
    // A margin of 3 on each side leaves room for the beam's line width, hence the 6 added to width
    // and height.
    out[0] = std::min(dragOrigin[0], pointerPoint[0]) - 3.0f;
    out[1] = std::min(dragOrigin[1], pointerPoint[1]) - 3.0f;
    out[2] = std::fabs(dragOrigin[0] - pointerPoint[0]) + 6.0f;
    out[3] = std::fabs(dragOrigin[1] - pointerPoint[1]) + 6.0f;
    if (store) {
        unite(out, bounds);
    }
    // The cross at the pointer has arms of 15, so a square reaching 16 each way covers it.
    const float square[4] = {pointerPoint[0] - 16.0f, pointerPoint[1] - 16.0f, 32.0f, 32.0f};
    unite(out, square);
    if (target) {
        const float* t = target->getBounds();
        const float grown[4] = {t[0] - 3.0f, t[1] - 3.0f, t[2] + 6.0f, t[3] + 6.0f};
        unite(out, grown);
    }
    // Storing replaces beamArea, while the other case widens it. Leaving the control's bounds
    // aside, origin (100, 100) with the pointer going from (150, 100) to (100, 150) gives first
    // {97, 84, 69, 32} and then {84, 84, 82, 82}.
    if (store) {
        std::copy(out, out + 4, beamArea);
    } else {
        unite(beamArea, out);
    }
}

float* AM_View_ModAssigner::getDrawBounds()
{
    // During a drag the beam reaches beyond the control, so the drawn area is the one beamBounds
    // keeps.
    return dragging ? beamArea : bounds;
}

void AM_View_ModAssigner::drawBeam(AM_Context& context, Point from, Point to)
{
    const AM_Colour* beam = beamColour();
    if (beam) {
        context.setColour(beam);
    }
    context.drawLine(from, to, 3.0f);
    if (const AM_Colour* highlight = highlightColour()) {
        context.setColour(highlight);
    }
    context.drawLine(from, to, 1.0f);
}

void AM_View_ModAssigner::drawBeamEnd(AM_Context& context, bool hoverEnd, Point c)
{
    // The arms start at distance g from the centre, so the point aimed at stays visible. The
    // dragged end has arms from 5 to 15 crossing a circle of radius 10; the hover handle is a
    // smaller form of it.
    const float g = hoverEnd ? 3.0f : 5.0f;
    const float length = hoverEnd ? 7.0f : 15.0f;
    const float width = hoverEnd ? 1.5f : 3.0f;
    const float radius = hoverEnd ? 5.0f : 10.0f;
    auto cross = [&](float w) {
        context.drawLine(Point{c.x, c.y - g}, Point{c.x, c.y - length}, w);
        context.drawLine(Point{c.x + g, c.y}, Point{c.x + length, c.y}, w);
        context.drawLine(Point{c.x, c.y + g}, Point{c.x, c.y + length}, w);
        context.drawLine(Point{c.x - g, c.y}, Point{c.x - length, c.y}, w);
        context.strokeCircle(c, radius, w);
    };
    if (const AM_Colour* beam = beamColour()) {
        context.setColour(beam);
    }
    cross(width);
    if (const AM_Colour* highlight = highlightColour()) {
        context.setColour(highlight);
    }
    // The same shape again at half the width, over the first, gives it the look of the beam.
    cross(width / 2.0f);
}

void AM_View_ModAssigner::draw(AM_Context& context)
{
    const Rect box{bounds[0], bounds[1], bounds[2], bounds[3]};
    context.setFont(font);
    context.setFontSize(fontSize);
    // A control may have fewer graphics than slots, or null entries, so each index is tested
    // before use.
    if (AM_Graphic* background = graphics.empty() ? nullptr : graphics[BACKGROUND_GRAPHIC]) {
        background->draw(context, box, 1.0f);
    }
    if (const AM_Colour* fill = getColour(BACKGROUND_COLOUR)) {
        context.setColour(fill);
        context.fillRect(box);
    }
    if (AM_Graphic* foreground = graphics.size() > FOREGROUND_GRAPHIC ? graphics[FOREGROUND_GRAPHIC] : nullptr) {
        foreground->draw(context, box, 1.0f);
    }
    AM_Graphic* highlight = graphics.size() > HIGHLIGHT_GRAPHIC ? graphics[HIGHLIGHT_GRAPHIC] : nullptr;
    if (shown && highlight) {
        highlight->draw(context, box, 1.0f);
    }
    const AM_Colour* text = getColour(TEXT_COLOUR);
    // The highlight text colour replaces the normal one while the assignments are shown, if that
    // slot has a colour.
    if (shown && getColour(TEXT_HILITE)) {
        text = getColour(TEXT_HILITE);
    }
    if (text) {
        context.setColour(text);
    } else {
        context.setColourRGBA32(DEFAULT_TEXT);
    }
    if (displayText[0]) {
        const Rect textBox{bounds[0], bounds[1] + fontVOffset, bounds[2], bounds[3]};
        AM_TextLayout::drawTextLine(context, displayText, textBox, fontAlignment, fontVAlignment);
    }
    if (hover) {
        Point handle{bounds[0] + bounds[2] / 2.0f, bounds[1] + bounds[3] / 2.0f};
        // At the left or right the handle sits half the height in from the edge. For a control 100
        // wide and 20 high that is x + 10 or x + 90, against x + 50 in the centre.
        if (mouseOverAlign == 0) {
            handle.x = bounds[0] + bounds[3] / 2.0f;
        } else if (mouseOverAlign == 2) {
            handle.x = bounds[0] + bounds[2] - bounds[3] / 2.0f;
        }
        drawBeamEnd(context, true, handle);
    }
    // Painted last, so it lies over everything else as the mark of a source name the bridge does
    // not know. The name is looked up again on each draw, so the mark goes with the first repaint
    // after it resolves.
    if (resolveSourceNumber() < 1) {
        context.setColourRGBA32(UNRESOLVED_FILL);
        context.fillRect(box);
    }
}

void AM_View_ModAssigner::drawAsOverlay(AM_Context& context, const float*)
{
    if (!dragging) {
        return;
    }
    // The target's frame is drawn before the beam, so the beam and its end stay on top of it.
    if (target) {
        if (const AM_Colour* beam = beamColour()) {
            context.setColour(beam);
        }
        target->drawHighlightFrame(context);
    }
    const Point from{dragOrigin[0], dragOrigin[1]};
    const Point to{pointerPoint[0], pointerPoint[1]};
    drawBeam(context, from, to);
    drawBeamEnd(context, false, to);
}

// --- GUI script -------------------------------------------------------------------------------

void AM_View_ModAssigner::writeLayoutControl(std::FILE* file)
{
    AM_FontControl::writeLayoutControl(file);
    // The base class has written its own lines by now; an assigner without a source adds nothing
    // to them.
    if (!file || !modSource[0]) {
        return;
    }
    if (!isScriptText(modSource)) {
        logMessage("ModAssigner '%s': the ModSource holds a quote, a tab or a line break and is not written\n",
                   name);
        return;
    }
    std::fprintf(file, "\nPROPERTY control='%s' name='ModSource' id='0' value='%s'", name, modSource);
}

void AM_View_ModAssigner::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (key && std::strcmp(key, "ModSource") == 0) {
        // Going through setModSource also drops the cached number, so the loaded name is resolved
        // on its next use.
        setModSource(value);
        return;
    }
    AM_FontControl::readLayoutProperty(key, id, value);
}
