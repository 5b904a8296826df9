// The master delay's echoes at 44.1, 48, 96 and 176.4 kHz: their levels per
// octave band up to 16 kHz agree with those at 48 kHz within 0.5 dB, for an
// impulse through the module alone and for a note of the default patch
// through the whole instrument.

#include "product/Lumo_Delay.h"

#include "AudioModulesFrame/AM_EngineTestKit.h"
#include "AudioModulesFrame/AM_FFT.h"
#include "Drumkrake_TestPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace AM_EngineTest;

constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f, 176400.0f};
constexpr std::size_t kReferenceRate = 1;  // 48 kHz, the rate the delay's figures are given at
constexpr double kToleranceDb = 0.5;
// Bands more than this below the loudest band of a window are not compared:
// there an impulse's echoes are the filters' far skirt or nothing.
constexpr double kImpulseFloorDb = 40.0;
// A note's bands more than this below its loudest hold no harmonic: what is
// there differs by up to 17 dB between the rates and changes over the note,
// so its echoes, made of the sound 0.375 s and more earlier, cannot be
// measured against it.
constexpr double kNoteFloorDb = 20.0;

// Octave bands from 31.25 Hz to 16 kHz.
std::vector<double> bandEdges()
{
    std::vector<double> edges;
    for (double hz = 31.25; hz < 16001.0; hz *= 2.0)
        edges.push_back(hz);
    return edges;
}

// The energy of signal[from s, to s) (sampled at `rate`) in each octave band,
// times the rate and divided by the band's width: for an impulse response
// the mean of |H|^2 over the band, at any rate. Frames of about 0.17 s with a
// sine window at half overlap (its squares add up to 1, so every sample
// counts once); a bin counts with the share of its width inside the band.
std::vector<double> bandLevelsDb(const std::vector<float>& signal, double rate, double from, double to)
{
    int size = 1024;
    while (size < rate * 0.17)
        size *= 2;
    AM_FFT fft(size);
    std::vector<float> frame(static_cast<std::size_t>(size));
    std::vector<AM_FFT::Complex> bins(static_cast<std::size_t>(fft.getBinCount()));
    const std::vector<double> edges = bandEdges();
    std::vector<double> energy(edges.size() - 1, 0.0);
    const long first = std::lround(from * rate);
    const long last = std::min(std::lround(to * rate), static_cast<long>(signal.size()));
    const double binHz = rate / size;
    for (long start = first - size / 2; start < last; start += size / 2) {
        for (int i = 0; i < size; ++i) {
            const long n = start + i;
            const double window = std::sin(std::numbers::pi * (i + 0.5) / size);
            frame[static_cast<std::size_t>(i)] =
                n >= first && n < last ? static_cast<float>(signal[static_cast<std::size_t>(n)] * window) : 0.0f;
        }
        fft.forward(frame.data(), bins.data());
        for (int k = 1; k < size / 2; ++k) {
            const AM_FFT::Complex& bin = bins[static_cast<std::size_t>(k)];
            const double power = 2.0 * (static_cast<double>(bin.real) * bin.real + static_cast<double>(bin.imag) * bin.imag) / size;
            for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
                const double inside = std::min(edges[band + 1], (k + 0.5) * binHz) - std::max(edges[band], (k - 0.5) * binHz);
                if (inside > 0.0)
                    energy[band] += power * inside / binHz;
            }
        }
    }
    std::vector<double> levels;
    for (std::size_t band = 0; band < energy.size(); ++band)
        levels.push_back(10.0 * std::log10(energy[band] * rate / (edges[band + 1] - edges[band]) + 1e-30));
    return levels;
}

std::string bandName(std::size_t band)
{
    const double low = bandEdges()[band];
    char text[32];
    std::snprintf(text, sizeof text, "%g-%g Hz", low, 2.0 * low);
    return text;
}

// Each rate's band levels against those at 48 kHz, over the bands where
// `strength` (by default the levels at 48 kHz) is within floorDb of its
// loudest band; the worst difference is printed.
void expectBandsAgree(const std::vector<std::vector<double>>& levels, const std::string& what, double floorDb,
                      std::vector<double> strength = {})
{
    const std::vector<double>& reference = levels[kReferenceRate];
    if (strength.empty())
        strength = reference;
    const double loudest = *std::max_element(strength.begin(), strength.end());
    double worst = 0.0;
    for (std::size_t r = 0; r < levels.size(); ++r) {
        for (std::size_t band = 0; band < reference.size(); ++band) {
            if (strength[band] < loudest - floorDb)
                continue;
            const double difference = levels[r][band] - reference[band];
            worst = std::max(worst, std::fabs(difference));
            EXPECT_LE(std::fabs(difference), kToleranceDb)
                << what << ": " << kRates[r] << " Hz, band " << bandName(band) << ": " << levels[r][band]
                << " dB against " << reference[band] << " dB at 48 kHz";
        }
    }
    std::printf("%-48s worst band difference %.2f dB\n", what.c_str(), worst);
}

// One delay at a rate, as the main circuit runs it, on a mono input into both channels.
struct RateRig {
    TestEngine engine;
    TestOwner owner{&engine.data};
    Lumo_Delay delay{&owner};
    std::unique_ptr<BuiltTree> built;

    explicit RateRig(float rate)
    {
        engine.setSampleRate(rate);
        built = std::make_unique<BuiltTree>(&delay, engine);
        owner.buildCatalogue(&delay);
        engine.data.tempo = 120.0;
    }

    std::vector<float> run(const std::vector<float>& input)
    {
        CircuitChainEntry call;
        call.member = &delay;
        call.routine = delay.getProcessRoutine(&engine.data);
        call.voiceData = delay.getChannelData(0);
        call.globalData = delay.getGlobalData();
        call.inputChannel = 0;
        call.outputChannel = 2;
        call.channelCount = 2;
        std::vector<float> out;
        for (std::size_t at = 0; at + 64 <= input.size(); at += 64) {
            std::copy_n(input.data() + at, 64, engine.channel(0));
            std::copy_n(input.data() + at, 64, engine.channel(1));
            int first = 0;
            int count = 4;
            call.routine(&first, &count, &call, &engine.data);
            for (int i = 0; i < 64; ++i)
                out.push_back(0.5f * (engine.channel(2)[i] + engine.channel(3)[i]));
        }
        return out;
    }
};

struct DelaySetting {
    const char* name;
    float values[Lumo_Delay::kParameterCount];
};
void PrintTo(const DelaySetting& setting, std::ostream* out)
{
    *out << setting.name;
}

class LumoDelayRates : public testing::TestWithParam<DelaySetting> {};

// At 120 BPM a sixteenth is 0.125 s: the first window holds the first echo of
// each tap, the second the third and fourth passes through the line, where a
// loss or gain per pass has added up. The windows end half a sixteenth off
// the taps' grid, so that no echo is cut (the resamplers' delay is a few
// samples at every rate, a different time). The dry level is 0.
TEST_P(LumoDelayRates, AnImpulsesEchoesHaveTheSameBandLevels)
{
    struct Window {
        const char* name;
        double from, to;
    };
    const Window windows[] = {{"first echoes", 0.1875, 0.8125}, {"later repeats", 1.1875, 2.1875}};
    std::vector<std::vector<std::vector<double>>> levels(std::size(windows));
    for (const float rate : kRates) {
        RateRig rig(rate);
        for (int p = 0; p < Lumo_Delay::kParameterCount; ++p)
            rig.owner.setParameterValue(p, false, GetParam().values[p]);
        std::vector<float> input(static_cast<std::size_t>(rate * 2.3f) / 64 * 64, 0.0f);
        input[64] = 1.0f;
        const std::vector<float> out = rig.run(input);
        for (std::size_t w = 0; w < std::size(windows); ++w)
            levels[w].push_back(bandLevelsDb(out, rate, windows[w].from, windows[w].to));
    }
    for (std::size_t w = 0; w < std::size(windows); ++w)
        expectBandsAgree(levels[w], std::string(GetParam().name) + ", " + windows[w].name, kImpulseFloorDb);
}

//                          LDel CDel RDel SVol CVol FeedB HP   LP   Dry Wow  Difus
INSTANTIATE_TEST_SUITE_P(
    Delay, LumoDelayRates,
    testing::Values(DelaySetting{"defaultPatch", {3, 4, 4.1f, 20, 10, 35, 25, 75, 0, 50, 0}},
                    DelaySetting{"fullWowOpen", {1, 2, 3, 60, 40, 60, 0, 100, 0, 100, 0}},
                    DelaySetting{"darkAndThin", {2, 4, 3, 50, 20, 50, 80, 30, 0, 75, 0}},
                    DelaySetting{"brightNoWow", {3, 4, 5, 50, 20, 50, 10, 90, 0, 0, 0}}),
    [](const testing::TestParamInfo<DelaySetting>& info) { return std::string(info.param.name); });

// The default patch holds key 84, 96 or 108 through the instrument at each
// rate, once as it is and once with Delay1's wet levels at 0; the difference
// is the echoes alone. Their band levels over 0.4-1 s after the note-on,
// relative to the dry sound's over the same time, agree with those at
// 48 kHz (the voice's own top octave differs by up to a decibel between the
// rates, so the echoes are measured against it).
TEST(LumoDelayRates, TheDefaultPatchsEchoesHaveTheSameBandLevels)
{
    using namespace DrumkrakeTest;
    const auto render = [](float rate, int key, bool wet) {
        PlainFloatingPoint plain;
        Player player(rate);
        if (!wet) {
            for (const char* name : {"SVol", "CVol"}) {
                const std::int32_t index = player.instance->getParameterIndex("Delay1", name);
                EXPECT_GE(index, 0) << name;
                player.instance->setParameterValue(index, false, 0.0f);
            }
        }
        player.render(static_cast<int>(rate * 0.05f), false);
        player.note(static_cast<float>(key), 100.0f);
        player.render(static_cast<int>(rate * 1.05f));
        std::vector<float> mono(player.left.size());
        for (std::size_t i = 0; i < mono.size(); ++i)
            mono[i] = 0.5f * (player.left[i] + player.right[i]);
        return mono;
    };
    for (const int key : {84, 96, 108}) {
        std::vector<std::vector<double>> relative;
        std::vector<double> dryAtReference;
        for (const float rate : kRates) {
            const std::vector<float> full = render(rate, key, true);
            const std::vector<float> dry = render(rate, key, false);
            ASSERT_EQ(full.size(), dry.size());
            std::vector<float> echoes(full.size());
            for (std::size_t i = 0; i < full.size(); ++i)
                echoes[i] = full[i] - dry[i];
            const std::vector<double> echoLevels = bandLevelsDb(echoes, rate, 0.4, 1.0);
            const std::vector<double> dryLevels = bandLevelsDb(dry, rate, 0.4, 1.0);
            std::vector<double> difference;
            for (std::size_t band = 0; band < echoLevels.size(); ++band)
                difference.push_back(echoLevels[band] - dryLevels[band]);
            relative.push_back(difference);
            if (rate == kRates[kReferenceRate])
                dryAtReference = dryLevels;
        }
        expectBandsAgree(relative, "default patch, key " + std::to_string(key) + ", echoes against the dry sound",
                         kNoteFloorDb, dryAtReference);
    }
}

} // namespace
