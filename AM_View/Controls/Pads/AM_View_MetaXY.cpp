/*
 * Moves up to eight parameters from a single two-axis pad, ports 0 to 3 following horizontal
 * movement and ports 4 to 7 vertical movement. Connecting a parameter records its range and sets
 * the drag step shared by its group. A press stores the bound ports' positions, and drag events
 * then compute new positions from that snapshot, clamp them to the range and send them to the
 * ports. Drawing reads the port values again and does not use the snapshot. The edit menu, the
 * layout script and the inspector rows work on the same display fields, and a file-wide assignment
 * mode links the selection broadcast to the answers that bind parameters.
 */
#include "AM_View/Controls/Pads/AM_View_MetaXY.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Text/AM_FormatterMenu.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ValueToString.h"
#include "ObjectLibrary/AM_PreferencesText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The 2 in the rows of kPorts is the length of this array, so the two must change together.
// positionOf reads the bytes of a port value as a float, which is why the ports accept no other
// kinds of parameter.
const int32_t kFloatTypes[] = {AM_ParamTypeReal, AM_ParamTypeRealFixed};
const PortDefinition kPorts[] = {
    {0, "MetaX Value1", 2, kFloatTypes}, {1, "MetaX Value2", 2, kFloatTypes}, {2, "MetaX Value3", 2, kFloatTypes},
    {3, "MetaX Value4", 2, kFloatTypes}, {4, "MetaY Value1", 2, kFloatTypes}, {5, "MetaY Value2", 2, kFloatTypes},
    {6, "MetaY Value3", 2, kFloatTypes}, {7, "MetaY Value4", 2, kFloatTypes},
};
// Position in this table is the slot index that getColour receives, so DISPLAY_INFO must stay 0.
const char kColourSlots[][32] = {"DisplayInfoColour"};
// Listed in the order of the Graphic enum, whose values index these slots. Inserting or moving a
// name means changing the enum and the count of 7 passed in the constructor.
const char kGraphicSlots[][32] = {"MetaXYBackground",  "MetaXYActiveState", "MetaXYGrabFeedback", "MetaXYIndicator1",
                                  "MetaXYIndicator2", "MetaXYIndicator3",  "MetaXYIndicator4"};
/// The pairs, horizontal port then vertical port, wherever both groups are visited.
constexpr int32_t kPairOrder[AM_View_MetaXY::PORT_COUNT] = {0, 4, 1, 5, 2, 6, 3, 7};
/// Pointer travel over which the grab circle under the pointer fades out.
constexpr float kGrabFadeDistance = 50.0f;

// One variable for all pads. It differs from ASSIGN_NONE only while assignSelection is
// broadcasting, and handleMessage reads it there to learn which group the answers belong to.
int32_t classAssignMode = AM_View_MetaXY::ASSIGN_NONE;

bool isVertical(int32_t port)
{
    return port >= AM_View_MetaXY::GROUP_PORTS;
}

// A number a PROPERTY value gives a float field: a value that is no finite
// number leaves the field as it was.
void readFloat(const char* value, float& field)
{
    float v = 0.0f;
    // The order matters: v is tested only after a successful conversion. "abc" converts nothing
    // and "inf" is not finite, so both leave the field alone, while "2.5" is stored.
    if (std::sscanf(value, "%f", &v) == 1 && std::isfinite(v)) {
        field = v;
    }
}

} // namespace

// Turns a range width into position units per pointer step. The tests run from the widest range
// downward and the first match wins, so they cannot be reordered freely. A range of 2000 gives 10
// horizontally, but 20 vertically because it already exceeds 1500.
float AM_View_MetaXY::dragStepFor(float r, bool vertical)
{
    if (r > 10000.0f) {
        return 200.0f;
    }
    if (r > (vertical ? 6400.0f : 5000.0f)) {
        return 100.0f;
    }
    if (r > (vertical ? 1500.0f : 2500.0f)) {
        return vertical ? 20.0f : 50.0f;
    }
    if (r > (vertical ? 640.0f : 500.0f)) {
        return 10.0f;
    }
    if (r > 190.0f) {
        return 4.0f;
    }
    if (r > 130.0f) {
        return 2.0f;
    }
    // The small ranges are tested smallest first for the same reason: 5 gives 0.04, 8 gives 0.2
    // and 16 gives 0.4. What remains, 75 up to and including 130, takes the final 1.0.
    if (r < 8.0f) {
        return 0.04f;
    }
    if (r < 16.0f) {
        return 0.2f;
    }
    if (r < 75.0f) {
        return 0.4f;
    }
    return 1.0f;
}

AM_View_MetaXY::AM_View_MetaXY(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    // Ranges for ports that have had no parameter yet; connectParameter overwrites them.
    minimums.fill(-100.0f);
    maximums.fill(100.0f);
    registerColourGraphicSlots(0, PORT_COUNT, kPorts, 0, nullptr, 1, kColourSlots, 7, kGraphicSlots, true);
}

AM_ViewControl* AM_View_MetaXY::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_MetaXY(owner, rect);
}

int32_t AM_View_MetaXY::getAssignMode()
{
    return classAssignMode;
}

// The rows point straight at the member fields, so an edit through a row changes the pad itself.
// The count returned must match the rows filled in.
int32_t AM_View_MetaXY::getPropertyNames(PropertyEntry* out)
{
    // Set by writeLayoutProperties for the length of the base call, which then finds no rows to
    // write.
    if (writingScript) {
        return 0;
    }
    using E = PropertyEntry;
    out[0] = makePropertyRow("displayMode", E::INTEGER, &displayMode, 0, 3, 0, 1);
    out[1] = makePropertyRow("displayLineWidth", E::FLOAT, &displayLineWidth, 0.1f, 5, 0.1f, 0.01f);
    out[2] = makePropertyRow("displayPaddingSides", E::FLOAT, &displayPaddingSides, 0, 50, 0, 0.1f);
    out[3] = makePropertyRow("displayPaddingHigh", E::FLOAT, &displayPaddingHigh, 0, 50, 0, 0.1f);
    out[4] = makePropertyRow("sensitivityX", E::FLOAT, &controlSensitivityX, 0.1f, 10, 1, 0.1f);
    out[5] = makePropertyRow("sensitivityY", E::FLOAT, &controlSensitivityY, 0.1f, 10, 1, 0.1f);
    return 6;
}

// --- Ports ---------------------------------------------------------------------

void AM_View_MetaXY::connectParameter(int32_t port, const ParamDef* p)
{
    if (p && port >= 0 && port < PORT_COUNT) {
        const auto i = static_cast<size_t>(port);
        positions[i] = 0.0f;
        minimums[i] = p->minimum;
        maximums[i] = p->maximum;
        // The step belongs to the group, not the port, so the parameter connected last decides it
        // for all four. After a range of 200 (step 4) and then one of 1 (step 0.04) on horizontal
        // ports, both move by 0.04.
        const float step = dragStepFor(p->maximum - p->minimum, isVertical(port));
        (isVertical(port) ? dragStepY : dragStepX) = step;
    }
    AM_ViewControl::connectParameter(port, p);
}

void AM_View_MetaXY::parameterValueChanged(int32_t, const void*)
{
    if (displayMode == PAN_WIDTH) {
        invalidate();
    }
}

// Guards the divisions by the range and keeps parameters with a fixed value from being sent.
bool AM_View_MetaXY::hasRange(int32_t port) const
{
    const auto i = static_cast<size_t>(port);
    return maximums[i] != minimums[i];
}

float AM_View_MetaXY::positionOf(int32_t port)
{
    const void* value = getPortValuePointer(port);
    if (!value) {
        return 0.0f;
    }
    float v = 0.0f;
    // The port hands out an untyped pointer, so the bytes are copied into a float instead of being
    // read through a cast pointer.
    std::memcpy(&v, value, sizeof v);
    // Mode 1 takes an engine value to a position; showGroupInfo uses mode 0 for the way back.
    return applyCurve(port, v, 1);
}

// Expects a position, not an engine value, and does not test whether the port is bound; the
// callers do that first.
void AM_View_MetaXY::sendClamped(int32_t port, float v)
{
    // A parameter without a range has nothing to move to.
    if (!hasRange(port)) {
        return;
    }
    const auto i = static_cast<size_t>(port);
    float held = std::max(minimums[i], std::min(maximums[i], v));
    setPortValue(port, &held);
}

// Writes the name and formatted value of one port into view slot 0. A drag calls it for each bound
// port, so the text left standing is that of the last bound port visited.
void AM_View_MetaXY::showGroupInfo(int32_t port, const AM_ValueToStringObject* formatter, float value)
{
    const ParamDef* p = getPortParameter(port);
    AM_ViewSlot* info = viewMan ? viewMan->getViewSlot(0) : nullptr;
    if (!p || !formatter || !info || !hasRange(port)) {
        return;
    }
    const auto i = static_cast<size_t>(port);
    // Clamped in the same way as in sendClamped, so an overshooting drag shows the limit and not
    // the raw sum. The formatter takes an engine value, hence the conversion back through the
    // curve.
    const float engineValue = applyCurve(port, std::max(minimums[i], std::min(maximums[i], value)), 0);
    char text[valueTextCapacity] = {};
    formatter->valueToString(viewMan->getFormatterOwner(), p, &engineValue, text);
    AM_View_Interface* bridge = getBridge();
    info->module = bridge ? bridge->getModuleEntry(p->moduleId) : nullptr;
    copyUtf8Cut(info->name, p->longNameView());
    // strnlen keeps the read inside the buffer even if the formatter filled it without a
    // terminator.
    copyUtf8Cut(info->text, std::string_view(text, strnlen(text, sizeof text)));
    viewMan->setViewSlotValue(0, 1, nullptr);
}

// --- Pointer, wheel and timer ----------------------------------------------------

float AM_View_MetaXY::grabRadius() const
{
    // Taken at each use: the graphic's size is known only once it loaded.
    AM_Graphic* circle = getGraphic(GRAPHIC_GRAB_FEEDBACK);
    return circle ? circle->getWidth() / 2.0f : DEFAULT_GRAB_RADIUS;
}

bool AM_View_MetaXY::mouseDown(const float point[2], int32_t modifiers)
{
    // Distance is measured from the pad's centre. Without a graphic the radius is 30, and since
    // the corner of a 28 x 28 pad lies about 19.8 from the centre, such a pad accepts a press
    // anywhere. A press outside still returns true, but grabbing stays false and mouseDrag then
    // does nothing.
    if (displayMode == GRAB_FEEDBACK) {
        const float dx = point[0] - (bounds[0] + bounds[2] / 2.0f);
        const float dy = point[1] - (bounds[1] + bounds[3] / 2.0f);
        if (std::sqrt(dx * dx + dy * dy) > grabRadius()) {
            return true;
        }
    }
    grabbing = true;
    pressAt[0] = lastPoint[0] = point[0];
    pressAt[1] = lastPoint[1] = point[1];
    // The snapshot the whole drag is measured from. Without it a drag would start from positions
    // left by an earlier gesture and the parameters would jump.
    for (int32_t port : kPairOrder) {
        if (portBound(port)) {
            positions[static_cast<size_t>(port)] = positionOf(port);
        }
    }
    if (displayMode == NO_DISPLAY) {
        mirrorDrag = (modifiers & AM_InputModifier::CONTROL) != 0;
    }
    // Taken at the press, so pressing or releasing Shift during the drag does not change the
    // scale.
    fineDrag = (modifiers & AM_InputModifier::SHIFT) != 0;
    invalidate();
    return true;
}

// Computes each value from the press, not from the previous event, so rounding does not build up
// and returning to the press point restores the values. With a maximum of 100 and a press at 90, a
// movement worth 30 sends 100; moving back to 5 sends 95.
void AM_View_MetaXY::mouseDrag(const float point[2])
{
    if (displayMode == GRAB_FEEDBACK && !grabbing) {
        return;
    }
    lastPoint[0] = point[0];
    lastPoint[1] = point[1];
    float dx = point[0] - pressAt[0];
    // Screen y grows downward, so the difference is reversed to make an upward movement raise the
    // values.
    float dy = pressAt[1] - point[1];
    if (fineDrag) {
        // One hundredth of the step, but at least 0.01. For a range of 200 the step is 4: ten
        // units of travel give 0.4 here and 20 in the normal branch.
        dx *= std::max(0.01f, dragStepX * 0.01f);
        dy *= std::max(0.01f, dragStepY * 0.01f);
    } else {
        dx *= 0.5f * dragStepX;
        dy *= 0.5f * dragStepY;
    }
    dx *= controlSensitivityX;
    dy *= controlSensitivityY;
    // The formatter of a group is kept on its first port, where handleMenuCommand stores it, and
    // serves all four ports.
    const PortRecord* first = getPort(0);
    const PortRecord* firstY = getPort(GROUP_PORTS);
    const AM_ValueToStringObject* formatX = first ? first->formatter : nullptr;
    const AM_ValueToStringObject* formatY = firstY ? firstY->formatter : nullptr;
    for (int32_t i = 0; i < GROUP_PORTS; ++i) {
        // Reverses the second and fourth port of both groups. A movement of +20 then moves port 0
        // up by 20 and port 1 down by 20.
        const float f = mirrorDrag && (i == 1 || i == 3) ? -1.0f : 1.0f;
        if (portBound(i)) {
            const float v = positions[static_cast<size_t>(i)] + dx * f;
            sendClamped(i, v);
            showGroupInfo(i, formatX, v);
        }
        const int32_t j = i + GROUP_PORTS;
        if (portBound(j)) {
            const float v = positions[static_cast<size_t>(j)] + dy * f;
            sendClamped(j, v);
            showGroupInfo(j, formatY, v);
        }
    }
    invalidate();
}

void AM_View_MetaXY::mouseUp(const float point[2])
{
    // The last point is applied before grabbing is cleared; in grab feedback mode mouseDrag would
    // otherwise return without using it.
    mouseDrag(point);
    grabbing = false;
    invalidate();
}

// Moves the vertical group only. Positions are read anew at each call, so successive wheel steps
// add up and start from the present value, whoever set it. The modifiers are also taken per call,
// unlike in a drag.
void AM_View_MetaXY::mouseWheel(float step, int32_t modifiers)
{
    const float size = (modifiers & AM_InputModifier::SHIFT) ? std::max(0.01f, dragStepY * 0.01f) : dragStepY;
    const float d = step * size;
    const bool mirrored = (modifiers & AM_InputModifier::CONTROL) != 0;
    for (int32_t port = GROUP_PORTS; port < PORT_COUNT; ++port) {
        if (!portBound(port)) {
            continue;
        }
        const auto i = static_cast<size_t>(port);
        positions[i] = positionOf(port);
        // Ports 5 and 7 are the second and fourth of the vertical group, the ones a mirrored drag
        // reverses too.
        sendClamped(port, mirrored && (port == 5 || port == 7) ? positions[i] - d : positions[i] + d);
    }
    invalidate();
}

// The effect depends on the display mode: modes 0 and 2 restore the defaults, mode 1 toggles the
// widths, and mode 3 only redraws.
void AM_View_MetaXY::doubleClick(const float*, int32_t)
{
    if (displayMode == NO_DISPLAY || displayMode == GRAB_FEEDBACK) {
        for (int32_t port : kPairOrder) {
            if (const ParamDef* p = getPortParameter(port)) {
                positions[static_cast<size_t>(port)] = applyCurve(port, p->defaultValue, 1);
                sendClamped(port, positions[static_cast<size_t>(port)]);
            }
        }
    } else if (displayMode == PAN_WIDTH) {
        // Any width at its maximum: every width goes to its minimum, else
        // to its maximum; the pans go to their defaults either way.
        bool atMax = false;
        // This pass must finish before a port is changed, because one width at its maximum decides
        // for all. With widths of 100 and 40 on ranges 0 to 100, the first double-click sends both
        // to 0 and the next sends both to 100.
        for (int32_t port = GROUP_PORTS; port < PORT_COUNT; ++port) {
            if (const ParamDef* p = getPortParameter(port)) {
                positions[static_cast<size_t>(port)] = positionOf(port);
                // Both sides have gone through the same curve, so an exact comparison is
                // meaningful.
                atMax = atMax || positions[static_cast<size_t>(port)] == applyCurve(port, p->maximum, 1);
            }
        }
        for (int32_t port : kPairOrder) {
            const ParamDef* p = getPortParameter(port);
            if (!p) {
                continue;
            }
            const float target = !isVertical(port) ? p->defaultValue : (atMax ? p->minimum : p->maximum);
            positions[static_cast<size_t>(port)] = applyCurve(port, target, 1);
            sendClamped(port, positions[static_cast<size_t>(port)]);
        }
    }
    invalidate();
}

void AM_View_MetaXY::onTimer()
{
    if (displayMode == GRAB_FEEDBACK && !grabbing && feedbackLevel < 1.0f) {
        // The first tick after a grab lifts the level from 0 to 0.58, and later ones add 0.08, so
        // it reaches 1 on the seventh. Once there, the condition above stops further redraws.
        feedbackLevel = std::min(1.0f, std::max(0.5f, feedbackLevel) + 0.08f);
        invalidate();
    }
}

// --- Selection assignment and menus ------------------------------------------------

void AM_View_MetaXY::assignSelection(int32_t group)
{
    if (group != ASSIGN_X && group != ASSIGN_Y) {
        return;
    }
    const int32_t first = group == ASSIGN_X ? 0 : GROUP_PORTS;
    // The group is emptied first because handleMessage fills free ports only; with all four still
    // bound the answers would have no effect.
    for (int32_t port = first; port < first + GROUP_PORTS; ++port) {
        connectParameter(port, nullptr);
    }
    classAssignMode = group;
    // The pad passes itself as data, which lets handleMessage tell its own request from that of
    // another pad. The mode must be set before this call, and an answer arriving after the reset
    // below is ignored.
    broadcast(0, AM_ControlMessage::SELECTED_ANSWER, SELECTION_ASSIGN, this);
    classAssignMode = ASSIGN_NONE;
}

void AM_View_MetaXY::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == SELECTION_ASSIGN && data == this && classAssignMode != ASSIGN_NONE && sender != this) {
        auto* from = dynamic_cast<AM_ViewControl*>(sender);
        const ParamDef* p = from && from->getNumPorts() > 0 ? from->getPortParameter(0) : nullptr;
        if (p) {
            const int32_t first = classAssignMode == ASSIGN_X ? 0 : GROUP_PORTS;
            for (int32_t port = first; port < first + GROUP_PORTS; ++port) {
                // Each answer takes the first free port of the group and stops there, so the
                // parameters line up in the order of the answers. Once four are bound, further
                // answers bind nothing.
                if (!portBound(port)) {
                    connectParameter(port, p);
                    break;
                }
            }
        }
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

// With show set, opens the menu, fills it and returns the result of running it. Without it, only
// appends entries to a menu the caller has opened and returns 1, which is also how the base is
// called below.
int32_t AM_View_MetaXY::buildEditMenu(const float point[2], bool show)
{
    if (!viewMan) {
        return show ? 0 : 1;
    }
    if (show) {
        viewMan->openMenu(this, point, AM_MenuTable::EDITOR_MENU_TAG);
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    AM_ViewControl::buildEditMenu(point, false);
    // Two separators in a row: the table drops the second.
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    const int32_t modes = viewMan->addSubMenu(0, "Display Mode", 0, false);
    if (modes != AM_MenuTable::REFUSED) {
        const char* titles[] = {"no display", "pan width", "grab feedback"};
        // The menu offers modes 0 to 2; mode 3 is reached through the inspector row or the script.
        // The id carries the mode: pan width is number 4 with code 16, so 4 * 65536 + 16 = 262160,
        // and handleMenuCommand subtracts CMD_DISPLAY_FIRST to get 1 back.
        for (int32_t mode = 0; mode < 3; ++mode) {
            viewMan->addMenuItem(modes, commandId(CMD_DISPLAY_FIRST + mode, CHOICE_CODE), titles[mode], 0,
                                 AM_MenuTable::checkable(displayMode == mode), nullptr);
        }
    }
    viewMan->addMenuItem(0, commandId(CMD_SELECTION_X, COMMAND_CODE), "Selection 2 X", 0, 0, nullptr);
    viewMan->addMenuItem(0, commandId(CMD_SELECTION_Y, COMMAND_CODE), "Selection 2 Y", 0, 0, nullptr);
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    AM_addFormatterMenu(*this, 0, 0, commandId(CMD_FORMATTER_X, CHOICE_CODE), "Value To String X");
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    AM_addFormatterMenu(*this, GROUP_PORTS, 0, commandId(CMD_FORMATTER_Y, CHOICE_CODE), "Value To String Y");
    return show ? viewMan->runMenu(0, 0) : 1;
}

bool AM_View_MetaXY::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                       const AM_MenuEntry& entry)
{
    // Entry 0 of the edit menu is the title with the control's name, so choosing it counts as
    // handled and does nothing.
    if (index == 0) {
        return true;
    }
    const auto high = AM_MenuTag(entry.tag).highBits();
    const int32_t low = AM_MenuTag(entry.tag).code();
    // MIDI learn acts on the parameter of port 0 alone. Commands with this tag end here whether or
    // not they matched, and the base does not see them.
    if (menuTag == 0) {
        const ParamDef* p = getPortParameter(0);
        if (low == COMMAND_CODE && p && viewMan && high == CMD_MIDI_LEARN) {
            viewMan->startMidiLearn(p->index);
        } else if (low == COMMAND_CODE && p && viewMan && high == CMD_MIDI_UNLEARN) {
            viewMan->midiUnlearn(p->index);
        }
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG) {
        if (low == CHOICE_CODE && high >= CMD_DISPLAY_FIRST && high < CMD_DISPLAY_FIRST + 3) {
            displayMode = high - CMD_DISPLAY_FIRST;
            invalidate();
            return true;
        }
        // This test has no upper limit, so a new choice command numbered 7 or above would be taken
        // for a formatter unless it is handled earlier. If no formatter comes back, the command
        // goes on to the base.
        if (low == CHOICE_CODE && high >= CMD_FORMATTER_X && viewMan) {
            if (AM_ValueToStringObject* formatter = AM_chosenFormatter(*viewMan, entry)) {
                // Numbers 7 to 9 go to port 0 and those from 10 on to port 4, the two records
                // mouseDrag takes its formatters from.
                getPort(high < CMD_FORMATTER_Y_FROM ? 0 : GROUP_PORTS)->formatter = formatter;
                invalidate();
                return true;
            }
        }
        if (low == COMMAND_CODE && (high == CMD_SELECTION_X || high == CMD_SELECTION_Y)) {
            // The command number is passed on as the group, which works because CMD_SELECTION_X
            // and CMD_SELECTION_Y equal ASSIGN_X and ASSIGN_Y.
            assignSelection(high);
            return true;
        }
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

// --- GUI script ------------------------------------------------------------------------

void AM_View_MetaXY::writeLayoutControl(std::FILE* file)
{
    AM_ViewControl::writeLayoutControl(file);
    if (!file || displayMode == NO_DISPLAY) {
        return;
    }
    const std::string self = scriptName(name);
    // Points into self, which must therefore live until the last line is written.
    const char* control = self.c_str();
    std::fprintf(file, "\nPROPERTY control='%s' name='displayMode' id='0' value='%d'", control, displayMode);
    // These keys must match the strings compared in readLayoutProperty. The sensitivities are
    // spelled differently here than in the inspector rows.
    const std::pair<const char*, float> keys[] = {
        {"displayLineWidth", displayLineWidth},       {"displayPaddingHigh", displayPaddingHigh},
        {"displayPaddingSides", displayPaddingSides}, {"controlSensitivityX", controlSensitivityX},
        {"controlSensitivityY", controlSensitivityY},
    };
    for (const auto& [key, value] : keys) {
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%f'", control, key,
                     static_cast<double>(value));
    }
}

void AM_View_MetaXY::writeLayoutProperties(std::FILE* file)
{
    // The base writes the prototype and listener lines; the inspector rows
    // are left to the own keys, so that none appears twice.
    writingScript = true;
    AM_ViewControl::writeLayoutProperties(file);
    // Must be cleared again, or getPropertyNames would go on returning no rows to the inspector.
    writingScript = false;
}

void AM_View_MetaXY::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (key && value) {
        if (std::strcmp(key, "displayMode") == 0) {
            int32_t mode = 0;
            if (std::sscanf(value, "%d", &mode) == 1) {
                // A number outside 0 to 3 becomes 0 and is not moved to the nearest mode: "7"
                // gives no display. Text that is not a number leaves the mode unchanged.
                displayMode = mode >= NO_DISPLAY && mode <= PLAIN ? mode : NO_DISPLAY;
            }
        } else if (std::strcmp(key, "displayLineWidth") == 0) {
            readFloat(value, displayLineWidth);
        } else if (std::strcmp(key, "displayPaddingHigh") == 0) {
            readFloat(value, displayPaddingHigh);
        } else if (std::strcmp(key, "displayPaddingSides") == 0) {
            readFloat(value, displayPaddingSides);
        } else if (std::strcmp(key, "controlSensitivityX") == 0) {
            readFloat(value, controlSensitivityX);
        } else if (std::strcmp(key, "controlSensitivityY") == 0) {
            readFloat(value, controlSensitivityY);
        }
    }
    // Runs for the pad's own keys as well, so the base sees every property.
    AM_ViewControl::readLayoutProperty(key, id, value);
    invalidate();
}

// --- Drawing ---------------------------------------------------------------------------

void AM_View_MetaXY::draw(AM_Context& context)
{
    const Rect all{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, all, 0.0f);
    }
    if (grabbing) {
        if (AM_Graphic* active = getGraphic(GRAPHIC_ACTIVE)) {
            active->draw(context, all, 0.0f);
        }
    }
    if (displayMode == GRAB_FEEDBACK) {
        drawGrabFeedback(context);
    } else if (displayMode == PAN_WIDTH) {
        drawPanWidth(context);
    }
}

// Draws the circle at the centre when idle and under the pointer during a grab, then the four
// quadrants. It also changes state: it resets the level that onTimer raises.
void AM_View_MetaXY::drawGrabFeedback(AM_Context& context)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    if (AM_Graphic* circle = getGraphic(GRAPHIC_GRAB_FEEDBACK)) {
        const float s = circle->getWidth();
        if (!grabbing && feedbackLevel > 0.0f) {
            circle->draw(context, Rect{x + w / 2.0f - s / 2.0f, y + h / 2.0f - s / 2.0f, s, s}, nullptr, nullptr,
                         0.0f, 0.0f, feedbackLevel);
        } else if (grabbing) {
            const float dx = lastPoint[0] - pressAt[0];
            const float dy = lastPoint[1] - pressAt[1];
            const float d = std::min(kGrabFadeDistance, std::sqrt(dx * dx + dy * dy));
            // Fades with the distance from the press: 30 units away gives 1 - 30 / 50 = 0.4, and
            // from 50 on nothing is drawn.
            const float opacity = 1.0f - d / kGrabFadeDistance;
            if (opacity > 0.0f) {
                circle->draw(context, Rect{lastPoint[0] - s / 2.0f, lastPoint[1] - s / 2.0f, s, s}, nullptr, nullptr,
                             0.0f, 0.0f, opacity);
            }
            // Hides the idle circle at the moment of release, so that it fades in at the centre
            // from the next timer tick.
            feedbackLevel = 0.0f;
        }
    }
    // The value of largest magnitude of each group, -1 .. 1 over its range.
    float axis[2] = {0.0f, 0.0f};
    for (int32_t port = 0; port < PORT_COUNT; ++port) {
        if (!portBound(port) || !hasRange(port)) {
            continue;
        }
        const auto i = static_cast<size_t>(port);
        // Maps the range to -1 .. 1 with its middle at 0. For 0 to 100, a position of 75 gives 2 *
        // (0.75 - 0.5) = 0.5.
        const float v = 2.0f * ((positionOf(port) - minimums[i]) / (maximums[i] - minimums[i]) - 0.5f);
        float& kept = axis[isVertical(port) ? 1 : 0];
        if (std::fabs(v) > std::fabs(kept)) {
            kept = v;
        }
    }
    const float ax = axis[0];
    const float ay = axis[1];
    // Each quadrant adds the two axes with the signs of its corner. With ax = 0.5 and ay = 1, the
    // upper left gets 0.5, the upper right 1.5 cut to 1, and the lower two are negative and not
    // drawn.
    const struct {
        int32_t graphic;
        float opacity;
        Rect rect;
    } quadrants[] = {
        {GRAPHIC_INDICATOR1, std::min(1.0f, ay - ax), Rect{x, y, w / 2.0f, h / 2.0f}},
        {GRAPHIC_INDICATOR2, std::min(1.0f, ay + ax), Rect{x + w / 2.0f, y, w / 2.0f, h / 2.0f}},
        {GRAPHIC_INDICATOR3, std::min(1.0f, -ay - ax), Rect{x, y + h / 2.0f, w / 2.0f, h / 2.0f}},
        {GRAPHIC_INDICATOR4, std::min(1.0f, ax - ay), Rect{x + w / 2.0f, y + h / 2.0f, w / 2.0f, h / 2.0f}},
    };
    for (const auto& quadrant : quadrants) {
        AM_Graphic* indicator = getGraphic(quadrant.graphic);
        if (indicator && quadrant.opacity > 0.0f) {
            indicator->draw(context, quadrant.rect, nullptr, nullptr, 0.0f, 0.0f, quadrant.opacity);
        }
    }
}

void AM_View_MetaXY::drawPanWidth(AM_Context& context)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    float pan = 0.0f;
    float width = 0.0f;
    // Searches from the highest port down and stops at the first bound one, so a single horizontal
    // port supplies the pan.
    for (int32_t port = GROUP_PORTS - 1; port >= 0; --port) {
        if (portBound(port)) {
            const auto i = static_cast<size_t>(port);
            const float span = maximums[i] - minimums[i];
            const float position = positionOf(port);
            if (span != 0.0f) {
                // A range reaching below zero is measured from zero against half its span: on -100
                // to 100, a position of 50 gives 0.5.
                pan = minimums[i] >= 0.0f ? (position - minimums[i]) / span : position / (span * 0.5f);
            }
            break;
        }
    }
    for (int32_t port = PORT_COUNT - 1; port >= GROUP_PORTS; --port) {
        if (portBound(port)) {
            const auto i = static_cast<size_t>(port);
            const float span = maximums[i] - minimums[i];
            const float position = positionOf(port);
            if (span != 0.0f) {
                width = minimums[i] >= 0.0f ? (position - minimums[i]) / span : (position / span) * 0.5f;
            }
            break;
        }
    }
    // Limits the width to the room left on the nearer side, so the field stays centred on the pan.
    // With pan 0.5 and width 1 it becomes 0.5, reaching from 0 to 1, which gives l = 0.5 and r =
    // 1.
    const float narrowed = std::min(width, 1.0f - std::fabs(pan));
    const float left = std::max(-1.0f, pan - narrowed);
    const float right = std::min(1.0f, pan + narrowed);
    const float l = left * 0.5f + 0.5f;
    const float r = right * 0.5f + 0.5f;
    AM_Colour* display = getColour(DISPLAY_INFO);
    if (display) {
        context.setColour(display);
    }
    const float p = displayPaddingSides;
    const float q = displayPaddingHigh;
    const float lw = displayLineWidth;
    // Places a fraction inside the side padding and keeps the centre of the line half its width
    // from the border, so the stroke is not cut. With x = 0, w = 100, padding 10 and line width 2,
    // fraction 0 lands on 11, 0.5 on 50 and 1 on 89.
    const auto edge = [&](float fraction) {
        const float at = x + p + fraction * (w - 2.0f * p);
        return std::max(x + p + lw / 2.0f, std::min(x + w - p - lw / 2.0f, at));
    };
    const float xL = edge(l);
    const float xR = edge(r);
    context.drawLine(Point{xL, y + q}, Point{xL, y + h - q}, lw);
    // Edges closer together than one line width show as a single line with no fill.
    if (std::fabs(xR - xL) > lw) {
        context.drawLine(Point{xR, y + q}, Point{xR, y + h - q}, lw);
        if (display) {
            AM_Colour::Rgba fill;
            // A gradient is sampled at r - l, the share of the full field in use, so the fill
            // colour changes with the width. Other colours are taken at 0 and made translucent.
            if (display->isGradient() && display->getNumElements() >= 2) {
                fill = AM_Colour::sampleGradient(display, r - l);
            } else {
                fill = AM_Colour::sampleGradient(display, 0.0f);
                fill.alpha = 0.4f;
            }
            context.setColourRGBA(fill.red, fill.green, fill.blue, fill.alpha);
            context.fillRect(Rect{xL, y + q, xR - xL, h - 2.0f * q});
        }
    }
}
