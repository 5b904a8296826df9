// Delegates of the preset database: the state told at registration and at
// every change, the broadcast order and its rules, the closing walk, the
// timer registrations per view manager, delegates that leave or throw in a
// broadcast, and the stop of a running scan when the last delegate goes.

#include "AM_PresetLibraryFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using AM_Presets::Database;
using AM_Presets::DatabaseUpdatesDelegate;
using AM_Presets::ScanState;
using AM_PresetTest::CallRecorder;
using AM_PresetTest::FakeTimerList;
using testing::ElementsAre;
using testing::IsEmpty;

class DatabaseDelegates : public testing::Test {
protected:
    Database database{":memory:"};
    Database::Impl& impl = implOf(database);
    std::vector<std::string> log;
    CallRecorder a{"A", log};
    CallRecorder b{"B", log};
    CallRecorder c{"C", log};
};

TEST_F(DatabaseDelegates, ANewDelegateHearsTheAnnouncedStateAloneThenEveryChangeOnce)
{
    impl.addDelegate(&a, nullptr); // before any announcement: 5
    impl.announceState(ScanState::ready);
    impl.announceState(ScanState::ready); // the same state again: nothing
    impl.addDelegate(&b, nullptr);
    impl.announceState(ScanState::scanning);
    EXPECT_THAT(log, ElementsAre("A state 5", "A state 6", "B state 6", "A state 2", "B state 2"));
    EXPECT_FALSE(impl.notifying);
}

TEST_F(DatabaseDelegates, BroadcastsGoInRegistrationOrderToTheRemainingDelegates)
{
    impl.addDelegate(&a, nullptr);
    impl.addDelegate(&b, nullptr);
    log.clear();
    impl.broadcastContentChanged();
    impl.removeDelegate(&a);
    impl.removeDelegate(&c); // never registered: ignored
    impl.broadcastListChanged();
    EXPECT_THAT(log, ElementsAre("A content", "B content", "B list"));
}

TEST_F(DatabaseDelegates, ContentAndListBroadcastsAreDroppedWhileTheStateIsTold)
{
    impl.addDelegate(&a, nullptr);
    impl.addDelegate(&b, nullptr);
    // A reacts to the state by asking for broadcasts of its own.
    a.onState = [&] {
        impl.broadcastContentChanged();
        impl.broadcastFrom(a, [&](DatabaseUpdatesDelegate& delegate) {
            delegate.handlePresetFoldersChanged(&database, true);
        });
    };
    log.clear();
    impl.announceState(ScanState::ready);
    // Rule of the requester: only A hears its own change during the state broadcast.
    EXPECT_THAT(log, ElementsAre("A state 6", "A folders", "B state 6"));
    log.clear();
    impl.broadcastFrom(a, [&](DatabaseUpdatesDelegate& delegate) { delegate.handlePresetFoldersChanged(&database, true); });
    EXPECT_THAT(log, ElementsAre("A folders", "B folders"));
}

TEST_F(DatabaseDelegates, ClosingReachesEveryDelegateWhileEachLeaves)
{
    for (CallRecorder* recorder : {&a, &b, &c}) {
        recorder->leaveOnClosing = &impl;
        impl.addDelegate(recorder, nullptr);
    }
    log.clear();
    impl.notifyDelegatesClosing();
    EXPECT_THAT(log, ElementsAre("A closing", "B closing", "C closing"));
    EXPECT_EQ(impl.delegateCount(), 0u);
    EXPECT_THAT(impl.delegates, IsEmpty());
}

TEST_F(DatabaseDelegates, ADelegateThatLeavesOrRemovesAnotherDuringABroadcastKeepsTheWalkIntact)
{
    impl.addDelegate(&a, nullptr);
    impl.addDelegate(&b, nullptr);
    impl.addDelegate(&c, nullptr);
    // A leaves and takes B with it; C registers again (told its state, not this broadcast).
    a.onState = [&] {
        impl.removeDelegate(&a);
        impl.removeDelegate(&b);
        impl.addDelegate(&c, nullptr);
    };
    log.clear();
    impl.announceState(ScanState::ready);
    EXPECT_THAT(log, ElementsAre("A state 6", "C state 6", "C state 6"));
    EXPECT_EQ(impl.delegates.size(), 2u); // compacted after the walk
    log.clear();
    impl.broadcastContentChanged();
    EXPECT_THAT(log, ElementsAre("C content", "C content"));
}

TEST_F(DatabaseDelegates, ADelegateThatThrowsLeavesNoBroadcastBlocked)
{
    impl.addDelegate(&a, nullptr);
    impl.addDelegate(&b, nullptr);
    a.onState = [] { throw std::runtime_error("view failed"); };
    log.clear();
    EXPECT_THROW(impl.announceState(ScanState::ready), std::runtime_error);
    // The guard cleared `notifying`: later broadcasts still go out.
    EXPECT_FALSE(impl.notifying);
    impl.broadcastContentChanged();
    EXPECT_THAT(log, ElementsAre("A state 6", "A content", "B content"));
}

TEST_F(DatabaseDelegates, TimerRegistrationsAreCountedPerViewManager)
{
    FakeTimerList editor;
    FakeTimerList other;
    impl.addDelegate(&a, &editor);
    impl.addDelegate(&b, &editor);
    impl.addDelegate(&c, &other);
    ASSERT_THAT(editor.clients, ElementsAre(&impl));
    ASSERT_THAT(other.clients, ElementsAre(&impl));

    // One of the editor's two lists goes: the other one still ticks.
    impl.removeDelegate(&a);
    EXPECT_THAT(editor.clients, ElementsAre(&impl));
    log.clear();
    impl.state = ScanState::ready;
    impl.connection.exec("CREATE TABLE main.globals(scan INT); INSERT INTO main.globals VALUES(0);");
    editor.tick();
    EXPECT_THAT(log, ElementsAre("B state 6", "C state 6"));

    impl.removeDelegate(&b);
    EXPECT_THAT(editor.clients, IsEmpty());
    EXPECT_THAT(other.clients, ElementsAre(&impl));
    EXPECT_TRUE(impl.ticksFromTimerList());
    impl.removeDelegate(&c);
    EXPECT_THAT(other.clients, IsEmpty());
    EXPECT_FALSE(impl.ticksFromTimerList()); // the preset manager ticks now
}

TEST(DatabaseDelegatesDestruction, LeavesNoTimerClientBehind)
{
    FakeTimerList editor;
    std::vector<std::string> log;
    CallRecorder a{"A", log};
    {
        Database database(":memory:");
        implOf(database).addDelegate(&a, &editor);
        ASSERT_EQ(editor.clients.size(), 1u);
    }
    EXPECT_THAT(editor.clients, IsEmpty());
}

TEST(DatabaseDelegatesScan, TheLastDelegateLeavingStopsARunningScan)
{
    AM_PresetTest::Library library;
    library.write("A.z2o", AM_PresetTest::presetText(""));
    auto database = library.open();
    Database::Impl& impl = implOf(*database);
    std::vector<std::string> log;
    CallRecorder a{"A", log};
    CallRecorder b{"B", log};
    impl.addDelegate(&a, nullptr);
    impl.addDelegate(&b, nullptr);
    auto gate = std::make_shared<AM_PresetTest::GateClock>();
    impl.setScanClock(gate);
    ASSERT_TRUE(impl.scan(library.tagDescription, library.nksMapping, false, false, true));
    gate->waitUntilReached();

    impl.removeDelegate(&a);
    EXPECT_TRUE(impl.scanning); // one view remains: the scan goes on
    impl.removeDelegate(&b);
    // Returned only after the scan thread ended; it wrote nothing.
    EXPECT_FALSE(impl.scanning);
    EXPECT_FALSE(impl.scanThread.joinable());
    EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::stopped);
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), 0);
}

} // namespace
