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

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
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
    int findParameterByStorage(const void* address) override;
    void notifyHost(int kind, int index) override { notifications.push_back({kind, index}); }
    void routingChanged(AM_CircuitObject* circuit, int index, int value) override
    {
        routingCalls.push_back({circuit, index, value});
    }
    EngineData* getEngineData() override { return engine; }
    AM_InstanceRandom& getInstanceRandom() override { return random; }
    const PluginIdentity* getProductInfo() const override { return nullptr; }

    // Services of the parameter manager: a module directory the test fills
    // (or fillDirectory takes from a numbered tree), meters, preferences, and
    // a record of the MIDI learn and matrix calls.
    int getModulationSourceCount() override { return sourceCount; }
    int getModuleCount() override { return static_cast<int>(directory.size()); }
    const AM_ModuleDirectoryEntry* getModuleInfo(int moduleId) override;
    const char* getHostName() override { return hostName.c_str(); }
    const char* getPluginApiName() override { return apiName.c_str(); }
    bool findPreferenceValue(const char* name, int32_t& value) override;
    AM_AudioManMeters* getMeterFields() override { return &meters; }
    void catalogueBuilt() override { ++catalogueBuiltCalls; }
    void matrixChanged() override { ++matrixChanges; }
    void startMidiLearn(int parameter) override { midiLearnCalls.push_back("start " + std::to_string(parameter)); }
    void addMidiLearnParameter(int parameter) override { midiLearnCalls.push_back("add " + std::to_string(parameter)); }
    void forgetMidiAssignments(int parameter) override
    {
        midiLearnCalls.push_back("forget " + std::to_string(parameter));
    }
    void forgetAllMidiAssignments() override { midiLearnCalls.push_back("forget all"); }
    // Directory entries of every object of a numbered tree (message 10).
    void fillDirectory(AM_ObjectHost& host, int objectCount);

    // The catalogue index of a module's parameter by short name, -1 when none.
    int indexOf(const AM_AudioObject* module, const char* shortName) const;

    // Event input, source lookup and reset flag of the audio manager.
    struct QueuedEvent {
        int type;
        int channel;
        int time;
        int tag;
        float value1;
        float value2;
    };
    bool queueEvent(int type, int channel, int time, int tag, float value1, float value2) override
    {
        queuedEvents.push_back({type, channel, time, tag, value1, value2});
        return true;
    }
    int findModulationSource(const char* name) override;
    bool isPerformingReset() const override { return performingReset; }
    const ParamDef* findParameterByShortName(const char* shortName) override;
    // The thread and render mode the owner reports, and the main-thread work
    // the modules queue (a fixed list, so queueing allocates nothing).
    bool isAudioThreadCall() const override { return audioThread.load(std::memory_order_acquire); }
    bool isRenderingOffline() const noexcept override { return offline; }
    bool deferToMainThread(AM_AudioObject* object, int tag) override
    {
        if (deferredCount >= deferredCalls.size())
            return false;
        deferredCalls[deferredCount++] = {object, tag};
        return true;
    }
    // [main] Carries out the queued work in order; answers how much there was.
    std::size_t runDeferred()
    {
        const std::size_t count = deferredCount;
        deferredCount = 0;
        for (std::size_t i = 0; i < count; ++i)
            deferredCalls[i].first->carryOutDeferred(deferredCalls[i].second);
        return count;
    }
    std::atomic<bool> audioThread{false};
    bool offline = false;
    std::array<std::pair<AM_AudioObject*, int>, 16> deferredCalls{};
    std::size_t deferredCount = 0;
    std::vector<QueuedEvent> queuedEvents;
    std::vector<std::pair<std::string, int>> modulationSources;  // name -> index
    bool performingReset = false;

    EngineData* engine = nullptr;
    AM_InstanceRandom random;
    std::vector<Parameter> catalogue;
    std::vector<std::pair<int, int>> notifications;
    std::vector<RoutingCall> routingCalls;
    int sourceCount = 1;
    std::vector<AM_ModuleDirectoryEntry> directory;
    std::string hostName = "TestHost";
    std::string apiName = "CLAP";
    std::vector<std::pair<std::string, int32_t>> preferences;
    AM_AudioManMeters meters;
    int catalogueBuiltCalls = 0;
    int matrixChanges = 0;
    std::vector<std::string> midiLearnCalls;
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
    void resetState() override { ++resets; }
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

// A per-voice tone in two channels (its output channel and the next):
// `amplitude` times a sine at the pitch of the engine's current key, or a
// constant `amplitude` when `sine` is off. The phase lives in the voice data.
class TestTone : public FakeModule {
public:
    TestTone(AM_AudioOwner* owner, const char* name, float amplitudeValue, bool sineTone)
        : FakeModule(owner, name, 16, 16), amplitude(amplitudeValue), sine(sineTone)
    {
        setCounts(2, 0, 0);
    }
    void process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine) override;
    float amplitude;
    bool sine;
    int runs = 0;
};

// A constant VCA source: one modulation output holding `level`, active (its
// activity flag 1) for `lengthFrames` frames after a note starts on the voice
// (gate event kind 1 or 3), then inactive; -1 keeps it active for ever.
class ConstantVca : public FakeModule {
public:
    ConstantVca(AM_AudioOwner* owner, const char* name, float levelValue, int frames = -1)
        : FakeModule(owner, name, 16, 16), level(levelValue), lengthFrames(frames)
    {
        setCounts(0, 1, 1);
        addFlags(AM_AudioFlagGateChain);
    }
    void process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine) override;
    void processGateEvent(int* voice, int* kind, float* value, float* value2, EngineData* engine) override;
    float level;
    int lengthFrames;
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
    // firstBuffer: the number of the first modulation buffer (1 keeps buffer 0
    // as the "none" source, as the audio manager numbers them).
    explicit BuiltTree(AM_AudioObject* root, TestEngine& engine, AM_MidiEventChain* midiHead = nullptr,
                       AM_GateEventChain* gateHead = nullptr, int firstBuffer = 0);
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

// Marks the constructing thread (an audio thread of a test) while it lives:
// every allocation (operator new, the tracked allocator), every mutex lock
// and every wait (a yield, a sleep, a pthread spin lock, a failed attempt on
// a lock-free queue: the marks of a spin wait) made on it is counted. One
// watch at a time; it must die on its thread.
class AudioThreadWatch {
public:
    AudioThreadWatch();
    ~AudioThreadWatch();
    AudioThreadWatch(const AudioThreadWatch&) = delete;
    AudioThreadWatch& operator=(const AudioThreadWatch&) = delete;
    static void reset();
    static int allocations();
    static int mutexLocks();
    // Read on the watched thread: the queues' failed attempts are counted per thread.
    static int spinWaits();
};

// A call entry for a circuit as the audio manager builds one for its main circuit.
CircuitChainEntry entryFor(AM_AudioObject* circuit);

} // namespace AM_EngineTest
