#include "AM_View/GuiObject/AM_UndoObject.h"

#include <vector>

AM_UndoObject::AM_UndoObject(AM_ViewManBase* owner)
    : AM_GuiObject(owner)
{
}

AM_UndoObject::~AM_UndoObject() = default;

void AM_UndoObject::prepare() {}

bool AM_UndoObject::capture()
{
    return false;
}

void AM_UndoObject::undo() {}

void AM_UndoObject::redo() {}

bool AM_UndoObject::refersTo(const AM_Object*) const
{
    return false;
}

namespace {

// The records of one walk level: node alone, or node and its following
// siblings, in chain order. Recursion goes only into children (a step is
// shallow); a long chain of records is walked in a loop.
template <typename Visit>
void forEachInChain(AM_Tree* node, bool onlyThis, Visit visit)
{
    for (AM_Tree* link = node; link; link = onlyThis ? nullptr : link->getNextSibling()) {
        if (auto* record = dynamic_cast<AM_UndoObject*>(link)) {
            visit(record);
        }
    }
}

void prepareChain(AM_Tree* node, bool onlyThis)
{
    forEachInChain(node, onlyThis, [](AM_UndoObject* record) {
        record->prepare();
        prepareChain(record->getFirstChild(), false);
    });
}

bool captureChain(AM_Tree* node, bool onlyThis)
{
    bool changed = false;
    forEachInChain(node, onlyThis, [&changed](AM_UndoObject* record) {
        // Every record captures: no short cut after the first change.
        changed = record->capture() || changed;
        changed = captureChain(record->getFirstChild(), false) || changed;
    });
    return changed;
}

// resetAll and setAll: the action on each record, then on its children; the
// done marks come last, from the end of the chain back to its start, where
// the nested form (a record's mark after its following siblings) puts them.
template <typename Act>
void runChain(AM_Tree* node, bool onlyThis, bool doneAfter, Act act)
{
    std::vector<AM_UndoObject*> visited;
    forEachInChain(node, onlyThis, [&](AM_UndoObject* record) {
        act(record);
        runChain(record->getFirstChild(), false, doneAfter, act);
        visited.push_back(record);
    });
    for (auto it = visited.rbegin(); it != visited.rend(); ++it) {
        (*it)->setDone(doneAfter);
    }
}

} // namespace

void AM_GuiObject::visitAll(AM_UndoObject* node, bool onlyThis)
{
    prepareChain(node, onlyThis);
}

bool AM_GuiObject::anyChanged(AM_UndoObject* node, bool onlyThis)
{
    return captureChain(node, onlyThis);
}

void AM_GuiObject::resetAll(AM_UndoObject* node, bool onlyThis)
{
    runChain(node, onlyThis, false, [](AM_UndoObject* record) { record->undo(); });
}

void AM_GuiObject::setAll(AM_UndoObject* node, bool onlyThis)
{
    runChain(node, onlyThis, true, [](AM_UndoObject* record) { record->redo(); });
}
