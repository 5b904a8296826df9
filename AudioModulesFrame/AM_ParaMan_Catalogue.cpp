// Counting and building the catalogue: the parameter store's layout, the
// modulation source lists, the catalogue records, the public list and the
// meter list.

#include "AudioModulesFrame/AM_ParaMan.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr char kAllocTag[] = "AudioModulesFrame/AM_ParaMan";

int alignUp(int bytes, int alignment)
{
    return (bytes + alignment - 1) / alignment * alignment;
}

template <typename T>
T* allocateArray(int count, int line)
{
    if (count <= 0)
        return nullptr;
    const auto bytes = static_cast<uint64_t>(count) * sizeof(T);
    void* memory = trackedAlloc(bytes, kAllocTag, line);
    std::memset(memory, 0, static_cast<std::size_t>(bytes));
    return static_cast<T*>(memory);
}

// Highest modulation output id + 1 over a tree (message 13 writes at the ids).
int outputIdLimit(AM_AudioObject* node)
{
    int limit = 0;
    for (; node != nullptr; node = node->getNextAudioSibling()) {
        if (node->getModOutputCount() > 0)
            limit = std::max(limit, node->getFirstModOutputId() + node->getModOutputCount());
        limit = std::max(limit, outputIdLimit(node->getFirstAudioChild()));
    }
    return limit;
}

} // namespace

struct AM_ParaMan::StoreLayout {
    int storage = 0;
    int values = 0;
    int smootherIndex = 0;
    int pending = 0;
    int smoothers = 0;
    int metaSlots = 0;
    int changedPosition = 0;
    int changedList = 0;
    int targets = 0;
    int publicList = 0;
    int axisIndex = 0;
    int sourceOffsets = 0;
    int sourceSizes = 0;
    int subListMap = 0;
    int total = 0;
};

struct AM_ParaMan::SourceFacts {
    int firstOfKind[16];
    int firstMarked = -1;
    int subListDefault = 0;
    int allowed[kMaxAllowedSources];
    int allowedCount = 0;
};

struct AM_ParaMan::BuildCursor {
    int previousModule = -2;
    int inherited = 0;
    int nextSmoother = 0;
    int nextTarget = 0;
    int nextAxis = 0;
};

AM_ParaMan::StoreLayout AM_ParaMan::computeLayout() const
{
    const int count = countedEntries;
    StoreLayout layout;
    int at = alignUp(static_cast<int>(sizeof(ParameterStore)), 16);
    auto place = [&at](int bytes, int alignment) {
        at = alignUp(at, alignment);
        const int start = at;
        at += bytes;
        return start;
    };
    layout.storage = place(count * static_cast<int>(sizeof(void*)), alignof(void*));
    layout.values = place(count * 4, 4);
    layout.smootherIndex = place(count * 4, 4);
    layout.pending = place(smoothedCount * 4, 4);
    layout.smoothers = place(smoothedCount * static_cast<int>(sizeof(ParameterSmoother)), alignof(ParameterSmoother));
    layout.metaSlots = place(axisCount * slotsPerAxis * static_cast<int>(sizeof(MetaSlot)), alignof(MetaSlot));
    layout.changedPosition = place(count * 4, 4);
    layout.changedList = place(count * 4, 4);
    layout.targets = place(targetParameterCount * 4, 4);
    layout.publicList = place(count * 4, 4);
    layout.axisIndex = place(axisCount * 4, 4);
    layout.sourceOffsets = place(sourceCount * 4, 4);
    layout.sourceSizes = place(sourceCount * 4, 4);
    layout.subListMap = place(sourceCount * 4, 4);
    layout.total = alignUp(at, 16);
    return layout;
}

int AM_ParaMan::getVoiceDataSize()
{
    if (countedEntries == 0) {
        AM_AudioObject* root = treeRoot();
        countedEntries = root->getNumParameters(true);
        smoothedCount = 0;
        targetParameterCount = 0;
        for (int k = 0; k < countedEntries; ++k) {
            const ParamDef* def = root->findParameterInfo(k);
            if (def == nullptr)
                continue;
            if ((def->flags & AM_ParamFlagSmoothed) != 0)
                ++smoothedCount;
            if ((def->flags & AM_ParamFlagModTarget) != 0)
                ++targetParameterCount;
        }
    }
    if (store == nullptr) {
        const int sources = owner != nullptr ? owner->getModulationSourceCount() : 1;
        sourceCount = sources < 1 ? 1 : sources;  // entry 0 ("none") always exists
    }
    return computeLayout().total;
}

void AM_ParaMan::layoutStore(uint8_t* block, const StoreLayout& layout)
{
    std::memset(block, 0, static_cast<std::size_t>(layout.total));
    store = new (block) ParameterStore();
    store->count = countedEntries;
    store->storage = reinterpret_cast<void**>(block + layout.storage);
    store->values = reinterpret_cast<float*>(block + layout.values);
    store->smootherIndex = reinterpret_cast<int32_t*>(block + layout.smootherIndex);
    store->pending = reinterpret_cast<int32_t*>(block + layout.pending);
    store->smoothers = reinterpret_cast<ParameterSmoother*>(block + layout.smoothers);
    for (int i = 0; i < smoothedCount; ++i)
        new (&store->smoothers[i]) ParameterSmoother();
    store->axisCount = axisCount;
    store->slotsPerAxis = slotsPerAxis;
    store->metaSlots = reinterpret_cast<MetaSlot*>(block + layout.metaSlots);
    for (int i = 0; i < axisCount * slotsPerAxis; ++i)
        new (&store->metaSlots[i]) MetaSlot();
    store->changedPosition = reinterpret_cast<int32_t*>(block + layout.changedPosition);
    store->changedList = reinterpret_cast<int32_t*>(block + layout.changedList);
    store->targets = reinterpret_cast<int32_t*>(block + layout.targets);
    store->publicList = reinterpret_cast<int32_t*>(block + layout.publicList);
    store->axisIndex = reinterpret_cast<int32_t*>(block + layout.axisIndex);
    engine->sourceOffsets = reinterpret_cast<int32_t*>(block + layout.sourceOffsets);
    engine->sourceSizes = reinterpret_cast<int32_t*>(block + layout.sourceSizes);
    engine->subListMap = reinterpret_cast<int32_t*>(block + layout.subListMap);
    engine->modSourceCount = sourceCount;
    for (int k = 0; k < countedEntries; ++k) {
        store->smootherIndex[k] = -1;
        store->changedPosition[k] = -1;
    }
    for (int a = 0; a < axisCount; ++a)
        store->axisIndex[a] = -1;
}

void AM_ParaMan::buildSourceLists(SourceFacts& facts)
{
    std::fill(std::begin(facts.firstOfKind), std::end(facts.firstOfKind), -1);
    // The modules write their outputs at their ids: the list must reach the highest.
    const int capacity = std::max(sourceCount, outputIdLimit(treeRoot()));
    sources = allocateArray<ModulationSource>(capacity, __LINE__);
    for (int i = 0; i < capacity; ++i)
        std::strcpy(sources[i].name, "undefined");
    std::strcpy(sources[0].name, "none");
    sources[0].kind = 2;
    broadcast(0, AM_MsgDescribeSources, 1, sources);

    engine->bipolarSourceMask[0] = 0;
    engine->bipolarSourceMask[1] = 0;
    sourceNames = allocateArray<FixedString32>(sourceCount, __LINE__);
    int offset = 0;
    subListCount = 0;
    int subListDefaultFound = -1;
    for (int s = 0; s < sourceCount; ++s) {
        ModulationSource& source = sources[s];
        source.name[sizeof source.name - 1] = '\0';
        assignFixedString32(sourceNames[s], source.name);
        engine->sourceOffsets[s] = offset;
        engine->sourceSizes[s] = source.valid;
        offset += source.valid;
        if ((source.kind & 0x1) != 0) {
            const AM_SourceBit bit = AM_bipolarMaskBit(s);
            if (bit.valid())
                engine->bipolarSourceMask[bit.word] |= bit.mask;
        }
        if ((source.kind & 0x2) != 0 && facts.allowedCount < kMaxAllowedSources)
            facts.allowed[facts.allowedCount++] = s;
        const int kind = static_cast<int>((source.kind >> 16) & 0xf);
        if (kind != 0 && facts.firstOfKind[kind] < 0)
            facts.firstOfKind[kind] = s;
        if ((source.kind & AM_ParamFlagDefaultMarkedSource) != 0 && s != 0 && facts.firstMarked < 0)
            facts.firstMarked = s;
        if ((source.kind & AM_ParamFlagChoicesAreSubList) != 0) {
            if ((source.kind & AM_ParamFlagDefaultSubListSource) != 0 && subListDefaultFound < 0)
                subListDefaultFound = subListCount;
            engine->subListMap[subListCount++] = s;
        }
    }
    facts.subListDefault = subListDefaultFound < 0 ? 0 : subListDefaultFound;
    subList = allocateArray<ModulationSource>(subListCount, __LINE__);
    subListNames = allocateArray<FixedString32>(subListCount, __LINE__);
    for (int i = 0; i < subListCount; ++i) {
        subList[i] = sources[engine->subListMap[i]];
        subListNames[i] = sourceNames[engine->subListMap[i]];
    }
}

void AM_ParaMan::fillCatalogueEntry(int k, AM_AudioObject* root, const SourceFacts& facts, BuildCursor& cursor)
{
    ParamDef& entry = catalogue[k];
    if (!root->copyParameterInfo(k, &entry)) {
        // A module without a record for one of its parameters: an inert entry.
        entry = ParamDef{};
        entry.type = AM_ParamTypeMeter;
        entry.flags = AM_ParamFlagNotSaved;
        entry.moduleId = -1;
    }
    entry.index = k;
    store->storage[k] = root->findParameterValuePointer(k);
    if (store->storage[k] == nullptr)
        entry.flags &= ~AM_ParamFlagSmoothed;
    store->changedPosition[k] = -1;

    AM_AudioObject* module = moduleById(entry.moduleId);
    if (entry.moduleId != cursor.previousModule) {
        cursor.previousModule = entry.moduleId;
        cursor.inherited = 0;
        if (module != nullptr) {
            module->setParameterBase(k - entry.indexInModule);
            cursor.inherited = module->getInheritedValue();
        }
    }
    entry.order = std::max(entry.order, cursor.inherited);

    if ((entry.flags & AM_ParamFlagSourceSelector) != 0)
        fitSourceSelector(entry, module, facts);
    assignSmoother(k, entry, cursor);

    if (entry.kind() == AM_ParamTypeParamIndex)
        entry.maximum = static_cast<float>(countedEntries - 1);
    // Only this manager's own axes are XY axes; type 2 elsewhere is a plain real.
    if (entry.kind() == AM_ParamTypeRealFixed && entry.moduleId == getId() && entry.indexInModule < axisCount &&
        cursor.nextAxis < axisCount) {
        entry.indexInModule = cursor.nextAxis;
        store->axisIndex[cursor.nextAxis++] = k;
        axisBase = k + 1;
    }
    if (entry.kind() == AM_ParamTypeReal && (entry.flags & AM_ParamFlagModTarget) != 0 &&
        cursor.nextTarget < targetParameterCount)
        store->targets[cursor.nextTarget++] = k;
}

void AM_ParaMan::fitSourceSelector(ParamDef& entry, AM_AudioObject* module, const SourceFacts& facts)
{
    if (entry.maximum == 0.0f)
        entry.maximum = static_cast<float>(sourceCount - 1);
    // A per-voice source module selects only the sources before its own
    // outputs, unless its rule allows its own.
    if (module != nullptr && module->hasModOutputs() && module->getReplicationCount() >= 2) {
        const int first = module->getFirstModOutputId();
        entry.maximum = static_cast<float>((entry.sourceRule & 0x8) != 0
                                               ? first + module->getModOutputCount() - 1
                                               : first - 1);
    }
    entry.minimum = 0.0f;
    const int kind = static_cast<int>((entry.flags & AM_ParamFlagDefaultSourceKindMask) >> 16);
    if (kind != 0 && facts.firstOfKind[kind] >= 0)
        entry.defaultValue = static_cast<float>(facts.firstOfKind[kind]);
    if ((entry.flags & AM_ParamFlagChoicesAreSubList) != 0)
        entry.maximum = static_cast<float>(subListCount - 1);
    if ((entry.flags & AM_ParamFlagDefaultSubListSource) != 0)
        entry.defaultValue = static_cast<float>(facts.subListDefault);
    if ((entry.flags & AM_ParamFlagDefaultMarkedSource) != 0 && facts.firstMarked >= 0)
        entry.defaultValue = static_cast<float>(facts.firstMarked);
    if (kind == 0xe) {
        std::fill(std::begin(entry.allowedSourceMask), std::end(entry.allowedSourceMask), 0u);
        for (int i = 0; i < facts.allowedCount; ++i)
            entry.allowedSourceMask[facts.allowed[i] / 32] |= uint32_t{1} << (facts.allowed[i] % 32);
        entry.maskSet = 1;
    }
}

void AM_ParaMan::assignSmoother(int k, ParamDef& entry, BuildCursor& cursor)
{
    store->smootherIndex[k] = -1;
    if ((entry.flags & AM_ParamFlagSmoothed) != 0 && cursor.nextSmoother < smoothedCount) {
        const int number = cursor.nextSmoother++;
        ParameterSmoother& smoother = store->smoothers[number];
        smoother.catalogueIndex = k;
        smoother.ticksLeft = -1;
        smoother.cyclic = (entry.flags & AM_ParamFlagCyclic) != 0 ? 1u : 0u;
        store->smootherIndex[k] = number;
    } else {
        entry.flags &= ~AM_ParamFlagSmoothed;
    }
}

void AM_ParaMan::buildPublicList()
{
    std::vector<int> order(static_cast<std::size_t>(catalogueCount));
    for (int k = 0; k < catalogueCount; ++k)
        order[static_cast<std::size_t>(k)] = k;
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return catalogue[a].order < catalogue[b].order; });
    int count = 0;
    for (int k : order) {
        if ((catalogue[k].flags & AM_ParamFlagPublic) != 0) {
            store->publicList[count] = k;
            catalogue[k].publicIndex = count++;
        } else {
            catalogue[k].publicIndex = -1;
        }
    }
    store->publicCount = count;
}

void AM_ParaMan::buildCatalogue(EngineData* data)
{
    if (store != nullptr || data == nullptr) {
        logMessage("AM_ParaMan::buildCatalogue: %s\n", store != nullptr ? "built already" : "no engine record");
        return;
    }
    if (countedEntries == 0)
        getVoiceDataSize();
    const StoreLayout layout = computeLayout();
    if (voiceData == nullptr || getVoiceFloats() * 4 < layout.total) {
        logMessage("AM_ParaMan::buildCatalogue: the parameter store (%d bytes) has no room\n", layout.total);
        return;
    }
    engine = data;
    data->storageWrites = &storageWrites;
    layoutStore(voiceData, layout);
    catalogue = allocateArray<ParamDef>(countedEntries, __LINE__);
    store->catalogue = catalogue;
    catalogueCount = countedEntries;

    SourceFacts facts;
    buildSourceLists(facts);

    AM_AudioObject* root = treeRoot();
    BuildCursor cursor;
    for (int k = 0; k < catalogueCount; ++k)
        fillCatalogueEntry(k, root, facts, cursor);
    store->smootherCount = cursor.nextSmoother;
    store->targetCount = cursor.nextTarget;
    if (owner != nullptr)
        owner->catalogueBuilt();

    // Modules' own order wins over their parameters' unless a parameter's order is above 999.
    for (int k = 0; k < catalogueCount; ++k) {
        AM_AudioObject* module = moduleById(catalogue[k].moduleId);
        if (module != nullptr && module->getInheritedValue() != 0 && catalogue[k].order <= 999)
            catalogue[k].order = module->getInheritedValue();
    }
    buildPublicList();

    for (int i = 0; i < axisCount * slotsPerAxis; ++i)
        store->metaSlots[i].target = -1;
    for (int k = 0; k < catalogueCount; ++k) {
        const int kind = catalogue[k].kind();
        if (kind == AM_ParamTypeInteger || kind == AM_ParamTypeReal || kind == AM_ParamTypeRealFixed ||
            kind == AM_ParamTypeParamIndex)
            setParameterValue(k, true, catalogue[k].defaultValue, kOwnArgument);
    }

    AM_AudioManMeters* meters = owner != nullptr ? owner->getMeterFields() : nullptr;
    if (meters == nullptr || meters->keepChannelLayout == 0) {
        const int layoutIndex = coreIndex(kChLay);
        if (getParameter(layoutIndex, false) == 0.0f)
            setParameterValue(layoutIndex, true, 2.0f, kOwnArgument);
    }

    const bool markSources = owner == nullptr || owner->marksPermanentSources();
    for (int id = 0; markSources && id < engine->moduleListCount && engine->moduleList != nullptr; ++id) {
        AM_AudioObject* module = engine->moduleList[id];
        if (module == nullptr || (module->getFlags() & AM_AudioFlagAlwaysActive) == 0 || !module->hasModOutputs())
            continue;
        for (int i = 0; i < module->getModOutputCount(); ++i)
            markSourceAlwaysUsed(module->getFirstModOutputId() + i);
    }

    const int lastController = static_cast<int>(midiControllerChoices().size()) - 1;
    static constexpr const char* kPreferenceNames[2] = {"Control A Default", "Control B Default"};
    for (int which = 0; which < 2; ++which) {
        const int k = coreIndex(which == 0 ? kCtrlA : kCtrlB);
        catalogue[k].maximum = static_cast<float>(lastController);
        int32_t preference = 0;
        if (owner != nullptr && owner->findPreferenceValue(kPreferenceNames[which], preference)) {
            preference = std::clamp(preference, 0, lastController);
            catalogue[k].defaultValue = static_cast<float>(preference);
            (which == 0 ? controllerA : controllerB) = preference;
            store->values[k] = static_cast<float>(preference);
        }
    }
    collectMeterParameters();
}

void AM_ParaMan::collectMeterParameters()
{
    trackedFree(meterList);
    trackedFree(meterLastValues);
    meterList = nullptr;
    meterLastValues = nullptr;
    meterCount = 0;
    for (int k = 0; k < catalogueCount; ++k) {
        if (catalogue[k].kind() == AM_ParamTypeMeter)
            ++meterCount;
    }
    meterList = allocateArray<int32_t>(meterCount, __LINE__);
    meterLastValues = allocateArray<float>(meterCount, __LINE__);
    int n = 0;
    for (int k = 0; k < catalogueCount && n < meterCount; ++k) {
        if (catalogue[k].kind() == AM_ParamTypeMeter)
            meterList[n++] = k;
    }
    if (pollInterval.load(std::memory_order_relaxed) == 0)
        pollInterval.store(kDefaultPollInterval, std::memory_order_relaxed);
    elapsedFrames = 0;
}
