#include "AM_View/AM_UndoHistory.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/GuiObject/AM_UndoObject.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"

namespace {

AM_UndoObject* asRecord(AM_Tree* node)
{
    return dynamic_cast<AM_UndoObject*>(node);
}

// Deletes node and every step after it, one at a time: a deleted node that
// is still linked takes only itself (AM_Tree), so no destructor walks a chain.
void deleteChainFrom(AM_Tree* node)
{
    while (node) {
        AM_Tree* next = node->getNextSibling();
        node->unlink();
        delete node;
        node = next;
    }
}

} // namespace

AM_UndoHistory::AM_UndoHistory(AM_ViewManBase& owner)
    : viewMan(owner)
{
}

AM_UndoHistory::~AM_UndoHistory()
{
    delete pendingStep;
    deleteChainFrom(history);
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
    AM_GuiObject::visitAll(record, true);
}

void AM_UndoHistory::closeUndoStep()
{
    editMovePending = false;
    editCommitPending = false;
    if (!pendingStep) {
        return;
    }
    AM_UndoObject* step = pendingStep;
    pendingStep = nullptr;
    if (!AM_GuiObject::anyChanged(step, true)) {
        delete step;
    } else {
        AM_UndoObject* firstUndone = nullptr;
        for (AM_Tree* node = history; node && !firstUndone; node = node->getNextSibling()) {
            AM_UndoObject* candidate = asRecord(node);
            if (candidate && !candidate->isDone()) {
                firstUndone = candidate;
            }
        }
        if (firstUndone == history) {
            history = nullptr;
        }
        deleteChainFrom(firstUndone);
        if (!history) {
            history = step;
        } else {
            history->appendSibling(step);
        }
        int32_t count = getStepCount();
        while (count > KEPT_STEPS) {
            AM_UndoObject* oldest = history;
            history = asRecord(oldest->getNextSibling());
            oldest->unlink();
            delete oldest;
            --count;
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
        viewMan.setConstructionHistory(saved);
    }
}

void AM_UndoHistory::undo()
{
    if (editMovePending) {
        closeUndoStep();
    }
    AM_UndoObject* newestDone = nullptr;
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
    delete pendingStep;
    pendingStep = nullptr;
    deleteChainFrom(history);
    history = nullptr;
    updateUndoButtons();
}

bool AM_UndoHistory::canUndo() const
{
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
        auto* control = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(top, button.control));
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
        control->invalidate();
    }
}
