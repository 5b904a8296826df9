/*
 * Runs a private Xvfb process for a test and holds one xcb connection to it, which the helpers use
 * to make windows, send pings, and read pixels and the server's clock. Ping answers and clock
 * readings arrive on the same event queue, so both go through readEvent, which files each kind
 * away; whichever caller drains the queue, the other loses nothing. The waits that take a step
 * build on pumpUntil, which runs that step between checks so that the window under test can handle
 * its events on the calling thread.
 */
#include "AM_XvfbSupport.h"

#include "graphics/linux/AM_X11Events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace AM_Test {

// Only the exact text "true" counts, so CI=1 gives false. The null test comes first because a
// std::string must not be built from a null pointer.
bool Xvfb::required()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// Each early return sets the reason and leaves client null, which is what started() reports. It
// returns rather than throws, so the destructor still runs and stops a child that had already
// started.
Xvfb::Xvfb(const std::vector<std::string>& extraArguments, const std::string& screenSize)
{
    server.program = AM_ChildProcess::findProgram("Xvfb");
    if (server.program.empty()) {
        why = "Xvfb is not installed";
        return;
    }
    // -displayfd 1: the display number arrives on the standard output pipe.
    server.arguments = {"Xvfb", "-displayfd", "1", "-screen", "0", screenSize, "-nolisten", "tcp", "-noreset"};
    server.arguments.insert(server.arguments.end(), extraArguments.begin(), extraArguments.end());
    if (!server.start()) {
        why = "Xvfb did not start";
        return;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The number can arrive in pieces, so only a newline ends it: "1" followed by "2\n" is display
    // 12, and stopping at the first read would have given display 1.
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd polled{server.stdoutFd, POLLIN, 0};
        if (::poll(&polled, 1, 100) <= 0)
            continue;
        char chunk[64];
        const ssize_t got = ::read(server.stdoutFd, chunk, sizeof(chunk));
        // Zero is the end of the pipe: no number can follow, so the loop ends early and the
        // newline check below reports it.
        if (got <= 0)
            break;
        number.append(chunk, static_cast<std::size_t>(got));
    }
    if (number.find('\n') == std::string::npos) {
        why = "Xvfb named no display";
        return;
    }
    display = ":" + number.substr(0, number.find('\n'));
    ::setenv("DISPLAY", display.c_str(), 1);
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns an object even when it fails, and that object still has to be released.
    // client is set only past this check.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        why = "cannot connect to Xvfb at " + display;
        return;
    }
    client = connection;
    // The screen data belongs to the connection, so this pointer is good only until the destructor
    // disconnects.
    screen = xcb_setup_roots_iterator(xcb_get_setup(client)).data;
}

Xvfb::~Xvfb()
{
    if (client)
        xcb_disconnect(client);
    // The guard matters because kill reads pid 0 as the caller's own process group and -1 as every
    // process it may signal.
    if (server.pid > 0) {
        ::kill(server.pid, SIGTERM);
        // Xvfb now and then misses a SIGTERM that comes between two of its
        // wake-ups and sleeps on for good: one still there after 10 s is
        // killed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.pid > 0 && !server.wait(WNOHANG) && std::chrono::steady_clock::now() < end)
            ::usleep(10000);
        if (server.pid > 0) {
            ::kill(server.pid, SIGKILL);
            // This wait may block, since SIGKILL cannot be ignored; it reaps the child so that no
            // zombie stays behind.
            server.wait(0);
        }
    }
    ::unsetenv("DISPLAY");
}

// Uses client and screen unchecked, so call it only once started() is true. The new window is
// recorded in parents, the list embeddedWindows searches.
xcb_window_t Xvfb::makeParent(int width, int height)
{
    const xcb_window_t id = xcb_generate_id(client);
    // The server reads values in the order of the mask bits, so the background pixel comes before
    // override-redirect. Override-redirect keeps a window manager from reparenting or placing the
    // window.
    const std::uint32_t values[2] = {screen->white_pixel, 1};
    xcb_create_window(client, XCB_COPY_FROM_PARENT, id, screen->root, 0, 0, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(client, id);
    free(xcb_get_input_focus_reply(client, xcb_get_input_focus(client), nullptr)); // a round trip: mapped now
    parents.push_back(id);
    return id;
}

std::vector<xcb_window_t> childrenOf(xcb_connection_t* client, xcb_window_t id)
{
    std::vector<xcb_window_t> children;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(client, xcb_query_tree(client, id), nullptr)) {
        const xcb_window_t* list = xcb_query_tree_children(tree);
        children.assign(list, list + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    return children;
}

namespace {

// The 0 passed as only_if_exists makes the server create an unknown atom, so a result of 0 means
// the request itself failed.
xcb_atom_t atomNamed(xcb_connection_t* client, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        client, xcb_intern_atom(client, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

} // namespace

// Asks the server anew at each call, so closed windows drop out. Only direct children are listed,
// not windows nested deeper.
std::vector<xcb_window_t> Xvfb::embeddedWindows()
{
    std::vector<xcb_window_t> windows;
    for (xcb_window_t parent : parents) {
        const std::vector<xcb_window_t> children = childrenOf(client, parent);
        windows.insert(windows.end(), children.begin(), children.end());
    }
    return windows;
}

// Serials start at 1, which leaves 0 free to mean failure. The checked send waits for the server's
// verdict, so a vanished window shows up as an error here; its serial is used up all the same.
std::uint32_t Xvfb::ping(xcb_window_t window)
{
    // Done once, before the first ping leaves: without this event selection on the root, the
    // answer would not be delivered to the client.
    if (!pingAtom) {
        protocolsAtom = atomNamed(client, "WM_PROTOCOLS");
        pingAtom = atomNamed(client, "_NET_WM_PING");
        // The answers go to the root; redirection stays with no one, so the
        // helper program's windows map as usual.
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(client, screen->root, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocolsAtom;
    message.data.data32[0] = pingAtom;
    // This slot is the ping's timestamp, which the answering client returns unchanged, so a serial
    // placed here identifies the answer.
    message.data.data32[1] = ++lastPing;
    message.data.data32[2] = window;
    // An empty mask sends it to the window's own client.
    xcb_generic_error_t* error = xcb_request_check(
        client, xcb_send_event_checked(client, 0, window, 0, reinterpret_cast<const char*>(&message)));
    const bool sent = error == nullptr;
    std::free(error);
    return sent ? lastPing : 0;
}

// Takes ownership of the event and frees it, whatever its kind.
void Xvfb::readEvent(xcb_generic_event_t* event)
{
    // The top bit marks events made with SendEvent, as ping answers are: 161 (33 + 128) becomes
    // 33, the client message type.
    const int type = event->response_type & 0x7F;
    if (type == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message->window == screen->root && message->type == protocolsAtom && message->data.data32[0] == pingAtom)
            answered.insert(message->data.data32[1]);
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window == clockWindow) {
            clockTime = notify->time;
            clockRead = true;
        }
    }
    std::free(event);
}

// Empties the queue without blocking. Answers to other serials stay in the set, so serials can be
// asked about in any order and more than once.
bool Xvfb::pingAnswered(std::uint32_t serial)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(client))
        readEvent(event);
    return answered.count(serial) != 0;
}

std::uint32_t Xvfb::serverTime()
{
    if (!clockWindow) {
        clockWindow = xcb_generate_id(client);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(client, XCB_COPY_FROM_PARENT, clockWindow, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    }
    // Cleared before the request, so that the loop below cannot return the time of an earlier
    // call.
    clockRead = false;
    const std::uint8_t nothing = 0;
    // Appending zero bytes leaves the property's value as it was, yet the server still reports a
    // change, stamped with its current time.
    xcb_change_property(client, XCB_PROP_MODE_APPEND, clockWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, &nothing);
    xcb_flush(client);
    while (!clockRead) {
        xcb_generic_event_t* event = xcb_wait_for_event(client);
        if (!event)
            return 0; // the connection broke
        readEvent(event);
    }
    return clockTime;
}

std::uint32_t pixelAt(xcb_connection_t* client, xcb_window_t id, int x, int y)
{
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(client,
                            xcb_get_image(client, XCB_IMAGE_FORMAT_Z_PIXMAP, id, static_cast<std::int16_t>(x),
                                          static_cast<std::int16_t>(y), 1, 1, ~0u),
                            nullptr);
    if (!reply) {
        return 0xDEADBEEF;
    }
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(reply), sizeof pixel);
    std::free(reply);
    // Drops the unused top byte: 0xFF336699 becomes 0x336699. A real colour is therefore at most
    // 0xFFFFFF and cannot equal the failure value.
    return pixel & 0xFFFFFFu;
}

bool xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string output;
    return captureCommandOutput(argv, output);
}

// The step and the check run before the deadline is looked at, so even a timeout of 0 gives one
// full try.
bool pumpUntil(int fd, const std::function<void()>& step, const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        step();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // The wait is capped because progress need not show on this descriptor: the step may serve
        // another connection, and events xcb has already queued do not make it readable.
        pollfd polled{fd, POLLIN, 0};
        ::poll(&polled, 1, 20);
    }
}

// The failure is recorded without leaving the test function, so the caller has to act on false.
bool waitUntil(int fd, const std::function<void()>& step, const std::function<bool()>& condition,
               const std::string& what, int limitMs)
{
    if (pumpUntil(fd, step, condition, limitMs))
        return true;
    ADD_FAILURE() << "waited " << limitMs / 1000.0 << " s for " << what << ": it did not come";
    return false;
}

// The step must turn the event handling of the embedded windows, or their answers never come. With
// no embedded windows it returns true without waiting.
bool caughtUp(Xvfb& server, const std::function<void()>& step, int limitMs)
{
    for (int round = 0; round < 2; ++round) {
        std::vector<std::pair<xcb_window_t, std::uint32_t>> sent;
        for (xcb_window_t window : server.embeddedWindows()) {
            if (const std::uint32_t serial = server.ping(window))
                sent.emplace_back(window, serial);
        }
        const auto allAnswered = [&] {
            std::vector<xcb_window_t> present;
            bool listed = false;
            // The window list costs round trips, so it is fetched at most once per check, and only
            // when an answer is missing. A window still listed keeps the wait going; one that is
            // gone is passed over.
            for (const auto& [window, serial] : sent) {
                if (server.pingAnswered(serial))
                    continue;
                if (!listed) {
                    present = server.embeddedWindows();
                    listed = true;
                }
                if (std::find(present.begin(), present.end(), window) != present.end())
                    return false;
            }
            return true;
        };
        if (!waitUntil(xcb_get_file_descriptor(server.client), step, allAnswered,
                       round == 0 ? "the editor's answer to a ping sent after the input"
                                  : "the editor's answer to a ping sent after it handled the input",
                       limitMs))
            return false;
    }
    return true;
}

bool pastDoubleClickTime(Xvfb& server, const std::function<void()>& step)
{
    const std::uint32_t now = server.serverTime();
    // Unsigned subtraction stays right when the server's 32-bit clock wraps: from 0xFFFFFF00 to
    // 0x00000100 is 512 ms.
    return waitUntil(
        xcb_get_file_descriptor(server.client), step,
        [&] { return server.serverTime() - now > AM_X11Input::kDoubleClickMs; },
        "the server's clock past the double-click time");
}

bool keyboardGrabbedElsewhere(xcb_connection_t* client)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(client)).data;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        client,
        xcb_grab_keyboard(client, 0, screen->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    // The server refuses with this status only when a different client has the grab. Other
    // refusals and a missing reply count as not grabbed.
    const bool elsewhere = reply != nullptr && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(client, XCB_CURRENT_TIME);
        // An ungrab has no reply to wait for, so without the flush it could sit in the output
        // buffer while the keyboard stayed grabbed.
        xcb_flush(client);
    }
    std::free(reply);
    return elsewhere;
}

std::size_t helperWindowsShown()
{
    std::string output;
    captureCommandOutput({"xdotool", "search", "--onlyvisible", "--classname", "dialog"}, output);
    // xdotool prints one window id per line, so newlines count windows, and empty output gives 0.
    return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n'));
}

bool helperMenuHoldsKeyboard(xcb_connection_t* client)
{
    return helperWindowsShown() >= 2 && keyboardGrabbedElsewhere(client);
}

// Probes about every 10 ms and at least once. No step runs meanwhile, so the grab has to come from
// a client that does not depend on this thread.
bool waitForKeyboardGrabElsewhere(xcb_connection_t* client, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!keyboardGrabbedElsewhere(client)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ::usleep(10000);
    }
    return true;
}

} // namespace AM_Test
