// The block routine's variants: the direct path without the 16-sample
// buffer, the base-latency path over every channel of a port, and the
// rendering of layouts with several output ports.

#include "AudioModulesFrame/AM_AudioMan_BlockPlan.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_ParaMan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Renders a host block in three ways. The direct path copies host input into the channel buffers,
// calls the main circuit and writes the gained result at the same frames, all within its own loop.
// The multichannel and multi-output paths only describe lanes, FIFOs and stages in a LatencyPlan
// and hand it to runLatencyPath. The first two derive the channel maps from the current host
// pointers through configureRouting; the multi-output path reads multiOut.channelMap instead and
// keeps its own carry and delay counts.
constexpr std::int32_t kChunk = 16;
constexpr int kMultiOutFifoStride = 32;

void sanitizeSamples(float* samples, int count)
{
    for (int i = 0; i < count; ++i) {
        // The exponent bits alone decide: all clear means zero or subnormal, all set means
        // infinity or NaN. The sign is masked out, so -0.0 becomes +0.0 as well.
        const std::uint32_t exponent = std::bit_cast<std::uint32_t>(samples[i]) & 0x7f800000u;
        if (exponent == 0 || exponent == 0x7f800000u)
            samples[i] = 0.0f;
    }
}

} // namespace

void AM_AudioMan::configureRouting()
{
    const EngineData& engine = *engineData;
    int outputs = 0;
    for (int k = 0; k < kHostChannels; ++k) {
        // The maps start as identity, with -1 for a channel the host left null. Readers must test
        // for -1 before they use an entry as an index.
        inputMap[k] = engine.inputChannels[k] != nullptr ? k : -1;
        auxInputMap[k] = engine.auxInputChannels[k] != nullptr ? k : -1;
        outputMap[k] = engine.outputChannels[k] != nullptr ? k : -1;
        if (engine.outputChannels[k] != nullptr)
            ++outputs;
    }
    // Exactly two connected outputs mean stereo: channels from 2 up are dropped from all three
    // maps, even where the host supplies inputs there.
    if (outputs == 2) {
        for (int k = 2; k < kHostChannels; ++k) {
            inputMap[k] = -1;
            auxInputMap[k] = -1;
            outputMap[k] = -1;
        }
    } else if (outputs == 1) {
        // A single output: everything is fed from and to channel buffer 0.
        for (int k = 1; k < kHostChannels; ++k) {
            // inputMap is indexed by channel buffer and outputMap by host channel. With inputs 0
            // and 1 connected, buffer 1 therefore takes a copy of host input 0.
            if (engine.inputChannels[k] != nullptr)
                inputMap[k] = 0;
            if (engine.outputChannels[k] != nullptr)
                outputMap[k] = 0;
        }
    }
}

// ---------------------------------------------------------------------------
// Direct path: no frames are delayed; host input frame i is rendered and
// written back at frame i of the same block.

void AM_AudioMan::processBlockDirect()
{
    EngineData& engine = *engineData;
    // Only whole chunks are rendered: 100 frames become 96, and the shortened count is written
    // back to the engine for everything that follows.
    const std::uint32_t frames = engine.frameCount / kChunk * kChunk;
    engine.frameCount = frames;
    const int portChannels = std::clamp(identity.channelsPerPort, 0, kHostChannels);

    startStopWatch();
    measureLevels(0, portChannels, frames);
    configureRouting();
    CircuitChainEntry context = makeMainContext(2);
    const auto blockFrames = static_cast<std::int32_t>(frames);
    engine.chunksToRender = blockFrames / kChunk;

    std::int32_t cursor = 0;
    float gains[kChunk];
    // The engine's grid of 16-sample chunks, as on the base-latency path.
    for (std::int32_t position = 0; position < blockFrames;) {
        const std::int32_t size = kChunk;
        // The exchange consumes the request, so one request gives one reset. The call entry is
        // made anew because the old one dates from before the reset.
        if (engineResetPending.exchange(false, std::memory_order_acq_rel)) {
            resetEngine();
            context = makeMainContext(2);
        }
        refreshPeriodically(context, size);
        engine.advance(size);
        const int copied = copyDirectInputs(position, size, portChannels, 0);
        // After each true return the pending reset and routing work is done and the call entry
        // remade. Delivery is then asked again for the same position, so that later events of the
        // chunk meet the new state.
        while (deliverChunkEvents(cursor, position)) {
            if (engineResetPending.exchange(false, std::memory_order_acq_rel))
                resetEngine();
            if (takeMatrixChanged() || rebuildRequested.load(std::memory_order_acquire))
                rebuildRouting();
            refreshCountdown.store(0, std::memory_order_relaxed);
            context = makeMainContext(2);
            refreshPeriodically(context, 0);
        }
        // Rounded up to an even count: 3 copied channels give 4, and no connected input gives 0.
        // Auxiliary channels count too.
        context.channelCount = static_cast<std::uint8_t>((copied + 1) / 2 * 2);
        // Chunks that nothing separates share the call, as on the latency path.
        int chunks = alikeChunks(cursor, position, (blockFrames - position) / kChunk, true);
        // The first chunk is in place already; the others go behind it, chunk c at sample c * 16.
        // A channel buffer holds 64 floats, so there is room for four chunks.
        for (int c = 1; c < chunks; ++c)
            copyDirectInputs(position + c * size, size, portChannels, c * size);
        int first = 0;
        // Without a routine the copied inputs stay in the channel buffers and leave with the
        // output gain applied.
        if (context.routine != nullptr)
            context.routine(&first, &chunks, &context, &engine);

        // The circuit ran once for all chunks, but gain, peak and transport move chunk by chunk.
        // followChunk is for the chunks after the first, whose refresh and advance came before the
        // call.
        for (int c = 0; c < chunks; ++c) {
            if (c > 0)
                followChunk(true, context);
            // The output level is a percentage: 100 aims at a gain of 1.0. gains receives one
            // factor per sample of the chunk.
            stepGain(mainCircuit->getOutputLevel() * 0.01f, gains, size);
            notePeak(writeDirectOutputs(position, size, portChannels, gains, c * size));
            moveTransport(engine);
            position += size;
        }
    }
    keepEvents(cursor, blockFrames);
    measureLevels(1, 2, frames);
    if (paraMan != nullptr)
        paraMan->pollWatchedParameters(frames);
    stopStopWatch(frames);
}

int AM_AudioMan::copyDirectInputs(std::int32_t position, std::int32_t size, int portChannels, int offset)
{
    EngineData& engine = *engineData;
    const int bufferCount = channelBufferCount;
    int copied = 0;
    for (int b = 0; b < portChannels && b < bufferCount; ++b) {
        const int k = inputMap[b];
        float* buffer = engine.channel(b) + offset;
        if (k >= 0 && engine.inputChannels[k] != nullptr) {
            std::memcpy(buffer, engine.inputChannels[k] + position, static_cast<std::size_t>(size) * sizeof(float));
            ++copied;
            // Auxiliary channels lie behind all main ones: with two port channels, the auxiliary
            // input beside buffer 0 goes to buffer 2 and the one beside buffer 1 to buffer 3.
            if (engine.auxInputChannels[k] != nullptr && portChannels + b < bufferCount) {
                std::memcpy(engine.channel(portChannels + b) + offset, engine.auxInputChannels[k] + position,
                            static_cast<std::size_t>(size) * sizeof(float));
                ++copied;
            }
        } else {
            // The buffer may still hold what an earlier chunk rendered, so silence has to be
            // written.
            std::fill_n(buffer, size, 0.0f);
        }
    }
    return copied;
}

float AM_AudioMan::writeDirectOutputs(std::int32_t position, std::int32_t size, int portChannels, const float* gains,
                                      int offset)
{
    EngineData& engine = *engineData;
    const int bufferCount = channelBufferCount;
    float peak = 0.0f;
    for (int h = 0; h < portChannels; ++h) {
        const int b = outputMap[h];
        if (b < 0 || b >= bufferCount)
            continue;
        float* buffer = engine.channel(b) + offset;
        // Done before the gain, so that an infinite sample from the circuit reaches neither the
        // peak nor the host.
        sanitizeSamples(buffer, size);
        for (int i = 0; i < size; ++i)
            peak = std::max(peak, std::fabs(buffer[i] * gains[i]));
        if (float* out = engine.outputChannels[h]) {
            for (int i = 0; i < size; ++i)
                out[position + i] = buffer[i] * gains[i];
        }
    }
    return peak;
}

// ---------------------------------------------------------------------------
// The base-latency path over every channel of a port (three and more).

void AM_AudioMan::processBlockMultichannel()
{
    EngineData& engine = *engineData;
    configureRouting();
    const int bufferCount = channelBufferCount;
    const int portChannels = std::clamp(identity.channelsPerPort, 1, kHostChannels);
    LatencyPlan plan;
    float* const lines = latencyBuffer;
    int filled = 0;
    for (int b = 0; b < portChannels && b < bufferCount; ++b) {
        LatencyPlan::InputLane& lane = plan.inputs[plan.inputCount++] = {};
        const int k = inputMap[b];
        lane.host = k >= 0 ? engine.inputChannels[k] : nullptr;
        lane.buffer = b;
        // latencyBuffer holds three groups of 64-float lines: output FIFOs, input delays,
        // auxiliary delays. With four port channels the groups start at floats 0, 256 and 512.
        lane.delay = lines + (portChannels + b) * 64;
        const int auxKey = auxInputMap[b];
        if (portChannels + b < bufferCount) {
            lane.hostAux = auxKey >= 0 ? engine.auxInputChannels[auxKey] : nullptr;
            lane.auxBuffer = portChannels + b;
            lane.auxDelay = lines + (2 * portChannels + b) * 64;
        }
        if (lane.host != nullptr)
            filled = b + 1;
        if (lane.hostAux != nullptr)
            filled = std::max(filled, portChannels + b + 1);
    }
    for (int h = 0; h < portChannels; ++h) {
        const int b = outputMap[h];
        if (b < 0 || b >= bufferCount)
            continue;
        plan.outputs[plan.outputCount++] = {b, engine.outputChannels[h], lines + h * 64};
    }
    // filled is the highest connected buffer plus one. With four port channels in enough buffers
    // and auxiliary input 0 connected it is 5: five buffers are filled and the circuit is called
    // with 6 channels. Main lanes without a host input still count as filled, with silence.
    plan.filledBuffers = std::min(std::max(filled, portChannels), bufferCount);
    plan.contextChannels = std::max(2, (filled + 1) / 2 * 2);
    plan.meterInputChannels = portChannels;
    plan.meterOutputChannels = portChannels;
    plan.carry = &outputCarry;
    plan.delay = &inputDelayCount;
    runLatencyPath(plan);
}

// ---------------------------------------------------------------------------
// Several output ports: the circuit's channel buffers are distributed over
// the ports' channels through their own FIFOs; no gain ramp, no sanitising
// and no post-load chunk rule.

void AM_AudioMan::processBlockMultiOut()
{
    EngineData& engine = *engineData;
    // The queue is swapped, sorted and gathered before the first early return, so the silent and
    // the empty block also find this block's events in order.
    swapEventQueue();
    sortEvents();
    gatherEvents(getRenderLead());
    if (isBypassed()) {
        renderSilentBlock(true);
        return;
    }
    if (engine.frameCount == 0) {
        applyChangesAndKeep();
        return;
    }
    if (isPatchLoadInProgress()) {
        renderSilentBlock(false);
        return;
    }
    if (sleepThroughBlock(&multiOut.carry, &multiOut.delay, true, true, 2))
        return;
    const int bufferCount = channelBufferCount;
    const int portChannels = std::clamp(identity.channelsPerPort, 1, kHostChannels);
    LatencyPlan plan;
    float* const lines = latencyBuffer;
    const int lanes = std::min({2, portChannels, bufferCount});
    const float* inLeft = engine.inputChannels[0];
    // A mono input feeds both lanes.
    const float* inRight = engine.inputChannels[1] != nullptr ? engine.inputChannels[1] : inLeft;
    for (int lane = 0; lane < lanes; ++lane) {
        LatencyPlan::InputLane& in = plan.inputs[plan.inputCount++] = {};
        in.host = lane == 0 ? inLeft : inRight;
        in.buffer = lane;
        in.delay = lines + (portChannels + lane) * 64;
    }
    const int outputs = std::min(kHostChannels, std::max(identity.outputPortCount, 0) * portChannels);
    for (int k = 0; k < outputs; ++k) {
        const int b = multiOut.channelMap[k];
        // An output without a valid channel buffer gets no lane. The FIFO below is chosen by k,
        // not by lane number, so a skipped output does not shift the FIFOs of the others.
        if (b < 0 || b >= bufferCount)
            continue;
        plan.outputs[plan.outputCount++] = {b, engine.outputChannels[k], multiOut.fifo + k * kMultiOutFifoStride};
    }
    // The left input decides alone: without it no buffer counts as filled.
    plan.filledBuffers = inLeft != nullptr ? lanes : 0;
    plan.gainRamp = false;
    plan.sanitize = false;
    // The main circuit runs only the modules of its active list, so this path
    // refreshes the list too.
    plan.refresh = true;
    plan.ownTransport = true;
    plan.resetOnMismatch = true;
    plan.meterInputChannels = 2;
    plan.meterOutputChannels = 2;
    plan.carry = &multiOut.carry;
    plan.delay = &multiOut.delay;
    runLatencyPath(plan);
}
