// The CLAP plug-in calls: life cycle, activation, the block call with its
// events and transport, main-thread callbacks and host notifications.

#include "AM_CLAP/AM_ClapPlugin.h"
#include "plugin/editor/AM_PluginEditor.h"

#include "AudioModulesFrame/AM_AudioManager.h"

#include <algorithm>
#include <cstring>

using namespace AM_Clap;

// Fills the C function table that the host calls through. The static members stand in as plain
// function pointers, and pluginData leads each call back to the instance. The host keeps a pointer
// into this object, so the object must stay at its address until destroy.
AM_ClapPlugin::AM_ClapPlugin(const PluginDescriptor* descriptor, const Host* clapHost, std::uint32_t id)
    : host(clapHost), pluginId(id)
{
    plugin.desc = descriptor;
    plugin.pluginData = this;
    plugin.init = &AM_ClapPlugin::init;
    plugin.destroy = &AM_ClapPlugin::destroy;
    plugin.activate = &AM_ClapPlugin::activate;
    plugin.deactivate = &AM_ClapPlugin::deactivate;
    plugin.startProcessing = &AM_ClapPlugin::startProcessing;
    plugin.stopProcessing = &AM_ClapPlugin::stopProcessing;
    plugin.reset = &AM_ClapPlugin::reset;
    plugin.process = &AM_ClapPlugin::process;
    plugin.getExtension = &AM_ClapPlugin::extension;
    plugin.onMainThread = &AM_ClapPlugin::onMainThread;
}

AM_ClapPlugin::~AM_ClapPlugin()
{
    // A host that destroys the instance with the editor open: the editor goes first.
    unregisterEditorFd();
    editor.reset();
    if (timerId != kInvalidId && hostTimers != nullptr && hostTimers->unregisterTimer != nullptr)
        hostTimers->unregisterTimer(host, timerId);
    // Reset by hand so that the core goes while the members declared after it still exist; its
    // notices carry a raw pointer to this object and read those members. Implicit destruction
    // would take them first.
    adapterCore.reset();
}

AM_ClapPlugin* AM_ClapPlugin::of(const Plugin* record) noexcept
{
    // Null for a null record, so each caller tests the result before touching the instance.
    return record != nullptr ? static_cast<AM_ClapPlugin*>(record->pluginData) : nullptr;
}

template <typename T>
const T* AM_ClapPlugin::hostExtension(const char* id, const char* compatId) const
{
    if (host == nullptr || host->getExtension == nullptr)
        return nullptr;
    // The current id is tried first and the compat id only when the host does not know it. The
    // cast below is unchecked, so the caller must pair T with the right id.
    const void* found = host->getExtension(host, id);
    if (found == nullptr && compatId != nullptr)
        found = host->getExtension(host, compatId);
    return static_cast<const T*>(found);
}

void AM_ClapPlugin::expectThread(bool mainThread, const char* function) const noexcept
{
#ifndef NDEBUG
    // The check needs both the host's extension and a core to note the fault in. A mismatch is
    // only recorded; the call itself goes on.
    if (hostThreadCheck == nullptr || !adapterCore)
        return;
    bool (*check)(const Host*) = mainThread ? hostThreadCheck->isMainThread : hostThreadCheck->isAudioThread;
    if (check != nullptr && !check(host))
        adapterCore->noteWrongThread(function);
#else
    (void)mainThread;
    (void)function;
#endif
}

// ---------------------------------------------------------------------------
// Life cycle

bool AM_ClapPlugin::init(const Plugin* record) noexcept
{
    AM_ClapPlugin* self = of(record);
    if (self == nullptr || !self->initialise())
        return false;
    // Comes after initialise, because the thread check and the core it reports to do not exist
    // before.
    self->expectThread(true, "init");
    return true;
}

bool AM_ClapPlugin::initialise()
{
    // A second init on a live instance succeeds without building another core.
    if (adapterCore)
        return true;
    const char* hostName = host != nullptr && host->name != nullptr ? host->name : "";
    // The core gets this as the context of its notices. A notice raised on this thread during
    // create finds adapterCore and the extension pointers still null, and tellHost skips the host
    // calls that need them.
    adapterCore = AM_PluginAdapterCore::create(pluginId, AM_PluginAdapterCore::Format::Clap, hostName,
                                               &AM_ClapPlugin::hostNotification, this);
    // Leaves before any extension is fetched; adapterCore stays null, so the other entry points
    // refuse or do nothing, and a later init may try again.
    if (!adapterCore)
        return false;
    hostLog = hostExtension<HostLog>(kExtLog);
    hostLatency = hostExtension<HostLatency>(kExtLatency);
    hostParams = hostExtension<HostParams>(kExtParams);
    hostState = hostExtension<HostState>(kExtState);
    hostTimers = hostExtension<HostTimerSupport>(kExtTimerSupport);
    hostTrackInfo = hostExtension<HostTrackInfo>(kExtTrackInfo, kExtTrackInfoCompat);
    hostPresetLoad = hostExtension<HostPresetLoad>(kExtPresetLoad, kExtPresetLoadCompat);
    hostThreadCheck = hostExtension<HostThreadCheck>(kExtThreadCheck);
    hostGui = hostExtension<HostGui>(kExtGui);
    hostFds = hostExtension<HostPosixFdSupport>(kExtPosixFdSupport);
    // The timer is registered at the first main-thread turn after init:
    // hosts read the plug-in's timer-support extension only once init has
    // returned, and some refuse (or abort on) a timer registered before.
    if (hostTimers != nullptr && hostTimers->registerTimer != nullptr && host->requestCallback != nullptr &&
        !callbackRequested.exchange(true, std::memory_order_acq_rel))
        host->requestCallback(host);
    trackInfoChanged();
    return true;
}

void AM_ClapPlugin::registerHostTimer() noexcept
{
    if (timerAsked || hostTimers == nullptr || hostTimers->registerTimer == nullptr)
        return;
    // Marks the attempt, not its success: a host that refused is not asked again.
    timerAsked = true;
    // Puts the id back to invalid on refusal, whatever the host wrote there. onMainThread reads
    // that value to decide whether it must run the whole tick itself.
    if (!hostTimers->registerTimer(host, kTimerPeriodMs, &timerId))
        timerId = kInvalidId;
}

void AM_ClapPlugin::destroy(const Plugin* record) noexcept
{
    // The record lives inside the instance, so the host's pointer is dead after this. Deleting
    // null does nothing.
    delete of(record);
}

bool AM_ClapPlugin::activate(const Plugin* record, double sampleRate, std::uint32_t, std::uint32_t maxFrames) noexcept
{
    AM_ClapPlugin* self = of(record);
    if (self == nullptr || !self->adapterCore)
        return false;
    self->expectThread(true, "activate");
    // A repeated activation is noted but not refused; the core is activated again with the new
    // rate and block size.
    if (self->adapterCore->isActive())
        self->adapterCore->noteHostFault(AM_PluginAdapterCore::kFaultActivatedTwice);
    self->registerHostTimer();
    // A failed activation returns with latencyPending untouched, so the announcement waits for the
    // next one that succeeds.
    if (!self->adapterCore->activate(sampleRate, maxFrames))
        return false;
    // A latency change while active waited for this activation.
    if (self->latencyPending && self->hostLatency != nullptr && self->hostLatency->changed != nullptr)
        self->hostLatency->changed(self->host);
    self->latencyPending = false;
    return true;
}

void AM_ClapPlugin::deactivate(const Plugin* record) noexcept
{
    if (AM_ClapPlugin* self = of(record); self != nullptr && self->adapterCore) {
        self->expectThread(true, "deactivate");
        self->adapterCore->deactivate();
    }
}

bool AM_ClapPlugin::startProcessing(const Plugin* record) noexcept
{
    AM_ClapPlugin* self = of(record);
    if (self == nullptr || !self->adapterCore)
        return false;
    self->expectThread(false, "start_processing");
    // Nothing has to be started here; the answer is just whether the core is active.
    return self->adapterCore->isActive();
}

void AM_ClapPlugin::stopProcessing(const Plugin* record) noexcept
{
    if (AM_ClapPlugin* self = of(record); self != nullptr && self->adapterCore)
        self->expectThread(false, "stop_processing");
}

void AM_ClapPlugin::reset(const Plugin* record) noexcept
{
    if (AM_ClapPlugin* self = of(record); self != nullptr && self->adapterCore) {
        self->expectThread(false, "reset");
        self->adapterCore->resetProcessing();
    }
}

// ---------------------------------------------------------------------------
// The block call

ProcessStatus AM_ClapPlugin::process(const Plugin* record, const Process* clapProcess) noexcept
{
    AM_ClapPlugin* self = of(record);
    if (self == nullptr || !self->adapterCore || clapProcess == nullptr)
        return kProcessError;
    self->expectThread(false, "process");
    return self->render(*clapProcess);
}

void AM_ClapPlugin::addEvent(const EventHeader& event)
{
    // Event type numbers have meaning only within their space, so the same number from another
    // space must not reach the switch.
    if (event.spaceId != kCoreEventSpaceId)
        return;
    AM_PluginAdapterCore& core = *adapterCore;
    switch (event.type) {
    case kEventNoteOn:
        // The size in the header is tested before the cast, since a shorter event would be read
        // past its end. A larger one passes, and its extra bytes are ignored.
        if (event.size >= sizeof(EventNote)) {
            const auto& note = reinterpret_cast<const EventNote&>(event);
            core.addNoteOn(note.channel, note.key, note.velocity, event.time);
        }
        break;
    case kEventNoteOff:
    // A choke is handled exactly like a note off.
    case kEventNoteChoke:
        if (event.size >= sizeof(EventNote)) {
            const auto& note = reinterpret_cast<const EventNote&>(event);
            core.addNoteOff(note.channel, note.key, event.time);
        }
        break;
    case kEventMidi:
        if (event.size >= sizeof(EventMidi)) {
            const auto& midi = reinterpret_cast<const EventMidi&>(event);
            // All three bytes are handed over, even for a MIDI message that uses fewer.
            core.addMidi(midi.data, 3, event.time);
        }
        break;
    case kEventParamValue:
        if (event.size >= sizeof(EventParamValue)) {
            const auto& change = reinterpret_cast<const EventParamValue&>(event);
            core.addParameterChange(change.paramId, change.value, event.time);
        }
        break;
    default:
        break;
    }
}

ProcessStatus AM_ClapPlugin::render(const Process& clapProcess)
{
    AM_PluginAdapterCore& core = *adapterCore;
    const std::uint32_t frames = clapProcess.framesCount;
    if (clapProcess.audioOutputsCount < 1 || clapProcess.audioOutputs == nullptr)
        return kProcessError;
    AudioBuffer& output = clapProcess.audioOutputs[0];
    // A block of zero frames may come without buffers; its events, transport and queued editor
    // events are still handled.
    if (frames > 0 && (output.data32 == nullptr || output.channelCount < 1))
        return kProcessError;

    // All the block's events go into the core before it renders. Each carries its frame offset, so
    // the core knows where in the block it falls.
    if (const InputEvents* in = clapProcess.inEvents; in != nullptr && in->size != nullptr && in->get != nullptr) {
        const std::uint32_t count = in->size(in);
        for (std::uint32_t i = 0; i < count; ++i)
            if (const EventHeader* event = in->get(in, i))
                addEvent(*event);
    }

    AM_AdapterTransport transport;
    if (const EventTransport* clapTransport = clapProcess.transport) {
        // Values are copied whether or not their flag is set; the has fields tell the core which
        // ones count.
        transport.hasTempo = (clapTransport->flags & kTransportHasTempo) != 0;
        transport.tempoBpm = clapTransport->tempo;
        transport.hasTimeSignature = (clapTransport->flags & kTransportHasTimeSignature) != 0;
        transport.numerator = clapTransport->timeSignatureNumerator;
        transport.denominator = clapTransport->timeSignatureDenominator;
        transport.hasPosition = (clapTransport->flags & kTransportHasBeatsTimeline) != 0;
        // Song positions are fixed point. A raw value of 4.5 times kBeatTimeFactor becomes 4.5
        // beats; dividing as integers would give 4.
        transport.songPositionBeats = double(clapTransport->songPosBeats) / double(kBeatTimeFactor);
        transport.barStartBeats = double(clapTransport->barStart) / double(kBeatTimeFactor);
        transport.playing = (clapTransport->flags & kTransportIsPlaying) != 0;
    }

    AM_AdapterBlock block;
    block.frames = frames;
    block.outputs = output.data32;
    // At most two channels are handed over: a mono port gives 1, a six-channel port gives 2.
    block.outputCount = std::min<std::uint32_t>(output.channelCount, 2);
    // Input is optional; without it the block keeps its default input fields and is rendered all
    // the same.
    if (clapProcess.audioInputsCount > 0 && clapProcess.audioInputs != nullptr &&
        clapProcess.audioInputs[0].data32 != nullptr) {
        block.inputs = clapProcess.audioInputs[0].data32;
        block.inputCount = clapProcess.audioInputs[0].channelCount;
    }
    // A null pointer tells the core that the host gave no transport, as distinct from one with no
    // flags set.
    block.transport = clapProcess.transport != nullptr ? &transport : nullptr;
    core.processBlock(block);
    // A set bit tells the host that a channel holds one constant value. The buffers were just
    // rendered, so no such promise is made.
    output.constantMask = 0;
    flushHostEvents(clapProcess.outEvents);

    // Work the block recorded for the main thread: ask for a callback once.
    if (core.hasDeferredWork() && !callbackRequested.exchange(true, std::memory_order_acq_rel) &&
        host != nullptr && host->requestCallback != nullptr)
        host->requestCallback(host);
    return kProcessContinue;
}

// ---------------------------------------------------------------------------
// Main thread

void AM_ClapPlugin::onMainThread(const Plugin* record) noexcept
{
    AM_ClapPlugin* self = of(record);
    if (self == nullptr || !self->adapterCore)
        return;
    self->expectThread(true, "on_main_thread");
    // Cleared before the work starts. A request made while it runs then asks for a new callback;
    // clearing afterwards could lose it.
    self->callbackRequested.store(false, std::memory_order_release);
    self->registerHostTimer();
    // With a host timer the tick runs there; without one this callback is
    // the only main-thread turn and runs the whole tick.
    if (self->timerId != kInvalidId) {
        // Its destructor makes the owed host calls, including those that notices off the main
        // thread left earlier.
        const HeldHostCalls held(*self);
        self->adapterCore->runDeferredWork();
    } else {
        {
            // The inner scope ends before editorIdle, so the host calls and the editor refresh are
            // done by the time the editor idles.
            const HeldHostCalls held(*self);
            self->adapterCore->onTimer();
        }
        self->editorIdle();
    }
}

void AM_ClapPlugin::hostNotification(std::int32_t code, std::int32_t, void* context) noexcept
{
    auto* self = static_cast<AM_ClapPlugin*>(context);
    if (self == nullptr || self->host == nullptr)
        return;
    // Codes other than these two owe nothing and are dropped.
    std::uint32_t owed = 0;
    if (code == AM_HostLatencyChanged)
        owed = kOwedLatency;
    else if (code == AM_HostPatchChanged)
        owed = kOwedPatch;
    if (owed == 0)
        return;
    // The editor's own preset load: the editor announces it once it is whole.
    const bool onMain = std::this_thread::get_id() == self->mainThread;
    // The thread is tested first because editor is a plain pointer that belongs to the main
    // thread; heldHostCalls below is guarded the same way.
    if (onMain && owed == kOwedPatch && self->editor && self->editor->presetLoadUnderway())
        return;
    if (onMain && self->heldHostCalls > 0) {
        // Bits merge: two patch notices (2 | 2) stay 2 and make one rescan, while latency and
        // patch (1 | 2) give 3 and make both calls.
        self->owedHostCalls.fetch_or(owed, std::memory_order_acq_rel);
        return;
    }
    if (!onMain) {
        // Off the main thread (a worker, or a host that lets the engine
        // report elsewhere): rescan, markDirty, latency changed and the
        // editor are main-thread calls. Record what is owed and ask for a
        // main-thread turn; neither takes a lock nor allocates.
        self->owedHostCalls.fetch_or(owed, std::memory_order_acq_rel);
        // The owed bits are stored before the request, so the callback finds them. If a request is
        // already pending, its turn picks them up.
        if (self->host->requestCallback != nullptr && !self->callbackRequested.exchange(true, std::memory_order_acq_rel))
            self->host->requestCallback(self->host);
        return;
    }
    self->tellHost(owed);
}

void AM_ClapPlugin::tellHost(std::uint32_t owed) noexcept
{
    if ((owed & kOwedLatency) != 0) {
        // The latency may change only while inactive; an active instance
        // asks for a restart and announces it when activated again.
        if (adapterCore && adapterCore->isActive()) {
            // activate reads and clears this flag, so the change is announced even if the host
            // offers no restart call.
            latencyPending = true;
            if (host->requestRestart != nullptr)
                host->requestRestart(host);
        } else if (hostLatency != nullptr && hostLatency->changed != nullptr) {
            hostLatency->changed(host);
        }
    }
    if ((owed & kOwedPatch) != 0) {
        // Only values and their texts are reread; the parameter list itself stays the same after a
        // program load.
        if (hostParams != nullptr && hostParams->rescan != nullptr)
            hostParams->rescan(host, kParamRescanValues | kParamRescanText);
        if (hostState != nullptr && hostState->markDirty != nullptr)
            hostState->markDirty(host);
        editorRefresh();
    }
}

void AM_ClapPlugin::tellHostOwed() noexcept
{
    // Reads and clears in one step. A notice that lands just afterwards keeps its bit for the next
    // turn, where a separate load and store could wipe it.
    if (const std::uint32_t owed = owedHostCalls.exchange(0, std::memory_order_acq_rel); owed != 0)
        tellHost(owed);
}
