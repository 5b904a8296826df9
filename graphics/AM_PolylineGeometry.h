#pragma once
// Point-list preparation for drawing: Bezier sampling, polyline thinning and
// the rounded-cap outline of a thick line.
//
// Pure float geometry on the editor thread's data; only buildPolyline
// allocates (it appends to a vector). Runs inside one point array are
// separated by the run marker (-10000, -10000).

#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <vector>

/// Samples per Bezier segment written by buildPolyline.
inline constexpr int32_t AM_BEZIER_SAMPLES = 32;

/// [main] Appends the segments [first, last) to out, 32 samples each. A
/// segment whose start differs from the previous segment's end starts a new
/// run (one marker between runs); the list always ends with a marker. The
/// drawing context's Bezier paths call it.
void buildPolyline(std::vector<Point>& out, const BezierSegment* first, const BezierSegment* last);

/// [main] Thins points in place and returns the new count: drops detours that
/// return to the last kept point, points closer than minDistance to it and
/// points within tolerance of the straight path to their successor. The last
/// point always stays (unless it equals the last kept one). The stroker and
/// the curve views call it before stroking.
int32_t simplifyPolyline(Point* points, int32_t count, float minDistance, float tolerance);

/// [main] Writes the closed outline of a line of half-width distance around
/// points (2 * count + 6 points: a half octagon as rounded cap at each end,
/// interior points offset along their chord normal, no mitre correction).
/// outCount holds out's capacity on entry and the number of points written on
/// return; 0 (nothing written) when the capacity is too small or count < 2.
/// Coincident points borrow the direction of their neighbours; a polyline
/// with no extent gives an octagon around its point. The patch-wire views
/// fill the result.
void offsetPolyline(const Point* points, int32_t count, Point* out, int32_t& outCount, float distance);
