// Schema (version 8) and scan start of the preset database.

#include "presets/AM_PresetDatabaseImpl.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_DatabaseUpdatesDelegate.h"
#include "presets/AM_SearchLists.h"
#include "presets/AM_Tags.h"

#include <boost/filesystem/operations.hpp>
#include <sqlite3.h>

#include <ctime>
#include <string>

namespace AM_Presets {

namespace fs = boost::filesystem;

namespace {

constexpr std::int64_t kSchemaVersion = 8;

constexpr char kGlobalsTable[] =
    "CREATE TABLE main.globals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT NULL,lastUp INT,"
    "count INT,dbcc INT NOT NULL,scan INT NOT NULL,tagCreate INT NO NULL);";
// The row of a new database: it carries the schema version it was made with.
std::string globalsRow()
{
    return "INSERT INTO main.globals(version, product, creation, lastUp, count, dbcc, scan, tagCreate) VALUES(" +
           std::to_string(kSchemaVersion) + ", ?, ?, ?, 1, 0, 1, 0);";
}
constexpr char kPresetTables[] =
    "CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format INT NOT NULL,"
    "path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT);"
    "CREATE TABLE main.tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX idi ON presets(presetID);"
    "CREATE INDEX idb ON presets(bank);"
    "CREATE INDEX idx ON presets(name, format, path);"
    "CREATE INDEX idpath ON presets(path);"
    "CREATE INDEX idp ON tagMap(presetID);"
    "CREATE INDEX idt ON tagMap(tagID);";

// The indexes a current file gets back when they were dropped, or gets once
// when it was made before they existed (idb is not checked). An index is no
// part of the stored data, so adding one needs no new schema version: idpath
// serves the folder counts and the search statements (path = ? and the GLOB
// of a folder and its sub-folders).
struct IndexScript {
    const char* name;
    const char* create;
};
constexpr IndexScript kCheckedIndexes[] = {
    {"idi", "CREATE UNIQUE INDEX idi ON presets(presetID);"},
    {"idx", "CREATE INDEX idx ON presets(name, format, path);"},
    {"idpath", "CREATE INDEX IF NOT EXISTS idpath ON presets(path);"},
    {"idp", "CREATE INDEX idp ON tagMap(presetID);"},
    {"idt", "CREATE INDEX idt ON tagMap(tagID);"},
};

// The version of main.globals; a table without its row reads as version 0
// (a broken file that is rebuilt like an old one).
std::int64_t readVersion(const AM_Sqlite::Database& connection)
{
    AM_Sqlite::Statement query(connection, "SELECT version FROM main.globals;");
    const int result = query.step();
    if (result == SQLITE_ROW)
        return query.columnInt64(0);
    if (result == SQLITE_DONE)
        return 0;
    AM_Sqlite::exceptions::throwSqliteError(result);
}

// The product column holds the file name as SQLite reports it, bound (so a
// quote in it needs no escaping); empty in memory, as for ":memory:" itself.
void createGlobals(const AM_Sqlite::Database& connection, bool inMemory)
{
    connection.exec(kGlobalsTable);
    const char* fileName = inMemory ? nullptr : sqlite3_db_filename(connection.handle(), "main");
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    AM_Sqlite::Statement row(connection, globalsRow());
    row.bindText(1, fileName ? fileName : "");
    row.bindInt64(2, now);
    row.bindInt64(3, now);
    row.stepDone();
}

} // namespace

bool Database::Impl::scan(const fs::path& tagDescription, const fs::path& nksMapping, bool verbose, bool force,
                          bool holdOff)
{
    // A start the retry has under way is taken back.
    stopStartRetryAndWait();
    if (state != ScanState::none && !startPending_) {
        if (savedSearches)
            savedSearches->load();
        if (searchHistory)
            searchHistory->load();
        broadcast([this](DatabaseUpdatesDelegate& delegate) { delegate.handleSearchListChanged(&owner); });
        return false;
    }
    startArguments_ = StartArguments{tagDescription, nksMapping, verbose, force, holdOff};
    return attemptStartHere(startupTimeouts());
}

bool Database::Impl::attemptStart(const StartupTimeouts& timeouts)
{
    startPending_ = false;
    state = ScanState::opening;
    startDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts.budgetMs);
    startBusyTimeoutMs_ = timeouts.busyTimeoutMs;
    // Back to the main thread's wait on every way out (the connection may
    // have been replaced meanwhile).
    struct MainBusyTimeout {
        Impl& impl;
        ~MainBusyTimeout()
        {
            try {
                impl.connection.setBusyTimeout(kMainBusyTimeoutMs);
            } catch (const std::exception&) {
            }
        }
    } restore{*this};
    try {
        connection.setBusyTimeout(timeouts.busyTimeoutMs);
        if (openStatus == OpenStatus::busy)
            openStatus = settle(connection, filePath_, startDeadline_);
        if ((openStatus == OpenStatus::damaged || reopenPending_) && !replaceDamagedFile())
            return endStartPending(false);
        if (openStatus != OpenStatus::ready && openStatus != OpenStatus::inMemory)
            return endStartPending(openStatus == OpenStatus::busy);
        const StartArguments arguments = *startArguments_;
        const bool holdsLock =
            startScanning(arguments.tagDescription, arguments.nksMapping, arguments.verbose, arguments.force,
                          arguments.holdOff);
        if (!startPending_) {
            startRetryDelay_ = std::chrono::milliseconds(1000);
            damageWaitLogged_ = false;
        }
        return holdsLock;
    } catch (const AM_Sqlite::exceptions::busy& exception) {
        logMessage("preset database %s is busy (%s): the start tries again", filePath_, exception.what());
        return endStartPending(true);
    } catch (const AM_Sqlite::exceptions::locked& exception) {
        logMessage("preset database %s is busy (%s): the start tries again", filePath_, exception.what());
        return endStartPending(true);
    } catch (const std::exception& exception) {
        logMessage("preset database could not start: %s", exception.what());
        if (reopenPending_)
            return endStartPending(true); // the file at the path could not be opened yet
    }
    lastScanResult = ScanResult::failed;
    state = ScanState::rebuilding;
    return false;
}

bool Database::Impl::startScanning(const fs::path& tagDescription, const fs::path& nksMapping, bool verbose,
                                   bool force, bool holdOff)
{
    if (!carriedMarks_.empty())
        retryWhileBusy(startDeadline_, [this] { writeCarriedMarks(); });
    SchemaResult schema;
    try {
        schema = prepareSchema(verbose);
    } catch (const AM_Sqlite::sqlite_exception& exception) {
        // Damage met by the schema step is the preset database's own: the
        // file is moved aside and the start goes on with a new one.
        const bool damaged = dynamic_cast<const AM_Sqlite::exceptions::corrupt*>(&exception) ||
                             dynamic_cast<const AM_Sqlite::exceptions::notadb*>(&exception);
        if (!damaged)
            throw;
        logMessage("preset database %s is damaged: %s", filePath_, exception.what());
        openStatus = OpenStatus::damaged;
        if (!replaceDamagedFile() || openStatus != OpenStatus::ready)
            return endStartPending(openStatus == OpenStatus::busy);
        if (!carriedMarks_.empty())
            retryWhileBusy(startDeadline_, [this] { writeCarriedMarks(); });
        schema = prepareSchema(verbose);
    }
    if (schema.created && !inMemory && !marksFileCarried_) {
        // A file that came back empty (cut to nothing, or deleted) gets the
        // marks its marks file kept; the first scan restores them.
        carriedMarks_ = readMarksFile(filePath_);
        if (!carriedMarks_.empty()) {
            logMessage("preset database %s is new: %d marks carried from its marks file", filePath_,
                       static_cast<int>(carriedMarks_.size()));
            retryWhileBusy(startDeadline_, [this] { writeCarriedMarks(); });
        }
    }
    marksFileCarried_ = false;
    if (!schema.created) {
        const std::shared_ptr<const FolderCacheNode> cache = folderCache();
        if (!cache || cache->children.empty())
            validateFolderCache(true);
    }
    attachTagsDatabase(tagDescription, nksMapping);
    tags.clear();
    tags.load(connection);
    tagIndex.build(tags);
    makeSearchLists();

    if (!holdsScanLock() && !lock.tryLock()) {
        const std::int64_t column = getScanState();
        state = column == ScanColumn::firstBuild || column == ScanColumn::stopped ? ScanState::rebuilding
                                                                                   : ScanState::scanningElsewhere;
        followScanElsewhere();
        return false;
    }
    return becomeScanner(schema.origin, schema.created, verbose, force, holdOff);
}

void Database::Impl::makeSearchLists()
{
    // The history first, then the saved searches, whose predefined searches
    // come from the tags database attached just now.
    try {
        searchHistory = std::make_shared<SearchHistory>(owner, 10);
        savedSearches = std::make_shared<SavedSearches>(owner);
    } catch (const AM_Sqlite::exceptions::busy&) {
        throw; // the start is tried again
    } catch (const AM_Sqlite::exceptions::locked&) {
        throw;
    } catch (const std::exception& exception) {
        // Without its searches the library still works.
        logMessage("preset database: the search lists were not made: %s", exception.what());
    }
}

bool Database::Impl::schemaNeedsWrite() const
{
    if (!AM_Sqlite::tableExists(connection, "main.globals", "table") || readVersion(connection) < kSchemaVersion)
        return true;
    for (const IndexScript& index : kCheckedIndexes) {
        if (!AM_Sqlite::tableExists(connection, index.name, "index"))
            return true;
    }
    return false;
}

void Database::Impl::noteOpen() const
{
    try {
        connection.setBusyTimeout(0);
        AM_Sqlite::Statement update(connection, "UPDATE main.globals SET lastUp=?, count=count+1;");
        update.bindInt64(1, static_cast<std::int64_t>(std::time(nullptr)));
        update.stepDone();
    } catch (const AM_Sqlite::sqlite_exception&) {
        // Only a record of the opens: another process writing now wins.
    }
    connection.setBusyTimeout(startBusyTimeoutMs_);
}

Database::Impl::SchemaResult Database::Impl::prepareSchema(bool)
{
    // A current file is read, not written: a process that starts while
    // another one is in a long write phase does not wait for it.
    if (!schemaNeedsWrite()) {
        noteOpen();
        return SchemaResult{2, false};
    }
    SchemaResult result;
    retryWhileBusy(startDeadline_, [&] { result = writeSchema(); });
    return result;
}

Database::Impl::SchemaResult Database::Impl::writeSchema()
{
    SchemaResult result;
    // One transaction: a second process waits for it and then finds the
    // schema complete; a failure leaves the file as it was.
    AM_Sqlite::Transaction transaction(connection, AM_Sqlite::Transaction::Mode::immediate);
    bool oldFile = false;
    bool rebuild = true;
    if (AM_Sqlite::tableExists(connection, "main.globals", "table")) {
        const std::int64_t version = readVersion(connection);
        if (version >= kSchemaVersion) {
            rebuild = false;
            try {
                const std::int64_t count = connection.queryInt64("SELECT count FROM main.globals;");
                connection.exec("UPDATE main.globals SET lastUp=" + std::to_string(std::time(nullptr)) +
                                ", count=" + std::to_string(count + 1) + ";");
            } catch (const AM_Sqlite::sqlite_exception&) {
            }
            for (const IndexScript& index : kCheckedIndexes) {
                try {
                    if (!AM_Sqlite::tableExists(connection, index.name, "index"))
                        connection.exec(index.create);
                } catch (const AM_Sqlite::sqlite_exception&) {
                }
            }
            result.origin = 2;
        } else {
            connection.exec("DROP TABLE IF EXISTS main.globals;");
            if (version <= 2)
                connection.exec("DROP TABLE IF EXISTS main.tags; DROP TABLE IF EXISTS main.tagGroups;");
            oldFile = true;
        }
    }
    if (rebuild) {
        createGlobals(connection, inMemory);
        if (oldFile) {
            // The marks of the old tables are carried through main.favDump.
            // Old tables of another shape have none to carry (SQLITE_ERROR);
            // any other failure keeps the old file as it is.
            try {
                writeFavouritesDump(connection);
            } catch (const AM_Sqlite::exceptions::error& exception) {
                logMessage("sqlite exception: %s", exception.what());
            }
            result.origin = 1;
        } else if (AM_Sqlite::tableExists(connection, "main.favDump", "table") &&
                   connection.queryInt64("SELECT EXISTS(SELECT 1 FROM main.favDump);") != 0) {
            // A new file that holds the marks of a damaged one moved aside:
            // the first scan restores them (and takes no old mark files).
            result.origin = 1;
        }
        if (AM_Sqlite::tableExists(connection, "main.presets", "table"))
            connection.exec("DROP TABLE IF EXISTS main.tagMap; DROP TABLE IF EXISTS main.search; "
                            "DROP TABLE IF EXISTS main.presets;");
        connection.exec(kPresetTables);
        result.created = true;
    }
    transaction.commit();
    return result;
}

void Database::Impl::attachTagsDatabase(const fs::path& tagDescription, const fs::path& nksMapping)
{
    if (tagsAttached_) {
        // A start tried again after the attach (or the file was replaced).
        connection.exec("DETACH DATABASE tagsDB;");
        tagsAttached_ = false;
    }
    const fs::path beside = AM_Tags::tagsDatabasePath(tagDescription);
    try {
        tagsDatabaseFile = AM_Tags::createDatabase(beside, tagDescription, nksMapping);
    } catch (const AM_Sqlite::sqlite_exception&) {
        throw;
    } catch (const std::exception& exception) {
        // A faulty description keeps the tags database built before.
        logMessage("tags database not built: %s", exception.what());
        boost::system::error_code error;
        if (!fs::is_regular_file(beside, error))
            throw;
        tagsDatabaseFile = beside;
    }
    AM_Sqlite::Statement attach(connection, "ATTACH DATABASE ? AS tagsDB;");
    attach.bindText(1, tagsAttachName());
    attach.stepDone();
    tagsAttached_ = true;
}

std::string Database::Impl::tagsAttachName() const
{
    const std::string path = tagsDatabaseFile.string();
    if (!inMemory || path.empty())
        return path;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 15];
        }
    }
    const sqlite3_vfs* defaultVfs = sqlite3_vfs_find(nullptr);
    return uri + "?vfs=" + (defaultVfs ? defaultVfs->zName : "unix");
}

bool Database::Impl::becomeScanner(std::int32_t origin, bool schemaCreated, bool verbose, bool force, bool holdOff)
{
    retryWhileBusy(startDeadline_, [this] { connection.exec("UPDATE main.globals SET dbcc = 0;"); });
    std::int32_t startState = ScanState::scanning;
    if (!ScanColumn::isDue(getScanState())) {
        const std::int64_t tagsCreation = connection.queryInt64("SELECT creation FROM tagsDB.tagGlobals;");
        const std::int64_t scannedAgainst = connection.queryInt64("SELECT tagCreate FROM main.globals;");
        if (tagsCreation != scannedAgainst) {
            startState = ScanState::rebuilding;
        } else if (!force && !schemaCreated) {
            // Announced by the timer tick.
            state = ScanState::ready;
            return true;
        }
    }
    if (schemaCreated) {
        retryWhileBusy(startDeadline_, [this] { setScanState(ScanColumn::firstBuild); });
        enterStartState(ScanState::rebuilding);
    } else {
        retryWhileBusy(startDeadline_, [this] { setScanState(ScanColumn::scanning); });
        // The marks are saved before the state lets the lists at the library.
        dumpFavourites(verbose);
        enterStartState(startState);
    }
    startScanThread(origin, verbose, holdOff, ScanType::full);
    return true;
}

} // namespace AM_Presets
