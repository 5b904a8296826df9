// The render tool as a user meets it: the built executable run as a process
// (HOME in the test's temporary folder), its exit status, its messages and
// the WAV file it leaves. Most runs load the stand-in instrument
// (standin/AM_RenderStandIn.cpp), whose output is known to the sample; the
// last ones load the instrument's own module.

#include "AM_RenderToolRun.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using AM_RenderTest::contains;
using AM_RenderTest::runTool;
using AM_RenderTest::ToolRun;
using AM_RenderTest::wavSamples;

std::vector<std::string> withStandIn(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"--plugin", AM_RENDER_STANDIN});
    return arguments;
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
        {{"--notes", "0:36,1:38:0"}, "--notes item 2 '1:38:0': the velocity must be a whole number from 1 to 127"},
        {{"--notes", "-1:36"}, "--notes item 1 '-1:36': the beat must be a number of quarter notes from 0 to 65536"},
        {{"--notes", "1:2:3:4:5"}, "--notes item 1 '1:2:3:4:5': an item is beat:key, beat:key:velocity or "
                                   "beat:key:velocity:length"},
        {{"--notes", "0:36:100:0"}, "--notes item 1 '0:36:100:0': the length must be a number of beats above 0 and at "
                                    "most 1024"},
        {{"--notes", "0:36:100:x"}, "--notes item 1 '0:36:100:x': the length must be"},
        // An empty item was skipped without a word: a stray comma hid a lost note.
        {{"--notes", "0:36,,1:38"}, "--notes item 2 is empty: give beat:key[:velocity[:length]] items"},
        {{"--notes", "0:36,"}, "--notes item 2 is empty"},
        {{"--notes", ","}, "--notes ',' holds no note"},
        {{"--hold", "0"}, "--hold '0' is out of range: give a number of beats above 0 and at most 1024"},
        {{"--part", "36"}, "--part '36' is not KEY:FILE: give a key from 0 to 127 and a preset file"},
        {{"--part", "128:a.z2o"}, "--part '128:a.z2o' is not KEY:FILE"},
        {{"--part", "36:"}, "--part '36:' is not KEY:FILE"},
        {{"--part", "36:a.z2o", "--part", "36:b.z2o"}, "--part '36:b.z2o': key 36 has a part already (a.z2o)"},
        {{"--part", "40:a.z2o"}, "--part 40:a.z2o: no note of the pattern 'basic' is on key 40"},
        {{"--part", "36:a.z2o", "--notes", "0:38"}, "--part 36:a.z2o: no note of --notes is on key 36"},
        {{"--part", "36:a.z2o", "--preset", "b.z2o"}, "--preset and --part exclude each other"},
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
                             "--quiet", "--part KEY:FILE", "--hold BEATS", "[basic]", "[4]", "[48000]", "[512]",
                             "[120]", "[drumkrake-render.wav]", "\n  basic ", "\n  fours ", "\n  roll ", "\n  kit ",
                             "Exit status:", "  3  "}) {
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

// The frames of the left channel from `from` on that hold `value` without a break.
std::size_t framesHolding(const std::vector<float>& samples, std::size_t from, float value)
{
    std::size_t frames = 0;
    while (2 * (from + frames) < samples.size() && std::fabs(samples[2 * (from + frames)] - value) < 1e-6f)
        ++frames;
    return frames;
}

TEST(RenderTool, NotesHoldTheirKeyForTheirLengthTheHoldOrToTheNextNoteOfAHeldSound)
{
    // The stand-in sounds while a key is held; at 120 BPM and 48 kHz a beat is 24000 frames.
    const std::string dir = AM_Test::makeTempDir("hold");
    ASSERT_TRUE(AM_Test::writeFile(dir + "/plain.z2o", "gain=1\n"));
    // Only the usage text of the meta block makes a sound held.
    ASSERT_TRUE(AM_Test::writeFile(dir + "/held.z2o", "/*@Meta\n\nUsage:\n'Hold the key: the loop runs while you "
                                                      "do.'\n\n*/\ngain=1\n"));
    // The second note of each case is softer (velocity 64), so that where
    // the first ends shows even when the second strikes at that frame.
    struct Case {
        std::string preset;
        std::vector<std::string> arguments;
        std::size_t firstHold;   // frames the note at beat 0 sounds
        std::size_t secondHold;  // frames the note at beat 2 (frame 48000) sounds
    };
    const Case cases[] = {
        {"plain.z2o", {"--notes", "0:60:127,2:60:64"}, 4800, 4800},  // a fifth of a beat
        {"plain.z2o", {"--notes", "0:60:127:1.5,2:60:64:0.5"}, 36000, 12000},
        {"plain.z2o", {"--notes", "0:60:127,2:60:64", "--hold", "0.5"}, 12000, 12000},
        // A length past the next note of its key ends there: the key is struck again.
        {"plain.z2o", {"--notes", "0:60:127:3,2:60:64"}, 48000, 4800},
        // Held: to the next note of its key, the last to the end of the render.
        {"held.z2o", {"--notes", "0:60:127,2:60:64"}, 48000, 48000},
        {"held.z2o", {"--notes", "0:60:127,2:60:64:0.25"}, 48000, 6000},
        {"held.z2o", {"--notes", "0:60:127,2:60:64", "--hold", "0.2"}, 4800, 4800},
    };
    for (const Case& test : cases) {
        std::vector<std::string> arguments = test.arguments;
        arguments.insert(arguments.end(), {"--preset", dir + "/" + test.preset, "--length", "2", "--loop", "4",
                                           "--out", dir + "/a.wav"});
        SCOPED_TRACE(test.preset + " " + test.arguments[1]);
        const ToolRun run = runTool(withStandIn(arguments));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<float> samples = wavSamples(dir + "/a.wav");
        ASSERT_EQ(samples.size(), 2u * 96000);
        EXPECT_EQ(framesHolding(samples, 0, 1.0f), test.firstHold);
        EXPECT_EQ(framesHolding(samples, 48000, 64.0f / 127.0f), test.secondHold);
    }
}

TEST(RenderTool, APartPerKeyMixesOneInstrumentPerDrum)
{
    // Two instruments of a kit: the kick's at gain 1 plays key 36, the
    // snare's at gain 0.25 key 38; struck together they sum.
    const std::string dir = AM_Test::makeTempDir("kit");
    ASSERT_TRUE(AM_Test::writeFile(dir + "/kick.z2o", "gain=1\n"));
    ASSERT_TRUE(AM_Test::writeFile(dir + "/snare.z2o", "gain=0.25\n"));
    const ToolRun run = runTool(withStandIn({"--part", "36:" + dir + "/kick.z2o", "--part", "38:" + dir + "/snare.z2o",
                                             "--notes", "0:36:127,0:38:127,1:38:127", "--length", "1", "--out",
                                             dir + "/kit.wav"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "2 instruments")) << run.out;
    const std::vector<float> samples = wavSamples(dir + "/kit.wav");
    ASSERT_EQ(samples.size(), 2u * 48000);
    EXPECT_EQ(framesHolding(samples, 0, 1.25f), 4800u);
    EXPECT_EQ(framesHolding(samples, 24000, 0.25f), 4800u);
    EXPECT_EQ(samples[2 * 10000], 0.0f);

    // A part's preset is read as --preset's is, and named by its part.
    const ToolRun missing = runTool(withStandIn({"--part", "36:" + dir + "/none.z2o", "--out", dir + "/b.wav"}));
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(contains(missing.err, "drumkrake-render: --part 36:" + dir + "/none.z2o: cannot be opened")) << missing.err;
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
        {"gain=0\n", 3, "the instrument rendered silence although 1 note played\n"},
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
    // One note repeated every bar was counted once per strike ("2 notes played").
    ASSERT_TRUE(AM_Test::writeFile(dir + "/p.z2o", "gain=0\n"));
    run = runTool(withStandIn({"--preset", dir + "/p.z2o", "--notes", "0:60", "--length", "4", "--out", dir + "/c.wav"}));
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(contains(run.err, "drumkrake-render: the instrument rendered silence although 1 note played (2 strikes "
                                  "in all: the notes repeat every 4 beats)\n"))
        << run.err;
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
