/*
 * Draws and edits up to four handles on a two-axis pad. The bound ports hold the truth: handle
 * state, position and stacking order are worked out from them on every call, so painting and hit
 * testing follow the same order. A press on an enabled handle stores a snapshot of the grab, which
 * the drag steps use until the release, and new positions go through setHandleValues to be
 * clamped, rounded and sent. Focus has a local copy, which currentFocus refreshes whenever the
 * focus port holds a value. A context press builds a menu instead, partly decoded from a byte
 * block by appendBlock, whose actions call back into the control.
 */
#include "AM_View/Controls/Pads/AM_View_MultiXY.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr int32_t kHandles = AM_View_MultiXY::HANDLE_COUNT;

// The port definitions store pointers to these arrays, not copies, so the arrays need static
// lifetime.
const int32_t kWholeTypes[] = {AM_ParamTypeInteger};
const int32_t kRealTypes[] = {AM_ParamTypeReal};
const int32_t kBlockTypes[] = {AM_ParamTypeData};

// The class tables, generated from the handle count on first use: ports,
// colour slot names and graphic slot names, as the registry row's creator
// registers them.
struct Tables {
    PortDefinition ports[AM_View_MultiXY::PORT_COUNT];
    char colourNames[kHandles][32] = {};
    char graphicNames[AM_View_MultiXY::GRAPHIC_COUNT][32] = {};

    Tables()
    {
        // Formats without a %d simply ignore the number passed with them, so one call shape serves
        // both the fixed and the numbered names.
        auto port = [this](int32_t index, const int32_t* types, const char* format, int32_t number) {
            PortDefinition& p = ports[index];
            p.index = index;
            std::snprintf(p.name, sizeof p.name, format, number);
            p.numTypes = 1;
            p.types = types;
        };
        port(AM_View_MultiXY::PORT_FOCUSED, kWholeTypes, "FocusedXY", 0);
        // Names count from 1 while indexes count from 0. The first handle takes ports 1, 5 and 6
        // and the last takes 4, 11 and 12; with 0, 13 and 14 for the single ports, each index up
        // to PORT_COUNT is filled exactly once.
        for (int32_t i = 0; i < kHandles; ++i) {
            port(AM_View_MultiXY::statePort(i), kWholeTypes, "XY %d State", i + 1);
            port(AM_View_MultiXY::xPort(i), kRealTypes, "XY %d X", i + 1);
            port(AM_View_MultiXY::yPort(i), kRealTypes, "XY %d Y", i + 1);
            std::snprintf(colourNames[i], sizeof colourNames[i], "XY %d Colour", i + 1);
            std::snprintf(graphicNames[AM_View_MultiXY::GRAPHIC_FIRST_HANDLE + i], 32, "XY %d Handle", i + 1);
        }
        port(AM_View_MultiXY::PORT_CONTEXT_MENU, kBlockTypes, "ContextMenu", 0);
        port(AM_View_MultiXY::PORT_COMMAND, kBlockTypes, "Command", 0);
        std::snprintf(graphicNames[AM_View_MultiXY::GRAPHIC_BACKGROUND], 32, "Background");
        std::snprintf(graphicNames[AM_View_MultiXY::GRAPHIC_BACKGROUND_FOCUSED], 32, "Background Focused");
    }
};

const Tables& tables()
{
    // Built once, on the first call, and kept until the program ends, so pointers into the tables
    // stay valid for every control that registers them.
    static const Tables made;
    return made;
}

// Nearest integer, halves away from zero, of a value a port may hold
// (clamped first, so any float has an answer).
int32_t nearestWhole(float v)
{
    // NaN has to be caught first, because clamping does not remove it and lround has no defined
    // answer for it. Infinities need no such test: the clamp turns them into the limits, which fit
    // an int32_t.
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int32_t>(std::lround(std::clamp(static_cast<double>(v), -1.0e9, 1.0e9)));
}

// The parameter's range, or 0..1 without one.
void rangeOf(const ParamDef* p, float& low, float& high)
{
    low = p ? p->minimum : 0.0f;
    high = p ? p->maximum : 1.0f;
}

// The fraction of v between low and high; 0 for an empty range or no number.
float fractionOf(float v, float low, float high)
{
    const float range = high - low;
    // A NaN range gets past the first test, since NaN != 0 is true, and is stopped by isfinite.
    // This also covers ranges whose difference overflows to infinity.
    if (!(range != 0.0f) || !std::isfinite(range)) {
        return 0.0f;
    }
    // The fraction is not clamped, so a value outside the range gives a result below 0 or above 1.
    // A reversed range works too: with low 10 and high 0, the value 7.5 gives -2.5 / -10 = 0.25.
    const float f = (v - low) / range;
    return std::isfinite(f) ? f : 0.0f;
}

// v held to [low, high] (either order); no number gives low.
float holdTo(float v, float low, float high)
{
    if (std::isnan(v)) {
        return low;
    }
    // std::clamp is undefined when its lower limit exceeds the upper one, so the limits are sorted
    // first for parameters whose range runs downwards.
    return std::clamp(v, std::min(low, high), std::max(low, high));
}

// The info line's value text of one coordinate: sign, then |v| with one
// decimal, at least four characters, zero padded ("+05.0", "-12.5").
void appendCoordinate(std::string& out, float v)
{
    char text[64] = {};
    // The sign is written separately so that the width of four covers the digits alone. The
    // largest float needs 42 characters here, which fits the buffer.
    std::snprintf(text, sizeof text, "%c%04.1f", v < 0.0f ? '-' : '+', std::fabs(static_cast<double>(v)));
    out += text;
}

// The text of a zero-terminated or full field: at most maxBytes bytes,
// never a split UTF-8 sequence.
std::string fieldText(const uint8_t* field, size_t fieldBytes, size_t maxBytes)
{
    const auto* chars = reinterpret_cast<const char*>(field);
    // strnlen keeps the scan inside the field, because a full field carries no terminating zero.
    return AM_Menu::cutTitle(std::string_view(chars, strnlen(chars, fieldBytes)), maxBytes);
}

} // namespace

// Keeps two pieces of state: current is the menu that receives the next entry, and open is the
// stack of parents to return to. The pointers are held across the walk, so menus must not move in
// memory while entries are being added.
int32_t AM_MultiXYMenu::appendBlock(AM_Menu::Menu& top, const uint8_t* block, size_t bytes, int32_t itemsBefore,
                                    const CommandFactory& command)
{
    if (!block) {
        return 0;
    }
    // The table's root takes one of its entries.
    const int32_t itemRoom = AM_MenuTable::MAX_ENTRIES - 1;
    // The count starts with what the caller already added, so both sources share one limit; a
    // negative count is treated as none.
    int32_t items = std::max(itemsBefore, 0);
    // Counts the submenus opened during this walk and is never lowered on closing, so it limits
    // their total, not the nesting depth.
    int32_t subMenus = 0;
    int32_t added = 0;
    std::vector<AM_Menu::Menu*> open;
    AM_Menu::Menu* current = &top;
    // The division drops a trailing partial entry: 100 bytes hold three entries and the last 4
    // bytes are not read.
    const size_t entries = bytes / ENTRY_BYTES;
    for (size_t e = 0; e < entries; ++e) {
        const uint8_t* entry = block + e * ENTRY_BYTES;
        // Assembled byte by byte, so the result depends neither on the host's byte order nor on
        // the alignment of the block.
        const uint32_t word = static_cast<uint32_t>(entry[0]) | static_cast<uint32_t>(entry[1]) << 8 |
                              static_cast<uint32_t>(entry[2]) << 16 | static_cast<uint32_t>(entry[3]) << 24;
        // Tested before the other flags, so an end marker stops the walk even if its word also
        // carries separator, submenu or close bits.
        if (word & END_OF_LIST) {
            break;
        }
        if (items >= itemRoom) {
            logMessage("WARNING: more than max MenuItems!\n");
            break;
        }
        // The separator bit outranks the submenu bit: a word with both adds a separator and opens
        // nothing. Its close count still applies below.
        if (word & SEPARATOR) {
            current->addSeparator();
        } else if (word & OPENS_SUBMENU) {
            if (subMenus >= AM_MenuTable::MAX_SUBMENUS) {
                logMessage("WARNING: more than max SubMenus!\n");
                break;
            }
            ++subMenus;
            // The parent has to be pushed before current changes, otherwise closing the submenu
            // would return to the submenu itself.
            open.push_back(current);
            current = current->addSubMenu(fieldText(entry + TEXT_OFFSET, ENTRY_BYTES - TEXT_OFFSET, TEXT_CHARACTERS));
        } else {
            const std::string text = fieldText(entry + TEXT_OFFSET, ENTRY_BYTES - TEXT_OFFSET, TEXT_CHARACTERS);
            // Without a factory the action still appears, but with an empty callback.
            current->addAction(text, command ? command(word, text) : std::function<void()>{});
        }
        ++items;
        ++added;
        // A count beyond the open submenus stops at the top menu.
        for (uint32_t close = (word >> CLOSE_SHIFT) & CLOSE_MASK; close > 0 && !open.empty(); --close) {
            // The count applies after the entry itself. Word 0x0200 on an action gives (0x0200 >>
            // 8) & 7 = 2 and closes two levels; word 0x0900 opens a submenu and closes it at once,
            // leaving it empty.
            current = open.back();
            open.pop_back();
        }
    }
    return added;
}

AM_View_MultiXY::AM_View_MultiXY(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    const Tables& t = tables();
    registerColourGraphicSlots(0, PORT_COUNT, t.ports, 0, nullptr, kHandles, t.colourNames, GRAPHIC_COUNT,
                               t.graphicNames, true);
}

AM_ViewControl* AM_View_MultiXY::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_MultiXY(owner, rect);
}

int32_t AM_View_MultiXY::getPropertyNames(PropertyEntry* out)
{
    out[0] = makePropertyRow("Handle Radius", PropertyEntry::FLOAT, &handleRadius, 2, 100, 10, 1);
    out[1] = makePropertyRow("Border Offset", PropertyEntry::FLOAT, &borderOffset, 0, 100, 0, 1);
    out[2] = makePropertyRow("Allow Disable", PropertyEntry::BOOLEAN, &allowDisable, 0, 1, 0, 1);
    // The base rows follow the three rows above, so out needs room for both sets, and the 3 must
    // change in both places if a row is added here.
    return 3 + AM_ViewControl::getPropertyNames(out + 3);
}

void AM_View_MultiXY::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    AM_ViewControl::readLayoutProperty(key, id, value);
    // The base reader has already stored the value at this point. Either key triggers the full
    // check, because only the sum of radius and offset decides whether the handles have room.
    if (key && (std::strcmp(key, "Handle Radius") == 0 || std::strcmp(key, "Border Offset") == 0)) {
        holdPropertyRow(key, "MultiXY");
        fitInsetToBounds();
    }
}

void AM_View_MultiXY::fitInsetToBounds()
{
    // Keep w - 2g and h - 2g at least 1 pixel: the offset gives way first,
    // then the radius down to its row's minimum of 2.
    const float side = std::min(bounds[2], bounds[3]);
    // Solves side - 2g >= 1 for g: a 128 pixel side leaves room for an inset of 63.5.
    const float room = (side - 1.0f) / 2.0f;
    // Written as a negated comparison so that a NaN sum also returns here and leaves both values
    // as they are.
    if (!(borderOffset + handleRadius > room)) {
        return;
    }
    const float oldRadius = handleRadius;
    const float oldOffset = borderOffset;
    // With a side of 41 the room is 20: radius 15 and offset 10 become 15 and 5, while radius 30
    // and offset 10 become 20 and 0.
    borderOffset = std::max(0.0f, room - handleRadius);
    if (borderOffset + handleRadius > room) {
        // The floor of 2 can still exceed the room. A side of 3 has room for 1 only, and frame()
        // then supplies the one-pixel span.
        handleRadius = std::max(2.0f, room);
    }
    logMessage("MultiXY '%s': Handle Radius %.2f and Border Offset %.2f leave no room in %.2f x %.2f; %.2f and "
               "%.2f are used",
               name, static_cast<double>(oldRadius), static_cast<double>(oldOffset), static_cast<double>(bounds[2]),
               static_cast<double>(bounds[3]), static_cast<double>(handleRadius), static_cast<double>(borderOffset));
}

AM_View_MultiXY::Frame AM_View_MultiXY::frame() const
{
    float inset = borderOffset + handleRadius;
    if (!std::isfinite(inset)) {
        inset = 0.0f;
    }
    // A later resize or an inspector edit may leave less than the inset
    // needs: the span never falls below one pixel.
    const float spanX = bounds[2] - 2.0f * inset;
    const float spanY = bounds[3] - 2.0f * inset;
    // A NaN span fails the comparison and becomes 1 as well, so the divisions in dragTo always
    // have a usable divisor.
    return Frame{inset, spanX >= 1.0f ? spanX : 1.0f, spanY >= 1.0f ? spanY : 1.0f};
}

// Copies the port's value as a float, whole-number ports included. On failure out is left
// untouched, so callers preset the value they want to fall back on.
bool AM_View_MultiXY::portValue(int32_t port, float& out)
{
    const void* value = getPortValuePointer(port);
    if (!value) {
        return false;
    }
    std::memcpy(&out, value, sizeof out);
    return true;
}

int32_t AM_View_MultiXY::getHandleState(int32_t handle)
{
    if (handle < 0 || handle >= kHandles) {
        return ABSENT;
    }
    float x = 0.0f;
    float y = 0.0f;
    // Both coordinates are needed for a handle to exist; the values themselves are not used here.
    if (!portValue(xPort(handle), x) || !portValue(yPort(handle), y)) {
        return ABSENT;
    }
    float stateValue = 0.0f;
    // A handle whose State port has no value counts as enabled. The value is rounded first, so 0.4
    // reads as off and 0.5 as on.
    const bool enabled = !portValue(statePort(handle), stateValue) || nearestWhole(stateValue) != 0;
    float focusValue = 0.0f;
    const bool focused = portValue(PORT_FOCUSED, focusValue) && focusValue == static_cast<float>(handle);
    if (enabled) {
        return focused ? FOCUSED : NORMAL;
    }
    // Being switched off outranks the focus: a disabled handle named by the focus port still
    // answers DISABLED. getDrawOrder therefore compares the port itself rather than relying on
    // this state. DISABLED is returned only while allowDisable is set.
    return allowDisable ? DISABLED : FOCUSED;
}

int32_t AM_View_MultiXY::getDrawOrder(std::array<int32_t, HANDLE_COUNT>& order)
{
    std::array<int32_t, HANDLE_COUNT> keys{};
    int32_t count = 0;
    float focusValue = 0.0f;
    const bool focusBound = portValue(PORT_FOCUSED, focusValue);
    for (int32_t i = 0; i < kHandles; ++i) {
        const int32_t state = getHandleState(i);
        if (state == ABSENT) {
            continue;
        }
        // keys is indexed by handle while order is packed without gaps, so absent handles leave
        // unused keys. A disabled handle that holds the focus is lifted to the top key as well.
        keys[static_cast<size_t>(i)] = focusBound && focusValue == static_cast<float>(i) ? FOCUSED : state;
        order[static_cast<size_t>(count++)] = i;
    }
    // With four normal handles and a focus value of 2 the keys are 1, 1, 2, 1 and the order
    // becomes 3, 1, 0, 2. Handle 2 is painted last and is the first one handleAt tries.
    std::sort(order.begin(), order.begin() + count, [&keys](int32_t a, int32_t b) {
        const int32_t ka = keys[static_cast<size_t>(a)];
        const int32_t kb = keys[static_cast<size_t>(b)];
        return ka != kb ? ka < kb : a > b;
    });
    return count;
}

// Does not check the index or the handle's state; callers pass handles already known to be
// present. With a 128 pixel square, radius 10 and no offset, the inset is 10 and the span 108, so
// x = y = 25 in ranges of 0..100 lands at (37, 91). Y is flipped because window coordinates grow
// downwards.
Point AM_View_MultiXY::getHandlePosition(int32_t handle)
{
    const Frame f = frame();
    float x = 0.0f;
    float y = 0.0f;
    portValue(xPort(handle), x);
    portValue(yPort(handle), y);
    float x0 = 0.0f;
    float x1 = 1.0f;
    float y0 = 0.0f;
    float y1 = 1.0f;
    rangeOf(getPortParameter(xPort(handle)), x0, x1);
    rangeOf(getPortParameter(yPort(handle)), y0, y1);
    return Point{f.inset + f.spanX * fractionOf(x, x0, x1), f.inset + f.spanY * (1.0f - fractionOf(y, y0, y1))};
}

int32_t AM_View_MultiXY::handleAt(const float point[2])
{
    std::array<int32_t, HANDLE_COUNT> order{};
    const int32_t count = getDrawOrder(order);
    // Disabled handles take part, so one lying on top hides those beneath it from the pointer.
    // Callers test for DISABLED themselves.
    for (int32_t k = count - 1; k >= 0; --k) {
        const int32_t i = order[static_cast<size_t>(k)];
        const Point c = getHandlePosition(i);
        const float dx = point[0] - (bounds[0] + c.x);
        const float dy = point[1] - (bounds[1] + c.y);
        if (std::sqrt(dx * dx + dy * dy) < handleRadius) {
            return i;
        }
    }
    return -1;
}

void AM_View_MultiXY::focus(int32_t handle)
{
    // Stored even when the focus port has no parameter, so the wheel can still step from the last
    // handle chosen.
    focusedHandle = handle;
    if (getPortParameter(PORT_FOCUSED)) {
        const float v = static_cast<float>(handle);
        setPortValue(PORT_FOCUSED, &v);
    }
}

int32_t AM_View_MultiXY::soleHandle()
{
    int32_t found = -1;
    for (int32_t i = 0; i < kHandles; ++i) {
        if (getHandleState(i) != ABSENT) {
            if (found >= 0) {
                return -1;
            }
            found = i;
        }
    }
    return found;
}

void AM_View_MultiXY::focusSoleHandle()
{
    // A disabled handle counts as present here, so it can receive the focus if it is the only one.
    if (const int32_t only = soleHandle(); only >= 0) {
        focus(only);
    }
}

int32_t AM_View_MultiXY::currentFocus()
{
    float v = 0.0f;
    if (portValue(PORT_FOCUSED, v)) {
        // The engine's value is kept as it is, even outside the handle range. getHandleState
        // answers ABSENT for such an index and mouseWheel wraps it.
        focusedHandle = nearestWhole(v);
    }
    return focusedHandle;
}

void AM_View_MultiXY::setHandleValues(int32_t handle, float x, float y)
{
    if (handle < 0 || handle >= kHandles) {
        return;
    }
    float x0 = 0.0f;
    float x1 = 1.0f;
    float y0 = 0.0f;
    float y1 = 1.0f;
    rangeOf(getPortParameter(xPort(handle)), x0, x1);
    rangeOf(getPortParameter(yPort(handle)), y0, y1);
    // fineDrag keeps its last setting after the release, so dragging must be tested too; otherwise
    // a double click after a Shift drag would land on hundredths. During a fine drag 12.346
    // becomes 1235 / 100 = 12.35, otherwise 12.
    const double q = dragging && fineDrag ? FINE_QUANTUM : 1.0;
    x = static_cast<float>(std::round(static_cast<double>(holdTo(x, x0, x1)) * q) / q);
    y = static_cast<float>(std::round(static_cast<double>(holdTo(y, y0, y1)) * q) / q);
    setPortValue(xPort(handle), &x);
    setPortValue(yPort(handle), &y);

    // The ports are set before this point, so the new position is sent even when there is no view
    // manager to show it.
    AM_ViewSlot* info = viewMan ? viewMan->getViewSlot(0) : nullptr;
    if (!info) {
        return;
    }
    std::snprintf(info->name, sizeof info->name, "X/Y%d", handle + 1);
    std::string text;
    appendCoordinate(text, x);
    text += '/';
    appendCoordinate(text, y);
    // One byte is held back so that the cleared field always keeps a terminating zero after the
    // copy.
    const std::string shown = AM_Menu::cutTitle(text, sizeof info->text - 1);
    std::memset(info->text, 0, sizeof info->text);
    std::memcpy(info->text, shown.data(), shown.size());
    viewMan->setViewSlotValue(0, 1, nullptr);
}

void AM_View_MultiXY::callCommand(uint32_t word, const std::string& text)
{
    // For a data parameter the maximum is its size in bytes. The comparison is negated so that a
    // NaN maximum is refused too.
    const ParamDef* p = getPortParameter(PORT_COMMAND);
    if (!p || p->kind() != AM_ParamTypeData || AM_View_Interface::isTextParameter(*p) ||
        !(std::trunc(p->maximum) == static_cast<float>(COMMAND_BYTES))) {
        logMessage("MultiXY '%s': '%s' sends nothing: \"Command\" is no %d-byte block", name, text.c_str(),
                   COMMAND_BYTES);
        return;
    }
    // The engine receives the word unchanged, little-endian.
    const uint8_t bytes[COMMAND_BYTES] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                          static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    setPortValue(PORT_COMMAND, bytes);
}

void AM_View_MultiXY::toggleHandleEnabled(int32_t handle, bool wasEnabled)
{
    if (handle < 0 || handle >= kHandles || !getPortParameter(statePort(handle))) {
        return;
    }
    // Acts on the state captured when the menu was built, not on the current one, so the result
    // matches the tick the user saw.
    const float v = wasEnabled ? 0.0f : 1.0f;
    setPortValue(statePort(handle), &v);
}

bool AM_View_MultiXY::openContextMenu(const float point[2])
{
    focusSoleHandle();
    AM_Menu::Menu menu(viewMan);
    int32_t items = 0;
    if (allowDisable) {
        for (int32_t i = 0; i < kHandles; ++i) {
            float stateValue = 0.0f;
            // A handle without a State value gets no entry, because there would be nothing to
            // toggle.
            if (getHandleState(i) == ABSENT || !portValue(statePort(i), stateValue)) {
                continue;
            }
            const bool enabled = getHandleState(i) != DISABLED;
            // The action captures this, so the control has to outlive the menu's callbacks.
            AM_Menu::Action* action = menu.addAction("Enable XY" + std::to_string(i + 1),
                                                     [this, i, enabled] { toggleHandleEnabled(i, enabled); });
            action->flags = AM_MenuTable::checkable(enabled);
            ++items;
        }
    }
    const ParamDef* p = getPortParameter(PORT_CONTEXT_MENU);
    if (p && p->kind() == AM_ParamTypeData && !AM_View_Interface::isTextParameter(*p)) {
        // The bridge's copy holds exactly blockBytesOf bytes of the engine's block.
        const size_t bytes = AM_View_Interface::blockBytesOf(*p);
        if (bytes >= AM_MultiXYMenu::ENTRY_BYTES) {
            const auto* block = static_cast<const uint8_t*>(getPortValuePointer(PORT_CONTEXT_MENU));
            // items is passed on so that the entries above count towards the table's limits. The
            // inner function captures word and text by copy, because the string belongs to the
            // walk and is gone by the time an entry is chosen.
            AM_MultiXYMenu::appendBlock(menu, block, bytes, items, [this](uint32_t word, const std::string& text) {
                return std::function<void()>([this, word, text] { callCommand(word, text); });
            });
        }
    }
    if (!viewMan) {
        return false;
    }
    return viewMan->showMenuAt(point, 0, menu) != 0;
}

bool AM_View_MultiXY::mouseDown(const float point[2], int32_t modifiers)
{
    if (modifiers & AM_InputModifier::CONTEXT) {
        return openContextMenu(point);
    }
    const int32_t hit = handleAt(point);
    if (hit >= 0) {
        // A press on a disabled handle starts no drag and leaves the focus alone, but is still
        // consumed.
        if (getHandleState(hit) != DISABLED) {
            focus(hit);
            fineDrag = (modifiers & AM_InputModifier::SHIFT) != 0;
            dragHandle = hit;
            pressHandlePosition = getHandlePosition(hit);
            dragStart = Point{point[0], point[1]};
            // Preset to 0 because portValue leaves its output untouched on failure. These two are
            // the base values of a fine drag.
            pressX = 0.0f;
            pressY = 0.0f;
            portValue(xPort(hit), pressX);
            portValue(yPort(hit), pressY);
            dragging = true;
        }
    } else {
        focusSoleHandle();
    }
    invalidate();
    return true;
}

void AM_View_MultiXY::dragTo(const float point[2])
{
    float x = 0.0f;
    float y = 0.0f;
    if (fineDrag) {
        // Works in parameter units, independent of the pad's size and the parameter's range: 50
        // pixels to the right of a start at 10 gives 10.5. Each step starts from the value at the
        // press, so rounding errors do not add up.
        x = pressX + (point[0] - dragStart.x) * FINE_UNITS_PER_PIXEL;
        y = pressY - (point[1] - dragStart.y) * FINE_UNITS_PER_PIXEL;
    } else {
        const Frame f = frame();
        const float nx = (point[0] - (dragStart.x - pressHandlePosition.x) - bounds[0] - f.inset) / f.spanX;
        const float ny = 1.0f - (point[1] - (dragStart.y - pressHandlePosition.y) - bounds[1] - f.inset) / f.spanY;
        float x0 = 0.0f;
        float x1 = 1.0f;
        float y0 = 0.0f;
        float y1 = 1.0f;
        rangeOf(getPortParameter(xPort(dragHandle)), x0, x1);
        rangeOf(getPortParameter(yPort(dragHandle)), y0, y1);
        x = x0 + (x1 - x0) * nx;
        y = y0 + (y1 - y0) * ny;
    }
    setHandleValues(dragHandle, x, y);
    invalidate();
}

void AM_View_MultiXY::mouseDrag(const float point[2])
{
    // Moves count only after a press that took hold of an enabled handle.
    if (dragging) {
        dragTo(point);
    }
}

void AM_View_MultiXY::mouseUp(const float point[2])
{
    if (dragging) {
        // Must run before the flag is cleared: setHandleValues reads dragging to choose its
        // rounding, and a fine drag would otherwise jump to whole units on release.
        dragTo(point);
        dragging = false;
    }
}

void AM_View_MultiXY::doubleClick(const float point[2], int32_t)
{
    const int32_t hit = handleAt(point);
    if (hit < 0 || getHandleState(hit) == DISABLED) {
        return;
    }
    focus(hit);
    const ParamDef* px = getPortParameter(xPort(hit));
    const ParamDef* py = getPortParameter(yPort(hit));
    // The defaults pass through the same clamping and rounding as a dragged position.
    setHandleValues(hit, px ? px->defaultValue : 0.0f, py ? py->defaultValue : 0.0f);
}

void AM_View_MultiXY::mouseWheel(float step, int32_t)
{
    const int32_t d = step > 0.0f ? 1 : -1;
    const int32_t f = currentFocus();
    // The walk takes at most one round; a focus outside 0..3 (an engine
    // value) starts from its place modulo the handle count.
    const int32_t start = ((f % kHandles) + kHandles) % kHandles;
    for (int32_t k = 1; k <= kHandles; ++k) {
        // % keeps the sign of its left operand, so the count is added before the second modulo:
        // from 0 a step down gives -1, then 3.
        const int32_t candidate = ((start + d * k) % kHandles + kHandles) % kHandles;
        // Reaching the focused handle again means that the round is complete and no other handle
        // was eligible.
        if (candidate == f) {
            break;
        }
        // Disabled and absent handles are passed over: with the focus on 1 and handle 2 absent, a
        // step up goes to 3.
        if (getHandleState(candidate) == NORMAL) {
            focus(candidate);
            invalidate();
            return;
        }
    }
}

void AM_View_MultiXY::onTimer() {}

void AM_View_MultiXY::draw(AM_Context& context)
{
    // Also refreshes the stored focus from the port, so painting keeps getFocusedHandle up to
    // date.
    const int32_t f = currentFocus();
    AM_Graphic* focusedBackground = getGraphic(GRAPHIC_BACKGROUND_FOCUSED);
    AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND);
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    // Falls back to the plain background when the focused graphic is missing or the current handle
    // is not in the focused state; with neither graphic nothing is painted behind the handles.
    if (focusedBackground && getHandleState(f) == FOCUSED) {
        focusedBackground->draw(context, whole, 1.0f);
    } else if (background) {
        background->draw(context, whole, 1.0f);
    }
    std::array<int32_t, HANDLE_COUNT> order{};
    const int32_t count = getDrawOrder(order);
    const float r = handleRadius;
    // Later handles cover earlier ones, and handleAt walks the same order backwards, so the handle
    // seen on top is the one that gets picked.
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = order[static_cast<size_t>(k)];
        const Point relative = getHandlePosition(i);
        const Point c{bounds[0] + relative.x, bounds[1] + relative.y};
        if (AM_Graphic* handle = getGraphic(GRAPHIC_FIRST_HANDLE + i)) {
            const int32_t state = getHandleState(i);
            // The graphic's frame is chosen by a fraction: 0 for disabled, 0.5 for normal, 1 for
            // focused. ABSENT cannot occur, since getDrawOrder leaves those handles out.
            const float frame = state == FOCUSED ? 1.0f : state == NORMAL ? 0.5f : 0.0f;
            handle->draw(context, Rect{c.x - r, c.y - r, 2.0f * r, 2.0f * r}, frame);
        } else {
            if (const AM_Colour* colour = getColour(i)) {
                context.setColour(colour);
            } else {
                context.setColourRGBA32(DEFAULT_HANDLE_RGBA);
            }
            // Without a handle graphic the circle looks the same in every state; only the handle's
            // colour slot affects it.
            context.fillCircle(c, r);
        }
    }
}
