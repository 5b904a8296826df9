/*
 * Checks which program is started, and with which argument, when a target is opened or a path is
 * revealed. The fixture points the opener setting at a shell script, and the tests compare the
 * record that script leaves with the expected program path, argument count and argument. Since one
 * record file serves all calls, a test takes each record before it starts the next opener.
 */
#include "platform/AM_DesktopOpener.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

// Puts a stand-in opener in place that writes its argument count and each
// argument in brackets to a record file (written whole, then renamed), so
// no test ever starts the desktop's real file manager.
class DesktopOpener : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = AM_Test::makeTempDir("opener");
        record = dir + "/record.txt";
        const std::string script = dir + "/xdg-open";
        AM_Test::writeFile(script, "#!/bin/sh\n"
                                   "{ echo \"$0 $#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > '" + record
                                       + ".tmp' && mv '" + record + ".tmp' '" + record + "'\n");
        ::chmod(script.c_str(), 0755);
        // This setting outlives the fixture, which is why TearDown puts the default path back.
        setDesktopOpenerPath(script);
    }
    void TearDown() override { setDesktopOpenerPath(kDefaultDesktopOpenerPath); }

    // The detached opener is not waited for: wait for its record to appear.
    std::string takeRecord()
    {
        // 3000 waits of 10 ms give a slow machine about 30 seconds before the test goes on without
        // a record.
        for (int i = 0; i < 3000 && !fs::exists(record); ++i)
            ::usleep(10000);
        const std::string text = AM_Test::readFile(record);
        // Without the removal the next wait would end at once and read the previous opener's
        // record.
        fs::remove(record);
        return text;
    }

    std::string dir;
    std::string record;
};

TEST_F(DesktopOpener, PassesOneAbsolutePathOrTheAddress)
{
    const std::string cwd = fs::current_path().string();
    struct Case {
        const char* target;
        std::string argument;
    };
    // Addresses with a scheme pass unchanged, while other targets become absolute under the
    // current folder. That keeps "-n --help" from reaching the opener as options. Blanks, quotes
    // and $HOME must arrive untouched in one argument, which shows that no shell has split or
    // expanded them.
    const Case cases[] = {
        {"https://example.com/guide?a=1&b=2", "https://example.com/guide?a=1&b=2"},
        {"file:///tmp/x y", "file:///tmp/x y"},
        {"-n --help", cwd + "/-n --help"},
        {"report.tarvo-soundset-log.txt", cwd + "/report.tarvo-soundset-log.txt"},
        {"/abs/with 'quotes' and $HOME", "/abs/with 'quotes' and $HOME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_TRUE(openExternally(c.target));
        EXPECT_EQ(takeRecord(), dir + "/xdg-open 1\n[" + c.argument + "]\n");
    }
}

TEST_F(DesktopOpener, RevealOpensTheFolder)
{
    fs::create_directory(dir + "/Bank");
    AM_Test::writeFile(dir + "/Bank/p.z2o", "p");
    struct Case {
        std::string path;
        std::string opened;
    };
    // A file opens its parent and a folder opens itself. A missing file still opens the folder it
    // would be in, a bare name falls back to the current folder, and "/" has no parent and stays
    // "/".
    const Case cases[] = {
        {dir + "/Bank/p.z2o", dir + "/Bank"},
        {dir + "/Bank", dir + "/Bank"},
        {dir + "/Bank/missing.z2o", dir + "/Bank"},
        {"missing.z2o", fs::current_path().string()},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(revealInFileManager(c.path));
        EXPECT_EQ(takeRecord(), dir + "/xdg-open 1\n[" + c.opened + "]\n");
    }
}

TEST_F(DesktopOpener, FalseWithoutOpenerOrTarget)
{
    EXPECT_FALSE(openExternally(""));
    setDesktopOpenerPath(dir + "/absent-opener");
    // The opener runs detached, yet a program that can't be started must still show in the return
    // value.
    EXPECT_FALSE(openExternally(dir));
    EXPECT_FALSE(revealInFileManager(dir));
    EXPECT_FALSE(fs::exists(record));
}

} // namespace
