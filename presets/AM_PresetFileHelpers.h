#pragma once
// Helpers of the preset manager for preset file names and paths: format codes,
// file filters, safe and unique file names, the preset folder keys of modules
// and the process-wide registry of module preset lists.
//
// Design note:
// - Names that come from files or archives become file names only through
//   makeSafeFileName, and paths are built only from names that
//   isSafePathComponent accepts (both, with cutAtCodePoint and
//   makeUniqueName, live in platform/AM_FileNames.h, which this header
//   includes, so the sound-set installer shares them).
// - Only the module preset-list registry has state: a mutex-guarded map that
//   is filled on the main thread and read from any thread. Everything else
//   may run on any thread but the audio thread (the unique-name searches ask
//   the file system).

#include "platform/AM_FileNames.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// The meta-data field named in change notifications and meta updates; the
/// values are the codes stored by the preset database.
enum AM_PresetMetaDataType : std::int32_t {
    kPresetMetaAuthor = 1,
    kPresetMetaDescription = 2,
    kPresetMetaUsage = 3,
    kPresetMetaName = 4,
    kPresetMetaBank = 7,
};

/// [any] Format code of a preset file, as the database stores it: the
/// extension of the argument (the argument itself when it has none), with a
/// "." put in front when missing, compared case-sensitively: ".z2o" 1,
/// ".aupreset" 3, ".fxp" 4, ".vstpreset" 5, ".tfx" 7; anything else 0.
std::uint32_t isSupportedPresetFile(std::string_view pathOrName) noexcept;

/// [any] False when the file name of the path begins with "._" (resource-fork
/// companions that archives of other systems carry); the scans skip those.
bool hasNoDotUnderscorePrefix(const boost::filesystem::path& path);

/// [any] True for a path with the extension ".z2o" (case-sensitive) whose
/// file name does not begin with "._".
bool isVisibleZ2oFile(const boost::filesystem::path& path);

namespace AM_STD {

/// Makes a candidate name from a number (for example "Presets 2.zip"); callers
/// that think of it as (stem, counter, extension) bind stem and extension.
using NameFormatter = std::function<std::string(std::int32_t number)>;

/// [main, worker] `wantedName` in `directory` when nothing exists there, else
/// the formatter's name for the first number from `firstNumber` up to 9999
/// whose path is free. No path when none is free, a candidate is not a safe
/// path component, or the file system cannot be asked.
std::optional<boost::filesystem::path> uniquePath(const boost::filesystem::path& directory,
                                                  std::string_view wantedName, const NameFormatter& formatter,
                                                  std::int32_t firstNumber);

} // namespace AM_STD

/// [any] The preset folder key of a module from its long name: modules of one
/// type share it, so trailing digits and the blanks before them go
/// ("Envelope 2" gives "Envelope"); a name of digits only stays as it is.
std::string presetFolderNameForModule(std::string_view longName);

/// [any] The folder key from a module's short name, shortened as module
/// presets name their "#cm" section: the last character goes when its code
/// is below 0x41, then the one before it when its code is at most 0x40
/// ("Env1" gives "Env", "Osc12" "Osc").
std::string presetFolderShortNameForModule(std::string_view shortName);

/// One registered module preset list.
struct ModulePresetListEntry {
    std::string shortName;  // the module's folder short name (presetFolderShortNameForModule)
    std::string longName;   // the module's long name as given
    std::int32_t listKind = 0;
};

/// [main] Registers the list of a module under its preset folder key
/// (presetFolderNameForModule of `longName`); an existing entry stays.
/// Called by the preset manager when it makes a module's list.
void registerModulePresetListEntry(std::string_view longName, std::string_view shortName, std::int32_t listKind);

/// [any] The entry registered for a module folder name, if any (a copy, in
/// place of an iterator that the map's end would stand for "none": no
/// iterator into the guarded map leaves its lock). Sound-set verification
/// asks it for the short name of a "Modules/<folder>" entry.
std::optional<ModulePresetListEntry> findModulePresetListEntry(std::string_view folderName);

namespace AM_PresetFileHelpersTesting {

/// [tests] Empties the module preset-list registry.
void clearModulePresetListEntries();

} // namespace AM_PresetFileHelpersTesting
