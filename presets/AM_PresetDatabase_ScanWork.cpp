// The scan work of the preset database: walk, reading and write phase, on
// the scan thread and its own connection.
//
// Order of a scan:
//  1. open the scan connection (busy handler that ends on a stop request);
//  2. walk the search paths into a private folder tree and a record list;
//     publish the tree (unless a folder-cache rebuild came after the walk
//     began);
//  3. state 3 (unless 5); for an add-new scan drop the records that have a
//     row already;
//  4. read every record's meta block (progress: records read / records);
//  5. hold-off: with the flag, wait until a minute has passed since the
//     start;
//  6. state 5; the write phase, one IMMEDIATE transaction: preset rows (ids
//     kept by folder, name and format; new ids above all in use), tag
//     mappings (tags of formats other than ".z2o" kept), carried marks,
//     main.favDump emptied, the old mark files of a new database file
//     ("Junk.db.txt", "Favourites.db.txt"), main.dirCache, scan
//     column 0, tagCreate and the change counter. Any failure rolls it all
//     back;
//  7. state 6, progress 1.
// A stop request is honoured after every folder entry and every record,
// before and during the hold-off and while waiting for a locked database;
// it writes nothing but scan column 3. Stop and failure leave state 6 when
// the library held a completed scan before, else 5.

#include "presets/AM_PresetDatabaseImpl.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_PresetFolderWalk.h"
#include "presets/AM_PresetParseDelegate.h"

#include <boost/filesystem/path.hpp>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace AM_Presets {

namespace fs = boost::filesystem;

namespace {

constexpr std::int64_t kHoldOffSeconds = 60;
// The scan waits this long in all for a database another writer holds.
constexpr int kScanBusyBudgetMs = 30000;
constexpr int kScanBusyStepMs = 20;

constexpr char kInsertPresetSql[] =
    "INSERT INTO main.presets (presetID, name, format, path, last, author, desc, use, bank) "
    "VALUES(?, ?, ?, ?, ?,  ?, ?, ?, ?);";
constexpr char kUpdatePresetSql[] =
    "UPDATE main.presets SET last=?, author=?, desc=?, use=?, bank=? WHERE presetID=?;";
constexpr char kInsertTagSql[] = "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);";
// A tag read from a file for a kept row of a format other than ".z2o": the
// row still holds the tags of the previous scan, so a mapping present is not doubled.
// "+tagID" keeps the look-up on the preset's index: a tag's rows are many.
constexpr char kInsertFileTagSql[] = "INSERT INTO main.tagMap(presetID,tagID) SELECT ?1, ?2 WHERE NOT EXISTS "
                                     "(SELECT 1 FROM main.tagMap WHERE presetID=?1 AND +tagID=?2);";

// Thrown inside the scan when the stop request is seen.
struct ScanStopped {};

// The key of a preset: folder, name and format.
std::string presetKey(std::string_view path, std::string_view name, std::int64_t format)
{
    std::string key;
    key.reserve(path.size() + name.size() + 24);
    key.append(path).push_back('\0');
    key.append(name).push_back('\0');
    key += std::to_string(format);
    return key;
}

// SQLite's NOCASE folds ASCII letters only.
std::string foldAsciiCase(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

std::string presetName(const ScanRecord& record)
{
    return fs::path(record.path).stem().string();
}

// The scan thread's own connection on the database file.
class ScanConnection {
public:
    ScanConnection(const std::string& name, bool inMemory, const StopSignal& stop, const std::string& tagsAttachName)
        : database_(name.c_str(), inMemory ? AM_Sqlite::kOpenUri : 0), stop_(stop)
    {
        database_.exec("PRAGMA foreign_keys=OFF");
        database_.exec("PRAGMA synchronous=3");
        sqlite3_busy_handler(database_.handle(), &ScanConnection::waitWhileBusy, this);
        if (!tagsAttachName.empty()) {
            AM_Sqlite::Statement attach(database_, "ATTACH DATABASE ? AS tagsDB;");
            attach.bindText(1, tagsAttachName);
            attach.stepDone();
        }
    }

    const AM_Sqlite::Database& database() const noexcept { return database_; }

private:
    // Waits in short steps that a stop request ends at once.
    static int waitWhileBusy(void* context, int attempts)
    {
        const auto* self = static_cast<const ScanConnection*>(context);
        if (attempts * kScanBusyStepMs >= kScanBusyBudgetMs)
            return 0;
        return self->stop_.waitFor(std::chrono::milliseconds(kScanBusyStepMs)) ? 0 : 1;
    }

    AM_Sqlite::Database database_;
    const StopSignal& stop_;
};

bool libraryHoldsCompletedScan(const AM_Sqlite::Database& database)
{
    try {
        return database.queryInt64("SELECT tagCreate FROM main.globals;") != 0;
    } catch (const std::exception&) {
        return false;
    }
}

// Rows of the existing library by key; the first row of a repeated key wins.
struct ExistingRows {
    std::unordered_map<std::string, std::int64_t> idByKey;
    std::vector<std::int64_t> ids;
    std::int64_t maxId = 0;
};

ExistingRows readExistingRows(const AM_Sqlite::Database& database, bool foldNameCase)
{
    ExistingRows rows;
    AM_Sqlite::Statement query(database, "SELECT presetID, path, name, format FROM main.presets;");
    for (;;) {
        const int result = query.step();
        if (result == SQLITE_DONE)
            break;
        if (result != SQLITE_ROW)
            AM_Sqlite::exceptions::throwSqliteError(result);
        const std::int64_t id = query.columnInt64(0);
        const std::string name = query.columnText(2);
        rows.idByKey.try_emplace(presetKey(query.columnText(1), foldNameCase ? foldAsciiCase(name) : name,
                                           query.columnInt64(3)),
                                 id);
        rows.ids.push_back(id);
        rows.maxId = std::max(rows.maxId, id);
    }
    return rows;
}

void bindRecordTexts(AM_Sqlite::Statement& statement, int first, const ScanRecord& record)
{
    statement.bindText(first, record.author);
    statement.bindText(first + 1, record.desc);
    statement.bindText(first + 2, record.use);
    statement.bindText(first + 3, record.bank);
}

void insertPreset(AM_Sqlite::Statement& insert, std::int64_t id, const ScanRecord& record)
{
    insert.bindInt64(1, id);
    insert.bindText(2, presetName(record));
    insert.bindInt64(3, record.format);
    insert.bindText(4, record.dbPath);
    insert.bindInt64(5, record.last);
    bindRecordTexts(insert, 6, record);
    insert.stepDone();
    insert.reset();
}

// `keptUpTo`: rows with ids up to it were kept by this write phase (0: none).
void insertTagMappings(const AM_Sqlite::Database& database, const std::vector<ScanRecord>& records,
                       const std::vector<std::int64_t>& ids, std::int64_t keptUpTo)
{
    AM_Sqlite::Statement insert(database, kInsertTagSql);
    std::optional<AM_Sqlite::Statement> insertIfAbsent;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (ids[i] < 0)
            continue;
        const bool keepsItsTags = ids[i] <= keptUpTo && records[i].format != 1;
        if (keepsItsTags && !insertIfAbsent)
            insertIfAbsent.emplace(database, kInsertFileTagSql);
        AM_Sqlite::Statement& statement = keepsItsTags ? *insertIfAbsent : insert;
        for (const std::int64_t tagID : records[i].tagIDs) {
            statement.bindInt64(1, ids[i]);
            statement.bindInt64(2, tagID);
            statement.stepDone();
            statement.reset();
        }
    }
}

void analyzeTagIndex(const AM_Sqlite::Database& database)
{
    if (AM_Sqlite::tableExists(database, "idt", "index"))
        database.exec("ANALYZE idt;");
}

// Puts the marks saved in main.favDump back on the presets that got a new id
// in this write phase (a kept preset kept its marks in main.tagMap), one
// mark per preset, then empties the dump. Marks 0 to 9999 are all carried,
// whatever the size of the favourites group now.
void restoreCarriedMarks(const AM_Sqlite::Database& database,
                         const std::unordered_map<std::string, std::int64_t>& newIdByKey)
{
    if (!AM_Sqlite::tableExists(database, "main.favDump", "table"))
        return;
    AM_Sqlite::Statement dump(database, "SELECT path, name, format, tagID FROM main.favDump;");
    AM_Sqlite::Statement insert(database, kInsertTagSql);
    std::unordered_set<std::int64_t> marked;
    for (;;) {
        const int result = dump.step();
        if (result == SQLITE_DONE)
            break;
        if (result != SQLITE_ROW)
            AM_Sqlite::exceptions::throwSqliteError(result);
        const std::int64_t tagID = dump.columnInt64(3);
        if (tagID < 0 || tagID >= AM_Tags::kFirstTagId)
            continue;
        std::string path = dump.columnText(0);
        for (char& c : path) {
            if (c == '\\')
                c = '/';
        }
        const auto found = newIdByKey.find(presetKey(path, dump.columnText(1), dump.columnInt64(2)));
        if (found == newIdByKey.end() || !marked.insert(found->second).second)
            continue;
        insert.bindInt64(1, found->second);
        insert.bindInt64(2, tagID);
        insert.stepDone();
        insert.reset();
    }
    database.exec("DELETE FROM main.favDump;");
}

// Full scan: rows kept by key, updated from the files; new rows above every id.
void writeFullLibrary(const AM_Sqlite::Database& database, const std::vector<ScanRecord>& records)
{
    ExistingRows existing = readExistingRows(database, false);
    // Only ".z2o" files carry their tags; the tags of the other formats live
    // in the database alone and stay with their kept rows.
    database.exec("DELETE FROM main.tagMap WHERE tagID >= 10000 AND presetID IN "
                  "(SELECT presetID FROM main.presets WHERE format = 1);");

    std::vector<std::int64_t> ids(records.size(), -1);
    std::unordered_set<std::int64_t> kept;
    std::unordered_map<std::string, std::int64_t> newIdByKey;
    {
        AM_Sqlite::Statement insert(database, kInsertPresetSql);
        AM_Sqlite::Statement update(database, kUpdatePresetSql);
        std::int64_t nextId = existing.maxId;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const ScanRecord& record = records[i];
            if (record.format == 0)
                continue;
            std::string key = presetKey(record.dbPath, presetName(record), record.format);
            const auto found = existing.idByKey.find(key);
            if (found != existing.idByKey.end() && kept.insert(found->second).second) {
                ids[i] = found->second;
                update.bindInt64(1, record.last);
                bindRecordTexts(update, 2, record);
                update.bindInt64(6, ids[i]);
                update.stepDone();
                update.reset();
                continue;
            }
            ids[i] = ++nextId;
            insertPreset(insert, ids[i], record);
            newIdByKey.try_emplace(std::move(key), ids[i]);
        }
    }
    {
        AM_Sqlite::Statement remove(database, "DELETE FROM main.presets WHERE presetID=?;");
        for (const std::int64_t id : existing.ids) {
            if (kept.count(id) != 0)
                continue;
            remove.bindInt64(1, id);
            remove.stepDone();
            remove.reset();
        }
    }
    // The marks of vanished presets go with them.
    database.exec("DELETE FROM main.tagMap WHERE presetID NOT IN (SELECT presetID FROM main.presets);");
    analyzeTagIndex(database);
    insertTagMappings(database, records, ids, existing.maxId);
    restoreCarriedMarks(database, newIdByKey);
}

// Add-new scan: only records without a row (names compared as NOCASE does).
void writeNewPresets(const AM_Sqlite::Database& database, const std::vector<ScanRecord>& records)
{
    ExistingRows existing = readExistingRows(database, true);
    std::vector<std::int64_t> ids(records.size(), -1);
    {
        AM_Sqlite::Statement insert(database, kInsertPresetSql);
        std::int64_t nextId = existing.maxId;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const ScanRecord& record = records[i];
            if (record.format == 0)
                continue;
            if (!existing.idByKey
                     .try_emplace(presetKey(record.dbPath, foldAsciiCase(presetName(record)), record.format), 0)
                     .second)
                continue;
            ids[i] = ++nextId;
            insertPreset(insert, ids[i], record);
        }
    }
    analyzeTagIndex(database);
    insertTagMappings(database, records, ids, 0);
}

double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// An added-presets scan passes over the files the library has rows for.
void passOverKnownRecords(const AM_Sqlite::Database& database, std::vector<ScanRecord>& records)
{
    const ExistingRows existing = readExistingRows(database, true);
    for (ScanRecord& record : records) {
        if (existing.idByKey.count(presetKey(record.dbPath, foldAsciiCase(presetName(record)), record.format)) != 0)
            record.format = 0;
    }
}

// A held-off scan writes no sooner than kHoldOffSeconds after its start.
void waitOutHoldOff(const ScanClock& clock, double secondsSoFar, const StopSignal& stop)
{
    const auto elapsed = static_cast<std::int64_t>(std::floor(secondsSoFar));
    if (elapsed < kHoldOffSeconds && clock.sleepUnlessStopped(std::chrono::seconds(kHoldOffSeconds - elapsed), stop))
        throw ScanStopped{};
}

} // namespace

void Database::Impl::runScan(std::int32_t databaseOrigin, bool verbose, bool holdOff, ScanType type)
{
    ScanArguments arguments{searchPaths, databaseOrigin, verbose, holdOff, type};
    scanProgress = 0.0f;
    scanning = true;
    runScanWith(arguments);
}

void Database::Impl::readScanRecords(std::vector<ScanRecord>& records)
{
    const std::size_t total = records.size();
    std::size_t read = 0;
    for (ScanRecord& record : records) {
        if (record.format == 0)
            continue;
        try {
            parsePresetFile(record.path, tagIndex, record);
            ++read;
            scanProgress = static_cast<float>(read) / static_cast<float>(total);
        } catch (const std::exception&) {
            // The record keeps what it received and is still written.
        }
        if (stopScan.isRequested())
            throw ScanStopped{};
    }
}

void Database::Impl::writeScanResult(const AM_Sqlite::Database& database, const ScanArguments& arguments,
                                     const std::vector<ScanRecord>& records, bool treeIsCurrent,
                                     std::uint64_t generation, const FolderCacheNode& tree)
{
    AM_Sqlite::Transaction transaction(database, AM_Sqlite::Transaction::Mode::immediate);
    if (arguments.type == ScanType::full)
        writeFullLibrary(database, records);
    else
        writeNewPresets(database, records);
    // The first build of a new file takes the marks of the old mark files.
    if (arguments.databaseOrigin == 0 && !arguments.searchPaths.empty()) {
        const fs::path& folder = arguments.searchPaths.front().folder;
        importLegacyMarks(database, tags, folder / "Junk.db.txt", 0);
        importLegacyMarks(database, tags, folder / "Favourites.db.txt", 1);
    }
    // A rebuild of the folder cache that began after this walk wins.
    if (treeIsCurrent && generation == folderCacheGeneration_.load())
        writeFolderCache(tree, database, arguments.verbose);
    database.exec(tagsDatabaseFile.empty() ? "UPDATE main.globals SET scan=0, dbcc = dbcc + 1;"
                                           : "UPDATE main.globals SET scan=0, dbcc = dbcc + 1, "
                                             "tagCreate = (SELECT creation FROM tagsDB.tagGlobals);");
    transaction.commit();
}

void Database::Impl::endUnwrittenScan(const AM_Sqlite::Database* database, bool libraryComplete,
                                      ScanResult result) noexcept
{
    try {
        if (database)
            database->exec("UPDATE main.globals SET scan=3;");
    } catch (const std::exception& exception) {
        logMessage("sqlite exception: %s", exception.what());
    }
    state = libraryComplete ? ScanState::ready : ScanState::rebuilding;
    lastScanResult = result;
    if (result == ScanResult::failed)
        updateFailed = true;
}

void Database::Impl::runScanWith(const ScanArguments& arguments) noexcept
{
    const ScanClock& scanClock = clock();
    const auto started = scanClock.now();
    std::unique_ptr<ScanConnection> scan;
    bool libraryComplete = false;
    const auto stopCheck = [this] {
        if (stopScan.isRequested())
            throw ScanStopped{};
    };
    const auto endUnwritten = [&](ScanResult result) noexcept {
        endUnwrittenScan(scan ? &scan->database() : nullptr, libraryComplete, result);
    };

    try {
        scan = std::make_unique<ScanConnection>(connectionName, inMemory, stopScan, tagsAttachName());
        const AM_Sqlite::Database& database = scan->database();
        libraryComplete = libraryHoldsCompletedScan(database);
        const std::uint64_t generation = folderCacheGeneration_.load();

        PresetFolderWalk walk(&stopScan, true);
        for (const SearchPath& searchPath : arguments.searchPaths) {
            walk.walkSearchPath(searchPath);
            stopCheck();
        }
        auto tree = std::make_shared<const FolderCacheNode>(std::move(walk.tree()));
        const bool treeIsCurrent = publishScanFolderTreeIfCurrent(generation, tree);
        const auto walked = scanClock.now();
        if (state != ScanState::rebuilding)
            state = ScanState::reading;

        std::vector<ScanRecord> records = std::move(walk.records());
        if (arguments.type == ScanType::addNew)
            passOverKnownRecords(database, records);
        const std::size_t total = records.size();
        readScanRecords(records);
        stopCheck();
        const auto readDone = scanClock.now();

        if (arguments.holdOff)
            waitOutHoldOff(scanClock, secondsBetween(started, readDone), stopScan);
        stopCheck();

        state = ScanState::rebuilding;
        writeScanResult(database, arguments, records, treeIsCurrent, generation, *tree);
        if (arguments.verbose) {
            const auto written = scanClock.now();
            logMessage("preset scan: %d files, walk %.3f s, read %.3f s, write %.3f s", static_cast<int>(total),
                       secondsBetween(started, walked), secondsBetween(walked, readDone),
                       secondsBetween(readDone, written));
        }
        if (!inMemory)
            writeMarksFile(database, filePath_);
        scanProgress = 1.0f;
        state = ScanState::ready;
        lastScanResult = ScanResult::completed;
    } catch (const ScanStopped&) {
        endUnwritten(ScanResult::stopped);
    } catch (const std::exception& exception) {
        // A busy database given up on because of a stop request is a stop.
        if (stopScan.isRequested()) {
            endUnwritten(ScanResult::stopped);
        } else {
            logMessage("sqlite exception: %s", exception.what());
            endUnwritten(ScanResult::failed);
        }
    } catch (...) {
        logMessage("preset scan: unknown exception");
        endUnwritten(ScanResult::failed);
    }
    scan.reset();
    scanning = false;
}

} // namespace AM_Presets
