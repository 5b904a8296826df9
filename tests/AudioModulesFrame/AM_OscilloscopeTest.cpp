#include "AudioModulesFrame/AM_Oscilloscope.h"

#include "AM_EngineTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using namespace AM_EngineTest;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// One scope in a one-voice container at 48 kHz, reading channels 2 and 3
// (or row 0 with input 3).
struct ScopeFixture : testing::Test {
    TestEngine engine;
    TestOwner owner{&engine.data};
    std::unique_ptr<FakeModule> root = std::make_unique<FakeModule>(&owner, "Root: Root");
    AM_Oscilloscope* scope = nullptr;
    std::unique_ptr<BuiltTree> built;
    long samplesFed = 0;
    bool shownFromTheStart = true;

    void SetUp() override
    {
        root->addFlags(AM_AudioFlagContainer);
        scope = new AM_Oscilloscope(&owner, "Scope1: Scope1");
        ASSERT_TRUE(root->add(scope));
        built = std::make_unique<BuiltTree>(root.get(), engine);
        owner.buildCatalogue(root.get());
        data().frequency = -8.0f;  // one sample per column
        data().scale = 0.0f;
        if (shownFromTheStart)
            scope->getParameterData(AM_Oscilloscope::kParamPlot);  // as a display showing the plot does
    }

    OscilloscopeData& data() { return *scope->getScopeData(); }
    OscilloscopeVoiceData& block() { return *scope->getScopeVoiceData(0); }

    void capture(int first = 0, int count = 4)
    {
        CircuitChainEntry entry;
        entry.member = scope;
        entry.routine = scope->getProcessRoutine(&engine.data);
        entry.globalData = scope->getGlobalData();
        entry.voiceData = scope->getChannelData(0);
        entry.inputChannel = 2;
        entry.routine(&first, &count, &entry, &engine.data);
    }
    // Feeds one 16-sample chunk of signal(sample index) on both channels.
    template <typename Signal>
    void feedChunk(Signal signal)
    {
        for (int i = 0; i < 16; ++i) {
            const float value = signal(samplesFed + i);
            engine.channel(2)[i] = value;
            engine.channel(3)[i] = value;
        }
        samplesFed += 16;
        capture(0, 1);
    }
    void feedConstant(float left, float right, int subBlocks = 1)
    {
        for (int b = 0; b < subBlocks; ++b) {
            engine.fillChannel(2, left);
            engine.fillChannel(3, right);
            capture();
        }
    }
    void noteStart(int voice, int kind = 1)
    {
        float velocity = 1.0f;
        float pitch = 60.0f;
        scope->processGateEvent(&voice, &kind, &velocity, &pitch, &engine.data);
    }
    std::vector<uint8_t> displayBytes()
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(block().sets);
        return {bytes, bytes + sizeof(block().sets)};
    }
};

using Oscilloscope = ScopeFixture;

TEST_F(Oscilloscope, DescribesItsParametersAndData)
{
    EXPECT_EQ(scope->getDataSize(), 32);
    EXPECT_EQ(scope->getVoiceDataSize(), 3120);
    EXPECT_EQ(scope->getParameterCount(), 10);
    EXPECT_EQ(scope->getChannelCount(), 2);
    EXPECT_EQ(scope->getModOutputCount(), 0);
    EXPECT_EQ(scope->getFlags() & 0x40010u, 0x40010u);

    struct Row {
        const char* shortName;
        const char* longName;
        int32_t type;
        float minimum;
        float maximum;
        float defaultValue;
        uint32_t flags;
    };
    const Row rows[] = {
        {"Mode", "Mode", 0, 0, 1, 0, 0x20},         {"frq", "Frequency", 1, -8, 8, -5, 0x1},
        {"scl", "Scale", 1, -5, 5, 1, 0x1},         {"upd", "Update", 3, 0, 1, 0, 0},
        {"Plot", "Mag-Phase Plot", 0x104, 0, 1536, 1, 0x400},
        {"Inp", "Input", 0, 0, 3, 0, 0x20},         {"cs1", "Crossing1", 1, -100, 100, 0, 0x1},
        {"cs2", "Crossing2", 1, -100, 100, 0, 0x1}, {"pc", "PitchCrossings", 0, 0, 15, 0, 0},
        {"Mod", "ModSource", 0, 0, 0, 0, 0x10},
    };
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const ParamDef* def = scope->getParameterInfo(i);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->shortNameView(), rows[i].shortName);
        EXPECT_EQ(def->longNameView(), rows[i].longName);
        EXPECT_EQ(def->type, rows[i].type);
        EXPECT_EQ(def->minimum, rows[i].minimum);
        EXPECT_EQ(def->maximum, rows[i].maximum);
        EXPECT_EQ(def->defaultValue, rows[i].defaultValue);
        EXPECT_EQ(def->flags, rows[i].flags);
    }
    EXPECT_EQ(scope->getParameterInfo(10), nullptr);
    const FixedString32* names = nullptr;
    ASSERT_EQ(scope->getParameterOptions(0, &names), 2);
    EXPECT_EQ(names[0].view(), "Continuous");
    EXPECT_EQ(names[1].view(), "Buffered");
    EXPECT_EQ(scope->getParameterOptions(5, &names), 0);
    EXPECT_EQ(scope->getParameterValuePointer(4), nullptr);
    EXPECT_EQ(scope->getParameterValuePointer(9), &data().modSource);

    const int32_t buffered = 1;
    scope->parameterChanged(AM_Oscilloscope::kParamMode, &buffered);
    EXPECT_EQ(data().mode, 1);

    // initData: both sets at the zero byte and a reset requested.
    for (uint8_t byte : displayBytes())
        ASSERT_EQ(byte, 127);
    EXPECT_EQ(block().resetRequest, 1);
}

TEST_F(Oscilloscope, SamplesPerColumnAndColumnBytes)
{
    struct Rate {
        float frequency;
        float rate;
        int samples;
    };
    const Rate rates[] = {{-5, 48000, 2}, {-8, 48000, 1}, {0, 48000, 93}, {8, 48000, 24000}, {-5, 44100, 2},
                          {std::numeric_limits<float>::quiet_NaN(), 48000, 1}};
    for (const Rate& r : rates)
        EXPECT_EQ(AM_Oscilloscope::samplesPerColumn(r.frequency, r.rate), r.samples) << r.frequency;

    struct Byte {
        float value;
        uint8_t byte;
    };
    const Byte bytes[] = {{-1.0f, 0},  {0.0f, 127}, {1.0f, 254},   {1.2f, 254},
                          {-1.5f, 0},  {0.5f, 191}, {-0.5f, 64},   {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Byte& b : bytes)
        EXPECT_EQ(AM_Oscilloscope::columnByte(b.value), b.byte) << b.value;
}

TEST_F(Oscilloscope, InputsAndScale)
{
    struct Case {
        int input;
        float scale;
        float left;
        float right;
        uint8_t mean;
        uint8_t maximum;
    };
    const Case cases[] = {
        {AM_Oscilloscope::kInputMean, 0.0f, 0.5f, -0.5f, 127, 127},
        {AM_Oscilloscope::kInputLeft, 0.0f, 0.5f, -0.5f, 191, 191},
        {AM_Oscilloscope::kInputRight, 0.0f, 0.5f, -0.5f, 64, 64},
        {AM_Oscilloscope::kInputLeft, 1.0f, 0.6f, 0.0f, 254, 254},   // 1.2: the mean clamped, the maximum 254
        {AM_Oscilloscope::kInputLeft, 1.0f, -0.6f, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input " << c.input << " left " << c.left);
        data().input = c.input;
        data().scale = c.scale;
        data().frequency = -5.0f;  // two samples per column
        noteStart(0);
        feedConstant(c.left, c.right);
        EXPECT_EQ(block().column, 32);
        for (int column = 0; column < 32; ++column) {
            ASSERT_EQ(block().sets[0].mean[column], c.mean) << column;
            ASSERT_EQ(block().sets[0].maximum[column], c.maximum) << column;
            ASSERT_EQ(block().sets[0].minimum[column], c.maximum) << column;
        }
        EXPECT_EQ(block().sets[0].mean[32], 127);
    }
}

// Crossing1 = Crossing2 = 0 and a sine of 100 samples whose rising zero
// crossings fall on multiples of 100: the first sweep starts at once (the
// reset), each later one at the first rising crossing after a falling one
// once 512 columns are full, here every 600 samples. Buffered mode flips the
// sets at each start and the editor gets the one that is not being written;
// Update rises when a sweep is complete (buffered) or after every column
// (continuous).
TEST_F(Oscilloscope, RisingZeroCrossingsStartSweeps)
{
    const auto sine = [](long i) { return static_cast<float>(std::sin(2.0 * std::numbers::pi * (i + 0.3) / 100.0)); };
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode == 1 ? "buffered" : "continuous");
        data().mode = mode;
        noteStart(0);
        samplesFed = 0;
        std::vector<long> starts;
        int writing = block().writingSet;
        int updatesWhileSweeping = 0;
        while (samplesFed < 4000) {
            feedChunk(sine);
            if (block().writingSet != writing) {
                writing = block().writingSet;
                starts.push_back(samplesFed - block().column);
                const auto* shown = static_cast<const OscilloscopeSet*>(scope->getParameterData(4));
                EXPECT_EQ(shown, &block().sets[mode == 1 && writing == 0 ? 1 : 0]);
                if (mode == 1) {
                    EXPECT_NE(shown, &block().sets[writing]);
                }
            }
            if (scope->getUpdate() != 0.0f) {
                if (block().column < 512)
                    ++updatesWhileSweeping;
                scope->getParameterData(4);
                EXPECT_EQ(scope->getUpdate(), 0.0f);
            }
        }
        EXPECT_EQ(starts, (std::vector<long>{600, 1200, 1800, 2400, 3000, 3600}));
        if (mode == 1) {
            EXPECT_EQ(updatesWhileSweeping, 0);
            // The set written last starts at the crossing and rises.
            const OscilloscopeSet& last = block().sets[writing];
            EXPECT_GE(last.mean[0], 127);
            EXPECT_LT(last.mean[0], 132);
            EXPECT_GT(last.mean[5], last.mean[0]);
        } else {
            EXPECT_GT(updatesWhileSweeping, 0);
            for (int column = 0; column < 512; ++column)
                ASSERT_EQ(block().sets[1].mean[column], 127) << column;  // continuous mode writes set 0 only
        }
    }
}

TEST_F(Oscilloscope, NoteStartClearsBothSetsAndSweepsAtOnce)
{
    data().mode = 1;
    noteStart(0);
    feedConstant(0.5f, 0.5f, 9);  // 576 samples: one full sweep, then waiting
    ASSERT_EQ(block().column, 512);
    ASSERT_EQ(block().sets[0].mean[100], 191);

    noteStart(3, 0);  // a release: nothing
    feedConstant(0.5f, 0.5f);
    EXPECT_EQ(block().column, 512);

    noteStart(5);  // any voice: the main circuit's single block
    feedConstant(-0.5f, -0.5f);
    EXPECT_EQ(block().column, 64);
    EXPECT_EQ(block().sets[0].mean[0], 64);
    EXPECT_EQ(block().sets[0].mean[100], 127);
    for (int column = 0; column < 512; ++column)
        ASSERT_EQ(block().sets[1].mean[column], 127) << column;
}

// Nobody reads the plot: a second and two sweeps on, the capture rests (the
// sweep stands still) and raises Update, so that a display shown later reads
// the plot; the read wakes it at the next call, and a note start that came
// while it rested clears the sets and sweeps at once then. A display that
// reads now and then keeps it awake, and a slow sweep waits longer.
TEST_F(Oscilloscope, RestsWhileNoOneReadsThePlotAndWakesAtTheNextRead)
{
    constexpr int kRestAfterSubBlocks = (48000 + 2 * 512) / 64;
    noteStart(0);
    feedConstant(0.5f, 0.5f, kRestAfterSubBlocks);
    EXPECT_FALSE(scope->isResting());
    EXPECT_EQ(block().column, 512);
    std::atomic_ref<float>(*static_cast<float*>(scope->getParameterValuePointer(AM_Oscilloscope::kParamUpdate)))
        .store(0.0f);
    feedConstant(0.5f, 0.5f);
    ASSERT_TRUE(scope->isResting());
    EXPECT_EQ(scope->getUpdate(), 1.0f) << "a display shown now reads the plot";

    noteStart(0);
    feedConstant(-0.5f, -0.5f, 100);
    EXPECT_EQ(block().column, 512) << "the sweep stands still";
    EXPECT_EQ(block().sets[0].mean[0], 191);

    ASSERT_NE(scope->getParameterData(AM_Oscilloscope::kParamPlot), nullptr);
    feedConstant(-0.5f, -0.5f);
    EXPECT_FALSE(scope->isResting());
    EXPECT_EQ(block().column, 64) << "the note start's sweep, at once";
    EXPECT_EQ(block().sets[0].mean[0], 64);

    for (int subBlock = 0; subBlock < 3 * kRestAfterSubBlocks; ++subBlock) {
        if (subBlock % 500 == 0)
            scope->getParameterData(AM_Oscilloscope::kParamPlot);
        feedConstant(0.0f, 0.0f);
        ASSERT_FALSE(scope->isResting()) << subBlock;
    }

    data().frequency = 2.0f;  // 375 samples a column: a sweep of 4 s
    scope->getParameterData(AM_Oscilloscope::kParamPlot);
    feedConstant(0.0f, 0.0f, 48000 * 8 / 64);
    EXPECT_FALSE(scope->isResting()) << "8 s unread, within a second and two sweeps";
    feedConstant(0.0f, 0.0f, 48000 / 64 + 1);
    EXPECT_TRUE(scope->isResting());
}

// A scope no display has read yet rests from its first call, with Update
// raised so that a display attached later reads the plot at its first tick;
// the call after that read captures at once.
struct UnreadScope : ScopeFixture {
    UnreadScope() { shownFromTheStart = false; }
};

TEST_F(UnreadScope, RestsUntilTheFirstReadAndCapturesFromTheCallAfterIt)
{
    EXPECT_EQ(scope->getUpdate(), 1.0f) << "a display attached now reads the plot";
    noteStart(0);
    feedConstant(0.5f, 0.5f, 10);
    EXPECT_TRUE(scope->isResting());
    EXPECT_EQ(block().column, 0);
    EXPECT_EQ(block().sets[0].mean[0], 127) << "nothing captured";
    EXPECT_EQ(scope->getUpdate(), 1.0f);

    ASSERT_NE(scope->getParameterData(AM_Oscilloscope::kParamPlot), nullptr);
    EXPECT_EQ(scope->getUpdate(), 0.0f);
    feedConstant(0.5f, 0.5f);
    EXPECT_FALSE(scope->isResting());
    EXPECT_EQ(block().column, 64) << "the note start's sweep, from the first call after the read";
    EXPECT_EQ(block().sets[0].mean[0], 191);
    EXPECT_EQ(scope->getUpdate(), 1.0f) << "continuous mode: every column raises Update";
}

TEST_F(Oscilloscope, WrongDataIdPrintsAndAnswersNone)
{
    CaptureStdout();
    EXPECT_EQ(scope->getParameterData(3), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "AM_Oscilloscope::getParameterData ( int id ) wrong id!!!|n");
}

TEST_F(Oscilloscope, ModulationSourceInputTakesFourValuesPerChunk)
{
    data().input = AM_Oscilloscope::kInputModSource;
    data().modSource = 0;
    std::fill_n(engine.row(0), 16, 0.5f);
    noteStart(0);
    capture();
    EXPECT_EQ(block().column, 16);
    EXPECT_EQ(block().sets[0].mean[15], 191);
    EXPECT_EQ(block().sets[0].mean[16], 127);
    data().modSource = 99;  // no such row: nothing taken
    capture();
    EXPECT_EQ(block().column, 16);
}

// Regression: a trigger that fires from a previous value above 0 (Crossing2
// at 50%) started no sweep yet took the value, writing it past column 511
// into the next array. Such values are now dropped; a firing from at or
// below 0 still starts a sweep.
TEST_F(Oscilloscope, NothingIsStoredPastTheLastColumn)
{
    data().crossing2 = 50.0f;
    noteStart(0);
    feedConstant(0.0f, 0.0f, 8);
    ASSERT_EQ(block().column, 512);
    const std::vector<uint8_t> before = displayBytes();

    const float firesFromAbove[4] = {0.2f, -0.1f, 0.3f, 0.8f};
    for (int chunk = 0; chunk < 64; ++chunk)
        feedChunk([&](long i) { return firesFromAbove[i % 4]; });
    EXPECT_EQ(block().column, 512);
    EXPECT_EQ(displayBytes(), before);

    const float firesFromBelow[4] = {0.2f, -0.1f, -0.2f, 0.8f};
    feedChunk([&](long i) { return firesFromBelow[i % 4]; });
    EXPECT_EQ(block().column, 13);
    EXPECT_EQ(block().sets[0].mean[0], AM_Oscilloscope::columnByte(0.8f));
}

} // namespace
