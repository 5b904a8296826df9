#pragma once
// Lumo_Delay: the instrument's master delay, "Delay1: Delay" in the main
// circuit, run once per sub-block on the instrument's stereo output.
//
// Design note:
// - Signal path: input pair -> two-branch allpass interpolator to twice the
//   sample rate -> one mono line (262,144 line frames) fed by the sum of both
//   channels and the centre tap's feedback through a one-pole low-pass and a
//   one-pole high-pass -> left, centre and right taps, set in sixteenth notes
//   of the host tempo and slowly modulated by a "Wow" oscillator, each read
//   by a four-point cubic -> mix with the dry signal -> 2:1 half-band
//   decimator back to the sample rate.
// - Rates: the echoes sound the same at every sample rate. The wow's depth is
//   a time (its line frames given at 48 kHz), the taps glide in double
//   precision, the cubic read loses almost nothing below 16 kHz at any rate,
//   and the low-pass fade above LP 75 is the one heard at 48 kHz. At 48 kHz
//   the coefficients are those of the one-rate recipe.
// - Data: parameters live in the 12-float global record (11 values, one
//   spare); the running state in the voice record (Lumo_DelayVoice). The line
//   memory is one module block that initData obtains for the first voice
//   record; a record without it (a further channel copy) passes the dry
//   signal only.
// - States: initData and resetState() set the reset flag; the next process call
//   clears the interpolator, decimator, line and filters and puts the taps at
//   their targets (the wow phase carries on). initData clears the line on the
//   main thread, and a reset clears it only if a call has written anything
//   but +0 into it since (the module keeps that for the line all its voice
//   records share). Later calls glide each tap
//   linearly to its new target over the call. A call with the side level at
//   0 leaves the side taps' targets pending (DeferredSides) for the next
//   call that hears them, a silent skip or a reset.
// - Denormals: the value written into the line is flushed to zero below
//   kStateFloor every line frame, and the filter and interpolator memories at
//   the end of every call, so a fading tail never runs on subnormal numbers
//   when the host leaves flush-to-zero off.
// - Silence: while the input is all zeros and every value in the line is
//   below kQuietLevel, a call writes zeros and only steps the wow phase, the
//   taps and the write position as the full call would; the next non-zero
//   input runs the full call again on the (silent) line.
// - Threads: constructor, table and initData [main]; processDelay and reset()
//   [audio] (resetState() may also come from [main] while processing is stopped).
//   No locks, no allocation in processDelay.

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "product/AM_HalfBandResampler.h"

#include <cstdint>

// One delay line over a power-of-two block of floats.
struct Lumo_DelayLine {
    float* data = nullptr;
    int32_t lastIndex = 0;   // size - 1
    int32_t size = 0;
    int32_t mask = 0;        // size - 1; every index is reduced with it
    int32_t writeIndex = 0;  // next frame to write; the newest sample is at writeIndex - 1
};

// The filter settings of the last call and the LP, HP, rate and inverse rate they came from.
struct Lumo_DelayFilterMemo {
    float key[4];
    float settings[5];  // low-pass Hz and coefficient, high-pass Hz, gain and feedback
    int32_t valid;
};

// The delay's voice record (at most Lumo_Delay::kVoiceDataBytes).
struct alignas(16) Lumo_DelayVoice {
    static constexpr int kWorkVectors = 128;

    // Two line frames per vector: left, right, left, right.
    AM_Float4 work[kWorkVectors];
    // Interpolator memories: stage-1 previous input, stage-1 previous output, stage-2 previous output.
    AM_Float4 interpolator[3];
    HalfBandState decimator;
    float* lineMemory;
    Lumo_DelayLine line;
    int32_t resetFlag;
    float position[3];       // left, centre, right tap, in line frames
    float wowPhase;          // [0, 1)
    float filter[4];         // spare, low-pass output, high-pass previous input, high-pass previous output
    // Line frames written in a row below kQuietLevel (capped at the line size):
    // once the whole line is that quiet and the input is silent, a call is skipped.
    int32_t quietLineFrames;
    Lumo_DelayFilterMemo filterMemo;
    // A call that does not hear the side taps (side level 0) keeps the pieces
    // of their targets here instead of working them out (two sines): while
    // pending, the left and right taps stand at these targets, not at
    // position[0] and position[2], until a call that needs them settles them.
    // (A call's glide of 32 line frames ends on its target exactly.)
    struct DeferredSides {
        float frames[2];  // left and right delay, line frames
        float depth;      // the wow's depth
        float phase;      // the wow phase the targets are taken at
        int32_t pending;
    } deferredSides;
};

class Lumo_Delay : public AM_AudioObject {
public:
    enum Parameter : int {
        kLeftDelay = 0,
        kCenterDelay,
        kRightDelay,
        kSideVolume,
        kCenterVolume,
        kFeedback,
        kHighPass,
        kLowPass,
        kDry,
        kWow,
        kDiffuse,
        kParameterCount
    };
    enum Tap : int { kLeftTap = 0, kCenterTap = 1, kRightTap = 2 };

    static constexpr int kVoiceDataBytes = 3328;
    static constexpr int kGlobalDataBytes = 48;
    static constexpr int kLineFrames = 262144;
    static constexpr float kMaxTapPosition = 262143.0f;
    static constexpr uint32_t kParameterFlags = AM_ParamFlagsKnob; // fine steps, smoothed, automatable, learnable
    static constexpr int32_t kDiffuseRevision = 1700;
    static constexpr float kStateFloor = 1.0e-20f;
    static constexpr float kQuietLevel = 1.0e-6f;      // -120 dBFS: a line below it is silent
    static constexpr float kMixLevel = 0.7071f;        // the float nearest 0.7071, not 1/sqrt(2)

    // Everything a call derives from the parameters, the rate and the tempo.
    struct CallSettings {
        float sideLevel;
        float centerLevel;
        float feedback;
        float dryLevel;
        float framesPerSixteenth;   // line frames
        float wowPhase;             // advanced by this call
        float target[3];            // tap positions, line frames, in [1, kMaxTapPosition]
        float lowPassHz;
        float lowPassCoefficient;   // g of lp = u + g (lp - u); 0 = open; above LP 75 the 48 kHz fade's loss
        float highPassHz;           // limited to [10, 8000]
        float highPassGain;         // a = 2fs / (2fs + wH)
        float highPassFeedback;     // d = (2fs - wH) / (2fs + wH)
        float wowDepth;             // line frames per unit of the wow's sines, before the taps' 150 and 115
        float sideFrames[2];        // left and right delay, line frames, before the wow
    };

    // [main] "Delay1: Delay" unless named otherwise: 11 parameters, two channels,
    // flags 0x1000010 (its own "Active" switch, one entry per channel pair).
    explicit Lumo_Delay(AM_AudioOwner* owner, const char* name = "Delay1: Delay");

    int getVoiceDataSize() override { return kVoiceDataBytes; }
    int getDataSize() override { return kGlobalDataBytes; }
    // [any] Row i of the static table (built once, thread-safe); null outside 0..10.
    const ParamDef* getParameterInfo(int index) override;
    // [any] Float i of the global record; null outside 0..10 or before assignData.
    void* getParameterValuePointer(int index) override;
    // [main] The circuit's routine: processDelay.
    AM_ProcessRoutine getProcessRoutine(EngineData* engine) override;
    // [audio, main] Marks every voice record for a clean start at the next call.
    void resetState() override;
    void clearRunningState() override;
    // [audio] A line that has not stayed below kQuietLevel over its whole
    // length (the count the silent skip keeps) may still echo.
    bool holdsSound() override;
    // [main] Obtains the line memory for the first voice record and marks it for reset.
    void initData(EngineData* engine) override;

    // [audio] The process routine: 16 * count frames from frame 16 * first of
    // the entry's input pair into its output pair (the same pair is allowed).
    static void processDelay(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);
    // [audio] One chunk (0 to 3) of processDelay.
    static void processChunk(int chunk, CircuitChainEntry* entry, EngineData* engine);

    // [any] The values one call of lineFrames line frames derives from the
    // 11 parameter values, the engine rate and the tempo; wowPhase is the phase
    // before the call. Without withFilters the five filter values stay 0;
    // without withQuietSides the side taps' targets stay 0 where the side
    // level is 0 (sideFrames and wowDepth hold their pieces).
    static CallSettings computeSettings(const float* values, float sampleRate, float inverseSampleRate,
                                        double tempoBpm, float wowPhase, int lineFrames,
                                        bool withFilters = true, bool withQuietSides = true) noexcept;

    // [any] The static parameter table (11 rows).
    static const ParamDef* parameterTable() noexcept;

private:
    // [audio] The chunks of a call as processChunk renders them one by one,
    // with their common checks made once; false (nothing done) where a chunk
    // may reset, skip a silent line or renew the filters' settings.
    static bool processRun(int first, int count, CircuitChainEntry* entry, EngineData* engine);

    // [main: initData; audio] Whether every frame of the line memory is +0.
    bool lineClear = false;
};
