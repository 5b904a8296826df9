#pragma once
// AM_View_Interface: the editor bridge, the editor's only road into the
// engine. The view manager holds one; every control reaches parameters,
// module names, value texts and messages through it, and the engine's value
// changes come back through it to the ports that watch them (at most eight
// per parameter).
//
// Each plug-in format derives its own bridge (CLAP, VST3, VST2), constructs
// it when the host opens the editor and supplies the engine side: the value
// pointers, the writes into the engine (updateParameter) and the format
// hooks. This base keeps what all formats share.
//
// Design notes:
// - Records: the bridge works on its own copies of the parameter and module
//   records, which the adapter hands over before connect (adoptRecords,
//   copyRecordsFrom). What the editor changes in a record (the meta-target
//   ranges of assignMetaTarget, the lock flag of setParameterLocked) changes
//   only these copies; the engine learns of it through a parameter value or
//   the "lock Parameter" text command, and no record that the engine or
//   another instance reads is ever written.
// - Texts and blocks: a parameter of low type byte 4 is a text only with
//   the code 1540; getParameterValuePointer of a text answers a terminated
//   copy taken on the main thread (snapshotText), bounded by the record's
//   maximum. Every other such parameter is a data block of exactly maximum
//   bytes (step tables, tuning tables, key bits, level records), copied
//   whole, word by word with atomic loads, since the audio thread may be
//   writing it (snapshotBlock); zeros inside a block are data. The menu
//   holders (MENU_TYPE_BITS) alone are handed over in place, under the
//   lock. Neither form is ever the engine's live buffer otherwise.
// - Life: constructed -> adapter hands over the records -> connect(view
//   manager) builds the port table and finds the "PCore" parameters it
//   serves (LED, PAGE, PagesOn, ModU1, ModU2, the meta-target slots) ->
//   parameter traffic -> destroyed when the editor closes, after the view
//   manager has destroyed its controls.
// - The nine operations of AM_IParameterProvider keep the framework's names:
//   getParameterRecord (getParameterInfo), getNumParameters,
//   getParameterCount (getNumParameters with the remapped flag),
//   getNumModules, getModuleEntry (getModule), findModuleEntry
//   (findModuleByName), hasBypassParameter (the provider query, false),
//   getParameterValue and setParameterValue (the provider operation, nothing).
// - Threads: every operation runs on the host's main thread, checked in
//   debug builds. Values that hosts deliver on the audio thread (CLAP, VST3
//   automation) are queued by the adapters and replayed here on the main
//   thread. The one lock (getLock) guards what the engine side hands over
//   in place: the menu holders of menu parameters.
// - Messages: the drain (pollMessages) holds the process-wide InterCom mutex
//   only while it copies the pending texts out of the ring; the view
//   manager, the groups and the controls hear them afterwards, in pending
//   order, so a handler may send or post without deadlock or loss.
//   Editor-to-engine texts go whole (up to MAX_TEXT_BYTES) or not at all.
// - Preset lists: owned by the bridge, made through the view manager's
//   preset editor (getPresetListEditor), deleted by clearModulePresetLists
//   or the destructor, which therefore runs while the view manager lives.

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ParameterProvider.h"
#include "ObjectLibrary/AM_FixedString.h"
#include "archive/AM_FileArchiveThreadContext.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AM_AudioMan;
class AM_ViewManBase;
class ModulePresetList;
class AM_PresetListEditor;
struct PortRecord;
class AM_View_Interface;

/// A modulation-matrix slot of the engine: a module "MM<digits>" with the
/// parameters Source, Via and Dest1 (and Dest2... as many as follow).
struct ModMatrixSlot {
    AM_View_Interface* provider = nullptr;
    /// The module's name, copied (a reconnect replaces the bridge's records).
    std::string moduleName;
    int32_t destinationCount = 0;
};

/// The slots of one bridge, found once (listModMatrixSlots) and kept.
struct ModMatrixSlotList {
    AM_View_Interface* bridge = nullptr;
    std::vector<ModMatrixSlot> slots;
    bool computed = false;
};

class AM_View_Interface : public AM_IParameterProvider {
public:
    static constexpr int32_t PORTS_PER_PARAMETER = 8;
    static constexpr int32_t MAX_META_TARGET_SLOTS = 16;
    /// Module flag: the module is in use (set for every module at connect).
    static constexpr int32_t MODULE_ENABLED = 0x100;
    /// Most entries buildValueNames makes; a larger range is cut.
    static constexpr int32_t MAX_VALUE_NAMES = 4096;
    /// Largest text sendParameterData hands over, terminator included.
    static constexpr int32_t MAX_TEXT_BYTES = 1 << 20;
    /// Longest target list or message name sendMessage takes.
    static constexpr size_t MAX_MESSAGE_NAME = 32;
    /// Type bits of a menu parameter, whose value is the engine's menu holder.
    static constexpr int32_t MENU_TYPE_BITS = 0x804;

    /// [main] An unconnected bridge: no records, no port table, every
    /// special parameter index -1, save format 1.
    AM_View_Interface();
    /// [main] Frees the port table and the tables; ports still registered
    /// are not told (their controls are gone).
    ~AM_View_Interface() override;

    AM_View_Interface(const AM_View_Interface&) = delete;
    AM_View_Interface& operator=(const AM_View_Interface&) = delete;

    // --- AM_IParameterProvider [main] --------------------------------------

    /// The bridge's copy of the record (mapped: through the remap table), or
    /// null outside the index space.
    const ParamDef* getParameterRecord(int32_t index, bool mapped) override;
    /// The records handed over; without any, logs
    /// "AM_View_Interface::getNumParameters() failed..." and answers 0.
    int32_t getNumParameters() override;
    int32_t getParameterCount(bool mapped) override;
    int32_t getNumModules() override;
    /// The module record whose number (id) matches, or null.
    const AM_ModuleDirectoryEntry* getModuleEntry(int32_t module) override;
    /// The first module record whose name (or one of its alias names) equals name.
    const AM_ModuleDirectoryEntry* findModuleEntry(const char* name) override;
    /// The module record at position index (0 to getNumModules() - 1), or null.
    const AM_ModuleDirectoryEntry* getModuleAt(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < modules.size() ? &modules[static_cast<size_t>(index)]
                                                                        : nullptr;
    }
    /// The modulation-matrix slots, built by the first listModMatrixSlots
    /// (AM_View/Controls/AM_ModMatrixSlots.h) and kept for the bridge's life.
    ModMatrixSlotList modMatrixSlots;
    bool hasBypassParameter() override;
    /// The float behind getParameterValuePointer, 0 when there is none or for a text.
    float getParameterValue(int32_t index, bool mapped) override;
    /// Nothing: the editor sets values with updateParameter.
    void setParameterValue(int32_t index, bool mapped, float value) override;

    // --- Messages (AM_View_Interface_Messages.cpp) ------------------------------

    /// [main] Sends one message to the engine: "\@targets\#message\+argument"
    /// into "iCom" "iMSG", where the engine dispatches it at once. False,
    /// with a logged line and nothing sent, for a null target list or
    /// message, a target list or message name over 32 characters, a whole
    /// text over MAX_TEXT_BYTES (terminator included), without "iMSG", or
    /// when the engine refused the text. Nothing is ever cut: callers that
    /// change state before sending check the result.
    virtual bool sendMessage(const char* targets, const char* message, const char* argument);
    /// [main] Hands a whole message text (length characters and its
    /// terminator) to "iMSG". The base passes it with its length to the
    /// instance's audio manager (getAudioMan), or to updateParameter when
    /// there is none; false when the engine refused it.
    virtual bool writeMessageText(const ParamDef& record, const char* text, size_t length);
    /// [main] Delivers every pending engine-to-editor message: copies the
    /// pending texts out of the ring while the InterCom mutex is held
    /// ("MSGqd", then "iMSGt" once per message), lets the mutex go, and only
    /// then delivers the copies in order (deliverMessage). Called by the
    /// view manager on every idle tick while isReady().
    virtual void pollMessages();
    /// [main] Delivers one message text (at most 1024 characters are read):
    /// a target "ViewMan" sends it to the view manager's
    /// handleComponentMessage and nothing is broadcast; otherwise the
    /// class-group targets are one broadcast of message 8 to the editor's
    /// objects; every other target is a control name looked up from the
    /// first top control (textMessage). Names that match nothing are ignored.
    void deliverMessage(const char* text);
    /// [main] The parts of the message being delivered, null between messages.
    const char* getCurrentMessage() const { return currentMessage; }
    const char* getCurrentArgument() const { return currentArgument; }

    // --- Preset lists and state (AM_View_Interface_Presets.cpp) -----------------

    /// [main] A new preset list from the process-wide preset manager for the
    /// view manager's preset editor, owned by the bridge; nothing (logged)
    /// when there is no editor or the manager makes none.
    virtual void addModulePresetList(const char* longName, const char* shortName, int32_t kind, int64_t value);
    /// [main] The name of the "Tuning" list, made once (kind 4, the record's
    /// maximum as value, the record as its tuning parameter); "not
    /// applicable" when none can be made.
    virtual std::string getTuningFolder(const ParamDef& record);
    /// [main] The owned list of exactly that name; null for an empty name or none.
    virtual ModulePresetList* findPresetList(const char* name);
    /// [main] An editor that closes while a sound-set job runs hands the job
    /// to whatever outlives it (the instance): answers null when taken, else
    /// gives it back (the caller's drop then stops and joins the worker).
    virtual std::unique_ptr<AM_FileArchive::MainThreadSide>
    adoptArchiveJob(std::unique_ptr<AM_FileArchive::MainThreadSide> job)
    {
        return job;
    }
    /// [main] "z2o".
    virtual const std::string& getPresetExtension() const { return presetExtension; }
    /// [main] Deletes every owned list.
    virtual void clearModulePresetLists();
    /// [main] The editor side the bridge's preset lists are made for: the
    /// view manager's (getPresetListEditor) unless a bridge has its own.
    virtual AM_PresetListEditor* presetListEditor();
    /// [main] The base form of the hand-over of a host-chosen preset: when
    /// the "Presets" list's current preset name is "...", the name in "PCore"
    /// "PFile" (without its last character and its extension) becomes its
    /// pending preset with the extension ".z2o". "initialize" hands nothing over.
    virtual void setPresetPath();
    /// [main] The engine's state data; for a module preset list (kind 2) the
    /// module is selected through "PCore" "SelMod" around the read and the
    /// selection put back to 0. Empty when the engine gives none.
    virtual std::vector<uint8_t> getStateInfo(const char* moduleName);
    /// [main] The engine's state as one block (the audio manager's patch
    /// text); empty without an engine. Adapters may answer their own.
    virtual std::vector<uint8_t> readEngineState();
    /// [main] The current parameter values as an XML patch of the format
    /// whose table names the module "Trem1"; this product has no such
    /// module, so the export is always empty.
    virtual std::vector<uint8_t> exportXmlPatch(AM_IParameterProvider& provider);

    // --- The editor and the engine --------------------------------------------

    /// [main] The adapter resizes the host's editor window; nothing here.
    virtual void resizeEditor(int32_t width, int32_t height);
    /// [main] The view manager's idle work runs only while it is true; true.
    virtual bool isReady();
    /// [main] Called by the view manager once it exists, after the adapter
    /// handed over the records: the port table, each module's first
    /// parameter, the meta parameters and meta-target slots (MT11..MT116 up
    /// to the first gap), ModU1, ModU2, LED, PAGE and PagesOn.
    virtual void connect(AM_ViewManBase* viewMan);
    AM_ViewManBase* getViewMan() const { return viewMan; }
    /// [main] The instance's engine; null here.
    virtual AM_AudioMan* getAudioMan();

    // --- Modules -----------------------------------------------------------------

    /// [main] The module whose second name equals name up to its first "/".
    virtual const AM_ModuleDirectoryEntry* findModuleBySubName(const char* name);
    virtual void setModuleEnabled(const char* name, bool on);
    virtual void setModuleEnabledBySubName(const char* name, bool on);
    virtual bool isModuleEnabled(const char* name);

    // --- Values --------------------------------------------------------------------

    /// [main] refreshControls(-1).
    virtual void refreshAllControls();
    /// [main] Re-sends the current value of every watched parameter (of one
    /// module when module >= 0), except types 260 and low byte 3 and flag
    /// 0x10000000.
    virtual void refreshControls(int32_t module);
    /// [main] A control changed a value. The adapters write it into the
    /// engine first (a text through the engine's text setter); this base
    /// tells the ports (parameterChanged), shows the value through the
    /// parameter's first port and, for flag 0x2000, asks for a refresh of
    /// all controls.
    virtual void updateParameter(int32_t index, const void* value);
    /// [main] updateParameter of a control's port (its sendPortValue): the
    /// value information is shown through that port when it has a
    /// formatter, and only once. True when this bridge's updateParameter
    /// reached the base form, which showed it; false when the port is to
    /// show it itself (a bridge without the value display).
    bool updateParameterFromPort(const PortRecord& port, const void* value);
    /// [main] Whether the last updateParameterFromPort told the writing port
    /// itself (parameterChanged reached it), so that its control need not.
    bool lastPortWriteTold() const noexcept { return portWriteTold; }
    /// [main] The engine's value changed (or a control's): the view manager
    /// hears of layout parameters, LED and PAGE ("#page%d" while PagesOn is
    /// 1 or absent), then the parameter's ports in order. remapped: index is
    /// a host number. Nothing for an unknown index or a null value.
    virtual void parameterChanged(int32_t index, const void* value, bool remapped);
    /// [main] The adapter's value address: a float for numbers, the
    /// snapshot text for text parameters; null here and for unknown indexes.
    virtual const void* getParameterValuePointer(int32_t index);
    /// [main] The value text into out (capacity bytes, always terminated) of
    /// *value, a float (null: the current value): "void" without a value,
    /// "%.2f" for types 2 and 3 and without a record, else "%d" of the
    /// truncated value; a text parameter always gives its current text.
    /// Adapters may give engine value names instead.
    virtual void formatParameterValue(int32_t index, const void* value, char* out, size_t capacity);
    /// [main] The name a caption or a list shows for a value text of
    /// formatParameterValue (an adapter's plain name for a stored source
    /// name); the text itself here. Lookups keep using the stored texts.
    virtual std::string plainValueName(const char* text) { return text ? text : ""; }
    /// [main] A user gesture on the parameter begins or ends; nothing here.
    virtual void parameterGesture(int32_t index, bool begin);
    /// [main] Takes the port off the places of its current parameter; with
    /// add also puts it into the first free of the 8 places of index (false
    /// when all are taken).
    virtual bool registerPort(PortRecord* port, int32_t index, bool add);
    /// [main] The record of the parameter with that short name (or alias) in
    /// the module of that name (or alias), or null.
    virtual const ParamDef* findParameterIndex(const char* moduleName, const char* parameterName);
    /// [main] Whether a port watches the parameter.
    virtual bool hasPorts(int32_t index);

    // --- Meta parameters and their targets -----------------------------------

    /// [main] The meta iterator back to 0; answers the number of meta (type 2) parameters.
    virtual int32_t resetMetaIterator();
    virtual int32_t getMetaTargetSlotCount();
    /// [main] The long name of the next meta parameter (wrapping), "NoMeta" without one.
    virtual const char* nextMetaParameterName();
    /// [main] Meta m's slot s (both from 0) targets parameter p: with s -1
    /// the slot already holding p is cleared (a second assignment removes
    /// it), else the lowest free one is taken. Shows "%s -> %s" or "%s
    /// unassigned" in information record 0; the slot's ML and MR ranges
    /// (the bridge's copies) follow p's span.
    virtual void assignMetaTarget(int32_t meta, int32_t parameter, int32_t slot);
    /// [main] The target of meta m's slot s (from 0), -1 without the slot.
    virtual int32_t getMetaTarget(int32_t meta, int32_t slot);
    /// [main] Sets or clears the lock flag 0x800 of the bridge's copy and,
    /// when it changed, sends "lock Parameter" or "unlock Parameter" with
    /// the index to "PCore,GC1".
    virtual void setParameterLocked(const ParamDef* record, bool locked);

    // --- Module names and usage ------------------------------------------------

    /// [main] The value text of every whole value from minimum to maximum
    /// (formatParameterValue, 32 bytes each, at most MAX_VALUE_NAMES), and
    /// an empty entry after them. Empty for null, a text or an inverted range.
    virtual std::vector<FixedString32> buildValueNames(const ParamDef* record);
    /// [main] The module selector's value names become the module name table.
    virtual void setModuleNameParameter(const ParamDef* record);
    virtual const FixedString32* getModuleNames() const;
    virtual int32_t getModuleNameCount() const;
    /// [main] Module names 1 to 23 follow the bits of ModU1, 24 to 46 those
    /// of ModU2: a changed bit (every bit with force) enables the module and
    /// tells the controls (35 from the first top control).
    virtual void updateModuleUsage(bool force);
    /// [main] The module selector (type 0, flag 0x10), flag 0x40, ModU1 or ModU2.
    virtual bool isLayoutParameter(const ParamDef* record);

    // --- Pages, presets and modules of the preset lists --------------------------

    /// [main] updateParameter(PAGE, page).
    virtual void setPage(int32_t page);
    /// [main] The host chose a preset of its own; every adapter asks the view
    /// manager for a refresh.
    virtual void nativePresetChanged(const char* presetName) = 0;
    /// [main] Hands state data back to the engine (the reverse of the state
    /// query); false when the engine refused it.
    virtual bool setStateInfo(const void* data, size_t size, const char* moduleName) = 0;
    /// [main] The engine's state inside the format's preset chunk.
    virtual std::vector<uint8_t> getPresetChunk() = 0;
    /// [main] The view manager forgets the parameters waiting for MIDI learn.
    virtual void clearMidiLearnWait(int32_t value);
    /// [main] A null name clears the current module; otherwise the module is
    /// found by its second name (cut at "/"), or cleared when none has it.
    virtual void setCurrentModule(const char* name, void* user);
    int32_t getCurrentModuleNumber() const { return currentModuleNumber; }
    const std::string& getCurrentModuleName() const { return currentModuleName; }
    void* getCurrentModuleUser() const { return currentModuleUser; }
    virtual void setSaveFormat(int32_t format);
    virtual int32_t getSaveFormat();

    // --- Non-virtual -------------------------------------------------------------

    /// [main] Sets a text parameter: at most trunc(maximum) - 1 bytes of text
    /// and a terminator in a buffer of the record's capacity, handed to
    /// updateParameter. Nothing for a record that is not a text or has a
    /// capacity below 1 or above MAX_TEXT_BYTES.
    void sendParameterData(const ParamDef* record, const char* text);

    /// [main] The value of a meter (type 3) parameter, read atomically from
    /// the engine's storage, which the audio thread writes as one 32-bit
    /// store; 0 without one.
    float readMeterValue(int32_t index);
    /// Whether a parameter's value is a zero-ended text: the type code 1540
    /// only; every other parameter of low type byte 4 is a data block.
    static bool isTextParameter(const ParamDef& record) { return record.type == AM_ParamTypeText; }
    /// The byte size of a data block, its trunc(maximum), 0 for a maximum
    /// below 1 and at most MAX_TEXT_BYTES (records come from the engine).
    static size_t blockBytesOf(const ParamDef& record);

    /// [main] The three words of a level record (type 260: eight level
    /// bytes, then a full-scale count), each read atomically, as the audio
    /// thread stores them; two words may come from different blocks. False
    /// (words untouched) without such a parameter of at least 12 bytes or
    /// without a value.
    bool readLevelRecord(int32_t index, uint32_t words[3]);

    /// [main] The four words of a 16-byte key map (type 260: bit n mod 8 of
    /// byte n div 8 is note n), each read atomically from the engine's
    /// storage, so zero bytes and the last byte come through. False (words
    /// untouched) without such a parameter of at least 16 bytes or a value.
    bool readKeyMapWords(int32_t index, uint32_t words[4]);

    /// [main] Exchanges byte `offset` of a data block's engine storage with
    /// `value` in one atomic step and answers the byte it held, so a flag
    /// the audio thread sets between a test and a clear is never lost (the
    /// copies of getParameterValuePointer cannot clear it). -1 for a text, a
    /// menu holder, a block without live storage or an offset outside its bytes.
    int32_t exchangeBlockByte(int32_t index, size_t offset, uint8_t value);

    /// [main] Under the lock, hands the holder of a menu parameter (type
    /// bits 0x804) to take, which moves its menu out and clears its pending
    /// flag; false without such a parameter or holder.
    bool takeMenuHolder(int32_t index, const std::function<void(void* holder)>& take);

    /// [any] The lock the engine side takes while it fills a menu holder.
    std::recursive_mutex& getLock() { return lock; }

    /// [any] Whether a parameter may take a whole value: every value while
    /// the record's mask is not in use, else the values 0 to 127 whose bit
    /// is set. Module selectors and targets accept modules by this test.
    static bool acceptsValue(const ParamDef& record, int32_t value);

    /// [main] The special parameter indexes (-1 when absent).
    int32_t getLedIndex() const { return ledIndex; }
    int32_t getPageIndex() const { return pageIndex; }

protected:
    /// [main] The adapter hands over its copies of the engine's records
    /// (before connect): parameter records in index order, module records,
    /// and the remap table from host numbers to indexes.
    void adoptRecords(std::vector<ParamDef> parameterCopies, std::vector<AM_ModuleDirectoryEntry> moduleCopies,
                      std::vector<int32_t> remapTable);
    /// [main] adoptRecords with copies of the engine's catalogue (the remap
    /// table from its mapped index space).
    void copyRecordsFrom(AM_IParameterProvider& engine);

    /// [main] A terminated copy of the first maxBytes - 1 bytes of a live
    /// text (of liveBytes bytes at most), kept by the bridge until the next
    /// snapshot of the same index; the adapter takes it under the engine's
    /// own lock.
    const char* snapshotText(int32_t index, const char* live, size_t liveBytes);
    /// [main] A copy of all blockBytesOf bytes of a live data block, read as
    /// whole 32-bit words with relaxed atomic loads where live is aligned
    /// (bytes otherwise and for a tail), so no word is torn by the audio
    /// thread; kept until the next snapshot of the same index. Null without
    /// a record, a live block or any bytes.
    const void* snapshotBlock(int32_t index, const void* live);
    /// [main] What getParameterValuePointer answers for a parameter of low
    /// type byte 4 whose engine bytes are at live: a text's snapshotText, a
    /// menu holder in place, any other block's snapshotBlock.
    const void* snapshotData(int32_t index, const void* live);

    /// [main] The engine's own storage of a data block (never a text or a
    /// menu holder), for exchangeBlockByte; null in the base.
    virtual void* liveDataBlock(int32_t index);

    /// [main] The bridge's own record of an index, for the editor's changes.
    ParamDef* editableRecord(int32_t index);

    /// [any] Whether the caller runs on the thread that built the bridge.
    bool onMainThread() const;

    AM_ViewManBase* viewMan = nullptr;

private:
    PortRecord** placesOf(int32_t index);
    int32_t findSpecial(const char* shortName);
    void setValue(int32_t index, float value);
    uint32_t usageMask(int32_t index);

    std::thread::id mainThread;
    std::vector<ParamDef> records;
    std::vector<AM_ModuleDirectoryEntry> modules;
    std::vector<int32_t> remap;
    std::vector<PortRecord*> portTable;
    std::vector<int32_t> firstParameterOfModule;
    std::map<int32_t, std::vector<char>> dataSnapshots;
    int32_t currentModuleNumber = -1;
    std::string currentModuleName;
    void* currentModuleUser = nullptr;
    int32_t saveFormat = 1;
    int32_t metaParameterCount = 0;
    int32_t metaTargetSlotCount = 0;
    int32_t metaIterator = 0;
    std::vector<FixedString32> moduleNames;
    int32_t moduleNameCount = 0;
    int32_t modU1Index = -1;
    int32_t modU2Index = -1;
    uint32_t lastModU1Mask = 0x8fffffff;
    uint32_t lastModU2Mask = 0x8fffffff;
    int32_t ledIndex = -1;
    int32_t pageIndex = -1;
    int32_t pagesOnIndex = -1;
    std::recursive_mutex lock;
    // Messages and presets.
    // The port whose control writes its parameter (updateParameterFromPort),
    // and whether the base form showed that write's value.
    const PortRecord* writingPort = nullptr;
    bool writingPortShown = false;
    bool writingPortTold = false; // parameterChanged reached the writing port
    bool portWriteTold = false;   // the last write's, for lastPortWriteTold
    const char* currentMessage = nullptr;
    const char* currentArgument = nullptr;
    std::vector<ModulePresetList*> presetLists; // owned
    std::string presetExtension = "z2o";
};
