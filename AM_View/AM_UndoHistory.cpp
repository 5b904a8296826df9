/*
 * Collects edit records into one open step, commits that step to a sibling chain and walks the
 * chain to undo or redo. No cursor is stored: the current position is the border between the done
 * steps and the undone ones after them, found afresh from isDone on each call. Records enter
 * through addUndoRecord, closeUndoStep decides whether they are kept, and undo and redo pass one
 * whole step to run. Deleting a step can re-enter forgetObject, so steps are detached from the
 * members and the chain before they are deleted.
 */
#include "AM_View/AM_UndoHistory.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/GuiObject/AM_UndoObject.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"

#include <vector>

namespace {

// Gives null for a null node as well as for a node of another type, so callers may pass a sibling
// link unchecked.
AM_UndoObject* asRecord(AM_Tree* node)
{
    return dynamic_cast<AM_UndoObject*>(node);
}

// Deletes node and every step after it. Every step leaves the chain before
// any is deleted: a record that deletes a control makes the control announce
// that it goes (message 38), and the history's forgetObject then walks the
// chain again, which must hold none of the steps being deleted.
void deleteChainFrom(AM_Tree* node)
{
    std::vector<AM_Tree*> steps;
    while (node) {
        // Read before unlink, which takes the node out of the chain.
        AM_Tree* next = node->getNextSibling();
        node->unlink();
        steps.push_back(node);
        node = next;
    }
    for (AM_Tree* step : steps) {
        delete step;
    }
}

// Declared ahead because the two searches call each other: one goes down into children, the other
// along siblings.
bool chainRefersTo(const AM_Tree* node, const AM_Object* object);

// Whether a record of the step (the step itself or one below it) links to object.
bool stepRefersTo(const AM_Tree* step, const AM_Object* object)
{
    // A node that is no record still has its children searched.
    const auto* record = dynamic_cast<const AM_UndoObject*>(step);
    return (record && record->refersTo(object)) || chainRefersTo(step->getFirstChild(), object);
}

bool chainRefersTo(const AM_Tree* node, const AM_Object* object)
{
    for (; node; node = node->getNextSibling()) {
        if (stepRefersTo(node, object)) {
            return true;
        }
    }
    return false;
}

} // namespace

AM_UndoHistory::AM_UndoHistory(AM_ViewManBase& owner)
    : viewMan(owner)
{
}

AM_UndoHistory::~AM_UndoHistory()
{
    AM_UndoObject* step = pendingStep;
    AM_Tree* chain = history;
    // Both members are emptied first, so a forgetObject call set off by the deletions finds
    // nothing to walk.
    pendingStep = nullptr;
    history = nullptr;
    delete step;
    deleteChainFrom(chain);
}

void AM_UndoHistory::addUndoRecord(AM_UndoObject* record)
{
    if (!record) {
        return;
    }
    if (!pendingStep) {
        pendingStep = record;
    } else {
        pendingStep->addChild(record);
    }
    // Runs on the new record, not on pendingStep, so that records already in the step are not
    // visited a second time.
    AM_GuiObject::visitAll(record, true);
}

void AM_UndoHistory::closeUndoStep()
{
    // Cleared even when no step is open; otherwise a stale editMovePending would make the next
    // undo or redo close a step again.
    editMovePending = false;
    editCommitPending = false;
    if (!pendingStep) {
        return;
    }
    AM_UndoObject* step = pendingStep;
    // The step is held only locally from here on, so forgetObject cannot delete it a second time.
    pendingStep = nullptr;
    if (!AM_GuiObject::anyChanged(step, true)) {
        delete step;
    } else {
        AM_UndoObject* firstUndone = nullptr;
        // Everything from the first undone step on is the redo branch. With done, done, undone,
        // undone, the last two are deleted and the new step becomes the third.
        for (AM_Tree* node = history; node && !firstUndone; node = node->getNextSibling()) {
            AM_UndoObject* candidate = asRecord(node);
            if (candidate && !candidate->isDone()) {
                firstUndone = candidate;
            }
        }
        // The whole chain is undone and about to go, so the head must not keep pointing at it.
        // With an empty history both are null and nothing changes.
        if (firstUndone == history) {
            history = nullptr;
        }
        deleteChainFrom(firstUndone);
        // Tested after the deletion, since forgetObject may have removed the remaining done steps
        // too.
        if (!history) {
            history = step;
        } else {
            history->appendSibling(step);
        }
        // Counted again after each deletion: a deleted step may take others
        // with it (forgetObject).
        while (history && getStepCount() > KEPT_STEPS) {
            AM_UndoObject* oldest = history;
            // The head moves on before the old one is deleted, so a nested forgetObject starts at
            // a live step.
            history = asRecord(oldest->getNextSibling());
            oldest->unlink();
            delete oldest;
        }
    }
    updateUndoButtons();
}

void AM_UndoHistory::run(AM_UndoObject* step, bool forward)
{
    const bool several = step->getFirstChild() != nullptr;
    const bool saved = viewMan.getConstructionHistory();
    if (several) {
        viewMan.setConstructionHistory(false);
    }
    if (forward) {
        AM_GuiObject::setAll(step, true);
    } else {
        AM_GuiObject::resetAll(step, true);
    }
    if (several) {
        // Puts back the earlier value rather than true, so a switch that was off stays off.
        viewMan.setConstructionHistory(saved);
    }
}

void AM_UndoHistory::undo()
{
    // Committing the nudge first makes it the newest done step, if it changed anything, and so the
    // one undone here.
    if (editMovePending) {
        closeUndoStep();
    }
    AM_UndoObject* newestDone = nullptr;
    // The last step seen before the first undone one is the newest done: with done, done, undone
    // it is the second.
    for (AM_Tree* node = history; node; node = node->getNextSibling()) {
        AM_UndoObject* step = asRecord(node);
        if (!step || !step->isDone()) {
            break;
        }
        newestDone = step;
    }
    if (newestDone) {
        run(newestDone, false);
    }
    if (viewMan.isRedrawPending()) {
        viewMan.redrawDirtyRects(nullptr);
    }
    updateUndoButtons();
}

void AM_UndoHistory::redo()
{
    // A nudge that changed something discards the redo branch as it is committed, so nothing is
    // then left to redo.
    if (editMovePending) {
        closeUndoStep();
    }
    AM_UndoObject* oldestUndone = nullptr;
    for (AM_Tree* node = history; node && !oldestUndone; node = node->getNextSibling()) {
        AM_UndoObject* step = asRecord(node);
        if (step && !step->isDone()) {
            oldestUndone = step;
        }
    }
    if (oldestUndone) {
        run(oldestUndone, true);
    }
    if (viewMan.isRedrawPending()) {
        viewMan.redrawDirtyRects(nullptr);
    }
    updateUndoButtons();
}

void AM_UndoHistory::clearUndoHistory()
{
    AM_UndoObject* step = pendingStep;
    AM_Tree* chain = history;
    // Detached before deletion for the same reason as in the destructor.
    pendingStep = nullptr;
    history = nullptr;
    delete step;
    deleteChainFrom(chain);
    updateUndoButtons();
}

void AM_UndoHistory::forgetObject(const AM_Object* object)
{
    if (!object) {
        return;
    }
    bool dropped = false;
    // Steps are only collected during the walk. Deleting one inside it could re-enter this method
    // and delete the step that next points to.
    std::vector<AM_Tree*> gone;
    // Nothing holds a record of the open step but the step: it goes at once.
    if (pendingStep && stepRefersTo(pendingStep, object)) {
        gone.push_back(pendingStep);
        pendingStep = nullptr;
        dropped = true;
    }
    for (AM_Tree* node = history; node;) {
        AM_Tree* next = node->getNextSibling();
        if (stepRefersTo(node, object)) {
            if (node == history) {
                history = asRecord(next);
            }
            node->unlink();
            gone.push_back(node);
            dropped = true;
        }
        node = next;
    }
    for (AM_Tree* step : gone) {
        delete step;
    }
    if (dropped) {
        updateUndoButtons();
    }
}

bool AM_UndoHistory::canUndo() const
{
    // The head alone decides, because done steps precede undone ones.
    return history && history->isDone();
}

bool AM_UndoHistory::canRedo() const
{
    for (AM_Tree* node = history; node; node = node->getNextSibling()) {
        const AM_UndoObject* step = asRecord(node);
        if (step && !step->isDone()) {
            return true;
        }
    }
    return false;
}

int32_t AM_UndoHistory::getStepCount() const
{
    int32_t count = 0;
    for (AM_Tree* node = history; node; node = node->getNextSibling()) {
        ++count;
    }
    return count;
}

AM_UndoObject* AM_UndoHistory::getStep(int32_t index) const
{
    AM_Tree* node = history;
    for (int32_t i = 0; node && i < index; ++i) {
        node = node->getNextSibling();
    }
    // A negative index skips the loop and leaves node at the oldest step, so it has to be refused
    // here.
    return index >= 0 ? asRecord(node) : nullptr;
}

void AM_UndoHistory::updateUndoButtons()
{
    AM_ViewControl* top = viewMan.getFirstTopControl();
    if (!top) {
        return;
    }
    struct Button {
        const char* control;
        const char* graphic;
        bool lit;
    };
    const Button buttons[] = {{"UndoButton", "UndoHighlight", canUndo()}, {"RedoButton", "RedoHighlight", canRedo()}};
    for (const Button& button : buttons) {
        auto* control = asControl(AM_GuiObject::findChildByName(top, button.control));
        // A skin may lack one button; the other is still updated.
        if (!control) {
            continue;
        }
        if (button.lit) {
            // A missing highlight leaves the slot as it is.
            if (AM_Graphic* highlight = viewMan.findGraphic(button.graphic)) {
                control->setGraphicSlot(highlight, 0);
            }
        } else {
            control->setGraphicSlot(nullptr, 0);
        }
        // The caption greys out while there is nothing to do; a skin
        // without the inactive colour keeps its caption as it is.
        if (auto* caption = asControl(control->getFirstChild())) {
            if (AM_Colour* colour = viewMan.findColour(button.lit ? "textLight" : "textInactive")) {
                caption->setColourSlot(colour, 1);
                caption->invalidate();
            }
        }
        control->invalidate();
    }
}
