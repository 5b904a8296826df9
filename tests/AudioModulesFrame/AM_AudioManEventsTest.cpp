// Event input of the audio manager: MIDI decoding, controller events, the
// assignment map's controller modes and types, pages, MIDI learn with 14-bit
// pairing, saving and sharing the map, deferred host notifications, and the
// modulation source names and matrix routing.

#include "AM_AudioManRig.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "AudioModulesFrame/AM_OptionListHook.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_PreferencesAudio.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace AM_AudioManRig;

namespace {

struct EventInput : testing::Test {
    std::unique_ptr<Instance> rig;
    HostCalls host;

    void SetUp() override
    {
        makeSupportFolder("EventRig");
        rig = make();
        rig->clearMidiAssignments();
        drainMessages(*rig);
    }
    void TearDown() override { rig->beginShutdown(); }
    std::unique_ptr<Instance> make()
    {
        auto instance = std::make_unique<Instance>("EventRig");
        instance->setPluginFormat("VST3");
        instance->createCoreObjects();
        instance->prepare();
        instance->setHostCallback(&HostCalls::record, &host);
        return instance;
    }
    AM_MIDIAssign& map() { return rig->getSharedPreferences()->getMidiAssignMap(); }
    // One assignment of `controller` (any channel) to a parameter.
    void assign(int controller, int parameter, int mode, int type, int page = 0, int pageOnly = 0)
    {
        MidiAssignment record{};
        record.controller = static_cast<std::uint8_t>(controller);
        record.parameter = parameter;
        record.mode = static_cast<std::uint8_t>(mode);
        record.type = static_cast<std::uint8_t>(type);
        record.page = static_cast<std::uint8_t>(page);
        record.pageOnly = static_cast<std::uint8_t>(pageOnly);
        ASSERT_TRUE(map().append(record));
        rig->publishMidiAssignments();
    }
    float value(int parameter) { return rig->getParameterValue(parameter, false); }
    std::vector<EventRecorder::Seen> delivered()
    {
        rig->recorder->clear();
        rig->render(64);
        return rig->recorder->events();
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Decoding

TEST_F(EventInput, DecodesChannelMessages)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        int used;
        std::vector<std::vector<float>> events;  // type, channel, value1, value2
    };
    const Case cases[] = {
        {{0x90, 60, 100}, 3, {{0, 0, 60, 100}}},
        {{0x91, 60, 0}, 3, {{0, 1, 60, 0}}},
        {{0x82, 61, 50}, 3, {{0, 2, 61, 0}}},
        {{0xA3, 60, 127}, 3, {{4, 3, 60, 1.0f}}},
        {{0xD4, 64}, 2, {{4, 4, -1, 64.0f / 127.0f}}},
        {{0xE5, 0, 0}, 3, {{2, 5, 0, -1.0f}}},
        {{0xE5, 0x7F, 0x7F}, 3, {{2, 5, 0, 8191.0f / 8192.0f}}},
        {{0xE0, 0, 64}, 3, {{2, 0, 0, 0.0f}}},
        {{0xB6, 1, 127}, 3, {{3, 6, 1, 1.0f}, {1, 6, 1, 1.0f}}},
        {{0xB0, 64, 100}, 3, {{8, 0, 64, 100}}},
        {{0xB0, 123, 0}, 3, {{6, 0, 123, 0}}},
        {{0xB0, 0, 3}, 3, {}},
        {{0xC0, 5}, 2, {}},
        {{0x40, 1, 2}, 0, {}},
        {{0xF8, 0, 0}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(rig->receiveMidiMessage(c.bytes.data(), 7), c.used);
        const auto seen = delivered();
        ASSERT_EQ(seen.size(), c.events.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].type, static_cast<int>(c.events[i][0]));
            EXPECT_EQ(seen[i].channel, static_cast<int>(c.events[i][1]));
            EXPECT_FLOAT_EQ(seen[i].value1, c.events[i][2]);
            EXPECT_FLOAT_EQ(seen[i].value2, c.events[i][3]);
            EXPECT_EQ(seen[i].offset, 7);
        }
    }
    EXPECT_EQ(rig->getBankSelect(), 3);
}

TEST_F(EventInput, ControlAAndBAndTheAULabHost)
{
    rig->setParameterValue(rig->getParameterIndex("PCore", "CtrlA"), false, 20.0f);
    rig->setParameterValue(rig->getParameterIndex("PCore", "CtrlB"), false, 20.0f);
    rig->handleController(0, 20, 127, 0);
    auto seen = delivered();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ((std::vector<int>{seen[0].type, seen[1].type, seen[2].type}), (std::vector<int>{16, 17, 1}));

    // The host "AULab" gets every event at offset 0.
    auto aulab = std::make_unique<Instance>("EventRig");
    aulab->setHostName("AULab");
    aulab->createCoreObjects();
    aulab->prepare();
    aulab->addMidiEvent(AM_MidiEvent::kNote, 0, 40, 60.0f, 100.0f);
    aulab->render(64);
    ASSERT_EQ(aulab->recorder->count, 1);
    EXPECT_EQ(aulab->recorder->seen[0].offset, 0);
    aulab->beginShutdown();
}

// ---------------------------------------------------------------------------
// Controller modes and types

TEST_F(EventInput, ControllerModesAndTypes)
{
    enum Mode { kNone = 0, kNormal = 1, kInteger = 2, kFine = 3, kOctaves = 4, kSemitone = 5 };
    enum Type { kEnc127 = 0, kEnc64 = 1, k7Bit = 2, k14Bit = 3 };
    struct Send {
        int controller;
        int value;
    };
    struct Case {
        const char* what;
        const char* knob;
        float start;
        int mode;
        int type;
        std::vector<Send> sends;
        float expected;
    };
    const float step = 1.0f / 16128.0f;
    const Case cases[] = {
        {"7-bit normal", "Unit", 0.0f, kNormal, k7Bit, {{7, 64}}, 8192.0f * step},
        {"126 reaches the maximum", "Unit", 0.0f, kNormal, k7Bit, {{7, 126}}, 1.0f},
        {"127 too", "Unit", 0.0f, kNormal, k7Bit, {{7, 127}}, 1.0f},
        {"integer rounds the change", "R127", 0.0f, kInteger, k7Bit, {{7, 64}}, 65.0f},
        {"fine sets the low seven bits", "Unit", 0.5f, kFine, k7Bit, {{7, 5}}, 8069.0f * step},
        {"Encoder64 moves one per tick", "R127", 10.0f, kNormal, kEnc64, {{7, 65}, {7, 65}, {7, 65}, {7, 63}}, 12.0f},
        {"Encoder127 wraps negative", "R127", 10.0f, kNormal, kEnc127, {{7, 127}}, 9.0f},
        // The largest steps each way: 63 is the last value up, 64 the first down.
        {"Encoder127's 63 is +63", "R127", 64.0f, kNormal, kEnc127, {{7, 63}}, 127.0f},
        {"Encoder127's 64 is -64", "R127", 64.0f, kNormal, kEnc127, {{7, 64}}, 0.0f},
        {"Encoder64's 127 is +63", "R127", 64.0f, kNormal, kEnc64, {{7, 127}}, 127.0f},
        {"Encoder64's 0 is -64", "R127", 64.0f, kNormal, kEnc64, {{7, 0}}, 0.0f},
        {"a small range takes ten ticks per unit", "R3", 0.0f, kNormal, kEnc64,
         {{7, 65}, {7, 65}, {7, 65}, {7, 65}, {7, 65}, {7, 65}, {7, 65}, {7, 65}, {7, 65}}, 0.0f},
        {"the tenth tick moves it", "R3", 0.0f, kNormal, kEnc64,
         {{7, 65}, {7, 65}, {7, 65}, {7, 65}, {7, 65}, {7, 65}, {7, 65}, {7, 65}, {7, 65}, {7, 65}}, 1.0f},
        {"octaves step by 12", "Oct", 0.0f, kOctaves, kEnc64, {{7, 65}}, 12.0f},
        {"octaves refuse leaving the range", "Oct", 20.0f, kOctaves, kEnc64, {{7, 65}}, 20.0f},
        {"semitone Encoder127 steps by 0.1", "Semi", 5.0f, kSemitone, kEnc127, {{7, 1}}, 5.1f},
        {"semitone places the value in its 12-wide window", "Semi", 30.0f, kSemitone, k7Bit, {{7, 64}}, 36.0f},
        {"mode none", "Unit", 0.25f, kNone, k7Bit, {{7, 127}}, 0.25f},
        {"mode 9 changes nothing", "Unit", 0.25f, 9, k7Bit, {{7, 127}}, 0.25f},
        {"14-bit: high then low seven bits", "Unit", 0.0f, kNormal, k14Bit, {{7, 64}, {39, 5}}, 8197.0f * step},
        {"another controller", "Unit", 0.25f, kNormal, k7Bit, {{8, 127}}, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig->clearMidiAssignments();
        const int knob = rig->knob(c.knob);
        ASSERT_GE(knob, 0);
        rig->setParameterValue(knob, false, c.start);
        assign(7, knob, c.mode, c.type);
        for (const Send& send : c.sends)
            rig->handleController(0, send.controller, send.value, 0);
        EXPECT_NEAR(value(knob), c.expected, 1e-5f);
    }
}

TEST_F(EventInput, SelectedModesFollowTheLastParameterIncludingIndexZero)
{
    const ParamDef* first = rig->getParameterRecord(0, false);
    ASSERT_NE(first, nullptr);
    rig->setParameterValue(0, false, first->minimum);
    assign(7, -1, 6, 2);
    rig->handleController(0, 7, 127, 0);
    EXPECT_FLOAT_EQ(value(0), first->maximum) << "catalogue parameter 0 is reachable";

    // "fineSelected" on an integer parameter acts as "integer".
    rig->clearMidiAssignments();
    const int whole = rig->knob("Int");
    rig->setParameterValue(whole, false, 2.0f);
    assign(7, -1, 7, 2);
    rig->handleController(0, 7, 64, 0);
    EXPECT_FLOAT_EQ(value(whole), 5.0f);
}

TEST_F(EventInput, ControllerPagesAndPageJumps)
{
    AM_MIDIAssign::loadText("// Global MidiCC Map\n\n\nPage1:Main, 2, 3, 0, 0\nPage2:Second, 1, 0, 0, 0\n", map(), rig.get());
    ASSERT_EQ(map().getPageCount(), 2);
    const int unit = rig->knob("Unit");
    const int r127 = rig->knob("R127");
    assign(7, unit, 1, 2, 2, 1);   // acts only on page 2
    assign(8, r127, 1, 2, 3, 0);   // switches to page 3 first
    assign(9, unit, 12, 2);        // jumps to the first target of the current page
    rig->setCurrentPage(1);
    host.calls.clear();

    rig->handleController(0, 7, 127, 0);
    EXPECT_EQ(value(unit), 0.0f) << "not on its page";
    rig->handleController(0, 9, 0, 0);
    EXPECT_EQ(rig->getCurrentPage(), 1) << "a jump needs a value";
    rig->handleController(0, 9, 1, 0);
    EXPECT_EQ(rig->getCurrentPage(), 2);
    rig->handleController(0, 7, 127, 0);
    EXPECT_EQ(value(unit), 1.0f);
    rig->handleController(0, 8, 127, 0);
    EXPECT_EQ(rig->getCurrentPage(), 3);
    EXPECT_EQ(value(r127), 127.0f);
    rig->handleController(0, 9, 1, 0);
    EXPECT_EQ(rig->getCurrentPage(), 1) << "no record for page 3: page 1";

    // From the controller road the host hears of pages at the next tick;
    // "PAGE" and the moved parameters are marked once each for the adapter.
    EXPECT_TRUE(host.calls.empty());
    rig->onTimer();
    const int page = rig->getParameterIndex("PCore", "PAGE");
    ASSERT_GE(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0], (std::pair<int32_t, int32_t>{0, 2}));
    EXPECT_EQ(rig->getParameterValue(page, false), 1.0f);
    std::vector<std::int32_t> moved;
    auto collect = [](std::int32_t index, void* context) {
        static_cast<std::vector<std::int32_t>*>(context)->push_back(index);
    };
    EXPECT_TRUE(rig->takeControllerMoves(collect, &moved));
    std::vector<std::int32_t> expected{unit, r127, page};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(moved, expected);
    EXPECT_FALSE(rig->takeControllerMoves(collect, &moved)) << "each mark is taken once";

    MidiAssignPage record;
    EXPECT_TRUE(rig->findControllerPage(1, &record));
    EXPECT_EQ(record.targets[0], 2);
    EXPECT_FALSE(rig->findControllerPage(5, &record));
}

TEST_F(EventInput, ModulationMenuChoicesAndASelectorWithoutMaximum)
{
    static const std::int32_t ids[] = {-1, 0, 2, 3};
    AM_setOptionListFinder([](const char* list, const char*) {
        return std::string(list) == "ModulationMenu" ? AM_OptionIds{ids, 4} : AM_OptionIds{};
    });
    rig->onTimer();
    const int menu = rig->knob("Menu");
    rig->setParameterMaximum("Knobs", "Menu", 3.0f);
    assign(7, menu, 1, 2);
    rig->handleController(0, 7, 127, 0);
    EXPECT_EQ(value(menu), 3.0f);
    rig->handleController(0, 7, 64, 0);
    EXPECT_EQ(value(menu), 2.0f);

    // A maximum of 0 would divide 0 by 0: the first choice is taken.
    rig->setParameterMaximum("Knobs", "Menu", 0.0f);
    rig->handleController(0, 7, 100, 0);
    EXPECT_EQ(value(menu), 0.0f);
    AM_setOptionListFinder(nullptr);
}

// ---------------------------------------------------------------------------
// MIDI learn

TEST_F(EventInput, LearnAssignsEveryWaitingParameterAtTheNextTick)
{
    const int unit = rig->knob("Unit");
    const int r127 = rig->knob("R127");
    const std::uint32_t generation = AM_MIDIAssign::getGeneration();
    rig->startMidiLearn(unit);
    rig->addMidiLearnParameter(r127);
    rig->handleController(3, 20, 64, 0);
    EXPECT_EQ(rig->getLearnCount(), 0);
    EXPECT_EQ(map().getCount(), 0) << "the map is edited on the main thread";
    EXPECT_EQ(AM_MIDIAssign::getGeneration(), generation) << "no file write on the audio thread";

    rig->onTimer();
    ASSERT_EQ(map().getCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const MidiAssignment& learned = map().assignmentAt(i);
        EXPECT_EQ(learned.channel, 4);
        EXPECT_EQ(learned.controller, 20);
        EXPECT_EQ(learned.parameter, i == 0 ? unit : r127);
        EXPECT_EQ(learned.mode, 1);
        EXPECT_EQ(learned.type, 2);
        EXPECT_EQ(learned.page, 0);
    }
    // One save and three messages per assignment, with growing counts.
    EXPECT_EQ(AM_MIDIAssign::getGeneration(), generation + 2);
    const auto messages = drainMessages(*rig);
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[0], "\\@Preferences\\#MIDI_ASSIGN_MAP_CHANGED\\+" + std::to_string(generation + 1));
    EXPECT_EQ(messages[5], "\\@MidiAssignMenu\\#MIDI_ASSIGN_MAP_CHANGED\\+" + std::to_string(generation + 2));
    EXPECT_TRUE(boost::filesystem::exists(makeSupportFolder("EventRig") + "/com.tarvo.EventRig.midiassign.txt"));

    // The controller now moves both.
    rig->handleController(3, 20, 127, 0);
    EXPECT_EQ(value(unit), 1.0f);
    EXPECT_EQ(value(r127), 127.0f);

    // Learning the same again adds nothing and saves nothing.
    rig->startMidiLearn(unit);
    rig->handleController(3, 20, 0, 0);
    rig->onTimer();
    EXPECT_EQ(map().getCount(), 2);
    EXPECT_EQ(AM_MIDIAssign::getGeneration(), generation + 2);

    // With "MIDI Learn" at "none" nothing is learned; the learn list is still used up.
    rig->setParameterValue(rig->getParameterIndex("PCore", "MidiL"), false, 0.0f);
    rig->startMidiLearn(rig->knob("R3"));
    rig->handleController(3, 21, 0, 0);
    rig->onTimer();
    EXPECT_EQ(rig->getLearnCount(), 0);
    EXPECT_EQ(map().getCount(), 2);
}

TEST_F(EventInput, FourteenBitPairingWithinTenMilliseconds)
{
    const int unit = rig->knob("Unit");
    rig->startMidiLearn(unit);
    rig->handleController(0, 7, 64, 0);
    rig->handleController(0, 39, 5, 0);
    rig->onTimer();
    ASSERT_EQ(map().getCount(), 1);
    EXPECT_EQ(map().assignmentAt(0).type, 3);
    rig->setParameterValue(unit, false, 0.0f);
    rig->handleController(0, 7, 64, 0);
    rig->handleController(0, 39, 5, 0);
    EXPECT_NEAR(value(unit), 8197.0f / 16128.0f, 1e-6f);

    // The partner controller after more than 10 ms leaves the type as learned.
    rig->clearMidiAssignments();
    rig->startMidiLearn(unit);
    rig->handleController(0, 7, 64, 0);
    rig->renderBlocks({256, 256});
    rig->handleController(0, 39, 5, 0);
    rig->onTimer();
    ASSERT_EQ(map().getCount(), 1);
    EXPECT_EQ(map().assignmentAt(0).type, 2);
}

TEST_F(EventInput, EveryInstanceOfThePluginFollowsAChangedMap)
{
    auto second = make();
    const int unit = second->knob("Unit");
    rig->startMidiLearn(unit);
    rig->handleController(0, 30, 0, 0);
    rig->onTimer();
    second->handleController(0, 30, 127, 0);
    EXPECT_EQ(second->getParameterValue(unit, false), 1.0f);
    // Unlearning on the other instance reaches this one too.
    second->unlearnParameter(unit);
    rig->setParameterValue(unit, false, 0.0f);
    rig->handleController(0, 30, 127, 0);
    EXPECT_EQ(value(unit), 0.0f);
    second->beginShutdown();
}

TEST_F(EventInput, HostNotificationsAndProgramChangesWaitForTheTimer)
{
    struct Programs : Instance {
        Programs() : Instance("EventRig") {}
        bool selectProgram(std::int32_t bank, std::int32_t program, char*) override
        {
            selected.push_back({bank, program});
            return program == 5;
        }
        std::vector<std::pair<int, int>> selected;
    };
    Programs programs;
    programs.createCoreObjects();
    programs.prepare();
    programs.setHostCallback(&HostCalls::record, &host);
    const int unit = programs.knob("Unit");
    MidiAssignment record{};
    record.controller = 7;
    record.parameter = unit;
    record.mode = 1;
    record.type = 2;
    programs.getSharedPreferences()->getMidiAssignMap().append(record);
    programs.publishMidiAssignments();
    host.calls.clear();

    const std::uint8_t bank[] = {0xB0, 0, 2};
    const std::uint8_t change[] = {0xC0, 5};
    const std::uint8_t other[] = {0xC0, 6};
    const std::uint8_t move[] = {0xB0, 7, 127};
    programs.receiveMidiMessage(bank, 0);
    programs.receiveMidiMessage(change, 0);
    programs.receiveMidiMessage(other, 0);
    programs.receiveMidiMessage(move, 0);
    EXPECT_EQ(programs.getParameterValue(unit, false), 1.0f) << "the parameter changes at once";
    EXPECT_TRUE(programs.selected.empty());
    EXPECT_TRUE(host.calls.empty());

    // The program changes wait for the block that reaches their frame; in
    // real time the block hands them to the timer.
    programs.onTimer();
    EXPECT_TRUE(programs.selected.empty());
    programs.render(64);
    EXPECT_TRUE(programs.selected.empty());
    programs.onTimer();
    EXPECT_EQ(programs.selected, (std::vector<std::pair<int, int>>{{2, 5}, {2, 6}}));
    EXPECT_EQ(host.calls, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));
    std::vector<std::int32_t> moved;
    EXPECT_TRUE(programs.takeControllerMoves(
        [](std::int32_t index, void* context) { static_cast<std::vector<std::int32_t>*>(context)->push_back(index); },
        &moved));
    EXPECT_EQ(moved, std::vector<std::int32_t>{unit}) << "the controller's move is marked for the adapter";
    programs.beginShutdown();
}

// ---------------------------------------------------------------------------
// Modulation sources and routing

TEST(AudioManSources, NamesAndAliases)
{
    Instance rig("SourceRig");
    rig.extraSources = {"ADSR3", "Env1", "Pressure", "StackVoice"};
    rig.createCoreObjects();
    const int adsr3 = rig.getModSourceIndex("ADSR3");
    ASSERT_GT(adsr3, 0);
    struct Case {
        const char* name;
        int expected;
    };
    const Case cases[] = {
        {"Env3", adsr3},
        {"Env1", adsr3 + 1},
        {"ADSR1", adsr3 + 1},
        {"ATouch", adsr3 + 2},
        {"Voice", adsr3 + 3},
        {"none", 0},
        {"Nope", -1},
        {"a name far longer than the working buffer of forty characters", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rig.getModSourceIndex(c.name), c.expected);
    }
    EXPECT_EQ(rig.findModulationSource("Nope"), 0) << "callers that want \"none\"";
    EXPECT_EQ(rig.getNumModSources(), rig.getParaMan()->getSourceCount());
    rig.beginShutdown();
}

TEST(AudioManRouting, TablesAreRebuiltOnRequest)
{
    Instance rig("RouteRig", 4, true);
    rig.createCoreObjects();
    rig.prepare();
    EngineData& engine = *rig.getEngineData();
    ASSERT_EQ(engine.matrixSlotCount, 4);
    ASSERT_EQ(engine.voiceCircuitCount, 2);
    const int cut = rig.getParameterIndex("Tone", "Cut");
    const int gain = rig.getParameterIndex("Src", "Gain");
    const int mode = rig.getParameterIndex("Tone", "Mode");
    auto containerOf = [&engine](const AM_AudioObject* circuit) {
        for (int c = 0; c < engine.voiceCircuitCount; ++c) {
            if (engine.circuitIds[c] == circuit->getId())
                return c;
        }
        return -1;
    };
    const int main = containerOf(rig.getMainCircuit());
    const int voices = containerOf(rig.voiceCircuit);
    ASSERT_GE(main, 0);
    ASSERT_GE(voices, 0);
    float keep = 0.0f;
    engine.matrixAssignments[3].target = &keep;
    engine.matrixSlots[0].targetParameter = cut;
    engine.matrixSlots[1].targetParameter = gain;
    engine.matrixSlots[2].targetParameter = -1;
    engine.matrixSlots[3].targetParameter = mode;  // an integer: not routed

    rig.requestRebuild();
    rig.render(64);
    const ParameterStore& store = *rig.getParaMan()->getStore();
    EXPECT_EQ(engine.matrixApplyCounts[voices], 1);
    EXPECT_EQ(engine.matrixApplyLists[voices * 4], 0);
    EXPECT_EQ(engine.matrixRestoreCounts[voices], 1);
    EXPECT_EQ(engine.matrixApplyCounts[main], 1);
    EXPECT_EQ(engine.matrixApplyLists[main * 4], 1);
    EXPECT_EQ(engine.matrixAssignments[0].target, store.storage[cut]);
    EXPECT_FLOAT_EQ(engine.matrixAssignments[0].scale, 2.0f);
    EXPECT_FLOAT_EQ(engine.matrixAssignments[0].maximum, 200.0f);
    EXPECT_EQ(engine.matrixAssignments[3].target, &keep) << "a slot that is not routed keeps its pointer";

    // Without a request the tables stay as they are.
    engine.matrixSlots[1].targetParameter = -1;
    rig.render(64);
    EXPECT_EQ(engine.matrixApplyCounts[main], 1);
    rig.requestRebuild();
    rig.render(64);
    EXPECT_EQ(engine.matrixApplyCounts[main], 0);
    rig.beginShutdown();
}
