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
// - Tables: the front bank (read by the waveform consumers and written only
//   by the audio thread, so consumers on the audio thread see whole tables)
//   and the back bank (where tables are built, under the table lock). The
//   front bank is current when it was made from the steps of the current
//   steps version and from the current n.
// - Building: an edit of the steps (parameterChanged, main thread) takes the
//   table lock, refreshes the rebuild input (the clamped steps), raises the
//   steps version and builds the back bank there, off the audio thread; a Num
//   edit does the same when the lock is free. The first process call that
//   finds the front bank stale try-locks the lock: with a back bank prepared
//   for the current steps version and n it only copies it into the front bank;
//   otherwise (n changed without an edit, or the steps were randomised) it
//   builds the back bank itself first.
// - The audio thread never waits: when the lock is taken (an edit in
//   progress) it keeps the old tables and tries again at its next call.
// - A build is one forward transform of table 0 (every table filters the same
//   spectrum) and nine inverse transforms, on memory allocated by
//   allocateTables; the process routine allocates nothing.
// - Note starts and process calls run on the audio thread. The Increment
//   counter is an atomic shared by all voices; note starts and reset are its
//   only writers.

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_FFT.h"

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
    float* frontBank;            // none until resetState() after allocateTables()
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
    // [main] Steps: clamps every step into -1..1 (NaN to 0); when one differs
    // from the last seen, refreshes the rebuild input, raises the steps
    // version and prepares the back bank (under the table lock). Num: when it
    // changed, prepares the back bank if the lock is free (it may come from the
    // audio thread, which must not wait). The steps are read from the mapper's
    // own data, not from value.
    void parameterChanged(int index, const void* value) override;
    // [main] Steps: randomizeSteps(), true; others false.
    bool triggerParameter(int index, float value) override;
    AM_ProcessRoutine getProcessRoutine(EngineData* engine) override;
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

    // [main] Allocates both table banks (zeroed); a second call keeps them.
    virtual void allocateTables();
    // [main] One draw of the shared random generator per step: step = 2r - 1,
    // also the rebuild input. The last-seen copy becomes 2.0 so that the next
    // parameterChanged(Steps) counts the map as changed.
    virtual void randomizeSteps();

    // [audio] The process routine: brings the front bank up to date when it is
    // stale and the lock is free, then the output of the entry's voice for the span.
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
    const float* getBackBank() const { return backBank; }
    ModMapperData* getMapperData() const { return reinterpret_cast<ModMapperData*>(globalData); }
    // [audio] Voice v's block (none outside the voices or before assignData).
    ModMapperVoiceData* getMapperVoiceData(int voice) const;
    // [any] The lock of the rebuild input and the back bank; the audio thread only try-locks it.
    std::mutex& getTableLock() { return tableLock; }
    // [any] Rises with every edit that changes a step.
    int getStepsVersion() const { return stepsVersion.load(std::memory_order_acquire); }
    // [audio] What the front bank was made from: steps version and n (0 before the first build).
    int getFrontStepsVersion() const { return frontStepsVersion; }
    int getFrontStepCount() const { return frontStepCount; }
    // [audio] Front bank updates; of their builds, those the audio thread had
    // to do itself; updates put off because the lock was taken.
    int getFrontUpdateCount() const { return frontUpdates; }
    int getAudioBuildCount() const { return audioBuilds; }
    int getDeferredUpdateCount() const { return deferredUpdates; }
    // [main] Back banks built by edits, off the audio thread.
    int getPreparedBuildCount() const { return preparedBuilds; }
    int getSharedStepCounter() const { return sharedStepCounter.load(std::memory_order_relaxed); }
    int getDisplayVoice() const { return displayVoice; }
    float getRunningStep() const { return runningStep; }
    float getSmoothingCoefficient() const { return smoothingCoefficient; }

private:
    // Builds the back bank from the rebuild input for n steps (lock held).
    bool buildBackBank(int count);
    // [main] Builds the back bank for the current steps version and Num unless
    // it already holds them (lock held).
    void prepareBackBank();
    // [audio] Brings the front bank up to date for n steps (try-lock).
    void updateFrontBank(int count);
    void renderVoice(int startChunk, int chunkCount, CircuitChainEntry* entry, EngineData* engine);

    float* frontBank = nullptr;
    float* backBank = nullptr;
    std::mutex tableLock;
    std::array<float, kMaxSteps> stepCopy{};     // steps as parameterChanged last saw them
    std::array<float, kMaxSteps> rebuildSteps{}; // rebuild input, guarded by tableLock
    float runningStep = 0.0f;
    int64_t displayStamp = 0;
    std::atomic<int32_t> sharedStepCounter{0};
    int64_t playStartStamp = 0;
    uint8_t wasPlaying = 0;
    int displayVoice = 0;
    std::atomic<int32_t> stepsVersion{0};        // raised under tableLock
    int backStepsVersion = -1;                   // what the back bank holds (tableLock)
    int backStepCount = 0;
    int frontStepsVersion = 0;                   // what the front bank holds (audio thread)
    int frontStepCount = 0;
    float smoothingCoefficient = 0.0f;
    int lastNum = 0;
    int frontUpdates = 0;
    int audioBuilds = 0;
    int deferredUpdates = 0;
    int preparedBuilds = 0;

    // Transform and spectra of a build (under tableLock).
    AM_FFT fft{kTablePoints};
    std::array<AM_FFT::Complex, kTablePoints / 2 + 1> spectrum{};
    std::array<AM_FFT::Complex, kTablePoints / 2 + 1> filtered{};
};
