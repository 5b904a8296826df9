#pragma once
// Envelopes in a stand-alone voice container for the envelope tests: an
// eight-voice parent ("VCC") holding a modulation module ("Mod", rows 1 and 2
// free for modulation values), ENV1 and ENV2 (rows 3 and 4), the LFO (rows 5
// to 8) and the voice oscillator module "PhsIV: Drumkrake" (rows 9 and 10),
// laid out and catalogued by the engine test kit. Both envelopes get the
// product's trigger list unless a test gives another.

#include "product/AM_Lfo.h"
#include "product/Vindrel_ADSR.h"
#include "product/Vindrel_Osc.h"

#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineTestKit.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace VindrelADSRTest {

using namespace AM_EngineTest;

// The trigger names the module graph hands both envelopes.
inline const std::array<FixedString32, 5>& productTriggerNames()
{
    static const std::array<FixedString32, 5> names{makeFixedString32("Gate"), makeFixedString32("Loop"),
                                                    makeFixedString32("LFO1"), makeFixedString32("ModSeq1"),
                                                    makeFixedString32("ModSeq2")};
    return names;
}

struct RigConfig {
    float sampleRate = 48000.0f;
    int32_t gateRequired = 1;
    bool withTriggerList = true;
    const FixedString32* triggerNames = nullptr; // null: the product's list
    int triggerCount = 5;
};

class EnvelopeRig {
public:
    static constexpr int kVoices = 8;
    static constexpr int kModRow = 1;
    static constexpr int kSecondModRow = 2;

    explicit EnvelopeRig(const RigConfig& config = {})
    {
        engine.setSampleRate(config.sampleRate);
        root = std::make_unique<FakeModule>(&owner, "VCC: VoiceCircuit");
        root->addFlags(AM_AudioFlagContainer);
        root->setVoices(kVoices);
        auto* mod = new FakeModule(&owner, "Mod: Modulation");
        mod->setCounts(0, 0, 2);
        root->add(mod);
        env1 = new Vindrel_ADSR(&owner, "ENV1: Env1", config.gateRequired);
        env2 = new Vindrel_ADSR(&owner, "ENV2: Env2", config.gateRequired);
        for (Vindrel_ADSR* env : {env1, env2}) {
            env->setAlwaysActive(true);
            if (config.withTriggerList) {
                if (config.triggerNames != nullptr)
                    env->setTriggerList(config.triggerNames, config.triggerCount);
                else
                    env->setTriggerList(productTriggerNames().data(), 5);
            }
            root->add(env);
        }
        lfo = new AM_Lfo(&owner, "LFO1: LFO1");
        lfo->setAlwaysActive(true);
        root->add(lfo);
        osc = new Vindrel_Osc(&owner, "PhsIV: Drumkrake");
        root->add(osc);
        tree = std::make_unique<BuiltTree>(root.get(), engine, nullptr, nullptr, 1);
        owner.buildCatalogue(root.get());
    }

    // Sets one of an envelope's parameters through the catalogue (Trig calls parameterChanged).
    void set(const char* shortName, float value, Vindrel_ADSR* env = nullptr)
    {
        const int index = owner.indexOf(env != nullptr ? env : env1, shortName);
        ASSERT_GE(index, 0) << shortName;
        owner.setParameterValue(index, false, value);
    }
    // Selects the trigger source by its place in the trigger list.
    void trigger(int index, Vindrel_ADSR* env = nullptr) { set("Trig", static_cast<float>(index), env); }

    // Runs an envelope's routine for one voice over chunks [start, start + count).
    void run(int voice, int start = 0, int count = 4, Vindrel_ADSR* env = nullptr)
    {
        Vindrel_ADSR* module = env != nullptr ? env : env1;
        CircuitChainEntry entry;
        entry.member = module;
        entry.voiceData = module->voiceRecord(voice);
        entry.globalData = module->getGlobalData();
        entry.voiceIndex = static_cast<uint8_t>(voice);
        entry.routine = module->getProcessRoutine(&engine.data);
        entry.routine(&start, &count, &entry, &engine.data);
    }
    // Moves the engine to the next sub-block of 64 samples.
    void nextSubBlock() { engine.data.totalChunks += 4; }
    // One whole sub-block of one voice, then the next sub-block; the 16 values of the row.
    std::vector<float> block(int voice, Vindrel_ADSR* env = nullptr)
    {
        run(voice, 0, 4, env);
        const float* values = row(env);
        nextSubBlock();
        return {values, values + 16};
    }
    // Renders whole sub-blocks of one voice until `done` holds for a value (or
    // `maxValues` values passed); the number of control values before that value.
    template <class Done>
    long valuesUntil(int voice, Done done, long maxValues, Vindrel_ADSR* env = nullptr)
    {
        for (long counted = 0; counted < maxValues;) {
            for (float value : block(voice, env)) {
                if (done(value))
                    return counted;
                ++counted;
            }
        }
        return -1;
    }
    // Seconds of control values (four samples each).
    double seconds(long values) const { return static_cast<double>(values) * 4.0 / engine.data.sampleRateDouble; }

    // A gate event from the voice circuit (kind 1 on, 3 legato, 0 off, 2 reset).
    void gate(int voice, int kind = 1, float velocity = 1.0f, Vindrel_ADSR* env = nullptr)
    {
        (env != nullptr ? env : env1)->handleGate(voice, kind, velocity);
    }
    // Messages 82 (first key down) and 83 (last key up) of the voice circuit.
    void keysMessage(int type)
    {
        env1->handleMessage(nullptr, type, 0, nullptr);
        env2->handleMessage(nullptr, type, 0, nullptr);
    }

    float* row(Vindrel_ADSR* env = nullptr)
    {
        return engine.row((env != nullptr ? env : env1)->ownGlobalRecord()->outputRow);
    }
    int32_t rowActive(Vindrel_ADSR* env = nullptr)
    {
        return engine.data.controlBusActive[(env != nullptr ? env : env1)->ownGlobalRecord()->outputRow];
    }
    Vindrel_ADSRVoiceRecord& voice(int index, Vindrel_ADSR* env = nullptr)
    {
        return *(env != nullptr ? env : env1)->voiceRecord(index);
    }

    TestEngine engine;
    TestOwner owner{&engine.data};
    std::unique_ptr<FakeModule> root;
    std::unique_ptr<BuiltTree> tree;
    Vindrel_ADSR* env1 = nullptr;
    Vindrel_ADSR* env2 = nullptr;
    AM_Lfo* lfo = nullptr;
    Vindrel_Osc* osc = nullptr;
};

} // namespace VindrelADSRTest
