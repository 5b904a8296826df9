// ModulePresetList: saving presets, the name check, backups and the proposed save path.

#include "presets/ModulePresetList.h"

#include "presets/PresetFileFolder.h"

#include "AudioModulesFrame/AM_CustomParams.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_SpecialFolders.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_MetaBlockWriter.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_PresetFileWriter.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>

namespace fs = boost::filesystem;

namespace {

constexpr char kPresetExtension[] = ".z2o";
constexpr char kTuningExtension[] = ".tun";
// Longest file name the Linux file systems take (NAME_MAX).
constexpr std::size_t kFileNameLimit = 255;
constexpr std::size_t kBackupReadLimit = 32u << 20;

bool hasControlCharacter(std::string_view name)
{
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

// Copies the old preset into the product's Backups folder under a free name
// ("Name.z2o", "Name 2.z2o", ...); the preset itself stays where it is until
// the new one replaces it.
bool backUpPreset(const fs::path& preset, const PluginIdentity* identity, std::string& error)
{
    std::optional<fs::path> backups;
    if (!getSpecialFolderPathForPlugin(backups, kFolderBackups, 1, identity, kFolderCreate) || !backups) {
        error = "the Backups folder could not be made";
        return false;
    }
    std::string contents;
    if (!AM_PresetFileWriter::readWholeFile(preset, kBackupReadLimit, contents, error))
        return false;
    const std::string stem = preset.stem().string();
    const std::string extension = preset.extension().string();
    const auto target = AM_STD::uniquePath(
        *backups, preset.filename().string(),
        [&](std::int32_t number) { return stem + " " + std::to_string(number) + extension; }, 2);
    if (!target) {
        error = "no free backup name was found";
        return false;
    }
    const AM_PresetFileWriter::Result written = AM_PresetFileWriter::writeFileSafely(*target, contents);
    if (!written) {
        error = written.error;
        return false;
    }
    return true;
}

// The state data ends with the zero bytes hosts store; a preset file holds the text only.
std::string patchText(const std::vector<std::uint8_t>& state)
{
    std::size_t length = state.size();
    while (length > 0 && state[length - 1] == 0)
        --length;
    return std::string(state.begin(), state.begin() + static_cast<std::ptrdiff_t>(length));
}

bool liesInside(const fs::path& file, const fs::path& folder)
{
    boost::system::error_code error;
    const fs::path base = fs::weakly_canonical(folder, error);
    const fs::path target = fs::weakly_canonical(file, error);
    if (base.empty() || target.empty())
        return false;
    return std::mismatch(base.begin(), base.end(), target.begin(), target.end()).first == base.end();
}

// The bank names where a preset came from (the factory's "Factory", a sound
// set's name): a preset saved from one that lies outside the user's folder is
// the user's own and claims no bank. A user preset's bank stays with its
// variations.
std::string withoutForeignBank(std::string patch, const std::string& sourcePath, const fs::path& userFolder,
                               bool& cleared)
{
    cleared = false;
    // Only a block at the text's start is the preset's (a block put in front
    // of another would leave the old one behind it).
    const bool leadingBlock = patch.rfind("/*@Meta", 0) == 0 || patch.rfind("/*@meta", 0) == 0;
    if (!leadingBlock || (!sourcePath.empty() && liesInside(sourcePath, userFolder)))
        return patch;
    AM_PresetMeta meta = AM_MetaBlockWriter::readPresetMeta(patch);
    if (meta.bank.empty())
        return patch;
    meta.bank.clear();
    std::optional<std::string> rewritten = AM_MetaBlockWriter::rewriteMetaBlock(patch, meta);
    if (!rewritten)
        return patch;
    cleared = true;
    return std::move(*rewritten);
}

} // namespace

bool ModulePresetList::isUsablePresetName(const std::string& name) const
{
    const std::string fileName = name + kPresetExtension;
    if (name.empty() || name.find_first_not_of(' ') == std::string::npos)
        return false;
    if (!isValidFileName(name.data(), name.size()) || !isSafePathComponent(name) || !isSafePathComponent(fileName))
        return false;
    if (hasControlCharacter(name) || !hasNoDotUnderscorePrefix(fileName))
        return false;
    if (nameLengthLimit > 0 && static_cast<std::int64_t>(name.size()) + 1 > nameLengthLimit)
        return false;
    return fileName.size() <= kFileNameLimit;
}

void ModulePresetList::reportSaveFailure(const std::string& text)
{
    editor.showMessageBox("Saving preset failed", text, {"OK"}, kPresetMessageError);
}

bool ModulePresetList::savePatch(const std::string& name, bool overCurrentPreset,
                                 const std::optional<fs::path>& targetFolder)
{
    if (listKind != kPresetListAllFormats && listKind != kPresetListAllFormatsAlt &&
        listKind != kPresetListModulePresets) {
        logMessage("preset list %s: this list does not save presets", longName.c_str());
        return false;
    }
    if (!isUsablePresetName(name)) {
        reportSaveFailure("The name '" + name + "' can't be used.");
        return false;
    }
    // Every save format of this product ("native", "z2o", "z2o extended",
    // the editor's getSaveFormat) is a ".z2o" file; the parameter manager's
    // "PForm" decides the form of the patch text inside it.
    const std::optional<fs::path> folder = targetFolder ? targetFolder : listFolder();
    boost::system::error_code error;
    if (!folder || !fs::is_directory(*folder, error)) {
        reportSaveFailure("The preset '" + name + "' could not be saved: its folder does not exist.");
        return false;
    }
    const std::string fileName = name + kPresetExtension;
    const fs::path path = *folder / fileName;

    const bool replacesCurrent = overCurrentPreset && currentPresetPath == path.string();
    const fs::file_status status = fs::symlink_status(path, error);
    const bool replaced = status.type() != fs::file_not_found;
    if (replaced && !replacesCurrent) {
        const std::int32_t choice = editor.fileExistsChoice();
        if (choice == kFileExistsBackUp) {
            std::string reason;
            if (!backUpPreset(path, editor.getPluginIdentity(), reason)) {
                reportSaveFailure("The preset '" + name + "' was not saved: the old file could not be backed up (" +
                                  reason + ").");
                return false;
            }
        } else if (choice != kFileExistsOverwrite) {
            return false; // cancel, and any answer the dialog does not define
        }
    }

    const std::string state = patchText(editor.getStateInfo(longName.c_str()));
    if (state.empty()) {
        reportSaveFailure("The preset '" + name + "' could not be saved: the instrument gave no patch.");
        return false;
    }
    const std::optional<fs::path> userFolder = listFolder();
    bool bankCleared = false;
    const std::string patch =
        withoutForeignBank(state, currentPresetPath, userFolder.value_or(*folder), bankCleared);
    const AM_PresetFileWriter::Result written = AM_PresetFileWriter::writeFileSafely(path, patch);
    if (!written) {
        reportSaveFailure("The preset '" + name + "' could not be saved: " + written.error + ".");
        return false;
    }

    if (bankCleared)
        writeCoreText(AM_PresetCoreText::MetaB, std::string());
    registerSavedPreset(path, replaced);
    setCurrentPreset(path.string(), name, nullptr, true);
    if (listKind != kPresetListModulePresets) {
        writeCoreText(AM_PresetCoreText::PFile, fileName);
        writeCoreText(AM_PresetCoreText::PFold, currentPresetFolder);
    }
    if (savedNameParameter >= 0)
        editor.sendParameterData(savedNameParameter, name);
    // The open list takes the new preset in: the folder it was saved into,
    // or a list the database makes (a search, a tag, an author), which may
    // hold it now.
    PresetFolder* selected = getSelectedFolder();
    if (fs::equivalent(*folder, currentDirectory, error) ||
        (selected != nullptr && dynamic_cast<PresetFileFolder*>(selected) == nullptr))
        refreshCurrentFolder(true);
    editor.broadcast(kPresetMessageCurrentPresetChanged, 0, const_cast<char*>(longName.c_str()));
    editor.broadcast(kPresetMessagePresetSaved, 0, this);
    return true;
}

std::string ModulePresetList::buildSavePath(bool unique, const std::string& name) const
{
    const std::optional<fs::path> folder = listFolder();
    if (!folder)
        return {};
    const std::string& wanted = !name.empty() ? name : !currentPresetName.empty() ? currentPresetName : "...";
    std::string base = makeSafeFileName(wanted.data(), wanted.size());
    if (nameLengthLimit > 1)
        base = std::string(cutAtCodePoint(base, static_cast<std::size_t>(nameLengthLimit - 1)));
    const std::string extension = listKind == kPresetListTuningFiles ? kTuningExtension : kPresetExtension;
    if (!isSafePathComponent(base) || !isSafePathComponent(base + extension))
        return {};
    const fs::path path = *folder / (base + extension);
    boost::system::error_code error;
    if (unique && fs::symlink_status(path, error).type() != fs::file_not_found)
        return makeUniqueName(*folder, base, nameLengthLimit, extension);
    return path.string();
}

// A ready database learns of the saved file at once: a new file gets its row
// (and the lists their broadcasts), a replaced one is read again under its id
// with its marks kept, as a file-system event would have it. Without a ready
// database the next scan finds the file.
void ModulePresetList::registerSavedPreset(const fs::path& path, bool replaced)
{
    if (!database || databaseState() != 6)
        return;
    AM_Presets::Database::Impl& impl = implOf(*database);
    try {
        if (replaced && impl.getPresetIDForPath(path))
            impl.pathModified(path, AM_FilesystemObserver::kFile);
        else
            impl.addPresetFileIfValid(path, 0, false);
    } catch (const std::exception& failure) {
        logMessage("preset list %s: registering %s: %s", longName.c_str(), path.string().c_str(), failure.what());
        return;
    }
    // The counted rows (a search in the history, a bank, a tag) may hold it
    // now: each counts again the next time it is drawn.
    notifyFolders([](PresetFolder& folder) { folder.onPresetListChanged(); });
}
