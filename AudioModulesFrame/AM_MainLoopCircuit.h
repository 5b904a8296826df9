#pragma once
// AM_MainLoopCircuit: the root circuit of an instance's module graph, "main:
// Main Output". The audio manager creates it on first use, adds every
// top-level module to it and calls its process routine once per sub-block.
// Besides running its chain it turns four MIDI controllers (mod wheel, pitch
// wheel, controllers A and B) into smoothed modulation outputs, holds the
// instance's output level and can randomise all module parameters.
//
// Own parameters 0..2 ("Output", "Random", "Randomize") come first; index 3
// and up are the circuit base's (routing, "Active", "Sync Trigger").
// Threads: handleController runs on the audio thread from the event chain
// before the routine of the same sub-block; parameterChanged where the
// parameter manager applies changes ("Randomize" on the main thread).

#include "AudioModulesFrame/AM_Circuit.h"

class AM_MainLoopCircuit : public AM_CircuitObject {
public:
    static constexpr int kOwnParameters = 3;
    static constexpr int kControllers = 4;
    static constexpr int kVoiceDataBytes = 120;
    static constexpr int kRoomBytes = 32;
    static constexpr float kSettledDistance = 0.0000610388f;

    enum Controller : int { kModWheel = 0, kPitchWheel = 1, kControllerA = 2, kControllerB = 3 };

    // Per-voice controller state after the circuit's voice block.
    struct ControllerState {
        float target[kControllers];
        float current[kControllers];
        float step[kControllers];
    };
    // Global room after the circuit's data.
    struct Room {
        float randomAmount;
        int32_t randomizeTrigger;
        int32_t firstModBuffer;
    };

    // [main] channels (and channel count) = the audio manager's channel buffers;
    // 3 parameters, 4 modulation outputs and buffers, container, MIDI chain member.
    AM_MainLoopCircuit(AM_AudioOwner* owner, int channels, const char* name = "main: Main Output");

    // [main] Message 55 with value 1 is answered by broadcasting 55 with value
    // 69 to objects with flag 0x1; every message then goes to the circuit base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    // The controllers' smoothing starts again from 0, as after construction;
    // a wake from sleep keeps their targets and stands them there.
    void clearRunningState() override;
    int getVoiceDataSize() override { return kVoiceDataBytes; }
    int getDataSize() override { return baseDataSize() + kRoomBytes; }
    const ParamDef* getParameterInfo(int index) override;
    int getParameterOptions(int index, const FixedString32** names) override;
    void* getParameterValuePointer(int index) override;
    // [main] "Randomize" with a non-zero trigger prints "randomizing..." and
    // randomises the tree by the "Random" amount; 3 and up go to the base.
    void parameterChanged(int index, const void* value) override;
    // [main] Routine A for selector 0, routine B otherwise.
    AM_ProcessRoutine getProcessRoutine(EngineData* engine) override;
    // [main] "ModWhl", "PitchW", "CtrlA", "CtrlB"; other indexes "<full name> <i>".
    void describeModSource(int index, AM_ModOutputInfo* info) override;
    void initData(EngineData* engine) override;
    // [audio] The MIDI chain reaction: handleController.
    void processMidiEvent(int type, int channel, int offset, float value1, float value2) override;

    // [audio] Types 2 (pitch wheel), 3 (mod wheel), 16 (A) and 17 (B): value2
    // becomes the controller's target and its step is cleared.
    virtual void handleController(int type, int channel, int offset, float value1, float value2);
    virtual int getOwnParameterCount() { return kOwnParameters; }
    // [main] 0 selects routine A, anything else routine B.
    virtual void setRoutineSelector(int selector) { routineSelector = selector; }
    // [audio] The output level in percent (100 with fixed output); the audio
    // manager scales the instance's output by it * 0.01 each block.
    virtual float getOutputLevel() { return fixedOutput ? 100.0f : outputLevel; }
    virtual void setFixedOutput(bool on) { fixedOutput = on; }
    // [main] Circuits that do not take runs themselves and fading entries
    // take a call of several chunks one chunk at a time (the audio manager's
    // runs of chunks ask for it).
    void setContainersByChunk(bool on) { containersByChunk = on; }

    // [audio] Routine A: adaptive smoothing, every order-list entry run isolated.
    static void processRoutineA(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);
    // [audio] Routine B: smoothing by the engine's mode, the active list only.
    static void processRoutineB(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);

    // [any] Controller state of voice 0 (none before assignData).
    ControllerState* getControllerState() const;
    Room* getRoom() const;
    // [audio] Every controller stands at its target: a call of several
    // chunks writes what as many one-chunk calls would.
    bool controllersAtRest() const;

protected:
    int circuitParameterOffset() const override { return kOwnParameters; }

private:
    static void runMain(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine,
                        bool routineB);
    static void smoothControllers(ControllerState& state, const Room& room, int startChunk, int chunkCount,
                                  EngineData* engine, bool routineB);
    // [audio] One member's call (isolated: renderIsolatedModule); with
    // containersByChunk, circuits that do not take runs and fading entries
    // take the chunks one call each.
    static void renderMember(AM_MainLoopCircuit* circuit, int* startChunk, int* chunkCount, CircuitChainEntry& member,
                             EngineData* engine, bool isolated);

    float outputLevel = 0.0f;
    int routineSelector = 1;
    bool fixedOutput = false;
    bool containersByChunk = false;
};
