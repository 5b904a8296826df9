// The CLAP adapter's host calls stay on the host's main thread: an engine
// notice raised on another thread (the way a worker reports a program load
// or a latency change) makes no main-thread host call there; it asks for a
// main-thread callback, and the owed calls happen at the next main-thread
// turn (onMainThread, or the timer tick where the host has timer support),
// once each.

#include "AM_CLAP/AM_ClapExtensions.h"
#include "AM_CLAP/AM_ClapPlugin.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/ObjectTree/AM_Messages.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/AM_PluginAdapterCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace AM_Clap;

// A host that notes each main-thread call with the thread it came on.
struct RecordingHost {
    Host host{};
    bool timers = false;
    Id timerId = kInvalidId;
    std::atomic<int> callbackRequests{0};
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> calls;

    static RecordingHost* of(const Host* h) { return static_cast<RecordingHost*>(h->hostData); }
    void note(const char* call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.emplace_back(call, std::this_thread::get_id());
    }
    std::vector<std::pair<std::string, std::thread::id>> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(calls, {});
    }

    explicit RecordingHost(bool withTimers) : timers(withTimers)
    {
        host.clapVersion = kVersion;
        host.hostData = this;
        host.name = "recording host";
        host.vendor = host.url = host.version = "";
        host.getExtension = &RecordingHost::extension;
        host.requestRestart = [](const Host*) {};
        host.requestProcess = [](const Host*) {};
        host.requestCallback = [](const Host* h) { ++of(h)->callbackRequests; };
    }

    static const void* extension(const Host* h, const char* id)
    {
        static const HostParams params = {[](const Host* h, uint32_t) { of(h)->note("params.rescan"); },
                                          [](const Host*, Id, uint32_t) {}, [](const Host*) {}};
        static const HostState state = {[](const Host* h) { of(h)->note("state.mark_dirty"); }};
        static const HostLatency latency = {[](const Host* h) { of(h)->note("latency.changed"); }};
        static const HostTimerSupport timerSupport = {
            [](const Host* h, uint32_t, Id* timer) {
                *timer = of(h)->timerId = 7;
                return true;
            },
            [](const Host*, Id) { return true; },
        };
        if (!std::strcmp(id, kExtParams))
            return &params;
        if (!std::strcmp(id, kExtState))
            return &state;
        if (!std::strcmp(id, kExtLatency))
            return &latency;
        if (!std::strcmp(id, kExtTimerSupport))
            return of(h)->timers ? &timerSupport : nullptr;
        return nullptr;
    }
};

TEST(ClapPluginThreads, NoticesOffTheMainThreadAreToldToTheHostAtItsNextMainThreadTurn)
{
    static const PluginDescriptor descriptor{kVersion, "com.tarvo.Drumkrake", "Drumkrake", "", "", "", "", "", "",
                                             nullptr};
    struct Case {
        const char* name;
        bool hostTimers;
        int code;
        std::vector<std::string> owed;
    };
    const Case cases[] = {
        {"program load, callback only", false, AM_HostPatchChanged, {"params.rescan", "state.mark_dirty"}},
        {"program load, timer tick", true, AM_HostPatchChanged, {"params.rescan", "state.mark_dirty"}},
        {"latency while inactive", false, AM_HostLatencyChanged, {"latency.changed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost recorder(c.hostTimers);
        auto* owner = new AM_ClapPlugin(&descriptor, &recorder.host, ::kDrumkrakePluginId);
        const Plugin* plugin = owner->record();
        ASSERT_TRUE(plugin->init(plugin));
        plugin->onMainThread(plugin);  // answers init's callback (and registers the timer)
        recorder.taken();
        const int asked = recorder.callbackRequests.load();

        std::thread worker([&] {
            owner->core()->engine().notifyHost(c.code, 0);
            owner->core()->engine().notifyHost(c.code, 0);
        });
        worker.join();
        EXPECT_TRUE(recorder.taken().empty()) << "a main-thread host call was made on the notice's thread";
        EXPECT_EQ(recorder.callbackRequests.load(), asked + 1) << "one callback for both notices";

        if (c.hostTimers) {
            ASSERT_NE(recorder.timerId, kInvalidId);
            const auto* timer = static_cast<const PluginTimerSupport*>(plugin->getExtension(plugin, kExtTimerSupport));
            ASSERT_NE(timer, nullptr);
            timer->onTimer(plugin, recorder.timerId);
        } else {
            plugin->onMainThread(plugin);
        }
        std::vector<std::string> made;
        for (const auto& [call, thread] : recorder.taken()) {
            EXPECT_EQ(thread, std::this_thread::get_id()) << call;
            made.push_back(call);
        }
        EXPECT_EQ(made, c.owed);
        // Owed once: the next turn has nothing left to tell.
        plugin->onMainThread(plugin);
        EXPECT_TRUE(recorder.taken().empty());
        plugin->destroy(plugin);
    }
}

} // namespace
