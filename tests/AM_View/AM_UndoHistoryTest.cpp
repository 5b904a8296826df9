// The editor's undo history and the control undo records: commit rules,
// the ten-step limit, the redo branch, whole steps, and what each record
// brings back.

#include "AM_View/AM_UndoHistory.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_TestControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// A record that logs its calls and reports the change it is given.
class LogRecord : public AM_UndoObject {
public:
    // The vector is held by reference and written only by undo() and redo(). That lets a test
    // declare it after the rig: records still in the history at teardown no longer touch it.
    LogRecord(const char* text, std::vector<std::string>& calls, bool changes = true)
        : AM_UndoObject(nullptr)
        , log(calls)
        , changed(changes)
    {
        setName(text);
    }
    // The answer stands in for a real before and after comparison. False makes the record look
    // like an edit that changed nothing, which is what decides at closeUndoStep() whether a step
    // is kept.
    bool capture() override { return changed; }
    void undo() override { log.push_back(std::string("undo ") + getName()); }
    void redo() override { log.push_back(std::string("redo ") + getName()); }

private:
    std::vector<std::string>& log;
    bool changed;
};

// A missing step gives an empty string, so a wrong index shows up as a failed comparison instead
// of a null dereference.
std::string stepName(const AM_UndoHistory& history, int32_t index)
{
    const AM_UndoObject* step = history.getStep(index);
    return step ? step->getName() : "";
}

AM_ViewControl* addRoot(AM_EditorRig& rig)
{
    const float whole[4] = {0.0f, 0.0f, 400.0f, 300.0f};
    AM_ViewControl* root = AM_TestPane::create(&rig.viewMan, whole);
    rig.viewMan.addTopControl(root, nullptr);
    root->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    return root;
}

// The rectangle is x, y, width and height in the coordinates of the whole view, not relative to
// the parent: a child at 15, 25 lies 5 inside a knob at 10, 20. New knobs go behind the existing
// siblings in the child list, an order the sibling checks below depend on.
AM_ViewControl* addKnob(AM_ViewControl* parent, AM_EditorRig& rig, float x, float y, float w = 100.0f,
                        float h = 40.0f)
{
    const float rect[4] = {x, y, w, h};
    AM_ViewControl* knob = AM_TestKnob::create(&rig.viewMan, rect);
    parent->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);
    return knob;
}

TEST(UndoHistory, CommitKeepsTheTenNewestChangingSteps)
{
    AM_EditorRig rig;
    AM_UndoHistory& history = rig.viewMan.undoHistory;
    std::vector<std::string> log;
    // The history takes over the record, so the tests never delete one. This one is the only
    // record of its step and reports no change, so closing the step leaves the count at 0.
    history.addUndoRecord(new LogRecord("no change", log, false));
    history.closeUndoStep();
    EXPECT_EQ(history.getStepCount(), 0) << "a step without a change is dropped";

    // Eleven steps named 0 to 10 go into a history of ten. The eleventh commit pushes out "0",
    // which puts "1" at index 0 and "10" at index 9.
    for (int i = 0; i < 11; ++i) {
        history.addUndoRecord(new LogRecord(std::to_string(i).c_str(), log));
        history.closeUndoStep();
    }
    ASSERT_EQ(history.getStepCount(), 10);
    EXPECT_EQ(stepName(history, 0), "1") << "the first step is gone";
    EXPECT_EQ(stepName(history, 9), "10");
}

TEST(UndoHistory, ANewChangeAfterUndoDiscardsTheRedoBranch)
{
    AM_EditorRig rig;
    AM_UndoHistory& history = rig.viewMan.undoHistory;
    std::vector<std::string> log;
    for (const char* name : {"a", "b", "c"}) {
        history.addUndoRecord(new LogRecord(name, log));
        history.closeUndoStep();
    }
    // Undo walks from the newest step back. After two calls only "a" is still applied, while "b"
    // and "c" wait as the redo branch.
    history.undo();
    history.undo();
    EXPECT_EQ(log, (std::vector<std::string>{"undo c", "undo b"}));
    history.addUndoRecord(new LogRecord("d", log));
    history.closeUndoStep();
    // "a" was still applied and stays; "b" and "c" made way for "d", so the history is a, d rather
    // than a, b, c, d.
    ASSERT_EQ(history.getStepCount(), 2);
    EXPECT_EQ(stepName(history, 1), "d");
    EXPECT_FALSE(history.canRedo());
    // Cleared first, so that an empty log after redo() proves no record ran.
    log.clear();
    history.redo();
    EXPECT_TRUE(log.empty()) << "nothing to redo";

    // Everything undone, then a change: the change is the whole history.
    history.undo();
    // The two undos take back "d" and then "a". With no applied step left, committing "e" discards
    // both and leaves a count of 1.
    history.undo();
    history.addUndoRecord(new LogRecord("e", log));
    history.closeUndoStep();
    ASSERT_EQ(history.getStepCount(), 1);
    EXPECT_EQ(stepName(history, 0), "e");
}

TEST(UndoHistory, AStepOfSeveralRecordsRunsWholeWithConstructionHistoryOff)
{
    AM_EditorRig rig;
    AM_UndoHistory& history = rig.viewMan.undoHistory;
    std::vector<std::string> log;
    std::vector<bool> switchDuring;
    // Both overrides note the state of the construction history switch instead of writing to the
    // log. That is why the expected log below holds only the entries of "first" and "second".
    struct Probe : LogRecord {
        Probe(std::vector<std::string>& calls, AM_FakeViewMan& viewMan, std::vector<bool>& seen)
            : LogRecord("probe", calls)
            , owner(viewMan)
            , during(seen)
        {
        }
        void undo() override { during.push_back(owner.getConstructionHistory()); }
        void redo() override { during.push_back(owner.getConstructionHistory()); }
        AM_FakeViewMan& owner;
        std::vector<bool>& during;
    };
    // Switched on beforehand, so a false seen by the probe can only come from the history turning
    // it off while a step runs, and the last check can tell that the old value was put back.
    rig.viewMan.constructionHistory = true;
    history.addUndoRecord(new LogRecord("first", log));
    // This record reports no change, yet it belongs to a step that is kept through the others. It
    // therefore runs on undo and redo like the rest.
    history.addUndoRecord(new LogRecord("second", log, false));
    history.addUndoRecord(new Probe(log, rig.viewMan, switchDuring));
    history.closeUndoStep();
    ASSERT_EQ(history.getStepCount(), 1) << "one changing record keeps the whole step";

    // Within a step the records run in the order they were added, on undo as well as on redo:
    // "undo first" comes before "undo second". Records that depend on each other cannot count on a
    // reversed order.
    history.undo();
    history.redo();
    EXPECT_EQ(log, (std::vector<std::string>{"undo first", "undo second", "redo first", "redo second"}));
    EXPECT_EQ(switchDuring, (std::vector<bool>{false, false}));
    EXPECT_TRUE(rig.viewMan.constructionHistory) << "restored afterwards";
}

TEST(UndoHistory, UndoAndRedoWithNothingToDoStillUpdateTheButtons)
{
    AM_EditorRig rig;
    AM_ViewControl* root = addRoot(rig);
    AM_ViewControl* undoButton = addKnob(root, rig, 0, 0);
    // The test passes neither button to the history. The names of the two controls and of the two
    // highlight graphics are the only link, so renaming one here breaks the lookup.
    undoButton->setName("UndoButton");
    AM_ViewControl* redoButton = addKnob(root, rig, 0, 50);
    redoButton->setName("RedoButton");
    auto* lit = new AM_TestShape(&rig.viewMan, 0, "UndoHighlight");
    auto* redoLit = new AM_TestShape(&rig.viewMan, 0, "RedoHighlight");
    rig.viewMan.addGraphic(lit);
    rig.viewMan.addGraphic(redoLit);
    // Both slots start filled, so the null slots after the first undo() show that the update
    // really cleared them.
    undoButton->setGraphicSlot(lit, 0);
    redoButton->setGraphicSlot(redoLit, 0);

    const int32_t before = rig.viewMan.invalidations;
    // The history is empty and no record runs, but both highlights must go and both buttons must
    // be redrawn.
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(undoButton->getGraphic(0), nullptr);
    EXPECT_EQ(redoButton->getGraphic(0), nullptr);
    EXPECT_GT(rig.viewMan.invalidations, before) << "both buttons redrawn";

    std::vector<std::string> log;
    rig.viewMan.addUndoRecord(new LogRecord("a", log));
    rig.viewMan.closeUndoStep();
    // Closing the step already updates the buttons: one step can now be undone, so the undo
    // highlight returns without a call to undo() or redo().
    EXPECT_EQ(undoButton->getGraphic(0), static_cast<AM_Graphic*>(lit));
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(undoButton->getGraphic(0), nullptr);
    EXPECT_EQ(redoButton->getGraphic(0), static_cast<AM_Graphic*>(redoLit));
    rig.viewMan.undoHistory.redo();
    // The second redo() finds nothing to do. The buttons must stay as the first one left them,
    // with undo lit and redo dark.
    rig.viewMan.undoHistory.redo();
    EXPECT_EQ(undoButton->getGraphic(0), static_cast<AM_Graphic*>(lit));
    EXPECT_EQ(redoButton->getGraphic(0), nullptr);
}

TEST(ControlUndo, BoundsComeBackExactly)
{
    AM_EditorRig rig;
    AM_ViewControl* root = addRoot(rig);
    AM_ViewControl* knob = addKnob(root, rig, 10, 20, 50, 30);
    AM_ViewControl* child = addKnob(knob, rig, 15, 25, 10, 10);

    // The record is made before the change and the step is closed after it. With the order
    // reversed, the record would start from the moved bounds and undo would have no old position
    // to return to.
    knob->recordUndo("move", 1, false, false);
    knob->moveBy(7.5f, -3.0f, false, false);
    rig.viewMan.closeUndoStep();
    knob->recordUndo("resize", 0, false, false);
    // Positive amounts push an edge outwards. From 17.5, 17, 50, 30 the left edge goes to 13.5,
    // the top to 15 and the height to 30 + 2 + 8 = 40. The width would be 50 + 4 - 100 = -46, but
    // it is held at 6.
    knob->resizeEdges(4.0f, 2.0f, -100.0f, 8.0f, false);
    rig.viewMan.closeUndoStep();
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 2);

    // Only the resize is taken back, so the bounds are those after the move: 10 + 7.5 = 17.5 and
    // 20 - 3 = 17.
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(std::vector<float>(knob->getBounds(), knob->getBounds() + 4),
              (std::vector<float>{17.5f, 17.0f, 50.0f, 30.0f}));
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(std::vector<float>(knob->getBounds(), knob->getBounds() + 4),
              (std::vector<float>{10.0f, 20.0f, 50.0f, 30.0f}));
    EXPECT_EQ(child->getBounds()[0], 15.0f) << "a move brings the children back too";
    // Redoing both steps must end at the same bounds as the original edits, including the width
    // held at 6.
    rig.viewMan.undoHistory.redo();
    rig.viewMan.undoHistory.redo();
    EXPECT_EQ(std::vector<float>(knob->getBounds(), knob->getBounds() + 4),
              (std::vector<float>{13.5f, 15.0f, 6.0f, 40.0f}));
}

TEST(ControlUndo, ADeletedOnlyChildComesBackWithItsParentLink)
{
    AM_EditorRig rig;
    AM_ViewControl* root = addRoot(rig);
    AM_ViewControl* pane = addKnob(root, rig, 0, 0);
    AM_ViewControl* only = addKnob(pane, rig, 5, 5, 10, 10);
    AM_ViewControl* first = addKnob(root, rig, 200, 0);
    (void)first;

    // The call only records the deletion. Until the step is closed the control is still linked
    // into the tree, so code between the two calls still meets it there.
    only->deleteControl();
    EXPECT_EQ(pane->getFirstChild(), only) << "the deletion takes effect at the commit";
    rig.viewMan.closeUndoStep();
    EXPECT_EQ(pane->getFirstChild(), nullptr);
    EXPECT_EQ(only->getParent(), nullptr);
    // The control has left the tree but the object still exists, since the record keeps it for a
    // later undo. The state bit is what tells a deleted control from a live one.
    EXPECT_TRUE(only->getState() & AM_ViewControl::STATE_DISPOSED);

    rig.viewMan.undoHistory.undo();
    // With no sibling to hang the control on, undo has to restore the pane's first child link
    // itself, as well as the control's parent.
    EXPECT_EQ(pane->getFirstChild(), only);
    EXPECT_EQ(only->getParent(), pane);
    EXPECT_FALSE(only->getState() & AM_ViewControl::STATE_DISPOSED);

    // A middle child goes back between its siblings.
    AM_ViewControl* second = addKnob(root, rig, 300, 0);
    AM_ViewControl* third = addKnob(root, rig, 300, 100);
    second->deleteControl();
    rig.viewMan.closeUndoStep();
    // The root's children were pane, first, second, third. Taking out second joins first and
    // third, and the undo must mend the links on both sides again.
    EXPECT_EQ(third->getPrevSibling(), first);
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(first->getNextSibling(), second);
    EXPECT_EQ(second->getNextSibling(), third);
    EXPECT_EQ(third->getPrevSibling(), second);
}

// Under ASan: a control owned by its record is freed exactly once, and one
// that was put back is never freed by the record.
TEST(ControlUndo, ADeleteStepFallingOffDestroysOnlyAControlStillDeleted)
{
    AM_EditorRig rig;
    AM_ViewControl* root = addRoot(rig);
    AM_ViewControl* gone = addKnob(root, rig, 0, 0);
    AM_ViewControl* kept = addKnob(root, rig, 0, 100);
    std::vector<std::string> log;

    gone->deleteControl();
    rig.viewMan.closeUndoStep();
    kept->deleteControl();
    rig.viewMan.closeUndoStep();
    rig.viewMan.undoHistory.undo(); // kept is back in the tree
    // The first "later" step discards the redo branch, and with it the record of kept, which is in
    // the tree again and must survive. The tenth makes eleven steps together with the deletion of
    // gone, so that oldest step falls off and its control is destroyed.
    for (int i = 0; i < 10; ++i) {
        rig.viewMan.addUndoRecord(new LogRecord("later", log));
        rig.viewMan.closeUndoStep();
    }
    EXPECT_EQ(root->getNumChildren(), 1);
    EXPECT_EQ(root->getFirstChild(), kept);
    EXPECT_FALSE(kept->getState() & AM_ViewControl::STATE_DISPOSED);
}

TEST(ControlUndo, ParameterValuesAndTextBlocks)
{
    AM_EditorRig rig;
    const int32_t level = rig.engine.addParameter("Osc", "Lvl", "Level", AM_ParamTypeReal, 0, 1, 0.25f);
    const int32_t label = rig.engine.addParameter("Osc", "Name", "Name", AM_ParamTypeText, 0, 16);
    rig.connect();
    const ParamDef* levelRecord = rig.bridge.getParameterRecord(level, false);
    const ParamDef* labelRecord = rig.bridge.getParameterRecord(label, false);

    // Nothing is sent between adding the record and closing the step, so the value before and
    // after is 0.25 and the step is dropped.
    rig.viewMan.addUndoRecord(new AM_ViewControl_ParameterUndo(&rig.viewMan, "Change Parameter", levelRecord, nullptr));
    rig.viewMan.closeUndoStep();
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 0) << "an unchanged value leaves no step";

    // Sent before the record exists, so "kick" is the text both before and after. The two copies
    // are compared by content.
    rig.bridge.sendParameterData(labelRecord, "kick");
    rig.viewMan.addUndoRecord(new AM_ViewControl_ParameterUndo(&rig.viewMan, "Change Parameter", labelRecord, nullptr));
    rig.viewMan.closeUndoStep();
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 0) << "an unchanged block is no change";

    auto* valueRecord = new AM_ViewControl_ParameterUndo(&rig.viewMan, "Change Parameter", levelRecord, nullptr);
    auto* textRecord = new AM_ViewControl_ParameterUndo(&rig.viewMan, "Change Parameter", labelRecord, nullptr);
    // Both records share one step, so a single undo() has to bring back the number and the text
    // together.
    rig.viewMan.addUndoRecord(valueRecord);
    rig.viewMan.addUndoRecord(textRecord);
    const float loud = 0.75f;
    rig.bridge.updateParameter(level, &loud);
    rig.bridge.sendParameterData(labelRecord, "snare");
    rig.viewMan.closeUndoStep();
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    // The history owns the record by now. Reading it through this pointer is valid only while its
    // step stays in the history.
    EXPECT_EQ(textRecord->getBlockCount(), 2) << "before and after copies, both freed with the record";

    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(level)], 0.25f);
    EXPECT_EQ(rig.engine.texts[static_cast<size_t>(label)], "kick");
    rig.viewMan.undoHistory.redo();
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(level)], 0.75f);
    EXPECT_EQ(rig.engine.texts[static_cast<size_t>(label)], "snare");
}

// Regression: a block was copied as a text, so an edit of a block whose
// first value is 0.0 was recorded as no change, and its undo sent back zeros.
TEST(ControlUndo, ADataBlockIsKeptWholeZerosIncluded)
{
    AM_EditorRig rig;
    // 8196 bytes make 2049 floats, with indices 0 to 2048. The last index is even, so the block
    // ends in 0.0 as well as starting with it.
    constexpr size_t kBytes = 8196;
    const int32_t table = rig.engine.addParameter("Map", "Tbl", "Table", AM_ParamTypeRawData, 0, float(kBytes));
    rig.connect();
    const ParamDef* record = rig.bridge.getParameterRecord(table, false);
    // A step of 1 gives 0, 1, 0, 3 and so on, and a step of -0.5 gives 0, -0.5, 0, -1.5. The two
    // blocks differ only behind the first four zero bytes, where a copy that stops at a zero byte
    // would never look.
    const auto block = [&](float step) {
        std::vector<float> values(kBytes / sizeof(float));
        for (size_t i = 1; i < values.size(); i += 2)
            values[i] = step * static_cast<float>(i); // every even value 0.0, the first among them
        return values;
    };
    const std::vector<float> before = block(1.0f);
    const std::vector<float> after = block(-0.5f);
    // The fake engine keeps the block in a string. Size and memory are compared, because a
    // comparison as C text would end at the first zero byte.
    const auto engineHolds = [&](const std::vector<float>& values) {
        const std::string& held = rig.engine.texts[static_cast<size_t>(table)];
        return held.size() == kBytes && std::memcmp(held.data(), values.data(), kBytes) == 0;
    };
    rig.bridge.updateParameter(table, before.data());
    ASSERT_TRUE(engineHolds(before));

    auto* edit = new AM_ViewControl_ParameterUndo(&rig.viewMan, "Change Parameter", record, nullptr);
    rig.viewMan.addUndoRecord(edit);
    rig.bridge.updateParameter(table, after.data());
    rig.viewMan.closeUndoStep();
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1) << "an edit behind a leading 0.0 is a change";
    EXPECT_EQ(edit->getBlockCount(), 2);

    rig.viewMan.undoHistory.undo();
    EXPECT_TRUE(engineHolds(before)) << "undo sends back every byte";
    const void* read = rig.bridge.getParameterValuePointer(table);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::memcmp(read, before.data(), kBytes), 0) << "the bridge reads the block whole";
    rig.viewMan.undoHistory.redo();
    EXPECT_TRUE(engineHolds(after));

    // The same block again is no change.
    rig.viewMan.addUndoRecord(new AM_ViewControl_ParameterUndo(&rig.viewMan, "Change Parameter", record, nullptr));
    // After the redo the engine already holds these bytes. Sending them again gives equal copies,
    // so the count stays at 1.
    rig.bridge.updateParameter(table, after.data());
    rig.viewMan.closeUndoStep();
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
}

TEST(ControlUndo, PresetStateRestoresThroughSetStateInfo)
{
    AM_EditorRig rig;
    rig.connect();
    // The rig's engine state is still empty here, and a record without a captured state has
    // nothing to send back.
    rig.viewMan.addUndoRecord(new AM_ViewControl_StateUndo(&rig.viewMan, "preset", nullptr));
    rig.viewMan.closeUndoStep();
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 0) << "an empty captured state is dropped";

    rig.bridge.engineState = {'o', 'l', 'd'};
    rig.viewMan.addUndoRecord(new AM_ViewControl_StateUndo(&rig.viewMan, "preset", nullptr));
    // The state changes between adding the record and closing the step. "old" is thus what undo
    // sends and "new" what redo sends.
    rig.bridge.engineState = {'n', 'e', 'w'};
    rig.viewMan.closeUndoStep();
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);

    const int32_t refreshes = rig.viewMan.refreshRequests;
    rig.viewMan.undoHistory.undo();
    rig.viewMan.undoHistory.redo();
    const auto states = rig.bridge.callsOf("state");
    // Exactly two calls: committing the step sends no state, and undo and redo send one each. Each
    // also asks for one refresh, hence the + 2 below.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].text, "old|Presets");
    EXPECT_EQ(states[1].text, "new|Presets");
    EXPECT_EQ(rig.viewMan.refreshRequests, refreshes + 2);
}

} // namespace
