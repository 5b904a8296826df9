// The schema and the scan start of the preset database.

#include "AM_PresetLibraryFixture.h"

#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <ctime>
#include <ostream>

namespace {

namespace fs = boost::filesystem;
using AM_PresetTest::Library;
using AM_PresetTest::rows;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

// The names of this process's threads.
std::vector<std::string> threadNames()
{
    std::vector<std::string> names;
    // On Linux this folder has one entry per thread, and the file comm in it holds the thread's
    // name followed by a newline.
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        std::string name = AM_Test::readFile((task.path() / "comm").string());
        // The newline has to go, or a name would not equal the plain text it is compared with.
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        names.push_back(name);
    }
    return names;
}

TEST(PresetDatabaseStart, ANewFileGetsItsGlobalsRowIndexesAndAFirstBuild)
{
    Library library;
    library.write("Kick.z2o", AM_PresetTest::presetText("Author:\n'Ann'"));
    auto database = library.open();
    AM_Presets::Database::Impl& impl = implOf(*database);
    AM_PresetTest::StateRecorder recorder;
    impl.delegates.push_back({&recorder, nullptr});
    auto gate = std::make_shared<AM_PresetTest::GateClock>();
    impl.setScanClock(gate);

    // Read before the start, so that the creation time can be checked to lie between this moment
    // and the check itself.
    const std::int64_t before = std::time(nullptr);
    EXPECT_TRUE(impl.scan(library.tagDescription, library.nksMapping, false, false, true));
    gate->waitUntilReached();

    // While the first build waits in its hold-off: the row, the indexes, the
    // announced state and the thread's name.
    const std::string file = fs::canonical(library.databaseFile).string();
    // In order: version 8, the file's resolved path, 1 for creation being equal to lastUp, count
    // 1, change counter 0, scan 1 and tagCreate 0. The last stays 0 until the build has written
    // its tags.
    EXPECT_THAT(rows(impl.connection, "SELECT version, product, creation = lastUp, count, dbcc, scan, tagCreate "
                                      "FROM main.globals;"),
                ElementsAre("8|" + file + "|1|1|0|1|0"));
    const std::int64_t creation = impl.connection.queryInt64("SELECT creation FROM main.globals;");
    EXPECT_GE(creation, before);
    EXPECT_LE(creation, std::time(nullptr));
    EXPECT_THAT(rows(impl.connection, "SELECT name FROM sqlite_master WHERE type='index' ORDER BY name;"),
                ElementsAre("idb", "idi", "idp", "idpath", "idt", "idx"));
    // State 5 is set; the delegates already heard 5 (the state before any announcement).
    EXPECT_EQ(impl.state, AM_Presets::ScanState::rebuilding);
    EXPECT_EQ(impl.announcedState, AM_Presets::ScanState::rebuilding);
    // Delegates are told of a state when it differs from the one last announced. Both are 5 here,
    // so nothing is recorded.
    EXPECT_TRUE(recorder.states.empty());
    EXPECT_TRUE(impl.scanning);
    // Linux keeps 15 characters of a thread name, and this is exactly 15 long.
    EXPECT_THAT(threadNames(), testing::Contains("tarvo preset sc"));
    EXPECT_TRUE(fs::exists(library.databaseFile + ".lock"));

    gate->release();
    Library::waitForScan(*database);
    EXPECT_EQ(impl.getScanState(), 0);
    EXPECT_EQ(impl.state, AM_Presets::ScanState::ready);
    EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::completed);
    EXPECT_EQ(impl.scanProgress, 1.0f);
    // The finished scan stores the creation time of the tags database it used. A later start
    // compares the two to notice that the tags have changed.
    EXPECT_EQ(impl.connection.queryInt64("SELECT tagCreate FROM main.globals;"),
              impl.connection.queryInt64("SELECT creation FROM tagsDB.tagGlobals;"));
    EXPECT_THAT(rows(impl.connection, "SELECT presetID, name, author FROM main.presets;"), ElementsAre("1|Kick|Ann"));

    // A second call only reloads the search lists: the saved searches and
    // the history each tell of their load, then the start once more.
    EXPECT_FALSE(impl.scan(library.tagDescription, library.nksMapping, false, true, false));
    EXPECT_EQ(recorder.searchListChanges, 3);
    EXPECT_FALSE(impl.scanThread.joinable());
}

struct OldFileCase {
    const char* name;
    const char* globals; // script for main.globals; empty: a table without its row
    bool oldTagTablesGo;
};

void PrintTo(const OldFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class OldPresetFiles : public testing::TestWithParam<OldFileCase> {};

TEST_P(OldPresetFiles, AreRebuiltAndKeepTheirMarks)
{
    const OldFileCase& param = GetParam();
    Library library;
    library.write("Bass/Deep.z2o", AM_PresetTest::presetText("Author:\n'Ann'"));
    library.write("Snare.fxp", "x");
    library.write("Hat.z2o", AM_PresetTest::presetText(""));
    {
        // The block closes this connection before the library opens the same file.
        const AM_Sqlite::Database old(library.databaseFile);
        old.exec(param.globals);
        // The rows must match the files above in path, name and format, or their marks would find
        // no preset. Row 7 with path Local/Bass and format 1 belongs to Bass/Deep.z2o, and row 8
        // with format 4 to Snare.fxp.
        old.exec("CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,"
                 "format INT NOT NULL,path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT);"
                 "CREATE TABLE main.tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);"
                 "CREATE TABLE main.tags(x); CREATE TABLE main.tagGroups(x);"
                 "INSERT INTO main.presets VALUES(7,'Deep',1,'Local/Bass',1,'','','','');"
                 "INSERT INTO main.presets VALUES(8,'Snare',4,'Local',1,'','','','');"
                 "INSERT INTO main.presets VALUES(9,'Hat',1,'Local',1,'','','','');"
                 // Favourite 1, junk, favourite 5 (above the vocabulary's 3 marks), a tag.
                 "INSERT INTO main.tagMap VALUES(7,1); INSERT INTO main.tagMap VALUES(8,0);"
                 "INSERT INTO main.tagMap VALUES(9,5); INSERT INTO main.tagMap VALUES(9,20001);");
    }
    auto database = library.open();
    AM_Presets::Database::Impl& impl = implOf(*database);
    EXPECT_TRUE(Library::scanAndWait(*database, library));

    EXPECT_EQ(impl.connection.queryInt64("SELECT version FROM main.globals;"), 8);
    // Marks 1, 0 and 5 come back, 5 included although the vocabulary has fewer marks. Tag 20001
    // does not, since tags are read from the files again and Hat.z2o names none.
    EXPECT_THAT(rows(impl.connection, "SELECT p.name, m.tagID FROM main.presets p JOIN main.tagMap m "
                                      "ON m.presetID = p.presetID ORDER BY p.name;"),
                ElementsAre("Deep|1", "Hat|5", "Snare|0"));
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.favDump;"), 0);
    // Both tables are there in every old file. Version 7 keeps them, while version 2 and a globals
    // table without a row lose them.
    EXPECT_EQ(AM_Sqlite::tableExists(impl.connection, "main.tags", "table"), !param.oldTagTablesGo);
    EXPECT_EQ(AM_Sqlite::tableExists(impl.connection, "main.tagGroups", "table"), !param.oldTagTablesGo);
    EXPECT_EQ(impl.getScanState(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, OldPresetFiles,
    testing::Values(
        OldFileCase{"Version7", "CREATE TABLE main.globals(version INT); INSERT INTO main.globals VALUES(7);", false},
        OldFileCase{"Version2", "CREATE TABLE main.globals(version INT); INSERT INTO main.globals VALUES(2);", true},
        OldFileCase{"GlobalsWithoutRow", "CREATE TABLE main.globals(version INT);", true}),
    [](const testing::TestParamInfo<OldFileCase>& info) { return std::string(info.param.name); });

struct RestartCase {
    const char* name;
    bool force;
    bool tagsChanged;
    bool scans;
    std::int32_t announced; // -1: nothing announced by the scan start
};

void PrintTo(const RestartCase& c, std::ostream* out)
{
    *out << c.name;
}

class CurrentPresetFiles : public testing::TestWithParam<RestartCase> {};

TEST_P(CurrentPresetFiles, ScanOnlyWhenSomethingIsDue)
{
    const RestartCase& param = GetParam();
    Library library;
    library.write("Kick.z2o", AM_PresetTest::presetText(""));
    {
        // The first instance is closed at the end of this block, which frees its scan lock.
        // Otherwise the start below would be refused.
        auto first = library.open();
        ASSERT_TRUE(Library::scanAndWait(*first, library));
        // Two indexes are removed to show which of them a start puts back.
        implOf(*first).connection.exec("DROP INDEX idx; DROP INDEX idb;");
        // One less is enough to differ from the creation time in the tags database, and that
        // difference makes a rebuild due.
        if (param.tagsChanged)
            implOf(*first).connection.exec("UPDATE main.globals SET tagCreate = tagCreate - 1;");
    }
    auto database = library.open();
    AM_Presets::Database::Impl& impl = implOf(*database);
    AM_PresetTest::StateRecorder recorder;
    impl.delegates.push_back({&recorder, nullptr});
    // The result is true even when nothing is due: it tells that the start worked, not that a scan
    // runs.
    EXPECT_TRUE(impl.scan(library.tagDescription, library.nksMapping, false, param.force, false));
    // A started thread stays joinable until it is joined, even if it has already finished, so this
    // check does not depend on how fast the scan is.
    EXPECT_EQ(impl.scanThread.joinable(), param.scans);
    if (param.announced >= 0)
        EXPECT_THAT(recorder.states, ElementsAre(param.announced));
    else
        EXPECT_TRUE(recorder.states.empty());
    Library::waitForScan(*database);

    EXPECT_EQ(impl.state, AM_Presets::ScanState::ready);
    // The first start left 1 here, and each later start of the file adds one, with or without a
    // scan.
    EXPECT_EQ(impl.connection.queryInt64("SELECT count FROM main.globals;"), 2);
    // idx comes back, idb is not checked.
    EXPECT_TRUE(AM_Sqlite::tableExists(impl.connection, "idx", "index"));
    EXPECT_FALSE(AM_Sqlite::tableExists(impl.connection, "idb", "index"));
    // The folder cache was read at the start.
    ASSERT_NE(impl.folderTree(), nullptr);
    EXPECT_EQ(impl.folderTree()->children.size(), 1u);
}

// The values are force, tagsChanged, scans and the announced state. A forced scan over current
// data announces scanning, while changed tags lead to a rebuild.
INSTANTIATE_TEST_SUITE_P(
    Starts, CurrentPresetFiles,
    testing::Values(RestartCase{"NothingDue", false, false, false, -1},
                    RestartCase{"Forced", true, false, true, AM_Presets::ScanState::scanning},
                    // 5 is the state the delegates start from: nothing to tell.
                    RestartCase{"TagsDatabaseChanged", false, true, true, -1}),
    [](const testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

TEST(PresetDatabaseStart, QuotesInTheDatabaseAndTagsPathsAreStoredAsGiven)
{
    Library library;
    const fs::path quoted = library.folder.parent_path() / "Joe's";
    fs::create_directories(quoted);
    fs::copy_file(library.tagDescription, quoted / "Joe's_TagList.tags");
    fs::copy_file(library.nksMapping, quoted / "Joe's_TagList.nksmap");
    // The paths have to be changed before open(), which uses databaseFile, and before the scan,
    // which is given the two vocabulary files.
    library.tagDescription = quoted / "Joe's_TagList.tags";
    library.nksMapping = quoted / "Joe's_TagList.nksmap";
    library.databaseFile = (quoted / "Joe's Presets.db").string();
    library.write("Kick.z2o", AM_PresetTest::presetText("Categories:\n'\nDrums: Kick\n'"));

    auto database = library.open();
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    const AM_Sqlite::Database& db = implOf(*database).connection;
    // In SQL a quote inside a text is written twice, so this looks for a product ending in Joe's
    // Presets.db. One that had been stored with doubled quotes would not match.
    EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM main.globals WHERE product LIKE '%Joe''s Presets.db';"), 1);
    // Kick can be mapped just when the tags database was built and attached, although its path has
    // a quote in it too.
    EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM main.tagMap;"), 1);
    EXPECT_TRUE(fs::exists(quoted / "Joe's_TagList.tagsdb"));
}

TEST(PresetDatabaseStart, AFailedStartLeavesADefinedState)
{
    Library library;
    // A vocabulary that does not start with the favourites and no tags
    // database built before it: nothing to attach.
    ASSERT_TRUE(AM_Test::writeFile(library.tagDescription.string(), "Categories:\n'\nDrums\n'\n"));
    auto database = library.open();
    AM_Presets::Database::Impl& impl = implOf(*database);
    // Without a tags database there is nothing to map tags with, so the start gives up before any
    // thread is created and leaves the result as failed.
    EXPECT_FALSE(impl.scan(library.tagDescription, library.nksMapping, false, false, false));
    EXPECT_EQ(impl.state, AM_Presets::ScanState::rebuilding);
    EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::failed);
    EXPECT_FALSE(impl.scanThread.joinable());

    // With a tags database from before, a faulty vocabulary keeps it in use.
    Library second;
    {
        auto first = second.open();
        ASSERT_TRUE(Library::scanAndWait(*first, second));
    }
    // The vocabulary is spoilt after the first instance has built a tags database from the good
    // one.
    ASSERT_TRUE(AM_Test::writeFile(second.tagDescription.string(), "Categories:\n'\nDrums\n'\n"));
    auto reopened = second.open();
    EXPECT_TRUE(Library::scanAndWait(*reopened, second, true));
    EXPECT_EQ(implOf(*reopened).state, AM_Presets::ScanState::ready);
    // The faulty text has a single group, so more than two groups can come from the earlier tags
    // database alone.
    EXPECT_GT(implOf(*reopened).tags.groups.size(), 2u);
}

TEST(PresetDatabaseStart, ABrokenGlobalsTableReadsAsADueScanNotAsScanningForGood)
{
    AM_Presets::Database database(":memory:");
    EXPECT_EQ(implOf(database).getScanState(), 3); // no table at all
    // The table now has a row but no scan column. That reads as 3, a scan that is due, just like a
    // missing table.
    implOf(database).connection.exec("CREATE TABLE main.globals(version INT); INSERT INTO main.globals VALUES(8);");
    EXPECT_EQ(implOf(database).getScanState(), 3);
    implOf(database).connection.exec("ALTER TABLE main.globals ADD COLUMN scan INT; UPDATE main.globals SET scan=7;");
    // 7 is not passed on as it stands: it reads as 0, so nobody waits for a scan that is not
    // running.
    EXPECT_EQ(implOf(database).getScanState(), 0);
}

struct CorruptOnce {
    std::atomic<int> hits{0};
};

// The whole statement has to match, and hits is raised last in the condition, so it counts version
// queries and nothing else. The first one reports a damaged file and any later one would go
// through.
int corruptVersionQuery(AM_SqliteTesting::Operation operation, const char* sql, void* context)
{
    auto* state = static_cast<CorruptOnce*>(context);
    if (operation == AM_SqliteTesting::Operation::step && std::string_view(sql) == "SELECT version FROM main.globals;" &&
        state->hits++ == 0)
        return SQLITE_CORRUPT;
    return 0;
}

TEST(PresetDatabaseStart, ADamagedFileIsMovedAsideAndBuiltAnew)
{
    Library library;
    library.write("Kick.z2o", AM_PresetTest::presetText(""));
    {
        auto first = library.open();
        ASSERT_TRUE(Library::scanAndWait(*first, library));
    }
    auto database = library.open();
    CorruptOnce corrupt;
    {
        AM_PresetTest::FaultHookGuard hook(&corruptVersionQuery, &corrupt);
        // The start has to succeed within the same call: the old file is moved aside and a new one
        // is built from the preset files.
        EXPECT_TRUE(Library::scanAndWait(*database, library));
    }
    EXPECT_EQ(corrupt.hits, 1); // the new file has no version to read
    EXPECT_TRUE(fs::exists(library.databaseFile + ".corrupt"));
    AM_Presets::Database::Impl& impl = implOf(*database);
    EXPECT_EQ(impl.state, AM_Presets::ScanState::ready);
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), 1);
    // A second start of the old file would give 2 here. 1 shows that this is a new file.
    EXPECT_EQ(impl.connection.queryInt64("SELECT count FROM main.globals;"), 1);
}

TEST(PresetDatabaseStart, AnInMemoryDatabaseIsScannedWithoutALockFile)
{
    Library library;
    library.write("Kick.z2o", AM_PresetTest::presetText("Author:\n'Ann'"));
    // The working folder is empty, so a file created under a relative name such as ":memory:.lock"
    // would be found there at the end.
    const std::string workingDir = AM_Test::makeTempDir("cwd");
    const fs::path previous = fs::current_path();
    fs::current_path(workingDir);
    {
        // The inner block closes the database before the folder is checked, so files left at
        // closing would be seen as well.
        auto database = library.open(":memory:");
        EXPECT_TRUE(Library::scanAndWait(*database, library));
        const AM_Presets::Database::Impl& impl = implOf(*database);
        EXPECT_EQ(impl.state, AM_Presets::ScanState::ready);
        EXPECT_THAT(rows(impl.connection, "SELECT name, author FROM main.presets;"), ElementsAre("Kick|Ann"));
        EXPECT_THAT(rows(impl.connection, "SELECT product FROM main.globals;"), ElementsAre(""));
    }
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_empty(workingDir));
}

} // namespace
