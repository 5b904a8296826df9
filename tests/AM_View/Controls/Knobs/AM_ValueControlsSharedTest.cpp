// What the knob, the rotary switch and the slider share: the wheel's undo
// rule over consecutive runs, the control-link entry of message 190, the
// port value that is no finite number and the inspector rows held after a
// PROPERTY line. One table over the three
// controls, so a fault in the shared part shows in each of them.

#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/Controls/Knobs/AM_View_KnobInt.h"
#include "AM_View/Controls/Knobs/AM_View_Slider.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_LogCapture.h"

#include "AM_View/GuiObject/AM_UndoObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Runs one set of checks over the knob, the rotary switch and the slider, with each control
// described by a row of kCases. For a row, the rig registers the control type, adds a single
// parameter of range 0..20 with default 5, connects the engine and makes the control. A test then
// drives the control by wheel, message, port value or layout property, and reads the effect from
// the engine, the undo history, the menu table, the log or the inspector rows. Each pass of a loop
// builds a new rig, so nothing carries over from one control to the next.
struct ValueControlCase {
    const char* type;
    /// How its log lines name it.
    const char* kind;
    AM_ControlFactory factory;
    float width;
    float height;
    int32_t parameterType;
    /// A row the control holds to its range after reading it, a value outside it and the value held.
    const char* heldRow;
    const char* outside;
    float held;
};

// The last three columns cover both ends of a range: 500 is held at 99 and 40 at 16, while -4 is
// held at 0.
const ValueControlCase kCases[] = {
    {"Knob", "knob", &AM_View_Knob::create, 48, 48, AM_ParamTypeReal, "MatrixRingWidth", "500", 99.0f},
    {"Rotary Switch", "rotary switch", &AM_View_KnobInt::create, 28, 28, AM_ParamTypeInteger, "angleValueN", "-4", 0.0f},
    {"Slider", "slider", &AM_View_Slider::create, 24, 103, AM_ParamTypeReal, "topInset", "40", 16.0f},
};

struct ValueControlRig : AM_ControlRig {
    AM_ViewControl* control = nullptr;

    // The type has to be registered before make asks for it by name. With bind false the parameter
    // still exists in the engine but port 0 stays empty, which the "no parameter, no record" check
    // needs.
    ValueControlRig(const ValueControlCase& c, bool bind)
    {
        addType(c.type, c.factory, c.width, c.height);
        engine.addParameter("Osc", "Level", "Osc Level", c.parameterType, 0, 20, 5);
        connect();
        control = make<AM_ViewControl>(c.type);
        if (bind) {
            control->connectParameter(0, find("Osc", "Level"));
        }
    }

    // Two steps inside one begin/end pair, so a step count that grew with the wheel events instead
    // of the runs would show as 4 after two runs, not 2.
    void wheelRun(float step)
    {
        control->beginWheelGesture();
        control->mouseWheel(step, 0);
        control->mouseWheel(step, 0);
        control->endWheelGesture();
    }

    // Osc Level is the only parameter this rig adds, so its value is at index 0.
    float engineValue() { return engine.values[0]; }

    // Looks the row up by name and reads its value as a float, so it suits float rows only. A
    // missing row is reported as a failure of its own, because the 0 returned then equals the
    // value the rotary switch's row is expected to hold.
    float rowValue(const char* rowName)
    {
        PropertyEntry rows[100];
        const int32_t count = control->getPropertyNames(rows);
        for (int32_t i = 0; i < count; ++i) {
            if (std::string(rows[i].name) == rowName) {
                return *static_cast<const float*>(rows[i].value);
            }
        }
        ADD_FAILURE() << "no row " << rowName;
        return 0.0f;
    }
};

// Fault guarded: a run's record flag that is not reset lets the second run
// change the value without an undo step of its own.
TEST(ValueControls, EachWheelRunIsOneUndoStepOfItsOwn)
{
    for (const ValueControlCase& c : kCases) {
        SCOPED_TRACE(c.type);
        ValueControlRig rig(c, true);
        const float start = rig.engineValue();
        rig.wheelRun(1);
        const float afterFirst = rig.engineValue();
        rig.wheelRun(1);
        // Fatal, because the next line reads step 1. A failure here also ends the loop, so the
        // controls after this one are not run.
        ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 2);
        EXPECT_STREQ(rig.viewMan.undoHistory.getStep(1)->getName(), "Change Parameter");
        // If the second run changed nothing, the undo check below would pass without proving
        // anything.
        EXPECT_NE(rig.engineValue(), afterFirst);
        rig.viewMan.undoHistory.undo();
        EXPECT_FLOAT_EQ(rig.engineValue(), afterFirst) << "undo takes back the second run only";
        rig.viewMan.undoHistory.undo();
        EXPECT_FLOAT_EQ(rig.engineValue(), start);

        ValueControlRig unbound(c, false);
        unbound.wheelRun(1);
        EXPECT_EQ(unbound.viewMan.undoHistory.getStepCount(), 0) << "no parameter, no record";
    }
}

TEST(ValueControls, LinkedControlEntryOnlyWhileAMenuIsOpen)
{
    for (const ValueControlCase& c : kCases) {
        SCOPED_TRACE(c.type);
        ValueControlRig rig(c, true);
        rig.control->handleMessage(nullptr, 190, 0, rig.control);
        EXPECT_TRUE(rig.viewMan.menuTable().empty()) << "no menu open";

        const float at[2] = {1, 1};
        rig.viewMan.openMenu(rig.control, at, 0);
        // Opening the menu may fill the table already, so the two added entries are found by their
        // offset from this size.
        const size_t before = rig.viewMan.menuTable().size();
        // The last argument is the control the link points to at present: the control itself gives
        // a checked entry, null gives an unchecked one.
        rig.control->handleMessage(nullptr, 190, 0, rig.control);
        rig.control->handleMessage(nullptr, 190, 0, nullptr);
        const std::vector<AM_MenuEntry> table = rig.viewMan.menuTable();
        ASSERT_EQ(table.size(), before + 2);
        const AM_MenuEntry& own = table[before];
        EXPECT_STREQ(own.title, rig.control->getName());
        // Only the lower 16 bits of the tag are compared, so the upper half may hold anything.
        EXPECT_EQ(own.tag & 0xFFFF, 16);
        EXPECT_NE(own.flags & AM_MenuTable::CHECKED, 0u) << "the link's own control is checked";
        EXPECT_EQ(table[before + 1].flags & AM_MenuTable::CHECKED, 0u);
        rig.viewMan.closeMenu();
    }
}

TEST(ValueControls, APortValueThatIsNoFiniteNumberNeverReachesTheEngine)
{
    const float bad[] = {NAN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (const ValueControlCase& c : kCases) {
        SCOPED_TRACE(c.type);
        ValueControlRig rig(c, true);
        AM_LogCapture log;
        const float before = rig.engineValue();
        // Counted after binding, so writes made while the control was being connected do not
        // matter.
        const size_t writes = rig.bridge.callsOf("update").size();
        for (const float value : bad) {
            rig.control->setPortValue(0, &value);
            EXPECT_NE(log.take().find(std::string(c.kind) + " '" + rig.control->getName() +
                                      "': a value that is no finite number is not written"),
                      std::string::npos)
                << value;
        }
        // A null pointer must be caught before it is read. It ends like a bad number, with a log
        // line and no write.
        rig.control->setPortValue(0, nullptr);
        EXPECT_NE(log.take().find("no finite number"), std::string::npos) << "no value at all";
        EXPECT_EQ(rig.bridge.callsOf("update").size(), writes);
        EXPECT_FLOAT_EQ(rig.engineValue(), before);

        // 7 is whole, inside 0..20 and different from the default 5, so the integer parameter of
        // the rotary switch can hold it exactly too.
        const float fine = 7.0f;
        rig.control->setPortValue(0, &fine);
        EXPECT_FLOAT_EQ(rig.engineValue(), 7.0f) << "a finite value still goes through";
    }
}

TEST(ValueControls, AnInspectorRowReadOutsideItsRangeIsHeld)
{
    for (const ValueControlCase& c : kCases) {
        SCOPED_TRACE(c.type);
        // Left unbound: holding an inspector row to its range needs no parameter.
        ValueControlRig rig(c, false);
        rig.control->readLayoutProperty(c.heldRow, 0, c.outside);
        EXPECT_FLOAT_EQ(rig.rowValue(c.heldRow), c.held);
    }
}

} // namespace
