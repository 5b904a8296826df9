#pragma once
// Alias energy of a rendering: the same note rendered at 44.1 kHz and at
// 176.4 kHz (where nearly nothing the engine makes folds below 18 kHz) is
// compared by its averaged power spectrum below 18 kHz. Energy the 44.1 kHz
// rendering holds beyond the 176.4 kHz one, in the bins where it is more than
// 6 dB above it, is what folded back from above its Nyquist frequency: a
// folded partial lands where the sound has little, while the scatter of two
// noise spectra and the slightly different stepping of per-block controls at
// the two rates stay within a few dB bin by bin. The figure is that excess
// relative to the whole energy below 18 kHz, in dB.
//
// Noise is not compared this way: the engine's noise is white at the base
// rate, so the same noise has a quarter of the density per hertz at
// 176.4 kHz, and two noise spectra scatter bin by bin. Callers measure the
// sound with its noise sources silenced and relate the excess to the whole
// sound (the three-rendering form).
//
// Both spectra have the same bins (10.8 Hz apart: 4096 points at 44.1 kHz,
// 16384 at 176.4 kHz), Hann windows half overlapping over the same stretch of
// time, each scaled by its window's sum, so a partial and a noise floor of
// the same level read the same at either rate.

#include "AudioModulesFrame/AM_FFT.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace DrumkrakeTest {

constexpr float kAliasLowRate = 44100.0f;
constexpr float kAliasHighRate = 176400.0f;
constexpr double kAliasBandHz = 18000.0;
constexpr double kFoldedRatio = 4.0;  // 6 dB

// [any] The averaged power spectrum of `signal` (sampled at `rate`) in frames
// of `size` points; bins up to kAliasBandHz.
inline std::vector<double> averagedSpectrum(const std::vector<float>& signal, int size, double rate)
{
    AM_FFT fft(size);
    std::vector<float> window(static_cast<std::size_t>(size));
    double windowSum = 0.0;
    for (int i = 0; i < size; ++i) {
        window[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(6.283185307179586 * i / size));
        windowSum += window[static_cast<std::size_t>(i)];
    }
    const int bins = std::min(fft.getBinCount(), static_cast<int>(kAliasBandHz * size / rate) + 1);
    std::vector<double> power(static_cast<std::size_t>(bins), 0.0);
    std::vector<float> frame(static_cast<std::size_t>(size));
    std::vector<AM_FFT::Complex> spectrum(static_cast<std::size_t>(fft.getBinCount()));
    for (std::size_t start = 0; start + static_cast<std::size_t>(size) <= signal.size(); start += size / 2) {
        for (int i = 0; i < size; ++i)
            frame[static_cast<std::size_t>(i)] = signal[start + i] * window[static_cast<std::size_t>(i)];
        fft.forward(frame.data(), spectrum.data());
        for (int bin = 1; bin < bins; ++bin) {
            const double re = spectrum[static_cast<std::size_t>(bin)].real / windowSum;
            const double im = spectrum[static_cast<std::size_t>(bin)].imag / windowSum;
            power[static_cast<std::size_t>(bin)] += re * re + im * im;
        }
    }
    return power;
}

// [any] Alias energy in dB of `low` (rendered at kAliasLowRate) against
// `high` (the same sound at kAliasHighRate, as many seconds), relative to
// the energy of `whole` below kAliasBandHz (a rendering at kAliasHighRate;
// by default `high` itself); -200 when that is silent.
inline double aliasEnergyDb(const std::vector<float>& low, const std::vector<float>& high,
                            const std::vector<float>& whole)
{
    const std::vector<double> a = averagedSpectrum(low, 4096, kAliasLowRate);
    const std::vector<double> b = averagedSpectrum(high, 16384, kAliasHighRate);
    const std::vector<double> w = averagedSpectrum(whole, 16384, kAliasHighRate);
    double excess = 0.0;
    for (std::size_t bin = 0; bin < std::min(a.size(), b.size()); ++bin) {
        if (a[bin] > kFoldedRatio * b[bin])
            excess += a[bin] - b[bin];
    }
    double total = 0.0;
    for (double power : w)
        total += power;
    if (total <= 0.0)
        return -200.0;
    return 10.0 * std::log10(std::max(excess, 1e-30) / total);
}

inline double aliasEnergyDb(const std::vector<float>& low, const std::vector<float>& high)
{
    return aliasEnergyDb(low, high, high);
}

} // namespace DrumkrakeTest
