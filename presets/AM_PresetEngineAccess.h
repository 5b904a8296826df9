#pragma once
// The engine side of the preset lists' patch operations, over an audio
// manager in the same process: what the editor bridge does for
// AM_PresetListEditor::getStateInfo, loadPatchText and sendParameterData.
//
// Design note:
// - A module preset is written and read with the parameter manager's module
//   selection ("PCore" "SelMod" set to the module's id), which is put back
//   to 0 afterwards, so the instance's own state is never left selected.
// - [main] only: the patch writer and reader run on the host's main thread.

#include <cstdint>
#include <string_view>
#include <vector>

class AM_AudioMan;

namespace AM_PresetEngineAccess {

/// [main] The patch text of the whole instance (`moduleName` null or
/// "Presets") or of the named module (long or short name); empty when the
/// engine writes none or the module is unknown.
std::vector<std::uint8_t> getStateInfo(AM_AudioMan& audio, const char* moduleName);

/// [main] Reads a preset text into the instance (AM_PatchReadPreset) or, for
/// a module, into that module (AM_PatchReadModulePreset); false when nothing
/// was read or the module is unknown.
bool loadPatchText(AM_AudioMan& audio, const char* text, std::int32_t length, const char* moduleName);

/// [main] Writes `text` into a text parameter, cut at a UTF-8 boundary to
/// the parameter's capacity (its maximum) less the terminating zero.
bool sendParameterData(AM_AudioMan& audio, std::int32_t index, std::string_view text);

} // namespace AM_PresetEngineAccess
