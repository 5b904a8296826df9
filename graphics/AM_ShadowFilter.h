#pragma once
// Pixel algorithm of the shadow and bevel filter: an edge highlight, an edge
// shade and a blurred drop shadow, all worked out from the target's alpha
// through two byte masks of the target's size.
//
// Design notes:
// - The masks (workMask, skipMask) persist between frames and are
//   re-allocated when the target's size changes; both are zeroed at
//   allocation, so nothing is ever read uninitialised. No step writes
//   skipMask: all zero, every position takes part in the drop shadow.
// - Only the integer parts of the highlight and shade strengths count, yet
//   their passes run whenever the strength is above 0, and each such pass
//   lowers opaque bytes where the edge map is below 255 from 255 to 254
//   (the integer blend divides by 256).
// - Owned by one shadow filter control; editor thread only.

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <cstdint>

/// The shadow filter's properties at their initial values.
struct AM_ShadowSettings {
    float angle = 45.0f;    ///< direction in degrees
    float distance = 3.0f;  ///< drop-shadow offset in pixels
    float blur = 0.5f;      ///< drop-shadow softness; the smoothing coefficient is 1 - blur
    float alpha = 0.8f;     ///< drop-shadow strength; 0 switches it off
    float highLight = 0.0f; ///< edge highlight strength, integer part
    float shade = 0.0f;     ///< edge shade strength, integer part
    float depth = 0.0f;     ///< how far the edge map trails
    float softness = 0.0f;  ///< factor of falling edges in the edge map
};

class AM_ShadowFilter {
public:
    AM_ShadowFilter() = default;
    ~AM_ShadowFilter();

    AM_ShadowFilter(const AM_ShadowFilter&) = delete;
    AM_ShadowFilter& operator=(const AM_ShadowFilter&) = delete;

    /// [main] Highlight (highLight > 0, in the highlight colour; null means
    /// opaque white), shade (shade > 0) and drop shadow (alpha > 0) on
    /// target, in that order. Nothing without pixels or when the masks
    /// cannot be allocated. Called by the shadow filter control's draw.
    void applyShadow(AM_Context& target, const AM_ShadowSettings& settings, const AM_Colour* highlight);

    /// [main] The work mask becomes the target's alpha smeared towards the
    /// direction turn (0..1 of a full circle, 0 pointing down the rows):
    /// rises follow at rate 1 - depth, falls at softness times that.
    /// Requires masks of the target's size (applyShadow makes them).
    void buildEdgeMap(AM_Context& target, float turn, float depth, float softness);

    /// [main] Four one-pole passes over the work mask (rows both ways, then
    /// columns both ways), each byte scaled by gain in every pass.
    void blurMask(float coefficient, float gain);

    /// [main] Mask geometry and contents, for the control and tests.
    int32_t getMaskWidth() const { return maskWidth; }
    int32_t getMaskHeight() const { return maskHeight; }
    const uint8_t* getWorkMask() const { return workMask; }
    const uint8_t* getSkipMask() const { return skipMask; }

private:
    bool ensureMasks(int32_t newWidth, int32_t newHeight);
    void freeMasks();
    void copyAlpha(const AM_Context& target, int32_t offsetX, int32_t offsetY);
    void lightEdges(AM_Context& target, const AM_ShadowSettings& s, const AM_Colour* highlight);
    void shadeEdges(AM_Context& target, const AM_ShadowSettings& s);
    void dropShadow(AM_Context& target, const AM_ShadowSettings& s);

    int32_t maskWidth = 0;
    int32_t maskHeight = 0;
    uint8_t* skipMask = nullptr;
    uint8_t* workMask = nullptr;
};
