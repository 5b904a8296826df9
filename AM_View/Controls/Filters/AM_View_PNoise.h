#pragma once
// AM_View_PNoise ("PNoise"): the noise-texture filter among a pane's
// children. It replaces the colour of every pixel of the parent pane's
// off-screen image by a fractal Perlin-noise texture and keeps each pixel's
// coverage: grey, or the "NoiseGradient" colour's along the texture value
// (AM_PerlinNoise::applyTexture).
//
// Design notes:
// - Gate as every filter (AM_ImageFilterTarget.h) with the affected
//   rectangle; the target is always the parent pane's off-screen context.
// - The noise tables are process-wide, drawn from the unseeded random() on
//   first use; the filter itself keeps nothing between frames.
// - Editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_PerlinNoise.h"

class AM_View_PNoise : public AM_ViewControl {
public:
    /// [main] A filter "PNoise <id>", flags bit 0x8000, the colour slot
    /// "NoiseGradient" (the skin's "defaultNoiseGradient", or empty), the
    /// initial values of the property table.
    AM_View_PNoise(AM_ViewManBase* viewMan, const float rect[4]);
    ~AM_View_PNoise() override;
    /// [main] The registry entry "PNoise".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    /// [main] "Octaves", "Alpha", "Beta", "zoomX", "zoomY", "ParentBounds",
    /// then the base's rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    const char* getTypeName() const override { return "PNoise"; }
    /// [main] The parent's rectangle when "ParentBounds" is on and there is
    /// a parent, else its own.
    float* getAffectedBounds();
    float* getDrawBounds() override;
    /// [main] The texture on the parent's off-screen context when the gate
    /// passes and it has pixels, then the base drawing.
    void drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                    bool withSiblings) override;

    /// [main] The properties as the kernel takes them.
    const AM_PerlinSettings& getSettings() const { return settings; }
    bool usesParentBounds() const { return parentBounds; }

private:
    AM_PerlinSettings settings;
    bool parentBounds = true;
};
