#pragma once
// Helpers of the preset manager for preset file names and paths: format codes,
// file filters, safe and unique file names, the preset folder keys of modules
// and the process-wide registry of module preset lists.
//
// Design note:
// - Names that come from files or archives become file names only through
//   makeSafeFileName, and paths are built only from names that
//   isSafePathComponent accepts, so a built path never leaves its folder
//   ("../x", "/etc/x", "a/b" and names with zero bytes are refused).
// - Shortened names are cut at UTF-8 code-point boundaries only.
// - Only the module preset-list registry has state: a mutex-guarded map that
//   is filled on the main thread and read from any thread. Everything else
//   may run on any thread but the audio thread (the unique-name searches ask
//   the file system).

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

/// [any] False when the text holds one of the eleven characters
/// " % * / : < = > ? \ |, else true (the empty text included).
bool isValidFileName(const char* text, std::size_t length) noexcept;

/// [any] A copy of the text in which each of the eleven characters of
/// isValidFileName is replaced by a blank.
std::string makeSafeFileName(const char* text, std::size_t length);

/// [any] True when `name` can be joined to a folder without leaving it: not
/// empty, not "." or "..", and without '/', '\\' or zero bytes.
bool isSafePathComponent(std::string_view name) noexcept;

/// [any] The longest prefix of `text` of at most `maxBytes` bytes that ends
/// at a UTF-8 code-point boundary.
std::string_view cutAtCodePoint(std::string_view text, std::size_t maxBytes) noexcept;

/// [main, worker] A full path text in `directory` that names nothing yet:
/// the base name with a trailing number split off (and one blank before it),
/// a blank, a number ("%d") and `extension` (with its dot, may be empty).
/// The count starts behind the split-off number, at 2 without one, and tries
/// 9999 numbers. With `nameLengthLimit` above 0 the base name is shortened
/// so that the file name without extension stays below the limit (in bytes);
/// -1 and 0 mean no limit. Empty when no free name is found, the name cannot
/// be shortened enough, or the base name is not a safe path component.
std::string makeUniqueName(const boost::filesystem::path& directory, std::string_view baseName,
                           std::int64_t nameLengthLimit, std::string_view extension);

/// [main, worker] A path in `folder` for a free variant of `name`: a trailing
/// number is split off and counted up with its zero padding kept ("Set 09"
/// gives "Set 10", "Set 009" "Set 010"); a name without one gets " 2", " 3"...
/// Tries 9999 numbers; an empty path when none is free or the name is unsafe.
boost::filesystem::path makeUniqueName(const boost::filesystem::path& folder, std::string_view name);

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
