// The block routine's sleep: an instance that holds no sound stops running
// its modules and writes zeros, doing only the per-block work; the first
// note wakes it in the state a fresh instance would have.
//
// States [audio]: awake -> (kSleepHoldSeconds of output below kSleepLevel,
// no object of the tree holding sound, no view, no fade) asleep -> (note-on,
// program change, reset request, view, host input) awake after a reset.
// The flag is an atomic so that the main thread (state save, editor) may
// read it; only the audio thread writes it.

#include "AudioModulesFrame/AM_AudioMan_BlockPlan.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_ParaMan.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int32_t kChunk = 16;

} // namespace

void AM_AudioMan::notePeak(float peak)
{
    chunkPeak[chunkPeakAt++ & 3] = peak;
    recentPeak.store(std::max(std::max(chunkPeak[0], chunkPeak[1]), std::max(chunkPeak[2], chunkPeak[3])),
                     std::memory_order_release);
    renderedSinceReset.store(true, std::memory_order_release);
    quietFrames = peak < kSleepLevel ? quietFrames + kChunk : 0;
}

void AM_AudioMan::considerSleep()
{
    if (engineData == nullptr || mainCircuit == nullptr || asleep.load(std::memory_order_relaxed) ||
        static_cast<double>(quietFrames) < kSleepHoldSeconds * engineData->sampleRateDouble)
        return;
    // An open editor's displays read the modules' spans; a fade or a reset
    // still has work to do on the output.
    if (attachedViews.load(std::memory_order_acquire) > 0 || getFadeState() != kFadeDone ||
        getFadeGain() != 1.0f || engineResetPending.load(std::memory_order_acquire) || pendingCount > 0)
        return;
    if (mainCircuit->holdsSoundInSubtree())
        return;
    // What the FIFOs and delay lines hold lies below kSleepLevel: asleep they hold zeros.
    if (latencyBuffer != nullptr)
        std::fill_n(latencyBuffer, 3 * std::max(identity.channelsPerPort, 0) * 64, 0.0f);
    std::fill(std::begin(multiOut.fifo), std::end(multiOut.fifo), 0.0f);
    asleep.store(true, std::memory_order_release);
    sleepCount.fetch_add(1, std::memory_order_relaxed);
}

bool AM_AudioMan::wakeWanted() const noexcept
{
    if (attachedViews.load(std::memory_order_acquire) > 0 || engineResetPending.load(std::memory_order_acquire))
        return true;
    for (std::int32_t i = 0; i < blockEventCount; ++i) {
        const EventFields& event = blockEvents[i];
        if ((event.type == AM_MidiEvent::kNote && event.value2 > 0.0f) || event.type == AM_MidiEvent::kProgramChange)
            return true;
    }
    // Host input the patch may pass on (the delay's dry path).
    if (identity.inputPortCount > 0) {
        const EngineData& engine = *engineData;
        for (int c = 0; c < kHostChannels; ++c) {
            for (const float* input : {engine.inputChannels[c], engine.auxInputChannels[c]}) {
                if (input == nullptr)
                    continue;
                for (std::uint32_t i = 0; i < engine.frameCount; ++i) {
                    if (!(std::fabs(input[i]) < kSleepLevel))
                        return true;
                }
            }
        }
    }
    return false;
}

void AM_AudioMan::wakeFromSleep()
{
    // The chain was skipped: everything it would have moved is set to what a
    // fresh instance holds (the transport moved on while asleep). Host
    // notifications of a reset are not due: nothing the host sees changed.
    // The smoothing ticks the chain skipped would have landed every change
    // made while asleep: the reset lands them.
    wakingFromSleep = true;
    resetEngineState();
    wakingFromSleep = false;
    asleep.store(false, std::memory_order_release);
    wakeCount.fetch_add(1, std::memory_order_relaxed);
}

bool AM_AudioMan::sleepThroughBlock(std::int32_t* carry, std::int32_t* delay, bool ownTransport,
                                    bool resetOnMismatch, int meterChannels)
{
    if (!asleep.load(std::memory_order_relaxed))
        return false;
    if (wakeWanted()) {
        wakeFromSleep();
        return false;
    }
    EngineData& engine = *engineData;
    startStopWatch();
    measureLevels(0, meterChannels, engine.frameCount);
    const auto frames = static_cast<std::int32_t>(engine.frameCount);
    const int outputs = std::clamp(identity.outputPortCount * identity.channelsPerPort, 0, kHostChannels);
    for (int channel = 0; channel < outputs; ++channel) {
        if (float* out = engine.outputChannels[channel])
            std::fill_n(out, frames, 0.0f);
    }

    // The chunks the awake block routine would render: all of the block on
    // the direct path; on the latency path those the FIFO does not cover,
    // with the FIFO's count after them (carry + rendered - frames).
    std::int32_t chunks = frames / kChunk;
    if (carry != nullptr) {
        std::int32_t fifo = *carry;
        if (fifo + *delay != kBaseLatencySamples && resetOnMismatch)
            fifo = 0;
        const std::int32_t toRender = frames - fifo;
        chunks = toRender > 0 ? (toRender + kChunk - 1) / kChunk : 0;
        *carry = fifo + chunks * kChunk - frames;
        *delay = kBaseLatencySamples - *carry;
    }
    engine.chunksToRender = chunks;
    std::int32_t cursor = 0;
    for (std::int32_t chunk = 0; chunk < chunks; ++chunk) {
        if (ownTransport)
            advanceTransport(static_cast<std::uint32_t>(kChunk));
        else
            engine.advance(kChunk);
        // No note-on and no program change is among them (they wake).
        deliverChunkEvents(cursor, chunk * kChunk);
        moveTransport(engine);
    }
    keepEvents(cursor, chunks * kChunk);
    notePeak(0.0f);
    measureLevels(1, meterChannels, engine.frameCount);
    if (paraMan != nullptr)
        paraMan->pollWatchedParameters(engine.frameCount);
    stopStopWatch(engine.frameCount);
    return true;
}
