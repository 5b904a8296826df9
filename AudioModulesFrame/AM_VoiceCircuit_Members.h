/*
 * Runs a range of a voice's chain members over one span of frames and carries a voice-ended flag
 * from member to member. runMembers walks the positions, and runStep lets each member work on a
 * copy of its entry made by memberCall. memberDone then reads the flag from that copy and, for the
 * focus voice, writes state back to the shared entry. endMemberChain acts on the flag left after
 * the last member.
 */
#pragma once
// AM_VoiceCircuit: one voice span's member calls, inline for the render
// step's translation units (the single voice's chain and the voice groups'
// parts): a member's turn runs in the loop that asks for it, without a call
// of its own.

#include "AudioModulesFrame/AM_VoiceCircuit.h"

#include <atomic>
#include <cstddef>

[[gnu::always_inline]] inline
bool AM_VoiceCircuit::runStep(const ChainStep& step, int orderPosition, const MemberSpan& span, int32_t& carried)
{
    if (!(span.silent ? step.runsSilent : step.runs))
        return false;
    CircuitChainEntry& member = *step.entry;
    CircuitChainEntry work = memberCall(member, span.voiceIndex, span.voiceOffset, carried);
    // Set on the copy only, after memberCall has stripped the stored bit. A fading member or one
    // with an attached view does not get it.
    if (span.unwatchedSilence && member.fading == 0 && member.member->getAttachedView() == nullptr)
        work.flags |= CircuitChainEntry::kSilentFocus;
    // Passed by address below, so these are locals: the next member still gets the span's own
    // position and length.
    int start = span.position;
    int count = span.frames;
    if (!span.silent && orderPosition < AM_CircuitHeader::kListSize && inUseByPosition[orderPosition] != 0) {
        renderIsolatedModule(this, &start, &count, &work, span.engine);
    } else if (member.fading != 0) {
        runChainEntry(&start, &count, &work, span.engine);
        span.rows.takeRows(step.takeFirst, step.takeEnd);
    } else if ((member.flags & CircuitChainEntry::kEnabled) != 0 && member.routine != nullptr) {
        member.routine(&start, &count, &work, span.engine);
        span.rows.takeRows(step.takeFirst, step.takeEnd);
    } else {
        // Leaves before memberDone, so an end flag from an earlier member passes over this one
        // unchanged.
        return false;
    }
    memberDone(member, work, span.focus, carried);
    return true;
}

inline void AM_VoiceCircuit::runMembers(int from, int to, const MemberSpan& span, int32_t& carried)
{
    // The order list and entries stand while the members run (as in runMemberChain).
    const AM_CircuitHeader* header = getHeader();
    CircuitChainEntry* const entries = header->entries;
    const int32_t* const order = header->order;
    // The prepared steps serve only when they cover the whole range: with 5 steps, a range ending
    // at 6 goes entirely through the order list.
    if (to <= chainStepCount) {
        for (int p = from; p < to; ++p)
            runStep(chainSteps[p], p, span, carried);
    } else {
        for (int p = from; p < to; ++p)
            runMember(entries[order[p]], p, span, carried);
    }
}

inline AM_VoiceCircuit::MemberSpan AM_VoiceCircuit::memberSpan(const VoiceRecord& voice, int position, int frames,
                                                               EngineData* engine, bool silent, bool focus,
                                                               bool unwatchedSilence) const
{
    return MemberSpan{ModOutputRows(engine, position, frames),
                      engine,
                      static_cast<std::ptrdiff_t>(voice.index) * getParams()->replicationStride,
                      position,
                      frames,
                      voice.index,
                      silent,
                      focus,
                      unwatchedSilence};
}

inline CircuitChainEntry AM_VoiceCircuit::memberCall(const CircuitChainEntry& member, const VoiceRecord& voice,
                                                     int32_t carried) const
{
    return memberCall(member, voice.index, static_cast<std::ptrdiff_t>(voice.index) * getParams()->replicationStride,
                      carried);
}

inline CircuitChainEntry AM_VoiceCircuit::memberCall(const CircuitChainEntry& member, int voiceIndex,
                                                     std::ptrdiff_t voiceOffset, int32_t carried)
{
    CircuitChainEntry work = member;
    // A null pointer stays null, because adding the offset would make it look valid.
    if (member.voiceData != nullptr)
        work.voiceData = static_cast<uint8_t*>(member.voiceData) + voiceOffset;
    work.voiceIndex = static_cast<uint8_t>(voiceIndex);
    work.flags = memberCallFlags(member, carried);
    return work;
}

inline int32_t AM_VoiceCircuit::memberCallFlags(const CircuitChainEntry& member, int32_t carried) noexcept
{
    constexpr int32_t kCallBits = CircuitChainEntry::kVoiceEnded | CircuitChainEntry::kSilentFocus;
    // Both bits belong to one call, so stored values are dropped and only the carried flag comes
    // in.
    return (member.flags & ~kCallBits) | carried;
}

inline void AM_VoiceCircuit::memberDone(CircuitChainEntry& member, const CircuitChainEntry& call, bool focus,
                                        int32_t& carried)
{
    // Replaced, not merged: a member that clears the bit cancels the end reported before it.
    carried = call.flags & CircuitChainEntry::kVoiceEnded;
    // Only the focus voice writes back, so other voices running the same entry do not overwrite
    // its flags and fade state.
    if (focus) {
        // Stored whole: the main thread reads the flags (isActiveFor).
        std::atomic_ref<int32_t>(member.flags).store(call.flags & ~CircuitChainEntry::kSilentFocus,
                                                     std::memory_order_relaxed);
        member.fading = call.fading;
        member.dryLevel = call.dryLevel;
        member.bypassed = call.bypassed;
    }
}

inline void AM_VoiceCircuit::endMemberChain(VoiceRecord& voice, bool ran, int32_t carried)
{
    // The flag counts only if a member ran.
    if (ran && carried != 0) {
        // The members report the end of the voice's sound.
        voice.gate = 0;
        takeSerial(voice);
        advanceState(voice);
    }
}
