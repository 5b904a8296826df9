#pragma once
// The module's VST3 exports, defined once by the adapter and exported by the
// version script (cmake/AmPluginExports.map) under TARVOPLUGINABI_1.0.

#include "AM_VST3/AM_Vst3Base.h"

#ifndef AM_PLUGIN_EXPORT
#define AM_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// [main] The factory, with one reference taken for the caller.
AM_PLUGIN_EXPORT AM_Vst3::IPluginFactory* GetPluginFactory() noexcept;
// [main] Called by Linux hosts after dlopen, with the dlopen handle; false refuses the module.
AM_PLUGIN_EXPORT bool ModuleEntry(void* sharedLibraryHandle) noexcept;
// [main] Called before dlclose; pairs with ModuleEntry.
AM_PLUGIN_EXPORT bool ModuleExit() noexcept;
}
