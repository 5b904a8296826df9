#pragma once
// AM_AudioMan: the engine of one plug-in instance. It owns the object host of
// its objects, the parameter manager "PCore", the main circuit "main: Main
// Output" with every module, the message object "iCom", the stop watch, the
// EngineData block, the double-buffered event queue and the analysis FFT
// plans, and it carries the instance's identity, latency and notification
// state. The product's audio manager derives from it (buildModules,
// adjustParameters, loadDefaultPatch); the view manager keeps a bare one.
//
// Design note:
// - States (initState): 0 constructed (identity, names, event queue) -> 1
//   while createCoreObjects runs -> 2 ready (every core object, the module
//   graph, EngineData). The owner sets plug-in id, format, host name,
//   stand-alone data and meta layout in state 0; notifyHost works from 2.
// - Owners' order: construct -> setPluginId (product constructor) ->
//   setPluginFormat / setHostName -> createCoreObjects -> listener, render
//   mode, setHostCallback -> timing head of EngineData + resetProcessing ->
//   blocks [audio] -> (last instance of its id) midiAssignMapChanged ->
//   beginShutdown -> delete.
// - Threads: construction, createCoreObjects, the timer tick, beginShutdown
//   and destruction run on the thread the host creates and releases the
//   instance on [main]; hosts may use different threads for different
//   instances, so the process-wide tables (plug-in slots, shared audio
//   preferences) change only under AM_sharedInstanceMutex(), which the audio
//   thread never takes. Blocks run on the host's audio thread [audio].
// - Tear-down: the block routine brackets itself with enterBlock/leaveBlock
//   (an atomic flag); beginShutdown marks the instance as shutting down and
//   waits until no block is in progress; a block that starts afterwards
//   renders nothing. The audio thread never waits.
// - Blocks [audio]: events reach the block routine through two inputs that
//   never make it wait. The block's own thread (the adapter's process call
//   and the block routine, inside a BlockInputScope) appends to a list that
//   only that thread touches; every other thread pushes into a lock-free
//   queue whose audio side only pops. The block takes both, in the order the
//   events were queued (a stamp drawn at each push), at most kEventQueueSize
//   of them; an event that finds no room is dropped and counted, and the
//   timer tick logs the count. The engine
//   renders on its own grid of 16-sample chunks, one process call per chunk,
//   whatever the host's block size; with the base-latency buffer on (option
//   1) every event and every input sample is heard exactly 16 samples after
//   its host frame, so host block boundaries never change the sound. Events
//   whose chunk is not rendered yet wait in the pending list, positioned on
//   the engine's grid.
// - Deferred work: what the block routine and the controller road would do
//   with locks, files, the editor or the host's main-thread callbacks (MIDI
//   learn, map saves, program changes, notifications, the latency
//   emergency) is recorded in a lock-free queue and carried out, in order, by
//   the next timer tick on the main thread.
// - Patch loads [main] mute the output and keep the block routine from
//   rendering until the modules hold the whole patch. A load while something
//   sounds fades back in after three silent blocks; a load while nothing
//   sounds (no block since the last reset, or a silent output) resets the
//   engine before the next chunk and plays at full gain at once. In an
//   offline render a MIDI program change is carried out by the block routine
//   at its own chunk, so that it never waits for a main-thread turn.
// - resetProcessing (activation, a host's reset) brings every piece of
//   running state back to what a fresh instance has: latency FIFO, pending
//   events, fade, gain, chunk counter, the modules' states and the random
//   sources, reseeded as at construction. The reset after a load
//   (resetEngine) keeps the latency FIFO and the pending events, so that the
//   engine's grid stays where the host's reset put it.
// - Sleep: an instance holding no sound (kSleepHoldSeconds below -120 dBFS,
//   no object of the tree holding sound, no attached view) renders zeros and
//   runs no module until a note-on wakes it with the engine reset as a fresh
//   instance has it (controllers kept); see AM_AudioMan_Sleep.cpp.
// - The shared MIDI assignment map is read on the audio thread through a
//   published copy (AM_MidiAssignTable), never under its mutex.
// - Start-up (loadStartupState, the last step of createCoreObjects) stays
//   cheap for short-lived instances: one file for the public table, one for
//   the assignments, "default.z2o"; the MIDI program list, which loads every
//   file of the "MIDI Programs" folder, is built by the first program change
//   (or getMidiPrograms) of any instance of the plug-in id and then shared.
// - Preset loads report failure (PresetLoadResult, a log line) and leave the
//   patch as it was; a malformed file read halfway is undone.
// - Index spaces of the parameter services: catalogue indexes (every
//   parameter of the parameter manager) and mapped indexes (the automatable
//   parameters hosts see, in their public order); every value operation takes
//   a `mapped` flag.

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_FFT.h"
#include "AudioModulesFrame/AM_InterComObject.h"
#include "AudioModulesFrame/AM_InterComSlot.h"
#include "AudioModulesFrame/AM_LockFreeQueue.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_MidiAssignTable.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "AudioModulesFrame/ObjectTree/AM_Object.h"
#include "AudioModulesFrame/AM_ParameterProvider.h"
#include "AudioModulesFrame/AM_PatchText.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "AudioModulesFrame/AM_Random.h"
#include "ObjectLibrary/AM_FixedString.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class AM_MainLoopCircuit;
class AM_ParaMan;
class AM_StopWatch;
class AM_PreferencesAudio;
class AudioPrefEnum;
struct InterComSlot;
struct AM_PatchReadResult;

class AM_AudioMan : public AM_Object,
                    public AM_MidiEventChain,
                    public AM_GateEventChain,
                    public AM_IParameterProvider,
                    public AM_AudioOwner,
                    public AM_InterComOwner
{
public:
    using HostCallback = void (*)(std::int32_t code, std::int32_t value, void* context);

    static constexpr int kEventQueueSize = 3072;
    static constexpr int kOptionCount = 12;
    static constexpr int kNamedObjects = 16;
    static constexpr int kHostChannels = 16;
    static constexpr int kLearnCapacity = 8;
    static constexpr int kBaseLatencySamples = 16;
    static constexpr int kEngineHeadBytes = 1344;
    static constexpr int kEngineSlackBytes = 256;
    static constexpr int kTextSize = 128;
    static constexpr int kPreferenceNameLimit = 95;
    static constexpr int kPreferenceValueLimit = 135;
    static constexpr int kPreferenceReplyLimit = 127;
    static constexpr int kMultiOutFifoFloats = 512;

    enum InitState : std::int32_t { kConstructed = 0, kBuilding = 1, kReady = 2 };

    // --- life cycle (AM_AudioMan.cpp) --------------------------------------------------
    /// [main] An instance registered with `host`, or, without one, with its
    /// own host "AudioHost" (256 entries); `channelBufferCount` 64-sample
    /// channel buffers (10 for the product, 2 for the view manager) and
    /// `matrixSlotCount` modulation-matrix slots (0 for every owner).
    AM_AudioMan(AM_ObjectHost* host, std::int32_t channelBufferCount, std::int32_t matrixSlotCount);
    /// [main] Tear-down in any state from 0 on (see the source for the order).
    ~AM_AudioMan() override;

    /// [any] "AudioMan".
    const char* getName() const override;
    /// [main] Marks the instance as shutting down and waits until no block is
    /// in progress; called by every adapter right before it deletes the instance.
    virtual void beginShutdown();
    /// [any] Whether beginShutdown (or the destructor) has begun.
    bool isShuttingDown() const noexcept { return shuttingDown.load(std::memory_order_acquire); }
    /// [audio] Called first by the block routine: false when tear-down has
    /// begun (the block must then render nothing and skip leaveBlock); true
    /// marks a block as in progress and starts a new reset count.
    bool enterBlock() noexcept;
    /// [audio] Called last by the block routine after a true enterBlock: ends
    /// the block's reset count and releases a waiting beginShutdown.
    void leaveBlock() noexcept;
    /// [any] Whether a block is in progress.
    bool isBlockInProgress() const noexcept { return blockInProgress.load(std::memory_order_acquire); }

    /// [main] The adapter's notification callback (code, value, context).
    virtual void setHostCallback(HostCallback callback, void* context);
    /// [main, audio] Calls the callback with (code, value, context) once the
    /// core objects are complete; nothing before or without a callback.
    void notifyHost(int code, int value) override;
    /// [main] Latency of the engine itself; the reported latency adds 16
    /// samples while the base-latency buffer (option 1) is on.
    virtual void setLatency(std::int32_t samples);
    /// [main] Reports a changed latency to the adapter (code 3).
    virtual void notify();
    /// [main] 0 realtime, 1 offline; a change is broadcast as message 110.
    virtual void setRenderMode(std::int32_t mode);
    /// [any] The render mode; -1 until set.
    virtual std::int32_t getRenderMode() const { return renderMode; }
    /// [main, audio: tryPostMessage inside] Hands (target, message, argument)
    /// to "iCom"; nothing before it exists. The audio thread's posts are
    /// skipped while the editor drains the ring.
    virtual void postMessage(const char* target, const char* message, const char* argument);

    /// [any] The core objects and their state; null before createCoreObjects.
    EngineData* getEngineData() override { return engineData; }
    AM_ParaMan* getParaMan() const { return paraMan; }
    AM_MainLoopCircuit* getMainCircuit() const { return mainCircuit; }
    AM_InterComObject* getInterCom() const { return interCom; }
    AM_StopWatch* getStopWatch() const { return stopWatch; }
    AM_ObjectHost* getOwnHost() const { return ownHost; }
    std::int32_t getInitState() const noexcept { return initState.load(std::memory_order_acquire); }
    std::int32_t getEngineDataSize() const { return engineDataSize; }
    std::int32_t getInternalLatency() const { return internalLatency; }
    bool hasLatencyChanged() const { return latencyChanged; }
    AM_InstanceRandom& getInstanceRandom() override { return instanceRandom; }
    AM_AudioManMeters* getMeterFields() override { return &meters; }

    // --- analysis FFT plans (AM_AudioMan.cpp) --------------------------------------------
    // Real FFT pairs of 256 to 16384 points and a second pair of 2048 points,
    // with two work buffers of 2048 floats (the impulse: 1 then zeros). They
    // are made on first use, all together, so that short-lived instances
    // (preset discovery) stay cheap; they live until the instance is deleted.
    enum AnalysisPlan : int { kPlan256, kPlan512, kPlan1024, kPlan2048, kPlan4096, kPlan8192, kPlan16384,
                              kPlanSecond2048, kAnalysisPlanCount };
    static constexpr int kAnalysisBufferFloats = 2048;
    /// [main, not audio] The pair, made on first use; null for an unknown plan.
    AM_FFT* getAnalysisPlan(int plan);
    /// [main, not audio] The two work buffers, made with the plans.
    float* getFFTImpulse();
    float* getFFTScratch();
    /// [any] Whether the plans have been made.
    bool hasAnalysisPlans() const noexcept { return analysisReady.load(std::memory_order_acquire); }

    // --- core objects and main circuit (AM_AudioMan_Core.cpp) --------------------------
    /// [main] Adds `object` as the main circuit's last child (making the main
    /// circuit first) and gives it the instance's host.
    virtual void createMainLoopCircuit(AM_AudioObject* object);
    /// [main] Builds every core object, the module graph and EngineData, once,
    /// after plug-in id, format and host name are set.
    virtual void createCoreObjects();
    /// [main, state 0] Stand-alone data for "StdAlne" (no owner sets it).
    virtual void setStandAloneData(void* data) { standAloneData = data; }
    /// [main, state 0] XY meta controls and targets per control of "PCore".
    virtual void setMetaControlLayout(std::int32_t controls, std::int32_t targetsPerControl);
    /// [main] Product hook: builds the module graph through
    /// createMainLoopCircuit; nothing here.
    virtual void buildModules() {}

    // --- identity, slots, variants (AM_AudioMan_Identity.cpp) ----------------------------
    /// [main, state 0] Stores the id, joins or claims its shared slot and
    /// copies the port layout of its product row into the identity.
    virtual void setPluginId(std::int32_t id);
    /// [any] The four-character plug-in id; 0 until set.
    virtual std::int32_t getPluginId() const { return pluginId; }
    /// [any] The identity record (the product writes its names into it).
    virtual PluginIdentity* getPluginIdentity() { return &identity; }
    const PluginIdentity* getProductInfo() const override { return &identity; }
    /// [any] The shared slot of the plug-in id, or null (more than 32 ids).
    virtual InterComSlot* getInterComSlot() const { return slot; }
    /// [any] Live instances sharing the plug-in id; 0 without a slot.
    virtual std::int32_t getInstanceCount() const;
    /// [any] The product row of an id, or null.
    static const PluginVariant* findPluginVariant(std::int32_t id);

    // --- message handler and host quirks (AM_AudioMan_Messages.cpp) ----------------------
    /// [caller's thread] Messages 0, 1, 8 (text commands), 25, 33, 82, 191.
    void handleMessage(AM_Object* sender, std::int32_t type, std::int32_t value, void* data) override;
    /// [main, state 0] Keeps at most 127 characters; "Cuba" and "Nuen" make
    /// the notification mask 24, "Bitwig Studio" stops the permanent marking
    /// of modulation sources (whole texts, case-sensitive).
    virtual void setHostName(const char* text);
    /// [any] The host name ("unknown" until set).
    const char* getHostName() override { return hostName; }
    /// [main, state 0] "CLAP", "VST3", "VST2", "PresetDiscovery"; at most 127 characters kept.
    virtual void setPluginFormat(const char* text);
    /// [any] The format text ("unknown" until set); the parameter manager's API name.
    virtual const char* getPluginFormat() const { return pluginFormat; }
    const char* getPluginApiName() override { return pluginFormat; }
    /// [any] Which timer events report to the adapter (1; 24 for two hosts).
    std::int32_t getNotificationMask() const { return notificationMask; }
    /// [main] Read by the parameter manager's buildCatalogue.
    bool marksPermanentSources() override { return markPermanentSources; }
    /// [main] The object of that name for "iCom" (findModule).
    AM_AudioObject* findMessageTarget(const char* name) override;
    /// [main] The editor's MIDI assignment messages to "Preferences".
    void applyPreferencesMessage(const char* message, const char* argument) override;

    // --- audio preference values (AM_AudioMan_Prefs.cpp) --------------------------------
    /// [main] The preference `name` takes its value `valueText`; a preference
    /// with an option type also sets that option. Unknown names or values
    /// change nothing.
    virtual void setAudioPreference(const char* name, const char* valueText);
    /// [any] The current value of a preference, or null.
    virtual const AudioPrefEnum* findAudioPreference(const char* name) const;
    /// [main] The shared preferences of the plug-in name, or null.
    AM_PreferencesAudio* getSharedPreferences() const;
    /// [main] The integer of a preference value ("Control A Default").
    bool findPreferenceValue(const char* name, std::int32_t& value) override;

    // --- MIDI learn and the assignment map (AM_AudioMan_MidiAssign.cpp) ------------------
    /// [main] The learn list becomes `parameter` (a negative one ends learning).
    virtual void startMidiLearn(int parameter) override;
    /// [main] Ends learning.
    virtual void cancelMidiLearn() { startMidiLearn(-1); }
    /// [main] Appends to the learn list (at most 8; negative ignored).
    void addMidiLearnParameter(int parameter) override;
    /// [main] Removes every assignment of `parameter` from the shared map, then
    /// midiAssignMapChanged.
    virtual void unlearnParameter(int parameter);
    /// [main] Empties the shared map, then midiAssignMapChanged.
    virtual void clearMidiAssignments();
    /// [main] The parameter manager's learn commands: unlearnParameter, clearMidiAssignments.
    void forgetMidiAssignments(int parameter) override { unlearnParameter(parameter); }
    void forgetAllMidiAssignments() override { clearMidiAssignments(); }
    /// [main, audio after a learn] Saves the shared map to its file and
    /// announces the save count ("MIDI_ASSIGN_MAP_CHANGED", then message 191).
    virtual void midiAssignMapChanged();
    /// [main] The learn list and its length.
    int getLearnCount() const { return learnCount.load(std::memory_order_acquire); }
    int getLearnParameter(int slot) const
    {
        return slot >= 0 && slot < kLearnCapacity ? learnParameters[slot].load(std::memory_order_acquire) : -1;
    }

    // --- parameter services (AM_AudioMan_Params.cpp) ------------------------------------
    // Catalogue adjustments: used by the product's adjustParameters while the
    // catalogue is built [main]; a record that is not found changes nothing.
    virtual void setParameterNotAutomatableHidden(const char* module, const char* name);
    virtual void setParameterNotAutomatable(const char* module, const char* name);
    virtual void setParameterNotLearnable(const char* module, const char* name);
    virtual void setParameterHidden(const char* module, const char* name, bool keepLearnable);
    virtual void setModuleNotAutomatable(const char* module);
    virtual void setParameterRevision(const char* module, const char* name, std::int32_t revision);
    virtual void setParameterRange(const char* module, const char* name, float minimum, float maximum,
                                   float defaultValue);
    virtual void makeAutomatable(const char* module, const char* name, std::int32_t revision);
    virtual void setParameterDefaultSource(const char* module, const char* name, const char* source);
    virtual void addToParameterMaximum(const char* module, const char* name, std::int32_t amount);
    virtual void setModuleParameterDefault(AM_AudioObject* module, const char* name, float value);
    virtual void setParameterDefault(const char* module, const char* name, float value);
    virtual void setParameterMaximum(const char* module, const char* name, float value);
    /// [main] Product hook, once while the catalogue is built; nothing here.
    virtual void adjustParameters() {}
    /// [main] The bare manager reads its own current patch back (flag 1); the
    /// product loads its built-in default patch.
    virtual void loadDefaultPatch();
    /// [main] The parameter manager's hook inside buildCatalogue: adjustParameters.
    void catalogueBuilt() override { adjustParameters(); }

    /// [main, audio] Option `type` (0..11) takes `value`: 1 re-applies the
    /// latency, 2 prints the mapped parameters, 4 sets the controller
    /// smoothing of EngineData. Answers the type, or -1 (nothing stored) for a
    /// type outside the table.
    int setOption(int type, int value) override;
    /// [any] Option `type`, 0 outside the table.
    int getOption(int type) override;

    // Values by index ([main, audio]; `mapped` selects the index space).
    void setParameterValue(std::int32_t index, bool mapped, float value) override;
    virtual void setParameterNormalized(std::int32_t index, bool mapped, float position);
    float getParameterValue(std::int32_t index, bool mapped) override;
    /// [main] Name of the current value, or "n/a".
    virtual const char* getParameterValueName(std::int32_t index, bool mapped);
    /// [main] A data parameter's bytes (type 4 only), else null.
    virtual void* getParameterData(std::int32_t index);
    /// [main] Stores a data or text parameter (length 0: a zero-ended text).
    /// "iCom" "iMSG" is the exception: its text is dispatched at once and
    /// whole, up to 1 MiB (false when refused), not stored or cut.
    virtual bool setParameterData(std::int32_t index, const void* data, std::int32_t length);
    /// [main] Named values of a parameter; 0 without names.
    virtual std::int32_t getParameterValueNames(std::int32_t index, const FixedString32** names, bool mapped);
    /// [main] min + i for the first named value i equal to `name`, else 0.
    virtual float findParameterValueByName(std::int32_t index, const char* name, bool mapped);
    /// [any] Position of a catalogue parameter in the mapped list; -1 without one.
    virtual std::int32_t getMappedIndex(std::int32_t catalogueIndex);
    /// [any] Catalogue index of a mapped index; -1 outside the list.
    virtual std::int32_t getCatalogueIndex(std::int32_t mappedIndex);

    // Patch text [main].
    /// The patch text the parameter manager writes for `flag` (keep the
    /// project value) and a header name (null: none), in a buffer the caller
    /// owns; empty without a parameter manager.
    virtual AM_PatchTextBuffer getPatch(bool flag, const char* name);
    /// Captures the current patch text (flag true); answers its length.
    virtual std::int32_t storeStateSnapshot(const char* name);
    /// The captured text (still owned here) and its length, or null and 0.
    virtual const char* takeStateSnapshot(std::int32_t* length);
    /// Silences the output, hands a copy of the text to the patch reader of
    /// the patch target and starts the fade-in; false when nothing was read
    /// (no text or no catalogue) or the text was refused (see loadPatchText).
    /// Faults inside a text are logged by the reader.
    /// `mode`: 0 a preset or the product's default patch, 1 the instance's own
    /// text read back, 2 a module preset, 3 a host's state.
    virtual bool loadPatchFromMemory(const char* text, std::int32_t length, std::int32_t mode);
    /// loadPatchFromMemory with the reader's whole result: a preset or host
    /// state (modes 0, 3) without a "#AM=" line, or one that holds no
    /// parameter line of this product, is refused before anything changes
    /// (AM_PatchProblemForeign); a text cut short or damaged is read and reported
    /// (kPatchProblemsReported); `report` holds the logged lines' words.
    AM_PatchReadResult loadPatchText(const char* text, std::int32_t length, std::int32_t mode);
    /// [any] Whether a read took the text: it was read and not refused.
    static bool patchTaken(const AM_PatchReadResult& result) noexcept;

    // Processing state.
    /// [main; audio at the block end] Brings the processing state back to its
    /// start: once per block, always between blocks.
    virtual void resetProcessing();
    /// [main while no block renders; audio between chunks] The engine's part
    /// of resetProcessing: modules, voices, random sources, chunk counter,
    /// gain and refresh countdown; the latency FIFO and pending events stay.
    void resetEngine();
    /// [any] Frames by which the block routine renders ahead of the host
    /// block's first frame: an event at host offset o is rendered at offset o
    /// + lead of the engine's next chunk (0 on the direct path).
    std::int32_t getRenderLead() noexcept;
    /// [audio, before processBlock] The adapter tells whether the host renders
    /// this block offline (a VST3 host says so per block).
    void setBlockOffline(bool offline) noexcept { blockOffline.store(offline, std::memory_order_relaxed); }
    /// [any] Whether blocks render offline: the render mode or the last block's word.
    bool isRenderingOffline() const noexcept override
    {
        return renderMode == 1 || blockOffline.load(std::memory_order_relaxed);
    }
    /// [any] The random generator of the instance's sound (voice drift, noise
    /// start phases), reseeded by resetProcessing.
    AM_SharedRandom& getSoundRandom() override { return soundRandom; }
    /// [audio] One transport step of n frames with swing; answers the new
    /// position and the increment.
    virtual std::pair<double, double> advanceTransport(std::uint32_t frames);
    /// [audio] The call entry the multi-output block routine fills for the main circuit.
    CircuitChainEntry* getMultiOutContext() { return &multiOutContext; }
    /// [main] Whether resetProcessing ran since the timer tick took the flag.
    bool wasProcessingReset() const { return processingWasReset; }
    /// [any] Calls of resetProcessing in the current block (or since the last one).
    std::int32_t getResetCounter() const { return resetCounter; }
    /// [audio, main] True while the block end runs a reset (the voice circuit asks).
    bool isResetting() const { return resetting.load(std::memory_order_acquire); }
    bool isPerformingReset() const override { return isResetting(); }
    bool isAudioThreadCall() const override { return isAudioThreadCaller(); }
    /// [audio] A module's work for the main thread (carryOutDeferred), by module id.
    bool deferToMainThread(AM_AudioObject* object, int tag) override;

    // Services and look-ups [main unless noted]; names compare exactly, and a
    // record or entry with alternative names matches any of them.
    /// [any] No bypass parameter of its own.
    bool hasBypassParameter() override { return false; }
    /// Stores (and from then on owns) an object in the first free of 16
    /// places; false, and the caller keeps it, when all are used.
    virtual bool registerNamedObject(AM_Object* object);
    /// The first registered object of that name (up to the first free place), or null.
    virtual AM_Object* findNamedObject(const char* name);
    /// [any] The catalogue record of an index, or null.
    const ParamDef* getParameterRecord(std::int32_t index, bool mapped) override;
    const ParamDef* getParameterDef(int index, bool mapped) override { return getParameterRecord(index, mapped); }
    /// The record of module number `module` with that short name, or null.
    virtual const ParamDef* findParameterInModule(std::int32_t module, const char* name);
    /// The record of the named module's parameter, or null.
    virtual const ParamDef* findParameter(const char* module, const char* name);
    /// The first record of any module with that short name, or null.
    virtual const ParamDef* findParameterByName(const char* name);
    const ParamDef* findParameterByShortName(const char* name) override { return findParameterByName(name); }
    /// The catalogue index of a module's own parameter, or -1.
    int findParameterIndex(int module, int indexInModule) override;
    int findParameterByStorage(const void* address) override;
    /// The catalogue index of the named module's parameter, or -1.
    virtual std::int32_t getParameterIndex(const char* module, const char* name);
    /// The module number of the first table entry with that (first) name, or -1.
    virtual std::int32_t findModuleIndex(const char* name);
    /// [main] The parameter manager that stores values and reads patches.
    virtual void setParameterInterface(AM_ParaMan* target) { patchTarget = target; }
    /// [any] Parameters of an index space; catalogue parameters; modules.
    std::int32_t getParameterCount(bool mapped) override;
    std::int32_t getNumParameters() override;
    std::int32_t getNumModules() override { return moduleCount; }
    /// The full name of module number `module`, or null.
    virtual const char* getModuleName(std::int32_t module);
    /// [any] The module table entry, or null outside the table; by name as findModuleIndex.
    const AM_ModuleDirectoryEntry* getModuleEntry(std::int32_t module) override;
    const AM_ModuleDirectoryEntry* findModuleEntry(const char* name) override;
    /// The module whose table entry carries the name (its long name, or its
    /// first name or alternatives); before the table exists, by full name.
    virtual AM_AudioObject* findModule(const char* name);
    /// findModule with the long name of a module number's entry.
    virtual AM_AudioObject* findModuleByIndex(std::int32_t module);

    // Owner services of the parameter manager [any].
    int getModulationSourceCount() override { return modSourceCount; }
    int getModuleCount() override { return moduleCount; }
    const AM_ModuleDirectoryEntry* getModuleInfo(int module) override { return getModuleEntry(module); }
    void matrixChanged() override { matrixTargetsChanged.store(true, std::memory_order_release); }
    /// [any] Whether a matrix target changed since the flag was last taken.
    bool takeMatrixChanged() { return matrixTargetsChanged.exchange(false, std::memory_order_acq_rel); }

    // --- block processing (AM_AudioMan_Block.cpp, AM_AudioMan_BlockVariants.cpp) -------
    // Before each call the adapter writes frameCount, the host channel
    // pointers and the transport into EngineData and queues the block's events.
    /// [audio] Renders one host block: swaps and sorts the event queue, drops
    /// rapid duplicate notes, then renders through the base-latency path (or a
    /// variant) one 16-sample chunk per process call, keeps later events for
    /// the next block and ends with the post-load fade. A 0-frame call renders
    /// nothing: it applies the queued parameter changes and keeps every other event.
    virtual void processBlock();
    /// [audio] Variant without the 16-sample buffer (switch off, N a multiple of 16).
    virtual void processBlockDirect();
    /// [audio] The base-latency path over every channel of a port (3 and more channels).
    virtual void processBlockMultichannel();
    /// [audio] Variant for layouts with several output ports; swaps the queue itself.
    virtual void processBlockMultiOut();
    /// [audio] Post-load mute, fade-in and declick over the block's outputs;
    /// the last stage of every rendered block.
    void finishBlock();
    /// [audio] At a block end: the module graph's latency for the timer tick, when it asked.
    void measureGraphLatency() noexcept;
    /// [any] Asks the next block to rebuild the modulation routing tables.
    void requestRebuild() { rebuildRequested.store(true, std::memory_order_release); }
    /// [any] The VST3 adapter follows the host's bypass parameter with it:
    /// bypassed blocks write silence and deliver no note-ons.
    void setBypassed(bool on) { bypassed.store(on, std::memory_order_release); }
    bool isBypassed() const { return bypassed.load(std::memory_order_acquire); }
    /// [audio] The VST3 and VST2 adapters report a started or stopped transport.
    void setTransportChanged() { transportChanged.store(true, std::memory_order_release); }
    /// [any] Base-latency bookkeeping between blocks: samples waiting in the
    /// output FIFO and in the input delay lines (they add up to 16).
    std::int32_t getOutputCarry() const { return outputCarry; }
    std::int32_t getInputDelayCount() const { return inputDelayCount; }
    /// [any] The output gain reached at the end of the last block.
    float getOutputGain() const { return outputGain; }
    /// States of the post-load fade: muted while a load runs, three silent
    /// blocks after it (the engine is reset in the first), then the fade in.
    enum FadeState : std::int32_t {
        kFadeLoading = 0,
        kFadeFirstSilentBlock = 1,
        kFadeSecondSilentBlock = 2,
        kFadeThirdSilentBlock = 3,
        kFadeDone = 4
    };
    /// [any] Post-load fade: state (FadeState) and gain 0..1.
    std::int32_t getFadeState() const noexcept;
    float getFadeGain() const noexcept;
    /// [any] Whether a patch is being loaded into the modules.
    bool isPatchLoadInProgress() const noexcept { return patchLoads.load(std::memory_order_acquire) > 0; }
    /// [any] Routing of the direct and multichannel paths, rebuilt each block.
    const std::int32_t* getInputMap() const { return inputMap; }
    const std::int32_t* getOutputMap() const { return outputMap; }
    /// [any] Events dropped because a queue was full (event queue, pending list).
    int getDroppedEvents() const { return droppedEvents.load(std::memory_order_relaxed); }
    /// [audio] Events waiting for a chunk of a later block.
    std::int32_t getPendingEventCount() const { return pendingCount; }
    /// Peak below which the output counts as silent for a load (-80 dBFS).
    static constexpr float kQuietPeak = 1e-4f;

    // --- sleep (AM_AudioMan_Sleep.cpp) ---------------------------------------------------
    // An instance with no voice, no held key, no delay tail, no attached view
    // and every output below kSleepLevel for kSleepHoldSeconds sleeps: its
    // blocks write zeros and do only the per-block work (events, parameter
    // changes, transport, meters, timers, the stop watch) without running any
    // module. The first note-on (or program change, reset request, attached
    // view, host input above kSleepLevel) wakes it before its block renders:
    // the modules, voices, random sources and chunk counter are reset as in a
    // fresh instance holding the same patch and parameter values, keeping the
    // host's controllers, wheels and sustain pedal; the transport has moved on
    // as if the chain had run.
    /// Output peak below which a chunk counts towards sleep (-120 dBFS).
    static constexpr float kSleepLevel = 1e-6f;
    /// Silence before an instance sleeps: longer than the gap of any pattern
    /// the factory sounds are played with, and than the half-second tail
    /// their reference renders keep.
    static constexpr double kSleepHoldSeconds = 2.0;
    /// [any] Whether the block routine sleeps.
    bool isAsleep() const noexcept { return asleep.load(std::memory_order_acquire); }
    /// [any] Times the instance went to sleep and woke since construction.
    std::int64_t getSleepCount() const noexcept { return sleepCount.load(std::memory_order_relaxed); }
    std::int64_t getWakeCount() const noexcept { return wakeCount.load(std::memory_order_relaxed); }
    /// [audio] True inside the reset of a wake (the circuits keep the host's controllers).
    bool isWakingFromSleep() const override { return wakingFromSleep; }
    /// [main] The tree's objects with attached views (AM_AudioObject::setAttachedView).
    void attachedViewsChanged(int delta) override { attachedViews.fetch_add(delta, std::memory_order_acq_rel); }
    /// [any] Objects of the tree with an attached view.
    int getAttachedViewCount() const noexcept { return attachedViews.load(std::memory_order_acquire); }
    /// Frames over which the output gain moves to a new level.
    static constexpr int kGainRampFrames = 64;

    // --- level meters and timer notifications (AM_AudioMan_Meters.cpp) ------------------
    /// [audio] One RMS follower per channel, side 0 the host inputs, 1 the
    /// outputs; channels without a buffer read -1.
    virtual void measureLevels(int side, int channels, std::uint32_t frames);
    /// [audio] The editor's level displays of one side (the "inVU", "inPeak",
    /// "outVU", "outPeak", "ChanMet" and "MidiLed" meters), after its followers.
    void publishDisplayMeters(int side, int channels, float blockPeak, std::uint32_t frames);
    /// [audio] toDb of a block peak where it may raise the held peak, else
    /// a value no higher than `held`.
    float peakDb(int side, float blockPeak, float held);
    /// [audio] A note or controller arrived: the MIDI light goes on.
    void noteMidiActivity() noexcept;
    /// [any] The followers (16 each).
    const float* getInputLevels() const { return inputRms; }
    const float* getOutputLevels() const { return outputRms; }
    /// [any] Channel meterings that found a silent block since construction.
    std::uint32_t getSilentMeterChannels() const { return silentMeterChannels; }
    /// [main] The periodic tick of the adapters' editor and idle callbacks:
    /// carries out what the audio thread recorded (in order), reports a
    /// changed latency as the host asked for it and picks up the module
    /// graph's latency.
    virtual void onTimer();
    /// [main] Carries out the recorded audio-thread work alone; adapters that
    /// get a main-thread callback (CLAP) call it when hasDeferredWork answers true.
    void runDeferredWork();
    /// [any] Whether recorded audio-thread work waits for the main thread.
    bool hasDeferredWork() const { return deferredPending.load(std::memory_order_acquire) > 0; }
    /// [any] Recorded work lost because its queue was full, and host
    /// notifications left out to keep room for the other work.
    int getDroppedDeferredWork() const { return droppedDeferred.load(std::memory_order_relaxed); }
    int getDroppedNotifications() const { return droppedNotifications.load(std::memory_order_relaxed); }
    /// [main] Hook of the tick with the milliseconds since the previous one; nothing here.
    virtual void timerElapsed(float /*milliseconds*/) {}
    /// [any] True while the calling thread runs the block routine or the
    /// event input of some instance (work that must not block is deferred).
    static bool isAudioThreadCaller() noexcept;

    /// [audio] Marks the calling thread, while the scope lives, as the one
    /// that runs this instance's block: the events it queues go to the block
    /// thread's own list, which no other thread touches, instead of the
    /// shared queue. The adapters open it around the events of a process call
    /// and the block routine; the block routine opens it itself. Hosts never
    /// run two process calls of one instance at once, so one thread at a time
    /// holds it.
    class BlockInputScope {
    public:
        explicit BlockInputScope(AM_AudioMan& instance) noexcept;
        ~BlockInputScope();
        BlockInputScope(const BlockInputScope&) = delete;
        BlockInputScope& operator=(const BlockInputScope&) = delete;

    private:
        AM_AudioMan* previous;
    };

    // --- event input and MIDI controllers (AM_AudioMan_Events.cpp) ----------------------
    /// [audio] Decodes one channel message (note, pressure, controller,
    /// program change, pitch bend) at a sample offset of the coming block;
    /// answers the bytes used (3, 2, or 0 for no channel status byte).
    virtual std::int32_t receiveMidiMessage(const std::uint8_t* bytes, std::int32_t offset);
    /// [any] Queues one decoded event for the coming block (types 0..4, 6,
    /// 7, 8, 16, 17; a parameter change, type 7, is applied by the block at
    /// its offset). A negative offset counts as 0. False when not queued.
    virtual bool addMidiEvent(std::int32_t type, std::int32_t channel, std::int32_t offset, float value1,
                              float value2);
    bool queueEvent(int type, int channel, int time, int /*tag*/, float value1, float value2) override
    {
        return addMidiEvent(type, channel, time, value1, value2);
    }
    /// [audio] One control change: events, MIDI learn, 14-bit pairing and the
    /// assignment map (parameters change at once; the learn, the map edits and
    /// the host notifications are carried out at the next timer tick).
    virtual void handleController(std::int32_t channel, std::int32_t controller, std::int32_t value,
                                  std::int32_t offset);
    /// Parameters the assignment map moved (a learned controller, "PAGE"),
    /// one mark per catalogue index: the controller road sets a mark
    /// [audio] and the plug-in adapter takes the marks once per block, so
    /// a parameter that moves many times in a block is reported once, with
    /// its value after the block. Fixed capacity, no lock, no allocation.
    static constexpr std::int32_t kControllerMoveCapacity = 8192;
    using ControllerMoveSink = void (*)(std::int32_t catalogueIndex, void* context);
    /// [audio, or the one consumer] Hands each marked catalogue index to
    /// sink once and clears its mark; false when nothing was marked.
    bool takeControllerMoves(ControllerMoveSink sink, void* context) noexcept;
    /// [any] The controller page in force (-1 none).
    virtual std::int32_t getCurrentPage() const { return currentPage.load(std::memory_order_acquire); }
    /// [main, audio] Shows another controller page: "PAGE" follows, the host
    /// hears of both (from the audio thread at the next timer tick).
    virtual void setCurrentPage(std::int32_t page);
    /// [main] The first page record of the shared map with that number, copied, or false.
    virtual bool findControllerPage(std::int32_t page, MidiAssignPage* record);
    /// [main] Loads MIDI program `program` of bank `bank` from the program
    /// list of the plug-in id (built on first use, see below) and, with a
    /// name buffer of at least 64 bytes, writes the program's name into it.
    /// False, with the patch unchanged, when the list has no such program.
    /// Program changes from the event input arrive here from the block that
    /// reaches their frame: in an offline render on the audio thread at once,
    /// in real time at the next timer tick (a real-time call on an audio
    /// thread is deferred the same way and answers false).
    virtual bool selectProgram(std::int32_t bank, std::int32_t program, char* nameBuffer);
    /// [main, worker; audio in an offline render] selectProgram without the
    /// hand-over to the main thread: builds the program list when it is
    /// missing (reads files) and loads the program's state.
    bool loadProgram(std::int32_t bank, std::int32_t program, char* nameBuffer);
    /// [main] Copies the shared assignment map for the audio threads; after
    /// every edit that does not go through midiAssignMapChanged (a file load).
    /// With replace false a table another instance published first is kept.
    void publishMidiAssignments(bool replace = true);
    /// [any] The last bank select (controller 0).
    std::int32_t getBankSelect() const { return bankSelect.load(std::memory_order_relaxed); }

    // --- start-up state, public parameters, MIDI programs (AM_AudioMan_Startup.cpp) ---
    /// [main] Builds a new MIDI program list of the plug-in id from the
    /// "MIDI Programs" folder (bank 0 its files, banks 1, 2, ... its
    /// subfolders in listing order), loading every accepted file into this
    /// instance once, then restores the patch that was current. The new list
    /// replaces the old one while program changes may read it (see
    /// InterComSlot). Nothing without a shared slot.
    virtual void rebuildMidiProgramList();
    /// [main] Loads each ".z2o" or ".fxp" file of `paths` (folders and other
    /// files skipped) and appends its program to `list`; a file that does not
    /// load takes no program number.
    virtual void addProgramFiles(const std::vector<std::string>& paths, std::int32_t bank, MidiProgramList& list);
    /// [main] The program list of the plug-in id, built first when no
    /// instance has built one yet (temporary instances never need it).
    std::shared_ptr<const MidiProgramList> getMidiPrograms();
    /// [main] The public parameter table this instance applied, or null.
    const CustomParamTable* getPublicParameterTable() const { return publicTable; }
    /// [main] Whether the start-up state has been loaded (the last step of createCoreObjects).
    bool isStartupStateLoaded() const { return startupLoaded; }

    // --- preset loading and the preset name parameters (AM_AudioMan_Presets.cpp) -------
    /// Outcome of a preset load: whether the file was read into the instance,
    /// and otherwise why not (also logged).
    struct PresetLoadResult {
        bool loaded = false;
        std::string reason;
        /// For a loaded file whose text was cut short, damaged, of a newer
        /// version or another product's: the reader's report ("incomplete
        /// patch: ends in module X, line N", "damaged patch: ..."); empty otherwise.
        std::string report;
    };
    static constexpr std::uint64_t kMaxPresetFileBytes = AM_PatchText::kMaxPresetFileBytes;
    static constexpr int kFxpHeaderBytes = 60;
    /// [main] Loads the preset file at `path` into the instance by its
    /// extension (case-sensitive): ".z2o" a patch text, ".fxp" a patch text
    /// after a 60-byte header, ".nksf" and ".nksfx" the plug-in state of an
    /// NKS file (through the installed AM_NksPresetReader). On success the
    /// preset name parameters follow ("PFile" the file name without its
    /// extension, "PFold" its folder). A missing, unreadable, empty, oversized
    /// or malformed file, an unknown extension or an unsupported NKS file
    /// fails with a logged reason and leaves the patch as it was.
    virtual PresetLoadResult loadPresetFile(const boost::filesystem::path& path);
    /// [main] loadPresetFile, answering whether the file was loaded. Called by
    /// the preset manager and the MIDI program banks.
    virtual bool loadPreset(const char* path);
    /// [main] "PFile" takes the text (at most 255 characters) without a
    /// known preset extension, cut to the parameter's capacity.
    virtual void setPresetFileName(const char* text);
    /// [main] The current preset's display name: "PFile" without a known
    /// extension, "initialize" when that is empty or a dot name; cut to
    /// capacity - 1 characters and ended by a zero. Nothing is written for a
    /// capacity below 1 or a null buffer.
    virtual void getPresetName(char* buffer, std::int32_t capacity);
    /// [main] The "PFold" text, cut to capacity - 1 characters and ended by a
    /// zero; nothing for a capacity below 1, a null buffer or no "PFold".
    virtual void getPresetFolder(char* buffer, std::int32_t capacity);

    // --- modulation sources and matrix routing (AM_AudioMan_Routing.cpp) ---------------
    /// [any] Index of the named modulation source (its alias tried too), or
    /// -1 when neither is in the table.
    virtual std::int32_t getModSourceIndex(const char* name);
    /// [any] The number of modulation sources of the parameter manager.
    virtual std::int32_t getNumModSources();
    /// [main, audio] getModSourceIndex with "none" (0) for a missing name.
    int findModulationSource(const char* name) override;
    /// [audio at a block start, main while stopped] Rebuilds the matrix routing
    /// tables of EngineData and clears the rebuild request.
    virtual void rebuildRouting();

protected:
    /// [main] Hook at the end of the catalogue step, after the process
    /// routines are ready; nothing here.
    virtual void moduleGraphReady() {}
    /// [main] Start-up state of the instance, last step of the catalogue:
    /// the first instance of a plug-in id makes the shared public parameter
    /// table and reads the MIDI assignment file; every instance applies the
    /// shared preferences and the table, loads the default patch and the
    /// user's "default.z2o". The MIDI program list is left to its first use.
    virtual void loadStartupState();
    /// [main] Called after a preference changed; nothing here.
    virtual void audioPreferenceChanged(const AudioPrefEnum* /*value*/) {}

    // State of the block routine, the event input and the timer (their code
    // lives with those routines).
    struct MultiOutState {
        std::int32_t portTable[kHostChannels] = {2};
        std::int32_t channelMap[kHostChannels] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        std::int32_t carry = 0;
        std::int32_t delay = kBaseLatencySamples;
        float gainMemory = -1.0f;
        float fifo[kMultiOutFifoFloats] = {};
    };

    std::int32_t tickCountdown = 0;
    std::atomic<bool> processingWasReset{false};
    std::atomic<bool> transportChanged{false};
    std::int64_t timerReference = 0;
    HostCallback hostCallback = nullptr;
    void* hostCallbackContext = nullptr;
    bool latencyChanged = false;
    std::int32_t internalLatency = 0;
    std::int32_t notificationMask = 1;
    std::atomic<std::int32_t> currentPage{-1};
    std::atomic<std::int32_t> lastParameter{-1};
    // The learn list: set on the main thread, taken by the controller road [audio].
    std::atomic<int> learnParameters[kLearnCapacity] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::atomic<std::int32_t> learnCount{0};
    double lastLearnTime = -1.0;
    MidiAssignment lastLearned{};
    float* latencyBuffer = nullptr;
    std::int32_t outputCarry = 0;
    std::int32_t inputDelayCount = kBaseLatencySamples;
    std::atomic<bool> rebuildRequested{false};
    std::int32_t renderMode = -1;
    std::int32_t resetCounter = 0;
    float outputGain = 0.0f;
    float gainTarget = 0.0f;
    float gainStep = 0.0f;
    std::atomic<std::int32_t> bankSelect{0};
    std::int32_t options[kOptionCount] = {};


    MultiOutState multiOut;
    CircuitChainEntry multiOutContext{};
    float inputRms[kHostChannels] = {};
    float outputRms[kHostChannels] = {};
    std::int32_t circuitLatency = 0;
    std::atomic<bool> bypassed{false};
    std::atomic<bool> resetting{false};
    bool firstBlock = true;
    std::atomic<std::int32_t> refreshCountdown{0};
    // Post-load fade: state (high word) and gain (low word, float bits) in
    // one atomic, so that a loader's mute is never overwritten by the block end.
    std::atomic<std::uint64_t> fadeWord{(std::uint64_t{kFadeLoading} << 32) | 0x3f800000u};
    bool declickCaptured = false;
    float declickTail[kHostChannels] = {};
    float lastOutputSample[kHostChannels] = {};
    // Quiet test of the loaders: the peak of the last rendered chunks and
    // whether a block rendered since the last full reset.
    std::atomic<float> recentPeak{0.0f};
    std::atomic<bool> renderedSinceReset{false};
    // A quiet load asks the block routine for resetEngine before its next chunk.
    std::atomic<bool> engineResetPending{false};
    std::atomic<bool> blockOffline{false};
    // Sleep: the flag (written by the audio thread, read anywhere), the quiet
    // frames rendered in a row, the views attached on the main thread.
    std::atomic<bool> asleep{false};
    bool wakingFromSleep = false;
    std::int64_t quietFrames = 0;
    std::atomic<int> attachedViews{0};
    std::atomic<std::int64_t> sleepCount{0};
    std::atomic<std::int64_t> wakeCount{0};

    // --- state of the block routine, the event input and the deferred work --------------
    // (their code lives in the concern files named above)
public:
    // Work the audio thread records for the main thread, in order.
    enum DeferredKind : std::int32_t {
        kDeferNotifyHost,        // notifyHost(a, b)
        kDeferCallHost,          // the host callback (a, b) without the readiness test
        kDeferNotify,            // notify()
        kDeferLearn,             // append `record` unless present, then save and announce
        kDeferUpgrade14Bit,      // records equal to `record` become Continuous14bit
        kDeferProgramChange,     // selectProgram(a, b), then notifyHost(AM_HostPatchChanged, 0)
        kDeferLatencyEmergency,  // base latency back on, the editor is told
        kDeferOfflineTick,       // the timer tick of the first offline block
        kDeferObjectWork,        // carryOutDeferred(b) of the module with id a
    };
    struct DeferredWork {
        std::int32_t kind = 0;
        std::int32_t a = 0;
        std::int32_t b = 0;
        MidiAssignment record{};
    };
    static constexpr std::size_t kDeferredCapacity = 1024;
    static constexpr int kMenuIdCapacity = 512;

protected:
    /// [main] Silences the output and keeps the block routine from rendering
    /// until endPatchLoad (waits for a block in progress on another thread).
    void beginPatchLoad();
    /// [main] Lets the block routine render again: at full gain after a
    /// quiet load, else through the fade-in.
    void endPatchLoad();
    /// beginPatchLoad for the scope's life: a load that throws still lets the
    /// block routine render again.
    struct PatchLoadScope {
        explicit PatchLoadScope(AM_AudioMan& instance) : owner(instance) { owner.beginPatchLoad(); }
        ~PatchLoadScope() { owner.endPatchLoad(); }
        PatchLoadScope(const PatchLoadScope&) = delete;
        PatchLoadScope& operator=(const PatchLoadScope&) = delete;
        AM_AudioMan& owner;
    };
    /// [any] Records work for the main thread when called on an audio
    /// thread; false (do it now) otherwise.
    bool deferFromAudioThread(DeferredKind kind, std::int32_t a, std::int32_t b);
    /// [audio] Records work; false and counted when the queue is full.
    bool deferWork(const DeferredWork& work);

private:
    struct EventFields {
        std::int32_t type;
        std::int32_t channel;
        float value1;
        float value2;
        std::int32_t offset;
    };
    struct LatencyPlan;
    struct LatencyRun;
    // Marks the calling thread as running audio work of an instance.
    struct AudioCallScope {
        AudioCallScope() noexcept;
        ~AudioCallScope();
        AudioCallScope(const AudioCallScope&) = delete;
        AudioCallScope& operator=(const AudioCallScope&) = delete;
    };

    // Block routine helpers (AM_AudioMan_Block.cpp).
    void swapEventQueue();
    void sortEvents();
    void suppressDuplicateNotes();
    bool pushEvent(std::int32_t type, std::int32_t channel, float value1, float value2, std::int32_t offset);
    void gatherEvents(std::int32_t lead);
    // Delivers the events of the chunk that starts at chunkStart; true when it
    // stopped after a program change (the rest of the chunk's events follow
    // with the next call, on the loaded patch). [audio] Inline for the chunks
    // after the block's last event (a sleeping block's every chunk).
    bool deliverChunkEvents(std::int32_t& cursor, std::int32_t chunkStart)
    {
        return cursor < blockEventCount && deliverEventsFrom(cursor, chunkStart);
    }
    // [audio] deliverChunkEvents with an event left in the block.
    bool deliverEventsFrom(std::int32_t& cursor, std::int32_t chunkStart);
    void keepEvents(std::int32_t cursor, std::int32_t rendered);
    bool quietForLoad() const noexcept;
    void runProgramChange(std::int32_t bank, std::int32_t program);
    float stepGain(float target, float* gains, int frames);
    static void moveTransport(EngineData& engine) noexcept;
    void processBaseLatencyPath();
    // [audio] processBlock's steps: the first block's set-up, and the render
    // of a block by its road (direct, multichannel, base latency) to its end.
    void beginFirstBlock();
    void renderBlockByPath(EngineData& engine);
    // [audio] processBlockDirect's chunk steps: the host's inputs into the
    // engine's channels (the count copied), the outputs with their gains
    // (their peak); the chunk lies `offset` samples into the channel buffers.
    int copyDirectInputs(std::int32_t position, std::int32_t size, int portChannels, int offset);
    float writeDirectOutputs(std::int32_t position, std::int32_t size, int portChannels, const float* gains,
                             int offset);
    void runLatencyPath(LatencyPlan& plan);
    // The steps of runLatencyPath, one 16-sample chunk at a time.
    LatencyRun startLatencyRun(const LatencyPlan& plan);
    void advanceChunk(const LatencyPlan& plan, CircuitChainEntry& context);
    // The chunk's inputs and outputs lie `offset` samples into the channel buffers.
    void feedChunkInputs(const LatencyPlan& plan, LatencyRun& run, int offset);
    void deliverChunkEventsOf(const LatencyPlan& plan, LatencyRun& run, CircuitChainEntry& context);
    void chunkGains(const LatencyPlan& plan, float* gains);
    float writeChunkOutputs(const LatencyPlan& plan, LatencyRun& run, const float* gains, int offset);
    // [audio] How many of the `owed` chunks from `position` (the next event
    // at `cursor`) one process call renders as the one-chunk calls would (1
    // to kMaxRunChunks); followChunk is the bookkeeping before each further
    // chunk of such a call.
    int alikeChunks(std::int32_t cursor, std::int32_t position, int owed, bool refresh) const;
    bool anyMatrixAssignment() const noexcept;
    void followChunk(bool refresh, CircuitChainEntry& context);
    static constexpr int kMaxRunChunks = 4;
    void notePeak(float peak);
    // Sleep (AM_AudioMan_Sleep.cpp): a block while asleep, true when it was
    // rendered asleep; `carry` and `delay` are the latency path's counts
    // (null: the direct path).
    bool sleepThroughBlock(std::int32_t* carry, std::int32_t* delay, bool ownTransport, bool resetOnMismatch,
                           int meterChannels);
    bool wakeWanted() const noexcept;
    void wakeFromSleep();
    // At a rendered block's end: goes to sleep when every condition holds.
    void considerSleep();
    void resetEngineState();
    void finishLatencyRun(const LatencyPlan& plan, LatencyRun& run);
    void renderSilentBlock(bool deliverReleases);
    void applyChangesAndKeep();
    CircuitChainEntry makeMainContext(int channelCount);
    void refreshPeriodically(CircuitChainEntry& context, std::int32_t frames);
    void startStopWatch();
    void stopStopWatch(std::uint32_t frames);
    void configureRouting();
    void enterEmergency();

    // Timer and deferred work (AM_AudioMan_Meters.cpp).
    void timerSteps();
    void reportDroppedEvents();
    void carryOut(const DeferredWork& work);
    void refreshModulationMenu();

    // Event input helpers (AM_AudioMan_Events.cpp).
    void learnController(std::int32_t channel, std::int32_t controller, const AM_MidiAssignTable* table);
    void pairFourteenBit(std::int32_t channel, std::int32_t controller);
    void scanAssignments(std::int32_t channel, std::int32_t controller, std::int32_t value,
                         const AM_MidiAssignTable* table);
    float menuValue(const ParamDef& record, float value) const;
    // Pieces of scanAssignments [audio]: whether an assignment hears the
    // controller (switching to its page when it asks to), the parameter it
    // moves (-1: none), and the value the controller gives it.
    bool assignmentTakes(const MidiAssignment& assignment, std::int32_t channel, std::int32_t controller);
    std::int32_t assignmentTarget(const MidiAssignment& assignment, std::int32_t catalogueCount, std::int32_t& mode);
    float controlledValue(std::int32_t slot, std::int32_t type, std::int32_t mode, std::int32_t value,
                          const ParamDef& record, float old);
    void callHostDirect(std::int32_t code, std::int32_t value);
    double engineSeconds() const;
    void connectMidiAssignments();
    void applyLearn(const MidiAssignment& record);
    void applyUpgrade(const MidiAssignment& record);

    std::int32_t inputMap[kHostChannels] = {};
    std::int32_t auxInputMap[kHostChannels] = {};
    std::int32_t outputMap[kHostChannels] = {};
    // The event inputs (see the design note): the stamp orders them, the
    // other threads' queue, the block thread's own list and the block's
    // queue, which the swap fills and the sort and the duplicate test work on.
    struct QueuedEvent {
        EventFields fields;
        std::uint64_t stamp;
    };
    std::atomic<std::uint64_t> eventStamp{0};
    AM_LockFreeQueue<QueuedEvent, kEventQueueSize> sharedEvents;
    QueuedEvent ownEvents[kEventQueueSize] = {};
    std::int32_t ownEventCount = 0;
    QueuedEvent takenShared[kEventQueueSize] = {};
    EventFields blockQueue[kEventQueueSize] = {};
    EventFields* readBegin = blockQueue;
    EventFields* readEnd = blockQueue;
    int droppedEventsLogged = 0;
    EventFields sortScratch[2][kEventQueueSize] = {};
    // The block's events on the engine's grid (offsets from the first chunk
    // the block renders), in order: the pending ones, then the block's own.
    EventFields blockEvents[kEventQueueSize] = {};
    std::int32_t blockEventCount = 0;
    // Events of earlier blocks whose chunk comes later (offsets from the next chunk).
    EventFields pendingEvents[kEventQueueSize] = {};
    std::int32_t pendingCount = 0;
    float chunkPeak[4] = {};  // peaks of the last four chunks rendered
    std::int32_t chunkPeakAt = 0;
    std::atomic<int> droppedEvents{0};
    std::atomic<int> patchLoads{0};
    bool offlineTickRecorded = false;
    std::atomic<bool> emergencyPending{false};
    std::atomic<std::int32_t> graphLatency{-1};  // the module graph's latency at the last block end
    // The timer tick asks for the next measurement: walking the module tree
    // at every block end cost more than a silent block's rendering.
    std::atomic<bool> graphLatencyWanted{true};
    std::atomic<bool> blockStarted{false};       // a block has entered the block routine

    AM_LockFreeQueue<DeferredWork, kDeferredCapacity> deferred;
    std::atomic<int> deferredPending{0};
    std::atomic<int> droppedDeferred{0};
    std::atomic<int> droppedNotifications{0};
    std::mutex deferredDrain;

    // Controller road: the audio thread's learn memory and relative-step
    // remainders (per instance, reset when a new table is published), the
    // catalogue indexes it reads, and the modulation-menu ids.
    std::int32_t assignRemainders[AM_MIDIAssign::kTableSize] = {};
    void markControllerMove(std::int32_t catalogueIndex) noexcept;
    std::atomic<std::uint64_t> controllerMoves[kControllerMoveCapacity / 64] = {};
    std::atomic<bool> controllerMoved{false};
    std::uint64_t remainderVersion = 0;
    std::int32_t pageParameter = -1;
    std::int32_t learnModeParameter = -1;
    std::int32_t learnTypeParameter = -1;
    std::int32_t controlAParameter = -1;
    std::int32_t controlBParameter = -1;
    std::int32_t menuIds[kMenuIdCapacity] = {};
    std::atomic<std::int32_t> menuIdCount{-1};
    AM_MidiAssignReader assignReader;

private:
    ParamDef* editRecord(const char* module, const char* name);
    // The steps of createCoreObjects [main], in their order.
    void createParameterTree();
    void numberObjects();
    void layoutEngineData();
    std::uint8_t* carveEngineAreas(std::uint8_t* cursor);
    void buildModuleDirectory();
    void fillEngineHead();
    void readSharedPreferences();
    static bool namesMatch(const char* field, std::size_t size, bool alternatives, const char* name);
    void releaseEngineData();

    AM_MainLoopCircuit* mainCircuit = nullptr;
    AM_ModuleDirectoryEntry* moduleTable = nullptr;
    AM_ParaMan* paraMan = nullptr;
    AM_ParaMan* patchTarget = nullptr;
    EngineData* engineData = nullptr;
    void* engineDataAllocation = nullptr;
    std::atomic<std::int32_t> initState{kConstructed};
    std::int32_t moduleCount = 0;
    std::int32_t channelBufferCount = 0;
    std::int32_t matrixSlotCount = 0;
    std::int32_t voiceCircuitCount = 0;
    std::int32_t metaControlCount = 0;
    std::int32_t metaTargetsPerControl = 0;
    std::int32_t signalSlotCount = 0;
    std::int32_t modSourceCount = 0;
    std::int32_t engineDataSize = 0;
    AM_ObjectHost* ownHost = nullptr;
    AM_Object* namedObjects[kNamedObjects] = {};
    PluginIdentity identity{};
    std::int32_t pluginId = 0;
    InterComSlot* slot = nullptr;
    char hostName[kTextSize] = "unknown";
    char pluginFormat[kTextSize] = "unknown";
    bool markPermanentSources = true;
    AM_InterComObject* interCom = nullptr;
    AM_StopWatch* stopWatch = nullptr;
    AM_InstanceRandom instanceRandom{};
    AM_SharedRandom soundRandom{};
    AM_AudioManMeters meters{};
    // [audio] The meters' kept work: whether the last input metering found no
    // input port and left every input display at its floor (the next such
    // block would write the same values), and per side the last block peak
    // whose dB value was worked out, with that value.
    bool inputMetersAtRest = false;
    // [audio] Channel meterings of silent blocks (their sums skipped),
    // counted for the tests that see the shortcut taken.
    std::uint32_t silentMeterChannels = 0;
    // [audio] Per side, whether the last metered block peaked at 0 (only
    // then does the next block look for silence before summing).
    bool silentLastBlock[2] = {false, false};
    float peakDbLinear[2] = {0.0f, 0.0f};
    float peakDbValue[2] = {-100.0f, -100.0f};
    // Per side, the metered channel count of the last block that published
    // -1 for every channel past it (-1: none).
    std::int32_t publishedTail[2] = {-1, -1};
    std::atomic<bool> matrixTargetsChanged{false};
    char* snapshot = nullptr;
    std::int32_t snapshotLength = 0;
    std::int32_t snapshotFresh = 0;
    void* standAloneData = nullptr;
    std::atomic<bool> shuttingDown{false};
    std::atomic<bool> blockInProgress{false};

    // Start-up state and presets (AM_AudioMan_Startup.cpp, AM_AudioMan_Presets.cpp).
    CustomParamTable* makePublicParameterTable();
    void readPublicParameterFile(CustomParamTable& table);
    void buildMidiProgramsLocked();
    AM_PatchReadResult readPatchText(const char* text, std::int32_t length, std::int32_t mode);
    static bool namesAProduct(const char* text, std::size_t length) noexcept;
    // [main] Maps a preset file's patch text into bytes (or reads an NKS
    // file's state); false with the reason when the file is refused.
    struct PresetBytes;
    bool mapPresetBytes(const boost::filesystem::path& path, PresetBytes& bytes, std::string& refusal);
    void setFolderParameter(const char* name, const boost::filesystem::path& folder);
    CustomParamTable* publicTable = nullptr;
    bool startupLoaded = false;
    // Set while the program list is built [main]: the preset loads of the
    // build tell the host nothing.
    std::atomic<std::int32_t> programBuildDepth{0};

    void buildAnalysisPlans();
    std::once_flag analysisOnce;
    std::atomic<bool> analysisReady{false};
    std::unique_ptr<AM_FFT> analysisPlans[kAnalysisPlanCount];
    float* fftImpulse = nullptr;
    float* fftScratch = nullptr;
};
