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
// BM_AmenPattern plays the default patch as loaded the way a
// host's sequencer does: a 16-beat break on keys 36, 38, 44, 49 and 51 at
// 120 BPM, one to three notes a sixteenth, each held a quarter beat, in
// 1024-frame host blocks; mostly quiet decaying tails. One iteration is one
// pass of the loop (375 blocks) after a first untimed one; "s/block" is the
// CPU time of a host block and "frames-per-call" tells bench/alternate the
// frames of each renderTimedBlock call. BM_AmenPattern/<preset> plays the
// same break on a factory preset (the heaviest ones), as a DAW project
// with the preset on a drum track does.
// Under callgrind only renderTimedBlock matters, one host block per call:
//   valgrind --tool=callgrind --toggle-collect='*renderTimedBlock*' bench_default_patch ...
// (bench/alternate prints the instructions per frame of two builds).
// BM_AmenPatternPaced plays the same loop as a real-time host runs it: before
// each 1024-frame block the host's cycle gap (host_cycle.h: "none", the
// other data and code that a DAW runs between two cycles, the idle or the
// busy rest of the cycle, or our own code, data or both flushed from the
// caches), then the
// block timed alone by the thread's CPU time. Its time is manual
// ("/manual_time", what bench/alternate compares) and "s/block" is the mean
// time of a block.
// The instance runs in a temporary home folder, so no user file is touched.

#include "bench_home.h"
#include "host_cycle.h"
#include "Drumkrake_TestPlayer.h"
#include "Drumkrake_FactorySounds.h"

#include "product/Vindrel_Osc.h"

#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// The break as beat:key:velocity:length, one 16-beat loop.
constexpr const char* kAmenNotes =
    "0:36:127:0.25,0:44:102:0.25,0:51:100:0.25,0.5:36:127:0.25,0.5:51:100:0.25,1:38:127:0.25,1:44:102:0.25,"
    "1:51:100:0.25,1.5:51:100:0.25,1.75:38:118:0.25,2:44:102:0.25,2:51:100:0.25,2.25:38:118:0.25,"
    "2.5:36:92:0.25,2.5:51:100:0.25,2.75:36:127:0.25,3:38:127:0.25,3:44:102:0.25,3:51:100:0.25,"
    "3.5:51:100:0.25,3.75:38:89:0.25,4:36:127:0.224,4:44:102:0.224,4:51:100:0.224,4.5:36:127:0.25,"
    "4.5:51:100:0.25,4.98487:38:127:0.25,5:44:102:0.25,5:51:100:0.25,5.5:51:100:0.25,5.75:38:119:0.25,"
    "6:44:102:0.25,6:51:100:0.25,6.25:38:119:0.25,6.5:36:91:0.25,6.5:51:100:0.25,6.75:36:127:0.25,"
    "7:38:127:0.25,7:44:102:0.25,7:51:100:0.25,7.5:51:100:0.25,7.75:38:103:0.25,8:36:127:0.25,"
    "8:44:102:0.25,8:51:100:0.25,8.5:36:127:0.25,8.5:51:100:0.25,9:38:127:0.25,9:44:102:0.25,"
    "9:51:100:0.25,9.5:51:100:0.25,9.75:38:119:0.25,10:44:102:0.25,10:51:100:0.25,10.25:38:119:0.25,"
    "10.5:36:127:0.25,10.5:51:100:0.25,11:44:102:0.25,11:51:100:0.25,11.5:38:127:0.25,11.5:51:100:0.25,"
    "12:44:102:0.25,12:51:100:0.25,12.25:38:92:0.25,12.5:36:92:0.25,12.5:51:100:0.25,12.75:36:127:0.25,"
    "13:38:127:0.25,13:44:102:0.25,13:51:100:0.25,13.5:51:100:0.25,13.75:38:118:0.25,14:44:102:0.25,"
    "14:51:100:0.25,14.25:38:118:0.25,14.5:36:127:0.25,14.5:49:127:0.25,15:44:102:0.25,15:51:100:0.25,"
    "15.5:38:123:0.25,15.5:51:100:0.25";

struct LoopEvent {
    long frame;
    int key;
    int velocity;  // 0: note-off
};

// The loop's note-ons and note-offs in frames, in time order (a note-off
// before a note-on at the same frame).
std::vector<LoopEvent> amenLoop(double framesPerBeat)
{
    std::vector<LoopEvent> events;
    for (const char* at = kAmenNotes; *at != '\0';) {
        double beat = 0.0, length = 0.0;
        int key = 0, velocity = 0, used = 0;
        if (std::sscanf(at, "%lf:%d:%d:%lf%n", &beat, &key, &velocity, &length, &used) != 4)
            break;
        const long on = std::lround(beat * framesPerBeat);
        events.push_back({on, key, velocity});
        events.push_back({on + static_cast<long>(length * framesPerBeat), key, 0});
        at += used;
        at += *at == ',' ? 1 : 0;
    }
    std::stable_sort(events.begin(), events.end(), [](const LoopEvent& a, const LoopEvent& b) {
        return a.frame != b.frame ? a.frame < b.frame : (a.velocity == 0 && b.velocity != 0);
    });
    return events;
}

// Host blocks larger than the player's own: frameCount and the output
// buffers set here, one processBlock a block.
class LargeBlockHost {
public:
    static constexpr int kBlock = 1024;

    explicit LargeBlockHost(DrumkrakeTest::Player& player) : player(player), left(kBlock), right(kBlock) {}
    void render()
    {
        EngineData& e = player.engine();
        e.frameCount = kBlock;
        e.inputChannels[0] = nullptr;
        e.inputChannels[1] = nullptr;
        e.outputChannels[0] = left.data();
        e.outputChannels[1] = right.data();
        player.instance->processBlock();
        benchmark::DoNotOptimize(left[0]);
    }

private:
    DrumkrakeTest::Player& player;
    std::vector<float> left;
    std::vector<float> right;
};

[[gnu::noinline]] void renderTimedBlock(LargeBlockHost& host) { host.render(); }

// One pass of the loop, `timed` through renderTimedBlock. The events of a
// block are queued at their offsets before it.
void playLoop(DrumkrakeTest::Player& player, LargeBlockHost& host, const std::vector<LoopEvent>& loop, long frames,
              bool timed)
{
    std::size_t next = 0;
    for (long done = 0; done < frames; done += LargeBlockHost::kBlock) {
        for (; next < loop.size() && loop[next].frame < done + LargeBlockHost::kBlock; ++next)
            player.note(static_cast<float>(loop[next].key), static_cast<float>(loop[next].velocity),
                        static_cast<int>(std::max(0L, loop[next].frame - done)));
        if (timed)
            renderTimedBlock(host);
        else
            host.render();
    }
}

// The default patch (or a preset's text) set up to play the break: one pass
// of it played untimed, so the timed passes start from a warm, ringing state.
struct BreakRig {
    static constexpr double kFramesPerBeat = kSampleRate * 60.0 / 120.0;
    // Whole blocks: 16 beats at 120 BPM are 375 of them.
    static constexpr long kLoopFrames = static_cast<long>(16 * kFramesPerBeat);

    explicit BreakRig(const std::string* preset = nullptr)
    {
        loaded = preset == nullptr || DrumkrakeTest::loadPreset(player, *preset);
        player.render(4096, false);
        playLoop(player, host, loop, kLoopFrames, false);
    }

    const std::vector<LoopEvent> loop = amenLoop(kFramesPerBeat);
    DrumkrakeTest::Player player{kSampleRate};
    LargeBlockHost host{player};
    bool loaded = true;
};

// `preset` nullptr: the default patch.
void BM_AmenPattern(benchmark::State& state, const DrumkrakeTest::FactoryPreset* preset)
{
    static BenchTemporaryHome home;
    const unsigned savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040u);
    {
        BreakRig rig(preset != nullptr ? &preset->text : nullptr);
        if (!rig.loaded) {
            state.SkipWithError("the preset does not load");
            _mm_setcsr(savedCsr);
            return;
        }
        auto& [loop, player, host, loaded] = rig;
        const uint64_t pairsBefore = player.voices != nullptr ? player.voices->getPairedVoiceCalls() : 0;
        for (auto _ : state)
            playLoop(player, host, loop, BreakRig::kLoopFrames, true);
        const double blocks = static_cast<double>(state.iterations()) * BreakRig::kLoopFrames / LargeBlockHost::kBlock;
        state.counters["rtf"] = benchmark::Counter(blocks * LargeBlockHost::kBlock / kSampleRate,
                                                   benchmark::Counter::kIsRate);
        state.counters["s/block"] = benchmark::Counter(blocks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["frames-per-call"] = LargeBlockHost::kBlock;
        // Two voices through one call of a member's pair or quad routine count one pair.
        if (player.voices != nullptr)
            state.counters["pairs/block"] =
                static_cast<double>(player.voices->getPairedVoiceCalls() - pairsBefore) / blocks;
    }
    _mm_setcsr(savedCsr);
    state.SetLabel((preset != nullptr ? preset->name : std::string("default patch")) +
                   ", 16-beat break in 1024-frame blocks");
}

const bool amenRegistered = [] {
    benchmark::RegisterBenchmark("BM_AmenPattern", BM_AmenPattern, nullptr)->Unit(benchmark::kMillisecond);
    static const std::vector<DrumkrakeTest::FactoryPreset> all = DrumkrakeTest::loadFactoryPresets(AM_FACTORY_FOLDER);
    for (const char* name : {"Hi-Hat Open", "Kick Distorted", "Loop Four To The Floor", "FX Impact Boom",
                             "Cymbal Crash", "Cymbal Ride Bell"}) {
        const auto found = std::find_if(all.begin(), all.end(),
                                        [&](const DrumkrakeTest::FactoryPreset& p) { return p.name == name; });
        if (found != all.end())
            benchmark::RegisterBenchmark(("BM_AmenPattern/" + found->name).c_str(), BM_AmenPattern, &*found)
                ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

// One pass of the loop as a real-time host runs it: `cycle`'s gap before each
// block; returns the thread CPU time of the blocks alone.
double playPacedLoop(DrumkrakeTest::Player& player, LargeBlockHost& host, const std::vector<LoopEvent>& loop,
                     long frames, hostcycle::HostCycle& cycle)
{
    double seconds = 0.0;
    std::size_t next = 0;
    for (long done = 0; done < frames; done += LargeBlockHost::kBlock) {
        benchmark::DoNotOptimize(cycle.between());
        for (; next < loop.size() && loop[next].frame < done + LargeBlockHost::kBlock; ++next)
            player.note(static_cast<float>(loop[next].key), static_cast<float>(loop[next].velocity),
                        static_cast<int>(std::max(0L, loop[next].frame - done)));
        const double start = hostcycle::threadSeconds();
        renderTimedBlock(host);
        seconds += hostcycle::threadSeconds() - start;
    }
    return seconds;
}

void BM_AmenPatternPaced(benchmark::State& state)
{
    static BenchTemporaryHome home;
    const auto gap = static_cast<hostcycle::HostCycleGap>(state.range(0));
    const unsigned savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040u);
    {
        BreakRig rig;
        auto& [loop, player, host, loaded] = rig;
        hostcycle::HostCycle cycle(gap, static_cast<std::size_t>(state.range(1)) << 20);
        double seconds = 0.0;
        for (auto _ : state) {
            const double pass = playPacedLoop(player, host, loop, BreakRig::kLoopFrames, cycle);
            state.SetIterationTime(pass);
            seconds += pass;
        }
        const double blocks = static_cast<double>(state.iterations()) * BreakRig::kLoopFrames / LargeBlockHost::kBlock;
        state.counters["s/block"] = seconds / blocks;
        state.counters["frames-per-call"] = LargeBlockHost::kBlock;
    }
    _mm_setcsr(savedCsr);
    constexpr const char* kLabels[7] = {"back to back",
                                        "other data and code between blocks",
                                        "idle rest of the cycle between blocks",
                                        "its code flushed between blocks",
                                        "its data flushed between blocks",
                                        "busy rest of the cycle between blocks",
                                        "its code and data flushed between blocks"};
    state.SetLabel(std::string("default patch break in 1024-frame blocks, ") + kLabels[state.range(0)]);
}
// gap: 0 none, 1 other data (other-MB of it) and code, 2 the idle rest of the
// cycle (a pass then takes ~8 s), 3 our code flushed, 4 our data flushed,
// 5 the rest of the cycle busy (~8 s too), 6 our code and data flushed.
// 8 MB stay within this machine's last-level cache and cost a block next to
// nothing; 64 MB do not. A block waits longer for its code than for its
// data (the data's streams prefetch well): fewer code lines run in a block
// is what gap 3, and a DAW's cold block, reward. Gap 2 against 5 is what the
// core's idle costs (not the time passing), and against 6 how much of that
// the caches explain: the rest is state that no flush reaches (the branch
// predictors, the address translations), which grows with the code a block
// runs as well.
BENCHMARK(BM_AmenPatternPaced)
    ->Args({0, 0})
    ->Args({1, 8})
    ->Args({1, 64})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({5, 0})
    ->Args({6, 0})
    ->ArgNames({"gap", "other-MB"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
