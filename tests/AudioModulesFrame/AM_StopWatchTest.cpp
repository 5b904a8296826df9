#include "AudioModulesFrame/AM_StopWatch.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_SharedTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

namespace {

// A scripted monotonic clock: each reading advances by the next step.
int64_t gNow = 0;
int64_t gStep = 0;
int64_t scriptedClock()
{
    gNow += gStep;
    return gNow;
}

std::unique_ptr<AM_StopWatch> scriptedWatch(int64_t nanosecondsPerReading)
{
    gNow = 0;
    gStep = nanosecondsPerReading;
    auto watch = std::make_unique<AM_StopWatch>(nullptr);
    watch->setClock(&scriptedClock);
    return watch;
}

TEST(StopWatch, LoadIsTimeSpentPerSecondOfAudioInPercent)
{
    // 0.5 ms for 64 samples at 48 kHz: 375 ms per second of audio = 37.5 %.
    auto watch = scriptedWatch(500000);
    AM_StopWatch::measure(watch.get(), 0, 0, 48000.0);
    AM_StopWatch::measure(watch.get(), 1, 64, 48000.0);
    EXPECT_DOUBLE_EQ(watch->getLoad(), 37.5);
    EXPECT_DOUBLE_EQ(watch->getPeakLoad(), 37.5);

    // A lighter block lowers the load (averaged over the window) but not the peak.
    gStep = 100000;
    AM_StopWatch::measure(watch.get(), 0, 0, 48000.0);
    AM_StopWatch::measure(watch.get(), 1, 64, 48000.0);
    EXPECT_DOUBLE_EQ(watch->getLoad(), (600.0 / 128.0) * 48000.0 / 10000.0);
    EXPECT_DOUBLE_EQ(watch->getPeakLoad(), 37.5);
}

TEST(StopWatch, RingAdvancesOnePlacePerStarted64Samples)
{
    struct Case {
        int samples;
        int places;
    };
    const Case cases[] = {{128, 2}, {63, 1}, {64, 1}, {65, 2}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        auto watch = scriptedWatch(1000);
        AM_StopWatch::measure(watch.get(), 0, 0, 48000.0);
        AM_StopWatch::measure(watch.get(), 1, c.samples, 48000.0);
        EXPECT_EQ(watch->getRingPosition(), c.places);
    }
    auto watch = scriptedWatch(1000);
    for (int i = 0; i < 201; ++i) {
        AM_StopWatch::measure(watch.get(), 0, 0, 48000.0);
        AM_StopWatch::measure(watch.get(), 1, 64, 48000.0);
    }
    EXPECT_EQ(watch->getRingPosition(), 201 % 200);
}

TEST(StopWatch, StopWithoutStartAndRestartChangeNothing)
{
    auto watch = scriptedWatch(500000);
    AM_StopWatch::measure(watch.get(), 1, 64, 48000.0);
    EXPECT_EQ(watch->getRingPosition(), 0);
    EXPECT_EQ(watch->getLoad(), 0.0);

    AM_StopWatch::measure(watch.get(), 0, 0, 48000.0);  // clock 1
    AM_StopWatch::measure(watch.get(), 0, 0, 48000.0);  // already running: no reading
    AM_StopWatch::measure(watch.get(), 1, 64, 48000.0); // clock 2: 0.5 ms measured
    EXPECT_DOUBLE_EQ(watch->getLoad(), 37.5);
    AM_StopWatch::measure(watch.get(), 7, 64, 48000.0);
    EXPECT_FALSE(watch->isRunning());
}

TEST(StopWatch, MeasurementsGoToTheOutermostWatch)
{
    auto outer = scriptedWatch(500000);
    AM_StopWatch inner(nullptr, "inner: watch");
    AM_StopWatch starter(nullptr, "starter: watch");
    inner.setOuterWatch(outer.get());
    starter.setOuterWatch(&inner);
    starter.setMode(AM_StopWatch::kStart);
    inner.setMode(AM_StopWatch::kStop);

    EngineData engine;
    engine.sampleRateDouble = 48000.0;
    int first = 0;
    int chunks = 4;
    starter.process(&first, &chunks, nullptr, &engine);
    inner.process(&first, &chunks, nullptr, &engine);
    EXPECT_DOUBLE_EQ(outer->getLoad(), 37.5);
    EXPECT_EQ(inner.getLoad(), 0.0);
}

// ---------------------------------------------------------------------------

TransportState transportAt(double tempo, double rate)
{
    TransportState transport;
    transport.tempo = tempo;
    transport.secondsPerSample = 1.0 / rate;
    return transport;
}

TEST(Transport, AdvancesByTempoAndSamplesWithoutMovingThePosition)
{
    TransportState transport = transportAt(120.0, 48000.0);
    transport.songPosition = 8.0;
    transport.chunksToRender = 5;
    transport.advance(64);
    EXPECT_DOUBLE_EQ(transport.positionIncrement, 1.0 / 375.0);
    EXPECT_DOUBLE_EQ(transport.nextSongPosition, 8.0 + 1.0 / 375.0);
    EXPECT_DOUBLE_EQ(transport.songPosition, 8.0);
    EXPECT_EQ(transport.subBlockChunks, 4);
    EXPECT_EQ(transport.chunksToRender, 1);
    transport.advance(64);
    EXPECT_EQ(transport.chunksToRender, 0);
    // Swing off: neutral swing fields.
    EXPECT_EQ(transport.swingGate, 1.0f);
    EXPECT_EQ(transport.gridPhase, 0.5);
    EXPECT_EQ(transport.swungPhase, 0.5);
    EXPECT_EQ(transport.effectiveTempo, 120.0);
    EXPECT_EQ(transport.lastGridStep, 8.0);
}

TEST(Transport, BarCrossing)
{
    struct Case {
        double position;
        float barStart;
        int crossed;
    };
    // 120 bpm, 24000 samples at 48 kHz: one beat per step. Bar of 4 from barStart.
    const Case cases[] = {
        {2.5, 0.0f, 0}, {3.5, 0.0f, 1}, {4.0, 0.0f, 1},
        // a bar line behind the position is replaced by one 16 beats ahead
        {9.0, 0.0f, 0}, {24.5, 4.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        TransportState transport = transportAt(120.0, 48000.0);
        transport.songPosition = c.position;
        transport.barStart = c.barStart;
        transport.barLength = 4.0f;
        transport.advance(24000);
        EXPECT_EQ(transport.barCrossed, c.crossed);
    }
}

TEST(Transport, SwingBendsThePhaseOfEachPair)
{
    struct Case {
        float amount;
        double phase;
        double swung;
    };
    // Division 4 ("1/4", one cycle per beat): pairs of two beats, so an end
    // position of 1.0 lies at phase 0.5 and 0.5 at phase 0.25.
    const Case cases[] = {
        {50.0f, 0.5, 0.375},     // k = 0.5: (0.5 * 0.5 + 0.5) * 0.5
        {100.0f, 0.5, 0.25},     // k = 1: phase squared
        {100.0f, 0.25, 0.0625},
        {1.0f, 0.25, (0.01 * 0.25 + 0.99) * 0.25}, // nearly straight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        TransportState transport = transportAt(120.0, 48000.0);
        transport.swingDivision = 4;
        transport.swingAmount = c.amount;
        transport.songPosition = 0.0;
        transport.advance(static_cast<int>(std::lround(c.phase * 2.0 * 24000.0)));
        EXPECT_NEAR(transport.gridPhase, c.phase, 1e-12);
        EXPECT_NEAR(transport.swungPhase, c.swung, 1e-12);
        EXPECT_EQ(transport.swingGate, c.swung > 0.5 ? 1.0f : 0.0f);
        EXPECT_NEAR(transport.positionIncrement, c.swung, 1e-12); // grid step 0, reference 0
        EXPECT_DOUBLE_EQ(transport.nextSongPosition, c.phase * 2.0);
    }
}

TEST(Transport, SyncAnchorStepsBackOntoTheGrid)
{
    TransportState transport = transportAt(120.0, 48000.0);
    transport.swingDivision = 4; // pairs of 2 beats
    transport.swingAmount = 100.0f;
    transport.syncFlag = 1;
    transport.syncAnchor = 7.0;
    transport.songPosition = 2.5;
    transport.advance(24000); // one beat
    // 7 steps back by 2 beats to 1; the count runs from there: 1 + 2.5 - 1 = 2.5 beats.
    EXPECT_DOUBLE_EQ(transport.syncAnchor, 1.0);
    EXPECT_NEAR(transport.gridPhase, 0.25, 1e-12);
    EXPECT_NEAR(transport.swungPhase, 0.0625, 1e-12);
    // The reference became the position, then the grid step (1) is not above it.
    EXPECT_DOUBLE_EQ(transport.lastGridStep, 2.5);
}

TEST(Transport, DivisionRatesMatchTheDivisionNamesByIndex)
{
    // Derived from the SyncDivisions names: "n/d" lasts 4n/d beats, "dot" 3/2
    // and "trip" 2/3 of that (so 7 "1/32 dot" is 16/3, 12 "1/16 trip" is 6).
    for (std::size_t i = 0; i < SyncDivisions.size(); ++i) {
        const std::string_view name = SyncDivisions[i].view();
        SCOPED_TRACE(std::string(name));
        const std::size_t slash = name.find('/');
        ASSERT_NE(slash, std::string_view::npos);
        const double numerator = std::stod(std::string(name.substr(0, slash)));
        const double denominator = std::stod(std::string(name.substr(slash + 1)));
        double beats = 4.0 * numerator / denominator;
        if (name.ends_with(" dot"))
            beats *= 1.5;
        else if (name.ends_with(" trip"))
            beats *= 2.0 / 3.0;
        EXPECT_NEAR(AM_syncDivisionRate(static_cast<int>(i)), 1.0 / beats, 1e-12);
    }
    EXPECT_EQ(AM_syncDivisionRate(-3), AM_syncDivisionRate(0));
    EXPECT_EQ(AM_syncDivisionRate(99), AM_syncDivisionRate(23));
}

} // namespace
