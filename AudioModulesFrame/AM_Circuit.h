#pragma once
// Circuits: audio objects that run their children (the members) as a chain.
//
// Design note:
// - Building (initData, [main]): one CircuitChainEntry per member, or per
//   channel copy of a multi-entry member, in the circuit's global data, with
//   the member's data pointers and process routine; an order list says in
//   which order the entries run. At most 63 entries (the active list is 64
//   bytes ending with 255) and 8 routing parameters; more are refused.
// - Running ([audio]): the circuit's routine applies the modulation-matrix
//   assignments of its container index, runs the entries of the order list
//   and restores the assignments. Entries switched by an "Active" parameter
//   crossfade between the dry signal and the member's output over the fade
//   time (runChainEntry) and then run normally or not at all.
// - Hand-over: parameterChanged and message 16 come from wherever the
//   parameter manager applies changes. They are queued (lock-free, order kept)
//   and applied by the audio thread at the start of the circuit's next run, so
//   the crossfade state (stamp, level, bypassed, fading) and the routines are
//   only ever written by the thread that reads them. A full queue is counted
//   and the switches are then brought in line with the parameter values.
// - Reset (clearRunningState): the queue is emptied and every switch stands
//   as its "Active" value says, without a fade, so a reset instance runs the
//   chain that one given its values before its first block runs.
// - Global data: header | active pairs | entries | order list | (16-aligned)
//   room for subclasses. Per-voice data: chunk count and start chunk of the
//   sub-block being run, and the address of the voice room.

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_LockFreeQueue.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <atomic>
#include <cstdint>

// One member (or one channel copy of a member) of a circuit's chain.
struct CircuitChainEntry {
    static constexpr int32_t kEnabled = 0x1;
    static constexpr int32_t kVoiceEnded = 0x20;
    // Set by the voice circuit for the call of a silent focus voice that no
    // attached view watches: the member may keep only the state a later note
    // and its modulation outputs read, instead of rendering its sound.
    static constexpr int32_t kSilentFocus = 0x40;

    void* voiceData = nullptr;      // the member's per-voice data copy (getChannelData(n))
    void* globalData = nullptr;     // the member's global data (a scratch copy while isolated)
    AM_AudioObject* member = nullptr;
    AM_ProcessRoutine routine = nullptr;
    uint8_t spare = 0;
    uint8_t inputChannel = 0;
    uint8_t outputChannel = 0;
    uint8_t voiceIndex = 0;         // set by the routines that run voices
    uint8_t channelCount = 1;
    int32_t flags = 0;              // kEnabled, kVoiceEnded, kSilentFocus; other bits kept by the voice circuit
    uint8_t fading = 0;             // an "Active" switch is crossfading
    float fadeTimeSeconds = 0.1854f;
    float dryLevel = 0.0f;          // 0 = member's output, 1 = dry signal
    uint8_t bypassed = 0;
    uint64_t changeStamp = 0;       // totalChunks when the switch happened
};

// A routing parameter: its choices and definition; its value lives in the header.
struct RoutingParameter {
    int32_t choiceCount = 0;
    const FixedString32* choiceNames = nullptr;
    ParamDef def{};
};

// Value and entry of one "Active" parameter.
struct AM_CircuitActivePair {
    int32_t value;
    int32_t entryIndex;             // -1 when the member got no entry
};

// Head of a circuit's global data.
struct AM_CircuitHeader {
    static constexpr int kListSize = 64;
    static constexpr uint8_t kListEnd = 255;

    int32_t entryCount;
    int32_t orderCount;
    CircuitChainEntry* entries;
    int32_t* order;
    int32_t containerIndex;
    int32_t routingValues[8];
    int32_t activeCount;
    uint8_t activeList[kListSize];  // order positions of the entries to run, ending with 255
    uint8_t inUseList[kListSize];   // parallel: the entry's member is watched (run isolated)
    AM_CircuitActivePair* activePairs;
    uint8_t* subclassRoom;
};

// Head of a circuit's per-voice data.
struct AM_CircuitVoiceBlock {
    int32_t chunkCount;
    int32_t startChunk;
    uint8_t* room;                  // the bytes after this block (subclass voice state)
    uint8_t spare[8];
};
static_assert(sizeof(AM_CircuitVoiceBlock) == 24);

class AM_CircuitObject : public AM_AudioObject {
public:
    static constexpr int kMaxRoutingParameters = 8;
    static constexpr int kMaxEntries = AM_CircuitHeader::kListSize - 1;
    static constexpr int kIsolationScratchBytes = 8192;
    static constexpr float kFadeTimeSeconds = 0.1854f;
    static constexpr int kVoiceBlockBytes = 24;
    static constexpr std::size_t kPendingCapacity = 256;

    // [main] A circuit with `channels` channels available to its members.
    AM_CircuitObject(AM_AudioOwner* owner, const char* name, int channels);
    ~AM_CircuitObject() override;

    // [main] Message 16 (data: a member, a global record, or none for all)
    // refreshes process routines at the next run; the rest goes to the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    // [main] Refuses a member that needs more channels than the circuit has, or
    // whose entries would pass 63; a multi-entry member takes channels ÷ its
    // channel count entries; an "Active" member adds a parameter.
    bool add(AM_AudioObject* child) override;
    int getVoiceDataSize() override { return kVoiceBlockBytes; }
    int getDataSize() override { return baseDataSize(); }
    // [main] Entries without a routine ask their member again.
    void prepareProcessing() override;
    // Own parameters: routing parameters, then "Active" ones, then "Sync Trigger".
    const ParamDef* getParameterInfo(int index) override;
    int getParameterOptions(int index, const FixedString32** names) override;
    void* getParameterValuePointer(int index) override;
    // [main, audio] Routing changes go to the owner; "Active" switches are
    // queued for the audio thread.
    void parameterChanged(int index, const void* value) override;
    AM_ProcessRoutine getProcessRoutine(EngineData* engine) override;
    void process(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine) override;
    // [any] The circuit takes a call of several chunks itself (it renders
    // them as as many one-chunk calls would); else a caller that runs chunks
    // together hands it one chunk a call.
    virtual bool takesChunkRuns() const { return false; }
    // [main] Builds the parameter table and the chain (see the design note).
    void initData(EngineData* engine) override;
    // [main while no block renders; audio between chunks] The switch stamps
    // start again with the chunk counter; queued switches are taken, every
    // crossfade ends and each switched member stands as its "Active" value
    // says (the linked members with it), without a fade.
    void clearRunningState() override;
    // [audio, main] The parent must agree; the circuit's own id (or 0) is
    // active; a member's id answers its entry's enabled bit.
    bool isActiveFor(int objectId) override;

    // [main] Configuration, before initData.
    void setMultiChannel(bool on) { multiChannel = on; }
    void setSyncTrigger(bool on);
    // [main] Answers the routing index, or -1 when 8 routing parameters exist.
    int addRoutingParameter(int choices, const char* name, int defaultValue);
    void setRoutingChoices(int index, const FixedString32* names);
    // [any] Routing value i from the header (0 before initData).
    int getRoutingValue(int index) const;
    // [main] Order list editing after initData (count bounded by the entries).
    void setOrderCount(int count);
    // [main] Appends the entry of the member with this full name; false when
    // there is none or the order list is full.
    bool appendToOrder(const char* name, int inputChannel, int outputChannel);
    int getChannelOffset() const { return channelOffset; }
    void setChannelOffset(int offset) { channelOffset = offset; }

    // [audio] Writes the active and in-use lists of the circuit whose call entry
    // is given (nested circuits too); answers the list's length.
    int refreshActiveModules(CircuitChainEntry* entry, void* arg);
    // [audio] Asks the views attached to a watched member; answers the view
    // list to notify afterwards, or none.
    AM_AttachedView* beginIsolation(AM_AudioObject* member, void* data, int voice, EngineData* engine);
    // [audio] Notifies every view of the list that the member's run is over.
    void endIsolation(AM_AudioObject* member, AM_AttachedView* list, EngineData* engine);

    // [audio] The circuit's process routine: applies queued changes, the
    // matrix, runs the order list, restores the matrix.
    static void processChain(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);
    // [audio] Runs an entry during its on/off crossfade.
    static void runChainEntry(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);
    // [audio] Runs one entry so that views attached to its member can watch it:
    // the member's global data is copied to the circuit's scratch area (at most
    // 8192 bytes; a larger member runs on its own data), then the entry runs and
    // its modulation outputs' current values are taken.
    static void renderIsolatedModule(AM_CircuitObject* circuit, int* startChunk, int* chunkCount,
                                     CircuitChainEntry* entry, EngineData* engine);

    // [main] initData's chain: an entry per member (per channel copy of a
    // multi-entry member), the active switches' pairs and parameter names.
    void buildChain(AM_CircuitHeader& header, EngineData* engine);
    void fillChainEntry(AM_CircuitHeader& header, int index, AM_AudioObject* member, int copy, int inputIndex,
                        int outputIndex, EngineData* engine);
    static void nameActiveParameter(ParamDef& def, const AM_AudioObject* member);

    // [audio] Applies the queued switches and routine refreshes; every routine
    // of a circuit calls it first.
    void applyPendingChanges(EngineData* engine);
    // [any] Changes that found the queue full.
    int getDroppedChanges() const { return droppedChanges.load(std::memory_order_relaxed); }

    int getChannels() const { return channels; }
    int getEntryCount() const { return entryCount; }
    int getActiveCount() const { return activeCount; }
    int getCircuitParameterCount() const { return ownParameterCount; }
    int getRoutingCount() const { return routingCount; }
    bool isMultiChannel() const { return multiChannel; }
    EngineData* getEngine() const { return engine; }
    // [any] The header in global data (none before assignData).
    AM_CircuitHeader* getHeader() const { return reinterpret_cast<AM_CircuitHeader*>(globalData); }
    CircuitChainEntry* getEntry(int index) const;
    // [any] Index of the member's first entry, -1 when it has none.
    int findEntryIndex(const AM_AudioObject* member) const;

protected:
    // Bytes of header, pairs, entries and order list, rounded to 16: where the
    // subclass room starts.
    int baseDataSize() const;
    // Own index of the circuit's first parameter in the subclass's numbering.
    virtual int circuitParameterOffset() const { return 0; }

    // [audio] Matrix assignments of a container index before and after its chain.
    static void applyMatrix(int containerIndex, int startChunk, int chunkCount, EngineData* engine);
    static void restoreMatrix(int containerIndex, EngineData* engine);
    // [audio] The member's rows' current values from the span's last control position.
    static void takeModOutputValues(AM_AudioObject* member, int startChunk, int chunkCount, EngineData* engine)
    {
        ModOutputRows(engine, startChunk, chunkCount).take(member);
    }
    // [audio] takeModOutputValues for the members of one span, the bus and the
    // span's last control position checked once (none: take does nothing).
    struct ModOutputRows {
        ModOutputRows() = default;  // takes nothing
        // Built inline: the voice circuit makes one for every span.
        ModOutputRows(const EngineData* engine, int startChunk, int chunkCount) noexcept
        {
            const int position = (startChunk + chunkCount) * 4 - 1;  // the span's last control position
            if (engine == nullptr || engine->controlBus == nullptr || engine->controlBusValues == nullptr ||
                position < 0)
                return;
            column = engine->controlBus + position;
            values = engine->controlBusValues;
            slots = engine->signalSlotCount;
        }
        void take(const AM_AudioObject* member) const noexcept
        {
            if (member == nullptr)
                return;
            takeRows(firstRow(*member), endRow(*member, slots));
        }
        // The rows take reads for a member on a bus of `slots` rows: first..end - 1.
        static int firstRow(const AM_AudioObject& member) noexcept
        {
            return (member.getFlags() & AM_AudioFlagRefreshAllBuffers) == 0 ? std::max(0, member.getFirstModBuffer())
                                                                              : 0;
        }
        static int endRow(const AM_AudioObject& member, int slots) noexcept
        {
            return (member.getFlags() & AM_AudioFlagRefreshAllBuffers) == 0
                       ? std::min(slots, member.getFirstModBuffer() + member.getModBufferCount())
                       : slots;
        }
        // take for rows first..end - 1 (bounded by the bus's rows): four rows a
        // step, or with kByFours false one at a time (a member's few rows in
        // a voice's turn, where the four-row step costs more than it saves).
        template <bool kByFours = true>
        void takeRows(int first, int end) const noexcept
        {
            if (column == nullptr)
                return;
            end = std::min(end, slots);
            int row = first;
            if constexpr (kByFours) {
                // The unwritten rows' lanes cleared by a mask.
                for (; row + 4 <= end; row += 4) {
                    const float* at = column + static_cast<std::ptrdiff_t>(row) * kRowStride;
                    const __m128 value = _mm_setr_ps(at[0], at[kRowStride], at[2 * kRowStride], at[3 * kRowStride]);
                    _mm_storeu_ps(values + row, _mm_andnot_ps(_mm_cmpeq_ps(value, _mm_set1_ps(-5.0f)), value));
                }
            }
            for (; row < end; ++row)
                takeRow(row);
        }
        // One row of the bus (row < slots, column set): -5 marks a row its
        // module left unwritten, cleared by a mask instead of a branch.
        void takeRow(int row) const noexcept
        {
            const __m128 value = _mm_load_ss(column + static_cast<std::ptrdiff_t>(row) * kRowStride);
            _mm_store_ss(values + row, _mm_andnot_ps(_mm_cmpeq_ss(value, _mm_set_ss(-5.0f)), value));
        }

        static constexpr int kRowStride = EngineData::kControlValuesPerRow;
        const float* column = nullptr;  // every row's value at the span's last control position
        float* values = nullptr;
        int slots = 0;
    };

    int channels = 0;

private:
    struct PendingChange {
        enum Kind : uint8_t { kSwitch, kRefreshRoutines };
        Kind kind = kSwitch;
        int32_t index = 0;
        int32_t value = 0;
        const void* data = nullptr;
    };

    void queueChange(const PendingChange& change);
    void switchEntry(int entryIndex, bool on, bool resetMember, EngineData* engine);
    // Puts an entry where a finished fade to `on` leaves it (and its linked members' entries).
    void settleEntry(int entryIndex, bool on, bool withLinked);
    void refreshRoutines(const void* data, EngineData* engine);
    void freeParameterTable();

    int entryCount = 0;
    int activeCount = 0;
    int ownParameterCount = 0;
    std::array<RoutingParameter, kMaxRoutingParameters> routing{};
    int routingCount = 0;
    int channelOffset = 0;
    ParamDef* parameterTable = nullptr;
    int parameterTableCount = 0;
    bool multiChannel = false;
    EngineData* engine = nullptr;
    bool syncTrigger = false;

    AM_LockFreeQueue<PendingChange, kPendingCapacity> pending;
    std::atomic<int> droppedChanges{0};
    std::atomic<bool> resyncRequested{false};
    alignas(16) uint8_t isolationScratch[kIsolationScratchBytes] = {};
};
