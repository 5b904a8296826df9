#pragma once
// The module's CLAP and preset-discovery exports. Exactly one translation unit
// of the module expands AM_CLAP_EXPORT_ENTRY and defines the two
// preset-discovery hooks; the version script (cmake/AmPluginExports.map)
// exports them under TARVOPLUGINABI_1.0.

#include "AM_CLAP/AM_ClapAbi.h"

#ifndef AM_PLUGIN_EXPORT
#define AM_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// The 1.x entry record hosts look up.
AM_PLUGIN_EXPORT extern const AM_Clap::PluginEntry clap_entry;
// The same record under the name older hosts look up; a host of the 0.x
// generation refuses it by its version field.
AM_PLUGIN_EXPORT extern const AM_Clap::PluginEntry clap_plugin_entry;
// [main] Preset-indexing loads: set up and tear down the preset provider only.
AM_PLUGIN_EXPORT bool preset_discovery_init(const char* pluginPath) noexcept;
AM_PLUGIN_EXPORT void preset_discovery_terminate() noexcept;
}

// Defines clap_entry from an initialiser of four fields (version, init,
// deinit, getFactory) and clap_plugin_entry as an alias of the same record.
#define AM_CLAP_EXPORT_ENTRY(...)                                                                            \
    extern "C" AM_PLUGIN_EXPORT const AM_Clap::PluginEntry clap_entry = __VA_ARGS__;                         \
    extern "C" AM_PLUGIN_EXPORT const AM_Clap::PluginEntry clap_plugin_entry __attribute__((alias("clap_entry")))
