/*
 * Places a ball and a meter graphic by angle and radius, and turns pointer movement back into
 * those two values. placement maps values to a rectangle for drawing and for the press hit test,
 * and the ball branch of mouseDrag is its inverse, so the 45 degree offset and the radius scale
 * must stay the same in both. mouseDown decides which kind of drag runs and sets pressTracked,
 * without which mouseDrag does nothing. Values and meter readings are stored through
 * parameterValueChanged, which draw then relies on.
 */
#include "AM_View/Controls/Knobs/AM_View_RadiusDial.h"

#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

const int32_t kValueTypes[] = {AM_ParamTypeReal, AM_ParamTypeRealFixed};
const int32_t kMeterTypes[] = {AM_ParamTypeMeter};
// The order follows the PORT_ constants, and the third number is the length of the type list
// beside it. The constructor passes the port and graphic counts as plain numbers, so they change
// together with these tables.
const PortDefinition kPorts[] = {{0, "RadiusDial Angle", 2, kValueTypes},
                                 {1, "RadiusDial Radius", 2, kValueTypes},
                                 {2, "RadiusDial AngleMeter", 1, kMeterTypes},
                                 {3, "RadiusDial RadiusMeter", 1, kMeterTypes}};
const char kGraphicSlots[][32] = {"RadiusDialBackground", "RadiusDialBall", "RadiusDialMeter"};

// Guards the divisions by a maximum. A negative maximum passes, which is why wrapAngle takes its
// absolute value as the period.
bool usable(float maximum)
{
    return maximum != 0.0f && std::isfinite(maximum);
}

} // namespace

AM_View_RadiusDial::AM_View_RadiusDial(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 4, kPorts, 0, nullptr, 0, nullptr, 3, kGraphicSlots, true);
}

AM_ViewControl* AM_View_RadiusDial::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_RadiusDial(owner, rect);
}

// A null parameter or a type the port does not accept leaves the former maximum and sensitivity in
// place; the base is called in either case.
void AM_View_RadiusDial::connectParameter(int32_t port, const ParamDef* p)
{
    if (p && (port == PORT_ANGLE || port == PORT_RADIUS) && getPortDefinition(port)->accepts(p->type)) {
        if (port == PORT_ANGLE) {
            angleMaximum = p->maximum;
            const float s = p->maximum - p->minimum;
            // The wide ranges are tested first, then the narrow ones from the smallest up, so a
            // range from 75 to 130 falls through to 1. A range of 360 gives 4, which is 2 units
            // per pixel after the factor 0.5 in mouseDrag.
            angleSensitivity = s > 320  ? 4.0f
                               : s > 190 ? 3.0f
                               : s > 130 ? 2.0f
                               : s < 8   ? 0.04f
                               : s < 16  ? 0.2f
                               : s < 75  ? 0.4f
                                         : 1.0f;
        } else {
            radiusMaximum = p->maximum;
        }
    }
    AM_ViewControl::connectParameter(port, p);
}

void AM_View_RadiusDial::parameterValueChanged(int32_t port, const void* value)
{
    // The order must match the port numbers 0 to 3, because the port is the index.
    float* fields[] = {&angleValue, &radiusValue, &angleMeter, &radiusMeter};
    if (value && port >= 0 && port < 4) {
        std::memcpy(fields[port], value, sizeof(float));
    }
    AM_ViewControl::parameterValueChanged(port, value);
}

Rect AM_View_RadiusDial::placement(float gw, float gh, float angle, float radius) const
{
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    // The travel is half the width left over by the graphic, so its edge meets the control's edge
    // at full radius. Width 64, graphic 16 and radius 50 of 100 give 24 x 0.5 = 12 pixels.
    const float d = usable(radiusMaximum) ? (w - gw) / 2 * radius / radiusMaximum : 0.0f;
    const float turn = usable(angleMaximum) ? angle / angleMaximum : 0.0f;
    // The eighth of a turn taken off puts angle 0 at the upper left. With a maximum of 100, angle
    // 12.5 gives theta 0, straight up, and 37.5 points right.
    const double theta = turn * 2 * std::numbers::pi - std::numbers::pi / 4;
    return Rect{x + (w - gw) / 2 + static_cast<float>(std::sin(theta)) * d,
                y + (h - gh) / 2 - static_cast<float>(std::cos(theta)) * d, gw, gh};
}

// Folds an angle into one period. fmod keeps the sign of its input, so a negative rest gets one
// period added: with a maximum of 100, -12.5 becomes 87.5, and 100 itself becomes 0.
float AM_View_RadiusDial::wrapAngle(float a) const
{
    if (!usable(angleMaximum) || !std::isfinite(a)) {
        return 0.0f;
    }
    const float period = std::fabs(angleMaximum);
    a = std::fmod(a, period);
    return a < 0.0f ? a + period : a;
}

void AM_View_RadiusDial::setValue(int32_t port, float v)
{
    setPortValue(port, &v);
}

bool AM_View_RadiusDial::mouseDown(const float point[2], int32_t modifiers)
{
    // Cleared first, so that after a context press, which returns early, the drag and release
    // calls change nothing.
    pressTracked = false;
    if (modifiers & AM_InputModifier::CONTEXT) {
        if (!viewMan) {
            return false;
        }
        viewMan->openMenu(this, point, 0);
        buildPortLockMenu(0, 4);
        buildAssignMenu(0);
        viewMan->runMenu(0, 0);
        return false;
    }
    lastMouse[0] = point[0];
    lastMouse[1] = point[1];
    AM_Graphic* ball = getGraphic(GRAPHIC_BALL);
    if (ball) {
        const Rect r = placement(ball->getWidth(), ball->getHeight(), angleValue, radiusValue);
        if (point[0] >= r.x && point[0] <= r.x + r.width && point[1] >= r.y && point[1] <= r.y + r.height) {
            if (getPortParameter(PORT_RADIUS)) {
                const float engine = applyCurve(PORT_RADIUS, radiusValue, 0);
                sendPortValue(PORT_RADIUS, &engine);
            }
            // The drag moves this centre by the pointer's steps instead of jumping to the pointer,
            // so grabbing the ball off its middle does not shift it.
            ballCentre[0] = r.x + r.width / 2;
            ballCentre[1] = r.y + r.height / 2;
            ballDragging = true;
            pressTracked = true;
            return true;
        }
    }
    ballDragging = false;
    dragStartAngle = angleValue;
    if (getPortParameter(PORT_ANGLE)) {
        const float engine = applyCurve(PORT_ANGLE, angleValue, 0);
        sendPortValue(PORT_ANGLE, &engine);
    }
    pressTracked = true;
    return true;
}

void AM_View_RadiusDial::mouseDrag(const float point[2])
{
    if (!pressTracked) {
        return;
    }
    AM_Graphic* ball = getGraphic(GRAPHIC_BALL);
    if (ballDragging && ball) {
        // The centre is not held inside the control, only the radius is capped. A pointer that
        // went too far out must come back by the same distance before the radius falls again.
        ballCentre[0] += point[0] - lastMouse[0];
        ballCentre[1] += point[1] - lastMouse[1];
        lastMouse[0] = point[0];
        lastMouse[1] = point[1];
        const double vx = bounds[0] + bounds[2] / 2 - ballCentre[0];
        const double vy = bounds[1] + bounds[3] / 2 - ballCentre[1];
        const double free = (bounds[2] - ball->getWidth()) / 2;
        float radius = radiusValue;
        // With no travel left the radius keeps its value, which also avoids a division by zero.
        if (free > 0.0 && std::isfinite(radiusMaximum)) {
            radius = static_cast<float>(std::min<double>(radiusMaximum * std::hypot(vx, vy) / free, radiusMaximum));
        }
        // Undoes the angle formula of placement. A ball left of the centre has vx > 0 and vy = 0,
        // so turn is 0.125 - 0.25 = -0.125, which wrapAngle folds to 87.5 for a maximum of 100.
        const double turn = 0.125 - std::atan2(vx, vy) / (2 * std::numbers::pi);
        const float angle = wrapAngle(static_cast<float>(turn * angleMaximum));
        setValue(PORT_ANGLE, angle);
        setValue(PORT_RADIUS, radius);
        return;
    }
    // In this branch lastMouse still holds the press position, so the angle is computed from the
    // whole distance and not step by step. With sensitivity 1, 20 pixels up from 95 give 105,
    // wrapped to 5 for a maximum of 100.
    const float a = wrapAngle(dragStartAngle + (lastMouse[1] - point[1]) * 0.5f * angleSensitivity);
    if (a != angleValue) {
        setValue(PORT_ANGLE, a);
    }
}

void AM_View_RadiusDial::mouseUp(const float point[2])
{
    mouseDrag(point);
    pressTracked = false;
}

void AM_View_RadiusDial::mouseWheel(float, int32_t) {}

void AM_View_RadiusDial::onTimer()
{
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return;
    }
    if (const ParamDef* p = getPortParameter(PORT_ANGLE_METER)) {
        const float v = bridge->readMeterValue(p->index);
        // The comparison is with the last accepted reading, so slow drift adds up until it passes
        // the threshold. A NaN reading fails the test and is ignored.
        if (std::fabs(v - angleMeter) > 0.01f) {
            parameterValueChanged(PORT_ANGLE_METER, &v);
        }
    }
    if (const ParamDef* p = getPortParameter(PORT_RADIUS_METER)) {
        const float v = bridge->readMeterValue(p->index);
        if (std::fabs(v - radiusMeter) > 1.0f) {
            parameterValueChanged(PORT_RADIUS_METER, &v);
        }
    }
}

void AM_View_RadiusDial::draw(AM_Context& context)
{
    if (AM_Graphic* g = getGraphic(GRAPHIC_BACKGROUND)) {
        g->draw(context, Rect{bounds[0], bounds[1], bounds[2], bounds[3]}, 1.0f);
    }
    if (AM_Graphic* g = getGraphic(GRAPHIC_METER)) {
        g->draw(context, placement(g->getWidth(), g->getHeight(), angleMeter, radiusMeter), 1.0f);
    }
    // Drawn last, so the ball covers the meter graphic where they overlap.
    if (AM_Graphic* g = getGraphic(GRAPHIC_BALL)) {
        g->draw(context, placement(g->getWidth(), g->getHeight(), angleValue, radiusValue), 1.0f);
    }
}
