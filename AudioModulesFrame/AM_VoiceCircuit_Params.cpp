// AM_VoiceCircuit: the parameter table, option lists, value places, parameter
// changes, the hand-over of voice configurations and the voice counts.

#include "AudioModulesFrame/AM_VoiceCircuit.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MidiEvent.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Rows 36 and 37 are alternatives that getParameterInfo hands out in place of the usual Mode and
// ContEn rows. They are reached by literal index, as are rows 33 to 35 in buildRows, so a row
// added before them means changing those numbers too.
constexpr int kRows = 38;
// QtzKeys and the two diatonic rows go to the end of the public list: an order
// key above 999 is kept over the module's own order. The field is the fourth
// 32-bit one after the flags (module id, index in module, public index, order).
constexpr int32_t kLateOrder = 0x2008;

// A row's place in the array is the parameter's index less ownParameterBase(), because
// getParameterInfo subscripts the table with that difference. The value switches elsewhere in this
// unit use named constants for the same places, so rows and constants must keep one order.
std::array<ParamDef, kRows> buildRows()
{
    std::array<ParamDef, kRows> rows{};
    // The value is a level, not a voice count: polyphonyFor shifts the instance's voices right by
    // 2, 1 or 0 places for the values 0, 1 and 2.
    rows[0] = makeParamRow("Voices", "Voices", AM_ParamTypeInteger, 0, 2, 1,
                           AM_ParamFlagPublic | AM_ParamFlagNotifyChange);
    rows[1] = makeParamRow("Voicing", "Voice Stack", AM_ParamTypeInteger, 1, 8, 1,
                           AM_ParamFlagPublic | AM_ParamFlagNotifyChange);
    rows[2] = makeParamRow("Mode", "Mode", AM_ParamTypeInteger, 0, 3, 0, AM_ParamFlagPublic | AM_ParamFlagNotifyChange);
    rows[3] = makeParamRow("PortaM", "GlideMode", AM_ParamTypeInteger, 0, 1, 0,
                           AM_ParamFlagPublic | AM_ParamFlagSendMessage16 | AM_ParamFlagNotifyChange);
    rows[4] = makeParamRow("Porta", "Glide", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob);
    rows[5] = makeParamRow("Porta2", "Glide2", AM_ParamTypeReal, -100, 100, 0, AM_ParamFlagsKnob);
    rows[6] = makeParamRow("PRange", "GlideRange", AM_ParamTypeReal, 0, 100, 100, AM_ParamFlagsKnob);
    rows[7] = makeParamRow("PB", "PitchBend Up", AM_ParamTypeInteger, 0, 26, 2,
                           AM_ParamFlagPublic | AM_ParamFlagNotifyChange);
    rows[8] = makeParamRow("PBD", "PitchBend Down", AM_ParamTypeInteger, 0, 26, 2,
                           AM_ParamFlagPublic | AM_ParamFlagNotifyChange);
    rows[9] = makeParamRow("Drft", "Drift", AM_ParamTypeInteger, 0, 1, 1, 0);
    rows[10] = makeParamRow("MTunS", "TuningMode", AM_ParamTypeInteger, 0, 1, 0, 0);
    rows[11] = makeParamRow("MTunN", "Tuning", AM_ParamTypeText, 0, 64, 0,
                            AM_ParamFlagNotifyChange | AM_ParamFlagEditorOnly3);
    rows[12] = makeParamRow("MTunT", "TuningTable", AM_ParamTypeRawData, 0, 512, 1, AM_ParamFlagNotifyChange);
    rows[13] = makeParamRow("Trsp", "Transpose", AM_ParamTypeInteger, -24, 24, -12, AM_ParamFlagPublic);
    rows[14] = makeParamRow("FTun", "FineTuneCents", AM_ParamTypeReal, -100, 100, 0, AM_ParamFlagPublic);
    static constexpr const char* kDetuneShort[8] = {"Vc1", "Vc2", "Vc3", "Vc4", "Vc5", "Vc6", "Vc7", "Vc8"};
    static constexpr const char* kDetuneLong[8] = {"Voice1", "Voice2", "Voice3", "Voice4",
                                                   "Voice5", "Voice6", "Voice7", "Voice8"};
    // Fills rows 15 to 22. getParameterValuePointer relies on the eight being consecutive, since
    // it turns the distance from kVoice1 into an index of voiceDetune.
    for (int i = 0; i < 8; ++i)
        rows[static_cast<std::size_t>(15 + i)] = makeParamRow(kDetuneShort[i], kDetuneLong[i], AM_ParamTypeReal, -24,
                                                              24, 0, 0);
    rows[23] = makeParamRow("Prior", "Note Priority", AM_ParamTypeInteger, 0, 2, 0, AM_ParamFlagNotifyChange);
    rows[24] = makeParamRow("MuCore", "MultiCore", AM_ParamTypeInteger, 0, 1, 0,
                            AM_ParamFlagNotifyChange | AM_ParamFlagInstanceSetting);
    rows[25] = makeParamRow("ContEn", "ContinuousEnv", AM_ParamTypeInteger, 0, 1, 0, 0);
    rows[26] = makeParamRow("RNote", "InternalNote", AM_ParamTypeInteger, 0, 127, 0, AM_ParamFlagNotSaved);
    rows[27] = makeParamRow("RVel", "InternalVel", AM_ParamTypeInteger, 0, 127, 0,
                            AM_ParamFlagNotifyChange | AM_ParamFlagNotSaved);
    rows[28] = makeParamRow("KeyP", "KeyPressed", AM_ParamTypeRawData, 0, 16, 1, AM_ParamFlagNotSavedNotLearnable);
    rows[29] = makeParamRow("rMW", "Internal ModWheel", AM_ParamTypeReal, 0, 100, 0,
                            AM_ParamFlagNotifyChange | AM_ParamFlagNotSaved);
    rows[30] = makeParamRow("mMW", "ModWheel Meter", AM_ParamTypeMeter, 0, 100, 0, 0);
    rows[31] = makeParamRow("rPW", "Internal PitchWheel", AM_ParamTypeReal, -100, 100, 0,
                            AM_ParamFlagNotifyChange | AM_ParamFlagNotSaved);
    rows[32] = makeParamRow("mPW", "PitchWheel Meter", AM_ParamTypeMeter, -100, 100, 0, 0);
    rows[33] = makeParamRow("QtzKeys", "Quantize Key Bits", AM_ParamTypeInteger, 0, 4095, 0, AM_ParamFlagPublic);
    rows[34] = makeParamRow("Diaton1", "Diatonic Transpose 1", AM_ParamTypeReal, -24, 24, 0,
                            AM_ParamFlagEditorOnly | AM_ParamFlagSmoothed | AM_ParamFlagModTarget
                            | AM_ParamFlagNotSaved);
    rows[35] = makeParamRow("Diaton2", "Diatonic Transpose 2", AM_ParamTypeReal, -24, 24, 0,
                            AM_ParamFlagEditorOnly | AM_ParamFlagSmoothed | AM_ParamFlagModTarget
                            | AM_ParamFlagNotSaved);
    rows[36] = makeParamRow("Mode", "Mode", AM_ParamTypeInteger, 0, 2, 0,
                            AM_ParamFlagPublic | AM_ParamFlagNotifyChange);
    rows[37] = makeParamRow("ContEn", "ContinuousEnv", AM_ParamTypeInteger, 0, 1, 1, AM_ParamFlagNotifyChange);
    // This has to follow the assignments above, as each of them replaces the whole row, its order
    // key included.
    for (int j : {33, 34, 35})
        rows[static_cast<std::size_t>(j)].order = kLateOrder;
    return rows;
}

// Built by this unit's static initialiser, never written afterwards.
const std::array<ParamDef, kRows> kParameterRows = buildRows();
// Stands in for row 0 when voiceCountTable is set. Here the value is a position in
// kVoiceCountTable, so the default 5 means 8 voices, and the maximum 5 agrees with the six names
// getParameterOptions then reports.
const ParamDef kVoicesTableRow = makeParamRow("Voices", "Voices", AM_ParamTypeInteger, 0, 5, 5,
                                              AM_ParamFlagPublic | AM_ParamFlagNotifyChange);

constexpr FixedString32 kVoicesNames[] = {makeFixedString32("few"), makeFixedString32("medium"),
                                          makeFixedString32("many")};
// Names and counts match by position: entry 3 reads "5" and kVoiceCountTable[3] is 5. A change to
// one table needs the same change in the other.
constexpr FixedString32 kVoicesTableNames[] = {
    makeFixedString32("2"), makeFixedString32("3"),  makeFixedString32("4"),  makeFixedString32("5"),
    makeFixedString32("6"), makeFixedString32("8"),  makeFixedString32("12"), makeFixedString32("16"),
    makeFixedString32("32")};
constexpr FixedString32 kModeNames[] = {makeFixedString32("poly"), makeFixedString32("mono"),
                                        makeFixedString32("legato"), makeFixedString32("duo"),
                                        makeFixedString32("n|a")};
constexpr FixedString32 kGlideModeNames[] = {makeFixedString32("time"), makeFixedString32("rate")};
// The bend parameters store a position in this list, not the number shown. The two agree up to 24,
// but value 25 reads "36" and value 26 reads "48". The 27 entries fit the rows' range of 0 to 26.
constexpr FixedString32 kBendNames[] = {
    makeFixedString32("0"),  makeFixedString32("1"),  makeFixedString32("2"),  makeFixedString32("3"),
    makeFixedString32("4"),  makeFixedString32("5"),  makeFixedString32("6"),  makeFixedString32("7"),
    makeFixedString32("8"),  makeFixedString32("9"),  makeFixedString32("10"), makeFixedString32("11"),
    makeFixedString32("12"), makeFixedString32("13"), makeFixedString32("14"), makeFixedString32("15"),
    makeFixedString32("16"), makeFixedString32("17"), makeFixedString32("18"), makeFixedString32("19"),
    makeFixedString32("20"), makeFixedString32("21"), makeFixedString32("22"), makeFixedString32("23"),
    makeFixedString32("24"), makeFixedString32("36"), makeFixedString32("48")};
constexpr FixedString32 kPriorityNames[] = {makeFixedString32("last"), makeFixedString32("lowest"),
                                            makeFixedString32("highest")};
constexpr int kVoiceCountTable[8] = {2, 3, 4, 5, 6, 8, 12, 16};

struct PlayModeName {
    const char* name;
    int mode;
};
// setEffectivePlayMode compares whole names, case included, which is why "Poly" and "poly" both
// have an entry. A name table using a spelling not listed here leaves the play mode as it was.
constexpr PlayModeName kPlayModeNames[] = {
    {"Poly", AM_VoiceCircuit::kPoly},   {"poly", AM_VoiceCircuit::kPoly},
    {"mono", AM_VoiceCircuit::kMono},   {"legato", AM_VoiceCircuit::kLegato},
    {"arpeggiator", AM_VoiceCircuit::kArpeggiator}, {"duo", AM_VoiceCircuit::kDuo},
    {"unison", AM_VoiceCircuit::kUnison}, {"poly2", AM_VoiceCircuit::kPoly2},
};

} // namespace

// Any int is accepted: -3 gives row 0 and 99 gives row 37. The reference is to the shared table,
// which lasts as long as the program.
const ParamDef& AM_VoiceCircuit::tableRow(int j)
{
    return kParameterRows[static_cast<std::size_t>(std::clamp(j, 0, kRows - 1))];
}

// ---------------------------------------------------------------------------
// Parameter table

const ParamDef* AM_VoiceCircuit::getParameterInfo(int index)
{
    // From here on j counts from the circuit's first own parameter. Indexes below the base belong
    // to AM_CircuitObject and are passed on unchanged, while a negative index or one past
    // ownParameterCount gives null.
    const int j = index - ownParameterBase();
    if (index < 0)
        return nullptr;
    if (j < 0)
        return AM_CircuitObject::getParameterInfo(index);
    if (j >= ownParameterCount)
        return nullptr;
    // The same flag picks the option names in getParameterOptions and the count formula in
    // polyphonyFor. The three must switch together, or a stored value would be shown as one count
    // and played as another.
    if (j == kVoices && voiceCountTable)
        return &kVoicesTableRow;
    if (j == kMode) {
        // Row 36 stops at 2, which fits the three built-in names offered for the reduced set.
        if (reducedSet)
            return &kParameterRows[36];
        // The maximum follows the name table; the instance keeps its own copy
        // so the shared table is never written.
        if (playModeNames != nullptr)
            modeDefinition.maximum = static_cast<float>(playModeNameCount - 1);
        // The pointer is to a member of this instance, so it is valid only while the circuit
        // lives, and a later call may rewrite the maximum behind it. A table of five names gives a
        // maximum of 4.
        return &modeDefinition;
    }
    // Row 37 has the range of row 25, but starts at 1 and carries the notify flag.
    if (j == kContinuousEnv && continuousEnvDefault == 1)
        return &kParameterRows[37];
    return &kParameterRows[static_cast<std::size_t>(j)];
}

// Returns how many names the parameter has and puts the list in *names. A parameter without named
// options gives 0 and a null list, so callers can test either. The lists are shared or owned by
// the circuit's setup; the caller does not free them.
int AM_VoiceCircuit::getParameterOptions(int index, const FixedString32** names)
{
    const int j = index - ownParameterBase();
    if (index >= 0 && j < 0)
        return AM_CircuitObject::getParameterOptions(index, names);
    const FixedString32* list = nullptr;
    int count = 0;
    switch (j) {
    case kVoices:
        list = voiceCountTable ? kVoicesTableNames : kVoicesNames;
        count = voiceCountTable ? 6 : 3;
        break;
    case kMode:
        if (playModeNames != nullptr) {
            list = playModeNames;
            count = playModeNameCount;
        } else {
            list = kModeNames;
            count = reducedSet ? 3 : (modeThreeIsDuo ? 4 : 5);
        }
        break;
    case kGlideMode:
        list = kGlideModeNames;
        count = 2;
        break;
    case kPitchBendUp:
    case kPitchBendDown:
        list = kBendNames;
        count = 27;
        break;
    case kNotePriority:
        list = kPriorityNames;
        count = 3;
        break;
    default:
        break;
    }
    // The caller may pass null to learn just the count.
    if (names != nullptr)
        *names = list;
    return count;
}

// Gives the address of the live value, untyped: the caller must read it by the type in the
// parameter's row. Null means that there is no storage to read, either for this index or because
// the parameter block is absent.
void* AM_VoiceCircuit::getParameterValuePointer(int index)
{
    const int j = index - ownParameterBase();
    if (index < 0)
        return nullptr;
    if (j < 0)
        return AM_CircuitObject::getParameterValuePointer(index);
    // These four values are members of the circuit itself, so they are answered before the
    // parameter block is looked up and stay available without one.
    switch (j) {
    case kInternalModWheel:
        return &internalModWheel;
    case kModWheelMeter:
        return &modWheelMeter;
    case kInternalPitchWheel:
        return &internalPitchWheel;
    case kPitchWheelMeter:
        return &pitchWheelMeter;
    default:
        break;
    }
    VoiceCircuitParams* p = getParams();
    // The two diatonic rows come after kQuantizeKeys and have no place in the parameter block, so
    // they end here with null.
    if (p == nullptr || j > kQuantizeKeys)
        return nullptr;
    if (j >= kVoice1 && j < kVoice1 + 8)
        return &p->voiceDetune[j - kVoice1];
    switch (j) {
    case kVoices: return &p->voices;
    case kVoiceStack: return &p->voiceStack;
    case kMode: return &p->mode;
    case kGlideMode: return &p->glideMode;
    case kGlide: return &p->glide;
    case kGlide2: return &p->glide2;
    case kGlideRange: return &p->glideRange;
    case kPitchBendUp: return &p->pitchBendUp;
    case kPitchBendDown: return &p->pitchBendDown;
    case kDrift: return &p->drift;
    case kTuningMode: return &p->tuningMode;
    case kTuning: return p->tuning;
    case kTuningTable: return p->tuningTable;
    case kTranspose: return &p->transpose;
    case kFineTune: return &p->fineTuneCents;
    case kNotePriority: return &p->notePriority;
    case kMultiCore: return &p->multiCore;
    case kContinuousEnv: return &p->continuousEnv;
    case kInternalNote: return &p->internalNote;
    case kInternalVel: return &p->internalVel;
    case kKeyPressed: return p->keyPressed;
    case kQuantizeKeys: return &p->quantizeKeys;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Parameter changes

void AM_VoiceCircuit::parameterChanged(int index, const void* value)
{
    // Two kinds of change are handled. The internal velocity and wheels become events in the
    // owner's queue at once, while voices, stack, mode and priority go through configQueue to the
    // audio thread. Other parameters need no action here, as their values are read where they are
    // used.
    const int j = index - ownParameterBase();
    if (index < 0)
        return;
    if (j < 0) {
        AM_CircuitObject::parameterChanged(index, value);
        return;
    }
    if (j > kInternalPitchWheel)
        return;
    // A null value means "use what is stored". Otherwise the pointer is read as int32_t or float
    // according to the case below, so the caller must pass the parameter's own type.
    auto intValue = [&](int fallback) { return value != nullptr ? *static_cast<const int32_t*>(value) : fallback; };
    auto realValue = [&](float fallback) { return value != nullptr ? *static_cast<const float*>(value) : fallback; };
    VoiceCircuitParams* params = getParams();
    int slot = -1;
    // The slot numbers are shared by ConfigChange, requested and applied: 0 voices, 1 stack, 2
    // mode, 3 priority. applyPendingConfiguration and applyVoiceConfiguration index by the same
    // numbers.
    switch (j) {
    case kVoices: slot = 0; break;
    case kVoiceStack: slot = 1; break;
    case kMode: slot = 2; break;
    case kNotePriority: slot = 3; break;
    // The note number comes from the stored parameter, and changing it alone sends nothing. To
    // play a note, internalNote must therefore be set first and the velocity second.
    case kInternalVel:
        if (owner != nullptr && params != nullptr)
            owner->queueEvent(AM_MidiEvent::kNote, 0, 0, 0, static_cast<float>(params->internalNote),
                              static_cast<float>(intValue(params->internalVel)));
        return;
    // The stored range 0 to 100 becomes 0 to 1 in the event, so 50 is sent as 0.5.
    case kInternalModWheel:
        if (owner != nullptr)
            owner->queueEvent(AM_MidiEvent::kModWheel, 0, 0, 0, 1.0f, realValue(internalModWheel) / 100.0f);
        return;
    // The stored range -100 to 100 becomes -1 to 1, so -50 is sent as -0.5. The value travels in
    // the last argument, as for the mod wheel.
    case kInternalPitchWheel:
        if (owner != nullptr)
            owner->queueEvent(AM_MidiEvent::kPitchWheel, 0, 0, 0, 0.0f, realValue(internalPitchWheel) / 100.0f);
        return;
    default:
        return;
    }
    // A new voice configuration resets every voice: the audio thread applies
    // it at its next entry (applyPendingConfiguration). The value travels in
    // the queue, so the audio thread never reads the storage being written.
    ConfigChange change;
    change.slot = slot;
    change.value = intValue(0);
    if (value == nullptr && params != nullptr)
        change.value = slot == 0 ? params->voices : slot == 1 ? params->voiceStack : slot == 2 ? params->mode
                                                                                              : params->notePriority;
    // With the queue full this change is lost, but the flag makes the audio thread reload all four
    // values from the parameter block. The release store pairs with the acquire load in
    // applyPendingConfiguration.
    if (!configQueue.tryPush(change)) {
        droppedConfigurations.fetch_add(1, std::memory_order_relaxed);
        configResync.store(true, std::memory_order_release);
    }
}

// Drains the queue before applying anything, so several changes waiting together cause one voice
// reset, and the last value pushed for a slot wins.
void AM_VoiceCircuit::applyPendingConfiguration()
{
    ConfigChange change;
    while (configQueue.tryPop(change)) {
        if (change.slot >= 0 && change.slot < 4) {
            requested[change.slot] = change.value;
            requestPending = true;
        }
    }
    // The plain load keeps the usual call free of an atomic write. The exchange clears the flag
    // before the parameters are read, so an overflow that comes during the read sets it again and
    // is picked up by the next call.
    if (configResync.load(std::memory_order_acquire) && configResync.exchange(false)) {
        // The queue overflowed: take the stored values as they are now.
        if (const VoiceCircuitParams* params = getParams()) {
            // All four slots are reloaded because the flag does not say which change was lost.
            // This replaces what the queue delivered above.
            requested[0] = params->voices;
            requested[1] = params->voiceStack;
            requested[2] = params->mode;
            requested[3] = params->notePriority;
            requestPending = true;
        }
    }
    if (requestPending) {
        requestPending = false;
        applyVoiceConfiguration();
    }
}

// Turns the Mode parameter's value into the play mode that getPlayMode's users test. With a name
// table the value selects a name and the name decides; without one the number itself does.
void AM_VoiceCircuit::setEffectivePlayMode(int modeValue)
{
    VoiceCircuitParams* params = getParams();
    // Starting from the current mode means that a position outside the name table, or a name not
    // known here, changes nothing.
    int mode = params != nullptr ? params->playMode : playModeFallback;
    if (playModeNames != nullptr) {
        if (modeValue >= 0 && modeValue < playModeNameCount) {
            const std::string_view name = playModeNames[modeValue].view();
            for (const PlayModeName& entry : kPlayModeNames) {
                if (name == entry.name)
                    mode = entry.mode;
            }
        }
    } else {
        // Value 3 stands for duo only when modeThreeIsDuo is set; otherwise it is taken as the
        // mode with that number. Anything outside kPoly to kPoly2 becomes kPoly.
        mode = modeValue == 3 && modeThreeIsDuo ? kDuo : modeValue;
        if (mode < kPoly || mode > kPoly2)
            mode = kPoly;
    }
    // The copy outside the parameter block is the starting mode of the next call when there is no
    // block.
    playModeFallback = mode;
    if (params != nullptr)
        params->playMode = mode;
}

// Takes the requested values over and puts every voice into a state that suits them. Sounding
// voices are faded, not cut, and a request equal to what is applied returns before it disturbs any
// of them.
void AM_VoiceCircuit::applyVoiceConfiguration()
{
    if (std::equal(std::begin(requested), std::end(requested), std::begin(applied)))
        return;
    std::copy(std::begin(requested), std::end(requested), std::begin(applied));
    setEffectivePlayMode(applied[2]);
    // The stack size divides below (i % applied[1]), so it must be at least 1 before the voice
    // loop.
    if (applied[1] < 1)
        applied[1] = 1;
    if (getPlayMode() == kArpeggiator && modeThreeIsDuo) {
        // The list holds one note per voice where maxVoices fits it, and its full capacity
        // otherwise.
        arpNotes.capacity = maxVoices >= 1 && maxVoices <= ArpNoteList::kMaxCapacity ? maxVoices
                                                                                     : ArpNoteList::kMaxCapacity;
        arpNotes.modeFlag = 1;
        arpNotes.reset();
    }
    arpNotes.reset();
    VoiceCircuitData* data = getVoiceCircuitData();
    if (data != nullptr) {
        for (int i = 0; i < maxVoices; ++i) {
            VoiceRecord& voice = data->records[i];
            voice.keyDown = 0;
            // Voices are numbered within their stack in turn: with a stack of 3, voices 0 to 7 get
            // 0, 1, 2, 0, 1, 2, 0, 1.
            voice.stackIndex = i % applied[1];
            voice.legatoContinue = 0;
            voice.spareInt = 0;
            // Only voices whose gate is 1 are given the fade; the others keep their gate and get
            // no event.
            if (voice.gate == 1) {
                // 31 frames of 4 control values at 1/127 each.
                voice.gate = 2;
                voice.fadeStep = 1.0f / 127.0f;
                voice.fadeFrames = 31;
                putVoiceEvent(voice, kStealFade, voice.velocity, voice.pitch1, ownerEngineData());
            }
        }
        // The counts go together with the keyDown flags cleared above, so that no key is still
        // counted as held for a voice that has forgotten it.
        std::memset(data->pressedCounts, 0, sizeof(data->pressedCounts));
    }
    resetState();
}

// ---------------------------------------------------------------------------
// Voice counts

int AM_VoiceCircuit::configValue(int slot) const
{
    // Until the first configuration is applied, the slot holds kUnapplied and the requested value
    // answers instead, so the counts below can be asked for early.
    return applied[slot] != kUnapplied ? applied[slot] : requested[slot];
}

int AM_VoiceCircuit::polyphonyFor(bool table, int voices, int voicesValue)
{
    // The clamp keeps the subscript inside the eight entries. The result comes from the table
    // alone and is not limited to the voices the instance has; callers do that.
    if (table)
        return kVoiceCountTable[std::clamp(voicesValue, 0, 7)];
    // With 32 voices the levels 0, 1 and 2 give 8, 16 and 32. Few voices can shift down to nothing
    // (2 >> 2 is 0), which is why the functions below raise the result to at least 2.
    return voices >> (2 - std::clamp(voicesValue, 0, 2));
}

int AM_VoiceCircuit::stackSizeFor(int polyphony, int voices, int stack)
{
    // The stack can exceed neither the polyphony nor the voices present: polyphony 4, 16 voices
    // and a stack of 8 give 4. The outer maximum keeps the result at 1 or more for a zero or
    // negative stack.
    return std::max(1, std::min({std::max(2, polyphony), voices, stack}));
}

int AM_VoiceCircuit::getPolyphony()
{
    return polyphonyFor(voiceCountTable, maxVoices, configValue(0));
}

int AM_VoiceCircuit::getStackSize()
{
    return stackSizeFor(getPolyphony(), maxVoices, configValue(1));
}

NoteSlots AM_VoiceCircuit::getAllowedNoteSlots()
{
    // The voices allowed to sound are the polyphony, at least 2 but no more than exist. Polyphony
    // 16 of 32 voices with a stack of 3 gives 5 slots and 1 voice left over. If the stack is
    // larger than the allowed voices, one slot remains.
    const int voices = std::min(std::max(2, getPolyphony()), maxVoices);
    const int stack = std::max(1, configValue(1));
    return NoteSlots{std::max(1, voices / stack), voices % stack};
}

// With continuous envelopes the notes share just the allowed voices. Otherwise the slots are cut
// from all voices of the instance, whatever the polyphony: 32 voices with a stack of 3 give 10
// slots and 2 left over.
NoteSlots AM_VoiceCircuit::getNoteSlots()
{
    const VoiceCircuitParams* params = getParams();
    if (params != nullptr && params->continuousEnv != 0)
        return getAllowedNoteSlots();
    const int stack = std::max(1, configValue(1));
    return NoteSlots{maxVoices / stack, maxVoices % stack};
}

// The arpeggiator is in neither this list nor that of isPolyphonicMode, so a false result here
// does not mean the mode is polyphonic.
bool AM_VoiceCircuit::isMonophonicMode()
{
    const int mode = getPlayMode();
    return mode == kMono || mode == kLegato || mode == kDuo;
}

bool AM_VoiceCircuit::isPolyphonicMode()
{
    const int mode = getPlayMode();
    return mode == kPoly || mode == kUnison || mode == kPoly2;
}
