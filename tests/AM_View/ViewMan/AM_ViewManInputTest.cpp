// The view manager's input routing on a headless editor, with recording
// controls inside the root view: the window-to-view mapping, press tracking,
// the blocked rectangle, wheel gestures, keys during a press and the skin
// editor's double click and keys.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_TestControls.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "AM_View/GuiObject/AM_UndoObject.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The root stack is as large as the 400 by 300 editor that InputRig opens, so a point no recorder
// covers, such as (300, 200), still lands on the root view.
constexpr char kSkin[] = "CONTROL type='Layout-Stack' name='Main' bounds='0 0 400 300'\n";

// The casts cut towards zero, so a log entry can hide a fraction: 10.9 would read as "10". That
// does no harm for mapped pointer positions, which the view manager has already rounded to whole
// units.
std::string point(const float p[2])
{
    return std::to_string(static_cast<int>(p[0])) + "," + std::to_string(static_cast<int>(p[1]));
}

// Logs every entry point the view manager calls: "name:event[@x,y]".
class InputRecorder : public AM_ViewControl {
public:
    // The log is borrowed and shared. All recorders of a rig append to the same vector, which is
    // what lets a test check the order of calls across different controls.
    InputRecorder(AM_ViewManBase* owner, const float rect[4], const char* label, std::vector<std::string>* log,
                  const char* type = "InputRecorder")
        : AM_ViewControl(owner, rect), log(log), type(type)
    {
        setName(label);
    }
    const char* getTypeName() const override { return type; }
    // The comma expression logs first and then returns the flag. The tests rely on true here: it
    // makes the view manager track the press, so that later moves arrive as drags.
    bool handlePress(const float p[2], int32_t) override { return note("press@" + point(p)), tracks; }
    void handleDrag(const float p[2]) override { note("drag@" + point(p)); }
    void handleRelease(const float p[2]) override { note("release@" + point(p)); }
    void mouseUp(const float p[2]) override { note("mouseUp@" + point(p)); }
    void handleDoubleClick(const float p[2], int32_t) override { note("double@" + point(p)); }
    // The key is logged but 0 is returned, so a recorder never claims a key.
    int32_t handleKey(int32_t key, int32_t) override { return note("key" + std::to_string(key)), 0; }
    // The step is cut to a whole number: 1.0 gives "wheel1" and -1.0 gives "wheel-1", while a step
    // of 0.5 would read "wheel0".
    void mouseWheel(float step, int32_t) override { note("wheel" + std::to_string(static_cast<int>(step))); }
    void beginWheelGesture() override { note("beginWheel"); }
    void endWheelGesture() override { note("endWheel"); }
    bool editsParameters() const override { return true; }
    bool isKeyTarget() const override { return true; }
    // The answer decides what follows: after false the view manager sends this control neither
    // moves nor an exit.
    bool mouseEntered(const float*, const float p[2]) override { return note("enter@" + point(p)), acceptsHover; }
    void mouseMovedInside(const float*, const float p[2]) override { note("move@" + point(p)); }
    void mouseExited(const float*, const float p[2]) override { note("leave@" + point(p)); }
    bool takesPointerAt(const float*, int32_t) override { return takesPointer; }

    // The name is read at the time of the call, so a control renamed during a test logs its later
    // events under the new name.
    void note(const std::string& text) { log->push_back(std::string(getName()) + ":" + text); }
    std::vector<std::string>* log;
    const char* type;
    bool tracks = true;
    bool acceptsHover = true;
    bool takesPointer = true;
};

// A knob bound to "VCF1" "Cut" that tracks presses, sets its value from a
// drag's x and steps it by a wheel's delta.
class DragKnob : public AM_TestKnob {
public:
    using AM_TestKnob::AM_TestKnob;
    bool mouseDown(const float*, int32_t) override { return true; }
    void mouseDrag(const float p[2]) override
    {
        // Only x counts, one unit being a hundredth: an x of 30 asks for 0.3. The port takes its
        // values through a pointer, hence the local variable.
        const float value = p[0] / 100.0f;
        setPortValue(0, &value);
    }
    void mouseWheel(float step, int32_t) override
    {
        // Steps from the value the port shows now, so steps add up: from 0.5, three steps of 1.0
        // ask for 0.6, 0.7 and 0.8.
        const float value = getPortDisplayValue(0) + step / 10.0f;
        setPortValue(0, &value);
    }
    bool editsParameters() const override { return true; }
};

// A headless editor with two recorders in its root view, a on the left and b to its right. The
// editor owns the view manager and the control tree, so the pointers kept here are plain
// references. A test that deletes a control itself must not use its pointer afterwards.
struct InputRig {
    explicit InputRig(bool skinEditor = false, bool withCutoff = false)
    {
        // The parameters, the skin editor flag and the skin script are all set before open()
        // builds the view from them. Tests count from the defaults given here: 0.5 for Cut, and 4
        // in whole steps for Res.
        if (withCutoff) {
            editor.engine.addParameter("VCF1", "Cut", "Cutoff", AM_ParamTypeReal, 0.0f, 1.0f, 0.5f);
            editor.engine.addParameter("VCF1", "Res", "Resonance", AM_ParamTypeInteger, 0.0f, 10.0f, 4.0f);
        }
        editor.skinEditor = skinEditor;
        editor.writeScript(kSkin);
        viewMan = &editor.open(400, 300);
        // Rectangles are x, y, width, height. a covers x 0 to 50 and b covers x 100 to 150, so
        // (10, 10) hits a and (110, 10) hits b, with bare root view between them.
        const float a[4] = {0, 0, 50, 50};
        const float b[4] = {100, 0, 50, 50};
        first = add(a, "a");
        second = add(b, "b");
    }
    InputRecorder* add(const float rect[4], const char* label, const char* type = "InputRecorder")
    {
        // The control is handed to the tree, which owns it from here on. The returned pointer is
        // for checks and for setting the recorder's flags.
        auto* control = new InputRecorder(viewMan, rect, label, &log, type);
        viewMan->getRootView()->addChildControl(control, AM_ViewControl::ALL_LAYERS, false);
        control->setEditMode(vm().isEditMode()); // as the skin: in run mode unless skin editing
        return control;
    }
    AM_HeadlessViewMan& vm() { return *viewMan; }
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    std::vector<std::string> log;
    InputRecorder* first = nullptr;
    InputRecorder* second = nullptr;
};

} // namespace

TEST(ViewManInput, WindowPositionsMapToRoundedViewPositions)
{
    InputRig rig;
    struct Case {
        float scale;
        float origin[2];
        float window[2];
        float view[2];
    };
    // The mapping is (window - origin) / scale, then rounding with halves going away from zero.
    // First case: (25 - 10) / 1.5 = 10 and (35 - 20) / 1.5 = 10. Last case: 3 / 2 = 1.5 becomes 2
    // and -1.5 becomes -2. The cases at 0.5 and 0.49 pin down both sides of the rounding edge.
    const Case cases[] = {
        {1.5f, {10, 20}, {25, 35}, {10, 10}},
        {1.0f, {0, 0}, {-0.5f, 0.5f}, {-1, 1}},
        {1.0f, {0, 0}, {-0.49f, 0.49f}, {0, 0}},
        {2.0f, {0, 0}, {3, -3}, {2, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        rig.viewMan->setScale(c.scale);
        rig.viewMan->setViewOrigin(c.origin[0], c.origin[1]);
        float view[2];
        rig.viewMan->toViewPoint(c.window, view);
        EXPECT_FLOAT_EQ(view[0], c.view[0]);
        EXPECT_FLOAT_EQ(view[1], c.view[1]);
    }
    // The press reaches the control at the mapped position.
    rig.viewMan->setScale(1.5f);
    // The loop left scale 2 and origin 0 behind, as both settings stay until they are changed, so
    // both are set again for the press.
    rig.viewMan->setViewOrigin(10, 20);
    const float window[2] = {25, 35};
    EXPECT_TRUE(rig.viewMan->mouseDown(window, 0));
    EXPECT_EQ(rig.log, (std::vector<std::string>{"a:press@10,10"}));
}

// A wheel step carries no position: controls that act on the step under
// the pointer ask the view manager where the last pointer event was, in
// view units, whichever event it was.
TEST(ViewManInput, TheLastPointerPositionIsKeptInViewUnits)
{
    InputRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    vm.setScale(2.0f);
    // Starts outside the view, so a call that wrote nothing could not pass for a correct position.
    float at[2] = {-1, -1};
    // The order matters: the press comes before the drag, so the second mouseMoved arrives while a
    // press is tracked, whereas the first is a plain hover. With scale 2 each expected position is
    // half the window's; the wheel at (240, 60) must read (120, 30).
    const struct {
        const char* event;
        float window[2];
    } events[] = {{"move", {40, 20}}, {"press", {60, 30}}, {"drag", {80, 40}},
                  {"release", {100, 50}}, {"wheel", {240, 60}}, {"double", {20, 10}}};
    for (const auto& e : events) {
        SCOPED_TRACE(e.event);
        const std::string name = e.event;
        if (name == "move" || name == "drag") {
            vm.mouseMoved(e.window);
        } else if (name == "press") {
            vm.mouseDown(e.window, 0);
        } else if (name == "release") {
            vm.mouseUp(e.window);
        } else if (name == "wheel") {
            vm.mouseWheel(e.window, 0, 1.0f);
        } else {
            vm.mouseDoubleClick(e.window, 0);
        }
        vm.getMousePosition(at);
        EXPECT_FLOAT_EQ(at[0], e.window[0] / 2.0f);
        EXPECT_FLOAT_EQ(at[1], e.window[1] / 2.0f);
    }
}

TEST(ViewManInput, PressesAreTrackedUntilTheirReleaseAndTheBlockedRectIgnoresThem)
{
    InputRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    const float inA[2] = {10, 10};
    const float inB[2] = {110, 10};
    const float moved[2] = {20, 30};
    // The press on a is left without a release on purpose, so that the next press finds it still
    // tracked.
    ASSERT_TRUE(vm.mouseDown(inA, 0));
    vm.mouseMoved(moved);
    // The release never came: the next press delivers it first.
    ASSERT_TRUE(vm.mouseDown(inB, 0));
    vm.mouseUp(inB);
    vm.mouseMoved(moved); // no press tracked: a hover, no drag
    // The overdue release reaches a through mouseUp, at the position of the new press, and comes
    // before b's press. An ordinary release arrives through handleRelease instead, as b's does.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"a:press@10,10", "a:drag@20,30", "a:mouseUp@110,10",
                                                 "b:press@110,10", "b:release@110,10", "a:enter@20,30"}));
    EXPECT_EQ(vm.getHoverControl(), rig.first);
    EXPECT_EQ(vm.getSelection(), rig.second) << "a run-mode press selects its control alone";
    EXPECT_FALSE(rig.first->isSelected());

    rig.log.clear();
    // The rectangle ends at (10, 10), exactly where the next press lands, so its far edge counts
    // as blocked too.
    const float blocked[4] = {0, 0, 10, 10};
    vm.setBlockedRect(blocked);
    EXPECT_FALSE(vm.mouseDown(inA, 0)) << "a press on the blocked edge is ignored";
    const float keyPoint[2] = {120, 20};
    EXPECT_FALSE(vm.keyDown('x', 0)) << "keys are ignored while a rectangle is blocked";
    // Null lifts the block; presses and keys are taken again from here.
    vm.setBlockedRect(nullptr);
    EXPECT_TRUE(vm.mouseDown(keyPoint, 0));
    // The capture starts after the press, so the text taken is what the refused key printed.
    AM_LogCapture logged;
    EXPECT_FALSE(vm.keyDown('x', 0));
    EXPECT_EQ(logged.take(), "no key events while mousing please!\n");
    vm.mouseUp(keyPoint);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"b:press@120,20", "b:release@120,20"}));
    // mouseDown was called four times: on a, on b, on the blocked edge and on b again. The count
    // includes the press that was refused.
    EXPECT_EQ(vm.getMouseDownCount(), 4);
}

TEST(ViewManInput, AWheelGestureStaysOnItsControlUntilTwentyTicksOrAnotherControl)
{
    InputRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    const float inA[2] = {10, 10};
    const float inB[2] = {110, 10};
    vm.mouseWheel(inA, 0, 1.0f);
    // A second step on the same control continues its gesture, which is why the log below shows a
    // single beginWheel for a's two steps.
    vm.mouseWheel(inA, 0, -1.0f);
    EXPECT_EQ(vm.getGestureEndControl(), rig.first);
    vm.mouseWheel(inB, 0, 1.0f); // another control: the old gesture ends at once
    EXPECT_EQ(vm.getGestureEndControl(), rig.second);
    // One tick short of the limit the gesture must still be open; the single tick after the loop
    // closes it. Checking both sides catches a countdown that is off by one.
    for (int tick = 0; tick < AM_ViewMan::GESTURE_END_TICKS - 1; ++tick) {
        vm.tickGestureEnd();
    }
    EXPECT_EQ(vm.getGestureEndControl(), rig.second);
    vm.tickGestureEnd();
    EXPECT_EQ(vm.getGestureEndControl(), nullptr);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"a:beginWheel", "a:wheel1", "a:wheel-1", "a:endWheel",
                                                 "b:beginWheel", "b:wheel1", "b:endWheel"}));
    rig.log.clear();
    vm.mouseWheel(inA, 0, 1.0f);
    // The gesture belongs to a while the press hits b. The log must show a's endWheel before b's
    // press, so that no control is pressed while another's gesture is open.
    vm.mouseDown(inB, 0); // a press ends it too
    EXPECT_EQ(rig.log, (std::vector<std::string>{"a:beginWheel", "a:wheel1", "a:endWheel", "b:press@110,10"}));
}

TEST(ViewManInput, SkinEditorRenamesOnDoubleClickAndActsOnKeys)
{
    InputRig rig(true);
    AM_HeadlessViewMan& vm = *rig.viewMan;
    const float labelRect[4] = {200, 0, 50, 20};
    // The type name is what matters here: a double click on a control of type "Label" goes to the
    // control itself, while one on the other recorders opens the rename dialog.
    InputRecorder* label = rig.add(labelRect, "caption", "Label");
    vm.setEditMode(true);
    ASSERT_TRUE(vm.isEditMode());

    // The dialog's answer is longer than a name: cut to 31 bytes.
    vm.scriptedTexts.push_back(std::string(40, 'n'));
    const float inA[2] = {10, 10};
    // The queued text answers the rename dialog at once. The double click is used up by the
    // rename, so a logs no "double" event.
    vm.mouseDoubleClick(inA, 0);
    EXPECT_EQ(std::string(rig.first->getName()), std::string(31, 'n'));
    const float onLabel[2] = {210, 10};
    vm.mouseDoubleClick(onLabel, 0);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"caption:double@210,10"}));
    EXPECT_STREQ(label->getName(), "caption");

    // A press selects; Shift toggles without a press entry.
    rig.log.clear();
    vm.mouseDown(inA, 0);
    vm.mouseUp(inA);
    EXPECT_EQ(vm.getSelection(), rig.first);
    const float inB[2] = {110, 10};
    // Handled, so true is returned, although the control under the pointer is not told of a press.
    // The first Shift press adds b to the selection and the second takes it out again.
    EXPECT_TRUE(vm.mouseDown(inB, AM_InputModifier::SHIFT));
    vm.mouseUp(inB);
    EXPECT_TRUE(rig.second->isSelected());
    EXPECT_TRUE(rig.first->isSelected());
    EXPECT_TRUE(vm.mouseDown(inB, AM_InputModifier::SHIFT));
    vm.mouseUp(inB);
    EXPECT_FALSE(rig.second->isSelected());
    EXPECT_EQ(vm.getSelection(), rig.first);
    // The toggle must leave a as the only selected control, since the Tab step that follows moves
    // a single selection.
    EXPECT_FALSE(vm.hasSelectionSuccessor());

    // Tab moves the single selection to the next visible sibling.
    EXPECT_TRUE(vm.keyDown(AM_ViewMan::KEY_TAB, 0));
    EXPECT_EQ(vm.getSelection(), rig.second);
    // An arrow moves the selection by one unit.
    EXPECT_TRUE(vm.keyDown(AM_ViewMan::KEY_RIGHT, 0));
    // b starts at x 100, so one step to the right puts it at 101. This move also opens the undo
    // step that Backspace has to close below.
    EXPECT_FLOAT_EQ(rig.second->getBounds()[0], 101.0f);
    EXPECT_TRUE(vm.keyDown('f', 0));
    EXPECT_TRUE(vm.isPaintSelectMode());
    // Backspace closes the open move, then deletes the selection in a step of its own.
    const int32_t children = vm.getRootView()->getNumChildren();
    // This deletes b, so rig.second must not be used from here on.
    EXPECT_TRUE(vm.keyDown(AM_ViewMan::KEY_BACKSPACE, 0));
    EXPECT_EQ(vm.getRootView()->getNumChildren(), children - 1);
    EXPECT_EQ(vm.getSelection(), nullptr);
    AM_UndoHistory& history = vm.getUndoHistory();
    // Guards the index arithmetic below, which reads the last two steps. They must be separate and
    // in this order, so that one undo brings the control back without also taking back the move.
    ASSERT_GE(history.getStepCount(), 2);
    EXPECT_STREQ(history.getStep(history.getStepCount() - 2)->getName(), "move");
    EXPECT_STREQ(history.getStep(history.getStepCount() - 1)->getName(), "delete control");
    // Escape leaves skin editing.
    EXPECT_TRUE(vm.keyDown(AM_ViewMan::KEY_ESCAPE, 0));
    EXPECT_FALSE(vm.isEditMode());
}

TEST(ViewManInput, ArrowWalksKeepTheirAnchorOnOneAxisAndRenewItOnTheOther)
{
    InputRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    // start's row band is y 95 to 125; right's is 103 to 133.
    const float startRect[4] = {0, 100, 20, 20};
    const float rightRect[4] = {100, 108, 20, 20};
    // The walk can be followed through the middles: right's is at y 118, inside start's band,
    // while drift's is at 130, past start's 125 but inside right's 133. Drift could therefore only
    // be reached if the anchor moved along with the focus.
    const float driftRect[4] = {200, 120, 20, 20}; // only in right's band
    const float upRect[4] = {100, 60, 20, 20};     // nearest in right's column
    InputRecorder* start = rig.add(startRect, "start");
    InputRecorder* right = rig.add(rightRect, "right");
    rig.add(driftRect, "drift");
    InputRecorder* up = rig.add(upRect, "up");
    vm.setFocusControl(start);
    EXPECT_TRUE(vm.keyDown(AM_ViewMan::KEY_RIGHT, 0));
    EXPECT_EQ(vm.getFocusControl(), right);
    // The second step on the same axis still searches start's band and finds nothing further. The
    // key counts as handled all the same, and the focus stays put.
    EXPECT_TRUE(vm.keyDown(AM_ViewMan::KEY_RIGHT, 0)) << "handled without a candidate";
    EXPECT_EQ(vm.getFocusControl(), right) << "the walk keeps the first anchor's row";
    // Changing axis renews the anchor at right, whose column holds up. Had the anchor stayed at
    // start, the search would run in the column around x 0 to 20, far from up at x 100.
    EXPECT_TRUE(vm.keyDown(AM_ViewMan::KEY_UP, 0));
    EXPECT_EQ(vm.getFocusControl(), up) << "the up walk anchors at the current focus";
    EXPECT_FALSE(vm.keyDown('q', 0)) << "other keys are the focus control's";
}

TEST(ViewManInput, ATextRequestIsDroppedWhenItsClientGoes)
{
    // The dialog's answer may arrive after an undo or a box deleted the
    // client: it must find no request instead of writing into freed memory.
    InputRig rig(true);
    AM_HeadlessViewMan& vm = *rig.viewMan;
    vm.setEditMode(true);
    const float inA[2] = {10, 10};
    // No scripted text is queued, so the dialog stays open and the request keeps a as its client.
    vm.mouseDoubleClick(inA, 0);
    ASSERT_TRUE(vm.isTextInputOpen());
    // Follows the disposal path: the control is flagged, taken out of the tree and then deleted.
    // The unlink must come before the delete, or its parent and siblings would still point at it.
    rig.first->setState(rig.first->getState() | AM_ViewControl::STATE_DISPOSED);
    rig.first->unlink();
    delete rig.first;
    EXPECT_FALSE(vm.isTextInputOpen());
    // With the request gone the text has no destination; the call must simply do nothing.
    vm.typeText("late answer");

    // The temporary array lives until the end of the full expression, so the pointer from data()
    // stays valid throughout the call.
    vm.mouseDoubleClick(std::array<float, 2>{110, 10}.data(), 0);
    ASSERT_TRUE(vm.isTextInputOpen());
    // Building a new root view replaces the tree that held b, so a request opened for b has to go
    // as well.
    vm.createRootView();
    EXPECT_FALSE(vm.isTextInputOpen());
}

TEST(ViewManInput, LinksToAControlDeletedWithoutDisposalAreDropped)
{
    // A pane rebuilding its contents deletes its children without disposing
    // them (no message 38): the view manager must still not keep them as its
    // hover, focus or text-request target.
    InputRig rig(true);
    AM_HeadlessViewMan& vm = *rig.viewMan;
    vm.setEditMode(true);
    const std::array<float, 2> inA = {10, 10};
    // The hover, the double click and the focus call below set up the three links to a that its
    // deletion has to clear.
    vm.mouseHover(inA.data());
    vm.mouseDoubleClick(inA.data(), 0);
    ASSERT_TRUE(vm.isTextInputOpen());
    vm.setFocusControl(rig.first);
    ASSERT_EQ(vm.getFocusControl(), rig.first);
    // Unlike in the test above, STATE_DISPOSED is not set, so clearing the links cannot depend on
    // that flag.
    rig.first->unlink();
    delete rig.first;
    EXPECT_FALSE(vm.isTextInputOpen());
    EXPECT_EQ(vm.getFocusControl(), nullptr);
    vm.typeText("late answer");
    vm.mouseHover(std::array<float, 2>{110, 10}.data()); // no leave call to the deleted control
}

TEST(ViewManInput, HoverEntersMovesAndLeavesOnlyForAControlThatAcceptedIt)
{
    InputRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    rig.second->acceptsHover = false;
    // Two points in a, two in b, one on the bare root view and one back in a. The second point in
    // b and the one on the root view must leave no entry in the log.
    const std::array<float, 2> path[] = {{10, 10}, {20, 20}, {110, 10}, {120, 20}, {300, 200}, {30, 30}};
    for (const auto& p : path) {
        vm.mouseHover(p.data());
    }
    // b refused its entry: it gets no moves and no exit.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"a:enter@10,10", "a:move@20,20", "a:leave@110,10",
                                                 "b:enter@110,10", "a:enter@30,30"}));
    rig.log.clear();
    vm.mouseWheel(path[0].data(), 0, 1.0f);
    vm.mouseHover(path[1].data()); // a hover step ends an open wheel gesture at once
    // Covers b, including the point (110, 10). Hovering there under the block, and again while
    // input is suspended, must change nothing; a hover that got through would log a leave for a
    // and an enter for b.
    const float blocked[4] = {100, 0, 60, 60};
    vm.setBlockedRect(blocked);
    vm.mouseHover(path[2].data());
    vm.setBlockedRect(nullptr);
    vm.setInputSuspended(true);
    vm.mouseHover(path[2].data());
    EXPECT_FALSE(vm.mouseDown(path[2].data(), 0)) << "a suspended editor takes no press";
    vm.setInputSuspended(false);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"a:beginWheel", "a:wheel1", "a:endWheel", "a:move@20,20"}));
    // a is still the hovered control, because both hover steps over b were ignored rather than
    // postponed.
    EXPECT_EQ(vm.getHoverControl(), rig.first);
}

TEST(ViewManInput, QueryControlAtAsksOnlyAControlWithoutStateFlags)
{
    InputRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    rig.first->takesPointer = false;
    const float inA[2] = {10, 10};
    const float nowhere[2] = {300, 200};
    EXPECT_FALSE(vm.queryControlAt(inA, 0));
    EXPECT_TRUE(vm.queryControlAt(nowhere, 0)) << "the root view takes it";
    // setState replaces the whole state, leaving just this flag. takesPointer is still false, so
    // the true result below shows that takesPointerAt did not decide it.
    rig.first->setState(AM_ViewControl::STATE_SELECTED);
    EXPECT_TRUE(vm.queryControlAt(inA, 0)) << "a flagged control is not asked";
    // With input disabled even the root view, which took the same point above, is refused.
    vm.setInputDisabled(true);
    EXPECT_FALSE(vm.queryControlAt(nowhere, 0));
}

TEST(ViewManInput, ARequestOnceWaitsForItsAnswerAndModalKeysReachTheTextField)
{
    InputRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    // The buffers belong to the caller and the answer is written straight into them, so they have
    // to outlive their request. The size passed along includes the terminator.
    char first[16] = "one";
    char second[16] = "two";
    vm.requestTextInputOnce(rig.first, sizeof first, first, nullptr);
    vm.requestTextInputOnce(rig.second, sizeof second, second, nullptr); // refused: one is open
    EXPECT_EQ(vm.getTextInputState(), 1);
    EXPECT_EQ(vm.getTextInputRequests(), 1);
    vm.setInputDisabled(true);
    // While a request is open, Return and Escape are claimed even with input disabled, whereas
    // other keys are not. Neither key ends the request here: the text typed afterwards still
    // arrives.
    EXPECT_TRUE(vm.keyDown(AM_ViewMan::KEY_RETURN, 0));
    EXPECT_TRUE(vm.keyDown(AM_ViewMan::KEY_ESCAPE, 0));
    EXPECT_FALSE(vm.keyDown('a', 0));
    vm.typeText("a much longer answer");
    // 15 characters fit into the 16 bytes beside the terminator, so the answer ends after "longer
    // a".
    EXPECT_STREQ(first, "a much longer a") << "cut to the buffer with its terminator";
    EXPECT_EQ(vm.getTextInputState(), 0);
    EXPECT_EQ(vm.getTextInputRequests(), 0);
    EXPECT_FALSE(vm.keyDown(AM_ViewMan::KEY_RETURN, 0)) << "no request open";
    vm.setInputDisabled(false);
    // The request refused earlier was dropped, not queued, so it has to be made again now that
    // none is open.
    vm.requestTextInputOnce(rig.second, sizeof second, second, nullptr);
    vm.cancelText();
    EXPECT_STREQ(second, "two") << "a cancelled request leaves the buffer";
}

TEST(ViewManInput, SettingTheFocusClosesAKeyboardMoveAndShowsTheEditorReadout)
{
    InputRig rig(true);
    AM_HeadlessViewMan& vm = *rig.viewMan;
    vm.setEditMode(true);
    const float inA[2] = {10, 10};
    vm.mouseDown(inA, 0);
    vm.mouseUp(inA);
    ASSERT_EQ(vm.getSelection(), rig.first);
    // The arrow key moves a and leaves the undo step open, so that further arrows could join it.
    ASSERT_TRUE(vm.keyDown(AM_ViewMan::KEY_DOWN, 0));
    ASSERT_TRUE(vm.getUndoHistory().editMovePending);
    vm.setFocusControl(rig.second);
    EXPECT_FALSE(vm.getUndoHistory().editMovePending) << "the move's step closes before the focus moves";
    EXPECT_EQ(vm.getFocusControl(), rig.second);
    EXPECT_EQ(vm.getViewSlot(1)->control, rig.second) << "the skin editor's readout follows the focus";
}

// The calls the skin editor's tools make of the view manager: a colour a
// tool creates joins the skin's colours (found by name, owned by the view
// manager), the tree view's target a tool sets is dropped when its control
// goes, and the edit root is there while skin editing.
TEST(ViewManInput, SkinToolsAddColoursAndSetTheTreeViewTargetThatGoesWithItsControl)
{
    InputRig rig(true);
    AM_HeadlessViewMan& vm = *rig.viewMan;
    // A skin editor rig has its edit root from the start; no call to setEditMode is needed first.
    ASSERT_NE(vm.getEditRootControl(), nullptr);

    // Ownership passes to the view manager with addColour, so the test must not delete the colour.
    auto* colour = new AM_Colour(&vm, "Tool Made", 0x336699FFu);
    vm.addColour(colour);
    EXPECT_EQ(vm.findColour("Tool Made"), colour);

    vm.setTreeViewTarget(rig.first);
    EXPECT_EQ(vm.getTreeViewTarget(), rig.first);
    rig.first->unlink();
    delete rig.first;
    // Cleared because the control is gone; the rig would otherwise keep a dangling pointer.
    rig.first = nullptr;
    EXPECT_EQ(vm.getTreeViewTarget(), nullptr) << "a destroyed control is no tree view target";
}

TEST(ViewManInput, SkinEditorPressesClimbGroupsPointTheTreeViewAndCloneWithSuper)
{
    InputRig rig(true);
    AM_HeadlessViewMan& vm = *rig.viewMan;
    const float groupRect[4] = {0, 100, 100, 100};
    const float memberRect[4] = {10, 110, 20, 20};
    const float treeRect[4] = {300, 250, 10, 10};
    InputRecorder* group = rig.add(groupRect, "group");
    // Built by hand rather than with rig.add, which would put it into the root view. Its rectangle
    // is in the same units as the group's, so (15, 115) hits the member and (80, 180) hits just
    // the group.
    auto* member = new InputRecorder(&vm, memberRect, "member", &rig.log);
    group->addChildControl(member, AM_ViewControl::ALL_LAYERS, false);
    rig.add(treeRect, "*i*TreeView");
    vm.setEditMode(true);

    const float onMember[2] = {15, 115};
    const float onGroup[2] = {80, 180};
    vm.mouseDown(onMember, 0);
    vm.mouseUp(onMember);
    EXPECT_EQ(vm.getTreeViewTarget(), group) << "the tree view shows the pressed control's parent";
    vm.mouseDown(onGroup, 0);
    vm.mouseUp(onGroup);
    ASSERT_EQ(vm.getSelection(), group);
    EXPECT_EQ(vm.getTreeViewTarget(), vm.getRootView());
    // Selecting a group also flags the controls inside it as lying within a selection, without
    // selecting them themselves.
    ASSERT_TRUE(member->getState() & AM_ViewControl::STATE_IN_SELECTED);
    EXPECT_TRUE(vm.mouseDown(onMember, AM_InputModifier::SHIFT)); // the member joins the selection
    vm.mouseUp(onMember);
    ASSERT_TRUE(member->isSelected());
    rig.log.clear();
    // Both the group and the member are selected now. The press climbs to the group, which gets
    // the events at the unchanged position (15, 115), and the member logs nothing.
    vm.mouseDown(onMember, 0);
    EXPECT_EQ(vm.getFocusControl(), group) << "a press on a selected group member takes the group";
    vm.mouseUp(onMember);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"group:press@15,115", "group:release@15,115"}));

    // Super clones the selection and hands the press to the clone.
    const float paneRect[4] = {200, 100, 40, 40};
    // Made by the view manager from its type name, so that the clone can be recognised by the same
    // type name below.
    AM_ViewControl* pane = vm.createControl("Pane", paneRect);
    ASSERT_NE(pane, nullptr);
    vm.getRootView()->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
    pane->setEditMode(true);
    const float onPane[2] = {210, 110};
    vm.mouseDown(onPane, 0);
    vm.mouseUp(onPane);
    ASSERT_EQ(vm.getSelection(), pane);
    // Counted after the pane was added, so the one extra child can only be the clone.
    const int32_t before = vm.getRootView()->getNumChildren();
    vm.mouseDown(onPane, AM_InputModifier::SUPER | AM_InputModifier::CONTROL);
    vm.mouseUp(onPane);
    EXPECT_EQ(vm.getRootView()->getNumChildren(), before + 1);
    ASSERT_NE(vm.getFocusControl(), nullptr);
    EXPECT_NE(vm.getFocusControl(), pane) << "the clone has the focus";
    EXPECT_STREQ(vm.getFocusControl()->getTypeName(), "Pane");
    EXPECT_FALSE(vm.getCloneKeepsParameters()) << "the switch holds only while cloning";
}

TEST(ViewManInput, SkinEditorKeysTogglePanesAndReportMissingOnes)
{
    struct Case {
        int32_t key;
        const char* pane;
        const char* missingLine; // printed without the pane; null: silent
    };
    // Keys are case-sensitive: 'C' and 'c' open different panes. The first three print a line when
    // their pane is missing, the other four say nothing.
    const Case cases[] = {
        {'C', "*i*Colours", "no ColoursPane detected!\n"},
        {'c', "*i*GradientLab", "no colourlab detected!\n"},
        {'p', "*i*GraphicsLab", "no GraphicsLab detected!\n"},
        {'s', "editShapeLabPane", nullptr},
        {'t', "*i*TreeViewPane", nullptr},
        {'i', "*i*Inspector", nullptr},
        {'x', "*i*XFormTools", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        {
            // This rig lives in its own block, so it is torn down before the second one opens. The
            // capture starts after the editor is built and so holds just what the key printed.
            InputRig rig(true);
            AM_LogCapture logged;
            EXPECT_FALSE(rig.viewMan->keyDown(c.key, 0)) << "a missing pane leaves the key unhandled";
            // Null has to become an empty text first, as a std::string must not be compared with a
            // null pointer.
            EXPECT_EQ(logged.take(), c.missingLine ? c.missingLine : "");
        }
        InputRig rig(true);
        AM_HeadlessViewMan& vm = *rig.viewMan;
        const float paneRect[4] = {200, 200, 50, 50};
        InputRecorder* pane = rig.add(paneRect, c.pane);
        // Hidden first, so that the first key press has to show the pane and the second has to
        // hide it again.
        pane->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
        // Put it first, so that showing it must move it behind its siblings.
        pane->insertIntoTree(vm.getRootView(), nullptr);
        ASSERT_EQ(vm.getRootView()->getFirstChild(), pane);
        EXPECT_TRUE(vm.keyDown(c.key, 0));
        EXPECT_TRUE(pane->isShown(false));
        EXPECT_EQ(pane->getOverlayLevel(), AM_ViewMan::EDITOR_PANE_LAYER);
        EXPECT_EQ(pane->getNextSibling(), nullptr) << "drawn last, on top";
        EXPECT_TRUE(vm.keyDown(c.key, 0));
        EXPECT_FALSE(pane->isShown(false));
    }
}

namespace {

struct ParameterRig : InputRig {
    // Asks InputRig for the parameters, which must exist in the engine before the knob's port can
    // be connected by name.
    ParameterRig() : InputRig(false, true)
    {
        const float rect[4] = {200, 100, 50, 50};
        knob = new DragKnob(viewMan, rect); // owned by the tree
        viewMan->getRootView()->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);
        knob->setEditMode(false);
        knob->connectPortByName("value", "VCF1", "Cut", nullptr);
        // An EXPECT, because the fatal ASSERT macros return from the function and cannot be used
        // in a constructor.
        EXPECT_NE(knob->getPortParameter(0), nullptr);
    }
    // The undo steps' names, oldest first. The names are copied, so the result stays valid when
    // the history changes.
    std::vector<std::string> stepNames()
    {
        std::vector<std::string> names;
        AM_UndoHistory& history = viewMan->getUndoHistory();
        for (int32_t i = 0; i < history.getStepCount(); ++i) {
            names.emplace_back(history.getStep(i)->getName());
        }
        return names;
    }
    DragKnob* knob = nullptr;
};

} // namespace

TEST(ViewManInput, APressOnABoundControlRecordsOneChangeParameterStep)
{
    ParameterRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    const float press[2] = {210, 110};
    const float drag[2] = {230, 120};
    ASSERT_TRUE(vm.mouseDown(press, 0));
    // Three moves change the value several times within one press. Had each made its own undo
    // step, the name list would hold more than one entry and a single undo would not bring back
    // the default 0.5.
    vm.mouseMoved(drag);
    vm.mouseMoved(press);
    vm.mouseMoved(drag);
    vm.mouseUp(drag);
    EXPECT_EQ(rig.stepNames(), (std::vector<std::string>{"Change Parameter"})) << "one step for the whole drag";
    EXPECT_EQ(vm.getRecentParameter(1), rig.knob->getPortParameter(0)->index);
    vm.getUndoHistory().undo();
    EXPECT_FLOAT_EQ(rig.editor.engine.getParameterValue(rig.knob->getPortParameter(0)->index, false), 0.5f);
}

TEST(ViewManInput, AWheelGestureClosesOneWheelParameterStepAfterTwentyIdles)
{
    ParameterRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    vm.setRescaleCountdown(0);
    const float over[2] = {210, 110};
    // Two idles pass between the three steps. Without the renewal they would count towards the
    // limit, and the nineteen idles below would end the gesture before the check that it is still
    // open.
    for (int32_t step = 0; step < 3; ++step) {
        if (step > 0) {
            vm.idle(); // each further step renews the twenty ticks
        }
        vm.mouseWheel(over, 0, 1.0f);
    }
    for (int32_t tick = 1; tick < AM_ViewMan::GESTURE_END_TICKS; ++tick) {
        vm.idle();
    }
    EXPECT_EQ(vm.getGestureEndControl(), rig.knob);
    EXPECT_TRUE(rig.stepNames().empty()) << "the step is still open";
    // The twentieth idle since the last step ends the gesture and closes the undo step; all three
    // wheel steps share that one entry.
    vm.idle();
    EXPECT_EQ(vm.getGestureEndControl(), nullptr);
    EXPECT_EQ(rig.stepNames(), (std::vector<std::string>{"Wheel Parameter"}));
    EXPECT_TRUE(rig.knob->getOpenGestures().empty()) << "the host gesture ended with the step";
}

// Keys act on the control under the pointer, not on the one pressed last:
// an arrow steps the hovered knob's value as one undo step, Ctrl+Z undoes
// it and Ctrl+Shift+Z (the window's 'u' with Shift) redoes it.
TEST(ViewManInput, KeysActOnTheHoveredControlAndCtrlShiftZRedoes)
{
    ParameterRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    const float rect[4] = {300, 100, 50, 50};
    auto* other = new DragKnob(&vm, rect);
    vm.getRootView()->addChildControl(other, AM_ViewControl::ALL_LAYERS, false);
    other->setEditMode(false);
    other->connectPortByName("value", "VCF1", "Res", nullptr);
    ASSERT_NE(other->getPortParameter(0), nullptr);
    const int32_t cut = rig.knob->getPortParameter(0)->index;
    const int32_t res = other->getPortParameter(0)->index;
    // Reads the engine at each call, so the same lambda shows the value before and after an undo.
    auto value = [&](int32_t index) { return rig.editor.engine.getParameterValue(index, false); };

    const float onKnob[2] = {210, 110};
    // Pressing gives the focus to the first knob; moving the pointer to the other one then
    // separates the focus from the hover, which is the case under test.
    ASSERT_TRUE(vm.mouseDown(onKnob, 0));
    vm.mouseUp(onKnob);
    ASSERT_EQ(vm.getFocusControl(), rig.knob);
    const float onOther[2] = {310, 110};
    vm.mouseMoved(onOther);
    EXPECT_TRUE(vm.keyDown(AM_ViewMan::KEY_UP, 0));
    EXPECT_TRUE(vm.keyDown(AM_ViewMan::KEY_UP, 0));
    EXPECT_TRUE(vm.keyDown(AM_ViewMan::KEY_LEFT, 0));
    // Res starts at 4: up gives 5, up again 6, and left takes it back to 5.
    EXPECT_FLOAT_EQ(value(res), 5.0f);
    EXPECT_FLOAT_EQ(value(cut), 0.5f) << "the pressed control is not the keys'";
    EXPECT_EQ(rig.stepNames().size(), 3u) << "one step per key";
    EXPECT_EQ(vm.getFocusControl(), rig.knob) << "no walk away from the pointer";

    // Undo takes back the last key alone, the left arrow, so the value returns to 6. The redo
    // below brings back 5.
    EXPECT_TRUE(vm.keyDown('u', AM_InputModifier::CONTROL));
    EXPECT_FLOAT_EQ(value(res), 6.0f);
    EXPECT_TRUE(vm.keyDown('u', AM_InputModifier::CONTROL | AM_InputModifier::SHIFT));
    EXPECT_FLOAT_EQ(value(res), 5.0f) << "Ctrl+Shift+Z redoes";
    // The key is still handled with nothing to redo, so it returns true and changes nothing.
    EXPECT_TRUE(vm.keyDown('u', AM_InputModifier::CONTROL | AM_InputModifier::SHIFT));
    EXPECT_FLOAT_EQ(value(res), 5.0f) << "nothing left to redo";
}

namespace {

// A scrolling container's wheel: it edits no parameter and claims the wheel
// focus, as the rack does.
class WheelFocusRecorder : public InputRecorder {
public:
    using InputRecorder::InputRecorder;
    void mouseWheel(float step, int32_t modifiers) override
    {
        // The base version is named explicitly, since a plain call would end in this override
        // again. It logs the step before the wheel focus is claimed.
        InputRecorder::mouseWheel(step, modifiers);
        viewMan->setWheelFocus(this);
    }
    bool editsParameters() const override { return false; }
};

} // namespace

TEST(ViewManInput, TheWheelFocusKeepsStepsOverChildrenUntilThePointerLeaves)
{
    InputRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    const float rackRect[4] = {200, 100, 100, 100};
    auto* rack = new WheelFocusRecorder(&vm, rackRect, "rack", &rig.log);
    vm.getRootView()->addChildControl(rack, AM_ViewControl::ALL_LAYERS, false);
    rack->setEditMode(false);
    const float childRect[4] = {210, 110, 40, 40};
    // The child lies over the rack's area but is its sibling in the tree. Without the wheel focus,
    // a step at (220, 120) would go to the child.
    InputRecorder* child = rig.add(childRect, "child");
    ASSERT_EQ(child->getParent(), rack->getParent());

    const float onRack[2] = {280, 180};
    const float onChild[2] = {220, 120};
    const float outside[2] = {110, 10};
    vm.mouseWheel(onRack, 0, -1.0f);
    EXPECT_EQ(vm.getGestureEndControl(), rack);
    // Twice the usual limit passes, yet the gesture stays open: while a control holds the wheel
    // focus, idle time does not end it.
    for (int tick = 0; tick < 2 * AM_ViewMan::GESTURE_END_TICKS; ++tick) {
        vm.tickGestureEnd();
    }
    EXPECT_EQ(vm.getGestureEndControl(), rack) << "no idle end";
    vm.mouseWheel(onChild, 0, -1.0f);
    vm.mouseWheel(outside, 0, 1.0f);
    // The step over the child appears as the rack's second wheel entry, with no new beginWheel.
    // The step at (110, 10) lies outside the rack, so the rack's gesture ends before b's begins.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"rack:beginWheel", "rack:wheel-1", "rack:wheel-1", "rack:endWheel",
                                                 "b:beginWheel", "b:wheel1"}));
}

TEST(ViewManInput, TheInvalidationClipCutsRedrawRequestsUntilCleared)
{
    InputRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    // Clears the redraw requests left from opening the editor, so that the pending check below
    // sees those made under the clip.
    vm.redrawDirtyRects(nullptr);
    const float clip[4] = {100, 50, 100, 100};
    const float wide[4] = {0, 0, 400, 300};
    const float away[4] = {300, 200, 50, 50};
    vm.setInvalidationClip(clip);
    vm.invalidateRect(away);
    EXPECT_FALSE(vm.isRedrawPending()) << "wholly outside the clip";
    vm.invalidateRect(wide);
    ASSERT_TRUE(vm.isRedrawPending());
    // The request for the whole view is cut down to its overlap with the clip, which is the clip
    // itself. The vectors are there to compare the four values rather than two pointers.
    EXPECT_EQ(std::vector<float>(vm.getDirtyRect(0), vm.getDirtyRect(0) + 4), std::vector<float>(clip, clip + 4));
    vm.setInvalidationClip(nullptr);
    vm.invalidateRect(away);
    bool found = false;
    // Searches the slots instead of expecting a fixed one, as the rectangle from the clipped
    // request is still pending.
    for (int32_t i = 0; i < 8; ++i) {
        found = found || std::vector<float>(vm.getDirtyRect(i), vm.getDirtyRect(i) + 4) ==
                             std::vector<float>(away, away + 4);
    }
    EXPECT_TRUE(found) << "no clip after it is cleared";
}
