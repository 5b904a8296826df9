#pragma once

// The editor bridge with what an adapter adds, over a real audio manager:
// value addresses read from the engine (a 1540 text as a terminated copy,
// any other data block as a whole copy, as the adapters' bridges hand them),
// and each edit written into the engine before the ports hear of it.

#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <vector>

class AM_EngineBridge : public AM_View_Interface {
public:
    explicit AM_EngineBridge(AM_AudioMan& instrument)
        : engine(instrument)
    {
        copyRecordsFrom(engine);
        values.resize(static_cast<size_t>(getNumParameters()));
    }
    const void* getParameterValuePointer(int32_t index) override
    {
        const ParamDef* record = getParameterRecord(index, false);
        if (!record || index < 0 || index >= static_cast<int32_t>(values.size())) {
            return nullptr;
        }
        if (record->kind() == AM_ParamTypeData) {
            return snapshotData(index, engine.getParameterData(index));
        }
        values[static_cast<size_t>(index)] = engine.getParameterValue(index, false);
        return &values[static_cast<size_t>(index)];
    }
    void updateParameter(int32_t index, const void* value) override
    {
        const ParamDef* record = getParameterRecord(index, false);
        if (record && value && record->kind() != AM_ParamTypeData) {
            engine.setParameterValue(index, false, *static_cast<const float*>(value));
        } else if (record && value) {
            engine.setParameterData(index, value, 0);
        }
        AM_View_Interface::updateParameter(index, value);
    }
    /// The engine's value names of an integer list, as the adapters give
    /// them; other values as the base formats them.
    void formatParameterValue(int32_t index, const void* value, char* out, size_t capacity) override
    {
        const ParamDef* record = getParameterRecord(index, false);
        const FixedString32* names = nullptr;
        const int32_t count = record && record->kind() == AM_ParamTypeInteger && out && capacity > 0
                                  ? engine.getParameterValueNames(index, &names, false)
                                  : 0;
        const float v = value ? *static_cast<const float*>(value) : engine.getParameterValue(index, false);
        const float entry = std::floor(v - record->minimum + 0.5f);
        if (count > 0 && names && entry >= 0.0f && entry < static_cast<float>(count)) {
            std::snprintf(out, capacity, "%s", names[static_cast<int32_t>(entry)].c_str());
            return;
        }
        AM_View_Interface::formatParameterValue(index, value, out, capacity);
    }
    void nativePresetChanged(const char*) override {}
    bool setStateInfo(const void*, size_t, const char*) override { return false; }
    std::vector<uint8_t> getPresetChunk() override { return {}; }

private:
    AM_AudioMan& engine;
    std::vector<float> values;
};
