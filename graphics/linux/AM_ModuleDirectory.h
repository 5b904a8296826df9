#pragma once
// Per-module folders of the editor: a module's own folder inside the
// Modules folder of the user's data (made when missing), or the Tunefiles
// folder for the tuning module.

#include <boost/filesystem/path.hpp>

#include <optional>
#include <string>

/// [any, not audio] Fills `result` with `moduleName`'s folder: the Tunefiles
/// folder for exactly "Tuning", else <Modules>/<moduleName>, made (mode 0777
/// before the process mask) when missing. No result (and a logged line) for
/// a name that is not exactly one path component (empty, ".", "..", or one
/// holding "/" or a zero byte), or when a folder cannot be found or made.
/// maker, product and sub as for getSpecialFolderPath. Returns whether a
/// result was set.
bool findModuleDirectory(std::optional<boost::filesystem::path>& result, int factory, const std::string& maker,
                         const std::string& product, const std::string& sub, const std::string& moduleName);
