#pragma once
// AM_SimpleVoiceMixer: the per-voice output stage of a voice circuit. For each
// voice it takes one mono channel, multiplies it by a level that follows the
// VCA source (and an optional modulation source), pans it with an equal-power
// law into a stereo pair and adds it there, clearing the input as it goes.
//
// Design note:
// - A voice's block: reset request (reset, initData or a kind-1 gate event)
//   -> first call after it (gains and level from 0 under a 64-sample attack
//   ramp, or set at once with AttackSmooth off) -> running (gains glide over
//   each call, the level per 4 samples) -> optionally a 28-frame quadratic
//   fade-out (kind-2 gate event), which ends the voice -> a new kind 1.
// - The voice-ended bit of the chain entry: a master (no link offset) sets it
//   when its VCA buffer is inactive or its fade-out ended; a slave (linked to
//   a master with an offset) only when the member before it set it too.
// - Threads: mixVoice and processGateEvent run on the audio thread; parameter
//   values are written by the parameter manager without locks (aligned
//   32-bit values, benign on x86-64).

#include "AudioModulesFrame/AM_AudioObject.h"

#include <cstdint>

struct CircuitChainEntry;

// The mixer's global data (52 bytes): parameters, then copies made by initData.
struct MixerData {
    float pan;
    float volume;
    int32_t gate;
    int32_t vca;          // position in the modulation sources' sub-list
    int32_t modSource;
    float modDepth;
    int32_t panSource;
    float panDepth;
    int32_t outputChannel;
    int32_t channelCount;
    int32_t linkOffset;
    int32_t attackSmooth;
    int32_t mixMode;
};
static_assert(sizeof(MixerData) == 52);

// One voice's mixer state (92 bytes).
struct MixerVoiceData {
    static constexpr int kFadedValues = 16;   // one sub-block of control values
    int32_t resetRequest;
    float leftGain;
    float rightGain;
    float level;
    int32_t fadeCounter;                      // frames of fade-out left; 0 none
    float fadeLevel;
    float attackRamp;
    float fadedVca[kFadedValues];
};
static_assert(sizeof(MixerVoiceData) == 92);

class AM_SimpleVoiceMixer : public AM_AudioObject {
public:
    static constexpr int kParameters = 9;
    static constexpr int kFadeFrames = 28;
    static constexpr int kMaxFrames = 4;

    enum Param : int { kPan = 0, kVolume, kGate, kVca, kModSource, kModDepth, kPanSource, kPanDepth, kAttackSmooth };

    // [main] 9 parameters, one channel, no outputs, gate-chain member.
    AM_SimpleVoiceMixer(AM_AudioOwner* owner, const char* name);

    // [main] 92 and 52 bytes.
    int getVoiceDataSize() override { return static_cast<int>(sizeof(MixerVoiceData)); }
    int getDataSize() override { return static_cast<int>(sizeof(MixerData)); }
    // [any] The 9 rows "Pan" ... "AttS" (built on first use).
    const ParamDef* getParameterInfo(int index) override;
    // [any] AttackSmooth: "off", "on".
    int getParameterOptions(int index, const FixedString32** names) override;
    // [any] The fields of MixerData; none above 8.
    void* getParameterValuePointer(int index) override;
    // [main, audio] Gate, VCA and ModSrc store the value rounded half away from zero.
    void parameterChanged(int index, const void* value) override;
    // [main] mixVoice.
    AM_ProcessRoutine getProcessRoutine(EngineData* engine) override;
    // [audio, main] Every voice starts from silence at its next call.
    void resetState() override;
    void clearRunningState() override;
    // [main] Voice 0 starts from silence (the framework copies it to all
    // voices); output channel, channel count, link and mix mode are copied.
    void initData(EngineData* engine) override;
    // [audio] Kind 1: the voice starts from silence; kind 2: 28-frame fade-out.
    void processGateEvent(int* voice, int* kind, float* value, float* value2, EngineData* engine) override;

    // [main] Configuration by the module builder: the slave reads its input
    // channel + offset and follows the master.
    virtual void linkMixer(int offset, AM_SimpleVoiceMixer* masterMixer);
    // [any] No master set; the master's global data (none without one).
    virtual bool isMaster() { return master == nullptr; }
    virtual void* getMasterGlobalData() { return master != nullptr ? master->getGlobalData() : nullptr; }
    // [audio] AttS of the master's data when linked, else the own.
    virtual int getAttackSmoothing();
    // [main] Mix mode: without a pan source the pan depth is the position.
    virtual void setMixMode(bool on) { mixMode = on ? 1 : 0; }

    // [audio] The process routine for one voice (the entry's voice data):
    // at most one sub-block; frames beyond it are not mixed.
    static void mixVoice(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);

    // [audio; tests] The global block and a voice's block (none outside the voices).
    MixerData* getMixerData() const { return reinterpret_cast<MixerData*>(globalData); }
    MixerVoiceData* getMixerVoice(int voice) const;

private:
    // What a call derives from the global data and the engine's tables (rows,
    // channels, the pan law's gains), kept between calls while its key, the
    // values it came from, is unchanged. Audio thread only. A call reads all
    // of it: on a line of its own it takes four lines, not five.
    struct alignas(64) MixPlan {
        // Key.
        MixerData data{};
        int32_t inputChannel = -1;             // none before the first call
        // The engine's fields, as 16 bytes of it from each of the channel
        // buffers, the control bus's activity flags, the sub-list map (each
        // compared with the count after it) and the control bus (alone).
        alignas(16) uint32_t engineRows[4][4] = {};
        const int32_t* vcaMapEntry = nullptr;  // where the VCA row is mapped, none when unmapped
        int32_t vcaBuffer = 0;
        // Derived (rows and channels from the span's start of a sub-block).
        const float* vcaRow = nullptr;         // a row of zeros without a VCA row
        const int32_t* vcaActive = nullptr;    // a 0 flag without one
        const float* modRow = nullptr;         // a row of zeros without a source
        const float* panRow = nullptr;         // none: the position is fixed
        float* in = nullptr;                   // none: the channels are not the engine's
        float* left = nullptr;
        float depth = 0.0f;
        float fixedPosition = 0.0f;            // the position without a pan row
        // The gains of the position with these bits.
        uint32_t positionBits = 0;
        float targetLeft = 0.0f;
        float targetRight = 0.0f;
    };
    static bool planStands(const MixPlan& plan, const MixerData& data, const EngineData& engine, int inputChannel);
    static void makePlan(MixPlan& plan, const MixerData& data, const EngineData& engine, int inputChannel);
    // mixVoice's steps once its checks pass (the entry's member, voice and
    // global data exist; chunks s .. s + c - 1 of the sub-block): the span
    // with the plan as it stands, kRestart for a voice with a reset request;
    // out of line, the same after a restart and after a new plan.
    template <bool kRestart>
    static void mixPlanned(CircuitChainEntry& entry, int s, int c);
    [[gnu::noinline]] static void mixRestarted(CircuitChainEntry& entry, int s, int c);
    [[gnu::noinline]] static void mixReplanned(CircuitChainEntry& entry, const EngineData& engine, int s, int c);

    MixPlan plan;
    int linkOffset = 0;
    uint8_t mixMode = 0;
    AM_SimpleVoiceMixer* master = nullptr;
};
