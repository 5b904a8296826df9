#pragma once
// EngineData: the per-instance record that every process routine receives.
//
// Design note:
// - One block per instance, made (zeroed, 16-byte aligned) by the audio
//   manager before the first block; the areas it points to (control bus,
//   channel buffers, matrix records, circuit tables) live in the same block.
// - The head is the TransportState (timing, transport, swing, block counters).
// - Written on the audio thread by the block routine and the modules; the
//   adapter writes the timing head while processing is stopped and the host
//   channel pointers and frame count before each block.
// - Time units: a sub-block has at most 64 samples, made of 16-sample chunks;
//   control signals run at one value per 4 samples, so a control-bus row holds
//   16 values per sub-block (4 per chunk). The audio manager's block routine
//   renders one chunk per process call (a sub-block of 16 samples), on the
//   engine's own grid, so that host block sizes never change the sound.

#include "AudioModulesFrame/AM_StopWatch.h"

#include <atomic>
#include <bit>
#include <cstdint>

class AM_AudioObject;
class AM_MidiEventChain;
class AM_GateEventChain;

// One modulation-matrix slot as the matrix parameters write it.
struct AM_MatrixSlotRecord {
    int32_t source = 0;
    int32_t targetParameter = -1;  // catalogue index
    float depth = 0.0f;
    int32_t viaSource = 0;
    float viaDepth = 0.0f;
    int32_t assignment = -1;       // the assignment record the audio manager made of it
};

// One resolved assignment that a circuit applies before its chain and restores after it.
struct AM_MatrixAssignment {
    int32_t sourceRow = 0;         // control-bus row of the source
    float amount = 0.0f;
    int32_t viaRow = 0;            // 0: no via source
    float viaDepthPercent = 0.0f;
    float* target = nullptr;       // value address of the target parameter
    float savedBase = 0.0f;        // target value before the apply
    float appliedValue = 0.0f;     // what the apply wrote
    int32_t applied = 0;
    float scale = 1.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
};

struct EngineData : TransportState {
    static constexpr int kHostChannels = 16;
    static constexpr int kControlValuesPerRow = 16;
    static constexpr int kSamplesPerBuffer = 64;

    int32_t productVersion = 0;    // major * 65536 + minor * 256 + patch
    uint32_t frameCount = 0;       // frames of the current host block
    int32_t cpuLevel = 1;          // 7 SSE3, 3 SSE2, else 1

    // Host channel pointers of the current block; a null right channel stands for the left one.
    float* outputChannels[kHostChannels] = {};
    float* inputChannels[kHostChannels] = {};
    float* auxInputChannels[kHostChannels] = {};

    // Channel buffers of 64 samples; a stereo pair is buffers b and b + 1.
    float* channelBuffers = nullptr;
    int32_t channelBufferCount = 0;
    // Scratch channel buffers (the dry copies of crossfading entries).
    float* scratchBuffers = nullptr;
    int32_t scratchBufferCount = 0;
    float* perChannelArea = nullptr;

    // Control bus: signalSlotCount rows of 16 values (the modulation buffers), the
    // current value of each row, its activity flag, and the activity mask words
    // (bit b - 1 of the first word for rows 1..23, bit b - 24 of the second for 24..46).
    float* controlBus = nullptr;
    float* controlBusValues = nullptr;
    int32_t* controlBusActive = nullptr;
    int32_t signalSlotCount = 0;
    uint32_t controlBusActiveMask[2] = {0, 0};

    // Modulation sources: storage of the ModU1/ModU2 parameters (reals in [1, 2)
    // whose 23 mantissa bits flag the sources in use: bit s - 1 of the first for
    // sources 1..23, bit s - 24 of the second for 24..46), the bipolar source mask
    // and the parameter manager's source tables.
    float sourceUsage[2] = {1.0f, 1.0f};
    uint32_t bipolarSourceMask[2] = {0, 0};
    int32_t* sourceOffsets = nullptr;
    int32_t* sourceSizes = nullptr;
    int32_t* subListMap = nullptr;
    int32_t modSourceCount = 0;

    // The voice being rendered and the controller smoothing mode (0 off, 1 light, 2 smooth).
    int32_t displayVoice = 0;
    int32_t currentKey = 0;
    int32_t currentVelocity = 0;
    int32_t midiControlSmoothing = 2;

    // Modulation matrix: slot records, assignment records, and per container
    // index an apply list and a restore list of assignment indexes (each list
    // matrixSlotCount long) with their counts. circuitIds holds the id of the
    // circuit with each container index (message 27).
    AM_MatrixSlotRecord* matrixSlots = nullptr;
    AM_MatrixAssignment* matrixAssignments = nullptr;
    int32_t matrixSlotCount = 0;
    int32_t* circuitIds = nullptr;
    int32_t* matrixApplyCounts = nullptr;
    int32_t* matrixApplyLists = nullptr;
    int32_t* matrixRestoreCounts = nullptr;
    int32_t* matrixRestoreLists = nullptr;
    int32_t voiceCircuitCount = 0;  // container indexes handed out (message 26)

    // Objects by id and the first receivers of the event chains.
    AM_AudioObject** moduleList = nullptr;
    int32_t moduleListCount = 0;
    AM_MidiEventChain* midiChainHead = nullptr;
    AM_GateEventChain* gateChainHead = nullptr;

    int32_t patchVersion = 0;
    int32_t channelLayout = 0;
    int32_t surroundOptions = 0;
    uint64_t* storageWrites = nullptr;  // the instance's count of changed parameter storage (AM_StorageWrites.h); none: not counted

    // [audio] Row b of the control bus (16 values per sub-block).
    float* controlRow(int row) const noexcept { return controlBus + row * kControlValuesPerRow; }
    // [audio] Channel buffer n (64 samples).
    float* channel(int buffer) const noexcept { return channelBuffers + buffer * kSamplesPerBuffer; }
    float* scratch(int buffer) const noexcept { return scratchBuffers + buffer * kSamplesPerBuffer; }

    // [audio] The 64-bit mask of modulation sources in use, aligned like an
    // object's output mask (sources 1..23 in bits 0..22, 24..46 in bits 32..54).
    // The words are loaded whole: the parameter manager rewrites them on the
    // main thread while modules test them here.
    uint64_t usedSourceMask() const noexcept
    {
        return static_cast<uint64_t>(std::bit_cast<uint32_t>(loadUsageWord(0))) |
               (static_cast<uint64_t>(std::bit_cast<uint32_t>(loadUsageWord(1))) << 32);
    }
    float loadUsageWord(int word) const noexcept
    {
        return std::atomic_ref<float>(const_cast<float&>(sourceUsage[word])).load(std::memory_order_relaxed);
    }
};
