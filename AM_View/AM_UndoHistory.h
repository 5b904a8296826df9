#pragma once
// AM_UndoHistory: the editor's undo history, owned by its view manager
// (one per editor, never two). Controls hand it undo records through the
// view manager's addUndoRecord; the view manager closes the open step at the
// end of each press, wheel gesture and key (closeUndoStep).
//
// Design notes:
// - Steps: each step is an AM_UndoObject tree (the first record with the
//   later ones as its children); the history is a sibling chain of steps,
//   oldest first. Done steps always precede undone ones.
// - Commit keeps a step only when one of its records reports a change; a
//   kept step discards the redo branch; at most KEPT_STEPS steps remain.
// - Undo and redo run a whole step, its first record first, with the
//   "Construction History" switch off while a step of several records runs.
// - Ownership: the history owns the open step and every kept step; a record
//   is deleted when its step is dropped, falls off the end, loses the redo
//   branch or the history is cleared, or when an object it links to goes
//   (forgetObject). A step leaves the chain before it is deleted, because
//   deleting it may delete a control that announces itself and so calls
//   forgetObject again.
// - Threads: the editor (host main) thread only.

#include <cstdint>

class AM_Object;
class AM_UndoObject;
class AM_ViewManBase;

class AM_UndoHistory {
public:
    /// Most steps the history keeps.
    static constexpr int32_t KEPT_STEPS = 10;

    /// [main] An empty history of the editor of viewMan, which it asks for
    /// the switches, the redraw pass and the undo buttons.
    explicit AM_UndoHistory(AM_ViewManBase& viewMan);
    /// [main] Deletes the open step and every kept step (no button update).
    ~AM_UndoHistory();

    AM_UndoHistory(const AM_UndoHistory&) = delete;
    AM_UndoHistory& operator=(const AM_UndoHistory&) = delete;

    /// [main] Takes ownership of record: it becomes the open step, or the
    /// last child of the open step; then prepare runs on it and its children.
    void addUndoRecord(AM_UndoObject* record);
    /// [main] Ends the open step (both pending flags cleared): dropped when
    /// no record changed anything, else appended after the done steps (the
    /// undone ones are deleted) and the oldest cut beyond KEPT_STEPS; then
    /// updateUndoButtons.
    void closeUndoStep();
    /// [main] Undoes the newest done step (a keyboard nudge still collecting
    /// is closed first); then the redraw pass when one is pending, and the
    /// buttons, also when there was nothing to undo.
    void undo();
    /// [main] Redoes the oldest undone step; the rest as undo.
    void redo();
    /// [main] Deletes the open step and the history, then updateUndoButtons.
    void clearUndoHistory();
    /// [main] "UndoButton" shows "UndoHighlight" while a step can be undone
    /// and no graphic otherwise, "RedoButton" likewise with "RedoHighlight";
    /// each button's caption (its first child) takes the colour "textLight"
    /// or, with nothing to do, "textInactive"; both redraw. Nothing before
    /// the editor has a top control.
    void updateUndoButtons();
    /// [main] object announced that it goes (message 38): every step with a
    /// record that links to it is deleted, the open one too, so that no undo
    /// or redo reaches it; then updateUndoButtons when a step went. Safe
    /// while a step is being deleted (deleted steps are off the chain first).
    void forgetObject(const AM_Object* object);

    bool canUndo() const;
    bool canRedo() const;
    /// [main] Steps kept (done and undone).
    int32_t getStepCount() const;
    /// [main] Step index (0 the oldest), null outside the history.
    AM_UndoObject* getStep(int32_t index) const;
    AM_UndoObject* getPendingStep() const { return pendingStep; }

    /// The skin editor's keyboard nudge keeps its "move" step open across keys.
    bool editMovePending = false;
    /// A wheel gesture keeps its step open across wheel steps.
    bool editCommitPending = false;

private:
    void run(AM_UndoObject* step, bool forward);

    AM_ViewManBase& viewMan;
    AM_UndoObject* history = nullptr; // oldest step, owns the chain
    AM_UndoObject* pendingStep = nullptr;
};
