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
// - Threads: as Vindrel_OscLane: one definition buffer per module [main]; values
//   read by the render routine without a lock.

#include "product/Vindrel_OscLane.h"

class Vindrel_Filter : public Vindrel_OscLane {
public:
    static constexpr int kParameters = 14;
    static constexpr int kInstances = 4;

    enum Param : int {
        kInput = 0, kInputB, kInputGain, kCutoff, kFmSource1, kFmDepth1, kFmSource2, kFmDepth2, kKeyFollow,
        kResonance, kResonanceSource, kDcBlock, kLabel, kResonanceDepth
    };

    // [main] 14 parameters; the label is "Filter <instance + 1>"; switch off.
    Vindrel_Filter(AM_AudioOwner* owner, const char* name, Vindrel_Osc* oscillator, int instance);

    // [main] A copy of the row in the definition buffer: the source rows get
    // their row as index and the oscillator's last source number as maximum
    // (FMSrc1/FMSrc2 with the switch on: maximum 0, flags 0x14); the second
    // filter's Cutoff is bipolar (-150..150, default 0), an offset from the
    // first's. None outside the table.
    const ParamDef* getParameterInfo(int index) override;
    // [main] Before the catalogue is built.
    void setRowSelectors(bool on) { rowSelectors = on ? 1 : 0; }
    bool hasRowSelectors() const { return rowSelectors != 0; }

private:
    bool isSourceRow(int index) const override;
    void* valueSlot(Vindrel_OscParams& p, int index) const override;

    uint8_t rowSelectors = 0;
};
