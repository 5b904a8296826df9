#pragma once
// Vindrel_OscKernels: the four-lane DSP kernels of the voice render routine
// (Vindrel_Osc::renderVoiceTuned / renderVoiceDirect) and their scalar
// references.
//
// Design note:
// - Lanes: one SSE2 vector carries the four lanes of a stage (oscillators
//   1-4, multiples 1-4, lags 1-4, filters 1-4). Each vector kernel has a
//   scalar reference that performs the same IEEE operations in the same
//   order, lane by lane, so the two agree bit for bit (the x86-64 baseline
//   has no fused multiply-add to contract them differently). The tests
//   check one against the other. The ladder has a second form for
//   processors with AVX2 and FMA (fusedLadder: every ladder of the process
//   runs it, alone, in pairs and in quads), with its own scalar reference
//   (std::fma); the two forms differ by rounding only, and each gives the
//   same bits on every processor that runs it.
// - One sound on every processor: the routine takes no instruction whose
//   result its maker chooses (no reciprocal or reciprocal-square-root
//   estimates) and no library call; its divisions and square roots are the
//   IEEE operations, exactly rounded, so every x86-64 processor gives the
//   same bits. The saturator's ratio of polynomials takes one exactly
//   rounded division, and so do the phase distortion's reciprocals and the
//   ladder's output level k^(-1/4) (with its square roots).
// - Robustness: the saturator limits its argument to its knee (where it
//   gives exactly 1), so overflowing or undefined arguments saturate
//   instead of turning into NaN; floors are exact for every finite value; table reads
//   are clamped to the table.
// - Steps: at the rate the lanes run, a phase-distortion segment that turns
//   the cosine from one extreme to the other within a few samples is a step,
//   and a sampled step folds its partials above half the rate back into the
//   audible band. Lanes named in `bandLimitLanes` get a residual at each such
//   segment (the segment's half-cosine convolved with a cubic B-spline four
//   samples wide, minus the segment as sampled: a four-point polyBLEP
//   generalised to a ramp of any width), so the wave keeps its shape and
//   loses the folded energy; the price is the spline's gentle fall near half
//   the oversampled rate (sinc^4: -0.6 dB at a tenth of the rate) in the
//   samples around a step. Samples away from a steep segment are untouched.
//   A step's time comes from the phase's advance in the sample (frequency
//   and the linear and relative phase modulation; the phase-factor
//   modulation's own motion is not counted). Wave sets, whose shapes are
//   their own, and calls with a fractal source or amount (whose phase wraps
//   are jumps of another kind) are rendered as sampled.
// - Steady calls: prepareSteadyShape and ladderConstants compute once the
//   terms of a call whose PD amount or filter values stand still, and
//   steadyOscillatorPairs runs two samples of source-free oscillators in one
//   eight-lane AVX pass (selected at run time; no fused multiply-add is
//   enabled, so every lane does the four-lane kernel's operations), and
//   steadyHeardOscillators four samples of the two lanes a selector can
//   hear. Tests
//   compare each with the per-sample kernel bit for bit, but for the steady
//   pairs' residuals: those come from per-width tables (StepResidualTable)
//   kept in the voice's StepResidualTables across calls, and differ from the
//   direct form by rounding only (every processor running the AVX kernels
//   gets the same bits: exact divisions, no estimates, no library calls).
//   The step terms a steady call forms are kept in the cache with the
//   inputs they come from, and the next call with the same inputs takes
//   them (the same values).
// - Threads: pure functions of their arguments ([any], audio-safe): no
//   state but the caller's residual tables, no allocation, no library calls
//   on the vector paths. A steady call works in the caller's
//   SteadyScratchMemory, which no other call may use while it runs (the
//   voice oscillator keeps one per instance, see Vindrel_Osc.h).

#include "AudioModulesFrame/AM_SharedTables.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>

struct Vindrel_OscKernels {
    struct SteadyMemory;        // below, with the residual
    // The saturator's knees, one for each form: the largest argument below
    // the first at which that form's quotient would pass 1, and one at which
    // it is exactly 1 (the exact function is within 3e-7 of 1 there). Each
    // form takes its argument limited to its knee and the argument's square
    // to the knee's square, so past the knee it gives exactly +-1 and below
    // it stays within [-1, 1]: the result needs no clamp after the division.
    static constexpr float kSatKnee = 0x1.4da90cp+3f;        // 10.4268856, the plain form's
    static constexpr float kSatFusedKnee = 0x1.50bdc2p+3f;   // 10.5231638, the fused form's
    static constexpr float kTablePoints = 2048.0f;
    // Exponents handed to the fast power of two stay inside the range where
    // it is a normal float and a running phase stays finite.
    static constexpr float kExponentLimit = 60.0f;
    // The fractal exponent stays below 23, so a scaled phase keeps a fraction.
    static constexpr float kFractalLimit = 23.0f;
    // Magnitudes below this are flushed to zero in the decaying states.
    static constexpr float kStateFloor = 1.0e-20f;

    // ---------------------------------------------------------------------------
    // Reciprocals and shapers.

    // [any] 1 / x, the exactly rounded division.
    static __m128 reciprocal4(__m128 x) noexcept { return _mm_div_ps(_mm_set1_ps(1.0f), x); }
    static float reciprocal(float x) noexcept { return 1.0f / x; }
    // [any] k^(-1/4) = 1 / sqrt(sqrt(k)), each step exactly rounded.
    static __m128 inverseQuarterPower4(__m128 k) noexcept
    {
        return _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(_mm_sqrt_ps(k)));
    }
    static float inverseQuarterPower(float k) noexcept
    {
        return 1.0f / __builtin_sqrtf(__builtin_sqrtf(k));
    }
    // [any] sinh3(x) = x (1 + x^2 (0.16489087 + 0.00985468 x^2)).
    static float sinh3(float x) noexcept;
    // [any] The saturator sat(x) = y / sqrt(1 + y^2), y = sinh3(x), as the
    // ratio x P(x^2) / Q(x^2) of two polynomials of degree 6 in x^2, fitted
    // to it within 4.2e-8 (absolute) on [0, 10.5], x limited to the form's
    // knee (kSatKnee, kSatFusedKnee; NaN -> minus the knee, so -1) and x^2
    // to the knee's square. P and Q run side by side in Estrin's order and
    // meet in one exactly rounded division (20 operations fused, 32 plain):
    // the ladder's feedback waits on five of these in series, and this
    // chain is about two thirds of a square root and a division one after
    // the other; the limited argument is formed beside the square, so the
    // chain ends at the division. Within 4.8e-7 of the exact function on
    // every float (absolute and relative); odd bit for bit; within [-1, 1],
    // exactly +-1 past the knee.
    static __m128 sat4(__m128 x) noexcept;
    static float sat(float x) noexcept;
    // [any] The tangent series h (1 + h^2 (1/3 + 2/15 h^2)).
    static __m128 tan34(__m128 h) noexcept;
    // [any] floor(x), exact for every finite x; |x| >= 2^23 and NaN pass unchanged.
    static __m128 floor4(__m128 x) noexcept;
    static float floorExact(float x) noexcept;
    // [any] x - floor(x).
    static __m128 frac4(__m128 x) noexcept { return _mm_sub_ps(x, floor4(x)); }
    static float frac(float x) noexcept { return x - floorExact(x); }
    // [any] frac4(p) for p = frac4(x), bit for bit, in two operations: such a
    // p lies in [0, 1] (1 where a tiny negative x rounds up) or is NaN, so
    // its fraction is 0 where p is 1 and p elsewhere.
    static __m128 fracOfFraction4(__m128 p) noexcept
    {
        return _mm_andnot_ps(_mm_cmpeq_ps(p, _mm_set1_ps(1.0f)), p);
    }

    // ---------------------------------------------------------------------------
    // Oscillator lanes: phase and frequency modulation, fractal window,
    // phase distortion and the wave-table read.

    // Stages of the oscillator kernel that a call may leave out: with no
    // source selected the stage's result is exactly the one without it (a
    // source of 0 times a depth adds 0; 2^0 is exactly 1), so leaving it out
    // changes no bit.
    enum Feature : uint32_t {
        kUsesPm = 1u << 0,            // a PM source: phase factor, linear and relative frequency
        kUsesFm = 1u << 1,            // an FM source: the power of two of the increment
        kUsesFractal = 1u << 2,       // a fractal source or amount: the power of two of the phase
        kUsesPdSource = 1u << 3,      // a PD modulation source
        kUsesVolumeSource = 1u << 4,  // a volume modulation source
        kUsesSecondWave = 1u << 5,    // a second phase-distortion wave
        kAllFeatures = 0x3fu
    };

    // Per-call constants of the four oscillator lanes.
    struct OscillatorSetup {
        AM_Float4 increment;        // base increment / oversampling: cycles per oversampled sample
        AM_Float4 phaseOffset;
        AM_Float4 phaseFactor;      // PM phase factor
        AM_Float4 linearFactor;     // PM linear-frequency factor, cycles per oversampled sample
        AM_Float4 relativeFactor;   // PM relative-frequency factor
        AM_Float4 shape[13];        // phase-distortion coefficients r0..r12 of wave 1
        AM_Float4 shapeDelta[13];   // wave 2 minus wave 1 (the second half cycle)
        AM_Float4 window[3];        // fractal window a, b, c
        const float* table[4];      // each lane's 2052-point table
        uint32_t features = kAllFeatures;
        // Bit k set: lane k reads the cosine table and its steep steps are
        // band-limited (see stepResidual). 0 renders every lane as sampled.
        uint32_t bandLimitLanes = 0;
        // Every lane's windows are exactly 1 (fractal window "off", and no
        // "Res" wave in either half): their products are left out, which
        // changes no bit.
        bool plainWindows = false;
        // Set by prepareSteadyShape: the phase-distortion amount stands still
        // for the call, so each half cycle's segment bounds and slopes are
        // computed once instead of at every sample (the same operations on
        // the same values, so no bit changes). [0] first, [1] second half.
        bool steadyShape = false;
        struct SteadyShape {
            AM_Float4 a0, a, b;     // the segment bounds
            AM_Float4 r5;           // the rising segment's slope factor
            AM_Float4 risingScale;  // 1 / l
            AM_Float4 fallingScale; // 1 / dd
        };
        SteadyShape steady[2];
        AM_Float4 steadyD;          // 1 - the clamped PD amount
    };

    // [audio] The oscillators of 2 * `pairs` consecutive samples whose lanes
    // read no source (features without PM, FM, fractal, PD and volume
    // source) and whose shape is steady (setup.steadyShape), two samples in
    // one eight-lane AVX pass: phases[i] is sample i's phase after its
    // advance, volume[i] its running volume; raw[i] and output[i] are what
    // oscillator4 answers for it: the same operations per lane for the wave,
    // bit for bit, and the band-limiting residuals by the tables of `memory`
    // (formed here where a width is new), equal to stepResidual's within the
    // rounding of the two forms. Only where pairedOscillators() holds.
    static void steadyOscillatorPairs(const OscillatorSetup& setup, SteadyMemory memory, const __m128* phases,
                                      const __m128* volume, int pairs, __m128* raw, __m128* output) noexcept;
    // [audio] steadyOscillatorPairs for the two oscillators that can be heard
    // (lanes 1 and 2: the source list offers no other oscillator), four
    // samples in each eight-lane pass, for 4 * `quads` samples: lanes 1 and
    // 2 of raw[i] and output[i] are the bits steadyOscillatorPairs answers,
    // lanes 3 and 4 are 0. Only where pairedOscillators() holds.
    static void steadyHeardOscillators(const OscillatorSetup& setup, SteadyMemory memory, const __m128* phases,
                                       const __m128* volume, int quads, __m128* raw, __m128* output) noexcept;
    // [audio] steadyHeardOscillators for samples whose volume stands at
    // `volume`: the phases advance from `phase` by setup.increment, one
    // addition a sample, and `phase` is left on the last. Where
    // `lastRawOnly`, raw[i] is written only for the last sample (the caller
    // reads no other). The same bits as steadyHeardOscillators given the
    // arrays of those phases and volumes.
    static void steadyHeardStanding(const OscillatorSetup& setup, SteadyMemory memory, __m128& phase,
                                    __m128 volume, int quads, bool lastRawOnly, __m128* raw, __m128* output) noexcept;
    // [any] Whether the processor runs steadyOscillatorPairs (AVX), and the
    // environment's AM_CPU_PATH, read once at load, does not ask for "sse2".
    static bool pairedOscillators() noexcept;

    // [audio] Fills setup.steady from the PD amount oscillator4 forms (the
    // running value kPdAmount, plus the PD source's part where a source is
    // read), which must not move while the shape is used, and sets
    // steadyShape. Call after shape, shapeDelta and features are set.
    static void prepareSteadyShape(OscillatorSetup& setup, __m128 pdAmount) noexcept;

    // Steps of a segment at most this many samples wide get their whole
    // residual; from there to kStepFadeEnd it fades out, and wider segments,
    // which fold next to nothing, are rendered as sampled.
    static constexpr float kStepFullWidth = 6.0f;
    static constexpr float kStepFadeEnd = 12.0f;
    // A residual reaches this many samples before and after its segment.
    static constexpr float kStepReach = 2.0f;

    // What stepResidual needs of one lane in one sample.
    struct StepLane {
        float q;                    // the half cycle's phase, [0, 1)
        float dq;                   // its advance in this sample
        float d;                    // 1 - the clamped PD amount
        float w1;                   // the fractal window
        const float* shape;         // r0..r12 of this half cycle
        const float* nextShape;     // r0..r12 of the next half cycle
    };

    // [any] The band-limiting residual of one lane (added to its raw wave) for
    // the steep half-cosine steps near this sample: the rise at the start of
    // this half cycle, the rise that starts the next one, and the falls
    // through the third segment of this half cycle and of the previous one.
    // 0 away from them, for a phase standing still, and for segments wider
    // than kStepFadeEnd samples.
    static float stepResidual(const StepLane& lane) noexcept;
    // [any] The residual of a unit step shaped as a half cosine of `width`
    // samples that began `time` samples ago: the shape convolved with the
    // cubic B-spline of four samples' base, minus the shape. Zero outside
    // (-kStepReach, width + kStepReach); for width 0 the four-point B-spline
    // BLEP residual.
    static double halfCosineStepResidual(double time, double width) noexcept;

    // halfCosineStepResidual of one width in a piecewise form: between the
    // kinks where a point of the fourth difference meets the step's start or
    // end (time -2..2 and width - 2..width + 2) every point lies before,
    // inside or past the step, so the residual there is a quartic in time
    // plus one cosine term turned by a phase (the cosines of the points
    // inside are one cosine and sine of the first such point, rotated by
    // fixed angles). Segment s is the one holding the times whose count of
    // points after the start plus count of points past the end is s; the
    // nine within reach are kept. Per segment: the quartic's p0..p4, the
    // cosine's and the sine's factors, the offset and scale that make the
    // reference point's unit phase, (time + offset) * scale.
    struct StepResidualTable {
        static constexpr int kSegments = 9;
        static constexpr int kTerms = 12;
        enum Term : int { kP0 = 0, kP4 = 4, kCosine = 5, kSine = 6, kOffset = 7, kScale = 8 };
        double width;
        int32_t formed;             // 0: not formed (a cleared voice state)
        int32_t unused;
        double segment[kSegments][kTerms];
    };
    // The tables of a voice's steady calls, kept across calls while a step's
    // width stands still (it changes with the pitch, the PD amount and the
    // shape): per wave (1, 2), step (rise, fall) and lane. Lives in the voice
    // state; zeroed memory is a cache with nothing formed.
    struct StepResidualTables {
        StepResidualTable table[2][2][4];
        // The step terms of the last steady call that formed them, with the
        // inputs they come from, in the layout of its passes (keptLayout: its
        // samples per pass, 0 none): a call whose inputs are the same takes
        // them instead of forming them again. Its form is the kernels' own.
        static constexpr int kKeptBytes = 3072;
        uint32_t keptLayout;
        uint32_t keptUnused;
        alignas(16) unsigned char kept[kKeptBytes];
        // [audio, main] Forgets every table (a voice restarts).
        void clear() noexcept
        {
            for (auto& wave : table)
                for (auto& kind : wave)
                    for (StepResidualTable& lane : kind)
                        lane.formed = 0;
            keptLayout = 0;
        }
    };
    // The working memory of a steady call (its queue of residuals and the
    // passes of a block near a step), kept off the audio thread's stack
    // (a host's may be small); nothing in it is kept from one call to the
    // next, so one block serves every call that cannot run at the same time
    // as another on it. Its form is the kernels' own.
    struct SteadyScratchMemory {
        static constexpr int kBytes = 28160;
        alignas(64) unsigned char bytes[kBytes];
    };
    // Tables with working memory of their own, for a caller that renders an
    // oscillator by itself (a test, a benchmark); zeroed, nothing is formed.
    struct StepResidualCache {
        StepResidualTables tables;
        SteadyScratchMemory scratch;
        // [any] Forgets every table.
        void clear() noexcept { tables.clear(); }
    };
    // A voice's tables and the working memory of its module instance, which
    // the instance sets up off the audio thread and all its voices' steady
    // calls share (the instance renders them one at a time).
    struct VoiceStepResiduals {
        StepResidualTables tables;
        SteadyScratchMemory* scratch;
        // [audio, main] Forgets every table; the memory stays.
        void clear() noexcept { tables.clear(); }
    };
    // What a steady call works in: the caller's tables, kept from call to
    // call, and working memory for the call alone (taken from either cache).
    struct SteadyMemory {
        StepResidualTables& tables;
        SteadyScratchMemory& scratch;
        SteadyMemory(StepResidualCache& cache) noexcept : tables(cache.tables), scratch(cache.scratch) {}
        SteadyMemory(VoiceStepResiduals& cache) noexcept : tables(cache.tables), scratch(*cache.scratch) {}
    };
    // [any] Forms the table of `width` (>= 0, below kStepFadeEnd).
    static void formStepResidualTable(double width, StepResidualTable& table) noexcept;
    // [any] The residual by the table: halfCosineStepResidual(time, width)
    // within the rounding of the two forms (about 1e-12 of the step).
    static double stepResidualFromTable(double time, const StepResidualTable& table) noexcept;

    // The running values of one oversampled sample, in this order.
    enum Running : int {
        kPmDepth = 0, kFmDepth, kPdDepth, kPdAmount, kFractalDepth, kFractalAmount, kVolumeDepth, kVolume,
        kRunningCount
    };

    // One oversampled sample of the four lanes (the scalar reference's form).
    struct OscillatorSample {
        AM_Float4 phase;            // in and out
        AM_Float4 pmSource;         // the PM source fetched in the previous sample
        AM_Float4 fmSource;
        AM_Float4 fractalSource;
        AM_Float4 volumeSource;
        AM_Float4 pdSource;
        AM_Float4 running[kRunningCount];
        AM_Float4 raw;              // out: before the volume stage
        AM_Float4 output;           // out: after the volume stage
    };

    // [audio] The vector kernel: advances the phase and answers the raw and
    // the output wave of the four lanes.
    static void oscillator4(const OscillatorSetup& setup, __m128& phase, __m128 pmSource, __m128 fmSource,
                            __m128 fractalSource, __m128 volumeSource, __m128 pdSource, const __m128* running,
                            __m128& raw, __m128& output) noexcept;
    // [audio] The residuals of stepResidual for the lanes of bandLimitLanes:
    // lanes far from a steep step (nearly every sample) are left at 0 by a
    // vector test, the others go through the scalar routine, so the vector
    // and scalar kernels agree bit for bit.
    static __m128 stepResiduals4(const OscillatorSetup& setup, __m128 q, __m128 dq, __m128 d, __m128 w1,
                                 __m128 second, __m128 a0, __m128 a, __m128 b) noexcept;
    // [audio] The vector test of stepResiduals4: the band-limited lanes that
    // may be near a step (a superset of those stepResidual answers for).
    static int nearStepLanes(const OscillatorSetup& setup, __m128 q, __m128 dq, __m128 a0, __m128 a,
                             __m128 b) noexcept;
    // [audio] The scalar part of stepResiduals4 for the lanes set in `lanes`.
    static __m128 stepResidualLanes(const OscillatorSetup& setup, __m128 q, __m128 dq, __m128 d, __m128 w1,
                                    __m128 second, int lanes) noexcept;
    // [any] The vector kernel on the record form, and its scalar reference.
    static void oscillatorSample4(const OscillatorSetup& setup, OscillatorSample& sample) noexcept;
    static void oscillatorSampleScalar(const OscillatorSetup& setup, OscillatorSample& sample) noexcept;

    // ---------------------------------------------------------------------------
    // Four-stage nonlinear ladder (trapezoidal one-pole stages with zero-delay
    // feedback through a two-pole highpass).

    // States in order: stage outputs U, V, W, X, integrators s1..s4, highpass s5, s6.
    struct LadderState {
        AM_Float4 v[10];
    };
    struct LadderInput {
        AM_Float4 input;            // x
        AM_Float4 resonance;        // r >= 0
        AM_Float4 gain;             // k, the input gain (> 0)
        AM_Float4 coefficient;      // g
        float white;                // the white-noise source, exciting the ladder at 0.0001
        float highpass;             // H
    };
    struct LadderTaps {
        AM_Float4 lowpass, highpass, bandpass, lp6, lp12, lp18;
    };

    // [audio] One sample of the four ladders. state holds 10 vectors as in LadderState.
    // bandTap false: taps[1], the saturated highpass tap, is left at 0 (no
    // selector reads it); the other taps and the state are the same bits.
    static void ladder4(__m128* state, __m128 input, __m128 resonance, __m128 gain, __m128 coefficient,
                        __m128 white, __m128 highpass, __m128* taps, bool bandTap = true) noexcept;
    static void ladderSample4(LadderState& state, const LadderInput& in, LadderTaps& out) noexcept;

    // The terms of ladder4 that depend only on its coefficient, resonance,
    // input gain and highpass: for a call whose filter values stand still
    // they are computed once; ladder4 forms them at every sample by the same
    // operations, so the two give the same bits.
    struct LadderConstants {
        __m128 g;                   // the coefficient
        __m128 rr;                  // 1 / (g + 1)
        __m128 gr;                  // g rr
        __m128 g3, g4;              // 3g, 4g
        __m128 inputScale;          // (1 + r) k
        __m128 resonance;           // r
        __m128 rrThird, rrHalf;     // rr / 3, rr / 2
        __m128 uThirdScale;         // 4g rr / 3: the second stage's input per first-stage saturation
        __m128 vHalfScale;          // 3g rr / 2
        __m128 wScale;              // 2g rr
        __m128 estimateScale;       // gr rr B: the feedback per estimate partial sum
        __m128 s4Scale;             // rr B
        __m128 feedbackScale;       // B = H^2 / (1 - 4 r gr^4 H^2)
        __m128 s6Scale;             // A = H / (1 - 4 r gr^4 H^2)
        __m128 highpassGain;        // 2 (1 - H)
        __m128 highpassPole;        // 2H - 1
        __m128 lowpassGain;         // 2H (1 - H)
        __m128 level;               // k^(-1/4)
        __m128 bandScale;           // 1 - r / 4
    };
    // [audio] The constants of ladder4 for (coefficient, resonance, gain, highpass).
    static LadderConstants ladderConstants(__m128 coefficient, __m128 resonance, __m128 gain, __m128 highpass) noexcept;
    // The terms of ladderConstants that do not depend on the coefficient, for
    // a resonance, gain and highpass coefficient that stand while the
    // coefficient moves: ladderConstantsOf forms the rest by the same
    // operations, so the two together give ladderConstants' bits.
    struct LadderStandingTerms {
        __m128 resonance;           // r
        __m128 inputScale;          // (1 + r) k
        __m128 fourResonance;       // 4r
        __m128 highpass;            // H
        __m128 highpassSquare;      // H^2
        __m128 highpassGain, highpassPole, lowpassGain, level, bandScale;  // as in LadderConstants
    };
    // [audio] The standing terms of (resonance, gain, highpass).
    static LadderStandingTerms ladderStandingTerms(__m128 resonance, __m128 gain, __m128 highpass) noexcept;
    // [audio] ladderConstants of (coefficient, the standing terms' inputs):
    // the standing terms' fields (ladderStandingConstants) and those of the
    // coefficient (ladderCoefficientTerms), which a loop whose coefficient
    // moves alone forms at every sample into constants it keeps.
    static LadderConstants ladderConstantsOf(__m128 coefficient, const LadderStandingTerms& standing) noexcept;
    static void ladderStandingConstants(const LadderStandingTerms& standing, LadderConstants& to) noexcept;
    static void ladderCoefficientTerms(__m128 coefficient, const LadderStandingTerms& standing,
                                       LadderConstants& to) noexcept;
    // [audio] ladder4 with its constant terms taken from `k`: the same bits.
    // The chain of dependent steps from one sample's feedback to the next
    // is kept short (see the ladder's note in ladderSteady4).
    static void ladderSteady4(__m128* state, __m128 input, __m128 white, const LadderConstants& k, __m128* taps,
                              bool bandTap = true) noexcept;
    static void ladderSampleScalar(LadderState& state, const LadderInput& in, LadderTaps& out) noexcept;

    // The fused path: where the processor has AVX2 and FMA (fusedLadder()),
    // every ladder runs these forms, each multiply-and-add of ladderSteady4
    // one fused multiply-add (one rounding), the saturator's polynomials
    // too; its division stays the IEEE operation.
    // Every processor of that path gives the same bits; against the plain
    // path they differ by rounding only (the processor-path test holds the
    // renders to the sound rule). Not inlined into callers without FMA: the
    // voice render calls them from its own AVX2/FMA loops, which inline them.
    // [any] Whether the ladders run the fused forms: AVX2 and FMA present,
    // and AM_CPU_PATH, read once at load, not asking for "sse2" or "avx".
    static bool fusedLadder() noexcept;
    [[gnu::target("fma")]] static __m128 satFused4(__m128 x) noexcept;
    static float satFused(float x) noexcept;   // its scalar reference (std::fma)
    [[gnu::target("fma")]] static void ladderSteadyFused4(__m128* state, __m128 input, __m128 white,
                                                          const LadderConstants& k, __m128* taps,
                                                          bool bandTap = true) noexcept;
    // [audio] ladderSteadyFused4 calling between(0) to between(3) in turn
    // between its saturations (the first after the feedback's): a caller's
    // work that does not wait on the ladder then runs while each saturation
    // waits on the one before. The ladder's own steps and bits are
    // ladderSteadyFused4's.
    template <class Between>
    [[gnu::target("fma")]] static void ladderSteadyFused4With(__m128* state, __m128 input, __m128 white,
                                                              const LadderConstants& k, __m128* taps, bool bandTap,
                                                              Between&& between) noexcept;
    // [any] ladderSteadyFused4 on the record form (with ladderConstants), and
    // its scalar reference (std::fma, exactly rounded, on any processor).
    static void ladderSampleFused4(LadderState& state, const LadderInput& in, LadderTaps& out) noexcept;
    static void ladderSampleFusedScalar(LadderState& state, const LadderInput& in, LadderTaps& out) noexcept;

    // ---------------------------------------------------------------------------
    // Filter coefficients.

    // [audio] Catmull-Rom tuning spline (segments of k3, k2, k1, k0 per 6
    // semitones): the cutoff note is clamped to 0..150.
    static __m128 tunedCoefficient4(const float (*segments)[4], __m128 cutoffNote) noexcept;
    static float tunedCoefficientScalar(const float (*segments)[4], float cutoffNote) noexcept;
    // [audio] tan3(0.5 min(2^((c - c0) k) s, limit)) with constants (c0, k, s, limit).
    static __m128 directCoefficient4(__m128 cutoffNote, const AM_Float4& constants) noexcept;
    static float directCoefficientScalar(float cutoffNote, const AM_Float4& constants) noexcept;

    // ---------------------------------------------------------------------------
    // Small lane stages.

    // [audio] One-pole lag: in + (out - in) * (rise while out < in, else fall);
    // a step below kStateFloor lands on the input.
    static __m128 lag4(__m128 out, __m128 in, __m128 rise, __m128 fall) noexcept;
    static float lagScalar(float out, float in, float rise, float fall) noexcept;
    // [audio] Mixer with ring modulation: clamp((a2 + b2)(1 + (g34 - 1) rm1) +
    // (a1 + b1)(g12 + (1 - g12) rm), -10, 10).
    static __m128 multiple4(__m128 a1, __m128 b1, __m128 rm, __m128 rm1, __m128 a2, __m128 b2, __m128 g12,
                            __m128 g34) noexcept;
    static float multipleScalar(float a1, float b1, float rm, float rm1, float a2, float b2, float g12,
                                float g34) noexcept;
    // [audio] DC blocker y = x - x_prev + R y_prev.
    static __m128 dcBlock4(__m128 x, __m128& previousInput, __m128& previousOutput, __m128 coefficient) noexcept;
    static float dcBlockScalar(float x, float& previousInput, float& previousOutput, float coefficient) noexcept;

    // [audio] Lanes below kStateFloor in magnitude become 0.
    static __m128 flush4(__m128 x) noexcept;
};

// ---------------------------------------------------------------------------
// Inline vector definitions.

namespace Vindrel_OscKernelsDetail {

inline __m128 splat(float v) noexcept
{
    return _mm_set1_ps(v);
}

inline __m128 absMask() noexcept
{
    return _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
}

// Whether any lane of a ladder's resonance is not 0 (or is NaN).
inline bool resonant(__m128 r) noexcept
{
    return _mm_movemask_ps(_mm_cmpneq_ps(r, _mm_setzero_ps())) != 0;
}

// mask ? a : b
inline __m128 select(__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Each lane's two neighbouring points of its table, table[k][at[k]] in t0 and
// table[k][at[k] + 1] in t1: one 8-byte load per lane (lanes 2 and 4 into
// the upper halves of lanes 1 and 3's), then two shuffles, in place of eight
// single loads each inserted on its own. The indexes are unsigned (a clamped
// table position), so no sign extension precedes a load.
inline void tablePoints4(const float* const* table, const uint32_t* at, __m128& t0, __m128& t1) noexcept
{
    auto pair = [&](int k) { return reinterpret_cast<const __m64*>(table[k] + at[k]); };
    const __m128 first = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table[0] + at[0])));
    const __m128 third = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table[2] + at[2])));
    const __m128 low = _mm_loadh_pi(first, pair(1));    // t0[0] t1[0] t0[1] t1[1]
    const __m128 high = _mm_loadh_pi(third, pair(3));   // t0[2] t1[2] t0[3] t1[3]
    t0 = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    t1 = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
}

inline __m128 clampFinite(__m128 x, float low, float high) noexcept
{
    // maxps answers its second operand for a NaN lane: NaN becomes `low`.
    return _mm_min_ps(_mm_max_ps(x, splat(low)), splat(high));
}

inline float clampFinite(float x, float low, float high) noexcept
{
    const float raised = x > low ? x : low;   // NaN -> low, as maxps
    return raised < high ? raised : high;
}

// The saturator's numerator and denominator, coefficients of z^0 .. z^6
// (z = x^2): a rational fit of y / sqrt(1 + y^2), absolute error 4.2e-8 on
// [0, 10.5], every coefficient positive (no cancellation; Q >= 1).
inline constexpr float kSatNumerator[7] = {1.0f,          0.618006825f,   0.108840249f,   0.00819988549f,
                                           2.09932055e-4f, 1.26063082e-6f, 7.64078745e-10f};
inline constexpr float kSatDenominator[7] = {1.0f,          0.953113914f,   0.29072994f,    0.0334274657f,
                                             1.53493637e-3f, 2.00655868e-5f, 4.65663987e-8f};

// c[0] + c[1] z + ... + c[6] z^6 in Estrin's order: the pairs c[k] + c[k+1] z
// joined by z^2 (c[6] with the last), then the halves by z^4.
inline __m128 satPolynomial4(const float* c, __m128 z, __m128 z2, __m128 z4) noexcept
{
    const __m128 p0 = _mm_add_ps(splat(c[0]), _mm_mul_ps(splat(c[1]), z));
    const __m128 p2 = _mm_add_ps(splat(c[2]), _mm_mul_ps(splat(c[3]), z));
    const __m128 p4 = _mm_add_ps(splat(c[4]), _mm_mul_ps(splat(c[5]), z));
    const __m128 low = _mm_add_ps(p0, _mm_mul_ps(p2, z2));
    const __m128 high = _mm_add_ps(p4, _mm_mul_ps(splat(c[6]), z2));
    return _mm_add_ps(low, _mm_mul_ps(high, z4));
}

inline float satPolynomial(const float* c, float z, float z2, float z4) noexcept
{
    auto pair = [&](int k) { return c[k] + c[k + 1] * z; };
    const float low = pair(0) + pair(2) * z2;
    const float high = pair(4) + c[6] * z2;
    return low + high * z4;
}

// The same with each step one fused multiply-add.
[[gnu::target("fma")]] inline __m128 satPolynomialFused4(const float* c, __m128 z, __m128 z2, __m128 z4) noexcept
{
    const __m128 p0 = _mm_fmadd_ps(splat(c[1]), z, splat(c[0]));
    const __m128 p2 = _mm_fmadd_ps(splat(c[3]), z, splat(c[2]));
    const __m128 p4 = _mm_fmadd_ps(splat(c[5]), z, splat(c[4]));
    return _mm_fmadd_ps(_mm_fmadd_ps(splat(c[6]), z2, p4), z4, _mm_fmadd_ps(p2, z2, p0));
}

inline float satPolynomialFused(const float* c, float z, float z2, float z4) noexcept
{
    auto pair = [&](int k) { return std::fma(c[k + 1], z, c[k]); };
    return std::fma(std::fma(c[6], z2, pair(4)), z4, std::fma(pair(2), z2, pair(0)));
}

// x * x limited to knee^2, NaN -> the limit (as minps).
inline float satSquare(float x, float knee) noexcept
{
    const float square = x * x;
    const float limit = knee * knee;
    return square < limit ? square : limit;
}

// The same on four lanes.
inline __m128 satSquare4(__m128 x, float knee) noexcept
{
    return _mm_min_ps(_mm_mul_ps(x, x), splat(knee * knee));
}

// Eight lanes (AVX; the steady passes and the voice groups' oscillators):
// mask ? a : b, for a mask whose lanes are all ones or all zeros (a
// compare's): one blend, which reads each lane's sign bit. Written as the
// instruction itself: the compiler turns the blend intrinsic, without AVX2's
// integer compares, into a branch per lane.
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m256 select8(__m256 mask, __m256 a, __m256 b) noexcept
{
    __m256 chosen;
    asm("vblendvps %3, %2, %1, %0" : "=x"(chosen) : "x"(b), "x"(a), "x"(mask));
    return chosen;
}

// clampFinite on eight lanes.
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m256 clampFinite8(__m256 x, float low, float high) noexcept
{
    return _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(low)), _mm256_set1_ps(high));
}

// Kernels::frac4 on eight lanes, bit for bit: the rounding's floor is exact
// for every value and passes large values, infinities and NaN unchanged, as
// floor4 does; the +0 added turns its floor of -0, -0, into floor4's +0.
[[gnu::target("avx")]] [[gnu::always_inline]] inline __m256 frac8(__m256 x) noexcept
{
    const __m256 whole = _mm256_round_ps(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    return _mm256_sub_ps(x, _mm256_add_ps(whole, _mm256_setzero_ps()));
}

} // namespace Vindrel_OscKernelsDetail

inline float Vindrel_OscKernels::sinh3(float x) noexcept
{
    const float x2 = x * x;
    return x * (1.0f + x2 * (0.16489087f + 0.00985468f * x2));
}

inline __m128 Vindrel_OscKernels::sat4(__m128 x) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    // The argument and its square limited at the knee (minps and maxps
    // answer their second operand for a NaN lane: NaN -> -knee, knee^2).
    const __m128 z = satSquare4(x, kSatKnee);
    const __m128 z2 = _mm_mul_ps(z, z);
    const __m128 z4 = _mm_mul_ps(z2, z2);
    const __m128 numerator = _mm_mul_ps(clampFinite(x, -kSatKnee, kSatKnee), satPolynomial4(kSatNumerator, z, z2, z4));
    return _mm_div_ps(numerator, satPolynomial4(kSatDenominator, z, z2, z4));
}

inline float Vindrel_OscKernels::sat(float x) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const float z = satSquare(x, kSatKnee);
    const float z2 = z * z;
    const float z4 = z2 * z2;
    const float numerator = clampFinite(x, -kSatKnee, kSatKnee) * satPolynomial(kSatNumerator, z, z2, z4);
    return numerator / satPolynomial(kSatDenominator, z, z2, z4);
}

inline __m128 Vindrel_OscKernels::tan34(__m128 h) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const __m128 h2 = _mm_mul_ps(h, h);
    return _mm_mul_ps(h, _mm_add_ps(splat(1.0f), _mm_mul_ps(h2, _mm_add_ps(splat(0.333333343f),
                                                                          _mm_mul_ps(splat(0.13333334f), h2)))));
}

inline __m128 Vindrel_OscKernels::floor4(__m128 x) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const __m128 small = _mm_cmplt_ps(_mm_and_ps(x, absMask()), splat(8388608.0f));
    __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    t = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, x), splat(1.0f)));
    return select(small, t, x);
}

inline float Vindrel_OscKernels::floorExact(float x) noexcept
{
    if (!(__builtin_fabsf(x) < 8388608.0f))
        return x;
    float t = static_cast<float>(static_cast<int32_t>(x));
    if (t > x)
        t -= 1.0f;
    return t;
}

inline __m128 Vindrel_OscKernels::flush4(__m128 x) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    return _mm_and_ps(x, _mm_cmpge_ps(_mm_and_ps(x, absMask()), splat(kStateFloor)));
}

__attribute__((always_inline)) inline int Vindrel_OscKernels::nearStepLanes(const OscillatorSetup& setup, __m128 q,
                                                                           __m128 dq, __m128 a0, __m128 a,
                                                                           __m128 b) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    // A loose test: the scalar routine decides exactly and answers 0 for
    // anything outside its own, narrower, support.
    const __m128 reach = _mm_mul_ps(dq, splat(kStepReach + 1.0f));
    const __m128 widest = _mm_mul_ps(dq, splat(kStepFadeEnd + 1.0f));
    const __m128 nearRise = _mm_and_ps(_mm_cmplt_ps(q, _mm_add_ps(a0, reach)), _mm_cmplt_ps(a0, widest));
    const __m128 nearBoundary = _mm_or_ps(_mm_cmpgt_ps(q, _mm_sub_ps(splat(1.0f), reach)), _mm_cmplt_ps(q, reach));
    const __m128 nearFall = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(q, _mm_sub_ps(a, reach)), _mm_cmplt_ps(q, _mm_add_ps(b, reach))),
                                       _mm_cmplt_ps(_mm_sub_ps(b, a), widest));
    const __m128 near = _mm_and_ps(_mm_or_ps(_mm_or_ps(nearRise, nearBoundary), nearFall),
                                   _mm_cmpgt_ps(dq, _mm_setzero_ps()));
    return _mm_movemask_ps(near) & static_cast<int>(setup.bandLimitLanes);
}

__attribute__((always_inline)) inline __m128 Vindrel_OscKernels::stepResiduals4(
    const OscillatorSetup& setup, __m128 q, __m128 dq, __m128 d, __m128 w1, __m128 second, __m128 a0, __m128 a,
    __m128 b) noexcept
{
    const int lanes = nearStepLanes(setup, q, dq, a0, a, b);
    if (__builtin_expect(lanes == 0, 1))
        return _mm_setzero_ps();
    return stepResidualLanes(setup, q, dq, d, w1, second, lanes);
}

__attribute__((always_inline)) inline void Vindrel_OscKernels::oscillator4(const OscillatorSetup& setup, __m128& phase, __m128 pmSource,
                                            __m128 fmSource, __m128 fractalSource, __m128 volumeSource,
                                            __m128 pdSource, const __m128* running, __m128& raw,
                                            __m128& output) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const __m128 one = splat(1.0f);
    const __m128 zero = _mm_setzero_ps();

    const uint32_t features = setup.features;

    // Phase and frequency modulation.
    __m128 increment = _mm_load_ps(setup.increment.lane);
    __m128 readPhase;
    __m128 advance;                 // the phase's move in this sample
    if (features & kUsesPm) {
        const __m128 pm = _mm_mul_ps(pmSource, running[kPmDepth]);
        const __m128 relative = _mm_add_ps(one, _mm_mul_ps(_mm_load_ps(setup.relativeFactor.lane), pm));
        increment = _mm_mul_ps(relative, increment);
        if (features & kUsesFm)
            increment = _mm_mul_ps(increment, fastExp2x4(clampFinite(_mm_mul_ps(fmSource, running[kFmDepth]),
                                                                     -kExponentLimit, kExponentLimit)));
        advance = _mm_add_ps(increment, _mm_mul_ps(_mm_load_ps(setup.linearFactor.lane), pm));
        phase = _mm_add_ps(phase, advance);
        readPhase = _mm_add_ps(_mm_mul_ps(pm, _mm_load_ps(setup.phaseFactor.lane)), phase);
    } else {
        if (features & kUsesFm)
            increment = _mm_mul_ps(increment, fastExp2x4(clampFinite(_mm_mul_ps(fmSource, running[kFmDepth]),
                                                                     -kExponentLimit, kExponentLimit)));
        advance = increment;
        phase = _mm_add_ps(phase, increment);
        readPhase = phase;
    }
    const __m128 p = frac4(_mm_add_ps(readPhase, _mm_load_ps(setup.phaseOffset.lane)));

    // Fractal: the phase runs 2^amount times as fast, in two half cycles.
    __m128 q;
    if (features & kUsesFractal) {
        const __m128 amount = _mm_min_ps(
            _mm_max_ps(_mm_add_ps(_mm_mul_ps(fractalSource, running[kFractalDepth]), running[kFractalAmount]), zero),
            splat(kFractalLimit));
        q = _mm_mul_ps(splat(2.0f), frac4(_mm_mul_ps(p, fastExp2x4(amount))));
    } else {
        q = _mm_mul_ps(splat(2.0f), fracOfFraction4(p));
    }
    const __m128 second = _mm_cmpge_ps(q, one);
    q = _mm_sub_ps(q, _mm_and_ps(second, one));

    // Phase distortion: the coefficients of wave 2 in the second half cycle.
    auto coefficient = [&](int j) {
        const __m128 first = _mm_load_ps(setup.shape[j].lane);
        return (features & kUsesSecondWave) ? _mm_add_ps(first, _mm_and_ps(second, _mm_load_ps(setup.shapeDelta[j].lane)))
                                            : first;
    };
    __m128 d;
    __m128 a0;
    __m128 a;
    __m128 b;
    __m128 rising;
    __m128 falling;
    if (setup.steadyShape) {
        auto half = [&](const AM_Float4 OscillatorSetup::SteadyShape::*field) {
            const __m128 first = _mm_load_ps((setup.steady[0].*field).lane);
            return (features & kUsesSecondWave) ? select(second, _mm_load_ps((setup.steady[1].*field).lane), first)
                                                : first;
        };
        d = _mm_load_ps(setup.steadyD.lane);
        a0 = half(&OscillatorSetup::SteadyShape::a0);
        a = half(&OscillatorSetup::SteadyShape::a);
        b = half(&OscillatorSetup::SteadyShape::b);
        rising = _mm_mul_ps(_mm_mul_ps(half(&OscillatorSetup::SteadyShape::r5), q), half(&OscillatorSetup::SteadyShape::risingScale));
        falling = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(q, a), half(&OscillatorSetup::SteadyShape::fallingScale)), splat(0.5f));
    } else {
        const __m128 pdTotal = (features & kUsesPdSource)
                                   ? _mm_add_ps(_mm_mul_ps(pdSource, running[kPdDepth]), running[kPdAmount])
                                   : running[kPdAmount];
        const __m128 amountPd = _mm_min_ps(_mm_max_ps(pdTotal, zero), one);
        d = _mm_sub_ps(one, amountPd);
        const __m128 r12 = coefficient(12);
        const __m128 l = _mm_add_ps(_mm_sub_ps(one, r12), _mm_mul_ps(_mm_mul_ps(d, d), r12));
        a0 = _mm_mul_ps(coefficient(0), l);
        a = _mm_add_ps(_mm_mul_ps(coefficient(1), l), coefficient(2));
        b = _mm_add_ps(_mm_mul_ps(coefficient(3), l), coefficient(4));
        const __m128 dd = _mm_add_ps(_mm_mul_ps(coefficient(6), l), coefficient(7));
        rising = _mm_mul_ps(_mm_mul_ps(coefficient(5), q), reciprocal4(l));
        falling = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(q, a), reciprocal4(dd)), splat(0.5f));
    }
    __m128 w = select(_mm_cmplt_ps(q, b), falling, splat(-1.0f));
    w = select(_mm_cmplt_ps(q, a), splat(0.5f), w);
    w = select(_mm_cmplt_ps(q, a0), rising, w);

    // Linear interpolation in each lane's table.
    const __m128 index = _mm_min_ps(_mm_max_ps(_mm_mul_ps(splat(kTablePoints), frac4(w)), zero), splat(kTablePoints));
    const __m128i whole = _mm_cvttps_epi32(index);
    const __m128 fraction = _mm_sub_ps(index, _mm_cvtepi32_ps(whole));
    alignas(16) uint32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), whole);
    __m128 t0;
    __m128 t1;
    tablePoints4(setup.table, at, t0, t1);
    const __m128 v = _mm_add_ps(t0, _mm_mul_ps(_mm_sub_ps(t1, t0), fraction));

    // Windows of the fractal and of the distorted half cycle.
    __m128 w1 = one;
    if (setup.plainWindows) {
        raw = _mm_sub_ps(_mm_add_ps(v, one), one);
    } else {
        w1 = _mm_min_ps(
            _mm_add_ps(_mm_mul_ps(_mm_and_ps(_mm_sub_ps(one, _mm_mul_ps(p, _mm_load_ps(setup.window[1].lane))), absMask()),
                                  _mm_load_ps(setup.window[2].lane)),
                       _mm_load_ps(setup.window[0].lane)),
            one);
        const __m128 w2 = _mm_min_ps(
            _mm_add_ps(_mm_mul_ps(_mm_and_ps(_mm_sub_ps(one, _mm_mul_ps(q, coefficient(8))), absMask()), coefficient(10)),
                       coefficient(9)),
            one);
        raw = _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(w1, w2), _mm_add_ps(v, one)), one);
    }
    if (setup.bandLimitLanes != 0 && (features & kUsesFractal) == 0)
        raw = _mm_add_ps(raw, stepResiduals4(setup, q, _mm_add_ps(advance, advance), d, w1, second, a0, a, b));
    const __m128 levelTotal = (features & kUsesVolumeSource)
                                  ? _mm_add_ps(_mm_mul_ps(volumeSource, running[kVolumeDepth]), running[kVolume])
                                  : running[kVolume];
    const __m128 level = _mm_max_ps(levelTotal, zero);
    output = _mm_mul_ps(level, raw);
}

__attribute__((always_inline)) inline void Vindrel_OscKernels::ladder4(__m128* st, __m128 x, __m128 r, __m128 k, __m128 g,
                                                                      __m128 white, __m128 highpass,
                                                                      __m128* taps, bool bandTap) noexcept
{
    const LadderConstants constants = ladderConstants(g, r, k, highpass);
    ladderSteady4(st, x, white, constants, taps, bandTap);
}

inline Vindrel_OscKernels::LadderConstants Vindrel_OscKernels::ladderConstants(__m128 g, __m128 r, __m128 k,
                                                                               __m128 highpass) noexcept
{
    return ladderConstantsOf(g, ladderStandingTerms(r, k, highpass));
}

inline Vindrel_OscKernels::LadderStandingTerms Vindrel_OscKernels::ladderStandingTerms(__m128 r, __m128 k,
                                                                                       __m128 highpass) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const __m128 one = splat(1.0f);
    const __m128 two = splat(2.0f);
    const __m128& H = highpass;
    LadderStandingTerms t;
    t.resonance = r;
    t.inputScale = _mm_mul_ps(_mm_add_ps(one, r), k);
    t.fourResonance = _mm_mul_ps(splat(4.0f), r);
    t.highpass = H;
    t.highpassSquare = _mm_mul_ps(H, H);
    const __m128 oneLessH = _mm_sub_ps(one, H);
    t.highpassGain = _mm_mul_ps(two, oneLessH);
    t.highpassPole = _mm_sub_ps(_mm_mul_ps(two, H), one);
    t.lowpassGain = _mm_mul_ps(H, t.highpassGain);
    t.level = inverseQuarterPower4(k);
    t.bandScale = _mm_sub_ps(one, _mm_mul_ps(r, splat(0.25f)));
    return t;
}

inline Vindrel_OscKernels::LadderConstants Vindrel_OscKernels::ladderConstantsOf(__m128 g,
                                                                                 const LadderStandingTerms& t) noexcept
{
    LadderConstants c;
    ladderCoefficientTerms(g, t, c);
    ladderStandingConstants(t, c);
    return c;
}

inline void Vindrel_OscKernels::ladderStandingConstants(const LadderStandingTerms& t, LadderConstants& c) noexcept
{
    c.inputScale = t.inputScale;
    c.resonance = t.resonance;
    c.highpassGain = t.highpassGain;
    c.highpassPole = t.highpassPole;
    c.lowpassGain = t.lowpassGain;
    c.level = t.level;
    c.bandScale = t.bandScale;
}

inline void Vindrel_OscKernels::ladderCoefficientTerms(__m128 g, const LadderStandingTerms& t,
                                                       LadderConstants& c) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const __m128 one = splat(1.0f);
    const __m128 two = splat(2.0f);
    const __m128& H = t.highpass;
    c.g = g;
    c.rr = _mm_div_ps(one, _mm_add_ps(g, one));
    c.gr = _mm_mul_ps(g, c.rr);
    c.g3 = _mm_mul_ps(splat(3.0f), g);
    c.g4 = _mm_mul_ps(splat(4.0f), g);
    c.rrThird = _mm_mul_ps(c.rr, splat(0.333333343f));
    c.rrHalf = _mm_mul_ps(c.rr, splat(0.5f));
    c.uThirdScale = _mm_mul_ps(c.g4, c.rrThird);
    c.vHalfScale = _mm_mul_ps(c.g3, c.rrHalf);
    c.wScale = _mm_mul_ps(_mm_mul_ps(two, g), c.rr);
    const __m128 gr2 = _mm_mul_ps(c.gr, c.gr);
    const __m128 loop = _mm_mul_ps(_mm_mul_ps(t.fourResonance, _mm_mul_ps(gr2, gr2)), t.highpassSquare);
    // The feedback's one division, by 1 - loop, becomes a product with its
    // exactly rounded reciprocal, formed here.
    const __m128 inverse = _mm_div_ps(one, _mm_sub_ps(one, loop));
    c.s6Scale = _mm_mul_ps(H, inverse);
    c.feedbackScale = _mm_mul_ps(H, c.s6Scale);
    c.s4Scale = _mm_mul_ps(c.rr, c.feedbackScale);
    c.estimateScale = _mm_mul_ps(c.gr, c.s4Scale);
}

__attribute__((always_inline)) inline void Vindrel_OscKernels::ladderSteady4(__m128* st, __m128 x, __m128 white,
                                                                            const LadderConstants& k,
                                                                            __m128* taps, bool bandTap) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    // The ladder's chain: each sample's feedback p waits on the last stage
    // of the sample before, and each stage on the saturation of the one
    // before it, so the latency of that chain is the kernel's cost. The
    // steps on it are kept to a multiply and an add between saturations:
    // - the feedback is solved in the expanded form p = E3 gr rr B + s4 rr B
    //   - s5 B + s6 A (the estimate's last stage, the highpass and the
    //   division by 1 - loop folded into constant factors), and the highpass
    //   states are updated in the form s5' = 2(1 - H) xo + (2H - 1) s5;
    // - each stage's saturation input is formed directly from the previous
    //   saturation (u / 3 = 4g rr / 3 sat + s1 rr / 3), beside the stage
    //   output the states and taps read.
    // The same function of the inputs as the stage-by-stage form; its
    // roundings differ, far inside the sound rule.
    const __m128 two = splat(2.0f);
    const __m128& g = k.g;
    const __m128& rr = k.rr;
    const __m128& gr = k.gr;
    __m128& s1 = st[4];
    __m128& s2 = st[5];
    __m128& s3 = st[6];
    __m128& s4 = st[7];
    __m128& s5 = st[8];
    __m128& s6 = st[9];

    const __m128 input = _mm_add_ps(_mm_mul_ps(splat(0.0001f), white), _mm_mul_ps(k.inputScale, x));
    // The corrected input s - 4r sat(p), taken as a quarter for the first
    // stage. Without resonance in any lane it is s / 4 itself: the feedback
    // is not formed, so this sample's stages wait only on their own states,
    // not on the last sample's output through five saturations.
    __m128 quarter = _mm_mul_ps(input, splat(0.25f));
    if (resonant(k.resonance)) {
        __m128 estimate = _mm_add_ps(_mm_mul_ps(sat4(input), g), s1);
        estimate = _mm_add_ps(_mm_mul_ps(estimate, gr), s2);
        estimate = _mm_add_ps(_mm_mul_ps(estimate, gr), s3);
        const __m128 pFeedback =
            _mm_add_ps(_mm_sub_ps(_mm_mul_ps(estimate, k.estimateScale), _mm_mul_ps(s5, k.feedbackScale)),
                       _mm_add_ps(_mm_mul_ps(s4, k.s4Scale), _mm_mul_ps(s6, k.s6Scale)));
        quarter = _mm_sub_ps(quarter, _mm_mul_ps(k.resonance, sat4(pFeedback)));
    }
    const __m128 s = _mm_mul_ps(quarter, splat(4.0f));

    const __m128 satU = sat4(quarter);
    const __m128 u = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(k.g4, satU), s1), rr);
    const __m128 satV = sat4(_mm_add_ps(_mm_mul_ps(k.uThirdScale, satU), _mm_mul_ps(s1, k.rrThird)));
    const __m128 v = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(k.g3, satV), s2), rr);
    const __m128 satW = sat4(_mm_add_ps(_mm_mul_ps(k.vHalfScale, satV), _mm_mul_ps(s2, k.rrHalf)));
    const __m128 w = _mm_add_ps(_mm_mul_ps(k.wScale, satW), _mm_mul_ps(s3, rr));
    const __m128 xo = _mm_add_ps(_mm_mul_ps(gr, sat4(w)), _mm_mul_ps(s4, rr));
    s1 = _mm_sub_ps(_mm_mul_ps(two, u), s1);
    s2 = _mm_sub_ps(_mm_mul_ps(two, v), s2);
    s3 = _mm_sub_ps(_mm_mul_ps(two, w), s3);
    s4 = _mm_sub_ps(_mm_mul_ps(two, xo), s4);
    const __m128 s6Rest = _mm_sub_ps(_mm_mul_ps(k.highpassPole, s6), _mm_mul_ps(k.lowpassGain, s5));
    s5 = _mm_add_ps(_mm_mul_ps(k.highpassGain, xo), _mm_mul_ps(k.highpassPole, s5));
    s6 = _mm_add_ps(_mm_mul_ps(k.lowpassGain, xo), s6Rest);
    st[0] = u;
    st[1] = v;
    st[2] = w;
    st[3] = xo;

    const __m128& e = k.level;
    taps[0] = _mm_mul_ps(xo, e);
    taps[1] = bandTap ? _mm_mul_ps(k.bandScale, sat4(_mm_mul_ps(_mm_sub_ps(u, _mm_mul_ps(_mm_add_ps(s, v), splat(0.5f))), e)))
                      : _mm_setzero_ps();
    taps[2] = _mm_mul_ps(_mm_sub_ps(u, v), e);
    taps[3] = _mm_mul_ps(u, e);
    taps[4] = _mm_mul_ps(v, e);
    taps[5] = _mm_mul_ps(w, e);
}

[[gnu::target("fma")]] inline __m128 Vindrel_OscKernels::satFused4(__m128 x) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const __m128 z = satSquare4(x, kSatFusedKnee);
    const __m128 z2 = _mm_mul_ps(z, z);
    const __m128 z4 = _mm_mul_ps(z2, z2);
    const __m128 numerator =
        _mm_mul_ps(clampFinite(x, -kSatFusedKnee, kSatFusedKnee), satPolynomialFused4(kSatNumerator, z, z2, z4));
    return _mm_div_ps(numerator, satPolynomialFused4(kSatDenominator, z, z2, z4));
}

inline float Vindrel_OscKernels::satFused(float x) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const float z = satSquare(x, kSatFusedKnee);
    const float z2 = z * z;
    const float z4 = z2 * z2;
    const float numerator =
        clampFinite(x, -kSatFusedKnee, kSatFusedKnee) * satPolynomialFused(kSatNumerator, z, z2, z4);
    return numerator / satPolynomialFused(kSatDenominator, z, z2, z4);
}

[[gnu::target("fma")]] inline void Vindrel_OscKernels::ladderSteadyFused4(__m128* st, __m128 x, __m128 white,
                                                                          const LadderConstants& k,
                                                                          __m128* taps, bool bandTap) noexcept
{
    ladderSteadyFused4With(st, x, white, k, taps, bandTap, [](int) {});
}

template <class Between>
[[gnu::target("fma"), gnu::always_inline]] inline void
Vindrel_OscKernels::ladderSteadyFused4With(__m128* st, __m128 x, __m128 white, const LadderConstants& k, __m128* taps,
                                           bool bandTap, Between&& between) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    // ladderSteady4's steps, each a * b + c fused.
    const __m128 two = splat(2.0f);
    const __m128& rr = k.rr;
    const __m128& gr = k.gr;
    __m128& s1 = st[4];
    __m128& s2 = st[5];
    __m128& s3 = st[6];
    __m128& s4 = st[7];
    __m128& s5 = st[8];
    __m128& s6 = st[9];

    const __m128 input = _mm_fmadd_ps(splat(0.0001f), white, _mm_mul_ps(k.inputScale, x));
    __m128 quarter = _mm_mul_ps(input, splat(0.25f));
    if (resonant(k.resonance)) {
        __m128 estimate = _mm_fmadd_ps(satFused4(input), k.g, s1);
        estimate = _mm_fmadd_ps(estimate, gr, s2);
        estimate = _mm_fmadd_ps(estimate, gr, s3);
        const __m128 pFeedback = _mm_add_ps(_mm_fmsub_ps(estimate, k.estimateScale, _mm_mul_ps(s5, k.feedbackScale)),
                                            _mm_fmadd_ps(s4, k.s4Scale, _mm_mul_ps(s6, k.s6Scale)));
        quarter = _mm_fnmadd_ps(k.resonance, satFused4(pFeedback), quarter);
    }
    between(0);
    const __m128 s = _mm_mul_ps(quarter, splat(4.0f));

    const __m128 satU = satFused4(quarter);
    const __m128 u = _mm_mul_ps(_mm_fmadd_ps(k.g4, satU, s1), rr);
    between(1);
    const __m128 satV = satFused4(_mm_fmadd_ps(k.uThirdScale, satU, _mm_mul_ps(s1, k.rrThird)));
    const __m128 v = _mm_mul_ps(_mm_fmadd_ps(k.g3, satV, s2), rr);
    between(2);
    const __m128 satW = satFused4(_mm_fmadd_ps(k.vHalfScale, satV, _mm_mul_ps(s2, k.rrHalf)));
    const __m128 w = _mm_fmadd_ps(k.wScale, satW, _mm_mul_ps(s3, rr));
    between(3);
    const __m128 xo = _mm_fmadd_ps(gr, satFused4(w), _mm_mul_ps(s4, rr));
    s1 = _mm_fmsub_ps(two, u, s1);
    s2 = _mm_fmsub_ps(two, v, s2);
    s3 = _mm_fmsub_ps(two, w, s3);
    s4 = _mm_fmsub_ps(two, xo, s4);
    const __m128 s6Rest = _mm_fmsub_ps(k.highpassPole, s6, _mm_mul_ps(k.lowpassGain, s5));
    s5 = _mm_fmadd_ps(k.highpassGain, xo, _mm_mul_ps(k.highpassPole, s5));
    s6 = _mm_fmadd_ps(k.lowpassGain, xo, s6Rest);
    st[0] = u;
    st[1] = v;
    st[2] = w;
    st[3] = xo;

    const __m128& e = k.level;
    taps[0] = _mm_mul_ps(xo, e);
    taps[1] = bandTap ? _mm_mul_ps(k.bandScale, satFused4(_mm_mul_ps(_mm_fnmadd_ps(_mm_add_ps(s, v), splat(0.5f), u), e)))
                      : _mm_setzero_ps();
    taps[2] = _mm_mul_ps(_mm_sub_ps(u, v), e);
    taps[3] = _mm_mul_ps(u, e);
    taps[4] = _mm_mul_ps(v, e);
    taps[5] = _mm_mul_ps(w, e);
}

inline __m128 Vindrel_OscKernels::tunedCoefficient4(const float (*segments)[4], __m128 cutoffNote) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const __m128 y = _mm_mul_ps(_mm_min_ps(_mm_max_ps(cutoffNote, _mm_setzero_ps()), splat(150.0f)),
                                splat(0.166666672f));
    const __m128i whole = _mm_cvttps_epi32(y);
    const __m128 t = _mm_sub_ps(y, _mm_cvtepi32_ps(whole));
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), whole);
    __m128 k3 = _mm_load_ps(segments[at[0]]);
    __m128 k2 = _mm_load_ps(segments[at[1]]);
    __m128 k1 = _mm_load_ps(segments[at[2]]);
    __m128 k0 = _mm_load_ps(segments[at[3]]);
    _MM_TRANSPOSE4_PS(k3, k2, k1, k0);
    return _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(k3, t), k2), t), k1), t), k0);
}

inline __m128 Vindrel_OscKernels::directCoefficient4(__m128 cutoffNote, const AM_Float4& c) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const __m128 exponent =
        clampFinite(_mm_mul_ps(_mm_sub_ps(cutoffNote, splat(c.lane[0])), splat(c.lane[1])), -kExponentLimit,
                    kExponentLimit);
    const __m128 h = _mm_mul_ps(splat(0.5f), _mm_min_ps(_mm_mul_ps(fastExp2x4(exponent), splat(c.lane[2])),
                                                        splat(c.lane[3])));
    return tan34(h);
}

inline __m128 Vindrel_OscKernels::lag4(__m128 out, __m128 in, __m128 rise, __m128 fall) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const __m128 coefficient = select(_mm_cmplt_ps(out, in), rise, fall);
    return _mm_add_ps(in, flush4(_mm_mul_ps(_mm_sub_ps(out, in), coefficient)));
}

inline __m128 Vindrel_OscKernels::multiple4(__m128 a1, __m128 b1, __m128 rm, __m128 rm1, __m128 a2, __m128 b2,
                                            __m128 g12, __m128 g34) noexcept
{
    using namespace Vindrel_OscKernelsDetail;
    const __m128 one = splat(1.0f);
    const __m128 mix34 = _mm_mul_ps(_mm_add_ps(a2, b2), _mm_add_ps(one, _mm_mul_ps(_mm_sub_ps(g34, one), rm1)));
    const __m128 mix12 = _mm_mul_ps(_mm_add_ps(a1, b1), _mm_add_ps(g12, _mm_mul_ps(_mm_sub_ps(one, g12), rm)));
    return _mm_min_ps(_mm_max_ps(_mm_add_ps(mix34, mix12), splat(-10.0f)), splat(10.0f));
}

inline __m128 Vindrel_OscKernels::dcBlock4(__m128 x, __m128& previousInput, __m128& previousOutput,
                                           __m128 coefficient) noexcept
{
    const __m128 y = _mm_add_ps(_mm_sub_ps(x, previousInput), _mm_mul_ps(coefficient, previousOutput));
    previousInput = x;
    previousOutput = y;
    return y;
}
