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

#include "product/Vindrel_OscLane.h"

class Vindrel_Multiple : public Vindrel_OscLane {
public:
    static constexpr int kParameters = 8;
    static constexpr int kInstances = 4;

    enum Param : int { kIn1A = 0, kIn1B, kInRM, kIn2A, kIn2B, kGain12, kGain34, kLabel };

    // [main] 8 parameters; the label is "Multiple <instance + 1>".
    Vindrel_Multiple(AM_AudioOwner* owner, const char* name, Vindrel_Osc* oscillator, int instance);

    // [main] Inputs: a copy with the row as index and the oscillator's last
    // source number as maximum; gains and label: the static row. None outside
    // the table.
    const ParamDef* getParameterInfo(int index) override;

private:
    bool isSourceRow(int index) const override;
    void* valueSlot(Vindrel_OscParams& p, int index) const override;
};
