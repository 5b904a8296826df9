#pragma once
// The process-wide state of the noise filter (AM_Context::addNoise).
//
// Two 32-bit words, both 0 when the program is loaded, that every addNoise
// call loads at the start of each row and stores back at its end, so that
// successive calls on any context continue one noise sequence. Editor
// thread only, like every filter.

#include <cstdint>

namespace AM_SurfaceNoise {

/// The generator's two words: d advances by a constant per pixel, e mixes.
struct State {
    uint32_t d = 0;
    uint32_t e = 0;

    friend constexpr bool operator==(const State&, const State&) = default;
};

/// [main] The current state; addNoise reads it at the start of every row.
State getState();

/// [main] Replaces the state; addNoise stores it at the end of every row.
/// Tests set it to replay a sequence.
void setState(const State& state);

} // namespace AM_SurfaceNoise
