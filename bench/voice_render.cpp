// Eight sounding voices of the voice oscillator module at 48 kHz, rendered by
// the voice render routine at twice or four times the rate, summed and sent
// through the master delay; one 64-sample sub-block per iteration. "patch" 0
// plays the catalogue's default values (oscillator 1 to output 1); patch 1
// puts every stage in the signal path (FM, phase distortion, fractal window,
// multiple, resonant filter, lag, sequencer); patch 2 sends oscillator 1
// through a resonant filter that stands still (the steady ladder). "rtf" is the real-time factor:
// seconds of audio rendered per second of CPU time on one core. "pairs" 1
// renders the voices two by two in one pass (Vindrel_Osc::renderVoicePairTuned),
// the second voice of a pair on its own control rows and channels; "pairs" 2
// four by four (Vindrel_Osc::renderVoiceQuadTuned), each voice after the
// first on its own rows and channels.

#include "Vindrel_TestRig.h"

#include "ObjectLibrary/AM_TrackedAlloc.h"
#include "product/Lumo_Delay.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace VindrelTest;

constexpr double kSampleRate = 48000.0;
constexpr int kFrames = EngineData::kSamplesPerBuffer;
constexpr int kKeyRow = 12;
constexpr int kMixChannel = 2;
constexpr int kOutputChannel = 4;

struct VoiceRenderBench {
    OscRig rig{static_cast<float>(kSampleRate)};
    AM_ProcessRoutine routine = nullptr;
    Lumo_Delay delay{nullptr};
    uint8_t* delayVoice = nullptr;
    uint8_t* delayGlobal = nullptr;
    CircuitChainEntry delayEntry;

    // The second voice of a pair: its own control rows and channels.
    std::vector<float> secondBus;
    std::vector<float> secondChannels;
    EngineData second;
    // The third and fourth voices of a group of four.
    std::vector<float> laterBus[2];
    std::vector<float> laterChannels[2];
    EngineData later[2];

    VoiceRenderBench(int quality, int patch)
    {
        Vindrel_OscParams& p = rig.params();
        p.quality = quality;
        if (patch == 2) {
            p.filterInput[0] = 8;
            p.cutoff[0] = 90.0f;
            p.resonance[0] = 60.0f;
            p.outSource1 = 12;
            p.outSource2 = 44;
        }
        if (patch == 1) {
            p.volume[1] = 80.0f;
            p.fmSource[1] = 8;
            p.fmDepth[1] = 20.0f;
            p.pdValue[1] = 60.0f;
            p.pdWave1[1] = 3;
            p.pdWave2[1] = 6;
            p.fractalType[0] = 2;
            p.fractalValue[0] = 1.5f;
            p.in1A[0] = 8;
            p.in1B[0] = 9;
            p.filterInput[0] = 16;
            p.cutoff[0] = 80.0f;
            p.resonance[0] = 40.0f;
            p.lagInputs[0][0] = 12;
            p.lagTimes[0][0] = 1.0f;
            p.lagTimes[0][1] = 1.0f;
            p.outSource1 = 12;
            p.outSource1B = 24;
            p.outSource2 = 13;
            p.outSource2B = 31;
            rig.osc->getSequencerStore().snapshots[0][3] = 50.0f;
        }
        p.keySource = kKeyRow;
        p.outputRow = 10;
        rig.osc->resetState();
        routine = rig.osc->getProcessRoutine(&rig.engine.data);

        const int voiceBytes = AM_AudioObject::layoutVoiceData(&delay);
        const int globalBytes = AM_AudioObject::layoutGlobalData(&delay);
        delayVoice = static_cast<uint8_t*>(AM_TRACKED_ALLOC(static_cast<uint64_t>(voiceBytes)));
        delayGlobal = static_cast<uint8_t*>(AM_TRACKED_ALLOC(static_cast<uint64_t>(globalBytes)));
        std::memset(delayVoice, 0, static_cast<std::size_t>(voiceBytes));
        std::memset(delayGlobal, 0, static_cast<std::size_t>(globalBytes));
        uint8_t* voiceCursor = delayVoice;
        uint8_t* globalCursor = delayGlobal;
        delay.assignData(voiceCursor, globalCursor, &rig.engine.data);
        for (int i = 0; i < Lumo_Delay::kParameterCount; ++i)
            *static_cast<float*>(delay.getParameterValuePointer(i)) = delay.getParameterInfo(i)->defaultValue;
        delayEntry.member = &delay;
        delayEntry.routine = delay.getProcessRoutine(&rig.engine.data);
        delayEntry.voiceData = delay.getChannelData(0);
        delayEntry.globalData = delay.getGlobalData();
        delayEntry.inputChannel = kMixChannel;
        delayEntry.outputChannel = kOutputChannel;
        delayEntry.channelCount = 2;

        const EngineData& first = rig.engine.data;
        secondBus.assign(first.controlBus,
                         first.controlBus + first.signalSlotCount * EngineData::kControlValuesPerRow);
        secondChannels.assign(static_cast<std::size_t>(first.channelBufferCount) * kFrames, 0.0f);
        second = first;
        second.controlBus = secondBus.data();
        second.channelBuffers = secondChannels.data();
        for (int i = 0; i < 2; ++i) {
            laterBus[i] = secondBus;
            laterChannels[i] = secondChannels;
            later[i] = first;
            later[i].controlBus = laterBus[i].data();
            later[i].channelBuffers = laterChannels[i].data();
        }
    }
    ~VoiceRenderBench()
    {
        trackedFree(delayVoice);
        trackedFree(delayGlobal);
    }

    static float keyOf(int voice) { return (static_cast<float>(36 + 5 * voice) - 64.0f) / 64.0f; }

    CircuitChainEntry entryOf(int voice)
    {
        CircuitChainEntry entry;
        entry.member = rig.osc;
        entry.voiceData = rig.osc->getVoiceState(voice);
        entry.globalData = rig.osc->getParams();
        entry.outputChannel = 0;
        entry.voiceIndex = static_cast<uint8_t>(voice);
        entry.channelCount = 2;
        return entry;
    }

    static void mixInto(float* mixLeft, float* mixRight, const EngineData& engine)
    {
        const float* left = engine.channel(0);
        const float* right = engine.channel(1);
        for (int i = 0; i < kFrames; ++i) {
            mixLeft[i] += left[i];
            mixRight[i] += right[i];
        }
    }

    // The voices two by two, each pair in one pass.
    void renderSubBlockInPairs()
    {
        float* mixLeft = rig.engine.channel(kMixChannel);
        float* mixRight = rig.engine.channel(kMixChannel + 1);
        std::memset(mixLeft, 0, sizeof(float) * kFrames);
        std::memset(mixRight, 0, sizeof(float) * kFrames);
        for (int voice = 0; voice + 1 < OscRig::kVoices; voice += 2) {
            for (int row : {kKeyRow, kKeyRow + 1}) {
                std::fill_n(rig.engine.row(row), EngineData::kControlValuesPerRow, keyOf(voice));
                std::fill_n(second.controlRow(row), EngineData::kControlValuesPerRow, keyOf(voice + 1));
            }
            CircuitChainEntry a = entryOf(voice);
            CircuitChainEntry b = entryOf(voice + 1);
            int first = 0;
            int count = 4;
            Vindrel_Osc::renderVoicePairTuned(&first, &count, &a, &rig.engine.data, &b, &second);
            mixInto(mixLeft, mixRight, rig.engine.data);
            mixInto(mixLeft, mixRight, second);
        }
        int first = 0;
        int count = 4;
        delayEntry.routine(&first, &count, &delayEntry, &rig.engine.data);
        rig.engine.data.totalChunks += 4;
        second.totalChunks += 4;
    }

    // The voices four by four, each group in one pass.
    void renderSubBlockInQuads()
    {
        float* mixLeft = rig.engine.channel(kMixChannel);
        float* mixRight = rig.engine.channel(kMixChannel + 1);
        std::memset(mixLeft, 0, sizeof(float) * kFrames);
        std::memset(mixRight, 0, sizeof(float) * kFrames);
        EngineData* engines[4] = {&rig.engine.data, &second, &later[0], &later[1]};
        for (int voice = 0; voice + 3 < OscRig::kVoices; voice += 4) {
            CircuitChainEntry entries[4];
            CircuitChainEntry* calls[4];
            for (int i = 0; i < 4; ++i) {
                for (int row : {kKeyRow, kKeyRow + 1})
                    std::fill_n(engines[i]->controlRow(row), EngineData::kControlValuesPerRow, keyOf(voice + i));
                entries[i] = entryOf(voice + i);
                calls[i] = &entries[i];
            }
            int first = 0;
            int count = 4;
            Vindrel_Osc::renderVoiceQuadTuned(&first, &count, 4, calls, engines);
            for (EngineData* engine : engines)
                mixInto(mixLeft, mixRight, *engine);
        }
        int first = 0;
        int count = 4;
        delayEntry.routine(&first, &count, &delayEntry, &rig.engine.data);
        for (EngineData* engine : engines)
            engine->totalChunks += 4;
    }

    // Every voice plays its own key; each renders into channels 0 and 1 and is added to the mix.
    void renderSubBlock()
    {
        float* mixLeft = rig.engine.channel(kMixChannel);
        float* mixRight = rig.engine.channel(kMixChannel + 1);
        std::memset(mixLeft, 0, sizeof(float) * kFrames);
        std::memset(mixRight, 0, sizeof(float) * kFrames);
        for (int voice = 0; voice < OscRig::kVoices; ++voice) {
            for (int row : {kKeyRow, kKeyRow + 1})
                std::fill_n(rig.engine.row(row), EngineData::kControlValuesPerRow, keyOf(voice));
            CircuitChainEntry entry = entryOf(voice);
            int first = 0;
            int count = 4;
            routine(&first, &count, &entry, &rig.engine.data);
            mixInto(mixLeft, mixRight, rig.engine.data);
        }
        int first = 0;
        int count = 4;
        delayEntry.routine(&first, &count, &delayEntry, &rig.engine.data);
        rig.engine.data.totalChunks += 4;
    }
};

void BM_VoiceRender(benchmark::State& state)
{
    VoiceRenderBench bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int64_t grouping = state.range(2);
    for (auto _ : state) {
        if (grouping == 2)
            bench.renderSubBlockInQuads();
        else if (grouping == 1)
            bench.renderSubBlockInPairs();
        else
            bench.renderSubBlock();
        benchmark::DoNotOptimize(bench.rig.engine.channel(kOutputChannel)[kFrames - 1]);
    }
    state.counters["rtf"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / kSampleRate, benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) == 0 ? "8 voices at 2x + delay" : "8 voices at 4x + delay");
}
BENCHMARK(BM_VoiceRender)->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1, 2}})->ArgNames({"quality", "patch", "pairs"});

} // namespace

BENCHMARK_MAIN();
