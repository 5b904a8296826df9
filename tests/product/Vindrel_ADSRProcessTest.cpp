// Vindrel_ADSR's process routine: stage times, sustain shapes, velocity and
// level scaling, rate sources, loop mode, the shared single-mode envelope and
// the trigger edges of module mode.

#include "product/Vindrel_ADSR.h"

#include "Vindrel_ADSRTestRig.h"
#include "AudioModulesFrame/AM_StorageWrites.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "AudioModulesFrame/AM_SimpleVoiceMixer.h"
#include "AudioModulesFrame/AM_VoiceCircuit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace VindrelADSRTest;

constexpr int kLoopTrigger = 1;
constexpr int kLfoTrigger = 2;

const std::array<FixedString32, 2>& singleNames()
{
    static const std::array<FixedString32, 2> names{makeFixedString32("Gate"), makeFixedString32("Single")};
    return names;
}

RigConfig singleConfig()
{
    RigConfig config;
    config.triggerNames = singleNames().data();
    config.triggerCount = 2;
    return config;
}

void fillRow(EnvelopeRig& rig, int row, float value)
{
    std::fill_n(rig.engine.row(row), 16, value);
}

// The stage times of the envelope's settings, counted in control values, at three rates.
TEST(ADSRTiming, StageTimes)
{
    struct Case {
        const char* name;
        float attack, decay, sustain;
        bool releaseFirst;   // gate off after the first sub-block
        float threshold;     // the stage ends at the first value at (reaching) or below (falling) it
        bool rising;
        double seconds;
    };
    const Case cases[] = {
        {"attack 100", 100, 50, 100, false, 1.0f - 1e-6f, true, 8.85},
        {"attack 50", 50, 50, 100, false, 1.0f - 1e-6f, true, 1.106},
        {"decay to 0", 0, 50, 0, false, 0.0f, false, 2.51},
        {"decay to 50", 0, 50, 50, false, 0.5f, false, 2.13},
        {"release 20", 1, 50, 100, true, 0.0f, false, 0.160},
    };
    // The coefficient is stored as a float: near 1 its step of 6e-8 moves the
    // slowest times by up to 0.3 percent.
    constexpr double kTolerance = 0.004;
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rate));
            RigConfig config;
            config.sampleRate = rate;
            EnvelopeRig rig(config);
            rig.set("Atk", c.attack);
            rig.set("Dec", c.decay);
            rig.set("Sus", c.sustain);
            rig.gate(0);
            if (c.releaseFirst) {
                rig.block(0);
                rig.gate(0, 0);
            }
            const long values = rig.valuesUntil(
                0, [&](float v) { return c.rising ? v >= c.threshold : v <= c.threshold; },
                static_cast<long>(20.0 * rate / 4.0));
            ASSERT_GE(values, 0);
            EXPECT_NEAR(rig.seconds(values), c.seconds, c.seconds * kTolerance);
        }
    }
}

TEST(ADSRTiming, DefaultsHoldOneUntilTheRelease)
{
    EnvelopeRig rig;
    rig.gate(2);
    // The decay ends after its first chunk (a step of 6e-6 below 1), the
    // sustain then approaches 1.
    for (int i = 0; i < 50; ++i) {
        for (float v : rig.block(2))
            ASSERT_NEAR(v, 1.0f, 1e-5f) << "block " << i;
        ASSERT_EQ(rig.rowActive(), 1);
    }
    EXPECT_EQ(rig.voice(2).stage, Vindrel_ADSR::kSustain);
    rig.gate(2, 0);
    const long values = rig.valuesUntil(2, [](float v) { return v == 0.0f; }, 48000);
    EXPECT_NEAR(rig.seconds(values), 0.160, 0.0007);
    // The release ran out: idle, zeros, and the row no longer holds the voice.
    rig.block(2);
    for (float v : rig.block(2))
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(rig.voice(2).stage, Vindrel_ADSR::kIdle);
    EXPECT_EQ(rig.rowActive(), 0);
}

// A step that passes the top (attack) or 0 (release) inside a chunk stops
// there, the chunk's later steps too, whatever the call size.
TEST(ADSRTiming, StepsStopAtTheBoundsInsideAChunk)
{
    for (int callChunks : {1, 4}) {
        for (bool release : {false, true}) {
            SCOPED_TRACE(std::string(release ? "release" : "attack") + ", calls of " + std::to_string(callChunks));
            EnvelopeRig rig;
            rig.set("Atk", 10.0f);
            rig.set("Sus", 100.0f);
            rig.set("Rel", 10.0f);
            rig.gate(0);
            if (release) {
                rig.block(0);
                rig.gate(0, 0);
            }
            bool reached = false;
            for (int block = 0; block < 40 && !reached; ++block) {
                for (int start = 0; start < 4; start += callChunks)
                    rig.run(0, start, callChunks);
                for (int i = 0; i < 16; ++i) {
                    const float v = rig.row()[i];
                    ASSERT_GE(v, 0.0f) << "block " << block << " value " << i;
                    ASSERT_LE(v, 1.0f) << "block " << block << " value " << i;
                    reached = reached || v == (release ? 0.0f : 1.0f);
                }
                rig.nextSubBlock();
            }
            EXPECT_TRUE(reached);
        }
    }
}

TEST(ADSRTiming, ConstantRateDecayIsCutAtTheSustainLevel)
{
    auto decaySeconds = [](float sustain, bool constantRate) {
        EnvelopeRig rig;
        rig.set("Atk", 0.0f);
        rig.set("Sus", sustain);
        rig.set("CRate", constantRate ? 1.0f : 0.0f);
        rig.gate(0);
        const float end = sustain * 0.01f;
        return rig.seconds(rig.valuesUntil(0, [&](float v) { return v <= end; }, 48000 * 5));
    };
    const double low = decaySeconds(0.0f, true);
    const double high = decaySeconds(50.0f, true);
    EXPECT_NEAR(low, 2.51, 0.01); // towards -1 either way
    EXPECT_LT(high, 0.5);          // the same curve, cut at 50
    EXPECT_LT(high, decaySeconds(50.0f, false));
}

TEST(ADSRShapes, FallRiseSustain)
{
    struct Case {
        const char* name;
        float fallRise, range, sustain;
        int blocks;
        float lowest, highest; // the level after the blocks
    };
    const Case cases[] = {
        {"rise 100 jumps", 100, 100, 50, 1, 100, 100},
        {"fall 100 drops", -100, 100, 50, 1, 0, 0},
        // A time value near 3: in one second the level moves less than 1 of the 50 towards 100.
        {"rise just above 0 is very slow", 0.5f, 100, 50, 750, 50.3f, 50.6f},
        {"rise half way", 50, 50, 20, 3000, 59.0f, 60.0f},
        {"fall half way", -50, 50, 60, 3000, 29.5f, 30.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvelopeRig rig;
        rig.set("Atk", 0.0f);
        rig.set("Dec", 0.0f);
        rig.set("Sus", c.sustain);
        rig.set("FR", c.fallRise);
        rig.set("FRRng", c.range);
        rig.gate(0);
        ASSERT_EQ(rig.voice(0).stage, Vindrel_ADSR::kSustain);
        std::vector<float> first;
        for (int i = 0; i < c.blocks; ++i) {
            std::vector<float> values = rig.block(0);
            if (i == 0)
                first = values;
        }
        EXPECT_GE(rig.voice(0).level, c.lowest);
        EXPECT_LE(rig.voice(0).level, c.highest);
        EXPECT_EQ(rig.voice(0).stage, Vindrel_ADSR::kSustain);
        if (c.blocks == 1) {
            EXPECT_FLOAT_EQ(first[0], c.highest * 0.01f); // from the first value on
        }
    }
}

// A small fall or rise (|FR| < 10) takes the time value (300 - 2.1 FR^2) / 100,
// a larger one (100 - |FR|) / 100; each control value moves the level by the
// stage coefficient exp(-ln 10^8 / (2000 u^3 * 0.01 * rate)) towards its target.
TEST(ADSRShapes, FallRiseTimeValueFollowsItsTwoCurves)
{
    constexpr double kRate = 48000.0;
    const struct {
        float fallRise;
        double timeValue;
    } cases[] = {{3.0f, (300.0 - 2.1 * 9.0) / 100.0},
                 {9.0f, (300.0 - 2.1 * 81.0) / 100.0},
                 {-8.0f, (300.0 - 2.1 * 64.0) / 100.0},
                 {10.0f, 0.9},
                 {40.0f, 0.6},
                 {-25.0f, 0.75}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fallRise);
        EnvelopeRig rig;
        rig.set("Atk", 0.0f);
        rig.set("Dec", 0.0f);
        rig.set("Sus", 50.0f);
        rig.set("FR", c.fallRise);
        rig.set("FRRng", 100.0f);
        rig.gate(0);
        ASSERT_EQ(rig.voice(0).stage, Vindrel_ADSR::kSustain);
        ASSERT_FLOAT_EQ(rig.voice(0).level, 50.0f);
        long steps = 0;
        for (int i = 0; i < 200; ++i)
            steps += static_cast<long>(rig.block(0).size());
        const double u = c.timeValue;
        const auto coefficient = static_cast<float>(std::exp(-18.420680743952364 / (2000.0 * u * u * u * 0.01 * kRate)));
        const float target = c.fallRise > 0.0f ? 100.0f : -1.0f;
        float expected = 50.0f;
        for (long step = 0; step < steps; ++step)
            expected = target + (expected - target) * coefficient;
        ASSERT_EQ(rig.voice(0).stage, Vindrel_ADSR::kSustain);
        EXPECT_NEAR(rig.voice(0).level, expected, std::abs(expected - 50.0f) * 0.002f);
    }
}

TEST(ADSRScaling, VelocityAndLevelModulation)
{
    struct Case {
        const char* name;
        float velocityDepth, velocity;
        float levelMod;      // with the level source row holding 0.5
        float expected;
    };
    const Case cases[] = {
        {"no velocity depth", 0, 0.5f, 0, 1.0f},
        {"full depth halves", 100, 0.5f, 0, 0.5f},
        {"half depth", 50, 0.5f, 0, 0.75f},
        {"level mod down", 0, 1.0f, 100, 0.5f},
        {"level mod up", 0, 1.0f, -100, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvelopeRig rig;
        rig.set("Vel", c.velocityDepth);
        rig.set("LMod", c.levelMod);
        rig.set("LMSrc", static_cast<float>(EnvelopeRig::kModRow));
        fillRow(rig, EnvelopeRig::kModRow, 0.5f);
        rig.gate(0, 1, c.velocity);
        for (float v : rig.block(0))
            EXPECT_NEAR(v, c.expected, 1e-5f);
    }
}

TEST(ADSRScaling, LegatoWithANewVelocityGlidesToTheSameOutput)
{
    EnvelopeRig rig;
    rig.set("Atk", 100.0f);
    rig.set("Vel", 100.0f);
    rig.gate(0, 1, 0.5f);
    float before = 0.0f;
    for (int i = 0; i < 750; ++i)
        before = rig.block(0)[15];
    ASSERT_GT(before, 0.05f);
    rig.gate(0, 3, 1.0f);
    EXPECT_EQ(rig.voice(0).stage, Vindrel_ADSR::kAttack);
    const std::vector<float> values = rig.block(0);
    // The scale reaches the new velocity's within the first chunk, where the
    // output meets its level before the re-gate (the attack moves on slowly).
    EXPECT_NEAR(values[3], before, before * 1e-3f);
    for (int i = 1; i < 4; ++i)
        EXPECT_GT(values[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i - 1)]);
    EXPECT_FLOAT_EQ(rig.voice(0).scale, 0.01f);
}

TEST(ADSRModulation, RateSourcesChangeTheStageTime)
{
    auto levelAfter = [](auto configure) {
        EnvelopeRig rig;
        rig.set("Atk", 0.0f);
        rig.set("Dec", 30.0f);
        rig.set("Sus", 0.0f);
        configure(rig);
        rig.gate(0);
        std::vector<float> first = rig.block(0);
        for (int i = 0; i < 30; ++i)
            rig.block(0);
        return std::make_pair(first, rig.voice(0).level);
    };
    const auto plain = levelAfter([](EnvelopeRig&) {});
    const auto snappy = levelAfter([](EnvelopeRig& rig) { rig.set("Snappy", 1.0f); });
    const auto slowed = levelAfter([](EnvelopeRig& rig) {
        rig.set("RMod", 100.0f);
        rig.set("RMSrc", static_cast<float>(EnvelopeRig::kModRow));
        fillRow(rig, EnvelopeRig::kModRow, 1.0f);
    });
    // Its own output as the rate source: the latest output, 1 in the first chunk.
    const auto own = levelAfter([](EnvelopeRig& rig) {
        rig.set("RMod", 100.0f);
        rig.set("RMSrc", static_cast<float>(rig.env1->ownGlobalRecord()->outputRow));
    });
    EXPECT_LT(snappy.second, plain.second);   // faster from a high output
    EXPECT_GT(slowed.second, plain.second);   // 2^(5 x 1): 32 times slower
    EXPECT_EQ(own.first[0], slowed.first[0]); // the same rate while the output is 1
    EXPECT_EQ(own.first[3], slowed.first[3]);
    EXPECT_LT(own.second, slowed.second);     // then faster as the output falls
    EXPECT_GT(own.second, plain.second);
}

// The envelope keeps what its calls take from the global record (the stage
// settings, their coefficients and the depths) while the record and the rate
// stand: edits between calls reach the next call as they reach an envelope
// that forms everything anew (one whose unread "Lag" moves every call),
// also where the instance counts its storage writes and the plan of the
// module's own record is kept while the count stands.
TEST(ADSRModulation, EditsBetweenCallsReachTheKeptStagePlans)
{
    struct Edit {
        int block;
        const char* name;  // null: the sample rate
        float value;
    };
    const Edit edits[] = {
        {3, "Atk", 5.0f},     {6, "Dec", 12.0f},  {9, "Sus", 35.0f},   {12, "FR", -20.0f},
        {15, "FRRng", 40.0f}, {18, "CRate", 1.0f}, {21, "Attr", 30.0f}, {24, "LMod", 50.0f},
        {27, "Vel", 80.0f},   {30, nullptr, 44100.0f}, {40, "Rel", 3.0f},  {44, "Attr", 0.0f},
    };
    auto render = [&](bool fresh, bool counted) {
        EnvelopeRig rig;
        uint64_t writes = 0;
        if (counted)
            rig.engine.data.storageWrites = &writes;
        rig.set("Atk", 30.0f);
        rig.set("Dec", 25.0f);
        rig.set("Sus", 60.0f);
        rig.set("Rel", 15.0f);
        rig.set("LMSrc", static_cast<float>(EnvelopeRig::kModRow));
        fillRow(rig, EnvelopeRig::kModRow, 0.5f);
        rig.gate(0, 1, 0.5f);
        std::vector<float> values;
        for (int b = 0; b < 60; ++b) {
            for (const Edit& edit : edits) {
                if (edit.block != b)
                    continue;
                if (edit.name != nullptr) {
                    rig.set(edit.name, edit.value);
                    AM_countStorageWrite(rig.engine.data.storageWrites);  // the rig's owner counts nothing
                } else {
                    rig.engine.setSampleRate(edit.value);
                }
            }
            if (b == 36)
                rig.gate(0, 0);
            for (int chunk = 0; chunk < 4; ++chunk) {
                if (fresh)
                    rig.set("Lag", static_cast<float>((b * 4 + chunk) % 2));
                rig.run(0, chunk, 1);
            }
            values.insert(values.end(), rig.row(), rig.row() + 16);
            rig.nextSubBlock();
        }
        return values;
    };
    const std::vector<float> fresh = render(true, false);
    EXPECT_EQ(render(false, false), fresh);
    EXPECT_EQ(render(false, true), fresh);
    EXPECT_GT(*std::max_element(fresh.begin(), fresh.end()), 0.1f);
}

// One-chunk calls while the count of storage writes stands take a shorter
// way than the calls that compare the record; both give the same values,
// stages and row activity through every stage, in gate, loop and module
// mode (idle while the key waits for the trigger source, then its edges),
// with the level read from another row or the envelope's own, across a
// legato re-gate that takes a new scale and through the release's end.
TEST(ADSRModulation, CountedOneChunkCallsMatchTheComparedOnes)
{
    struct Case {
        const char* name;
        int trigger;
        int levelSource;  // 0 none, 1 the modulation row, 2 the own row
        bool legato;
    };
    const Case cases[] = {
        {"gate", 0, 0, false},
        {"gate, level row, legato", 0, 1, true},
        {"gate, own row", 0, 2, false},
        {"loop, level row", kLoopTrigger, 1, false},
        {"module, level row", kLfoTrigger, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto render = [&](bool counted) {
            EnvelopeRig rig;
            uint64_t writes = 0;
            if (counted)
                rig.engine.data.storageWrites = &writes;
            rig.trigger(c.trigger);
            rig.set("Atk", 12.0f);
            rig.set("Dec", 15.0f);
            rig.set("Sus", 55.0f);
            rig.set("Rel", 10.0f);
            rig.set("LMod", 40.0f);
            if (c.levelSource != 0) {
                const int32_t own = rig.env1->ownGlobalRecord()->outputRow;
                rig.set("LMSrc", static_cast<float>(c.levelSource == 1 ? EnvelopeRig::kModRow : own));
            }
            fillRow(rig, EnvelopeRig::kModRow, 0.25f);
            AM_countStorageWrite(rig.engine.data.storageWrites);
            rig.gate(0, 1, 0.75f);
            std::vector<float> values;
            for (int b = 0; b < 120; ++b) {
                if (c.trigger == kLfoTrigger && (b == 5 || b == 45 || b == 55))
                    rig.lfo->broadcast(0, b == 45 ? 81 : 80, 0, nullptr);
                if (b == 30 && c.legato)
                    rig.gate(0, 3, 0.3f);
                if (b == 70)
                    rig.gate(0, 0);
                for (int chunk = 0; chunk < 4; ++chunk)
                    rig.run(0, chunk, 1);
                values.insert(values.end(), rig.row(), rig.row() + 16);
                values.push_back(static_cast<float>(rig.voice(0).stage));
                values.push_back(static_cast<float>(rig.rowActive()));
                rig.nextSubBlock();
            }
            return values;
        };
        const std::vector<float> compared = render(false);
        EXPECT_EQ(render(true), compared);
        EXPECT_GT(*std::max_element(compared.begin(), compared.end()), 0.1f);
        EXPECT_EQ(compared.back(), 0.0f);  // the row ends inactive
    }
}

// The envelope keeps the coefficients it computed by stage time; other
// voices' times filling and overwriting that table must not change a voice.
TEST(ADSRModulation, KeptCoefficientsDoNotLeakBetweenVoices)
{
    auto voiceZero = [](bool busyNeighbours) {
        EnvelopeRig rig;
        rig.set("Atk", 20.0f);
        rig.set("Dec", 40.0f);
        rig.set("Sus", 30.0f);
        rig.set("RMod", 60.0f);
        rig.set("RMSrc", static_cast<float>(EnvelopeRig::kModRow));
        for (int voice = 0; voice < EnvelopeRig::kVoices; ++voice)
            rig.gate(voice);
        std::vector<float> values;
        for (int b = 0; b < 60; ++b) {
            if (busyNeighbours) {
                for (int voice = 1; voice < EnvelopeRig::kVoices; ++voice) {
                    fillRow(rig, EnvelopeRig::kModRow, 0.013f * static_cast<float>(b * 7 + voice) - 0.4f);
                    rig.run(voice);
                }
            }
            // Voice 0's rate source moves every fourth block and repeats.
            fillRow(rig, EnvelopeRig::kModRow, 0.1f * static_cast<float>((b / 4) % 3));
            rig.run(0);
            const float* row = rig.engine.row(rig.env1->ownGlobalRecord()->outputRow);
            values.insert(values.end(), row, row + 16);
            if (b == 40)
                rig.gate(0, 0);
            rig.nextSubBlock();
        }
        return values;
    };
    const std::vector<float> alone = voiceZero(false);
    EXPECT_EQ(voiceZero(true), alone);
    EXPECT_GT(*std::max_element(alone.begin(), alone.end()), 0.1f);
}

TEST(ADSRLoop, CyclesWhileTheKeyIsHeld)
{
    for (int32_t gateRequired : {1, 0}) {
        SCOPED_TRACE(gateRequired);
        RigConfig config;
        config.gateRequired = gateRequired;
        EnvelopeRig rig(config);
        rig.trigger(kLoopTrigger);
        rig.set("Atk", 10.0f);
        rig.set("Dec", 10.0f);
        rig.set("Sus", 50.0f);
        rig.set("Rel", 10.0f);
        rig.gate(0);
        std::vector<int32_t> stages;
        for (int i = 0; i < 200; ++i) {
            rig.block(0);
            if (stages.empty() || stages.back() != rig.voice(0).stage)
                stages.push_back(rig.voice(0).stage);
        }
        ASSERT_GE(stages.size(), 7u);
        const int32_t cycle[3] = {Vindrel_ADSR::kAttack, Vindrel_ADSR::kDecay, Vindrel_ADSR::kRelease};
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_EQ(stages[i], cycle[i % 3]) << i;

        rig.gate(0, 0);
        EXPECT_EQ(rig.voice(0).stage, Vindrel_ADSR::kRelease);
        for (int i = 0; i < 40; ++i)
            rig.block(0);
        if (gateRequired != 0) {
            EXPECT_EQ(rig.voice(0).stage, Vindrel_ADSR::kIdle);
            EXPECT_EQ(rig.rowActive(), 0);
        } else {
            EXPECT_NE(rig.voice(0).stage, Vindrel_ADSR::kIdle); // the loop goes on
        }
    }
}

TEST(ADSRSingle, OneEnvelopeForAllVoices)
{
    EnvelopeRig rig(singleConfig());
    rig.trigger(1);
    rig.set("Atk", 20.0f);
    rig.keysMessage(82);
    rig.gate(2);
    rig.gate(5);
    long released = -1;
    long counted = 0;
    for (int i = 0; i < 600 && released < 0; ++i) {
        if (i == 100) {
            rig.keysMessage(83);
            rig.gate(2, 0);
            counted = 0;
        }
        rig.run(2);
        const std::vector<float> first(rig.row(), rig.row() + 16);
        std::fill_n(rig.row(), 16, -1.0f);
        rig.run(5);
        const std::vector<float> second(rig.row(), rig.row() + 16);
        ASSERT_EQ(first, second) << "block " << i;
        rig.nextSubBlock();
        for (float v : first) {
            if (i >= 100 && v == 0.0f && released < 0)
                released = counted;
            ++counted;
        }
    }
    // The shared envelope moves once per sub-block, at its own pace.
    EXPECT_NEAR(rig.seconds(released), 0.160, 0.0007);
    EXPECT_EQ(rig.voice(2).stage, Vindrel_ADSR::kIdle);
}

TEST(ADSRSingle, VoicesSplitDifferentlyGetTheSameValues)
{
    EnvelopeRig rig(singleConfig());
    rig.trigger(1);
    rig.set("Atk", 30.0f);
    rig.keysMessage(82);
    rig.gate(1);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // An event splits voice 1's sub-block; voice 6 runs it whole.
        rig.run(1, 0, 1);
        rig.run(1, 1, 3);
        const std::vector<float> split(rig.row(), rig.row() + 16);
        std::fill_n(rig.row(), 16, -1.0f);
        rig.run(6);
        EXPECT_EQ(std::vector<float>(rig.row(), rig.row() + 16), split);
        rig.nextSubBlock();
    }
    EXPECT_GT(rig.env1->getLastSliceEnd(), 0);
}

// A gate-mode envelope says it takes a run of chunks in one call before the
// end of its release, and idle once its row reads inactive, and then that
// call gives the values, record and activity its chunks one call each give;
// a source row that does not stand, a release that ends within the run (or
// at a modulated rate), the idle run right after the release's last chunk
// and the other modes say no.
TEST(ADSRRuns, ARunInOneCallIsItsChunksOneCallEach)
{
    struct Case {
        const char* name;
        float sustain;
        bool rateModulated;  // from the modulation row, moving value by value
        bool loop;
    };
    const Case cases[] = {
        {"attack, decay, sustain", 60.0f, false, false},
        {"rate modulated", 40.0f, true, false},
        {"loop mode", 40.0f, false, true},
    };
    constexpr uint64_t kEveryRow = ~uint64_t{0};
    constexpr uint64_t kModRowMoves = ~(uint64_t{1} << EnvelopeRig::kModRow);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvelopeRig whole;
        EnvelopeRig chunks;
        auto answer = [&](uint64_t standing) {
            CircuitChainEntry entry;
            entry.member = whole.env1;
            entry.voiceData = whole.env1->voiceRecord(0);
            entry.globalData = whole.env1->getGlobalData();
            return whole.env1->takesRunNow(entry, whole.engine.data, 4, standing, 0);
        };
        for (EnvelopeRig* rig : {&whole, &chunks}) {
            rig->set("Atk", 20.0f);
            rig->set("Dec", 20.0f);
            rig->set("Sus", c.sustain);
            rig->set("Rel", 10.0f);
            if (c.loop)
                rig->trigger(kLoopTrigger);
            if (c.rateModulated) {
                rig->set("RMod", 60.0f);
                rig->set("RMSrc", static_cast<float>(EnvelopeRig::kModRow));
                for (int i = 0; i < 16; ++i)
                    rig->engine.row(EnvelopeRig::kModRow)[i] = static_cast<float>(i % 5) * 0.2f;
            }
            rig->gate(0);
        }
        int runs = 0;
        int releaseRuns = 0;
        int idleRuns = 0;
        bool lastReleaseTaken = false;
        for (int block = 0; block < 200; ++block) {
            SCOPED_TRACE(block);
            if (block == 120) {
                whole.gate(0, 0);
                chunks.gate(0, 0);
            }
            const int32_t stage = whole.voice(0).stage;
            const bool takes = answer(kEveryRow);
            if (block < 120) {
                EXPECT_EQ(takes, !c.loop) << "the answer";
            } else if (stage == Vindrel_ADSR::kRelease) {
                releaseRuns += takes ? 1 : 0;
                lastReleaseTaken = takes;
                EXPECT_TRUE(!takes || !c.rateModulated) << "a release at a modulated rate";
            } else {
                idleRuns += takes ? 1 : 0;
                EXPECT_EQ(takes, !c.loop && whole.rowActive() == 0) << "the answer after the release";
            }
            if (takes) {
                ++runs;
                // An idle envelope reads no source.
                EXPECT_EQ(answer(kModRowMoves), !c.rateModulated || stage == Vindrel_ADSR::kIdle)
                    << "a source that does not stand";
                whole.run(0, 0, 4);
            } else {
                for (int chunk = 0; chunk < 4; ++chunk)
                    whole.run(0, chunk, 1);
            }
            for (int chunk = 0; chunk < 4; ++chunk)
                chunks.run(0, chunk, 1);
            ASSERT_EQ(std::vector<float>(whole.row(), whole.row() + 16),
                      std::vector<float>(chunks.row(), chunks.row() + 16));
            ASSERT_EQ(whole.rowActive(), chunks.rowActive());
            const Vindrel_ADSRVoiceRecord& a = whole.voice(0);
            const Vindrel_ADSRVoiceRecord& b = chunks.voice(0);
            ASSERT_EQ(a.stage, b.stage);
            ASSERT_EQ(a.level, b.level);
            ASSERT_EQ(a.output, b.output);
            ASSERT_EQ(a.scale, b.scale);
            whole.nextSubBlock();
            chunks.nextSubBlock();
        }
        EXPECT_EQ(runs - releaseRuns - idleRuns, c.loop ? 0 : 120);
        if (!c.loop) {
            EXPECT_EQ(whole.voice(0).stage, Vindrel_ADSR::kIdle) << "the release ended";
            EXPECT_FALSE(lastReleaseTaken) << "the run the release ends in";
            EXPECT_GT(idleRuns, 0);
        }
        if (!c.loop && !c.rateModulated) {
            EXPECT_GT(releaseRuns, 0);
        }
    }
}

// A release run of any length from 1 to 4 chunks is taken only where the
// release outlasts it, on a counted record and on a compared one, and also
// after the release time is shortened within the release: an answer from the
// old time's powers of the coefficient would take runs the release ends in.
TEST(ADSRRuns, AReleaseRunOfAnyLengthOutlastsTheRun)
{
    constexpr int kLongest = 4;
    for (const bool counted : {false, true}) {
        SCOPED_TRACE(counted ? "counted" : "compared");
        EnvelopeRig rig;
        uint64_t writes = 0;
        if (counted)
            rig.engine.data.storageWrites = &writes;
        rig.set("Atk", 5.0f);
        rig.set("Dec", 5.0f);
        rig.set("Sus", 60.0f);
        rig.set("Rel", 30.0f);
        AM_countStorageWrite(rig.engine.data.storageWrites);
        rig.gate(0);
        for (int b = 0; b < 20; ++b)
            rig.block(0);
        rig.gate(0, 0);
        auto answer = [&](int chunks) {
            CircuitChainEntry entry;
            entry.member = rig.env1;
            entry.voiceData = rig.env1->voiceRecord(0);
            entry.globalData = rig.env1->getGlobalData();
            return rig.env1->takesRunNow(entry, rig.engine.data, chunks, ~uint64_t{0}, 0);
        };
        // takes[t][c - 1]: the answer for c chunks before chunk t; released[t]: the stage after it.
        std::vector<std::array<bool, kLongest>> takes;
        std::vector<bool> released;
        for (int t = 0; t < 4000 && rig.voice(0).stage == Vindrel_ADSR::kRelease; ++t) {
            if (t == 200) {
                rig.set("Rel", 12.0f);
                AM_countStorageWrite(rig.engine.data.storageWrites);
            }
            std::array<bool, kLongest> now{};
            for (int c = 1; c <= kLongest; ++c)
                now[c - 1] = answer(c);
            takes.push_back(now);
            rig.run(0, t % 4, 1);
            released.push_back(rig.voice(0).stage == Vindrel_ADSR::kRelease);
            if (t % 4 == 3)
                rig.nextSubBlock();
        }
        ASSERT_EQ(rig.voice(0).stage, Vindrel_ADSR::kIdle) << "the release ended";
        const int chunksRun = static_cast<int>(released.size());
        ASSERT_GT(chunksRun, 220) << "the edit came within the release";
        for (int c = 1; c <= kLongest; ++c) {
            SCOPED_TRACE(c);
            int taken = 0;
            for (int t = 0; t < chunksRun; ++t) {
                if (!takes[static_cast<std::size_t>(t)][static_cast<std::size_t>(c - 1)])
                    continue;
                ++taken;
                ASSERT_LT(t + c - 1, chunksRun);
                EXPECT_TRUE(released[static_cast<std::size_t>(t + c - 1)]) << "a run taken from chunk " << t;
            }
            EXPECT_GT(taken, chunksRun / 2);
        }
    }
}

TEST(ADSRModuleMode, TriggerEdgesStartAndReleaseTheStages)
{
    EnvelopeRig rig;
    rig.trigger(kLfoTrigger);
    rig.set("Atk", 50.0f);
    rig.gate(3);
    // The key is held, the trigger source has not opened: idle, but the row keeps the voice.
    for (float v : rig.block(3))
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(rig.rowActive(), 1);

    rig.lfo->broadcast(0, 80, 3, nullptr);
    for (int i = 0; i < 100; ++i)
        rig.block(3);
    EXPECT_EQ(rig.voice(3).stage, Vindrel_ADSR::kAttack);
    rig.lfo->broadcast(0, 81, 3, nullptr);
    float last = 0.0f;
    for (int i = 0; i < 3; ++i)
        last = rig.block(3)[15];
    EXPECT_EQ(rig.voice(3).stage, Vindrel_ADSR::kRelease);
    ASSERT_GT(last, 0.0f);
    // A new trigger attacks from the present level.
    rig.lfo->broadcast(0, 80, 3, nullptr);
    const std::vector<float> values = rig.block(3);
    EXPECT_EQ(rig.voice(3).stage, Vindrel_ADSR::kAttack);
    EXPECT_GT(values[0], last);
    EXPECT_NEAR(values[0], last, 0.01f);

    // The key goes up: gate required, so the trigger no longer counts.
    rig.gate(3, 0);
    rig.block(3);
    EXPECT_EQ(rig.voice(3).stage, Vindrel_ADSR::kRelease);
    for (int i = 0; i < 400; ++i)
        rig.block(3);
    EXPECT_EQ(rig.voice(3).stage, Vindrel_ADSR::kIdle);
    EXPECT_EQ(rig.rowActive(), 0);
}

// The envelope in a real voice circuit: notes arrive as MIDI events, gate
// events and messages 82 and 83 come from the circuit, a voice mixer takes
// the envelope's row as its VCA.
struct ADSRInVoiceCircuit : testing::Test {
    TestEngine engine;
    TestOwner owner{&engine.data};
    std::unique_ptr<AM_MainLoopCircuit> main = std::make_unique<AM_MainLoopCircuit>(&owner, TestEngine::kChannels);
    AM_VoiceCircuit* circuit = nullptr;
    Vindrel_ADSR* env = nullptr;
    std::unique_ptr<BuiltTree> built;

    void SetUp() override
    {
        // The voice circuit's own rows come first.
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
        env = new Vindrel_ADSR(&owner, "ENV1: Env1", 1);
        env->setAlwaysActive(true);
        env->setTriggerList(singleNames().data(), 2);
        auto* tone = new TestTone(&owner, "Tone: Tone", 1.0f, false);
        tone->setChannels(2, 2);
        mixer = new AM_SimpleVoiceMixer(&owner, "VCA1: VoiceMix1");
        mixer->setMixMode(1);
        for (AM_AudioObject* member : std::initializer_list<AM_AudioObject*>{env, tone, mixer})
            ASSERT_TRUE(circuit->add(member));
        built = std::make_unique<BuiltTree>(main.get(), engine, nullptr, nullptr, 1);
        owner.buildCatalogue(main.get());
        owner.setParameterValue(owner.indexOf(mixer, "VCA"), false,
                                static_cast<float>(env->ownGlobalRecord()->outputRow));
        set("Rel", 5.0f);
        engine.data.gateChainHead = circuit;
        CircuitChainEntry call = entryFor(main.get());
        main->refreshActiveModules(&call, nullptr);
        main->resetSubtree();
    }

    void set(const char* shortName, float value) { owner.setParameterValue(owner.indexOf(env, shortName), false, value); }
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
    int voiceOf(int key)
    {
        for (int v = 0; v < circuit->getMaxVoices(); ++v) {
            const VoiceRecord& record = *circuit->getVoice(v);
            if (record.state != VoiceState::Free && record.entry().key1 == key)
                return v;
        }
        return -1;
    }

    AM_SimpleVoiceMixer* mixer = nullptr;
};

TEST_F(ADSRInVoiceCircuit, TheReleaseEndsTheVoice)
{
    note(60, 127);
    render(4);
    const int voice = voiceOf(60);
    ASSERT_GE(voice, 0);
    EXPECT_EQ(env->voiceRecord(voice)->stage, Vindrel_ADSR::kSustain);
    EXPECT_NEAR(env->voiceRecord(voice)->output, 1.0f, 1e-5f);
    note(60, 0);
    render(1);
    EXPECT_EQ(env->voiceRecord(voice)->stage, Vindrel_ADSR::kRelease);
    EXPECT_GE(voiceOf(60), 0);
    // Release 5: about 8 ms; then the idle envelope's row lets the voice go.
    render(8);
    EXPECT_EQ(env->voiceRecord(voice)->stage, Vindrel_ADSR::kIdle);
    EXPECT_EQ(voiceOf(60), -1);
}

TEST_F(ADSRInVoiceCircuit, SingleModeFollowsTheFirstAndLastKey)
{
    set("Trig", 1.0f);
    set("Atk", 30.0f);
    note(60, 127);
    render(2);
    const Vindrel_ADSRVoiceRecord& shared = *env->voiceRecord(0);
    EXPECT_EQ(shared.stage, Vindrel_ADSR::kAttack);
    const float level = shared.level;
    ASSERT_GT(level, 0.0f);
    note(64, 127); // a second key: no restart
    render(1);
    EXPECT_GT(shared.level, level);
    note(60, 0); // one of two keys up: no release
    render(1);
    EXPECT_EQ(shared.stage, Vindrel_ADSR::kAttack);
    note(64, 0); // the last key up
    render(1);
    EXPECT_EQ(shared.stage, Vindrel_ADSR::kRelease);
}

} // namespace
