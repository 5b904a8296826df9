// The import of an installation's preset files into a scanned library (the
// real schema, a file in WAL mode): replaced presets keep their ids and
// marks while their tags follow the file, new ones are added, the whole job
// is one commit, a failure part-way leaves every row as it was, and the main
// thread's queries are not held up while the worker imports.

#include "presets/AM_PresetLibraryImport.h"

#include "AM_PresetLibraryFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

using AM_Presets::Database;
using AM_PresetTest::Library;
using AM_PresetTest::presetText;
using AM_PresetTest::rows;
using AM_SqliteTesting::Operation;
using testing::ElementsAre;

namespace {

namespace fs = boost::filesystem;

constexpr char kDark[] = "Character:\n'\nDark\n'\n";
constexpr char kBright[] = "Character:\n'\nBright\n'\n";

// Counts commits and fails the n-th step of a preset insert (0: none).
struct Faults {
    std::atomic<int> commits{0};
    std::atomic<int> inserts{0};
    int failInsert = 0;

    static int hook(Operation operation, const char* sql, void* context)
    {
        auto* self = static_cast<Faults*>(context);
        if (operation == Operation::exec && std::strncmp(sql, "COMMIT", 6) == 0)
            ++self->commits;
        if (operation == Operation::step && std::strncmp(sql, "INSERT INTO main.presets", 24) == 0 &&
            ++self->inserts == self->failInsert)
            return 13; // SQLITE_FULL
        return 0;
    }
};

struct HookGuard {
    explicit HookGuard(Faults& faults) { AM_SqliteTesting::setFaultHook(&Faults::hook, &faults); }
    ~HookGuard() { AM_SqliteTesting::setFaultHook(nullptr, nullptr); }
};

class LibraryImport : public testing::Test {
protected:
    void SetUp() override
    {
        library.write("Kit/Kick.z2o", presetText(kDark));
        library.write("Kit/Snare.z2o", presetText(kDark));
        database = std::shared_ptr<Database>(library.open(library.databaseFile, {{"/Local", library.folder}}));
        ASSERT_TRUE(Library::scanAndWait(*database, library));
        kick = idOf("Kick");
        // A favourite mark (tag id 1) on the preset the install replaces.
        impl().connection.exec("INSERT INTO main.tagMap VALUES(" + std::to_string(kick) + ", 1);");
    }
    Database::Impl& impl() { return implOf(*database); }
    const AM_Sqlite::Database& db() { return impl().connection; }
    std::int64_t idOf(const std::string& name)
    {
        return db().queryInt64(("SELECT presetID FROM main.presets WHERE name='" + name + "';").c_str());
    }
    std::vector<std::string> tagsOf(std::int64_t id)
    {
        return rows(db(), "SELECT tagID FROM main.tagMap WHERE presetID=" + std::to_string(id) + " ORDER BY tagID;");
    }
    std::vector<std::string> presets() { return rows(db(), "SELECT presetID || ' ' || name FROM main.presets ORDER BY 1;"); }

    // The job's files: Kick written over with new tags, Hat new.
    void writeJobFiles()
    {
        replaced = {library.write("Kit/Kick.z2o", presetText(kBright), 1700000100)};
        added = {library.write("Kit/Hat.z2o", presetText(kBright)), library.write("Kit/Ride.z2o", presetText(""))};
    }

    AM_Presets::LibraryImportOutcome run(std::vector<float>* reports = nullptr)
    {
        return AM_Presets::importInstalledPresets(AM_Presets::prepareLibraryImport(database), replaced, added,
                                                  [reports](float percent) {
                                                      if (reports)
                                                          reports->push_back(percent);
                                                  });
    }

    Library library;
    std::shared_ptr<Database> database;
    std::int64_t kick = 0;
    std::vector<fs::path> replaced;
    std::vector<fs::path> added;
};

} // namespace

TEST_F(LibraryImport, ReplacedPresetsKeepIdAndMarksNewOnesAreAddedInOneCommit)
{
    const std::string dark = std::to_string(AM_PresetTest::tagId(db(), "Dark"));
    const std::string bright = std::to_string(AM_PresetTest::tagId(db(), "Bright"));
    ASSERT_THAT(tagsOf(kick), ElementsAre("1", dark));
    const std::int64_t counter = db().queryInt64("SELECT dbcc FROM main.globals;");
    writeJobFiles();

    Faults faults;
    std::vector<float> reports;
    AM_Presets::LibraryImportOutcome outcome;
    {
        HookGuard guard(faults);
        outcome = run(&reports);
    }
    EXPECT_TRUE(outcome.committed) << outcome.error;
    EXPECT_EQ(outcome.imported, 3);
    EXPECT_EQ(faults.commits.load(), 1) << "one transaction per job";
    EXPECT_EQ(idOf("Kick"), kick);
    EXPECT_THAT(tagsOf(kick), ElementsAre("1", bright)) << "the mark stays, the tags follow the file";
    EXPECT_EQ(db().queryInt64(("SELECT last FROM main.presets WHERE presetID=" + std::to_string(kick)).c_str()),
              1700000100);
    EXPECT_THAT(tagsOf(idOf("Hat")), ElementsAre(bright));
    EXPECT_GT(idOf("Ride"), 0);
    EXPECT_EQ(db().queryInt64("SELECT dbcc FROM main.globals;"), counter + 1);
    EXPECT_THAT(reports, ElementsAre(0.0f, 50.0f, 100.0f));
}

TEST_F(LibraryImport, AFailurePartWayLeavesEveryRowAsItWas)
{
    const std::vector<std::string> before = presets();
    const std::vector<std::string> kickTags = tagsOf(kick);
    writeJobFiles();
    Faults faults;
    faults.failInsert = 2; // Kick went in again, Hat fails
    AM_Presets::LibraryImportOutcome outcome;
    {
        HookGuard guard(faults);
        outcome = run();
    }
    EXPECT_FALSE(outcome.committed);
    EXPECT_THAT(outcome.error, testing::HasSubstr("the preset library was not updated"));
    EXPECT_EQ(faults.commits.load(), 0);
    EXPECT_EQ(presets(), before);
    EXPECT_EQ(tagsOf(kick), kickTags);
    EXPECT_TRUE(db().inAutocommit());
}

TEST_F(LibraryImport, NothingToImportOpensNoTransactionAndOnePresetReportsAHundred)
{
    Faults faults;
    {
        HookGuard guard(faults);
        EXPECT_TRUE(run().committed);
    }
    EXPECT_EQ(faults.commits.load(), 0);
    added = {library.write("Kit/Tom.z2o", presetText(""))};
    std::vector<float> reports;
    EXPECT_TRUE(run(&reports).committed);
    EXPECT_THAT(reports, ElementsAre(100.0f));
}

// The worker stops half-way through 2,000 presets until the main thread has
// read the library: a query that waited for the import would never return.
TEST_F(LibraryImport, MainThreadQueriesGoOnWhileTheWorkerImports)
{
    for (int index = 0; index < 2000; ++index)
        added.push_back(library.write("Big/P" + std::to_string(index) + ".z2o", presetText(kDark)));
    std::mutex mutex;
    std::condition_variable changed;
    bool halfway = false;
    bool queried = false;
    const AM_Presets::LibraryImportSetup setup = AM_Presets::prepareLibraryImport(database);
    std::future<AM_Presets::LibraryImportOutcome> worker = std::async(std::launch::async, [&] {
        return AM_Presets::importInstalledPresets(setup, {}, added, [&](float percent) {
            if (percent < 50.0f || halfway)
                return;
            std::unique_lock<std::mutex> lock(mutex);
            halfway = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(20), [&] { return queried; });
        });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return halfway; }));
    }
    // The import holds its transaction open until these reads have returned:
    // a read that waited for the writer would wait for nothing.
    EXPECT_EQ(db().queryInt64("SELECT COUNT(*) FROM main.presets;"), 2) << "the old rows until the commit";
    EXPECT_EQ(impl().getPresetIDForPath(library.folder / "Kit/Kick.z2o"), kick);
    {
        std::lock_guard<std::mutex> lock(mutex);
        queried = true;
    }
    changed.notify_all();
    const AM_Presets::LibraryImportOutcome outcome = worker.get();
    EXPECT_TRUE(outcome.committed) << outcome.error;
    EXPECT_EQ(db().queryInt64("SELECT COUNT(*) FROM main.presets;"), 2002);
}

// The installing state: this process holds the scan lock, so the column
// shows 2 while the job runs; the end writes 0, announces ready and rescans
// (the rescan ends ready again).
TEST_F(LibraryImport, TheInstallingStateComesAndGoesAndEndsInARescan)
{
    std::vector<std::string> log;
    AM_PresetTest::CallRecorder recorder("A", log);
    impl().addDelegate(&recorder, nullptr);
    log.clear();
    AM_Presets::beginInstallation(*database);
    EXPECT_EQ(impl().state.load(), AM_Presets::ScanState::scanning);
    EXPECT_EQ(impl().getScanState(), 2);
    AM_Presets::finishInstallation(*database);
    Library::waitForScan(*database);
    impl().onTimerTick();
    EXPECT_EQ(impl().getScanState(), 0);
    EXPECT_EQ(impl().state.load(), AM_Presets::ScanState::ready);
    ASSERT_GE(log.size(), 5u);
    EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 5),
                ElementsAre("A state 2", "A state 6", "A content", "A list", "A folders"));
    impl().removeDelegate(&recorder);
}

// An installation that never finished (the process died) leaves scan column
// 2 in the file: the next start takes it as a scan that is due and ends
// ready, never as a library blocked for good.
TEST_F(LibraryImport, AnUnfinishedInstallationIsRescannedAtTheNextStart)
{
    AM_Presets::beginInstallation(*database);
    ASSERT_EQ(impl().getScanState(), 2);
    database.reset();
    std::unique_ptr<Database> reopened = library.open(library.databaseFile, {{"/Local", library.folder}});
    ASSERT_TRUE(Library::scanAndWait(*reopened, library));
    implOf(*reopened).onTimerTick();
    EXPECT_EQ(implOf(*reopened).getScanState(), 0);
    EXPECT_EQ(implOf(*reopened).state.load(), AM_Presets::ScanState::ready);
}
