// The control base's input: run-mode presses with host gestures and undo
// steps, wheel gestures, the timer chain, and the skin editor's drag modes,
// moves and resizes of the selection.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/GuiObject/AM_UndoObject.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_TestControls.h"
#include "graphics/AM_Context.h"

#include "AM_View/support/AM_LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// A knob whose press is taken (or not) and whose drag sets its value.
class PressKnob : public AM_TestKnob {
public:
    using AM_TestKnob::AM_TestKnob;
    // The press is counted before the answer is given, so a refused press still shows up in downs.
    // The gesture cases rely on this: a refusing knob must report one mouseDown, a disabled one
    // none.
    bool mouseDown(const float*, int32_t) override
    {
        ++downs;
        return accepts;
    }
    void mouseDrag(const float point[2]) override
    {
        // Only x matters: with the rig's 100 pixel wide knob at x = 0, a drag to x = 80 writes
        // 0.8, which differs from the initial 0.5 and so gives the undo history something to
        // record.
        const float value = point[0] / 100.0f;
        setPortValue(0, &value);
    }
    void mouseUp(const float*) override { ++ups; }
    void onTimer() override
    {
        ++ticks;
        // Starts the chain again from this very control while its own tick is still running. The
        // tick is counted first, so a chain that let the inner call through would show a count
        // above one, or never return.
        if (reenter) {
            tickTimerChain(this);
        }
    }
    // nextInTimerChain is reachable from a derived class but not from the tests, so this setter
    // lets them link controls by hand.
    void setTimerNext(PressKnob* next) { nextInTimerChain = next; }

    bool accepts = true;
    bool reenter = false;
    int32_t downs = 0;
    int32_t ups = 0;
    int32_t ticks = 0;
};

// Run-mode setup with one 100 x 40 knob at the origin and two parameters that both start at 0.5.
// They differ in flag 0x4, which decides whether a press is announced to the host as a gesture.
// The knob starts unbound; each test chooses its parameter through bind().
struct RunRig : AM_EditorRig {
    PressKnob* knob = nullptr;
    int32_t automatable = -1;
    int32_t plain = -1;

    RunRig()
    {
        automatable = engine.addParameter("Osc", "Lvl", "Level", AM_ParamTypeReal, 0, 1, 0.5f, 0x4);
        plain = engine.addParameter("Osc", "Tune", "Tune", AM_ParamTypeReal, 0, 1, 0.5f);
        connect();
        const float rect[4] = {0.0f, 0.0f, 100.0f, 40.0f};
        knob = new PressKnob(&viewMan, rect);
        viewMan.addTopControl(knob, nullptr);
        knob->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        // EditRig leaves this call out, and there a press picks drag modes and moves the control.
        // Without it the run-mode path with mouseDown and gestures would not be the one under
        // test.
        knob->setEditMode(false);
    }
    void bind(int32_t index) { knob->connectParameter(0, bridge.getParameterRecord(index, false)); }
    // Counts begins and ends alike, so one balanced gesture gives 2, not 1.
    size_t gestures() const { return bridge.callsOf("gesture").size(); }
};

const float kAt[2] = {50.0f, 20.0f};

TEST(ViewControlRunInput, APressOnAnAutomatableParameterIsOneBalancedGestureAndOneStep)
{
    RunRig rig;
    rig.bind(rig.automatable);
    EXPECT_TRUE(rig.knob->handlePress(kAt, 0));
    // Looked at between press and release, because only here can the test see that the gesture is
    // open during the drag. After the release the list must be empty again.
    ASSERT_EQ(rig.bridge.openGestures.size(), 1u);
    const float to[2] = {80.0f, 20.0f};
    rig.knob->handleDrag(to);
    rig.knob->handleRelease(to);
    EXPECT_TRUE(rig.bridge.openGestures.empty());
    EXPECT_EQ(rig.bridge.unmatchedGestureEnds, 0);
    // One begin from the press and one end from the release; the drag in between must add no call
    // of its own.
    EXPECT_EQ(rig.gestures(), 2u);
    EXPECT_EQ(rig.knob->ups, 1);
    // A fatal check, since the lines below read step 0 and would have nothing to read in an empty
    // history.
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    EXPECT_STREQ(rig.viewMan.undoHistory.getStep(0)->getName(), "Change Parameter");
    rig.viewMan.undoHistory.undo();
    // The drag to x = 80 had set 0.8; undoing the one step must bring the engine itself back to
    // the initial 0.5, not just the knob's display.
    EXPECT_FLOAT_EQ(rig.engine.values[static_cast<size_t>(rig.automatable)], 0.5f);
}

// Regression: the release used to end a gesture on every port, so a port
// without flag 0x4, or a disabled control, sent ends that had no begin.
TEST(ViewControlRunInput, GesturesStayBalancedForEveryKindOfPress)
{
    struct Case {
        const char* what;
        bool automatable;
        bool enabled;
        bool accepts;
        size_t gestureCalls;
        int32_t downs;
    };
    const Case cases[] = {
        {"plain parameter: no gesture at all", false, true, true, 0, 1},
        {"disabled: takes the press, no mouseDown, no gesture", true, false, true, 0, 0},
        {"refused press: begun and ended at once", true, true, false, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunRig rig;
        rig.bind(c.automatable ? rig.automatable : rig.plain);
        rig.knob->setEnabled(c.enabled);
        rig.knob->accepts = c.accepts;
        const bool taken = rig.knob->handlePress(kAt, 0);
        // A disabled control takes the press whatever accepts says, so that the press goes no
        // further; an enabled one passes on the answer of mouseDown. Traced: plain gives true,
        // disabled gives true, refusing gives false.
        EXPECT_EQ(taken, !c.enabled || c.accepts);
        // No release follows a refused press, so the gesture begun for it has to be ended inside
        // handlePress. That is why the refusing case expects two gesture calls although
        // handleRelease never runs.
        if (taken) {
            rig.knob->handleRelease(kAt);
            EXPECT_EQ(rig.knob->ups, c.enabled ? 1 : 0);
        }
        EXPECT_EQ(rig.gestures(), c.gestureCalls);
        EXPECT_TRUE(rig.bridge.openGestures.empty());
        EXPECT_EQ(rig.bridge.unmatchedGestureEnds, 0);
        EXPECT_EQ(rig.knob->downs, c.downs);
        EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 0) << "a click without a change leaves no step";
        EXPECT_EQ(rig.viewMan.undoHistory.getPendingStep(), nullptr) << "the step was closed";
    }
}

// Binds one range control to two parameters, one with flag 0x4 and one without, and changes both
// between the begin and the end of a wheel gesture. Both changes must share one undo step, and the
// parameter without the flag must not cause an end that had no begin.
TEST(ViewControlRunInput, AWheelGestureMakesOneStepOfWheelRecords)
{
    RunRig rig;
    const float rect[4] = {0.0f, 0.0f, 60.0f, 20.0f};
    auto* range = AM_TestRange::create(&rig.viewMan, rect);
    rig.viewMan.addTopControl(range, nullptr);
    range->setEditMode(false);
    range->connectParameter(0, rig.bridge.getParameterRecord(rig.automatable, false));
    range->connectParameter(1, rig.bridge.getParameterRecord(rig.plain, false));

    range->beginWheelGesture();
    EXPECT_TRUE(range->isWheelGesture());
    const float a = 0.9f;
    const float b = 0.1f;
    // The values go through the bridge rather than the control, so the step has to pick up what
    // changed between beginWheelGesture and endWheelGesture. 0.9 and 0.1 both differ from the
    // initial 0.5, so neither change can be mistaken for no change.
    rig.bridge.updateParameter(rig.automatable, &a);
    rig.bridge.updateParameter(rig.plain, &b);
    range->endWheelGesture();
    EXPECT_FALSE(range->isWheelGesture());
    EXPECT_TRUE(rig.bridge.openGestures.empty());
    EXPECT_EQ(rig.bridge.unmatchedGestureEnds, 0);
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    const AM_UndoObject* step = rig.viewMan.undoHistory.getStep(0);
    EXPECT_STREQ(step->getName(), "Wheel Parameter");
    EXPECT_EQ(step->getNumChildren(), 1) << "one record per connected parameter, in one step";
    // A single undo has to restore both parameters; if the wheel had made a step for each, one of
    // them would keep its new value here.
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(rig.engine.values[static_cast<size_t>(rig.automatable)], 0.5f);
    EXPECT_FLOAT_EQ(rig.engine.values[static_cast<size_t>(rig.plain)], 0.5f);
}

TEST(ViewControlRunInput, TimerTickReenteredFromOnTimerReturnsAtOnce)
{
    AM_EditorRig rig;
    const float rect[4] = {0.0f, 0.0f, 10.0f, 10.0f};
    // Both knobs are locals declared after the rig, so they are destroyed before the view manager
    // they were created with.
    PressKnob first(&rig.viewMan, rect);
    PressKnob second(&rig.viewMan, rect);
    first.setTimerNext(&second);
    first.reenter = true;
    // The outer call ticks first, whose onTimer calls back into the chain. That inner call must
    // return without ticking anything, otherwise second would be reached once from the inner and
    // once from the outer walk.
    AM_ViewControl::tickTimerChain(&first);
    EXPECT_EQ(first.ticks, 1);
    EXPECT_EQ(second.ticks, 1);
    // A busy mark left behind by the first walk would make this call return at once, and the count
    // would stay at 1.
    AM_ViewControl::tickTimerChain(&first);
    EXPECT_EQ(first.ticks, 2) << "the busy marks were cleared";
}

// --- edit mode -------------------------------------------------------------------

struct EditRig : AM_EditorRig {
    // A pane of 400 x 300 at the origin that holds the controls under test. Coordinates in these
    // tests are absolute, children included.
    AM_ViewControl* root = nullptr;

    EditRig()
    {
        const float whole[4] = {0.0f, 0.0f, 400.0f, 300.0f};
        root = AM_TestPane::create(&viewMan, whole);
        viewMan.addTopControl(root, nullptr);
        root->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    }
    AM_TestKnob* add(float x, float y, float w, float h)
    {
        const float rect[4] = {x, y, w, h};
        auto* knob = static_cast<AM_TestKnob*>(AM_TestKnob::create(&viewMan, rect));
        root->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);
        return knob;
    }
    // The view manager selects the pressed control before the press.
    void select(AM_TestKnob* head, AM_TestKnob* next = nullptr)
    {
        // The bit is or-ed into the state so that other bits, such as a lock, survive.
        head->setState(head->getState() | AM_ViewControl::STATE_SELECTED);
        if (next) {
            next->setState(next->getState() | AM_ViewControl::STATE_SELECTED);
            // A selected control needs both its state bit and its place in the linked list: the
            // bit says that it is selected, the list is what moves and printing walk from the
            // head.
            head->linkSelected(next);
        }
        viewMan.setSelection(head);
    }
};

std::vector<float> boundsOf(AM_ViewControl* c)
{
    // getBounds() points at four floats: x, y, width, height. Copying them into a vector lets a
    // test compare a whole rectangle in one check, and keeps the values apart from later moves.
    // The comparison is exact, which holds for the whole numbers used here.
    return std::vector<float>(c->getBounds(), c->getBounds() + 4);
}

TEST(ViewControlEditInput, DragModesOfAPress)
{
    struct Case {
        float w, h, px, py;
        // A bit set: 0x1 moves, 0x2 is the left edge, 0x4 the top, 0x8 the right and 0x10 the
        // bottom. Corners join two edges, so top-left is 0x2 | 0x4 = 0x6 and bottom-right is 0x8 |
        // 0x10 = 0x18.
        uint32_t mode;
    };
    // Control at (10, 10).
    const Case cases[] = {
        {100, 40, 60, 30, 0x1},  // centre: move
        {100, 40, 12, 12, 0x6},  // (x + 2, y + 2): top-left
        {100, 40, 108, 48, 0x18}, // bottom-right corner
        {100, 40, 58, 49, 0x10}, // bottom middle band
        {100, 40, 109, 28, 0x8}, // right middle band
        {100, 40, 11, 28, 0x2},  // left middle band
        {100, 40, 58, 11, 0x4},  // top middle band
        {100, 40, 30, 11, 0x1},  // top edge outside the band: move
        {12, 12, 11, 11, 0x6},   // small control: handle size 5
        {12, 12, 16, 16, 0x1},   // ... so (x + 6, y + 6) moves (no room with 7)
    };
    // Positions are absolute while the handles are measured from the control's edges. For the 100
    // x 40 control, y = 49 is one pixel inside the bottom edge at 50. For the 12 x 12 control,
    // (16, 16) lies 6 pixels from every edge, just outside handles of size 5, so there is still a
    // spot by which to move it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.px << "," << c.py);
        EditRig rig;
        AM_TestKnob* knob = rig.add(10, 10, c.w, c.h);
        const float at[2] = {c.px, c.py};
        EXPECT_EQ(knob->chooseDragMode(at), c.mode);
    }
    EditRig rig;
    AM_TestKnob* knob = rig.add(10, 10, 100, 40);
    // The same corner gives 0x6 in the table above while Live Scale is on, so the change of mode
    // comes from this switch alone.
    rig.viewMan.liveScale = false;
    const float corner[2] = {12, 12};
    EXPECT_EQ(knob->chooseDragMode(corner), 0x1u) << "without Live Scale every press moves";
}

TEST(ViewControlEditInput, ResizeEdgesKeepsSixPixels)
{
    EditRig rig;
    AM_TestKnob* knob = rig.add(10, 10, 50, 20);
    // The four amounts are for the left, top, right and bottom edges, and a positive one pushes
    // its edge outwards. Pulling the right edge in by 100 would leave a width of 50 - 100 = -50,
    // so the width stops at 6 and the left edge stays at 10.
    knob->resizeEdges(0, 0, -100, 0, false);
    EXPECT_EQ(boundsOf(knob), (std::vector<float>{10, 10, 6, 20}));
    // The left and top edges go out by 5 while right and bottom stand still: x goes from 10 to 5
    // and the width from 6 to 11, so the right edge remains at 16.
    knob->resizeEdges(5, 5, 0, 0, false);
    EXPECT_EQ(boundsOf(knob), (std::vector<float>{5, 5, 11, 25}));
}

TEST(ViewControlEditInput, TheSelectionMovesByOneSnappedAmountAndIsOneStep)
{
    EditRig rig;
    rig.viewMan.gridSize = 10.0f;
    AM_TestKnob* a = rig.add(10, 10, 100, 40);
    AM_TestKnob* b = rig.add(200, 100, 50, 50);
    rig.select(a, b);
    const float press[2] = {60, 30};
    ASSERT_TRUE(a->handlePress(press, 0));
    const float drag[2] = {73, 44};
    // The pointer travels by (13, 14), which the grid of 10 turns into (10, 10). Both controls get
    // that same amount, so their distance is kept: a goes from (10, 10) to (20, 20), b from (200,
    // 100) to (210, 110).
    a->handleDrag(drag);
    a->handleRelease(drag);
    // In edit mode the release does not have to end the undo step by itself, so the test closes it
    // before counting. The run-mode tests need no such call.
    rig.viewMan.closeUndoStep();
    EXPECT_EQ(boundsOf(a), (std::vector<float>{20, 20, 100, 40}));
    EXPECT_EQ(boundsOf(b), (std::vector<float>{210, 110, 50, 50}));
    // With two controls moving, the text describes the one that was pressed, at its snapped place.
    EXPECT_EQ(rig.viewMan.slots[1].text, std::string("x/y 20/20 w/h 100x40"));
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    EXPECT_STREQ(rig.viewMan.undoHistory.getStep(0)->getName(), "move");
    // One undo must take back both moves, since the whole selection shares the step.
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(boundsOf(a), (std::vector<float>{10, 10, 100, 40}));
    EXPECT_EQ(boundsOf(b), (std::vector<float>{200, 100, 50, 50}));
}

TEST(ViewControlEditInput, ACornerDragResizesAndALockedControlStays)
{
    EditRig rig;
    AM_TestKnob* knob = rig.add(10, 10, 100, 40);
    rig.select(knob);
    const float corner[2] = {12, 12};
    ASSERT_TRUE(knob->handlePress(corner, 0));
    const float to[2] = {2, 7};
    // The press at the top-left corner chose mode 0x6, so the travel of (-10, -5) goes to the left
    // and top edges: x from 10 to 0 with the width growing to 110, y from 10 to 5 with the height
    // growing to 45. The right edge at 110 and the bottom at 50 do not move.
    knob->handleDrag(to);
    knob->handleRelease(to);
    EXPECT_EQ(boundsOf(knob), (std::vector<float>{0, 5, 110, 45}));
    // The drag mode is held in the state bits between press and release, so none of them may be
    // left once the release is done.
    EXPECT_EQ(knob->getState() & AM_ViewControl::STATE_DRAG_MASK, 0u);
    rig.viewMan.closeUndoStep();
    EXPECT_STREQ(rig.viewMan.undoHistory.getStep(0)->getName(), "resize");

    EditRig locked;
    AM_TestKnob* fixed = locked.add(10, 10, 100, 40);
    locked.select(fixed);
    fixed->setState(fixed->getState() | AM_ViewControl::STATE_LOCKED);
    const float centre[2] = {60, 30};
    EXPECT_FALSE(fixed->handlePress(centre, 0));
    const float away[2] = {90, 60};
    // Sent although the press was refused: a drag without an accepted press must find no mode to
    // act on and leave the bounds alone.
    fixed->handleDrag(away);
    EXPECT_EQ(boundsOf(fixed), (std::vector<float>{10, 10, 100, 40}));
}

TEST(ViewControlEditInput, AlignToModes)
{
    const float target[4] = {100, 100, 50, 40};
    struct Case {
        // Horizontal is mode / 6 - 1, vertical is mode % 6. Caption mode 23 is 6 * 3 + 5:
        // horizontal 2 centres, x = 100 + (50 - 10) / 2 = 120, and vertical 5 puts it below, y =
        // 100 + 40 = 140. Vertical 1 puts it above instead, y = 100 - 20 = 80. Vertical 0 and
        // horizontal 5 keep the control's own coordinate.
        int32_t mode;
        float x, y;
    };
    // Control 10 x 20 at (0, 0): mode = 6 x (horizontal + 1) + vertical.
    const Case cases[] = {
        {6 * 1 + 0, 90, 0},    // left of it, y kept
        {6 * 2 + 2, 100, 100}, // left- and top-aligned
        {6 * 3 + 3, 120, 110}, // centred both ways
        {6 * 4 + 4, 140, 120}, // right- and bottom-aligned
        {6 * 5 + 5, 150, 140}, // right of it, below
        {6 * 3 + 1, 120, 80},  // centred, above
        {23, 120, 140},        // caption: centred below
        {6 * 6 + 0, 0, 0},     // horizontal 5: x kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EditRig rig;
        AM_TestKnob* knob = rig.add(0, 0, 10, 20);
        knob->alignTo(target, c.mode, false);
        EXPECT_EQ(knob->getBounds()[0], c.x);
        EXPECT_EQ(knob->getBounds()[1], c.y);
    }
}

} // namespace

// --- hit testing -------------------------------------------------------------------

namespace {

TEST(ViewControlHitTest, TheLaterOfTwoOverlappingSiblingsWins)
{
    EditRig rig;
    AM_TestKnob* first = rig.add(10, 10, 50, 50);
    AM_TestKnob* second = rig.add(30, 30, 50, 50);
    rig.root->setEditMode(false);
    // The controls span 10 to 60 and 30 to 80 on both axes, so (40, 40) lies in both and the order
    // of adding decides.
    const float both[2] = {40, 40};
    const float onlyFirst[2] = {15, 15};
    EXPECT_EQ(rig.root->findControlAt(both, false, nullptr), second);
    EXPECT_EQ(rig.root->findControlAt(onlyFirst, false, nullptr), first);
    // The bit takes a control out of hit testing in run mode too, although its name speaks of
    // editing.
    second->setState(second->getState() | AM_ViewControl::STATE_EDIT_HIDDEN);
    EXPECT_EQ(rig.root->findControlAt(both, false, nullptr), first) << "hidden from hit testing";
}

// Two overlay panes of level 1; the one later in the overlay list lies on
// top and hides what the other holds, except in the skin editor.
TEST(ViewControlHitTest, AnOverlayOfLevelOneHidesWhatItCoversExceptInEditMode)
{
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "edit mode" : "run mode");
        EditRig rig;
        AM_TestKnob* top = rig.add(0, 0, 200, 200);
        AM_TestKnob* under = rig.add(0, 0, 200, 200);
        top->setOverlayLevel(1);
        under->setOverlayLevel(1);
        // The order here is the reverse of the order of adding. By sibling order under would win,
        // being added later; only its earlier place in this list puts it beneath top, so the test
        // shows that the overlay list is what counts.
        rig.viewMan.overlays = {under, top};
        const float rect[4] = {20, 20, 40, 40};
        auto* inside = AM_TestKnob::create(&rig.viewMan, rect);
        under->addChildControl(inside, AM_ViewControl::ALL_LAYERS, false);
        rig.root->setEditMode(editing);
        const float at[2] = {30, 30};
        EXPECT_EQ(rig.root->findControlAt(at, false, nullptr), editing ? inside : static_cast<AM_ViewControl*>(top));
    }
}

TEST(ViewControlHitTest, HidingOnAnotherLayerChangesNothingButRedraws)
{
    EditRig rig;
    AM_TestKnob* knob = rig.add(10, 10, 50, 50);
    knob->setLayerMask(0x1);
    const int32_t before = rig.viewMan.invalidations;
    // The control sits on layer bit 0x1 and is hidden on 0x2. The masks share no bit, so it stays
    // shown, yet a redraw is still requested.
    knob->setVisible(false, 0x2, false);
    EXPECT_TRUE(knob->isShown(false));
    EXPECT_GT(rig.viewMan.invalidations, before);
}

TEST(ViewControlHitTest, FindControlInRectTakesTheFirstMeetingControlAndDescends)
{
    EditRig rig;
    AM_TestKnob* a = rig.add(10, 10, 50, 50);
    AM_TestKnob* b = rig.add(100, 100, 50, 50);
    const float inside[4] = {110, 110, 10, 10};
    const float outside[4] = {300, 250, 20, 20}; // a child placed outside its parent
    auto* c = AM_TestKnob::create(&rig.viewMan, inside);
    auto* far = AM_TestKnob::create(&rig.viewMan, outside);
    b->addChildControl(c, AM_ViewControl::ALL_LAYERS, false);
    b->addChildControl(far, AM_ViewControl::ALL_LAYERS, false);

    struct Case {
        const char* what;
        bool editing;
        Rect r;
        AM_ViewControl* found;
    };
    // Rectangles that only touch count as meeting: a ends at x = 60, where the second rectangle
    // begins. The third spans 50 to 105 and so meets a, which ends at 60, and b, which starts at
    // 100; here the earlier sibling wins, unlike in findControlAt, where the later one does.
    const Case cases[] = {
        {"inside a", false, {20, 20, 5, 5}, a},
        {"touching a's right edge counts", false, {60, 20, 5, 5}, a},
        {"over a and b: the first in order", false, {50, 50, 55, 55}, a},
        {"over b beside its child", false, {130, 130, 5, 5}, b},
        {"over b's child", false, {112, 112, 2, 2}, c},
        {"only the root", false, {200, 20, 5, 5}, rig.root},
        {"outside everything", false, {500, 500, 5, 5}, nullptr},
        {"a child outside its parent: run mode sees the root", false, {305, 255, 2, 2}, rig.root},
        {"... edit mode the child, through its parent's subtree", true, {305, 255, 2, 2}, far},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        rig.root->setEditMode(k.editing);
        const float r[4] = {k.r.x, k.r.y, k.r.width, k.r.height};
        EXPECT_EQ(rig.root->findControlInRect(r, false), k.found);
    }
    // The last case left the root in edit mode, so it is switched back before the two checks on
    // hiding.
    rig.root->setEditMode(false);
    const float both[4] = {50, 50, 55, 55};
    a->setState(a->getState() | AM_ViewControl::STATE_EDIT_HIDDEN);
    EXPECT_EQ(rig.root->findControlInRect(both, false), b) << "hidden from the editor";
    // The bit is cleared again so that the next check rests on invisibility alone.
    a->setState(a->getState() & ~AM_ViewControl::STATE_EDIT_HIDDEN);
    a->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    EXPECT_EQ(rig.root->findControlInRect(both, false), b) << "invisible";
}

TEST(ViewControlHitTest, UncoveredControlsAreThoseTheHitTestFindsAtTheirCentres)
{
    EditRig rig;
    rig.add(10, 10, 50, 50);                    // its centre lies under b
    AM_TestKnob* b = rig.add(30, 30, 50, 50);   // its child leaves its centre free
    const float rect[4] = {35, 35, 10, 10};
    auto* c = AM_TestKnob::create(&rig.viewMan, rect);
    b->addChildControl(c, AM_ViewControl::ALL_LAYERS, false);
    AM_TestKnob* raised = rig.add(200, 200, 20, 20);
    raised->setOverlayLevel(1);
    AM_TestKnob* hidden = rig.add(300, 10, 20, 20);
    hidden->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    rig.root->setEditMode(false);

    std::vector<AM_ViewControl*> found;
    rig.root->collectUncoveredControls(found, 0);
    // The first knob's centre (35, 35) lies inside b and is left out. The centre of b is (55, 55),
    // past its child, which ends at 45, so b stays in along with the child. The root's centre
    // (200, 150) is free as well. Parents come before their children.
    EXPECT_EQ(found, (std::vector<AM_ViewControl*>{rig.root, b, c}));
    found.clear();
    rig.root->collectUncoveredControls(found, 1);
    EXPECT_EQ(found, (std::vector<AM_ViewControl*>{rig.root, b, c, raised}));
}

TEST(ViewControlEditInput, PrintSelectionWalksTheSelectionList)
{
    EditRig rig;
    AM_TestKnob* a = rig.add(10, 10, 50, 50);
    AM_TestKnob* b = rig.add(100, 100, 50, 50);
    a->setName("First");
    // The name holds a format specifier on purpose: it must reach the log as plain text and never
    // serve as a format string itself.
    b->setName("Second %s");
    rig.select(a, b);
    // Written to the logger (standard output belongs to the host).
    AM_LogCapture log;
    testing::internal::CaptureStdout();
    a->printSelection();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string logged = log.take();
    EXPECT_NE(logged.find("selected: First"), std::string::npos);
    EXPECT_NE(logged.find("selected: Second %s"), std::string::npos);
    EXPECT_LT(logged.find("First"), logged.find("Second"));
}

/// Draws like a light: it marks itself as the context's current object.
class MarkingKnob : public AM_TestKnob {
public:
    using AM_TestKnob::AM_TestKnob;
    void draw(AM_Context& context) override
    {
        // Noted before this control sets its own mark, so seen holds what the pass handed over and
        // not what the control left behind.
        seen.push_back(context.getCurrentObject());
        context.setCurrentObject(this);
    }
    std::vector<void*> seen;
};

class PlainContext : public AM_Context {
public:
    bool canDraw() override { return true; }
};

TEST(ViewControlDrawingPass, EveryControlDrawsWithNoCurrentObject)
{
    EditRig rig;
    const float rect[4] = {10, 10, 50, 50};
    auto* first = new MarkingKnob(&rig.viewMan, rect);
    auto* second = new MarkingKnob(&rig.viewMan, rect);
    rig.root->addChildControl(first, AM_ViewControl::ALL_LAYERS, false);
    first->addChildControl(second, AM_ViewControl::ALL_LAYERS, false);
    PlainContext context;
    // The context starts with a mark that is not null. If the pass did not clear it before
    // drawing, the first control would record this pointer.
    context.setCurrentObject(&context);
    const float dirty[4] = {0, 0, 400, 300};
    rig.root->drawInRect(context, dirty, true, false, true);
    EXPECT_EQ(first->seen, (std::vector<void*>{nullptr}));
    EXPECT_EQ(second->seen, (std::vector<void*>{nullptr})) << "the parent's mark does not reach its child";
}

// A control whose drawing reaches past its bounds, as a surface covers its parent.
class WideKnob : public AM_TestKnob {
public:
    using AM_TestKnob::AM_TestKnob;
    // Absolute coordinates, far larger than the 20 x 20 bounds given to the control. The pointer
    // refers to a member, so it stays valid as long as the control lives.
    float* getDrawBounds() override { return wide; }
    void draw(AM_Context&) override { ++draws; }
    float wide[4] = {0, 0, 200, 100};
    int draws = 0;
};

// Guards the dirty pass beside a control that draws beyond its bounds: an
// area meeting only its drawing once left a hole there.
TEST(ViewControlDrawingPass, AnAreaMeetingOnlyTheDrawBoundsDrawsTheControlOnce)
{
    EditRig rig;
    const float rect[4] = {10, 10, 20, 20};
    auto* knob = new WideKnob(&rig.viewMan, rect);
    rig.root->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);
    PlainContext context;
    struct Case {
        float dirty[4];
        int draws;
    };
    // The first area, from (150, 60) to (170, 80), lies inside the drawing but outside the bounds
    // of 10 to 30; the second meets both and must still give one draw, not two; the third lies
    // beyond the drawing.
    for (const Case& c : {Case{{150, 60, 20, 20}, 1}, Case{{15, 15, 5, 5}, 1}, Case{{250, 150, 10, 10}, 0}}) {
        SCOPED_TRACE(c.dirty[0]);
        knob->draws = 0;
        rig.root->drawInRect(context, c.dirty, true, false, true);
        EXPECT_EQ(knob->draws, c.draws);
    }
}

} // namespace

namespace {

TEST(ViewControlEditInput, SelectionWalkAndScaling)
{
    EditRig rig;
    AM_TestKnob* a = rig.add(10, 10, 100, 40);
    AM_TestKnob* b = rig.add(200, 100, 50, 50);
    const float rect[4] = {20, 20, 10, 10};
    auto* inside = AM_TestKnob::create(&rig.viewMan, rect);
    a->addChildControl(inside, AM_ViewControl::ALL_LAYERS, false);

    AM_ViewControl* head = nullptr;
    AM_ViewControl** tail = &head;
    rig.root->updateSelection(&tail, a, false, true);
    // The walk builds the list through tail, which points at the slot for the next selected
    // control. Both are reset so that the second walk builds it anew; with the last argument
    // false, a keeps its selection and b is linked after it.
    tail = &head;
    head = nullptr;
    rig.root->updateSelection(&tail, b, false, false);
    EXPECT_EQ(head, a);
    EXPECT_EQ(a->getNextSelected(), b);
    // The child is not in the list itself but carries a mark that a control above it is selected.
    EXPECT_TRUE(inside->getState() & AM_ViewControl::STATE_IN_SELECTED);

    a->scaleSize(2.0f, 0.5f, false, false);
    EXPECT_EQ(boundsOf(a), (std::vector<float>{10, 10, 200, 20}));
    // The child sat at (10, 10) from its parent's corner. Scaled by 2 and 0.5 that becomes (20,
    // 5), so it lands at (30, 15), and its 10 x 10 size becomes 20 x 5. The parent's corner stays
    // where it was.
    EXPECT_EQ(boundsOf(inside), (std::vector<float>{30, 15, 20, 5})) << "children keep their relative places";
}

} // namespace
