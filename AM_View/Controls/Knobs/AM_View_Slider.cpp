/*
 * Turns mouse, wheel and menu input into one parameter value and draws that value as a handle, a
 * bar or a value graphic. Connecting the value port loads the range, default and names on which
 * the geometry and input code rely. Input handlers work out a candidate value and pass it through
 * setValuePort to setPortValue, which clamps it, turns the linked pane page, sends it to the
 * parameter and stores it. Meter feedback takes another path: a timer polls it into feedbackValue,
 * which drives the bar and can replace the value itself. Orientation and inversion affect both
 * directions, so position-to-value and value-to-position code must stay in step.
 */
#include "AM_View/Controls/Knobs/AM_View_Slider.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Text/AM_FormatterMenu.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

const int32_t kValueTypes[] = {AM_ParamTypeReal, AM_ParamTypeRealFixed, AM_ParamTypeInteger};
const int32_t kFeedbackTypes[] = {AM_ParamTypeMeter};
const int32_t kSnapTypes[] = {AM_ParamTypeData, AM_ParamTypeRawData};
// The counts 3, 1 and 2 are written by hand and must match the lengths of the type arrays above.
const PortDefinition kPorts[] = {
    {0, "Slider Value", 3, kValueTypes}, {1, "Feedback", 1, kFeedbackTypes}, {2, "Snapping", 2, kSnapTypes}};
const char kColourSlots[][32] = {"Background", "Border", "Value"};
const char kGraphicSlots[][32] = {"SliderBackground", "SliderValue", "SliderHandle"};

// Low part of this control's menu tags. Items are added as high * 65536 + code, so the
// "upsideDown" item has the tag 2 * 65536 + 5 = 131077, and handleMenuCommand splits it into high
// 2 and code 5 again.
constexpr int32_t kOwnCode = 5;
constexpr int32_t kPaneCode = 16;
// High tag parts, not whole tags. handleMenuCommand tests both before it reads a high part as a
// snap point entry.
constexpr int32_t kMidiLearnCommand = 200;
constexpr int32_t kMidiUnlearnCommand = 201;
constexpr uint32_t kEditOutline = 0xFF880044;
constexpr float kMaxInset = 16.0f;
constexpr char kIterativeMode[] = "Iterative Mode";

// Built by a lambda because the key's text fields are arrays that have to be filled by copying.
// getPreferenceKeys hands out its address, so it must live as long as the program.
const AM_ControlPreferenceKey kIterativeKey = [] {
    AM_ControlPreferenceKey key;
    std::snprintf(key.owner, sizeof key.owner, "%s", "All");
    std::snprintf(key.name, sizeof key.name, "%s", kIterativeMode);
    std::snprintf(key.defaultValue, sizeof key.defaultValue, "%s", "Off");
    key.scope = AM_ControlPreferenceKey::GLOBAL;
    return key;
}();

// Gives a divisor that cannot be zero, infinite or NaN. With minimum and maximum both 5, (5 - 5) /
// divisorOf(0) is 0 / 1 = 0 rather than NaN.
float divisorOf(float d)
{
    return d != 0.0f && std::isfinite(d) ? d : 1.0f;
}

// Halves away from zero, within the int range.
int32_t roundAway(float v)
{
    // Converting NaN or infinity to an integer is undefined in C++, so both are caught before the
    // cast.
    if (!std::isfinite(v)) {
        return 0;
    }
    // 2.5 gives 3 and -2.5 gives -3. The limit of 2.0e9 lies below the int32_t maximum of
    // 2147483647, which keeps the cast defined.
    return static_cast<int32_t>(std::clamp(std::round(v), -2.0e9f, 2.0e9f));
}

} // namespace

AM_View_Slider::AM_View_Slider(AM_ViewManBase* owner, const float rect[4])
    : AM_DraggedValueControl<AM_View_ModClient>(owner, rect, "slider")
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 3, kPorts, 0, nullptr, 3, kColourSlots, 3, kGraphicSlots, false);
}

// Takes the slider off the manager's listener list, so that no later preference change is
// delivered to a destroyed object.
AM_View_Slider::~AM_View_Slider()
{
    if (viewMan) {
        viewMan->removePreferenceListener(kIterativeKey.owner, kIterativeKey.name, kIterativeKey.group, this);
    }
}

AM_ViewControl* AM_View_Slider::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_Slider(owner, rect);
}

// A control that is going away may be the linked pane. The link is dropped before the base class
// handles the message, so paneLink does not keep a pointer to it.
void AM_View_Slider::handleMessage(AM_Object* sender, int32_t type, int32_t arg, void* data)
{
    if (type == AM_ControlMessage::FORGET_CONTROL && sender) {
        if (auto* control = dynamic_cast<AM_ViewControl*>(sender)) {
            paneLink.forget(control);
        }
    }
    AM_DraggedValueControl::handleMessage(sender, type, arg, data);
}

// Appends seven rows after those of matrixSpotRows and returns the total, so out must have room
// for both. n is the next free index and the running count at once. The rows hold the addresses of
// members and are valid only while this slider exists.
int32_t AM_View_Slider::getPropertyNames(PropertyEntry* out)
{
    using E = PropertyEntry;
    int32_t n = matrixSpotRows(out);
    out[n++] = makePropertyRow("leftInset", E::FLOAT, &leftInset, 0, kMaxInset, 0, 1);
    out[n++] = makePropertyRow("rightInset", E::FLOAT, &rightInset, 0, kMaxInset, 0, 1);
    out[n++] = makePropertyRow("topInset", E::FLOAT, &topInset, 0, kMaxInset, 0, 1);
    out[n++] = makePropertyRow("bottomInset", E::FLOAT, &bottomInset, 0, kMaxInset, 0, 1);
    out[n++] = makePropertyRow("feedbackIsValue", E::BOOLEAN, &feedbackIsValue, 0, 1, 0, 1);
    out[n++] = makePropertyRow("wantRTZ", E::BOOLEAN, &wantRTZ, 0, 1, 0, 1);
    out[n++] = makePropertyRow("enableRelative", E::BOOLEAN, &enableRelative, 0, 1, 1, 1);
    return n;
}

// Takes over the parameter's range only if the port accepts its type. A null or unaccepted
// parameter leaves range, default and names as they were, and in either case the call goes on to
// the base class.
void AM_View_Slider::connectParameter(int32_t port, const ParamDef* p)
{
    const PortDefinition* definition = getPortDefinition(port);
    if (p && definition && definition->accepts(p->type)) {
        if (port == PORT_FEEDBACK) {
            // Feedback is polled: onTimer reads the meter, so without the timer feedbackValue
            // would not follow it.
            setNeedsTimer(true);
        } else if (port == PORT_VALUE) {
            minimum = p->minimum;
            maximum = p->maximum;
            defaultValue = p->defaultValue;
            valueNames.clear();
            hasNames = p->kind() == AM_ParamTypeInteger;
            const float span = maximum - minimum;
            // One name per whole step, both ends included: a range of 0 to 3 has span 3 and gets 4
            // names, up to MAX_VALUE_NAMES. With an unusable span hasNames stays true while
            // valueNames is empty, and postNamedInfo then shows the number.
            if (hasNames && std::isfinite(span) && span >= 0.0f) {
                const int32_t count =
                    static_cast<int32_t>(std::min(span, static_cast<float>(MAX_VALUE_NAMES - 1))) + 1;
                valueNames = formatValueNames(p, minimum, static_cast<size_t>(count));
            }
        }
    }
    AM_View_ModClient::connectParameter(port, p);
}

const void* AM_View_Slider::getPortValuePointer(int32_t)
{
    return &value;
}

// Stores a value arriving for the value port. NaN and infinity are dropped here, so the last
// finite value stays in use for geometry and drawing.
void AM_View_Slider::parameterValueChanged(int32_t port, const void* arriving)
{
    if (port == PORT_VALUE && arriving) {
        const float v = *static_cast<const float*>(arriving);
        if (std::isfinite(v)) {
            value = v;
        }
    }
    AM_View_ModClient::parameterValueChanged(port, arriving);
}

// The common path for each change made at this control. The order is clamp, pane page, parameter,
// own value, info text, so the later steps all see the clamped number.
void AM_View_Slider::setPortValue(int32_t port, const void* given)
{
    if (!takesPortValue(given)) {
        return;
    }
    const PortRecord* record = getPort(port);
    if (!record) {
        return;
    }
    float v = *static_cast<const float*>(given);
    // std::clamp is undefined when the lower limit exceeds the upper one, so a reversed range is
    // left unclamped.
    if (minimum <= maximum) {
        v = std::clamp(v, minimum, maximum);
    }
    // Maps the value's place in the range to a page: with maxPage 4 and a range of 0 to 1, a value
    // of 0.5 gives page 2. divisorOf covers a range of zero width.
    paneLink.currentPage = roundAway(static_cast<float>(paneLink.maxPage) * (v - minimum) / divisorOf(range()));
    paneLink.apply();
    if (const ParamDef* p = record->parameter) {
        float written = v;
        const int32_t kind = p->kind();
        // Whole-number parameters receive a rounded value, still passed as a float. The slider
        // keeps the unrounded one: 3.6 is sent as 4 while 3.6 goes to parameterValueChanged below.
        if (kind == AM_ParamTypeInteger || kind == AM_ParamTypeParamIndex) {
            written = std::floor(written + 0.5f);
        }
        sendPortValue(port, &written);
    }
    parameterValueChanged(port, &v);
    if (port == PORT_VALUE && hasNames && getPortParameter(PORT_VALUE)) {
        postNamedInfo(v);
    }
}

void AM_View_Slider::setValuePort(float v)
{
    setPortValue(PORT_VALUE, &v);
}

// Shows the parameter's name and the text of v by filling view slot 0 in place. A formatter
// attached to the port takes precedence over the value names.
void AM_View_Slider::postNamedInfo(float v)
{
    const PortRecord* record = getPort(PORT_VALUE);
    if (!record || !record->parameter || !viewMan) {
        return;
    }
    if (record->formatter) {
        postValueInfo(PORT_VALUE, &v);
        return;
    }
    AM_ViewSlot* info = viewMan->getViewSlot(0);
    if (!info) {
        return;
    }
    const ParamDef* p = record->parameter;
    AM_View_Interface* bridge = getBridge();
    info->module = bridge ? bridge->getModuleEntry(p->moduleId) : nullptr;
    // Limited by both arrays: the source may lack a terminator, and the target needs one byte kept
    // free for it.
    const size_t nameLength = strnlen(p->longName, std::min(sizeof p->longName, sizeof info->name - 1));
    std::memcpy(info->name, p->longName, nameLength);
    info->name[nameLength] = '\0';
    // Names are indexed from the minimum: with minimum 1, the value 3 gives offset 2 and so the
    // third name. An offset outside the list falls back to the rounded number.
    const float offset = std::floor(v - minimum + 0.5f);
    if (offset >= 0.0f && offset < static_cast<float>(valueNames.size())) {
        std::snprintf(info->text, sizeof info->text, "%s", valueNames[static_cast<size_t>(offset)].data());
    } else {
        std::snprintf(info->text, sizeof info->text, "%d", roundAway(v));
    }
    viewMan->setViewSlotValue(0, 1, nullptr);
}

// --- Geometry ------------------------------------------------------------------------------

float AM_View_Slider::travelStart() const
{
    return vertical ? bounds[1] + topInset : bounds[0] + leftInset;
}

float AM_View_Slider::travelLength() const
{
    // Not held above zero: on a small control the insets can exceed the bounds, so callers test
    // the result before dividing by it.
    return vertical ? bounds[3] - (topInset + bottomInset) : bounds[2] - (leftInset + rightInset);
}

// Length of the handle along the travel, scaled to fill the cross direction with its aspect ratio
// kept. A graphic 20 wide and 10 high in a vertical slider 40 wide inside its insets gives 10 * 40
// / 20 = 20. It leaves handleRect untouched, which lets the const geometry methods call it.
float AM_View_Slider::handleExtent() const
{
    AM_Graphic* handle = getGraphic(GRAPHIC_HANDLE);
    const float gw = handle ? handle->getWidth() : 0.0f;
    const float gh = handle ? handle->getHeight() : 0.0f;
    // Written as !(x > 0) so that a NaN size is refused too; x <= 0 would let it through.
    if (!(gw > 0.0f) || !(gh > 0.0f)) {
        return 0.0f;
    }
    // What updateHandleRect makes of the graphic, without its value.
    return vertical ? gh * (bounds[2] - (leftInset + rightInset)) / gw
                    : gw * (bounds[3] - (topInset + bottomInset)) / gh;
}

// Place of the value in the range, mirrored when upside down, so 0.25 becomes 0.75. It is not
// clamped: a value outside the range gives a result outside 0 to 1.
float AM_View_Slider::normalizedValue() const
{
    const float n = (value - minimum) / divisorOf(range());
    return upsideDown ? 1.0f - n : n;
}

// Recomputes handleRect and handleLength from the present value, bounds and insets. Nothing
// refreshes them when the value changes, so code that reads them calls this first.
void AM_View_Slider::updateHandleRect()
{
    const Rect inner{bounds[0] + leftInset, bounds[1] + topInset, bounds[2] - (leftInset + rightInset),
                     bounds[3] - (topInset + bottomInset)};
    handleRect = inner;
    AM_Graphic* handle = getGraphic(GRAPHIC_HANDLE);
    const float gw = handle ? handle->getWidth() : 0.0f;
    const float gh = handle ? handle->getHeight() : 0.0f;
    // Without a handle graphic (or one without a size, so no aspect ratio)
    // the handle is the travel area and has no extent of its own.
    if (!handle || !(gw > 0.0f) || !(gh > 0.0f)) {
        handleLength = 0.0f;
        return;
    }
    const float n = std::isfinite(normalizedValue()) ? normalizedValue() : 0.0f;
    if (vertical) {
        handleRect.height = gh * inner.width / gw;
        // Screen y grows downwards, hence 1 - n. With an inner area at y 10, height 100 and a
        // handle of 20, n = 1 puts the handle at 10 and n = 0 at 90.
        handleRect.y = inner.y + (1.0f - n) * (inner.height - handleRect.height);
        handleLength = handleRect.height;
    } else {
        handleRect.width = gw * inner.height / gh;
        handleRect.x = inner.x + n * (inner.width - handleRect.width);
        handleLength = handleRect.width;
    }
}

bool AM_View_Slider::isOnHandle(const float point[2])
{
    if (!getGraphic(GRAPHIC_HANDLE)) {
        return false;
    }
    // The value may have changed since the handle was last laid out, so the rectangle is renewed
    // before the test. The edges count as hits.
    updateHandleRect();
    return point[0] >= handleRect.x && point[0] <= handleRect.x + handleRect.width && point[1] >= handleRect.y &&
           point[1] <= handleRect.y + handleRect.height;
}

// Converts a pointer position to a value, the reverse of updateHandleRect. Positions beyond the
// ends give the end values.
float AM_View_Slider::valueAtPosition(const float point[2]) const
{
    const float start = travelStart();
    const float length = travelLength();
    const float c = axisOf(point);
    float t = 0.0f;
    // Named values split the full travel into equal cells, so the handle's size plays no part
    // here.
    if (hasNames) {
        t = std::clamp((c - start) / (length > 0.0f ? length : 1.0f), 0.0f, 1.0f);
    } else {
        float hd = handleExtent();
        // A handle as long as the travel would leave nothing to move in; one pixel is kept
        // instead.
        if (hd == length) {
            hd = length - 1.0f;
        }
        const float usable = length - hd;
        // Half the handle is taken off so that the pointer stands for its centre. With start 0,
        // length 100 and handle 20, position 10 gives 0 and position 90 gives 1.
        t = std::clamp((c - start - hd / 2) / (usable > 0.0f ? usable : 1.0f), 0.0f, 1.0f);
    }
    if (!std::isfinite(t)) {
        t = 0.0f;
    }
    if (vertical) {
        t = 1.0f - t;
    }
    if (upsideDown) {
        t = 1.0f - t;
    }
    if (hasNames) {
        // Adding 1 to the range gives the last name a cell of its own. For 0 to 3, t = 0.6 gives
        // trunc(4 * 0.6) = 2, while t = 1 gives 4, which the clamp brings back to 3.
        const float v = std::trunc((range() + 1.0f) * t + minimum);
        return minimum <= maximum ? std::clamp(v, minimum, maximum) : v;
    }
    return minimum + range() * t;
}

// Value change per pixel for relative drags, taken from a series of round steps. For 100 usable
// pixels, a range of 120 gives 1 because 100 * 1.5 covers it, a range of 1000 gives 10, and a
// range of 1 gives 1 / 200 = 0.005.
float AM_View_Slider::dragScaleFor(float usable, float r)
{
    if (!(usable > 0.0f) || !std::isfinite(usable)) {
        return 1.0f;
    }
    // An empty, reversed or non-finite range yields 0, so a relative drag leaves the value where
    // it started.
    if (!(r > 0.0f) || !std::isfinite(r)) {
        return 0.0f;
    }
    const double u = usable;
    const double span = r;
    // The smallest series number s >= 2 (1, 2, 2.5, 5 times a power of ten)
    // that meets `meets`; q is the quotient the condition asks s to reach.
    auto firstStep = [](double q, auto meets) {
        // The search starts one decade below q and runs upwards, so the first match is the
        // smallest. Holding q at 1 or more keeps the logarithm from going negative or infinite.
        const double decade = std::floor(std::log10(std::max(q, 1.0)));
        for (double e = decade - 1.0; e <= decade + 1.0; e += 1.0) {
            for (double mantissa : {1.0, 2.0, 2.5, 5.0}) {
                const double s = mantissa * std::pow(10.0, e);
                if (s >= 2.0 && meets(s)) {
                    return s;
                }
            }
        }
        return 10.0 * std::pow(10.0, decade + 1.0);
    };
    if (u < span) {
        if (u * 1.5 >= span) {
            return 1.0f;
        }
        const double s = firstStep(span / (u * 1.5), [&](double candidate) { return u * 1.5 * candidate >= span; });
        // A travel so short that no float holds the step moves the whole range per pixel.
        return std::isfinite(static_cast<float>(s)) ? static_cast<float>(s) : r;
    }
    if (span < u) {
        // Here s counts pixels per unit, so the scale is its reciprocal. For 100 pixels and a
        // range of 1, s = 100 fails because 1 >= 1.5 is false, and s = 200 passes with 0.75.
        const double s = firstStep(u * 1.5 / span, [&](double candidate) { return span >= u * 1.5 / candidate; });
        const float scale = static_cast<float>(1.0 / s);
        // If the reciprocal underflows to zero as a float, the smallest normal float is used so
        // that the drag can still move the value.
        return scale > 0.0f ? scale : std::numeric_limits<float>::min();
    }
    return 1.0f;
}

float AM_View_Slider::dragScale() const
{
    const float length = travelLength();
    const float hd = handleExtent();
    // The same one-pixel rule as in valueAtPosition, applied when the handle fills the travel.
    const float usable = hd == length ? 1.0f : length - hd;
    return dragScaleFor(usable, range());
}

// Moves v to the nearest snap point. It returns v unchanged unless the press turned snapping on
// and the snapping port has a parameter.
float AM_View_Slider::snapValue(float v) const
{
    // The size is tested before indexing, since ports may hold fewer entries than PORT_SNAPPING
    // needs.
    if (!controlSnapping || ports.size() <= static_cast<size_t>(PORT_SNAPPING) || !ports[PORT_SNAPPING].parameter) {
        return v;
    }
    const float n = (v - minimum) / divisorOf(range());
    const SnapPoint* above = nullptr; // lowest at or above n
    const SnapPoint* below = nullptr; // highest at or below n
    for (const SnapPoint& point : snapPoints) {
        if (point.position >= n && (!above || point.position < above->position)) {
            above = &point;
        }
        if (point.position <= n && (!below || point.position > below->position)) {
            below = &point;
        }
    }
    float chosen = n;
    if (above && below) {
        // A tie goes to the lower point: with points at 0.25 and 0.75, n = 0.5 snaps to 0.25.
        chosen = (above->position - n) < (n - below->position) ? above->position : below->position;
    } else if (above) {
        // With no point on one side, that end of the range acts as a snap point. For n = 0.1 and a
        // lowest point of 0.4, the distance 0.3 is not less than 0.1, so the result is 0. The next
        // branch does the same with 1.
        chosen = (above->position - n) < n ? above->position : 0.0f;
    } else if (below) {
        chosen = (n - below->position) < (1.0f - n) ? below->position : 1.0f;
    }
    return minimum + range() * chosen;
}

// Rebuilds snapPoints from a raw block: fixed-size records from its start, each a float position
// followed by a name field, and a 64-bit count at SNAP_COUNT_OFFSET. A null block, or one too
// short to hold the count, leaves the list empty.
void AM_View_Slider::readSnapTable(const void* block, size_t size)
{
    snapPoints.clear();
    if (!block || size < static_cast<size_t>(SNAP_COUNT_OFFSET) + sizeof(uint64_t)) {
        return;
    }
    const auto* bytes = static_cast<const unsigned char*>(block);
    uint64_t count = 0;
    // Copied with memcpy because the block is plain bytes with no promised alignment.
    std::memcpy(&count, bytes + SNAP_COUNT_OFFSET, sizeof count);
    const uint64_t used = std::min<uint64_t>(count, SNAP_CAPACITY);
    for (uint64_t i = 0; i < used; ++i) {
        const unsigned char* record = bytes + i * SNAP_RECORD_BYTES;
        SnapPoint point;
        std::memcpy(&point.position, record, sizeof point.position);
        if (!std::isfinite(point.position)) {
            continue;
        }
        // The name within its field; an unterminated one is cut to 19 characters.
        const size_t length = strnlen(reinterpret_cast<const char*>(record + 4), SNAP_NAME_BYTES - 1);
        std::memcpy(point.name, record + 4, length);
        point.name[length] = '\0';
        snapPoints.push_back(point);
    }
    // Highest position first; the context menu relies on this and walks the list backwards. Points
    // at equal positions keep their stored order.
    std::stable_sort(snapPoints.begin(), snapPoints.end(),
                     [](const SnapPoint& a, const SnapPoint& b) { return a.position > b.position; });
}

void AM_View_Slider::refreshSnapTable()
{
    const ParamDef* p = getPortParameter(PORT_SNAPPING);
    AM_View_Interface* bridge = getBridge();
    if (!p || !bridge) {
        snapPoints.clear();
        return;
    }
    // For this port the parameter's maximum serves as the block size in bytes. It is checked and
    // capped before the cast, since converting an out-of-range float to size_t is undefined.
    const float capacity = p->maximum;
    const size_t size = std::isfinite(capacity) && capacity > 0.0f
                            ? static_cast<size_t>(std::min(capacity, 1.0e6f))
                            : 0;
    readSnapTable(bridge->getParameterValuePointer(p->index), size);
}

// True when a click steps to the next value instead of starting a drag. The buttons mode covers
// only named parameters with a range of 1, that is two values such as 0 and 1.
bool AM_View_Slider::isIterating() const
{
    if (!hasNames) {
        return false;
    }
    return iterativeMode == ITERATE_ALL ||
           (iterativeMode == ITERATE_BUTTONS && std::floor(range() + 0.5f) == 1.0f);
}

// --- Input ---------------------------------------------------------------------------------

bool AM_View_Slider::mouseDown(const float point[2], int32_t modifiers)
{
    if (beginModDepthDrag(point, modifiers)) {
        return true;
    }
    // Read afresh on each such press, because both the menu below and snapValue during the drag
    // use the list.
    refreshSnapTable();
    controlSnapping = (modifiers & AM_InputModifier::CONTROL) != 0 && !vertical;
    const ParamDef* bound = getPortParameter(PORT_VALUE);
    if ((modifiers & AM_InputModifier::CONTEXT) && bound && viewMan) {
        viewMan->openMenu(this, point, 0);
        buildParameterMenu(0);
        buildAssignMenu(0);
        if (!snapPoints.empty()) {
            viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
            // Runs backwards over the descending list, so the menu shows the lowest point first.
            for (size_t i = snapPoints.size(); i-- > 0;) {
                char title[64];
                std::snprintf(title, sizeof title, "set to %s", snapPoints[i].name);
                // The high part is the list index plus 2, and handleMenuCommand subtracts the 2
                // again. The list must therefore keep its order while the menu is open.
                viewMan->addMenuItem(0, static_cast<int32_t>(i + 2) * 65536 + kOwnCode, title, 0,
                                     AM_MenuTable::OWNED_TITLE, nullptr);
            }
        }
        if (std::unique_ptr<AM_Menu::Menu> modulation = MC_createMenu(bound)) {
            return viewMan->popupMenu(*modulation, modifiers) != 0;
        }
        return viewMan->runMenu(0, 0) != 0;
    }
    const bool feedbackBound = getPortParameter(PORT_FEEDBACK) != nullptr;
    if (isIterating()) {
        // Starts from the metered value, so the step below moves on from what is displayed.
        if (feedbackIsValue && feedbackBound) {
            setValuePort(feedbackValue);
        }
        // Rounds to the nearest whole value and adds one: 2 gives 3, and 2.6 gives 4. Going past
        // the maximum wraps to the minimum, so a range of 0 to 1 toggles.
        float v = std::floor(value + 1.5f);
        if (v > maximum) {
            v = minimum;
        }
        setValuePort(v);
        return false;
    }
    if (modifiers & AM_InputModifier::SUPER) {
        setValuePort(defaultValue);
        return false;
    }
    if (feedbackIsValue && feedbackBound) {
        setValuePort(feedbackValue);
    }
    relativeDrag = false;
    if (hasNames) {
        integerJump = true;
    } else {
        integerJump = false;
        fineDrag = (modifiers & AM_InputModifier::SHIFT) != 0;
        // Relative drags keep the value on press and follow the pointer's movement. On a
        // horizontal slider without Shift this needs a press on the handle, enableRelative set and
        // no snapping; any other press jumps to the pointer.
        if (vertical || fineDrag || (isOnHandle(point) && enableRelative && !controlSnapping)) {
            relativeDrag = true;
        } else if (range() > 3.0f) {
            integerJump = true;
        }
    }
    if (relativeDrag) {
        // Remembers the point and value from which mouseDrag measures. The other kinds of drag
        // apply the press position at once.
        drag.press(point, value);
    } else {
        mouseDrag(point);
    }
    if (bound) {
        // A relative press has not gone through setValuePort for its own value, so the current one
        // is sent here even though nothing has moved.
        sendPortValue(PORT_VALUE, &value);
    }
    return true;
}

// The branch order matters: whole-number jumps first, then fine drags, then long sliders with
// small ranges, then relative drags, and last plain positioning by the pointer.
void AM_View_Slider::mouseDrag(const float point[2])
{
    if (continueModDepthDrag(point)) {
        return;
    }
    if (isIterating()) {
        return;
    }
    const float r = range();
    const float d = vertical ? drag.pressPosition[1] - point[1] : point[0] - drag.pressPosition[0];
    const float extent = vertical ? bounds[3] : bounds[2];
    float v = 0.0f;
    if (integerJump) {
        v = std::floor(valueAtPosition(point) + 0.5f);
        if (!hasNames) {
            v = snapValue(v);
        }
    } else if (fineDrag) {
        // One pixel is 0.01 whatever the range, so 50 pixels change the value by 0.5.
        v = drag.startValue + d * 0.01f;
        if (minimum <= maximum) {
            v = std::clamp(v, minimum, maximum);
        }
    } else if (extent > r * 100.0f) {
        v = std::floor(valueAtPosition(point) * 100.0f + 0.5f) * 0.01f;
    } else if (relativeDrag && !hasNames) {
        // Measured from the value at the press, not from the last one, so rounding does not build
        // up. setPortValue does the clamping.
        v = drag.startValue + dragScale() * d;
    } else {
        updateHandleRect();
        const float half = std::floor(handleLength / 2);
        float t = 0.0f;
        if (vertical) {
            const float travel = (bounds[3] - 2.0f) - handleLength;
            t = 1.0f - (point[1] - (bounds[1] + 1.0f + half)) / (travel > 0.0f ? travel : 1.0f);
        } else {
            const float travel = (bounds[2] - 2.0f) - handleLength;
            t = (point[0] - (bounds[0] + 1.0f + half)) / (travel > 0.0f ? travel : 1.0f);
        }
        if (hasNames) {
            t = std::floor(t * r + 0.5f) / divisorOf(r);
        }
        v = upsideDown ? maximum - r * t : minimum + r * t;
        if (!hasNames) {
            v = snapValue(v);
        }
        // Pointer movement that gives the same value is not sent again.
        if (v == value) {
            return;
        }
    }
    if (std::isfinite(v)) {
        setValuePort(v);
    }
}

void AM_View_Slider::mouseUp(const float*)
{
    // The release ends a modulation depth drag only, and must not trigger the return to default
    // below.
    if (modDepthDrag) {
        modDepthDrag = false;
        return;
    }
    if (wantRTZ) {
        setValuePort(defaultValue);
    }
}

bool AM_View_Slider::mouseEntered(const float*, const float point[2])
{
    hoverPosition[0] = point[0];
    hoverPosition[1] = point[1];
    const ParamDef* p = getPortParameter(PORT_VALUE);
    if (p && (p->flags & AM_ParamFlagNotSaved)) {
        return false;
    }
    if (hasNames) {
        postNamedInfo(value);
    } else if (p) {
        postValueInfo(PORT_VALUE, &value);
    }
    return true;
}

// Only the sign of steps counts, so each call moves the value by one increment.
void AM_View_Slider::mouseWheel(float steps, int32_t modifiers)
{
    if (wheelOnMatrixSpot(steps, modifiers)) {
        return;
    }
    // A slider that returns to its default does so on mouse release, which a wheel step does not
    // have. During a press the drag owns the value.
    if (wantRTZ || pressActive) {
        return;
    }
    recordWheelStep(getPortParameter(PORT_VALUE));
    float inc = 1.0f;
    if ((range() <= 1.0f && !hasNames) || (modifiers & AM_InputModifier::SHIFT)) {
        inc = 0.01f;
        fineDrag = true;
    }
    // The comparison acts as an exclusive or: being upside down swaps the two directions.
    const bool down = (steps < 0) != upsideDown;
    float v = down ? value - inc : value + inc;
    if (minimum <= maximum) {
        v = std::clamp(v, minimum, maximum);
    }
    if (v != value) {
        setValuePort(v);
    }
}

void AM_View_Slider::doubleClick(const float point[2], int32_t modifiers)
{
    if (resetModDepthAt(point)) {
        return;
    }
    // While stepping, the second click of a quick pair counts as another press, so fast clicking
    // does not lose a step.
    if (isIterating()) {
        mouseDown(point, modifiers);
        return;
    }
    inParameterStep("Change Parameter", getPortParameter(PORT_VALUE), [&] { setValuePort(defaultValue); });
}

// Polls the meter only while the slider is shown, and asks for a redraw only when a new finite
// reading differs from the last.
void AM_View_Slider::onTimer()
{
    const ParamDef* p = getPortParameter(PORT_FEEDBACK);
    AM_View_Interface* bridge = getBridge();
    if (!p || !bridge || !isShown(false)) {
        return;
    }
    const float now = bridge->readMeterValue(p->index);
    if (now != feedbackValue && std::isfinite(now)) {
        feedbackValue = now;
        invalidate();
    }
}

// --- Menus ---------------------------------------------------------------------------------

bool AM_View_Slider::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t high = AM_MenuTag(entry.tag).highBits();
    // High parts are reused between menus: in the menu with tag 0, high 2 is the first snap point,
    // while in the edit menu it is "upsideDown". The menu tag has to be tested with the code.
    if (menuTag == 0 && code == kOwnCode) {
        const ParamDef* p = getPortParameter(PORT_VALUE);
        if (high == kMidiLearnCommand || high == kMidiUnlearnCommand) {
            if (p && viewMan) {
                if (high == kMidiLearnCommand) {
                    viewMan->startMidiLearn(p->index);
                } else {
                    viewMan->midiUnlearn(p->index);
                }
            }
            return true;
        }
        if (high >= 2 && static_cast<size_t>(high - 2) < snapPoints.size()) {
            // Snap positions are fractions of the range: 0.25 in a range of 0 to 200 sets 50.
            setValuePort(range() * snapPoints[static_cast<size_t>(high - 2)].position + minimum);
            return true;
        }
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == kOwnCode && (high == 1 || high == 2)) {
        if (high == 1) {
            vertical = !vertical;
        } else {
            upsideDown = !upsideDown;
        }
        invalidate();
        return true;
    }
    // "Value To String" and "Attach Pane" items share tag 16: a formatter
    // item is told by its data being one of the shared formatters.
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == kPaneCode && high == 0 && viewMan) {
        if (AM_ValueToStringObject* formatter = AM_chosenFormatter(*viewMan, entry)) {
            if (PortRecord* record = getPort(PORT_VALUE)) {
                record->formatter = formatter;
            }
            invalidate();
            return true;
        }
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == kPaneCode && high == 0 && entry.data) {
        // A void pointer must be cast back to the type it was stored as, here AM_ViewControl; only
        // then can dynamic_cast check for a pane.
        if (auto* pane = dynamic_cast<AM_View_Pane*>(static_cast<AM_ViewControl*>(entry.data))) {
            paneLink.attach(pane, -1);
            invalidate();
            return true;
        }
    }
    return AM_View_ModClient::handleMenuCommand(point, menuTag, index, entry);
}

int32_t AM_View_Slider::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase&) {
        AM_View_ModClient::buildEditMenu(point, false);
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        const auto checkable = [](bool on) { return AM_MenuTable::CHECKABLE | (on ? AM_MenuTable::CHECKED : 0u); };
        viewMan->addMenuItem(0, 1 * 65536 + kOwnCode, "vertical", 0, checkable(vertical), nullptr);
        viewMan->addMenuItem(0, 2 * 65536 + kOwnCode, "upsideDown", 0, checkable(upsideDown), nullptr);
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        AM_addFormatterMenu(*this, PORT_VALUE, 0, kPaneCode);
        viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        // The submenu gets no items here. Its number goes out as the argument of the broadcast,
        // and only if it could be created.
        const int32_t panes = viewMan->addSubMenu(0, "Attach Pane", 0, false);
        if (panes > 0) {
            viewMan->broadcast(FLAG_CONTROL, AM_ControlMessage::ATTACHABLE_PANES, panes, nullptr);
        }
    });
}

std::unique_ptr<AM_Menu::Menu> AM_View_Slider::MC_createMenu(const ParamDef* parameter)
{
    return removeModulationMenu(parameter);
}

// --- Drawing -------------------------------------------------------------------------------

void AM_View_Slider::draw(AM_Context& context)
{
    if (feedbackIsValue) {
        // Written directly instead of through setPortValue, so drawing a meter reading sends
        // nothing to the parameter.
        value = feedbackValue;
    }
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, area, 1.0f);
    }
    if (AM_Graphic* handle = getGraphic(GRAPHIC_HANDLE)) {
        updateHandleRect();
        handle->draw(context, handleRect, 1.0f);
    }
    if (AM_Colour* fill = getColour(COLOUR_BACKGROUND)) {
        context.setColour(fill);
        context.fillRect(area);
    }
    if (AM_Colour* border = getColour(COLOUR_BORDER)) {
        context.setColour(border);
        // Moved in by half a pixel so that the one-pixel line lies fully inside the bounds.
        context.strokeRect(Rect{bounds[0] + 0.5f, bounds[1] + 0.5f, bounds[2] - 1.0f, bounds[3] - 1.0f}, 1.0f);
    }
    if (AM_Graphic* valueGraphic = getGraphic(GRAPHIC_VALUE)) {
        const float f = (value - minimum) / divisorOf(range());
        valueGraphic->draw(context, area, std::isfinite(f) ? f : 0.0f);
    }
    if (AM_Colour* bar = getColour(COLOUR_VALUE)) {
        float v = value;
        float m = minimum;
        float r = range();
        // With a feedback parameter bound, the bar shows the meter in the meter's own range, while
        // the handle and value graphic still use the value.
        if (const ParamDef* feedback = getPortParameter(PORT_FEEDBACK)) {
            v = feedbackValue;
            m = feedback->minimum;
            r = feedback->maximum - feedback->minimum;
        }
        r = divisorOf(r);
        const float x = bounds[0] + 1.0f;
        const float y = bounds[1] + 1.0f;
        const float w = bounds[2] - 2.0f;
        const float h = bounds[3] - 2.0f;
        Rect b{};
        if (vertical) {
            b.height = std::fabs(v / r) * h;
            // The bar grows from zero, not from the minimum. For a range of -1 to 1, v = 0.5 and h
            // = 100, the height is 25 and the zero line is 50 below y, so the bar runs from y + 25
            // to y + 50. A negative v hangs below that line.
            b.y = y + h + m * h / r - (v > 0.0f ? b.height : 0.0f);
            b.x = x;
            b.width = w;
        } else {
            b.width = std::fabs(v / r) * w;
            b.x = x - m * w / r - (v < 0.0f ? b.width : 0.0f);
            b.y = y;
            b.height = h;
        }
        // Held to the inner rectangle: a range that does not hold zero
        // would put the bar's foot outside the control.
        const float left = std::max(b.x, x);
        const float top = std::max(b.y, y);
        const float right = std::min(b.x + b.width, x + w);
        const float bottom = std::min(b.y + b.height, y + h);
        if (right > left && bottom > top && std::isfinite(right - left) && std::isfinite(bottom - top)) {
            context.setColour(bar);
            context.fillRect(Rect{left, top, right - left, bottom - top});
        }
    }
    if ((state & STATE_EDIT) && (leftInset != 0.0f || topInset != 0.0f || rightInset != 0.0f || bottomInset != 0.0f)) {
        context.setColourRGBA32(kEditOutline);
        context.strokeRect(Rect{bounds[0] + leftInset + 0.5f, bounds[1] + topInset + 0.5f,
                                bounds[2] - (leftInset + rightInset) - 1.0f,
                                bounds[3] - (topInset + bottomInset) - 1.0f},
                           1.0f);
    }
    drawModBeam(context);
}

// Draws a vertical line from the handle's centre, with depth as a percentage of the handle's
// travel. At height 120, handle 20 and no insets, a depth of 50 reaches 50 pixels upwards, or 25
// when bipolar; a negative depth goes down.
void AM_View_Slider::drawModulationBar(AM_Context& context, float depth, bool bipolar, const AM_Colour* colourA,
                                       const AM_Colour* colourB)
{
    if (depth == 0.0f || !std::isfinite(depth)) {
        return;
    }
    updateHandleRect();
    const float k = bipolar ? 0.5f : 1.0f;
    const float hx = handleRect.x + handleRect.width / 2;
    const float hy = handleRect.y + handleRect.height / 2;
    const float hh = handleRect.height;
    float endY = hy - depth * 0.01f * k * (bounds[3] - hh - topInset - bottomInset);
    // Held between half a handle from the top and from the bottom (the
    // lower limit wins when the handle is taller than the slider).
    endY = std::max(std::min(endY, bounds[1] + bounds[3] - hh / 2), bounds[1] + hh / 2);
    const Point line[2] = {{hx, hy}, {hx, endY}};
    auto stroke = [&](const AM_Colour* colour, uint32_t fallback, float width) {
        if (colour) {
            context.setColour(colour);
        } else {
            context.setColourRGBA32(fallback);
        }
        context.strokePolyline(line, 2, false, width);
    };
    stroke(colourA, 0xFF8800FF, 3.0f);
    // The thinner line goes over the thicker one, which leaves colourA visible as an edge on both
    // sides.
    stroke(colourB, 0xFFFFFFFF, 1.5f);
}

void AM_View_Slider::drawModDepth(AM_Context& context, float depth, const AM_Colour* beam, const AM_Colour* highlight)
{
    drawModulationBar(context, depth, false, beam, highlight);
}

// --- Script lines, clones and the preference -------------------------------------------------

void AM_View_Slider::cloned(AM_ViewControl* newControl)
{
    AM_View_ModClient::cloned(newControl);
    if (auto* copy = dynamic_cast<AM_View_Slider*>(newControl)) {
        copy->vertical = vertical;
        copy->upsideDown = upsideDown;
    }
}

void AM_View_Slider::writeLayoutControl(std::FILE* file)
{
    AM_View_ModClient::writeLayoutControl(file);
    if (!file) {
        return;
    }
    std::fprintf(file, "\nPROPERTY control='%s' name='direction' id='0' value='%s'", scriptName(name).c_str(),
                 vertical ? "vertical" : "horizontal");
    // Written only when set; a layout without this line leaves upsideDown untouched on reading.
    if (upsideDown) {
        std::fprintf(file, "\nPROPERTY control='%s' name='order' id='0' value='upsideDown'", scriptName(name).c_str());
    }
}

void AM_View_Slider::writeLayoutProperties(std::FILE* file)
{
    AM_View_ModClient::writeLayoutProperties(file);
    paneLink.writeLayout(file, scriptName(name).c_str());
}

// Brings each inset into 0 to 16 and logs each change: 20 becomes 16 and -3 becomes 0. NaN becomes
// 0 and is caught by the comparison too, since NaN differs from everything.
void AM_View_Slider::holdInsets()
{
    for (float* inset : {&leftInset, &topInset, &rightInset, &bottomInset}) {
        const float held = std::isfinite(*inset) ? std::clamp(*inset, 0.0f, kMaxInset) : 0.0f;
        if (held != *inset) {
            logMessage("slider '%s': an inset of %.3f is outside 0..16; %.0f is used", name,
                       static_cast<double>(*inset), static_cast<double>(held));
            *inset = held;
        }
    }
}

// Reads back what the two write methods put out. Any direction other than "vertical" means
// horizontal, and any order other than "upsideDown" means normal.
void AM_View_Slider::readLayoutProperty(const char* key, int32_t id, const char* text)
{
    if (key && text) {
        if (std::strcmp(key, "direction") == 0) {
            vertical = std::strcmp(text, "vertical") == 0;
        } else if (std::strcmp(key, "order") == 0) {
            upsideDown = std::strcmp(text, "upsideDown") == 0;
        } else if (std::strcmp(key, "clientpane") == 0 && id >= 0 && id < ClientPaneLink::MAX_PANES) {
            AM_ViewControl* top = viewMan ? viewMan->getFirstTopControl() : nullptr;
            // The pane is looked up by name at this moment, so it must already be in the control
            // tree when the line is read.
            auto* found = top ? dynamic_cast<AM_View_Pane*>(AM_GuiObject::findChildByName(top, text)) : nullptr;
            if (found) {
                paneLink.attach(found, id);
            } else {
                logMessage("slider '%s': no pane '%s' to link", name, text);
            }
        }
    }
    AM_View_ModClient::readLayoutProperty(key, id, text);
    // Runs last, because the base call may just have stored insets from the layout.
    holdInsets();
}

void AM_View_Slider::getPreferenceKeys(std::vector<const AM_ControlPreferenceKey*>& keys)
{
    keys.push_back(&kIterativeKey);
}

bool AM_View_Slider::wantsPreference(const char* prefName)
{
    return prefName && std::strcmp(prefName, kIterativeMode) == 0;
}

// Only the two known texts turn stepping on. A null or any other text, including the default
// "Off", turns it off.
void AM_View_Slider::preferenceChanged(const char* prefName, const char* prefValue)
{
    if (!wantsPreference(prefName)) {
        return;
    }
    if (prefValue && std::strcmp(prefValue, "Only Buttons") == 0) {
        iterativeMode = ITERATE_BUTTONS;
    } else if (prefValue && std::strcmp(prefValue, "All") == 0) {
        iterativeMode = ITERATE_ALL;
    } else {
        iterativeMode = ITERATE_OFF;
    }
}
