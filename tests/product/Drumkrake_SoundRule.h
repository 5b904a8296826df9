#pragma once
// The rule every render held against a reference obeys: a render matches
// when no sample differs from the reference by more than 1e-4 (-80 dBFS) and
// the difference's RMS over the whole render stays under 1e-5 (-100 dBFS).
// That is inaudible under any drum sound and far above what the arithmetic's
// rounding moves (a reordered sum, a fused multiply-add, another library's
// last bit), while a real change of the sound (a level moved by 0.1 dB, a
// filter a few cents off) breaks it. The factory renders, the default-patch
// reference and the processor-path comparison all go through compareSound.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace DrumkrakeTest {

constexpr double kSoundWorstLimit = 1e-4;
constexpr double kSoundRmsLimit = 1e-5;

struct SoundComparison {
    bool sameLength = false;
    double worst = 0.0;         // the largest absolute sample difference
    std::size_t worstAt = 0;    // its index in the render
    double rms = 0.0;           // the difference's RMS over the whole render
    std::size_t outside = 0;    // samples whose difference exceeds kSoundWorstLimit

    bool matches() const { return sameLength && worst <= kSoundWorstLimit && rms < kSoundRmsLimit; }
};

// [any] Holds `render` against `reference` sample by sample. A NaN on either
// side counts as an infinite difference.
inline SoundComparison compareSound(const std::vector<float>& render, const std::vector<float>& reference)
{
    SoundComparison result;
    result.sameLength = render.size() == reference.size() && !render.empty();
    if (!result.sameLength)
        return result;
    double sum = 0.0;
    for (std::size_t i = 0; i < render.size(); ++i) {
        double deviation = std::fabs(static_cast<double>(render[i]) - static_cast<double>(reference[i]));
        if (std::isnan(deviation))
            deviation = HUGE_VAL;
        sum += deviation * deviation;
        result.outside += deviation > kSoundWorstLimit ? 1 : 0;
        if (deviation > result.worst) {
            result.worst = deviation;
            result.worstAt = i;
        }
    }
    result.rms = std::sqrt(sum / static_cast<double>(render.size()));
    return result;
}

// [any] The comparison's figures in one line, for a failure message or a report.
inline std::string describe(const SoundComparison& c)
{
    if (!c.sameLength)
        return "the render and the reference differ in length (or are empty)";
    char line[160];
    std::snprintf(line, sizeof line, "worst %.3g at sample %zu, RMS %.3g, %zu samples above %.0e", c.worst,
                  c.worstAt, c.rms, c.outside, kSoundWorstLimit);
    return line;
}

} // namespace DrumkrakeTest
