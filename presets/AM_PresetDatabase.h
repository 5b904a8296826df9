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
//   connection set-up, destruction), _Rows.cpp (preset rows, single-file
//   insertion), _Schema.cpp (schema and scan start), _Scan.cpp (states,
//   rescan, the scan thread, the poll of the scan column), _ScanWork.cpp
//   (the walk, the reading and the write phase), _FolderCache.cpp.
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
//   `scanProgress`, `lastScanResult` (atomics) and the stop signal. The two
//   folder trees are immutable once published and are swapped under
//   `mutex`, which is only held for the swap or a copy of the pointer.
// - Destruction stops and joins a running scan, then releases the slots, the
//   lock and the connection. The scan thread holds no shared reference to
//   the facade, so the Impl is never destroyed on its own scan thread.

#include "presets/AM_FileLock.h"
#include "presets/AM_PresetScanTypes.h"
#include "presets/AM_Sqlite.h"
#include "presets/AM_TagModel.h"
#include "presets/AM_TagNameIndex.h"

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

    /// The kinds of scan.
    enum class ScanType : std::int32_t {
        full = 0,   // every preset file is read again; rows of vanished files go
        addNew = 1, // only files without a row are read and inserted
    };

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

/// The in-memory states of a database (`Database::Impl::state`).
struct ScanState {
    enum : std::int32_t {
        none = 0,
        opening = 1,
        scanning = 2,
        reading = 3,
        scanningElsewhere = 4,
        rebuilding = 5,
        ready = 6,
    };
};

/// The values of main.globals.scan.
struct ScanColumn {
    enum : std::int32_t { done = 0, firstBuild = 1, scanning = 2, stopped = 3 };
    /// Whether the column shows a scan that did not complete (due here or elsewhere).
    static constexpr bool isDue(std::int64_t column) noexcept { return column >= firstBuild && column <= stopped; }
};

/// How this process's last scan ended.
enum class ScanResult : std::int32_t {
    none = 0,      // no scan ran yet
    completed = 1, // the write phase committed
    stopped = 2,   // a stop request ended it; nothing was written
    failed = 3,    // an error ended it; nothing was written
};

/// What insertPresetFile did.
struct PresetInsertion {
    std::int64_t presetID = -1;
    bool inserted = false;
};

/// The indexes of Impl::fsEventFlags (pending file-system changes).
enum FsEventFlag : std::size_t {
    kContentChanged = 0,
    kListChanged = 1,
    kFoldersChanged = 2,
    kNewFolderPending = 3,
    kBlockedChangesPending = 4,
    kChangesOpen = 5,
};

class Database::Impl {
public:
    /// [main] Opens `filePath` (flags 0x50006) and applies the connection
    /// settings; see Database::Database.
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
    /// search lists changed and returns false. Never throws: a failure is
    /// logged, leaves state 5 and lastScanResult failed (a corrupt file is
    /// first moved aside to "<file>.corrupt" and the start retried once).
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
    /// of this process runs, reaps a finished scan thread, tries the scan lock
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

    /// [main] Adds 1 to main.globals.dbcc; ten attempts 10 ms apart, then
    /// quietly gives up. (The scan counts its change inside its own transaction.)
    void incrementChangeCounter() const;

    /// [main] Raises the stop request, waits for the scan thread to end and
    /// lowers the request again. Used by the destructor and by the removal
    /// of the last delegate. Not on the scan thread itself.
    void stopScanAndWait();

    /// [any] Whether this process may scan: it holds the lock file, or the
    /// database is in memory.
    bool holdsScanLock() const noexcept { return inMemory || lock.isHeld(); }

    // --- Rows (AM_PresetDatabase_Rows.cpp) -----------------------------------

    /// [main] Inserts one main.presets row and returns its presetID,
    /// or -1 when SQLite rejected it (for example an id in use). Without
    /// `presetID` the id is MAX(presetID) + 1. A failing bind throws. Called
    /// for single preset files added outside a full scan.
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

    /// [tests, main] Replaces the scan's clock (null restores the real one);
    /// only while no scan runs.
    void setScanClock(std::shared_ptr<const ScanClock> clock);

    // Members, in the order they are built (and destroyed in reverse).
    const bool inMemory;                              // opened on ":memory:"
    const std::string connectionName;                 // what both connections open (file or memdb URI)
    AM_Sqlite::Database connection;                   // the main thread's connection
    std::vector<SearchPath> searchPaths;              // preset folders; [main], not changed while a scan runs
    AM_Tags::Description tags;                        // loaded by the scan start after tagsDB is attached
    TagNameIndex tagIndex;                            // name look-ups over `tags`
    boost::filesystem::path tagsDatabaseFile;         // the attached tags database
    AM_FileLock lock;                                 // "<file>.lock"; empty path in memory
    std::atomic<std::int32_t> state{0};               // ScanState
    std::int32_t announcedState = 5;                  // last state told to the delegates
    bool notifying = false;                           // set while the delegates are being told
    std::int64_t nextPresetID = 0;                    // next presetID of insertPresetRow; [main]
    std::vector<DatabaseUpdatesDelegate*> delegates;  // registration order; not owned
    AM_Sqlite::StatementSlot insertPresetStatement;   // DatabaseSql::insertPreset
    AM_Sqlite::StatementSlot presetRowStatement;      // DatabaseSql::presetRow
    AM_Sqlite::StatementSlot presetMetaDataStatement; // DatabaseSql::presetMetaData
    AM_Sqlite::StatementSlot presetTagsStatement;     // DatabaseSql::presetTags
    std::thread scanThread;                           // the running or last scan
    std::atomic<float> scanProgress{0.0f};            // 0 to 1: files read / files found
    std::atomic<bool> scanning{false};                // this process's scan runs
    StopSignal stopScan;                              // stop request to the scan thread
    std::atomic<ScanResult> lastScanResult{ScanResult::none};
    std::array<std::uint8_t, 6> fsEventFlags{};       // pending file-system changes (FsEventFlag)
    mutable std::mutex mutex;                         // guards the two tree pointers below
    Database& owner;                                  // the facade, passed to every delegate call

private:
    // What a scan thread works with: copied when the thread starts.
    struct ScanArguments {
        std::vector<SearchPath> searchPaths;
        std::int32_t databaseOrigin = 2;
        bool verbose = false;
        bool holdOff = false;
        ScanType type = ScanType::full;
    };

    // The pragmas and busy timeout of the main connection.
    void configureConnection();

    // Scan start pieces.
    struct SchemaResult {
        std::int32_t origin = 0;
        bool created = false;
    };
    bool startScanning(const boost::filesystem::path& tagDescription, const boost::filesystem::path& nksMapping,
                       bool verbose, bool force, bool holdOff);
    SchemaResult prepareSchema(bool verbose);
    void attachTagsDatabase(const boost::filesystem::path& tagDescription, const boost::filesystem::path& nksMapping);
    bool moveCorruptFileAside();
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
    // Publishes a scan's tree unless a folder-cache rebuild published one
    // after the scan's walk began (its generation then differs).
    bool publishScanFolderTreeIfCurrent(std::uint64_t generation, std::shared_ptr<const FolderCacheNode> tree);
    void publishFolderCache(std::shared_ptr<const FolderCacheNode> tree);
    const ScanClock& clock() const;

    std::shared_ptr<const FolderCacheNode> folderCache_;    // guarded by `mutex`
    std::shared_ptr<const FolderCacheNode> scanFolderTree_; // guarded by `mutex`
    std::shared_ptr<const ScanClock> scanClock_;            // [main] set while no scan runs
    std::atomic<std::uint64_t> folderCacheGeneration_{0};   // raised by each folder-cache rebuild
};

/// The SQL texts of the four statement slots (program constants).
namespace DatabaseSql {
extern const char* const insertPreset;
extern const char* const presetRow;
extern const char* const presetMetaData;
extern const char* const presetTags;
} // namespace DatabaseSql

} // namespace AM_Presets
