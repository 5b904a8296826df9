// Two processes on one preset database: the lock decides who scans, the
// other follows the scan column, a scanner killed mid-write leaves the
// previous library for the next process to rescan, and neither a start at
// the same moment nor one during another's long write phase fails.

#include "AM_PresetLibraryFixture.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

namespace {

namespace fs = boost::filesystem;
using AM_Presets::Database;
using AM_Presets::ScanState;
using AM_PresetTest::Library;
using AM_PresetTest::presetText;

void writeByte(int descriptor, char byte)
{
    while (::write(descriptor, &byte, 1) == -1 && errno == EINTR) {
    }
}

char readByte(int descriptor)
{
    char byte = 0;
    ssize_t result;
    while ((result = ::read(descriptor, &byte, 1)) == -1 && errno == EINTR) {
    }
    return result == 1 ? byte : '\0';
}

// A pair of pipes between the test and one child process.
struct Channel {
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    Channel()
    {
        EXPECT_EQ(::pipe(toChild), 0);
        EXPECT_EQ(::pipe(fromChild), 0);
    }
    ~Channel()
    {
        for (int descriptor : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            ::close(descriptor);
    }
};

// Runs `body` in a child process whose exit code is its result.
pid_t runChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    return pid;
}

int exitCodeOf(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The child's hold-off: tells the test it is there and waits for its word.
class PipeGateClock : public AM_Presets::ScanClock {
public:
    PipeGateClock(int toTest, int fromTest) : toTest_(toTest), fromTest_(fromTest) {}
    bool sleepUnlessStopped(std::chrono::seconds, const AM_Presets::StopSignal&) const override
    {
        writeByte(toTest_, 'H');
        readByte(fromTest_);
        return false;
    }

private:
    int toTest_;
    int fromTest_;
};

TEST(PresetDatabaseProcesses, OneProcessScansTheOtherFollowsTheScanColumn)
{
    Library library;
    for (int i = 0; i < 20; ++i)
        library.write("Preset " + std::to_string(i) + ".z2o", presetText(""));
    Channel channel;

    const pid_t scanner = runChild([&] {
        auto database = library.open();
        Database::Impl& impl = implOf(*database);
        impl.setScanClock(std::make_shared<PipeGateClock>(channel.fromChild[1], channel.toChild[0]));
        if (!impl.scan(library.tagDescription, library.nksMapping, false, false, true))
            return 10;
        Library::waitForScan(*database);
        if (impl.lastScanResult != AM_Presets::ScanResult::completed)
            return 11;
        writeByte(channel.fromChild[1], 'D');
        readByte(channel.toChild[0]);
        return 0;
    });
    ASSERT_GT(scanner, 0);
    ASSERT_EQ(readByte(channel.fromChild[0]), 'H'); // the first build waits in its hold-off

    auto database = library.open();
    Database::Impl& impl = implOf(*database);
    EXPECT_FALSE(impl.scan(library.tagDescription, library.nksMapping, false, false, false));
    EXPECT_FALSE(impl.scanThread.joinable());
    EXPECT_EQ(impl.state, ScanState::rebuilding); // scan column 1: a first build elsewhere
    EXPECT_EQ(impl.pollScanState(), ScanState::scanningElsewhere);
    EXPECT_FALSE(impl.rescan(false, false, Database::ScanType::full));
    EXPECT_FALSE(impl.holdsScanLock());

    writeByte(channel.toChild[1], 'G');
    ASSERT_EQ(readByte(channel.fromChild[0]), 'D');
    EXPECT_EQ(impl.pollScanState(), ScanState::ready);
    EXPECT_FALSE(impl.holdsScanLock());
    EXPECT_EQ(impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;"), 20);

    writeByte(channel.toChild[1], 'X');
    EXPECT_EQ(exitCodeOf(scanner), 0);
    // The scanner is gone: its lock is free and this process holds it now.
    EXPECT_EQ(impl.pollScanState(), ScanState::ready);
    EXPECT_TRUE(impl.holdsScanLock());
}

struct HaltInWrite {
    int toTest;
    std::thread::id mainThread;
};

// Reports the first tag mapping insert of the scan thread and halts there.
int haltInTagMappings(AM_SqliteTesting::Operation operation, const char* sql, void* context)
{
    const auto* halt = static_cast<const HaltInWrite*>(context);
    if (operation == AM_SqliteTesting::Operation::step && std::this_thread::get_id() != halt->mainThread &&
        std::string_view(sql).starts_with("INSERT INTO main.tagMap")) {
        writeByte(halt->toTest, 'W');
        for (;;)
            ::pause();
    }
    return 0;
}

TEST(PresetDatabaseProcesses, AScannerKilledMidWriteLeavesThePreviousLibraryForTheNextProcess)
{
    Library library;
    library.write("A.z2o", presetText("Features:\n'\nMono\n'\n"));
    library.write("B.z2o", presetText(""));
    library.write("C.z2o", presetText(""));
    AM_PresetTest::LibrarySnapshot before;
    {
        auto database = library.open();
        ASSERT_TRUE(Library::scanAndWait(*database, library));
        implOf(*database).connection.exec("INSERT INTO main.tagMap SELECT presetID, 1 FROM main.presets "
                                         "WHERE name='A'; INSERT INTO main.tagMap SELECT presetID, 0 FROM "
                                         "main.presets WHERE name='B';");
        before = AM_PresetTest::snapshot(implOf(*database).connection);
    }
    library.write("A.z2o", presetText("Features:\n'\nArp\n'\n"), 1700000100);
    library.write("D.z2o", presetText(""));
    fs::remove(library.folder / "C.z2o");

    Channel channel;
    const pid_t scanner = runChild([&] {
        HaltInWrite halt{channel.fromChild[1], std::this_thread::get_id()};
        AM_SqliteTesting::setFaultHook(&haltInTagMappings, &halt);
        auto database = library.open();
        implOf(*database).scan(library.tagDescription, library.nksMapping, false, true, false);
        Library::waitForScan(*database);
        return 20; // not reached: the scan halts inside its write phase
    });
    ASSERT_GT(scanner, 0);
    ASSERT_EQ(readByte(channel.fromChild[0]), 'W');
    ::kill(scanner, SIGKILL);
    EXPECT_EQ(exitCodeOf(scanner), -SIGKILL);

    {
        const AM_Sqlite::Database raw(library.databaseFile);
        AM_Sqlite::Statement check(raw, "PRAGMA integrity_check;");
        ASSERT_EQ(check.step(), SQLITE_ROW);
        EXPECT_EQ(check.columnText(0), "ok");
        // The library and the marks; the killed start reset the change counter.
        AM_PresetTest::LibrarySnapshot after = AM_PresetTest::snapshot(raw);
        after.globals = before.globals;
        EXPECT_EQ(after, before);
        EXPECT_EQ(raw.queryInt64("SELECT scan FROM main.globals;"), 2);
    }

    // The next process finds the lock free and the scan unfinished: it scans.
    auto database = library.open();
    Database::Impl& impl = implOf(*database);
    EXPECT_TRUE(impl.scan(library.tagDescription, library.nksMapping, false, false, false));
    EXPECT_TRUE(impl.scanThread.joinable());
    Library::waitForScan(*database);
    EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::completed);
    EXPECT_EQ(impl.getScanState(), 0);
    EXPECT_THAT(AM_PresetTest::rows(impl.connection,
                                    "SELECT p.name, m.tagID FROM main.presets p LEFT JOIN main.tagMap m "
                                    "ON m.presetID = p.presetID ORDER BY p.name, m.tagID;"),
                testing::ElementsAre("A|1", "A|" + std::to_string(AM_PresetTest::tagId(impl.connection, "Arp")),
                                     "B|0", "D|NULL"));
}

// Follows the database until its scan (here or elsewhere) completed with
// `presets` rows; false after 30 s.
bool waitUntilReadyWith(Database& database, std::int64_t presets)
{
    Database::Impl& impl = implOf(database);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        Library::waitForScan(database);
        if (impl.pollScanState() == ScanState::ready &&
            impl.connection.queryInt64("SELECT COUNT(*) FROM main.presets;") == presets)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A child's whole start: 0 when it ended with the complete library. The
// other one may hold the new file for a moment: the open then returns busy
// and the polls complete it.
int openAndScan(Library& library, int presets)
{
    auto database = library.open();
    if (database->openStatus() != Database::OpenStatus::ready && database->openStatus() != Database::OpenStatus::busy)
        return 10;
    implOf(*database).scan(library.tagDescription, library.nksMapping, false, false, false);
    if (!waitUntilReadyWith(*database, presets))
        return 12;
    return database->openStatus() == Database::OpenStatus::ready ? 0 : 11;
}

TEST(PresetDatabaseProcesses, TwoProcessesOpeningAndScanningANewDatabaseAtOnceBothSucceed)
{
    constexpr int kPresets = 30;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Library library;
        for (int i = 0; i < kPresets; ++i)
            library.write("Preset " + std::to_string(i) + ".z2o", presetText(""));
        Channel start;
        std::vector<pid_t> children;
        for (int child = 0; child < 2; ++child) {
            children.push_back(runChild([&] {
                readByte(start.toChild[0]);
                return openAndScan(library, kPresets);
            }));
            ASSERT_GT(children.back(), 0);
        }
        writeByte(start.toChild[1], 'G');
        writeByte(start.toChild[1], 'G');
        for (const pid_t child : children)
            EXPECT_EQ(exitCodeOf(child), 0);

        const AM_Sqlite::Database raw(library.databaseFile);
        EXPECT_EQ(AM_PresetTest::rows(raw, "PRAGMA integrity_check;"), std::vector<std::string>{"ok"});
        EXPECT_EQ(raw.queryInt64("SELECT COUNT(*) FROM main.presets;"), kPresets);
        EXPECT_EQ(raw.queryInt64("SELECT COUNT(*) FROM main.globals;"), 1);
    }
}

struct HoldInWrite {
    int toTest;
    std::thread::id mainThread;
    std::atomic<bool> held{false};
};

// Holds the scan's write phase (its transaction open) for three seconds,
// longer than the main thread's busy timeout, at the first preset row.
int holdInPresetRows(AM_SqliteTesting::Operation operation, const char* sql, void* context)
{
    auto* hold = static_cast<HoldInWrite*>(context);
    if (operation == AM_SqliteTesting::Operation::step && std::this_thread::get_id() != hold->mainThread &&
        std::string_view(sql).starts_with("INSERT INTO main.presets") && !hold->held.exchange(true)) {
        writeByte(hold->toTest, 'W');
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    return 0;
}

TEST(PresetDatabaseProcesses, AProcessStartingDuringAnotherOnesLongWritePhaseStartsAndFollowsIt)
{
    constexpr int kPresets = 40;
    Library library;
    for (int i = 0; i < kPresets; ++i)
        library.write("Preset " + std::to_string(i) + ".z2o", presetText(""));
    Channel channel;
    const pid_t scanner = runChild([&] {
        HoldInWrite hold{channel.fromChild[1], std::this_thread::get_id()};
        AM_SqliteTesting::setFaultHook(&holdInPresetRows, &hold);
        auto database = library.open();
        if (!Library::scanAndWait(*database, library))
            return 10;
        if (implOf(*database).lastScanResult != AM_Presets::ScanResult::completed)
            return 11;
        writeByte(channel.fromChild[1], 'D');
        readByte(channel.toChild[0]);
        return 0;
    });
    ASSERT_GT(scanner, 0);
    ASSERT_EQ(readByte(channel.fromChild[0]), 'W');

    // The start of a current file only reads: it neither waits for the
    // write phase nor gives up on it.
    auto database = library.open();
    Database::Impl& impl = implOf(*database);
    EXPECT_EQ(database->openStatus(), Database::OpenStatus::ready);
    EXPECT_FALSE(impl.scan(library.tagDescription, library.nksMapping, false, false, false));
    EXPECT_EQ(impl.state, ScanState::rebuilding); // the first build runs elsewhere
    EXPECT_EQ(impl.lastScanResult, AM_Presets::ScanResult::none);
    EXPECT_GT(impl.tags.groups.size(), 2u);

    ASSERT_EQ(readByte(channel.fromChild[0]), 'D');
    EXPECT_TRUE(waitUntilReadyWith(*database, kPresets));
    writeByte(channel.toChild[1], 'X');
    EXPECT_EQ(exitCodeOf(scanner), 0);
}

} // namespace
