#pragma once
// Vindrel_Lag: the parameter face of two lag lanes of the voice oscillator
// module ("Lag1: Lag1", a child of PhsIV). It has no process routine and no
// data of its own: its values live in the oscillator's Vindrel_OscParams,
// instance-major ({Input, Input2} and {Attack, Release} per instance), where
// the voice render routine reads them. Lag instance n drives lag lanes
// 2n + 1 and 2n + 2.
//
// Design note:
// - Threads: the tables are built once and never written; the rest as
//   Vindrel_OscLane.

#include "product/Vindrel_OscLane.h"

class Vindrel_Lag : public Vindrel_OscLane {
public:
    static constexpr int kParameters = 4;
    static constexpr int kTableRows = 5;   // the label row is never offered
    static constexpr int kInstances = 2;   // lag pairs the parameter block holds

    enum Param : int { kInput = 0, kInput2, kAttack, kRelease, kLabel };

    // [main] 4 parameters; the label is "Lag <instance + 1>". The builder
    // appends the module to the oscillator's children.
    Vindrel_Lag(AM_AudioOwner* owner, const char* name, Vindrel_Osc* oscillator, int instance);

    // [main] A copy of the row in the definition buffer; the two inputs get
    // their row as index and the oscillator's last source number as maximum.
    // None outside the table.
    const ParamDef* getParameterInfo(int index) override;

private:
    bool isSourceRow(int index) const override;
    void* valueSlot(Vindrel_OscParams& p, int index) const override;
};
