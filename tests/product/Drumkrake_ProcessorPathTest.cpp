// One sound on every processor: the default patch and four heavy presets
// rendered with each code path this machine offers, held against the plain
// path under the sound rule. The engine chooses its kernels once at load
// (AM_CPU_PATH narrows the choice) and the C library chooses its
// transcendental functions' variants at load (GLIBC_TUNABLES narrows those),
// so each path renders in a child process of this test binary, started with
// that path's environment; the child writes its renders to a file the test
// then reads. The plain path is the x86-64 baseline of both: the engine's
// SSE2 kernels and the library's variants without AVX, AVX2 or FMA. The run
// prints each path's figures against it.

#include "Drumkrake_FactorySounds.h"
#include "Drumkrake_SoundRule.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace DrumkrakeTest;

// The sounds: the default patch and four presets that run every voice stage hard.
const char* const kSounds[] = {"Default Patch", "Hi-Hat Open", "Cymbal Crash", "FX Impact Boom", "Kick Distorted"};

// The C library's variant choice narrowed to the x86-64 baseline.
constexpr const char* kPlainLibrary = "glibc.cpu.hwcaps=-AVX,-AVX2,-FMA,-FMA4,-AVX512F";

struct Path {
    const char* name;
    const char* cpuPath;        // AM_CPU_PATH
    bool plainLibrary;          // GLIBC_TUNABLES = kPlainLibrary, else unset
    bool needsAvx;
    bool needsFma;              // AVX2 and FMA: the fused ladder
};

const Path kPlain = {"plain (SSE2 kernels, baseline library)", "sse2", true, false, false};
const Path kOthers[] = {
    {"SSE2 kernels, the library's widest variants", "sse2", false, false, false},
    {"AVX kernels, baseline library", "avx", true, true, false},
    {"AVX kernels, the library's widest variants", "avx", false, true, false},
    {"AVX2/FMA kernels, baseline library", "avx2", true, true, true},
    {"AVX2/FMA kernels, the library's widest variants (the default)", "avx2", false, true, true},
};

constexpr const char* kOutputVariable = "AM_PATH_RENDERS";

// [main] Runs the tests of `filter` in a child process of this test binary
// with `variables` ("NAME=value") added to this process's environment, less
// the variables a path sets; true when the child exited with 0.
bool runInChild(const std::vector<std::string>& added, const std::string& filter)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // The child runs tests of its own choosing: gtest's variables of this
        // run (a shard of ctest's, an output file) would choose none or
        // overwrite ours.
        if (variable.rfind("AM_CPU_PATH=", 0) == 0 || variable.rfind("GLIBC_TUNABLES=", 0) == 0 ||
            variable.rfind(std::string(kOutputVariable) + "=", 0) == 0 || variable.rfind("GTEST_", 0) == 0 ||
            variable.rfind("AM_DELAY_RENDERS=", 0) == 0)
            continue;
        variables.push_back(variable);
    }
    variables.insert(variables.end(), added.begin(), added.end());
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filterArgument = "--gtest_filter=" + filter;
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* arguments[] = {program.data(), filterArgument.data(), disabled.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// [main] Renders every sound of kSounds in a child process with `path`'s
// environment; false when the child could not run or wrote nothing whole.
bool renderInChild(const Path& path, std::vector<std::vector<float>>& renders)
{
    const std::string output = AM_Test::makeTempDir("path") + "/renders.f32";
    std::vector<std::string> variables{std::string("AM_CPU_PATH=") + path.cpuPath,
                                       std::string(kOutputVariable) + "=" + output};
    if (path.plainLibrary)
        variables.push_back(std::string("GLIBC_TUNABLES=") + kPlainLibrary);
    if (!runInChild(variables, "ProcessorPaths.DISABLED_RenderTheSoundsForTheParent"))
        return false;

    // Each sound: its count of floats (uint32), then the floats.
    const std::string bytes = AM_Test::readFile(output);
    renders.clear();
    std::size_t at = 0;
    while (at + sizeof(std::uint32_t) <= bytes.size()) {
        std::uint32_t count = 0;
        std::memcpy(&count, bytes.data() + at, sizeof count);
        at += sizeof count;
        if (bytes.size() - at < std::size_t{count} * sizeof(float))
            return false;
        std::vector<float> render(count);
        std::memcpy(render.data(), bytes.data() + at, std::size_t{count} * sizeof(float));
        at += std::size_t{count} * sizeof(float);
        renders.push_back(std::move(render));
    }
    return renders.size() == std::size(kSounds);
}

TEST(ProcessorPaths, EveryPathThisMachineOffersSoundsAsThePlainPath)
{
    std::vector<std::vector<float>> plain;
    ASSERT_TRUE(renderInChild(kPlain, plain)) << "the plain path's child did not render";
    __builtin_cpu_init();
    const bool avx = __builtin_cpu_supports("avx") != 0;
    const bool fma = avx && __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
    int compared = 0;
    for (const Path& path : kOthers) {
        if ((path.needsAvx && !avx) || (path.needsFma && !fma)) {
            std::printf("path   %s: not offered here\n", path.name);
            continue;
        }
        SCOPED_TRACE(path.name);
        std::vector<std::vector<float>> renders;
        ASSERT_TRUE(renderInChild(path, renders)) << "the child did not render";
        for (std::size_t s = 0; s < std::size(kSounds); ++s) {
            const SoundComparison comparison = compareSound(renders[s], plain[s]);
            std::printf("path   %-64s %-16s %s\n", path.name, kSounds[s],
                        comparison.worst == 0.0 && comparison.sameLength ? "the same samples"
                                                                         : describe(comparison).c_str());
            EXPECT_TRUE(comparison.matches()) << kSounds[s] << ": " << describe(comparison);
        }
        ++compared;
    }
    EXPECT_GE(compared, 1);
}

// The AVX path without fused multiply-adds renders two and four voices in
// one pass with loops of its own: on a processor that has AVX, the pairing
// tests run again in a child on that path (the same bits as one voice after
// the other, every state alike).
TEST(ProcessorPaths, TheAvxPathPairsVoicesBitForBitAsOneAfterTheOther)
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx") == 0)
        GTEST_SKIP() << "no AVX on this processor";
    EXPECT_TRUE(runInChild({"AM_CPU_PATH=avx"}, "Cases/VindrelOscRenderPair.*"));
}

// The delay's line and interpolator loops run in an encoding of their own on
// the AVX paths: each path renders the delay's routes in a child, and every
// path gives the plain path's bytes, outputs and line alike.
TEST(ProcessorPaths, TheDelaySoundsBitForBitOnEveryPath)
{
    __builtin_cpu_init();
    std::vector<const char*> paths{"sse2"};
    if (__builtin_cpu_supports("avx") != 0)
        paths.push_back("avx");
    if (__builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0)
        paths.push_back("avx2");
    std::vector<std::string> renders;
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const std::string output = AM_Test::makeTempDir("delay") + "/delay.f32";
        ASSERT_TRUE(runInChild({std::string("AM_CPU_PATH=") + path, "AM_DELAY_RENDERS=" + output},
                               "LumoDelay.DISABLED_RenderTheRoutesForTheParent"));
        renders.push_back(AM_Test::readFile(output));
        ASSERT_FALSE(renders.back().empty());
        EXPECT_TRUE(renders.back() == renders.front()) << path << " differs from sse2";
    }
}

// The child's part: renders kSounds as the factory references keep them and
// writes them to the file named by AM_PATH_RENDERS. Run only by the test above.
TEST(ProcessorPaths, DISABLED_RenderTheSoundsForTheParent)
{
    const char* output = std::getenv(kOutputVariable);
    ASSERT_NE(output, nullptr);
    const std::vector<FactoryPreset> presets =
        loadFactoryPresets(std::filesystem::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "factory");
    std::string bytes;
    for (const char* name : kSounds) {
        std::vector<float> kept;
        if (std::strcmp(name, "Default Patch") == 0) {
            kept = renderKept(nullptr, 60);
        } else {
            const auto preset = std::find_if(presets.begin(), presets.end(),
                                             [&](const FactoryPreset& p) { return p.name == name; });
            ASSERT_NE(preset, presets.end()) << name;
            kept = renderKept(&*preset, preset->key);
        }
        ASSERT_FALSE(kept.empty()) << name;
        const auto count = static_cast<std::uint32_t>(kept.size());
        bytes.append(reinterpret_cast<const char*>(&count), sizeof count);
        bytes.append(reinterpret_cast<const char*>(kept.data()), kept.size() * sizeof(float));
    }
    ASSERT_TRUE(AM_Test::writeFile(output, bytes));
}

} // namespace
