#pragma once
// HalfBandResampler: the 2:1 and 4:1 decimators that bring stereo audio
// rendered at two or four times the sample rate back to the sample rate.
//
// Design note:
// - Polyphase IIR half-band: two branches of six first-order allpass sections
//   each, y = c * (x - y1) + x1. One four-lane vector carries two consecutive
//   stereo frames (L0, R0, L1, R1), so lanes 0-1 run the even branch and
//   lanes 2-3 the odd branch for both channels at once (SSE2).
// - The output of a stage is (even branch now + odd branch one vector earlier)
//   / 2, so DC passes with gain 1, the output Nyquist is -3.01 dB and the
//   stopband from 0.511 of the output rate holds at least 103.9 dB.
// - State: one HalfBandState per stage, owned by the caller (a voice or a
//   delay line) and zeroed when it starts. A stream decimated in pieces of any
//   length gives the same samples as in one piece.
// - Denormals: at the end of every call, state lanes below kStateFloor are set
//   to zero, so a decaying tail never lingers in subnormal numbers when the
//   host runs without flush-to-zero.
// - Threads: no shared state; a state record is used by one thread at a time
//   ([audio]). Nothing is allocated.
// - The scalar forms compute the same operations in the same order and are
//   bit for bit equal to the vector forms; tests check one against the other.
// - Skewed stages: on processors with AVX (and AM_CPU_PATH not "sse2") one
//   stream's stage of a multiple of four vectors, at least eight, runs in
//   eight lanes, sections 1-3 of a vector beside sections 4-6 of the vector
//   four before it: the same operations per lane, so the same samples, at
//   about half the work, and a vector waits only on each section's own
//   recurrence.
// - Pairs: two streams of one length (two voices of one module) can run in
//   one eight-lane AVX pass, each 128-bit half doing one stream's four-lane
//   operations: the same samples as two single calls, at about the cost of one
//   (a stage's cost is the latency of its section recurrences, not its width).

#include "AudioModulesFrame/AM_SharedTables.h"

// The memories of one 2:1 stage: previous input vector and the previous
// outputs of sections 1 to 6 (lanes as in the buffer).
struct alignas(16) HalfBandState {
    AM_Float4 unused;
    AM_Float4 previousInput;
    AM_Float4 sectionOutput[6];

    // [audio, main] Clears every memory (a voice or a delay line starts).
    void clear() noexcept { *this = HalfBandState{}; }
};
static_assert(sizeof(HalfBandState) == 128, "eight four-lane vectors");

class HalfBandResampler {
public:
    static constexpr int kSections = 6;
    // State values smaller than this in magnitude are flushed to zero after each call.
    static constexpr float kStateFloor = 1.0e-20f;

    // [audio] Decimates 2 * count interleaved stereo frames of the 16-byte
    // aligned buffer (modified in place) into count samples per channel
    // (stored, not added). count <= 0 does nothing. The voice render routine
    // and the delay call it once per process call.
    static void downsample2x(float* left, float* right, float* buffer, int count, HalfBandState& state) noexcept;

    // [audio] Decimates 4 * count frames at four times the rate through two
    // 2:1 stages: firstStage takes 4x to 2x (the result is packed into the
    // front of the buffer), finalStage 2x to 1x. A caller switching between the
    // forms passes its 2:1 state as finalStage. count <= 0 does nothing.
    static void downsample4x(float* left, float* right, float* buffer, int count, HalfBandState& finalStage,
                             HalfBandState& firstStage) noexcept;

    // [audio] downsample2x and downsample4x of two streams at once: stream s
    // reads buffer[s] and state(s)[s] and writes left[s] and right[s]. The
    // same samples and states as one call per stream. Only on processors with
    // AVX (the caller checks).
    static void downsample2xPair(float* const left[2], float* const right[2], float* const buffer[2], int count,
                                 HalfBandState* const state[2]) noexcept;
    static void downsample4xPair(float* const left[2], float* const right[2], float* const buffer[2], int count,
                                 HalfBandState* const finalStage[2], HalfBandState* const firstStage[2]) noexcept;

    // [any] Scalar references of the two forms, lane by lane (tests, tools).
    static void downsample2xScalar(float* left, float* right, float* buffer, int count,
                                   HalfBandState& state) noexcept;
    static void downsample4xScalar(float* left, float* right, float* buffer, int count, HalfBandState& finalStage,
                                   HalfBandState& firstStage) noexcept;
};
