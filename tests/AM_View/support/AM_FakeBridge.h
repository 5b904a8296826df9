#pragma once
// The fake adapter bridge that tests of controls and of the editor bridge
// share: a small engine (parameter and module records, values and texts)
// behind an AM_View_Interface that behaves as the CLAP and VST3 forms do.
// connect copies the engine's records; updateParameter writes into the
// engine first (texts by the engine's 1540 rule) and then tells the ports
// through the base's parameterChanged, asking for a refresh for flag 0x2000.
// Data blocks (low type byte 4, any code but 1540) are kept by the engine
// and logged whole, maximum bytes, as the call's text; they read back whole.
// Every updateParameter, parameterGesture, setStateInfo and resizeEditor is
// logged.

#include "AM_View/AM_View_Interface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

/// The engine side: records that the bridge must never write, and values.
class AM_FakeEngine : public AM_IParameterProvider {
public:
    /// A module with that short name (alias list allowed with aliases) and
    /// second name; answers its number.
    int32_t addModule(const char* shortName, const char* secondName = "", bool aliases = false);
    /// A parameter of a module (created when missing), with its default as
    /// value; answers its index.
    int32_t addParameter(const char* module, const char* shortName, const char* longName, int32_t type,
                         float minimum, float maximum, float defaultValue = 0.0f, uint32_t flags = 0);
    /// Meta-target slots MT<meta><s>, ML and MR for s = 1..count of "PCore".
    void addMetaSlots(int32_t meta, int32_t count);

    const ParamDef* getParameterRecord(int32_t index, bool mapped) override;
    int32_t getNumParameters() override { return static_cast<int32_t>(records.size()); }
    int32_t getParameterCount(bool mapped) override;
    int32_t getNumModules() override { return static_cast<int32_t>(modules.size()); }
    const AM_ModuleDirectoryEntry* getModuleEntry(int32_t module) override;
    const AM_ModuleDirectoryEntry* findModuleEntry(const char* name) override;
    bool hasBypassParameter() override { return false; }
    float getParameterValue(int32_t index, bool mapped) override;
    void setParameterValue(int32_t index, bool mapped, float value) override;

    /// The mapped index space: parameters with flag 0x4 that are not texts.
    std::vector<int32_t> mappedIndexes() const;

    std::vector<ParamDef> records;
    std::vector<AM_ModuleDirectoryEntry> modules;
    std::vector<float> values;
    /// Texts, and the bytes of data blocks (maximum bytes once read or written).
    std::vector<std::string> texts;
};

class AM_FakeBridge : public AM_View_Interface {
public:
    struct Call {
        std::string what; // "update", "gesture", "state", "resize"
        int32_t index = -1;
        float value = 0.0f;
        std::string text;
    };

    explicit AM_FakeBridge(AM_FakeEngine& engine);

    void connect(AM_ViewManBase* viewMan) override;
    void updateParameter(int32_t index, const void* value) override;
    const void* getParameterValuePointer(int32_t index) override;
    void formatParameterValue(int32_t index, const void* value, char* out, size_t capacity) override;
    void parameterGesture(int32_t index, bool begin) override;
    void resizeEditor(int32_t width, int32_t height) override;
    bool setStateInfo(const void* data, size_t size, const char* moduleName) override;
    void nativePresetChanged(const char* presetName) override;
    std::vector<uint8_t> getPresetChunk() override { return {}; }
    /// The state the engine gives (getStateInfo reads it).
    std::vector<uint8_t> readEngineState() override { return engineState; }

    /// Gestures begun and not yet ended, per parameter index.
    std::map<int32_t, int32_t> openGestures;
    /// Ends that had no begin (a host would reject or assert on them).
    int32_t unmatchedGestureEnds = 0;
    std::vector<uint8_t> engineState;

    /// The calls logged with that name, in order.
    std::vector<Call> callsOf(const std::string& what) const;

    using AM_View_Interface::editableRecord;
    /// A test's own block (valuePointers) or the engine's bytes of a data block.
    void* liveDataBlock(int32_t index) override;

    AM_FakeEngine& engine;
    std::vector<Call> calls;
    /// Value addresses that replace the engine's for those indexes (the
    /// menu holders of menu parameters, a meter's own storage).
    std::map<int32_t, void*> valuePointers;
    /// Replaces formatParameterValue when set (an adapter with value names).
    std::function<void(int32_t index, const void* value, char* out, size_t capacity)> formatter;
};
