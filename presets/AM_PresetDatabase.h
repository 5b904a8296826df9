#pragma once
// The preset database: one SQLite file per product that every plug-in
// instance opens, with a row per preset file, the tags and marks of each
// preset, a folder cache and the attached tags database (tagsDB).
//
// Design note:
// - AM_Presets::Database is the thin facade the preset manager holds in
//   shared ownership; Database::Impl holds the connection, the scan lock,
//   the statement slots, the tag model and the scan state. Its operations
//   live in files named by concern: AM_PresetDatabase.cpp (construction,
//   connection set-up, destruction), AM_PresetDatabase_Rows.cpp (preset rows).
// - Connection settings: serialised mode, foreign keys off, synchronous
//   level 3 (EXTRA) and a write-ahead journal (an in-memory database keeps
//   SQLite's "memory" journal).
// - States (`state`, set by the scan start and the scan): 0 constructed,
//   1 starting, 2 scanning here, 4 another process scans, 5 a scan is due,
//   6 ready. `announcedState` is the last state told to the delegates.
// - Threads: everything runs on the host's main thread except the scan,
//   which works on the same connection (SQLite serialises it) and holds
//   `mutex` for its whole run. `state`, `scanning`, `stopScan` and
//   `scanProgress` cross threads without the mutex and are atomic.
// - Destruction stops and joins a running scan, then releases the slots, the
//   lock (deleting the lock file this process held) and the connection. The
//   Impl must not be destroyed on its own scan thread.

#include "presets/AM_FileLock.h"
#include "presets/AM_Sqlite.h"
#include "presets/AM_TagModel.h"

#include <boost/filesystem/path.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace AM_Presets {

class DatabaseUpdatesDelegate;

/// The facade of one preset database file.
class Database {
public:
    class Impl;

    /// [main] Opens and configures the database at `filePath` (":memory:" for
    /// an in-memory one). Throws the AM_Sqlite exception of a failing open or
    /// pragma (for example notadb for a file that is not a database); the
    /// preset manager then falls back to ":memory:".
    explicit Database(const std::string& filePath);
    virtual ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// [any] The implementation, through which the preset system reaches the database.
    Impl& impl() noexcept { return *impl_; }
    const Impl& impl() const noexcept { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

/// One preset folder to scan and the database root it appears under.
struct SearchPath {
    std::string databaseRoot;
    boost::filesystem::path folder;
};

class Database::Impl {
public:
    /// [main] Opens `filePath` (flags 0x50006) and applies the connection
    /// settings; see Database::Database.
    Impl(Database& owner, const std::string& filePath);
    virtual ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    /// [main, worker] Inserts one main.presets row and returns its presetID,
    /// or -1 when SQLite rejected it (for example an id in use). Without
    /// `presetID` the id is MAX(presetID) + 1. A failing bind throws. Called
    /// for single preset files added outside a full scan.
    std::int64_t insertPresetRow(const std::string& name, std::int32_t format, const std::string& path,
                                 std::int64_t last, const std::string& author, const std::string& desc,
                                 const std::string& use, const std::string& bank,
                                 std::optional<std::int64_t> presetID = std::nullopt);

    // Members, in the order they are built (and destroyed in reverse).
    AM_Sqlite::Database connection;                   // the one shared connection (serialised mode)
    std::vector<SearchPath> searchPaths;              // preset folders to scan, registered by the preset manager
    AM_Tags::Description tags;                        // loaded by the scan start after tagsDB is attached
    AM_FileLock lock;                                 // "<file>.lock"; taken by the scan start
    std::atomic<std::int32_t> state{0};               // database state (see the design note)
    std::int32_t announcedState = 5;                  // last state told to the delegates
    bool notifying = false;                           // set while the delegates are being told
    std::int64_t nextPresetID = 0;                    // next presetID to hand out
    std::vector<DatabaseUpdatesDelegate*> delegates;  // registration order; not owned
    AM_Sqlite::StatementSlot insertPresetStatement;   // DatabaseSql::insertPreset
    AM_Sqlite::StatementSlot presetRowStatement;      // DatabaseSql::presetRow
    AM_Sqlite::StatementSlot presetMetaDataStatement; // DatabaseSql::presetMetaData
    AM_Sqlite::StatementSlot presetTagsStatement;     // DatabaseSql::presetTags
    std::thread scanThread;                           // the running or last scan
    std::atomic<float> scanProgress{0.0f};            // 0 to 1, read by the preset views
    std::atomic<bool> scanning{false};                // this process's scan thread runs
    std::atomic<bool> stopScan{false};                // stop request to the scan thread
    std::array<std::uint8_t, 6> fsEventFlags{};       // pending file-system changes
    std::mutex mutex;                                 // held by the scan and the folder-cache work
    Database& owner;                                  // the facade, passed to every delegate call
};

/// The SQL texts of the four statement slots (program constants).
namespace DatabaseSql {
extern const char* const insertPreset;
extern const char* const presetRow;
extern const char* const presetMetaData;
extern const char* const presetTags;
} // namespace DatabaseSql

} // namespace AM_Presets
