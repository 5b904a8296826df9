#pragma once
// Vindrel_Multiple: the parameter face of one multiple lane (a mixer of two
// input pairs with ring modulation) of the voice oscillator module
// ("Multi1: Multiple1", "Multi2: Multiple2", children of PhsIV). No process
// routine and no data of its own: its values are element `instance` of the
// multiple arrays of the oscillator's Vindrel_OscParams.
//
// Design note:
// - The five input rows are handed out as adjusted copies in the module's one
//   definition buffer [main]; the gain and label rows are the static rows
//   themselves. The values are read by the render routine without a lock.

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"

class Vindrel_Osc;

class Vindrel_Multiple : public AM_AudioObject {
public:
    static constexpr int kParameters = 8;
    static constexpr int kInstances = 4;
    static constexpr int kLabelBytes = 36;

    enum Param : int { kIn1A = 0, kIn1B, kInRM, kIn2A, kIn2B, kGain12, kGain34, kLabel };

    // [main] 8 parameters; the label is "Multiple <instance + 1>".
    Vindrel_Multiple(AM_AudioOwner* owner, const char* name, Vindrel_Osc* oscillator, int instance);

    int getVoiceDataSize() override { return 0; }
    int getDataSize() override { return 0; }
    // [main] Inputs: a copy with the row as index and the oscillator's last
    // source number as maximum; gains and label: the static row. None outside
    // the table.
    const ParamDef* getParameterInfo(int index) override;
    // [any] The oscillator's 75 sources for the inputs; 0 otherwise.
    int getParameterOptions(int index, const FixedString32** names) override;
    // [any] Element `instance` of the parameter's array in the oscillator's
    // block, the label text for the label row; none otherwise.
    void* getParameterValuePointer(int index) override;
    // [main] The patch reader's reset of a parameter a patch leaves out: the
    // label goes back to its formatted text (true); other rows are not handled.
    bool triggerParameter(int index, float value) override;

    Vindrel_Osc* getOscillator() const { return oscillator; }
    int getInstance() const { return instance; }
    const char* getLabel() const { return label; }

private:
    Vindrel_Osc* oscillator;
    int32_t instance;
    char label[kLabelBytes] = {};
    ParamDef definition{};
};
