// AM_Lfo's event side: gate events in the restart modes, single mode and
// message 82, and the gate output (messages 80 and 81).

#include "product/AM_Lfo.h"

#include "AM_LfoTestRig.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "AudioModulesFrame/AM_VoiceCircuit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace AM_LfoTest;

using Messages = std::vector<GateMessage>;

// The draws an LFO will take next from its owner's generator.
struct NextDraws {
    explicit NextDraws(const AM_InstanceRandom& generator) : random(generator) {}
    float bipolar()
    {
        const float unit = random.next();
        return (unit + unit) - 1.0f;
    }
    float unit() { return random.next(); }
    AM_InstanceRandom random;
};

void setTotalChunks(LfoRig& rig, int64_t chunks)
{
    rig.engine.data.totalChunks = chunks;
}

TEST(LfoGateEvents, OnlyGateOnAndLegatoAct)
{
    for (int mode : {0, 1, 2, 3}) {
        for (int kind : {0, 2, 4, -1}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " kind " + std::to_string(kind));
            LfoRig rig;
            rig.set("Trig", static_cast<float>(mode));
            rig.lfo->handleMessage(nullptr, 82, 0, nullptr);
            rig.voice(3).phase = 0.4;
            rig.voice(3).fadeLevel = 0.7f;
            AM_LfoVoiceRecord before;
            std::memcpy(&before, &rig.voice(3), sizeof before);
            rig.gate(3, kind);
            EXPECT_EQ(std::memcmp(&before, &rig.voice(3), sizeof before), 0);
            EXPECT_TRUE(rig.gates.taken().empty());
            EXPECT_EQ(rig.lfo->getPendingRestartVoice(), -1);
        }
    }
    LfoRig rig;
    rig.voice(3).phase = 0.4;
    rig.gate(3, 3); // a legato re-gate restarts like a gate-on
    EXPECT_EQ(rig.voice(3).phase, 0.0);
}

TEST(LfoGateEvents, GateModeRestartsAtPhaseZero)
{
    struct Case {
        float symmetry;
        float phaseOffset;
        GateMessage message;
    };
    const Case cases[] = {
        {50.0f, 0.0f, {80, 4}},   // the cycle starts in its first part: gate on
        {50.0f, 60.0f, {81, 4}},  // it starts past the split: gate off
        {0.0f, 0.0f, {81, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.symmetry) + " " + std::to_string(c.phaseOffset));
        LfoRig rig;
        rig.set("Sym", c.symmetry);
        rig.set("Phse", c.phaseOffset);
        rig.run(4);
        rig.gates.taken();
        AM_LfoVoiceRecord& v = rig.voice(4);
        v.phase = 0.7;
        v.previousValue = 0.3f;
        v.smoothBand = 0.2f;
        v.smoothLow = 0.1f;
        v.symmetryLatch = 0.4f;
        v.randomHalf = 1;
        NextDraws next(rig.owner.random);
        rig.gate(4);
        EXPECT_EQ(v.phase, 0.0);
        EXPECT_EQ(v.fadeLevel, 0.0f);
        EXPECT_EQ(v.age, 0u);
        EXPECT_EQ(v.previousValue, 0.0f);
        EXPECT_EQ(v.smoothBand, 0.0f);
        EXPECT_EQ(v.smoothLow, 0.0f);
        EXPECT_EQ(v.symmetryLatch, -1.0f);
        EXPECT_EQ(v.randomHalf, 0);
        EXPECT_EQ(v.random[0], next.bipolar());
        EXPECT_EQ(v.random[1], next.bipolar());
        EXPECT_EQ(rig.gates.taken(), Messages{c.message});
        rig.gate(4); // the same state again: broadcast all the same (forced)
        EXPECT_EQ(rig.gates.taken(), Messages{c.message});
    }
}

TEST(LfoGateEvents, RandomModeStartsAtARandomPhase)
{
    LfoRig rig;
    rig.set("Trig", 3);
    NextDraws next(rig.owner.random);
    rig.gate(6);
    const float r0 = next.bipolar();
    const float r1 = next.bipolar();
    EXPECT_EQ(rig.voice(6).random[0], r0);
    EXPECT_EQ(rig.voice(6).random[1], r1);
    EXPECT_EQ(rig.voice(6).phase, static_cast<double>(next.unit()));
    EXPECT_EQ(rig.voice(6).fadeLevel, 0.0f);
    EXPECT_EQ(rig.gates.taken(), (Messages{{80, 6}}));
}

TEST(LfoGateEvents, SyncModeFollowsTheSongPosition)
{
    struct Case {
        double songPosition;  // beats; one cycle per beat
        GateMessage message;
        double phaseAfterRun;
    };
    const Case cases[] = {
        {2.25, {80, 2}, 0.25}, // a quarter into the cycle: before the 50 % split
        {2.75, {81, 2}, 0.75}, // off, and broadcast although the state did not change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.songPosition);
        LfoRig rig;
        rig.set("Trig", 0);
        rig.set("Sync", 4);
        rig.voice(2).phase = 0.3;
        rig.engine.data.songPosition = c.songPosition;
        NextDraws next(rig.owner.random);
        rig.gate(2);
        EXPECT_EQ(rig.voice(2).phase, 0.3); // the gate-on does not move the phase
        EXPECT_EQ(rig.voice(2).syncPending, 1);
        EXPECT_EQ(rig.voice(2).random[0], next.bipolar());
        EXPECT_EQ(rig.voice(2).random[1], next.bipolar());
        EXPECT_EQ(rig.voice(2).fadeLevel, 0.0f);
        EXPECT_EQ(rig.gates.taken(), Messages{c.message});
        rig.run(2); // the next call recomputes the phase from the song position
        EXPECT_EQ(rig.voice(2).syncPending, 0);
        EXPECT_NEAR(rig.voice(2).phase, c.phaseAfterRun + 16.0 / 6000.0, 1e-7);
    }
}

TEST(LfoGateEvents, SyncModeCountsARecentRiseAsGateOn)
{
    // Regression: the rise test took (last rise - now) as an unsigned number, so only
    // a rise in the same sub-block counted; a rise up to 59 chunks back counts.
    struct Case {
        const char* what;
        int64_t riseAt;       // -1: the gate output never rose
        int64_t now;
        int expected;         // 80 or 81
    };
    const Case cases[] = {
        {"same sub-block", 1000, 1000, 80}, {"30 chunks later", 1000, 1030, 80},
        {"59 chunks later", 1000, 1059, 80}, {"60 chunks later", 1000, 1060, 81},
        {"long after", 1000, 5000, 81},      {"never rose, early", -1, 10, 81},
        {"never rose, start", -1, 0, 81},    {"counter went back", 1000, 900, 81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LfoRig rig;
        rig.set("Trig", 0);
        rig.set("Sync", 4);
        if (c.riseAt >= 0) {
            setTotalChunks(rig, c.riseAt);
            rig.lfo->setGateOutput(true, 1, false);
            ASSERT_EQ(rig.lfo->getLastGateRise(), c.riseAt);
            rig.lfo->setGateOutput(false, 1, false);
        }
        rig.gates.taken();
        setTotalChunks(rig, c.now);
        rig.engine.data.songPosition = 0.75; // the position alone says off
        rig.gate(1);
        EXPECT_EQ(rig.gates.taken(), (Messages{{c.expected, 1}}));
    }
}

TEST(LfoSingleMode, RestartsOnlyAtTheFirstGateAfterMessage82)
{
    LfoRig rig;
    rig.set("Trig", 2);
    EXPECT_TRUE(rig.lfo->isSharedInstance());
    rig.voice(1).phase = 0.6;
    rig.gate(1); // not armed, no rise yet: nothing
    EXPECT_EQ(rig.voice(1).phase, 0.6);
    EXPECT_EQ(rig.lfo->getPendingRestartVoice(), -1);
    EXPECT_TRUE(rig.gates.taken().empty());

    rig.lfo->handleMessage(nullptr, 82, 0, nullptr);
    EXPECT_TRUE(rig.lfo->isRestartArmed());
    rig.gate(1);
    EXPECT_FALSE(rig.lfo->isRestartArmed());
    EXPECT_EQ(rig.lfo->getPendingRestartVoice(), 1);
    EXPECT_EQ(rig.voice(1).phase, 0.0);
    EXPECT_EQ(rig.gates.taken(), (Messages{{80, -1}})); // for all voices

    rig.voice(2).phase = 0.6;
    rig.gate(2); // a second gate-on without 82: no second restart
    EXPECT_EQ(rig.voice(2).phase, 0.6);
    EXPECT_EQ(rig.lfo->getPendingRestartVoice(), 1);
    rig.lfo->handleMessage(nullptr, 83, 0, nullptr); // ignored
    EXPECT_FALSE(rig.lfo->isRestartArmed());

    // The pending voice's next call restarts the shared record (voice 0's).
    AM_LfoVoiceRecord& shared = rig.voice(0);
    shared.phase = 1.5;
    shared.fadeLevel = 1.0f;
    shared.gateState = 1;
    NextDraws next(rig.owner.random);
    rig.run(1, 0, 1);
    EXPECT_EQ(rig.lfo->getPendingRestartVoice(), -1);
    EXPECT_NEAR(shared.phase, 4.0 * 4.0 / 6000.0, 1e-12);
    EXPECT_EQ(shared.random[2], [&] {
        next.bipolar();
        next.bipolar();
        return next.bipolar();
    }());
    EXPECT_EQ(rig.gates.taken(), (Messages{{80, -1}})); // the cleared gate rises again
}

TEST(LfoSingleMode, AGateOnNearTheSharedRiseOnlyRebroadcasts)
{
    // Regression: as in sync mode the rise test was inverted and passed only in
    // the rise's own sub-block; a gate-on up to 7 chunks after the rise counts.
    struct Case {
        int64_t chunksAfterRise;
        Messages expected;
    };
    const Case cases[] = {{0, {{80, -1}}}, {4, {{80, -1}}}, {7, {{80, -1}}}, {8, {}}, {100, {}}, {-4, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunksAfterRise);
        LfoRig rig;
        rig.set("Trig", 2);
        setTotalChunks(rig, 400);
        rig.lfo->setGateOutput(true, 5, false);
        EXPECT_EQ(rig.gates.taken(), (Messages{{80, -1}}));
        EXPECT_EQ(rig.voice(0).gateState, 1); // the shared state lives in voice 0
        EXPECT_EQ(rig.voice(5).gateState, 0);
        setTotalChunks(rig, 400 + c.chunksAfterRise);
        rig.voice(3).phase = 0.6;
        rig.gate(3);
        EXPECT_EQ(rig.gates.taken(), c.expected);
        EXPECT_EQ(rig.voice(3).phase, 0.6); // never a restart
    }
}

TEST(LfoGateOutput, ChangesForcesAndTargets)
{
    LfoRig rig;
    setTotalChunks(rig, 48);
    rig.lfo->setGateOutput(false, 2, false); // unchanged, not forced
    EXPECT_TRUE(rig.gates.taken().empty());
    rig.lfo->setGateOutput(false, 2, true);  // forced
    EXPECT_EQ(rig.gates.taken(), (Messages{{81, 2}}));
    rig.lfo->setGateOutput(true, 2, true);   // a forced rise records nothing
    EXPECT_EQ(rig.lfo->getLastGateRise(), AM_Lfo::kNoGateRise);
    rig.lfo->setGateOutput(false, 2, false);
    rig.lfo->setGateOutput(true, 2, false);  // an unforced rise records the chunk count
    EXPECT_EQ(rig.gates.taken(), (Messages{{80, 2}, {81, 2}, {80, 2}}));
    EXPECT_EQ(rig.lfo->getLastGateRise(), 48);
    setTotalChunks(rig, 52);
    rig.lfo->setGateOutput(false, 2, false);
    EXPECT_EQ(rig.lfo->getLastGateRise(), 48);
    rig.lfo->setGateOutput(true, 7, false);  // each voice has its own state
    EXPECT_EQ(rig.gates.taken(), (Messages{{81, 2}, {80, 7}}));

    LfoConfig basic;
    basic.extended = false;
    LfoRig basicRig(basic);
    basicRig.lfo->setGateOutput(true, 3, false);  // the basic set sends to all voices
    EXPECT_EQ(basicRig.gates.taken(), (Messages{{80, -1}}));
    EXPECT_EQ(basicRig.voice(3).gateState, 1);
}

TEST(LfoGateEvents, FreeGateRestartAndTheBasicSet)
{
    LfoConfig freeGate;
    freeGate.freeGateRestart = true;
    LfoRig free(freeGate);
    free.set("Trig", 0); // "free": gate events never restart
    free.voice(1).phase = 0.6;
    free.voice(1).fadeLevel = 1.0f;
    free.gate(1);
    EXPECT_EQ(free.voice(1).phase, 0.6);
    EXPECT_EQ(free.voice(1).fadeLevel, 1.0f);
    EXPECT_TRUE(free.gates.taken().empty());
    free.set("Trig", 1); // "gate"
    free.gate(1);
    EXPECT_EQ(free.voice(1).phase, 0.0);
    EXPECT_EQ(free.gates.taken(), (Messages{{80, 1}}));

    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        LfoConfig config;
        config.extended = extended;
        LfoRig rig(config);
        if (extended)
            rig.global().restartMode = 7; // outside the extended modes
        rig.voice(1).phase = 0.6;
        rig.voice(1).fadeLevel = 1.0f;
        rig.voice(1).age = 99;
        rig.gate(1); // only the fade starts again
        EXPECT_EQ(rig.voice(1).phase, 0.6);
        EXPECT_EQ(rig.voice(1).fadeLevel, 0.0f);
        EXPECT_EQ(rig.voice(1).age, 0u);
        EXPECT_TRUE(rig.gates.taken().empty());
    }
}

TEST(LfoGateOutput, FourOutputsFollowTheCycle)
{
    LfoConfig config;
    config.sampleRate = 4000.0f; // "0.1s": 0.01 cycles per step, 100 steps per cycle
    LfoRig rig(config);
    rig.set("Sync", -3);
    std::vector<std::pair<int, GateMessage>> seen;
    for (int b = 0; b < 20; ++b) {
        rig.run(3);
        for (const GateMessage& m : rig.gates.taken())
            seen.push_back({b, m});
        rig.nextSubBlock();
    }
    // On in the cycle's first half, off in the second; the gate follows each call's last step.
    const std::vector<std::pair<int, GateMessage>> expected = {
        {0, {80, 3}}, {3, {81, 3}}, {6, {80, 3}}, {9, {81, 3}}, {12, {80, 3}}, {15, {81, 3}}, {18, {80, 3}}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(rig.lfo->getLastGateRise(), 18 * 4);
}

TEST(LfoGateOutput, OneOutputRoutinesSendOnAtTheWrapAndOffAtHalfCycle)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        LfoConfig config;
        config.fourOutputs = false;
        config.processMode = mode;
        config.sampleRate = 4000.0f;
        LfoRig rig(config);
        rig.set("Sync", -3);
        std::vector<std::pair<int, GateMessage>> seen;
        for (int b = 0; b < 13; ++b) {
            rig.run(5);
            for (const GateMessage& m : rig.gates.taken())
                seen.push_back({b, m});
            rig.nextSubBlock();
        }
        // The first call after a restart in "gate" mode, then every wrap; off where
        // the position passes 0.5.
        const std::vector<std::pair<int, GateMessage>> expected = {
            {0, {80, 5}}, {3, {81, 5}}, {6, {80, 5}}, {9, {81, 5}}, {12, {80, 5}}};
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(rig.lfo->getLastGateRise(), 12 * 4);
    }
}

// The LFO as a member of the voice circuit, as the product builds it: gate events
// and message 82 come from the circuit, the circuit runs the LFO once per voice.
struct LfoInVoiceCircuit : testing::Test {
    TestEngine engine;
    TestOwner owner{&engine.data};
    std::unique_ptr<AM_MainLoopCircuit> main = std::make_unique<AM_MainLoopCircuit>(&owner, TestEngine::kChannels);
    AM_VoiceCircuit* circuit = nullptr;
    AM_Lfo* lfo = nullptr;
    std::unique_ptr<BuiltTree> built;
    GateRecorder gates;

    void SetUp() override
    {
        // The voice circuit's own rows come first; the LFO's four need a larger bus
        // than the kit's 16 rows (the LFO writes nothing outside the bus).
        constexpr int kRows = 32;
        engine.busStore.assign(kRows * EngineData::kControlValuesPerRow, 0.0f);
        engine.busValues.assign(kRows, 0.0f);
        engine.busActive.assign(kRows, 0);
        engine.data.controlBus = engine.busStore.data();
        engine.data.controlBusValues = engine.busValues.data();
        engine.data.controlBusActive = engine.busActive.data();
        engine.data.signalSlotCount = kRows;
        circuit = new AM_VoiceCircuit(&owner);
        circuit->setupVoices();
        circuit->setVoiceCountTable(true);
        ASSERT_TRUE(main->add(circuit));
        lfo = new AM_Lfo(&owner, "LFO1: LFO1");
        lfo->setProcessMode(1);
        lfo->setAlwaysActive(true);
        lfo->setFadeCurve(1);
        lfo->setFadeTimeScale(2.5f);
        auto* tone = new TestTone(&owner, "Tone: Tone", 1.0f, false);
        tone->setChannels(2, 2);
        auto* envelope = new ConstantVca(&owner, "Env: Envelope", 1.0f);
        for (AM_AudioObject* member : std::initializer_list<AM_AudioObject*>{lfo, tone, envelope})
            ASSERT_TRUE(circuit->add(member));
        built = std::make_unique<BuiltTree>(main.get(), engine, nullptr, nullptr, 1);
        owner.buildCatalogue(main.get());
        set("DMD1", 0.0f);
        engine.data.gateChainHead = circuit;
        CircuitChainEntry call = entryFor(main.get());
        main->refreshActiveModules(&call, nullptr);
        main->resetSubtree();
        gates.setHost(&built->host);
    }
    void TearDown() override { gates.setHost(nullptr); }

    void set(const char* shortName, float value)
    {
        const int index = owner.indexOf(lfo, shortName);
        ASSERT_GE(index, 0) << shortName;
        owner.setParameterValue(index, false, value);
    }
    void note(float key, float velocity) { circuit->handleMidiEvent(AM_MidiEvent::kNote, 0, 0, 0, key, velocity); }
    void render(int subBlocks = 1)
    {
        for (int i = 0; i < subBlocks; ++i) {
            int first = 0;
            int count = 4;
            CircuitChainEntry call = entryFor(main.get());
            call.routine(&first, &count, &call, &engine.data);
            engine.data.totalChunks += count;
        }
    }
    int playingVoice(int key)
    {
        for (int v = 0; v < circuit->getMaxVoices(); ++v) {
            const VoiceRecord& record = *circuit->getVoice(v);
            if ((record.state == VoiceState::Starting || record.state == VoiceState::Playing) &&
                record.entry().key1 == key)
                return v;
        }
        return -1;
    }
};

TEST_F(LfoInVoiceCircuit, EachNoteRestartsItsVoicesLfo)
{
    set("Sync", 4);
    note(60, 100);
    render(10);
    const int first = playingVoice(60);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(lfo->voiceRecord(first)->phase, 10.0 * 16.0 / 6000.0, 1e-12);
    EXPECT_EQ(gates.taken(), (Messages{{80, first}}));

    note(62, 100);
    render(2);
    const int second = playingVoice(62);
    ASSERT_GE(second, 0);
    ASSERT_NE(second, first);
    EXPECT_NEAR(lfo->voiceRecord(second)->phase, 2.0 * 16.0 / 6000.0, 1e-12);
    EXPECT_NEAR(lfo->voiceRecord(first)->phase, 12.0 * 16.0 / 6000.0, 1e-12);
    EXPECT_EQ(gates.taken(), (Messages{{80, second}}));
    // The circuit hands the LFO rows to the voice's modulation consumers.
    EXPECT_EQ(engine.row(lfo->getFirstModBuffer())[15], lfo->voiceRecord(second)->outputs[0]);
}

TEST_F(LfoInVoiceCircuit, SingleModeRunsOneLfoForAllVoices)
{
    set("Trig", 2);
    set("Sync", 4);
    note(60, 100); // the first key: message 82, then the gate-on restarts the shared LFO
    render(3);
    EXPECT_FALSE(lfo->isRestartArmed());
    EXPECT_EQ(lfo->getPendingRestartVoice(), -1);
    note(64, 100); // a second key while the first is held: no restart
    note(67, 100);
    render(5);
    ASSERT_GE(playingVoice(67), 0);
    // Three voices played, the shared record advanced once per sub-block.
    EXPECT_NEAR(lfo->voiceRecord(0)->phase, 8.0 * 16.0 / 6000.0, 1e-12);
    // The gate-on's forced broadcast, then the restarted shared LFO's own rise;
    // the later keys came 12 chunks after that rise and only joined.
    EXPECT_EQ(gates.taken(), (Messages{{80, -1}, {80, -1}}));

    note(60, 0);
    note(64, 0);
    note(67, 0);
    render(2);
    note(72, 100); // after a pause: armed again, restarted
    render(1);
    EXPECT_NEAR(lfo->voiceRecord(0)->phase, 16.0 / 6000.0, 1e-12);
}

} // namespace
