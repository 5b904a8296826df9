// A damaged preset database is moved aside and built anew with the marks
// that survive in it; a locked one is waited for and its start retried;
// neither throws, and the preset files are never touched.

#include "AM_PresetLibraryFixture.h"

#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = boost::filesystem;
using AM_Presets::Database;
using AM_Presets::ScanState;
using AM_PresetTest::Library;
using AM_PresetTest::rows;

constexpr int kPresets = 300; // several leaf pages of main.presets
// A list that reads the table's own pages (idx covers the other columns).
constexpr char kReadsTheTable[] = "SELECT presetID, name, path, format, length(author) FROM main.presets;";

std::string presetName(int i)
{
    return "Preset " + std::to_string(1000 + i);
}

// Every file below `folder` with its contents.
std::map<std::string, std::string> folderContents(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        if (fs::is_regular_file(it->path()))
            contents[it->path().string()] = AM_Test::readFile(it->path().string());
    }
    return contents;
}

std::int64_t presetID(const Database::Impl& impl, const std::string& name)
{
    AM_Sqlite::Statement query(impl.connection, "SELECT presetID FROM main.presets WHERE name=?;");
    query.bindText(1, name);
    return query.step() == SQLITE_ROW ? query.columnInt64(0) : -1;
}

std::vector<std::string> marks(const Database::Impl& impl)
{
    return rows(impl.connection, "SELECT p.name, m.tagID FROM main.presets p JOIN main.tagMap m ON "
                                 "m.presetID = p.presetID WHERE m.tagID < 10000 ORDER BY p.name;");
}

// Overwrites `length` bytes of `file` at `offset` with 0xA5.
void overwrite(const std::string& file, std::uint64_t offset, std::size_t length)
{
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekp(static_cast<std::streamoff>(offset));
    const std::string garbage(length, '\xA5');
    stream.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    ASSERT_TRUE(stream.good()) << file;
}

// The page numbers of a table's leaves in key order (dbstat walks the tree).
std::vector<std::int64_t> leafPages(const AM_Sqlite::Database& db, const std::string& table)
{
    std::vector<std::int64_t> pages;
    AM_Sqlite::Statement query(db, "SELECT pageno FROM dbstat WHERE name=? AND pagetype='leaf' ORDER BY path;");
    query.bindText(1, table);
    while (query.step() == SQLITE_ROW)
        pages.push_back(query.columnInt64(0));
    return pages;
}

// A scanned library of kPresets presets with three marks: on the first and
// the last preset and on one in the middle.
class DamagedDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < kPresets; ++i)
            library.write(presetName(i) + ".z2o", AM_PresetTest::presetText("Author:\n'Ann'"));
        auto database = library.open();
        ASSERT_TRUE(Library::scanAndWait(*database, library));
        Database::Impl& impl = implOf(*database);
        ASSERT_TRUE(impl.setPresetTagInRange(presetID(impl, presetName(0)), 1));
        ASSERT_TRUE(impl.setPresetTagInRange(presetID(impl, presetName(kPresets / 2)), 0));
        ASSERT_TRUE(impl.setPresetTagInRange(presetID(impl, presetName(kPresets - 1)), 2));
        allMarks = marks(impl);
        ASSERT_EQ(allMarks.size(), 3u);
        presetLeaves = leafPages(impl.connection, "presets");
        tagMapLeaves = leafPages(impl.connection, "tagMap");
        pageSize = impl.connection.queryInt64("PRAGMA page_size;");
        ASSERT_GE(presetLeaves.size(), 3u);
        before = folderContents(library.folder);
    }

    Library library;
    std::vector<std::string> allMarks;
    std::vector<std::int64_t> presetLeaves;
    std::vector<std::int64_t> tagMapLeaves;
    std::int64_t pageSize = 0;
    std::map<std::string, std::string> before;
};

TEST_F(DamagedDatabase, IsMovedAsideOnTheNextOpenAndRebuiltWithTheMarksThatSurvive)
{
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::vector<std::string> surviving;
    };
    const auto page = [this](std::int64_t number) {
        overwrite(library.databaseFile, static_cast<std::uint64_t>((number - 1) * pageSize),
                  static_cast<std::size_t>(pageSize));
    };
    const std::vector<Case> cases = {
        // The index idx still names the presets of the lost page.
        {"a leaf of main.presets mid-file", [&] { page(presetLeaves[presetLeaves.size() / 2]); }, allMarks},
        {"the header", [&] { overwrite(library.databaseFile, 0, 100); }, allMarks},
        {"the marks' own page", [&] { page(tagMapLeaves.front()); }, {}},
        // SQLite reads nothing of a file shorter than its header says: only
        // the marks file keeps the marks.
        {"cut to half", [&] { fs::resize_file(library.databaseFile, fs::file_size(library.databaseFile) / 2); }, {}},
        {"cut to its first page",
         [&] { fs::resize_file(library.databaseFile, static_cast<std::uintmax_t>(pageSize)); }, {}},
    };
    const std::string marksFile = library.databaseFile + ".marks";
    const std::string savedMarks = AM_Test::readFile(marksFile);
    ASSERT_FALSE(savedMarks.empty());
    for (const auto& [c, withMarksFile] :
         {std::pair{&cases[0], false}, {&cases[1], false}, {&cases[2], false}, {&cases[0], true},
          {&cases[1], true}, {&cases[2], true}, {&cases[3], true}, {&cases[4], true}}) {
        SCOPED_TRACE(std::string(c->what) + (withMarksFile ? ", with the marks file" : ", without the marks file"));
        if (withMarksFile)
            ASSERT_TRUE(AM_Test::writeFile(marksFile, savedMarks));
        else
            fs::remove(marksFile);
        // Each case starts from the healthy file.
        const std::string healthy = AM_Test::readFile(library.databaseFile);
        c->damage();
        const std::string damaged = AM_Test::readFile(library.databaseFile);

        auto database = library.open();
        Database::Impl& impl = implOf(*database);
        EXPECT_EQ(database->openStatus(), Database::OpenStatus::damaged);
        EXPECT_TRUE(Library::scanAndWait(*database, library));

        EXPECT_EQ(AM_Test::readFile(library.databaseFile + ".corrupt"), damaged);
        EXPECT_EQ(database->openStatus(), Database::OpenStatus::ready);
        EXPECT_EQ(impl.state, ScanState::ready);
        EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::completed);
        EXPECT_EQ(rows(impl.connection, "PRAGMA integrity_check;"), std::vector<std::string>{"ok"});
        EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), kPresets);
        EXPECT_EQ(marks(impl), withMarksFile ? allMarks : c->surviving);
        // The new file's marks are in the marks file again.
        EXPECT_EQ(AM_Test::readFile(marksFile), withMarksFile ? savedMarks : Database::Impl::marksFileText(impl.connection));
        if (AM_Sqlite::tableExists(impl.connection, "main.favDump", "table")) {
            EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.favDump;"), 0);
        }
        EXPECT_EQ(folderContents(library.folder), before);

        database.reset();
        ASSERT_TRUE(AM_Test::writeFile(library.databaseFile, healthy));
    }
}

TEST_F(DamagedDatabase, AFileCutToNothingGetsTheMarksOfItsMarksFile)
{
    fs::resize_file(library.databaseFile, 0);
    auto database = library.open();
    EXPECT_TRUE(Library::scanAndWait(*database, library));
    EXPECT_EQ(implOf(*database).lastScanResult, AM_Presets::ScanResult::completed);
    EXPECT_EQ(marks(implOf(*database)), allMarks);
}

// The names and tag ids the marks file beside `file` holds.
std::vector<std::string> marksInFile(const std::string& file)
{
    std::vector<std::string> found;
    for (const Database::Impl::CarriedMark& mark : Database::Impl::readMarksFile(file))
        found.push_back(mark.name + "|" + std::to_string(mark.tagID));
    return found;
}

TEST(PresetMarksFile, FollowsEveryChangeOfMarksAndNamesAtTheNextTick)
{
    Library library;
    library.write("Kick.z2o", AM_PresetTest::presetText(""));
    library.write("Snare.z2o", AM_PresetTest::presetText(""));
    auto database = library.open();
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    Database::Impl& impl = implOf(*database);
    EXPECT_TRUE(marksInFile(library.databaseFile).empty());

    ASSERT_TRUE(impl.setPresetTagInRange(presetID(impl, "Kick"), 1));
    ASSERT_TRUE(impl.setPresetTagInRange(presetID(impl, "Snare"), 0));
    impl.onTimerTick();
    const std::string favourite = std::to_string(impl.tags.findGroupByStoredName("Favourites")->tags[1].id);
    EXPECT_EQ(marksInFile(library.databaseFile), (std::vector<std::string>{"Kick|" + favourite, "Snare|0"}));

    // A name with a tab and a line break survives the plain file.
    ASSERT_TRUE(impl.renamePresets(presetID(impl, "Kick"), "Kick\tdeep\nlow"));
    ASSERT_TRUE(impl.setPresetTagInRange(presetID(impl, "Snare"), -1));
    impl.onTimerTick();
    EXPECT_EQ(marksInFile(library.databaseFile), (std::vector<std::string>{"Kick\tdeep\nlow|" + favourite}));
}

// Damages a leaf of main.presets of the open file; another connection's
// write makes the open connections read their pages again.
void damageWhileOpen(const std::string& file, std::int64_t page, std::int64_t pageSize)
{
    overwrite(file, static_cast<std::uint64_t>((page - 1) * pageSize), static_cast<std::size_t>(pageSize));
    AM_Sqlite::Database(file).exec("UPDATE main.globals SET dbcc = dbcc + 1;");
}

TEST_F(DamagedDatabase, DamageMetAfterTheStartIsRepairedByTheTick)
{
    auto database = library.open();
    Database::Impl& impl = implOf(*database);
    ASSERT_EQ(database->openStatus(), Database::OpenStatus::ready);
    EXPECT_TRUE(Library::scanAndWait(*database, library));
    ASSERT_EQ(impl.state, ScanState::ready);

    damageWhileOpen(library.databaseFile, presetLeaves[1], pageSize);
    // A list ends at the step that meets the damage, without an error.
    EXPECT_LT(database->queryPresetList(kReadsTheTable).size(), static_cast<std::size_t>(kPresets));

    impl.onTimerTick();
    Library::waitForScan(*database);
    impl.onTimerTick();
    EXPECT_TRUE(fs::exists(library.databaseFile + ".corrupt"));
    EXPECT_EQ(impl.state, ScanState::ready);
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), kPresets);
    EXPECT_EQ(marks(impl), allMarks);
    EXPECT_EQ(folderContents(library.folder), before);
}

TEST_F(DamagedDatabase, AProcessWithoutTheLockLeavesTheRepairToTheHolderAndFollowsIt)
{
    auto holder = library.open();
    ASSERT_TRUE(Library::scanAndWait(*holder, library));
    damageWhileOpen(library.databaseFile, presetLeaves[1], pageSize);

    auto other = library.open();
    Database::Impl& impl = implOf(*other);
    ASSERT_EQ(other->openStatus(), Database::OpenStatus::damaged);
    EXPECT_FALSE(Library::scanAndWait(*other, library));
    EXPECT_FALSE(fs::exists(library.databaseFile + ".corrupt"));
    EXPECT_EQ(impl.state, ScanState::rebuilding);

    // The holder meets the damage in a query; its next tick repairs the file.
    EXPECT_LT(holder->queryPresetList(kReadsTheTable).size(), static_cast<std::size_t>(kPresets));
    implOf(*holder).onTimerTick();
    Library::waitForScan(*holder);
    ASSERT_TRUE(fs::exists(library.databaseFile + ".corrupt"));
    ASSERT_EQ(implOf(*holder).lastScanResult, AM_Presets::ScanResult::completed);

    // The other process takes up its pending start on the new file (a
    // rescan asked for does not wait for the retry's turn) and scans nothing.
    EXPECT_FALSE(impl.rescan(false, false, Database::ScanType::full));
    EXPECT_EQ(other->openStatus(), Database::OpenStatus::ready);
    EXPECT_FALSE(impl.holdsScanLock());
    EXPECT_EQ(impl.pollScanState(), ScanState::ready);
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), kPresets);
    EXPECT_EQ(marks(impl), allMarks);
}

// Holds a write lock on a rollback-journal file from another connection.
class LockedFile {
public:
    explicit LockedFile(const std::string& path) : holder_(path)
    {
        holder_.exec("PRAGMA journal_mode=DELETE; CREATE TABLE IF NOT EXISTS x(y); BEGIN EXCLUSIVE; "
                     "INSERT INTO x VALUES(1);");
    }
    void release() { holder_.exec("COMMIT;"); }

private:
    AM_Sqlite::Database holder_;
};

class StartupTimeoutsGuard {
public:
    explicit StartupTimeoutsGuard(Database::Impl::StartupTimeouts timeouts)
    {
        Database::Impl::setStartupTimeoutsForTesting(timeouts);
    }
    ~StartupTimeoutsGuard() { Database::Impl::setStartupTimeoutsForTesting({0, -1}); }
};

TEST(PresetDatabaseStartup, ALockedFileIsWaitedForAndAStartThatRanOutOfTimeIsTriedAgain)
{
    Library library;
    library.write("Kick.z2o", AM_PresetTest::presetText(""));
    StartupTimeoutsGuard timeouts({50, 300});
    LockedFile locked(library.databaseFile);

    auto database = library.open();
    Database::Impl& impl = implOf(*database);
    EXPECT_EQ(database->openStatus(), Database::OpenStatus::busy);
    EXPECT_FALSE(impl.scan(library.tagDescription, library.nksMapping, false, false, false));
    EXPECT_EQ(database->openStatus(), Database::OpenStatus::busy);
    EXPECT_EQ(impl.state, ScanState::rebuilding);
    EXPECT_FALSE(impl.scanThread.joinable());

    locked.release();
    // The caller may try again at once; the tick would on its own later.
    EXPECT_TRUE(impl.scan(library.tagDescription, library.nksMapping, false, false, false));
    Library::waitForScan(*database);
    EXPECT_EQ(database->openStatus(), Database::OpenStatus::ready);
    EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::completed);
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), 1);
    EXPECT_EQ(rows(impl.connection, "PRAGMA journal_mode;"), std::vector<std::string>{"wal"});
}

TEST(PresetDatabaseStartup, AFileAnotherProcessHoldsNeverHoldsTheOpeningThreadAndTheTickCompletesTheOpen)
{
    Library library;
    library.write("Kick.z2o", AM_PresetTest::presetText(""));
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // The other process holds the write lock of a rollback-journal file
    // until the test lets it go (its default start-up budget applies here).
    const pid_t holder = ::fork();
    if (holder == 0) {
        {
            LockedFile locked(library.databaseFile);
            char byte = 'L';
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(release[0], &byte, 1);
            locked.release();
        }
        ::_exit(0);
    }
    ASSERT_GT(holder, 0);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    // The other process lets go only once the open, the scan start and the
    // ticks below have returned: none of them may wait for the file. (How
    // long each takes is a benchmark's question, not this test's.)
    std::unique_ptr<Database> database = library.open();
    Database::Impl& impl = implOf(*database);
    EXPECT_EQ(database->openStatus(), Database::OpenStatus::busy);
    EXPECT_FALSE(impl.scan(library.tagDescription, library.nksMapping, false, false, false));
    EXPECT_EQ(impl.state, ScanState::rebuilding);
    // Ticks over well beyond the start-up budget, while the file stays held.
    for (int tick = 0; tick < 30; ++tick) {
        impl.onTimerTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(database->openStatus(), Database::OpenStatus::busy);

    ASSERT_EQ(::write(release[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    for (int tick = 0; tick < 400 && impl.lastScanResult != AM_Presets::ScanResult::completed; ++tick) {
        impl.onTimerTick();
        Library::waitForScan(*database);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    for (int descriptor : {ready[0], ready[1], release[0], release[1]})
        ::close(descriptor);
    EXPECT_EQ(database->openStatus(), Database::OpenStatus::ready);
    EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::completed);
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), 1);
}

TEST(PresetDatabaseStartup, AStartWaitsForALockHeldShorterThanItsBudget)
{
    Library library;
    library.write("Kick.z2o", AM_PresetTest::presetText(""));
    StartupTimeoutsGuard timeouts({50, 5000});
    auto locked = std::make_unique<LockedFile>(library.databaseFile);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        locked->release();
    });
    auto database = library.open();
    releaser.join();
    EXPECT_EQ(database->openStatus(), Database::OpenStatus::ready);
    EXPECT_TRUE(Library::scanAndWait(*database, library));
    EXPECT_EQ(implOf(*database).lastScanResult, AM_Presets::ScanResult::completed);
}

} // namespace
