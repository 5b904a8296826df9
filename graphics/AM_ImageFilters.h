#pragma once
// Pixel algorithms of the standard and bump filter controls and of the blur
// and HSV adjustment layers. The controls and layers own the properties,
// the gating and the choice of target context; these functions do the work
// on the target they are given, on the editor thread.

#include "graphics/AM_Context.h"
#include "graphics/AM_GraphicsTypes.h"

#include <array>
#include <cstdint>
#include <functional>

/// The standard filter's properties at their initial values.
struct AM_StandardFilterSettings {
    float alpha = 1.0f;
    float brightness = 0.0f;
    float contrast = 0.0f;
    float gamma = 1.0f;
    float noise = 0.0f;
    float gauss = 1.0f;
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
    /// Blend mode of the overlay fill; 0 ("selected") keeps the target's mode.
    int32_t colourBlendMode = AM_BLEND_OVERLAY;
};

namespace AM_ImageFilters {

/// Fills the overlay rectangle into the target; the standard filter calls it
/// with the target's blend mode set to the overlay mode.
using OverlayFill = std::function<void(AM_Context& target)>;

/// [main] The standard filter's steps on target, each only when its setting
/// asks for it: brightness/contrast, gamma, gaussian blur (gauss > 1), seeded
/// noise, HSV shift (hue x 360 degrees), the overlay (when overlayFill is
/// set: called under colourBlendMode, the target's mode restored after),
/// then fade (alpha < 1). Called by the standard filter control's draw.
void applyStandardFilter(AM_Context& target, const AM_StandardFilterSettings& settings, float noiseSeed,
                         const OverlayFill& overlayFill);

/// [any] The seed of a standard filter's noise: y * 1000 + x of the filter
/// control's own bounds, so each filter keeps a stable pattern of its own.
float standardNoiseSeed(const Rect& ownBounds);

/// [any] The closed four-point polygon of a rectangle, clockwise from its
/// top-left corner: the overlay fill's outline.
std::array<Point, 4> rectanglePolygon(const Rect& rect);

/// [any] Light factor d of the bump filter for a 3 x 3 neighbourhood of
/// heights (row by row from the top left, 0..1): the sum of the unit normals
/// of its eight triangles, normalised, against the light (-0.7071, -0.7071,
/// 0). Flat gives 0; negative faces away from the light.
float bumpLightDot(const std::array<float, 9>& heights);

/// [main] Embosses target in place, rows from the top, columns from the left
/// (so the neighbours above and to the left are read already changed): its
/// alpha is the height field, lit slopes get white at highLight strength,
/// slopes facing away black at shade strength. Every pass lowers opaque
/// bytes of flat areas from 255 to 254 (the integer blend divides by 256).
void applyBump(AM_Context& target, float highLight, float shade);

/// [any] The smear amount of a blur layer: Blur (0..100) x 0.01, held at
/// most at 0.9 (coefficient 0.1): Blur 100 used coefficient 0, which made
/// every pixel transparent, and the steps just below it faded the picture
/// to nothing as well.
float blurLayerAmount(float blur);

/// [main] The blur layer's draw: smears ctx by the same amount in all four
/// directions.
void drawBlurLayer(AM_Context& ctx, float blur);

/// [main] The HSV layer's draw: hue turned by hueDegrees (-180..180),
/// saturation and value shifted by saturation and value percent (-100..100).
void drawHsvLayer(AM_Context& ctx, float hueDegrees, float saturationPercent, float valuePercent);

} // namespace AM_ImageFilters
