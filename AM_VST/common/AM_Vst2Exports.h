#pragma once
// The module's VST2 export, defined once by the adapter and exported by the
// version script (cmake/AmPluginExports.map) under TARVOPLUGINABI_1.0.

#include "AM_VST/common/AM_Vst2Abi.h"

#ifndef AM_PLUGIN_EXPORT
#define AM_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// [main] A new effect record (or a shell's, when the host asks through
// audioMasterCurrentId for a shell entry), or null when the host is too old.
AM_PLUGIN_EXPORT AM_Vst2::AEffect* VSTPluginMain(AM_Vst2::HostCallback hostCallback) noexcept;
}
