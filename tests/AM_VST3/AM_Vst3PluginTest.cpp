// The VST3 adapter in process, driven as a host drives it: a program change
// arriving in a block takes effect with no editor and no host main-thread
// call (on the core's worker), offline too, and the host hears of it on its
// main thread only; the program list and the units of IUnitInfo; MIDI
// controllers mapped to parameters reach the engine as MIDI messages; values
// set on the controller while active wait for the next block and read back
// at once; the state carries the bypass switch, the program and the values
// that wait; silent blocks are flagged silent.

#include "AM_VST3/AM_Vst3ClassIds.h"
#include "AM_VST3/AM_Vst3Factory.h"
#include "AM_VST3/AM_Vst3Plugin.h"
#include "AM_VST3/AM_Vst3Strings.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "product/AM_PluginAdapterCore.h"
#include "product/Drumkrake_AudioMan.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace AM_Vst3;

// The product whose MIDI program n sets host parameter 0 to n instead of
// loading the program's preset; it notes the thread that loads it and the
// last MIDI message of a block.
class ProgramEngine : public Drumkrake_AudioMan {
public:
    using Drumkrake_AudioMan::Drumkrake_AudioMan;
    std::int32_t receiveMidiMessage(const std::uint8_t* bytes, std::int32_t offset) override
    {
        lastMidi = (bytes[0] << 16) | (bytes[1] << 8) | ((bytes[0] & 0xE0) == 0xC0 ? 0 : bytes[2]);
        return Drumkrake_AudioMan::receiveMidiMessage(bytes, offset);
    }
    static inline std::atomic<int> lastMidi{-1};
    bool selectProgram(std::int32_t, std::int32_t programNumber, char*) override
    {
        loaderThread = std::this_thread::get_id();
        setParameterValue(0, true, float(programNumber));
        loaded.store(programNumber, std::memory_order_release);
        return true;
    }
    static inline std::thread::id loaderThread;
    static inline std::atomic<int> loaded{-1};
};

Drumkrake_AudioMan* makeProgramEngine(std::uint32_t id)
{
    return new ProgramEngine(id);
}

#define AM_HOST_OBJECT(Interface)                                                                                \
    tresult queryInterface(const TUID iid, void** obj) override                                                  \
    {                                                                                                            \
        *obj = uidEquals(iid, Interface::iid) || uidEquals(iid, FUnknown::iid) ? this : nullptr;                 \
        return *obj ? kResultOk : kNoInterface;                                                                  \
    }                                                                                                            \
    uint32 addRef() override { return 1; }                                                                       \
    uint32 release() override { return 1; }

struct Handler final : IComponentHandler {
    AM_HOST_OBJECT(IComponentHandler)
    tresult beginEdit(ParamID) override { return kResultOk; }
    tresult performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult endEdit(ParamID) override { return kResultOk; }
    tresult restartComponent(int32 flags) override
    {
        restarts.push_back(flags);
        threads.push_back(std::this_thread::get_id());
        return kResultOk;
    }
    std::vector<int32> restarts;
    std::vector<std::thread::id> threads;
};

struct Queue final : IParamValueQueue {
    AM_HOST_OBJECT(IParamValueQueue)
    ParamID id = 0;
    int32 offset = 0;
    ParamValue value = 0.0;
    ParamID getParameterId() override { return id; }
    int32 getPointCount() override { return 1; }
    tresult getPoint(int32 index, int32& at, ParamValue& v) override
    {
        if (index != 0)
            return kResultFalse;
        at = offset;
        v = value;
        return kResultOk;
    }
    tresult addPoint(int32, ParamValue, int32&) override { return kResultFalse; }
};

struct Changes final : IParameterChanges {
    AM_HOST_OBJECT(IParameterChanges)
    std::vector<Queue> queues;
    int32 getParameterCount() override { return int32(queues.size()); }
    IParamValueQueue* getParameterData(int32 index) override { return &queues.at(size_t(index)); }
    IParamValueQueue* addParameterData(const ParamID&, int32&) override { return nullptr; }
};

struct Stream final : IBStream {
    AM_HOST_OBJECT(IBStream)
    std::string data;
    size_t pos = 0;
    tresult read(void* buffer, int32 size, int32* done) override
    {
        const size_t n = std::min(size_t(std::max(size, 0)), data.size() - pos);
        std::memcpy(buffer, data.data() + pos, n);
        pos += n;
        if (done)
            *done = int32(n);
        return kResultOk;
    }
    tresult write(void* buffer, int32 size, int32* done) override
    {
        data.append(static_cast<const char*>(buffer), size_t(size));
        if (done)
            *done = size;
        return kResultOk;
    }
    tresult seek(int64 to, int32, int64* result) override
    {
        pos = size_t(to);
        if (result)
            *result = to;
        return kResultOk;
    }
    tresult tell(int64* at) override
    {
        *at = int64(pos);
        return kResultOk;
    }
};

class Vst3Plugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        AM_PluginAdapterCore::setEngineFactory(&makeProgramEngine);
        void* object = nullptr;
        ASSERT_EQ(AM_Vst3Factory::instance().createInstance(kDrumkrakeProcessorUid.bytes, IComponent::iid.bytes,
                                                            &object),
                  kResultOk);
        component = static_cast<IComponent*>(object);
        ASSERT_EQ(component->initialize(nullptr), kResultOk);
        ASSERT_EQ(component->queryInterface(IAudioProcessor::iid.bytes, &object), kResultOk);
        processor = static_cast<IAudioProcessor*>(object);
        ASSERT_EQ(component->queryInterface(IEditController::iid.bytes, &object), kResultOk);
        controller = static_cast<IEditController*>(object);
        controller->setComponentHandler(&handler);
    }
    void TearDown() override
    {
        if (controller) {
            controller->setComponentHandler(nullptr);
            controller->release();
        }
        if (processor)
            processor->release();
        if (component) {
            component->setActive(0);
            component->terminate();
            component->release();
        }
        AM_PluginAdapterCore::setEngineFactory(nullptr);
    }

    bool start(int32 mode)
    {
        ProcessSetup setup{mode, kSample32, 256, 48000.0};
        return processor->setupProcessing(setup) == kResultOk && component->setActive(1) == kResultOk;
    }
    // One block of `frames` with the given parameter points and events;
    // `silence` gets the output's silence flags.
    tresult block(int32 frames, std::vector<Queue> points = {}, IEventList* events = nullptr,
                  uint64* silence = nullptr)
    {
        std::vector<float> left(size_t(std::max(frames, 1))), right(left.size());
        float* channels[2] = {left.data(), right.data()};
        AudioBusBuffers output{};
        output.numChannels = 2;
        output.channelBuffers32 = channels;
        Changes changes;
        changes.queues = std::move(points);
        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        data.numOutputs = 1;
        data.outputs = &output;
        data.inputParameterChanges = &changes;
        data.inputEvents = events;
        const tresult result = processor->process(data);
        if (silence)
            *silence = output.silenceFlags;
        return result;
    }
    AM_PluginAdapterCore& core() { return *static_cast<AM_Vst3Plugin*>(component)->core(); }

    static constexpr int kPrograms = 12;
    // The "MIDI Programs" folder with kPrograms presets (the current patch)
    // named "NN Program N", program 1 a link to a preset elsewhere named
    // "Linked Kick"; before anything asks for the program list. The names
    // the list shows.
    std::vector<std::string> writePrograms()
    {
        std::string patch;
        EXPECT_TRUE(core().saveState(patch));
        const std::string folder = AM_Test::tempHome() + "/.tarvo/Drumkrake/UserPresets/Drumkrake/MIDI Programs";
        const std::string linked = AM_Test::tempHome() + "/elsewhere/Linked Kick.z2o";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(AM_Test::tempHome() + "/elsewhere");
        EXPECT_TRUE(AM_Test::writeFile(linked, patch));
        std::vector<std::string> names;
        for (int i = 0; i < kPrograms; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%02d Program %d", i, i);
            const std::string file = folder + "/" + name + ".z2o";
            std::filesystem::remove(file);
            if (i == 1) {
                std::filesystem::create_symlink(linked, file);
                names.push_back("Linked Kick");
            } else {
                EXPECT_TRUE(AM_Test::writeFile(file, patch));
                names.push_back(name);
            }
        }
        return names;
    }
    static Queue programChange(int program)
    {
        Queue change;
        change.id = AM_Vst3Plugin::kProgramId;
        change.value = program / double(kPrograms - 1);
        return change;
    }
    // Waits for the worker to load a program; -1 when none came in a second.
    static int loadedProgram()
    {
        for (int turn = 0; turn < 1000 && ProgramEngine::loaded.load(std::memory_order_acquire) < 0; ++turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ProgramEngine::loaded.exchange(-1, std::memory_order_acq_rel);
    }
    double engineValue(uint32_t index)
    {
        double value = -1.0;
        core().parameterValue(index, value);
        return value;
    }

    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    Handler handler;
};

TEST_F(Vst3Plugin, ProgramChangeTakesEffectWithoutEditorOrMainThreadCalls)
{
    writePrograms();
    ProgramEngine::loaded = -1;
    // Inactive, no block comes: the program loads at once, on this thread.
    ASSERT_EQ(controller->setParamNormalized(AM_Vst3Plugin::kProgramId, 2.0 / (kPrograms - 1)), kResultOk);
    EXPECT_EQ(ProgramEngine::loaded.exchange(-1), 2);
    EXPECT_EQ(ProgramEngine::loaderThread, std::this_thread::get_id());
    for (int32 mode : {kRealtime, kOffline}) {
        SCOPED_TRACE(mode == kOffline ? "offline" : "realtime");
        component->setActive(0);
        handler.restarts.clear();
        ASSERT_TRUE(start(mode));
        const int program = mode == kOffline ? 9 : 5;
        ASSERT_EQ(block(128, {programChange(program)}), kResultOk);
        if (mode == kOffline) {
            // Offline the block loads the program itself, at its frame; its
            // notice waits for the worker's next turn.
            EXPECT_EQ(loadedProgram(), program);
            EXPECT_EQ(engineValue(0), program);
            EXPECT_EQ(ProgramEngine::loaderThread, std::this_thread::get_id());
            for (int turn = 0; turn < 5000 && core().hasDeferredWork(); ++turn)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            core().runDeferredWork();  // returns once the worker's turn has ended
        } else {
            // No host call at all from here on: the worker loads the program.
            EXPECT_EQ(loadedProgram(), program);
            EXPECT_EQ(engineValue(0), program);
            EXPECT_NE(ProgramEngine::loaderThread, std::this_thread::get_id());
        }
        EXPECT_TRUE(handler.restarts.empty()) << "the host was called off its main thread";
        // The host's next main-thread call tells it, on that thread.
        controller->getParamNormalized(0);
        ASSERT_EQ(handler.restarts.size(), 1u);
        EXPECT_EQ(handler.restarts[0], kParamValuesChanged);
        EXPECT_EQ(handler.threads[0], std::this_thread::get_id());
        // The program it holds loads nothing (a host sending it back).
        ASSERT_EQ(block(128, {programChange(program)}), kResultOk);
        // A load the block had handed on has run once this returns.
        core().runDeferredWork();
        EXPECT_EQ(ProgramEngine::loaded.load(), -1);
    }
}

TEST_F(Vst3Plugin, RootUnitHoldsTheProgramListAndEachModuleIsAUnit)
{
    const std::vector<std::string> expected = writePrograms();
    void* object = nullptr;
    ASSERT_EQ(component->queryInterface(IUnitInfo::iid.bytes, &object), kResultOk);
    auto* units = static_cast<IUnitInfo*>(object);
    ASSERT_EQ(units->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    ASSERT_EQ(list.programCount, kPrograms);
    for (int32 i = 0; i < kPrograms; ++i) {
        String128 name{};
        ASSERT_EQ(units->getProgramName(list.id, i, name), kResultOk);
        EXPECT_EQ(utf16ToUtf8(name), expected[size_t(i)]);
    }
    String128 none{};
    EXPECT_NE(units->getProgramName(list.id, kPrograms, none), kResultOk);

    std::map<UnitID, UnitInfo> byId;
    for (int32 u = 0; u < units->getUnitCount(); ++u) {
        UnitInfo unit{};
        ASSERT_EQ(units->getUnitInfo(u, unit), kResultOk);
        EXPECT_TRUE(byId.emplace(unit.id, unit).second) << "unit id " << unit.id << " twice";
    }
    ASSERT_TRUE(byId.count(kRootUnitId));
    EXPECT_EQ(byId[kRootUnitId].parentUnitId, kNoParentUnitId);
    EXPECT_EQ(byId[kRootUnitId].programListId, list.id);

    // The Program parameter: a list in the root unit, chosen, not automated.
    std::map<UnitID, std::set<std::string>> titles;
    std::set<std::int32_t> modules;
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        ASSERT_TRUE(byId.count(info.unitId)) << info.id;
        if (info.id == AM_Vst3Plugin::kProgramId) {
            EXPECT_EQ(info.flags, kParamIsProgramChange | kParamIsList);
            EXPECT_EQ(info.stepCount, kPrograms - 1);
            EXPECT_EQ(info.unitId, kRootUnitId);
        }
        const ParamDef* def = core().parameterRecord(info.id);
        if (!def)
            continue;
        // An engine parameter sits in its module's unit, under the CLAP
        // module path's name, and no other parameter there has its title.
        SCOPED_TRACE(utf16ToUtf8(info.title));
        modules.insert(def->moduleId);
        const UnitInfo& unit = byId[info.unitId];
        EXPECT_EQ(unit.parentUnitId, kRootUnitId);
        EXPECT_EQ(utf16ToUtf8(unit.name), core().engine().getModuleName(def->moduleId));
        EXPECT_TRUE(titles[info.unitId].insert(utf16ToUtf8(info.title)).second);
    }
    EXPECT_EQ(titles.size(), modules.size());
    String128 text{};
    ASSERT_EQ(controller->getParamStringByValue(AM_Vst3Plugin::kProgramId, 1.0 / (kPrograms - 1), text), kResultOk);
    EXPECT_EQ(utf16ToUtf8(text), "Linked Kick");
    ParamValue value = -1.0;
    copyUtf8ToUtf16(text, 128, expected[3].c_str());
    ASSERT_EQ(controller->getParamValueByString(AM_Vst3Plugin::kProgramId, text, value), kResultOk);
    EXPECT_DOUBLE_EQ(value, 3.0 / (kPrograms - 1));
    units->release();
}

TEST_F(Vst3Plugin, StateRestoresTheProgramAndTheValuesThatWait)
{
    writePrograms();
    ASSERT_TRUE(start(kRealtime));
    ProgramEngine::loaded = -1;
    ASSERT_EQ(block(64, {programChange(3)}), kResultOk);
    ASSERT_EQ(loadedProgram(), 3);
    // Saved while a value waits for the next block: the state has it.
    ASSERT_EQ(controller->setParamNormalized(1, 0.0), kResultOk);
    Stream saved;
    ASSERT_EQ(component->getState(&saved), kResultOk);
    ASSERT_EQ(block(64, {programChange(7)}), kResultOk);
    ASSERT_EQ(loadedProgram(), 7);
    ASSERT_EQ(controller->setParamNormalized(1, 1.0), kResultOk);

    saved.pos = 0;
    ASSERT_EQ(component->setState(&saved), kResultOk);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(AM_Vst3Plugin::kProgramId), 3.0 / (kPrograms - 1));
    EXPECT_EQ(controller->getParamNormalized(1), 0.0);
    // The host plays the restored program back: it replaces nothing.
    ASSERT_EQ(block(64, {programChange(3)}), kResultOk);
    core().runDeferredWork(); // a load the block had handed on has run once this returns
    EXPECT_EQ(ProgramEngine::loaded.load(), -1);
    EXPECT_EQ(engineValue(1), controller->normalizedParamToPlain(1, 0.0));
}

// A preset loaded by another road than the host's list (the editor's
// browser) moves the Program to it, a linked factory preset too; one outside
// the list leaves it where it was, and its value then reads that preset's
// name (the list keeps its own names), Init's too.
TEST_F(Vst3Plugin, TheProgramFollowsAPresetLoadedByAnyRoad)
{
    writePrograms();
    ASSERT_TRUE(start(kRealtime));
    const std::string folder = AM_Test::tempHome() + "/.tarvo/Drumkrake/UserPresets/Drumkrake/MIDI Programs";
    const double step = 1.0 / (kPrograms - 1);
    ASSERT_TRUE(core().loadPresetFile((folder + "/05 Program 5.z2o").c_str()));
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(AM_Vst3Plugin::kProgramId), 5 * step);
    ASSERT_TRUE(core().loadPresetFile((AM_Test::tempHome() + "/elsewhere/Linked Kick.z2o").c_str()));
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(AM_Vst3Plugin::kProgramId), 1 * step);
    std::string patch;
    ASSERT_TRUE(core().saveState(patch));
    const std::string other = AM_Test::tempHome() + "/elsewhere/Not A Program.z2o";
    ASSERT_TRUE(AM_Test::writeFile(other, patch));
    ASSERT_TRUE(core().loadPresetFile(other.c_str()));
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(AM_Vst3Plugin::kProgramId), 1 * step);
    auto shown = [&](double value) {
        String128 text{};
        EXPECT_EQ(controller->getParamStringByValue(AM_Vst3Plugin::kProgramId, value, text), kResultOk);
        return utf16ToUtf8(text);
    };
    EXPECT_EQ(shown(1 * step), "Not A Program");
    EXPECT_EQ(shown(5 * step), "05 Program 5");
    void* object = nullptr;
    ASSERT_EQ(component->queryInterface(IUnitInfo::iid.bytes, &object), kResultOk);
    auto* units = static_cast<IUnitInfo*>(object);
    String128 listed{};
    const tresult named = units->getProgramName(AM_Vst3Plugin::kProgramListId, 1, listed);
    units->release();
    ASSERT_EQ(named, kResultOk);
    EXPECT_EQ(utf16ToUtf8(listed), "Linked Kick");
    core().engine().setPresetFileName("");
    EXPECT_EQ(shown(1 * step), "initialize");
    // Back in the list: the value reads the program's name again.
    ASSERT_TRUE(core().loadPresetFile((folder + "/05 Program 5.z2o").c_str()));
    EXPECT_EQ(shown(5 * step), "05 Program 5");
}

TEST_F(Vst3Plugin, SilentBlocksAreFlaggedSilent)
{
    struct Events final : IEventList {
        AM_HOST_OBJECT(IEventList)
        std::vector<Event> list;
        int32 getEventCount() override { return int32(list.size()); }
        tresult getEvent(int32 index, Event& event) override
        {
            event = list.at(size_t(index));
            return kResultOk;
        }
        tresult addEvent(Event&) override { return kResultFalse; }
    };
    ASSERT_TRUE(start(kRealtime));
    uint64 silence = 0;
    ASSERT_EQ(block(256, {}, nullptr, &silence), kResultOk);
    EXPECT_EQ(silence, 3u);
    Events note;
    Event on{};
    on.type = kNoteOnEvent;
    on.noteOn = {0, 60, 0.0f, 1.0f, 0, -1};
    note.list.push_back(on);
    ASSERT_EQ(block(256, {}, &note, &silence), kResultOk);
    bool sounded = silence != 3u;
    for (int i = 0; i < 20 && !sounded; ++i) {
        ASSERT_EQ(block(256, {}, nullptr, &silence), kResultOk);
        sounded = silence == 0u;
    }
    EXPECT_TRUE(sounded);
}

TEST_F(Vst3Plugin, ControllerValuesWaitForTheNextBlockWhileActiveAndReadBackAtOnce)
{
    // Inactive: applied at once.
    ASSERT_EQ(controller->setParamNormalized(0, 0.25), kResultOk);
    EXPECT_NEAR(engineValue(0), controller->normalizedParamToPlain(0, 0.25), 1e-4);
    ASSERT_TRUE(start(kRealtime));
    const double before = engineValue(0);
    ASSERT_EQ(controller->setParamNormalized(0, 0.75), kResultOk);
    EXPECT_NEAR(controller->getParamNormalized(0), 0.75, 1e-6);
    EXPECT_EQ(engineValue(0), before);
    // A 0-frame block is enough.
    ASSERT_EQ(block(0), kResultOk);
    EXPECT_NEAR(engineValue(0), controller->normalizedParamToPlain(0, 0.75), 1e-4);
    EXPECT_NEAR(controller->getParamNormalized(0), 0.75, 1e-6);
}

TEST_F(Vst3Plugin, StateCarriesTheBypassSwitchAndRefusesEmptyStreams)
{
    ASSERT_TRUE(start(kRealtime));
    Queue bypass;
    bypass.id = AM_Vst3Plugin::kBypassId;
    bypass.value = 1.0;
    ASSERT_EQ(block(64, {bypass}), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(AM_Vst3Plugin::kBypassId), 1.0);
    Stream saved;
    ASSERT_EQ(component->getState(&saved), kResultOk);
    ASSERT_NE(saved.data.find('\0'), std::string::npos);
    ASSERT_EQ(controller->setParamNormalized(AM_Vst3Plugin::kBypassId, 0.0), kResultOk);
    saved.pos = 0;
    ASSERT_EQ(component->setState(&saved), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(AM_Vst3Plugin::kBypassId), 1.0);
    EXPECT_TRUE(core().isBypassed());

    // A patch text saved elsewhere (no footer) loads with the bypass off.
    Stream plain;
    plain.data = saved.data.substr(0, saved.data.find('\0'));
    ASSERT_EQ(component->setState(&plain), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(AM_Vst3Plugin::kBypassId), 0.0);
    Stream empty;
    EXPECT_NE(component->setState(&empty), kResultOk);
    EXPECT_NE(component->setState(nullptr), kResultOk);
}

// The bypass is a switch whose upper half is on: a host's automation curve
// sends values between 0 and 1, through a block or the controller.
TEST_F(Vst3Plugin, BypassIsOnAboveHalfOfItsRangeOnBothPaths)
{
    ASSERT_TRUE(start(kRealtime));
    const struct {
        double value;
        bool on;
    } cases[] = {{0.0, false}, {0.4, false}, {0.5, false}, {0.51, true}, {0.9, true}, {1.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Queue bypass;
        bypass.id = AM_Vst3Plugin::kBypassId;
        bypass.value = c.value;
        ASSERT_EQ(block(64, {bypass}), kResultOk);
        EXPECT_EQ(core().isBypassed(), c.on) << "from a block";
        EXPECT_EQ(controller->getParamNormalized(AM_Vst3Plugin::kBypassId), c.on ? 1.0 : 0.0);
        ASSERT_EQ(controller->setParamNormalized(AM_Vst3Plugin::kBypassId, c.on ? 0.0 : 1.0), kResultOk);
        ASSERT_EQ(controller->setParamNormalized(AM_Vst3Plugin::kBypassId, c.value), kResultOk);
        EXPECT_EQ(core().isBypassed(), c.on) << "from the controller";
    }
}

TEST_F(Vst3Plugin, MappedMidiControllersReachTheEngineAsMidiMessages)
{
    void* object = nullptr;
    ASSERT_EQ(component->queryInterface(IMidiMapping::iid.bytes, &object), kResultOk);
    auto* mapping = static_cast<IMidiMapping*>(object);
    ASSERT_TRUE(start(kRealtime));
    struct Case {
        int16 channel;
        CtrlNumber controller;
        double value;
        int expected; // status, first and second byte
    };
    const Case cases[] = {
        {3, 7, 1.0, 0xB3077F},
        {0, 1, 0.5, 0xB00140},
        {15, kPitchBend, 0.5, 0xEF0040},
        {2, kAfterTouch, 1.0, 0xD27F00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ParamID id = 0;
        ASSERT_EQ(mapping->getMidiControllerAssignment(0, c.channel, c.controller, id), kResultTrue);
        ParameterInfo info{};
        bool listed = false;
        for (int32 i = 0; i < controller->getParameterCount() && !listed; ++i)
            listed = controller->getParameterInfo(i, info) == kResultOk && info.id == id;
        EXPECT_TRUE(listed && (info.flags & kParamIsHidden));
        Queue move;
        move.id = id;
        move.value = c.value;
        ProgramEngine::lastMidi = -1;
        ASSERT_EQ(block(64, {move}), kResultOk);
        EXPECT_EQ(ProgramEngine::lastMidi.load(), c.expected);
    }
    ParamID id = 0;
    EXPECT_EQ(mapping->getMidiControllerAssignment(1, 0, 7, id), kResultFalse);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 16, 7, id), kResultFalse);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, kCountCtrlNumber, id), kResultFalse);
    mapping->release();
}

TEST(Vst3Factory, ListsTheInstrumentAndRefusesUnknownClasses)
{
    AM_Vst3Factory& factory = AM_Vst3Factory::instance();
    ASSERT_EQ(factory.countClasses(), 1);
    PClassInfo2 info{};
    ASSERT_EQ(factory.getClassInfo2(0, &info), kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, kDrumkrakeProcessorUid.bytes, 16), 0);
    EXPECT_STREQ(info.name, "Drumkrake");
    EXPECT_STREQ(info.subCategories, "Instrument|Drum");
    EXPECT_STREQ(info.version, "1.0.2");
    EXPECT_NE(factory.getClassInfo2(1, &info), kResultOk);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory.createInstance(kDrumkrakeControllerUid.bytes, IComponent::iid.bytes, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
}

} // namespace
