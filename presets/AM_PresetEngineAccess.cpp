// Patch text and text parameters of an in-process audio manager for the preset lists.

#include "presets/AM_PresetEngineAccess.h"

#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "presets/AM_PresetFileHelpers.h"

#include <cstring>
#include <string>

namespace {

// Moves patch text and text parameters between callers and an audio manager. Reading and loading a
// patch first choose between the whole instance and one module; for a module, a selection object
// on the stack brackets the patch call. Text parameters are addressed by index and need no
// selection.
bool isWholeInstance(const char* moduleName)
{
    return moduleName == nullptr || std::strcmp(moduleName, "Presets") == 0;
}

// Selects a module for the patch writer and reader while it lives.
class ModuleSelection {
public:
    ModuleSelection(AM_AudioMan& audioMan, const char* moduleName) : audio(audioMan)
    {
        AM_AudioObject* module = audio.findModule(moduleName);
        selectIndex = audio.getParameterIndex("PCore", "SelMod");
        // Id 0 means no module here, so only a positive id is selected. Otherwise the flag stays
        // false and the destructor writes nothing.
        if (module != nullptr && module->getId() > 0 && selectIndex >= 0) {
            audio.setParameterValue(selectIndex, false, static_cast<float>(module->getId()));
            selected = true;
        }
    }
    // Runs on each way out of the scope, exceptions included. It writes 0, not the earlier value,
    // so selections do not nest.
    ~ModuleSelection()
    {
        if (selected)
            audio.setParameterValue(selectIndex, false, 0.0f);
    }
    // A copy would clear the selection while the other object still relies on it.
    ModuleSelection(const ModuleSelection&) = delete;
    ModuleSelection& operator=(const ModuleSelection&) = delete;

    bool selected = false;

private:
    AM_AudioMan& audio;
    std::int32_t selectIndex = -1;
};

std::vector<std::uint8_t> patchBytes(AM_AudioMan& audio)
{
    const AM_PatchTextBuffer text = audio.getPatch(false, nullptr);
    if (text.empty())
        return {};
    const std::string_view view = text.view();
    return {view.begin(), view.end()};
}

} // namespace

namespace AM_PresetEngineAccess {

std::vector<std::uint8_t> getStateInfo(AM_AudioMan& audio, const char* moduleName)
{
    if (isWholeInstance(moduleName))
        return patchBytes(audio);
    const ModuleSelection selection(audio, moduleName);
    // The bytes are built before the selection is destroyed, so the module is still selected while
    // its patch is written.
    return selection.selected ? patchBytes(audio) : std::vector<std::uint8_t>{};
}

bool loadPatchText(AM_AudioMan& audio, const char* text, std::int32_t length, const char* moduleName)
{
    if (text == nullptr || length < 0)
        return false;
    if (isWholeInstance(moduleName))
        return audio.loadPatchFromMemory(text, length, AM_PatchReadPreset);
    const ModuleSelection selection(audio, moduleName);
    return selection.selected && audio.loadPatchFromMemory(text, length, AM_PatchReadModulePreset);
}

bool sendParameterData(AM_AudioMan& audio, std::int32_t index, std::string_view text)
{
    const ParamDef* record = audio.getParameterRecord(index, false);
    // With a maximum of at least 1, the capacity - 1 below cannot wrap around.
    if (record == nullptr || record->maximum < 1.0f)
        return false;
    const auto capacity = static_cast<std::size_t>(record->maximum);
    // Text ends at its first zero byte, or is taken whole without one. With a maximum of 8,
    // "abcdefghij" becomes "abcdefg" and is sent with length 8, its terminating zero counted.
    const std::string value(cutAtCodePoint(text.substr(0, text.find('\0')), capacity - 1));
    return audio.setParameterData(index, value.c_str(), static_cast<std::int32_t>(value.size() + 1));
}

} // namespace AM_PresetEngineAccess
