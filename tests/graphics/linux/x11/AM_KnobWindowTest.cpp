// A knob in the Linux editor under an X server of the test's own: xdotool
// presses on it, moves the pointer 10 px up and lets go, and the pump's
// drag reaches the knob as the headless tests drive it: +5 on a 0..100
// parameter, written once per event to the engine and kept as one undo step.
#include "AM_XvfbSupport.h"

#include "AM_View/Controls/AM_View_Knob.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/linux/AM_X11Window.h"
#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"
#include "graphics/linux/ViewMan/AM_X11Pump.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                         "CONTROL type='Knob' name='Level' bounds='100 100 48 48' parent='Main'\n"
                         "PARAMETER control='Level' port='Knob Value' module='Osc' parameter='Level'\n";

class KnobWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("NO_AT_BRIDGE", "1", 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        engine.addParameter("PCore", "UI_op", "UI Operations", AM_ParamTypeInteger, 0, 1000000, 4);
        engine.addParameter("PCore", "GScale", "GUI Scale", AM_ParamTypeInteger, -3, 10, 0);
        level = engine.addParameter("Osc", "Level", "Osc Level", AM_ParamTypeReal, 0, 100, 50);
        engine.records[static_cast<size_t>(level)].curve = 0.5f;
        resources = AM_Test::makeTempDir("resources");
        ASSERT_TRUE(AM_Test::writeFile(resources + "/Drumkrake.txt", kSkin));
    }
    void TearDown() override
    {
        if (vm) {
            vm->closeGUI();
            vm.reset();
        }
        window.destroy();
    }
    bool open(AM_Test::Xvfb& server)
    {
        const xcb_window_t parent = server.makeParent(400, 300);
        if (!window.create(parent, 400, 300)) {
            return false;
        }
        vm = std::make_unique<AM_Cairo_ViewMan>(&bridge, 0, nullptr, &window);
        vm->setProductInfo(AM_HeadlessViewMan::testProductIdentity());
        vm->setResourcePath(AM_ViewResource::FOLDER, resources);
        float rect[4] = {0, 0, 400, 300};
        vm->openGUI(rect);
        knob = dynamic_cast<AM_View_Knob*>(AM_GuiObject::findChildByName(vm->getFirstTopControl(), "Level"));
        tickUntil([] { return false; }, 300);
        return knob != nullptr;
    }
    bool tickUntil(const std::function<bool()>& done, int timeoutMs = 8000)
    {
        return AM_Test::pumpUntil(
            xcb_get_file_descriptor(window.getConnection()), [this] { AM_X11Pump::idle(*vm); }, done, timeoutMs);
    }

    AM_FakeEngine engine;
    AM_HeadlessBridge bridge{engine};
    std::string resources;
    AM_X11Window window;
    std::unique_ptr<AM_Cairo_ViewMan> vm;
    AM_View_Knob* knob = nullptr;
    int32_t level = -1;
};

} // namespace

TEST_F(KnobWindow, ADragOfTenPixelsUpAddsFiveAsInTheHeadlessTests)
{
    AM_START_XVFB(server);
    ASSERT_TRUE(open(server));
    ASSERT_FLOAT_EQ(knob->getValue(), 50.0f);
    vm->getUndoHistory().clearUndoHistory();
    bridge.calls.clear();

    // From off the knob first: a --sync move to where the pointer already
    // is waits for a motion that never comes.
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "5", "280", "mousemove", "--sync", "124", "130"}));
    ASSERT_TRUE(tickUntil([&] { return vm->getHoverControl() == knob; }));
    ASSERT_TRUE(AM_Test::xdotool({"mousedown", "1"}));
    ASSERT_TRUE(tickUntil([&] { return !bridge.callsOf("update").empty(); })) << "the press writes the value";
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "124", "120"}));
    ASSERT_TRUE(tickUntil([&] { return knob->getValue() != 50.0f; }));
    ASSERT_TRUE(AM_Test::xdotool({"mouseup", "1"}));
    tickUntil([] { return false; }, 300);

    EXPECT_FLOAT_EQ(knob->getValue(), 55.0f);
    EXPECT_FLOAT_EQ(engine.values[static_cast<size_t>(level)], 55.0f);
    EXPECT_FLOAT_EQ(bridge.callsOf("update").back().value, 55.0f);
    EXPECT_EQ(vm->getUndoHistory().getStepCount(), 1) << "one step for the drag";
}
