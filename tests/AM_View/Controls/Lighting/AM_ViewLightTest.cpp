// The point light: its position, the hard shadow and the penumbra estimate
// over occluders, the intensities without occluders, and the points where
// no light can arrive.

#include "AM_View/Controls/Lighting/AM_LightingRig.h"

#include "AM_View/support/AM_ControlRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct LightRig : AM_LightingRig {
    AM_LightingTestContext context{200, 120};
    AM_ViewPrimitive* lit = nullptr;

    LightRig() { lit = primitive(150, 0, 20, 20, AM_ViewPrimitive::BOX); }

    // A light of bounds (x, 0, 40, 20) at height z, listed in the context.
    AM_ViewLight* lightAt(float x, float z)
    {
        AM_ViewLight* l = light(x, 0, 40, 20);
        l->z = std::sqrt(z);
        context.addLight(l);
        return l;
    }
};

} // namespace

TEST(Light, PositionFromItsOwnBoundsSquaredOffsets)
{
    LightRig rig;
    // Its parent (the pane) spans (0, 0, 200, 120); the light's own bounds
    // (50, 20, 40, 20) give the place.
    AM_ViewLight* l = rig.light(50, 20, 40, 20);
    l->x = -10;
    l->y = 3;
    l->z = -2;
    const Vec3 at = l->computePosition();
    EXPECT_FLOAT_EQ(at.x, 70.0f - 100.0f);
    EXPECT_FLOAT_EQ(at.y, 30.0f + 9.0f);
    EXPECT_FLOAT_EQ(at.z, -4.0f);
    EXPECT_EQ(l->getDrawBounds(), rig.pane->getBounds());
}

TEST(Light, IntensityWithoutOccluders)
{
    struct Case {
        float size;
        float brightness;
        bool lit;
        float intensity;
    };
    // f = 1000 / size^2, held to 1: size 20 gives the brightness, size 100
    // f = 0.1, so 0.55 of it. Brightness 0 gives no light at any size.
    const Case cases[] = {{1, 2, true, 2},    {20, 2, true, 2},   {31, 1, true, 1}, {100, 2, true, 1.1f},
                          {1, 0, false, 0},   {5, 0, false, 0},   {1.01f, 1, true, 1}};
    for (const Case& c : cases) {
        LightRig rig;
        AM_ViewLight* l = rig.lightAt(0, 100);
        l->size = c.size;
        l->brightness = c.brightness;
        Vec3 direction{9, 9, 9};
        float intensity = -1;
        const bool arrived = l->illuminate(rig.context, rig.lit, &direction, &intensity, {20, 10, 0});
        EXPECT_EQ(arrived, c.lit) << "size " << c.size;
        if (c.lit) {
            EXPECT_NEAR(intensity, c.intensity, 1e-5f) << "size " << c.size;
            EXPECT_NEAR(direction.z, -1.0f, 1e-6f);
        }
    }
}

TEST(Light, HardShadowAtSizeOnePenumbraAbove)
{
    // A sphere of radius 10 at height 50 between the light (x 29.95,
    // height 100) and the point below it; the vertical ray passes 9.95 from
    // its centre, just inside.
    for (const float size : {1.0f, 1.01f}) {
        LightRig rig;
        AM_ViewPrimitive* sphere = rig.primitive(10, 0, 20, 20, AM_ViewPrimitive::SPHERE);
        sphere->extrusion = 50;
        rig.context.addPrimitive(sphere);
        rig.context.addPrimitive(rig.lit);
        AM_ViewLight* l = rig.lightAt(9.95f, 100);
        l->size = size;
        Vec3 direction{9, 9, 9};
        float intensity = -1;
        const bool arrived = l->illuminate(rig.context, rig.lit, &direction, &intensity, {29.95f, 10, 0});
        if (size == 1.0f) {
            EXPECT_FALSE(arrived);
            EXPECT_EQ(intensity, -1.0f) << "a shadowed query leaves the outputs alone";
            EXPECT_FALSE(l->illuminateHard(rig.context, rig.lit, &direction, &intensity, {29.95f, 10, 0}));
        } else {
            // f = -0.05 / 1.01^2 x (100^2 / 49^2): a partial light.
            EXPECT_TRUE(arrived);
            EXPECT_GT(intensity, 0.3f);
            EXPECT_LT(intensity, 0.5f);
        }
        // The shadowed primitive itself never occludes: lit = the sphere.
        EXPECT_TRUE(l->illuminate(rig.context, sphere, &direction, &intensity, {29.95f, 10, 0}));
    }
}

TEST(Light, NoLightAtThePointOfTheLight)
{
    for (const float size : {1.0f, 5.0f}) {
        LightRig rig;
        AM_ViewLight* l = rig.lightAt(0, 100);
        l->size = size;
        Vec3 direction{9, 9, 9};
        float intensity = -1;
        EXPECT_FALSE(l->illuminate(rig.context, rig.lit, &direction, &intensity, l->computePosition()));
        EXPECT_TRUE(std::isfinite(direction.x));
    }
}

TEST(Light, PrepareAtListingResolvesColourAndSpecularScale)
{
    LightRig rig;
    AM_ViewLight* l = rig.light(0, 0, 40, 20);
    l->softness = 2;
    EXPECT_EQ(l->getLightColour(), nullptr);
    rig.context.addLight(l);
    ASSERT_NE(l->getLightColour(), nullptr);
    EXPECT_STREQ(l->getLightColour()->getName(), "white");
    EXPECT_FLOAT_EQ(l->getSpecularScale(), 0.25f);
    AM_Colour* warm = rig.colour("warm", 0xff8000ff);
    l->setColourSlot(warm, 0);
    rig.context.addLight(l);
    EXPECT_EQ(l->getLightColour(), warm);
}

TEST(Light, PropertyRowsAndScriptLines)
{
    LightRig rig;
    AM_ViewLight* l = rig.light(0, 0, 40, 20);
    PropertyEntry rows[100];
    ASSERT_EQ(l->getPropertyNames(rows), 8);
    EXPECT_STREQ(rows[7].name, "size");
    EXPECT_EQ(rows[7].min, 1.0f);
    l->readLayoutProperty("x", 0, "-10");
    l->readLayoutProperty("fallOff", 0, "0.25");
    EXPECT_EQ(l->x, -10.0f);
    const std::string text = AM_captureScript([&](std::FILE* f) { l->writeLayoutProperties(f); });
    EXPECT_NE(text.find("name='x' id='0' value='-10.00'"), std::string::npos) << text;
    EXPECT_NE(text.find("name='fallOff' id='0' value='0.25'"), std::string::npos) << text;
    EXPECT_EQ(text.find("brightness"), std::string::npos) << text;
}
