// The segment envelope's gestures in each usage profile, with the base's
// press and wheel undo, through the fake view manager and the fake bridge;
// every edit's block is compared with the one the engine received.

#include "AM_View/Controls/Editors/AM_View_SegmentEnvelopeRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Envelope = AM_View_SegmentEnvelope;

// Drives one connected envelope through hover, press, drag, release and wheel, and hands its block
// to the tests for comparison. The field envelope hides the inherited function of the same name,
// so the constructor has to call AM_EnvelopeRig::envelope with its qualifier.
struct GestureRig : AM_EnvelopeRig {
    Envelope* envelope = nullptr;

    explicit GestureRig(int32_t profile, const float* rect = nullptr)
    {
        envelope = AM_EnvelopeRig::envelope(rect);
        envelope->setUsageProfile(profile);
        SegmentEnvelopeData data = AM_envelopeBlockOfFours();
        data.curve[0] = 0.25f;
        setEngineBlock(envelope, data);
        const float outside[2] = {-5, -5};
        envelope->mouseEntered(outside, outside);
    }

    void press(float x, float y, int32_t modifiers = 0)
    {
        const float point[2] = {x, y};
        // The pointer is moved to the point before the press because hovering sets state of its
        // own: mouseMovedInside is what makes a segment the hovered one.
        envelope->mouseMovedInside(point, point);
        envelope->handlePress(point, modifiers);
    }
    void drag(float x, float y)
    {
        const float point[2] = {x, y};
        envelope->handleDrag(point);
    }
    void release(float x, float y)
    {
        const float point[2] = {x, y};
        envelope->handleRelease(point);
    }
    void wheel(float x, float y, float step, int32_t modifiers = 0)
    {
        // mouseWheel takes no point, so the position goes in through the view manager. The first
        // step opens the gesture, which stays open over later calls until endWheel; that gathers
        // several steps into one undo step.
        viewMan.mousePosition[0] = x;
        viewMan.mousePosition[1] = y;
        if (!envelope->isWheelGesture()) {
            envelope->beginWheelGesture();
        }
        envelope->mouseWheel(step, modifiers);
    }
    void endWheel() { envelope->endWheelGesture(); }
    const SegmentEnvelopeData& data() const { return envelope->block(); }
    /// The last block the engine received equals the control's, byte for byte.
    void expectEngineHasBlock() const
    {
        const auto sent = sentBlocks();
        // Guards back() against an empty list. A failure here leaves this helper alone; the
        // calling test runs on.
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(AM_sameBytes(sent.back(), data()));
        EXPECT_TRUE(AM_sameBytes(engineBlock, data()));
    }
};

// Segment 0 (steps 0..3) spans x 0..32 on the 256 x 64 control; its start
// level 1 puts the left handle at the top, its end level 0 the right one at
// the bottom.

TEST(SegmentEnvelopeGestures, SelectOnlyHighlightsAndTakesNoPress)
{
    GestureRig rig(Envelope::SELECT_ONLY);
    rig.colourAll(rig.envelope);
    const float overHandle[2] = {3, 4};
    rig.envelope->mouseMovedInside(overHandle, overHandle);
    EXPECT_EQ(rig.envelope->hitTest(overHandle, 0), Envelope::PART_NONE);
    EXPECT_EQ(rig.envelope->getHoveredSegment(), 0);
    AM_EnvelopeRecordingContext context;
    rig.envelope->draw(context);
    EXPECT_TRUE(context.polygons.empty()) << "no handles";
    ASSERT_FALSE(context.strokes.empty());
    EXPECT_EQ(context.strokes[0].rgba, AM_EnvelopeRig::LINE_SELECTED) << "the hovered segment is highlighted";
    EXPECT_EQ(context.strokes[1].rgba, AM_EnvelopeRig::LINE);
    EXPECT_FALSE(rig.envelope->handlePress(overHandle, 0));
    EXPECT_TRUE(rig.sentBlocks().empty());
}

TEST(SegmentEnvelopeGestures, LevelSelectDragRaisesTheLevelAndPaintsNeighboursInOneStep)
{
    GestureRig rig(Envelope::LEVEL_SELECT);
    SegmentEnvelopeData data = AM_envelopeBlockOfFours();
    for (int32_t i = 0; i < 32; ++i) {
        data.startLevel[i] = 0.5f;
    }
    rig.setEngineBlock(rig.envelope, data);
    const SegmentEnvelopeData before = rig.data();
    // Handles travel over the height less 10 pixels, 5 at each end, so level 0.5 puts the handle
    // at 0.5 * 54 + 5 = 32.
    const float handleY = 0.5f * (64.0f - 10.0f) + 5.0f;
    rig.press(4, handleY);
    ASSERT_EQ(rig.envelope->getDragMode(), Envelope::PART_LEFT_HANDLE);
    rig.drag(4, handleY - 10);
    // A level moves by pixels over the full height of 64, not over the handle's travel of 54: 10
    // pixels up add 0.15625, giving 0.65625.
    EXPECT_FLOAT_EQ(rig.data().startLevel[0], 0.5f + 10.0f / 64.0f);
    rig.drag(40, handleY - 10); // sideways onto segment 4
    // Steps are 8 pixels wide, so x 40 is step 5 in segment 4 and x 72 is step 9 in segment 8. The
    // release has to paint too, as no drag went to segment 8 before it. Segment 12 starts at x 96
    // and stays at 0.5.
    rig.release(72, handleY - 10);
    EXPECT_FLOAT_EQ(rig.data().startLevel[4], 0.5f + 10.0f / 64.0f);
    EXPECT_FLOAT_EQ(rig.data().startLevel[8], 0.5f + 10.0f / 64.0f);
    EXPECT_EQ(rig.data().startLevel[12], 0.5f);
    rig.expectEngineHasBlock();
    EXPECT_EQ(rig.undoSteps(), 1);
    rig.viewMan.undoHistory.undo();
    EXPECT_TRUE(AM_sameBytes(rig.data(), before)) << "one step undoes the whole sweep";
}

TEST(SegmentEnvelopeGestures, HoverToolsCurveDragEditsOnlyThePressedSegment)
{
    GestureRig rig(Envelope::HOVER_TOOLS);
    const Rect curveTool = rig.envelope->toolSquare(0, 1);
    const float x = curveTool.x + 2;
    const float y = curveTool.y + 2;
    rig.press(x, y);
    ASSERT_EQ(rig.envelope->getDragMode(), Envelope::PART_CURVE_TOOL);
    // x 100 and x 200 lie over segments 12 and 24. Unlike a level drag, the curve drag stays with
    // the segment it began on, so just the 16 pixels of height count: 0.25 + 0.25 = 0.5.
    rig.drag(100, y - 16);
    rig.release(200, y - 16);
    EXPECT_FLOAT_EQ(rig.data().curve[0], 0.25f + 16.0f / 64.0f);
    for (const int32_t other : {4, 12, 24}) {
        EXPECT_FLOAT_EQ(rig.data().curve[other], AM_envelopeBlockOfFours().curve[other]);
    }
    rig.expectEngineHasBlock();

    // The shape tool: a click changes nothing, 20 pixels up step it once
    // (segment 4 lies low, so its handles stay clear of the tools).
    SegmentEnvelopeData low = rig.data();
    low.startLevel[4] = 0.0f;
    rig.setEngineBlock(rig.envelope, low);
    const Rect shapeTool = rig.envelope->toolSquare(4, 0);
    rig.press(shapeTool.x + 2, shapeTool.y + 2);
    ASSERT_EQ(rig.envelope->getDragMode(), Envelope::PART_SHAPE_TOOL);
    rig.release(shapeTool.x + 2, shapeTool.y + 2);
    EXPECT_EQ(rig.data().shape[4], 0);
    rig.press(shapeTool.x + 2, shapeTool.y + 2);
    // From 2 pixels below the square's top to 19 above it is 21 pixels, just past the 20 that one
    // shape step takes, so shape 0 becomes 1 and not 2.
    rig.release(shapeTool.x + 2, shapeTool.y - 19);
    EXPECT_EQ(rig.data().shape[4], 1);
}

// The shape tool started at 20 x shape + 10 pixels and read back through
// the height: on a control taller than 60 pixels a plain click made any
// segment a Saw.
TEST(SegmentEnvelopeGestures, AClickOnTheShapeToolOfATallEnvelopeKeepsTheShape)
{
    const float rect[4] = {0, 0, 256, 120};
    GestureRig rig(Envelope::HOVER_TOOLS, rect);
    SegmentEnvelopeData data = AM_envelopeBlockOfFours();
    // Shape 2 is used because a Saw is shape 0: had the segment started as one, a click that
    // resets the shape would go unseen.
    data.shape[0] = 2;
    rig.setEngineBlock(rig.envelope, data);
    const Rect tool = rig.envelope->toolSquare(0, 0);
    rig.press(tool.x + 1, tool.y + 1);
    rig.release(tool.x + 1, tool.y + 1);
    EXPECT_EQ(rig.data().shape[0], 2);
    EXPECT_EQ(rig.undoSteps(), 0);
}

TEST(SegmentEnvelopeGestures, MouseAllBendsCurvesDragsRepeatsAndWheelsShapes)
{
    GestureRig rig(Envelope::MOUSE_ALL);
    SegmentEnvelopeData data = AM_envelopeBlockOfFours();
    data.startLevel[4] = 0.0f; // segment 4 rises
    data.endLevel[4] = 1.0f;
    data.curve[4] = 0.0f;
    data.curve[0] = 0.0f;
    rig.setEngineBlock(rig.envelope, data);
    rig.press(48, 32);
    ASSERT_EQ(rig.envelope->getDragMode(), Envelope::PART_CURVE_TOOL);
    // x 48 is step 6, in segment 4. The release point alone carries the movement, with no drag
    // before it: 16 pixels up on a height of 64 give -0.25 here and +0.25 on the falling segment
    // 0.
    rig.release(48, 16);
    EXPECT_FLOAT_EQ(rig.data().curve[4], -16.0f / 64.0f) << "dragging up lowers a rising segment's curve";
    rig.press(16, 32);
    rig.release(16, 16);
    EXPECT_FLOAT_EQ(rig.data().curve[0], 16.0f / 64.0f);

    rig.press(80, 40, AM_InputModifier::CONTEXT);
    ASSERT_EQ(rig.envelope->getDragMode(), Envelope::PART_REPEATS_TOOL);
    rig.release(80, 8);
    EXPECT_FLOAT_EQ(rig.data().repeats[8], 1.5f);
    rig.expectEngineHasBlock();

    // Segment 12 starts as shape 0 and the wheel wraps after 2, so four steps up end on 1 and one
    // step down returns to 0.
    const int32_t expected[] = {1, 2, 0, 1};
    for (const int32_t shape : expected) {
        rig.wheel(100, 30, 1);
        EXPECT_EQ(rig.data().shape[12], shape);
    }
    rig.wheel(100, 30, -1);
    EXPECT_EQ(rig.data().shape[12], 0);
    rig.endWheel();
    rig.expectEngineHasBlock();
}

TEST(SegmentEnvelopeGestures, MouseMenuOffersShapesAndWheelsRepeatsWithinRange)
{
    GestureRig rig(Envelope::MOUSE_MENU);
    SegmentEnvelopeData data = AM_envelopeBlockOfFours();
    data.shape[4] = 1;
    rig.setEngineBlock(rig.envelope, data);
    rig.press(40, 30, AM_InputModifier::CONTEXT);
    EXPECT_EQ(rig.viewMan.shownTitles(0), (std::vector<std::string>{"Saw", "Square", "Triangle"}));
    const auto items = rig.viewMan.menuTable();
    ASSERT_EQ(items.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The low 16 bits hold the command and the bits above them the shape plus one, so Saw is
        // CMD_SHAPE + 65536 and Triangle CMD_SHAPE + 3 * 65536.
        EXPECT_EQ(items[i].tag, Envelope::CMD_SHAPE + static_cast<int32_t>(i + 1) * 65536);
        EXPECT_EQ(items[i].flags & 0x60000u, i == 1 ? 0x60000u : 0x20000u) << "the current shape ticked";
    }
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Triangle")));
    EXPECT_EQ(rig.data().shape[4], 2);
    rig.expectEngineHasBlock();
    EXPECT_EQ(rig.undoSteps(), 1);

    const int32_t stepsBefore = rig.undoSteps();
    for (int32_t i = 0; i < 10; ++i) {
        rig.wheel(100, 30, 1);
    }
    rig.endWheel();
    EXPECT_NEAR(rig.data().repeats[12], 2.0f, 1e-5f);
    EXPECT_EQ(rig.undoSteps(), stepsBefore + 1) << "ten wheel steps, one undo step";
    // Shift makes a step ten times finer, 0.01 instead of 0.1. The gesture was closed above, so
    // this call opens a new one that lasts through both loops below.
    rig.wheel(100, 30, -1, AM_InputModifier::SHIFT);
    EXPECT_NEAR(rig.data().repeats[12], 1.99f, 1e-5f);
    for (int32_t i = 0; i < 40; ++i) {
        rig.wheel(100, 30, 1);
    }
    // Forty steps of 0.1 would go from 1.99 to 5.99, and later from 4 down to 0; the range stops
    // them at 4 and 1. Exact comparison works because a limit is stored, not a sum of rounded
    // tenths.
    EXPECT_EQ(rig.data().repeats[12], 4.0f);
    for (int32_t i = 0; i < 40; ++i) {
        rig.wheel(100, 30, -1);
    }
    rig.endWheel();
    EXPECT_EQ(rig.data().repeats[12], 1.0f);
    rig.expectEngineHasBlock();
}

TEST(SegmentEnvelopeGestures, DoubleClickSwapsLevelsWithoutAnUndoStep)
{
    GestureRig rig(Envelope::HOVER_TOOLS);
    const float point[2] = {50, 30};
    rig.envelope->handleDoubleClick(point, 0);
    EXPECT_EQ(rig.data().startLevel[4], 0.0f);
    EXPECT_EQ(rig.data().endLevel[4], 1.0f);
    rig.expectEngineHasBlock();
    EXPECT_EQ(rig.undoSteps(), 0);
}

// Adds a second envelope below the first and links it as the magnifier. It is left without a
// parameter, so it shows and edits the source's block but has no engine value of its own.
struct MagnifierRig : GestureRig {
    Envelope* zoom = nullptr;
    explicit MagnifierRig(int32_t profile) : GestureRig(profile)
    {
        const float rect[4] = {0, 100, 256, 64};
        zoom = AM_EnvelopeRig::envelope(rect, false);
        Envelope::linkMagnifier(envelope, zoom);
    }
};

TEST(SegmentEnvelopeGestures, APressInTheSourceScrubsTheMagnifierAndSendsNothing)
{
    for (const int32_t profile : {Envelope::SELECT_ONLY, Envelope::LEVEL_SELECT, Envelope::HOVER_TOOLS}) {
        SCOPED_TRACE(profile);
        MagnifierRig rig(profile);
        rig.press(100, 62); // away from handles and tools
        EXPECT_EQ(rig.envelope->getDragMode(), Envelope::DRAG_SCRUB);
        EXPECT_EQ(rig.zoom->getMagnifiedSegment(), 12);
        rig.drag(140, 62);
        rig.release(140, 62);
        EXPECT_EQ(rig.zoom->getMagnifiedSegment(), 16);
        EXPECT_EQ(rig.envelope->getSelectedSegment(), 16);
        EXPECT_EQ(rig.zoom->getSelectedSegment(), 16);
        EXPECT_TRUE(rig.sentBlocks().empty());
        EXPECT_EQ(rig.undoSteps(), 0);
    }
    // In this profile a press on the same point bends the curve, magnifier or not, which is why it
    // stands outside the loop.
    MagnifierRig rig(Envelope::MOUSE_ALL);
    rig.press(100, 62);
    EXPECT_EQ(rig.envelope->getDragMode(), Envelope::PART_CURVE_TOOL);
}

TEST(SegmentEnvelopeGestures, MagnifierDoubleClickStraightensOrSwitchesAndOverNoStepNothingChanges)
{
    MagnifierRig rig(Envelope::MOUSE_MENU);
    Envelope::attachMagnifier(rig.zoom, rig.envelope, 28);
    const float onMagnified[2] = {100, 130};
    rig.zoom->handleDoubleClick(onMagnified, 0);
    EXPECT_EQ(rig.data().curve[28], 0.0f);
    EXPECT_TRUE(rig.sentBlocks().empty()) << "the magnifier's own port has no parameter";
    EXPECT_EQ(rig.undoSteps(), 0);

    // The right margin beyond step 31 is over no step.
    const SegmentEnvelopeData before = rig.data();
    const float margin[2] = {240, 130};
    // The magnified group spans x 40 to 216 on this width; x 240 would show a step after 31, which
    // does not exist.
    EXPECT_EQ(rig.zoom->stepUnder(margin), -1);
    rig.zoom->handleDoubleClick(margin, 0);
    rig.viewMan.mousePosition[0] = margin[0];
    rig.viewMan.mousePosition[1] = margin[1];
    // The rig set its profile on the source alone. With MOUSE_MENU on the magnifier too, the wheel
    // over a segment would change repeats and the context press would open the shape menu, so the
    // checks below show that the margin stops both.
    rig.zoom->setUsageProfile(Envelope::MOUSE_MENU);
    rig.zoom->applyUsageProfile();
    rig.zoom->mouseWheel(1, 0);
    rig.zoom->handlePress(margin, AM_InputModifier::CONTEXT);
    EXPECT_FALSE(rig.viewMan.isMenuOpen());
    EXPECT_TRUE(AM_sameBytes(rig.data(), before));
    EXPECT_EQ(rig.zoom->getMagnifiedSegment(), 28);

    // x 20 is in the left margin, where the group before 28 shows. A double-click there moves the
    // magnifier and the source's selection to 24 instead of editing.
    const float onNeighbour[2] = {20, 130};
    rig.zoom->handleDoubleClick(onNeighbour, 0);
    EXPECT_EQ(rig.zoom->getMagnifiedSegment(), 24);
    EXPECT_EQ(rig.envelope->getSelectedSegment(), 24);
    EXPECT_TRUE(AM_sameBytes(rig.data(), before));
}

TEST(SegmentEnvelopeGestures, TheFirstDrawOfAMagnifierShowsSegmentZero)
{
    MagnifierRig rig(Envelope::HOVER_TOOLS);
    rig.colourAll(rig.zoom);
    // Linking leaves the magnifier without a segment; the draw picks 0 and selects it in the
    // source as well. Segment 0 has no left neighbour, hence two strokes.
    EXPECT_EQ(rig.zoom->getMagnifiedSegment(), -1);
    AM_EnvelopeRecordingContext context;
    rig.zoom->draw(context);
    EXPECT_EQ(rig.zoom->getMagnifiedSegment(), 0);
    EXPECT_EQ(rig.envelope->getSelectedSegment(), 0);
    EXPECT_EQ(context.strokes.size(), 2u) << "segment 0 and its right neighbour";
}

} // namespace
