// Vindrel_ADSR: parameter table, value names, source description, trigger
// selection, the trigger source's gate messages and the voice circuit's gate
// events. The process routine is in Vindrel_ADSR_Process.cpp.

#include "product/Vindrel_ADSR.h"

#include "product/Vindrel_Osc.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "ObjectLibrary/AM_FormattedText.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// Holds the envelope's parameter table and turns trigger choices, module messages and note events
// into the state of its voice records. A change of Trigger sets the mode in the global record and,
// where the choice names a module, links that module as gate source. Messages from the linked
// source then set the trigger words of one voice or all voices, while note events go through
// handleGate, which moves the stages itself in the Gate, Single and Loop modes. First-key and
// last-key messages leave a mark in the global record that handleGate needs before it acts in
// Single mode. Words shared between threads go through relaxed atomics, and the source link is
// published with release order.
constexpr int32_t kMessageGateOn = AM_MsgGateOn;
constexpr int32_t kMessageGateOff = AM_MsgGateOff;
constexpr int32_t kMessageFirstKeyDown = AM_MsgFirstKeyDown;
constexpr int32_t kMessageLastKeyUp = AM_MsgLastKeyUp;

// Kinds of note event that handleGate acts on. A legato gate goes on from the current level where
// a gate-on starts afresh.
constexpr int kGateOff = 0;
constexpr int kGateOn = 1;
constexpr int kLegatoGate = 3;

// "RMSrc" may name the envelope's own output row.
constexpr int32_t kOwnOutputSelectable = 0x8;
// Gate-on velocities above 0 and below one MIDI step are ignored.
constexpr float kMinimumTriggerVelocity = 1.0f / 127.0f;

struct Row {
    const char* shortName;
    const char* longName;
    int32_t type;
    float minimum;
    float maximum;
    float defaultValue;
    uint32_t flags;
};

// The position of a row is its parameter index: the switch in getParameterValuePointer and the
// fixed rows[8] in parameterTable depend on this order, so a row inserted in the middle must be
// followed in both. The maximum of 1 for "Trig" fits the two default names; getParameterInfo
// replaces it when a list is set.
constexpr std::array<Row, Vindrel_ADSR::kParameterCount> kRows{{
    {"Atk", "Attack", AM_ParamTypeReal, 0, 100, 1, AM_ParamFlagsKnob},
    {"Dec", "Decay", AM_ParamTypeReal, 0, 100, 50, AM_ParamFlagsKnob},
    {"Sus", "Sustain", AM_ParamTypeReal, 0, 100, 100, AM_ParamFlagsKnob},
    {"FR", "Fall-Rise", AM_ParamTypeReal, -100, 100, 0, AM_ParamFlagsKnob},
    {"Rel", "Release", AM_ParamTypeReal, 0, 100, 20, AM_ParamFlagsKnob},
    {"Vel", "Velocity", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagsKnob},
    {"VSrc", "VelocitySource", AM_ParamTypeInteger, 0, 0, 0,
     AM_ParamFlagSourceSelector | AM_ParamFlagNotSaved | AM_ParamFlagDefaultSourceKind(3)},
    {"RMod", "RateMod", AM_ParamTypeReal, -100, 100, 0, AM_ParamFlagsKnob},
    {"RMSrc", "RateModSource", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic | AM_ParamFlagSourceSelector},
    {"LMod", "LevelMod", AM_ParamTypeReal, -100, 100, 0, AM_ParamFlagsKnob},
    {"LMSrc", "LevelModSource", AM_ParamTypeInteger, 0, 0, 0, AM_ParamFlagPublic | AM_ParamFlagSourceSelector},
    {"CRate", "ConstantRate", AM_ParamTypeInteger, 0, 1, 0, AM_ParamFlagPublic},
    {"Snappy", "SnappyMode", AM_ParamTypeInteger, 0, 1, 0, AM_ParamFlagPublic},
    {"FRRng", "FallRiseRange", AM_ParamTypeReal, 0, 100, 100, AM_ParamFlagsKnob},
    {"Label", "Label", AM_ParamTypeText, 0, Vindrel_ADSR::kLabelSize, 0, AM_ParamFlagEditorOnly3},
    {"Attr", "Attract", AM_ParamTypeReal, 0, 100, 0,
     AM_ParamFlagEditorOnly | AM_ParamFlagSmoothed | AM_ParamFlagModTarget},
    {"Lag", "Lag", AM_ParamTypeReal, 0, 100, 0, AM_ParamFlagEditorOnly | AM_ParamFlagSmoothed | AM_ParamFlagModTarget},
    {"Trig", "Trigger", AM_ParamTypeInteger, 0, 1, 0, AM_ParamFlagPublic | AM_ParamFlagNotifyChange},
}};

// Shared by every envelope of the process; built on first use (thread-safe
// static) and never written afterwards.
const std::array<ParamDef, Vindrel_ADSR::kParameterCount>& parameterTable()
{
    static const std::array<ParamDef, Vindrel_ADSR::kParameterCount> table = [] {
        std::array<ParamDef, Vindrel_ADSR::kParameterCount> rows{};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& row = kRows[i];
            makeParamDef(rows[i], row.shortName, row.longName, row.type, "", row.minimum, row.maximum,
                         row.defaultValue);
            rows[i].flags |= row.flags;
            // The selectors' companion depths, which the editor's modulation table shows.
            for (const auto& [selector, depth] : {std::pair{"RMSrc", "RMod"}, std::pair{"LMSrc", "LMod"}}) {
                if (std::strcmp(row.shortName, selector) == 0) {
                    std::strncpy(rows[i].linkedName, depth, sizeof rows[i].linkedName - 1);
                }
            }
        }
        // Row 8 is "RMSrc"; the index must move with the row.
        rows[8].sourceRule = kOwnOutputSelectable;
        return rows;
    }();
    return table;
}

constexpr std::array<FixedString32, Vindrel_ADSR::kDefaultTriggerCount> kDefaultTriggerNames{
    makeFixedString32("Gate"), makeFixedString32("Single")};

// Reads a plain record word atomically. The const_cast is there because atomic_ref needs a
// non-const object; nothing is written. Relaxed order makes the single word indivisible but gives
// no order to the fields around it.
int32_t loadInt(const int32_t& word)
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load(std::memory_order_relaxed);
}

void storeInt(int32_t& word, int32_t value)
{
    std::atomic_ref<int32_t>(word).store(value, std::memory_order_relaxed);
}

// The name under which a module stands in the module directory: the part
// after the colon and one blank, at most 23 characters (the directory's
// field), or the whole name when it has no such part.
std::string_view directoryLabel(const char* fullName)
{
    const std::size_t length = std::strlen(fullName);
    const char* label = fullName;
    const char* colon = std::strchr(fullName, ':');
    // At least three characters must follow the colon, otherwise the whole name is the label:
    // "ENV2: Env2" has length 10 and its colon at 4, and 4 < 7 gives "Env2", while "Ab:CD" stays
    // whole because 2 < 2 fails. Testing length >= 4 first keeps the unsigned length - 3 from
    // wrapping.
    if (length >= 4 && colon != nullptr && static_cast<std::size_t>(colon - fullName) < length - 3) {
        label = colon + 1;
        if (*label == ' ')
            ++label;
    }
    std::string_view text(label);
    return text.substr(0, AM_AudioObject::kDirectoryLongNameSize - 1);
}

// Depth-first search: a node is compared by short name and directory label, then its children are
// searched, then its next sibling. The first match in that order wins, so of two modules with the
// same name the later one is not reached. The comparison is exact, including case.
AM_AudioObject* searchByName(AM_AudioObject* node, std::string_view name)
{
    for (; node != nullptr; node = node->getNextAudioSibling()) {
        if (name == node->getShortName() || name == directoryLabel(node->getName()))
            return node;
        if (AM_AudioObject* found = searchByName(node->getFirstAudioChild(), name))
            return found;
    }
    return nullptr;
}

} // namespace

// Only the low byte of gateRequired counts, so 0x100 reads as false.
Vindrel_ADSR::Vindrel_ADSR(AM_AudioOwner* moduleOwner, const char* name, int32_t gateRequired)
    : AM_AudioObject(moduleOwner, name), requireGate((gateRequired & 0xff) != 0)
{
    setParameterCount(kParameterCount);
    setModOutputCount(1);
    setModBufferCount(1);
    setChannelCount(1);
    addFlags(kModuleFlags);
    // The label number is the last digit of the name ("ENV2: Env2" gives ADSR 2).
    int digit = 0;
    // Each digit overwrites the one before, so "ENV12" gives "ADSR 2" and a name without digits
    // gives "ADSR 0".
    for (const char* c = getName(); *c != '\0'; ++c) {
        if (*c >= '0' && *c <= '9')
            digit = *c - '0';
    }
    printFormatted(label, "ADSR %d", digit);
    // Called for its side effect: the shared table is built here at the latest, and later calls
    // only read it.
    parameterTable();
}

const FixedString32* Vindrel_ADSR::defaultTriggerNames()
{
    return kDefaultTriggerNames.data();
}

// Null before the voice memory is assigned and for a voice outside 0 to replicationCount - 1, so
// callers must test the result.
Vindrel_ADSRVoiceRecord* Vindrel_ADSR::voiceRecord(int voice) const
{
    if (voiceData == nullptr || voice < 0 || voice >= replicationCount)
        return nullptr;
    // The stride is rounded down to a multiple of 4: 130 becomes 128, and voice 3 starts at
    // voiceData + 384.
    const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(replicationStride) & ~std::ptrdiff_t{3};
    return reinterpret_cast<Vindrel_ADSRVoiceRecord*>(voiceData + voice * step);
}

int32_t Vindrel_ADSR::getMode() const
{
    const Vindrel_ADSRGlobalRecord* g = ownGlobalRecord();
    return g != nullptr ? loadInt(g->mode) : kGateMode;
}

// The result points at the module's single definition member, so the next call overwrites it; a
// caller that needs two rows at once must copy the first.
const ParamDef* Vindrel_ADSR::getParameterInfo(int index)
{
    if (index < 0 || index >= kParameterCount)
        return nullptr;
    // A copy per module: each envelope answers its own list's maximum, and the
    // shared table is never written.
    definition = parameterTable()[static_cast<std::size_t>(index)];
    // A list of five names gives a maximum of 4, the last valid index.
    if (index == kTriggerParameter && triggerCount > 0)
        definition.maximum = static_cast<float>(triggerCount - 1);
    return &definition;
}

int Vindrel_ADSR::getParameterOptions(int index, const FixedString32** names)
{
    if (index != kTriggerParameter)
        return 0;
    // One condition decides both the names and the count, so the two cannot disagree. A caller may
    // pass null for names to ask for the count alone.
    const bool listed = triggerCount > 0 && triggerList != nullptr;
    if (names != nullptr)
        *names = listed ? triggerList : kDefaultTriggerNames.data();
    return listed ? triggerCount : kDefaultTriggerCount;
}

void* Vindrel_ADSR::getParameterValuePointer(int index)
{
    // The label is stored in the module, not in the global record, so it is answered even before
    // that record exists.
    if (index == 14)
        return label;
    Vindrel_ADSRGlobalRecord* g = ownGlobalRecord();
    if (g == nullptr)
        return nullptr;
    switch (index) {
    case 0: return &g->attack;
    case 1: return &g->decay;
    case 2: return &g->sustain;
    case 3: return &g->fallRise;
    case 4: return &g->release;
    case 5: return &g->velocityDepth;
    case 6: return &g->velocitySource;
    case 7: return &g->rateMod;
    case 8: return &g->rateModSource;
    case 9: return &g->levelMod;
    case 10: return &g->levelModSource;
    case 11: return &g->constantRate;
    case 12: return &g->snappy;
    case 13: return &g->fallRiseRange;
    case 15: return &g->attract;
    case 16: return &g->lag;
    case 17: return &g->trigger;
    default: return nullptr;
    }
}

// Keeps the pointer without copying the names, so the array must outlive its use here. Null names
// or a count below 1 give a count of 0. The mode and the link change only at the next
// parameterChanged.
void Vindrel_ADSR::setTriggerList(const FixedString32* names, int count)
{
    triggerList = names;
    triggerCount = names != nullptr && count > 0 ? count : 0;
}

AM_AudioObject* Vindrel_ADSR::findModuleNamed(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // Climbs to the root first, so the search covers the whole module tree, this envelope
    // included.
    AM_AudioObject* top = const_cast<Vindrel_ADSR*>(this);
    while (AM_AudioObject* up = top->getAudioParent())
        top = up;
    return searchByName(top, name);
}

void Vindrel_ADSR::parameterChanged(int index, const void* value)
{
    Vindrel_ADSRGlobalRecord* g = ownGlobalRecord();
    if (index != kTriggerParameter || value == nullptr || triggerList == nullptr || g == nullptr)
        return;
    // Trigger is a whole-number parameter: its storage (and the value handed
    // here) is an int. An index outside the list selects nothing.
    const int32_t choice = *static_cast<const int32_t*>(value);
    if (choice < 0 || choice >= triggerCount)
        return;

    // Once the link changes, triggerMessage rejects the old source's gate-off, so a trigger word
    // left at 1 would stay up with nobody to lower it.
    for (int v = 0; v < replicationCount; ++v) {
        if (Vindrel_ADSRVoiceRecord* record = voiceRecord(v))
            storeInt(record->trigger, 0);
    }
    // Unlinking comes first: until the new link is stored at the end, triggerMessage finds no
    // source and drops messages that would meet a half-changed mode and mask.
    linkedSource.store(nullptr, std::memory_order_release);
    laneOscillator.store(nullptr, std::memory_order_release);

    const std::string_view name = triggerList[choice].view();
    const char* text = triggerList[choice].c_str();
    int32_t mode = loadInt(g->mode);
    AM_AudioObject* source = nullptr;
    if (name == "Gate" || name == "Keys") {
        mode = kGateMode;
    } else if (name == "Single") {
        mode = kSingleMode;
    } else if (name == "Loop") {
        mode = kLoopMode;
    } else if (name == "Pattern L" || name == "Pattern R") {
        mode = kPatternMode;
        // The mask picks one lane bit, 1 for left and 2 for right. triggerMessage tests it against
        // the sender's data word, so a word of 2 is dropped under mask 1 and a word of 3 passes
        // under either.
        patternMask.store(name == "Pattern L" ? 1 : 2, std::memory_order_relaxed);
        source = findModuleNamed("Pattern Gate");
    } else if (name == "ModSeq1" || name == "ModSeq2") {
        // The voice oscillator module "PhsIV: Drumkrake" sends its sequencer lanes' gates.
        mode = kPatternMode;
        patternMask.store(name == "ModSeq1" ? 1 : 2, std::memory_order_relaxed);
        source = findModuleNamed("Drumkrake");
        if (source == nullptr)
            source = findModuleNamed("Vindrelix");
    } else {
        // The zeroed buffer supplies the terminator that the copied characters lack.
        char bounded[FixedString32::capacity + 1] = {};
        std::memcpy(bounded, text, name.size());
        source = findModuleNamed(bounded);
        // If no module has this name, the previous mode stays and the link remains null.
        if (source != nullptr)
            mode = kModuleMode;
    }
    storeInt(g->mode, mode);
    if (mode == kPatternMode)
        laneOscillator.store(dynamic_cast<Vindrel_Osc*>(source), std::memory_order_release);
    // Stored last: the release pairs with the acquire in triggerMessage, so a thread that sees the
    // new source also sees its mode and mask.
    linkedSource.store(source, std::memory_order_release);
}

AM_ProcessRoutine Vindrel_ADSR::getProcessRoutine(EngineData*)
{
    return &Vindrel_ADSR::processEnvelope;
}

// Only raises a flag. In the Gate, Single and Loop modes handleGate takes it at the next legato
// gate and turns that gate into a full gate-on.
void Vindrel_ADSR::resetState()
{
    for (int v = 0; v < replicationCount; ++v) {
        if (Vindrel_ADSRVoiceRecord* record = voiceRecord(v))
            record->resetPending = 1;
    }
}

void Vindrel_ADSR::clearRunningState()
{
    // Every voice idle at level 0, as after construction (resetState() alone lets
    // a running envelope go on).
    for (int v = 0; v < replicationCount; ++v) {
        if (Vindrel_ADSRVoiceRecord* record = voiceRecord(v)) {
            *record = Vindrel_ADSRVoiceRecord{};
            record->stage = kIdle;
        }
    }
    if (Vindrel_ADSRGlobalRecord* g = ownGlobalRecord())
        g->singleMark = 0;
    lastSliceEnd = 0;
}

void Vindrel_ADSR::describeModSource(int index, AM_ModOutputInfo* info)
{
    if (info == nullptr)
        return;
    // The base class fills the record first; kind and valid must be set after it to hold.
    AM_AudioObject::describeModSource(index, info);
    constexpr uint32_t kind = AM_ParamFlagDefaultSourceKind(9);
    info->kind = requireGate ? kind | AM_ParamFlagDefaultSubListSource | AM_ParamFlagChoicesAreSubList : kind;
    info->valid = 1;
}

void Vindrel_ADSR::initData(EngineData*)
{
    if (Vindrel_ADSRGlobalRecord* g = ownGlobalRecord())
        g->outputRow = getFirstModBuffer();
    // A zeroed record would read as an attack from 0: every voice starts idle
    // (the framework copies voice 0 to the other voices afterwards).
    if (Vindrel_ADSRVoiceRecord* first = voiceRecord(0))
        first->stage = kIdle;
}

void Vindrel_ADSR::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    Vindrel_ADSRGlobalRecord* g = ownGlobalRecord();
    switch (type) {
    case kMessageGateOn:
    case kMessageGateOff:
        triggerMessage(sender, type == kMessageGateOn, value, data);
        return;
    case kMessageFirstKeyDown:
        // In Single mode mark 1 lets one gate-on or legato gate through, which clears it, so
        // further keys played while the first is held do not restart the envelope.
        if (g != nullptr)
            g->singleMark = 1;
        return;
    case kMessageLastKeyUp:
        // Mark 2 is what lets a Single-mode gate-off start the release, so this message has to
        // arrive before that gate-off.
        if (g != nullptr)
            g->singleMark = 2;
        return;
    default:
        AM_AudioObject::handleMessage(sender, type, value, data);
        return;
    }
}

void Vindrel_ADSR::triggerMessage(AM_Object* sender, bool on, int32_t voice, const void* data)
{
    AM_AudioObject* source = linkedSource.load(std::memory_order_acquire);
    if (source == nullptr || sender != static_cast<AM_Object*>(source))
        return;
    const int32_t mask = patternMask.load(std::memory_order_relaxed);
    // A message without data skips the lane test, and its velocity stays 0.
    if (data != nullptr && (*static_cast<const int32_t*>(data) & mask) == 0)
        return;

    float velocity = 0.0f;
    if (on && data != nullptr) {
        float answer = 0.0f;
        if (source->queryValue("Velocity", &answer)) {
            // This answer is a percentage: 80 becomes 0.8. The lane query below is used unscaled.
            velocity = answer * 0.01f;
        } else {
            // The sequencer answers the step value of the lane that sent the gate.
            char query[48];
            printFormatted(query, "GateOn V:%d|M:%d", voice, mask);
            answer = 0.0f;
            velocity = source->queryValue(query, &answer) ? answer : 0.0f;
        }
        // An answer of 0.5 becomes 0.005, below 1/127 (about 0.0079), and the message ends before
        // any voice is touched. Exactly 0 still triggers.
        if (velocity > 0.0f && velocity < kMinimumTriggerVelocity)
            return;
    }

    // Voice -1 addresses every voice; any other number outside the range ends at the null record.
    const int first = voice == -1 ? 0 : voice;
    const int last = voice == -1 ? replicationCount - 1 : voice;
    for (int v = first; v <= last; ++v) {
        Vindrel_ADSRVoiceRecord* record = voiceRecord(v);
        if (record == nullptr)
            return;
        if (on) {
            storeInt(record->trigger, 1);
            record->triggerVelocity = velocity;
            // A velocity of 0 leaves the one from the voice's last gate in place.
            if (velocity != 0.0f)
                record->velocity = velocity;
        } else {
            storeInt(record->trigger, 0);
        }
    }
}

void Vindrel_ADSR::processGateEvent(int* voice, int* kind, float* value, float*, EngineData*)
{
    if (voice == nullptr || kind == nullptr)
        return;
    handleGate(*voice, *kind, value != nullptr ? *value : 0.0f);
}

// Leaves the voice idle at level 0 with its gate up. It starts no stage: handleGate calls
// startStages afterwards, except in module and pattern mode, where the triggers do that.
void Vindrel_ADSR::openVoice(Vindrel_ADSRVoiceRecord& record, float velocity)
{
    record.velocity = velocity;
    record.restartFlag = 1;
    record.stage = kIdle;
    record.idleWritten = 0;
    record.level = 0.0f;
    record.output = 0.0f;
    record.gate = 1;
    record.lastTrigger = 0;
}

// Starts at the first stage that has anything to do, with level on a scale of 0 to 100 and output
// of 0 to 1. With attack and decay at 0 and sustain at 60 the voice begins in sustain at level 60,
// output 0.6. A positive fallRise keeps the sustain stage even when sustain is 0. The global
// record must exist; handleGate has checked it.
void Vindrel_ADSR::startStages(Vindrel_ADSRVoiceRecord& record) const
{
    const Vindrel_ADSRGlobalRecord& g = *ownGlobalRecord();
    if (g.attack > 0.0f) {
        record.stage = kAttack;
        record.level = 0.0f;
        record.output = 0.0f;
    } else if (g.decay > 0.0f) {
        record.stage = kDecay;
        record.level = 100.0f;
        record.output = 1.0f;
    } else if (g.sustain > 0.0f || g.fallRise > 0.0f) {
        record.stage = kSustain;
        record.level = g.sustain;
        record.output = g.sustain * 0.01f;
    } else {
        record.stage = kIdle;
        record.level = 0.0f;
        record.output = 0.0f;
    }
}

void Vindrel_ADSR::handleGate(int voice, int kind, float value)
{
    Vindrel_ADSRGlobalRecord* g = ownGlobalRecord();
    Vindrel_ADSRVoiceRecord* event = voiceRecord(voice);
    if (g == nullptr || event == nullptr)
        return;
    const int32_t mode = loadInt(g->mode);

    if (mode == kModuleMode || mode == kPatternMode) {
        // The trigger edges seen by the routine start and stop the stages; a
        // gate-on only resets the record to idle.
        if (kind == kGateOn)
            openVoice(*event, value);
        else if (kind == kGateOff)
            event->gate = 0;
        return;
    }

    const bool single = mode == kSingleMode;
    // In Single mode voice 0 carries the stages for all voices, whichever voice the event names.
    Vindrel_ADSRVoiceRecord* target = single ? voiceRecord(0) : event;
    if (target == nullptr)
        return;
    // The stage may move: an idle chunk is written again before a run takes it.
    event->idleWritten = 0;
    target->idleWritten = 0;

    // Must come before the gate-on test, since it rewrites the kind so that the voice starts
    // afresh instead of gliding on from an old level.
    if (kind == kLegatoGate && event->resetPending != 0) {
        event->output = 0.0f;
        event->resetPending = 0;
        kind = kGateOn;
    }

    if (kind == kGateOn) {
        if (single) {
            if (g->singleMark == 0)
                return;
            g->singleMark = 0;
        }
        openVoice(*event, value);
        startStages(*target);
        return;
    }

    if (kind == kLegatoGate) {
        if (single) {
            if (g->singleMark == 0)
                return;
            g->singleMark = 0;
        }
        target->gate = 1;
        const float depth = g->velocityDepth * 0.01f;
        if (g->velocityDepth > 0.0f && value != target->velocity) {
            // Keep the output continuous under the new velocity's scale.
            const float scale = value * depth + 1.0f - depth;
            // With output 0.5, depth 0.5 and a new velocity of 0.6 the scale is 0.8 and the level
            // becomes 62.5, which times 0.8 is again 0.5. The floor of 0.001 prevents a division
            // by zero at full depth and velocity 0.
            target->level = target->output * 100.0f / (scale > 0.001f ? scale : 0.001f);
        }
        if (g->attack > 0.0f) {
            // A softer velocity can lift the level above 100: output 0.9 at scale 0.5 gives 180.
            // Such a voice goes straight to decay, as there is nothing left to climb.
            target->stage = target->level > 100.0f ? kDecay : kAttack;
        } else if (g->decay > 0.0f) {
            target->level = 100.0f;
            target->stage = kDecay;
        } else if (g->sustain > 0.0f || g->fallRise > 0.0f) {
            target->stage = kSustain;
            target->level = g->sustain;
        } else {
            target->stage = kIdle;
        }
        // Stored only now, because the comparison above needs the previous velocity.
        target->velocity = value;
        return;
    }

    if (kind == kGateOff) {
        if (single && g->singleMark != 2)
            return;
        target->gate = 0;
        // A voice that is already idle stays so; a late gate-off does not start a release.
        if (target->stage != kIdle)
            target->stage = kRelease;
    }
}
