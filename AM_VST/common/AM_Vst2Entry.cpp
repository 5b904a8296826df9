// The module's VST2 entry point. Compiled into the plug-in module itself
// (the module hides every symbol of its linked archives); it pulls the
// adapter in from the library.

#include "AM_VST/common/AM_Vst2Exports.h"
#include "AM_VST/common/AM_Vst2Ids.h"
#include "AM_VST/common/AM_Vst2Plugin.h"
#include "AudioModulesFrame/AM_PluginDescription.h"

#include <cstdint>

AM_Vst2::AEffect* VSTPluginMain(AM_Vst2::HostCallback hostCallback) noexcept
{
    using namespace AM_Vst2;
    if (!hostCallback || hostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    // A host that loads a shell entry names it while this call runs; 0 (or an
    // id of no row: some hosts answer with whatever they loaded last) means
    // the instrument itself.
    const auto asked = std::int32_t(hostCallback(nullptr, audioMasterCurrentId, 0, 0, nullptr, 0.0f));
    const std::int32_t pluginId =
        asked != 0 && AM_findPluginVariant(std::uint32_t(asked)) ? asked : kDrumkrakeUniqueId;
    AM_Vst2Plugin* plugin = AM_Vst2Plugin::create(hostCallback, pluginId);
    return plugin ? plugin->effect() : nullptr;
}
