// The spline wave editor: its default wave, the hit test's ties, selection
// by click and Shift-click, point drags past a neighbour and past either
// end, vertical drags, handle drags, the context menu with "delete
// selected", the edit menu, and the inert "Spline" and "ZoomX" ports.

#include "AM_View/Controls/Splines/AM_SplineWaveRig.h"

#include "AM_View/ViewMan/AM_View_ControlsRegistrar.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Segment = SplineWaveSegment;
using Rig = AM_SplineWaveRig;

// The expected x lists go through this function because the preprocessor would split a bare braced
// list at its commas inside EXPECT_EQ, while commas within a call's parentheses are left alone.
// Results are compared exactly, not approximately, so expected values are kept to quarters, which
// a float holds without rounding.
std::vector<float> xs(std::initializer_list<float> values)
{
    return std::vector<float>(values);
}

// Pins the wave the later tests start from: points at x 0 to 4 with y 0, and in each segment both
// handles together above its start point at y 1. Press positions and expected selections in those
// tests rest on this layout, so a change to the default wave has to be carried into them.
TEST(SplineWaveEditor, ANewEditorHasFourEqualHumpsAcrossThePlot)
{
    Rig rig;
    // The match with rfind at position 0 is a prefix test, so whatever follows "SplineWave " in
    // the name is left open.
    EXPECT_EQ(std::string(rig.e->getName()).rfind("SplineWave ", 0), 0u) << rig.e->getName();
    EXPECT_STREQ(rig.e->getTypeName(), "SplineWave");
    ASSERT_EQ(rig.count(), 4);
    for (int32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const Segment& s = rig.seg(k);
        const float x = static_cast<float>(k);
        EXPECT_EQ(s.p0.x, x);
        EXPECT_EQ(s.p0.y, 0.0f);
        EXPECT_EQ(s.p1.x, x);
        EXPECT_EQ(s.p1.y, 1.0f);
        EXPECT_EQ(s.p2.x, x);
        EXPECT_EQ(s.p2.y, 1.0f);
        EXPECT_EQ(s.p3.x, x + 1);
        EXPECT_EQ(s.p3.y, 0.0f);
        EXPECT_EQ(s.shape(), Segment::SHAPE_FREE);
        EXPECT_EQ(s.isLastOfWave(), k == 3);
        EXPECT_EQ(s.selection, 0);
    }
    // Four segments fill records 0 to 3 and record 4 carries the end mark, which is separate from
    // the last-of-wave flag on record 3.
    EXPECT_TRUE(rig.seg(4).isEndOfList());
    EXPECT_EQ(rig.e->getSegments().waveWidth(0), 4.0f);
    // The points at the plot's left edge, each quarter and its right edge.
    const Rect plot = rig.e->getPlotRect();
    EXPECT_EQ(plot.x, 10.0f);
    EXPECT_EQ(plot.width, 256.0f);
    EXPECT_EQ(plot.height, 64.0f) << "10 at the top, 30 at the bottom";
    for (int32_t k = 0; k <= 4; ++k) {
        // Four data units over 256 pixels give 64 pixels per unit, so x 3 lands at 10 + 3 * 64 =
        // 202. Screen y grows downwards: y 0 lies at the plot's bottom, 10 + 64 = 74, and y 1 at
        // its top, 10.
        const SplineXY s = rig.e->dataToScreen({static_cast<float>(k), 0.0f}, 0.0f);
        EXPECT_FLOAT_EQ(s.x, 10.0f + 64.0f * static_cast<float>(k));
        EXPECT_FLOAT_EQ(s.y, 74.0f);
    }
}

TEST(SplineWaveEditor, RegistryRowMakesTheEditorWithItsPortsAndSlots)
{
    AM_EditorRig rig;
    AM_View_ControlsRegistrar registrar;
    registrar.registerBuiltinTypes();
    AM_ViewControl* made = registrar.create("SplineWave", &rig.viewMan, nullptr);
    ASSERT_NE(made, nullptr);
    auto* editor = dynamic_cast<AM_SplineWaveEditor*>(made);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(std::string(editor->getName()).rfind("SplineWave ", 0), 0u) << editor->getName();
    EXPECT_EQ(editor->getBounds()[2], 256.0f);
    EXPECT_EQ(editor->getBounds()[3], 64.0f);
    EXPECT_FALSE(editor->needsTimer());
    EXPECT_EQ(editor->segmentCount(), 4);
    ASSERT_EQ(editor->getNumPorts(), 2);
    EXPECT_STREQ(editor->getPortDefinition(0)->name, "Spline");
    EXPECT_TRUE(editor->getPortDefinition(0)->accepts(AM_ParamTypeData));
    EXPECT_FALSE(editor->getPortDefinition(0)->accepts(AM_ParamTypeReal));
    EXPECT_STREQ(editor->getPortDefinition(1)->name, "ZoomX");
    EXPECT_TRUE(editor->getPortDefinition(1)->accepts(AM_ParamTypeInteger));
    const std::vector<std::string> colours = {"Background", "Border", "Grid",       "Loop",
                                              "Line",       "Dot",    "LineSelect", "DotSelect"};
    // The count is asserted, not merely expected, because the loop below indexes the expected
    // names by slot number and would run past them if the editor had more slots.
    ASSERT_EQ(editor->getNumColourSlots(), static_cast<int32_t>(colours.size()));
    for (int32_t i = 0; i < editor->getNumColourSlots(); ++i) {
        EXPECT_EQ(editor->getColourSlotName(i), colours[static_cast<size_t>(i)]);
    }
    ASSERT_EQ(editor->getNumGraphicSlots(), 1);
    EXPECT_EQ(editor->getGraphicSlotName(0), std::string("GSwitchBackground"));
    // The test deletes the control itself, while the rig whose view manager it was created with
    // still exists.
    delete made;
}

TEST(SplineWaveEditor, HitTestTiesGoToTheHandleAndToTheEarlierPoint)
{
    Rig rig;
    // Each call both returns the kind of hit and leaves it in the editor together with the
    // segment, so getHitSegment has to be read before the next call replaces it.
    const auto hit = [&](SplineXY at) {
        const float p[2] = {at.x, at.y};
        return rig.e->hitTest(p);
    };
    // The first handle of segment 1 moved 8 pixels above point 1: a press
    // halfway between them takes the handle.
    rig.seg(1).p1 = {1, 0.125f};
    // The handle at y 0.125 is 8 pixels up, at screen y 66, and the point is at 74, so a press at
    // 70 is 4 pixels from both and the tie is decided by kind, not by distance.
    EXPECT_EQ(hit({74, 70}), AM_SplineWaveEditor::HIT_FIRST_HANDLE);
    EXPECT_EQ(rig.e->getHitSegment(), 1);
    // Exactly on point 1 the point is strictly closer.
    EXPECT_EQ(hit({74, 74}), AM_SplineWaveEditor::HIT_POINT);
    EXPECT_EQ(rig.e->getHitSegment(), 0) << "a point is the end of the segment before it";
    // The wave's first point has a kind of its own because no segment ends there. It is reported
    // with segment 0, as point 1 is, so the kind alone tells the two apart.
    EXPECT_EQ(hit({10, 74}), AM_SplineWaveEditor::HIT_FIRST_POINT);
    EXPECT_EQ(rig.e->getHitSegment(), 0);
    EXPECT_EQ(hit({10, 10}), AM_SplineWaveEditor::HIT_SECOND_HANDLE) << "coinciding handles: the later one";

    // Point 2 moved to x 1.25 (screen 90): a press at 82 is 8 from both.
    rig.seg(1).p3.x = 1.25f;
    // An inner point is stored twice, as p3 of one segment and p0 of the next. A direct edit like
    // this has to write both, or the wave is no longer joined.
    rig.seg(2).p0.x = 1.25f;
    EXPECT_EQ(hit({82, 74}), AM_SplineWaveEditor::HIT_POINT);
    EXPECT_EQ(rig.e->getHitSegment(), 0) << "the earlier point";
    // Ten pixels is no longer a hit; outside the plot's 5-pixel margin nothing is.
    EXPECT_EQ(hit({10, 84}), AM_SplineWaveEditor::HIT_NONE);
    EXPECT_EQ(hit({5, 74}), AM_SplineWaveEditor::HIT_FIRST_POINT) << "the grown plot's edge is inside";
    // Grown by 5 pixels, the plot starts at x 5 and ends at y 79. The press at x 4.9 is only 5.1
    // pixels from the first point, near enough for a hit, so it is the margin that rejects it.
    EXPECT_EQ(hit({4.9f, 74}), AM_SplineWaveEditor::HIT_NONE);
    EXPECT_EQ(hit({10, 79}), AM_SplineWaveEditor::HIT_FIRST_POINT);
    EXPECT_EQ(hit({10, 79.5f}), AM_SplineWaveEditor::HIT_NONE);
    EXPECT_EQ(hit({266, 80.1f}), AM_SplineWaveEditor::HIT_NONE);
    // A miss is stored as well, so the kind from an earlier hit does not linger.
    EXPECT_EQ(rig.e->getHitKind(), AM_SplineWaveEditor::HIT_NONE);
}

// Selection is kept as marks on segments, not on points: an inner point has an end mark on the
// segment before it and a start mark on the one after, and both must change together. The rig's
// selection list shows the same state with one entry for each of the five points.
TEST(SplineWaveEditor, ClicksSelectPointsAndHandleClicksClearTheSelection)
{
    Rig rig;
    using V = std::vector<int32_t>;
    EXPECT_TRUE(rig.press(Rig::screen(1, 0)));
    EXPECT_EQ(rig.selection(), (V{0, 1, 0, 0, 0}));
    EXPECT_EQ(rig.seg(0).selection, Segment::END_SELECTED) << "both marks of an inner point";
    EXPECT_EQ(rig.seg(1).selection, Segment::START_SELECTED);
    EXPECT_TRUE(rig.press(Rig::screen(1, 0)));
    EXPECT_EQ(rig.selection(), (V{0, 1, 0, 0, 0})) << "a second click keeps it";
    EXPECT_TRUE(rig.press(Rig::screen(3, 0)));
    EXPECT_EQ(rig.selection(), (V{0, 0, 0, 1, 0})) << "a click without Shift selects only it";
    EXPECT_TRUE(rig.press(Rig::screen(0, 0), AM_InputModifier::SHIFT));
    EXPECT_TRUE(rig.press(Rig::screen(4, 0), AM_InputModifier::SHIFT));
    EXPECT_EQ(rig.selection(), (V{1, 0, 0, 1, 1}));
    // Segment 3 holds two different points here: its start mark belongs to point 3 and its end
    // mark to point 4.
    EXPECT_EQ(rig.seg(3).selection, Segment::START_SELECTED | Segment::END_SELECTED);
    EXPECT_TRUE(rig.press(Rig::screen(3, 0), AM_InputModifier::SHIFT));
    EXPECT_EQ(rig.selection(), (V{1, 0, 0, 0, 1})) << "Shift on a selected point deselects it";
    // Deselecting point 3 must also clear the end mark on segment 2. Checking segment 3 alone
    // would miss a mark left behind.
    EXPECT_EQ(rig.seg(2).selection, 0);
    // Empty space changes nothing but still takes the press.
    EXPECT_TRUE(rig.press({100, 40}));
    EXPECT_EQ(rig.selection(), (V{1, 0, 0, 0, 1}));
    // A handle with Shift keeps the selection; without, it clears every mark.
    EXPECT_TRUE(rig.press(Rig::screen(2, 1), AM_InputModifier::SHIFT));
    EXPECT_EQ(rig.selection(), (V{1, 0, 0, 0, 1}));
    EXPECT_TRUE(rig.press(Rig::screen(2, 1)));
    EXPECT_EQ(rig.selection(), (V{0, 0, 0, 0, 0}));
    EXPECT_EQ(rig.e->getHitKind(), AM_SplineWaveEditor::HIT_SECOND_HANDLE);
}

// A dragged point may leave its place in the order, and the segments then have to be rebuilt
// around it. For dx 1.5, point 1 goes to 2.5, leaves its place before 2 and lands between 2 and 3.
// At 4 it is still kept and makes a last segment of no width; at 4.5 it is dropped and three
// segments remain.
TEST(SplineWaveEditor, APointDraggedRightPastItsNeighboursIsReinsertedOrRemoved)
{
    struct Case {
        const char* what;
        float dx; // data units
        std::vector<float> want;
    };
    const Case cases[] = {
        {"within its segment", 0.5f, xs({0, 1.5f, 2, 3, 4})},
        {"past the next point: between the points around it", 1.5f, xs({0, 2, 2.5f, 3, 4})},
        {"past two points", 2.25f, xs({0, 2, 3, 3.25f, 4})},
        {"exactly onto the wave's end", 3.0f, xs({0, 2, 3, 4, 4})},
        {"past the wave's end: removed", 3.5f, xs({0, 2, 3, 4})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.pressDrag(Rig::screen(1, 0), Rig::screen(1 + c.dx, 0.25f));
        EXPECT_EQ(rig.pointXs(), c.want);
        // Both reinsertion and removal shift records, so the last-of-wave flag has to end up on
        // whichever record is now last, or searches for the wave's end would run on.
        EXPECT_TRUE(rig.seg(rig.count() - 1).isLastOfWave());
        EXPECT_EQ(rig.e->getSegments().waveWidth(0), 4.0f);
        const std::vector<SplineXY> p = rig.points();
        for (size_t k = 1; k < p.size(); ++k) {
            EXPECT_LE(p[k - 1].x, p[k].x) << "ordered at " << k;
        }
        for (int32_t i = 0; i < rig.count(); ++i) {
            const Segment& s = rig.seg(i);
            // Handles must lie within their own segment's x range even after the landing point has
            // cut a segment short or a removal has joined two.
            EXPECT_TRUE(s.p1.x >= s.p0.x && s.p1.x <= s.p3.x && s.p2.x >= s.p0.x && s.p2.x <= s.p3.x) << i;
            if (i > 0) {
                EXPECT_EQ(rig.seg(i - 1).p3.x, s.p0.x) << "chained at " << i;
                EXPECT_EQ(rig.seg(i - 1).p3.y, s.p0.y) << "chained at " << i;
            }
        }
    }
    // The moved point keeps its height change where it lands.
    Rig rig;
    rig.pressDrag(Rig::screen(1, 0), Rig::screen(2.5f, 0.25f));
    EXPECT_FLOAT_EQ(rig.points()[2].y, 0.25f);
}

TEST(SplineWaveEditor, APointDraggedLeftPastItsNeighboursIsReinsertedOrRemoved)
{
    struct Case {
        const char* what;
        float dx;
        std::vector<float> want;
    };
    const Case cases[] = {
        {"within its segment", -0.5f, xs({0, 1, 1.5f, 3, 4})},
        {"past the point before: between the points around it", -1.5f, xs({0, 0.5f, 1, 3, 4})},
        {"onto x = 0", -2.0f, xs({0, 0, 1, 3, 4})},
        {"below x = 0: removed", -2.5f, xs({0, 1, 3, 4})},
    };
    // A point landing exactly on 0 stays and shares its x with the first point, while one at -0.5
    // is removed. In either case the wave still starts at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.pressDrag(Rig::screen(2, 0), Rig::screen(2 + c.dx, 0));
        EXPECT_EQ(rig.pointXs(), c.want);
        EXPECT_EQ(rig.points().front().x, 0.0f);
    }
    // Two adjacent points: the first goes below 0 and is removed, the
    // second still moves in the same step.
    Rig rig;
    rig.press(Rig::screen(1, 0));
    rig.press(Rig::screen(2, 0), AM_InputModifier::SHIFT);
    // The plain press on point 2 keeps point 1 selected, since a click on a point that is already
    // selected leaves the group alone. The shift of -1.5 then takes point 1 to -0.5 and point 2 to
    // 0.5. Removing the first moves the records down, and the second must still be found and
    // moved.
    rig.pressDrag(Rig::screen(2, 0), Rig::screen(0.5f, 0.5f));
    EXPECT_EQ(rig.pointXs(), xs({0, 0.5f, 3, 4}));
    EXPECT_FLOAT_EQ(rig.points()[1].y, 0.5f);
}

TEST(SplineWaveEditor, DragsRestartFromThePressAndAVerticalDragMovesTheEndsToo)
{
    // Points 0, 2 and 4 selected; a drag from point 2 by the offsets below.
    struct Case {
        const char* what;
        float dx; // pixels
    };
    // Five pixels are about 0.08 units, enough to make the drag not purely vertical without taking
    // point 2 past a neighbour.
    for (const Case& c : {Case{"straight up", 0.0f}, Case{"up and right", 5.0f}, Case{"up and left", -5.0f}}) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.press(Rig::screen(0, 0));
        rig.press(Rig::screen(2, 0), AM_InputModifier::SHIFT);
        rig.press(Rig::screen(4, 0), AM_InputModifier::SHIFT);
        const SplineXY from = Rig::screen(2, 0);
        // Pressing the already selected point 2 without Shift keeps points 0 and 4 selected and
        // sets the position that both drags below are measured from.
        rig.press(from);
        rig.drag({from.x + c.dx, from.y - 64});
        rig.drag({from.x + c.dx, from.y - 16}); // from the snapshot again
        // The first drag is 64 pixels, a full unit, and the second 16 pixels, or 0.25. Had the
        // second started from the first one's result, the point would be at the top of the range
        // instead of at 0.25.
        EXPECT_FLOAT_EQ(rig.points()[0].y, 0.25f) << "the first point moves once";
        EXPECT_EQ(rig.points()[0].x, 0.0f);
        EXPECT_FLOAT_EQ(rig.points()[2].y, 0.25f);
        if (c.dx == 0.0f) {
            EXPECT_FLOAT_EQ(rig.points()[4].y, 0.25f) << "the wave's end point";
            EXPECT_EQ(rig.pointXs(), xs({0, 1, 2, 3, 4}));
        }
        EXPECT_EQ(rig.points()[1].y, 0.0f);
    }
    // Grabbing the first point unselected moves only it, upward only.
    Rig rig;
    rig.press(Rig::screen(2, 0));
    // The target is about 4.5 units right and 9 units up. The x offset is ignored for the first
    // point and the height stops at 1.
    rig.pressDrag(Rig::screen(0, 0), {300, -500}, AM_InputModifier::SHIFT);
    EXPECT_EQ(rig.points()[0].x, 0.0f);
    EXPECT_EQ(rig.points()[0].y, 1.0f);
    EXPECT_EQ(rig.points()[2].y, 0.0f) << "the other selected point stays";
}

TEST(SplineWaveEditor, HandlesStopAtTheirSegmentsEndsAndTheUnitRange)
{
    Rig rig;
    // By default both handles of a segment coincide. Moving the second one away gives it a screen
    // position of its own, (106, 42), so the press can pick it without a tie.
    rig.seg(1).p2 = {1.5f, 0.5f};
    const SplineXY handle = Rig::screen(1.5f, 0.5f);
    ASSERT_TRUE(rig.press(handle));
    ASSERT_EQ(rig.e->getHitKind(), AM_SplineWaveEditor::HIT_SECOND_HANDLE);
    rig.drag({-400, -400});
    // Segment 1 runs from x 1 to x 2, which are the limits for its handle. Targets far outside the
    // control are clamped to them, and a screen y above the plot becomes 1.
    EXPECT_EQ(rig.seg(1).p2.x, 1.0f);
    EXPECT_EQ(rig.seg(1).p2.y, 1.0f);
    rig.drag({900, 900});
    EXPECT_EQ(rig.seg(1).p2.x, 2.0f);
    EXPECT_EQ(rig.seg(1).p2.y, 0.0f);
    EXPECT_EQ(rig.seg(2).p0.x, 2.0f) << "other segments keep their points";
    EXPECT_EQ(rig.seg(1).p1.x, 1.0f);
    // A press on nothing: a drag only redraws.
    const Segment before = rig.seg(1);
    rig.press({100, 40});
    rig.drag({20, 20});
    // The byte comparison covers the flags and selection marks as well as the four positions, so a
    // press and drag on empty space must leave all of them as they were.
    EXPECT_EQ(std::memcmp(&before, &rig.seg(1), sizeof before), 0);
}

TEST(SplineWaveEditor, TheContextMenuOffersDeleteSelectedOnlyWithASelection)
{
    Rig rig;
    // A context press returns false, whereas a plain press on empty space returns true.
    EXPECT_FALSE(rig.press({100, 40}, AM_InputModifier::CONTEXT));
    ASSERT_EQ(rig.viewMan.menuRuns.size(), 1u) << "an empty menu is still requested";
    EXPECT_TRUE(rig.viewMan.shownTitles(0).empty());

    rig.press(Rig::screen(2, 0));
    rig.press({100, 40}, AM_InputModifier::CONTEXT);
    EXPECT_EQ(rig.viewMan.shownTitles(0), std::vector<std::string>{"delete selected"});
    const int32_t entry = rig.viewMan.findMenuEntry("delete selected");
    // Menu entry numbers start at 1 and the table is indexed from 0, hence the subtraction.
    EXPECT_EQ(rig.viewMan.menuTable()[static_cast<size_t>(entry - 1)].tag, AM_SplineWaveEditor::COMMAND_DELETE_SELECTED);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(entry));
    EXPECT_EQ(rig.pointXs(), xs({0, 1, 3, 4}));
    // Deleting point 2 joins segments 1 and 2. The result takes its first handle, at x 1, from
    // segment 1 and its second, at x 2, from segment 2; the two handles next to the deleted point
    // go.
    EXPECT_EQ(rig.seg(1).p1.x, 1.0f) << "the merged segment keeps the outer handles";
    EXPECT_EQ(rig.seg(1).p2.x, 2.0f);

    // A drag after the context press does not bring the point back from
    // the snapshot of the earlier left press.
    rig.drag(Rig::screen(2.5f, 0));
    EXPECT_EQ(rig.pointXs(), xs({0, 1, 3, 4}));
}

TEST(SplineWaveEditor, DeleteSelectedKeepsTheEndsUnlessTheirSegmentHasNoWidth)
{
    AM_MenuEntry del;
    del.tag = AM_SplineWaveEditor::COMMAND_DELETE_SELECTED;
    const float at[2] = {100, 40};
    {
        SCOPED_TRACE("every point of the four segments");
        Rig rig;
        for (int32_t i = 0; i < 4; ++i) {
            rig.seg(i).selection = Segment::START_SELECTED | Segment::END_SELECTED;
        }
        // The third argument is the number of the chosen item, where 0 stands for no choice. The
        // entry's tag then names the command.
        EXPECT_TRUE(rig.e->handleMenuCommand(at, 0, 1, del));
        ASSERT_EQ(rig.count(), 1);
        const Segment& s = rig.seg(0);
        EXPECT_EQ(s.p0.x, 0.0f);
        EXPECT_EQ(s.p3.x, 4.0f);
        // All five points are marked, but only the three inner ones go. Four segments become one
        // from 0 to 4, with the outermost handles of the old wave.
        EXPECT_EQ(s.p1.x, 0.0f) << "the first segment's first handle";
        EXPECT_EQ(s.p2.x, 3.0f) << "the last segment's second handle";
        EXPECT_TRUE(s.isLastOfWave());
        EXPECT_TRUE(rig.seg(1).isEndOfList());
        EXPECT_TRUE(rig.e->handleMenuCommand(at, 0, 1, del));
        EXPECT_EQ(rig.count(), 1) << "a one-segment wave keeps both points";
    }
    {
        SCOPED_TRACE("zero-width end segments go");
        Rig rig;
        rig.seg(2).p3.x = 4;
        rig.seg(3).p0.x = 4;
        // The points are now at 0, 0, 2, 4 and 4. The handles are moved along so that they stay
        // within their segments, which have no width.
        rig.seg(3).p1.x = rig.seg(3).p2.x = 4;
        rig.seg(0).p3.x = 0;
        rig.seg(1).p0.x = 0;
        rig.seg(0).p1.x = rig.seg(0).p2.x = 0;
        rig.seg(0).selection = Segment::START_SELECTED;
        rig.seg(3).selection = Segment::END_SELECTED;
        EXPECT_TRUE(rig.e->handleMenuCommand(at, 0, 1, del));
        // An end point can go here because its neighbour has the same x: the wave still runs from
        // 0 to 4, and segments 1 and 2 are what remains.
        EXPECT_EQ(rig.pointXs(), xs({0, 2, 4}));
        EXPECT_TRUE(rig.seg(1).isLastOfWave());
    }
    {
        SCOPED_TRACE("no item chosen, and the editor menu's palette command");
        Rig rig;
        rig.seg(1).selection = Segment::START_SELECTED;
        rig.seg(0).selection = Segment::END_SELECTED;
        // Point 1 is selected and the entry carries the delete command, so item number 0 alone has
        // to prevent the deletion. The call still reports the command as handled.
        EXPECT_TRUE(rig.e->handleMenuCommand(at, 0, 0, del));
        AM_MenuEntry palette;
        palette.tag = 0x20000 | AM_SplineWaveEditor::PALETTE_CLIENT_COMMAND;
        // The menu tag marks this as a choice from the editor menu, which must not be taken for a
        // command of the control's own menu; the selected point stays.
        EXPECT_TRUE(rig.e->handleMenuCommand(at, AM_MenuTable::EDITOR_MENU_TAG, 3, palette));
        EXPECT_EQ(rig.count(), 4);
    }
}

TEST(SplineWaveEditor, TheEditMenuStartsWithTheControlsName)
{
    Rig rig;
    const float at[2] = {100, 40};
    rig.e->buildEditMenu(at, true);
    ASSERT_FALSE(rig.viewMan.menuRuns.empty());
    const std::vector<AM_MenuEntry> table = rig.viewMan.menuTable();
    ASSERT_FALSE(table.empty());
    // Compares the text, so the title may be a copy of the name.
    EXPECT_STREQ(table[0].title, rig.e->getName());
}

TEST(SplineWaveEditor, BoundSplineAndZoomParametersChangeNothing)
{
    Rig rig;
    const int32_t block = rig.engine.addParameter("W", "Spl", "Spline", AM_ParamTypeData, 0, 64, 0, AM_ParamFlagPublic);
    const int32_t zoom = rig.engine.addParameter("W", "Zm", "Zoom", AM_ParamTypeInteger, 0, 10, 0, AM_ParamFlagPublic);
    rig.connect();
    // Ports go by index: 0 is "Spline" and 1 is "ZoomX". Both connections must succeed, or the
    // unchanged wave below would prove nothing.
    rig.e->connectParameter(0, rig.bridge.getParameterRecord(block, false));
    rig.e->connectParameter(1, rig.bridge.getParameterRecord(zoom, false));
    EXPECT_NE(rig.e->getPortParameter(0), nullptr);
    EXPECT_NE(rig.e->getPortParameter(1), nullptr);
    const SplineWaveList before = rig.e->getSegments();
    // Bytes of 0xff match neither the positions nor the flags of the default wave, so any of them
    // copied into the segments would show in the comparison.
    std::vector<uint8_t> bytes(64, 0xff);
    rig.e->parameterValueChanged(0, bytes.data());
    const float seven = 7;
    rig.e->parameterValueChanged(1, &seven);
    // Compares the whole record array, including the records behind the end of the list.
    EXPECT_EQ(std::memcmp(&before, &rig.e->getSegments(), sizeof before), 0);
    EXPECT_EQ(rig.e->getZoomStart(), 0.0f);
    EXPECT_EQ(rig.e->getZoomEnd(), 1.0f);
    // The wheel does nothing either.
    rig.e->mouseWheel(1, 0);
    EXPECT_EQ(rig.e->getZoomEnd(), 1.0f);
}

} // namespace
