// Start-up retries and the repair of a damaged preset database: the quick
// check, moving a damaged file aside, reading the marks that survive in it,
// and following a file that another process replaced.
//
// Repair, in order (the holder of the scan lock only):
//  1. stop this process's scan; close the connection (slots released);
//  2. rename "<file>-wal", "<file>-shm" and "<file>" to "<file>.corrupt..."
//     (an older set is replaced; a companion the file lacks is removed from
//     the old set, so no stale WAL pairs with the new copy). Processes still
//     on the old file keep it, under its new name, with its companions;
//  3. read the surviving marks from "<file>.corrupt";
//  4. open "<file>" anew (created), write the marks into main.favDump and
//     run the start again: the new file gets the schema, the scan rebuilds
//     the library from the preset files and restores the marks.
// A process without the lock never moves or creates the file: it waits until
// the holder did (the device or inode at the path changed) and reopens it.

#include "presets/AM_PresetDatabaseImpl.h"

#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_OutsideFile.h"

#include <boost/filesystem/operations.hpp>
#include <pthread.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace AM_Presets {

namespace fs = boost::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Short: the start runs on the host's main thread, which must never wait
// for another connection longer than 100 ms at a time. A file another
// process holds (a long write phase, a locked rollback journal) leaves the
// start busy at once; the start retry completes it later.
constexpr int kStartupBusyTimeoutMs = 10;
constexpr int kStartupBudgetMs = 60;
// A start retried (by the start retry, or the tick when no thread could be
// made) waits no longer: the main thread may wait for an attempt under way
// when it takes the start back.
constexpr Database::Impl::StartupTimeouts kRetryTimeouts{kStartupBusyTimeoutMs, kStartupBudgetMs};
constexpr std::chrono::milliseconds kLongestStartRetryDelay{30000};
constexpr std::chrono::milliseconds kFirstBusyRetry{20};
constexpr std::chrono::milliseconds kLongestBusyRetry{1000};
// After damage was met, the quick check of the main file may take this long.
constexpr std::chrono::milliseconds kDamageCheckBudget{5000};
// Damage that the check did not confirm (in the tags database, say) is
// looked at again only after this long.
constexpr std::chrono::seconds kDamageCheckSpacing{60};
constexpr std::chrono::seconds kIdentityCheckSpacing{1};
// A second repair within this time is refused: a disk that keeps damaging
// the file must not make the start loop.
constexpr std::chrono::seconds kRepairSpacing{60};
// A damaged file larger than this is not copied into memory to repair its header.
constexpr std::uintmax_t kMaxRepairCopyBytes = 256u << 20;
// Thread names hold 15 characters and the terminating zero.
constexpr char kStartRetryThreadName[] = "tarvo db start";

std::atomic<int> testBusyTimeoutMs{0};
std::atomic<int> testBudgetMs{-1};

template <class Exception>
bool is(const std::exception& exception)
{
    return dynamic_cast<const Exception*>(&exception) != nullptr;
}

bool isDamage(const std::exception& exception)
{
    return is<AM_Sqlite::exceptions::corrupt>(exception) || is<AM_Sqlite::exceptions::notadb>(exception);
}

// --- Reading marks back ------------------------------------------------------

// The marks found so far: one per preset id, then one per preset key.
class MarkSalvage {
public:
    explicit MarkSalvage(const AM_Sqlite::Database& from) : from_(from) {}

    // Every pass reads until its first error; notadb means the header is
    // damaged and leaves the whole read.
    std::vector<Database::Impl::CarriedMark> read()
    {
        from_.exec("PRAGMA cell_size_check=ON; PRAGMA trusted_schema=OFF; PRAGMA query_only=ON;");
        // Through the tag-id index, then the table itself: either may be the damaged one.
        readPairs("SELECT presetID, tagID FROM main.tagMap WHERE tagID >= 0 AND tagID < 10000;");
        readPairs("SELECT presetID, tagID FROM main.tagMap NOT INDEXED WHERE tagID >= 0 AND tagID < 10000;");
        // The index idx holds every preset's key with its id, apart from the table's pages.
        readRows("SELECT presetID, path, name, format FROM main.presets INDEXED BY idx;", [this](auto& row) {
            keys_.try_emplace(row.columnInt64(0), Key{row.columnText(1), row.columnText(2), row.columnInt64(3)});
        });
        lookUpMissingKeys();
        std::vector<Database::Impl::CarriedMark> marks;
        std::set<std::string> marked;
        for (const auto& [presetID, tagID] : tagOfPreset_) {
            const auto key = keys_.find(presetID);
            if (key != keys_.end())
                add(marks, marked, key->second, tagID);
        }
        // Marks an unfinished rebuild had saved.
        readRows("SELECT path, name, format, tagID FROM main.favDump;", [&](auto& row) {
            const std::int64_t tagID = row.columnInt64(3);
            if (tagID >= 0 && tagID < AM_Tags::kFirstTagId)
                add(marks, marked, Key{row.columnText(0), row.columnText(1), row.columnInt64(2)}, tagID);
        });
        return marks;
    }

private:
    struct Key {
        std::string path;
        std::string name;
        std::int64_t format = 0;
    };

    static void add(std::vector<Database::Impl::CarriedMark>& marks, std::set<std::string>& marked, const Key& key,
                    std::int64_t tagID)
    {
        std::string text = key.path + '\0' + key.name + '\0' + std::to_string(key.format);
        if (marked.insert(std::move(text)).second)
            marks.push_back({key.path, key.name, key.format, tagID});
    }

    void readPairs(const char* sql)
    {
        readRows(sql, [this](auto& row) { tagOfPreset_.try_emplace(row.columnInt64(0), row.columnInt64(1)); });
    }

    void lookUpMissingKeys()
    {
        std::optional<AM_Sqlite::Statement> lookup;
        try {
            lookup.emplace(from_, "SELECT path, name, format FROM main.presets WHERE presetID=?;");
        } catch (const std::exception& exception) {
            rethrowNotADatabase(exception);
            return;
        }
        for (const auto& [presetID, tagID] : tagOfPreset_) {
            if (keys_.count(presetID) != 0)
                continue;
            try {
                lookup->reset();
                lookup->bindInt64(1, presetID);
                if (lookup->step() == SQLITE_ROW)
                    keys_.try_emplace(presetID,
                                      Key{lookup->columnText(0), lookup->columnText(1), lookup->columnInt64(2)});
            } catch (const std::exception& exception) {
                rethrowNotADatabase(exception);
            }
        }
    }

    template <class Row>
    void readRows(const char* sql, const Row& row)
    {
        try {
            AM_Sqlite::Statement statement(from_, sql);
            for (int result = statement.step(); result == SQLITE_ROW; result = statement.step())
                row(statement);
        } catch (const std::exception& exception) {
            // A table that is missing or damaged gives what came before the error.
            rethrowNotADatabase(exception);
        }
    }

    static void rethrowNotADatabase(const std::exception& exception)
    {
        if (is<AM_Sqlite::exceptions::notadb>(exception))
            throw;
    }

    const AM_Sqlite::Database& from_;
    std::map<std::int64_t, std::int64_t> tagOfPreset_; // presetID -> first mark found
    std::unordered_map<std::int64_t, Key> keys_;
};

void putBigEndian32(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

std::uint32_t bigEndian32(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | bytes[offset + static_cast<std::size_t>(i)];
    return value;
}

// Writes the header fields SQLite refuses a file for with values that fit
// any database this system writes: the magic text, rollback journaling (a
// copy in memory has no WAL), the fixed payload fractions, no freelist, the
// size taken from the copy's length, and valid schema format and encoding.
void repairHeader(std::vector<unsigned char>& bytes)
{
    static constexpr char kMagic[16] = "SQLite format 3";
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    bytes[18] = 1;
    bytes[19] = 1;
    bytes[20] = 0;
    bytes[21] = 64;
    bytes[22] = 32;
    bytes[23] = 32;
    for (const std::size_t offset : {28u, 32u, 36u, 52u, 64u})
        putBigEndian32(bytes, offset, 0);
    const std::uint32_t schemaFormat = bigEndian32(bytes, 44);
    if (schemaFormat < 1 || schemaFormat > 4)
        putBigEndian32(bytes, 44, 4);
    const std::uint32_t encoding = bigEndian32(bytes, 56);
    if (encoding < 1 || encoding > 3)
        putBigEndian32(bytes, 56, 1);
    std::fill(bytes.begin() + 72, bytes.begin() + 92, 0);
}

// The marks of a copy in memory whose header was repaired, trying the page
// size the header states (when it is one) and then the others; the reading
// with the most marks wins.
std::vector<Database::Impl::CarriedMark> readMarksOfRepairedCopy(const std::string& file)
{
    const AM_OutsideFile::FileContent copy = AM_OutsideFile::readFile(file, {kMaxRepairCopyBytes, true});
    if (!copy.ok() || copy.bytes.size() < 512)
        return {};
    const std::uintmax_t size = copy.bytes.size();
    std::vector<unsigned char> bytes(copy.bytes.begin(), copy.bytes.end());
    const std::uint32_t stated = static_cast<std::uint32_t>(bytes[16]) << 8 | bytes[17];
    std::vector<std::uint32_t> pageSizes;
    const std::uint32_t statedSize = stated == 1 ? 65536 : stated;
    if (statedSize >= 512 && statedSize <= 65536 && (statedSize & (statedSize - 1)) == 0)
        pageSizes.push_back(statedSize);
    for (const std::uint32_t pageSize : {4096u, 1024u, 2048u, 8192u, 16384u, 32768u, 65536u, 512u}) {
        if (pageSize != statedSize)
            pageSizes.push_back(pageSize);
    }
    repairHeader(bytes);
    std::vector<Database::Impl::CarriedMark> best;
    for (const std::uint32_t pageSize : pageSizes) {
        if (size % pageSize != 0)
            continue;
        const std::uint32_t stored = pageSize == 65536 ? 1 : pageSize;
        bytes[16] = static_cast<unsigned char>(stored >> 8);
        bytes[17] = static_cast<unsigned char>(stored & 0xff);
        try {
            const AM_Sqlite::Database copy(":memory:");
            if (sqlite3_deserialize(copy.handle(), "main", bytes.data(), static_cast<sqlite3_int64>(size),
                                    static_cast<sqlite3_int64>(size), SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
                continue;
            std::vector<Database::Impl::CarriedMark> marks = MarkSalvage(copy).read();
            if (marks.size() > best.size())
                best = std::move(marks);
        } catch (const std::exception&) {
            // This page size does not read; the next may.
        }
    }
    return best;
}

// Renames `from` to `to`; a missing `from` removes an old `to` instead.
void moveCompanion(const std::string& from, const std::string& to)
{
    boost::system::error_code error;
    if (fs::exists(from, error))
        fs::rename(from, to);
    else
        fs::remove(to, error);
}

} // namespace

Database::Impl::StartupTimeouts Database::Impl::startupTimeouts() noexcept
{
    const int budget = testBudgetMs.load();
    if (budget >= 0)
        return {testBusyTimeoutMs.load(), budget};
    return {kStartupBusyTimeoutMs, kStartupBudgetMs};
}

void Database::Impl::setStartupTimeoutsForTesting(StartupTimeouts timeouts) noexcept
{
    testBusyTimeoutMs = timeouts.busyTimeoutMs;
    testBudgetMs = timeouts.budgetMs;
}

void Database::Impl::retryWhileBusy(Clock::time_point deadline, const std::function<void()>& step)
{
    std::chrono::milliseconds delay = kFirstBusyRetry;
    for (;;) {
        try {
            step();
            return;
        } catch (const AM_Sqlite::sqlite_exception& exception) {
            const bool busy = is<AM_Sqlite::exceptions::busy>(exception) || is<AM_Sqlite::exceptions::locked>(exception);
            if (!busy || Clock::now() + delay > deadline)
                throw;
        }
        std::this_thread::sleep_for(delay);
        delay = std::min(delay * 2, kLongestBusyRetry);
    }
}

std::optional<std::string> Database::Impl::quickCheck(const AM_Sqlite::Database& on, std::chrono::milliseconds budget)
{
    struct Watch {
        Clock::time_point end;
        static int expired(void* context) { return Clock::now() > static_cast<Watch*>(context)->end ? 1 : 0; }
    } watch{Clock::now() + budget};
    // The progress handler ends a check of a large file that runs too long.
    sqlite3_progress_handler(on.handle(), 1000, &Watch::expired, &watch);
    struct Unwatch {
        sqlite3* handle;
        ~Unwatch() { sqlite3_progress_handler(handle, 0, nullptr, nullptr); }
    } unwatch{on.handle()};
    AM_Sqlite::Statement check(on, "PRAGMA main.quick_check(1);");
    const int result = check.step();
    if (result == SQLITE_INTERRUPT) {
        logMessage("preset database: the quick check did not end within %d ms", static_cast<int>(budget.count()));
        return std::nullopt;
    }
    if (result != SQLITE_ROW)
        AM_Sqlite::exceptions::throwSqliteError(result);
    std::string answer = check.columnText(0);
    if (answer == "ok")
        return std::nullopt;
    return answer;
}

std::vector<Database::Impl::CarriedMark> Database::Impl::readSurvivingMarks(const std::string& file) noexcept
{
    try {
        try {
            const AM_Sqlite::Database damaged(file.c_str(), AM_Sqlite::kOpenReadOnly,
                                              AM_Sqlite::kOpenCreate | AM_Sqlite::kOpenReadWrite);
            return MarkSalvage(damaged).read();
        } catch (const AM_Sqlite::exceptions::notadb&) {
            return readMarksOfRepairedCopy(file);
        }
    } catch (const std::exception& exception) {
        logMessage("preset database: no marks read from %s: %s", file, exception.what());
    }
    return {};
}

bool Database::Impl::replaceDamagedFile()
{
    if (inMemory) {
        openStatus = OpenStatus::ready;
        reopenPending_ = false;
        return true;
    }
    stopScanAndWait();
    if (scanThread.joinable())
        scanThread.join();
    const FileIdentity atPath = identityOf(filePath_);
    const bool replacedElsewhere = atPath != fileIdentity_;
    if (!replacedElsewhere) {
        if (openStatus != OpenStatus::damaged) {
            reopenPending_ = false; // nothing changed at the path after all
            return true;
        }
        if (!holdsScanLock() && !lock.tryLock())
            return false;
        if (lastRepair_ && Clock::now() - *lastRepair_ < kRepairSpacing) {
            logMessage("preset database %s is damaged again: not repaired twice within a minute", filePath_);
            return false;
        }
    } else if (!atPath.exists && !holdsScanLock() && !lock.tryLock()) {
        // Gone: only the holder of the lock creates the new file.
        return false;
    }

    insertPresetStatement.release();
    presetRowStatement.release();
    presetMetaDataStatement.release();
    presetTagsStatement.release();
    connection = AM_Sqlite::Database(":memory:");
    tagsAttached_ = false;

    if (!replacedElsewhere) {
        const std::string aside = filePath_ + ".corrupt";
        try {
            moveCompanion(filePath_ + "-wal", aside + "-wal");
            moveCompanion(filePath_ + "-shm", aside + "-shm");
            fs::rename(filePath_, aside);
        } catch (const std::exception& exception) {
            boost::system::error_code error;
            fs::rename(aside + "-wal", filePath_ + "-wal", error);
            fs::rename(aside + "-shm", filePath_ + "-shm", error);
            logMessage("preset database %s could not be moved aside: %s", filePath_, exception.what());
            reopenConnection(false);
            return false;
        }
        lastRepair_ = Clock::now();
        carriedMarks_ = readSurvivingMarks(aside);
        // The marks file holds what the damaged file can no longer give
        // (all of it, when the file was cut short).
        std::set<std::string> carried;
        const auto keyOf = [](const CarriedMark& mark) {
            return mark.path + '\0' + mark.name + '\0' + std::to_string(mark.format);
        };
        for (const CarriedMark& mark : carriedMarks_)
            carried.insert(keyOf(mark));
        for (CarriedMark& mark : readMarksFile(filePath_)) {
            if (carried.insert(keyOf(mark)).second)
                carriedMarks_.push_back(std::move(mark));
        }
        marksFileCarried_ = true;
        logMessage("preset database %s was damaged: moved aside to %s, %d marks carried to the new file", filePath_,
                   aside, static_cast<int>(carriedMarks_.size()));
    } else {
        logMessage("preset database %s was replaced by another process: opened again", filePath_);
    }
    reopenConnection(holdsScanLock());
    return true;
}

void Database::Impl::reopenConnection(bool create)
{
    reopenPending_ = true;
    connection = AM_Sqlite::Database(filePath_.c_str(), 0, create ? 0 : AM_Sqlite::kOpenCreate);
    connection.setBusyTimeout(startupTimeouts().busyTimeoutMs);
    fileIdentity_ = identityOf(filePath_);
    reopenPending_ = false;
    openStatus = settle(connection, filePath_, startDeadline_);
    seenDamageCount_ = AM_Sqlite::damageCount();
}

void Database::Impl::writeCarriedMarks()
{
    AM_Sqlite::Transaction transaction(connection, AM_Sqlite::Transaction::Mode::immediate);
    // The shape "CREATE TABLE main.favDump AS SELECT ..." gives.
    connection.exec("CREATE TABLE IF NOT EXISTS main.favDump(path TEXT, name TEXT, format INT, tagID INT);");
    AM_Sqlite::Statement insert(connection, "INSERT INTO main.favDump(path, name, format, tagID) VALUES(?, ?, ?, ?);");
    for (const CarriedMark& mark : carriedMarks_) {
        insert.bindText(1, mark.path);
        insert.bindText(2, mark.name);
        insert.bindInt64(3, mark.format);
        insert.bindInt64(4, mark.tagID);
        insert.stepDone();
        insert.reset();
    }
    transaction.commit();
    carriedMarks_.clear();
}

bool Database::Impl::damageConfirmed()
{
    try {
        const std::optional<std::string> problem = quickCheck(connection, kDamageCheckBudget);
        if (!problem)
            return false;
        logMessage("preset database %s is damaged: %s", filePath_, *problem);
    } catch (const std::exception& exception) {
        if (!isDamage(exception))
            return false;
        logMessage("preset database %s is damaged: %s", filePath_, exception.what());
    }
    return true;
}

bool Database::Impl::followFileTrouble(bool now)
{
    if (!startArguments_)
        return false;
    if (now)
        stopStartRetryAndWait();
    else if (startRetryRuns())
        return true; // the retry has the start; the tick waits for it
    const Clock::time_point time = Clock::now();
    if (startPending_) {
        if (now || time >= nextStartAttempt_)
            attemptStartHere(kRetryTimeouts);
        return true;
    }
    if (inMemory)
        return false;
    const std::uint64_t damage = AM_Sqlite::damageCount();
    if (damage != seenDamageCount_ && (now || time >= nextDamageCheck_)) {
        seenDamageCount_ = damage;
        if (damageConfirmed()) {
            openStatus = OpenStatus::damaged;
            attemptStartHere(kRetryTimeouts);
            return true;
        }
        nextDamageCheck_ = time + kDamageCheckSpacing;
    }
    if (now || time >= nextIdentityCheck_) {
        nextIdentityCheck_ = time + kIdentityCheckSpacing;
        const FileIdentity atPath = identityOf(filePath_);
        if (atPath.exists && atPath != fileIdentity_) {
            reopenPending_ = true;
            attemptStartHere(kRetryTimeouts);
            return true;
        }
    }
    return false;
}

bool Database::Impl::endStartPending(bool busy)
{
    if (!busy && !damageWaitLogged_) {
        logMessage("preset database %s is damaged and cannot be repaired now (another process may hold it): "
                   "the start tries again",
                   filePath_);
        damageWaitLogged_ = true;
    }
    startPending_ = true;
    nextStartAttempt_ = Clock::now() + startRetryDelay_;
    startRetryDelay_ = std::min(startRetryDelay_ * 2, kLongestStartRetryDelay);
    lastScanResult = ScanResult::failed;
    state = ScanState::rebuilding;
    return false;
}

bool Database::Impl::attemptStartHere(const StartupTimeouts& timeouts)
{
    stopStartRetryAndWait();
    const bool holdsLock = attemptStart(timeouts);
    resumePendingStart();
    return holdsLock;
}

void Database::Impl::retryStartOnItsOwn()
{
    if (inMemory || closing_ || startRetryThread_.joinable())
        return;
    startRetryEnded_ = false;
    startOffMainThread_ = true;
    try {
        startRetryThread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), kStartRetryThreadName);
            runStartRetries();
            startRetryEnded_.store(true, std::memory_order_release);
        });
    } catch (const std::system_error& error) {
        startOffMainThread_ = false;
        logMessage("preset database %s: the start is tried again only by the timer: %s", filePath_, error.what());
    }
}

void Database::Impl::runStartRetries() noexcept
{
    for (;;) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextStartAttempt_ - Clock::now());
        if (stopStartRetry_.waitFor(std::max(wait, std::chrono::milliseconds(0))))
            return;
        attemptStart(kRetryTimeouts);
        if (!startPending_)
            return;
    }
}

void Database::Impl::stopStartRetryAndWait()
{
    if (!startRetryThread_.joinable())
        return;
    stopStartRetry_.request();
    startRetryThread_.join();
    stopStartRetry_.clear();
    startOffMainThread_ = false;
}

bool Database::Impl::takeStartForInstallation()
{
    stopStartRetryAndWait();
    return startPending_ || scanning;
}

void Database::Impl::resumePendingStart()
{
    // A retry still running owns startPending_ (and goes on by itself).
    if (!startRetryThread_.joinable() && startPending_)
        retryStartOnItsOwn();
}

bool Database::Impl::startRetryRuns()
{
    if (!startRetryThread_.joinable())
        return false;
    if (!startRetryEnded_.load(std::memory_order_acquire))
        return true;
    startRetryThread_.join();
    startOffMainThread_ = false;
    return false;
}

void Database::Impl::enterStartState(std::int32_t value)
{
    if (startOffMainThread_)
        state = value; // the next tick announces it
    else
        announceState(value);
}

} // namespace AM_Presets
