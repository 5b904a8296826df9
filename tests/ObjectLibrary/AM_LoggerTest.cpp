/*
 * Drives the message logger against real files below a temporary desktop folder: where it looks
 * for its log file, how it ends lines and splits long ones, when it stops taking messages, and how
 * it behaves under several threads. The logger's state is shared by the whole process, so the
 * fixture resets it around each test. The search for the file runs at prepareLogger or at the
 * first message, so folders and files must be in place before that. Standard error is captured
 * because it carries both the search's own lines and the messages that find no file.
 */
#include "ObjectLibrary/AM_Logger.h"

#include "ObjectLibrary/AM_TrackedAlloc.h"
#include "platform/AM_PlatformLog.h"
#include "platform/AM_SpecialFolders.h"
#include "support/AM_TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testing::HasSubstr;

bool exists(const std::string& path)
{
    // lstat looks at the link itself and does not follow it, so a link with a missing target also
    // counts as existing.
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::mutex gPiecesMutex;
std::vector<std::string> gPieces;

// The observer is a plain function without a context argument, so what it records has to go into
// globals.
void recordPiece(const char* text, std::size_t length)
{
    std::lock_guard<std::mutex> lock(gPiecesMutex);
    gPieces.emplace_back(text, length);
}

// Each test gets a desktop folder of its own, named by a stand-in of the
// user-dir command, and a logger that has not searched for its file yet.
class Logger : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AM_LoggerTesting::reset();
        // Only the parent folder is made here. Desktop stays missing until a test creates it,
        // since its absence is one of the cases.
        desktop = AM_Test::makeTempDir("logger") + "/Desktop";
        setUserDirCommand(AM_Test::makeUserDirStandIn(desktop + "\n", ""));
    }
    void TearDown() override
    {
        // Observer and sink stay set until they are replaced, so one left behind would also
        // receive the messages of the next test.
        AM_LoggerTesting::setWriteObserver(nullptr);
        AM_LoggerTesting::setOutputSink(nullptr);
        AM_LoggerTesting::reset();
        setUserDirCommand("xdg-user-dir");
    }

    // Creates desktop/tarvo-log and runs the set-up, capturing its chatter.
    std::string useLogFolder()
    {
        ::mkdir(desktop.c_str(), 0755);
        ::mkdir((desktop + "/tarvo-log").c_str(), 0755);
        testing::internal::CaptureStderr();
        // The folders have to exist before this call, because it looks for them and later messages
        // use the file it settled on.
        prepareLogger();
        testing::internal::GetCapturedStderr();
        return desktop + "/tarvo-log/Drumkrake.data.log";
    }

    std::string desktop;
};

TEST_F(Logger, WithoutDesktopMessagesGoToStandardErrorAndNothingIsCreated)
{
    testing::internal::CaptureStderr();
    logMessage("first %d", 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "first 1\n");
    EXPECT_FALSE(exists(desktop)) << "the logger must not create the desktop";

    // The first message has already ended the search. The reset makes it run again, now with a
    // desktop that holds neither a log file nor a log folder.
    AM_LoggerTesting::reset();
    ::mkdir(desktop.c_str(), 0755);
    testing::internal::CaptureStderr();
    logMessage("second");
    // With a desktop present the search prints lines of its own to the same stream, so only a part
    // of the output is compared.
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("second\n"));
    EXPECT_FALSE(exists(desktop + "/Drumkrake.data.log"));
}

TEST_F(Logger, AnOutputSinkTakesTheLinesInsteadOfTheFileOrStandardError)
{
    const std::string file = useLogFolder();
    std::vector<std::string> sunk;
    // A lambda without captures can reach only variables with static storage, so the vector is
    // passed to it through a static pointer.
    static std::vector<std::string>* target = nullptr;
    target = &sunk;
    AM_LoggerTesting::setOutputSink([](const char* text, std::size_t length) { target->emplace_back(text, length); });
    AM_LoggerTesting::setWriteObserver(recordPiece);
    gPieces.clear();
    testing::internal::CaptureStderr();
    // Text is handed on at a line feed and at the end of the message. "two" has no line feed of
    // its own, so one follows as a separate piece.
    logMessage("one %d\ntwo", 1);
    AM_LoggerTesting::setOutputSink(nullptr);
    logMessage("three");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(sunk, (std::vector<std::string>{"one 1\n", "two", "\n"}));  // the line rules still hold
    // The observer sees the pieces for the sink as well as those for the file, five in all, while
    // the file gets only "three".
    EXPECT_EQ(gPieces, (std::vector<std::string>{"one 1\n", "two", "\n", "three", "\n"}));
    EXPECT_EQ(AM_Test::readFile(file), "three\n");
    // Messages taken by the sink count as well.
    EXPECT_EQ(AM_LoggerTesting::messageCount(), 2);
}

TEST_F(Logger, DesktopFileIsEmptiedAndReceivesTheMessages)
{
    ::mkdir(desktop.c_str(), 0755);
    const std::string file = desktop + "/Drumkrake.data.log";
    // The file must be there beforehand: the logger uses one that it finds directly on the desktop
    // but does not create it there.
    ASSERT_TRUE(AM_Test::writeFile(file, "messages of an earlier process\n"));

    testing::internal::CaptureStderr();
    logMessage("hello %s", "log");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("log path:'" + file + "'\n"));
    EXPECT_THAT(err, HasSubstr("checking deskTopFile at: " + file + "\n"));
    EXPECT_THAT(err, HasSubstr("deskTopFile found at: " + file + "\n"));
    EXPECT_EQ(AM_Test::readFile(file), "hello log\n");
}

TEST_F(Logger, LogFolderGetsANewFile)
{
    ::mkdir(desktop.c_str(), 0755);
    ::mkdir((desktop + "/tarvo-log").c_str(), 0755);
    testing::internal::CaptureStderr();
    prepareLogger();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string file = desktop + "/tarvo-log/Drumkrake.data.log";
    EXPECT_THAT(err, HasSubstr("no deskTopFile found\n"));
    EXPECT_TRUE(exists(file)) << "the set-up ran at prepareLogger, before any message";
    logMessage("in folder");
    EXPECT_EQ(AM_Test::readFile(file), "in folder\n");
    // The lines that the search prints are not counted as messages.
    EXPECT_EQ(AM_LoggerTesting::messageCount(), 1);
}

// The platform layer below cannot call the logger; the logger installs itself
// as the platform's sink, so those lines reach the log file too.
TEST_F(Logger, LinesOfThePlatformLayerGoToTheLogFile)
{
    const std::string file = useLogFolder();
    // The line feed and the count show that this text goes through the same line rules as a
    // message.
    platformLog("ERROR: Creating path '/x': 'refused'");
    EXPECT_EQ(AM_Test::readFile(file), "ERROR: Creating path '/x': 'refused'\n");
    EXPECT_EQ(AM_LoggerTesting::messageCount(), 1);
}

TEST_F(Logger, SymbolicLinksAreNotFollowed)
{
    ::mkdir(desktop.c_str(), 0755);
    const std::string target = AM_Test::makeTempDir("elsewhere") + "/important.txt";
    ASSERT_TRUE(AM_Test::writeFile(target, "keep me"));
    ASSERT_EQ(::symlink(target.c_str(), (desktop + "/Drumkrake.data.log").c_str()), 0);
    ::mkdir((desktop + "/tarvo-log").c_str(), 0755);
    // Both places the logger looks in now hold a link to the same outside file. As neither is
    // used, the message falls back to standard error.
    const std::string inFolder = desktop + "/tarvo-log/Drumkrake.data.log";
    ASSERT_EQ(::symlink(target.c_str(), inFolder.c_str()), 0);

    testing::internal::CaptureStderr();
    logMessage("not into the link");
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("not into the link\n"));
    EXPECT_EQ(AM_Test::readFile(target), "keep me");
}

TEST_F(Logger, LineRulesAndConversions)
{
    const std::string file = useLogFolder();
    const float quad[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float special[4] = {NAN, INFINITY, -1.5f, 0.125f};
    struct Case
    {
        std::function<void()> log;
        const char* expected;
    };
    // A line feed is added only if the output is not empty and does not already end in '\n' or
    // '\r'. An unknown conversion prints nothing and takes the next character with it, so "x%q.y"
    // becomes "xy" and "%q." writes nothing, not even a line feed. The number rules differ from
    // printFormatted: -INFINITY and 1e39, which is beyond the range of a float, both print as
    // "inf".
    const Case cases[] = {
        {[] { logMessage("no line feed"); }, "no line feed\n"},
        {[] { logMessage("one line feed\n"); }, "one line feed\n"},
        {[] { logMessage("two\n\n"); }, "two\n\n"},
        {[] { logMessage("a\nb"); }, "a\nb\n"},
        {[] { logMessage("cr\r"); }, "cr\r"},
        {[] { logMessage("x%q.y"); }, "xy\n"},
        {[] { logMessage("%q."); }, ""},
        {[] { logMessage("end%q"); }, "end\n"},
        {[] { logMessage("%f %f %f %f", std::nan(""), INFINITY, -INFINITY, 1e39); }, "NaN inf inf inf\n"},
        {[] { logMessage("%.3f|%f", 1.0005, -2.5); }, "1.000|-2.50\n"},
        {[&] { logMessage("%v", quad); }, "1.00 2.00 3.00 4.00\n"},
        {[&] { logMessage("%v", special); }, "NaN inf -1.50 0.12\n"},
        {[] { logMessage("100%% %s %d", static_cast<const char*>(nullptr), -3); }, "100% NULL -3\n"},
        {[] { logMessage("%M %x", 61, 255); }, "C#5 ff\n"},
        {[] { logMessage("a state of %llu bytes (at most %zu)", 33554433ull, std::size_t{16} << 20); },
         "a state of 33554433 bytes (at most 16777216)\n"},
        {[] { logMessage("%ls|%hhd", -1); }, "|-1\n"},
    };
    // The cases append to one file, so the offset marks where the output of the current case
    // begins.
    std::size_t offset = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        c.log();
        const std::string content = AM_Test::readFile(file);
        // substr throws if it is given a start behind the end, so a file that shrank has to stop
        // the test here.
        ASSERT_GE(content.size(), offset);
        EXPECT_EQ(content.substr(offset), c.expected);
        offset = content.size();
    }
}

TEST_F(Logger, LongLinesAreWrittenInPiecesAndNeverOverrun)
{
    const std::string file = useLogFolder();
    AM_LoggerTesting::setWriteObserver(recordPiece);
    gPieces.clear();
    const std::string literal(600, 'a');
    logMessage(literal.c_str());
    EXPECT_EQ(AM_Test::readFile(file), literal + "\n");
    // Literal text is handed on after 251 characters: 251 + 251 + 98 is 600, and the added line
    // feed follows alone.
    const std::vector<std::string> expected = {std::string(251, 'a'), std::string(251, 'a'),
                                               std::string(98, 'a'), "\n"};
    EXPECT_EQ(gPieces, expected);

    // Conversions are appended whole after 250 literal characters; the
    // longest ones (a huge %f, %v of the largest floats) must still fit.
    const float largest[4] = {3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f};
    // The 250 literal characters stay just below the point where a piece is written, so the long
    // numbers are appended to an almost full piece.
    const std::string format = std::string(250, 'b') + "%f%v%v|%s";
    const std::string text(300, 's');
    logMessage(format.c_str(), 1.7e308, largest, largest, text);
    // Skips the first message, 600 characters and its line feed.
    const std::string content = AM_Test::readFile(file).substr(literal.size() + 1);
    EXPECT_EQ(content.substr(0, 250), std::string(250, 'b'));
    EXPECT_EQ(content.back(), '\n');
    // Only the first 100 of the 300 characters are required to appear.
    EXPECT_THAT(content, HasSubstr("|" + text.substr(0, 100)));
    std::lock_guard<std::mutex> lock(gPiecesMutex);
    // The list still holds the pieces of the first message too, so the bound of 511 is checked for
    // both.
    for (const std::string& piece : gPieces)
        EXPECT_LE(piece.size(), 511u);
}

TEST_F(Logger, HandlesTheFirst100001Messages)
{
    const std::string file = useLogFolder();
    // The messages carry the numbers 0 to kLogMessageLimit + 4. Those up to the limit itself are
    // written, one more than the limit, and the last four are dropped without being counted.
    for (int i = 0; i < kLogMessageLimit + 5; ++i)
        logMessage("%d\n", i);
    EXPECT_EQ(AM_LoggerTesting::messageCount(), kLogMessageLimit + 1);
    const std::string content = AM_Test::readFile(file);
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), kLogMessageLimit + 1);
    // The leading line feed makes sure that 100000 is the whole last line and not the tail of a
    // longer number.
    EXPECT_TRUE(content.ends_with("\n100000\n"));
}

TEST_F(Logger, MissingArgumentThrowsAndLeavesTheLoggerUsable)
{
    const std::string file = useLogFolder();
    try {
        logMessage("value %d");
        ADD_FAILURE() << "no exception";
    } catch (const AM_FormatError& error) {
        EXPECT_STREQ(error.what(), "Error in getNextInt");
    }
    logMessage("after");
    // Only the later message is looked for, which leaves open whether "value " from the failed one
    // reached the file.
    EXPECT_THAT(AM_Test::readFile(file), HasSubstr("after\n"));
}

// Several threads log and allocate at once: every line arrives whole and
// the allocator's bookkeeping balances afterwards.
TEST_F(Logger, ConcurrentMessagesAndAllocations)
{
    const std::string file = useLogFolder();
    // The later check compares with this snapshot and not with zero, because other code in the
    // process may hold tracked blocks.
    const TrackedAllocStats before = trackedAllocStats();
    constexpr int kThreads = 8;
    constexpr int kMessages = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, since the loop changes it while the threads are already running.
        threads.emplace_back([t] {
            std::vector<void*> blocks;
            for (int i = 0; i < kMessages; ++i) {
                // Sizes run from 16 to 79 bytes. Every third block is freed at once and the others
                // live until the thread's last message, so short and long lifetimes mix.
                blocks.push_back(AM_TRACKED_ALLOC(static_cast<std::uint64_t>(16 + i % 64)));
                logMessage("thread %d message %d of %s\n", t, i, "many");
                if (i % 3 == 2) {
                    trackedFree(blocks.back());
                    blocks.pop_back();
                }
            }
            for (void* block : blocks)
                trackedFree(block);
        });
    }
    // Counters and file may be read only after all threads have ended.
    for (std::thread& thread : threads)
        thread.join();

    const TrackedAllocStats after = trackedAllocStats();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.bytesInUse, before.bytesInUse);
    EXPECT_EQ(after.occupiedSlots, before.occupiedSlots);
    // 8 * 400 is 3200, far below the message limit, so none may be missing.
    EXPECT_EQ(AM_LoggerTesting::messageCount(), kThreads * kMessages);

    std::istringstream lines(AM_Test::readFile(file));
    std::vector<int> perThread(kThreads, 0);
    std::string line;
    int total = 0;
    while (std::getline(lines, line)) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d message %d", &t, &i), 2) << line;
        // This has to stop the test on failure, because t is used as an index just below.
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        // sscanf does not look at the text behind the second number, so the whole line is compared
        // to catch mixed or cut lines.
        EXPECT_EQ(line, "thread " + std::to_string(t) + " message " + std::to_string(i) + " of many");
        // The counter holds the next number expected from that thread. Lines of different threads
        // may alternate in any order.
        EXPECT_EQ(i, perThread[static_cast<std::size_t>(t)]++) << "lines of one thread stay in order";
        ++total;
    }
    // Lines lost at the end of a thread would not disturb the order check; only the total shows
    // them.
    EXPECT_EQ(total, kThreads * kMessages);
}

} // namespace
