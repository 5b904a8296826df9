#pragma once
// AM_ParaMan ("PCore: Core"): the parameter manager of one plug-in instance.
// It keeps the catalogue (one ParamDef copy per parameter of every module, in
// tree order), the parameter store (values, storage addresses, smoothers, XY
// meta slots, public list), sets and reads values for everyone else, saves
// and restores the binary parameter state, and is itself a module with the
// PCore parameters: XY axes, meta slots, modulation usage, matrix slots and
// 48 core settings.
//
// Design note:
// - Life cycle: construct (the audio manager's createCoreObjects) -> the tree
//   is numbered and laid out (getVoiceDataSize counts the catalogue and sizes
//   the store, which lives in this object's per-voice block) -> buildCatalogue
//   -> parameters can be set and read -> the process routine runs once per
//   sub-block.
// - Own parameter i: axes 0..S-1 | meta slots S..S+3SU-1 (axis v/(3U), slot
//   (v mod 3U)/3, kind v mod 3: target, up, down) | ModU1, ModU2 | matrix 5W
//   (target, source, depth, via source, via depth) | 48 core parameters.
// - Threads: setters run on the main thread (editor, presets, state) and on
//   the audio thread (automation); the process routine runs on the audio
//   thread. Smoother state (increment, ticks, pending list, changed and
//   touched lists) belongs to the audio thread alone: setters publish the
//   requested target (an atomic word per smoother) and hand the smoother's
//   number over through a lock-free queue, deduplicated by a per-smoother
//   request word; a full queue makes the next tick scan every smoother, so no
//   request is lost. Cancelling all smoothers (state applied, patch loaded)
//   is a flag that the next tick honours by landing every smoother on its
//   requested target. Values, storage words, meta slot fields and the store's
//   flags are read and written whole through std::atomic_ref, so both threads
//   may touch them without locks; a slot moved away from a target is restored
//   by the audio thread itself in the next tick.
// - Readers that take an index from a host or a file check it: an index
//   outside the catalogue (or the public list) answers 0 or none.
// - The catalogue, source lists, meter lists, text buffers and the state
//   buffer are owned (tracked memory) and change only on the main thread.
// - Patch reader (readPatch): start (message 89, smoothers cancelled) -> meta
//   block -> product check -> binary section -> lines and scripts -> end steps
//   (unmentioned parameters reset, converter finished, message 89 with the
//   revision). Everything one read needs (maps, decoded section, script
//   machine) belongs to that read, so a read nested in another (message 91
//   from a module or a script) never frees what the outer one still uses;
//   nesting is bounded by kMaxPatchReadDepth. A read gives its script
//   machine back, reset, at its end; the next read that runs a script takes
//   it instead of building a megabyte. The instance keeps as many as reads
//   with scripts were nested at once (at most kMaxPatchReadDepth, a megabyte
//   each; patches that load module presets from a script need two). A fault in the text is logged,
//   reported in the result and skipped; the rest of the text is still read.

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_LockFreeQueue.h"
#include "AudioModulesFrame/AM_ModSourceBits.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PatchText.h"
#include "AudioModulesFrame/AM_ScriptParamHost.h"
#include "ObjectLibrary/AM_FixedString.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AM_AudioOwner;
class AM_ParameterChangeListener;
class CustomParamTable;
class AM_MachineCompiler;
class ParamKeyWords;
class PatchConverter;
class AM_PatchLineReader;
struct AM_AudioManMeters;

// The base of the parameter manager: an audio object with its name.
class AM_ParameterInterface : public AM_AudioObject {
public:
    using AM_AudioObject::AM_AudioObject;
};

// One running smoother. The first four fields belong to the audio thread;
// requested and requestFlags are written by the setters (any thread).
struct ParameterSmoother {
    static constexpr uint32_t kQueued = 0x1;
    static constexpr uint32_t kImmediate = 0x2;

    int32_t catalogueIndex = -1;
    float increment = 0.0f;     // per tick
    int32_t ticksLeft = -1;     // -1 idle; >= 1 while on the pending list
    float target = 0.0f;        // where the running smoother heads
    float requested = 0.0f;     // the latest value set (what getParameter answers)
    float immediateValue = 0.0f;// the latest immediate value, landed before a newer request smooths on
    uint32_t requestFlags = 0;  // kQueued while its number waits in the queue; kImmediate: land first
    uint32_t cyclic = 0;        // flag 0x200 of its parameter, copied once
};

// One XY meta slot: the target and the two amounts (ML and MR store here).
struct MetaSlot {
    int32_t target = -1;        // catalogue index, -1 none
    float downAmount = 0.0f;    // applied for negative axis positions (MR)
    float upAmount = 0.0f;      // applied for positive axis positions (ML)
    float offset = 0.0f;        // the offset of the last tick
};

// An entry of the modulation source list, as the modules fill it in (message
// 13): name, kind bits, size (the modules write 1).
using ModulationSource = AM_ModOutputInfo;

// The parameter store, laid out in the manager's per-voice block by
// buildCatalogue; the audio manager's per-block code and the process routine
// read it directly.
struct ParameterStore {
    static constexpr int kTouchedCapacity = 64;

    ParamDef* catalogue = nullptr;
    int32_t count = 0;
    float* values = nullptr;            // the manager's value of every entry
    void** storage = nullptr;           // where the owning module keeps it (int for types 0 and 5)
    int32_t pendingCount = 0;           // [audio] running smoothers
    int32_t* smootherIndex = nullptr;   // per entry: its smoother or -1
    int32_t* pending = nullptr;         // [audio] running smoother numbers
    ParameterSmoother* smoothers = nullptr;
    int32_t smootherCount = 0;
    int32_t axisCount = 0;
    int32_t slotsPerAxis = 0;
    MetaSlot* metaSlots = nullptr;      // axisCount * slotsPerAxis, axis-major
    int32_t valuesChanged = 0;          // set by assignments and by sets that change nothing
    int32_t* changedPosition = nullptr; // [audio] per entry: -1 idle, -3 written by the meta pass
    int32_t* changedList = nullptr;     // [audio]
    int32_t changedCount = 0;           // [audio]
    int32_t targetCount = 0;
    int32_t* targets = nullptr;         // real parameters with flag 0x8
    int32_t* publicList = nullptr;      // public index -> catalogue index
    int32_t publicCount = 0;
    int32_t* axisIndex = nullptr;       // XY axis -> catalogue index
    int32_t touchedCount = 0;           // [audio]
    int32_t touchedTargets[kTouchedCapacity] = {};
    int32_t previousTouchedCount = 0;   // [audio] the last tick's targets
    int32_t previousTouched[kTouchedCapacity] = {};
    uint8_t metaChanged = 0;            // a slot left a target: resync the targets once
};

// Choice lists of the core parameters that belong to this unit.
inline constexpr std::array<FixedString32, 3> PatchFormatNames = {
    makeFixedString32("native"), makeFixedString32("z2o"), makeFixedString32("z2o extended")};
inline constexpr std::array<FixedString32, 2> PatchCompressionNames = {makeFixedString32("all modules"),
                                                                       makeFixedString32("active only")};
inline constexpr std::array<FixedString32, 9> ChannelLayoutNames = {
    makeFixedString32("auto/surround"), makeFixedString32("multichannel"),   makeFixedString32("stereo 1+2"),
    makeFixedString32("stereo 3+4"),    makeFixedString32("stereo 5+6"),     makeFixedString32("stereo 7+8"),
    makeFixedString32("mono"),          makeFixedString32("stereo-surround"), makeFixedString32("mono-surround")};
inline constexpr std::array<FixedString32, 3> SurroundOptionNames = {
    makeFixedString32("all channels"), makeFixedString32("no lfe"), makeFixedString32("dry c + lfe")};

// Modes of readPatch.
enum AM_PatchReadMode : int {
    // A preset load: meta texts read; locked parameters and instance settings
    // (0x8000) keep their values; "#lock" lines ignored.
    AM_PatchReadPreset = 0,
    // The instance re-applies the text it has just written of itself: as a
    // preset load, but locked parameters and instance settings are set too and
    // "#lock" lines apply.
    AM_PatchReadReapply = 1,
    // A module preset into the selected module (message 91): no meta texts,
    // unmentioned parameters are never reset, parameters with 0x100 are read too.
    AM_PatchReadModulePreset = 2,
    // A host restores the plug-in state: as a preset load, but instance
    // settings (GUI scale, channel layout, controllers A and B) are read too.
    AM_PatchReadHostState = 3
};

// What a patch read met that it could not use (bits of AM_PatchReadResult::problems).
// Each is logged where it happens; the rest of the text is still read.
enum AM_PatchReadProblem : uint32_t {
    AM_PatchProblemNoText = 0x1,          // no text, no catalogue yet, or nesting too deep: nothing read
    AM_PatchProblemMetaEnd = 0x2,         // meta values without a "*/" after them
    AM_PatchProblemMetaText = 0x4,        // a meta text could not be converted to UTF-8 (left empty)
    AM_PatchProblemBinarySection = 0x8,   // a "$$$$" section refused (count, checksum, decoding)
    AM_PatchProblemSourceCount = 0x10,    // a "#nm" or "#nv" count outside 0 .. kMaxSavedSources
    AM_PatchProblemLock = 0x20,           // a "#lock" line naming no parameter
    AM_PatchProblemModule = 0x40,         // a "#cm" naming no module (module presets); its lines skipped
    AM_PatchProblemBlock = 0x80,          // a binary block missing, malformed or refused by its parameter
    AM_PatchProblemScript = 0x100,        // a script block failed to compile or to run
    AM_PatchProblemScriptPosition = 0x200,// a script moved the text position backwards (ignored)
    AM_PatchProblemNesting = 0x400,       // refused: reads nested deeper than kMaxPatchReadDepth
    AM_PatchProblemException = 0x800,     // an exception (out of memory) ended the read early
    // A text naming a product ("#AM=") that holds no parameter line of this
    // instance's modules: refused before anything changed (report "not a
    // patch of this product").
    AM_PatchProblemForeign = 0x1000,
    // A text naming a product that stops short of what its writer wrote: its
    // last line has no line end, a zero byte cuts it, its binary section is
    // damaged or missing, or (for the versions the owner knows the layout of)
    // it never reaches the writer's last parameter line. What it holds was
    // read; the report says where it ends ("incomplete patch: ends in module
    // X, line N").
    AM_PatchProblemIncomplete = 0x2000,
    // Lines that were not understood: an unknown parameter or line key, a
    // "#cm" module the catalogue does not know (its lines counted too), a
    // value that is no number (or choice) of its parameter's type, a line
    // that holds two records ("=" in its value) or no "=". They change
    // nothing; the rest is read. The report counts them and names the first
    // ("damaged patch: N lines not understood, the first on line L: ...").
    AM_PatchProblemDamaged = 0x4000,
    // A "#Vers" newer than the owner's newest patch version
    // (AM_AudioOwner::getNewestPatchVersion): read as far as it goes, and
    // reported ("written by a newer version ...").
    AM_PatchProblemNewerVersion = 0x8000,
    // A "#AM=" name of another product that no converter reads, in a text
    // that holds parameter lines of this one: read, and reported ("names
    // another product ...").
    AM_PatchProblemOtherProduct = 0x10000
};

// The problems a loaded text is reported with (a warning; what it held was read).
inline constexpr uint32_t kPatchProblemsReported = AM_PatchProblemIncomplete | AM_PatchProblemDamaged |
                                                   AM_PatchProblemNewerVersion | AM_PatchProblemOtherProduct;

struct AM_PatchReadResult {
    uint32_t problems = 0;     // AM_PatchReadProblem bits
    int valuesSet = 0;         // parameters the text's lines changed (data blocks included)
    bool binarySection = false;// a valid "$$$$" section was decoded
    // For a refused text why (the logged line's words); for a loaded one
    // each reported problem's words (kPatchProblemsReported), joined by "; ".
    std::string report;
    int damagedLines = 0;      // lines not understood (AM_PatchProblemDamaged)
    int firstDamagedLine = 0;  // line number (from 1) of the first of them
};

class AM_ParaMan : public AM_ParameterInterface, public AM_ScriptParamHost {
public:
    static constexpr int kMaxAxes = 8;
    static constexpr int kMaxMetaSlots = ParameterStore::kTouchedCapacity;
    static constexpr int kCoreCount = 48;
    static constexpr int kSmoothTicks = 50;
    static constexpr int kRevision = 12001;
    static constexpr int kInitialRevision = 6001;
    static constexpr int kUpdateQueueSize = 32;
    static constexpr int kMaxAllowedSources = 128;
    static constexpr uint32_t kDefaultPollInterval = 2048;
    static constexpr std::size_t kRequestQueueCapacity = 1024;
    static constexpr float kOwnArgument = 44100.0f;
    static constexpr float kMetaArgument = 44.1f;

    // Core parameters by core index (own index = coreBase() + index).
    enum Core : int {
        kSBase, kSwing, kSLite, kSTrig, kSelMod, kPForm, kPComp, kPName, kPProj, kPFold, kPFile, kGFile,
        kGScale, kMetaA, kMetaD, kMetaH, kChLay, kSurrO, kLevels, kMidiLed, kChanMet, kRev, kLED, kPAGE,
        kMidiL, kMidiT, kMidiC, kPagesOn, kUIop, kInVU, kInPeak, kOutVU, kOutPeak, kMidiA, kMidiP, kUpdCplx,
        kCPU, kMetaCat, kMetaF, kMetaCha, kNoInstance, kOutDated, kDFold, kAPI, kArch, kCtrlA, kCtrlB, kMetaB
    };
    // The seven meta text buffers, in the argument order of ensureMetaCapacity.
    enum MetaText : int { kAuthor, kDescription, kUsage, kCategories, kFeatures, kCharacter, kBank, kMetaTextCount };
    // Kinds of a meta slot's three parameters.
    enum MetaKind : int { kMetaTarget = 0, kMetaUp = 1, kMetaDown = 2 };
    // Fields of a matrix slot's five parameters.
    enum MatrixField : int { kMatrixTarget, kMatrixSource, kMatrixDepth, kMatrixViaSource, kMatrixViaDepth };

    // [main] "PCore: Core" with S XY axes (at most 8), U meta slots per axis
    // (S * U at most 64; more are cut and logged) and W matrix slots, from the
    // audio manager's createCoreObjects.
    AM_ParaMan(AM_AudioOwner* owner, int axisCount, int slotsPerAxis, int matrixSlots);
    // [main] Frees the catalogue, source lists, meter lists, text and state buffers.
    ~AM_ParaMan() override;

    // --- audio object ---------------------------------------------------------------
    // [main] 98 sets the patch version; 91 reads the text given as data into
    // the module whose id is the value (a module preset); every message then
    // goes to the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    // [main] Counts the catalogue on the first call and answers the store's size.
    int getVoiceDataSize() override;
    int getDataSize() override { return 0; }
    // [any] The record of own parameter i: the shared axis and usage records,
    // otherwise a scratch copy valid until the next call on this manager.
    const ParamDef* getParameterInfo(int index) override;
    // [any] Choice names of own parameter i (core lists; none for the rest).
    int getParameterOptions(int index, const FixedString32** names) override;
    // [any] Storage of own parameter i (none for MT, MMT and computed ones).
    void* getParameterValuePointer(int index) override;
    // [main] Computed data of own parameter i: Levels and updCplx; none otherwise.
    void* getParameterData(int index) override;
    // [main] Reactions to own parameter changes (meta slots, matrix targets,
    // MIDI learn command, controllers A and B, preset file name).
    void parameterChanged(int index, const void* value) override;
    // [main] The manager's process routine.
    AM_ProcessRoutine getProcessRoutine(EngineData* engine) override;
    // [any] Marks that the processing was reset; it reads nothing the state
    // writer changes and sends nothing, as the audio thread may call it.
    void resetState() override;
    // [main] After a reset, with a patch project value of at least 6,
    // broadcasts message 65, once per instance. The timer tick calls it.
    void deliverResetMessage();
    void initData(EngineData* /*engine*/) override {}
    // [main] "lock Parameter" / "unlock Parameter" with a catalogue index as text.
    void textCommand(const char* command, const char* argument) override;

    // --- catalogue -------------------------------------------------------------------------
    // [main] Builds catalogue, store, source lists and public list, once, after
    // the data layout; sets every numeric parameter to its default.
    virtual void buildCatalogue(EngineData* engine);
    // [any] Number of catalogue entries (0 before buildCatalogue).
    int getCatalogueCount() const noexcept { return catalogueCount; }
    // [any] Catalogue record k, or none outside the catalogue.
    const ParamDef* getCatalogueEntry(int index) const noexcept;
    const ParamDef* getCatalogueEntry(int32_t index) override { return std::as_const(*this).getCatalogueEntry(index); }
    // [main, while the catalogue is built] Record k for the audio manager's
    // catalogue adjustments, or none outside the catalogue.
    ParamDef* editCatalogueEntry(int index) noexcept;
    // [any] Choice names of catalogue parameter k: modulation sources for
    // source selectors (only when the list holds maximum + 1 names), the
    // owning module's list for other integers, the core lists for PCore.
    int getCatalogueParameterOptions(int index, const FixedString32** names);
    // [main] Sets or clears flag bits of a catalogue record (lock 0x800, pending mark).
    void setCatalogueFlags(int index, uint32_t bits) noexcept;
    void clearCatalogueFlags(int index, uint32_t bits) noexcept;
    // [main] Clears the pending mark (0x4000000) of every record. The patch
    // writer calls it before marking, so that marks left by an earlier text
    // without a binary section cannot add blocks to the next one.
    void clearPendingMarks() noexcept;
    // [any] The public list (public index -> catalogue index) and its length.
    virtual const int32_t* getPublicParameterList() const noexcept;
    int getPublicCount() const noexcept { return store != nullptr ? store->publicCount : 0; }
    // [main] Applies the custom public list: public index p takes the list's
    // catalogue index and display name; indexes the list does not cover (or
    // gives no valid catalogue index) keep their place.
    virtual void applyCustomParameterList(const CustomParamTable& list);
    // [main] Module index by name ("Current", "Selected", exact, then loose
    // long-name match), -1 when none.
    int32_t findModuleIndex(const char* name) override;
    // [main] Catalogue index of a module's parameter by long name (exact, then
    // loose, from the last one found), -1 when none.
    int32_t findParameterIndex(int32_t module, const char* name) override;
    // [any] The store (none before buildCatalogue).
    ParameterStore* getStore() const noexcept { return store; }
    // [any] The modulation sources (g entries) and the sub-list.
    int getSourceCount() const noexcept { return sourceCount; }
    const ModulationSource* getSources() const noexcept { return sources; }
    int getSubListCount() const noexcept { return subListCount; }
    const ModulationSource* getSubList() const noexcept { return subList; }

    // --- values --------------------------------------------------------------------------
    // [main, audio] Sets catalogue parameter index: clamps, rounds integers,
    // smooths (flag 0x2, 50 ticks unless immediate), writes the module's
    // storage and notifies it. Out-of-range indexes, meters and data are ignored.
    virtual void setParameterValue(int index, bool immediate, float value, float argument);
    virtual void setParameter(int index, bool immediate, float value, float argument);
    // [any] The current value (a smoothed one answers its target); 0 for an
    // index outside the catalogue (or, byPublic, the public list).
    virtual float getParameter(int index, bool byPublic);
    // [any] Storage address of an entry, none outside the catalogue.
    virtual void* getParameterStorage(int index);
    // [main, before processing] Replaces an entry's storage address.
    virtual void setParameterStorage(int index, void* address);
    // [main] Copies length bytes (0: the capacity) into a data or text
    // parameter; false when refused (too long, a text without its zero within
    // the capacity, not a data parameter).
    virtual bool setDataParameter(int index, const void* data, int length);
    // [main] The address of a data parameter's bytes: the module's value
    // address, or its computed data; none for other types.
    void* getDataAddress(int index);
    // [main] Queues n (non-zero) for the updCplx parameter, once.
    virtual void requestComplexUpdate(int number);

    // --- binary state ------------------------------------------------------------------------
    // [main] Writes the binary state into the state buffer (grown to fit) and
    // answers it; size receives the bytes written, the zero terminator included.
    virtual const uint8_t* getBinaryState(int* size);
    // [main] Applies a binary state of `size` bytes. Truncated states (an
    // entry or the terminator beyond size) are refused before anything
    // changes; locked parameters keep their values. True when applied.
    virtual bool setBinaryState(const uint8_t* blob, int size);
    // [main] Writes the binary blocks of the data parameters that carry the
    // pending mark into out (capacity bytes) and clears their marks; answers
    // the bytes written. Blocks that do not fit are left out and logged.
    virtual int getBinaryData(uint8_t* out, int capacity);
    // [main] The state buffer, grown to at least `bytes` (its old contents
    // may be lost).
    uint8_t* ensureStateCapacity(int bytes);
    int getStateCapacity() const noexcept { return stateCapacity; }

    // --- patch text writer (AM_ParaMan_Writer.cpp) -------------------------------------------
    // The report callback of createSetting: (manager, next piece of text, user pointer).
    using ParamReportProc = void (*)(AM_ParaMan* manager, const char* text, void* user);
    // [main] Hands the whole patch text without its binary section to report,
    // piece by piece (meta block, header lines, modulator table, module
    // sections). Data parameters with bytes get numbered value lines and the
    // pending mark; the blocks are written by the next writeBinarySection.
    // Calls of the writer never overlap (one lock per manager).
    virtual void createSetting(ParamReportProc report, void* user);
    // [main, or any host thread asking for the state] The finished patch text
    // with the caller's header (none: no header) and the compressed binary
    // section, in a buffer of its own. keepProject false writes the patch
    // project value as 0. Broadcasts 88 (value 0, then 1) around the writing.
    virtual AM_PatchTextBuffer writeBinarySection(bool keepProject, const char* header);
    // [main] Byte count of the binary blocks the last text listed.
    int64_t getBinaryTotal() const noexcept { return binaryTotal; }

    // --- patch text reader (AM_ParaMan_Reader.cpp, AM_ParaMan_ReaderLines.cpp) ----------------------
    static constexpr int kMaxSavedSources = 4096;   // "#nm"/"#nv" counts taken
    static constexpr int kMaxPatchReadDepth = 16;   // nested reads (message 91 from inside a read)
    static constexpr int kMaxBinarySectionBytes = 1000000;
    // [main] Reads a patch text into the instance: meta texts, product and
    // version, the binary section, parameter, module, lock and option lines and
    // script blocks; then resets what the text did not mention (see
    // AM_PatchReadMode). text holds length bytes (a zero byte before length
    // ends the lines; the bytes after it may carry raw binary data). Called by
    // the audio manager for host restores and preset loads and by message 91.
    // Never throws; what could not be used is logged and reported. Holds the
    // writer's lock: state requests of other threads wait for the read.
    virtual AM_PatchReadResult readPatch(const char* text, int length, int mode);

    // --- smoothing control -----------------------------------------------------------------
    // [main] Every smoother lands on its requested value at the next tick.
    void cancelSmoothing() noexcept;
    // [main] A state or patch was applied: sets stay immediate until the next
    // tick, which lands every smoother and skips its smoothing pass.
    void markStateApplied() noexcept;
    // [main while no block renders; audio between chunks] Every smoother lands
    // on the value last asked for, now: the processing reset's part, so that
    // whatever reads the values next (the output gain, the first tick) sees
    // them as an instance that was given them before it rendered.
    void landSmoothers() noexcept;
    // [main] The loading byte (forces immediate sets) and the patch-load depth.
    void setLoading(bool on) noexcept { loading.store(on, std::memory_order_relaxed); }
    bool isLoading() const noexcept { return loading.load(std::memory_order_relaxed); }
    int getPatchLoadDepth() const noexcept { return patchLoadDepth.load(std::memory_order_relaxed); }
    // [main] The default-loading flag: set by the audio manager while it
    // loads the user's "default.z2o" at start-up.
    void setDefaultLoading(bool on) noexcept { defaultLoading = on; }
    bool isDefaultLoading() const noexcept { return defaultLoading; }
    // [main] The start-up flag: set from construction until the audio
    // manager's start-up loading has ended (endStartup).
    void endStartup() noexcept { startingUp = false; }
    bool isStartingUp() const noexcept { return startingUp; }
    void setPatchLoadDepth(int depth) noexcept { patchLoadDepth.store(depth, std::memory_order_relaxed); }

    // --- XY meta slots and matrix -------------------------------------------------------------
    // [main] Assigns a slot's target (catalogue index; -1 clears; -2 only
    // recomputes the slot). Axis or slot outside the table: ignored.
    virtual void assignMetaTarget(int axis, int slot, int target);
    // [main] Clears every slot.
    virtual void clearMetaAssignments();
    // [any] The slot, or none outside the table.
    virtual MetaSlot* getMetaSlot(int axis, int slot);
    // [audio] Gives every flag-0x8 target its stored value back (drops meta offsets).
    virtual void resyncModulationTargets();
    // [audio] The process routine: advances the smoothers and adds the XY meta
    // offsets, once per sub-block.
    static void processRoutine(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine);
    // [audio] One tick of the process routine.
    void processTick();
    // [audio] No smoother runs or waits to start, no state or cancel waits:
    // a tick changes no value, so one tick stands for several.
    bool smoothingAtRest() const noexcept;

    // --- modulation-source usage ---------------------------------------------------------------
    // [main] Source n (1..64) counts as always used (count 255).
    virtual void markSourceAlwaysUsed(int source);
    // [main] Source n gains or loses one user; 47..64 are counted without a bit.
    virtual void trackSourceUsage(int source, bool used);
    // [main] Recounts every source selector of the active modules; with
    // resetInactive the selectors of inactive modules return to their defaults.
    virtual void refreshSourceUsage(bool resetInactive);
    // [main] The usage count of source n (1..64), 0 outside.
    int getSourceUsageCount(int source) const noexcept;

    // --- meters ------------------------------------------------------------------------------
    // [main] Lists every display parameter (type 3) for pollWatchedParameters.
    virtual void collectMeterParameters();
    // [audio] Reports changed display values to the listener every poll interval.
    virtual void pollWatchedParameters(uint32_t frames);
    // [main] Frames between two meter comparisons (0 compares on every call).
    virtual void setMeterPollInterval(uint32_t frames);
    // [audio] The CPU parameter's value.
    virtual void setCpuLoad(float value);
    // [main] The adapter that receives meter reports (none to stop them).
    void setParameterChangeListener(AM_ParameterChangeListener* listener) noexcept;

    // --- patch state fields ------------------------------------------------------------------------
    // [main] Broadcasts 98 when the version changes (unless it came by that
    // message) and stores it here and in the engine record.
    virtual void setPatchVersion(int version, bool fromMessage);
    int getPatchVersion() const noexcept { return patchVersion; }
    // [main] Patch file name "initialize.z2o", revision 6001.
    virtual void resetPatchFileName();
    // [main] Raises the seven meta text capacities to at least (128, 512 x 5,
    // 128); a buffer below its size is allocated anew (its text is lost).
    virtual void ensureMetaCapacity(int author, int description, int usage, int categories, int features,
                                    int character, int bank);
    char* getMetaText(MetaText which) const noexcept { return metaTexts[which]; }
    int getMetaCapacity(MetaText which) const noexcept { return metaCapacities[which]; }
    int32_t getPatchTextPosition() override { return patchTextPosition; }
    void setPatchTextPosition(int32_t position) override { patchTextPosition = position; }
    // [main] Option lines ("!EDITOR=YES", "!PRINT_BINARY_STATE=YES", ...) set
    // entries of the audio manager's option table and may make it print or
    // write files; they are honoured only while enabled. Off by default: only
    // the product enables them, around reading a text of its own (never a
    // preset file or a host state).
    virtual void setOptionLinesEnabled(bool on) { optionLinesEnabled = on; }
    bool areOptionLinesEnabled() const noexcept { return optionLinesEnabled; }
    void setPatchReading(bool on) noexcept { patchReading = on; }
    bool isPatchReading() const noexcept { return patchReading; }
    int getCurrentModule() const noexcept { return currentModule; }
    void setCurrentModule(int module) noexcept { currentModule = module; }
    int getSelectedModule() const noexcept { return selectedModule; }
    void setSelectedModule(int module) noexcept { selectedModule = module; }
    int getPatchFormat() const noexcept { return patchFormat; }
    int getPatchCompression() const noexcept { return patchCompression; }
    int getPatchNamed() const noexcept { return patchNamed; }
    void setPatchNamed(int named) noexcept { patchNamed = named; }
    int getPatchProject() const noexcept { return patchProject; }
    void setPatchProject(int project) noexcept { patchProject = project; }
    int getDoNotSaveInstance() const noexcept { return doNotSaveInstance; }
    int getRevision() const noexcept { return revision; }
    void setRevision(int value) noexcept { revision = value; }
    void setOutdated(float value) noexcept { outdated = value; }
    char* getPatchFileName() noexcept { return patchFileName; }
    char* getFirstAuthor() noexcept { return firstAuthor; }
    char* getFirstPatchName() noexcept { return firstPatchName; }
    const char* getApiName() const noexcept { return apiName.c_str(); }
    const char* getArchitectureName() const noexcept { return architectureName.c_str(); }
    int getControllerA() const noexcept { return controllerA; }
    int getControllerB() const noexcept { return controllerB; }

    // --- own parameter numbering ---------------------------------------------------------------
    int getAxisCount() const noexcept { return axisCount; }
    int getSlotsPerAxis() const noexcept { return slotsPerAxis; }
    int getMatrixSlotCount() const noexcept { return matrixSlots; }
    // [any] Catalogue index of the first meta parameter (one past the last XY axis).
    int getAxisBase() const noexcept { return axisBase; }
    int metaBase() const noexcept { return axisCount; }
    int usageBase() const noexcept { return axisCount + 3 * axisCount * slotsPerAxis; }
    int matrixBase() const noexcept { return usageBase() + 2; }
    int coreBase() const noexcept { return matrixBase() + 5 * matrixSlots; }
    // [any] Catalogue index of core parameter c (valid after buildCatalogue).
    int coreIndex(int core) const noexcept { return getParameterBase() + coreBase() + core; }
    // [any] Catalogue index of one parameter of meta slot (axis, slot).
    int metaIndex(int axis, int slot, int kind) const noexcept
    {
        return getParameterBase() + metaBase() + 3 * (axis * slotsPerAxis + slot) + kind;
    }
    int matrixIndex(int slot, int field) const noexcept { return getParameterBase() + matrixBase() + 5 * slot + field; }

    // --- services of the script keyword commands ------------------------------------------------
    // [main] What the parameter keyword commands and object accessors ask:
    // the module count, a module's object by index (its id), catalogue facts,
    // immediate sets, flag clearing and the modulator names.
    int32_t getModuleCount() override;
    AM_AudioObject* getModule(int32_t module) override { return moduleById(module); }
    int32_t getCatalogueSize() override { return catalogueCount; }
    float getParameter(int32_t index) override { return getParameter(index, false); }
    void setParameterValue(int32_t index, float value) override { setParameterValue(index, true, value, kOwnArgument); }
    void clearParameterFlags(int32_t index, uint32_t bits) override { clearCatalogueFlags(index, bits); }
    int32_t getModulatorCount() override { return sourceCount; }
    const char* getModulatorName(int32_t index) override;
    // [main] The keyword manager that scripts of patch texts resolve their
    // paths through: made by the constructor, owned by the manager.
    // setKeyWords replaces it (the audio manager's createCoreObjects may hand
    // in its own) and deletes the old one; it must not run during a patch read.
    ParamKeyWords* getKeyWords() const noexcept { return keyWords; }
    void setKeyWords(ParamKeyWords* keywords);
    // [main] Script machine number `index` of those finished reads gave back
    // (each reset and attached to no keyword manager), or null; for checks
    // that a given-back machine equals a new one.
    const AM_MachineCompiler* getSpareScriptMachine(int index) const noexcept
    {
        return index >= 0 && index < spareMachineCount ? spareMachines[index].get() : nullptr;
    }

    // [main] Converts an 8-bit text (code page 1 Mac Roman, 2 Windows-1252,
    // other values: bytes as they are) to UTF-8 in place, cut at the end of the
    // source until the result with its zero fits in maxBytes. False for bad
    // arguments (the text stays).
    static bool convertTextToUtf8InPlace(char* text, int maxBytes, int codePage);

private:
    struct StoreLayout;
    struct SourceFacts;
    struct BuildCursor;
    StoreLayout computeLayout() const;
    void layoutStore(uint8_t* block, const StoreLayout& layout);
    void buildSourceLists(SourceFacts& facts);
    void fillCatalogueEntry(int index, AM_AudioObject* root, const SourceFacts& facts, BuildCursor& cursor);
    void fitSourceSelector(ParamDef& entry, AM_AudioObject* module, const SourceFacts& facts);
    void assignSmoother(int index, ParamDef& entry, BuildCursor& cursor);
    void buildPublicList();
    AM_AudioObject* moduleById(int moduleId) noexcept;
    AM_AudioObject* treeRoot();
    const ParamDef* scratchRecord(const ParamDef& source, int ownIndex);
    const ParamDef* metaRecord(int ownIndex);
    const ParamDef* matrixRecord(int ownIndex);
    const ParamDef* coreRecord(int core);
    // Where getParameterValuePointer finds each range's values.
    void* metaValuePointer(int ownIndex);
    void* matrixValuePointer(int ownIndex, EngineData* data);
    void* coreValuePointer(int core, EngineData* data);
    void* ownCoreValuePointer(int core);
    int coreOfOwn(int ownIndex) const noexcept;
    void ownParameterChanged(int ownIndex, float& value);
    void metaParameterChanged(int ownIndex, float& value);
    void matrixTargetChanged(int slot, int catalogueIndexOfTarget, float& value);
    void midiLearnCommand();
    void writeStorage(int index, float value) noexcept;
    // Stores a storage word and counts the write when it changed the word.
    void storeStorageWord(void* address, uint32_t bits) noexcept;
    float readStorage(int index) const noexcept;
    void requestSmoother(int smoother, bool immediate) noexcept;
    void startSmoother(int smoother, float value) noexcept;
    void landSmoother(int smoother, float value) noexcept;
    void removePending(int smoother) noexcept;
    void smoothingTick() noexcept;
    void metaPass() noexcept;
    void publishUsageWords() noexcept;
    bool isModuleActiveForState(AM_AudioObject* module) const;
    bool metaTargetRefused(int target) const noexcept;
    uint32_t entryFlags(int index) const noexcept;
    bool looseNameMatch(const char* directoryName, const char* text) const noexcept;
    void createSettingLocked(ParamReportProc report, void* user);
    void writeMetaBlock(const std::function<void(std::string_view)>& put);
    void writeHeaderLines(const std::function<void(std::string_view)>& put, bool commented);
    void writeParameterLines(const std::function<void(std::string_view)>& put, bool moduleSelected, bool commented);
    void writeValueLine(int index, const ParamDef& def, uint32_t flags,
                        const std::function<void(std::string_view)>& put, bool commented);
    bool isInsideSelectedModule(int moduleId);
    void keepFirstAuthor(std::string_view author);
    std::vector<uint8_t> collectBlocks(std::size_t byteCount);
    void dumpBinaryState(const char* text, uint64_t size);

    // Shape (countedEntries: the tree's parameters, counted by getVoiceDataSize).
    int countedEntries = 0;
    int axisCount = 0;
    int slotsPerAxis = 0;
    int matrixSlots = 0;
    int catalogueCount = 0;
    int smoothedCount = 0;
    int targetParameterCount = 0;
    int sourceCount = 0;
    int axisBase = 0;

    // Catalogue, store and source lists (owned, tracked memory).
    ParamDef* catalogue = nullptr;
    ParameterStore* store = nullptr;
    EngineData* engine = nullptr;
    // The instance's count of changed storage words (AM_StorageWrites.h),
    // which the engine record points at once the catalogue is built.
    alignas(8) uint64_t storageWrites = 0;
    ModulationSource* sources = nullptr;
    FixedString32* sourceNames = nullptr;
    ModulationSource* subList = nullptr;
    FixedString32* subListNames = nullptr;
    int subListCount = 0;

    // Hand-over of smoother requests to the audio thread.
    AM_LockFreeQueue<int32_t, kRequestQueueCapacity> smootherRequests;
    std::atomic<bool> requestsOverflowed{false};
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> stateApplied{false};
    std::atomic<bool> loading{false};
    std::atomic<int> patchLoadDepth{-1};

    // Patch writer: its lock, the data parameters the last text numbered (block
    // k belongs to writerBlocks[k]) and their byte count. The patch reader
    // holds the lock too, so that a state request of another thread never sees
    // meta buffers being replaced; recursive, since a read may nest reads and
    // a module may ask for the text while a read runs.
    std::recursive_mutex writerMutex;
    std::vector<int> writerBlocks;
    int64_t binaryTotal = 0;

    // State buffer and patch reading state.
    uint8_t* stateBuffer = nullptr;
    int stateCapacity = 0;
    bool patchReading = false;
    bool defaultLoading = false;
    bool startingUp = true;
    bool optionLinesEnabled = false;
    bool reportedProject = false;  // [main]
    std::atomic<bool> resetSeen{false};
    int currentModule = -1;
    int patchVersion = 0;
    int revision = kInitialRevision;
    int patchTextPosition = 0;

    // Storage of the PCore parameters kept here.
    float axisValues[kMaxAxes] = {};
    int32_t selectedModule = 0;
    int32_t patchFormat = 1;
    int32_t patchCompression = 0;
    int32_t patchNamed = 1;
    int32_t patchProject = 0;
    int32_t doNotSaveInstance = 0;
    char patchFolder[512] = {};
    char patchFileName[128] = "initialize.z2o";
    char guiFileName[256] = {};
    int32_t guiScale = 0;
    float ledColour = 0.0f;
    int32_t page = 0;
    int32_t pagesOn = 0;
    int32_t midiLearnMode = 1;
    int32_t midiType = 2;
    int32_t midiLearnCommandWords[2] = {0, 0};  // argument, command
    char* metaTexts[kMetaTextCount] = {};
    int metaCapacities[kMetaTextCount] = {};
    uint8_t levelBytes[16] = {};
    int32_t guiOpens = 0;
    float cpuLoad = 0.0f;
    float outdated = 0.0f;
    char displayFolder[512] = {};
    int32_t controllerA = 2;
    int32_t controllerB = 11;
    FixedString32 apiName{};
    FixedString32 architectureName{};
    char firstAuthor[256] = {};
    char firstPatchName[128] = {};
    ParamDef scratch{};

    // Source usage, update queue, meters, search cursors.
    int32_t usageCounts[64] = {};
    int32_t updateQueue[kUpdateQueueSize] = {};
    int32_t updateResult = 0;
    int32_t* meterList = nullptr;
    float* meterLastValues = nullptr;
    int meterCount = 0;
    std::atomic<uint32_t> pollInterval{0};
    uint32_t elapsedFrames = 0;        // [audio]
    std::atomic<AM_ParameterChangeListener*> changeListener{nullptr};
    int lastModuleFound = 0;
    int lastParameterFound = 0;
    ParamKeyWords* keyWords = nullptr;
    // Script machines given back by finished reads, each reset and detached;
    // a read takes the last one given back.
    std::unique_ptr<AM_MachineCompiler> spareMachines[kMaxPatchReadDepth];
    int spareMachineCount = 0;

    // Patch reader (one PatchRead per call of readPatch).
    struct PatchRead;
    void startRead(PatchRead& read, const char* text, int length, int mode);
    bool refusesForeignText(PatchRead& read, AM_PatchReadResult& refused);
    void readAll(PatchRead& read);
    void readMetaBlock(PatchRead& read);
    void checkProduct(PatchRead& read);
    void decodeBinarySection(PatchRead& read);
    void readLines(PatchRead& read);
    void runScript(PatchRead& read, AM_PatchLineReader& lines);
    std::unique_ptr<AM_MachineCompiler> takeScriptMachine();
    void giveBackScriptMachine(std::unique_ptr<AM_MachineCompiler> machine);
    void readLine(PatchRead& read, std::string_view key, std::string_view value);
    void noteHeaderKey(PatchRead& read, std::string_view key);
    void readProductLine(PatchRead& read, std::string_view value);
    void readSourceCount(PatchRead& read, std::string_view key, std::string_view value);
    void readDefaultsLine(PatchRead& read, std::string_view value);
    void readVersionLine(PatchRead& read, std::string_view value);
    void readLockLine(PatchRead& read, std::string_view value);
    void readSourceName(PatchRead& read, bool subList, std::string_view name);
    void readModuleLine(PatchRead& read, std::string_view name);
    bool readParameterLine(PatchRead& read, std::string_view key, std::string_view value);
    int findModuleParameter(PatchRead& read, AM_AudioObject* module, std::string_view key);
    void noteParameterRead(PatchRead& read, int index, std::string_view key);
    bool skipsParameter(const PatchRead& read, int index);
    // A line's value as the parameter's number; false when it sets none (not
    // understood, a data block applied by itself, or a type without values).
    bool readParameterValue(PatchRead& read, int index, std::string_view value, float& number);
    bool rejectValue(PatchRead& read, int index, const char* what, std::string_view value);
    float readChoiceValue(PatchRead& read, int index, std::string_view value);
    bool readWholeValue(PatchRead& read, int index, std::string_view value, float& number);
    void applyReadValue(PatchRead& read, int index, bool ownParameter, float number);
    bool readOptionLine(std::string_view key, std::string_view value);
    void applyBinaryBlock(PatchRead& read, int index, std::string_view value);
    void finishRead(PatchRead& read);
    bool holdsOwnParameterLine(const PatchRead& read);
    int writerLastLine() const noexcept;
    void checkCompleteness(PatchRead& read);
    void noteDamage(PatchRead& read, const std::string& what);
    void reportDamage(PatchRead& read);
    void markAllPending(bool on) noexcept;
    PatchConverter* converterFor(std::string_view productName);
    std::string_view productName() const noexcept;
    int findModuleByShortName(std::string_view name);
    int findParameterByName(std::string_view moduleName, std::string_view shortName);
};
