#pragma once
// Vindrel_Filter: the parameter face of one ladder-filter lane of the voice
// oscillator module ("Filt1: Filter1", a child of PhsIV). No process routine
// and no data of its own: its values are element `instance` of the filter
// arrays of the oscillator's Vindrel_OscParams (gains, cutoff, FM depths, key
// follow, resonance in the continuous part; inputs, FM sources, resonance
// source and DC block in the selector part).
//
// Design note:
// - The selector switch (off in the product) turns FMSrc1 and FMSrc2 from
//   signal-source selectors into modulation-menu selectors (control-bus rows).
// - Threads: as Vindrel_Lag: one definition buffer per module [main]; values
//   read by the render routine without a lock.

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"

class Vindrel_Osc;

class Vindrel_Filter : public AM_AudioObject {
public:
    static constexpr int kParameters = 14;
    static constexpr int kInstances = 4;
    static constexpr int kLabelBytes = 34;

    enum Param : int {
        kInput = 0, kInputB, kInputGain, kCutoff, kFmSource1, kFmDepth1, kFmSource2, kFmDepth2, kKeyFollow,
        kResonance, kResonanceSource, kDcBlock, kLabel, kResonanceDepth
    };

    // [main] 14 parameters; the label is "Filter <instance + 1>"; switch off.
    Vindrel_Filter(AM_AudioOwner* owner, const char* name, Vindrel_Osc* oscillator, int instance);

    int getVoiceDataSize() override { return 0; }
    int getDataSize() override { return 0; }
    // [main] A copy of the row in the definition buffer: the source rows get
    // their row as index and the oscillator's last source number as maximum
    // (FMSrc1/FMSrc2 with the switch on: maximum 0, flags 0x14); the second
    // filter's Cutoff is bipolar (-150..150, default 0), an offset from the
    // first's. None outside the table.
    const ParamDef* getParameterInfo(int index) override;
    // [any] The oscillator's 75 sources for the source rows; 0 otherwise.
    int getParameterOptions(int index, const FixedString32** names) override;
    // [any] Element `instance` of the parameter's array in the oscillator's
    // block, the label text for the label row; none otherwise.
    void* getParameterValuePointer(int index) override;
    // [main] The patch reader's reset of a parameter a patch leaves out: the
    // label goes back to its formatted text (true); other rows are not handled.
    bool triggerParameter(int index, float value) override;

    // [main] Before the catalogue is built.
    void setRowSelectors(bool on) { rowSelectors = on ? 1 : 0; }
    bool hasRowSelectors() const { return rowSelectors != 0; }
    Vindrel_Osc* getOscillator() const { return oscillator; }
    int getInstance() const { return instance; }
    const char* getLabel() const { return label; }

private:
    bool isSourceRow(int index) const;

    Vindrel_Osc* oscillator;
    int32_t instance;
    uint8_t rowSelectors = 0;
    char label[kLabelBytes] = {};
    ParamDef definition{};
};
