// ModulePresetList: loading presets (files, entries, stepping) and the restore snapshot.

#include "presets/ModulePresetList.h"

#include "presets/AM_PresetFileWriter.h"

#include <boost/filesystem/path.hpp>

namespace fs = boost::filesystem;

namespace {

// Larger than any patch text the parameter manager writes (its binary
// section holds at most 1000000 bytes, encoded about twice as long).
constexpr std::size_t kPresetReadLimit = 32u << 20;
// The header of an ".fxp" file in front of the patch text.
constexpr std::size_t kFxpHeaderBytes = 60;

} // namespace

bool ModulePresetList::loadPresetFile(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (acceptsFile(path))
            return loadPath(path, nullptr);
    }
    if (!paths.empty())
        reportLoadFailure(paths.front(), "it is not a preset file of this list");
    return false;
}

bool ModulePresetList::loadPresetItem(const PresetListItem& item)
{
    return item.entry && loadPath(makePresetItemPath(item), &item);
}

bool ModulePresetList::loadPath(const std::string& path, const PresetListItem* item)
{
    if (!isReady())
        return false;
    // The entry may live in displayedItems, which the load below may replace.
    const std::int64_t presetID = item != nullptr && item->entry ? item->entry->presetID : -1;
    if (!checkPathExists(path, true))
        return false;
    const fs::path file(path);
    const std::string extension = file.extension().string();
    const std::string name = file.stem().string();

    std::string contents;
    std::string error;
    if (!AM_PresetFileWriter::readWholeFile(file, kPresetReadLimit, contents, error)) {
        reportLoadFailure(path, error);
        return false;
    }
    const char* text = contents.data();
    std::size_t length = contents.size();
    if (extension == ".fxp") {
        if (length <= kFxpHeaderBytes) {
            reportLoadFailure(path, "the file holds no patch");
            return false;
        }
        text += kFxpHeaderBytes;
        length -= kFxpHeaderBytes;
    } else if (extension != ".z2o" && extension != ".tun") {
        reportLoadFailure(path, "this preset format can't be loaded here");
        return false;
    }

    editor.addStateUndoRecord("preset", this);
    if (extension == ".tun") {
        // Tuning files are handed to the tuning parameter by name; applying
        // their contents is the tuning side's business.
        if (tuningParameterSet && tuningParameter > 0)
            editor.sendParameterData(tuningParameter - 1, name);
    } else if (!editor.loadPatchText(text, static_cast<std::int32_t>(length), longName.c_str())) {
        reportLoadFailure(path, "the instrument could not read it");
        return false;
    }

    setCurrentPreset(path, name, nullptr, false);
    if (presetID > 0)
        currentPresetId = presetID;
    if (listKind == kPresetListAllFormats || listKind == kPresetListAllFormatsAlt) {
        writeCoreText(AM_PresetCoreText::PFile, file.filename().string());
        writeCoreText(AM_PresetCoreText::PFold, currentPresetFolder);
    }
    presetChanged();
    return true;
}

void ModulePresetList::presetChanged()
{
    editor.sendMessage("AudioMan", "PRESET_CHANGED_VIA_GUI", "");
    editor.broadcast(kPresetMessageCurrentPresetChanged, 0, const_cast<char*>(longName.c_str()));
}

void ModulePresetList::reportLoadFailure(const std::string& path, const std::string& reason)
{
    editor.showMessageBox("Load Preset Error",
                          "The preset '" + fs::path(path).stem().string() + "' could not be loaded: " + reason + ".",
                          {"OK"}, kPresetMessageError);
}

bool ModulePresetList::loadStep(int direction, std::int32_t& index)
{
    index = -1;
    if (!isReady() || displayedItems.empty())
        return false;
    const auto count = static_cast<std::int32_t>(displayedItems.size());
    const std::int32_t current = findCurrentPresetIndex().second;
    const std::int32_t next = current < 0 ? (direction > 0 ? 0 : count - 1) : (current + direction + count) % count;
    if (!loadPresetItem(displayedItems[static_cast<std::size_t>(next)]))
        return false;
    index = next;
    return true;
}

std::int32_t ModulePresetList::loadNextPreset()
{
    std::int32_t index = -1;
    loadStep(1, index);
    return index;
}

std::int32_t ModulePresetList::loadPreviousPreset()
{
    std::int32_t index = -1;
    loadStep(-1, index);
    return index;
}

void ModulePresetList::takeRestoreSnapshot()
{
    restoreSnapshot = RestoreSnapshot{currentPresetName, currentPresetPath, currentPresetId,
                                      editor.getStateInfo(longName.c_str())};
}

bool ModulePresetList::restoreCurrentPreset()
{
    if (!restoreSnapshot || restoreSnapshot->state.empty())
        return false;
    const RestoreSnapshot snapshot = *restoreSnapshot;
    editor.addStateUndoRecord("preset", this);
    if (!editor.loadPatchText(reinterpret_cast<const char*>(snapshot.state.data()),
                              static_cast<std::int32_t>(snapshot.state.size()), longName.c_str()))
        return false;
    setCurrentPreset(snapshot.path, snapshot.name, nullptr, false);
    if (snapshot.presetId)
        currentPresetId = snapshot.presetId;
    if (!snapshot.path.empty() && (listKind == kPresetListAllFormats || listKind == kPresetListAllFormatsAlt)) {
        writeCoreText(AM_PresetCoreText::PFile, fs::path(snapshot.path).filename().string());
        writeCoreText(AM_PresetCoreText::PFold, currentPresetFolder);
    }
    presetChanged();
    editor.broadcast(kPresetMessageFolderSelected, 0, const_cast<char*>(shortName.c_str()));
    return true;
}
