// The graphics switch in the Linux editor under an X server of the test's
// own: choosing "150%" sets the view manager's scale, whose resize request
// the host answers (as the adapters pass it on), and the editor's X window
// becomes 1.5 times its size, as xwininfo reads it from the server.
#include "AM_EditorWindowRig.h"

#include "AM_View/Controls/Buttons/AM_View_GSwitch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                         "CONTROL type='GSwitch' name='Look' bounds='10 10 16 16' parent='Main'\n";

/// The host's side of a resize request: it resizes the editor's window.
class ResizingBridge : public AM_HeadlessBridge {
public:
    using AM_HeadlessBridge::AM_HeadlessBridge;
    void resizeEditor(int32_t width, int32_t height) override
    {
        AM_HeadlessBridge::resizeEditor(width, height);
        if (host) {
            host(width, height);
        }
    }
    std::function<void(int32_t, int32_t)> host;
};

/// Width and height of window id as xwininfo reports them; (0, 0) when it fails.
std::pair<int, int> windowSize(uint32_t id)
{
    const std::string command = "xwininfo -id " + std::to_string(id) + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return {0, 0};
    }
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        output += buffer;
    }
    ::pclose(pipe);
    auto number = [&output](const std::string& label) {
        const size_t at = output.find(label);
        return at == std::string::npos ? 0 : std::atoi(output.c_str() + at + label.size());
    };
    return {number("Width: "), number("Height: ")};
}

class GSwitchWindow : public ::testing::Test, protected AM_Test::EditorWindowRig<ResizingBridge> {
protected:
    void SetUp() override { ASSERT_TRUE(prepare(kSkin)); }
    void TearDown() override
    {
        bridge.host = nullptr;
        close();
    }
    bool open(AM_Test::Xvfb& server)
    {
        if (!EditorWindowRig::open(server, 400, 300, 1000, 800)) {
            return false;
        }
        gswitch = find<AM_View_GSwitch>("Look");
        bridge.host = [this](int32_t width, int32_t height) { vm->resizeWindow(width, height); };
        caughtUp();
        return gswitch != nullptr;
    }

    AM_View_GSwitch* gswitch = nullptr;
};

} // namespace

TEST_F(GSwitchWindow, OneHundredFiftyPercentMakesTheWindowOneAndAHalfTimesItsSize)
{
    AM_START_XVFB(server);
    ASSERT_TRUE(open(server));
    ASSERT_EQ(windowSize(window.getWindow()), std::make_pair(400, 300));

    // "150% - 600 x 450" as the menu's answer brings it back.
    AM_MenuEntry chosen;
    chosen.tag = 9 * 65536 + AM_View_GSwitch::SIZE_COMMAND;
    const float point[2] = {12, 12};
    ASSERT_TRUE(gswitch->handleMenuCommand(point, 0, 1, chosen));
    tickUntil([&] { return windowSize(window.getWindow()).first == 600; });

    EXPECT_EQ(windowSize(window.getWindow()), std::make_pair(600, 450));
    EXPECT_FLOAT_EQ(vm->getScale(), 1.5f);
    EXPECT_FLOAT_EQ(engine.values[static_cast<size_t>(scaleParameter)], 5.0f);
}
