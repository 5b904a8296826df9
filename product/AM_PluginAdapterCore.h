#pragma once
// AM_PluginAdapterCore: what the CLAP, VST3 and VST2 adapters share. One core
// per plug-in instance owns the product's audio manager and drives it in the
// owners' calling order; the format adapters only translate their host's
// calls, events and streams into the core's.
//
// Design note:
// - It lives with the product because it constructs Drumkrake_AudioMan (a
//   factory hook lets tests construct a subclass instead).
// - Order: create() constructs the audio manager, sets format and host name
//   (VST3: host name first), runs createCoreObjects, installs the core as
//   the parameter-change listener and sets the host callback, all under one
//   process-wide mutex (construction and destruction touch shared tables).
//   activate() writes the timing head and calls resetProcessing. Blocks run
//   on the audio thread. The destructor stops the worker, saves the shared
//   MIDI assignment map when it is the last instance of its plug-in id, then
//   beginShutdown and delete, under the same mutex.
// - Blocks [audio]: the adapter adds the block's events (notes, MIDI bytes,
//   parameter changes) with their sample offsets, then calls processBlock,
//   which sets flush-to-zero and denormals-are-zero for the call and restores
//   the caller's setting, writes frame count, channel pointers and transport,
//   hands the events to the audio manager in the order added and renders. A
//   0-frame block renders nothing: its parameter changes take effect in that
//   call and its other events wait for the next block.
// - Transport: the engine renders a little ahead of the host block's first
//   frame (the render lead); while the host plays, its song position is
//   taken back to the engine's next chunk and followed only when it differs
//   from the position the engine has reached by itself (a jump, a loop, the
//   start), so the engine's position is the same at every host block size.
//   While the host stands, the engine's position runs on at the tempo.
// - Held notes are tracked per channel and key, so that note-offs and chokes
//   with a wildcard key or channel (-1) release exactly the held notes.
// - Deferred main-thread work (host notifications, MIDI-learn saves, program
//   changes, latency changes) is recorded by the audio manager on the audio
//   thread; it runs on onTimer / runDeferredWork from the host's main thread
//   or on the core's own small worker thread (startWorker), never on the
//   audio thread, and never on two threads at once (one mutex).
// - Host callbacks (code, value) reach the adapter's callback on the thread
//   that carries out the deferred work: main thread or worker.
// - Host automation and the editor: CLAP and VST3 hosts deliver parameter
//   changes with a block's events, on the audio thread, where the editor
//   must not be touched. While an editor is open (setEditorAttached), each
//   change the block list takes is also queued, lock-free, for the editor;
//   the editor bridge replays the queue on the main thread
//   (drainEditorChanges). A full queue drops the change and marks the queue
//   as incomplete, so that the bridge refreshes every control instead.
// - State is the patch text of the parameter manager, unwrapped.
// - Programs: the VST3 program list and the VST2 programs are the MIDI
//   program list of the plug-in id (the "MIDI Programs" folder, which the
//   install fills with links to the factory presets), bank 0 first. It is
//   built on the main thread at its first use and then kept unchanged for
//   the instance's life, so that the audio thread may read it afterwards.

#include "AudioModulesFrame/AM_LockFreeQueue.h"
#include "AudioModulesFrame/ObjectTree/AM_Messages.h"
#include "AudioModulesFrame/AM_ParameterChangeListener.h"
#include "archive/AM_FileArchiveThreadContext.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AM_AudioMan;
class Drumkrake_AudioMan;
struct ParamDef;

// Host transport of one block; a field is used only when its flag is set.
struct AM_AdapterTransport {
    bool hasTempo = false;
    double tempoBpm = 120.0;
    bool hasTimeSignature = false;
    int numerator = 4;
    int denominator = 4;
    bool hasPosition = false;
    double songPositionBeats = 0.0;  // quarter notes from the song start
    double barStartBeats = 0.0;      // quarter notes at the start of the current bar
    bool playing = false;
};

// The host's buffers of one block. Output pointers may repeat (a mono host
// gives the same pointer twice); a null right output stands for the left.
struct AM_AdapterBlock {
    std::uint32_t frames = 0;
    float* const* outputs = nullptr;
    std::uint32_t outputCount = 0;
    const float* const* inputs = nullptr;
    std::uint32_t inputCount = 0;
    const float* const* auxInputs = nullptr;
    std::uint32_t auxInputCount = 0;
    const AM_AdapterTransport* transport = nullptr;  // null: the host has no transport
    bool offline = false;  // the host renders this block offline (VST3 says so per block)
};

// One program of the list the formats offer: what a host shows and the MIDI
// bank and program number that load it.
struct AM_AdapterProgram {
    std::string name;  // the preset's name; "<subfolder>/<name>" in banks 1, 2, ...
    std::int32_t bank = 0;
    std::int32_t program = 0;
};

class AM_PluginAdapterCore final : public AM_ParameterChangeListener {
public:
    enum class Format { Clap, Vst3, Vst2 };
    // Host callback: code and value of AM_AudioMan::notifyHost (3 latency, 2
    // program loaded, 8 MIDI map saved, page codes); on the main thread or the worker.
    using HostCallback = void (*)(std::int32_t code, std::int32_t value, void* context);
    // Display-parameter reports of the parameter manager (meters) [audio].
    using DisplayCallback = void (*)(int catalogueIndex, float value, void* context);
    // Tests construct a subclass of the product through this hook; null restores the product.
    using EngineFactory = Drumkrake_AudioMan* (*)(std::uint32_t pluginId);

    static constexpr int kMaxBlockEvents = 2048;
    static constexpr int kChannels = 16;
    static constexpr int kKeys = 128;

    // [main] Constructs and initialises an instance of the plug-in id in the
    // calling order of the format; null when the id has no product row or
    // construction failed. The callback may be null.
    static std::unique_ptr<AM_PluginAdapterCore> create(std::uint32_t pluginId, Format format,
                                                        const char* hostName, HostCallback callback,
                                                        void* callbackContext) noexcept;
    // [main] Serialised tear-down (see the design note).
    ~AM_PluginAdapterCore() override;
    AM_PluginAdapterCore(const AM_PluginAdapterCore&) = delete;
    AM_PluginAdapterCore& operator=(const AM_PluginAdapterCore&) = delete;

    // [main] The mutex that serialises construction and destruction of every instance.
    static std::mutex& instanceMutex() noexcept;
    // [main, tests] Replaces the engine factory (null: Drumkrake_AudioMan).
    static void setEngineFactory(EngineFactory factory) noexcept;

    // [any] The audio manager (for the editor bridge and format specifics).
    AM_AudioMan& engine() noexcept;
    Format format() const noexcept { return coreFormat; }
    std::uint32_t pluginId() const noexcept { return id; }

    // --- activation [main] --------------------------------------------------------------------
    // Timing head of EngineData at the rate (rateScaleStep too unless the
    // format is VST2), then resetProcessing; false for a rate that is not
    // positive and finite. maxFrames is kept for the adapter's checks.
    bool activate(double sampleRate, std::uint32_t maxFrames) noexcept;
    // The processing state back to its start (VST2 resume, CLAP reset).
    void resetProcessing() noexcept;
    bool isActive() const noexcept { return active.load(std::memory_order_acquire); }
    void deactivate() noexcept { active.store(false, std::memory_order_release); }
    double sampleRate() const noexcept { return rate; }
    std::uint32_t maxFrames() const noexcept { return maxBlockFrames.load(std::memory_order_relaxed); }
    // [main] 0 realtime, 1 offline.
    void setRenderMode(std::int32_t mode) noexcept;
    // [any] Latency the adapters report, in samples.
    std::uint32_t latency() const noexcept;

    // --- host faults [any] -------------------------------------------------------------------
    // What a host did against its format's rules. The call still does what
    // it did before; each kind is written to the log once, by onTimer (the
    // audio thread never logs).
    enum HostFault : std::uint32_t {
        kFaultActivatedTwice = 1u << 0,  // activation while active
        kFaultBlockOverMaximum = 1u << 1, // a block larger than the announced maximum
        kFaultProcessInactive = 1u << 2, // a block while inactive
        kFaultWrongThread = 1u << 3      // a call on a thread the format rules out (debug builds)
    };
    void noteHostFault(HostFault fault) noexcept { hostFaults.fetch_or(fault, std::memory_order_relaxed); }
    // The first function called on a wrong thread is named in the log line.
    void noteWrongThread(const char* function) noexcept;
    std::uint32_t hostFaultsSeen() const noexcept { return hostFaults.load(std::memory_order_relaxed); }

    // --- block events [audio, before processBlock] -----------------------------------------------
    // Offsets are sample positions inside the coming block; events at the same
    // offset keep the order in which they were added. False when the block's
    // event list is full (the event is dropped and counted).
    // velocity 0..1; a velocity of 0 is a note-off.
    bool addNoteOn(int channel, int key, double velocity, std::uint32_t offset) noexcept;
    // channel or key -1: every held note that matches the other.
    bool addNoteOff(int channel, int key, std::uint32_t offset) noexcept;
    // One MIDI channel message of 1 to 3 bytes (note, controller, program, bend...).
    bool addMidi(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t offset) noexcept;
    // Parameter of the host's index space (mapped index), plain value.
    bool addParameterChange(std::uint32_t hostIndex, double plainValue, std::uint32_t offset) noexcept;
    // Every held note off (transport stop, panic).
    bool addAllNotesOff(std::uint32_t offset) noexcept;

    // --- host automation for the editor (see the design note) ------------------------------------
    // Changes queued for the editor before the main thread takes them.
    static constexpr int kEditorQueueSize = 1024;
    // Receives one queued change: catalogue index and plain value (clamped).
    using EditorChangeSink = void (*)(std::int32_t catalogueIndex, float value, void* context);
    // [main] The editor opens (true) or closes; either way the queue starts empty.
    void setEditorAttached(bool attached) noexcept;
    bool isEditorAttached() const noexcept { return editorAttached.load(std::memory_order_acquire); }
    // [main] Hands every queued change to sink, oldest first; false when
    // changes were lost since the last drain (the editor then refreshes all).
    bool drainEditorChanges(EditorChangeSink sink, void* context) noexcept;

    // --- learned controllers to the host ---------------------------------------------------------
    // A parameter that the MIDI assignment map moves (a learned controller)
    // changes in the engine on the audio thread. After each rendered block
    // the core takes the engine's marks: the editor's queue gets the value
    // (while an editor is open) and the parameter is marked for the host.
    // The adapter takes the host marks on its one consuming thread (CLAP:
    // the audio thread, as output events of the same block; VST3 and VST2:
    // the main thread, at the host's next call or the editor's tick), so
    // the host hears of a parameter at most once per block, with the value
    // it has then. Fixed capacity, lock-free, nothing allocated.
    // Returns false to keep the mark for the next turn (a full host list).
    using ControllerMoveSink = bool (*)(std::uint32_t hostIndex, double plainValue, void* context);
    // [the adapter's consuming thread] Hands each marked host parameter to
    // sink once; false when none was marked.
    bool takeControllerMoves(ControllerMoveSink sink, void* context) noexcept;
    // [any] Whether host marks wait.
    bool hasControllerMoves() const noexcept { return hostMoved.load(std::memory_order_acquire); }

    // [audio] Renders one block (see the design note); nothing after tear-down began.
    void processBlock(const AM_AdapterBlock& block) noexcept;
    // [audio or main while inactive] Applies the added parameter changes now
    // without rendering (CLAP params flush); notes stay for the next block.
    void applyParameterChanges() noexcept;
    // [audio] Follows the host's bypass switch: silent output, no new notes.
    void setBypassed(bool on) noexcept;
    bool isBypassed() const noexcept;
    // [any] Held notes (channel 0..15, key 0..127).
    bool isNoteHeld(int channel, int key) const noexcept;
    // [any] Events dropped because a block's list was full.
    int droppedEvents() const noexcept { return dropped.load(std::memory_order_relaxed); }

    // --- parameters in the host's index space [any unless noted] ---------------------------------
    std::uint32_t parameterCount() const noexcept;
    // [main] The host index at a position of the list hosts show: each
    // module's parameters together, the modules in the order of their first
    // parameter, so one the public order puts late (LFO1's depth source
    // after the delay) stands with its module. Ids stay the host indexes.
    std::uint32_t parameterAtListPosition(std::uint32_t position) const noexcept;
    // The catalogue record, or null outside the list.
    const ParamDef* parameterRecord(std::uint32_t hostIndex) const noexcept;
    // The value as the host sees it: the engine's float at the precision it
    // holds (hostValue), not the float's binary expansion.
    bool parameterValue(std::uint32_t hostIndex, double& plainValue) const noexcept;
    // [any] The double whose shortest decimal text is the float's own (4.1f is
    // 4.1, not 4.099999904632568), for the values, ranges and defaults hosts read.
    static double hostValue(float value) noexcept;
    // [main, or audio while no block renders] Sets a plain value at once, clamped to the range.
    bool setParameterValue(std::uint32_t hostIndex, double plainValue) noexcept;
    // Plain value to 0..1 over the parameter's range and back (VST3 and VST2
    // hosts see normalised values); whole-number kinds land on whole numbers.
    double toNormalized(std::uint32_t hostIndex, double plainValue) const noexcept;
    double fromNormalized(std::uint32_t hostIndex, double normalizedValue) const noexcept;
    // [main] Display text of a plain value (named values, or number and unit).
    bool parameterToText(std::uint32_t hostIndex, double plainValue, std::string& text) const;
    // [main] Plain value of a display text: a named value, or a number with an
    // optional unit and k (thousand) or m (milli) prefix, clamped to the range.
    bool textToParameter(std::uint32_t hostIndex, const std::string& text, double& plainValue) const;

    // --- main-thread work ---------------------------------------------------------------------
    // [main] The periodic tick: deferred work, notifications, latency.
    void onTimer() noexcept;
    // [main] Takes a sound-set job whose editor closed: onTimer ticks it
    // (the job ends and its editor-free finishing step runs there), and the
    // core's destruction stops and joins it, so no worker outlives the instance.
    void adoptArchiveJob(std::unique_ptr<AM_FileArchive::MainThreadSide> job) noexcept;
    // [main] Jobs adopted and not yet finished.
    std::size_t adoptedArchiveJobCount() const noexcept { return archiveJobs.size(); }
    // [main or worker] Carries out deferred work only.
    void runDeferredWork() noexcept;
    // [any] Whether deferred work waits.
    bool hasDeferredWork() const noexcept;
    // [main] Starts the worker that carries out deferred work every intervalMs
    // (and at once after wakeWorker); false when it runs already or failed to start.
    bool startWorker(std::uint32_t intervalMs = 10) noexcept;
    // [main] Stops and joins the worker (the destructor does it too).
    void stopWorker() noexcept;
    // [any, not audio] Asks the worker for a turn now.
    void wakeWorker() noexcept;
    bool isWorkerRunning() const noexcept { return worker.joinable(); }

    // --- state [main] -------------------------------------------------------------------------
    // The largest state any format loads (the whole state as the host hands
    // it over, footers included).
    static constexpr std::size_t kMaxStateBytes = 16u << 20;
    // [any, not audio] Whether a state of `bytes` may be loaded; a larger one
    // is refused with a logged line naming the format.
    static bool stateSizeAllowed(std::uint64_t bytes, const char* format) noexcept;
    // [any, not audio] The refusal of a state of `bytes` ("a CLAP state of N
    // bytes refused (at most M)"; with `cutOff` the host's stream was read up
    // to N and goes on: "of more than N bytes"), logged; empty, and nothing
    // logged, when it may be loaded. Adapters with a host log pass it on.
    static std::string stateSizeRefusal(std::uint64_t bytes, const char* format, bool cutOff = false) noexcept;
    // The patch text of the current state (it carries the patch version); false when empty.
    bool saveState(std::string& text) noexcept;
    // Loads a patch text saved by saveState (host-state mode); false, with
    // the instance unchanged, for a text that does not start as a patch text
    // ("#AM="), holds nothing of this product, is larger than kMaxStateBytes,
    // or when nothing was read. A text cut short or damaged loads what it holds
    // (true) and `report` (when given) gets the reader's report of it;
    // a refused text gets the reason. The bytes need no terminating zero.
    bool loadState(const char* text, std::size_t length, std::string* report = nullptr) noexcept;
    // [main] A preset file by path through the audio manager's loadPresetFile
    // (CLAP preset-load); false when the file could not be loaded (logged
    // there). `report` (when given) gets why a file was not loaded, or the
    // reader's report of a loaded file's text (cut short, damaged); empty otherwise.
    bool loadPresetFile(const char* path, std::string* report = nullptr) noexcept;

    // --- programs -----------------------------------------------------------------------------
    // [any] Whether the coming block holds back its program changes: the
    // first block that renders after a restored state (loadState) carries
    // out none of them. A host that restores a project plays its start-up
    // program messages into that block. Ardour 7.3, as logged: VST2
    // effMainsChanged(1), effSetProgram(saved program), effSetChunk(bank),
    // all on its main thread, then a first process call whose events open
    // with its MIDI generator's reset (bank 0 and program = channel on every
    // channel, then bank 1 program 0 on channel 10); VST3 the Program on the
    // main thread, setState, then the same reset as Program values from its
    // processing thread before the first process call. Carried out, they
    // would replace the restored sound. A program change in a later block
    // loads its program.
    bool programChangesHeld() const noexcept { return heldPrograms.load(std::memory_order_acquire); }

    // [main] The program list (see the design note), built at the first call:
    // every preset of the "MIDI Programs" folder is loaded once and the patch
    // put back. Never empty: without MIDI programs it holds one "Default"
    // entry, which loads nothing. A preset that is a link shows the name of
    // the file it links to, so the factory links show the factory names.
    const std::vector<AM_AdapterProgram>& programs() noexcept;
    // [any] Whether programs() has been built; the audio thread reads the list
    // only then (programs() is then a plain read).
    bool hasPrograms() const noexcept { return programsBuilt.load(std::memory_order_acquire); }
    // [any] Whether the built list holds MIDI programs (and not only "Default").
    bool hasMidiPrograms() const noexcept { return hasPrograms() && !programsEmpty; }
    // [any, after programs()] The list index of a MIDI bank and program, or -1.
    int programIndex(std::int32_t bank, std::int32_t program) const noexcept;
    // [main] The program the loaded preset is, whatever loaded it (the
    // host's pick, the editor's browser, Init): `current` when its name is
    // the preset's name (two programs may share a name), else the first
    // program of that name, else -1 (a preset outside the list, Init).
    int programOfPreset(int current) noexcept;
    // [main] The name a host shows for its current program `current`: the
    // program's own, or the loaded preset's when that is no program of the
    // list (a preset from the browser, Init); empty outside the list.
    std::string currentProgramName(int current) noexcept;
    // [main] Loads the program at a list index now and tells the host (code
    // 2); false outside the list, for the "Default" entry, or when it did not load.
    bool selectProgram(std::size_t listIndex) noexcept;

    // AM_ParameterChangeListener [audio]: forwarded to the display callback.
    void parameterValueChanged(int catalogueIndex, const float* storage, float value) override;
    // [main] Receiver of display-parameter reports (null to stop).
    void setDisplayCallback(DisplayCallback callback, void* context) noexcept;

private:
    AM_PluginAdapterCore(Drumkrake_AudioMan* audioMan, std::uint32_t pluginId, Format format);
    // [main, under mainWork] One log line for each host fault not logged yet.
    void logHostFaults() noexcept;

    struct BlockEvent {
        enum Kind : std::uint8_t { kNote, kMidi, kParameter, kAllNotesOff };
        Kind kind = kNote;
        std::uint8_t bytes[3] = {};
        std::int16_t channel = 0;
        std::int16_t key = 0;
        std::uint32_t offset = 0;
        std::int32_t index = 0;  // catalogue index of a parameter change
        float value = 0.0f;      // velocity 0..127 or plain value
    };

    bool push(const BlockEvent& event) noexcept;
    bool pushNote(int channel, int key, float velocity127, std::uint32_t offset) noexcept;
    void writeTransport(const AM_AdapterTransport* transport) noexcept;
    void writeChannels(const AM_AdapterBlock& block) noexcept;
    void deliverEvents() noexcept;
    // The place of the block's last program change in the event list, or -1.
    int lastProgramChange() const noexcept;
    // [audio] The engine's controller marks to the editor queue and the host marks.
    void collectControllerMoves() noexcept;
    static void controllerMoved(std::int32_t catalogueIndex, void* context);
    void markHostMove(std::uint32_t hostIndex) noexcept;
    static void hostCallbackTrampoline(std::int32_t code, std::int32_t value, void* context);
    void workerLoop(std::uint32_t intervalMs);

    Drumkrake_AudioMan* audioMan = nullptr;
    std::uint32_t id = 0;
    Format coreFormat = Format::Clap;
    HostCallback hostCallback = nullptr;
    void* hostContext = nullptr;
    std::atomic<DisplayCallback> displayCallback{nullptr};
    std::atomic<void*> displayContext{nullptr};

    double rate = 0.0;
    std::atomic<std::uint32_t> maxBlockFrames{0};
    std::atomic<std::uint32_t> hostFaults{0};
    std::atomic<const char*> wrongThreadFunction{nullptr};
    std::uint32_t hostFaultsLogged = 0;  // [main, under mainWork]
    std::atomic<bool> active{false};
    bool wasPlaying = false;

    struct EditorChange {
        std::int32_t index = 0;
        float value = 0.0f;
    };
    AM_LockFreeQueue<EditorChange, kEditorQueueSize> editorChanges;
    std::atomic<bool> editorAttached{false};
    std::atomic<bool> editorChangesLost{false};

    static constexpr std::uint32_t kHostMoveWords = 8192 / 64;
    std::atomic<std::uint64_t> hostMoves[kHostMoveWords] = {};
    std::atomic<bool> hostMoved{false};

    BlockEvent events[kMaxBlockEvents];
    int eventCount = 0;
    std::atomic<int> dropped{0};
    // parameterAtListPosition's order, made at its first call.
    mutable std::vector<std::uint32_t> listOrder;
    mutable std::once_flag listOrderMade;
    // Held notes: one bit per key, one 128-bit row per channel.
    std::atomic<std::uint64_t> held[kChannels][2] = {};

    std::mutex programBuild;  // the first programs() call
    std::vector<AM_AdapterProgram> programList;
    std::atomic<bool> programsBuilt{false};
    bool programsEmpty = true;  // the list holds only "Default"
    std::atomic<bool> heldPrograms{false};  // see programChangesHeld

    std::mutex mainWork;  // onTimer, deferred work, state and preset loads
    std::vector<std::unique_ptr<AM_FileArchive::MainThreadSide>> archiveJobs; // [main]
    std::thread worker;
    std::mutex workerMutex;
    std::condition_variable workerWake;
    bool workerStop = false;
    bool workerKick = false;
};
