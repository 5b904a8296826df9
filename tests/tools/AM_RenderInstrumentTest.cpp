// The render tool over the instrument's own module and its factory presets:
// the demo kit of the README sounds like drums at their times, every preset
// whose usage says "Hold the key" goes on sounding while it is held, and the
// factory measure (which judges every preset's level) renders exactly what
// the tool writes.

#include "AM_RenderToolRun.h"

#include "AudioModulesFrame/AM_FFT.h"
#include "presets/AM_Parser.h"
#include "presets/factory/AM_FactoryMeasure.h"
#include "product/Drumkrake_SoundRule.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using AM_RenderTest::runTool;
using AM_RenderTest::ToolRun;
using AM_RenderTest::wavSamples;

constexpr double kRate = 48000.0;
constexpr double kFramesPerBeat = kRate / 2.0;  // 120 BPM

std::string factory(const std::string& name)
{
    return std::string(AM_FACTORY_PRESETS) + "/" + name + ".z2o";
}

// The demo of the README: the kit pattern through one instrument per drum.
std::vector<std::string> demoArguments(const std::string& out)
{
    return {"--pattern", "kit", "--part", "36:" + factory("Kick 909 Punch"), "--part", "38:" + factory("Snare 808 Snappy"),
            "--part", "39:" + factory("Clap Electronic"), "--part", "42:" + factory("Hi-Hat Closed"), "--part",
            "46:" + factory("Hi-Hat Open"), "--length", "8", "--quiet", "--out", out};
}

// Mean power in dB of the mono mix's band [lowHz, highHz) over the 2048
// frames (43 ms) from `frame` on, Hann-windowed.
float bandDb(const std::vector<float>& stereo, double frame, float lowHz, float highHz)
{
    constexpr int kSize = 2048;
    AM_FFT fft(kSize);
    std::vector<float> window(kSize, 0.0f);
    std::vector<AM_FFT::Complex> bins(static_cast<std::size_t>(fft.getBinCount()));
    const auto start = static_cast<std::size_t>(frame);
    for (int i = 0; i < kSize; ++i) {
        const std::size_t at = 2 * (start + static_cast<std::size_t>(i));
        const float hann = 0.5f - 0.5f * std::cos(2.0f * 3.14159265f * static_cast<float>(i) / kSize);
        window[static_cast<std::size_t>(i)] = at + 1 < stereo.size() ? hann * 0.5f * (stereo[at] + stereo[at + 1]) : 0.0f;
    }
    fft.forward(window.data(), bins.data());
    double power = 0.0;
    for (std::size_t b = 1; b < bins.size(); ++b) {
        const double hz = static_cast<double>(b) * kRate / kSize;
        if (hz >= lowHz && hz < highHz)
            power += static_cast<double>(bins[b].real) * bins[b].real + static_cast<double>(bins[b].imag) * bins[b].imag;
    }
    return static_cast<float>(10.0 * std::log10(power / kSize + 1e-20));
}

TEST(RenderToolDemo, TheKitSoundsAKickBelow120HzAndSnareAndHatsAbove5kHzAtTheirTimes)
{
    const std::string out = AM_Test::makeTempDir("demo") + "/demo.wav";
    const ToolRun run = runTool(demoArguments(out));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(AM_RenderTest::contains(run.out, "5 instruments")) << run.out;
    const std::vector<float> samples = wavSamples(out);
    ASSERT_EQ(samples.size(), 2u * 8 * 48000);

    // Beats of the kit pattern (two bars, played twice in 8 s).
    const double kicks[] = {0, 2, 5.5, 6};
    const double snares[] = {1, 3, 5};
    const double hatsAlone[] = {0.5, 1.5, 2.5, 4.5, 6.5};  // a closed hat and nothing else
    const double openHats[] = {3.5, 7.5};
    float quietestLowAtAHat = -200.0f;
    for (double beat : hatsAlone)
        for (double pass : {0.0, 8.0})
            quietestLowAtAHat = std::max(quietestLowAtAHat, bandDb(samples, (beat + pass) * kFramesPerBeat, 20, 120));
    for (double pass : {0.0, 8.0}) {
        for (double beat : kicks) {
            SCOPED_TRACE("kick at beat " + std::to_string(beat + pass));
            const double at = (beat + pass) * kFramesPerBeat;
            EXPECT_GT(bandDb(samples, at, 20, 120), quietestLowAtAHat + 10.0f);
            EXPECT_GT(bandDb(samples, at, 20, 120), bandDb(samples, at - 2048, 20, 120) + 10.0f);
            EXPECT_GT(bandDb(samples, at, 20, 120), bandDb(samples, at, 500, 24000));
        }
        for (double beat : snares) {
            SCOPED_TRACE("snare at beat " + std::to_string(beat + pass));
            const double at = (beat + pass) * kFramesPerBeat;
            EXPECT_GT(bandDb(samples, at, 5000, 20000), -60.0f);
            EXPECT_GT(bandDb(samples, at, 5000, 20000), bandDb(samples, at - 2048, 5000, 20000) + 10.0f);
            // The snare's body: far above what a hat alone leaves below 5 kHz.
            EXPECT_GT(bandDb(samples, at, 150, 5000), bandDb(samples, (0.5 + pass) * kFramesPerBeat, 150, 5000) + 6.0f);
        }
        for (double beat : hatsAlone) {
            SCOPED_TRACE("closed hat at beat " + std::to_string(beat + pass));
            const double at = (beat + pass) * kFramesPerBeat;
            EXPECT_GT(bandDb(samples, at, 5000, 20000), -60.0f);
            EXPECT_GT(bandDb(samples, at, 5000, 20000), bandDb(samples, at - 2048, 5000, 20000) + 10.0f);
        }
        for (double beat : openHats) {
            SCOPED_TRACE("open hat at beat " + std::to_string(beat + pass));
            // Still ringing above 5 kHz after a closed hat would be gone.
            const double after = (beat + pass) * kFramesPerBeat + 0.15 * kRate;
            EXPECT_GT(bandDb(samples, after, 5000, 20000), bandDb(samples, (0.5 + pass) * kFramesPerBeat + 0.15 * kRate,
                                                                   5000, 20000) + 10.0f);
        }
    }
}

struct FactoryPreset {
    std::string name;
    std::string text;
    int key = -1;
    bool held = false;
};

std::vector<FactoryPreset> factoryPresets()
{
    std::vector<FactoryPreset> presets;
    for (const auto& entry : boost::filesystem::directory_iterator(AM_FACTORY_PRESETS)) {
        if (entry.path().extension() != ".z2o")
            continue;
        FactoryPreset preset{entry.path().stem().string(), AM_Test::readFile(entry.path().string())};
        AM_Parser::MetaDelegate meta;
        AM_Parser::walkMetaBlock(preset.text, meta);
        const std::size_t at = meta.usage.find("MIDI note ");
        if (at != std::string::npos)
            preset.key = std::atoi(meta.usage.c_str() + at + 10);
        preset.held = AM_FactoryMeasure::mustBeHeld(meta.usage);
        presets.push_back(std::move(preset));
    }
    std::sort(presets.begin(), presets.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return presets;
}

// Mean power in dB of both channels over [fromSeconds, toSeconds).
float powerDb(const std::vector<float>& stereo, double fromSeconds, double toSeconds)
{
    const auto from = static_cast<std::size_t>(fromSeconds * kRate) * 2;
    const auto to = std::min(stereo.size(), static_cast<std::size_t>(toSeconds * kRate) * 2);
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(stereo[i]) * stereo[i];
    return to > from ? static_cast<float>(10.0 * std::log10(sum / static_cast<double>(to - from) + 1e-20)) : -200.0f;
}

TEST(RenderToolDemo, PresetsThatAskForTheKeyToBeHeldSoundWhileItIs)
{
    // The tool used to hold every key a fifth of a beat: Loop Four To The
    // Floor played a single kick and the riser never rose.
    const std::string dir = AM_Test::makeTempDir("held");
    int held = 0;
    for (const FactoryPreset& preset : factoryPresets()) {
        if (!preset.held)
            continue;
        ++held;
        SCOPED_TRACE(preset.name);
        const std::string note = "0:" + std::to_string(preset.key) + ":127";
        const std::string heldOut = dir + "/held.wav";
        const std::string shortOut = dir + "/short.wav";
        ToolRun run = runTool({"--preset", factory(preset.name), "--notes", note, "--length", "3", "--loop", "16",
                               "--quiet", "--out", heldOut});
        ASSERT_EQ(run.status, 0) << run.err;
        run = runTool({"--preset", factory(preset.name), "--notes", note, "--length", "3", "--loop", "16", "--hold",
                       "0.2", "--quiet", "--out", shortOut});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<float> heldSamples = wavSamples(heldOut);
        const std::vector<float> shortSamples = wavSamples(shortOut);
        // From a second on the held key still sounds, well above what the
        // same note released after a fifth of a beat leaves.
        const float heldLate = powerDb(heldSamples, 1.0, 3.0);
        EXPECT_GT(heldLate, -50.0f);
        EXPECT_GT(heldLate, powerDb(shortSamples, 1.0, 3.0) + 10.0f);
    }
    EXPECT_EQ(held, 6);  // four loops, the riser and the glitch
}

TEST(RenderToolDemo, TheFactoryMeasureRendersWhatTheToolWritesForEveryPreset)
{
    // The measure's pattern peak is the figure the library is held to
    // (-1 dBFS); it used to render another pattern than the tool's, and
    // Rimshot Tight peaked at -0.6 dBFS in the tool while measuring -1.2.
    const std::string out = AM_Test::makeTempDir("measure") + "/render.wav";
    const std::vector<FactoryPreset> presets = factoryPresets();
    ASSERT_GE(presets.size(), 24u);
    for (const FactoryPreset& preset : presets) {
        SCOPED_TRACE(preset.name);
        const ToolRun run = runTool({"--preset", factory(preset.name), "--quiet", "--out", out});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<float> written = wavSamples(out);
        std::string error;
        const std::optional<AM_FactoryMeasure::Stereo> measured =
            AM_FactoryMeasure::toolRender(preset.text, preset.held, error);
        ASSERT_TRUE(measured.has_value()) << error;
        std::vector<float> interleaved;
        float peak = 0.0f;
        for (std::size_t i = 0; i < measured->left.size(); ++i) {
            interleaved.push_back(measured->left[i]);
            interleaved.push_back(measured->right[i]);
            peak = std::max({peak, std::fabs(measured->left[i]), std::fabs(measured->right[i])});
        }
        const DrumkrakeTest::SoundComparison comparison = DrumkrakeTest::compareSound(interleaved, written);
        EXPECT_TRUE(comparison.matches()) << DrumkrakeTest::describe(comparison);
        EXPECT_LE(20.0f * std::log10(peak), AM_FactoryMeasure::kMaxPeakDb);
    }
}

} // namespace
