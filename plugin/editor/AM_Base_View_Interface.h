#pragma once
// AM_Base_View_Interface: the editor bridge the format adapters share, over
// one instance's adapter core. The VST3 editor uses it as it is; the CLAP
// and VST2 bridges derive from it for their format's hooks.
//
// Design notes:
// - Records: copies of the engine's catalogue (copyRecordsFrom), so the
//   editor's index space is the catalogue's; host numbers are the engine's
//   mapped indexes (the automatable parameters).
// - Values: getParameterValuePointer reads the engine's current value into
//   the bridge's own float per parameter (a 1540 text as a terminated
//   snapshot, any other data block as a whole copy of its maximum bytes);
//   updateParameter writes the engine first, then tells the host (for an
//   automatable parameter) and the controls.
// - Gestures: a begin on an automatable parameter opens a gesture, the
//   values inside it go to the host as edits, and its end closes it. The
//   host hears the begin only with the gesture's first changed value, and
//   the end only of a gesture it heard begin: a press that changes nothing
//   (a right-click, a click on the value already set) tells it nothing. An
//   end without a begin is dropped; a second begin of an open gesture is
//   dropped too. A value set outside any gesture (a click on a switch, a
//   menu choice, undo) reaches the host as begin, value and end. A value
//   equal to the engine's current one is never sent. endOpenGestures closes
//   whatever the editor left open (at close).
// - Threads: [main] only; the host's audio-thread automation comes through
//   the core's editor queue (applyEngineChange from the editor host's tick).
// - Presets: the bridge is its preset lists' editor side (AM_PluginPresetSide)
//   and makes the instrument's list "Presets" over the installed presets
//   when a view manager connects, so the preset selector and the
//   information display find it by name. The lists go before that side.
// - Preset loads from the editor (the preset side's loadPreset, undo of
//   one) reach the host once, after the engine, the current preset and
//   "PFile" and before message 70: the engine's own patch-change notice on
//   the way (its "PFile" write) is not passed on by the adapters meanwhile.
// - Peers: a host may show two editors of one instance (VST3 views). The
//   bridge tells its peers (setPeers) of the values it wrote and of loads
//   that replaced them all, so the other editors follow at once.

#include "AM_View/AM_View_Interface.h"
#include "plugin/editor/AM_EditorHostLink.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class AM_PluginAdapterCore;
class AM_PluginPresetSide;

class AM_Base_View_Interface : public AM_View_Interface {
public:
    /// The other editors of the same instance, as the bridge's editor keeps them.
    class Peers {
    public:
        /// [main] The bridge wrote a value into the engine.
        virtual void peerValueChanged(int32_t catalogueIndex, float value) = 0;
        /// [main] The bridge replaced every value (a preset load, a text value).
        virtual void peerValuesReplaced() = 0;

    protected:
        ~Peers() = default;
    };

    /// [main] A bridge over core's engine; host may be null (no host to tell).
    AM_Base_View_Interface(AM_PluginAdapterCore& core, AM_EditorHostLink* host);
    ~AM_Base_View_Interface() override;

    AM_AudioMan* getAudioMan() override;
    const void* getParameterValuePointer(int32_t index) override;
    void updateParameter(int32_t index, const void* value) override;
    void parameterGesture(int32_t index, bool begin) override;
    /// Engine value names where the parameter has them, else the base's text.
    void formatParameterValue(int32_t index, const void* value, char* out, size_t capacity) override;
    /// The product's plain name of a stored source name ("Envelope 2" for "ADSR2").
    std::string plainValueName(const char* text) override;
    void resizeEditor(int32_t width, int32_t height) override;
    void nativePresetChanged(const char* presetName) override;
    bool setStateInfo(const void* data, size_t size, const char* moduleName) override;
    std::vector<uint8_t> getPresetChunk() override;
    /// [main] Makes the list "Presets" after the base connection.
    void connect(AM_ViewManBase* viewMan) override;
    AM_PresetListEditor* presetListEditor() override;
    /// [main] The instance's core takes a sound-set job whose editor closes.
    std::unique_ptr<AM_FileArchive::MainThreadSide>
    adoptArchiveJob(std::unique_ptr<AM_FileArchive::MainThreadSide> job) override;

    /// [main] The preset lists' timers (the editor host's tick).
    void tickPresetLists();
    /// [main] A preset list is about to read a preset into the engine.
    void presetLoadStarts();
    /// [main] The preset is in the engine (loaded true) or was refused: what
    /// the host's queue still holds is older and every control follows; the
    /// host hears of it at finishPresetLoad.
    void presetLoaded(bool loaded);
    /// [main] The end of a preset load (the preset side's loadPreset, a
    /// message 70, else the next tick): a loaded preset is announced to the
    /// host, once.
    void finishPresetLoad();
    /// [main] Between presetLoadStarts and finishPresetLoad: the engine's own
    /// patch-change notice of such a load is the bridge's to announce, so the
    /// adapters do not pass it on.
    bool presetLoadUnderway() const { return loadUnderway; }

    /// [main] The host loaded a state or program (or set values): the
    /// instrument's list takes the engine's preset ("PFile", "PFold") as its
    /// current one when it names another, and the information display shows
    /// that name (message 63).
    void followEnginePreset();

    /// [main] A value the engine took from the host (automation, a program):
    /// the controls follow, except for a parameter the user is dragging;
    /// the host is not told again.
    void applyEngineChange(int32_t catalogueIndex, float value);
    /// [main] Ends every gesture still open, host first.
    void endOpenGestures();
    /// [main] Who hears of the bridge's own changes; null: nobody.
    void setPeers(Peers* editorPeers) { peers = editorPeers; }
    /// [main] Who takes the editor's new size when its scale changed (the
    /// plug-in editor: host, then its own window); empty: the host is asked.
    void setResizer(std::function<void(int32_t width, int32_t height)> handler) { resizer = std::move(handler); }
    /// [main] Host numbers with an open gesture (tests).
    const std::set<uint32_t>& openGestures() const { return gestures; }

protected:
    /// [main] The engine's block of a data parameter (not a text or a menu holder).
    void* liveDataBlock(int32_t index) override;

    /// [main] The host number of a catalogue index, -1 when not automatable.
    int32_t hostIndexOf(int32_t catalogueIndex);

    AM_PluginAdapterCore& core;
    AM_EditorHostLink* host = nullptr;

private:
    std::unique_ptr<AM_PluginPresetSide> presetSide;
    std::vector<float> values;
    std::set<uint32_t> gestures;
    std::set<uint32_t> begun; // the gestures the host heard begin
    bool loadUnderway = false;
    bool announcePending = false;
    Peers* peers = nullptr;
    std::function<void(int32_t, int32_t)> resizer;
};
