#pragma once
// Audio objects: the nodes of an instance's module graph (parameter manager,
// circuits, voice circuit, mixers, meters and every DSP module), and the two
// event chains that carry MIDI and gate events along them.
//
// Design note:
// - Life cycle: construct (owner, name) -> subclass sets its counts and flags
//   -> add into the tree -> the audio manager gives the tree its host and
//   numbers it by broadcasts: ids (14), object table (15), container indexes
//   (26, 27), modulation output ids (11), buffers (12), output infos (13),
//   directory (10) -> layoutVoiceData/layoutGlobalData, allocation,
//   assignData (which ends in initData) -> linkMidiChain/linkGateChain ->
//   prepareSubtree -> process routines per sub-block -> destruction from the
//   root.
// - Data: one per-voice block and one global block for the whole tree. Every
//   object's per-voice block (its own size rounded to 16 bytes, times its
//   channel copies) starts 16-byte aligned; all voices of a container form one
//   contiguous run of `stride` bytes, so voice k of an object lies at its
//   voice data + k * stride.
// - Threads: construction, numbering, layout and chain linking run on the
//   thread that builds the instance [main]; process routines, process and the
//   event chains on the host's audio thread [audio]. Parameter changes reach
//   objects through the owner. These classes take no locks.

#include "AudioModulesFrame/ObjectTree/AM_Object.h"
#include "ObjectLibrary/AM_FixedString.h"

#include <atomic>
#include <cstdint>

class AM_AudioObject;
class AM_SharedRandom;
class AM_AudioOwner;
struct CircuitChainEntry;
struct EngineData;
struct ParamDef;

// A process routine: (first chunk, chunk count, the circuit's call entry,
// engine record). A chunk is 16 samples of the 64-sample sub-block; the first
// chunk is 0..3 and first + count is at most 4. Fetched once per entry
// (getProcessRoutine) so the per-sub-block loop makes no virtual call.
using AM_ProcessRoutine = void (*)(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);
// A pair routine: two voices of one member, a then b, each on its own engine
// record, with the samples, state and messages of the process routine called
// for a and then for b.
using AM_PairRoutine = void (*)(int* startChunk, int* chunkCount, CircuitChainEntry* a, EngineData* engineA,
                                CircuitChainEntry* b, EngineData* engineB);
// A quad routine: three to eight voices (count) of one member, voices[0] on
// in order, each on its own engine record (engines[i]), with the samples,
// state and messages of the process routine called for each in turn.
using AM_QuadRoutine = void (*)(int* startChunk, int* chunkCount, int count, CircuitChainEntry* const* voices,
                                EngineData* const* engines);

// Flag bits of the AM_Object flag word used on the audio side.
enum AM_AudioFlag : uint32_t {
    AM_AudioFlagAudioObject = 0x2,          // set by the constructor
    AM_AudioFlagContainer = 0x4,            // circuits
    AM_AudioFlagCoreObject = 0x8,           // parameter manager, message object
    AM_AudioFlagMultiEntry = 0x10,          // one chain entry per channel copy
    AM_AudioFlagMaskActivity = 0x20,        // activity follows the modulation output mask
    AM_AudioFlagViewViaParent = 0x100,      // setAttachedView is handled by the parent
    AM_AudioFlagMidiChain = 0x20000,        // member of the MIDI event chain
    AM_AudioFlagGateChain = 0x40000,        // member of the gate event chain
    AM_AudioFlagActiveSwitch = 0x1000000,   // a circuit gives it an "Active %s" parameter
    AM_AudioFlagAlwaysActive = 0x2000000,
    AM_AudioFlagRefreshAllBuffers = 0x40000000, // after its run every buffer's current value is refreshed
};

// Receiver interface of the MIDI event chain. An event is three ints (type,
// channel, sample offset in the sub-block) and two reals in the vocabulary of
// AM_MidiEvent. [audio]
class AM_MidiEventChain {
public:
    virtual ~AM_MidiEventChain() = default;
    // The member's own reaction; nothing by default.
    virtual void processMidiEvent(int type, int channel, int offset, float value1, float value2);
    // processMidiEvent, then passMidiEvent with the same event.
    virtual void putMidiEvent(int type, int channel, int offset, float value1, float value2);
    // putMidiEvent on the next member, if any.
    virtual void passMidiEvent(int type, int channel, int offset, float value1, float value2);

    AM_MidiEventChain* getNextMidiMember() const { return nextMidiMember; }
    void setNextMidiMember(AM_MidiEventChain* next) { nextMidiMember = next; }

private:
    AM_MidiEventChain* nextMidiMember = nullptr;
};

// Receiver interface of the gate event chain: (voice number, event kind: 1 gate
// on, 0 off, 3 legato re-gate, 2 other resets; value (velocity 0..1), second
// value, engine record), passed unchanged along the chain. [audio]
class AM_GateEventChain {
public:
    virtual ~AM_GateEventChain() = default;
    virtual void processGateEvent(int* voice, int* kind, float* value, float* value2, EngineData* engine);
    virtual void putGateEvent(int* voice, int* kind, float* value, float* value2, EngineData* engine);
    virtual void passGateEvent(int* voice, int* kind, float* value, float* value2, EngineData* engine);

    AM_GateEventChain* getNextGateMember() const { return nextGateMember; }
    void setNextGateMember(AM_GateEventChain* next) { nextGateMember = next; }

private:
    AM_GateEventChain* nextGateMember = nullptr;
};

// A view attached to an audio object (implemented by the editor's controls).
// Circuits ask the views of a member that is watched during its isolated run
// and notify them after it; records are linked through nextView.
class AM_AttachedView {
public:
    virtual ~AM_AttachedView() = default;
    // [audio] Whether this view wants the member's isolated run; data is the
    // member's (copied) global data. The default view declines.
    virtual bool queryIsolatedRun(int voice, int lastControlPosition, EngineData* engine, void* data);
    // [audio] The member's isolated run is over.
    virtual void isolatedRunDone(AM_AudioObject* member, EngineData* engine);

    AM_AttachedView* nextView = nullptr;
};

// A reference-counted data block shared between objects (tracked memory).
struct AM_SharedData {
    void* data = nullptr;
    int32_t size = 0;
    AM_AudioObject* owner = nullptr;
    int32_t referenceCount = 0;
};

// One entry of the module directory (message 10).
struct AM_ModuleDirectoryEntry {
    char shortName[32];
    char longName[24];      // at most 23 characters
    int32_t id;
    int32_t group;
    uint8_t directoryFlag;
};
static_assert(sizeof(AM_ModuleDirectoryEntry) == 68, "the module table has 68-byte entries");

// One modulation output's description (message 13, describeModSource).
struct AM_ModOutputInfo {
    char name[24];
    uint32_t kind;          // class-specific; upper and lower 16 bits interpreted by consumers
    int32_t valid;          // 1
};

class AM_AudioObject : public AM_Tree, public AM_MidiEventChain, public AM_GateEventChain {
public:
    static constexpr int kNameSize = 32;
    static constexpr int kShortNameLimit = 7;
    static constexpr int kDirectoryLongNameSize = 24;
    static constexpr int kTextBufferSize = 128;
    static constexpr int kMessageTableSize = 32;
    static constexpr int kMaxModOutputId = 46;
    static constexpr uint32_t kDefaultModOutputKind = 0xa0000;
    // The tree kind tag of every audio object (see AM_Tree::getTreeKind).
    static constexpr uint8_t kTreeKind = 1;

    // [any] The node as an audio object, null for any other node: a tag test
    // in place of a dynamic_cast, since the tree walks of the block routine
    // (latency, activity) ask it for every node per host block.
    static AM_AudioObject* fromTree(AM_Tree* node)
    {
        return node != nullptr && node->getTreeKind() == kTreeKind ? static_cast<AM_AudioObject*>(node) : nullptr;
    }

    // [main] Sets flag 0x2, keeps the owner, copies the name ("untitled" when
    // none; at most 31 characters) and derives the short name: the characters
    // before the first ':' (at most 7) without trailing blanks.
    AM_AudioObject(AM_AudioOwner* owner, const char* name);
    // [main] Frees the text buffers and releases the shared block.
    ~AM_AudioObject() override;

    // --- object and tree -------------------------------------------------
    // [caller's thread] Messages 8, 10..15, 17, 18, 26, 27, 32, 48 (see the
    // source); everything else goes to the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    // [any] The full name.
    const char* getName() const override;
    // [main] Audio objects are added through add().
    void addChild(AM_Tree* node) override;
    // [main] Links the child last (host passed on) and gives its subtree this
    // object's group. A short name already used in the tree is logged, and the
    // child is added all the same. False when refused (the caller keeps the child).
    virtual bool add(AM_AudioObject* child);

    // --- sizes and data ----------------------------------------------------
    // [main] Bytes of data per voice, and of global data.
    virtual int getVoiceDataSize() = 0;
    virtual int getDataSize() = 0;
    // [main, audio] Own latency when active, plus the next sibling's, plus
    // for a container the first child's.
    virtual int getLatency();
    virtual bool wantsProcessing() { return true; }
    // [main] Called by prepareSubtree once the tree is laid out.
    virtual void prepareProcessing() {}
    virtual void setInheritedValue(int value);
    virtual int getInheritedValue() { return inheritedValue; }
    // [main] Called after replicateVoiceData copied the voice blocks.
    virtual void voiceDataReplicated() {}
    // [main] A shared block of at least `size` bytes (zeroed when made or grown).
    virtual void* allocateSharedData(int size);
    // [main] Adopts another object's block; an object that already has one keeps it.
    virtual void shareData(AM_SharedData* block);
    // [any] Compares the first n characters of the short name with text, n being
    // the text's length, one less when it is exactly as long as the short name.
    virtual bool matchesShortName(const char* text);

    // --- parameters ----------------------------------------------------------
    // [any] The definition of own parameter i; none by default.
    virtual const ParamDef* getParameterInfo(int index);
    // [any] Number of choice names of own parameter i, and the names.
    virtual int getParameterOptions(int index, const FixedString32** names);
    // [any] Address of own parameter i's value (an int for type 0, a real otherwise).
    virtual void* getParameterValuePointer(int index);
    // [any] The value at getParameterValuePointer as a real; 0 without one.
    virtual float getParameterValue(int index);
    // [any] A data block that a parameter exposes.
    virtual void* getParameterData(int index);
    // [main, audio] Own parameter i changed; value points at its storage.
    virtual void parameterChanged(int index, const void* value);
    // [main] A data parameter's bytes were copied to its value address.
    virtual void setParameterData(int index, const void* data, int size);
    virtual bool triggerParameter(int index, float value);
    // [main] Sets own parameter i through the owner; with notify also tells the host.
    virtual void setOwnerParameter(int index, bool notify, float value);
    // [any] Own parameter i's current value through the owner.
    virtual float getOwnerParameter(int index);
    // [main] Keyword hooks of the parameter keyword commands: make a method
    // object, write, read and call a data parameter by path. None by default.
    virtual void* makeMethodObject(const char* const* segments, int count);
    virtual bool writeByPath(int index, const char* const* segments, int count, float value);
    virtual bool readByPath(int index, const char* const* segments, int count, float* value);
    virtual bool callByPath(int index, const char* const* segments, int count);
    int getParameterBase() const { return parameterBase; }
    void setParameterBase(int base) { parameterBase = base; }

    // --- processing ------------------------------------------------------------
    // [main, audio] The routine a circuit calls per sub-block for this member;
    // by default one that calls process().
    virtual AM_ProcessRoutine getProcessRoutine(EngineData* engine);
    // [audio] The per-sub-block work of the default routine; nothing by default.
    virtual void process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);
    // [audio] Whether a call of `chunks` chunks for the voice of `call` gives
    // now what as many calls of one chunk would, reading of the control rows
    // only those `standing` marks (bit b: row b holds every chunk's values
    // before the call; rows from 64 on never stand), whatever the call's
    // silence flags. `startChunk`: the run's first chunk in the sub-block (the
    // rows' values of chunk c are at 4 * (startChunk + c) onwards). A voice
    // circuit then hands the member a run in one call; no (the default) has it
    // take the run one chunk a call.
    virtual bool takesRunNow(const CircuitChainEntry& call, const EngineData& engine, int chunks,
                             uint64_t standing, int startChunk) const
    {
        (void)call;
        (void)engine;
        (void)chunks;
        (void)standing;
        (void)startChunk;
        return false;
    }
    // [audio] The routine that renders two voices of this member (`member`:
    // its call entry in a voice circuit) in one pass, when the patch lets
    // voices pair; none (the default) when not. The voice circuit asks once
    // per call, then voicesPair for each pair.
    virtual AM_PairRoutine getPairRoutine(const CircuitChainEntry& /*member*/, const EngineData& /*engine*/)
    {
        return nullptr;
    }
    // [audio] Whether voices a and b (their call entries) can take the pair
    // routine in this call.
    virtual bool voicesPair(const CircuitChainEntry& /*a*/, const CircuitChainEntry& /*b*/) { return true; }
    // [audio] The routine that renders three to eight voices of this member
    // in one pass, under the conditions of getPairRoutine (voicesPair holding for
    // each neighbour); none (the default) when not. Asked once per call.
    virtual AM_QuadRoutine getQuadRoutine(const CircuitChainEntry& /*member*/, const EngineData& /*engine*/)
    {
        return nullptr;
    }
    // [audio] A voice circuit announces that its next `calls` voice calls
    // through this member (a call per voice, pairs and groups included) each
    // take the same run of chunks, one voice after the other, before it hands
    // the member a run of several voices; a member whose run draws shared state
    // per chunk (noise words, start phases) keeps the chunk-by-chunk order with
    // it. Nothing by default.
    virtual void beginVoiceRun(int /*calls*/) {}
    // [audio] Process routines call it with "in" on entry and "out" on exit; nothing by default.
    virtual void traceProcess(const char* /*tag*/) {}
    virtual bool spareFlagB() { return false; }
    bool hasModOutputs() const { return modOutputCount > 0; }
    // [audio, main] Clears the running state.
    virtual void resetState() {}
    // [main while no block renders; audio between chunks] Puts the running
    // state (voices, envelopes, phases, lines, filter and resampler memories)
    // back to what construction left; parameters stay. The processing reset
    // calls it on every object of the tree, active or not, before resetSubtree.
    virtual void clearRunningState() {}
    // [audio] Whether the object still holds sound that can reach the outputs
    // without a new note (a voice, a held key, a delay line's tail). The block
    // routine asks the whole tree before it sleeps; nothing by default.
    virtual bool holdsSound() { return false; }
    // [audio] holdsSound() of this object or of any object below it.
    bool holdsSoundInSubtree();
    // [main] Work the object queued with its owner's deferToMainThread.
    virtual void carryOutDeferred(int /*tag*/) {}
    // [main] Describes modulation output i: "<long part> <i>" (or the long
    // part alone with one output), kind 0xa0000.
    virtual void describeModSource(int index, AM_ModOutputInfo* info);

    // --- groups, use, views ---------------------------------------------------
    virtual void setGroup(int newGroup, bool toChildren, bool toSiblings);
    virtual int getGroup() { return group; }
    // [main] Use count +1 (true) or -1 (false).
    virtual void retainUse(bool up);
    // [any] A child in use (children of containers are not asked) or a use count.
    virtual bool isInUse();
    // [main] Records a view under a key (see the source); answers the
    // previous last view when the key is the stored one.
    virtual AM_AttachedView* setAttachedView(AM_AttachedView* view, uint64_t key);
    // [any] The views the block routine asks and tells; the main thread
    // attaches them while blocks run, so both are read and written whole.
    virtual AM_AttachedView* getAttachedView()
    {
        return std::atomic_ref<AM_AttachedView*>(keyedView).load(std::memory_order_acquire);
    }
    virtual AM_AttachedView* getLastView()
    {
        return std::atomic_ref<AM_AttachedView*>(lastView).load(std::memory_order_acquire);
    }

    // --- diagnostics ------------------------------------------------------------
    // [main] Header lines with the name on the standard output.
    virtual void printDiagnostics();
    virtual void setTestPointer(float* pointer) { testPointer = pointer; }
    // [main] "#TEST# ..." lines for a missing or non-zero watched value.
    virtual void checkTestPointer(const char* tag);

    // --- randomisation, links, chains -----------------------------------------
    // [main] Moves own parameters towards random values by amount percent
    // (the owner's generator; 0x100 and 0x400 parameters are skipped).
    virtual void randomize(float amountPercent);
    // [main, audio] Objects switched on and off together with this one; count.
    virtual int getLinkedModules(AM_AudioObject* const** list);
    // [main] Appends this object (flag 0x20000), then its subtree, then its
    // following siblings to the chain after `last`; answers the new last member.
    virtual AM_MidiEventChain* linkMidiChain(AM_MidiEventChain* last);
    virtual AM_GateEventChain* linkGateChain(AM_GateEventChain* last);

    // --- layout -------------------------------------------------------------------
    // [main] Takes the cursors as its voice and global data, advances them by its
    // shares, recurses into its children (skipping the other voices' copies),
    // then into its next sibling, and finally calls initData.
    virtual void assignData(uint8_t*& voiceCursor, uint8_t*& globalCursor, EngineData* engine);
    // [main] The object's data is assigned; called last by assignData.
    virtual void initData(EngineData* /*engine*/) {}
    // [main] prepareProcessing over the subtree and the following siblings.
    virtual void prepareSubtree();
    // [main] Stores count and stride and copies voice 0 of every object of the
    // subtree and the following siblings to the other voices.
    virtual void replicateVoiceData(int count, int stride);
    // [main] Bytes of per-voice (global) data of `first` and its following
    // siblings, their subtrees included; sets each object's float counts.
    static int layoutVoiceData(AM_AudioObject* first);
    static int layoutGlobalData(AM_AudioObject* first);

    // --- parameter index over the tree -----------------------------------------
    // [any] Own parameters; when recursive plus the children's and the following siblings'.
    virtual int getNumParameters(bool recursive);
    // [main] Copies the ParamDef of tree index `index` into out, stamped with the
    // owning object's id and own index; false when there is none.
    virtual bool copyParameterInfo(int index, ParamDef* out);
    virtual const ParamDef* findParameterInfo(int index);
    virtual void* findParameterValuePointer(int index);

    // [audio] Start of channel copy n of voice 0.
    virtual void* getChannelData(int copy);
    virtual void* getGlobalData() { return globalData; }
    // [audio, main] resetState() over the subtree (children only while active) and siblings.
    virtual void resetSubtree();
    // [main while no block renders; audio between chunks] clearRunningState()
    // of the object and of every object below it, active or not.
    void clearRunningStateSubtree();
    // [main] randomize() over the subtree and the following siblings.
    virtual void randomizeSubtree(float amountPercent);

    // --- activity -----------------------------------------------------------------
    int getId() const { return id; }
    virtual bool isActive();
    // [audio, main] Always-active objects are active; otherwise the parent must
    // agree and the modulation output mask must meet the sources in use.
    virtual bool isActiveFor(int objectId);
    virtual void setAlwaysActive(bool on);
    virtual bool testActiveMask(EngineData* engine);

    // --- text -------------------------------------------------------------------------
    virtual void textCommand(const char* /*command*/, const char* /*argument*/) {}
    virtual bool queryValue(const char* /*text*/, float* /*value*/) { return false; }

    // --- channels ------------------------------------------------------------------------
    virtual int getChannelCount() { return channelCount; }
    virtual void setChannels(int input, int output);
    virtual int getInputChannel() { return inputChannel; }
    virtual int getOutputChannel() { return outputChannel; }

    // --- plain accessors --------------------------------------------------------------------
    AM_AudioOwner* getOwner() const { return owner; }
    // [audio, main while no block renders] The owner's generator of the
    // instance's sound; the process-wide one without an owner.
    AM_SharedRandom& soundRandom() const;
    const char* getShortName() const { return shortName; }
    int getParameterCount() const { return parameterCount; }
    int getModOutputCount() const { return modOutputCount; }
    int getFirstModOutputId() const { return firstModOutputId; }
    uint64_t getModOutputMask() const { return modOutputMask; }
    int getModBufferCount() const { return modBufferCount; }
    int getFirstModBuffer() const { return firstModBuffer; }
    int getContainerIndex() const { return containerIndex; }
    int getVoiceCount() const { return voiceCount; }
    int getChannelCopies() const { return channelCopies; }
    void setChannelCopies(int copies) { channelCopies = copies > 0 ? copies : 1; }
    int getVoiceFloats() const { return voiceFloats; }
    int getGlobalFloats() const { return globalFloats; }
    int getReplicationStride() const { return replicationStride; }
    int getReplicationCount() const { return replicationCount; }
    void* getVoiceData() const { return voiceData; }
    AM_SharedData* getSharedData() const { return sharedData; }
    const char* getCommandText() const { return commandText; }
    const char* getLabelText() const { return labelText; }
    const int32_t* getMessageTable() const { return messageTable; }
    int getUseCount() const { return useCount; }
    // [any] The tree links that lead to audio objects (null otherwise).
    AM_AudioObject* getAudioParent() const { return fromTree(parent); }
    AM_AudioObject* getFirstAudioChild() const { return fromTree(firstChild); }
    AM_AudioObject* getNextAudioSibling() const { return fromTree(nextSibling); }

    // [main] Depth-first pre-order search over root, its subtree and its
    // following siblings; exact comparison.
    static AM_AudioObject* findById(AM_AudioObject* root, int objectId);
    static AM_AudioObject* findByShortName(AM_AudioObject* root, const char* text);
    static AM_AudioObject* findByFullName(AM_AudioObject* root, const char* text);

    // [audio] The routine getProcessRoutine answers by default.
    static void defaultProcessRoutine(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);

protected:
    // Counts set by subclass constructors.
    void setParameterCount(int count) { parameterCount = count; }
    void setModOutputCount(int count) { modOutputCount = count; }
    void setModBufferCount(int count) { modBufferCount = count; }
    void setChannelCount(int count) { channelCount = count; }
    void setVoiceCount(int count) { voiceCount = count > 0 ? count : 1; }
    void setLatency(int samples) { latency = samples; }
    void setDirectoryFlag(uint8_t flag) { directoryFlag = flag; }
    // The owner's engine record, or none.
    EngineData* ownerEngineData() const;

    int latency = 0;
    uint64_t viewKey = 0xffffffffu;
    AM_AttachedView* keyedView = nullptr;
    AM_AttachedView* lastView = nullptr;
    float* testPointer = nullptr;
    AM_AudioOwner* owner = nullptr;
    char fullName[kNameSize] = {};
    char shortName[kNameSize] = {};
    uint8_t directoryFlag = 0;
    char* commandText = nullptr;
    int voiceFloats = 0;
    int globalFloats = 0;
    int voiceCount = 1;
    int replicationStride = 0;
    int replicationCount = 1;
    char* labelText = nullptr;
    int parameterCount = 0;
    int channelCount = 1;
    int inputChannel = 0;
    int outputChannel = 0;
    int channelCopies = 1;
    int modOutputCount = 0;
    int firstModOutputId = 0;
    int modBufferCount = 0;
    int firstModBuffer = 0;
    uint64_t modOutputMask = 0;
    int parameterBase = 0;
    int id = 0;
    int group = -1;
    int containerIndex = -1;
    int useCount = 0;
    int inheritedValue = 0;
    uint8_t* voiceData = nullptr;
    uint8_t* globalData = nullptr;
    AM_SharedData* sharedData = nullptr;
    int32_t messageTable[kMessageTableSize] = {};

private:
    AM_AudioObject* locateParameter(int treeIndex, int& ownIndex);
    void writeDirectoryEntry(AM_ModuleDirectoryEntry* table) const;
    // Takes this object's modulation source numbers from `counter` (the
    // numbering broadcast) and marks them in its output mask.
    void numberModOutputs(int32_t& counter);
    // Copies `text` into `buffer`, allocated at the first text.
    static void keepText(char*& buffer, const char* text);
    void releaseSharedData();
};

// [any] Copies src into a buffer of `size` bytes, at most size - 1 characters,
// always terminated (a null src gives the empty text).
void AM_copyBounded(char* dest, int size, const char* src) noexcept;
