// The window's event reading under an X server of the test's own, driven by
// xdotool (real input through XTEST) and by a second client that sends
// events, into a receiver that records what it is given.
#include "AM_XvfbSupport.h"

#include "graphics/linux/AM_X11Window.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Recorded {
    std::string kind;
    float x = 0, y = 0;
    int value = 0; // flags, key, button or visibility
    float step = 0;
};

class Recorder : public AM_X11EventReceiver {
public:
    bool acceptPress = true;
    std::vector<Recorded> events;

    bool mousePress(float x, float y, int flags) override
    {
        events.push_back({"press", x, y, flags});
        return acceptPress;
    }
    void mouseDoubleClick(float x, float y, int flags) override { events.push_back({"double", x, y, flags}); }
    void mouseMotion(float x, float y) override { events.push_back({"motion", x, y, 0}); }
    void mouseHover(float x, float y) override { events.push_back({"hover", x, y, 0}); }
    void mouseRelease(float x, float y, int button) override { events.push_back({"release", x, y, button}); }
    void mouseWheel(float x, float y, int flags, float step) override { events.push_back({"wheel", x, y, flags, step}); }
    void keyPress(int key, int flags) override { events.push_back({"key", 0, 0, key | (flags << 16)}); }
    void expose(int x, int y, int w, int h) override
    {
        events.push_back({"expose", static_cast<float>(x), static_cast<float>(y), w * 100000 + h});
    }
    void visibilityChanged(bool visible) override { events.push_back({"visible", 0, 0, visible ? 1 : 0}); }

    int count(const std::string& kind) const
    {
        int n = 0;
        for (const Recorded& event : events)
            n += event.kind == kind;
        return n;
    }
    std::vector<Recorded> only(const std::string& kind) const
    {
        std::vector<Recorded> chosen;
        for (const Recorded& event : events)
            if (event.kind == kind)
                chosen.push_back(event);
        return chosen;
    }
};

class X11Events : public ::testing::Test {
protected:
    void TearDown() override { window.destroy(); }

    // The editor window at (0, 0) of a parent at (0, 0) of the root: window
    // positions are screen positions, as xdotool gives them.
    bool open(AM_Test::Xvfb& server)
    {
        if (!window.create(server.makeParent(400, 300), 400, 300))
            return false;
        // The exposure of the mapping comes first.
        if (!pump([this] { return recorder.count("expose") > 0; }, 15000))
            return false;
        recorder.events.clear();
        return true;
    }
    bool pump(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        return AM_Test::pumpUntil(xcb_get_file_descriptor(window.getConnection()),
                                  [this] { window.readEvents(recorder); }, done, timeoutMs);
    }

    AM_X11Window window;
    Recorder recorder;
};

#define AM_OPEN_WINDOW(server)                                                                       \
    AM_START_XVFB(server);                                                                           \
    ASSERT_TRUE(open(server));                                                                       \
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "100", "50"}))

TEST_F(X11Events, ButtonsModifiersAndWheel)
{
    AM_OPEN_WINDOW(server);
    ASSERT_TRUE(AM_Test::xdotool({"keydown", "alt", "click", "3", "keyup", "alt", "click", "3", "keydown", "ctrl",
                                  "click", "1", "keyup", "ctrl", "click", "4", "click", "5", "click", "2"}));
    ASSERT_TRUE(pump([&] { return recorder.count("release") == 6; }));
    const std::vector<Recorded> presses = recorder.only("press");
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].value, AM_InputModifier::CONTEXT); // right button and Alt
    EXPECT_EQ(presses[1].value, AM_InputModifier::CONTEXT); // right button alone
    EXPECT_EQ(presses[2].value, AM_InputModifier::CONTROL);
    EXPECT_EQ(presses[2].x, 100.0f);
    EXPECT_EQ(presses[2].y, 50.0f);
    const std::vector<Recorded> wheel = recorder.only("wheel");
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_EQ(wheel[0].step, 1.0f);
    EXPECT_EQ(wheel[1].step, -1.0f);
    EXPECT_EQ(recorder.only("release")[5].value, 2); // the middle button presses nothing
}

TEST_F(X11Events, KeysOfTheTable)
{
    AM_OPEN_WINDOW(server);
    ASSERT_TRUE(AM_Test::xdotool({"key", "z", "q", "F3", "Return", "KP_Enter", "BackSpace", "Tab", "Escape", "Left",
                                  "5", "ctrl+u"}));
    ASSERT_TRUE(pump([&] { return recorder.count("key") == 10; }));
    std::vector<int> keys;
    for (const Recorded& event : recorder.only("key"))
        keys.push_back(event.value);
    EXPECT_EQ(keys, (std::vector<int>{'u', 's', 13, 13, 8, 9, 27, 0x1C, '5', 'u' | (AM_InputModifier::CONTROL << 16)}));
}

// Double clicks are timed by the presses' X timestamps: 50 ms apart is one,
// 300 ms apart two single presses.
TEST_F(X11Events, DoubleClickByServerTime)
{
    AM_OPEN_WINDOW(server);
    ASSERT_TRUE(AM_Test::xdotool({"click", "--repeat", "2", "--delay", "50", "1"}));
    ASSERT_TRUE(pump([&] { return recorder.count("release") == 2; }));
    EXPECT_EQ(recorder.count("press"), 1);
    EXPECT_EQ(recorder.count("double"), 1);
    recorder.events.clear();
    ASSERT_TRUE(AM_Test::xdotool({"sleep", "0.3", "click", "--repeat", "2", "--delay", "300", "1"}));
    ASSERT_TRUE(pump([&] { return recorder.count("release") == 2; }));
    EXPECT_EQ(recorder.count("press"), 2);
    EXPECT_EQ(recorder.count("double"), 0);
}

// Motion reaches the receiver as a drag only after a left press it
// accepted (as hover before it), and a run of motion events arrives as one
// (the last position).
TEST_F(X11Events, MotionAfterAnAcceptedPressCoalesced)
{
    AM_OPEN_WINDOW(server);
    recorder.acceptPress = false;
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "120", "60", "click", "1", "mousemove", "--sync", "130", "70"}));
    ASSERT_TRUE(pump([&] { return recorder.count("release") == 1; }));
    // Until the move after the release has come, as hover.
    ASSERT_TRUE(pump([&] { return recorder.count("hover") > 0 && recorder.only("hover").back().x == 130.0f; }));
    EXPECT_EQ(recorder.count("motion"), 0);
    // It hovers: the pointer's last place after the rejected press.
    ASSERT_GE(recorder.count("hover"), 1);
    EXPECT_EQ(recorder.only("hover").back().x, 130.0f);
    EXPECT_EQ(recorder.only("hover").back().y, 70.0f);

    recorder.acceptPress = true;
    ASSERT_TRUE(AM_Test::xdotool({"sleep", "0.3", "click", "1"}));
    ASSERT_TRUE(pump([&] { return recorder.count("release") == 2; }));
    recorder.events.clear();
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "140", "80", "mousemove", "--sync", "150", "90", "mousemove",
                                  "--sync", "160", "100"}));
    // All three motions are waiting now: one drain delivers the last.
    free(xcb_get_input_focus_reply(server.client, xcb_get_input_focus(server.client), nullptr));
    ASSERT_TRUE(pump([&] { return recorder.count("motion") > 0; }));
    ASSERT_EQ(recorder.count("motion"), 1);
    EXPECT_EQ(recorder.events.back().x, 160.0f);
    EXPECT_EQ(recorder.events.back().y, 100.0f);
}

xcb_atom_t atom(xcb_connection_t* client, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(client, xcb_intern_atom(client, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
}

// A ping from the window manager goes back to the root window; an event
// another client sends (a forged key) is not taken.
TEST_F(X11Events, PingEchoedToTheRootAndSentKeysIgnored)
{
    AM_OPEN_WINDOW(server);
    xcb_connection_t* client = server.client;
    const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_change_window_attributes(client, server.screen->root, XCB_CW_EVENT_MASK, &rootMask);

    xcb_client_message_event_t ping{};
    ping.response_type = XCB_CLIENT_MESSAGE;
    ping.format = 32;
    ping.window = window.getWindow();
    ping.type = atom(client, "WM_PROTOCOLS");
    ping.data.data32[0] = atom(client, "_NET_WM_PING");
    ping.data.data32[1] = 4242;
    ping.data.data32[2] = window.getWindow();
    xcb_send_event(client, 0, window.getWindow(), 0, reinterpret_cast<const char*>(&ping));

    xcb_key_press_event_t forged{};
    forged.response_type = XCB_KEY_PRESS;
    forged.event = window.getWindow();
    forged.root = server.screen->root;
    forged.detail = 36; // Return on the usual keymap
    forged.same_screen = 1;
    xcb_send_event(client, 0, window.getWindow(), XCB_EVENT_MASK_KEY_PRESS, reinterpret_cast<const char*>(&forged));
    xcb_flush(client);

    bool echoed = false;
    ASSERT_TRUE(pump([&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(client)) {
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                echoed = echoed
                    || (message->window == server.screen->root && message->data.data32[1] == 4242);
            }
            std::free(event);
        }
        return echoed;
    }));
    ASSERT_TRUE(AM_Test::xdotool({"key", "Escape"}));
    ASSERT_TRUE(pump([&] { return recorder.count("key") > 0; }));
    ASSERT_EQ(recorder.count("key"), 1);
    EXPECT_EQ(recorder.only("key")[0].value, 27);
}

// A window over the editor makes it fully obscured; taking it away makes it
// visible and asks for the uncovered part again.
TEST_F(X11Events, VisibilityAndExpose)
{
    AM_OPEN_WINDOW(server);
    xcb_connection_t* client = server.client;
    const xcb_window_t cover = xcb_generate_id(client);
    const std::uint32_t values[1] = {1};
    xcb_create_window(client, XCB_COPY_FROM_PARENT, cover, server.screen->root, 0, 0, 500, 400, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(client, cover);
    xcb_flush(client);
    ASSERT_TRUE(pump([&] { return recorder.count("visible") == 1; }));
    EXPECT_EQ(recorder.only("visible")[0].value, 0);
    EXPECT_FALSE(window.inputState().visible);

    xcb_unmap_window(client, cover);
    xcb_flush(client);
    ASSERT_TRUE(pump([&] { return recorder.count("visible") == 2 && recorder.count("expose") > 0; }));
    EXPECT_EQ(recorder.only("visible")[1].value, 1);
    EXPECT_TRUE(window.inputState().visible);
}

} // namespace
