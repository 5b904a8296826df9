#pragma once
// Paths of the preset database: file-system folders below the search paths
// and the database paths they are stored under ("<root>/<folders below the
// search path>", the path column of main.presets and dbPath of main.dirCache).
//
// Prefixes compare whole path components, never bare text: the folder
// /home/u/PresetsOld is not below the search path /home/u/Presets, and the
// database path "Locals/x" is not below the root "Local". An empty search
// folder or root is a prefix of everything. No state; any thread.

#include "presets/AM_PresetDatabase.h"

#include <boost/filesystem/path.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Presets {

/// [any] The part of `path` below `base` as "/a/b" ("" for `base` itself),
/// none when `path` is not `base` or below it. Trailing separators and "."
/// elements are ignored; an empty base gives the whole path text.
std::optional<std::string> pathBelow(const boost::filesystem::path& base, const boost::filesystem::path& path);

/// [any] The part of the database path `path` after `root` ("" for the root
/// itself, else beginning with "/"), none when `path` does not lie in `root`.
std::optional<std::string_view> databasePathBelow(std::string_view root, std::string_view path);

/// [any] `root` followed by `rest`, with one "/" between them when neither
/// supplies it ("" rest gives the root).
std::string joinDatabasePath(std::string_view root, std::string_view rest);

/// [any] The database path of the file-system folder `folder`: the root of
/// the first search path that holds it followed by the folders below that
/// search path; empty when no search path holds it.
std::string splitPresetPath(const std::vector<SearchPath>& searchPaths, const boost::filesystem::path& folder);

} // namespace AM_Presets
