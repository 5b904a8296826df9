// The segment envelope's model, connection, shape listeners, GUI-script
// lines, shape pieces, outline and magnifier geometry, over the fake view
// manager and the fake bridge.

#include "AM_View/Controls/Editors/AM_View_SegmentEnvelopeRig.h"

#include "AM_View/support/AM_LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using AM_SegmentEnvelopeShape::buildPieces;
using AM_SegmentEnvelopeShape::MAX_PIECES;
using AM_SegmentEnvelopeShape::Piece;
using AM_SegmentEnvelopeShape::Values;
using Envelope = AM_View_SegmentEnvelope;

// --- The block and its segments ---------------------------------------------------------

TEST(SegmentEnvelopeModel, StartsGiveSegmentsWithinTheirGroupAndEmptyGroupsDrawNothing)
{
    AM_EnvelopeRig rig;
    Envelope* envelope = rig.envelope();
    rig.colourAll(envelope);
    // A segment ends at the next start or at the end of its group of four steps: the one at 1
    // covers steps 1 to 3 and stops at step 4, the one at 6 covers 6 and 7. Steps 8 to 31 hold no
    // start.
    rig.setEngineBlock(envelope, AM_envelopeBlock({0, 1, 4, 6}));
    const struct {
        int32_t step;
        int32_t length;
    } cases[] = {{0, 1}, {1, 3}, {4, 2}, {6, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(AM_SegmentEnvelopeShape::segmentLength(envelope->block(), c.step), c.length);
        EXPECT_FLOAT_EQ(envelope->segmentRect(c.step).width, static_cast<float>(c.length) * 8.0f);
    }
    AM_EnvelopeRecordingContext context;
    envelope->draw(context);
    ASSERT_EQ(context.strokes.size(), 4u) << "one curve per segment, none for groups 2..7";
    for (const auto& stroke : context.strokes) {
        for (const Piece& piece : stroke.pieces) {
            EXPECT_LE(piece.end.x, 64.0f) << "nothing drawn right of group 1";
        }
    }
    // The step under the pointer is the start of its segment.
    const float overStep2[2] = {20, 30};
    const float overStep7[2] = {60, 30};
    // x 20 is step 2 and x 60 is step 7; neither is a start, so the search goes back to 1 and 6.
    EXPECT_EQ(envelope->stepUnder(overStep2), 1);
    EXPECT_EQ(envelope->stepUnder(overStep7), 6);
}

// A preset's block without a start at step 0 (a fuzz-style input): the walk
// reads nothing outside the block and treats step 0 as a start.
TEST(SegmentEnvelopeModel, ABlockWithoutAStartAtStepZeroIsWalkedAsIfItHadOne)
{
    AM_EnvelopeRig rig;
    Envelope* envelope = rig.envelope();
    rig.colourAll(envelope);
    SegmentEnvelopeData data = AM_envelopeBlock({});
    // Three kinds of bad value in one segment: not a number, above the range and below it.
    // valuesAt must turn them into 0, 1 and -1, and the draw below runs with them still in the
    // block.
    data.startLevel[0] = std::numeric_limits<float>::quiet_NaN();
    data.endLevel[0] = 7.0f;
    data.curve[0] = -50.0f;
    rig.setEngineBlock(envelope, data);
    EXPECT_EQ(AM_SegmentEnvelopeShape::segmentLength(envelope->block(), 0), 4);
    const float right[2] = {250, 10};
    // x 250 is step 31. No group has a start, so the search passes back through all eight to step
    // 0.
    EXPECT_EQ(envelope->stepUnder(right), 0);
    AM_EnvelopeRecordingContext context;
    envelope->draw(context);
    ASSERT_EQ(context.strokes.size(), 1u);
    const Values held = AM_SegmentEnvelopeShape::valuesAt(envelope->block(), 0);
    EXPECT_EQ(held.startLevel, 0.0f);
    EXPECT_EQ(held.endLevel, 1.0f);
    EXPECT_EQ(held.curve, -1.0f);
    // The limits apply to the values read out; a block that came from the engine keeps its bytes,
    // so an edit elsewhere does not alter this segment.
    EXPECT_TRUE(std::isnan(envelope->block().startLevel[0])) << "the block itself is not rewritten";
}

TEST(SegmentEnvelopeModel, CreationBlockHasEightFallingSegmentsWithRisingCurves)
{
    AM_EnvelopeRig rig;
    Envelope* envelope = rig.envelope(nullptr, false);
    const SegmentEnvelopeData& data = envelope->block();
    for (int32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(data.segmentStart[i], i % 4 == 0 ? 1 : 0);
        // Curves rise by 1/16 a step, so the eight starts hold -1, -0.75 and so on up to 0.75 at
        // step 28. The other steps have values too, though they start nothing.
        EXPECT_FLOAT_EQ(data.curve[i], -1.0f + static_cast<float>(i) / 16.0f);
        EXPECT_EQ(data.startLevel[i], 1.0f);
        EXPECT_EQ(data.endLevel[i], 0.0f);
        EXPECT_EQ(data.repeats[i], 1.0f);
    }
    EXPECT_EQ(envelope->getUsageProfile(), Envelope::HOVER_TOOLS);
    EXPECT_STREQ(envelope->getTypeName(), "SegmentEnvelope");
}

// --- Connection ---------------------------------------------------------------------------

// Any kind-4 parameter used to connect, and 904 bytes were copied from its
// value, which the bridge holds at the parameter's size.
TEST(SegmentEnvelopeConnection, AShortBlockIsRefusedAndHeaderAndSparePassThrough)
{
    AM_EnvelopeRig rig;
    // The rig connected in its constructor, so a parameter added now needs another connect, and
    // the pointer to the test's block is set again after it.
    const int32_t shortIndex = rig.engine.addParameter("Env", "Short", "Short Block", AM_ParamTypeData, 0, 512);
    rig.connect();
    rig.bridge.valuePointers[rig.envelopeIndex] = &rig.engineBlock;
    Envelope* envelope = rig.envelope(nullptr, false);
    {
        AM_LogCapture log;
        envelope->connectParameter(0, rig.bridge.getParameterRecord(shortIndex, false));
        EXPECT_NE(log.take().find("needs 904"), std::string::npos);
    }
    EXPECT_EQ(envelope->getPortParameter(0), nullptr);

    envelope->connectParameter(0, rig.parameter());
    ASSERT_EQ(envelope->getPortParameter(0), rig.parameter());
    EXPECT_TRUE(AM_sameBytes(envelope->block(), rig.engineBlock)) << "the first value replaces the creation block";
    const float point[2] = {10, 10};
    // A double-click swaps two floats and sends the block. x 10 is in segment 0, so the expected
    // block is the builder's with those two levels exchanged and everything else, pattern bytes
    // included, as it came.
    envelope->handleDoubleClick(point, 0);
    const auto sent = rig.sentBlocks();
    ASSERT_EQ(sent.size(), 1u);
    SegmentEnvelopeData expected = AM_envelopeBlockOfFours();
    std::swap(expected.startLevel[0], expected.endLevel[0]);
    EXPECT_TRUE(AM_sameBytes(sent[0], expected)) << "header, spare and zeros sent as they came";
}

// --- Shape listeners ---------------------------------------------------------------------

struct ListenerRig : AM_EnvelopeRig {
    // Three buttons stand for shapes 0, 1 and 2: the one in listener slot k is lit when the
    // selected segment has shape k, and switching it on sets that shape. This field hides the
    // inherited function of the same name, so the constructor calls that one with its qualifier.
    Envelope* envelope = nullptr;
    AM_View_Button* buttons[3] = {};

    ListenerRig()
    {
        envelope = AM_EnvelopeRig::envelope();
        for (int32_t k = 0; k < 3; ++k) {
            const float rect[4] = {static_cast<float>(300 + 30 * k), 100, 26, 12};
            buttons[k] = make<AM_View_Button>("Button On-Off", rect);
            envelope->setListener(k, buttons[k]->getPort(0));
        }
        SegmentEnvelopeData data = AM_envelopeBlockOfFours();
        data.shape[4] = 2;
        data.shape[8] = 1;
        setEngineBlock(envelope, data);
    }
    std::vector<bool> shown() const { return {buttons[0]->isOn(), buttons[1]->isOn(), buttons[2]->isOn()}; }
    void click(int32_t k)
    {
        const float point[2] = {buttons[k]->getBounds()[0] + 5, buttons[k]->getBounds()[1] + 5};
        buttons[k]->handlePress(point, 0);
        buttons[k]->handleRelease(point);
    }
};

TEST(SegmentEnvelopeListeners, TheSelectedShapeIsShownOnItsButtonAlone)
{
    ListenerRig rig;
    rig.envelope->selectSegment(4);
    EXPECT_EQ(rig.shown(), (std::vector<bool>{false, false, true}));
    rig.envelope->selectSegment(0);
    EXPECT_EQ(rig.shown(), (std::vector<bool>{true, false, false}));
    rig.envelope->selectSegment(-1);
    EXPECT_EQ(rig.shown(), (std::vector<bool>{false, false, false}));
}

TEST(SegmentEnvelopeListeners, ASwitchedButtonSetsTheSelectedShapeInOneStep)
{
    ListenerRig rig;
    rig.envelope->selectSegment(0); // a Saw
    rig.click(1);
    EXPECT_EQ(rig.envelope->block().shape[0], 1);
    EXPECT_EQ(rig.shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(rig.undoSteps(), 1);
    ASSERT_EQ(rig.sentBlocks().size(), 1u);
    EXPECT_EQ(rig.sentBlocks()[0].shape[0], 1);

    // Switching the lit button off lights it again: the segment stays a Square.
    rig.click(1);
    // The shape is already 1, so the envelope just corrects the button, and no second undo step is
    // recorded.
    EXPECT_EQ(rig.envelope->block().shape[0], 1);
    EXPECT_EQ(rig.shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(rig.undoSteps(), 1);

    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(rig.envelope->block().shape[0], 0) << "undo sends the block back";
}

TEST(SegmentEnvelopeListeners, AButtonWithNothingSelectedChangesNothing)
{
    ListenerRig rig;
    const SegmentEnvelopeData before = rig.envelope->block();
    // The click switches the button on; with no segment to take the shape, the envelope must put
    // it out again, or it would show a shape that nothing selected has.
    rig.click(2);
    EXPECT_TRUE(AM_sameBytes(rig.envelope->block(), before));
    EXPECT_EQ(rig.shown(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(rig.undoSteps(), 0);
    EXPECT_TRUE(rig.sentBlocks().empty());
}

// --- GUI-script lines --------------------------------------------------------------------

struct ProbeEnvelope : AM_View_SegmentEnvelope {
    using AM_View_SegmentEnvelope::AM_View_SegmentEnvelope;
    // Collects the keys the envelope does not take, so a test can tell a key that was handled
    // without effect from one that was passed on.
    std::vector<std::string> unknown;
    void unknownProperty(const char* key) override { unknown.emplace_back(key); }
};

TEST(SegmentEnvelopeScript, MagnifierLineNamesAnEnvelopeAnotherControlOrNothing)
{
    AM_EnvelopeRig rig;
    const float rect[4] = {0, 0, 256, 64};
    auto* probe = new ProbeEnvelope(&rig.viewMan, rect);
    rig.top->addChildControl(probe, AM_ViewControl::ALL_LAYERS, false);
    probe->setName("Env");
    Envelope* other = rig.envelope();
    other->setName("Zoom");
    auto* button = rig.make<AM_View_Button>("Button On-Off");
    button->setName("Knobby");

    probe->readLayoutProperty("magnifier", 0, "Knobby");
    EXPECT_EQ(probe->getMagnifier(), nullptr);
    EXPECT_TRUE(probe->unknown.empty()) << "a control that is no envelope is not passed on";

    probe->readLayoutProperty("magnifier", 0, "Nobody");
    // With no control of that name the key goes on to unknownProperty; a name that belongs to a
    // button is found, so the line ends in the envelope without a link.
    EXPECT_EQ(probe->unknown, (std::vector<std::string>{"magnifier"}));

    probe->readLayoutProperty("magnifier", 0, "Zoom");
    EXPECT_EQ(probe->getMagnifier(), other);
    EXPECT_EQ(other->getSource(), probe);
    EXPECT_EQ(other->getMagnifiedSegment(), -1) << "waits for its first draw";
    EXPECT_NE(AM_ControlRig::scriptOf(probe).find("name='magnifier' id='0' value='Zoom'"), std::string::npos);
}

TEST(SegmentEnvelopeScript, ToolSizeIsWrittenAtTenAndAtItsTableDefault)
{
    AM_EnvelopeRig rig;
    Envelope* envelope = rig.envelope(nullptr, false);
    envelope->setName("Env");
    const std::string line = "name='tool size' id='0' value='";
    EXPECT_NE(AM_ControlRig::scriptOf(envelope).find(line + "10.00'"), std::string::npos);
    envelope->readLayoutProperty("tool size", 0, "80");
    EXPECT_NE(AM_ControlRig::scriptOf(envelope).find(line + "80.00'"), std::string::npos);
}

TEST(SegmentEnvelopeScript, EveryOwnKeyReadsBackEqual)
{
    AM_EnvelopeRig rig;
    Envelope* written = rig.envelope(nullptr, false);
    written->setName("Env");
    const struct {
        const char* key;
        const char* value;
    } lines[] = {{"usage profile", "mouse+menu"}, {"handle width", "33"},   {"handle height", "7"},
                 {"tool size", "80"},             {"magnify inset", "25.5"}, {"hexagonClip", "12.3"}};
    for (const auto& line : lines) {
        written->readLayoutProperty(line.key, 0, line.value);
    }
    const std::string script = AM_ControlRig::scriptOf(written);
    Envelope* read = rig.envelope(nullptr, false);
    read->setName("Copy");
    for (const auto& line : lines) {
        SCOPED_TRACE(line.key);
        const std::string marker = std::string("name='") + line.key + "' id='0' value='";
        const size_t at = script.find(marker);
        ASSERT_NE(at, std::string::npos) << script;
        const size_t from = at + marker.size();
        read->readLayoutProperty(line.key, 0, script.substr(from, script.find('\'', from) - from).c_str());
    }
    EXPECT_EQ(read->getUsageProfile(), Envelope::MOUSE_MENU);
    EXPECT_EQ(read->getToolSize(), 80.0f);
    EXPECT_FLOAT_EQ(read->getMagnifyInset(), 25.5f);
    EXPECT_FLOAT_EQ(read->getHexagonClip(), 12.3f);
    // The copy carried another name until now, and the names must match before the scripts can be
    // equal. This last comparison is also the one that covers handle width and height, which no
    // getter checks above.
    read->setName("Env");
    EXPECT_EQ(AM_ControlRig::scriptOf(read), script);
}

// --- Shape pieces -------------------------------------------------------------------------

Values segmentValues(int32_t shape, float start, float end, float curve, float repeats = 1.0f)
{
    // Fills the values by hand, so a test can give buildPieces any combination without an envelope
    // or a block, and without the limits that valuesAt applies.
    Values v;
    v.shape = shape;
    v.startLevel = start;
    v.endLevel = end;
    v.curve = curve;
    v.repeats = repeats;
    return v;
}

TEST(SegmentEnvelopePieces, AStraightSawRunsOnePixelInsideTopAndBottom)
{
    AM_EnvelopeRig rig;
    Envelope* envelope = rig.envelope();
    SegmentEnvelopeData data = AM_envelopeBlockOfFours();
    data.curve[4] = 0.0f;
    rig.setEngineBlock(envelope, data);
    const std::vector<Piece> path = envelope->segmentPath(4);
    ASSERT_EQ(path.size(), 1u);
    // Segment 4 covers x 4 * 8 = 32 to 64. Level 1 lies at y 1 and level 0 at y 63, which leaves
    // 62 pixels for the whole range.
    EXPECT_FLOAT_EQ(path[0].start.x, 32.0f);
    EXPECT_FLOAT_EQ(path[0].start.y, 1.0f);
    EXPECT_FLOAT_EQ(path[0].end.x, 64.0f);
    EXPECT_FLOAT_EQ(path[0].end.y, 63.0f);
    for (const Point& p : {path[0].control1, path[0].control2}) {
        EXPECT_NEAR(p.y - 1.0f, (p.x - 32.0f) * 62.0f / 32.0f, 1e-4f) << "inner points on the straight line";
    }
}

TEST(SegmentEnvelopePieces, SquareCurveChoosesTheShareAtTheStartLevel)
{
    Piece table[MAX_PIECES];
    // buildPieces works in units of the segment, x from 0 to 1 and y as the level, unlike
    // segmentPath, which gives pixels. A curve of -1, 0 or 1 gives the start level none, half or
    // all of the width. A part without width makes no piece, hence a single piece at both
    // extremes.
    ASSERT_EQ(buildPieces(segmentValues(1, 0.8f, 0.2f, -1.0f), table), 1);
    EXPECT_EQ(table[0].start.y, 0.2f);
    EXPECT_EQ(table[0].start.x, 0.0f);
    ASSERT_EQ(buildPieces(segmentValues(1, 0.8f, 0.2f, 1.0f), table), 1);
    EXPECT_EQ(table[0].start.y, 0.8f);
    EXPECT_EQ(table[0].end.x, 1.0f);
    ASSERT_EQ(buildPieces(segmentValues(1, 0.8f, 0.2f, 0.0f), table), 2);
    EXPECT_EQ(table[0].end.x, 0.5f);
    EXPECT_EQ(table[1].start.y, 0.2f);
}

TEST(SegmentEnvelopePieces, RepeatsOpenAGapThenGrowACopy)
{
    Piece table[MAX_PIECES];
    // 1.25: three quarters of the width, then flat at the end level.
    ASSERT_EQ(buildPieces(segmentValues(0, 1.0f, 0.0f, 0.0f, 1.25f), table), 2);
    // The 0.25 above one repeat is taken off the width as a gap: 1 - 0.25 = 0.75. The gap holds
    // the end level, at its control point too, so it is flat.
    EXPECT_FLOAT_EQ(table[0].end.x, 0.75f);
    EXPECT_FLOAT_EQ(table[1].start.x, 0.75f);
    EXPECT_FLOAT_EQ(table[1].end.x, 1.0f);
    EXPECT_EQ(table[1].start.y, 0.0f);
    EXPECT_EQ(table[1].control1.y, 0.0f);
    EXPECT_EQ(table[1].end.y, 0.0f);

    // 2: two whole copies, joined in pixels by a vertical piece from the end level back up.
    AM_EnvelopeRig rig;
    Envelope* envelope = rig.envelope();
    SegmentEnvelopeData data = AM_envelopeBlockOfFours();
    data.curve[0] = 0.0f;
    data.repeats[0] = 2.0f;
    rig.setEngineBlock(envelope, data);
    const std::vector<Piece> path = envelope->segmentPath(0);
    // Two copies of 16 pixels and the joint between them. buildPieces makes one piece per copy for
    // a Saw; the vertical joint at x 16, from y 63 up to y 1, comes on top of those in
    // segmentPath.
    ASSERT_EQ(path.size(), 3u);
    EXPECT_FLOAT_EQ(path[0].end.x, 16.0f);
    EXPECT_FLOAT_EQ(path[1].start.x, 16.0f);
    EXPECT_FLOAT_EQ(path[1].end.x, 16.0f);
    EXPECT_FLOAT_EQ(path[1].start.y, 63.0f);
    EXPECT_FLOAT_EQ(path[1].end.y, 1.0f);
    EXPECT_FLOAT_EQ(path[2].end.x, 32.0f);
}

// Stored repeats of 16.5 and more needed more than the 32-piece table.
TEST(SegmentEnvelopePieces, StoredRepeatsBeyondFourDrawWithinTheTable)
{
    // A Saw takes one piece for each copy, so 20 repeats fit. A Triangle at 20 runs into the limit
    // of 32, and so do the huge and the infinite count. An infinite float has no integer value, so
    // the count has to be limited before any conversion.
    const struct {
        int32_t shape;
        float repeats;
        int32_t pieces;
    } cases[] = {{0, 4.6f, 5},   {0, 20.0f, 20},  {2, 20.0f, 32},
                 {2, 1e30f, 32}, {0, std::numeric_limits<float>::infinity(), 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repeats);
        Piece table[MAX_PIECES + 1];
        // The extra element behind the 32 holds a mark that buildPieces must leave alone; -99 lies
        // outside the 0 to 1 range of x, so a piece written past the table would show.
        table[MAX_PIECES].start.x = -99.0f;
        EXPECT_EQ(buildPieces(segmentValues(c.shape, 1.0f, 0.0f, 0.5f, c.repeats), table), c.pieces);
        EXPECT_EQ(table[MAX_PIECES].start.x, -99.0f);
    }
}

// --- Outline --------------------------------------------------------------------------------

TEST(SegmentEnvelopeOutline, ClipPercentGivesOctagonOrHexagon)
{
    AM_EnvelopeRig rig;
    Envelope* envelope = rig.envelope();
    envelope->setHexagonClip(5.0f);
    std::vector<Point> background = envelope->backgroundPolygon();
    ASSERT_EQ(background.size(), 8u);
    // 5 percent of the width is d = 12.8. The cut runs at 60 degrees, so it reaches 12.8 * 1.732 =
    // 22.17 down the side. Two such cuts fit into 64 pixels, which leaves a vertical side between
    // them and eight points.
    EXPECT_NEAR(background[7].x, 12.8f, 1e-3f); // (left + d, top)
    EXPECT_NEAR(background[0].x, 0.0f, 1e-3f);
    EXPECT_NEAR(background[0].y, 22.17f, 0.01f);
    EXPECT_NEAR(background[1].y, 64.0f - 22.17f, 0.01f);
    EXPECT_EQ(envelope->clipPolygon().size(), 8u);

    envelope->setHexagonClip(10.0f);
    background = envelope->backgroundPolygon();
    ASSERT_EQ(background.size(), 6u);
    // At 10 percent d is 25.6 and the cut would reach 44.3 down, past half the height. The two
    // cuts on a side meet at y 32 instead, at x = 25.6 - 32 / 1.732 = 7.12, and the vertical side
    // is gone: six points.
    EXPECT_NEAR(background[1].x, 7.12f, 0.01f);
    EXPECT_NEAR(background[1].y, 32.0f, 1e-3f);
    const std::vector<Point> clip = envelope->clipPolygon();
    ASSERT_EQ(clip.size(), 6u);
    EXPECT_GT(clip[1].x, background[1].x) << "the clip outline lies one pixel inside";

    // The curve of the first segment starts in the cut corner: clipped, every
    // point of it lies inside the outline.
    for (const Piece& piece : envelope->segmentPath(0)) {
        for (const Point& p : {piece.start, piece.end}) {
            for (size_t j = 0; j < clip.size(); ++j) {
                const Point a = clip[j];
                const Point b = clip[(j + 1) % clip.size()];
                const float dx = b.x - a.x;
                const float dy = b.y - a.y;
                // Signed distance of the point from the line through a and b. The outline runs
                // down the left side first, so inside is negative: for an edge going straight
                // down, dx is 0 and the result is a.x - p.x, below zero to its right. The 0.05 in
                // the check allows for rounding.
                const float outside = ((p.x - a.x) * -dy + (p.y - a.y) * dx) / std::hypot(dx, dy);
                EXPECT_LE(outside, 0.05f) << p.x << "," << p.y;
            }
        }
    }
    EXPECT_GT(envelope->segmentPath(0).front().start.x, 8.0f);

    envelope->setHexagonClip(0.0f);
    EXPECT_TRUE(envelope->clipPolygon().empty());
    EXPECT_TRUE(envelope->backgroundPolygon().empty());
    EXPECT_EQ(envelope->segmentPath(0).front().start.x, 0.0f) << "no clipping";
    rig.colourAll(envelope);
    AM_EnvelopeRecordingContext context;
    envelope->setEditMode(true);
    envelope->draw(context);
    EXPECT_TRUE(context.polygons.empty()) << "a full background and no outline";
    ASSERT_FALSE(context.fills.empty());
    EXPECT_EQ(context.fills[0].rect.width, 256.0f);
}

// --- Magnifier ------------------------------------------------------------------------------

TEST(SegmentEnvelopeMagnifier, TheMagnifiedGroupFillsTheMiddleAndNeighboursTheMargins)
{
    AM_EnvelopeRig rig;
    Envelope* source = rig.envelope();
    const float rect[4] = {0, 100, 256, 64};
    Envelope* zoom = rig.envelope(rect, false);
    ASSERT_TRUE(Envelope::linkMagnifier(source, zoom));
    Envelope::attachMagnifier(zoom, source, 4);
    // The middle is 256 less 40 on each side, 176 pixels for 4 steps of 44. The left neighbour
    // ends at 40 and the right one starts at 216, so they show in the margins.
    EXPECT_FLOAT_EQ(zoom->stepWidth(), 44.0f);
    const Rect middle = zoom->segmentRect(4);
    EXPECT_FLOAT_EQ(middle.x, 40.0f);
    EXPECT_FLOAT_EQ(middle.x + middle.width, 216.0f);
    const Rect left = zoom->segmentRect(0);
    EXPECT_FLOAT_EQ(left.x + left.width, 40.0f);
    EXPECT_FLOAT_EQ(zoom->segmentRect(8).x, 216.0f);
    // The address is compared, not the content: an edit made in the magnifier lands directly in
    // the source's block.
    EXPECT_EQ(&zoom->block(), &source->block()) << "the source's block";
}

TEST(SegmentEnvelopeMagnifier, OnlyStartStepsBesideTheMagnifiedOneAreDrawn)
{
    AM_EnvelopeRig rig;
    Envelope* source = rig.envelope();
    rig.setEngineBlock(source, AM_envelopeBlock({0, 4, 5, 8}));
    const float rect[4] = {0, 100, 256, 64};
    Envelope* zoom = rig.envelope(rect, false);
    rig.colourAll(zoom);
    Envelope::linkMagnifier(source, zoom);
    Envelope::attachMagnifier(zoom, source, 5);
    AM_EnvelopeRecordingContext context;
    zoom->draw(context);
    // Neighbours are looked for exactly four steps away, at 1 and 9, and not at the nearest start.
    // Segment 4 shares the group with 5 and is not drawn either, so segment 5 is the one stroke.
    EXPECT_EQ(context.strokes.size(), 1u) << "steps 1 and 9 start no segment";
}

// Choosing a magnifier set only the source's link: the magnifier deleted
// first left the source pointing at it.
TEST(SegmentEnvelopeMagnifier, DeletingEitherEnvelopeClearsTheOthersLink)
{
    for (const bool magnifierFirst : {true, false}) {
        SCOPED_TRACE(magnifierFirst);
        AM_EnvelopeRig rig;
        Envelope* source = rig.envelope();
        source->setName("Main");
        const float rect[4] = {0, 100, 256, 64};
        Envelope* zoom = rig.envelope(rect, false);
        zoom->setName("Zoom");
        const float point[2] = {10, 10};
        source->buildEditMenu(point, true);
        const int32_t entry = rig.viewMan.findMenuEntry("Zoom");
        ASSERT_GT(entry, 0);
        ASSERT_TRUE(rig.viewMan.chooseMenuEntry(entry));
        ASSERT_EQ(source->getMagnifier(), zoom);
        ASSERT_EQ(zoom->getSource(), source);

        Envelope* gone = magnifierFirst ? zoom : source;
        Envelope* kept = magnifierFirst ? source : zoom;
        gone->removeFromTree();
        delete gone;
        EXPECT_EQ(kept->getMagnifier(), nullptr);
        EXPECT_EQ(kept->getSource(), nullptr);
        // A magnifier uses the source's block while linked; with the source gone it must be back
        // on its own data.
        EXPECT_EQ(&kept->block(), &kept->getOwnData());
        AM_EnvelopeRecordingContext context;
        kept->draw(context);
        // The point is relative to the kept envelope, which lies at y 0 or y 100 depending on the
        // pass. Draw, click, double-click and script then exercise it alone, and would reach the
        // deleted envelope if a link to it were still followed.
        const float inside[2] = {kept->getBounds()[0] + 100, kept->getBounds()[1] + 30};
        kept->handlePress(inside, 0);
        kept->handleRelease(inside);
        kept->handleDoubleClick(inside, 0);
        EXPECT_NE(AM_ControlRig::scriptOf(kept).find("SegmentEnvelope"), std::string::npos);
    }
}

TEST(SegmentEnvelopeMagnifier, TheMenuTicksTheMagnifierAndAMagnifierOffersNone)
{
    AM_EnvelopeRig rig;
    Envelope* source = rig.envelope();
    source->setName("Main");
    Envelope* zoom = rig.envelope(nullptr, false);
    zoom->setName("Zoom");
    Envelope::linkMagnifier(source, zoom);
    const float point[2] = {10, 10};
    source->buildEditMenu(point, true);
    const int32_t entry = rig.viewMan.findMenuEntry("Zoom");
    ASSERT_GT(entry, 0);
    // findMenuEntry counts rows from 1 and the table from 0.
    const AM_MenuEntry item = rig.viewMan.menuTable()[static_cast<size_t>(entry - 1)];
    EXPECT_EQ(item.tag & 0xFFFF, Envelope::CMD_MAGNIFIER);
    EXPECT_EQ(item.flags & 0x60000u, 0x60000u);
    EXPECT_EQ(rig.viewMan.findMenuEntry("Main"), 1) << "only the title row names the control itself";
    rig.viewMan.closeMenu();
    zoom->buildEditMenu(point, true);
    // The first menu was closed, so this search sees the magnifier's own menu. An envelope that
    // already serves as a magnifier is offered none, so the menu cannot build a chain of them.
    EXPECT_EQ(rig.viewMan.findMenuEntry("Magnified View"), -1);
}

} // namespace
