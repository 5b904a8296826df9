// Count-showing folders: "<name> (*)" until counted, then "<name> (<count>)".

#include "presets/PresetFolderWithCountInName.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/PresetLibraryDrops.h"

#include <exception>

std::string PresetFolderWithCountInName::getDisplayName()
{
    // The built text carries a suffix in both states, so an empty string can only mean that
    // nothing was built yet, even for a folder whose base name is empty.
    if (displayName.empty())
        rebuildDisplayName();
    return displayName;
}

bool PresetFolderWithCountInName::needsUpdate()
{
    return presetCount != 0 || PresetFolder::needsUpdate();
}

void PresetFolderWithCountInName::update()
{
    // Cleared before the rebuild below, which reads the flag: left set, the row would still read
    // "Bank (*)" after 12 presets were counted, not "Bank (12)".
    updatePending = false;
    presetCount = getPresetCount();
    rebuildDisplayName();
}

void PresetFolderWithCountInName::rebuildDisplayName()
{
    displayName = getBaseName() + (updatePending ? std::string(" (*)") : " (" + std::to_string(presetCount) + ")");
}

void PresetFolderCountedByQuery::refresh()
{
    PresetFolderWithCountInName::refresh();
    AM_LibraryDrop::markCountStale(*this);
}

void PresetFolderCountedByQuery::onDatabaseReady()
{
    AM_LibraryDrop::markCountStale(*this);
}

void PresetFolderCountedByQuery::onTagsChanged(std::int32_t)
{
    AM_LibraryDrop::markCountStale(*this);
}

void PresetFolderCountedByQuery::onDisplayRootChanged()
{
    AM_LibraryDrop::markCountStale(*this);
}

void PresetFolderCountedByQuery::onPresetListChanged()
{
    AM_LibraryDrop::markCountStale(*this);
}

std::int32_t PresetFolderCountedByQuery::countOrLog(const std::function<std::int32_t()>& query)
{
    try {
        return query();
    } catch (const std::exception& exception) {
        logMessage("preset folder '%s': counting failed: %s", name.c_str(), exception.what());
        // A kind whose getPresetCount goes through here shows "(0)" after a failed query, since
        // update has no handler of its own.
        return 0;
    }
}

std::vector<PresetListItem> PresetFolderCountedByQuery::listOrLog(const std::function<AM_Presets::PresetList()>& query)
{
    AM_Presets::PresetList rows;
    try {
        rows = query();
    } catch (const std::exception& exception) {
        logMessage("preset folder '%s': listing failed: %s", name.c_str(), exception.what());
        return {};
    }
    // Only the query is guarded: an exception from buildPresetList itself reaches the caller.
    return buildPresetList(rows, this, {});
}
