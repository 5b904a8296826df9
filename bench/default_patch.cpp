// A whole instance with the embedded default patch at 48 kHz: eight held
// notes (keys 60 to 67, velocity 100, the voice count raised to 8) rendered
// through the audio manager's block routine in 128-frame host blocks, with
// flush-to-zero on as the format adapters set it around each block.
// "quality" 0 renders the voices at twice the rate, 1 at four times (written
// into the oscillator module's parameter block: the catalogue's "Qly" range
// is 0 to 0). "rtf" is the real-time factor: seconds of audio rendered per
// second of CPU time; pin the process to one core (taskset -c N).
// BM_RingingVoices holds 1, 2, 4, 6, 8 or 16 notes of the default patch with its
// first oscillator sent through a resonant filter that stands still (the
// steady ladder heard on both outputs), the voice count raised to match (an
// instance holds at most 8: 16 notes are two instances of 8, each rendered
// in every timed block);
// "voice-frames" counts voices times frames per second of CPU time, so a
// falling per-voice cost shows as a rising figure.
// Under callgrind only renderTimedBlock matters, one host block per call:
//   valgrind --tool=callgrind --toggle-collect='*renderTimedBlock*' bench_default_patch ...
// (bench/alternate prints the instructions per frame of two builds).
// The instance runs in a temporary home folder, so no user file is touched.

#include "bench_home.h"
#include "Drumkrake_TestPlayer.h"

#include "product/Vindrel_Osc.h"

#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

constexpr float kSampleRate = 48000.0f;
constexpr int kVoices = 8;

// One timed host block of an instance (and of a second one, if any), out of
// line so that callgrind can count it alone.
[[gnu::noinline]] void renderTimedBlock(DrumkrakeTest::Player& player, DrumkrakeTest::Player* second = nullptr)
{
    player.render(DrumkrakeTest::Player::kHostBlock, false);
    benchmark::DoNotOptimize(player.engine().outputChannels[0][0]);
    if (second != nullptr) {
        second->render(DrumkrakeTest::Player::kHostBlock, false);
        benchmark::DoNotOptimize(second->engine().outputChannels[0][0]);
    }
}

// The voice circuit's "Voices" entry whose value is `count` (2 to 8, the
// most an instance holds).
bool setVoiceCount(Drumkrake_AudioMan& instance, int count)
{
    constexpr int kTable[6] = {2, 3, 4, 5, 6, 8};
    for (int entry = 0; entry < 6; ++entry) {
        if (kTable[entry] == count) {
            instance.setParameterValue(instance.getParameterIndex("VCC", "Voices"), false, static_cast<float>(entry));
            return true;
        }
    }
    return false;
}

void BM_DefaultPatch(benchmark::State& state)
{
    static BenchTemporaryHome home;
    const unsigned savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040u);
    {
        DrumkrakeTest::Player player(kSampleRate);
        Drumkrake_AudioMan& instance = *player.instance;
        instance.setParameterValue(instance.getParameterIndex("VCC", "Voices"), false, 5.0f);  // "8"
        auto* osc = dynamic_cast<Vindrel_Osc*>(AM_AudioObject::findByShortName(instance.getMainCircuit(), "PhsIV"));
        if (osc == nullptr || osc->getParams() == nullptr) {
            state.SkipWithError("no voice oscillator module");
            _mm_setcsr(savedCsr);
            return;
        }
        osc->getParams()->quality = static_cast<int32_t>(state.range(0));
        player.render(4096, false);
        for (int voice = 0; voice < kVoices; ++voice)
            player.note(static_cast<float>(60 + voice), 100.0f);
        player.render(4096, false);
        if (player.soundingVoices() != kVoices) {
            state.SkipWithError("not every voice sounds");
            _mm_setcsr(savedCsr);
            return;
        }
        for (auto _ : state)
            renderTimedBlock(player);
        state.counters["rtf"] = benchmark::Counter(
            static_cast<double>(state.iterations()) * DrumkrakeTest::Player::kHostBlock / kSampleRate,
            benchmark::Counter::kIsRate);
        state.counters["voices"] = player.soundingVoices();
    }
    _mm_setcsr(savedCsr);
    state.SetLabel(state.range(0) == 0 ? "default patch, 8 voices at 2x" : "default patch, 8 voices at 4x");
}
BENCHMARK(BM_DefaultPatch)->Arg(0)->Arg(1)->ArgName("quality");

// One instance of BM_RingingVoices holding `count` ringing notes (1 to 8).
bool startRinging(DrumkrakeTest::Player& player, int count, int firstKey)
{
    Drumkrake_AudioMan& instance = *player.instance;
    auto* osc = dynamic_cast<Vindrel_Osc*>(AM_AudioObject::findByShortName(instance.getMainCircuit(), "PhsIV"));
    if (osc == nullptr || osc->getParams() == nullptr || !setVoiceCount(instance, std::max(count, 2)))
        return false;
    Vindrel_OscParams& p = *osc->getParams();
    p.filterInput[0] = 8;   // "Osc1"
    p.cutoff[0] = 90.0f;
    p.resonance[0] = 60.0f;
    p.outSource1 = 12;      // "Filter1"
    p.outSource2 = 44;      // "BP1"
    player.render(4096, false);
    for (int voice = 0; voice < count; ++voice)
        player.note(static_cast<float>(firstKey + voice), 100.0f);
    player.render(4096, false);
    return player.soundingVoices() == count;
}

void BM_RingingVoices(benchmark::State& state)
{
    static BenchTemporaryHome home;
    const int count = static_cast<int>(state.range(0));
    const unsigned savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040u);
    {
        // Above eight voices (the most an instance holds) a second
        // instance holds the rest, an octave and a half higher.
        DrumkrakeTest::Player player(kSampleRate);
        std::optional<DrumkrakeTest::Player> second;
        if (count > kVoices)
            second.emplace(kSampleRate);
        if (!startRinging(player, std::min(count, kVoices), 48) ||
            (second && !startRinging(*second, count - kVoices, 66))) {
            state.SkipWithError("no voice oscillator module, voice count or sounding voices");
            _mm_setcsr(savedCsr);
            return;
        }
        for (auto _ : state)
            renderTimedBlock(player, second ? &*second : nullptr);
        const double frames = static_cast<double>(state.iterations()) * DrumkrakeTest::Player::kHostBlock;
        state.counters["rtf"] = benchmark::Counter(frames / kSampleRate, benchmark::Counter::kIsRate);
        state.counters["voice-frames"] = benchmark::Counter(frames * count, benchmark::Counter::kIsRate);
        state.counters["voices"] = player.soundingVoices() + (second ? second->soundingVoices() : 0);
    }
    _mm_setcsr(savedCsr);
    state.SetLabel(count > kVoices ? "steady resonant filter heard, 2x, two instances"
                                   : "steady resonant filter heard, 2x");
}
BENCHMARK(BM_RingingVoices)->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(8)->Arg(16)->ArgName("voices");

} // namespace

BENCHMARK_MAIN();
