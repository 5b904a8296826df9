// The shaded primitive's ray geometry: the sphere, the upright cylinder, the
// bevelled box and the normal of the top face. Camera rays start at
// z = 1000 and go straight down; the lights cast shadow rays from their
// position towards a surface point and read the hit point and the signed
// distance of the closest approach.

#include "AM_View/Controls/Lighting/AM_ViewPrimitive.h"

#include "AM_View/Controls/Lighting/AM_LightingMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace AM_Lighting;

namespace {

// The box's face normals: x, y, z minimum faces, then x, y, z maximum faces.
constexpr Vec3 kFaceNormals[6] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

constexpr Vec3 kUp{0.0f, 0.0f, 1.0f};

float component(Vec3 v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

bool isCameraDirection(Vec3 d)
{
    return d.x == 0.0f && d.y == 0.0f && d.z == -1.0f;
}

// Where the ray O + t D meets a horizontal plane, given the plane's
// denominator and numerator as the caller writes them: t = -num / den. A
// ray along the plane has no crossing (t is NaN) unless it lies in it.
struct PlaneCrossing {
    float t = 0.0f;
    Vec3 point;
    bool parallel = false;
};

PlaneCrossing crossPlane(Vec3 o, Vec3 d, float den, float num)
{
    PlaneCrossing crossing;
    crossing.point = o;
    if (std::fabs(den) >= 0.001f) {
        crossing.t = -num / den;
        crossing.point = add(o, mul(d, crossing.t));
    } else if (num != 0.0f) {
        crossing.t = std::numeric_limits<float>::quiet_NaN();
        crossing.point = Vec3{};
        crossing.parallel = true;
    }
    return crossing;
}

// The closest approach between the ray O + s D and the upright axis
// through centre (at height t on it), and the distance there.
struct AxisApproach {
    float s = 0.0f;
    float t = 0.0f;
    float distance = 0.0f;
};

AxisApproach approachAxis(Vec3 o, Vec3 d, Vec3 centre)
{
    const float a = dot(d, d);
    const float b = d.z;
    const Vec3 w = sub(o, centre);
    const float e = dot(d, w);
    const float f = w.z;
    const float den = a - b * b;
    AxisApproach approach;
    if (den >= 0.001f) {
        approach.s = (b * f - e) / den;
        approach.t = (a * f - e * b) / den;
    } else {
        approach.t = b > 1.0f ? e / b : f;
    }
    approach.distance = length(sub(add(w, mul(d, approach.s)), mul(kUp, approach.t)));
    return approach;
}

// A ray along the cap plane (not in it): it hits the side when it passes
// within the radius at a height the cylinder has.
bool hitsSideAlongCap(Vec3* outHit, float& outDistance, Vec3 o, Vec3 d, AxisApproach approach, float big, float cz)
{
    const float big2 = big * big;
    const float dist = approach.distance;
    float t = approach.t;
    const Vec3 q = add(o, mul(d, approach.s));
    if (outHit) {
        *outHit = q;
    }
    if (t <= 0.0f) {
        t += std::fabs(cz);
        if (t >= 0.0f) {
            if (dist - big < 0.0f) {
                if (outHit) {
                    *outHit = sub(q, mul(d, std::sqrt(std::max(0.0f, big2 - dist * dist))));
                }
                return true;
            }
            return false;
        }
    }
    outDistance = std::max(-t, dist);
    return false;
}

} // namespace

Vec3 AM_ViewPrimitive::capNormal(Vec3 c, Vec3 p)
{
    const Vec3 d = sub(c, p);
    const float r = length(d);
    if (capStyle == CAP_RIPPLE) {
        // At the centre the ripple has no direction: the face points up.
        if (!(r > 0.0f)) {
            return kUp;
        }
        const float s = std::sin(anisotropyDensity * r);
        const float h = anisotropyHeight * std::cos(r * anisotropyDensity) + anisotropyHeight;
        return normalise(Vec3{s * d.x / r, s * d.y / r, h}, kUp);
    }
    if (capStyle == CAP_DOME) {
        const float big = bounds[2] * radius;
        const float q = big * big - r * r;
        if (q >= 0.0f) {
            return normalise(Vec3{d.x, d.y, std::sqrt(q)}, kUp);
        }
        return kUp;
    }
    return kUp;
}

bool AM_ViewPrimitive::intersect(Vec3* outNormal, Vec3* outHit, float& outDistance, Vec3 o, Vec3 d)
{
    if (baseShape == BOX) {
        return intersectBox(outNormal, outHit, outDistance, o, d);
    }
    if (baseShape == CYLINDER) {
        return intersectCylinder(outNormal, outHit, outDistance, o, d);
    }
    const float big = bounds[2] * radius;
    const float dd = dot(d, d);
    const float t = dd != 0.0f ? dot(sub(centre, o), d) / dd : 0.0f;
    const Vec3 q = add(o, mul(d, t));
    const float dist = length(sub(centre, q));
    outDistance = dist - big;
    if (dist <= big) {
        const float s = std::sqrt(std::max(0.0f, big * big - dist * dist));
        const Vec3 hit = sub(q, mul(d, s));
        if (outHit) {
            *outHit = hit;
        }
        if (outNormal) {
            *outNormal = normalise(sub(hit, centre), kUp);
        }
        return true;
    }
    if (outHit) {
        *outHit = q;
    }
    return false;
}

bool AM_ViewPrimitive::intersectCylinder(Vec3* outNormal, Vec3* outHit, float& outDistance, Vec3 o, Vec3 d)
{
    const float big = bounds[2] * extent2;
    const float big2 = big * big;
    const float cz = centre.z;
    const Vec3 base{centre.x, centre.y, 0.0f};

    // The cap plane z = cz.
    const PlaneCrossing cap = crossPlane(o, d, d.z, o.z - cz);
    const float tc = cap.t;
    const Vec3 pc = cap.point;
    const Vec3 toCap = sub(centre, pc);
    const bool insideCapDisc = dot(toCap, toCap) < big2;

    if (isCameraDirection(d) && insideCapDisc) {
        if (outNormal) {
            *outNormal = capNormal(centre, pc);
        }
        outDistance = length(toCap) - big;
        if (outHit) {
            *outHit = pc;
        }
        return true;
    }

    const AxisApproach approach = approachAxis(o, d, centre);
    const float s = approach.s;
    outDistance = approach.distance - big;
    if (cap.parallel) {
        return hitsSideAlongCap(outHit, outDistance, o, d, approach, big, cz);
    }

    // The floor plane z = 0.
    const PlaneCrossing floor = crossPlane(o, d, -d.z, -o.z);
    const float t0 = floor.t;
    const Vec3 p0 = floor.point;
    const Vec3 toFloor = sub(base, p0);

    if (d.z < 0.0f && insideCapDisc) {
        if (outDistance != 0.0f && s < tc) {
            outDistance = length(toCap) - big;
        }
        if (outHit) {
            *outHit = pc;
        }
        return true;
    }
    if (d.z > 0.0f && dot(toFloor, toFloor) < big2) {
        if (outDistance != 0.0f && s < t0) {
            outDistance = length(toFloor) - big;
        }
        if (outHit) {
            *outHit = p0;
        }
        return true;
    }
    // The side: no hit point and no normal are known here.
    const bool between = (tc < s && s < t0) || (t0 < s && s < tc);
    if (between && outDistance < 0.0f) {
        return true;
    }
    outDistance = 10000.0f;
    return false;
}

bool AM_ViewPrimitive::intersectBox(Vec3* outNormal, Vec3* outHit, float& outDistance, Vec3 o, Vec3 d)
{
    if (d.z == -1.0f) {
        return hitsBoxTop(outNormal, outHit, o);
    }

    const Vec3 far = add(o, mul(d, 4000.0f));
    outDistance = 0.0f;
    const float lo[3] = {boxMinX, boxMinY, boxMinZ};
    const float hi[3] = {boxMaxX, boxMaxY, boxMaxZ};
    for (int axis = 0; axis < 3; ++axis) {
        const float oa = component(o, axis);
        const float ea = component(far, axis);
        if ((oa < lo[axis] && ea < lo[axis]) || (hi[axis] < oa && hi[axis] < ea)) {
            outDistance = 100.0f;
            return false;
        }
    }
    const bool inside = lo[0] < o.x && o.x < hi[0] && lo[1] < o.y && o.y < hi[1] && lo[2] < o.z && o.z < hi[2];
    if (inside) {
        if (outNormal) {
            *outNormal = Vec3{};
        }
        if (outHit) {
            *outHit = o;
        }
        outDistance = -100.0f;
        return true;
    }
    if (hitsBoxFace(outNormal, outHit, o, far)) {
        outDistance = -100.0f;
        return true;
    }
    outDistance = 100.0f;
    return false;
}

// The camera ray on the box: the top face, bounds exclusive, with the
// bevel tilting the normal near the edges.
bool AM_ViewPrimitive::hitsBoxTop(Vec3* outNormal, Vec3* outHit, Vec3 o)
{
    if (!(boxMinX < o.x && o.x < boxMaxX && boxMinY < o.y && o.y < boxMaxY)) {
        return false;
    }
    const Vec3 top{o.x, o.y, extrusion};
    if (outHit) {
        *outHit = top;
    }
    if (outNormal) {
        const Vec3 cap = capNormal(centre, top);
        float nx = cap.x;
        float ny = cap.y;
        float z = cap.z;
        const float b = bevelWidth;
        if (o.x - boxMinX < b) {
            z = (o.x - boxMinX) / b;
            nx = z - 1.0f;
        }
        if (boxMaxX - o.x < b) {
            z = (boxMaxX - o.x) / b;
            nx = 1.0f - z;
        }
        if (o.y - boxMinY < b) {
            const float ratio = (o.y - boxMinY) / b;
            z *= ratio;
            ny = ratio - 1.0f;
        }
        if (boxMaxY - o.y < b) {
            const float ratio = (boxMaxY - o.y) / b;
            z *= ratio;
            ny = 1.0f - ratio;
        }
        *outNormal = z == 1.0f ? Vec3{nx, ny, 1.0f} : normalise(Vec3{nx, ny, z}, kUp);
    }
    return true;
}

// The segment from o to far against the box faces; a face it crosses
// inside the box's other two extents is hit.
bool AM_ViewPrimitive::hitsBoxFace(Vec3* outNormal, Vec3* outHit, Vec3 o, Vec3 far)
{
    const float lo[3] = {boxMinX, boxMinY, boxMinZ};
    const float hi[3] = {boxMaxX, boxMaxY, boxMaxZ};
    // One face per axis, facing the segment's start, in the order z, x, y.
    const Vec3 span = sub(far, o);
    for (const int axis : {2, 0, 1}) {
        const bool towardsMax = component(far, axis) - component(o, axis) < 0.0f;
        const float k = towardsMax ? hi[axis] : lo[axis];
        const float a = component(o, axis) - k;
        const float c = component(far, axis) - k;
        if (a == c || !(a * c < 0.0f)) {
            continue;
        }
        const float t = -a / (c - a);
        const Vec3 cross = add(o, mul(span, t));
        bool counts = true;
        for (int other = 0; other < 3; ++other) {
            if (other != axis) {
                const float v = component(cross, other);
                counts = counts && lo[other] < v && v < hi[other];
            }
        }
        if (counts) {
            if (outNormal) {
                *outNormal = kFaceNormals[towardsMax ? axis + 3 : axis];
            }
            if (outHit) {
                *outHit = cross;
            }
            return true;
        }
    }
    return false;
}
