#include "graphics/AM_SurfaceNoise.h"

namespace {

// Zero-initialised at load, before any static initialiser could draw.
AM_SurfaceNoise::State noiseState;

} // namespace

namespace AM_SurfaceNoise {

State getState()
{
    return noiseState;
}

void setState(const State& state)
{
    noiseState = state;
}

} // namespace AM_SurfaceNoise
