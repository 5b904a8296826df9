// A whole instance with the embedded default patch at 48 kHz: eight held
// notes (keys 60 to 67, velocity 100, the voice count raised to 8) rendered
// through the audio manager's block routine in 128-frame host blocks, with
// flush-to-zero on as the format adapters set it around each block.
// "quality" 0 renders the voices at twice the rate, 1 at four times (written
// into the oscillator module's parameter block: the catalogue's "Qly" range
// is 0 to 0). "rtf" is the real-time factor: seconds of audio rendered per
// second of CPU time; pin the process to one core (taskset -c N).
// The instance runs in a temporary home folder, so no user file is touched.

#include "bench_home.h"
#include "Drumkrake_TestPlayer.h"

#include "product/Vindrel_Osc.h"

#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr float kSampleRate = 48000.0f;
constexpr int kVoices = 8;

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
        for (auto _ : state) {
            player.render(DrumkrakeTest::Player::kHostBlock, false);
            benchmark::DoNotOptimize(player.engine().outputChannels[0][0]);
        }
        state.counters["rtf"] = benchmark::Counter(
            static_cast<double>(state.iterations()) * DrumkrakeTest::Player::kHostBlock / kSampleRate,
            benchmark::Counter::kIsRate);
        state.counters["voices"] = player.soundingVoices();
    }
    _mm_setcsr(savedCsr);
    state.SetLabel(state.range(0) == 0 ? "default patch, 8 voices at 2x" : "default patch, 8 voices at 4x");
}
BENCHMARK(BM_DefaultPatch)->Arg(0)->Arg(1)->ArgName("quality");

} // namespace

BENCHMARK_MAIN();
