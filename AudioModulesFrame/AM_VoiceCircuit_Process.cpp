// AM_VoiceCircuit: the process routine, the per-voice render step and the
// voice pairs and groups.

#include "AudioModulesFrame/AM_VoiceCircuit.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_ModSourceBits.h"
#include "AudioModulesFrame/AM_Random.h"

#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

constexpr int kFramesPerSubBlock = 4;
constexpr int kValuesPerFrame = 4;
constexpr float kSettled = 6.103888e-05f;
// Buffers 1..46 have an activity bit in the two mask words.
constexpr int kLastMaskedBuffer = 46;
constexpr int kStealFadeFrames = 28;
constexpr float kStealFadeStep = 1.0f / 112.0f;
constexpr int kReleaseFadeFrames = 111;
constexpr float kReleaseFadeStep = 1.0f / 448.0f;

// The control bus's rows and current values with their bounds, taken once
// per span: each row index is checked against one unsigned bound.
struct BusRows {
    explicit BusRows(const EngineData* engine) noexcept
        : rows(engine->controlBus), values(engine->controlBusValues),
          rowCount(engine->controlBus != nullptr ? static_cast<unsigned>(std::max(0, engine->signalSlotCount)) : 0u),
          valueCount(engine->controlBusValues != nullptr ? static_cast<unsigned>(std::max(0, engine->signalSlotCount))
                                                         : 0u)
    {
    }
    // The row, or nullptr where there is none.
    float* row(int index) const noexcept
    {
        return static_cast<unsigned>(index) < rowCount
                   ? rows + static_cast<std::size_t>(index) * EngineData::kControlValuesPerRow
                   : nullptr;
    }
    void setCurrentValue(int index, float value) const noexcept
    {
        if (static_cast<unsigned>(index) < valueCount)
            values[index] = value;
    }

    float* rows;
    float* values;
    unsigned rowCount;
    unsigned valueCount;
};

// A span's values of a row from `at` set to `value`: `values` is a whole
// number of frames of kValuesPerFrame (4) values, one store a frame.
[[gnu::always_inline]] inline void fillSpan(float* at, int values, float value)
{
    static_assert(kValuesPerFrame == 4 && kFramesPerSubBlock == 4);
    const __m128 v = _mm_set1_ps(value);
    // The first frame stored before any test: the engine's one-chunk calls
    // take one store. A span has at most a row's four frames, each stored
    // without a loop (the loop after them takes none).
    _mm_storeu_ps(at, v);
    if (values <= kValuesPerFrame)
        return;
    _mm_storeu_ps(at + kValuesPerFrame, v);
    if (values <= 2 * kValuesPerFrame)
        return;
    _mm_storeu_ps(at + 2 * kValuesPerFrame, v);
    if (values <= 3 * kValuesPerFrame)
        return;
    _mm_storeu_ps(at + 3 * kValuesPerFrame, v);
    for (int i = 4 * kValuesPerFrame; i < values; i += kValuesPerFrame)
        _mm_storeu_ps(at + i, v);
}

// The bits from `low` up to (not including) `high` of a 32-bit word, each
// bound clamped to 0..32.
constexpr uint32_t bufferBits(int low, int high) noexcept
{
    auto below = [](int n) { return n <= 0 ? 0u : n >= 32 ? ~0u : (1u << n) - 1u; };
    return below(high) & ~below(low);
}
static_assert(bufferBits(0, 32) == ~0u && bufferBits(3, 5) == 0x18u && bufferBits(-4, 1) == 1u &&
              bufferBits(5, 3) == 0u && bufferBits(40, 50) == 0u);

// (i + 1) / values of a span of 1 to 4 frames, for the glide of its values.
constexpr auto kSpanFractions = [] {
    std::array<std::array<float, kFramesPerSubBlock * kValuesPerFrame>, kFramesPerSubBlock> table{};
    for (int frames = 1; frames <= kFramesPerSubBlock; ++frames) {
        for (int i = 0; i < frames * kValuesPerFrame; ++i)
            table[frames - 1][i] = static_cast<float>(i + 1) / static_cast<float>(frames * kValuesPerFrame);
    }
    return table;
}();

// The outputs from Alternate on are read only through source selectors and
// the matrix; the oscillators read Gate to KeyFollow2 at their fixed rows.
constexpr int kFirstSelectedOutput = 5;

// [audio] Whether anybody reads `row`: a source selector names it (the usage
// words, which the parameter manager makes off the audio thread whenever a
// patch or a selector changes, are the activity words of the block) or a
// matrix assignment of `container` takes it as source or via. A row without
// a usage bit counts as read.
bool rowRead(const EngineData& engine, int container, int row)
{
    const AM_SourceBit bit = AM_usageBit(row);
    if (!bit.valid() || (engine.controlBusActiveMask[bit.word] & bit.mask) != 0)
        return true;
    if (container < 0 || container >= engine.voiceCircuitCount || engine.matrixApplyCounts == nullptr ||
        engine.matrixApplyLists == nullptr || engine.matrixAssignments == nullptr)
        return false;
    const int slots = engine.matrixSlotCount;
    const int count = std::min(engine.matrixApplyCounts[container], slots);
    for (int i = 0; i < count; ++i) {
        const int index = engine.matrixApplyLists[container * slots + i];
        if (index < 0 || index >= slots)
            continue;
        const AM_MatrixAssignment& assignment = engine.matrixAssignments[index];
        if (assignment.target != nullptr && (assignment.sourceRow == row || assignment.viaRow == row))
            return true;
    }
    return false;
}

// The voice circuit's output rows of one span: `valueAt(i)` gives value i of
// output `output`. A selected output nobody reads takes its last value only;
// every output keeps its last value in the voice record and the current values.
// The rows, current values and reads come from the call's plan.
struct OutputWriter {
    const VoiceSpanOutputs& plan;
    float* lastValues;
    int first;
    int values;

    template <class ValueAt>
    [[gnu::always_inline]] void operator()(int output, ValueAt valueAt) const
    {
        if (output >= plan.outputs)
            return;
        float value = 0.0f;
        if (((plan.unread >> output) & 1u) != 0) {
            // Nobody reads the row: its value (constant over the span) only.
            value = valueAt(values - 1);
        } else if (float* row = plan.rows[output]) {
            for (int i = 0; i < values; ++i) {
                value = valueAt(i);
                row[first + i] = value;
            }
        } else {
            for (int i = 0; i < values; ++i)
                value = valueAt(i);
        }
        keep(output, value);
    }

    // An output whose every value of the span is `value`: one store a frame.
    [[gnu::always_inline]] void constant(int output, float value) const
    {
        if (output >= plan.outputs)
            return;
        if (float* row = plan.rows[output])
            fillSpan(row + first, values, value);
        keep(output, value);
    }

    [[gnu::always_inline]] void keep(int output, float value) const
    {
        if (plan.tracked[output] >= 0)
            lastValues[plan.tracked[output]] = value;
        *plan.values[output] = value;
    }
};

// Output 0, the gate: the fade's gain squared, the gain falling by the fade
// step each value. A step of 0 (no fade) leaves the value standing: the span
// takes it once.
void writeGate(const OutputWriter& write, VoiceRecord& voice)
{
    float fadeGain = voice.fadeGain;
    const float fadeStep = voice.fadeStep;
    auto fadeValue = [&](int) {
        const float value = fadeGain * fadeGain;
        fadeGain = std::max(0.0f, fadeGain - fadeStep);
        return value;
    };
    if (fadeStep == 0.0f && fadeGain >= 0.0f && write.plan.outputs > 0)
        write.constant(0, fadeValue(0));
    else
        write(0, fadeValue);
    voice.fadeGain = fadeGain;
}

// Whether the first `count` values hold the same bits.
bool sameBits(const float* at, int count)
{
    const uint32_t first = std::bit_cast<uint32_t>(at[0]);
    uint32_t differ = 0;
    for (int i = 1; i < count; ++i)
        differ |= std::bit_cast<uint32_t>(at[i]) ^ first;
    return differ == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Process routine

void AM_VoiceCircuit::voiceProcessRoutine(int* startChunk, int* chunkCount, CircuitChainEntry* entry,
                                          EngineData* engine)
{
    if (entry != nullptr && entry->member != nullptr)
        static_cast<AM_VoiceCircuit*>(entry->member)->process(startChunk, chunkCount, entry, engine);
}

void AM_VoiceCircuit::process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    if (entry == nullptr || startChunk == nullptr || chunkCount == nullptr || engine == nullptr)
        return;
    applyPendingChanges(engine);
    if (entryDepth == 0)
        applyPendingConfiguration();
    ++entryDepth;
    ++processCalls;
    processVoices(*startChunk, *chunkCount, entry, engine);
    ++processCalls;
    if (unreportedInCall != 0) {
        unreportedBuffers.fetch_add(unreportedInCall, std::memory_order_relaxed);
        unreportedInCall = 0;
    }
    --entryDepth;
}

void AM_VoiceCircuit::processVoices(int startChunk, int frameCount, CircuitChainEntry* entry, EngineData* engine)
{
    VoiceCircuitData* data = getVoiceCircuitData();
    AM_CircuitHeader* header = getHeader();
    if (data == nullptr || header == nullptr || getParams() == nullptr)
        return;
    // A call covers at most one sub-block of 4 frames.
    startChunk = std::clamp(startChunk, 0, kFramesPerSubBlock);
    frameCount = std::clamp(frameCount, 0, kFramesPerSubBlock - startChunk);
    renderEngine = engine;
    // The pairing plan and the output rows' plan serve every chunk of a run,
    // as do whether the circuit is in use and its matrix lists' lengths.
    pairPlanAt = kPairsUnplanned;
    const int container = header->containerIndex;
    const bool hasMatrix = container >= 0 && container < engine->voiceCircuitCount &&
                           engine->matrixAssignments != nullptr && engine->matrixSlotCount > 0;
    callState.inUse = isInUse();
    callState.matrixApplies =
        hasMatrix && engine->matrixApplyCounts != nullptr && engine->matrixApplyCounts[container] > 0;
    callState.matrixRestores =
        hasMatrix && engine->matrixRestoreCounts != nullptr && engine->matrixRestoreCounts[container] > 0;

    // In-use marks of the active list, by order position.
    std::fill(std::begin(inUseByPosition), std::end(inUseByPosition), uint8_t{0});
    for (int i = 0; i < AM_CircuitHeader::kListSize && header->activeList[i] != AM_CircuitHeader::kListEnd; ++i) {
        if (header->activeList[i] < AM_CircuitHeader::kListSize)
            inUseByPosition[header->activeList[i]] = header->inUseList[i];
    }
    // The member chain's steps take the in-use marks.
    planOutputRows(*engine);
    // A circuit that does not take runs renders a call as one span.
    if (frameCount <= 1 || !takesChunkRuns()) {
        renderChunkVoices(*data, startChunk, frameCount, entry, engine);
        return;
    }
    // A run of chunks renders as its chunks one call each would; the plan of
    // the output rows serves them all while no matrix assignment applies.
    std::atomic_ref<uint64_t>(chunkRunCalls).store(chunkRunCalls + 1, std::memory_order_relaxed);
    const int focus = std::clamp(static_cast<int>(engine->displayVoice), 0, maxVoices - 1);
    if (focusRunStands(*data, focus, frameCount)) {
        renderFocusRun(*data, focus, startChunk, frameCount, entry, engine);
        return;
    }
    if (renderStandingRun(*data, focus, startChunk, frameCount, entry, engine))
        return;
    // The voices whose span stands through the run take their first chunk's
    // lanes and outputs again in the later chunks (repeatVoiceSpan).
    const uint32_t standing = standingRunVoices(*data, frameCount);
    if (standing != 0)
        std::atomic_ref<uint64_t>(standingRunCalls).store(standingRunCalls + 1, std::memory_order_relaxed);
    for (int chunk = startChunk; chunk < startChunk + frameCount; ++chunk) {
        if (!outputRows.kept)
            planOutputRows(*engine);
        repeatedSpans = chunk > startChunk ? standing : 0u;
        renderChunkVoices(*data, chunk, 1, entry, engine);
    }
    repeatedSpans = 0;
}

uint32_t AM_VoiceCircuit::standingRunVoices(const VoiceCircuitData& data, int frames)
{
    // The plan of the output rows serves the run, and every output keeps its
    // value in the voice record.
    if (callState.matrixApplies || callState.matrixRestores || !outputRows.kept || getPlayMode() == kDuo)
        return 0;
    for (int output = 0; output < std::min(outputRows.outputs, VoiceSpanOutputs::kOutputs); ++output) {
        if (outputRows.tracked[output] < 0)
            return 0;
    }
    uint32_t standing = 0;
    static_assert(VoiceCircuitData::kVoiceCapacity <= 32);
    for (int v = 0; v < std::min(maxVoices, VoiceCircuitData::kVoiceCapacity); ++v) {
        const VoiceRecord& voice = data.records[v];
        if (voice.gate == 1 && voiceSpanStands(voice, frames))
            standing |= 1u << v;
    }
    return standing;
}

void AM_VoiceCircuit::repeatVoiceSpan(VoiceRecord& voice, int position, int frames, EngineData* engine)
{
    // What beginVoiceSpan writes for a chunk of a standing span: the settled
    // lanes, every output's value of the chunk before, the kept rows.
    const VoiceCircuitParams* params = getParams();
    ChannelState& state = channelState[std::clamp(static_cast<int>(voice.channel), 0, kChannels - 1)];
    const int first = position * kValuesPerFrame;
    const BusRows bus(engine);
    const int laneRow = params->modWheelLane;
    const int values = frames * kValuesPerFrame;
    if (frames == 1 && laneRow >= 0 && static_cast<unsigned>(laneRow + 4) <= std::min(bus.rowCount, bus.valueCount)) {
        // The four lanes' rows and current values are neighbours: a store each.
        const __m128 lanes = _mm_loadu_ps(state.controllers);
        _mm_storeu_ps(state.laneSlopes, _mm_setzero_ps());
        _mm_storeu_ps(voice.lanes, lanes);
        _mm_storeu_ps(bus.values + laneRow, lanes);
        float* row = bus.rows + static_cast<std::size_t>(laneRow) * EngineData::kControlValuesPerRow + first;
        constexpr int kStride = EngineData::kControlValuesPerRow;
        _mm_storeu_ps(row, _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(0, 0, 0, 0)));
        _mm_storeu_ps(row + kStride, _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(1, 1, 1, 1)));
        _mm_storeu_ps(row + 2 * kStride, _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(2, 2, 2, 2)));
        _mm_storeu_ps(row + 3 * kStride, _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(3, 3, 3, 3)));
    } else {
        for (int lane = 0; lane < 4; ++lane) {
            const int rowIndex = laneRow + lane;
            const float value = state.controllers[lane];
            if (float* row = bus.row(rowIndex))
                fillSpan(row + first, values, value);
            state.laneSlopes[lane] = 0.0f;
            voice.lanes[lane] = value;
            bus.setCurrentValue(rowIndex, value);
        }
    }
    const VoiceSpanOutputs& plan = outputRows;
    if (plan.contiguous && plan.outputs >= VoiceSpanOutputs::kOutputs) {
        // The outputs' last values are their values again (the voice record
        // keeps them as they are): the current values in two stores, then
        // the rows somebody reads.
        static_assert(VoiceSpanOutputs::kOutputs == 8);
        const float* last = voice.lastValues + plan.tracked[0];
        _mm_storeu_ps(plan.values[0], _mm_loadu_ps(last));
        _mm_storeu_ps(plan.values[0] + 4, _mm_loadu_ps(last + 4));
        for (int output = 0; output < VoiceSpanOutputs::kOutputs; ++output) {
            if (float* row = plan.rows[output])
                fillSpan(row + first, values, last[output]);
        }
    } else {
        const OutputWriter write{plan, voice.lastValues, first, values};
        for (int output = 0; output < std::min(plan.outputs, VoiceSpanOutputs::kOutputs); ++output)
            write.constant(output, voice.lastValues[plan.tracked[output]]);
    }
    keepVoiceValues(voice, position, frames, engine);
    engine->currentKey = voice.entry().key1;
    engine->currentVelocity = static_cast<int32_t>(voice.velocity * 127.0f);
}

[[gnu::always_inline]] inline
void AM_VoiceCircuit::renderChunkVoices(VoiceCircuitData& data, int startChunk, int frameCount,
                                        CircuitChainEntry* entry, EngineData* engine)
{
    if (auto* block = static_cast<AM_CircuitVoiceBlock*>(entry->voiceData)) {
        block->chunkCount = frameCount;
        block->startChunk = startChunk;
    }
    const int focus = std::clamp(static_cast<int>(engine->displayVoice), 0, maxVoices - 1);
    int order[VoiceCircuitData::kVoiceCapacity + 1];
    const int count = voiceRenderOrder(data, order, focus, frameCount);
    int newFocus = focus;
    for (int k = 0; k < count; ++k) {
        const int grouped =
            renderVoiceTurn(data, order + k, count - k, startChunk, frameCount, entry, engine, focus, newFocus);
        // The turn renders 1 voice or a group (whose later voices had no event due in this call).
        for (int g = 0; g < grouped; ++g) {
            VoiceRecord& voice = data.records[order[k + g]];
            // A negative frame counts as 0; holding it at -1 keeps it from wrapping.
            if (hasPendingEvent(voice.pendingFrame))
                voice.pendingFrame = std::max(-1, voice.pendingFrame - frameCount);
        }
        k += grouped - 1;
    }
    endVoiceCall(data, frameCount, newFocus, engine);
}

bool AM_VoiceCircuit::focusRunStands(const VoiceCircuitData& data, int focus, int frames)
{
    // Another voice sounds: the run goes chunk by chunk.
    if (data.soundingVoices > (data.records[focus].gate > 0 ? 1 : 0))
        return false;
    const AM_CircuitHeader* header = getHeader();
    if (callState.matrixApplies || callState.matrixRestores || !outputRows.kept || callState.inUse ||
        getPlayMode() == kDuo)
        return false;
    int order[VoiceCircuitData::kVoiceCapacity + 1];
    if (voiceRenderOrder(data, order, focus, frames) != 1)
        return false;
    // Members that are watched or take every row render chunk by chunk.
    for (int p = 0; p < header->orderCount; ++p) {
        const int index = header->order[p];
        if (p >= AM_CircuitHeader::kListSize || inUseByPosition[p] != 0 || index < 0 || index >= header->entryCount)
            return false;
        AM_AudioObject* member = header->entries[index].member;
        if (member != nullptr && (member->getFlags() & AM_AudioFlagRefreshAllBuffers) != 0)
            return false;
    }
    return voiceSpanStands(data.records[focus], frames);
}

bool AM_VoiceCircuit::voiceSpanStands(const VoiceRecord& voice, int frames)
{
    if ((hasPendingEvent(voice.pendingFrame) && std::max(0, voice.pendingFrame) < frames) ||
        voice.state == VoiceState::Stealing || voice.state == VoiceState::StealPending ||
        (voice.gate != 0 && releaseDue(voice)))
        return false;
    return spanSettled(voice);
}

bool AM_VoiceCircuit::spanSettled(const VoiceRecord& voice)
{
    // The gate stands (and no fade ends in the run), as do pressure and glide.
    const bool gateStands =
        voice.fadeStep == 0.0f && voice.fadeGain >= 0.0f &&
        (voice.fadeFrames >= VoiceRecord::kNoFade || (voice.fadeFrames <= 0 && voice.fadeGain == 0.0f));
    const ChannelState& state = channelState[std::clamp(static_cast<int>(voice.channel), 0, kChannels - 1)];
    const float pressureTarget = state.polyPressure[std::clamp(static_cast<int>(voice.entry().key1), 0, kKeys - 1)];
    if (!gateStands || !(pressureTarget == voice.pressure) || !(voice.glideProgress[0] >= 1.0f) ||
        !(voice.glideProgress[1] >= 1.0f))
        return false;
    for (int lane = 0; lane < 4; ++lane) {
        if (std::fabs(state.controllers[lane] - voice.lanes[lane]) >= kSettled)
            return false;
    }
    return true;
}

void AM_VoiceCircuit::renderFocusRun(VoiceCircuitData& data, int focus, int startChunk, int frames,
                                     CircuitChainEntry* entry, EngineData* engine)
{
    if (auto* block = static_cast<AM_CircuitVoiceBlock*>(entry->voiceData)) {
        block->chunkCount = frames;
        block->startChunk = startChunk;
    }
    VoiceRecord& voice = data.records[focus];
    entry->voiceIndex = static_cast<uint8_t>(focus);
    renderingVoice = focus;
    // The lanes and outputs of the run's span are those of each chunk; the
    // rows after the outputs take each chunk's start from the chunk before.
    const bool silentStart = voice.gate == 0 || voice.state == VoiceState::Free;
    if (beginVoiceSpan(voice, startChunk, frames, engine, silentStart)) {
        // The leading members that take the run do so in one call; the later
        // ones take it chunk by chunk, seeing the leading ones' rows as they
        // are and their current values as of each chunk.
        RunLead lead;
        runLeadingMembers(voice, startChunk, frames, engine, silentStart, lead);
        if (lead.members > 0)
            std::atomic_ref<uint64_t>(memberRunCalls).store(memberRunCalls + 1, std::memory_order_relaxed);
        runLaterChunks(voice, startChunk, frames, engine, lead, true);
    }
    if (hasPendingEvent(voice.pendingFrame))
        voice.pendingFrame = std::max(-1, voice.pendingFrame - frames);
    endVoiceCall(data, frames, focus, engine);
    std::atomic_ref<uint64_t>(voiceRunCalls).store(voiceRunCalls + 1, std::memory_order_relaxed);
}

[[gnu::always_inline]] inline
int AM_VoiceCircuit::voiceRenderOrder(const VoiceCircuitData& circuit, int* order, int focus, int frameCount) const
{
    // Sounding voices, the focus voice, then silent voices with a note due,
    // the one due latest last: one pass over the voices.
    const VoiceCircuitData* data = &circuit;
    const int n = maxVoices;
    int count = 0;
    int due[VoiceCircuitData::kVoiceCapacity];
    int dueCount = 0;
    int latest = -1;
    for (int v = 0; v < n; ++v) {
        const VoiceRecord& voice = data->records[v];
        if (v == focus)
            continue;
        if (voice.gate == 1 || voice.gate == 2) {
            order[count++] = v;
        } else if (voice.gate == 0 && hasPendingEvent(voice.pendingFrame) &&
                   std::max(0, voice.pendingFrame) < frameCount && voice.entry().velocity > 0) {
            if (latest < 0 || std::max(0, voice.pendingFrame) >= std::max(0, data->records[latest].pendingFrame))
                latest = v;
            due[dueCount++] = v;
        }
    }
    order[count++] = focus;
    for (int i = 0; i < dueCount; ++i) {
        if (due[i] != latest)
            order[count++] = due[i];
    }
    if (latest >= 0)
        order[count++] = latest;
    return count;
}

namespace {

// The rows below 64 of a member's modulation outputs.
uint64_t memberRows(const AM_AudioObject& member) noexcept
{
    const int first = std::max(0, member.getFirstModBuffer());
    const int end = std::min(64, member.getFirstModBuffer() + member.getModBufferCount());
    if (first >= end)
        return 0;
    const uint64_t below = end == 64 ? ~uint64_t{0} : (uint64_t{1} << end) - 1;
    return below & ~((uint64_t{1} << first) - 1);
}

} // namespace

void AM_VoiceCircuit::takeLeadValues(uint64_t rows, int chunk, EngineData* engine)
{
    // As the members' turns take them, at the chunk's last control position.
    const ModOutputRows bus(engine, chunk, 1);
    if (bus.column == nullptr)
        return;
    for (; rows != 0; rows &= rows - 1) {
        const int row = std::countr_zero(rows);
        if (row >= bus.slots)
            break;
        bus.takeRow(row);
    }
}

void AM_VoiceCircuit::runLeadingMembers(VoiceRecord& voice, int startChunk, int frames, EngineData* engine,
                                        bool silent, RunLead& lead, bool focus)
{
    const AM_CircuitHeader* h = getHeader();
    const int count = std::min(h->orderCount, static_cast<int>(AM_CircuitHeader::kListSize));
    // later[p]: the rows (below 64) of the members at order position p and after.
    uint64_t later[AM_CircuitHeader::kListSize + 1];
    laterMemberRows(later, count);
    // A silent focus voice's run is watched by nobody (as its chunks are).
    const MemberSpan span = memberSpan(voice, startChunk, frames, engine, silent, focus, silent && focus);
    int32_t carried = 0;
    for (int p = 0; p < count; ++p) {
        const CircuitChainEntry& member = h->entries[h->order[p]];
        if (!memberTakesRun(member, voice, startChunk, frames, *engine, later[p]))
            break;
        runMember(h->entries[h->order[p]], p, span, carried);
        lead.members = p + 1;
        lead.rows |= memberRows(*member.member);
    }
}

[[gnu::always_inline]] inline
int AM_VoiceCircuit::renderVoiceTurn(VoiceCircuitData& data, const int* order, int available, int startChunk,
                                     int frameCount, CircuitChainEntry* entry, EngineData* engine, int focus,
                                     int& newFocus)
{
    const int v = order[0];
    VoiceRecord& voice = data.records[v];
    const bool isFocus = v == focus;
    entry->voiceIndex = static_cast<uint8_t>(v);
    renderingVoice = v;
    if (voice.state == VoiceState::Stealing && voice.gate == 0) {
        takeSerial(voice);
        voice.state = VoiceState::Free;
    } else if (voice.state == VoiceState::StealPending) {
        beginStealFade(voice, engine);
        voice.pendingFrame = kNoPendingEvent;
        takeSerial(voice);
        voice.state = VoiceState::Stealing;
    }
    int remaining = frameCount;
    int position = startChunk;
    if (hasPendingEvent(voice.pendingFrame) && std::max(0, voice.pendingFrame) < remaining) {
        renderSpanEvent(voice, remaining, position, frameCount, entry, engine, isFocus, newFocus);
    } else if (voice.gate == 0) {
        if (isFocus)
            renderVoice(position, remaining, entry, engine, true, true);
    } else {
        // A voice whose key is up has no release due.
        if (voice.keyDown != 0 && releaseDue(voice))
            checkVoiceRelease(v);
        // A call whose plan has no paired member (planned at its first group) renders every voice alone.
        if (available >= 2 && pairPlanAt != kNoPairs) {
            if (const int grouped = renderVoiceGroup(order, available, position, remaining, entry, engine, focus);
                grouped > 0)
                return grouped;
        }
        renderVoice(position, remaining, entry, engine, voice.state == VoiceState::Free, isFocus);
    }
    return 1;
}

[[gnu::always_inline]] inline
void AM_VoiceCircuit::endVoiceCall(VoiceCircuitData& circuit, int frameCount, int newFocus, EngineData* engine)
{
    VoiceCircuitData* data = &circuit;
    const int n = maxVoices;
    int sounding = 0;
    for (int v = 0; v < n; ++v) {
        VoiceRecord& voice = data->records[v];
        if (voice.keyDown == 0)
            voice.framesSinceRelease = std::min(voice.framesSinceRelease + frameCount, 0x3fffffff);
        else
            voice.framesSinceRelease = 0;
        sounding += voice.gate > 0 ? 1 : 0;
    }
    engine->displayVoice = newFocus;
    // The legato voices found in the call (and every channel's after a reset) end with it.
    for (uint32_t bits = legatoChannels; bits != 0; bits &= bits - 1)
        channelState[std::countr_zero(bits)].legatoVoice = -1;
    legatoChannels = 0;
    if (sounding != data->soundingVoices) {
        data->soundingVoices = sounding;
        if (sounding == 0)
            broadcast(0, AM_MsgVoicesSilent, 0, nullptr);
    }
}

void AM_VoiceCircuit::advanceState(VoiceRecord& voice)
{
    switch (voice.state) {
    case VoiceState::Starting:
        voice.state = VoiceState::Playing;
        voice.channel = voice.entry().channel;
        voice.stackIndex = voice.entry().stackIndex;
        break;
    case VoiceState::ReleasePending:
        voice.state = VoiceState::Released;
        break;
    case VoiceState::Released:
    case VoiceState::Stealing:
        voice.state = VoiceState::Free;
        break;
    case VoiceState::StealPending:
        voice.state = VoiceState::Stealing;
        break;
    default:
        break;
    }
    if (voice.state == VoiceState::Free) {
        voice.gate = 0;
        voice.entry().velocity = 0;
    }
}

void AM_VoiceCircuit::beginStealFade(VoiceRecord& voice, EngineData* engine)
{
    voice.gate = 2;
    voice.fadeStep = kStealFadeStep;
    voice.fadeFrames = kStealFadeFrames;
    putVoiceEvent(voice, kStealFade, voice.velocity, voice.pitch1, engine);
    voice.keyDown = 0;
}

void AM_VoiceCircuit::putVoiceEvent(VoiceRecord& voice, int kind, float value, float value2, EngineData* engine)
{
    EngineData* target = engine != nullptr ? engine : (renderEngine != nullptr ? renderEngine : ownerEngineData());
    if (target == nullptr || target->gateChainHead == nullptr)
        return;
    int index = voice.index;
    int eventKind = kind;
    float first = value;
    float second = value2;
    target->gateChainHead->putGateEvent(&index, &eventKind, &first, &second, target);
}

void AM_VoiceCircuit::renderSpanEvent(VoiceRecord& voice, int& remaining, int& position, int frameCount,
                                      CircuitChainEntry* entry, EngineData* engine, bool focus, int& newFocus)
{
    const int eventFrame = std::max(0, voice.pendingFrame);
    if (eventFrame > 0) {
        if (voice.gate == 1)
            renderVoice(position, eventFrame, entry, engine, false, focus);
        else if (focus)
            renderVoice(position, eventFrame, entry, engine, true, true);
        remaining -= eventFrame;
        position += eventFrame;
    }
    takeSerial(voice);
    advanceState(voice);
    if (voice.entry().velocity < 1) {
        if (voice.gate == 1) {
            // The Gate output fades; the gate stays 1 and the members finish the sound.
            voice.fadeStep = kReleaseFadeStep;
            voice.fadeFrames = kReleaseFadeFrames;
            putVoiceEvent(voice, kReleaseFade, voice.velocity, voice.pitch1, engine);
            voice.keyDown = 0;
            voice.framesSinceRelease = 1;
        }
        voice.pendingFrame = kNoPendingEvent;
    } else {
        startVoiceNote(voice, eventFrame, frameCount, position, engine, newFocus);
    }
    renderVoice(position, remaining, entry, engine, voice.state == VoiceState::Free, focus);
    voice.legatoContinue = 0;
}

void AM_VoiceCircuit::startVoiceNote(VoiceRecord& voice, int eventFrame, int frameCount, int position,
                                     EngineData* engine, int& newFocus)
{
    VoiceCircuitData* data = getVoiceCircuitData();
    VoiceCircuitParams* params = getParams();
    NoteEntry& note = voice.entry();
    const int channel = std::clamp(static_cast<int>(note.channel), 0, kChannels - 1);
    ChannelState& state = channelState[channel];
    const float pitch1 = pitchOfKey(note.key1, voice.index);
    const float pitch2 = pitchOfKey(note.key2, voice.index);
    const float velocity = static_cast<float>(note.velocity) / 127.0f;
    if (retriggerWaits(voice, eventFrame, position, engine))
        return;
    voice.startStamp = 0;
    voice.channel = channel;
    const int startKind =
        params->continuousEnv == 1 && voice.gate == 1 && voice.noContinue == 0 ? kNoteContinued : kNoteStart;
    voice.noContinue = 0;
    voice.key1 = note.key1;
    voice.key2 = note.key2;
    voice.pitch1 = pitch1;
    voice.pitch2 = pitch2;
    if (voice.legatoContinue == 0)
        resetVoiceValues(voice, state, velocity, startKind == kNoteStart, engine);
    const int pressureKey = std::clamp(configValue(3) == kHighest ? voice.key2 : voice.key1, 0, kKeys - 1);
    voice.pressure = state.polyPressure[pressureKey];
    voice.fadeGain = 1.0f;
    voice.fadeStep = 0.0f;
    voice.fadeFrames = VoiceRecord::kNoFade;
    voice.gate = 1;
    if (voice.stackIndex == 0 || isMonophonicMode())
        data->alternateSign = -data->alternateSign;
    voice.alternate = data->alternateSign;
    voice.random = 2.0f * soundRandom().next() - 1.0f;
    const int stack = configValue(1);
    voice.stackSpread =
        stack > 1 ? 1.0f - 2.0f * static_cast<float>(voice.stackIndex) / static_cast<float>(stack - 1) : 1.0f;
    beginGlide(voice, state);
    if (voice.legatoContinue == 0 && engine->gateChainHead != nullptr) {
        voice.duoKey1 = static_cast<int32_t>(voice.glideStart[0]);
        voice.duoKey2 = static_cast<int32_t>(voice.glideStart[1]);
        putVoiceEvent(voice, startKind, voice.velocity, voice.pitch1, engine);
    }
    voice.keyDown = 1;
    voice.framesSinceRelease = 0;
    state.lastVoice = voice.index;
    voice.pendingFrame = kNoPendingEvent;
    if (voice.stackIndex == 0 || isPolyphonicMode())
        newFocus = voice.index;
    if (voice.deferredRelease != 0) {
        // Released before it started: it plays on until its delay after this sub-block.
        voice.deferredRelease = 0;
        voice.state = VoiceState::ReleasePending;
        voice.serial = 0;
        note.velocity = 0;
        voice.pendingFrame = frameCount + voice.deferredReleaseDelay;
    }
}

bool AM_VoiceCircuit::retriggerWaits(VoiceRecord& voice, int eventFrame, int position, EngineData* engine)
{
    const bool sounds =
        (voice.gate == 1 && getParams()->continuousEnv == 0) || (voice.gate == 2 && voice.fadeFrames > 2);
    if (!sounds || voice.legatoContinue != 0)
        return false;
    // Retrigger: the note waits until the voice has faded out.
    voice.startStamp = static_cast<int32_t>(engine->totalChunks + position);
    if (voice.gate == 2) {
        voice.pendingFrame = eventFrame + std::max(0, voice.fadeFrames);
    } else {
        beginStealFade(voice, engine);
        voice.pendingFrame = eventFrame + kStealFadeFrames;
    }
    return true;
}

void AM_VoiceCircuit::resetVoiceValues(VoiceRecord& voice, const ChannelState& state, float velocity, bool fresh,
                                       EngineData* engine)
{
    voice.velocity = velocity;
    // The slope entries numbered by the voice; the lanes use those of the channel.
    std::fill(std::begin(channelState[voice.index].laneSlopes), std::end(channelState[voice.index].laneSlopes), 0.0f);
    std::copy(std::begin(state.controllers), std::end(state.controllers), std::begin(voice.lanes));
    if (fresh) {
        const int afterOutputs = getParams()->firstOutput + getModOutputCount();
        const int end = std::min(engine->signalSlotCount, VoiceRecord::kTrackedBuffers);
        for (int b = std::max(0, afterOutputs); b < end; ++b)
            voice.lastValues[b] = 0.0f;
        voice.freshStart = 1;
    }
}

void AM_VoiceCircuit::beginGlide(VoiceRecord& voice, ChannelState& state)
{
    const float targets[2] = {voice.pitch1, voice.pitch2};
    if (getPlayMode() == kLegato && voice.legatoContinue == 0) {
        for (int g = 0; g < 2; ++g) {
            voice.glideStart[g] = targets[g];
            voice.glideProgress[g] = 1.0f;
            state.lastPitch[g] = targets[g];
        }
    } else {
        const float keep = 1.0f - getParams()->glideRange / 100.0f;
        for (int g = 0; g < 2; ++g) {
            voice.glideStart[g] = (targets[g] - state.lastPitch[g]) * keep + state.lastPitch[g];
            voice.glideProgress[g] = 0.0f;
        }
    }
}

// ---------------------------------------------------------------------------
// Render step

[[gnu::flatten]] void AM_VoiceCircuit::renderVoice(int position, int frames, CircuitChainEntry* entry, EngineData* engine,
                                                   bool silent, bool focus)
{
    VoiceCircuitData* data = getVoiceCircuitData();
    VoiceCircuitParams* params = getParams();
    if (data == nullptr || params == nullptr || entry == nullptr || engine == nullptr)
        return;
    const int voiceIndex = std::clamp(static_cast<int>(entry->voiceIndex), 0, maxVoices - 1);
    VoiceRecord& voice = data->records[voiceIndex];
    if (!beginVoiceSpan(voice, position, frames, engine, silent))
        return;
    const int last = (position + frames) * kValuesPerFrame - 1;
    const bool viewsWanted = callState.inUse && queryAttachedViews(entry->globalData, last, engine);
    AM_CircuitHeader* header = getHeader();
    const int container = header != nullptr ? header->containerIndex : -1;
    if (callState.matrixApplies)
        applyMatrix(container, position, frames, engine);
    runMemberChain(voice, position, frames, engine, silent, focus, viewsWanted);
    if (callState.matrixRestores)
        restoreMatrix(container, engine);
    if (viewsWanted && entry->globalData == getGlobalData())
        notifyAttachedViews(entry, engine);
    endVoiceSpan(voice, position, frames, engine);
}

bool AM_VoiceCircuit::beginVoiceSpan(VoiceRecord& voice, int position, int frames, EngineData* engine, bool silent)
{
    const VoiceCircuitParams* params = getParams();
    const int voiceIndex = voice.index;
    const int trackedEnd = std::min(engine->signalSlotCount, VoiceRecord::kTrackedBuffers);
    const int afterOutputs = params->firstOutput + getModOutputCount();
    const bool hasSpan = frames > 0 && position >= 0 && position + frames <= kFramesPerSubBlock;
    if (!hasSpan) {
        takeLastValues(voice, afterOutputs, trackedEnd, engine);
        return false;
    }
    if (((repeatedSpans >> voiceIndex) & 1u) != 0 && frames == 1) {
        repeatVoiceSpan(voice, position, 1, engine);
        return true;
    }
    const int first = position * kValuesPerFrame;
    const int values = frames * kValuesPerFrame;

    // A settled span keeps its voice's inputs as it ends; a later span (in
    // this call or a later one) that starts from them takes the values they
    // gave, from its second such span on (the first one's values may be the
    // end of a move that settled in it).
    const bool circuitKeeps = outputRows.kept && outputRows.contiguous &&
                              outputRows.outputs >= VoiceSpanOutputs::kOutputs && !callState.matrixApplies &&
                              !callState.matrixRestores && getPlayMode() != kDuo;
    const bool indexed = voiceIndex >= 0 && voiceIndex < VoiceCircuitData::kVoiceCapacity;
    const bool keeps = circuitKeeps && indexed && voice.gate == 1;
    const uint32_t bit = keeps ? 1u << voiceIndex : 0u;
    SpanInputs& kept = keptSpanInputs[keeps ? voiceIndex : 0];
    bool known = false;
    if ((keptSpans & bit) != 0) {
        const SpanInputs now = spanInputs(voice, silent);
        known = std::memcmp(&now, &kept, sizeof(SpanInputs)) == 0;
        if (known && (keptValues & bit) != 0) {
            repeatVoiceSpan(voice, position, frames, engine);
            return true;
        }
    }
    if (getPlayMode() == kDuo && !silent)
        followDuoKeys(voice);
    renderLanes(voice, first, values, engine);
    renderOutputs(voice, first, values, frames, engine, silent);
    if (known) {
        std::memcpy(kept.outputs, voice.lastValues + outputRows.tracked[0], sizeof(kept.outputs));
        keptValues |= bit;
    } else if (keeps && spanSettled(voice)) {
        kept = spanInputs(voice, silent);
        keptSpans |= bit;
        keptValues &= ~bit;
    } else if (keeps) {
        keptSpans &= ~bit;
    } else if (circuitKeeps && indexed) {
        keptSpans &= ~(1u << voiceIndex);
    } else {
        keptSpans = 0;
    }
    keepVoiceValues(voice, position, frames, engine);
    engine->currentKey = voice.entry().key1;
    engine->currentVelocity = static_cast<int32_t>(voice.velocity * 127.0f);
    return true;
}

AM_VoiceCircuit::SpanInputs AM_VoiceCircuit::spanInputs(const VoiceRecord& voice, bool silent)
{
    const VoiceCircuitParams* params = getParams();
    const ChannelState& state = channelState[std::clamp(static_cast<int>(voice.channel), 0, kChannels - 1)];
    const int key = std::clamp(static_cast<int>(voice.entry().key1), 0, kKeys - 1);
    SpanInputs in;
    std::memset(&in, 0, sizeof(in));
    in.voice = &voice;
    in.plan = outputPlans;
    in.fine = params->fineTuneCents;
    in.detune = params->voiceDetune[std::clamp(static_cast<int>(voice.stackIndex), 0, 7)];
    in.bendUp = params->pitchBendUp;
    in.bendDown = params->pitchBendDown;
    in.pitch[0] = voice.pitch1;
    in.pitch[1] = voice.pitch2;
    for (int g = 0; g < 2; ++g) {
        in.glideStart[g] = voice.glideStart[g];
        in.glideProgress[g] = voice.glideProgress[g];
    }
    in.velocity = voice.velocity;
    in.alternate = voice.alternate;
    in.random = voice.random;
    in.stackSpread = voice.stackSpread;
    in.pressure = voice.pressure;
    in.pressureTarget = state.polyPressure[key];
    in.fadeGain = voice.fadeGain;
    in.fadeStep = voice.fadeStep;
    std::memcpy(in.lanes, voice.lanes, sizeof(in.lanes));
    std::memcpy(in.controllers, state.controllers, sizeof(in.controllers));
    in.key = voice.entry().key1;
    in.channel = voice.channel;
    in.stackIndex = voice.stackIndex;
    in.gate = voice.gate;
    in.state = static_cast<int32_t>(voice.state);
    in.constant = constantOutput ? 1 : 0;
    in.silent = silent ? 1 : 0;
    in.playMode = getPlayMode();
    std::memcpy(in.outputs, voice.lastValues + outputRows.tracked[0], sizeof(in.outputs));
    return in;
}

[[gnu::noinline, gnu::cold]] void AM_VoiceCircuit::takeLastValues(const VoiceRecord& voice, int first, int end,
                                                                   EngineData* engine)
{
    for (int b = std::max(0, first); b < end; ++b)
        BusRows(engine).setCurrentValue(b, voice.lastValues[b]);
}

[[gnu::noinline, gnu::cold]] void AM_VoiceCircuit::followDuoKeys(VoiceRecord& voice)
{
    int low = 0;
    int high = 0;
    if (!getPressedKeyRange(voice.channel, &low, &high))
        return;
    const VoiceCircuitParams* params = getParams();
    ChannelState& state = channelState[std::clamp(static_cast<int>(voice.channel), 0, kChannels - 1)];
    const int keys[2] = {low, high};
    int32_t* duoKeys[2] = {&voice.duoKey1, &voice.duoKey2};
    float* pitches[2] = {&voice.pitch1, &voice.pitch2};
    for (int g = 0; g < 2; ++g) {
        const bool changed = *duoKeys[g] != keys[g];
        *duoKeys[g] = keys[g];
        *pitches[g] = pitchOfKey(keys[g], voice.index);
        if (changed) {
            voice.glideStart[g] =
                (*pitches[g] - state.lastPitch[g]) * (1.0f - params->glideRange / 100.0f) + state.lastPitch[g];
            voice.glideProgress[g] = 0.0f;
        }
    }
}

void AM_VoiceCircuit::keepVoiceValues(const VoiceRecord& voice, int position, int frames, EngineData* engine,
                                      uint64_t written)
{
    // The buffers after the outputs hold the voice's last values: current
    // values always, rows only where the activity mask says so.
    const int first = position * kValuesPerFrame;
    const int values = frames * kValuesPerFrame;
    const int keptFirst = std::max(0, getParams()->firstOutput + getModOutputCount());
    const int keptEnd = std::min(engine->signalSlotCount, VoiceRecord::kTrackedBuffers);
    if (keptFirst < keptEnd) {
        if (engine->controlBusValues != nullptr)
            std::copy(voice.lastValues + keptFirst, voice.lastValues + keptEnd, engine->controlBusValues + keptFirst);
        if (keptEnd - 1 > kLastMaskedBuffer) {
            // No activity status: counted (the audio thread prints nothing), not
            // filled; the count is published at the call's end.
            unreportedInCall += keptEnd - std::max(keptFirst, kLastMaskedBuffer + 1);
        }
        if (engine->controlBus != nullptr) {
            for (uint64_t bits = outputRows.keptRows & ~written; bits != 0; bits &= bits - 1) {
                const int b = std::countr_zero(bits);
                fillSpan(engine->controlRow(b) + first, values, voice.lastValues[b]);
            }
        }
    }
}

void AM_VoiceCircuit::endVoiceSpan(VoiceRecord& voice, int position, int frames, EngineData* engine)
{
    const VoiceCircuitParams* params = getParams();
    const int trackedEnd = std::min(engine->signalSlotCount, VoiceRecord::kTrackedBuffers);
    const int last = (position + frames) * kValuesPerFrame - 1;
    if (engine->controlBusActive != nullptr && params->firstOutput >= 0 &&
        params->firstOutput < engine->signalSlotCount) {
        int32_t& gateActive = engine->controlBusActive[params->firstOutput];
        gateActive = 1;
        if (voice.fadeFrames < VoiceRecord::kNoFade) {
            voice.fadeFrames -= frames;
            if (voice.fadeFrames <= 0) {
                voice.fadeFrames = 0;
                voice.fadeStep = 0.0f;
                voice.fadeGain = 0.0f;
                gateActive = 0;
                if (voice.gate == 2)
                    voice.gate = 0;
            }
        }
    }
    if (engine->controlBus != nullptr) {
        // The rows of the members after the outputs; the outputs took their
        // values in renderOutputs (an output row nobody reads is not written).
        const float* column = engine->controlBus + last;
        int b = std::max(0, params->firstOutput + getModOutputCount());
        // Four rows a step, then one at a time.
        for (constexpr int kStride = EngineData::kControlValuesPerRow; b + 4 <= trackedEnd; b += 4) {
            const float* at = column + b * kStride;
            _mm_storeu_ps(voice.lastValues + b, _mm_setr_ps(at[0], at[kStride], at[2 * kStride], at[3 * kStride]));
        }
        for (; b < trackedEnd; ++b)
            voice.lastValues[b] = column[b * EngineData::kControlValuesPerRow];
    }
    voice.freshStart = 0;
    voice.previousState = voice.state;
}

[[gnu::noinline, gnu::cold]] float AM_VoiceCircuit::moveLane(float& value, float target, float previous,
                                                              float lowest, float* row, int values,
                                                              const EngineData& engine)
{
    const float difference = target - value;
    const float straight = difference / static_cast<float>(values);
    float slope = straight;
    if (engine.midiControlSmoothing == 1) {
        slope = 0.3f * straight;
    } else if (engine.midiControlSmoothing == 2) {
        // Adaptive smoothing: fast for small moves, slower as the jump grows.
        const float shaped = (1.05f - std::fabs(difference)) * 0.5f;
        const float denominator = shaped * shaped;
        const float fresh =
            denominator > 1e-12f ? engine.inverseSampleRate * 12.0f * difference / denominator : straight;
        // The slope kept from the last step only counts while it still
        // points at the target; else a reversed wheel would run away to a limit.
        slope = std::fabs(previous) > std::fabs(fresh) && (previous > 0.0f) == (difference > 0.0f) ? previous : fresh;
        if (std::fabs(slope * static_cast<float>(values)) > std::fabs(difference))
            slope = straight;
    }
    for (int i = 0; i < values; ++i) {
        value += slope;
        if (value > 1.0f) {
            value = 1.0f;
            slope = 0.0f;
        } else if (value < lowest) {
            value = lowest;
            slope = 0.0f;
        }
        if (row != nullptr)
            row[i] = value;
    }
    if (std::fabs(target - value) < kSettled) {
        value = target;
        slope = 0.0f;
    }
    return slope;
}

void AM_VoiceCircuit::renderLanes(VoiceRecord& voice, int first, int values, EngineData* engine)
{
    const VoiceCircuitParams* params = getParams();
    ChannelState& state = channelState[std::clamp(static_cast<int>(voice.channel), 0, kChannels - 1)];
    const BusRows bus(engine);
    for (int lane = 0; lane < 4; ++lane) {
        const int rowIndex = params->modWheelLane + lane;
        float* row = bus.row(rowIndex);
        const float target = state.controllers[lane];
        const float lowest = lane == 1 ? -1.0f : 0.0f;
        float value = voice.lanes[lane];
        float slope = 0.0f;
        const float difference = target - value;
        if (!(std::fabs(difference) >= kSettled)) {
            value = target;
            if (row != nullptr)
                fillSpan(row + first, values, target);
        } else {
            slope = moveLane(value, target, state.laneSlopes[lane], lowest, row != nullptr ? row + first : nullptr,
                             values, *engine);
        }
        state.laneSlopes[lane] = slope;
        voice.lanes[lane] = value;
        bus.setCurrentValue(rowIndex, value);
    }
}

void AM_VoiceCircuit::renderOutputs(VoiceRecord& voice, int first, int values, int frames, EngineData* engine,
                                    bool silent)
{
    const VoiceCircuitParams* params = getParams();
    ChannelState& state = channelState[std::clamp(static_cast<int>(voice.channel), 0, kChannels - 1)];
    const int outputs = outputRows.outputs;
    const OutputWriter write{outputRows, voice.lastValues, first, values};
    const BusRows bus(engine);

    // The running values are kept in locals: the rows could alias the voice
    // record, so its fields would be stored and reloaded every value.
    writeGate(write, voice);
    write.constant(1, voice.velocity);
    {
        static constexpr float kPressureStepLimit[3] = {0.01f, 0.0015f, 0.0004f};
        const float limit = kPressureStepLimit[std::clamp(static_cast<int>(engine->midiControlSmoothing), 0, 2)];
        const float target = state.polyPressure[std::clamp(static_cast<int>(voice.entry().key1), 0, kKeys - 1)];
        const float step = std::clamp((target - voice.pressure) / static_cast<float>(values), -limit, limit);
        float pressure = voice.pressure;
        auto pressureValue = [&](int) {
            pressure += step;
            return pressure;
        };
        // A pressure at its target stands: the span takes it once.
        if (step == 0.0f && outputs > 2)
            write.constant(2, pressureValue(0));
        else
            write(2, pressureValue);
        voice.pressure = pressure;
    }

    // Glide: the glided positions of both pitches at the span's ends.
    float from[2];
    float to[2];
    stepGlide(voice, *params, state, frames, engine, silent, from, to);

    const int stackIndex = std::clamp(static_cast<int>(voice.stackIndex), 0, 7);
    const float detune = outputs > 5 ? params->voiceDetune[stackIndex] : 0.0f;
    const float* bendRow = bus.row(params->modWheelLane + 1);
    const float range = static_cast<float>(
        bendSemitones(voice.lanes[1] >= 0.0f ? params->pitchBendUp : params->pitchBendDown));
    const float fine = params->fineTuneCents / 100.0f / 64.0f;
    // The span's fractions (i + 1) / values, divided when compiled.
    const float* fractions = kSpanFractions[std::clamp(frames, 1, kFramesPerSubBlock) - 1].data();
    // The bends of the span, read once for both pitches.
    alignas(16) float bends[kFramesPerSubBlock * kValuesPerFrame];
    const int bendCount = std::min(values, kFramesPerSubBlock * kValuesPerFrame);
    for (int i = 0; i < bendCount; ++i)
        bends[i] = bendRow != nullptr ? bendRow[first + i] : voice.lanes[1];
    auto keyFollow = [&](int g) {
        return [&fractions, &bends, start = from[g], change = to[g] - from[g], detune, range, fine](int i) {
            const float glided = start + change * fractions[i];
            return (glided + detune - 64.0f) / 64.0f + bends[i] * range / 64.0f + fine;
        };
    };
    // A pitch at its glide's end under a standing bend: every value as the first.
    const bool bendStands = bendCount > 0 && sameBits(bends, bendCount);
    auto writeKeyFollow = [&](int output, int g) {
        if (bendStands && to[g] - from[g] == 0.0f)
            write.constant(output, keyFollow(g)(0));
        else
            write(output, keyFollow(g));
    };
    writeKeyFollow(3, 0);
    if (constantOutput)
        write.constant(4, 1.0f);
    else
        writeKeyFollow(4, 1);
    write.constant(5, voice.alternate);
    write.constant(6, voice.random);
    write.constant(7, voice.stackSpread);
}

void AM_VoiceCircuit::planOutputRows(const EngineData& engine)
{
    planMemberChain(engine);
    const VoiceCircuitParams* params = getParams();
    const AM_CircuitHeader* header = getHeader();
    const int base = params != nullptr ? params->firstOutput : -1;
    const int container = header != nullptr ? header->containerIndex : -1;
    VoiceSpanOutputs& plan = outputRows;
    const VoiceSpanOutputs::Key key{engine.controlBus,       engine.controlBusValues,
                                    engine.signalSlotCount,  base,
                                    getModOutputCount(),     container,
                                    {engine.controlBusActiveMask[0], engine.controlBusActiveMask[1]}};
    // While an assignment of the circuit's matrix may read an output, the plan
    // is made again every call.
    const bool matrixIdle = container < 0 || container >= engine.voiceCircuitCount ||
                            engine.matrixApplyCounts == nullptr || engine.matrixApplyLists == nullptr ||
                            engine.matrixAssignments == nullptr ||
                            std::min(engine.matrixApplyCounts[container], engine.matrixSlotCount) <= 0;
    if (matrixIdle && plan.kept && plan.key == key)
        return;
    plan.key = key;
    plan.kept = matrixIdle;
    ++outputPlans;
    plan.outputs = getModOutputCount();
    plan.unread = 0;
    const BusRows bus(&engine);
    constexpr int kOutputs = VoiceSpanOutputs::kOutputs;
    if (base >= 0 && static_cast<unsigned>(base + kOutputs) <= std::min(bus.rowCount, bus.valueCount) &&
        base + kOutputs <= VoiceRecord::kTrackedBuffers) {
        // Every output has its row, current value and last value.
        for (int output = 0; output < kOutputs; ++output) {
            plan.rows[output] = bus.rows + static_cast<std::size_t>(base + output) * EngineData::kControlValuesPerRow;
            plan.values[output] = bus.values + base + output;
            plan.tracked[output] = base + output;
        }
        plan.contiguous = true;
    } else {
        plan.contiguous = false;
        for (int output = 0; output < kOutputs; ++output) {
            const int row = base < 0 ? -1 : base + output;
            plan.rows[output] = bus.row(row);
            plan.values[output] = static_cast<unsigned>(row) < bus.valueCount ? bus.values + row : &plan.nowhere;
            plan.tracked[output] = static_cast<unsigned>(row) < VoiceRecord::kTrackedBuffers ? row : -1;
        }
    }
    // The kept rows after the outputs that the activity words mark.
    static_assert(kLastMaskedBuffer < 64);
    const int keptFirst = std::max(0, base + plan.outputs);
    const int keptEnd = std::min({engine.signalSlotCount, VoiceRecord::kTrackedBuffers, kLastMaskedBuffer + 1});
    plan.keptRows = 0;
    for (int word = 0; word < 2; ++word) {
        // Bit i of word 0 is buffer i + 1 (up to 23), of word 1 buffer i + 24.
        const int offset = word == 0 ? 1 : 24;
        const int end = word == 0 ? std::min(keptEnd, 24) : keptEnd;
        plan.keptRows |= uint64_t{engine.controlBusActiveMask[word] & bufferBits(keptFirst - offset, end - offset)}
                         << offset;
    }
    // The selected outputs' rows are written only while someone reads them.
    for (int output = kFirstSelectedOutput; output < VoiceSpanOutputs::kOutputs; ++output) {
        if (!rowRead(engine, container, base + output)) {
            plan.unread |= 1u << output;
            plan.rows[output] = nullptr;
        }
    }
}

void AM_VoiceCircuit::stepGlide(VoiceRecord& voice, const VoiceCircuitParams& circuit, ChannelState& state, int frames,
                                const EngineData* engine, bool silent, float* from, float* to)
{
    // Glide: progress per span and the glided positions of both pitches.
    const VoiceCircuitParams* params = &circuit;
    const float targets[2] = {voice.pitch1, voice.pitch2};
    for (int g = 0; g < 2; ++g) {
        const float start = voice.glideStart[g];
        const float span = targets[g] - start;
        float before = std::min(voice.glideProgress[g], 1.0f);
        float after = before;
        if (!silent && voice.glideProgress[g] < 1.0f) {
            float timeSeconds = g == 0 ? params->glide : std::max(0.0f, params->glide + params->glide2);
            timeSeconds *= 0.01f;
            if (params->glideSpread != nullptr && params->glideSpreadCount > 0)
                timeSeconds *= 1.0f + 0.9f * params->glideSpread[voice.index % params->glideSpreadCount];
            if (!(timeSeconds > 0.0f)) {
                // No glide time: the pitch jumps, it does not ramp over the span.
                before = after = 1.0f;
                state.lastPitch[g] = targets[g];
            } else {
                // Progress per span: frameTime * 4 * frames / time^3. The
                // increment was written as "frameTime * k * k / time^3" with k
                // both the glide index and the span's frame count; a full
                // sub-block (k = 4) gives 4 * 4, and scaling one factor by the
                // frames keeps the glide independent of how spans split a
                // sub-block. A full glide so lasts 4 * time^3 seconds.
                float increment =
                    engine->inverseSampleRate * 4.0f * static_cast<float>(frames) / (timeSeconds * timeSeconds * timeSeconds);
                if (params->glideMode == 1) {
                    const float octaves = std::fabs(span) / 12.0f;
                    increment = octaves > 1e-6f ? increment / octaves : 1.0f;
                }
                after = std::min(1.0f, before + increment);
                if (state.lastVoice == voice.index)
                    state.lastPitch[g] = start + after * span;
            }
            voice.glideProgress[g] = after;
        }
        from[g] = start + before * span;
        to[g] = start + after * span;
    }
}

[[gnu::flatten]] void AM_VoiceCircuit::runMemberChain(VoiceRecord& voice, int position, int frames, EngineData* engine, bool silent,
                                     bool focus, bool watched, int firstPosition)
{
    const AM_CircuitHeader* header = getHeader();
    if (header == nullptr || header->entries == nullptr || getParams() == nullptr)
        return;
    int32_t carried = 0;
    bool ran = false;
    // Nobody hears or watches a silent focus voice: a member told so keeps
    // only what a later note and its modulation outputs read.
    const MemberSpan span = memberSpan(voice, position, frames, engine, silent, focus, silent && focus && !watched);
    // The order list and entries stand while the chain runs (only this
    // thread's applyPendingChanges changes them, before the chain).
    const int orderCount = header->orderCount;
    // Members before firstPosition took the run already: they ran.
    ran = firstPosition > 0;
    if (orderCount == chainStepCount) {
        if (!span.unwatchedSilence && !chainCallsMade)
            makeChainCalls();
        for (int p = firstPosition; p < orderCount; ++p)
            ran |= runStep(chainSteps[p], span, carried);
    } else {
        ran |= runUnplannedMembers(firstPosition, orderCount, span, carried);
    }
    endMemberChain(voice, ran, carried);
}

[[gnu::noinline, gnu::cold]] bool AM_VoiceCircuit::runUnplannedMembers(int from, int to, const MemberSpan& span,
                                                                        int32_t& carried)
{
    // The plan ends early (an order index out of range) or is not this chain's.
    const AM_CircuitHeader* header = getHeader();
    CircuitChainEntry* const entries = header->entries;
    const int32_t* const order = header->order;
    const unsigned entryCount = static_cast<unsigned>(std::max(0, header->entryCount));
    bool ran = false;
    for (int p = from; p < to; ++p) {
        const auto index = static_cast<unsigned>(order[p]);
        if (index >= entryCount)
            break;
        ran |= runMember(entries[index], p, span, carried);
    }
    return ran;
}

[[gnu::flatten]] void AM_VoiceCircuit::runMembers(int from, int to, const MemberSpan& span, int32_t& carried)
{
    // The order list and entries stand while the members run (as in runMemberChain).
    if (to <= chainStepCount) {
        if (!chainCallsMade)
            makeChainCalls();
        for (int p = from; p < to; ++p)
            runStep(chainSteps[p], span, carried);
    } else {
        runUnplannedMembers(from, to, span, carried);
    }
}

AM_VoiceCircuit::MemberSpan AM_VoiceCircuit::memberSpan(const VoiceRecord& voice, int position, int frames,
                                                        EngineData* engine, bool silent, bool focus,
                                                        bool unwatchedSilence) const
{
    // A silent focus span runs every member apart; a heard one the watched members too.
    const uint8_t apart = unwatchedSilence ? uint8_t{0xff}
                          : silent         ? ChainStep::kApart
                                           : static_cast<uint8_t>(ChainStep::kApart | ChainStep::kIsolated);
    return MemberSpan{ModOutputRows(engine, position, frames),
                      silent ? ChainStep::kSilent : ChainStep::kHeard,
                      apart,
                      engine,
                      static_cast<std::ptrdiff_t>(voice.index) * getParams()->replicationStride,
                      position,
                      frames,
                      voice.index,
                      silent,
                      focus,
                      unwatchedSilence};
}

CircuitChainEntry AM_VoiceCircuit::memberCall(const CircuitChainEntry& member, const VoiceRecord& voice,
                                              int32_t carried) const
{
    return memberCall(member, voice.index, static_cast<std::ptrdiff_t>(voice.index) * getParams()->replicationStride,
                      carried);
}

CircuitChainEntry AM_VoiceCircuit::memberCall(const CircuitChainEntry& member, int voiceIndex,
                                              std::ptrdiff_t voiceOffset, int32_t carried)
{
    CircuitChainEntry work = member;
    if (member.voiceData != nullptr)
        work.voiceData = static_cast<uint8_t*>(member.voiceData) + voiceOffset;
    work.voiceIndex = static_cast<uint8_t>(voiceIndex);
    work.flags = memberCallFlags(member, carried);
    return work;
}

int32_t AM_VoiceCircuit::memberCallFlags(const CircuitChainEntry& member, int32_t carried) noexcept
{
    constexpr int32_t kCallBits = CircuitChainEntry::kVoiceEnded | CircuitChainEntry::kSilentFocus;
    return (member.flags & ~kCallBits) | carried;
}

void AM_VoiceCircuit::memberDone(CircuitChainEntry& member, const CircuitChainEntry& call, bool focus,
                                 int32_t& carried)
{
    carried = call.flags & CircuitChainEntry::kVoiceEnded;
    if (focus) {
        // Stored whole: the main thread reads the flags (isActiveFor).
        std::atomic_ref<int32_t>(member.flags).store(call.flags & ~CircuitChainEntry::kSilentFocus,
                                                     std::memory_order_relaxed);
        member.fading = call.fading;
        member.dryLevel = call.dryLevel;
        member.bypassed = call.bypassed;
    }
}

namespace {

// The step of an entry on a bus of `slots` (at least 0) rows.
template <class Step>
[[gnu::always_inline]] inline void makeChainStep(Step& step, CircuitChainEntry& member,
                                                 int slots, int firstRow, int endRow, bool isolated)
{
    step.entry = &member;
    const bool runs = member.member != nullptr;
    step.runsIn = static_cast<uint8_t>((runs ? Step::kHeard : 0) |
                                       (runs && member.member->hasModOutputs() ? Step::kSilent : 0) |
                                       (isolated ? Step::kIsolated : 0));
    step.isolated = isolated;
    step.takeFirst = static_cast<int16_t>(std::min(firstRow, slots));
    step.takeEnd = static_cast<int16_t>(std::clamp(endRow, 0, slots));
}

// The step's call: its entry as it stands, the voice data and flags a turn
// makes the call's from, and whether a turn runs apart (kApart).
template <class Step>
[[gnu::always_inline]] inline void makeStepCall(Step& step)
{
    const CircuitChainEntry& member = *step.entry;
    step.call = member;
    step.voiceData = member.voiceData;
    step.flags = member.flags & ~(CircuitChainEntry::kVoiceEnded | CircuitChainEntry::kSilentFocus);
    if (member.fading != 0 || (member.flags & CircuitChainEntry::kEnabled) == 0 || member.routine == nullptr)
        step.runsIn |= Step::kApart;
}

} // namespace

AM_VoiceCircuit::ChainStep AM_VoiceCircuit::chainStep(CircuitChainEntry& member, int orderPosition,
                                                      const EngineData& engine) const
{
    ChainStep step;
    const int slots = std::max(0, engine.signalSlotCount);
    const AM_AudioObject* object = member.member;
    makeChainStep(step, member, slots, object != nullptr ? ModOutputRows::firstRow(*object) : 0,
                  object != nullptr ? ModOutputRows::endRow(*object, slots) : 0,
                  orderPosition >= 0 && orderPosition < AM_CircuitHeader::kListSize &&
                      inUseByPosition[orderPosition] != 0);
    makeStepCall(step);
    return step;
}

void AM_VoiceCircuit::planMemberChain(const EngineData& engine)
{
    chainStepCount = 0;
    const AM_CircuitHeader* header = getHeader();
    if (header == nullptr || header->entries == nullptr || header->order == nullptr)
        return;
    const int count = std::min(header->orderCount, static_cast<int>(AM_CircuitHeader::kListSize));
    const auto entryCount = static_cast<unsigned>(std::max(0, header->entryCount));
    const int slots = std::max(0, engine.signalSlotCount);
    int p = 0;
    for (; p < count; ++p) {
        const auto index = static_cast<unsigned>(header->order[p]);
        if (index >= entryCount)
            break;
        CircuitChainEntry& member = header->entries[index];
        const AM_AudioObject* object = member.member;
        makeChainStep(chainSteps[p], member, slots, object != nullptr ? ModOutputRows::firstRow(*object) : 0,
                      object != nullptr ? ModOutputRows::endRow(*object, slots) : 0, inUseByPosition[p] != 0);
    }
    chainStepCount = p;
    chainCallsMade = false;
}

[[gnu::noinline]] void AM_VoiceCircuit::makeChainCalls()
{
    for (int p = 0; p < chainStepCount; ++p)
        makeStepCall(chainSteps[p]);
    chainCallsMade = true;
}

bool AM_VoiceCircuit::runMember(CircuitChainEntry& member, int orderPosition, const MemberSpan& span,
                                int32_t& carried)
{
    if (orderPosition >= 0 && orderPosition < chainStepCount && chainSteps[orderPosition].entry == &member) {
        if (!chainCallsMade)
            makeChainCalls();
        return runStep(chainSteps[orderPosition], span, carried);
    }
    ChainStep step = chainStep(member, orderPosition, *span.engine);
    return runStep(step, span, carried);
}

[[gnu::always_inline]] inline
bool AM_VoiceCircuit::runStep(ChainStep& step, const MemberSpan& span, int32_t& carried)
{
    if ((step.runsIn & span.runsIn) == 0)
        return false;
    // The member's routine as it is, inline; a silent focus span, a watched
    // or crossfading member and a switched-off one out of line. A member
    // that stood apart as its copy was made is looked at again there (its
    // fade may have ended in the call).
    if ((step.runsIn & span.apart) != 0)
        return runStepApart(step, span, carried);
    // memberCall's entry: the step's copy with this turn's fields.
    CircuitChainEntry& work = step.call;
    work.voiceData = step.voiceData != nullptr ? static_cast<uint8_t*>(step.voiceData) + span.voiceOffset : nullptr;
    work.voiceIndex = static_cast<uint8_t>(span.voiceIndex);
    work.flags = step.flags | carried;
    int start = span.position;
    int count = span.frames;
    work.routine(&start, &count, &work, span.engine);
    span.rows.takeRows<false>(step.takeFirst, step.takeEnd);
    memberDone(*step.entry, work, span.focus, carried);
    return true;
}

[[gnu::noinline]] bool AM_VoiceCircuit::runStepApart(const ChainStep& step, const MemberSpan& span,
                                                      int32_t& carried)
{
    CircuitChainEntry& member = *step.entry;
    CircuitChainEntry work = memberCall(member, span.voiceIndex, span.voiceOffset, carried);
    if (span.unwatchedSilence && member.fading == 0 && member.member->getAttachedView() == nullptr)
        work.flags |= CircuitChainEntry::kSilentFocus;
    int start = span.position;
    int count = span.frames;
    if (!span.silent && step.isolated) {
        renderIsolatedModule(this, &start, &count, &work, span.engine);
    } else if (member.fading != 0) {
        runChainEntry(&start, &count, &work, span.engine);
        span.rows.takeRows(step.takeFirst, step.takeEnd);
    } else if ((member.flags & CircuitChainEntry::kEnabled) != 0 && member.routine != nullptr) {
        member.routine(&start, &count, &work, span.engine);
        span.rows.takeRows(step.takeFirst, step.takeEnd);
    } else {
        return false;
    }
    memberDone(member, work, span.focus, carried);
    return true;
}

void AM_VoiceCircuit::endMemberChain(VoiceRecord& voice, bool ran, int32_t carried)
{
    if (ran && carried != 0) {
        // The members report the end of the voice's sound.
        voice.gate = 0;
        takeSerial(voice);
        advanceState(voice);
    }
}

// ---------------------------------------------------------------------------
// Voice pairs and groups: two sounding voices (or three to eight) through one
// call of a member's pair (quad) routine, in the render step's translation
// unit so that a voice's parts take its span steps and member calls inline.
//
// Design note. One after the other, two voices run
//   a: span start, members before P, P, members after P, span end;
//   b: the same.
// The pair runs
//   a: span start, members before P; b: span start, members before P;
//   P for a and b in one call; a: the rest; b: the rest.
// It is exact when nothing b's first part reads was written by a's second
// part, and when a's second part sees the engine as a's first part left it:
// - the control rows (the call's span of each: no member reads or writes a
//   row outside its span), their values and activity words are copied after a's
//   first part (a's P reads and writes the copy) and restored for a's rest.
//   For b's rest, the rows b wrote come back from a second copy; the rows of
//   the members after P and the gate output's activity word keep what a's
//   rest left (b's rest reads them as it would one after the other), but for
//   what b's span start wrote there, which comes back from the copy too: the
//   current values of the rows after the outputs and the span of the rows
//   the activity mask marks (b's kept values);
// - P's output channels for b go to the circuit's own pair channels and are
//   copied into the engine's channels before b's rest;
// - P renders no modulation output anybody reads (the rows of P that b's
//   first part could read would hold a's values one after the other), and it
//   starts no note for either voice (a start draws from the instance's random
//   source, which the members before P also draw from): P's hook checks both;
// - the circuit pairs only voices that sound through the whole call with no
//   event, steal, fade-in of a note or release due, no matrix assignment of
//   the circuit, no watched or fading member, no member that takes every row,
//   no attached view and not in duo mode. Everything else renders one voice
//   at a time.
// Four voices a, b, c, d take a member's quad routine the same way: each
// voice's first part in turn (a, b and c leave a copy of the rows after
// theirs), one call of P for the four (a, b, c on their copies, d on the
// engine; b, c, d's output channels to the circuit's own), then each voice's
// rest in turn, the rows of each after the first restored as b's are above.
// Every condition for b holds for c and d, and the member's hook is asked for
// each neighbour. Three voices, or five to eight, take the quad routine in one
// call the same way.

namespace {

constexpr int kRowValues = EngineData::kControlValuesPerRow;

bool matrixIdle(int container, const EngineData& engine)
{
    if (container < 0 || container >= engine.voiceCircuitCount || engine.matrixAssignments == nullptr)
        return true;
    const bool applies = engine.matrixApplyCounts != nullptr && engine.matrixApplyLists != nullptr &&
                         engine.controlBus != nullptr && engine.matrixApplyCounts[container] > 0;
    const bool restores = engine.matrixRestoreCounts != nullptr && engine.matrixRestoreLists != nullptr &&
                          engine.matrixRestoreCounts[container] > 0;
    return !applies && !restores;
}

// The bits of rows `low` up to (not including) `high` of a 64-row mask, each
// bound clamped to 0..64.
constexpr uint64_t rowBits(int low, int high) noexcept
{
    auto below = [](int n) { return n <= 0 ? uint64_t{0} : n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; };
    return below(high) & ~below(low);
}
static_assert(rowBits(0, 64) == ~uint64_t{0} && rowBits(3, 5) == 0x18u && rowBits(-4, 1) == 1u &&
              rowBits(5, 3) == 0u && rowBits(70, 80) == 0u && rowBits(63, 64) == uint64_t{1} << 63);

} // namespace

int AM_VoiceCircuit::planVoicePairs(int position, int frames, EngineData* engine)
{
    const VoiceCircuitData* data = getVoiceCircuitData();
    AM_CircuitHeader* header = getHeader();
    if (!pairingOn.load(std::memory_order_relaxed) || data == nullptr || getParams() == nullptr ||
        header == nullptr || header->entries == nullptr || engine == nullptr)
        return -1;
    if (frames <= 0 || position < 0 || position + frames > kFramesPerSubBlock || callState.inUse ||
        getPlayMode() == kDuo)
        return -1;
    const int slots = engine->signalSlotCount;
    if (engine->controlBus == nullptr || engine->controlBusValues == nullptr || engine->controlBusActive == nullptr ||
        slots <= 0 || slots > kPairRows || !matrixIdle(header->containerIndex, *engine))
        return -1;
    // The member with a pair routine; the rows of the members after it.
    static_assert(kPairRows == 64);
    int pairAt = -1;
    uint64_t laterRows = 0;  // bit r: row r is a later member's
    for (int p = 0; p < header->orderCount; ++p) {
        const int index = header->order[p];
        if (index < 0 || index >= header->entryCount)
            return -1;
        const CircuitChainEntry& member = header->entries[index];
        if (member.member == nullptr)
            continue;
        if (p >= AM_CircuitHeader::kListSize || inUseByPosition[p] != 0 || member.fading != 0 ||
            (member.member->getFlags() & AM_AudioFlagRefreshAllBuffers) != 0)
            return -1;
        if (pairAt >= 0) {
            const int firstRow = member.member->getFirstModBuffer();
            laterRows |= rowBits(firstRow, firstRow + member.member->getModBufferCount());
        } else if ((member.flags & CircuitChainEntry::kEnabled) != 0 && member.routine != nullptr) {
            pairPlanRoutine = member.member->getPairRoutine(member, *engine);
            if (pairPlanRoutine != nullptr) {
                pairAt = p;
                quadPlanRoutine = quadsOn.load(std::memory_order_relaxed)
                                      ? member.member->getQuadRoutine(member, *engine)
                                      : nullptr;
            }
        }
    }
    // The runs of the rows below `slots` that are no later member's.
    pairRestoreRunCount = 0;
    uint64_t restored = pairAt >= 0 ? rowBits(0, slots) & ~laterRows : 0;
    while (restored != 0) {
        const int first = std::countr_zero(restored);
        const int count = std::countr_one(restored >> first);
        pairRestoreRuns[pairRestoreRunCount++] = {static_cast<int16_t>(first), static_cast<int16_t>(count)};
        restored &= rowBits(first + count, kPairRows);
    }
    // Of the later members' rows, those a voice's span start writes (beginVoiceSpan).
    const int afterOutputs = getParams()->firstOutput + getModOutputCount();
    pairKeptValues = laterRows & rowBits(afterOutputs, std::min(slots, VoiceRecord::kTrackedBuffers));
    pairKeptRows = pairKeptValues & outputRows.keptRows;
    return pairAt;
}

int AM_VoiceCircuit::renderVoiceGroup(const int* voices, int available, int position, int frames,
                                      CircuitChainEntry* entry, EngineData* engine, int focus)
{
    const int most = std::min(available, wideGroupsOn.load(std::memory_order_relaxed) ? kMostGrouped : 4);
    if (most >= 3 && renderVoices(voices, most, position, frames, entry, engine, focus))
        return most;
    if (most > 4 && renderVoices(voices, 4, position, frames, entry, engine, focus))
        return 4;
    if (available >= 2 && renderVoices(voices, 2, position, frames, entry, engine, focus))
        return 2;
    return 0;
}

bool AM_VoiceCircuit::renderVoicePair(int first, int second, int position, int frames, CircuitChainEntry* entry,
                                      EngineData* engine, int focus)
{
    const int voices[2] = {first, second};
    return renderVoices(voices, 2, position, frames, entry, engine, focus);
}

namespace {

// Room for the records of a group's voices, each made when its voice's turn
// makes it (not eight default records first, then the group's).
template <class Record, int N>
union GroupRecords {
    static_assert(std::is_trivially_destructible_v<Record>);
    GroupRecords() {}
    Record& make(int i, const Record& record) { return *::new (&at[i]) Record(record); }
    Record at[N];
};

} // namespace

// The voices of one group call and what each carries between its parts (the
// entries of voices 0..count - 1 only: gatherVoiceGroup, runGroupPart and
// runPairedMember fill them before they are read).
struct AM_VoiceCircuit::VoiceGroup {
    VoiceRecord* voices[kMostGrouped];
    bool isFocus[kMostGrouped];
    int32_t carried[kMostGrouped];
    int outputChannels[kMostGrouped];
    GroupRecords<CircuitChainEntry, kMostGrouped> calls;
    // Each voice's member span, made for its first part and kept for its rest.
    GroupRecords<MemberSpan, kMostGrouped> spans;
    CircuitChainEntry* member = nullptr;
    int count = 0;
    int position = 0;
    int frames = 0;
    int pairAt = 0;
};

namespace {

// The first kValues values of `rows` rows of 16 from `from` to `to`.
template <int kValues>
[[gnu::always_inline]] inline void copyRowSpans(float* to, const float* from, int rows)
{
    static_assert(kValues % kValuesPerFrame == 0 && kValues <= kRowValues);
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < kValues; i += kValuesPerFrame)
            _mm_storeu_ps(to + r * kRowValues + i, _mm_loadu_ps(from + r * kRowValues + i));
    }
}

// The span's values (from value `first`, `values` of them: whole frames) of
// `rows` rows of 16 from `from` to `to`. Nobody reads or writes a row outside
// the call's span, so the span is all a copy needs.
[[gnu::always_inline]] inline void copySpans(float* to, const float* from, int rows, int first, int values)
{
    static_assert(kValuesPerFrame == 4);
    to += first;
    from += first;
    if (values == kValuesPerFrame) {
        // A one-chunk span, four rows a step.
        int r = 0;
        for (; r + 4 <= rows; r += 4) {
            const __m128 a = _mm_loadu_ps(from + r * kRowValues);
            const __m128 b = _mm_loadu_ps(from + (r + 1) * kRowValues);
            const __m128 c = _mm_loadu_ps(from + (r + 2) * kRowValues);
            const __m128 d = _mm_loadu_ps(from + (r + 3) * kRowValues);
            _mm_storeu_ps(to + r * kRowValues, a);
            _mm_storeu_ps(to + (r + 1) * kRowValues, b);
            _mm_storeu_ps(to + (r + 2) * kRowValues, c);
            _mm_storeu_ps(to + (r + 3) * kRowValues, d);
        }
        for (; r < rows; ++r)
            _mm_storeu_ps(to + r * kRowValues, _mm_loadu_ps(from + r * kRowValues));
        return;
    }
    // A run's span: each row's frames in one step (the count known when compiled).
    switch (values) {
    case 2 * kValuesPerFrame:
        copyRowSpans<2 * kValuesPerFrame>(to, from, rows);
        return;
    case 3 * kValuesPerFrame:
        copyRowSpans<3 * kValuesPerFrame>(to, from, rows);
        return;
    case kRowValues:
        copyRowSpans<kRowValues>(to, from, rows);
        return;
    default:
        break;
    }
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < values; i += kValuesPerFrame)
            _mm_storeu_ps(to + r * kRowValues + i, _mm_loadu_ps(from + r * kRowValues + i));
    }
}

// The control rows' span of the call (`position`, `frames`), their values and
// activity words of `engine` into `copy` and back (`Rows` is the circuit's
// PairRows).
template <class Rows>
void saveRows(Rows& copy, const EngineData& engine, int position, int frames)
{
    const auto slots = static_cast<std::size_t>(engine.signalSlotCount);
    copySpans(copy.rows, engine.controlBus, engine.signalSlotCount, position * kValuesPerFrame,
              frames * kValuesPerFrame);
    std::memcpy(copy.values, engine.controlBusValues, sizeof(float) * slots);
    std::memcpy(copy.active, engine.controlBusActive, sizeof(int32_t) * slots);
}

template <class Rows>
void loadRows(const Rows& copy, EngineData& engine, int position, int frames)
{
    const auto slots = static_cast<std::size_t>(engine.signalSlotCount);
    copySpans(engine.controlBus, copy.rows, engine.signalSlotCount, position * kValuesPerFrame,
              frames * kValuesPerFrame);
    std::memcpy(engine.controlBusValues, copy.values, sizeof(float) * slots);
    std::memcpy(engine.controlBusActive, copy.active, sizeof(int32_t) * slots);
}

// What of a group voice's engine record may change between the groups of
// one process call or that the paired routines read each call: the timing
// and transport head, the voice being rendered with its key and velocity,
// the source usage words and masks, the bus size and the storage counter
// (the channel and control bus pointers are each copy's own).
void takeCallFields(EngineData& copy, const EngineData& engine)
{
    static_cast<TransportState&>(copy) = engine;
    copy.displayVoice = engine.displayVoice;
    copy.currentKey = engine.currentKey;
    copy.currentVelocity = engine.currentVelocity;
    copy.midiControlSmoothing = engine.midiControlSmoothing;
    copy.sourceUsage[0] = engine.loadUsageWord(0);
    copy.sourceUsage[1] = engine.loadUsageWord(1);
    copy.bipolarSourceMask[0] = engine.bipolarSourceMask[0];
    copy.bipolarSourceMask[1] = engine.bipolarSourceMask[1];
    copy.controlBusActiveMask[0] = engine.controlBusActiveMask[0];
    copy.controlBusActiveMask[1] = engine.controlBusActiveMask[1];
    copy.signalSlotCount = engine.signalSlotCount;
    copy.storageWrites = engine.storageWrites;
}

bool soundsThroughCall(const VoiceRecord& voice)
{
    return voice.gate == 1 && voice.state != VoiceState::Free && voice.state != VoiceState::Stealing &&
           voice.state != VoiceState::StealPending;
}

} // namespace

[[gnu::flatten]] bool AM_VoiceCircuit::renderVoices(const int* voices, int count, int position, int frames,
                                                   CircuitChainEntry* entry, EngineData* engine, int focus)
{
    if (pairPlanAt == kPairsUnplanned)
        pairPlanAt = planVoicePairs(position, frames, engine);
    if (pairPlanAt < 0 || entry == nullptr || count < 2 || count > kMostGrouped ||
        (count > 2 && quadPlanRoutine == nullptr))
        return false;
    VoiceGroup group;
    if (!gatherVoiceGroup(group, voices, count, position, frames, focus))
        return false;
    const int last = count - 1;

    // Each voice in turn up to the paired member; all but the last leave a copy.
    for (int i = 0; i < count; ++i) {
        selectVoice(*entry, *group.voices[i]);
        beginVoiceSpan(*group.voices[i], position, frames, engine, false);
        runGroupPart(group, i, 0, group.pairAt, engine);
        if (i < last)
            saveRows(groupRows[i], *engine, position, frames);
    }
    runPairedMember(group, *engine);
    saveRows(groupRows[last], *engine, position, frames);

    // Each voice's rest. The first runs on what its first part and the
    // paired member left; each later one gets its rows back (restoreGroupRows).
    for (int i = 0; i < count; ++i) {
        if (i == 0)
            loadRows(groupRows[0], *engine, position, frames);
        else
            restoreGroupRows(group, i, *engine);
        selectVoice(*entry, *group.voices[i]);
        takeModOutputValues(group.member->member, position, frames, engine);
        memberDone(*group.member, group.calls.at[i], group.isFocus[i], group.carried[i]);
        runGroupPart(group, i, group.pairAt + 1, getHeader()->orderCount, engine);
        // The paired member ran: the chain ran.
        endMemberChain(*group.voices[i], true, group.carried[i]);
        endVoiceSpan(*group.voices[i], position, frames, engine);
    }

    std::atomic_ref<uint64_t>(pairedVoiceCalls).store(pairedVoiceCalls + count / 2, std::memory_order_relaxed);
    std::atomic_ref<uint64_t>(quadVoiceCalls).store(quadVoiceCalls + count / 4, std::memory_order_relaxed);
    if (count > 4)
        std::atomic_ref<uint64_t>(wideGroupCalls).store(wideGroupCalls + 1, std::memory_order_relaxed);
    return true;
}

[[gnu::always_inline]] inline
bool AM_VoiceCircuit::gatherVoiceGroup(VoiceGroup& group, const int* voices, int count, int position, int frames,
                                       int focus)
{
    VoiceCircuitData* data = getVoiceCircuitData();
    AM_CircuitHeader* header = getHeader();
    group.count = count;
    group.position = position;
    group.frames = frames;
    group.pairAt = pairPlanAt;
    for (int i = 0; i < count; ++i) {
        group.voices[i] = &data->records[voices[i]];
        group.isFocus[i] = voices[i] == focus;
        group.carried[i] = 0;
    }
    // The first voice has taken its release check; the others' must change
    // nothing, as their events, steals and releases would come after the
    // whole renders of the voices before them.
    for (int i = 0; i < count; ++i) {
        const VoiceRecord& voice = *group.voices[i];
        if (!soundsThroughCall(voice) ||
            (i > 0 && ((hasPendingEvent(voice.pendingFrame) && std::max(0, voice.pendingFrame) < frames) ||
                       releaseDue(voice))))
            return false;
    }
    group.member = &header->entries[header->order[group.pairAt]];
    // Each voice's call, made once: for the neighbour checks here and for the
    // paired member's call (runPairedMember adds what the first part carried).
    for (int i = 0; i < count; ++i) {
        group.calls.make(i, memberCall(*group.member, *group.voices[i], 0));
        if (i > 0 && !group.member->member->voicesPair(group.calls.at[i - 1], group.calls.at[i]))
            return false;
    }
    return true;
}

[[gnu::always_inline]] inline
void AM_VoiceCircuit::selectVoice(CircuitChainEntry& entry, const VoiceRecord& voice)
{
    entry.voiceIndex = static_cast<uint8_t>(voice.index);
    renderingVoice = voice.index;
}

[[gnu::always_inline]] inline
void AM_VoiceCircuit::runGroupPart(VoiceGroup& group, int i, int from, int to, EngineData* engine)
{
    if (from == 0)
        group.spans.make(i, memberSpan(*group.voices[i], group.position, group.frames, engine, false,
                                       group.isFocus[i], false));
    const MemberSpan& span = group.spans.at[i];
    runMembers(from, to, span, group.carried[i]);
}

[[gnu::always_inline]] inline
void AM_VoiceCircuit::runPairedMember(VoiceGroup& group, EngineData& engine)
{
    // Each voice before the last on its copy, the last on the engine itself;
    // the voices after the first on the circuit's channels (the engine's own
    // come back after the call).
    const int count = group.count;
    const int last = count - 1;
    // The records of the voices before the last stand from the call's first
    // group on but for the fields its voices change (takeCallFields).
    if (groupEnginesCall != processCalls || groupEnginesOf != &engine) {
        groupEnginesCall = processCalls;
        groupEnginesOf = &engine;
        groupEnginesMade = 0;
    }
    EngineData* engines[kMostGrouped] = {};
    float* const ownChannels = engine.channelBuffers;
    const int32_t ownChannelCount = engine.channelBufferCount;
    for (int i = 0; i < count; ++i) {
        CircuitChainEntry& call = group.calls.at[i];
        call.flags = memberCallFlags(*group.member, group.carried[i]);
        EngineData& copy = *(engines[i] = i < last ? &groupEngines[i] : &engine);
        if (i < last) {
            if (i < groupEnginesMade)
                takeCallFields(copy, engine);
            else
                copy = engine;
            copy.controlBus = groupRows[i].rows;
            copy.controlBusValues = groupRows[i].values;
            copy.controlBusActive = groupRows[i].active;
        }
        group.outputChannels[i] = call.outputChannel;
        if (i > 0) {
            copy.channelBuffers = pairChannels[i - 1];
            copy.channelBufferCount = 2;
            call.outputChannel = 0;
        } else if (i < last) {
            copy.channelBuffers = ownChannels;
            copy.channelBufferCount = ownChannelCount;
        }
    }
    groupEnginesMade = std::max(groupEnginesMade, last);
    int start = group.position;
    int chunks = group.frames;
    CircuitChainEntry* calls = group.calls.at;
    if (count > 2) {
        CircuitChainEntry* callList[kMostGrouped] = {};
        for (int i = 0; i < count; ++i)
            callList[i] = &calls[i];
        quadPlanRoutine(&start, &chunks, count, callList, engines);
    } else {
        pairPlanRoutine(&start, &chunks, &calls[0], engines[0], &calls[1], engines[1]);
    }
    engine.channelBuffers = ownChannels;
    engine.channelBufferCount = ownChannelCount;
    for (int i = 1; i < count; ++i)
        calls[i].outputChannel = group.outputChannels[i];
}

[[gnu::always_inline]] inline
void AM_VoiceCircuit::restoreGroupRows(const VoiceGroup& group, int i, EngineData& engine)
{
    // The rows of voice i > 0 come back, except the later members' rows and
    // the gate's activity, which keep what the voice before left (but for its
    // span start's values); then its output channels of the paired member.
    const PairRows& rows = groupRows[i];
    const int gateRow = getParams()->firstOutput;
    // Run by run (planVoicePairs made them for this call's rows).
    for (int r = 0; r < pairRestoreRunCount; ++r) {
        const int from = pairRestoreRuns[r].first;
        const int end = std::min(from + pairRestoreRuns[r].count, engine.signalSlotCount);
        if (end <= from)
            continue;
        const auto count = static_cast<std::size_t>(end - from);
        copySpans(engine.controlRow(from), rows.rows + from * kRowValues, end - from, kValuesPerFrame * group.position,
                  kValuesPerFrame * group.frames);
        std::memcpy(engine.controlBusValues + from, rows.values + from, sizeof(float) * count);
        // The run's activity words in one copy, the gate's put back after it.
        if (gateRow >= from && gateRow < end) {
            const int32_t gateActive = engine.controlBusActive[gateRow];
            std::memcpy(engine.controlBusActive + from, rows.active + from, sizeof(int32_t) * count);
            engine.controlBusActive[gateRow] = gateActive;
        } else {
            std::memcpy(engine.controlBusActive + from, rows.active + from, sizeof(int32_t) * count);
        }
    }
    // The later members' rows: what the voice's span start wrote there.
    for (uint64_t bits = pairKeptValues; bits != 0; bits &= bits - 1) {
        const int row = std::countr_zero(bits);
        engine.controlBusValues[row] = rows.values[row];
    }
    for (uint64_t bits = pairKeptRows; bits != 0; bits &= bits - 1) {
        const int row = std::countr_zero(bits);
        copySpans(engine.controlRow(row), rows.rows + row * kRowValues, 1, kValuesPerFrame * group.position,
                  kValuesPerFrame * group.frames);
    }
    const int outputChannel = group.outputChannels[i];
    if (engine.channelBuffers != nullptr && outputChannel >= 0 && outputChannel + 1 < engine.channelBufferCount) {
        const int firstSample = 16 * group.position;
        const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(16 * group.frames);
        std::memcpy(engine.channel(outputChannel) + firstSample, pairChannels[i - 1] + firstSample, bytes);
        std::memcpy(engine.channel(outputChannel + 1) + firstSample,
                    pairChannels[i - 1] + EngineData::kSamplesPerBuffer + firstSample, bytes);
    }
}

// ---------------------------------------------------------------------------
// Runs of several standing voices: one group through a run of chunks.
//
// Taking the chunks one at a time, each chunk renders every voice's first
// part, the paired member for the group, then every voice's rest. A group run
// renders each voice's first part over the whole run (every member before the
// paired one takes the run: takesRunNow), the paired member once over the run
// (told first that as many voice calls take it: beginVoiceRun), then the rests
// chunk by chunk, each voice's as it would follow the chunk's paired call:
// its rows of the chunk back from its copy, the current values of its rows
// as of the chunk (of the first part's and the paired member's rows) or of the
// chunk before (its span start's), then the later members over the chunk.

void AM_VoiceCircuit::laterMemberRows(uint64_t* later, int count) const
{
    const AM_CircuitHeader* h = getHeader();
    later[count] = 0;
    for (int p = count - 1; p >= 0; --p) {
        const AM_AudioObject* member = h->entries[h->order[p]].member;
        later[p] = later[p + 1];
        if (member != nullptr)
            later[p] |= memberRows(*member);
    }
}

int AM_VoiceCircuit::membersTakingRun(const VoiceRecord& voice, int startChunk, int frames, const EngineData& engine,
                                      int end, const uint64_t* later) const
{
    const AM_CircuitHeader* h = getHeader();
    for (int p = 0; p < end; ++p) {
        if (!memberTakesRun(h->entries[h->order[p]], voice, startChunk, frames, engine, later[p]))
            return p;
    }
    return end;
}

bool AM_VoiceCircuit::memberTakesRun(const CircuitChainEntry& member, const VoiceRecord& voice, int startChunk,
                                     int frames, const EngineData& engine, uint64_t laterRows) const
{
    return member.member != nullptr && member.fading == 0 && (member.flags & CircuitChainEntry::kEnabled) != 0 &&
           member.routine != nullptr && member.member->hasModOutputs() &&
           member.member->takesRunNow(memberCall(member, voice, 0), engine, frames, ~laterRows, startChunk);
}

int AM_VoiceCircuit::standingRunOrder(VoiceCircuitData& data, int* order, int focus, int frames)
{
    if (!groupRunsOn.load(std::memory_order_relaxed) || callState.matrixApplies || callState.matrixRestores ||
        !outputRows.kept || callState.inUse || getPlayMode() == kDuo)
        return 0;
    const AM_CircuitHeader* header = getHeader();
    for (int p = 0; p < header->orderCount; ++p) {
        const int index = header->order[p];
        if (p >= AM_CircuitHeader::kListSize || inUseByPosition[p] != 0 || index < 0 || index >= header->entryCount)
            return 0;
        const AM_AudioObject* member = header->entries[index].member;
        if (member != nullptr && (member->getFlags() & AM_AudioFlagRefreshAllBuffers) != 0)
            return 0;
    }
    const int count = voiceRenderOrder(data, order, focus, frames);
    if (count < 2)
        return 0;
    for (int i = 0; i < count; ++i) {
        const VoiceRecord& voice = data.records[order[i]];
        if (!soundsThroughCall(voice) || !voiceSpanStands(voice, frames))
            return 0;
    }
    return count;
}

bool AM_VoiceCircuit::renderStandingRun(VoiceCircuitData& data, int focus, int startChunk, int frames,
                                        CircuitChainEntry* entry, EngineData* engine)
{
    int order[VoiceCircuitData::kVoiceCapacity + 1];
    const int count = standingRunOrder(data, order, focus, frames);
    if (count == 0)
        return false;
    if (pairPlanAt == kPairsUnplanned)
        pairPlanAt = planVoicePairs(startChunk, frames, engine);
    if (pairPlanAt == kNoPairs)
        return renderVoiceRuns(data, order, count, focus, startChunk, frames, entry, engine);
    return groupTakesRun(data, order, count, startChunk, frames, engine) &&
           renderGroupRun(data, order, count, focus, startChunk, frames, entry, engine);
}

bool AM_VoiceCircuit::groupTakesRun(const VoiceCircuitData& data, const int* order, int count, int startChunk,
                                    int frames, EngineData* engine)
{
    // One group of every voice, as each of the run's chunks would make it.
    const int most = wideGroupsOn.load(std::memory_order_relaxed) ? kMostGrouped : 4;
    if (count > most || pairPlanAt < 0 || (count > 2 && quadPlanRoutine == nullptr))
        return false;
    const AM_CircuitHeader* header = getHeader();
    uint64_t later[AM_CircuitHeader::kListSize + 1];
    laterMemberRows(later, std::min(header->orderCount, static_cast<int>(AM_CircuitHeader::kListSize)));
    for (int i = 0; i < count; ++i) {
        const VoiceRecord& voice = data.records[order[i]];
        showStandingSpan(voice, startChunk, frames, engine);
        if (membersTakingRun(voice, startChunk, frames, *engine, pairPlanAt + 1, later) <= pairPlanAt)
            return false;
    }
    return true;
}

bool AM_VoiceCircuit::renderGroupRun(VoiceCircuitData& data, const int* order, int count, int focus, int startChunk,
                                     int frames, CircuitChainEntry* entry, EngineData* engine)
{
    VoiceGroup group;
    if (!gatherVoiceGroup(group, order, count, startChunk, frames, focus))
        return false;
    auto* block = static_cast<AM_CircuitVoiceBlock*>(entry->voiceData);
    if (block != nullptr) {
        block->chunkCount = frames;
        block->startChunk = startChunk;
    }
    const uint64_t firstRows = runGroupFirstParts(group, *entry, *engine);
    AM_AudioObject* paired = group.member->member;
    paired->beginVoiceRun(count);
    runPairedMember(group, *engine);
    paired->beginVoiceRun(1);
    saveRows(groupRows[count - 1], *engine, startChunk, frames);
    for (int chunk = startChunk; chunk < startChunk + frames; ++chunk) {
        if (block != nullptr) {
            block->chunkCount = 1;
            block->startChunk = chunk;
        }
        runGroupRests(group, chunk, chunk > startChunk, firstRows, *entry, *engine);
        for (int i = 0; i < count; ++i) {
            VoiceRecord& voice = *group.voices[i];
            if (hasPendingEvent(voice.pendingFrame))
                voice.pendingFrame = std::max(-1, voice.pendingFrame - 1);
        }
        endVoiceCall(data, 1, focus, engine);
    }
    std::atomic_ref<uint64_t>(pairedVoiceCalls).store(pairedVoiceCalls + count / 2, std::memory_order_relaxed);
    std::atomic_ref<uint64_t>(quadVoiceCalls).store(quadVoiceCalls + count / 4, std::memory_order_relaxed);
    if (count > 4)
        std::atomic_ref<uint64_t>(wideGroupCalls).store(wideGroupCalls + 1, std::memory_order_relaxed);
    std::atomic_ref<uint64_t>(groupRunCalls).store(groupRunCalls + 1, std::memory_order_relaxed);
    return true;
}

uint64_t AM_VoiceCircuit::runGroupFirstParts(VoiceGroup& group, CircuitChainEntry& entry, EngineData& engine)
{
    const AM_CircuitHeader* h = getHeader();
    const int pairAt = group.pairAt;
    uint64_t later[AM_CircuitHeader::kListSize + 1];
    laterMemberRows(later, std::min(h->orderCount, static_cast<int>(AM_CircuitHeader::kListSize)));
    uint64_t firstRows = 0;
    for (int p = 0; p < pairAt; ++p)
        firstRows |= memberRows(*h->entries[h->order[p]].member);
    for (int i = 0; i < group.count; ++i) {
        VoiceRecord& voice = *group.voices[i];
        selectVoice(entry, voice);
        beginVoiceSpan(voice, group.position, group.frames, &engine, false);
        // The members are asked again on the voice's own rows (they were asked
        // on the lanes and outputs only); one that declines now takes the run
        // chunk by chunk.
        const int leading = membersTakingRun(voice, group.position, group.frames, engine, pairAt, later);
        runGroupPart(group, i, 0, leading, &engine);
        if (leading < pairAt) {
            std::atomic_ref<uint64_t>(groupRunDeclines).store(groupRunDeclines + 1, std::memory_order_relaxed);
            uint64_t rows = 0;
            for (int p = 0; p < leading; ++p)
                rows |= memberRows(*h->entries[h->order[p]].member);
            for (int chunk = group.position; chunk < group.position + group.frames; ++chunk) {
                if (chunk > group.position)
                    keepVoiceValues(voice, chunk, 1, &engine, rows);
                takeLeadValues(rows, chunk, &engine);
                const MemberSpan span = memberSpan(voice, chunk, 1, &engine, false, group.isFocus[i], false);
                runMembers(leading, pairAt, span, group.carried[i]);
            }
        }
        if (i < group.count - 1)
            saveRows(groupRows[i], engine, group.position, group.frames);
    }
    return firstRows;
}

void AM_VoiceCircuit::runGroupRests(VoiceGroup& group, int chunk, bool laterChunk, uint64_t firstRows,
                                    CircuitChainEntry& entry, EngineData& engine)
{
    const int runStart = group.position;
    const int runFrames = group.frames;
    // restoreGroupRows takes the chunk's span.
    group.position = chunk;
    group.frames = 1;
    AM_AudioObject* paired = group.member->member;
    const uint64_t taken = firstRows | memberRows(*paired);
    for (int i = 0; i < group.count; ++i) {
        VoiceRecord& voice = *group.voices[i];
        if (i == 0)
            loadRows(groupRows[0], engine, chunk, 1);
        else
            restoreGroupRows(group, i, engine);
        selectVoice(entry, voice);
        if (laterChunk)
            keepVoiceValues(voice, chunk, 1, &engine, taken);
        takeLeadValues(firstRows, chunk, &engine);
        takeModOutputValues(paired, chunk, 1, &engine);
        memberDone(*group.member, group.calls.at[i], group.isFocus[i], group.carried[i]);
        const MemberSpan span = memberSpan(voice, chunk, 1, &engine, false, group.isFocus[i], false);
        runMembers(group.pairAt + 1, getHeader()->orderCount, span, group.carried[i]);
        endMemberChain(voice, true, group.carried[i]);
        endVoiceSpan(voice, chunk, 1, &engine);
    }
    group.position = runStart;
    group.frames = runFrames;
}

// Runs of several standing voices that take no group: each voice in turn, its
// leading members (every member with modulation outputs) over the run, told
// first that each voice takes the run, then the members after them (audio
// only) chunk by chunk. Taking the chunks one at a time the voices take turns
// in each chunk; each voice's members keep their own state, and the audio
// members add each voice's samples where those of the voice before are, so
// only what a leading member shares between voices (a noise generator) draws
// by the voices' turns, as the announcement has it.

void AM_VoiceCircuit::showStandingSpan(const VoiceRecord& voice, int startChunk, int frames, EngineData* engine)
{
    // What the voice's span start will write: its lanes at the channel's
    // values, its outputs at their last values.
    const int first = startChunk * kValuesPerFrame;
    const int values = frames * kValuesPerFrame;
    const BusRows bus(engine);
    const ChannelState& state = channelState[std::clamp(static_cast<int>(voice.channel), 0, kChannels - 1)];
    for (int lane = 0; lane < 4; ++lane) {
        if (float* row = bus.row(getParams()->modWheelLane + lane))
            fillSpan(row + first, values, state.controllers[lane]);
    }
    const VoiceSpanOutputs& plan = outputRows;
    for (int output = 0; output < std::min(plan.outputs, VoiceSpanOutputs::kOutputs); ++output) {
        if (plan.rows[output] != nullptr && plan.tracked[output] >= 0)
            fillSpan(plan.rows[output] + first, values, voice.lastValues[plan.tracked[output]]);
    }
}

void AM_VoiceCircuit::announceVoiceRun(int members, int calls)
{
    const AM_CircuitHeader* h = getHeader();
    for (int p = 0; p < members; ++p)
        h->entries[h->order[p]].member->beginVoiceRun(calls);
}

bool AM_VoiceCircuit::renderVoiceRuns(VoiceCircuitData& data, const int* order, int count, int focus, int startChunk,
                                      int frames, CircuitChainEntry* entry, EngineData* engine)
{
    const AM_CircuitHeader* h = getHeader();
    const int members = std::min(h->orderCount, static_cast<int>(AM_CircuitHeader::kListSize));
    int leading = 0;
    for (int p = 0; p < members; ++p) {
        const AM_AudioObject* member = h->entries[h->order[p]].member;
        if (member != nullptr && member->hasModOutputs())
            leading = p + 1;
    }
    uint64_t later[AM_CircuitHeader::kListSize + 1];
    laterMemberRows(later, members);
    for (int i = 0; i < count && leading > 0; ++i) {
        const VoiceRecord& voice = data.records[order[i]];
        showStandingSpan(voice, startChunk, frames, engine);
        if (membersTakingRun(voice, startChunk, frames, *engine, leading, later) < leading)
            return false;
    }
    if (leading == 0)
        return false;
    if (auto* block = static_cast<AM_CircuitVoiceBlock*>(entry->voiceData)) {
        block->chunkCount = frames;
        block->startChunk = startChunk;
    }
    announceVoiceRun(leading, count);
    for (int i = 0; i < count; ++i)
        renderVoiceRun(data.records[order[i]], order[i] == focus, startChunk, frames, leading, entry, engine);
    announceVoiceRun(leading, 1);
    for (int i = 0; i < count; ++i) {
        VoiceRecord& voice = data.records[order[i]];
        if (hasPendingEvent(voice.pendingFrame))
            voice.pendingFrame = std::max(-1, voice.pendingFrame - frames);
    }
    endVoiceCall(data, frames, focus, engine);
    std::atomic_ref<uint64_t>(groupRunCalls).store(groupRunCalls + 1, std::memory_order_relaxed);
    return true;
}

void AM_VoiceCircuit::renderVoiceRun(VoiceRecord& voice, bool focus, int startChunk, int frames, int leading,
                                     CircuitChainEntry* entry, EngineData* engine)
{
    entry->voiceIndex = static_cast<uint8_t>(voice.index);
    renderingVoice = voice.index;
    beginVoiceSpan(voice, startChunk, frames, engine, false);
    // Asked again on the voice's own rows: a member that declines now takes
    // the run chunk by chunk, as does a voice whose sound ends in the run.
    RunLead lead;
    runLeadingMembers(voice, startChunk, frames, engine, false, lead, focus);
    if (lead.members < leading)
        std::atomic_ref<uint64_t>(groupRunDeclines).store(groupRunDeclines + 1, std::memory_order_relaxed);
    if (!runLaterChunks(voice, startChunk, frames, engine, lead, focus))
        std::atomic_ref<uint64_t>(groupRunDeclines).store(groupRunDeclines + 1, std::memory_order_relaxed);
}

bool AM_VoiceCircuit::runLaterChunks(VoiceRecord& voice, int startChunk, int frames, EngineData* engine,
                                     const RunLead& lead, bool focus)
{
    for (int chunk = startChunk; chunk < startChunk + frames; ++chunk) {
        if (voice.gate == 0 && !focus)
            return false;
        if (chunk > startChunk)
            keepVoiceValues(voice, chunk, 1, engine, lead.rows);
        takeLeadValues(lead.rows, chunk, engine);
        const bool silent = voice.gate == 0 || voice.state == VoiceState::Free;
        runMemberChain(voice, chunk, 1, engine, silent, focus, false, lead.members);
        endVoiceSpan(voice, chunk, 1, engine);
    }
    return true;
}
