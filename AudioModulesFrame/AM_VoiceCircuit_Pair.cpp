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
// - the control rows, their values and activity words are copied after a's
//   first part (a's P reads and writes the copy) and restored for a's rest.
//   For b's rest, the rows b wrote come back from a second copy; the rows of
//   the members after P and the gate output's activity word keep what a's
//   rest left (b's rest reads them as it would one after the other);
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

#include "AudioModulesFrame/AM_VoiceCircuit.h"

#include "AudioModulesFrame/AM_EngineData.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFramesPerSubBlock = 4;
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

} // namespace

int AM_VoiceCircuit::planVoicePairs(int position, int frames, EngineData* engine)
{
    const VoiceCircuitData* data = getVoiceCircuitData();
    AM_CircuitHeader* header = getHeader();
    if (!pairingOn.load(std::memory_order_relaxed) || data == nullptr || getParams() == nullptr ||
        header == nullptr || header->entries == nullptr || engine == nullptr)
        return -1;
    if (frames <= 0 || position < 0 || position + frames > kFramesPerSubBlock || isInUse() || getPlayMode() == kDuo)
        return -1;
    const int slots = engine->signalSlotCount;
    if (engine->controlBus == nullptr || engine->controlBusValues == nullptr || engine->controlBusActive == nullptr ||
        slots <= 0 || slots > kPairRows || !matrixIdle(header->containerIndex, *engine))
        return -1;
    // The member with a pair routine; the rows of the members after it.
    int pairAt = -1;
    std::fill(std::begin(pairLaterRows), std::end(pairLaterRows), uint8_t{0});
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
            for (int i = 0; i < member.member->getModBufferCount(); ++i) {
                if (firstRow + i >= 0 && firstRow + i < kPairRows)
                    pairLaterRows[firstRow + i] = 1;
            }
        } else if ((member.flags & CircuitChainEntry::kEnabled) != 0 && member.routine != nullptr) {
            pairPlanRoutine = member.member->getPairRoutine(member, *engine);
            if (pairPlanRoutine != nullptr)
                pairAt = p;
        }
    }
    return pairAt;
}

bool AM_VoiceCircuit::renderVoicePair(int first, int second, int position, int frames, CircuitChainEntry* entry,
                                      EngineData* engine, int focus)
{
    if (pairPlanAt == kPairsUnplanned)
        pairPlanAt = planVoicePairs(position, frames, engine);
    if (pairPlanAt < 0 || entry == nullptr)
        return false;
    VoiceCircuitData* data = getVoiceCircuitData();
    const VoiceCircuitParams* params = getParams();
    AM_CircuitHeader* header = getHeader();
    VoiceRecord& a = data->records[first];
    VoiceRecord& b = data->records[second];
    auto sounding = [](const VoiceRecord& voice) {
        return voice.gate == 1 && voice.state != VoiceState::Free && voice.state != VoiceState::Stealing &&
               voice.state != VoiceState::StealPending;
    };
    // a has taken its release check; b's must change nothing, as b's event,
    // steal and release would come after a's whole render.
    if (!sounding(a) || !sounding(b) || (hasPendingEvent(b.pendingFrame) && std::max(0, b.pendingFrame) < frames) ||
        releaseDue(b))
        return false;
    const int pairAt = pairPlanAt;
    CircuitChainEntry& member = header->entries[header->order[pairAt]];
    if (!member.member->voicesPair(memberCall(member, a, 0), memberCall(member, b, 0)))
        return false;
    const int slots = engine->signalSlotCount;
    const AM_PairRoutine routine = pairPlanRoutine;

    const bool focusA = first == focus;
    const bool focusB = second == focus;
    int32_t carriedA = 0;
    int32_t carriedB = 0;
    const std::size_t rowBytes = sizeof(float) * static_cast<std::size_t>(slots * kRowValues);
    auto save = [&](PairRows& copy) {
        std::memcpy(copy.rows, engine->controlBus, rowBytes);
        std::memcpy(copy.values, engine->controlBusValues, sizeof(float) * static_cast<std::size_t>(slots));
        std::memcpy(copy.active, engine->controlBusActive, sizeof(int32_t) * static_cast<std::size_t>(slots));
    };
    auto runPart = [&](VoiceRecord& voice, int from, int to, bool isFocus, int32_t& carried) {
        for (int p = from; p < to; ++p)
            runMember(header->entries[header->order[p]], p, voice, position, frames, engine, false, isFocus, false,
                      carried);
    };
    auto select = [&](const VoiceRecord& voice) {
        entry->voiceIndex = static_cast<uint8_t>(voice.index);
        renderingVoice = voice.index;
    };

    // a, then b, up to the paired member.
    select(a);
    beginVoiceSpan(a, position, frames, engine, false);
    runPart(a, 0, pairAt, focusA, carriedA);
    save(pairFirst);
    select(b);
    beginVoiceSpan(b, position, frames, engine, false);
    runPart(b, 0, pairAt, focusB, carriedB);

    // The paired member: a on the copy, b on the engine's rows and the pair channels.
    CircuitChainEntry callA = memberCall(member, a, carriedA);
    CircuitChainEntry callB = memberCall(member, b, carriedB);
    EngineData engineA = *engine;
    engineA.controlBus = pairFirst.rows;
    engineA.controlBusValues = pairFirst.values;
    engineA.controlBusActive = pairFirst.active;
    EngineData engineB = *engine;
    engineB.channelBuffers = pairChannels;
    engineB.channelBufferCount = 2;
    const int outputChannel = callB.outputChannel;
    callB.outputChannel = 0;
    int start = position;
    int count = frames;
    routine(&start, &count, &callA, &engineA, &callB, &engineB);
    callB.outputChannel = outputChannel;
    save(pairSecond);

    // a's rest on what a's first part and the paired member left.
    std::memcpy(engine->controlBus, pairFirst.rows, rowBytes);
    std::memcpy(engine->controlBusValues, pairFirst.values, sizeof(float) * static_cast<std::size_t>(slots));
    std::memcpy(engine->controlBusActive, pairFirst.active, sizeof(int32_t) * static_cast<std::size_t>(slots));
    select(a);
    takeModOutputValues(member.member, position, frames, engine);
    memberDone(member, callA, focusA, carriedA);
    runPart(a, pairAt + 1, header->orderCount, focusA, carriedA);
    // The paired member ran: the chain ran.
    endMemberChain(a, true, carriedA);
    endVoiceSpan(a, position, frames, engine);

    // b's rest: b's rows back, the later members' rows and the gate's
    // activity as a's rest left them, and b's output channels.
    const int gateRow = params->firstOutput;
    for (int row = 0; row < slots; ++row) {
        if (pairLaterRows[row] == 0) {
            std::memcpy(engine->controlRow(row), pairSecond.rows + row * kRowValues, sizeof(float) * kRowValues);
            engine->controlBusValues[row] = pairSecond.values[row];
            if (row != gateRow)
                engine->controlBusActive[row] = pairSecond.active[row];
        }
    }
    if (engine->channelBuffers != nullptr && outputChannel >= 0 && outputChannel + 1 < engine->channelBufferCount) {
        const int firstSample = 16 * position;
        const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(16 * frames);
        std::memcpy(engine->channel(outputChannel) + firstSample, pairChannels + firstSample, bytes);
        std::memcpy(engine->channel(outputChannel + 1) + firstSample,
                    pairChannels + EngineData::kSamplesPerBuffer + firstSample, bytes);
    }
    select(b);
    takeModOutputValues(member.member, position, frames, engine);
    memberDone(member, callB, focusB, carriedB);
    runPart(b, pairAt + 1, header->orderCount, focusB, carriedB);
    endMemberChain(b, true, carriedB);
    endVoiceSpan(b, position, frames, engine);

    std::atomic_ref<uint64_t>(pairedVoiceCalls).store(pairedVoiceCalls + 1, std::memory_order_relaxed);
    return true;
}
