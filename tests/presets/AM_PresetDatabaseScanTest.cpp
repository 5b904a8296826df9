// Scans and rescans of the preset database on temporary folder trees.

#include "AM_PresetLibraryFixture.h"

#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <ostream>
#include <thread>

namespace {

namespace fs = boost::filesystem;
using AM_Presets::ScanState;
using AM_Presets::Database;
using AM_PresetTest::Library;
using AM_PresetTest::presetText;
using AM_PresetTest::rows;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

// Ids go into expected "name|tagID" rows and into SQL scripts as text, so id(10001) gives "10001".
std::string id(std::int64_t value)
{
    return std::to_string(value);
}

// Gives the id of the first row with this name, or -1 when there is none, so a test can state
// "gone" as presetIdOf(db, "B") == -1. Names are not unique in the table (path and format also
// tell presets apart), so use it where one file has the name.
std::int64_t presetIdOf(const AM_Sqlite::Database& db, const std::string& name)
{
    // The name is bound, not pasted into the SQL, so a quote in it needs no escaping.
    AM_Sqlite::Statement statement(db, "SELECT presetID FROM main.presets WHERE name=?;");
    statement.bindText(1, name);
    return statement.step() == SQLITE_ROW ? statement.columnInt64(0) : -1;
}

// "name|tagID" for every mapping, by name then id.
std::vector<std::string> mappings(const AM_Sqlite::Database& db)
{
    // The inner join drops mappings whose preset row is gone. A test that cares about such
    // leftovers has to count them in main.tagMap itself.
    return rows(db, "SELECT p.name, m.tagID FROM main.tagMap m JOIN main.presets p ON p.presetID = m.presetID "
                    "ORDER BY p.name, m.tagID;");
}

TEST(PresetScan, WritesExactRowsTagMappingsAndFolderCache)
{
    Library library;
    // Factory lies beside the library folder, not in it, so it is reached through its own root and
    // not by walking Local.
    const fs::path factory = library.folder.parent_path() / "Factory";
    fs::create_directories(factory);
    // Three details are set up here. The file holds \"deep\" with backslashes, and the row is
    // expected without them. Upright and Acoustic are two names of one tag, and Bright is listed
    // twice. Both pairs must end as a single mapping each, which leaves four mappings for this
    // preset.
    library.write("Kick 1.z2o",
                  presetText("Author:\n'Ann'\nUsage:\n'live'\nDescription:\n'a \\\"deep\\\" kick'\nBank:\n'A'\n"
                             "Categories:\n'\nBass: Analog, Upright, Acoustic,\nDrums: Kick,\n'\n"
                             "Character:\n'\nBright, Bright\n'\n"),
                  1700000001);
    library.write("Sub/Snare.aupreset", "<plist/>", 1700000002);
    // A folder without presets still has to get its row in main.dirCache.
    fs::create_directories(library.folder / "Sub" / "Deeper");
    // The Bass group by its alternative name; "[no Author]" and "[no Bank]" read as empty.
    library.write("Sub/Hat.z2o",
                  presetText("Author:\n'[no Author]'\nBank:\n'[no Bank]'\nCategories:\n'\nLow: Analog\n'\n"),
                  1700000003);
    // The name and format come from the file itself, so a patch without a meta block still gets a
    // row, with its four text columns empty.
    ASSERT_TRUE(AM_Test::writeFile((factory / "Pad.z2o").string(), "#AM=Drumkrake\nno meta block\n"));
    fs::last_write_time(factory / "Pad.z2o", 1700000004);

    auto database = library.open({}, {{"Local", library.folder}, {"Factory", factory}});
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    const AM_Sqlite::Database& db = implOf(*database).connection;

    // The columns after the time are author, desc, use and bank. "Hat|1|Local/Sub|1700000003||||"
    // therefore means four empty texts, and the time is the one given to write().
    EXPECT_THAT(rows(db, "SELECT name, format, path, last, author, desc, use, bank FROM main.presets ORDER BY name;"),
                ElementsAre("Hat|1|Local/Sub|1700000003||||", "Kick 1|1|Local|1700000001|Ann|a \"deep\" kick|live|A",
                            "Pad|1|Factory|1700000004||||", "Snare|3|Local/Sub|1700000002||||"));
    const std::int64_t analog = AM_PresetTest::tagId(db, "Analog");
    const std::int64_t acoustic = AM_PresetTest::tagId(db, "Acoustic");
    const std::int64_t kick = AM_PresetTest::tagId(db, "Kick");
    const std::int64_t bright = AM_PresetTest::tagId(db, "Bright");
    // Ids from 10000 up are tags, lower ones are the marks a user sets. The rescan tests rely on
    // this split when they insert ids such as 0, 1 and 2 by hand.
    ASSERT_GE(analog, 10000);
    // Upright is Acoustic's alternative name: one mapping for both.
    EXPECT_THAT(mappings(db), ElementsAre("Hat|" + id(analog), "Kick 1|" + id(analog), "Kick 1|" + id(acoustic),
                                          "Kick 1|" + id(kick), "Kick 1|" + id(bright)));
    // In a new file the preset ids begin at 1.
    EXPECT_EQ(db.queryInt64("SELECT MIN(presetID) FROM main.presets;"), 1);

    // The cache stores resolved paths, so the expected ones are resolved too. Otherwise a
    // temporary folder reached through a link would not match.
    const std::string local = fs::canonical(library.folder).string();
    const std::string factoryPath = fs::canonical(factory).string();
    // By rowid the cache lists each folder before its subfolders and finishes one root before the
    // next. Local and its two levels below come first, then Factory again at level 1.
    EXPECT_THAT(rows(db, "SELECT level, fsPath, dbPath FROM main.dirCache ORDER BY rowid;"),
                ElementsAre("0|/|/", "1|" + local + "|Local", "2|" + local + "/Sub|Local/Sub",
                            "3|" + local + "/Sub/Deeper|Local/Sub/Deeper", "1|" + factoryPath + "|Factory"));
    // The same folders must also be found in the tree kept in memory, under the root's given name
    // and not the folder's path.
    const auto tree = implOf(*database).folderTree();
    ASSERT_NE(tree, nullptr);
    const AM_Presets::FolderCacheNode* factoryNode = AM_Presets::findCacheEntry(tree->children, "Factory");
    ASSERT_NE(factoryNode, nullptr);
    EXPECT_EQ(factoryNode->fsPath, factoryPath);
    EXPECT_EQ(implOf(*database).getScanState(), 0);
    EXPECT_EQ(implOf(*database).state, ScanState::ready);
}

TEST(PresetScan, SkipsWhatIsNoPresetOrCannotBeRead)
{
    Library library;
    const std::string text = presetText("");
    struct File {
        const char* path;
        const char* contents;
    };
    // These files must leave no row, for different reasons: no contents, the name "default", a
    // leading "._", an extension that is not taken, an extension in upper case, or a place below a
    // folder that cannot be listed.
    const File skipped[] = {
        {"Empty.z2o", ""},     {"default.z2o", "x"}, {"._Kick.z2o", "x"},      {"Kit.nksf", "x"},
        {"Kit.nksfx", "x"},    {"Upper.Z2O", "x"},   {"Notes.txt", "x"},       {"Locked/Inside.z2o", "x"},
        {"Locked/Below/In.z2o", "x"},
    };
    for (const File& file : skipped)
        library.write(file.path, file.contents);
    // The next four files share the name Good and the path Local and differ just in format, so
    // each must get its own row.
    library.write("Good.fxp", "x");
    library.write("Good.vstpreset", "x");
    library.write("Good.tfx", "x");
    library.write("Good.aupreset", "x");
    // A "Favourites" key ends the meta block: what came before is kept.
    library.write("Fav.z2o", presetText("Author:\n'Bo'\nFavourites: 2\nCategories:\n'\nDrums: Kick\n'\n"));
    // Without the read right the folder cannot be listed, although names in it could still be
    // opened. The walk therefore finds neither Inside.z2o nor the Below folder.
    fs::permissions(library.folder / "Locked", fs::owner_write | fs::owner_exe);
    // A link back to an ancestor is left out; a link elsewhere is walked under its own name.
    fs::create_directory_symlink(library.folder, library.folder / "Loop");
    // This folder lies outside every root, so its preset can be reached through the link alone and
    // must appear under Local/Linked.
    const std::string outside = AM_Test::makeTempDir("outside");
    ASSERT_TRUE(AM_Test::writeFile(outside + "/Outside.z2o", text));
    fs::create_directory_symlink(outside, library.folder / "Linked");

    // The first root does not exist. It must neither fail the scan nor keep the second root from
    // being walked.
    auto database = library.open({}, {{"Gone", library.folder / "missing"}, {"Local", library.folder}});
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    // The owner's rights come back as soon as the walk is over, because a folder that cannot be
    // listed cannot be emptied either.
    fs::permissions(library.folder / "Locked", fs::owner_all);
    const AM_Sqlite::Database& db = implOf(*database).connection;

    EXPECT_THAT(rows(db, "SELECT name, format, path, author FROM main.presets ORDER BY name, format;"),
                ElementsAre("Fav|1|Local|Bo", "Good|3|Local|", "Good|4|Local|", "Good|5|Local|", "Good|7|Local|",
                            "Outside|1|Local/Linked|"));
    // Drums: Kick in Fav.z2o stands after the Favourites key, so it is not read. The author before
    // it is, as the row "Fav|1|Local|Bo" shows.
    EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM main.tagMap;"), 0);
    // The missing root, the locked folder and the loop leave no cache row. Skipping them is no
    // failure either: the scan still ends with column 0 and state ready.
    EXPECT_THAT(rows(db, "SELECT dbPath FROM main.dirCache ORDER BY dbPath;"),
                ElementsAre("/", "Local", "Local/Linked"));
    EXPECT_EQ(implOf(*database).getScanState(), 0);
    EXPECT_EQ(implOf(*database).state, ScanState::ready);
}

// Carried marks (a rebuild's dump) go back one per preset: the first the
// dump lists for it.
TEST(PresetScan, CarriedMarksGoBackOnePerPreset)
{
    Library library;
    library.write("A.z2o", presetText(""));
    auto database = library.open();
    Database::Impl& impl = implOf(*database);
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    const AM_Sqlite::Database& db = impl.connection;
    ASSERT_THAT(rows(db, "SELECT name || '|' || format FROM main.presets;"), ElementsAre("A|1"));
    // A carried mark finds its preset by path, name and format, so the path is taken from the row
    // the scan wrote.
    const std::string path = rows(db, "SELECT path FROM main.presets;").at(0);
    // The library as a rebuild leaves it: no rows, the marks in the dump.
    db.exec("DELETE FROM main.tagMap; DELETE FROM main.presets;"
            "CREATE TABLE IF NOT EXISTS main.favDump(path TEXT, name TEXT, format INT, tagID INT);"
            "DELETE FROM main.favDump;");
    AM_Sqlite::Statement insert(db, "INSERT INTO main.favDump VALUES(?, 'A', 1, ?);");
    // The order 2, 1, 3 tells the possible rules apart: 2 is the first listed, 1 the smallest and
    // 3 the last. The result "A|2" can come from the first-listed rule alone.
    for (const std::int64_t mark : {2, 1, 3}) {
        insert.bindText(1, path);
        insert.bindInt64(2, mark);
        insert.stepDone();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset has to come before the next round.
        insert.reset();
    }

    ASSERT_TRUE(impl.rescan(false, false, Database::ScanType::full));
    Library::waitForScan(*database);
    EXPECT_THAT(mappings(db), ElementsAre("A|2"));
    // The dump must be empty after the scan, also of marks 1 and 3 that were not given back.
    // Otherwise a later scan could bring them in again.
    EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM main.favDump;"), 0);
}

TEST(PresetScan, AFullRescanKeepsIdsAndMarksOfUnchangedPresets)
{
    Library library;
    library.write("A.z2o", presetText("Categories:\n'\nDrums: Kick\n'\n"));
    library.write("B.z2o", presetText(""));
    library.write("C.z2o", presetText(""));
    library.write("D.fxp", "x");
    auto database = library.open();
    Database::Impl& impl = implOf(*database);
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    const AM_Sqlite::Database& db = impl.connection;
    const std::int64_t a = presetIdOf(db, "A");
    const std::int64_t d = presetIdOf(db, "D");
    // Taken before B and C lose their rows. New presets must get ids above it, so that a number
    // once used for C cannot come to mean another preset.
    const std::int64_t highest = db.queryInt64("SELECT MAX(presetID) FROM main.presets;");
    // One mark per preset, all below 10000. A and D must keep theirs, while those of B and C have
    // to go with their rows.
    db.exec("INSERT INTO main.tagMap VALUES(" + id(a) + ", 1);"
            "INSERT INTO main.tagMap VALUES(" + id(presetIdOf(db, "B")) + ", 0);"
            "INSERT INTO main.tagMap VALUES(" + id(presetIdOf(db, "C")) + ", 2);"
            "INSERT INTO main.tagMap VALUES(" + id(d) + ", 1);");

    // A changes its tags, B gets another name, C goes, E comes.
    library.write("A.z2o", presetText("Character:\n'\nDark\n'\n"), 1700000100);
    // The name is part of what identifies a preset, so a renamed file counts as one preset gone
    // and another one new. B2 gets a new id and does not inherit B's mark 0.
    fs::rename(library.folder / "B.z2o", library.folder / "B2.z2o");
    fs::remove(library.folder / "C.z2o");
    library.write("E.z2o", presetText(""));
    ASSERT_TRUE(impl.rescan(false, false, Database::ScanType::full));
    Library::waitForScan(*database);

    // A keeps its id although its tags and file time changed, because path, name and format are
    // still the same.
    EXPECT_EQ(presetIdOf(db, "A"), a);
    EXPECT_EQ(presetIdOf(db, "D"), d);
    EXPECT_GT(presetIdOf(db, "B2"), highest);
    EXPECT_GT(presetIdOf(db, "E"), highest);
    EXPECT_EQ(presetIdOf(db, "B"), -1);
    EXPECT_EQ(presetIdOf(db, "C"), -1);
    // Tags follow the file and marks follow the row: A loses Kick, gains Dark and keeps mark 1. An
    // exact list also proves that nothing of B or C is left among the mappings.
    EXPECT_THAT(mappings(db), ElementsAre("A|1", "A|" + id(AM_PresetTest::tagId(db, "Dark")), "D|1"));
    // No mapping is left without its preset, and the carried marks are used up.
    EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM main.tagMap WHERE presetID NOT IN (SELECT presetID FROM "
                            "main.presets);"),
              0);
    EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM main.favDump;"), 0);
    EXPECT_EQ(db.queryInt64("SELECT last FROM main.presets WHERE name='A';"), 1700000100);
    EXPECT_EQ(impl.state, ScanState::ready);
    EXPECT_EQ(impl.getScanState(), 0);
}

TEST(PresetScan, FullRescansKeepTheTagsOfOtherFormatsWithoutDoublingThem)
{
    // A ".fxp" carries the patch text with its meta block; its tags are read
    // at every scan, and the tags given in the database stay with its row.
    Library library;
    library.write("D.fxp", presetText("Character:\n'\nDark\n'\n"));
    auto database = library.open();
    Database::Impl& impl = implOf(*database);
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    const AM_Sqlite::Database& db = impl.connection;
    const std::int64_t dark = AM_PresetTest::tagId(db, "Dark");
    const std::int64_t bright = AM_PresetTest::tagId(db, "Bright");
    // Bright is given in the database and is not in the file. A patch such as A.z2o in the test
    // above loses a tag its file no longer names, but here the row's own tags have to survive.
    db.exec("INSERT INTO main.tagMap VALUES(" + id(presetIdOf(db, "D")) + ", " + id(bright) + ");");
    // The second round starts from rows that a rescan wrote, not from those of the first scan, so
    // a mapping that doubles from one rescan to the next would show here.
    for (int rescan = 0; rescan < 2; ++rescan) {
        SCOPED_TRACE(rescan);
        ASSERT_TRUE(impl.rescan(false, false, Database::ScanType::full));
        Library::waitForScan(*database);
        // The matcher also checks the number of rows. A second "D|Dark" mapping would make three
        // and fail.
        EXPECT_THAT(mappings(db), UnorderedElementsAre("D|" + id(dark), "D|" + id(bright)));
    }
}

TEST(PresetScan, AnAddNewScanInsertsOnlyFilesWithoutARow)
{
    Library library;
    library.write("A.z2o", presetText("Author:\n'Old'\n"));
    library.write("B.z2o", presetText(""));
    auto database = library.open();
    Database::Impl& impl = implOf(*database);
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    const AM_Sqlite::Database& db = impl.connection;
    // Whole rows are compared later, so a change in any column of A or B would be noticed.
    const auto before = rows(db, "SELECT * FROM main.presets ORDER BY presetID;");
    const std::int64_t highest = db.queryInt64("SELECT MAX(presetID) FROM main.presets;");

    // A changed file and a removed one are what a full rescan would act on. This kind of scan must
    // pass over both and take in just C.
    library.write("A.z2o", presetText("Author:\n'New'\n"));
    fs::remove(library.folder / "B.z2o");
    library.write("Sub/C.z2o", presetText("Features:\n'\nMono\n'\n"));
    ASSERT_TRUE(impl.rescan(false, false, Database::ScanType::addNew));
    Library::waitForScan(*database);

    // Existing rows stay as they were, a vanished file's row too.
    auto after = rows(db, "SELECT * FROM main.presets ORDER BY presetID;");
    // The size is asserted first, since pop_back() on an empty vector is undefined. The rows are
    // sorted by id and C has the highest, so removing the last one leaves A and B to compare.
    ASSERT_EQ(after.size(), 3u);
    after.pop_back();
    EXPECT_EQ(after, before);
    EXPECT_EQ(presetIdOf(db, "C"), highest + 1);
    EXPECT_THAT(mappings(db), ElementsAre("C|" + id(AM_PresetTest::tagId(db, "Mono"))));
    EXPECT_EQ(impl.getScanState(), 0);
}

// A scan clock whose first reading is the start and every later one a fixed time after it.
class ScriptedClock : public AM_Presets::ScanClock {
public:
    explicit ScriptedClock(double elapsedSeconds) : elapsed_(elapsedSeconds) {}
    // The first call marks the start of the scan, and later calls all give the same moment, start
    // plus the scripted time. A clock object therefore serves one scan, and each case needs a new
    // one.
    std::chrono::steady_clock::time_point now() const override
    {
        const bool first = readings_++ == 0;
        // The cast is needed because steady_clock counts whole ticks, while the script gives
        // fractions of a second such as 10.4.
        return first ? start_ : start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(elapsed_));
    }
    // Returns at once and reports that no stop came in, so the scan goes on as if the time had
    // passed. Just the requested length is kept for the test.
    bool sleepUnlessStopped(std::chrono::seconds duration, const AM_Presets::StopSignal&) const override
    {
        slept = duration.count();
        return false;
    }
    // Stays at -1 when no sleep is asked for, which a 0 could not tell from a sleep of no length.
    // It is a plain integer, so the scan has to run on the test's own thread.
    mutable std::int64_t slept = -1;

private:
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    const double elapsed_;
    // Mutable, as now() is const but has to count its calls.
    mutable int readings_ = 0;
};

TEST(PresetScan, TheHoldOffWaitsForTheRestOfTheFirstMinute)
{
    struct Case {
        double elapsedSeconds;
        std::int64_t sleptSeconds; // -1: no sleep
    };
    // The rest of the 60 seconds is rounded up to whole seconds: 60 - 10.4 = 49.6 gives 50, and 60
    // - 59.9 = 0.1 gives 1. At 60.0 nothing is left and at 75.0 the rest is negative, so no sleep
    // is asked for.
    const Case cases[] = {{10.4, 50}, {0.2, 60}, {59.9, 1}, {60.0, -1}, {75.0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsedSeconds);
        Library library;
        library.write("A.z2o", presetText(""));
        auto database = library.open();
        Database::Impl& impl = implOf(*database);
        ASSERT_TRUE(Library::scanAndWait(*database, library));
        library.write("B.z2o", presetText(""));
        auto clock = std::make_shared<ScriptedClock>(c.elapsedSeconds);
        impl.setScanClock(clock);
        // Called directly, so the scan runs on this thread and is finished on return. The third
        // argument turns the hold-off on.
        impl.runScan(2, false, true, Database::ScanType::full);
        EXPECT_EQ(clock->slept, c.sleptSeconds);
        // The hold-off just delays the scan. B must be in the library in every case.
        EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), 2);
    }
}

struct StopCase {
    const char* name;
    bool libraryComplete; // a completed scan before the stopped one
    bool inHoldOff;       // else the stop is raised before the walk
};

// GoogleTest finds this through the parameter's namespace and prints the case name instead of the
// bytes of the struct. It has to stay in the same namespace as StopCase.
void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << c.name;
}

class StoppedScans : public testing::TestWithParam<StopCase> {};

TEST_P(StoppedScans, WriteNothingButTheStoppedColumn)
{
    const StopCase& param = GetParam();
    Library library;
    library.write("A.z2o", presetText("Features:\n'\nMono\n'\n"));
    auto database = library.open();
    Database::Impl& impl = implOf(*database);
    if (param.libraryComplete) {
        ASSERT_TRUE(Library::scanAndWait(*database, library));
        // B waits to be added, so a stopped scan that wrote its results after all would change the
        // snapshot.
        library.write("B.z2o", presetText(""));
    }
    // The gate holds the scan thread inside its hold-off until it is released or stopped, so the
    // stop hits a known place and does not depend on timing.
    auto gate = std::make_shared<AM_PresetTest::GateClock>();
    impl.setScanClock(gate);
    const AM_PresetTest::LibrarySnapshot before =
        param.libraryComplete ? AM_PresetTest::snapshot(impl.connection) : AM_PresetTest::LibrarySnapshot{};

    if (!param.libraryComplete) {
        ASSERT_TRUE(impl.scan(library.tagDescription, library.nksMapping, false, false, true));
        // Without this wait the stop could come before the thread has reached the hold-off, and
        // another phase would be tested.
        gate->waitUntilReached();
        impl.stopScanAndWait();
    } else if (param.inHoldOff) {
        ASSERT_TRUE(impl.rescan(false, true, Database::ScanType::full));
        gate->waitUntilReached();
        impl.stopScanAndWait();
    } else {
        // The stop is raised before runScan() is called on this same thread, so the scan meets it
        // without any race. It is cleared afterwards so that it cannot end the scan which
        // pollScanState() starts below.
        impl.stopScan.request();
        impl.runScan(2, false, false, Database::ScanType::full);
        impl.stopScan.clear();
    }

    EXPECT_FALSE(impl.scanning);
    EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::stopped);
    // 3 in the column marks a scan that is still due. This is what makes the later poll start it
    // again.
    EXPECT_EQ(impl.getScanState(), 3);
    if (param.libraryComplete) {
        // The column changed from 0 to 3, yet the snapshots must be equal, so the snapshot does
        // not cover that column.
        EXPECT_EQ(AM_PresetTest::snapshot(impl.connection), before);
        EXPECT_EQ(impl.state, ScanState::ready);
    } else {
        // An empty first build is not shown as a ready library.
        EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), 0);
        EXPECT_FALSE(AM_Sqlite::tableExists(impl.connection, "main.dirCache", "table"));
        EXPECT_EQ(impl.state, ScanState::rebuilding);
    }

    // When the views tick again, the scan is taken up and completes.
    gate->release();
    EXPECT_EQ(impl.pollScanState(), ScanState::scanning);
    Library::waitForScan(*database);
    EXPECT_EQ(impl.pollScanState(), ScanState::ready);
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), param.libraryComplete ? 2 : 1);
    EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::completed);
}

// The flags are libraryComplete and inHoldOff. The test does not look at the second one while the
// first is false, so a first build is stopped in the hold-off either way.
INSTANTIATE_TEST_SUITE_P(Phases, StoppedScans,
                         testing::Values(StopCase{"FirstBuildInHoldOff", false, true},
                                         StopCase{"RescanInHoldOff", true, true},
                                         StopCase{"RescanInWalk", true, false}),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Fails the first call of the scan thread whose SQL begins with `prefix`.
struct WriteFault {
    std::string prefix;
    AM_SqliteTesting::Operation operation;
    // Filled in when the object is created, so a WriteFault has to be created on the test's thread
    // for the hook to tell that thread from the scan's.
    std::thread::id mainThread = std::this_thread::get_id();
    // Counted on the scan thread and read by the test, hence atomic.
    std::atomic<int> hits{0};
};

// Returning 0 lets the call go ahead, and an SQLite error code makes it fail. Calls from the
// test's own thread pass untouched, so its checks cannot use up the fault.
int failWriteStep(AM_SqliteTesting::Operation operation, const char* sql, void* context)
{
    auto* fault = static_cast<WriteFault*>(context);
    if (std::this_thread::get_id() == fault->mainThread || operation != fault->operation ||
        std::string_view(sql).substr(0, fault->prefix.size()) != fault->prefix)
        return 0;
    // Every match is counted but just the first fails, so the scan could still run the same
    // statement again without an error.
    return fault->hits++ == 0 ? SQLITE_IOERR : 0;
}

struct WriteStep {
    const char* prefix;
    AM_SqliteTesting::Operation operation;
};

void PrintTo(const WriteStep& step, std::ostream* out)
{
    *out << step.prefix;
}

// "INSERT INTO main.tagMap" becomes "INSERTINTOmaintagMap".
std::string stepName(const testing::TestParamInfo<WriteStep>& info)
{
    // GoogleTest takes letters, digits and underscores in a parameter name and wants each name
    // once. Prefixes must therefore still differ after the other characters are dropped.
    std::string name;
    for (const char* c = info.param.prefix; *c; ++c) {
        // The cast matters where char is signed: isalnum() is undefined for negative values other
        // than EOF.
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    }
    return name;
}

class FailedWriteSteps : public testing::TestWithParam<WriteStep> {};

TEST_P(FailedWriteSteps, LeaveLibraryAndMarksAsTheyWere)
{
    Library library;
    library.write("A.z2o", presetText("Features:\n'\nMono\n'\n"));
    library.write("B.z2o", presetText(""));
    library.write("C.z2o", presetText(""));
    auto database = library.open();
    Database::Impl& impl = implOf(*database);
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    const AM_Sqlite::Database& db = impl.connection;
    db.exec("INSERT INTO main.tagMap VALUES(" + id(presetIdOf(db, "A")) + ", 1);"
            "INSERT INTO main.tagMap VALUES(" + id(presetIdOf(db, "B")) + ", 0);");
    // Taken after the marks are inserted, so the comparison covers them as well as the scanned
    // rows.
    const AM_PresetTest::LibrarySnapshot before = AM_PresetTest::snapshot(db);

    // Every write step has something to do: a changed, a new, a removed preset, tags and a new folder.
    library.write("A.z2o", presetText("Features:\n'\nArp\n'\n"), 1700000100);
    library.write("New/D.z2o", presetText("Character:\n'\nDark\n'\n"));
    fs::remove(library.folder / "C.z2o");
    WriteFault fault{GetParam().prefix, GetParam().operation};
    {
        // The scan has to be waited for inside this block. The hook is in place for just as long
        // as the guard lives, and it points to the local fault.
        AM_PresetTest::FaultHookGuard hook(&failWriteStep, &fault);
        ASSERT_TRUE(impl.rescan(false, false, Database::ScanType::full));
        Library::waitForScan(*database);
    }
    // Prefixes are compared with the SQL the scan really runs. If a statement there is reworded,
    // its case ends here instead of passing without having failed anything.
    EXPECT_GE(fault.hits, 1) << "the step was not reached";
    EXPECT_EQ(AM_PresetTest::snapshot(db), before);
    // A failed write leaves the old library usable: the result is failed and the column says 3,
    // but the state is ready.
    EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::failed);
    EXPECT_EQ(impl.getScanState(), 3);
    EXPECT_EQ(impl.state, ScanState::ready);
    EXPECT_FALSE(impl.scanning);
    // The carried marks stay until a write phase commits.
    EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM main.favDump;"), 2);

    // The next scan writes it all.
    ASSERT_TRUE(impl.rescan(false, false, Database::ScanType::full));
    Library::waitForScan(*database);
    EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::completed);
    EXPECT_THAT(rows(db, "SELECT name FROM main.presets ORDER BY name;"), ElementsAre("A", "B", "D"));
    // The marks were still in the dump from the failed scan when this one began. Two mappings
    // below 10000 show that they were not given back twice.
    EXPECT_EQ(db.queryInt64("SELECT COUNT(*) FROM main.tagMap WHERE tagID < 10000;"), 2);
}

using Op = AM_SqliteTesting::Operation;
// Op tells how the scan runs the statement, as a script (exec) or as a prepared statement (step),
// and a wrong one means no match. With COMMIT everything has already been written and still has to
// be undone.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailedWriteSteps,
    testing::Values(WriteStep{"BEGIN IMMEDIATE", Op::exec},
                    WriteStep{"SELECT presetID, path, name, format FROM main.presets", Op::step},
                    WriteStep{"DELETE FROM main.tagMap WHERE tagID >= 10000", Op::exec},
                    WriteStep{"UPDATE main.presets", Op::step}, WriteStep{"INSERT INTO main.presets", Op::step},
                    WriteStep{"DELETE FROM main.presets WHERE presetID", Op::step},
                    WriteStep{"DELETE FROM main.tagMap WHERE presetID NOT IN", Op::exec},
                    WriteStep{"ANALYZE idt", Op::exec}, WriteStep{"INSERT INTO main.tagMap", Op::step},
                    WriteStep{"SELECT path, name, format, tagID FROM main.favDump", Op::step},
                    WriteStep{"DELETE FROM main.favDump", Op::exec}, WriteStep{"DELETE FROM main.dirCache", Op::exec},
                    WriteStep{"INSERT INTO main.dirCache", Op::step},
                    WriteStep{"UPDATE main.globals SET scan=0", Op::exec}, WriteStep{"COMMIT", Op::exec}),
    stepName);

TEST(PresetScan, TheMainThreadQueriesAndWritesWhileTheScanRuns)
{
    Library library;
    // The names spread over the folders Set 0 to Set 6, as i % 7 runs from 0 to 6. With the 100
    // files added in New the library grows from 300 to 400 presets.
    for (int i = 0; i < 300; ++i)
        library.write("Set " + std::to_string(i % 7) + "/Preset " + std::to_string(i) + ".z2o",
                      presetText("Categories:\n'\nDrums: Kick\n'\n"));
    auto database = library.open();
    Database::Impl& impl = implOf(*database);
    ASSERT_TRUE(Library::scanAndWait(*database, library));
    for (int i = 300; i < 400; ++i)
        library.write("New/Preset " + std::to_string(i) + ".z2o", presetText(""));

    const std::int64_t counterBefore = impl.connection.queryInt64("SELECT dbcc FROM main.globals;");
    ASSERT_TRUE(impl.rescan(false, false, Database::ScanType::full));
    float lastProgress = 0.0f;
    int mainWrites = 0;
    std::size_t nodesSeen = 0;
    while (impl.scanning) {
        // Readers see the old or the new library whole, never a part.
        const std::int64_t count = impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;");
        EXPECT_TRUE(count == 300 || count == 400) << count;
        EXPECT_TRUE(AM_Presets::ScanColumn::isDue(impl.getScanState()) || impl.getScanState() == 0);
        if (const auto tree = impl.folderTree())
            nodesSeen = tree->nodeCount();
        // Read once into a local, as the scan thread may change it between the two checks.
        // Progress may stand still but must not go back.
        const float progress = impl.scanProgress;
        EXPECT_GE(progress, lastProgress);
        EXPECT_LE(progress, 1.0f);
        lastProgress = progress;
        // A write from this thread competes with the scan's own write transaction. Each one is
        // counted for the sum at the end.
        impl.incrementChangeCounter();
        ++mainWrites;
    }
    Library::waitForScan(*database);
    EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::completed);
    EXPECT_EQ(impl.scanProgress, 1.0f);
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), 400);
    // The scan itself raises the counter by one. With 25 writes from this thread it must stand 26
    // higher, so neither side may overwrite the other's step.
    EXPECT_EQ(impl.connection.queryInt64("SELECT dbcc FROM main.globals;"), counterBefore + mainWrites + 1);
    EXPECT_EQ(impl.folderTree()->nodeCount(), 10u); // root, Local, seven sets, New
    EXPECT_LE(nodesSeen, 10u);
}

TEST(PresetScan, OnlyTheLockHolderScansAndAFreedLockIsTakenOver)
{
    Library library;
    library.write("A.z2o", presetText(""));
    auto first = library.open();
    ASSERT_TRUE(Library::scanAndWait(*first, library));

    // A second instance (a lock is per open file, as between processes).
    auto second = library.open();
    Database::Impl& watcher = implOf(*second);
    // The fourth argument forces a scan, and even so it is refused without the lock. No thread is
    // started.
    EXPECT_FALSE(watcher.scan(library.tagDescription, library.nksMapping, false, true, false));
    EXPECT_FALSE(watcher.scanThread.joinable());
    EXPECT_EQ(watcher.state, ScanState::scanningElsewhere);
    // The first instance holds the lock but has finished, and the column says 0, so the poll moves
    // on from scanningElsewhere to ready.
    EXPECT_EQ(watcher.pollScanState(), ScanState::ready);
    EXPECT_FALSE(watcher.rescan(false, false, Database::ScanType::full));
    EXPECT_FALSE(watcher.holdsScanLock());

    // Destroying the first instance frees its lock. The next poll of the second one takes it over,
    // and since no scan is due it stays ready without starting one.
    first.reset();
    EXPECT_EQ(watcher.pollScanState(), ScanState::ready);
    EXPECT_TRUE(watcher.holdsScanLock());
    library.write("B.z2o", presetText(""));
    EXPECT_TRUE(watcher.rescan(false, false, Database::ScanType::full));
    EXPECT_FALSE(watcher.rescan(false, false, Database::ScanType::full)); // one at a time
    Library::waitForScan(*second);
    EXPECT_EQ(watcher.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), 2);
}

} // namespace
