#pragma once
// AM_Vst3Plugin: the instrument as one VST3 component that is also its own
// edit controller (the controller is a tear-off sharing the component's
// reference count), over the shared adapter core.
//
// Design note:
// - Order: the factory makes the object; initialize creates the core with
//   the host application's name (VST3 order: host name, then format, then
//   the core objects); setupProcessing writes the timing head (32-bit
//   samples only); setActive(true) activates the core and starts its worker;
//   setActive(false) stops the worker; terminate and the last release tear
//   the core down under the core's instance mutex.
// - Buses, from the product row: one main audio input bus (stereo when the
//   row has two channels per port; an auxiliary one when it has two input
//   ports), one stereo output bus, and one event input bus of 16 channels
//   that carries the notes.
// - Parameters: ids 0..n-1 are the core's host indexes; ids of the adapter's
//   own beyond them: the bypass switch (flagged as the host's bypass; the
//   output is silent while it is on), the program (a list of the core's
//   programs, not automatable; see Programs), and 16 x 130 hidden MIDI controller inputs
//   (controllers 0..127, channel pressure, pitch bend per channel) that
//   IMidiMapping hands the host, since VST3 events carry no controllers: the
//   engine gets them back as MIDI messages for its controller handling and
//   MIDI learn. Values cross as normalised
//   values (AM_VstParameterValues). setParamNormalized while active waits
//   for the next block; while inactive it is applied at once.
// - Blocks [audio]: parameter points, program changes and note events of a
//   block go to the core in sample order (parameters first at equal
//   offsets); a 0-frame call applies the parameter changes and renders
//   nothing; the core sets FTZ/DAZ around the call.
// - Deferred work (program changes, MIDI-learn saves, notifications) runs on
//   the core's worker while the component is active, so it happens with no
//   editor and when the host renders offline. What the host must hear
//   (parameter values or latency changed) is recorded and handed to the
//   component handler on the host's main thread: at once when the work ran
//   there, else at the host's next main-thread call into the plug-in.
// - Programs: the root unit owns one program list, the core's programs
//   (the "MIDI Programs" folder: the factory presets on a fresh install). A
//   new value of the Program parameter loads its program: in a block as a
//   MIDI bank select and program change (the worker loads it), at once while
//   inactive. The value it already has loads nothing, so a host that sends
//   the restored value back does not replace the restored patch.
// - Units: the root (the adapter's own parameters and the program list),
//   one unit per engine module holding its parameters (titles stay the long
//   names; the unit, named as the CLAP module path, tells them apart), and
//   one for the hidden MIDI controller inputs.
// - Silence flags: a block whose output channel is all zero says so.
// - State: the component's state is the patch text (it carries the patch
//   version), then a zero byte and a footer of "key=value" lines with the
//   bypass switch and the program, which are the host's and not the patch's;
//   the controller's own state is empty. A state without a footer loads with
//   the bypass off and program 0.

#include "AM_VST/common/AM_VstParameterValues.h"
#include "AM_VST3/AM_Vst3Controller.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class AM_PluginAdapterCore;
struct ParamDef;

namespace AM_Vst3 {

class AM_Vst3EditorView;

class AM_Vst3Plugin final : public IComponent,
                            public IAudioProcessor,
                            public IProcessContextRequirements,
                            public IMidiMapping {
public:
    // Parameter ids of the adapter's own parameters (persistent: hosts store them).
    static constexpr ParamID kBypassId = 0x7F000001;
    static constexpr ParamID kProgramId = 0x7F000002;
    // MIDI controller inputs: kMidiControllerBase + channel * 130 + controller
    // (0..127, kAfterTouch 128, kPitchBend 129).
    static constexpr ParamID kMidiControllerBase = 0x7E000000;
    static constexpr std::int32_t kMidiChannels = 16;
    static constexpr std::int32_t kMidiControllers = kCountCtrlNumber;
    static constexpr std::int32_t kMidiInputs = kMidiChannels * kMidiControllers;
    // Items of one block that the block call sorts (notes, points, programs).
    static constexpr int kMaxBlockItems = 2048;
    // Units: the root, the engine modules (kModuleUnitBase + module number)
    // and the hidden MIDI controller inputs; the root's program list.
    static constexpr UnitID kModuleUnitBase = 1;
    static constexpr UnitID kMidiControllerUnitId = 0x10000;
    static constexpr ProgramListID kProgramListId = 1;
    // Tail the host is told about: envelopes and the delay ring on after the last note.
    static constexpr double kTailSeconds = 2.0;

    // [main] A new component with one reference; the core comes with initialize.
    explicit AM_Vst3Plugin(std::uint32_t pluginId) noexcept;

    // FUnknown [any]
    tresult queryInterface(const TUID iid, void** obj) noexcept override;
    uint32 addRef() noexcept override;
    uint32 release() noexcept override;

    // IPluginBase [main]
    tresult initialize(FUnknown* context) noexcept override;
    tresult terminate() noexcept override;

    // IComponent [main]
    tresult getControllerClassId(TUID classId) noexcept override;
    tresult setIoMode(IoMode mode) noexcept override;
    int32 getBusCount(MediaType type, BusDirection dir) noexcept override;
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) noexcept override;
    tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) noexcept override;
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) noexcept override;
    tresult setActive(TBool state) noexcept override;
    tresult setState(IBStream* state) noexcept override;
    tresult getState(IBStream* state) noexcept override;

    // IAudioProcessor [main, process on audio]
    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) noexcept override;
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) noexcept override;
    tresult canProcessSampleSize(int32 symbolicSampleSize) noexcept override;
    uint32 getLatencySamples() noexcept override;
    tresult setupProcessing(ProcessSetup& setup) noexcept override;
    tresult setProcessing(TBool state) noexcept override;
    tresult process(ProcessData& data) noexcept override;
    uint32 getTailSamples() noexcept override;

    // IProcessContextRequirements [main]
    uint32 getProcessContextRequirements() noexcept override;

    // IMidiMapping [main]: every controller of every channel of the event bus
    // has its hidden input parameter.
    tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                        ParamID& id) noexcept override;

    // [any] The core, null before initialize; for the editor bridge and tests.
    AM_PluginAdapterCore* core() noexcept { return adapterCore.get(); }

private:
    friend class AM_Vst3EditorView;

    // The edit controller as a tear-off of the component.
    class Controller final : public IEditController, public IEditController2, public IUnitInfo {
    public:
        explicit Controller(AM_Vst3Plugin& owner) noexcept : plugin(owner) {}
        tresult queryInterface(const TUID iid, void** obj) noexcept override;
        uint32 addRef() noexcept override;
        uint32 release() noexcept override;
        tresult initialize(FUnknown* context) noexcept override;
        tresult terminate() noexcept override;
        tresult setComponentState(IBStream* state) noexcept override;
        tresult setState(IBStream* state) noexcept override;
        tresult getState(IBStream* state) noexcept override;
        int32 getParameterCount() noexcept override;
        tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) noexcept override;
        tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) noexcept override;
        tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) noexcept override;
        ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) noexcept override;
        ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) noexcept override;
        ParamValue getParamNormalized(ParamID id) noexcept override;
        tresult setParamNormalized(ParamID id, ParamValue value) noexcept override;
        tresult setComponentHandler(IComponentHandler* handler) noexcept override;
        IPlugView* createView(FIDString name) noexcept override;
        tresult setKnobMode(KnobMode mode) noexcept override;
        tresult openHelp(TBool onlyCheck) noexcept override;
        tresult openAboutBox(TBool onlyCheck) noexcept override;
        // IUnitInfo
        int32 getUnitCount() noexcept override;
        tresult getUnitInfo(int32 unitIndex, UnitInfo& info) noexcept override;
        int32 getProgramListCount() noexcept override;
        tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) noexcept override;
        tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) noexcept override;
        tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                               String128 attributeValue) noexcept override;
        tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) noexcept override;
        tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                    String128 name) noexcept override;
        UnitID getSelectedUnit() noexcept override;
        tresult selectUnit(UnitID unitId) noexcept override;
        tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                             UnitID& unitId) noexcept override;
        tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) noexcept override;

    private:
        AM_Vst3Plugin& plugin;
    };

    struct BlockItem {
        enum Kind : std::uint8_t { kParameter, kBypass, kProgram, kController, kNoteOn, kNoteOff, kMidi };
        std::int32_t offset;
        std::int32_t sequence; // keeps the host's order at equal offsets
        Kind kind;
        std::uint8_t bytes[3];
        std::int16_t channel;
        std::int16_t key;
        std::uint32_t index;
        double value;
    };
    // The order of a block's items: by offset, parameters ahead of notes at one offset.
    static bool comesBefore(const BlockItem& a, const BlockItem& b) noexcept;

    ~AM_Vst3Plugin();

    // Parameter helpers [any].
    const ParamDef* record(ParamID id) const noexcept;
    std::int32_t listSize() const noexcept;
    bool idAtListIndex(std::int32_t listIndex, ParamID& id) const noexcept;
    ParamValue currentNormalized(ParamID id) const noexcept;
    static bool isControllerInput(ParamID id) noexcept;
    // The unit of a parameter id.
    UnitID unitOf(ParamID id) const noexcept;

    // Program helpers: the core's list [main builds it; any reads it once built].
    std::int32_t programSteps() noexcept;
    std::int32_t programAt(ParamValue normalized) noexcept;
    // [main] Shows a program and takes it as what the engine holds (state restore).
    void restoreProgram(std::int32_t number) noexcept;
    // [audio] The program at a list index to the engine, at a block offset.
    void sendProgram(std::int32_t number, std::uint32_t offset) noexcept;
    // [main] Loads a pick of the host's program list now (the host hears of it at its next call).
    void loadPickNow(std::int32_t number) noexcept;

    // Block helpers [audio].
    void collectParameterChanges(IParameterChanges* changes, std::int32_t frames, std::int32_t& count) noexcept;
    void collectEvents(IEventList* events, std::int32_t frames, std::int32_t& count) noexcept;
    void addItem(const BlockItem& item, std::int32_t& count) noexcept;
    void applyItem(const BlockItem& item) noexcept;
    // [audio, or main for the controller] The bypass switch from its normalized value.
    void setBypass(double normalized) noexcept;

    // Host notifications: recorded on any thread, told on the main thread.
    static void onHostCallback(std::int32_t code, std::int32_t value, void* context);
    void tellHost() noexcept;
    // [main] The Program follows the loaded preset.
    void followLoadedPreset() noexcept;
    // [main] One learned controller's move to the component handler.
    static bool tellControllerMove(std::uint32_t hostIndex, double plainValue, void* context);
    // [main] The open editor follows a state or values the host set.
    void refreshEditor() noexcept;
    bool onMainThread() const noexcept { return std::this_thread::get_id() == mainThread; }

    std::atomic<uint32> refCount{1};
    Controller controller{*this};
    std::uint32_t pluginId;
    std::unique_ptr<AM_PluginAdapterCore> adapterCore;
    IHostApplication* hostApplication = nullptr;
    IComponentHandler* componentHandler = nullptr;
    std::thread::id mainThread;

    AM_Vst::AM_VstParameterValues waiting;
    std::atomic<bool> bypassOn{false};
    std::atomic<std::int32_t> program{0};       // the program shown
    std::atomic<std::int32_t> engineProgram{0}; // the program last sent to or loaded by the engine
    // The Program a host gave the controller from its processing thread
    // since the last block (-1: none); the block's points of that value are
    // the host's translated MIDI program change (see setParamNormalized).
    std::atomic<std::int32_t> processThreadProgram{-1};
    // A pick of the host's program list that waits for a block or a save (-1: none).
    std::atomic<std::int32_t> pendingPick{-1};
    // [main] Whether the program shown was loaded or restored (a fresh
    // instance shows program 0 and plays its default patch).
    bool programInForce = false;
    std::vector<std::int32_t> moduleUnits;       // module numbers with a unit, in parameter order
    UnitID selectedUnit = kRootUnitId;
    std::unique_ptr<std::atomic<float>[]> controllerValues; // last normalised value of each MIDI input
    std::atomic<std::int32_t> restartFlags{0};
    // [main] Inside a host's call that loads a program: the host hears of it
    // at its next call, not from inside its own (Ardour's set_program holds
    // a lock that its restartComponent waits for).
    bool loadingForHost = false;
    // The attached editor view (it unlinks itself when it goes) [main].
    AM_Vst3EditorView* editorView = nullptr;
    // Every view made and not yet released, attached or not (a host may show
    // two at once); each one lets the core go at terminate [main].
    std::vector<AM_Vst3EditorView*> allViews;
    // The one view whose run-loop timer ticks the instance (the core's turn
    // and every open view's idle); passed on when that view closes [main].
    AM_Vst3EditorView* timerView = nullptr;

    ProcessSetup setup{kRealtime, kSample32, 4096, 44100.0};
    std::atomic<bool> active{false}; // set [main], read by process [audio]
    bool outputActive = true;
    BlockItem items[kMaxBlockItems] = {};
    std::atomic<int> droppedItems{0};
};

} // namespace AM_Vst3
