#pragma once
// AM_ModMapper: a per-voice modulation source of a voice circuit ("MMap1:
// MMap1" in the product). A user-drawn map of up to 128 steps in -1..1, of
// which the first n (2..128, chosen by Num) are in use, becomes one bipolar
// output: the step chosen by the note's key (Key), a step chosen or
// interpolated by an input modulation source (Map Quantise, Map Smooth), or
// the next step at every note start (Increment), smoothed by a two-pole
// state-variable low-pass at 1 kHz. The mapper also keeps a bank of ten
// 2048-point tables of the map that other modules read as waveforms: table 0
// is the staircase, table k (1..9) keeps its harmonics 1 .. 2^(10-k).
//
// Design note:
// - Tables: three banks handed round as a triple buffer. The audio thread
//   reads the front bank (the waveform consumers read it through
//   getFrontBankSource, at each call), the builder writes the back bank, and
//   the third waits in the hand-over slot, marked fresh when a build put it
//   there. The audio thread only swaps its front bank for a fresh one: one
//   atomic exchange, no copy, no lock, no build.
// - Building: on the main thread. An edit of the steps or of Num there takes
//   the builder lock, snapshots the clamped steps (an edit of the steps only),
//   raises the steps version, builds the back bank and hands it over. A change
//   that arrives on the audio thread (a learned controller, automation, a
//   randomize) is queued for the main thread through the owner; so is a
//   front bank found stale for any other reason (n written without an edit).
//   Offline, where the host may give no main-thread turn until the render
//   ends, the rendering thread builds itself (when the lock is free).
// - A build is one forward transform of table 0 (every table filters the same
//   spectrum) and nine inverse transforms, on memory allocated by
//   allocateTables; nothing of it allocates.
// - Note starts and process calls run on the audio thread. The Increment
//   counter is an atomic shared by all voices; note starts and reset are its
//   only writers.

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_FFT.h"
#include "AudioModulesFrame/AM_StorageWrites.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// Global data block of the mapper (getDataSize answers 560 bytes).
struct ModMapperData {
    int32_t mode;                // AM_ModMapper::Mode
    int32_t num;                 // index into the step-count table
    int32_t modSource;           // input modulation buffer of the Map modes
    float steps[128];
    int32_t ownBuffer;           // the output's modulation buffer
    uint32_t* activityWord;      // the engine's activity-mask word with the output's bit; none: no bit
    uint32_t activityBit;        // the output's bit in that word
    float* frontBank;            // the audio thread's bank; none until resetState() after allocateTables()
};
static_assert(sizeof(ModMapperData) <= 560, "the mapper's global block is 560 bytes");

// Per-voice data block of the mapper (getVoiceDataSize answers 32 bytes).
struct ModMapperVoiceData {
    int32_t key;
    int32_t step;                // the Increment step this voice plays
    float band;                  // smoothing filter states
    float low;
    uint8_t restart;             // the next call starts the filter at its input
    uint8_t spare[15];
};
static_assert(sizeof(ModMapperVoiceData) == 32, "the mapper's voice block is 32 bytes");

class AM_ModMapper : public AM_AudioObject {
public:
    static constexpr int kMaxSteps = 128;
    static constexpr int kStepCountChoices = 18;
    static constexpr int kTableCount = 10;
    static constexpr int kTablePoints = 2048;
    static constexpr int kGuardPoints = 4;
    static constexpr int kTableStride = kTablePoints + kGuardPoints;  // 2052 reals
    static constexpr int kBankFloats = kTableCount * kTableStride;
    static constexpr int kBankBytes = kBankFloats * 4 + 64;            // 82144 bytes
    static constexpr int kDataBytes = 560;
    static constexpr int kVoiceDataBytes = 32;
    static constexpr uint32_t kOutputKind = 0xa0003;                  // bipolar, allowed source

    enum Mode : int32_t { kKey = 0, kMapSmooth = 1, kMapQuantise = 2, kIncrement = 3 };
    enum Param : int { kParamMode = 0, kParamSource = 1, kParamSteps = 2, kParamRunning = 3, kParamNum = 4 };

    // [main] 5 parameters, no channels, one modulation output and buffer; a
    // gate chain member whose activity follows its output. The builder then
    // adds it to a voice circuit and calls setAlwaysActive and allocateTables.
    AM_ModMapper(AM_AudioOwner* owner, const char* name);
    // [main] Frees both banks.
    ~AM_ModMapper() override;

    int getVoiceDataSize() override { return kVoiceDataBytes; }
    int getDataSize() override { return kDataBytes; }
    // [any] Mode, MSrc, Stps, Run, Num (a table built once).
    const ParamDef* getParameterInfo(int index) override;
    // [any] Mode: "Key", "Map Smooth", "Map Quantise", "Increment"; Num: "2" .. "128".
    int getParameterOptions(int index, const FixedString32** names) override;
    // [any] Mode, MSrc, the first step, the running step, Num; none before the
    // data is assigned (except the running step).
    void* getParameterValuePointer(int index) override;
    // [any] Steps: clamps every step into -1..1 (NaN to 0). On the main
    // thread, when a step differs from the last seen, snapshots them and
    // raises the steps version; then (Steps or Num) builds and hands over the
    // tables unless the last hand-over holds them. On the audio thread it only
    // queues that for the main thread. The steps are read from the mapper's
    // own data, not from value.
    void parameterChanged(int index, const void* value) override;
    // [any] Steps: randomizeSteps(), true; others false.
    bool triggerParameter(int index, float value) override;
    // [main] The table build the audio thread queued.
    void carryOutDeferred(int tag) override;
    AM_ProcessRoutine getProcessRoutine(EngineData* engine) override;
    // [audio] A run in one call gives its chunks' values one call each (the
    // smoothing runs value by value across calls): yes unless a Map mode
    // reads an input row that does not stand.
    bool takesRunNow(const CircuitChainEntry& call, const EngineData& engine, int chunks, uint64_t standing,
                     int startChunk) const override;
    // [audio, main] Makes the front bank visible to the process routine and
    // sets the Increment counter so that the next note start plays step 0.
    void resetState() override;
    // Voice filters, running step, play and display stamps as after construction.
    void clearRunningState() override;
    // [main] As the base's, kind kOutputKind.
    void describeModSource(int index, AM_ModOutputInfo* info) override;
    // [main] Own buffer and activity bit into the data, then randomizeSteps().
    void initData(EngineData* engine) override;
    // [audio] Kind 1 (note started): stores the key (pitch rounded), restarts
    // the smoothing and takes the next Increment step, from 0 again on the
    // first note after the host started playing. Other kinds do nothing.
    void processGateEvent(int* voice, int* kind, float* velocity, float* pitch, EngineData* engine) override;

    // [main] Allocates the three table banks (zeroed); a second call keeps them.
    virtual void allocateTables();
    // [any] One draw of the shared random generator per step: step = 2r - 1;
    // then as an edit of the steps (the tables follow at once on the main
    // thread, queued from the audio thread).
    virtual void randomizeSteps();

    // [audio] The process routine: takes a fresh bank when one was handed
    // over (or asks for a build when the front bank is stale), then the
    // output of the entry's voice for the span.
    static void mapVoice(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);

    // [any] n for a Num value (clamped into 0..17).
    static int stepCountFor(int num) noexcept;
    // [any, the transform's only caller] Builds the ten tables of a map of
    // `count` steps into `bank` (kBankFloats reals), allocating nothing; false
    // when the transform is not one of kTablePoints (only table 0 is written).
    static bool buildBank(const float* steps, int count, AM_FFT& fft, AM_FFT::Complex* spectrum,
                          AM_FFT::Complex* filtered, float* bank) noexcept;

    // --- state access (consumers, tests) -------------------------------------
    // [audio] The bank the waveform consumers read (none before allocateTables).
    const float* getFrontBank() const { return frontBank; }
    // [any] Where the consumers find the front bank at each call; it moves
    // when the audio thread takes a fresh one.
    const float* const* getFrontBankSource() const { return &frontBank; }
    // [main] The bank the next build writes (builder lock).
    const float* getBackBank() const { return banks[static_cast<std::size_t>(backIndex)]; }
    ModMapperData* getMapperData() const { return reinterpret_cast<ModMapperData*>(globalData); }
    // [audio] Voice v's block (none outside the voices or before assignData).
    ModMapperVoiceData* getMapperVoiceData(int voice) const;
    // [any] The builder lock (rebuild input, back bank); the audio thread
    // takes it only offline, and only when it is free.
    std::mutex& getTableLock() { return tableLock; }
    // [any] Rises with every edit that changes a step.
    int getStepsVersion() const { return stepsVersion.load(std::memory_order_acquire); }
    // [audio] What the front bank was made from: steps version and n (0 before the first build).
    int getFrontStepsVersion() const { return frontStepsVersion; }
    int getFrontStepCount() const { return frontStepCount; }
    // [audio] Front banks taken; builds the rendering thread did itself
    // (offline only); builds it queued for the main thread; requests the
    // owner could not queue (they are asked again at the next call).
    int getFrontUpdateCount() const { return frontUpdates; }
    int getAudioBuildCount() const { return audioBuilds; }
    int getDeferredUpdateCount() const { return deferredUpdates; }
    int getDroppedRequestCount() const { return droppedRequests; }
    // [main] Banks built and handed over off the audio thread.
    int getPreparedBuildCount() const { return preparedBuilds; }
    int getSharedStepCounter() const { return sharedStepCounter.load(std::memory_order_relaxed); }
    int getDisplayVoice() const { return displayVoice; }
    float getRunningStep() const { return runningStep; }
    float getSmoothingCoefficient() const { return smoothingCoefficient; }

private:
    static constexpr int kTagBuildTables = 1;
    static constexpr int kFreshBank = 4;   // flag of the hand-over slot beside the bank index

    // [any] The thread's reaction to a change of the steps (stepsEdited) or of n.
    void tablesChanged(bool stepsEdited);
    // [any] Clamps the steps in the data (no lock: the audio thread may call it).
    void clampSteps();
    // Snapshots the steps (when `scan`) and builds and hands over the tables
    // unless the last hand-over holds them. `wait`: take the builder lock,
    // else only when it is free; false when it was not free.
    bool refreshTables(bool scan, bool wait);
    // [audio] Asks the main thread for a build, once until it ran.
    void requestBuild();
    // [audio] Takes a fresh bank; asks for a build when the front bank is
    // stale. True when it held the steps and `count` (nothing to do).
    bool updateFrontBank(int count);
    // [audio] Swaps the front bank for the one handed over, when it is fresh.
    bool takeFreshBank();
    // What a call reads of the global block and the engine besides the steps
    // and the activity bit, kept while the instance's storage-write count
    // (AM_StorageWrites.h), the block, its own buffer and the engine's bus
    // stand.
    struct CallPlan {
        uint64_t writes = AM_kUncountedWrites;   // the count at the last check, or none
        const ModMapperData* data = nullptr;
        const float* controlBus = nullptr;
        int32_t signalSlotCount = -1;
        double secondsPerSample = 0.0;           // the rate the coefficient is set for
        int32_t ownBuffer = -1;
        int32_t mode = kKey;
        int32_t n = 2;                           // steps in use
        float* out = nullptr;                    // the own row; none: the output is not written
        // The front bank held the steps and n at the last look, nothing
        // pending, and the call had a row and a filter coefficient: until a
        // fresh bank is handed over or the audio thread edits the steps,
        // there is nothing to look at.
        bool ready = false;
    };
    // [audio] The plan of `data` on `engine`, made anew when it does not hold.
    const CallPlan& callPlan(const ModMapperData& data, const EngineData& engine);
    void formCallPlan(const ModMapperData& data, const EngineData& engine);
    // [audio] A call's looks at the front bank, the span, the activity bit, the
    // row and the coefficient when the plan is not ready: whether it renders.
    bool prepareCall(int chunkCount, const ModMapperData& data, const EngineData& engine);
    void renderVoice(int startChunk, int chunkCount, CircuitChainEntry* entry, EngineData* engine);
    // [audio] Whether `voice`, rendered at `stamp`, shows its step (the display voice, or the one that takes over).
    bool showsStep(int voice, int64_t stamp);

    std::array<float*, 3> banks{};
    float* frontBank = nullptr;                  // banks[frontIndex] (audio thread)
    int frontIndex = 0;                          // audio thread
    int backIndex = 1;                           // builder (tableLock)
    std::atomic<int> handOver{2};                // bank index, kFreshBank when a build put it there
    std::array<int, 3> bankVersions{};           // what each bank holds: written before its hand-over
    std::array<int, 3> bankCounts{};
    int handedVersion = 0;                       // what the last hand-over holds (tableLock)
    int handedCount = 0;
    std::mutex tableLock;
    std::array<float, kMaxSteps> stepCopy{};     // steps as the last scan saw them (tableLock)
    std::array<float, kMaxSteps> rebuildSteps{}; // rebuild input (tableLock)
    std::atomic<bool> buildRequested{false};     // a build is queued for the main thread
    std::atomic<bool> stepsEditPending{false};   // an edit of the steps on the audio thread, not yet scanned
    float runningStep = 0.0f;
    int64_t displayStamp = 0;
    std::atomic<int32_t> sharedStepCounter{0};
    int64_t playStartStamp = 0;
    uint8_t wasPlaying = 0;
    int displayVoice = 0;
    std::atomic<int32_t> stepsVersion{0};        // raised under tableLock
    int frontStepsVersion = 0;                   // what the front bank holds (audio thread)
    int frontStepCount = 0;
    float smoothingCoefficient = 0.0f;
    double smoothingSeconds = 0.0;               // the sample period the coefficient was set for
    CallPlan plan;                               // audio thread
    int frontUpdates = 0;
    int audioBuilds = 0;
    int deferredUpdates = 0;
    int droppedRequests = 0;
    int preparedBuilds = 0;

    // Transform and spectra of a build (under tableLock).
    AM_FFT fft{kTablePoints};
    std::array<AM_FFT::Complex, kTablePoints / 2 + 1> spectrum{};
    std::array<AM_FFT::Complex, kTablePoints / 2 + 1> filtered{};
};
