// Scan states, rescans, the scan thread and the poll of the scan column.

#include "presets/AM_PresetDatabaseImpl.h"

#include "ObjectLibrary/AM_Logger.h"
#include "presets/AM_DatabaseUpdatesDelegate.h"

#include <pthread.h>

#include <string_view>
#include <system_error>

namespace AM_Presets {

namespace {

constexpr char kScanThreadName[] = "tarvo preset scan";

// Thread names hold 15 characters and the terminating zero.
void nameScanThread()
{
    char name[16] = {};
    std::string_view(kScanThreadName).copy(name, sizeof name - 1);
    pthread_setname_np(pthread_self(), name);
}

} // namespace

std::int64_t Database::Impl::getScanState() const
{
    try {
        const std::int64_t value = connection.queryInt64("SELECT scan FROM main.globals;");
        return ScanColumn::isDue(value) ? value : std::int64_t{ScanColumn::done};
    } catch (const AM_Sqlite::sqlite_exception& exception) {
        logMessage("sqlite exception: %s", exception.what());
        return ScanColumn::stopped;
    }
}

void Database::Impl::setScanState(std::int32_t value) const
{
    static constexpr const char* kUpdates[] = {"UPDATE main.globals SET scan=0;", "UPDATE main.globals SET scan=1;",
                                               "UPDATE main.globals SET scan=2;", "UPDATE main.globals SET scan=3;"};
    if (value < 0 || value > 3)
        return;
    connection.exec(kUpdates[value]);
}

void Database::Impl::announceState(std::int32_t value)
{
    state = value;
    announceIfChanged(value);
}

void Database::Impl::writeFavouritesDump(const AM_Sqlite::Database& on)
{
    if (AM_Sqlite::tableExists(on, "main.favDump", "table")) {
        // An empty library has no marks to save; a dump it holds was left by
        // a rebuild that did not finish, or carries the marks of a damaged
        // file moved aside, and must reach the next scan.
        if (on.queryInt64("SELECT EXISTS(SELECT 1 FROM main.presets);") == 0)
            return;
        on.exec("DELETE FROM main.favDump;");
        on.exec("INSERT INTO main.favDump SELECT p.path, p.name, p.format, m.tagID FROM main.presets p, "
                "main.tagMap m WHERE m.presetID = p.presetID AND m.tagID <= 9999 ORDER BY p.name COLLATE NOCASE;");
    } else {
        on.exec("CREATE TABLE main.favDump AS SELECT p.path, p.name, p.format, m.tagID FROM main.presets p, "
                "main.tagMap m WHERE m.presetID = p.presetID AND m.tagID <= 9999 ORDER BY p.name COLLATE NOCASE;");
    }
}

bool Database::Impl::dumpFavourites(bool)
{
    try {
        AM_Sqlite::Transaction transaction(connection, AM_Sqlite::Transaction::Mode::immediate);
        writeFavouritesDump(connection);
        transaction.commit();
        return true;
    } catch (const std::exception& exception) {
        logMessage("sqlite exception: %s", exception.what());
        return false;
    }
}

void Database::Impl::incrementChangeCounter() const
{
    try {
        if (pendingChangeCount_ == 0) {
            connection.exec("UPDATE main.globals SET dbcc = dbcc + 1;");
        } else {
            AM_Sqlite::Statement bump(connection, "UPDATE main.globals SET dbcc = dbcc + ?;");
            bump.bindInt64(1, pendingChangeCount_ + 1);
            bump.stepDone();
        }
        pendingChangeCount_ = 0;
        changeCounterFailureLogged_ = false;
    } catch (const std::exception& exception) {
        // No retry loop here: the main thread must not sleep. The bump is
        // carried to the next one that gets through.
        ++pendingChangeCount_;
        if (!changeCounterFailureLogged_)
            logMessage("sqlite exception: %s", exception.what());
        changeCounterFailureLogged_ = true;
    }
}

void Database::Impl::bumpChangeCounterIn() const
{
    connection.exec("UPDATE main.globals SET dbcc = dbcc + 1;");
}

bool Database::Impl::startScanThread(std::int32_t databaseOrigin, bool verbose, bool holdOff, ScanType type)
{
    if (scanThread.joinable())
        scanThread.join();
    ScanArguments arguments{searchPaths, databaseOrigin, verbose, holdOff, type};
    // Set before the thread exists, so that no poll in between reads the
    // scan column as another process's scan, nor the last scan's progress.
    scanProgress = 0.0f;
    scanning = true;
    try {
        scanThread = std::thread([this, arguments = std::move(arguments)] {
            nameScanThread();
            runScanWith(arguments);
        });
    } catch (const std::system_error& error) {
        logMessage("preset scan: no thread: %s", error.what());
        scanning = false;
        return false;
    }
    return true;
}

void Database::Impl::stopScanAndWait()
{
    if (!scanThread.joinable() || scanThread.get_id() == std::this_thread::get_id())
        return;
    stopScan.request();
    scanThread.join();
    stopScan.clear();
}

void Database::Impl::stopFollowingAndWait()
{
    if (!followThread_.joinable() || followThread_.get_id() == std::this_thread::get_id())
        return;
    stopFollow_.request();
    followThread_.join();
    stopFollow_.clear();
}

void Database::Impl::followScanElsewhere()
{
    stopFollowingAndWait();
    if (inMemory)
        return;
    try {
        followThread_ = std::thread([this] {
            try {
                // A connection of its own: the main thread may reopen `connection`.
                const AM_Sqlite::Database watch(filePath_.c_str(), 0, AM_Sqlite::kOpenCreate);
                watch.setBusyTimeout(static_cast<int>(kFollowPeriod.count()));
                while (!stopFollow_.waitFor(kFollowPeriod)) {
                    std::int32_t current = state.load();
                    if (current != ScanState::scanningElsewhere && current != ScanState::rebuilding)
                        return;
                    std::int64_t column = ScanColumn::done;
                    try {
                        column = watch.queryInt64("SELECT scan FROM main.globals;");
                    } catch (const AM_Sqlite::sqlite_exception&) {
                        continue; // busy or in the middle of a rebuild: the next round reads again
                    }
                    if (column == ScanColumn::stopped)
                        continue;
                    if (column == ScanColumn::firstBuild || column == ScanColumn::scanning) {
                        if (current == ScanState::rebuilding)
                            state.compare_exchange_strong(current, ScanState::scanningElsewhere);
                        continue;
                    }
                    // The other scan has ended; a state moved meanwhile is left alone.
                    state.compare_exchange_strong(current, ScanState::ready);
                    return;
                }
            } catch (const std::exception& exception) {
                logMessage("preset database %s: the scan elsewhere is followed only by the timer: %s",
                           filePath_.c_str(), exception.what());
            }
        });
    } catch (const std::system_error& error) {
        logMessage("preset database %s: the scan elsewhere is followed only by the timer: %s", filePath_.c_str(),
                   error.what());
    }
}

bool Database::Impl::rescan(bool verbose, bool holdOff, ScanType type)
{
    if (scanning)
        return false;
    // A damaged or replaced file, or a start still pending, is taken up
    // first: the start it runs scans by itself.
    if (followFileTrouble(true))
        return scanning;
    const std::int32_t current = state;
    const bool afterUnfinishedScan = current == ScanState::rebuilding &&
                                     (lastScanResult == ScanResult::stopped || lastScanResult == ScanResult::failed);
    if (current != ScanState::ready && current != ScanState::opening && !afterUnfinishedScan)
        return false;
    // Only the holder of the lock scans; a holder that left may have freed it.
    if (!holdsScanLock() && !lock.tryLock())
        return false;
    const std::int64_t column = getScanState();
    if (column != ScanColumn::done && column != ScanColumn::stopped)
        return false;
    if (scanThread.joinable())
        scanThread.join();
    try {
        setScanState(ScanColumn::scanning);
    } catch (const std::exception& exception) {
        logMessage("sqlite exception: %s", exception.what());
        return false;
    }
    announceState(ScanState::scanning);
    if (type == ScanType::full)
        dumpFavourites(verbose);
    if (!startScanThread(2, verbose, holdOff, type)) {
        lastScanResult = ScanResult::failed;
        updateFailed = true;
        announceState(ScanState::ready);
        return false;
    }
    return true;
}

std::int32_t Database::Impl::resumeScan(bool dumpMarks)
{
    const std::int32_t previous = state;
    try {
        setScanState(ScanColumn::scanning);
        if (dumpMarks)
            dumpFavourites(false);
        // Set before the thread starts, which moves it on by itself.
        state = ScanState::scanning;
        if (startScanThread(2, false, false, ScanType::full))
            return ScanState::scanning;
    } catch (const std::exception& exception) {
        logMessage("sqlite exception: %s", exception.what());
    }
    state = previous;
    return previous;
}

std::int32_t Database::Impl::pollScanState()
{
    // A start the retry has under way may start the scan thread.
    if (scanning || startRetryRuns())
        return state;
    if (scanThread.joinable())
        scanThread.join();
    if (followFileTrouble(false))
        return state;
    const std::int32_t current = state;
    if (current == ScanState::none || current == ScanState::opening)
        return current;

    if (!holdsScanLock() && lock.tryLock()) {
        // The holder is gone. A scan it left unfinished is due here.
        try {
            connection.exec("UPDATE main.globals SET dbcc = 0;");
        } catch (const std::exception& exception) {
            logMessage("sqlite exception: %s", exception.what());
        }
        const std::int64_t column = getScanState();
        if (ScanColumn::isDue(column))
            return resumeScan(true);
        state = ScanState::ready;
        return ScanState::ready;
    }

    const std::int64_t column = getScanState();
    if (holdsScanLock() && column == ScanColumn::stopped && lastScanResult == ScanResult::stopped) {
        // A stop request (the last view closed) ended this process's scan;
        // the views are back, so the scan is taken up again.
        return resumeScan(false);
    }
    if (column == ScanColumn::done)
        state = ScanState::ready;
    else if (column == ScanColumn::firstBuild || column == ScanColumn::scanning)
        state = ScanState::scanningElsewhere;
    return state;
}

const ScanClock& Database::Impl::clock() const
{
    static const ScanClock realClock;
    return scanClock_ ? *scanClock_ : realClock;
}

void Database::Impl::setScanClock(std::shared_ptr<const ScanClock> clock)
{
    scanClock_ = std::move(clock);
}

} // namespace AM_Presets
