#pragma once
// Test double of the audio manager and small fake modules for the engine
// tests: an owner with a catalogue built from a tree, an engine record with
// its buffers, a constant source, a VCA, a modulation source and a module
// with chosen data sizes and parameters.

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_Random.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace AM_EngineTest {

// An engine record with 8 channel buffers, 2 scratch buffers and 16 control rows.
struct TestEngine {
    static constexpr int kChannels = 8;
    static constexpr int kScratch = 2;
    static constexpr int kRows = 16;

    TestEngine();
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    void setSampleRate(float rate);
    void fillChannel(int channel, float value);
    float* channel(int index) { return data.channel(index); }
    float* row(int index) { return data.controlRow(index); }

    EngineData data;
    std::vector<float> channelStore;
    std::vector<float> scratchStore;
    std::vector<float> busStore;
    std::vector<float> busValues;
    std::vector<int32_t> busActive;
};

// The audio manager's part that objects use, over a catalogue of a tree.
class TestOwner : public AM_AudioOwner {
public:
    struct Parameter {
        ParamDef def{};
        void* value = nullptr;
        AM_AudioObject* module = nullptr;
        int indexInModule = 0;
    };
    struct RoutingCall {
        AM_CircuitObject* circuit;
        int index;
        int value;
    };

    explicit TestOwner(EngineData* engineData = nullptr) : engine(engineData) {}

    // Catalogue of every parameter of root's tree, in tree order; writes the defaults.
    void buildCatalogue(AM_AudioObject* root);
    // Sets by catalogue index and calls the module's parameterChanged (as the
    // parameter manager does for flag 0x80).
    void setParameterValue(int index, bool byPublic, float value) override;
    float getParameterValue(int index, bool byPublic) override;
    const ParamDef* getParameterDef(int index, bool byPublic) override;
    int findParameterIndex(int moduleId, int indexInModule) override;
    void notifyHost(int kind, int index) override { notifications.push_back({kind, index}); }
    void routingChanged(AM_CircuitObject* circuit, int index, int value) override
    {
        routingCalls.push_back({circuit, index, value});
    }
    EngineData* getEngineData() override { return engine; }
    AM_InstanceRandom& getInstanceRandom() override { return random; }
    const PluginIdentity* getProductInfo() const override { return nullptr; }

    // The catalogue index of a module's parameter by short name, -1 when none.
    int indexOf(const AM_AudioObject* module, const char* shortName) const;

    EngineData* engine = nullptr;
    AM_InstanceRandom random;
    std::vector<Parameter> catalogue;
    std::vector<std::pair<int, int>> notifications;
    std::vector<RoutingCall> routingCalls;
};

// A module with chosen data sizes, channel count, flags and parameters.
class FakeModule : public AM_AudioObject {
public:
    FakeModule(AM_AudioOwner* owner, const char* name, int voiceBytes = 0, int globalBytes = 0)
        : AM_AudioObject(owner, name), voiceBytes(voiceBytes), globalBytes(globalBytes) {}

    int getVoiceDataSize() override { return voiceBytes; }
    int getDataSize() override { return globalBytes; }
    const ParamDef* getParameterInfo(int index) override;
    void* getParameterValuePointer(int index) override;
    void reset() override { ++resets; }
    void initData(EngineData*) override { ++initCalls; }
    void processMidiEvent(int type, int channel, int offset, float value1, float value2) override;
    void processGateEvent(int* voice, int* kind, float* value, float* value2, EngineData* engine) override;
    int getLinkedModules(AM_AudioObject* const** list) override;

    // Appends a parameter (integer or real) with its value storage.
    void addParameter(const char* shortName, int32_t type, float minimum, float maximum, float defaultValue,
                      uint32_t flags = 0);
    void setCounts(int channels, int modOutputs, int modBuffers)
    {
        setChannelCount(channels);
        setModOutputCount(modOutputs);
        setModBufferCount(modBuffers);
    }
    void setVoices(int count) { setVoiceCount(count); }

    int voiceBytes;
    int globalBytes;
    int resets = 0;
    int initCalls = 0;
    std::vector<ParamDef> defs;
    std::vector<float> realValues;
    std::vector<int32_t> intValues;
    std::vector<std::string> midiSeen;
    std::vector<int> gatesSeen;
    std::vector<AM_AudioObject*> linked;
};

// Writes a constant into its output channel (mono) for the span.
class ConstantSource : public FakeModule {
public:
    ConstantSource(AM_AudioOwner* owner, const char* name, float value)
        : FakeModule(owner, name, 16, 16), level(value) {}
    void process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine) override;
    float level;
    int runs = 0;
};

// Multiplies its input channel into its output channel by a gain (mono).
class Vca : public FakeModule {
public:
    Vca(AM_AudioOwner* owner, const char* name, float gainValue) : FakeModule(owner, name, 16, 16), gain(gainValue) {}
    void process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine) override;
    float gain;
    int runs = 0;
};

// Writes `value + position` into each of its modulation rows for the span.
class ModSource : public FakeModule {
public:
    ModSource(AM_AudioOwner* owner, const char* name, int outputs, float valueBase)
        : FakeModule(owner, name, 16, 16), base(valueBase)
    {
        setCounts(0, outputs, outputs);
    }
    void process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine) override;
    float base;
};

// A view that records its queries and notifications.
class RecordingView : public AM_AttachedView {
public:
    bool queryIsolatedRun(int voice, int lastControlPosition, EngineData* engine, void* data) override;
    void isolatedRunDone(AM_AudioObject* member, EngineData* engine) override;
    bool answer = true;
    int queries = 0;
    int notifications = 0;
    int lastPosition = -1;
    void* lastData = nullptr;
};

// Numbers a built tree as the audio manager does: ids (14), object table
// (15), container indexes (26, 27), output ids (11, from 1), buffers (12, from
// 0) and output infos (13); then lays out, allocates and assigns the data,
// links the MIDI and gate chains after `chainHead` and prepares the subtree.
struct BuiltTree {
    explicit BuiltTree(AM_AudioObject* root, TestEngine& engine, AM_MidiEventChain* midiHead = nullptr,
                       AM_GateEventChain* gateHead = nullptr);
    ~BuiltTree();
    BuiltTree(const BuiltTree&) = delete;
    BuiltTree& operator=(const BuiltTree&) = delete;

    AM_ObjectHost host{256, "AudioHost"};
    std::vector<AM_AudioObject*> objects;
    std::vector<AM_ModOutputInfo> outputInfos;
    std::vector<int32_t> circuitIds;
    int voiceBytes = 0;
    int globalBytes = 0;
    uint8_t* voiceBlock = nullptr;
    uint8_t* globalBlock = nullptr;
    AM_MidiEventChain* lastMidi = nullptr;
    AM_GateEventChain* lastGate = nullptr;
};

// Counts every allocation (global operator new and the tracked allocator)
// made while it lives; the audio-thread paths must make none.
class AllocationGuard {
public:
    AllocationGuard();
    ~AllocationGuard();
    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;
    int allocations() const;
};

// A call entry for a circuit as the audio manager builds one for its main circuit.
CircuitChainEntry entryFor(AM_AudioObject* circuit);

} // namespace AM_EngineTest
