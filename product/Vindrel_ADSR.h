#pragma once
// Vindrel_ADSR: the envelope generator of the voice circuit ("ENV1: Env1",
// "ENV2: Env2"). One control signal per voice, written one value per 4
// samples into the module's control-bus row, where other modules read it as
// the modulation source named after the label part ("Env1").
//
// Design note:
// - Stages of a voice record, level 0..100: attack (0) -> decay (1) ->
//   sustain (2) -> release (3) -> idle (4). Attack, decay and release are
//   one-pole exponential approaches to a target beyond the stage's end point
//   (attack 115, decay Sus - 1 - Attr, release -1 - Attr), so each stage ends
//   in finite time; the sustain approaches Sus, or with Fall-Rise a target of
//   its own. The coefficient is derived once per chunk; the stage settings
//   only when the stage changes.
// - Output: level x scale, the scale (velocity and level modulation, 0..0.01)
//   gliding linearly over each chunk; a gate-on takes the new scale at once.
// - Trigger modes (the Trigger parameter names one of the trigger list):
//   gate (0, the voice's key), single (1, one envelope in voice 0's record for
//   all voices, started by the first key down and released by the last key
//   up, computed once per sub-block and copied by the other voices), loop (2,
//   the stages repeat while the key is held), module (3, the gate messages 80
//   and 81 of a linked module such as the LFO) and pattern (4, the lane gates
//   of the oscillator module's step sequencer that carry the pattern mask).
// - Threads: construction, setTriggerList, tables and queries [main];
//   parameterChanged where the parameter manager applies values [main, audio];
//   the routine, gate events and messages 80 to 83 [audio]. The trigger
//   selection (mode, linked source, pattern mask, the voices' trigger flags)
//   is read and written whole through atomics; nothing is locked and nothing
//   is allocated on the audio thread. The parameter table is process-wide and
//   never written after it is built; every value that changes lives in the
//   instance.

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_StorageWrites.h"

#include <atomic>
#include <bit>
#include <cstdint>

class Vindrel_Osc;

// The envelope's global record: 20 words. Type-0 parameters are ints, the others floats.
struct Vindrel_ADSRGlobalRecord {
    float attack;            // 1 "Atk": 0..100
    float decay;             // 2 "Dec"
    float sustain;           // 3 "Sus"
    float fallRise;          // 4 "FR": -100..100
    float release;           // 5 "Rel"
    float velocityDepth;     // 6 "Vel": 0..100
    int32_t velocitySource;  // 7 "VSrc" (stored, not read)
    float rateMod;           // 8 "RMod": -100..100
    int32_t rateModSource;   // 9 "RMSrc": control-bus row, 0 none
    float levelMod;          // 10 "LMod": -100..100
    int32_t levelModSource;  // 11 "LMSrc": control-bus row, 0 none
    int32_t outputRow;       // 12 the module's control-bus row (initData)
    int32_t constantRate;    // 13 "CRate"
    int32_t snappy;          // 14 "Snappy"
    float fallRiseRange;     // 15 "FRRng": 0..100
    float attract;           // 16 "Attr": 0..100
    float lag;               // 17 "Lag" (stored, not read)
    int32_t trigger;         // 18 "Trig": index into the trigger list
    int32_t singleMark;      // 19 0, 1 after message 82, 2 after message 83
    int32_t mode;            // 20 trigger mode (Vindrel_ADSR::Mode)
};
static_assert(sizeof(Vindrel_ADSRGlobalRecord) == 80, "the envelope's global record is 20 words");

// One stage's settings as its chunks take them: time value u (E = 2000 u^3),
// target C and the end points V, W.
struct Vindrel_ADSRStageSettings {
    float time = 0.0f;
    float target = 0.0f;
    float lower = 0.0f;
    float upper = 100.0f;
    // Attack and sustain stay within 0..100; decay and release only above 0
    // (their ceiling is infinite, which no step passes).
    float ceiling = 100.0f;
};

// The running state of one voice (in single mode voice 0's record is the shared envelope).
struct Vindrel_ADSRVoiceRecord {
    float level;             // 0..100
    float output;            // the last value written to the output row
    int32_t stage;           // Vindrel_ADSR::Stage
    int32_t gate;            // 1 while the voice's key is held
    float velocity;          // note velocity 0..1
    float scale;             // output scale reached at the end of the last chunk
    int32_t trigger;         // 1 between a trigger source's gate-on and gate-off
    float triggerVelocity;   // velocity of the trigger source's last gate-on
    int32_t lastTrigger;     // effective trigger seen by the previous call
    uint8_t restartFlag;     // the next call takes the scale without a ramp
    uint8_t resetPending;    // set by resetState(): the next re-gate acts as a full gate-on
    uint8_t idleWritten;     // an idle chunk left the row inactive since the stage last moved
};
static_assert(sizeof(Vindrel_ADSRVoiceRecord) <= 44, "the envelope's voice record fits its 44 bytes");

class Vindrel_ADSR : public AM_AudioObject {
public:
    static constexpr int kVoiceDataBytes = 44;
    static constexpr int kGlobalDataBytes = 80;
    static constexpr int kParameterCount = 18;
    static constexpr int kTriggerParameter = 17;
    static constexpr int kLabelSize = 32;
    static constexpr uint32_t kModuleFlags = AM_AudioFlagGateChain | AM_AudioFlagMaskActivity; // 0x40020
    // Control values per chunk and chunks per sub-block.
    static constexpr int kValuesPerChunk = 4;
    static constexpr int kMaxChunks = 4;
    // -ln(1e-8): a stage's time E (in units of 10 ms of control steps) leaves
    // 1e-8 of the distance to its target.
    static constexpr double kLogResidual = 18.420680743952364;
    // Rate and snappy exponents are held within +-64 octaves (the fast exponential's range).
    static constexpr float kMaxExponent = 64.0f;

    enum Stage : int32_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3, kIdle = 4 };
    enum Mode : int32_t { kGateMode = 0, kSingleMode = 1, kLoopMode = 2, kModuleMode = 3, kPatternMode = 4 };

    // [main] name: "<id>: <label>"; gateRequired: only its low byte counts
    // (the product passes 1). 18 parameters, one modulation source and row,
    // one channel, gate-chain member; the label "ADSR <last digit of the name>".
    Vindrel_ADSR(AM_AudioOwner* owner, const char* name, int32_t gateRequired);

    int getVoiceDataSize() override { return kVoiceDataBytes; }
    int getDataSize() override { return kGlobalDataBytes; }

    // [main] Row `index` of the table in a buffer of the module, valid until
    // the next call; Trigger's maximum is the last entry of the trigger list
    // once one is set. Null outside 0..17.
    const ParamDef* getParameterInfo(int index) override;
    // [any] For Trigger: the trigger list, or "Gate", "Single" without one. 0 otherwise.
    int getParameterOptions(int index, const FixedString32** names) override;
    // [any] The parameter's word in the global record, the label text for
    // Label; null outside the table or before the data is assigned.
    void* getParameterValuePointer(int index) override;
    // [main, audio] Trigger changed: selects the trigger mode and source
    // (nothing without a trigger list, or for an index outside it).
    void parameterChanged(int index, const void* value) override;
    // [main, audio] processEnvelope.
    AM_ProcessRoutine getProcessRoutine(EngineData* engine) override;
    // [main, audio] Marks every voice: the next legato re-gate acts as a gate-on.
    void resetState() override;
    void clearRunningState() override;
    // [main] The label part of the name ("Env1"); kind 0x590000 when the gate
    // is required, else 0x90000.
    void describeModSource(int index, AM_ModOutputInfo* info) override;
    // [main] Copies the module's control-bus row into the global record; the
    // voices start idle.
    void initData(EngineData* engine) override;
    // [audio] 80 and 81 from the trigger source, 82 and 83 from the voice
    // circuit (single mode); the rest goes to the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    // [audio] The gate chain's entry: forwards to handleGate.
    void processGateEvent(int* voice, int* kind, float* value, float* value2, EngineData* engine) override;

    // [audio] A gate event of the voice circuit for one voice: kind 1 gate on
    // (value: velocity 0..1), 0 gate off, 3 legato re-gate; 2 is ignored.
    virtual void handleGate(int voice, int kind, float value);
    // [main] The names the Trigger parameter offers (not owned; must outlive
    // the module). The module graph hands both envelopes its five names.
    void setTriggerList(const FixedString32* names, int count);

    // [audio] The process routine: n chunks of one voice from chunk s.
    static void processEnvelope(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);
    // [audio] A gate-mode envelope changes stage only within its chunks, but
    // for the end of its release: a run in one call is its chunks one call
    // each while its modulation sources stand and its release (at a standing
    // rate) outlasts the run. An idle one takes any run once it has written
    // an idle chunk: its row was inactive then, and a voice still sounding
    // does not end on it. A pattern-mode envelope takes runs the same way
    // where no trigger edge can come within the run (the oscillator module's
    // lanes reach no new step in it), an idle one under a held key any run.
    bool takesRunNow(const CircuitChainEntry& call, const EngineData& engine, int chunks,
                     uint64_t standing, int startChunk) const override;

    // [any] State for tests, meters and the module graph.
    Vindrel_ADSRVoiceRecord* voiceRecord(int voice) const;
    Vindrel_ADSRGlobalRecord* ownGlobalRecord() const
    {
        return reinterpret_cast<Vindrel_ADSRGlobalRecord*>(globalData);
    }
    int32_t getMode() const;
    const char* getLabel() const { return label; }
    bool requiresGate() const { return requireGate; }
    AM_AudioObject* getLinkedSource() const { return linkedSource.load(std::memory_order_acquire); }
    int32_t getPatternMask() const { return patternMask.load(std::memory_order_relaxed); }
    int getTriggerCount() const { return triggerCount; }
    int64_t getLastSliceEnd() const { return lastSliceEnd; }

    // The default trigger names that Trigger offers before a list is set.
    static const FixedString32* defaultTriggerNames();
    static constexpr int kDefaultTriggerCount = 2;

private:
    struct Call;

    // [audio] One call of the routine (see Vindrel_ADSR_Process.cpp).
    void render(int start, int count, CircuitChainEntry* entry, EngineData* engine);
    // [audio] render's one-chunk call of a voice (not in single mode) on the
    // module's own record: an idle one, or one whose plan holds by the count
    // of storage writes, at a standing rate, in a stage already formed, no
    // restart pending; false for any other call, with nothing written but
    // the trigger edge that render would take first.
    bool renderSteadyChunk(int start, CircuitChainEntry* entry, EngineData* engine);
    // [audio] Module and pattern mode: the trigger source's edge since the
    // last call moves the stage; the velocity the call takes.
    float triggerEdge(Vindrel_ADSRVoiceRecord& record) const;
    // [audio] render out of line (kCount: the call's count when known, else
    // 0), and a one-chunk call: the steady way, else renderCall.
    template <int kCount>
    [[gnu::noinline]] void renderCall(int start, int count, CircuitChainEntry* entry, EngineData* engine);
    [[gnu::noinline]] void renderOneChunk(int start, CircuitChainEntry* entry, EngineData* engine);
    // [audio] Single mode: keeps a computed call's values for the other voices
    // of the sub-block.
    void publishShared(const float* out, int start, int count, int64_t position);
    // render's steps: the record a call renders and its velocity (nullptr:
    // the values were copied from another voice, or none), a stage time's
    // coefficient (kept by time and rate), and the chunks of a call (false:
    // the envelope ended in the call and its record keeps the call's start).
    struct EnvelopeCall;
    Vindrel_ADSRVoiceRecord* callRecord(CircuitChainEntry* entry, int32_t mode, int start, int values,
                                        int64_t position, float* out, const EngineData& engine, float& velocity);
    float stageCoefficient(float time, double sampleRate);
    bool renderChunks(EnvelopeCall& call, Vindrel_ADSRVoiceRecord& record, float* out);
    // A chunk's coefficient at a modulated or snappy rate.
    float movingCoefficient(EnvelopeCall& call, float stageTime, int chunk);
    // [audio] Gate messages 80 (on) and 81 (off) of the trigger source.
    void triggerMessage(AM_Object* sender, bool on, int32_t voice, const void* data);
    // [audio] A gate-on's effect on the event voice's record.
    static void openVoice(Vindrel_ADSRVoiceRecord& record, float velocity);
    // [audio] Starts the stages on a record from the own parameters.
    void startStages(Vindrel_ADSRVoiceRecord& record) const;
    // [main, audio] The first module of this module's tree whose id or label
    // equals the name, in the order of the module directory (pre-order):
    // the audio manager's module lookup by name.
    AM_AudioObject* findModuleNamed(const char* name) const;

    char label[kLabelSize] = {};
    bool requireGate = false;
    std::atomic<AM_AudioObject*> linkedSource{nullptr};
    // The linked source in pattern mode where it is the oscillator module
    // (whose sequencer lanes send the gates), else none.
    std::atomic<Vindrel_Osc*> laneOscillator{nullptr};
    int32_t triggerCount = 0;
    std::atomic<int32_t> patternMask{0};
    const FixedString32* triggerList = nullptr;
    int64_t lastSliceEnd = 0;
    // Single mode: the values of the computed calls of the current sub-block,
    // by their place in it (entries 4 s .. 4 (s + n) - 1 of a call of n chunks from s).
    float sharedOutput[kMaxChunks * kValuesPerChunk] = {};
    ParamDef definition{};
    // [audio] Stage coefficients already computed, by their time and rate:
    // the exponential is a library call, and a stage's time seldom moves
    // from chunk to chunk, so a repeated time reuses the value it gave. A
    // small table indexed by the time's bits, so that voices in stages of
    // different times keep theirs.
    struct StageCoefficient {
        float time = 0.0f;      // 0: none kept
        double sampleRate = 0.0;
        float coefficient = 0.0f;
    };
    static constexpr int kKeptCoefficients = 16;
    StageCoefficient keptCoefficients[kKeptCoefficients];
    // [audio] Module and pattern mode: whether the trigger counts now (set,
    // and the key held where the gate is required), and the stage an edge
    // of it to `effective` moves `stage` to.
    bool triggerEffective(const Vindrel_ADSRVoiceRecord& record) const;
    static constexpr int32_t edgeStage(int32_t stage, bool effective)
    {
        return effective ? kAttack : (stage != kIdle ? kRelease : stage); // an attack from the present level
    }
    // [audio] The stage a call starts in after the trigger edge that
    // triggerEdge would take (module and pattern mode).
    int32_t stageAfterEdge(const Vindrel_ADSRVoiceRecord& record) const;
    // [audio] takesRunNow's rules from the stage a call starts in (`waits`:
    // an idle one keeps its row active, under a held key in pattern mode),
    // and its answer in pattern mode (out of line of the gate mode's).
    bool stageTakesRun(const Vindrel_ADSRGlobalRecord& own, const Vindrel_ADSRGlobalRecord& g,
                       const Vindrel_ADSRVoiceRecord& record, int32_t stage, bool waits, const EngineData& engine,
                       int chunks, uint64_t standing) const;
    [[gnu::noinline]] bool patternTakesRun(const Vindrel_ADSRGlobalRecord& own, const Vindrel_ADSRGlobalRecord& g,
                                           const Vindrel_ADSRVoiceRecord& record, int voice,
                                           const EngineData& engine, int chunks, uint64_t standing) const;
    // [audio] Pattern mode: whether no trigger edge can come within a run of
    // `chunks` chunks of voice `voice` (its source's lanes hold their gates).
    bool triggerStands(int voice, int chunks, const EngineData& engine) const;
    // [audio] Whether a release at a standing rate stays above 0 over `values`
    // values from `level` at the engine's rate (false while its coefficient is
    // not kept yet).
    bool releaseOutlasts(const Vindrel_ADSRGlobalRecord& g, float level, const EngineData& engine, int values) const;
    // [any] The coefficient to the power `values`, multiplied up value by value.
    static double residualFactor(float coefficient, int values);

    // [audio] What a call takes from the global record alone: the depths and,
    // formed when a chunk first needs it, each stage's settings and its
    // coefficient at a standing rate. Kept while every word of the record
    // and the sample rate read as they did when the plan was made; for the
    // module's own record, while the instance's count of storage writes
    // (AM_StorageWrites.h) stands since the plan was checked and the rate
    // is the same.
    struct StagePlan {
        Vindrel_ADSRStageSettings settings;
        float coefficient = 0.0f;
        bool formed = false;
        bool steady = false;  // formed at a standing rate (the steady chunk's way takes it)
        uint8_t spare[6] = {};  // 32 bytes: a stage's place is a shift of its index
    };
    static_assert(sizeof(StagePlan) == 32);
    struct RecordPlan {
        Vindrel_ADSRGlobalRecord record{};
        float sampleRate = std::bit_cast<float>(~uint32_t{0});
        float rateDepth = 0.0f;
        bool standingRate = false;  // no rate modulation, no snappy mode: the stages' times stand
        float levelDepth = 0.0f;
        float velocityDepth = 0.0f;
        float peakBase = 1.0f;  // 1 - velocityDepth: a velocity's peak adds velocity x velocityDepth
        StagePlan stages[kIdle];
        // With the release's stage: its coefficient's residualFactor for
        // runs of 1 to kMaxChunks chunks, which releaseOutlasts asks for at
        // every voice's run of the release.
        double releaseFactors[kMaxChunks] = {};
        uint64_t writes = AM_kUncountedWrites;  // the count at the last check, or none
    };
    // [audio] The plan of the record `g` at `sampleRate`, made anew when they
    // moved. `writes`: the instance's count of storage writes where `g` is
    // the module's own record and there is one, else null (every word compared).
    const RecordPlan& recordPlan(const Vindrel_ADSRGlobalRecord& g, float sampleRate, uint64_t* writes);
    // [audio, main] Whether the plan was made from this record and rate.
    bool planHolds(const Vindrel_ADSRGlobalRecord& g, float sampleRate) const;
    // [audio] Whether the plan stands by the storage-write count `count` (read
    // before the words) at `sampleRate`, without a look at the words.
    bool planCounted(uint64_t count, float sampleRate) const;
    // [audio] A stage's part of the plan, formed on first use.
    const StagePlan& stagePlan(int32_t stage, double sampleRate);
    [[gnu::noinline]] void formStagePlan(StagePlan& kept, int32_t stage, double sampleRate);
    RecordPlan plan;
};
