#pragma once
// Chief header of the drawing layer: the drawing context, colours and the
// pixel blend modes.
//
// Design notes:
// - Every control, shape, light and filter draws on the editor (host main)
//   thread into an AM_Context; the renderer's scratch state is process-wide,
//   so nothing here is reentrant (AM_DrawingThread checks it in debug builds).
// - Pixels are premultiplied BGRA bytes; integer blends divide by 256 with a
//   +127 rounding term, not by 255.
// - Colours are straight RGBA floats; a colour with children is a gradient.
// - Every shape ends in an exact-area polygon fill (AM_ScanlineFiller);
//   strokes are filled outlines. The fillers read the caller's points and
//   never write them.

#include "graphics/AM_BlendModes.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_DrawingThread.h"
#include "graphics/AM_GraphicsTypes.h"
#include "graphics/AM_PathShader.h"
#include "graphics/AM_PolylineGeometry.h"
