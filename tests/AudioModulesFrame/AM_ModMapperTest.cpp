#include "AudioModulesFrame/AM_ModMapper.h"

#include "AM_EngineTestKit.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_SimpleVoiceMixer.h"
#include "AudioModulesFrame/AM_StorageWrites.h"
#include "AudioModulesFrame/AM_VoiceCircuit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace AM_EngineTest;

// A mapper beside a modulation source (row 0, the Map modes' input) in a
// four-voice container, numbered, laid out and reset as the audio manager does.
// The mapper's output is row 1, with bit 0 of the first activity word.
struct MapperFixture : testing::Test {
    static constexpr int kVoices = 4;

    TestEngine engine;
    TestOwner owner{&engine.data};
    std::unique_ptr<FakeModule> root = std::make_unique<FakeModule>(&owner, "Root: Root");
    AM_ModMapper* mapper = nullptr;
    std::unique_ptr<BuiltTree> built;

    void SetUp() override
    {
        root->setVoices(kVoices);
        root->addFlags(AM_AudioFlagContainer);
        ASSERT_TRUE(root->add(new ModSource(&owner, "Src: Source", 1, 0.0f)));
        mapper = new AM_ModMapper(&owner, "MMap1: MMap1");
        ASSERT_TRUE(root->add(mapper));
        mapper->setAlwaysActive(true);
        mapper->allocateTables();
        built = std::make_unique<BuiltTree>(root.get(), engine);
        owner.buildCatalogue(root.get());
        mapper->resetState();
        engine.data.controlBusActiveMask[0] = 1u;
    }

    ModMapperData& data() { return *mapper->getMapperData(); }
    ModMapperVoiceData& voice(int index) { return *mapper->getMapperVoiceData(index); }
    float* out() { return engine.row(1); }

    void setSteps(const std::vector<float>& steps)
    {
        std::copy(steps.begin(), steps.end(), data().steps);
        mapper->parameterChanged(AM_ModMapper::kParamSteps, data().steps);
    }
    void setNum(int num)
    {
        data().num = num;
        mapper->parameterChanged(AM_ModMapper::kParamNum, &data().num);
    }
    void setMode(int mode) { data().mode = mode; }
    void noteStart(int voiceIndex, float pitch, int kind = 1)
    {
        float velocity = 1.0f;
        mapper->processGateEvent(&voiceIndex, &kind, &velocity, &pitch, &engine.data);
    }
    void run(int voiceIndex = 0, int first = 0, int count = 4)
    {
        CircuitChainEntry entry;
        entry.member = mapper;
        entry.routine = mapper->getProcessRoutine(&engine.data);
        entry.globalData = mapper->getGlobalData();
        entry.voiceData = mapper->getMapperVoiceData(voiceIndex);
        entry.voiceIndex = static_cast<uint8_t>(voiceIndex);
        entry.routine(&first, &count, &entry, &engine.data);
    }
    const float* frontTable(int k) const { return mapper->getFrontBank() + k * AM_ModMapper::kTableStride; }
};

// Steps i / 128: every index has its own value.
std::vector<float> rampSteps()
{
    std::vector<float> steps(AM_ModMapper::kMaxSteps);
    for (int i = 0; i < AM_ModMapper::kMaxSteps; ++i)
        steps[static_cast<std::size_t>(i)] = static_cast<float>(i) / 128.0f;
    return steps;
}

using ModMapper = MapperFixture;

TEST_F(ModMapper, DescribesItsParametersDataAndOutput)
{
    EXPECT_EQ(mapper->getDataSize(), 560);
    EXPECT_EQ(mapper->getVoiceDataSize(), 32);
    EXPECT_EQ(mapper->getParameterCount(), 5);
    EXPECT_EQ(mapper->getChannelCount(), 0);
    EXPECT_EQ(mapper->getFlags() & 0x40020u, 0x40020u);

    struct Row {
        const char* shortName;
        const char* longName;
        int32_t type;
        float maximum;
        float defaultValue;
        uint32_t flags;
    };
    const Row rows[] = {{"Mode", "Mode", 0, 3, 3, 0},          {"MSrc", "MSrc", 0, 0, 0, 0x10},
                        {"Stps", "Steps", 0x904, 512, 1, 0x80}, {"Run", "Running", 3, 127, 0, 0},
                        {"Num", "Number", 0, 17, 17, 0x80}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const ParamDef* def = mapper->getParameterInfo(i);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->shortNameView(), rows[i].shortName);
        EXPECT_EQ(def->longNameView(), rows[i].longName);
        EXPECT_EQ(def->type, rows[i].type);
        EXPECT_EQ(def->minimum, 0.0f);
        EXPECT_EQ(def->maximum, rows[i].maximum);
        EXPECT_EQ(def->defaultValue, rows[i].defaultValue);
        EXPECT_EQ(def->flags, rows[i].flags);
    }
    EXPECT_EQ(mapper->getParameterInfo(5), nullptr);

    const FixedString32* names = nullptr;
    ASSERT_EQ(mapper->getParameterOptions(0, &names), 4);
    EXPECT_EQ(names[1].view(), "Map Smooth");
    EXPECT_EQ(names[3].view(), "Increment");
    ASSERT_EQ(mapper->getParameterOptions(4, &names), 18);
    EXPECT_EQ(names[11].view(), "16");
    EXPECT_EQ(names[17].view(), "128");
    EXPECT_EQ(mapper->getParameterOptions(2, &names), 0);

    EXPECT_EQ(mapper->getParameterValuePointer(2), &data().steps[0]);
    EXPECT_EQ(mapper->getParameterValuePointer(4), &data().num);
    EXPECT_EQ(mapper->getParameterValuePointer(5), nullptr);
    EXPECT_EQ(data().ownBuffer, 1);
    EXPECT_EQ(data().activityWord, &engine.data.controlBusActiveMask[0]);
    EXPECT_EQ(data().activityBit, 1u);
    EXPECT_EQ(data().frontBank, mapper->getFrontBank());

    ASSERT_GE(built->outputInfos.size(), 3u);
    EXPECT_STREQ(built->outputInfos[2].name, "MMap1");
    EXPECT_EQ(built->outputInfos[2].kind, 0xa0003u);
}

TEST_F(ModMapper, StepCountTableFollowsNum)
{
    const int expected[18] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 24, 32, 48, 64, 96, 128};
    for (int num = 0; num < 18; ++num)
        EXPECT_EQ(AM_ModMapper::stepCountFor(num), expected[num]) << num;
    EXPECT_EQ(AM_ModMapper::stepCountFor(-3), 2);
    EXPECT_EQ(AM_ModMapper::stepCountFor(40), 128);
}

// The step each mode picks, read from the settled output (a constant
// input after a restart leaves the smoother at the step's value).
TEST_F(ModMapper, ModesPickAndInterpolateSteps)
{
    struct Case {
        int mode;
        int num;
        bool bipolar;
        float input;
        float key;
        float expected;       // in step units: 64 means step 64, 2.5 the mean of steps 2 and 3
        int runningStep;
    };
    const Case cases[] = {
        {AM_ModMapper::kMapQuantise, 17, false, 0.5f, 0, 64, 64},
        {AM_ModMapper::kMapQuantise, 17, false, 1.0f, 0, 127, 127},
        {AM_ModMapper::kMapQuantise, 17, false, -0.5f, 0, 0, 0},
        {AM_ModMapper::kMapQuantise, 2, true, -1.0f, 0, 0, 0},
        {AM_ModMapper::kMapQuantise, 2, true, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0},
        {AM_ModMapper::kMapSmooth, 2, true, 0.0f, 0, 2, 2},
        {AM_ModMapper::kMapSmooth, 2, true, 0.25f, 0, 2.5f, 2},
        {AM_ModMapper::kMapSmooth, 2, true, 1.0f, 0, 3, 3},
        {AM_ModMapper::kMapSmooth, 2, false, 2.0f, 0, 3, 3},
        {AM_ModMapper::kMapSmooth, 2, false, -0.1f, 0, -0.4f, 0},  // -1 < x < 0 extrapolates below step 0
        {AM_ModMapper::kMapSmooth, 2, false, -7.0f, 0, 0, 0},
        {AM_ModMapper::kKey, 10, false, 0, 60.0f, 0, 0},
        {AM_ModMapper::kKey, 10, false, 0, 72.2f, 0, 0},
        {AM_ModMapper::kKey, 10, false, 0, 60.6f, 1, 1},
        {AM_ModMapper::kKey, 10, false, 0, 131.0f, 3, 3},  // key AND 127
    };
    setSteps(rampSteps());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " num " << c.num << " input " << c.input
                                        << " key " << c.key);
        setMode(c.mode);
        setNum(c.num);
        data().modSource = 0;
        engine.data.bipolarSourceMask[0] = c.bipolar ? 1u : 0u;
        std::fill_n(engine.row(0), 16, c.input);
        noteStart(0, c.key);
        run();
        for (int k = 0; k < 16; ++k)
            ASSERT_FLOAT_EQ(out()[k], c.expected / 128.0f) << k;
        EXPECT_EQ(mapper->getRunningStep(), static_cast<float>(c.runningStep));
    }
}

// Increment: after a reset the counter sits at n - 1, so the first note
// plays step 0; the first note that finds the host playing after one that
// found it stopped starts again at 0. A kind-3 start changes nothing.
TEST_F(ModMapper, IncrementStepsThroughTheMapAndRestartsOnPlay)
{
    setSteps(rampSteps());
    setMode(AM_ModMapper::kIncrement);
    setNum(1);  // n = 3
    mapper->resetState();
    EXPECT_EQ(mapper->getSharedStepCounter(), 2);

    struct Start {
        int voice;
        int kind;
        bool playing;
        int64_t stamp;
        int expectedStep;
    };
    const Start starts[] = {
        {0, 1, false, 10, 0}, {1, 1, false, 11, 1}, {2, 1, false, 12, 2}, {3, 1, false, 13, 0},
        {0, 3, false, 14, 0}, // continued envelopes: voice 0 keeps step 3 mod 3
        {1, 1, true, 20, 0},  {2, 1, true, 21, 1},  {3, 1, false, 22, 2}, {0, 1, true, 23, 0},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(testing::Message() << "voice " << s.voice << " kind " << s.kind << " stamp " << s.stamp);
        engine.data.hostPlaying = s.playing ? 1 : 0;
        engine.data.totalChunks = s.stamp;
        voice(s.voice).key = 99;
        const int stepBefore = voice(s.voice).step;
        const int counterBefore = mapper->getSharedStepCounter();
        noteStart(s.voice, 64.0f, s.kind);
        if (s.kind == 1) {
            EXPECT_EQ(voice(s.voice).key, 64);
            EXPECT_EQ(voice(s.voice).step % 3, s.expectedStep);
            EXPECT_EQ(mapper->getDisplayVoice(), s.voice);
        } else {
            EXPECT_EQ(voice(s.voice).key, 99);
            EXPECT_EQ(voice(s.voice).step, stepBefore);
            EXPECT_EQ(mapper->getSharedStepCounter(), counterBefore);
        }
        run(s.voice);
        EXPECT_FLOAT_EQ(out()[15], static_cast<float>(s.expectedStep) / 128.0f);
    }
}

// A step count that ran past the largest int goes on below 0: the step
// played is its remainder brought into 0..n-1.
TEST_F(ModMapper, IncrementStepsBelowZeroWrapIntoTheMap)
{
    setSteps(rampSteps());
    setMode(AM_ModMapper::kIncrement);
    setNum(1);  // n = 3
    const struct {
        int32_t step;
        int expectedStep;
    } cases[] = {{-1, 2}, {-3, 0}, {-4, 2}, {std::numeric_limits<int32_t>::min(), 1},
                 {std::numeric_limits<int32_t>::max(), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step);
        noteStart(0, 64.0f);
        voice(0).step = c.step;
        run(0);
        EXPECT_FLOAT_EQ(out()[15], static_cast<float>(c.expectedStep) / 128.0f);
        EXPECT_EQ(mapper->getRunningStep(), static_cast<float>(c.expectedStep));
    }
}

TEST_F(ModMapper, EditedStepsAreClampedAndNaNBecomesZero)
{
    std::vector<float> steps(AM_ModMapper::kMaxSteps, 0.25f);
    steps[0] = 1.7f;
    steps[1] = -3.0f;
    steps[2] = std::numeric_limits<float>::quiet_NaN();  // a damaged preset's step
    setSteps(steps);
    EXPECT_EQ(data().steps[0], 1.0f);
    EXPECT_EQ(data().steps[1], -1.0f);
    EXPECT_EQ(data().steps[2], 0.0f);
    EXPECT_EQ(data().steps[3], 0.25f);
}

// An edit of the steps or of Num on the main thread builds and hands over the
// tables, once; the first process call after it only takes the bank. Calls
// and edits that change nothing build and take nothing; an n written without
// an edit is queued for the main thread, which builds it at its next turn.
TEST_F(ModMapper, TablesFollowEachChangeOnce)
{
    struct Counts {
        int prepared;
        int updates;
        int deferred;
    };
    const Counts base = {mapper->getPreparedBuildCount(), mapper->getFrontUpdateCount(),
                         mapper->getDeferredUpdateCount()};
    const auto expectCounts = [&](Counts expected) {
        EXPECT_EQ(mapper->getPreparedBuildCount() - base.prepared, expected.prepared);
        EXPECT_EQ(mapper->getFrontUpdateCount() - base.updates, expected.updates);
        EXPECT_EQ(mapper->getDeferredUpdateCount() - base.deferred, expected.deferred);
        EXPECT_EQ(mapper->getAudioBuildCount(), 0);
    };
    setSteps(rampSteps());
    expectCounts({1, 0, 0});
    const float* before = mapper->getFrontBank();
    run();
    expectCounts({1, 1, 0});
    EXPECT_NE(mapper->getFrontBank(), before);  // a pointer taken, not a copy
    EXPECT_EQ(data().frontBank, mapper->getFrontBank());
    EXPECT_EQ(*mapper->getFrontBankSource(), mapper->getFrontBank());
    EXPECT_EQ(mapper->getFrontStepsVersion(), mapper->getStepsVersion());
    EXPECT_EQ(mapper->getFrontStepCount(), 128);
    run();
    setSteps(rampSteps());  // the same values
    run();
    expectCounts({1, 1, 0});

    std::vector<float> edited = rampSteps();
    edited[5] = -0.5f;
    setSteps(edited);
    EXPECT_NE(mapper->getFrontStepsVersion(), mapper->getStepsVersion());
    run(2);
    run(3);
    expectCounts({2, 2, 0});
    EXPECT_EQ(frontTable(0)[5 * 16], -0.5f);

    setNum(3);
    setNum(3);
    run();
    run();
    expectCounts({3, 3, 0});
    EXPECT_EQ(mapper->getFrontStepCount(), 5);

    // Randomising is an edit of its own: the tables follow at once.
    mapper->randomizeSteps();
    mapper->parameterChanged(AM_ModMapper::kParamSteps, data().steps);
    run();
    expectCounts({4, 4, 0});

    data().num = 0;  // written without a change notification
    run();
    run();
    expectCounts({4, 4, 1});  // asked once, old tables meanwhile
    EXPECT_EQ(mapper->getFrontStepCount(), 5);
    EXPECT_EQ(owner.runDeferred(), 1u);
    run();
    expectCounts({5, 5, 1});
    EXPECT_EQ(mapper->getFrontStepCount(), 2);
}

// Regression: the tables were built from the step storage itself, which the
// parameter manager may be rewriting while the build reads it. They are built
// from the steps of the last change notification (a snapshot taken under the
// builder lock), so a write in progress never reaches them.
TEST_F(ModMapper, TablesAreBuiltFromTheLastNotifiedSteps)
{
    setSteps(rampSteps());
    run();
    data().steps[0] = 0.9f;  // a write not yet announced by parameterChanged
    data().num = 0;          // n changes: a build is queued
    run();
    EXPECT_EQ(owner.runDeferred(), 1u);
    run();
    EXPECT_EQ(mapper->getFrontStepCount(), 2);
    EXPECT_EQ(frontTable(0)[0], 0.0f);
    EXPECT_EQ(frontTable(0)[1024], 1.0f / 128.0f);
}

// A two-step map of -1 and 1: table 0 is the square, tables 1..9 smoothed
// squares with the same peak; table 9 keeps only the fundamental (a square has
// no second harmonic): a sine that falls first, centred like the square between
// points 2047 and 0.
TEST_F(ModMapper, SquareMapGivesBandLimitedSquares)
{
    std::vector<float> steps(AM_ModMapper::kMaxSteps, 0.0f);
    steps[0] = -1.0f;
    steps[1] = 1.0f;
    setSteps(steps);
    setNum(0);
    run();

    const float* square = frontTable(0);
    for (int i = 0; i < AM_ModMapper::kTablePoints; ++i)
        ASSERT_EQ(square[i], i < 1024 ? -1.0f : 1.0f) << i;
    for (int k = 0; k < AM_ModMapper::kTableCount; ++k) {
        SCOPED_TRACE(k);
        const float* table = frontTable(k);
        float peak = 0.0f;
        for (int i = 0; i < AM_ModMapper::kTablePoints; ++i)
            peak = std::max(peak, std::fabs(table[i]));
        EXPECT_NEAR(peak, 1.0f, 1e-5f);
        EXPECT_LT(table[512], -0.5f);
        EXPECT_GT(table[1536], 0.5f);
        for (int g = 0; g < AM_ModMapper::kGuardPoints; ++g)
            EXPECT_EQ(table[AM_ModMapper::kTablePoints + g], table[g]);
    }
    const float* fundamental = frontTable(9);
    for (int i = 0; i < AM_ModMapper::kTablePoints; i += 64)
        ASSERT_NEAR(fundamental[i], -std::sin(2.0 * std::numbers::pi * (i + 0.5) / 2048.0), 1e-4) << i;
    // Fewer harmonics, gentler edges: the largest step between neighbouring
    // points shrinks from table to table.
    const auto largestStep = [&](int k) {
        const float* table = frontTable(k);
        float largest = 0.0f;
        for (int i = 0; i < AM_ModMapper::kTablePoints; ++i)
            largest = std::max(largest, std::fabs(table[i + 1] - table[i]));
        return largest;
    };
    EXPECT_EQ(largestStep(0), 2.0f);
    for (int k = 1; k < AM_ModMapper::kTableCount; ++k)
        EXPECT_LT(largestStep(k), largestStep(k - 1)) << k;
}

TEST_F(ModMapper, ConstantMapLosesItsMeanInTheBandLimitedTables)
{
    setSteps(std::vector<float>(AM_ModMapper::kMaxSteps, 0.5f));
    setNum(2);
    run();
    for (int i = 0; i < AM_ModMapper::kTableStride; ++i)
        ASSERT_EQ(frontTable(0)[i], 0.5f) << i;
    for (int k = 1; k < AM_ModMapper::kTableCount; ++k) {
        SCOPED_TRACE(k);
        for (int i = 0; i < AM_ModMapper::kTableStride; ++i)
            ASSERT_EQ(frontTable(k)[i], 0.0f) << i;
    }
}

// Bins 0 to 1024 of a table's discrete Fourier transform, summed directly in
// double precision: independent of the transform that built the tables.
std::vector<std::complex<double>> spectrumOf(const float* table)
{
    constexpr int points = AM_ModMapper::kTablePoints;
    std::vector<std::complex<double>> turn(points);
    for (int i = 0; i < points; ++i)
        turn[static_cast<std::size_t>(i)] = std::polar(1.0, -2.0 * std::numbers::pi * i / points);
    std::vector<std::complex<double>> bins(points / 2 + 1);
    for (int h = 0; h <= points / 2; ++h) {
        std::complex<double> sum = 0.0;
        for (int t = 0; t < points; ++t)
            sum += static_cast<double>(table[t]) * turn[static_cast<std::size_t>(h * t % points)];
        bins[static_cast<std::size_t>(h)] = sum;
    }
    return bins;
}

// A seven-step map has harmonics of both parities at every band edge (7 is no
// power of two and divides no 2^j or 2^j + 1), where a square has no even ones.
// Table k keeps harmonics 1 to 2^(10 - k) of table 0 (512, 256, ... 2) as they
// are but for one scale (the table's peak brought to table 0's), and the bin at
// half the sampling rate; the mean and every harmonic above the limit are gone.
TEST_F(ModMapper, BandLimitedTablesKeepTheHarmonicsUpToTheirLimit)
{
    std::vector<float> steps(AM_ModMapper::kMaxSteps, 0.0f);
    const float seven[] = {0.9f, -0.4f, 0.2f, -1.0f, 0.6f, 0.1f, -0.7f};
    std::copy(std::begin(seven), std::end(seven), steps.begin());
    setSteps(steps);
    setNum(5);  // n = 7
    run();
    ASSERT_EQ(mapper->getFrontStepCount(), 7);

    const std::vector<std::complex<double>> source = spectrumOf(frontTable(0));
    const int limits[AM_ModMapper::kTableCount - 1] = {512, 256, 128, 64, 32, 16, 8, 4, 2};
    for (int k = 1; k < AM_ModMapper::kTableCount; ++k) {
        const int limit = limits[k - 1];
        SCOPED_TRACE("table " + std::to_string(k) + ", harmonics up to " + std::to_string(limit));
        const std::vector<std::complex<double>> table = spectrumOf(frontTable(k));
        const double scale = std::abs(table[1]) / std::abs(source[1]);
        const double tolerance = 1e-5 * std::abs(table[1]);
        // Both harmonics at the edge are there to keep or to drop.
        ASSERT_GT(std::abs(source[static_cast<std::size_t>(limit)]) * scale, 100.0 * tolerance);
        ASSERT_GT(std::abs(source[static_cast<std::size_t>(limit + 1)]) * scale, 100.0 * tolerance);
        std::string wrongBins;
        for (int h = 0; h <= AM_ModMapper::kTablePoints / 2; ++h) {
            const auto bin = static_cast<std::size_t>(h);
            const bool kept = (h >= 1 && h <= limit) || h == AM_ModMapper::kTablePoints / 2;
            const std::complex<double> expected = kept ? scale * source[bin] : 0.0;
            if (std::abs(table[bin] - expected) > tolerance)
                wrongBins += " " + std::to_string(h);
        }
        EXPECT_EQ(wrongBins, "") << "bins that differ from table 0 band-limited";
    }
}

// The two-pole smoother at 2 sin(2 pi 1000 Hz / rate): a step of the map
// without a restart is approached gradually, without a jump.
TEST_F(ModMapper, SmoothingApproachesANewStep)
{
    setMode(AM_ModMapper::kKey);
    setNum(0);
    setSteps(std::vector<float>(AM_ModMapper::kMaxSteps, -1.0f));
    noteStart(0, 60.0f);
    run();
    EXPECT_FLOAT_EQ(out()[15], -1.0f);
    EXPECT_FLOAT_EQ(mapper->getSmoothingCoefficient(),
                    static_cast<float>(2.0 * std::sin(2.0 * std::numbers::pi * 1000.0 / 48000.0)));

    setSteps(std::vector<float>(AM_ModMapper::kMaxSteps, 1.0f));
    run();
    EXPECT_EQ(out()[0], -1.0f);  // the filter goes on from its state
    EXPECT_GT(out()[1], -1.0f);
    EXPECT_LT(out()[1], -0.5f);
    EXPECT_GT(out()[15], out()[1]);
    for (int block = 0; block < 20; ++block)
        run();
    EXPECT_NEAR(out()[15], 1.0f, 1e-3f);
}

// A host that activates the plug-in again at another rate gets the
// smoother of that rate, the map at rest or not.
TEST_F(ModMapper, SmoothingFollowsANewSampleRate)
{
    setMode(AM_ModMapper::kKey);
    setNum(0);
    setSteps(std::vector<float>(AM_ModMapper::kMaxSteps, -1.0f));
    noteStart(0, 60.0f);
    run();
    for (const double rate : {96000.0, 44100.0}) {
        engine.data.secondsPerSample = 1.0 / rate;
        run();
        EXPECT_FLOAT_EQ(mapper->getSmoothingCoefficient(),
                        static_cast<float>(2.0 * std::sin(2.0 * std::numbers::pi * 1000.0 / rate)))
            << rate << " Hz";
    }
}

// The voice of the last note start shows its step in Run; another voice
// takes over only after the display voice went unrendered for over 16 frames.
TEST_F(ModMapper, DisplayVoiceShowsTheRunningStep)
{
    setSteps(rampSteps());
    setMode(AM_ModMapper::kKey);
    setNum(17);
    noteStart(1, 10.0f);
    noteStart(0, 20.0f);  // the display voice
    engine.data.totalChunks = 100;
    run(0);
    EXPECT_EQ(mapper->getRunningStep(), 20.0f);

    struct Case {
        int64_t stamp;
        bool takesOver;
    };
    const Case cases[] = {{110, false}, {116, false}, {117, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        engine.data.totalChunks = c.stamp;
        run(1);
        EXPECT_EQ(mapper->getDisplayVoice(), c.takesOver ? 1 : 0);
        EXPECT_EQ(mapper->getRunningStep(), c.takesOver ? 10.0f : 20.0f);
    }
}

TEST_F(ModMapper, ClearActivityBitLeavesTheOutputAlone)
{
    setSteps(rampSteps());
    run();
    engine.data.controlBusActiveMask[0] = 0u;
    std::fill_n(out(), 16, 7.0f);
    setNum(0);
    run();
    EXPECT_EQ(out()[0], 7.0f);
    EXPECT_EQ(out()[15], 7.0f);
    EXPECT_EQ(mapper->getFrontUpdateCount(), 2);  // the tables follow the map all the same
}

TEST_F(ModMapper, SpansWriteOnlyTheirControlValues)
{
    setMode(AM_ModMapper::kKey);
    setSteps(std::vector<float>(AM_ModMapper::kMaxSteps, 0.5f));
    noteStart(0, 0.0f);
    std::fill_n(out(), 16, 9.0f);
    run(0, 1, 2);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(out()[k], k >= 4 && k < 12 ? 0.5f : 9.0f) << k;
}

// A call keeps what it reads of the block and the engine while the storage
// writes stand: a counted edit of Mode or Num, and any change of the own
// buffer or of the engine's bus, reach the next call.
TEST_F(ModMapper, KeptCallPlanFollowsEachEditBetweenCalls)
{
    struct Case {
        const char* edit;
        bool counted;              // the edit counts a storage write
        void (*apply)(ModMapper& t, std::vector<float>& otherBus);
        int row;                   // where the output should be; -1: nowhere
        bool otherBus;
        float expected;            // in step units
    };
    const Case cases[] = {
        {"num", true, [](ModMapper& t, std::vector<float>&) { t.data().num = 10; }, 1, false, 0.0f},  // 60 % 12
        {"mode", true, [](ModMapper& t, std::vector<float>&) { t.setMode(AM_ModMapper::kIncrement); }, 1, false, -1.0f},
        {"own buffer", false, [](ModMapper& t, std::vector<float>&) { t.data().ownBuffer = 2; }, 2, false, 60.0f},
        {"bus", false, [](ModMapper& t, std::vector<float>& bus) { t.engine.data.controlBus = bus.data(); }, 1, true,
         60.0f},
        {"slot count", false, [](ModMapper& t, std::vector<float>&) { t.engine.data.signalSlotCount = 1; }, -1, false,
         0.0f},
    };
    uint64_t writes = 1;
    engine.data.storageWrites = &writes;
    setSteps(rampSteps());
    float* const bus = engine.data.controlBus;
    const int32_t slots = engine.data.signalSlotCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        std::vector<float> otherBus(static_cast<std::size_t>(slots) * 16, 7.0f);
        engine.data.controlBus = bus;
        engine.data.signalSlotCount = slots;
        data().ownBuffer = 1;
        setMode(AM_ModMapper::kKey);
        data().num = 17;
        AM_countStorageWrite(&writes);
        noteStart(0, 60.0f);
        run();
        ASSERT_FLOAT_EQ(out()[0], 60.0f / 128.0f);

        std::fill_n(engine.row(1), 16, 7.0f);
        std::fill_n(engine.row(2), 16, 7.0f);
        c.apply(*this, otherBus);
        if (c.counted)
            AM_countStorageWrite(&writes);
        noteStart(0, 60.0f);
        run();
        const float expected = c.expected >= 0.0f ? c.expected / 128.0f
                                                  : static_cast<float>(voice(0).step % 128) / 128.0f;
        for (int row = 1; row <= 2; ++row) {
            const float* values = (c.otherBus ? otherBus.data() : bus) + row * 16;
            for (int k = 0; k < 16; ++k)
                ASSERT_EQ(values[k], row == c.row ? expected : 7.0f) << "row " << row << " value " << k;
        }
        if (c.otherBus) {
            EXPECT_EQ(bus[16], 7.0f) << "the former bus is left alone";
        }
    }
    engine.data.controlBus = bus;
    engine.data.signalSlotCount = slots;
    engine.data.storageWrites = nullptr;
}

TEST_F(ModMapper, RandomStepsComeFromTheSharedGenerator)
{
    setSteps(std::vector<float>(AM_ModMapper::kMaxSteps, 0.0f));
    AM_SharedRandom::instance().reset();
    std::vector<float> expected;
    for (int i = 0; i < AM_ModMapper::kMaxSteps; ++i)
        expected.push_back(2.0f * AM_sharedRandom() - 1.0f);
    AM_SharedRandom::instance().reset();
    const int version = mapper->getStepsVersion();
    EXPECT_TRUE(mapper->triggerParameter(AM_ModMapper::kParamSteps, 1.0f));
    EXPECT_FALSE(mapper->triggerParameter(AM_ModMapper::kParamMode, 1.0f));
    for (int i = 0; i < AM_ModMapper::kMaxSteps; ++i)
        ASSERT_EQ(data().steps[i], expected[static_cast<std::size_t>(i)]) << i;

    // The new steps count as a change once, and the tables follow them.
    EXPECT_EQ(mapper->getStepsVersion(), version + 1);
    mapper->parameterChanged(AM_ModMapper::kParamSteps, data().steps);
    EXPECT_EQ(mapper->getStepsVersion(), version + 1);
    setNum(17);
    run();
    for (int point = 0; point < AM_ModMapper::kTablePoints; point += 16)
        ASSERT_EQ(frontTable(0)[point], data().steps[point / 16]) << point;
}

// Offline, where the host may give no main-thread turn until the render ends,
// every n written straight into the data is built by the rendering thread,
// allocating nothing.
TEST_F(ModMapper, OfflineBuildsAllocateNothing)
{
    setSteps(rampSteps());
    setMode(AM_ModMapper::kMapSmooth);
    owner.offline = true;
    AllocationGuard guard;
    for (int num = 0; num < 18; ++num) {
        data().num = num;
        noteStart(num % kVoices, 60.0f);
        run(num % kVoices);
    }
    EXPECT_EQ(guard.allocations(), 0);
    EXPECT_EQ(mapper->getAudioBuildCount(), 18);
    EXPECT_EQ(mapper->getFrontUpdateCount(), 19);  // and the bank of the edit before
    EXPECT_EQ(mapper->getFrontStepCount(), 128);
    EXPECT_EQ(owner.deferredCount, 0u);
}

// On the audio thread, Steps and Num changes and randomize neither lock,
// allocate nor build: they queue one build for the main thread and the output
// follows the clamped steps at once; the tables follow at the main thread's
// turn, through a pointer swap. Meanwhile another thread holds the builder
// lock, so any wait on it would hang the audio thread (a generous bound turns
// that into a failure).
TEST_F(ModMapper, AudioThreadChangesAreQueuedForTheMainThread)
{
    setMode(AM_ModMapper::kKey);
    setNum(0);
    setSteps(std::vector<float>(AM_ModMapper::kMaxSteps, -1.0f));
    noteStart(0, 0.0f);
    run();
    ASSERT_EQ(frontTable(0)[0], -1.0f);
    const int updates = mapper->getFrontUpdateCount();
    const int prepared = mapper->getPreparedBuildCount();

    std::mutex handOver;
    std::condition_variable signal;
    bool locked = false;
    bool rendered = false;
    bool gaveUp = false;
    std::thread editor([&] {
        std::lock_guard<std::mutex> hold(mapper->getTableLock());
        std::unique_lock<std::mutex> lock(handOver);
        locked = true;
        signal.notify_all();
        gaveUp = !signal.wait_for(lock, std::chrono::seconds(20), [&] { return rendered; });
    });
    {
        std::unique_lock<std::mutex> lock(handOver);
        signal.wait(lock, [&] { return locked; });
    }
    int allocations = -1;
    int locks = -1;
    float firstOutput = 0.0f;
    std::thread audio([&] {
        owner.audioThread = true;
        AudioThreadWatch::reset();
        {
            AudioThreadWatch watch;
            std::fill(std::begin(data().steps), std::end(data().steps), 3.0f);  // clamped to 1
            mapper->parameterChanged(AM_ModMapper::kParamSteps, data().steps);
            run();
            firstOutput = out()[15];
            data().num = 2;
            mapper->parameterChanged(AM_ModMapper::kParamNum, &data().num);
            EXPECT_TRUE(mapper->triggerParameter(AM_ModMapper::kParamSteps, 1.0f));
            for (int block = 0; block < 8; ++block)
                run();
            allocations = AudioThreadWatch::allocations();
            locks = AudioThreadWatch::mutexLocks();
        }
        owner.audioThread = false;
    });
    audio.join();
    {
        std::lock_guard<std::mutex> lock(handOver);
        rendered = true;
    }
    signal.notify_all();
    editor.join();

    EXPECT_FALSE(gaveUp);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_GT(firstOutput, 0.9f);  // the output followed the clamped steps at once
    EXPECT_EQ(mapper->getFrontUpdateCount(), updates);
    EXPECT_EQ(mapper->getPreparedBuildCount(), prepared);
    EXPECT_EQ(mapper->getAudioBuildCount(), 0);
    EXPECT_EQ(frontTable(0)[0], -1.0f);
    EXPECT_EQ(owner.deferredCount, 1u);  // one request for all of it

    // The main thread's turn builds once, from the randomised steps and n = 4.
    EXPECT_EQ(owner.runDeferred(), 1u);
    EXPECT_EQ(mapper->getPreparedBuildCount(), prepared + 1);
    run();
    EXPECT_EQ(mapper->getFrontUpdateCount(), updates + 1);
    EXPECT_EQ(mapper->getFrontStepCount(), 4);
    EXPECT_EQ(mapper->getFrontStepsVersion(), mapper->getStepsVersion());
    EXPECT_EQ(frontTable(0)[0], data().steps[0]);
    EXPECT_EQ(frontTable(0)[2047], data().steps[3]);
    run();
    EXPECT_EQ(owner.deferredCount, 0u);
}

// A request the owner cannot queue is asked again at the next call, until
// one is queued.
TEST_F(ModMapper, AnUnqueuedRequestIsAskedAgain)
{
    setSteps(rampSteps());
    run();
    owner.deferredCount = owner.deferredCalls.size();  // a full queue
    data().num = 1;
    run();
    run();
    EXPECT_EQ(mapper->getDroppedRequestCount(), 2);
    owner.deferredCount = 0;
    run();
    run();
    EXPECT_EQ(owner.runDeferred(), 1u);
    run();
    EXPECT_EQ(mapper->getFrontStepCount(), 3);
}

// ---------------------------------------------------------------------------
// In the product configuration: "MMap1: MMap1" a member of the voice circuit
// beside an envelope and the two voice mixers; buffers numbered from 1.

struct MapperInVoiceCircuit : testing::Test {
    TestEngine engine;
    TestOwner owner{&engine.data};
    std::unique_ptr<AM_MainLoopCircuit> main = std::make_unique<AM_MainLoopCircuit>(&owner, TestEngine::kChannels);
    AM_VoiceCircuit* circuit = nullptr;
    AM_ModMapper* mapper = nullptr;
    std::unique_ptr<BuiltTree> built;
    int32_t subList[1] = {0};

    void SetUp() override
    {
        circuit = new AM_VoiceCircuit(&owner);
        circuit->setupVoices();
        circuit->setVoiceCountTable(true);
        ASSERT_TRUE(main->add(circuit));
        auto* envelope = new ConstantVca(&owner, "Env: Envelope", 1.0f);
        auto* mix1 = new AM_SimpleVoiceMixer(&owner, "VCA1: VoiceMix1");
        auto* mix2 = new AM_SimpleVoiceMixer(&owner, "VCA2: VoiceMix2");
        mix1->setMixMode(true);
        mix2->setMixMode(true);
        mix2->linkMixer(1, mix1);
        mapper = new AM_ModMapper(&owner, "MMap1: MMap1");
        for (AM_AudioObject* member : std::initializer_list<AM_AudioObject*>{envelope, mix1, mix2, mapper})
            ASSERT_TRUE(circuit->add(member));
        mapper->setAlwaysActive(true);
        mapper->allocateTables();
        built = std::make_unique<BuiltTree>(main.get(), engine, nullptr, nullptr, 1);
        owner.buildCatalogue(main.get());
        engine.data.gateChainHead = circuit;
        subList[0] = envelope->getFirstModBuffer();
        engine.data.subListMap = subList;
        engine.data.modSourceCount = 1;
        const int row = mapper->getFirstModBuffer();
        engine.data.controlBusActiveMask[row < 24 ? 0 : 1] |= 1u << (row < 24 ? row - 1 : row - 24);
        main->resetSubtree();
        CircuitChainEntry call = entryFor(main.get());
        main->refreshActiveModules(&call, nullptr);
    }

    void set(const char* shortName, float value)
    {
        const int index = owner.indexOf(mapper, shortName);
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
    // The voice playing key on channel 0, -1 when none.
    int voiceOf(int key)
    {
        for (int v = 0; v < circuit->getMaxVoices(); ++v) {
            const VoiceRecord& record = *circuit->getVoice(v);
            if (record.state == VoiceState::Playing && record.entry().key1 == key)
                return v;
        }
        return -1;
    }
    // What the mapper wrote for a voice in its last run (the circuit keeps each
    // voice's last value of every buffer).
    float lastOutput(int voice) { return circuit->getVoice(voice)->lastValues[mapper->getFirstModBuffer()]; }
};

// Note starts reach the mapper through the gate chain and each voice's run
// writes its own step: Increment gives the notes steps 0, 1, 2 of a
// three-step map, Key the step of the note's key; the banks follow the map.
TEST_F(MapperInVoiceCircuit, VoicesPlayTheirOwnSteps)
{
    ASSERT_NE(mapper->getMapperData()->frontBank, nullptr);  // reset made the bank visible
    std::vector<float> steps(AM_ModMapper::kMaxSteps, 0.0f);
    for (int i = 0; i < 12; ++i)
        steps[static_cast<std::size_t>(i)] = -1.0f + static_cast<float>(i) / 8.0f;
    std::copy(steps.begin(), steps.end(), mapper->getMapperData()->steps);
    mapper->parameterChanged(AM_ModMapper::kParamSteps, mapper->getMapperData()->steps);
    set("Num", 1);  // n = 3
    mapper->resetState();
    const float clamped[3] = {-1.0f, -0.875f, -0.75f};

    const int keys[3] = {60, 64, 67};
    for (int key : keys) {
        note(static_cast<float>(key), 100.0f);
        render();
    }
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(keys[n]);
        const int v = voiceOf(keys[n]);
        ASSERT_GE(v, 0);
        EXPECT_EQ(mapper->getMapperVoiceData(v)->step % 3, n);
        EXPECT_FLOAT_EQ(lastOutput(v), clamped[n]);
        EXPECT_EQ(mapper->getMapperVoiceData(v)->key,
                  static_cast<int>(circuit->getVoice(v)->pitch1 + 0.5f));
    }
    EXPECT_EQ(mapper->getRunningStep(), 2.0f);
    const float* staircase = mapper->getFrontBank();
    EXPECT_EQ(staircase[0], clamped[0]);
    EXPECT_EQ(staircase[1000], clamped[1]);
    EXPECT_EQ(staircase[2047], clamped[2]);

    set("Mode", AM_ModMapper::kKey);
    set("Num", 10);  // n = 12
    note(61.0f, 100.0f);
    render();
    const int v = voiceOf(61);
    ASSERT_GE(v, 0);
    const int key = mapper->getMapperVoiceData(v)->key;
    EXPECT_EQ(key % 12, 1);
    EXPECT_FLOAT_EQ(lastOutput(v), steps[1]);
}

// ---------------------------------------------------------------------------
// Edits through the parameter manager: the Steps data parameter and Num.

struct MapperWithParameterManager : testing::Test {
    TestEngine engine;
    TestOwner owner{&engine.data};
    AM_ParaMan* pcore = nullptr;
    AM_ModMapper* mapper = nullptr;
    std::unique_ptr<BuiltTree> tree;

    void SetUp() override
    {
        pcore = new AM_ParaMan(&owner, 1, 1, 1);
        auto* voices = new FakeModule(&owner, "Voc: Voices");
        voices->setVoices(2);
        voices->addFlags(AM_AudioFlagContainer);
        mapper = new AM_ModMapper(&owner, "MMap1: MMap1");
        ASSERT_TRUE(voices->add(mapper));
        mapper->setAlwaysActive(true);
        mapper->allocateTables();
        pcore->appendSibling(voices);
        tree = std::make_unique<BuiltTree>(pcore, engine, nullptr, nullptr, 1);
        owner.fillDirectory(tree->host, static_cast<int>(tree->objects.size()));
        pcore->buildCatalogue(&engine.data);
        mapper->resetState();
    }
    void TearDown() override
    {
        delete pcore;  // and its following siblings
        tree.reset();
    }
    int index(int own) const { return mapper->getParameterBase() + own; }
    void run()
    {
        CircuitChainEntry entry;
        entry.member = mapper;
        entry.routine = mapper->getProcessRoutine(&engine.data);
        entry.globalData = mapper->getGlobalData();
        entry.voiceData = mapper->getMapperVoiceData(0);
        int first = 0;
        int count = 4;
        entry.routine(&first, &count, &entry, &engine.data);
    }
};

TEST_F(MapperWithParameterManager, StepEditsAndNumReachTheTables)
{
    const ParamDef* steps = pcore->getCatalogueEntry(index(AM_ModMapper::kParamSteps));
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->shortNameView(), "Stps");
    EXPECT_EQ(pcore->getDataAddress(index(AM_ModMapper::kParamSteps)), mapper->getMapperData()->steps);
    EXPECT_EQ(pcore->getParameter(index(AM_ModMapper::kParamNum), false), 17.0f);
    EXPECT_EQ(pcore->getParameter(index(AM_ModMapper::kParamMode), false), 3.0f);

    float edited[AM_ModMapper::kMaxSteps];
    std::fill(std::begin(edited), std::end(edited), 0.5f);
    edited[0] = 1.7f;
    edited[1] = -0.25f;
    const int version = mapper->getStepsVersion();
    const int prepared = mapper->getPreparedBuildCount();
    ASSERT_TRUE(pcore->setDataParameter(index(AM_ModMapper::kParamSteps), edited, sizeof(edited)));
    EXPECT_EQ(mapper->getMapperData()->steps[0], 1.0f);
    EXPECT_EQ(mapper->getStepsVersion(), version + 1);
    EXPECT_FALSE(pcore->setDataParameter(index(AM_ModMapper::kParamSteps), edited, sizeof(edited) + 4));

    pcore->setParameter(index(AM_ModMapper::kParamNum), true, 0.0f, 0.0f);  // n = 2
    EXPECT_EQ(mapper->getMapperData()->num, 0);
    EXPECT_EQ(mapper->getPreparedBuildCount(), prepared + 2);
    run();
    EXPECT_EQ(mapper->getFrontStepsVersion(), mapper->getStepsVersion());
    EXPECT_EQ(mapper->getFrontStepCount(), 2);
    EXPECT_EQ(mapper->getAudioBuildCount(), 0);  // both edits were built off the audio thread
    EXPECT_EQ(mapper->getFrontBank()[0], 1.0f);
    EXPECT_EQ(mapper->getFrontBank()[2047], -0.25f);
}

// A run the mapper takes in one call where it answers yes gives what its
// chunks one call each give: the output row, the voice's smoothing state and
// the running step, bit for bit, across note starts (the smoothing restarts)
// and an input moving within the run; a Map mode whose input row does not
// stand takes its runs chunk by chunk.
TEST(ModMapperRuns, ARunTakenInOneCallIsItsChunksOneCallEach)
{
    struct Rig : MapperFixture {
        void TestBody() override {}
    };
    struct Case {
        const char* name;
        int mode;
        bool inputStands;
    };
    const Case cases[] = {
        {"Key", AM_ModMapper::kKey, false},
        {"Increment", AM_ModMapper::kIncrement, false},
        {"Map Smooth", AM_ModMapper::kMapSmooth, true},
        {"Map Quantise", AM_ModMapper::kMapQuantise, true},
        {"Map Smooth, the input not standing", AM_ModMapper::kMapSmooth, false},
    };
    const std::vector<std::pair<int, int>> plans[] = {{{0, 4}}, {{0, 1}, {1, 3}}, {{0, 2}, {2, 2}}, {{1, 3}}};
    std::vector<float> steps(AM_ModMapper::kMaxSteps);
    for (int i = 0; i < AM_ModMapper::kMaxSteps; ++i)
        steps[static_cast<std::size_t>(i)] = (i % 3 == 0 ? -0.9f : 0.7f) + 0.001f * static_cast<float>(i);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig whole;
        Rig chunks;
        for (Rig* rig : {&whole, &chunks}) {
            rig->SetUp();
            rig->setSteps(steps);
            rig->setNum(6);
            rig->setMode(c.mode);
            rig->data().modSource = 0;
        }
        const uint64_t standing = c.inputStands ? ~uint64_t{0} : ~uint64_t{1};
        CircuitChainEntry entry;
        entry.member = whole.mapper;
        entry.globalData = whole.mapper->getGlobalData();
        entry.voiceData = whole.mapper->getMapperVoiceData(0);
        int runs = 0;
        int split = 0;
        for (int b = 0; b < 40; ++b) {
            for (Rig* rig : {&whole, &chunks}) {
                if (b % 13 == 0)
                    rig->noteStart(0, 40.0f + static_cast<float>(b));
                for (int i = 0; i < 16; ++i)
                    rig->engine.row(0)[i] = std::sin(0.37f * static_cast<float>(b * 16 + i));
            }
            for (const auto& [start, count] : plans[b % std::size(plans)]) {
                if (whole.mapper->takesRunNow(entry, whole.engine.data, count, standing, start)) {
                    whole.run(0, start, count);
                    runs += count > 1 ? 1 : 0;
                } else {
                    for (int k = start; k < start + count; ++k)
                        whole.run(0, k, 1);
                    split += count > 1 ? 1 : 0;
                }
                for (int k = start; k < start + count; ++k)
                    chunks.run(0, k, 1);
            }
            ASSERT_EQ(std::memcmp(whole.out(), chunks.out(), 16 * sizeof(float)), 0) << "sub-block " << b;
            ASSERT_EQ(std::memcmp(&whole.voice(0), &chunks.voice(0), sizeof(ModMapperVoiceData)), 0) << b;
            ASSERT_EQ(whole.mapper->getRunningStep(), chunks.mapper->getRunningStep()) << b;
        }
        const bool reads = c.mode == AM_ModMapper::kMapSmooth || c.mode == AM_ModMapper::kMapQuantise;
        EXPECT_EQ(runs > 0, !reads || c.inputStands);
        EXPECT_EQ(split > 0, reads && !c.inputStands);
    }
}

} // namespace
