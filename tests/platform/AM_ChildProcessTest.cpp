/*
 * Real programs, mostly small shell scripts, are run through AM_ChildProcess and
 * captureCommandOutput. A process is given its program and arguments, then start sets the pid and
 * pipe descriptors, readOutput drains the pipes, and wait collects the status and calls onExit.
 * Several scripts block on their input, so the test decides when the child may go on by writing to
 * stdinFd or closing it. Tests that change the environment put it back before they end.
 */
#include "platform/AM_ChildProcess.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string makeScript(const std::string& dir, const std::string& name, const std::string& body,
                       mode_t mode = 0755)
{
    const std::string path = dir + "/" + name;
    AM_Test::writeFile(path, body);
    ::chmod(path.c_str(), mode);
    return path;
}

TEST(ChildProcess, RefusesProgramsThatCannotRun)
{
    const std::string dir = AM_Test::makeTempDir("child");
    struct Case {
        const char* what;
        std::string program;
    };
    // A folder usually carries execute bits too, so looking at permissions alone would not refuse
    // it.
    const Case cases[] = {
        {"missing", dir + "/missing"},
        {"no execute bit", makeScript(dir, "plain.sh", "#!/bin/sh\n", 0644)},
        {"a folder", dir},
        {"empty path", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AM_ChildProcess process;
        process.program = c.program;
        process.arguments = {"x"};
        EXPECT_FALSE(process.start());
        // A refused start leaves the object as if never started: pid 0 and every descriptor -1.
        EXPECT_EQ(process.pid, 0);
        EXPECT_EQ(process.stdinFd, -1);
        EXPECT_EQ(process.stdoutFd, -1);
        EXPECT_EQ(process.stderrFd, -1);
    }
}

TEST(ChildProcess, PipesCarryTheStandardStreams)
{
    int calls = 0;
    AM_ChildProcess process;
    process.program = "/bin/sh";
    // The first argument is the child's argv[0], separate from the program path.
    process.arguments = {"sh", "-c", "read line; echo \"got $line\"; echo oops >&2; exit 3"};
    // By the time the callback runs the pid is already cleared, but the output pipe is still open,
    // so a callback can still read what the child left there.
    process.onExit = [&calls](AM_ChildProcess& ended) {
        ++calls;
        EXPECT_EQ(ended.pid, 0);
        EXPECT_GE(ended.stdoutFd, 0);
    };
    ASSERT_TRUE(process.start());
    EXPECT_GT(process.pid, 0);
    // A second start is refused while the first child is running, which keeps its pid and pipes
    // from being overwritten.
    EXPECT_FALSE(process.start());

    // The newline matters: the shell's read waits for a whole line.
    ASSERT_EQ(::write(process.stdinFd, "hello\n", 6), 6);
    std::string errors;
    EXPECT_EQ(process.readOutput(1000, &errors), "got hello\n");
    EXPECT_EQ(errors, "oops\n");
    EXPECT_TRUE(process.wait(0));
    // The status is the raw value from the wait call, so it has to be taken apart with the W
    // macros.
    EXPECT_TRUE(WIFEXITED(process.status));
    EXPECT_EQ(WEXITSTATUS(process.status), 3);
    EXPECT_EQ(calls, 1);
}

TEST(ChildProcess, WaitReportsRunningThenEndedOnce)
{
    int calls = 0;
    AM_ChildProcess process;
    process.program = "/bin/sh";
    process.arguments = {"sh", "-c", "read line"};
    process.onExit = [&calls](AM_ChildProcess&) { ++calls; };
    ASSERT_TRUE(process.start());
    const int running = process.pid;

    // The child blocks reading its input until that pipe is closed.
    EXPECT_FALSE(process.wait(WNOHANG));
    EXPECT_EQ(process.pid, running);
    ::close(process.stdinFd);
    // The value -1 marks the pipe as already closed, so its number, which the system may hand out
    // again, is not kept as if still ours.
    process.stdinFd = -1;
    EXPECT_TRUE(process.wait(0));
    // Waiting again on an ended child still reports true but must not call onExit a second time.
    EXPECT_TRUE(process.wait(WNOHANG));
    EXPECT_EQ(calls, 1);
}

TEST(ChildProcess, DestructorWaitsForTheChild)
{
    const std::string marker = AM_Test::makeTempDir("child") + "/done";
    {
        AM_ChildProcess process;
        process.program = "/bin/sh";
        // With sh -c the argument after the script becomes $0, which passes the marker path
        // without quoting it into the script.
        process.arguments = {"sh", "-c", "read line; echo done > \"$0\"", marker};
        ASSERT_TRUE(process.start());
        ::close(process.stdinFd);
        process.stdinFd = -1;
    }
    // The file is read right after the scope ends, so it is sure to be there only if the
    // destructor waited for the child.
    EXPECT_EQ(AM_Test::readFile(marker), "done\n");
}

// A child that fills its error pipe before it writes its answer must not
// block: the error stream is drained while the output is read, and output
// beyond the limit is read and dropped.
TEST(ChildProcess, ReadingOutputDrainsBothStreams)
{
    AM_ChildProcess process;
    process.program = "/bin/sh";
    // The noise is 3000 lines of 24 bytes, 72000 in all, more than the 65536 a Linux pipe holds by
    // default. The 100000 zero bytes after the answer overfill the output pipe in the same way.
    process.arguments = {"sh", "-c", "i=0; while [ $i -lt 3000 ]; do echo 'noise noise noise noise' >&2; "
                                     "i=$((i+1)); done; echo answer; head -c 100000 /dev/zero"};
    ASSERT_TRUE(process.start());
    ::close(process.stdinFd);
    process.stdinFd = -1;
    std::string errors;
    EXPECT_EQ(process.readOutput(6, &errors), "answer");
    // The limit of 6 applies to each stream separately.
    EXPECT_EQ(errors.size(), 6u);
    EXPECT_TRUE(process.wait(0));
    // Exit status 0 shows the child could write everything, although most of it was dropped.
    EXPECT_EQ(WEXITSTATUS(process.status), 0);
}

TEST(ChildProcess, ExecFailureEndsWithStatusOne)
{
    const std::string dir = AM_Test::makeTempDir("child");
    AM_ChildProcess process;
    // The literal is split because E is a hex digit and would otherwise be taken into the \x7f
    // escape.
    process.program = makeScript(dir, "garbage", "\x7f" "ELF not really");
    process.arguments = {"garbage"};
    // The file exists and is executable, so start succeeds. The failure to execute it happens in
    // the child and shows up just as exit status 1.
    ASSERT_TRUE(process.start());
    EXPECT_TRUE(process.wait(0));
    EXPECT_TRUE(WIFEXITED(process.status));
    EXPECT_EQ(WEXITSTATUS(process.status), 1);
}

// The host's own descriptors (opened without close-on-exec) and LD_PRELOAD
// must not reach the child; the rest of the environment does.
TEST(ChildProcess, ChildInheritsNoDescriptorsAndNoPreload)
{
    const std::string dir = AM_Test::makeTempDir("child");
    const int leaked = ::open((dir + "/host-file").c_str(), O_CREAT | O_RDWR, 0600);
    // A number below 3 would be a standard stream, which the child has open in any case.
    ASSERT_GE(leaked, 3);
    const char* oldPreload = std::getenv("LD_PRELOAD");
    // The value is copied because the setenv below may invalidate the pointer from getenv.
    const std::string savedPreload = oldPreload ? oldPreload : "";
    ::setenv("LD_PRELOAD", "/nonexistent/preload.so", 1);
    ::setenv("AM_CHILD_MARK", "kept", 1);

    AM_ChildProcess process;
    process.program = "/bin/sh";
    // The form ${LD_PRELOAD-unset} prints unset only when the variable is absent, so one passed on
    // as empty would be noticed.
    process.arguments = {"sh", "-c",
                         "if [ -e /proc/self/fd/$0 ]; then echo open; else echo closed; fi; "
                         "echo \"preload=${LD_PRELOAD-unset} mark=$AM_CHILD_MARK\"",
                         std::to_string(leaked)};
    // The result is kept and asserted later, since a failing ASSERT returns at once and would skip
    // restoring the environment.
    const bool started = process.start();

    if (oldPreload)
        ::setenv("LD_PRELOAD", savedPreload.c_str(), 1);
    else
        ::unsetenv("LD_PRELOAD");
    ::unsetenv("AM_CHILD_MARK");
    ::close(leaked);

    ASSERT_TRUE(started);
    EXPECT_EQ(process.readOutput(1000), "closed\npreload=unset mark=kept\n");
    EXPECT_TRUE(process.wait(0));
}

TEST(ChildProcess, FindsProgramsInThePath)
{
    const std::string dir = AM_Test::makeTempDir("child");
    const std::string tool = makeScript(dir, "am-test-tool", "#!/bin/sh\n");
    makeScript(dir, "am-plain-tool", "#!/bin/sh\n", 0644);
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ("::/nonexistent:" + dir + ":/bin").c_str(), 1);

    // The empty and nonexistent entries ahead of the folder must not stop the search.
    EXPECT_EQ(AM_ChildProcess::findProgram("am-test-tool"), tool);
    // A file without an execute bit is passed over as if it were not there.
    EXPECT_EQ(AM_ChildProcess::findProgram("am-plain-tool"), "");
    EXPECT_EQ(AM_ChildProcess::findProgram("am-missing-tool"), "");
    // A name containing a slash is returned as given, with no search and no check that it exists.
    EXPECT_EQ(AM_ChildProcess::findProgram("./relative"), "./relative");

    ::setenv("PATH", savedPath.c_str(), 1);
}

TEST(CaptureCommandOutput, RunsWithoutShellAndBoundsOutput)
{
    // Arguments reach the program as they are: no shell expands them.
    std::string out;
    ASSERT_TRUE(captureCommandOutput({"printf", "%s|%s", "$(echo hi)", "a b;c"}, out));
    EXPECT_EQ(out, "$(echo hi)|a b;c");

    // Output beyond the limit is cut off, yet the command still counts as successful.
    ASSERT_TRUE(captureCommandOutput({"printf", "0123456789"}, out, 4));
    EXPECT_EQ(out, "0123");

    // A nonzero exit status counts as failure, just like a program that cannot be found or an
    // empty command.
    EXPECT_FALSE(captureCommandOutput({"false"}, out));
    EXPECT_FALSE(captureCommandOutput({"/no/such/program"}, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(captureCommandOutput({}, out));
}

TEST(CaptureCommandOutput, GivesUpOnAHangingChild)
{
    // Each would block for 30 s without the time limit: a child that writes
    // and hangs, one that closes its streams and goes on running, and one
    // whose own child keeps the output pipe open after it exits.
    const std::vector<std::vector<std::string>> hanging = {
        {"sh", "-c", "echo partial; exec sleep 30"},
        {"sh", "-c", "exec >&- 2>&-; exec sleep 30"},
        {"sh", "-c", "sleep 30 & echo started"},
    };
    for (const auto& argv : hanging) {
        // The old text shows that a timeout clears the output, including the partial text the
        // first child did write.
        std::string out = "stale";
        // The limits are 4095 bytes of output and 200 ms of running time.
        EXPECT_FALSE(captureCommandOutput(argv, out, 4095, 200)) << argv[2];
        EXPECT_TRUE(out.empty()) << argv[2];
    }
}

} // namespace
