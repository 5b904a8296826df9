// The block routine: event queue swap, sort and duplicate-note suppression,
// the base-latency path with its 16-sample output FIFO and input delay lines,
// event delivery and carry-over, bypass, patch-load silence and the post-load
// fade with its declick tail.

#include "AudioModulesFrame/AM_AudioMan_BlockPlan.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_StopWatch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// Depth of audio work on this thread (block routine, event input).
thread_local int audioCallDepth = 0;

constexpr std::int32_t kChunk = 16;
constexpr std::int32_t kSubBlock = 64;
constexpr std::int32_t kFadeDone = 4;

std::uint64_t packFade(std::int32_t state, float gain)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(state)) << 32) | std::bit_cast<std::uint32_t>(gain);
}
std::int32_t fadeStateOf(std::uint64_t word)
{
    return static_cast<std::int32_t>(word >> 32);
}
float fadeGainOf(std::uint64_t word)
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(word & 0xffffffffu));
}

// Zero, subnormal, infinite and NaN samples (exponent bits all 0 or all 1) become +0.0.
void sanitize(float* samples, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::uint32_t exponent = std::bit_cast<std::uint32_t>(samples[i]) & 0x7f800000u;
        if (exponent == 0 || exponent == 0x7f800000u)
            samples[i] = 0.0f;
    }
}

void copyOrZero(float* target, const float* source, int count)
{
    if (source != nullptr)
        std::memcpy(target, source, static_cast<std::size_t>(count) * sizeof(float));
    else
        std::fill_n(target, count, 0.0f);
}

} // namespace

AM_AudioMan::AudioCallScope::AudioCallScope() noexcept
{
    ++audioCallDepth;
}

AM_AudioMan::AudioCallScope::~AudioCallScope()
{
    --audioCallDepth;
}

bool AM_AudioMan::isAudioThreadCaller() noexcept
{
    return audioCallDepth > 0;
}

// ---------------------------------------------------------------------------
// Post-load fade and patch loads

std::int32_t AM_AudioMan::getFadeState() const noexcept
{
    return fadeStateOf(fadeWord.load(std::memory_order_acquire));
}

float AM_AudioMan::getFadeGain() const noexcept
{
    return fadeGainOf(fadeWord.load(std::memory_order_acquire));
}

void AM_AudioMan::beginPatchLoad()
{
    fadeWord.store(packFade(0, 0.0f), std::memory_order_seq_cst);
    patchLoads.fetch_add(1, std::memory_order_seq_cst);
    // A block that started before the count rose may still read the modules:
    // let it end. Blocks that start later see the count and render silence.
    // (A load on the rendering thread itself cannot wait for its own block.)
    if (isAudioThreadCaller())
        return;
    while (isBlockInProgress())
        std::this_thread::yield();
}

void AM_AudioMan::endPatchLoad()
{
    fadeWord.store(packFade(1, 0.0f), std::memory_order_seq_cst);
    patchLoads.fetch_sub(1, std::memory_order_seq_cst);
}

// ---------------------------------------------------------------------------
// Event queue

bool AM_AudioMan::pushEvent(std::int32_t type, std::int32_t channel, float value1, float value2, std::int32_t offset)
{
    std::uint64_t expected = 0;
    while (!eventLock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        expected = 0;
        __builtin_ia32_pause();
    }
    AM_MidiEvent* record = writeCursor.fetch_add(1, std::memory_order_relaxed);
    const bool stored = record < writeEnd;
    if (stored) {
        record->type = type;
        record->channel = channel;
        record->value1 = value1;
        record->value2 = value2;
        record->offset = offset;
    }
    eventLock.store(0, std::memory_order_release);
    if (!stored)
        droppedEvents.fetch_add(1, std::memory_order_relaxed);
    return stored;
}

void AM_AudioMan::swapEventQueue()
{
    std::uint64_t expected = 0;
    while (!eventLock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        expected = 0;
        __builtin_ia32_pause();
    }
    std::swap(readBuffer, writeBuffer);
    readBegin = readBuffer;
    AM_MidiEvent* const filled = writeCursor.load(std::memory_order_relaxed);
    readEnd = filled < writeEnd ? filled : writeEnd;
    writeCursor.store(writeBuffer, std::memory_order_relaxed);
    writeEnd = writeBuffer + kEventQueueSize;
    eventLock.store(0, std::memory_order_release);
}

void AM_AudioMan::sortEvents()
{
    const auto count = static_cast<int>(readEnd - readBegin);
    auto key = [](std::int32_t offset) { return static_cast<std::uint32_t>(offset); };
    bool sorted = true;
    for (int i = 1; i < count && sorted; ++i)
        sorted = key(readBegin[i - 1].offset) <= key(readBegin[i].offset);
    if (sorted)
        return;
    // Stable bottom-up merge sort between the two scratch arrays: bounded
    // time, no allocation.
    EventFields* source = sortScratch[0];
    EventFields* target = sortScratch[1];
    for (int i = 0; i < count; ++i) {
        const AM_MidiEvent& event = readBegin[i];
        source[i] = {event.type, event.channel, event.value1, event.value2, event.offset};
    }
    for (int width = 1; width < count; width *= 2) {
        for (int left = 0; left < count; left += 2 * width) {
            const int middle = std::min(left + width, count);
            const int right = std::min(left + 2 * width, count);
            int a = left;
            int b = middle;
            int out = left;
            while (a < middle && b < right)
                target[out++] = key(source[b].offset) < key(source[a].offset) ? source[b++] : source[a++];
            while (a < middle)
                target[out++] = source[a++];
            while (b < right)
                target[out++] = source[b++];
        }
        std::swap(source, target);
    }
    for (int i = 0; i < count; ++i) {
        AM_MidiEvent& event = readBegin[i];
        event.type = source[i].type;
        event.channel = source[i].channel;
        event.value1 = source[i].value1;
        event.value2 = source[i].value2;
        event.offset = source[i].offset;
    }
}

void AM_AudioMan::suppressDuplicateNotes()
{
    // A note re-triggered and released twice within 128 samples plays once.
    for (AM_MidiEvent* note = readBegin; note < readEnd; ++note) {
        if (note->type != AM_MidiEvent::kNote || !(note->value2 > 0.0f) || note + 1 >= readEnd)
            continue;
        const auto window = static_cast<std::uint32_t>(note->offset) + 128u;
        int ons = 0;
        int offs = 0;
        for (AM_MidiEvent* other = note + 1; other < readEnd; ++other) {
            if (other->type == AM_MidiEvent::kNote && other->channel == note->channel &&
                other->value1 == note->value1) {
                if (other->value2 > 0.0f)
                    ++ons;
                else
                    ++offs;
            }
            if (static_cast<std::uint32_t>(other->offset) > window)
                break;
        }
        if (ons < 1 || offs < 2)
            continue;
        int onBudget = std::min(ons, offs);
        int offBudget = onBudget;
        for (AM_MidiEvent* other = note + 1; other < readEnd; ++other) {
            if (other->type != AM_MidiEvent::kNote || other->channel != note->channel ||
                other->value1 != note->value1)
                continue;
            if (onBudget > 0 && other->value2 > 0.0f) {
                other->type = AM_MidiEvent::kDroppedNote;
                --onBudget;
            } else if (offBudget > 0 && other->value2 == 0.0f) {
                other->type = AM_MidiEvent::kDroppedNote;
                --offBudget;
            }
        }
    }
}

void AM_AudioMan::deliverEvents(AM_MidiEvent*& cursor, std::int32_t end, std::int32_t position)
{
    AM_MidiEventChain* first = getNextMidiMember();
    const float sampleRate = engineData != nullptr ? engineData->sampleRate : 0.0f;
    for (; cursor < readEnd && static_cast<std::uint32_t>(cursor->offset) < static_cast<std::uint32_t>(end); ++cursor) {
        if (cursor->type == AM_MidiEvent::kParameterChange) {
            if (paraMan != nullptr)
                paraMan->setParameter(cursor->channel, false, cursor->value1, sampleRate);
            continue;
        }
        if (first != nullptr)
            first->putMidiEvent(cursor->type, cursor->channel, cursor->offset - position, cursor->value1,
                                cursor->value2);
    }
}

void AM_AudioMan::carryEvents(AM_MidiEvent* cursor, std::int32_t rendered)
{
    for (; cursor < readEnd; ++cursor) {
        if (static_cast<std::uint32_t>(cursor->offset) >= static_cast<std::uint32_t>(rendered))
            pushEvent(cursor->type, cursor->channel, cursor->value1, cursor->value2, cursor->offset - rendered);
    }
}

void AM_AudioMan::applyChangesAndCarry()
{
    const float sampleRate = engineData != nullptr ? engineData->sampleRate : 0.0f;
    for (AM_MidiEvent* event = readBegin; event < readEnd; ++event) {
        if (event->type != AM_MidiEvent::kParameterChange)
            pushEvent(event->type, event->channel, event->value1, event->value2, event->offset);
        else if (paraMan != nullptr)
            paraMan->setParameter(event->channel, false, event->value1, sampleRate);
    }
}

// ---------------------------------------------------------------------------
// Shared pieces of the rendering paths

CircuitChainEntry AM_AudioMan::makeMainContext(int channelCount)
{
    CircuitChainEntry context;
    context.member = mainCircuit;
    context.voiceData = mainCircuit->getChannelData(0);
    context.globalData = mainCircuit->getGlobalData();
    context.routine = mainCircuit->getProcessRoutine(engineData);
    context.channelCount = static_cast<std::uint8_t>(std::clamp(channelCount, 0, 255));
    context.flags = 3;
    context.fadeTimeSeconds = AM_CircuitObject::kFadeTimeSeconds;
    return context;
}

void AM_AudioMan::refreshActiveList(CircuitChainEntry& context, std::int32_t frames)
{
    const std::int32_t left = refreshCountdown.fetch_sub(frames, std::memory_order_relaxed) - frames;
    if (left > 0)
        return;
    mainCircuit->collectActiveEntries(&context, nullptr);
    refreshCountdown.store(static_cast<std::int32_t>(engineData->sampleRate) >> 4, std::memory_order_relaxed);
}

void AM_AudioMan::startStopWatch()
{
    if (stopWatch != nullptr)
        AM_StopWatch::measure(stopWatch, AM_StopWatch::kStart, 0, engineData->sampleRateDouble);
}

void AM_AudioMan::stopStopWatch(std::uint32_t frames)
{
    if (stopWatch == nullptr)
        return;
    AM_StopWatch::measure(stopWatch, AM_StopWatch::kStop, static_cast<int>(frames), engineData->sampleRateDouble);
    if (paraMan != nullptr)
        paraMan->setCpuLoad(static_cast<float>(stopWatch->getLoad()));
}

void AM_AudioMan::enterEmergency()
{
    // Reported once per change: the flag stays up until the main thread has
    // switched the buffer back on.
    if (emergencyPending.exchange(true, std::memory_order_acq_rel))
        return;
    DeferredWork work;
    work.kind = kDeferLatencyEmergency;
    if (!deferWork(work))
        emergencyPending.store(false, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// processBlock

void AM_AudioMan::processBlock()
{
    if (!enterBlock())
        return;
    AudioCallScope scope;
    if (engineData == nullptr || mainCircuit == nullptr) {
        swapEventQueue();
        leaveBlock();
        return;
    }
    EngineData& engine = *engineData;
    if (firstBlock) {
        if (getRenderMode() == 1 && !offlineTickRecorded) {
            DeferredWork tick;
            tick.kind = kDeferOfflineTick;
            offlineTickRecorded = deferWork(tick);
        }
        // The first block after construction is never muted (unless a load runs now).
        if (!isPatchLoadInProgress()) {
            std::uint64_t word = fadeWord.load(std::memory_order_acquire);
            fadeWord.compare_exchange_strong(word, packFade(kFadeDone, 1.0f), std::memory_order_acq_rel);
        }
        declickCaptured = false;
        std::fill(std::begin(declickTail), std::end(declickTail), 0.0f);
        std::fill(std::begin(lastOutputSample), std::end(lastOutputSample), 0.0f);
    }
    if (identity.outputPortCount >= 2) {
        processBlockMultiOut();
        if (!isBypassed())
            finishBlock();
        graphLatency.store(mainCircuit->getLatency(), std::memory_order_relaxed);
        leaveBlock();
        return;
    }

    swapEventQueue();
    sortEvents();
    suppressDuplicateNotes();
    if (isBypassed()) {
        renderSilentBlock(true);
        leaveBlock();
        return;
    }
    // A changed matrix target and an explicit request lead to one rebuild.
    const bool matrixTargetChanged = takeMatrixChanged();
    if (rebuildRequested.load(std::memory_order_acquire) || matrixTargetChanged)
        rebuildRouting();
    if (engine.frameCount == 0) {
        applyChangesAndCarry();
        leaveBlock();
        return;
    }
    if (isPatchLoadInProgress()) {
        renderSilentBlock(false);
        finishBlock();
        leaveBlock();
        return;
    }

    const bool bufferOn = getOption(1) != 0;
    if (!bufferOn && engine.frameCount % kChunk == 0) {
        processBlockDirect();
    } else {
        if (!bufferOn)
            enterEmergency();
        if (identity.channelsPerPort >= 3)
            processBlockMultichannel();
        else
            processBaseLatencyPath();
    }
    finishBlock();
    // The module graph's latency follows the modules' activity, which this
    // thread switches: it is read here and only handed to the timer tick.
    graphLatency.store(mainCircuit->getLatency(), std::memory_order_relaxed);
    leaveBlock();
}

void AM_AudioMan::renderSilentBlock(bool deliverReleases)
{
    EngineData& engine = *engineData;
    const auto frames = static_cast<std::size_t>(engine.frameCount);
    const int outputs = std::clamp(identity.outputPortCount * identity.channelsPerPort, 0, kHostChannels);
    for (int channel = 0; channel < outputs; ++channel) {
        if (float* out = engine.outputChannels[channel])
            std::fill_n(out, frames, 0.0f);
    }
    if (!deliverReleases) {
        // A patch is being loaded: every event waits for the first rendering block.
        carryEvents(readBegin, 0);
        return;
    }
    // Bypassed: nothing sounds, but the voices hear every release so that no
    // note hangs when the bypass ends; new notes are not started.
    AM_MidiEventChain* first = getNextMidiMember();
    for (AM_MidiEvent* event = readBegin; event < readEnd; ++event) {
        if (event->type == AM_MidiEvent::kParameterChange) {
            if (paraMan != nullptr)
                paraMan->setParameter(event->channel, false, event->value1, engine.sampleRate);
        } else if (event->type == AM_MidiEvent::kNote && event->value2 > 0.0f) {
            continue;
        } else if (first != nullptr) {
            first->putMidiEvent(event->type, event->channel, 0, event->value1, event->value2);
        }
    }
}

void AM_AudioMan::processBaseLatencyPath()
{
    EngineData& engine = *engineData;
    LatencyPlan plan;
    float* const lines = latencyBuffer;
    const int portChannels = std::max(identity.channelsPerPort, 1);
    float* const outLeft = engine.outputChannels[0];
    float* const outRight = engine.outputChannels[1] != nullptr ? engine.outputChannels[1] : outLeft;
    const float* const inLeft = engine.inputChannels[0];
    const float* const inRight = engine.inputChannels[1] != nullptr ? engine.inputChannels[1] : inLeft;
    const float* const auxLeft = engine.auxInputChannels[0];
    const float* const auxRight = engine.auxInputChannels[1] != nullptr ? engine.auxInputChannels[1] : auxLeft;
    const bool aux = auxLeft != nullptr && channelBufferCount >= 4 && portChannels >= 2;
    const int lanes = std::min(2, portChannels);

    plan.inputCount = lanes;
    plan.inputs[0] = {inLeft, aux ? auxLeft : nullptr, lines + portChannels * 64,
                      aux ? lines + 2 * portChannels * 64 : nullptr, 0, aux ? 2 : -1};
    if (lanes > 1)
        plan.inputs[1] = {inRight, aux ? auxRight : nullptr, lines + (portChannels + 1) * 64,
                          aux ? lines + (2 * portChannels + 1) * 64 : nullptr, 1, aux ? 3 : -1};
    plan.outputCount = lanes;
    plan.outputs[0] = {0, outLeft, lines};
    if (lanes > 1)
        plan.outputs[1] = {1, outRight, lines + 64};
    plan.mono = outLeft != nullptr && outLeft == outRight;
    plan.halveGain = plan.mono;
    plan.filledBuffers = aux ? 4 : (inLeft != nullptr ? 2 : 0);
    plan.contextChannels = 2;
    plan.carry = &outputCarry;
    plan.delay = &inputDelayCount;
    runLatencyPath(plan);
}

// ---------------------------------------------------------------------------
// The latency-buffered rendering: the host block is rendered in sub-blocks
// of whole 16-sample chunks; the rendered samples the host is not owed yet
// wait in the output FIFO and the host input not yet rendered waits in the
// delay lines, so that FIFO and delay lines together always hold 16 samples
// and the host hears its input exactly 16 samples later.

void AM_AudioMan::runLatencyPath(LatencyPlan& plan)
{
    EngineData& engine = *engineData;
    const auto blockFrames = static_cast<std::int32_t>(engine.frameCount);
    const int bufferCount = channelBufferCount;

    startStopWatch();
    measureLevels(0, plan.meterInputChannels, engine.frameCount);

    CircuitChainEntry context = makeMainContext(plan.contextChannels);
    const bool muted = fadeStateOf(fadeWord.load(std::memory_order_acquire)) < kFadeDone;

    float gain = plan.gainRamp ? outputGain : 1.0f;
    float step = 0.0f;
    float target = gain;
    if (plan.gainRamp) {
        target = mainCircuit->getOutputLevel() * 0.01f;
        if (plan.halveGain)
            target *= 0.5f;
        step = (target - gain) / static_cast<float>(blockFrames);
    }

    std::int32_t fifoCount = *plan.carry;
    std::int32_t delayCount = *plan.delay;
    if (fifoCount + delayCount != kBaseLatencySamples) {
        if (plan.resetOnMismatch) {
            fifoCount = 0;
            delayCount = kBaseLatencySamples;
        } else {
            delayCount = kBaseLatencySamples - fifoCount;
        }
    }

    std::int32_t toRender = blockFrames - fifoCount;
    engine.chunksToRender = toRender > 0 ? toRender / kChunk : 0;
    if (plan.refresh && toRender > 0)
        refreshActiveList(context, toRender);

    std::int32_t delivered = 0;  // host output frames written
    std::int32_t hostInput = 0;  // host input frames taken
    std::int32_t rendered = 0;   // rendered frames of this block
    AM_MidiEvent* cursor = readBegin;

    while (toRender > 0) {
        const std::int32_t size = toRender >= kSubBlock ? kSubBlock : (toRender + kChunk - 1) / kChunk * kChunk;
        if (plan.ownTransport)
            advanceTransport(static_cast<std::uint32_t>(size));
        else
            engine.advance(size);

        // Inputs: the delay lines first, then the host; then refill the delay lines.
        const std::int32_t fromHost = size - delayCount;
        for (int lane = 0; lane < plan.inputCount; ++lane) {
            const LatencyPlan::InputLane& in = plan.inputs[lane];
            float* buffer = engine.channel(in.buffer);
            std::memcpy(buffer, in.delay, static_cast<std::size_t>(delayCount) * sizeof(float));
            copyOrZero(buffer + delayCount, in.host != nullptr ? in.host + hostInput : nullptr, fromHost);
            if (in.host == nullptr)
                std::fill_n(buffer, size, 0.0f);
            if (in.auxBuffer >= 0 && in.auxDelay != nullptr) {
                float* auxBuffer = engine.channel(in.auxBuffer);
                std::memcpy(auxBuffer, in.auxDelay, static_cast<std::size_t>(delayCount) * sizeof(float));
                copyOrZero(auxBuffer + delayCount, in.hostAux != nullptr ? in.hostAux + hostInput : nullptr,
                           fromHost);
            }
        }
        hostInput += fromHost;
        const std::int32_t hostLeft = blockFrames - hostInput;
        const std::int32_t refill = hostLeft <= kBaseLatencySamples ? hostLeft : delayCount;
        for (int lane = 0; lane < plan.inputCount; ++lane) {
            const LatencyPlan::InputLane& in = plan.inputs[lane];
            copyOrZero(in.delay, in.host != nullptr ? in.host + hostInput : nullptr, refill);
            if (in.auxDelay != nullptr)
                copyOrZero(in.auxDelay, in.hostAux != nullptr ? in.hostAux + hostInput : nullptr, refill);
        }
        hostInput += refill;
        delayCount = refill;

        for (int buffer = plan.filledBuffers; buffer < bufferCount; ++buffer)
            std::fill_n(engine.channel(buffer), kSubBlock, 0.0f);

        deliverEvents(cursor, rendered + size, rendered);

        int first = 0;
        int chunks = plan.muteChunkRule && muted ? 1 : size / kChunk;
        if (context.routine != nullptr)
            context.routine(&first, &chunks, &context, &engine);

        // Outputs: the FIFO's samples, then the fresh ones the host is owed;
        // the rest of the sub-block waits in the FIFO.
        const std::int32_t owedFresh = blockFrames - delivered - fifoCount;
        const std::int32_t fresh = std::min(owedFresh, size - fifoCount);
        for (int lane = 0; lane < plan.outputCount; ++lane) {
            const LatencyPlan::OutputLane& out = plan.outputs[lane];
            float* buffer = engine.channel(out.buffer);
            if (plan.sanitize)
                ::sanitize(buffer, size);
            const bool writes = out.host != nullptr && !(plan.mono && lane == 1);
            if (writes) {
                float* host = out.host + delivered;
                if (plan.mono) {
                    const float* otherFifo = plan.outputs[1].fifo;
                    const float* other = engine.channel(plan.outputs[1].buffer);
                    for (int i = 0; i < fifoCount; ++i)
                        host[i] = out.fifo[i] + otherFifo[i];
                    for (int i = 0; i < fresh; ++i)
                        host[fifoCount + i] = (buffer[i] + other[i]) * (gain + static_cast<float>(i) * step);
                } else {
                    std::memcpy(host, out.fifo, static_cast<std::size_t>(fifoCount) * sizeof(float));
                    for (int i = 0; i < fresh; ++i)
                        host[fifoCount + i] = buffer[i] * (gain + static_cast<float>(i) * step);
                }
            }
        }
        // The FIFOs are refilled after every lane has read them (the mono sum reads both).
        for (int lane = 0; lane < plan.outputCount; ++lane) {
            const LatencyPlan::OutputLane& out = plan.outputs[lane];
            const float* buffer = engine.channel(out.buffer);
            for (int i = fresh; i < size; ++i)
                out.fifo[i - fresh] = buffer[i] * (gain + static_cast<float>(i) * step);
        }
        gain += static_cast<float>(size) * step;
        delivered += fifoCount + fresh;
        fifoCount = size - fresh;

        engine.songPosition = engine.nextSongPosition;
        engine.accumulatedIncrement += engine.positionIncrement;
        engine.totalChunks += plan.ownTransport ? size / kChunk : engine.subBlockChunks;
        toRender -= size;
        rendered += size;
    }

    // The rest of the host block comes from the front of the FIFOs.
    const std::int32_t owed = blockFrames - delivered;
    for (int lane = 0; lane < plan.outputCount; ++lane) {
        const LatencyPlan::OutputLane& out = plan.outputs[lane];
        if (out.host != nullptr && !(plan.mono && lane == 1)) {
            float* host = out.host + delivered;
            if (plan.mono) {
                const float* otherFifo = plan.outputs[1].fifo;
                for (int i = 0; i < owed; ++i)
                    host[i] = out.fifo[i] + otherFifo[i];
            } else {
                std::memcpy(host, out.fifo, static_cast<std::size_t>(owed) * sizeof(float));
            }
        }
    }
    for (int lane = 0; lane < plan.outputCount; ++lane) {
        float* fifo = plan.outputs[lane].fifo;
        std::memmove(fifo, fifo + owed, static_cast<std::size_t>(fifoCount - owed) * sizeof(float));
    }
    // Host input not rendered yet joins the delay lines.
    const std::int32_t unread = blockFrames - hostInput;
    for (int lane = 0; lane < plan.inputCount; ++lane) {
        const LatencyPlan::InputLane& in = plan.inputs[lane];
        copyOrZero(in.delay + delayCount, in.host != nullptr ? in.host + hostInput : nullptr, unread);
        if (in.auxDelay != nullptr)
            copyOrZero(in.auxDelay + delayCount, in.hostAux != nullptr ? in.hostAux + hostInput : nullptr, unread);
    }
    delayCount += unread;
    *plan.delay = delayCount;
    *plan.carry = kBaseLatencySamples - delayCount;
    if (plan.gainRamp)
        outputGain = gain;

    carryEvents(cursor, rendered);
    measureLevels(1, plan.meterOutputChannels, engine.frameCount);
    if (paraMan != nullptr)
        paraMan->pollMeters(engine.frameCount);
    stopStopWatch(engine.frameCount);
}

// ---------------------------------------------------------------------------
// finishBlock: post-load mute, fade-in and declick

void AM_AudioMan::finishBlock()
{
    if (engineData == nullptr)
        return;
    EngineData& engine = *engineData;
    const auto frames = static_cast<std::int32_t>(engine.frameCount);
    const int channels = std::clamp(identity.channelsPerPort, 0, kHostChannels);
    if (frames <= 0) {
        firstBlock = false;
        return;
    }
    // The channels to treat: up to the first missing one, each host buffer once.
    float* outputs[kHostChannels] = {};
    int outputCount = 0;
    for (int c = 0; c < channels && engine.outputChannels[c] != nullptr; ++c) {
        float* out = engine.outputChannels[c];
        outputs[c] = std::find(outputs, outputs + c, out) == outputs + c ? out : nullptr;
        outputCount = c + 1;
    }

    std::uint64_t word = fadeWord.load(std::memory_order_acquire);
    const std::int32_t state = fadeStateOf(word);
    const float gain = fadeGainOf(word);
    if (gain == 0.0f) {
        if (!declickCaptured)
            std::copy_n(lastOutputSample, channels, declickTail);
        declickCaptured = true;
    }
    if (gain != 1.0f) {
        float step = 0.0f;
        if (state == kFadeDone) {
            step = std::min(0.0005f, (1.0f - gain) / static_cast<float>(frames));
            declickCaptured = false;
        }
        float last = gain;
        for (int c = 0; c < outputCount; ++c) {
            if (outputs[c] == nullptr)
                continue;
            float* out = outputs[c];
            float level = gain;
            float tail = declickTail[c];
            for (int i = 0; i < frames; ++i) {
                level += step;
                tail *= 0.99f;
                out[i] = out[i] * level + tail;
            }
            declickTail[c] = tail;
            last = level;
        }
        if (outputCount == 0)
            last = gain + step * static_cast<float>(frames);
        const float reached = last > 0.99999f ? 1.0f : last;
        const std::int32_t next = state >= 1 && state <= 3 ? state + 1 : state;
        // A loader that muted the output meanwhile keeps its state.
        if (fadeWord.compare_exchange_strong(word, packFade(next, reached), std::memory_order_acq_rel) &&
            state == 1) {
            resetting.store(true, std::memory_order_release);
            resetProcessing();
            resetting.store(false, std::memory_order_release);
        }
    }
    for (int c = 0; c < outputCount; ++c)
        lastOutputSample[c] = engine.outputChannels[c][frames - 1];
    firstBlock = false;
}
