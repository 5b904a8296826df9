#pragma once
// Timing pieces of the engine.
//
// - TransportState: the head of EngineData: sample-rate fields, the host's
//   musical time (tempo, song position, bar), the swing settings and the block
//   counters. advance() computes one sub-block's step; the block routine copies
//   nextSongPosition into songPosition after rendering, so modules always see
//   the position at the start of the sub-block they render.
// - AM_syncDivisionRates: cycles per beat of the 24 tempo-sync
//   divisions, indexed like the SyncDivisions name table.
// - AM_StopWatch: processing-load meter over a sliding window of 200 places of
//   64 samples. The audio manager starts it at the start of a block and stops it
//   at the end [audio]; the editor keeps watches of its own [main]. Load and
//   peak may be read from any thread (values may be a block old).

#include "AudioModulesFrame/AM_AudioObject.h"

#include <array>
#include <atomic>
#include <cstdint>

// Cycles per beat (quarter note) of each tempo-sync division, by index of the
// SyncDivisions names: 0..6 straight "1/64" .. "1/1"; 7..11 dotted "1/32 dot"
// .. "1/2 dot" (a dotted note lasts 3/2 of the plain one); 12..16 triplet
// "1/16 trip" .. "1/1 trip" (2/3 of the plain one); 17..23 "2/1" .. "8/1".
inline constexpr std::array<double, 24> AM_syncDivisionRates = {
    16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25,
    16.0 / 3.0, 8.0 / 3.0, 4.0 / 3.0, 2.0 / 3.0, 1.0 / 3.0,
    6.0, 3.0, 1.5, 0.75, 0.375,
    0.125, 1.0 / 12.0, 1.0 / 16.0, 1.0 / 20.0, 1.0 / 24.0, 1.0 / 28.0, 1.0 / 32.0,
};

// [any] The rate of a division index, the index clamped into the table.
double AM_syncDivisionRate(int index) noexcept;

struct TransportState {
    // Timing head, written by the adapter when the host activates processing.
    float sampleRate = 0.0f;
    float inverseSampleRate = 0.0f;   // seconds per sample; the time step of controller smoothing
    float rateScale = 0.0f;
    float rateScaleStep = 0.0f;
    double sampleRateDouble = 0.0;
    double secondsPerSample = 0.0;
    int32_t sampleRateInt = 0;

    // Host transport, written by the adapter per block.
    int32_t hostPlaying = 0;          // non-zero while the host's transport plays
    double tempo = 120.0;             // beats (quarter notes) per minute
    double songPosition = 0.0;        // beats at the start of the sub-block
    float barStart = 0.0f;            // beats
    float barLength = 4.0f;           // beats per bar

    // Written by advance().
    double nextSongPosition = 0.0;    // position at the end of the sub-block
    double positionIncrement = 0.0;   // beats advanced; the swung advance while swing is on
    double accumulatedIncrement = 0.0;// sum of increments since the last sync (block routine)
    int32_t barCrossed = 0;           // the sub-block reaches the next bar line

    // Swing: settings stored by the core parameters SBase, Swing, SLite, STrig.
    int32_t swingDivision = 0;        // index into AM_syncDivisionRates
    float swingAmount = 0.0f;         // percent, 0 = off
    float swingGate = 1.0f;           // written: 1.0 in the second (late) half of a swing pair, else 0.0
    int32_t syncFlag = 0;             // the swing grid restarts at syncAnchor
    double syncAnchor = 0.0;          // beats; stepped back onto the grid by advance()
    double lastGridStep = 0.0;        // grid step reached so far
    double effectiveTempo = 120.0;    // written: tempo that the swung increment amounts to
    double gridPhase = 0.5;           // written: 0 <= phase < 1 within a swing pair
    double swungPhase = 0.5;          // written

    // Block counters.
    int64_t totalChunks = 0;          // 16-sample chunks rendered before the current sub-block
    int32_t chunksToRender = 0;       // chunks left in the host block
    int32_t subBlockChunks = 0;       // chunks of the current sub-block

    // [audio] One sub-block of samples (a multiple of 16): updates the chunk
    // counters, the increment, nextSongPosition, barCrossed and the swing
    // fields. songPosition is left for the caller to move.
    void advance(int samples) noexcept;
};

class AM_StopWatch : public AM_AudioObject {
public:
    static constexpr int kRingPlaces = 200;
    static constexpr int kSamplesPerPlace = 64;

    using Clock = int64_t (*)();

    enum Mode : int { kStart = 0, kStop = 1 };

    // [main] "watch: watch" unless named otherwise; flag 0x10, channel count 2.
    explicit AM_StopWatch(AM_AudioOwner* owner, const char* name = "watch: watch");

    int getVoiceDataSize() override { return 0; }
    int getDataSize() override { return 0; }
    // [audio] Measures (mode kStart or kStop) on the outermost watch with the
    // chunk count's samples and the engine's sample rate.
    void process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine) override;
    void initData(EngineData*) override {}

    // [audio] Event 0 starts, event 1 stops and records `samples` at
    // `sampleRate` on the outermost watch of `watch`; other events do nothing.
    static void measure(AM_StopWatch* watch, int event, int samples, double sampleRate) noexcept;

    // [main] Which event process() sends, and the watch that keeps the measurement.
    void setMode(int mode) noexcept { watchMode = mode; }
    void setOuterWatch(AM_StopWatch* watch) noexcept { outerWatch = watch; }
    // [main] Replaces the monotonic clock (nanoseconds); tests script it.
    void setClock(Clock clock) noexcept { clockSource = clock; }

    // [any] Percent of real time spent, over the window, and its highest value.
    double getLoad() const noexcept { return currentLoad.load(std::memory_order_relaxed); }
    double getPeakLoad() const noexcept { return peakLoad.load(std::memory_order_relaxed); }
    int getRingPosition() const noexcept { return ringPosition; }
    bool isRunning() const noexcept { return running; }

    // [any] The monotonic clock in nanoseconds.
    static int64_t monotonicNanoseconds() noexcept;

private:
    AM_StopWatch* outermost() noexcept;

    int watchMode = kStart;
    AM_StopWatch* outerWatch = nullptr;
    Clock clockSource = &monotonicNanoseconds;
    bool running = false;
    int64_t startTime = 0;
    int64_t stopTime = 0;
    int ringPosition = 0;
    int64_t timeSum = 0;
    std::array<int64_t, kRingPlaces> ringTimes{};
    int64_t sampleSum = 0;
    std::array<int64_t, kRingPlaces> ringSamples{};
    // Relaxed atomics: written by the measuring thread, read by meters elsewhere.
    std::atomic<double> currentLoad{0.0};
    std::atomic<double> peakLoad{0.0};
};
