// Renders one second of audio (48 kHz, 64-sample sub-blocks) through the
// product's voice circuit configuration with 8 held notes: a sine test tone
// per voice, a constant VCA source and two linked voice mixers into a
// stereo pair. The reported time per iteration is the time per rendered second.

#include "AM_EngineTestKit.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "AudioModulesFrame/AM_SimpleVoiceMixer.h"
#include "AudioModulesFrame/AM_VoiceCircuit.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace AM_EngineTest;

constexpr int kSampleRate = 48000;
// 48000 / 64 = 750 without a remainder, so an iteration renders exactly one second.
constexpr int kSubBlocksPerSecond = kSampleRate / 64;

// A complete small engine around one voice circuit. The members depend on the ones above them, and
// destruction in reverse order takes down the built tree first and the engine last. A Rig must
// stay where it was built: the owner points into engine, and the engine's data points at subList.
struct Rig {
    TestEngine engine;
    TestOwner owner{&engine.data};
    std::unique_ptr<AM_MainLoopCircuit> main = std::make_unique<AM_MainLoopCircuit>(&owner, TestEngine::kChannels);
    // A plain pointer kept for direct access; the circuit is handed to main in the constructor,
    // and Rig itself doesn't delete it.
    AM_VoiceCircuit* circuit = new AM_VoiceCircuit(&owner);
    std::unique_ptr<BuiltTree> built;
    int32_t subList[1] = {0};

    // Order is the rule here: the modules are added before the tree is built from main, the
    // catalogue exists before a parameter is looked up by name, and the notes come last, when the
    // circuit is ready to take them.
    Rig()
    {
        circuit->setupVoices();
        circuit->setVoiceCountTable(true);
        main->add(circuit);
        auto* tone = new TestTone(&owner, "Tone: Tone", 0.25f, true);
        tone->setChannels(2, 2);
        auto* envelope = new ConstantVca(&owner, "Env: Envelope", 1.0f);
        auto* mix1 = new AM_SimpleVoiceMixer(&owner, "VCA1: VoiceMix1");
        auto* mix2 = new AM_SimpleVoiceMixer(&owner, "VCA2: VoiceMix2");
        mix1->setMixMode(true);
        mix2->setMixMode(true);
        mix2->linkMixer(1, mix1);
        mix1->setChannels(2, 0);
        mix2->setChannels(2, 0);
        circuit->add(tone);
        circuit->add(envelope);
        circuit->add(mix1);
        circuit->add(mix2);
        owner.modulationSources = {{"ModWheel", 1}};
        built = std::make_unique<BuiltTree>(main.get(), engine, nullptr, nullptr, 1);
        owner.buildCatalogue(main.get());
        engine.setSampleRate(static_cast<float>(kSampleRate));
        engine.data.gateChainHead = circuit;
        // The map's single entry is the envelope's first modulation buffer, read after the tree
        // has been built. The engine keeps only the address of subList.
        subList[0] = envelope->getFirstModBuffer();
        engine.data.subListMap = subList;
        engine.data.modSourceCount = 1;
        owner.setParameterValue(owner.indexOf(circuit, "Porta"), false, 30.0f);
        CircuitChainEntry call = entryFor(main.get());
        main->refreshActiveModules(&call, nullptr);
        // Keys 48, 51, 54, 57, 60, 63, 66 and 69: eight notes, the number the benchmark checks
        // for.
        for (int key = 48; key < 72; key += 3)
            circuit->handleMidiEvent(AM_MidiEvent::kNote, 0, 0, 0, static_cast<float>(key), 100.0f);
        // Runs the circuit once with the new notes before the benchmark looks at the voices'
        // gates.
        renderSubBlock();
    }

    void renderSubBlock()
    {
        // Both output channels start at zero, so nothing of the previous sub-block remains in
        // them.
        engine.fillChannel(0, 0.0f);
        engine.fillChannel(1, 0.0f);
        int first = 0;
        // Four chunks make up the 64 samples, 16 in each. The running total therefore grows by
        // 3,000 per rendered second.
        int count = 4;
        CircuitChainEntry call = entryFor(main.get());
        call.routine(&first, &count, &call, &engine.data);
        engine.data.totalChunks += count;
    }
};

void BM_VoiceCircuitEightVoices(benchmark::State& state)
{
    Rig rig;
    // Counts the voices whose gate is 1. With any number but eight the time would describe a
    // different load, so the run stops with an error.
    int sounding = 0;
    for (int v = 0; v < rig.circuit->getMaxVoices(); ++v)
        sounding += rig.circuit->getVoice(v)->gate == 1 ? 1 : 0;
    if (sounding != 8) {
        state.SkipWithError("the 8 voices are not sounding");
        return;
    }
    for (auto _ : state) {
        for (int block = 0; block < kSubBlocksPerSecond; ++block)
            rig.renderSubBlock();
        // Sample 63 is the last of the sub-block; using it keeps the rendering from being
        // optimised away.
        benchmark::DoNotOptimize(rig.engine.channel(0)[63]);
    }
    // Shows how many times faster than real time the circuit runs: 20 ms per iteration would give
    // 50. Without UseRealTime the rate is taken over CPU time.
    state.counters["rendered_seconds_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("time per iteration = time per rendered second, 8 voices");
}
BENCHMARK(BM_VoiceCircuitEightVoices)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
