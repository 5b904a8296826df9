// ModulePresetList: construction, current and pending preset, timer, "PCore"
// texts, settings and view preferences, database state and the list's folder.

#include "presets/ModulePresetList.h"

#include "AudioModulesFrame/AM_CustomParams.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_SpecialFolders.h"
#include "presets/AM_MetaBlockWriter.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_PresetFileWriter.h"

#include <boost/filesystem/operations.hpp>

#include <cstring>

namespace fs = boost::filesystem;

namespace {

// Size limit that updateAuthorParameter hands to readWholeFile: 32 << 20 is 33,554,432 bytes (32
// MiB).
constexpr std::size_t kMetaReadLimit = 32u << 20;

const char* coreTextName(AM_PresetCoreText which)
{
    switch (which) {
    case AM_PresetCoreText::PFile: return "PFile";
    case AM_PresetCoreText::PFold: return "PFold";
    case AM_PresetCoreText::DFold: return "DFold";
    case AM_PresetCoreText::MetaA: return "MetaA";
    case AM_PresetCoreText::MetaB: return "MetaB";
    case AM_PresetCoreText::MetaCat: return "MetaCat";
    case AM_PresetCoreText::MetaF: return "MetaF";
    case AM_PresetCoreText::MetaCha: return "MetaCha";
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new enumerator lacks its name here.
    return "";
}

} // namespace

// shortModuleType is computed from the member shortName, as the parameter has been moved from by
// then. This relies on shortName being declared before shortModuleType in the class.
ModulePresetList::ModulePresetList(AM_PresetListEditor& editorSide, std::string longModuleName,
                                   std::string shortModuleName, std::int32_t kind, std::int64_t nameLimit,
                                   std::shared_ptr<AM_Presets::Database> presetDatabase)
    : editor(editorSide),
      longName(std::move(longModuleName)),
      shortName(std::move(shortModuleName)),
      shortModuleType(presetFolderShortNameForModule(shortName)),
      listKind(kind),
      nameLengthLimit(nameLimit),
      database(std::move(presetDatabase))
{
    // strnlen stops at the array's size, so a name that fills the array without a terminator is
    // still read within bounds.
    if (const PluginIdentity* identity = editor.getPluginIdentity())
        productName.assign(identity->pluginName, strnlen(identity->pluginName, sizeof identity->pluginName));
    if (listKind == kPresetListModulePresets)
        moduleName = shortName;
    readSettings();
    if (const auto folder = listFolder())
        currentDirectory = *folder;
    buildLocalFolders(false);
    buildLibraryFolders();
    // Sets the expanded flag only on folders already in the tree, so it has to follow both build
    // calls above.
    applyExpansionLevel(readExpansionLevel());
    refreshCurrentFolder(false);
    // Last, so that a list whose construction failed is never left behind as a client.
    editor.addTimerClient(this);
    if (database) {
        implOf(*database).addDelegate(&searchListener, nullptr); // builds the search folders
        buildSearchFolders();
    }
}

ModulePresetList::~ModulePresetList()
{
    // searchListener is a member and dies after this body, so the database has to drop its pointer
    // to it first.
    if (database)
        implOf(*database).removeDelegate(&searchListener);
    editor.removeTimerClient(this);
}

// ---------------------------------------------------------------------------
// Current and pending preset

void ModulePresetList::setCurrentPreset(const std::string& path, const std::string& name,
                                        const PresetListItem* item, bool select)
{
    // "/a/Bass/Kick.z2o" gives the extension ".z2o" and the folder "/a/Bass". An empty path, a
    // preset known by name only, empties both.
    currentPresetPath = path;
    currentPresetName = name;
    const fs::path file(path);
    currentPresetExtension = path.empty() ? std::string() : file.extension().string();
    currentPresetFolder = path.empty() ? std::string() : file.parent_path().string();
    // Cleared first, so that a preset without a database row never keeps the id of the one before
    // it. An item's id counts only when above 0; otherwise the path is looked up.
    currentPresetId.reset();
    if (select && item != nullptr && item->entry && item->entry->presetID > 0)
        currentPresetId = item->entry->presetID;
    else if (!path.empty() && database && databaseState() == 6)
        currentPresetId = findDatabaseId(path);
}

std::optional<std::int64_t> ModulePresetList::findDatabaseId(const std::string& path) const
{
    // Callers make sure that a database is set. A failed lookup is logged and treated like an
    // unknown preset, so making a preset current goes on without an id.
    try {
        return implOf(*database).getPresetIDForPath(path);
    } catch (const std::exception& error) {
        logMessage("preset list %s: looking up %s: %s", longName.c_str(), path.c_str(), error.what());
        return std::nullopt;
    }
}

void ModulePresetList::setPendingPreset(const std::string& text, const std::string& extension)
{
    {
        // Both texts change under one lock, so the tick cannot pair a new name with an old
        // extension. A second call before the tick replaces the first.
        const std::lock_guard<std::mutex> lock(pendingMutex);
        pendingText = text;
        pendingExtension = extension;
    }
    // Raised after the texts are stored, so a tick that sees the flag finds them in place.
    pendingFlag.store(true, std::memory_order_release);
}

bool ModulePresetList::onTimerTick()
{
    // The flag is taken down before the texts are read: a preset stored later raises it again and
    // waits for the next tick instead of being lost.
    if (pendingFlag.exchange(false, std::memory_order_acq_rel)) {
        std::string text;
        std::string extension;
        {
            const std::lock_guard<std::mutex> lock(pendingMutex);
            // Swapping leaves the pending texts empty and keeps the lock short; the file checks
            // and the broadcast run without it.
            text.swap(pendingText);
            extension.swap(pendingExtension);
        }
        takeUpPendingPreset(text, extension);
    }
    if (refreshNeeded) {
        // Cleared before the rebuild, so that a path found missing during it can ask for another
        // one on the next tick.
        refreshNeeded = false;
        refreshFolderTree();
    }
    refreshDisplayedItems();
    return true;
}

// The host restored a state whose patch names this preset: the list shows it
// as current. Its file is not read again, as the restored state may hold
// edits made after the preset was loaded.
void ModulePresetList::takeUpPendingPreset(const std::string& text, const std::string& extension)
{
    // Either separator counts, whatever the platform: "Bass/Kick" and "Bass\Kick" both give
    // "Kick".
    const std::size_t separator = text.find_last_of("/\\");
    const std::string name = separator == std::string::npos ? text : text.substr(separator + 1);
    // Also covers a tick that took a newer text before its flag was raised: the flag then brings a
    // second tick with empty texts, which must not replace the current preset.
    if (name.empty())
        return;
    std::string path;
    const std::string fileName = name + extension;
    // The name comes from a restored state, so it is checked before it is joined to a folder. If
    // it fails, or no file is found, the preset still becomes current by name with an empty path.
    if (isSafePathComponent(fileName)) {
        std::vector<fs::path> folders{currentDirectory};
        if (const auto folder = listFolder())
            folders.push_back(*folder);
        // The displayed folder comes first, so it wins when both folders hold a file of that name.
        // A folder that cannot be queried counts as not holding it.
        for (const fs::path& folder : folders) {
            boost::system::error_code error;
            if (!folder.empty() && fs::is_regular_file(folder / fileName, error)) {
                path = (folder / fileName).string();
                break;
            }
        }
    }
    setCurrentPreset(path, name, nullptr, false);
    editor.broadcast(kPresetMessageCurrentPresetChanged, 0, const_cast<char*>(longName.c_str()));
}

// ---------------------------------------------------------------------------
// "PCore" texts and list parameters

bool ModulePresetList::writeCoreText(AM_PresetCoreText which, std::string_view text)
{
    const std::int32_t index = editor.findParameterIndex("PCore", coreTextName(which));
    return index >= 0 && editor.sendParameterData(index, text);
}

bool ModulePresetList::setFolderParameter(const std::string& folder)
{
    return writeCoreText(AM_PresetCoreText::PFold, folder.empty() ? currentPresetFolder : folder);
}

void ModulePresetList::setDisplayRootPath(const std::string& path)
{
    displayRootPath = path;
    writeCoreText(AM_PresetCoreText::DFold, path);
    editor.broadcast(kPresetMessageFoldersChanged, 0, const_cast<char*>(longName.c_str()));
}

void ModulePresetList::broadcastLibraryChanged()
{
    editor.broadcast(kPresetMessageLibraryChanged, 0, nullptr);
}

bool ModulePresetList::updateAuthorParameter()
{
    // The comparison is case-sensitive. Other formats, and no preset at all, clear "MetaA" so that
    // it does not go on showing the previous author.
    if (currentPresetExtension != ".z2o")
        return writeCoreText(AM_PresetCoreText::MetaA, "");
    std::string text;
    std::string error;
    // On a failed read "MetaA" keeps its old text.
    if (!AM_PresetFileWriter::readWholeFile(currentPresetPath, kMetaReadLimit, text, error))
        return false;
    return writeCoreText(AM_PresetCoreText::MetaA, AM_MetaBlockWriter::readPresetMeta(text).author);
}

void ModulePresetList::setSavedNameParameter(std::int32_t index)
{
    savedNameParameter = index < 0 ? -1 : index;
}

void ModulePresetList::setTuningParameter(std::int32_t index)
{
    // Stored shifted by one: index 0 becomes 1, and -1 becomes 0, which means none. Readers have
    // to subtract 1.
    tuningParameter = index + 1;
    tuningParameterSet = true;
}

bool ModulePresetList::checkPathExists(const std::string& path, bool showMessage)
{
    boost::system::error_code error;
    // The error_code form does not throw; a path whose status cannot be read is handled as
    // missing, as is an empty one.
    if (!path.empty() && fs::exists(path, error))
        return true;
    if (showMessage) {
        editor.showMessageBox("Files/Folder Changed Error",
                              "File at " + path + " could not be found. Will refresh now.", {"OK"},
                              kPresetMessageWarning);
        refreshNeeded = true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Settings and view preferences

void ModulePresetList::readSettings()
{
    // A setting added to Settings has to be listed here too, or its stored preference is never
    // read.
    for (AM_PresetListSetting* setting :
         {&settings.showJunk, &settings.showEmptyFolders, &settings.showFolderIcons, &settings.consolidateLibrary,
          &settings.showTagsInPresetInfo, &settings.showPresetInfo}) {
        const std::string text = editor.getPreference(setting->group, setting->key);
        // Only the exact texts count: "yes" or an empty text gives the default. Listeners are not
        // called for these first values.
        setting->value = text == "YES" ? true : text == "NO" ? false : setting->defaultValue;
    }
}

void ModulePresetList::setSetting(AM_PresetListSetting& setting, bool value)
{
    setting.value = value;
    editor.setPreference(setting.group, setting.key, AM_PresetListSetting::optionText(value));
    if (setting.listener)
        setting.listener(value);
}

void ModulePresetList::toggleViewPreference()
{
    AM_PresetListSetting& setting = settings.showTagsInPresetInfo;
    // isUsable is also true without a database, so the separate test of `database` is what keeps
    // implOf from a null pointer.
    const bool fewTagGroups = database && isUsable() && implOf(*database).tags.groups.size() < 2;
    setSetting(setting, fewTagGroups ? true : !setting.value);
    editor.broadcast(kPresetMessageViewPreference, 0, const_cast<char*>(longName.c_str()));
}

void ModulePresetList::setViewPreferenceValues()
{
    setSetting(settings.showEmptyFolders, false);
    refreshCurrentFolder(true);
    editor.broadcast(kPresetMessageFoldersChanged, 0, nullptr);
}

// ---------------------------------------------------------------------------
// State and folder

std::int32_t ModulePresetList::databaseState() const
{
    return database ? implOf(*database).state.load(std::memory_order_acquire) : -1;
}

bool ModulePresetList::isReady() const
{
    return !database || databaseState() == 6;
}

bool ModulePresetList::isUsable() const
{
    const std::int32_t state = databaseState();
    // Without a database the state is -1, which matches none of the three numbers, hence the
    // separate test.
    return !database || state == 2 || state == 3 || state == 6;
}

std::optional<fs::path> ModulePresetList::listFolder() const
{
    const PluginIdentity* identity = editor.getPluginIdentity();
    std::optional<fs::path> folder;
    // The name decides before the kind: a list called "Tuning" gets the tuning folder whatever its
    // listKind is.
    if (longName == "Tuning" || listKind == kPresetListTuningFiles) {
        getSpecialFolderPathForPlugin(folder, kFolderTunefiles, 0, identity, kFolderCreate);
        return folder;
    }
    if (listKind == kPresetListAllFormats || listKind == kPresetListAllFormatsAlt) {
        getSpecialFolderPathForPlugin(folder, kFolderPresets, 0, identity, kFolderCreate);
        return folder;
    }
    if (listKind != kPresetListModulePresets)
        return std::nullopt;
    // The folder name comes from the long name, unlike shortModuleType, and must be a single safe
    // component before it is appended.
    const std::string key = presetFolderNameForModule(longName);
    if (!isSafePathComponent(key) || !getSpecialFolderPathForPlugin(folder, kFolderModules, 0, identity, kFolderCreate) ||
        !folder)
        return std::nullopt;
    const fs::path moduleFolder = *folder / key;
    boost::system::error_code error;
    // The result is not used, as an existing folder also answers false. The is_directory test
    // decides, and it also catches a plain file of that name.
    fs::create_directory(moduleFolder, error);
    if (!fs::is_directory(moduleFolder, error)) {
        logMessage("ERROR: Creating path '%s'", moduleFolder.string().c_str());
        return std::nullopt;
    }
    return moduleFolder;
}
