// The product's starting sound: the embedded default patch played by a whole
// instance through the block routine, checked for sanity and against a
// stored reference rendering.

#include "product/Drumkrake_AudioMan.h"

#include "Drumkrake_SoundRule.h"
#include "Drumkrake_TestPlayer.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace DrumkrakeTest;

constexpr int kRate = 48000;
constexpr int kFrames = kRate;      // one second after the note-on
constexpr int kPreRoll = 2048;      // past the start-up mute and fade-in
constexpr int kReferenceStride = 8; // the reference keeps every 8th frame
// The rendering is plain IEEE single-precision code whose divisions and
// square roots are exactly rounded, so it gives the same bits on every
// x86-64 processor; the only other source of difference is the C library's
// sin, cos, tan, exp and exp2 in coefficients (delay wow and low-pass, the
// oscillator's high-pass, envelope and smoothing), whose variants are chosen
// per processor and each within 1 ulp. The reference is held under the sound
// rule (Drumkrake_SoundRule.h), far above both and far below any change to
// the patch or the engine.
constexpr const char* kReferenceFile = "product/default_patch_key60_velocity100.f32";

// The reference rendering: little-endian float32 pairs (left, right) of the
// frames 0, 8, 16, ... of the second after the note-on; 6000 pairs. It is
// rewritten only for a deliberate change of the sound, with
//   AM_UPDATE_GOLDEN=1 build/tests/product/product_tests --gtest_filter=DrumkrakeDefaultPatch.*
// and the commit says why.
std::vector<float> readReference()
{
    const std::string bytes = AM_Test::readFile(AM_Test::dataPath(kReferenceFile));
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

bool writeReference(const std::vector<float>& values)
{
    return AM_Test::writeFile(AM_Test::dataPath(kReferenceFile),
                              std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float)));
}

// A fresh instance at 48 kHz plays key 60 with velocity 100 for one second.
// The instance's own random sequence starts from its seed at activation
// (whatever other tests drew before), and flush-to-zero stays off, so a
// subnormal anywhere in the output is the engine's own.
struct DefaultSound {
    DefaultSound()
    {
        PlainFloatingPoint plain;
        Player player(static_cast<float>(kRate));
        player.render(kPreRoll, false);
        player.note(60.0f, 100.0f);
        player.render(kFrames);
        left = std::move(player.left);
        right = std::move(player.right);
    }
    std::vector<float> left;
    std::vector<float> right;
};

TEST(DrumkrakeDefaultPatch, NoteIsAudibleAndFinite)
{
    const DefaultSound sound;
    ASSERT_EQ(sound.left.size(), static_cast<std::size_t>(kFrames));
    for (const std::vector<float>* channel : {&sound.left, &sound.right}) {
        SCOPED_TRACE(channel == &sound.left ? "left" : "right");
        int nonFinite = 0;
        int subnormal = 0;
        double energy = 0.0;
        for (float x : *channel) {
            nonFinite += std::isfinite(x) ? 0 : 1;
            subnormal += x != 0.0f && std::fabs(x) < std::numeric_limits<float>::min() ? 1 : 0;
            energy += static_cast<double>(x) * x;
        }
        EXPECT_EQ(nonFinite, 0);
        EXPECT_EQ(subnormal, 0);
        // Clearly audible through the whole second, not only at its start.
        EXPECT_GT(std::sqrt(energy / kFrames), 0.01);
        const auto lastQuarter = channel->end() - kFrames / 4;
        EXPECT_GT(*std::max_element(lastQuarter, channel->end()), 0.05f);
    }
}

TEST(DrumkrakeDefaultPatch, MatchesTheReferenceRendering)
{
    const DefaultSound sound;
    std::vector<float> kept;
    for (int i = 0; i < kFrames; i += kReferenceStride) {
        kept.push_back(sound.left[static_cast<std::size_t>(i)]);
        kept.push_back(sound.right[static_cast<std::size_t>(i)]);
    }
    if (const char* update = std::getenv("AM_UPDATE_GOLDEN"); update != nullptr && std::strcmp(update, "1") == 0) {
        std::printf("moved  default patch reference: %s\n", describe(compareSound(kept, readReference())).c_str());
        ASSERT_TRUE(writeReference(kept));
    }
    const std::vector<float> reference = readReference();
    ASSERT_EQ(reference.size(), kept.size()) << "no reference " << kReferenceFile << " (AM_UPDATE_GOLDEN=1 writes it)";
    float peak = 0.0f;
    for (float x : reference)
        peak = std::max(peak, std::fabs(x));
    ASSERT_GT(peak, 0.05f);
    const SoundComparison comparison = compareSound(kept, reference);
    EXPECT_TRUE(comparison.matches()) << describe(comparison) << ": frame "
                                      << comparison.worstAt / 2 * kReferenceStride
                                      << (comparison.worstAt % 2 == 0 ? " left" : " right");
}

}  // namespace
