// ModulePresetList: copies and moves of files and folders into file folders,
// the database brought up to date with them, and the refresh after a drop.
//
// Files first, rows second: every file and folder is copied or renamed
// before the database is touched, and the rows then change in one
// transaction. A failed transaction leaves rows that name the old places,
// which the next scan repairs; it never loses a file.

#include "presets/ModulePresetList.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetDatabasePaths.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_PresetTransfer.h"
#include "presets/AM_Sqlite.h"
#include "presets/PresetFileFolder.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstring>

namespace fs = boost::filesystem;
using AM_PresetTransfer::isSameOrBelow;
using AM_PresetTransfer::sameObject;

namespace {

// These labels are both the button texts and the answers placeInto compares with, so what is shown
// and what is tested stay the same string.
const std::string kKeepBoth = "Keep Both";
const std::string kSkip = "Skip";
const std::string kStop = "Stop";

// Links are not followed, so a dangling symbolic link counts as a taken name. A path that can't be
// examined for another reason, such as missing permission, reports an error type other than
// file_not_found and counts as taken too.
bool existsAsAnything(const fs::path& path)
{
    boost::system::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_not_found;
}

// A symbolic link to a folder is not a folder here: the transfers treat it as a single file, and
// the checks against putting a folder into itself pass it by.
bool isFolder(const fs::path& path)
{
    boost::system::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

// A free name beside the taken one: "Bass 2" for a folder, "Kick 2.z2o" for a file.
std::optional<fs::path> freeName(const fs::path& directory, const fs::path& name, bool folder)
{
    // A folder's name is used whole, because a dot in it starts no extension: "Vol.1" becomes
    // "Vol.1 2", while the split below would make it "Vol 2.1".
    if (folder) {
        const std::string base = name.string();
        return AM_STD::uniquePath(directory, base, [base](std::int32_t n) { return base + " " + std::to_string(n); },
                                  2);
    }
    const std::string stem = name.stem().string();
    const std::string extension = name.extension().string();
    return AM_STD::uniquePath(directory, name.string(),
                              [stem, extension](std::int32_t n) { return stem + " " + std::to_string(n) + extension; },
                              2);
}

// Skip drops one item and Stop ends the loop over the remaining ones. Items transferred before a
// Stop stay where they went, and their rows are still updated.
enum class Placement { Place, Skip, Stop };

// The rows of one transfer: presets that keep their id under a new place,
// folders whose rows move, files that need a row.
struct RowChanges {
    // databasePath is the folder as the database writes it and name is the file's stem without
    // extension. updateMovedRows writes them to the path and name columns of the row with this id.
    struct Moved {
        std::int64_t presetID;
        std::string databasePath;
        std::string name;
    };
    std::vector<Moved> presets;
    std::vector<std::pair<std::string, std::string>> folders; // old, new database path
};

} // namespace

// Where `source` goes in `directory`: its own name, a free name for a
// duplicate or when the user keeps both, nothing when skipped or stopped.
static Placement placeInto(AM_PresetListEditor& editor, const fs::path& source, const fs::path& directory,
                           fs::path& destination)
{
    const bool folder = isFolder(source);
    destination = directory / source.filename();
    // When the source already lies in the directory, the name taken is its own, so the user is not
    // asked and a free name is sought at once. Only copyPaths gets this far with such a source, as
    // movePaths passes over it earlier.
    const bool duplicate = sameObject(source.parent_path(), directory);
    if (!duplicate && !existsAsAnything(destination))
        return Placement::Place;
    // From here on destination names something that exists. It is replaced only on the way to
    // Place, so callers must not use it after Skip or Stop.
    if (!duplicate) {
        const std::string question = std::string(folder ? "Folder" : "Preset") + " " + source.filename().string() +
                                     " already exists at " + directory.string() + ".";
        const std::string answer =
            editor.showMessageBox(question, "What to do?", {kKeepBoth, kSkip, kStop}, kPresetMessageQuestion);
        if (answer == kSkip)
            return Placement::Skip;
        if (answer != kKeepBoth)
            return Placement::Stop; // Stop, or a dialog closed without a choice
    }
    const std::optional<fs::path> free = freeName(directory, source.filename(), folder);
    // Handled like an item the user skipped: the log tells of it, and the caller goes on with the
    // next path.
    if (!free) {
        logMessage("preset list: no free name for '%s' in '%s'", source.c_str(), directory.c_str());
        return Placement::Skip;
    }
    destination = *free;
    return Placement::Place;
}

// Copies each path in turn, then enters the copied files into the database in one go.
// resultingPaths is appended to, not cleared, and gets one entry per copied item, not one per file
// inside a folder. Items the user skips do not turn the result false; failures, a refused folder
// or a Stop do.
bool ModulePresetList::copyPaths(const std::vector<std::string>& paths, PresetFileFolder& target,
                                 std::vector<std::string>& resultingPaths)
{
    const fs::path directory = target.getDirectory();
    if (!target.ensureDirectory())
        return false;
    std::size_t failures = 0;
    bool refused = false;
    bool stopped = false;
    std::vector<fs::path> files;
    // Runs parallel to files: origins[i] is the source of files[i], from which
    // syncDatabaseForPaths takes the tags of the copy. The two must grow together.
    std::vector<std::string> origins;
    for (const std::string& text : paths) {
        const fs::path source(text);
        if (!existsAsAnything(source)) {
            logMessage("preset list: '%s' not copied: it does not exist", source.c_str());
            ++failures;
            continue;
        }
        // Tested before placeInto, so that no question is asked about a copy that is refused
        // anyway. Dropping /Lib/Bass on /Lib/Bass/Old would have the copy run into its own output.
        if (isFolder(source) && isSameOrBelow(directory, source)) {
            logMessage("preset list: '%s' not copied into itself ('%s')", source.c_str(), directory.c_str());
            refused = true;
            continue;
        }
        fs::path destination;
        const Placement placement = placeInto(editor, source, directory, destination);
        if (placement == Placement::Stop) {
            stopped = true;
            // Leaves only the loop and not the method, so that files copied up to now still get
            // their rows below.
            break;
        }
        if (placement == Placement::Skip)
            continue;
        const AM_PresetTransfer::CopyResult copied = AM_PresetTransfer::copyTree(source, destination);
        // A folder can be copied in part. Its failures are counted, while the files that did
        // arrive are still listed and get rows.
        failures += copied.failures;
        if (copied.created)
            resultingPaths.push_back(destination.string());
        for (std::size_t index = 0; index < copied.files.size(); ++index) {
            files.push_back(copied.files[index]);
            origins.push_back(copied.sources[index].string());
        }
    }
    syncDatabaseForPaths(files, origins);
    if (refused)
        editor.showMessageBox("Copy Error", "A folder can't be copied into itself.", {"OK"}, kPresetMessageError);
    if (failures > 0)
        editor.showMessageBox("Copy Error", std::to_string(failures) + " items could not be copied.", {"OK"},
                              kPresetMessageError);
    return failures == 0 && !refused && !stopped;
}

// What the rows say of a source before its move: a file's preset id, a
// folder's database path (none without rows or when they do not know it).
struct RowsBefore {
    std::optional<std::int64_t> presetID;
    std::string folderPath;
};

static RowsBefore rowsBefore(AM_Presets::Database::Impl* rows, const fs::path& source, bool folder)
{
    RowsBefore before;
    // An exception here does not hold up the move. The result stays empty, so a file is later
    // entered as one without a row, and a folder's rows are left alone.
    try {
        if (rows && !folder)
            before.presetID = rows->getPresetIDForPath(source);
        if (rows && folder)
            before.folderPath = AM_Presets::splitPresetPath(rows->searchPaths, source);
    } catch (const std::exception& exception) {
        logMessage("preset list: the database does not know '%s': %s", source.c_str(), exception.what());
    }
    return before;
}

// Moves source to destination (a complete copy, then the source removed,
// across file systems); false, the failures counted, when nothing moved.
static bool moveOnDisk(const fs::path& source, const fs::path& destination, std::size_t& failures)
{
    // The result is an errno value, with 0 for success. EXDEV means that a rename can't cross file
    // systems, and it is the one error answered with a copy.
    int error = AM_PresetTransfer::renameNoReplace(source, destination);
    if (error == EXDEV) {
        // Another file system: a complete copy first, then the source goes.
        const AM_PresetTransfer::CopyResult copied = AM_PresetTransfer::copyTree(source, destination);
        // An incomplete copy is taken back and the source kept, so the item is not left half
        // moved. The created check matters: without it, removeTree could delete something at the
        // destination that this copy did not make.
        if (copied.failures > 0) {
            failures += copied.failures;
            if (copied.created)
                AM_PresetTransfer::removeTree(destination);
            return false;
        }
        // The copy is complete at this point, so the move counts as done even if the source can't
        // be removed: the method returns true and the rows follow the copy. EIO only marks the
        // case for the log.
        error = AM_PresetTransfer::removeTree(source) ? 0 : EIO;
        if (error != 0)
            logMessage("preset list: '%s' was copied to '%s' but stays too", source.c_str(), destination.c_str());
    } else if (error != 0) {
        logMessage("preset list: '%s' not moved to '%s': %s", source.c_str(), destination.c_str(),
                   std::strerror(error));
        ++failures;
        return false;
    }
    return true;
}

// The moved presets' and folders' rows take their new places in one transaction.
static void updateMovedRows(AM_Presets::Database::Impl& rows, const RowChanges& changes)
{
    try {
        // Immediate mode takes SQLite's write lock at the start, so a database locked by another
        // writer fails here, before a row has changed.
        AM_Sqlite::Transaction transaction(rows.connection, AM_Sqlite::Transaction::Mode::immediate);
        for (const RowChanges::Moved& moved : changes.presets) {
            // Both columns are set because a move can also rename: a "Kick" that met its namesake
            // arrives as "Kick 2". The id finds the row whatever its old path was.
            AM_Sqlite::Statement update(rows.connection, "UPDATE main.presets SET path=?, name=? WHERE presetID=?;");
            update.bindText(1, moved.databasePath);
            update.bindText(2, moved.name);
            update.bindInt64(3, moved.presetID);
            update.stepDone();
        }
        for (const auto& [from, to] : changes.folders) {
            // Moves the folder's own rows and those of its subfolders. From "A/Bass" to "B/Bass",
            // the row "A/Bass/Deep" keeps its tail from character 7, "/Deep", and becomes
            // "B/Bass/Deep". "A/Bass 2" is left alone, since its seventh character is a space and
            // not a slash. Comparing with substr rather than LIKE keeps % and _ in folder names
            // literal.
            AM_Sqlite::Statement update(rows.connection,
                                        "UPDATE main.presets SET path = ?2 || substr(path, length(?1) + 1) "
                                        "WHERE path = ?1 OR substr(path, 1, length(?1) + 1) = ?1 || '/';");
            update.bindText(1, from);
            update.bindText(2, to);
            update.stepDone();
        }
        transaction.commit();
        rows.incrementChangeCounter();
    } catch (const std::exception& exception) {
        logMessage("preset list: the moved presets' rows were not updated: %s", exception.what());
    }
}

// The current preset, or a folder holding it, moved: the list's current
// path and the instrument's name texts follow it, as after its load.
void ModulePresetList::followMove(const fs::path& from, const fs::path& to)
{
    // The rest is joined to the new place without a separator, so it has to bring its own: with
    // /P/Bass moved to /P/Old/Bass, /P/Bass/Kick.z2o keeps "/Kick.z2o". A path outside the moved
    // item, or an empty one, comes back unchanged.
    const auto moved = [&](const std::string& path) {
        const std::optional<std::string> rest = path.empty() ? std::nullopt : AM_Presets::pathBelow(from, path);
        return rest ? to.string() + *rest : path;
    };
    // The selection is adjusted before the early return below, because selected items can move
    // while the current preset stays where it is.
    for (std::string& selected : selectedPaths)
        selected = moved(selected);
    const std::string now = moved(currentPresetPath);
    if (now == currentPresetPath)
        return;
    const fs::path file(now);
    currentPresetPath = now;
    currentPresetName = file.stem().string();
    currentPresetFolder = file.parent_path().string();
    if (listKind == kPresetListAllFormats || listKind == kPresetListAllFormatsAlt) {
        writeCoreText(AM_PresetCoreText::PFile, file.filename().string());
        writeCoreText(AM_PresetCoreText::PFold, currentPresetFolder);
    }
}

// Moves item by item on disk and collects the row changes on the way, which are applied once the
// loop has ended. Each preset with a row keeps its id.
bool ModulePresetList::movePaths(const std::vector<std::string>& paths, PresetFileFolder& target)
{
    const fs::path directory = target.getDirectory();
    if (!target.ensureDirectory())
        return false;
    // Null without a ready database. The files are moved all the same, and the listing is then
    // refreshed directly instead of through the database's broadcasts.
    AM_Presets::Database::Impl* rows = database && isReady() ? &implOf(*database) : nullptr;
    std::size_t failures = 0;
    bool refused = false;
    bool stopped = false;
    RowChanges changes;
    std::vector<fs::path> unknownFiles; // moved files the database has no row for
    for (const std::string& text : paths) {
        const fs::path source(text);
        if (!existsAsAnything(source)) {
            logMessage("preset list: '%s' not moved: it does not exist", source.c_str());
            ++failures;
            continue;
        }
        const bool folder = isFolder(source);
        // Neither a failure nor a question, and the result can still be true. copyPaths makes a
        // numbered duplicate in the same case.
        if (sameObject(source.parent_path(), directory))
            continue; // already there
        if (folder && isSameOrBelow(directory, source)) {
            logMessage("preset list: '%s' not moved into itself ('%s')", source.c_str(), directory.c_str());
            refused = true;
            continue;
        }
        fs::path destination;
        const Placement placement = placeInto(editor, source, directory, destination);
        if (placement == Placement::Stop) {
            stopped = true;
            break;
        }
        if (placement == Placement::Skip)
            continue;

        const RowsBefore before = rowsBefore(rows, source, folder);

        if (!moveOnDisk(source, destination, failures))
            continue;
        // Done after each move and not once at the end, so that a later move in the same call
        // works on paths that are already up to date. It does not depend on the database.
        followMove(source, destination);

        if (!rows)
            continue;
        if (folder) {
            const std::string newFolderPath = AM_Presets::splitPresetPath(rows->searchPaths, destination);
            // Both paths must be known. With an empty old path, the update's condition would match
            // each row whose path is empty or starts with a slash.
            if (!before.folderPath.empty() && !newFolderPath.empty())
                changes.folders.emplace_back(before.folderPath, newFolderPath);
        } else if (before.presetID) {
            // The path comes from the directory, as the path column holds the folder alone. The
            // name comes from the destination, which may carry a number that the source lacked.
            const std::string newPath = AM_Presets::splitPresetPath(rows->searchPaths, directory);
            if (!newPath.empty())
                changes.presets.push_back({*before.presetID, newPath, destination.stem().string()});
        } else {
            unknownFiles.push_back(destination);
        }
    }

    // This transaction has ended before syncDatabaseForPaths opens its own; SQLite does not nest
    // them on one connection.
    if (rows && (!changes.presets.empty() || !changes.folders.empty()))
        updateMovedRows(*rows, changes);
    // The origins are empty strings, one per file, which turns off the copying of tags: a moved
    // file leaves no original with a row to take them from.
    if (!unknownFiles.empty())
        syncDatabaseForPaths(unknownFiles, std::vector<std::string>(unknownFiles.size()));
    if (rows) {
        rows->broadcastContentChanged();
        rows->broadcastListChanged();
    } else {
        refreshCurrentFolder(true);
    }
    if (refused)
        editor.showMessageBox("Move Error", "A folder can't be moved into itself.", {"OK"}, kPresetMessageError);
    if (failures > 0)
        editor.showMessageBox("Move Error", std::to_string(failures) + " items could not be moved.", {"OK"},
                              kPresetMessageError);
    return failures == 0 && !refused && !stopped;
}

// Counts folders that the tree knows and files whose folder it knows. Unlike the transfers, this
// follows symbolic links, so a link to a folder is looked up as a folder. With an empty filter no
// file is counted.
std::int32_t ModulePresetList::countAcceptedPaths(const std::vector<std::string>& paths,
                                                  const std::function<bool(const fs::path&)>& filter)
{
    std::int32_t count = 0;
    for (const std::string& text : paths) {
        const fs::path path(text);
        boost::system::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (fs::is_directory(status)) {
            count += rootFolder->findByDirectory(path) != nullptr;
        } else if (fs::is_regular_file(status) && filter && filter(path)) {
            count += rootFolder->findByDirectory(path.parent_path()) != nullptr;
        }
    }
    return count;
}

// Gives each preset or tuning file a row and has the views follow. Without a ready database or
// without files it does nothing. origins may be shorter than files; a missing or empty entry means
// that no tags are copied.
void ModulePresetList::syncDatabaseForPaths(const std::vector<fs::path>& files, const std::vector<std::string>& origins)
{
    if (!database || !isReady() || files.empty())
        return;
    AM_Presets::Database::Impl& rows = implOf(*database);
    try {
        // One transaction covers the whole batch, so an exception at any file leaves none of the
        // changes committed, and the method returns without telling the views.
        AM_Sqlite::Transaction transaction(rows.connection, AM_Sqlite::Transaction::Mode::immediate);
        for (std::size_t index = 0; index < files.size(); ++index) {
            const fs::path& file = files[index];
            if (!hasPresetFileExtension(file) && file.extension() != ".tun")
                continue;
            // A path that already has a row is entered anew under its old id instead of getting a
            // second one. Tags of the origin are not added in this case.
            if (const std::optional<std::int64_t> known = rows.getPresetIDForPath(file)) {
                rows.removePresets(*known, true);
                rows.addPreset(file, *known, true);
                continue;
            }
            const AM_Presets::PresetInsertion added = rows.addPreset(file, -1, false);
            if (!added.inserted || index >= origins.size() || origins[index].empty())
                continue;
            // A source without a row, such as a file from outside the library, has no tags to hand
            // on.
            const std::optional<std::int64_t> origin = rows.getPresetIDForPath(origins[index]);
            if (!origin)
                continue;
            // Adds only the tags the new row lacks. If the origin has tags 3 and 5 and the copy
            // already got 5 on insertion, only 3 is added.
            AM_Sqlite::Statement copyTags(rows.connection,
                                          "INSERT INTO main.tagMap(presetID, tagID) SELECT ?1, tagID FROM "
                                          "main.tagMap WHERE presetID = ?2 AND tagID NOT IN "
                                          "(SELECT tagID FROM main.tagMap WHERE presetID = ?1);");
            copyTags.bindInt64(1, added.presetID);
            copyTags.bindInt64(2, *origin);
            copyTags.stepDone();
        }
        transaction.commit();
        rows.incrementChangeCounter();
    } catch (const std::exception& exception) {
        logMessage("preset list: the database was not brought up to date with %zu files: %s", files.size(),
                   exception.what());
        return;
    }
    rows.broadcastContentChanged();
    rows.broadcastListChanged();
}

// Each step catches its own failure, so a folder cache that can't be rebuilt does not keep the
// tree from being built again.
void ModulePresetList::refreshAfterFolderDrop()
{
    if (database && isReady()) {
        try {
            implOf(*database).recreateFolderCache();
        } catch (const std::exception& exception) {
            logMessage("preset list: the folder cache was not rebuilt: %s", exception.what());
        }
    }
    buildLocalFolders(true);
    // Being ready is not asked for here: with a database that is still busy, the cache is left
    // alone but delegates and views are told.
    if (database) {
        tellDelegatesFoldersChanged();
        try {
            implOf(*database).broadcastListChanged();
        } catch (const std::exception& exception) {
            logMessage("preset list: a view of the database failed to follow the list: %s", exception.what());
        }
    } else {
        refreshCurrentFolder(true);
    }
}

bool registerPresetFilesUnder(AM_Presets::Database* database, const std::vector<std::string>& paths)
{
    // State 6 is the one handleDatabaseReady announces as ready.
    if (!database || implOf(*database).state.load() != 6)
        return false;
    AM_Presets::Database::Impl& rows = implOf(*database);
    std::vector<fs::path> files;
    for (const std::string& text : paths) {
        boost::system::error_code error;
        const fs::path path(text);
        // Symbolic links among the paths are passed over, since they are neither a regular file
        // nor a folder when not followed.
        const fs::file_status status = fs::symlink_status(path, error);
        if (fs::is_regular_file(status)) {
            files.push_back(path);
            continue;
        }
        if (!fs::is_directory(status))
            continue;
        fs::recursive_directory_iterator walk(path, error);
        // An error while advancing ends the walk of this folder only. The files found up to then
        // are still registered, and the next path is tried.
        for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
            if (fs::is_regular_file(walk->symlink_status(error)))
                files.push_back(walk->path());
        }
    }
    try {
        AM_Sqlite::Transaction transaction(rows.connection, AM_Sqlite::Transaction::Mode::immediate);
        for (const fs::path& file : files) {
            // Files that have a row keep it untouched, whereas syncDatabaseForPaths enters them
            // again.
            if (hasPresetFileExtension(file) && !rows.getPresetIDForPath(file))
                rows.addPreset(file, -1, false);
        }
        transaction.commit();
        rows.incrementChangeCounter();
    } catch (const std::exception& exception) {
        logMessage("preset list: %zu files were not registered: %s", files.size(), exception.what());
        return false;
    }
    rows.broadcastContentChanged();
    rows.broadcastListChanged();
    // True says that the transaction was committed, even when no file was new.
    return true;
}
