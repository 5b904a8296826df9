// The information display in the Linux editor under an X server of the
// test's own, with the real helper program and a real "Presets" list over
// the engine test kit's instrument: a right-click on the display opens its
// menu in the helper, "init" chosen with the keyboard brings up the
// editor's own confirmation box, and a click on its OK loads the init patch.
#include "AM_XvfbSupport.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Text/AM_View_InfoDisplay.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/linux/AM_X11Window.h"
#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"
#include "graphics/linux/ViewMan/AM_X11Pump.h"
#include "platform/AM_ChildProcess.h"
#include "presets/AM_PresetListTestKit.h"
#include "presets/ModulePresetList.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {


// Visible windows found by xdotool with the search arguments.
std::vector<std::string> findWindows(const std::vector<std::string>& search)
{
    std::vector<std::string> command{"xdotool", "search", "--onlyvisible"};
    command.insert(command.end(), search.begin(), search.end());
    std::string output;
    captureCommandOutput(command, output);
    std::istringstream lines(output);
    std::vector<std::string> ids;
    for (std::string id; std::getline(lines, id);) {
        if (!id.empty()) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Waits up to 15 s for windows of the search; empty when none came.
std::vector<std::string> waitForWindows(const std::vector<std::string>& search, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<std::string> ids = findWindows(search);
        if (ids.size() >= count) {
            return ids;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

} // namespace

TEST(InfoDisplayWindow, InitFromTheHelpersMenuAsksAndOKLoadsTheInitPatch)
{
#ifndef AM_DIALOG_PROGRAM
    GTEST_SKIP() << "the helper program is not built";
#else
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    AM_START_XVFB(server);

    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument = AM_PresetListTest::makeInstrument();
    AM_PresetListTest::TestEditor presetEditor{*instrument};
    AM_FakeEngine engine;
    engine.addParameter("PCore", "UI_op", "UI Operations", AM_ParamTypeInteger, 0, 1000000, 4);
    engine.addParameter("PCore", "GScale", "GUI Scale", AM_ParamTypeInteger, -3, 10, 0);
    AM_HeadlessBridge bridge{engine};
    const std::string resources = AM_Test::makeTempDir("resources");
    ASSERT_TRUE(AM_Test::writeFile(resources + "/Drumkrake.txt",
                                   "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                                   "CONTROL type='InfoDisplay' name='Status' bounds='50 50 200 24' parent='Main'\n"));

    const xcb_window_t parent = server.makeParent(400, 300);
    AM_X11Window window;
    ASSERT_TRUE(window.create(parent, 400, 300));
    auto vm = std::make_unique<AM_Cairo_ViewMan>(&bridge, 0, nullptr, &window, AM_DIALOG_PROGRAM);
    // Handed over as the product's bridge hands its preset side over.
    vm->setPresetListEditor(&presetEditor);
    vm->setProductInfo(AM_HeadlessViewMan::testProductIdentity());
    vm->setResourcePath(AM_ViewResource::FOLDER, resources);
    vm->getDialogHelper().setBlockingTimeout(std::chrono::seconds(30));
    bridge.addModulePresetList("Presets", "Presets", kPresetListAllFormats, 64);
    float rect[4] = {0, 0, 400, 300};
    vm->openGUI(rect);
    ASSERT_NE(dynamic_cast<AM_View_InfoDisplay*>(AM_GuiObject::findChildByName(vm->getFirstTopControl(), "Status")),
              nullptr);
    instrument->setValue("Gain", 7.0f);
    const auto tickUntil = [&](const std::function<bool()>& done, int timeoutMs) {
        return AM_Test::pumpUntil(
            xcb_get_file_descriptor(window.getConnection()), [&] { AM_X11Pump::idle(*vm); }, done, timeoutMs);
    };
    AM_Test::caughtUp(server, [&] { AM_X11Pump::idle(*vm); });

    // The user: the menu's only entry with the keyboard (the helper's menu
    // blocks the editor's thread, so the keys come from here), then a click
    // on OK in the editor's own box once the idle shows it.
    std::thread user([&] {
        const std::vector<std::string> menu = waitForWindows({"--classname", "dialog"}, 2);
        if (menu.empty()) {
            return;
        }
        if (!AM_Test::waitForKeyboardGrabElsewhere(server.client)) {
            return;
        }
        AM_Test::xdotool({"key", "--delay", "50", "Down", "Return"});
    });
    // From off the display first: a --sync move to where the pointer
    // already is waits for a motion that never comes.
    const bool clicked = AM_Test::xdotool({"mousemove", "--sync", "5", "280", "mousemove", "--sync", "100", "60",
                                           "click", "3"});
    const auto confirmButton = [&]() -> AM_ViewControl* {
        return dynamic_cast<AM_ViewControl*>(
            AM_GuiObject::findChildByName(vm->getFirstTopControl(), "ModalMessageConfirmButton"));
    };
    const bool boxSeen = clicked && tickUntil([&] { return vm->getCurrentJob() && confirmButton(); }, 40000);
    user.join();
    EXPECT_TRUE(clicked);
    ASSERT_TRUE(boxSeen) << "the confirmation box came up";
    // The button's centre (control bounds are the editor's coordinates).
    float bounds[4] = {};
    confirmButton()->copyBounds(bounds);
    const int atX = static_cast<int>(bounds[0] + bounds[2] / 2);
    const int atY = static_cast<int>(bounds[1] + bounds[3] / 2);
    AM_Test::caughtUp(server, [&] { AM_X11Pump::idle(*vm); }); // the box drawn
    const bool pressed = AM_Test::xdotool({"mousemove", "--sync", std::to_string(atX), std::to_string(atY), "click", "1"});
    const bool loaded = pressed && tickUntil([&] { return instrument->value("Gain") == 1.0f; }, 20000);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(loaded) << "OK loaded the init patch";

    vm->closeGUI();
    bridge.clearModulePresetLists();
    vm.reset();
    window.destroy();
    AM_PresetListTest::tearDown(instrument);
#endif
}
