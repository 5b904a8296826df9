#pragma once
// AM_ViewLight ("ViewLight", 128 x 32): an invisible point light for the
// shaded primitives (AM_ViewPrimitive). A primitive shading a point asks
// every light its context lists for the direction and intensity arriving
// there; the light takes the context's other primitives as occluders, with
// a hard shadow test (size 1) or a soft penumbra estimate (size above 1).
//
// Design notes:
// - Position: (|x| x, |y| y, |z| z) from the centre of the light's own
//   bounds (z from 0), recomputed at every query, so moving the light acts at
//   once; the parent's rectangle is only what it lights (getDrawBounds).
// - Penumbra: f = closest / size^2 x (d^2 / near^2) held to -1..1, intensity
//   (f + 1) x brightness / 2, where closest is the smallest signed distance
//   an occluder's intersection reports (1000 when none comes nearer).
// - No light arrives at a point that coincides with the light (no
//   direction) or with brightness 0.
// - "fallOff" is stored only.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Lighting/AM_LightingControl.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>

class AM_Colour;
class AM_ViewPrimitive;

class AM_ViewLight : public AM_LightingControl {
public:
    /// [main] "ViewLight <id>", the lighting flag, the colour slot "Light".
    AM_ViewLight(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "ViewLight".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    /// [main] x, y, z, brightness, fallOff, specularity, softness, size.
    int32_t getPropertyNames(PropertyEntry* out) override;
    const char* getTypeName() const override { return "ViewLight"; }

    /// [main] The colour (slot 0, else "white") and the specular scale
    /// 2^-softness. Called by the context at each listing.
    void prepare() override;

    /// [main] The light arriving at point P of primitive lit: the unit
    /// direction from the light towards P and the intensity; false (outputs
    /// untouched) when none arrives. The context's other primitives occlude.
    virtual bool illuminate(AM_Context& context, const AM_ViewPrimitive* lit, Vec3* outDirection,
                            float* outIntensity, Vec3 point);
    /// [main] The hard-shadow form (what illuminate does at size 1).
    virtual bool illuminateHard(AM_Context& context, const AM_ViewPrimitive* lit, Vec3* outDirection,
                                float* outIntensity, Vec3 point);
    /// [main] The same two over a list of occluders the caller gathered once
    /// (a primitive's ray cast), so no query looks at the context again.
    bool illuminateAmong(AM_ViewPrimitive* const* occluders, int32_t count, const AM_ViewPrimitive* lit,
                         Vec3* outDirection, float* outIntensity, Vec3 point);
    bool illuminateHardAmong(AM_ViewPrimitive* const* occluders, int32_t count, const AM_ViewPrimitive* lit,
                             Vec3* outDirection, float* outIntensity, Vec3 point);

    virtual float getSpecularScale() const { return specularScale; }
    virtual float getSpecularity() const { return specularity; }
    /// [main] The colour prepare resolved; null before the first prepare.
    virtual const AM_Colour* getLightColour() const { return lightColour; }

    /// [main] The light's place now (from its own bounds and x, y, z).
    Vec3 computePosition();
    /// [main] The place the last query computed.
    Vec3 getPosition() const { return position; }

    /// [main] The primitives a context lists, skipping entries that are no
    /// primitives; out has room for AM_Context::MAX_PRIMITIVES. The count.
    static int32_t collectPrimitives(const AM_Context& context, AM_ViewPrimitive** out);

    // The properties, public for the primitives, tests and the benchmark.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float brightness = 1.0f;
    float fallOff = 1.0f;
    float specularity = 1.0f;
    float softness = 1.0f;
    float size = 1.0f;

private:
    const AM_Colour* lightColour = nullptr;
    float specularScale = 0.5f;
    Vec3 position;
};
