// The timer tick and the file-system events of the preset database: states
// written by the scan thread or another process reach the delegates, events
// blocked during a scan give one rebuild and one rescan, and events applied
// while ready update the rows and are told once per batch.

#include "AM_PresetLibraryFixture.h"

#include "presets/AM_Sqlite.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace {

namespace fs = boost::filesystem;
using AM_FilesystemObserver::kFile;
using AM_FilesystemObserver::kFolder;
using AM_Presets::Database;
using AM_Presets::ScanState;
using AM_PresetTest::CallRecorder;
using AM_PresetTest::Library;
using AM_PresetTest::presetText;
using AM_PresetTest::rows;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// A library under the database root "/Local", scanned and announced ready,
// with two registered delegates whose log starts empty.
class LiveDatabase : public testing::Test {
protected:
    // The scan runs before the delegates are registered, and the tick then brings the announced
    // state to ready. Clearing the log last drops the calls made by registration and by that tick,
    // so each test compares the log with its own calls alone.
    void SetUp() override
    {
        library.write("A.z2o", presetText("Categories:\n'\nDrums: Kick\n'\n"));
        library.write("Sub/B.z2o", presetText(""));
        database = library.open(library.databaseFile, {{"/Local", library.folder}});
        ASSERT_TRUE(Library::scanAndWait(*database, library));
        impl().addDelegate(&a, nullptr);
        impl().addDelegate(&b, nullptr);
        impl().onTimerTick();
        ASSERT_EQ(impl().announcedState, ScanState::ready);
        log.clear();
    }

    Database::Impl& impl() { return implOf(*database); }
    std::int64_t count(const std::string& sql) { return impl().connection.queryInt64(sql.c_str()); }
    std::vector<std::string> presets()
    {
        return rows(impl().connection, "SELECT path || '/' || name FROM main.presets ORDER BY 1;");
    }
    // The name goes into the SQL text as it is, so it must not contain a quote.
    std::int64_t idOf(const std::string& name)
    {
        return count("SELECT presetID FROM main.presets WHERE name='" + name + "';");
    }
    std::int64_t calls(const std::string& call) { return std::count(log.begin(), log.end(), call); }

    // The order matters: `log` must exist before the recorders that are given it, and the database
    // is destroyed before the library whose files it uses.
    Library library;
    std::unique_ptr<Database> database;
    std::vector<std::string> log;
    CallRecorder a{"A", log};
    CallRecorder b{"B", log};
};

TEST_F(LiveDatabase, TheTickAnnouncesTheScanThreadsStatesAndAnUnchangedStateNotAtAll)
{
    // The gate holds the scan thread at a known point, so the ticks below meet a running scan
    // however fast the machine is.
    auto gate = std::make_shared<AM_PresetTest::GateClock>();
    impl().setScanClock(gate);
    ASSERT_TRUE(impl().rescan(false, true, Database::ScanType::full));
    gate->waitUntilReached();
    // No editor is open: the preset manager's call of the tick does the work.
    impl().onTimerTick();
    // Each stage is ticked twice. The log has every state once per delegate, so the repeated tick
    // adds nothing.
    impl().onTimerTick();
    gate->release();
    Library::waitForScan(*database);
    impl().onTimerTick();
    impl().onTimerTick();
    EXPECT_THAT(log, ElementsAre("A state 2", "B state 2", "A state 3", "B state 3", "A state 6", "B state 6"));
    ASSERT_NE(impl().folderCache(), nullptr); // read when 6 was announced
}

TEST_F(LiveDatabase, TheTickAnnouncesAScanColumnWrittenByAnotherProcess)
{
    // SQLite connections must not be carried across a fork, so the child opens its own and leaves
    // the parent's alone. It ends with _exit, which runs none of the fixture's destructors and
    // exit handlers in the copied process. The busy timeout lets its write wait up to five seconds
    // for a lock.
    const auto inChild = [this](const char* sql) {
        const pid_t child = ::fork();
        if (child == 0) {
            AM_Sqlite::Database other(library.databaseFile);
            other.setBusyTimeout(5000);
            other.exec(sql);
            ::_exit(0);
        }
        // Starting at 1 keeps a failure visible: if fork or waitpid fails, the status is not
        // overwritten and the caller's check for 0 fails.
        int status = 1;
        ::waitpid(child, &status, 0);
        return status;
    };
    // The column value is not the announced number: a 2 written by another process is told as
    // state 4, and 0 as state 6. The tick between the two writes is needed, as otherwise the 0
    // would replace the 2 before anyone saw it.
    ASSERT_EQ(inChild("UPDATE main.globals SET scan=2;"), 0);
    impl().onTimerTick();
    ASSERT_EQ(inChild("UPDATE main.globals SET scan=0;"), 0);
    impl().onTimerTick();
    EXPECT_THAT(log, ElementsAre("A state 4", "B state 4", "A state 6", "B state 6"));
}

TEST_F(LiveDatabase, EventsDuringAScanGiveOneRebuildAndOneRescanOnceReady)
{
    auto gate = std::make_shared<AM_PresetTest::GateClock>();
    impl().setScanClock(gate);
    ASSERT_TRUE(impl().rescan(false, true, Database::ScanType::full));
    gate->waitUntilReached();
    const fs::path added = library.write("Sub/C.z2o", presetText(""));
    // Ten events arrive while the scan is held. A.z2o is reported as removed but stays on disk, so
    // its row at the end shows that the event itself was never carried out.
    for (int i = 0; i < 5; ++i) {
        impl().pathCreated(added, kFile);
        impl().pathRemoved(library.folder / "A.z2o", kFile);
    }
    // A flag, not a count: ten blocked events leave 1 here, which is why a single rebuild and
    // rescan can answer them all.
    EXPECT_EQ(impl().fsEventFlags[AM_Presets::kBlockedChangesPending], 1);
    gate->release();
    Library::waitForScan(*database);
    impl().setScanClock(nullptr);
    log.clear();

    impl().onTimerTick(); // finds 6: rebuild, folders notice, full rescan
    // The tick only starts the rescan. It has to finish before the next tick can find the ready
    // state.
    Library::waitForScan(*database);
    impl().onTimerTick();
    // One tick more than needed, to show that the pending flag was used up and no second rebuild
    // follows.
    impl().onTimerTick();
    EXPECT_EQ(calls("A folders"), 1);
    EXPECT_EQ(calls("B folders"), 1);
    EXPECT_EQ(log.back(), "B state 6");
    EXPECT_EQ(impl().fsEventFlags[AM_Presets::kBlockedChangesPending], 0);
    // The events were not applied; the rescan found the new file.
    EXPECT_THAT(presets(), ElementsAre("/Local/A", "/Local/Sub/B", "/Local/Sub/C"));
}

TEST_F(LiveDatabase, AProcessWithoutTheLockIgnoresEveryEvent)
{
    auto watcher = library.open(library.databaseFile, {{"/Local", library.folder}});
    Database::Impl& other = implOf(*watcher);
    // Both instances use the same file, but the fixture's database has already scanned it; the
    // second one is refused and can only watch.
    EXPECT_FALSE(other.scan(library.tagDescription, library.nksMapping, false, false, false));
    // The watcher is brought to ready first, so that its state cannot be the reason why the events
    // below have no effect.
    other.onTimerTick();
    ASSERT_EQ(other.state, ScanState::ready);
    other.beginChanges();
    other.pathCreated(library.write("New.z2o", presetText("")), kFile);
    other.pathRemoved(library.folder / "A.z2o", kFile);
    other.pathRemoved(library.folder / "Sub", kFolder);
    other.endChanges(false);
    // Not even the pending flag is set, so this instance will not start a rebuild or rescan later
    // on account of these events.
    EXPECT_THAT(other.fsEventFlags, testing::Each(0));
    EXPECT_THAT(presets(), ElementsAre("/Local/A", "/Local/Sub/B"));
}

TEST_F(LiveDatabase, FileEventsUpdateTheRowsAndAreToldOncePerBatch)
{
    const std::int64_t aId = idOf("A");
    ASSERT_TRUE(impl().setPresetTagInRange(aId, 2)); // a favourite mark
    const std::int64_t counterBefore = count("SELECT dbcc FROM main.globals;");

    impl().beginChanges();
    // Created: a new preset is added; a known one, a text file and kind 2 change nothing.
    impl().pathCreated(library.write("New.z2o", presetText("")), kFile);
    impl().pathCreated(library.folder / "Sub" / "B.z2o", kFile);
    impl().pathCreated(library.write("readme.txt", "text"), kFile);
    impl().pathCreated(library.write("Odd.z2o", presetText("")), 2);
    // Modified: read again under its id with its mark; its tags come from the file.
    library.write("A.z2o", presetText("Character:\n'\nDark\n'\n"));
    // The new text has no Categories part. Afterwards Kick must be gone and Dark present, while
    // the id and the mark, which do not come from the file, stay.
    impl().pathModified(library.folder / "A.z2o", kFile);
    // Renamed and moved.
    impl().pathRenamed(library.folder / "Sub" / "B.z2o", library.folder / "Sub" / "B2.z2o", kFile);
    impl().pathMoved(library.folder / "New.z2o", library.folder / "Sub" / "New.z2o", kFile);
    // Removed but never known: still a change to tell.
    impl().pathRemoved(library.folder / "Gone.z2o", kFile);
    EXPECT_THAT(log, IsEmpty());
    impl().endChanges(false);

    // However many events the batch held, each delegate hears one content call and then one list
    // call. There is no folders call, because no folder event was among them.
    EXPECT_THAT(log, ElementsAre("A content", "B content", "A list", "B list"));
    EXPECT_THAT(presets(), ElementsAre("/Local/A", "/Local/Sub/B2", "/Local/Sub/New"));
    EXPECT_EQ(idOf("A"), aId);
    // Marks have lower tag ids than the tags read from files, so the favourite comes first in this
    // order.
    EXPECT_THAT(rows(impl().connection, "SELECT t.name FROM main.tagMap m JOIN tagsDB.tags t ON t.tagID = m.tagID "
                                        "WHERE m.presetID=" + std::to_string(aId) + " ORDER BY m.tagID;"),
                ElementsAre("Favourite 2", "Dark"));
    EXPECT_GT(count("SELECT dbcc FROM main.globals;"), counterBefore);
}

TEST_F(LiveDatabase, AModifiedFileThatNoLongerReadsKeepsItsRowAndMarks)
{
    const std::int64_t aId = idOf("A");
    ASSERT_TRUE(impl().setPresetTagInRange(aId, 0));
    // The whole snapshot is compared after both failed reads, so a row that was deleted and added
    // again under a new id would be noticed too.
    const AM_PresetTest::LibrarySnapshot before = AM_PresetTest::snapshot(impl().connection);
    library.write("A.z2o", presetText("Favourites: 2\n")); // refused by the parse delegate
    impl().pathModified(library.folder / "A.z2o", kFile);
    library.write("A.z2o", ""); // half written
    impl().pathModified(library.folder / "A.z2o", kFile);
    EXPECT_EQ(AM_PresetTest::snapshot(impl().connection), before);
}

TEST_F(LiveDatabase, FolderEventsMoveAndRemoveRowsAndRebuildTheFolderCache)
{
    // Here the disk must really change: the rows are moved by the reported paths, but the rebuild
    // of the folder cache walks the folders themselves.
    fs::rename(library.folder / "Sub", library.folder / "Renamed");
    impl().beginChanges();
    impl().pathRenamed(library.folder / "Sub", library.folder / "Renamed", kFolder);
    impl().endChanges(false);
    EXPECT_THAT(presets(), ElementsAre("/Local/A", "/Local/Renamed/B"));
    // A rename tells the folders change alone; the removal further down also takes preset rows
    // away and so adds the list call.
    EXPECT_THAT(log, ElementsAre("A folders", "B folders"));
    EXPECT_THAT(rows(impl().connection, "SELECT dbPath FROM main.dirCache ORDER BY rowid;"),
                ElementsAre("/", "/Local", "/Local/Renamed"));

    log.clear();
    fs::remove_all(library.folder / "Renamed");
    impl().beginChanges();
    impl().pathRemoved(library.folder / "Renamed", kFolder);
    impl().pathRemoved("/elsewhere/Folder", kFolder); // outside every search path: refused
    impl().endChanges(false);
    EXPECT_THAT(presets(), ElementsAre("/Local/A"));
    EXPECT_THAT(log, ElementsAre("A folders", "B folders", "A list", "B list"));
}

TEST_F(LiveDatabase, ANewFolderAddsItsPresetsByAnAddNewRescanUnlessTheBatchIsInconclusive)
{
    library.write("New/N.z2o", presetText(""));
    impl().beginChanges();
    impl().pathCreated(library.folder / "New", kFolder);
    // An inconclusive batch tells nobody and starts no scan thread, so N.z2o is still without a
    // row although its folder is already in the cache.
    impl().endChanges(true); // only the folder cache is rebuilt
    EXPECT_THAT(log, IsEmpty());
    EXPECT_FALSE(impl().scanThread.joinable());
    // Sorted by path, so the order in which the walk meets New and Sub does not matter.
    EXPECT_THAT(rows(impl().connection, "SELECT dbPath FROM main.dirCache ORDER BY dbPath;"),
                ElementsAre("/", "/Local", "/Local/New", "/Local/Sub"));

    // Compared again at the end: a rescan that adds new presets must leave the rows already there
    // under their ids.
    const std::int64_t bId = idOf("B");
    impl().beginChanges();
    // The same event is sent again, because the first batch left the preset inside the folder
    // unread.
    impl().pathCreated(library.folder / "New", kFolder);
    impl().endChanges(false);
    Library::waitForScan(*database);
    impl().onTimerTick();
    EXPECT_THAT(log, ElementsAre("A folders", "B folders", "A state 2", "B state 2", "A state 6", "B state 6"));
    EXPECT_THAT(presets(), ElementsAre("/Local/A", "/Local/New/N", "/Local/Sub/B"));
    EXPECT_EQ(idOf("B"), bId);
}

} // namespace
