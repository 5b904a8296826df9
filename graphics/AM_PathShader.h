#pragma once
// Per-pixel colouring hook of the polygon filler.

#include "graphics/AM_GraphicsTypes.h"

class AM_Colour;

/// Colours the pixels of one fillPolygon call one by one. The patch-wire
/// views implement it to shade their cables.
class PathShader {
public:
    virtual ~PathShader() = default;

    /// [main] Called by AM_Context::fillPolygon for every pixel it paints,
    /// with the pixel centre in device pixels relative to the context's
    /// origin and colour set to the row's colour; the shader may change the
    /// colour's red, green and blue for this pixel (coverage, and with it the
    /// alpha, stays the filler's).
    virtual void shade(Point position, AM_Colour& colour) = 0;
};
