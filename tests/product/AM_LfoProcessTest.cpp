// AM_Lfo's process routines: the four-output routine of the product, the
// one-output shapes, the four-lane path against its scalar reference, the
// fade-in, modulation, block-rate smoothing, splitting invariance, single mode.

#include "product/AM_Lfo.h"

#include "AM_LfoTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace AM_LfoTest;

constexpr double kPi = 3.14159265358979323846;

// A rig whose LFO advances exactly 0.01 cycles per control step ("0.1s" at 4 kHz).
LfoConfig hundredStepCycle(LfoConfig config = {})
{
    config.sampleRate = 4000.0f;
    return config;
}

LfoRig& withSync(LfoRig& rig, int sync)
{
    rig.set("Sync", static_cast<float>(sync));
    return rig;
}

// Renders sub-blocks of voice 0 and collects one output row.
std::vector<float> render(LfoRig& rig, int subBlocks, int output = 0, const std::vector<int>& split = {4})
{
    std::vector<float> values;
    for (int b = 0; b < subBlocks; ++b) {
        rig.runSplit(0, split);
        values.insert(values.end(), rig.row(output), rig.row(output) + 16);
        rig.nextSubBlock();
    }
    return values;
}

TEST(LfoFourOutputs, QuarterNoteAt120BpmIsOneCyclePerBeat)
{
    LfoRig rig;
    rig.set("Sync", 4);
    const double d = 1.0 / 6000.0;
    const float r0 = rig.voice(0).random[0];
    const float r1 = rig.voice(0).random[1];
    for (int b = 1; b <= 375; ++b) { // 375 sub-blocks of 64 samples: 24000 samples, one beat
        rig.run(0);
        const double c = 16.0 * b * d;
        SCOPED_TRACE(b);
        if (c >= 1.0 - 1e-9)
            break;
        const float* tri = rig.row(0);
        const float* sqr = rig.row(1);
        const float* rnd = rig.row(2);
        const float* sine = rig.row(3);
        if (c < 0.5) {
            EXPECT_NEAR(tri[15], 4.0 * c - 1.0, 1e-6);
            EXPECT_EQ(sqr[15], -1.0f);
            EXPECT_NEAR(rnd[15], r0 + (r1 - r0) * c / 0.5, 1e-5);
        } else {
            EXPECT_NEAR(tri[15], 3.0 - 4.0 * c, 1e-6);
            EXPECT_EQ(sqr[15], 1.0f);
            EXPECT_EQ(rnd[15], r1);
        }
        EXPECT_NEAR(sine[15], std::sin(2.0 * kPi * c), 2e-3); // parabolic sine
        rig.nextSubBlock();
    }
    EXPECT_NEAR(rig.voice(0).phase, 1.0, 1e-9);
}

TEST(LfoFourOutputs, SineIsExactAtTheQuarterCycle)
{
    LfoRig rig(hundredStepCycle());
    withSync(rig, -3);
    render(rig, 1); // steps 1..16
    rig.runSplit(0, {4});
    // step 25 of the cycle: position 0.25
    EXPECT_EQ(rig.row(3)[8], 1.0f);
    EXPECT_NEAR(rig.row(0)[8], 0.0f, 1e-6);
}

TEST(LfoFourOutputs, SymmetryExtremes)
{
    struct Case {
        float symmetry;
        float square;        // the square's only value
        bool rising;         // the triangle's direction within a cycle
        std::vector<GateMessage> gates;
    };
    const Case cases[] = {
        {0.0f, 1.0f, false, {}},          // the square stays at -s0, the gate output off
        {100.0f, -1.0f, true, {{80, 0}}}, // the gate output goes on and stays on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symmetry);
        LfoRig rig(hundredStepCycle());
        withSync(rig, -3);
        rig.set("Sym", c.symmetry);
        const std::vector<float> tri = render(rig, 40, 0);
        const std::vector<float> sqr = render(rig, 40, 1);
        for (float value : sqr)
            EXPECT_EQ(value, c.square);
        for (std::size_t i = 1; i < tri.size(); ++i) {
            const bool restart = c.rising ? tri[i] < -0.9f : tri[i] > 0.9f;
            if (!restart) {
                EXPECT_EQ(tri[i] > tri[i - 1], c.rising) << i;
            }
        }
        EXPECT_EQ(rig.gates.taken(), c.gates);
    }
}

// Steps at which a new cycle starts (the square falls back to its first-part value).
std::vector<int> cycleStarts(const std::vector<float>& square)
{
    std::vector<int> starts;
    for (std::size_t i = 1; i < square.size(); ++i) {
        if (square[i] < 0.0f && square[i - 1] > 0.0f)
            starts.push_back(static_cast<int>(i) + 1); // element i holds step i + 1
    }
    return starts;
}

TEST(LfoFourOutputs, SwingSplitsTheCyclePair)
{
    struct Case {
        float swing;
        std::vector<int> starts;
    };
    const Case cases[] = {
        {0.0f, {100, 200, 300, 400, 500}},
        {100.0f, {150, 200, 350, 400, 550}}, // cycles of 1.5 and 0.5
        {50.0f, {125, 200, 325, 400, 525}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swing);
        LfoRig rig(hundredStepCycle());
        withSync(rig, -3);
        rig.set("Swing", c.swing);
        EXPECT_EQ(cycleStarts(render(rig, 36, 1)), c.starts);
    }
}

TEST(LfoFourOutputs, SwingChangesMoveTheSplitOnlyInTheFirstCycle)
{
    LfoRig rig(hundredStepCycle());
    withSync(rig, -3);
    std::vector<float> square = render(rig, 3, 1);        // steps 1..48: the first cycle
    rig.set("Swing", 100.0f);                              // the split moves to 1.5 at the next call
    for (float value : render(rig, 7, 1))                  // steps 49..160: second cycle from 150
        square.push_back(value);
    rig.set("Swing", 0.0f);                                // held at 1.5 until the pair ends at 2
    for (float value : render(rig, 15, 1))
        square.push_back(value);
    EXPECT_EQ(cycleStarts(square), (std::vector<int>{150, 200, 300, 400}));
}

// What a call leaves in the record for the next: the split latched in the
// second cycle of a pair, and the cycle position that tells a new cycle at a
// call's first step (cycles of 100.25 steps start at steps 101, 201, 301,
// each the first of a one-chunk call).
TEST(LfoFourOutputs, TheRunningStateCarriesAcrossCalls)
{
    LfoRig swung(hundredStepCycle());
    withSync(swung, -3);
    swung.set("Swing", 100.0f);          // cycles of 150 and 50 steps
    render(swung, 10, 1);                // steps 1..160: 10 into the second cycle, its split latched
    swung.set("Swing", 50.0f);           // a split of 1.25 would put step 163 in the second half
    const std::vector<float> square = render(swung, 1, 1);
    for (int step = 161; step <= 172; ++step)
        EXPECT_EQ(square[static_cast<std::size_t>(step - 161)], -1.0f) << step;

    LfoConfig config;
    config.sampleRate = 4010.0f;
    LfoRig rig(config);
    withSync(rig, -3);
    const std::vector<float> random = render(rig, 24, 2, {1, 1, 1, 1});
    for (std::size_t step = 1; step < random.size(); ++step)
        EXPECT_LT(std::fabs(random[step] - random[step - 1]), 0.05f) << "step " << step + 1;
    for (std::size_t held = 175; held < random.size(); held += 100) // each cycle holds a value of its own
        EXPECT_NE(random[held - 1], random[held - 101]) << "step " << held;
}

// Voices of one LFO at other points of their cycle pairs (one with its
// split or symmetry held, the other not) take turns call by call; each gets
// the values it gets alone.
TEST(LfoFourOutputs, VoicesTakingTurnsKeepTheirOwnSplitAndSymmetry)
{
    auto render = [](const std::vector<int>& voices) {
        LfoRig rig(hundredStepCycle());
        withSync(rig, -3);
        rig.set("Swing", 100.0f);  // cycles of 150 and 50 steps
        // At the edits voice 0 is late in the second cycle of its pair (its
        // split and symmetry held), voice 1 early in the first (neither held).
        rig.voice(1).phase = 0.1;
        std::vector<std::vector<float>> values(2);
        for (int b = 0; b < 40; ++b) {
            if (b == 12) {
                rig.set("Swing", 40.0f);
                rig.set("Sym", 30.0f);
            }
            if (b == 25)
                rig.set("Sym", 65.0f);
            for (int chunk = 0; chunk < 4; ++chunk) {
                for (int voice : voices) {
                    rig.run(voice, chunk, 1);
                    for (int output : {0, 1, 3})  // not the random output: the voices draw in turn
                        values[static_cast<std::size_t>(voice)].insert(
                            values[static_cast<std::size_t>(voice)].end(), rig.row(output) + 4 * chunk,
                            rig.row(output) + 4 * chunk + 4);
                }
            }
            rig.nextSubBlock();
        }
        return values;
    };
    const std::vector<std::vector<float>> both = render({0, 1});
    EXPECT_EQ(both[0], render({0})[0]);
    EXPECT_EQ(both[1], render({1})[1]);
    EXPECT_NE(both[0], both[1]);
}

TEST(LfoFourOutputs, SymmetryChangesWaitForTheNextCycleInTheSecondPart)
{
    LfoRig rig(hundredStepCycle());
    withSync(rig, -3);
    render(rig, 3);                 // position 0.48, first part
    rig.set("Sym", 20.0f);          // takes effect at the next call: 0.49 is past 0.2
    rig.run(0);
    EXPECT_EQ(rig.row(1)[0], 1.0f);

    LfoRig held(hundredStepCycle());
    withSync(held, -3);
    render(held, 4);                // position 0.64, second part
    held.set("Sym", 80.0f);
    const std::vector<float> square = render(held, 3, 1); // steps 65..112
    for (int step = 65; step < 100; ++step)
        EXPECT_EQ(square[static_cast<std::size_t>(step - 65)], 1.0f) << step; // still the old 50 %
    for (int step = 100; step <= 112; ++step)
        EXPECT_EQ(square[static_cast<std::size_t>(step - 65)], -1.0f) << step; // the new cycle's first 80 %
}

TEST(LfoFourOutputs, PositivePolarityMapsEveryOutput)
{
    LfoRig bipolar;
    LfoRig positive;
    for (LfoRig* rig : {&bipolar, &positive}) {
        rig->set("Sync", 0);
        rig->set("Sym", 30.0f);
    }
    positive.set("Polar", 1);
    for (int b = 0; b < 40; ++b) {
        bipolar.run(0);
        positive.run(0);
        for (int output = 0; output < 4; ++output) {
            for (int e = 0; e < 16; ++e) {
                const float expected = (bipolar.row(output)[e] + 1.0f) * 0.5f;
                ASSERT_EQ(positive.row(output)[e], expected) << output << " " << e;
            }
        }
        for (int e = 0; e < 16; ++e)
            EXPECT_TRUE(positive.row(1)[e] == 0.0f || positive.row(1)[e] == 1.0f);
        bipolar.nextSubBlock();
        positive.nextSubBlock();
    }
}

TEST(LfoFade, ProductFadeReachesFullLevelAfterAQuarterOfItsTimeAtAnyCallSize)
{
    // Delay 100 with the product's scale 2.5 and squared curve: Tf = 4 * 2.5^3 = 62.5 s,
    // full level after Tf / 4 = 15.6 s (15.67 s with the float steps).
    // Regression: the per-step increment scaled with the call size, so 16-sample
    // calls took the full 62.5 s and 64-sample calls 15.6 s.
    const std::vector<std::vector<int>> splits = {{4}, {1, 1, 1, 1}, {2, 1, 1}};
    const int beforeFull = 11700; // sub-blocks of 64 samples: 15.60 s
    const int full = 11800;       // 15.73 s
    std::vector<std::vector<float>> levels;
    for (const std::vector<int>& split : splits) {
        SCOPED_TRACE(split.size());
        LfoRig rig;
        rig.set("Dly", 100.0f);
        std::vector<float> trace;
        for (int b = 1; b <= full; ++b) {
            rig.runSplit(0, split);
            if (b % 100 == 0)
                trace.push_back(rig.voice(0).fadeLevel);
            if (b == 2930) { // a quarter of the way: 0.25 linear, 0.0625 after the squared curve
                EXPECT_NEAR(rig.row(0)[15], rig.voice(0).outputs[0] * 0.0625f, 2e-3);
            }
            if (b == beforeFull) {
                EXPECT_LT(rig.voice(0).fadeLevel, 1.0f);
            }
            rig.nextSubBlock();
        }
        EXPECT_EQ(rig.voice(0).fadeLevel, 1.0f);
        levels.push_back(trace);
    }
    EXPECT_EQ(levels[1], levels[0]);
    EXPECT_EQ(levels[2], levels[0]);
}

TEST(LfoFade, CurveDelayAndImmediateLevel)
{
    // Delay 0: the fade takes one sample, full level after the first step.
    LfoRig immediate;
    immediate.run(0, 0, 1);
    EXPECT_EQ(immediate.voice(0).fadeLevel, 1.0f);
    EXPECT_EQ(immediate.row(0)[3], immediate.voice(0).outputs[0]);

    // The squared curve: each value times the fade level squared.
    LfoRig squared;
    squared.set("Dly", 50.0f);
    for (int b = 0; b < 200; ++b) {
        squared.run(0);
        squared.nextSubBlock();
    }
    const float fade = squared.voice(0).fadeLevel;
    EXPECT_GT(fade, 0.0f);
    EXPECT_LT(fade, 1.0f);
    EXPECT_EQ(squared.row(0)[15], squared.voice(0).outputs[0] * (fade * fade));

    // With a wait (delayTimeScale 0.05 s at Delay 100: 150 chunks) the level stays 0, then rises.
    LfoConfig waiting;
    waiting.delayTimeScale = 0.05f;
    LfoRig delayed(waiting);
    delayed.set("Dly", 100.0f);
    for (int chunk = 0; chunk < 149; ++chunk) {
        delayed.run(0, chunk % 4, 1);
        if (chunk % 4 == 3)
            delayed.nextSubBlock();
    }
    EXPECT_EQ(delayed.voice(0).fadeLevel, 0.0f);
    delayed.run(0, 149 % 4, 1);
    EXPECT_GT(delayed.voice(0).fadeLevel, 0.0f);

    // Depth modulation: row 1 at 0.5 with depth 100 halves the level.
    LfoRig depth;
    depth.set("DMS1", LfoRig::kModRow);
    depth.set("DMD1", 100.0f);
    std::fill_n(depth.engine.row(LfoRig::kModRow), 16, 0.5f);
    depth.run(0);
    EXPECT_EQ(depth.row(0)[15], depth.voice(0).outputs[0] * 0.5f);
}

TEST(LfoSplitting, OutputsDoNotDependOnTheCallSizes)
{
    // A call within one part of a cycle takes the four outputs four steps at
    // a time, a call with a wrap or a new cycle step by step: the splits mix
    // the two differently, so every lane of the first must match the second.
    struct Routine {
        const char* name;
        bool fourOutputs;
        int processMode;
        int waveform;
        float symmetry = 30.0f;
        float polarity = 0.0f;
        bool squareStartsHigh = false;
    };
    const Routine routines[] = {
        {"four outputs", true, 1, 0},
        {"four outputs, positive, square high", true, 1, 0, 70.0f, 1.0f, true},
        {"four outputs, only falling", true, 1, 0, 0.0f},
        {"four outputs, only rising", true, 1, 0, 100.0f, 1.0f},
        {"per step, triangle", false, 1, 1},
        {"per step, rand glide", false, 1, 7},
    };
    const std::vector<std::vector<int>> splits = {{1, 1, 1, 1}, {1, 3}, {3, 1}, {2, 2}, {1, 2, 1}};
    for (const Routine& routine : routines) {
        auto renderWith = [&](const std::vector<int>& split) {
            LfoConfig config;
            config.fourOutputs = routine.fourOutputs;
            config.processMode = routine.processMode;
            config.delayTimeScale = 0.2f; // Delay 10: a wait of 60 chunks, then a fade of 0.0625 s
            config.squareStartsHigh = routine.squareStartsHigh;
            LfoRig rig(config);
            rig.set("Polar", routine.polarity);
            rig.set("Sync", 2);
            rig.set("Rate", 1.5f);
            rig.set("Dly", 10.0f);
            rig.set("Phse", 20.0f);
            rig.set("Swing", 40.0f);
            if (routine.fourOutputs)
                rig.set("Sym", routine.symmetry);
            else
                rig.set("Wave", static_cast<float>(routine.waveform));
            std::vector<float> all;
            for (int b = 0; b < 300; ++b) {
                if (b == 120)
                    rig.gate(0); // a restart between two sub-blocks
                rig.runSplit(0, split);
                for (int output = 0; output < (routine.fourOutputs ? 4 : 1); ++output)
                    all.insert(all.end(), rig.row(output), rig.row(output) + 16);
                rig.nextSubBlock();
            }
            return all;
        };
        const std::vector<float> whole = renderWith({4});
        for (const std::vector<int>& split : splits) {
            SCOPED_TRACE(std::string(routine.name) + " split of " + std::to_string(split.size()));
            const std::vector<float> parts = renderWith(split);
            ASSERT_EQ(parts.size(), whole.size());
            EXPECT_EQ(std::memcmp(parts.data(), whole.data(), whole.size() * sizeof(float)), 0);
        }
    }
}

TEST(LfoModulation, FrequencyModulationAndTheIncrementLimit)
{
    LfoRig plain;
    plain.set("Sync", 4);
    plain.run(0);
    const double d = plain.voice(0).phase / 16.0;
    EXPECT_DOUBLE_EQ(d, 1.0 / 6000.0);

    struct Case {
        const char* what;
        float row;
        float depth;
        float rate;
        int sync;
        double expected;  // phase after one sub-block
    };
    const Case cases[] = {
        {"FM one octave up", 1.0f, 1.0f, 0.0f, 4, 16.0 * static_cast<double>(2.0000002f) / 6000.0},
        {"FM and Rate add", -1.0f, 2.0f, 2.0f, 4, 16.0 / 6000.0},
        {"the limit holds whatever FM gives", 100.0f, 5.0f, 5.0f, 4, 1.6},
        {"a row beyond the octave range", 1e30f, 5.0f, 0.0f, 4, 1.6},
        {"far down is still", -1e30f, 5.0f, 0.0f, 4, 16.0 * std::ldexp(1.0 / 6000.0, -64)},
        {"a NaN row counts as 0", std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f, 4, 16.0 / 6000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LfoRig rig;
        rig.set("Sync", static_cast<float>(c.sync));
        rig.set("FMS1", LfoRig::kModRow);
        rig.set("FMD1", c.depth);
        rig.set("Rate", c.rate);
        std::fill_n(rig.engine.row(LfoRig::kModRow), 16, c.row);
        rig.run(0);
        EXPECT_NEAR(rig.voice(0).phase, c.expected, 1e-12);
    }
}

// The increment a voice's call takes follows each of its inputs edited
// between calls of one LFO, whichever voice rendered before.
TEST(LfoModulation, EachCallTakesTheIncrementOfItsInputs)
{
    LfoRig rig;
    rig.set("Sync", 4);
    rig.set("FMS1", LfoRig::kModRow);
    rig.set("FMD1", 1.0f);
    EngineData& engine = rig.engine.data;
    struct Edit {
        const char* what;
        void (*apply)(LfoRig&);
    };
    const Edit edits[] = {
        {"nothing", [](LfoRig&) {}},
        {"Rate", [](LfoRig& r) { r.set("Rate", 1.5f); }},
        {"Sync", [](LfoRig& r) { r.set("Sync", 6); }},
        {"the FM row", [](LfoRig& r) { std::fill_n(r.engine.row(LfoRig::kModRow), 16, -0.25f); }},
        {"the tempo", [](LfoRig& r) { r.engine.data.tempo = 97.0; }},
        {"the sample period", [](LfoRig& r) { r.engine.data.secondsPerSample = 1.0 / 44100.0; }},
        {"Sync to seconds", [](LfoRig& r) { r.set("Sync", -2); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        edit.apply(rig);
        const AM_LfoGlobalRecord& g = rig.global();
        const float exponent = rig.engine.row(LfoRig::kModRow)[15] * g.freqModDepth + g.rate;
        const double d = AM_Lfo::cycleIncrement(g.sync, exponent, engine.secondsPerSample, engine.tempo);
        for (const int voice : {0, 1}) {
            double expected = rig.voice(voice).phase;
            for (int step = 0; step < 16; ++step)
                expected += d;
            rig.run(voice);
            EXPECT_EQ(rig.voice(voice).phase, expected) << "voice " << voice;
        }
        rig.nextSubBlock();
    }
}

TEST(LfoPerStep, WaveformsAtPositions)
{
    struct Case {
        int wave;
        double position;
        float expected;
    };
    const Case cases[] = {
        {0, 0.25, 1.0f},   {0, 0.125, 0.70710678f}, {0, 0.75, -1.0f}, {1, 0.0, -1.0f}, {1, 0.25, 0.0f},
        {1, 0.5, 1.0f},    {1, 0.75, 0.0f},         {2, 0.25, -0.5f}, {2, 0.75, 0.5f}, {3, 0.25, 0.5f},
        {4, 0.25, 1.0f},   {4, 0.75, -1.0f},        {5, 0.25, -1.0f}, {5, 0.75, 1.0f},
    };
    for (int polarity : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.wave) + " at " + std::to_string(c.position) + " polarity " +
                         std::to_string(polarity));
            LfoConfig config;
            config.fourOutputs = false;
            LfoRig rig(config);
            rig.set("Sync", -1);  // 0.1 cycles per second, Rate -5: the position barely moves
            rig.set("Rate", -5.0f);
            rig.set("Wave", static_cast<float>(c.wave));
            rig.set("Polar", static_cast<float>(polarity));
            rig.voice(0).phase = c.position;
            rig.run(0, 0, 1);
            const float expected = polarity == 1 ? (c.expected + 1.0f) * 0.5f : c.expected;
            EXPECT_NEAR(rig.row(0)[0], expected, 1e-5);
            EXPECT_EQ(rig.lfo->getMeterValue(), rig.row(0)[3]);
        }
    }
}

TEST(LfoPerStep, RandomShapesStepEveryHalfCycle)
{
    LfoConfig config;
    config.fourOutputs = false;
    for (int wave : {6, 7}) {
        SCOPED_TRACE(wave);
        LfoRig rig(config);
        rig.set("Sync", -1);
        rig.set("Rate", -5.0f);
        rig.set("Wave", static_cast<float>(wave));
        AM_LfoVoiceRecord& v = rig.voice(0);
        v.random[0] = -0.5f;
        v.random[1] = 0.25f;
        v.randomHalf = 0;
        v.phase = 0.25;
        rig.run(0, 0, 1);
        EXPECT_NEAR(rig.row(0)[0], wave == 6 ? -0.5f : -0.5f + 0.75f * 0.5f, 1e-5); // first half: no draw
        EXPECT_EQ(v.random[1], 0.25f);
        v.phase = 0.75;
        rig.run(0, 0, 1);
        EXPECT_EQ(v.randomHalf, 1);
        EXPECT_EQ(v.random[0], 0.25f); // the next value moved up, a new one was drawn
        EXPECT_NE(v.random[1], 0.25f);
        const float glide = 0.25f + (v.random[1] - 0.25f) * 2.0f * 0.25f;
        EXPECT_NEAR(rig.row(0)[0], wave == 6 ? 0.25f : glide, 1e-5);
    }
}

TEST(LfoFourStep, LanesMatchTheScalarReference)
{
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int wave = 0; wave <= 5; ++wave) {
        for (bool positive : {false, true}) {
            for (int trial = 0; trial < 200; ++trial) {
                const float start = 3.0f * next();
                const float increment = trial == 0 ? 0.0f : 0.1f * next();
                const int groups = 1 + trial % 4;
                float lanes[16] = {};
                float scalar[16] = {};
                AM_Lfo::fourStepValues(start, increment, groups, wave, positive, lanes);
                AM_Lfo::fourStepValuesScalar(start, increment, groups, wave, positive, scalar);
                ASSERT_EQ(std::memcmp(lanes, scalar, sizeof lanes), 0)
                    << "wave " << wave << " start " << start << " increment " << increment;
            }
        }
    }
}

TEST(LfoFourStep, FollowsThePerStepRoutine)
{
    for (int wave = 0; wave <= 7; ++wave) {
        SCOPED_TRACE(wave);
        std::vector<float> rows[2];
        for (int mode : {1, 2}) {
            LfoConfig config;
            config.fourOutputs = false;
            config.processMode = mode;
            LfoRig rig(config);
            rig.set("Sync", 4);
            rig.set("Wave", static_cast<float>(wave));
            rig.set("Phse", 10.0f);
            rig.voice(0).phase = 0.2;
            rows[mode - 1] = render(rig, 20);
            EXPECT_EQ(rig.lfo->getMeterValue(), rows[mode - 1].back());
        }
        // The parabolic sine is within 0.2 % of the sine; the other shapes agree to float precision.
        const float tolerance = wave == 0 ? 2e-3f : 1e-5f;
        for (std::size_t i = 0; i < rows[0].size(); ++i)
            ASSERT_NEAR(rows[1][i], rows[0][i], tolerance) << i;
    }
}

TEST(LfoBlockRate, RampAndSmootherFollowTheShape)
{
    LfoConfig config;
    config.fourOutputs = false;
    config.processMode = 0;
    LfoRig rig(config);
    rig.set("Sync", -1);
    rig.set("Rate", -5.0f);
    rig.set("Wave", 4); // square: +1 in the first half
    rig.run(0);
    const float c = static_cast<float>(2.0 * std::sin(251.32741928100586 / 48000.0));
    EXPECT_EQ(rig.lfo->getSmoothingCoefficient(), c);
    EXPECT_GT(rig.row(0)[15], 0.0f);
    EXPECT_LT(rig.row(0)[15], 0.05f); // smoothed at about 20 Hz
    EXPECT_EQ(rig.voice(0).previousValue, 1.0f);
    for (int e = 1; e < 16; ++e)
        EXPECT_GE(rig.row(0)[e], rig.row(0)[e - 1]);
    for (int b = 0; b < 300; ++b) {
        rig.nextSubBlock();
        rig.run(0);
    }
    EXPECT_NEAR(rig.row(0)[15], 1.0f, 1e-3);
    EXPECT_EQ(rig.lfo->getMeterValue(), rig.row(0)[15]);

    // The coefficient is computed once.
    rig.engine.setSampleRate(96000.0f);
    rig.run(0);
    EXPECT_EQ(rig.lfo->getSmoothingCoefficient(), c);
}

TEST(LfoBlockRate, GateOnWhenThePhaseWraps)
{
    LfoConfig config;
    config.fourOutputs = false;
    config.processMode = 0;
    LfoRig rig(config);
    rig.set("Sync", 0); // 1/64 at 120 BPM: 32 Hz, 0.0427 cycles per call
    int rises = 0;
    for (int b = 0; b < 200; ++b) {
        rig.run(3);
        for (const GateMessage& m : rig.gates.taken()) {
            EXPECT_EQ(m, (GateMessage{80, 3}));
            ++rises;
        }
        rig.nextSubBlock();
    }
    EXPECT_EQ(rises, 8); // 200 calls: 8.53 cycles
}

TEST(LfoRows, CallsWriteOnlyTheirElements)
{
    struct Case {
        const char* name;
        bool fourOutputs;
        int processMode;
    };
    const Case cases[] = {
        {"four outputs", true, 1}, {"per step", false, 1}, {"four step", false, 2}, {"block rate", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LfoConfig config;
        config.fourOutputs = c.fourOutputs;
        config.processMode = c.processMode;
        LfoRig rig(config);
        const float untouched = std::numeric_limits<float>::quiet_NaN();
        for (int row = 0; row < TestEngine::kRows; ++row)
            std::fill_n(rig.engine.row(row), 16, untouched);
        std::fill_n(rig.engine.row(0), 16, 0.0f);
        rig.run(0, 1, 2);
        const int written = c.fourOutputs ? 4 : 1;
        for (int output = 0; output < 4; ++output) {
            for (int e = 0; e < 16; ++e) {
                const bool inCall = output < written && e >= 4 && e < 12;
                EXPECT_EQ(std::isnan(rig.row(output)[e]), !inCall) << output << " " << e;
            }
        }
    }
}

TEST(LfoRows, InvalidCallsAndRowsWriteNothing)
{
    LfoRig rig;
    std::fill_n(rig.row(0), 16, 7.0f);
    struct Call {
        int start;
        int count;
    };
    for (Call call : {Call{0, 0}, Call{3, 2}, Call{-1, 1}, Call{4, 1}})
        rig.run(0, call.start, call.count);
    rig.global().outputRow = TestEngine::kRows - 3; // four rows would pass the bus
    rig.run(0);
    for (int e = 0; e < 16; ++e)
        EXPECT_EQ(rig.row(0)[e], 7.0f);
    EXPECT_EQ(rig.voice(0).age, 0u);
}

TEST(LfoRealTime, RenderingAndGatesAllocateNothing)
{
    LfoRig rig;
    rig.set("Dly", 20.0f);
    rig.set("Trig", 2);
    AllocationGuard guard;
    for (int b = 0; b < 50; ++b) {
        if (b % 10 == 0) {
            rig.lfo->handleMessage(nullptr, 82, 0, nullptr);
            rig.gate(b % 8);
        }
        for (int v = 0; v < 4; ++v) {
            rig.run(v, 0, 1);
            rig.run(v, 1, 3);
        }
        rig.nextSubBlock();
    }
    EXPECT_EQ(guard.allocations(), 0);
}

TEST(LfoBarRestart, BasicSetCountsBars)
{
    struct Case {
        int bars;
        std::vector<bool> restarts;  // per crossing
    };
    const Case cases[] = {{1, {true, true, true}}, {2, {false, true, false}}, {0, {false, false, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bars);
        LfoConfig config;
        config.extended = false;
        config.fourOutputs = false;
        LfoRig rig(config);
        rig.set("Sync", 4);
        rig.set("Trig", static_cast<float>(c.bars));
        for (bool restart : c.restarts) {
            rig.run(0);
            rig.nextSubBlock();
            const double before = rig.voice(0).phase;
            rig.engine.data.barCrossed = 1;
            rig.run(0);
            rig.engine.data.barCrossed = 0;
            EXPECT_NEAR(rig.voice(0).phase, restart ? 16.0 / 6000.0 : before + 16.0 / 6000.0, 1e-12);
            rig.nextSubBlock();
        }
    }
}

TEST(LfoSingleMode, VoicesInOneSubBlockShareTheRows)
{
    LfoRig rig;
    rig.set("Trig", 2);
    rig.set("Sync", 0);
    rig.lfo->handleMessage(nullptr, 82, 0, nullptr);
    rig.gate(2);
    EXPECT_EQ(rig.lfo->getPendingRestartVoice(), 2);
    rig.voice(0).phase = 0.7;

    rig.run(2); // restarts and computes the shared LFO
    EXPECT_EQ(rig.lfo->getPendingRestartVoice(), -1);
    EXPECT_NEAR(rig.voice(0).phase, 16.0 * 16.0 / 6000.0, 1e-12);
    float computed[4][16];
    for (int output = 0; output < 4; ++output) {
        std::memcpy(computed[output], rig.row(output), sizeof computed[output]);
        std::fill_n(rig.row(output), 16, -9.0f);
    }
    const double phase = rig.voice(0).phase;
    rig.run(5); // the same sub-block: a copy
    for (int output = 0; output < 4; ++output)
        EXPECT_EQ(std::memcmp(rig.row(output), computed[output], sizeof computed[output]), 0) << output;
    EXPECT_EQ(rig.voice(0).phase, phase);
    EXPECT_EQ(rig.voice(5).phase, 0.0); // voice 5's own record is not used

    // Split calls: each part is computed once and copied to the others.
    rig.nextSubBlock();
    rig.run(5, 0, 2);
    rig.run(2, 0, 2);
    rig.run(2, 2, 2);
    rig.run(5, 2, 2);
    EXPECT_NEAR(rig.voice(0).phase, 2.0 * 16.0 * 16.0 / 6000.0, 1e-12);
}

} // namespace

namespace {

using namespace AM_LfoTest;

// The rows that hold every chunk's values before a run: all but the LFO's own.
constexpr uint64_t kStandingRows = ~(uint64_t{0xf} << LfoRig::kFirstRow);

enum class Road { kChunkByChunk, kAsAnswered, kAlwaysWhole };

struct TaggedGate {
    GateMessage message;
    int chunk;  // the last chunk of the call that sent it: a later member hears it from the next
    bool operator==(const TaggedGate&) const = default;
};
void PrintTo(const TaggedGate& gate, std::ostream* out)
{
    *out << "{" << gate.message.type << ", " << gate.message.voice << " after chunk " << gate.chunk << "}";
}

struct RunTrace {
    std::vector<float> rows;  // the four rows of every sub-block
    std::vector<AM_LfoVoiceRecord> records;
    std::vector<TaggedGate> gates;
    std::vector<float> meters;
    int whole = 0;  // runs of several chunks taken in one call
    int split = 0;  // runs of several chunks taken chunk by chunk
};

struct LfoRunCase {
    const char* name;
    LfoConfig config;
    std::vector<std::pair<const char*, float>> settings;
    // Before sub-block b: gate events, the modulation row's values, bar crossings.
    void (*before)(LfoRig&, int b) = nullptr;
    uint64_t standing = kStandingRows;
    bool differsWhole = false;  // taking every run whole changes what the LFO gives
};

// The runs of a sub-block (first chunk, count), a different split each sub-block.
const std::vector<std::pair<int, int>> kRunPlans[] = {
    {{0, 4}}, {{0, 1}, {1, 3}}, {{0, 2}, {2, 2}}, {{0, 3}, {3, 1}}, {{0, 1}, {1, 2}, {3, 1}}};

RunTrace renderRuns(const LfoRunCase& c, Road road, int subBlocks = 150)
{
    LfoConfig config = c.config;
    config.sampleRate = 4000.0f;
    LfoRig rig(config);
    for (const auto& [name, value] : c.settings)
        rig.set(name, value);
    RunTrace trace;
    CircuitChainEntry entry;
    entry.member = rig.lfo;
    entry.voiceData = rig.lfo->voiceRecord(0);
    entry.globalData = rig.lfo->getGlobalData();
    entry.voiceIndex = 0;
    auto tag = [&](int chunk) {
        for (const GateMessage& message : rig.gates.taken())
            trace.gates.push_back({message, chunk});
    };
    for (int b = 0; b < subBlocks; ++b) {
        if (c.before != nullptr)
            c.before(rig, b);
        tag(-1);
        for (const auto& [start, count] : kRunPlans[b % std::size(kRunPlans)]) {
            bool whole = road == Road::kAlwaysWhole;
            if (road == Road::kAsAnswered)
                whole = rig.lfo->takesRunNow(entry, rig.engine.data, count, c.standing, start);
            if (count > 1)
                ++(whole ? trace.whole : trace.split);
            if (whole) {
                rig.run(0, start, count);
                tag(start + count - 1);
                continue;
            }
            for (int chunk = start; chunk < start + count; ++chunk) {
                rig.run(0, chunk, 1);
                tag(chunk);
            }
        }
        for (int output = 0; output < 4; ++output)
            trace.rows.insert(trace.rows.end(), rig.row(output), rig.row(output) + 16);
        trace.records.push_back(rig.voice(0));
        trace.meters.push_back(rig.lfo->getMeterValue());
        rig.nextSubBlock();
    }
    return trace;
}

bool sameBits(const RunTrace& a, const RunTrace& b)
{
    const auto bytes = [](const auto& x, const auto& y) {
        return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0;
    };
    return bytes(a.rows, b.rows) && bytes(a.records, b.records) && bytes(a.meters, b.meters) && a.gates == b.gates;
}

void gateAt(LfoRig& rig, int b, std::initializer_list<int> blocks)
{
    if (std::find(blocks.begin(), blocks.end(), b) != blocks.end())
        rig.gate(0);
}

// The modulation row's 16 values: one per chunk, the same in every chunk or
// moving from chunk to chunk.
void fillModRow(LfoRig& rig, int b, bool moving)
{
    float* row = rig.engine.row(LfoRig::kModRow);
    for (int i = 0; i < 16; ++i)
        row[i] = moving ? 0.05f * static_cast<float>((b * 4 + i / 4) % 9) : 0.5f;
}

} // namespace

// A run the LFO takes in one call where it answers yes (chunk by chunk where
// no) gives bit for bit what every run chunk by chunk gives: the four shapes,
// the voice record, the meter and the gate messages with the chunk after
// which they come. Where a case says so, taking every run whole does not.
TEST(LfoRuns, ARunTakenInOneCallIsItsChunksOneCallEach)
{
    LfoConfig product;
    product.delayTimeScale = 0.2f;
    LfoConfig freeRunning = product;
    freeRunning.freeGateRestart = true;
    LfoConfig basic = product;
    basic.extended = false;
    LfoConfig high = product;
    high.squareStartsHigh = true;
    const LfoRunCase cases[] = {
        {"free running, the gate output changing inside runs", freeRunning, {{"Sync", -3}, {"Trig", 0}},
         [](LfoRig& r, int b) { gateAt(r, b, {5, 40}); }, kStandingRows, true},
        {"key sync: a restart at each gate", product, {{"Sync", -3}, {"Trig", 1}, {"Dly", 10}},
         [](LfoRig& r, int b) { gateAt(r, b, {3, 31, 32, 90}); }},
        {"tempo sync, the phase following the song", product, {{"Sync", 4}, {"Trig", 0}, {"Phse", 30}},
         [](LfoRig& r, int b) { gateAt(r, b, {0, 17, 64}); }},
        {"random restart phases", product, {{"Sync", -3}, {"Trig", 3}},
         [](LfoRig& r, int b) { gateAt(r, b, {2, 50, 51, 100}); }},
        {"one shared LFO", product, {{"Sync", -3}, {"Trig", 2}},
         [](LfoRig& r, int b) {
             if (b == 4 || b == 70)
                 r.lfo->handleMessage(nullptr, 82, 0, nullptr);
             gateAt(r, b, {4, 20, 70});
         }},
        {"basic set, a bar restart in some sub-blocks", basic, {{"Sync", -3}, {"Trig", 1}},
         [](LfoRig& r, int b) { r.engine.data.barCrossed = b % 7 == 3 ? 1 : 0; }, kStandingRows, true},
        {"basic set, no bar crossed", basic, {{"Sync", 2}, {"Trig", 1}}},
        {"swing, phase offset, symmetry 30, positive, square high", high,
         {{"Sync", -3}, {"Swing", 40}, {"Phse", 20}, {"Sym", 30}, {"Polar", 1}, {"Trig", 1}},
         [](LfoRig& r, int b) { gateAt(r, b, {9}); }},
        {"symmetry 0: the gate stays off", product, {{"Sync", -3}, {"Sym", 0}}},
        {"symmetry 100: the gate stays on", product, {{"Sync", -3}, {"Sym", 100}, {"Trig", 1}},
         [](LfoRig& r, int b) { gateAt(r, b, {1}); }},
        {"frequency modulation standing", product, {{"Sync", -3}, {"FMS1", 1}, {"FMD1", 1.5f}},
         [](LfoRig& r, int b) { fillModRow(r, b, false); }},
        {"frequency modulation moving between chunks in some sub-blocks", product,
         {{"Sync", -3}, {"FMS1", 1}, {"FMD1", 1.5f}},
         [](LfoRig& r, int b) { fillModRow(r, b, b % 3 == 0); }, kStandingRows, true},
        {"depth modulation moving between chunks in some sub-blocks", product,
         {{"Sync", -2}, {"DMS1", 1}, {"DMD1", 60}},
         [](LfoRig& r, int b) { fillModRow(r, b, b % 3 == 0); }, kStandingRows, true},
    };
    for (const LfoRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunTrace chunks = renderRuns(c, Road::kChunkByChunk);
        const RunTrace answered = renderRuns(c, Road::kAsAnswered);
        EXPECT_TRUE(sameBits(chunks, answered));
        EXPECT_EQ(chunks.gates, answered.gates);
        EXPECT_GT(answered.whole, 0) << "no run taken in one call";
        if (c.differsWhole) {
            EXPECT_GT(answered.split, 0);
            EXPECT_FALSE(sameBits(chunks, renderRuns(c, Road::kAlwaysWhole)));
        }
    }
}

// takesRunNow keeps the steps it walks for the call that takes the run; a
// call whose inputs moved after the question walks its own. Each case moves
// one input between the question and the call and must give what a twin LFO
// never asked gives (a kept walk taken for it would give the old positions,
// or the plain way where a new cycle starts).
TEST(LfoRuns, KeptStepsServeOnlyTheInputsTheyWereWalkedFrom)
{
    struct Case {
        const char* name;
        void (*move)(LfoRig&);
        int count = 4;
    };
    const Case cases[] = {
        {"nothing moved", [](LfoRig&) {}},
        {"the phase", [](LfoRig& r) { r.voice(0).phase += 0.001; }},
        {"the last position: a new cycle starts", [](LfoRig& r) { r.voice(0).previousPosition = 0.999; }},
        {"the latched split", [](LfoRig& r) { r.voice(0).swingSplit = 1.3; }},
        {"the phase offset", [](LfoRig& r) { r.set("Phse", 10.0f); }},
        {"the swing", [](LfoRig& r) { r.set("Swing", 20.0f); }},
        {"the rate", [](LfoRig& r) { r.set("Rate", 1.0f); }},
        {"the run's length", [](LfoRig&) {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LfoRig asked(hundredStepCycle());
        LfoRig fresh(hundredStepCycle());
        for (LfoRig* rig : {&asked, &fresh}) {
            rig->set("Sync", -3);
            rig->set("Swing", 40.0f);
            rig->run(0);
            rig->nextSubBlock();
        }
        CircuitChainEntry entry;
        entry.member = asked.lfo;
        entry.voiceData = asked.lfo->voiceRecord(0);
        entry.globalData = asked.lfo->getGlobalData();
        ASSERT_TRUE(asked.lfo->takesRunNow(entry, asked.engine.data, 4, kStandingRows, 0));
        for (LfoRig* rig : {&asked, &fresh}) {
            c.move(*rig);
            rig->run(0, 0, c.count);
        }
        for (int output = 0; output < 4; ++output)
            EXPECT_EQ(std::memcmp(asked.row(output), fresh.row(output), sizeof(float) * 16), 0) << output;
        EXPECT_EQ(std::memcmp(&asked.voice(0), &fresh.voice(0), sizeof(AM_LfoVoiceRecord)), 0);
    }
}

// The answers that only what the rig cannot show decides: a row that does
// not stand, the draws at the phase pair's end (other LFOs of the voice draw
// between its chunks), the shared LFO computed ahead by another voice or
// restarting, the one-output layouts.
TEST(LfoRuns, AnswersNoWhereARunCouldDiffer)
{
    LfoRig rig;
    rig.set("Sync", -3);
    rig.set("FMS1", LfoRig::kModRow);
    rig.set("FMD1", 1.0f);
    CircuitChainEntry entry;
    entry.member = rig.lfo;
    entry.voiceData = rig.lfo->voiceRecord(0);
    entry.globalData = rig.lfo->getGlobalData();
    const EngineData& engine = rig.engine.data;
    const auto answer = [&](int count, uint64_t standing = kStandingRows, int start = 0) {
        return rig.lfo->takesRunNow(entry, engine, count, standing, start);
    };
    rig.run(0);
    const double step = rig.voice(0).phase / 16.0;
    rig.nextSubBlock();
    EXPECT_TRUE(answer(4));
    EXPECT_FALSE(answer(4, kStandingRows & ~(uint64_t{1} << LfoRig::kModRow))) << "the FM row";
    EXPECT_FALSE(answer(4, ~uint64_t{0}, 1)) << "past the sub-block";
    rig.set("FMS1", 0.0f);
    rig.set("DMS1", LfoRig::kModRow);
    rig.set("DMD1", 50.0f);
    EXPECT_FALSE(answer(4, kStandingRows & ~(uint64_t{1} << LfoRig::kModRow))) << "the depth row";
    rig.set("DMS1", 0.0f);

    // The phase pair ends (and draws) at the run's last step, not before it;
    // at symmetry 0 the gate output stays off through the new cycle.
    ASSERT_GT(step, 0.0);
    rig.set("Sym", 0.0f);
    rig.voice(0).phase = 2.0 - 15.5 * step;
    rig.voice(0).previousPosition = 0.0;
    rig.voice(0).gateState = 0;
    rig.voice(0).symmetryLatch = -1.0f;
    EXPECT_FALSE(answer(4));
    EXPECT_TRUE(answer(3));

    // The shared LFO: a restart due for this voice, rows another voice computed.
    LfoRig shared;
    shared.set("Sync", -3);
    shared.set("Trig", 2);
    shared.lfo->handleMessage(nullptr, 82, 0, nullptr);
    shared.gate(0);
    CircuitChainEntry second = entry;
    second.member = shared.lfo;
    second.voiceData = shared.lfo->voiceRecord(0);
    second.globalData = shared.lfo->getGlobalData();
    EXPECT_FALSE(shared.lfo->takesRunNow(second, shared.engine.data, 4, kStandingRows, 0)) << "restart due";
    shared.run(0);
    shared.nextSubBlock();
    shared.run(3, 0, 2);
    EXPECT_FALSE(shared.lfo->takesRunNow(second, shared.engine.data, 4, kStandingRows, 0)) << "computed ahead";
    EXPECT_TRUE(shared.lfo->takesRunNow(second, shared.engine.data, 2, kStandingRows, 2));

    for (const bool extended : {true, false}) {
        LfoConfig one;
        one.fourOutputs = false;
        one.extended = extended;
        LfoRig single(one);
        CircuitChainEntry third = entry;
        third.member = single.lfo;
        third.voiceData = single.lfo->voiceRecord(0);
        third.globalData = single.lfo->getGlobalData();
        EXPECT_FALSE(single.lfo->takesRunNow(third, single.engine.data, 2, kStandingRows, 0));
    }
}
