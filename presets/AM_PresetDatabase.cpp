// Construction, connection set-up and destruction of the preset database.

#include "presets/AM_PresetDatabaseImpl.h"

#include <sqlite3.h>
#include <strings.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <string_view>

namespace AM_Presets {

namespace DatabaseSql {

// The marks of a preset are its tag ids below the first ordinary tag id.
static_assert(AM_Tags::kFirstTagId == 10000);
#define AM_FIRST_TAG_ID_TEXT "10000"

const char* const insertPreset =
    "INSERT INTO main.presets (presetID, name, format, path, last, author, desc, use, bank) "
    "VALUES(?, ?, ?, ?, ?,  ?, ?, ?,?);";
const char* const presetRow =
    "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN tagMap m ON "
    "m.presetID = p.presetID AND m.tagID < " AM_FIRST_TAG_ID_TEXT " WHERE p.presetID=?;";
const char* const presetMetaData = "SELECT author, desc, use, bank FROM main.presets WHERE presetID=?;";
const char* const presetTags = "SELECT tagID FROM main.tagMap WHERE presetID=? ORDER BY tagID;";

#undef AM_FIRST_TAG_ID_TEXT

} // namespace DatabaseSql

namespace {

constexpr char kInMemoryPath[] = ":memory:";
// The main thread waits this long for a database another connection holds
// (the scan's write phase, another process's); the scan thread waits longer.
constexpr int kMainBusyTimeoutMs = 2000;

// Reads the journal mode; true when it is WAL. A step without a row counts as not WAL.
bool journalIsWal(const AM_Sqlite::Database& connection)
{
    AM_Sqlite::Statement query(connection, "PRAGMA journal_mode;");
    const int result = query.step();
    if (result != SQLITE_ROW) {
        if (result != SQLITE_DONE)
            AM_Sqlite::exceptions::throwSqliteError(result);
        return false;
    }
    const std::string mode = query.columnText(0);
    constexpr std::array<std::string_view, 6> knownModes{"OFF", "DELETE", "TRUNCATE", "PERSIST", "MEMORY", "WAL"};
    for (std::string_view known : knownModes) {
        if (mode.size() == known.size() && ::strncasecmp(mode.c_str(), known.data(), known.size()) == 0)
            return known == "WAL";
    }
    return false;
}

// An in-memory database that a second connection of this process can open:
// a memdb name beginning with "/" is shared by every connection using it.
std::string connectionNameFor(const std::string& filePath)
{
    if (filePath != kInMemoryPath)
        return filePath;
    static std::atomic<unsigned> counter{0};
    return "file:/am-presets-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "?vfs=memdb";
}

} // namespace

Database::Database(const std::string& filePath) : impl_(std::make_unique<Impl>(*this, filePath)) {}

Database::~Database() = default;

Database::Impl::Impl(Database& databaseOwner, const std::string& filePath)
    : inMemory(filePath == kInMemoryPath),
      connectionName(connectionNameFor(filePath)),
      connection(connectionName.c_str(), inMemory ? AM_Sqlite::kOpenUri : 0),
      lock(inMemory ? std::string() : filePath + ".lock"),
      insertPresetStatement(connection, DatabaseSql::insertPreset),
      presetRowStatement(connection, DatabaseSql::presetRow),
      presetMetaDataStatement(connection, DatabaseSql::presetMetaData),
      presetTagsStatement(connection, DatabaseSql::presetTags),
      owner(databaseOwner)
{
    configureConnection();
}

void Database::Impl::configureConnection()
{
    connection.exec("PRAGMA foreign_keys=OFF");
    connection.exec("PRAGMA synchronous=3");
    if (!journalIsWal(connection))
        connection.exec("PRAGMA journal_mode = WAL");
    connection.setBusyTimeout(kMainBusyTimeoutMs);
}

Database::Impl::~Impl()
{
    if (observer) {
        observer->removeListener(this);
        observer.reset();
    }
    // A view manager must not tick a destroyed Impl.
    for (const TimerListCount& entry : timerLists_)
        entry.timerList->removeTimerClient(this);
    timerLists_.clear();
    if (scanThread.joinable() && scanThread.get_id() == std::this_thread::get_id()) {
        // Destroyed on its own scan thread (a caller's fault): a joinable
        // std::thread would terminate the host.
        scanThread.detach();
    }
    stopScanAndWait();
    // The remaining members go in reverse order of declaration: the slots
    // (last first), the delegate list, the lock (released, its file kept),
    // the tag model, the search paths and last the connection.
}

} // namespace AM_Presets
