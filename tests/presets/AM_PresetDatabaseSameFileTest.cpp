// Two databases on one file in one process, as two plug-in instances in one
// host (or two copies of the module): the first takes the lock and scans,
// the second waits for that scan. A preset list registers with the database
// without a timer list, so nothing may tick the second one: it must still
// become ready once the other's scan has ended, and a tick must agree.

#include "AM_PresetLibraryFixture.h"
#include "presets/AM_PresetLibraryImport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace {

using AM_Presets::Database;
using AM_Presets::ScanState;
using AM_PresetTest::Library;
using AM_PresetTest::presetText;

// Waits (ticking `database` when asked) until it is ready; false after 20 s.
bool readyWithin20s(Database& database, bool tick)
{
    Database::Impl& impl = implOf(database);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        if (tick)
            impl.onTimerTick();
        if (impl.state == ScanState::ready)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The second database is opened after the first one's scan, or during its
// first build; it is ticked or left alone.
struct SameFileCase {
    bool duringFirstBuild;
    bool tickSecond;
};

class PresetDatabaseSameFile : public testing::TestWithParam<SameFileCase> {};

TEST_P(PresetDatabaseSameFile, TheSecondDatabaseBecomesReadyOnceTheFirstOnesScanHasEnded)
{
    const SameFileCase param = GetParam();
    Library library;
    for (int i = 0; i < 20; ++i)
        library.write("Preset " + std::to_string(i) + ".z2o", presetText(""));
    auto first = library.open();
    ASSERT_TRUE(implOf(*first).scan(library.tagDescription, library.nksMapping, false, false, false));
    if (!param.duringFirstBuild)
        Library::waitForScan(*first);

    auto second = library.open();
    Database::Impl& impl = implOf(*second);
    EXPECT_FALSE(impl.scan(library.tagDescription, library.nksMapping, false, false, false));
    EXPECT_FALSE(impl.holdsScanLock());
    EXPECT_FALSE(impl.scanThread.joinable());

    EXPECT_TRUE(readyWithin20s(*second, param.tickSecond));
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), 20);
    // The first one's thread ends after it committed the scan column.
    Library::waitForScan(*first);
    EXPECT_EQ(implOf(*first).state, ScanState::ready);
    // Still only the first one scans.
    EXPECT_FALSE(impl.holdsScanLock());
    EXPECT_FALSE(impl.rescan(false, false, Database::ScanType::full));
}

INSTANTIATE_TEST_SUITE_P(, PresetDatabaseSameFile,
                         testing::Values(SameFileCase{false, false}, SameFileCase{true, false},
                                         SameFileCase{false, true}, SameFileCase{true, true}),
                         [](const testing::TestParamInfo<SameFileCase>& info) {
                             return std::string(info.param.duringFirstBuild ? "DuringTheFirstBuild" : "AfterTheScan") +
                                    (info.param.tickSecond ? "Ticked" : "NotTicked");
                         });

// A write transaction on the database file, held by a connection of the
// test (as another process's start writing the schema of a new library).
class HeldWrite {
public:
    explicit HeldWrite(const std::string& file) : holder_(file)
    {
        holder_.exec("BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS main.heldByTheTest(x);");
    }
    ~HeldWrite() { release(); }
    void release()
    {
        if (holder_.inAutocommit())
            return;
        holder_.exec("COMMIT;");
    }

private:
    AM_Sqlite::Database holder_;
};

// A second database's start meets the file busy and is left pending; once
// the file is free it gets through by itself, ticked or not. It then scans
// the new library, and the first database, started after it, follows that
// scan, untouched by any tick as well.
class PresetDatabaseBusyStart : public testing::TestWithParam<bool> {};

TEST_P(PresetDatabaseBusyStart, AStartThatMetTheFileBusyIsTriedAgainOnceTheFileIsFree)
{
    const bool tick = GetParam();
    Library library;
    for (int i = 0; i < 20; ++i)
        library.write("Preset " + std::to_string(i) + ".z2o", presetText(""));
    auto first = library.open();
    std::optional<HeldWrite> held(std::in_place, library.databaseFile);

    auto second = library.open();
    Database::Impl& impl = implOf(*second);
    EXPECT_FALSE(impl.scan(library.tagDescription, library.nksMapping, false, false, false));
    EXPECT_EQ(impl.state, ScanState::rebuilding);
    held.reset();

    ASSERT_TRUE(readyWithin20s(*second, tick));
    Library::waitForScan(*second); // the scan thread sets the result after the state
    EXPECT_TRUE(impl.holdsScanLock());
    EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::completed);
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), 20);

    Database::Impl& firstImpl = implOf(*first);
    EXPECT_FALSE(firstImpl.scan(library.tagDescription, library.nksMapping, false, false, false));
    EXPECT_TRUE(readyWithin20s(*first, false));
    EXPECT_FALSE(firstImpl.holdsScanLock());
}

INSTANTIATE_TEST_SUITE_P(, PresetDatabaseBusyStart, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Ticked" : "NotTicked");
                         });

TEST(PresetDatabasePendingStart, ADatabaseDestroyedWhileItsStartIsPendingStopsTrying)
{
    Library library;
    library.write("Kick.z2o", presetText(""));
    HeldWrite held(library.databaseFile);
    auto database = library.open();
    EXPECT_FALSE(implOf(*database).scan(library.tagDescription, library.nksMapping, false, false, false));
    EXPECT_EQ(implOf(*database).state, ScanState::rebuilding);
    // Gone while the file is still held: the retry ends with it, at once.
    database.reset();
}

// A library a view watches, whose start met the file held by the test and
// is left pending.
struct PendingStartWithAView {
    PendingStartWithAView()
    {
        library.write("Kick.z2o", presetText(""));
        database = library.open();
        impl().addDelegate(&view, nullptr);
        held.emplace(library.databaseFile);
        EXPECT_FALSE(impl().scan(library.tagDescription, library.nksMapping, false, false, false));
        EXPECT_EQ(impl().state, ScanState::rebuilding);
    }
    ~PendingStartWithAView() { impl().removeDelegate(&view); }
    Database::Impl& impl() { return implOf(*database); }

    Library library;
    std::unique_ptr<Database> database;
    AM_PresetTest::StateRecorder view;
    std::optional<HeldWrite> held;
};

TEST(PresetDatabasePendingStart, APendingStartGoesOnOnceTheLastViewHasLeft)
{
    PendingStartWithAView pending;
    // The last view leaving stops the scans, not the start.
    pending.impl().removeDelegate(&pending.view);
    pending.held.reset();
    EXPECT_TRUE(readyWithin20s(*pending.database, false));
}

// A sound set installed while the start waits for a busy file: the
// installation takes the start from its retry and leaves it pending (no
// view is told the library is ready while nothing is started); once the
// file is free the start gets through by itself and lists the installed
// presets with the rest.
TEST(PresetDatabasePendingStart, AnInstallationLeavesAPendingStartToGoOnByItself)
{
    PendingStartWithAView pending;
    Database::Impl& impl = pending.impl();
    pending.view.states.clear();

    AM_Presets::beginInstallation(*pending.database);
    pending.library.write("Snare.z2o", presetText(""));
    AM_Presets::finishInstallation(*pending.database);
    EXPECT_EQ(impl.state, ScanState::rebuilding);
    EXPECT_THAT(pending.view.states, testing::Each(testing::Ne(ScanState::ready)));

    pending.held.reset();
    EXPECT_TRUE(readyWithin20s(*pending.database, false));
    Library::waitForScan(*pending.database);
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), 2);
}

} // namespace
