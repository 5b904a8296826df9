// The radius dial: polar placement of ball and meter, the ball drag held at
// the largest radius, the angle drag's wrap and sensitivity, zero maxima,
// the meters' polling thresholds and the wheel that does nothing.

#include "AM_View/Controls/AM_ValueViewsRig.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Tests a dial that shows an angle and a radius as the place of a ball, and shows two meter values
// in the same polar way. The rig adds four parameters in a fixed order, so the tests address
// engine.values by position: 0 angle, 1 radius, 2 and 3 their meters. Angle and radius are bound
// at once, while the meters stay unbound until a test connects ports 2 and 3. Whether a ball
// exists decides what a drag does: grabbing the ball moves both values, and without one a vertical
// drag turns the angle alone.
struct RadiusRig : AM_ValueViewsRig {
    AM_View_RadiusDial* dial = nullptr;
    AM_TestShape* ball = nullptr;

    /// A 64 x 64 dial on "Pan" "Ang" (0 .. angleMax) and "Pan" "Rad" (0 ..
    /// radiusMax), with a 10 x 10 ball when withBall.
    explicit RadiusRig(float angleMax = 100, float radiusMax = 100, bool withBall = true, float angleMin = 0)
    {
        // Both values start in the middle of their range, so with the default arguments angle and
        // radius are 50.
        engine.addParameter("Pan", "Ang", "Pan Angle", AM_ParamTypeReal, angleMin, angleMax, angleMax / 2);
        engine.addParameter("Pan", "Rad", "Pan Radius", AM_ParamTypeReal, 0, radiusMax, radiusMax / 2);
        engine.addParameter("Pan", "AMet", "Pan Angle Meter", AM_ParamTypeMeter, 0, angleMax, 0);
        engine.addParameter("Pan", "RMet", "Pan Radius Meter", AM_ParamTypeMeter, 0, radiusMax, 0);
        connect();
        dial = make<AM_View_RadiusDial>("RadiusDial");
        dial->connectParameter(0, find("Pan", "Ang"));
        dial->connectParameter(1, find("Pan", "Rad"));
        if (withBall) {
            ball = shape("ball", 10, 10);
            dial->setGraphicSlot(ball, AM_View_RadiusDial::GRAPHIC_BALL);
        }
    }

    void drag(const float from[2], const float to[2])
    {
        // A failed assertion leaves only this helper; the calling test goes on with its own
        // checks.
        ASSERT_TRUE(dial->handlePress(from, 0));
        dial->handleDrag(to);
        dial->handleRelease(to);
    }
};

TEST(RadiusDial, PolarPlacement)
{
    // Free distance (64 - 10) / 2 = 27; angle 0 lies 45 degrees left of the top.
    const float diagonal = 27.0f * std::sqrt(0.5f);
    struct Case {
        float angle, radius, x, y;
    };
    // The turn from the top is angle x 3.6 - 45 degrees clockwise, and the radius scales the free
    // distance of 27. Angle 25 gives 45 degrees, so at full radius x is 27 + 19.09 and y is 27 -
    // 19.09. In the last row radius 0 makes the angle irrelevant.
    const Case cases[] = {
        {50, 50, 27 + diagonal / 2, 27 + diagonal / 2}, // the default: half-way, 135 degrees clockwise
        {0, 100, 27 - diagonal, 27 - diagonal},
        {25, 100, 27 + diagonal, 27 - diagonal},
        {62.5f, 100, 27, 54},                           // straight down
        {80, 0, 27, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        RadiusRig rig;
        const Rect r = rig.dial->placement(10, 10, c.angle, c.radius);
        EXPECT_NEAR(r.x, c.x, 1e-4);
        EXPECT_NEAR(r.y, c.y, 1e-4);
        EXPECT_FLOAT_EQ(r.width, 10);
        EXPECT_FLOAT_EQ(r.height, 10);
    }
    RadiusRig rig;
    AM_FixedAdvanceContext context;
    rig.dial->draw(context);
    ASSERT_EQ(rig.ball->draws.size(), 1u);
    // Drawing must use the same placement as the direct calls: angle and radius of 50 put the
    // ball's left edge at about 36.55.
    EXPECT_NEAR(rig.ball->draws[0].rect.x, 27 + diagonal / 2, 1e-4);
}

TEST(RadiusDial, BallFollowsThePointerAndHoldsTheLargestRadius)
{
    RadiusRig rig;
    const Rect start = rig.dial->placement(10, 10, 50, 50);
    // Half the ball's size is added to reach its centre, so the pointer and the ball's centre
    // coincide during the drag.
    const float grab[2] = {start.x + 5, start.y + 5};
    // The ball centre moves to (200, 32): right of the dial centre, far outside.
    const float to[2] = {grab[0] + (200 - grab[0]), grab[1] + (32 - grab[1])};
    rig.drag(grab, to);
    EXPECT_TRUE(rig.dial->isBallDrag());
    EXPECT_FLOAT_EQ(rig.dial->getRadius(), 100);
    // Pointing right is 90 degrees from the top and 135 from the zero direction, and 135 / 360 of
    // 100 is 37.5. The pointer is 168 px from the centre but the ball can go only 27, so the
    // radius stays at its maximum while the angle still follows.
    EXPECT_NEAR(rig.dial->getAngle(), 37.5f, 0.01f) << "right of the centre";
    EXPECT_FLOAT_EQ(rig.engine.values[1], 100);
}

TEST(RadiusDial, AngleDragWrapsAcrossTheTop)
{
    RadiusRig rig(100, 100, false);
    const float press[2] = {5, 60};
    // The 120 px upward ask for 50 + 60 = 110, which continues at 10 instead of stopping at 100.
    const float up[2] = {5, 60 - 120};
    rig.drag(press, up);
    EXPECT_FALSE(rig.dial->isBallDrag());
    EXPECT_NEAR(rig.dial->getAngle(), 10, 0.01f) << "50 + 120 x 0.5 wraps past 100";
    // This drag starts from the 10 left by the first one; 60 px down ask for -20, which becomes
    // 80.
    const float down[2] = {5, 60 + 60};
    rig.drag(press, down);
    EXPECT_NEAR(rig.dial->getAngle(), 80, 0.01f) << "10 - 30 wraps below 0";
}

TEST(RadiusDial, SensitivityFollowsTheAngleSpan)
{
    struct Case {
        float span, sensitivity, perPixel;
    };
    for (const Case& c : {Case{10, 0.2f, 0.1f}, Case{360, 4, 2}, Case{200, 3, 1.5f}, Case{150, 2, 1},
                          Case{5, 0.04f, 0.02f}, Case{50, 0.4f, 0.2f}, Case{100, 1, 0.5f}}) {
        SCOPED_TRACE(c.span);
        // Each span gets its own dial, starting at half the span, so a single pixel cannot reach
        // the wrap.
        RadiusRig rig(c.span, 100, false);
        EXPECT_FLOAT_EQ(rig.dial->getSensitivity(), c.sensitivity);
        const float start = rig.dial->getAngle();
        const float press[2] = {5, 60};
        const float up[2] = {5, 59};
        rig.drag(press, up);
        // The tolerance is well below the smallest expected move of 0.02, so a dial that did not
        // move would still fail.
        EXPECT_NEAR(rig.dial->getAngle() - start, c.perPixel, 0.006f);
    }
}

TEST(RadiusDial, ZeroMaximaKeepTheBallAtTheCentre)
{
    // With both maxima 0, dividing a value by its maximum would be 0 / 0 and give NaN; the ball
    // has to sit at the centre offset of 27 instead.
    RadiusRig rig(0, 0);
    const Rect r = rig.dial->placement(10, 10, 0, 0);
    EXPECT_FLOAT_EQ(r.x, 27);
    EXPECT_FLOAT_EQ(r.y, 27);
    const float press[2] = {32, 32};
    const float away[2] = {60, 10};
    rig.drag(press, away);
    EXPECT_TRUE(std::isfinite(rig.dial->getAngle()));
    EXPECT_TRUE(std::isfinite(rig.dial->getRadius()));
    // The written values are checked too, since a NaN could reach the engine even if the getters
    // look right.
    for (const auto& call : rig.bridge.callsOf("update")) {
        EXPECT_TRUE(std::isfinite(call.value));
    }
}

TEST(RadiusDial, MetersArePolledWithTheirThresholds)
{
    RadiusRig rig;
    rig.dial->connectParameter(2, rig.find("Pan", "AMet"));
    rig.dial->connectParameter(3, rig.find("Pan", "RMet"));
    AM_TestShape* meter = rig.shape("meter", 6, 6);
    rig.dial->setGraphicSlot(meter, AM_View_RadiusDial::GRAPHIC_METER);
    rig.engine.values[2] = 25;
    // The change from 0 to 0.5 must not be taken over, so the first draw still uses radius 0.
    rig.engine.values[3] = 0.5f; // below the radius meter's threshold of 1
    rig.tick(rig.dial);
    AM_FixedAdvanceContext context;
    rig.dial->draw(context);
    ASSERT_EQ(meter->draws.size(), 1u);
    // At radius 0 the meter sits at (64 - 6) / 2 = 29 whatever its angle, so this comparison is
    // about the radius; the polled angle of 25 shows in the second draw.
    const Rect expected = rig.dial->placement(6, 6, 25, 0);
    EXPECT_FLOAT_EQ(meter->draws[0].rect.x, expected.x);
    rig.engine.values[3] = 100;
    rig.tick(rig.dial);
    rig.dial->draw(context);
    // Both meters count now: 45 degrees at full radius put the left edge at 29 + 29 x 0.707, about
    // 49.5. The shape keeps its draws, so the second one is at index 1.
    EXPECT_FLOAT_EQ(meter->draws[1].rect.x, rig.dial->placement(6, 6, 25, 100).x);
}

TEST(RadiusDial, TheWheelChangesNothing)
{
    RadiusRig rig;
    rig.dial->mouseWheel(3, 0);
    // No update at all is expected, which also means that building and binding the dial writes
    // nothing.
    EXPECT_TRUE(rig.bridge.callsOf("update").empty());
    EXPECT_FLOAT_EQ(rig.dial->getAngle(), 50);
}

} // namespace
