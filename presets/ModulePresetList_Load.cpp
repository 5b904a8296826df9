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

// Files dropped or chosen by path, list items, steps and the restore each build their request
// first and then go through load; only pasted patches take their own way.
bool ModulePresetList::loadPresetFile(const std::vector<std::string>& paths)
{
    return load(requestFile(paths));
}

bool ModulePresetList::loadPresetItem(const PresetListItem& item)
{
    return load(requestItem(item));
}

// Returns the index in displayedItems of the preset now loaded. It is -1 both when no request
// could be built and when the editor refused the one it got, so a caller can't tell the two apart.
std::int32_t ModulePresetList::loadNextPreset()
{
    std::int32_t index = -1;
    if (!load(requestStep(1, index)))
        index = -1;
    return index;
}

std::int32_t ModulePresetList::loadPreviousPreset()
{
    std::int32_t index = -1;
    if (!load(requestStep(-1, index)))
        index = -1;
    return index;
}

bool ModulePresetList::restoreCurrentPreset()
{
    return load(requestRestore());
}

// An empty request fails without a message here, because the request builders have already shown
// whatever they had to report. A second box would only repeat it.
bool ModulePresetList::load(const std::optional<AM_PresetLoadRequest>& request)
{
    if (!request)
        return false;
    if (editor.loadPreset(*request))
        return true;
    // A failed restore stays silent; the caller sees only the false result.
    if (!request->restore)
        reportLoadFailure(request->path, "the instrument could not read it");
    return false;
}

// Takes the first path this list kind accepts and ignores the rest, even if that one then fails to
// load. When none fits, the message names the first path given; an empty vector returns without a
// message.
std::optional<AM_PresetLoadRequest> ModulePresetList::requestFile(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (acceptsFile(path))
            return requestPath(path, nullptr);
    }
    if (!paths.empty())
        reportLoadFailure(paths.front(), "it is not a preset file of this list");
    return std::nullopt;
}

std::optional<AM_PresetLoadRequest> ModulePresetList::requestItem(const PresetListItem& item)
{
    if (!item.entry)
        return std::nullopt;
    return requestPath(makePresetItemPath(item), &item);
}

// Builds the request without touching the current preset. The item supplies only the library id
// and may be null, as it is for paths from requestFile.
std::optional<AM_PresetLoadRequest> ModulePresetList::requestPath(const std::string& path, const PresetListItem* item)
{
    if (!isReady())
        return std::nullopt;
    // The entry may live in displayedItems, which a later listing may replace.
    const std::int64_t presetID = item != nullptr && item->entry ? item->entry->presetID : -1;
    if (!checkPathExists(path, true))
        return std::nullopt;
    const fs::path file(path);
    // The extension keeps its dot and its letter case and is compared exactly below: "Lead.z2o"
    // gives ".z2o" here and "Lead" as the request's name.
    const std::string extension = file.extension().string();

    AM_PresetLoadRequest request;
    request.list = this;
    request.listName = longName;
    request.path = path;
    request.name = file.stem().string();
    // Ids of zero or less mean no library row, so the request's id stays unset and makeCurrent
    // won't apply one.
    if (presetID > 0)
        request.presetId = presetID;
    request.namesFile = listKind == kPresetListAllFormats || listKind == kPresetListAllFormatsAlt;
    request.fileName = file.filename().string();
    request.folder = file.parent_path().string();

    std::string error;
    // The file is read before its format is judged, so an unreadable file reports the read error
    // whatever its extension is.
    if (!AM_PresetFileWriter::readWholeFile(file, kPresetReadLimit, request.patch, error)) {
        reportLoadFailure(path, error);
        return std::nullopt;
    }
    if (extension == ".fxp") {
        // A file of exactly 60 bytes is refused too, so the erase below leaves at least one byte:
        // 61 bytes give a patch of one.
        if (request.patch.size() <= kFxpHeaderBytes) {
            reportLoadFailure(path, "the file holds no patch");
            return std::nullopt;
        }
        request.patch.erase(0, kFxpHeaderBytes);
    } else if (extension == ".tun") {
        // Tuning files are handed to the tuning parameter by name; applying
        // their contents is the tuning side's business.
        request.tuning = true;
        request.patch.clear();
        // The list holds the parameter number one higher than the request wants it: 5 becomes 4,
        // and 0 leaves the request without a parameter.
        if (tuningParameterSet && tuningParameter > 0)
            request.tuningParameter = tuningParameter - 1;
    } else if (extension != ".z2o") {
        // acceptsFile admits more formats than this function can read, for example ".nksf", so
        // such files can be listed and still end here.
        reportLoadFailure(path, "this preset format can't be loaded here");
        return std::nullopt;
    }
    return request;
}

// The id is set after setCurrentPreset, which gets no item here to take one from. A request
// without an id leaves currentPresetId as that call left it.
void ModulePresetList::makeCurrent(const AM_PresetLoadRequest& request)
{
    setCurrentPreset(request.path, request.name, nullptr, false);
    if (request.presetId)
        currentPresetId = request.presetId;
}

// The request has no path and no id, as a pasted patch belongs to no file. It bypasses load
// because its failure message has a different reason.
bool ModulePresetList::loadPastedPatch(const std::string& name, const std::vector<std::uint8_t>& patch)
{
    AM_PresetLoadRequest request;
    request.list = this;
    request.listName = longName;
    request.patch.assign(reinterpret_cast<const char*>(patch.data()), patch.size());
    request.name = name;
    // The clipboard holds a module text the editor wrote, header and all;
    // anything else (or nothing) is refused before the module sees it.
    if (request.patch.find("#AM=") != std::string::npos && editor.loadPreset(request))
        return true;
    reportLoadFailure(name, "the module could not read the pasted settings");
    return false;
}

// The reason is a fragment without a final period, since the period is added here. Only the file's
// stem is shown, not its folder.
void ModulePresetList::reportLoadFailure(const std::string& path, const std::string& reason)
{
    editor.showMessageBox("Load Preset Error",
                          "The preset '" + fs::path(path).stem().string() + "' could not be loaded: " + reason + ".",
                          {"OK"}, kPresetMessageError);
}

std::optional<AM_PresetLoadRequest> ModulePresetList::requestStep(int direction, std::int32_t& index)
{
    index = -1;
    if (!isReady() || displayedItems.empty())
        return std::nullopt;
    const auto count = static_cast<std::int32_t>(displayedItems.size());
    const std::int32_t current = findCurrentPresetIndex().second;
    // Both directions wrap around. Adding count keeps the left side of % from going negative: with
    // 4 items, one step back from 0 is (0 - 1 + 4) % 4 = 3. If the current preset isn't displayed,
    // stepping forward starts at the first item and stepping back at the last.
    const std::int32_t next = current < 0 ? (direction > 0 ? 0 : count - 1) : (current + direction + count) % count;
    std::optional<AM_PresetLoadRequest> request = requestItem(displayedItems[static_cast<std::size_t>(next)]);
    if (request)
        index = next;
    return request;
}

// Name, path, id and state are taken together so that a restore brings back a matching set. A new
// snapshot replaces the earlier one.
void ModulePresetList::takeRestoreSnapshot()
{
    restoreSnapshot = RestoreSnapshot{currentPresetName, currentPresetPath, currentPresetId,
                                      editor.getStateInfo(longName.c_str())};
}

std::optional<AM_PresetLoadRequest> ModulePresetList::requestRestore()
{
    // A snapshot can exist with no state bytes if the editor returned none; sending that on would
    // ask for an empty patch.
    if (!restoreSnapshot || restoreSnapshot->state.empty())
        return std::nullopt;
    const RestoreSnapshot& snapshot = *restoreSnapshot;
    AM_PresetLoadRequest request;
    request.list = this;
    request.listName = longName;
    request.patch.assign(reinterpret_cast<const char*>(snapshot.state.data()), snapshot.state.size());
    request.path = snapshot.path;
    request.name = snapshot.name;
    request.presetId = snapshot.presetId;
    // The snapshot may come from a patch with no file, so an empty path never counts as naming
    // one, whatever the list kind.
    request.namesFile =
        !snapshot.path.empty() && (listKind == kPresetListAllFormats || listKind == kPresetListAllFormatsAlt);
    request.fileName = fs::path(snapshot.path).filename().string();
    request.folder = fs::path(snapshot.path).parent_path().string();
    request.restore = true;
    return request;
}
