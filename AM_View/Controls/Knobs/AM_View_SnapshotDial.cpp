/*
 * Runs a round control whose outer ring picks one of several snapshots and whose centre turns as
 * an endless dial. A ring click goes to selectSnapshot, which either broadcasts parameter offsets
 * so that other controls re-bind, or marks step boxes in the control tree; centre drags and the
 * wheel go through turn, which moves the position and writes it to port 0. Parallel tables hold a
 * base and an offset parameter per entry, and getSnapshotParameter extends that pair in a straight
 * line to the other snapshots. Copy, paste and interpolate read and write engine values through
 * this mapping. The edit menu changes the tables, and the layout script saves them by name and
 * resolves them again on loading.
 */
#include "AM_View/Controls/Knobs/AM_View_SnapshotDial.h"
#include "AM_View/GuiObject/AM_MenuTag.h"
#include "AM_View/Controls/Editors/AM_View_FaderBox16.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <numbers>
#include <string>

namespace {

const int32_t kValueTypes[] = {AM_ParamTypeReal};
const int32_t kMeterTypes[] = {AM_ParamTypeMeter};
const PortDefinition kPorts[] = {{0, "SnapshotDial Value", 1, kValueTypes}, {1, "Snapshot Meter", 1, kMeterTypes}};
const char kColourSlots[][32] = {"Background", "Border", "Value"};
const char kGraphicSlots[][32] = {"SnapshotDialBackground", "SnapshotDialValue", "SelectCirc", "DialCirc",
                                  "DialHighlite", "DialDownlite", "DialMeter"};
// The enumerators index kGraphicSlots, so both lists have to keep the same order.
enum Graphic { BACKGROUND, VALUE, SELECT_CIRC, DIAL_CIRC, HIGHLITE, DOWNLITE, METER };

// The low part of this control's menu tags; handleMenuCommand passes a tag with another code to
// the base.
constexpr int32_t kCode = 5;
// Parts of a script entry "MOD:PAR".
constexpr size_t kModulePart = 15;
constexpr size_t kParameterPart = 23;

// Packs the command above the low 16 bits and the code into them: command 2 gives 2 * 65536 + 5 =
// 131077. handleMenuCommand takes the two apart again through AM_MenuTag.
int32_t tagOf(int32_t command)
{
    return command * 65536 + kCode;
}

// The ring position k in 0 .. n - 1 of a float (negative values wrap).
int32_t wrapPosition(double k, int32_t n)
{
    // NaN and infinity have no ring position, and converting them to an integer would be
    // undefined.
    if (!std::isfinite(k)) {
        return 0;
    }
    // Reducing before the cast keeps a huge k within int32_t. With n = 8, k = 8 gives 0 and k = -1
    // gives -1 + 8 = 7.
    const double m = std::fmod(k, static_cast<double>(n));
    const auto whole = static_cast<int32_t>(m < 0 ? m + n : m);
    // A tiny negative remainder can round up to n itself when n is added, which would be one past
    // the last position; the clamp holds it to n - 1.
    return std::clamp(whole, 0, n - 1);
}

} // namespace

AM_View_SnapshotDial::AM_View_SnapshotDial(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    // -1 marks a free slot. Copy, paste and interpolate stop at the first negative base, while
    // selectSnapshot and the layout writer skip it and go on.
    std::fill(std::begin(baseParameters), std::end(baseParameters), -1);
    std::fill(std::begin(offsetParameters), std::end(offsetParameters), -1);
    // The counts 2, 3 and 7 are the lengths of kPorts, kColourSlots and kGraphicSlots and have to
    // change with them.
    registerColourGraphicSlots(0, 2, kPorts, 0, nullptr, 3, kColourSlots, 7, kGraphicSlots, true);
}

AM_ViewControl* AM_View_SnapshotDial::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_SnapshotDial(owner, rect);
}

void AM_View_SnapshotDial::connectParameter(int32_t port, const ParamDef* p)
{
    if (p && port == PORT_VALUE && getPortDefinition(port)->accepts(p->type)) {
        // The parameter's maximum is taken as the number of ring positions. A null or unaccepted
        // parameter leaves the former count, and effectiveCount holds odd values to a usable
        // range.
        positionCount = p->maximum;
    }
    AM_ViewControl::connectParameter(port, p);
}

const void* AM_View_SnapshotDial::getPortValuePointer(int32_t port)
{
    return port == PORT_VALUE ? &position : &meterValue;
}

void AM_View_SnapshotDial::parameterValueChanged(int32_t port, const void* value)
{
    // Null leaves the stored value as it is, though the base is still told. Otherwise value has to
    // point at a float, whatever the port.
    if (value) {
        std::memcpy(port == PORT_VALUE ? &position : &meterValue, value, sizeof(float));
    }
    AM_ViewControl::parameterValueChanged(port, value);
}

float AM_View_SnapshotDial::effectiveCount() const
{
    // The negated test also catches NaN. Counts below 1 become 8, so callers can divide by the
    // result without a zero check.
    if (!(positionCount >= 1.0f)) {
        return 8.0f;
    }
    return std::min(positionCount, static_cast<float>(MAX_POSITIONS));
}

// Whole positions for loops and wrapping: a count of 8.5 gives 8 here, while turning and drawing
// keep the fraction.
int32_t AM_View_SnapshotDial::ringCount() const
{
    return std::max(1, static_cast<int32_t>(effectiveCount()));
}

// Measures the distance from the centre in units of half the width, also when the control is not
// square. At width 100 a point 33 pixels out (0.66) is on the ring and one 32 pixels out (0.64) is
// in the centre. There is no outer limit, so the corners count as ring, and a width of 0 has no
// ring at all.
bool AM_View_SnapshotDial::isOnRing(const float point[2]) const
{
    const float radius = bounds[2] / 2;
    const float vx = bounds[0] + bounds[2] / 2 - point[0];
    const float vy = bounds[1] + bounds[3] / 2 - point[1];
    return radius > 0.0f && std::hypot(vx, vy) / radius > 0.65f;
}

int32_t AM_View_SnapshotDial::ringPositionAt(const float point[2]) const
{
    const double vx = bounds[0] + bounds[2] / 2 - point[0];
    const double vy = bounds[1] + bounds[3] / 2 - point[1];
    // The angle becomes a fraction of a turn that starts towards smaller y and grows towards
    // larger x. With 8 positions, a point straight along larger x gives f = 0.25 and position 2,
    // and one towards larger y gives 0.5 and position 4.
    const double f = (std::atan2(vx, -vy) + std::numbers::pi) / (2 * std::numbers::pi);
    // Adding 0.5 before truncating picks the nearest position. Just before the full turn this
    // yields the count itself, 8 of 8, which wrapPosition turns into 0.
    return wrapPosition(std::trunc(f * effectiveCount() + 0.5), ringCount());
}

// Snapshot 0 is the base, snapshot 1 the offset parameter, and later ones continue with the same
// stride: base 10 and offset 14 put snapshot 3 at 10 + 4 * 3 = 22. The results 0 and -1 both mean
// no parameter, and usableParameter refuses both. The sum is made in 64 bits so that a large
// stride cannot wrap into a valid-looking index.
int32_t AM_View_SnapshotDial::getSnapshotParameter(int32_t entry, int32_t snapshot) const
{
    if (entry < 0 || entry >= MAX_ENTRIES) {
        return -1;
    }
    const int64_t b = baseParameters[entry];
    if (b <= 0) {
        return 0;
    }
    const int64_t o = offsetParameters[entry];
    const int64_t index = b + (o - b) * snapshot;
    return index >= INT32_MIN && index <= INT32_MAX ? static_cast<int32_t>(index) : -1;
}

// Returns whether the selection changed; choosing the selected snapshot again does nothing and
// sends no broadcast. k is taken as given, so callers wrap it to the ring first.
bool AM_View_SnapshotDial::selectSnapshot(int32_t k)
{
    if (k == selectedSnapshot) {
        return false;
    }
    selectedSnapshot = k;
    invalidate();
    if (!rebindControls) {
        // The skin shows every snapshot at once: its controls keep theirs,
        // and the selected one's step box is marked.
        markCurrentBoxes();
        return true;
    }
    AM_View_Interface* bridge = getBridge();
    // Without a bridge the count is 0, so the range test below rejects each entry and nothing is
    // sent.
    const int64_t count = bridge ? bridge->getNumParameters() : 0;
    for (int32_t i = 0; i < entryCount; ++i) {
        const int64_t b = baseParameters[i];
        if (b < 0) {
            continue;
        }
        // The message carries the distance from the base, not the target index: base 10, offset 14
        // and k = 3 send 12 for base 10. Snapshot 0 sends 0, which leads back to the base.
        const int64_t d = (offsetParameters[i] - b) * static_cast<int64_t>(k);
        // Every receiver re-binds through the bridge: only indices of
        // parameters leave the dial (an unset offset gives negative ones).
        if (d < 0 || b + d >= count) {
            continue;
        }
        // The message data points at this local, so it is valid only while the broadcast runs.
        int32_t offset = static_cast<int32_t>(d);
        broadcast(FLAG_CONTROL, AM_ControlMessage::PARAMETER_OFFSET, static_cast<int32_t>(b), &offset);
    }
    return true;
}

void AM_View_SnapshotDial::turn(float step)
{
    const float n = effectiveCount();
    float u = TURN_UNITS / n * position + step;
    // A result that is not finite is dropped before position is touched, since fmod would make it
    // NaN and the dial could not be turned out of that again.
    if (!std::isfinite(u)) {
        return;
    }
    u = std::fmod(u, TURN_UNITS);
    if (u < 0.0f) {
        u += TURN_UNITS;
    }
    position = u / TURN_UNITS * n;
    if (autoSelect) {
        // Selects the position nearest to the dial. With 8 positions, 7.6 rounds to 8 and wraps to
        // snapshot 0.
        selectSnapshot(wrapPosition(std::trunc(position + 0.5f), ringCount()));
    }
    // Passes a copy, because parameterValueChanged copies an arriving value into position with
    // memcpy, which does not allow source and destination to be the same object.
    const float sent = position;
    setPortValue(PORT_VALUE, &sent);
}

// Tells four cases apart by ring or centre and by the context modifier. A plain ring press
// selects, a context press opens the menu of that area, and a plain centre press alone returns
// true and starts a drag.
bool AM_View_SnapshotDial::mouseDown(const float point[2], int32_t modifiers)
{
    centreDrag = false;
    const bool context = (modifiers & AM_InputModifier::CONTEXT) != 0;
    if (isOnRing(point)) {
        const int32_t k = ringPositionAt(point);
        if (!context) {
            if (selectSnapshot(k)) {
                invalidate();
            }
            return false;
        }
        if (!viewMan) {
            return false;
        }
        // The menu tag carries just the command, so the clicked snapshot is kept here for
        // handleMenuCommand.
        menuSnapshot = k;
        viewMan->openMenu(this, point, 0);
        viewMan->addMenuItem(0, tagOf(CMD_COPY), "Copy", 0, 0, nullptr);
        if (hasStoredValues) {
            viewMan->addMenuItem(0, tagOf(CMD_PASTE), "Paste", 0, 0, nullptr);
        }
        // Interpolation needs two different ends: the clicked snapshot and the selected one.
        if (k != selectedSnapshot) {
            interpolationTarget = k;
            viewMan->addMenuItem(0, tagOf(CMD_INTERPOLATE_FROM_SELECTION), "Interpolate <-", 0, 0, nullptr);
            viewMan->addMenuItem(0, tagOf(CMD_INTERPOLATE_TO_SELECTION), "Interpolate ->", 0, 0, nullptr);
        }
        viewMan->runMenu(0, 0);
        return false;
    }
    if (context) {
        if (!viewMan) {
            return false;
        }
        viewMan->openMenu(this, point, 0);
        const uint32_t flags = AM_MenuTable::CHECKABLE | (autoSelect ? AM_MenuTable::CHECKED : 0u);
        viewMan->addMenuItem(0, tagOf(CMD_AUTOSELECT), "Auto Select", 0, flags, nullptr);
        buildPortLockMenu(0, {PORT_VALUE, PORT_METER});
        buildAssignMenu(0);
        viewMan->runMenu(0, 0);
        return false;
    }
    dragLastY = point[1];
    centreDrag = true;
    // The press itself already sends the present position, before any movement.
    if (getPortParameter(PORT_VALUE)) {
        const float engine = applyCurve(PORT_VALUE, position, 0);
        sendPortValue(PORT_VALUE, &engine);
    }
    return true;
}

void AM_View_SnapshotDial::mouseDrag(const float point[2])
{
    if (!centreDrag) {
        return;
    }
    // A falling y turns forward: from 100 to 90 is a step of +10 units. dragLastY moves along, so
    // each call adds just the newest movement.
    const float step = dragLastY - point[1];
    dragLastY = point[1];
    turn(step);
}

void AM_View_SnapshotDial::mouseUp(const float point[2])
{
    // Only a centre press is followed; a ring click's release turns nothing.
    mouseDrag(point);
    centreDrag = false;
}

// Writes the ring position under the pointer to the value port as a whole number. The undo record
// goes in ahead of the write and the step is closed after it.
void AM_View_SnapshotDial::doubleClick(const float point[2], int32_t)
{
    if (!isOnRing(point)) {
        return;
    }
    const ParamDef* p = getPortParameter(PORT_VALUE);
    if (p && viewMan) {
        viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
    }
    const auto k = static_cast<float>(ringPositionAt(point));
    setPortValue(PORT_VALUE, &k);
    if (p && viewMan) {
        viewMan->closeUndoStep();
    }
}

void AM_View_SnapshotDial::beginWheelGesture()
{
    // Lets the next wheel run add a record of its own; within a run mouseWheel adds just one.
    wheelRunRecorded = false;
    AM_ViewControl::beginWheelGesture();
}

void AM_View_SnapshotDial::mouseWheel(float delta, int32_t modifiers)
{
    if (const ParamDef* p = getPortParameter(PORT_VALUE); p && viewMan && !wheelRunRecorded) {
        viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
        wheelRunRecorded = true;
    }
    // turn divides by TURN_UNITS and multiplies by the count, so a plain wheel delta of 1 moves
    // exactly one position. With Shift the delta counts as turn units, like pixels in a drag.
    turn((modifiers & AM_InputModifier::SHIFT) ? delta : delta * TURN_UNITS / effectiveCount());
}

// Compares the parameter on port 1 of each step box with the snapshots of entry 0. With base 10,
// offset 14 and snapshot 2 selected, the box on 18 is marked, those on 10 and 14 are unmarked, and
// a box on a parameter outside this series is left alone.
void AM_View_SnapshotDial::markCurrentBoxes()
{
    // Set even when there is nothing to walk, so onTimer does not try again on each tick.
    currentMarked = true;
    if (!viewMan || entryCount < 1) {
        return;
    }
    const int32_t first = getSnapshotParameter(0, selectedSnapshot);
    // The loop follows siblings and the recursion follows children. A std::function is used
    // because the lambda has to call itself by name.
    const std::function<void(AM_Tree*)> walk = [&](AM_Tree* node) {
        for (; node; node = node->getNextSibling()) {
            if (auto* box = dynamic_cast<AM_View_FaderBox*>(node)) {
                const ParamDef* p = box->getPortParameter(1);
                // A box of the entries' snapshots shows its first step as one of them.
                bool ofEntries = false;
                for (int32_t s = 0; p && s < ringCount() && !ofEntries; ++s) {
                    ofEntries = getSnapshotParameter(0, s) == p->index;
                }
                if (ofEntries) {
                    box->setCurrent(p->index == first);
                }
            }
            walk(node->getFirstChild());
        }
    };
    walk(viewMan->getFirstTopControl());
}

void AM_View_SnapshotDial::onTimer()
{
    if (!rebindControls && !currentMarked) {
        // The first tick, once every box of the skin exists.
        markCurrentBoxes();
    }
    const ParamDef* p = getPortParameter(PORT_METER);
    AM_View_Interface* bridge = getBridge();
    if (!p || !bridge) {
        return;
    }
    const float v = bridge->readMeterValue(p->index);
    // The comparison is with the last value shown, not the last one polled, so a slow drift still
    // gets through once it adds up to more than 0.01. A NaN fails the test and is ignored.
    if (std::fabs(v - meterValue) > 0.01f) {
        parameterValueChanged(PORT_METER, &v);
    }
}

const ParamDef* AM_View_SnapshotDial::usableParameter(int32_t index) const
{
    AM_View_Interface* bridge = getBridge();
    // Index 0 is refused along with negative ones because getSnapshotParameter returns 0 for an
    // entry without a usable base.
    if (!bridge || index <= 0 || index >= bridge->getNumParameters()) {
        return nullptr;
    }
    const ParamDef* p = bridge->getParameterRecord(index, false);
    return p && p->kind() <= AM_ParamTypeMeter ? p : nullptr;
}

// Leaves out untouched when it returns false. The bridge needs no check of its own below, as
// usableParameter returns null without one.
bool AM_View_SnapshotDial::snapshotValue(int32_t entry, int32_t snapshot, float& out) const
{
    const ParamDef* p = usableParameter(getSnapshotParameter(entry, snapshot));
    if (!p) {
        return false;
    }
    out = getBridge()->getParameterValue(p->index, false);
    return true;
}

// Leaves the undo step open: handleMenuCommand closes it once, so a paste or interpolation over
// many parameters is undone together. p has to come from usableParameter, which ensures the bridge
// exists.
void AM_View_SnapshotDial::writeWithUndo(const ParamDef* p, float value)
{
    if (viewMan) {
        viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
    }
    getBridge()->updateParameter(p->index, &value);
}

void AM_View_SnapshotDial::copySnapshot(int32_t snapshot)
{
    for (int32_t i = 0; i < std::min(entryCount, MAX_ENTRIES) && baseParameters[i] >= 0; ++i) {
        float v = 0.0f;
        // An entry without a readable parameter keeps whatever storedValues held before. Values
        // are filed by entry number, and pasteSnapshot reads them back by the same number.
        if (snapshotValue(i, snapshot, v)) {
            storedValues[i] = v;
        }
    }
    hasStoredValues = true;
}

void AM_View_SnapshotDial::pasteSnapshot(int32_t snapshot)
{
    for (int32_t i = 0; i < std::min(entryCount, MAX_ENTRIES) && baseParameters[i] >= 0; ++i) {
        if (const ParamDef* p = usableParameter(getSnapshotParameter(i, snapshot))) {
            writeWithUndo(p, storedValues[i]);
        }
    }
}

// Fills the snapshots strictly between start and end, going upwards round the ring. With 8
// positions, start 6 and end 1 become 6 and 9, so snapshots 7 and 0 are written with t = 1/3 and
// 2/3; values 0 and 0.9 at the ends give 0.3 and 0.6.
void AM_View_SnapshotDial::interpolate(int32_t start, int32_t end)
{
    const auto m = static_cast<int32_t>(std::floor(effectiveCount() + 0.5f));
    if (end < start) {
        end += m;
    }
    const int32_t span = end - start;
    // Neighbours have nothing between them, and equal ends give a span of 0, which must not reach
    // the division.
    if (span < 2) {
        return;
    }
    const float stepT = 1.0f / static_cast<float>(span);
    float t = stepT;
    for (int32_t k = start + 1; k < end; ++k, t += stepT) {
        for (int32_t i = 0; i < std::min(entryCount, MAX_ENTRIES) && baseParameters[i] >= 0; ++i) {
            float a = 0.0f;
            float c = 0.0f;
            const ParamDef* target = usableParameter(getSnapshotParameter(i, k % m));
            // The ends are read again for each target, which is sound because the loop does not
            // write to them. An entry with any of the three parameters missing is skipped.
            if (target && snapshotValue(i, start % m, a) && snapshotValue(i, end % m, c)) {
                writeWithUndo(target, a + (c - a) * t);
            }
        }
    }
}

bool AM_View_SnapshotDial::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                             const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    // Items that the base put into the same menus carry other codes and are handled there.
    if (AM_MenuTag(entry.tag).code() != kCode) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    const auto command = AM_MenuTag(entry.tag).highBits();
    AM_View_Interface* bridge = getBridge();
    // The menu decides how a command is read: the edit menu's commands change the entry tables,
    // those of the ring and centre menus act on snapshots or on the auto-select option.
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG) {
        if (editEntries(command, entry)) {
            invalidate();
        }
        return true;
    }
    if (menuTag != 0) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    // Cases that can write parameters leave by break and reach closeUndoStep. Auto Select and Copy
    // write none and return directly.
    switch (command) {
    case CMD_AUTOSELECT:
        autoSelect = autoSelect ? 0 : 1;
        return true;
    case CMD_INTERPOLATE_FROM_SELECTION:
        if (bridge) {
            interpolate(selectedSnapshot, interpolationTarget);
        }
        break;
    case CMD_INTERPOLATE_TO_SELECTION:
        if (bridge) {
            interpolate(interpolationTarget, selectedSnapshot);
        }
        break;
    case CMD_COPY:
        copySnapshot(menuSnapshot);
        return true;
    case CMD_PASTE:
        if (bridge && hasStoredValues) {
            pasteSnapshot(menuSnapshot);
        }
        break;
    default:
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    // One command, one step.
    if (viewMan) {
        viewMan->closeUndoStep();
    }
    invalidate();
    return true;
}

bool AM_View_SnapshotDial::editEntries(int32_t command, const AM_MenuEntry& entry)
{
    // entry.data is a ParamDef for adding and aliasing but a pointer into baseParameters for
    // removing, so chosen may be dereferenced only after the command is known.
    const auto* chosen = static_cast<const ParamDef*>(entry.data);
    if (command == CMD_ADD && chosen) {
        return addEntry(*chosen);
    }
    if (command == CMD_REMOVE && entry.data && entryCount > 0) {
        return removeEntry(static_cast<const int32_t*>(entry.data));
    }
    // Everything from CMD_ALIAS upwards encodes an entry number: CMD_ALIAS + 2 sets the offset of
    // entry 2. CMD_ALIAS therefore has to stay the highest command.
    if (command >= CMD_ALIAS && chosen) {
        const int32_t i = command - CMD_ALIAS;
        if (i < entryCount) {
            offsetParameters[i] = chosen->index;
        }
    }
    return true;
}

bool AM_View_SnapshotDial::addEntry(const ParamDef& chosen)
{
    if (entryCount >= MAX_ENTRIES) {
        logMessage("snapshot dial '%s': %d entries are the most it holds; '%s' is not added", name,
                   MAX_ENTRIES, std::string(chosen.shortNameView()).c_str());
        return false;
    }
    baseParameters[entryCount] = chosen.index;
    // Until an alias is set the entry has snapshot 0 alone: with base 10, snapshot 1 works out as
    // 10 + (-1 - 10) = -1 and is refused.
    offsetParameters[entryCount] = -1;
    ++entryCount;
    return true;
}

// The entry's base goes; the last entry takes the place of the first one
// with that base.
bool AM_View_SnapshotDial::removeEntry(const int32_t* base)
{
    // Recovers the entry number by pointer difference, so base has to be an address inside
    // baseParameters, as buildEditMenu supplies it.
    const auto removed = base - baseParameters;
    if (removed < 0 || removed >= entryCount) {
        return false;
    }
    const int32_t removedBase = baseParameters[removed];
    // Filling the hole from the end keeps the table without gaps but not in order: removing 20
    // from bases 10, 20, 30, 40 leaves 10, 40, 30. Base and offset have to move together.
    const int32_t last = --entryCount;
    if (last >= 1) {
        for (int32_t i = 0; i < last; ++i) {
            if (baseParameters[i] == removedBase) {
                baseParameters[i] = baseParameters[last];
                offsetParameters[i] = offsetParameters[last];
                break;
            }
        }
    }
    baseParameters[last] = -1;
    offsetParameters[last] = -1;
    return true;
}

// With show the menu is opened, filled and run here; without it the items are added to a menu the
// caller has open, and the result is 1.
int32_t AM_View_SnapshotDial::buildEditMenu(const float point[2], bool show)
{
    if (!viewMan) {
        return show ? 0 : 1;
    }
    if (show) {
        viewMan->openMenu(this, point, AM_MenuTable::EDITOR_MENU_TAG);
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    AM_ViewControl::buildEditMenu(point, false);
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    AM_View_Interface* bridge = getBridge();
    if (bridge) {
        const int32_t parameters = bridge->getNumParameters();
        // Builds a temporary string that ends with the statement using it, which is why these
        // titles are added with OWNED_TITLE.
        auto displayName = [](const ParamDef* p) { return std::string(p->longNameView()); };
        const int32_t add = viewMan->addSubMenu(0, "Add SnapShotParam", 0, false);
        for (int32_t m = 0; add > 0 && m < bridge->getNumModules(); ++m) {
            const AM_ModuleDirectoryEntry* module = bridge->getModuleEntry(m);
            if (!module) {
                continue;
            }
            const int32_t sub = viewMan->addSubMenu(add, module->longName[0] ? module->longName : module->shortName, 0,
                                                    true);
            for (int32_t i = 0; sub > 0 && i < parameters; ++i) {
                const ParamDef* p = bridge->getParameterRecord(i, false);
                // Parameters flagged as not saved are not offered as snapshot entries.
                if (p && p->moduleId == module->id && !(p->flags & AM_ParamFlagNotSaved)) {
                    viewMan->addMenuItem(sub, tagOf(CMD_ADD), displayName(p).c_str(), 0, AM_MenuTable::OWNED_TITLE,
                                         const_cast<ParamDef*>(p));
                }
            }
        }
        if (entryCount > 0) {
            const int32_t remove = viewMan->addSubMenu(0, "Remove SnapShotParam", 0, false);
            const int32_t alias = viewMan->addSubMenu(0, "Set AliasParam", 0, false);
            for (int32_t i = 0; i < entryCount; ++i) {
                const ParamDef* b = baseParameters[i] >= 0 ? bridge->getParameterRecord(baseParameters[i], false)
                                                           : nullptr;
                if (!b) {
                    continue;
                }
                if (remove > 0) {
                    // Passes the address of the table slot rather than its value, because bases
                    // may repeat and removeEntry needs the position.
                    viewMan->addMenuItem(remove, tagOf(CMD_REMOVE), displayName(b).c_str(), 0,
                                         AM_MenuTable::OWNED_TITLE, &baseParameters[i]);
                }
                const int32_t sub = alias > 0 ? viewMan->addSubMenu(alias, displayName(b).c_str(), 0, true) : -1;
                // Offers the base and up to 31 parameters after it, cut at the parameter count:
                // base 100 lists 100 to 131. Choosing the base itself gives a stride of 0, so all
                // snapshots share one parameter.
                for (int32_t j = b->index; sub > 0 && j < std::min(b->index + 32, parameters); ++j) {
                    const ParamDef* p = bridge->getParameterRecord(j, false);
                    const uint32_t checked =
                        j == offsetParameters[i] ? AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED : 0u;
                    viewMan->addMenuItem(sub, tagOf(CMD_ALIAS + i), displayName(p).c_str(), 0,
                                         AM_MenuTable::OWNED_TITLE | checked, const_cast<ParamDef*>(p));
                }
            }
        }
    }
    return show ? viewMan->runMenu(0, 0) : 1;
}

// Paints from back to front, so the order of the blocks decides what covers what. Ring graphics
// are drawn once per position over the whole area, with the position passed as a fraction of a
// turn.
void AM_View_SnapshotDial::draw(AM_Context& context)
{
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    const float n = effectiveCount();
    const int32_t count = ringCount();
    if (AM_Graphic* g = getGraphic(BACKGROUND)) {
        g->draw(context, whole, 1.0f);
    }
    if (AM_Colour* background = getColour(0)) {
        context.setColour(background);
        context.fillRect(whole);
    }
    if (AM_Colour* border = getColour(1)) {
        context.setColour(border);
        // The half-pixel inset keeps the one-pixel line inside the bounds.
        context.strokeRect(Rect{whole.x + 0.5f, whole.y + 0.5f, whole.width - 1.0f, whole.height - 1.0f}, 1.0f);
    }
    if (AM_Graphic* g = getGraphic(SELECT_CIRC)) {
        for (int32_t i = 0; i < count; ++i) {
            g->draw(context, whole, static_cast<float>(i) / n);
        }
    }
    if (AM_Graphic* g = getGraphic(HIGHLITE)) {
        for (int32_t i = 0; i < count; ++i) {
            if (i != selectedSnapshot) {
                g->draw(context, whole, static_cast<float>(i) / n);
            }
        }
    }
    if (AM_Graphic* g = getGraphic(METER)) {
        g->draw(context, whole, meterValue / n);
    }
    if (AM_Graphic* g = getGraphic(DOWNLITE)) {
        // Divides by n - 1, unlike the other layers: snapshot 7 of 8 gives 7 / 7 = 1 here but 7 /
        // 8 for the ring graphics. A count of 1 would divide by zero and uses 0 instead.
        g->draw(context, whole, n > 1.0f ? static_cast<float>(selectedSnapshot) / (n - 1.0f) : 0.0f);
    }
    if (AM_Graphic* g = getGraphic(DIAL_CIRC)) {
        g->draw(context, whole, position / n);
    }
}

void AM_View_SnapshotDial::writeLayoutControl(std::FILE* file)
{
    AM_ViewControl::writeLayoutControl(file);
    AM_View_Interface* bridge = getBridge();
    if (!file || !bridge) {
        return;
    }
    auto write = [&](const char* key, int32_t id, int32_t index) {
        const ParamDef* p = index >= 0 ? bridge->getParameterRecord(index, false) : nullptr;
        const AM_ModuleDirectoryEntry* module = p ? bridge->getModuleEntry(p->moduleId) : nullptr;
        if (!module) {
            return;
        }
        // strnlen bounds the read of the module name, which may fill its array without a
        // terminator.
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='%d' value='%s:%s'", name, key, id,
                     scriptName(std::string(module->shortName, strnlen(module->shortName, sizeof module->shortName))
                                    .c_str())
                         .c_str(),
                     scriptName(std::string(p->shortNameView()).c_str()).c_str());
    };
    for (int32_t i = 0; i < std::min(entryCount, MAX_ENTRIES); ++i) {
        if (baseParameters[i] < 0) {
            continue;
        }
        write("s_parameter", i, baseParameters[i]);
        // An unset offset is not written; on loading, the slot then simply keeps the -1 from the
        // constructor.
        if (offsetParameters[i] > 0) {
            write("s_offset", i, offsetParameters[i]);
        }
    }
    if (!rebindControls) {
        std::fprintf(file, "\nPROPERTY control='%s' name='rebindControls' id='0' value='no'", name);
    }
}

// False means a malformed name. A well-formed name that matches no parameter returns true with
// index -1, so the caller still stores it and the entry keeps its number.
bool AM_View_SnapshotDial::readEntryName(const char* value, int32_t& index) const
{
    const char* colon = std::strchr(value, ':');
    if (!colon) {
        logMessage("snapshot dial '%s': '%s' is no MODULE:PARAMETER name; the line is skipped", name, value);
        return false;
    }
    // Splits at the first colon; later ones stay in the parameter name, so "A:B:C" gives "A" and
    // "B:C".
    const std::string module(value, static_cast<size_t>(colon - value));
    const std::string parameter(colon + 1);
    if (module.size() > kModulePart || parameter.size() > kParameterPart) {
        logMessage("snapshot dial '%s': '%s' has a module name over %d or a parameter name over %d characters; the "
                   "line is skipped",
                   name, value, static_cast<int32_t>(kModulePart), static_cast<int32_t>(kParameterPart));
        return false;
    }
    AM_View_Interface* bridge = getBridge();
    const ParamDef* p = bridge ? bridge->findParameterIndex(module.c_str(), parameter.c_str()) : nullptr;
    index = p ? p->index : -1;
    return true;
}

void AM_View_SnapshotDial::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (key && value && std::strcmp(key, "rebindControls") == 0) {
        // Only the exact text "no" turns re-binding off; other values turn it on.
        rebindControls = std::strcmp(value, "no") != 0;
    }
    const bool base = key && std::strcmp(key, "s_parameter") == 0;
    const bool offset = key && std::strcmp(key, "s_offset") == 0;
    if ((base || offset) && value) {
        int32_t index = -1;
        if (id < 0 || id >= MAX_ENTRIES) {
            logMessage("snapshot dial '%s': entry %d is outside 0..%d; the '%s' line is skipped", name, id,
                       MAX_ENTRIES - 1, key);
        } else if (readEntryName(value, index)) {
            if (base) {
                baseParameters[id] = index;
                // The count follows the highest id, so lines may come in any order: id 5 alone
                // gives six entries, with slots 0 to 4 still at -1. An offset line does not raise
                // the count.
                entryCount = std::max(entryCount, id + 1);
            } else {
                offsetParameters[id] = index;
            }
        }
    }
    AM_ViewControl::readLayoutProperty(key, id, value);
}
