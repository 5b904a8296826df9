#pragma once
// Chief header of the image filters: the pixel algorithms behind the filter
// controls (standard, bump, shadow and bevel, noise texture) and the blur
// and HSV adjustment layers, over the drawing context's surface filters.
//
// Design notes:
// - The controls and layers keep the properties, the gate (visible, not in
//   edit mode, meeting the dirty rectangle) and the choice of target; the
//   functions here only change the target's pixels in place, row by row.
// - State between frames: only the shadow filter's two masks (owned by its
//   AM_ShadowFilter) and the process-wide Perlin tables and noise state.
// - Rounding kept on purpose: the integer blends divide by 256, so the
//   bump, highlight and shade passes lower opaque 255 bytes to 254 and
//   fade(0.5) gives 126.
// - Everything runs on the editor thread (AM_DrawingThread).

#include "graphics/AM_Context.h"
#include "graphics/AM_ImageFilters.h"
#include "graphics/AM_PerlinNoise.h"
#include "graphics/AM_PixelKernels.h"
#include "graphics/AM_ShadowFilter.h"
#include "graphics/AM_SurfaceNoise.h"
