#pragma once
// Vindrel_Sequencer: the step sequencer's parameter face ("Seq1: Sequencer1",
// a member of the main circuit whose owner is the voice oscillator module
// PhsIV). Eight snapshots of 16 step values (-100..100) are blended by the
// morph position; each voice runs up to four lanes over the 16 steps inside
// the oscillator's render routine, which also sends the lane gates. This
// module defines the 171 parameters (settings in the oscillator's
// Vindrel_OscParams, the snapshots and meters in the oscillator module itself)
// and, once per sub-block, refreshes the editor's meters while no voice does.
//
// Design note:
// - Meter ownership: the display voice's render call writes the meters and
//   sets the display mark to its chunk position; processSequencerMeters
//   writes the unmodulated "SnMo" blend only when the mark is more than 8
//   chunks old.
// - The global record holds the oscillator pointer, written by resetState(); the
//   routine does nothing before it.
// - Threads: the meter routine runs on the audio thread; the meters are
//   plain floats that the editor reads (aligned 32-bit values).
//   getParameterInfo fills the module's one definition buffer [main].

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"

class Vindrel_Osc;

// The sequencer's global data: the oscillator whose data it shows.
struct Vindrel_SequencerRecord {
    Vindrel_Osc* oscillator;
};
static_assert(sizeof(Vindrel_SequencerRecord) == 8);

class Vindrel_Sequencer : public AM_AudioObject {
public:
    static constexpr int kParameters = 171;
    static constexpr int kFixedRows = 11;
    static constexpr int kFirstStepMeter = 11;   // SVM1..SVM16
    static constexpr int kFirstStepFlag = 27;    // SRL1..SRL16
    static constexpr int kFirstStepValue = 43;   // V1_1..V8_16
    static constexpr int kSteps = 16;
    static constexpr int kSnapshots = 8;
    static constexpr int kLabelBytes = 36;

    enum Param : int {
        kTime = 0, kDivide, kGate, kMultiply1, kMultiply2, kMultiply3, kMultiply4, kSnapshotMorph,
        kSnapshotModSource, kSnapshotModDepth, kSnapshotMeter
    };

    // [main] 171 parameters, two channels, no modulation sources, flag 0x100;
    // the label is "Sequencer <instance + 1>". The builder hands it to the
    // main circuit.
    Vindrel_Sequencer(AM_AudioOwner* owner, const char* name, Vindrel_Osc* oscillator, int instance);

    int getVoiceDataSize() override { return 0; }
    int getDataSize() override { return static_cast<int>(sizeof(Vindrel_SequencerRecord)); }
    // [main] Row `index` in the definition buffer, with the index in its index
    // field; SnMS's maximum is the oscillator's last source number. None
    // outside 0..170.
    const ParamDef* getParameterInfo(int index) override;
    // [any] Time: "1/16", "1/1", "1s"; gate: "free", "sync", "gate"; SnMS:
    // the oscillator's 75 sources; 0 otherwise.
    int getParameterOptions(int index, const FixedString32** names) override;
    // [any] Settings in the oscillator's block, meters, step flags and
    // snapshot values in the oscillator module; none outside 0..170 and, for
    // the settings, before the block exists.
    void* getParameterValuePointer(int index) override;
    // [main] processSequencerMeters.
    AM_ProcessRoutine getProcessRoutine(EngineData* engine) override;
    // [main, audio] Writes the oscillator into the global record.
    void resetState() override;

    // [audio] The process routine: refreshes the step-value meters and the
    // snapshot meter from the unmodulated morph position when no voice did
    // so within the last 8 chunks.
    static void processSequencerMeters(int* startChunk, int* chunkCount, CircuitChainEntry* entry,
                                       EngineData* engine);

    // [audio] Whether the lanes of `laneMask` (bit j: lane j of voice
    // `voice`'s sequencer plan) of `osc` open and close no gate over the
    // voice's next `chunks` chunks: no note start is due, the voice's plan is
    // the one the oscillator's parameters give now, and no lane reaches a new
    // step within them. False when it cannot tell. Called before those chunks
    // render (by a trigger receiver asked whether it takes them as one run).
    static bool lanesHoldGates(Vindrel_Osc& osc, int voice, int32_t laneMask, int chunks, const EngineData& engine);

    Vindrel_Osc* getOscillator() const { return oscillator; }
    int getInstance() const { return instance; }
    const char* getLabel() const { return label; }
    Vindrel_SequencerRecord* getRecord() const { return reinterpret_cast<Vindrel_SequencerRecord*>(globalData); }

private:
    Vindrel_Osc* oscillator;
    int32_t instance;
    char label[kLabelBytes] = {};
    ParamDef definition{};
};
