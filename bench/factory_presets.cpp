// Each factory preset (presets/factory) in a whole instance at 48 kHz
// playing the render tool's "basic" pattern at 120 BPM, bar after bar, in
// 128-frame host blocks with flush-to-zero on as the format adapters set it;
// and the idle cost: the default patch and each preset holding no note,
// 10 s of blocks per iteration after the preset's last sound has ended.
// "rtf" is the real-time factor: seconds of audio rendered per second of
// CPU time; pin the process to one core (taskset -c N). An idle instance's
// share of a core is 100 / rtf percent. BM_HostBlock plays the default patch
// on the pattern in host blocks of 1, 16 and 64 frames.
// The instance runs in a temporary home folder, so no user file is touched.

#include "bench_home.h"
#include "Drumkrake_FactorySounds.h"

#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr float kSampleRate = 48000.0f;
constexpr long kBar = 96000;  // one bar at 120 BPM

struct FlushToZero {
    FlushToZero() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040u); }
    ~FlushToZero() { _mm_setcsr(saved); }
    unsigned saved;
};

const std::vector<DrumkrakeTest::FactoryPreset>& presets()
{
    static BenchTemporaryHome home;
    static const std::vector<DrumkrakeTest::FactoryPreset> all =
        DrumkrakeTest::loadFactoryPresets(AM_FACTORY_FOLDER);
    return all;
}

void BM_FactoryPattern(benchmark::State& state, const DrumkrakeTest::FactoryPreset* preset)
{
    FlushToZero ftz;
    DrumkrakeTest::Player player(kSampleRate);
    if (!DrumkrakeTest::loadPreset(player, preset->text)) {
        state.SkipWithError("the preset does not load");
        return;
    }
    player.render(4096, false);
    const std::vector<DrumkrakeTest::TimedNote> bar = DrumkrakeTest::basicPattern(kSampleRate, kBar);
    for (auto _ : state) {
        DrumkrakeTest::playNotes(player, bar, kBar, false);
        benchmark::DoNotOptimize(player.engine().outputChannels[0][0]);
    }
    state.counters["rtf"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBar / kSampleRate,
                                               benchmark::Counter::kIsRate);
}

// The default patch on the basic pattern in host blocks of range(0) frames:
// the cost of small blocks against large ones (compare the rtf of /1 and /64).
void BM_HostBlock(benchmark::State& state)
{
    static BenchTemporaryHome home;
    FlushToZero ftz;
    DrumkrakeTest::Player player(kSampleRate);
    const int hostBlock = static_cast<int>(state.range(0));
    player.render(4096, false);
    const std::vector<DrumkrakeTest::TimedNote> bar = DrumkrakeTest::basicPattern(kSampleRate, kBar);
    for (auto _ : state) {
        DrumkrakeTest::playNotes(player, bar, kBar, false, hostBlock);
        benchmark::DoNotOptimize(player.engine().outputChannels[0][0]);
    }
    state.counters["rtf"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBar / kSampleRate,
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostBlock)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// `preset` nullptr: the default patch.
void BM_Idle(benchmark::State& state, const DrumkrakeTest::FactoryPreset* preset)
{
    FlushToZero ftz;
    DrumkrakeTest::Player player(kSampleRate);
    if (preset != nullptr && !DrumkrakeTest::loadPreset(player, preset->text)) {
        state.SkipWithError("the preset does not load");
        return;
    }
    // One note and its whole tail first, so the idle blocks follow a sound.
    player.note(static_cast<float>(preset != nullptr ? preset->key : 60), 100.0f);
    player.render(4800, false);
    player.note(static_cast<float>(preset != nullptr ? preset->key : 60), 0.0f);
    player.render(static_cast<int>(kSampleRate * 20), false);
    constexpr long kIdle = static_cast<long>(kSampleRate * 10);
    for (auto _ : state) {
        player.render(static_cast<int>(kIdle), false);
        benchmark::DoNotOptimize(player.engine().outputChannels[0][0]);
    }
    state.counters["rtf"] = benchmark::Counter(static_cast<double>(state.iterations()) * kIdle / kSampleRate,
                                               benchmark::Counter::kIsRate);
}

const bool registered = [] {
    benchmark::RegisterBenchmark("BM_Idle/Default Patch", BM_Idle, nullptr)->Unit(benchmark::kMillisecond);
    for (const DrumkrakeTest::FactoryPreset& preset : presets()) {
        benchmark::RegisterBenchmark(("BM_FactoryPattern/" + preset.name).c_str(), BM_FactoryPattern, &preset)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Idle/" + preset.name).c_str(), BM_Idle, &preset)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
