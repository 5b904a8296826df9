// The Linux editor under an X server of the test's own: the view manager
// over a real window inside a test parent, driven by the event pump and
// idle tick with xdotool's input. The pointer hovers over a control before
// any click, a click reaches it, its redraw is copied to the window, the
// input entries get the flags and keys of the pump, an obscured window
// stops the tick but an Expose is still copied, a menu and a bound label's
// text are answered by the real helper program, and the formats' open and
// close sequence keeps the window's order.
#include "AM_EditorWindowRig.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Context.h"
#include "graphics/linux/AM_X11Window.h"
#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"
#include "graphics/linux/ViewMan/AM_LinuxEditor.h"
#include "graphics/linux/ViewMan/AM_X11Pump.h"
#include "platform/AM_ChildProcess.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kProbeBounds[4] = {50, 50, 100, 100};

// A control that fills itself with its colour, takes presses and, when
// asked, opens a menu of two entries on a press.
class Probe : public AM_ViewControl {
public:
    explicit Probe(AM_ViewManBase* owner)
        : AM_ViewControl(owner, kProbeBounds)
    {
        setName("probe");
    }
    const char* getTypeName() const override { return "Probe"; }
    void draw(AM_Context& context) override
    {
        context.setColourRGBA(red, 0.0f, 1.0f - red, 1.0f);
        const float* b = getBounds();
        context.fillRect(Rect{b[0], b[1], b[2], b[3]});
    }
    bool handlePress(const float point[2], int32_t) override
    {
        events.push_back("press " + std::to_string(static_cast<int>(point[0])));
        if (opensMenu) {
            viewMan->openMenu(this, point, 0);
            viewMan->addMenuItem(0, 21, "First", 0, 0, nullptr);
            viewMan->addMenuItem(0, 22, "Second", 0, 0, nullptr);
            viewMan->runMenu(0, 0);
        }
        return true;
    }
    void handleRelease(const float*) override { events.push_back("release"); }
    bool handleMenuCommand(const float*, int32_t, int32_t, const AM_MenuEntry& entry) override
    {
        events.push_back("menu " + std::to_string(entry.tag));
        return true;
    }
    float red = 1.0f;
    bool opensMenu = false;
    std::vector<std::string> events;
};

// The view manager that records what its input entries are given.
class RecordingViewMan : public AM_Cairo_ViewMan {
public:
    using AM_Cairo_ViewMan::AM_Cairo_ViewMan;
    bool mouseDown(const float position[2], int32_t modifiers) override
    {
        calls.push_back("down " + std::to_string(modifiers));
        return AM_Cairo_ViewMan::mouseDown(position, modifiers);
    }
    void mouseWheel(const float position[2], int32_t modifiers, float delta) override
    {
        calls.push_back("wheel " + std::to_string(static_cast<int>(delta)));
        AM_Cairo_ViewMan::mouseWheel(position, modifiers, delta);
    }
    bool keyDown(int32_t key, int32_t modifiers) override
    {
        calls.push_back("key " + std::to_string(key) + " " + std::to_string(modifiers));
        return AM_Cairo_ViewMan::keyDown(key, modifiers);
    }
    void idle() override
    {
        ++idles;
        AM_Cairo_ViewMan::idle();
    }
    std::vector<std::string> calls;
    int idles = 0;
};

using AM_Test::pixelAt;

class CairoViewManWindow : public ::testing::Test,
                           protected AM_Test::EditorWindowRig<AM_HeadlessBridge, RecordingViewMan> {
protected:
    void SetUp() override { ASSERT_TRUE(prepare("CONTROL type='Layout-Stack' name='Main' bounds='0 0 400 300'\n")); }
    void TearDown() override { close(); }

    bool open(AM_Test::Xvfb& server)
    {
#ifdef AM_DIALOG_PROGRAM
        const char* dialogProgram = AM_DIALOG_PROGRAM;
#else
        const char* dialogProgram = nullptr;
#endif
        if (!EditorWindowRig::open(server, 400, 300, 400, 300, dialogProgram)) {
            return false;
        }
        probe = new Probe(vm.get());
        vm->getRootView()->addChildControl(probe, AM_ViewControl::ALL_LAYERS, false);
        vm->invalidateRect(nullptr);
        return caughtUp();
    }
    void roundTrip(AM_Test::Xvfb& server)
    {
        std::free(xcb_get_input_focus_reply(server.client, xcb_get_input_focus(server.client), nullptr));
    }

    Probe* probe = nullptr;
};

#define AM_OPEN_EDITOR(server)                                                                                        \
    AM_START_XVFB(server);                                                                                            \
    ASSERT_TRUE(open(server))

} // namespace

TEST_F(CairoViewManWindow, AClickReachesTheControlAndItsRedrawIsCopied)
{
    AM_OPEN_EDITOR(server);
    // Drawn by the first ticks and copied: blue is the probe's colour
    // without red, the window's own background stays outside.
    probe->red = 0.0f;
    probe->invalidate();
    ASSERT_TRUE(tickUntil([&] { return pixelAt(server.client, window.getWindow(), 75, 75) == 0x0000FF; }));

    // Before any click the pointer hovers over the probe.
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "75", "80"}));
    ASSERT_TRUE(tickUntil([&] { return vm->getHoverControl() == probe; }));
    ASSERT_TRUE(AM_Test::xdotool({"click", "1"}));
    ASSERT_TRUE(tickUntil([&] { return probe->events.size() == 2; }));
    EXPECT_EQ(probe->events, (std::vector<std::string>{"press 75", "release"}));

    probe->red = 1.0f;
    probe->invalidate();
    ASSERT_TRUE(tickUntil([&] { return pixelAt(server.client, window.getWindow(), 75, 75) == 0xFF0000; }));
}

TEST_F(CairoViewManWindow, ButtonsWheelAndKeysReachTheInputEntriesWithThePumpsFlags)
{
    AM_OPEN_EDITOR(server);
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "75", "75", "keydown", "alt", "click", "3", "keyup", "alt",
                                  "keydown", "ctrl", "click", "1", "keyup", "ctrl", "click", "4", "click", "5", "key",
                                  "z", "F3", "Return"}));
    ASSERT_TRUE(tickUntil([&] { return vm->calls.size() >= 7; }));
    EXPECT_EQ(vm->calls, (std::vector<std::string>{"down 2", "down 8", "wheel 1", "wheel -1", "key 117 0",
                                                   "key 115 0", "key 13 0"}));
}

TEST_F(CairoViewManWindow, AnObscuredWindowStopsTheTickButAnExposeIsCopied)
{
    AM_OPEN_EDITOR(server);
    ASSERT_TRUE(tickUntil([&] { return pixelAt(server.client, window.getWindow(), 75, 75) == 0xFF0000; }));

    // A window of the test's client over the whole editor.
    const xcb_window_t cover = server.makeParent(400, 300);
    ASSERT_TRUE(tickUntil([&] { return !vm->isWindowVisible(); }));
    const int idles = vm->idles;
    probe->red = 0.0f;
    probe->invalidate();
    ASSERT_TRUE(caughtUp());
    EXPECT_EQ(vm->idles, idles) << "no idle work while nothing can be seen";

    // Gone again: the events alone (no idle work, so nothing is drawn anew)
    // copy the exposed parts from the image as it was, red.
    xcb_unmap_window(server.client, cover);
    roundTrip(server);
    ASSERT_TRUE(AM_Test::pumpUntil(
        xcb_get_file_descriptor(window.getConnection()), [this] { AM_X11Pump::processEvents(*vm); },
        [&] { return vm->isWindowVisible() && pixelAt(server.client, window.getWindow(), 75, 75) == 0xFF0000; }));
    EXPECT_EQ(vm->idles, idles);
    // Then the tick runs again and copies the new drawing.
    ASSERT_TRUE(tickUntil([&] { return pixelAt(server.client, window.getWindow(), 75, 75) == 0x0000FF; }));
    EXPECT_GT(vm->idles, idles);
}

TEST_F(CairoViewManWindow, AMenuOpenedByAPressIsShownAtTheReleaseAndAnsweredByTheHelper)
{
#ifndef AM_DIALOG_PROGRAM
    GTEST_SKIP() << "the helper program is not built";
#endif
    AM_OPEN_EDITOR(server);
    probe->opensMenu = true;
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "75", "75", "mousedown", "1"}));
    ASSERT_TRUE(tickUntil([&] { return vm->isPopupPending(); }));
    EXPECT_EQ(vm->getDialogHelper().runningCount(), 0u) << "not while the button is down";
    ASSERT_TRUE(AM_Test::xdotool({"mouseup", "1"}));
    ASSERT_TRUE(tickUntil([&] { return vm->getDialogHelper().runningCount() == 1; }));
    // The helper's menu opens under the pointer; Down twice is "Second".
    ASSERT_TRUE(tickUntil(
        [&] {
            std::string output;
            captureCommandOutput({"xdotool", "search", "--onlyvisible", "--classname", "dialog"}, output);
            return std::count(output.begin(), output.end(), '\n') >= 2;
        },
        15000));
    // Keys go to the menu once it holds the keyboard.
    ASSERT_TRUE(waitUntil([&] { return AM_Test::keyboardGrabbedElsewhere(server.client); },
                          "the helper's menu holding the keyboard"));
    ASSERT_TRUE(AM_Test::xdotool({"key", "--delay", "50", "Down", "Down", "Return"}));
    ASSERT_TRUE(tickUntil([&] { return vm->getDialogHelper().runningCount() == 0; }, 15000));
    EXPECT_EQ(probe->events.back(), "menu 22");
    EXPECT_FALSE(vm->isMenuOpen());
}

namespace {

// The dialog helper's visible windows, as xdotool finds them.
std::vector<std::string> dialogWindows()
{
    std::string output;
    captureCommandOutput({"xdotool", "search", "--onlyvisible", "--classname", "dialog"}, output);
    std::vector<std::string> ids;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        if (end > start) {
            ids.push_back(output.substr(start, end - start));
        }
    }
    return ids;
}

} // namespace

// A double click on a label bound to a text parameter opens the real text
// dialog; what is typed and confirmed with Return reaches the parameter,
// Escape changes nothing.
TEST_F(CairoViewManWindow, ABoundLabelIsEditedThroughTheRealTextDialog)
{
#ifndef AM_DIALOG_PROGRAM
    GTEST_SKIP() << "the helper program is not built";
#endif
    const int32_t note = engine.addParameter("Osc", "Note", "Osc Note", AM_ParamTypeText, 0, 64);
    engine.texts[static_cast<size_t>(note)] = "first";
    ASSERT_TRUE(AM_Test::writeFile(resources + "/Drumkrake.txt",
                                   "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                                   "CONTROL type='Label' name='Note' bounds='200 20 120 14' parent='Main'\n"
                                   "PARAMETER control='Note' port='Text' module='Osc' parameter='Note'\n"));
    AM_OPEN_EDITOR(server);

    struct Round {
        const char* typed;
        const char* key;
        const char* expected;
    };
    const Round rounds[] = {{"Snare 12.5 dB", "Return", "Snare 12.5 dB"}, {"zzz", "Escape", "Snare 12.5 dB"}};
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.key);
        bridge.calls.clear();
        // From off the label each time: a --sync move to where the pointer
        // already is waits for a motion that never comes.
        ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "5", "280", "mousemove", "--sync", "250", "27", "click",
                                      "--repeat", "2", "--delay", "60", "1"}));
        ASSERT_TRUE(tickUntil([&] { return dialogWindows().size() == 1; }, 15000));
        ASSERT_TRUE(AM_Test::xdotool({"windowfocus", "--sync", dialogWindows().front()}));
        ASSERT_TRUE(AM_Test::xdotool({"key", "ctrl+a"}));
        ASSERT_TRUE(AM_Test::xdotool({"type", "--delay", "20", round.typed}));
        ASSERT_TRUE(AM_Test::xdotool({"key", round.key}));
        ASSERT_TRUE(tickUntil([&] { return vm->getDialogHelper().runningCount() == 0; }, 15000));
        EXPECT_EQ(engine.texts[static_cast<size_t>(note)], round.expected);
        EXPECT_EQ(bridge.callsOf("update").size(), std::string(round.key) == "Return" ? 1u : 0u);
    }
}

namespace {

xcb_window_t parentOf(xcb_connection_t* client, xcb_window_t id)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(client, xcb_query_tree(client, id), nullptr);
    const xcb_window_t parent = tree ? tree->parent : 0;
    std::free(tree);
    return parent;
}

int childCount(xcb_connection_t* client, xcb_window_t id)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(client, xcb_query_tree(client, id), nullptr);
    const int count = tree ? xcb_query_tree_children_length(tree) : -1;
    std::free(tree);
    return count;
}

} // namespace

// The adapters' sequence: the window at the format's size inside the host's
// window, resized to the skin's size after openGUI, drawn; closing takes the
// view manager first and then the window.
TEST_F(CairoViewManWindow, TheEditorOpensInsideTheHostsWindowAtTheSkinsSizeAndClosesInOrder)
{
    AM_START_XVFB(server);
    const xcb_window_t host = server.makeParent(600, 500);
    struct Case {
        std::uint32_t parent;
        int side;
    };
    for (const Case c : {Case{host, AM_LinuxEditor::kInitialSideClap},
                         Case{AM_X11Window::kRootParent, AM_LinuxEditor::kInitialSideVst3}}) {
        SCOPED_TRACE(c.side);
        AM_LinuxEditor editor;
        ASSERT_TRUE(editor.open(&bridge, nullptr, c.parent, c.side, [this](AM_Cairo_ViewMan& made) {
            PluginIdentity identity;
            std::strcpy(identity.makerName, "tarvo");
            std::strcpy(identity.pluginName, "Drumkrake");
            std::strcpy(identity.componentName, "Drumkrake");
            made.setProductInfo(identity);
            made.setResourcePath(AM_ViewResource::FOLDER, resources);
        }));
        AM_X11Window& made = *editor.getWindow();
        const xcb_window_t expectedParent = c.parent == AM_X11Window::kRootParent ? server.screen->root : host;
        EXPECT_EQ(parentOf(server.client, made.getWindow()), expectedParent);
        EXPECT_EQ(made.getWidth(), 400);
        EXPECT_EQ(made.getHeight(), 300);
        EXPECT_GE(editor.getConnectionFd(), 0);
        editor.idle();
        editor.close();
        EXPECT_FALSE(editor.isOpen());
        EXPECT_EQ(editor.getWindow(), nullptr);
        editor.close();
    }
    roundTrip(server);
    EXPECT_EQ(childCount(server.client, host), 0) << "the window is gone with the editor";
}
