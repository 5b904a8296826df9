// The measurement behind the factory library's limits, on signals whose
// figures are known: a wrong window, scale or band here would let every
// preset pass or fail for the wrong reason.

#include "presets/factory/AM_FactoryMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

namespace {

namespace M = AM_FactoryMeasure;

constexpr double kTwoPi = 6.283185307179586;

// `seconds` of sines of the given amplitudes and frequencies on both
// channels, then half a second of silence.
M::Stereo tones(double seconds, std::initializer_list<std::pair<double, double>> partials)
{
    const auto frames = static_cast<std::size_t>(seconds * M::kRate);
    M::Stereo sound;
    sound.left.assign(frames + static_cast<std::size_t>(M::kRate / 2), 0.0f);
    for (std::size_t i = 0; i < frames; ++i) {
        double x = 0.0;
        for (const auto& [amplitude, hz] : partials)
            x += amplitude * std::sin(kTwoPi * hz * static_cast<double>(i) / M::kRate);
        sound.left[i] = static_cast<float>(x);
    }
    sound.right = sound.left;
    return sound;
}

M::Hit analyse(const M::Stereo& sound)
{
    return M::analyseHit(sound, 0, sound.left.size());
}

TEST(FactoryMeasure, LevelsLengthAndCentroidOfKnownSignals)
{
    // A 1 kHz sine at half scale for 200 ms: peak -6 dBFS, power -9 dB.
    const M::Hit sine = analyse(tones(0.2, {{0.5, 1000.0}}));
    EXPECT_NEAR(sine.peakDb, -6.02f, 0.05f);
    EXPECT_NEAR(sine.loudestDb, -9.03f, 0.05f);
    EXPECT_NEAR(sine.lengthSeconds, 0.2f, 0.002f);
    EXPECT_NEAR(sine.centroidHz, 1000.0f, 30.0f);
    // Power x time of the 200 ms: 0.125 x 0.2 s.
    EXPECT_NEAR(sine.energyDb, 10.0f * std::log10(0.125f * 0.2f), 0.05f);

    // A 25 ms burst at full scale counts over the whole 50 ms window: -3 dB of a
    // sine, -3 dB more for the half window it fills.
    const M::Hit burst = analyse(tones(0.025, {{1.0, 2000.0}}));
    EXPECT_NEAR(burst.loudestDb, -6.0f, 0.1f);

    // Silence has no level and no length.
    M::Stereo silence;
    silence.left.assign(24000, 0.0f);
    silence.right = silence.left;
    const M::Hit none = analyse(silence);
    EXPECT_EQ(none.peakDb, -200.0f);
    EXPECT_EQ(none.loudestDb, -200.0f);
    EXPECT_EQ(none.lengthSeconds, 0.0f);
}

TEST(FactoryMeasure, ToneChangeFollowsTheUpperBandsThatCarryPower)
{
    // A 200 Hz body with a 5 kHz partial 20 dB under it (-20 dB of the hit),
    // and with the partial 10 dB under it (-10.4 dB of the hit): 9.6 dB brighter.
    const M::Hit soft = analyse(tones(0.2, {{0.5, 200.0}, {0.05, 5000.0}}));
    const M::Hit hard = analyse(tones(0.2, {{0.5, 200.0}, {0.158, 5000.0}}));
    EXPECT_NEAR(M::bandShareDb(soft.spectrum, 4000.0f, 8000.0f), -20.0f, 0.3f);
    EXPECT_NEAR(M::bandShareDb(hard.spectrum, 4000.0f, 8000.0f), -10.4f, 0.3f);
    EXPECT_NEAR(M::toneChangeDb(hard, soft), 9.6f, 0.5f);
    // The other way round the hit got darker.
    EXPECT_NEAR(M::toneChangeDb(soft, hard), -9.6f, 0.5f);
    // A partial 50 dB under the body holds too little of the hit to count.
    const M::Hit body = analyse(tones(0.2, {{0.5, 200.0}}));
    const M::Hit faint = analyse(tones(0.2, {{0.5, 200.0}, {0.0016, 5000.0}}));
    EXPECT_LT(M::toneChangeDb(faint, body), 1.0f);
}

TEST(FactoryMeasure, KindsHoldingAndMedian)
{
    struct Case {
        std::string_view categories;
        std::string_view kind;
        bool drum;
        bool brightens;
    };
    for (const Case& c : {Case{"Kick:808,Kick:Electronic", "Kick", true, true},
                          Case{"Cymbal:Reverse,FX:Riser", "Cymbal", true, false},
                          Case{"Hi-Hat:Closed", "Hi-Hat", true, true},
                          Case{"Percussion:Cowbell", "Percussion", true, false},
                          Case{"FX:Impact", "FX", false, false},
                          Case{"Loop:Drum Loop,Loop:Groove", "Loop", false, false}, Case{"", "", false, false}}) {
        SCOPED_TRACE(std::string(c.categories));
        EXPECT_EQ(M::mainKind(c.categories), c.kind);
        EXPECT_EQ(M::isDrumKind(c.kind), c.drum);
        EXPECT_EQ(M::velocityShapesTone(c.kind), c.brightens);
    }
    EXPECT_TRUE(M::mustBeHeld("Hold the key; it follows the host's tempo."));
    EXPECT_FALSE(M::mustBeHeld("Play it on MIDI note 36 (C1)."));
    EXPECT_EQ(M::median({}), 0.0f);
    EXPECT_EQ(M::median({-3.0f, -20.0f, -9.0f}), -9.0f);
    EXPECT_EQ(M::median({-4.0f, -2.0f, -8.0f, -6.0f}), -5.0f);
}

TEST(FactoryMeasure, TextThatIsNoPatchIsRefused)
{
    std::string error;
    EXPECT_FALSE(M::measure("this is not a patch", 36, false, error).has_value());
    EXPECT_FALSE(error.empty());
}

} // namespace
