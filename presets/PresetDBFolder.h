#pragma once
// PresetDBFolder: a file folder whose presets come from the preset database.
// It still stands for a directory, but its count and list are SQL queries on
// main.presets restricted to its tree path, and its sub-folders come from
// the database's folder cache (buildDBFolderTree) or, when the preset list
// must re-read one folder, from one level of sub-directories on disk.
//
// Design note:
// - `pathFilter` is "p.path = '<tree path>'" (quotes doubled), rebuilt by
//   every setPath: only presets stored directly in the folder match.
// - The database is the tree's preset list's; it is usable in the scan
//   states 2, 3 and 6, otherwise the folder counts 0 and lists nothing.
//   Junk-marked presets (tag 0) are left out unless the list's "ShowJunk"
//   setting is on.
// - Query errors are caught here and logged; the folder then counts 0 and
//   lists nothing (no exception reaches the browser).
// - Main thread only.

#include "presets/PresetFileFolder.h"

namespace AM_Presets {
class Database;
struct FolderCacheNode;
} // namespace AM_Presets

class PresetDBFolder : public PresetFileFolder {
public:
    using PresetFileFolder::PresetFileFolder;

    /// [main] The number of the folder's presets (rows of the count query).
    std::int32_t getPresetCount() override;
    /// [main] The folder's presets, sorted by name (compareNamesForDisplay).
    /// Empty when the database is not usable or the preset list's
    /// checkPathExists finds the directory gone.
    std::vector<PresetListItem> getPresetList() override;
    /// [main] Stores the tree path and rebuilds `pathFilter` from it.
    void setPath(const std::string& text) override;
    /// [main] Nothing: the list and count ask the database each time.
    void onDatabaseReady() override;
    /// [main] One level of sub-folders from the sub-directories on disk: the
    /// new children do not read the disk in turn.
    void rebuildChildren() override;
    /// [main] A new PresetDBFolder (its `pathFilter` empty until attached).
    std::unique_ptr<PresetFileFolder> createChild(const std::string& childName,
                                                  const boost::filesystem::path& childDirectory) override;

    /// [main] Replaces the children by the sub-tree of a folder-cache node:
    /// one folder per child node (named after the last element of its
    /// directory), each with its own sub-folders, attached and sorted. No
    /// node: no children. The preset list calls it after every scan.
    void buildDBFolderTree(const AM_Presets::FolderCacheNode* node);

    /// [main] The SQL condition of the folder's presets.
    const std::string& getPathFilter() const noexcept { return pathFilter; }

private:
    // The database when it is usable, else null.
    AM_Presets::Database* usableDatabase();
    // Whether junk-marked presets are shown.
    bool showsJunk();
    // One folder of the cache sub-tree with its own sub-folders, not attached.
    static std::unique_ptr<PresetDBFolder> buildFromNode(const AM_Presets::FolderCacheNode& node,
                                                         std::int32_t depth);

    std::string pathFilter;
};

/// [any] Frees the rows of a database preset list (the other database
/// folder kinds call it when they have taken what they need).
void destroyPresetList(std::vector<std::unique_ptr<PresetListEntry>>& rows);
