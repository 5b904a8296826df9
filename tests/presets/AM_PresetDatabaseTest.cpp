#include "presets/AM_PresetDatabaseImpl.h"

#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

namespace fs = boost::filesystem;

// The main.presets table as the scan start creates it.
constexpr char kPresetsTable[] =
    "CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format INT NOT NULL,"
    "path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT);";

std::string pragmaText(const AM_Sqlite::Database& db, const char* sql)
{
    AM_Sqlite::Statement statement(db, sql);
    return statement.step() == 100 ? statement.columnText(0) : std::string("<no row>");
}

TEST(PresetDatabase, AFileGetsWalSynchronousExtraAndNoForeignKeys)
{
    const std::string path = AM_Test::makeTempDir("pdb") + "/Presets.db";
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open == 0 ? "new file" : "file already in WAL mode");
        AM_Presets::Database database(path);
        const AM_Sqlite::Database& db = implOf(database).connection;
        EXPECT_EQ(pragmaText(db, "PRAGMA journal_mode;"), "wal");
        EXPECT_EQ(db.queryInt64("PRAGMA synchronous;"), 3);
        EXPECT_EQ(db.queryInt64("PRAGMA foreign_keys;"), 0);
        EXPECT_EQ(implOf(database).lock.path(), path + ".lock");
        EXPECT_EQ(implOf(database).state, 0);
        EXPECT_EQ(implOf(database).announcedState, 5);
    }
    // Construction takes no lock and creates no lock file.
    EXPECT_FALSE(fs::exists(path + ".lock"));
}

TEST(PresetDatabase, InMemoryDatabasesKeepTheirMemoryJournalAndAreShareableButPrivate)
{
    AM_Presets::Database database(":memory:");
    AM_Presets::Database::Impl& impl = implOf(database);
    EXPECT_EQ(pragmaText(impl.connection, "PRAGMA journal_mode;"), "memory");
    // No lock file: the database is private to this process, which may scan it.
    EXPECT_TRUE(impl.lock.path().empty());
    EXPECT_TRUE(impl.holdsScanLock());
    // A second connection (the scan thread's) reaches the same database...
    impl.connection.exec("CREATE TABLE t(x); INSERT INTO t VALUES(7);");
    const AM_Sqlite::Database second(impl.connectionName.c_str(), AM_Sqlite::kOpenUri);
    EXPECT_EQ(second.queryInt64("SELECT x FROM t;"), 7);
    // ...and another in-memory database is another database.
    AM_Presets::Database other(":memory:");
    EXPECT_FALSE(AM_Sqlite::tableExists(implOf(other).connection, "t", "table"));
}

TEST(PresetDatabase, UnusableFilesAreReportedNotThrown)
{
    const std::string dir = AM_Test::makeTempDir("pdbbad");
    ASSERT_TRUE(AM_Test::writeFile(dir + "/garbage.db", "this is not an SQLite database, just text\n"));
    {
        AM_Presets::Database database(dir + "/garbage.db");
        EXPECT_EQ(database.openStatus(), AM_Presets::Database::OpenStatus::damaged);
        EXPECT_FALSE(implOf(database).inMemory);
    }
    // The open leaves the file as it was and makes nothing beside it: the
    // scan start moves it aside.
    EXPECT_EQ(AM_Test::readFile(dir + "/garbage.db"), "this is not an SQLite database, just text\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // What cannot be opened at all gets a private database in memory; a
    // FIFO is not read (SQLite would wait on it for good).
    // A link to nothing is refused too: SQLite would create the database
    // wherever it points.
    ASSERT_EQ(::mkfifo((dir + "/fifo.db").c_str(), 0600), 0);
    fs::create_directory(dir + "/folder.db");
    fs::create_directory(dir + "/elsewhere");
    fs::create_symlink(dir + "/elsewhere/target.db", dir + "/dangling.db");
    for (const char* name : {"/missing/x.db", "/fifo.db", "/folder.db", "/dangling.db"}) {
        SCOPED_TRACE(name);
        AM_Presets::Database database(dir + name);
        EXPECT_EQ(database.openStatus(), AM_Presets::Database::OpenStatus::inMemory);
        EXPECT_TRUE(implOf(database).inMemory);
        EXPECT_TRUE(implOf(database).holdsScanLock());
        EXPECT_NO_THROW(implOf(database).connection.exec("CREATE TABLE t(x);"));
    }
    EXPECT_TRUE(fs::is_empty(dir + "/elsewhere"));
}

TEST(PresetDatabase, InsertedRowsGetMaxPlusOneOrTheirGivenId)
{
    AM_Presets::Database database(AM_Test::makeTempDir("rows") + "/Presets.db");
    AM_Presets::Database::Impl& impl = implOf(database);
    impl.connection.exec(kPresetsTable);

    EXPECT_EQ(impl.insertPresetRow("Kick 1", 1, "/Local/Kicks", 1700000000, "Ann", "deep", "live", "Bank A"), 1);
    EXPECT_EQ(impl.insertPresetRow("Kick 2", 1, "/Local/Kicks", 1700000001, "", "", "", ""), 2);
    EXPECT_EQ(impl.insertPresetRow("Snare", 3, "/Local", 1, "", "", "", "", 40), 40);
    EXPECT_EQ(impl.nextPresetID, 3); // an explicit id leaves the counter alone
    EXPECT_EQ(impl.insertPresetRow("Hat", 1, "/Local", 1, "", "", "", ""), 41);
    // An id in use: rejected, the table unchanged, the slot usable again.
    EXPECT_EQ(impl.insertPresetRow("Other", 1, "/Local", 1, "", "", "", "", 2), -1);
    EXPECT_FALSE(impl.insertPresetStatement.holdsStatement());
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), 4);

    AM_Sqlite::Statement row(impl.connection,
                             "SELECT name, format, path, last, author, desc, use, bank FROM main.presets "
                             "WHERE presetID=1;");
    ASSERT_EQ(row.step(), 100);
    EXPECT_EQ(row.columnText(0), "Kick 1");
    EXPECT_EQ(row.columnInt64(1), 1);
    EXPECT_EQ(row.columnText(2), "/Local/Kicks");
    EXPECT_EQ(row.columnInt64(3), 1700000000);
    EXPECT_EQ(row.columnText(4), "Ann");
    EXPECT_EQ(row.columnText(5), "deep");
    EXPECT_EQ(row.columnText(6), "live");
    EXPECT_EQ(row.columnText(7), "Bank A");
}

TEST(PresetDatabase, WithoutPresetsTableTheInsertThrows)
{
    AM_Presets::Database database(":memory:");
    EXPECT_THROW(implOf(database).insertPresetRow("x", 1, "/", 0, "", "", "", ""), AM_Sqlite::exceptions::error);
}

// The descriptor this process has open on `path`, or -1.
int descriptorOf(const std::string& path)
{
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        boost::system::error_code error;
        if (fs::read_symlink(entry.path(), error) == fs::path(path))
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

TEST(FileLock, OneHolderAtATimeAndTheFileStays)
{
    const std::string path = AM_Test::makeTempDir("lock") + "/Presets.db.lock";
    {
        AM_FileLock first(path);
        AM_FileLock second(path);
        EXPECT_TRUE(first.tryLock());
        EXPECT_TRUE(first.isHeld());
        // flock conflicts between two open file descriptions, even in one process.
        EXPECT_FALSE(second.tryLock());
        EXPECT_FALSE(second.isHeld());
        EXPECT_EQ(fs::status(path).permissions() & 0777, 0644);
        // A child started by the host does not inherit the lock.
        const int descriptor = descriptorOf(path);
        ASSERT_NE(descriptor, -1);
        EXPECT_NE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
    }
    // Deleting the file after the unlock would let two later processes lock
    // two different files: it stays, and the next holder takes it.
    EXPECT_TRUE(fs::exists(path));
    AM_FileLock next(path);
    EXPECT_TRUE(next.tryLock());

    AM_FileLock unopenable(AM_Test::makeTempDir("lock") + "/missing/x.lock");
    EXPECT_FALSE(unopenable.tryLock());
}

TEST(FileLock, APlantedLinkOrAFolderIsRefused)
{
    const std::string dir = AM_Test::makeTempDir("lock");
    // A link planted at the lock path is neither followed nor chmod-ed.
    ASSERT_TRUE(AM_Test::writeFile(dir + "/victim", "x"));
    fs::permissions(dir + "/victim", fs::owner_read | fs::owner_write);
    fs::create_symlink(dir + "/victim", dir + "/Presets.db.lock");
    AM_FileLock planted(dir + "/Presets.db.lock");
    EXPECT_FALSE(planted.tryLock());
    EXPECT_EQ(fs::status(dir + "/victim").permissions() & 0777, 0600);

    // A lock file that is not a regular file is refused.
    fs::create_directory(dir + "/folder.lock");
    AM_FileLock folder(dir + "/folder.lock");
    EXPECT_FALSE(folder.tryLock());
}

} // namespace
