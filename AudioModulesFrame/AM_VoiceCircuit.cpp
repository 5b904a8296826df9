// AM_VoiceCircuit: construction, configuration, layout, reset, messages,
// gates, views and the pitch of a key.

#include "AudioModulesFrame/AM_VoiceCircuit.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Per-voice pitch offsets (semitones) of the Drift setting, voices 0..15.
constexpr float kDriftSemitones[VoiceCircuitData::kVoiceCapacity] = {
    0.0f,   0.01f,  -0.01f,   0.03f,   -0.032f, 0.024f,  -0.022f, 0.008f,
    -0.006f, 0.02f, 0.012f, -0.012f, 0.032f, -0.0322f, 0.0242f, -0.0222f,
};

// One row of the table that describeModSource copies out for a modulation output: the label to
// show and the kind bits that go with it.
struct OutputName {
    const char* name;
    uint32_t kind;
};
// The position in this table is the output index, so reordering rows would change which name and
// kind an index reports.
constexpr OutputName kOutputNames[AM_VoiceCircuit::kFullOutputs] = {
    {"Gate", 0x410002},  {"Velocity", 0x30000}, {"Pressure", 0x40002}, {"KeyFollow", 0x20001},
    {"KeyFollow2", 0x1}, {"Alternate", 0x1},    {"Random", 0xa0002},   {"StackVoice", 0x1},
};
// Index 4 is also the "KeyFollow2" row of the table; describeModSource lets "Constant" take its
// place once constantOutput is set.
constexpr int kConstantOutput = 4;

// Pitch class 0 to 11, also for negative keys: -1 gives floor(-0.083) = -1, so -1 + 12 = 11. The %
// operator would give -1 here, and pitchOfKey uses the result as a shift count, which must not be
// negative.
int floorMod12(int key)
{
    return key - 12 * static_cast<int>(std::floor(static_cast<float>(key) / 12.0f));
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and configuration

AM_VoiceCircuit::AM_VoiceCircuit(AM_AudioOwner* circuitOwner, const char* name)
    : AM_CircuitObject(circuitOwner, name, kMemberChannels)
{
    // These are the counts before any variant is chosen. setupVoices, useReducedParameterSet(true)
    // and useMinimalParameterSet each overwrite them with absolute values, so the last one called
    // decides the layout.
    setVoiceCount(maxVoices);
    setParameterCount(kFullParameters);
    setModOutputCount(kFullOutputs + 1);
    setModBufferCount(kFullOutputs + 1);
    addFlags(AM_AudioFlagContainer | AM_AudioFlagMidiChain | AM_AudioFlagGateChain);
    modeDefinition = tableRow(kMode);
    for (ChannelState& channel : channelState) {
        channel.lastPitch[0] = channel.lastPitch[1] = 60.0f;
        channel.legatoVoice = -1;
    }
}

AM_VoiceCircuit::~AM_VoiceCircuit() = default;

// Selects the full set. ownParameterCount is stored as well as added in, because add() later
// recomputes the total from it when a member changes the circuit's own share.
void AM_VoiceCircuit::setupVoices()
{
    ownParameterCount = kFullParameters;
    setParameterCount(getCircuitParameterCount() + ownParameterCount);
    setModOutputCount(kFullOutputs);
    setModBufferCount(kFullOutputs);
    addFlags(AM_AudioFlagContainer | AM_AudioFlagMidiChain);
}

// With false, only the label and kind of output 4 change and the counts stay as they are. With
// true, the parameters shrink to the reduced set and five outputs remain, 0 to 4, so the constant
// one is the last.
void AM_VoiceCircuit::useReducedParameterSet(bool full)
{
    constantOutput = true;
    if (!full)
        return;
    ownParameterCount = kReducedParameters;
    setParameterCount(getCircuitParameterCount() + ownParameterCount);
    setModOutputCount(5);
    setModBufferCount(5);
    addFlags(AM_AudioFlagContainer | AM_AudioFlagMidiChain);
}

// Takes the same number of own parameters as the reduced set but declares four outputs, 0 to 3,
// which leaves index 4 outside the declared range.
void AM_VoiceCircuit::useMinimalParameterSet()
{
    reducedSet = true;
    ownParameterCount = kReducedParameters;
    setParameterCount(getCircuitParameterCount() + ownParameterCount);
    setModOutputCount(4);
    setModBufferCount(4);
    addFlags(AM_AudioFlagContainer | AM_AudioFlagMidiChain);
}

// The value is kept in the object too, because initData zeroes the parameter block and then
// restores continuousEnv from this copy. Before the block exists, only the copy is set.
void AM_VoiceCircuit::setContinuousEnvelopes(int value)
{
    continuousEnvDefault = value;
    if (VoiceCircuitParams* params = getParams())
        params->continuousEnv = value;
}

void AM_VoiceCircuit::setVoiceCountTable(bool on)
{
    voiceCountTable = on;
}

// Pointer and count are kept consistent: a null array or a count of 0 or below ends as null with
// 0. The names are not copied, so the array must outlive its use here.
void AM_VoiceCircuit::setPlayModeNames(const FixedString32* names, int count)
{
    playModeNames = count > 0 ? names : nullptr;
    playModeNameCount = names != nullptr ? std::max(count, 0) : 0;
}

// Follows the same null and count rule as the play mode names, and the table is likewise not
// copied. The parameter block receives the new table only at the next initData or resetState, not
// here.
void AM_VoiceCircuit::setGlideSpreadTable(const float* table, int count)
{
    glideSpreadTable = count > 0 ? table : nullptr;
    glideSpreadCount = table != nullptr ? std::max(count, 0) : 0;
}

bool AM_VoiceCircuit::add(AM_AudioObject* child)
{
    if (child == nullptr)
        return false;
    // Checked before the base class sees the child, so a member that needs too many channels never
    // enters the chain.
    if (child->getChannelCount() > kMemberChannels) {
        std::printf("CIRCUIT ERROR: AudioObject %s needs more Channels than available!\n", child->getName());
        return false;
    }
    if (!AM_CircuitObject::add(child))
        return false;
    // Active switches of members add base parameters before the own ones.
    setParameterCount(getCircuitParameterCount() + ownParameterCount);
    return true;
}

// ---------------------------------------------------------------------------
// Layout

int AM_VoiceCircuit::getVoiceDataSize()
{
    return kVoiceBlockBytes + static_cast<int>(sizeof(VoiceCircuitData));
}

int AM_VoiceCircuit::getDataSize()
{
    return baseDataSize() + static_cast<int>(sizeof(VoiceCircuitParams));
}

// The limit is the capacity of the record array, not maxVoices, so an index between the two still
// yields a record. Null comes back for an index outside the array and while there is no voice
// data.
VoiceRecord* AM_VoiceCircuit::getVoice(int index) const
{
    VoiceCircuitData* data = getVoiceCircuitData();
    if (data == nullptr || index < 0 || index >= VoiceCircuitData::kVoiceCapacity)
        return nullptr;
    return &data->records[index];
}

// The order matters: the base class goes first, then the parameter block is zeroed, then defaults
// are written, and last the fields that come from this object. Anything written to the block
// before the memset would be lost.
void AM_VoiceCircuit::initData(EngineData* engineData)
{
    AM_CircuitObject::initData(engineData);
    clearVoiceData();
    // The chain's entries are laid out anew: no plan of the old ones stands.
    chainStepCount = 0;
    VoiceCircuitParams* params = getParams();
    if (params != nullptr) {
        std::memset(static_cast<void*>(params), 0, sizeof(VoiceCircuitParams));
        // Defaults until the parameter manager writes its values.
        for (int j = 0; j < kFullParameters; ++j) {
            // Parameters beyond the chosen set have no entry in the circuit's list, so their
            // definition comes from the static table. Where a value pointer exists for them, they
            // too start at their default instead of zero.
            const ParamDef* def = j < ownParameterCount ? getParameterInfo(ownParameterBase() + j) : &tableRow(j);
            void* value = getParameterValuePointer(ownParameterBase() + j);
            if (def == nullptr || value == nullptr)
                continue;
            if (def->kind() == AM_ParamTypeInteger)
                *static_cast<int32_t*>(value) = static_cast<int32_t>(def->defaultValue);
            else if (def->kind() == AM_ParamTypeReal)
                *static_cast<float*>(value) = def->defaultValue;
        }
        // An identity table: key 60 maps to pitch 60.0, so tuning mode 1 sounds like the untuned
        // mode until other values are written.
        for (int k = 0; k < kKeys; ++k)
            params->tuningTable[k] = static_cast<float>(k);
        arpNotes.capacity = std::min(maxVoices, ArpNoteList::kMaxCapacity);
        arpNotes.modeFlag = 0;
        arpNotes.reset();
        params->arpNotes = &arpNotes;
        params->firstOutput = firstModBuffer;
        params->voiceCount = maxVoices;
        AM_AudioObject* member = getFirstAudioChild();
        // Taken from the first member only; a circuit without members gets 0.
        params->replicationStride = member != nullptr ? member->getReplicationStride() : 0;
        params->continuousEnv = continuousEnvDefault;
        params->glideSpread = glideSpreadTable;
        params->glideSpreadCount = glideSpreadCount;
        // Read after the defaults are in place, so the pending request carries the default voices,
        // stack, mode and priority and not the zeros of the memset.
        requested[0] = params->voices;
        requested[1] = params->voiceStack;
        requested[2] = params->mode;
        requested[3] = params->notePriority;
        requestPending = true;
    }
}

// Zero is not the idle state of a voice, so the fields with another resting value are set again
// after the memset. The loop runs over the full capacity rather than maxVoices, so getVoice cannot
// hand out a record with a wrong index.
void AM_VoiceCircuit::clearVoiceData()
{
    VoiceCircuitData* data = getVoiceCircuitData();
    if (data == nullptr)
        return;
    std::memset(static_cast<void*>(data), 0, sizeof(VoiceCircuitData));
    // This pointer refers into the same block and was just zeroed, so it has to be set again after
    // each clear.
    data->voices = data->records;
    data->alternateSign = 1.0f;
    for (int i = 0; i < VoiceCircuitData::kVoiceCapacity; ++i) {
        VoiceRecord& voice = data->records[i];
        voice.index = i;
        voice.state = VoiceState::Free;
        voice.previousState = VoiceState::Free;
        voice.pendingFrame = kNoPendingEvent;
        voice.key1 = voice.key2 = 69;
        voice.pitch1 = voice.pitch2 = 69.0f;
    }
}

void AM_VoiceCircuit::clearRunningState()
{
    // Voices, held keys, controllers, glide starts and the note history as a
    // fresh instance has them; the configuration in force stays.
    AM_CircuitObject::clearRunningState();
    clearVoiceData();
    // The wheels and the pedal are the host's, as its parameters are: a wake
    // from sleep keeps them, so the next note hears them as it would have.
    const bool keepControls = owner != nullptr && owner->isWakingFromSleep();
    for (ChannelState& state : channelState) {
        // Copied aside first, since the assignment of a fresh ChannelState below wipes the whole
        // channel, pedal and controllers included.
        const uint8_t sustain = state.sustain;
        float controllers[4];
        std::copy(std::begin(state.controllers), std::end(state.controllers), controllers);
        state = ChannelState{};
        legatoChannels = kAllChannels;
        if (keepControls) {
            state.sustain = sustain;
            std::copy(std::begin(controllers), std::end(controllers), state.controllers);
        }
    }
    history = NoteHistory{};
    serialCounter = 0;
    scan = ScanStats{};
    arpNotes.reset();
    // The wheels held outside the channel states follow the same rule as the controllers above:
    // cleared on an ordinary clear, kept on a wake from sleep.
    if (!keepControls) {
        internalModWheel = 0.0f;
        modWheelMeter = 0.0f;
        internalPitchWheel = 0.0f;
        pitchWheelMeter = 0.0f;
    } else {
        // Voices, stack, mode and priority changed while asleep: the note that
        // wakes the instance is allocated as they now stand.
        applyPendingConfiguration();
    }
}

// Tells whether anything would still be heard or is about to start. A voice that is silent now but
// has a gate, a held key or a pending event counts, and so do keys held in the arpeggiator and its
// queued notes that are tied to a voice. Without voice data the answer is false.
bool AM_VoiceCircuit::holdsSound()
{
    const VoiceCircuitData* data = getVoiceCircuitData();
    if (data == nullptr)
        return false;
    if (data->soundingVoices > 0)
        return true;
    for (int i = 0; i < maxVoices; ++i) {
        const VoiceRecord& voice = data->records[i];
        if (voice.gate != 0 || voice.keyDown != 0 || hasPendingEvent(voice.pendingFrame))
            return true;
    }
    for (const int16_t count : arpNotes.noteOnCounts) {
        if (count > 0)
            return true;
    }
    for (const ArpNoteList::Node& node : arpNotes.queue) {
        if (node.key != -1 && node.voice != 0)
            return true;
    }
    return false;
}

void AM_VoiceCircuit::resetState()
{
    // Unlike clearVoiceData, this resets chosen fields of the first maxVoices records and leaves
    // the rest, such as keys and pitches, as they were.
    VoiceCircuitData* data = getVoiceCircuitData();
    VoiceCircuitParams* params = getParams();
    if (data != nullptr && owner != nullptr && owner->isPerformingReset()) {
        // Set only while the owner performs a reset; any other call leaves noContinue untouched.
        for (int i = 0; i < maxVoices; ++i)
            data->records[i].noContinue = 1;
    }
    arpNotes.reset();
    if (data != nullptr) {
        data->alternateSign = 1.0f;
        for (int i = 0; i < maxVoices; ++i) {
            VoiceRecord& voice = data->records[i];
            voice.state = VoiceState::Free;
            voice.gate = 0;
            voice.entry().velocity = 0;
            voice.pendingFrame = kNoPendingEvent;
            voice.keyDown = 0;
            voice.index = i;
            voice.serial = 0;
            voice.legatoContinue = 0;
            voice.wasFadingAtStart = 0;
        }
        // Cleared without sending AM_MsgLastKeyUp. Members hear of the reset through
        // AM_MsgVoicesReset below, which goes out after the records are free, so a member that
        // looks at them sees the new state.
        data->gateBroadcast = 0;
    }
    history = NoteHistory{};
    if (params != nullptr) {
        params->glideSpread = glideSpreadTable;
        params->glideSpreadCount = glideSpreadCount;
    }
    broadcast(0, AM_MsgVoicesReset, 0, nullptr);
    // Lane 0 means not yet resolved. The lookup by name runs once, because its result is never 0:
    // without an owner or a "ModWheel" source the lane becomes 1. Zeroing the block in initData
    // makes it run again.
    if (params != nullptr && params->modWheelLane == 0) {
        const int source = owner != nullptr ? owner->findModulationSource("ModWheel") : 0;
        params->modWheelLane = source != 0 ? source : 1;
    }
}

// ---------------------------------------------------------------------------
// Messages, outputs, routine

void AM_VoiceCircuit::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    AM_CircuitObject::handleMessage(sender, type, value, data);
    // Key messages from another sender hand the gate over to that sender: while externalGate is
    // set, setCircuitGate sends nothing. The circuit's own broadcasts are left out, or its first
    // key down would block its later last key up.
    if (type == AM_MsgFirstKeyDown && sender != this) {
        externalGate = true;
    } else if (type == AM_MsgLastKeyUp && sender != this) {
        externalGate = false;
    } else if (type == AM_MsgPatchApplied && value >= 1) {
        VoiceCircuitParams* params = getParams();
        if (params == nullptr)
            return;
        if (value <= 2405) {
            // Patches of that era stored the fine tune at half its scale.
            const ParamDef* def = owner != nullptr ? owner->findParameterByShortName("FTun") : nullptr;
            // A locked fine tune keeps its value. Otherwise it is doubled, so a stored 10 becomes
            // 20.
            if (def == nullptr || (def->flags & AM_ParamFlagLocked) == 0)
                setOwnerParameter(ownParameterBase() + kFineTune, false, params->fineTuneCents * 2.0f);
        }
        // The patch's values, not the configuration in force: message 89
        // arrives while the patch is being read.
        int voices = params->voices;
        const int highest = static_cast<int>(getParameterInfo(ownParameterBase() + kVoices)->maximum);
        // Raises the voices choice until the polyphony it gives is at least the stack size, or the
        // parameter's maximum is reached. If a choice gives 2 voices and the stack needs 4, the
        // choice moves up one step at a time. Both sides are computed anew each step because the
        // stack size itself depends on the polyphony.
        while (voices < highest &&
               polyphonyFor(voiceCountTable, maxVoices, voices) <
                   stackSizeFor(polyphonyFor(voiceCountTable, maxVoices, voices), maxVoices, params->voiceStack))
            ++voices;
        setOwnerParameter(ownParameterBase() + kVoices, false, static_cast<float>(voices));
    }
}

void AM_VoiceCircuit::describeModSource(int index, AM_ModOutputInfo* info)
{
    if (info == nullptr)
        return;
    // Tested before the table, since index 4 lies inside the table and would otherwise be reported
    // as "KeyFollow2". An index outside the table gets the circuit's name followed by the number.
    if (constantOutput && index == kConstantOutput) {
        printFormatted(info->name, "Constant");
        info->kind = kDefaultModOutputKind;
    } else if (index >= 0 && index < kFullOutputs) {
        printFormatted(info->name, "%s", kOutputNames[index].name);
        info->kind = kOutputNames[index].kind;
    } else {
        printFormatted(info->name, "%s %d", getName(), index);
        info->kind = kDefaultModOutputKind;
    }
    info->valid = 1;
}

AM_ProcessRoutine AM_VoiceCircuit::getProcessRoutine(EngineData*)
{
    return &AM_VoiceCircuit::voiceProcessRoutine;
}

// ---------------------------------------------------------------------------
// Gates

void AM_VoiceCircuit::processMidiEvent(int type, int channel, int offset, float value1, float value2)
{
    // Both event entries lead to handleMidiEvent; events that arrive here have no tag of their own
    // and pass 0.
    handleMidiEvent(type, channel, offset, 0, value1, value2);
}

void AM_VoiceCircuit::forwardMidiEvent(int type, int channel, int time, int tag, float value1, float value2)
{
    handleMidiEvent(type, channel, time, tag, value1, value2);
}

void AM_VoiceCircuit::processGateEvent(int* voice, int* kind, float*, float*, EngineData*)
{
    if (voice != nullptr && kind != nullptr)
        handleGateEvent(*voice, *kind);
}

void AM_VoiceCircuit::handleGateEvent(int gate, int kind)
{
    // In arpeggiator mode gate events from the chain are ignored altogether. The same mode number
    // can stand for duo, and then they are handled as in the other modes.
    if (getPlayMode() == kArpeggiator && !modeThreeIsDuo)
        return;
    const bool on = kind == kNoteStart || kind == kNoteContinued;
    // A continued note counts as on, just like a fresh start; any other kind is treated as a
    // release.
    if (on)
        setCircuitGate(true);
    // gateBits has 32 bits and a shift by 32 or more is undefined, so other gate numbers leave the
    // bits alone. They still drive the circuit gate.
    if (gate >= 0 && gate < 32) {
        if (on)
            gateBits |= uint32_t{1} << gate;
        else
            gateBits &= ~(uint32_t{1} << gate);
    }
    if (!on)
        setCircuitGate(false);
}

// Turns the gates of single voices into one gate for the members. gateBroadcast remembers what was
// sent, so overlapping notes give one first key down and one last key up. For example, with two
// voices held, releasing one sends nothing, and releasing the other sends AM_MsgLastKeyUp.
void AM_VoiceCircuit::setCircuitGate(bool on)
{
    VoiceCircuitData* data = getVoiceCircuitData();
    if (externalGate || data == nullptr)
        return;
    if (!on) {
        for (int i = 0; i < maxVoices; ++i) {
            const VoiceRecord& voice = data->records[i];
            // A voice counts as held only with both a gate and a velocity. The voice being
            // released must therefore have lost one of them before this call, or it keeps the
            // circuit gate open itself.
            if (voice.gate != 0 && voice.entry().velocity != 0)
                return;
        }
        if (data->gateBroadcast == 1) {
            broadcast(0, AM_MsgLastKeyUp, 0, nullptr);
            data->gateBroadcast = 0;
        }
        return;
    }
    if (data->gateBroadcast == 0) {
        broadcast(0, AM_MsgFirstKeyDown, 0, nullptr);
        data->gateBroadcast = 1;
    }
}

// ---------------------------------------------------------------------------
// Views

bool AM_VoiceCircuit::queryAttachedViews(void* data, int position, EngineData* engineData)
{
    if (!isInUse() || getAttachedView() == nullptr)
        return false;
    const int voice = renderingVoice;
    bool wanted = false;
    // The loop does not stop at the first view that says yes, so each attached view gets its query
    // for this position.
    for (AM_AttachedView* view = getAttachedView(); view != nullptr; view = view->nextView) {
        if (view->queryIsolatedRun(voice, position, engineData, data))
            wanted = true;
    }
    return wanted;
}

void AM_VoiceCircuit::notifyAttachedViews(CircuitChainEntry* entry, EngineData* engineData)
{
    if (!isInUse() || entry == nullptr)
        return;
    for (AM_AttachedView* view = getLastView(); view != nullptr; view = view->nextView)
        view->isolatedRunDone(entry->member, engineData);
}

// ---------------------------------------------------------------------------
// Pitch

int AM_VoiceCircuit::bendSemitones(int choice)
{
    // Choices up to 24 are the semitones themselves, 25 means 36 and anything higher 48; 0 and
    // below switch the bend off.
    if (choice <= 0)
        return 0;
    if (choice <= 24)
        return choice;
    return choice == 25 ? 36 : 48;
}

// Steps and transpose are added before quantising, so the result stays in the scale. With mask
// 0xAB5 (classes 0, 2, 4, 5, 7, 9, 11), no transpose, tuning or drift, key 61 has class 1, moves
// down to 60 and returns 72.0 after the final 12 is added.
float AM_VoiceCircuit::pitchOfKey(int key, int voice, int steps) const
{
    const VoiceCircuitParams* params = getParams();
    if (params == nullptr)
        return static_cast<float>(key + steps + 12);
    int shifted = key + params->transpose + steps;
    // Scale quantising: a key outside the mask moves down to the nearest
    // allowed pitch class (bit 0 is the class of key 0). The mask is never
    // empty here, so the walk ends within 11 steps.
    const int mask = (params->quantizeKeys & 0xfff) != 0 ? (params->quantizeKeys & 0xfff) : 0xfff;
    while ((mask & (1 << floorMod12(shifted))) == 0)
        --shifted;
    // The table lookup clamps the key because transpose and steps can push it outside the table.
    // Without the table, the key itself is the pitch.
    float pitch = params->tuningMode == 1 ? params->tuningTable[std::clamp(shifted, 0, kKeys - 1)]
                                          : static_cast<float>(shifted);
    pitch = std::clamp(pitch, -32.0f, 160.0f);
    // Added after the clamp, so drift can carry a pitch slightly past its limits. A voice of -1
    // gives the pitch without drift.
    if (params->drift != 0 && voice >= 0 && voice < VoiceCircuitData::kVoiceCapacity)
        pitch += kDriftSemitones[voice];
    return pitch + 12.0f;
}

float AM_VoiceCircuit::getScaleInterval(int steps, int voiceIndex, int which)
{
    const VoiceRecord* voice = getVoice(voiceIndex);
    if (voice == nullptr)
        return 0.0f;
    const int key = which == 0 ? voice->key1 : voice->key2;
    // Both pitches use the same voice, so the drift offset and the added 12 cancel out, apart from
    // rounding. The interval follows the scale: with the mask 0xAB5 and no transpose or table, key
    // 60 gives 0 for one step, since 61 falls back to 60, and 2 for two steps.
    return pitchOfKey(key, voiceIndex, steps) - pitchOfKey(key, voiceIndex, 0);
}

// ---------------------------------------------------------------------------
// State access

int AM_VoiceCircuit::getDeferredNoteOffs(int channel, int key) const
{
    // The state getters answer a neutral value for an index out of range instead of reading past
    // the arrays, so callers cannot tell a bad index from a count of 0.
    if (channel < 0 || channel >= kChannels || key < 0 || key >= kKeys)
        return 0;
    return channelState[channel].deferred[key];
}

int AM_VoiceCircuit::getPressedCount(int channel, int key) const
{
    if (channel < 0 || channel >= kChannels || key < 0 || key >= kKeys)
        return 0;
    return channelState[channel].pressed[key];
}

float AM_VoiceCircuit::getController(int channel, int lane) const
{
    if (channel < 0 || channel >= kChannels || lane < 0 || lane >= 4)
        return 0.0f;
    return channelState[channel].controllers[lane];
}

int AM_VoiceCircuit::getLegatoVoice(int channel) const
{
    // A channel out of range answers -1, the same value the constructor gives each channel,
    // because 0 is a valid voice index.
    return channel >= 0 && channel < kChannels ? channelState[channel].legatoVoice : -1;
}

float AM_VoiceCircuit::getLastPitch(int channel, int which) const
{
    if (channel < 0 || channel >= kChannels || which < 0 || which > 1)
        return 0.0f;
    return channelState[channel].lastPitch[which];
}
