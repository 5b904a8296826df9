/*
 * Runs the SQLite wrapper against real databases, in memory where one connection is enough and in
 * temporary files where a second connection or an attached database needs them. Failures are
 * captured by one helper that turns a thrown exception into its exact class and message, so a
 * table of cases can compare both. The later tests follow the lifetimes of connections,
 * statements, reuse scopes, transactions and savepoints by closing C++ blocks and then looking at
 * what SQLite still holds. The blocks are therefore part of the tests: a destructor running at the
 * closing brace is often the very step under test.
 */
#include "presets/AM_Sqlite.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace {

namespace ex = AM_Sqlite::exceptions;

// Runs `action` and answers the dynamic type and message of what it threw.
struct Thrown {
    // Stays typeid(void) when nothing was thrown. No exception has that type, so an action that
    // wrongly succeeds shows up as a type mismatch.
    std::type_index type = typeid(void);
    std::string message;
};

// Catches only the wrapper's base class. Anything else passes through to the test framework and
// fails the test there.
Thrown thrownBy(const std::function<void()>& action)
{
    try {
        action();
    } catch (const AM_Sqlite::sqlite_exception& exception) {
        // The exception is caught by reference, so typeid yields the class actually thrown, for
        // example ex::busy, and not the base named in the catch clause. Catching by value would
        // slice it and make every case look like the base class.
        return {typeid(exception), exception.what()};
    }
    return {};
}

TEST(SqliteExceptions, EachResultCodeHasItsClass)
{
    struct Case {
        std::int32_t code;
        std::type_index type;
    };
    // Types are compared for equality, which is stricter than a catch clause: code 5 must give
    // exactly ex::busy, and code 27 must give exactly the base, where a derived class would also
    // be caught but would be wrong.
    const Case cases[] = {
        {1, typeid(ex::error)},       {2, typeid(ex::internal)},    {3, typeid(ex::perm)},
        {4, typeid(ex::abort)},       {5, typeid(ex::busy)},        {6, typeid(ex::locked)},
        {7, typeid(ex::nomem)},       {8, typeid(ex::readonly)},    {9, typeid(ex::interrupt)},
        {10, typeid(ex::ioerr)},      {11, typeid(ex::corrupt)},    {12, typeid(ex::notfound)},
        {13, typeid(ex::full)},       {14, typeid(ex::cantopen)},   {15, typeid(ex::protocol)},
        {16, typeid(ex::empty)},      {17, typeid(ex::schema)},     {18, typeid(ex::toobig)},
        {19, typeid(ex::constraint)}, {20, typeid(ex::mismatch)},   {21, typeid(ex::misuse)},
        {22, typeid(ex::nolfs)},      {23, typeid(ex::auth)},       {24, typeid(ex::format)},
        {25, typeid(ex::range)},      {26, typeid(ex::notadb)},
        // Everything else is the base class, extended codes included (not masked).
        {0, typeid(AM_Sqlite::sqlite_exception)},   {100, typeid(AM_Sqlite::sqlite_exception)},
        {101, typeid(AM_Sqlite::sqlite_exception)}, {SQLITE_BUSY_RECOVERY, typeid(AM_Sqlite::sqlite_exception)},
        {27, typeid(AM_Sqlite::sqlite_exception)},  {-1, typeid(AM_Sqlite::sqlite_exception)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Thrown thrown = thrownBy([&] { ex::throwSqliteError(c.code); });
        EXPECT_EQ(thrown.type, c.type);
        // The text is SQLite's general one for the code, since no connection takes part in this
        // call.
        EXPECT_EQ(thrown.message, sqlite3_errstr(c.code));
    }
    EXPECT_EQ(thrownBy([] { ex::throwSqliteError(5); }).message, "database is locked");
    EXPECT_EQ(thrownBy([] { ex::throwSqliteError(101); }).message, "no more rows available");
}

TEST(SqliteExceptions, RealFailuresArriveAsTheirClass)
{
    const std::string dir = AM_Test::makeTempDir("sqlite");
    ASSERT_TRUE(AM_Test::writeFile(dir + "/garbage.db", std::string(4096, 'x')));
    const AM_Sqlite::Database memory(":memory:");
    memory.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT NOT NULL); INSERT INTO t VALUES(1, 'a');");

    struct Case {
        const char* what;
        std::function<void()> action;
        std::type_index type;
    };
    // The actions hold references to `dir` and `memory` and run only in the loop below, so both
    // must outlive the table. The comment-only text compiles to no statement at all, which the
    // wrapper reports as misuse. A query without a row ends with code 101, which has no class of
    // its own and so arrives as the base.
    const Case cases[] = {
        {"missing folder", [&] { AM_Sqlite::Database(dir + "/missing/x.db"); }, typeid(ex::cantopen)},
        {"not a database", [&] { AM_Sqlite::Database(dir + "/garbage.db").exec("PRAGMA journal_mode;"); },
         typeid(ex::notadb)},
        {"syntax", [&] { memory.exec("SELEKT 1;"); }, typeid(ex::error)},
        {"duplicate key", [&] { memory.exec("INSERT INTO t VALUES(1, 'b');"); }, typeid(ex::constraint)},
        {"no row", [&] { memory.queryInt64("SELECT id FROM t WHERE id = 7;"); },
         typeid(AM_Sqlite::sqlite_exception)},
        {"bind past the end", [&] { AM_Sqlite::Statement(memory, "SELECT ?;").bindInt64(2, 1); }, typeid(ex::range)},
        {"no statement", [&] { AM_Sqlite::Statement(memory, "  -- only a comment"); }, typeid(ex::misuse)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(thrownBy(c.action).type, c.type);
    }
    // These indexes rely on the order of the table: 0 is the missing folder and 4 the query
    // without a row. Both actions run a second time here, which works because neither changes
    // anything.
    EXPECT_EQ(thrownBy(cases[0].action).message, "unable to open database file");
    EXPECT_EQ(thrownBy(cases[4].action).message, "no more rows available");
}

TEST(SqliteExceptions, ASecondWriterIsBusy)
{
    // A file is needed: two connections to ":memory:" would each get a database of their own and
    // never compete for a lock.
    const std::string path = AM_Test::makeTempDir("busy") + "/busy.db";
    const AM_Sqlite::Database first(path);
    const AM_Sqlite::Database second(path);
    first.exec("CREATE TABLE t(x);");
    // EXCLUSIVE takes the lock at once. A plain BEGIN would defer it to the first access, and the
    // second connection could then write.
    first.exec("BEGIN EXCLUSIVE;");
    // The lock is released only after this call has returned, so waiting for it could not succeed
    // either.
    const Thrown thrown = thrownBy([&] { second.exec("INSERT INTO t VALUES(1);"); });
    EXPECT_EQ(thrown.type, typeid(ex::busy));
    EXPECT_EQ(thrown.message, "database is locked");
    first.exec("COMMIT;");
}

TEST(SqliteDatabase, QueryInt64ReadsNullAsZero)
{
    const AM_Sqlite::Database db(":memory:");
    db.exec("CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY NOT NULL);");
    // MAX over an empty table still yields one row, holding NULL, and that is read as 0. It
    // differs from a query that yields no row, which throws.
    EXPECT_EQ(db.queryInt64("SELECT MAX(presetID) FROM main.presets;"), 0);
    db.exec("INSERT INTO main.presets VALUES(41);");
    EXPECT_EQ(db.queryInt64("SELECT MAX(presetID) FROM main.presets;"), 41);
    // Only the first statement of a longer text runs.
    EXPECT_EQ(db.queryInt64("SELECT 3; DELETE FROM main.presets;"), 3);
    // Still one row, so the DELETE after the first semicolon was not executed.
    EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM main.presets;"), 1);
}

TEST(SqliteDatabase, AStatementKeepsTheConnectionOpen)
{
    // Declared outside the block so that the statement outlives the Database object. An in-memory
    // database vanishes with its connection; reading 7 afterwards shows that the statement kept it
    // alive.
    std::unique_ptr<AM_Sqlite::Statement> statement;
    {
        const AM_Sqlite::Database db(":memory:");
        db.exec("CREATE TABLE t(x); INSERT INTO t VALUES(7);");
        statement = std::make_unique<AM_Sqlite::Statement>(db, "SELECT x FROM t;");
    }
    ASSERT_EQ(statement->step(), SQLITE_ROW);
    EXPECT_EQ(statement->columnInt64(0), 7);
}

TEST(SqliteDatabase, TextsAreBoundWholeAndReadBackWhole)
{
    const AM_Sqlite::Database db(":memory:");
    db.exec("CREATE TABLE t(x TEXT, y TEXT);");
    // The length is given because a plain literal would end at the zero byte, leaving "a". The
    // five bytes are a, zero, b, quote and c.
    const std::string withZero("a\0b'c", 5);
    // The view bound below covers the first 12 characters, quoted'value. A binding that ran on to
    // the terminator would store "--rest" as well.
    const std::string backing = "quoted'value--rest";
    AM_Sqlite::Statement insert(db, "INSERT INTO t VALUES(?, ?);");
    insert.bindText(1, withZero);
    insert.bindText(2, std::string_view(backing).substr(0, 12)); // a view without terminator
    insert.stepDone();
    AM_Sqlite::Statement read(db, "SELECT x, y, NULL FROM t;");
    ASSERT_EQ(read.step(), SQLITE_ROW);
    EXPECT_EQ(read.columnText(0), withZero);
    EXPECT_EQ(read.columnText(1), "quoted'value");
    // columnText makes NULL and an empty text look alike; columnOptionalText is the one that tells
    // them apart.
    EXPECT_EQ(read.columnText(2), "");
    EXPECT_FALSE(read.columnOptionalText(2).has_value());
}

TEST(SqliteStatementSlot, AUseThatThrewIsResetByTheNextPrepare)
{
    const AM_Sqlite::Database db(":memory:");
    AM_Sqlite::StatementSlot slot(db, "SELECT ?, ?;");
    slot.prepare();
    slot.bindInt64(1).bindText("two");
    EXPECT_THROW(slot.bindInt64(3), ex::range); // a third placeholder does not exist
    ASSERT_TRUE(slot.holdsStatement());
    // Placeholders count from 1, so two bindings moved the position to 3. The failed third one did
    // not advance it.
    EXPECT_EQ(slot.position(), 3);

    slot.prepare();
    EXPECT_EQ(slot.position(), 1);
    slot.bindInt64(5); // the second binding of the failed use is cleared
    slot.beginReading();
    ASSERT_EQ(slot.step(), SQLITE_ROW);
    // Starts non-empty to prove that reading a NULL column overwrites the target and does not skip
    // it. The column is NULL because the "two" bound in the failed use is gone.
    std::string second = "unchanged";
    EXPECT_EQ(slot.readInt64(), 5);
    slot.readText(second);
    EXPECT_EQ(second, "");
    // Columns count from 0, unlike placeholders, so two reads end at 2.
    EXPECT_EQ(slot.position(), 2);
    slot.release();
    EXPECT_FALSE(slot.holdsStatement());
}

// Statements handed back inside a reuse scope come back clean, are never
// shared by two live statements, and are all finalised when it closes.
TEST(SqliteStatementReuse, ReusesCleanStatementsWithinTheScopeOnly)
{
    const AM_Sqlite::Database db(":memory:");
    db.exec("CREATE TABLE t(x); INSERT INTO t VALUES(1), (2);");
    constexpr char kSql[] = "SELECT COUNT(*) FROM t WHERE x >= ?;";
    sqlite3_stmt* first = nullptr;
    {
        const AM_Sqlite::StatementReuse reuse(db);
        {
            AM_Sqlite::Statement statement(db, kSql);
            // Kept only to compare addresses. The comparison means something because the reuse
            // scope holds the statement after its wrapper is gone, so SQLite cannot hand the
            // address to a new one.
            first = statement.get();
            statement.bindInt64(1, 2);
            ASSERT_EQ(statement.step(), SQLITE_ROW); // left mid-way
        }
        {
            AM_Sqlite::Statement again(db, kSql);
            EXPECT_EQ(again.get(), first);
            ASSERT_EQ(again.step(), SQLITE_ROW); // reset, and ? is NULL again
            // With NULL bound, x >= NULL holds for no row and the count is 0. Had the earlier 2
            // survived, the row 2 would match and the count would be 1.
            EXPECT_EQ(again.columnInt64(0), 0);
            // One in use: a second live statement of the text is its own.
            AM_Sqlite::Statement other(db, kSql);
            EXPECT_NE(other.get(), first);
        }
        // A connection without a scope prepares as before.
        const AM_Sqlite::Database elsewhere(":memory:");
        elsewhere.exec("CREATE TABLE t(x);");
        { AM_Sqlite::Statement statement(elsewhere, kSql); }
        // Asking for the statement after null gives the connection's first one, or null if it has
        // none. Here nothing was kept, while the connection with the open scope still holds its
        // idle statements.
        EXPECT_EQ(sqlite3_next_stmt(elsewhere.handle(), nullptr), nullptr);
        EXPECT_NE(sqlite3_next_stmt(db.handle(), nullptr), nullptr);
    }
    EXPECT_EQ(sqlite3_next_stmt(db.handle(), nullptr), nullptr);
}

TEST(SqliteTransaction, RollsBackUnlessCommitted)
{
    const AM_Sqlite::Database db(":memory:");
    db.exec("CREATE TABLE t(x);");
    {
        AM_Sqlite::Transaction transaction(db);
        db.exec("INSERT INTO t VALUES(1);");
    }
    // The block above ended without commit, so the destructor took the row back.
    EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM t;"), 0);
    {
        AM_Sqlite::Transaction transaction(db);
        db.exec("INSERT INTO t VALUES(1);");
        transaction.commit();
    }
    EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM t;"), 1);
}

// A write that fails inside an open transaction takes back only its own
// rows: the savepoint (or the write scope that opened one) rolls back to
// where it began, and what the transaction wrote before stays to be committed.
TEST(SqliteSavepoint, AFailedWriteInsideAnOpenTransactionRollsBackOnlyItself)
{
    // The same story is run through both classes, since a write scope opened inside a transaction
    // has to act like a savepoint.
    enum class Scope { savepoint, writeScope };
    for (const Scope scope : {Scope::savepoint, Scope::writeScope}) {
        SCOPED_TRACE(scope == Scope::savepoint ? "savepoint" : "write scope");
        const AM_Sqlite::Database db(":memory:");
        db.exec("CREATE TABLE t(x UNIQUE);");
        {
            AM_Sqlite::Transaction transaction(db);
            db.exec("INSERT INTO t VALUES(1);");
            const auto failedWrite = [&db] {
                // This insert succeeds. SQLite itself undoes only the statement that fails, so
                // without the rollback of the enclosing scope the 2 would stay.
                db.exec("INSERT INTO t VALUES(2);");
                db.exec("INSERT INTO t VALUES(1);"); // the constraint refuses it
            };
            if (scope == Scope::savepoint) {
                AM_Sqlite::Savepoint savepoint(db, "failing");
                EXPECT_THROW(failedWrite(), AM_Sqlite::sqlite_exception);
            } else {
                AM_Sqlite::WriteScope write(db, "failing");
                EXPECT_THROW(failedWrite(), AM_Sqlite::sqlite_exception);
            }
            // Checked after the failed scope has closed: its rollback must not have ended the
            // outer transaction, or the commit below would have nothing to commit.
            EXPECT_FALSE(db.inAutocommit()) << "the transaction is still open";
            {
                AM_Sqlite::Savepoint kept(db, "kept");
                db.exec("INSERT INTO t VALUES(3);");
                kept.commit();
            }
            transaction.commit();
        }
        AM_Sqlite::Statement rows(db, "SELECT group_concat(x, ',') FROM (SELECT x FROM t ORDER BY x);");
        ASSERT_EQ(rows.step(), SQLITE_ROW);
        // 1 was written before the failure and 3 after it; only the 2 from the failed scope is
        // missing.
        EXPECT_EQ(rows.columnText(0), "1,3");
    }
}

TEST(SqliteTableExists, FindsTablesAndIndexesBySchema)
{
    const std::string dir = AM_Test::makeTempDir("exists");
    const AM_Sqlite::Database db(dir + "/main.db");
    db.exec("CREATE TABLE globals(x); CREATE INDEX idx ON globals(x);");
    db.exec("ATTACH DATABASE '" + dir + "/tags.db' AS tagsDB; CREATE TABLE tagsDB.tagGroups(x);");
    struct Case {
        const char* name;
        const char* type;
        bool exists;
    };
    // An unqualified name is found in the main database, and the type must match too: "idx" is an
    // index, not a table. A quote inside a name is just a character that matches nothing and gives
    // false, whereas a plain schema name that is not attached throws, as checked after the loop.
    const Case cases[] = {
        {"main.globals", "table", true},     {"globals", "table", true},
        {"idx", "index", true},              {"idx", "table", false},
        {"main.idx", "index", true},         {"tagsDB.tagGroups", "table", true},
        {"main.tagGroups", "table", false},  {"main.missing", "table", false},
        {"x'y.globals", "table", false},     {"main.globals' OR '1'='1", "table", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AM_Sqlite::tableExists(db, c.name, c.type), c.exists);
    }
    EXPECT_THROW(AM_Sqlite::tableExists(db, "nosuchschema.t", "table"), ex::error);
}

} // namespace
