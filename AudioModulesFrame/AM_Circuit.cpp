/*
 * Runs the members of an audio circuit in a settable order over a range of 16-sample chunks, and
 * crossfades a member when it is switched on or off. Adding a child counts its chain entries and
 * parameters; initData then lays out tables of those lengths in globalData and fills them, so
 * children have to be added first. Active switches and routine refreshes go through the pending
 * queue, which processChain empties before it renders. Around the member loop it writes the matrix
 * modulation into the target values and takes it back afterwards. Global data, entry levels and
 * the isolation scratch are shared state of one circuit.
 */
#include "AudioModulesFrame/AM_Circuit.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_StorageWrites.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int kActiveTemplateFlags = 0x84;
constexpr int kSyncTriggerFlags = 0x104;

// Rounds up to the next multiple of alignment, which must be a power of two because the mask
// clears the low bits: 20 bytes at 16 gives 35 with the low four bits cleared, so 32. A value
// already aligned is unchanged.
int alignUp(int bytes, int alignment)
{
    return (bytes + alignment - 1) & ~(alignment - 1);
}

ParamDef makeDefinition(const char* shortName, const char* longName, float maximum, float defaultValue,
                        uint32_t flags)
{
    ParamDef def{};
    makeParamDef(def, shortName, longName, AM_ParamTypeInteger, "", 0.0f, maximum, defaultValue);
    // Merged in after makeParamDef has filled the definition, so flags set there are kept and not
    // replaced.
    def.flags |= flags;
    return def;
}

// Built by this unit's static initialiser, never written afterwards.
const ParamDef kActiveTemplate = makeDefinition("#short", "Active %s", 1.0f, 1.0f, kActiveTemplateFlags);
const ParamDef kSyncTriggerDef = makeDefinition("CiTr", "Sync Trigger", 1.0f, 1.0f, kSyncTriggerFlags);
// Indexed by the switch value, where parameterChanged uses 0 for off and 1 for on, so the two
// names must keep this order.
constexpr FixedString32 kOffOn[2] = {makeFixedString32("Off"), makeFixedString32("On")};

// Byte offsets from the start of globalData: the header comes first, then the active pairs, the
// chain entries and the order list. end is also where the room for subclasses begins.
struct DataLayout {
    int pairs;
    int entries;
    int order;
    int end;
};

// Both baseDataSize and initData take their offsets from here, so the size asked for and the area
// cleared and filled agree. A table added to the global data needs its place in this function,
// before end.
DataLayout layoutFor(int activeCount, int entryCount)
{
    DataLayout layout{};
    layout.pairs = alignUp(static_cast<int>(sizeof(AM_CircuitHeader)), 16);
    layout.entries = alignUp(layout.pairs + activeCount * static_cast<int>(sizeof(AM_CircuitActivePair)), 16);
    layout.order = layout.entries + entryCount * static_cast<int>(sizeof(CircuitChainEntry));
    layout.end = alignUp(layout.order + entryCount * static_cast<int>(sizeof(int32_t)), 16);
    return layout;
}

// Each chunk has 4 control positions, one for every 4 of its 16 samples. Start chunk 2 with 3
// chunks covers positions 8 to 19, so the result is 19; an empty range at chunk 0 gives -1, which
// applyMatrix rejects.
int lastControlPosition(int startChunk, int chunkCount)
{
    return (startChunk + chunkCount) * 4 - 1;
}

} // namespace

AM_CircuitObject::AM_CircuitObject(AM_AudioOwner* circuitOwner, const char* name, int channelsAvailable)
    : AM_AudioObject(circuitOwner, name), channels(channelsAvailable)
{
}

AM_CircuitObject::~AM_CircuitObject()
{
    freeParameterTable();
}

// Clears the pointer and the count together, because getParameterInfo takes a null table as the
// sign to answer from the routing definitions and the templates instead.
void AM_CircuitObject::freeParameterTable()
{
    trackedFree(parameterTable);
    parameterTable = nullptr;
    parameterTableCount = 0;
}

// Grows with each accepted child, so the value is final only after the last add. initData clears
// this many bytes, so the block behind globalData must be at least this large.
int AM_CircuitObject::baseDataSize() const
{
    return layoutFor(activeCount, entryCount).end;
}

// Checks against the header's entryCount, which buildChain may have lowered below the object's own
// count. Callers may therefore pass -1 from an unassigned switch, or loop to the object's count,
// and get null for what does not exist.
CircuitChainEntry* AM_CircuitObject::getEntry(int index) const
{
    AM_CircuitHeader* header = getHeader();
    if (header == nullptr || header->entries == nullptr || index < 0 || index >= header->entryCount)
        return nullptr;
    return &header->entries[index];
}

// Returns the first match, so a member that has several entries, one per channel copy, is found at
// its lowest entry index.
int AM_CircuitObject::findEntryIndex(const AM_AudioObject* member) const
{
    AM_CircuitHeader* header = getHeader();
    if (header == nullptr || header->entries == nullptr || member == nullptr)
        return -1;
    for (int i = 0; i < header->entryCount; ++i) {
        if (header->entries[i].member == member)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Building

bool AM_CircuitObject::add(AM_AudioObject* child)
{
    // A child wider than the circuit is refused before anything is counted, so a failed add leaves
    // entry and parameter counts as they were.
    if (child == nullptr || child->getChannelCount() > channels)
        return false;
    // A multi-entry child gets one entry for each group of its channels that fits: 8 circuit
    // channels and a 2-channel child make 4 entries. The inner max avoids a division by zero for a
    // child without channels. multiChannel must be set before the child is added, as the count is
    // fixed here.
    int entries = 1;
    if ((child->getFlags() & AM_AudioFlagMultiEntry) != 0 && multiChannel)
        entries = std::max(1, channels / std::max(1, child->getChannelCount()));
    if (entryCount + entries > kMaxEntries)
        return false;
    if (!AM_AudioObject::add(child))
        return false;
    // Done after the base class has accepted the child, so a refused one keeps its old number of
    // copies. buildChain reads the number back to know how many entries to fill.
    if ((child->getFlags() & AM_AudioFlagMultiEntry) != 0 && multiChannel)
        child->setChannelCopies(entries);
    entryCount += entries;
    // Each switchable child adds one parameter and one active pair. initData sizes the pairs and
    // the parameter table from activeCount, and buildChain hands out the pairs by testing the same
    // flag.
    if ((child->getFlags() & AM_AudioFlagActiveSwitch) != 0) {
        ++parameterCount;
        ++ownParameterCount;
        ++activeCount;
    }
    return true;
}

void AM_CircuitObject::setSyncTrigger(bool on)
{
    // Without this test, setting the same state twice would count the parameter twice.
    // ownParameterCount is left alone, so the sync trigger is not part of it; initData gives it
    // the last table slot.
    if (on == syncTrigger)
        return;
    syncTrigger = on;
    parameterCount += on ? 1 : -1;
}

// Returns the new parameter's index, or -1 when the slots are used up. Values run from 0 to
// choices - 1, so 3 choices give a maximum of 2. The first short name is "CrcR", the next ones
// "CrcR2", "CrcR3" and so on. The slot is reset here, so choice names have to be set afterwards
// with the returned index.
int AM_CircuitObject::addRoutingParameter(int choices, const char* name, int defaultValue)
{
    if (routingCount >= kMaxRoutingParameters)
        return -1;
    const int number = routingCount;
    char shortText[16];
    char longText[64];
    if (number > 0)
        printFormatted(shortText, "CrcR%d", number + 1);
    else
        printFormatted(shortText, "CrcR");
    if (name != nullptr && name[0] != '\0')
        printFormatted(longText, "%s", name);
    else if (number > 0)
        printFormatted(longText, "Circuit Routing %d", number + 1);
    else
        printFormatted(longText, "Circuit Routing ");
    RoutingParameter& parameter = routing[static_cast<std::size_t>(number)];
    parameter = RoutingParameter{};
    makeParamDef(parameter.def, shortText, longText, AM_ParamTypeInteger, "", 0.0f,
                 static_cast<float>(choices - 1), static_cast<float>(defaultValue));
    parameter.def.flags |= kActiveTemplateFlags;
    parameter.choiceCount = choices;
    ++routingCount;
    ++parameterCount;
    ++ownParameterCount;
    return number;
}

// Keeps the pointer and makes no copy: the array must stay alive as long as the circuit may be
// asked for options, and must hold as many names as the choices given to addRoutingParameter. An
// index outside the existing parameters is ignored.
void AM_CircuitObject::setRoutingChoices(int index, const FixedString32* names)
{
    if (index >= 0 && index < routingCount)
        routing[static_cast<std::size_t>(index)].choiceNames = names;
}

// Gives 0 when there is no data yet or the index is out of range. The test is against the slot
// maximum, so a slot without a parameter is readable too and holds the zero from initData.
int AM_CircuitObject::getRoutingValue(int index) const
{
    AM_CircuitHeader* header = getHeader();
    if (header == nullptr || index < 0 || index >= kMaxRoutingParameters)
        return 0;
    return header->routingValues[index];
}

// initData leaves the order list full, with every entry in build order. To set another order, call
// this with 0 first and then appendToOrder for each member; without the 0, appendToOrder finds no
// free place and returns false.
void AM_CircuitObject::setOrderCount(int count)
{
    if (AM_CircuitHeader* header = getHeader())
        header->orderCount = std::clamp(count, 0, header->entryCount);
}

// Adds the named member at the end of the order and gives its entry new channels. The indices are
// stored as given, without the channelOffset that buildChain adds. Channels belong to the entry
// and not to the place in the order, so appending one member twice gives both places the channels
// of the later call.
bool AM_CircuitObject::appendToOrder(const char* name, int inputChannelIndex, int outputChannelIndex)
{
    AM_CircuitHeader* header = getHeader();
    if (header == nullptr || header->orderCount >= header->entryCount)
        return false;
    const int index = findEntryIndex(findByFullName(getFirstAudioChild(), name));
    if (index < 0)
        return false;
    header->order[header->orderCount++] = index;
    header->entries[index].inputChannel = static_cast<uint8_t>(inputChannelIndex);
    header->entries[index].outputChannel = static_cast<uint8_t>(outputChannelIndex);
    return true;
}

// Builds everything the chain needs at run time: first the parameter table, then the header and
// its arrays, and last the entries. It starts by freeing the old table and clearing the data, so
// it can be run again, but values and order set earlier go back to their defaults.
void AM_CircuitObject::initData(EngineData* engineData)
{
    engine = engineData;

    freeParameterTable();
    // The table order is routing parameters, active switches, then the sync trigger. The index
    // arithmetic in the other parameter methods depends on this order.
    const int tableCount = routingCount + activeCount + (syncTrigger ? 1 : 0);
    if (tableCount > 0) {
        parameterTable = static_cast<ParamDef*>(
            trackedAlloc(static_cast<uint64_t>(tableCount) * sizeof(ParamDef), __FILE__, __LINE__));
        parameterTableCount = tableCount;
        for (int i = 0; i < routingCount; ++i)
            parameterTable[i] = routing[static_cast<std::size_t>(i)].def;
        for (int i = 0; i < activeCount; ++i) {
            parameterTable[routingCount + i] = kActiveTemplate;
            // The template is shared by all switches, so each copy needs its own index, counted on
            // from circuitParameterOffset. The copy's names are filled in later by
            // nameActiveParameter.
            parameterTable[routingCount + i].index = circuitParameterOffset() + routingCount + i;
        }
        if (syncTrigger)
            parameterTable[tableCount - 1] = kSyncTriggerDef;
    }

    AM_CircuitHeader* header = getHeader();
    if (header == nullptr)
        return;
    const DataLayout layout = layoutFor(activeCount, entryCount);
    // Clears the header along with the arrays, so every header field has to be written after this
    // line. Unused routing slots and the list entries read as zero from here on.
    std::memset(globalData, 0, static_cast<std::size_t>(layout.end));
    auto* entries = reinterpret_cast<CircuitChainEntry*>(globalData + layout.entries);
    auto* order = reinterpret_cast<int32_t*>(globalData + layout.order);
    auto* pairs = reinterpret_cast<AM_CircuitActivePair*>(globalData + layout.pairs);
    header->entryCount = entryCount;
    header->orderCount = entryCount;
    header->entries = entries;
    header->order = order;
    header->containerIndex = containerIndex;
    for (int i = 0; i < routingCount; ++i)
        header->routingValues[i] = static_cast<int32_t>(routing[static_cast<std::size_t>(i)].def.defaultValue);
    // With the end mark in the first place, the active list reads as empty until
    // refreshActiveModules fills it.
    header->activeList[0] = AM_CircuitHeader::kListEnd;
    header->activePairs = activeCount > 0 ? pairs : nullptr;
    header->subclassRoom = globalData + layout.end;
    // Entry index -1 means that no entry is attached: getEntry refuses it, so switching such a
    // pair does nothing.
    for (int i = 0; i < activeCount; ++i)
        pairs[i] = AM_CircuitActivePair{0, -1};
    if (voiceData != nullptr)
        reinterpret_cast<AM_CircuitVoiceBlock*>(voiceData)->room = voiceData + kVoiceBlockBytes;

    // Comes last because it writes through the entries, order and activePairs pointers set above
    // and renames definitions in parameterTable.
    buildChain(*header, engineData);
}

// Walks the children and fills one entry for each, or one per channel copy for a multi-entry
// child. Both loops stop at the object's entryCount, because the arrays were laid out for that
// many.
void AM_CircuitObject::buildChain(AM_CircuitHeader& header, EngineData* engineData)
{
    int built = 0;
    int pairsBuilt = 0;
    for (AM_AudioObject* member = getFirstAudioChild(); member != nullptr && built < entryCount;
         member = member->getNextAudioSibling()) {
        const int firstEntry = built;
        if (multiChannel && (member->getFlags() & AM_AudioFlagMultiEntry) != 0) {
            // Copies sit side by side: 8 channels and a width of 2 put the copies on channels 0,
            // 2, 4 and 6, for input and output alike. A width of at least 1 keeps channelSum
            // growing even for a member that reports no channels.
            const int width = std::max(1, member->getChannelCount());
            int channelSum = 0;
            for (int copy = 0; copy < member->getChannelCopies() && channelSum + width <= channels &&
                               built < entryCount;
                 ++copy, channelSum += width)
                fillChainEntry(header, built++, member, copy, channelSum, channelSum, engineData);
        } else {
            fillChainEntry(header, built++, member, 0, member->getInputChannel() + channelOffset,
                           member->getOutputChannel() + channelOffset, engineData);
        }
        // The pair remembers the member's first entry, or -1 if no entry could be built for it.
        // parameterTable exists at this point, since initData allocates it whenever activeCount is
        // above zero.
        if ((member->getFlags() & AM_AudioFlagActiveSwitch) != 0 && pairsBuilt < activeCount) {
            header.activePairs[pairsBuilt] = AM_CircuitActivePair{0, built > firstEntry ? firstEntry : -1};
            nameActiveParameter(parameterTable[routingCount + pairsBuilt], member);
            ++pairsBuilt;
        }
    }
    if (built < entryCount) {
        // The members ran out (a member's channels or the multi-channel setting
        // changed after it was added): run only the entries that were built.
        std::printf("ERROR: %d CircuitModules set up, %d expected\n", built, entryCount);
        // The header now holds fewer entries than the object counted. The object's entryCount must
        // stay as it is, because the array offsets were computed from it; code that walks the
        // entries goes by the header.
        header.entryCount = built;
        header.orderCount = built;
    }
    header.activeCount = activeCount;
}

// Sets up one entry in the raw bytes, enabled and not fading, and puts it at the same place in the
// order as in the entries. Channel indices are stored in one byte, so they must lie within 0 to
// 255.
void AM_CircuitObject::fillChainEntry(AM_CircuitHeader& header, int index, AM_AudioObject* member, int copy,
                                      int inputIndex, int outputIndex, EngineData* engineData)
{
    CircuitChainEntry& entry = header.entries[index];
    new (&entry) CircuitChainEntry{};
    header.order[index] = index;
    entry.member = member;
    // May be null if the member has no routine to give yet; prepareProcessing asks again, and
    // until then the entry is passed over while rendering.
    entry.routine = member->getProcessRoutine(engineData);
    entry.voiceData = member->getChannelData(copy);
    entry.globalData = member->getGlobalData();
    entry.inputChannel = static_cast<uint8_t>(inputIndex);
    entry.outputChannel = static_cast<uint8_t>(outputIndex);
    entry.flags = CircuitChainEntry::kEnabled | 0x2;
    entry.fadeTimeSeconds = kFadeTimeSeconds;
}

void AM_CircuitObject::nameActiveParameter(ParamDef& def, const AM_AudioObject* member)
{
    // "#" and the member's name up to its colon (at most six letters): "#Osc1".
    char code[8] = "#";
    const char* name = member->getName();
    std::size_t length = 0;
    while (length < 6 && name[length] != '\0' && name[length] != ':')
        ++length;
    std::memcpy(code + 1, name, length);
    code[length + 1] = '\0';
    // The slot still holds the template's "#short". Clearing it first leaves no old letters behind
    // a shorter code.
    std::memset(def.shortName, 0, sizeof(def.shortName));
    // Copies the "#", the letters and the closing zero: "Osc1" has length 4, so 6 bytes. With the
    // limit of six letters this is at most 8, the size of code.
    std::memcpy(def.shortName, code, length + 2);
    printFormatted(def.longName, "Active %s", code);
}

// Asks again just for the routines that were null when the chain was built; entries that have one
// keep it. An exchange of existing routines goes through refreshRoutines.
void AM_CircuitObject::prepareProcessing()
{
    AM_CircuitHeader* header = getHeader();
    if (header == nullptr || header->entries == nullptr)
        return;
    for (int i = 0; i < header->entryCount; ++i) {
        CircuitChainEntry& entry = header->entries[i];
        if (entry.routine == nullptr && entry.member != nullptr)
            entry.routine = entry.member->getProcessRoutine(engine);
    }
}

// ---------------------------------------------------------------------------
// Parameters

const ParamDef* AM_CircuitObject::getParameterInfo(int index)
{
    if (index < 0)
        return nullptr;
    // Once the table exists it is the sole source, with the members' names filled in. Before
    // initData the lines below answer in the same index order, but every active switch then shows
    // the unnamed template.
    if (parameterTable != nullptr)
        return index < parameterTableCount ? &parameterTable[index] : nullptr;
    if (index < routingCount)
        return &routing[static_cast<std::size_t>(index)].def;
    if (index < routingCount + activeCount)
        return &kActiveTemplate;
    if (syncTrigger && index == routingCount + activeCount)
        return &kSyncTriggerDef;
    return nullptr;
}

// Returns how many choices a parameter has and, if names is given, where they are listed. names is
// set to null first, so a result of 0 comes with no stale pointer. A routing parameter without
// choice names counts as having none.
int AM_CircuitObject::getParameterOptions(int index, const FixedString32** names)
{
    if (names != nullptr)
        *names = nullptr;
    if (index >= 0 && index < routingCount) {
        const RoutingParameter& parameter = routing[static_cast<std::size_t>(index)];
        if (parameter.choiceNames == nullptr)
            return 0;
        if (names != nullptr)
            *names = parameter.choiceNames;
        return parameter.choiceCount;
    }
    if (index >= routingCount && index < routingCount + activeCount) {
        if (names != nullptr)
            *names = kOffOn;
        return 2;
    }
    return 0;
}

// The addresses lie inside the global data: routing values in the header, switch values in the
// active pairs. The sync trigger has no stored value, so its index gives null, like any index past
// the switches.
void* AM_CircuitObject::getParameterValuePointer(int index)
{
    AM_CircuitHeader* header = getHeader();
    if (header == nullptr || index < 0)
        return nullptr;
    if (index < routingCount)
        return &header->routingValues[index];
    if (index < routingCount + activeCount && header->activePairs != nullptr)
        return &header->activePairs[index - routingCount].value;
    return nullptr;
}

// Routing changes go to the owner at once, in the calling thread. Switches are queued, because
// they alter entries that the audio thread is rendering. A null value means the stored one for
// routing but off for a switch; any other switch value than 0 is sent as 1.
void AM_CircuitObject::parameterChanged(int index, const void* value)
{
    if (index < 0)
        return;
    if (index < routingCount) {
        const int routingValue = value != nullptr ? *static_cast<const int32_t*>(value) : getRoutingValue(index);
        if (owner != nullptr)
            owner->routingChanged(this, index, routingValue);
        return;
    }
    if (index < routingCount + activeCount) {
        const int32_t switchValue = value != nullptr ? *static_cast<const int32_t*>(value) : 0;
        queueChange(PendingChange{PendingChange::kSwitch, index - routingCount, switchValue != 0 ? 1 : 0, nullptr});
    }
}

void AM_CircuitObject::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_MsgRefreshRoutines) {
        // data chooses which member to refresh, and null means all of them. It is later compared
        // as an address and not read through, so it matters as an identity alone.
        queueChange(PendingChange{PendingChange::kRefreshRoutines, 0, 0, data});
        return;
    }
    AM_AudioObject::handleMessage(sender, type, value, data);
}

// ---------------------------------------------------------------------------
// Hand-over to the audio thread

void AM_CircuitObject::queueChange(const PendingChange& change)
{
    // When the queue is full the change is dropped without waiting and a resync is requested. This
    // loses no switch position, since the wanted value stands in the active pair. The release
    // store pairs with the acquire load in applyPendingChanges.
    if (!pending.tryPush(change)) {
        droppedChanges.fetch_add(1, std::memory_order_relaxed);
        resyncRequested.store(true, std::memory_order_release);
    }
}

// Called by processChain before a range is rendered, so a member changes state between ranges and
// not in the middle of one. Changes are applied in the order in which they were queued.
void AM_CircuitObject::applyPendingChanges(EngineData* engineData)
{
    PendingChange change;
    while (pending.tryPop(change)) {
        if (change.kind == PendingChange::kSwitch) {
            AM_CircuitHeader* header = getHeader();
            if (header != nullptr && header->activePairs != nullptr && change.index >= 0 &&
                change.index < header->activeCount)
                switchEntry(header->activePairs[change.index].entryIndex, change.value != 0, true, engineData);
        } else {
            refreshRoutines(change.data, engineData);
        }
    }
    // The plain load keeps the usual case cheap; the exchange runs just when the flag is set. It
    // clears the flag before the values are read, so a change dropped during this pass sets it
    // again and is picked up by the next call.
    if (resyncRequested.load(std::memory_order_acquire) && resyncRequested.exchange(false)) {
        // Some changes were lost: bring every switch in line with its parameter.
        AM_CircuitHeader* header = getHeader();
        if (header != nullptr && header->activePairs != nullptr) {
            for (int i = 0; i < header->activeCount; ++i) {
                AM_CircuitActivePair& pair = header->activePairs[i];
                const int32_t wanted = std::atomic_ref<int32_t>(pair.value).load(std::memory_order_relaxed);
                // switchEntry returns at once for an entry that already stands as wanted, so this
                // loop starts no fades for switches that did not change.
                switchEntry(pair.entryIndex, wanted != 0, true, engineData);
            }
        }
        refreshRoutines(nullptr, engineData);
    }
}

// A non-null data may be the member's object address or the address of its global data; either one
// matches. The engine passed in is preferred, and the one kept by initData fills in when there is
// none.
void AM_CircuitObject::refreshRoutines(const void* data, EngineData* engineData)
{
    AM_CircuitHeader* header = getHeader();
    if (header == nullptr || header->entries == nullptr)
        return;
    for (int i = 0; i < header->entryCount; ++i) {
        CircuitChainEntry& entry = header->entries[i];
        if (entry.member == nullptr)
            continue;
        if (data == nullptr || data == entry.member || data == entry.member->getGlobalData())
            entry.routine = entry.member->getProcessRoutine(engineData != nullptr ? engineData : engine);
    }
}

namespace {

// The patch writer reads the flags on the main thread (isActiveFor) while the
// audio thread switches an entry: the word is stored whole.
void setEnabledBit(CircuitChainEntry& entry, bool on)
{
    // The store is atomic but the read before it is separate, so two threads must not change the
    // flags of the same entry at the same time.
    const int32_t flags =
        on ? (entry.flags | CircuitChainEntry::kEnabled) : (entry.flags & ~CircuitChainEntry::kEnabled);
    std::atomic_ref<int32_t>(entry.flags).store(flags, std::memory_order_relaxed);
}

} // namespace

// Works in three steps: empty the queue, end running fades at the state the enabled bit shows,
// then let the stored switch values decide. The last step must come last, as it overrides the
// others. It writes the same entry fields as rendering does, so it must not overlap with
// processChain on this circuit.
void AM_CircuitObject::clearRunningState()
{
    // A reset starts from silence, so a crossfade has nothing left to hide:
    // every switch stands where its parameter puts it, as in an instance that
    // never rendered. Switches still queued are taken as settled too, so an
    // instance that switched a member while playing and one that was given
    // the same value before its first block run the same chain afterwards.
    PendingChange change;
    while (pending.tryPop(change)) {
        if (change.kind == PendingChange::kRefreshRoutines)
            refreshRoutines(change.data, engine);
    }
    // Lost changes: the values below settle the switches, every routine is asked again.
    if (resyncRequested.exchange(false, std::memory_order_acq_rel))
        refreshRoutines(nullptr, engine);
    // Reaches fading entries that no active pair points to, such as linked members. getEntry
    // returns null for indices beyond what buildChain managed to fill.
    for (int i = 0; i < entryCount; ++i) {
        if (CircuitChainEntry* entry = getEntry(i)) {
            entry->changeStamp = 0;
            if (entry->fading != 0)
                settleEntry(i, (entry->flags & CircuitChainEntry::kEnabled) != 0, false);
        }
    }
    AM_CircuitHeader* header = getHeader();
    if (header != nullptr && header->activePairs != nullptr) {
        for (int i = 0; i < header->activeCount; ++i) {
            AM_CircuitActivePair& pair = header->activePairs[i];
            const int32_t wanted = std::atomic_ref<int32_t>(pair.value).load(std::memory_order_relaxed);
            settleEntry(pair.entryIndex, wanted != 0, true);
        }
    }
}

// Puts an entry straight at the end of its fade, without a crossfade. Linked members follow with
// withLinked false, so two members that link to each other cannot recurse without end.
void AM_CircuitObject::settleEntry(int entryIndex, bool on, bool withLinked)
{
    CircuitChainEntry* entry = getEntry(entryIndex);
    if (entry == nullptr)
        return;
    setEnabledBit(*entry, on);
    // Where a finished fade leaves the level: 0 for a running member, 1 for a bypassed one.
    entry->fading = 0;
    entry->dryLevel = on ? 0.0f : 1.0f;
    entry->bypassed = on ? 0 : 1;
    if (!withLinked || entry->member == nullptr)
        return;
    AM_AudioObject* const* linked = nullptr;
    const int count = entry->member->getLinkedModules(&linked);
    for (int i = 0; i < count && linked != nullptr; ++i) {
        const int linkedIndex = findEntryIndex(linked[i]);
        if (linkedIndex > 0)
            settleEntry(linkedIndex, on, false);
    }
}

// Starts, turns or cancels a crossfade; runChainEntry then moves it. dryLevel is the share of the
// unprocessed input: 0 is the member's output alone, 1 the input alone. bypassed gives the
// direction, towards 1 when set and towards 0 when clear. Linked members are switched too, with
// resetMember false, which also stops the recursion after one step.
void AM_CircuitObject::switchEntry(int entryIndex, bool on, bool resetMember, EngineData* engineData)
{
    CircuitChainEntry* entry = getEntry(entryIndex);
    if (entry == nullptr)
        return;
    if (((entry->flags & CircuitChainEntry::kEnabled) != 0) == on)
        return;
    // Records the chunk count at the switch. runChainEntry compares it with the current count to
    // tell a fade that starts now from one that is left over.
    const uint64_t stamp = engineData != nullptr ? static_cast<uint64_t>(engineData->totalChunks) : 0;
    if (on) {
        setEnabledBit(*entry, true);
        // A switch-off fade that has not moved yet simply stops.
        if (entry->fading != 0 && entry->dryLevel == 0.0f) {
            entry->fading = 0;
        } else {
            entry->changeStamp = stamp;
            // A fade already under way keeps its level and simply turns round. If switching off
            // had reached a dryLevel of 0.3, switching on again falls from 0.3 to 0, with no jump
            // to 1. An entry at rest starts at the far end.
            if (entry->fading == 0) {
                entry->dryLevel = 1.0f;
                entry->fading = 1;
            }
        }
        entry->bypassed = 0;
        if (resetMember && entry->member != nullptr)
            entry->member->resetState();
    } else {
        setEnabledBit(*entry, false);
        // The mirror case: a switch-on fade still at dryLevel 1 has not been heard, so it is
        // cancelled and the entry stays bypassed.
        if (entry->fading != 0 && entry->dryLevel == 1.0f) {
            entry->fading = 0;
        } else {
            entry->changeStamp = stamp;
            if (entry->fading == 0) {
                entry->dryLevel = 0.0f;
                entry->fading = 1;
            }
        }
        entry->bypassed = 1;
    }
    if (resetMember && entry->member != nullptr) {
        AM_AudioObject* const* linked = nullptr;
        const int count = entry->member->getLinkedModules(&linked);
        for (int i = 0; i < count && linked != nullptr; ++i) {
            const int linkedIndex = findEntryIndex(linked[i]);
            if (linkedIndex > 0)
                switchEntry(linkedIndex, on, false, engineData);
        }
    }
}

// ---------------------------------------------------------------------------
// Activity and isolation

bool AM_CircuitObject::isActiveFor(int objectId)
{
    // Asks the parent about this circuit first, so an object inside a circuit that is itself
    // switched off counts as inactive, however its own switch stands.
    if (AM_AudioObject* up = getAudioParent()) {
        if (!up->isActiveFor(id))
            return false;
    }
    if (objectId == 0 || objectId == id)
        return true;
    AM_CircuitHeader* header = getHeader();
    if (header == nullptr || header->entries == nullptr)
        return true;
    // Looks through the order and not through all entries, so a member left out of the order is
    // reported as inactive. For a member with several entries, the first one in the order decides.
    for (int k = 0; k < header->orderCount; ++k) {
        const CircuitChainEntry& entry = header->entries[header->order[k]];
        // The voice circuit rewrites the flags on the audio thread while the
        // patch writer asks here on the main thread: the word is loaded whole.
        if (entry.member != nullptr && entry.member->getId() == objectId)
            return (std::atomic_ref<int32_t>(const_cast<int32_t&>(entry.flags)).load(std::memory_order_relaxed) &
                    CircuitChainEntry::kEnabled) != 0;
    }
    return false;
}

// Lists the order positions that need rendering. With four members and the second one off and not
// fading, the list is 0, 2, 3 and the end mark. A fading member stays listed although its enabled
// bit may be clear. It works on the data of the entry passed in, not on this object's, and goes
// down into nested circuits.
int AM_CircuitObject::refreshActiveModules(CircuitChainEntry* entry, void* arg)
{
    if (entry == nullptr || entry->globalData == nullptr)
        return 0;
    auto* header = static_cast<AM_CircuitHeader*>(entry->globalData);
    int length = 0;
    const int orderCount = std::min(header->orderCount, kMaxEntries);
    for (int position = 0; position < orderCount; ++position) {
        CircuitChainEntry& member = header->entries[header->order[position]];
        if (((member.flags & CircuitChainEntry::kEnabled) != 0 || member.fading != 0) && member.routine != nullptr &&
            length < kMaxEntries) {
            header->activeList[length] = static_cast<uint8_t>(position);
            header->inUseList[length] =
                member.member != nullptr && member.member->isInUse() &&
                        (member.member->getFlags() & AM_AudioFlagContainer) == 0
                    ? 1
                    : 0;
            ++length;
        }
        if (auto* nested = dynamic_cast<AM_CircuitObject*>(member.member))
            nested->refreshActiveModules(&member, arg);
    }
    // length can reach kMaxEntries, so both lists need one place more than that for the closing
    // value.
    header->activeList[length] = AM_CircuitHeader::kListEnd;
    header->inUseList[length] = 0;
    return length;
}

// Tells the views attached to a member that it is about to run and hands them the data it will
// use. Returns null for members not in use, for containers, and when no view wants the run;
// endIsolation does nothing for a null list.
AM_AttachedView* AM_CircuitObject::beginIsolation(AM_AudioObject* member, void* data, int voice,
                                                  EngineData* engineData)
{
    if (member == nullptr || !member->isInUse() || (member->getFlags() & AM_AudioFlagContainer) != 0)
        return nullptr;
    EngineData* context = engineData != nullptr ? engineData : engine;
    int position = -1;
    // The range is read from the circuit's voice block, which has to be written before the members
    // run. Without voice data the views get position -1.
    if (voiceData != nullptr) {
        const auto* block = reinterpret_cast<const AM_CircuitVoiceBlock*>(voiceData);
        position = lastControlPosition(block->startChunk, block->chunkCount);
    }
    bool wanted = false;
    // The loop does not stop at the first view that agrees: each view has to be asked, since the
    // call also gives it the position and the data.
    for (AM_AttachedView* view = member->getAttachedView(); view != nullptr; view = view->nextView) {
        if (view->queryIsolatedRun(voice, position, context, data))
            wanted = true;
    }
    return wanted ? member->getLastView() : nullptr;
}

void AM_CircuitObject::endIsolation(AM_AudioObject* member, AM_AttachedView* list, EngineData* engineData)
{
    if (list == nullptr || member == nullptr || !member->isInUse() ||
        (member->getFlags() & AM_AudioFlagContainer) != 0)
        return;
    EngineData* context = engineData != nullptr ? engineData : engine;
    for (AM_AttachedView* view = list; view != nullptr; view = view->nextView)
        view->isolatedRunDone(member, context);
}

// ---------------------------------------------------------------------------
// Processing

AM_ProcessRoutine AM_CircuitObject::getProcessRoutine(EngineData*)
{
    return &AM_CircuitObject::processChain;
}

void AM_CircuitObject::process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engineData)
{
    processChain(startChunk, chunkCount, entry, engineData);
}

// Takes one control value per assignment, at the last position of the range, and writes the
// modulated value into the target for the whole range. Each call must be followed by restoreMatrix
// for the same container before the next one, or the modulated value would be taken as the new
// base.
void AM_CircuitObject::applyMatrix(int container, int startChunk, int chunkCount, EngineData* engineData)
{
    if (engineData == nullptr || container < 0 || container >= engineData->voiceCircuitCount ||
        engineData->matrixApplyCounts == nullptr || engineData->matrixApplyLists == nullptr ||
        engineData->matrixAssignments == nullptr || engineData->controlBus == nullptr)
        return;
    const int position = lastControlPosition(startChunk, chunkCount);
    if (position < 0)
        return;
    const int slots = engineData->matrixSlotCount;
    // Each container has its own stretch of slots entries in the list, so with 32 slots container
    // 2 starts at 64. Limiting the count keeps the loop out of the next container's stretch.
    const int count = std::min(engineData->matrixApplyCounts[container], slots);
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        const int index = engineData->matrixApplyLists[container * slots + i];
        if (index < 0 || index >= slots)
            continue;
        AM_MatrixAssignment& assignment = engineData->matrixAssignments[index];
        if (assignment.target == nullptr || assignment.sourceRow < 0 ||
            assignment.sourceRow >= engineData->signalSlotCount)
            continue;
        const float source = engineData->controlRow(assignment.sourceRow)[position];
        float via = 0.0f;
        float viaShare = 0.0f;
        // Row 0 means no via signal here, while row 0 is accepted as a source. Without via,
        // viaShare stays 0 and the factor in the formula is 1.
        if (assignment.viaRow > 0 && assignment.viaRow < engineData->signalSlotCount) {
            via = engineData->controlRow(assignment.viaRow)[position];
            viaShare = assignment.viaDepthPercent * 0.01f;
        }
        const float base = *assignment.target;
        // With base 0.5, amount 0.4, scale 1, a via depth of 50 percent, via 0.2 and source 1, the
        // factor is 0.5 * 0.2 + 0.5 = 0.6 and the result 0.5 + 0.24 = 0.74.
        const float modulated =
            base + assignment.amount * assignment.scale * (viaShare * via + (1.0f - viaShare)) * source;
        // std::clamp requires its lower bound not to exceed the upper one, so the limits are
        // sorted first; an assignment may hold them either way round.
        const float clamped = std::clamp(modulated, std::min(assignment.minimum, assignment.maximum),
                                         std::max(assignment.minimum, assignment.maximum));
        // If two assignments share a target, the second one saves the value already modulated by
        // the first. They have to be restored in reverse order: 0.5 raised to 0.6 and then 0.7
        // goes back to 0.6, which matches the first one's appliedValue, and then to 0.5.
        assignment.savedBase = base;
        assignment.appliedValue = clamped;
        assignment.applied = 1;
        // Compares bits, so a change from 0.0 to -0.0 counts as well. The storage write is counted
        // once per call, however many targets changed.
        changed = changed || std::bit_cast<uint32_t>(clamped) != std::bit_cast<uint32_t>(base);
        *assignment.target = clamped;
    }
    if (changed)
        AM_countStorageWrite(engineData->storageWrites);
}

void AM_CircuitObject::restoreMatrix(int container, EngineData* engineData)
{
    if (engineData == nullptr || container < 0 || container >= engineData->voiceCircuitCount ||
        engineData->matrixRestoreCounts == nullptr || engineData->matrixRestoreLists == nullptr ||
        engineData->matrixAssignments == nullptr)
        return;
    const int slots = engineData->matrixSlotCount;
    const int count = std::min(engineData->matrixRestoreCounts[container], slots);
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        const int index = engineData->matrixRestoreLists[container * slots + i];
        if (index < 0 || index >= slots)
            continue;
        AM_MatrixAssignment& assignment = engineData->matrixAssignments[index];
        if (assignment.applied == 0 || assignment.target == nullptr)
            continue;
        // A target that someone else wrote meanwhile keeps the new value.
        if (*assignment.target == assignment.appliedValue) {
            changed = changed || std::bit_cast<uint32_t>(*assignment.target) !=
                                     std::bit_cast<uint32_t>(assignment.savedBase);
            *assignment.target = assignment.savedBase;
        }
        // Cleared even when the target kept a newer value, so a second call cannot write the old
        // base over it.
        assignment.applied = 0;
    }
    if (changed)
        AM_countStorageWrite(engineData->storageWrites);
}


// The routine a parent chain calls for a whole circuit; a nested circuit arrives here again
// through its own entry. Pending changes come first so the members run in their new state. Nothing
// may return between applyMatrix and restoreMatrix, or the targets would keep their modulated
// values.
void AM_CircuitObject::processChain(int* startChunk, int* chunkCount, CircuitChainEntry* entry,
                                    EngineData* engineData)
{
    if (entry == nullptr || entry->member == nullptr || startChunk == nullptr || chunkCount == nullptr)
        return;
    auto* circuit = static_cast<AM_CircuitObject*>(entry->member);
    circuit->applyPendingChanges(engineData);
    auto* header = static_cast<AM_CircuitHeader*>(entry->globalData);
    if (header == nullptr || header->entries == nullptr)
        return;
    // Stored before any member runs, because beginIsolation works out its control position from a
    // voice block.
    if (entry->voiceData != nullptr) {
        auto* block = static_cast<AM_CircuitVoiceBlock*>(entry->voiceData);
        block->chunkCount = *chunkCount;
        block->startChunk = *startChunk;
    }
    applyMatrix(header->containerIndex, *startChunk, *chunkCount, engineData);
    for (int position = 0; position < header->orderCount; ++position) {
        CircuitChainEntry& member = header->entries[header->order[position]];
        // Members take over the voice of the circuit's entry, so the same chain can be rendered
        // for one voice after another.
        member.voiceIndex = entry->voiceIndex;
        renderIsolatedModule(circuit, startChunk, chunkCount, &member, engineData);
    }
    restoreMatrix(header->containerIndex, engineData);
}

// Renders one member, on a private copy of its global data if it wants processing, is in use, is
// no container and fits the scratch. Attached views can then alter values for this run alone. What
// the routine writes into the copy is not carried back. The scratch belongs to the circuit, so
// members must run one after another.
void AM_CircuitObject::renderIsolatedModule(AM_CircuitObject* circuit, int* startChunk, int* chunkCount,
                                            CircuitChainEntry* entry, EngineData* engineData)
{
    if (entry == nullptr || entry->member == nullptr)
        return;
    AM_AudioObject* member = entry->member;
    const bool wants = member->wantsProcessing();
    void* const ownGlobal = entry->globalData;
    const bool enabled = (entry->flags & CircuitChainEntry::kEnabled) != 0;
    bool copied = false;
    AM_AttachedView* views = nullptr;
    if (enabled && circuit != nullptr && member->isInUse()) {
        const int size = member->getDataSize();
        // A member above the scratch size is refused the copy and runs on its own data.
        if (wants && (member->getFlags() & AM_AudioFlagContainer) == 0 && ownGlobal != nullptr && size >= 0 &&
            size <= kIsolationScratchBytes) {
            std::memcpy(circuit->isolationScratch, ownGlobal, static_cast<std::size_t>(size));
            entry->globalData = circuit->isolationScratch;
            copied = true;
            views = circuit->beginIsolation(member, circuit->isolationScratch, entry->voiceIndex, engineData);
        } else {
            circuit->beginIsolation(member, member->getGlobalData(), entry->voiceIndex, engineData);
        }
    }
    // Fading is tested before the enabled bit, so a member just switched off keeps running until
    // its fade has ended. After that a disabled member is not run at all.
    if (entry->fading != 0)
        runChainEntry(startChunk, chunkCount, entry, engineData);
    else if (enabled && entry->routine != nullptr)
        entry->routine(startChunk, chunkCount, entry, engineData);
    // A member without buffers of its own (and no refresh of all) has no values to take.
    if (member->getModBufferCount() > 0 || (member->getFlags() & AM_AudioFlagRefreshAllBuffers) != 0)
        takeModOutputValues(member, *startChunk, *chunkCount, engineData);
    if (copied && views != nullptr)
        circuit->endIsolation(member, views, engineData);
    // The entry must point to its own data again: the next isolated member overwrites the scratch,
    // and a later run would copy from it.
    entry->globalData = ownGlobal;
}

// Runs a fading member and mixes its output with the unprocessed input. The input is saved to the
// scratch buffers first, then the routine runs, then both are blended per sample and the reached
// level is kept for the next range.
void AM_CircuitObject::runChainEntry(int* startChunk, int* chunkCount, CircuitChainEntry* entry,
                                     EngineData* engineData)
{
    if (entry == nullptr || entry->member == nullptr || engineData == nullptr || startChunk == nullptr ||
        chunkCount == nullptr)
        return;
    AM_AudioObject* member = entry->member;
    // This is an entry just switched on whose fade has not moved yet, so it starts from a fresh
    // state. It also covers linked members, which switchEntry does not reset itself.
    if (entry->dryLevel >= 1.0f && entry->bypassed == 0)
        member->resetState();

    // A level between the ends continues where it stopped. At an end, the stamp decides: a switch
    // made at the current chunk count starts its fade there. An older stamp means the fade was not
    // rendered when it was due, so the level goes straight to its target and no crossfade is
    // heard.
    float level;
    if (entry->dryLevel > 0.0f && entry->dryLevel < 1.0f)
        level = entry->dryLevel;
    else if (entry->changeStamp >= static_cast<uint64_t>(engineData->totalChunks))
        level = entry->dryLevel;
    else
        level = entry->bypassed != 0 ? 1.0f : 0.0f;

    // A chunk is 16 samples: start chunk 2 with 4 chunks covers samples 32 to 95.
    const int firstSample = *startChunk * 16;
    const int samples = *chunkCount * 16;
    int channelsToMix = member->getChannelCount();
    // Mixing needs a scratch buffer, an input and an output channel for each channel, so the
    // smallest number available wins. A result of zero or less skips the loops, while the member
    // still runs and its level still moves on.
    channelsToMix = std::min(channelsToMix, engineData->scratchBufferCount);
    channelsToMix = std::min(channelsToMix, engineData->channelBufferCount - entry->inputChannel);
    channelsToMix = std::min(channelsToMix, engineData->channelBufferCount - entry->outputChannel);
    const bool canMix = engineData->channelBuffers != nullptr && engineData->scratchBuffers != nullptr &&
                        firstSample >= 0 && samples > 0 && firstSample + samples <= EngineData::kSamplesPerBuffer;
    if (!canMix)
        channelsToMix = 0;

    // Saved before the routine runs, because input and output may be the same channel and the
    // routine would then overwrite the dry signal.
    for (int c = 0; c < channelsToMix; ++c)
        std::memcpy(engineData->scratch(c) + firstSample, engineData->channel(entry->inputChannel + c) + firstSample,
                    static_cast<std::size_t>(samples) * sizeof(float));

    if (entry->routine != nullptr)
        entry->routine(startChunk, chunkCount, entry, engineData);

    // At 48000 Hz a fade time of 0.25 s is 12000 samples, so the level moves by 1/12000 per
    // sample. A time shorter than one sample gives a step of 1, a switch within a single sample.
    const float fadeSamples = std::trunc(engineData->sampleRate * entry->fadeTimeSeconds);
    const float step = fadeSamples >= 1.0f ? 1.0f / fadeSamples : 1.0f;
    const bool rising = entry->bypassed != 0;
    const bool moving = rising ? level < 1.0f : level > 0.0f;
    for (int c = 0; c < channelsToMix; ++c) {
        const float* dry = engineData->scratch(c) + firstSample;
        float* out = engineData->channel(entry->outputChannel + c) + firstSample;
        if (!moving) {
            // The level sits at its end: a bypassed entry passes the dry
            // signal, an active one keeps the member's output.
            if (rising)
                std::memcpy(out, dry, static_cast<std::size_t>(samples) * sizeof(float));
            continue;
        }
        // Linear crossfade, level stepping per sample and held at its end.
        float mixLevel = level;
        // Clamping inside the loop lets a fade end in the middle of a range: from level 1 with a
        // step of 0.25 the dry share is 1, 0.75, 0.5, 0.25 and then 0 for the rest.
        for (int i = 0; i < samples; ++i) {
            const float held = std::clamp(mixLevel, 0.0f, 1.0f);
            out[i] = dry[i] * held + out[i] * (1.0f - held);
            mixLevel += rising ? step : -step;
        }
    }
    // Computed from the starting level and the sample count, not from mixLevel, so the fade also
    // advances when no channel could be mixed. Level 1 with a fade of 640 samples and a range of
    // 64 goes to 0.9.
    const float next = level + static_cast<float>(samples) * (rising ? step : -step);
    entry->dryLevel = std::clamp(next, 0.0f, 1.0f);
    // At either end the fade is over. From the next range on, an enabled member is called directly
    // without the copy of its input, and a bypassed one is skipped.
    if (entry->dryLevel <= 0.0f || entry->dryLevel >= 1.0f)
        entry->fading = 0;
}
