#pragma once
// AM_Vst2Plugin: the instrument as a VST 2.4 effect over the shared adapter
// core. VSTPluginMain makes one per instance and hands out its effect
// record; effClose deletes it.
//
// Design note:
// - Order: VSTPluginMain asks the host for its product string, then the core
//   is created (format, host name when the host answered, core objects);
//   parameter count, channel counts and the initial delay come from the core
//   and the identity. effSetSampleRate writes the timing head (without
//   rateScaleStep); effMainsChanged(1) resets processing and starts the
//   core's worker; effMainsChanged(0) stops it.
// - Shell: when the host asks, while VSTPluginMain runs, for a shell entry
//   (audioMasterCurrentId), only an id of the product table is made;
//   effShellGetNextPlugin lists the table's rows in turn.
// - Parameters are the core's host indexes with normalised values.
//   setParameter may come from any thread: while the effect is resumed the
//   value waits for the next block (AM_VstParameterValues), otherwise it is
//   applied at once. A name is the long name, with the module's short name
//   in front where two long names would read the same, cut to
//   kVstParamTextLen like the display texts; labels are the units (cut to
//   the interface's 8 bytes). effString2Parameter reads the whole text, and
//   takes a cut named value back by its beginning.
// - Programs are the core's programs (numPrograms its size). effSetProgram
//   loads a program other than the current one at once; the current one
//   loads nothing (hosts set the current program again around chunks). A
//   MIDI program change of a block moves the current program too.
// - Blocks [audio]: effProcessEvents keeps the block's MIDI in a fixed
//   array; processReplacing hands the waiting parameter values, then the
//   MIDI in sample order, and the host's time info to the core (which sets
//   FTZ/DAZ around the call). 0-frame calls render nothing.
// - Chunks carry the state: a program chunk is the patch text, unwrapped; a
//   bank chunk (the host's project state) adds a zero byte and a footer line
//   with the current program, which effSetChunk restores without loading it.
//   The buffer of effGetChunk stays valid until the next effGetChunk or effClose.
// - NKS hosts get the controller pages through effVendorSpecific (AM_Vst2Nks).
// - Deferred work runs on the core's worker while resumed, so it happens with
//   no editor and offline. Host notifications (latency, parameter display)
//   are recorded and told on the main thread: at once when the work ran
//   there, else at the host's next main-thread dispatcher call.
// - Editor (AM_Vst2Plugin_Editor.cpp): effEditGetRect answers the size the
//   editor will have, effEditOpen opens it inside the host's window (0 when
//   the window could not be made; a later effEditOpen starts afresh),
//   effEditIdle is its tick (after the core's turn) and reads its X events,
//   effEditClose closes it; effClose closes an editor left open. Edits reach
//   the host as begin-edit, automate (normalised) and end-edit, balanced.
//   Values the host sets while suspended mark the editor for a refresh at
//   its next tick, since setParameter may come from any thread.

#include "AM_VST/common/AM_Vst2Abi.h"
#include "AM_VST/common/AM_VstParameterValues.h"
#include "plugin/editor/AM_EditorHostLink.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class AM_PluginAdapterCore;
class AM_PluginEditor;

namespace AM_Vst2 {

class AM_Vst2Plugin : private AM_EditorHostLink {
public:
    // MIDI events kept for one block.
    static constexpr int kMaxBlockEvents = 2048;

    // [main] The effect of `pluginId` for a host, or null (unknown id, or the
    // core could not be made).
    static AM_Vst2Plugin* create(HostCallback host, std::int32_t pluginId) noexcept;
    // [main] The plug-in behind an effect record.
    static AM_Vst2Plugin* of(AEffect* effect) noexcept;

    // [main] effClose deletes the plug-in through its dispatcher.
    ~AM_Vst2Plugin();

    AEffect* effect() noexcept { return &record; }
    // [any] The core, for the editor bridge and tests.
    AM_PluginAdapterCore* core() noexcept { return adapterCore.get(); }

private:
    struct QueuedMidi {
        std::int32_t offset;
        std::int32_t sequence;
        std::uint8_t bytes[3];
    };

    AM_Vst2Plugin(HostCallback host, std::int32_t pluginId) noexcept;

    static intptr_t dispatcherProc(AEffect* effect, std::int32_t opcode, std::int32_t index, intptr_t value,
                                   void* ptr, float opt) noexcept;
    static void processProc(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) noexcept;
    static void setParameterProc(AEffect* effect, std::int32_t index, float value) noexcept;
    static float getParameterProc(AEffect* effect, std::int32_t index) noexcept;
    static void onHostCallback(std::int32_t code, std::int32_t value, void* context) noexcept;

    intptr_t dispatch(std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr, float opt);
    // The groups of dispatch: life cycle and processing set-up, parameter
    // texts, state chunks, programs, and the facts a host asks for.
    intptr_t dispatchLifecycle(std::int32_t opcode, intptr_t value, float opt);
    intptr_t dispatchParameter(std::int32_t opcode, std::int32_t index, char* text);
    intptr_t dispatchChunk(std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr);
    intptr_t dispatchProgram(std::int32_t opcode, std::int32_t index, intptr_t value, char* text);
    intptr_t dispatchInfo(std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr);
    void process(float** inputs, float** outputs, std::int32_t frames) noexcept;
    void setParameter(std::int32_t index, float value) noexcept;
    float getParameter(std::int32_t index) const noexcept;
    void queueEvents(const VstEvents* events) noexcept;
    // [audio] The current program after the queued block's program changes.
    void followProgramChanges() noexcept;
    // [main] A named value of which `text` is the beginning: the display
    // texts are cut to 8 bytes, and a host hands them back as they were shown.
    bool findCutName(std::int32_t index, const char* text, double& plainValue) const noexcept;
    intptr_t callHost(std::int32_t opcode, std::int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) noexcept;
    bool askHostText(std::int32_t opcode, std::string& text, bool withRecord) noexcept;
    void readRenderMode() noexcept;
    void buildParameterNames();
    intptr_t answerNksRequest() noexcept;
    void tellHost() noexcept;
    // [main] The current program follows the loaded preset.
    void followLoadedPreset() noexcept;
    // Editor (AM_Vst2Plugin_Editor.cpp) [main].
    intptr_t dispatchEditor(std::int32_t opcode, void* ptr);
    void editorIdle();
    void closeEditor() noexcept;
    void beginGesture(std::uint32_t hostIndex) override;
    void performEdit(std::uint32_t hostIndex, double plainValue) override;
    void endGesture(std::uint32_t hostIndex) override;
    bool requestResize(int width, int height) override;
    // The editor loaded a preset: waiting values dropped, the host's display updated.
    void presetLoaded() override;
    bool onMainThread() const noexcept { return std::this_thread::get_id() == mainThread; }

    AEffect record{};
    HostCallback host;
    std::int32_t id;
    std::unique_ptr<AM_PluginAdapterCore> adapterCore;
    std::thread::id mainThread;
    AM_Vst::AM_VstParameterValues waiting;
    std::atomic<bool> resumed{false};
    double sampleRate = 44100.0;
    std::int32_t blockSize = 1024;
    std::int32_t shellCursor = 0;
    std::string chunk;
    std::atomic<std::int32_t> pendingNotices{0};

    std::vector<std::string> parameterNames; // what effGetParamName shows
    std::atomic<std::int32_t> currentProgram{0};
    std::int32_t midiBank = 0; // last bank select of the blocks [audio]
    std::string nksPages;       // the last NKS answer's bytes

    QueuedMidi midi[kMaxBlockEvents] = {};
    std::int32_t midiCount = 0;
    std::atomic<int> droppedMidi{0};

    std::unique_ptr<AM_PluginEditor> editor; // from effEditOpen to effEditClose
    ERect editorRect{};                       // what effEditGetRect hands out
    std::atomic<bool> editorRefreshPending{false};
};

} // namespace AM_Vst2
