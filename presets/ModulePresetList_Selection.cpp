// ModulePresetList: the listing of the current folder, lookups and the selection.

#include "presets/ModulePresetList.h"

#include "presets/AM_PresetFileHelpers.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <strings.h>

namespace fs = boost::filesystem;

namespace {

// Compared whole, with the dot and in lower case. Only the two all-formats kinds use this table;
// being listed here doesn't mean that requestPath can load the format.
constexpr std::string_view kPresetFormats[] = {".z2o", ".aupreset", ".fxp", ".vstpreset", ".nksf", ".nksfx", ".tfx"};

} // namespace

bool ModulePresetList::acceptsFile(const fs::path& path) const
{
    const std::string extension = path.extension().string();
    switch (listKind) {
    case kPresetListAllFormats:
    case kPresetListAllFormatsAlt:
        return std::find(std::begin(kPresetFormats), std::end(kPresetFormats), extension) != std::end(kPresetFormats);
    case kPresetListModulePresets:
        return extension == ".z2o";
    case kPresetListTuningFiles:
        return extension == ".tun";
    // Other kinds accept no file, so a listing from disk comes out empty for them.
    default:
        return false;
    }
}

// The folder path is set before the refresh, because entries read from disk are stamped with it.
void ModulePresetList::setCurrentDirectory(const fs::path& directory)
{
    currentDirectory = directory;
    // The tree's folder of that directory becomes the selection; a directory
    // outside the tree is listed from disk.
    PresetFolder* folder = rootFolder->findByDirectory(directory);
    currentFolderPath = folder != nullptr ? folder->getPath() : std::string();
    refreshCurrentFolder(true);
}

// The presets of the selected folder of the tree; without one, the regular
// files of the current directory (links followed) that the list kind
// accepts, without the "._" companions other systems leave beside files,
// sorted by shown name regardless of letter case.
void ModulePresetList::refreshCurrentFolder(bool notify)
{
    std::vector<std::unique_ptr<PresetListEntry>> entries;
    boost::system::error_code error;
    PresetFolder* selected = getSelectedFolder();
    // A selected tree folder supplies its own finished list, and the disk is not read. An unusable
    // list shows nothing in either case.
    if (selected != nullptr) {
        displayedItems = isUsable() ? selected->getPresetList() : std::vector<PresetListItem>{};
    } else if (isUsable() && !currentDirectory.empty() && fs::is_directory(currentDirectory, error)) {
        // The error-code forms are used so that a folder which can't be read ends the loop instead
        // of throwing. Entries found up to then are still listed.
        for (fs::directory_iterator it(currentDirectory, error), end; !error && it != end; it.increment(error)) {
            const fs::path& file = it->path();
            boost::system::error_code statusError;
            // The file's status has its own error code: one unreadable file is skipped, while
            // sharing the loop's code would end the whole listing.
            if (!fs::is_regular_file(fs::status(file, statusError)) || !acceptsFile(file) ||
                !hasNoDotUnderscorePrefix(file))
                continue;
            entries.push_back(newPresetListEntry(-1, file.stem().string(), file.extension().string(),
                                                  currentDirectory.string(), currentFolderPath, -1));
        }
    }
    if (selected == nullptr) {
        // The comparison follows strcmp: negative, zero or positive, not a true-if-less result.
        displayedItems = buildPresetList(entries, nullptr, [](const std::string& a, const std::string& b) {
            return ::strcasecmp(a.c_str(), b.c_str());
        });
    }
    // The editor hears once that the list is ready, after the first build, even when that list is
    // empty or notify is false.
    if (!listBuilt) {
        listBuilt = true;
        editor.setPresetListReady();
    }
    if (notify)
        editor.broadcast(kPresetMessagePresetListChanged, 0, const_cast<char*>(longName.c_str()));
}

// The pointer leads into displayedItems and holds only until the next refresh replaces that
// vector. The index is -1 exactly when the pointer is null.
std::pair<const PresetListItem*, std::int32_t> ModulePresetList::findCurrentPresetIndex() const
{
    const auto [found, index] = locateItemByPath(currentPresetPath);
    if (!found)
        return {nullptr, -1};
    return {&displayedItems[static_cast<std::size_t>(index)], index};
}

const PresetListItem* ModulePresetList::findItemByPath(const std::string& path) const
{
    const auto [found, index] = locateItemByPath(path);
    return found ? &displayedItems[static_cast<std::size_t>(index)] : nullptr;
}

// The first item with the path wins. An empty path is turned away at once, so it can't match an
// item that has no path itself.
std::pair<bool, std::int32_t> ModulePresetList::locateItemByPath(const std::string& path) const
{
    if (path.empty())
        return {false, -1};
    for (std::size_t i = 0; i < displayedItems.size(); ++i) {
        if (makePresetItemPath(displayedItems[i]) == path)
            return {true, static_cast<std::int32_t>(i)};
    }
    return {false, -1};
}

// Items come in the order they were selected, not as displayed. A selected path that isn't
// displayed now is left out but stays in selectedPaths, so it counts again once its item is
// listed.
std::vector<const PresetListItem*> ModulePresetList::getSelectedItems() const
{
    std::vector<const PresetListItem*> items;
    for (const std::string& path : selectedPaths) {
        if (const PresetListItem* item = findItemByPath(path))
            items.push_back(item);
    }
    return items;
}

// The selection is kept as paths, which outlive a new listing while item pointers don't. A path is
// added only once, but the broadcast goes out even if nothing changed.
void ModulePresetList::rememberPresetPath(const PresetListItem& item)
{
    const std::string path = makePresetItemPath(item);
    if (!path.empty() && std::find(selectedPaths.begin(), selectedPaths.end(), path) == selectedPaths.end())
        selectedPaths.push_back(path);
    editor.broadcast(kPresetMessageSelectionChanged, 0, this);
}

void ModulePresetList::removeFromSelection(const PresetListItem& item)
{
    const std::string path = makePresetItemPath(item);
    selectedPaths.erase(std::remove(selectedPaths.begin(), selectedPaths.end(), path), selectedPaths.end());
    editor.broadcast(kPresetMessageSelectionChanged, 0, this);
}

// Replaces the earlier selection, including paths of items not displayed now, and follows the
// display order.
void ModulePresetList::selectAllDisplayed()
{
    selectedPaths.clear();
    for (const PresetListItem& item : displayedItems)
        selectedPaths.push_back(makePresetItemPath(item));
}
