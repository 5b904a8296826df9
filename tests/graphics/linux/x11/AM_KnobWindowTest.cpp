// A knob in the Linux editor under an X server of the test's own: xdotool
// presses on it, moves the pointer 10 px up and lets go, and the pump's
// drag reaches the knob as the headless tests drive it: +5 on a 0..100
// parameter, written once per event to the engine and kept as one undo step.
#include "AM_EditorWindowRig.h"

#include "AM_View/Controls/Knobs/AM_View_Knob.h"

#include <gtest/gtest.h>

namespace {

constexpr char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                         "CONTROL type='Knob' name='Level' bounds='100 100 48 48' parent='Main'\n"
                         "PARAMETER control='Level' port='Knob Value' module='Osc' parameter='Level'\n";

class KnobWindow : public ::testing::Test, protected AM_Test::EditorWindowRig<> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prepare(kSkin));
        level = engine.addParameter("Osc", "Level", "Osc Level", AM_ParamTypeReal, 0, 100, 50);
        engine.records[static_cast<size_t>(level)].curve = 0.5f;
    }
    void TearDown() override { close(); }
    bool open(AM_Test::Xvfb& server)
    {
        if (!EditorWindowRig::open(server, 400, 300, 400, 300)) {
            return false;
        }
        knob = find<AM_View_Knob>("Level");
        caughtUp();
        return knob != nullptr;
    }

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
    ASSERT_TRUE(caughtUp());

    EXPECT_FLOAT_EQ(knob->getValue(), 55.0f);
    EXPECT_FLOAT_EQ(engine.values[static_cast<size_t>(level)], 55.0f);
    EXPECT_FLOAT_EQ(bridge.callsOf("update").back().value, 55.0f);
    EXPECT_EQ(vm->getUndoHistory().getStepCount(), 1) << "one step for the drag";
}
