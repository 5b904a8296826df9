// The render tool as a user meets it: the built executable run as a process
// (HOME in the test's temporary folder), its exit status, its messages and
// the WAV file it leaves. Most runs load the stand-in instrument
// (standin/AM_RenderStandIn.cpp), whose output is known to the sample; the
// last ones load the instrument's own module.

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace std::string_literals;

struct ToolRun {
    int status = -1;  // exit status, or -1 when the tool did not end by itself
    std::string out;
    std::string err;
};

// Runs the tool with `arguments`; a tool still running after the deadline is
// killed and reported as status -1 (a hang fails the test instead of the suite).
ToolRun runTool(const std::vector<std::string>& arguments, std::chrono::seconds deadline = std::chrono::seconds(60))
{
    std::vector<std::string> words{AM_RENDER_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ToolRun run;
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        run.err = "cannot start the tool";
        return run;
    }
    const auto until = std::chrono::steady_clock::now() + deadline;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    bool timedOut = false;
    for (int open = 2; open > 0;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        if (::poll(fds, 2, int(left.count())) < 0)
            break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[k]->append(buffer, std::size_t(got));
            } else {
                ::close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    if (timedOut)
        ::kill(child, SIGKILL);
    for (pollfd& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    int waitStatus = 0;
    ::waitpid(child, &waitStatus, 0);
    run.status = !timedOut && WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    return run;
}

std::vector<std::string> withStandIn(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"--plugin", AM_RENDER_STANDIN});
    return arguments;
}

// The samples of a WAV file the tool wrote, as floats (16-bit ones scaled
// to full scale 32767).
std::vector<float> wavSamples(const std::string& path)
{
    const std::string bytes = AM_Test::readFile(path);
    std::vector<float> samples;
    uint16_t format = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::string tag = bytes.substr(at, 4);
        if (tag == "fmt ")
            std::memcpy(&format, bytes.data() + at + 8, 2);
        if (tag == "data") {
            const char* data = bytes.data() + at + 8;
            for (uint32_t k = 0; k + (format == 1 ? 2 : 4) <= size; k += format == 1 ? 2 : 4) {
                if (format == 1) {
                    int16_t value = 0;
                    std::memcpy(&value, data + k, 2);
                    samples.push_back(float(value));
                } else {
                    float value = 0;
                    std::memcpy(&value, data + k, 4);
                    samples.push_back(value);
                }
            }
            break;
        }
        at += 8 + size;
    }
    return samples;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// ------------------------------------------------------------------ command line

struct ArgumentCase {
    std::vector<std::string> arguments;
    std::string message;
};

TEST(RenderTool, ArgumentErrorsNameTheOptionAndWhatItTakes)
{
    // Each refused before the module is loaded: exit status 2, one line that
    // names the option and the values it takes, and no file written.
    const ArgumentCase cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--rate=48000x"}, "--rate '48000x' is not a number: give a whole number of Hz from 8000 to 384000"},
        {{"--length"}, "--length needs a value: a number of seconds above 0 and at most 3600"},
        {{"--preset", "--quiet"}, "--preset needs a value: a preset file"},
        {{"--rate", "44100.7"}, "--rate '44100.7' is not a whole number: give a whole number of Hz from 8000 to 384000"},
        {{"--block", "100.5"}, "--block '100.5' is not a whole number: give a whole number of frames from 1 to 65536"},
        {{"--block", "0x10"}, "--block '0x10' is not a number"},
        {{"--tempo", "fast"}, "--tempo 'fast' is not a number: give a number of beats per minute from 20 to 999"},
        {{"--length", "0"}, "--length '0' is out of range: give a number of seconds above 0 and at most 3600"},
        {{"--rate=4000"}, "--rate '4000' is out of range"},
        {{"--loop", "-1"}, "--loop '-1' is out of range: give a number of beats from 0.0625 to 1024"},
        {{"--pattern", "jazz"}, "--pattern 'jazz' is not a pattern: give one of basic, fours, roll"},
        {{"--notes", "0:36,1:200"}, "--notes item 2 '1:200': the key must be a whole number from 0 to 127"},
        {{"--notes", "0:36.5"}, "--notes item 1 '0:36.5': the key must be a whole number from 0 to 127"},
        {{"--notes", "0:36,,1:38:0"}, "--notes item 3 '1:38:0': the velocity must be a whole number from 1 to 127"},
        {{"--notes", "-1:36"}, "--notes item 1 '-1:36': the beat must be a number of quarter notes from 0 to 65536"},
        {{"--notes", "1:2:3:4"}, "--notes item 1 '1:2:3:4': an item is beat:key or beat:key:velocity"},
        {{"--notes", ","}, "--notes ',' holds no note"},
        {{"--notes", "0:36", "--pattern", "fours"}, "--pattern and --notes exclude each other"},
        {{"render.wav"}, "unexpected argument 'render.wav'"},
        {{"--quiet=yes"}, "--quiet takes no value"},
        {{"--length", "3600", "--rate", "384000"}, "--length 3600 at --rate 384000 makes 10.30 GB of samples, and a WAV file holds at most 4 GB"},
        // Notes that all fall after the end are the command line's fault, not the instrument's.
        {{"--notes", "10:36", "--length", "1"},
         "no note falls inside the render: the first starts at beat 10 (5.00 s at 120 BPM), after the end of its "
         "1.00 s"},
    };
    const std::string out = AM_Test::makeTempDir("arguments") + "/never.wav";
    for (const ArgumentCase& test : cases) {
        std::vector<std::string> arguments = test.arguments;
        arguments.insert(arguments.end(), {"--out", out});
        SCOPED_TRACE(test.message);
        const ToolRun run = runTool(withStandIn(arguments));
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(contains(run.err, "drumkrake-render: " + test.message)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(::access(out.c_str(), F_OK) == 0);
    }
}

TEST(RenderTool, HelpShowsEveryOptionWithItsDefaultThePatternsAndTheExitStatus)
{
    const ToolRun run = runTool({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* part : {"--plugin FILE", "--preset FILE", "--pattern NAME", "--notes LIST", "--loop BEATS",
                             "--length SECONDS", "--rate HZ", "--block FRAMES", "--tempo BPM", "--out FILE", "--pcm16",
                             "--quiet", "[basic]", "[4]", "[48000]", "[512]", "[120]", "[drumkrake-render.wav]",
                             "\n  basic ", "\n  fours ", "\n  roll ", "Exit status:", "  3  "}) {
        EXPECT_TRUE(contains(run.out, part)) << part;
    }
    EXPECT_EQ(runTool({"-h"}).out, run.out);
}

// ------------------------------------------------------------------ preset files

TEST(RenderTool, PresetPathsThatAreNoRegularFileFailAtOnceAndLeaveTheOutputAlone)
{
    const std::string dir = AM_Test::makeTempDir("special");
    const std::string fifo = dir + "/pipe.z2o";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string big = dir + "/big.z2o";
    ASSERT_TRUE(AM_Test::writeFile(big, ""));
    ASSERT_EQ(::truncate(big.c_str(), 33 << 20), 0);  // sparse: over the limit without using the disk
    const std::string empty = dir + "/empty.z2o";
    ASSERT_TRUE(AM_Test::writeFile(empty, ""));
    const std::string locked = dir + "/locked.z2o";
    ASSERT_TRUE(AM_Test::writeFile(locked, "gain=1\n"));
    ::chmod(locked.c_str(), 0);

    struct Case {
        std::string path;
        std::string message;
    };
    std::vector<Case> cases = {
        {dir, ": is a folder, not a preset file"},
        {fifo, ": is a FIFO (named pipe), not a preset file"},
        {dir + "/missing.z2o", ": cannot be opened: No such file or directory"},
        {big, ": is 33.0 MB; a preset file is at most 32.0 MB"},
        {empty, ": is empty"},
    };
    if (::geteuid() != 0)  // root reads any file
        cases.push_back({locked, ": cannot be opened: Permission denied"});

    const std::string out = dir + "/render.wav";
    ASSERT_TRUE(AM_Test::writeFile(out, "an older render"));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        const auto started = std::chrono::steady_clock::now();
        const ToolRun run = runTool(withStandIn({"--preset", test.path, "--out", out}), std::chrono::seconds(20));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "drumkrake-render: --preset " + test.path + test.message + "\n");
        EXPECT_EQ(AM_Test::readFile(out), "an older render");
    }
}

TEST(RenderTool, PresetLoadFailuresGiveTheInstrumentsReport)
{
    const std::string dir = AM_Test::makeTempDir("refused");
    const std::string preset = dir + "/refused.z2o";
    ASSERT_TRUE(AM_Test::writeFile(preset, "refuse=incomplete patch: ends in module VCA1, line 12\n"));
    const std::string text = dir + "/refused.txt";  // no preset extension: loaded as a state's patch text
    ASSERT_TRUE(AM_Test::writeFile(text, "refuse=x\n"));

    ToolRun run = runTool(withStandIn({"--preset", preset, "--out", dir + "/a.wav"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "drumkrake-render: the instrument did not load the preset " + preset +
                                      ": incomplete patch: ends in module VCA1, line 12\n"))
        << run.err;
    // Under --quiet the module's lines are kept aside, and a failed render shows them.
    run = runTool(withStandIn({"--preset", preset, "--out", dir + "/a.wav", "--quiet"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "stand-in: loading a preset")) << run.err;

    run = runTool(withStandIn({"--preset", text, "--out", dir + "/a.wav"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "the instrument did not take " + text + " as a patch text")) << run.err;
    EXPECT_FALSE(::access((dir + "/a.wav").c_str(), F_OK) == 0);
}

TEST(RenderTool, PatchTextsThatLookCutShortAreWarnedAbout)
{
    struct Case {
        std::string text;
        std::string warning;  // empty: none
    };
    const Case cases[] = {
        {"gain=1\n", ""},
        {"gain=1\n\0"s, ""},  // a C string's terminator after the last line
        {"gain=1\nreport=", "does not end with a line end: it may be cut short; the instrument loaded what it holds"},
        {"gain=1\n\0gain=2\n"s, "holds a NUL byte at offset 7"},
    };
    const std::string dir = AM_Test::makeTempDir("cut");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.warning);
        const std::string preset = dir + "/patch.z2o";
        ASSERT_TRUE(AM_Test::writeFile(preset, test.text));
        const ToolRun run = runTool(withStandIn({"--preset", preset, "--out", dir + "/a.wav"}));
        EXPECT_EQ(run.status, 0);
        if (test.warning.empty())
            EXPECT_FALSE(contains(run.err, "warning")) << run.err;
        else
            EXPECT_TRUE(contains(run.err, "drumkrake-render: warning: the preset " + preset + " " + test.warning))
                << run.err;
    }
}

// ------------------------------------------------------------------ the render

TEST(RenderTool, SamplesAboveFullScaleAreCountedAndPcm16SaysWhatItClipped)
{
    // One note at velocity 127 held a fifth of a beat (4800 frames at 120 BPM
    // and 48 kHz) at gain 2: 9600 samples at +6.0 dBFS.
    const std::string dir = AM_Test::makeTempDir("clip");
    ASSERT_TRUE(AM_Test::writeFile(dir + "/loud.z2o", "gain=2\n"));
    ASSERT_TRUE(AM_Test::writeFile(dir + "/fine.z2o", "gain=0.5\n"));
    const std::vector<std::string> common = {"--notes", "0:60:127", "--length", "0.5"};

    auto render = [&](const std::string& preset, const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> arguments = common;
        arguments.insert(arguments.end(), {"--preset", dir + "/" + preset, "--out", dir + "/" + out});
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runTool(withStandIn(arguments));
    };
    ToolRun run = render("loud.z2o", "float.wav", {});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.err, "drumkrake-render: warning: 9600 samples lie above 0 dBFS (the peak is +6.0 dBFS)"))
        << run.err;
    EXPECT_TRUE(contains(run.out, "peak 2.000 (6.0 dBFS)")) << run.out;
    std::vector<float> samples = wavSamples(dir + "/float.wav");
    ASSERT_EQ(samples.size(), 48000u);
    // The stand-in's 16 frames of latency stay out of the file: it starts with the note.
    EXPECT_EQ(samples[0], 2.0f);
    EXPECT_EQ(samples[2 * 4799 + 1], 2.0f);
    EXPECT_EQ(samples[2 * 4800], 0.0f);

    run = render("loud.z2o", "pcm.wav", {"--pcm16"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.err, "drumkrake-render: warning: --pcm16 clipped 9600 samples beyond full scale")) << run.err;
    samples = wavSamples(dir + "/pcm.wav");
    ASSERT_EQ(samples.size(), 48000u);
    EXPECT_EQ(samples[0], 32767.0f);

    run = render("fine.z2o", "fine.wav", {"--pcm16"});
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(contains(run.err, "drumkrake-render")) << run.err;
}

TEST(RenderTool, NotesAfterTheEndAreNamedAndSilenceOrNanIsNot)
{
    const std::string dir = AM_Test::makeTempDir("ends");
    ToolRun run = runTool(withStandIn({"--notes", "0:60,10:60", "--length", "1", "--out", dir + "/a.wav"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.err, "warning: 1 of the 2 notes starts after the end of the 1.00 s render and is not "
                                  "played"))
        << run.err;

    struct Case {
        std::string preset;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"gain=0\n", 3, "the instrument rendered silence although 1 note played"},
        {"gain=nan\n", 1, "the render holds 192 NaN or infinite samples"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.preset);
        ASSERT_TRUE(AM_Test::writeFile(dir + "/p.z2o", test.preset));
        run = runTool(withStandIn({"--preset", dir + "/p.z2o", "--notes", "0:60", "--tempo", "999", "--length",
                                   "0.1", "--rate", "8000", "--out", dir + "/b.wav"}));
        EXPECT_EQ(run.status, test.status);
        EXPECT_TRUE(contains(run.err, "drumkrake-render: " + test.message)) << run.err;
    }
}

TEST(RenderTool, QuietSilencesTheModuleButNotWhatTheInstrumentReports)
{
    const std::string dir = AM_Test::makeTempDir("quiet");
    ASSERT_TRUE(AM_Test::writeFile(dir + "/p.z2o", "gain=1\nreport=the preset names no module\n"));
    const std::vector<std::string> arguments = {"--preset", dir + "/p.z2o", "--out", dir + "/a.wav", "--length", "1"};

    ToolRun run = runTool(withStandIn(arguments));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.err, "stand-in: diagnostic line on standard error")) << run.err;
    EXPECT_TRUE(contains(run.out, "stand-in: diagnostic line on standard output")) << run.out;
    EXPECT_TRUE(contains(run.err, "plug-in: the preset names no module")) << run.err;

    std::vector<std::string> quiet = arguments;
    quiet.push_back("--quiet");
    run = runTool(withStandIn(quiet));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "plug-in: the preset names no module\n");
    EXPECT_FALSE(contains(run.out, "stand-in")) << run.out;
    EXPECT_TRUE(contains(run.out, "wrote " + dir + "/a.wav\n")) << run.out;
}

// ------------------------------------------------------------------ the instrument

TEST(RenderToolWithTheInstrument, RendersWithoutRevisionWarningsAndWarnsOfACutPreset)
{
    // Every run used to print ten "makeAutomatable implicitly sets the
    // revision" warnings, and a factory preset cut to 1500 bytes loaded
    // without a word.
    const std::string dir = AM_Test::makeTempDir("instrument");
    ToolRun run = runTool({"--length", "0.5", "--out", dir + "/a.wav"});
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(contains(run.err, "makeAutomatable")) << run.err;

    const std::string whole = AM_Test::readFile(std::string(AM_FACTORY_PRESETS) + "/Clave.z2o");
    ASSERT_GT(whole.size(), 1500u);
    // Cut inside a line, whatever the preset's line lengths are.
    std::size_t cut = 1500;
    while (cut > 1 && whole[cut - 1] == '\n')
        --cut;
    ASSERT_TRUE(AM_Test::writeFile(dir + "/Clave cut.z2o", whole.substr(0, cut)));
    run = runTool({"--preset", dir + "/Clave cut.z2o", "--length", "0.5", "--out", dir + "/b.wav", "--quiet"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.err, "warning: the preset " + dir + "/Clave cut.z2o does not end with a line end"))
        << run.err;
}

// A preset with one damaged module header used to render with that module's
// parameters missing and not a word said.
TEST(RenderToolWithTheInstrument, ShowsTheInstrumentsWarningOfADamagedPreset)
{
    const std::string dir = AM_Test::makeTempDir("damaged");
    std::string text = AM_Test::readFile(std::string(AM_FACTORY_PRESETS) + "/Snare Electronic.z2o");
    const std::size_t header = text.find("#cm=Multi1\n");
    ASSERT_NE(header, std::string::npos);
    text[header + 6] = 'x';  // "#cm=Muxti1"
    int line = 1;
    for (std::size_t at = 0; at < header; ++at)
        line += text[at] == '\n' ? 1 : 0;
    const std::string preset = dir + "/Snare damaged.z2o";
    ASSERT_TRUE(AM_Test::writeFile(preset, text));
    const ToolRun run = runTool({"--preset", preset, "--length", "0.5", "--out", dir + "/a.wav", "--quiet"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.err, "plug-in: preset " + preset + ": damaged patch: ")) << run.err;
    EXPECT_TRUE(contains(run.err, "the first on line " + std::to_string(line) + " (unknown module \"Muxti1\")"))
        << run.err;
}

} // namespace
