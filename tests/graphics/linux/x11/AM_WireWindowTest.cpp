// A patch cable in the Linux editor under an X server of the test's own:
// xdotool presses on an output plug, drags to an input plug and lets go;
// the input plug's source parameter names the output, as one undo step,
// and the cable hanging between the plugs shows in the window's pixels.
#include "AM_EditorWindowRig.h"

#include "AM_View/Controls/AM_View_Wires.h"

#include <gtest/gtest.h>

namespace {

using AM_Test::pixelAt;

constexpr char kSkin[] = "COLOUR name='grey' rgba='c0c0c0ff'\n"
                         "CONTROL type='Pane' name='Main' bounds='0 0 400 300' parent='root' layerMask='ffffffff'\n"
                         "PROPERTY control='Main' name='colours' id='0' value='grey'\n"
                         "PROPERTY control='Main' name='colours' id='1' value='none'\n"
                         "CONTROL type='Wire Out' name='Wire@1' bounds='40 40 24 24' parent='Main'\n"
                         "CONTROL type='Wire In' name='In' bounds='300 220 24 24' parent='Main'\n"
                         "PARAMETER control='In' port='Wire Param' module='Osc' parameter='Src'\n";

class WireWindow : public ::testing::Test, protected AM_Test::EditorWindowRig<> {
protected:
    void SetUp() override
    {
        AM_Wires::resetForTests();
        ASSERT_TRUE(prepare(kSkin));
        source = engine.addParameter("Osc", "Src", "Osc Src", AM_ParamTypeInteger, 0, 3, 0);
    }
    void TearDown() override { close(); }
    bool open(AM_Test::Xvfb& server)
    {
        if (!EditorWindowRig::open(server, 400, 300, 400, 300)) {
            return false;
        }
        input = find<AM_View_WireIn>("In");
        settle();
        return input != nullptr && find<AM_View_WireOut>("Wire@1") != nullptr;
    }

    AM_View_WireIn* input = nullptr;
    int32_t source = -1;
};

} // namespace

TEST_F(WireWindow, DraggingACablePlugsTheInputAndTheCableShows)
{
    AM_START_XVFB(server);
    ASSERT_TRUE(open(server));
    vm->getUndoHistory().clearUndoHistory();

    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "5", "280", "mousemove", "--sync", "52", "52"}));
    settle(100);
    ASSERT_TRUE(AM_Test::xdotool({"mousedown", "1"}));
    settle(100);
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "180", "140"}));
    settle(100);
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "312", "232"}));
    settle(100);
    ASSERT_TRUE(AM_Test::xdotool({"mouseup", "1"}));
    ASSERT_TRUE(tickUntil([&] { return input->isPlugged(); })) << "the release over the input plug plugs it";
    settle();

    EXPECT_FLOAT_EQ(engine.values[static_cast<size_t>(source)], 1.0f);
    EXPECT_EQ(vm->getUndoHistory().getStepCount(), 1) << "one step for the cable";
    const Point* points = nullptr;
    int32_t count = 0;
    input->getCablePoints(&points, &count);
    ASSERT_GT(count, 2);
    const Point middle = points[count / 2];
    const auto shown = [&] {
        return pixelAt(server.client, window.getWindow(), static_cast<int>(middle.x), static_cast<int>(middle.y));
    };
    ASSERT_TRUE(tickUntil([&] { return shown() != 0xC0C0C0u && shown() != 0xDEADBEEFu; }))
        << "the cable is drawn over the pane between the plugs";
    EXPECT_EQ(pixelAt(server.client, window.getWindow(), 200, 30), 0xC0C0C0u) << "away from the cable the pane shows";
}
