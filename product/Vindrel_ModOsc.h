#pragma once
// Vindrel_ModOsc: the parameter face of one oscillator lane of the voice
// oscillator module ("Osc1: Oscillator1", "Osc2: Oscillator2", children of
// PhsIV): tuning, phase, phase and frequency modulation, volume, phase
// distortion and the fractal shaper. No process routine and no data of its
// own: parameter i is element `oscillator index` of the array of that name
// in the oscillator module's Vindrel_OscParams.
//
// Design note:
// - Patch conversion: while a patch is read the parameter manager broadcasts
//   message 89 with the patch's revision. A patch up to revision 2402 that
//   uses a linear PM resolution ("lin 100Hz", "lin 1kHz") at 2x oversampling
//   loads with half its PM depth, which keeps its sound under the current PM
//   scaling (set through the owner, with host notification).
// - Threads: the tables are built once; getParameterInfo fills the module's
//   one definition buffer [main]; message 89 arrives on the thread that loads
//   the patch [main].

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"

class Vindrel_Osc;

class Vindrel_ModOsc : public AM_AudioObject {
public:
    static constexpr int kParameters = 25;
    static constexpr int kLanes = 4;
    static constexpr int kLabelBytes = 36;
    static constexpr int32_t kLastConvertedRevision = 2402;

    enum Param : int {
        kTuneMode = 0, kTune, kFineType, kFine, kPhase, kPhaseReset, kPmSource, kPmDepth, kPmResolution,
        kFmSource, kFmDepth, kFmResolution, kVolume, kVolumeSource, kVolumeDepth, kPdWave1, kPdWave2, kPdValue,
        kPdSource, kPdDepth, kFractalType, kFractalValue, kFractalSource, kFractalDepth, kLabel
    };

    // [main] 25 parameters, two channels, flag 0x100; the label is
    // "OSC <index + 1>".
    Vindrel_ModOsc(AM_AudioOwner* owner, const char* name, Vindrel_Osc* oscillator, int oscillatorIndex);

    // [main] The base's handling, then the revision conversion of message 89.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    int getVoiceDataSize() override { return 0; }
    int getDataSize() override { return 0; }
    // [main] A copy of the row in the definition buffer; the five source rows
    // get their row as index and the oscillator's last source number as
    // maximum. None outside the table.
    const ParamDef* getParameterInfo(int index) override;
    // [any] The row's value names; the oscillator's 75 sources for the source
    // rows; 0 for the others.
    int getParameterOptions(int index, const FixedString32** names) override;
    // [any] Element `oscillator index` of the parameter's array in the
    // oscillator's block, the label text for the label row; none otherwise.
    void* getParameterValuePointer(int index) override;
    // [main] The patch reader's reset of a parameter a patch leaves out: the
    // label goes back to its formatted text (true); other rows are not handled.
    bool triggerParameter(int index, float value) override;

    Vindrel_Osc* getOscillator() const { return oscillator; }
    int getOscillatorIndex() const { return oscillatorIndex; }
    const char* getLabel() const { return label; }

private:
    void convertRevision(int32_t revision);

    Vindrel_Osc* oscillator;
    int32_t oscillatorIndex;
    char label[kLabelBytes] = {};
    ParamDef definition{};
};
