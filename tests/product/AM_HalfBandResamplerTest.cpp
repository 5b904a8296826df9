#include "product/AM_HalfBandResampler.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Form = void (*)(float*, float*, float*, int, HalfBandState&, HalfBandState&);

void vector2x(float* left, float* right, float* buffer, int count, HalfBandState& state, HalfBandState&)
{
    HalfBandResampler::downsample2x(left, right, buffer, count, state);
}
void scalar2x(float* left, float* right, float* buffer, int count, HalfBandState& state, HalfBandState&)
{
    HalfBandResampler::downsample2xScalar(left, right, buffer, count, state);
}
void vector4x(float* left, float* right, float* buffer, int count, HalfBandState& final, HalfBandState& first)
{
    HalfBandResampler::downsample4x(left, right, buffer, count, final, first);
}
void scalar4x(float* left, float* right, float* buffer, int count, HalfBandState& final, HalfBandState& first)
{
    HalfBandResampler::downsample4xScalar(left, right, buffer, count, final, first);
}

// A decimator with its two states, fed from an interleaved stereo stream in
// calls of `count` output samples (the input is copied to an aligned buffer,
// since the decimator works in place).
struct Decimator {
    Form form;
    int factor;
    HalfBandState finalStage{};
    HalfBandState firstStage{};
    std::vector<AM_Float4> scratch;

    Decimator(Form f, int rateFactor) : form(f), factor(rateFactor) {}

    void run(const float* interleaved, int count, float* left, float* right)
    {
        scratch.assign(static_cast<std::size_t>(count * factor / 2 + 1), AM_Float4{});
        std::memcpy(scratch.data(), interleaved, static_cast<std::size_t>(count * factor * 2) * sizeof(float));
        form(left, right, scratch[0].lane, count, finalStage, firstStage);
    }

    // The whole stream in calls of `piece` output samples.
    void runStream(const std::vector<float>& interleaved, int piece, std::vector<float>& left,
                   std::vector<float>& right)
    {
        const int total = static_cast<int>(interleaved.size()) / (2 * factor);
        left.assign(static_cast<std::size_t>(total), 0.0f);
        right.assign(static_cast<std::size_t>(total), 0.0f);
        for (int at = 0; at < total; at += piece) {
            const int count = std::min(piece, total - at);
            run(interleaved.data() + 2 * factor * at, count, left.data() + at, right.data() + at);
        }
    }
};

std::vector<float> noise(int frames, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(-amplitude, amplitude);
    std::vector<float> out(static_cast<std::size_t>(2 * frames));
    for (float& sample : out)
        sample = value(generator);
    return out;
}

// Gain in dB at f (a fraction of the output rate). Left carries cos, right sin
// of the same tone, so left + i right is the analytic output H e^{i 2 pi f m};
// its projection on that phasor is H, free of the rounding noise.
double gainDb(Form form, int factor, double f)
{
    constexpr int kSettle = 2048;
    constexpr int kMeasure = 8192;
    const int outputs = kSettle + kMeasure;
    std::vector<float> input(static_cast<std::size_t>(2 * factor * outputs));
    const double omega = 2.0 * std::numbers::pi * f / factor;
    for (int n = 0; n < factor * outputs; ++n) {
        const double phase = std::fmod(omega * n, 2.0 * std::numbers::pi);
        input[static_cast<std::size_t>(2 * n)] = static_cast<float>(std::cos(phase));
        input[static_cast<std::size_t>(2 * n + 1)] = static_cast<float>(std::sin(phase));
    }
    Decimator decimator(form, factor);
    std::vector<float> left;
    std::vector<float> right;
    decimator.runStream(input, 64, left, right);
    std::complex<double> sum = 0.0;
    for (int m = kSettle; m < outputs; ++m) {
        const std::complex<double> y(left[static_cast<std::size_t>(m)], right[static_cast<std::size_t>(m)]);
        sum += y * std::polar(1.0, -std::fmod(2.0 * std::numbers::pi * f * m, 2.0 * std::numbers::pi));
    }
    return 20.0 * std::log10(std::abs(sum) / kMeasure);
}

struct Band {
    const char* name;
    Form form;
    int factor;
    double from;
    double to;
    double minDb;
    double maxDb;
};
void PrintTo(const Band& band, std::ostream* out)
{
    *out << band.name;
}

class HalfBandResponse : public testing::TestWithParam<Band> {};

TEST_P(HalfBandResponse, StaysWithinItsBand)
{
    const Band& band = GetParam();
    constexpr int kPoints = 40;
    for (int i = 0; i <= kPoints; ++i) {
        const double f = band.from + (band.to - band.from) * i / kPoints;
        SCOPED_TRACE(testing::Message() << "f = " << f);
        const double db = gainDb(band.form, band.factor, f);
        EXPECT_GE(db, band.minDb);
        EXPECT_LE(db, band.maxDb);
    }
}

// f is a fraction of the output rate; in the 4:1 form the final stage holds
// the stopband from 0.511, the first stage the part from 1.022 (between the
// two, the first stage's alias lands in the final stage's stopband).
INSTANTIATE_TEST_SUITE_P(
    Decimators, HalfBandResponse,
    testing::Values(Band{"pass2x", vector2x, 2, 0.0, 0.496, -0.006, 0.006},
                    Band{"nyquist2x", vector2x, 2, 0.5, 0.5, -3.0153, -3.0053},
                    Band{"stop2x", vector2x, 2, 0.511, 0.999, -1000.0, -103.9},
                    Band{"pass4x", vector4x, 4, 0.0, 0.496, -0.012, 0.012},
                    Band{"nyquist4x", vector4x, 4, 0.5, 0.5, -3.0153, -3.0053},
                    Band{"stopFinal4x", vector4x, 4, 0.511, 1.0, -1000.0, -103.9},
                    Band{"stopFirst4x", vector4x, 4, 1.0, 1.998, -1000.0, -103.9}),
    [](const testing::TestParamInfo<Band>& info) { return std::string(info.param.name); });

TEST(HalfBandResampler, ConstantInputComesOutUnchanged)
{
    for (const auto& [form, factor] : {std::pair<Form, int>{vector2x, 2}, std::pair<Form, int>{vector4x, 4}}) {
        SCOPED_TRACE(factor);
        std::vector<float> input(static_cast<std::size_t>(2 * factor * 1024));
        for (std::size_t i = 0; i < input.size(); i += 2) {
            input[i] = 0.8f;
            input[i + 1] = -0.25f;
        }
        Decimator decimator(form, factor);
        std::vector<float> left;
        std::vector<float> right;
        decimator.runStream(input, 64, left, right);
        EXPECT_NEAR(left.back(), 0.8f, 4e-6f); // rounding of up to 24 sections
        EXPECT_NEAR(right.back(), -0.25f, 4e-6f);
    }
}

struct Pair {
    const char* name;
    Form vectorForm;
    Form scalarForm;
    int factor;
};
void PrintTo(const Pair& pair, std::ostream* out)
{
    *out << pair.name;
}

class HalfBandForms : public testing::TestWithParam<Pair> {};

// Pieces of any length join without seams: one call, or 1-, 7- and 64-sample calls.
TEST_P(HalfBandForms, SplittingDoesNotChangeTheOutput)
{
    const Pair& pair = GetParam();
    const std::vector<float> input = noise(pair.factor * 448, 7);
    Decimator whole(pair.vectorForm, pair.factor);
    std::vector<float> wholeLeft;
    std::vector<float> wholeRight;
    whole.runStream(input, 448, wholeLeft, wholeRight);
    for (int piece : {1, 7, 64}) {
        SCOPED_TRACE(piece);
        Decimator split(pair.vectorForm, pair.factor);
        std::vector<float> left;
        std::vector<float> right;
        split.runStream(input, piece, left, right);
        EXPECT_EQ(left, wholeLeft);
        EXPECT_EQ(right, wholeRight);
        EXPECT_EQ(std::memcmp(&split.finalStage, &whole.finalStage, sizeof(HalfBandState)), 0);
        EXPECT_EQ(std::memcmp(&split.firstStage, &whole.firstStage, sizeof(HalfBandState)), 0);
    }
}

// The vector kernel and the scalar reference agree bit for bit, through loud
// passages, through a tail that fades below the state floor, through the
// silence after it (which the vector form does not decimate: its stages
// rest) and a new start. Pieces of 8 and 12 are the shortest calls of the
// eight-lane stage (its lag of four vectors filled, one and two groups).
TEST_P(HalfBandForms, VectorKernelMatchesScalarReference)
{
    const Pair& pair = GetParam();
    std::vector<float> input = noise(pair.factor * 4000, 11);
    for (std::size_t i = input.size() / 2; i < input.size(); ++i)
        input[i] *= std::pow(1.0e-30f, static_cast<float>(i - input.size() / 2) / static_cast<float>(input.size() / 2));
    input.resize(input.size() + static_cast<std::size_t>(2 * pair.factor * 1000), 0.0f);
    const std::vector<float> restart = noise(pair.factor * 200, 12);
    input.insert(input.end(), restart.begin(), restart.end());
    for (int piece : {1, 3, 4, 5, 8, 12, 64}) {
        SCOPED_TRACE(piece);
        Decimator simd(pair.vectorForm, pair.factor);
        Decimator scalar(pair.scalarForm, pair.factor);
        std::vector<float> simdLeft, simdRight, scalarLeft, scalarRight;
        simd.runStream(input, piece, simdLeft, simdRight);
        scalar.runStream(input, piece, scalarLeft, scalarRight);
        EXPECT_EQ(simdLeft, scalarLeft);
        EXPECT_EQ(simdRight, scalarRight);
        EXPECT_EQ(std::memcmp(&simd.finalStage, &scalar.finalStage, sizeof(HalfBandState)), 0);
        EXPECT_EQ(std::memcmp(&simd.firstStage, &scalar.firstStage, sizeof(HalfBandState)), 0);
    }
}

TEST_P(HalfBandForms, CountOfZeroOrLessDoesNothing)
{
    const Pair& pair = GetParam();
    for (Form form : {pair.vectorForm, pair.scalarForm}) {
        Decimator decimator(form, pair.factor);
        std::vector<float> left;
        std::vector<float> right;
        decimator.runStream(noise(pair.factor * 16, 3), 16, left, right);
        const HalfBandState finalBefore = decimator.finalStage;
        const HalfBandState firstBefore = decimator.firstStage;
        float outLeft = 5.0f;
        float outRight = 5.0f;
        alignas(16) float buffer[16] = {1.0f};
        for (int count : {0, -3}) {
            form(&outLeft, &outRight, buffer, count, decimator.finalStage, decimator.firstStage);
            EXPECT_EQ(outLeft, 5.0f);
            EXPECT_EQ(outRight, 5.0f);
            EXPECT_EQ(std::memcmp(&finalBefore, &decimator.finalStage, sizeof(HalfBandState)), 0);
            EXPECT_EQ(std::memcmp(&firstBefore, &decimator.firstStage, sizeof(HalfBandState)), 0);
        }
    }
}

// Runs with flush-to-zero and denormals-are-zero off, as under a host that
// leaves them off, and restores the previous mode.
class DenormalsOn {
public:
    DenormalsOn() : saved(_mm_getcsr()) { _mm_setcsr(saved & ~(_MM_FLUSH_ZERO_ON | 0x0040u)); }
    ~DenormalsOn() { _mm_setcsr(saved); }

private:
    unsigned saved;
};

bool holdsSubnormal(const HalfBandState& state)
{
    for (const AM_Float4& vector : {state.previousInput, state.sectionOutput[0], state.sectionOutput[1],
                                    state.sectionOutput[2], state.sectionOutput[3], state.sectionOutput[4],
                                    state.sectionOutput[5]}) {
        for (float lane : vector.lane) {
            if (std::fpclassify(lane) == FP_SUBNORMAL)
                return true;
        }
    }
    return false;
}

// Regression: without the state floor the slow sections of a decaying tail
// settle on subnormal values that round back to themselves and never reach 0.
TEST_P(HalfBandForms, SilenceAfterNoiseLeavesNoSubnormalState)
{
    const Pair& pair = GetParam();
    DenormalsOn denormals;
    Decimator decimator(pair.vectorForm, pair.factor);
    std::vector<float> left;
    std::vector<float> right;
    decimator.runStream(noise(pair.factor * 256, 5), 64, left, right);
    const std::vector<float> silence(static_cast<std::size_t>(2 * pair.factor * 64), 0.0f);
    int subnormalOutputs = 0;
    for (int call = 0; call < 2000; ++call) {
        left.assign(64, 1.0f);
        right.assign(64, 1.0f);
        decimator.run(silence.data(), 64, left.data(), right.data());
        for (int i = 0; i < 64; ++i)
            subnormalOutputs += std::fpclassify(left[static_cast<std::size_t>(i)]) == FP_SUBNORMAL ||
                                std::fpclassify(right[static_cast<std::size_t>(i)]) == FP_SUBNORMAL;
    }
    EXPECT_FALSE(holdsSubnormal(decimator.finalStage));
    EXPECT_FALSE(holdsSubnormal(decimator.firstStage));
    EXPECT_EQ(left.back(), 0.0f);
    EXPECT_EQ(subnormalOutputs, 0);
}

// Two voices decimated in one eight-lane pass: each stream's samples and
// states are those of its own single calls, bit for bit, in pieces of any
// length (the four-at-a-time loop and its tail) and through a tail below the
// state floor.
TEST(HalfBandResampler, PairedStreamsKeepTheirSingleCallBits)
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx") == 0)
        GTEST_SKIP() << "no AVX on this processor";
    for (int factor : {2, 4}) {
        std::vector<float> input[2] = {noise(factor * 600, 21), noise(factor * 600, 22, 0.3f)};
        for (std::size_t i = input[1].size() / 2; i < input[1].size(); ++i)
            input[1][i] *= 1.0e-25f;
        // Silence after the faded tail: the second voice's stages rest.
        std::fill(input[1].begin() + static_cast<std::ptrdiff_t>(input[1].size() * 3 / 4), input[1].end(), 0.0f);
        for (int piece : {1, 3, 4, 5, 8, 64}) {
            SCOPED_TRACE(::testing::Message() << factor << ":1, pieces of " << piece);
            Decimator single[2] = {{factor == 2 ? vector2x : vector4x, factor}, {factor == 2 ? vector2x : vector4x, factor}};
            HalfBandState finalStage[2] = {};
            HalfBandState firstStage[2] = {};
            const int total = 600;
            std::vector<float> left[2], right[2], pairedLeft[2], pairedRight[2];
            for (int s = 0; s < 2; ++s) {
                single[s].runStream(input[s], piece, left[s], right[s]);
                pairedLeft[s].assign(total, 0.0f);
                pairedRight[s].assign(total, 0.0f);
            }
            std::vector<AM_Float4> scratch[2];
            for (int at = 0; at < total; at += piece) {
                const int count = std::min(piece, total - at);
                float* buffers[2];
                float* outLeft[2];
                float* outRight[2];
                for (int s = 0; s < 2; ++s) {
                    scratch[s].assign(static_cast<std::size_t>(count * factor / 2 + 1), AM_Float4{});
                    std::memcpy(scratch[s].data(), input[s].data() + 2 * factor * at,
                                static_cast<std::size_t>(count * factor * 2) * sizeof(float));
                    buffers[s] = scratch[s][0].lane;
                    outLeft[s] = pairedLeft[s].data() + at;
                    outRight[s] = pairedRight[s].data() + at;
                }
                HalfBandState* finals[2] = {&finalStage[0], &finalStage[1]};
                HalfBandState* firsts[2] = {&firstStage[0], &firstStage[1]};
                if (factor == 2)
                    HalfBandResampler::downsample2xPair(outLeft, outRight, buffers, count, finals);
                else
                    HalfBandResampler::downsample4xPair(outLeft, outRight, buffers, count, finals, firsts);
            }
            for (int s = 0; s < 2; ++s) {
                SCOPED_TRACE(s);
                EXPECT_EQ(pairedLeft[s], left[s]);
                EXPECT_EQ(pairedRight[s], right[s]);
                EXPECT_EQ(std::memcmp(&finalStage[s], &single[s].finalStage, sizeof(HalfBandState)), 0);
                EXPECT_EQ(std::memcmp(&firstStage[s], &single[s].firstStage, sizeof(HalfBandState)), 0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Decimators, HalfBandForms,
                         testing::Values(Pair{"twoToOne", vector2x, scalar2x, 2},
                                         Pair{"fourToOne", vector4x, scalar4x, 4}),
                         [](const testing::TestParamInfo<Pair>& info) { return std::string(info.param.name); });

} // namespace
