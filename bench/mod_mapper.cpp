// The modulation mapper's work on the audio thread:
// - rebuildBank: one build of the ten 2048-point tables (one forward and nine
//   inverse real transforms, peak renormalisation), done off the audio thread
//   for edits and on it only when n changes without an edit;
// - frontUpdateAfterEdit: the first sub-block after an edit of the steps (the
//   back bank built by the edit is copied into the front bank), one voice.
//   Each timed sub-block needs an edit, and so a rebuild, before it: the
//   rebuild (untimed) costs some 300 times the sub-block, so the run takes a
//   fixed count of edits, enough for a steady figure, instead of the count
//   that fills the default half second of timed work (about a million
//   edits, minutes of wall time);
// - mapSubBlock: one sub-block of Map Smooth output for one voice.

#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_FFT.h"
#include "AudioModulesFrame/AM_ModMapper.h"
#include "AudioModulesFrame/AM_Random.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

void rebuildBank(benchmark::State& state)
{
    AM_FFT fft(AM_ModMapper::kTablePoints);
    std::array<float, AM_ModMapper::kMaxSteps> steps{};
    for (float& step : steps)
        step = 2.0f * AM_sharedRandom() - 1.0f;
    std::vector<AM_FFT::Complex> spectrum(AM_ModMapper::kTablePoints / 2 + 1);
    std::vector<AM_FFT::Complex> filtered(AM_ModMapper::kTablePoints / 2 + 1);
    std::vector<float> bank(AM_ModMapper::kBankFloats);
    for (auto _ : state) {
        AM_ModMapper::buildBank(steps.data(), 128, fft, spectrum.data(), filtered.data(), bank.data());
        benchmark::DoNotOptimize(bank.data());
    }
}
BENCHMARK(rebuildBank)->Unit(benchmark::kMicrosecond);

// A mapper with its data assigned and reset, Map Smooth from row 1 into row 2.
struct Rig {
    EngineData engine{};
    std::vector<float> bus = std::vector<float>(4 * EngineData::kControlValuesPerRow, 0.3f);
    alignas(16) std::array<uint8_t, AM_ModMapper::kDataBytes> global{};
    alignas(16) std::array<uint8_t, AM_ModMapper::kVoiceDataBytes> voice{};
    AM_ModMapper mapper{nullptr, "MMap1: MMap1"};
    CircuitChainEntry entry;

    Rig()
    {
        engine.secondsPerSample = 1.0 / 48000.0;
        engine.controlBus = bus.data();
        engine.signalSlotCount = 4;
        mapper.allocateTables();
        uint8_t* voiceCursor = voice.data();
        uint8_t* globalCursor = global.data();
        AM_AudioObject::layoutVoiceData(&mapper);
        AM_AudioObject::layoutGlobalData(&mapper);
        mapper.assignData(voiceCursor, globalCursor, &engine);
        ModMapperData* data = mapper.getMapperData();
        data->mode = AM_ModMapper::kMapSmooth;
        data->num = 17;
        data->modSource = 1;
        data->ownBuffer = 2;
        mapper.resetState();
        entry.member = &mapper;
        entry.globalData = data;
        entry.voiceData = voice.data();
        run();
    }
    void run()
    {
        int first = 0;
        int count = 4;
        AM_ModMapper::mapVoice(&first, &count, &entry, &engine);
        benchmark::DoNotOptimize(bus.data());
    }
};

void frontUpdateAfterEdit(benchmark::State& state)
{
    Rig rig;
    float value = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        value = value == 0.0f ? 0.5f : 0.0f;
        rig.mapper.getMapperData()->steps[0] = value;
        rig.mapper.parameterChanged(AM_ModMapper::kParamSteps, nullptr);
        state.ResumeTiming();
        rig.run();
    }
}
constexpr int kEditsTimed = 20000;
BENCHMARK(frontUpdateAfterEdit)->Iterations(kEditsTimed)->Unit(benchmark::kMicrosecond);

void mapSubBlock(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
        rig.run();
}
BENCHMARK(mapSubBlock);

} // namespace

BENCHMARK_MAIN();
