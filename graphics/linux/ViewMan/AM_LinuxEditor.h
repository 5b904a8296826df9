#pragma once
// AM_LinuxEditor: what a plug-in format's editor does on Linux, in one
// place for the three adapters. It owns the editor's X11 window and its
// view manager and keeps their order: the window is made first (inside the
// host's window) and destroyed last, after the view manager.
//
// Design notes:
// - open: the window at the format's initial size (480 x 480 for CLAP and
//   VST2, 500 x 500 for VST3) under the host's parent (kRootParent: the
//   screen's root); without connection, window or surface "Could not create
//   the plugin window" is logged and nothing stays open. Then the view
//   manager over it, the caller's preparation (product, folders), openGUI,
//   the window resized to the size the skin asked for, and the current
//   preset announced to the display chain.
// - resize: the drawing context lets the old surface go, the window takes
//   the new size, the context attaches to the new surface, and the whole
//   editor is invalidated, told (message 75) and redrawn.
// - close: closeGUI, the view manager destroyed, then the window. Safe twice.
// - Threads: the host's GUI thread only.

#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"

#include <cstdint>
#include <functional>
#include <memory>

class AM_View_Interface;
class AM_X11Window;

class AM_LinuxEditor {
public:
    /// Initial window sides of the formats.
    static constexpr int kInitialSideClap = 480;
    static constexpr int kInitialSideVst2 = 480;
    static constexpr int kInitialSideVst3 = 500;

    AM_LinuxEditor();
    /// [main] close().
    ~AM_LinuxEditor();
    AM_LinuxEditor(const AM_LinuxEditor&) = delete;
    AM_LinuxEditor& operator=(const AM_LinuxEditor&) = delete;

    /// [main] Opens the editor inside parentWindow (see the design notes);
    /// prepare runs on the new view manager before openGUI. False when the
    /// window could not be made (logged) or the editor is open already.
    bool open(AM_View_Interface* bridge, void* owner, std::uint32_t parentWindow, int initialSide,
              const std::function<void(AM_Cairo_ViewMan&)>& prepare = {});
    /// [main] open with a window of width x height device pixels from the
    /// start, so that a host that read the editor's size before embedding
    /// sees no resize.
    bool open(AM_View_Interface* bridge, void* owner, std::uint32_t parentWindow, int width, int height,
              const std::function<void(AM_Cairo_ViewMan&)>& prepare);
    /// [main] The window and its image at width x height device pixels.
    void resize(int width, int height);
    /// [main] The size the window was last given (made or resized); 0 x 0 when closed.
    int windowWidth() const { return window ? shownWidth : 0; }
    int windowHeight() const { return window ? shownHeight : 0; }
    /// [main] closeGUI, the view manager, then the window.
    void close();
    bool isOpen() const { return viewMan != nullptr; }
    /// [main] Maps (shows) or unmaps (hides) the window; nothing when closed.
    void setVisible(bool visible);

    /// [main] The pump's entries (AM_X11Pump) on this editor; nothing when closed.
    void processEvents();
    void idle();
    /// [main] The X connection's descriptor for the host's event loop; -1 when closed.
    int getConnectionFd() const;
    /// [main] xcb's error code of the X connection (the server went away, a
    /// read or write failed); 0 while it works or when closed.
    int connectionError() const;

    AM_Cairo_ViewMan* getViewMan() const { return viewMan.get(); }
    AM_X11Window* getWindow() const { return window.get(); }

private:
    std::unique_ptr<AM_X11Window> window;
    std::unique_ptr<AM_Cairo_ViewMan> viewMan;
    int shownWidth = 0;
    int shownHeight = 0;
};
