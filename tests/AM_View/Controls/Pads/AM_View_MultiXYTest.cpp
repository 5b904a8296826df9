// The multi-handle XY pad: its generated ports and slots, the inspector rows
// held to their limits and to the bounds, handle states and draw order, the
// hit test, drags in whole units and hundredths, the value read-out, the
// wheel's walk, double clicks and MIDI learn.

#include "AM_MultiXYRig.h"

#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/ViewMan/AM_View_ControlsRegistrar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using P = AM_View_MultiXY;

// The pad fills the front of the array and returns how many handles it placed. Slots past that
// count are cut off, since absent handles are left out of the order.
std::vector<int32_t> drawOrder(AM_View_MultiXY* pad)
{
    std::array<int32_t, P::HANDLE_COUNT> order{};
    const int32_t count = pad->getDrawOrder(order);
    return std::vector<int32_t>(order.begin(), order.begin() + count);
}

// The pad has to take the press even when it hits no handle; several tests press empty ground
// through this helper.
void press(AM_View_MultiXY* pad, Point at, int32_t modifiers = 0)
{
    const float point[2] = {at.x, at.y};
    EXPECT_TRUE(pad->mouseDown(point, modifiers));
}

TEST(MultiXY, RegistryRowMakesThePadWithItsGeneratedPortsAndSlots)
{
    AM_EditorRig rig;
    AM_View_ControlsRegistrar registrar;
    registrar.registerBuiltinTypes();
    AM_ViewControl* made = registrar.create("MultiXY", &rig.viewMan, nullptr);
    ASSERT_NE(made, nullptr);
    auto* pad = dynamic_cast<AM_View_MultiXY*>(made);
    ASSERT_NE(pad, nullptr);
    EXPECT_STREQ(pad->getTypeName(), "MultiXY");
    // A search for the last match limited to position 0 is a test for a prefix: the name has to
    // begin with "MultiXY ", and what follows is left open.
    EXPECT_EQ(std::string(pad->getName()).rfind("MultiXY ", 0), 0u) << pad->getName();
    EXPECT_EQ(pad->getBounds()[2], 128.0f);
    EXPECT_EQ(pad->getBounds()[3], 128.0f);
    EXPECT_TRUE(pad->needsTimer());

    // The second number is the one parameter type a port accepts: 0 for the focus and the states,
    // 1 for the coordinates, 4 for the two blocks. The order matters too, as each port's index has
    // to equal its place in this list.
    const std::vector<std::pair<std::string, int32_t>> ports = {
        {"FocusedXY", 0},  {"XY 1 State", 0}, {"XY 2 State", 0}, {"XY 3 State", 0},  {"XY 4 State", 0},
        {"XY 1 X", 1},     {"XY 1 Y", 1},     {"XY 2 X", 1},     {"XY 2 Y", 1},      {"XY 3 X", 1},
        {"XY 3 Y", 1},     {"XY 4 X", 1},     {"XY 4 Y", 1},     {"ContextMenu", 4}, {"Command", 4}};
    ASSERT_EQ(pad->getNumPorts(), static_cast<int32_t>(ports.size()));
    for (int32_t i = 0; i < pad->getNumPorts(); ++i) {
        const PortDefinition* d = pad->getPortDefinition(i);
        EXPECT_EQ(d->index, i);
        EXPECT_EQ(d->name, ports[i].first);
        ASSERT_EQ(d->numTypes, 1) << "one accepted type: " << d->name;
        EXPECT_EQ(d->types[0], ports[i].second) << d->name;
    }
    EXPECT_FALSE(pad->getPortDefinition(P::xPort(0))->accepts(AM_ParamTypeRealFixed)) << "type 1 only";
    EXPECT_FALSE(pad->getPortDefinition(P::PORT_COMMAND)->accepts(AM_ParamTypeText));

    ASSERT_EQ(pad->getNumColourSlots(), 4);
    EXPECT_STREQ(pad->getColourSlotName(0), "XY 1 Colour");
    EXPECT_STREQ(pad->getColourSlotName(3), "XY 4 Colour");
    const std::vector<std::string> graphics = {"Background", "Background Focused", "XY 1 Handle",
                                               "XY 2 Handle", "XY 3 Handle",        "XY 4 Handle"};
    ASSERT_EQ(pad->getNumGraphicSlots(), static_cast<int32_t>(graphics.size()));
    for (int32_t i = 0; i < pad->getNumGraphicSlots(); ++i) {
        EXPECT_EQ(pad->getGraphicSlotName(i), graphics[i]);
    }
    // The control was made straight from the registrar and given to no owner here, so the test
    // frees it.
    delete made;
}

TEST(MultiXY, InspectorRowsAreWrittenOnlyWhenChangedAndReadBack)
{
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    // getPropertyNames fills the rows from the front and returns their number; the buffer has more
    // room than the three it uses.
    std::array<PropertyEntry, 8> rows;
    ASSERT_EQ(pad->getPropertyNames(rows.data()), 3);
    EXPECT_STREQ(rows[0].name, "Handle Radius");
    EXPECT_STREQ(rows[1].name, "Border Offset");
    EXPECT_STREQ(rows[2].name, "Allow Disable");
    // Taken before any change: a row still at its default has to be missing from the script.
    const std::string plain = AM_ControlRig::scriptOf(pad);
    EXPECT_EQ(plain.find("name='Handle Radius'"), std::string::npos) << plain;

    pad->readLayoutProperty("Handle Radius", 0, "14");
    pad->readLayoutProperty("Border Offset", 0, "3.5");
    pad->readLayoutProperty("Allow Disable", 0, "YES");
    const std::string script = AM_ControlRig::scriptOf(pad);
    EXPECT_NE(script.find("name='Handle Radius' id='0' value='14.00'"), std::string::npos) << script;
    EXPECT_NE(script.find("name='Border Offset' id='0' value='3.50'"), std::string::npos) << script;
    EXPECT_NE(script.find("name='Allow Disable' id='0' value='YES'"), std::string::npos) << script;
}

// The PROPERTY reader checks no number row: the pad holds its radius and
// offset to the rows' limits and so that the handles keep at least one
// pixel to move over (w - 2g >= 1), else the mapping divides by zero.
TEST(MultiXY, RadiusAndOffsetFromAScriptAreHeldToTheirRowsAndTheBounds)
{
    struct Case {
        float w, h;
        const char* key;
        const char* value;
        float radius, offset;
        bool logged;
    };
    // The limit comes from the shorter side: radius plus offset may reach (side - 1) / 2. For 128
    // that is 63.5, so with radius 10 the offset stops at 53.5; for 200 by 21 it is 10, which
    // leaves no offset. In the 4 by 4 pad the limit would be 1.5, but the radius row's minimum of
    // 2 wins. A "nan" leaves the default of 10.
    const Case cases[] = {
        {128, 128, "Handle Radius", "500", 63.5f, 0, true},  {128, 128, "Handle Radius", "1", 2, 0, true},
        {128, 128, "Border Offset", "-5", 10, 0, true},      {128, 128, "Border Offset", "60", 10, 53.5f, true},
        {128, 128, "Handle Radius", "nan", 10, 0, true},     {128, 128, "Handle Radius", "20", 20, 0, false},
        {200, 21, "Border Offset", "40", 10, 0, true},       {4, 4, "Handle Radius", "30", 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value + " in " + std::to_string(c.w));
        AM_MultiXYRig rig;
        const float rect[4] = {0, 0, c.w, c.h};
        AM_View_MultiXY* pad = rig.pad(rect);
        AM_LogCapture log;
        pad->readLayoutProperty(c.key, 0, c.value);
        EXPECT_FLOAT_EQ(pad->handleRadius, c.radius);
        EXPECT_FLOAT_EQ(pad->borderOffset, c.offset);
        // A message is logged exactly when the value had to be altered or refused; the 20 that
        // fits passes silently.
        EXPECT_EQ(!log.take().empty(), c.logged);
    }
}

TEST(MultiXY, AMappingWithNoRoomLeftStaysFiniteAndInRange)
{
    // An inspector edit or a resize after the script: the span is held at 1 pixel.
    AM_MultiXYRig rig;
    const float rect[4] = {0, 0, 10, 10};
    AM_View_MultiXY* pad = rig.pad(rect);
    rig.bindHandles(pad, {0});
    // Written straight to the fields, past the limits that reading a script applies. Radius 10
    // plus offset 5 on both sides of a 10 pixel pad would give a span of -20.
    pad->handleRadius = 10;
    pad->borderOffset = 5;
    const Point c = pad->getHandlePosition(0);
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
    press(pad, AM_MultiXYRig::centre(pad, 0));
    const float to[2] = {9, 1};
    // No drag comes first: the release itself moves the handle to its point, so the mapping back
    // to values runs here as well.
    pad->mouseUp(to);
    EXPECT_TRUE(std::isfinite(rig.value(rig.x[0])));
    EXPECT_GE(rig.value(rig.x[0]), 0.0f);
    EXPECT_LE(rig.value(rig.x[0]), 100.0f);
}

TEST(MultiXY, HandleStatesFollowTheBoundPortsAndAllowDisable)
{
    struct Case {
        const char* what;
        bool bindX, bindY, bindState, bindFocus;
        float stateValue, focusValue;
        bool allowDisable;
        int32_t expected;
    };
    // State is rounded before it is tested, so 0.5 becomes 1 and 0.4 becomes 0. A disabled handle
    // stays disabled even when FocusedXY names it, and a State of 0 that may not disable counts as
    // focused.
    const Case cases[] = {
        {"no X", false, true, true, false, 1, 0, false, P::ABSENT},
        {"no Y", true, false, true, false, 1, 0, false, P::ABSENT},
        {"no State", true, true, false, false, 0, 0, true, P::NORMAL},
        {"State 1", true, true, true, false, 1, 0, true, P::NORMAL},
        {"State 0.5 rounds away from zero", true, true, true, false, 0.5f, 0, true, P::NORMAL},
        {"State 0.4", true, true, true, false, 0.4f, 0, true, P::DISABLED},
        {"State 0, disabling allowed", true, true, true, false, 0, 0, true, P::DISABLED},
        {"State 0, disabling not allowed", true, true, true, false, 0, 0, false, P::FOCUSED},
        {"named by FocusedXY", true, true, true, true, 1, 1, false, P::FOCUSED},
        {"FocusedXY names another", true, true, true, true, 1, 2, false, P::NORMAL},
        {"FocusedXY names a disabled one", true, true, true, true, 0, 1, true, P::DISABLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AM_MultiXYRig rig;
        AM_View_MultiXY* pad = rig.pad();
        pad->allowDisable = c.allowDisable;
        // Handle 1 is the one examined, so a focus value of 1 names it and 2 names a neighbour.
        const int32_t h = 1;
        rig.value(rig.state[h]) = c.stateValue;
        rig.value(rig.focus) = c.focusValue;
        if (c.bindX) {
            rig.bind(pad, P::xPort(h), rig.x[h]);
        }
        if (c.bindY) {
            rig.bind(pad, P::yPort(h), rig.y[h]);
        }
        if (c.bindState) {
            rig.bind(pad, P::statePort(h), rig.state[h]);
        }
        if (c.bindFocus) {
            rig.bind(pad, P::PORT_FOCUSED, rig.focus);
        }
        EXPECT_EQ(pad->getHandleState(h), c.expected);
        // Indexes just outside the range have to answer absent, whatever is bound.
        EXPECT_EQ(pad->getHandleState(-1), P::ABSENT);
        EXPECT_EQ(pad->getHandleState(P::HANDLE_COUNT), P::ABSENT);
    }
}

// The list runs from bottom to top: disabled, normal, then focused, with higher indexes lower
// inside each group. With focus on 2 and handle 3 disabled, that gives 3, then 1 and 0, then 2.
TEST(MultiXY, DrawOrderPutsTheFocusedOnTopAndLowerIndexesAboveHigherOnes)
{
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    pad->allowDisable = true;
    rig.bindHandles(pad, {0, 1, 2, 3}, true, true);
    EXPECT_EQ(drawOrder(pad), (std::vector<int32_t>{3, 2, 1, 0})) << "handle 0 focused by FocusedXY = 0";
    rig.value(rig.focus) = 2;
    rig.value(rig.state[3]) = 0;
    EXPECT_EQ(drawOrder(pad), (std::vector<int32_t>{3, 1, 0, 2})) << "disabled at the bottom";
    // Handle 3 moves from the bottom group to the top one, where it still lies under handle 2
    // because its index is higher.
    pad->allowDisable = false;
    EXPECT_EQ(drawOrder(pad), (std::vector<int32_t>{1, 0, 3, 2})) << "a State 0 counts as focused";
    pad->connectParameter(P::xPort(0), nullptr);
    EXPECT_EQ(drawOrder(pad), (std::vector<int32_t>{1, 3, 2})) << "absent handles are left out";
}

TEST(MultiXY, HitTestIsStrictAtTheRadiusAndOverlapsGoToTheFocusedThenTheLowerIndex)
{
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    rig.bindHandles(pad, {0, 1, 2});
    // The three handles start at (50, 50), which maps to 10 + 54 = 64 on both axes, so they lie
    // exactly on top of each other.
    const Point c = AM_MultiXYRig::centre(pad, 0);
    ASSERT_FLOAT_EQ(c.x, 64.0f);
    ASSERT_FLOAT_EQ(c.y, 64.0f);
    const float atRadius[2] = {c.x + 10.0f, c.y};
    EXPECT_EQ(pad->handleAt(atRadius), -1) << "exactly the radius away misses";
    const float inside[2] = {c.x + 9.9f, c.y};
    EXPECT_EQ(pad->handleAt(inside), 0) << "all three overlap: the lowest index";
    // Until now no focus port was bound. Naming handle 2 lifts it above the others, and the hit
    // test follows what is seen on top.
    rig.bind(pad, P::PORT_FOCUSED, rig.focus);
    rig.value(rig.focus) = 2;
    EXPECT_EQ(pad->handleAt(inside), 2) << "the focused one";
}

TEST(MultiXY, WithOneHandlePresentAMissOrAContextClickFocusesIt)
{
    for (const bool contextClick : {false, true}) {
        SCOPED_TRACE(contextClick ? "context click" : "press that misses");
        AM_MultiXYRig rig;
        AM_View_MultiXY* pad = rig.pad();
        // Handle 2 is the sole one with X and Y, so the pad can pick it without a hit.
        rig.bindHandles(pad, {2}, false, true);
        press(pad, Point{1, 1}, 0);
        if (contextClick) {
            rig.viewMan.closeMenu();
            // The press has already moved the focus to 2. It is put back so that the context click
            // has to move it by itself.
            rig.value(rig.focus) = 0;
            rig.contextMenu(pad, Point{120, 120});
        }
        EXPECT_EQ(rig.value(rig.focus), 2.0f);
        EXPECT_EQ(pad->getFocusedHandle(), 2);
        EXPECT_FALSE(pad->isDragging());
    }
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    rig.bindHandles(pad, {1, 2}, false, true);
    rig.value(rig.focus) = 3;
    press(pad, Point{1, 1});
    EXPECT_EQ(rig.value(rig.focus), 3.0f) << "two present: a miss focuses none";
}

// Deltas are divided by 1.08 and the result is rounded: 10.8 gives 10 units, 5.5 gives 5.09 and
// lands on 55, and -0.6 gives 49.44 and lands on 49. Y grows upwards, so -21.6 raises it by 20.
// Far moves stop at the ends of the range.
TEST(MultiXY, ADragKeepsTheGrabOffsetAndLandsOnWholeUnits)
{
    struct Case {
        float dx, dy;
        float x, y;
    };
    // 108 pixels span 100 units: 1.08 pixels a unit.
    const Case cases[] = {
        {10.8f, -21.6f, 60, 70}, {5.5f, 0, 55, 50}, {-0.6f, 0, 49, 50}, {1000, 1000, 100, 0}, {-1000, -1000, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        AM_MultiXYRig rig;
        AM_View_MultiXY* pad = rig.pad();
        rig.bindHandles(pad, {0}, false, true);
        // Names an absent handle, so the press has to change the focus for the check below to
        // pass.
        rig.value(rig.focus) = 3;
        const Point grab{66, 63}; // 2 right of and 1 above the centre (64, 64)
        press(pad, grab);
        EXPECT_EQ(rig.value(rig.focus), 0.0f) << "the pressed handle is focused";
        ASSERT_TRUE(pad->isDragging());
        // Measured from the grab point, not the centre. If the pad forgot the offset, a move of
        // 5.5 would count as 7.5 and end on 57 instead of 55.
        const float to[2] = {grab.x + c.dx, grab.y + c.dy};
        pad->mouseDrag(to);
        EXPECT_FLOAT_EQ(rig.value(rig.x[0]), c.x);
        EXPECT_FLOAT_EQ(rig.value(rig.y[0]), c.y);
        pad->mouseUp(to);
        EXPECT_FALSE(pad->isDragging());
        const float later[2] = {0, 0};
        pad->mouseDrag(later);
        EXPECT_FLOAT_EQ(rig.value(rig.x[0]), c.x) << "no drag after the release";
    }
}

// A pixel is worth 0.01 units here, whatever the pad's size: 7 pixels right give 50.07. The checks
// allow a small tolerance because hundredths have no exact float value.
TEST(MultiXY, AShiftDragMovesAHundredthAPixelAndLandsOnHundredths)
{
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    rig.bindHandles(pad, {0});
    press(pad, Point{64, 64}, AM_InputModifier::SHIFT);
    const float to[2] = {64 + 7, 64 - 3};
    pad->mouseDrag(to);
    EXPECT_NEAR(rig.value(rig.x[0]), 50.07f, 1e-4f);
    EXPECT_NEAR(rig.value(rig.y[0]), 50.03f, 1e-4f) << "moving up raises Y";
    // The release applies its own point, counted from the press and not from the last drag: 250.4
    // pixels give 52.504, rounded to 52.50, and Y is back at 50.
    const float release[2] = {64 + 250.4f, 64};
    pad->mouseUp(release);
    EXPECT_NEAR(rig.value(rig.x[0]), 52.50f, 1e-4f);
    EXPECT_NEAR(rig.value(rig.y[0]), 50.0f, 1e-4f);
    pad->setHandleValues(0, 12.345f, 0.5f);
    EXPECT_FLOAT_EQ(rig.value(rig.x[0]), 12.0f) << "whole units again once the drag is over";
    EXPECT_FLOAT_EQ(rig.value(rig.y[0]), 1.0f) << "halves away from zero";
}

// The edits of press, drag and release have to join into a single undo step. The engine changes
// both blocks in the middle of it, and neither change may be taken for part of the user's edit.
TEST(MultiXY, ADragIsOneUndoStepThatNeverWritesTheEngineBlocksBack)
{
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    rig.bindHandles(pad, {0}, true, true);
    rig.bindMenu(pad);
    rig.setBytes(rig.menu, MenuBlock().action("Old", 1).end().bytes);
    const float grab[2] = {64, 64};
    ASSERT_TRUE(pad->handlePress(grab, 0));
    // 21.6 pixels at 1.08 a unit are 20 units, which takes X from 50 to 70.
    const float to[2] = {64 + 21.6f, 64};
    pad->handleDrag(to);
    // The engine rewrites its menu and takes a command while the drag runs.
    rig.setBytes(rig.menu, MenuBlock().action("New", 2).end().bytes);
    rig.setBytes(rig.command, {1, 2, 3, 4});
    pad->handleRelease(to);
    ASSERT_EQ(rig.value(rig.x[0]), 70.0f);
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(rig.value(rig.x[0]), 50.0f);
    EXPECT_TRUE(rig.updatesOf(rig.menu).empty()) << "the engine's menu is read only";
    EXPECT_TRUE(rig.updatesOf(rig.command).empty()) << "an undo sends no command";
}

TEST(MultiXY, APressOnADisabledHandleStartsNoDrag)
{
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    pad->allowDisable = true;
    rig.bindHandles(pad, {0, 1}, true, true);
    rig.value(rig.state[0]) = 0;
    rig.value(rig.focus) = 1;
    // Sends handle 1 to the lower left corner, centred on (10, 118), so that the press at (64, 64)
    // can hit nothing but the disabled handle 0.
    rig.setXY(1, 0, 0);
    press(pad, Point{64, 64});
    EXPECT_FALSE(pad->isDragging());
    EXPECT_EQ(rig.value(rig.focus), 1.0f);
    const float twice[2] = {64, 64};
    pad->doubleClick(twice, 0);
    EXPECT_EQ(rig.value(rig.x[0]), 50.0f) << "nor does a double click";
    // The value alone could not show a write of the same 50, so the sent updates are checked too.
    EXPECT_TRUE(rig.updatesOf(rig.x[0]).empty());
}

TEST(MultiXY, DoubleClickFocusesTheHandleAndSetsItsDefaults)
{
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    rig.bindHandles(pad, {0, 1}, false, true);
    // Puts handle 1 at (20.8, 20.8), clear of handle 0 at (64, 64), so the double click has one
    // possible target.
    rig.setXY(1, 10, 90);
    const Point c = AM_MultiXYRig::centre(pad, 1);
    const float at[2] = {c.x, c.y};
    pad->doubleClick(at, 0);
    EXPECT_EQ(rig.value(rig.focus), 1.0f);
    EXPECT_EQ(rig.value(rig.x[1]), 50.0f);
    EXPECT_EQ(rig.value(rig.y[1]), 50.0f);
    // Hits no handle. With two of them present the pad picks none, and the focus stays.
    const float nowhere[2] = {2, 126};
    pad->doubleClick(nowhere, 0);
    EXPECT_EQ(rig.value(rig.focus), 1.0f);
}

TEST(MultiXY, ValueReadOutNamesTheHandleAndSignsBothCoordinates)
{
    struct Case {
        int32_t handle;
        float x, y;
        const char* name;
        const char* text;
    };
    // The name counts handles from 1. Both numbers carry a sign, zero included, and at least two
    // digits before the point. 0.4 is first rounded to a whole unit and reads +00.0, and 250 is
    // held to the range's end of 100.
    const Case cases[] = {
        {1, 0, 100, "X/Y2", "+00.0/+100.0"},  {0, 5, -12.5f, "X/Y1", "+05.0/-12.5"},
        {3, -100, 0.4f, "X/Y4", "-100.0/+00.0"}, {2, 250, -250, "X/Y3", "+100.0/-100.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Y of -12.5 is a hundredth value: it is set during a fine drag.
        AM_MultiXYRig rig(32 * 16, 4, AM_MultiXYRanges{-100, 100, -100, 100});
        AM_View_MultiXY* pad = rig.pad();
        rig.bindHandles(pad, {0, 1, 2, 3});
        // Outside a fine drag -12.5 would be rounded to a whole unit before it reached the
        // read-out. The press on handle 0 just switches hundredths on; the values are then set by
        // index.
        if (c.y == -12.5f) {
            press(pad, AM_MultiXYRig::centre(pad, 0), AM_InputModifier::SHIFT);
        }
        pad->setHandleValues(c.handle, c.x, c.y);
        AM_ViewSlot* info = rig.viewMan.getViewSlot(0);
        EXPECT_STREQ(info->name, c.name);
        EXPECT_STREQ(info->text, c.text);
        ASSERT_FALSE(rig.viewMan.slotValues.empty());
        EXPECT_EQ(rig.viewMan.slotValues.back(), (std::pair<int32_t, int32_t>{0, 1}));
    }
}

TEST(MultiXY, WheelSkipsDisabledAbsentAndFocusedHandlesAndWrapsBothWays)
{
    for (const bool focusBound : {true, false}) {
        SCOPED_TRACE(focusBound ? "FocusedXY bound" : "focus kept by the pad");
        AM_MultiXYRig rig;
        AM_View_MultiXY* pad = rig.pad();
        pad->allowDisable = true;
        rig.bindHandles(pad, {0, 1, 3}, true, focusBound); // handle 2 absent
        rig.value(rig.state[1]) = 0;                        // handle 1 disabled
        // Handles 0 and 3 alone can take the focus, so the walk alternates between them. From 0 a
        // step up passes 1 and 2 and reaches 3, and the next one wraps to 0. A step of 0.5 still
        // moves the focus.
        const struct {
            float step;
            int32_t focus;
        } steps[] = {{1, 3}, {1, 0}, {-1, 3}, {-1, 0}, {-3, 3}, {0.5f, 0}};
        for (const auto& s : steps) {
            pad->beginWheelGesture();
            pad->mouseWheel(s.step, 0);
            pad->endWheelGesture();
            EXPECT_EQ(pad->getFocusedHandle(), s.focus) << "step " << s.step;
            if (focusBound) {
                EXPECT_EQ(rig.value(rig.focus), static_cast<float>(s.focus));
            }
        }
        EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 0) << "wheel steps record no undo step";
        // Leaves handle 0 as the one normal handle. The wheel must then keep the focus and also
        // send nothing, which the update count taken next can show.
        rig.value(rig.state[3]) = 0;
        const size_t before = rig.updatesOf(rig.focus).size();
        pad->mouseWheel(1, 0);
        pad->mouseWheel(-1, 0);
        EXPECT_EQ(pad->getFocusedHandle(), 0) << "no other normal handle: the focus stays";
        EXPECT_EQ(rig.updatesOf(rig.focus).size(), before);
    }
}

// Handle 1 gets two treatments from one State of 0: drawing takes it for focused, with frame value
// 1, while the wheel still passes over it. The drawn state alone therefore does not tell whether a
// handle can be reached by the wheel.
TEST(MultiXY, WithoutAllowDisableAStateZeroHandleIsDrawnAsFocusedAndNeverWheeledTo)
{
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    rig.bindHandles(pad, {0, 1, 2}, true, true);
    rig.value(rig.state[1]) = 0;
    std::vector<AM_TestShape*> shapes;
    for (int32_t i = 0; i < 3; ++i) {
        shapes.push_back(new AM_TestShape(&rig.viewMan, 0, "strip"));
        rig.viewMan.addGraphic(shapes.back());
        pad->setGraphicSlot(shapes.back(), P::GRAPHIC_FIRST_HANDLE + i);
    }
    AM_RecordingContext context;
    pad->draw(context);
    ASSERT_EQ(shapes[1]->draws.size(), 1u);
    EXPECT_EQ(shapes[1]->draws[0].value, 1.0f) << "frame of a focused handle";
    EXPECT_EQ(shapes[0]->draws[0].value, 1.0f) << "FocusedXY = 0";
    EXPECT_EQ(shapes[2]->draws[0].value, 0.5f);
    // Handles 0 and 1 are both in the focused group, where the lower index lies on top.
    EXPECT_EQ(drawOrder(pad), (std::vector<int32_t>{2, 1, 0}));
    pad->mouseWheel(1, 0);
    EXPECT_EQ(rig.value(rig.focus), 2.0f);
    // The next handle, 3, is absent, so the walk wraps round to 0.
    pad->mouseWheel(1, 0);
    EXPECT_EQ(rig.value(rig.focus), 0.0f) << "handle 1 is passed over";
}

// Ports that are not bound are missing from the list, here those of handles 1 and 2. The rest come
// in port order: the focus, the states, then X and Y handle by handle. The two blocks are bound as
// well, so their absence is not for want of a parameter.
TEST(MultiXY, TheBoundHandlePortsAreMidiLearnableAndTheBlocksAreNot)
{
    AM_MultiXYRig rig;
    AM_View_MultiXY* pad = rig.pad();
    rig.bindHandles(pad, {0, 3}, true, true);
    rig.bindMenu(pad);
    std::vector<const ParamDef*> learnable;
    pad->collectLearnableParameters(learnable);
    std::vector<int32_t> indexes;
    for (const ParamDef* p : learnable) {
        indexes.push_back(p->index);
    }
    EXPECT_EQ(indexes, (std::vector<int32_t>{rig.focus, rig.state[0], rig.state[3], rig.x[0], rig.y[0], rig.x[3],
                                             rig.y[3]}));
}

} // namespace
