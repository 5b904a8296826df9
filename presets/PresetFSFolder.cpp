// File-system folders: presets and sub-folders read from disk.

#include "presets/PresetFSFolder.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/ModulePresetList.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

bool PresetFSFolder::forEachAcceptedFile(const std::function<bool(const fs::path&)>& take)
{
    const ModulePresetList* list = getModulePresetList();
    if (list == nullptr)
        return true; // a detached folder accepts nothing
    try {
        boost::system::error_code error;
        fs::directory_iterator entry(directory, error);
        for (const fs::directory_iterator end; !error && entry != end; entry.increment(error)) {
            const fs::path& file = entry->path();
            boost::system::error_code statusError;
            if (!fs::is_regular_file(entry->status(statusError)) || !list->acceptsFile(file) ||
                !hasNoDotUnderscorePrefix(file))
                continue;
            if (!take(file))
                return true;
        }
        if (error) {
            logMessage("preset folder: cannot read '%s': %s", directory.c_str(), error.message().c_str());
            return false;
        }
    } catch (const std::exception& exception) {
        logMessage("preset folder: cannot read '%s': %s", directory.c_str(), exception.what());
        return false;
    }
    return true;
}

std::int32_t PresetFSFolder::getPresetCount()
{
    std::int32_t count = 0;
    if (!forEachAcceptedFile([&count](const fs::path&) {
            ++count;
            return true;
        }))
        return 0;
    return count;
}

std::vector<PresetListItem> PresetFSFolder::getPresetList()
{
    ModulePresetList* list = getModulePresetList();
    if (list == nullptr || !list->checkPathExists(directory.string(), true))
        return {};
    std::vector<std::unique_ptr<PresetListEntry>> entries;
    const std::string treePath = getPath();
    // A file on disk has no database row: its entry carries no database id,
    // so loading it never makes another preset's row the current one.
    if (!forEachAcceptedFile([&](const fs::path& file) {
            entries.push_back(newPresetListEntry(-1, file.stem().string(),
                                                 file.extension().string(), file.parent_path().string(), treePath,
                                                 -1));
            return true;
        }))
        return {};
    return buildPresetList(entries, this, &compareNamesForDisplay);
}

bool PresetFSFolder::hasPresets()
{
    ModulePresetList* list = getModulePresetList();
    if (list == nullptr || !list->checkPathExists(directory.string(), true))
        return false;
    bool found = false;
    forEachAcceptedFile([&found](const fs::path&) {
        found = true;
        return false;
    });
    return found;
}

void PresetFSFolder::refresh()
{
    // The children are replaced at once, so they are not refreshed first:
    // refreshing them would read their subtrees only to throw them away.
    setPath(computePath());
    level = parent->level + 1;
    rebuildChildren();
}

void PresetFSFolder::rebuildChildren()
{
    replaceChildrenFromDisk();
}

std::unique_ptr<PresetFileFolder> PresetFSFolder::createChild(const std::string& childName,
                                                              const fs::path& childDirectory)
{
    return std::make_unique<PresetFSFolder>(childName, childDirectory);
}
