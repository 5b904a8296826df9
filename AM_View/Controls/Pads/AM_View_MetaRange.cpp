/*
 * Lets a user set two offsets for a target parameter and the target's own value, and draws all
 * three. Offsets arrive through ports in parameterValueChanged, which caches them for hit testing,
 * dragging and drawing; handle drags and presets send them back with setPortValue. The target's
 * value and the source's value are not ports, so onTimer polls them from the bridge and
 * writeTarget sends the target's. The value on the "Param" port has to resolve to a record before
 * the scale, the source line or the polling work. The answer buffer and the preset step are shared
 * by all instances.
 */
#include "AM_View/Controls/Pads/AM_View_MetaRange.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const int32_t kOffsetTypes[] = {AM_ParamTypeReal};
const int32_t kTargetTypes[] = {AM_ParamTypeParamIndex};
// The ids are the values of the Port enum, and applyAssignmentNumber finds the ports by these
// names, so ids and names have to stay in step with both.
const PortDefinition kPorts[] = {
    {0, "Upper", 1, kOffsetTypes}, {1, "Lower", 1, kOffsetTypes}, {2, "Param", 1, kTargetTypes}};
// The order follows the Colour enum, whose values draw passes to getColour. The graphic names
// below follow the Graphic enum in the same way.
const char kColourSlots[][32] = {"Background", "Border", "Value", "MetaLine"};
const char kGraphicSlots[][32] = {"MetaRangeBackground", "MetaRangeUpper", "MetaRangeLower", "MetaUniPolar",
                                  "MetaBiPolar"};
/// The meta sources, by slot number 1 .. 8.
const char* const kSourceNames[] = {"X_1", "Y_1", "X_2", "Y_2", "X_3", "Y_3", "X_4", "Y_4"};
/// Assignment numbers the edit-mode input takes: slot and assignment, one digit each.
constexpr long kFirstAssignment = 11;
constexpr long kLastAssignment = 88;

// Handed out by pointer in doubleClick and read only when the finish message comes, so it has to
// outlive that call.
char editText[AM_View_MetaRange::EDIT_TEXT_BYTES] = {};
int32_t presetStep = 0;

// Position of v between low and high, not clamped: -50 in -100 .. 100 gives 50 / 200 = 0.25. An
// empty range gives the middle instead of a division by zero.
float fractionOf(float v, float low, float high)
{
    const float span = high - low;
    return span != 0.0f ? (v - low) / span : 0.5f;
}

// Copies the bytes, so the untyped pointer needs no particular alignment. It must not be null;
// callers check first.
float floatAt(const void* value)
{
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    return v;
}

// The whole text as a decimal number (digits only, at most nine), or -1.
long wholeNumber(const char* text)
{
    long n = 0;
    int32_t digits = 0;
    for (const char* p = text; *p != '\0'; ++p, ++digits) {
        // Nine digits stay below one billion, which fits even a 32-bit long, so the sum below
        // cannot overflow. The cast keeps negative char values out of isdigit, where they are
        // undefined.
        if (!std::isdigit(static_cast<unsigned char>(*p)) || digits >= 9) {
            return -1;
        }
        n = n * 10 + (*p - '0');
    }
    // An empty text has no digits and counts as no number, not as 0.
    return digits > 0 ? n : -1;
}

// Moves e down to a whole device pixel: at scale 2, 10.7 becomes floor(21.4) / 2 = 10.5. A scale
// of zero or less leaves e as it is.
float snapDown(float scale, float e)
{
    return scale > 0.0f ? std::floor(scale * e) / scale : e;
}

} // namespace

AM_View_MetaRange::AM_View_MetaRange(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    // The 4 and the 5 are the lengths of the two name arrays and have to change with them.
    registerColourGraphicSlots(0, PORT_COUNT, kPorts, 0, nullptr, 4, kColourSlots, 5, kGraphicSlots, true);
}

AM_View_MetaRange::~AM_View_MetaRange()
{
    // The view manager was given this control as the receiver of the answer, so an input still
    // open has to be dropped before the object goes.
    if (awaitingNumber && viewMan) {
        viewMan->forgetTextInput(this);
    }
}

AM_ViewControl* AM_View_MetaRange::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_MetaRange(owner, rect);
}

int32_t AM_View_MetaRange::getPresetStep()
{
    return presetStep;
}

void AM_View_MetaRange::setPresetStep(int32_t step)
{
    // Keeps the step to the three presets that doubleClick knows.
    presetStep = std::clamp(step, 0, 2);
}

// Reads the bridge's present value; a null parameter, no bridge or no value pointer all give 0.
float AM_View_MetaRange::readValue(const ParamDef* p) const
{
    AM_View_Interface* bridge = getBridge();
    const void* value = p && bridge ? bridge->getParameterValuePointer(p->index) : nullptr;
    return value ? floatAt(value) : 0.0f;
}

// --- Ports -----------------------------------------------------------------------

void AM_View_MetaRange::connectParameter(int32_t port, const ParamDef* p)
{
    if (p && port == PORT_UPPER) {
        upperMinimum = p->minimum;
        upperMaximum = p->maximum;
        upperDefault = p->defaultValue;
        int32_t n = 0;
        AM_View_Interface* bridge = getBridge();
        // The tens of the number select the source: "ML23" gives n = 23, meta = 2 and so "Y_1". A
        // name that does not match leaves the earlier source in place.
        if (std::sscanf(std::string(p->shortNameView()).c_str(), "ML%d", &n) == 1 && n >= 10 && bridge) {
            const int32_t meta = n / 10;
            if (meta >= 1 && meta <= 8) {
                sourceDescriptor = bridge->findParameterIndex("PCore", kSourceNames[meta - 1]);
            }
        }
    } else if (p && port == PORT_LOWER) {
        lowerMinimum = p->minimum;
        lowerMaximum = p->maximum;
        lowerDefault = p->defaultValue;
    }
    AM_ViewControl::connectParameter(port, p);
}

void AM_View_MetaRange::parameterValueChanged(int32_t port, const void* value)
{
    // Port changes redraw here because the cached offsets and limits feed every handle position.
    invalidate();
    if (port != PORT_PARAM) {
        if (value && (port == PORT_UPPER || port == PORT_LOWER)) {
            (port == PORT_UPPER ? upperValue : lowerValue) = floatAt(value);
        }
        AM_ViewControl::parameterValueChanged(port, value);
        return;
    }
    AM_ViewControl::parameterValueChanged(port, value);
    // A null value is treated like -1, no target. The negated comparison below also catches NaN,
    // which would pass a plain v < 0 test.
    const float v = value ? floatAt(value) : -1.0f;
    if (!(v >= 0.0f) || !std::isfinite(v)) {
        // No target: the offsets show 0 on the default range; nothing is sent.
        upperMinimum = lowerMinimum = -100.0f;
        upperMaximum = lowerMaximum = 100.0f;
        upperDefault = lowerDefault = 0.0f;
        upperValue = lowerValue = 0.0f;
        targetDescriptor = nullptr;
        return;
    }
    AM_View_Interface* bridge = getBridge();
    // The bound is the largest float below 2^31, so the cast to int32_t cannot overflow.
    targetDescriptor = bridge && v < 2147483520.0f ? bridge->getParameterRecord(static_cast<int32_t>(v), false)
                                                   : nullptr;
    if (!targetDescriptor) {
        return;
    }
    // An offset may carry the target across its whole range either way: a target of 0 .. 127 gives
    // limits -127 .. 127, and one of -50 .. 50 gives -100 .. 100 and counts as bipolar.
    const float r = targetDescriptor->maximum - targetDescriptor->minimum;
    bipolar = -targetDescriptor->minimum == targetDescriptor->maximum ? 1 : 0;
    // The limits live here only: the records are the bridge's.
    upperMinimum = lowerMinimum = -r;
    upperMaximum = lowerMaximum = r;
    upperDefault = lowerDefault = 0.0f;
    // Offsets kept from the former target may lie outside the new limits: 100 becomes 1 when r is
    // 1.
    upperValue = std::max(-r, std::min(r, upperValue));
    lowerValue = std::max(-r, std::min(r, lowerValue));
    // Passes the clamped offsets to the base's version by name, so this override does not run
    // again for them.
    AM_ViewControl::parameterValueChanged(PORT_UPPER, &upperValue);
    AM_ViewControl::parameterValueChanged(PORT_LOWER, &lowerValue);
}

// --- Geometry ---------------------------------------------------------------------

float AM_View_MetaRange::upperHandleX() const
{
    // The inset of 3.5 is half a handle's width, so the triangle stays inside at both ends. With x
    // = 0, width 167 and 50 in -100 .. 100 the anchor is 3.5 + 160 * 0.75 = 123.5.
    return bounds[0] + 3.5f + (bounds[2] - 7.0f) * fractionOf(upperValue, upperMinimum, upperMaximum);
}

float AM_View_MetaRange::lowerHandleX() const
{
    return bounds[0] + 3.5f + (bounds[2] - 7.0f) * fractionOf(lowerValue, lowerMinimum, lowerMaximum);
}

AM_Graphic* AM_View_MetaRange::scaleGraphic() const
{
    return getGraphic(bipolar ? GRAPHIC_BIPOLAR : GRAPHIC_UNIPOLAR);
}

Rect AM_View_MetaRange::scaleBox() const
{
    // Taken at each use: the graphic's size is known only once it loaded.
    AM_Graphic* g = scaleGraphic();
    const float gw = g ? g->getWidth() : 0.0f;
    const float gh = g ? g->getHeight() : 0.0f;
    const float tn = targetDescriptor
                         ? fractionOf(targetValue, targetDescriptor->minimum, targetDescriptor->maximum)
                         : 0.5f;
    // Shifts the graphic so that its fraction tn falls on the centre: at width 167, a graphic 200
    // wide and tn = 0.25 start at 83.5 - 50 = 33.5.
    return Rect{bounds[0] + bounds[2] / 2.0f - tn * gw, bounds[1] + (bounds[3] - gh) / 2.0f, gw, gh};
}

int32_t AM_View_MetaRange::partAt(const float point[2])
{
    // Distances stay squared, matching HANDLE_HIT_SQUARED. The upper anchor lies on the top edge
    // and the lower one on the bottom edge.
    const float du = std::pow(point[0] - upperHandleX(), 2.0f) + std::pow(point[1] - bounds[1], 2.0f);
    const float dl = std::pow(point[0] - lowerHandleX(), 2.0f) + std::pow(point[1] - (bounds[1] + bounds[3]), 2.0f);
    if (dl > du) {
        if (du < HANDLE_HIT_SQUARED) {
            return PART_UPPER;
        }
    } else if (dl < HANDLE_HIT_SQUARED) {
        return PART_LOWER;
    }
    // Tested after the handles, so a handle lying over the scale takes the press.
    if (targetDescriptor && scaleGraphic()) {
        const Rect box = scaleBox();
        if (point[0] >= box.x && point[0] <= box.x + box.width && point[1] >= box.y &&
            point[1] <= box.y + box.height) {
            return PART_SCALE;
        }
    }
    return PART_NONE;
}

// --- Pointer ------------------------------------------------------------------------

bool AM_View_MetaRange::mouseDown(const float point[2], int32_t modifiers)
{
    fineDrag = (modifiers & AM_InputModifier::SHIFT) != 0;
    pressAt[0] = point[0];
    pressAt[1] = point[1];
    const int32_t part = partAt(point);
    switch (part) {
    case PART_UPPER:
        // The start value and the limits stored in this switch serve the Shift drag; a plain drag
        // works from the pointer position or from targetPressValue.
        dragStartValue = upperValue;
        dragMinimum = upperMinimum;
        dragMaximum = upperMaximum;
        break;
    case PART_LOWER:
        dragStartValue = lowerValue;
        dragMinimum = lowerMinimum;
        dragMaximum = lowerMaximum;
        break;
    case PART_SCALE:
        dragStartValue = targetValue;
        // partAt returns PART_SCALE only with a target set, so the descriptor is not null here.
        dragMinimum = targetDescriptor->minimum;
        dragMaximum = targetDescriptor->maximum;
        targetPressValue = targetValue;
        // The target is no port: its change joins the press's undo step
        // and its host gesture opens here, as a port's would.
        if (viewMan && !(targetDescriptor->flags & AM_ParamFlagNoUndo)) {
            viewMan->addUndoRecord(
                new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", targetDescriptor, this));
        }
        beginGesture(targetDescriptor);
        break;
    default: return false;
    }
    grabbedPart = part;
    return true;
}

void AM_View_MetaRange::writeTarget(float v)
{
    AM_View_Interface* bridge = getBridge();
    if (!bridge || !targetDescriptor) {
        return;
    }
    bridge->updateParameter(targetDescriptor->index, &v);
    // Cached at once so the drag shows without waiting for the timer; if the bridge then reports
    // another value, onTimer takes that one.
    targetValue = v;
    invalidate();
}

void AM_View_MetaRange::mouseDrag(const float point[2])
{
    if (fineDrag) {
        // Rounds the distance from the press to whole pixels: 7 pixels right give 0.07, in the
        // parameter's own units whatever its range.
        float d = std::floor(point[0] - pressAt[0] + 0.5f) * 0.01f;
        if (grabbedPart == PART_SCALE) {
            // The scale moves with the pointer, so its value runs against the direction of the
            // drag.
            d = -d;
        }
        float v = std::max(dragMinimum, std::min(dragMaximum, dragStartValue + d));
        if (grabbedPart == PART_UPPER) {
            setPortValue(PORT_UPPER, &v);
        } else if (grabbedPart == PART_LOWER) {
            setPortValue(PORT_LOWER, &v);
        } else if (grabbedPart == PART_SCALE && v != targetValue) {
            writeTarget(v);
        }
        return;
    }
    const float inner = bounds[2] - 7.0f;
    // A plain handle drag is absolute: the offset follows the pointer's place in the strip, not
    // the distance from the press. 0.75 in -100 .. 100 gives 50.
    const float n = inner > 0.0f ? std::clamp((point[0] - (bounds[0] + 3.0f)) / inner, 0.0f, 1.0f) : 0.5f;
    if (grabbedPart == PART_UPPER && upperMaximum != upperMinimum) {
        float v = upperMinimum + n * (upperMaximum - upperMinimum);
        if (v != upperValue) {
            setPortValue(PORT_UPPER, &v);
        }
    } else if (grabbedPart == PART_LOWER && lowerMaximum != lowerMinimum) {
        float v = lowerMinimum + n * (lowerMaximum - lowerMinimum);
        if (v != lowerValue) {
            setPortValue(PORT_LOWER, &v);
        }
    } else if (grabbedPart == PART_SCALE && targetDescriptor && point[0] != pressAt[0] && inner > 0.0f) {
        // The value is worked out from the one at the press, so rounding does not add up over a
        // drag. With a range of 0 .. 127 and 160 inner pixels, 40 pixels right lower it by 31.75.
        const float tmin = targetDescriptor->minimum;
        const float tmax = targetDescriptor->maximum;
        if (tmax == tmin) {
            return;
        }
        // Dragging right moves the scale right: the value at the centre line falls.
        const float v =
            std::max(tmin, std::min(tmax, targetPressValue - (point[0] - pressAt[0]) * (tmax - tmin) / inner));
        if (v != targetValue) {
            writeTarget(v);
        }
    }
}

void AM_View_MetaRange::mouseUp(const float*) {}

void AM_View_MetaRange::doubleClick(const float*, int32_t)
{
    if (state & STATE_EDIT) {
        if (viewMan) {
            // Cleared because the buffer may hold an earlier answer, perhaps from another control.
            // The flag is set before the request, so even an answer given during the call is
            // recognised.
            std::memset(editText, 0, sizeof editText);
            awaitingNumber = true;
            viewMan->requestTextInput(this, EDIT_TEXT_BYTES, editText, nullptr);
        }
        return;
    }
    // The other two presets need the target's limits; without a target only the defaults are
    // applied, and the zero limits below stay unused.
    if (!targetDescriptor) {
        presetStep = 0;
    }
    const float c = targetValue;
    const float tmin = targetDescriptor ? targetDescriptor->minimum : 0.0f;
    const float tmax = targetDescriptor ? targetDescriptor->maximum : 0.0f;
    if (presetStep == 0) {
        float upper = upperDefault;
        float lower = lowerDefault;
        setPortValue(PORT_UPPER, &upper);
        setPortValue(PORT_LOWER, &lower);
    } else if (presetStep == 1) {
        // Inverted full sweep: for a target of 0 .. 127 standing at 40, upper becomes -40 and
        // lower 87. The last preset swaps the two, so the source's upper end reaches the maximum.
        float upper = tmin - c;
        float lower = tmax - c;
        setPortValue(PORT_UPPER, &upper);
        setPortValue(PORT_LOWER, &lower);
    } else {
        float lower = tmin - c;
        float upper = tmax - c;
        setPortValue(PORT_LOWER, &lower);
        setPortValue(PORT_UPPER, &upper);
    }
    // Runs 0, 1, 2 and back to 0. As the step is shared, a double-click on another instance
    // carries on from here.
    presetStep = presetStep == 0 || presetStep == 1 ? presetStep + 1 : 0;
}

// --- Assignment number -----------------------------------------------------------------

void AM_View_MetaRange::applyAssignmentNumber()
{
    const long n = wholeNumber(editText);
    // Also drops the -1 that wholeNumber returns for an unusable text, leaving the ports bound as
    // they were.
    if (n < kFirstAssignment || n > kLastAssignment) {
        return;
    }
    // 23 splits into slot 2 and assignment 3, which binds the ports to ML23, MR23 and MT23.
    const auto slot = static_cast<int32_t>(n / 10);
    const auto assignment = static_cast<int32_t>(n % 10);
    const struct {
        const char* port;
        const char* format;
    } bindings[] = {{"Upper", "ML%d%d"}, {"Lower", "MR%d%d"}, {"Param", "MT%d%d"}};
    for (const auto& binding : bindings) {
        char parameter[32];
        std::snprintf(parameter, sizeof parameter, binding.format, slot, assignment);
        connectPortByName(binding.port, "PCore", parameter, "generic");
    }
}

void AM_View_MetaRange::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_ControlMessage::TEXT_INPUT_FINISHED && awaitingNumber) {
        // Cleared before the answer is applied, so one request is applied at most once and the
        // destructor has nothing left to forget.
        awaitingNumber = false;
        // Value 1: the input was cancelled, and nothing changes.
        if (value == 0 && (state & STATE_EDIT)) {
            // Edit mode is tested again because it may have been left while the input was open.
            applyAssignmentNumber();
        }
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

// --- Hover, timer and menus --------------------------------------------------------------

bool AM_View_MetaRange::mouseEntered(const float previous[2], const float point[2])
{
    mouseMovedInside(previous, point);
    return true;
}

void AM_View_MetaRange::mouseMovedInside(const float*, const float point[2])
{
    const int32_t part = partAt(point);
    // The read-out is posted once per change of part, not on each pointer move.
    if (part == hoverPart) {
        return;
    }
    hoverPart = part;
    // The offset under the pointer goes to the value read-out; nothing is sent.
    if (part == PART_UPPER) {
        postValueInfo(PORT_UPPER, &upperValue);
    } else if (part == PART_LOWER) {
        postValueInfo(PORT_LOWER, &lowerValue);
    }
}

void AM_View_MetaRange::mouseExited(const float*, const float*)
{
    // Makes a later return to the same handle count as a change, so its offset is posted again.
    hoverPart = PART_NONE;
}

void AM_View_MetaRange::onTimer()
{
    // Without a target the source is not polled either, since draw shows its line only with a
    // target.
    if (!isShown(false) || !targetDescriptor) {
        return;
    }
    const float t = readValue(targetDescriptor);
    const bool targetChanged = t != targetValue;
    if (targetChanged) {
        targetValue = t;
    }
    if (sourceDescriptor) {
        const float s = readValue(sourceDescriptor);
        if (s != sourceValue) {
            sourceValue = s;
            invalidate();
            // The target's new value is already stored, so this one redraw covers both changes.
            return;
        }
    }
    if (targetChanged) {
        invalidate();
    }
}

bool AM_View_MetaRange::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                          const AM_MenuEntry& entry)
{
    // Index 0 and tag 0 are reported as handled here and do not reach the base.
    if (index == 0 || menuTag == 0) {
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

void AM_View_MetaRange::addChildControl(AM_ViewControl* child, uint32_t layers, bool placeRelative)
{
    AM_ViewControl::addChildControl(child, layers, placeRelative);
    if (child) {
        // Copied after the base call, so these bounds replace whatever placement the base gave the
        // child.
        std::copy(bounds, bounds + 4, child->getBounds());
    }
}

// --- Drawing ---------------------------------------------------------------------------

void AM_View_MetaRange::draw(AM_Context& context)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    if (AM_Colour* background = getColour(BACKGROUND)) {
        context.setColour(background);
        context.fillRect(Rect{x, y, w, h});
    }
    if (AM_Graphic* back = getGraphic(GRAPHIC_BACKGROUND)) {
        back->draw(context, Rect{x, y, w, h}, 0.0f);
    }
    if (targetDescriptor) {
        if (AM_Graphic* g = scaleGraphic()) {
            const Rect box = scaleBox();
            const float s = context.getScale();
            // Each edge is snapped by itself and the size taken from the difference, so both ends
            // lie on whole device pixels while the scale scrolls.
            const float left = snapDown(s, box.x);
            const float right = snapDown(s, box.x + box.width);
            const float top = snapDown(s, box.y);
            const float bottom = snapDown(s, box.y + box.height);
            g->draw(context, Rect{left, top, right - left, bottom - top}, nullptr, nullptr, 0.0f, 0.0f, 1.0f);
        }
        AM_Colour* line = getColour(META_LINE);
        if (sourceDescriptor && line) {
            // The sign of the source selects the offset in force and the limit it is measured
            // against; a limit of zero gives no line length.
            const float limit = sourceValue >= 0.0f ? upperMaximum : lowerMinimum;
            const float offset = sourceValue >= 0.0f ? upperValue : lowerValue;
            const float k = limit != 0.0f ? offset / limit : 0.0f;
            context.setColour(line);
            // With w = 167, source 100 and an upper offset of 50 out of 100, the line runs 160 *
            // 100 * 0.5 * 0.005 = 40 pixels right. An offset with the opposite sign to its limit
            // turns it round.
            context.drawLine(Point{x + w / 2.0f, y + h / 2.0f},
                             Point{x + w / 2.0f + (w - 7.0f) * sourceValue * k * 0.005f, y + h / 2.0f}, 0.8f);
        }
    }
    if (AM_Colour* border = getColour(BORDER)) {
        context.setColour(border);
        // Inset by half a unit so the stroke stays within the bounds.
        context.strokeRect(Rect{x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f}, 0.8f);
        context.drawLine(Point{x + w / 2.0f, y + 0.5f}, Point{x + w / 2.0f, y + h - 0.5f}, 0.8f);
    }
    if (AM_Colour* value = getColour(VALUE)) {
        context.setColour(value);
        const float hu = upperHandleX();
        const float hl = lowerHandleX();
        // Both triangles point at the middle height, and their bases are centred on the anchors
        // that partAt measures from. They are filled last and so lie over the scale and the lines.
        const Point upper[3] = {{hu - 3.5f, y}, {hu, y + h / 2.0f}, {hu + 3.5f, y}};
        const Point lower[3] = {{hl + 3.5f, y + h}, {hl, y + h / 2.0f}, {hl - 3.5f, y + h}};
        context.fillPolygon(upper, 3, nullptr);
        context.fillPolygon(lower, 3, nullptr);
    }
}
