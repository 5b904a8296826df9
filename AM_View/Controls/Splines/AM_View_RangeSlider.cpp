/*
 * Draws and edits a low/high range on a track, with two handles and a bar between them, and
 * reports changes to follower objects held in slots. The range lives in lowValue and highValue,
 * and also in the Min Value and Max Value ports when those are bound; the getters prefer the port.
 * A press picks a part or starts a timed page movement, drags write the range directly, and the
 * wheel, double clicks and page steps go through setRange. sendZoomAndScroll derives its two ports
 * from the held fields, so it runs after they are written. Follower and slider point at each
 * other, and either destructor clears both ends.
 */
#include "AM_View/Controls/Splines/AM_View_RangeSlider.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlFrame.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The getters read port values through a const float pointer, so the ports accept the real type
// alone.
const int32_t kRealTypes[] = {AM_ParamTypeReal};
// The first two ports carry the range itself; the last two are outputs computed from it. setRange
// goes by the first pair when both are bound, and sendZoomAndScroll does nothing unless both of
// the second pair are.
const PortDefinition kPorts[] = {{0, "Min Value", 1, kRealTypes},
                                 {1, "Max Value", 1, kRealTypes},
                                 {2, "Zoom", 1, kRealTypes},
                                 {3, "Scroll", 1, kRealTypes}};
const char kColourSlots[][32] = {"Background", "Border", "Value", "Bar"};
const char kGraphicSlots[][32] = {"SliderBackground", "SliderMin", "SliderMax"};

// Edges count as inside, so a point on the edge shared by a handle and the bar is on the bar too.
bool contains(const Rect& r, const float p[2])
{
    return p[0] >= r.x && p[0] <= r.x + r.width && p[1] >= r.y && p[1] <= r.y + r.height;
}

// The control of the editor's tree that is `control`, or null (a menu
// entry's follower may have gone since the menu was built).
bool inTree(AM_Tree* node, const AM_ViewControl* control)
{
    // Searches depth first through the node, its later siblings and their children. Only addresses
    // are compared, so the control's own members are not read before it has been found.
    for (; node; node = node->getNextSibling()) {
        if (node == static_cast<const AM_Tree*>(control) || inTree(node->getFirstChild(), control)) {
            return true;
        }
    }
    return false;
}

} // namespace

iRangeSliderClient::~iRangeSliderClient()
{
    // The derived part of the client is already destroyed here. Detaching must therefore not call
    // the client's overridable methods; setClient with false just compares pointers and clears
    // links.
    if (slider) {
        slider->setClient(this, false);
    }
}

AM_View_RangeSlider::AM_View_RangeSlider(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    // The tables are handed over with explicit counts, so adding a colour or graphic name means
    // raising its count here as well.
    registerColourGraphicSlots(0, PORT_COUNT, kPorts, 0, nullptr, 4, kColourSlots, 3, kGraphicSlots, false);
}

AM_View_RangeSlider::~AM_View_RangeSlider()
{
    // The timer chain is the base destructor's (a running page movement
    // leaves with it).
    for (int32_t k = 0; k < MAX_CLIENTS; ++k) {
        // A follower may outlive the slider, and its destructor calls through this link, so the
        // link must be null before the slider's memory goes. A link to another slider is left
        // alone.
        if (clients[k] && clients[k]->slider == this) {
            clients[k]->slider = nullptr;
        }
        clients[k] = nullptr;
        clientControls[k] = nullptr;
    }
}

AM_ViewControl* AM_View_RangeSlider::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_RangeSlider(owner, rect);
}

int32_t AM_View_RangeSlider::getPropertyNames(PropertyEntry* out)
{
    // The rows hold the addresses of the fields themselves. The base rows start right behind the
    // six own ones, so the 6 below must change with the number of rows, and the caller's array
    // needs room for both groups.
    out[0] = makePropertyRow("triangle Height", PropertyEntry::FLOAT, &triangleHeight, 3, 16, 6, 1);
    out[1] = makePropertyRow("Glue Distance", PropertyEntry::FLOAT, &glueDistance, 3, 24, 6, 1);
    out[2] = makePropertyRow("Vertical", PropertyEntry::BOOLEAN, &vertical, 0, 1, 1, 1);
    out[3] = makePropertyRow("Flip Triangles", PropertyEntry::BOOLEAN, &flipTriangles, 0, 1, 0, 0);
    out[4] = makePropertyRow("Drag Middle", PropertyEntry::BOOLEAN, &dragMiddle, 0, 1, 0, 0);
    out[5] = makePropertyRow("Slidable", PropertyEntry::BOOLEAN, &slidable, 0, 1, 0, 0);
    return 6 + AM_ViewControl::getPropertyNames(out + 6);
}

void AM_View_RangeSlider::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_ControlMessage::FORGET_CONTROL && sender) {
        // A follower deleted in the skin editor: it is still whole here (its
        // own destructor would have detached it already).
        for (int32_t k = 0; k < MAX_CLIENTS; ++k) {
            // clients and clientControls are filled and cleared together, so a non-null control
            // means the client pointer beside it is non-null too. A client that is not a control
            // has null here and leaves through its own destructor instead.
            if (clientControls[k] && static_cast<AM_Object*>(clientControls[k]) == sender) {
                if (clients[k]->slider == this) {
                    clients[k]->slider = nullptr;
                }
                clients[k] = nullptr;
                clientControls[k] = nullptr;
            }
        }
    }
    // The message goes on to the base in every case, also after a slot was cleared.
    AM_ViewControl::handleMessage(sender, type, value, data);
}

// --- Values and geometry --------------------------------------------------------

bool AM_View_RangeSlider::bound(int32_t port)
{
    return getPortParameter(port) != nullptr;
}

float AM_View_RangeSlider::getLowValue()
{
    // A bound port wins over the held field, so a value changed from outside the slider shows at
    // once. The field serves when the port is unbound or has no value pointer.
    if (bound(PORT_MIN)) {
        if (const auto* v = static_cast<const float*>(getPortValuePointer(PORT_MIN))) {
            return *v;
        }
    }
    return lowValue;
}

float AM_View_RangeSlider::getHighValue()
{
    if (bound(PORT_MAX)) {
        if (const auto* v = static_cast<const float*>(getPortValuePointer(PORT_MAX))) {
            return *v;
        }
    }
    return highValue;
}

float AM_View_RangeSlider::getLowNormalized()
{
    // With a port, the position is taken within the parameter's limits and clamped: limits -10 to
    // 10 and value 5 give 0.75. Equal limits give 0 instead of a division by zero.
    if (const ParamDef* p = getPortParameter(PORT_MIN)) {
        if (p->maximum == p->minimum) {
            return 0.0f;
        }
        return std::clamp((getLowValue() - p->minimum) / (p->maximum - p->minimum), 0.0f, 1.0f);
    }
    // Without a port no offset is subtracted, because takeLimitsFrom sets rangeMinimum to 0: a
    // value of 2 in a range of 0 to 10 gives 0.2. A zero span gives 0.
    const float span = rangeMaximum - rangeMinimum;
    return span != 0.0f ? lowValue / span : 0.0f;
}

float AM_View_RangeSlider::getHighNormalized()
{
    if (const ParamDef* p = getPortParameter(PORT_MAX)) {
        if (p->maximum == p->minimum) {
            return 0.0f;
        }
        return std::clamp((getHighValue() - p->minimum) / (p->maximum - p->minimum), 0.0f, 1.0f);
    }
    const float span = rangeMaximum - rangeMinimum;
    return span != 0.0f ? highValue / span : 0.0f;
}

float AM_View_RangeSlider::getTrackLength() const
{
    // The two handles take their thickness from the track, so a 112 wide slider with 6 high
    // triangles has a track of 100. The floor of 1 keeps the divisions by this length valid when
    // the control is smaller than its handles.
    const float along = vertical ? bounds[3] : bounds[2];
    const float length = along - 2.0f * triangleHeight;
    return length >= 1.0f ? length : 1.0f;
}

Rect AM_View_RangeSlider::getLowHandleBox()
{
    const float t = triangleHeight;
    const float L = getTrackLength();
    const float n = getLowNormalized();
    if (vertical) {
        return Rect{bounds[0], bounds[1] + t + (1.0f - n) * L, bounds[2], t};
    }
    // The low handle lies before its value and the high handle after it, so their inner edges mark
    // the values. With a track of 100 and handles of 6, low 0.2 covers 20 to 26 and high 0.8
    // covers 86 to 92; the bar between is 60 long, exactly 0.6 of the track. At equal values the
    // handles touch without overlapping.
    return Rect{bounds[0] + n * L, bounds[1], t, bounds[3]};
}

Rect AM_View_RangeSlider::getHighHandleBox()
{
    const float t = triangleHeight;
    const float L = getTrackLength();
    const float n = getHighNormalized();
    if (vertical) {
        // Screen y grows downwards while values grow upwards, hence 1 - n. The box lacks the extra
        // t of the low handle because the high one sits above its value.
        return Rect{bounds[0], bounds[1] + (1.0f - n) * L, bounds[2], t};
    }
    return Rect{bounds[0] + t + n * L, bounds[1], t, bounds[3]};
}

Rect AM_View_RangeSlider::getBarBox()
{
    const Rect low = getLowHandleBox();
    const Rect high = getHighHandleBox();
    if (vertical) {
        const float a = high.y + high.height; // the high handle's lower edge
        const float b = low.y;                // the low handle's upper edge
        // A low value above the high one would give a negative length, so the smaller edge and the
        // absolute distance are used.
        return Rect{bounds[0], std::min(a, b), bounds[2], std::fabs(b - a)};
    }
    const float a = low.x + low.width; // the low handle's right edge
    const float b = high.x;            // the high handle's left edge
    return Rect{std::min(a, b), bounds[1], std::fabs(b - a), bounds[3]};
}

float AM_View_RangeSlider::valueAtPoint(const float point[2])
{
    const float t = triangleHeight;
    // Measures from the track's low end, one handle thickness inside the bounds. With a range of 0
    // to 10, a track of 100 and t of 6, a point 56 from the left gives 5. The result is not
    // clamped; doubleClick does that for the whole range.
    const float d = vertical ? (bounds[1] + bounds[3] - t) - point[1] : point[0] - (bounds[0] + t);
    return (rangeMaximum - rangeMinimum) * d / getTrackLength();
}

// --- Pointer ---------------------------------------------------------------------

bool AM_View_RangeSlider::mouseDown(const float point[2], int32_t modifiers)
{
    // A new press ends a running page movement. Clearing slideSpeed as well lets doubleClick tell
    // whether the latest press started one, since stopSliding leaves the speed as it is.
    stopSliding();
    slideSpeed = 0.0f;
    const Rect low = getLowHandleBox();
    const Rect high = getHighHandleBox();
    const float p = vertical ? point[1] : point[0];
    const float lowCentre = (vertical ? low.y : low.x) + triangleHeight / 2.0f;
    const float highCentre = (vertical ? high.y : high.x) + triangleHeight / 2.0f;
    const float dLow = std::fabs(p - lowCentre);
    const float dHigh = std::fabs(p - highCentre);
    // The nearer handle wins and a tie goes to the low one, but the distance to its centre must be
    // below glueDistance.
    if (dLow <= dHigh) {
        hitPart = dLow < glueDistance ? HIT_LOW : HIT_NOTHING;
    } else {
        hitPart = dHigh < glueDistance ? HIT_HIGH : HIT_NOTHING;
    }
    const bool onBar = contains(getBarBox(), point);
    // This comes after the handle test on purpose: with dragMiddle set, a point on the bar moves
    // the whole range even when it is within reach of a handle.
    if (dragMiddle && onBar) {
        hitPart = HIT_BAR;
    }
    if (slidable && hitPart == HIT_NOTHING) {
        // One page is the current width of the range, with the sign giving the direction. A press
        // between the two centres that hit nothing starts no movement.
        const float width = getHighValue() - getLowValue();
        // Lower values lie below (vertical) or to the left (horizontal).
        const bool belowLow = vertical ? p > lowCentre : p < lowCentre;
        const bool aboveHigh = vertical ? p < highCentre : p > highCentre;
        if (belowLow) {
            startSliding(-width);
        } else if (aboveHigh) {
            startSliding(width);
        }
    }
    // A press on the bar keeps the flag, so that a double click there can still restore the saved
    // range; a press elsewhere gives up that range.
    if (!onBar) {
        fullRangeShown = false;
    }
    // Drags are computed from these press-time values rather than from the last drag, so rounding
    // does not add up and a handle returns when the pointer does.
    pressLow = getLowValue();
    pressHigh = getHighValue();
    pressAt[0] = point[0];
    pressAt[1] = point[1];
    fineDrag = (modifiers & AM_InputModifier::SHIFT) != 0;
    dragging = true;
    return true;
}

void AM_View_RangeSlider::mouseDrag(const float point[2])
{
    const float m = vertical ? pressAt[1] - point[1] : point[0] - pressAt[0];
    // The full track is worth the range less the minimum width. With a range of 10, a minimum
    // width of 1 and a track of 100, moving 50 gives 4.5, or 0.045 with Shift held at the press.
    float delta = (rangeMaximum - highMinimum) * m / getTrackLength();
    if (fineDrag) {
        delta *= 0.01f;
    }
    const bool moveLow = hitPart == HIT_BAR || hitPart == HIT_LOW;
    const bool moveHigh = hitPart == HIT_BAR || hitPart == HIT_HIGH;
    // Going up, the high end is handled first because it is the one that can meet the limit. Its
    // clamp shortens delta, and the low end then moves by the same amount, which keeps the width
    // of a dragged bar: 3 to 7 in a range of 10 with delta 5 becomes 6 to 10.
    if (delta >= 0.0f) {
        float newHigh = pressHigh;
        if (moveHigh) {
            newHigh = pressHigh + delta;
            if (newHigh > rangeMaximum) {
                newHigh = rangeMaximum;
                delta = rangeMaximum - pressHigh;
            }
            setPortValue(PORT_MAX, &newHigh);
            highValue = newHigh;
        }
        if (moveLow) {
            float newLow = pressLow + delta;
            // A bar drag measures against the new high value, a low-handle drag against the
            // unmoved one. The low handle thus stops minimumWidth short of the high handle and
            // does not push it.
            const float h = hitPart == HIT_BAR ? newHigh : pressHigh;
            if (newLow > h - minimumWidth) {
                newLow = h - minimumWidth;
            }
            if (newLow > lowMaximum) {
                newLow = lowMaximum;
            }
            setPortValue(PORT_MIN, &newLow);
            lowValue = newLow;
        }
    } else {
        // The mirror case: the low end meets rangeMinimum first and shortens delta before the high
        // end uses it. 3 to 7 with delta -5 becomes 0 to 4.
        float newLow = pressLow;
        if (moveLow) {
            newLow = pressLow + delta;
            if (newLow < rangeMinimum) {
                newLow = rangeMinimum;
                delta = rangeMinimum - pressLow;
            }
            setPortValue(PORT_MIN, &newLow);
            lowValue = newLow;
        }
        if (moveHigh) {
            float newHigh = pressHigh + delta;
            const float b = hitPart == HIT_BAR ? newLow : pressLow;
            if (newHigh < b + minimumWidth) {
                newHigh = b + minimumWidth;
            }
            if (newHigh < highMinimum) {
                newHigh = highMinimum;
            }
            setPortValue(PORT_MAX, &newHigh);
            highValue = newHigh;
        }
    }
    tellFollowers(lowValue, highValue, nullptr);
    sendZoomAndScroll();
    invalidate();
}

void AM_View_RangeSlider::mouseUp(const float*)
{
    // A page movement started by the press is not stopped here; it runs on to its target.
    dragging = false;
}

void AM_View_RangeSlider::mouseWheel(float step, int32_t modifiers)
{
    fullRangeShown = false;
    // A drag computes from its press-time values and would overwrite a wheel step at its next
    // move, so the wheel is ignored meanwhile.
    if (dragging) {
        return;
    }
    float delta = (rangeMaximum - highMinimum) * step / 100.0f;
    if (modifiers & AM_InputModifier::SHIFT) {
        delta *= 0.01f;
    }
    setRange(getLowValue() + delta, getHighValue() + delta, nullptr);
    sendZoomAndScroll();
}

void AM_View_RangeSlider::doubleClick(const float point[2], int32_t)
{
    // Uses hitPart and slideSpeed as the last press left them. If that press started a page
    // movement, the range is centred on the point instead, keeping its width: width 4 at value 9
    // in a range of 10 would be 7 to 11 and is shifted to 6 to 10.
    if (slidable && hitPart == HIT_NOTHING && slideSpeed != 0.0f) {
        stopSliding();
        const float width = getHighValue() - getLowValue();
        const double v = valueAtPoint(point);
        float low = static_cast<float>(v - width / 2.0);
        float high = static_cast<float>(v + width / 2.0);
        if (high > rangeMaximum) {
            low = rangeMaximum - width;
            high = rangeMaximum;
        }
        if (low < rangeMinimum) {
            high = rangeMinimum + width;
            low = rangeMinimum;
        }
        setRange(low, high, nullptr);
    } else if (contains(getBarBox(), point)) {
        // A double click on the bar switches between the full range and the one saved before it.
        // The wheel, or a press off the bar, clears the flag, after which the next double click
        // saves afresh.
        if (fullRangeShown) {
            fullRangeShown = false;
            setRange(savedLow, savedHigh, nullptr);
        } else {
            savedLow = getLowValue();
            savedHigh = getHighValue();
            fullRangeShown = true;
            setRange(rangeMinimum, rangeMaximum, nullptr);
        }
    }
    sendZoomAndScroll();
}

// --- Page movement ----------------------------------------------------------------

void AM_View_RangeSlider::startSliding(float speed)
{
    slideSpeed = speed;
    const float low = getLowValue();
    const float high = getHighValue();
    // The target is where the high value ends, whichever the direction. In a range of 10, a page
    // up from 2 to 5 aims at 8 and from 6 to 9 at 10; a page down from 2 to 5 would take the low
    // end to -1, so the target becomes 3, which is 0 plus the width.
    slideTarget = high + speed;
    if (slideTarget > rangeMaximum) {
        slideTarget = rangeMaximum;
    }
    if (low + speed < rangeMinimum) {
        slideTarget = rangeMinimum + (high - low);
    }
    slideWidth = high - low;
    setNeedsTimer(true);
}

void AM_View_RangeSlider::stopSliding()
{
    // slideSpeed and slideTarget keep their values; only the timer request is withdrawn.
    setNeedsTimer(false);
}

void AM_View_RangeSlider::slideStep()
{
    float high = getHighValue() + SLIDE_STEP * slideSpeed;
    float low = getLowValue() + SLIDE_STEP * slideSpeed;
    // The sign of the speed tells on which side the target is passed. The last step lands exactly
    // on the target and rebuilds the low end from the width stored at the start, so rounding in
    // the steps does not change the width.
    if ((slideSpeed > 0.0f && high > slideTarget) || (slideSpeed <= 0.0f && high < slideTarget)) {
        low = slideTarget - slideWidth;
        high = slideTarget;
        stopSliding();
    }
    setRange(low, high, nullptr);
    sendZoomAndScroll();
}

void AM_View_RangeSlider::onTimer()
{
    if (needsTimer()) {
        slideStep();
    }
}

// --- Range and followers ---------------------------------------------------------

void AM_View_RangeSlider::takeLimitsFrom(iRangeSliderClient* client)
{
    // With a maximum of 10 and a minimum width of 1, the low end may go from 0 to 9 and the high
    // end from 1 to 10. The limits are shared by the whole slider, so the latest client to supply
    // them decides for the others too.
    minimumWidth = client->getMinimumRangeWidth();
    rangeMinimum = 0.0f;
    rangeMaximum = client->getRangeMaximum();
    lowMaximum = rangeMaximum - minimumWidth;
    highMinimum = minimumWidth;
}

void AM_View_RangeSlider::tellFollowers(float low, float high, const iRangeSliderClient* except)
{
    for (iRangeSliderClient* client : clients) {
        // The client that caused the change is left out, so it is not called back with its own
        // range.
        if (client && client != except) {
            client->rangeChanged(low, high);
        }
    }
}

void AM_View_RangeSlider::setRange(float low, float high, iRangeSliderClient* source)
{
    // Limits are renewed before the new range is tested against them, and just for a source that
    // is attached here.
    if (source && hasClient(source)) {
        takeLimitsFrom(source);
    }
    if (!bound(PORT_MIN) || !bound(PORT_MAX)) {
        // The width comes from the held fields, so it must be read before they are overwritten. A
        // range past one end is shifted back whole: holding 2 to 6, a request for -1 to 3 becomes
        // 0 to 4.
        const float width = highValue - lowValue;
        if (low < rangeMinimum) {
            high = rangeMinimum + width;
            low = rangeMinimum;
        }
        if (high > rangeMaximum) {
            low = rangeMaximum - width;
            high = rangeMaximum;
        }
        // A held width larger than the range cannot be shifted into place: 12 in a range of 10
        // ends with a low value of -2, and the request is dropped without telling the followers.
        if (low >= 0.0f && high <= rangeMaximum) {
            lowValue = low;
            highValue = high;
            tellFollowers(low, high, source);
            invalidate();
        }
        return;
    }
    // With both ports bound, the port limits decide and nothing is shifted: a range outside them
    // is dropped whole.
    if (low >= getPortMin(PORT_MIN) && high <= getPortMax(PORT_MAX)) {
        setPortValue(PORT_MIN, &low);
        setPortValue(PORT_MAX, &high);
        lowValue = low;
        highValue = high;
        tellFollowers(low, high, source);
    }
}

void AM_View_RangeSlider::setClient(iRangeSliderClient* client, bool attach)
{
    if (!client) {
        return;
    }
    // Runs for attaching as well as detaching, so a client never fills two slots here. An attached
    // client given again moves to the first empty slot.
    for (int32_t k = 0; k < MAX_CLIENTS; ++k) {
        if (clients[k] == client) {
            if (client->slider == this) {
                client->slider = nullptr;
            }
            clients[k] = nullptr;
            clientControls[k] = nullptr;
        }
    }
    if (!attach) {
        return;
    }
    for (int32_t k = 0; k < MAX_CLIENTS; ++k) {
        if (clients[k]) {
            continue;
        }
        // The old slider is left only once a free slot has been found, so a client refused for
        // want of room keeps its link. It must happen before the link is overwritten, as the link
        // is the way to the old slider.
        if (client->slider && client->slider != this) {
            client->slider->setClient(client, false);
        }
        client->slider = this;
        clients[k] = client;
        clientControls[k] = dynamic_cast<AM_ViewControl*>(client);
        // A newly attached client sets the limits, and the held range opens to its full extent.
        // The ports are not written here.
        takeLimitsFrom(client);
        lowValue = 0.0f;
        highValue = rangeMaximum;
        return;
    }
}

bool AM_View_RangeSlider::hasClient(const iRangeSliderClient* client) const
{
    if (!client) {
        return false;
    }
    for (const iRangeSliderClient* slot : clients) {
        if (slot == client) {
            return true;
        }
    }
    return false;
}

iRangeSliderClient* AM_View_RangeSlider::getClient(int32_t slot) const
{
    // A slot number out of range gives null, as an empty slot does.
    return slot >= 0 && slot < MAX_CLIENTS ? clients[slot] : nullptr;
}

void AM_View_RangeSlider::sendZoomAndScroll()
{
    if (!bound(PORT_ZOOM) || !bound(PORT_SCROLL)) {
        return;
    }
    const float span = rangeMaximum - rangeMinimum;
    if (!(span > 0.0001f)) {
        return; // no range to zoom into (a follower without extent)
    }
    float width = highValue - lowValue;
    // The width is held to at least a ten-thousandth of the span, which limits the zoom to about
    // 13.3 and keeps a zero width out of the division.
    if (static_cast<double>(span) * 0.0001 > static_cast<double>(width)) {
        width = span * 0.0001f;
    }
    // With a span of 1, a full bar counts as 0.9999, leaving 0.0001 as the divisor for the scroll
    // below.
    if (width >= span - 0.0001f) {
        width = span - 0.0001f;
    }
    // Zoom counts doublings: a span of 10 and a width of 2.5 give 2. Scroll is the share of the
    // free travel: with low at 3 that is 3 / 7.5, or 0.4 of the way between the port's limits.
    float zoom = static_cast<float>(static_cast<double>(std::log(span / width)) / std::log(2.0));
    const float s0 = getPortMin(PORT_SCROLL);
    const float s1 = getPortMax(PORT_SCROLL);
    float scroll = s0 + (s1 - s0) * lowValue / (span - width);
    setPortValue(PORT_ZOOM, &zoom);
    setPortValue(PORT_SCROLL, &scroll);
}

// --- Drawing -----------------------------------------------------------------------

void AM_View_RangeSlider::drawTriangle(AM_Context& context, const Rect& box, bool low)
{
    const Point tl{box.x, box.y};
    const Point tr{box.x + box.width, box.y};
    const Point bl{box.x, box.y + box.height};
    const Point br{box.x + box.width, box.y + box.height};
    Point corners[3];
    // Each case is a right triangle with one full side facing the bar. Flipping moves the right
    // angle along that side: from top to bottom when horizontal, from right to left when vertical.
    if (!vertical) {
        if (!flipTriangles) {
            corners[0] = low ? tl : tr;
            corners[1] = low ? br : tl;
            corners[2] = low ? tr : bl;
        } else {
            corners[0] = low ? bl : br;
            corners[1] = low ? br : tl;
            corners[2] = low ? tr : bl;
        }
    } else if (!flipTriangles) {
        corners[0] = low ? br : tr;
        corners[1] = low ? tl : bl;
        corners[2] = low ? tr : br;
    } else {
        corners[0] = low ? bl : tl;
        corners[1] = low ? tl : bl;
        corners[2] = low ? tr : br;
    }
    context.fillPolygon(corners, 3, nullptr);
}

void AM_View_RangeSlider::draw(AM_Context& context)
{
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    AM_ControlFrame::draw(*this, context, whole, GRAPHIC_BACKGROUND, COLOUR_BACKGROUND, COLOUR_BORDER);
    if (AM_Colour* bar = getColour(COLOUR_BAR)) {
        context.setColour(bar);
        context.fillRect(getBarBox());
    }
    AM_Colour* value = getColour(COLOUR_VALUE);
    const Rect low = getLowHandleBox();
    // A graphic replaces the triangle of its own handle; with neither graphic nor value colour the
    // handle is not drawn.
    if (AM_Graphic* g = getGraphic(GRAPHIC_MIN)) {
        g->draw(context, low, 1.0f);
    } else if (value) {
        context.setColour(value);
        drawTriangle(context, low, true);
    }
    const Rect high = getHighHandleBox();
    if (AM_Graphic* g = getGraphic(GRAPHIC_MAX)) {
        g->draw(context, high, 1.0f);
    } else if (value) {
        // Set again because the low handle may have been drawn by a graphic, in which case the
        // bar's colour was the last one set here.
        context.setColour(value);
        drawTriangle(context, high, false);
    }
}

// --- Menus and GUI script ----------------------------------------------------------

void AM_View_RangeSlider::addClientEntries(int32_t submenu, AM_ViewControl* node)
{
    for (; node; node = dynamic_cast<AM_ViewControl*>(node->getNextSibling())) {
        auto* client = dynamic_cast<iRangeSliderClient*>(node);
        // A disposed control gets no entry, but its children are still visited.
        if (client && !(node->getState() & STATE_DISPOSED)) {
            const uint32_t flags = hasClient(client) ? AM_MenuTable::checkable(true) : 0u;
            viewMan->addMenuItem(submenu, CLIENT_COMMAND, node->getName(), 0, flags, node);
        }
        addClientEntries(submenu, dynamic_cast<AM_ViewControl*>(node->getFirstChild()));
    }
}

int32_t AM_View_RangeSlider::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menus) {
        AM_ViewControl::buildEditMenu(point, false);
        // The base entries go in first, with show false. If the submenu is refused, the menu
        // simply lacks the client entries.
        const int32_t submenu = menus.addSubMenu(0, "Range Slider Clients", 0, false);
        if (submenu != AM_MenuTable::REFUSED) {
            addClientEntries(submenu, menus.getRootView());
        }
    });
}

bool AM_View_RangeSlider::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                            const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == CLIENT_COMMAND) {
        // The entry was stored from an AM_ViewControl pointer, so it is cast back to that type
        // first. The tree search must precede the dynamic_cast, which reads the object.
        auto* control = static_cast<AM_ViewControl*>(entry.data);
        if (control && viewMan && inTree(viewMan->getRootView(), control)) {
            if (auto* client = dynamic_cast<iRangeSliderClient*>(control)) {
                setClient(client, !hasClient(client));
            }
        }
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

void AM_View_RangeSlider::writeLayoutProperties(std::FILE* file)
{
    AM_ViewControl::writeLayoutProperties(file);
    if (!file) {
        return;
    }
    const std::string own = scriptName(name);
    for (int32_t k = 0; k < MAX_CLIENTS; ++k) {
        // A client that is not a control has no name to write and is skipped. The slot number goes
        // out as id, but reading ignores it and fills the first empty slots in order.
        if (clients[k] && clientControls[k]) {
            std::fprintf(file, "\nPROPERTY control='%s' name='client' id='%d' value='%s'", own.c_str(), k,
                         scriptName(clientControls[k]->getName()).c_str());
        }
    }
}

void AM_View_RangeSlider::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (key && value && std::strcmp(key, "client") == 0 && viewMan) {
        // The named control must already be in the tree when its line is read. If it is found but
        // is no range slider client, the line is used up without effect; a name not found falls
        // through to the base.
        if (AM_GuiObject* found = AM_GuiObject::findChildByName(viewMan->getRootView(), value)) {
            if (auto* client = dynamic_cast<iRangeSliderClient*>(found)) {
                setClient(client, true);
            }
            return;
        }
    }
    AM_ViewControl::readLayoutProperty(key, id, value);
    holdPropertyRow(key, "RangeSlider");
}
