// The sound rule on a real render (the stored render of "Snare 808 Snappy"):
// it catches a change a listener could hear, such as the whole preset 0.1 dB
// louder or softer, one click or a faint steady offset, and lets through the
// differences of rounding (every sample a few units in the last place off, a
// noise far below -100 dBFS).

#include "Drumkrake_SoundRule.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace DrumkrakeTest;

std::vector<float> storedRender()
{
    const std::string bytes = AM_Test::readFile(AM_Test::dataPath("product/factory/Snare 808 Snappy.f32"));
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

TEST(SoundRule, CatchesAudibleChangesAndPassesRounding)
{
    const std::vector<float> reference = storedRender();
    ASSERT_GT(reference.size(), 10000u);
    std::uint32_t seed = 12345;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;   // [-1, 1)
    };
    const float tenthDb = std::pow(10.0f, 0.1f / 20.0f);
    struct Case {
        const char* what;
        std::function<void(std::vector<float>&)> change;
        bool matches;
    };
    const Case cases[] = {
        {"unchanged", [](std::vector<float>&) {}, true},
        {"0.1 dB louder", [&](std::vector<float>& r) { for (float& x : r) x *= tenthDb; }, false},
        {"0.1 dB softer", [&](std::vector<float>& r) { for (float& x : r) x /= tenthDb; }, false},
        {"every sample 4 ulp off", [](std::vector<float>& r) {
             for (std::size_t i = 0; i < r.size(); ++i)
                 for (int step = 0; step < 4; ++step)
                     r[i] = std::nextafter(r[i], i % 2 == 0 ? 1.0f : -1.0f);
         }, true},
        {"noise at -110 dBFS", [&](std::vector<float>& r) { for (float& x : r) x += 3e-6f * noise(); }, true},
        {"one click of 2e-4", [](std::vector<float>& r) { r[r.size() / 2] += 2e-4f; }, false},
        {"a steady offset of 2e-5", [](std::vector<float>& r) { for (float& x : r) x += 2e-5f; }, false},
        {"one NaN", [](std::vector<float>& r) { r[7] = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"one sample short", [](std::vector<float>& r) { r.pop_back(); }, false},
    };
    for (const Case& c : cases) {
        std::vector<float> changed = reference;
        c.change(changed);
        const SoundComparison comparison = compareSound(changed, reference);
        EXPECT_EQ(comparison.matches(), c.matches) << c.what << ": " << describe(comparison);
    }
}

} // namespace
