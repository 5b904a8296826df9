// The block routine: event queue swap, sort and duplicate-note suppression,
// the base-latency path with its 16-sample output FIFO and input delay lines,
// rendering on the engine's own grid of 16-sample chunks, event delivery at
// each event's exact frame and the pending list, bypass, patch-load silence,
// quiet loads and the post-load fade with its declick tail.

#include "AudioModulesFrame/AM_AudioMan_BlockPlan.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_ModSourceBits.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_StopWatch.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// Depth of audio work on this thread (block routine, event input).
thread_local int audioCallDepth = 0;
// The instance whose block input this thread holds (BlockInputScope).
thread_local AM_AudioMan* blockInputOwner = nullptr;

constexpr std::int32_t kChunk = 16;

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

// One output chunk: with `clean`, zero, subnormal, infinite and NaN samples
// (exponent bits all 0 or all 1) become +0.0 in place; scaled[i] =
// samples[i] * gains[i]; answers the largest |scaled[i]| (a NaN product
// counts for nothing).
float scaleChunk(float* samples, const float* gains, bool clean, float* scaled)
{
    static_assert(kChunk % 4 == 0, "whole vectors per chunk");
    const __m128i exponentBits = _mm_set1_epi32(0x7f800000);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 peaks = _mm_setzero_ps();
    for (int i = 0; i < kChunk; i += 4) {
        __m128 x = _mm_loadu_ps(samples + i);
        if (clean) {
            const __m128i word = _mm_castps_si128(x);
            const __m128i exponent = _mm_and_si128(word, exponentBits);
            const __m128i bad = _mm_or_si128(_mm_cmpeq_epi32(exponent, _mm_setzero_si128()),
                                             _mm_cmpeq_epi32(exponent, exponentBits));
            x = _mm_castsi128_ps(_mm_andnot_si128(bad, word));
            _mm_storeu_ps(samples + i, x);
        }
        const __m128 product = _mm_mul_ps(x, _mm_loadu_ps(gains + i));
        _mm_storeu_ps(scaled + i, product);
        peaks = _mm_max_ps(_mm_and_ps(product, magnitude), peaks);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, peaks);
    return std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
}

// count (0 to kChunk) floats; a whole chunk is copied inline, none not at all.
void copyChunkPart(float* target, const float* source, int count)
{
    if (count == kChunk)
        std::memcpy(target, source, sizeof(float) * kChunk);
    else if (count > 0)
        std::memcpy(target, source, static_cast<std::size_t>(count) * sizeof(float));
}

void copyOrZero(float* target, const float* source, int count)
{
    // A whole chunk (the delay lines' usual refill) inline, not a library call.
    if (count == kChunk) {
        if (source != nullptr)
            std::memcpy(target, source, sizeof(float) * kChunk);
        else
            std::fill_n(target, kChunk, 0.0f);
        return;
    }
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
    fadeWord.store(packFade(kFadeLoading, 0.0f), std::memory_order_seq_cst);
    patchLoads.fetch_add(1, std::memory_order_seq_cst);
    // A block that started before the count rose may still read the modules:
    // let it end. Blocks that start later see the count and render silence.
    // (A load on the rendering thread itself cannot wait for its own block.)
    if (isAudioThreadCaller())
        return;
    while (isBlockInProgress())
        std::this_thread::yield();
}

bool AM_AudioMan::quietForLoad() const noexcept
{
    // Nothing rendered since the last reset (a project being opened, a
    // bounce about to start), or the last chunks were silent: no click to hide.
    return !renderedSinceReset.load(std::memory_order_acquire) ||
           recentPeak.load(std::memory_order_acquire) < kQuietPeak;
}

void AM_AudioMan::endPatchLoad()
{
    // Only the outermost load of a nested run decides how the output comes back.
    if (patchLoads.load(std::memory_order_seq_cst) == 1) {
        if (quietForLoad()) {
            // The engine is reset before its next chunk and plays at full gain.
            engineResetPending.store(true, std::memory_order_seq_cst);
            fadeWord.store(packFade(kFadeDone, 1.0f), std::memory_order_seq_cst);
        } else {
            fadeWord.store(packFade(kFadeFirstSilentBlock, 0.0f), std::memory_order_seq_cst);
        }
    }
    patchLoads.fetch_sub(1, std::memory_order_seq_cst);
}

// ---------------------------------------------------------------------------
// Event queue

AM_AudioMan::BlockInputScope::BlockInputScope(AM_AudioMan& instance) noexcept : previous(blockInputOwner)
{
    blockInputOwner = &instance;
}

AM_AudioMan::BlockInputScope::~BlockInputScope()
{
    blockInputOwner = previous;
}

bool AM_AudioMan::pushEvent(std::int32_t type, std::int32_t channel, float value1, float value2, std::int32_t offset)
{
    // One wait-free step for every producer: the stamp keeps the order the
    // events were queued in across the two inputs.
    const QueuedEvent event{{type, channel, value1, value2, offset},
                            eventStamp.fetch_add(1, std::memory_order_relaxed)};
    bool stored = false;
    if (blockInputOwner == this) {
        stored = ownEventCount < kEventQueueSize;
        if (stored)
            ownEvents[ownEventCount++] = event;
    } else {
        stored = sharedEvents.tryPush(event);
    }
    if (!stored)
        droppedEvents.fetch_add(1, std::memory_order_relaxed);
    return stored;
}

void AM_AudioMan::swapEventQueue()
{
    // Runs inside the block's BlockInputScope: the own list is this thread's.
    // The shared queue gives what its producers have published; an event
    // still being written comes with the next block.
    std::int32_t shared = 0;
    while (shared < kEventQueueSize && sharedEvents.tryPop(takenShared[shared]))
        ++shared;
    // Merge by stamp; each input keeps its own order.
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t count = 0;
    while ((a < shared || b < ownEventCount) && count < kEventQueueSize) {
        const bool takeShared =
            b >= ownEventCount || (a < shared && takenShared[a].stamp < ownEvents[b].stamp);
        blockQueue[count++] = takeShared ? takenShared[a++].fields : ownEvents[b++].fields;
    }
    const std::int32_t lost = (shared - a) + (ownEventCount - b);
    if (lost > 0)
        droppedEvents.fetch_add(lost, std::memory_order_relaxed);
    ownEventCount = 0;
    readBegin = blockQueue;
    readEnd = blockQueue + count;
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
    std::copy(readBegin, readEnd, source);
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
    std::copy(source, source + count, readBegin);
}

void AM_AudioMan::suppressDuplicateNotes()
{
    // A note re-triggered and released twice within 128 samples plays once.
    for (EventFields* note = readBegin; note < readEnd; ++note) {
        if (note->type != AM_MidiEvent::kNote || !(note->value2 > 0.0f) || note + 1 >= readEnd)
            continue;
        const auto window = static_cast<std::uint32_t>(note->offset) + 128u;
        int ons = 0;
        int offs = 0;
        for (EventFields* other = note + 1; other < readEnd; ++other) {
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
        for (EventFields* other = note + 1; other < readEnd; ++other) {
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

void AM_AudioMan::gatherEvents(std::int32_t lead)
{
    // The pending events lie before every event of this block (they came with
    // earlier blocks); the block's own land `lead` frames into the render, so
    // that each is rendered at its exact host frame on the engine's grid.
    // Both lists are in order; after a block that rendered nothing (a load
    // in progress) their positions interleave, so they are merged, the
    // pending event first where two fall on the same frame.
    std::int32_t count = 0;
    std::int32_t pending = 0;
    const EventFields* event = readBegin;
    auto onGrid = [lead](const EventFields& e) {
        // Offsets beyond any block are held at the last position an int32 keeps.
        const auto offset = std::uint64_t{static_cast<std::uint32_t>(e.offset)} + static_cast<std::uint64_t>(lead);
        return static_cast<std::int32_t>(std::min<std::uint64_t>(offset, INT32_MAX));
    };
    while ((pending < pendingCount || event < readEnd) && count < kEventQueueSize) {
        if (pending < pendingCount && (event >= readEnd || pendingEvents[pending].offset <= onGrid(*event))) {
            blockEvents[count++] = pendingEvents[pending++];
        } else {
            blockEvents[count++] = {event->type, event->channel, event->value1, event->value2, onGrid(*event)};
            ++event;
        }
    }
    const auto lost = static_cast<int>(pendingCount - pending) + static_cast<int>(readEnd - event);
    if (lost > 0)
        droppedEvents.fetch_add(lost, std::memory_order_relaxed);
    blockEventCount = count;
    pendingCount = 0;
}

bool AM_AudioMan::deliverEventsFrom(std::int32_t& cursor, std::int32_t chunkStart)
{
    // Most chunks hold none of the events left: they leave before the loop's setup.
    if (blockEvents[cursor].offset >= chunkStart + kChunk)
        return false;
    AM_MidiEventChain* first = getNextMidiMember();
    const float sampleRate = engineData != nullptr ? engineData->sampleRate : 0.0f;
    const std::int32_t chunkEnd = chunkStart + kChunk;
    for (; cursor < blockEventCount && blockEvents[cursor].offset < chunkEnd; ++cursor) {
        const EventFields& event = blockEvents[cursor];
        if (event.type == AM_MidiEvent::kParameterChange) {
            if (paraMan != nullptr)
                paraMan->setParameter(event.channel, false, event.value1, sampleRate);
            continue;
        }
        if (event.type == AM_MidiEvent::kProgramChange) {
            // The events after it in this chunk go to the patch it loads.
            runProgramChange(static_cast<std::int32_t>(event.value2), static_cast<std::int32_t>(event.value1));
            ++cursor;
            return true;
        }
        if (event.type == AM_MidiEvent::kNote && event.value2 > 0.0f)
            noteMidiActivity();
        if (first != nullptr)
            first->putMidiEvent(event.type, event.channel, std::max(0, event.offset - chunkStart), event.value1,
                                event.value2);
    }
    return false;
}

void AM_AudioMan::runProgramChange(std::int32_t bank, std::int32_t program)
{
    // Offline the host waits for the block: the program is loaded here, at
    // its own chunk, so that the render never depends on a main-thread turn.
    // In real time the patch is read on the main thread or the worker.
    if (!isRenderingOffline()) {
        DeferredWork work;
        work.kind = kDeferProgramChange;
        work.a = bank;
        work.b = program;
        deferWork(work);
        return;
    }
    if (selectProgram(bank, program, nullptr))
        notifyHost(AM_HostPatchChanged, 0);
}

void AM_AudioMan::keepEvents(std::int32_t cursor, std::int32_t rendered)
{
    std::int32_t kept = 0;
    for (; cursor < blockEventCount; ++cursor) {
        EventFields event = blockEvents[cursor];
        event.offset = std::max(0, event.offset - rendered);
        pendingEvents[kept++] = event;
    }
    pendingCount = kept;
    blockEventCount = 0;
}

// ---------------------------------------------------------------------------
// Shared pieces of the rendering paths

CircuitChainEntry AM_AudioMan::makeMainContext(int channelCount)
{
    CircuitChainEntry context;
    // The voice circuits see one chunk a call, whatever the run (alikeChunks).
    mainCircuit->setContainersByChunk(true);
    context.member = mainCircuit;
    context.voiceData = mainCircuit->getChannelData(0);
    context.globalData = mainCircuit->getGlobalData();
    context.routine = mainCircuit->getProcessRoutine(engineData);
    context.channelCount = static_cast<std::uint8_t>(std::clamp(channelCount, 0, 255));
    context.flags = 3;
    context.fadeTimeSeconds = AM_CircuitObject::kFadeTimeSeconds;
    return context;
}

void AM_AudioMan::refreshPeriodically(CircuitChainEntry& context, std::int32_t frames)
{
    // Counted in rendered chunks, so that the refreshes fall on the same
    // chunks whatever the host's block size.
    const std::int32_t left = refreshCountdown.fetch_sub(frames, std::memory_order_relaxed) - frames;
    if (left > 0)
        return;
    mainCircuit->refreshActiveModules(&context, nullptr);
    refreshCountdown.store(static_cast<std::int32_t>(engineData->sampleRate) >> 4, std::memory_order_relaxed);
}

void AM_AudioMan::moveTransport(EngineData& engine) noexcept
{
    engine.songPosition = engine.nextSongPosition;
    engine.accumulatedIncrement += engine.positionIncrement;
    engine.totalChunks += 1;
    // While the host plays, the bar lines follow the engine's own position
    // (the host tells only the bar of its block's first frame).
    if (engine.hostPlaying != 0 && engine.barLength > 0.0f &&
        engine.songPosition >= static_cast<double>(engine.barStart) + engine.barLength) {
        const double bars = std::floor((engine.songPosition - engine.barStart) / engine.barLength);
        engine.barStart = static_cast<float>(engine.barStart + bars * engine.barLength);
    }
}

float AM_AudioMan::stepGain(float target, float* gains, int frames)
{
    // A new level is reached in a straight line over kGainRampFrames
    // rendered frames, wherever the host's blocks begin.
    if (target != gainTarget) {
        gainTarget = target;
        gainStep = (target - outputGain) / static_cast<float>(kGainRampFrames);
    }
    if (gainStep == 0.0f) {
        // A chunk's gains (every call but the direct path's) as four stores.
        if (frames == kChunk)
            std::fill_n(gains, kChunk, outputGain);
        else
            std::fill_n(gains, std::max(frames, 0), outputGain);
        return outputGain;
    }
    for (int i = 0; i < frames; ++i) {
        if (gainStep != 0.0f) {
            outputGain += gainStep;
            if ((gainStep > 0.0f && outputGain >= gainTarget) || (gainStep < 0.0f && outputGain <= gainTarget)) {
                outputGain = gainTarget;
                gainStep = 0.0f;
            }
        }
        gains[i] = outputGain;
    }
    return outputGain;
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
    BlockInputScope blockInput(*this);
    if (engineData == nullptr || mainCircuit == nullptr) {
        swapEventQueue();
        leaveBlock();
        return;
    }
    EngineData& engine = *engineData;
    // A voice refills, at each span start, the rows some module reads with
    // its own last values (so a module reading a row ahead of the row's
    // writer never gets another voice's values), and a mapper maps only
    // while its row is read: the activity words are the sources in use, in
    // the same bit layout.
    for (int word = 0; word < 2; ++word)
        engine.controlBusActiveMask[word] = AM_usageWordFlags(engine.loadUsageWord(word));
    if (firstBlock)
        beginFirstBlock();
    if (identity.outputPortCount >= 2) {
        processBlockMultiOut();
        if (!isBypassed())
            finishBlock();
        considerSleep();
        measureGraphLatency();
        leaveBlock();
        return;
    }

    swapEventQueue();
    sortEvents();
    suppressDuplicateNotes();
    gatherEvents(getRenderLead());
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
        applyChangesAndKeep();
        leaveBlock();
        return;
    }
    if (isPatchLoadInProgress()) {
        renderSilentBlock(false);
        finishBlock();
        leaveBlock();
        return;
    }

    renderBlockByPath(engine);
}

void AM_AudioMan::beginFirstBlock()
{
    if (getRenderMode() == AM_RenderOffline && !offlineTickRecorded) {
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

void AM_AudioMan::renderBlockByPath(EngineData& engine)
{
    // Whole chunks without the latency buffer go the direct road; the rest
    // the buffered one (by channels), a sleeping instance neither.
    const bool bufferOn = getOption(AM_OptionBaseLatencyBuffer) != 0;
    const bool direct = !bufferOn && engine.frameCount % kChunk == 0;
    if (!direct && !bufferOn)
        enterEmergency();
    const int meterChannels = identity.channelsPerPort >= 3 ? std::clamp(identity.channelsPerPort, 1, kHostChannels) : 2;
    if (direct ? sleepThroughBlock(nullptr, nullptr, false, false, meterChannels)
               : sleepThroughBlock(&outputCarry, &inputDelayCount, false, false, meterChannels)) {
        finishBlock();
        measureGraphLatency();
        leaveBlock();
        return;
    }
    if (direct) {
        processBlockDirect();
    } else if (identity.channelsPerPort >= 3) {
        processBlockMultichannel();
    } else {
        processBaseLatencyPath();
    }
    finishBlock();
    considerSleep();
    measureGraphLatency();
    leaveBlock();
}

void AM_AudioMan::measureGraphLatency() noexcept
{
    // The module graph's latency follows the modules' activity, which this
    // thread switches: it is read here and only handed to the timer tick,
    // once after each tick that took the last measurement.
    if (graphLatencyWanted.exchange(false, std::memory_order_acq_rel))
        graphLatency.store(mainCircuit->getLatency(), std::memory_order_relaxed);
}

std::int32_t AM_AudioMan::getRenderLead() noexcept
{
    if (identity.outputPortCount >= 2)
        return multiOut.carry + multiOut.delay == kBaseLatencySamples ? multiOut.delay : kBaseLatencySamples;
    const std::uint32_t frames = engineData != nullptr ? engineData->frameCount : 0;
    if (getOption(AM_OptionBaseLatencyBuffer) == 0 && frames % kChunk == 0)
        return 0;
    // The delay lines' count after the repair of the latency split.
    return outputCarry + inputDelayCount == kBaseLatencySamples ? inputDelayCount : kBaseLatencySamples - outputCarry;
}

void AM_AudioMan::applyChangesAndKeep()
{
    // Nothing renders: the parameter changes take effect now, every other
    // event keeps its place for the next block.
    const float sampleRate = engineData != nullptr ? engineData->sampleRate : 0.0f;
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < blockEventCount; ++i) {
        const EventFields& event = blockEvents[i];
        if (event.type == AM_MidiEvent::kParameterChange) {
            if (paraMan != nullptr)
                paraMan->setParameter(event.channel, false, event.value1, sampleRate);
        } else {
            blockEvents[kept++] = event;
        }
    }
    blockEventCount = kept;
    keepEvents(0, 0);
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
        keepEvents(0, 0);
        return;
    }
    // Bypassed: nothing sounds, but the voices hear every release so that no
    // note hangs when the bypass ends; new notes are not started.
    AM_MidiEventChain* first = getNextMidiMember();
    for (std::int32_t i = 0; i < blockEventCount; ++i) {
        const EventFields& event = blockEvents[i];
        if (event.type == AM_MidiEvent::kParameterChange) {
            if (paraMan != nullptr)
                paraMan->setParameter(event.channel, false, event.value1, engine.sampleRate);
        } else if (event.type == AM_MidiEvent::kProgramChange) {
            runProgramChange(static_cast<std::int32_t>(event.value2), static_cast<std::int32_t>(event.value1));
        } else if (event.type == AM_MidiEvent::kNote && event.value2 > 0.0f) {
            continue;
        } else if (first != nullptr) {
            first->putMidiEvent(event.type, event.channel, 0, event.value1, event.value2);
        }
    }
    blockEventCount = 0;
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
    // The mono sum reads the second lane even when the plan has one.
    plan.outputs[1] = lanes > 1 ? LatencyPlan::OutputLane{1, outRight, lines + 64} : LatencyPlan::OutputLane{};
    plan.mono = outLeft != nullptr && outLeft == outRight;
    plan.halveGain = plan.mono;
    plan.filledBuffers = aux ? 4 : (inLeft != nullptr ? 2 : 0);
    plan.contextChannels = 2;
    plan.carry = &outputCarry;
    plan.delay = &inputDelayCount;
    runLatencyPath(plan);
}

// ---------------------------------------------------------------------------
// The latency-buffered rendering: the host block is rendered one 16-sample
// chunk per process call on the engine's own grid; the rendered samples the
// host is not owed yet wait in the output FIFO and the host input not yet
// rendered waits in the delay lines, so that FIFO and delay lines together
// always hold 16 samples and the host hears its input, and every event, 16
// samples after its frame.

void AM_AudioMan::runLatencyPath(LatencyPlan& plan)
{
    EngineData& engine = *engineData;
    startStopWatch();
    measureLevels(0, plan.meterInputChannels, engine.frameCount);

    const int bufferCount = channelBufferCount;
    CircuitChainEntry context = makeMainContext(plan.contextChannels);
    LatencyRun run = startLatencyRun(plan);
    std::int32_t toRender = run.blockFrames - run.fifoCount;
    engine.chunksToRender = toRender > 0 ? (toRender + kChunk - 1) / kChunk : 0;
    float gains[kChunk];

    while (toRender > 0) {
        advanceChunk(plan, context);
        feedChunkInputs(plan, run, 0);
        for (int buffer = plan.filledBuffers; buffer < bufferCount; ++buffer)
            std::fill_n(engine.channel(buffer), kChunk, 0.0f);
        deliverChunkEventsOf(plan, run, context);
        // Chunks that nothing separates go to the routine in one call; their
        // inputs are fed now, their bookkeeping runs chunk by chunk after it.
        const int owed = (toRender + kChunk - 1) / kChunk;
        int chunks = plan.ownTransport ? 1 : alikeChunks(run.cursor, run.rendered, owed, plan.refresh);
        for (int c = 1; c < chunks; ++c) {
            feedChunkInputs(plan, run, c * kChunk);
            for (int buffer = plan.filledBuffers; buffer < bufferCount; ++buffer)
                std::fill_n(engine.channel(buffer) + c * kChunk, kChunk, 0.0f);
        }

        int first = 0;
        if (context.routine != nullptr)
            context.routine(&first, &chunks, &context, &engine);

        for (int c = 0; c < chunks; ++c) {
            if (c > 0)
                followChunk(plan.refresh, context);
            chunkGains(plan, gains);
            notePeak(writeChunkOutputs(plan, run, gains, c * kChunk));
            moveTransport(engine);
            toRender -= kChunk;
            run.rendered += kChunk;
        }
    }

    finishLatencyRun(plan, run);
    keepEvents(run.cursor, run.rendered);
    measureLevels(1, plan.meterOutputChannels, engine.frameCount);
    if (paraMan != nullptr)
        paraMan->pollWatchedParameters(engine.frameCount);
    stopStopWatch(engine.frameCount);
}

AM_AudioMan::LatencyRun AM_AudioMan::startLatencyRun(const LatencyPlan& plan)
{
    LatencyRun run;
    run.blockFrames = static_cast<std::int32_t>(engineData->frameCount);
    run.fifoCount = *plan.carry;
    run.delayCount = *plan.delay;
    if (run.fifoCount + run.delayCount != kBaseLatencySamples) {
        if (plan.resetOnMismatch) {
            run.fifoCount = 0;
            run.delayCount = kBaseLatencySamples;
        } else {
            run.delayCount = kBaseLatencySamples - run.fifoCount;
        }
    }
    return run;
}

void AM_AudioMan::advanceChunk(const LatencyPlan& plan, CircuitChainEntry& context)
{
    // A quiet load asked for a fresh engine: it starts at this chunk.
    if (engineResetPending.exchange(false, std::memory_order_acq_rel)) {
        resetEngine();
        context = makeMainContext(plan.contextChannels);
    }
    if (plan.refresh)
        refreshPeriodically(context, kChunk);
    if (plan.ownTransport)
        advanceTransport(static_cast<std::uint32_t>(kChunk));
    else
        engineData->advance(kChunk);
}

int AM_AudioMan::alikeChunks(std::int32_t cursor, std::int32_t position, int owed, bool refresh) const
{
    // A call of n chunks renders what n one-chunk calls would while nothing
    // lands between them: no event, no reset, load or fade, no refresh of the
    // active list, no bar line or swing step of the transport, no controller
    // or parameter on its way (smoothed once a call) and no modulation
    // assignment (applied once a call).
    const EngineData& engine = *engineData;
    int chunks = std::min(owed, kMaxRunChunks);
    if (chunks < 2 || engineResetPending.load(std::memory_order_acquire) || isPatchLoadInProgress() ||
        fadeWord.load(std::memory_order_acquire) != packFade(kFadeDone, 1.0f) || engine.swingAmount > 0.0f ||
        !mainCircuit->controllersAtRest() || (paraMan != nullptr && !paraMan->smoothingAtRest()) ||
        anyMatrixAssignment())
        return 1;
    if (cursor < blockEventCount)
        chunks = std::min(chunks, std::max(1, (blockEvents[cursor].offset - position) / kChunk));
    if (refresh) {
        const std::int32_t countdown = refreshCountdown.load(std::memory_order_relaxed);
        chunks = std::min(chunks, std::max(1, (countdown + kChunk - 1) / kChunk));
    }
    // The bar line stays at least one chunk beyond the run's end.
    const double step = engine.tempo / 60.0 * kChunk * engine.secondsPerSample;
    double barEnd = static_cast<double>(engine.barStart) + static_cast<double>(engine.barLength);
    if (barEnd < engine.songPosition)
        barEnd = engine.songPosition + 16.0;
    while (chunks > 1 && !(step >= 0.0 && engine.songPosition + step * (chunks + 1) < barEnd))
        --chunks;
    return chunks;
}

bool AM_AudioMan::anyMatrixAssignment() const noexcept
{
    const EngineData& engine = *engineData;
    if (engine.matrixApplyCounts == nullptr || engine.matrixSlotCount <= 0)
        return false;
    for (int container = 0; container < engine.voiceCircuitCount; ++container) {
        if (engine.matrixApplyCounts[container] > 0)
            return true;
    }
    return false;
}

void AM_AudioMan::followChunk(bool refresh, CircuitChainEntry& context)
{
    // The steps advanceChunk takes before a chunk, for a chunk rendered in
    // the call of its run (alikeChunks saw that no refresh falls there).
    if (refresh)
        refreshPeriodically(context, kChunk);
    engineData->advance(kChunk);
}

void AM_AudioMan::feedChunkInputs(const LatencyPlan& plan, LatencyRun& run, int offset)
{
    // The delay lines first, then the host; then refill the delay lines.
    EngineData& engine = *engineData;
    const std::int32_t delayCount = run.delayCount;
    const std::int32_t fromHost = kChunk - delayCount;
    for (int lane = 0; lane < plan.inputCount; ++lane) {
        const LatencyPlan::InputLane& in = plan.inputs[lane];
        float* buffer = engine.channel(in.buffer) + offset;
        if (in.host != nullptr) {
            std::memcpy(buffer, in.delay, static_cast<std::size_t>(delayCount) * sizeof(float));
            std::memcpy(buffer + delayCount, in.host + run.hostInput, static_cast<std::size_t>(fromHost) * sizeof(float));
        } else {
            std::fill_n(buffer, kChunk, 0.0f);
        }
        if (in.auxBuffer >= 0 && in.auxDelay != nullptr) {
            float* auxBuffer = engine.channel(in.auxBuffer) + offset;
            std::memcpy(auxBuffer, in.auxDelay, static_cast<std::size_t>(delayCount) * sizeof(float));
            copyOrZero(auxBuffer + delayCount, in.hostAux != nullptr ? in.hostAux + run.hostInput : nullptr,
                       fromHost);
        }
    }
    run.hostInput += fromHost;
    const std::int32_t hostLeft = run.blockFrames - run.hostInput;
    const std::int32_t refill = hostLeft <= kBaseLatencySamples ? hostLeft : delayCount;
    for (int lane = 0; lane < plan.inputCount; ++lane) {
        const LatencyPlan::InputLane& in = plan.inputs[lane];
        copyOrZero(in.delay, in.host != nullptr ? in.host + run.hostInput : nullptr, refill);
        if (in.auxDelay != nullptr)
            copyOrZero(in.auxDelay, in.hostAux != nullptr ? in.hostAux + run.hostInput : nullptr, refill);
    }
    run.hostInput += refill;
    run.delayCount = refill;
}

void AM_AudioMan::deliverChunkEventsOf(const LatencyPlan& plan, LatencyRun& run, CircuitChainEntry& context)
{
    // A program change carried out here changes the modules and their routines.
    while (deliverChunkEvents(run.cursor, run.rendered)) {
        if (engineResetPending.exchange(false, std::memory_order_acq_rel))
            resetEngine();
        if (takeMatrixChanged() || rebuildRequested.load(std::memory_order_acquire))
            rebuildRouting();
        refreshCountdown.store(0, std::memory_order_relaxed);
        context = makeMainContext(plan.contextChannels);
        if (plan.refresh)
            refreshPeriodically(context, 0);
    }
}

void AM_AudioMan::chunkGains(const LatencyPlan& plan, float* gains)
{
    if (!plan.gainRamp) {
        std::fill_n(gains, kChunk, 1.0f);
        return;
    }
    float target = mainCircuit->getOutputLevel() * 0.01f;
    if (plan.halveGain)
        target *= 0.5f;
    stepGain(target, gains, kChunk);
}

float AM_AudioMan::writeChunkOutputs(const LatencyPlan& plan, LatencyRun& run, const float* gains, int offset)
{
    // The FIFO's samples, then the fresh ones the host is owed; the rest of
    // the chunk waits in the FIFO.
    EngineData& engine = *engineData;
    const std::int32_t fifoCount = run.fifoCount;
    const std::int32_t owedFresh = run.blockFrames - run.delivered - fifoCount;
    const std::int32_t fresh = std::max(0, std::min(owedFresh, kChunk - fifoCount));
    // An empty FIFO and a whole chunk owed: the scaled samples go straight to the host.
    const bool straight = fifoCount == 0 && fresh == kChunk && !plan.mono;
    float peak = 0.0f;
    float scaled[kHostChannels][kChunk];
    for (int lane = 0; lane < plan.outputCount; ++lane) {
        const LatencyPlan::OutputLane& out = plan.outputs[lane];
        float* buffer = engine.channel(out.buffer) + offset;
        if (straight && out.host != nullptr) {
            peak = std::max(peak, scaleChunk(buffer, gains, plan.sanitize, out.host + run.delivered));
            continue;
        }
        peak = std::max(peak, scaleChunk(buffer, gains, plan.sanitize, scaled[lane]));
        if (out.host == nullptr || plan.mono)
            continue;
        float* host = out.host + run.delivered;
        copyChunkPart(host, out.fifo, fifoCount);
        copyChunkPart(host + fifoCount, scaled[lane], fresh);
    }
    // The mono sum reads both channels once both are cleaned.
    if (plan.mono && plan.outputs[0].host != nullptr) {
        const LatencyPlan::OutputLane& out = plan.outputs[0];
        float* host = out.host + run.delivered;
        const float* buffer = engine.channel(out.buffer) + offset;
        const float* otherFifo = plan.outputs[1].fifo;
        const float* other = engine.channel(plan.outputs[1].buffer) + offset;
        for (int i = 0; i < fifoCount; ++i)
            host[i] = out.fifo[i] + otherFifo[i];
        for (int i = 0; i < fresh; ++i)
            host[fifoCount + i] = (buffer[i] + other[i]) * gains[i];
    }
    // The FIFOs are refilled after every lane has read them (the mono sum reads both).
    for (int lane = 0; lane < plan.outputCount; ++lane)
        copyChunkPart(plan.outputs[lane].fifo, scaled[lane] + fresh, kChunk - fresh);
    run.delivered += fifoCount + fresh;
    run.fifoCount = kChunk - fresh;
    return peak;
}

void AM_AudioMan::finishLatencyRun(const LatencyPlan& plan, LatencyRun& run)
{
    // The rest of the host block comes from the front of the FIFOs.
    const std::int32_t owed = run.blockFrames - run.delivered;
    for (int lane = 0; lane < plan.outputCount; ++lane) {
        const LatencyPlan::OutputLane& out = plan.outputs[lane];
        if (out.host == nullptr || (plan.mono && lane == 1))
            continue;
        float* host = out.host + run.delivered;
        if (plan.mono) {
            const float* otherFifo = plan.outputs[1].fifo;
            for (int i = 0; i < owed; ++i)
                host[i] = out.fifo[i] + otherFifo[i];
        } else {
            copyChunkPart(host, out.fifo, owed);
        }
    }
    // A block that ends on a chunk's end leaves nothing to move or join.
    const std::int32_t kept = run.fifoCount - owed;
    for (int lane = 0; lane < plan.outputCount && kept > 0 && owed > 0; ++lane) {
        float* fifo = plan.outputs[lane].fifo;
        std::memmove(fifo, fifo + owed, static_cast<std::size_t>(kept) * sizeof(float));
    }
    // Host input not rendered yet joins the delay lines.
    const std::int32_t unread = run.blockFrames - run.hostInput;
    for (int lane = 0; lane < plan.inputCount && unread > 0; ++lane) {
        const LatencyPlan::InputLane& in = plan.inputs[lane];
        copyOrZero(in.delay + run.delayCount, in.host != nullptr ? in.host + run.hostInput : nullptr, unread);
        if (in.auxDelay != nullptr)
            copyOrZero(in.auxDelay + run.delayCount, in.hostAux != nullptr ? in.hostAux + run.hostInput : nullptr,
                       unread);
    }
    run.delayCount += unread;
    *plan.delay = run.delayCount;
    *plan.carry = kBaseLatencySamples - run.delayCount;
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
        const std::int32_t next =
            state >= kFadeFirstSilentBlock && state <= kFadeThirdSilentBlock ? state + 1 : state;
        // A loader that muted the output meanwhile keeps its state.
        // The engine is reset under the silence; the latency FIFO and the
        // pending events stay, so the engine's grid stays where it was.
        if (fadeWord.compare_exchange_strong(word, packFade(next, reached), std::memory_order_acq_rel) &&
            state == kFadeFirstSilentBlock) {
            resetting.store(true, std::memory_order_release);
            resetEngine();
            resetting.store(false, std::memory_order_release);
        }
    }
    for (int c = 0; c < outputCount; ++c)
        lastOutputSample[c] = engine.outputChannels[c][frames - 1];
    firstBlock = false;
}
