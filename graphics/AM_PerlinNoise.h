#pragma once
// Pixel algorithm of the noise-texture filter: fractal Perlin gradient noise
// that replaces the colour of every pixel and keeps its coverage.
//
// Design notes:
// - The permutation and gradient tables are process-wide, built on the
//   first noise call from the C library's random(), which the program never
//   seeds: in a process where nothing else drew from random() first the
//   texture is the same at every run. Built once, never changed after.
// - The texture is normalised over the buffer: its lowest value maps to
//   black (or the gradient's start), its highest to white (or the end).
// - Editor thread only.

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <cstdint>

/// The noise-texture filter's properties at their initial values.
struct AM_PerlinSettings {
    int32_t octaves = 8; ///< noise layers summed; below 1 the value is 0
    float alpha = 2.0f;  ///< each layer's weight is divided by this factor more
    float beta = 2.0f;   ///< each layer's frequency is multiplied by this factor more
    float zoomX = 1.0f;  ///< horizontal frequency
    float zoomY = 1.0f;  ///< vertical frequency
};

namespace AM_PerlinNoise {

/// Entries of each table: 256, their copies, and two more.
inline constexpr int32_t TABLE_SIZE = 256 + 256 + 2;

/// The process-wide tables (built on first use; grad1 and grad3 are only
/// generated because their draws sit between those of grad2).
struct Tables {
    int32_t perm[TABLE_SIZE];
    double grad1[TABLE_SIZE];
    double grad2[TABLE_SIZE][2];
    double grad3[TABLE_SIZE][3];
};

/// [main] Tables drawn from a random() style generator, in the order the
/// noise filter draws them. Tests use it to check the process-wide tables.
Tables buildTables(long (*draw)());

/// [main] The process-wide tables, built from random() on the first call.
const Tables& tables();

/// [main] Two-dimensional gradient noise (Perlin's reference algorithm) in
/// about -1..1; 0 at every lattice point.
double perlinNoise2(double x, double y);

/// [main] Octave sum at a buffer position already scaled to noise
/// coordinates: each octave adds noise / scale, scale *= alpha, x and y *= beta.
double fractalValue(const AM_PerlinSettings& settings, double x, double y);

/// [main] Replaces the colour of every pixel of target by the normalised
/// texture, keeping its alpha: grey when gradient is null, else the
/// gradient's colour at the texture value. Called by the noise-texture
/// filter control's draw.
void applyTexture(AM_Context& target, const AM_PerlinSettings& settings, const AM_Colour* gradient);

} // namespace AM_PerlinNoise
