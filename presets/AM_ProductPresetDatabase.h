#pragma once
// The product's own preset database: the source the plug-in module gives the
// preset manager when it is loaded, so that the editors' lists work on the
// library of the installed instrument.
//
// Design note:
// - The file is "Presets.db" in the product's preset-database folder (made
//   when missing). The preset folders are registered as "/Local" (the
//   user's presets, where the lists save) and "/Factory" (the factory
//   presets), each only when its folder exists or can be made.
// - The scan start gets the tag description "<product>_TagList.tags" and the
//   NKS mapping "<product>_TagList.nksmap" of the product's support folder,
//   where the install puts them (the tags database is built beside them, or
//   in the data folder when the support folder is not writable). A missing
//   description is logged by the scan start; the lists then stay in their
//   waiting state, as for any failed start.
// - A database file that cannot be used at all (the constructor stands in a
//   database in memory, or it throws) is told to the user once with the
//   message "Preset Database not accessable"; the lists then work on a
//   database in memory, which is gone when the host quits.
// - Threads: openDatabase runs on the host's main thread under the preset
//   manager's lock (once per product); the scan itself runs on the
//   database's own thread. The audio thread never reaches it.

#include "presets/AM_PresetManagerImpl.h"

#include <boost/filesystem/path.hpp>

#include <optional>

class AM_ProductPresetDatabaseSource : public AM_PresetDatabaseSource {
public:
    /// Where a product's database and its scan inputs lie.
    struct Files {
        boost::filesystem::path database;     // "<preset-database folder>/Presets.db"
        boost::filesystem::path description;  // "<support>/<product>_TagList.tags"
        boost::filesystem::path mapping;      // "<support>/<product>_TagList.nksmap"
        std::optional<boost::filesystem::path> userPresets;    // "/Local"
        std::optional<boost::filesystem::path> factoryPresets; // "/Factory"
    };

    /// [main] The files of the product named by `identity` (null: the
    /// built-in names); the folders are made when missing. Null when the
    /// preset-database or support folder cannot be had.
    static std::optional<Files> filesFor(const PluginIdentity* identity);

    /// [main] Opens the database of `files` (or one in memory, telling the
    /// user, when the file cannot be used), registers the preset folders and
    /// starts the scan. Never null.
    static std::shared_ptr<AM_Presets::Database> open(const Files& files);

    std::shared_ptr<AM_Presets::Database> openDatabase(const PluginIdentity* identity) override;
};
