// AM_VoiceCircuit: MIDI events, the note history, the per-channel state and
// the arpeggiator note list.

#include "AudioModulesFrame/AM_VoiceCircuit.h"

#include "AudioModulesFrame/AM_MidiEvent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Works as a ring mask only while kSize is a power of two. Stepping back from slot 0 then wraps to
// the last slot: with 16 slots, -1 & 15 is 15.
constexpr int kHistoryMask = NoteHistory::kSize - 1;

// floor(key + 0.5) as a table index, or -1 outside 0..127 (NaN included).
int keyIndex(float key)
{
    const float rounded = std::floor(key + 0.5f);
    // Written as a negated range test because NaN fails both comparisons. A key of 59.5 gives 60,
    // and 127.5 rounds to 128 and gives -1.
    if (!(rounded >= 0.0f && rounded <= 127.0f))
        return -1;
    return static_cast<int>(rounded);
}

// A velocity or other real truncated to an int without undefined conversions.
int truncatedInt(float value)
{
    if (!std::isfinite(value))
        return 0;
    // The clamp comes before the cast, as converting a float outside the int range is undefined.
    // The fraction is cut off, so a velocity of 0.7 becomes 0 and handleNote treats it as a
    // release.
    return static_cast<int>(std::clamp(value, -32768.0f, 32767.0f));
}

template <typename T>
void countUp(T& counter, T limit)
{
    // The counter stays at its limit instead of wrapping: a uint8_t going from 255 to 0 would make
    // a held key look released.
    if (counter < limit)
        ++counter;
}

} // namespace

// ---------------------------------------------------------------------------
// Events

void AM_VoiceCircuit::handleMidiEvent(int type, int channel, int time, int tag, float value1, float value2)
{
    // Host events are outside input: every per-channel table has 16 entries.
    if (channel < 0 || channel >= kChannels)
        return;
    // Only the outermost event applies a pending configuration. handleAllNotesOff sends a sustain
    // event back through here while it still uses its data pointer, and must not have the setup
    // changed under it.
    if (entryDepth == 0)
        applyPendingConfiguration();
    ++entryDepth;
    ChannelState& state = channelState[channel];
    switch (type) {
    case AM_MidiEvent::kNote:
        handleNote(channel, time, tag, value1, value2);
        break;
    case AM_MidiEvent::kPitchWheel:
        state.controllers[1] = value2;
        pitchWheelMeter = 100.0f * value2;
        break;
    case AM_MidiEvent::kModWheel:
        state.controllers[0] = value2;
        modWheelMeter = 100.0f * value2;
        break;
    case AM_MidiEvent::kPolyPressure:
        if (VoiceCircuitData* data = getVoiceCircuitData()) {
            data->lastPolyPressure = value2;
            // A negative key means the pressure applies to all keys. Otherwise the key is
            // truncated and capped, so 60.7 gives 60 and 200 gives 127. Each value is stored
            // twice, once for the whole circuit and once for the channel.
            if (value1 >= 0.0f) {
                const int key = static_cast<int>(std::min(value1, 127.0f));
                data->polyPressure[key] = value2;
                state.polyPressure[key] = value2;
            } else {
                std::fill(std::begin(data->polyPressure), std::end(data->polyPressure), value2);
                std::fill(std::begin(state.polyPressure), std::end(state.polyPressure), value2);
            }
        }
        break;
    case AM_MidiEvent::kAllNotesOff:
        handleAllNotesOff(channel, time, tag);
        break;
    case AM_MidiEvent::kSustain:
        handleSustain(channel, time, tag, value2);
        break;
    case AM_MidiEvent::kBreath:
        state.controllers[2] = value2;
        break;
    case AM_MidiEvent::kExpression:
        state.controllers[3] = value2;
        break;
    default:
        break;
    }
    // Every case must end in break, not return, or the depth stays raised and later events no
    // longer apply a pending configuration.
    --entryDepth;
}

void AM_VoiceCircuit::handleNote(int channel, int time, int tag, float value1, float value2)
{
    // The rounded key serves the tables and the arpeggiator. The history and playNote get value1
    // unrounded.
    const int key = keyIndex(value1);
    // Keys outside 0..127 would index the per-key tables: dropped. Key 0 is
    // never played (the note handling has always ended there).
    if (key <= 0)
        return;
    const int velocity = truncatedInt(value2);
    ChannelState& state = channelState[channel];
    const int mode = getPlayMode();
    const bool monoOrLegato = mode == kMono || mode == kLegato;
    if (velocity <= 0) {
        // With the pedal down a release may only be counted in deferred. Returning before
        // registerNoteOff leaves the key's pressed count and history entry as they are, so it
        // still reads as held.
        if (state.sustain != 0) {
            if (!monoOrLegato) {
                countUp<int16_t>(state.deferred[key], INT16_MAX);
                return;
            }
            // The released key is still in this sum, since registerNoteOff has not run yet. A sum
            // of 1 means it is the only key; with 2 or more the release goes through now, pedal or
            // not.
            int held = 0;
            for (int k = 0; k < kKeys; ++k)
                held += state.pressed[k];
            // Only the sounding key is held: the pedal keeps it.
            if (held < 2) {
                countUp<int16_t>(state.deferred[key], INT16_MAX);
                return;
            }
        }
        registerNoteOff(value1, channel);
    } else {
        registerNoteOn(value1, static_cast<float>(velocity), channel);
    }
    // Must follow the register calls, which change the counts that the bits are built from.
    updateKeyPressedBits();
    if (mode == kArpeggiator)
        handleArpNote(key, velocity, time);
    else
        playNote(value1, static_cast<float>(velocity), channel, time, tag);
    // In the mono and legato modes a new note ends the pedal's hold on earlier keys. Their
    // releases come after playNote, so the new note is already in place when the old ones are let
    // go.
    if (velocity > 0 && monoOrLegato && state.sustain != 0)
        replayDeferred(channel, time, tag);
    compactNoteHistory();
}

void AM_VoiceCircuit::replayDeferred(int channel, int time, int tag)
{
    ChannelState& state = channelState[channel];
    for (int key = 0; key < kKeys; ++key) {
        const int count = state.deferred[key];
        // Cleared before the calls, so a release that gets deferred again while they run is kept
        // for the next replay.
        state.deferred[key] = 0;
        for (int i = 0; i < count; ++i)
            noteOff(channel, time, tag, key);
    }
}

void AM_VoiceCircuit::handleSustain(int channel, int time, int tag, float value2)
{
    // The pedal is down from 64 upwards: 63.9 counts as up, and so does NaN.
    const bool on = value2 >= 64.0f;
    arpNotes.pedal = on ? 1 : 2;
    if (VoiceCircuitData* data = getVoiceCircuitData())
        data->sustainState = on ? 1 : 0;
    ChannelState& state = channelState[channel];
    if (on) {
        state.sustain = 1;
        return;
    }
    // The pedal must read as up before the replay, because handleNote defers a release that
    // arrives while sustain is set.
    state.sustain = 0;
    replayDeferred(channel, time, tag);
}

void AM_VoiceCircuit::handleAllNotesOff(int channel, int time, int tag)
{
    VoiceCircuitData* data = getVoiceCircuitData();
    if (data == nullptr)
        return;
    // Collected first: the note-offs below change the voices and the history.
    int keys[VoiceCircuitData::kVoiceCapacity * 4 + NoteHistory::kSize];
    int count = 0;
    // Each voice adds at most four keys and each history entry one, which is the room keys has,
    // provided maxVoices does not exceed kVoiceCapacity.
    for (int i = 0; i < maxVoices; ++i) {
        const VoiceRecord& voice = data->records[i];
        const NoteEntry& entry = voice.entry();
        if (entry.channel != channel)
            continue;
        const bool sounding = voice.keyDown != 0 && voice.gate == 1 && entry.velocity != 0;
        if (sounding) {
            keys[count++] = voice.key1;
            if (voice.key2 != voice.key1)
                keys[count++] = voice.key2;
        }
        // A starting voice adds only the keys of its note entry. A sounding voice adds these
        // besides its own pair, so the same key can be listed more than once.
        if (voice.state == VoiceState::Starting || sounding) {
            keys[count++] = entry.key1;
            if (entry.key2 != entry.key1)
                keys[count++] = entry.key2;
        }
    }
    for (const NoteHistoryEntry& entry : history.entries) {
        if (entry.channel == channel && entry.velocity > 0.0f)
            keys[count++] = keyIndex(entry.key);
    }
    for (int i = 0; i < count; ++i) {
        // Skips -1 from keyIndex and key 0, which handleNote never plays.
        if (keys[i] > 0)
            noteOff(channel, time, tag, keys[i]);
    }
    // Copied first because the calls below can lower the live counts. If each call took one off, a
    // loop reading the live value would stop after 2 of 4 note-offs.
    int16_t playerCounts[kKeys];
    std::memcpy(playerCounts, arpNotes.playerCounts, sizeof(playerCounts));
    // A value of 0 reads as pedal up, so this also replays the releases the pedal had deferred on
    // this channel.
    handleMidiEvent(AM_MidiEvent::kSustain, channel, time, tag, 0.0f, 0.0f);
    for (int key = 0; key < kKeys; ++key) {
        for (int i = 0; i < playerCounts[key]; ++i)
            noteOff(channel, time, tag, key);
    }
    data->sustainState = 0;
    std::memset(data->pressedCounts, 0, sizeof(data->pressedCounts));
    for (ChannelState& state : channelState)
        std::memset(state.pressed, 0, sizeof(state.pressed));
}

void AM_VoiceCircuit::handleArpNote(int key, int velocity, int time)
{
    arpNotes.lastNoteTime = time;
    arpNotes.busy = 1;
    // The list keeps its times with timeOffset added, and its comparisons with queued nodes rely
    // on that. lastNoteTime holds the event's own time.
    const int listTime = arpNotes.timeOffset + time;
    if (velocity > 0)
        arpNotes.noteOn(key, velocity, listTime);
    else
        arpNotes.noteOff(key, listTime);
    arpNotes.busy = 0;
}

// ---------------------------------------------------------------------------
// Note bookkeeping

void AM_VoiceCircuit::registerNoteOn(float key, float velocity, int channel)
{
    const int index = keyIndex(key);
    VoiceCircuitData* data = getVoiceCircuitData();
    if (index < 0 || channel < 0 || channel >= kChannels)
        return;
    // The head moves before the write, so it points at the newest entry, and a full ring
    // overwrites its oldest.
    history.head = (history.head + 1) & kHistoryMask;
    history.entries[history.head] = NoteHistoryEntry{channel, key, velocity};
    if (data != nullptr)
        countUp<uint8_t>(data->pressedCounts[index], UINT8_MAX);
    countUp<int16_t>(channelState[channel].pressed[index], INT16_MAX);
}

void AM_VoiceCircuit::registerNoteOff(float key, int channel)
{
    const int index = keyIndex(key);
    VoiceCircuitData* data = getVoiceCircuitData();
    if (index < 0 || channel < 0 || channel >= kChannels)
        return;
    int16_t& pressed = channelState[channel].pressed[index];
    const int before = pressed;
    if (pressed > 0)
        --pressed;
    // The history entry is released only with the last press: going from 2 presses to 1 leaves it
    // held. The search runs from the newest entry back and ends at the first match, so older
    // entries for the same key stay as they are. The match uses the unrounded key.
    if (before <= 1) {
        for (int step = 0; step < NoteHistory::kSize; ++step) {
            NoteHistoryEntry& entry = history.entries[(history.head - step) & kHistoryMask];
            if (entry.key == key && entry.channel == channel && entry.velocity > 0.0f) {
                entry.velocity = 0.0f;
                break;
            }
        }
    }
    // This count spans all channels. The test for zero keeps the unsigned value from wrapping to
    // 255.
    if (data != nullptr && data->pressedCounts[index] > 0)
        --data->pressedCounts[index];
}

void AM_VoiceCircuit::releaseHistoryEntry(NoteHistoryEntry* entry)
{
    if (entry == nullptr)
        return;
    // Zero velocity marks an entry as released. Key and channel stay in it, and the lines below
    // use them to lower the counts.
    entry->velocity = 0.0f;
    const int index = keyIndex(entry->key);
    if (index < 0)
        return;
    VoiceCircuitData* data = getVoiceCircuitData();
    if (data != nullptr && data->pressedCounts[index] > 0)
        --data->pressedCounts[index];
    if (entry->channel >= 0 && entry->channel < kChannels && channelState[entry->channel].pressed[index] > 0)
        --channelState[entry->channel].pressed[index];
}

void AM_VoiceCircuit::compactNoteHistory()
{
    // Moves at most one entry per call: the newest held note lying behind a released one goes into
    // the newest released slot. From newest to oldest, velocities 0, 0, 90, 70 become 90, 0, 0,
    // 70. Held notes keep their relative order.
    int newestReleased = -1;
    for (int step = 0; step < NoteHistory::kSize; ++step) {
        const int index = (history.head - step) & kHistoryMask;
        NoteHistoryEntry& entry = history.entries[index];
        if (!(entry.velocity > 0.0f)) {
            if (newestReleased < 0)
                newestReleased = index;
        } else if (newestReleased >= 0) {
            history.entries[newestReleased] = entry;
            entry.velocity = 0.0f;
            return;
        }
    }
}

void AM_VoiceCircuit::updateKeyPressedBits()
{
    VoiceCircuitData* data = getVoiceCircuitData();
    VoiceCircuitParams* params = getParams();
    if (data == nullptr || params == nullptr)
        return;
    for (int key = 0; key < kKeys; ++key) {
        // One bit per key, eight keys to a byte: key 60 is bit 4 of byte 7. Other bits in the byte
        // are left alone.
        const auto bit = static_cast<uint8_t>(1u << (key % 8));
        if (data->pressedCounts[key] != 0)
            params->keyPressed[key / 8] |= bit;
        else
            params->keyPressed[key / 8] &= static_cast<uint8_t>(~bit);
    }
}

bool AM_VoiceCircuit::getHeldKeyRange(int channel, int* low, int* high)
{
    // With no key held these start values are written out, giving a low above the high, so callers
    // must check the return value before using the range.
    int lowest = kKeys;
    int highest = 0;
    bool found = false;
    for (const NoteHistoryEntry& entry : history.entries) {
        const int key = keyIndex(entry.key);
        if (entry.channel != channel || !(entry.velocity > 0.0f) || key < 0)
            continue;
        lowest = std::min(lowest, key);
        highest = std::max(highest, key);
        found = true;
    }
    if (low != nullptr)
        *low = lowest;
    if (high != nullptr)
        *high = highest;
    return found;
}

// Reads the press counters instead of the history, so it also finds keys whose history entries
// have been overwritten. A channel outside the table gives the same result as no keys.
bool AM_VoiceCircuit::getPressedKeyRange(int channel, int* low, int* high)
{
    int lowest = kKeys;
    int highest = 0;
    bool found = false;
    if (channel >= 0 && channel < kChannels) {
        for (int key = 0; key < kKeys; ++key) {
            if (channelState[channel].pressed[key] == 0)
                continue;
            lowest = std::min(lowest, key);
            highest = std::max(highest, key);
            found = true;
        }
    }
    if (low != nullptr)
        *low = lowest;
    if (high != nullptr)
        *high = highest;
    return found;
}

// ---------------------------------------------------------------------------
// Arpeggiator note list

namespace {

// A key of -1 marks the node as free. The links are left alone, so an emptied node keeps its place
// in its list.
void emptyNode(ArpNoteList::Node& node)
{
    node.key = -1;
    node.velocity = 0;
    node.time = -1;
    node.voice = -1;
}

template <int N>
void relink(ArpNoteList::Node (&pool)[N], int& head, int& tail)
{
    // Chains the pool in index order, with -1 ending the list in both directions.
    for (int i = 0; i < N; ++i) {
        emptyNode(pool[i]);
        pool[i].previous = static_cast<int16_t>(i - 1);
        pool[i].next = static_cast<int16_t>(i + 1 < N ? i + 1 : -1);
    }
    head = 0;
    tail = N - 1;
}

} // namespace

ArpNoteList::ArpNoteList()
{
    reset();
}

// Rebuilds both lists with empty nodes; the per-key counts and the pedal state are not touched.
void ArpNoteList::reset()
{
    relink(notes, noteHead, noteTail);
    relink(queue, queueHead, queueTail);
    busy = 0;
}

void ArpNoteList::freeChain(int node)
{
    if (node < 0 || node >= kNoteNodes)
        return;
    // Empties nodes from the tail back to the given one, which is itself kept. In the order 4, 2,
    // 7 with node 4 given, 7 and 2 are emptied. The step limit ends the walk even if the links
    // form a loop.
    int steps = 0;
    for (int n = noteTail; n >= 0 && n != node && steps < kNoteNodes; n = notes[n].previous, ++steps)
        emptyNode(notes[n]);
}

int ArpNoteList::findFreeQueueNode()
{
    int free = -1;
    // Runs to the end without stopping at the first free node, so that every played node is
    // reclaimed in one pass. The result is the highest free index, or -1 when the queue is full.
    for (int i = 0; i < kQueueNodes; ++i) {
        // A node its player marked with voice 0 has been played.
        if (queue[i].voice == 0)
            emptyNode(queue[i]);
        if (queue[i].key == -1)
            free = i;
    }
    return free;
}

void ArpNoteList::moveToHead(int node)
{
    if (node == noteHead)
        return;
    Node& moved = notes[node];
    if (moved.previous >= 0)
        notes[moved.previous].next = moved.next;
    if (moved.next >= 0)
        notes[moved.next].previous = moved.previous;
    // The tail must be updated before moved.previous is overwritten. Moving 7 to the front of 4,
    // 2, 7 makes 2 the tail and gives 7, 4, 2.
    if (node == noteTail)
        noteTail = moved.previous;
    moved.previous = -1;
    moved.next = static_cast<int16_t>(noteHead);
    notes[noteHead].previous = static_cast<int16_t>(node);
    noteHead = node;
}

void ArpNoteList::noteOn(int key, int velocity, int eventTime)
{
    if (key < 0 || key >= 128)
        return;
    countUp<int16_t>(noteOnCounts[key], INT16_MAX);
    const int free = findFreeQueueNode();
    // The node is refilled with its own links so that the queue stays chained. With no free node
    // the note is not queued.
    if (free >= 0)
        queue[free] = Node{key, velocity, eventTime, -1, queue[free].next, queue[free].previous};
}

void ArpNoteList::noteOff(int key, int eventTime)
{
    if (key < 0 || key >= 128)
        return;
    // Called before the counting below because it also empties played nodes, which would otherwise
    // count as pending notes.
    const int free = findFreeQueueNode();
    if (noteOnCounts[key] > 0)
        --noteOnCounts[key];
    int inSet = 0;
    int unvoiced = -1;
    int steps = 0;
    // Counts this key's notes in the set and remembers the one nearest the head that has no voice
    // yet.
    for (int n = noteHead; n >= 0 && steps < kNoteNodes; n = notes[n].next, ++steps) {
        if (notes[n].key != key)
            continue;
        ++inSet;
        if (unvoiced < 0 && notes[n].voice == -1)
            unvoiced = n;
    }
    int ons = 0;
    int offs = 0;
    int latestOn = -1;
    for (int i = 0; i < kQueueNodes; ++i) {
        const Node& node = queue[i];
        // Nodes timed after this event are left out, so a later press of the same key is not
        // matched with this release.
        if (node.key != key || node.time > eventTime)
            continue;
        if (node.velocity != 0) {
            ++ons;
            // On equal times the higher index wins.
            if (latestOn < 0 || node.time >= queue[latestOn].time)
                latestOn = i;
        } else {
            ++offs;
        }
    }
    // With a press queued at 1000 and a release at 1050, the note-off is queued for 1128.
    int time = eventTime;
    // A note-off shortly after its queued note-on is moved so the note lasts 128 ticks.
    if (latestOn >= 0 && time < queue[latestOn].time + 128)
        time = queue[latestOn].time + 128;
    // A note in the set without a voice can go at once, with no note-off queued. Its emptied node
    // moves to the head of the list.
    if (unvoiced >= 0) {
        emptyNode(notes[unvoiced]);
        moveToHead(unvoiced);
        if (playerCounts[key] > 0)
            --playerCounts[key];
        return;
    }
    // Each note-off needs a note to end. With one note in the set and one note-off already queued,
    // 2 > 1 drops this one; with another note-on queued, 2 > 2 fails and it is kept.
    if (inSet + ons + offs == 0 || offs + 1 > inSet + ons)
        return;
    if (free >= 0) {
        queue[free] = Node{key, 0, time, -1, queue[free].next, queue[free].previous};
    } else if (latestOn >= 0) {
        // With the queue full, the key's latest queued note-on is removed, so press and release
        // cancel out.
        emptyNode(queue[latestOn]);
    } else {
        // With the queue full and no note-on of this key to cancel, the first queued note-on of
        // another key is turned into this note-off. If the queue holds only note-offs, nothing is
        // stored.
        for (Node& node : queue) {
            if (node.velocity != 0) {
                node.key = key;
                node.velocity = 0;
                node.time = time;
                break;
            }
        }
    }
}
