#pragma once
// AM_Oscilloscope: captures the instance's signal for the editor's scope
// display ("Scope1: Scope1", a member of the main circuit). A channel pair
// (or a modulation source) is reduced to 512 columns, each the mean, maximum
// and minimum of a run of samples as bytes (b stands for b / 127 - 1), offered
// through getParameterData(4) as 1536 bytes.
//
// Design note:
// - Sweep states per voice block: reset (by reset, initData or a note start:
//   both sets cleared, column 0, the sweep starts at once) -> sweep (columns
//   0..511) -> waiting (column 512) for the two-level trigger: a fall through
//   Crossing1 arms it, a rise through Crossing2 fires it -> next sweep.
// - A trigger that fires from a previous value above 0 starts no sweep; the
//   value is then dropped, so nothing is ever stored outside the 512 columns.
// - Buffered mode alternates the two display sets at each sweep start and the
//   editor reads the finished one; continuous mode always writes set 0.
// - Rest: the capture serves only a reader of the plot. A scope starts at
//   rest with Update raised (no display has read it yet), and once no read of
//   Plot has come for a second and two sweeps' length, the capture rests
//   again and raises Update, so that a display shown later (it reads the plot
//   when Update is set) reads at its next tick; the first call after a read
//   captures again, with the sweep state and any reset a note start asked for
//   meanwhile as the rest left them.
// - Threads: capture and note starts run on the audio thread. The editor calls
//   getParameterData(4) from its own thread and reads the 1536 bytes without a
//   lock while the audio thread may be writing them: a torn read only shows a
//   partly updated display for one frame. Update, the reset request, the
//   writing set and the read mark are accessed atomically (relaxed).

#include "AudioModulesFrame/AM_AudioObject.h"

#include <cstdint>

// Global data block of the scope (getDataSize answers 32 bytes).
struct OscilloscopeData {
    int32_t mode;                // 0 continuous, 1 buffered
    float frequency;             // 512 columns span about 2^frequency seconds
    float scale;                 // input gain 2^scale
    int32_t input;               // 0 mean of L and R, 1 L, 2 R, 3 the modulation source
    float crossing1;             // percent: the arming level (falling)
    float crossing2;             // percent: the firing level (rising)
    int32_t pitchCrossings;      // kept for the editor; no effect on the capture
    int32_t modSource;           // modulation buffer read with input 3
};
static_assert(sizeof(OscilloscopeData) == 32, "the scope's global block is 32 bytes");

// One display set: the three column arrays the editor draws.
struct OscilloscopeSet {
    static constexpr int kColumns = 512;
    uint8_t mean[kColumns];
    uint8_t maximum[kColumns];
    uint8_t minimum[kColumns];
};
static_assert(sizeof(OscilloscopeSet) == 1536, "a display set is 1536 bytes");

// Per-voice data block of the scope (getVoiceDataSize answers 3120 bytes).
struct OscilloscopeVoiceData {
    OscilloscopeSet sets[2];
    float runningMaximum;
    float runningMinimum;
    float runningSum;
    int32_t samples;             // samples in the current column
    int32_t column;              // 0..511 sweeping, 512 waiting for the trigger
    int32_t writingSet;          // 0 or 1
    float previous;
    int32_t armed;
    int32_t resetRequest;
    uint8_t spare[12];
};
static_assert(sizeof(OscilloscopeVoiceData) == 3120, "the scope's voice block is 3120 bytes");

class AM_Oscilloscope : public AM_AudioObject {
public:
    static constexpr int kColumns = OscilloscopeSet::kColumns;
    static constexpr int kPlotParameter = 4;
    static constexpr int kDataBytes = 32;
    static constexpr int kVoiceDataBytes = 3120;
    static constexpr uint8_t kZeroByte = 127;

    enum Param : int {
        kParamMode = 0, kParamFrequency = 1, kParamScale = 2, kParamUpdate = 3, kParamPlot = 4, kParamInput = 5,
        kParamCrossing1 = 6, kParamCrossing2 = 7, kParamPitchCrossings = 8, kParamModSource = 9,
    };
    enum Input : int32_t { kInputMean = 0, kInputLeft = 1, kInputRight = 2, kInputModSource = 3 };

    // [main] 10 parameters, 2 channels, no modulation outputs; a gate chain
    // member with one entry per channel copy.
    AM_Oscilloscope(AM_AudioOwner* owner, const char* name);

    int getVoiceDataSize() override { return kVoiceDataBytes; }
    int getDataSize() override { return kDataBytes; }
    // [any] The ten definitions (a table built once).
    const ParamDef* getParameterInfo(int index) override;
    // [any] Mode: "Continuous", "Buffered".
    int getParameterOptions(int index, const FixedString32** names) override;
    // [any] The value addresses; Plot (4) has none.
    void* getParameterValuePointer(int index) override;
    // [editor thread] Plot (4): clears Update, notes the read (a resting
    // capture runs again from the next call) and answers the 1536 bytes of
    // the finished set of the first voice block. Other ids print a message
    // and answer none.
    void* getParameterData(int index) override;
    // [main] Mode takes the new value (an int, the storage format).
    void parameterChanged(int index, const void* value) override;
    AM_ProcessRoutine getProcessRoutine(EngineData* engine) override;
    // [audio, main] Requests a reset of every voice block.
    void resetState() override;
    // [main] Every voice block: reset request, both sets at the zero byte.
    void initData(EngineData* engine) override;
    // [audio] Kind 1 (note started) requests a reset of the voice's block.
    void processGateEvent(int* voice, int* kind, float* velocity, float* pitch, EngineData* engine) override;

    // [audio] The process routine.
    static void captureVoice(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);

    // [any] Samples per column: max(1, 2^frequency * sampleRate / 512), truncated.
    static int samplesPerColumn(float frequency, float sampleRate) noexcept;
    // [any] The column byte of a value: 254 above 1, 0 below -1 (and NaN),
    // else (value + 1) * 127 rounded.
    static uint8_t columnByte(float value) noexcept;

    // --- state access (editor, tests) ------------------------------------------
    // [any] 1.0 when new display data is ready.
    float getUpdate() const;
    // [audio] Whether the capture rests, no reader having read the plot for a while.
    bool isResting() const noexcept { return resting; }
    OscilloscopeData* getScopeData() const { return reinterpret_cast<OscilloscopeData*>(globalData); }
    // Voice v's block (none outside the voices or before assignData).
    OscilloscopeVoiceData* getScopeVoiceData(int voice) const;

private:
    // Every voice's block of every channel copy.
    template <typename Visit>
    void forEachBlock(Visit visit);
    void requestReset(OscilloscopeVoiceData* block);
    void capture(int startChunk, int chunkCount, CircuitChainEntry* entry, EngineData* engine);
    // [audio] Counts the frames since the plot was last read: the samples per
    // column, or 0 while the capture rests.
    int followReader(int frames, const OscilloscopeData& data, float sampleRate) noexcept;

    float update = 1.0f;       // raised at the start: whatever shows the plot reads it and wakes the capture
    int32_t plotRead = 0;      // set by each read of the plot, taken by the audio thread
    int64_t unreadFrames = 0;  // [audio] frames of the first block since that read
    bool resting = true;       // [audio] until the first read
};
