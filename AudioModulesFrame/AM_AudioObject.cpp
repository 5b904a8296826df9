/*
 * Implements the base node of a tree of audio modules: names, ids, parameters, data layout,
 * activity and searches. Many walks call the first child and then the next sibling, so a call on
 * one node also covers the siblings after it. Numbering messages hand out ids through a shared
 * counter, and later messages use those ids as table indices. For memory, layoutVoiceData and
 * layoutGlobalData first fix the sizes, then assignData moves two cursors to place each object and
 * copies the voices. Parameters have an index within their object and one counted over the tree;
 * locateParameter turns the second into the first.
 */
#include "AudioModulesFrame/AM_AudioObject.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_FramePeers.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_Random.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr char kDashes[] = "--------------------------------------------------------------------";

// Rounds up to a multiple of 16: 1 and 16 give 16, 17 gives 32. Zero and negative sizes give 0, so
// an object without data takes no space.
int roundUp16(int bytes)
{
    return bytes > 0 ? (bytes + 15) & ~15 : 0;
}

char* allocateText()
{
    auto* text = static_cast<char*>(trackedAlloc(AM_AudioObject::kTextBufferSize, __FILE__, __LINE__));
    text[0] = '\0';
    return text;
}

// Depth-first search: a node is tested before its children, and its children before its next
// sibling. Siblings after the start node are searched too, not just its subtree. A null start
// returns null.
template <typename Match>
AM_AudioObject* searchTree(AM_AudioObject* node, const Match& match)
{
    for (; node != nullptr; node = node->getNextAudioSibling()) {
        if (match(node))
            return node;
        if (AM_AudioObject* found = searchTree(node->getFirstAudioChild(), match))
            return found;
    }
    return nullptr;
}

} // namespace

// Copies at most size - 1 characters and terminates the result, so with size 4 "abcdef" becomes
// "abc". A null src gives an empty string; a null dest or a size of 0 or less writes nothing.
void AM_copyBounded(char* dest, int size, const char* src) noexcept
{
    if (dest == nullptr || size <= 0)
        return;
    const std::size_t length = src != nullptr ? strnlen(src, static_cast<std::size_t>(size - 1)) : 0;
    if (length > 0)
        std::memcpy(dest, src, length);
    dest[length] = '\0';
}

// ---------------------------------------------------------------------------
// Event chains

void AM_MidiEventChain::processMidiEvent(int, int, int, float, float) {}

// The event is handled here before it goes to the next member, whose putMidiEvent does the same,
// so it runs down the chain in link order until a member has no successor.
void AM_MidiEventChain::putMidiEvent(int type, int channel, int offset, float value1, float value2)
{
    processMidiEvent(type, channel, offset, value1, value2);
    passMidiEvent(type, channel, offset, value1, value2);
}

void AM_MidiEventChain::passMidiEvent(int type, int channel, int offset, float value1, float value2)
{
    if (nextMidiMember != nullptr)
        nextMidiMember->putMidiEvent(type, channel, offset, value1, value2);
}

void AM_GateEventChain::processGateEvent(int*, int*, float*, float*, EngineData*) {}

// The same pointers go on to the next member, so whatever processGateEvent writes through them is
// what the rest of the chain receives.
void AM_GateEventChain::putGateEvent(int* voice, int* kind, float* value, float* value2, EngineData* engine)
{
    processGateEvent(voice, kind, value, value2, engine);
    passGateEvent(voice, kind, value, value2, engine);
}

void AM_GateEventChain::passGateEvent(int* voice, int* kind, float* value, float* value2, EngineData* engine)
{
    if (nextGateMember != nullptr)
        nextGateMember->putGateEvent(voice, kind, value, value2, engine);
}

bool AM_AttachedView::queryIsolatedRun(int, int, EngineData*, void*)
{
    return false;
}

void AM_AttachedView::isolatedRunDone(AM_AudioObject*, EngineData*) {}

// ---------------------------------------------------------------------------
// Construction and tree

AM_AudioObject::AM_AudioObject(AM_AudioOwner* objectOwner, const char* name) : owner(objectOwner)
{
    addFlags(AM_AudioFlagAudioObject);
    setTreeKind(kTreeKind);
    AM_copyBounded(fullName, kNameSize, name != nullptr ? name : "untitled");
    // The short name is the part of the full name before the first colon, cut at kShortNameLimit
    // characters and stripped of trailing spaces: "Osc 1 : Main" gives "Osc 1".
    std::size_t length = 0;
    while (length < kShortNameLimit && fullName[length] != '\0' && fullName[length] != ':')
        ++length;
    while (length > 0 && fullName[length - 1] == ' ')
        --length;
    std::memcpy(shortName, fullName, length);
    shortName[length] = '\0';
}

AM_AudioObject::~AM_AudioObject()
{
    // From here on the node is a plain tree node, as a dynamic_cast would see
    // it while the tree's destructor unlinks and deletes the rest.
    setTreeKind(0);
    trackedFree(commandText);
    trackedFree(labelText);
    // Other objects may hold the same block, so this gives up one reference instead of freeing the
    // block outright.
    releaseSharedData();
}

const char* AM_AudioObject::getName() const
{
    return fullName;
}

EngineData* AM_AudioObject::ownerEngineData() const
{
    return owner != nullptr ? owner->getEngineData() : nullptr;
}

void AM_AudioObject::addChild(AM_Tree* node)
{
    if (auto* child = dynamic_cast<AM_AudioObject*>(node))
        add(child);
    else
        AM_Tree::addChild(node);
}

// A short name that is already taken is logged, but the child is still added. The child and its
// subtree then take this object's group; its siblings are left out of that walk. False is returned
// for a null child.
bool AM_AudioObject::add(AM_AudioObject* child)
{
    if (child == nullptr)
        return false;
    // Climbs to the parent, or to the previous sibling where there is no parent, until neither
    // exists. Stopping at the topmost parent would leave out its earlier siblings, because the
    // search below runs forward.
    AM_Tree* top = this;
    for (;;) {
        if (top->getParent() != nullptr)
            top = top->getParent();
        else if (top->getPrevSibling() != nullptr)
            top = top->getPrevSibling();
        else
            break;
    }
    // Trees of the audio manager are rooted in an audio object; another root is not searched.
    if (auto* root = dynamic_cast<AM_AudioObject*>(top)) {
        // The search has to run before the child is linked in; afterwards it could find the child
        // itself and report a conflict with its own name.
        if (AM_AudioObject* found = findByShortName(root, child->shortName))
            logMessage("AM_AudioObject::add: new item \"%s\" is conflicting with module \"%s", child->getName(),
                       found->getName());
    }
    AM_Tree::addChild(child);
    child->setGroup(group, true, false);
    return true;
}

// The slot is chosen by id, so AM_MsgNumberObjects must have numbered the object before, and the
// table must have an entry for that id.
void AM_AudioObject::writeDirectoryEntry(AM_ModuleDirectoryEntry* table) const
{
    AM_ModuleDirectoryEntry& entry = table[id];
    std::memcpy(entry.shortName, shortName, sizeof(entry.shortName));
    const char* longPart = fullName;
    const std::size_t length = std::strlen(fullName);
    const char* colon = std::strchr(fullName, ':');
    // The part after the colon is used if it has at least three characters, counting a leading
    // space: "Osc: A1" gives "A1", while "Osc:A1" keeps the full name. The length test comes first
    // because length - 3 is unsigned and would wrap for shorter names.
    if (length >= 4 && colon != nullptr && static_cast<std::size_t>(colon - fullName) < length - 3) {
        longPart = colon + 1;
        if (*longPart == ' ')
            ++longPart;
    }
    AM_copyBounded(entry.longName, kDirectoryLongNameSize, longPart);
    entry.id = id;
    entry.group = group;
    entry.directoryFlag = directoryFlag;
}

// Order between messages matters. AM_MsgNumberObjects sets the id that the module table, module
// list and circuit area use; AM_MsgNumberSources must precede AM_MsgDescribeSources, and
// AM_MsgCircuitCounter must precede AM_MsgCircuitArea. Types not listed here go to AM_Tree.
void AM_AudioObject::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    switch (type) {
    case AM_MsgTextCommand:
        if (auto* source = dynamic_cast<AM_InterComTextSource*>(sender))
            textCommand(source->getCurrentMessage(), source->getCurrentArgument());
        return;
    case AM_MsgModuleTable:
        if (data != nullptr)
            writeDirectoryEntry(static_cast<AM_ModuleDirectoryEntry*>(data));
        return;
    case AM_MsgNumberSources:
        if (data != nullptr && modOutputCount > 0)
            numberModOutputs(*static_cast<int32_t*>(data));
        return;
    case AM_MsgNumberOutputRows:
        // Claims a run of rows from the shared counter: with the counter at 5 and 3 buffers, this
        // object gets rows 5 to 7 and leaves the counter at 8.
        if (data != nullptr && modBufferCount > 0) {
            auto* counter = static_cast<int32_t*>(data);
            firstModBuffer = *counter;
            *counter += modBufferCount;
        }
        return;
    case AM_MsgDescribeSources:
        if (data != nullptr) {
            // The array is indexed by output id across objects, not by local index: a first id of
            // 4 with two outputs fills entries 4 and 5. It must therefore reach the highest id
            // handed out.
            auto* infos = static_cast<AM_ModOutputInfo*>(data);
            for (int i = 0; i < modOutputCount; ++i)
                describeModSource(i, &infos[firstModOutputId + i]);
        }
        return;
    case AM_MsgNumberObjects:
        if (data != nullptr) {
            auto* counter = static_cast<int32_t*>(data);
            id = *counter;
            ++*counter;
        }
        return;
    case AM_MsgModuleList:
        if (data != nullptr)
            static_cast<AM_AudioObject**>(data)[id] = this;
        return;
    case AM_MsgCommandText:
        if (data != nullptr)
            keepText(commandText, static_cast<const char*>(data));
        return;
    case AM_MsgMessageTable:
        // The sender's table must be at least as large as messageTable, since the size copied is
        // taken from the destination.
        if (data != nullptr)
            std::memcpy(messageTable, data, sizeof(messageTable));
        return;
    case AM_MsgCircuitCounter:
        // Containers get a second, dense numbering next to their id. AM_MsgCircuitArea then uses
        // containerIndex as the position and stores the id there, which gives a map from container
        // number to object id.
        if (data != nullptr && (flags & AM_AudioFlagContainer) != 0) {
            auto* counter = static_cast<int32_t*>(data);
            containerIndex = *counter;
            ++*counter;
        }
        return;
    case AM_MsgCircuitArea:
        if (data != nullptr && containerIndex >= 0)
            static_cast<int32_t*>(data)[containerIndex] = id;
        return;
    case AM_MsgPrintDiagnostics:
        printDiagnostics();
        return;
    case AM_MsgLabelText:
        if (data != nullptr)
            keepText(labelText, static_cast<const char*>(data));
        return;
    default:
        AM_Tree::handleMessage(sender, type, value, data);
        return;
    }
}

// Takes modOutputCount consecutive ids from the counter and rebuilds the mask that testActiveMask
// compares with the sources in use.
void AM_AudioObject::numberModOutputs(int32_t& counter)
{
    firstModOutputId = counter;
    counter += modOutputCount;
    modOutputMask = 0;
    for (int outputId = firstModOutputId; outputId < firstModOutputId + modOutputCount; ++outputId) {
        // Ids 1 to 23 map to bits 0 to 22, and ids from 24 on map to bit 32 and up, leaving bits
        // 23 to 31 unset. With the counter at 22 and three outputs, ids 22, 23 and 24 set bits 21,
        // 22 and 32. Ids outside both ranges get no bit. kMaxModOutputId may not exceed 55, or the
        // shift would reach 64.
        if (outputId >= 1 && outputId <= 23)
            modOutputMask |= uint64_t{1} << (outputId - 1);
        else if (outputId >= 24 && outputId <= kMaxModOutputId)
            modOutputMask |= uint64_t{1} << (outputId + 8);
    }
}

// The buffer is allocated on the first text and reused for later ones, which are cut to
// kTextBufferSize - 1 characters. The object owns it until the destructor frees it.
void AM_AudioObject::keepText(char*& buffer, const char* text)
{
    if (buffer == nullptr)
        buffer = allocateText();
    AM_copyBounded(buffer, kTextBufferSize, text);
}

// ---------------------------------------------------------------------------
// Sizes, data, sharing

int AM_AudioObject::getLatency()
{
    // Activity is asked only of objects with a latency: it walks up to the
    // root, and this sum runs over the whole graph per host block.
    int total = latency != 0 && isActive() ? latency : 0;
    if (AM_AudioObject* next = getNextAudioSibling())
        total += next->getLatency();
    if ((flags & AM_AudioFlagContainer) != 0) {
        if (AM_AudioObject* child = getFirstAudioChild())
            total += child->getLatency();
    }
    return total;
}

void AM_AudioObject::setInheritedValue(int value)
{
    inheritedValue = value;
    if (AM_AudioObject* child = getFirstAudioChild())
        child->setInheritedValue(value);
}

// Grows the data on demand and does not shrink it. A larger request frees the old bytes and
// returns a new zeroed area, so earlier contents are lost and pointers obtained before become
// invalid. Objects that share the block reach the new area through the same AM_SharedData.
void* AM_AudioObject::allocateSharedData(int size)
{
    if (sharedData == nullptr) {
        void* memory = trackedAlloc(sizeof(AM_SharedData), __FILE__, __LINE__);
        // The count starts at 1 for this object's own reference, which releaseSharedData later
        // takes back.
        sharedData = new (memory) AM_SharedData{nullptr, 0, this, 1};
    }
    if (sharedData->size >= size)
        return sharedData->data;
    trackedFree(sharedData->data);
    sharedData->data = trackedAlloc(static_cast<uint64_t>(size), __FILE__, __LINE__);
    if (sharedData->data != nullptr)
        std::memset(sharedData->data, 0, static_cast<std::size_t>(size));
    sharedData->size = size;
    return sharedData->data;
}

void AM_AudioObject::shareData(AM_SharedData* block)
{
    // An object that already holds a block keeps it with its count unchanged:
    // lowering the count of a block that stays held would free it under its users.
    if (block == nullptr || sharedData != nullptr)
        return;
    sharedData = block;
    ++block->referenceCount;
}

void AM_AudioObject::releaseSharedData()
{
    if (sharedData == nullptr)
        return;
    // The last holder frees the data first, because its pointer is stored in the block. The block
    // was built with placement new, so its destructor is called by hand before its memory is
    // returned.
    if (--sharedData->referenceCount <= 0) {
        trackedFree(sharedData->data);
        sharedData->~AM_SharedData();
        trackedFree(sharedData);
    }
    sharedData = nullptr;
}

// A text shorter than the short name is tested as a prefix. One of equal length is compared
// without its last character, so "LFO2" matches "LFO1". A longer text cannot match, an empty one
// matches any name, and null matches none.
bool AM_AudioObject::matchesShortName(const char* text)
{
    if (text == nullptr)
        return false;
    std::size_t length = std::strlen(text);
    if (length == std::strlen(shortName))
        length = length > 0 ? length - 1 : 0;
    if (length == 0)
        return true;
    return std::strncmp(shortName, text, length) == 0;
}

// ---------------------------------------------------------------------------
// Parameters

const ParamDef* AM_AudioObject::getParameterInfo(int)
{
    return nullptr;
}

int AM_AudioObject::getParameterOptions(int, const FixedString32** names)
{
    if (names != nullptr)
        *names = nullptr;
    return 0;
}

void* AM_AudioObject::getParameterValuePointer(int)
{
    return nullptr;
}

// The pointer has no type of its own, so the definition decides how it is read: integer parameters
// as int32_t, everything else, including a parameter without a definition, as float. A missing
// pointer reads as 0.
float AM_AudioObject::getParameterValue(int index)
{
    void* value = getParameterValuePointer(index);
    if (value == nullptr)
        return 0.0f;
    const ParamDef* def = getParameterInfo(index);
    if (def != nullptr && def->kind() == AM_ParamTypeInteger)
        return static_cast<float>(*static_cast<const int32_t*>(value));
    return *static_cast<const float*>(value);
}

void* AM_AudioObject::getParameterData(int)
{
    return nullptr;
}

void AM_AudioObject::parameterChanged(int, const void*) {}

void AM_AudioObject::setParameterData(int, const void*, int) {}

bool AM_AudioObject::triggerParameter(int, float)
{
    return false;
}

// The owner counts parameters across objects, so the local index is shifted by parameterBase: base
// 40 and index 3 address parameter 43. The value is set before the host is told of the change.
void AM_AudioObject::setOwnerParameter(int index, bool notify, float value)
{
    if (owner == nullptr)
        return;
    owner->setParameterValue(parameterBase + index, false, value);
    if (notify)
        owner->notifyHost(AM_HostParameterChanged, parameterBase + index);
}

float AM_AudioObject::getOwnerParameter(int index)
{
    return owner != nullptr ? owner->getParameterValue(parameterBase + index, false) : 0.0f;
}

void* AM_AudioObject::makeMethodObject(const char* const*, int)
{
    return nullptr;
}

bool AM_AudioObject::writeByPath(int, const char* const*, int, float)
{
    return false;
}

bool AM_AudioObject::readByPath(int, const char* const*, int, float*)
{
    return false;
}

bool AM_AudioObject::callByPath(int, const char* const*, int)
{
    return false;
}

// ---------------------------------------------------------------------------
// Processing

AM_ProcessRoutine AM_AudioObject::getProcessRoutine(EngineData*)
{
    return &AM_AudioObject::defaultProcessRoutine;
}

void AM_AudioObject::process(int*, int*, CircuitChainEntry*, EngineData*) {}

// Bridges the plain routine signature to the object: the chain entry names the member whose
// process is called. An entry without a member is skipped.
void AM_AudioObject::defaultProcessRoutine(int* startChunk, int* chunkCount, CircuitChainEntry* entry,
                                           EngineData* engine)
{
    if (entry != nullptr && entry->member != nullptr)
        entry->member->process(startChunk, chunkCount, entry, engine);
}

void AM_AudioObject::describeModSource(int index, AM_ModOutputInfo* info)
{
    if (info == nullptr)
        return;
    const char* text = getName();
    // The source name is the text after the colon, less the one character that follows it,
    // whatever that is. "LFO: Slow" gives "Slow", or "Slow 0" and "Slow 1" when the object has two
    // outputs.
    if (const char* colon = std::strchr(text, ':')) {
        text = colon + 1;
        if (*text != '\0')
            ++text;
    }
    if (modOutputCount >= 2)
        printFormatted(info->name, "%s %d", text, index);
    else
        printFormatted(info->name, "%s", text);
    info->kind = kDefaultModOutputKind;
    info->valid = 1;
}

// ---------------------------------------------------------------------------
// Groups, use, views, diagnostics

void AM_AudioObject::setGroup(int newGroup, bool toChildren, bool toSiblings)
{
    group = newGroup;
    // Children are called with toSiblings set, so the group reaches the whole level below.
    // Siblings receive toChildren as given here, which lets a caller change one node, its subtree,
    // or the following siblings as well.
    if (toChildren) {
        if (AM_AudioObject* child = getFirstAudioChild())
            child->setGroup(newGroup, true, true);
    }
    if (toSiblings) {
        if (AM_AudioObject* next = getNextAudioSibling())
            next->setGroup(newGroup, toChildren, true);
    }
}

void AM_AudioObject::retainUse(bool up)
{
    useCount += up ? 1 : -1;
}

// An object that is not a container also counts as in use when something below it is. A container
// answers from its own useCount alone.
bool AM_AudioObject::isInUse()
{
    if ((flags & AM_AudioFlagContainer) == 0) {
        for (AM_AudioObject* child = getFirstAudioChild(); child != nullptr; child = child->getNextAudioSibling()) {
            if (child->isInUse())
                return true;
        }
    }
    return useCount != 0;
}

// With AM_AudioFlagViewViaParent the request moves up to the parent, and this object keeps the
// view itself if it has none. Each call replaces lastView. The previous view is returned when the
// key repeats; a new key also replaces keyedView and returns null.
AM_AttachedView* AM_AudioObject::setAttachedView(AM_AttachedView* view, uint64_t key)
{
    if ((flags & AM_AudioFlagViewViaParent) != 0) {
        if (AM_AudioObject* up = getAudioParent())
            return up->setAttachedView(view, key);
    }
    AM_AttachedView* previous = std::atomic_ref<AM_AttachedView*>(lastView).exchange(view, std::memory_order_acq_rel);
    if (key == viewKey)
        return previous;
    viewKey = key;
    // The owner hears of changes between no view and some view: null to a view reports 1, a view
    // to null reports -1, and one view replacing another reports nothing, so its tally stays
    // balanced.
    const bool had = std::atomic_ref<AM_AttachedView*>(keyedView).exchange(view, std::memory_order_acq_rel) != nullptr;
    if (owner != nullptr && had != (view != nullptr))
        owner->attachedViewsChanged(view != nullptr ? 1 : -1);
    return nullptr;
}

void AM_AudioObject::printDiagnostics()
{
    std::printf("\n%s\n", kDashes);
    std::printf("DataDiagnostics Object %s:\n", getName());
    std::printf("%s\n", kDashes);
}

// Prints when the pointer is null or the value is not zero; a value of exactly 0 stays silent.
void AM_AudioObject::checkTestPointer(const char* tag)
{
    if (testPointer == nullptr)
        std::printf("#TEST# NULL @ %s - (%s)\n", tag != nullptr ? tag : "", getName());
    else if (*testPointer != 0.0f)
        std::printf("#TEST# %f @ %s - (%s)\n", static_cast<double>(*testPointer), tag != nullptr ? tag : "",
                    getName());
}

// ---------------------------------------------------------------------------
// Randomisation, links, chains

void AM_AudioObject::randomize(float amountPercent)
{
    if (owner == nullptr)
        return;
    AM_InstanceRandom& random = owner->getInstanceRandom();
    for (int i = 0; i < parameterCount; ++i) {
        // The owner finds the parameter by object id and local position, so the object must have
        // its id before it is randomized. Parameters the owner does not know are skipped.
        const int index = owner->findParameterIndex(id, i);
        if (index < 0)
            continue;
        const ParamDef* def = owner->getParameterDef(index, false);
        if (def == nullptr || (def->flags & (AM_ParamFlagNotSaved | AM_ParamFlagNotSavedNotLearnable)) != 0)
            continue;
        const float current = owner->getParameterValue(index, false);
        const float r = random.next();
        float next = current;
        if (def->kind() == AM_ParamTypeReal) {
            // A real value moves part of the way to a random target. With range 0 to 10, current
            // value 2, r 0.8 and amount 50, the target is 8 and the result is 5.
            const float target = def->minimum + (def->maximum - def->minimum) * r;
            next = current + (target - current) * amountPercent * 0.01f;
        } else if (def->kind() == AM_ParamTypeInteger) {
            // An integer keeps its value, falls back to its default (t above
            // 100: one chance in three, whatever the amount) or, when the amount
            // beats t, jumps to a random whole value.
            const float t = 150.0f * r;
            // With an amount of 40, r 0.2 gives t 30 and a jump, r 0.5 gives t 75 and no change,
            // and r 0.8 gives t 120 and the default. An amount above 100 can still replace the
            // default with a jump.
            if (t > 100.0f)
                next = def->defaultValue;
            if (amountPercent > t) {
                const float value = def->minimum + (def->maximum - def->minimum) * random.next();
                // Rounds to the nearest whole number on either side of zero: 3.7 becomes 4 and
                // -3.7 becomes -4. The offset is just under one half so that the largest float
                // below 0.5 still rounds to 0.
                next = std::trunc(value + (value >= 0.0f ? 0.49999997f : -0.49999997f));
            }
        } else {
            continue;
        }
        owner->setParameterValue(index, false, next);
    }
}

int AM_AudioObject::getLinkedModules(AM_AudioObject* const** list)
{
    if (list != nullptr)
        *list = nullptr;
    return 0;
}

// Links the flagged objects in tree order: this object, its children, then its next siblings. The
// tail is passed in and the new tail returned, so the walk can continue an existing chain. Objects
// without the flag are passed over, but their children are still visited.
AM_MidiEventChain* AM_AudioObject::linkMidiChain(AM_MidiEventChain* last)
{
    if ((flags & AM_AudioFlagMidiChain) != 0) {
        // A link left from an earlier build is cleared first; otherwise the last member could
        // still point at an old successor.
        setNextMidiMember(nullptr);
        if (last != nullptr)
            last->setNextMidiMember(this);
        last = this;
    }
    if (AM_AudioObject* child = getFirstAudioChild())
        last = child->linkMidiChain(last);
    if (AM_AudioObject* next = getNextAudioSibling())
        last = next->linkMidiChain(last);
    return last;
}

// Uses the same order as linkMidiChain but its own flag and links, so an object can be in one
// chain, in both or in neither.
AM_GateEventChain* AM_AudioObject::linkGateChain(AM_GateEventChain* last)
{
    if ((flags & AM_AudioFlagGateChain) != 0) {
        setNextGateMember(nullptr);
        if (last != nullptr)
            last->setNextGateMember(this);
        last = this;
    }
    if (AM_AudioObject* child = getFirstAudioChild())
        last = child->linkGateChain(last);
    if (AM_AudioObject* next = getNextAudioSibling())
        last = next->linkGateChain(last);
    return last;
}

// ---------------------------------------------------------------------------
// Layout

int AM_AudioObject::layoutVoiceData(AM_AudioObject* first)
{
    int sum = 0;
    for (AM_AudioObject* object = first; object != nullptr; object = object->getNextAudioSibling()) {
        // Every channel copy gets its own block: assignData hands out
        // voiceFloats * 4 bytes, which is the rounded size times the copies.
        int size = roundUp16(object->getVoiceDataSize()) * object->channelCopies;
        object->voiceFloats = size / 4;
        // The children's block is needed once per voice. With 20 data bytes, two channel copies,
        // four voices and 48 bytes of children, the object takes 32 * 2 = 64 bytes of its own,
        // voiceFloats is 16, and the total is 64 + 4 * 48 = 256.
        if (AM_AudioObject* child = object->getFirstAudioChild())
            size += object->voiceCount * layoutVoiceData(child);
        sum += size;
    }
    return sum;
}

// Global data exists once per object, so neither channel copies nor voices multiply it. Like the
// voice layout, this covers the start object and its following siblings, and sets the globalFloats
// that assignData relies on.
int AM_AudioObject::layoutGlobalData(AM_AudioObject* first)
{
    int sum = 0;
    for (AM_AudioObject* object = first; object != nullptr; object = object->getNextAudioSibling()) {
        int size = roundUp16(object->getDataSize());
        object->globalFloats = size / 4;
        if (AM_AudioObject* child = object->getFirstAudioChild())
            size += layoutGlobalData(child);
        sum += size;
    }
    return sum;
}

// Both layout passes must have run first, since the cursors advance by voiceFloats and
// globalFloats. The cursors are references shared by the whole walk, so each object's data is
// followed by that of its children and then its siblings. The buffers must hold the sums the
// layout functions return.
void AM_AudioObject::assignData(uint8_t*& voiceCursor, uint8_t*& globalCursor, EngineData* engine)
{
    voiceData = voiceCursor;
    globalData = globalCursor;
    voiceCursor += static_cast<std::ptrdiff_t>(voiceFloats) * 4;
    globalCursor += static_cast<std::ptrdiff_t>(globalFloats) * 4;
    if (AM_AudioObject* child = getFirstAudioChild()) {
        child->assignData(voiceCursor, globalCursor, engine);
        // The child call has placed and initialised the first voice, so the copies start out with
        // initialised data. With four voices and a stride of 48, the cursor skips 3 * 48 = 144
        // further bytes, in agreement with the layout total.
        if (voiceCount >= 2) {
            const int stride = layoutVoiceData(child);
            child->replicateVoiceData(voiceCount, stride);
            voiceCursor += static_cast<std::ptrdiff_t>((voiceCount - 1) * stride) & ~std::ptrdiff_t{3};
        }
    }
    if (AM_AudioObject* next = getNextAudioSibling())
        next->assignData(voiceCursor, globalCursor, engine);
    // Runs last, when this object's children and following siblings already have their data and
    // have been initialised.
    initData(engine);
}

// Goes through children, then following siblings, then this object, so an object's
// prepareProcessing can count on its children being prepared.
void AM_AudioObject::prepareSubtree()
{
    if (AM_AudioObject* child = getFirstAudioChild())
        child->prepareSubtree();
    if (AM_AudioObject* next = getNextAudioSibling())
        next->prepareSubtree();
    prepareProcessing();
}

// The stride is the size of one voice of the whole child list, so children and siblings all use
// the same one. Each object copies its own block from the first voice into the others;
// voiceDataReplicated is called even when there was nothing to copy.
void AM_AudioObject::replicateVoiceData(int count, int stride)
{
    replicationCount = count;
    replicationStride = stride;
    if (voiceData != nullptr && count >= 2 && voiceFloats > 0) {
        const std::ptrdiff_t step = stride & ~3;
        for (int k = 1; k < count; ++k)
            std::memmove(voiceData + k * step, voiceData, static_cast<std::size_t>(voiceFloats) * 4);
    }
    if (AM_AudioObject* child = getFirstAudioChild())
        child->replicateVoiceData(count, stride);
    if (AM_AudioObject* next = getNextAudioSibling())
        next->replicateVoiceData(count, stride);
    voiceDataReplicated();
}

// ---------------------------------------------------------------------------
// Parameter index over the tree

int AM_AudioObject::getNumParameters(bool recursive)
{
    // The recursive count includes following siblings, not just the subtree, so calling it on a
    // first child counts the whole level and everything below.
    int count = parameterCount;
    if (recursive) {
        if (AM_AudioObject* child = getFirstAudioChild())
            count += child->getNumParameters(true);
        if (AM_AudioObject* next = getNextAudioSibling())
            count += next->getNumParameters(true);
    }
    return count;
}

// Counts an object's own parameters first, then its children's, then its next sibling's. With 3 of
// its own, 2 in a child and 4 in a sibling, index 4 is the child's parameter 1 and index 6 the
// sibling's parameter 1. For an index out of range it returns null and leaves ownIndex unchanged.
AM_AudioObject* AM_AudioObject::locateParameter(int treeIndex, int& ownIndex)
{
    if (treeIndex < 0)
        return nullptr;
    AM_AudioObject* node = this;
    int index = treeIndex;
    while (node != nullptr) {
        const int own = node->getNumParameters(false);
        if (index < own) {
            ownIndex = index;
            return node;
        }
        index -= own;
        if (AM_AudioObject* child = node->getFirstAudioChild()) {
            // The first child's recursive count covers all children.
            const int inChildren = child->getNumParameters(true);
            if (index < inChildren) {
                node = child;
                continue;
            }
            index -= inChildren;
        }
        node = node->getNextAudioSibling();
    }
    return nullptr;
}

bool AM_AudioObject::copyParameterInfo(int index, ParamDef* out)
{
    int own = 0;
    AM_AudioObject* node = locateParameter(index, own);
    if (node == nullptr || out == nullptr)
        return false;
    const ParamDef* def = node->getParameterInfo(own);
    if (def == nullptr)
        return false;
    *out = *def;
    // These fields are set after the copy, so they override whatever the module's definition held
    // and tell the caller which object the tree index led to.
    out->moduleId = node->id;
    out->indexInModule = own;
    return true;
}

const ParamDef* AM_AudioObject::findParameterInfo(int index)
{
    int own = 0;
    AM_AudioObject* node = locateParameter(index, own);
    return node != nullptr ? node->getParameterInfo(own) : nullptr;
}

void* AM_AudioObject::findParameterValuePointer(int index)
{
    int own = 0;
    AM_AudioObject* node = locateParameter(index, own);
    return node != nullptr ? node->getParameterValuePointer(own) : nullptr;
}

// The block holds channelCopies equal parts. With voiceFloats 16 and two copies, copy 1 starts 8
// floats, or 32 bytes, into the block. The copy number is not checked against channelCopies.
void* AM_AudioObject::getChannelData(int copy)
{
    if (voiceData == nullptr)
        return nullptr;
    return voiceData + 4 * static_cast<std::ptrdiff_t>(copy * voiceFloats / channelCopies);
}

AM_SharedRandom& AM_AudioObject::soundRandom() const
{
    return owner != nullptr ? owner->getSoundRandom() : AM_SharedRandom::instance();
}

// The children are skipped while this object is inactive, but its following siblings and its own
// state are reset in either case.
void AM_AudioObject::resetSubtree()
{
    if (AM_AudioObject* child = getFirstAudioChild()) {
        if (isActiveFor(0))
            child->resetSubtree();
    }
    if (AM_AudioObject* next = getNextAudioSibling())
        next->resetSubtree();
    resetState();
}

// Checks this object and its subtree without its siblings, and stops at the first one that holds
// sound.
bool AM_AudioObject::holdsSoundInSubtree()
{
    if (holdsSound())
        return true;
    for (AM_AudioObject* child = getFirstAudioChild(); child != nullptr; child = child->getNextAudioSibling()) {
        if (child->holdsSoundInSubtree())
            return true;
    }
    return false;
}

// Children are cleared before the object itself. Its siblings are left alone, unlike in
// resetSubtree, so one branch can be cleared by itself.
void AM_AudioObject::clearRunningStateSubtree()
{
    for (AM_AudioObject* child = getFirstAudioChild(); child != nullptr; child = child->getNextAudioSibling())
        child->clearRunningStateSubtree();
    clearRunningState();
}

void AM_AudioObject::randomizeSubtree(float amountPercent)
{
    if (AM_AudioObject* child = getFirstAudioChild())
        child->randomizeSubtree(amountPercent);
    if (AM_AudioObject* next = getNextAudioSibling())
        next->randomizeSubtree(amountPercent);
    randomize(amountPercent);
}

// ---------------------------------------------------------------------------
// Activity

bool AM_AudioObject::isActive()
{
    return isActiveFor(getId());
}

// An object is active if its ancestors are and its own mask test passes. The parent is asked with
// this object's id, not its own. AM_AudioFlagAlwaysActive ends the climb, so such an object stays
// active under an inactive parent.
bool AM_AudioObject::isActiveFor(int)
{
    if ((flags & AM_AudioFlagAlwaysActive) != 0)
        return true;
    if (AM_AudioObject* up = getAudioParent()) {
        if (!up->isActiveFor(id))
            return false;
    }
    return testActiveMask(ownerEngineData());
}

void AM_AudioObject::setAlwaysActive(bool on)
{
    if (on)
        addFlags(AM_AudioFlagAlwaysActive);
    else
        clearFlags(AM_AudioFlagAlwaysActive);
}

bool AM_AudioObject::testActiveMask(EngineData* engine)
{
    // The mask counts when AM_AudioFlagMaskActivity is set and AM_AudioFlagAlwaysActive is not.
    // Other objects pass, and so does a masked one as long as there is no engine data to compare
    // with.
    if ((flags & (AM_AudioFlagAlwaysActive | AM_AudioFlagMaskActivity)) != AM_AudioFlagMaskActivity)
        return true;
    if (engine == nullptr)
        return true;
    // Active if at least one of its outputs is among the sources in use; both masks must use the
    // bit positions set in numberModOutputs.
    return (modOutputMask & engine->usedSourceMask()) != 0;
}

void AM_AudioObject::setChannels(int input, int output)
{
    inputChannel = input;
    outputChannel = output;
}

// ---------------------------------------------------------------------------
// Searches

AM_AudioObject* AM_AudioObject::findById(AM_AudioObject* root, int objectId)
{
    return searchTree(root, [objectId](AM_AudioObject* node) { return node->id == objectId; });
}

// Needs an exact match, unlike matchesShortName. With duplicate names the first one in tree order
// is returned.
AM_AudioObject* AM_AudioObject::findByShortName(AM_AudioObject* root, const char* text)
{
    if (text == nullptr)
        return nullptr;
    return searchTree(root, [text](AM_AudioObject* node) { return std::strcmp(node->shortName, text) == 0; });
}

AM_AudioObject* AM_AudioObject::findByFullName(AM_AudioObject* root, const char* text)
{
    if (text == nullptr)
        return nullptr;
    return searchTree(root, [text](AM_AudioObject* node) { return std::strcmp(node->fullName, text) == 0; });
}
