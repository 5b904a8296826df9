#pragma once
// AM_Vst3EditorView: the VST3 editor, an IPlugView for "X11EmbedWindowID"
// over the shared plug-in editor. The host's IPlugFrame gives the Linux run
// loop (IRunLoop): the X connection's descriptor is registered as an event
// handler and the tick as a timer, both for the time the view is attached.
//
// Design notes:
// - Life: createView makes it with one reference, which the host owns; it
//   holds a reference to the component, so the component outlives it.
//   attached opens the editor inside the host's window (kResultFalse, with
//   nothing left open, when the window could not be made: a later attached
//   starts afresh); removed closes it (handlers first, then view manager,
//   window, bridge). The last release closes it too.
// - Edits: the host hears beginEdit, performEdit (normalised) and endEdit
//   through the component handler, in balanced gestures (the bridge's). A
//   preset the editor loads drops the values still waiting for the next
//   block (they are older) and is one restartComponent(kParamValuesChanged).
// - Size: getSize answers the size the editor will have before attached;
//   onSize takes that size or one of the size menu's (the window follows);
//   a change of the editor's own size goes to IPlugFrame::resizeView, and
//   the window takes it when the host agrees, whether or not onSize comes.
//   The host's content scale (IPlugViewContentScaleSupport) picks the size
//   menu's nearest entry while the user has chosen none.
// - Two views of one instance (hosts that show an editor twice): each view
//   has its own editor; the editors share the core's automation queue and
//   pass their own edits and loads to each other (AM_PluginEditor), so both
//   follow, and closing one leaves the other following the host. One timer
//   serves the instance: the first open view registers it and its tick gives
//   the core its turn once and idles every open view; a view that closes
//   with it hands it to another open view.
// - Threads: [main] only.

#include "AM_VST3/AM_Vst3View.h"
#include "plugin/editor/AM_EditorHostLink.h"

#include <atomic>
#include <memory>

class AM_PluginEditor;

namespace AM_Vst3 {

class AM_Vst3Plugin;

class AM_Vst3EditorView final : public IPlugView, public IPlugViewContentScaleSupport, private AM_EditorHostLink {
public:
    /// Tick of the run loop's timer, in milliseconds.
    static constexpr TimerInterval kTimerPeriodMs = 30;

    /// [main] A view of plugin's editor (which it keeps referenced).
    explicit AM_Vst3EditorView(AM_Vst3Plugin& plugin);

    tresult queryInterface(const TUID iid, void** obj) noexcept override;
    uint32 addRef() noexcept override;
    uint32 release() noexcept override;

    tresult isPlatformTypeSupported(FIDString type) noexcept override;
    tresult attached(void* parent, FIDString type) noexcept override;
    tresult removed() noexcept override;
    tresult onWheel(float distance) noexcept override;
    tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) noexcept override;
    tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) noexcept override;
    tresult getSize(ViewRect* size) noexcept override;
    tresult onSize(ViewRect* newSize) noexcept override;
    tresult onFocus(TBool state) noexcept override;
    tresult setFrame(IPlugFrame* frame) noexcept override;
    tresult canResize() noexcept override;
    tresult checkSizeConstraint(ViewRect* rect) noexcept override;
    /// [main] The host's content scale: kept for the next attach, and taken
    /// at once by an open editor (kResultFalse for no positive number).
    tresult setContentScaleFactor(ScaleFactor factor) noexcept override;

    /// [main] The component's core is about to go (terminate): the editor
    /// closes and is dropped; a later attached is refused.
    void coreGoes() noexcept;
    /// [main] The editor, for the component's refresh and tests.
    AM_PluginEditor* editor() noexcept { return pluginEditor.get(); }

private:
    // [main] A view that is removed or goes passes the component's link to
    // another view with an open editor, if the host shows one.
    void handOver() noexcept;
    ~AM_Vst3EditorView();

    // The run loop's callbacks, tear-offs sharing the view's count.
    class Events final : public IEventHandler {
    public:
        explicit Events(AM_Vst3EditorView& owner) noexcept : view(owner) {}
        tresult queryInterface(const TUID iid, void** obj) noexcept override;
        uint32 addRef() noexcept override { return view.addRef(); }
        uint32 release() noexcept override { return view.release(); }
        void onFDIsSet(FileDescriptor fd) noexcept override;

    private:
        AM_Vst3EditorView& view;
    };
    class Timer final : public ITimerHandler {
    public:
        explicit Timer(AM_Vst3EditorView& owner) noexcept : view(owner) {}
        tresult queryInterface(const TUID iid, void** obj) noexcept override;
        uint32 addRef() noexcept override { return view.addRef(); }
        uint32 release() noexcept override { return view.release(); }
        void onTimer() noexcept override;

    private:
        AM_Vst3EditorView& view;
    };

    void closeEditor() noexcept;
    // [main] Registers this view's timer as the instance's one timer, unless
    // another view holds it or the view has no run loop.
    void takeTimer() noexcept;
    // [main] Unregisters this view's timer; the instance's timer goes to
    // another open view.
    void releaseTimer() noexcept;
    void beginGesture(std::uint32_t hostIndex) override;
    void performEdit(std::uint32_t hostIndex, double plainValue) override;
    void endGesture(std::uint32_t hostIndex) override;
    bool requestResize(int width, int height) override;
    void presetLoaded() override;
    void editorConnectionLost() override;

    std::atomic<uint32> refCount{1};
    AM_Vst3Plugin& plugin;
    std::unique_ptr<AM_PluginEditor> pluginEditor;
    IPlugFrame* frame = nullptr;
    IRunLoop* runLoop = nullptr;
    Events events{*this};
    Timer timer{*this};
    bool eventsRegistered = false;
    bool timerRegistered = false;
    int registeredFd = -1;
    // The host's content scale, 0 while it gave none.
    float contentScale = 0.0f;
};

} // namespace AM_Vst3
