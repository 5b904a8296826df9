#pragma once
// A whole product instance played the way a format adapter plays it: created
// and opened like a host does, activated at a rate, events queued through
// addMidiEvent and host blocks rendered by the audio manager's processBlock
// into host output buffers, which are appended to `left` and `right`. Used
// by the product tests and the instance benchmark.

#include "product/Drumkrake_AudioMan.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "AudioModulesFrame/AM_VoiceCircuit.h"

#include <xmmintrin.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace DrumkrakeTest {

// Creation and opening as the adapters do it.
inline std::unique_ptr<Drumkrake_AudioMan> makeInstance(std::uint32_t id = kDrumkrakePluginId)
{
    auto instance = std::make_unique<Drumkrake_AudioMan>(id);
    instance->setPluginFormat("CLAP");
    instance->setHostName("TestHost");
    instance->createCoreObjects();
    return instance;
}

// The adapter's activation: the timing head at `rate`, then the reset that
// makes the circuits fetch their routines again.
inline void activate(AM_AudioMan& instance, float rate)
{
    EngineData& engine = *instance.getEngineData();
    engine.sampleRate = rate;
    engine.inverseSampleRate = 1.0f / rate;
    engine.sampleRateDouble = rate;
    engine.secondsPerSample = 1.0 / rate;
    engine.sampleRateInt = static_cast<std::int32_t>(rate);
    instance.resetProcessing();
}

// Runs a scope with flush-to-zero and denormals-are-zero off, as a host that
// does not set them would; a subnormal in the output is then the engine's own.
struct PlainFloatingPoint {
    PlainFloatingPoint() : saved(_mm_getcsr()) { _mm_setcsr(saved & ~0x8040u); }
    ~PlainFloatingPoint() { _mm_setcsr(saved); }
    PlainFloatingPoint(const PlainFloatingPoint&) = delete;
    PlainFloatingPoint& operator=(const PlainFloatingPoint&) = delete;
    unsigned saved;
};

class Player {
public:
    static constexpr int kHostBlock = 128;

    explicit Player(float rate = 48000.0f, std::uint32_t id = kDrumkrakePluginId)
        : instance(makeInstance(id)), hostLeft(kHostBlock), hostRight(kHostBlock)
    {
        activate(*instance, rate);
        voices = dynamic_cast<AM_VoiceCircuit*>(AM_AudioObject::findByShortName(instance->getMainCircuit(), "VCC"));
    }

    EngineData& engine() { return *instance->getEngineData(); }
    // A note event (velocity 0: note-off) for the next block, at its offset.
    void note(float key, float velocity, int offset = 0)
    {
        instance->addMidiEvent(AM_MidiEvent::kNote, 0, offset, key, velocity);
    }
    // Renders `frames` samples in host blocks of at most `hostBlock` frames
    // (1 to kHostBlock).
    void render(int frames, bool keep = true, int hostBlock = kHostBlock)
    {
        EngineData& e = engine();
        hostBlock = hostBlock < 1 ? 1 : hostBlock > kHostBlock ? kHostBlock : hostBlock;
        while (frames > 0) {
            const int block = frames < hostBlock ? frames : hostBlock;
            e.frameCount = static_cast<std::uint32_t>(block);
            e.inputChannels[0] = nullptr;
            e.inputChannels[1] = nullptr;
            e.outputChannels[0] = hostLeft.data();
            e.outputChannels[1] = hostRight.data();
            instance->processBlock();
            if (keep) {
                left.insert(left.end(), hostLeft.begin(), hostLeft.begin() + block);
                right.insert(right.end(), hostRight.begin(), hostRight.begin() + block);
            }
            frames -= block;
        }
    }
    int soundingVoices() { return voices != nullptr ? voices->getVoiceCircuitData()->soundingVoices : 0; }
    // The first voice that is starting or playing, -1 when none.
    int playingVoice()
    {
        for (int v = 0; voices != nullptr && v < voices->getMaxVoices(); ++v) {
            const VoiceState state = voices->getVoice(v)->state;
            if (state == VoiceState::Starting || state == VoiceState::Playing)
                return v;
        }
        return -1;
    }

    std::unique_ptr<Drumkrake_AudioMan> instance;
    AM_VoiceCircuit* voices = nullptr;
    std::vector<float> left;
    std::vector<float> right;

private:
    std::vector<float> hostLeft;
    std::vector<float> hostRight;
};

} // namespace DrumkrakeTest
