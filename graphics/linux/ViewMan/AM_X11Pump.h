#pragma once
// The event pump and idle tick of the Linux editor: the two entry points the
// plug-in editors call on the host's GUI thread. processEvents drains the X
// connection into the view manager's input entries (AM_X11Events.h says
// which events are delivered and how) and does a repaint pass; idle also
// answers finished helpers and, while the window can be seen, runs the view
// manager's idle work and copies what it drew.
//
// Design notes:
// - Both hold the process's GUI mutex (recursive: idle calling
//   processEvents, and a menu started inside the pump, take it again).
// - Buttons: a left press goes to mouseDown (its answer decides whether
//   motion follows), a second one within 200 ms of X time to
//   mouseDoubleClick, a right press to mouseDown with flag 2, the wheel to
//   mouseWheel (+1 up, -1 down). A release of button 1 or 3 goes to mouseUp;
//   any release then shows a pending menu. Motion before the first accepted
//   left press goes to mouseHover, so hover feedback works without a click.
// - Expose queues its rectangle and copies it at once, even while the idle
//   tick is stopped by a fully obscured window.
// - The loop never blocks on the X socket.

#include "graphics/linux/AM_X11Events.h"

class AM_Cairo_ViewMan;

/// The window's events into a Linux view manager's input entries.
class AM_X11ViewManInput : public AM_X11EventReceiver {
public:
    explicit AM_X11ViewManInput(AM_Cairo_ViewMan& viewMan)
        : vm(viewMan)
    {
    }
    bool mousePress(float x, float y, int flags) override;
    void mouseDoubleClick(float x, float y, int flags) override;
    void mouseMotion(float x, float y) override;
    void mouseHover(float x, float y) override;
    void mouseRelease(float x, float y, int button) override;
    void mouseWheel(float x, float y, int flags, float step) override;
    void keyPress(int key, int flags) override;
    void expose(int x, int y, int w, int h) override;
    void visibilityChanged(bool visible) override;

private:
    AM_Cairo_ViewMan& vm;
};

namespace AM_X11Pump {

/// [main] Handles every event queued or readable now, then one repaint pass.
void processEvents(AM_Cairo_ViewMan& viewMan);

/// [main] processEvents, the answers of helpers that ended, and, while the
/// window can be seen, the view manager's idle work with its repaint pass.
void idle(AM_Cairo_ViewMan& viewMan);

} // namespace AM_X11Pump
