#pragma once
// A stand-alone LFO for the LFO tests: an eight-voice parent ("VCC") that
// holds a modulation module ("Mod", rows 0 and 1: row 0 stays zero, row 1 is
// free for modulation values) and the LFO (rows 2 to 5), laid out and
// catalogued by the engine test kit, plus a recorder of the gate messages.

#include "product/AM_Lfo.h"

#include "AudioModulesFrame/AM_EngineTestKit.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <vector>

namespace AM_LfoTest {

using namespace AM_EngineTest;

struct GateMessage {
    int type;   // 80 on, 81 off
    int voice;  // -1: all voices
    bool operator==(const GateMessage&) const = default;
};
inline void PrintTo(const GateMessage& message, std::ostream* out)
{
    *out << "{" << message.type << ", " << message.voice << "}";
}

// Records the gate messages broadcast through the tree's host; fixed room, so
// it allocates nothing while the audio paths are watched.
class GateRecorder : public AM_Object {
public:
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if ((type == 80 || type == 81) && count < messages.size())
            messages[count++] = {type, value};
        AM_Object::handleMessage(sender, type, value, data);
    }
    std::vector<GateMessage> taken()
    {
        std::vector<GateMessage> list(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(count));
        count = 0;
        return list;
    }
    std::array<GateMessage, 512> messages{};
    std::size_t count = 0;
};

struct LfoConfig {
    const char* name = "LFO1: LFO1";
    bool extended = true;
    bool fourOutputs = true;
    // The product's settings.
    int processMode = 1;
    int fadeCurve = 1;
    float fadeTimeScale = 2.5f;
    float delayTimeScale = 0.0f;
    float fadeTimeLinear = 0.0f;
    bool squareStartsHigh = false;
    bool freeGateRestart = false;
    float sampleRate = 48000.0f;
};

class LfoRig {
public:
    static constexpr int kVoices = 8;
    static constexpr int kModRow = 1;
    static constexpr int kFirstRow = 2;

    explicit LfoRig(const LfoConfig& config = {})
    {
        engine.setSampleRate(config.sampleRate);
        root = std::make_unique<FakeModule>(&owner, "VCC: VoiceCircuit");
        root->addFlags(AM_AudioFlagContainer);
        root->setVoices(kVoices);
        auto* mod = new FakeModule(&owner, "Mod: Modulation");
        mod->setCounts(0, 0, 2);
        root->add(mod);
        lfo = new AM_Lfo(&owner, config.name, config.extended, config.fourOutputs);
        lfo->setProcessMode(config.processMode);
        lfo->setAlwaysActive(true);
        lfo->setFadeCurve(config.fadeCurve);
        lfo->setFadeTimeScale(config.fadeTimeScale);
        lfo->setDelayTimeScale(config.delayTimeScale);
        lfo->setFadeTimeLinear(config.fadeTimeLinear);
        lfo->setSquareStartsHigh(config.squareStartsHigh);
        lfo->setFreeGateRestart(config.freeGateRestart ? 1 : 0);
        root->add(lfo);
        tree = std::make_unique<BuiltTree>(root.get(), engine);
        owner.buildCatalogue(root.get());
        // The product sets the depth-modulation default to 0.
        if (config.extended)
            set("DMD1", 0.0f);
        lfo->resetState();
        gates.setHost(&tree->host);
    }
    ~LfoRig() { gates.setHost(nullptr); }

    // Sets one of the LFO's parameters through the catalogue.
    void set(const char* shortName, float value)
    {
        const int index = owner.indexOf(lfo, shortName);
        ASSERT_GE(index, 0) << shortName;
        owner.setParameterValue(index, false, value);
    }

    // Runs the LFO's routine for one voice over chunks [start, start + count).
    void run(int voice, int start = 0, int count = 4)
    {
        CircuitChainEntry entry;
        entry.member = lfo;
        entry.voiceData = lfo->voiceRecord(voice);
        entry.globalData = lfo->getGlobalData();
        entry.voiceIndex = static_cast<uint8_t>(voice);
        entry.routine = lfo->getProcessRoutine(&engine.data);
        entry.routine(&start, &count, &entry, &engine.data);
    }
    // One whole sub-block of one voice, split into calls of the given chunk counts.
    void runSplit(int voice, const std::vector<int>& counts)
    {
        int start = 0;
        for (int count : counts) {
            run(voice, start, count);
            start += count;
        }
    }
    // Moves the engine to the next sub-block of 64 samples.
    void nextSubBlock()
    {
        engine.data.totalChunks += 4;
        engine.data.songPosition += 64.0 * engine.data.secondsPerSample * engine.data.tempo / 60.0;
    }
    // A gate event from the voice circuit (kind 1 on, 3 legato, 0 off, 2 reset).
    void gate(int voice, int kind = 1, float velocity = 1.0f)
    {
        float second = 0.0f;
        lfo->processGateEvent(&voice, &kind, &velocity, &second, &engine.data);
    }

    float* row(int output) { return engine.row(kFirstRow + output); }
    AM_LfoVoiceRecord& voice(int index) { return *lfo->voiceRecord(index); }
    AM_LfoGlobalRecord& global() { return *lfo->ownGlobalRecord(); }

    TestEngine engine;
    TestOwner owner{&engine.data};
    std::unique_ptr<FakeModule> root;
    std::unique_ptr<BuiltTree> tree;
    AM_Lfo* lfo = nullptr;
    GateRecorder gates;
};

} // namespace AM_LfoTest
