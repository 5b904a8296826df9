/*
 * Provides the plug-in instance and fake modules that the audio manager tests run against, with
 * helpers for messages, folders and preset files. Instance fills its input streams with
 * recognisable ramps, buildModules places the fakes in main loop circuits, and prepare sets the
 * sample rate before render pushes blocks through the engine. The fakes write predictable signals
 * or log what reaches them, so tests can read the results from their fields. Stream position and
 * the fakes' counters carry over from one block to the next.
 */
#include "AM_AudioManRig.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_VoiceCircuit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace AM_AudioManRig {

StubSource::StubSource(AM_AudioOwner* owner, const char* name) : FakeModule(owner, name, 0, 16)
{
    setCounts(2, 0, 0);
    addParameter("Gain", AM_ParamTypeReal, 0.0f, 10.0f, 1.0f, AM_ParamFlagPublic);
    setAlwaysActive(true);
}

// Overwrites the channels for the requested chunks of 16 frames: start 2 and count 3 cover frames
// 32 to 79. A mode without a branch leaves them as they are.
void StubSource::process(int* startChunk, int* chunkCount, CircuitChainEntry* /*entry*/, EngineData* engine)
{
    // The logs keep the first kLogSize calls, while `calls` goes on counting, so it can exceed the
    // number of valid entries.
    if (calls < kLogSize) {
        chunkLog[static_cast<std::size_t>(calls)] = *chunkCount;
        gainLog[static_cast<std::size_t>(calls)] = realValues[0];
    }
    ++calls;
    float* left = engine->channel(0);
    float* right = engine->channel(1);
    for (int i = *startChunk * 16; i < (*startChunk + *chunkCount) * 16; ++i) {
        if (mode == kCounter) {
            // The counter continues across calls, so a skipped or repeated frame shows up as a
            // break in the sequence. The negated right side reveals swapped channels.
            ++counter;
            left[i] = static_cast<float>(counter);
            right[i] = -static_cast<float>(counter);
        } else if (mode == kConstant) {
            left[i] = constant;
            right[i] = constant;
        } else if (mode == kAuxThrough) {
            left[i] = engine->channel(2)[i];
            right[i] = engine->channel(3)[i];
        }
    }
}

EventRecorder::EventRecorder(AM_AudioOwner* owner) : FakeModule(owner, "Rec: Recorder")
{
    addFlags(AM_AudioFlagMidiChain);
    setAlwaysActive(true);
}

// Keeps the first kCapacity events in order, each stamped with the engine's chunk count, or 0
// without an owner. The note tallies are separate and go on after `seen` is full.
void EventRecorder::processMidiEvent(int type, int channel, int offset, float value1, float value2)
{
    const EngineData* engine = getOwner() != nullptr ? getOwner()->getEngineData() : nullptr;
    if (count < kCapacity)
        seen[static_cast<std::size_t>(count++)] = {type, channel, offset, value1, value2,
                                                   engine != nullptr ? engine->totalChunks : 0};
    // The range test protects the 128-note index. A type 0 event with a second value of 0 counts
    // as a note-off: (0, channel, offset, 60, 0) raises noteOffs[60] and clears held[60].
    if (type == 0 && value1 >= 0.0f && value1 < 128.0f) {
        auto& tally = value2 > 0.0f ? noteOns : noteOffs;
        ++tally[static_cast<std::size_t>(value1)];
        held[static_cast<std::size_t>(value1)] = value2 > 0.0f;
    }
}

NamedSources::NamedSources(AM_AudioOwner* owner, std::vector<std::string> names)
    : FakeModule(owner, "Mods: Named Sources", 0, 16), sourceNames(std::move(names))
{
    // Read from the member, because the parameter has already been moved from.
    const int count = static_cast<int>(sourceNames.size());
    setCounts(0, count, count);
    setAlwaysActive(true);
}

// The index must lie within the names given to the constructor. Copying at most one byte less than
// the field keeps the final zero from memset, so a long name is cut but still terminated.
void NamedSources::describeModSource(int index, AM_ModOutputInfo* info)
{
    std::memset(info, 0, sizeof *info);
    std::strncpy(info->name, sourceNames[static_cast<std::size_t>(index)].c_str(), sizeof info->name - 1);
    info->valid = 1;
}

namespace {

// Packs the first four characters into an id, first character highest, padding with spaces:
// "PresetRig" gives 0x50726573 and "AB" gives 0x41422020. Names that share their first four
// characters get the same id.
std::int32_t idOf(const std::string& name)
{
    std::uint32_t id = 0;
    // The cast to an unsigned byte keeps a character above 127 from sign-extending over the ones
    // already packed.
    for (std::size_t i = 0; i < 4; ++i)
        id = (id << 8) | static_cast<std::uint8_t>(i < name.size() ? name[i] : ' ');
    return static_cast<std::int32_t>(id);
}

} // namespace

Instance::Instance(const char* pluginName, std::int32_t matrixSlots, bool voices)
    : AM_AudioMan(nullptr, 10, matrixSlots), name(pluginName), makeVoices(voices)
{
    setPluginId(idOf(name));
    PluginIdentity* identity = getPluginIdentity();
    std::strcpy(identity->displayName, pluginName);
    std::strcpy(identity->componentName, pluginName);
    std::strcpy(identity->pluginName, pluginName);
    for (auto& channel : input)
        channel.assign(kStreamFrames, 0.0f);
    for (auto& channel : output)
        channel.assign(kStreamFrames, 0.0f);
    for (auto& channel : auxInput)
        channel.assign(kStreamFrames, 0.0f);
    // Each ramp differs in sign or by a half, so a sample reveals its channel and frame: frame 0
    // holds 1, 0.5, -1 and -0.5. None is zero, so silence cannot be mistaken for input.
    for (int i = 0; i < kStreamFrames; ++i) {
        input[0][static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
        input[1][static_cast<std::size_t>(i)] = 0.5f + static_cast<float>(i);
        auxInput[0][static_cast<std::size_t>(i)] = -static_cast<float>(i + 1);
        auxInput[1][static_cast<std::size_t>(i)] = -0.5f - static_cast<float>(i);
    }
}

// Creates the circuits in a fixed order: source, recorder, knobs, then the optional ones.
// `extraSources` is read here, so names added later have no effect. The raw pointers are kept so
// that tests can reach the modules.
void Instance::buildModules()
{
    source = new StubSource(this, "Src: Stub Source");
    createMainLoopCircuit(source);
    recorder = new EventRecorder(this);
    createMainLoopCircuit(recorder);
    knobs = new AM_EngineTest::FakeModule(this, "Knobs: Knobs", 0, 16);
    knobs->addParameter("Unit", AM_ParamTypeReal, 0.0f, 1.0f, 0.0f);
    knobs->addParameter("R127", AM_ParamTypeReal, 0.0f, 127.0f, 0.0f);
    knobs->addParameter("R3", AM_ParamTypeReal, 0.0f, 3.0f, 0.0f);
    knobs->addParameter("Oct", AM_ParamTypeReal, -24.0f, 24.0f, 0.0f);
    knobs->addParameter("Semi", AM_ParamTypeReal, 0.0f, 100.0f, 0.0f);
    knobs->addParameter("Int", AM_ParamTypeInteger, 0.0f, 10.0f, 0.0f);
    knobs->addParameter("Menu", AM_ParamTypeInteger, 0.0f, 3.0f, 0.0f, AM_ParamFlagSourceSelector);
    knobs->setAlwaysActive(true);
    createMainLoopCircuit(knobs);
    if (!extraSources.empty())
        createMainLoopCircuit(new NamedSources(this, extraSources));
    if (makeVoices) {
        // The tone module joins the voice circuit first, and that circuit as a whole is then
        // placed in the main loop.
        auto* circuit = new AM_VoiceCircuit(this);
        voiceModule = new AM_EngineTest::FakeModule(this, "Tone: Voice Tone", 16, 16);
        voiceModule->setCounts(2, 0, 0);
        voiceModule->addParameter("Cut", AM_ParamTypeReal, 0.0f, 200.0f, 50.0f);
        voiceModule->addParameter("Mode", AM_ParamTypeInteger, 0.0f, 3.0f, 0.0f);
        circuit->add(voiceModule);
        createMainLoopCircuit(circuit);
        voiceCircuit = circuit;
    }
}

// Keeps the float, double and integer forms of the rate in step. The rate must not be zero, and
// the integer form drops any fraction.
void Instance::prepare(float sampleRate)
{
    EngineData* engine = getEngineData();
    engine->sampleRate = sampleRate;
    engine->inverseSampleRate = 1.0f / sampleRate;
    engine->sampleRateDouble = sampleRate;
    engine->secondsPerSample = 1.0 / sampleRate;
    engine->sampleRateInt = static_cast<std::int32_t>(sampleRate);
    getMainCircuit()->setFixedOutput(true);
    // Comes last, so the reset runs with the new rate in place.
    resetProcessing();
}

// Runs one block over a window of the streams. Input and output use the same position, so output
// frame n can be compared with input frame n. Blocks of 64 and 32 frames leave the position at 96
// if neither wraps.
void Instance::render(std::uint32_t frames)
{
    EngineData* engine = getEngineData();
    // A block that would pass the end starts again at 0 instead of being split, so `frames` must
    // not exceed kStreamFrames.
    if (position + frames > kStreamFrames)
        position = 0;
    const auto at = static_cast<std::size_t>(position);
    engine->frameCount = frames;
    // A null pointer presents the channel to the engine as not connected.
    engine->inputChannels[0] = withInput ? input[0].data() + at : nullptr;
    engine->inputChannels[1] = withInput ? input[1].data() + at : nullptr;
    engine->auxInputChannels[0] = withAuxInput ? auxInput[0].data() + at : nullptr;
    engine->auxInputChannels[1] = withAuxInput ? auxInput[1].data() + at : nullptr;
    engine->outputChannels[0] = output[0].data() + at;
    // Sharing the left buffer takes precedence over withRightOutput.
    engine->outputChannels[1] =
        sameOutputBuffer ? engine->outputChannels[0] : (withRightOutput ? output[1].data() + at : nullptr);
    processBlock();
    position += frames;
}

void Instance::renderBlocks(std::initializer_list<std::uint32_t> sizes)
{
    for (std::uint32_t frames : sizes)
        render(frames);
}

std::vector<std::string> drainMessages(AM_AudioMan& instance)
{
    std::vector<std::string> texts;
    // Held for the whole drain, so code that takes the same mutex cannot slip in between two pops.
    // Each text is copied before the next one is popped.
    std::lock_guard<std::mutex> lock(AM_InterComObject::mutex());
    while (const char* text = instance.getInterCom()->popMessage())
        texts.emplace_back(text);
    return texts;
}

std::string makeSupportFolder(const char* component)
{
    const std::string folder = AM_Test::tempHome() + "/.tarvo/" + component + "/Support";
    boost::filesystem::create_directories(folder);
    return folder;
}

// The name appears twice in the path, once for the plug-in and once below UserPresets. Folders
// that already exist are left alone, so repeated calls are harmless.
std::string presetsFolder(const char* name)
{
    const std::string folder = AM_Test::tempHome() + "/.tarvo/" + name + "/UserPresets/" + name;
    boost::filesystem::create_directories(folder);
    return folder;
}

std::string programsFolder(const char* name)
{
    const std::string folder = presetsFolder(name) + "/MIDI Programs";
    boost::filesystem::create_directories(folder);
    return folder;
}

// Saves the instance's patch with "Unit" set to the given value, then restores the knob so that a
// later load is a visible change. Patch text keeps two decimals, so use values such as 0.25 or
// 0.65 that survive the round trip.
void writePreset(Instance& instance, const std::string& path, float unit)
{
    const int knob = instance.knob("Unit");
    const float kept = instance.getParameterValue(knob, false);
    instance.setParameterValue(knob, false, unit);
    const AM_PatchTextBuffer text = instance.getPatch(false, nullptr);
    instance.setParameterValue(knob, false, kept);
    std::string bytes(text.data(), text.length());
    // Four characters and 56 filler bytes make up the 60-byte header in front of the same patch
    // text.
    if (boost::filesystem::path(path).extension() == ".fxp")
        bytes = "CcnK" + std::string(56, '\x01') + bytes;
    // Lets a test name a subfolder, such as "/sub/Snare.fxp", without creating it first.
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    AM_Test::writeFile(path, bytes);
}

} // namespace AM_AudioManRig
