/*
 * Plays a push button and a wrapping 24-position wheel into ports, and shows three meter values as
 * one colour. A press sends 1.0, and each release goes through mouseUp(), called either by the
 * timer when the pulse ends or by the mouse when a latch is ended. onTimer() therefore drives both
 * the button's release and the colour polling, while draw() only reads the state the other methods
 * left behind.
 */
#include "AM_View/Controls/Knobs/AM_View_EncoderRGB.h"

#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <cmath>
#include <cstring>

namespace {

const int32_t kWholeTypes[] = {AM_ParamTypeInteger};
const int32_t kMeterTypes[] = {AM_ParamTypeMeter};
const PortDefinition kPorts[] = {
    {0, "EncoderRGB Position", 1, kWholeTypes}, {1, "EncoderRGB R", 1, kMeterTypes},
    {2, "EncoderRGB G", 1, kMeterTypes},        {3, "EncoderRGB B", 1, kMeterTypes},
    {4, "EncoderRGB Button", 1, kWholeTypes},
};
const char kGraphicSlots[][32] = {"EncoderRGBBackground"};

// A changed component: a NaN on either side always counts as changed.
bool differs(float a, float b)
{
    return !(a == b);
}

} // namespace

AM_View_EncoderRGB::AM_View_EncoderRGB(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 5, kPorts, 0, nullptr, 0, nullptr, 1, kGraphicSlots, true);
}

AM_ViewControl* AM_View_EncoderRGB::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_EncoderRGB(owner, rect);
}

int32_t AM_View_EncoderRGB::getPropertyNames(PropertyEntry* out)
{
    out[0] = makePropertyRow("Pad Mode", PropertyEntry::BOOLEAN, &padMode, 0, 1, 0, 1);
    return 1 + AM_ViewControl::getPropertyNames(out + 1);
}

void AM_View_EncoderRGB::parameterValueChanged(int32_t port, const void* value)
{
    if (value) {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        if (port == PORT_POSITION) {
            // A value no whole number holds keeps the position.
            const double rounded = std::floor(static_cast<double>(v) + 0.5);
            // The comparison is done in double because float cannot hold 2147483647 exactly. NaN
            // fails both tests, so it never reaches the cast.
            if (rounded >= -2147483648.0 && rounded <= 2147483647.0) {
                position = static_cast<int32_t>(rounded);
            }
        } else if (port == PORT_RED) {
            red = v;
        } else if (port == PORT_GREEN) {
            green = v;
        } else if (port == PORT_BLUE) {
            blue = v;
        }
    }
    AM_ViewControl::parameterValueChanged(port, value);
}

void AM_View_EncoderRGB::sendButton(float value)
{
    setPortValue(PORT_BUTTON, &value);
}

bool AM_View_EncoderRGB::mouseDown(const float*, int32_t modifiers)
{
    // Only the latch is cleared here; pressed stays true and nothing is sent. The mouseUp() that
    // follows then gets past its latch test and sends the 0.0.
    if (latched) {
        // This press's release ends the latch.
        latched = false;
        return true;
    }
    pressed = true;
    if (modifiers & AM_InputModifier::CONTEXT) {
        latched = true;
    } else {
        releaseCountdown = PULSE_TICKS;
    }
    invalidate();
    sendButton(1.0f);
    return latched;
}

void AM_View_EncoderRGB::mouseDrag(const float*) {}

void AM_View_EncoderRGB::mouseUp(const float*)
{
    if (latched) {
        return;
    }
    pressed = false;
    invalidate();
    sendButton(0.0f);
}

void AM_View_EncoderRGB::doubleClick(const float*, int32_t) {}

void AM_View_EncoderRGB::mouseWheel(float step, int32_t)
{
    if (!std::isfinite(step)) {
        return;
    }
    const int64_t steps = static_cast<int64_t>(step);
    // Taking the remainder of the steps first keeps the sum small. From position 23 two steps give
    // 25, which wraps to 1; from 0 one step back gives -1, which the correction below turns into
    // 23.
    int64_t turned = (static_cast<int64_t>(position) + steps % POSITIONS) % POSITIONS;
    if (turned < 0) {
        turned += POSITIONS;
    }
    position = static_cast<int32_t>(turned);
    const float sent = static_cast<float>(position);
    setPortValue(PORT_POSITION, &sent);
}

void AM_View_EncoderRGB::onTimer()
{
    if (releaseCountdown != 0) {
        if (--releaseCountdown == 0) {
            // A latch set while the countdown was running makes this call return early, so the
            // button stays down.
            mouseUp(pressPoint);
        }
    }
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return;
    }
    bool changed = false;
    float* components[] = {&red, &green, &blue};
    for (int32_t i = 0; i < 3; ++i) {
        const ParamDef* p = getPortParameter(PORT_RED + i);
        if (!p) {
            continue;
        }
        const float v = bridge->readMeterValue(p->index);
        if (differs(v, *components[i])) {
            *components[i] = v;
            changed = true;
        }
    }
    if (changed) {
        invalidate();
    }
}

void AM_View_EncoderRGB::draw(AM_Context& context)
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, Rect{x, y, w, h}, 1.0f);
    }
    if (padMode) {
        if (pressed) {
            context.setColourRGBA(red, green, blue, 1.0f);
            context.fillRect(Rect{x, y, w, h});
            return;
        }
        // The idle pad is a frame with two translucent fills inside it. The second fill is inset
        // by 4 instead of 2 and lies over the first, so the middle looks denser than its rim.
        const Rect r{x + 2.0f, y + 2.0f, w - 4.0f, h - 4.0f};
        context.setColourRGBA(red, green, blue, 1.0f);
        context.strokeRect(r, 4.0f);
        context.setColourRGBA(red, green, blue, 0.3f);
        context.fillRect(r);
        context.fillRect(Rect{x + 4.0f, y + 4.0f, w - 8.0f, h - 8.0f});
        return;
    }
    const float radius = 0.45f * w;
    const Point centre{x + w / 2.0f, y + h / 2.0f};
    context.setColourRGBA(red, green, blue, 1.0f);
    if (pressed) {
        context.fillCircle(centre, radius);
    } else {
        // Half the stroke width is taken off the radius so that the ring's outer edge matches the
        // pressed disc. At a width of 64 the radius is 28.8 and the ring covers 22.8 to 28.8.
        context.strokeCircle(centre, radius - 3.0f, 6.0f);
    }
}
