// The meta XY pad: drag steps by range (the two groups' own thresholds),
// the relative drag with Shift's fine steps and the sensitivities, the
// Control mirror, the wheel, the grab circle of display mode 2 (presses
// outside it do nothing; it fades back in on the timer), the pan-width
// double-click and drawing, parameters without a range, the selection
// assignment and the value-text submenus of the edit menu, and the
// GUI-script keys (none in mode 0, each once otherwise, a round trip gives
// the same lines).

#include "AM_View/Controls/Pads/AM_View_MetaXY.h"

#include "AM_View/Controls/AM_ValueViewsRig.h"
#include "AM_View/support/AM_RecordingContext.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

using Pad = AM_View_MetaXY;

struct MetaXYRig : AM_ValueViewsRig {
    Pad* pad = nullptr;
    // Maps a port to its parameter's index in the engine. Ports 0 to 3 are the horizontal group
    // and 4 to 7 the vertical one, so port 5 is "Y2".
    int32_t params[Pad::PORT_COUNT] = {};

    /// A 100 x 100 pad at (0, 0); parameters "X1" .. "X4", "Y1" .. "Y4" of
    /// module "Mod" with range minimum .. maximum at value, bound in port order.
    explicit MetaXYRig(float minimum = -100, float maximum = 100, float value = 0, int32_t bound = Pad::PORT_COUNT)
    {
        addType("MetaXY", &Pad::create, 28, 28, CAPTION_BELOW);
        for (int32_t i = 0; i < Pad::PORT_COUNT; ++i) {
            const std::string shortName = (i < 4 ? "X" : "Y") + std::to_string(i % 4 + 1);
            params[i] = engine.addParameter("Mod", shortName.c_str(), shortName.c_str(), AM_ParamTypeReal, minimum,
                                            maximum, value);
        }
        connect();
        const float rect[4] = {0, 0, 100, 100};
        pad = make<Pad>("MetaXY", rect);
        // All eight parameters exist in any case; bound only says how many ports get one, counted
        // from port 0. Tests with 0 choose their own ports afterwards.
        for (int32_t i = 0; i < bound; ++i) {
            pad->connectParameter(i, bridge.getParameterRecord(params[i], false));
        }
    }
    float value(int32_t port) const { return engine.values[static_cast<size_t>(params[port])]; }
    // Stores the value first and then reports it through the bridge, so that whoever handles the
    // notice already finds the new value in the engine.
    void setValue(int32_t port, float v)
    {
        engine.values[static_cast<size_t>(params[port])] = v;
        bridge.parameterChanged(params[port], &engine.values[static_cast<size_t>(params[port])], false);
    }
    // The answer of the press is deliberately not checked, so the same helper also serves tests in
    // which the pad has to refuse it.
    void drag(Point from, Point to, int32_t modifiers = 0)
    {
        const float a[2] = {from.x, from.y};
        const float b[2] = {to.x, to.y};
        pad->handlePress(a, modifiers);
        pad->handleDrag(b);
        pad->handleRelease(b);
    }
};

TEST(MetaXYPad, TheDragStepFollowsTheRangeWithEachGroupsThresholds)
{
    struct Case {
        float range;
        float x, y;
    };
    // The groups differ in two rows: at 2000 only the vertical step has gone up to 20, and at 6000
    // only the horizontal one to 100. A range of 0 still gets a step of 0.04.
    const Case cases[] = {{1000, 10, 10}, {2000, 10, 20}, {6000, 100, 20}, {20000, 200, 200}, {200, 4, 4},
                          {150, 2, 2},    {100, 1, 1},    {50, 0.4f, 0.4f}, {10, 0.2f, 0.2f}, {0, 0.04f, 0.04f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        MetaXYRig rig(0, c.range);
        EXPECT_FLOAT_EQ(rig.pad->getDragStepX(), c.x);
        EXPECT_FLOAT_EQ(rig.pad->getDragStepY(), c.y);
    }
}

TEST(MetaXYPad, ADragAddsTheMovementSinceThePressScaledByStepShiftAndSensitivity)
{
    MetaXYRig rig(-100, 100, 10, 1);
    // With port 4 next to port 0 there is one parameter per axis, so each direction of the drag
    // can be checked by itself.
    rig.pad->connectParameter(4, rig.bridge.getParameterRecord(rig.params[4], false));
    // Range 200: step 4; half a step per pixel, 0.04 per pixel with Shift.
    rig.drag({50, 50}, {53, 48});
    EXPECT_FLOAT_EQ(rig.value(0), 10 + 3 * 2);
    EXPECT_FLOAT_EQ(rig.value(4), 10 + 2 * 2) << "up is positive";
    // The drag moved two parameters, and both changes belong to a single undo step.
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);

    rig.pad->controlSensitivityX = 2.5f;
    rig.setValue(0, 0);
    rig.drag({50, 50}, {60, 50}, AM_InputModifier::SHIFT);
    // With Shift a pixel is worth a hundredth of the step, so 10 pixels give 0.4, and the
    // sensitivity of 2.5 makes it 1. The comparison allows a small error because the factors are
    // not exact as floats.
    EXPECT_NEAR(rig.value(0), 10 * 0.04f * 2.5f, 1e-5f);

    // Back at the press point the pressed values return; the clamps hold.
    const float a[2] = {50, 50};
    const float far[2] = {900, 50};
    rig.setValue(0, 90);
    rig.pad->handlePress(a, 0);
    rig.pad->handleDrag(far);
    // 850 pixels at 2 each and a sensitivity of 2.5 would add 4250, which is held at the maximum
    // of 100.
    EXPECT_FLOAT_EQ(rig.value(0), 100);
    // The movement is counted from the press and added to the value pressed at, not to the last
    // clamped one. Returning to the press point therefore gives 90 again and not 100 minus the way
    // back.
    rig.pad->handleDrag(a);
    rig.pad->handleRelease(a);
    EXPECT_FLOAT_EQ(rig.value(0), 90);
}

TEST(MetaXYPad, TheDragShowsEachValueWithItsGroupsFormatter)
{
    MetaXYRig rig(-100, 100, 0, 2);
    // Port 1 has a formatter of its own; the horizontal group shows through port 0's.
    rig.pad->getPort(1)->formatter = nullptr;
    // Five pixels at half the step of 4 add 10, shown as "10.00". Both horizontal ports write to
    // the same info slot, so the text of port 1 is the one left standing.
    rig.drag({50, 50}, {55, 50});
    AM_ViewSlot* info = rig.viewMan.getViewSlot(0);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "X2") << "the last port of the drag";
    EXPECT_STREQ(info->text, "10.00");

    MetaXYRig bare(-100, 100, 0, 1);
    bare.pad->getPort(0)->formatter = nullptr;
    // The name is emptied before the drag, so that a line written by this drag could not be
    // mistaken for an older one.
    bare.viewMan.getViewSlot(0)->name[0] = '\0';
    bare.drag({50, 50}, {55, 50});
    EXPECT_STREQ(bare.viewMan.getViewSlot(0)->name, "") << "no group formatter, no line";
}

TEST(MetaXYPad, ControlAtThePressMirrorsTheSecondAndFourthPairsAndTheWheelMovesTheVerticalGroup)
{
    MetaXYRig rig;
    rig.drag({50, 50}, {60, 40}, AM_InputModifier::CONTROL);
    EXPECT_TRUE(rig.pad->isMirrored());
    for (int32_t port = 0; port < Pad::PORT_COUNT; ++port) {
        SCOPED_TRACE(port);
        // The mirrored ports are 1 and 3 of each group, so 1, 3, 5 and 7. Ten pixels right and ten
        // up are worth 20 in both directions, and the mirrored ports get -20.
        const float sign = port % 4 == 1 || port % 4 == 3 ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ(rig.value(port), sign * 20);
    }

    MetaXYRig wheel;
    // One notch is worth a full step of 4, and with Shift a hundredth of it, 0.04. Control mirrors
    // only the notch it is held for, so port 5 goes up by 4 with the first and down by 0.04 with
    // the second.
    wheel.pad->mouseWheel(1, 0);
    wheel.pad->mouseWheel(1, AM_InputModifier::CONTROL | AM_InputModifier::SHIFT);
    EXPECT_FLOAT_EQ(wheel.value(0), 0) << "the horizontal group stays";
    EXPECT_FLOAT_EQ(wheel.value(4), 4 + 0.04f);
    EXPECT_FLOAT_EQ(wheel.value(5), 4 - 0.04f);
}

TEST(MetaXYPad, GrabFeedbackIgnoresPressesOutsideTheCircleAndFadesBackIn)
{
    MetaXYRig rig;
    rig.pad->displayMode = Pad::GRAB_FEEDBACK;
    AM_TestShape* circle = rig.shape("circle", 40, 40);
    rig.pad->setGraphicSlot(circle, Pad::GRAPHIC_GRAB_FEEDBACK);
    // The radius is half the width of the circle's graphic, 40 / 2 = 20, around the pad's centre
    // at (50, 50). A press at x 71 is 21 away and misses it by one.
    EXPECT_FLOAT_EQ(rig.pad->grabRadius(), 20);
    rig.bridge.calls.clear();
    rig.drag({50 + 21, 50}, {90, 10});
    EXPECT_TRUE(rig.bridge.callsOf("update").empty()) << "outside the circle";
    circle->setWidth(60); // the image loader finished: the circle grows
    // The same press now hits, since a width of 60 gives a radius of 30. The radius has to be
    // taken from the graphic at each press, as a stored one would still be 20.
    rig.drag({50 + 21, 50}, {80, 50});
    EXPECT_FLOAT_EQ(rig.value(0), 9 * 2);

    // While grabbing the drawing takes the circle away; after the release
    // it comes back at 0.58 and is opaque after seven ticks.
    const float a[2] = {50, 50};
    rig.pad->handlePress(a, 0);
    AM_RecordingContext context;
    // The drawing during the grab is a needed step, because it is what brings the level down to 0.
    // Without it there would be nothing to fade back in after the release.
    rig.pad->draw(context);
    AM_ControlRig::tick(rig.pad);
    EXPECT_FLOAT_EQ(rig.pad->getFeedbackLevel(), 0) << "no fade while grabbing";
    rig.pad->handleRelease(a);
    AM_ControlRig::tick(rig.pad);
    EXPECT_FLOAT_EQ(rig.pad->getFeedbackLevel(), 0.58f);
    // Together with the tick before, this makes six, and the level is still below 1. The seventh
    // tick has to reach exactly 1.
    AM_ControlRig::tick(rig.pad, 5);
    EXPECT_LT(rig.pad->getFeedbackLevel(), 1);
    AM_ControlRig::tick(rig.pad);
    EXPECT_FLOAT_EQ(rig.pad->getFeedbackLevel(), 1);
}

TEST(MetaXYPad, PanWidthDoubleClickTogglesTheWidthsAndCentresThePans)
{
    MetaXYRig rig(0, 100, 30, 0);
    const int32_t pan = rig.engine.addParameter("Mix", "Pan", "Pan", AM_ParamTypeReal, -100, 100, 0);
    // The pan was added after the rig had connected, so the rig connects again before the bridge
    // is asked for its record.
    rig.connect();
    rig.pad->connectParameter(0, rig.bridge.getParameterRecord(pan, false));
    rig.pad->connectParameter(4, rig.bridge.getParameterRecord(rig.params[4], false));
    rig.pad->connectParameter(5, rig.bridge.getParameterRecord(rig.params[5], false));
    rig.pad->displayMode = Pad::PAN_WIDTH;
    rig.engine.values[static_cast<size_t>(pan)] = 40;
    // In this mode port 0 holds the pan and ports 4 and 5 the widths, which start at 30. The
    // centre of the pan's -100 .. 100 is 0, so its 40 has to go in the same double-click.
    const float at[2] = {50, 50};
    rig.pad->handleDoubleClick(at, 0);
    EXPECT_FLOAT_EQ(rig.value(4), 100) << "no width at its maximum: all to the maximum";
    EXPECT_FLOAT_EQ(rig.value(5), 100);
    EXPECT_FLOAT_EQ(rig.engine.values[static_cast<size_t>(pan)], 0);
    // Port 4 is still at its maximum of 100 and only port 5 is lowered. One width at the maximum
    // is enough to send both to the minimum, so the widths cannot end up swapped.
    rig.setValue(5, 20);
    rig.pad->handleDoubleClick(at, 0);
    EXPECT_FLOAT_EQ(rig.value(4), 0) << "one at its maximum: all to the minimum";
    EXPECT_FLOAT_EQ(rig.value(5), 0);
}

TEST(MetaXYPad, PanWidthDrawsTheNarrowedFieldInsideThePad)
{
    MetaXYRig rig(0, 100, 50, 0);
    const int32_t pan = rig.engine.addParameter("Mix", "Pan", "Pan", AM_ParamTypeReal, -100, 100, 80);
    rig.connect();
    rig.pad->connectParameter(0, rig.bridge.getParameterRecord(pan, false));
    rig.pad->connectParameter(4, rig.bridge.getParameterRecord(rig.params[4], false));
    rig.pad->displayMode = Pad::PAN_WIDTH;
    rig.pad->displayLineWidth = 2;
    rig.pad->displayPaddingHigh = 3;
    rig.pad->setColourSlot(rig.colour("info", 0x20C040FF), Pad::DISPLAY_INFO);
    AM_ShapeRecordingContext context;
    rig.pad->draw(context);
    // Pan 0.8, width 0.5 narrowed to 0.2: from 0.6 to 1.0, at 80 % and 100 %.
    ASSERT_EQ(context.lines.size(), 2u);
    EXPECT_FLOAT_EQ(context.lines[0].a.x, 80);
    EXPECT_FLOAT_EQ(context.lines[0].a.y, 3);
    // The padding of 3 is taken off at both ends of the height, so the line runs from 3 to 97.
    EXPECT_FLOAT_EQ(context.lines[0].b.y, 97);
    EXPECT_FLOAT_EQ(context.lines[1].a.x, 99) << "held half a line inside";
    ASSERT_EQ(context.fills.size(), 1u);
    // The fill lies between the two lines as drawn, from 80 to 99, so the right line's shift
    // inwards also makes the field 19 wide instead of 20.
    EXPECT_FLOAT_EQ(context.fills[0].rect.x, 80);
    EXPECT_FLOAT_EQ(context.fills[0].rect.width, 19);
    // The colour keeps its first three bytes and only the last one changes: 0.4 of 255 is 102,
    // which is 0x66.
    EXPECT_EQ(context.fills[0].rgba, 0x20C04066u) << "the colour at alpha 0.4";
}

TEST(MetaXYPad, ParametersWithoutARangeGiveNoNumbersThatAreNot)
{
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        // Minimum, maximum and value are all 5, so anything that divides by the range would divide
        // by zero. The pad is run through each display mode, since each one draws in its own way.
        MetaXYRig rig(5, 5, 5);
        rig.pad->displayMode = mode;
        rig.pad->setColourSlot(rig.colour("info", 0x20C040FF), Pad::DISPLAY_INFO);
        for (int32_t g = Pad::GRAPHIC_INDICATOR1; g <= Pad::GRAPHIC_INDICATOR4; ++g) {
            rig.pad->setGraphicSlot(rig.shape("indicator"), g);
        }
        rig.bridge.calls.clear();
        rig.drag({50, 50}, {70, 30}, AM_InputModifier::SHIFT);
        rig.pad->mouseWheel(1, 0);
        const float at[2] = {50, 50};
        rig.pad->handleDoubleClick(at, 0);
        // Neither the drag nor the wheel nor the double-click may send a value, because a
        // parameter with a single possible value has nowhere to go.
        EXPECT_TRUE(rig.bridge.callsOf("update").empty());
        AM_ShapeRecordingContext context;
        rig.pad->draw(context);
        for (const auto& line : context.lines) {
            EXPECT_FALSE(std::isnan(line.a.x) || std::isnan(line.b.x));
        }
        for (const auto& fill : context.fills) {
            EXPECT_FALSE(std::isnan(fill.rect.x) || std::isnan(fill.rect.width));
        }
    }
}

TEST(MetaXYPad, SelectionToXBindsPortZeroOfUpToFourSelectedControls)
{
    MetaXYRig rig(-100, 100, 0, 0);
    rig.viewMan.editorEnabled = true;
    std::vector<AM_ViewControl*> knobs;
    // Five controls are selected for a group of four ports, so one is left over. It must not spill
    // into port 4, the first of the vertical group, which is checked below.
    for (int32_t i = 0; i < 5; ++i) {
        const float rect[4] = {200.0f + 30.0f * static_cast<float>(i), 0, 20, 20};
        auto* knob = AM_TestKnob::create(&rig.viewMan, rect);
        rig.top->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);
        // The knobs take the parameters from params[3] on, and params[0] is bound to the pad
        // beforehand. Finding params[3] in port 0 afterwards therefore shows that the old binding
        // was replaced and not kept.
        knob->connectParameter(0, rig.bridge.getParameterRecord(rig.params[static_cast<size_t>(i) + 3], false));
        // The selected flag is added to the state the knob already has, so its other flags stay
        // set.
        knob->setState(knob->getState() | AM_ViewControl::STATE_SELECTED);
        knobs.push_back(knob);
    }
    rig.pad->connectParameter(0, rig.bridge.getParameterRecord(rig.params[0], false));
    rig.pad->setEditMode(true);
    const float at[2] = {10, 10};
    rig.pad->buildEditMenu(at, true);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Selection 2 X")));
    std::vector<const ParamDef*> bound;
    for (int32_t port = 0; port < 4; ++port) {
        bound.push_back(rig.pad->getPortParameter(port));
        EXPECT_NE(bound.back(), nullptr) << port;
    }
    EXPECT_EQ(bound[0]->index, rig.params[3]) << "the group was emptied first";
    EXPECT_EQ(rig.pad->getPortParameter(4), nullptr) << "the other group stays";
    // The assign mode is static and so common to all pads. It has to be back at none after the
    // menu entry, or it would still be in force for the next pad.
    EXPECT_EQ(Pad::getAssignMode(), Pad::ASSIGN_NONE);
}

TEST(MetaXYPad, TheEditMenuChoosesTheDisplayModeAndEachGroupsFormatter)
{
    MetaXYRig rig;
    rig.pad->setEditMode(true);
    const float at[2] = {10, 10};
    rig.pad->buildEditMenu(at, true);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("grab feedback")));
    EXPECT_EQ(rig.pad->displayMode, Pad::GRAB_FEEDBACK);

    // The menu is built anew for the second choice, and the table is read from this build, because
    // the positions and tags used below have to match the menu that is chosen from.
    rig.pad->buildEditMenu(at, true);
    const std::vector<AM_MenuEntry> table = rig.viewMan.menuTable();
    int32_t ySubmenu = -1;
    for (const AM_MenuEntry& entry : table) {
        // The title is tested first, as building a string from a null pointer is undefined.
        if (entry.title && std::string(entry.title) == "Value To String Y") {
            ySubmenu = entry.tag;
        }
    }
    ASSERT_GT(ySubmenu, 0);
    EXPECT_GT(rig.viewMan.findMenuEntry("Value To String X"), 0);
    // A formatter of the vertical group's submenu that is not "generic".
    for (size_t i = 0; i < table.size(); ++i) {
        const AM_MenuEntry& entry = table[i];
        // An entry names its submenu by carrying the parent's tag in the masked bits of its flags.
        // Filtering by this is needed because the horizontal group's submenu offers formatters
        // too, and a title alone would not tell which group it sets.
        if ((entry.flags & AM_MenuTable::PARENT_MASK) == static_cast<uint32_t>(ySubmenu) && entry.title &&
            std::string(entry.title) != "generic") {
            const std::string chosen = entry.title;
            // Entries are chosen by a number that counts from 1, while i counts from 0. The title
            // was copied before, so the comparison does not depend on the menu any more.
            ASSERT_TRUE(rig.viewMan.chooseMenuEntry(static_cast<int32_t>(i) + 1));
            EXPECT_EQ(rig.pad->getPort(4)->formatter->getName(), chosen);
            EXPECT_STREQ(rig.pad->getPort(0)->formatter->getName(), "generic");
            return;
        }
    }
    // Reached only when the submenu offers nothing but "generic". The test then fails, since it
    // would otherwise pass without having chosen anything.
    FAIL() << "no second formatter";
}

TEST(MetaXYPad, TheScriptHoldsTheOwnKeysOnceAndOnlyOutsideModeZero)
{
    const auto propertyLines = [](const std::string& script) {
        std::vector<std::string> lines;
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) {
            // A search backwards from position 0 can match only at the start of the line, so this
            // is a test for the prefix. Colours and graphics are left out because they are not
            // among the keys this test is about.
            if (line.rfind("PROPERTY", 0) == 0 && line.find("name='colours'") == std::string::npos &&
                line.find("name='graphics'") == std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    MetaXYRig rig;
    // None of these values is the default, so if mode 0 wrote changed settings they would appear
    // in the script.
    rig.pad->controlSensitivityX = 3;
    rig.pad->controlSensitivityY = 4;
    rig.pad->displayPaddingSides = 5;
    EXPECT_TRUE(propertyLines(AM_ControlRig::scriptOf(rig.pad)).empty()) << "mode 0 writes none";

    rig.pad->displayMode = Pad::PAN_WIDTH;
    const std::string first = AM_ControlRig::scriptOf(rig.pad);
    const std::vector<std::string> lines = propertyLines(first);
    ASSERT_EQ(lines.size(), 6u) << first;
    // The display mode is written first, and PAN_WIDTH appears as its number 1. Sensitivities are
    // written with six decimals, so 3 becomes 3.000000.
    EXPECT_EQ(lines[0], "PROPERTY control='" + std::string(rig.pad->getName()) +
                            "' name='displayMode' id='0' value='1'");
    EXPECT_NE(lines[4].find("name='controlSensitivityX' id='0' value='3.000000'"), std::string::npos);
    // The search is case-sensitive: "controlSensitivityX'" has a capital S and does not match, so
    // only the inspector's own row name could be found here.
    EXPECT_EQ(first.find("sensitivityX'"), std::string::npos) << "no inspector row besides";

    // Read into a fresh pad of the same name, written again: the same lines.
    MetaXYRig other;
    // The control's name is part of each line, so the two scripts can be equal only when both pads
    // have the same name.
    other.pad->setName(rig.pad->getName());
    for (const std::string& line : lines) {
        // The added 6 and 7 are the lengths of name=' and value=', which puts both positions on
        // the first character after the quote. The text then runs up to the next quote.
        const size_t key = line.find("name='") + 6;
        const size_t value = line.find("value='") + 7;
        other.pad->readLayoutProperty(line.substr(key, line.find('\'', key) - key).c_str(), 0,
                                      line.substr(value, line.find('\'', value) - value).c_str());
    }
    EXPECT_EQ(propertyLines(AM_ControlRig::scriptOf(other.pad)), lines);

    // Mode 0 read back: the sensitivities stay 1. One key sets one field;
    // the inspector's row names are read too.
    MetaXYRig plain;
    // Reading mode 0 must not reset the other fields. A script in that mode holds no
    // sensitivities, so the 1 they start with has to survive.
    plain.pad->readLayoutProperty("displayMode", 0, "0");
    EXPECT_FLOAT_EQ(plain.pad->controlSensitivityX, 1);
    plain.pad->readLayoutProperty("controlSensitivityY", 0, "2.5");
    EXPECT_FLOAT_EQ(plain.pad->controlSensitivityY, 2.5f);
    EXPECT_FLOAT_EQ(plain.pad->controlSensitivityX, 1);
    // This is the inspector's name for the same field, so it replaces the value that
    // "controlSensitivityX" would set.
    plain.pad->readLayoutProperty("sensitivityX", 0, "0.5");
    EXPECT_FLOAT_EQ(plain.pad->controlSensitivityX, 0.5f);
    // The text "nan" would parse as a float, but it would then spoil each value computed from the
    // sensitivity. It has to be refused, which leaves the 0.5 read just before.
    plain.pad->readLayoutProperty("controlSensitivityX", 0, "nan");
    EXPECT_FLOAT_EQ(plain.pad->controlSensitivityX, 0.5f) << "no number, no change";
}

} // namespace
