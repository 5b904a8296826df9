#pragma once
// AM_ViewPrimitive ("ViewPrimitive", 128 x 32): a small lit 3-D object, a
// sphere, an upright cylinder or a box with bevelled top edges, drawn by
// casting one ray per device pixel straight down onto it and shading each
// hit with an ambient term and, per light of the drawing context
// (AM_ViewLight), a diffuse and a specular term. Lights use the context's
// other primitives as occluders for their shadows.
//
// Design notes:
// - Listing: the parent (a pane or the root view) lists its visible lights,
//   then its primitives, in the context its children draw into
//   (AM_LightingScope); the context calls prepare at each listing, which
//   resolves the colours and caches the geometry below. draw prepares a
//   primitive that no context lists, so the cache is never stale garbage.
// - Rays: device pixel (c, r) casts from ((c - ox) / scale, (r - oy) / scale,
//   1000) in editor units (ox, oy the context's origin truncated), so the
//   object keeps its place and size at every editor scale. Rays are cast
//   only inside the clip and the object's projected extent; the pixels are
//   the same as those of the walk over the whole buffer (renderWholeBuffer).
// - Distances of the intersection routines: sphere and cylinder the signed
//   distance of the ray's closest approach from the surface (negative
//   inside), the cylinder 10000 for a clean miss, the box -100 for any hit
//   and 100 for any miss. Callers initialise every output: some hits write
//   no hit point or normal.
// - Stored only (shown, saved, read by nothing): "specDepth", "reflection",
//   "parent bounds", the "Reflection" colour and both graphic slots.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Lighting/AM_LightingControl.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>

class AM_Colour;

class AM_ViewPrimitive : public AM_LightingControl {
public:
    enum Shape : int32_t { SPHERE = 0, CYLINDER = 1, BOX = 2, SPHERE_TOO = 3 };
    enum Cap : int32_t { CAP_DOME = 0, CAP_RIPPLE = 1, CAP_FLAT = 2 };
    enum ColourSlot : int32_t { DIFFUSE = 0, SPECULAR = 1, AMBIENT = 2, REFLECTION = 3 };
    /// Height the camera rays start from.
    static constexpr float CAMERA_Z = 1000.0f;

    /// [main] "ViewPrimitive <id>", the lighting flag, the port "Value", the
    /// colours Diffuse, Specular, Ambient, Reflection and the graphics
    /// Shape, ReflectionMap.
    AM_ViewPrimitive(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "ViewPrimitive".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    /// [main] The 15 property rows (see the table in the .cpp); a new
    /// primitive's "specular" (5) differs from the row default (50).
    int32_t getPropertyNames(PropertyEntry* out) override;
    const char* getTypeName() const override { return "ViewPrimitive"; }
    /// [main] Never takes a press; drags, releases and wheel steps do nothing.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    /// [main] renderInto, after a prepare when the context does not list it.
    void draw(AM_Context& context) override;
    /// [main] The base pass; besides, a dirty area that meets only the part
    /// of the object beyond its bounds (a sphere wider than the control)
    /// still has that part drawn, so a neighbour's redraw leaves no hole.
    void drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                    bool withSiblings) override;

    /// [main] Resolves the colours (Diffuse falls back to "white", the
    /// others to Diffuse) and caches exponent, centre, box and bevel from
    /// the bounds and properties. Called by the context at each listing.
    void prepare() override;

    /// [main] Shades the hits inside the clip and the projected extent;
    /// misses keep their pixels, hits become opaque. Nothing without pixels
    /// or with a scale that is not above 0.
    virtual void renderInto(AM_Context& context);
    /// [main] The reference walk: every pixel of the buffer, clip ignored.
    /// Tests and the benchmark compare renderInto with it.
    void renderWholeBuffer(AM_Context& context);

    /// [main] The lighting model at hit point P with unit normal N seen
    /// along view: ambient, then per listed light diffuse and specular
    /// (red, green, blue; not clamped).
    virtual Vec3 shadePoint(AM_Context& context, Vec3 view, Vec3 hitPoint, Vec3 normal);

    /// [main] The ray O + t D against the object (baseShape 2 box, 1
    /// cylinder, else sphere). outNormal and outHit may be null; D of unit
    /// length. Some hits leave outNormal and outHit as the caller set them.
    virtual bool intersect(Vec3* outNormal, Vec3* outHit, float& outDistance, Vec3 origin, Vec3 direction);
    virtual bool intersectCylinder(Vec3* outNormal, Vec3* outHit, float& outDistance, Vec3 origin,
                                   Vec3 direction);
    virtual bool intersectBox(Vec3* outNormal, Vec3* outHit, float& outDistance, Vec3 origin, Vec3 direction);
    /// [main] The unit normal of the top face at point for the centre:
    /// ripple, dome or flat by capStyle; (0, 0, 1) wherever a formula has
    /// no direction (the ripple's centre, a zero-length normal).
    virtual Vec3 capNormal(Vec3 centre, Vec3 point);


    // The properties, public for the lights, tests and the benchmark.
    float specular = 5.0f;
    float specDepth = 0.3f;
    float ambient = 0.1f;
    float diffuse = 0.6f;
    float reflection = 0.1f;
    int32_t baseShape = CYLINDER;
    int32_t capStyle = CAP_FLAT;
    float radius = 0.5f;
    float bevel = 0.0f;
    float extrusion = 10.0f;
    float extent1 = 0.5f;
    float extent2 = 0.4f;
    bool parentBounds = false;
    float anisotropyDensity = 0.01f;
    float anisotropyHeight = 2.0f;

    // The cache prepare fills.
    const AM_Colour* getDiffuseColour() const { return diffuseColour; }
    float getSpecularExponent() const { return specularExponent; }
    Vec3 getCentre() const { return centre; }
    float getBevelWidth() const { return bevelWidth; }

private:
    // Rays for device columns [c0, c1) and rows [r0, r1).
    void castRays(AM_Context& context, int32_t c0, int32_t c1, int32_t r0, int32_t r1);
    // The area a camera ray can hit, in editor units; false when it has no
    // finite bound (then the whole clip is walked).
    bool projectedExtent(double& x0, double& y0, double& x1, double& y1) const;
    // Steps of intersectBox: the camera ray on the top face, and the
    // segment from o to far against the side faces.
    bool hitsBoxTop(Vec3* outNormal, Vec3* outHit, Vec3 o);
    bool hitsBoxFace(Vec3* outNormal, Vec3* outHit, Vec3 o, Vec3 far);

    const AM_Colour* diffuseColour = nullptr;
    const AM_Colour* specularColour = nullptr;
    const AM_Colour* ambientColour = nullptr;
    const AM_Colour* reflectionColour = nullptr;
    float specularExponent = 0.0f;
    Vec3 centre;
    float boxMinX = 0.0f;
    float boxMinY = 0.0f;
    float boxMinZ = 0.0f;
    float boxMaxX = 0.0f;
    float boxMaxY = 0.0f;
    float boxMaxZ = 0.0f;
    float bevelWidth = 0.0f;
};
