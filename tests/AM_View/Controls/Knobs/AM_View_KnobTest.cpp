// The knob: its drag modes (plain, fine, custom units, snapping, angle,
// stepped and modulo), the wheel and reset, the writes through the curve and
// their undo steps, the frame value, the modulation record with its depth
// drag and ring, its menus, and the faults of stepped values, names and
// blend rows that must end at once.

#include "AM_View/Controls/Knobs/AM_View_Knob.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_EntryMenuChecks.h"
#include "AM_View/support/AM_LogCapture.h"

#include "AM_View/GuiObject/AM_UndoObject.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Drives a rotary knob through its input calls and checks the outcome in the knob's value, in the
// update calls that reach the bridge and in the undo history. A test calls bound() first: it adds
// the parameters, connects the bridge and attaches port 0, in that order, so a test that needs a
// further parameter adds it before that call. drag() then plays a whole gesture from press to
// release. Most expected numbers follow from the range: 0..100 and 0..120 both give 0.5 per pixel,
// and y grows downward, so a smaller y raises the value.
struct KnobRig : AM_ControlRig {
    AM_View_Knob* knob = nullptr;

    KnobRig() { addType("Knob", &AM_View_Knob::create, 48, 48); }

    /// A knob at (0, 0, size, size) bound to a fresh "Osc Level" of min..max.
    AM_View_Knob* bound(float minimum, float maximum, float defaultValue, float curve = 0.5f, float size = 48)
    {
        // The index is kept because the curve is not an argument of addParameter; it is set on the
        // engine's record, before connect().
        const int32_t index = engine.addParameter("Osc", "Level", "Osc Level", AM_ParamTypeReal, minimum, maximum,
                                                  defaultValue);
        engine.records[static_cast<size_t>(index)].curve = curve;
        // Lists for port 1: all parameters exist before the bridge connects.
        engine.addParameter("Osc", "Wave", "Osc Wave", AM_ParamTypeInteger, 0, 1, 0);
        // The fractional maximum 2.5 leaves 0, 1 and 2 as the whole values in range, which the
        // menu test relies on when it expects an entry for 2 and none for 3.
        engine.addParameter("Osc", "Frac", "Osc Frac", AM_ParamTypeInteger, 0, 2.5f, 0);
        connect();
        const float rect[4] = {0, 0, size, size};
        knob = make<AM_View_Knob>("Knob", rect);
        knob->connectParameter(0, find("Osc", "Level"));
        return knob;
    }

    /// A press at (x, y), drags to each y in turn at the same x, the release.
    void drag(float x, float y, std::initializer_list<float> ys, int32_t modifiers = 0)
    {
        const float press[2] = {x, y};
        knob->handlePress(press, modifiers);
        // The point starts at the press, so an empty list of moves gives a press and a release at
        // the same place with no drag event between them.
        float at[2] = {x, y};
        for (float to : ys) {
            at[1] = to;
            knob->handleDrag(at);
        }
        knob->handleRelease(at);
    }

    float lastWrite() const
    {
        // With no update recorded the result is NAN, which equals nothing, so a float comparison
        // against an expected value fails instead of matching a stale number.
        const auto updates = bridge.callsOf("update");
        return updates.empty() ? NAN : updates.back().value;
    }

    std::string stepName(int32_t index) const
    {
        // A missing step yields an empty name, so a wrong index shows up as a failed name
        // comparison and not as a null access.
        const AM_UndoObject* step = viewMan.undoHistory.getStep(index);
        return step ? step->getName() : "";
    }
};

struct SensitivityCase {
    float maximum;
    float sensitivity;
};

TEST(Knob, DragSensitivityFollowsTheRange)
{
    // The sensitivity is twice the change per pixel: a range of 100 has sensitivity 1 and a 10 px
    // drag moves it by 5. It grows with the range, from 0.04 at 5 to 40 at 5000.
    const SensitivityCase cases[] = {{5000, 40}, {2000, 10}, {200, 4}, {150, 2},
                                     {5, 0.04f}, {10, 0.2f}, {50, 0.4f}, {100, 1}};
    for (const SensitivityCase& c : cases) {
        SCOPED_TRACE(c.maximum);
        KnobRig rig;
        EXPECT_FLOAT_EQ(rig.bound(0, c.maximum, 0)->getSensitivity(), c.sensitivity);
    }
}

TEST(Knob, PlainFineAndCustomDrags)
{
    KnobRig rig;
    AM_View_Knob* knob = rig.bound(0, 100, 50);
    // The drags in this test build on each other, as no step resets the value; changing one
    // distance shifts each later expectation.
    rig.drag(24, 24, {14});
    EXPECT_FLOAT_EQ(knob->getValue(), 55.0f) << "10 px up on 0..100 is +5";
    EXPECT_FLOAT_EQ(rig.lastWrite(), 55.0f);

    rig.drag(24, 24, {14}, 1);
    EXPECT_FLOAT_EQ(knob->getValue(), 55.1f) << "Shift: 0.01 per pixel";

    // From y 24 to -76 is 100 px, and 100 x 0.01 adds 1 to 55.1.
    knob->customScale = 0.01f;
    rig.drag(24, 24, {-76});
    EXPECT_FLOAT_EQ(knob->getValue(), 56.1f) << "customScale 0.01 is a fine drag";

    knob->customScale = 0.5f;
    rig.drag(24, 24, {4});
    EXPECT_FLOAT_EQ(knob->getValue(), 66.1f) << "customScale: trunc(20 x 0.5 / 1) units";

    // A scale of 0 brings back the plain drag: 424 px x 0.5 would add 212, far past the maximum of
    // 100.
    knob->customScale = 0;
    rig.drag(24, 24, {-400});
    EXPECT_FLOAT_EQ(knob->getValue(), 100.0f) << "held to the range";
}

TEST(Knob, CustomSnapHoldsAMultipleForThreeEvents)
{
    KnobRig rig;
    AM_View_Knob* knob = rig.bound(0, 100, 26);
    // The start value 26 is chosen so that the first move, 8 px or +4, lands exactly on the
    // multiple 30.
    knob->customSnap = 10;
    const float press[2] = {24, 24};
    knob->handlePress(press, 0);
    // The moves after the landing ask for 30.5, 31 and 31.5 and are swallowed by the hold. The
    // fifth asks for 26 + 12 x 0.5 = 32 and gets it, because the distance is counted from the
    // press and the held pixels are not lost.
    const float ys[] = {16, 15, 14, 13, 12};
    float seen[5];
    for (int32_t i = 0; i < 5; ++i) {
        const float at[2] = {24, ys[i]};
        knob->handleDrag(at);
        seen[i] = knob->getValue();
    }
    knob->handleRelease(press);
    EXPECT_FLOAT_EQ(seen[0], 30.0f);
    EXPECT_FLOAT_EQ(seen[1], 30.0f);
    EXPECT_FLOAT_EQ(seen[2], 30.0f);
    EXPECT_FLOAT_EQ(seen[3], 30.0f) << "held for three events after landing";
    EXPECT_FLOAT_EQ(seen[4], 32.0f);
}

TEST(Knob, QuantizedDragsAreUnclampedFromStepSixAndClampedBelow)
{
    KnobRig rig;
    AM_View_Knob* knob = rig.bound(0, 120, 48);
    knob->setQuantize(12, false);
    rig.drag(24, 24, {4});
    EXPECT_FLOAT_EQ(knob->getValue(), 48.0f) << "+10 is less than a step";
    rig.drag(24, 24, {-6});
    EXPECT_FLOAT_EQ(knob->getValue(), 60.0f) << "+15: one step";
    // The 200 px ask for +100 from 60, which is 160. Eight whole steps of 12 fit into that
    // distance and reach 156, and the range then brings the value to 120.
    rig.drag(24, 24, {-176});
    EXPECT_FLOAT_EQ(knob->getValue(), 120.0f) << "160 is not clamped: whole steps, then back into the range";

    knob->setQuantize(1, false);
    // The 400 px downward ask for -200, so the value has to stop at the minimum.
    rig.drag(24, 24, {424});
    EXPECT_FLOAT_EQ(knob->getValue(), 0.0f) << "a step below 6 is clamped";
}

// A drag that moves the value by an exact multiple of the step moves it by
// that many steps, not one fewer; a hair short of a step stays put.
TEST(Knob, AQuantizedDragOfAnExactMultipleOfTheStepTakesEveryStep)
{
    struct Case {
        float toY; // from y = 24 on 0..120, one pixel is 0.5
        float expected;
    };
    // The first four rows move by exactly one or two steps, 24 px being 12 and 48 px being 24, in
    // both directions. The last two move 23 px, or 11.5, and must leave 48 alone. A quotient that
    // rounds slightly below a whole number would lose a step in the exact rows.
    const Case cases[] = {{0, 60}, {-24, 72}, {48, 36}, {72, 24}, {1, 48}, {47, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toY);
        // A new rig for each row puts the start back at 48; on a shared knob the rows would add
        // up.
        KnobRig rig;
        AM_View_Knob* knob = rig.bound(0, 120, 48);
        knob->setQuantize(12, false);
        rig.drag(24, 24, {c.toY});
        EXPECT_FLOAT_EQ(knob->getValue(), c.expected);
    }
}

TEST(Knob, AngleMappingAndTheDeadZone)
{
    struct AngleCase {
        int32_t dx, dy;
        float angle;
    };
    const AngleCase cases[] = {
        {0, -10, 150}, {10, 0, 240}, {-10, 0, 60}, {-500, 866, 0}, {500, 866, 300}, {0, 10, 330}, {-866, 500, 30}};
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(c.dx);
        EXPECT_NEAR(AM_View_Knob::angleOf(c.dx, c.dy), c.angle, 0.01f);
    }

    KnobRig rig;
    AM_View_Knob* knob = rig.bound(0, 100, 10);
    knob->radialExtent = 1;
    const float top[2] = {24, 0};
    // The top is 150 of the 300 degree sweep, so it maps to half of 0..100.
    EXPECT_FLOAT_EQ(knob->valueFromAngle(top), 50.0f);
    // The point is 26 px above the centre of a knob with a half size of 24. No move follows, so
    // the press alone has to set the value.
    rig.drag(24, -2, {});
    EXPECT_FLOAT_EQ(knob->getValue(), 50.0f) << "a press outside the circle sets the angle's value";

    // One pixel right of the centre and 25 below it falls between 300 and 330 degrees. No angle
    // value is taken there; the 10 px upward move adds 10 x 0.01 to the 50 already set.
    rig.drag(25, 49, {39});
    EXPECT_FLOAT_EQ(knob->getValue(), 50.1f) << "the dead zone at the bottom starts a fine drag";
}

TEST(Knob, WheelShiftSuperClickAndInactiveKnob)
{
    KnobRig rig;
    AM_View_Knob* knob = rig.bound(0, 100, 50);
    knob->mouseWheel(1, 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 51.0f) << "a notch is a 2 px drag";
    knob->mouseWheel(-1, 1);
    EXPECT_FLOAT_EQ(knob->getValue(), 50.99f);
    // Brings the value to the maximum, so that the next Shift notch has nowhere to go and the one
    // after it shows that the value really stopped at 100.
    rig.drag(24, 24, {-400});
    knob->mouseWheel(1, 1);
    EXPECT_FLOAT_EQ(knob->getValue(), 100.0f) << "Shift stops at the end";
    knob->mouseWheel(-1, 1);
    EXPECT_FLOAT_EQ(knob->getValue(), 99.99f);

    // Steps count from the current value and do not snap to multiples of 5, so 99.99 goes to 94.99
    // and not to 95.
    knob->setQuantize(5, false);
    knob->mouseWheel(-1, 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 94.99f) << "stepped: one step a notch";

    const float press[2] = {24, 24};
    EXPECT_FALSE(knob->handlePress(press, 4)) << "Super-click starts no drag";
    // A release still follows the refused press, as in real input, and must leave the reset value
    // of 50 in place.
    knob->handleRelease(press);
    EXPECT_FLOAT_EQ(knob->getValue(), 50.0f);

    // Wave rests at 0, which this formatter names "none"; once port 1 is connected to it the knob
    // reports itself inactive.
    rig.bridge.formatter = [](int32_t, const void* v, char* out, size_t capacity) {
        std::snprintf(out, capacity, "%s", *static_cast<const float*>(v) == 0 ? "none" : "Saw");
    };
    knob->connectParameter(1, rig.find("Osc", "Wave"));
    EXPECT_FALSE(knob->isActive());
    knob->mouseWheel(1, 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 50.0f) << "an inactive knob ignores the wheel";
}

TEST(Knob, WritesGoThroughTheCurveWithOneUndoStepPerGesture)
{
    KnobRig rig;
    AM_View_Knob* knob = rig.bound(0, 100, 50, 0.25f);
    // Read back from the knob instead of assuming the default 50, because with a curve the knob's
    // value and the engine's value are different numbers.
    const float start = knob->getValue();
    rig.drag(24, 24, {20, 16, 14});
    // The value held by the knob is the uncurved one; applying port 0's curve to it must give
    // exactly what was sent.
    EXPECT_FLOAT_EQ(rig.lastWrite(), knob->applyCurve(0, knob->getValue(), 0));
    EXPECT_NE(rig.lastWrite(), knob->getValue()) << "the engine gets the curved value";
    EXPECT_FLOAT_EQ(rig.lastWrite() * 100, std::round(rig.lastWrite() * 100)) << "hundredths";
    // Three moves were made in the drag, yet they count as one step because they lie between one
    // press and one release.
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    EXPECT_EQ(rig.stepName(0), "Change Parameter");

    // The begin and end calls bracket the notches; the three of them together are expected to add
    // a single step to the history.
    knob->beginWheelGesture();
    knob->mouseWheel(1, 0);
    knob->mouseWheel(1, 0);
    knob->mouseWheel(1, 0);
    knob->endWheelGesture();
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 2) << "one step for the wheel run";
    EXPECT_EQ(rig.stepName(1), "Change Parameter");

    const float press[2] = {24, 24};
    knob->handleDoubleClick(press, 0);
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 3);
    EXPECT_EQ(rig.stepName(2), "Reset Parameter");

    // Three steps were recorded, so three undos walk back over the reset, the wheel run and the
    // drag, newest first.
    rig.viewMan.undoHistory.undo();
    rig.viewMan.undoHistory.undo();
    rig.viewMan.undoHistory.undo();
    EXPECT_NEAR(knob->getValue(), start, 0.01f) << "undo restores the value";
}

TEST(Knob, ModuloResetPicksTheNearestPeriod)
{
    KnobRig rig;
    AM_View_Knob* knob = rig.bound(0, 100, 0);
    knob->setQuantize(12, true);
    // In modulo mode the drag itself is not stepped: 58 px x 0.5 gives 29, which is no multiple of
    // 12.
    rig.drag(24, 24, {-34});
    ASSERT_FLOAT_EQ(knob->getValue(), 29.0f);
    const float at[2] = {24, 24};
    knob->handleDoubleClick(at, 0);
    // Candidates are the default 0 plus whole periods of 12. From 29, 24 is 5 away and 36 is 7
    // away, so the reset goes to 24 and not to 0.
    EXPECT_FLOAT_EQ(knob->getValue(), 24.0f);
}

TEST(Knob, FrameValuesAreExactAtTheEndsInEveryMode)
{
    KnobRig rig;
    AM_View_Knob* knob = rig.bound(0, 120, 0);
    struct Mode {
        float step;
        bool modulo;
    };
    // The modes run on one knob, so each pass starts by dragging 200 below the current value to be
    // sure of the minimum. A step of 7 does not divide 120, which is why the check of the upper
    // end depends on the value reached.
    for (const Mode mode : {Mode{0, false}, Mode{12, false}, Mode{12, true}, Mode{7, false}}) {
        SCOPED_TRACE(mode.step);
        knob->setQuantize(mode.step, mode.modulo);
        rig.drag(24, 24, {424});
        // Compared exactly, not within a float tolerance: the first and last frame must be hit
        // without a rounding remainder.
        EXPECT_EQ(knob->framePosition(), 0.0f);
        rig.drag(24, 24, {-1000});
        rig.drag(24, 24, {-1000}); // steps of 12 may need two runs
        if (knob->getValue() == 120.0f) {
            EXPECT_EQ(knob->framePosition(), 1.0f);
        }
    }
    knob->setQuantize(12, false);
    rig.drag(24, 24, {424});
    // Both moves belong to one gesture. The second lies 54 px from the press and asks for 27; from
    // the 12 already reached that is 15 more, room for one further step only.
    rig.drag(24, 24, {-6, -30});
    EXPECT_FLOAT_EQ(knob->getValue(), 24.0f) << "+15 one step, then toward 27 one more";
    // The range has 120 / 12 = 10 parts, and the position is the number of thresholds below the
    // value divided by 9. At 120 the thresholds 12 to 108 are all passed, nine of them, which
    // gives exactly 1.
    EXPECT_FLOAT_EQ(knob->framePosition(), 1.0f / 9.0f) << "threshold 12 passed (24 is not above 24), of 10 - 1 parts";
}

// A bound "Mod Depth" record and a fake assigner that sends message 29.
struct FakeAssigner : AM_Object, AM_ModAssignerLink {
    // Counts registrations, so the test can tell that the refused message did not register the
    // knob and the accepted one did so once.
    int32_t clients = 0;
    const AM_Colour* getBeamColour(int32_t) const override { return nullptr; }
    void addClient(AM_View_ModClient*) override { ++clients; }
};

TEST(Knob, ModulationRecordDepthDragAndRing)
{
    KnobRig rig;
    // Added ahead of bound(), which connects the bridge; the depth parameter must exist by then.
    const int32_t depthIndex = rig.engine.addParameter("MM1", "Depth", "MM1 Depth", AM_ParamTypeReal, -100, 100, 0);
    AM_View_Knob* knob = rig.bound(0, 100, 0);
    const ParamDef* depth = rig.find("MM1", "Depth");
    FakeAssigner assigner;
    // The message carries a parameter index and a record. The knob takes the record only if the
    // index is that of its own port 0, so one too high has to be ignored.
    knob->handleMessage(&assigner, 29, knob->getPortParameter(0)->index + 1, const_cast<ParamDef*>(depth));
    EXPECT_EQ(knob->getModRecord(), nullptr) << "another parameter's record";
    knob->handleMessage(&assigner, 29, knob->getPortParameter(0)->index, const_cast<ParamDef*>(depth));
    ASSERT_EQ(knob->getModRecord(), depth);
    EXPECT_EQ(assigner.clients, 1);

    // A point near the top right corner. While a modulation record is set, a drag that begins here
    // edits the depth instead of the knob's value.
    const float spot[2] = {48 * 0.9f, 48 * 0.1f};
    EXPECT_EQ(knob->findControlAt(spot, false, nullptr), knob);
    // Depth moves one unit per pixel here, so 10 px give 10; with Shift the same distance adds
    // only 0.1.
    rig.drag(spot[0], spot[1], {spot[1] - 10});
    EXPECT_FLOAT_EQ(rig.engine.values[static_cast<size_t>(depthIndex)], 10.0f);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.0f) << "the depth drag leaves the value";
    rig.drag(spot[0], spot[1], {spot[1] - 10}, 1);
    EXPECT_FLOAT_EQ(rig.engine.values[static_cast<size_t>(depthIndex)], 10.1f) << "Shift: x 0.01";
    ASSERT_GE(rig.viewMan.undoHistory.getStepCount(), 1);
    EXPECT_EQ(rig.stepName(rig.viewMan.undoHistory.getStepCount() - 1), "Change Mod Depth");

    // The ring's radius is 95 % of half the size, 24 x 0.95 = 22.8, and the depth of 50 counts as
    // 0.5. The product 34.2 is cut to 34 points.
    EXPECT_EQ(knob->ringPoints(50).size(), 34u) << "(int)(0.5 x 3 x 22.8)";
    EXPECT_TRUE(knob->ringPoints(0).empty());

    AM_OffscreenSurface surface(64, 64, 0x000000FF);
    // The depth is changed in the engine directly, past the knob, so drawOverlay has to fetch the
    // present value to report 100.
    rig.engine.values[static_cast<size_t>(depthIndex)] = 100;
    knob->drawOverlay(surface.context);
    EXPECT_FLOAT_EQ(knob->getLastModDepth(), 100.0f);

    // An index of -1 with no record takes the modulation away again.
    knob->handleMessage(&assigner, 29, -1, nullptr);
    EXPECT_EQ(knob->getModRecord(), nullptr);
}

TEST(Knob, AWideKnobDrawsItsWholeRing)
{
    KnobRig rig;
    AM_View_Knob* knob = rig.bound(0, 100, 0, 0.5f, 300);
    const std::vector<Point> points = knob->ringPoints(100);
    EXPECT_EQ(points.size(), 427u) << "(int)(1 x 3 x 142.5), past the old 200";
    // The last point is the end of the arc (value 1: 150 degrees right of the top).
    const float angle = 0.5f * 2 * 3.14159265f * 300 / 360;
    // With the value 0 and depth 100 the arc ends at the knob's maximum, 150 degrees clockwise
    // from the top: about x 221.3 and y 273.4 around the centre (150, 150).
    EXPECT_NEAR(points.back().x, 150 + std::sin(angle) * 142.5f, 0.01f);
    EXPECT_NEAR(points.back().y, 150 - std::cos(angle) * 142.5f, 0.01f);
    AM_OffscreenSurface surface(320, 320, 0x000000FF);
    knob->drawModulationRing(surface.context, 100, nullptr, nullptr);
}

TEST(Knob, MenusListEntriesAndSwitchKeyControl)
{
    KnobRig rig;
    AM_View_Knob* knob = rig.bound(0, 100, 50);
    rig.bridge.formatter = [](int32_t, const void* v, char* out, size_t capacity) {
        std::snprintf(out, capacity, "E%g", static_cast<double>(*static_cast<const float*>(v)));
    };
    knob->connectParameter(1, rig.find("Osc", "Frac"));
    EXPECT_EQ(knob->menuName(2), "E2");
    EXPECT_EQ(knob->menuName(3), "3") << "outside the names: the number";

    const float press[2] = {24, 24};
    // Modifier 2 makes the press open the entry menu, which the following lookups read.
    knob->handlePress(press, 2);
    knob->handleRelease(press);
    EXPECT_NE(rig.viewMan.findMenuEntry("E2"), -1);
    EXPECT_EQ(rig.viewMan.findMenuEntry("E3"), -1) << "only the names that were made";
    EXPECT_NE(rig.viewMan.findMenuEntry("Lock"), -1) << "the lock entries follow the list";
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("E2")));
    EXPECT_FLOAT_EQ(rig.engine.values[static_cast<size_t>(rig.find("Osc", "Frac")->index)], 2.0f);

    AM_MenuEntry entry;
    // The command sits in the high word of the tag, here 203, with 5 in the low word; this pair
    // turns the KeyControl preference on.
    entry.tag = 203 * 65536 + 5;
    knob->handleMenuCommand(press, 0, 1, entry);
    ASSERT_NE(rig.viewMan.findPreference("AllViews", "KeyControl", 0), nullptr);
    EXPECT_STREQ(rig.viewMan.findPreference("AllViews", "KeyControl", 0), "YES");

    // A control link's submenu lists the knob, checked when it is the linked one.
    rig.viewMan.openMenu(knob, press, 0);
    knob->handleMessage(nullptr, 190, 0, knob);
    const int32_t item = rig.viewMan.findMenuEntry(knob->getName());
    ASSERT_NE(item, -1);
    // findMenuEntry counts from 1 and returns -1 for no match, while the table counts from 0,
    // hence the subtraction.
    EXPECT_EQ(rig.viewMan.menuTable()[static_cast<size_t>(item - 1)].tag, 16);
    // A disposed knob (control flag 0x1000000) lists nothing.
    AM_View_Knob* gone = rig.make<AM_View_Knob>("Knob");
    gone->setName("Gone");
    gone->setDisposed(true, false);
    rig.viewMan.openMenu(knob, press, 0);
    gone->handleMessage(nullptr, 190, 0, gone);
    EXPECT_EQ(rig.viewMan.findMenuEntry("Gone"), -1);
    // Deleted last, since the message above is still sent to it.
    delete gone;
}

TEST(Knob, EntryMenuMarksTheCurrentEntryWithoutAskingForAlternates)
{
    KnobRig rig;
    // Added before bound() connects the bridge. The range 0..7 together with the formatter below
    // gives the names M0 to M7.
    rig.engine.addParameter("Osc", "Mode", "Osc Mode", AM_ParamTypeInteger, 0, 7, 0);
    AM_View_Knob* knob = rig.bound(0, 100, 50);
    rig.bridge.formatter = [](int32_t, const void* v, char* out, size_t capacity) {
        std::snprintf(out, capacity, "M%g", static_cast<double>(*static_cast<const float*>(v)));
    };
    knob->connectParameter(1, rig.find("Osc", "Mode"));
    const float press[2] = {24, 24};
    // The list takes both ends of the range and two neighbours from the middle.
    expectEntryMenuMarksTheCurrentEntry(rig.viewMan, *knob, press, {"M0", "M3", "M4", "M7"});
}

TEST(Knob, ValueToStringChoosesPortZerosFormatter)
{
    KnobRig rig;
    AM_View_Knob* knob = rig.bound(0, 100, 50);
    knob->setEditMode(true);
    const float at[2] = {24, 24};
    knob->buildEditMenu(at, true);
    int32_t items = 0;
    for (const AM_MenuEntry& entry : rig.viewMan.menuTable()) {
        if (entry.tag == 16) {
            ++items;
            // An entry carries its formatter as data, so the check mark can be compared with the
            // one port 0 uses now; both a missing and a surplus mark fail.
            const bool current = entry.data == knob->getPort(0)->formatter;
            EXPECT_EQ((entry.flags & AM_MenuTable::CHECKED) != 0, current) << entry.title;
        }
    }
    EXPECT_EQ(items, rig.viewMan.formatters.getCount()) << "one item per shared formatter";
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("hertz")));
    EXPECT_STREQ(knob->getPort(0)->formatter->getName(), "hertz");
    // The choice must also reach the layout script, or it would not be there when the layout is
    // read again.
    EXPECT_NE(AM_ControlRig::scriptOf(knob).find("valuestring='hertz'"), std::string::npos);
    // The information text now comes through it.
    knob->mouseEntered(at, at);
    EXPECT_NE(std::string(rig.viewMan.getViewSlot(0)->text).find("Hz"), std::string::npos)
        << rig.viewMan.getViewSlot(0)->text;
}

TEST(Knob, BadStepsBlendRowsAndValuesEndAtOnce)
{
    KnobRig rig;
    AM_LogCapture log;
    AM_View_Knob* knob = rig.bound(0, 100, 50);
    knob->readLayoutProperty("quantize", 0, "-1");
    EXPECT_EQ(knob->effectiveStep(), 0.0f);
    EXPECT_NE(log.take().find("off"), std::string::npos);
    rig.drag(24, 24, {14});
    EXPECT_FLOAT_EQ(knob->getValue(), 55.0f) << "a negative step is off";

    // The way from 55 to 100 holds about 45 billion steps of this size, so code that walked them
    // one at a time would hang the test here.
    knob->readLayoutProperty("quantize", 0, "1e-9");
    rig.drag(24, 24, {-1000});
    EXPECT_FLOAT_EQ(knob->getValue(), 100.0f) << "a tiny step walks in closed form";
    knob->draw(rig.fixed);
    knob->readLayoutProperty("modulo", 0, "0");
    // A reset in modulo mode looks for the nearest period, and a period of 0 would make it divide
    // by zero; the double click below has to return.
    knob->setQuantize(0, true);
    EXPECT_FALSE(knob->usesModulo()) << "a period of 0 is off";
    const float at[2] = {24, 24};
    knob->handleDoubleClick(at, 0);
    knob->draw(rig.fixed);
    knob->setQuantize(1.5f, false); // rs / step in [1, 2) on a range of 2 is one part
    AM_View_Knob* small = rig.make<AM_View_Knob>("Knob");
    small->setQuantize(1.5f, false);
    // The stepped position divides by the number of parts less one, which is 0 for a single part,
    // so that case needs its own answer to stay finite.
    EXPECT_TRUE(std::isfinite(small->framePosition()));

    knob->readLayoutProperty("foreGroundBlend", 0, "99");
    EXPECT_EQ(knob->foreGroundBlend, 0) << "not a choice: the row's default, logged";
    EXPECT_NE(log.take().find("foreGroundBlend"), std::string::npos);
    // A number beyond its limits is held at the nearest one, unlike a blend choice outside its
    // list, which falls back to the default.
    knob->readLayoutProperty("MatrixRingWidth", 0, "500");
    EXPECT_FLOAT_EQ(knob->matrixRingWidth, 99.0f) << "held to its row";
    EXPECT_NE(log.take().find("MatrixRingWidth"), std::string::npos);
    // Assigning the fields directly bypasses the check made when a property is read, so drawing
    // has to cope with both a too large and a negative mode.
    knob->foreGroundBlend = 99;
    knob->pointerBlend = -5;
    knob->draw(rig.fixed); // drawn with the last blend mode, not past the list

    // Earlier drags have already written, so only the difference from this count says whether NaN
    // got through.
    const size_t writes = rig.bridge.callsOf("update").size();
    const float bad = NAN;
    knob->setPortValue(0, &bad);
    EXPECT_EQ(rig.bridge.callsOf("update").size(), writes) << "NaN never reaches the bridge";
    EXPECT_NE(log.take().find("no finite number"), std::string::npos);
}

TEST(Knob, ScriptLinesRoundTrip)
{
    KnobRig rig;
    AM_View_Knob* knob = rig.bound(0, 100, 50);
    knob->readLayoutProperty("touchSelect", 0, "NO");
    knob->readLayoutProperty("pointerSize", 0, "12");
    knob->readLayoutProperty("mouseTravelInPercentageOfUISize", 0, "50");
    const std::string script = AM_ControlRig::scriptOf(knob);
    // A property the test never set is written as well, with its default.
    EXPECT_NE(script.find("name='backgroundNeedsValue' id='0' value='NO'"), std::string::npos) << script;
    EXPECT_NE(script.find("name='touchSelect' id='0' value='NO'"), std::string::npos);
    EXPECT_NE(script.find("name='pointerSize' id='0' value='12.00'"), std::string::npos);
    EXPECT_NE(script.find("name='mouseTravelInPercentageOfUISize' id='0' value='50'"), std::string::npos);

    // 50 % of the 300-high top pane for the whole range: 15 px is +10.
    rig.drag(24, 24, {9});
    // The pane share replaces the usual sensitivity: the range spans 150 px, so 15 px are a tenth
    // of it. The plain 0.5 per pixel would have given 57.5.
    EXPECT_FLOAT_EQ(knob->getValue(), 60.0f);
}

} // namespace
