#pragma once
// AM_VoiceCircuit: the polyphonic circuit, "VCC: VoiceCircuit". Its members
// (envelopes, LFO, oscillators, filters, voice mixers) run once per voice.
// It keeps the history of held notes and the per-channel state, assigns notes
// to voices (stealing, note priority, play modes, voice stacks), computes each
// voice's pitch (transpose, scale quantising, tuning table, drift) and writes
// every voice's modulation sources before it runs the member chain for it.
//
// Design note:
// - Voice states (VoiceState): a note-on makes a voice Starting at its pending
//   frame; the render routine moves it at that frame Starting -> Playing,
//   ReleasePending -> Released, Released/Stealing -> Free, StealPending ->
//   Stealing. A note-off makes a Starting voice carry a deferred release (at
//   least 4 frames) and a sounding one ReleasePending. Stealing makes a voice
//   StealPending (sounding) or Free (silent); when the members report the end
//   of its sound (the voice-ended bit) the voice falls silent.
// - Time: a frame is 16 samples (4 control values); a sub-block has at most 4
//   frames. A voice's pending frame counts from the start of the current
//   sub-block and falls by the sub-block's frame count after it.
// - Note slots: slot u is the group of getStackSize() voices from voice
//   u * getStackSize(); allocation scans look at each group's first voice.
// - Threads: events (handleMidiEvent, handleGateEvent) and process run on the
//   audio thread [audio]. parameterChanged comes from wherever the parameter
//   manager applies changes: a change of Voices, Voice Stack, Mode or Note
//   Priority resets every voice, so it is queued (lock-free) and applied by
//   the audio thread at its next entry, never while a block renders. The
//   voice-count queries read the configuration in force on the audio thread.
//   Other parameter values are read where used; aligned 32-bit values written
//   by another thread are read without a lock (benign on x86-64).
// - The audio path allocates nothing and prints nothing; buffers without an
//   activity status are counted (getUnreportedBufferCount) instead of printed.

#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_LockFreeQueue.h"

#include <array>
#include <atomic>
#include <cstdint>

class AM_VoiceCircuit;

// Voice states; the numbers are the scan buckets of the allocator.
enum class VoiceState : int32_t {
    Starting = 0,       // a note was given to the voice; it starts at its pending frame
    Playing = 1,
    Doubled = 2,        // never entered: the bucket of doubled or pedal-only voices
    ReleasePending = 3,
    Released = 4,
    StealPending = 5,
    Stealing = 6,       // fading out for a new note
    Free = 7,
};

// One held or released note of the history ring (velocity 0 = released).
struct NoteHistoryEntry {
    int32_t channel;
    float key;
    float velocity;
};

struct NoteHistory {
    static constexpr int kSize = 256;
    NoteHistoryEntry entries[kSize];
    int32_t head;       // newest entry
};

// The note a voice was given (only entry 0 is used).
struct NoteEntry {
    int32_t channel;
    int32_t stackIndex;
    int32_t key1;
    int32_t key2;
    float key1Real;
    float key2Real;
    int32_t velocity;
};

struct VoiceRecord {
    static constexpr int kTrackedBuffers = 128;  // modulation buffers whose last values a voice keeps
    static constexpr int kNoFade = 1024;         // fade frames at or above: no fade runs

    int32_t index;
    uint32_t serial;             // age: smaller is older
    VoiceState state;
    VoiceState previousState;
    int32_t gate;                // 0 silent, 1 sounding, 2 fading out
    int32_t pendingFrame;        // see AM_VoiceCircuit::hasPendingEvent
    int32_t noContinue;
    int32_t keyDown;
    int32_t framesSinceRelease;
    int32_t startStamp;
    uint8_t legatoContinue;
    uint8_t wasFadingAtStart;
    uint8_t freshStart;
    int32_t spareInt;
    int32_t channel;             // the channel the voice plays on
    int32_t stackIndex;
    int32_t key1;
    int32_t key2;
    int32_t duoKey1;
    int32_t duoKey2;
    float pitch1;                // semitones (voice pitch scale), the glide targets
    float pitch2;
    float velocity;              // 0..1
    NoteEntry entries[16];
    int32_t currentEntry;
    int32_t fadeFrames;          // frames left; kNoFade and above: none
    float alternate;             // +-1
    float random;                // -1..1
    float stackSpread;           // -1..1
    float spareReal;
    float glideProgress[2];
    float glideStart[2];
    float fadeGain;
    float fadeStep;              // per control value
    float pressure;
    float lanes[4];              // mod wheel, pitch wheel, breath, expression
    float lastValues[kTrackedBuffers];
    uint8_t deferredRelease;
    int32_t deferredReleaseDelay;

    NoteEntry& entry() { return entries[0]; }
    const NoteEntry& entry() const { return entries[0]; }
};

// The arpeggiator play mode's note list: a note set of 128 nodes and a timed
// queue of 64 nodes, each a doubly linked list over its own pool.
class ArpNoteList {
public:
    static constexpr int kNoteNodes = 128;
    static constexpr int kQueueNodes = 64;
    static constexpr int kMaxCapacity = 24;

    struct Node {
        int32_t key;       // -1 empty
        int32_t velocity;
        int32_t time;
        int32_t voice;     // -1 none
        int16_t next;
        int16_t previous;
    };

    ArpNoteList();
    // [audio, main] Empties both pools, clears the busy state, relinks them.
    void reset();
    // [audio] Empties the nodes after `node` of the note set, last first.
    void freeChain(int node);
    // [audio] A note event of the arpeggiator play mode at time t (list time).
    void noteOn(int key, int velocity, int eventTime);
    void noteOff(int key, int eventTime);

    int capacity = kMaxCapacity;
    int modeFlag = 0;
    Node notes[kNoteNodes];
    Node queue[kQueueNodes];
    int noteHead = 0;
    int noteTail = 0;
    int queueHead = 0;
    int queueTail = 0;
    int busy = 0;
    int timeOffset = 0;
    int lastNoteTime = 0;
    int pedal = 2;                      // 1 held, 2 released
    int16_t noteOnCounts[128] = {};     // note-ons of each key
    int16_t playerCounts[128] = {};     // kept by the module that plays the arpeggio

private:
    int findFreeQueueNode();
    void moveToHead(int node);
};

// The circuit's parameter block in its global data (after the circuit header).
struct VoiceCircuitParams {
    int32_t voices;
    int32_t voiceStack;
    int32_t playMode;            // effective play mode (AM_VoiceCircuit::PlayMode)
    int32_t mode;
    int32_t glideMode;
    float glide;
    float glide2;
    float glideRange;
    int32_t pitchBendUp;
    int32_t pitchBendDown;
    int32_t drift;
    int32_t tuningMode;
    char tuning[32];
    float tuningTable[128];
    int32_t transpose;
    float fineTuneCents;
    float voiceDetune[8];
    int32_t firstOutput;         // control-bus row of the circuit's first modulation output
    ArpNoteList* arpNotes;
    int32_t voiceCount;
    int32_t replicationStride;   // bytes between two voices of a member's data
    int32_t continuousEnv;
    int32_t notePriority;
    const float* glideSpread;
    int32_t glideSpreadCount;
    int32_t multiCore;
    int32_t internalNote;
    int32_t internalVel;
    int32_t modWheelLane;        // control-bus row of the mod wheel lane (3 more follow)
    uint8_t keyPressed[16];
    int32_t quantizeKeys;
};

// The circuit's own voice data: per-key state and the voice records.
struct VoiceCircuitData {
    static constexpr int kVoiceCapacity = 16;

    float polyPressure[128];
    float lastPolyPressure;
    VoiceRecord* voices;
    float alternateSign;
    int32_t gateBroadcast;
    int32_t sustainState;
    uint8_t pressedCounts[128];  // over all channels
    int32_t soundingVoices;
    VoiceRecord records[kVoiceCapacity];
};

// Quotient and remainder of a note-slot count.
struct NoteSlots {
    int count;
    int remainder;
};

// The rows of the circuit's first eight outputs and its kept rows for the
// voice spans of one call (AM_VoiceCircuit::planOutputRows at the call's start: the bus, the
// selectors' usage words and the matrix stand while the call runs).
struct VoiceSpanOutputs {
    static constexpr int kOutputs = 8;
    VoiceSpanOutputs() = default;
    // Not copied: values[] may point at its own `nowhere`.
    VoiceSpanOutputs(const VoiceSpanOutputs&) = delete;
    VoiceSpanOutputs& operator=(const VoiceSpanOutputs&) = delete;
    float* rows[kOutputs] = {};    // output o's row; nullptr where there is none or nobody reads it
    float* values[kOutputs] = {};  // its current value; `nowhere` where there is none
    int tracked[kOutputs] = {};    // its index in a voice's last values; -1 where it has none
    uint32_t unread = 0;           // bit o: a selected output nobody reads (it takes its last value only)
    // Every output o has its current value at values[0][o] and its last value
    // at index tracked[0] + o (the rows may still be left out).
    bool contiguous = false;
    int outputs = 0;               // the circuit's output count
    float nowhere = 0.0f;          // takes the current value of an output without one
    uint64_t keptRows = 0;         // bit b: row b after the outputs is marked active (its kept value fills it)
    // What the plan was made from; it stands while these do and no matrix
    // assignment of the circuit could read an output.
    struct Key {
        const float* rows = nullptr;
        const float* values = nullptr;
        int slots = -1;
        int firstOutput = -1;
        int outputs = -1;
        int container = -1;
        uint32_t usage[2] = {};
        bool operator==(const Key&) const = default;
    };
    Key key;
    bool kept = false;             // the plan serves every call while its key holds
};

class AM_VoiceCircuit : public AM_CircuitObject {
public:
    static constexpr int kChannels = 16;
    static constexpr int kKeys = 128;
    static constexpr int kMaxVoices = 8;
    static constexpr int kMemberChannels = 2;
    static constexpr int kFullParameters = 34;
    static constexpr int kReducedParameters = 15;
    static constexpr int kFullOutputs = 8;
    static constexpr int kNoPendingEvent = 0x7fffffff;
    // Event frames are clamped to this, far below every "no event" value.
    static constexpr int kLatestEventFrame = 1023;
    static constexpr int kUnapplied = -1000;

    enum PlayMode : int32_t { kPoly = 0, kMono = 1, kLegato = 2, kArpeggiator = 3, kDuo = 4, kUnison = 5, kPoly2 = 6 };
    enum VoiceEvent : int32_t { kReleaseFade = 0, kNoteStart = 1, kStealFade = 2, kNoteContinued = 3 };
    // Own parameter indexes.
    enum Param : int {
        kVoices = 0, kVoiceStack = 1, kMode = 2, kGlideMode = 3, kGlide = 4, kGlide2 = 5, kGlideRange = 6,
        kPitchBendUp = 7, kPitchBendDown = 8, kDrift = 9, kTuningMode = 10, kTuning = 11, kTuningTable = 12,
        kTranspose = 13, kFineTune = 14, kVoice1 = 15, kNotePriority = 23, kMultiCore = 24, kContinuousEnv = 25,
        kInternalNote = 26, kInternalVel = 27, kKeyPressed = 28, kInternalModWheel = 29, kModWheelMeter = 30,
        kInternalPitchWheel = 31, kPitchWheelMeter = 32, kQuantizeKeys = 33,
    };
    enum Priority : int32_t { kLast = 0, kLowest = 1, kHighest = 2 };

    // [main] 8 voices, 2 channels per member, 34 own parameters, mode 3 plays
    // duo; 9 modulation outputs until a configuration operation sets them.
    explicit AM_VoiceCircuit(AM_AudioOwner* owner, const char* name = "VCC: VoiceCircuit");
    ~AM_VoiceCircuit() override;

    // --- configuration [main], right after construction ---------------------
    // 34 own parameters, 8 outputs and buffers (the product's set).
    virtual void setupVoices();
    // Sets the constant-output flag; with `full` also 15 parameters, 5 outputs.
    virtual void useReducedParameterSet(bool full);
    // 15 parameters, 4 outputs, the three-mode Mode parameter.
    virtual void useMinimalParameterSet();
    // The ContinuousEnv default (1 reports default 1) and, once laid out, its value.
    virtual void setContinuousEnvelopes(int value);
    // Voices chooses from {2, 3, 4, 5, 6, 8, 12, 16} instead of a fraction of 8.
    virtual void setVoiceCountTable(bool on);
    // The Mode choices by name ("poly", "mono", "legato", "arpeggiator", "duo",
    // "unison", "poly2"); the caller keeps the names alive.
    virtual void setPlayModeNames(const FixedString32* names, int count);
    // Voice i's glide times are scaled by 1 + 0.9 * table[i mod count]; read at reset.
    virtual void setGlideSpreadTable(const float* table, int count);

    // --- events [audio] ------------------------------------------------------
    // One event of the AM_MidiEvent vocabulary. Keys outside 0..127 and
    // channels outside 0..15 are dropped here; the tag is passed on.
    // Reached from the MIDI event chain and from forwardMidiEvent.
    virtual void handleMidiEvent(int type, int channel, int time, int tag, float value1, float value2);
    // Same as handleMidiEvent, for modules that pass events on to the circuit.
    virtual void forwardMidiEvent(int type, int channel, int time, int tag, float value1, float value2);
    // Gate event of the gate chain: kinds 1 and 3 set gate bit `gate`, others clear it.
    virtual void handleGateEvent(int gate, int kind);
    // Broadcasts 82 (on) or 83 (off) when the circuit's gate changes.
    virtual void setCircuitGate(bool on);
    // The 32 gate bits (bit i: gate index i is on).
    uint32_t* getGateBits() { return &gateBits; }
    // The chains' reactions: handleMidiEvent (tag 0) and handleGateEvent.
    void processMidiEvent(int type, int channel, int offset, float value1, float value2) override;
    void processGateEvent(int* voice, int* kind, float* value, float* value2, EngineData* engine) override;

    // --- voice counts and queries [audio] -------------------------------------
    // Voices allowed by the Voices setting in force (table or a fraction of 8).
    virtual int getPolyphony();
    // Voices per note: min(max(2, polyphony), 8, Voice Stack).
    virtual int getStackSize();
    // Note slots scanned by the allocator, and the number the limit allows.
    virtual NoteSlots getNoteSlots();
    virtual NoteSlots getAllowedNoteSlots();
    // Mono, legato and duo; poly, unison and poly2 (the arpeggiator is neither).
    virtual bool isMonophonicMode();
    virtual bool isPolyphonicMode();
    // Tuned pitch of the voice's key 1 (which 0) or key 2 moved by `steps`
    // keys before quantising, minus the unmoved pitch (semitones).
    virtual float getScaleInterval(int steps, int voice, int which);
    // Lowest and highest key of the channel's held history entries / of its
    // pressed counts (128 and 0 when none, answering false).
    virtual bool getHeldKeyRange(int channel, int* low, int* high);
    virtual bool getPressedKeyRange(int channel, int* low, int* high);

    // --- note bookkeeping [audio] ----------------------------------------------
    // History entry and pressed counts of a note-on / note-off; releasing an
    // entry, moving held entries towards the head, and the KeyPressed bits.
    virtual void registerNoteOn(float key, float velocity, int channel);
    virtual void registerNoteOff(float key, int channel);
    virtual void releaseHistoryEntry(NoteHistoryEntry* entry);
    virtual void compactNoteHistory();
    virtual void updateKeyPressedBits();

    // --- allocation [audio] ------------------------------------------------------
    // A note-on or note-off of the poly and mono play modes (time in samples).
    virtual void playNote(float key, float velocity, int channel, int time, int tag);
    // Per-state counts, oldest and newest note slots, and the Doubled entry.
    virtual void scanVoices();
    // The voice a new note takes: free, stealing, released ... playing, starting.
    virtual VoiceRecord* pickVoiceForNote(int key);
    // Oldest voice of the most doubled playing key nearest to `key`, -1 when none.
    virtual int findCrowdedKeyVoice(int key);
    // Steals note slots while more sound than the Voices setting allows.
    virtual void enforceVoiceLimit(int key);
    // The voice a monophonic note continues (legato) or reuses (ContinuousEnv).
    virtual VoiceRecord* findLegatoVoice(int channel);
    // The channel's lowest or highest held note by Note Priority; none for "last".
    virtual NoteHistoryEntry* findPriorityNote(int channel, int* count);
    // After a monophonic release: replays the held note by Note Priority.
    virtual bool returnToHeldNote(float key, int channel, int time);
    // Releases a sounding voice whose key no channel holds any more.
    virtual void checkVoiceRelease(int voice);

    // --- views [audio] -------------------------------------------------------------
    // While in use: asks the attached views whether they watch this voice's
    // run (any answer true), and tells them the run is over.
    virtual bool queryAttachedViews(void* data, int position, EngineData* engine);
    virtual void notifyAttachedViews(CircuitChainEntry* entry, EngineData* engine);
    // [main] A flag and a counter of the circuit that nothing reads.
    virtual void setHostFlag(bool on) { hostFlag = on; }
    virtual void clearHostCounter() { hostCounter = 0; }

    // --- base operations ---------------------------------------------------------------
    // [main] Message 82/83 from another object set/clear the external gate;
    // 89 converts older patches.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    // [main] Refuses (and reports) a member with more than 2 channels.
    bool add(AM_AudioObject* child) override;
    // [main] The voice block with room for 16 voices; the base data and the parameter block.
    int getVoiceDataSize() override;
    int getDataSize() override;
    // [any] Base parameters first, then the 34 own ones (see the source's table).
    const ParamDef* getParameterInfo(int index) override;
    int getParameterOptions(int index, const FixedString32** names) override;
    void* getParameterValuePointer(int index) override;
    // [main, audio] Own parameters: Voices, Voice Stack, Mode and Note Priority
    // are queued for the audio thread; InternalVel, Internal ModWheel and
    // Internal PitchWheel send events to the owner's event input.
    void parameterChanged(int index, const void* value) override;
    // [main] voiceProcessRoutine.
    AM_ProcessRoutine getProcessRoutine(EngineData* engine) override;
    // [audio, main] Every voice Free, history and arpeggiator list cleared, message 31.
    void resetState() override;
    // [main while no block renders; audio between chunks] Voices, keys,
    // controllers, glide starts and the note history as a fresh instance has
    // them; a wake from sleep keeps the controllers, the wheels and the
    // sustain pedal the host set.
    void clearRunningState() override;
    // [audio] A voice sounds or is due, a key is held or the arpeggiator
    // holds or queues a note.
    bool holdsSound() override;
    // [main] "Gate", "Velocity", "Pressure", "KeyFollow", "KeyFollow2",
    // "Alternate", "Random", "StackVoice"; others "<name> <i>".
    void describeModSource(int index, AM_ModOutputInfo* info) override;
    // [main] Voices, parameter defaults, identity tuning table, arpeggiator list.
    void initData(EngineData* engine) override;

    // --- processing [audio] ----------------------------------------------------------
    // The per-sub-block work: pending notes, fades and state changes per
    // voice, then renderVoice for the spans of each voice.
    void process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine) override;
    // The routine getProcessRoutine hands out: process() of the entry's circuit.
    static void voiceProcessRoutine(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);
    // Renders the voice whose index is in the entry for `frames` frames from
    // frame `position`: modulation sources, matrix, the member chain.
    void renderVoice(int position, int frames, CircuitChainEntry* entry, EngineData* engine, bool silent,
                     bool focus);
    // Applies queued Voices / Voice Stack / Mode / Note Priority changes; every
    // audio-thread entry calls it first.
    void applyPendingConfiguration();

    // [any] Whether a pending frame denotes an event. The routines store
    // kNoPendingEvent for "none"; the tests of that value are all this one:
    // frames above 0xffff are "none". Real pending frames (an event frame of at
    // most kLatestEventFrame plus a 28-frame fade, a remaining fade or a
    // deferred-release delay) stay far below, so the three thresholds the
    // routines were written with (0x7ffffff1, 0xffffff, 0xffff) agree.
    static constexpr bool hasPendingEvent(int frame) { return frame <= 0xffff; }
    // [any] Semitones of a PitchBend Up/Down choice: 0..24, then 36 and 48.
    static int bendSemitones(int choice);

    // --- state access [audio; tests] ------------------------------------------------------
    // The parameter block, the voice block and its records (none before
    // layout). Inline: the render step asks for them at every member.
    VoiceCircuitParams* getParams() const
    {
        AM_CircuitHeader* header = getHeader();
        return header != nullptr && header->subclassRoom != nullptr
                   ? reinterpret_cast<VoiceCircuitParams*>(header->subclassRoom)
                   : nullptr;
    }
    VoiceCircuitData* getVoiceCircuitData() const
    {
        return voiceData != nullptr ? reinterpret_cast<VoiceCircuitData*>(voiceData + kVoiceBlockBytes) : nullptr;
    }
    VoiceRecord* getVoice(int index) const;
    const NoteHistory& getNoteHistory() const { return history; }
    int getMaxVoices() const { return maxVoices; }
    // The effective play mode (PlayMode). Inline: the render step asks at every voice.
    int getPlayMode() const
    {
        const VoiceCircuitParams* params = getParams();
        return params != nullptr ? params->playMode : playModeFallback;
    }
    // Per-channel state: deferred note-offs, pressed counts, controllers,
    // legato voice and the start of the next glide.
    int getDeferredNoteOffs(int channel, int key) const;
    int getPressedCount(int channel, int key) const;
    float getController(int channel, int lane) const;
    int getLegatoVoice(int channel) const;
    float getLastPitch(int channel, int which) const;
    ArpNoteList& getArpNoteList() { return arpNotes; }
    bool hasExternalGate() const { return externalGate; }
    // [any] Buffers numbered 47 or more met by the renderer (no activity status).
    int getUnreportedBufferCount() const { return unreportedBuffers.load(std::memory_order_relaxed); }
    // [any] Configuration changes that found the queue full.
    int getDroppedConfigurationChanges() const { return droppedConfigurations.load(std::memory_order_relaxed); }
    // [main] Two sounding voices may share a member's pair routine (on from
    // construction); off renders every voice on its own. For the tests that
    // compare both.
    void setVoicePairing(bool on) { pairingOn.store(on, std::memory_order_relaxed); }
    // [any] The circuit takes a call of several chunks itself (on from
    // construction): its per-call work is done once for the run and a lone
    // voice whose span stands renders the run's chunks in one span. Off, the
    // caller hands it one chunk a call; for the tests that compare both.
    bool takesChunkRuns() const override { return runsOn.load(std::memory_order_relaxed); }
    void setChunkRuns(bool on) { runsOn.store(on, std::memory_order_relaxed); }
    // [any] Calls of several chunks taken since construction, and those of
    // them a lone voice rendered in one span.
    uint64_t getChunkRunCalls() const
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(chunkRunCalls)).load(std::memory_order_relaxed);
    }
    uint64_t getVoiceRunCalls() const
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(voiceRunCalls)).load(std::memory_order_relaxed);
    }
    // [any] Runs taken chunk by chunk in which some voice's span stood through the run.
    uint64_t getStandingRunCalls() const
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(standingRunCalls)).load(std::memory_order_relaxed);
    }
    // [any] Those of the lone voice's runs whose leading members took the run in one call.
    uint64_t getMemberRunCalls() const
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(memberRunCalls)).load(std::memory_order_relaxed);
    }
    // [any] Runs of several chunks whose voices took them as one group
    // (renderGroupRun), and the voices in them whose members before the
    // paired one declined the run on the voice's own rows after they had taken
    // it before its span (those members took it chunk by chunk).
    uint64_t getGroupRunCalls() const
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(groupRunCalls)).load(std::memory_order_relaxed);
    }
    uint64_t getGroupRunDeclines() const
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(groupRunDeclines)).load(std::memory_order_relaxed);
    }
    // [any] Whether several standing voices may take a run as one group (on
    // by default; off: chunk by chunk); for tests that compare renders.
    void setGroupRuns(bool on) { groupRunsOn.store(on, std::memory_order_relaxed); }
    // [any] Voice pairs rendered through a member's pair routine since construction.
    uint64_t getPairedVoiceCalls() const
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(pairedVoiceCalls)).load(std::memory_order_relaxed);
    }
    // [any] Whether four sounding voices may take a member's quad routine
    // (on by default; with pairing on); for tests that compare renders.
    void setVoiceQuads(bool on) { quadsOn.store(on, std::memory_order_relaxed); }
    // [any] Groups of four voices rendered through a member's quad routine
    // since construction (each also counts as two pairs above). A call of
    // three to eight voices counts a pair per two voices and a group per four.
    uint64_t getQuadVoiceCalls() const
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(quadVoiceCalls)).load(std::memory_order_relaxed);
    }
    // [any] Whether five to eight sounding voices may take the quad routine
    // in one call (on by default; with quads on; off: at most four); for
    // tests that compare renders.
    void setWideVoiceGroups(bool on) { wideGroupsOn.store(on, std::memory_order_relaxed); }
    // [any] Calls of five to eight voices through a member's quad routine since construction.
    uint64_t getWideGroupCalls() const
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(wideGroupCalls)).load(std::memory_order_relaxed);
    }

    // [any] The pitch of a key for a voice (transpose, quantising, tuning,
    // drift, +12), `steps` added after the transpose.
    float pitchOfKey(int key, int voice, int steps = 0) const;

private:
    struct ChannelState {
        uint8_t sustain;
        int16_t deferred[kKeys];
        int16_t pressed[kKeys];
        float controllers[4];       // mod wheel 0..1, pitch wheel -1..1, breath, expression
        float laneSlopes[4];
        float polyPressure[kKeys];
        int32_t lastVoice;
        float lastPitch[2];
        int32_t legatoVoice;
    };
    struct ScanStats {
        int count[8];
        int oldest[8];              // voice index, -1 none; oldest[Doubled] is the Doubled entry
        int newest[8];
    };
    struct ConfigChange {
        int32_t slot = 0;           // 0 Voices, 1 Voice Stack, 2 Mode, 3 Note Priority
        int32_t value = 0;
    };

    // Configuration in force (audio thread) or requested.
    int configValue(int slot) const;
    void applyVoiceConfiguration();
    void setEffectivePlayMode(int modeValue);
    static int polyphonyFor(bool table, int maxVoices, int voicesValue);
    static int stackSizeFor(int polyphony, int maxVoices, int stack);
    int ownParameterBase() const { return getCircuitParameterCount(); }
    // Row j of the static parameter table (0..37).
    static const ParamDef& tableRow(int j);

    // Events.
    void handleNote(int channel, int time, int tag, float value1, float value2);
    void handleAllNotesOff(int channel, int time, int tag);
    void handleSustain(int channel, int time, int tag, float value2);
    void replayDeferred(int channel, int time, int tag);
    void handleArpNote(int key, int velocity, int time);
    void noteOff(int channel, int time, int tag, int key) { handleMidiEvent(0, channel, time, tag, float(key), 0.0f); }

    // [main, audio between chunks] The voice records as initData leaves them.
    void clearVoiceData();

    // Allocation helpers.
    void releaseNote(float key, int channel, int frame, int time);
    void startNote(float key, float velocity, int channel, int frame);
    // [audio] A monophonic start's first step: the channel's voices give way.
    void yieldChannelVoices(int channel, int frame, int mode, int continuousEnv);
    VoiceRecord* slotVoice(int slot);
    bool slotMatchesKey(const VoiceRecord& voice, int channel, float key) const;
    void takeSerial(VoiceRecord& voice) { voice.serial = ++serialCounter; }
    void putVoiceEvent(VoiceRecord& voice, int kind, float value, float value2, EngineData* engine);
    // [audio] The voice fades out over the steal fade and its key counts as up.
    void beginStealFade(VoiceRecord& voice, EngineData* engine);
    static void advanceState(VoiceRecord& voice);

    // Rendering helpers.
    void processVoices(int startChunk, int frameCount, CircuitChainEntry* entry, EngineData* engine);
    // [audio] processVoices' steps: the render order of the call's voices
    // (their count), one voice's turn from order[0] (the voices it rendered:
    // 1, or a group of the next `available`), and the bookkeeping after all.
    int voiceRenderOrder(const VoiceCircuitData& circuit, int* order, int focus, int frameCount) const;
    int renderVoiceTurn(VoiceCircuitData& data, const int* order, int available, int startChunk, int frameCount,
                        CircuitChainEntry* entry, EngineData* engine, int focus, int& newFocus);
    void endVoiceCall(VoiceCircuitData& circuit, int frameCount, int newFocus, EngineData* engine);
    // [audio] The voices' turns of one chunk (or of a call of at most one).
    void renderChunkVoices(VoiceCircuitData& data, int startChunk, int frameCount, CircuitChainEntry* entry,
                           EngineData* engine);
    // [audio] A run of several chunks whose only voice is the focus and whose
    // span stands (no event, release, steal or fade due, lanes settled,
    // pressure at its target, glide at its end, nobody watching, no matrix
    // assignment): its lanes and outputs are every chunk's, so one span serves
    // the run, and the members take it chunk by chunk.
    bool focusRunStands(const VoiceCircuitData& data, int focus, int frames);
    // [audio] Whether a voice's span stands through a run of `frames` chunks
    // (focusRunStands' conditions of the voice itself).
    bool voiceSpanStands(const VoiceRecord& voice, int frames);
    // [audio] Bit v: sounding voice v's span stands through the run, and the
    // circuit's output plan serves the run (no matrix assignment, not duo).
    uint32_t standingRunVoices(const VoiceCircuitData& data, int frames);
    // [audio] beginVoiceSpan of a later chunk of a standing span: the values
    // its first chunk took, written again without working them out.
    void repeatVoiceSpan(VoiceRecord& voice, int position, int frames, EngineData* engine);
    // What a voice span's lanes and outputs are worked out from, and the
    // outputs' last values: a span whose inputs and last values are those
    // kept from a settled span before it takes that span's values again.
    struct SpanInputs {
        const VoiceRecord* voice;
        uint64_t plan;
        float fine, detune;
        int32_t bendUp, bendDown;
        float pitch[2], glideStart[2], glideProgress[2];
        float velocity, alternate, random, stackSpread, pressure, pressureTarget, fadeGain, fadeStep;
        float lanes[4], controllers[4];
        int32_t key, channel, stackIndex, gate, state, constant, silent, playMode;
        float outputs[VoiceSpanOutputs::kOutputs];
    };
    SpanInputs spanInputs(const VoiceRecord& voice, bool silent);
    // [audio] Whether a voice's outputs hold one value each over its span
    // (gate, pressure, glide and lanes at rest).
    bool spanSettled(const VoiceRecord& voice);
    void renderFocusRun(VoiceCircuitData& data, int focus, int startChunk, int frames, CircuitChainEntry* entry,
                        EngineData* engine);
    // [audio] A run of several chunks whose voices all sound and stand, in
    // one group of the paired member, every member before it taking the run
    // for each voice: the first parts and the paired member over the run, the
    // rests chunk by chunk (false: not such a run, nothing done).
    bool renderGroupRun(VoiceCircuitData& data, const int* order, int count, int focus, int startChunk, int frames,
                        CircuitChainEntry* entry, EngineData* engine);
    // [audio] Whether the `count` voices of `order` make one group that takes
    // the run (renderGroupRun's conditions but the group's own).
    bool groupTakesRun(const VoiceCircuitData& data, const int* order, int count, int startChunk, int frames,
                       EngineData* engine);
    // [audio] A run of several standing voices (standingRunOrder) in one
    // group (renderGroupRun) or, where no member pairs voices, voice by voice
    // (renderVoiceRuns); false: neither, nothing done.
    bool renderStandingRun(VoiceCircuitData& data, int focus, int startChunk, int frames, CircuitChainEntry* entry,
                           EngineData* engine);
    // [audio] The voices of a run of several chunks in their order (their
    // count) when every one sounds and its span stands through the run and
    // nobody watches the circuit (no matrix assignment, not duo), else 0.
    int standingRunOrder(VoiceCircuitData& data, int* order, int focus, int frames);
    // [audio] A run of several chunks whose voices all sound and stand and
    // take no group (no member pairs voices), every member with modulation
    // outputs taking the run for each voice: each voice in turn, those members
    // over the run, told first (beginVoiceRun), the later ones chunk by chunk
    // (false: not such a run, nothing done). renderVoiceRun: one voice's turn.
    bool renderVoiceRuns(VoiceCircuitData& data, const int* order, int count, int focus, int startChunk, int frames,
                         CircuitChainEntry* entry, EngineData* engine);
    void renderVoiceRun(VoiceRecord& voice, bool focus, int startChunk, int frames, int leading,
                        CircuitChainEntry* entry, EngineData* engine);
    // [audio] The rows a standing voice's span start writes over the run (its
    // lanes and outputs), written before its members are asked about the run.
    void showStandingSpan(const VoiceRecord& voice, int startChunk, int frames, EngineData* engine);
    // [audio] beginVoiceRun(calls) to the first `members` members of the order.
    void announceVoiceRun(int members, int calls);
    // [audio] later[p]: the rows (below 64) of the members at order position
    // p and after, for p up to `count`.
    void laterMemberRows(uint64_t* later, int count) const;
    // [audio] How many members from the order's first (up to `end`) take the
    // run for `voice`, told that the rows of the members after each do not stand.
    int membersTakingRun(const VoiceRecord& voice, int startChunk, int frames, const EngineData& engine, int end,
                         const uint64_t* later) const;
    // [audio] Whether `member` runs (present, enabled, not fading, with
    // modulation outputs) and takes the run for `voice`, the rows `laterRows`
    // (of the members at and after it) not standing.
    bool memberTakesRun(const CircuitChainEntry& member, const VoiceRecord& voice, int startChunk, int frames,
                        const EngineData& engine, uint64_t laterRows) const;
    void renderSpanEvent(VoiceRecord& voice, int& remaining, int& position, int frameCount, CircuitChainEntry* entry,
                         EngineData* engine, bool focus, int& newFocus);
    void startVoiceNote(VoiceRecord& voice, int eventFrame, int frameCount, int position, EngineData* engine,
                        int& newFocus);
    // [audio] startVoiceNote's steps: a retrigger of a sounding voice waits
    // for its fade (true: the note waits); the values a new note starts from
    // (`fresh`: a start, not a continued note, also clears the kept rows);
    // the glide towards the voice's pitches.
    bool retriggerWaits(VoiceRecord& voice, int eventFrame, int position, EngineData* engine);
    void resetVoiceValues(VoiceRecord& voice, const ChannelState& state, float velocity, bool fresh,
                          EngineData* engine);
    void beginGlide(VoiceRecord& voice, ChannelState& state);
    void renderLanes(VoiceRecord& voice, int first, int values, EngineData* engine);
    // [audio] renderLanes for a lane that moves (out of line: lanes mostly
    // stand): `value` stepped towards `target` over the span's `values`
    // (into `row` where there is one); the lane's slope after them.
    static float moveLane(float& value, float target, float previous, float lowest, float* row, int values,
                          const EngineData& engine);
    void renderOutputs(VoiceRecord& voice, int first, int values, int frames, EngineData* engine, bool silent);
    // [audio] outputRows for the call on `engine`, and the member chain's
    // steps (planMemberChain): both stand while the call runs.
    void planOutputRows(const EngineData& engine);
    // [audio] chainSteps for the call on `engine`.
    void planMemberChain(const EngineData& engine);
    // [audio] The glide of both pitches over a span of `frames`: their glided
    // positions before (`from`) and after (`to`) it.
    void stepGlide(VoiceRecord& voice, const VoiceCircuitParams& circuit, ChannelState& state, int frames,
                   const EngineData* engine, bool silent, float* from, float* to);
    // [audio] The members of one voice span; a silent span runs only the
    // members with modulation outputs. `watched`: an attached view of the
    // circuit takes this span, so a silent focus voice renders in full.
    void runMemberChain(VoiceRecord& voice, int position, int frames, EngineData* engine, bool silent,
                        bool focus, bool watched, int firstPosition = 0);
    // [audio] renderVoice's steps before the matrix (false: no span, the
    // values only) and after the member chain.
    bool beginVoiceSpan(VoiceRecord& voice, int position, int frames, EngineData* engine, bool silent);
    void endVoiceSpan(VoiceRecord& voice, int position, int frames, EngineData* engine);
    // [audio] beginVoiceSpan's rare steps, out of line: the current values of
    // rows first..end - 1 from the voice's last values (a call without a
    // span), and the duo mode's keys and glides from the held keys.
    void takeLastValues(const VoiceRecord& voice, int first, int end, EngineData* engine);
    void followDuoKeys(VoiceRecord& voice);
    // [audio] beginVoiceSpan's last values of the rows after the outputs:
    // their current values, and the span of the rows the activity mask marks.
    // Rows `written` (by members that took the run) are left as they are.
    void keepVoiceValues(const VoiceRecord& voice, int position, int frames, EngineData* engine,
                         uint64_t written = 0);
    // [audio] The leading members of the order that take a focus run in one
    // call (takesRunNow, reading no row of a member at or after them), run
    // over the run; `lead` gets their count and rows.
    struct RunLead {
        int members = 0;
        uint64_t rows = 0;
    };
    void runLeadingMembers(VoiceRecord& voice, int startChunk, int frames, EngineData* engine, bool silent,
                           RunLead& lead, bool focus = true);
    // [audio] A run's members after its leading ones (`lead`), chunk by
    // chunk; a voice other than the focus stops at the chunk its sound ended
    // in (false).
    bool runLaterChunks(VoiceRecord& voice, int startChunk, int frames, EngineData* engine, const RunLead& lead,
                        bool focus);
    // [audio] The current values of `rows` (the leading members') as of `chunk`.
    static void takeLeadValues(uint64_t rows, int chunk, EngineData* engine);
    // [audio] What every member call of one voice span shares, worked out once
    // for the span: a member's routine changes none of it.
    struct MemberSpan {
        ModOutputRows rows;
        uint8_t runsIn;              // the steps that run: ChainStep::kHeard, or kSilent in a silent span
        uint8_t apart;               // the steps whose bits meet these take runStepApart
        EngineData* engine;
        std::ptrdiff_t voiceOffset;  // bytes from a member's first voice data to the voice's
        int position;
        int frames;
        int voiceIndex;
        bool silent;
        bool focus;
        bool unwatchedSilence;
    };
    MemberSpan memberSpan(const VoiceRecord& voice, int position, int frames, EngineData* engine, bool silent,
                          bool focus, bool unwatchedSilence) const;
    // [audio] One member's turn in a voice's chain (false: skipped). `carried`
    // takes the member's voice-ended bit to the next member.
    bool runMember(CircuitChainEntry& member, int orderPosition, const MemberSpan& span, int32_t& carried);
    // What a member's turn needs of its order position that stands through a
    // call: its entry, whether it runs (in a silent span too), is watched or
    // runs apart, the rows whose current values its run takes (takeFirst..
    // takeEnd - 1), and the entry its calls hand the routine.
    struct ChainStep {
        CircuitChainEntry* entry = nullptr;
        // The member's call: a copy of its entry (made before the call's first
        // turn that may take it: makeChainCalls), of which a turn sets the
        // voice data, voice index and flags (only the audio thread's
        // applyPendingChanges, before the call, changes the rest; a routine
        // writes no more than the voice-ended bit of its call's flags).
        CircuitChainEntry call{};
        void* voiceData = nullptr;  // the member's first voice data
        int32_t flags = 0;          // the member's flags but the call bits (memberCallFlags)
        int16_t takeFirst = 0;
        int16_t takeEnd = 0;
        static constexpr uint8_t kHeard = 1;     // runsIn: the entry has a member
        static constexpr uint8_t kSilent = 2;    // ... with modulation outputs (it runs in a silent span too)
        static constexpr uint8_t kIsolated = 4;  // an attached view watches the member (renderIsolatedModule)
        static constexpr uint8_t kApart = 8;     // crossfading, off or without a routine as the copy was made
        uint8_t runsIn = 0;        // kHeard, kSilent, kIsolated, kApart
        bool isolated = false;     // kIsolated
    };
    // [audio] The step of a member worked out for a turn the plan has none for
    // (runMember takes the plan's where it has one), and runMember with a step.
    ChainStep chainStep(CircuitChainEntry& member, int orderPosition, const EngineData& engine) const;
    bool runStep(ChainStep& step, const MemberSpan& span, int32_t& carried);
    // [audio] runStep's other turns, out of line: a silent focus span's (a
    // circuit whose voices are silent takes them every call), a watched,
    // crossfading or switched-off member's.
    bool runStepApart(const ChainStep& step, const MemberSpan& span, int32_t& carried);
    // [audio] runMember for order positions from..to while the call's plan is
    // not the chain's; whether a member ran.
    bool runUnplannedMembers(int from, int to, const MemberSpan& span, int32_t& carried);
    // [audio] runMember for order positions from..to (a grouped voice's part), in one call.
    void runMembers(int from, int to, const MemberSpan& span, int32_t& carried);
    CircuitChainEntry memberCall(const CircuitChainEntry& member, const VoiceRecord& voice, int32_t carried) const;
    static CircuitChainEntry memberCall(const CircuitChainEntry& member, int voiceIndex, std::ptrdiff_t voiceOffset,
                                        int32_t carried);
    // [audio] The flags of memberCall's entry: the member's own, with what the voice carried.
    static int32_t memberCallFlags(const CircuitChainEntry& member, int32_t carried) noexcept;
    void memberDone(CircuitChainEntry& member, const CircuitChainEntry& call, bool focus, int32_t& carried);
    void endMemberChain(VoiceRecord& voice, bool ran, int32_t carried);
    // [audio] Whether checkVoiceRelease would change the voice. Inline: every
    // sounding voice's turn asks it.
    bool releaseDue(const VoiceRecord& voice) const
    {
        const VoiceCircuitData* data = getVoiceCircuitData();
        if (data == nullptr)
            return false;
        const int key = voice.key1 < 0 ? 0 : voice.key1 > kKeys - 1 ? kKeys - 1 : voice.key1;
        const int mode = getPlayMode();
        // The polyphonic and monophonic modes (isPolyphonicMode, isMonophonicMode): all but the arpeggiator.
        if (mode >= kPoly && mode <= kPoly2 && mode != kArpeggiator)
            return voice.gate != 0 && voice.keyDown != 0 && !hasPendingEvent(voice.pendingFrame) &&
                   data->pressedCounts[key] == 0;
        return mode == kArpeggiator && arpNotes.pedal != 1 && arpNotes.noteOnCounts[key] <= 0 &&
               voice.keyDown != 0;
    }
    // [audio] Renders sounding voices `first` and `second` (next to each other
    // in the render order, each for the whole call) as renderVoice would one
    // after the other, with one call of a member's pair routine; false (nothing
    // done) when the two do not fit. See the design note in the source.
    bool renderVoicePair(int first, int second, int position, int frames, CircuitChainEntry* entry,
                         EngineData* engine, int focus);
    // [audio] Renders the sounding voices voices[0..] (neighbours in the
    // render order) four at a time through the member's quad routine, else
    // two at a time as renderVoicePair; the number rendered (4, 2 or 0:
    // nothing done). `available` counts the voices left in the order.
    int renderVoiceGroup(const int* voices, int available, int position, int frames, CircuitChainEntry* entry,
                         EngineData* engine, int focus);
    bool renderVoices(const int* voices, int count, int position, int frames, CircuitChainEntry* entry,
                      EngineData* engine, int focus);
    // [audio] renderVoices' steps: the group's voices and whether they fit
    // (false: nothing done), the voice a member call renders, one part of a
    // voice's chain (order positions from..to), the paired member's call for
    // the group, and the rows and channels of voice i > 0 before its rest.
    struct VoiceGroup;
    bool gatherVoiceGroup(VoiceGroup& group, const int* voices, int count, int position, int frames, int focus);
    void selectVoice(CircuitChainEntry& entry, const VoiceRecord& voice);
    void runGroupPart(VoiceGroup& group, int i, int from, int to, EngineData* engine);
    void runPairedMember(VoiceGroup& group, EngineData& engine);
    void restoreGroupRows(const VoiceGroup& group, int i, EngineData& engine);
    // [audio] renderGroupRun's steps: each voice's first part over the run
    // (the rows of the members before the paired one), and each voice's rest
    // over one chunk (`laterChunk`: not the run's first).
    uint64_t runGroupFirstParts(VoiceGroup& group, CircuitChainEntry& entry, EngineData& engine);
    void runGroupRests(VoiceGroup& group, int chunk, bool laterChunk, uint64_t firstRows, CircuitChainEntry& entry,
                       EngineData& engine);
    // [audio] The checks of renderVoicePair that hold for every pair of a
    // call: the paired member's position in the order (-1: none) and routine.
    int planVoicePairs(int position, int frames, EngineData* engine);

    // Configuration.
    int maxVoices = kMaxVoices;
    int ownParameterCount = kFullParameters;
    bool modeThreeIsDuo = true;
    bool constantOutput = false;
    VoiceSpanOutputs outputRows;    // the call's output rows (planOutputRows)
    // The call's member chain by order position (planMemberChain); the chain
    // ends at chainStepCount (an order index out of range ends it early).
    ChainStep chainSteps[AM_CircuitHeader::kListSize] = {};
    int chainStepCount = 0;
    // The steps' calls are copies of their entries as the call found them;
    // made at the call's first span whose members may run inline (a silent
    // focus span's members run apart, on copies of their own).
    bool chainCallsMade = false;
    void makeChainCalls();
    bool reducedSet = false;
    bool voiceCountTable = false;
    const FixedString32* playModeNames = nullptr;
    int playModeNameCount = 0;
    const float* glideSpreadTable = nullptr;
    int glideSpreadCount = 0;
    int continuousEnvDefault = 0;
    ParamDef modeDefinition{};      // row 2 with the maximum that the name table gives
    uint32_t gateBits = 0;
    bool externalGate = false;
    bool hostFlag = false;
    int hostCounter = 0;

    // Per-channel state, history, bookkeeping.
    ChannelState channelState[kChannels]{};
    // Bit c: channel c's legato voice may be set (endVoiceCall clears those).
    static constexpr uint32_t kAllChannels = (1u << kChannels) - 1u;
    uint32_t legatoChannels = kAllChannels;
    NoteHistory history{};
    uint32_t serialCounter = 0;
    ScanStats scan{};
    ArpNoteList arpNotes;

    // Values of rows 29..32 (they live in the circuit, not in the block).
    float internalModWheel = 0.0f;
    float modWheelMeter = 0.0f;
    float internalPitchWheel = 0.0f;
    float pitchWheelMeter = 0.0f;

    // Configuration hand-over.
    AM_LockFreeQueue<ConfigChange, 64> configQueue;
    std::atomic<bool> configResync{false};
    std::atomic<int> droppedConfigurations{0};
    int requested[4] = {kUnapplied, kUnapplied, kUnapplied, kUnapplied};
    int applied[4] = {kUnapplied, kUnapplied, kUnapplied, kUnapplied};
    bool requestPending = false;
    int playModeFallback = kPoly;

    // Render state of the current process call.
    EngineData* renderEngine = nullptr;
    int renderingVoice = 0;
    int entryDepth = 0;             // nesting of audio-thread entries (events, process)
    uint8_t inUseByPosition[AM_CircuitHeader::kListSize] = {};
    // What processVoices found for the call (a run of chunks included): the
    // circuit in use, its matrix lists to apply and to restore not empty.
    struct CallState {
        bool inUse = true;
        bool matrixApplies = true;
        bool matrixRestores = true;
    };
    CallState callState;
    std::atomic<int> unreportedBuffers{0};
    int unreportedInCall = 0;  // counted by the call's spans, not yet published

    // A voice pair's copies of the control rows, their values and activity
    // words, and the second voice's output channels of the paired member.
    static constexpr int kPairRows = 64;
    struct PairRows {
        alignas(16) float rows[kPairRows * 16];
        float values[kPairRows];
        int32_t active[kPairRows];
    };
    // Rows of a group's voices: all but the last are copies (each voice's
    // paired member works on its own), the last the engine's after it.
    static constexpr int kMostGrouped = 8;
    PairRows groupRows[kMostGrouped]{};
    // The engine records of a group's voices but the last, each on its own
    // rows and channels: copied whole at the first group of a process call
    // (groupEnginesMade of them), then only what a call's voices change and
    // the paired routines read (takeCallFields).
    EngineData groupEngines[kMostGrouped - 1]{};
    const EngineData* groupEnginesOf = nullptr;
    uint32_t groupEnginesCall = 0;
    int groupEnginesMade = 0;
    // Moves at each process call's start and end, so that a call nested in
    // another leaves the outer one's group records to be copied again.
    uint32_t processCalls = 1;
    // The output channels of a group's voices after the first.
    alignas(16) float pairChannels[kMostGrouped - 1][2 * 64] = {};
    // The rows a group's later voices get back (none of a later member), as
    // runs of neighbouring rows: planned from a bit mask of the later rows.
    struct RowRun {
        int16_t first;
        int16_t count;
    };
    RowRun pairRestoreRuns[kPairRows] = {};
    int pairRestoreRunCount = 0;
    // Bit r: the later members' row r that a voice's span start writes, its
    // current value (every row after the outputs) or its span (the rows the
    // activity mask marks): a later voice gets these back too.
    uint64_t pairKeptValues = 0;
    uint64_t pairKeptRows = 0;
    static constexpr int kPairsUnplanned = -2;
    static constexpr int kNoPairs = -1;
    int pairPlanAt = kPairsUnplanned;  // planVoicePairs' answer for this call (kNoPairs: none pair)
    AM_PairRoutine pairPlanRoutine = nullptr;
    AM_QuadRoutine quadPlanRoutine = nullptr;
    std::atomic<bool> quadsOn{true};
    alignas(8) uint64_t quadVoiceCalls = 0;
    std::atomic<bool> wideGroupsOn{true};
    alignas(8) uint64_t wideGroupCalls = 0;
    std::atomic<bool> pairingOn{true};
    alignas(8) uint64_t pairedVoiceCalls = 0;
    std::atomic<bool> runsOn{true};
    alignas(8) uint64_t voiceRunCalls = 0;
    alignas(8) uint64_t memberRunCalls = 0;
    alignas(8) uint64_t chunkRunCalls = 0;
    alignas(8) uint64_t standingRunCalls = 0;
    std::atomic<bool> groupRunsOn{true};
    alignas(8) uint64_t groupRunCalls = 0;
    alignas(8) uint64_t groupRunDeclines = 0;
    // Bit v: voice v's span of this chunk repeats its last (set by processVoices for a run's later chunks).
    uint32_t repeatedSpans = 0;
    // Made again each time planOutputRows makes the plan.
    uint64_t outputPlans = 0;
    // Per voice: the inputs a settled span ended with (bit v of keptSpans:
    // voice v has them; of keptValues: a span started from them, their
    // outputs are its values).
    SpanInputs keptSpanInputs[VoiceCircuitData::kVoiceCapacity] = {};
    uint32_t keptSpans = 0;
    uint32_t keptValues = 0;
};
