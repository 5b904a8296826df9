#pragma once
// The CLAP preset-discovery provider of the instrument's ".z2o" presets.
//
// Design note:
// - One factory record, answered for the 1.x id and the draft id, offers one
//   provider ("com.tarvo.Drumkrake.presets"). A provider holds the host's
//   indexer and a temporary product instance (format "PresetDiscovery", no
//   host name, offline render mode) made when the provider is created and
//   destroyed with it; the instance's identity names the preset folders.
// - init declares the file type "z2o" and two locations: the factory preset
//   folder (factory content) and the user preset folder (user content). The
//   indexer walks them and asks for each preset file.
// - getMetadata reads a bounded start of one file: its meta block
//   (AM_Parser::parseMetaBlock) and the "#AM=" header line behind it, never the
//   patch itself, and no preset database. A file reports one preset: the
//   file name without extension (the meta block has no name), the plug-in id,
//   author, categories as features, description, usage and tags as extra
//   information, the factory or user flag of its folder and its modification
//   time. A file that cannot be read, a broken meta block and a file that is
//   no whole-instrument preset go to the receiver's error callback and the log;
//   the indexer goes on with the next file.
// - Module life: moduleInit and moduleDeinit count the entry's init and
//   deinit calls (clap_entry and the preset_discovery_init/terminate
//   exports alike); the factory creates providers only while the count is
//   above 0.
// - Threads: every call runs on the indexer's thread [main], one provider
//   at a time per thread; providers of several indexers may live at once.

#include "AM_CLAP/AM_ClapPresetDiscovery.h"

namespace AM_ClapPresetProvider {

/// Id, name and vendor of the provider.
inline constexpr const char* kProviderId = "com.tarvo.Drumkrake.presets";
inline constexpr const char* kProviderName = "Drumkrake presets";
inline constexpr const char* kVendor = "tarvo";
/// The file type declared to the indexer: the extension without its dot.
inline constexpr const char* kFileExtension = "z2o";
/// Bytes of a file read at most: far more than a meta block and the header lines.
inline constexpr unsigned kReadLimit = 256 * 1024;

/// [main] The entry's init, reference-counted: true for a path (the module
/// file), false without one (nothing counted).
bool moduleInit(const char* pluginPath) noexcept;
/// [main] The entry's deinit: undoes one successful moduleInit.
void moduleDeinit() noexcept;
/// [any] Successful moduleInit calls not undone yet.
int moduleUsers() noexcept;

} // namespace AM_ClapPresetProvider

/// [any] The preset-discovery factory record (AM_Clap::PresetDiscoveryFactory)
/// that clap_entry.getFactory answers for kPresetDiscoveryFactoryId and
/// kPresetDiscoveryFactoryIdCompat.
const void* amPresetDiscoveryFactory() noexcept;
