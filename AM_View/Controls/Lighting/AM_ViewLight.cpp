// The point light: its properties, its position and the two illumination
// queries (hard shadows and the penumbra estimate).

#include "AM_View/Controls/Lighting/AM_ViewLight.h"

#include "AM_View/Controls/Lighting/AM_LightingMath.h"
#include "AM_View/Controls/Lighting/AM_ViewPrimitive.h"
#include "graphics/AM_Colour.h"

#include <algorithm>
#include <cmath>

using namespace AM_Lighting;

namespace {

const char kColourSlots[][32] = {"Light"};

} // namespace

AM_ViewLight::AM_ViewLight(AM_ViewManBase* owner, const float rect[4])
    : AM_LightingControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(FLAG_LIGHTING, 0, nullptr, 0, nullptr, 1, kColourSlots, 0, nullptr, false);
}

AM_ViewControl* AM_ViewLight::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_ViewLight(owner, rect);
}

// Writes its own eight rows first and lets the base append from out + n, so out needs room for
// both and the result is the total.
int32_t AM_ViewLight::getPropertyNames(PropertyEntry* out)
{
    using K = PropertyEntry;
    int32_t n = 0;
    out[n++] = makePropertyRow("x", K::FLOAT, &x, -100, 100, 0, 1);
    out[n++] = makePropertyRow("y", K::FLOAT, &y, -100, 100, 0, 1);
    out[n++] = makePropertyRow("z", K::FLOAT, &z, -100, 100, 0, 1);
    out[n++] = makePropertyRow("brightness", K::FLOAT, &brightness, 0, 100, 1, 0.01f);
    out[n++] = makePropertyRow("fallOff", K::FLOAT, &fallOff, 0, 1, 1, 0.01f);
    out[n++] = makePropertyRow("specularity", K::FLOAT, &specularity, 0, 1, 1, 0.01f);
    out[n++] = makePropertyRow("softness", K::FLOAT, &softness, 0, 10, 1, 0.01f);
    out[n++] = makePropertyRow("size", K::FLOAT, &size, 1, 100, 1, 0.01f);
    return n + AM_ViewControl::getPropertyNames(out + n);
}

// Without a slot colour and without a view manager the colour stays null, and the shading then
// skips this light. Softness 0 gives scale 1, 1 gives 0.5 and 3 gives 0.125; the scale multiplies
// the highlight's exponent, so a softer light has a wider highlight.
void AM_ViewLight::prepare()
{
    lightColour = getColour(0);
    if (!lightColour && viewMan) {
        lightColour = viewMan->findColour("white");
    }
    specularScale = 1.0f / std::pow(2.0f, softness);
}

Vec3 AM_ViewLight::computePosition()
{
    // Multiplying by the absolute value squares the distance but keeps the sign. With bounds 128
    // wide starting at 0, x = -10 gives -100 + 64 = -36, while x = 1 moves the light by only one
    // unit.
    position = Vec3{std::fabs(x) * x + bounds[0] + bounds[2] * 0.5f, std::fabs(y) * y + bounds[1] + bounds[3] * 0.5f,
                    std::fabs(z) * z};
    return position;
}

int32_t AM_ViewLight::collectPrimitives(const AM_Context& context, AM_ViewPrimitive** out)
{
    int32_t n = 0;
    // The second condition keeps the writes inside the caller's array.
    for (int32_t i = 0; i < context.getNumPrimitives() && n < AM_Context::MAX_PRIMITIVES; ++i) {
        if (auto* primitive = dynamic_cast<AM_ViewPrimitive*>(context.getPrimitive(i))) {
            out[n++] = primitive;
        }
    }
    return n;
}

bool AM_ViewLight::illuminate(AM_Context& context, const AM_ViewPrimitive* lit, Vec3* outDirection,
                              float* outIntensity, Vec3 point)
{
    AM_ViewPrimitive* occluders[AM_Context::MAX_PRIMITIVES];
    // Gathers the list for this single query; a ray cast gathers once and calls illuminateAmong
    // for each point instead.
    const int32_t count = collectPrimitives(context, occluders);
    return illuminateAmong(occluders, count, lit, outDirection, outIntensity, point);
}

bool AM_ViewLight::illuminateHard(AM_Context& context, const AM_ViewPrimitive* lit, Vec3* outDirection,
                                  float* outIntensity, Vec3 point)
{
    AM_ViewPrimitive* occluders[AM_Context::MAX_PRIMITIVES];
    const int32_t count = collectPrimitives(context, occluders);
    return illuminateHardAmong(occluders, count, lit, outDirection, outIntensity, point);
}

bool AM_ViewLight::illuminateHardAmong(AM_ViewPrimitive* const* occluders, int32_t count,
                                       const AM_ViewPrimitive* lit, Vec3* outDirection, float* outIntensity,
                                       Vec3 point)
{
    const Vec3 from = computePosition();
    const Vec3 v = sub(point, from);
    const float d2 = dot(v, v);
    const float len = std::sqrt(d2);
    // A point at the light has no direction to be lit from.
    if (!(len > 0.0f) || brightness == 0.0f) {
        return false;
    }
    const Vec3 dir{v.x / len, v.y / len, v.z / len};
    for (int32_t i = 0; i < count; ++i) {
        AM_ViewPrimitive* p = occluders[i];
        // A primitive does not shadow itself; its own surface would otherwise block points it is
        // being lit at.
        if (p == lit) {
            continue;
        }
        Vec3 hit;
        float distance = 0.0f;
        if (p->intersect(nullptr, &hit, distance, from, dir)) {
            const Vec3 toHit = sub(hit, from);
            // Squared distances are enough to compare. With the point 10 away (d2 = 100), a hit at
            // 6 gives 36 and blocks the light, while a hit at 12 gives 144 and lies behind the
            // point. The first blocker ends the search.
            if (dot(toHit, toHit) < d2) {
                return false;
            }
        }
    }
    // Reached only when nothing blocks, so a false result leaves both outputs as they were.
    if (outDirection) {
        *outDirection = dir;
    }
    if (outIntensity) {
        *outIntensity = brightness;
    }
    return true;
}

bool AM_ViewLight::illuminateAmong(AM_ViewPrimitive* const* occluders, int32_t count, const AM_ViewPrimitive* lit,
                                   Vec3* outDirection, float* outIntensity, Vec3 point)
{
    if (size == 1.0f) {
        return illuminateHardAmong(occluders, count, lit, outDirection, outIntensity, point);
    }
    const Vec3 from = computePosition();
    const Vec3 v = sub(point, from);
    const float d2 = dot(v, v);
    const float len = std::sqrt(d2);
    if (!(len > 0.0f)) {
        return false;
    }
    const Vec3 dir{v.x / len, v.y / len, v.z / len};
    // The start values stand when no occluder qualifies: f is then 1000 / size^2, for example 10
    // at size 10, which the clamp below turns into full brightness.
    float closest = 1000.0f;
    float near2 = d2;
    for (int32_t i = 0; i < count; ++i) {
        AM_ViewPrimitive* p = occluders[i];
        if (p == lit) {
            continue;
        }
        Vec3 hit;
        float distance = 0.0f;
        // The return value is not used, unlike in the hard test: the reported distance grades the
        // shadow, and a negative one pulls the intensity below half.
        p->intersect(nullptr, &hit, distance, from, dir);
        const Vec3 toHit = sub(hit, from);
        const float h2 = dot(toHit, toHit);
        // Only occluders nearer to the light than the point count, and among them the smallest
        // distance wins, together with its own h2.
        if (d2 > h2 && distance < closest) {
            closest = distance;
            near2 = h2;
        }
    }
    // An occluder met at the light itself (near2 = 0) darkens or lights
    // fully by the sign of its distance; 0 / 0 counts as half light.
    float f = closest / (size * size) * (near2 > 0.0f ? d2 / near2 : INFINITY);
    // std::clamp would pass NaN on, so it has to be replaced first.
    if (std::isnan(f)) {
        f = 0.0f;
    }
    // Maps -1 to dark, 0 to half and 1 to full brightness. With closest 0.5, size 2, d2 = 100 and
    // near2 = 50, f is 0.125 x 2 = 0.25 and the intensity 0.625 x brightness.
    f = std::clamp(f, -1.0f, 1.0f);
    const float intensity = (f + 1.0f) * brightness * 0.5f;
    if (outIntensity) {
        *outIntensity = intensity;
    }
    if (outDirection) {
        *outDirection = normalise(dir, dir);
    }
    return intensity != 0.0f;
}
