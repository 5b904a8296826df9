// The plug-in module's own translation unit. The entry points live with
// their format adapters (AM_CLAP, AM_VST3, AM_VST/common), whose libraries
// the module links whole; this unit checks at compile time that the exported
// declarations have the signatures the hosts call them with, and installs
// the NKS preset reader when the module is loaded.

#include "AM_CLAP/AM_ClapExports.h"
#include "AM_VST/common/AM_Vst2Exports.h"
#include "AM_VST3/AM_Vst3Exports.h"
#include "nks/NKS_PresetReader.h"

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

} // namespace
