// Connection, statements, slots, transactions and result-code exceptions of
// the SQLite access layer.

#include "presets/AM_Sqlite.h"

#include <sqlite3.h>

// The header names SQLite's open flags without including SQLite.
static_assert(AM_Sqlite::kOpenReadOnly == SQLITE_OPEN_READONLY && AM_Sqlite::kOpenReadWrite == SQLITE_OPEN_READWRITE &&
              AM_Sqlite::kOpenCreate == SQLITE_OPEN_CREATE && AM_Sqlite::kOpenFullMutex == SQLITE_OPEN_FULLMUTEX &&
              AM_Sqlite::kOpenPrivateCache == SQLITE_OPEN_PRIVATECACHE && AM_Sqlite::kOpenUri == SQLITE_OPEN_URI);
// Pins the sum 0x2 + 0x4 + 0x10000 + 0x40000, so a changed flag constant stops the build instead
// of quietly changing how files are opened.
static_assert(AM_Sqlite::kOpenFlags == 0x50006, "the connections' flags stay as they are");

#include <atomic>
#include <string_view>
#include <unordered_map>

namespace AM_SqliteTesting {

namespace {

std::atomic<FaultHook> faultHook{nullptr};
std::atomic<void*> faultContext{nullptr};

} // namespace

void setFaultHook(FaultHook hook, void* context)
{
    // Removal clears the hook before its context, installation stores the context before the hook.
    // With no hook installed before, a call that sees the new hook therefore also finds its
    // context.
    if (!hook) {
        faultHook.store(nullptr);
        faultContext.store(nullptr);
        return;
    }
    faultContext.store(context);
    faultHook.store(hook);
}

} // namespace AM_SqliteTesting

namespace AM_Sqlite {

namespace {

// The injected result code for this call, 0 when none is injected.
int injectedFault(AM_SqliteTesting::Operation operation, const char* sql)
{
    // The hook is loaded once, so the pointer tested is the pointer called even when another
    // thread removes the hook in between.
    const AM_SqliteTesting::FaultHook hook = AM_SqliteTesting::faultHook.load();
    if (!hook)
        return 0;
    return hook(operation, sql ? sql : "", AM_SqliteTesting::faultContext.load());
}

} // namespace

static_assert(kOpenUri == SQLITE_OPEN_URI && kOpenCreate == SQLITE_OPEN_CREATE &&
              kOpenReadWrite == SQLITE_OPEN_READWRITE && kOpenReadOnly == SQLITE_OPEN_READONLY);

namespace {

std::atomic<std::uint64_t> damageSeen{0};

// Counts damage both in Statement::step and in throwSqliteError, so one corrupt step that ends in
// an exception raises the count by two. Relaxed order is enough, as the counter publishes no other
// data.
void noteDamage(int resultCode) noexcept
{
    if (isDamageCode(resultCode))
        damageSeen.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

std::uint64_t damageCount() noexcept
{
    return damageSeen.load(std::memory_order_relaxed);
}

bool isDamageCode(int resultCode) noexcept
{
    // The low byte of an extended code is its primary code: 267 (SQLITE_CORRUPT_VTAB) & 0xff gives
    // 11, SQLITE_CORRUPT.
    const int primary = resultCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

namespace exceptions {

namespace {

template <class Exception>
[[noreturn]] void throwAs(const char* message)
{
    throw Exception(message);
}

} // namespace

// Damage is noted before the throw, so it counts even when a caller swallows the exception. The
// switch compares the whole code while noteDamage masks it: 267 is counted as damage but thrown as
// the base class. No case needs a break because throwAs never returns.
void throwSqliteError(const std::int32_t& resultCode)
{
    const char* message = sqlite3_errstr(resultCode);
    noteDamage(resultCode);
    switch (resultCode) {
    case SQLITE_ERROR: throwAs<error>(message);
    case SQLITE_INTERNAL: throwAs<internal>(message);
    case SQLITE_PERM: throwAs<perm>(message);
    case SQLITE_ABORT: throwAs<abort>(message);
    case SQLITE_BUSY: throwAs<busy>(message);
    case SQLITE_LOCKED: throwAs<locked>(message);
    case SQLITE_NOMEM: throwAs<nomem>(message);
    case SQLITE_READONLY: throwAs<readonly>(message);
    case SQLITE_INTERRUPT: throwAs<interrupt>(message);
    case SQLITE_IOERR: throwAs<ioerr>(message);
    case SQLITE_CORRUPT: throwAs<corrupt>(message);
    case SQLITE_NOTFOUND: throwAs<notfound>(message);
    case SQLITE_FULL: throwAs<full>(message);
    case SQLITE_CANTOPEN: throwAs<cantopen>(message);
    case SQLITE_PROTOCOL: throwAs<protocol>(message);
    case SQLITE_EMPTY: throwAs<empty>(message);
    case SQLITE_SCHEMA: throwAs<schema>(message);
    case SQLITE_TOOBIG: throwAs<toobig>(message);
    case SQLITE_CONSTRAINT: throwAs<constraint>(message);
    case SQLITE_MISMATCH: throwAs<mismatch>(message);
    case SQLITE_MISUSE: throwAs<misuse>(message);
    case SQLITE_NOLFS: throwAs<nolfs>(message);
    case SQLITE_AUTH: throwAs<auth>(message);
    case SQLITE_FORMAT: throwAs<format>(message);
    case SQLITE_RANGE: throwAs<range>(message);
    case SQLITE_NOTADB: throwAs<notadb>(message);
    default: throwAs<sqlite_exception>(message);
    }
}

} // namespace exceptions

namespace {

// The v2 close never refuses because of unfinalised statements; SQLite puts off the real close
// until the last is gone. This matters for idle statements in a StatementReuse, which holds only
// the raw handle and does not keep the connection alive.
void closeHandle(sqlite3* handle)
{
    sqlite3_close_v2(handle);
}

[[noreturn]] void fail(int resultCode)
{
    const std::int32_t code = resultCode;
    exceptions::throwSqliteError(code);
}

} // namespace

Database::Database(const char* path) : Database(path, 0) {}

Database::Database(const char* path, int extraFlags) : Database(path, extraFlags, 0) {}

// Omitted flags go first, so extraFlags win where both name a bit. For a read-only connection,
// omitting kOpenCreate and kOpenReadWrite and adding kOpenReadOnly turns 0x50006 into 0x50000 and
// then 0x50001.
Database::Database(const char* path, int extraFlags, int omittedFlags)
{
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(path, &raw, (kOpenFlags & ~omittedFlags) | extraFlags, nullptr);
    if (result != SQLITE_OK) {
        // SQLite usually hands out a handle even when the open fails, and it must be closed here
        // because handle_ does not own it yet. Closing a null handle does nothing.
        sqlite3_close_v2(raw);
        fail(result);
    }
    // Should the control block not be allocated, shared_ptr's constructor
    // closes the handle through the deleter before it throws.
    handle_ = std::shared_ptr<sqlite3>(raw, closeHandle);
}

// SQLite stops at the first statement that fails; the ones before it in the script keep their
// effect unless a surrounding transaction is rolled back.
void Database::exec(const char* sql) const
{
    if (const int fault = injectedFault(AM_SqliteTesting::Operation::exec, sql))
        fail(fault);
    const int result = sqlite3_exec(handle_.get(), sql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        fail(result);
}

std::int64_t Database::queryInt64(const char* sql) const
{
    Statement statement(*this, sql);
    const int result = statement.step();
    if (result != SQLITE_ROW)
        fail(result);
    return statement.columnInt64(0);
}

// The setting belongs to the handle, so it holds for copies of this object too, and it replaces a
// busy handler installed earlier on that handle.
void Database::setBusyTimeout(int milliseconds) const
{
    const int result = sqlite3_busy_timeout(handle_.get(), milliseconds);
    if (result != SQLITE_OK)
        fail(result);
}

// The answer is about the shared handle: a transaction begun through a copy of this object, or on
// another thread, counts as well.
bool Database::inAutocommit() const
{
    return sqlite3_get_autocommit(handle_.get()) != 0;
}

// Asks the fault hook first, so a test sees a prepare even when a reuse scope could supply the
// statement. If the constructor throws, the destructor does not run; no statement exists at those
// points, so none is leaked.
Statement::Statement(const Database& connection, const char* sql) : handle_(connection.handle_)
{
    if (const int fault = injectedFault(AM_SqliteTesting::Operation::prepare, sql)) {
        handle_.reset();
        fail(fault);
    }
    if (StatementReuse* reuse = StatementReuse::active(handle_.get())) {
        // The scope's id is kept even when take finds nothing, so the statement prepared below is
        // also handed back to the scope later.
        reuse_ = reuse->id();
        statement_ = reuse->take(sql);
        if (statement_)
            return;
    }
    const int result = sqlite3_prepare_v2(handle_.get(), sql, -1, &statement_, nullptr);
    if (result != SQLITE_OK) {
        handle_.reset();
        fail(result);
    }
    if (!statement_) {
        // Only white space or comments: nothing to run.
        handle_.reset();
        fail(SQLITE_MISUSE);
    }
}

// Hands the statement back only if the scope that served the constructor still serves this thread;
// otherwise it is finalised. The body runs before handle_ is released, so the connection is still
// open for either path.
Statement::~Statement()
{
    if (reuse_ != 0 && statement_) {
        StatementReuse* reuse = StatementReuse::active(handle_.get());
        // Ids are compared, not addresses, because a later scope may occupy the same stack address
        // as one that has closed.
        if (reuse && reuse->id() == reuse_) {
            // Reset ends a read left unfinished, so an idle statement holds no lock; clearing the
            // bindings keeps old values from reaching the next user.
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
            try {
                reuse->giveBack(statement_);
                return;
            } catch (...) {
                // No room to keep it: finalised below.
            }
        }
    }
    sqlite3_finalize(statement_);
}

namespace {

thread_local StatementReuse* innermostReuse = nullptr;
// Ids are taken by pre-increment and so start at 1, which leaves 0 free to mean no scope in
// Statement::reuse_.
std::atomic<std::uint64_t> reuseIds{0};

} // namespace

// Keyed by the statement's own text (sqlite3_sql), which lives as long as
// the statement: a text with more than one statement is never found again,
// and is prepared anew each time.
struct StatementReuse::Idle {
    // A multimap, because several Statements with the same text may be alive at once and each is
    // handed back separately.
    std::unordered_multimap<std::string_view, sqlite3_stmt*> statements;
};

StatementReuse::StatementReuse(const Database& connection)
    : handle_(connection.handle()), id_(++reuseIds), outer_(innermostReuse), idle_(std::make_unique<Idle>())
{
    innermostReuse = this;
}

// Unlinks itself by restoring outer_, so scopes must close on the thread that opened them, in
// reverse order. The map keys point into the statements' own texts and dangle once these are
// finalised; no lookup may follow.
StatementReuse::~StatementReuse()
{
    innermostReuse = outer_;
    for (const auto& [sql, statement] : idle_->statements)
        sqlite3_finalize(statement);
}

// Walks from the innermost scope outwards without stopping at a match, so the last match wins.
// With scopes opened for connections A, B, A in that order, a search for A returns the first one.
StatementReuse* StatementReuse::active(sqlite3* handle) noexcept
{
    StatementReuse* serving = nullptr;
    for (StatementReuse* scope = innermostReuse; scope; scope = scope->outer_) {
        if (scope->handle_ == handle)
            serving = scope;
    }
    return serving;
}

// Removes the entry on the way out, so a statement never has two users; the caller owns it until
// giveBack.
sqlite3_stmt* StatementReuse::take(std::string_view sql) noexcept
{
    const auto found = idle_->statements.find(sql);
    if (found == idle_->statements.end())
        return nullptr;
    sqlite3_stmt* statement = found->second;
    idle_->statements.erase(found);
    return statement;
}

void StatementReuse::giveBack(sqlite3_stmt* statement)
{
    idle_->statements.emplace(std::string_view(sqlite3_sql(statement)), statement);
}

void Statement::bindText(int position, std::string_view text)
{
    // A non-null pointer even for an empty view, so SQLite binds '' and not NULL.
    const char* bytes = text.data() ? text.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may end right
    // afterwards.
    const int result = sqlite3_bind_text64(statement_, position, bytes, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (result != SQLITE_OK)
        fail(result);
}

void Statement::bindInt64(int position, std::int64_t value)
{
    const int result = sqlite3_bind_int64(statement_, position, value);
    if (result != SQLITE_OK)
        fail(result);
}

void Statement::bindNull(int position)
{
    const int result = sqlite3_bind_null(statement_, position);
    if (result != SQLITE_OK)
        fail(result);
}

void Statement::bindOptionalText(int position, const std::optional<std::string>& text)
{
    if (text)
        bindText(position, *text);
    else
        bindNull(position);
}

int Statement::step()
{
    // An injected code replaces the step and is passed to noteDamage like a real one, so tests can
    // also raise the damage count.
    int result = injectedFault(AM_SqliteTesting::Operation::step, sqlite3_sql(statement_));
    if (result == 0)
        result = sqlite3_step(statement_);
    noteDamage(result);
    return result;
}

// For statements that yield no rows: a row is a failure too, since SQLITE_ROW (100) is not
// SQLITE_DONE and ends in the base class.
void Statement::stepDone()
{
    const int result = step();
    if (result != SQLITE_DONE)
        fail(result);
}

void Statement::reset()
{
    // The result is ignored because sqlite3_reset only repeats the error of the last step, which
    // step already returned. Reset alone keeps the bindings, hence the second call.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool Statement::columnIsNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::columnInt64(int column) const
{
    if (columnIsNull(column))
        return 0;
    return sqlite3_column_int64(statement_, column);
}

std::string Statement::columnText(int column) const
{
    // The text is fetched before its length: the fetch may convert the value to UTF-8, and
    // sqlite3_column_bytes then gives the size of that form. The length also keeps zero bytes
    // inside the text.
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (!text)
        return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::optional<std::string> Statement::columnOptionalText(int column) const
{
    // The type is asked before any read, since a read may convert the value; this keeps NULL apart
    // from an empty text.
    if (columnIsNull(column))
        return std::nullopt;
    return columnText(column);
}

void StatementSlot::prepare()
{
    if (statement_)
        statement_->reset();
    else
        statement_ = std::make_unique<Statement>(*connection_, sql_);
    // Parameters count from 1 but columns from 0, so after binding, beginReading must run before
    // the first read. Two binds leave the position at 3, which would otherwise be read as the
    // fourth column.
    position_ = 1;
}

// Needs prepare first, as an empty slot has no statement to bind to. The position advances only
// after a successful bind, so after a throw it still names the parameter that failed.
StatementSlot& StatementSlot::bindText(std::string_view text)
{
    statement_->bindText(position_, text);
    ++position_;
    return *this;
}

StatementSlot& StatementSlot::bindNull()
{
    statement_->bindNull(position_);
    ++position_;
    return *this;
}

StatementSlot& StatementSlot::bindInt64(std::int64_t value)
{
    statement_->bindInt64(position_, value);
    ++position_;
    return *this;
}

int StatementSlot::step()
{
    return statement_->step();
}

// Valid only while the last step gave a row; reads must follow the column order of the SELECT,
// since each one moves the position on.
StatementSlot& StatementSlot::readText(std::string& text)
{
    text = statement_->columnText(position_);
    ++position_;
    return *this;
}

std::int64_t StatementSlot::readInt64()
{
    const std::int64_t value = statement_->columnInt64(position_);
    ++position_;
    return value;
}

// If BEGIN throws, the object never existed and its destructor does not run, so no rollback hits a
// transaction opened by someone else.
Transaction::Transaction(const Database& connection, Mode mode) : connection_(connection)
{
    connection_.exec(mode == Mode::immediate ? "BEGIN IMMEDIATE;" : "BEGIN;");
}

Transaction::~Transaction()
{
    if (!open_)
        return;
    // Calls SQLite directly instead of exec, which could throw from a destructor and would ask the
    // fault hook. If SQLite has already rolled back by itself, this statement fails without
    // effect.
    sqlite3_exec(connection_.handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    connection_.exec("COMMIT;");
    // Reached only when COMMIT succeeded; after a failure such as busy, open_ stays true and the
    // destructor rolls back.
    open_ = false;
}

Savepoint::Savepoint(const Database& connection, const char* name) : connection_(connection), name_(name)
{
    connection_.exec("SAVEPOINT " + name_ + ";");
}

Savepoint::~Savepoint()
{
    if (!open_)
        return;
    // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; RELEASE then
    // removes it, so the outer transaction can go on.
    const std::string sql = "ROLLBACK TO " + name_ + "; RELEASE " + name_ + ";";
    sqlite3_exec(connection_.handle(), sql.c_str(), nullptr, nullptr, nullptr);
}

void Savepoint::commit()
{
    connection_.exec("RELEASE " + name_ + ";");
    open_ = false;
}

// Fills exactly one of the two optionals, and commit relies on that. BEGIN inside an open
// transaction is an error in SQLite, hence the savepoint there; its changes become lasting only
// when the outer transaction commits.
WriteScope::WriteScope(const Database& connection, const char* name)
{
    if (connection.inAutocommit())
        transaction_.emplace(connection, Transaction::Mode::immediate);
    else
        savepoint_.emplace(connection, name);
}

void WriteScope::commit()
{
    if (transaction_)
        transaction_->commit();
    else
        savepoint_->commit();
}

namespace {

// Accepts ASCII letters, digits and underscores, with no digit in front: "main" and "db2" pass,
// while "2db", "a b" and the empty text do not.
bool isPlainIdentifier(std::string_view text)
{
    if (text.empty())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

} // namespace

// Splits at the first dot: "main.savedSearches" queries main.sqlite_master for savedSearches, and
// a further dot stays in the object name. The name is compared with case, although SQLite itself
// ignores case in table names.
bool tableExists(const Database& connection, std::string_view name, std::string_view type)
{
    std::string sql = "SELECT count(*) FROM ";
    std::string_view object = name;
    const std::size_t dot = name.find('.');
    if (dot != std::string_view::npos) {
        // The schema cannot be bound: only plain identifiers reach the text.
        const std::string_view schema = name.substr(0, dot);
        if (!isPlainIdentifier(schema))
            return false;
        sql.append(schema).append(".");
        object = name.substr(dot + 1);
    }
    sql += "sqlite_master WHERE type=? AND name=?;";
    Statement statement(connection, sql);
    statement.bindText(1, type);
    statement.bindText(2, object);
    // The count always gives one row, so another result is a failed step; it answers false here,
    // while a failed prepare or bind throws.
    if (statement.step() != SQLITE_ROW)
        return false;
    return statement.columnInt64(0) != 0;
}

} // namespace AM_Sqlite
