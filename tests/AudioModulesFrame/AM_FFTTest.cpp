/*
 * Drives AM_FFT through its public calls: first the sizes and pointers it must refuse, then the
 * scaling of forward and inverse. FFTSizes runs one body per instantiated length: it builds a
 * signal of known harmonics, checks the bins they land in and turns the same bins back into
 * samples. Tolerances grow with the length because neither direction divides by it.
 */
#include "AudioModulesFrame/AM_FFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

TEST(FFT, RefusesSizesThatAreNoSupportedPowerOfTwo)
{
    // 2 and 1 << 17 are powers of two and still refused, so the supported range is bounded at both
    // ends.
    for (int size : {-4, 0, 2, 3, 6, 1000, 3072, 1 << 17}) {
        SCOPED_TRACE(size);
        AM_FFT fft(size);
        EXPECT_FALSE(fft.isValid());
        std::vector<float> points(8, 0.0f);
        std::vector<AM_FFT::Complex> bins(8);
        EXPECT_FALSE(fft.forward(points.data(), bins.data()));
        EXPECT_FALSE(fft.inverse(bins.data(), points.data()));
    }
    // A supported size still answers false when the buffers are null.
    AM_FFT valid(16);
    EXPECT_FALSE(valid.forward(nullptr, nullptr));
}

class FFTSizes : public testing::TestWithParam<int> {};

// A cosine and a sine at chosen harmonics land in their bins with the
// unnormalised magnitude N/2; the mean and half the sampling rate are real;
// forward then inverse gives N times the input.
TEST_P(FFTSizes, BinsAndRoundTripAreUnnormalised)
{
    const int n = GetParam();
    AM_FFT fft(n);
    ASSERT_TRUE(fft.isValid());
    EXPECT_EQ(fft.getSize(), n);
    EXPECT_EQ(fft.getBinCount(), n / 2 + 1);

    const int cosHarmonic = 3;
    // For n = 16 this is bin 2, beside the cosine's bin 3; the longer lengths move it further up,
    // so the tones never share a bin and bin 5 stays empty.
    const int sinHarmonic = n / 8;
    std::vector<float> input(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double phase = 2.0 * std::numbers::pi * i / n;
        input[static_cast<std::size_t>(i)] = static_cast<float>(0.25 + std::cos(cosHarmonic * phase) +
                                                                0.5 * std::sin(sinHarmonic * phase) +
                                                                0.125 * ((i & 1) != 0 ? -1.0 : 1.0));
    }
    std::vector<AM_FFT::Complex> bins(static_cast<std::size_t>(fft.getBinCount()));
    ASSERT_TRUE(fft.forward(input.data(), bins.data()));

    // With n = 16 the expected values are 4 in bin 0, 8 in bin 3, -4 (imaginary) in bin 2 and 2 in
    // bin 8, each within 0.016.
    const float tolerance = 1e-3f * static_cast<float>(n);
    const auto bin = [&](int index) { return bins[static_cast<std::size_t>(index)]; };
    EXPECT_NEAR(bin(0).real, 0.25f * n, tolerance);
    EXPECT_EQ(bin(0).imag, 0.0f);
    EXPECT_NEAR(bin(n / 2).real, 0.125f * n, tolerance);
    EXPECT_EQ(bin(n / 2).imag, 0.0f);
    EXPECT_NEAR(bin(cosHarmonic).real, 0.5f * n, tolerance);
    EXPECT_NEAR(bin(cosHarmonic).imag, 0.0f, tolerance);
    EXPECT_NEAR(bin(sinHarmonic).real, 0.0f, tolerance);
    EXPECT_NEAR(bin(sinHarmonic).imag, -0.25f * n, tolerance);
    EXPECT_NEAR(std::hypot(bin(5).real, bin(5).imag), 0.0f, tolerance);

    std::vector<float> output(static_cast<std::size_t>(n));
    ASSERT_TRUE(fft.inverse(bins.data(), output.data()));
    for (int i = 0; i < n; i += 7)
        ASSERT_NEAR(output[static_cast<std::size_t>(i)], n * input[static_cast<std::size_t>(i)], tolerance) << i;
}

INSTANTIATE_TEST_SUITE_P(AnalysisAndTableSizes, FFTSizes, testing::Values(16, 256, 2048, 16384));

} // namespace
