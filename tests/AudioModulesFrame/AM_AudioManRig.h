#pragma once
// An audio manager with a stub module graph for the block, event and thread
// tests: a source that writes known samples into channel buffers 0 and 1,
// and a recorder on the MIDI event chain. The rig owns long host input and
// output streams and renders host blocks of any size into them.

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AM_EngineTestKit.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace AM_AudioManRig {

// Writes into channel buffers 0 and 1 for the chunks it is asked to render:
// a counter (left n, right -n, n counting every rendered sample from 1), a
// constant, nothing (the host input stays in the buffers) or a copy of
// buffers 2 and 3 (the auxiliary input).
class StubSource : public AM_EngineTest::FakeModule {
public:
    enum Mode { kCounter, kConstant, kPassThrough, kAuxThrough };
    static constexpr int kLogSize = 256;

    StubSource(AM_AudioOwner* owner, const char* name);
    void process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine) override;
    void setModuleLatency(int samples) { setLatency(samples); }

    Mode mode = kCounter;
    float constant = 1.0f;
    std::int64_t counter = 0;
    int calls = 0;
    std::array<int, kLogSize> chunkLog{};   // chunk count of each call
    std::array<float, kLogSize> gainLog{};  // its "Gain" parameter at each call
};

// Records the events the chain delivers (fixed storage: it runs on audio threads).
class EventRecorder : public AM_EngineTest::FakeModule {
public:
    struct Seen {
        int type;
        int channel;
        int offset;
        float value1;
        float value2;
        std::int64_t totalChunks;  // chunks rendered before the sub-block it came in
    };
    static constexpr int kCapacity = 4096;

    explicit EventRecorder(AM_AudioOwner* owner);
    void processMidiEvent(int type, int channel, int offset, float value1, float value2) override;
    std::vector<Seen> events() const { return {seen.begin(), seen.begin() + count}; }
    void clear() { count = 0; }

    std::array<Seen, kCapacity> seen{};
    int count = 0;
    std::array<int, 128> noteOns{};
    std::array<int, 128> noteOffs{};
    std::array<bool, 128> held{};  // the last note event of the key was a note-on
};

// Offers modulation sources of the given names.
class NamedSources : public AM_EngineTest::FakeModule {
public:
    NamedSources(AM_AudioOwner* owner, std::vector<std::string> names);
    void describeModSource(int index, AM_ModOutputInfo* info) override;
    std::vector<std::string> sourceNames;
};

class Instance : public AM_AudioMan {
public:
    static constexpr int kStreamFrames = 1 << 14;

    // A plug-in of its own id and name (so that its shared map and
    // preferences are its own), a voice circuit when asked for (matrix tests).
    explicit Instance(const char* pluginName = "BlockRig", std::int32_t matrixSlots = 0, bool voices = false);
    void buildModules() override;

    // Timing head at the rate, fixed output level (gain 1), resetProcessing.
    void prepare(float sampleRate = 48000.0f);
    // One host block of `frames` at the current stream position; inputs and
    // outputs as configured below (null: the channel is absent).
    void render(std::uint32_t frames);
    void renderBlocks(std::initializer_list<std::uint32_t> sizes);

    // Host channels of the next blocks.
    bool withInput = true;
    bool withRightOutput = true;
    bool sameOutputBuffer = false;
    bool withAuxInput = false;
    std::vector<float> input[2];
    std::vector<float> auxInput[2];
    std::vector<float> output[2];
    std::int64_t position = 0;

    void setMask(std::int32_t mask) { notificationMask = mask; }
    void setInputPorts(std::int32_t ports) { getPluginIdentity()->inputPortCount = ports; }
    void setChannelsPerPort(std::int32_t channels) { getPluginIdentity()->channelsPerPort = channels; }
    void setOutputPorts(std::int32_t ports) { getPluginIdentity()->outputPortCount = ports; }
    void setCircuitLatency(int samples) { source->setModuleLatency(samples); }

    // Modulation source names of a further module, set before createCoreObjects.
    std::vector<std::string> extraSources;

    StubSource* source = nullptr;
    EventRecorder* recorder = nullptr;
    // Parameters of several ranges for the controller road: "Unit" 0..1,
    // "R127" 0..127, "R3" 0..3, "Oct" -24..24, "Semi" 0..100, "Int" (integer
    // 0..10) and "Menu" (integer, a modulation-menu selector).
    AM_EngineTest::FakeModule* knobs = nullptr;
    int knob(const char* name) { return getParameterIndex("Knobs", name); }
    AM_AudioObject* voiceCircuit = nullptr;
    AM_EngineTest::FakeModule* voiceModule = nullptr;

private:
    std::string name;
    bool makeVoices = false;
};

// Records host callbacks (code, value).
struct HostCalls {
    static void record(std::int32_t code, std::int32_t value, void* context)
    {
        static_cast<HostCalls*>(context)->calls.push_back({code, value});
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
};

// The texts waiting in an instance's message ring.
std::vector<std::string> drainMessages(AM_AudioMan& instance);

// The support folder of a component in the test's home, made.
std::string makeSupportFolder(const char* component);

// The user's presets folder and its "MIDI Programs" folder of a rig's plug-in
// name in the test's home, made.
std::string presetsFolder(const char* name);
std::string programsFolder(const char* name);

// Writes the instance's patch with knob "Unit" at `unit` (the knob keeps its
// value) to `path`, making its folder; an ".fxp" path gets the text behind a
// 60-byte header.
void writePreset(Instance& instance, const std::string& path, float unit);

} // namespace AM_AudioManRig
