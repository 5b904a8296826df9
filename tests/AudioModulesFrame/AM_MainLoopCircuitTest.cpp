#include "AudioModulesFrame/AM_MainLoopCircuit.h"

#include "AM_EngineTestKit.h"
#include "AudioModulesFrame/AM_MidiEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace AM_EngineTest;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// "main: Main Output" with a constant source feeding a VCA and a modulation
// source, numbered, laid out and linked as the audio manager does.
struct MainLoop : testing::Test {
    // Declaration order matters: owner points into engine.data, main is constructed with owner and
    // built with main, and C++ destroys members in reverse order.
    TestEngine engine;
    TestOwner owner{&engine.data};
    std::unique_ptr<AM_MainLoopCircuit> main =
        std::make_unique<AM_MainLoopCircuit>(&owner, TestEngine::kChannels);
    // Plain pointers for inspection; the modules are handed to main in SetUp and the fixture never
    // deletes them.
    ConstantSource* source = nullptr;
    Vca* vca = nullptr;
    ModSource* mod = nullptr;
    FakeModule* listener = nullptr;
    std::unique_ptr<BuiltTree> built;
    FakeModule head{nullptr, "head"};

    // The order of the add calls fixes the entry indexes used later: source is entry 0, vca entry
    // 1, mod entry 2 and listener entry 3.
    void SetUp() override
    {
        source = new ConstantSource(&owner, "Src: Source", 0.75f);
        vca = new Vca(&owner, "VCA1: Amp", 0.5f);
        // The switch flag goes with the extra parameter "Active #VCA1", which tests look up on the
        // main circuit as "#VCA1".
        vca->addFlags(AM_AudioFlagActiveSwitch);
        vca->addParameter("Gain", AM_ParamTypeReal, 0.0f, 1.0f, 0.5f);
        mod = new ModSource(&owner, "Mod1: Modulator", 2, 0.0f);
        listener = new FakeModule(&owner, "Lst: Listener");
        listener->addFlags(AM_AudioFlagMidiChain);
        ASSERT_TRUE(main->add(source));
        ASSERT_TRUE(main->add(vca));
        ASSERT_TRUE(main->add(mod));
        ASSERT_TRUE(main->add(listener));
        built = std::make_unique<BuiltTree>(main.get(), engine, &head);
        owner.buildCatalogue(main.get());
    }

    // first and count are in chunks; a chunk covers 16 audio samples and 4 control values, so the
    // default span fills 64 samples and a row of 16. The entry is fetched anew on each call so
    // that an earlier setRoutineSelector takes effect. The engine's clock is not advanced here; a
    // test that needs time to pass does it itself.
    void runSubBlock(int first = 0, int count = 4)
    {
        CircuitChainEntry call = entryFor(main.get());
        call.routine(&first, &count, &call, &engine.data);
    }
    // Gathers the list that routine B walks. Switch changes requested beforehand are applied by
    // the next rendered span.
    void refreshActiveModules()
    {
        CircuitChainEntry call = entryFor(main.get());
        main->refreshActiveModules(&call, nullptr);
    }
    float* modWheelRow() { return engine.row(main->getFirstModBuffer()); }
};

TEST_F(MainLoop, HarnessNumbersLaysOutLinksAndRenders)
{
    EXPECT_STREQ(main->getName(), "main: Main Output");
    EXPECT_STREQ(main->getShortName(), "main");
    EXPECT_EQ(main->getId(), 0);
    EXPECT_EQ(built->objects.size(), 5u);
    EXPECT_EQ(built->objects[static_cast<std::size_t>(vca->getId())], vca);
    EXPECT_EQ(main->getContainerIndex(), 0);
    EXPECT_EQ(built->circuitIds[0], main->getId());
    // Output ids start at 1 and buffers at 0. The circuit's four controllers take ids 1 to 4 and
    // rows 0 to 3, so the modulator begins at id 5 and row 4, and its second output is
    // busValues[5].
    EXPECT_EQ(main->getFirstModOutputId(), 1);
    EXPECT_EQ(mod->getFirstModOutputId(), 5);
    EXPECT_STREQ(built->outputInfos[1].name, "ModWhl");
    EXPECT_STREQ(built->outputInfos[5].name, "Modulator 0");
    EXPECT_EQ(main->getFirstModBuffer(), 0);
    EXPECT_EQ(mod->getFirstModBuffer(), 4);
    EXPECT_EQ(main->getRoom()->firstModBuffer, 0);
    EXPECT_EQ(main->getEntryCount(), 4);
    EXPECT_EQ(main->getParameterCount(), 4); // Output, Random, Randomize, Active #VCA1

    // MIDI chain: the main circuit, then the listener.
    EXPECT_EQ(head.getNextMidiMember(), main.get());
    EXPECT_EQ(main->getNextMidiMember(), listener);
    EXPECT_EQ(built->lastMidi, listener);

    // Source writes channel 0, the VCA scales it in place.
    refreshActiveModules();
    for (int block = 0; block < 3; ++block) {
        runSubBlock();
        engine.data.totalChunks += 4;
    }
    // 0.75 from the source times the gain 0.5 gives 0.375; sample 63 is the last of the span, so
    // the scaling has to reach its end.
    EXPECT_FLOAT_EQ(engine.channel(0)[63], 0.375f);
    EXPECT_EQ(source->runs, 3);
    EXPECT_EQ(engine.busValues[5], 115.0f); // Mod1's second output at position 15

    // Routine A runs the whole order list too.
    main->setRoutineSelector(0);
    // The span holds two chunks but the source counts one more run, because a member is called
    // once per span and not once per chunk.
    runSubBlock(1, 2);
    EXPECT_EQ(source->runs, 4);
}

TEST_F(MainLoop, RenderingAllocatesNothing)
{
    // Requested ahead of the guard so that anything the parameter call allocates is not counted
    // against rendering.
    owner.setParameterValue(owner.indexOf(main.get(), "#VCA1"), false, 0.0f); // queued before
    AllocationGuard guard;
    main->processMidiEvent(AM_MidiEvent::kPitchWheel, 0, 3, 0.0f, 0.25f);
    refreshActiveModules();
    // Routine B goes first and A second, so both are covered by the same guard.
    for (int selector : {1, 0}) {
        main->setRoutineSelector(selector);
        CircuitChainEntry call = entryFor(main.get());
        for (int block = 0; block < 4; ++block) {
            int first = 0;
            int count = 4;
            call.routine(&first, &count, &call, &engine.data);
            engine.data.advance(64);
        }
    }
    EXPECT_EQ(guard.allocations(), 0);
    // Entry 1 is the VCA. Without this check the test could pass with the fade never entered.
    EXPECT_EQ(main->getEntry(1)->fading, 1); // the crossfade path ran too
}

// Calling routine B before anything was gathered is allowed and simply reaches no member, so a
// caller has to refresh once before it can expect sound.
TEST_F(MainLoop, RoutineBRunsOnlyTheCollectedEntries)
{
    runSubBlock(); // nothing collected yet: the list is empty
    EXPECT_EQ(source->runs, 0);
    owner.setParameterValue(owner.indexOf(main.get(), "#VCA1"), false, 0.0f);
    refreshActiveModules();
    runSubBlock(); // applies the switch; the VCA starts fading
    EXPECT_EQ(source->runs, 1);
    EXPECT_EQ(main->getEntry(1)->fading, 1);
}

TEST_F(MainLoop, ModWheelRampsEvenlyWithStraightSmoothing)
{
    engine.data.midiControlSmoothing = 0;
    // Sent to head rather than to main, so the event also has to travel along the MIDI chain.
    head.putMidiEvent(AM_MidiEvent::kModWheel, 0, 0, 0.0f, 0.5f);
    EXPECT_EQ(main->getControllerState()->target[AM_MainLoopCircuit::kModWheel], 0.5f);
    runSubBlock(0, 4);
    // Straight smoothing spreads the whole distance over the span: from 0 to 0.5 in 16 values is
    // 0.03125 per value, and the last value is the target itself.
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(modWheelRow()[i], 0.5f * static_cast<float>(i + 1) / 16.0f);
    }
    EXPECT_EQ(engine.busValues[0], 0.5f);
}

TEST_F(MainLoop, ControllerSmoothingModes)
{
    struct Case {
        const char* what;
        int selector;
        int mode;
        int type;
        int row;
        float firstValue;
    };
    const float rate = 1.0f / 48000.0f;
    // The step for a target of 0.5 starting from 0: 0.000125 / 0.075625 is about 0.00165 per
    // value, so 16 values reach only about 0.026. Light smoothing instead covers 30 % of the
    // distance in the span, 0.15 after 16 values.
    const float adaptive = rate * 12.0f * 0.5f / ((1.05f - 0.5f) * 0.5f * (1.05f - 0.5f) * 0.5f);
    const Case cases[] = {
        {"routine A is always adaptive", 0, 0, AM_MidiEvent::kPitchWheel, 1, adaptive},
        {"light", 1, 1, AM_MidiEvent::kBreath, 2, 0.3f * 0.5f / 16.0f},
        {"smooth", 1, 2, AM_MidiEvent::kExpression, 3, adaptive},
    };
    // Each case moves a controller of its own, so it starts from 0 whatever the cases before it
    // left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main->setRoutineSelector(c.selector);
        engine.data.midiControlSmoothing = c.mode;
        main->handleController(c.type, 0, 0, 0.0f, 0.5f);
        CircuitChainEntry call = entryFor(main.get());
        int first = 0;
        int count = 4;
        call.routine(&first, &count, &call, &engine.data);
        EXPECT_NEAR(engine.row(c.row)[0], c.firstValue, 1e-7f);
        EXPECT_NEAR(engine.row(c.row)[15], 16.0f * c.firstValue, 1e-6f);
        EXPECT_NEAR(engine.busValues[static_cast<std::size_t>(c.row)], 16.0f * c.firstValue, 1e-6f);
    }
}

TEST_F(MainLoop, SmoothingLandsOnItsTarget)
{
    // A reference to the live state: writing current or target through it sets up the next span
    // directly.
    AM_MainLoopCircuit::ControllerState& state = *main->getControllerState();
    // A step that would pass the target jumps onto it (a coarse time step makes it large).
    engine.setSampleRate(100.0f);
    main->setRoutineSelector(0);
    state.current[0] = 0.49f;
    main->handleController(AM_MidiEvent::kModWheel, 0, 0, 0.0f, 0.5f);
    runSubBlock();
    EXPECT_EQ(state.current[0], 0.5f);
    EXPECT_EQ(state.step[0], 0.0f);
    // The jump is decided before the first value is written, so even value 0 of the row is already
    // on the target.
    EXPECT_EQ(modWheelRow()[0], 0.5f);

    // Routine B settles a value closer than 6.1e-5 to its target.
    main->setRoutineSelector(1);
    engine.data.midiControlSmoothing = 1;
    state.current[0] = 0.5f - 0.00007f; // 30 % of the way: 4.9e-5 left
    // Taking 30 % of what is left each time would only creep closer; this snap is what ends the
    // movement.
    runSubBlock();
    EXPECT_EQ(state.current[0], 0.5f);

    // A span without chunks only publishes the current values.
    state.current[1] = 0.25f;
    state.target[1] = 1.0f;
    // The target is far from the current value, so a step taken by mistake would show.
    runSubBlock(0, 0);
    EXPECT_EQ(state.current[1], 0.25f);
    EXPECT_EQ(engine.busValues[1], 0.25f);
}

// A controller that has reached its target writes that value in every later
// chunk, whatever the routine and the smoothing.
TEST_F(MainLoop, ASettledControllerHoldsItsValueInEveryLaterChunk)
{
    const struct {
        int selector;
        int mode;
    } cases[] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "routine " << c.selector << ", smoothing " << c.mode);
        main->setRoutineSelector(c.selector);
        engine.data.midiControlSmoothing = c.mode;
        // The two events give rows 0 and 3 different targets while rows 1 and 2 rest at 0, so a
        // value written to the wrong row is noticed.
        head.putMidiEvent(AM_MidiEvent::kModWheel, 0, 0, 0.0f, 0.25f * static_cast<float>(c.mode + 1));
        head.putMidiEvent(AM_MidiEvent::kExpression, 0, 0, 0.0f, 0.125f);
        const AM_MainLoopCircuit::ControllerState& state = *main->getControllerState();
        auto settled = [&] { return std::equal(state.current, state.current + 4, state.target); };
        // The bound keeps a controller that never arrives from looping forever; the assertion
        // after the loop then reports it.
        for (int subBlock = 0; subBlock < 2000 && !settled(); ++subBlock)
            runSubBlock();
        ASSERT_TRUE(settled());
        // Each row holds its own controller's value, in whole calls and in single chunks.
        for (int subBlock = 0; subBlock < 6; ++subBlock) {
            for (int k = 0; k < AM_MainLoopCircuit::kControllers; ++k) {
                // 9.0 is no controller's target, so a row or bus value that was not rewritten
                // cannot pass.
                std::fill_n(engine.row(main->getFirstModBuffer() + k), 16, 9.0f);
                engine.busValues[k] = 9.0f;
            }
            // Passes 0 to 2 render all four chunks; passes 3 to 5 render chunk 0, 1 or 2 alone.
            // Pass 5, for example, checks values 8 to 11.
            runSubBlock(subBlock < 3 ? 0 : subBlock - 3, subBlock < 3 ? 4 : 1);
            const int from = subBlock < 3 ? 0 : 4 * (subBlock - 3);
            for (int k = 0; k < AM_MainLoopCircuit::kControllers; ++k) {
                const float* row = engine.row(main->getFirstModBuffer() + k);
                for (int i = from; i < from + (subBlock < 3 ? 16 : 4); ++i)
                    ASSERT_EQ(row[i], state.target[k]) << "controller " << k << ", value " << i;
                EXPECT_EQ(engine.busValues[k], state.target[k]) << k;
            }
        }
        EXPECT_EQ(state.target[AM_MainLoopCircuit::kControllerB], 0.125f);
    }
}

// A controller standing at -0.0 is not at rest: the smoothing road writes
// its sum (+0.0), not the held value.
TEST_F(MainLoop, AControllerAtMinusZeroTakesTheSmoothingRoad)
{
    engine.data.midiControlSmoothing = 2;
    head.putMidiEvent(AM_MidiEvent::kModWheel, 0, 0, 0.0f, -0.0f);
    for (int subBlock = 0; subBlock < 3; ++subBlock) {
        runSubBlock();
        // Compared as bits because -0.0 == +0.0 holds for floats. Adding +0.0 to -0.0 gives +0.0,
        // while copying the held value would leave the sign bit set.
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(modWheelRow()[i]), 0u) << subBlock << ", " << i;
    }
    EXPECT_EQ(std::bit_cast<std::uint32_t>(main->getControllerState()->current[0]), 0x80000000u);
}

TEST_F(MainLoop, OutputLevelAndFixedOutput)
{
    EXPECT_EQ(main->getOutputLevel(), 100.0f); // the catalogue wrote the default
    owner.setParameterValue(owner.indexOf(main.get(), "CcOp"), false, 40.0f);
    EXPECT_EQ(main->getOutputLevel(), 40.0f);
    // Fixing the output overrides the level without overwriting it: the 40 set before returns once
    // the override is lifted.
    main->setFixedOutput(true);
    EXPECT_EQ(main->getOutputLevel(), 100.0f);
    main->setFixedOutput(false);
    EXPECT_EQ(main->getOutputLevel(), 40.0f);
}

TEST_F(MainLoop, OwnParametersComeFirst)
{
    struct Case {
        int index;
        const char* shortName;
        const char* longName;
        uint32_t flags;
    };
    const Case cases[] = {{0, "CcOp", "Output", 0x7}, {1, "RnDm", "Random", 0x403}, {2, "RnDmB", "Randomize", 0x2480},
                          {3, "#VCA1", "Active #VCA1", 0x84}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const ParamDef* def = main->getParameterInfo(c.index);
        ASSERT_NE(def, nullptr);
        EXPECT_STREQ(def->shortName, c.shortName);
        EXPECT_STREQ(def->longName, c.longName);
        // Only the listed bits are required; a definition may carry others.
        EXPECT_EQ(def->flags & c.flags, c.flags);
    }
    EXPECT_EQ(main->getParameterInfo(3)->index, 3);
    const FixedString32* names = nullptr;
    EXPECT_EQ(main->getParameterOptions(1, &names), 0);
    EXPECT_EQ(main->getParameterOptions(3, &names), 2);
    // The VCA's switch is left out here, though getParameterCount includes it and reports 4.
    EXPECT_EQ(main->getOwnParameterCount(), 3);
}

TEST_F(MainLoop, OutputNames)
{
    struct Case {
        int index;
        const char* name;
        uint32_t kind;
    };
    // Index 5 lies beyond the circuit's four outputs and falls back to the circuit's name plus the
    // index, still marked valid.
    const Case cases[] = {{0, "ModWhl", 0x60002}, {1, "PitchW", 0x50003}, {2, "CtrlA", 0x70002},
                          {3, "CtrlB", 0x70002}, {5, "main: Main Output 5", 0xa0000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        AM_ModOutputInfo info{};
        main->describeModSource(c.index, &info);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.valid, 1);
    }
}

TEST_F(MainLoop, RandomizePrintsOncePerChangeAndUsesTheRandomAmount)
{
    const int gain = owner.indexOf(vca, "Gain");
    const int amount = owner.indexOf(main.get(), "RnDm");
    const int trigger = owner.indexOf(main.get(), "RnDmB");
    owner.setParameterValue(amount, false, 0.0f);
    CaptureStdout();
    owner.setParameterValue(trigger, false, 1.0f);
    EXPECT_EQ(GetCapturedStdout(), "randomizing...\n");
    EXPECT_EQ(owner.getParameterValue(gain, false), 0.5f); // amount 0: reals stay

    owner.setParameterValue(amount, false, 100.0f);
    CaptureStdout();
    // Done inside the capture, so the single expected line also proves that the zero printed
    // nothing.
    owner.setParameterValue(trigger, false, 0.0f); // a zero trigger does nothing
    owner.setParameterValue(trigger, false, 1.0f);
    EXPECT_EQ(GetCapturedStdout(), "randomizing...\n");
    EXPECT_NE(owner.getParameterValue(gain, false), 0.5f);
    EXPECT_EQ(owner.getParameterValue(amount, false), 100.0f); // flag 0x400: never randomised
}

// An object that records the messages it receives.
class Recorder : public FakeModule {
public:
    using FakeModule::FakeModule;
    // Notes the value of type 55 messages, then passes every message on so that the base class
    // still handles it.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if (type == 55)
            replies.push_back(value);
        FakeModule::handleMessage(sender, type, value, data);
    }
    std::vector<int> replies;
};

TEST_F(MainLoop, Message55IsAnsweredWith69)
{
    Recorder flagged(nullptr, "F: Flagged");
    flagged.addFlags(0x1);
    Recorder plain(nullptr, "P: Plain");
    flagged.setHost(&built->host);
    plain.setHost(&built->host);
    // Two messages bring one reply, itself of type 55 with value 69, and only the object with flag
    // 0x1 gets it.
    main->handleMessage(nullptr, 55, 1, nullptr);
    main->handleMessage(nullptr, 55, 2, nullptr);
    EXPECT_EQ(flagged.replies, std::vector<int>{69});
    EXPECT_TRUE(plain.replies.empty());
    // The recorders are locals and the host lives on in the fixture, so they are detached before
    // they go out of scope.
    flagged.setHost(nullptr);
    plain.setHost(nullptr);
}

} // namespace
