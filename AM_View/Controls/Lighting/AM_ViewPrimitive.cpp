// The shaded primitive: its properties, the cached geometry, the ray cast
// over the device pixels and the lighting model. The intersection routines
// are in AM_ViewPrimitive_Intersect.cpp.

#include "AM_View/Controls/Lighting/AM_ViewPrimitive.h"

#include "AM_View/Controls/Lighting/AM_LightingMath.h"
#include "AM_View/Controls/Lighting/AM_ViewLight.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <algorithm>
#include <cmath>

using namespace AM_Lighting;

namespace {

// The count 4 in kPorts, and the counts 1, 4 and 2 in the constructor's registration, are the
// lengths of these arrays, so a changed array needs its count changed too.
const int32_t kValueTypes[] = {AM_ParamTypeInteger, AM_ParamTypeReal, AM_ParamTypeRealFixed, AM_ParamTypeMeter};
const PortDefinition kPorts[] = {{0, "Value", 4, kValueTypes}};
const char kColourSlots[][32] = {"Diffuse", "Specular", "Ambient", "Reflection"};
const char kGraphicSlots[][32] = {"Shape", "ReflectionMap"};

// v brought into lo..hi as an int; NaN gives lo.
int32_t toIndex(double v, int32_t lo, int32_t hi)
{
    // The negated comparison also catches NaN. Both limits are tested before the cast because
    // converting a double outside the int32_t range is undefined.
    if (!(v >= lo)) {
        return lo;
    }
    if (v >= hi) {
        return hi;
    }
    return static_cast<int32_t>(v);
}

// The context's origin truncated to whole pixels, as the rays are cast; NaN gives 0.
int32_t truncatedOrigin(float origin)
{
    // Rounds towards zero, so 12.9 gives 12 and -0.5 gives 0. The clamp to 1e9 keeps the
    // conversion within int32_t.
    return std::isnan(origin) ? 0 : static_cast<int32_t>(std::clamp(origin, -1e9f, 1e9f));
}

// Negative values and NaN give 0, and sums of several lights above 1 saturate at 255. In between
// it rounds to nearest: 0.5 gives floor(128.0) = 128.
uint8_t toByte(float channel)
{
    if (!(channel > 0.0f)) {
        return 0;
    }
    if (channel >= 1.0f) {
        return 255;
    }
    return static_cast<uint8_t>(std::floor(channel * 255.0f + 0.5f));
}

// The lights a context lists, gathered once per ray cast.
int32_t collectLights(const AM_Context& context, AM_ViewLight** out)
{
    int32_t n = 0;
    for (int32_t i = 0; i < context.getNumLights() && n < AM_Context::MAX_LIGHTS; ++i) {
        if (auto* light = dynamic_cast<AM_ViewLight*>(context.getLight(i))) {
            out[n++] = light;
        }
    }
    return n;
}

// The lighting model over gathered lights and occluders.
Vec3 shade(AM_ViewPrimitive& lit, AM_ViewLight* const* lights, int32_t lightCount, AM_ViewPrimitive* const* occluders,
           int32_t occluderCount, const AM_Colour& diffuseC, const AM_Colour& specularC, const AM_Colour& ambientC,
           Vec3 view, Vec3 point, Vec3 normal)
{
    // The ambient part needs no light, so a point in full shadow keeps it.
    Vec3 colour = mul(Vec3{ambientC.getRed(), ambientC.getGreen(), ambientC.getBlue()}, lit.ambient);
    for (int32_t i = 0; i < lightCount; ++i) {
        AM_ViewLight* light = lights[i];
        Vec3 direction;
        float intensity = 0.0f;
        if (!light->illuminateAmong(occluders, occluderCount, &lit, &direction, &intensity, point)) {
            continue;
        }
        const AM_Colour* lightC = light->getLightColour();
        if (!lightC) {
            continue;
        }
        const Vec3 lightRgb{lightC->getRed(), lightC->getGreen(), lightC->getBlue()};
        // The direction runs from the light to the point, against the outward normal, hence the
        // minus sign. A light straight above has direction (0, 0, -1), which with normal (0, 0, 1)
        // gives 1; a light behind the surface gives a negative value and adds no diffuse part.
        const float cosD = -dot(direction, normal);
        const float diffuseWeight = lit.diffuse * diffuseC.getAlpha() * cosD;
        const float ic = intensity * lightC->getAlpha();
        if (diffuseWeight > 0.0f) {
            // The primitive's diffuse factor is in the weight as well, so it acts squared: 0.5
            // scales this part by 0.25.
            const float k = ic * diffuseWeight * lit.diffuse;
            colour.x += diffuseC.getRed() * lightRgb.x * k;
            colour.y += diffuseC.getGreen() * lightRgb.y * k;
            colour.z += diffuseC.getBlue() * lightRgb.z * k;
        }
        // A light straight against the view has no half vector: no highlight.
        const Vec3 half = normalise(add(direction, view), Vec3{});
        const float cosS = -dot(half, normal);
        // A positive base also keeps pow from returning NaN for a fractional exponent.
        if (cosS > 0.0f) {
            // With a primitive exponent of 400 and a light scale of 0.5 the power is 200, so cosS
            // = 0.99 leaves about 0.13: a small, sharp highlight.
            const float s = std::pow(cosS, lit.getSpecularExponent() * light->getSpecularScale()) * ic;
            const float a = light->getSpecularity() * s * specularC.getAlpha();
            colour.x += specularC.getRed() * lightRgb.x * a;
            colour.y += specularC.getGreen() * lightRgb.y * a;
            colour.z += specularC.getBlue() * lightRgb.z * a;
        }
    }
    return colour;
}

} // namespace

AM_ViewPrimitive::AM_ViewPrimitive(AM_ViewManBase* owner, const float rect[4])
    : AM_LightingControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(FLAG_LIGHTING, 1, kPorts, 0, nullptr, 4, kColourSlots, 2, kGraphicSlots, false);
}

AM_ViewControl* AM_ViewPrimitive::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_ViewPrimitive(owner, rect);
}

// The rows hand out the members' addresses. Values derived from them, such as the box, the centre
// and the specular exponent, follow only at the next prepare.
int32_t AM_ViewPrimitive::getPropertyNames(PropertyEntry* out)
{
    using K = PropertyEntry;
    int32_t n = 0;
    out[n++] = makePropertyRow("specular", K::FLOAT, &specular, 0, 100, 50, 1);
    out[n++] = makePropertyRow("specDepth", K::FLOAT, &specDepth, 0, 1, 0.1f, 0.01f);
    out[n++] = makePropertyRow("ambient", K::FLOAT, &ambient, 0, 1, 0.8f, 0.01f);
    out[n++] = makePropertyRow("diffuse", K::FLOAT, &diffuse, 0, 1, 0.1f, 0.01f);
    out[n++] = makePropertyRow("reflection", K::FLOAT, &reflection, 0, 1, 0, 0.01f);
    out[n++] = makePropertyRow("baseShape", K::INTEGER, &baseShape, 0, 3, 0, 1);
    out[n++] = makePropertyRow("capStyle", K::INTEGER, &capStyle, 0, 2, 0, 1);
    out[n++] = makePropertyRow("radius", K::FLOAT, &radius, 0.2f, 10, 1, 0.1f);
    out[n++] = makePropertyRow("bevel", K::FLOAT, &bevel, 0, 1, 0.1f, 0.01f);
    out[n++] = makePropertyRow("extrusion", K::FLOAT, &extrusion, 0, 100, 10, 1);
    out[n++] = makePropertyRow("extent1", K::FLOAT, &extent1, 0.1f, 1, 0.5f, 0.01f);
    out[n++] = makePropertyRow("extent2", K::FLOAT, &extent2, 0.1f, 1, 0.4f, 0.01f);
    out[n++] = makePropertyRow("parent bounds", K::BOOLEAN, &parentBounds, 0, 1, 1, 1);
    out[n++] = makePropertyRow("anisotropy_density", K::FLOAT, &anisotropyDensity, 0.1f, 4, 1, 0.01f);
    out[n++] = makePropertyRow("anisotropy_height", K::FLOAT, &anisotropyHeight, 0, 2, 1, 0.01f);
    return n + AM_ViewControl::getPropertyNames(out + n);
}

// Neither this nor the three overrides below call the base, so the base class's mouse handling
// does not run for a primitive.
bool AM_ViewPrimitive::mouseDown(const float*, int32_t)
{
    return false;
}

void AM_ViewPrimitive::mouseDrag(const float*) {}

void AM_ViewPrimitive::mouseUp(const float*) {}

void AM_ViewPrimitive::mouseWheel(float, int32_t) {}

void AM_ViewPrimitive::prepare()
{
    // Resolved first because the other three slots fall back to it. Whenever it is set they are
    // set too, which is why castRays and shadePoint test this one alone before dereferencing the
    // colours.
    diffuseColour = getColour(DIFFUSE);
    if (!diffuseColour && viewMan) {
        diffuseColour = viewMan->findColour("white");
    }
    const AM_Colour* slots[] = {getColour(SPECULAR), getColour(AMBIENT), getColour(REFLECTION)};
    specularColour = slots[0] ? slots[0] : diffuseColour;
    ambientColour = slots[1] ? slots[1] : diffuseColour;
    reflectionColour = slots[2] ? slots[2] : diffuseColour;
    // Specular 50 gives (50 x 0.4)^2 = 400.
    specularExponent = (specular * 0.4f) * (specular * 0.4f);
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    // The centre sits at the height of the extrusion, level with the top of the box, not halfway
    // up.
    centre = Vec3{x + w * 0.5f, y + h * 0.5f, extrusion};
    // The extents are half sizes as a share of the bounds. With x = 10, w = 100 and extent1 = 0.5
    // the centre is 60 and the box runs from 10 to 110, the full width; 0.4 would leave 10 units
    // free on each side.
    boxMinX = centre.x - extent1 * w;
    boxMaxX = extent1 * w + centre.x;
    boxMinY = centre.y - extent2 * h;
    boxMaxY = extent2 * h + centre.y;
    boxMinZ = 0.0f;
    boxMaxZ = extrusion;
    bevelWidth = w * 0.2f * bevel;
}

void AM_ViewPrimitive::draw(AM_Context& context)
{
    // A listed primitive was prepared when the context took it in. One that is not listed, for
    // example because the list was full, has to refresh its geometry and colours here before rays
    // are cast.
    bool listed = false;
    for (int32_t i = 0; i < context.getNumPrimitives() && !listed; ++i) {
        listed = context.getPrimitive(i) == this;
    }
    if (!listed) {
        prepare();
    }
    renderInto(context);
}

void AM_ViewPrimitive::drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                                  bool withSiblings)
{
    // The base pass draws it where its draw bounds (the parent's) meet the
    // area; beyond them only the projected extent tells.
    const float* drawn = getDrawBounds();
    // Touching edges count as meeting. A null dirty area gives false, but the test below also asks
    // for dirty, so that case is left to the base.
    const bool meetsBounds = dirty && drawn[0] <= dirty[0] + dirty[2] && dirty[0] <= drawn[0] + drawn[2] &&
                             drawn[1] <= dirty[1] + dirty[3] && dirty[1] <= drawn[1] + drawn[3];
    if (drawMain && dirty && !meetsBounds && isShown(true)) {
        double x0 = 0;
        double y0 = 0;
        double x1 = 0;
        double y1 = 0;
        // A sphere can reach past its parent's rectangle, so a repaint of the area out there has
        // to draw it too. When no finite extent is known it is drawn to be sure.
        const bool bounded = projectedExtent(x0, y0, x1, y1);
        if (!bounded || (x0 <= dirty[0] + dirty[2] && dirty[0] <= x1 && y0 <= dirty[1] + dirty[3] && dirty[1] <= y1)) {
            context.setCurrentObject(nullptr);
            draw(context);
        }
    }
    AM_ViewControl::drawInRect(context, dirty, drawMain, drawOverlays, withSiblings);
}

// Gives the area in the units of bounds, not device pixels. On false the outputs are not usable.
// The camera rays run straight down, so x and y alone bound what they can hit and the height plays
// no part.
bool AM_ViewPrimitive::projectedExtent(double& x0, double& y0, double& x1, double& y1) const
{
    const double w = bounds[2];
    double halfX = 0.0;
    double halfY = 0.0;
    if (baseShape == BOX) {
        // The camera ray hits the top face strictly inside the box's x and y ranges.
        x0 = boxMinX;
        x1 = boxMaxX;
        y0 = boxMinY;
        y1 = boxMaxY;
    } else {
        // Sphere and cylinder: a disc about the centre.
        const double r = std::fabs(w * (baseShape == CYLINDER ? extent2 : radius));
        // Both radii scale with the width, never the height. With w = 100, radius 1 and centre.x =
        // 60 the disc spans -40 to 160, twice the width of the bounds.
        halfX = halfY = r;
        x0 = centre.x - halfX;
        x1 = centre.x + halfX;
        y0 = centre.y - halfY;
        y1 = centre.y + halfY;
    }
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) {
        return false;
    }
    // Room for the float rounding of the exact tests at any magnitude.
    const double margin = 1.0 + 1e-4 * (std::fabs(x0) + std::fabs(x1) + std::fabs(y0) + std::fabs(y1));
    // The margin grows with the coordinates: absolute values adding up to 400 give 1 + 0.04 = 1.04
    // units on each side.
    x0 -= margin;
    y0 -= margin;
    x1 += margin;
    y1 += margin;
    return true;
}

void AM_ViewPrimitive::renderInto(AM_Context& context)
{
    if (!context.getPixels()) {
        return;
    }
    const float scale = context.getScale();
    // Also refuses NaN; castRays divides by the scale.
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
        return;
    }
    const int32_t width = context.getWidth();
    const int32_t height = context.getHeight();
    // The extent uses the same truncated origin as the rays, while the clip below uses the exact
    // one, since it is measured against real pixel centres.
    const double ox = truncatedOrigin(context.getOriginX());
    const double oy = truncatedOrigin(context.getOriginY());
    // Pixels whose centre lies inside the clip (device pixels).
    const Rect clip = context.getClipRect();
    // Subtracting a half before ceil finds the first pixel whose centre is at or past the edge.
    // With scale 1.5 and origin 0, a clip from 10 to 30 gives 15 to 45, so pixels 15 to 44 are
    // drawn. The end is exclusive, so clips that share an edge draw no pixel twice.
    int32_t c0 = toIndex(std::ceil(clip.x * double(scale) + context.getOriginX() - 0.5), 0, width);
    int32_t c1 = toIndex(std::ceil((double(clip.x) + clip.width) * scale + context.getOriginX() - 0.5), 0, width);
    int32_t r0 = toIndex(std::ceil(clip.y * double(scale) + context.getOriginY() - 0.5), 0, height);
    int32_t r1 = toIndex(std::ceil((double(clip.y) + clip.height) * scale + context.getOriginY() - 0.5), 0, height);
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    // Narrows the clip to the shape so that no rays are spent on certain misses; without a finite
    // extent the whole clip is cast.
    if (projectedExtent(x0, y0, x1, y1)) {
        // Columns c with (c - ox) / scale inside [x0, x1], rows likewise.
        c0 = std::max(c0, toIndex(std::floor(x0 * scale + ox), 0, width));
        // The end is exclusive, hence the extra 1: x1 = 20 at scale 1.5 gives 31, which keeps
        // column 30, whose ray is at exactly 20.
        c1 = std::min(c1, toIndex(std::ceil(x1 * scale + ox) + 1.0, 0, width));
        r0 = std::max(r0, toIndex(std::floor(y0 * scale + oy), 0, height));
        r1 = std::min(r1, toIndex(std::ceil(y1 * scale + oy) + 1.0, 0, height));
    }
    castRays(context, c0, c1, r0, r1);
}

// Ignores the clip and the extent and casts a ray for every pixel. It does not call prepare, so
// the geometry and colours are those of the last one.
void AM_ViewPrimitive::renderWholeBuffer(AM_Context& context)
{
    const float scale = context.getScale();
    if (!context.getPixels() || !(scale > 0.0f) || !std::isfinite(scale)) {
        return;
    }
    castRays(context, 0, context.getWidth(), 0, context.getHeight());
}

void AM_ViewPrimitive::castRays(AM_Context& context, int32_t c0, int32_t c1, int32_t r0, int32_t r1)
{
    // The ranges are half open and must already lie inside the buffer, because the pixel write
    // below checks nothing.
    if (c0 >= c1 || r0 >= r1 || !diffuseColour) {
        return;
    }
    AM_ViewLight* lights[AM_Context::MAX_LIGHTS];
    AM_ViewPrimitive* occluders[AM_Context::MAX_PRIMITIVES];
    // Gathered before the loops so that the casts over both lists run once and not for each pixel.
    const int32_t lightCount = collectLights(context, lights);
    const int32_t occluderCount = AM_ViewLight::collectPrimitives(context, occluders);
    const float scale = context.getScale();
    const int32_t ox = truncatedOrigin(context.getOriginX());
    const int32_t oy = truncatedOrigin(context.getOriginY());
    const AM_PixelAccess access(context);
    PixelBGRA* pixels = context.getPixels();
    const int64_t stride = context.getStride();
    const Vec3 down{0.0f, 0.0f, -1.0f};
    for (int32_t r = r0; r < r1; ++r) {
        // The ray goes through the pixel's corner, not its centre: row 30 with origin 6 at scale 2
        // gives 12. The 64-bit subtraction cannot overflow, however far off the origin is.
        const float rayY = static_cast<float>(static_cast<int64_t>(r) - oy) / scale;
        for (int32_t c = c0; c < c1; ++c) {
            const float rayX = static_cast<float>(static_cast<int64_t>(c) - ox) / scale;
            const Vec3 origin{rayX, rayY, CAMERA_Z};
            // Some hits write no normal or point: these stand in.
            Vec3 normal{0.0f, 0.0f, 1.0f};
            Vec3 hit{rayX, rayY, 0.0f};
            float distance = 0.0f;
            // A miss leaves the pixel alone, so whatever was drawn before stays visible around the
            // shape.
            if (!intersect(&normal, &hit, distance, origin, down)) {
                continue;
            }
            const Vec3 colour = shade(*this, lights, lightCount, occluders, occluderCount, *diffuseColour,
                                      *specularColour, *ambientColour, down, hit, normal);
            // Blue comes first in memory order, so z is stored before y and x. The pixel is
            // replaced at alpha 255, not blended. The stride counts pixels, and being 64 bits wide
            // it keeps the product from overflowing.
            pixels[r * stride + c] = PixelBGRA{toByte(colour.z), toByte(colour.y), toByte(colour.x), 255};
        }
    }
}

// The same model as a cast ray, for one point and a free view direction. It gathers both lists at
// each call, which makes it costly in a loop, and returns the channels unclamped, so they can
// exceed 1.
Vec3 AM_ViewPrimitive::shadePoint(AM_Context& context, Vec3 view, Vec3 hitPoint, Vec3 normal)
{
    if (!diffuseColour) {
        return Vec3{};
    }
    AM_ViewLight* lights[AM_Context::MAX_LIGHTS];
    AM_ViewPrimitive* occluders[AM_Context::MAX_PRIMITIVES];
    const int32_t lightCount = collectLights(context, lights);
    const int32_t occluderCount = AM_ViewLight::collectPrimitives(context, occluders);
    return shade(*this, lights, lightCount, occluders, occluderCount, *diffuseColour, *specularColour,
                 *ambientColour, view, hitPoint, normal);
}
