#pragma once
// An X server of the test's own: Xvfb started with -displayfd (it names a
// free display once it accepts connections), DISPLAY pointed at it, stopped
// by its process id when the object goes away. A second connection, the
// test's "client", makes parent windows, reads pixels back and sends events.

#include "platform/AM_ChildProcess.h"

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace AM_Test {

class Xvfb {
public:
    /// Starts the server; `extraArguments` go after the defaults (a screen of
    /// `screenSize`, no TCP). Check started() afterwards.
    explicit Xvfb(const std::vector<std::string>& extraArguments = {}, const std::string& screenSize = "1280x1024x24");
    ~Xvfb();

    bool started() const { return client != nullptr; }
    /// Why the server is not there (Xvfb missing, did not start).
    const std::string& problem() const { return why; }
    /// Whether a missing Xvfb is a failure (CI=true) or a skip.
    static bool required();

    /// A mapped InputOutput window at (0, 0) of the root, made by the client.
    xcb_window_t makeParent(int width, int height);
    /// The windows inside the parents makeParent made: the editors' own.
    std::vector<xcb_window_t> embeddedWindows();

    /// [main] Sends `window` (another client's, which answers the window
    /// manager's _NET_WM_PING as the editor's does) a ping of a serial of its
    /// own behind everything already sent to it; 0 when the window is gone.
    std::uint32_t ping(xcb_window_t window);
    /// [main] Whether the answer to ping `serial` came back to the root (the
    /// client's queued events are read; other kinds are dropped).
    bool pingAnswered(std::uint32_t serial);
    /// [main] The server's clock now, in the milliseconds of X timestamps: the
    /// time of a property change on a window of the client's own.
    std::uint32_t serverTime();

    /// The client's connection and screen.
    xcb_connection_t* client = nullptr;
    xcb_screen_t* screen = nullptr;
    std::string display;

private:
    AM_ChildProcess server;
    std::string why;
    std::vector<xcb_window_t> parents;
    std::uint32_t lastPing = 0;
    std::set<std::uint32_t> answered;
    xcb_atom_t protocolsAtom = 0;
    xcb_atom_t pingAtom = 0;
    xcb_window_t clockWindow = 0;
    std::uint32_t clockTime = 0;
    bool clockRead = false;
    void readEvent(xcb_generic_event_t* event);
};

/// How long a wait for something that must happen lasts at most before the
/// test fails: generous, since a loaded machine is slow, not wrong.
constexpr int kWaitLimitMs = 20000;

/// The colour (0xRRGGBB) of pixel (x, y) of window id as the server has it;
/// 0xDEADBEEF when it cannot be read.
std::uint32_t pixelAt(xcb_connection_t* client, xcb_window_t id, int x, int y);

/// The children of window id, bottom first (none when it is gone).
std::vector<xcb_window_t> childrenOf(xcb_connection_t* client, xcb_window_t id);

/// Runs xdotool with `arguments` on the test's display; true when it exited 0.
bool xdotool(const std::vector<std::string>& arguments);

/// Calls `step` and waits for X traffic (up to 20 ms per round) until `done`
/// returns true or `timeoutMs` passed. True when done.
bool pumpUntil(int fd, const std::function<void()>& step, const std::function<bool()>& done, int timeoutMs = 5000);

/// pumpUntil with a failure of the test when `condition` never held: the
/// message names `what` did not come. True when it held.
bool waitUntil(int fd, const std::function<void()>& step, const std::function<bool()>& condition,
               const std::string& what, int limitMs = kWaitLimitMs);

/// [main] Turns `step` until every window of server.embeddedWindows() has
/// handled all the events the server sent it before now and what it drew
/// meanwhile has reached the server: a ping to each and its answer, twice
/// (the second answer follows, on the window's own connection, the copies
/// of the turn that handled the first). A window that goes meanwhile counts
/// as answered. This stands for "the editor caught up with the input just
/// sent": xdotool has returned, so its input is with the server already.
bool caughtUp(Xvfb& server, const std::function<void()>& step, int limitMs = kWaitLimitMs);

/// [main] Turns `step` until the server's clock is past the double-click
/// time of any left press made before now: the next press is a press of its
/// own, not the second of a double click (the window times double clicks by
/// the presses' X timestamps).
bool pastDoubleClickTime(Xvfb& server, const std::function<void()>& step);

/// [main] Whether another client holds the keyboard grab, as a menu of the
/// helper program does from when it is up: a grab of our own is tried on the
/// root window and let go at once when it was given.
bool keyboardGrabbedElsewhere(xcb_connection_t* client);

/// [any] How many windows of the helper program ("dialog") can be seen now.
std::size_t helperWindowsShown();

/// [main] Whether the helper's menu is up and holds the keyboard: its popup
/// seen beside the helper's own window, then the grab probed. (The menu
/// grabs the keyboard before it maps; a probe before then could hold the
/// grab at the moment the menu asks for it, and the menu would go without.)
bool helperMenuHoldsKeyboard(xcb_connection_t* client);

/// [any] Polls keyboardGrabbedElsewhere until it holds or `timeoutMs` passed
/// (keys for a menu are sent once it has the keyboard). True when it holds.
bool waitForKeyboardGrabElsewhere(xcb_connection_t* client, int timeoutMs = 15000);

} // namespace AM_Test

// Starts `name` (an AM_Test::Xvfb) or skips the test; under CI=true a server
// that cannot be had fails it.
#define AM_START_XVFB(name, ...)                                                                     \
    AM_Test::Xvfb name{__VA_ARGS__};                                                                 \
    if (!name.started()) {                                                                           \
        if (AM_Test::Xvfb::required())                                                               \
            FAIL() << name.problem();                                                                \
        GTEST_SKIP() << name.problem();                                                              \
    }
