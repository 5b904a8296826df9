// The master delay and the half-band decimators at 48 kHz, one 64-sample
// sub-block per iteration. "rtf" is the real-time factor: seconds of audio
// rendered per second of CPU time on one core.

#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"
#include "product/AM_HalfBandResampler.h"
#include "product/Lumo_Delay.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Times a stereo delay and the two decimation ratios on fixed, repeating input and reports each
// result as rendered audio time over CPU time. The delay benchmarks build a DelayBench, which owns
// the memory, engine data and chain entry the delay needs, then call its process routine through
// that entry. The decimator benchmarks need no engine: they call the resampler directly on local
// buffers. Setup stays outside the timed loops, while filter and delay state carries over from one
// iteration to the next.
constexpr double kSampleRate = 48000.0;
constexpr int kFrames = 64;

void reportRealTime(benchmark::State& state)
{
    // kIsRate divides the value by the measured time: 1,000,000 iterations are 64,000,000 frames
    // or about 1333 s of audio, so 2 s of CPU time gives an rtf of about 667. Call it after the
    // loop, when the iteration count is final.
    state.counters["rtf"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / kSampleRate, benchmark::Counter::kIsRate);
}

// A delay laid out by hand as the main circuit would, with its table defaults.
struct DelayBench {
    Lumo_Delay delay{nullptr};
    // The engine keeps a raw pointer into this vector, so it must not be resized after
    // construction.
    std::vector<float> channels = std::vector<float>(4 * EngineData::kSamplesPerBuffer);
    EngineData engine;
    uint8_t* voiceBlock = nullptr;
    uint8_t* globalBlock = nullptr;
    CircuitChainEntry entry;

    DelayBench()
    {
        engine.sampleRate = static_cast<float>(kSampleRate);
        engine.inverseSampleRate = static_cast<float>(1.0 / kSampleRate);
        engine.sampleRateDouble = kSampleRate;
        engine.secondsPerSample = 1.0 / kSampleRate;
        engine.sampleRateInt = static_cast<int32_t>(kSampleRate);
        engine.tempo = 120.0;
        engine.channelBuffers = channels.data();
        engine.channelBufferCount = 4;
        // The layout calls give the block sizes, so they come before the allocations.
        const int voiceBytes = AM_AudioObject::layoutVoiceData(&delay);
        const int globalBytes = AM_AudioObject::layoutGlobalData(&delay);
        voiceBlock = static_cast<uint8_t*>(AM_TRACKED_ALLOC(static_cast<uint64_t>(voiceBytes)));
        globalBlock = static_cast<uint8_t*>(AM_TRACKED_ALLOC(static_cast<uint64_t>(globalBytes)));
        std::memset(voiceBlock, 0, static_cast<std::size_t>(voiceBytes));
        std::memset(globalBlock, 0, static_cast<std::size_t>(globalBytes));
        // assignData gets separate cursors, so voiceBlock and globalBlock keep the addresses that
        // the destructor frees.
        uint8_t* voiceCursor = voiceBlock;
        uint8_t* globalCursor = globalBlock;
        delay.assignData(voiceCursor, globalCursor, &engine);
        // Defaults go in after the blocks are zeroed and assigned; clearing later would wipe them.
        for (int i = 0; i < Lumo_Delay::kParameterCount; ++i)
            *static_cast<float*>(delay.getParameterValuePointer(i)) = delay.getParameterInfo(i)->defaultValue;
        entry.member = &delay;
        entry.routine = delay.getProcessRoutine(&engine);
        entry.voiceData = delay.getChannelData(0);
        entry.globalData = delay.getGlobalData();
        // Input is channels 0 and 1, output 2 and 3, so the output stays off the test signal and
        // fills the four channels allocated.
        entry.inputChannel = 0;
        entry.outputChannel = 2;
        entry.channelCount = 2;
        for (int i = 0; i < kFrames; ++i) {
            channels[static_cast<std::size_t>(i)] = std::sin(0.05f * static_cast<float>(i));
            channels[static_cast<std::size_t>(kFrames + i)] = std::cos(0.03f * static_cast<float>(i));
        }
    }
    ~DelayBench()
    {
        trackedFree(voiceBlock);
        trackedFree(globalBlock);
    }
};

// One process call of four chunks after another.
void runDelayCalls(benchmark::State& state, DelayBench& bench)
{
    // reportRealTime counts kFrames per iteration, so these four chunks must add up to 64 frames,
    // 16 each.
    int first = 0;
    int count = 4;
    for (auto _ : state) {
        bench.entry.routine(&first, &count, &bench.entry, &bench.engine);
        benchmark::DoNotOptimize(bench.channels[2 * EngineData::kSamplesPerBuffer]);
    }
    reportRealTime(state);
}

void BM_Delay(benchmark::State& state)
{
    DelayBench bench;
    runDelayCalls(state, bench);
}
BENCHMARK(BM_Delay);

// The delay as the instrument's own patch sets it (FeedB 35, HP 25, LP 75):
// a low-pass that filters, where the table's LP 100 leaves it open.
void BM_DelayPatchSettings(benchmark::State& state)
{
    DelayBench bench;
    // Written after the constructor has stored the defaults, so the parameters not named here keep
    // theirs.
    auto* values = static_cast<float*>(bench.delay.getGlobalData());
    values[Lumo_Delay::kFeedback] = 35.0f;
    values[Lumo_Delay::kHighPass] = 25.0f;
    values[Lumo_Delay::kLowPass] = 75.0f;
    runDelayCalls(state, bench);
}
BENCHMARK(BM_DelayPatchSettings);

// One voice's decimation: 64 output samples from 2 or 4 times the rate.
template <int Factor, bool Scalar>
void BM_Decimator(benchmark::State& state)
{
    // Room for both channels at the higher rate: factor 2 gives 64 vectors, or 256 floats, which
    // is 128 per channel for 64 outputs.
    std::vector<AM_Float4> source(kFrames * Factor / 2);
    std::vector<AM_Float4> buffer(source.size());
    for (std::size_t i = 0; i < source.size(); ++i)
        for (int lane = 0; lane < 4; ++lane)
            source[i].lane[lane] = std::sin(0.01f * static_cast<float>(4 * i + static_cast<std::size_t>(lane)));
    HalfBandState finalStage{};
    HalfBandState firstStage{};
    float left[kFrames];
    float right[kFrames];
    for (auto _ : state) {
        // Restores the same input even if the decimator works in its buffer. The copy is timed
        // too, equally for the scalar and vector variants.
        std::memcpy(buffer.data(), source.data(), source.size() * sizeof(AM_Float4));
        if constexpr (Factor == 2) {
            if constexpr (Scalar)
                HalfBandResampler::downsample2xScalar(left, right, buffer[0].lane, kFrames, finalStage);
            else
                HalfBandResampler::downsample2x(left, right, buffer[0].lane, kFrames, finalStage);
        } else {
            if constexpr (Scalar)
                HalfBandResampler::downsample4xScalar(left, right, buffer[0].lane, kFrames, finalStage, firstStage);
            else
                HalfBandResampler::downsample4x(left, right, buffer[0].lane, kFrames, finalStage, firstStage);
        }
        benchmark::DoNotOptimize(left[kFrames - 1]);
        benchmark::DoNotOptimize(right[kFrames - 1]);
    }
    reportRealTime(state);
}
BENCHMARK(BM_Decimator<2, false>)->Name("BM_Decimator2x");
BENCHMARK(BM_Decimator<4, false>)->Name("BM_Decimator4x");
BENCHMARK(BM_Decimator<2, true>)->Name("BM_Decimator2xScalar");
BENCHMARK(BM_Decimator<4, true>)->Name("BM_Decimator4xScalar");

} // namespace

BENCHMARK_MAIN();
