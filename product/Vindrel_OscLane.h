#pragma once
// Vindrel_OscLane: what the lane modules of the voice oscillator (filter,
// multiple, lag; children of PhsIV) have in common. A lane has no process
// routine and no data of its own: its values are element `instance` of
// arrays in the oscillator's Vindrel_OscParams, where the voice render routine
// reads them. The lane keeps its label ("Xxx <instance + 1>"), the source
// rows' options and the label/instance guard of the value pointers; each
// module names its rows, its source rows and the slot of each row.
//
// Design note:
// - Threads: getParameterInfo fills the module's one definition buffer, so a
//   caller copies the row before asking again [main]. The value pointers are
//   written by the parameter manager and read by the render routine without a
//   lock (aligned 32-bit values).

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"

class Vindrel_Osc;
struct Vindrel_OscParams;

class Vindrel_OscLane : public AM_AudioObject {
public:
    static constexpr int kLabelBytes = 36;

    int getVoiceDataSize() override { return 0; }
    int getDataSize() override { return 0; }
    // [any] The oscillator's 75 sources for the source rows; 0 otherwise.
    int getParameterOptions(int index, const FixedString32** names) override;
    // [any] The label text for the label row; otherwise the row's slot in the
    // oscillator's block, none for a row without one, an instance the block
    // has no slot for, or before the block exists.
    void* getParameterValuePointer(int index) override;
    // [main] The patch reader's reset of a parameter a patch leaves out: the
    // label goes back to its formatted text (true); other rows are not handled.
    bool triggerParameter(int index, float value) override;

    Vindrel_Osc* getOscillator() const { return oscillator; }
    int getInstance() const { return instance; }
    const char* getLabel() const { return label; }

protected:
    // [main] `labelFormat` (a string literal) takes the instance + 1;
    // `labelRow` is the label's parameter index, `instances` the number of
    // slots each of the block's arrays has.
    Vindrel_OscLane(AM_AudioOwner* owner, const char* name, Vindrel_Osc* oscillator, int instance,
                    int parameters, const char* labelFormat, int labelRow, int instances);

    // [main] `row` copied into the definition buffer; a source row gets its
    // index and the oscillator's last source number as maximum.
    ParamDef& copyRow(const ParamDef& row, int index);
    // [any] The rows whose values are signal sources of the oscillator.
    virtual bool isSourceRow(int index) const = 0;
    // [any] The slot of `index` (not the label) in the block; none otherwise.
    virtual void* valueSlot(Vindrel_OscParams& p, int index) const = 0;

    ParamDef definition{};

private:
    void formatLabel();

    Vindrel_Osc* oscillator;
    int32_t instance;
    int32_t labelRow;
    int32_t instances;
    const char* labelFormat;
    char label[kLabelBytes] = {};
};
