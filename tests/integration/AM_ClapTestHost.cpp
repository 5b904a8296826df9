// The CLAP test host: clap_entry, the plug-in factory, and instances driven
// through init, activate, start processing, process, params flush, state and
// destroy, with the host extensions a plug-in may ask for.

#include "AM_CLAP/AM_ClapExtensions.h"
#include "integration/AM_TestHost.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace AM_TestHost {

namespace {

using namespace AM_Clap;

// Any event record the host sends, so that a vector of them is one allocation.
union AnyEvent {
    // CLAP events begin with their header, so the sort and the plug-in can read it whichever
    // member was filled in. The header's type then tells which record follows.
    EventHeader header;
    EventNote note;
    EventParamValue param;
    EventMidi midi;
};

// An input event list in the form the plug-in reads. The context points back at this object, so a
// list must not be copied or moved while the plug-in may use it.
struct EventList {
    InputEvents in{};
    std::vector<AnyEvent> events;

    EventList()
    {
        in.context = this;
        in.size = [](const InputEvents* list) {
            return uint32_t(static_cast<const EventList*>(list->context)->events.size());
        };
        in.get = [](const InputEvents* list, uint32_t index) -> const EventHeader* {
            const auto* self = static_cast<const EventList*>(list->context);
            // An index past the end gives null rather than reading outside the vector.
            return index < self->events.size() ? &self->events[index].header : nullptr;
        };
    }
    // CLAP wants a block's events in time order, while tests may queue them in any order. The
    // stable sort keeps the queue order of events at the same time: offsets 64, 0, 64 become 0
    // followed by the two at 64 in the order they were queued.
    void sort()
    {
        std::stable_sort(events.begin(), events.end(),
                         [](const AnyEvent& a, const AnyEvent& b) { return a.header.time < b.header.time; });
    }
};

// The plug-in's output events: parameter gestures and values are written
// down for the test as "B <id>", "V <id> <value>", "E <id>".
struct NullOutput {
    // When a record is given, its mutex must be given too, because tryPush locks it without a
    // test. Without a record, events are accepted and dropped. As in EventList, the context ties
    // the object to its address.
    OutputEvents out{};
    std::vector<std::string>* heard = nullptr;
    std::mutex* heardMutex = nullptr;
    NullOutput(std::vector<std::string>* record = nullptr, std::mutex* recordMutex = nullptr)
        : heard(record), heardMutex(recordMutex)
    {
        out.context = this;
        out.tryPush = [](const OutputEvents* list, const EventHeader* event) {
            auto* self = static_cast<NullOutput*>(list->context);
            if (!self->heard || !event || event->spaceId != kCoreEventSpaceId)
                return true;
            char text[64] = {};
            // The type alone is not enough for the cast: the size must cover the whole record
            // before its fields are read. Parameter 7 set to 0.5 is written as "V 7 0.5".
            if (event->type == kEventParamValue && event->size >= sizeof(EventParamValue)) {
                const auto* value = reinterpret_cast<const EventParamValue*>(event);
                std::snprintf(text, sizeof text, "V %u %g", value->paramId, value->value);
            } else if ((event->type == kEventParamGestureBegin || event->type == kEventParamGestureEnd) &&
                       event->size >= sizeof(EventParamGesture)) {
                const auto* gesture = reinterpret_cast<const EventParamGesture*>(event);
                std::snprintf(text, sizeof text, "%c %u", event->type == kEventParamGestureBegin ? 'B' : 'E',
                              gesture->paramId);
            } else {
                // Other events, such as notes, are accepted without a record; a false answer would
                // tell the plug-in that the queue had no room.
                return true;
            }
            // Events arrive here during process and flush, while editorEvents copies the same
            // vector under this mutex.
            std::lock_guard<std::mutex> lock(*self->heardMutex);
            self->heard->emplace_back(text);
            return true;
        };
    }
};

// Declared ahead because the two classes need each other: an instance holds its format, and the
// format creates instances.
class ClapFormat;

// True while this thread is inside an audio-thread call of the host (process,
// or params flush of an active instance).
thread_local bool tInAudioCall = false;

// Marks the calling thread as the audio thread for one scope. A test may drive main-thread and
// audio-thread calls from one thread, so the thread id cannot tell them apart. The destructor
// clears the flag instead of restoring it, so scopes must not be nested: the inner one's end would
// end the outer one's role too.
struct AudioCall {
    AudioCall() { tInAudioCall = true; }
    ~AudioCall() { tInAudioCall = false; }
};

// The host record of one instance, with the host extensions.
struct HostSide {
    // The record handed to createPlugin. Its hostData leads back to this object, which is how
    // callbacks find the state of their own instance.
    Host host{};
    // The thread that constructs the instance counts as its main thread from then on.
    std::thread::id mainThread = std::this_thread::get_id();
    // Set by the plug-in's request and taken by the next idle(), or by the destructor if no idle
    // follows. It is atomic because CLAP allows the request from any thread.
    std::atomic<bool> callbackRequested{false};
    std::atomic<int> restartRequests{0};
    std::vector<Id> timers;
    // Ids count up from 1 and are not reused after a timer is unregistered.
    Id nextTimer = 1;
    // Guarded by logMutex, since the log extension may be called from any thread.
    std::vector<std::string> logLines;
    std::mutex logMutex;
    // What the plug-in told through the host's preset-load extension.
    std::vector<std::string> presetsLoaded;
    // Each entry reads "<location>: <message>"; hostMessages adds them after the log lines.
    std::vector<std::string> presetErrors;
    // The editor: descriptors registered, flush requests, what was heard.
    std::vector<int> fds;
    // Taken by editorIdle, which answers it with a params flush while the instance is inactive.
    std::atomic<bool> flushRequested{false};
    // The lines written by NullOutput, guarded by editorMutex.
    std::vector<std::string> editorHeard;
    std::mutex editorMutex;
    // Each size asked for, including those the host refuses.
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    AM_TestHost::ResizeAnswer resizeAnswer = AM_TestHost::ResizeAnswer::Agree;
    // A size agreed to with ResizeAnswer::Follow, set at the host's next editor turn.
    bool sizePending = false;
    // Meaningful while sizePending is set; a later request replaces a size not yet applied.
    std::pair<uint32_t, uint32_t> pendingSize;
    // The params rescans the plug-in asked for ("rescan <flags>").
    std::vector<std::string> rereads;
    // Set while the plug-in's init runs. As hosts built on the CLAP helper
    // classes do, a timer or descriptor registered then is refused (those
    // hosts read the plug-in's extensions only after init and abort); the
    // refusal is logged among the host messages.
    bool initRunning = false;
    void refuseDuringInit(const char* call)
    {
        std::lock_guard<std::mutex> lock(logMutex);
        logLines.push_back(std::string(call) + " called before init returned");
    }

    // The host functions CLAP allows on the main thread only: a call from
    // another thread (or from inside an audio call) is logged among the host
    // messages as "<call> called off the main thread".
    void expectMain(const char* call)
    {
        // Both conditions are needed: inside an AudioCall the thread id may still be the main
        // thread's, yet the call counts as an audio-thread call. A wrong call is logged, not
        // blocked, so the callback carries on with its work.
        if (!tInAudioCall && std::this_thread::get_id() == mainThread)
            return;
        std::lock_guard<std::mutex> lock(logMutex);
        logLines.push_back(std::string(call) + " called off the main thread");
    }

    // Works because the constructor stored this object's address in hostData.
    static HostSide* of(const Host* host) { return static_cast<HostSide*>(host->hostData); }

    HostSide()
    {
        host.clapVersion = kVersion;
        host.hostData = this;
        host.name = "AM test host";
        host.vendor = "tarvo";
        host.url = "";
        host.version = "1.0";
        host.getExtension = &HostSide::extension;
        // Restarts are counted, not carried out; the test decides when to deactivate and activate.
        host.requestRestart = [](const Host* h) { ++of(h)->restartRequests; };
        // Nothing to wake: a block is processed whenever the test calls process().
        host.requestProcess = [](const Host*) {};
        host.requestCallback = [](const Host* h) { of(h)->callbackRequested = true; };
    }

    // Answers the plug-in's query for a host extension. The tables are static, so the returned
    // pointers outlive the call and are shared by all instances; the functions in them reach the
    // right instance through the Host pointer they receive.
    static const void* extension(const Host*, const char* id)
    {
        // First the main-thread check, then the audio-thread check. On the main thread exactly one
        // is true, depending on AudioCall; on another thread outside an AudioCall both are false.
        static const HostThreadCheck threadCheck = {
            [](const Host* h) { return !tInAudioCall && std::this_thread::get_id() == of(h)->mainThread; },
            [](const Host*) { return tInAudioCall; },
        };
        // The severity is dropped, and a null message is kept as an empty line.
        static const HostLog log = {[](const Host* h, int32_t, const char* message) {
            std::lock_guard<std::mutex> lock(of(h)->logMutex);
            of(h)->logLines.emplace_back(message ? message : "");
        }};
        // In order: rescan, clear and request_flush. The flush request has no main-thread check
        // and sets an atomic flag.
        static const HostParams params = {[](const Host* h, uint32_t flags) {
                                              of(h)->expectMain("params.rescan");
                                              of(h)->rereads.push_back("rescan " + std::to_string(flags));
                                          },
                                          [](const Host* h, Id, uint32_t) { of(h)->expectMain("params.clear"); },
                                          [](const Host* h) { of(h)->flushRequested = true; }};
        static const HostPosixFdSupport fdSupport = {
            [](const Host* h, int fd, uint32_t) {
                of(h)->expectMain("posix_fd_support.register_fd");
                if (of(h)->initRunning) {
                    of(h)->refuseDuringInit("register_fd");
                    return false;
                }
                auto& fds = of(h)->fds;
                // A negative descriptor and one already registered are refused, so editorIdle
                // reports each descriptor at most once per turn.
                if (fd < 0 || std::find(fds.begin(), fds.end(), fd) != fds.end())
                    return false;
                fds.push_back(fd);
                return true;
            },
            [](const Host* h, int fd, uint32_t) {
                // The modify call: the event flags are not stored, so it can answer only whether
                // the descriptor is registered. editorIdle reports readability whatever flags were
                // asked for.
                const auto& fds = of(h)->fds;
                return std::find(fds.begin(), fds.end(), fd) != fds.end();
            },
            [](const Host* h, int fd) {
                of(h)->expectMain("posix_fd_support.unregister_fd");
                auto& fds = of(h)->fds;
                const auto it = std::find(fds.begin(), fds.end(), fd);
                if (it == fds.end())
                    return false;
                fds.erase(it);
                return true;
            },
        };
        static const HostGui gui = {
            [](const Host*) {},
            [](const Host* h, uint32_t width, uint32_t height) {
                of(h)->expectMain("gui.request_resize");
                HostSide* side = of(h);
                // Recorded before the answer is chosen, so a test sees a refused request as well.
                side->resizeRequests.push_back({width, height});
                if (side->resizeAnswer == AM_TestHost::ResizeAnswer::Refuse)
                    return false;
                // The size is not set here but in the next editorIdle, so the plug-in gets setSize
                // after its request has returned, not from inside it.
                if (side->resizeAnswer == AM_TestHost::ResizeAnswer::Follow) {
                    side->sizePending = true;
                    side->pendingSize = {width, height};
                }
                return true;
            },
            [](const Host*) { return false; },
            [](const Host*) { return false; },
            [](const Host*, bool) {},
        };
        static const HostState state = {[](const Host* h) { of(h)->expectMain("state.mark_dirty"); }};
        static const HostLatency latency = {[](const Host* h) { of(h)->expectMain("latency.changed"); }};
        static const HostNotePorts notePorts = {[](const Host*) { return kNoteDialectClap | kNoteDialectMidi; },
                                                [](const Host*, uint32_t) {}};
        static const HostAudioPorts audioPorts = {[](const Host*, uint32_t) { return false; },
                                                  [](const Host*, uint32_t) {}};
        static const HostTrackInfo trackInfo = {[](const Host*, TrackInfo* info) {
            // The whole record is cleared first; the flag then says that the name is the one part
            // filled in.
            std::memset(info, 0, sizeof(*info));
            info->flags = kTrackInfoHasTrackName;
            std::strcpy(info->name, "Drums");
            return true;
        }};
        // The error function comes first, then the loaded function. loadPreset reads the second
        // list to confirm a load.
        static const HostPresetLoad presetLoad = {
            [](const Host* h, uint32_t, const char* location, const char*, int32_t, const char* message) {
                of(h)->presetErrors.push_back(std::string(location ? location : "") + ": " + (message ? message : ""));
            },
            [](const Host* h, uint32_t, const char* location, const char*) {
                of(h)->presetsLoaded.emplace_back(location ? location : "");
            },
        };
        // The period is ignored: there is no clock here, and each idle() fires every registered
        // timer once.
        static const HostTimerSupport timerSupport = {
            [](const Host* h, uint32_t, Id* timer) {
                of(h)->expectMain("timer_support.register_timer");
                if (of(h)->initRunning) {
                    of(h)->refuseDuringInit("register_timer");
                    return false;
                }
                // Tested before an id is taken, so a refused call uses up no id.
                if (!timer)
                    return false;
                *timer = of(h)->nextTimer++;
                of(h)->timers.push_back(*timer);
                return true;
            },
            [](const Host* h, Id timer) {
                of(h)->expectMain("timer_support.unregister_timer");
                auto& timers = of(h)->timers;
                const auto it = std::find(timers.begin(), timers.end(), timer);
                if (it == timers.end())
                    return false;
                timers.erase(it);
                return true;
            },
        };
        // strcmp must not be given a null pointer.
        if (!id)
            return nullptr;
        if (!std::strcmp(id, kExtTimerSupport))
            return &timerSupport;
        if (!std::strcmp(id, kExtPosixFdSupport))
            return &fdSupport;
        if (!std::strcmp(id, kExtGui))
            return &gui;
        if (!std::strcmp(id, kExtThreadCheck))
            return &threadCheck;
        if (!std::strcmp(id, kExtLog))
            return &log;
        if (!std::strcmp(id, kExtParams))
            return &params;
        if (!std::strcmp(id, kExtState))
            return &state;
        if (!std::strcmp(id, kExtLatency))
            return &latency;
        if (!std::strcmp(id, kExtNotePorts))
            return &notePorts;
        if (!std::strcmp(id, kExtAudioPorts))
            return &audioPorts;
        // The current and the compatibility id lead to the same table, so a plug-in that knows
        // just one of them still finds the extension.
        if (!std::strcmp(id, kExtTrackInfo) || !std::strcmp(id, kExtTrackInfoCompat))
            return &trackInfo;
        if (!std::strcmp(id, kExtPresetLoad) || !std::strcmp(id, kExtPresetLoadCompat))
            return &presetLoad;
        // Null tells the plug-in that the host lacks the extension.
        return nullptr;
    }
};

// One plug-in instance and the host it talks to. The flags active_, processing_ and guiCreated_
// follow the plug-in's state, and the methods use them to keep the order CLAP requires: activate,
// start processing, process, stop processing, deactivate. Extensions the plug-in does not offer
// stay null, and the methods that need them test for that first.
class ClapInstance final : public Instance {
public:
    ClapInstance(std::shared_ptr<ClapFormat> format, const PluginFactory* factory, const char* id);
    ~ClapInstance() override;

    // The constructor cannot return a failure, so ClapFormat::create asks here and discards an
    // instance without a plug-in. Other methods use plugin_ without a test.
    bool ok() const { return plugin_ != nullptr; }

    void setOffline(bool offline) override
    {
        if (render_)
            render_->set(plugin_, offline ? kRenderOffline : kRenderRealtime);
    }
    bool activate(double sampleRate, uint32_t maxFrames) override
    {
        // CLAP forbids activating an active plug-in, so a second call answers false and changes
        // nothing.
        if (active_)
            return false;
        // Blocks of 1 to maxFrames frames are announced; process() must stay within that range.
        active_ = plugin_->activate(plugin_, sampleRate, 1, maxFrames);
        sampleRate_ = sampleRate;
        songFrames_ = 0;
        return active_;
    }
    void deactivate() override
    {
        if (processing_) {
            // The scope ends before deactivate is called below: stopping belongs to the audio
            // thread, deactivating to the main thread.
            AudioCall audio;
            plugin_->stopProcessing(plugin_);
            processing_ = false;
        }
        if (active_)
            plugin_->deactivate(plugin_);
        active_ = false;
    }
    bool reset() override
    {
        if (!active_)
            return false;
        // CLAP places reset on the audio thread, and on an active plug-in only.
        AudioCall audio;
        plugin_->reset(plugin_);
        return true;
    }
    // A plug-in without the latency extension counts as having none.
    uint32_t latency() override { return latency_ ? latency_->get(plugin_) : 0; }

    void idle() override
    {
        // The flag is cleared before the call, so a request made inside onMainThread is kept for
        // the next idle.
        if (host_.callbackRequested.exchange(false))
            plugin_->onMainThread(plugin_);
        if (timerSupport_) {
            // A copy, because a timer's handler may register or unregister timers, which would
            // invalidate an iteration over the original vector. A timer added meanwhile fires from
            // the next idle on.
            const std::vector<Id> timers = host_.timers;
            for (Id timer : timers)
                timerSupport_->onTimer(plugin_, timer);
        }
    }

    bool editorSize(int& width, int& height) override
    {
        // Separate variables, so that width and height keep their old values when the size cannot
        // be read.
        uint32_t w = 0;
        uint32_t h = 0;
        // CLAP answers the size between create and set_parent.
        if (gui_ && !guiCreated_ && gui_->isApiSupported(plugin_, kWindowApiX11, false))
            guiCreated_ = gui_->create(plugin_, kWindowApiX11, false);
        if (!gui_ || !guiCreated_ || !gui_->getSize(plugin_, &w, &h))
            return false;
        width = int(w);
        height = int(h);
        return true;
    }
    bool openEditor(uint32_t parentWindow) override
    {
        if (!gui_ || !gui_->isApiSupported(plugin_, kWindowApiX11, false))
            return false;
        // An earlier editorSize or setEditorScale may have created the editor already; it must not
        // be created twice.
        if (!guiCreated_) {
            if (!gui_->create(plugin_, kWindowApiX11, false))
                return false;
            guiCreated_ = true;
        }
        int width = 0;
        int height = 0;
        editorSize(width, height);  // hosts read the size before they embed
        Window window{};
        window.api = kWindowApiX11;
        window.x11 = parentWindow;
        return gui_->setParent(plugin_, &window);
    }
    bool showEditor(bool visible) override
    {
        // Answers false while no editor has been created, without calling the plug-in.
        return gui_ && guiCreated_ && (visible ? gui_->show(plugin_) : gui_->hide(plugin_));
    }
    void editorIdle() override
    {
        if (host_.sizePending && gui_ && guiCreated_) {
            // Cleared before setSize, so that a new request the plug-in makes during that call is
            // kept for the next turn instead of being wiped afterwards.
            host_.sizePending = false;
            gui_->setSize(plugin_, host_.pendingSize.first, host_.pendingSize.second);
        }
        if (fdSupport_) {
            // Copied for the same reason as the timers in idle(): onFd may register or unregister
            // descriptors.
            const std::vector<int> fds = host_.fds;
            for (int fd : fds)
                fdSupport_->onFd(plugin_, fd, kPosixFdRead);
        }
        idle();
        // exchange comes first, so the request is taken even when the instance is active. No flush
        // is made then, as an active plug-in can send its events with the next process block.
        if (host_.flushRequested.exchange(false) && params_ && !active_) {
            EventList none;
            NullOutput out(&host_.editorHeard, &host_.editorMutex);
            params_->flush(plugin_, &none.in, &out.out);
        }
    }
    void closeEditor() override
    {
        // The flag is cleared after destroy and before the closing turn below, so that turn cannot
        // send a pending size to an editor that is gone. The turn lets the plug-in handle
        // outstanding callbacks, timers and flush requests.
        if (gui_ && guiCreated_)
            gui_->destroy(plugin_);
        guiCreated_ = false;
        editorIdle();
    }
    std::vector<std::string> editorEvents() override
    {
        std::lock_guard<std::mutex> lock(host_.editorMutex);
        return host_.editorHeard;
    }
    // Counts file descriptors, not timers. A test can compare it before opening and after closing
    // to see whether the editor let go of them.
    int editorRegistrations() override { return int(host_.fds.size()); }
    std::vector<std::string> hostRereads() override { return host_.rereads; }
    void setResizeAnswer(AM_TestHost::ResizeAnswer answer) override { host_.resizeAnswer = answer; }
    std::vector<std::pair<int, int>> editorResizeRequests() override
    {
        std::vector<std::pair<int, int>> sizes;
        for (const auto& [width, height] : host_.resizeRequests)
            sizes.push_back({int(width), int(height)});
        return sizes;
    }
    bool setEditorScale(double scale) override
    {
        // Creates the editor if needed, so a scale can be set before openEditor embeds it;
        // openEditor then goes on with the same editor.
        if (gui_ && !guiCreated_ && gui_->isApiSupported(plugin_, kWindowApiX11, false))
            guiCreated_ = gui_->create(plugin_, kWindowApiX11, false);
        return gui_ && guiCreated_ && gui_->setScale(plugin_, scale);
    }

    std::vector<ParamInfo> params() override
    {
        std::vector<ParamInfo> out;
        if (!params_)
            return out;
        const uint32_t count = params_->count(plugin_);
        for (uint32_t i = 0; i < count; ++i) {
            // The qualifier picks the CLAP record; the plain name is the host's own result type. A
            // parameter whose info is refused is left out, so a position in the result may differ
            // from the plug-in's index.
            AM_Clap::ParamInfo info{};
            if (!params_->getInfo(plugin_, i, &info))
                continue;
            out.push_back({info.id, info.name, info.minValue, info.maxValue, info.defaultValue,
                           (info.flags & kParamIsStepped) != 0, (info.flags & kParamIsBypass) != 0, info.module});
        }
        return out;
    }
    bool paramValue(uint32_t id, double& value) override { return params_ && params_->getValue(plugin_, id, &value); }
    bool setParam(uint32_t id, double value) override
    {
        if (!params_)
            return false;
        EventList list;
        list.events.push_back(paramEvent(id, value, 0));
        NullOutput out(&host_.editorHeard, &host_.editorMutex);
        // CLAP puts flush on the audio thread while the plug-in is active and on the main thread
        // otherwise, hence the two branches. The answer true means that the event was delivered,
        // not that the plug-in took the value.
        if (active_) {
            AudioCall audio;
            params_->flush(plugin_, &list.in, &out.out);
        } else {
            params_->flush(plugin_, &list.in, &out.out);
        }
        return true;
    }
    bool valueToText(uint32_t id, double value, std::string& text) override
    {
        // The text is passed on only after success, so a failed conversion leaves the caller's
        // string alone.
        char buffer[256] = {};
        if (!params_ || !params_->valueToText(plugin_, id, value, buffer, sizeof(buffer)))
            return false;
        text = buffer;
        return true;
    }
    bool textToValue(uint32_t id, const std::string& text, double& value) override
    {
        return params_ && params_->textToValue(plugin_, id, text.c_str(), &value);
    }

    bool saveState(std::string& state) override
    {
        if (!state_)
            return false;
        // The stream below appends, so old content has to go first.
        state.clear();
        // Takes at most 7 bytes per call, as some hosts' streams do.
        OStream stream{&state, [](const OStream* s, const void* data, uint64_t size) -> int64_t {
                           // A plug-in has to repeat its writes until all is taken: a state of 20
                           // bytes offered whole goes through as 7, 7 and 6.
                           const uint64_t n = std::min<uint64_t>(size, 7);
                           static_cast<std::string*>(s->context)->append(static_cast<const char*>(data), n);
                           return int64_t(n);
                       }};
        return state_->save(plugin_, &stream);
    }
    bool loadState(const std::string& state) override
    {
        if (!state_)
            return false;
        struct Reader {
            const std::string* text;
            // The read position advances across calls. Reader and stream live on the stack, which
            // suffices because they are used during load alone.
            size_t pos;
        } reader{&state, 0};
        IStream stream{&reader, [](const IStream* s, void* data, uint64_t size) -> int64_t {
                           auto* r = static_cast<Reader*>(s->context);
                           // At most 5 bytes per call, so the plug-in must read until it gets 0: a
                           // state of 12 bytes arrives as 5, 5, 2 and then 0, which marks the end
                           // of the stream.
                           const uint64_t n = std::min<uint64_t>({size, 5, r->text->size() - r->pos});
                           std::memcpy(data, r->text->data() + r->pos, n);
                           r->pos += n;
                           return int64_t(n);
                       }};
        return state_->load(plugin_, &stream);
    }

    void queueNoteOn(int key, double velocity, uint32_t offset) override
    {
        // Queued events wait in pending_ for the next process() that reaches the plug-in. The
        // offset counts frames from the start of that block and has to be below its length.
        pending_.events.push_back(noteEvent(kEventNoteOn, key, velocity, offset));
    }
    void queueNoteOff(int key, uint32_t offset) override
    {
        pending_.events.push_back(noteEvent(kEventNoteOff, key, 0.0, offset));
    }
    void queueParam(uint32_t id, double value, uint32_t offset) override
    {
        pending_.events.push_back(paramEvent(id, value, offset));
    }
    bool queueMidi(const uint8_t* bytes, size_t size, uint32_t offset) override
    {
        // Short channel messages only. The event starts out zeroed, so the third byte of a
        // two-byte message is 0.
        if (size < 2 || size > 3)
            return false;
        AnyEvent event{};
        event.midi.header = {sizeof(EventMidi), offset, kCoreEventSpaceId, kEventMidi, 0};
        event.midi.portIndex = 0;
        std::memcpy(event.midi.data, bytes, size);
        pending_.events.push_back(event);
        return true;
    }

    void queueProgramChange(int program, uint32_t offset) override
    {
        AnyEvent event{};
        event.midi.header = {sizeof(EventMidi), offset, kCoreEventSpaceId, kEventMidi, 0};
        // The status byte for a program change on the first channel. The mask keeps the data byte
        // within MIDI's 0 to 127: program 130 would be sent as 2.
        event.midi.data[0] = 0xC0;
        event.midi.data[1] = uint8_t(program & 0x7F);
        pending_.events.push_back(event);
    }

    std::vector<std::string> hostMessages() override
    {
        std::lock_guard<std::mutex> lock(host_.logMutex);
        std::vector<std::string> messages = host_.logLines;
        // The preset errors follow all log lines, so the result is not in the order in which the
        // messages came.
        messages.insert(messages.end(), host_.presetErrors.begin(), host_.presetErrors.end());
        return messages;
    }

    bool loadPreset(const std::string& file) override
    {
        if (!presetLoad_)
            return false;
        // The count before the call lets the check below demand exactly one new notice, naming
        // this very file. A plug-in that answers true without telling the host, or tells it twice,
        // fails the load.
        const size_t loaded = host_.presetsLoaded.size();
        const bool answer = presetLoad_->fromLocation(plugin_, kPresetLocationFile, file.c_str(), nullptr);
        return answer && host_.presetsLoaded.size() == loaded + 1 && host_.presetsLoaded.back() == file;
    }

    bool process(uint32_t frames, float* left, float* right) override
    {
        if (!active_)
            return false;
        AudioCall audio;
        // Processing starts with the first block after an activation. If the plug-in refuses to
        // start, the queued events remain for the next attempt.
        if (!processing_) {
            processing_ = plugin_->startProcessing(plugin_);
            if (!processing_)
                return false;
        }
        pending_.sort();
        float* channels[2] = {left, right};
        // One stereo output of 32-bit samples; the null pointer stands where 64-bit channels would
        // go.
        AudioBuffer output{channels, nullptr, 2, 0, 0};
        EventTransport transport{};
        transport.header = {sizeof(EventTransport), 0, kCoreEventSpaceId, kEventTransport, 0};
        transport.flags = kTransportHasTempo | kTransportHasBeatsTimeline | kTransportHasSecondsTimeline
                          | kTransportHasTimeSignature | kTransportIsPlaying;
        transport.tempo = 120.0;
        // CLAP's song positions are fixed-point numbers, so seconds and beats are multiplied by
        // their factors before the conversion.
        transport.songPosSeconds = SecTime(double(songFrames_) / sampleRate_ * double(kSecTimeFactor));
        transport.songPosBeats = BeatTime(double(songFrames_) / sampleRate_ * 2.0 * double(kBeatTimeFactor));
        // At 120 beats per minute in 4/4 time a bar lasts 2 seconds or 4 beats. At 5 seconds the
        // position is beat 10: floor(5 * 0.5) is 2, so the bar started at beat 8.
        transport.barStart = BeatTime(std::floor(double(songFrames_) / sampleRate_ * 0.5) * 4.0 * double(kBeatTimeFactor));
        transport.timeSignatureNumerator = 4;
        transport.timeSignatureDenominator = 4;
        NullOutput out(&host_.editorHeard, &host_.editorMutex);
        // No audio input and one output. The plug-in reads the sorted events from pending_, and
        // its own go to the editor record.
        Process process{steadyTime_, frames, &transport, nullptr, &output, 0, 1, &pending_.in, &out.out};
        const ProcessStatus status = plugin_->process(plugin_, &process);
        // Cleared after the block whatever the status, so no event is sent twice. Both clocks
        // advance too, even after an error.
        pending_.events.clear();
        steadyTime_ += frames;
        songFrames_ += frames;
        return status != kProcessError;
    }

private:
    static AnyEvent noteEvent(uint16_t type, int key, double velocity, uint32_t offset)
    {
        AnyEvent event{};
        event.note.header = {sizeof(EventNote), offset, kCoreEventSpaceId, type, 0};
        // The note carries no id of its own, so port, channel and key identify it, for the note-on
        // and its note-off alike.
        event.note.noteId = -1;
        event.note.portIndex = 0;
        event.note.channel = 0;
        event.note.key = int16_t(key);
        event.note.velocity = velocity;
        return event;
    }
    static AnyEvent paramEvent(uint32_t id, double value, uint32_t offset)
    {
        AnyEvent event{};
        event.param.header = {sizeof(EventParamValue), offset, kCoreEventSpaceId, kEventParamValue, 0};
        event.param.paramId = id;
        // In CLAP, -1 in these four fields is a wildcard: the value applies to the parameter as a
        // whole, not to one note, port, channel or key.
        event.param.noteId = -1;
        event.param.portIndex = -1;
        event.param.channel = -1;
        event.param.key = -1;
        event.param.value = value;
        return event;
    }

    // Declared first and so destroyed last: the module stays loaded until the other members are
    // gone, even if the caller has dropped the format.
    std::shared_ptr<ClapFormat> format_;
    HostSide host_;
    const Plugin* plugin_ = nullptr;
    const PluginParams* params_ = nullptr;
    const PluginState* state_ = nullptr;
    const PluginLatency* latency_ = nullptr;
    const PluginRender* render_ = nullptr;
    const PluginTimerSupport* timerSupport_ = nullptr;
    const PluginGui* gui_ = nullptr;
    const PluginPosixFdSupport* fdSupport_ = nullptr;
    // True between a successful create and the destroy of the plug-in's editor, whether or not it
    // is embedded or visible.
    bool guiCreated_ = false;
    const PluginPresetLoad* presetLoad_ = nullptr;
    bool active_ = false;
    bool processing_ = false;
    double sampleRate_ = 44100.0;
    // Runs on across activations, unlike songFrames_.
    int64_t steadyTime_ = 0;
    int64_t songFrames_ = 0;  // the song plays from its start at each activation
    EventList pending_;
};

// One loaded module and its plug-in factory. It has to be owned by a shared_ptr, as openClap
// arranges, since create() calls shared_from_this to let each instance keep the module loaded.
class ClapFormat final : public Format, public std::enable_shared_from_this<ClapFormat> {
public:
    ClapFormat(std::shared_ptr<Module> module, const PluginEntry* entry) : module_(std::move(module)), entry_(entry) {}
    // Runs before module_ is released, so the entry's code is still there to be called.
    ~ClapFormat() override { entry_->deinit(); }

    bool init(std::string& error)
    {
        if (!isCompatible(entry_->clapVersion)) {
            error = "incompatible CLAP version";
            return false;
        }
        if (!entry_->init(module_->path().c_str())) {
            error = "clap_entry init refused";
            entry_ = &kNoEntry;
            return false;
        }
        factory_ = static_cast<const PluginFactory*>(entry_->getFactory(kPluginFactoryId));
        if (!factory_) {
            // The entry's init has succeeded at this point, so the deinit in the destructor is its
            // counterpart.
            error = "no plug-in factory";
            return false;
        }
        return true;
    }

    std::vector<PluginInfo> plugins() override
    {
        std::vector<PluginInfo> out;
        const uint32_t count = factory_->getPluginCount(factory_);
        // A null descriptor is left out, and null strings in a descriptor become empty ones, since
        // a std::string cannot be built from null.
        for (uint32_t i = 0; i < count; ++i)
            if (const PluginDescriptor* d = factory_->getPluginDescriptor(factory_, i))
                out.push_back({d->id ? d->id : "", d->name ? d->name : "", d->vendor ? d->vendor : ""});
        return out;
    }

    std::unique_ptr<Instance> create(size_t index) override
    {
        const PluginDescriptor* d = factory_->getPluginDescriptor(factory_, uint32_t(index));
        if (!d)
            return nullptr;
        auto instance = std::make_unique<ClapInstance>(shared_from_this(), factory_, d->id);
        // The rejected instance is destroyed on return; its destructor finds no plug-in and does
        // nothing.
        if (!instance->ok())
            return nullptr;
        return instance;
    }

private:
    // Stands in after a refused init, so the destructor calls no deinit of the module.
    static inline const PluginEntry kNoEntry = {kVersion, nullptr, [] {}, nullptr};

    std::shared_ptr<Module> module_;
    const PluginEntry* entry_;
    const PluginFactory* factory_ = nullptr;
};

ClapInstance::ClapInstance(std::shared_ptr<ClapFormat> format, const PluginFactory* factory, const char* id)
    : format_(std::move(format))
{
    // The plug-in may call the host from here on, which works because host_ was constructed before
    // this body runs.
    plugin_ = factory->createPlugin(factory, &host_.host, id);
    if (!plugin_)
        return;
    // Set around init alone, so the timer and descriptor callbacks refuse registrations made
    // during it and log them.
    host_.initRunning = true;
    const bool initialised = plugin_->init(plugin_);
    host_.initRunning = false;
    if (!initialised) {
        // A plug-in that was created must be destroyed even if its init failed. The null pointer
        // then makes ok() answer false and the destructor return early.
        plugin_->destroy(plugin_);
        plugin_ = nullptr;
        return;
    }
    // Extensions are asked for after init has succeeded, as CLAP requires; a missing one leaves
    // its pointer null.
    params_ = static_cast<const PluginParams*>(plugin_->getExtension(plugin_, kExtParams));
    state_ = static_cast<const PluginState*>(plugin_->getExtension(plugin_, kExtState));
    latency_ = static_cast<const PluginLatency*>(plugin_->getExtension(plugin_, kExtLatency));
    render_ = static_cast<const PluginRender*>(plugin_->getExtension(plugin_, kExtRender));
    timerSupport_ = static_cast<const PluginTimerSupport*>(plugin_->getExtension(plugin_, kExtTimerSupport));
    gui_ = static_cast<const PluginGui*>(plugin_->getExtension(plugin_, kExtGui));
    fdSupport_ = static_cast<const PluginPosixFdSupport*>(plugin_->getExtension(plugin_, kExtPosixFdSupport));
    presetLoad_ = static_cast<const PluginPresetLoad*>(plugin_->getExtension(plugin_, kExtPresetLoad));
    // Falls back to the compatibility id when the plug-in does not know the current one.
    if (!presetLoad_)
        presetLoad_ = static_cast<const PluginPresetLoad*>(plugin_->getExtension(plugin_, kExtPresetLoadCompat));
}

ClapInstance::~ClapInstance()
{
    if (!plugin_)
        return;
    // Tears down in the reverse order of setting up: editor, processing, activation, plug-in. Each
    // step is guarded by its flag, so an instance may be dropped in any state.
    if (gui_ && guiCreated_)
        gui_->destroy(plugin_);
    if (processing_) {
        AudioCall audio;
        plugin_->stopProcessing(plugin_);
    }
    if (active_)
        plugin_->deactivate(plugin_);
    // A callback still outstanding is served now, because the plug-in cannot be called after
    // destroy.
    if (host_.callbackRequested.exchange(false))
        plugin_->onMainThread(plugin_);
    plugin_->destroy(plugin_);
}

} // namespace

std::shared_ptr<Format> openClap(const std::string& path, std::string& error)
{
    std::shared_ptr<Module> module = Module::load(path, error);
    if (!module)
        return nullptr;
    const auto* entry = static_cast<const PluginEntry*>(module->symbol("clap_entry"));
    if (!entry) {
        error = "no clap_entry";
        return nullptr;
    }
    // The format shares ownership of the module, which therefore stays loaded after this function
    // returns. If init fails, both are released here and the caller gets null with the reason in
    // error.
    auto format = std::make_shared<ClapFormat>(module, entry);
    if (!format->init(error))
        return nullptr;
    return format;
}

} // namespace AM_TestHost
