// Construction, connection set-up and destruction of the preset database.

#include "presets/AM_PresetDatabaseImpl.h"

#include "ObjectLibrary/AM_Logger.h"

#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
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
// The quick check at open gives up (unfinished, not damaged) after this long.
constexpr std::chrono::milliseconds kOpenCheckBudget{2000};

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

Database::OpenStatus Database::openStatus() const noexcept
{
    return impl_->openStatus;
}

const AM_Tags::Description& Database::tagDescription() const noexcept
{
    return impl_->tags;
}

std::int32_t Database::state() const noexcept
{
    return impl_->state.load(std::memory_order_acquire);
}

float Database::scanProgress() const noexcept
{
    return impl_->scanProgress.load(std::memory_order_relaxed);
}

std::int64_t Database::storedScanState() const
{
    return impl_->getScanState();
}

std::shared_ptr<SearchHistory> Database::searchHistory() const noexcept
{
    return impl_->searchHistory;
}

bool Database::takeUpdateFailed() noexcept
{
    return impl_->updateFailed.exchange(false);
}

Database::Impl& implOf(Database& database) noexcept
{
    return *database.impl_;
}

const Database::Impl& implOf(const Database& database) noexcept
{
    return *database.impl_;
}

Database::Impl::Impl(Database& databaseOwner, const std::string& filePath)
    : Impl(databaseOwner, filePath, openFile(filePath))
{
}

Database::Impl::Impl(Database& databaseOwner, const std::string& filePath, Opening opening)
    : inMemory(opening.inMemory),
      connectionName(std::move(opening.name)),
      connection(std::move(*opening.connection)),
      openStatus(opening.status),
      lock(inMemory ? std::string() : filePath + ".lock"),
      insertPresetStatement(connection, DatabaseSql::insertPreset),
      presetRowStatement(connection, DatabaseSql::presetRow),
      presetMetaDataStatement(connection, DatabaseSql::presetMetaData),
      presetTagsStatement(connection, DatabaseSql::presetTags),
      owner(databaseOwner),
      filePath_(filePath),
      fileIdentity_(opening.identity),
      seenDamageCount_(AM_Sqlite::damageCount())
{
}

Database::Impl::Opening Database::Impl::openInMemory(OpenStatus status)
{
    Opening opening;
    opening.inMemory = true;
    opening.name = connectionNameFor(kInMemoryPath);
    opening.connection.emplace(opening.name.c_str(), AM_Sqlite::kOpenUri);
    configureConnection(*opening.connection);
    opening.status = status;
    return opening;
}

Database::Impl::Opening Database::Impl::openFile(const std::string& filePath)
{
    if (filePath == kInMemoryPath)
        return openInMemory(OpenStatus::ready);
    try {
        // SQLite would block reading a FIFO and cannot use a folder: only a
        // regular file (or none yet) is opened.
        struct stat status {};
        if (::stat(filePath.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            throw std::runtime_error("not a regular file");
        // A link whose target is missing would make SQLite create the
        // database wherever the link points.
        struct stat linkStatus {};
        if (::lstat(filePath.c_str(), &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode) &&
            ::stat(filePath.c_str(), &status) != 0)
            throw std::runtime_error("a link to a file that does not exist");
        Opening opening;
        opening.name = filePath;
        opening.connection.emplace(filePath.c_str(), 0);
        // The busy timeout comes before the first statement: the WAL switch
        // of a new file waits for another process doing the same.
        const StartupTimeouts timeouts = startupTimeouts();
        opening.connection->setBusyTimeout(timeouts.busyTimeoutMs);
        opening.status = settle(*opening.connection, filePath,
                                std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts.budgetMs));
        opening.connection->setBusyTimeout(kMainBusyTimeoutMs);
        opening.identity = identityOf(filePath);
        return opening;
    } catch (const std::exception& exception) {
        logMessage("preset database %s cannot be used (%s): a database in memory stands in", filePath,
                   exception.what());
    }
    return openInMemory(OpenStatus::inMemory);
}

Database::OpenStatus Database::Impl::settle(const AM_Sqlite::Database& on, const std::string& filePath,
                                            std::chrono::steady_clock::time_point deadline)
{
    try {
        retryWhileBusy(deadline, [&] { configureConnection(on); });
        std::optional<std::string> problem;
        retryWhileBusy(deadline, [&] { problem = quickCheck(on, kOpenCheckBudget); });
        if (!problem)
            return OpenStatus::ready;
        logMessage("preset database %s is damaged: %s", filePath, *problem);
        return OpenStatus::damaged;
    } catch (const AM_Sqlite::exceptions::busy& exception) {
        logMessage("preset database %s is busy (%s): the start tries again", filePath, exception.what());
    } catch (const AM_Sqlite::exceptions::locked& exception) {
        logMessage("preset database %s is busy (%s): the start tries again", filePath, exception.what());
    } catch (const AM_Sqlite::exceptions::corrupt& exception) {
        logMessage("preset database %s is damaged: %s", filePath, exception.what());
        return OpenStatus::damaged;
    } catch (const AM_Sqlite::exceptions::notadb& exception) {
        logMessage("preset database %s is damaged: %s", filePath, exception.what());
        return OpenStatus::damaged;
    }
    return OpenStatus::busy;
}

void Database::Impl::configureConnection(const AM_Sqlite::Database& on)
{
    on.exec("PRAGMA foreign_keys=OFF");
    on.exec("PRAGMA synchronous=3");
    if (!journalIsWal(on))
        on.exec("PRAGMA journal_mode = WAL");
}

Database::Impl::FileIdentity Database::Impl::identityOf(const std::string& filePath) noexcept
{
    struct stat status {};
    if (::stat(filePath.c_str(), &status) != 0)
        return {};
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), true};
}

Database::Impl::~Impl()
{
    // No start is tried on a database going away.
    stopStartRetryAndWait();
    writeDueMarksFile();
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
    stopFollowingAndWait();
    stopScanAndWait();
    // The remaining members go in reverse order of declaration: the slots
    // (last first), the delegate list, the lock (released, its file kept),
    // the tag model, the search paths and last the connection.
}

} // namespace AM_Presets
