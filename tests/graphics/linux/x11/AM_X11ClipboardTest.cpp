// The editor's copied text as the CLIPBOARD selection under an X server of
// the test's own: the Linux view manager over a real window keeps the text
// of COPY_STRING_TO_CLIPBOARD, its window owns CLIPBOARD, and a second
// client (a small xcb reader, as a program that pastes would be) gets the
// text as UTF8_STRING and STRING, the list of TARGETS, and a refusal for any
// other target and for a text longer than one property write. When another
// program copies, the window gives CLIPBOARD up and the editor's own paste
// still returns its text.
#include "AM_XvfbSupport.h"

#include "graphics/linux/AM_X11Window.h"
#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class Ignore : public AM_X11EventReceiver {
public:
    bool mousePress(float, float, int) override { return false; }
    void mouseDoubleClick(float, float, int) override {}
    void mouseMotion(float, float) override {}
    void mouseRelease(float, float, int) override {}
    void mouseWheel(float, float, int, float) override {}
    void keyPress(int, int) override {}
    void expose(int, int, int, int) override {}
    void visibilityChanged(bool) override {}
};

// What a selection request brought back: the property's type and bytes, or
// nothing when the owner refused (property None).
struct Answer {
    xcb_atom_t type = static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::vector<uint8_t> bytes;
    uint8_t format = 0;
};

class X11Clipboard : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (viewMan) {
            viewMan->closeGUI();
            viewMan.reset();
        }
        window.destroy();
    }
    bool open(AM_Test::Xvfb& server)
    {
        xserver = &server;
        if (!window.create(server.makeParent(200, 100), 200, 100))
            return false;
        viewMan = std::make_unique<AM_Cairo_ViewMan>(nullptr, 0, nullptr, &window);
        requestor = xcb_generate_id(server.client);
        xcb_create_window(server.client, XCB_COPY_FROM_PARENT, requestor, server.screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, server.screen->root_visual, 0, nullptr);
        clipboard = atom("CLIPBOARD");
        utf8 = atom("UTF8_STRING");
        targets = atom("TARGETS");
        property = atom("AM_PASTED");
        return clipboard && utf8 && targets && property;
    }
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            xserver->client, xcb_intern_atom(xserver->client, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t made = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return made;
    }
    // The editor's window answers while the reader waits for its SelectionNotify.
    std::optional<Answer> paste(xcb_atom_t target)
    {
        xcb_connection_t* client = xserver->client;
        xcb_convert_selection(client, requestor, clipboard, target, property, XCB_CURRENT_TIME);
        xcb_flush(client);
        bool notified = false;
        bool refused = false;
        const bool done = AM_Test::pumpUntil(
            xcb_get_file_descriptor(window.getConnection()),
            [&] {
                window.readEvents(ignore);
                while (xcb_generic_event_t* event = xcb_poll_for_event(client)) {
                    if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                        const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
                        notified = true;
                        refused = notify->property == XCB_ATOM_NONE;
                    }
                    std::free(event);
                }
            },
            [&] { return notified; });
        if (!done)
            return std::nullopt;
        Answer answer;
        if (refused)
            return answer;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            client, xcb_get_property(client, 1, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
        if (reply) {
            answer.type = reply->type;
            answer.format = reply->format;
            const auto* data = static_cast<const uint8_t*>(xcb_get_property_value(reply));
            answer.bytes.assign(data, data + xcb_get_property_value_length(reply));
        }
        std::free(reply);
        return answer;
    }
    static std::string text(const Answer& answer) { return std::string(answer.bytes.begin(), answer.bytes.end()); }

    AM_Test::Xvfb* xserver = nullptr;
    AM_X11Window window;
    std::unique_ptr<AM_Cairo_ViewMan> viewMan;
    Ignore ignore;
    xcb_window_t requestor = 0;
    xcb_atom_t clipboard = 0;
    xcb_atom_t utf8 = 0;
    xcb_atom_t targets = 0;
    xcb_atom_t property = 0;
};

// Guards the clipboard that stayed inside the editor: the Linux view manager
// kept nothing and no other program could paste what the editor copied.
TEST_F(X11Clipboard, AnotherProgramPastesTheCopiedTextFromClipboard)
{
    AM_START_XVFB(server);
    ASSERT_TRUE(open(server));
    const std::string copied = "Kick 808 \xc3\xa9 -3.5 dB";
    viewMan->handleComponentMessage("COPY_STRING_TO_CLIPBOARD", copied.c_str());
    EXPECT_TRUE(window.ownsClipboard());
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(server.client, xcb_get_selection_owner(server.client, clipboard), nullptr);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->owner, window.getWindow());
    std::free(owner);

    const std::optional<Answer> asUtf8 = paste(utf8);
    ASSERT_TRUE(asUtf8) << "no SelectionNotify came";
    EXPECT_EQ(asUtf8->type, utf8);
    EXPECT_EQ(asUtf8->format, 8);
    EXPECT_EQ(text(*asUtf8), copied);
    const std::optional<Answer> asString = paste(XCB_ATOM_STRING);
    ASSERT_TRUE(asString);
    EXPECT_EQ(asString->type, static_cast<xcb_atom_t>(XCB_ATOM_STRING));
    EXPECT_EQ(text(*asString), copied);

    const std::optional<Answer> offered = paste(targets);
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->type, static_cast<xcb_atom_t>(XCB_ATOM_ATOM));
    ASSERT_EQ(offered->format, 32);
    std::vector<xcb_atom_t> atoms(offered->bytes.size() / 4);
    std::memcpy(atoms.data(), offered->bytes.data(), atoms.size() * 4);
    std::sort(atoms.begin(), atoms.end());
    std::vector<xcb_atom_t> wanted{targets, utf8, XCB_ATOM_STRING};
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(atoms, wanted);

    const std::optional<Answer> image = paste(atom("image/png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->type, static_cast<xcb_atom_t>(XCB_ATOM_NONE)) << "a target the editor has not is refused";

    // A second copy replaces the text the others get.
    viewMan->handleComponentMessage("COPY_STRING_TO_CLIPBOARD", "Snare");
    const std::optional<Answer> again = paste(utf8);
    ASSERT_TRUE(again);
    EXPECT_EQ(text(*again), "Snare");

    // One property write carries the text: the longest goes whole, a longer
    // one is refused rather than sent in a request the server would reject.
    const std::string longest(AM_X11Window::kMaxClipboardBytes, 'x');
    viewMan->handleComponentMessage("COPY_STRING_TO_CLIPBOARD", longest.c_str());
    const std::optional<Answer> whole = paste(utf8);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->bytes.size(), longest.size());
    viewMan->handleComponentMessage("COPY_STRING_TO_CLIPBOARD", (longest + "x").c_str());
    const std::optional<Answer> tooLong = paste(utf8);
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(tooLong->type, static_cast<xcb_atom_t>(XCB_ATOM_NONE));
    EXPECT_EQ(viewMan->getClipboardText().size(), longest.size() + 1) << "the editor's own paste keeps it whole";
}

TEST_F(X11Clipboard, AnotherProgramsCopyTakesClipboardAndThePasteKeepsTheEditorsText)
{
    AM_START_XVFB(server);
    ASSERT_TRUE(open(server));
    viewMan->handleComponentMessage("COPY_STRING_TO_CLIPBOARD", "Hat");
    ASSERT_TRUE(window.ownsClipboard());
    xcb_set_selection_owner(server.client, requestor, clipboard, XCB_CURRENT_TIME);
    xcb_flush(server.client);
    EXPECT_TRUE(AM_Test::pumpUntil(
        xcb_get_file_descriptor(window.getConnection()), [&] { window.readEvents(ignore); },
        [&] { return !window.ownsClipboard(); }));
    EXPECT_EQ(viewMan->getClipboardText(), "Hat");
}

} // namespace
