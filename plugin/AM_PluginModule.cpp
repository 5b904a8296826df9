// The plug-in module's own translation unit. The entry points live with
// their format adapters (AM_CLAP, AM_VST3, AM_VST/common), whose libraries
// the module links whole; this unit checks at compile time that the exported
// declarations have the signatures the hosts call them with, and installs
// the NKS preset reader, the product's option lists (with the engine's
// finder of them) and the source of the product's preset database when the
// module is loaded. The editor comes with the
// adapters, which open it (plugin/editor).

#include "AM_CLAP/AM_ClapExports.h"
#include "AM_View/AM_ProductOptionLists.h"
#include "AM_VST/common/AM_Vst2Exports.h"
#include "AM_VST3/AM_Vst3Exports.h"
#include "nks/NKS_PresetReader.h"
#include "presets/AM_ProductPresetDatabase.h"

#include <type_traits>

namespace {

// True when an entry point has the pointer type the hosts call it through
// and is noexcept (a function that may throw does not convert to the
// parameter, so the check does not compile).
template <typename HostFn, typename R, typename... A>
constexpr bool exportedAs(R (*)(A...) noexcept)
{
    return std::is_same_v<HostFn, R (*)(A...)>;
}

} // namespace

static_assert(exportedAs<AM_Clap::PresetDiscoveryInitFn>(&preset_discovery_init));
static_assert(exportedAs<AM_Clap::PresetDiscoveryTerminateFn>(&preset_discovery_terminate));
static_assert(exportedAs<AM_Vst3::GetPluginFactoryFn>(&GetPluginFactory));
static_assert(exportedAs<AM_Vst2::PluginMainFn>(&VSTPluginMain));
static_assert(std::is_same_v<decltype(clap_entry), const AM_Clap::PluginEntry>);
static_assert(exportedAs<AM_Vst3::ModuleEntryFn>(&ModuleEntry));
static_assert(exportedAs<AM_Vst3::ModuleExitFn>(&ModuleExit));

namespace {

// ".nksf"/".nksfx" presets load through the audio manager once the reader is
// installed; it stays installed until the module is unloaded.
[[maybe_unused]] const bool nksReaderInstalled = [] {
    NKS_PresetReader::installProcessReader();
    return true;
}();

// "ModulationMenu" is in the registry, and the engine finds it, before the
// first instance is made.
[[maybe_unused]] const bool optionListsRegistered = [] {
    AM_registerProductOptionLists();
    return true;
}();

// The editors' preset lists work on the product's own library: the first
// list of a product opens its database ("Presets.db" in the preset-database
// folder) and starts the scan; every instance of the process shares it.
[[maybe_unused]] const bool presetDatabaseSourceSet = [] {
    AM_PresetManagerImpl::instance().setDatabaseSource(std::make_shared<AM_ProductPresetDatabaseSource>());
    return true;
}();

} // namespace
