#pragma once
// AM_PluginEditor: one instance's editor as the three format adapters open
// it: the bridge, the Linux editor (window and view manager) and the tie to
// the adapter core's queue of host automation.
//
// Design notes:
// - Size: the skin is 1200 x 600 logical pixels; the window is made at that
//   times the chosen scale ("PCore" "GScale" when it names a size), so a
//   host that reads the size before it embeds sees the size the editor
//   keeps. openGUI then answers the skin's own size; where it differs the
//   editor is resized and the host asked to follow.
// - Size changes: a new scale (the size menu, the host's content scale)
//   asks the host first; when it agrees, the editor's own window and
//   surface take the size at once, whether or not the host then calls
//   setSize. A host that refuses keeps the old size: the editor goes back to
//   the old scale and "GScale" value (so the size menu checks the old
//   entry) and logs the refusal. A size the host sets (setSize) is taken
//   when it is the editor's own or one of the size menu's.
// - Host scale: setHostScale picks the size menu's nearest entry while the
//   user has chosen none ("GScale" 0), now when open, else at open.
// - Resources: the folder table gets the GUI resource folder (3), the
//   Fonts folder of the data folder (5) and the main script (6); the view
//   manager registers the rest. Neither needs to exist: a missing script shows the installation
//   pane, and so does a missing helper program (one logged line each).
// - States: closed -> open (setEditorAttached(true), window, view manager,
//   openGUI) -> ticks -> close (gestures ended, the core detached, view
//   manager, window, then the bridge) -> closed. A failed open leaves the
//   closed state, so a later open starts afresh.
// - Threads: [main] only. Values that the host set on the audio thread are
//   replayed from the core's queue at each tick, before the redraw.
// - Several editors of one instance (a VST3 host may show two views): the
//   core's queue is attached while any of them is open and detached when
//   the last one closes; whichever ticks first replays it into all of them,
//   and an editor's own edits and loads reach the others through its
//   bridge's peers. Only open editors count: one made just to answer a size
//   leaves the queue alone.

#include "graphics/linux/ViewMan/AM_LinuxEditor.h"
#include "plugin/editor/AM_Base_View_Interface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AM_PluginAdapterCore;

class AM_PluginEditor final : private AM_Base_View_Interface::Peers {
public:
    /// The skin's size in logical pixels.
    static constexpr int kSkinWidth = 1200;
    static constexpr int kSkinHeight = 600;

    /// [main] An editor (closed) of the instance that core drives.
    AM_PluginEditor(AM_PluginAdapterCore& core, AM_EditorHostLink* host);
    /// [main] close().
    ~AM_PluginEditor();
    AM_PluginEditor(const AM_PluginEditor&) = delete;
    AM_PluginEditor& operator=(const AM_PluginEditor&) = delete;

    /// [main] The size the editor will have (open or not), in device pixels.
    void getSize(int& width, int& height) const;
    /// [main] The host sets the editor's size (CLAP set_size, VST3 onSize):
    /// true when it is the size the editor has or a size of its size menu,
    /// which the window and picture then take; false leaves the size as it is.
    bool setSize(int width, int height);
    /// [main] The host's content scale (CLAP set_scale, VST3 content scale
    /// factor): while the user has chosen no size, the editor takes the size
    /// menu's entry nearest to it. False for a scale that is no positive number.
    bool setHostScale(double scale);
    /// [any] The size menu's factor nearest to scale (1 for no positive number).
    static float nearestSizeFactor(double scale);
    /// [main] Opens inside the host's X11 window parentWindow; false (logged)
    /// when the window could not be made or the editor is open already.
    /// bridge: the format's bridge over the same core (null: the shared one).
    bool open(std::uint32_t parentWindow, std::unique_ptr<AM_Base_View_Interface> bridge = {});
    /// [main] Ends open gestures, detaches, destroys view manager, window, bridge. Safe twice.
    void close();
    bool isOpen() const { return linuxEditor.isOpen(); }
    /// [main] Shows or hides the open window; a hidden editor's tick does no
    /// drawing or polling, and showing it again refreshes and redraws it all.
    void setVisible(bool visible);

    /// [main] The X connection's events (the host's descriptor callback).
    /// A dead connection is logged once, the host link told
    /// (editorConnectionLost) and the editor closed.
    void processEvents();
    /// [main] The tick: queued host automation to the controls, then the
    /// editor's idle (timers, redraw); a dead connection as in processEvents.
    /// The adapter runs the core's own onTimer before it.
    void idle();
    /// [main] A preset or state was loaded outside the editor: every control
    /// and the display follow.
    void refreshAll();
    /// [main] The X connection's descriptor, -1 when closed.
    int getConnectionFd() const { return linuxEditor.getConnectionFd(); }

    AM_Base_View_Interface* getBridge() const { return bridge.get(); }
    /// [main] A preset load from the editor is under way (the adapters keep
    /// the engine's patch-change notice of it from the host: the bridge tells it).
    bool presetLoadUnderway() const { return bridge && bridge->presetLoadUnderway(); }
    AM_LinuxEditor& getLinuxEditor() { return linuxEditor; }

    /// [any, not audio] The GUI resource folder (scripts and skin) of the installation.
    static std::string resourceFolder();
    /// [any, not audio] The editor's font folder (the install links the fonts there).
    static std::string fontsFolder();

private:
    float chosenScale() const;
    // The "GScale" value the engine holds (0 when it has none: no choice).
    float scaleSetting() const;
    // [main] The view manager's scale changed to a picture of width x height:
    // the host is asked unless the editor follows the host, then the window
    // takes it; a refusal brings the old scale back.
    void takeNewSize(int width, int height);
    // [main] The window and surface at width x height (nothing when they are).
    void resizeWindow(int width, int height);
    // [main] The scale the view manager shows, as the editor's accepted one.
    void rememberShownScale();
    // False (after closing as processEvents says) when the X connection died.
    bool connectionAlive();
    static void replayChange(std::int32_t catalogueIndex, float value, void* context);
    // [main] The other open editors of the same core.
    std::vector<AM_PluginEditor*> peerEditors() const;
    void peerValueChanged(int32_t catalogueIndex, float value) override;
    void peerValuesReplaced() override;

    AM_PluginAdapterCore& core;
    AM_EditorHostLink* host = nullptr;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    AM_LinuxEditor linuxEditor;
    // The host's content scale, 0 while it gave none.
    double hostScale = 0.0;
    // The scale and "GScale" value of the last size the host agreed to.
    float shownScale = 1.0f;
    float shownScaleSetting = 0.0f;
    // Set while the editor changes its own scale without asking the host
    // (opening, following the host's size, going back after a refusal).
    bool followingHost = false;
    // Set while the host answers a request for a new size: until it agrees,
    // the editor's size is the one its window shows (a host may ask for the
    // size inside its answer and take an unchanged one as done).
    bool askingHost = false;
    // Set while the host keeps the window hidden (setVisible): idle then
    // neither draws nor ticks the controls and lists.
    bool hidden = false;
};
