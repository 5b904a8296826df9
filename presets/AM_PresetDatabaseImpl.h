#pragma once
// The implementation of the preset database facade: the connection, the scan
// lock, the statement slots, the tag model and the scan state. Private to the
// preset library; included by its sources and by the tests that need it.
//
// Design note:
// - AM_Presets::Database is the thin facade the preset manager holds in
//   shared ownership; Database::Impl holds the connection, the scan lock,
//   the statement slots, the tag model and the scan state. Its operations
//   live in files named by concern: AM_PresetDatabase.cpp (construction,
//   connection set-up, destruction), _Rows.cpp (preset rows, single-file
//   insertion), _Schema.cpp (schema and scan start), _Scan.cpp (states,
//   rescan, the scan thread, the poll of the scan column), _ScanWork.cpp
//   (the walk, the reading and the write phase), _FolderCache.cpp,
//   _Notify.cpp (delegates and broadcasts), _Live.cpp (timer tick and
//   file-system events), _RowMaintenance.cpp (presets and folders between
//   scans), _Marks.cpp (junk and favourite marks, meta-data reads, the old
//   mark files), _Queries.cpp (list and scalar queries, meta-data and tag
//   updates, search paths), _Favourites.cpp (favourites files).
// - Connections: the main thread uses `connection`; a scan thread opens a
//   connection of its own on the same file, so a statement of the main
//   thread never joins the scan's transaction. The file is in WAL mode (one
//   writer, many readers); both connections wait for a locked database (the
//   scan's wait ends at once on a stop request). ":memory:" becomes a named
//   in-memory database of the memdb VFS, which both connections share.
// - Transactions: every write sequence of the scan (library rows, tag
//   mappings, carried marks, folder cache, scan column, tagCreate, change
//   counter) is one IMMEDIATE transaction; any failure rolls all of it back.
// - Preset ids: a full rescan keeps the id of every preset whose folder,
//   name and format are unchanged; new presets get ids above every id in
//   use, from 1, so an id held elsewhere never comes to name another preset.
// - Scan column (main.globals.scan, shared by all processes): 0 done,
//   1 first build, 2 scanning, 3 stopped or failed (a scan is due).
// - States (`state`): 0 none, 1 opening, 2 scanning here, 3 reading,
//   4 another process scans, 5 rebuilding (the library is incomplete or is
//   being replaced), 6 ready. `announcedState` is the last state told to
//   the delegates; only the main thread announces.
// - Scan lock: the holder of "<file>.lock" scans; a process without it polls
//   the scan column and tries the lock again (pollScanState), so a crashed
//   holder's abandoned scan is taken over. An in-memory database has no lock
//   file: it is private to this process, which always scans it.
// - Threads: the host's main thread runs everything except the scan thread
//   ("tarvo preset scan"). Crossing without a lock: `state`, `scanning`,
//   `scanProgress`, `lastScanResult`, `updateFailed` (atomics) and the stop signal. The two
//   folder trees are immutable once published and are swapped under
//   `mutex`, which is only held for the swap or a copy of the pointer.
// - Delegates (the module preset lists) are told the announced state when
//   they register and at every change; every broadcast walks the list by
//   index, so a delegate may remove itself (or another) while it is told:
//   removed entries are cleared and compacted once the outermost broadcast
//   ends. `notifying` is set by a scope guard during a state broadcast, so a
//   delegate that throws cannot leave it set. The Impl is a timer client of
//   each view manager a delegate came with, counted per view manager: it
//   stays on that timer list until the last delegate of that editor goes.
//   Without an editor nothing ticks it: the preset manager (or an adapter's
//   main-thread timer) calls onTimerTick while ticksFromTimerList() is false,
//   so host-driven preset navigation still sees a finished scan as ready.
// - Between scans every change of rows or marks runs in one write scope
//   (BEGIN IMMEDIATE, or a savepoint inside an open transaction) together
//   with its change-counter bump; a failure rolls it back, is logged once and
//   reported to the caller (false). Outside values are always bound.
// - Start-up: the constructor sets a short busy timeout before its first
//   statement, switches to WAL under it and retries a locked file with
//   backoff up to the start-up budget (60 ms: the host's main thread never
//   waits on the file longer than 100 ms at a time); what it cannot finish
//   (busy, damaged) is left in `openStatus` and taken up by the scan start,
//   which retries the same way and, when still busy, ends in state 5 with
//   the start pending. A pending start is tried again with the same budget
//   by a thread of its own ("tarvo db start"), with backoff, until the
//   open completes, so a database that nothing ticks (a second copy of the
//   module, no editor open) still becomes ready. While that thread runs it
//   owns the start: the connection, the tag model, the search lists and the
//   scan and follower threads are its own until it ends (the lists use them
//   only in states 2, 3 and 6, which it sets last); it announces nothing
//   (the next tick does). The tick leaves a pending start to it; another
//   scan call or a rescan stops it and tries at once; the destructor stops
//   it first. Nothing is thrown. A current file needs no write lock to
//   start, so a process that starts during another one's long write phase
//   does not wait for it.
// - Damage (AM_PresetDatabase_Repair.cpp): a bounded quick check at open,
//   any damage met by the schema step, and any SQLITE_CORRUPT or
//   SQLITE_NOTADB met later (confirmed by a quick check of the main file)
//   make the holder of the scan lock move the file with its WAL companions
//   aside to "<file>.corrupt" (replacing an older one), read the marks that
//   survive from it, and build a new file from the preset files with those
//   marks carried. The preset files are only read. A process without the
//   lock waits for the holder to do it and reopens the file once its device
//   or inode changed.
// - Destruction stops and joins a running scan, then releases the slots, the
//   lock and the connection. The scan thread holds no shared reference to
//   the facade, so the Impl is never destroyed on its own scan thread.

#include "ObjectLibrary/AM_TimerClient.h"
#include "platform/AM_FileLock.h"
#include "presets/AM_FavouritesFile.h"
#include "presets/AM_FilesystemObserver.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_PresetScanTypes.h"
#include "presets/AM_Sqlite.h"
#include "presets/AM_TagModel.h"
#include "presets/AM_TagNameIndex.h"

#include <boost/filesystem/path.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace AM_Presets {

class DatabaseUpdatesDelegate;
class SearchHistory;
class SavedSearches;

/// The indexes of Impl::fsEventFlags (pending file-system changes).
enum FsEventFlag : std::size_t {
    kContentChanged = 0,
    kListChanged = 1,
    kFoldersChanged = 2,
    kNewFolderPending = 3,
    kBlockedChangesPending = 4,
    kChangesOpen = 5,
};

/// [any] The implementation of a database, through which the preset library
/// (and the tests that include this header) reach its rows and state.
Database::Impl& implOf(Database& database) noexcept;
const Database::Impl& implOf(const Database& database) noexcept;

class Database::Impl : public AM_TimerClient, public AM_FilesystemObserver::Listener {
public:
    /// [main] Opens `filePath` (AM_Sqlite::kOpenFlags) and applies the connection
    /// settings; see Database::Database. Never throws: `openStatus` says what
    /// could not be done.
    Impl(Database& owner, const std::string& filePath);
    virtual ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // --- Scan start (AM_PresetDatabase_Schema.cpp) ---------------------------

    /// [main] Called once by the preset manager after construction and after
    /// the search paths are registered. Brings the file to schema version 8
    /// (rebuilding an older one, its marks carried), builds or keeps the tags
    /// database `<description>db` and attaches it as tagsDB, loads the tag
    /// model, takes the scan lock and, when this process holds it and a scan
    /// is due (or `force`), starts the scan thread. True when this process
    /// holds the lock. A repeated call only tells the delegates that the
    /// search lists changed and returns false, unless the start is pending
    /// (it met a busy or damaged file): then it is tried again. Never throws:
    /// a failure is logged and leaves state 5 and lastScanResult failed; a
    /// busy file leaves state 5 with the start pending; a damaged file is
    /// moved aside and built anew (see the design note).
    bool scan(const boost::filesystem::path& tagDescription, const boost::filesystem::path& nksMapping,
              bool verbose, bool force, bool holdOff);

    // --- States and scans (AM_PresetDatabase_Scan.cpp) -----------------------

    /// [main] Starts a new scan: true when the thread was started. Refused
    /// while a scan runs, when the state is not 6, 1 or (after a stopped or
    /// failed scan) 5, when this process does not hold (and cannot take) the
    /// scan lock, or when the scan column shows a running scan.
    bool rescan(bool verbose, bool holdOff, ScanType type);

    /// [worker, or main for a scan run in place] The scan work; see
    /// AM_PresetDatabase_ScanWork.cpp. `databaseOrigin` is 0 for a new file,
    /// 1 for one rebuilt from an older schema, 2 for a current one. Never
    /// throws; ends with `scanning` false, a defined state and lastScanResult.
    void runScan(std::int32_t databaseOrigin, bool verbose, bool holdOff, ScanType type);

    /// [main] The part of the timer tick that follows the scan: while no scan
    /// of this process runs and no start retry has the start, retries a
    /// pending start when it is due (the start retry's own), repairs
    /// a damaged file or reopens one another process replaced (both restart
    /// the start), reaps a finished scan thread, tries the scan lock
    /// when another process held it (taking over and rescanning when that
    /// holder left a scan unfinished), maps the scan column (0 gives 6, 1 and
    /// 2 give 4, 3 keeps the state), and restarts a scan of this process that
    /// a stop request ended. Returns the state; announcing is the caller's.
    std::int32_t pollScanState();

    /// [main] The scan column: 1, 2 or 3 as stored, 0 for anything else. A
    /// broken globals table logs "sqlite exception: %s" and reads as 3 (a
    /// scan is due), never as a scan that runs for good.
    std::int64_t getScanState() const;

    /// [main] Writes 0 to 3 into the scan column; other values do nothing.
    /// A failing statement throws.
    void setScanState(std::int32_t value) const;

    /// [main] Sets `state` and, when it differs from the announced one, tells
    /// every delegate (after checking the folder cache when it is 6).
    void announceState(std::int32_t value);

    /// [main] Saves the junk and favourite marks (tag ids 0 to 9999) of every
    /// preset into main.favDump by (path, name, format), in one transaction.
    /// False when that failed (logged); the marks in main.tagMap are untouched.
    bool dumpFavourites(bool verbose);

    /// [main] Adds 1 to main.globals.dbcc in one attempt (the connection's
    /// busy timeout is the only wait; it never sleeps). A failed bump is
    /// logged once and added to the next one that succeeds. Called by the
    /// search lists and other writers outside the row operations, which bump
    /// the counter inside their own write scope.
    void incrementChangeCounter() const;

    /// [main] Raises the stop request, waits for the scan thread to end and
    /// lowers the request again. Used by the destructor and by the removal
    /// of the last delegate. Not on the scan thread itself.
    void stopScanAndWait();

    /// [main] Stops the start retry and waits for it (an attempt under way
    /// ends first, within its budget); a pending start stays pending, for
    /// the tick or the next scan call. The destructor, a closing database
    /// and every start made on the main thread call it first.
    void stopStartRetryAndWait();

    /// [main] Takes the start back from the start retry for a sound set's
    /// installation, as scan and rescan do (stops it and waits). True when
    /// the start is still pending, or a scan that the retried start began
    /// runs: state, scan column and connection are theirs, and the caller
    /// leaves them alone and hands the start back (resumePendingStart).
    bool takeStartForInstallation();
    /// [main] A start still pending goes on trying without the tick (a
    /// start retry still running is left to it).
    void resumePendingStart();

    /// [main] Follows another holder's scan without the timer: a preset
    /// list registers without a timer list, and nothing else may tick this
    /// database. A thread of its own reads the scan column on a connection
    /// of its own every kFollowPeriod while `state` is scanningElsewhere or
    /// rebuilding, and sets `state` as the tick would (not announced: the
    /// next tick announces it, as with this process's own scan thread). It
    /// ends once the other scan has ended (ready), once `state` was moved
    /// by someone else, or on stopFollowingAndWait.
    void followScanElsewhere();
    /// [main] Stops the follower and waits for it; the destructor and every
    /// start (which may reopen the file) call it.
    void stopFollowingAndWait();
    static constexpr std::chrono::milliseconds kFollowPeriod{200};

    /// [any] Whether this process may scan: it holds the lock file, or the
    /// database is in memory.
    bool holdsScanLock() const noexcept { return inMemory || lock.isHeld(); }

    // --- Start-up and damage (AM_PresetDatabase_Repair.cpp) ------------------

    /// The main thread's wait for a database another connection holds (the
    /// scan's write phase, another process's) once started; the scan thread
    /// waits longer.
    static constexpr int kMainBusyTimeoutMs = 100;

    /// How long the start-up waits for a file another connection holds.
    struct StartupTimeouts {
        int busyTimeoutMs = 0; // each statement's wait (sqlite3_busy_timeout)
        int budgetMs = 0;      // every attempt of one start, backoff sleeps included
    };
    /// [any] The budget of the constructor and of scan(): short, since both
    /// run on the host's main thread (a busy file is taken up by the start
    /// retry).
    static StartupTimeouts startupTimeouts() noexcept;
    /// [tests] Replaces startupTimeouts() for the whole process; a budget
    /// below 0 restores the built-in one. Not while a database starts.
    static void setStartupTimeoutsForTesting(StartupTimeouts timeouts) noexcept;

    /// [main] Runs `step` again while it fails with busy or locked, sleeping
    /// 20 ms, then twice as long each time up to 1 s, while `deadline` allows;
    /// then the last busy (or locked) exception leaves. Other exceptions
    /// leave at once. `step` must be repeatable (a transaction of its own).
    static void retryWhileBusy(std::chrono::steady_clock::time_point deadline, const std::function<void()>& step);

    /// [main] PRAGMA main.quick_check(1) within `budget`: the first problem
    /// it reports, or none when the file is sound or the check did not end
    /// in time (logged). Statement errors throw (notadb, corrupt, busy...).
    static std::optional<std::string> quickCheck(const AM_Sqlite::Database& on, std::chrono::milliseconds budget);

    /// One junk or favourite mark read back from a damaged file.
    struct CarriedMark {
        std::string path; // database folder
        std::string name;
        std::int64_t format = 0;
        std::int64_t tagID = 0;
    };
    /// [main] The marks (tag ids 0 to 9999) that can still be read from the
    /// database file `file`, one per preset: through the tag-id index, the
    /// tagMap table itself, the presets' index idx, their rows and
    /// main.favDump, each read until its first error. A file whose header
    /// is damaged is read from a copy in memory with a repaired header. Never
    /// throws; nothing for a file that cannot be read at all.
    static std::vector<CarriedMark> readSurvivingMarks(const std::string& file) noexcept;

    // --- Rows (AM_PresetDatabase_Rows.cpp) -----------------------------------

    /// [main] Inserts one main.presets row and returns its presetID,
    /// or -1 when SQLite rejected it (for example an id in use). Without
    /// `presetID` SQLite assigns the id inside the insert (one above the
    /// highest in use), so two processes inserting at once never compete for
    /// one id. A failing bind throws. Called for single preset files added
    /// outside a full scan.
    std::int64_t insertPresetRow(const std::string& name, std::int32_t format, const std::string& path,
                                 std::int64_t last, const std::string& author, const std::string& desc,
                                 const std::string& use, const std::string& bank,
                                 std::optional<std::int64_t> presetID = std::nullopt);

    /// [main] Reads one preset file and inserts its row and tag mappings in
    /// one savepoint: the database path is `root` followed by the file's
    /// folder below `base` (compared by whole components). ".z2o" files are
    /// parsed; other formats get a row without meta data. With `reuseId` the
    /// row gets `presetID`. Not inserted (nothing written): a missing, empty
    /// or unsupported file, "default.z2o", a folder outside `base`, a parse
    /// error, a rejected row or a failed tag mapping.
    PresetInsertion insertPresetFile(const boost::filesystem::path& file, const std::string& root,
                                     const boost::filesystem::path& base, std::int64_t presetID, bool reuseId);

    // --- Folder cache (AM_PresetDatabase_FolderCache.cpp) --------------------

    /// [main, worker] Replaces the rows of main.dirCache by the tree under
    /// `root` (pre-order with levels, the root as level 0), creating the
    /// table when missing. Must run inside the caller's transaction.
    static void writeFolderCache(const FolderCacheNode& root, const AM_Sqlite::Database& on, bool verbose);

    /// [main, worker] The tree stored in main.dirCache under a new root.
    /// Rows whose level does not follow the pre-order (a jump of more than
    /// one, or a level of 0 or less after the first row) are left out with
    /// everything below them. A table that cannot be read gives a bare root.
    static FolderCacheNode readFolderCache(const AM_Sqlite::Database& from, bool verbose);

    /// [main] Reads main.dirCache into the folder cache when it holds this
    /// layout (a level-0 row "/" or no row); another layout is deleted and
    /// the folder cache kept. Errors are logged and keep the folder cache.
    void validateFolderCache(bool verbose);

    /// [main] Walks the folders of the search paths (no files), stores the
    /// tree as scan folder tree and in main.dirCache, and reads the folder
    /// cache back. False without doing anything while a batch of file-system
    /// events is open. Errors of the table write throw (nothing published).
    bool recreateFolderCache();

    /// [any] The tree the preset lists should show: the scan folder tree once
    /// a walk published one, else the folder cache once it was read, else
    /// null. The snapshot stays valid as long as the caller holds it.
    std::shared_ptr<const FolderCacheNode> folderTree() const;
    /// [any] The folder cache (read from main.dirCache), null until read.
    std::shared_ptr<const FolderCacheNode> folderCache() const;
    /// [any] The tree of the last walk, null until a walk published one.
    std::shared_ptr<const FolderCacheNode> scanFolderTree() const;

    // --- Delegates (AM_PresetDatabase_Notify.cpp) ----------------------------

    /// One call on a delegate, for broadcasts.
    using DelegateCall = std::function<void(DatabaseUpdatesDelegate&)>;

    /// [main] Registers a module preset list: tells it the announced state at
    /// once, and makes the Impl a timer client of `timerList` (its editor's
    /// view manager; null without an editor). Registrations are counted per
    /// timer list. A delegate registered twice is told twice.
    void addDelegate(DatabaseUpdatesDelegate* delegate, AM_TimerClientList* timerList);

    /// [main] Unregisters the first registration of `delegate`; its timer list
    /// loses the Impl when no other delegate of it remains. Removing the last
    /// delegate stops a running scan and waits for it. An unknown delegate is
    /// ignored. Safe during a broadcast (the walk goes on).
    void removeDelegate(DatabaseUpdatesDelegate* delegate);

    /// [main] Tells every delegate handleDatabaseClosing; the preset manager
    /// calls it before it releases the database. Each receiver removes itself.
    /// A pending start is no longer retried by the start retry.
    void notifyDelegatesClosing();

    /// [main] Calls `call` on every registered delegate in registration order
    /// (those added during the walk are not called). An exception of a
    /// delegate ends the walk and is passed on.
    void broadcast(const DelegateCall& call);

    /// [main] A broadcast of a change that `requester` (a delegate) made:
    /// only the requester is told while a state broadcast runs.
    void broadcastFrom(DatabaseUpdatesDelegate& requester, const DelegateCall& call);

    /// [main] handlePresetContentChanged and handlePresetListChanged to every
    /// delegate; both are dropped while a state broadcast runs.
    void broadcastContentChanged();
    void broadcastListChanged();

    /// [main] Number of registered delegates.
    std::size_t delegateCount() const noexcept;

    /// [main] Whether some view manager's timer list ticks the Impl; while
    /// false the preset manager calls onTimerTick from its own main-thread timer.
    bool ticksFromTimerList() const noexcept { return !timerLists_.empty(); }

    // --- Timer and file-system events (AM_PresetDatabase_Live.cpp) ----------

    /// [main] The poll: follows the scan state written by this process's scan
    /// thread or another process, runs the rescan that blocked file-system
    /// changes asked for, and announces a changed state. Called by the timer
    /// list of each editor; without an editor the preset manager (or an
    /// adapter's main-thread timer) calls it, so the preset lists still learn
    /// of a finished scan. While the start retry runs it does nothing; the
    /// first tick after it announces what it left. Always true. Errors are
    /// logged.
    bool onTimerTick() override;
    /// [main] A settled database (ready, announced, nothing due here) polls
    /// the file at most once per interval; ticks between return at once. 0
    /// (the default) polls on every tick; the product's database sets 1 s,
    /// so an open editor reads no SQLite and takes no file lock per tick.
    void setSettledPollInterval(std::chrono::milliseconds interval) noexcept { settledPollInterval_ = interval; }

    // File-system events of an observer (none ships with the system). Only
    // the holder of the scan lock acts; while the database is not ready an
    // event only records that a full rescan is due. Database errors end the
    // event (logged); the flags set before stay.
    void pathCreated(const boost::filesystem::path& path, std::int32_t kind) override;
    void pathRemoved(const boost::filesystem::path& path, std::int32_t kind) override;
    void pathModified(const boost::filesystem::path& path, std::int32_t kind) override;
    void pathRenamed(const boost::filesystem::path& from, const boost::filesystem::path& to,
                     std::int32_t kind) override;
    void pathMoved(const boost::filesystem::path& from, const boost::filesystem::path& to,
                   std::int32_t kind) override;
    void beginChanges() override;
    void endChanges(bool inconclusive) override;

    // --- Preset rows between scans (AM_PresetDatabase_RowMaintenance.cpp) ---
    // [main] The preset manager calls these right after its own file
    // operations. Writes run in one write scope with the change counter; a
    // failure is logged, rolled back and answered false.

    /// [main] The preset of a file path (name compared without case, format
    /// and folder exactly); none for a file outside every search path.
    /// Prepare and bind errors throw.
    std::optional<std::int64_t> getPresetIDForPath(const boost::filesystem::path& file) const;
    /// [main] The preset with that name (without case), extension's format
    /// and database path. Prepare and bind errors throw.
    std::optional<std::int64_t> getPresetID(std::string_view name, std::string_view extension,
                                            std::string_view databasePath) const;

    /// [main] Reads and inserts the file `folder`/`name``extension` (no
    /// change-counter bump, no delegates). Not inserted for a "._" name.
    PresetInsertion addPresetFile(const boost::filesystem::path& folder, std::string_view name,
                                  std::string_view extension);
    /// [main] Reads and inserts `file`, under `presetID` when `reuseId`.
    PresetInsertion addPreset(const boost::filesystem::path& file, std::int64_t presetID, bool reuseId);
    /// [main] addPreset, then the change counter and the content and list
    /// broadcasts. A "._" name does nothing at all.
    PresetInsertion addPresetFileIfValid(const boost::filesystem::path& file, std::int64_t presetID,
                                         bool reuseId);

    /// [main] Deletes a preset's row and tag rows (its marks too unless
    /// `keepMarks`) in one write scope: both or neither. True when the row went.
    bool removePresets(std::int64_t presetID, bool keepMarks);
    /// [main] The same; kept as the name the callers outside a transaction use.
    bool removePreset(std::int64_t presetID, bool keepMarks) { return removePresets(presetID, keepMarks); }

    /// [main] Deletes the presets, tag rows and folder-cache rows of a folder
    /// and everything below it, then re-reads the folder trees (unless a batch
    /// of file-system events is open). An empty path is refused (false).
    bool removeFolder(const std::string& databasePath);
    /// [main] Renames one preset.
    bool renamePresets(std::int64_t presetID, const std::string& newName);
    /// [main] Moves one preset to another database folder.
    bool setPresetPath(std::int64_t presetID, const std::string& databasePath);
    /// [main] Moves a folder with its sub-folders (rows whose path is `from`
    /// or below it) to `to`, in one statement; with `rebuildFolderCache` the
    /// folder cache is rebuilt from the disk afterwards. Empty paths are refused.
    bool movePresetPaths(const std::string& from, const std::string& to, bool rebuildFolderCache);

    // --- Marks and one preset's data (AM_PresetDatabase_Marks.cpp) ----------

    /// [main] Gives the preset the mark at `index` of the "Favourites" group
    /// (0 junk, 1.. favourites), replacing the one it had; -1 clears it. A
    /// preset carries at most one mark. False for an index outside the group
    /// or a failed write; true when nothing needed to change.
    bool setPresetTagInRange(std::int64_t presetID, std::int32_t index);
    /// [main] The preset's mark tag id; none without a mark (or on an error, logged).
    std::optional<std::int32_t> getPresetTagInRange(std::int64_t presetID) const;
    /// [main] Whether the preset carries `tagID` (false on an error).
    bool hasTag(std::int64_t presetID, std::int64_t tagID) const;
    /// [main] The preset's four texts and its tags by group (marks left out).
    /// Prepare and bind errors throw. Uses two statement slots: main thread only.
    std::unique_ptr<MetaData> getPresetMetaData(std::int64_t presetID);
    /// [main, worker] Marks the presets that an old mark file ("Junk.db.txt",
    /// "Favourites.db.txt") lists with the mark at `index`; nothing for a
    /// file that is not a regular file. Statement and mapping errors throw.
    void importLegacyFavouritesFile(const boost::filesystem::path& file, std::int32_t index, bool verbose);
    /// [main, worker] Gives a preset the mark at `index` of `marks` (-1 none)
    /// on any connection, leaving at most one mark; false when it had that
    /// mark already. Runs inside the caller's write scope; errors throw.
    static bool writeMark(const AM_Sqlite::Database& on, const AM_Tags::TagGroup& marks, std::int64_t presetID,
                          std::int32_t index);
    /// [main, worker] The marks an old mark file lists, written on `on`
    /// inside the caller's write scope (the scan's write phase uses it); the
    /// number of presets whose mark changed. A file that cannot be mapped
    /// logs and marks nothing; statement errors throw.
    static std::size_t importLegacyMarks(const AM_Sqlite::Database& on, const AM_Tags::Description& model,
                                         const boost::filesystem::path& file, std::int32_t index);
    /// [main] Empties main.favDump; a failure is swallowed.
    void clearFavouritesDump(bool verbose);

    // --- The marks file (AM_PresetDatabase_MarksFile.cpp) -------------------

    /// [any] "<file>.marks": the plain copy of the marks beside the database.
    static std::string marksFileOf(const std::string& databaseFile);
    /// [any] The marks file's text for the marks of `on` (main.tagMap, then
    /// main.favDump; one per preset). Statement errors throw.
    static std::string marksFileText(const AM_Sqlite::Database& on);
    /// [main, worker] Replaces the marks file of `databaseFile` (a temporary
    /// file renamed over it) with the marks of `on`. False when that failed (logged).
    static bool writeMarksFile(const AM_Sqlite::Database& on, const std::string& databaseFile) noexcept;
    /// [main] The marks the marks file of `databaseFile` holds; lines that
    /// do not read are skipped, a missing file gives none.
    static std::vector<CarriedMark> readMarksFile(const std::string& databaseFile) noexcept;
    /// [main] Notes a change of marks or rows: the next timer tick (or the
    /// destruction) writes the marks file, once for all changes since.
    void noteMarksChanged() noexcept { marksFileDue_ = !inMemory; }
    /// [main] Writes the marks file when a change is noted and no
    /// transaction of a caller is open (then the next tick tries again).
    void writeDueMarksFile() noexcept;

    // --- Favourites files (AM_PresetDatabase_Favourites.cpp) -----------------
    // [main] Called by the favourites folders and the module preset lists,
    // which clear target marks first when asked to and notify the delegates
    // afterwards. Marks are indexes into the "Favourites" group (0 junk).

    /// [main] Writes the presets of `mark`, or of every favourite mark (1 to
    /// the group's size - 1, never junk), to a favourites file at `file`: a
    /// temporary file beside it renamed over it, so a failure (reported in
    /// the result) leaves an old file as it was. Only reads the database.
    FavouritesExportResult exportFavourites(const boost::filesystem::path& file, const std::string& manufacturer,
                                            const std::string& mainProduct, const std::string& subProduct,
                                            std::optional<std::int32_t> mark = std::nullopt) const;

    /// [main] Gives the presets a favourites file lists the mark they carry
    /// there (or `targetMark`), for `sourceMark` alone or every mark of the
    /// group, junk included. A file of another product is refused without a
    /// change; presets the database does not hold are skipped. Row by row,
    /// without a transaction: an error part-way (a malformed entry, a mark
    /// the database refused) is reported and keeps the marks set before;
    /// the preset list runs it inside a transaction of its own.
    FavouritesImportResult importFavourites(const boost::filesystem::path& file, const std::string& manufacturer,
                                            const std::string& mainProduct, const std::string& subProduct,
                                            std::optional<std::int32_t> sourceMark = std::nullopt,
                                            std::optional<std::int32_t> targetMark = std::nullopt);

    // --- Single-preset reads and updates (AM_PresetDatabase_Queries.cpp) ----

    /// [main] The database folder of a preset; empty when none (or on an error).
    std::string getPresetPath(std::int64_t presetID) const;
    /// [main] One meta-data column of a preset; empty for a type without a
    /// column, no row or an error.
    std::string getPresetColumn(AM_PresetMetaDataType type, std::int64_t presetID) const;
    /// [main] The number of tags (10000 and above) the preset carries; 0 on an error.
    std::int64_t countTags(std::int64_t presetID) const;
    /// [main] The ids of the presets named exactly `name` with the format of
    /// `fileNameOrPath`'s extension. Prepare and bind errors throw.
    std::vector<std::int64_t> getPresetIDsByName(const std::string& name, const std::string& fileNameOrPath) const;
    /// [main] One preset's list entry with its first mark; none without a row.
    std::unique_ptr<PresetListEntry> getPresetListEntry(std::int64_t presetID);

    /// [main] Sets one meta-data column of a preset. False for a type without
    /// a column (nothing written) or a failed write.
    bool setPresetMetaData(std::int64_t presetID, AM_PresetMetaDataType type, const std::string& value);
    /// [main] Renames an author or bank value on every preset that has it
    /// exactly; other types do nothing (false).
    bool renameMetaDataValue(AM_PresetMetaDataType type, const std::string& oldValue, const std::string& newValue);
    /// [main] Gives the preset a tag, refusing the eleventh tag in the
    /// sub-groups of "Categories".
    AddTagResult addTag(std::int64_t presetID, std::int64_t tagID);
    /// [main] Removes one tag or mark; true when the statement completed.
    bool removeTag(std::int64_t presetID, std::int64_t tagID);
    /// [main] Removes the preset's tags with ids from `lowest` to `highest`.
    bool removeTagsInRange(std::int64_t presetID, std::int64_t lowest, std::int64_t highest);
    /// [main] Removes the given marks or tags from every preset; without a
    /// list every favourite mark (never the junk mark). One write scope.
    bool removeTagEverywhere(const std::optional<std::vector<std::int32_t>>& tagIDs);

    /// [main] Registers a preset folder under a database root unless a root
    /// equal to it (as paths) is registered already. Not while a scan runs.
    void addSearchPath(const std::string& databaseRoot, const boost::filesystem::path& folder);
    /// [main] Hands every regular file below `folder` (links to files
    /// followed, links to folders not entered) to addPresetFileIfValid. A
    /// folder that cannot be walked throws its file-system error; files
    /// handed over before stay added.
    void addPresetFiles(const boost::filesystem::path& folder);

    /// [main] The entries of a prepared list statement (columns presetID,
    /// name, path, format, tagID), in row order.
    PresetList readPresetListEntries(AM_Sqlite::Statement& statement) const;
    /// [main] runs `sql` through readPresetListEntries and sorts.
    PresetList runPresetListQuery(const std::string& sql, const NameCompare& compare) const;
    /// [any] The file-system folder of a database path: the folder of the
    /// first search path whose root holds it, with the rest appended; empty
    /// when none does.
    std::string toFileSystemPath(std::string_view databasePath) const;

    /// [tests, main] Replaces the scan's clock (null restores the real one);
    /// only while no scan runs.
    void setScanClock(std::shared_ptr<const ScanClock> clock);

    /// One registration: the delegate and the timer list it came with.
    struct DelegateEntry {
        DatabaseUpdatesDelegate* delegate = nullptr; // null once removed during a broadcast
        AM_TimerClientList* timerList = nullptr;
    };

    // Members, in the order they are built (and destroyed in reverse).
    const bool inMemory;                              // opened on ":memory:" (or standing in for the file)
    const std::string connectionName;                 // what both connections open (file or memdb URI)
    AM_Sqlite::Database connection;                   // the main thread's connection
    std::atomic<Database::OpenStatus> openStatus;     // what the open (or the last start) left; set by the start
    std::vector<SearchPath> searchPaths;              // preset folders; [main], not changed while a scan runs
    AM_Tags::Description tags;                        // loaded by the scan start after tagsDB is attached
    TagNameIndex tagIndex;                            // name look-ups over `tags`
    boost::filesystem::path tagsDatabaseFile;         // the attached tags database
    AM_FileLock lock;                                 // "<file>.lock"; empty path in memory
    std::atomic<std::int32_t> state{0};               // ScanState
    std::int32_t announcedState = 5;                  // last state told to the delegates
    bool notifying = false;                           // set while the delegates are being told
    std::int64_t nextPresetID = 0;                    // next presetID of insertPresetRow; [main]
    std::vector<DelegateEntry> delegates;             // registration order; not owned
    AM_Sqlite::StatementSlot insertPresetStatement;   // DatabaseSql::insertPreset
    AM_Sqlite::StatementSlot presetRowStatement;      // DatabaseSql::presetRow
    AM_Sqlite::StatementSlot presetMetaDataStatement; // DatabaseSql::presetMetaData
    AM_Sqlite::StatementSlot presetTagsStatement;     // DatabaseSql::presetTags
    std::thread scanThread;                           // the running or last scan
    std::atomic<float> scanProgress{0.0f};            // 0 to 1: files read / files found
    std::atomic<bool> scanning{false};                // this process's scan runs
    StopSignal stopScan;                              // stop request to the scan thread
    std::thread followThread_;                        // follows a scan elsewhere (followScanElsewhere)
    StopSignal stopFollow_;                           // stop request to the follower
    std::atomic<ScanResult> lastScanResult{ScanResult::none};
    // Set by a background refresh or rescan that failed; the folder tree's
    // timer takes it with exchange(false), so each failure is shown once.
    std::atomic<bool> updateFailed{false};
    std::array<std::uint8_t, 6> fsEventFlags{};       // pending file-system changes (FsEventFlag); [main]
    std::unique_ptr<AM_FilesystemObserver> observer;  // none ships with the system; [main]
    mutable std::mutex mutex;                         // guards the two tree pointers below
    Database& owner;                                  // the facade, passed to every delegate call
    // The search lists (AM_SearchLists.h), made by each start after the tag
    // model is loaded and before the scan thread runs; null until then (or
    // when they could not be made, logged). [main]
    std::shared_ptr<SearchHistory> searchHistory;
    std::shared_ptr<SavedSearches> savedSearches;

private:
    // The connection the constructor made, with what became of it.
    struct FileIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool exists = false;
        bool operator==(const FileIdentity&) const = default;
    };
    struct Opening {
        bool inMemory = false;
        std::string name;
        std::optional<AM_Sqlite::Database> connection;
        Database::OpenStatus status = Database::OpenStatus::ready;
        FileIdentity identity;
    };
    Impl(Database& owner, const std::string& filePath, Opening opening);
    static Opening openFile(const std::string& filePath);
    static Opening openInMemory(Database::OpenStatus status);
    // Configures `on` (retrying while busy until `deadline`) and checks it:
    // ready, busy or damaged (logged). Other errors throw.
    static Database::OpenStatus settle(const AM_Sqlite::Database& on, const std::string& filePath,
                                       std::chrono::steady_clock::time_point deadline);
    static FileIdentity identityOf(const std::string& filePath) noexcept;

    // The arguments of the first scan call, kept for the retries.
    struct StartArguments {
        boost::filesystem::path tagDescription;
        boost::filesystem::path nksMapping;
        bool verbose = false;
        bool force = false;
        bool holdOff = false;
    };
    // One start attempt with `timeouts`; the body of scan().
    bool attemptStart(const StartupTimeouts& timeouts);
    bool endStartPending(bool busy);
    // [main] A start attempt made here; a start left pending goes on
    // without the tick (retryStartOnItsOwn). Stops a retry running first.
    bool attemptStartHere(const StartupTimeouts& timeouts);
    // [main] Starts the thread that retries a pending start (logged when
    // no thread can be made: the tick retries then).
    void retryStartOnItsOwn();
    // [start retry] Waits for each attempt's turn (endStartPending's
    // backoff) and tries again until the start is no longer pending or a
    // stop is requested.
    void runStartRetries() noexcept;
    // [main] Whether a start retry still runs, and so owns the start; one
    // that ended is joined here.
    bool startRetryRuns();
    // Sets `state` and, on the main thread, announces it.
    void enterStartState(std::int32_t value);
    // Moves a damaged file aside (when this process may) or follows a file
    // another process replaced, and opens the file at the path again. False
    // when neither can be done now (the start then stays pending).
    bool replaceDamagedFile();
    void reopenConnection(bool create);
    // The tick's watch: runs a pending start when it is due; damage met
    // since the last look (confirmed by a quick check) or a file replaced at
    // the path restarts the start. True when it ran a start, or when the
    // start retry has the start. `now` ignores the spacing of the attempts
    // and checks (a rescan asked for), stopping the start retry first.
    bool followFileTrouble(bool now);
    bool damageConfirmed();
    // Writes carriedMarks_ into main.favDump (created when missing); the
    // next full scan restores them.
    void writeCarriedMarks();

    // What a scan thread works with: copied when the thread starts.
    struct ScanArguments {
        std::vector<SearchPath> searchPaths;
        std::int32_t databaseOrigin = 2;
        bool verbose = false;
        bool holdOff = false;
        ScanType type = ScanType::full;
    };

    // The pragmas of a connection on the database file (WAL, synchronous
    // EXTRA, no foreign keys).
    static void configureConnection(const AM_Sqlite::Database& on);

    // Scan start pieces.
    struct SchemaResult {
        std::int32_t origin = 0;
        bool created = false;
    };
    bool startScanning(const boost::filesystem::path& tagDescription, const boost::filesystem::path& nksMapping,
                       bool verbose, bool force, bool holdOff);
    SchemaResult prepareSchema(bool verbose);
    // Whether the start must write the schema (no current globals row, or
    // a checked index missing); reads only, so it never waits for a writer.
    bool schemaNeedsWrite() const;
    SchemaResult writeSchema();
    // Counts the open in main.globals without waiting; a busy file skips it.
    void noteOpen() const;
    void attachTagsDatabase(const boost::filesystem::path& tagDescription, const boost::filesystem::path& nksMapping);
    // Makes the search history and the saved searches anew (busy and locked
    // errors leave, for the start's retry; others are logged).
    void makeSearchLists();
    // What ATTACH is given for the tags database: its path, or in memory a
    // URI that names the default VFS (an attached file otherwise takes the
    // memdb VFS of the main database). Empty when none is attached.
    std::string tagsAttachName() const;
    bool becomeScanner(std::int32_t origin, bool schemaCreated, bool verbose, bool force, bool holdOff);

    // Fills main.favDump from main.presets and main.tagMap inside the
    // caller's transaction; throws on failure.
    static void writeFavouritesDump(const AM_Sqlite::Database& on);

    // Scan thread.
    std::int32_t resumeScan(bool dumpMarks);
    bool startScanThread(std::int32_t databaseOrigin, bool verbose, bool holdOff, ScanType type);
    void runScanWith(const ScanArguments& arguments) noexcept;
    // A scan run's steps: parsing the walked files, and
    // writing the library, the marks of a first build and the folder tree
    // (while no later rebuild began) in one transaction.
    void readScanRecords(std::vector<ScanRecord>& records);
    // The end of a scan that wrote nothing (database: its connection, if
    // open): scan column 3, a defined state.
    void endUnwrittenScan(const AM_Sqlite::Database* database, bool libraryComplete, ScanResult result) noexcept;
    void writeScanResult(const AM_Sqlite::Database& database, const ScanArguments& arguments,
                         const std::vector<ScanRecord>& records, bool treeIsCurrent, std::uint64_t generation,
                         const FolderCacheNode& tree);
    // Publishes a scan's tree unless a folder-cache rebuild published one
    // after the scan's walk began (its generation then differs).
    bool publishScanFolderTreeIfCurrent(std::uint64_t generation, std::shared_ptr<const FolderCacheNode> tree);
    void publishFolderCache(std::shared_ptr<const FolderCacheNode> tree);
    const ScanClock& clock() const;

    // Runs `body` in one write scope with the change-counter bump. `body`
    // returns whether it wrote (false: nothing to do, no bump). Errors roll
    // back, are logged with `name` and give false.
    bool writeChange(const char* name, const std::function<bool()>& body);
    // The "Favourites" group of the tag model, null when there is none.
    const AM_Tags::TagGroup* markGroup() const noexcept;

    // Announces `value` when it differs from the announced state, without
    // writing `state` (the timer tick reads a state the scan thread writes).
    void announceIfChanged(std::int32_t value);
    // Re-reads both folder trees from main.dirCache (after rows of it went).
    void reloadFolderTreesFromTable();
    // Tells the observer, if any, to follow the current folders.
    void updateObserver() noexcept;
    // The change-counter bump inside a write scope (throws on failure).
    void bumpChangeCounterIn() const;
    // Timer-list registrations counted per list.
    void retainTimerList(AM_TimerClientList* timerList);
    void releaseTimerList(AM_TimerClientList* timerList);
    void compactDelegates();
    // The database paths of a file-system folder for the events: trailing "/" removed.
    std::string eventDatabasePath(const boost::filesystem::path& folder) const;

    struct TimerListCount {
        AM_TimerClientList* timerList = nullptr;
        std::int32_t registrations = 0;
    };
    std::vector<TimerListCount> timerLists_;                // [main]
    std::int32_t broadcastDepth_ = 0;                       // [main] nested broadcasts running
    bool delegatesRemovedDuringBroadcast_ = false;          // [main]
    mutable std::int64_t pendingChangeCount_ = 0;           // [main] bumps that failed, added to the next
    mutable bool changeCounterFailureLogged_ = false;       // [main]

    std::shared_ptr<const FolderCacheNode> folderCache_;    // guarded by `mutex`
    std::shared_ptr<const FolderCacheNode> scanFolderTree_; // guarded by `mutex`
    std::shared_ptr<const ScanClock> scanClock_;            // [main] set while no scan runs
    std::atomic<std::uint64_t> folderCacheGeneration_{0};   // raised by each folder-cache rebuild

    // Start-up and damage: [main], or the start retry's while it runs.
    const std::string filePath_;                            // as given to the constructor
    FileIdentity fileIdentity_;                             // of the file `connection` is on
    std::optional<StartArguments> startArguments_;          // set by the first scan call
    std::chrono::steady_clock::time_point startDeadline_;   // of the running start's retries
    int startBusyTimeoutMs_ = 0;                            // of the running start
    bool startPending_ = false;                             // a start met a busy or damaged file
    std::thread startRetryThread_;                          // retries a pending start (retryStartOnItsOwn)
    StopSignal stopStartRetry_;                             // stop request to the start retry
    std::atomic<bool> startRetryEnded_{false};              // the start retry returned (joined by the main thread)
    bool startOffMainThread_ = false;                       // the start retry runs the start: nothing announced
    bool closing_ = false;                                  // notifyDelegatesClosing ran: no retry starts
    std::chrono::steady_clock::time_point nextStartAttempt_;
    std::chrono::milliseconds startRetryDelay_{1000};       // doubles up to 30 s
    std::chrono::milliseconds settledPollInterval_{0};      // setSettledPollInterval
    std::chrono::steady_clock::time_point lastSettledPoll_; // the last poll of a settled database
    bool reopenPending_ = false;                            // the file at the path was replaced
    bool tagsAttached_ = false;                             // tagsDB is attached to `connection`
    std::vector<CarriedMark> carriedMarks_;                 // read from a damaged file, not yet written
    std::uint64_t seenDamageCount_ = 0;                     // AM_Sqlite::damageCount() last looked at
    std::chrono::steady_clock::time_point nextDamageCheck_; // quick checks after damage are spaced
    std::chrono::steady_clock::time_point nextIdentityCheck_;
    std::optional<std::chrono::steady_clock::time_point> lastRepair_;
    bool damageWaitLogged_ = false;
    bool marksFileDue_ = false;                             // a change of marks not in the marks file yet
    bool marksFileCarried_ = false;                         // the repair carried the marks file's marks already
};

/// The SQL texts of the four statement slots (program constants).
namespace DatabaseSql {
extern const char* const insertPreset;
extern const char* const presetRow;
extern const char* const presetMetaData;
extern const char* const presetTags;
} // namespace DatabaseSql

/// [main] Whether some folder of the scan folder tree (the snapshot last
/// published) has `folder` as its file-system path, compared as paths.
bool findFolderPathInScanTree(const Database::Impl& impl, const boost::filesystem::path& folder);

} // namespace AM_Presets
