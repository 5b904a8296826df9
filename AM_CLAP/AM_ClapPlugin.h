#pragma once
// AM_ClapPlugin: the CLAP plug-in record of one instance, a thin layer over
// the adapter core. It answers the plug-in calls and the extensions (audio
// and note ports, params, state, latency, render, timer and posix-fd
// support, note names, remote controls, track info, preset load) and turns
// the host's events and transport into the core's.
//
// Design note:
// - Life: the factory constructs it (no engine yet); init creates the core
//   with the host's name (the engine's createCoreObjects runs there), asks
//   for the host's extensions and for a main-thread callback, at which (or
//   at activation or editor open, if sooner) it registers a timer where the
//   host offers timer support; destroy deletes it (core tear-down included).
// - Threads: process, reset, start/stop processing and the flush of an
//   active instance run on the host's audio thread; everything else on its
//   main thread. The audio thread never calls a host function other than
//   requestCallback, which the CLAP interface allows from any thread.
// - Deferred work: when the engine recorded work for the main thread during
//   a block, process asks for a main-thread callback; onMainThread carries it
//   out (and the whole timer tick when the host has no timer support), so
//   program changes, MIDI-learn saves and latency changes happen with no
//   editor open and during offline renders.
// - Host notifications (code 3 latency, 2 program loaded): a latency change
//   while active asks the host for a restart and is announced at the next
//   activation; a program load asks the host to rescan parameter values,
//   marks the state dirty and refreshes the editor. A notice that arrives off
//   the main thread only records what is owed (owedHostCalls) and asks for a
//   main-thread callback; onMainThread and the timer tick make the calls. A
//   notice raised while the core works on the main thread is owed too and
//   told once the work is done (HeldHostCalls), so the notices of one
//   program load make one rescan.
// - Parameter ids are the host index of the core (the public order, fixed
//   per version; new parameters are appended), plain values.
// - The editor (AM_ClapPlugin_Gui.cpp): the gui extension for X11, embedded
//   only. create makes nothing yet; set_parent opens the editor inside the
//   host's window and registers the X connection's descriptor with the
//   host's posix-fd support; the timer tick drives its idle after the core's
//   turn. A failed open answers false and leaves the gui created, so a
//   later set_parent may try again. destroy closes it (descriptor first).
// - Editor gestures reach the host as parameter events: the main thread
//   queues begin, value and end (lock-free, in order) and asks for a flush;
//   process and params flush hand them to the host's output list, a whole
//   gesture's events in the order queued.

#include "AM_CLAP/AM_ClapAbi.h"
#include "AM_CLAP/AM_ClapExtensions.h"
#include "AudioModulesFrame/AM_LockFreeQueue.h"
#include "plugin/editor/AM_EditorHostLink.h"
#include "product/AM_PluginAdapterCore.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class AM_PluginEditor;

class AM_ClapPlugin : private AM_EditorHostLink {
public:
    // [main] A plug-in record for the product row's id and the host; the
    // engine is made in init.
    AM_ClapPlugin(const AM_Clap::PluginDescriptor* descriptor, const AM_Clap::Host* host, std::uint32_t pluginId);
    ~AM_ClapPlugin();
    AM_ClapPlugin(const AM_ClapPlugin&) = delete;
    AM_ClapPlugin& operator=(const AM_ClapPlugin&) = delete;

    // [main] The record the host holds.
    const AM_Clap::Plugin* record() const noexcept { return &plugin; }
    // [any] The instance behind a record.
    static AM_ClapPlugin* of(const AM_Clap::Plugin* plugin) noexcept;
    // [any] The core; null before init.
    AM_PluginAdapterCore* core() noexcept { return adapterCore.get(); }

    // Timer period of the idle tick, in milliseconds.
    static constexpr std::uint32_t kTimerPeriodMs = 30;
    // Editor events waiting for the host's next flush or process.
    static constexpr std::size_t kHostEventQueueSize = 1024;
    // [main] The open editor, or null (tests).
    AM_PluginEditor* editorForTests() noexcept { return editor.get(); }
    // The gui extension's record (AM_ClapPlugin_Gui.cpp).
    static const AM_Clap::PluginGui kGuiExtension;

private:
    // Plug-in calls.
    static bool init(const AM_Clap::Plugin* plugin) noexcept;
    static void destroy(const AM_Clap::Plugin* plugin) noexcept;
    static bool activate(const AM_Clap::Plugin* plugin, double sampleRate, std::uint32_t minFrames,
                         std::uint32_t maxFrames) noexcept;
    static void deactivate(const AM_Clap::Plugin* plugin) noexcept;
    static bool startProcessing(const AM_Clap::Plugin* plugin) noexcept;
    static void stopProcessing(const AM_Clap::Plugin* plugin) noexcept;
    static void reset(const AM_Clap::Plugin* plugin) noexcept;
    static AM_Clap::ProcessStatus process(const AM_Clap::Plugin* plugin, const AM_Clap::Process* process) noexcept;
    static const void* extension(const AM_Clap::Plugin* plugin, const char* id) noexcept;
    static void onMainThread(const AM_Clap::Plugin* plugin) noexcept;

    bool initialise();
    // [main] Registers the idle tick's timer once, where the host offers
    // timer support: at the first main-thread callback, activation or
    // editor open after init, whichever comes first.
    void registerHostTimer() noexcept;
    // [any] Debug builds: a call on a thread CLAP rules out for `function`
    // (as the host's thread check answers) is noted for the log; release
    // builds check nothing.
    void expectThread(bool mainThread, const char* function) const noexcept;
    AM_Clap::ProcessStatus render(const AM_Clap::Process& process);
    void addEvent(const AM_Clap::EventHeader& event);
    // [any] The core's notices; off the main thread they are owed (see the design note).
    static void hostNotification(std::int32_t code, std::int32_t value, void* context) noexcept;
    // [main] The host calls of the owed notices (kOwedLatency, kOwedPatch).
    void tellHost(std::uint32_t owed) noexcept;
    // [main] The calls notices off the main thread left owed, once.
    void tellHostOwed() noexcept;
    // [main] Holds the host calls of the core's notices while the core works
    // on the main thread (its tick, deferred work, a preset load); the last
    // one to go makes the owed calls, once. A program change raises two
    // notices (its preset name, then the load itself): one rescan answers both.
    class HeldHostCalls {
    public:
        explicit HeldHostCalls(AM_ClapPlugin& plugin) noexcept : owner(plugin) { ++owner.heldHostCalls; }
        ~HeldHostCalls()
        {
            if (--owner.heldHostCalls == 0)
                owner.tellHostOwed();
        }
        HeldHostCalls(const HeldHostCalls&) = delete;
        HeldHostCalls& operator=(const HeldHostCalls&) = delete;

    private:
        AM_ClapPlugin& owner;
    };
    template <typename T>
    const T* hostExtension(const char* id, const char* compatId = nullptr) const;

    // Extensions (AM_ClapPluginExtensions.cpp).
    friend struct AM_ClapExtensionTable;
    void trackInfoChanged();
    bool loadPreset(std::uint32_t locationKind, const char* location, const char* loadKey);
    // [main] A message for the host's log (clap.log), when the host has one.
    void logToHost(std::int32_t severity, const std::string& message) const;
    void buildRemotePages();

    // Editor (AM_ClapPlugin_Gui.cpp).
    struct HostEvent {
        std::uint16_t type = 0;  // kEventParamGestureBegin, kEventParamValue or kEventParamGestureEnd
        std::uint32_t paramId = 0;
        double value = 0.0;
    };
    friend struct AM_ClapGui;
    // [main] A timer tick or main-thread turn reached the editor.
    void editorIdle();
    // [main] The X connection's descriptor became readable.
    void editorEvents(int fd);
    // [main] A state or program was loaded: the editor follows.
    void editorRefresh();
    // [audio while active, else main] The queued editor events into out.
    void flushHostEvents(const AM_Clap::OutputEvents* out) noexcept;
    void queueHostEvent(const HostEvent& event);
    void beginGesture(std::uint32_t hostIndex) override;
    void performEdit(std::uint32_t hostIndex, double plainValue) override;
    void endGesture(std::uint32_t hostIndex) override;
    bool requestResize(int width, int height) override;
    // [main] The editor loaded a preset: the host rereads values and texts
    // (the state is dirty as well).
    void presetLoaded() override;
    void editorConnectionLost() override { unregisterEditorFd(); }
    void unregisterEditorFd();

    AM_Clap::Plugin plugin{};
    const AM_Clap::Host* host = nullptr;
    std::uint32_t pluginId = 0;
    std::unique_ptr<AM_PluginAdapterCore> adapterCore;

    const AM_Clap::HostLog* hostLog = nullptr;
    const AM_Clap::HostLatency* hostLatency = nullptr;
    const AM_Clap::HostParams* hostParams = nullptr;
    const AM_Clap::HostState* hostState = nullptr;
    const AM_Clap::HostTimerSupport* hostTimers = nullptr;
    const AM_Clap::HostTrackInfo* hostTrackInfo = nullptr;
    const AM_Clap::HostPresetLoad* hostPresetLoad = nullptr;
    const AM_Clap::HostThreadCheck* hostThreadCheck = nullptr;
    const AM_Clap::HostGui* hostGui = nullptr;
    const AM_Clap::HostPosixFdSupport* hostFds = nullptr;

    std::unique_ptr<AM_PluginEditor> editor;  // from gui create to gui destroy
    bool guiCreated = false;
    int registeredFd = -1;
    AM_LockFreeQueue<HostEvent, kHostEventQueueSize> hostEvents;
    // An event taken from the queue that the host's list refused; sent first next time.
    HostEvent heldEvent;
    bool hasHeldEvent = false;
    std::atomic<int> droppedHostEvents{0};

    AM_Clap::Id timerId = AM_Clap::kInvalidId;
    bool timerAsked = false;
    bool latencyPending = false;
    std::atomic<bool> callbackRequested{false};
    // Host calls owed by notices that arrived off the main thread.
    static constexpr std::uint32_t kOwedLatency = 1;
    static constexpr std::uint32_t kOwedPatch = 2;
    std::atomic<std::uint32_t> owedHostCalls{0};
    int heldHostCalls = 0;  // [main] HeldHostCalls open now
    std::string trackName;
    // The host makes the instance on its main thread.
    std::thread::id mainThread = std::this_thread::get_id();
    // Remote-control pages: per module, its first eight host parameters.
    std::vector<AM_Clap::RemoteControlsPage> remotePages;
};
