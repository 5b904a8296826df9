// Shared set-up of the preset database integration tests.

#include "AM_PresetLibraryFixture.h"

#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

namespace AM_PresetTest {

std::string presetText(const std::string& metaEntries)
{
    return "/*@Meta\n" + metaEntries + "\n*/\n#AM=Drumkrake\nparam=1\n";
}

std::vector<std::string> rows(const AM_Sqlite::Database& db, const std::string& sql)
{
    std::vector<std::string> result;
    AM_Sqlite::Statement statement(db, sql);
    const int columns = sqlite3_column_count(statement.get());
    while (statement.step() == SQLITE_ROW) {
        std::string row;
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                row += '|';
            row += statement.columnIsNull(column) ? std::string("NULL") : statement.columnText(column);
        }
        result.push_back(row);
    }
    return result;
}

std::int64_t tagId(const AM_Sqlite::Database& db, const std::string& name)
{
    AM_Sqlite::Statement statement(db, "SELECT tagID FROM tagsDB.tags WHERE name=?;");
    statement.bindText(1, name);
    return statement.step() == SQLITE_ROW ? statement.columnInt64(0) : -1;
}

// Lists compare element by element, so the ORDER BY clauses keep equal tables equal whatever order
// SQLite would read them in.
LibrarySnapshot snapshot(const AM_Sqlite::Database& db)
{
    LibrarySnapshot result;
    result.presets = rows(db, "SELECT * FROM main.presets ORDER BY presetID;");
    result.tagMap = rows(db, "SELECT presetID, tagID FROM main.tagMap ORDER BY presetID, tagID;");
    // Without the table the list stays empty, so a missing dirCache and an empty one compare as
    // equal.
    if (AM_Sqlite::tableExists(db, "main.dirCache", "table"))
        result.dirCache = rows(db, "SELECT level, fsPath, dbPath FROM main.dirCache ORDER BY rowid;");
    result.globals = rows(db, "SELECT version, creation, dbcc, tagCreate FROM main.globals;");
    return result;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LibrarySnapshot.
void PrintTo(const LibrarySnapshot& snapshot, std::ostream* out)
{
    const auto print = [out](const char* name, const std::vector<std::string>& lines) {
        *out << "\n  " << name << ":";
        for (const std::string& line : lines)
            *out << " [" << line << "]";
    };
    print("presets", snapshot.presets);
    print("tagMap", snapshot.tagMap);
    print("dirCache", snapshot.dirCache);
    print("globals", snapshot.globals);
}

Library::Library()
{
    const fs::path dir = AM_Test::makeTempDir("library");
    folder = dir / "Presets";
    fs::create_directories(folder);
    fs::create_directories(dir / "data");
    tagDescription = dir / "data" / "Fixture_TagList.tags";
    nksMapping = dir / "data" / "Fixture_TagList.nksmap";
    fs::copy_file(AM_Test::dataPath("presets/Fixture_TagList.tags"), tagDescription);
    fs::copy_file(AM_Test::dataPath("presets/Fixture_TagList.nksmap"), nksMapping);
    // The database lies beside the preset folder, not in it, so the scanned tree holds only what
    // the tests write.
    databaseFile = (dir / "Presets.db").string();
    searchPaths = {{"Local", folder}};
}

fs::path Library::write(const std::string& relative, const std::string& contents, std::int64_t mtime)
{
    const fs::path path = folder / relative;
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(AM_Test::writeFile(path.string(), contents)) << path;
    // Set after the contents, because writing the file would move the time on again.
    fs::last_write_time(path, static_cast<std::time_t>(mtime));
    return path;
}

std::unique_ptr<AM_Presets::Database> Library::open(const std::string& file)
{
    return open(file, searchPaths);
}

std::unique_ptr<AM_Presets::Database> Library::open(const std::string& file,
                                                    std::vector<AM_Presets::SearchPath> paths)
{
    auto database = std::make_unique<AM_Presets::Database>(file.empty() ? databaseFile : file);
    implOf(*database).searchPaths = std::move(paths);
    return database;
}

// The result is what the start of the scan returned, kept across the wait; how the scan ended has
// to be read from the database.
bool Library::scanAndWait(AM_Presets::Database& database, const Library& library, bool force, bool holdOff)
{
    const bool holds = implOf(database).scan(library.tagDescription, library.nksMapping, false, force, holdOff);
    waitForScan(database);
    return holds;
}

void Library::waitForScan(AM_Presets::Database& database)
{
    // A start retried meanwhile may start the scan thread: it is taken back
    // first (the tick or a rescan takes a start still pending up again).
    implOf(database).stopStartRetryAndWait();
    // A thread that never started or was already joined is not joinable, so repeated waits do no
    // harm.
    if (implOf(database).scanThread.joinable())
        implOf(database).scanThread.join();
}

int failMatchingSql(AM_SqliteTesting::Operation operation, const char* sql, void* context)
{
    auto* fault = static_cast<SqlFault*>(context);
    // A statement shorter than the prefix never matches, while an empty prefix matches every
    // statement of the operation.
    if (operation != fault->operation || std::string_view(sql).substr(0, fault->prefix.size()) != fault->prefix)
        return 0;
    ++fault->hits;
    return fault->result;
}

void CallRecorder::record(const std::string& call)
{
    // Logged before the callback runs, so the entry is there even if onState throws.
    log_.push_back(name_ + " " + call);
    if (call.rfind("state ", 0) == 0 && onState)
        onState();
}

void CallRecorder::handleDatabaseClosing(AM_Presets::Database*)
{
    log_.push_back(name_ + " closing");
    if (leaveOnClosing)
        leaveOnClosing->removeDelegate(this);
}

void FakeTimerList::addTimerClient(AM_TimerClient* client)
{
    if (std::find(clients.begin(), clients.end(), client) == clients.end())
        clients.push_back(client);
}

void FakeTimerList::removeTimerClient(AM_TimerClient* client)
{
    if (walking_) {
        // Erasing now would invalidate the iterator of the loop in tick. The client stays listed
        // until the walk ends and may still get its tick.
        deferred_.push_back(client);
        return;
    }
    clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
}

void FakeTimerList::tick()
{
    walking_ = true;
    std::vector<AM_TimerClient*> dropped;
    for (AM_TimerClient* client : clients) {
        if (!client->onTimerTick())
            dropped.push_back(client);
    }
    // Must be cleared before the removals below, or removeTimerClient would only defer them again.
    // With clients A, B and C, where A returns false and B removes C, dropped becomes A, C and
    // only B stays.
    walking_ = false;
    dropped.insert(dropped.end(), deferred_.begin(), deferred_.end());
    deferred_.clear();
    for (AM_TimerClient* client : dropped)
        removeTimerClient(client);
}

bool GateClock::sleepUnlessStopped(std::chrono::seconds duration, const AM_Presets::StopSignal& stop) const
{
    // Stored before reached_ is set, so a test back from waitUntilReached reads the duration of
    // this sleep.
    requestedSeconds = duration.count();
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        reached_ = true;
    }
    changed_.notify_all();
    // Released by the test, or woken by the stop request like the real sleep.
    for (;;) {
        {
            // The lock is held for the check only, so release can take the mutex between two
            // polls.
            const std::lock_guard<std::mutex> guard(mutex_);
            if (released_)
                return stop.isRequested();
        }
        // Polling every 2 ms notices both a stop request and a release, which is why release
        // notifies nobody.
        if (stop.waitFor(std::chrono::milliseconds(2)))
            return true;
    }
}

void GateClock::waitUntilReached() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return reached_; });
}

void GateClock::release() const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    // Never reset, so later sleeps on this clock return at once.
    released_ = true;
}

} // namespace AM_PresetTest
