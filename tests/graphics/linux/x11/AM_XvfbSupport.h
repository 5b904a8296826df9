#pragma once
// An X server of the test's own: Xvfb started with -displayfd (it names a
// free display once it accepts connections), DISPLAY pointed at it, stopped
// by its process id when the object goes away. A second connection, the
// test's "client", makes parent windows, reads pixels back and sends events.

#include "platform/AM_ChildProcess.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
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
    /// The client's connection and screen.
    xcb_connection_t* client = nullptr;
    xcb_screen_t* screen = nullptr;
    std::string display;

private:
    AM_ChildProcess server;
    std::string why;
};

/// The colour (0xRRGGBB) of pixel (x, y) of window id as the server has it;
/// 0xDEADBEEF when it cannot be read.
std::uint32_t pixelAt(xcb_connection_t* client, xcb_window_t id, int x, int y);

/// Runs xdotool with `arguments` on the test's display; true when it exited 0.
bool xdotool(const std::vector<std::string>& arguments);

/// Calls `step` and waits for X traffic (up to 20 ms per round) until `done`
/// returns true or `timeoutMs` passed. True when done.
bool pumpUntil(int fd, const std::function<void()>& step, const std::function<bool()>& done, int timeoutMs = 5000);

/// [main] Whether another client holds the keyboard grab, as a menu of the
/// helper program does from when it is up: a grab of our own is tried on the
/// root window and let go at once when it was given.
bool keyboardGrabbedElsewhere(xcb_connection_t* client);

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
