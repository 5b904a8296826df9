#pragma once
// The SQLite access layer of the preset and tags databases: a connection that
// shares one SQLite handle, prepared statements, reusable statement slots, a
// transaction guard, and one exception class per SQLite primary result code.
//
// Design note:
// - Ownership: the handle is shared by the connection object, its copies and
//   every statement made on it; the last owner closes it with
//   sqlite3_close_v2. A statement therefore keeps its connection open.
// - Errors: every SQLite result other than the expected one ends in
//   exceptions::throwSqliteError, which throws the class of the code (1 to
//   26) or the base class for any other value. The message is SQLite's
//   English text of the code; no SQL text is ever part of it.
// - SQL texts are internal constants. Every value from a file or a user is
//   bound as a parameter; the binders take explicit lengths, so views that are
//   not zero-terminated and texts with zero bytes are bound whole.
// - Threads: connections open in serialised mode (SQLITE_OPEN_FULLMUTEX), so
//   several threads may share one; a Statement or StatementSlot belongs to
//   one thread at a time. The layer never calls sqlite3_config: the host
//   process may use SQLite itself.
// - No retry or busy handling here; callers decide (setBusyTimeout and a
//   busy handler of their own are the tools).
// - Damage: every SQLITE_CORRUPT or SQLITE_NOTADB the layer meets (a step's
//   result, or a thrown corrupt or notadb) raises a process-wide count, so a
//   database owner can notice damage that a caller swallowed and check its
//   file (damageCount).
// - Statement reuse: while a StatementReuse scope is open on a connection
//   (on this thread), a Statement of it hands its prepared statement back
//   to the scope when destroyed, and a later Statement with the same SQL
//   text takes it again (reset, bindings cleared) instead of preparing
//   anew. The scope finalises them when it closes, so no prepared statement
//   outlives the call that opened it. The tags-database build uses it for
//   its per-row statements.
// - Fault injection: a process-wide test hook (AM_SqliteTesting) can make
//   any exec, prepare or step fail with a chosen result code without running
//   it, so tests can fail each write step of a transaction.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace AM_Sqlite {

/// Base of every SQLite failure; carries SQLite's text of the result code.
class sqlite_exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace exceptions {

#define AM_SQLITE_EXCEPTION(name)                                                                                    \
    class name : public sqlite_exception {                                                                          \
    public:                                                                                                          \
        using sqlite_exception::sqlite_exception;                                                                    \
    };

AM_SQLITE_EXCEPTION(error)      // 1 SQLITE_ERROR
AM_SQLITE_EXCEPTION(internal)   // 2 SQLITE_INTERNAL
AM_SQLITE_EXCEPTION(perm)       // 3 SQLITE_PERM
AM_SQLITE_EXCEPTION(abort)      // 4 SQLITE_ABORT
AM_SQLITE_EXCEPTION(busy)       // 5 SQLITE_BUSY
AM_SQLITE_EXCEPTION(locked)     // 6 SQLITE_LOCKED
AM_SQLITE_EXCEPTION(nomem)      // 7 SQLITE_NOMEM
AM_SQLITE_EXCEPTION(readonly)   // 8 SQLITE_READONLY
AM_SQLITE_EXCEPTION(interrupt)  // 9 SQLITE_INTERRUPT
AM_SQLITE_EXCEPTION(ioerr)      // 10 SQLITE_IOERR
AM_SQLITE_EXCEPTION(corrupt)    // 11 SQLITE_CORRUPT
AM_SQLITE_EXCEPTION(notfound)   // 12 SQLITE_NOTFOUND
AM_SQLITE_EXCEPTION(full)       // 13 SQLITE_FULL
AM_SQLITE_EXCEPTION(cantopen)   // 14 SQLITE_CANTOPEN
AM_SQLITE_EXCEPTION(protocol)   // 15 SQLITE_PROTOCOL
AM_SQLITE_EXCEPTION(empty)      // 16 SQLITE_EMPTY
AM_SQLITE_EXCEPTION(schema)     // 17 SQLITE_SCHEMA
AM_SQLITE_EXCEPTION(toobig)     // 18 SQLITE_TOOBIG
AM_SQLITE_EXCEPTION(constraint) // 19 SQLITE_CONSTRAINT
AM_SQLITE_EXCEPTION(mismatch)   // 20 SQLITE_MISMATCH
AM_SQLITE_EXCEPTION(misuse)     // 21 SQLITE_MISUSE
AM_SQLITE_EXCEPTION(nolfs)      // 22 SQLITE_NOLFS
AM_SQLITE_EXCEPTION(auth)       // 23 SQLITE_AUTH
AM_SQLITE_EXCEPTION(format)     // 24 SQLITE_FORMAT
AM_SQLITE_EXCEPTION(range)      // 25 SQLITE_RANGE
AM_SQLITE_EXCEPTION(notadb)     // 26 SQLITE_NOTADB

#undef AM_SQLITE_EXCEPTION

/// [any] Throws the class of `resultCode` (1 to 26; every other value, 100,
/// 101 and extended codes included, the base class) with sqlite3_errstr's
/// text. Never returns.
[[noreturn]] void throwSqliteError(const std::int32_t& resultCode);

} // namespace exceptions

/// [any] How often this process met SQLITE_CORRUPT or SQLITE_NOTADB (primary
/// codes) on any connection; only its changes mean something.
std::uint64_t damageCount() noexcept;
/// [any] Whether `resultCode` (primary or extended) says the file is damaged
/// or not a database.
bool isDamageCode(int resultCode) noexcept;

/// SQLITE_OPEN_FULLMUTEX: the connection is serialised.
inline constexpr int kOpenFullMutex = 0x10000;
/// SQLITE_OPEN_PRIVATECACHE: no shared cache.
inline constexpr int kOpenPrivateCache = 0x40000;
/// SQLITE_OPEN_CREATE, part of kOpenFlags: left out to open only a file that exists.
inline constexpr int kOpenCreate = 0x4;
/// SQLITE_OPEN_READWRITE, part of kOpenFlags; SQLITE_OPEN_READONLY replaces it
/// for a connection that only reads.
inline constexpr int kOpenReadWrite = 0x2;
inline constexpr int kOpenReadOnly = 0x1;
/// Flags of every connection: read-write, create, serialised, private cache (0x50006).
inline constexpr int kOpenFlags = kOpenReadWrite | kOpenCreate | kOpenFullMutex | kOpenPrivateCache;
/// SQLITE_OPEN_URI: lets a connection name a "file:" URI (the preset
/// database's in-memory form uses the memdb VFS this way).
inline constexpr int kOpenUri = 0x40;

/// A connection; copies share the handle.
class Database {
public:
    /// [any] Opens (creating) the file at `path`; ":memory:" gives an
    /// in-memory database. Throws the class of the open's result code.
    explicit Database(const char* path);
    explicit Database(const std::string& path) : Database(path.c_str()) {}
    /// [any] The same with `extraFlags` (for example kOpenUri) added to kOpenFlags.
    Database(const char* path, int extraFlags);
    /// [any] The same with `omittedFlags` (kOpenCreate, kOpenReadWrite) taken
    /// out of kOpenFlags before `extraFlags` are added.
    Database(const char* path, int extraFlags, int omittedFlags);

    /// [any] The raw handle, for sqlite3_db_filename and the like.
    sqlite3* handle() const noexcept { return handle_.get(); }

    /// [any] Runs a script of one or more statements (sqlite3_exec, no row
    /// callback). Throws on any result other than SQLITE_OK.
    void exec(const char* sql) const;
    void exec(const std::string& sql) const { exec(sql.c_str()); }

    /// [any] Steps the statement once and returns column 0 of the row (NULL
    /// reads as 0). A step that gives no row throws (101: the base class,
    /// "no more rows available").
    std::int64_t queryInt64(const char* sql) const;

    /// [any] sqlite3_busy_timeout: a locked database is retried for up to
    /// `milliseconds` before a call fails with busy (0 turns it off).
    void setBusyTimeout(int milliseconds) const;

    /// [any] Whether no transaction is open on this connection (sqlite3_get_autocommit).
    bool inAutocommit() const;

private:
    friend class Statement;
    std::shared_ptr<sqlite3> handle_;
};

/// A prepared statement; finalised when destroyed. [any] All its operations
/// run on the one thread that uses the statement.
class Statement {
public:
    /// [any] Prepares the first statement of `sql` on `connection`; the rest
    /// of the text is ignored. A text without any statement throws misuse.
    Statement(const Database& connection, const char* sql);
    Statement(const Database& connection, const std::string& sql) : Statement(connection, sql.c_str()) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    /// The raw statement, for column counts and the like.
    sqlite3_stmt* get() const noexcept { return statement_; }

    /// [any] Binders at a 1-based position; a result other than SQLITE_OK throws.
    void bindText(int position, std::string_view text);
    void bindInt64(int position, std::int64_t value);
    void bindNull(int position);
    void bindOptionalText(int position, const std::optional<std::string>& text);

    /// [any] One sqlite3_step; returns its result code unchecked.
    int step();
    /// [any] Steps once and throws unless the result is SQLITE_DONE.
    void stepDone();
    /// [any] sqlite3_reset and sqlite3_clear_bindings.
    void reset();

    /// Column readers of the current row (0-based); NULL reads as 0.
    bool columnIsNull(int column) const;
    std::int64_t columnInt64(int column) const;
    /// The column's bytes (NULL gives the empty text).
    std::string columnText(int column) const;
    /// None for NULL, else the column's bytes.
    std::optional<std::string> columnOptionalText(int column) const;

private:
    std::shared_ptr<sqlite3> handle_;
    sqlite3_stmt* statement_ = nullptr;
    std::uint64_t reuse_ = 0; // the scope that takes the statement back, 0 none
};

/// Reuses the prepared statements of one connection on this thread while it
/// is open (see the design note). Scopes may nest; the outermost one serves,
/// so a caller that opens one around many calls keeps their statements.
class StatementReuse {
public:
    /// [any] Opens the scope on the calling thread for `connection`.
    explicit StatementReuse(const Database& connection);
    /// Finalises every statement handed back.
    ~StatementReuse();
    StatementReuse(const StatementReuse&) = delete;
    StatementReuse& operator=(const StatementReuse&) = delete;

    /// [any] The outermost open scope of this thread for `handle`, null when none.
    static StatementReuse* active(sqlite3* handle) noexcept;
    /// A statement of `sql` handed back, or null.
    sqlite3_stmt* take(std::string_view sql) noexcept;
    /// Keeps `statement` (already reset) for the next Statement of its text.
    void giveBack(sqlite3_stmt* statement);
    std::uint64_t id() const noexcept { return id_; }

private:
    struct Idle;
    sqlite3* handle_;
    std::uint64_t id_;
    StatementReuse* outer_;
    std::unique_ptr<Idle> idle_;
};

/// A fixed SQL text that is prepared anew for each use, with its running bind
/// and read position. Used by the preset database for its hot statements.
class StatementSlot {
public:
    /// `sql` must live as long as the slot (the texts are program constants);
    /// the connection must outlive the slot.
    StatementSlot(const Database& connection, const char* sql) : connection_(&connection), sql_(sql) {}

    /// [any] Makes the slot ready for one use: a statement left behind by a
    /// use that threw is reset and its bindings cleared, else a new one is
    /// prepared. The next bind position becomes 1.
    void prepare();

    /// [any] Bind at the next position, then advance it; failures throw and
    /// leave the statement in the slot.
    StatementSlot& bindText(std::string_view text);
    StatementSlot& bindInt64(std::int64_t value);
    StatementSlot& bindNull();

    /// [any] Starts reading: the position becomes column 0.
    void beginReading() noexcept { position_ = 0; }
    /// [any] One sqlite3_step; returns its result code.
    int step();
    /// [any] Reads the column at the position as text (NULL gives empty) into
    /// `text` and advances the position.
    StatementSlot& readText(std::string& text);
    /// [any] Reads the column at the position as integer (NULL gives 0) and advances.
    std::int64_t readInt64();

    /// [any] Finalises the statement; the slot becomes empty.
    void release() noexcept { statement_.reset(); }

    /// Whether a statement is prepared (a use that threw leaves it behind).
    bool holdsStatement() const noexcept { return statement_ != nullptr; }
    /// The next bind position (from 1) or read column (from 0).
    std::int32_t position() const noexcept { return position_; }
    const char* sql() const noexcept { return sql_; }
    /// The prepared statement, null when none; for reads beyond the helpers.
    Statement* statement() noexcept { return statement_.get(); }

private:
    std::unique_ptr<Statement> statement_;
    const Database* connection_;
    std::int32_t position_ = 0;
    const char* sql_;
};

/// A transaction that rolls back unless committed.
class Transaction {
public:
    /// deferred takes the write lock at the first write; immediate at BEGIN,
    /// so a busy database is met (and waited for) before anything is done.
    enum class Mode { deferred, immediate };

    /// [any] Runs "BEGIN;" or "BEGIN IMMEDIATE;" (throws on failure).
    explicit Transaction(const Database& connection, Mode mode = Mode::deferred);
    /// Rolls back when commit was not reached; errors of the rollback are swallowed.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    /// [any] Runs "COMMIT;" (throws on failure, the destructor then rolls back).
    void commit();

private:
    const Database& connection_;
    bool open_ = true;
};

/// A savepoint: nests inside an open transaction (or opens one), released on
/// commit, rolled back to and released otherwise.
class Savepoint {
public:
    /// [any] `name` must be a plain identifier (a program constant).
    Savepoint(const Database& connection, const char* name);
    /// Rolls back to the savepoint unless committed; errors are swallowed.
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    /// [any] "RELEASE <name>;" (throws on failure, the destructor then rolls back).
    void commit();

private:
    const Database& connection_;
    std::string name_;
    bool open_ = true;
};

/// The scope of one change: BEGIN IMMEDIATE when the connection has no open
/// transaction (the write lock is taken, and a busy database waited for,
/// before anything is read), else a savepoint inside the open transaction.
/// Rolls back unless committed.
class WriteScope {
public:
    /// [any] `name` must be a plain identifier (a program constant).
    WriteScope(const Database& connection, const char* name);
    ~WriteScope() = default;
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    /// [any] Commits or releases (throws on failure; destruction then rolls back).
    void commit();

private:
    std::optional<Transaction> transaction_;
    std::optional<Savepoint> savepoint_;
};

/// [any] Whether `name` ("schema.object" or "object") exists in the schema's
/// sqlite_master with the given type ("table", "index"). The object name and
/// the type are bound; a schema that is not a plain identifier gives false.
/// A statement that cannot be prepared throws.
bool tableExists(const Database& connection, std::string_view name, std::string_view type);

} // namespace AM_Sqlite

namespace AM_SqliteTesting {

/// The calls a fault hook sees.
enum class Operation { exec, prepare, step };

/// Asked before every exec, prepare and step of the layer with the SQL text
/// (of the statement, for a step). 0 lets the call run; any other value is
/// the result code the call fails with, without running it. Called on the
/// thread of the call.
using FaultHook = int (*)(Operation operation, const char* sql, void* context);

/// [tests] Installs `hook` with its context (null removes it). Install and
/// remove it while no other thread uses the layer, or accept that a call
/// running meanwhile may see the old hook.
void setFaultHook(FaultHook hook, void* context);

} // namespace AM_SqliteTesting
