// ModulePresetList: the commands of the browser's menus on presets and
// folders: marks, rename, copies into the user's folder, trash, NKS
// conversion, folder creation, consolidation and rescans, and the
// reconciliation after a drag moved files away.
//
// Every command checks what the user typed before a path is built from it,
// changes the disk and the database together (or reports why not and
// changes nothing), writes files through a temporary file and a rename, and
// reports its failures in one message box. Nothing here throws.

#include "presets/ModulePresetList.h"

#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_FileNames.h"
#include "platform/AM_FileUtilities.h"
#include "presets/AM_LibraryChange.h"
#include "presets/AM_MetaBlockWriter.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_PresetFileWriter.h"
#include "presets/PresetFileFolder.h"
#include "presets/PresetFolder.h"
#include "presets/PresetLibraryDrops.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <exception>
#include <set>

namespace fs = boost::filesystem;

namespace {

constexpr char kRenamePresetTitle[] = "Rename Preset Error";
constexpr char kCreateFolderTitle[] = "Create Folder Error";
constexpr char kCopyTitle[] = "Copy Presets Error";
constexpr char kTrashTitle[] = "Trash Presets Error";
constexpr char kConversionTitle[] = "Preset Conversion";
constexpr char kConsolidateTitle[] = "Consolidate Library";
// 32 shifted left by 20 bits is 33,554,432. Copying and consolidating both hand this limit to
// readWholeFile, so a change affects both.
constexpr std::size_t kPresetReadLimit = 32u << 20;
constexpr char kNksFolderName[] = "NKS";
constexpr char kPresetExtension[] = ".z2o";

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// symlink_status looks at the link itself, so a link whose target is gone still counts as existing
// and its name as taken. The error code overload keeps a failed lookup from throwing.
bool existsAsAnything(const fs::path& path)
{
    boost::system::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Whether `path` lies in `folder` or below it (whole components, no link resolved).
bool liesInside(const fs::path& path, const fs::path& folder)
{
    // Both paths are normalized as text, then compared component by component. With the folder
    // /u/Presets, /u/Presets/../x becomes /u/x and is refused, /u/Presets2/x fails where a plain
    // prefix test would have accepted it, and /u/Presets itself counts as inside.
    const fs::path a = path.lexically_normal();
    const fs::path b = folder.lexically_normal();
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        // A folder written as /u/Presets/ can end in a "." component that /u/Presets/a has no
        // match for. Without this break the loop would compare "." with "a" and return false for a
        // path that lies inside.
        if (*bi == "." && std::next(bi) == b.end())
            break; // a trailing separator
        if (ai == a.end() || *ai != *bi)
            return false;
    }
    return true;
}

// Holds values instead of pointers to list items, so that a command can rebuild the list or change
// the selection without its input going stale. A presetID above 0 is taken as the row's id;
// otherwise the row is looked up by path.
struct ItemCopy {
    std::string path;
    std::string name;
    std::string format;
    std::string directory;
    std::int64_t presetID = 0;
};

// Null items and items without an entry are left out, so the result can be shorter than the input
// or empty. Order and duplicates are kept.
std::vector<ItemCopy> copiesOf(const std::vector<const PresetListItem*>& items)
{
    std::vector<ItemCopy> copies;
    for (const PresetListItem* item : items) {
        if (item == nullptr || !item->entry)
            continue;
        copies.push_back({makePresetItemPath(*item), item->entry->name, item->entry->format, item->entry->directory,
                          item->entry->presetID});
    }
    return copies;
}

} // namespace

// Returns the trimmed name, or nullopt when it can't serve as one path component. Blanks inside
// stay: "  My Bass " gives "My Bass". A leading dot is refused, and so is a slash, which would
// reach into another folder. Text made of blanks alone ends up empty and is refused too.
std::optional<std::string> ModulePresetList::checkTypedName(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && isBlank(static_cast<unsigned char>(text[last - 1])))
        --last;
    std::string name = text.substr(first, last - first);
    if (name.empty() || name == "." || name == ".." || name.front() == '.')
        return std::nullopt;
    for (const char c : name) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass as less than
        // 0x20, so accented names would be refused as control characters. The cast makes it 195.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || byte < 0x20 || byte == 0x7F)
            return std::nullopt;
    }
    if (!isValidFileName(name.data(), name.size()) || !isSafePathComponent(name))
        return std::nullopt;
    return name;
}

// Only a list whose longName is "Presets" is restricted; others pass unchecked. For that list one
// null item, one item without an entry or one directory outside listFolder() is enough for false.
bool ModulePresetList::allItemsInUserFolder(const std::vector<const PresetListItem*>& items) const
{
    if (longName != "Presets")
        return true;
    const std::optional<fs::path> userFolder = listFolder();
    if (!userFolder)
        return false;
    for (const PresetListItem* item : items) {
        if (item == nullptr || !item->entry || !liesInside(fs::path(item->entry->directory), *userFolder))
            return false;
    }
    return true;
}

// The file is renamed first and its row second, so a refused row can be undone by renaming the
// file back. Remembered paths and views follow after that. An unchanged name returns true without
// touching anything; an item without an entry returns false without a message.
bool ModulePresetList::renamePreset(const PresetListItem& item, const std::string& newName)
{
    const auto fail = [this](const std::string& reason) {
        editor.showMessageBox(kRenamePresetTitle, "Renaming preset failed\n" + reason, {"OK"}, kPresetMessageError);
        return false;
    };
    if (!item.entry)
        return false;
    const ItemCopy old = copiesOf({&item}).front();
    const std::optional<std::string> checked = checkTypedName(newName);
    if (!checked || !isUsablePresetName(*checked))
        return fail("The name '" + newName + "' can't be used.");
    const std::string& name = *checked;
    if (name == old.name)
        return true;
    if (database && !isReady())
        return fail("The preset library is being scanned; try again when the scan is done.");
    const fs::path from(old.path);
    // The format is appended as it is and has to bring its own dot: "Pad" with ".z2o" becomes
    // "Pad.z2o". The directory stays the same, so the file is not moved between file systems.
    const fs::path to = fs::path(old.directory) / (name + old.format);
    boost::system::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(from, error)))
        return fail("'" + old.path + "' is not there any more.");
    // A POSIX rename replaces an existing file without an error, so a taken name has to be refused
    // before the call.
    if (existsAsAnything(to))
        return fail("'" + name + "' exists already.");
    fs::rename(from, to, error);
    if (error)
        return fail(error.message());
    if (database) {
        AM_Presets::Database::Impl& rows = implOf(*database);
        // Stays empty when the item has no id and the path has no row. The file is then renamed
        // without a database change, and that counts as success.
        std::optional<std::int64_t> id;
        if (old.presetID > 0)
            id = old.presetID;
        else
            id = rows.getPresetIDForPath(from);
        if (id && !rows.renamePresets(*id, name)) {
            boost::system::error_code back;
            fs::rename(to, from, back);
            if (back)
                logMessage("preset list: could not move '%s' back to '%s': %s", to.c_str(), from.c_str(),
                           back.message().c_str());
            return fail("The preset library could not be updated.");
        }
    }
    if (currentPresetPath == old.path) {
        currentPresetPath = to.string();
        currentPresetName = name;
    }
    for (std::string& selected : selectedPaths) {
        if (selected == old.path)
            selected = to.string();
    }
    refreshCurrentFolder(true);
    if (database) {
        // File and row are already renamed, so an exception from a listener is logged and the
        // rename still returns true.
        try {
            implOf(*database).broadcastListChanged();
        } catch (const std::exception& exception) {
            logMessage("preset list: a view of the database failed to follow the list: %s", exception.what());
        }
    }
    return true;
}

std::vector<std::string> ModulePresetList::copyPresetsToUserFolder(const std::vector<const PresetListItem*>& items)
{
    std::vector<std::string> made;
    const std::vector<ItemCopy> sources = copiesOf(items);
    if (sources.empty())
        return made;
    const std::optional<fs::path> folder = listFolder();
    if (!folder) {
        editor.showMessageBox(kCopyTitle, "Copying presets failed\nThe user folder could not be made.", {"OK"},
                              kPresetMessageError);
        return made;
    }
    std::vector<fs::path> files;
    std::vector<std::string> origins;
    std::string lastError;
    std::int32_t failed = 0;
    for (const ItemCopy& source : sources) {
        const std::string stem = source.name;
        const std::string extension = source.format;
        // For "Pad" and ".z2o" the wished name is "Pad.z2o", and the lambda turns the number 2
        // into "Pad 2.z2o". It captures stem and extension by reference, so it must not outlive
        // this iteration.
        const std::optional<fs::path> target = AM_STD::uniquePath(
            *folder, stem + extension,
            [&stem, &extension](std::int32_t number) { return stem + " " + std::to_string(number) + extension; }, 2);
        std::string contents;
        std::string error;
        if (!target) {
            error = "no free name was found";
        } else if (AM_PresetFileWriter::readWholeFile(source.path, kPresetReadLimit, contents, error)) {
            const AM_PresetFileWriter::Result written = AM_PresetFileWriter::writeFileSafely(*target, contents);
            if (written) {
                // files and origins grow together, so that files[i] is the copy of origins[i] in
                // syncDatabaseForPaths. The continue keeps a finished copy out of the failure
                // count below.
                files.push_back(*target);
                origins.push_back(source.path);
                made.push_back(target->string());
                continue;
            }
            error = written.error;
        }
        logMessage("preset list: '%s' was not copied: %s", source.path.c_str(), error.c_str());
        lastError = error;
        ++failed;
    }
    syncDatabaseForPaths(files, origins);
    refreshCurrentFolder(true);
    if (failed > 0)
        editor.showMessageBox(kCopyTitle,
                              "Copying presets failed\n" + std::to_string(failed) + " of " +
                                  std::to_string(sources.size()) + " presets were not copied: " + lastError,
                              {"OK"}, kPresetMessageError);
    if (!made.empty()) {
        selectedPaths = made;
        editor.broadcast(kPresetMessageSelectionChanged, 0, this);
        loadPresetFile(made.front());
    }
    return made;
}

// Works file by file: a file that can't be moved keeps its row and its place in the selection. The
// result counts the files that went to the trash, also those whose row could not be removed.
std::int32_t ModulePresetList::trashPresets(const std::vector<const PresetListItem*>& items)
{
    const std::vector<ItemCopy> sources = copiesOf(items);
    if (sources.empty())
        return 0;
    if (database && !isReady()) {
        editor.showMessageBox(kTrashTitle,
                              "Moving presets to trash failed\nThe preset library is being scanned; try again when "
                              "the scan is done.",
                              {"OK"}, kPresetMessageError);
        return 0;
    }
    std::int32_t trashed = 0;
    std::string lastError;
    std::int32_t failed = 0;
    for (const ItemCopy& source : sources) {
        const fs::path path(source.path);
        std::optional<std::int64_t> id;
        // The id is found before the file moves, so a lookup by path happens while file and row
        // still match. It is set only when there is a database, which is why the use of implOf
        // below needs no test of its own.
        if (database)
            id = source.presetID > 0 ? std::optional<std::int64_t>(source.presetID)
                                     : implOf(*database).getPresetIDForPath(path);
        std::string reason;
        if (!moveToTrash(path, reason)) {
            logMessage("preset list: '%s' was not moved to the trash: %s", source.path.c_str(), reason.c_str());
            lastError = reason;
            ++failed;
            continue;
        }
        ++trashed;
        if (id && !implOf(*database).removePresets(*id, false))
            logMessage("preset list: the row of '%s' stays until the next scan", source.path.c_str());
        selectedPaths.erase(std::remove(selectedPaths.begin(), selectedPaths.end(), source.path),
                            selectedPaths.end());
    }
    refreshCurrentFolder(true);
    if (trashed > 0) {
        editor.broadcast(kPresetMessageSelectionChanged, 0, this);
        if (database) {
            try {
                implOf(*database).broadcastListChanged();
            } catch (const std::exception& exception) {
                logMessage("preset list: a view of the database failed to follow the list: %s", exception.what());
            }
        }
    }
    if (failed > 0)
        editor.showMessageBox(kTrashTitle, "Moving presets to trash failed\n" + lastError, {"OK"},
                              kPresetMessageError);
    return trashed;
}

// The database is marked first, then the shown items get the same value so that the view agrees
// without a reload. A result of 0 also stands for a database that isn't ready.
std::int32_t ModulePresetList::setMarkOnItems(const std::vector<const PresetListItem*>& items, std::int32_t mark)
{
    if (!database || databaseState() != 6) {
        logMessage("preset list %s: mark %d not set: the preset library is not ready", longName.c_str(), mark);
        return 0;
    }
    std::vector<std::string> paths;
    for (const ItemCopy& source : copiesOf(items))
        paths.push_back(source.path);
    const std::int32_t found = setFavouriteMarkOnPaths(paths, mark);
    if (found > 0) {
        for (const std::string& path : paths) {
            if (const PresetListItem* shown = findItemByPath(path))
                shown->entry->tagID = mark;
        }
    }
    return found;
}

std::int32_t ModulePresetList::exportToNksFolder(const std::vector<const PresetListItem*>& items)
{
    if (items.empty())
        return 0;
    const std::optional<fs::path> presets = listFolder();
    if (!nksConverter || !presets) {
        editor.showMessageBox(kConversionTitle, "Presets can't be converted here.", {"OK"}, kPresetMessageError);
        return 0;
    }
    // The target becomes a sibling of the user's folder, not a child: /u/Presets leads to /u/NKS.
    const fs::path target = presets->parent_path() / kNksFolderName;
    boost::system::error_code error;
    // create_directories returns false without an error when the folder is already there, so its
    // result is ignored. The is_directory test catches a plain file of that name.
    fs::create_directories(target, error);
    if (error || !fs::is_directory(target, error)) {
        editor.showMessageBox(kConversionTitle, "The folder '" + target.string() + "' could not be made.", {"OK"},
                              kPresetMessageError);
        return 0;
    }
    std::int32_t converted = 0;
    std::vector<std::string> failures;
    for (const PresetListItem* item : items) {
        if (item == nullptr || !item->entry)
            continue;
        // The converter reports failure by throwing. The count goes up only after it returns, and
        // the catch lets the remaining items go on.
        try {
            nksConverter(*item, target);
            ++converted;
        } catch (const std::exception& exception) {
            logMessage("preset list: '%s' was not converted: %s", item->entry->name.c_str(), exception.what());
            failures.push_back(item->entry->name);
        }
    }
    std::string text = std::to_string(converted) + " presets converted into '" + target.string() + "'.";
    if (!failures.empty()) {
        text += "\nNot converted:";
        for (const std::string& name : failures)
            text += "\n" + name;
    }
    editor.showMessageBox(kConversionTitle, text, {"OK"}, failures.empty() ? 0 : kPresetMessageError);
    return converted;
}

// Brings database and tree in line with paths that were dragged away: mode 0 takes them as presets
// and removes rows, mode 1 takes them as folders and removes those, and other values do nothing. A
// path that still exists is skipped in both modes.
void ModulePresetList::handlePathsRemoved(const std::vector<std::string>& paths, std::int32_t mode)
{
    if (mode == 0) {
        if (!database || databaseState() != 6) {
            logMessage("preset list %s: moved presets stay in the database until the next scan", longName.c_str());
            return;
        }
        AM_Presets::Database::Impl& rows = implOf(*database);
        std::int32_t removed = 0;
        try {
            // One write scope spans the loop. A row that can't be removed throws, which leaves the
            // scope before commit(), and the catch below reports that the rows stay. Paths without
            // a row are passed over.
            AM_Sqlite::WriteScope scope(rows.connection, "handlePathsRemoved");
            for (const std::string& text : paths) {
                if (existsAsAnything(text))
                    continue;
                if (const std::optional<std::int64_t> id = rows.getPresetIDForPath(text)) {
                    if (!rows.removePresets(*id, false))
                        throw std::runtime_error("a row was not removed");
                    ++removed;
                }
            }
            scope.commit();
        } catch (const std::exception& exception) {
            logMessage("preset list %s: the rows of moved presets stay: %s", longName.c_str(), exception.what());
            return;
        }
        if (removed > 0) {
            refreshCurrentFolder(true);
            try {
                rows.broadcastListChanged();
            } catch (const std::exception& exception) {
                logMessage("preset list: a view of the database failed to follow the list: %s", exception.what());
            }
        }
        return;
    }
    if (mode == 1) {
        // trashFolder gets true for alreadyGone, so it skips the disk and follows up in rows and
        // tree. When a parent is listed before its child, the child is no longer found once the
        // parent is gone; the cast of a null pointer gives null and the path is skipped.
        for (const std::string& text : paths) {
            if (existsAsAnything(text))
                continue;
            // Looked up again for each path: trashFolder deletes folders.
            if (auto* folder = dynamic_cast<PresetFileFolder*>(rootFolder->findByDirectory(fs::path(text))))
                trashFolder(folder, true);
        }
    }
}

bool ModulePresetList::createFolder(PresetFileFolder* parent, const std::string& name)
{
    const auto fail = [this](const std::string& reason) {
        editor.showMessageBox(kCreateFolderTitle, "Creating folder failed\n" + reason, {"OK"}, kPresetMessageError);
        return false;
    };
    if (parent == nullptr || parent->getModulePresetList() != this)
        return false;
    const std::optional<std::string> checked = checkTypedName(name);
    if (!checked)
        return fail("The name '" + name + "' can't be used.");
    if (!parent->canCreateChild())
        return fail("'" + parent->getName() + "' can't hold new folders.");
    const fs::path directory = parent->getDirectory() / *checked;
    if (existsAsAnything(directory))
        return fail("'" + *checked + "' exists already.");
    boost::system::error_code error;
    // create_directory returns false without an error if the folder appeared since the check
    // above. Both signs are tested, and the fixed text stands in when there is no system message.
    if (!fs::create_directory(directory, error) || error)
        return fail(error ? error.message() : std::string("the folder was not made"));
    parent->setExpanded(true);
    refreshAfterFolderDrop(); // every folder may be new now: `parent` is not used again
    return true;
}

// Writes what the database knows back into the preset files, and only into files whose stored data
// differs. The result is the number rewritten; 0 also stands for a database that isn't ready.
std::int32_t ModulePresetList::consolidatePresets(const std::vector<PresetFolder*>& folders)
{
    if (!database || databaseState() != 6) {
        logMessage("preset list %s: nothing consolidated: the preset library is not ready", longName.c_str());
        return 0;
    }
    std::vector<std::string> roots;
    // File folders give their directory, other folders their preset paths one by one. A null
    // pointer fails the cast and then the second test, so it adds nothing.
    for (PresetFolder* folder : folders) {
        if (auto* fileFolder = dynamic_cast<PresetFileFolder*>(folder)) {
            roots.push_back(fileFolder->getDirectory().string());
        } else if (folder != nullptr) {
            for (const std::string& path : folder->getPresetPaths())
                roots.push_back(path);
        }
    }
    AM_Presets::Database::Impl& rows = implOf(*database);
    std::vector<AM_LibraryChange::MetaEdit> edits;
    std::set<std::string> seen;
    for (const fs::path& file : AM_LibraryDrop::collectFiles(roots, true)) {
        // The extension is tested first, so only preset files enter seen. insert() gives false in
        // second for a path already there, as when a folder and its subfolder are both selected,
        // and the file is handled once.
        if (file.extension() != kPresetExtension || !seen.insert(file.string()).second)
            continue;
        const std::optional<std::int64_t> id = rows.getPresetIDForPath(file);
        if (!id)
            continue;
        std::string contents;
        std::string error;
        if (!AM_PresetFileWriter::readWholeFile(file, kPresetReadLimit, contents, error)) {
            logMessage("preset list: '%s' was not read: %s", file.c_str(), error.c_str());
            continue;
        }
        const AM_PresetMeta inFile = AM_MetaBlockWriter::readPresetMeta(contents);
        AM_LibraryChange::MetaEdit edit;
        edit.file = file;
        edit.presetID = *id;
        edit.author = rows.getPresetColumn(kPresetMetaAuthor, *id);
        edit.bank = rows.getPresetColumn(kPresetMetaBank, *id);
        edit.description = rows.getPresetColumn(kPresetMetaDescription, *id);
        edit.usage = rows.getPresetColumn(kPresetMetaUsage, *id);
        edit.tags = true;
        AM_PresetMeta wanted;
        wanted.author = *edit.author;
        wanted.bank = *edit.bank;
        wanted.description = *edit.description;
        wanted.usage = *edit.usage;
        if (const std::unique_ptr<AM_Presets::MetaData> data = rows.getPresetMetaData(*id))
            AM_LibraryChange::fillTagTexts(rows.tags, *data, wanted);
        // Both sides go through the same builder, so they differ only in content and not in how
        // the block in the file happened to be laid out. Files that agree are not rewritten.
        if (AM_MetaBlockWriter::buildMetaBlock(wanted) != AM_MetaBlockWriter::buildMetaBlock(inFile))
            edits.push_back(std::move(edit));
    }
    const std::vector<std::string> unwritten = AM_LibraryChange::rewriteMetaBlocks(*this, edits);
    AM_LibraryChange::reportUnwrittenFiles(*this, unwritten);
    // The sizes are unsigned, so min() keeps the difference from wrapping: 5 edits with 2
    // unwritten files give 3, and more unwritten files than edits would give 0.
    const auto rewritten = static_cast<std::int32_t>(edits.size() - std::min(edits.size(), unwritten.size()));
    logMessage("preset list %s: %s: %d presets rewritten", longName.c_str(), kConsolidateTitle, rewritten);
    return rewritten;
}

void ModulePresetList::rescanPresets()
{
    // With a database this asks for a scan and returns; the tree isn't rebuilt here. Without one
    // the folders are built again at once and "Local" becomes the selection.
    pendingRescan = false;
    if (database) {
        if (!implOf(*database).rescan(false, false, AM_Presets::Database::ScanType::full))
            logMessage("preset list %s: no rescan was started (one runs, or the library is not ready)",
                       longName.c_str());
        return;
    }
    buildLocalFolders(true);
    if (PresetFileFolder* local = getLocalFolder())
        setSelectedFolder(local, false);
}
