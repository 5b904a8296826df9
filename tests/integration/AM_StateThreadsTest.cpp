// State saves, state loads and preset loads on the main thread while another
// thread renders, as a host does during playback. Under ThreadSanitizer
// (scripts/test --tsan) this finds any value the state writer or a load shares
// with the audio thread without publishing it; in the other builds it shows
// that the instance keeps rendering and answering throughout.

#include "integration/AM_TestHost.h"

// Built only where the build has the instrument's module.
#ifdef AM_DRUMKRAKE_DIR

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(StateThreads, SavesLoadsAndPresetChangesWhileAnotherThreadRenders)
{
    std::string error;
    auto format = AM_TestHost::Format::open(AM_TestHost::Kind::Clap, std::string(AM_DRUMKRAKE_DIR) + "/Drumkrake.clap",
                                            error);
    ASSERT_TRUE(format) << error;
    auto instance = format->create(0);
    ASSERT_TRUE(instance);
    instance->setOffline(false);
    ASSERT_TRUE(instance->activate(48000.0, 512));
    std::string initial;
    ASSERT_TRUE(instance->saveState(initial));
    const std::string factory = std::string(AM_SOURCE_DIR) + "/presets/factory/";
    const std::vector<std::string> presets = {factory + "Clave.z2o", factory + "Clap Snap.z2o"};

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> renderFailed{false};
    std::atomic<bool> notFinite{false};
    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        for (long n = 0; !stop.load(std::memory_order_acquire); ++n) {
            if (n % 40 == 0)
                instance->queueNoteOn(36 + static_cast<int>(n / 40 % 24), 0.9, static_cast<std::uint32_t>(n % 256));
            if (n % 40 == 20)
                instance->queueNoteOff(36 + static_cast<int>(n / 40 % 24), 0);
            if (!instance->process(256, left.data(), right.data())) {
                renderFailed = true;
                return;
            }
            for (float sample : left)
                if (!std::isfinite(sample))
                    notFinite = true;
            blocks.fetch_add(1, std::memory_order_release);
        }
    });

    // Several seconds of main-thread work, whatever the build's speed.
    int saves = 0, loads = 0, presetLoads = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        std::string state;
        EXPECT_TRUE(instance->saveState(state));
        ++saves;
        EXPECT_TRUE(instance->loadState(round % 2 == 0 ? state : initial));
        ++loads;
        if (round % 3 == 0) {
            EXPECT_TRUE(instance->loadPreset(presets[static_cast<std::size_t>(round / 3) % presets.size()]));
            ++presetLoads;
        }
        instance->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    audio.join();
    EXPECT_FALSE(renderFailed);
    EXPECT_FALSE(notFinite);
    EXPECT_GT(blocks.load(), 0);
    EXPECT_GT(presetLoads, 1);
    RecordProperty("saves", saves);
    RecordProperty("loads", loads);
    RecordProperty("blocks", static_cast<int>(blocks.load()));
    // The instance still saves what it was last given.
    std::string last;
    EXPECT_TRUE(instance->saveState(last));
    EXPECT_FALSE(last.empty());
    instance->deactivate();
}

// A host that automates on the audio thread: every block carries random
// parameter changes (source selectors among them, some naming sources the
// instrument does not offer) while the main thread saves the state and gives
// the instance its main-thread turns. The audio thread must write nothing the
// state writer reads without publishing it.
TEST(StateThreads, StateSavesWhileTheAudioThreadAppliesRandomParameterEvents)
{
    std::string error;
    auto format = AM_TestHost::Format::open(AM_TestHost::Kind::Clap, std::string(AM_DRUMKRAKE_DIR) + "/Drumkrake.clap",
                                            error);
    ASSERT_TRUE(format) << error;
    auto instance = format->create(0);
    ASSERT_TRUE(instance);
    instance->setOffline(false);
    std::vector<AM_TestHost::ParamInfo> params;
    for (const AM_TestHost::ParamInfo& info : instance->params())
        if (!info.bypass)
            params.push_back(info);
    ASSERT_FALSE(params.empty());
    ASSERT_TRUE(instance->activate(48000.0, 256));

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> renderFailed{false};
    std::atomic<bool> notFinite{false};
    std::thread audio([&] {
        std::mt19937 random(80);
        std::uniform_int_distribution<std::size_t> pick(0, params.size() - 1);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<float> left(256), right(256);
        for (long n = 0; !stop.load(std::memory_order_acquire); ++n) {
            if (n % 16 == 0)
                instance->queueNoteOn(36 + static_cast<int>(n / 16 % 24), 0.9, 0);
            if (n % 16 == 8)
                instance->queueNoteOff(36 + static_cast<int>(n / 16 % 24), 0);
            for (int e = 0; e < 8; ++e) {
                const AM_TestHost::ParamInfo& info = params[pick(random)];
                double value = info.minValue + unit(random) * (info.maxValue - info.minValue);
                if (info.stepped)
                    value = std::round(value);
                instance->queueParam(info.id, value, static_cast<std::uint32_t>(e * 32));
            }
            if (!instance->process(256, left.data(), right.data())) {
                renderFailed = true;
                return;
            }
            for (float sample : left)
                if (!std::isfinite(sample))
                    notFinite = true;
            blocks.fetch_add(1, std::memory_order_release);
        }
    });

    int saves = 0;
    bool everySaveWorked = true;
    std::string state;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end || blocks.load(std::memory_order_acquire) < 50) {
        state.clear();
        everySaveWorked = instance->saveState(state) && !state.empty() && everySaveWorked;
        ++saves;
        instance->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    audio.join();
    instance->idle();
    EXPECT_FALSE(renderFailed);
    EXPECT_FALSE(notFinite);
    EXPECT_TRUE(everySaveWorked);
    EXPECT_GT(saves, 10);
    RecordProperty("saves", saves);
    RecordProperty("blocks", static_cast<int>(blocks.load()));
    // What was saved under way loads back.
    ASSERT_TRUE(instance->saveState(state));
    EXPECT_TRUE(instance->loadState(state));
    instance->deactivate();
}

} // namespace

#endif
