#include "AM_XvfbSupport.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace AM_Test {

bool Xvfb::required()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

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
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd polled{server.stdoutFd, POLLIN, 0};
        if (::poll(&polled, 1, 100) <= 0)
            continue;
        char chunk[64];
        const ssize_t got = ::read(server.stdoutFd, chunk, sizeof(chunk));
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
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        why = "cannot connect to Xvfb at " + display;
        return;
    }
    client = connection;
    screen = xcb_setup_roots_iterator(xcb_get_setup(client)).data;
}

Xvfb::~Xvfb()
{
    if (client)
        xcb_disconnect(client);
    if (server.pid > 0) {
        ::kill(server.pid, SIGTERM);
        server.wait(0);
    }
    ::unsetenv("DISPLAY");
}

xcb_window_t Xvfb::makeParent(int width, int height)
{
    const xcb_window_t id = xcb_generate_id(client);
    const std::uint32_t values[2] = {screen->white_pixel, 1};
    xcb_create_window(client, XCB_COPY_FROM_PARENT, id, screen->root, 0, 0, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(client, id);
    free(xcb_get_input_focus_reply(client, xcb_get_input_focus(client), nullptr)); // a round trip: mapped now
    return id;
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
    return pixel & 0xFFFFFFu;
}

bool xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string output;
    return captureCommandOutput(argv, output);
}

bool pumpUntil(int fd, const std::function<void()>& step, const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        step();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pollfd polled{fd, POLLIN, 0};
        ::poll(&polled, 1, 20);
    }
}

bool keyboardGrabbedElsewhere(xcb_connection_t* client)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(client)).data;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        client,
        xcb_grab_keyboard(client, 0, screen->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool elsewhere = reply != nullptr && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(client, XCB_CURRENT_TIME);
        xcb_flush(client);
    }
    std::free(reply);
    return elsewhere;
}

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
