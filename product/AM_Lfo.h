#pragma once
// AM_Lfo: the low-frequency oscillator of the voice circuit ("LFO1: LFO1").
// It writes its waveforms into control-bus rows, one value per 4 samples, and
// drives a gate output (messages 80 gate on, 81 gate off) that envelopes use as
// a trigger source.
//
// Design note:
// - Layouts, fixed at construction: one output (the Waveform shape) or four
//   (triangle, square, random, sine split at Symmetry); the basic 7-parameter
//   set or the extended 13-parameter set (Delay fade-in, depth and frequency
//   modulation, Rate, the four restart modes). The product uses the extended
//   four-output layout and the routine processFourOutputs.
// - Records: the global record (AM_LfoGlobalRecord) holds the parameter values
//   and the configuration that initData copies in; a routine reads the global
//   record handed with its call (possibly a per-voice modulated copy), the
//   gate handling reads the module's own. One AM_LfoVoiceRecord per voice holds
//   the running state.
// - Restart modes (extended set): sync (the phase follows the song position),
//   gate (every gate-on restarts at phase 0), single (one LFO in voice 0's
//   record serves all voices; it restarts at the first gate-on after message
//   82), random (restart at a random phase). Basic set: the value counts bars.
// - Fade-in (extended set): after a restart the level waits delayTimeScale x
//   Delay, then rises by a fixed amount per control step (the amount of a full
//   64-sample sub-block), so neither the wait nor the fade time depends on how
//   the host splits its blocks (LevelRamp in AM_Lfo_Process.cpp).
// - Gate output: processFourOutputs sets it from the cycle's part (on in the
//   first Symmetry percent); the one-output routines send 80 at the wrap and 81
//   at half cycle. A gate-on event that follows a rise of the output within a
//   few chunks counts as coinciding with it (kSyncRiseWindowChunks,
//   kSingleRiseWindowChunks).
// - Threads: construction, setters and parameter queries [main]; routines,
//   gate events and messages 80 to 83 [audio]. Nothing is locked, nothing is
//   allocated on the audio thread. The parameter tables are process-wide and
//   built once; everything written while rendering lives in the instance
//   (module members, records, the owner's instance random generator).

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_Random.h"

#include <cstddef>
#include <cstdint>

// The LFO's global record: 20 words. Type-0 parameters are ints, the others floats.
struct AM_LfoGlobalRecord {
    int32_t sync;            // 0 "Sync": -3..23 (-3 "0.1s", -2 "1s", -1 "10s", then the divisions)
    int32_t restartMode;     // 1 "Trig"
    int32_t waveform;        // 2 "Wave": 0..7 (one-output layout)
    float symmetry;          // 3 "Sym": 0..100 (four-output layout)
    float phaseOffset;       // 4 "Phse": 0..100
    int32_t outputRow;       // 5 first control-bus row (initData)
    int32_t polarity;        // 6 "Polar": 0 bipolar, 1 positive
    int32_t unused;          // 7
    uint8_t extended;        // 8 extended parameter set (initData)
    uint8_t fourOutputs;     //   four-output layout (initData)
    uint8_t spare[2];
    float delay;             // 9 "Dly": 0..100
    float depthModDepth;     // 10 "DMD1": 0..100
    int32_t depthModSource;  // 11 "DMS1": control-bus row
    float rate;              // 12 "Rate": -5..5 (octaves)
    float freqModDepth;      // 13 "FMD1": -5..5
    int32_t freqModSource;   // 14 "FMS1": control-bus row
    int32_t fadeCurve;       // 15 0 linear, 1 squared, other no fade (initData)
    float fadeTimeScale;     // 16 (initData)
    float delayTimeScale;    // 17 seconds of wait at Delay 100 (initData)
    int32_t fadeTimeLinear;  // 18 (initData)
    float swing;             // 19 "Swing": 0..100
};
static_assert(sizeof(AM_LfoGlobalRecord) == 80, "the LFO's global record is 20 words");

// The running state of one voice (in single mode voice 0's record is the shared LFO).
struct AM_LfoVoiceRecord {
    static constexpr int kRows = 4;
    static constexpr int kRowValues = 16;

    double phase;              // 0..2 in the four-output routine (a cycle pair), 0..1 in the others
    float fadeLevel;           // 0..1
    uint32_t age;              // chunks processed since the last restart
    int32_t barCount;          // bars counted towards a bar restart (basic set)
    float previousValue;       // block-rate routine: value at the end of the previous call
    float smoothBand;          // block-rate routine: the two smoother states
    float smoothLow;
    float random[4];           // r0 current, r1 next, r2 and r3 ahead; each in [-1, 1)
    int32_t randomHalf;        // half cycle in which the random shapes last drew
    int32_t syncPending;       // 1: the next call recomputes the phase from the song position
    double previousPosition;   // cycle position of the previous step
    float outputs[4];          // four-output routine: triangle, square, random, sine
    float sharedRows[kRows][kRowValues]; // single mode: the shared LFO's rows of the sub-block
    double swingSplit;         // latched length of the first cycle of the pair; <= 0 when not latched
    float symmetryLatch;       // symmetry held for the rest of the cycle; -1 when not held
    uint8_t gateState;         // the gate output of this voice (single mode: of all voices)
};
static_assert(sizeof(AM_LfoVoiceRecord) <= 384, "the LFO's voice record fits its 384 bytes");

class AM_Lfo : public AM_AudioObject {
public:
    static constexpr int kVoiceDataBytes = 384;
    static constexpr int kGlobalDataBytes = 80;
    static constexpr int kBasicParameterCount = 7;
    static constexpr int kExtendedParameterCount = 13;
    static constexpr double kMaxIncrement = 0.1;   // cycles per control step (per call in the block-rate routine)
    static constexpr float kMaxRateOctaves = 64.0f; // rate exponents are held within +-64
    static constexpr int64_t kNoGateRise = -1;
    // A gate-on less than this many chunks after the gate output rose counts as
    // coinciding with the rise: sync mode reports the gate on (up to 59 chunks
    // back), single mode re-broadcasts gate on (up to 7 chunks back).
    static constexpr int64_t kSyncRiseWindowChunks = 60;
    static constexpr int64_t kSingleRiseWindowChunks = 8;
    // Control steps of a full 64-sample sub-block: the call size at which the
    // fade-in takes its nominal time.
    static constexpr int kReferenceStepsPerCall = 16;

    // [main] name: "<id>: <label>". The switches choose the layout (see the design
    // note); the product builds "LFO1: LFO1" with both on. Sets 13 (or 7)
    // parameters, 4 (or 1) modulation outputs and rows, no channels, gate-chain
    // member.
    AM_Lfo(AM_AudioOwner* owner, const char* name, bool extendedParameters = true, bool fourOutputs = true);

    int getVoiceDataSize() override { return kVoiceDataBytes; }
    int getDataSize() override { return kGlobalDataBytes; }

    // [main] The layout's definition of parameter `index` (adjusted defaults, see
    // the source) in a buffer of the module, valid until the next call; null
    // outside the table.
    const ParamDef* getParameterInfo(int index) override;
    // [any] Value names of Sync, Trig, Wave (one-output layout) and Polar.
    int getParameterOptions(int index, const FixedString32** names) override;
    // [any] Address of the parameter's word in the global record (VMet: the meter);
    // null above 12 or before the data is assigned.
    void* getParameterValuePointer(int index) override;
    // [main, audio] processFourOutputs in the four-output layout, otherwise by process mode.
    AM_ProcessRoutine getProcessRoutine(EngineData* engine) override;
    // [audio] The four-output layout takes a run in one call while the rows
    // it reads stand and give every chunk the same rate and depth, its phase
    // stays within the cycle pair (whose end draws random values), its gate
    // output keeps its state at every chunk's end, and no restart is due
    // (a bar restart of the basic set, the shared LFO's); the other layouts
    // take runs chunk by chunk.
    bool takesRunNow(const CircuitChainEntry& call, const EngineData& engine, int chunks, uint64_t standing,
                     int startChunk) const override;
    // [audio, main] Every voice: phase 0, bar count 0, two fresh random values, gate
    // off, no symmetry held.
    void resetState() override;
    void clearRunningState() override;
    // [main] Source names "<id> Tri/Sqr/Rnd/Sine" (four outputs) or the label;
    // kind 0xa0003, the first source of the extended set 0x8a0003.
    void describeModSource(int index, AM_ModOutputInfo* info) override;
    // [main] Copies the output row and the configuration into the global record.
    void initData(EngineData* engine) override;
    // [audio] 82 arms the single-mode restart, 83 is ignored, the rest goes to the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    // [audio] Gate events of the voice circuit: kinds 1 (gate on) and 3 (legato
    // re-gate) restart the voice's LFO as the restart mode says; others are ignored.
    void processGateEvent(int* voice, int* kind, float* value, float* value2, EngineData* engine) override;

    // [audio] Sets the gate output of a voice (voice 0's in single mode):
    // broadcasts 80 (state on) or 81 when the state changes or when forced;
    // an unforced rise records the chunk count. Called by the gate handling and
    // processFourOutputs.
    void setGateOutput(bool state, int voice, bool force);
    // [any] True in restart mode "single" (of the module's own global record).
    bool isSharedInstance() const;

    // [main] Configuration, before the framework assigns the data (initData copies it).
    void setProcessMode(int32_t mode) { processMode = mode; }
    void setFadeCurve(int32_t curve) { fadeCurve = curve; }
    void setSquareStartsHigh(bool high) { squareStartsHigh = high; }
    void setFadeTimeScale(float scale) { fadeTimeScale = scale; }
    void setDelayTimeScale(float seconds) { delayTimeScale = seconds; }
    void setFadeTimeLinear(float linear) { fadeTimeLinear = linear; }
    void setFreeGateRestart(int32_t on) { freeGateRestart = on != 0; }

    // [audio] The four process routines (see AM_Lfo_Process.cpp).
    static void processFourOutputs(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);
    static void processPerStep(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);
    static void processFourStep(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);
    static void processBlockRate(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);

    // [any] Cycles per control step for a Sync index and a rate exponent (octaves,
    // held within +-kMaxRateOctaves, NaN as 0): the beat or seconds rate times
    // fastExp2(rateExponent), times `scale` steps, clamped to [0, kMaxIncrement].
    static double cycleIncrement(int sync, float rateExponent, double secondsPerSample, double tempo,
                                 double scale = 1.0) noexcept;
    // [any] The one-output shapes 0..5 of processFourStep for `count` groups of four
    // positions: the first group at start + d * 1..4, each next 4 * d further,
    // wrapped into [0, 1). Four-lane SSE path and its scalar reference.
    static void fourStepValues(float start, float increment, int groups, int waveform, bool positive,
                               float* values) noexcept;
    static void fourStepValuesScalar(float start, float increment, int groups, int waveform, bool positive,
                                     float* values) noexcept;

    // [any] State for tests and meters.
    AM_LfoVoiceRecord* voiceRecord(int voice) const
    {
        if (voiceData == nullptr || voice < 0 || voice >= replicationCount)
            return nullptr;
        const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(replicationStride) & ~std::ptrdiff_t{3};
        return reinterpret_cast<AM_LfoVoiceRecord*>(voiceData + voice * step);
    }
    AM_LfoGlobalRecord* ownGlobalRecord() const { return reinterpret_cast<AM_LfoGlobalRecord*>(globalData); }
    float getMeterValue() const { return meterValue; }
    int64_t getLastGateRise() const { return lastGateRise; }
    int32_t getPendingRestartVoice() const { return pendingRestartVoice; }
    bool isRestartArmed() const { return restartArmed != 0; }
    float getSmoothingCoefficient() const { return smoothingCoefficient; }
    bool hasExtendedParameters() const { return extendedParameters; }
    bool hasFourOutputs() const { return fourOutputs; }

private:
    struct CallSetup;
    class LevelRamp;
    struct FourOutputRun;
    struct PlainRun;

    // [audio] processFourOutputs' steps: one step of the general loop, and
    // the call's steps at once while they stay within one part of a cycle.
    void fourOutputStep(FourOutputRun& run, const CallSetup& call, const LevelRamp& level,
                        const AM_LfoGlobalRecord& g, int step);
    void plainFourOutputSteps(PlainRun& run, const CallSetup& call, const LevelRamp& level,
                              const double* positions, float* outputs);
    // [audio] processFourOutputs once its call is open; kCount: the call's
    // chunk count when the caller knows it (its loops unrolled), else 0.
    template <int kCount>
    void renderFourOutputs(CallSetup& call, EngineData* engine);
    // [audio] processFourOutputs for a call of other than one chunk (rare).
    [[gnu::noinline]] static void processAnyCount(int* startChunk, int* chunkCount, CircuitChainEntry* entry,
                                                  EngineData* engine);

    // [audio] The preamble of every routine; false when the call is done (a
    // copy of the shared rows, or an invalid call).
    bool beginCall(int start, int count, CircuitChainEntry* entry, EngineData* engine, bool blockRate,
                   CallSetup& call);
    // [audio] Single mode: the rows of the call that another voice computed.
    static void copySharedRows(const AM_LfoVoiceRecord& shared, float* firstRow, int rowCount, int start, int count);
    // [audio] beginCall's steps: the shared LFO's restart for the voice that
    // asked, and the phase a pending sync takes from the song position.
    void restartShared(AM_LfoVoiceRecord& voice);
    // (resyncToSong answers the phase it set.)
    double resyncToSong(AM_LfoVoiceRecord& voice, double increment, const EngineData& engine, double scale) const;
    double songPhase(const EngineData& engine, double increment, double scale) const;
    static void keepSharedRows(AM_LfoVoiceRecord& shared, const float* firstRow, int rowCount, int start,
                               int count);
    // [audio] The opening of a routine: the entry's module with its call
    // begun; none for an incomplete entry or when beginCall is done.
    static AM_Lfo* openCall(const int* startChunk, const int* chunkCount, CircuitChainEntry* entry,
                            EngineData* engine, bool blockRate, CallSetup& call);
    // [audio] The close of every routine: single mode keeps the call's rows
    // for the other voices.
    void closeCall(AM_LfoVoiceRecord& voice, const CallSetup& call);
    // [audio] The close of processPerStep and processFourStep: the gates, the
    // meter's value (the last one written), then closeCall.
    void closeOneOutput(const CallSetup& call, double startPosition, double endPosition, double lastPosition,
                        float written, EngineData* engine);
    // [audio] Gate messages of processPerStep and processFourStep.
    void oneOutputGates(const CallSetup& call, double startPosition, double endPosition, double lastPosition,
                        EngineData* engine);
    // [audio] The one-output shape at u in [0, 1) in double (processPerStep)
    // and float (processBlockRate); the random shapes step the voice's values.
    double perStepShape(AM_LfoVoiceRecord& voice, int waveform, double position);
    float blockRateShape(AM_LfoVoiceRecord& voice, int waveform, float position);
    template <typename T>
    T shapeAt(AM_LfoVoiceRecord& voice, int waveform, T position);
    void stepRandomHalf(AM_LfoVoiceRecord& voice, bool secondHalf);

    // [audio] setGateOutput unforced, the unchanged state answered in place.
    void followGateOutput(bool state, int voice);
    // [audio] A voice's restart at a gate-on (phase 0, fresh random values, fade from 0).
    void restartVoice(AM_LfoVoiceRecord& voice);
    // [audio] The gate output rose less than `chunks` chunks before the engine's current sub-block.
    bool gateRoseWithin(const EngineData* engine, int64_t chunks) const;
    AM_InstanceRandom& random();
    float drawUnit();
    float drawBipolar();

    // [audio] cycleIncrement, kept while its inputs stand (the voices of a
    // call share them unless a frequency modulation moves one).
    // kScaled: at a scale of the block-rate routine's (the per-step routines' is 1).
    template <bool kScaled>
    double keptCycleIncrement(int sync, float rateExponent, const EngineData& engine, double scale);
    struct KeptIncrement {
        int32_t sync = 0;
        uint32_t exponentBits = 0;
        double secondsPerSample = -1.0;  // no engine has it: nothing kept
        double tempo = 0.0;
        double scale = 0.0;
        double increment = 0.0;

        // Whether the inputs are the kept ones, bit for bit (equal bits give
        // the same increment), in one test; the scale is one of them where
        // it varies (kScaled).
        template <bool kScaled>
        bool holds(int32_t s, float exponent, const EngineData& engine, double sc) const;
    };
    KeptIncrement keptIncrement;       // at scale 1
    KeptIncrement keptBlockIncrement;  // the block-rate routine's
    // [audio] The four-output routine's pair split (pair, split and their
    // reciprocals) by the swing's and the latched split's bits, and the
    // symmetry's reciprocals by its bits: the voices of a call mostly share them.
    struct KeptShape {
        uint32_t swingBits = 0;
        uint64_t latchedBits = 0;
        double split[4] = {};
        bool splitKept = false;
        uint32_t symmetryBits = 0;
        double symmetryInverse = 0.0;
        double fallInverse = 0.0;
        bool symmetryKept = false;
    };
    KeptShape keptShape;
    // The kept split of the pair for `g` and a record's latched split.
    const double* keptSwingSplit(const AM_LfoGlobalRecord& g, double recordSplit);
    // [audio] The four-output routine's plain steps of a run (see
    // plainPositions in AM_Lfo_Process.cpp) by the bits of all they depend
    // on: the voice circuit asks a voice twice whether it takes a run
    // (takesRunNow) and then hands it the run, and the three walk the same
    // steps. One per voice index (a slot only makes a hit likely: the inputs
    // alone decide).
    struct KeptSteps {
        static constexpr int kSlots = 16;
        uint64_t phaseBits = 0;
        uint64_t incrementBits = 0;
        uint64_t offsetBits = 0;
        uint64_t previousBits = 0;
        uint64_t pairBits = 0;
        uint64_t latchedBits = 0;
        int32_t steps = 0;           // 0: nothing kept
        bool plain = false;          // the answer; the rest holds only where it is yes
        double phase = 0.0;          // after the steps
        double previous = 0.0;
        double latched = 0.0;
        double positions[AM_LfoVoiceRecord::kRowValues] = {};

        // plainPositions: the kept outcome where every input's bits are the
        // kept ones, else walked into this slot; the positions are the slot's.
        template <typename Swing>
        bool walk(double& phaseInOut, double increment, double offset, double& previousInOut, Swing& swing,
                  int stepCount);
    };
    mutable KeptSteps keptSteps[KeptSteps::kSlots];

    float meterValue = 0.0f;
    int64_t lastGateRise = kNoGateRise;
    int32_t pendingRestartVoice = -1;
    int64_t sharedComputedUntil = 0;
    int32_t restartArmed = 0;
    float smoothingCoefficient = 0.0f;
    bool squareStartsHigh = false;
    bool freeGateRestart = false;
    bool extendedParameters = true;
    bool fourOutputs = true;
    int32_t processMode = 0;
    int32_t fadeCurve = 0;
    float fadeTimeLinear = 0.0f;
    float fadeTimeScale = 1.0f;
    float delayTimeScale = 0.0f;
    ParamDef definition{};
    AM_InstanceRandom ownRandom;  // only without an owner
};
