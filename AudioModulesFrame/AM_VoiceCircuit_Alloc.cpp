// AM_VoiceCircuit: voice allocation, stealing, the voice limit, legato voices
// and note priority.

#include "AudioModulesFrame/AM_VoiceCircuit.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MidiEvent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Used as a cheap modulo for walking the history ring, which needs kSize to be a power of two. It
// also wraps negative positions: with head at 0 and step at 1, -1 & mask gives the last entry.
constexpr int kHistoryMask = NoteHistory::kSize - 1;

// The clamp keeps an unexpected state value inside the eight entries of the scan arrays; such a
// value is counted under the nearest end instead of writing past them.
int stateIndex(VoiceState state)
{
    return std::clamp(static_cast<int>(state), 0, 7);
}

bool isStartingOrPlaying(VoiceState state)
{
    return state == VoiceState::Starting || state == VoiceState::Playing;
}

int roundedKey(float key)
{
    const float rounded = std::floor(key + 0.5f);
    return rounded >= 0.0f && rounded <= 127.0f ? static_cast<int>(rounded) : -1;
}

} // namespace

// Returns the first voice of the stack that a slot stands for: with a stack size of 3, slot 2 is
// voice 6. A slot beyond the voice range gives null, which callers have to check.
VoiceRecord* AM_VoiceCircuit::slotVoice(int slot)
{
    const int index = slot * getStackSize();
    return index >= 0 && index < maxVoices ? getVoice(index) : nullptr;
}

// Matches against the note in the entry, not the voice's own channel and key1. Keys are compared
// as exact floats, so a release has to carry the same key value as the start. Requiring stackIndex
// 0 makes a stacked note count once even when a caller walks every voice.
bool AM_VoiceCircuit::slotMatchesKey(const VoiceRecord& voice, int channel, float key) const
{
    const NoteEntry& entry = voice.entry();
    return entry.channel == channel && entry.stackIndex == 0 && (entry.key1Real == key || entry.key2Real == key);
}

// ---------------------------------------------------------------------------
// Playing a note

void AM_VoiceCircuit::playNote(float key, float velocity, int channel, int time, int)
{
    if (channel < 0 || channel >= kChannels || getVoiceCircuitData() == nullptr)
        return;
    ++serialCounter;
    // The time is in sixteenths of a frame. It is clamped before the shift, so a negative time
    // becomes frame 0, a late one becomes kLatestEventFrame, and 100 becomes frame 6.
    const int frame = std::clamp(time, 0, kLatestEventFrame * 16) >> 4;
    // Zero velocity means key up, as in MIDI. The release also gets the unshifted time, because it
    // may replay a held note as a new event.
    if (velocity <= 0.0f)
        releaseNote(key, channel, frame, time);
    else
        startNote(key, velocity, channel, frame);
}

void AM_VoiceCircuit::releaseNote(float key, int channel, int frame, int time)
{
    VoiceCircuitData* data = getVoiceCircuitData();
    int playing = 0;
    for (int i = 0; i < maxVoices; ++i) {
        const VoiceRecord& voice = data->records[i];
        if (isStartingOrPlaying(voice.state) && slotMatchesKey(voice, channel, key))
            ++playing;
    }
    // The voice count and the press count decide together. Two voices on the key with one press
    // left means one voice must go; one voice with one press left means the key is still held and
    // nothing is released.
    const int index = std::clamp(static_cast<int>(key), 0, kKeys - 1);
    const int pressed = channelState[channel].pressed[index];
    // Another press on the channel still holds the key.
    if (pressed > 0 && pressed >= playing)
        return;
    scanVoices();
    // In a monophonic mode another held key may take over. The replayed note then deals with the
    // sounding voice, so the normal release below must not run as well.
    if (isMonophonicMode() && returnToHeldNote(key, channel, time))
        return;
    const int slots = getNoteSlots().count;
    for (int u = 0; u < slots; ++u) {
        VoiceRecord* voice = slotVoice(u);
        // A voice already waiting to be stolen absorbs the release: clearing the velocity marks
        // its note as ended, and a playing voice on the same key keeps sounding. The zero also
        // stops findLegatoVoice from picking the voice up as a still-held note, unless
        // legatoContinue is already set.
        if (voice != nullptr && voice->state == VoiceState::StealPending && voice->entry().velocity != 0 &&
            slotMatchesKey(*voice, channel, key)) {
            voice->entry().velocity = 0;
            return;
        }
    }
    VoiceRecord* chosen = nullptr;
    for (int u = 0; u < slots; ++u) {
        VoiceRecord* voice = slotVoice(u);
        if (voice == nullptr || !isStartingOrPlaying(voice->state) || !slotMatchesKey(*voice, channel, key))
            continue;
        if (chosen == nullptr) {
            chosen = voice;
            continue;
        }
        // A Playing voice wins over a Starting one, and within the same state the lower serial
        // wins. Among Playing 12, Playing 9 and Starting 4 the choice is Playing 9.
        const bool playingFirst = voice->state == VoiceState::Playing && chosen->state != VoiceState::Playing;
        const bool sameClassOlder = voice->state == chosen->state && voice->serial < chosen->serial;
        if (playingFirst || sameClassOlder)
            chosen = voice;
    }
    if (chosen == nullptr)
        return;
    const int stack = getStackSize();
    for (int i = 0; i < stack && chosen->index + i < maxVoices; ++i) {
        VoiceRecord& voice = data->records[chosen->index + i];
        ++serialCounter;
        // A note that has not started yet keeps its Starting state and gets a delayed release, so
        // a very short note is not lost. The delay is the distance from start to release, but at
        // least 4: start 5 and release 20 give 15, while start 5 and release 6 give 4.
        if (voice.state == VoiceState::Starting) {
            voice.deferredRelease = 1;
            voice.deferredReleaseDelay = std::max(4, frame - std::max(0, voice.pendingFrame));
        } else {
            voice.state = VoiceState::ReleasePending;
            // The new serial orders slots by when they were released, which the oldest and newest
            // ReleasePending choices of later notes depend on.
            voice.serial = serialCounter;
            voice.entry().velocity = 0;
            voice.pendingFrame = frame;
            voice.deferredRelease = 0;
        }
    }
    scanVoices();
}

void AM_VoiceCircuit::startNote(float key, float velocity, int channel, int frame)
{
    VoiceCircuitData* data = getVoiceCircuitData();
    VoiceCircuitParams* params = getParams();
    const int mode = getPlayMode();
    const bool monophonic = isMonophonicMode();
    const int priority = configValue(3);
    const int continuousEnv = params != nullptr ? params->continuousEnv : 0;

    // With lowest or highest priority, a new key that loses to one still held starts nothing.
    // Under kLowest with 48 held, 52 is dropped here while 45 goes on; an equal key also goes on.
    // This has to come before any voice is made to yield.
    if ((mode == kMono || mode == kLegato) && (priority == kLowest || priority == kHighest)) {
        int count = 0;
        const NoteHistoryEntry* held = findPriorityNote(channel, &count);
        if (held != nullptr && (priority == kLowest ? held->key < key : held->key > key))
            return;
    }
    // Must run before a voice is picked: it turns the channel's voices into Free or StealPending,
    // which pickVoiceForNote prefers and findLegatoVoice searches.
    if (monophonic)
        yieldChannelVoices(channel, frame, mode, continuousEnv);
    float key1 = key;
    float key2 = key;
    // The voice plays the lowest or highest held key instead of the one just struck. If no range
    // is reported, the struck key stays. The struck key is still the one used for choosing voices
    // below.
    if (monophonic && (priority == kLowest || priority == kHighest)) {
        int low = 0;
        int high = 0;
        if (getHeldKeyRange(channel, &low, &high))
            key1 = key2 = static_cast<float>(priority == kLowest ? low : high);
    }
    // This call also refreshes the scan that the kPoly2 choice and findLegatoVoice read
    // afterwards, so it must stay ahead of them.
    VoiceRecord* chosen = pickVoiceForNote(static_cast<int>(key));
    if (mode == kPoly2) {
        // Reuse the most recently released slot even when free voices exist.
        const int reuse = scan.newest[stateIndex(VoiceState::ReleasePending)] >= 0
                              ? scan.newest[stateIndex(VoiceState::ReleasePending)]
                              : scan.newest[stateIndex(VoiceState::Released)];
        if (reuse >= 0)
            chosen = getVoice(reuse);
    }
    const int stack = getStackSize();
    // Clears a legato mark left from earlier use of the slot. If it stayed, yieldChannelVoices
    // would refuse to free this slot while it is Starting.
    if (chosen != nullptr && mode != kLegato && mode != kDuo) {
        for (int i = 0; i < stack && chosen->index + i < maxVoices; ++i)
            data->records[chosen->index + i].legatoContinue = 0;
    }
    if (monophonic) {
        // A voice that can carry on the channel's line replaces the general pick; null leaves that
        // pick in place.
        if (VoiceRecord* legato = findLegatoVoice(channel))
            chosen = legato;
    }
    if (chosen == nullptr)
        return;
    const int first = chosen->index;
    for (int i = 0; i < stack && first + i < maxVoices; ++i) {
        VoiceRecord& voice = data->records[first + i];
        ++serialCounter;
        voice.deferredRelease = 0;
        voice.wasFadingAtStart = voice.gate == 2 ? 1 : 0;
        voice.state = VoiceState::Starting;
        voice.serial = serialCounter;
        voice.pendingFrame = frame;
        // The new note goes into the entry alone. The voice's own channel and key1 are not touched
        // here and may still describe the previous note, which is why code handling Starting
        // voices looks at the entry's channel.
        voice.entry() = NoteEntry{channel, i, roundedKey(key1), roundedKey(key2), key1, key2,
                                  static_cast<int32_t>(velocity)};
    }
    // Runs after the start so that the new note is counted. Starting slots are the last to be
    // taken and the oldest goes first, so the note just started is the least likely victim.
    enforceVoiceLimit(static_cast<int>(key));
}

void AM_VoiceCircuit::yieldChannelVoices(int channel, int frame, int mode, int continuousEnv)
{
    VoiceCircuitData* data = getVoiceCircuitData();
    // A note of the channel that has not started yet gives way at once.
    for (int i = 0; i < maxVoices; ++i) {
        VoiceRecord& voice = data->records[i];
        if (voice.state == VoiceState::Starting && voice.entry().channel == channel && voice.legatoContinue == 0 &&
            continuousEnv == 0) {
            voice.state = VoiceState::Free;
            voice.gate = 0;
            voice.pendingFrame = kNoPendingEvent;
        }
    }
    // The channel's other voices are stolen at `frame` (silent ones freed).
    for (int i = 0; i < maxVoices; ++i) {
        VoiceRecord& voice = data->records[i];
        // Such a voice may still carry this channel in its own field while its entry holds a new
        // note of another channel. Without this test that other note would be stolen before it was
        // heard.
        const bool startingElsewhere = voice.state == VoiceState::Starting && voice.entry().channel != channel;
        if (voice.state == VoiceState::Free || startingElsewhere || voice.channel != channel)
            continue;
        if (voice.state == VoiceState::StealPending || voice.state == VoiceState::Stealing) {
            voice.pendingFrame = kNoPendingEvent;
            continue;
        }
        takeSerial(voice);
        // Legato and duo keep the mark, so that findLegatoVoice can recognise the voice later in
        // the same note start.
        if (mode != kLegato && mode != kDuo)
            voice.legatoContinue = 0;
        if (voice.gate == 0) {
            // Already silent: free at once. Giving it gate 1 would make a
            // note that reuses it wait for a fade-out of nothing.
            voice.state = VoiceState::Free;
            voice.pendingFrame = kNoPendingEvent;
            continue;
        }
        // StealPending together with gate 1 is what findLegatoVoice looks for, so a yielded voice
        // can be taken over by the new note instead of being replaced.
        voice.state = VoiceState::StealPending;
        voice.gate = 1;
        voice.pendingFrame = frame;
    }
}

// ---------------------------------------------------------------------------
// Voice statistics and choices

void AM_VoiceCircuit::scanVoices()
{
    // The statistics count slots, not single voices, while oldest and newest hold the index of a
    // slot's first voice, with -1 for none. They are a snapshot, so a state change needs a new
    // scan before they are read again.
    for (int s = 0; s < 8; ++s) {
        scan.count[s] = 0;
        scan.oldest[s] = -1;
        scan.newest[s] = -1;
    }
    VoiceCircuitData* data = getVoiceCircuitData();
    if (data == nullptr)
        return;
    const VoiceRecord* voices = data->records;
    auto older = [voices](int a, int b) { return voices[a].serial < voices[b].serial; };
    // The Doubled entry also receives candidates whose real state is Playing. Its count is not
    // raised for them, so test oldest for a non-negative index rather than the count.
    const int doubled = stateIndex(VoiceState::Doubled);
    const int slots = getNoteSlots().count;
    int bestCount = 0;
    for (int u = 0; u < slots; ++u) {
        const VoiceRecord* voice = slotVoice(u);
        if (voice == nullptr)
            break;
        const int s = stateIndex(voice->state);
        ++scan.count[s];
        if (scan.oldest[s] < 0 || older(voice->index, scan.oldest[s]))
            scan.oldest[s] = voice->index;
        if (scan.newest[s] < 0 || older(scan.newest[s], voice->index))
            scan.newest[s] = voice->index;
        if (voice->state != VoiceState::Playing)
            continue;
        // Later slots playing the same key on the same channel: the oldest of
        // the group is the Doubled candidate, the most doubled key first.
        // Only playing slots count: a free voice keeps its last key.
        int found = 0;
        int candidate = voice->index;
        for (int w = u + 1; w < slots; ++w) {
            const VoiceRecord* other = slotVoice(w);
            if (other == nullptr)
                break;
            if (other->state != VoiceState::Playing || other->channel != voice->channel ||
                other->key1 != voice->key1)
                continue;
            ++found;
            if (older(other->index, candidate))
                candidate = other->index;
            // If key 60 plays with serials 5, 8 and 11, found reaches 2 and the candidate is
            // serial 5; a key playing twice reaches only 1 and loses. On equal counts the older
            // candidate wins, and oldest is already set by then because bestCount is at least 1.
            if (found > bestCount || (found == bestCount && older(candidate, scan.oldest[doubled]))) {
                scan.oldest[doubled] = candidate;
                bestCount = found;
            }
        }
        // These candidates matter only until a doubled key turns up; the first pair found replaces
        // them, as its count exceeds 0.
        if (bestCount == 0 && voice->channel >= 0 && voice->channel < kChannels && voice->key1 >= 0 &&
            voice->key1 < kKeys) {
            // Held only by the pedal, or not at all.
            const ChannelState& state = channelState[voice->channel];
            // Equal counts cover both cases: 0 and 0 for a key not held, 2 and 2 when every press
            // is deferred. With 2 pressed and 1 deferred, a key is still down and the voice is no
            // candidate.
            if ((scan.oldest[doubled] < 0 || older(voice->index, scan.oldest[doubled])) &&
                state.deferred[voice->key1] == state.pressed[voice->key1])
                scan.oldest[doubled] = voice->index;
        }
    }
}

VoiceRecord* AM_VoiceCircuit::pickVoiceForNote(int key)
{
    scanVoices();
    // Goes from the least to the most noticeable loss and takes the oldest slot of the first state
    // that has one.
    for (VoiceState state : {VoiceState::Free, VoiceState::Stealing, VoiceState::StealPending, VoiceState::Released,
                             VoiceState::ReleasePending, VoiceState::Doubled}) {
        if (scan.oldest[stateIndex(state)] >= 0)
            return getVoice(scan.oldest[stateIndex(state)]);
    }
    // Reached when just Playing and Starting slots are left. Playing ones are given up first, so
    // that a note gets the chance to sound before it is replaced.
    const int crowded = findCrowdedKeyVoice(key);
    if (crowded >= 0)
        return getVoice(crowded);
    if (scan.oldest[stateIndex(VoiceState::Playing)] >= 0)
        return getVoice(scan.oldest[stateIndex(VoiceState::Playing)]);
    if (scan.oldest[stateIndex(VoiceState::Starting)] >= 0)
        return getVoice(scan.oldest[stateIndex(VoiceState::Starting)]);
    return nullptr;
}

int AM_VoiceCircuit::findCrowdedKeyVoice(int key)
{
    struct Group {
        int key;
        int count;
        int oldest;
    };
    // There is at most one group per slot, so the array suffices as long as the slot count does
    // not exceed kVoiceCapacity.
    Group groups[VoiceCircuitData::kVoiceCapacity];
    int groupCount = 0;
    const int slots = getNoteSlots().count;
    for (int u = 0; u < slots; ++u) {
        const VoiceRecord* voice = slotVoice(u);
        if (voice == nullptr)
            break;
        if (voice->state != VoiceState::Playing)
            continue;
        int g = 0;
        // Groups by key alone, so the same key on two channels forms one group, unlike the doubled
        // search in scanVoices.
        while (g < groupCount && groups[g].key != voice->key1)
            ++g;
        if (g == groupCount)
            groups[groupCount++] = Group{voice->key1, 0, voice->index};
        ++groups[g].count;
        if (voice->serial < getVoice(groups[g].oldest)->serial)
            groups[g].oldest = voice->index;
    }
    int best = -1;
    for (int g = 0; g < groupCount; ++g) {
        // The largest group wins, then the key nearest the new one. For key 64 with 60 and 67 each
        // playing twice, the distances are 4 and 3, so the older voice on 67 is returned.
        if (best < 0 || groups[g].count > groups[best].count ||
            (groups[g].count == groups[best].count &&
             std::abs(groups[g].key - key) < std::abs(groups[best].key - key)))
            best = g;
    }
    return best >= 0 ? groups[best].oldest : -1;
}

void AM_VoiceCircuit::enforceVoiceLimit(int key)
{
    const int allowed = getAllowedNoteSlots().count;
    if (allowed >= getNoteSlots().count)
        return;
    VoiceCircuitData* data = getVoiceCircuitData();
    scanVoices();
    // Each round turns one counted slot into StealPending or Free, so the
    // loop ends within the voice count; the bound only guards that.
    for (int round = 0; round <= maxVoices; ++round) {
        // Slots being stolen are left out because they are already on their way out. With 4
        // allowed and 3 Playing, 1 Released and 1 Starting, busy is 5 and the Released slot goes.
        const int busy = scan.count[stateIndex(VoiceState::Starting)] + scan.count[stateIndex(VoiceState::Playing)] +
                         scan.count[stateIndex(VoiceState::ReleasePending)] +
                         scan.count[stateIndex(VoiceState::Released)];
        if (busy <= allowed)
            break;
        int victim = scan.oldest[stateIndex(VoiceState::Released)];
        if (victim < 0)
            victim = scan.oldest[stateIndex(VoiceState::ReleasePending)];
        if (victim < 0)
            victim = scan.oldest[stateIndex(VoiceState::Doubled)];
        if (victim < 0 && scan.count[stateIndex(VoiceState::Playing)] > 0) {
            victim = findCrowdedKeyVoice(key);
            if (victim < 0)
                victim = scan.oldest[stateIndex(VoiceState::Playing)];
        }
        if (victim < 0)
            victim = scan.oldest[stateIndex(VoiceState::Starting)];
        if (victim < 0)
            break;
        const int stack = getStackSize();
        for (int i = 0; i < stack && victim + i < maxVoices; ++i) {
            VoiceRecord& voice = data->records[victim + i];
            takeSerial(voice);
            // A voice with a non-zero gate may still sound, so it waits as StealPending; a silent
            // one can be freed at once. Each voice of the stack is judged by its own gate.
            if (voice.gate != 0) {
                voice.state = VoiceState::StealPending;
            } else {
                voice.state = VoiceState::Free;
                voice.pendingFrame = kNoPendingEvent;
            }
        }
        // The next round takes both its count and its victim from the scan; without this refresh
        // it would pick the same slot again.
        scanVoices();
    }
}

VoiceRecord* AM_VoiceCircuit::findLegatoVoice(int channel)
{
    if (channel < 0 || channel >= kChannels)
        return nullptr;
    VoiceCircuitData* data = getVoiceCircuitData();
    const VoiceCircuitParams* params = getParams();
    ChannelState& state = channelState[channel];
    const int mode = getPlayMode();
    const int newestStealPending = scan.newest[stateIndex(VoiceState::StealPending)];
    if (mode == kLegato || mode == kDuo) {
        // Once a channel has a legato voice, that voice is reused whatever its state, without
        // another search.
        if (state.legatoVoice >= 0 && state.legatoVoice < maxVoices)
            return &data->records[state.legatoVoice];
        if (newestStealPending >= 0) {
            VoiceRecord& voice = data->records[newestStealPending];
            // Qualifies if already marked for legato, or if it belongs to this channel and its key
            // was still down when it yielded. A release that zeroed the velocity rules out the
            // second case, so the next note starts afresh.
            if (voice.legatoContinue != 0 || (voice.channel == channel && voice.keyDown != 0 && voice.gate == 1 &&
                                              voice.entry().velocity != 0)) {
                state.legatoVoice = newestStealPending;
                legatoChannels |= 1u << channel;
                const int stack = getStackSize();
                for (int i = 0; i < stack && newestStealPending + i < maxVoices; ++i)
                    data->records[newestStealPending + i].legatoContinue = 1;
                return &voice;
            }
        }
    }
    // With a continuous envelope the channel's newest yielded voice is preferred, then the newest
    // Free one, where the normal pick would take the oldest.
    if (params != nullptr && params->continuousEnv != 0) {
        if (newestStealPending >= 0 && data->records[newestStealPending].channel == channel)
            return &data->records[newestStealPending];
        const int newestFree = scan.newest[stateIndex(VoiceState::Free)];
        if (newestFree >= 0)
            return &data->records[newestFree];
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Note priority

NoteHistoryEntry* AM_VoiceCircuit::findPriorityNote(int channel, int* count)
{
    if (count != nullptr)
        *count = 0;
    const int priority = configValue(3);
    if ((priority != kLowest && priority != kHighest) || channel < 0 || channel >= kChannels)
        return nullptr;
    const ChannelState& state = channelState[channel];
    NoteHistoryEntry* best = nullptr;
    int sharing = 0;
    for (int step = 0; step < NoteHistory::kSize; ++step) {
        NoteHistoryEntry& entry = history.entries[(history.head - step) & kHistoryMask];
        if (entry.channel != channel || !(entry.velocity > 0.0f))
            continue;
        const int key = roundedKey(entry.key);
        // Entries whose key is out of range or no longer pressed are cleared during the search, so
        // calling this changes the history. The range test must come first, as -1 would index
        // outside pressed.
        if (key < 0 || state.pressed[key] == 0) {
            entry.velocity = 0.0f;
            continue;
        }
        // A better key restarts the sharing count at 1. With 60, 55 and 55 held under kLowest, the
        // result is 55 with a count of 2; the entry met first, walking back from the head, is the
        // one returned.
        if (best == nullptr || (priority == kHighest ? entry.key > best->key : entry.key < best->key)) {
            best = &entry;
            sharing = 1;
        } else if (entry.key == best->key) {
            ++sharing;
        }
    }
    if (count != nullptr)
        *count = sharing;
    return best;
}

bool AM_VoiceCircuit::returnToHeldNote(float key, int channel, int time)
{
    if (channel < 0 || channel >= kChannels)
        return false;
    const int released = static_cast<int>(key + 0.5f);
    const int slots = getNoteSlots().count;
    int noted1 = -1;
    int noted2 = -1;
    bool found = false;
    // Only the release of a key that a voice is using should bring back another note. Letting go
    // of a held but unheard key finds nothing here and returns false.
    for (int u = 0; u < slots && !found; ++u) {
        const VoiceRecord* voice = slotVoice(u);
        if (voice != nullptr && isStartingOrPlaying(voice->state) && voice->channel == channel &&
            (voice->key1 == released || voice->key2 == released)) {
            noted1 = voice->key1;
            noted2 = voice->key2;
            found = true;
        }
    }
    // For a Starting voice the key may exist only in its entry, so a second pass compares the
    // entry instead of the voice's own fields.
    for (int u = 0; u < slots && !found; ++u) {
        const VoiceRecord* voice = slotVoice(u);
        if (voice != nullptr && voice->state == VoiceState::Starting && voice->entry().channel == channel &&
            (voice->entry().key1 == released || voice->entry().key2 == released)) {
            noted1 = voice->entry().key1;
            noted2 = voice->entry().key2;
            found = true;
        }
    }
    if (!found)
        return false;
    auto replay = [&](NoteHistoryEntry& entry) {
        // Key and velocity are copied first, because the entry is handed over by pointer and
        // released before the values are used.
        const float heldKey = entry.key;
        const float heldVelocity = entry.velocity;
        releaseHistoryEntry(&entry);
        handleMidiEvent(AM_MidiEvent::kNote, channel, time, 0, heldKey, heldVelocity);
    };
    const int priority = configValue(3);
    if (priority == kLowest || priority == kHighest) {
        int count = 0;
        // findPriorityNote only answers keys still pressed (others it marks released).
        NoteHistoryEntry* held = findPriorityNote(channel, &count);
        if (held == nullptr)
            return false;
        replay(*held);
        return true;
    }
    const ChannelState& state = channelState[channel];
    for (int step = 0; step < NoteHistory::kSize; ++step) {
        NoteHistoryEntry& entry = history.entries[(history.head - step) & kHistoryMask];
        if (entry.channel != channel || !(entry.velocity > 0.0f))
            continue;
        const int heldKey = roundedKey(entry.key);
        // Skips the keys of the note being released. Holding 60, then 64, and releasing 64 passes
        // over 64 and replays 60.
        if (heldKey == noted1 || heldKey == noted2)
            continue;
        if (heldKey >= 0 && state.pressed[heldKey] > 0) {
            replay(entry);
            return true;
        }
        entry.velocity = 0.0f;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Releasing forgotten notes

void AM_VoiceCircuit::checkVoiceRelease(int voiceIndex)
{
    VoiceRecord* voice = getVoice(voiceIndex);
    if (voice == nullptr || !releaseDue(*voice))
        return;
    if (isPolyphonicMode() || isMonophonicMode()) {
        takeSerial(*voice);
        // A note that has not started is released 4 frames after its start, the same minimum that
        // releaseNote uses, instead of being cut off before it sounds.
        if (voice->state == VoiceState::Starting) {
            voice->deferredRelease = 1;
            voice->deferredReleaseDelay = 4;
        } else {
            voice->state = VoiceState::ReleasePending;
            voice->pendingFrame = 0;
            voice->entry().velocity = 0;
        }
        return;
    }
    // Outside the polyphonic and monophonic modes the fade is set up directly on the voice, and
    // this branch leaves its state and pending frame as they are.
    voice->fadeStep = 1.0f / 448.0f;
    voice->fadeFrames = 111;
    putVoiceEvent(*voice, kReleaseFade, voice->velocity, static_cast<float>(voice->key1), renderEngine);
    voice->keyDown = 0;
    voice->framesSinceRelease = 1;
}
