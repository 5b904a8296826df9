// The primitive's ray geometry: camera and shadow rays against the
// cylinder, the box with its bevel band and the sphere, and the top-face
// normals where their formulas have no direction.

#include "AM_View/Controls/Lighting/AM_LightingRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr Vec3 kDown{0, 0, -1};

struct GeometryRig : AM_LightingRig {
    // Bounds (10, 20, 40, 20): centre (30, 30); box x 10..50, y 22..38.
    AM_ViewPrimitive* shape(int32_t baseShape, int32_t cap = AM_ViewPrimitive::CAP_FLAT, float bevel = 0.0f)
    {
        AM_ViewPrimitive* p = primitive(10, 20, 40, 20, baseShape);
        p->capStyle = cap;
        p->bevel = bevel;
        p->prepare();
        return p;
    }
};

void expectVec(Vec3 got, Vec3 want, float tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

} // namespace

TEST(PrimitiveGeometry, CylinderCameraRays)
{
    GeometryRig rig;
    AM_ViewPrimitive* cylinder = rig.shape(AM_ViewPrimitive::CYLINDER); // radius 0.4 x 40 = 16
    Vec3 normal{9, 9, 9};
    Vec3 hit{9, 9, 9};
    float distance = -1;
    // Outside the cap disc: s = 0 lies outside (tc, t0) = (990, 1000), a clean miss.
    EXPECT_FALSE(cylinder->intersect(&normal, &hit, distance, {30 + 17, 30, 1000}, kDown));
    EXPECT_EQ(distance, 10000.0f);
    // Inside it: the flat cap at z = extrusion.
    EXPECT_TRUE(cylinder->intersect(&normal, &hit, distance, {30 + 5, 30, 1000}, kDown));
    expectVec(hit, {35, 30, 10}, 1e-4f);
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_EQ(normal.z, 1.0f);
    EXPECT_NEAR(distance, 5.0f - 16.0f, 1e-4f);
}

TEST(PrimitiveGeometry, RippleAndDomeCentresHaveAFiniteNormal)
{
    // The ripple divides by the distance from the centre: at the centre
    // pixel of a cylinder on whole coordinates that distance is 0.
    GeometryRig rig;
    for (const int32_t cap : {AM_ViewPrimitive::CAP_RIPPLE, AM_ViewPrimitive::CAP_DOME}) {
        AM_ViewPrimitive* cylinder = rig.shape(AM_ViewPrimitive::CYLINDER, cap);
        const Vec3 c = cylinder->getCentre();
        expectVec(cylinder->capNormal(c, c), {0, 0, 1}, 0.0f);
        Vec3 normal{9, 9, 9};
        Vec3 hit;
        float distance = 0;
        ASSERT_TRUE(cylinder->intersect(&normal, &hit, distance, {c.x, c.y, 1000}, kDown));
        expectVec(normal, {0, 0, 1}, 1e-6f);
        // Away from the centre the ripple tilts the normal towards it.
        const Vec3 off = cylinder->capNormal(c, {c.x + 100, c.y, c.z});
        EXPECT_TRUE(std::isfinite(off.x) && std::isfinite(off.z));
        EXPECT_NEAR(off.x * off.x + off.y * off.y + off.z * off.z, 1.0f, 1e-5f);
    }
}

TEST(PrimitiveGeometry, BoxCameraRaysAndBevel)
{
    GeometryRig rig;
    AM_ViewPrimitive* box = rig.shape(AM_ViewPrimitive::BOX);
    Vec3 normal{9, 9, 9};
    Vec3 hit{9, 9, 9};
    float distance = 7;
    // Exactly on the edge: the bounds are exclusive, and nothing is written.
    EXPECT_FALSE(box->intersect(&normal, &hit, distance, {10, 30, 1000}, kDown));
    EXPECT_FALSE(box->intersect(&normal, &hit, distance, {30, 38, 1000}, kDown));
    expectVec(normal, {9, 9, 9}, 0.0f);
    EXPECT_EQ(distance, 7.0f);
    // Flat cap, bevel 0: exactly (0, 0, 1) on the unnormalised path; the
    // camera hit leaves the distance alone.
    ASSERT_TRUE(box->intersect(&normal, &hit, distance, {10.5f, 22.5f, 1000}, kDown));
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_EQ(normal.y, 0.0f);
    EXPECT_EQ(normal.z, 1.0f);
    expectVec(hit, {10.5f, 22.5f, 10}, 0.0f);
    EXPECT_EQ(distance, 7.0f);

    // Bevel 0.5: band width 40 x 0.2 x 0.5 = 4. Near the corner (x 10, y 22)
    // the ratios are 0.25 and 0.5 and z is their product before normalising.
    AM_ViewPrimitive* bevelled = rig.shape(AM_ViewPrimitive::BOX, AM_ViewPrimitive::CAP_FLAT, 0.5f);
    ASSERT_FLOAT_EQ(bevelled->getBevelWidth(), 4.0f);
    ASSERT_TRUE(bevelled->intersect(&normal, &hit, distance, {11, 24, 1000}, kDown));
    const float len = std::sqrt(0.75f * 0.75f + 0.5f * 0.5f + 0.125f * 0.125f);
    expectVec(normal, {-0.75f / len, -0.5f / len, 0.125f / len}, 1e-6f);
    // Near the far edges the normal leans the other way.
    ASSERT_TRUE(bevelled->intersect(&normal, &hit, distance, {49, 30, 1000}, kDown));
    const float farLen = std::sqrt(0.75f * 0.75f + 0.25f * 0.25f);
    expectVec(normal, {0.75f / farLen, 0, 0.25f / farLen}, 1e-6f);
}

TEST(PrimitiveGeometry, BoxShadowRays)
{
    GeometryRig rig;
    AM_ViewPrimitive* box = rig.shape(AM_ViewPrimitive::BOX); // z 0..10
    Vec3 normal{9, 9, 9};
    Vec3 hit{9, 9, 9};
    float distance = 0;
    // Starting inside: hit at the start, no normal, -100.
    EXPECT_TRUE(box->intersect(&normal, &hit, distance, {30, 30, 5}, {0, 0, 1}));
    expectVec(normal, {0, 0, 0}, 0.0f);
    expectVec(hit, {30, 30, 5}, 0.0f);
    EXPECT_EQ(distance, -100.0f);
    // From above and to the side, down onto the top face.
    EXPECT_TRUE(box->intersect(&normal, &hit, distance, {30, 0, 50}, {0, 0.6f, -0.8f}));
    expectVec(normal, {0, 0, 1}, 0.0f);
    expectVec(hit, {30, 30, 10}, 1e-3f);
    EXPECT_EQ(distance, -100.0f);
    // Sideways into the x-minimum face.
    EXPECT_TRUE(box->intersect(&normal, &hit, distance, {0, 30, 5}, {1, 0, 0}));
    expectVec(normal, {-1, 0, 0}, 0.0f);
    // Both ends beyond the same face, and a ray that passes over the box.
    EXPECT_FALSE(box->intersect(&normal, &hit, distance, {0, 30, 50}, {0, 0, 1}));
    EXPECT_EQ(distance, 100.0f);
    distance = 0;
    EXPECT_FALSE(box->intersect(nullptr, nullptr, distance, {0, 30, 20}, {1, 0, 0}));
    EXPECT_EQ(distance, 100.0f);
}

TEST(PrimitiveGeometry, SphereCameraAndShadowRays)
{
    GeometryRig rig;
    AM_ViewPrimitive* sphere = rig.shape(AM_ViewPrimitive::SPHERE); // radius 0.5 x 40 = 20, centre z 10
    Vec3 normal;
    Vec3 hit;
    float distance = 0;
    ASSERT_TRUE(sphere->intersect(&normal, &hit, distance, {30, 30, 1000}, kDown));
    expectVec(hit, {30, 30, 30}, 1e-3f);
    expectVec(normal, {0, 0, 1}, 1e-6f);
    EXPECT_NEAR(distance, -20.0f, 1e-3f);
    // A miss reports the closest point and the signed distance from the surface.
    EXPECT_FALSE(sphere->intersect(&normal, &hit, distance, {55, 30, 1000}, kDown));
    expectVec(hit, {55, 30, 10}, 1e-3f);
    EXPECT_NEAR(distance, 5.0f, 1e-3f);
    // The dome cap of a sphere-sized radius gives the sphere's own slope.
    sphere->capStyle = AM_ViewPrimitive::CAP_DOME;
    const Vec3 dome = sphere->capNormal({0, 0, 0}, {-12, 0, 0});
    expectVec(dome, {12.0f / 20.0f, 0, 16.0f / 20.0f}, 1e-6f);
}
