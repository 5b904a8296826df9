#include "product/Vindrel_OscKernels.h"

#include "product/Vindrel_Osc.h"
#include "product/Vindrel_OscPairKernels.h"

#include "AudioModulesFrame/AM_FFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using K = Vindrel_OscKernels;

bool sameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

void expectSameLanes(const AM_Float4& vector, const AM_Float4& scalar, const char* what)
{
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(sameBits(vector.lane[k], scalar.lane[k]))
            << what << " lane " << k << ": " << vector.lane[k] << " vs " << scalar.lane[k];
}

float lane(__m128 v, int k)
{
    alignas(16) float out[4];
    _mm_store_ps(out, v);
    return out[k];
}

// --- reciprocals and the saturator ------------------------------------------------------

bool hasFma()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
}

// The saturator's two forms as scalars (the fused one is std::fma, so it runs
// on every processor) and their vector kernels.
[[gnu::target("fma")]] float saturatedFused(float x)
{
    return lane(K::satFused4(_mm_set1_ps(x)), 0);
}

struct SaturatorForm {
    const char* name;
    float (*scalar)(float);
    float (*vector)(float);   // null where the processor lacks FMA
    float knee;
};

std::vector<SaturatorForm> saturatorForms()
{
    return {{"plain", K::sat, [](float x) { return lane(K::sat4(_mm_set1_ps(x)), 0); }, K::kSatKnee},
            {"fused", K::satFused, hasFma() ? saturatedFused : nullptr, K::kSatFusedKnee}};
}

// The kernels' reciprocals, output level and saturator are the exactly rounded
// IEEE operations, never a processor's estimate (whose bits differ between
// makers): each lands within a few roundings of the value computed in double.
TEST(VindrelOscKernelsExact, ReciprocalsLevelAndSaturatorAreFullPrecision)
{
    const double ulp = std::ldexp(1.0, -24);
    double worstReciprocal = 0.0;
    double worstLevel = 0.0;
    for (double x = 1.0e-6; x < 1.0e6; x *= 1.000731) {
        const float xf = static_cast<float>(x);
        worstReciprocal = std::max(worstReciprocal, std::fabs(lane(K::reciprocal4(_mm_set1_ps(xf)), 1) * xf - 1.0));
        const double level = 1.0 / std::sqrt(std::sqrt(static_cast<double>(xf)));
        worstLevel = std::max(worstLevel, std::fabs(lane(K::inverseQuarterPower4(_mm_set1_ps(xf)), 2) / level - 1.0));
        ASSERT_TRUE(sameBits(lane(K::inverseQuarterPower4(_mm_set1_ps(xf)), 0), K::inverseQuarterPower(xf)));
    }
    EXPECT_LE(worstReciprocal, ulp);
    EXPECT_LE(worstLevel, 3.0 * ulp);

    // The saturator is a rational fit within 4.2e-8 of y / sqrt(1 + y^2);
    // with the roundings of its evaluation every float lies within 7.8 ulp
    // (4.7e-7 relative, 4.3e-7 absolute) of the exact function.
    for (const SaturatorForm& form : saturatorForms()) {
        double worstSat = 0.0;
        for (float x = -16.0f; x <= 16.0f; x += 0.0009765625f) {
            const double xd = x;
            const double y = xd * (1.0 + xd * xd * (double{0.16489087f} + double{0.00985468f} * xd * xd));
            const double exact = y / std::sqrt(1.0 + y * y);
            if (exact != 0.0)
                worstSat = std::max(worstSat, std::fabs(form.scalar(x) / exact - 1.0));
        }
        EXPECT_LE(worstSat, 8.0 * ulp) << form.name;     // an estimate would be 3.7e-4 off
    }
}

TEST(VindrelOscKernelsShapers, SaturatorIsBoundedOddAndLinearNearZero)
{
    for (const SaturatorForm& form : saturatorForms()) {
        SCOPED_TRACE(form.name);
        // Finer than the rounding jitter near the limit, where the fit meets 1.
        // Rising but for the roundings' jitter (5.4e-7 at most on every float).
        float previous = -1.0f;
        for (float x = -50.0f; x <= 50.0f; x += 0.0009765625f) {
            const float y = form.scalar(x);
            ASSERT_LE(std::fabs(y), 1.0f) << x;
            ASSERT_GE(y, previous - 6.0e-7f) << x;
            previous = y;
            ASSERT_TRUE(sameBits(form.scalar(-x), -y)) << x;
            if (form.vector) {
                ASSERT_TRUE(sameBits(form.vector(x), y)) << x;
            }
        }
        EXPECT_TRUE(sameBits(form.scalar(-0.0f), -0.0f));
        EXPECT_EQ(form.scalar(1.0e-20f), 1.0e-20f);
        EXPECT_NEAR(form.scalar(0.01f), 0.01f, 0.01f * 1e-4f);
        // Exactly 1 from the knee on; below 1 short of the band where the fit meets it.
        EXPECT_EQ(form.scalar(form.knee), 1.0f);
        EXPECT_EQ(form.scalar(std::nextafter(form.knee, 20.0f)), 1.0f);
        EXPECT_EQ(form.scalar(-11.0f), -1.0f);
        EXPECT_EQ(form.scalar(20.0f), 1.0f);
        EXPECT_LT(form.scalar(10.0f), 1.0f);
        // Overflowing and undefined arguments saturate instead of becoming NaN.
        EXPECT_EQ(form.scalar(std::numeric_limits<float>::infinity()), 1.0f);
        EXPECT_EQ(form.scalar(-1.0e30f), -1.0f);
        EXPECT_EQ(form.scalar(std::numeric_limits<float>::quiet_NaN()), -1.0f);
    }
}

[[gnu::target("avx")]] float saturatedOnEightLanes(float x)
{
    return _mm256_cvtss_f32(Vindrel_OscPairKernels::sat8(_mm256_set1_ps(x)));
}

[[gnu::target("avx2,fma")]] float saturatedFusedOnEightLanes(float x)
{
    return _mm256_cvtss_f32(Vindrel_OscPairKernels::satFused8(_mm256_set1_ps(x)));
}

TEST(VindrelOscKernelsShapers, SaturatorKeepsTheScalarBitsAtItsKnee)
{
    // The vector saturators limit the argument and its square apart; at and
    // past either form's knee, and for non-finite values, they must still
    // give the scalar bits.
    const float inf = std::numeric_limits<float>::infinity();
    const float plain = K::kSatKnee;
    const float fused = K::kSatFusedKnee;
    const float cases[] = {std::nextafter(plain, 0.0f), plain, std::nextafter(plain, inf), -std::nextafter(plain, inf),
                           std::nextafter(fused, 0.0f), fused, std::nextafter(fused, inf), -std::nextafter(fused, inf),
                           10.8f, 11.0f, 5000.0f, -1.0e30f, 3.0e38f, inf, -inf,
                           std::numeric_limits<float>::quiet_NaN(), -0.0f, 1.0e-30f};
    const bool fusedEight = hasFma() && __builtin_cpu_supports("avx2");
    for (const float x : cases) {
        const float expected = K::sat(x);
        EXPECT_TRUE(sameBits(lane(K::sat4(_mm_set1_ps(x)), 0), expected)) << x;
        if (K::pairedOscillators()) {
            EXPECT_TRUE(sameBits(saturatedOnEightLanes(x), expected)) << x;
        }
        if (hasFma()) {
            EXPECT_TRUE(sameBits(saturatedFused(x), K::satFused(x))) << x;
        }
        if (fusedEight) {
            EXPECT_TRUE(sameBits(saturatedFusedOnEightLanes(x), K::satFused(x))) << x;
        }
    }
}

TEST(VindrelOscKernelsShapers, FloorIsExactForEveryFiniteValue)
{
    const float cases[][2] = {{-0.5f, -1.0f},          {2.75f, 2.0f},         {-3.0f, -3.0f},
                              {8388607.5f, 8388607.0f}, {1.0e10f, 1.0e10f},    {-3.0e9f, -3.0e9f},
                              {-1.0e-30f, -1.0f},       {0.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(K::floorExact(c[0]), c[1]);
        EXPECT_EQ(lane(K::floor4(_mm_set1_ps(c[0])), 0), c[1]);
    }
    EXPECT_EQ(K::frac(1.0e10f), 0.0f);
}

// The oscillators take a phase's fraction twice; the second time by the
// two-operation form, which must give frac4's bits for every first fraction,
// including the 1 of a tiny negative phase, -0, NaN and the huge values.
TEST(VindrelOscKernelsShapers, FractionOfAFractionKeepsTheBits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[] = {-1.0e-30f, -1.0e-8f, -0.0f, 0.0f,   0.999999940f, 1.0f,      -1.0f,  2.5f,   -2.75f,
                           8388607.5f, -8388607.5f, 1.0e10f, -3.0e9f, inf,     -inf,       nan,    1.0e-45f, -0.3f};
    auto bits = [](__m128 v) { return std::bit_cast<uint32_t>(lane(v, 0)); };
    for (float x : cases) {
        SCOPED_TRACE(x);
        const __m128 p = K::frac4(_mm_set1_ps(x));
        EXPECT_EQ(bits(K::fracOfFraction4(p)), bits(K::frac4(p)));
    }
}

// --- vector kernels against their scalar references ------------------------------------------

struct Random {
    std::mt19937 engine{1234};
    float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(engine); }
    int integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); }
    AM_Float4 vector(float low, float high)
    {
        return {{uniform(low, high), uniform(low, high), uniform(low, high), uniform(low, high)}};
    }
};

// The phase-distortion waves of the render routine, r0..r12.
constexpr float kWaves[8][13] = {
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, -1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.99f},
    {0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.99f},
    {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.96f},
    {0.75f, 0.75f, 0.0f, 0.0f, 1.0f, 2.0f, -1.5f, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.97f},
    {0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.99f},
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 32.0f, 0.995f},
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 2.0f, 1.0f, -1.0f, 32.0f, 0.995f},
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 2.0f, 32.0f, 0.995f},
};
constexpr float kWindows[4][3] = {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, {1.0f, 2.0f, -1.0f}, {0.0f, 1.0f, 2.0f}};

K::OscillatorSetup randomSetup(Random& random)
{
    K::OscillatorSetup setup{};
    setup.increment = random.vector(0.0f, 0.01f);
    setup.phaseOffset = random.vector(0.0f, 1.0f);
    setup.phaseFactor = random.vector(0.0f, 3.0f);
    setup.linearFactor = random.vector(0.0f, 0.01f);
    setup.relativeFactor = random.vector(0.0f, 10.0f);
    for (int k = 0; k < 4; ++k) {
        const int wave1 = random.integer(0, 7);
        const int wave2 = random.integer(0, 7);
        const int window = random.integer(0, 3);
        for (int j = 0; j < 13; ++j) {
            setup.shape[j].lane[k] = kWaves[wave1][j];
            setup.shapeDelta[j].lane[k] = kWaves[wave2][j] - kWaves[wave1][j];
        }
        for (int j = 0; j < 3; ++j)
            setup.window[j].lane[k] = kWindows[window][j];
        setup.table[k] = Vindrel_Osc::cosineTable();
    }
    setup.bandLimitLanes = static_cast<uint32_t>(random.integer(0, 15));
    return setup;
}

// One wave in plain windows, band-limited in every lane, lane k playing wave
// (k + 1) % 5 at its `increment`: a steady call of the one-wave form.
K::OscillatorSetup plainOneWaveSetup(Random& random, AM_Float4 increment)
{
    K::OscillatorSetup setup = randomSetup(random);
    setup.increment = increment;
    setup.features = 0u;
    setup.bandLimitLanes = 15u;
    setup.plainWindows = true;
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 13; ++j) {
            setup.shape[j].lane[k] = kWaves[(k + 1) % 5][j];
            setup.shapeDelta[j].lane[k] = 0.0f;
        }
        for (int j = 0; j < 3; ++j)
            setup.window[j].lane[k] = kWindows[0][j];
    }
    return setup;
}

TEST(VindrelOscKernelsReference, OscillatorLanesMatchTheScalarReference)
{
    // The vector kernel leaves out the stages whose source is "none"; the
    // scalar reference always runs them, so the two also show that leaving
    // them out changes no bit.
    Random random;
    for (int round = 0; round < 200; ++round) {
        K::OscillatorSetup setup = randomSetup(random);
        setup.features = round < 100 ? K::kAllFeatures : static_cast<uint32_t>(random.integer(0, K::kAllFeatures));
        const bool on[6] = {(setup.features & K::kUsesPm) != 0,         (setup.features & K::kUsesFm) != 0,
                            (setup.features & K::kUsesFractal) != 0,    (setup.features & K::kUsesPdSource) != 0,
                            (setup.features & K::kUsesVolumeSource) != 0, (setup.features & K::kUsesSecondWave) != 0};
        if (!on[5]) {
            for (AM_Float4& delta : setup.shapeDelta)
                delta = {};
        }
        K::OscillatorSample vector{};
        vector.phase = random.vector(0.0f, 1.0f);
        for (int sample = 0; sample < 64; ++sample) {
            vector.pmSource = on[0] ? random.vector(-2.0f, 2.0f) : AM_Float4{};
            vector.fmSource = on[1] ? random.vector(-12.0f, 12.0f) : AM_Float4{};
            vector.fractalSource = on[2] ? random.vector(-1.0f, 1.0f) : AM_Float4{};
            vector.pdSource = on[3] ? random.vector(-1.0f, 1.0f) : AM_Float4{};
            vector.volumeSource = on[4] ? random.vector(-1.0f, 1.0f) : AM_Float4{};
            for (AM_Float4& value : vector.running)
                value = random.vector(-1.5f, 5.0f);
            if (!on[2])
                vector.running[K::kFractalAmount] = {};
            K::OscillatorSample scalar = vector;
            K::oscillatorSample4(setup, vector);
            K::oscillatorSampleScalar(setup, scalar);
            SCOPED_TRACE(::testing::Message() << "round " << round << " sample " << sample);
            expectSameLanes(vector.phase, scalar.phase, "phase");
            expectSameLanes(vector.raw, scalar.raw, "raw");
            expectSameLanes(vector.output, scalar.output, "output");
            if (::testing::Test::HasFailure())
                return;
            // A band-limited lane may carry the residuals of a few steps on
            // top (here, where the phase jumps at random, far from where they belong).
            for (int k = 0; k < 4; ++k) {
                ASSERT_TRUE(std::isfinite(vector.raw.lane[k]));
                ASSERT_LE(std::fabs(vector.raw.lane[k]), (setup.bandLimitLanes >> k & 1u) != 0 ? 5.0f : 1.0f + 1e-5f);
            }
        }
    }
}

TEST(VindrelOscKernelsReference, PlainWindowsChangeNoBit)
{
    // Waves without a "Res" window and the fractal window "off": leaving the
    // window products out gives the same bits as multiplying by them.
    Random random;
    for (int round = 0; round < 50; ++round) {
        K::OscillatorSetup setup = randomSetup(random);
        setup.features &= ~static_cast<uint32_t>(K::kUsesFractal);
        for (int k = 0; k < 4; ++k) {
            const int waves[2] = {random.integer(0, 4), random.integer(0, 4)};
            for (int j = 0; j < 13; ++j) {
                setup.shape[j].lane[k] = kWaves[waves[0]][j];
                setup.shapeDelta[j].lane[k] = kWaves[waves[1]][j] - kWaves[waves[0]][j];
            }
            for (int j = 0; j < 3; ++j)
                setup.window[j].lane[k] = kWindows[0][j];
        }
        K::OscillatorSetup plain = setup;
        plain.plainWindows = true;
        K::OscillatorSample a{};
        a.phase = random.vector(0.0f, 1.0f);
        for (int sample = 0; sample < 64; ++sample) {
            a.pmSource = random.vector(-2.0f, 2.0f);
            a.fmSource = random.vector(-12.0f, 12.0f);
            a.pdSource = random.vector(-1.0f, 1.0f);
            for (AM_Float4& value : a.running)
                value = random.vector(-1.5f, 5.0f);
            a.running[K::kFractalAmount] = {};
            K::OscillatorSample b = a;
            K::oscillatorSample4(setup, a);
            K::oscillatorSample4(plain, b);
            SCOPED_TRACE(::testing::Message() << "round " << round << " sample " << sample);
            expectSameLanes(b.raw, a.raw, "raw");
            expectSameLanes(b.output, a.output, "output");
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST(VindrelOscKernelsReference, SteadyShapeChangesNoBit)
{
    // A PD amount that stands still for the call: the segment bounds and
    // slopes computed once per half cycle give the scalar reference's bits,
    // for both waves, amounts outside 0..1 and a negative zero included.
    Random random;
    for (int round = 0; round < 100; ++round) {
        K::OscillatorSetup setup = randomSetup(random);
        setup.features = static_cast<uint32_t>(random.integer(0, K::kAllFeatures)) &
                         ~static_cast<uint32_t>(K::kUsesPdSource);
        if ((setup.features & K::kUsesSecondWave) == 0) {
            for (AM_Float4& delta : setup.shapeDelta)
                delta = {};
        }
        AM_Float4 amount = random.vector(-0.5f, 1.5f);
        if (round % 10 == 0)
            amount = {{-0.0f, 0.0f, 1.0f, 0.25f}};
        K::prepareSteadyShape(setup, _mm_loadu_ps(amount.lane));
        K::OscillatorSample vector{};
        vector.phase = random.vector(0.0f, 1.0f);
        for (int sample = 0; sample < 64; ++sample) {
            auto source = [&](uint32_t feature, float range) {
                return (setup.features & feature) != 0 ? random.vector(-range, range) : AM_Float4{};
            };
            vector.pmSource = source(K::kUsesPm, 2.0f);
            vector.fmSource = source(K::kUsesFm, 12.0f);
            vector.fractalSource = source(K::kUsesFractal, 1.0f);
            vector.volumeSource = source(K::kUsesVolumeSource, 1.0f);
            vector.pdSource = {};
            for (AM_Float4& value : vector.running)
                value = random.vector(-1.5f, 5.0f);
            vector.running[K::kPdAmount] = amount;
            if ((setup.features & K::kUsesFractal) == 0)
                vector.running[K::kFractalAmount] = {};
            K::OscillatorSample scalar = vector;
            K::oscillatorSample4(setup, vector);
            K::oscillatorSampleScalar(setup, scalar);
            SCOPED_TRACE(::testing::Message() << "round " << round << " sample " << sample);
            expectSameLanes(vector.phase, scalar.phase, "phase");
            expectSameLanes(vector.raw, scalar.raw, "raw");
            expectSameLanes(vector.output, scalar.output, "output");
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST(VindrelOscKernelsReference, PairedStepsGiveTheFourLaneSamples)
{
    // Oscillators without source stages and with a steady shape, two samples
    // per eight-lane pass (four of the two heard lanes in the heard form): each sample as oscillator4 renders it alone (the
    // residuals from the cached tables, within their rounding), across steps
    // (band-limited lanes at high increments), both waves, plain and shaped
    // windows and a ramping volume. 80 samples: steps are summed in blocks of
    // 64, so one call crosses a block's end. The calls come in two pieces and
    // every round keeps the cache of the round before, whose widths differ:
    // a table formed for another width must not be used. Rounds without
    // band-limiting read a table of their own in each lane, so the passes
    // take their points from four tables.
    if (!K::pairedOscillators())
        GTEST_SKIP() << "no AVX on this processor";
    Random random;
    constexpr int kSamples = 80;
    auto cache = std::make_unique<K::StepResidualCache>();
    std::memset(static_cast<void*>(cache.get()), 0, sizeof(K::StepResidualCache));
    constexpr int kTableSize = static_cast<int>(K::kTablePoints) + 4;
    std::vector<float> laneTables(4 * kTableSize);
    for (float& point : laneTables)
        point = random.uniform(-1.0f, 1.0f);
    for (int round = 0; round < 100; ++round) {
        K::OscillatorSetup setup = randomSetup(random);
        setup.increment = random.vector(0.0f, round % 2 == 0 ? 0.01f : 0.2f);
        setup.features = random.integer(0, 1) != 0 ? static_cast<uint32_t>(K::kUsesSecondWave) : 0u;
        if ((setup.features & K::kUsesSecondWave) == 0) {
            for (AM_Float4& delta : setup.shapeDelta)
                delta = {};
        }
        setup.bandLimitLanes = round % 3 == 0 ? 0u : 15u;
        if (setup.bandLimitLanes == 0) {
            for (int k = 0; k < 4; ++k)
                setup.table[k] = laneTables.data() + (3 - k) * kTableSize;
        }
        setup.plainWindows = round % 4 == 0;
        if (setup.plainWindows) {
            for (int k = 0; k < 4; ++k) {
                const int wave = random.integer(0, 4);
                for (int j = 0; j < 13; ++j) {
                    setup.shape[j].lane[k] = kWaves[wave][j];
                    setup.shapeDelta[j].lane[k] = 0.0f;
                }
                for (int j = 0; j < 3; ++j)
                    setup.window[j].lane[k] = kWindows[0][j];
            }
        }
        const AM_Float4 amount = random.vector(-0.2f, 1.2f);
        K::prepareSteadyShape(setup, _mm_loadu_ps(amount.lane));

        __m128 phases[kSamples];
        __m128 volumes[kSamples];
        K::OscillatorSample single{};
        single.phase = random.vector(0.0f, 1.0f);
        single.running[K::kPdAmount] = amount;
        AM_Float4 expectedRaw[kSamples];
        AM_Float4 expectedOutput[kSamples];
        for (int i = 0; i < kSamples; ++i) {
            single.running[K::kVolume] = random.vector(-0.5f, 1.5f);
            K::oscillatorSample4(setup, single);
            phases[i] = _mm_load_ps(single.phase.lane);
            volumes[i] = _mm_load_ps(single.running[K::kVolume].lane);
            expectedRaw[i] = single.raw;
            expectedOutput[i] = single.output;
        }
        __m128 raw[kSamples];
        __m128 output[kSamples];
        K::steadyOscillatorPairs(setup, *cache, phases, volumes, kSamples / 4, raw, output);
        K::steadyOscillatorPairs(setup, *cache, phases + kSamples / 2, volumes + kSamples / 2, kSamples / 4,
                                 raw + kSamples / 2, output + kSamples / 2);
        // The heard lanes' form: four samples of lanes 1 and 2 per pass, the
        // same bits there, 0 in lanes 3 and 4.
        __m128 heardRaw[kSamples];
        __m128 heardOutput[kSamples];
        K::steadyHeardOscillators(setup, *cache, phases, volumes, kSamples / 8, heardRaw, heardOutput);
        K::steadyHeardOscillators(setup, *cache, phases + kSamples / 2, volumes + kSamples / 2, kSamples / 8,
                                  heardRaw + kSamples / 2, heardOutput + kSamples / 2);
        for (int i = 0; i < kSamples; ++i) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " sample " << i);
            AM_Float4 pairedRaw;
            AM_Float4 pairedOutput;
            _mm_store_ps(pairedRaw.lane, raw[i]);
            _mm_store_ps(pairedOutput.lane, output[i]);
            AM_Float4 expectedHeardRaw = pairedRaw;
            AM_Float4 expectedHeardOutput = pairedOutput;
            for (int k = 2; k < 4; ++k) {
                expectedHeardRaw.lane[k] = 0.0f;
                expectedHeardOutput.lane[k] = 0.0f;
            }
            AM_Float4 heard;
            _mm_store_ps(heard.lane, heardRaw[i]);
            expectSameLanes(heard, expectedHeardRaw, "heard raw");
            _mm_store_ps(heard.lane, heardOutput[i]);
            expectSameLanes(heard, expectedHeardOutput, "heard output");
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(pairedRaw.lane[k], expectedRaw[i].lane[k], 1e-6f) << "raw lane " << k;
                EXPECT_NEAR(pairedOutput.lane[k], expectedOutput[i].lane[k], 2e-6f) << "output lane " << k;
            }
            if (setup.bandLimitLanes == 0) {
                expectSameLanes(pairedRaw, expectedRaw[i], "raw");
                expectSameLanes(pairedOutput, expectedOutput[i], "output");
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// At high increments a lane is near a step at every phase, and a one-wave
// call with plain windows leaves its near test out: every sample must still
// take the residuals oscillator4 gives it, paired and in the heard form.
TEST(VindrelOscKernelsReference, CallsNearAStepAtEveryPhaseKeepTheirResiduals)
{
    if (!K::pairedOscillators())
        GTEST_SKIP() << "no AVX on this processor";
    Random random;
    constexpr int kSamples = 72;
    auto cache = std::make_unique<K::StepResidualCache>();
    std::memset(static_cast<void*>(cache.get()), 0, sizeof(K::StepResidualCache));
    for (const float increment : {0.09f, 0.2f, 0.45f}) {
        SCOPED_TRACE(::testing::Message() << "increment " << increment);
        K::OscillatorSetup setup = plainOneWaveSetup(random, {{increment, 0.003f, increment * 0.7f, 0.01f}});
        const AM_Float4 amount = random.vector(0.2f, 1.0f);
        K::prepareSteadyShape(setup, _mm_loadu_ps(amount.lane));
        K::OscillatorSample single{};
        single.phase = random.vector(0.0f, 1.0f);
        single.running[K::kPdAmount] = amount;
        single.running[K::kVolume] = {{1.0f, 0.5f, 0.25f, 1.0f}};
        __m128 phases[kSamples];
        __m128 volumes[kSamples];
        AM_Float4 expected[kSamples];
        for (int i = 0; i < kSamples; ++i) {
            K::oscillatorSample4(setup, single);
            phases[i] = _mm_load_ps(single.phase.lane);
            volumes[i] = _mm_load_ps(single.running[K::kVolume].lane);
            expected[i] = single.output;
        }
        __m128 raw[kSamples];
        __m128 output[kSamples];
        __m128 heardRaw[kSamples];
        __m128 heardOutput[kSamples];
        K::steadyOscillatorPairs(setup, *cache, phases, volumes, kSamples / 2, raw, output);
        K::steadyHeardOscillators(setup, *cache, phases, volumes, kSamples / 4, heardRaw, heardOutput);
        for (int i = 0; i < kSamples; ++i) {
            SCOPED_TRACE(::testing::Message() << "sample " << i);
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(lane(output[i], k), expected[i].lane[k], 2e-6f) << "paired lane " << k;
                EXPECT_TRUE(sameBits(lane(heardOutput[i], k), k < 2 ? lane(output[i], k) : 0.0f)) << "heard lane " << k;
            }
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

// A block of passes near many steps queues more residuals than its queue
// holds at once, so it runs part of them before the block ends: every sample
// must keep the bits of calls of two passes, whose few residuals never fill
// it, in the paired form (two samples a pass) and the heard one (four). At a
// low pitch a long call has runs of passes near no step between the ones
// near a step, and its blocks cross them: the same bits again.
TEST(VindrelOscKernelsReference, AFullResidualQueueKeepsEverySamplesBits)
{
    if (!K::pairedOscillators())
        GTEST_SKIP() << "no AVX on this processor";
    struct Case {
        const char* name;
        AM_Float4 increment;
        int samples;
    };
    const Case cases[] = {
        {"one block near many steps", {{0.1f, 0.07f, 0.12f, 0.05f}}, 64},
        {"blocks across runs near none", {{0.004f, 0.006f, 0.005f, 0.0035f}}, 320},
    };
    constexpr int kMaxSamples = 320;
    Random random;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<K::StepResidualCache> caches[2];
        for (auto& cache : caches) {
            cache = std::make_unique<K::StepResidualCache>();
            std::memset(static_cast<void*>(cache.get()), 0, sizeof(K::StepResidualCache));
        }
        K::OscillatorSetup setup = plainOneWaveSetup(random, c.increment);
        K::prepareSteadyShape(setup, _mm_loadu_ps(random.vector(0.2f, 1.0f).lane));
        __m128 phases[kMaxSamples];
        __m128 volumes[kMaxSamples];
        __m128 phase = _mm_loadu_ps(random.vector(0.0f, 1.0f).lane);
        for (int i = 0; i < c.samples; ++i) {
            phase = _mm_add_ps(phase, _mm_load_ps(setup.increment.lane));
            phases[i] = phase;
            volumes[i] = _mm_loadu_ps(random.vector(0.0f, 1.0f).lane);
        }
        for (const int perPass : {2, 4}) {
            SCOPED_TRACE(::testing::Message() << perPass << " samples a pass");
            const auto render = [&](K::StepResidualCache& cache, int from, int passes, __m128* raw, __m128* output) {
                if (perPass == 2)
                    K::steadyOscillatorPairs(setup, cache, phases + from, volumes + from, passes, raw + from,
                                             output + from);
                else
                    K::steadyHeardOscillators(setup, cache, phases + from, volumes + from, passes, raw + from,
                                              output + from);
            };
            __m128 raw[kMaxSamples];
            __m128 output[kMaxSamples];
            __m128 shortRaw[kMaxSamples];
            __m128 shortOutput[kMaxSamples];
            render(*caches[0], 0, c.samples / perPass, raw, output);
            for (int i = 0; i < c.samples; i += 2 * perPass)
                render(*caches[1], i, 2, shortRaw, shortOutput);
            for (int i = 0; i < c.samples; ++i) {
                SCOPED_TRACE(::testing::Message() << "sample " << i);
                for (int k = 0; k < 4; ++k) {
                    EXPECT_TRUE(sameBits(lane(raw[i], k), lane(shortRaw[i], k))) << "raw lane " << k;
                    EXPECT_TRUE(sameBits(lane(output[i], k), lane(shortOutput[i], k))) << "output lane " << k;
                }
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// The steady passes take the fraction of a phase as oscillator4 does, bit
// for bit, for every phase: signed zeros (with offsets of either sign),
// whole numbers, values just below a whole one, phases past 2^23 and 2^31,
// negative ones, infinities and NaN. An increment of -0 leaves each phase as
// given; no band-limiting, so the four-lane kernel's bits are the answer.
TEST(VindrelOscKernelsReference, SteadyPassesTakeEveryPhaseAsTheFourLaneKernel)
{
    if (!K::pairedOscillators())
        GTEST_SKIP() << "no AVX on this processor";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[] = {-0.0f,      0.0f,     -1.0e-30f, 1.0e-45f, -1.0f,       1.0f,      2.0f,
                           0.99999994f, -0.75f,  -2.5f,     8388607.5f, -8388607.5f, 8388608.0f, 3.0e9f,
                           -3.0e9f,    1.0e30f,  inf,       -inf,     nan,         0.5f};
    constexpr int kCases = static_cast<int>(sizeof cases / sizeof cases[0]);
    static_assert(kCases % 4 == 0, "whole passes of either form");
    Random random;
    auto cache = std::make_unique<K::StepResidualCache>();
    std::memset(static_cast<void*>(cache.get()), 0, sizeof(K::StepResidualCache));
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        K::OscillatorSetup setup = randomSetup(random);
        setup.increment = {{-0.0f, -0.0f, -0.0f, -0.0f}};
        setup.phaseOffset = {{-0.0f, 0.0f, round % 2 == 0 ? -0.0f : 0.25f, -0.5f}};
        setup.features = round % 2 == 0 ? static_cast<uint32_t>(K::kUsesSecondWave) : 0u;
        if ((setup.features & K::kUsesSecondWave) == 0) {
            for (AM_Float4& delta : setup.shapeDelta)
                delta = {};
        }
        setup.bandLimitLanes = 0;
        setup.plainWindows = false;
        const AM_Float4 amount = random.vector(0.0f, 1.0f);
        K::prepareSteadyShape(setup, _mm_loadu_ps(amount.lane));
        __m128 phases[kCases];
        __m128 volumes[kCases];
        AM_Float4 expectedRaw[kCases];
        AM_Float4 expectedOutput[kCases];
        for (int i = 0; i < kCases; ++i) {
            K::OscillatorSample single{};
            for (int k = 0; k < 4; ++k)
                single.phase.lane[k] = cases[(i + 5 * k) % kCases];
            single.running[K::kPdAmount] = amount;
            single.running[K::kVolume] = random.vector(0.0f, 1.0f);
            K::oscillatorSample4(setup, single);
            phases[i] = _mm_load_ps(single.phase.lane);
            volumes[i] = _mm_load_ps(single.running[K::kVolume].lane);
            expectedRaw[i] = single.raw;
            expectedOutput[i] = single.output;
        }
        __m128 raw[kCases];
        __m128 output[kCases];
        __m128 heardRaw[kCases];
        __m128 heardOutput[kCases];
        K::steadyOscillatorPairs(setup, *cache, phases, volumes, kCases / 2, raw, output);
        K::steadyHeardOscillators(setup, *cache, phases, volumes, kCases / 4, heardRaw, heardOutput);
        for (int i = 0; i < kCases; ++i) {
            SCOPED_TRACE(::testing::Message() << "sample " << i);
            AM_Float4 got;
            _mm_store_ps(got.lane, raw[i]);
            expectSameLanes(got, expectedRaw[i], "raw");
            _mm_store_ps(got.lane, output[i]);
            expectSameLanes(got, expectedOutput[i], "output");
            for (int k = 0; k < 2; ++k) {
                EXPECT_TRUE(sameBits(lane(heardRaw[i], k), expectedRaw[i].lane[k])) << "heard raw lane " << k;
                EXPECT_TRUE(sameBits(lane(heardOutput[i], k), expectedOutput[i].lane[k])) << "heard output lane " << k;
            }
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

// The standing-volume form advances the phases itself and takes one volume:
// it must give steadyHeardOscillators' bits for the arrays of those phases
// and that volume, across steps, both waves, plain and shaped windows, a
// volume with negative and -0 lanes and calls over a block's end, and leave
// the phase on the last sample's. With only the last raw wave asked for,
// that one and every output must keep their bits.
TEST(VindrelOscKernelsReference, StandingVolumeGivesTheHeardLanesBits)
{
    if (!K::pairedOscillators())
        GTEST_SKIP() << "no AVX on this processor";
    Random random;
    constexpr int kSamples = 80;
    std::unique_ptr<K::StepResidualCache> caches[3];
    for (auto& cache : caches) {
        cache = std::make_unique<K::StepResidualCache>();
        std::memset(static_cast<void*>(cache.get()), 0, sizeof(K::StepResidualCache));
    }
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        K::OscillatorSetup setup = randomSetup(random);
        setup.increment = random.vector(0.0f, round % 2 == 0 ? 0.01f : 0.2f);
        setup.features = round % 5 < 2 ? static_cast<uint32_t>(K::kUsesSecondWave) : 0u;
        if ((setup.features & K::kUsesSecondWave) == 0) {
            for (AM_Float4& delta : setup.shapeDelta)
                delta = {};
        }
        setup.bandLimitLanes = round % 3 == 0 ? 0u : 15u;
        setup.plainWindows = round % 4 == 0;
        if (setup.plainWindows) {
            for (int k = 0; k < 4; ++k) {
                for (int j = 0; j < 3; ++j)
                    setup.window[j].lane[k] = kWindows[0][j];
            }
        }
        K::prepareSteadyShape(setup, _mm_loadu_ps(random.vector(-0.2f, 1.2f).lane));
        AM_Float4 level = random.vector(-0.5f, 1.5f);
        if (round % 7 == 0)
            level.lane[1] = -0.0f;
        const __m128 volume = _mm_loadu_ps(level.lane);
        const __m128 start = _mm_loadu_ps(random.vector(0.0f, 1.0f).lane);

        __m128 phases[kSamples];
        __m128 volumes[kSamples];
        __m128 phase = start;
        for (int i = 0; i < kSamples; ++i) {
            phase = _mm_add_ps(phase, _mm_load_ps(setup.increment.lane));
            phases[i] = phase;
            volumes[i] = volume;
        }
        __m128 raw[kSamples];
        __m128 output[kSamples];
        K::steadyHeardOscillators(setup, *caches[0], phases, volumes, kSamples / 4, raw, output);
        for (const bool lastRawOnly : {false, true}) {
            SCOPED_TRACE(lastRawOnly ? "last raw only" : "every raw");
            __m128 standingRaw[kSamples];
            __m128 standingOutput[kSamples];
            std::fill_n(standingRaw, kSamples, _mm_set1_ps(7.0f));
            std::fill_n(standingOutput, kSamples, _mm_set1_ps(7.0f));
            __m128 running = start;
            K::steadyHeardStanding(setup, *caches[lastRawOnly ? 2 : 1], running, volume, kSamples / 4, lastRawOnly,
                                   standingRaw, standingOutput);
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE(sameBits(lane(running, k), lane(phase, k))) << "phase lane " << k;
            for (int i = 0; i < kSamples; ++i) {
                SCOPED_TRACE(::testing::Message() << "sample " << i);
                for (int k = 0; k < 4; ++k) {
                    EXPECT_TRUE(sameBits(lane(standingOutput[i], k), lane(output[i], k))) << "output lane " << k;
                    if (!lastRawOnly || i == kSamples - 1) {
                        EXPECT_TRUE(sameBits(lane(standingRaw[i], k), lane(raw[i], k))) << "raw lane " << k;
                    }
                }
            }
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

// The heard lanes' residuals join their samples at a block's end. A sample
// no step reaches must keep the wave's bits, one a step reaches must take
// its residual, wherever in the pass it falls. Cases from no step to eight
// (both lanes in all four samples) per pass, in one lane or both, at the
// pass's first or last sample; each call is 80 samples, over a block's end.
TEST(VindrelOscKernelsReference, HeardResidualsJoinTheSamplesStepsReach)
{
    if (!K::pairedOscillators())
        GTEST_SKIP() << "no AVX on this processor";
    struct Case {
        const char* name;
        float increment1, increment2, amount;
        uint32_t bands;
        int wave;
        bool secondWave, plainWindows;
    };
    const Case cases[] = {
        // With the PD amount near 1 the segments are narrow: a step reaches
        // about 4 of a lane's 17 samples a cycle at 0.03; near 0 they are
        // half a cycle wide and steps reach every sample.
        {"steps in lane 1", 0.03f, 0.003f, 0.95f, 1u, 0, false, true},
        {"steps in lane 2", 0.004f, 0.035f, 0.95f, 2u, 0, false, true},
        {"steps in both lanes", 0.03f, 0.041f, 0.95f, 3u, 1, false, true},
        {"steps in every sample", 0.17f, 0.23f, 0.1f, 3u, 1, false, true},
        {"shaped windows", 0.04f, 0.013f, 0.9f, 3u, 1, false, false},
        {"two waves", 0.05f, 0.06f, 0.5f, 3u, 0, true, false},
    };
    constexpr int kSamples = 80;
    Random random;
    auto cache = std::make_unique<K::StepResidualCache>();
    std::memset(static_cast<void*>(cache.get()), 0, sizeof(K::StepResidualCache));
    unsigned stepCounts = 0;   // bit n: a pass with n stepped samples of the two lanes
    bool firstOnly = false;
    bool lastOnly = false;
    for (const Case& c : cases) {
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(::testing::Message() << c.name << ", round " << round);
            K::OscillatorSetup setup = randomSetup(random);
            setup.increment = {{c.increment1, c.increment2, 0.01f, 0.02f}};
            setup.features = c.secondWave ? static_cast<uint32_t>(K::kUsesSecondWave) : 0u;
            setup.plainWindows = c.plainWindows;
            for (int k = 0; k < 4; ++k) {
                for (int j = 0; j < 13; ++j) {
                    setup.shape[j].lane[k] = kWaves[c.wave][j];
                    setup.shapeDelta[j].lane[k] = c.secondWave ? kWaves[4][j] - kWaves[c.wave][j] : 0.0f;
                }
                for (int j = 0; j < 3 && c.plainWindows; ++j)
                    setup.window[j].lane[k] = kWindows[0][j];
            }
            const AM_Float4 amount = {{c.amount, c.amount + 0.01f, 0.5f, 0.5f}};
            K::prepareSteadyShape(setup, _mm_loadu_ps(amount.lane));
            K::OscillatorSetup unbanded = setup;
            unbanded.bandLimitLanes = 0u;
            setup.bandLimitLanes = c.bands;

            // The per-sample kernel with and without the steps.
            __m128 phases[kSamples];
            __m128 volumes[kSamples];
            AM_Float4 stepped[kSamples];
            AM_Float4 plain[kSamples];
            K::OscillatorSample single{};
            single.phase = random.vector(0.0f, 1.0f);
            single.running[K::kPdAmount] = amount;
            for (int i = 0; i < kSamples; ++i) {
                single.running[K::kVolume] = random.vector(-0.5f, 1.5f);
                K::OscillatorSample without = single;
                K::oscillatorSample4(unbanded, without);
                plain[i] = without.raw;
                K::oscillatorSample4(setup, single);
                stepped[i] = single.raw;
                phases[i] = _mm_load_ps(single.phase.lane);
                volumes[i] = _mm_load_ps(single.running[K::kVolume].lane);
            }
            __m128 raw[kSamples];
            __m128 output[kSamples];
            K::steadyHeardOscillators(setup, *cache, phases, volumes, kSamples / 8, raw, output);
            K::steadyHeardOscillators(setup, *cache, phases + kSamples / 2, volumes + kSamples / 2, kSamples / 8,
                                      raw + kSamples / 2, output + kSamples / 2);
            for (int pass = 0; pass < kSamples / 4; ++pass) {
                int count = 0;
                int samples = 0;
                for (int h = 0; h < 4; ++h) {
                    const int i = 4 * pass + h;
                    SCOPED_TRACE(::testing::Message() << "sample " << i);
                    for (int k = 0; k < 2; ++k) {
                        const float heard = lane(raw[i], k);
                        if (sameBits(stepped[i].lane[k], plain[i].lane[k])) {
                            EXPECT_TRUE(sameBits(heard, plain[i].lane[k])) << "lane " << k << " without a step";
                        } else {
                            ++count;
                            samples |= 1 << h;
                            EXPECT_NEAR(heard, stepped[i].lane[k], 1e-6f) << "lane " << k << " with a step";
                        }
                        const float level = std::max(lane(volumes[i], k), 0.0f);
                        EXPECT_TRUE(sameBits(lane(output[i], k), level * heard)) << "output lane " << k;
                    }
                    EXPECT_EQ(lane(raw[i], 2), 0.0f);
                    EXPECT_EQ(lane(raw[i], 3), 0.0f);
                }
                stepCounts |= 1u << count;
                firstOnly = firstOnly || samples == 1;
                lastOnly = lastOnly || samples == 8;
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
    // The cases reach every count of stepped samples in a pass, and steps at
    // only a pass's first and only its last sample.
    EXPECT_EQ(stepCounts, 0x1ffu);
    EXPECT_TRUE(firstOnly);
    EXPECT_TRUE(lastOnly);
}

// A voice's cache keeps the step terms of its last steady call for the next
// one (and with one wave its near test). A call with one input edited, or
// none, must render as with a cache of its own, from one wave or two, and so
// must a call of the other pass layout and a cache copied elsewhere (its
// kept terms must not point into the place it was copied from).
TEST(VindrelOscKernelsReference, KeptStepTermsServeOnlyTheInputsTheyCameFrom)
{
    if (!K::pairedOscillators())
        GTEST_SKIP() << "no AVX on this processor";
    constexpr int kSamples = 32;
    Random random;
    K::OscillatorSetup base = randomSetup(random);
    // Fast enough that every phase is near a step, and slow enough that few are.
    const AM_Float4 increments[] = {random.vector(0.05f, 0.2f), random.vector(0.004f, 0.02f)};
    base.bandLimitLanes = 15u;
    const AM_Float4 amount = random.vector(0.0f, 0.8f);
    __m128 phases[kSamples];
    __m128 volumes[kSamples];
    for (int i = 0; i < kSamples; ++i) {
        const AM_Float4 phase = random.vector(0.0f, 1.0f);
        phases[i] = _mm_loadu_ps(phase.lane);
        volumes[i] = _mm_set1_ps(1.0f);
    }
    auto render = [&](K::OscillatorSetup setup, const AM_Float4& pd, K::StepResidualCache& cache, bool heard) {
        K::prepareSteadyShape(setup, _mm_loadu_ps(pd.lane));
        __m128 raw[kSamples];
        __m128 output[kSamples];
        if (heard)
            K::steadyHeardOscillators(setup, cache, phases, volumes, kSamples / 4, raw, output);
        else
            K::steadyOscillatorPairs(setup, cache, phases, volumes, kSamples / 2, raw, output);
        std::vector<AM_Float4> out(kSamples);
        for (int i = 0; i < kSamples; ++i)
            _mm_storeu_ps(out[i].lane, raw[i]);
        return out;
    };
    auto freshCache = [] {
        auto cache = std::make_unique<K::StepResidualCache>();
        std::memset(static_cast<void*>(cache.get()), 0, sizeof(K::StepResidualCache));
        return cache;
    };
    auto expectSame = [](const std::vector<AM_Float4>& a, const std::vector<AM_Float4>& b) {
        for (int i = 0; i < kSamples && !::testing::Test::HasFailure(); ++i) {
            SCOPED_TRACE(::testing::Message() << "sample " << i);
            expectSameLanes(a[i], b[i], "raw");
        }
    };
    struct Edit {
        const char* name;
        void (*apply)(K::OscillatorSetup&, AM_Float4&);
    };
    const Edit edits[] = {
        {"increment", [](K::OscillatorSetup& s, AM_Float4&) { s.increment.lane[1] *= 1.05f; }},
        {"PD amount", [](K::OscillatorSetup&, AM_Float4& pd) { pd.lane[0] += 0.1f; }},
        {"first wave", [](K::OscillatorSetup& s, AM_Float4&) { s.shape[0].lane[1] *= 0.9f; }},
        {"second wave", [](K::OscillatorSetup& s, AM_Float4&) { s.shapeDelta[1].lane[0] += 0.05f; }},
        {"band-limited lanes", [](K::OscillatorSetup& s, AM_Float4&) { s.bandLimitLanes = 5u; }},
        {"one wave", [](K::OscillatorSetup& s, AM_Float4&) { s.features = 0u; }},
        {"two waves", [](K::OscillatorSetup& s, AM_Float4&) { s.features = K::kUsesSecondWave; }},
    };
    for (int run = 0; run < 4; ++run) {
        const uint32_t waves = (run & 1) == 0 ? K::kUsesSecondWave : 0u;
        base.features = waves;
        base.increment = increments[run >> 1];
        for (bool heard : {false, true}) {
            for (const Edit& edit : edits) {
                SCOPED_TRACE(::testing::Message() << edit.name << (heard ? ", heard lanes" : ", pairs")
                                                  << (waves != 0u ? ", from two waves" : ", from one wave")
                                                  << (run < 2 ? ", fast" : ", slow"));
                K::OscillatorSetup edited = base;
                AM_Float4 editedAmount = amount;
                edit.apply(edited, editedAmount);
                auto warm = freshCache();
                render(base, amount, *warm, heard);
                const std::vector<AM_Float4> kept = render(edited, editedAmount, *warm, heard);
                auto own = freshCache();
                expectSame(kept, render(edited, editedAmount, *own, heard));
            }
            SCOPED_TRACE(::testing::Message() << (heard ? "heard lanes" : "pairs")
                                              << (waves != 0u ? ", two waves" : ", one wave")
                                              << (run < 2 ? ", fast" : ", slow"));
            auto own = freshCache();
            const std::vector<AM_Float4> expected = render(base, amount, *own, heard);
            auto other = freshCache();
            render(base, amount, *other, !heard);
            expectSame(render(base, amount, *other, heard), expected);
            auto copied = freshCache();
            std::memcpy(static_cast<void*>(copied.get()), other.get(), sizeof(K::StepResidualCache));
            std::memset(static_cast<void*>(other.get()), 0xff, sizeof(K::StepResidualCache));
            expectSame(render(base, amount, *copied, heard), expected);
        }
    }
}

// The ladder's two forms: the plain one every processor runs, and the fused
// one of the AVX2/FMA path, each with its scalar reference.
struct LadderForm {
    const char* name;
    void (*vector)(K::LadderState&, const K::LadderInput&, K::LadderTaps&);
    void (*scalar)(K::LadderState&, const K::LadderInput&, K::LadderTaps&);
    bool needsFma;
};
const LadderForm kLadderForms[] = {
    {"plain", K::ladderSample4, K::ladderSampleScalar, false},
    {"fused", K::ladderSampleFused4, K::ladderSampleFusedScalar, true},
};

TEST(VindrelOscKernelsReference, LaddersMatchTheScalarReference)
{
    // The states evolve over many samples, so any difference in an operation's
    // order would grow and show. The last rounds leave out the resonance of
    // every lane (the kernels then form no feedback) or of two (they must).
    for (const LadderForm& form : kLadderForms) {
        if (form.needsFma && !hasFma())
            continue;
        SCOPED_TRACE(form.name);
        Random random;
        for (int round = 0; round < 24; ++round) {
            K::LadderState vectorState{};
            K::LadderState scalarState{};
            const AM_Float4 gain = random.vector(0.1f, 16.0f);
            for (int sample = 0; sample < 2000; ++sample) {
                K::LadderInput in{};
                in.input = random.vector(-(round + 1.0f), round + 1.0f);
                in.resonance = random.vector(0.0f, round < 10 ? 2.0f : 40.0f);
                if (round >= 20)
                    in.resonance.lane[0] = in.resonance.lane[2] = 0.0f;
                if (round >= 22)
                    in.resonance.lane[1] = in.resonance.lane[3] = 0.0f;
                in.gain = gain;
                in.coefficient = random.vector(0.001f, 0.42f);
                in.white = random.uniform(-1.0f, 1.0f);
                in.highpass = 0.9967f;
                K::LadderTaps vectorTaps{};
                K::LadderTaps scalarTaps{};
                form.vector(vectorState, in, vectorTaps);
                form.scalar(scalarState, in, scalarTaps);
                SCOPED_TRACE(::testing::Message() << "round " << round << " sample " << sample);
                for (int j = 0; j < 10; ++j)
                    expectSameLanes(vectorState.v[j], scalarState.v[j], "state");
                expectSameLanes(vectorTaps.lowpass, scalarTaps.lowpass, "lowpass");
                expectSameLanes(vectorTaps.highpass, scalarTaps.highpass, "highpass");
                expectSameLanes(vectorTaps.bandpass, scalarTaps.bandpass, "bandpass");
                expectSameLanes(vectorTaps.lp6, scalarTaps.lp6, "lp6");
                expectSameLanes(vectorTaps.lp12, scalarTaps.lp12, "lp12");
                expectSameLanes(vectorTaps.lp18, scalarTaps.lp18, "lp18");
                if (::testing::Test::HasFailure())
                    return;
                for (int k = 0; k < 4; ++k)
                    ASSERT_TRUE(std::isfinite(vectorTaps.lowpass.lane[k]) && std::isfinite(vectorTaps.highpass.lane[k]));
            }
    }
}
}

// The eight-lane ladders of the pair and group loops against two four-lane
// ones, each half the four-lane kernel's bits, where one half, the other,
// both or a single lane have no resonance.
struct EightLaneLadders {
    __m128 low[10];
    __m128 high[10];
    __m256 both[10];
    __m128 lowTaps[6];
    __m128 highTaps[6];
    __m256 taps[6];
};

[[gnu::target("avx")]] void eightLanePlain(EightLaneLadders& l, __m128 xLow, __m128 xHigh, __m128 white,
                                           const K::LadderConstants& a, const K::LadderConstants& b)
{
    using Pair = Vindrel_OscPairKernels;
    K::ladderSteady4(l.low, xLow, white, a, l.lowTaps);
    K::ladderSteady4(l.high, xHigh, white, b, l.highTaps);
    Pair::ladderSteady8(l.both, Pair::join(xLow, xHigh), Pair::join(white, white), Pair::joinConstants(a, b), l.taps);
}

[[gnu::target("avx2,fma")]] void eightLaneFused(EightLaneLadders& l, __m128 xLow, __m128 xHigh, __m128 white,
                                                const K::LadderConstants& a, const K::LadderConstants& b)
{
    using Pair = Vindrel_OscPairKernels;
    K::ladderSteadyFused4(l.low, xLow, white, a, l.lowTaps);
    K::ladderSteadyFused4(l.high, xHigh, white, b, l.highTaps);
    Pair::ladderSteadyFused8(l.both, Pair::join(xLow, xHigh), Pair::join(white, white), Pair::joinConstants(a, b),
                             l.taps);
}

// Whether an eight-lane vector holds `low` then `high`, bit for bit.
bool sameHalves(const __m256& both, const __m128& low, const __m128& high)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&both);
    return std::memcmp(bytes, &low, sizeof(__m128)) == 0 && std::memcmp(bytes + sizeof(__m128), &high, sizeof(__m128)) == 0;
}

TEST(VindrelOscKernelsReference, EightLaneLaddersAreTwoFourLaneLadders)
{
    if (!K::pairedOscillators())
        GTEST_SKIP() << "no AVX";
    const bool fused = hasFma() && __builtin_cpu_supports("avx2");
    // Lanes 0-3 the low half, 4-7 the high one; a set bit: no resonance.
    for (const unsigned unresonant : {0x00u, 0xffu, 0x0fu, 0xf0u, 0x20u}) {
        for (const bool fusedForm : {false, true}) {
            if (fusedForm && !fused)
                continue;
            SCOPED_TRACE(::testing::Message() << (fusedForm ? "fused" : "plain") << ", no resonance in lanes "
                                              << std::hex << unresonant);
            Random random;
            AM_Float4 resonance[2] = {random.vector(0.2f, 3.0f), random.vector(0.2f, 3.0f)};
            for (int k = 0; k < 8; ++k)
                if ((unresonant >> k) & 1u)
                    resonance[k / 4].lane[k % 4] = 0.0f;
            K::LadderConstants constants[2];
            for (int h = 0; h < 2; ++h)
                constants[h] = K::ladderConstants(_mm_loadu_ps(random.vector(0.01f, 0.4f).lane),
                                                  _mm_loadu_ps(resonance[h].lane),
                                                  _mm_loadu_ps(random.vector(0.5f, 8.0f).lane), _mm_set1_ps(0.9967f));
            EightLaneLadders l{};
            for (int sample = 0; sample < 1500; ++sample) {
                const __m128 xLow = _mm_loadu_ps(random.vector(-2.0f, 2.0f).lane);
                const __m128 xHigh = _mm_loadu_ps(random.vector(-2.0f, 2.0f).lane);
                const __m128 white = _mm_set1_ps(random.uniform(-1.0f, 1.0f));
                if (fusedForm)
                    eightLaneFused(l, xLow, xHigh, white, constants[0], constants[1]);
                else
                    eightLanePlain(l, xLow, xHigh, white, constants[0], constants[1]);
                for (int j = 0; j < 10; ++j)
                    ASSERT_TRUE(sameHalves(l.both[j], l.low[j], l.high[j])) << "state " << j << ", sample " << sample;
                for (int j = 0; j < 6; ++j)
                    ASSERT_TRUE(sameHalves(l.taps[j], l.lowTaps[j], l.highTaps[j])) << "tap " << j << ", sample " << sample;
            }
        }
    }
}

// The ladder as its stages are written, one after the other, in double
// precision: the feedback's estimate through all four stages, the highpass
// and the division by 1 - loop; each stage's input divided by its count.
struct StageByStageLadder {
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0;

    static double sat(double x)
    {
        x = std::clamp(x, -4096.0, 4096.0);
        const double x2 = x * x;
        const double y = x * (1.0 + x2 * (0.16489087 + 0.00985468 * x2));
        return y / std::sqrt(1.0 + y * y);
    }

    // The lowpass and highpass taps of one sample.
    std::pair<double, double> step(double x, double r, double k, double g, double white, double H)
    {
        const double rr = 1.0 / (g + 1.0);
        const double gr = g * rr;
        double s = 0.0001 * white + (1.0 + r) * k * x;
        const double estimate = ((((sat(s) * g + s1) * gr + s2) * gr + s3) * gr + s4) * rr;
        const double h = (estimate - s5) * H;
        const double loop = 4.0 * r * std::pow(gr, 4.0) * H * H;
        const double p = (h + s6) * H / (1.0 - loop);
        s -= 4.0 * r * sat(p);
        const double u = (4.0 * g * sat(s / 4.0) + s1) * rr;
        const double v = (3.0 * g * sat(u / 3.0) + s2) * rr;
        const double w = (2.0 * g * sat(v / 2.0) + s3) * rr;
        const double xo = (g * sat(w) + s4) * rr;
        s1 = 2.0 * u - s1;
        s2 = 2.0 * v - s2;
        s3 = 2.0 * w - s3;
        s4 = 2.0 * xo - s4;
        const double h1 = (xo - s5) * H;
        s5 = 2.0 * (xo - h1) - s5;
        const double lp = h1 - (h1 - s6) * H;
        s6 = 2.0 * lp - s6;
        const double e = std::pow(k, -0.25);
        return {xo * e, (1.0 - r / 4.0) * sat((u - (s + v) / 2.0) * e)};
    }
};

TEST(VindrelOscKernelsReference, LadderIsTheStageByStageLadder)
{
    // The kernel solves the feedback in an expanded form and forms each
    // stage's saturation input straight from the previous saturation (a
    // shorter chain of dependent steps); it must stay the same filter: a
    // wrong factor in the expansion moves the taps far beyond rounding.
    // Gentle to strong settings short of self-oscillation, where rounding
    // differences would grow without bound.
    for (const LadderForm& form : kLadderForms) {
        if (form.needsFma && !hasFma())
            continue;
        Random random;
        double worst = 0.0;
        for (int round = 0; round < 12; ++round) {
            K::LadderState state{};
            StageByStageLadder lanes[4];
            K::LadderInput in{};
            in.resonance = random.vector(0.0f, 0.9f);
            in.gain = random.vector(0.25f, 8.0f);
            in.coefficient = random.vector(0.005f, 0.42f);
            in.highpass = round % 2 == 0 ? 0.9967f : 0.9f;
            for (int sample = 0; sample < 3000; ++sample) {
                in.input = random.vector(-1.0f, 1.0f);
                in.white = random.uniform(-1.0f, 1.0f);
                K::LadderTaps taps{};
                form.vector(state, in, taps);
                for (int k = 0; k < 4; ++k) {
                    const auto [lowpass, highpass] =
                        lanes[k].step(in.input.lane[k], in.resonance.lane[k], in.gain.lane[k],
                                      in.coefficient.lane[k], in.white, in.highpass);
                    worst = std::max({worst, std::fabs(taps.lowpass.lane[k] - lowpass),
                                      std::fabs(taps.highpass.lane[k] - highpass)});
                }
            }
        }
        std::printf("%s ladder against the stage-by-stage ladder in double: worst tap difference %.3g\n", form.name,
                    worst);
        EXPECT_LT(worst, 1e-5) << form.name;
    }
}

TEST(VindrelOscKernelsReference, SteadyLadderGivesTheLadderBits)
{
    // A call whose coefficient, resonance and gain stand still takes their
    // terms from ladderConstants: over many samples of a running state it
    // gives ladder4's bits, from gentle settings to self-oscillation. Without
    // the saturated highpass tap (no selector reads it) the state and the
    // other taps are the same bits, and that tap stays 0.
    Random random;
    for (int round = 0; round < 20; ++round) {
        __m128 steadyState[10];
        __m128 state[10];
        __m128 tapless[10];
        for (int j = 0; j < 10; ++j)
            steadyState[j] = state[j] = tapless[j] = _mm_setzero_ps();
        const __m128 gain = _mm_loadu_ps(random.vector(0.1f, 16.0f).lane);
        const __m128 resonance = _mm_loadu_ps(random.vector(0.0f, round < 10 ? 2.0f : 40.0f).lane);
        const __m128 coefficient = _mm_loadu_ps(random.vector(0.001f, 0.42f).lane);
        const __m128 highpass = _mm_set1_ps(0.9967f);
        const K::LadderConstants constants = K::ladderConstants(coefficient, resonance, gain, highpass);
        for (int sample = 0; sample < 2000; ++sample) {
            const __m128 input = _mm_loadu_ps(random.vector(-(round + 1.0f), round + 1.0f).lane);
            const __m128 white = _mm_set1_ps(random.uniform(-1.0f, 1.0f));
            __m128 steadyTaps[6];
            __m128 taps[6];
            K::ladderSteady4(steadyState, input, white, constants, steadyTaps);
            K::ladder4(state, input, resonance, gain, coefficient, white, highpass, taps);
            __m128 taplessTaps[6];
            K::ladderSteady4(tapless, input, white, constants, taplessTaps, false);
            SCOPED_TRACE(::testing::Message() << "round " << round << " sample " << sample);
            auto same = [](__m128 a, __m128 b, const char* what) {
                AM_Float4 x;
                AM_Float4 y;
                _mm_storeu_ps(x.lane, a);
                _mm_storeu_ps(y.lane, b);
                expectSameLanes(x, y, what);
            };
            for (int j = 0; j < 10; ++j) {
                same(steadyState[j], state[j], "state");
                same(tapless[j], state[j], "state without the highpass tap");
            }
            for (int j = 0; j < 6; ++j) {
                same(steadyTaps[j], taps[j], "tap");
                same(taplessTaps[j], j == 1 ? _mm_setzero_ps() : taps[j], "tap without the highpass tap");
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST(VindrelOscKernelsReference, LaneStagesAndCoefficientsMatchTheScalarReferences)
{
    Random random;
    alignas(16) float segments[30][4];
    for (auto& segment : segments)
        for (float& k : segment)
            k = random.uniform(-0.1f, 0.4f);
    const AM_Float4 direct{{69.0f, 0.0833333358f, 1382.30078f / 96000.0f, 0.79f}};
    AM_Float4 previousInput = random.vector(-1.0f, 1.0f);
    AM_Float4 previousOutput = random.vector(-1.0f, 1.0f);
    AM_Float4 scalarInput = previousInput;
    AM_Float4 scalarOutput = previousOutput;
    for (int sample = 0; sample < 5000; ++sample) {
        const AM_Float4 a = random.vector(-12.0f, 12.0f);
        const AM_Float4 b = random.vector(-12.0f, 12.0f);
        const AM_Float4 c = random.vector(-2.0f, 2.0f);
        const AM_Float4 d = random.vector(-2.0f, 2.0f);
        const AM_Float4 gains = random.vector(0.0f, 1.0f);
        const AM_Float4 cutoff = random.vector(-200.0f, 400.0f);
        const __m128 va = _mm_load_ps(a.lane);
        const __m128 vb = _mm_load_ps(b.lane);
        const __m128 vc = _mm_load_ps(c.lane);
        const __m128 vd = _mm_load_ps(d.lane);
        const __m128 vg = _mm_load_ps(gains.lane);
        const __m128 lagged = K::lag4(vc, vd, vg, _mm_mul_ps(vg, vg));
        const __m128 mixed = K::multiple4(va, vb, vc, vd, vb, va, vg, vc);
        const __m128 tuned = K::tunedCoefficient4(segments, _mm_load_ps(cutoff.lane));
        const __m128 directG = K::directCoefficient4(_mm_load_ps(cutoff.lane), direct);
        __m128 vin = _mm_load_ps(previousInput.lane);
        __m128 vout = _mm_load_ps(previousOutput.lane);
        const __m128 blocked = K::dcBlock4(va, vin, vout, _mm_set1_ps(0.9987f));
        _mm_store_ps(previousInput.lane, vin);
        _mm_store_ps(previousOutput.lane, vout);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(::testing::Message() << "sample " << sample << " lane " << k);
            const float g = gains.lane[k];
            ASSERT_TRUE(sameBits(lane(lagged, k), K::lagScalar(c.lane[k], d.lane[k], g, g * g)));
            ASSERT_TRUE(sameBits(lane(mixed, k), K::multipleScalar(a.lane[k], b.lane[k], c.lane[k], d.lane[k],
                                                                   b.lane[k], a.lane[k], g, c.lane[k])));
            ASSERT_TRUE(sameBits(lane(tuned, k), K::tunedCoefficientScalar(segments, cutoff.lane[k])));
            ASSERT_TRUE(sameBits(lane(directG, k), K::directCoefficientScalar(cutoff.lane[k], direct)));
            const float y = K::dcBlockScalar(a.lane[k], scalarInput.lane[k], scalarOutput.lane[k], 0.9987f);
            ASSERT_TRUE(sameBits(lane(blocked, k), y));
        }
    }
}

// --- golden values -------------------------------------------------------------------------

TEST(VindrelOscKernelsGolden, PhaseDistortionFollowsItsBreakpoints)
{
    // One lane at a fixed read phase p: q = 2p in the first half cycle. With
    // PD amount a, d = 1 - a, L = 1 - r12 + d^2 r12; the mapped phase is
    // r5 q / L below r0 L, 0.5 up to r1 L + r2, (q - A) / (r6 L + r7) + 0.5
    // up to r3 L + r4, then -1; the lane plays -cos(2 pi w).
    struct Case {
        int wave;
        float amount;
        float q;
        double w;
    };
    const Case cases[] = {
        // Saw at full amount: 0 .. 0.5 within the first 0.005, then slowly to 1.
        {0, 1.0f, 0.0025f, 0.25},
        {0, 1.0f, 0.005f, 0.5},
        {0, 1.0f, 0.5f, 0.5 + 0.495 / 1.99},
        {0, 1.0f, 0.99f, 0.5 + 0.985 / 1.99},
        // At amount 0 every wave but the impulse plays q itself or its square form.
        {0, 0.0f, 0.3f, 0.3},
        {0, 0.0f, 0.8f, 0.8},
        // Square: rises to 0.5 by q = 0.5 L, holds 0.5, then rises from 0.5 at A.
        {1, 1.0f, 0.002f, 0.2},
        {1, 1.0f, 0.3f, 0.5},
        {1, 1.0f, 0.5025f, 0.5 + 0.0025 / 0.01},
        {1, 1.0f, 0.7f, -1.0},
        // Impulse at half amount: L = 1 - 0.96 + 0.25 * 0.96 = 0.28.
        {2, 0.5f, 0.1f, 0.1 / 0.28},
        {2, 0.5f, 0.27f, 0.27 / 0.28},
        {2, 0.5f, 0.29f, -1.0},
        // 2Pulse at full amount: L = 0.03, A0 = 0.0225, D = 1.955.
        {3, 1.0f, 0.01f, 2.0 * 0.01 / 0.03},
        {3, 1.0f, 0.6f, (0.6 - 0.0225) / 1.955 + 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wave " << c.wave << " amount " << c.amount << " q " << c.q);
        K::OscillatorSetup setup{};
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < 13; ++j)
                setup.shape[j].lane[k] = kWaves[c.wave][j];
            setup.window[2].lane[k] = 1.0f;
            setup.table[k] = Vindrel_Osc::cosineTable();
        }
        K::OscillatorSample sample{};
        for (int k = 0; k < 4; ++k) {
            sample.phase.lane[k] = c.q * 0.5f;
            sample.running[K::kPdAmount].lane[k] = c.amount;
        }
        K::oscillatorSample4(setup, sample);
        const double expected = -std::cos(2.0 * M_PI * (c.w - std::floor(c.w)));
        EXPECT_NEAR(sample.raw.lane[0], expected, 2e-5);
    }
}

TEST(VindrelOscKernelsGolden, FractalWindowsShapeTheWave)
{
    // "Tri" (a, b, c) = (1, 2, -1) at fractal amount 1: the phase runs twice as
    // fast (q = 4p mod 1 per half) and the wave is windowed by 1 - |1 - 2p|.
    K::OscillatorSetup setup{};
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 13; ++j)
            setup.shape[j].lane[k] = kWaves[0][j];
        setup.window[0].lane[k] = 1.0f;
        setup.window[1].lane[k] = 2.0f;
        setup.window[2].lane[k] = -1.0f;
        setup.table[k] = Vindrel_Osc::cosineTable();
    }
    for (float p : {0.05f, 0.2f, 0.4f, 0.6f, 0.9f}) {
        SCOPED_TRACE(p);
        K::OscillatorSample sample{};
        for (int k = 0; k < 4; ++k) {
            sample.phase.lane[k] = p;
            sample.running[K::kFractalAmount].lane[k] = 1.0f;
        }
        K::oscillatorSample4(setup, sample);
        const double q = std::fmod(4.0 * p, 1.0);
        const double window = 1.0 - std::fabs(1.0 - 2.0 * p);
        EXPECT_NEAR(sample.raw.lane[0], window * (1.0 - std::cos(2.0 * M_PI * q)) - 1.0, 2e-5);
    }
}

// --- band-limited steps ----------------------------------------------------------------------

TEST(VindrelOscKernelsSteps, ResidualIsPolyBlepForAnInstantStepAndVanishesOutside)
{
    struct Case {
        double time;
        double width;
        double expected;
    };
    const Case cases[] = {
        // Width 0: the B-spline BLEP, (t + 2)^4 / 24 - 4 (t + 1)^4 / 24 ... minus the step.
        {-1.5, 0.0, 0.0625 / 24.0},  {-0.5, 0.0, (5.0625 - 0.25) / 24.0},
        {0.5, 0.0, -(5.0625 - 0.25) / 24.0}, {1.5, 0.0, -0.0625 / 24.0},
        // Outside (-2, width + 2) nothing is added.
        {-2.0, 0.0, 0.0},     {-2.5, 3.0, 0.0},   {2.0, 0.0, 0.0},       {5.0, 3.0, 0.0},  {9.0, 3.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "time " << c.time << " width " << c.width);
        EXPECT_NEAR(K::halfCosineStepResidual(c.time, c.width), c.expected, 1e-12);
    }
    // A ramp narrower than a sample is nearly the instant step; the residual
    // of any ramp is continuous and has no area (the triangle moves the
    // step's energy about its place, it adds no level).
    EXPECT_NEAR(K::halfCosineStepResidual(0.3, 1e-4), K::halfCosineStepResidual(0.3, 0.0), 1e-4);
    for (double width : {0.3, 2.0, 5.0}) {
        SCOPED_TRACE(width);
        EXPECT_NEAR(K::halfCosineStepResidual(-1e-9, width), K::halfCosineStepResidual(1e-9, width), 1e-6);
        EXPECT_NEAR(K::halfCosineStepResidual(width + 2.0 - 1e-9, width), 0.0, 1e-6);
        double area = 0.0;
        constexpr double kStep = 1e-4;
        for (double t = -2.0; t < width + 2.0; t += kStep)
            area += K::halfCosineStepResidual(t + 0.5 * kStep, width) * kStep;
        EXPECT_NEAR(area, 0.0, 1e-6);
    }
}

// The residual by its definition: the half-cosine step convolved with the
// cubic B-spline, minus the step, integrated piece by piece (Simpson's rule
// between the kinks of both) in long double.
long double referenceResidual(long double time, long double width)
{
    const long double pi = 3.141592653589793238462643383279502884L;
    auto step = [&](long double x) -> long double {
        if (x <= 0.0L)
            return 0.0L;
        if (x >= width)
            return 1.0L;
        return 0.5L * (1.0L - std::cos(pi * x / width));
    };
    auto spline = [](long double tau) -> long double {
        const long double a = std::fabs(tau);
        if (a >= 2.0L)
            return 0.0L;
        if (a >= 1.0L)
            return (2.0L - a) * (2.0L - a) * (2.0L - a) / 6.0L;
        return (4.0L - 6.0L * a * a + 3.0L * a * a * a) / 6.0L;
    };
    std::vector<long double> knots = {-2.0L, -1.0L, 0.0L, 1.0L, 2.0L};
    for (long double k : {time, time - width})
        if (k > -2.0L && k < 2.0L)
            knots.push_back(k);
    std::sort(knots.begin(), knots.end());
    long double smoothed = 0.0L;
    constexpr int kParts = 400;
    for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
        const long double a = knots[i];
        const long double h = (knots[i + 1] - a) / kParts;
        if (h <= 0.0L)
            continue;
        long double sum = 0.0L;
        for (int j = 0; j <= kParts; ++j) {
            // The step jumps at a knot when its width is 0: each piece reads it from inside.
            const long double inward = j == 0 ? 1e-9L : j == kParts ? -1e-9L : 0.0L;
            const long double tau = a + h * (j + inward);
            const long double f = spline(tau) * step(time - tau);
            sum += (j == 0 || j == kParts) ? f : (j % 2 == 1 ? 4.0L * f : 2.0L * f);
        }
        smoothed += sum * h / 3.0L;
    }
    return smoothed - step(time);
}

TEST(VindrelOscKernelsSteps, ResidualMatchesItsDefinitionAtEveryWidth)
{
    // Narrow and wide steps, those at the full and the faded weight's ends,
    // across the whole reach: the closed form (the fourth difference of the
    // fourth antiderivative, with its factors formed once per width) against
    // the convolution itself. The cosine's series is good to about 1e-9, and
    // the antiderivative scales it by the width's fourth power.
    for (double width : {0.0, 1e-3, 0.37, 1.0, 2.5, 6.0, 9.25, 11.9}) {
        const double tolerance = 5e-9 * std::max(1.0, std::pow(width, 4.0) / (2.0 * std::pow(M_PI, 4.0)));
        for (double time = -2.0 + 1.0 / 64.0; time < width + 2.0; time += 0.1171875) {
            SCOPED_TRACE(::testing::Message() << "width " << width << " time " << time);
            EXPECT_NEAR(K::halfCosineStepResidual(time, width),
                        static_cast<double>(referenceResidual(time, width)), tolerance);
        }
    }
}

TEST(VindrelOscKernelsSteps, ResidualTableMatchesTheDirectFormAtEveryWidth)
{
    // The per-width piecewise form against the definition and the direct
    // form: narrow and wide steps, whole widths (a start kink and an end kink
    // fall together), times on the kinks themselves (a point on the step's
    // start or end; for width 0 the step's own jump at 0) and between them.
    // One table is formed again for every width, as a voice's cache is.
    K::StepResidualTable table{};
    for (double width : {0.0, 1e-3, 0.37, 1.0, 2.0, 2.5, 3.0, 6.0, 9.25, 11.9}) {
        K::formStepResidualTable(width, table);
        const double tolerance = 5e-9 * std::max(1.0, std::pow(width, 4.0) / (2.0 * std::pow(M_PI, 4.0)));
        std::vector<double> times;
        for (double time = -2.0 + 1.0 / 64.0; time < width + 2.0; time += 0.1171875)
            times.push_back(time);
        for (int k = -2; k <= 2; ++k) {
            times.push_back(k);
            times.push_back(width + k);
        }
        for (double time : times) {
            SCOPED_TRACE(::testing::Message() << "width " << width << " time " << time);
            const double fromTable = K::stepResidualFromTable(time, table);
            EXPECT_NEAR(fromTable, K::halfCosineStepResidual(time, width), tolerance);
            if (!(width == 0.0 && time == 0.0)) {   // the definition's integral has no value at the jump
                EXPECT_NEAR(fromTable, static_cast<double>(referenceResidual(time, width)), tolerance);
            }
        }
    }
}

// The first lane of `wave` at PD `amount` and `increment` per sample, with or
// without the band-limiting, for `count` samples.
std::vector<float> renderLane(int wave, float amount, float increment, bool bandLimited, int count)
{
    K::OscillatorSetup setup{};
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 13; ++j)
            setup.shape[j].lane[k] = kWaves[wave][j];
        setup.window[2].lane[k] = 1.0f;
        setup.table[k] = Vindrel_Osc::cosineTable();
        setup.increment.lane[k] = increment;
    }
    setup.features = 0;
    setup.bandLimitLanes = bandLimited ? 0xfu : 0u;
    K::OscillatorSample sample{};
    for (int k = 0; k < 4; ++k) {
        sample.running[K::kPdAmount].lane[k] = amount;
        sample.running[K::kVolume].lane[k] = 1.0f;
    }
    std::vector<float> out;
    for (int n = 0; n < count; ++n) {
        K::oscillatorSample4(setup, sample);
        out.push_back(sample.raw.lane[0]);
        for (float& phase : sample.phase.lane)
            phase -= std::floor(phase);   // as the routine does at chunk boundaries
    }
    return out;
}

TEST(VindrelOscKernelsSteps, AnUndistortedCosineStaysACosine)
{
    // PD 0: both halves of the cosine count as half-cosine steps a few samples
    // wide; their residuals together are the B-spline filter, so the wave is
    // the same cosine, scaled by the spline's gain sinc^4 at its frequency.
    for (float increment : {0.05f, 0.0625f, 0.09f}) {
        SCOPED_TRACE(increment);
        const std::vector<float> plain = renderLane(0, 0.0f, increment, false, 400);
        const std::vector<float> limited = renderLane(0, 0.0f, increment, true, 400);
        const double x = 3.141592653589793 * 2.0 * increment;
        const double gain = std::pow(std::sin(x) / x, 4.0);
        for (std::size_t n = 0; n < plain.size(); ++n)
            ASSERT_NEAR(limited[n], gain * plain[n], 2e-5) << n;
    }
}

// The four-term Blackman-Harris window: its side lobes (-92 dB) keep the
// harmonics' leakage far below the folded partials.
double blackmanHarris(int i, int size)
{
    const double x = 6.283185307179586 * i / size;
    return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) - 0.01168 * std::cos(3.0 * x);
}

// Power outside the harmonics of `fundamental` (cycles per sample) below
// a quarter of the rate, relative to the whole, in dB.
double foldedDb(const std::vector<float>& signal, double fundamental)
{
    const int size = static_cast<int>(signal.size());
    AM_FFT fft(size);
    std::vector<float> frame(signal.size());
    for (int i = 0; i < size; ++i)
        frame[static_cast<std::size_t>(i)] =
            signal[static_cast<std::size_t>(i)] * static_cast<float>(blackmanHarris(i, size));
    std::vector<AM_FFT::Complex> bins(static_cast<std::size_t>(fft.getBinCount()));
    fft.forward(frame.data(), bins.data());
    double folded = 0.0;
    double total = 0.0;
    for (int bin = 1; bin < size / 4; ++bin) {
        const double power = bins[static_cast<std::size_t>(bin)].real * bins[static_cast<std::size_t>(bin)].real +
                             bins[static_cast<std::size_t>(bin)].imag * bins[static_cast<std::size_t>(bin)].imag;
        const double harmonic = bin / (fundamental * size);
        total += power;
        if (std::fabs(harmonic - std::round(harmonic)) * fundamental * size > 5.0)
            folded += power;
    }
    return 10.0 * std::log10(folded / total);
}

TEST(VindrelOscKernelsSteps, SteepStepsFoldFarLess)
{
    // "Square" and "Saw" at full PD amount: steps a fraction of a sample wide,
    // at a pitch whose partials fold between the harmonics.
    struct Case {
        int wave;
        float increment;
        double fundamental;   // of the rendered wave: two half cycles per cycle
    };
    for (const Case& c : {Case{1, 0.0173f, 2.0 * 0.0173}, Case{0, 0.0211f, 2.0 * 0.0211}}) {
        SCOPED_TRACE(c.wave);
        const double plain = foldedDb(renderLane(c.wave, 1.0f, c.increment, false, 16384), c.fundamental);
        const double limited = foldedDb(renderLane(c.wave, 1.0f, c.increment, true, 16384), c.fundamental);
        EXPECT_GT(plain, -30.0);
        EXPECT_LT(limited, -60.0);
    }
}

} // namespace
