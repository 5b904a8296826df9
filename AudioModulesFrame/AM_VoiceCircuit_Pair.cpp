// AM_VoiceCircuit: two sounding voices through one call of a member's pair
// routine.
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

#include "AudioModulesFrame/AM_VoiceCircuit.h"
#include "AudioModulesFrame/AM_VoiceCircuit_Members.h"

#include "AudioModulesFrame/AM_EngineData.h"

#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

constexpr int kFramesPerSubBlock = 4;
constexpr int kValuesPerFrame = 4;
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
    // Only the copies of the voices before the last are made, each a copy of
    // the engine's (not eight default records first, then copies).
    static_assert(std::is_trivially_destructible_v<EngineData>);
    alignas(EngineData) std::byte storage[kMostGrouped - 1][sizeof(EngineData)];
    EngineData* engines[kMostGrouped] = {};
    float* const ownChannels = engine.channelBuffers;
    const int32_t ownChannelCount = engine.channelBufferCount;
    for (int i = 0; i < count; ++i) {
        CircuitChainEntry& call = group.calls.at[i];
        call.flags = memberCallFlags(*group.member, group.carried[i]);
        EngineData& copy = *(engines[i] = i < last ? new (storage[i]) EngineData(engine) : &engine);
        if (i < last) {
            copy.controlBus = groupRows[i].rows;
            copy.controlBusValues = groupRows[i].values;
            copy.controlBusActive = groupRows[i].active;
        }
        group.outputChannels[i] = call.outputChannel;
        if (i > 0) {
            copy.channelBuffers = pairChannels[i - 1];
            copy.channelBufferCount = 2;
            call.outputChannel = 0;
        }
    }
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
