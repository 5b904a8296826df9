// The instrument as a new user meets it: `cmake --install` of this build into
// an empty home folder, then the installed files loaded as hosts find them
// (the CLAP file and the VST2 module are links to the VST3 bundle's file).
// MIDI program changes 0 and 1 load the presets the README's Programs table
// names, the VST3 program list and the VST2 programs show those names, and
// a program change with no preset says so in one log line.

#include "integration/AM_InstallRun.h"
#include "integration/AM_TestHost.h"

#ifdef AM_BUILD_DIR

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using AM_TestHost::Format;
using AM_TestHost::Instance;
using AM_TestHost::Kind;
using AM_TestHost::ParamInfo;
using AM_TestHost::runInstall;

namespace {

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The rows "| n | preset | ... |" of the README's table of programs, in order.
std::vector<std::string> readmePrograms()
{
    std::ifstream readme(std::string(AM_SOURCE_DIR) + "/README.md");
    std::vector<std::string> names;
    // The table whose first column is "program" (its preset in the second).
    bool inSection = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("#", 0) == 0 || line.empty()) {
            inSection = false;
            continue;
        }
        if (line.rfind("| program |", 0) == 0)
            inSection = true;
        const size_t middle = line.find('|', 1);
        const size_t end = middle == std::string::npos ? middle : line.find('|', middle + 1);
        if (!inSection || line.rfind("|", 0) != 0 || end == std::string::npos || line.back() != '|')
            continue;
        const std::string number = trimmed(line.substr(1, middle - 1));
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
            continue;
        EXPECT_EQ(std::stoul(number), names.size()) << line;
        names.push_back(trimmed(line.substr(middle + 1, end - middle - 1)));
    }
    return names;
}

std::vector<std::string> listedPrograms()
{
    std::ifstream list(std::string(AM_SOURCE_DIR) + "/plugin/MidiPrograms.txt");
    std::vector<std::string> names;
    for (std::string line; std::getline(list, line);)
        names.push_back(line);
    return names;
}

class FreshInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("HOME");
        oldHome_ = old ? old : "";
        home_ = AM_Test::makeTempDir("fresh-install");
        const std::string log = home_ + "/install.log";
        ASSERT_EQ(runInstall(home_, log), 0) << AM_Test::readFile(log);
        // The instances read their folders below HOME.
        ::setenv("HOME", home_.c_str(), 1);
    }
    void TearDown() override { ::setenv("HOME", oldHome_.c_str(), 1); }

    std::unique_ptr<Instance> make(Kind kind, const std::string& file)
    {
        std::string error;
        formats_.push_back(Format::open(kind, home_ + "/" + file, error));
        EXPECT_TRUE(formats_.back()) << file << ": " << error;
        auto instance = formats_.back() ? formats_.back()->create(0) : nullptr;
        if (instance && !instance->activate(48000.0, 256))
            instance.reset();
        return instance;
    }
    std::string factoryPreset(const std::string& name) const
    {
        return home_ + "/.tarvo/Drumkrake/Presets/Drumkrake/" + name + ".z2o";
    }
    // Renders blocks with the host's main-thread turns until `done` or five seconds.
    template <class Done>
    static bool runUntil(Instance& instance, Done done)
    {
        float left[256], right[256];
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            instance.process(256, left, right);
            instance.idle();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Whether every engine parameter of `instance` holds the value it has in `reference`.
    static bool sameValues(Instance& instance, Instance& reference, const std::vector<ParamInfo>& params)
    {
        for (const ParamInfo& param : params) {
            double a = 0.0, b = 0.0;
            if (!instance.paramValue(param.id, a) || !reference.paramValue(param.id, b))
                return false;
            if (std::fabs(a - b) > 1e-6 * std::max(1.0, param.maxValue - param.minValue))
                return false;
        }
        return true;
    }

    std::string oldHome_;
    std::string home_;
    std::vector<std::shared_ptr<Format>> formats_;
};

TEST_F(FreshInstall, ProgramChangesZeroAndOneLoadThePresetsOfTheReadmeTable)
{
    const std::vector<std::string> table = readmePrograms();
    ASSERT_EQ(table.size(), 32u);
    EXPECT_EQ(table, listedPrograms()) << "the README's table and plugin/MidiPrograms.txt differ";

    // The formats offer the table's names, in its order.
    auto vst3 = make(Kind::Vst3, ".vst3/Drumkrake.vst3");
    auto vst2 = make(Kind::Vst2, ".vst/Drumkrake.so");
    ASSERT_TRUE(vst3 && vst2);
    EXPECT_EQ(vst3->programNames(), table);
    EXPECT_EQ(vst2->programNames(), table);

    auto clap = make(Kind::Clap, ".clap/Drumkrake.clap");
    ASSERT_TRUE(clap);
    std::vector<ParamInfo> params;
    for (const ParamInfo& param : clap->params())
        if (!param.bypass)
            params.push_back(param);
    ASSERT_GT(params.size(), 100u);
    for (int program : {0, 1}) {
        SCOPED_TRACE(table[size_t(program)]);
        // The preset loaded by path is what the program change has to give.
        auto reference = make(Kind::Clap, ".clap/Drumkrake.clap");
        ASSERT_TRUE(reference && reference->loadPreset(factoryPreset(table[size_t(program)])));
        ASSERT_FALSE(sameValues(*clap, *reference, params)) << "the presets differ from what is loaded";
        const uint8_t change[2] = {0xC0, uint8_t(program)};
        ASSERT_TRUE(clap->queueMidi(change, 2, 0));
        EXPECT_TRUE(runUntil(*clap, [&] { return sameValues(*clap, *reference, params); }));
        // The VST3 Program parameter loads the same program.
        ASSERT_TRUE(vst3->selectProgram(program + 1));
        ASSERT_TRUE(vst3->selectProgram(program));
        EXPECT_TRUE(runUntil(*vst3, [&] { return sameValues(*vst3, *reference, params); }));
    }
}

// What Ardour sends in the first block of a MIDI track that its MIDI
// generator feeds: a general-MIDI reset, bank 0 and program = channel on
// every channel, then the drum kit (bank 1, program 0) on channel 10. A VST3
// host hands each program change to the Program parameter instead (Ardour
// 7.3 as program 0, from its processing thread).
void queueProgramReset(Instance& instance, Kind kind)
{
    if (kind == Kind::Vst3) {
        std::thread processing([&] {
            for (int channel = 0; channel < 16; ++channel)
                instance.setParam(0x7F000002u, 0.0);
        });
        processing.join();
        return;
    }
    for (int channel = 0; channel < 16; ++channel) {
        const uint8_t bankHigh[3] = {uint8_t(0xB0 | channel), 0, 0};
        const uint8_t bankLow[3] = {uint8_t(0xB0 | channel), 32, 0};
        const uint8_t program[2] = {uint8_t(0xC0 | channel), uint8_t(channel)};
        instance.queueMidi(bankHigh, 3, 0);
        instance.queueMidi(bankLow, 3, 0);
        instance.queueMidi(program, 2, 0);
    }
    const uint8_t kitHigh[3] = {0xB9, 0, 1};
    const uint8_t kitLow[3] = {0xB9, 32, 0};
    const uint8_t kit[2] = {0xC9, 0};
    instance.queueMidi(kitHigh, 3, 0);
    instance.queueMidi(kitLow, 3, 0);
    instance.queueMidi(kit, 2, 0);
}

TEST_F(FreshInstall, AProgramPickedInTheHostIsSavedAndARestoredProjectPlaysItThroughTheHostsProgramCalls)
{
    constexpr int kHat = 9;  // "Hi-Hat Closed"
    const std::string pickedFooter[] = {"vst3-program=9\n", "vst2-program=9\n"};
    int row = 0;
    for (const auto& [kind, file] : {std::pair{Kind::Vst3, ".vst3/Drumkrake.vst3"}, {Kind::Vst2, ".vst/Drumkrake.so"}}) {
        SCOPED_TRACE(AM_TestHost::kindName(kind));
        // Offline, so that a program change loads in the block that carries it.
        auto makeOffline = [&] {
            std::string error;
            formats_.push_back(Format::open(kind, home_ + "/" + file, error));
            auto instance = formats_.back() ? formats_.back()->create(0) : nullptr;
            if (instance) {
                instance->setOffline(true);
                if (!instance->activate(48000.0, 256))
                    instance.reset();
            }
            return instance;
        };
        // The host's program list, as Ardour picks from it: VST2
        // effSetProgram, VST3 the Program parameter on the main thread
        // (controller and processor queue) with no block before the save.
        auto pick = [&](Instance& instance) {
            return kind == Kind::Vst2 ? instance.selectProgram(kHat) : instance.setParam(0x7F000002u, double(kHat));
        };
        auto reference = makeOffline();
        auto picked = makeOffline();
        auto restored = makeOffline();
        ASSERT_TRUE(reference && picked && restored);
        const std::vector<ParamInfo> params = reference->params();
        auto initial = makeOffline();
        ASSERT_TRUE(initial);
        float left[256], right[256];
        ASSERT_TRUE(pick(*reference));
        ASSERT_TRUE(reference->process(256, left, right));
        ASSERT_FALSE(sameValues(*initial, *reference, params)) << "the program did not load";

        ASSERT_TRUE(pick(*picked));
        std::string state;
        ASSERT_TRUE(picked->saveState(state));
        EXPECT_NE(state.find(pickedFooter[row++]), std::string::npos) << "the host's choice is not saved";

        // Ardour's order on opening the project: the program again, the
        // state, then the track's program reset in the first block and
        // again in a later one.
        ASSERT_TRUE(pick(*restored));
        ASSERT_TRUE(restored->loadState(state));
        for (int turn = 0; turn < 2; ++turn) {
            queueProgramReset(*restored, kind);
            ASSERT_TRUE(restored->process(256, left, right));
            restored->idle();
            EXPECT_TRUE(sameValues(*restored, *reference, params)) << "block " << turn;
        }
        std::string again;
        ASSERT_TRUE(restored->saveState(again));
        EXPECT_NE(again.find(pickedFooter[row - 1]), std::string::npos) << "the restored choice is not shown";

        // In real time as well: the pick is in the state saved right after it.
        auto live = make(kind, file);
        ASSERT_TRUE(live && pick(*live));
        std::string liveState;
        ASSERT_TRUE(live->saveState(liveState));
        auto reopened = makeOffline();
        ASSERT_TRUE(reopened && reopened->loadState(liveState));
        EXPECT_TRUE(sameValues(*reopened, *reference, params)) << "real time";
    }
}

TEST_F(FreshInstall, AProgramChangeWithoutPresetLogsOneLine)
{
    auto clap = make(Kind::Clap, ".clap/Drumkrake.clap");
    ASSERT_TRUE(clap);
    // The module logs to standard error; catch it in a file for the test.
    const std::string logFile = home_ + "/stderr.txt";
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ::dup2(file, 2);
    ::close(file);
    const uint8_t change[2] = {0xC0, 40};
    ASSERT_TRUE(clap->queueMidi(change, 2, 0));
    const std::string expected = "MIDI program 40 of bank 0 has no preset";
    const bool logged = runUntil(*clap, [&] {
        std::fflush(stderr);
        return AM_Test::readFile(logFile).find(expected) != std::string::npos;
    });
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    const std::string text = AM_Test::readFile(logFile);
    EXPECT_TRUE(logged) << text;
    size_t lines = 0;
    for (size_t at = text.find(expected); at != std::string::npos; at = text.find(expected, at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << text;
}

} // namespace

#endif // AM_BUILD_DIR
