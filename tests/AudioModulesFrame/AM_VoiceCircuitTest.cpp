#include "AudioModulesFrame/AM_VoiceCircuit.h"

#include "AM_EngineTestKit.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "AudioModulesFrame/AM_ModSourceBits.h"
#include "AudioModulesFrame/AM_SimpleVoiceMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace AM_EngineTest;

// A member that keeps, per voice, the Gate values the circuit wrote for that
// voice before running its members. All voices share the Gate row and the
// circuit renders the focus voice after the others, so the row itself shows
// only the voice rendered last. Having no modulation outputs, the tap runs
// only when a voice is rendered sounding.
class GateTap : public FakeModule {
public:
    struct Value {
        int64_t position;  // control value, counted from the first sub-block rendered
        float gate;
    };
    GateTap(AM_AudioOwner* owner, const AM_VoiceCircuit* source) : FakeModule(owner, "Tap: GateTap"), circuit(source)
    {
    }
    // [audio] Called once per voice and span by the circuit's member chain.
    void process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine) override
    {
        const float* gate = engine->controlRow(circuit->getFirstModBuffer());
        std::vector<Value>& values = seen[entry->voiceIndex];
        for (int i = *startChunk * 4; i < (*startChunk + *chunkCount) * 4; ++i)
            values.push_back({engine->totalChunks * 4 + i, gate[i]});
    }
    const AM_VoiceCircuit* circuit;
    std::array<std::vector<Value>, VoiceCircuitData::kVoiceCapacity> seen;
};

// A member that keeps what each call hands it; it marks the end of voice
// `endVoice`'s sound in its call (the members after it see the bit).
class EntryTap : public FakeModule {
public:
    struct Call {
        int voice;
        void* voiceData;
        void* globalData;
        int32_t flags;
        uint8_t fading;
    };
    EntryTap(AM_AudioOwner* owner, const char* name) : FakeModule(owner, name, 16) {}
    void process(int*, int*, CircuitChainEntry* entry, EngineData*) override
    {
        calls.push_back({entry->voiceIndex, entry->voiceData, entry->globalData, entry->flags, entry->fading});
        if (entry->voiceIndex == endVoice)
            entry->flags |= CircuitChainEntry::kVoiceEnded;
    }
    // The voice data of a voice's copy.
    void* voiceDataOf(int voice) const { return static_cast<uint8_t*>(getVoiceData()) + voice * getReplicationStride(); }
    std::vector<Call> calls;
    int endVoice = -1;
};

// The product configuration: "main: Main Output" holding "VCC: VoiceCircuit"
// (full parameter set, voice-count table) with a tone, a constant VCA source,
// a recorder of gate events and two linked mixers writing channels 0 and 1.
// Buffers are numbered from 1, so the mod wheel lane is the main circuit's first.
struct VoiceRig : testing::Test {
    TestEngine engine;
    TestOwner owner{&engine.data};
    std::unique_ptr<AM_MainLoopCircuit> main = std::make_unique<AM_MainLoopCircuit>(&owner, TestEngine::kChannels);
    AM_VoiceCircuit* circuit = nullptr;
    TestTone* tone = nullptr;
    ConstantVca* envelope = nullptr;
    FakeModule* recorder = nullptr;
    AM_SimpleVoiceMixer* mix1 = nullptr;
    AM_SimpleVoiceMixer* mix2 = nullptr;
    std::unique_ptr<BuiltTree> built;
    int32_t subList[1] = {0};
    const FixedString32* modeNames = nullptr;
    int modeNameCount = 0;
    int envelopeFrames = -1;
    bool withGateTap = false;
    GateTap* gateTap = nullptr;
    bool withEntryTaps = false;
    EntryTap* firstTap = nullptr;   // first in the circuit, with an "Active" switch ("#TapA")
    EntryTap* secondTap = nullptr;

    void SetUp() override { build(); }

    void build()
    {
        circuit = new AM_VoiceCircuit(&owner);
        // These tests take a call of several chunks as one span.
        circuit->setChunkRuns(false);
        circuit->setupVoices();
        circuit->setVoiceCountTable(true);
        if (modeNames != nullptr)
            circuit->setPlayModeNames(modeNames, modeNameCount);
        ASSERT_TRUE(main->add(circuit));
        if (withGateTap) {
            gateTap = new GateTap(&owner, circuit);
            ASSERT_TRUE(circuit->add(gateTap));
        }
        if (withEntryTaps) {
            firstTap = new EntryTap(&owner, "TapA: First");
            firstTap->addFlags(AM_AudioFlagActiveSwitch);
            secondTap = new EntryTap(&owner, "TapB: Second");
            ASSERT_TRUE(circuit->add(firstTap));
            ASSERT_TRUE(circuit->add(secondTap));
        }
        tone = new TestTone(&owner, "Tone: Tone", 1.0f, false);
        tone->setChannels(2, 2);
        envelope = new ConstantVca(&owner, "Env: Envelope", 1.0f, envelopeFrames);
        recorder = new FakeModule(&owner, "Rec: Recorder");
        recorder->addFlags(AM_AudioFlagGateChain);
        mix1 = new AM_SimpleVoiceMixer(&owner, "VCA1: VoiceMix1");
        mix2 = new AM_SimpleVoiceMixer(&owner, "VCA2: VoiceMix2");
        mix1->setMixMode(true);
        mix2->setMixMode(true);
        mix2->linkMixer(1, mix1);
        mix1->setChannels(2, 0);
        mix2->setChannels(2, 0);
        for (AM_AudioObject* member : std::initializer_list<AM_AudioObject*>{tone, envelope, recorder, mix1, mix2})
            ASSERT_TRUE(circuit->add(member));
        owner.modulationSources = {{"ModWheel", 1}};
        built = std::make_unique<BuiltTree>(main.get(), engine, nullptr, nullptr, 1);
        owner.buildCatalogue(main.get());
        engine.data.gateChainHead = circuit;
        subList[0] = envelope->getFirstModBuffer();
        engine.data.subListMap = subList;
        engine.data.modSourceCount = 1;
        CircuitChainEntry call = entryFor(main.get());
        main->refreshActiveModules(&call, nullptr);
        render(1);
        recorder->gatesSeen.clear();
    }

    void set(const char* shortName, float value)
    {
        const int index = owner.indexOf(circuit, shortName);
        ASSERT_GE(index, 0) << shortName;
        owner.setParameterValue(index, false, value);
    }
    void note(float key, float velocity, int time = 0, int channel = 0)
    {
        circuit->handleMidiEvent(AM_MidiEvent::kNote, channel, time, 0, key, velocity);
    }
    // Renders whole sub-blocks through the main circuit, output channels cleared first.
    void render(int subBlocks = 1, int first = 0, int count = 4)
    {
        for (int i = 0; i < subBlocks; ++i) {
            engine.fillChannel(0, 0.0f);
            engine.fillChannel(1, 0.0f);
            CircuitChainEntry call = entryFor(main.get());
            call.routine(&first, &count, &call, &engine.data);
            engine.data.totalChunks += count;
        }
    }
    VoiceRecord& voice(int index) { return *circuit->getVoice(index); }
    // The voice playing (Starting or Playing) key on channel 0, -1 when none.
    int voiceOf(int key)
    {
        for (int v = 0; v < circuit->getMaxVoices(); ++v) {
            const VoiceRecord& record = voice(v);
            if ((record.state == VoiceState::Starting || record.state == VoiceState::Playing) &&
                record.entry().key1 == key && record.entry().velocity > 0)
                return v;
        }
        return -1;
    }
    int countState(VoiceState state)
    {
        int count = 0;
        for (int v = 0; v < circuit->getMaxVoices(); ++v)
            count += voice(v).state == state ? 1 : 0;
        return count;
    }
    int outputRow(int output) { return circuit->getFirstModBuffer() + output; }
    float keyFollow(int position) { return engine.row(outputRow(3))[position]; }
};

using VoiceCircuit = VoiceRig;

TEST_F(VoiceCircuit, ProductConfigurationHasEightVoicesAndTheParameterTable)
{
    EXPECT_EQ(circuit->getMaxVoices(), 8);
    EXPECT_EQ(circuit->getParameterCount(), 34);
    EXPECT_EQ(circuit->getModOutputCount(), 8);
    EXPECT_EQ(circuit->getPolyphony(), 8);  // Voices default 5 -> 8 voices
    const ParamDef* voices = circuit->getParameterInfo(AM_VoiceCircuit::kVoices);
    EXPECT_EQ(voices->maximum, 5.0f);
    EXPECT_EQ(voices->defaultValue, 5.0f);

    struct Case {
        int parameter;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {AM_VoiceCircuit::kVoices, {"2", "3", "4", "5", "6", "8"}},
        {AM_VoiceCircuit::kMode, {"poly", "mono", "legato", "duo"}},
        {AM_VoiceCircuit::kGlideMode, {"time", "rate"}},
        {AM_VoiceCircuit::kNotePriority, {"last", "lowest", "highest"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        const FixedString32* names = nullptr;
        ASSERT_EQ(circuit->getParameterOptions(c.parameter, &names), static_cast<int>(c.names.size()));
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(names[i].view(), c.names[i]);
    }
    const FixedString32* bend = nullptr;
    ASSERT_EQ(circuit->getParameterOptions(AM_VoiceCircuit::kPitchBendUp, &bend), 27);
    EXPECT_EQ(bend[25].view(), "36");
    EXPECT_EQ(AM_VoiceCircuit::bendSemitones(24), 24);
    EXPECT_EQ(AM_VoiceCircuit::bendSemitones(25), 36);
    EXPECT_EQ(AM_VoiceCircuit::bendSemitones(26), 48);
    EXPECT_EQ(circuit->getParameterValuePointer(34), nullptr);
    EXPECT_EQ(circuit->getParameterOptions(AM_VoiceCircuit::kGlide, &bend), 0);

    const char* const outputs[] = {"Gate", "Velocity", "Pressure", "KeyFollow", "KeyFollow2", "Alternate",
                                   "Random", "StackVoice"};
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(built->outputInfos[static_cast<std::size_t>(circuit->getFirstModOutputId() + i)].name,
                     outputs[i]);
}

TEST_F(VoiceCircuit, QuantizeKeysAndDiatonicRowsCarryTheLateOrderKey)
{
    // 0x2008 is set in the fourth 32-bit field after the flags: module id,
    // index in module, public index, then the order key of the public list
    // (above 999, so the parameter keeps its place at the end).
    const ParamDef* quantize = circuit->getParameterInfo(AM_VoiceCircuit::kQuantizeKeys);
    EXPECT_EQ(quantize->order, 0x2008);
    EXPECT_EQ(quantize->sourceRule, 0);
    EXPECT_EQ(quantize->publicIndex, 0);
    EXPECT_EQ(circuit->getParameterInfo(AM_VoiceCircuit::kTranspose)->order, 0);
}

TEST_F(VoiceCircuit, ModeThreePlaysDuoAndChangesApplyOnTheAudioThread)
{
    note(60, 100);
    render();
    ASSERT_EQ(voice(0).gate, 1);
    set("Mode", 3.0f);
    // Queued: nothing changes until the audio thread's next entry.
    EXPECT_EQ(circuit->getPlayMode(), AM_VoiceCircuit::kPoly);
    EXPECT_EQ(voice(0).state, VoiceState::Playing);
    render();
    EXPECT_EQ(circuit->getPlayMode(), AM_VoiceCircuit::kDuo);
    EXPECT_EQ(voice(0).state, VoiceState::Free);  // the new configuration reset the voices
    EXPECT_EQ(circuit->getPressedCount(0, 60), 1);
    EXPECT_EQ(circuit->getNoteHistory().entries[circuit->getNoteHistory().head].velocity, 0.0f);
}

TEST_F(VoiceCircuit, NoteLivesUntilItsSoundEnds)
{
    envelope->lengthFrames = 12;
    note(64, 127);
    EXPECT_EQ(voice(0).state, VoiceState::Starting);
    render();
    EXPECT_EQ(voice(0).state, VoiceState::Playing);
    EXPECT_EQ(voice(0).gate, 1);
    EXPECT_EQ(recorder->gatesSeen, std::vector<int>{1});
    render();
    // Tone 1.0 in both mixer inputs, VCA 1, Volume 30, centre: sqrt(0.5) * 0.3 per mixer.
    EXPECT_NEAR(engine.channel(0)[10], 2.0f * std::sqrt(0.5f) * 0.3f, 1e-5f);
    EXPECT_NEAR(engine.channel(1)[63], 2.0f * std::sqrt(0.5f) * 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(engine.row(outputRow(1))[0], 1.0f);  // Velocity
    EXPECT_FLOAT_EQ(engine.row(outputRow(0))[15], 1.0f); // Gate
    note(64, 0);
    render();
    EXPECT_EQ(voice(0).state, VoiceState::Released);
    EXPECT_EQ(voice(0).gate, 1);
    EXPECT_EQ(recorder->gatesSeen.back(), 0);
    EXPECT_LT(engine.row(outputRow(0))[15], 1.0f);  // the Gate output fades
    render();
    EXPECT_EQ(voice(0).state, VoiceState::Free);    // the envelope ended: the mixers end the voice
    EXPECT_EQ(voice(0).gate, 0);
    EXPECT_EQ(circuit->getVoiceCircuitData()->soundingVoices, 0);
    render();
    EXPECT_EQ(engine.channel(0)[0], 0.0f);
}

// Before its members run, a voice puts back the last values it kept of the
// buffers after the circuit's outputs: every current value, and the rows of
// the buffers whose activity bit is set (buffers 1-23 in word 0, 24-46 in
// word 1). Buffers from 47 have no bit: they are only counted.
TEST_F(VoiceCircuit, KeptValuesFillOnlyTheRowsMarkedActive)
{
    constexpr int kSlots = 64;
    constexpr float kUnwritten = -7.0f;
    std::vector<float> rows(kSlots * EngineData::kControlValuesPerRow, 0.0f);
    std::vector<float> current(kSlots, 0.0f);
    std::vector<int32_t> active(kSlots, 0);
    std::copy(engine.busStore.begin(), engine.busStore.end(), rows.begin());
    std::copy(engine.busActive.begin(), engine.busActive.end(), active.begin());
    engine.data.controlBus = rows.data();
    engine.data.controlBusValues = current.data();
    engine.data.controlBusActive = active.data();
    engine.data.signalSlotCount = kSlots;
    const int firstFree = TestEngine::kRows;  // no member writes these rows

    note(60, 100);
    render();
    for (int b = firstFree; b < kSlots; ++b)
        std::fill_n(engine.row(b), EngineData::kControlValuesPerRow, 100.0f + static_cast<float>(b));
    render();  // the voice keeps each row's last value
    for (int b = firstFree; b < kSlots; ++b)
        std::fill_n(engine.row(b), EngineData::kControlValuesPerRow, kUnwritten);
    std::fill(current.begin() + firstFree, current.end(), 0.0f);

    // Word 0 bit 23 would be buffer 24, which word 1 bit 0 marks: ignored.
    engine.data.controlBusActiveMask[0] = (1u << (17 - 1)) | (1u << (23 - 1)) | (1u << 23);
    engine.data.controlBusActiveMask[1] = (1u << (30 - 24)) | (1u << (46 - 24)) | (1u << 23);
    const int unreportedBefore = circuit->getUnreportedBufferCount();
    render();

    for (int b = firstFree; b < kSlots; ++b) {
        const bool filled = b == 17 || b == 23 || b == 30 || b == 46;
        const float expected = filled ? 100.0f + static_cast<float>(b) : kUnwritten;
        for (int i = 0; i < EngineData::kControlValuesPerRow; ++i)
            ASSERT_EQ(engine.row(b)[i], expected) << "buffer " << b << " value " << i;
        EXPECT_EQ(current[b], 100.0f + static_cast<float>(b)) << "buffer " << b;
    }
    EXPECT_EQ(circuit->getUnreportedBufferCount() - unreportedBefore, kSlots - 47);
}

// Alternate, Random and StackVoice reach a member only through a source
// selector or the matrix: their rows are written while an activity bit says
// a selector reads them, and left alone otherwise. Gate to KeyFollow2, which
// the oscillators read at fixed rows, are written always.
TEST_F(VoiceCircuit, SelectedOutputsFillTheirRowsOnlyWhileRead)
{
    constexpr float kUnwritten = -7.0f;
    note(60, 100);
    render();
    const auto markAll = [&] {
        for (int output = 0; output < AM_VoiceCircuit::kFullOutputs; ++output)
            std::fill_n(engine.row(outputRow(output)), EngineData::kControlValuesPerRow, kUnwritten);
    };
    const auto written = [&](int output) { return engine.row(outputRow(output))[15] != kUnwritten; };

    engine.data.controlBusActiveMask[0] = engine.data.controlBusActiveMask[1] = 0;
    markAll();
    render();
    for (int output = 0; output < AM_VoiceCircuit::kFullOutputs; ++output)
        EXPECT_EQ(written(output), output < 5) << "output " << output;

    const AM_SourceBit random = AM_usageBit(outputRow(6));
    ASSERT_TRUE(random.valid());
    engine.data.controlBusActiveMask[random.word] = random.mask;
    markAll();
    render();
    for (int output = 5; output < AM_VoiceCircuit::kFullOutputs; ++output)
        EXPECT_EQ(written(output), output == 6) << "output " << output;
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(engine.row(outputRow(6))[i], voice(0).random) << "value " << i;
}

// The output rows planned for a call serve the next ones only while what they
// were made from stands: another bus, fewer rows, another first output or a
// matrix assignment that reads a selected output takes effect at the next call.
TEST_F(VoiceCircuit, OutputRowsFollowTheirBusRowsAndReadersFromCallToCall)
{
    constexpr float kUnwritten = -7.0f;
    note(60, 100);
    render();
    engine.data.controlBusActiveMask[0] = engine.data.controlBusActiveMask[1] = 0;
    render();
    const int v = voiceOf(60);
    ASSERT_GE(v, 0);
    const float velocity = voice(v).velocity;
    std::vector<float> rows(engine.busStore.size(), kUnwritten);
    std::vector<float> values(engine.busValues.size(), kUnwritten);
    const auto last = [&](int row) { return rows[static_cast<std::size_t>(row) * 16 + 15]; };
    const auto unmark = [&] {
        std::fill(rows.begin(), rows.end(), kUnwritten);
        std::fill(values.begin(), values.end(), kUnwritten);
    };

    engine.data.controlBus = rows.data();
    engine.data.controlBusValues = values.data();
    render();
    EXPECT_EQ(last(outputRow(1)), velocity);
    EXPECT_EQ(values[static_cast<std::size_t>(outputRow(1))], velocity);

    const int slots = engine.data.signalSlotCount;
    engine.data.signalSlotCount = outputRow(1);
    unmark();
    render();
    EXPECT_EQ(last(outputRow(0)), 1.0f);  // the gate
    EXPECT_EQ(last(outputRow(1)), kUnwritten);
    EXPECT_EQ(values[static_cast<std::size_t>(outputRow(1))], kUnwritten);
    engine.data.signalSlotCount = slots;

    circuit->getParams()->firstOutput += 1;
    unmark();
    render();
    EXPECT_EQ(last(outputRow(2)), velocity);
    circuit->getParams()->firstOutput -= 1;
    render();

    // The random output has no reader but the matrix.
    float target = 0.5f;
    AM_MatrixAssignment assignment;
    assignment.sourceRow = outputRow(6);
    assignment.target = &target;
    const int container = circuit->getHeader()->containerIndex;
    ASSERT_GE(container, 0);
    std::vector<int32_t> counts(static_cast<std::size_t>(container) + 1, 0);
    std::vector<int32_t> lists(static_cast<std::size_t>(container) + 1, 0);
    counts[static_cast<std::size_t>(container)] = 1;
    engine.data.matrixAssignments = &assignment;
    engine.data.matrixSlotCount = 1;
    engine.data.matrixApplyCounts = counts.data();
    engine.data.matrixApplyLists = lists.data();
    engine.data.voiceCircuitCount = container + 1;
    unmark();
    render();
    EXPECT_EQ(last(outputRow(6)), voice(v).random);
    counts[static_cast<std::size_t>(container)] = 0;
    unmark();
    render();
    EXPECT_EQ(last(outputRow(6)), kUnwritten);

    engine.data.matrixAssignments = nullptr;
    engine.data.matrixApplyCounts = nullptr;
    engine.data.matrixApplyLists = nullptr;
    engine.data.controlBus = engine.busStore.data();
    engine.data.controlBusValues = engine.busValues.data();
}

TEST_F(VoiceCircuit, SustainPedalDefersNoteOffsUntilReleased)
{
    circuit->handleMidiEvent(AM_MidiEvent::kSustain, 0, 0, 0, 64.0f, 127.0f);
    note(60, 100);
    note(64, 100);
    render();
    note(60, 0);
    note(64, 0);
    render();
    EXPECT_EQ(circuit->getDeferredNoteOffs(0, 60), 1);
    EXPECT_EQ(circuit->getDeferredNoteOffs(0, 64), 1);
    EXPECT_EQ(countState(VoiceState::Playing), 2);
    circuit->handleMidiEvent(AM_MidiEvent::kSustain, 0, 0, 0, 64.0f, 0.0f);
    EXPECT_EQ(circuit->getDeferredNoteOffs(0, 60), 0);
    EXPECT_EQ(countState(VoiceState::ReleasePending), 2);
    EXPECT_EQ(circuit->getPressedCount(0, 60), 0);
}

TEST_F(VoiceCircuit, SameKeyTwiceInPolyPlaysTwoVoicesReleasedOldestFirst)
{
    note(60, 100);
    render();
    note(60, 90);
    render();
    ASSERT_EQ(countState(VoiceState::Playing), 2);
    ASSERT_EQ(voice(0).entry().key1, 60);
    ASSERT_EQ(voice(1).entry().key1, 60);
    note(60, 0);
    EXPECT_EQ(voice(0).state, VoiceState::ReleasePending);
    EXPECT_EQ(voice(1).state, VoiceState::Playing);
    note(60, 0);
    EXPECT_EQ(voice(1).state, VoiceState::ReleasePending);
}

TEST_F(VoiceCircuit, NoteOffHeldByAnotherPressChangesNoVoice)
{
    set("Mode", 1.0f);  // mono: the second press takes over the one voice
    note(60, 100);
    render();
    note(60, 100);
    render();
    const int sounding = voiceOf(60);
    ASSERT_GE(sounding, 0);
    note(60, 0);  // pressed count 1 is not below the one voice playing it
    EXPECT_EQ(voice(sounding).state, VoiceState::Playing);
    note(60, 0);
    EXPECT_EQ(voice(sounding).state, VoiceState::ReleasePending);
}

TEST_F(VoiceCircuit, MonoWithLowestPriorityIgnoresHigherKeysAndReturnsToThem)
{
    set("Mode", 1.0f);
    set("Prior", 1.0f);
    render();
    note(60, 100);
    render();
    const int first = voiceOf(60);
    ASSERT_GE(first, 0);
    note(64, 80);
    render();
    EXPECT_EQ(voiceOf(64), -1);  // a lower key is held: ignored
    EXPECT_EQ(voice(first).state, VoiceState::Playing);
    note(60, 0);
    render();
    const int returned = voiceOf(64);
    ASSERT_GE(returned, 0);
    EXPECT_FLOAT_EQ(voice(returned).velocity, 80.0f / 127.0f);
    EXPECT_NE(voice(first).state, VoiceState::Playing);
}

TEST_F(VoiceCircuit, MonoWithLastPriorityReturnsToTheHeldKey)
{
    set("Mode", 1.0f);
    render();
    note(60, 100);
    render();
    note(64, 90);
    render();
    ASSERT_GE(voiceOf(64), 0);
    EXPECT_EQ(voiceOf(60), -1);
    note(64, 0);
    render();
    const int back = voiceOf(60);
    ASSERT_GE(back, 0);
    EXPECT_FLOAT_EQ(voice(back).velocity, 100.0f / 127.0f);
    EXPECT_EQ(voiceOf(64), -1);
}

TEST_F(VoiceCircuit, MonoNoteAfterTheSoundEndedStartsFreshEvenWithContinuousEnvelopes)
{
    // Guards the voice taken by a mono note-on after its sound ended while the
    // key was held: it is freed silent, so the note reusing it (ContinuousEnv
    // picks the newest free voice) starts its envelopes anew (kind 1), not as a
    // continuation (kind 3) of a sound that is over.
    set("Mode", 1.0f);
    set("ContEn", 1.0f);
    envelope->lengthFrames = 4;
    render();
    note(60, 100);
    render(3);
    const int v = voiceOf(60);
    ASSERT_GE(v, 0);
    ASSERT_EQ(voice(v).gate, 0);
    recorder->gatesSeen.clear();
    note(62, 100);
    EXPECT_EQ(voice(v).entry().key1, 62);
    render();
    EXPECT_EQ(recorder->gatesSeen, std::vector<int>{v * 10 + 1});
}

TEST_F(VoiceCircuit, LegatoContinuesTheVoiceAndGlidesOnlyBetweenOverlappingNotes)
{
    set("Mode", 2.0f);
    set("Porta", 50.0f);
    render();
    note(60, 100);
    render(8);
    const int v = voiceOf(60);
    ASSERT_GE(v, 0);
    recorder->gatesSeen.clear();
    note(67, 100);  // overlapping: same voice, no new start event, glides
    render();
    EXPECT_EQ(voiceOf(67), v);
    EXPECT_TRUE(recorder->gatesSeen.empty());
    EXPECT_GT(voice(v).glideProgress[0], 0.0f);
    EXPECT_LT(voice(v).glideProgress[0], 1.0f);
    EXPECT_LT(keyFollow(15), (67.0f - 64.0f) / 64.0f);

    note(60, 0);
    note(67, 0);
    render(40);
    note(72, 100);  // after all keys were released: no glide
    render();
    const int fresh = voiceOf(72);
    ASSERT_GE(fresh, 0);
    EXPECT_EQ(voice(fresh).glideProgress[0], 1.0f);
    EXPECT_FLOAT_EQ(engine.row(outputRow(3))[0], (voice(fresh).pitch1 - 64.0f) / 64.0f);
}

TEST_F(VoiceCircuit, NoChannelKeepsALegatoVoicePastACallAResetIncluded)
{
    // A reset leaves every channel's record as a fresh one; the call after it
    // ends with no legato voice on any channel, as every call does.
    set("Mode", 2.0f);
    note(60, 100);
    render(2);
    circuit->clearRunningState();
    render();
    for (int channel = 0; channel < AM_VoiceCircuit::kChannels; ++channel)
        EXPECT_EQ(circuit->getLegatoVoice(channel), -1) << "channel " << channel;
}

TEST_F(VoiceCircuit, DuoPlaysTheLowestAndHighestPressedKeysOnOneVoice)
{
    set("Mode", 3.0f);
    render();
    note(67, 100);
    render();
    note(60, 100);
    render();
    const int v = voiceOf(60);
    ASSERT_GE(v, 0);
    EXPECT_EQ(countState(VoiceState::Playing), 1);
    EXPECT_EQ(voice(v).duoKey1, 60);
    EXPECT_EQ(voice(v).duoKey2, 67);
    EXPECT_FLOAT_EQ(engine.row(outputRow(3))[15], (voice(v).pitch1 - 64.0f) / 64.0f);
    EXPECT_FLOAT_EQ(engine.row(outputRow(4))[15], (voice(v).pitch2 - 64.0f) / 64.0f);
    EXPECT_NEAR(voice(v).pitch2 - voice(v).pitch1, 7.0f, 0.05f);
}

TEST_F(VoiceCircuit, VoiceStackPlaysANoteOnAGroupWithSpreadAndDetune)
{
    set("Voicing", 2.0f);
    set("Vc2", 0.5f);
    set("Drft", 0.0f);
    render();
    ASSERT_EQ(circuit->getStackSize(), 2);
    note(64, 100);
    EXPECT_EQ(voice(0).state, VoiceState::Starting);
    EXPECT_EQ(voice(1).state, VoiceState::Starting);
    EXPECT_EQ(voice(1).entry().stackIndex, 1);
    render();
    EXPECT_FLOAT_EQ(voice(0).stackSpread, 1.0f);
    EXPECT_FLOAT_EQ(voice(1).stackSpread, -1.0f);
    EXPECT_EQ(voice(0).alternate, voice(1).alternate);  // one sign per stack
    EXPECT_FLOAT_EQ(voice(1).lastValues[outputRow(3)], 0.5f / 64.0f);  // Voice2 detunes stack voice 1
    note(64, 0);
    EXPECT_EQ(voice(0).state, VoiceState::ReleasePending);
    EXPECT_EQ(voice(1).state, VoiceState::ReleasePending);
    note(67, 100);  // the next group
    EXPECT_EQ(voice(2).state, VoiceState::Starting);
    EXPECT_EQ(voice(3).state, VoiceState::Starting);
}

TEST_F(VoiceCircuit, VoicesZeroStealsTheVoiceOfTheNearestKey)
{
    set("Voices", 0.0f);  // two voices from the table
    render();
    ASSERT_EQ(circuit->getPolyphony(), 2);
    note(60, 100);
    note(72, 100);
    render();
    note(70, 100);
    const int started = voiceOf(70);
    ASSERT_GE(started, 0);
    EXPECT_EQ(voice(started).state, VoiceState::Starting);
    const int far = voiceOf(60);
    EXPECT_GE(far, 0);
    EXPECT_EQ(voiceOf(72), -1);  // 72 is nearer to 70 than 60
    EXPECT_EQ(countState(VoiceState::StealPending), 1);
}

TEST_F(VoiceCircuit, ReleasedVoiceIsStolenBeforePlayingOnesAtTheLimit)
{
    set("Voices", 0.0f);
    render();
    note(60, 100);
    note(72, 100);
    render();
    note(60, 0);
    render();
    const int released = 0;
    ASSERT_EQ(voice(released).state, VoiceState::Released);
    note(70, 100);
    EXPECT_EQ(voice(released).state, VoiceState::StealPending);
    EXPECT_GE(voiceOf(72), 0);
    EXPECT_GE(voiceOf(70), 0);
}

TEST_F(VoiceCircuit, RetriggerOfASoundingVoiceWaitsForItsFadeOrContinues)
{
    struct Case {
        int continuousEnv;
        int startKind;
        int startDelaySubBlocks;
    };
    for (const Case c : {Case{0, 1, 7}, Case{1, 3, 0}}) {
        SCOPED_TRACE(c.continuousEnv);
        main = std::make_unique<AM_MainLoopCircuit>(&owner, TestEngine::kChannels);
        build();
        set("ContEn", static_cast<float>(c.continuousEnv));
        for (int key = 60; key < 68; ++key)
            note(static_cast<float>(key), 100);
        render();
        note(60, 0);
        render();
        ASSERT_EQ(voice(0).state, VoiceState::Released);
        ASSERT_EQ(voice(0).gate, 1);
        recorder->gatesSeen.clear();
        note(70, 100);  // takes the released, still sounding voice 0
        render();
        if (c.startDelaySubBlocks == 0) {
            EXPECT_EQ(recorder->gatesSeen, std::vector<int>{c.startKind});
            EXPECT_EQ(voice(0).key1, 70);
            continue;
        }
        EXPECT_EQ(recorder->gatesSeen, std::vector<int>{2});  // the 28-frame fade-out first
        render(c.startDelaySubBlocks - 1);
        EXPECT_EQ(voice(0).key1, 60);
        render();
        EXPECT_EQ(voice(0).key1, 70);  // 28 frames after the note
        EXPECT_EQ(recorder->gatesSeen.back(), c.startKind);
    }
}

// The rig with a gate tap first in the circuit, for the Gate output of voices
// the circuit renders before the focus voice.
struct VoiceFade : VoiceRig {
    void SetUp() override
    {
        withGateTap = true;
        build();
    }
    void rebuild()
    {
        main = std::make_unique<AM_MainLoopCircuit>(&owner, TestEngine::kChannels);
        build();
    }
    int64_t nextPosition() const { return engine.data.totalChunks * 4; }
    static double squared(double gain) { return gain * gain; }
};

// A voice that gives way fades its Gate output as its gain squared, the gain
// falling by 1/112 per control value: (1 - k/112)^2 through the 28 frames
// (112 values) of the fade. A mono note takes the sounding voice at the start
// of the next sub-block, and the voice then falls silent. A ninth poly note
// retriggers a playing voice at its own frame (time 32: frame 2, value 8); the
// note is due 28 frames later, and a fading voice is not rendered before its
// due frame, so 26 frames (104 values) fade and the note's Gate of 1 follows.
TEST_F(VoiceFade, StealFadeSquaresAGainFallingOneHundredTwelfthPerValue)
{
    struct Case {
        const char* name;
        bool mono;
        std::size_t fadeStart;   // values of Gate 1 before the fade, in the next sub-block
        std::size_t fadeValues;
        std::size_t noteValues;  // values of Gate 1 after it: the new note on the voice
    };
    const Case cases[] = {
        {"a mono note steals the voice", true, 0, 112, 0},
        {"a ninth poly note retriggers the voice", false, 8, 104, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild();
        int victim = -1;
        if (c.mono) {
            set("Mode", 1.0f);
            render();
            note(60, 100);
            render(2);
            victim = voiceOf(60);
            note(62, 100);
            ASSERT_GE(victim, 0);
            ASSERT_EQ(voice(victim).state, VoiceState::StealPending);
        } else {
            for (int key = 60; key < 68; ++key)
                note(static_cast<float>(key), 100);
            render(2);
            note(70, 100, 32);
            victim = voiceOf(70);
            ASSERT_GE(victim, 0);
        }
        ASSERT_EQ(voice(victim).gate, 1);
        std::vector<GateTap::Value>& seen = gateTap->seen[static_cast<std::size_t>(victim)];
        seen.clear();
        const int64_t start = nextPosition();
        render(8);
        ASSERT_EQ(seen.size(), c.fadeStart + c.fadeValues + c.noteValues);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const bool fading = i >= c.fadeStart && i < c.fadeStart + c.fadeValues;
            const double k = static_cast<double>(i) - static_cast<double>(c.fadeStart);
            EXPECT_NEAR(seen[i].gate, fading ? squared(1.0 - k / 112.0) : 1.0, 2e-5) << "value " << i;
            if (fading) {
                EXPECT_EQ(seen[i].position - start, static_cast<int64_t>(i)) << "value " << i;
            }
        }
        if (c.mono)
            EXPECT_EQ(voice(victim).state, VoiceState::Free);
        else
            EXPECT_EQ(voice(victim).key1, 70);
    }
}

// A released voice fades its Gate output as max(0, 1 - k/448)^2, the gain
// falling by 1/448 per control value from the release on; the gate stays 1
// (the members end the sound, here never) and the Gate stays 0 once the gain is
// spent. A note-off at time 40 releases at frame 2 (value 8). In the
// arpeggiator mode a voice whose key the note list no longer counts is
// released at the start of the next sub-block; while the list counts it, the
// Gate stays 1.
TEST_F(VoiceFade, ReleaseFadeSquaresAGainFallingFourHundredFortyEighthPerValue)
{
    static constexpr FixedString32 names[] = {makeFixedString32("poly"), makeFixedString32("arpeggiator")};
    struct Case {
        const char* name;
        bool arpeggiator;
        std::size_t fadeStart;
    };
    const Case cases[] = {
        {"a note-off", false, 8},
        {"the arpeggiator's release", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modeNames = c.arpeggiator ? names : nullptr;
        modeNameCount = c.arpeggiator ? 2 : 0;
        rebuild();
        if (c.arpeggiator) {
            set("Mode", 1.0f);
            render();
            ASSERT_EQ(circuit->getPlayMode(), AM_VoiceCircuit::kArpeggiator);
            note(60, 100);  // into the note list only
            circuit->playNote(60.0f, 100.0f, 0, 0, 0);  // as the module playing the arpeggio does
        } else {
            note(60, 100);
        }
        render(3);
        const int v = voiceOf(60);
        ASSERT_GE(v, 0);
        std::vector<GateTap::Value>& seen = gateTap->seen[static_cast<std::size_t>(v)];
        ASSERT_FALSE(seen.empty());
        for (const GateTap::Value& value : seen)
            ASSERT_EQ(value.gate, 1.0f) << value.position;
        seen.clear();
        const int64_t start = nextPosition();
        note(60, 0, 40);
        render(30);  // 480 values: the fade and 24 or more after it
        ASSERT_EQ(seen.size(), 480u);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].position - start, static_cast<int64_t>(i));
            const double k = static_cast<double>(i) - static_cast<double>(c.fadeStart);
            const double expected = i < c.fadeStart ? 1.0 : squared(std::max(0.0, 1.0 - k / 448.0));
            EXPECT_NEAR(seen[i].gate, expected, 5e-5) << "value " << i;
        }
        EXPECT_EQ(voice(v).gate, 1);
    }
}

TEST_F(VoiceCircuit, NoteReleasedBeforeItStartedPlaysAtLeastFourFrames)
{
    struct Case {
        int onTime;
        int subBlocksSounding;  // after the one it starts in
    };
    for (const Case c : {Case{0, 1}, Case{48, 1}}) {
        SCOPED_TRACE(c.onTime);
        note(60, 100, c.onTime);
        note(60, 0, c.onTime);
        EXPECT_EQ(voice(0).deferredRelease, 1);
        EXPECT_EQ(voice(0).deferredReleaseDelay, 4);
        render();
        EXPECT_EQ(voice(0).state, VoiceState::ReleasePending);
        EXPECT_EQ(voice(0).gate, 1);
        EXPECT_EQ(voice(0).pendingFrame, 4);  // due 4 frames after this sub-block
        render(c.subBlocksSounding);
        EXPECT_EQ(voice(0).state, VoiceState::ReleasePending);
        render();
        EXPECT_EQ(voice(0).state, VoiceState::Released);
        circuit->resetState();
    }
}

TEST_F(VoiceCircuit, OnlyFramesUpTo0xffffArePendingEvents)
{
    // The routines were written with three "no event" thresholds (0x7ffffff1,
    // 0xffffff, 0xffff); real pending frames stay small, so one test serves all.
    struct Case {
        int frame;
        bool pending;
    };
    for (const Case c : {Case{-1, true}, Case{0, true}, Case{31, true}, Case{0xffff, true}, Case{0x10000, false},
                         Case{0xffffff, false}, Case{0x7ffffff1, false}, Case{AM_VoiceCircuit::kNoPendingEvent, false}}) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(AM_VoiceCircuit::hasPendingEvent(c.frame), c.pending);
    }
    render(3);
    EXPECT_EQ(voice(5).pendingFrame, AM_VoiceCircuit::kNoPendingEvent);  // "none" never counts down

    // A forgotten key (no channel holds it) is released only without a pending event.
    note(60, 100);
    render();
    circuit->registerNoteOff(60.0f, 0);
    voice(0).pendingFrame = 0xffff;
    circuit->checkVoiceRelease(0);
    EXPECT_EQ(voice(0).state, VoiceState::Playing);
    voice(0).pendingFrame = AM_VoiceCircuit::kNoPendingEvent;
    circuit->checkVoiceRelease(0);
    EXPECT_EQ(voice(0).state, VoiceState::ReleasePending);
    EXPECT_EQ(voice(0).pendingFrame, 0);
}

TEST_F(VoiceCircuit, Poly2ReusesTheMostRecentlyReleasedVoice)
{
    static constexpr FixedString32 names[] = {makeFixedString32("poly"), makeFixedString32("mono"),
                                              makeFixedString32("legato"), makeFixedString32("poly2")};
    main = std::make_unique<AM_MainLoopCircuit>(&owner, TestEngine::kChannels);
    modeNames = names;
    modeNameCount = 4;
    build();
    EXPECT_EQ(circuit->getParameterInfo(AM_VoiceCircuit::kMode)->maximum, 3.0f);
    set("Mode", 3.0f);
    render();
    ASSERT_EQ(circuit->getPlayMode(), AM_VoiceCircuit::kPoly2);
    note(60, 100);
    note(62, 100);
    render();
    note(62, 0);
    render();
    ASSERT_EQ(voice(1).state, VoiceState::Released);
    note(64, 100);
    EXPECT_EQ(voiceOf(64), 1);  // free voices 2..7 exist
}

TEST_F(VoiceCircuit, ArpeggiatorModeQueuesNotesInsteadOfPlayingThem)
{
    static constexpr FixedString32 names[] = {makeFixedString32("poly"), makeFixedString32("arpeggiator")};
    main = std::make_unique<AM_MainLoopCircuit>(&owner, TestEngine::kChannels);
    modeNames = names;
    modeNameCount = 2;
    build();
    set("Mode", 1.0f);
    render();
    ASSERT_EQ(circuit->getPlayMode(), AM_VoiceCircuit::kArpeggiator);
    const ArpNoteList& list = circuit->getArpNoteList();
    EXPECT_EQ(list.modeFlag, 1);
    EXPECT_EQ(list.capacity, 8);
    note(60, 100, 16);
    EXPECT_EQ(list.noteOnCounts[60], 1);
    EXPECT_EQ(countState(VoiceState::Free), 8);
    auto find = [&](int velocity) {
        for (const ArpNoteList::Node& node : list.queue) {
            if (node.key == 60 && (velocity != 0) == (node.velocity != 0))
                return &node;
        }
        return static_cast<const ArpNoteList::Node*>(nullptr);
    };
    const ArpNoteList::Node* on = find(100);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->velocity, 100);
    EXPECT_EQ(on->time, 16);
    note(60, 0, 32);
    EXPECT_EQ(list.noteOnCounts[60], 0);
    const ArpNoteList::Node* off = find(0);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->time, 16 + 128);  // a note lasts at least 128 ticks
    EXPECT_EQ(list.busy, 0);
}

TEST_F(VoiceCircuit, GlideFollowsTimeAndRange)
{
    struct Case {
        const char* name;
        float glide;
        float range;
        bool glides;
    };
    const Case cases[] = {
        {"Glide 0 jumps at once", 0.0f, 100.0f, false},
        {"GlideRange 0 never glides", 100.0f, 0.0f, false},
        {"GlideRange 100 glides from the last pitch", 50.0f, 100.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main = std::make_unique<AM_MainLoopCircuit>(&owner, TestEngine::kChannels);
        build();
        set("Porta", c.glide);
        set("PRange", c.range);
        ASSERT_FLOAT_EQ(circuit->getLastPitch(0, 0), 60.0f);
        note(72, 100);  // pitch 72: transpose -12, then +12
        render();
        const float target = (72.0f - 64.0f) / 64.0f;
        const float* follow = engine.row(outputRow(3));
        if (!c.glides) {
            for (int i = 0; i < 16; ++i)
                EXPECT_FLOAT_EQ(follow[i], target) << i;
            continue;
        }
        EXPECT_GT(follow[0], (60.0f - 64.0f) / 64.0f);
        EXPECT_LT(follow[15], target);
        EXPECT_LT(follow[0], follow[15]);
        EXPECT_GT(circuit->getLastPitch(0, 0), 60.0f);
        EXPECT_LT(circuit->getLastPitch(0, 0), 72.0f);
    }
}

TEST_F(VoiceCircuit, GlideProgressGrowsWithTheSpanNotWithItsSplit)
{
    // Settled reading of "frameTime x k x k / time^3": one k is the full
    // sub-block's 4, the other the span's frames.
    set("Porta", 50.0f);
    note(72, 100);
    render(1, 0, 1);
    render(1, 1, 3);
    const float perSubBlock = engine.data.inverseSampleRate * 16.0f / (0.5f * 0.5f * 0.5f);
    EXPECT_NEAR(voice(0).glideProgress[0], perSubBlock, 1e-6f);
    render(1);
    EXPECT_NEAR(voice(0).glideProgress[0], 2.0f * perSubBlock, 1e-6f);

    // Rate mode divides by the interval in octaves (here one).
    set("PortaM", 1.0f);
    note(72, 0);
    render(4);
    circuit->resetState();
    const float last = circuit->getLastPitch(0, 0);
    note(last + 12.0f, 100);  // one octave above where the last glide stopped
    render();
    const int v = voiceOf(static_cast<int>(std::floor(last + 12.5f)));
    ASSERT_GE(v, 0);
    const float octaves = std::fabs(voice(v).pitch1 - last) / 12.0f;
    EXPECT_NEAR(voice(v).glideProgress[0], perSubBlock / octaves, 1e-5f);
}

TEST_F(VoiceCircuit, PitchWheelDownBendsKeyFollowByTheDownRange)
{
    circuit->handleMidiEvent(AM_MidiEvent::kPitchWheel, 0, 0, 0, 0.0f, -1.0f);
    EXPECT_FLOAT_EQ(circuit->getParameterValue(AM_VoiceCircuit::kPitchWheelMeter), -100.0f);
    note(64, 100);
    render();
    EXPECT_FLOAT_EQ(engine.row(outputRow(3))[15], -2.0f / 64.0f);
    set("PBD", 25.0f);  // 36 semitones
    render();
    EXPECT_FLOAT_EQ(engine.row(outputRow(3))[15], -36.0f / 64.0f);
}

// A settled voice's span takes the values of the span before it while what
// they are worked out from stands: each input edited between two calls gives
// the values a span worked out afresh gives.
TEST(VoiceCircuitKeptSpan, EveryInputEditedBetweenCallsMovesTheOutputs)
{
    struct Rig : VoiceRig {
        void TestBody() override {}
    };
    struct Case {
        const char* name;
        float wheel;  // the pitch wheel before the note
        void (*edit)(Rig&, VoiceRecord&);
    };
    const Case cases[] = {
        {"fine tune", 0.0f, [](Rig& r, VoiceRecord&) { r.set("FTun", 30.0f); }},
        {"bend up range", 0.5f, [](Rig& r, VoiceRecord&) { r.set("PB", 12.0f); }},
        {"bend down range", -0.5f, [](Rig& r, VoiceRecord&) { r.set("PBD", 12.0f); }},
        {"detune of the voice's place", 0.0f, [](Rig& r, VoiceRecord&) { r.set("Vc1", 5.0f); }},
        {"pitch wheel within its settling", 0.5f,
         [](Rig& r, VoiceRecord&) {
             r.circuit->handleMidiEvent(AM_MidiEvent::kPitchWheel, 0, 0, 0, 0.0f, 0.50003f);
         }},
        {"poly pressure", 0.0f,
         [](Rig& r, VoiceRecord&) {
             r.circuit->handleMidiEvent(AM_MidiEvent::kPolyPressure, 0, 0, 0, 60.0f, 0.005f);
         }},
        {"velocity", 0.0f, [](Rig&, VoiceRecord& v) { v.velocity = 0.25f; }},
        {"pitch", 0.0f, [](Rig&, VoiceRecord& v) { v.pitch1 += 1.0f; }},
        {"second pitch", 0.0f, [](Rig&, VoiceRecord& v) { v.pitch2 += 1.0f; }},
        {"alternate", 0.0f, [](Rig&, VoiceRecord& v) { v.alternate = -v.alternate - 0.5f; }},
        {"random", 0.0f, [](Rig&, VoiceRecord& v) { v.random += 0.25f; }},
        {"stack spread", 0.0f, [](Rig&, VoiceRecord& v) { v.stackSpread += 0.25f; }},
        {"fade gain", 0.0f, [](Rig&, VoiceRecord& v) { v.fadeGain = 0.5f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.SetUp();
        rig.engine.data.midiControlSmoothing = 0;
        rig.circuit->handleMidiEvent(AM_MidiEvent::kPitchWheel, 0, 0, 0, 0.0f, c.wheel);
        rig.note(60, 100);
        rig.render(8);
        const int v = rig.voiceOf(60);
        ASSERT_GE(v, 0);
        VoiceRecord& voice = rig.voice(v);
        // The outputs' values the voice keeps, and the rows somebody reads.
        auto outputs = [&] {
            std::array<float, 13> now{};
            for (int o = 0; o < 8; ++o)
                now[static_cast<std::size_t>(o)] = voice.lastValues[rig.outputRow(o)];
            for (int o = 0; o < 5; ++o)
                now[static_cast<std::size_t>(8 + o)] = rig.engine.row(rig.outputRow(o))[15];
            return now;
        };
        const auto before = outputs();
        c.edit(rig, voice);
        rig.render();
        const auto after = outputs();
        // Values the voice record does not hold make the next span work its out afresh.
        for (int o = 0; o < 8; ++o)
            voice.lastValues[rig.outputRow(o)] = -1234.5f;
        rig.render();
        const auto fresh = outputs();
        EXPECT_NE(before, fresh);
        EXPECT_EQ(after, fresh);
    }
}

// A moving pressure or bend steps within the span; a standing one fills it.
TEST_F(VoiceCircuit, PressureAndBendMoveWithinASpanAndStandOnceThere)
{
    engine.data.midiControlSmoothing = 0;  // steps of at most 0.01, straight bends
    note(60, 100);
    render(20);
    const float* pressure = engine.row(outputRow(2));
    const float* bend = engine.row(2);
    circuit->handleMidiEvent(AM_MidiEvent::kPolyPressure, 0, 0, 0, 60.0f, 1.0f);
    circuit->handleMidiEvent(AM_MidiEvent::kPitchWheel, 0, 0, 0, 0.0f, 0.5f);
    render();
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(pressure[i], 0.01f * static_cast<float>(i + 1), 1e-6f);  // the step limit
        EXPECT_NEAR(bend[i], 0.5f * static_cast<float>(i + 1) / 16.0f, 1e-6f);
        EXPECT_FLOAT_EQ(keyFollow(i), -4.0f / 64.0f + bend[i] * 2.0f / 64.0f);
    }
    render(200);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(pressure[i], 1.0f) << i;
        EXPECT_FLOAT_EQ(keyFollow(i), -3.0f / 64.0f) << i;
    }
}

TEST_F(VoiceCircuit, ControllerLanesSmoothTowardsTheirTargets)
{
    note(60, 100);
    render();
    const float* modWheel = engine.row(1);
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        engine.data.midiControlSmoothing = mode;
        circuit->handleMidiEvent(AM_MidiEvent::kModWheel, 0, 0, 0, 1.0f, 0.0f);
        render(200);
        ASSERT_FLOAT_EQ(voice(0).lanes[0], 0.0f);
        circuit->handleMidiEvent(AM_MidiEvent::kModWheel, 0, 0, 0, 1.0f, 0.9f);
        render();
        const float up = voice(0).lanes[0];
        EXPECT_GT(up, 0.0f);
        EXPECT_LE(up, 0.9f);
        EXPECT_LE(modWheel[0], modWheel[15]);
        if (mode == 0) {
            EXPECT_FLOAT_EQ(up, 0.9f);  // no smoothing: there within one span
        }
        // Reversed before arriving: the lane turns at once. (The slope kept
        // from the rise once ran on upwards to the limit in smooth mode.)
        circuit->handleMidiEvent(AM_MidiEvent::kModWheel, 0, 0, 0, 1.0f, 0.0f);
        render();
        EXPECT_LT(voice(0).lanes[0], up);
        EXPECT_GE(modWheel[0], modWheel[15]);
    }
}

TEST_F(VoiceCircuit, KeyPitchQuantisesTransposesAndTunes)
{
    set("Drft", 0.0f);
    set("QtzKeys", 1.0f);  // only C
    struct Case {
        int key;
        float pitch;
    };
    for (const Case c : {Case{60, 60.0f}, Case{61, 60.0f}, Case{71, 60.0f}, Case{72, 72.0f}, Case{59, 48.0f}}) {
        SCOPED_TRACE(c.key);
        EXPECT_FLOAT_EQ(circuit->pitchOfKey(c.key, 0), c.pitch);
    }
    set("QtzKeys", 0.0f);  // all keys pass
    EXPECT_FLOAT_EQ(circuit->pitchOfKey(61, 0), 61.0f);

    std::vector<float> plain;
    for (int key = 12; key < 128; ++key)
        plain.push_back(circuit->pitchOfKey(key, 3));
    set("MTunS", 1.0f);  // identity table
    for (int key = 12; key < 128; ++key)
        EXPECT_FLOAT_EQ(circuit->pitchOfKey(key, 3), plain[static_cast<std::size_t>(key - 12)]) << key;

    set("Drft", 1.0f);
    EXPECT_FLOAT_EQ(circuit->pitchOfKey(60, 3), 60.03f);

    // Diatonic steps: moved by keys, then quantised to C major.
    set("MTunS", 0.0f);
    set("QtzKeys", 0xab5);
    note(60, 100);
    render();
    EXPECT_FLOAT_EQ(circuit->getScaleInterval(2, 0, 0), 2.0f);  // D
    EXPECT_FLOAT_EQ(circuit->getScaleInterval(1, 0, 0), 0.0f);  // C# falls back to C
    EXPECT_FLOAT_EQ(circuit->getScaleInterval(6, 0, 0), 5.0f);  // F# falls back to F
}

TEST_F(VoiceCircuit, KeyZeroAndOutsideInputAreIgnored)
{
    const int head = circuit->getNoteHistory().head;
    struct Case {
        float key;
        int channel;
    };
    const Case cases[] = {{0.0f, 0},  {0.4f, 0},        {128.0f, 0},   {-1.0f, 0}, {200.7f, 0},
                          {1e30f, 0}, {std::nanf(""), 0}, {60.0f, 16}, {60.0f, -1}, {60.0f, 1 << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SCOPED_TRACE(c.channel);
        note(c.key, 100, 0, c.channel);
        note(c.key, 0, 0, c.channel);
        circuit->handleMidiEvent(AM_MidiEvent::kSustain, c.channel, 0, 0, 0.0f, 127.0f);
        circuit->handleMidiEvent(AM_MidiEvent::kAllNotesOff, c.channel, 0, 0, 0.0f, 0.0f);
        circuit->handleMidiEvent(AM_MidiEvent::kSustain, c.channel, 0, 0, 0.0f, 0.0f);
    }
    circuit->handleMidiEvent(AM_MidiEvent::kPolyPressure, 0, 0, 0, 1e9f, 0.5f);  // clamped to key 127
    render();
    EXPECT_EQ(circuit->getNoteHistory().head, head);
    EXPECT_EQ(countState(VoiceState::Free), 8);
    EXPECT_EQ(circuit->getPressedCount(0, 0), 0);
    EXPECT_EQ(circuit->getVoiceCircuitData()->polyPressure[127], 0.5f);
}

// The top MIDI key is a key like the others (and 127.4 rounds to it).
TEST_F(VoiceCircuit, KeyOneHundredTwentySevenPlays)
{
    for (const float key : {127.0f, 127.4f}) {
        SCOPED_TRACE(key);
        const int head = circuit->getNoteHistory().head;
        const int free = countState(VoiceState::Free);
        note(key, 100);
        EXPECT_NE(circuit->getNoteHistory().head, head);
        EXPECT_EQ(circuit->getPressedCount(0, 127), 1);
        render();
        EXPECT_EQ(countState(VoiceState::Free), free - 1);
        note(key, 0);
        EXPECT_EQ(circuit->getPressedCount(0, 127), 0);
    }
}

TEST_F(VoiceCircuit, InternalParametersBecomeEvents)
{
    owner.queuedEvents.clear();
    set("RNote", 67.0f);
    EXPECT_TRUE(owner.queuedEvents.empty());  // InternalNote alone sends nothing
    set("RVel", 90.0f);
    set("rMW", 50.0f);
    set("rPW", -25.0f);
    ASSERT_EQ(owner.queuedEvents.size(), 3u);
    EXPECT_EQ(owner.queuedEvents[0].type, AM_MidiEvent::kNote);
    EXPECT_EQ(owner.queuedEvents[0].value1, 67.0f);
    EXPECT_EQ(owner.queuedEvents[0].value2, 90.0f);
    EXPECT_EQ(owner.queuedEvents[1].type, AM_MidiEvent::kModWheel);
    EXPECT_FLOAT_EQ(owner.queuedEvents[1].value2, 0.5f);
    EXPECT_EQ(owner.queuedEvents[2].type, AM_MidiEvent::kPitchWheel);
    EXPECT_FLOAT_EQ(owner.queuedEvents[2].value2, -0.25f);
}

TEST_F(VoiceCircuit, OlderPatchesGetTheirFineTuneDoubled)
{
    set("FTun", 10.0f);
    circuit->handleMessage(nullptr, 89, 2405, nullptr);
    EXPECT_FLOAT_EQ(circuit->getParameterValue(AM_VoiceCircuit::kFineTune), 20.0f);
    circuit->handleMessage(nullptr, 89, 2406, nullptr);
    EXPECT_FLOAT_EQ(circuit->getParameterValue(AM_VoiceCircuit::kFineTune), 20.0f);
    EXPECT_EQ(circuit->getParameterValue(AM_VoiceCircuit::kVoices), 5.0f);
}

TEST_F(VoiceCircuit, CircuitGateFollowsTheFirstAndLastKey)
{
    struct Listener : FakeModule {
        using FakeModule::FakeModule;
        void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
        {
            if (type == 82 || type == 83 || type == 30)
                messages.push_back(type);
            FakeModule::handleMessage(sender, type, value, data);
        }
        std::vector<int> messages;
    };
    Listener listener(&owner, "Lsn: Listener");
    listener.setHost(&built->host);
    note(60, 100);
    note(62, 100);
    render();
    note(60, 0);
    render();
    EXPECT_EQ(listener.messages, std::vector<int>{82});
    note(62, 0);
    render();
    EXPECT_EQ(listener.messages, (std::vector<int>{82, 83}));
    listener.setHost(nullptr);
}

// Each call runs the member chain as the order list and the members stand at
// its start: a member that comes to take every row's current value takes
// them from the next call on, and one taken out of the order list no longer
// runs (and runs again once it is back).
TEST_F(VoiceCircuit, EachCallRunsTheChainAsItStandsAtItsStart)
{
    constexpr int kFreeRow = 0;  // no member's row and no lane
    constexpr float kMark = 42.0f;
    note(60, 100);
    render();
    auto markedRender = [&] {
        std::fill_n(engine.row(kFreeRow), EngineData::kControlValuesPerRow, kMark);
        engine.busValues[kFreeRow] = 0.0f;
        render();
        return engine.busValues[kFreeRow];
    };
    EXPECT_EQ(markedRender(), 0.0f);
    tone->addFlags(AM_AudioFlagRefreshAllBuffers);
    EXPECT_EQ(markedRender(), kMark);
    tone->clearFlags(AM_AudioFlagRefreshAllBuffers);
    EXPECT_EQ(markedRender(), 0.0f);

    auto order = [&](bool withTone) {
        circuit->setOrderCount(0);
        for (const char* name : {"Tone: Tone", "Env: Envelope", "Rec: Recorder", "VCA1: VoiceMix1", "VCA2: VoiceMix2"}) {
            AM_AudioObject* member = AM_AudioObject::findByFullName(circuit, name);
            ASSERT_NE(member, nullptr) << name;
            if (member == tone && !withTone)
                continue;
            ASSERT_TRUE(circuit->appendToOrder(name, member->getInputChannel(), member->getOutputChannel()));
        }
    };
    const int runs = tone->runs;
    order(false);
    render(2);
    EXPECT_EQ(tone->runs, runs);
    order(true);
    render(2);
    EXPECT_EQ(tone->runs, runs + 2);
}

// The rig with two entry taps first in the circuit.
struct VoiceCalls : VoiceRig {
    void SetUp() override
    {
        withEntryTaps = true;
        build();
    }
};

// Each member call is handed the member's entry with the voice's data, its
// index and the flags the voice carried to it: a voice-ended bit set in one
// voice's call reaches the next member of that voice only. A member switched
// on again takes its crossfade (the focus voice's call ends it) and then its
// plain calls, on the same entry.
TEST_F(VoiceCalls, EachMemberCallIsHandedItsEntryWithTheVoicesData)
{
    note(60, 100);
    note(64, 100);
    render();
    const int ended = voiceOf(60);
    ASSERT_GE(ended, 0);
    ASSERT_GE(voiceOf(64), 0);
    firstTap->endVoice = ended;
    CircuitChainEntry* entry = circuit->getEntry(circuit->findEntryIndex(firstTap));
    ASSERT_NE(entry, nullptr);
    // A crossfade of one chunk.
    entry->fadeTimeSeconds = 16.0f / static_cast<float>(engine.data.sampleRate);
    // Every call of a tap on its entry; the calls of the second that carry the
    // voice-ended bit are those of the voice whose call of the first set it.
    auto check = [&](EntryTap& tap) {
        std::ptrdiff_t carried = 0;
        for (const EntryTap::Call& call : tap.calls) {
            SCOPED_TRACE(testing::Message() << tap.getName() << ", voice " << call.voice);
            EXPECT_EQ(call.voiceData, tap.voiceDataOf(call.voice));
            EXPECT_EQ(call.globalData, tap.getGlobalData());
            if ((call.flags & CircuitChainEntry::kVoiceEnded) != 0) {
                EXPECT_EQ(call.voice, ended);
                ++carried;
            }
        }
        return carried;
    };
    // Three sub-blocks after each setting (on, as it stands; off; on again).
    const struct {
        float active;
        std::size_t calls;
        std::ptrdiff_t fading;
    } cases[] = {{1.0f, 6, 0}, {0.0f, 2, 2}, {1.0f, 6, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "active " << c.active << ", fading calls " << c.fading);
        set("#TapA", c.active);
        firstTap->calls.clear();
        secondTap->calls.clear();
        render(3);
        EXPECT_EQ(check(*firstTap), 0);
        EXPECT_EQ(check(*secondTap), std::count_if(firstTap->calls.begin(), firstTap->calls.end(),
                                                   [&](const EntryTap::Call& call) { return call.voice == ended; }));
        EXPECT_EQ(secondTap->calls.size(), 6u);
        EXPECT_EQ(firstTap->calls.size(), c.calls);
        EXPECT_EQ(std::count_if(firstTap->calls.begin(), firstTap->calls.end(),
                                [](const EntryTap::Call& call) { return call.fading != 0; }),
                  c.fading);
    }
}

TEST_F(VoiceCircuit, RenderingAllocatesNothing)
{
    for (int key = 60; key < 68; ++key)
        note(static_cast<float>(key), 100);
    render();
    recorder->gatesSeen.reserve(4096);
    AllocationGuard guard;
    for (int block = 0; block < 20; ++block) {
        note(static_cast<float>(70 + block % 8), 100, 16);
        note(static_cast<float>(60 + block % 8), 0, 32);
        circuit->handleMidiEvent(AM_MidiEvent::kModWheel, 0, 0, 0, 1.0f, block % 2 == 0 ? 1.0f : 0.0f);
        render();
    }
    EXPECT_EQ(guard.allocations(), 0);
}

TEST_F(VoiceCircuit, ConfigurationChangesFromAnotherThreadAreAppliedBetweenBlocks)
{
    // The main thread changes Mode while the audio thread plays and renders;
    // the change resets voices only on the audio thread (checked by TSan).
    std::atomic<bool> done{false};
    const int modeIndex = owner.indexOf(circuit, "Mode");
    std::thread audio([&] {
        int key = 60;
        while (!done.load(std::memory_order_acquire)) {
            note(static_cast<float>(key), 100);
            render();
            note(static_cast<float>(key), 0);
            render();
            key = key == 72 ? 60 : key + 1;
        }
    });
    for (int i = 0; i < 40; ++i) {
        owner.setParameterValue(modeIndex, false, static_cast<float>(i % 3));
        std::this_thread::yield();
    }
    owner.setParameterValue(modeIndex, false, 1.0f);
    done.store(true, std::memory_order_release);
    audio.join();
    render();
    EXPECT_EQ(circuit->getPlayMode(), AM_VoiceCircuit::kMono);
    EXPECT_EQ(circuit->getDroppedConfigurationChanges(), 0);
}

} // namespace
