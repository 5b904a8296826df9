#pragma once
// The voice oscillator module with its clients as the product arranges them:
// a main container holding a voice container of 8 voices (PhsIV with Osc1,
// Osc2, Multi1, Multi2, Filt1 and Lag1 below it) and the sequencer, numbered,
// laid out and catalogued through the engine test kit. A recorder in the
// voice container keeps the messages the modules broadcast.

#include "AudioModulesFrame/AM_EngineTestKit.h"
#include "product/Vindrel_Filter.h"
#include "product/Vindrel_Lag.h"
#include "product/Vindrel_ModOsc.h"
#include "product/Vindrel_Multiple.h"
#include "product/Vindrel_Osc.h"
#include "product/Vindrel_Sequencer.h"

#include <memory>
#include <vector>

namespace VindrelTest {

using namespace AM_EngineTest;

// Keeps the messages 16, 80 and 81 it receives.
class MessageRecorder : public FakeModule {
public:
    struct Message {
        int type;
        int value;
        void* data;
        int32_t mask;  // the lane mask behind data for 80 and 81, -1 without one
    };
    using FakeModule::FakeModule;
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if (type == 16 || type == 80 || type == 81)
            messages.push_back({type, value, data, (type != 16 && data != nullptr) ? *static_cast<int32_t*>(data) : -1});
        FakeModule::handleMessage(sender, type, value, data);
    }
    int count(int type) const
    {
        int n = 0;
        for (const Message& m : messages)
            n += m.type == type ? 1 : 0;
        return n;
    }
    std::vector<Message> messages;
};

struct OscRig {
    static constexpr int kVoices = 8;
    static constexpr int kFirstBuffer = 1;

    explicit OscRig(float sampleRate = 48000.0f)
    {
        engine.setSampleRate(sampleRate);
        voices->setVoices(kVoices);
        root->add(voices);
        voices->add(recorder);
        voices->add(osc);
        osc1 = new Vindrel_ModOsc(&owner, "Osc1: Oscillator1", osc, 0);
        osc2 = new Vindrel_ModOsc(&owner, "Osc2: Oscillator2", osc, 1);
        multi1 = new Vindrel_Multiple(&owner, "Multi1: Multiple1", osc, 0);
        multi2 = new Vindrel_Multiple(&owner, "Multi2: Multiple2", osc, 1);
        filt1 = new Vindrel_Filter(&owner, "Filt1: Filter1", osc, 0);
        lag1 = new Vindrel_Lag(&owner, "Lag1: Lag1", osc, 0);
        for (AM_AudioObject* client : std::initializer_list<AM_AudioObject*>{osc1, osc2, multi1, multi2, filt1, lag1})
            osc->add(client);
        seq = new Vindrel_Sequencer(&owner, "Seq1: Sequencer1", osc, 0);
        root->add(seq);
        built = std::make_unique<BuiltTree>(root.get(), engine, nullptr, nullptr, kFirstBuffer);
        owner.buildCatalogue(root.get());
    }

    Vindrel_OscParams& params() { return *osc->getParams(); }
    void set(AM_AudioObject* module, const char* code, float value)
    {
        owner.setParameterValue(owner.indexOf(module, code), false, value);
    }
    float get(AM_AudioObject* module, const char* code)
    {
        return owner.getParameterValue(owner.indexOf(module, code), false);
    }
    // The value address the catalogue bound to a module's parameter.
    void* valueOf(AM_AudioObject* module, const char* code)
    {
        const int index = owner.indexOf(module, code);
        return index >= 0 ? owner.catalogue[static_cast<std::size_t>(index)].value : nullptr;
    }

    TestEngine engine;
    TestOwner owner{&engine.data};
    std::unique_ptr<FakeModule> root = std::make_unique<FakeModule>(&owner, "main: Main");
    FakeModule* voices = new FakeModule(&owner, "VCC: Voices");
    MessageRecorder* recorder = new MessageRecorder(&owner, "Rec: Recorder");
    Vindrel_Osc* osc = new Vindrel_Osc(&owner, "PhsIV: Drumkrake");
    Vindrel_ModOsc* osc1 = nullptr;
    Vindrel_ModOsc* osc2 = nullptr;
    Vindrel_Multiple* multi1 = nullptr;
    Vindrel_Multiple* multi2 = nullptr;
    Vindrel_Filter* filt1 = nullptr;
    Vindrel_Lag* lag1 = nullptr;
    Vindrel_Sequencer* seq = nullptr;
    std::unique_ptr<BuiltTree> built;
};

} // namespace VindrelTest
