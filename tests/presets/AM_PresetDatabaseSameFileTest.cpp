// Two databases on one file in one process, as two plug-in instances in one
// host (or two copies of the module): the first takes the lock and scans,
// the second waits for that scan. A preset list registers with the database
// without a timer list, so nothing may tick the second one: it must still
// become ready once the other's scan has ended, and a tick must agree.

#include "AM_PresetLibraryFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using AM_Presets::Database;
using AM_Presets::ScanState;
using AM_PresetTest::Library;
using AM_PresetTest::presetText;

// Waits (ticking `database` when asked) until it is ready; false after 10 s.
bool readyWithin10s(Database& database, bool tick)
{
    Database::Impl& impl = implOf(database);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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

    EXPECT_TRUE(readyWithin10s(*second, param.tickSecond));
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

} // namespace
