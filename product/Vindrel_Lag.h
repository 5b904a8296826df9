#pragma once
// Vindrel_Lag: the parameter face of two lag lanes of the voice oscillator
// module ("Lag1: Lag1", a child of PhsIV). It has no process routine and no
// data of its own: its values live in the oscillator's Vindrel_OscParams,
// instance-major ({Input, Input2} and {Attack, Release} per instance), where
// the voice render routine reads them. Lag instance n drives lag lanes
// 2n + 1 and 2n + 2.
//
// Design note:
// - Threads: the tables are built once and never written; getParameterInfo
//   fills the module's one definition buffer, so a caller copies the row
//   before asking again [main]. The value pointers are written by the
//   parameter manager and read by the render routine without a lock
//   (aligned 32-bit values).

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"

class Vindrel_Osc;

class Vindrel_Lag : public AM_AudioObject {
public:
    static constexpr int kParameters = 4;
    static constexpr int kTableRows = 5;   // the label row is never offered
    static constexpr int kInstances = 2;   // lag pairs the parameter block holds
    static constexpr int kLabelBytes = 36;

    enum Param : int { kInput = 0, kInput2, kAttack, kRelease, kLabel };

    // [main] 4 parameters; the label is "Lag <instance + 1>". The builder
    // appends the module to the oscillator's children.
    Vindrel_Lag(AM_AudioOwner* owner, const char* name, Vindrel_Osc* oscillator, int instance);

    int getVoiceDataSize() override { return 0; }
    int getDataSize() override { return 0; }
    // [main] A copy of the row in the definition buffer; the two inputs get
    // their row as index and the oscillator's last source number as maximum.
    // None outside the table.
    const ParamDef* getParameterInfo(int index) override;
    // [any] The oscillator's 75 sources for the two inputs; 0 otherwise.
    int getParameterOptions(int index, const FixedString32** names) override;
    // [any] The slot in the oscillator's block, the label text for the label
    // row; none for other rows, an instance the block has no slot for, or
    // before the block exists.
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
