// The import of a sound-set installation's preset files: one transaction on
// a connection of the worker's own (see AM_PresetLibraryImport.h).

#include "presets/AM_PresetLibraryImport.h"

#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetDatabasePaths.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_PresetParseDelegate.h"
#include "presets/AM_Sqlite.h"
#include "presets/AM_DatabaseUpdatesDelegate.h"
#include "ObjectLibrary/AM_Logger.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <optional>
#include <stdexcept>

namespace AM_Presets {

namespace fs = boost::filesystem;

namespace {

// How long the worker waits for a database another connection writes (the
// main thread's short writes, another process's scan).
constexpr int kImportBusyTimeoutMs = 30000;

// Brings the preset library in line with files that an installation replaced or added, and
// switches the database's state around that installation. The setup is taken from the live
// database first; the import then opens its own connection and does its work in one transaction,
// so either all rows change or none do. Each file becomes a record, a row already listed for it is
// removed and written again under its old id, and new files get a new id. Beginning and finishing
// an installation work on the live database instead, where a start still pending takes precedence
// over the usual state changes.
constexpr char kFindSql[] = "SELECT presetID FROM main.presets WHERE name=? COLLATE NOCASE AND format=? AND path=?;";
// Tag entries below 10000 are kept. They refer to the preset by its id, which is why a replaced
// row must be inserted again under the same id.
constexpr char kRemoveTagsSql[] = "DELETE FROM main.tagMap WHERE presetID=? AND tagID >= 10000;";
constexpr char kRemoveRowSql[] = "DELETE FROM main.presets WHERE presetID=?;";
constexpr char kInsertSql[] = "INSERT INTO main.presets (presetID, name, format, path, last, author, desc, use, bank) "
                              "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?);";
constexpr char kInsertTagSql[] = "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);";

// The statements of one import, prepared once on the worker's connection.
struct ImportStatements {
    // Needs an open connection, and the object must be gone before that connection closes, since
    // prepared statements belong to it.
    explicit ImportStatements(const AM_Sqlite::Database& on)
        : find(on, kFindSql), removeTags(on, kRemoveTagsSql), removeRow(on, kRemoveRowSql), insert(on, kInsertSql),
          insertTag(on, kInsertTagSql)
    {
    }
    AM_Sqlite::Statement find;
    AM_Sqlite::Statement removeTags;
    AM_Sqlite::Statement removeRow;
    AM_Sqlite::Statement insert;
    AM_Sqlite::Statement insertTag;
};

// The record of a preset file as the scan reads it; none for a file the
// library does not take (missing, empty, unsupported, "default.z2o", "._",
// outside every search path).
std::optional<ScanRecord> readRecord(const LibraryImportSetup& setup, const fs::path& file)
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
        return std::nullopt;
    if (file.filename() == "default.z2o" || !hasNoDotUnderscorePrefix(file))
        return std::nullopt;
    const std::int32_t format = static_cast<std::int32_t>(isSupportedPresetFile(file.string()));
    if (format == 0)
        return std::nullopt;
    // The database path comes from the file's folder, not from the file; the name is stored on its
    // own.
    const std::string databasePath = splitPresetPath(setup.searchPaths, file.parent_path());
    if (databasePath.empty())
        return std::nullopt;
    ScanRecord record;
    record.format = format;
    record.path = file.string();
    record.dbPath = databasePath;
    record.last = status.st_mtime;
    // Files of other formats keep the text fields and tags of a fresh record, as does format 1
    // when the setup has no tag index.
    if (format == 1 && setup.tagIndex)
        parsePresetFile(file, *setup.tagIndex, record);
    return record;
}

std::optional<std::int64_t> findRow(ImportStatements& statements, const ScanRecord& record)
{
    AM_Sqlite::Statement& find = statements.find;
    // "Deep.z2o" in the folder "User/Bass" is looked up as name "Deep", format 1 and path
    // "User/Bass". NOCASE folds ASCII letters, so a row named "deep" matches as well.
    find.bindText(1, fs::path(record.path).stem().string());
    find.bindInt64(2, record.format);
    find.bindText(3, record.dbPath);
    const int result = find.step();
    std::optional<std::int64_t> id;
    if (result == SQLITE_ROW)
        id = find.columnInt64(0);
    else if (result != SQLITE_DONE)
        AM_Sqlite::exceptions::throwSqliteError(result);
    // The reset ends the read and makes the statement ready for the next file's values; SQLite
    // refuses to bind to a statement that is still on a row. The id is copied out before.
    find.reset();
    return id;
}

void insertRow(const AM_Sqlite::Database& on, ImportStatements& statements, const ScanRecord& record,
               std::optional<std::int64_t> presetID)
{
    AM_Sqlite::Statement& insert = statements.insert;
    // Bindings survive a reset, so a new row must bind null explicitly; otherwise it would be
    // inserted with the id of the preset before it.
    if (presetID)
        insert.bindInt64(1, *presetID);
    else
        insert.bindNull(1);
    insert.bindText(2, fs::path(record.path).stem().string());
    insert.bindInt64(3, record.format);
    insert.bindText(4, record.dbPath);
    insert.bindInt64(5, record.last);
    insert.bindText(6, record.author);
    insert.bindText(7, record.desc);
    insert.bindText(8, record.use);
    insert.bindText(9, record.bank);
    insert.stepDone();
    insert.reset();
    // Read before the tag inserts, because those are inserts on the same connection and can change
    // the last row id.
    const std::int64_t id = presetID ? *presetID : sqlite3_last_insert_rowid(on.handle());
    for (const std::int64_t tagID : record.tagIDs) {
        statements.insertTag.bindInt64(1, id);
        statements.insertTag.bindInt64(2, tagID);
        statements.insertTag.stepDone();
        statements.insertTag.reset();
    }
}

void removeRow(ImportStatements& statements, std::int64_t presetID)
{
    // The tag entries and the row go in two statements, both inside the caller's transaction, so a
    // failure between them is undone by the rollback.
    statements.removeTags.bindInt64(1, presetID);
    statements.removeTags.stepDone();
    statements.removeTags.reset();
    statements.removeRow.bindInt64(1, presetID);
    statements.removeRow.stepDone();
    statements.removeRow.reset();
}

} // namespace

LibraryImportSetup prepareLibraryImport(const std::shared_ptr<Database>& database)
{
    LibraryImportSetup setup;
    // Without a database the setup stays at its defaults.
    if (!database)
        return setup;
    const Database::Impl& impl = implOf(*database);
    setup.connectionName = impl.connectionName;
    setup.inMemory = impl.inMemory;
    setup.searchPaths = impl.searchPaths;
    setup.database = database;
    // The tag index is not copied: the pointer leads into the database's own data and is valid as
    // long as that database lives. The setup takes the database along next to it.
    setup.tagIndex = &impl.tagIndex;
    return setup;
}

LibraryImportOutcome importInstalledPresets(const LibraryImportSetup& setup, const std::vector<fs::path>& replaced,
                                            const std::vector<fs::path>& added,
                                            const std::function<void(float)>& progress)
{
    LibraryImportOutcome outcome;
    // With nothing to do the import counts as committed, and no connection is opened.
    if (replaced.empty() && added.empty()) {
        outcome.committed = true;
        return outcome;
    }
    const std::size_t total = replaced.size() + added.size();
    std::size_t counter = 0;
    auto report = [&] {
        // The first report gives 0 and the divisor is total - 1: with five files a counter of 2
        // gives 50 and a counter of 4 gives 100. A single file reports 100 at once, which also
        // avoids dividing by zero.
        if (progress)
            progress(total <= 1 ? 100.0f : static_cast<float>(counter) / static_cast<float>(total - 1) * 100.0f);
        ++counter;
    };
    try {
        AM_Sqlite::Database connection(setup.connectionName.c_str(), setup.inMemory ? AM_Sqlite::kOpenUri : 0);
        // Set before the first statement, so that the wait for the write lock below is covered
        // too.
        connection.setBusyTimeout(kImportBusyTimeoutMs);
        connection.exec("PRAGMA foreign_keys=OFF");
        // IMMEDIATE takes the write lock at the start. No other connection can then change a row
        // between finding it and writing it again, and a busy database shows here instead of
        // halfway through the files.
        connection.exec("BEGIN IMMEDIATE;");
        try {
            // Declared inside the inner try, so that an exception destroys the statements before
            // the rollback runs and before the connection closes.
            ImportStatements statements(connection);
            std::int32_t imported = 0;
            for (const fs::path& file : replaced) {
                const std::optional<ScanRecord> record = readRecord(setup, file);
                // A replaced file that gives no record leaves the row it may have had as it was.
                if (!record)
                    continue;
                const std::optional<std::int64_t> id = findRow(statements, *record);
                if (id)
                    removeRow(statements, *id);
                // The old id goes back in, so whatever refers to the preset by id still finds it;
                // without a match the id is empty and a new one is assigned.
                insertRow(connection, statements, *record, id);
                ++imported;
                report();
            }
            for (const fs::path& file : added) {
                const std::optional<ScanRecord> record = readRecord(setup, file);
                if (record) {
                    // A file the library already lists (a row left by an
                    // earlier install) keeps its row and gets the new texts.
                    const std::optional<std::int64_t> id = findRow(statements, *record);
                    if (id)
                        removeRow(statements, *id);
                    insertRow(connection, statements, *record, id);
                    ++imported;
                }
                report();
            }
            // Raised once per import however many rows were written, and within the transaction,
            // so a rollback takes it back along with them.
            if (imported > 0)
                connection.exec("UPDATE main.globals SET dbcc = dbcc + 1;");
            connection.exec("COMMIT;");
            // Set after COMMIT has returned, because the commit itself can throw.
            outcome.committed = true;
            outcome.imported = imported;
        } catch (const std::exception&) {
            // The rollback has its own try so that its failure cannot take the place of the error
            // that caused it.
            try {
                connection.exec("ROLLBACK;");
            } catch (const std::exception&) {
                // A failed rollback leaves the transaction to the connection's close.
            }
            // Passes the original exception on to the outer handler, which puts its text into the
            // outcome. An exception from the progress callback takes the same way and undoes the
            // import.
            throw;
        }
    } catch (const std::exception& error) {
        outcome.committed = false;
        outcome.imported = 0;
        outcome.error = std::string("the preset library was not updated: ") + error.what();
    }
    return outcome;
}

void beginInstallation(Database& database)
{
    Database::Impl& impl = implOf(database);
    // A start that met a busy file owns the state, the scan column and the
    // connection while it is pending (or its scan runs): it is taken back
    // from the start retry and handed back untouched.
    if (impl.takeStartForInstallation()) {
        impl.resumePendingStart();
        return;
    }
    // The stored scan column is written just while this process holds the scan lock; the views are
    // told of the new state either way.
    if (impl.holdsScanLock()) {
        try {
            // A failure to store the state is logged and does not hold up the installation.
            impl.setScanState(ScanColumn::scanning);
        } catch (const std::exception& exception) {
            logMessage("preset database: the installing state was not stored: %s", exception.what());
        }
    }
    try {
        impl.announceState(ScanState::scanning);
    } catch (const std::exception& exception) {
        logMessage("preset database: a view failed to follow the installing state: %s", exception.what());
    }
}

void finishInstallation(Database& database)
{
    Database::Impl& impl = implOf(database);
    if (impl.takeStartForInstallation()) {
        // The start scans the installed files with the rest once it gets
        // through: a pending one is tried now and then goes on by itself
        // (the rescan hands it back to the start retry).
        impl.rescan(false, false, Database::ScanType::full);
        return;
    }
    if (impl.holdsScanLock()) {
        try {
            // Each of the steps from here on catches its own errors, so a failure in one does not
            // keep the later ones from running.
            impl.setScanState(ScanColumn::done);
        } catch (const std::exception& exception) {
            logMessage("preset database: the ready state was not stored: %s", exception.what());
        }
    }
    try {
        impl.announceState(ScanState::ready);
    } catch (const std::exception& exception) {
        // Makes sure the state is ready even when a view threw during the announcement.
        impl.state = ScanState::ready;
        logMessage("preset database: a view failed to follow the ready state: %s", exception.what());
    }
    try {
        // Rebuilt ahead of the folder notice further down, so the cache has been renewed by the
        // time views are told that folders changed.
        impl.recreateFolderCache();
    } catch (const std::exception& exception) {
        logMessage("preset database: the folder cache was not rebuilt: %s", exception.what());
    }
    impl.noteMarksChanged();
    try {
        // The three notices share one try: if one throws, those after it are dropped, but the
        // rescan still follows.
        impl.broadcast([&database](DatabaseUpdatesDelegate& delegate) { delegate.handlePresetContentChanged(&database); });
        impl.broadcast([&database](DatabaseUpdatesDelegate& delegate) { delegate.handlePresetListChanged(&database); });
        impl.broadcast(
            [&database](DatabaseUpdatesDelegate& delegate) { delegate.handlePresetFoldersChanged(&database, true); });
    } catch (const std::exception& exception) {
        logMessage("preset database: a view failed to follow the installation: %s", exception.what());
    }
    // Comes last, after the state has gone back to ready. A false answer is logged along with the
    // state at that moment and is not reported to the caller.
    if (!impl.rescan(false, false, Database::ScanType::full))
        logMessage("preset database: no rescan after the installation (state %d)", static_cast<int>(impl.state.load()));
}

} // namespace AM_Presets
