#pragma once
// PresetFolderWithCountInName: the base of the folders that show their
// preset count in their row ("Bank (12)"): author, bank, favourite, tag,
// untagged, double-name and search-item folders.
//
// Design note:
// - States: while `updatePending` is set the row reads "<base name> (*)";
//   update counts (getPresetCount of the kind), clears it and shows
//   "<base name> (<count>)". The database hooks of a kind set
//   `updatePending` again; the preset list's refreshDisplayedItems calls
//   update for the rows the browser drew.
// - `displayName` is a cache: built on first use when empty, rebuilt by
//   every update (and by rebuildDisplayName after a kind renames itself).
// - Main thread only.

#include "presets/AM_PresetListEntry.h"
#include "presets/PresetFolder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class PresetFolderWithCountInName : public PresetFolder {
public:
    using PresetFolder::PresetFolder;

    /// [main] The cached row text, built first when it is empty.
    std::string getDisplayName() override;
    /// [main] True when the last count was not 0 or a child answers true.
    bool needsUpdate() override;
    /// [main] Counts the presets, clears updatePending and rebuilds the row text.
    void update() override;

    /// [main] Rebuilds the row text from the base name and the count state.
    void rebuildDisplayName();

    std::string displayName;        // empty until first built
    std::int32_t presetCount = 0;   // the last getPresetCount
};

/// A count-showing folder that counts and lists its presets with one database
/// query each (favourite marks, authors and banks): a refresh and every change
/// of the database, its tags, the display root or the preset list mark the
/// count stale.
class PresetFolderCountedByQuery : public PresetFolderWithCountInName {
public:
    using PresetFolderWithCountInName::PresetFolderWithCountInName;

    /// [main] The base refresh, then the count goes stale.
    void refresh() override;
    void onDatabaseReady() override;
    void onTagsChanged(std::int32_t value) override;
    void onDisplayRootChanged() override;
    void onPresetListChanged() override;

protected:
    /// [main] What `query` counts; 0, with a logged line, when it throws.
    std::int32_t countOrLog(const std::function<std::int32_t()>& query);
    /// [main] The rows `query` lists as the browser's items; none, with a
    /// logged line, when it throws.
    std::vector<PresetListItem> listOrLog(const std::function<AM_Presets::PresetList()>& query);
};
