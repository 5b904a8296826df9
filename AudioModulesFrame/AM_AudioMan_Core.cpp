// Core objects of an instance: the parameter manager, "iCom", the main
// circuit and the product's modules, their numbering, the EngineData block
// with the module data, the module tables and the parameter catalogue.

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_InterComSlot.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_PreferencesAudio.h"
#include "AudioModulesFrame/AM_StandAloneParams.h"
#include "AudioModulesFrame/AM_StopWatch.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <cstring>
#include <new>

namespace {

// Builds an instance's object tree and lays out its working memory in one allocation.
// createCoreObjects drives the steps in a fixed order: the parameter tree and modules come first,
// then the numbering, whose counts size the memory, then the EngineData block, and last the
// directories that point into the finished tree. layoutEngineData sums the bytes that
// carveEngineAreas hands out, so a change to one needs the same change in the other. initState
// moves from kConstructed through kBuilding to kReady.
static_assert(sizeof(EngineData) <= AM_AudioMan::kEngineHeadBytes, "the EngineData head fits its fixed part");

std::uintptr_t alignUp(std::uintptr_t value, std::uintptr_t alignment)
{
    // The alignment must be a power of two. With 16, 0x1009 becomes 0x1010 and 0x1010 stays as it
    // is.
    return (value + alignment - 1) & ~(alignment - 1);
}

// Bytes of one matrix slot: its slot record and its assignment record.
constexpr std::int64_t kMatrixSlotBytes =
    (sizeof(AM_MatrixSlotRecord) + sizeof(AM_MatrixAssignment) + 15) / 16 * 16;

int cpuFeatureLevel()
{
    __builtin_cpu_init();
    // The stronger feature is tested first, since a processor with sse3 would pass the sse2 test
    // too and get the lower level.
    if (__builtin_cpu_supports("sse3"))
        return 7;
    if (__builtin_cpu_supports("sse2"))
        return 3;
    return 1;
}

} // namespace

void AM_AudioMan::setMetaControlLayout(std::int32_t controls, std::int32_t targetsPerControl)
{
    // The counts are only stored here and passed on when createParameterTree makes the parameter
    // manager, so they must be set before createCoreObjects. Negative counts become 0.
    metaControlCount = controls < 0 ? 0 : controls;
    metaTargetsPerControl = targetsPerControl < 0 ? 0 : targetsPerControl;
}

void AM_AudioMan::createMainLoopCircuit(AM_AudioObject* object)
{
    // The circuit is made by whichever call comes first, with the buffer count of that moment. A
    // null object makes the circuit and adds nothing.
    if (mainCircuit == nullptr) {
        mainCircuit = new AM_MainLoopCircuit(this, channelBufferCount, "main: Main Output");
        mainCircuit->setHost(host);
    }
    if (object == nullptr)
        return;
    mainCircuit->add(object);
    object->setHost(host);
}

void AM_AudioMan::createCoreObjects()
{
    // A second run would replace the object tree and the memory block that are already in use.
    if (getInitState() != kConstructed) {
        logMessage("AM_AudioMan::createCoreObjects: the core objects exist already\n");
        return;
    }
    initState.store(kBuilding, std::memory_order_release);

    // The product row decides which audio preferences exist.
    if (const PluginVariant* row = AM_findPluginVariantByName(identity.pluginName)) {
        // A product without a row keeps the identity it has. The preference flag is only ever
        // raised here, not cleared.
        identity.isInstrument = row->effectFlag == 0;
        if (identity.isInstrument)
            identity.hasInstrumentPreferences = true;
    }
    createParameterTree();
    buildModules();
    // The numbering needs the complete tree, and the layout needs its counts: a module added after
    // this point would have no room in the block.
    numberObjects();
    layoutEngineData();
    buildModuleDirectory();

    EngineData& engine = *engineData;
    engine.barLength = 4.0f;
    engine.tempo = 120.0;
    engine.songPosition = 0.0;
    engine.barStart = 0.0f;
    engine.hostPlaying = 0;
    broadcast(2, AM_MsgCircuitArea, 0, engine.circuitIds);

    readSharedPreferences();

    // The catalogue comes before the modules are prepared, and the startup state is loaded after
    // the reset, so that the reset cannot undo loaded values.
    paraMan->buildCatalogue(engineData);
    mainCircuit->prepareSubtree();
    mainCircuit->resetSubtree();
    moduleGraphReady();
    loadStartupState();
    connectMidiAssignments();
    paraMan->resetPatchFileName();

    // No host buffers are known before the first block; the routing reads null as not connected.
    for (int channel = 0; channel < EngineData::kHostChannels; ++channel) {
        engine.outputChannels[channel] = nullptr;
        engine.inputChannels[channel] = nullptr;
        engine.auxInputChannels[channel] = nullptr;
    }

    stopWatch = new AM_StopWatch(this, "watch: watch");
    timerReference = AM_StopWatch::monotonicNanoseconds();
    // Stored last and with release order, so that a thread which reads kReady with acquire order
    // also sees the finished objects.
    initState.store(kReady, std::memory_order_release);
}

void AM_AudioMan::createParameterTree()
{
    // The parameter manager derives its catalogue from the meta and matrix
    // counts and makes its keyword manager; it takes platform, format and
    // controller names itself.
    paraMan = new AM_ParaMan(this, metaControlCount, metaTargetsPerControl, matrixSlotCount);
    createMainLoopCircuit(paraMan);
    patchTarget = paraMan;

    interCom = new AM_InterComObject(this, this);
    paraMan->add(interCom);
    if (standAloneData != nullptr) {
        auto* standAlone = new AM_StandAloneParams(this, "StdAlne: StandAloneParams");
        standAlone->setAudioManData(standAloneData);
        paraMan->add(standAlone);
    }
}

void AM_AudioMan::numberObjects()
{
    // Signal slots and modulation sources count from 1 (0 is "none").
    signalSlotCount = 1;
    modSourceCount = 1;
    voiceCircuitCount = 0;
    // Each counter is passed by address and raised by the objects that take a number. What it
    // holds afterwards sizes the areas in layoutEngineData.
    broadcast(0, AM_MsgNumberOutputRows, 0, &signalSlotCount);
    broadcast(0, AM_MsgNumberSources, 0, &modSourceCount);
    broadcast(0, AM_MsgCircuitCounter, 0, &voiceCircuitCount);
}

void AM_AudioMan::layoutEngineData()
{
    // EngineData: the fixed head, then the areas, then the module data.
    const std::int64_t slots = signalSlotCount;
    const std::int64_t portChannels = identity.channelsPerPort > 0 ? identity.channelsPerPort : 0;
    const std::int64_t buffers = channelBufferCount;
    const std::int64_t matrix = matrixSlotCount;
    const std::int64_t circuits = voiceCircuitCount;
    const int globalBytes = AM_AudioObject::layoutGlobalData(mainCircuit);
    const int voiceBytes = AM_AudioObject::layoutVoiceData(mainCircuit);
    // The terms follow carveEngineAreas. A signal slot takes 16 bus floats, an active flag and a
    // value, thus 72 bytes; a channel buffer takes 64 floats, thus 256. A circuit takes three
    // integers, plus one entry for each matrix slot in both lists. Per port channel 2048 of the
    // 2816 bytes are handed out. The slack has to cover two alignments of up to 15 bytes each.
    const std::int64_t total = kEngineHeadBytes + 68 * slots + 4 * slots + 2816 * portChannels + 256 * buffers +
                               kMatrixSlotBytes * matrix + 12 * circuits + 8 * matrix * circuits + globalBytes +
                               voiceBytes + kEngineSlackBytes;
    engineDataSize = static_cast<std::int32_t>(total);
    engineDataAllocation = AM_TRACKED_ALLOC(static_cast<std::uint64_t>(total));
    // The buses, buffers and module data have no constructor call here, so this is what gives them
    // a defined start.
    std::memset(engineDataAllocation, 0, static_cast<std::size_t>(total));
    // The block may begin up to 15 bytes into the allocation, so engineDataAllocation keeps the
    // raw pointer, the one that can be freed.
    auto* block = reinterpret_cast<std::uint8_t*>(alignUp(reinterpret_cast<std::uintptr_t>(engineDataAllocation), 16));
    engineData = new (block) EngineData();

    std::uint8_t* cursor = carveEngineAreas(block + kEngineHeadBytes);
    auto* globalStart = reinterpret_cast<std::uint8_t*>(alignUp(reinterpret_cast<std::uintptr_t>(cursor), 16));
    std::uint8_t* voiceStart = globalStart + (globalBytes & ~3);

    // Filled before assignData, so that modules which read the counts through engineData find them
    // set.
    fillEngineHead();

    std::uint8_t* voiceCursor = voiceStart;
    std::uint8_t* globalCursor = globalStart;
    mainCircuit->assignData(voiceCursor, globalCursor, engineData);
}

std::uint8_t* AM_AudioMan::carveEngineAreas(std::uint8_t* cursor)
{
    EngineData& engine = *engineData;
    const std::int64_t slots = signalSlotCount;
    const std::int64_t portChannels = identity.channelsPerPort > 0 ? identity.channelsPerPort : 0;
    const std::int64_t buffers = channelBufferCount;
    const std::int64_t matrix = matrixSlotCount;
    const std::int64_t circuits = voiceCircuitCount;
    // Each call returns the present position and moves past the area, so the order of calls is the
    // order in memory. An area of 0 bytes gets the address of the next one, not null.
    auto take = [&cursor](std::int64_t bytes) {
        std::uint8_t* start = cursor;
        cursor += bytes;
        return start;
    };
    engine.controlBus = reinterpret_cast<float*>(take(slots * 16 * 4));
    latencyBuffer = reinterpret_cast<float*>(take(3 * portChannels * 64 * 4));
    engine.channelBuffers = reinterpret_cast<float*>(take(buffers * 64 * 4));
    engine.scratchBuffers = reinterpret_cast<float*>(take(portChannels * 64 * 4));
    engine.perChannelArea = reinterpret_cast<float*>(take(portChannels * 256 * 4));
    engine.matrixSlots = reinterpret_cast<AM_MatrixSlotRecord*>(take(matrix * sizeof(AM_MatrixSlotRecord)));
    // The assignments get what the slot records leave of the rounded slot size. Records of 40 and
    // 30 bytes, say, would make a slot of 80 and leave 40 here for each assignment, padding
    // included.
    engine.matrixAssignments = reinterpret_cast<AM_MatrixAssignment*>(
        take(kMatrixSlotBytes * matrix - matrix * static_cast<std::int64_t>(sizeof(AM_MatrixSlotRecord))));
    for (std::int64_t i = 0; i < matrix; ++i) {
        // The records are constructed in place, because zeroed bytes need not equal the members'
        // default values.
        new (&engine.matrixSlots[i]) AM_MatrixSlotRecord();
        new (&engine.matrixAssignments[i]) AM_MatrixAssignment();
    }
    engine.circuitIds = reinterpret_cast<std::int32_t*>(take(circuits * 4));
    engine.matrixApplyCounts = reinterpret_cast<std::int32_t*>(take(circuits * 4));
    // Each circuit has room for every matrix slot, so a list cannot outgrow its part even when all
    // slots act on one circuit.
    engine.matrixApplyLists = reinterpret_cast<std::int32_t*>(take(matrix * circuits * 4));
    engine.matrixRestoreCounts = reinterpret_cast<std::int32_t*>(take(circuits * 4));
    engine.matrixRestoreLists = reinterpret_cast<std::int32_t*>(take(matrix * circuits * 4));
    engine.controlBusActive = reinterpret_cast<std::int32_t*>(take(slots * 4));
    engine.controlBusValues = reinterpret_cast<float*>(take(slots * 4));
    return cursor;
}

void AM_AudioMan::buildModuleDirectory()
{
    EngineData& engine = *engineData;
    std::int32_t objectCount = 0;
    broadcast(0, AM_MsgNumberObjects, 0, &objectCount);
    engine.moduleListCount = objectCount;
    if (objectCount > 0) {
        const auto bytes = static_cast<std::size_t>(objectCount) * sizeof(AM_AudioObject*);
        engine.moduleList = static_cast<AM_AudioObject**>(AM_TRACKED_ALLOC(bytes));
        std::memset(static_cast<void*>(engine.moduleList), 0, bytes);
    }
    broadcast(0, AM_MsgModuleList, 0, engine.moduleList);

    // The manager is itself the first link of both chains. After linking, its own next member is
    // therefore the first real receiver, and null there means that no module takes such events;
    // addMidiEvent tests for this.
    AM_MidiEventChain* midiHead = this;
    AM_GateEventChain* gateHead = this;
    mainCircuit->linkMidiChain(midiHead);
    mainCircuit->linkGateChain(gateHead);
    engine.midiChainHead = getNextMidiMember();
    engine.gateChainHead = getNextGateMember();

    // The answers to the echo raise this count, so it has to start at zero.
    moduleCount = 0;
    broadcast(2, AM_MsgEcho, AM_MsgEchoAnswer, nullptr);
    // Every numbered object writes its entry at its number: the table covers both counts.
    const std::int32_t tableEntries = moduleCount > objectCount ? moduleCount : objectCount;
    if (tableEntries > 0) {
        const auto bytes = static_cast<std::size_t>(tableEntries) * sizeof(AM_ModuleDirectoryEntry);
        moduleTable = static_cast<AM_ModuleDirectoryEntry*>(AM_TRACKED_ALLOC(bytes));
        // Numbers for which no object writes an entry stay zero.
        std::memset(static_cast<void*>(moduleTable), 0, bytes);
        broadcast(2, AM_MsgModuleTable, 0, moduleTable);
    }
}

void AM_AudioMan::fillEngineHead()
{
    EngineData& engine = *engineData;
    engine.productVersion = identity.productVersion;
    engine.midiControlSmoothing = 2;
    engine.signalSlotCount = signalSlotCount;
    engine.channelBufferCount = channelBufferCount;
    engine.scratchBufferCount = identity.channelsPerPort > 0 ? identity.channelsPerPort : 0;
    engine.modSourceCount = modSourceCount;
    engine.matrixSlotCount = matrixSlotCount;
    engine.voiceCircuitCount = voiceCircuitCount;
    // Determined once per process, at the first call, and shared by all instances.
    static const int cpuLevel = cpuFeatureLevel();
    engine.cpuLevel = cpuLevel;
}

