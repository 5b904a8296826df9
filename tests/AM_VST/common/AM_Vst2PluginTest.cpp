// The VST2 adapter in process, driven as a host drives it: a MIDI program
// change takes effect with no editor and no host main-thread call (on the
// core's worker), offline too, and the host hears of it on its main thread;
// texts stay inside their fields and cut named values come back; names are
// the long names, told apart by their module where two read the same; the
// programs are the MIDI programs, the bank chunk keeps the current program
// and the values that wait; the chunk stays valid until the next
// effGetChunk; the shell lists the product table; values set while resumed
// wait for the next block.

#include "AM_VST/common/AM_Vst2Ids.h"
#include "AM_VST/common/AM_Vst2Plugin.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "product/AM_PluginAdapterCore.h"
#include "product/Drumkrake_AudioMan.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace AM_Vst2;

// The product whose MIDI program n sets host parameter 0 to n instead of
// loading the program's preset, and names the preset as a load does (A, B,
// C, ... for 0, 1, 2, ...); it notes the thread that loads it.
class ProgramEngine : public Drumkrake_AudioMan {
public:
    using Drumkrake_AudioMan::Drumkrake_AudioMan;
    bool selectProgram(std::int32_t, std::int32_t programNumber, char*) override
    {
        loaderThread = std::this_thread::get_id();
        const char name[] = {char('A' + programNumber % 26), '\0'};
        setPresetFileName(name);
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

// What the host was asked, and on which thread.
struct HostLog {
    std::mutex mutex;
    std::vector<std::pair<int32_t, std::thread::id>> calls;
    bool offline = false;
    int count(int32_t opcode)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& call : calls)
            n += call.first == opcode;
        return n;
    }
};
HostLog* gLog = nullptr;

intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
    if (gLog && opcode != audioMasterGetTime && opcode != audioMasterGetCurrentProcessLevel) {
        std::lock_guard<std::mutex> lock(gLog->mutex);
        gLog->calls.emplace_back(opcode, std::this_thread::get_id());
    }
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetProductString:
        std::strcpy(static_cast<char*>(ptr), "AM unit host");
        return 1;
    case audioMasterGetCurrentProcessLevel:
        return gLog && gLog->offline ? kVstProcessLevelOffline : kVstProcessLevelRealtime;
    default:
        return 0;
    }
}

class Vst2Plugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog = &log;
        AM_PluginAdapterCore::setEngineFactory(&makeProgramEngine);
        plugin = AM_Vst2Plugin::create(&host, kDrumkrakeUniqueId);
        ASSERT_TRUE(plugin);
        effect = plugin->effect();
        dispatch(effOpen);
    }
    // Waits until program loads handed to the worker have ended.
    void settle()
    {
        for (int turn = 0; turn < 5000 && plugin->core()->hasDeferredWork(); ++turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        plugin->core()->runDeferredWork();  // returns once the worker's turn has ended
    }
    void TearDown() override
    {
        if (effect)
            dispatch(effClose);
        AM_PluginAdapterCore::setEngineFactory(nullptr);
        gLog = nullptr;
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    void resume()
    {
        dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch(effSetBlockSize, 0, 256);
        dispatch(effMainsChanged, 0, 1);
    }
    void block(int32_t frames, const std::vector<VstMidiEvent>& midi = {})
    {
        std::vector<unsigned char> storage(sizeof(VstEvents) + midi.size() * sizeof(VstEvent*));
        auto* events = reinterpret_cast<VstEvents*>(storage.data());
        events->numEvents = int32_t(midi.size());
        for (size_t i = 0; i < midi.size(); ++i)
            events->events[i] = reinterpret_cast<VstEvent*>(const_cast<VstMidiEvent*>(&midi[i]));
        dispatch(effProcessEvents, 0, 0, events);
        std::vector<float> left(size_t(std::max(frames, 1))), right(left.size());
        float* outputs[2] = {left.data(), right.data()};
        effect->processReplacing(effect, nullptr, outputs, frames);
    }
    // A new effect over a "MIDI Programs" folder of four presets (A to D).
    void reopenOverMidiPrograms()
    {
        std::string patch;
        ASSERT_TRUE(plugin->core()->saveState(patch));
        dispatch(effClose);
        const std::string folder = AM_Test::tempHome() + "/.tarvo/Drumkrake/UserPresets/Drumkrake/MIDI Programs";
        std::filesystem::create_directories(folder);
        for (const char* file : {"A.z2o", "B.z2o", "C.z2o", "D.z2o"})
            ASSERT_TRUE(AM_Test::writeFile(folder + "/" + file, patch));
        plugin = AM_Vst2Plugin::create(&host, kDrumkrakeUniqueId);
        ASSERT_TRUE(plugin);
        effect = plugin->effect();
        ASSERT_EQ(effect->numPrograms, 4);
    }
    static VstMidiEvent midiEvent(std::uint8_t status, std::uint8_t first, std::uint8_t second = 0)
    {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.midiData[0] = char(status);
        event.midiData[1] = char(first);
        event.midiData[2] = char(second);
        return event;
    }
    double engineValue(uint32_t index)
    {
        double value = -1.0;
        plugin->core()->parameterValue(index, value);
        return value;
    }

    HostLog log;
    AM_Vst2Plugin* plugin = nullptr;
    AEffect* effect = nullptr;
};

TEST_F(Vst2Plugin, ProgramChangeTakesEffectWithoutEditorOrMainThreadCalls)
{
    for (bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "realtime");
        dispatch(effMainsChanged, 0, 0);
        log.offline = offline;
        resume();
        const int before = log.count(audioMasterUpdateDisplay);
        const int program = offline ? 9 : 5;
        VstMidiEvent change{};
        change.type = kVstMidiType;
        change.byteSize = sizeof(VstMidiEvent);
        change.midiData[0] = char(0xC0);
        change.midiData[1] = char(program);
        block(128, {change});
        if (offline) {
            // Offline the block loads the program itself, at its frame; its
            // notice waits for the worker's next turn.
            EXPECT_EQ(engineValue(0), program);
            EXPECT_EQ(ProgramEngine::loaderThread, std::this_thread::get_id());
            for (int turn = 0; turn < 5000 && plugin->core()->hasDeferredWork(); ++turn)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            plugin->core()->runDeferredWork();  // returns once the worker's turn has ended
        } else {
            // No host call at all from here on: the worker loads the program.
            for (int turn = 0; turn < 5000 && ProgramEngine::loaded.load(std::memory_order_acquire) != program; ++turn)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(engineValue(0), program);
            EXPECT_NE(ProgramEngine::loaderThread, std::this_thread::get_id());
        }
        EXPECT_EQ(log.count(audioMasterUpdateDisplay), before) << "the host was called off its main thread";
        // The host's next main-thread call tells it, on that thread.
        char name[kVstMaxParamStrLen] = {};
        dispatch(effGetParamName, 0, 0, name);
        ASSERT_EQ(log.count(audioMasterUpdateDisplay), before + 1);
        std::lock_guard<std::mutex> lock(log.mutex);
        for (const auto& call : log.calls)
            EXPECT_EQ(call.second, std::this_thread::get_id()) << "opcode " << call.first;
    }
}

TEST_F(Vst2Plugin, TextsStayInTheirFieldsAndCutNamesComeBack)
{
    int namedChecked = 0;
    for (int32_t index = 0; index < effect->numParams; ++index) {
        SCOPED_TRACE(index);
        for (int32_t opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
            const size_t field = opcode == effGetParamLabel ? kVstMaxParamStrLen : kVstParamTextLen;
            char buffer[64];
            std::memset(buffer, 'x', sizeof(buffer));
            dispatch(opcode, index, 0, buffer);
            EXPECT_LT(std::strlen(buffer), field);
            EXPECT_EQ(buffer[field], 'x');
        }
        const FixedString32* names = nullptr;
        const int32_t count = plugin->core()->engine().getParameterValueNames(index, &names, true);
        for (int32_t i = 0; names && i < count; ++i) {
            if (std::strlen(names[i].c_str()) < kVstMaxParamStrLen)
                continue;
            // A long name a host cut to the interface's 8 bytes comes back as its own value.
            std::string cut(names[i].c_str(), kVstMaxParamStrLen - 1);
            bool earlier = false;
            for (int32_t j = 0; j < i; ++j)
                earlier = earlier || std::strncmp(names[j].c_str(), cut.c_str(), cut.size()) == 0;
            if (earlier)
                continue;
            ASSERT_EQ(dispatch(effString2Parameter, index, 0, cut.data()), 1) << cut;
            const ParamDef* def = plugin->core()->parameterRecord(uint32_t(index));
            EXPECT_EQ(engineValue(uint32_t(index)), def->minimum + i) << cut;
            ++namedChecked;
        }
    }
    EXPECT_GT(namedChecked, 0);
    std::string nonsense = "not a value";
    EXPECT_EQ(dispatch(effString2Parameter, 0, 0, nonsense.data()), 0);
    EXPECT_EQ(dispatch(effString2Parameter, effect->numParams, 0, nonsense.data()), 0);
}

TEST_F(Vst2Plugin, NamesAreLongNamesWithTheModuleWhereTwoReadTheSame)
{
    std::set<std::string> seen;
    int qualified = 0;
    for (int32_t index = 0; index < effect->numParams; ++index) {
        char name[64] = {};
        ASSERT_EQ(dispatch(effGetParamName, index, 0, name), 1);
        EXPECT_TRUE(seen.insert(name).second) << name << " twice";
        const ParamDef* def = plugin->core()->parameterRecord(uint32_t(index));
        const std::string longName(def->longNameView());
        const char* module = plugin->core()->engine().getModuleName(def->moduleId);
        ASSERT_TRUE(module);
        // Cut to the field, as a host shows it ("Oscillator 1 Fractal Am").
        const std::string withModule = (std::string(module) + " " + longName).substr(0, kVstParamTextLen - 1);
        EXPECT_TRUE(name == longName || name == withModule) << name;
        qualified += name == withModule;
    }
    // The envelopes' and the lag's "Attack", the oscillators' and mixers' "Volume", ...
    EXPECT_GT(qualified, 20);
    // By the modules' plain names, as CLAP and VST3 show them.
    EXPECT_TRUE(seen.count("Envelope 1 Attack") && seen.count("Envelope 2 Attack") && seen.count("Output"));
}

TEST_F(Vst2Plugin, ProgramsAreTheMidiProgramsAndTheBankChunkKeepsTheCurrentOne)
{
    const std::string folder = AM_Test::tempHome() + "/.tarvo/Drumkrake/UserPresets/Drumkrake/MIDI Programs";
    const char* const files[] = {"A.z2o", "B.z2o", "C.z2o", "D.z2o"};
    ASSERT_NO_FATAL_FAILURE(reopenOverMidiPrograms());
    char name[kVstMaxProgNameLen] = {};
    ASSERT_EQ(dispatch(effGetProgramNameIndexed, 2, 0, name), 1);
    EXPECT_STREQ(name, "C");
    EXPECT_EQ(dispatch(effGetProgramNameIndexed, 4, 0, name), 0);

    // A new program loads at once; the current one loads nothing.
    ProgramEngine::loaded = -1;
    dispatch(effSetProgram, 0, 2);
    EXPECT_EQ(ProgramEngine::loaded.exchange(-1), 2);
    dispatch(effSetProgram, 0, 2);
    EXPECT_EQ(ProgramEngine::loaded.load(), -1);
    ASSERT_EQ(dispatch(effGetProgramName, 0, 0, name), 1);
    EXPECT_STREQ(name, "C");
    // A MIDI program change of a block moves the current program.
    resume();
    VstMidiEvent change{};
    change.type = kVstMidiType;
    change.byteSize = sizeof(VstMidiEvent);
    change.midiData[0] = char(0xC0);
    change.midiData[1] = 3;
    block(64, {change});
    EXPECT_EQ(dispatch(effGetProgram), 3);
    settle();

    // The bank chunk holds the program and a value that waits; a program chunk is the patch alone.
    effect->setParameter(effect, 1, 0.0f);
    void* data = nullptr;
    const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
    const std::string bank(static_cast<const char*>(data), size_t(size));
    const intptr_t programSize = dispatch(effGetChunk, 1, 0, &data);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(programSize)).find('\0'), std::string::npos);
    dispatch(effSetProgram, 0, 0);
    settle();  // a load handed to the worker must not land after the reset below
    effect->setParameter(effect, 1, 1.0f);
    ProgramEngine::loaded = -1;
    std::string copy = bank;
    ASSERT_EQ(dispatch(effSetChunk, 0, intptr_t(copy.size()), copy.data()), 1);
    EXPECT_EQ(dispatch(effGetProgram), 3);
    EXPECT_EQ(ProgramEngine::loaded.load(), -1) << "restoring the chunk loaded a program";
    EXPECT_EQ(effect->getParameter(effect, 1), 0.0f);

    // A preset loaded by another road (the editor's browser) moves the
    // current program to it; one outside the list (Init) is named as itself.
    ASSERT_TRUE(plugin->core()->loadPresetFile((folder + "/B.z2o").c_str()));
    EXPECT_EQ(dispatch(effGetProgram), 1);
    ASSERT_EQ(dispatch(effGetProgramName, 0, 0, name), 1);
    EXPECT_STREQ(name, "B");
    plugin->core()->engine().setPresetFileName("");
    EXPECT_EQ(dispatch(effGetProgram), 1);
    ASSERT_EQ(dispatch(effGetProgramName, 0, 0, name), 1);
    EXPECT_STREQ(name, "initialize");
    ASSERT_EQ(dispatch(effGetProgramNameIndexed, 1, 0, name), 1);
    EXPECT_STREQ(name, "B") << "the list keeps its names";
    for (const char* file : files)
        std::filesystem::remove(folder + "/" + file);
}

// The block's queue holds kMaxBlockEvents events: a program change that is
// the last one it holds moves the current program, one past it is dropped
// (and the block goes on with the events it holds).
TEST_F(Vst2Plugin, ABlockOfMoreMidiEventsThanTheQueueHoldsDropsTheRest)
{
    ASSERT_NO_FATAL_FAILURE(reopenOverMidiPrograms());
    resume();
    const std::pair<int, int> cases[] = {{AM_Vst2Plugin::kMaxBlockEvents - 1, 2},
                                         {AM_Vst2Plugin::kMaxBlockEvents, 1}};
    for (const auto& [fillers, program] : cases) {
        SCOPED_TRACE(fillers);
        // Each change's load is deferred work: the current program follows
        // the loaded preset once it has run.
        block(64, {midiEvent(0xC0, 1)});
        settle();
        ASSERT_EQ(dispatch(effGetProgram), 1);
        // Note offs of a key that is not held, then the change to program 2.
        std::vector<VstMidiEvent> events(size_t(fillers), midiEvent(0x80, 0));
        events.push_back(midiEvent(0xC0, 2));
        block(64, events);
        settle();
        EXPECT_EQ(dispatch(effGetProgram), program);
        // The queue is empty again for the next block.
        block(64, {midiEvent(0xC0, 3)});
        settle();
        EXPECT_EQ(dispatch(effGetProgram), 3);
        settle();
    }
}

TEST_F(Vst2Plugin, ChunkStaysValidUntilTheNextGetChunk)
{
    void* first = nullptr;
    const intptr_t size = dispatch(effGetChunk, 0, 0, &first);
    ASSERT_GT(size, 0);
    const std::string copy(static_cast<const char*>(first), size_t(size));
    // Other calls, parameter changes included, leave the handed-out bytes alone.
    effect->setParameter(effect, 0, 0.125f);
    char text[kVstMaxParamStrLen];
    dispatch(effGetParamDisplay, 0, 0, text);
    EXPECT_EQ(std::string(static_cast<const char*>(first), size_t(size)), copy);
    // The host's own copy restores the values.
    std::string bytes = copy;
    ASSERT_EQ(dispatch(effSetChunk, 0, intptr_t(bytes.size()), bytes.data()), 1);
    void* second = nullptr;
    const intptr_t again = dispatch(effGetChunk, 0, 0, &second);
    EXPECT_EQ(std::string(static_cast<const char*>(second), size_t(again)), copy);
    EXPECT_EQ(dispatch(effSetChunk, 0, 0, bytes.data()), 0);
}

TEST_F(Vst2Plugin, ValuesSetWhileResumedWaitForTheNextBlock)
{
    effect->setParameter(effect, 0, 0.25f);
    const double applied = engineValue(0);
    resume();
    effect->setParameter(effect, 0, 0.75f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.75f);
    EXPECT_EQ(engineValue(0), applied);
    block(0);
    EXPECT_NE(engineValue(0), applied);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.75f);
}

TEST_F(Vst2Plugin, ShellListsTheProductTableAndAnUnknownIdMakesNothing)
{
    char name[kVstMaxShellNameLen] = {};
    EXPECT_EQ(dispatch(effShellGetNextPlugin, 0, 0, name), kDrumkrakeUniqueId);
    EXPECT_STREQ(name, "Drumkrake");
    EXPECT_EQ(dispatch(effShellGetNextPlugin, 0, 0, name), 0);
    EXPECT_EQ(AM_Vst2Plugin::create(&host, fourCharCode('N', 'o', 'n', 'e')), nullptr);
    EXPECT_EQ(effect->uniqueId, kDrumkrakeUniqueId);
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->initialDelay, 16);
    EXPECT_EQ(dispatch(effGetPlugCategory), kPlugCategSynth);
}

} // namespace
