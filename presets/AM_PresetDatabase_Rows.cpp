// Preset rows of the preset database: one row, and one preset file with its
// tag mappings.

#include "presets/AM_PresetDatabaseImpl.h"

#include "presets/AM_PresetDatabasePaths.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_PresetParseDelegate.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace AM_Presets {

namespace fs = boost::filesystem;

std::int64_t Database::Impl::insertPresetRow(const std::string& name, std::int32_t format, const std::string& path,
                                             std::int64_t last, const std::string& author, const std::string& desc,
                                             const std::string& use, const std::string& bank,
                                             std::optional<std::int64_t> presetID)
{
    insertPresetStatement.prepare();
    if (presetID)
        insertPresetStatement.bindInt64(*presetID);
    else
        insertPresetStatement.bindNull();
    insertPresetStatement.bindText(name)
        .bindInt64(format)
        .bindText(path)
        .bindInt64(last)
        .bindText(author)
        .bindText(desc)
        .bindText(use)
        .bindText(bank);
    insertPresetStatement.beginReading();
    const int result = insertPresetStatement.step();
    insertPresetStatement.release();
    if (result != SQLITE_DONE)
        return -1;
    if (presetID)
        return *presetID;
    // The main connection is the main thread's own, so the last row it
    // inserted is this one.
    const std::int64_t id = sqlite3_last_insert_rowid(connection.handle());
    nextPresetID = id + 1;
    return id;
}

PresetInsertion Database::Impl::insertPresetFile(const fs::path& file, const std::string& root, const fs::path& base,
                                                 std::int64_t presetID, bool reuseId)
{
    try {
        struct stat status {};
        if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
            return {};
        if (file.filename() == "default.z2o")
            return {};
        // The folder below `base`, compared by whole components (so "/a/bc"
        // is not below "/a/b"); an empty base keeps the folder's whole text.
        const std::optional<std::string> below = pathBelow(base, file.parent_path());
        if (!below)
            return {};
        const std::optional<std::string> dbPath =
            base.empty() ? root + *below : joinDatabasePath(root, *below);
        const std::int32_t format = static_cast<std::int32_t>(isSupportedPresetFile(file.string()));
        if (format == 0)
            return {};

        ScanRecord record;
        record.format = format;
        record.path = file.string();
        record.dbPath = *dbPath;
        record.last = status.st_mtime;
        if (format == 1)
            parsePresetFile(file, tagIndex, record);

        // The row and its tag mappings go in together or not at all.
        AM_Sqlite::Savepoint savepoint(connection, "insertPresetFile");
        const std::optional<std::int64_t> givenId = reuseId ? std::optional<std::int64_t>(presetID) : std::nullopt;
        const std::int64_t id = insertPresetRow(file.stem().string(), format, record.dbPath, record.last,
                                                record.author, record.desc, record.use, record.bank, givenId);
        if (id == -1)
            return {};
        if (!record.tagIDs.empty()) {
            AM_Sqlite::Statement insertTag(connection, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
            for (const std::int64_t tagID : record.tagIDs) {
                insertTag.bindInt64(1, id);
                insertTag.bindInt64(2, tagID);
                insertTag.stepDone();
                insertTag.reset();
            }
        }
        savepoint.commit();
        return {id, true};
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace AM_Presets
