#pragma once
// Vindrel_Osc: the voice oscillator module ("PhsIV: Drumkrake"), a per-voice
// member of the voice circuit. It carries the instrument's voice engine: it
// owns the parameter block Vindrel_OscParams, which holds its own 37 routing
// parameters and the values of its parameter clients (the two oscillator
// faces Vindrel_ModOsc, the filter, the multiples, the lag and the step
// sequencer), hands the voice circuit the voice render routine, offers the
// 75-entry signal source list to its clients and builds the sample-rate
// dependent filter tuning spline.
//
// Design note:
// - Tuning states: untuned (the sample rate is 0: renderVoiceDirect, the
//   parameter block's directMode 1) -> tuned for (rate, quality) (the tuned
//   routine; the spline of filterTuning built for max(rate, 36000 Hz) at two
//   or four times the rate). Every change of the rate seen by
//   getProcessRoutine or resetState() rebuilds the spline; a reset that finds the
//   module untuned at a known rate, or a rebuilt spline, asks the circuits
//   (message 16) to fetch the routine again, so the routine always matches
//   the rate.
// - Instance isolation: the filter calibration, the last note, cutoff and
//   coefficient that a FiltPr capture stores and the white-noise generator
//   word are members of the instance, so one instance never changes another's
//   sound. The cosine table is computed once per process and never written
//   afterwards. The shared random generator keeps its one sequence.
// - Silent focus voice: while the voice circuit marks a call kSilentFocus (a
//   silent focus voice no view watches), the render keeps what a later note,
//   the display and read CV outputs take from it (phases of lanes whose reset
//   mode keeps or shares them, the noise word, pink rows that a selector
//   reads, sequencer, mip-level increment, recorded filter state) with the
//   full render's operations, and skips the waveform, filters, decimation and
//   output. A kept value read from a source it does not keep (noise,
//   oscillators, filters, lags, modifiers) renders the call in full.
// - Threads: construction, tables, value pointers and parameterChanged run on
//   the thread that builds the instance or applies parameters [main];
//   getProcessRoutine, reset, setSampleRate, the gates and queryValue where the
//   circuits call them ([main] while building, [audio] when the rate changes or
//   a note starts). The capture values and the calibration are read and
//   written whole through atomic references, because FiltPr is applied on the
//   main thread while the render routine records on the audio thread.
// - Steady scratch: every voice's steady oscillator calls work in one block
//   of the instance (steadyScratch, made with the instance), which each
//   voice state points to. The instance's voices are rendered only inside
//   its audio manager's block routine (one block at a time, on the host's
//   audio thread), and the voice circuit runs them one after another there
//   (a pair or a group in one call on the same thread, one voice's steady
//   call after the other's), so no two calls ever use the block at once.
//   The pointer is set wherever the voice states are laid out or cleared
//   (initData, voiceDataReplicated, clearRunningState); nothing in the block
//   outlives a call.
// - Source selectors: the render routine reads the block's selector words
//   whole (the parameter manager writes them on either thread) and never
//   writes them. A word naming a source this product does not offer plays as
//   "none" from the routine's own copy, and the routine asks the main thread
//   (the owner's deferred work) to set that parameter to "none", so the
//   editor, the host and a saved state see what plays.

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "AudioModulesFrame/AM_StorageWrites.h"
#include "product/AM_HalfBandResampler.h"
#include "product/Vindrel_OscKernels.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// The parameter block of the voice oscillator module (its global data). One
// value per lane ("[4]") where the clients have instances; lane i belongs to
// the client with instance i. Discrete values are signed 32-bit integers,
// continuous ones 32-bit floats. Written by the parameter manager through
// the value pointers, read by the render routine on the audio thread.
struct Vindrel_OscParams {
    static constexpr int kLanes = 4;
    static constexpr int kTuningSegments = 90;
    static constexpr int kSelectorWords = 82;

    // Oscillator values (Vindrel_ModOsc), first part.
    int32_t tuneMode[kLanes];        // TMode
    float tune[kLanes];              // Tune
    int32_t fineType[kLanes];        // FineTy
    float fine[kLanes];              // Fine
    float phase[kLanes];             // Phase
    int32_t phaseReset[kLanes];      // Reset
    // Tap-map choice of each lane: the routing parameters Map1..Map4.
    int32_t tapMap[kLanes];
    // Oscillator values, second part.
    float pmDepth[kLanes];           // PMDpt
    int32_t pmResolution[kLanes];    // PMRes
    float fmDepth[kLanes];           // FMDpt
    int32_t fmResolution[kLanes];    // FMRes
    float volume[kLanes];            // Vol
    float volumeModDepth[kLanes];    // VMDpt
    int32_t pdWave1[kLanes];         // PDWv1
    int32_t pdWave2[kLanes];         // PDWv2
    float pdValue[kLanes];           // PDVal
    float pdDepth[kLanes];           // PDDpt
    int32_t fractalType[kLanes];     // FType
    float fractalValue[kLanes];      // FVal
    float fractalDepth[kLanes];      // FDpt
    // Lag times (Vindrel_Lag), instance-major: {Attack, Release} per instance.
    float lagTimes[2][2];
    // Multiple gains (Vindrel_Multiple).
    float gain12[kLanes];
    float gain34[kLanes];
    // Filter values (Vindrel_Filter).
    float filterInputGain[kLanes];   // FMDpt ("InputGain", dB)
    float cutoff[kLanes];            // Cutoff
    float filterFmDepth1[kLanes];    // FMDpt1
    float filterFmDepth2[kLanes];    // FMDpt2
    float keyFollow[kLanes];         // KeyFol
    float resonance[kLanes];         // Res
    float resonanceDepth[kLanes];    // ResDpt
    // Filter tuning spline: segments of (k3, k2, k1, k0); setSampleRate fills
    // the first 30, one per 6 semitones of cutoff note.
    alignas(16) float filterTuning[kTuningSegments][4];

    // --- the 82 source selectors that the render routine checks and counts ---
    // Oscillator selectors.
    int32_t pmSource[kLanes];        // PMSrc
    int32_t fmSource[kLanes];        // FMSrc
    int32_t pdSource[kLanes];        // PDSrc
    int32_t volumeSource[kLanes];    // VMSc
    int32_t fractalSource[kLanes];   // FSrc
    // Lag inputs, instance-major: {Input, Input2} per instance.
    int32_t lagInputs[2][2];
    // Multiple selectors.
    int32_t in1A[kLanes];
    int32_t in1B[kLanes];
    int32_t inRM[kLanes];
    int32_t in2A[kLanes];
    int32_t in2B[kLanes];
    // Filter selectors.
    int32_t filterInput[kLanes];     // FMSrc ("Input")
    int32_t filterInputB[kLanes];    // FBSrc ("InputB")
    int32_t filterFmSource1[kLanes]; // FMSrc1
    int32_t filterFmSource2[kLanes]; // FMSrc2
    int32_t resonanceSource[kLanes]; // ResSrc
    int32_t dcBlock[kLanes];         // DCBlk (a switch counted with the selectors)
    // Routing selectors.
    int32_t outSource1;              // OutSrc1
    int32_t outSource2;              // OutSrc2
    int32_t outSource1B;             // Out1B
    int32_t outSource2B;             // Out2B
    int32_t cvSource1;               // CVSrc1
    int32_t cvSource2;               // CVSrc2
    int32_t inverterSource1;         // InvSrc1
    int32_t inverterSource2;         // InvSrc2
    int32_t rectifierSource1;        // RecSrc1
    int32_t rectifierSource2;        // RecSrc2
    int32_t snapshotModSource;       // SnMS (sequencer)
    int32_t quantiserSource;         // Qtz1S
    int32_t sampleHoldSource;        // SHSrc1
    int32_t sampleHoldTrigger;       // SHTrg1

    // Control rows and routing.
    int32_t keySource;               // KeySrc: control-bus row of the key
    int32_t vibratoSource;           // VtoS: first of the seven LFO rows
    float vibratoDepth;              // VtoD
    int32_t outputRow;               // the module's first CV output row (initData)
    int32_t envelopeRow;             // 13
    int32_t modWheelRow;             // 1
    int32_t pitchWheelRow;           // 2
    int32_t velocitySource;          // VSrc
    int32_t randomSource;            // RandSrc
    int32_t alternateSource;         // AltSrc
    int32_t stackSource;             // StkSrc
    int32_t pressureRow;             // VSrc + 1
    int32_t breathRow;               // 3
    int32_t xpressRow;               // 4
    int32_t gateRow;                 // 5
    int32_t modMap1Source;           // MM1Src
    int32_t modMap2Source;           // MM2Src
    int32_t ramp1Source;             // Rp1Src
    int32_t ramp2Source;             // Rp2Src
    int32_t quality;                 // Qly: 0 renders at 2x, 1 at 4x
    int32_t filterHighpass;          // FiltHP: 20, 35, 50 Hz
    int32_t filterPreShape;          // FiltPr: the calibration capture trigger
    float tempFilterTune;            // FTTmp
    int32_t filterLink;              // FiltLk: 0 Cutoff, 1 Offset, 2 Spread
    int32_t filterSaturation;        // FiltSat
    int32_t directMode;              // 1 while the direct routine is in use

    // Sequencer settings (Vindrel_Sequencer).
    int32_t sequencerTime;           // Time: 0 "1/16", 1 "1/1", 2 "1s"
    float sequencerDivide;           // Div
    int32_t sequencerGate;           // gate: 0 free, 1 sync, 2 gate
    int32_t laneMultiply[4];         // Mul1..Mul4
    float snapshotMorph;             // SnMo
    float snapshotModDepth;          // SnMD

    float quantiserSteps;            // Qtz1

    // Where the wave sets of the tap-map choices 1 and 2 are found, read at
    // each call: their owner may hand over another set between calls
    // (copies made by resetState()).
    const float* const* tapMap1;
    const float* const* tapMap2;

    // Tuning state: the rate and quality filterTuning was built for.
    float tunedRate;
    int32_t tunedQuality;
};
static_assert(offsetof(Vindrel_OscParams, tapMap) == 96);
static_assert(offsetof(Vindrel_OscParams, lagTimes) == 320);
static_assert(offsetof(Vindrel_OscParams, gain12) == 336);
static_assert(offsetof(Vindrel_OscParams, filterInputGain) == 368);
static_assert(offsetof(Vindrel_OscParams, filterTuning) == 480);
static_assert(offsetof(Vindrel_OscParams, pmSource) == 1920);
static_assert(offsetof(Vindrel_OscParams, keySource) - offsetof(Vindrel_OscParams, pmSource) ==
                  Vindrel_OscParams::kSelectorWords * 4,
              "the selector range is 82 consecutive words");
static_assert(offsetof(Vindrel_OscParams, tapMap1) == 2392);
static_assert(sizeof(Vindrel_OscParams) == 2416);

// The per-voice state of the render routine (the module's voice data). The
// fields from pdAmount up to lagRise are cleared together at a voice reset.
struct alignas(16) OscVoiceState {
    // 75 sources, entry 75 (zero), the two DC-blocked output sums 76, 77 and
    // 78, 79: the DC blocker runs on entries 76 to 79 as one vector.
    static constexpr int kBusEntries = 80;
    static constexpr int kOversampledFloats = 512;
    static constexpr int kShapeCoefficients = 13;

    // Pink noise: [0] running sum, [1] last white value, [2..10] the rows.
    float pinkNoise[16];
    // White and pink noise of the call at the base rate.
    float whiteBuffer[64];
    float pinkBuffer[64];
    // Oversampled output: interleaved pairs (output 1, output 2), up to 256 frames.
    alignas(16) float oversampled[kOversampledFloats];
    // Decimators: the final 2:1 stage (both modes), then the first stage (4x only).
    HalfBandState finalStage;
    HalfBandState firstStage;

    // Oscillator lanes.
    AM_Float4 phase;                 // cycles, in [0, 1)
    AM_Float4 baseIncrement;         // cycles per base-rate sample
    AM_Float4 phaseOffset;
    AM_Float4 pdAmount;              // running values from here on
    AM_Float4 fractalAmount;
    AM_Float4 volume;
    AM_Float4 pmDepth;
    AM_Float4 pmLinearFactor;
    AM_Float4 pmRelativeFactor;
    AM_Float4 fmDepth;
    AM_Float4 pdModDepth;
    AM_Float4 fractalModDepth;
    AM_Float4 volumeModDepth;
    // Phase-distortion shape: the first wave, the second wave minus the first.
    AM_Float4 pdShape[kShapeCoefficients];
    AM_Float4 pdShapeDelta[kShapeCoefficients];
    AM_Float4 halfCycles;            // always 2.0
    AM_Float4 fractalWindow[3];
    // The PM source's value of the last sample (the next sample's PM reads it).
    AM_Float4 pmSourceValue;
    AM_Float4 pmPhaseFactor;
    AM_Float4 fmResolutionFactor;
    // Filters: end-of-call running values.
    AM_Float4 filterInputGain;
    AM_Float4 filterCutoffNote;
    AM_Float4 filterResonance;
    AM_Float4 filterFmDepth1;
    AM_Float4 filterFmDepth2;
    // Direct coefficient constants: 69, 1/12, 440 pi / (rate * oversampling), 0.79.
    AM_Float4 directConstants;
    AM_Float4 linkedCutoff;          // the cutoff notes after the filter link, of the last sample
    // Four-stage ladder: stage outputs, integrators, feedback highpass states.
    AM_Float4 ladderU;
    AM_Float4 ladderV;
    AM_Float4 ladderW;
    AM_Float4 ladderX;
    AM_Float4 ladderState[4];
    AM_Float4 highpassState[2];
    // DC blocker of the outputs.
    AM_Float4 dcPreviousInput;
    AM_Float4 dcPreviousOutput;
    // Multiples.
    AM_Float4 gain12Running;
    AM_Float4 gain34Running;
    AM_Int4 ringSelector;
    AM_Int4 ringOrOneSelector;
    // Lags.
    AM_Float4 lagRise;
    AM_Float4 lagFall;

    // Signal sources, indexed by the source list (75 names) plus five internal entries.
    float sourceBus[kBusEntries];
    float cvLast[2];
    float quantiserReciprocal;
    float sampleHoldPrevious;
    int32_t pinkCounter;
    float highpassCoefficient;
    const float* tuning;             // the parameter block's filterTuning

    // Sequencer lanes of this voice.
    double lanePosition[4];          // steps
    float displaySteps[16];
    int32_t lastStep[4];             // -1: none
    float lastStepValue[4];
    uint8_t laneGate[4];
    double morphPhase;               // 0..8 snapshots

    int32_t resetFlag;               // the next call starts the note's state

    // The band-limiting residual tables of the steady calls, per step width,
    // kept from call to call (formed on the audio thread into this memory;
    // cleared where the voice restarts), and the working memory of the
    // instance that the calls share (Vindrel_Osc::linkSteadyScratch).
    Vindrel_OscKernels::VoiceStepResiduals stepResiduals;

    // What a full call's oscillator, multiple and lag settings were computed
    // from (compared byte for byte, padding cleared): a later call with the
    // same inputs takes the kept settings. The versions count the changes of
    // the module's parameter block and of its selectors.
    struct PreparedInputs {
        uint64_t paramsVersion;
        uint64_t selectorsVersion;
        float key[4];
        float vibrato;               // the notes' vibrato term
        float rate;
        float inverseRate;
        int32_t oversampling;
        double bpm;
        AM_Float4 baseIncrement;     // the previous call's: the wave-set levels follow it
        const float* waveSet1;
        const float* waveSet2;
        int32_t fractalMoving;
        int32_t padding;
    };
    // The settings themselves (valid 0: none kept, as after a reset).
    struct PreparedOscillators {
        PreparedInputs inputs;
        Vindrel_OscKernels::OscillatorSetup setup;
        // The call's ramp targets, worked on in place: the running values and
        // the multiple gains (these settings), then the five filter values
        // (kept by PreparedFilters' inputs).
        AM_Float4 targets[Vindrel_OscKernels::kRunningCount + 7];
        alignas(16) int32_t fractalSelector[4];
        alignas(16) int32_t ringSelector[4];
        alignas(16) int32_t ringOrOneSelector[4];
        alignas(16) int32_t lagSelector[4];
        alignas(16) float lagRise[4];
        alignas(16) float lagFall[4];
        // What the render routine's sample loop reads of the selectors and
        // of these settings (its StageReads), computed with them.
        alignas(8) uint8_t stageReads[16];
        // 1: the setup's steady shape is computed (for the PD amount its
        // targets fix); the setup computed again clears it.
        uint32_t steadyKept;
        float firstNote;
        uint32_t valid;
        // 1: every ramp's running value is its target to the bit (a full
        // call ended on them and no target was computed since).
        uint32_t statesOnTargets;
        // 1: besides, a call found them all at rest there (no target is
        // infinite or NaN, so each step is +0): cleared with statesOnTargets.
        uint32_t rampsRest;
        // Whether the call's steps may run ahead of a voice group's shared
        // filter (bits of the render routine's own), computed with these settings.
        uint32_t groupAhead;
    };
    PreparedOscillators prepared;
    // What the filter lanes' targets of the last call (in prepared.targets)
    // were computed from (the tuned routine's: the direct one computes them
    // at each call).
    struct PreparedFilters {
        uint64_t paramsVersion;
        float key[4];
        float fmRows[4];             // the control-row FM values of lanes 3 and 4
        float firstCutoff;
        uint32_t valid;
    };
    PreparedFilters preparedFilters;
    // The control-bus rows a call reads, kept while the voice's control bus
    // and the block's row numbers and selectors (its version) stand still.
    struct KeptRows {
        const float* bus;
        uint32_t count;
        uint32_t valid;
        uint64_t paramsVersion;
        const float* control[8];     // the sample loop's LFO and mod-map rows
        const float* smoothed[15];   // the smoothed sources' rows (none for the velocity)
        const float* call[4];        // random, alternate, stack, velocity
        const float* filterFm[4];    // FM 1 and 2 of filter lane 3, then of lane 4
    };
    KeptRows rows;
    // The sequencer's lanes, clock and morph steps of the last call, and
    // what they were computed from (the block's version, the sample period
    // and the tempo, compared bit for bit): a call with the same inputs
    // takes them as they are.
    struct SequencerPlan {
        struct Lane {
            int32_t bus;             // "Seq4" .. "Seq16"
            int32_t start;           // first step
            int32_t length;          // steps
            double speed;            // 1 / multiplier
        };
        Lane lanes[4];
        int32_t laneCount;
        double clock;                // sequencer steps per chunk before the lane speed
        double morphDepth;
        double morphIncrement;
        uint64_t paramsVersion;
        uint64_t periodBits;
        uint64_t bpmBits;
        uint32_t valid;
    };
    SequencerPlan sequencer;
};
static_assert(offsetof(OscVoiceState, oversampled) % 16 == 0, "the decimators read aligned vectors");

// The sequencer's display data kept in the oscillator module: meters written
// by the render routine of the display voice or by the sequencer's meter
// routine, the step flags and the eight snapshots of 16 step values.
struct Vindrel_SequencerStore {
    static constexpr int kSteps = 16;
    static constexpr int kSnapshots = 8;

    float stepMeters[kSteps];              // SVM1..SVM16, -1..1
    float stepFlags[kSteps];               // SRL1..SRL16, 1.0 where a lane stands
    float snapshots[kSnapshots][kSteps];   // V1_1..V8_16, -100..100
    int64_t displayMark;                   // chunk position of the last meter refresh
    float snapshotMeter;                   // SnpM
};

class Vindrel_Osc : public AM_AudioObject {
public:
    static constexpr int kParameters = 37;
    static constexpr int kSourceCount = 75;
    static constexpr int kLanes = Vindrel_OscParams::kLanes;
    static constexpr int kTuningPoints = 30;
    static constexpr int kMaxTuningPoints = 150;
    static constexpr int kTextBytes = 2048;
    static constexpr int kCosinePoints = 2052;
    static constexpr float kMinimumTunedRate = 36000.0f;
    static constexpr uint32_t kModuleFlags = 0x4040010;

    enum Param : int {
        kKeySource = 0, kVibratoSource, kVibratoDepth, kVelocitySource, kQuantiser, kQuantiserSource,
        kOutSource1, kOutSource2, kCvSource1, kCvSource2, kFilterLink, kFilterSaturation, kQuality,
        kInverterSource1, kInverterSource2, kRectifierSource1, kRectifierSource2, kFilterHighpass,
        kFilterPreShape, kTempFilterTune, kSampleHoldSource, kSampleHoldTrigger, kWireSequence,
        kTapMap1, kTapMap2, kTapMap3, kTapMap4, kModMap1Source, kModMap2Source, kRamp1Source, kRamp2Source,
        kOutSource1B, kOutSource2B, kRandomSource, kAlternateSource, kStackSource, kWireColorMap
    };

    // One point of a tuning or calibration table: x the nominal cutoff note,
    // y the corrected note, z a coefficient (or a non-zero mark of a measured point).
    struct TuningPoint {
        float x;
        float y;
        float z;
    };

    // [main] 37 parameters, two channels, two modulation sources (CV1, CV2)
    // with two control rows, gate-chain member; the calibration starts as the
    // identity (x = y = 6 i).
    Vindrel_Osc(AM_AudioOwner* owner, const char* name);
    ~Vindrel_Osc() override;

    int getVoiceDataSize() override { return static_cast<int>(sizeof(OscVoiceState)); }
    int getDataSize() override { return static_cast<int>(sizeof(Vindrel_OscParams)); }
    // [any] Row index of the static table; none outside 0..36.
    const ParamDef* getParameterInfo(int index) override;
    // [any] The source list (75) for the source rows, "Cosine"/"TapMap1" for
    // Map1..Map4, "Cutoff"/"Offset"/"Spread" for FiltLk; 0 otherwise.
    int getParameterOptions(int index, const FixedString32** names) override;
    // [any] The parameter block field of the row, the WSeq and Cmap texts;
    // none outside the table and, for block fields, before the data exists.
    void* getParameterValuePointer(int index) override;
    // [main] FiltPr: stores the last rendered cutoff and coefficient as the
    // calibration of the grid point at the last rendered note.
    void parameterChanged(int index, const void* value) override;
    // [main, audio] renderVoiceDirect while the rate is unknown (below 1 Hz),
    // else renderVoiceTuned with the spline built for max(rate, 36000).
    AM_ProcessRoutine getProcessRoutine(EngineData* engine) override;
    // [audio] A lone voice's run of chunks in one call sounds as its chunks
    // one call each while every control row the call reads stands (holds
    // all of the run's values before it): the module takes over itself what
    // moves within a run.
    bool takesRunNow(const CircuitChainEntry& call, const EngineData& engine, int chunks,
                     uint64_t standing, int startChunk) const override;
    // [audio] The pair routine of the entry's routine, when pairs gain by it
    // and fit: AVX, the filter heard, and no module reads the CV outputs
    // (the voice circuit renders the members before this one for both voices
    // first).
    AM_PairRoutine getPairRoutine(const CircuitChainEntry& member, const EngineData& engine) override;
    // [audio] Neither voice starts a note: a start draws from the instance's
    // random source, which the members before this one also draw from.
    bool voicesPair(const CircuitChainEntry& a, const CircuitChainEntry& b) override;
    // [audio] The quad routine of the entry's routine, under the pair
    // routine's conditions: three to eight voices in one loop.
    AM_QuadRoutine getQuadRoutine(const CircuitChainEntry& member, const EngineData& engine) override;
    // [main, audio] Every voice starts a new note state; new shared start
    // phases; the spline follows the owner's sample rate and, when it was
    // rebuilt or the direct routine is still in use, the circuits fetch the
    // routine again (message 16).
    void resetState() override;
    void clearRunningState() override;
    // [main] Points every voice state at the instance's steady scratch.
    void voiceDataReplicated() override;
    // [main] "CV1", "CV2" with the kind word 3.
    void describeModSource(int index, AM_ModOutputInfo* info) override;
    // [main] Writes the control rows into the block and marks voice 0 for reset
    // (the framework copies voice 0 to the other voices afterwards).
    void initData(EngineData* engine) override;
    // [audio] "GateOn V:<voice>|M:<lane mask>": the last step value of that
    // lane of that voice. False for other texts, a voice outside the circuit
    // or a mask other than 1, 2, 4 or 8.
    bool queryValue(const char* text, float* value) override;
    // [audio] Kind 1 (gate on): the voice's four lane gates go off, then the
    // voice starts a new note state. Other kinds do nothing.
    void processGateEvent(int* voice, int* kind, float* value, float* value2, EngineData* engine) override;

    // [audio] Sets lane 0..3 of a voice on or off; a change broadcasts message
    // 80 (on) or 81 (off) with the voice and a pointer to the lane mask 1 << lane.
    virtual void setLaneGate(bool on, int voice, int lane);
    // [main, audio] Rebuilds the spline for rate r and the current quality.
    // False below 36000 Hz, without a block, or when (r, quality) is what the
    // spline was built for; true otherwise (with no rebuild for a quality
    // other than 0 and 1).
    virtual bool setSampleRate(float rate);
    // [main, audio] setSampleRate(max(rate, 36000)) for a known rate (1 Hz and
    // above): the form the routine selection, reset and the render routine use.
    bool updateTuning(float hostRate);

    // [any] Catmull-Rom spline segments (k3, k2, k1, k0) through the
    // coefficients of a table of points (ended by a point with x = 0 after the
    // first, at most 150 and at most `count`): the deviation y - x is extended
    // linearly beyond the measured points (z != 0), every point's coefficient
    // is tan3(0.5 min(440 pi 2^((y - 69)/12) / R, 0.79)), R the oversampled
    // rate. Answers the number of segments written (at most segmentCapacity).
    static int buildFilterTuning(const TuningPoint* points, int count, float (*segments)[4], int segmentCapacity,
                                 float oversampledRate) noexcept;
    // [any] The tangent series of the coefficients: h (1 + h^2 (1/3 + 2/15 h^2)).
    static float tan3(float h) noexcept;
    // [any] The reference table of quality 0 or 1 and rate index 0..3 (44.1,
    // 48, 88.2, 96 kHz); none for other arguments.
    static const TuningPoint* referenceTable(int quality, int rateIndex) noexcept;

    // --- source list --------------------------------------------------------------
    // [any] The 75 signal sources the client selectors choose from.
    int getNumSources() const { return kSourceCount; }
    const FixedString32* getSourceNames() const;
    // [any] For the clients' source-selector rows: the copy's index field
    // becomes the row and its maximum the last source number (74).
    void describeSourceSelector(ParamDef& definition, int row) const;
    // [any] The source list and its length, for the clients' source rows.
    int getSourceOptions(const FixedString32** names) const;

    // --- data access -----------------------------------------------------------------
    // [any] The parameter block (none before the data is assigned).
    Vindrel_OscParams* getParams() const { return reinterpret_cast<Vindrel_OscParams*>(globalData); }
    // [any] Voice v's state; none outside the voices or before the data exists.
    OscVoiceState* getVoiceState(int voice) const;
    int getVoiceStateCount() const { return voiceData != nullptr ? (replicationCount > 0 ? replicationCount : 1) : 0; }
    Vindrel_SequencerStore& getSequencerStore() { return sequencer; }
    float* getSharedStartPhases() { return sharedStartPhases; }
    char* getWireSequence() { return wireSequence; }
    char* getWireColorMap() { return wireColorMap; }
    // [main] A fixed wave set behind tap-map choice 1 or 2; resetState() copies
    // the choices into the block.
    void setTapMap(int which, const float* waveSet);
    // [main] Where the wave set behind choice 1 or 2 is found at each call
    // (the module graph gives choice 1 the modulation mapper's front bank,
    // which the mapper swaps on the audio thread).
    void setTapMapSource(int which, const float* const* source);
    // [main, audio] The wave set choice 1 or 2 reads now.
    const float* getTapMap(int which) const;

    // --- calibration of the direct routine ----------------------------------------------
    // [audio] The render routine records lane 1's note, cutoff note and coefficient.
    void recordFilterState(float note, float cutoffNote, float coefficient) noexcept;
    // [any] The recorded values.
    float getLastNote() const noexcept;
    float getLastCutoff() const noexcept;
    float getLastCoefficient() const noexcept;
    // [any] Calibration point i (0..29); the identity point beyond.
    TuningPoint getCalibrationPoint(int index) const noexcept;
    // [audio] The instance's white-noise generator word (0 when made).
    uint32_t& whiteNoiseWord() noexcept { return noiseWord; }
    // [audio] Calls of several chunks: the voice circuit announces that its
    // next `calls` voice calls through this module (pairs and groups count a
    // call per voice) each take the same run of chunks, one voice after the
    // other. Each voice then draws in every chunk the noise words it draws
    // when the voices take the chunks one at a time (in each chunk 16 words
    // per voice, in call order), so the run sounds as those calls do. A
    // circuit that never announces a run plays as one voice a run; calls of
    // one chunk do not depend on it.
    void beginVoiceRun(int calls) noexcept override
    {
        runCalls = calls > 1 ? calls : 1;
        runRank = 0;
    }
    int getRunCalls() const noexcept { return runCalls; }
    // [audio] The rank of the run's next voice call (counts the calls since beginVoiceRun).
    int takeRunRank() noexcept { return runRank++; }

    // [any] Whether a silent focus voice that nobody watches (the voice
    // circuit's kSilentFocus call) keeps only the state a later note and the
    // modulation outputs read: its phases, noise generator, sequencer, display
    // values and CV outputs, without the waveform, filters, decimation or
    // output. On by default; off renders such a voice in full (the reference
    // the tests compare the kept state with). Read at each call.
    void setSilentFocusPath(bool on) noexcept { silentFocusPath.store(on, std::memory_order_relaxed); }
    bool isSilentFocusPathOn() const noexcept { return silentFocusPath.load(std::memory_order_relaxed); }
    // The render routine's last source selector check: the 82 words as the
    // block held them, the validated selectors the call used and their use
    // counts, and which of the render's stages they read. A call whose
    // parameter block is unchanged (the same preparedParamsVersion) takes
    // them instead of checking again.
    struct SelectorCheck {
        alignas(16) int32_t read[Vindrel_OscParams::kSelectorWords];
        alignas(16) int32_t words[Vindrel_OscParams::kSelectorWords];
        int32_t uses[kSourceCount];
        uint32_t reads;          // what the render's stages read of them (a mask the render defines)
        bool filled;
        uint64_t version;        // counts the checks that found other words
        uint64_t paramsVersion;  // the preparedParamsVersion the check read
    };
    // [audio] The render routine's copy (one audio thread renders the instance).
    SelectorCheck& selectorCheck() noexcept { return lastSelectors; }
    // [any] Whether a selector word names a source this product offers.
    static bool isSelectorAvailable(int32_t value) noexcept;
    // [audio] The render found a selector naming a source this product does
    // not offer: asks the main thread to set it to "none" (the render itself
    // uses its corrected copy and never writes the block).
    void requestSelectorCorrection() noexcept;
    // [main] Sets every selector of the block that names a source this
    // product does not offer to "none" through the parameter manager and
    // tells the host; answers how many it set.
    int correctSelectors();
    // [main] The correction that requestSelectorCorrection queued.
    void carryOutDeferred(int tag) override;
    // [audio] Whether the last call's selectors hear the filter: the pair
    // routine shares the ladder's pass between voices whose filters are heard.
    bool filterHeardByLastCall() const noexcept;
    // [audio] Whether the last call's selectors hear no filter and either
    // modulate an oscillator (the pair routine then runs the voices'
    // oscillators two to a vector, sample by sample, with no ladder) or,
    // where `plainPass`, leave only the oscillators to move before the
    // outputs (the voices then share the outputs' pass).
    bool pairsWithoutFilterByLastCall(bool plainPass) const noexcept;
    // The lag coefficients of the render routine's last call and what they
    // were computed from (the lag times, rate and oversampling): a call with
    // the same inputs takes them instead of computing them again.
    struct LagCoefficients {
        float times[2][2];
        float rise[2];
        float fall[2];
        float rate;
        int32_t oversampling;
        bool filled;
    };
    // [audio] The render routine's copy (one audio thread renders the instance).
    LagCoefficients& lagCoefficients() noexcept { return lastLags; }
    // [audio] The version of the parameter values the oscillator settings
    // and the selector check read (the block but for the filter tuning): it
    // moves whenever they differ from the last call's, whose copy the module
    // keeps. `writes`: the instance's count of storage writes
    // (EngineData::storageWrites). Where there is one and `p` is the module's
    // own block, a count that stands since the last comparison keeps the
    // version without comparing the values again; otherwise (no count: a
    // module outside a parameter manager's instance, whose block is written
    // directly; another block: an isolated run's copy, which a view may
    // change) the values are compared at each call.
    uint64_t preparedParamsVersion(const Vindrel_OscParams& p, uint64_t* writes = nullptr) noexcept
    {
        if (writes == nullptr || &p != getParams())
            return comparedParamsVersion(p, kUncounted);
        const uint64_t count = AM_storageWritesNow(*writes);
        return count == preparedWrites ? preparedVersion : comparedParamsVersion(p, count);
    }
    // [audio] The selector words of that copy (Vindrel_OscParams::kSelectorWords).
    const int32_t* preparedSelectorWords() const noexcept;
    // [audio] Which control rows those words name (see preparedNamedRows).
    uint8_t preparedRowsNamed() const noexcept { return preparedNamedRows; }

    // [any] Calls that took the silent focus path since construction.
    uint64_t getSilentFocusCalls() const noexcept
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(silentFocusCalls)).load(std::memory_order_relaxed);
    }
    // [audio] Counts one silent focus call (a plain store: one writer).
    void countSilentFocusCall() noexcept
    {
        std::atomic_ref<uint64_t>(silentFocusCalls).store(silentFocusCalls + 1, std::memory_order_relaxed);
    }

    // [any] Calls of several chunks of a lone voice (a voice circuit's run) since construction.
    uint64_t getLoneRunCalls() const noexcept
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(loneRunCalls)).load(std::memory_order_relaxed);
    }
    // [audio] Counts one such call (a plain store: one writer).
    void countLoneRunCall() noexcept
    {
        std::atomic_ref<uint64_t>(loneRunCalls).store(loneRunCalls + 1, std::memory_order_relaxed);
    }

    // [any] Pairs of voices rendered in one pass since construction.
    uint64_t getPairedCalls() const noexcept
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(pairedCalls)).load(std::memory_order_relaxed);
    }
    // [audio] Counts one paired pass (a plain store: one writer).
    void countPairedCall() noexcept
    {
        std::atomic_ref<uint64_t>(pairedCalls).store(pairedCalls + 1, std::memory_order_relaxed);
    }
    // [any] Groups of four voices rendered as two pairs in one pass since construction.
    uint64_t getQuadCalls() const noexcept
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(quadCalls)).load(std::memory_order_relaxed);
    }
    // [audio] Counts one four-voice pass (a plain store: one writer).
    void countQuadCall() noexcept
    {
        std::atomic_ref<uint64_t>(quadCalls).store(quadCalls + 1, std::memory_order_relaxed);
    }

    // [any] -cos(2 pi i / 2048) for i = 0..2051 in single precision, built once per process.
    static const float* cosineTable() noexcept;
    // [any] Live instances in the process.
    static int instanceCount() noexcept;

    // [audio] The two variants of the voice render routine.
    static void renderVoiceTuned(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);
    static void renderVoiceDirect(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);
    // [audio] Two voices of this module's patch (a, then b, each on its own
    // engine data: its control rows and channels): the samples, state and
    // messages of the routine above called for a, then for b, each voice's
    // gate messages in their order. With AVX and both filters heard (both
    // steady or both moving) the two sample loops run as one, the two
    // ladders in one vector. Calls that cannot share the pass (b starts a
    // note or takes the silent focus path, another module or rate, other
    // lengths) render one after the other.
    static void renderVoicePairTuned(int* startChunk, int* chunkCount, CircuitChainEntry* a, EngineData* engineA,
                                     CircuitChainEntry* b, EngineData* engineB);
    static void renderVoicePairDirect(int* startChunk, int* chunkCount, CircuitChainEntry* a, EngineData* engineA,
                                      CircuitChainEntry* b, EngineData* engineB);
    // [audio] Three to eight voices (count) of this module's patch
    // (voices[0] on, each on its own engine data): the samples, state and
    // messages of the routine above called for each in turn. With AVX, where
    // every voice's filter is heard and all move alike, the voices run in
    // one loop, the ladders of their first filters (the only ones heard)
    // side by side in one vector, a voice per lane; otherwise the pairs (or
    // the voices one by one) render in turn.
    static void renderVoiceQuadTuned(int* startChunk, int* chunkCount, int count, CircuitChainEntry* const* voices,
                                     EngineData* const* engines);
    static void renderVoiceQuadDirect(int* startChunk, int* chunkCount, int count, CircuitChainEntry* const* voices,
                                      EngineData* const* engines);

    // [audio] Whether some destination reads a modulation output of the
    // module (the CV outputs are heard): only then do its calls write the CV
    // rows (else only the CV outputs' last values move, the same after one
    // call of several chunks as after its chunks).
    bool controlVoltagesHeard(const EngineData& engine) const noexcept
    {
        return (getModOutputMask() & engine.usedSourceMask()) != 0;
    }

private:
    char wireSequence[kTextBytes] = {};
    const float* const* tapMap1 = nullptr;
    const float* const* tapMap2 = nullptr;
    const float* fixedTapMaps[2] = {};
    float sharedStartPhases[kLanes] = {};
    Vindrel_SequencerStore sequencer{};
    char wireColorMap[kTextBytes] = {};
    // The working memory of the voices' steady calls (see the design note).
    std::unique_ptr<Vindrel_OscKernels::SteadyScratchMemory> steadyScratch;
    // [main, audio] Points every voice state at steadyScratch (no allocation).
    void linkSteadyScratch() noexcept;

    TuningPoint calibration[kTuningPoints] = {};
    float lastNote = 0.0f;
    float lastCutoff = 0.0f;
    float lastCoefficient = 0.0f;
    uint32_t noiseWord = 0;
    int runCalls = 1;
    int runRank = 0;
    std::atomic<bool> silentFocusPath{true};
    alignas(8) uint64_t silentFocusCalls = 0;
    alignas(8) uint64_t pairedCalls = 0;
    alignas(8) uint64_t loneRunCalls = 0;
    alignas(8) uint64_t quadCalls = 0;
    SelectorCheck lastSelectors{};
    // A correction waits for the main thread (set on the audio thread, cleared by it).
    std::atomic<bool> selectorCorrectionQueued{false};
    LagCoefficients lastLags{};
    // The parameter values of preparedParamsVersion's last comparison.
    alignas(16) unsigned char preparedParams[offsetof(Vindrel_OscParams, filterTuning) + sizeof(Vindrel_OscParams) -
                                             offsetof(Vindrel_OscParams, pmSource)] = {};
    uint64_t preparedVersion = 0;
    // The storage write count the copy was compared at (kUncounted: at none).
    static constexpr uint64_t kUncounted = ~uint64_t{0};
    uint64_t preparedWrites = kUncounted;
    // preparedParamsVersion comparing the values; `count`: the write count
    // it compares at.
    uint64_t comparedParamsVersion(const Vindrel_OscParams& p, uint64_t count) noexcept;
    // Counts a write of the module's own into its block (AM_StorageWrites.h).
    void countOwnWrite() noexcept;
    // Bit r: a selector word of that copy names the source of control row r
    // (the LFO rows, then the two mod maps), set wherever the copy changes.
    uint8_t preparedNamedRows = 0;
    void prepareNamedRows() noexcept;
};
