#pragma once
// AM_View_RadiusDial ("RadiusDial", 64 x 64): two parameters as the polar
// coordinates of one ball, an angle (port 0) and a radius (port 1). Dragging
// the ball moves both at once and follows the pointer's movement; dragging
// anywhere else turns the angle only, endlessly. A second graphic shows two
// meter values (ports 2 and 3) the same polar way, polled on the timer.
//
// Design notes:
// - Polar place: distance = (width - graphic width) / 2 x radius / radius
//   maximum, angle 0 at 45 degrees left of the top, clockwise, the angle
//   maximum one full turn. The minimums play no part.
// - A maximum of 0 (or no number) keeps the ball at the centre (radius) or
//   at angle 0 (angle); the drag never divides by it.
// - The wheel is neither used nor passed on.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>

class AM_View_RadiusDial : public AM_ViewControl {
public:
    static constexpr int32_t PORT_ANGLE = 0;
    static constexpr int32_t PORT_RADIUS = 1;
    static constexpr int32_t PORT_ANGLE_METER = 2;
    static constexpr int32_t PORT_RADIUS_METER = 3;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_BALL = 1;
    static constexpr int32_t GRAPHIC_METER = 2;

    /// [main] "RadiusDial <id>", four ports, three graphics, in the timer chain.
    AM_View_RadiusDial(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "RadiusDial".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "RadiusDial"; }
    /// [main] Port 0 takes the angle maximum and the drag sensitivity, port 1
    /// the radius maximum; then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Ports 0 to 3 store angle, radius and the two meters; then the base.
    void parameterValueChanged(int32_t port, const void* value) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] Nothing: the wheel is not used and not passed on.
    void mouseWheel(float step, int32_t modifiers) override;
    /// [main] Polls the meters: the angle meter above 0.01 of change, the radius above 1.
    void onTimer() override;
    void draw(AM_Context& context) override;

    /// [main] The rectangle of a graphic of gw x gh at angle a and radius r.
    Rect placement(float gw, float gh, float angle, float radius) const;

    float getAngle() const { return angleValue; }
    float getRadius() const { return radiusValue; }
    float getSensitivity() const { return angleSensitivity; }
    bool isBallDrag() const { return ballDragging; }

private:
    float wrapAngle(float a) const;
    void setValue(int32_t port, float v);

    float angleMaximum = 100.0f;
    float radiusMaximum = 100.0f;
    float angleValue = 50.0f;
    float radiusValue = 50.0f;
    float angleMeter = 0.0f;
    float radiusMeter = 0.0f;
    bool ballDragging = false;
    /// A press started a drag (a context press does not).
    bool pressTracked = false;
    float dragStartAngle = 0.0f;
    float lastMouse[2] = {};
    float ballCentre[2] = {};
    float angleSensitivity = 1.0f;
};
