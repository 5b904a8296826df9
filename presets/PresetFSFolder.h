#pragma once
// PresetFSFolder: a file folder whose content comes straight from the file
// system: its sub-folders are the sub-directories on disk and its presets
// the files of its directory that the tree's preset list accepts (by list
// kind: every preset format, ".z2o" only, ".tun" only or nothing; extensions
// compared exactly; regular files after following links; the "._"
// companions other systems leave beside files are never presets).
//
// Serves the "Local" folder of a preset list without a database. Nothing is
// cached: every call reads the directory again, and attaching or refreshing
// a folder re-reads its whole subtree (guarded against link loops, see
// PresetFileFolder.h). Main thread only.

#include "presets/PresetFileFolder.h"

class PresetFSFolder : public PresetFileFolder {
public:
    using PresetFileFolder::PresetFileFolder;

    /// [main] Accepted files directly in the directory; 0 when it cannot be read.
    std::int32_t getPresetCount() override;
    /// [main] The accepted files as items of this folder, sorted by shown name
    /// (compareNamesForDisplay). Empty when the preset list's checkPathExists
    /// finds the directory gone (it tells the user and refreshes later).
    std::vector<PresetListItem> getPresetList() override;
    /// [main] Whether one accepted file exists (checked like getPresetList).
    bool hasPresets() override;
    /// [main] Path and level as every folder computes them, then the
    /// children from disk (whole subtree).
    void refresh() override;
    /// [main] Sub-folders from the sub-directories on disk; each is refreshed
    /// when the tree is rooted, so the whole subtree is read.
    void rebuildChildren() override;
    /// [main] A new PresetFSFolder.
    std::unique_ptr<PresetFileFolder> createChild(const std::string& childName,
                                                  const boost::filesystem::path& childDirectory) override;

private:
    // Calls `take` with every accepted file of the directory, in the order
    // the system lists them, until it answers false. False when the
    // directory could not be read (logged).
    bool forEachAcceptedFile(const std::function<bool(const boost::filesystem::path&)>& take);
};
