#pragma once
// The audio manager's description of one latency-buffered block: which host
// channels feed which channel buffers through which delay lines, which
// channel buffers go to which host outputs through which output FIFOs, and
// which stages run. Shared by the block routine and its variants only.

#include "AudioModulesFrame/AM_AudioManager.h"

struct AM_AudioMan::LatencyPlan {
    struct InputLane {
        const float* host = nullptr;     // host input channel, or null (silence)
        const float* hostAux = nullptr;  // host auxiliary input channel, or null
        float* delay = nullptr;          // 64-float delay line of the input
        float* auxDelay = nullptr;       // the auxiliary input's, or null without one
        int buffer = 0;                  // channel buffer the input fills
        int auxBuffer = -1;              // channel buffer of the auxiliary input, -1 none
    };
    struct OutputLane {
        int buffer = 0;                  // channel buffer written out
        float* host = nullptr;           // host output channel, or null (bookkeeping only)
        float* fifo = nullptr;           // output FIFO (at least 16 floats)
    };

    // Lane slots left unwritten at construction (a plan is made every block):
    // the first inputCount and outputCount are assigned whole, the rest never read.
    template <typename Lane>
    struct LaneSlots {
        LaneSlots() {}
        Lane& operator[](int index) { return slots[index]; }
        const Lane& operator[](int index) const { return slots[index]; }
        union {
            Lane slots[kHostChannels];
        };
    };

    LaneSlots<InputLane> inputs;
    int inputCount = 0;
    LaneSlots<OutputLane> outputs;
    int outputCount = 0;
    int filledBuffers = 0;       // channel buffers filled from the host; the rest are zeroed
    int contextChannels = 2;     // channel count of the main circuit's call entry
    bool mono = false;           // outputs 0 and 1 share one host buffer: their sum goes to it
    bool gainRamp = true;        // ramps towards the main circuit's output level over kGainRampFrames
    bool halveGain = false;      // the mono target is halved
    bool sanitize = true;        // zero, subnormal, infinite and NaN samples become +0.0
    bool refresh = true;         // periodic refresh of the main circuit's active list
    bool ownTransport = false;   // advanceTransport in place of TransportState::advance
    bool resetOnMismatch = false;// carry and delay go back to 0 and 16 when they do not add up
    int meterInputChannels = 2;
    int meterOutputChannels = 2;
    std::int32_t* carry = nullptr;   // samples waiting in the output FIFOs
    std::int32_t* delay = nullptr;   // samples waiting in the input delay lines
};

// The running counts of one latency-buffered block.
struct AM_AudioMan::LatencyRun {
    std::int32_t blockFrames = 0;
    std::int32_t fifoCount = 0;   // samples waiting in the output FIFOs
    std::int32_t delayCount = 0;  // samples waiting in the input delay lines
    std::int32_t delivered = 0;   // host output frames written
    std::int32_t hostInput = 0;   // host input frames taken
    std::int32_t rendered = 0;    // rendered frames of this block
    std::int32_t cursor = 0;      // next of blockEvents
};
