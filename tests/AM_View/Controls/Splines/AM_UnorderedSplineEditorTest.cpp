// The unordered spline editor: its context menu and commands ("new Point",
// the modes, "delete selected"), point, handle, segment and band gestures,
// the segment press and drag of every edit mode, the wheel zoom with a
// linked range slider, the palette's buttons, the drawn curve, points,
// handles and band, and the plots and segments that must stay finite.

#include "AM_View/Controls/Splines/AM_RangeSplineRig.h"

#include "AM_View/support/AM_RecordingContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// Records the polylines too, with the colour then current.
class CurveContext : public AM_RecordingContext {
public:
    struct Polyline {
        std::vector<Point> points;
        uint32_t rgba;
        float width;
    };
    // The points are copied because the pointer need only hold for the length of the call. The log
    // entry puts the stroke in order with the calls the base class logs, and the colour is the one
    // set last before the stroke.
    void strokePolyline(const Point* points, int32_t count, bool, float width) override
    {
        polylines.push_back(Polyline{std::vector<Point>(points, points + count), current, width});
        log.push_back("polyline");
    }
    // Nothing in this class empties the list, so a test that looks at polylines after a second
    // draw takes a fresh context, or its indices would still point at the strokes of the first
    // draw.
    std::vector<Polyline> polylines;
};

// Colours are written 0xRRGGBBAA. All six differ, so a test can tell from the recorded value alone
// which colour the editor chose.
constexpr uint32_t kLine = 0x00ff00ff;
constexpr uint32_t kLineSelect = 0xff8800ff;
constexpr uint32_t kLineHilite = 0xffffffff;
constexpr uint32_t kDot = 0x00cc00ff;
constexpr uint32_t kDotSelect = 0xcc6600ff;
constexpr uint32_t kKnots = 0xeeeeee80;

// An editor with known colours plus pointer helpers. The helpers call the mouse methods directly
// with window coordinates, so a gesture is what the test spells out: press, any number of drags,
// release.
struct EditorRig : AM_RangeSplineRig {
    AM_UnorderedSplineEditor* e = nullptr;
    EditorRig()
    {
        // These four are registered under their names before editor() runs. The tests expect them
        // for the curve and the handles, although the constructor puts just the two dot colours
        // into slots, so a changed name or order here can change what is drawn.
        rig().colour("green", kLine);
        rig().colour("orange", kLineSelect);
        rig().colour("white", kLineHilite);
        rig().colour("trans white", kKnots);
        e = editor();
        e->setColourSlot(colour("dot", kDot), AM_UnorderedSplineEditor::COLOUR_DOT);
        e->setColourSlot(colour("dotSelect", kDotSelect), AM_UnorderedSplineEditor::COLOUR_DOT_SELECT);
    }
    AM_RangeSplineRig& rig() { return *this; }

    /// Screen position of data (x, y) over the whole window.
    static SplineXY screen(float x, float y) { return {10.0f + 256.0f * x, 74.0f - 64.0f * y}; }

    // The result tells whether the editor took the press. A context press gives false although it
    // opens the menu, and a press far outside the plot gives false too.
    bool press(SplineXY at, int32_t modifiers = 0)
    {
        const float p[2] = {at.x, at.y};
        return e->mouseDown(p, modifiers);
    }
    void drag(SplineXY at)
    {
        const float p[2] = {at.x, at.y};
        e->mouseDrag(p);
    }
    void release(SplineXY at)
    {
        const float p[2] = {at.x, at.y};
        e->mouseUp(p);
    }
    /// The screen point at t on the segment between list positions a and b.
    SplineXY onSegment(int32_t a, int32_t b, float t) { return AM_Spline::evaluate(e->getSegmentBezier(a, b, true), t); }

    /// A right-button press at `at`, then the entry of that title chosen.
    bool choose(SplineXY at, const char* title)
    {
        // EXPECT rather than ASSERT, since an ASSERT can't leave a function that returns bool. A
        // failed expectation is recorded and the choice still goes on.
        EXPECT_FALSE(press(at, AM_InputModifier::CONTEXT));
        const int32_t entry = viewMan.findMenuEntry(title);
        // Menu entries count from 1 and a missing title gives a value that is not positive. The
        // test before the && keeps such a value from being chosen and makes the helper return
        // false instead.
        return entry > 0 && viewMan.chooseMenuEntry(entry);
    }
    SplinePointList& list() { return e->getPoints(); }
    // One mark per list position. That is storage order, which need not be the order in which the
    // curve visits the points by x.
    std::vector<int32_t> selection()
    {
        std::vector<int32_t> out;
        for (int32_t k = 0; k < list().count; ++k) {
            out.push_back(list().points[k].selected);
        }
        return out;
    }
};

bool sameList(const SplinePointList& a, const SplinePointList& b)
{
    // Compares the bytes of the two objects, not field by field with ==. It is therefore stricter
    // than the float checks elsewhere: 0.0 and -0.0 count as different here. It suits the claim
    // "nothing changed at all", not "nearly the same".
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(UnorderedSplineEditor, ANewEditorHasTheDefaultCurveAndItsRegistryName)
{
    EditorRig rig;
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means
    // "starts with". The number or text after the prefix is left open.
    EXPECT_EQ(std::string(rig.e->getName()).rfind("Curve", 0), 0u);
    auto* fresh = rig.make<AM_UnorderedSplineEditor>("UnoSplineWave");
    EXPECT_EQ(std::string(fresh->getName()).rfind("SplineWave ", 0), 0u) << fresh->getName();
    EXPECT_EQ(fresh->getSegmentMode(), AM_UnorderedSplineEditor::MODE_L);
    EXPECT_TRUE(sameList(fresh->getPoints(), SplinePointList::defaultList()));
    EXPECT_EQ(fresh->getNumColourSlots(), 11);
    EXPECT_STREQ(fresh->getColourSlotName(AM_UnorderedSplineEditor::COLOUR_SELECT_RECT), "SelectRect");
    const float at[2] = {20, 20};
    EXPECT_FALSE(fresh->takesPointerAt(at, 0));
}

TEST(UnorderedSplineEditor, TheContextMenuOffersDeleteSelectedOnlyWithASelection)
{
    EditorRig rig;
    // The order matters: the vectors are compared whole, so a mode that moves, goes missing or is
    // added fails both menu checks below.
    const std::vector<std::string> modes = {"cut curve", "edit Vertical", "edit L", "edit S",
                                            "edit Quadric", "edit Cubic", "edit Handles"};
    std::vector<std::string> plain = {"new Point", "-"};
    plain.insert(plain.end(), modes.begin(), modes.end());
    EXPECT_FALSE(rig.press({138, 42}, AM_InputModifier::CONTEXT));
    EXPECT_EQ(rig.viewMan.shownTitles(0), plain);
    EXPECT_EQ(rig.e->getDragKind(), AM_UnorderedSplineEditor::DRAG_NONE) << "no gesture starts";

    // The mark is set straight in the list, without a press, so the second menu differs from the
    // first by the selection alone.
    rig.list().points[1].selected = 1;
    EXPECT_FALSE(rig.press({138, 42}, AM_InputModifier::CONTEXT));
    std::vector<std::string> withDelete = {"new Point", "-", "delete selected", "-"};
    withDelete.insert(withDelete.end(), modes.begin(), modes.end());
    EXPECT_EQ(rig.viewMan.shownTitles(0), withDelete);
    const std::vector<AM_MenuEntry> table = rig.viewMan.menuTable();
    // findMenuEntry counts from 1 while the copied table counts from 0, hence the - 1. Both tags
    // end in the same low half, 0x0005, and differ in the high half, which tells the entries of
    // one command apart.
    EXPECT_EQ(table[static_cast<size_t>(rig.viewMan.findMenuEntry("delete selected") - 1)].tag, 0x10005);
    EXPECT_EQ(table[static_cast<size_t>(rig.viewMan.findMenuEntry("edit Handles") - 1)].tag, 0xB0005);

    // A mode from the menu; "edit Handles" also shows the handles.
    ASSERT_TRUE(rig.choose({138, 42}, "edit Handles"));
    EXPECT_EQ(rig.e->getSegmentMode(), AM_UnorderedSplineEditor::MODE_HANDLES);
    EXPECT_TRUE(rig.e->showHandles);
    ASSERT_TRUE(rig.choose({138, 42}, "edit Cubic"));
    // Leaving the handle mode by way of the menu hides the handles again, so the flag follows the
    // mode in both directions.
    EXPECT_FALSE(rig.e->showHandles);
}

TEST(UnorderedSplineEditor, NewPointGoesWhereTheMenuWasOpenedBeforeTheLastPoint)
{
    EditorRig rig;
    // (138, 42) maps to data x = (138 - 10) / 256 = 0.5 and y = (74 - 42) / 64 = 0.5. The place
    // comes from the press that opened the menu, as choosing an entry passes no position.
    ASSERT_TRUE(rig.choose({138, 42}, "new Point"));
    SplinePointList& list = rig.list();
    ASSERT_EQ(list.count, 4);
    // The default curve has three points, so the last one was at position 2. The new point takes
    // that position and the last one moves to 3.
    const SplinePoint& added = list.points[2];
    EXPECT_FLOAT_EQ(added.x, 0.5f);
    EXPECT_FLOAT_EQ(added.y, 0.5f);
    EXPECT_EQ(added.inX, 0.5f);
    EXPECT_EQ(added.outY, 0.5f);
    EXPECT_EQ(list.points[3].x, 1.0f) << "the last point stays last";
    EXPECT_EQ(list.successorOf(1), 2) << "the curve visits it by its x, after the equal-x point before it";
    // Outside the plot the place is held to the curve's box.
    ASSERT_TRUE(rig.choose({274, 83}, "new Point"));
    // Unclamped, (274, 83) would be x = 264 / 256 = 1.03 and y = -9 / 64 = -0.14. Both are held to
    // the box, giving (1, 0). The point is again put before the last one, now at position 3 of
    // five.
    EXPECT_EQ(list.points[3].x, 1.0f);
    EXPECT_EQ(list.points[3].y, 0.0f);
}

TEST(UnorderedSplineEditor, EndPointsMoveOnlyVerticallyAndMiddlePointsStopAtTheEnds)
{
    EditorRig rig;
    SplinePointList& list = rig.list();
    ASSERT_TRUE(rig.press(EditorRig::screen(0, 0)));
    EXPECT_EQ(rig.e->getDragKind(), AM_UnorderedSplineEditor::DRAG_POINT);
    // The pointer moves 50 to the right and 32 up. The 50 is dropped because the first point keeps
    // its x, and 32 / 64 gives the y of 0.5.
    rig.drag({60, 42});
    EXPECT_EQ(list.points[0].x, 0.0f);
    EXPECT_FLOAT_EQ(list.points[0].y, 0.5f);
    rig.release({60, 42});

    ASSERT_TRUE(rig.press(EditorRig::screen(0.5f, 1)));
    EXPECT_EQ(rig.selection(), (std::vector<int32_t>{0, 1, 0})) << "a press without Shift selects only it";
    // From the press at (138, 10) this is 262 / 256 to the right and 10 / 64 up, past 1 in both
    // directions, so x and y both stop at 1.
    rig.drag({400, 0});
    EXPECT_EQ(list.points[1].x, 1.0f);
    EXPECT_EQ(list.points[1].y, 1.0f);
    rig.drag({-400, 200});
    EXPECT_EQ(list.points[1].x, 0.0f) << "each step starts again from the press";
    EXPECT_EQ(list.points[1].y, 0.0f);
    rig.release({-400, 200});

    // Shift adds to the selection, and a group moves together.
    ASSERT_TRUE(rig.press(EditorRig::screen(1, 0), AM_InputModifier::SHIFT));
    EXPECT_EQ(rig.selection(), (std::vector<int32_t>{0, 1, 1}));
    // The press was at (266, 74), so both selected points rise by 32 / 64 = 0.5. Point 1 was left
    // at y = 0 by the drag before, which is why it ends at 0.5 as well.
    rig.drag({266, 42});
    EXPECT_FLOAT_EQ(list.points[2].y, 0.5f);
    EXPECT_FLOAT_EQ(list.points[1].y, 0.5f);
    rig.release({266, 42});
    ASSERT_TRUE(rig.press({266, 42}, AM_InputModifier::SHIFT));
    EXPECT_EQ(rig.selection(), (std::vector<int32_t>{0, 1, 0})) << "Shift on a selected point deselects it";
}

TEST(UnorderedSplineEditor, AVisibleHandleOfASelectedPointBeatsAPoint)
{
    EditorRig rig;
    SplinePoint& middle = rig.list().points[1];
    // Handles are stored as fractions of their segment, not as data. The segment runs from (0.5,
    // 1) to (1, 0), so 0.02 means x = 0.5 + 0.02 x 0.5 = 0.51 and y = 1 - 0.02 = 0.98.
    middle.outX = 0.02f;
    middle.outY = 0.02f; // the out-handle at (140.56, 11.28), 2.8 pixels from the point
    // The press lies about 0.8 pixels from the handle and 3.6 from the point at (138, 10), near
    // enough to hit either. What decides is whether the handle can be hit at all.
    const SplineXY near{141, 12};
    for (const bool shown : {false, true}) {
        for (const bool selected : {false, true}) {
            rig.e->showHandles = shown;
            // Set anew in each round, because the press of the round before may have changed the
            // selection.
            middle.selected = selected ? 1 : 0;
            rig.press(near);
            // The handle wins in one of the four cases: it has to be shown and its point has to be
            // selected already when the press comes. Otherwise the same press takes the point.
            const int32_t want = shown && selected ? AM_UnorderedSplineEditor::DRAG_OUT_HANDLE
                                                   : AM_UnorderedSplineEditor::DRAG_POINT;
            EXPECT_EQ(rig.e->getDragKind(), want) << shown << selected;
            EXPECT_EQ(rig.e->getHitIndex(), 1);
            rig.release(near);
        }
    }
    // A handle drag fits the handle to the pointer over its segment.
    rig.e->showHandles = true;
    middle.selected = 1;
    rig.press(near);
    rig.drag({202, 42});
    // (202, 42) is data (0.75, 0.5). As fractions of the segment from (0.5, 1) to (1, 0) that is
    // (0.75 - 0.5) / 0.5 = 0.5 and (0.5 - 1) / (0 - 1) = 0.5.
    EXPECT_FLOAT_EQ(rig.list().points[1].outX, 0.5f);
    EXPECT_FLOAT_EQ(rig.list().points[1].outY, 0.5f);
    rig.release({202, 42});
}

TEST(UnorderedSplineEditor, HandlesAreDrawnOnlyForSelectedPointsWhileShown)
{
    for (const bool shown : {false, true}) {
        EditorRig rig;
        rig.e->showHandles = shown;
        rig.list().points[1].selected = 1;
        CurveContext context;
        rig.e->draw(context);
        std::vector<AM_RecordingContext::CircleCall> rings;
        std::vector<AM_RecordingContext::CircleCall> discs;
        // Handles are stroked circles with a width above 0, points are filled ones with width 0.
        // Splitting them by width lets each kind be indexed in the order it was drawn.
        for (const auto& c : context.circles) {
            (c.width > 0 ? rings : discs).push_back(c);
        }
        ASSERT_EQ(discs.size(), 3u);
        EXPECT_EQ(discs[1].rgba, kDotSelect);
        EXPECT_EQ(discs[0].rgba, kDot);
        EXPECT_EQ(discs[1].radius, 4.0f);
        if (!shown) {
            EXPECT_TRUE(rings.empty());
            continue;
        }
        ASSERT_EQ(rings.size(), 2u) << "the in- and out-handle of the selected point";
        // The in-handle belongs to the segment from (0, 0) to (0.5, 1). Its default fractions
        // (0.1, 0.7) become data (0.05, 0.7), and the out-handle's 0.1 in the next segment becomes
        // x = 0.5 + 0.1 x 0.5 = 0.55.
        EXPECT_FLOAT_EQ(rings[0].centre.x, 10 + 256 * 0.05f);
        EXPECT_FLOAT_EQ(rings[0].centre.y, 74 - 64 * 0.7f);
        EXPECT_FLOAT_EQ(rings[1].centre.x, 10 + 256 * 0.55f);
        EXPECT_EQ(rings[0].rgba, kKnots);
        EXPECT_EQ(rings[0].width, 1.0f);
    }
}

TEST(UnorderedSplineEditor, BandsSelectAddDeselectOrToggleAndAreDrawnTranslucentGreen)
{
    // Each case starts with points 0 and 2 selected, and its band covers points 1 and 2. Every
    // point then shows something different: 0 lies outside, 1 is newly covered, and 2 is covered
    // and already selected. This tells the four modes apart, for example toggle gives {1, 1, 0}.
    struct Case {
        int32_t modifiers;
        int32_t mode;
        std::vector<int32_t> selection;
    } cases[] = {
        {0, AM_UnorderedSplineEditor::BAND_SELECT, {0, 1, 1}},
        {AM_InputModifier::SHIFT, AM_UnorderedSplineEditor::BAND_SELECT, {1, 1, 1}},
        {AM_InputModifier::SUPER, AM_UnorderedSplineEditor::BAND_DESELECT, {1, 0, 0}},
        {AM_InputModifier::SHIFT | AM_InputModifier::SUPER, AM_UnorderedSplineEditor::BAND_TOGGLE, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifiers);
        EditorRig rig;
        rig.list().points[0].selected = 1;
        rig.list().points[2].selected = 1;
        // (130, 3) lies in the margin above the plot, about 10.6 pixels from the point at (138,
        // 10). It misses the point but is close enough to the plot to start a band.
        ASSERT_TRUE(rig.press({130, 3}, c.modifiers));
        EXPECT_EQ(rig.e->getDragKind(), AM_UnorderedSplineEditor::DRAG_BAND);
        EXPECT_EQ(rig.e->getBandMode(), c.mode);
        rig.drag({274, 82});
        // Checked before the release: the band changes the selection while it is being dragged.
        EXPECT_EQ(rig.selection(), c.selection);
        CurveContext context;
        rig.e->draw(context);
        ASSERT_FALSE(context.fills.empty());
        // The channels are fractions times 255: 0.7 gives 178.5, rounded to 0xb3, 0.3 gives 76.5,
        // rounded to 0x4d, and 0.2 gives 0x33. The band is the last fill, so it lies over whatever
        // was filled before it.
        EXPECT_EQ(context.fills.back().rgba, 0x00b34d33u) << "(0, 0.7, 0.3, 0.2)";
        EXPECT_FLOAT_EQ(context.fills.back().rect.x, 130);
        EXPECT_FLOAT_EQ(context.fills.back().rect.width, 144);
        rig.release({274, 82});
        // The fills are emptied by a call of their own, since the check after the next draw needs
        // the list to be empty beforehand.
        context.clearRecords();
        context.fills.clear();
        rig.e->draw(context);
        EXPECT_TRUE(context.fills.empty()) << "no band after the release";
    }
    // With "SelectRect" set, the band takes its colour; far outside, no band and no selection.
    EditorRig rig;
    rig.e->setColourSlot(rig.colour("band", 0x0000ff40), AM_UnorderedSplineEditor::COLOUR_SELECT_RECT);
    rig.list().points[1].selected = 1;
    ASSERT_TRUE(rig.press({130, 3}));
    rig.drag({140, 20});
    CurveContext context;
    rig.e->draw(context);
    EXPECT_EQ(context.fills.back().rgba, 0x0000ff40u);
    rig.release({140, 20});
    rig.list().points[1].selected = 1;
    // The press is not taken, yet it still clears the selection made just above.
    EXPECT_FALSE(rig.press({1, 1}));
    EXPECT_EQ(rig.selection(), (std::vector<int32_t>{0, 0, 0}));
}

TEST(UnorderedSplineEditor, TheDraggedSegmentIsDrawnHighlightedUntilTheRelease)
{
    EditorRig rig;
    rig.e->setSegmentMode(AM_UnorderedSplineEditor::MODE_VERTICAL);
    // Taken from the curve itself rather than written as numbers, so that the press stays on the
    // segment if the default handles change.
    const SplineXY at = rig.onSegment(1, 2, 0.5f);
    ASSERT_TRUE(rig.press(at));
    ASSERT_EQ(rig.e->getDragKind(), AM_UnorderedSplineEditor::DRAG_SEGMENT);
    EXPECT_EQ(rig.e->getHitSegmentStart(), 1);
    EXPECT_EQ(rig.e->getHitSegmentEnd(), 2);
    rig.drag({at.x, at.y - 3});
    CurveContext context;
    rig.e->draw(context);
    // One polyline per segment in curve order: index 0 runs from point 0 to 1, index 1 from point
    // 1 to 2, the one being dragged.
    ASSERT_EQ(context.polylines.size(), 2u);
    EXPECT_EQ(context.polylines[0].rgba, kLine);
    EXPECT_EQ(context.polylines[1].rgba, kLineHilite);
    EXPECT_EQ(context.polylines[1].width, 3.0f);
    rig.release({at.x, at.y - 3});
    CurveContext after;
    rig.e->draw(after);
    EXPECT_EQ(after.polylines[1].rgba, kLine);
    // Both ends selected: the segment in "LineSelect".
    rig.list().points[0].selected = rig.list().points[1].selected = 1;
    CurveContext selected;
    rig.e->draw(selected);
    EXPECT_EQ(selected.polylines[0].rgba, kLineSelect);
}

// The segment from the middle to the last default point, pressed at its
// middle and dragged 20 pixels down, in every mode: the resulting out-handle
// of the middle point and in-handle of the last point (and their levels).
TEST(UnorderedSplineEditor, OneSegmentDragInEachMode)
{
    // The rows hold the handles as fractions of the segment. As it falls from y = 1 to y = 0,
    // dragging down makes the y fraction larger.
    struct Case {
        int32_t mode;
        SplineXY out, in;
        float startY, endY;
    } cases[] = {
        {AM_UnorderedSplineEditor::MODE_VERTICAL, {0.1f, 0.7f}, {0.1f, 0.7f}, 0.6875f, 0.0f},
        {AM_UnorderedSplineEditor::MODE_L, {0.0f, 1.0f}, {0.0f, 1.0f}, 1, 0},
        {AM_UnorderedSplineEditor::MODE_S, {0.6f, 0.4f}, {0.4f, 0.6f}, 1, 0},
        {AM_UnorderedSplineEditor::MODE_QUADRIC, {0.1f, 1.0f}, {0.1f, 1.0f}, 1, 0},
        {AM_UnorderedSplineEditor::MODE_CUBIC, {0.15f, 0.83125f}, {0.15f, 0.83125f}, 1, 0},
        {AM_UnorderedSplineEditor::MODE_HANDLES, {0.1f, 0.7f}, {0.1f, 0.7f}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EditorRig rig;
        rig.e->setSegmentMode(c.mode);
        const SplineXY at = rig.onSegment(1, 2, 0.5f);
        ASSERT_TRUE(rig.press(at));
        ASSERT_EQ(rig.e->getDragKind(), AM_UnorderedSplineEditor::DRAG_SEGMENT);
        // The hit position is searched for on the curve, so it comes near 0.5 but need not equal
        // it.
        EXPECT_NEAR(rig.e->getHitT(), 0.5f, 0.01f);
        // Taken after the press, not before it, because in some modes the press itself may already
        // reshape the segment. The drag must be measured against that state.
        const SplinePointList afterPress = rig.list();
        rig.drag({at.x, at.y}); // a drag of no length changes nothing
        EXPECT_TRUE(sameList(rig.list(), afterPress));
        rig.drag({at.x, at.y + 20});
        // Were each step added to the one before, the second call would move the segment by 40
        // pixels in all. Equal results show that a drag is worked out from the press.
        rig.drag({at.x, at.y + 20}); // the same step again: the same result
        const SplinePoint& a = rig.list().points[1];
        const SplinePoint& b = rig.list().points[2];
        // The S row is the one where the handles differ: the in-handle mirrors the out-handle
        // through the middle, 1 - 0.6 = 0.4 and 1 - 0.4 = 0.6. In the other rows both handles
        // share one place.
        EXPECT_NEAR(a.outX, c.out.x, 0.01f);
        EXPECT_NEAR(a.outY, c.out.y, 0.01f);
        EXPECT_NEAR(b.inX, c.in.x, 0.01f);
        EXPECT_NEAR(b.inY, c.in.y, 0.01f);
        // Of the six modes only the vertical one moves the end points. 20 pixels are 20 / 64 =
        // 0.3125, so the start goes from 1 to 0.6875, while the end is at 0 already and can't go
        // lower.
        EXPECT_NEAR(a.y, c.startY, 1e-4f);
        EXPECT_NEAR(b.y, c.endY, 1e-4f);
        rig.release({at.x, at.y + 20});
    }
}

TEST(UnorderedSplineEditor, CutCurveSplitsAtThePressAndTheDragDoesNothing)
{
    EditorRig rig;
    rig.e->setSegmentMode(AM_UnorderedSplineEditor::MODE_CUT);
    // Has to be read before the press, which replaces this segment by two. The last argument false
    // gives data coordinates, to compare with the list. onSegment passes true to get window
    // coordinates for the pointer.
    const SegmentBezier before = rig.e->getSegmentBezier(1, 2, false);
    const SplineXY at = rig.onSegment(1, 2, 0.5f);
    ASSERT_TRUE(rig.press(at));
    SplinePointList& list = rig.list();
    ASSERT_EQ(list.count, 4);
    const SplinePoint& cut = list.points[2];
    // Uses the t the editor found, not 0.5, so the check stays tight at 1e-4 even if the hit is
    // slightly off the middle.
    const SplineXY wanted = AM_Spline::evaluate(before, rig.e->getHitT());
    EXPECT_NEAR(cut.x, wanted.x, 1e-4f);
    EXPECT_NEAR(cut.y, wanted.y, 1e-4f);
    // The two halves follow the old segment.
    for (const float t : {0.25f, 0.5f, 0.75f}) {
        // The first half covers the old segment from 0 to about 0.5, so its t = 0.5 matches the
        // old t = 0.25. The wider tolerance of 0.02 below makes room for a cut that is not exactly
        // at 0.5.
        const SplineXY old = AM_Spline::evaluate(before, 0.5f * t);
        const SegmentBezier half = rig.e->getSegmentBezier(1, 2, false);
        EXPECT_NEAR(AM_Spline::evaluate(half, t).y, old.y, 0.02f);
    }
    const SplinePointList afterPress = list;
    rig.drag({at.x + 30, at.y + 20});
    EXPECT_TRUE(sameList(list, afterPress));
    rig.release({at.x + 30, at.y + 20});

    // A full list takes no point, but the handles still change.
    EditorRig full;
    full.e->setSegmentMode(AM_UnorderedSplineEditor::MODE_CUT);
    SplinePoint filler;
    while (full.list().count < SplinePointList::CAPACITY) {
        // All fillers lie at x = 0.99, to the right of the middle point. The curve visits points
        // by x, so the segment between positions 0 and 1, pressed below, stays as it was.
        filler.x = 0.99f;
        filler.y = 0.0f;
        full.list().addPoint(filler);
    }
    const SplineXY onFirst = full.onSegment(0, 1, 0.5f);
    ASSERT_TRUE(full.press(onFirst));
    EXPECT_EQ(full.list().count, SplinePointList::CAPACITY);
    // 0.1 is the default out-handle. Another value shows that the split reshaped the segment
    // although no point could be put in.
    EXPECT_NE(full.list().points[0].outX, 0.1f);
}

TEST(UnorderedSplineEditor, DeleteSelectedRemovesMiddlePointsButKeepsTheEnds)
{
    EditorRig rig;
    SplinePointList& list = rig.list();
    SplinePoint extra;
    extra.x = 0.7f;
    extra.y = 0.2f;
    list.addPoint(extra); // positions: 0, (0.5, 1), (0.7, 0.2), 1
    list.points[0].selected = list.points[1].selected = list.points[3].selected = 1;
    // Marked are both ends and the point at 0.5. The only one that goes is the middle one, so the
    // point at 0.7 moves from position 2 to 1.
    ASSERT_TRUE(rig.choose({138, 42}, "delete selected"));
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.points[1].x, 0.7f);
    for (int32_t k = 0; k < 3; ++k) {
        // After a removal the stored index has to match the list position again, with no gap where
        // the deleted point was.
        EXPECT_EQ(list.points[k].index, k);
    }
    // Both ends are still marked here, so the menu goes on offering the entry. Choosing it must
    // leave even those marks alone, as the whole list is compared.
    const SplinePointList ends = list;
    list.points[1].selected = 0;
    ASSERT_TRUE(rig.choose({138, 42}, "delete selected"));
    EXPECT_TRUE(sameList(list, ends)) << "only the ends selected: nothing removable";
}

TEST(UnorderedSplineEditor, WheelZoomKeepsTheWindowInsideAndMovesALinkedSlider)
{
    EditorRig rig;
    AM_View_RangeSlider* slider = rig.horizontalSlider();
    slider->setClient(rig.e, true);
    // The window already covers 0 to 1, so zooming out has nowhere to go.
    rig.e->mouseWheel(-1, 0);
    EXPECT_EQ(rig.e->getZoomStart(), 0.0f);
    EXPECT_EQ(rig.e->getZoomEnd(), 1.0f);
    // The wheel call carries no position. The editor takes the pointer from the view manager, so
    // it has to be set before each zoom that should hold a certain edge.
    rig.viewMan.mousePosition[0] = 0; // the pointer at the far left
    rig.e->mouseWheel(1, 0);
    EXPECT_EQ(rig.e->getZoomStart(), 0.0f);
    EXPECT_EQ(rig.e->getZoomEnd(), 0.75f);
    EXPECT_EQ(slider->getLowValue(), 0.0f) << "the slider follows";
    EXPECT_EQ(slider->getHighValue(), 0.75f);
    rig.viewMan.mousePosition[0] = 276; // far right: the right edge stays
    rig.e->mouseWheel(1, 0);
    EXPECT_FLOAT_EQ(rig.e->getZoomEnd(), 0.75f);
    // Each step keeps three quarters of the width: 0.75 x 0.75 = 0.5625. With the right edge held
    // at 0.75 the left one moves to 0.75 - 0.5625 = 0.1875.
    EXPECT_FLOAT_EQ(rig.e->getZoomStart(), 0.1875f);
    EXPECT_FLOAT_EQ(slider->getLowValue(), 0.1875f);

    // The other way: a drag of the slider moves the window at every step.
    const float from[2] = {6 + 0.1875f * 100 + 3, 12}; // horizontal slider over 0 .. 1: x = 6 + 100 v
    slider->mouseDown(from, 0);
    ASSERT_EQ(slider->getHitPart(), AM_View_RangeSlider::HIT_LOW);
    const float to[2] = {from[0] + 10, 12};
    slider->mouseDrag(to);
    EXPECT_FLOAT_EQ(rig.e->getZoomStart(), slider->getLowValue());
    EXPECT_NEAR(rig.e->getZoomStart(), 0.1875f + 0.99f * 0.1f, 1e-5f) << "(maximum - least width) x 10 / 100";
    slider->mouseUp(to);

    // Zooming in far keeps the window a finite, positive width.
    for (int32_t i = 0; i < 200; ++i) {
        // 0.75 to the power of 200 is about 1e-25, far below what a float can tell apart near such
        // window edges. Without a least width, start and end would meet and the mapping to the
        // screen would divide by zero.
        rig.e->mouseWheel(1, 0);
    }
    EXPECT_GT(rig.e->getZoomEnd() - rig.e->getZoomStart(), 0.0f);
    CurveContext context;
    rig.e->draw(context);
    for (const auto& line : context.polylines) {
        for (const Point& p : line.points) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
    }
}

TEST(UnorderedSplineEditor, PaletteButtonsSetTheModeAndToggleTheHandles)
{
    EditorRig rig;
    auto* palette = rig.make<AM_View_Palette>("Palette");
    // Attaching links both sides: the palette holds the editor in a slot, and the editor's
    // getPalette gives the palette. The end of the test checks that either side clears the link.
    palette->setClient(rig.e, true);
    palette->updateEntries();
    ASSERT_EQ(palette->getEntryCount(), 5);
    const char* labels[] = {"Cut", "L", "S", "Q", "HS"};
    // Kind 2 marks the modes, of which one is lit at a time, and kind 1 the switch, which goes on
    // and off by itself.
    const uint32_t kinds[] = {2, 2, 2, 2, 1};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(palette->getEntry(i).label, labels[i]);
        EXPECT_EQ(palette->getEntry(i).kind, kinds[i]);
        EXPECT_EQ(palette->getEntry(i).reserved, 1);
    }
    EXPECT_EQ(palette->getEntry(0).id, 0x43757420u);
    EXPECT_EQ(palette->getEntry(4).id, 0x48532020u);
    const auto click = [&](int32_t i) {
        const float* cell = palette->getCellRect(i);
        // A cell is {x, y, width, height}, so this is its centre, away from edges that two
        // neighbouring cells share.
        const float at[2] = {cell[0] + cell[2] / 2, cell[1] + cell[3] / 2};
        palette->mouseDown(at, 0);
    };
    EXPECT_EQ(palette->getEntry(1).on, 1);
    // Clicking a lit entry asks for it to be turned off. A mode can't be off without another
    // taking over, so the editor keeps it and the entry stays lit.
    click(1); // the lit "L"
    EXPECT_EQ(rig.e->getSegmentMode(), AM_UnorderedSplineEditor::MODE_L);
    EXPECT_EQ(palette->getEntry(1).on, 1) << "stays lit";
    click(4);
    EXPECT_TRUE(rig.e->showHandles);
    EXPECT_EQ(palette->getEntry(4).on, 1);
    click(4);
    EXPECT_FALSE(rig.e->showHandles);
    click(2);
    EXPECT_EQ(rig.e->getSegmentMode(), AM_UnorderedSplineEditor::MODE_S);
    EXPECT_EQ(palette->getEntry(2).on, 1);
    EXPECT_EQ(palette->getEntry(1).on, 0);

    // Either side may go first, also through the skin editor's delete.
    palette->setDisposed(true, false);
    // The broadcast tells the other controls to drop what they hold of the palette. The palette
    // object still exists, which is why it can be attached again below.
    palette->broadcast(0, AM_ControlMessage::FORGET_CONTROL, 0, nullptr);
    EXPECT_EQ(rig.e->getPalette(), nullptr);
    palette->setClient(rig.e, true);
    // Taken out of the tree before the delete, so that the tree holds no pointer to it. rig.e is
    // cleared afterwards because the rig's helpers would otherwise use it.
    rig.e->removeFromTree();
    delete rig.e;
    rig.e = nullptr;
    EXPECT_EQ(palette->getClient(0), nullptr);
}

TEST(UnorderedSplineEditor, AWidePlotAtScaleTwoIsSampledWithinTheBuffer)
{
    EditorRig rig;
    const float wide[4] = {0, 0, 3020, 84};
    auto* e = rig.make<AM_UnorderedSplineEditor>("UnoSplineWave", wide);
    // One long segment across the whole plot.
    SplinePointList& list = e->getPoints();
    // Starts from an empty list instead of the default curve, so that the two points added here
    // form the only segment.
    list = SplinePointList{};
    SplinePoint p;
    // With handles at 1/3 and 2/3 the cubic's x reduces to t itself. Equal steps in t are then
    // equal steps on the screen, which the gap check at the end relies on.
    p.outX = p.outY = 1.0f / 3.0f; // a straight line at even speed
    list.addPoint(p);
    p.x = 1;
    p.y = 1;
    p.inX = p.inY = 2.0f / 3.0f;
    list.addPoint(p);
    CurveContext context;
    context.setScale(2.0f);
    e->draw(context);
    ASSERT_EQ(context.polylines.size(), 1u);
    const auto& line = context.polylines[0].points;
    // The plot is 3000 wide, or 6000 device pixels at scale 2. The number of samples must stay
    // within the buffer however wide the plot is, and still reach the right edge.
    EXPECT_LE(line.size(), static_cast<size_t>(AM_UnorderedSplineEditor::CURVE_POINTS));
    EXPECT_GT(line.size(), 1000u);
    EXPECT_FLOAT_EQ(line.front().x, 10);
    EXPECT_FLOAT_EQ(line.back().x, 3010) << "sampled to the end of the plot";
    for (size_t i = 1; i < line.size(); ++i) {
        // 3000 units in steps of at most 3 need at least 1000 steps, which fits the lower bound on
        // the point count above.
        ASSERT_LE(line[i].x - line[i - 1].x, 3.0f) << "no gap in the curve";
    }
}

TEST(UnorderedSplineEditor, DegenerateSegmentsAndPlotsStayFinite)
{
    EditorRig rig;
    SplinePointList& list = rig.list();
    SplinePoint p;
    // Shares its x with the middle default point, so this segment has no width. Turning a pointer
    // position into a fraction of the segment must not divide by that zero.
    p.x = 0.5f;
    p.y = 0.2f; // a vertical segment from (0.5, 1) and a flat one towards (0.5, 0.2) ...
    list.addPoint(p);
    p.x = 0.8f;
    p.y = 0.2f;
    list.addPoint(p); // ... and a flat one to (0.8, 0.2)
    for (int32_t k = 0; k < list.count; ++k) {
        list.points[k].selected = 1;
    }
    rig.e->showHandles = true;
    CurveContext context;
    rig.e->draw(context);
    for (const auto& line : context.polylines) {
        for (const Point& q : line.points) {
            ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
        }
    }
    for (const auto& c : context.circles) {
        ASSERT_TRUE(std::isfinite(c.centre.x) && std::isfinite(c.centre.y));
    }
    // Presses along the vertical segment and every edit mode on it.
    for (int32_t mode = AM_UnorderedSplineEditor::MODE_CUT; mode <= AM_UnorderedSplineEditor::MODE_HANDLES; ++mode) {
        // The same rig is used through all the modes, so each one works on what the modes before
        // have left, including points added by cuts.
        rig.e->setSegmentMode(mode);
        for (float y = 12; y < 74; y += 7) {
            const SplineXY at{138.5f, y};
            // A press that is not taken starts no gesture, so there is nothing to drag or release.
            if (rig.press(at)) {
                rig.drag({at.x + 5, at.y + 9});
                rig.release({at.x + 5, at.y + 9});
            }
        }
    }
    // Reads the count again, as the cuts may have made the list longer. All six numbers of a point
    // are checked because handles and positions are changed by different modes.
    for (int32_t k = 0; k < list.count; ++k) {
        const SplinePoint& q = list.points[k];
        for (const float v : {q.x, q.y, q.inX, q.inY, q.outX, q.outY}) {
            ASSERT_TRUE(std::isfinite(v)) << k;
        }
    }

    // A skin that leaves no plot: the mappings still give numbers.
    const float tiny[4] = {0, 0, 12, 12};
    // The margins take 10 on the left and 10 on the right, more than the 12 there are, so the plot
    // would have a negative width.
    auto* small = rig.make<AM_UnorderedSplineEditor>("UnoSplineWave", tiny);
    const float at[2] = {6, 6};
    small->mouseDown(at, 0);
    const float to[2] = {9, 2};
    small->mouseDrag(to);
    small->mouseUp(to);
    CurveContext smallContext;
    small->draw(smallContext);
    for (int32_t k = 0; k < small->getPoints().count; ++k) {
        // Dividing by an empty plot would show up here as infinity or NaN in the points the drag
        // has moved.
        ASSERT_TRUE(std::isfinite(small->getPoints().points[k].x));
    }
}

TEST(UnorderedSplineEditor, NumberRowsAreHeldToTheirRanges)
{
    EditorRig rig;
    rig.e->readLayoutProperty("Line Width", 0, "40");
    rig.e->readLayoutProperty("Dot Radius", 0, "0.5");
    // 40 is held down to the upper limit of 5, and 0.5 is raised to the lower limit of 2. Values
    // out of range are clamped, not refused.
    EXPECT_EQ(rig.e->lineWidth, 5.0f);
    EXPECT_EQ(rig.e->dotRadius, 2.0f);
    rig.e->readLayoutProperty("Line Width", 0, "2.5");
    const std::string script = AM_ControlRig::scriptOf(rig.e);
    // Numbers are written with two decimals, so the 2.5 read above comes back as 2.50.
    EXPECT_NE(script.find("name='Line Width' id='0' value='2.50'"), std::string::npos) << script;
    EXPECT_EQ(script.find("client"), std::string::npos) << "the curve and links are not written by the editor";
}

} // namespace
