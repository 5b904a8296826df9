// PresetFileFolder: what folders, archives and presets dragged onto a file
// folder do, and the items under which a file folder leaves the browser.
//
// Design note:
// - getDropActions only looks: it reads the dragged paths' status and
//   answers; the chosen operation is the one thing it writes (into the
//   context). drop runs once and may show modal messages.
// - Identity is compared by device and inode (a folder on its own parent,
//   presets in place), containment by canonical paths element by element, so
//   "Bass" does not contain "Bass2/x" and a folder reached through a link or
//   another spelling is still recognised.
// - No exception leaves either operation into the view: each logs and
//   answers "Not Allowed" or false.
// - drop may rebuild the whole tree (refreshAfterFolderDrop), deleting this
//   folder: nothing of the folder is touched after that call.

#include "presets/PresetFileFolder.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_Parser.h"
#include "presets/AM_PresetTransfer.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFolderClipboard.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;
using AM_Clipboard::kDropCopy;
using AM_Clipboard::kDropMove;
using AM_Clipboard::kDropUnpack;

namespace {

const std::string kDropErrorTitle = "Drag & Drop Error";
const std::string kImportErrorTitle = "Import Error";

// The preset item type of a list kind; none (logged) for a kind without presets.
std::optional<std::int32_t> ownPresetType(const ModulePresetList& list)
{
    switch (list.listKind) {
    case kPresetListAllFormats:
    case kPresetListAllFormatsAlt:
        return 3;
    case kPresetListModulePresets:
        return 5;
    case kPresetListTuningFiles:
        return 6;
    default:
        logMessage("file folder: list kind %d takes no drops", static_cast<int>(list.listKind));
        return std::nullopt;
    }
}

// The first file-system item of that clipboard kind.
const AM_Clipboard::Item* findItem(const AM_Clipboard::DropContext& context, std::int32_t kind)
{
    for (const AM_Clipboard::Item& item : context.items) {
        if (item.type == 1 && item.kind == kind)
            return &item;
    }
    return nullptr;
}

const std::vector<std::string>& pathsOf(const AM_Clipboard::Item* item)
{
    static const std::vector<std::string> none;
    if (!item || item->promised || item->payload.index() != 0)
        return none;
    return std::get<0>(item->payload);
}

fs::path withoutTrailingSeparator(const std::string& text)
{
    std::string trimmed = text;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return trimmed;
}

// The operation of the set `choices` intersected with `allowed`: copy is
// preferred with the toggle key, the preference reversed when the paths
// are known to lie on another volume.
std::int32_t chooseOperation(std::int32_t choices, const AM_Clipboard::DropContext& context,
                             const AM_Clipboard::Item* volumeItem, const fs::path& directory)
{
    const std::int32_t possible = choices & context.allowedOperations;
    bool preferCopy = (context.heldKeys & AM_Clipboard::kDropToggleKey) != 0;
    if (volumeItem) {
        std::optional<bool> sameVolume = AM_PresetTransferTesting::sameVolumeAnswer();
        if (!sameVolume)
            sameVolume = pathsOnSameVolume(*volumeItem, directory);
        if (sameVolume && !*sameVolume)
            preferCopy = !preferCopy;
    }
    const std::int32_t preferred = preferCopy ? kDropCopy : kDropMove;
    const std::int32_t other = preferCopy ? kDropMove : kDropCopy;
    return (possible & preferred) ? preferred : (possible & other) ? other : 0;
}

// Promised files written into `directory`, with the origins the item records.
void syncPromised(ModulePresetList& list, AM_Clipboard::Item item, const fs::path& directory, bool walk)
{
    std::vector<fs::path> files;
    for (const std::string& text : getClipboardItemPaths(item, directory.string())) {
        const fs::path path(text);
        boost::system::error_code error;
        if (walk && fs::is_directory(fs::symlink_status(path, error))) {
            fs::recursive_directory_iterator entry(path, error);
            for (const fs::recursive_directory_iterator end; !error && entry != end; entry.increment(error)) {
                if (fs::is_regular_file(entry->symlink_status(error)))
                    files.push_back(entry->path());
            }
        } else if (!walk || fs::is_regular_file(fs::symlink_status(path, error))) {
            files.push_back(path);
        }
    }
    std::vector<std::string> origins;
    for (const fs::path& file : files) {
        const boost::any* origin = item.findUserData(file.string());
        const std::string* text = origin ? boost::any_cast<std::string>(origin) : nullptr;
        origins.push_back(text ? *text : std::string());
    }
    list.syncDatabaseForPaths(files, origins);
}

// What a drop would do: the operation, the number of items it names, and
// whether its copy is a duplicate in place.
struct DropOffer {
    std::int32_t operation = 0;
    std::int32_t count = 0;
    bool duplicate = false;
};

// Dragged folders: one folder into the folder it stands in is duplicated;
// nothing is offered onto one of the folders, and none moves below itself.
DropOffer offerForFolders(const AM_Clipboard::DropContext& context, const AM_Clipboard::Item* folders,
                          const fs::path& directory)
{
    DropOffer offer;
    const std::vector<std::string>& paths = pathsOf(folders);
    std::int32_t choices = kDropCopy | kDropMove;
    offer.count = static_cast<std::int32_t>(paths.size());
    if (paths.size() == 1 &&
        AM_PresetTransfer::sameObject(withoutTrailingSeparator(paths[0]).parent_path(), directory)) {
        choices = kDropCopy;
        offer.count = 0;
        offer.duplicate = true;
    } else {
        for (const std::string& text : paths) {
            const fs::path folder = withoutTrailingSeparator(text);
            if (AM_PresetTransfer::sameObject(folder, directory)) {
                choices = 0;
                offer.count = 0;
                break;
            }
            if (AM_PresetTransfer::isSameOrBelow(directory, folder))
                choices &= ~kDropMove; // a folder cannot move below itself
        }
    }
    offer.operation = chooseOperation(choices, context, folders, directory);
    return offer;
}

// Dragged preset files (presets and the further list): a move counts the
// files not in this folder already, the toggle key makes it a copy, and a
// copy of files that all stand here is a duplicate. count is what the
// folders counted before (kept when neither is allowed).
DropOffer offerForPresets(const AM_Clipboard::DropContext& context, const AM_Clipboard::Item* presets,
                          const AM_Clipboard::Item* further, const fs::path& directory, std::int32_t count)
{
    const bool copyAllowed = (context.allowedOperations & kDropCopy) != 0;
    const bool moveAllowed = (context.allowedOperations & kDropMove) != 0;
    std::vector<std::string> paths = pathsOf(presets);
    const std::vector<std::string>& more = pathsOf(further);
    paths.insert(paths.end(), more.begin(), more.end());
    const auto total = static_cast<std::int32_t>(paths.size());
    std::int32_t inPlace = 0;
    for (const std::string& text : paths)
        inPlace += AM_PresetTransfer::sameObject(fs::path(text).parent_path(), directory);
    const bool toggle = (context.heldKeys & AM_Clipboard::kDropToggleKey) != 0;
    std::int32_t choices = 0;
    DropOffer offer;
    offer.count = count;
    if (moveAllowed && (!copyAllowed || !toggle)) {
        choices = total - inPlace > 0 ? (kDropMove | kDropCopy) : 0;
        offer.count = total - inPlace > 0 ? total - inPlace : total;
    } else if (copyAllowed) {
        choices = kDropCopy;
        offer.count = total;
        offer.duplicate = total > 0 && inPlace == total;
    }
    offer.operation = chooseOperation(choices, context, further ? further : presets, directory);
    return offer;
}

std::string dropLabel(std::int32_t operation, bool duplicate)
{
    switch (operation) {
    case kDropUnpack: return "Unpack In %1";
    case kDropMove: return "Move To %1";
    case kDropCopy: return duplicate ? "Duplicate" : "Copy To %1";
    default: return "Not Allowed";
    }
}

} // namespace

DropAction PresetFileFolder::getDropActions(const AM_Clipboard::DropContext& context)
{
    DropAction answer{0, "Not Allowed", {}, 0};
    context.operation = 0;
    try {
        ModulePresetList* list = getModulePresetList();
        const std::optional<std::int32_t> ownType = list ? ownPresetType(*list) : std::nullopt;
        if (!ownType)
            return answer;
        const bool copyAllowed = (context.allowedOperations & kDropCopy) != 0;
        std::int32_t operation = 0;
        std::int32_t count = 0;
        bool duplicate = false;

        const AM_Clipboard::Item* archives = findItem(context, 2);
        const AM_Clipboard::Item* folders = findItem(context, 1);
        if (archives) {
            if (!archives->promised) {
                count = static_cast<std::int32_t>(pathsOf(archives).size());
                operation = (context.allowedOperations & kDropUnpack) ? kDropUnpack : 0;
            }
        } else if (folders && folders->promised) {
            count = 1;
            operation = copyAllowed ? kDropCopy : 0;
        } else if (folders) {
            const DropOffer offer = offerForFolders(context, folders, directory);
            operation = offer.operation;
            count = offer.count;
            duplicate = offer.duplicate;
        }

        const AM_Clipboard::Item* presets = findItem(context, *ownType);
        const AM_Clipboard::Item* further = *ownType == 3 ? findItem(context, 4) : nullptr;
        if (presets && presets->promised) {
            count += 1;
            operation = copyAllowed ? kDropCopy : 0;
            duplicate = false;
        } else if (presets || further) {
            const DropOffer offer = offerForPresets(context, presets, further, directory, count);
            operation = offer.operation;
            count = offer.count;
            duplicate = offer.duplicate;
        }

        context.operation = operation;
        answer.action = operation;
        answer.extra = count;
        answer.label = dropLabel(operation, duplicate);
        if (answer.label.find("%1") != std::string::npos)
            answer.labelArgument = getClipboardName();
        return answer;
    } catch (const std::exception& exception) {
        logMessage("file folder '%s': drop not offered: %s", getName().c_str(), exception.what());
        context.operation = 0;
        return DropAction{0, "Not Allowed", {}, 0};
    }
}

bool PresetFileFolder::showDropError(const std::vector<std::string>& paths)
{
    ModulePresetList* list = getModulePresetList();
    if (!list)
        return false;
    for (const std::string& path : paths) {
        const std::int32_t code = AM_Parser::detectFileTypeOfFile(path, list->productName, list->moduleName).type;
        if (code == AM_Parser::kVerdictAccepted || code == AM_Parser::kVerdictSupportFile)
            continue;
        const char* text = code == AM_Parser::kVerdictOtherProduct  ? "Presets in drag are designed for a different product."
                           : code == AM_Parser::kVerdictOtherModule ? "Presets in drag are designed for a different module."
                           : code == AM_Parser::kVerdictUnreadable  ? "Files can't be accessed."
                                                                    : "Files of unknown format.";
        list->editor.showMessageBox(kDropErrorTitle, text, {"OK"}, kPresetMessageError);
        return false;
    }
    return true;
}

// Whether every file of the dragged folders belongs to this list (the first
// refusal shown); hidden entries and unreadable folders are passed over.
static bool checkDraggedFolders(ModulePresetList& list, const std::vector<std::string>& folders)
{
    for (const std::string& text : folders) {
        boost::system::error_code error;
        fs::recursive_directory_iterator entry(text, error);
        for (const fs::recursive_directory_iterator end; !error && entry != end; entry.increment(error)) {
            if (entry->path().filename().string().rfind('.', 0) == 0) {
                entry.disable_recursion_pending();
                continue;
            }
            boost::system::error_code statusError;
            if (!fs::is_regular_file(entry->symlink_status(statusError)))
                continue;
            const std::int32_t code =
                AM_Parser::detectFileTypeOfFile(entry->path(), list.productName, list.moduleName).type;
            if (code == AM_Parser::kVerdictAccepted || code == AM_Parser::kVerdictSupportFile)
                continue;
            const char* message = code == AM_Parser::kVerdictOtherProduct
                                      ? "Folder contains presets designed for a different product."
                                  : code == AM_Parser::kVerdictOtherModule
                                      ? "Folder contains presets designed for a different module."
                                  : code == AM_Parser::kVerdictUnreadable ? "Folder files can't be accessed."
                                                                          : "Folder contains files of unknown format.";
            list.editor.showMessageBox(kDropErrorTitle, message, {"OK"}, kPresetMessageError);
            return false;
        }
    }
    return true;
}

// Imports each dropped archive into target, the top-level items it made
// collected; false when one holds presets of another product or module
// (the rest are not imported then).
static bool importArchives(ModulePresetList& list, const std::vector<std::string>& archives, const fs::path& target,
                           std::vector<std::string>& collected)
{
    std::size_t failures = 0;
    for (const std::string& archive : archives) {
        const AM_PresetTransfer::ImportResult imported =
            AM_PresetTransfer::importArchive(archive, target, list.productName, list.moduleName);
        using Outcome = AM_PresetTransfer::ImportResult::Outcome;
        failures += imported.failures;
        switch (imported.outcome) {
        case Outcome::otherProduct:
            list.editor.showMessageBox(
                kImportErrorTitle, "Presets inside of the ZIP archive are designed for a different product.",
                {"OK"}, kPresetMessageError);
            return false;
        case Outcome::otherModule:
            list.editor.showMessageBox(
                kImportErrorTitle, "Presets inside of the ZIP archive are designed for a different module.",
                {"OK"}, kPresetMessageError);
            return false;
        case Outcome::nothingToInstall:
            list.editor.showMessageBox(kImportErrorTitle, "Nothing to install.", {"OK"}, kPresetMessageError);
            break;
        case Outcome::unreadable:
            ++failures;
            break;
        case Outcome::imported:
            break;
        }
        for (const fs::path& created : imported.created)
            collected.push_back(created.string());
    }
    if (failures > 0)
        list.editor.showMessageBox(kImportErrorTitle,
                                    "Some files could not be imported (" + std::to_string(failures) + ").",
                                    {"OK"}, kPresetMessageError);
    return true;
}

// The drop's operation on the collected paths.
static bool transferDropped(ModulePresetList& list, PresetFileFolder& folder, std::int32_t operation,
                            const std::vector<std::string>& collected)
{
    switch (operation) {
    case kDropMove:
        return list.movePaths(collected, folder);
    case kDropCopy: {
        std::vector<std::string> resulting;
        const bool done = list.copyPaths(collected, folder, resulting);
        list.userData[AM_Clipboard::kResultingPathsKey] = resulting;
        return done;
    }
    case kDropUnpack:
        return registerPresetFilesUnder(list.database.get(), collected);
    default:
        return false;
    }
}

bool PresetFileFolder::drop(const AM_Clipboard::DropContext& context)
{
    try {
        ModulePresetList* list = getModulePresetList();
        const std::optional<std::int32_t> ownType = list ? ownPresetType(*list) : std::nullopt;
        if (!ownType)
            return false;
        // Nothing chosen (or a hover that allowed nothing): nothing is done,
        // not even an archive unpacked.
        if (context.operation != kDropMove && context.operation != kDropCopy && context.operation != kDropUnpack)
            return false;
        const fs::path target = directory;
        std::vector<std::string> collected;
        bool presetDrop = false;

        const AM_Clipboard::Item* archives = findItem(context, 2);
        const AM_Clipboard::Item* folders = findItem(context, 1);
        if (archives && archives->promised)
            return false;
        if (archives) {
            if (!ensureDirectory())
                return false;
            if (!importArchives(*list, pathsOf(archives), target, collected))
                return false;
        } else if (folders && folders->promised) {
            syncPromised(*list, *folders, target, true);
            // Nothing collected: the folders are refreshed below.
        } else if (folders) {
            if (!checkDraggedFolders(*list, pathsOf(folders)))
                return false;
            for (const std::string& text : pathsOf(folders))
                collected.push_back(withoutTrailingSeparator(text).string());
        } else {
            presetDrop = true;
            const AM_Clipboard::Item* presets = findItem(context, *ownType);
            const AM_Clipboard::Item* further = *ownType == 3 ? findItem(context, 4) : nullptr;
            if (presets && presets->promised) {
                syncPromised(*list, *presets, target, false);
                return false;
            }
            if (presets && !context.initiator && !showDropError(pathsOf(presets)))
                return false;
            if (further && !showDropError(pathsOf(further)))
                return false;
            collected = pathsOf(presets);
            const std::vector<std::string>& more = pathsOf(further);
            collected.insert(collected.end(), more.begin(), more.end());
        }

        const bool done = !collected.empty() && transferDropped(*list, *this, context.operation, collected);
        if (presetDrop)
            return done;
        list->refreshAfterFolderDrop(); // this folder may be gone from here on
        return done;
    } catch (const std::exception& exception) {
        logMessage("file folder drop failed: %s", exception.what());
        return false;
    }
}

void PresetFileFolder::createClipboardItem(std::vector<AM_Clipboard::Item>& items, AM_Clipboard::Promiser* promiser,
                                           std::int32_t mode)
{
    if (mode == 0 || mode == 1) {
        AM_Clipboard::Item item;
        item.type = 1;
        item.kind = 1;
        item.payload = std::vector<std::string>{directory.string()};
        items.push_back(std::move(item));
    } else if (mode == 2) {
        const std::optional<std::string> safeName = makeClipboardName(getClipboardName());
        if (!safeName) {
            logMessage("folder '%s' cannot leave the browser under its name", getClipboardName().c_str());
            return;
        }
        AM_Clipboard::Item item;
        item.type = 1;
        item.kind = 2;
        item.promised = true;
        item.payload = promiser;
        item.setUserData(AM_Clipboard::kDropNameKey, *safeName + ".zip");
        items.push_back(std::move(item));
    }
}

void PresetFileFolder::copyContentsTo(AM_Clipboard::Item&, const std::string& targetDirectory)
{
    const AM_PresetTransfer::PackResult packed = AM_PresetTransfer::packDirectory(directory, targetDirectory);
    if (packed.failures == 0)
        return;
    if (ModulePresetList* list = getModulePresetList())
        list->editor.showMessageBox("Export Error",
                                    "Some files could not be packed (" + std::to_string(packed.failures) + ").",
                                    {"OK"}, kPresetMessageError);
}
