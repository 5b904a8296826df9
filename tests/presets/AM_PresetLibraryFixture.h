#pragma once
// Shared set-up of the preset database integration tests: a temporary
// library folder with preset files, a copy of the fixture tag vocabulary
// (the tags database is built beside it), and helpers to open, scan and
// read the database back.

#include "presets/AM_DatabaseUpdatesDelegate.h"
#include "presets/AM_PresetDatabaseImpl.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace AM_PresetTest {

namespace fs = boost::filesystem;

/// A meta block as the preset files carry it, followed by a parameter line.
std::string presetText(const std::string& metaEntries);

/// Every row of `sql` as "a|b|c" (NULL as "NULL").
std::vector<std::string> rows(const AM_Sqlite::Database& db, const std::string& sql);

/// The tag id of `name` in the attached tags database (-1 when unknown).
std::int64_t tagId(const AM_Sqlite::Database& db, const std::string& name);

/// The library state a scan must leave alone when it writes nothing.
struct LibrarySnapshot {
    std::vector<std::string> presets;
    std::vector<std::string> tagMap;
    std::vector<std::string> dirCache;
    std::vector<std::string> globals; // scan column left out
    bool operator==(const LibrarySnapshot&) const = default;
};
LibrarySnapshot snapshot(const AM_Sqlite::Database& db);
/// Readable failure output.
void PrintTo(const LibrarySnapshot& snapshot, std::ostream* out);

/// A folder tree in a temporary folder, with its search path "Local".
class Library {
public:
    Library();

    /// Writes `relative` below the library folder (folders made as needed)
    /// with a fixed modification time.
    fs::path write(const std::string& relative, const std::string& contents, std::int64_t mtime = 1700000000);

    /// A database on `databaseFile` (default: the library's own) with the
    /// given search paths (default: the library folder as "Local").
    std::unique_ptr<AM_Presets::Database> open(const std::string& databaseFile = {});
    std::unique_ptr<AM_Presets::Database> open(const std::string& databaseFile,
                                               std::vector<AM_Presets::SearchPath> searchPaths);

    /// Runs the scan start and waits for the scan thread it started.
    static bool scanAndWait(AM_Presets::Database& database, const Library& library, bool force = false,
                            bool holdOff = false);
    /// Waits for the running scan thread (if any) to end, after stopping a
    /// start retry that runs.
    static void waitForScan(AM_Presets::Database& database);

    fs::path folder;         // the preset folder of the search path "Local"
    fs::path tagDescription; // copy of the fixture ".tags"
    fs::path nksMapping;     // copy of the fixture ".nksmap"
    std::string databaseFile;
    std::vector<AM_Presets::SearchPath> searchPaths;
};

/// A delegate that records the states it is told.
class StateRecorder : public AM_Presets::DatabaseUpdatesDelegate {
public:
    void handleDatabaseStateChanged(AM_Presets::Database*, std::int32_t state, bool) override
    {
        states.push_back(state);
    }
    void handleSearchListChanged(AM_Presets::Database*) override { ++searchListChanges; }
    std::vector<std::int32_t> states;
    int searchListChanges = 0;
};

/// A delegate that writes every call it receives into a shared log as
/// "<name> <call>" ("A state 6", "B content", "A folders", ...).
class CallRecorder : public AM_Presets::DatabaseUpdatesDelegate {
public:
    CallRecorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void handleDatabaseStateChanged(AM_Presets::Database*, std::int32_t state, bool) override
    {
        record("state " + std::to_string(state));
    }
    void handlePresetContentChanged(AM_Presets::Database*) override { record("content"); }
    void handlePresetListChanged(AM_Presets::Database*) override { record("list"); }
    void handlePresetFoldersChanged(AM_Presets::Database*, bool) override { record("folders"); }
    void handleDatabaseClosing(AM_Presets::Database* database) override;
    /// Called after the call was logged (may remove delegates, throw...).
    std::function<void()> onState;
    /// The database to leave on closing (as a module preset list does).
    AM_Presets::Database::Impl* leaveOnClosing = nullptr;

private:
    void record(const std::string& call);
    std::string name_;
    std::vector<std::string>& log_;
};

/// The timer list of a view manager: walks its clients on `tick`, with
/// removals during the walk deferred to its end.
class FakeTimerList : public AM_TimerClientList {
public:
    void addTimerClient(AM_TimerClient* client) override;
    void removeTimerClient(AM_TimerClient* client) override;
    void tick();
    std::vector<AM_TimerClient*> clients;

private:
    bool walking_ = false;
    std::vector<AM_TimerClient*> deferred_;
};

/// A scan clock whose hold-off sleep blocks until released (or stopped) and
/// records what it was asked to sleep.
class GateClock : public AM_Presets::ScanClock {
public:
    bool sleepUnlessStopped(std::chrono::seconds duration, const AM_Presets::StopSignal& stop) const override;
    /// [main] Waits until the scan sleeps in the hold-off.
    void waitUntilReached() const;
    /// [main] Lets the sleeping scan go on.
    void release() const;

    mutable std::atomic<std::int64_t> requestedSeconds{-1};

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable bool reached_ = false;
    mutable bool released_ = false;
};

/// Makes every call of `operation` whose SQL begins with `prefix` fail with
/// `result` (SQLITE_BUSY by default: another process holds the database).
struct SqlFault {
    std::string prefix;
    AM_SqliteTesting::Operation operation = AM_SqliteTesting::Operation::step;
    int result = 5;
    int hits = 0;
};
/// The fault hook of a SqlFault (its context).
int failMatchingSql(AM_SqliteTesting::Operation operation, const char* sql, void* context);

/// Installs a fault hook for the lifetime of the object.
class FaultHookGuard {
public:
    FaultHookGuard(AM_SqliteTesting::FaultHook hook, void* context)
    {
        AM_SqliteTesting::setFaultHook(hook, context);
    }
    ~FaultHookGuard() { AM_SqliteTesting::setFaultHook(nullptr, nullptr); }
    FaultHookGuard(const FaultHookGuard&) = delete;
    FaultHookGuard& operator=(const FaultHookGuard&) = delete;
};

} // namespace AM_PresetTest
