#pragma once
// AM_ParameterChangeListener: how the parameter manager reports display values
// to a plug-in adapter. The CLAP plug-in and the VST3 processor install
// themselves as the parameter manager's listener.

class AM_ParameterChangeListener {
public:
    virtual ~AM_ParameterChangeListener() = default;

    // [audio] A display parameter took a new value: its catalogue index, its
    // storage address (or none) and the value. Called by the meter poll of each
    // block, so it must not block or allocate.
    virtual void parameterValueChanged(int catalogueIndex, const float* storage, float value) = 0;
};
