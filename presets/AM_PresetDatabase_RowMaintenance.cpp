// Preset rows between scans: look-ups by file path, and the additions,
// removals, renames and moves of single presets and whole folders that the
// preset manager makes right after its own file operations.
//
// Every change runs in one write scope together with its change-counter
// bump, so it is stored whole or not at all; a failure is logged and
// answered false. Folder paths are bound as parameters: the GLOB half of a
// folder condition gets the path with its GLOB metacharacters bracketed, the
// "=" half the path as it is.

#include "presets/AM_PresetDatabaseImpl.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetDatabasePaths.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_PresetQueryBuilders.h"

#include <sqlite3.h>

namespace AM_Presets {

namespace fs = boost::filesystem;

namespace {

constexpr char kFolderCondition[] = "(path GLOB ?1 OR path = ?2)";

// A folder's database path without trailing separators.
std::string_view trimmedFolder(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

void bindFolder(AM_Sqlite::Statement& statement, std::string_view folder)
{
    statement.bindText(1, escapeGlobPattern(folder) + "/*");
    statement.bindText(2, folder);
}

} // namespace

bool Database::Impl::writeChange(const char* name, const std::function<bool()>& body)
{
    try {
        AM_Sqlite::WriteScope scope(connection, name);
        if (!body())
            return true;
        bumpChangeCounterIn();
        scope.commit();
    } catch (const std::exception& exception) {
        logMessage("preset database: %s failed: %s", name, exception.what());
        return false;
    }
    // Rows that moved or went change the marks' keys as well.
    noteMarksChanged();
    return true;
}

std::optional<std::int64_t> Database::Impl::getPresetID(std::string_view name, std::string_view extension,
                                                        std::string_view databasePath) const
{
    AM_Sqlite::Statement query(connection,
                               "SELECT presetID FROM main.presets WHERE name=? COLLATE NOCASE AND format=? AND path=?;");
    query.bindText(1, name);
    query.bindInt64(2, isSupportedPresetFile(extension));
    query.bindText(3, databasePath);
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    return query.columnIsNull(0) ? -1 : query.columnInt64(0);
}

std::optional<std::int64_t> Database::Impl::getPresetIDForPath(const fs::path& file) const
{
    const std::string databasePath = splitPresetPath(searchPaths, file.parent_path());
    if (databasePath.empty())
        return std::nullopt;
    return getPresetID(file.stem().string(), file.extension().string(), databasePath);
}

PresetInsertion Database::Impl::addPreset(const fs::path& file, std::int64_t presetID, bool reuseId)
{
    for (const SearchPath& searchPath : searchPaths) {
        if (pathBelow(searchPath.folder, file))
            return insertPresetFile(file, searchPath.databaseRoot, searchPath.folder, presetID, reuseId);
    }
    return insertPresetFile(file, {}, {}, presetID, reuseId);
}

PresetInsertion Database::Impl::addPresetFile(const fs::path& folder, std::string_view name,
                                              std::string_view extension)
{
    const fs::path file = folder / (std::string(name) + std::string(extension));
    if (!hasNoDotUnderscorePrefix(file))
        return {};
    const std::string databasePath = splitPresetPath(searchPaths, folder);
    if (!databasePath.empty()) {
        for (const SearchPath& searchPath : searchPaths) {
            if (databasePathBelow(searchPath.databaseRoot, databasePath))
                return insertPresetFile(file, searchPath.databaseRoot, searchPath.folder, 0, false);
        }
    }
    return insertPresetFile(file, {}, {}, 0, false);
}

PresetInsertion Database::Impl::addPresetFileIfValid(const fs::path& file, std::int64_t presetID, bool reuseId)
{
    if (!hasNoDotUnderscorePrefix(file))
        return {};
    const PresetInsertion insertion = addPreset(file, presetID, reuseId);
    if (insertion.inserted)
        incrementChangeCounter();
    broadcastContentChanged();
    broadcastListChanged();
    return insertion;
}

bool Database::Impl::removePresets(std::int64_t presetID, bool keepMarks)
{
    // The tag rows and the row go together: a preset never keeps its row
    // after losing its marks.
    return writeChange("removePresets", [&] {
        AM_Sqlite::Statement tags(connection, keepMarks
                                                  ? "DELETE FROM main.tagMap WHERE presetID=? AND tagID >= 10000;"
                                                  : "DELETE FROM main.tagMap WHERE presetID=?;");
        tags.bindInt64(1, presetID);
        tags.stepDone();
        AM_Sqlite::Statement row(connection, "DELETE FROM main.presets WHERE presetID=?;");
        row.bindInt64(1, presetID);
        row.stepDone();
        return true;
    });
}

bool Database::Impl::removeFolder(const std::string& databasePath)
{
    const std::string_view folder = trimmedFolder(databasePath);
    if (folder.empty()) {
        // A folder outside every search path: its condition would match every path.
        logMessage("preset database: removeFolder refused an empty folder path");
        return false;
    }
    const bool removed = writeChange("removeFolder", [&] {
        AM_Sqlite::Statement tags(connection, std::string("DELETE FROM main.tagMap WHERE presetID IN (SELECT presetID "
                                                          "FROM main.presets WHERE ") +
                                                  kFolderCondition + ");");
        bindFolder(tags, folder);
        tags.stepDone();
        AM_Sqlite::Statement rows(connection, std::string("DELETE FROM main.presets WHERE ") + kFolderCondition + ";");
        bindFolder(rows, folder);
        rows.stepDone();
        if (AM_Sqlite::tableExists(connection, "main.dirCache", "table")) {
            AM_Sqlite::Statement cache(connection, "DELETE FROM main.dirCache WHERE (dbPath GLOB ?1 OR dbPath = ?2);");
            bindFolder(cache, folder);
            cache.stepDone();
        }
        return true;
    });
    if (removed && !fsEventFlags[kChangesOpen]) {
        reloadFolderTreesFromTable();
        updateObserver();
    }
    return removed;
}

bool Database::Impl::renamePresets(std::int64_t presetID, const std::string& newName)
{
    return writeChange("renamePresets", [&] {
        AM_Sqlite::Statement update(connection, "UPDATE main.presets SET name=? WHERE presetID=?;");
        update.bindText(1, newName);
        update.bindInt64(2, presetID);
        update.stepDone();
        return true;
    });
}

bool Database::Impl::setPresetPath(std::int64_t presetID, const std::string& databasePath)
{
    return writeChange("setPresetPath", [&] {
        AM_Sqlite::Statement update(connection, "UPDATE main.presets SET path=? WHERE presetID=?;");
        update.bindText(1, databasePath);
        update.bindInt64(2, presetID);
        update.stepDone();
        return true;
    });
}

bool Database::Impl::movePresetPaths(const std::string& from, const std::string& to, bool rebuildFolderCache)
{
    const std::string_view oldFolder = trimmedFolder(from);
    const std::string_view newFolder = trimmedFolder(to);
    if (oldFolder.empty() || newFolder.empty()) {
        logMessage("preset database: movePresetPaths refused an empty folder path");
        return false;
    }
    // One statement: every row of the folder and below is rewritten once,
    // also when the new folder lies below the old one.
    const bool moved = writeChange("movePresetPaths", [&] {
        AM_Sqlite::Statement update(connection, std::string("UPDATE main.presets SET path = ?3 || substr(path, "
                                                            "length(?2) + 1) WHERE ") +
                                                    kFolderCondition + ";");
        bindFolder(update, oldFolder);
        update.bindText(3, newFolder);
        update.stepDone();
        return true;
    });
    if (moved && rebuildFolderCache) {
        try {
            recreateFolderCache();
        } catch (const std::exception& exception) {
            logMessage("preset database: folder cache not rebuilt: %s", exception.what());
        }
    }
    return moved;
}

} // namespace AM_Presets
