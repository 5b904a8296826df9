/*
 * Keeps what is needed to step an edit backwards and forwards. A parameter, preset or bounds
 * record stores the old state when it is constructed, stores the new state in capture, and later
 * writes one of the two back, so it must be constructed before the edit and captured after it.
 * Parameter and preset records reach their data through the view manager's bridge and do without
 * it when it is null. Bounds and delete records have no view manager and work directly on the
 * control. The delete record's capture performs the edit itself, and one flag tells whether the
 * control currently belongs to the record or to the tree.
 */
#include "AM_View/AM_ControlUndo.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"
#include "presets/ModulePresetList.h"

#include <algorithm>
#include <cstring>

namespace {

// One key serves both reading and restoring the preset state, so the two always address the same
// list.
constexpr char kPresetList[] = "Presets";

// The result may be null, with or without a view manager, so each caller checks it before use.
AM_View_Interface* bridgeOf(AM_ViewManBase* viewMan)
{
    return viewMan ? viewMan->getViewInterface() : nullptr;
}

} // namespace

// --- parameter -------------------------------------------------------------------

AM_ViewControl_ParameterUndo::AM_ViewControl_ParameterUndo(AM_ViewManBase* owner, const char* text,
                                                           const ParamDef* record, AM_ViewControl* target)
    : AM_UndoObject(owner)
    , parameter(record)
    , control(target)
{
    setName(text);
    // Without a parameter the kind stays NONE and no value is read; apply then only redisplays the
    // control.
    if (!parameter) {
        return;
    }
    switch (parameter->kind()) {
    case AM_ParamTypeInteger:
    case AM_ParamTypeReal:
    case AM_ParamTypeRealFixed:
    case AM_ParamTypeParamIndex: kind = Kind::FLOAT; break;
    case AM_ParamTypeData:
        // A menu holder is a hand-over place, not a value to restore.
        kind = parameter->type == AM_View_Interface::MENU_TYPE_BITS ? Kind::HOLDER : Kind::BLOCK;
        break;
    default: kind = Kind::NONE; break;
    }
    AM_View_Interface* bridge = bridgeOf(viewMan);
    const void* current = bridge ? bridge->getParameterValuePointer(parameter->index) : nullptr;
    if (kind == Kind::FLOAT && current) {
        // The bridge hands out an untyped pointer, so the float is copied bytewise rather than
        // read through a cast.
        std::memcpy(&beforeValue, current, sizeof beforeValue);
    } else if (kind == Kind::BLOCK) {
        // The record keeps the parameter's whole capacity: a text is kept up
        // to its zero and padded, any other block byte for byte.
        blockBytes = static_cast<int32_t>(AM_View_Interface::blockBytesOf(*parameter));
        if (current && blockBytes > 0) {
            beforeBlock = trackedAlloc(static_cast<uint64_t>(blockBytes), __FILE__, __LINE__);
            copyBlock(beforeBlock, current);
        }
    }
}

// Needs blockBytes of at least 1, which both callers check, since size - 1 would wrap around at
// zero. For a text, the cleared tail keeps stale bytes behind the terminator out of capture's
// comparison: with 8 bytes and the text "abc", three bytes are copied and five stay zero.
void AM_ViewControl_ParameterUndo::copyBlock(void* into, const void* current) const
{
    const auto size = static_cast<size_t>(blockBytes);
    if (AM_View_Interface::isTextParameter(*parameter)) {
        std::memset(into, 0, size);
        const auto* text = static_cast<const char*>(current);
        std::memcpy(into, text, strnlen(text, size - 1));
    } else {
        std::memcpy(into, current, size);
    }
}

AM_ViewControl_ParameterUndo::~AM_ViewControl_ParameterUndo()
{
    trackedFree(beforeBlock);
    trackedFree(afterBlock);
}

int32_t AM_ViewControl_ParameterUndo::getBlockCount() const
{
    return (beforeBlock ? 1 : 0) + (afterBlock ? 1 : 0);
}

// Nothing is stored for a block until it is known to differ, so a call that answers false leaves
// an earlier afterBlock in place.
bool AM_ViewControl_ParameterUndo::capture()
{
    AM_View_Interface* bridge = bridgeOf(viewMan);
    const void* current = bridge && parameter ? bridge->getParameterValuePointer(parameter->index) : nullptr;
    switch (kind) {
    case Kind::FLOAT:
        if (!current) {
            return false;
        }
        std::memcpy(&afterValue, current, sizeof afterValue);
        // A NaN on either side is a change.
        return !(afterValue == beforeValue);
    case Kind::BLOCK: {
        if (!current || blockBytes <= 0) {
            return false;
        }
        std::vector<char> now(static_cast<size_t>(blockBytes), '\0');
        copyBlock(now.data(), current);
        // With no block from before the edit there is nothing to compare, so any current block
        // counts as a change.
        if (beforeBlock && std::memcmp(now.data(), beforeBlock, now.size()) == 0) {
            return false;
        }
        // Releases the block of an earlier capture, which would otherwise leak when capture runs
        // again.
        trackedFree(afterBlock);
        afterBlock = trackedAlloc(static_cast<uint64_t>(blockBytes), __FILE__, __LINE__);
        std::memcpy(afterBlock, now.data(), now.size());
        return true;
    }
    case Kind::HOLDER: return false;
    // No value is held for such a parameter, so no comparison is possible and the record reports a
    // change.
    case Kind::NONE: return true;
    }
    return false;
}

void AM_ViewControl_ParameterUndo::apply(bool toAfter)
{
    AM_View_Interface* bridge = bridgeOf(viewMan);
    if (bridge && parameter) {
        if (kind == Kind::FLOAT) {
            bridge->updateParameter(parameter->index, toAfter ? &afterValue : &beforeValue);
        } else if (kind == Kind::BLOCK) {
            // A side that was never captured has no block, and nothing is sent for it.
            if (void* block = toAfter ? afterBlock : beforeBlock) {
                bridge->updateParameter(parameter->index, block);
            }
        }
    }
    // The control is redrawn even when no value could be sent.
    if (control) {
        control->redisplay();
    }
}

void AM_ViewControl_ParameterUndo::undo()
{
    apply(false);
}

bool AM_ViewControl_ParameterUndo::refersTo(const AM_Object* object) const
{
    return object && static_cast<const AM_Object*>(control) == object;
}

void AM_ViewControl_ParameterUndo::redo()
{
    apply(true);
}

// --- state ---------------------------------------------------------------------------

AM_ViewControl_StateUndo::AM_ViewControl_StateUndo(AM_ViewManBase* owner, const char* text, void*)
    : AM_UndoObject(owner)
{
    setName(text);
    if (viewMan) {
        // During construction a virtual call runs this class's own captureState; an override in a
        // derived class first takes effect in capture.
        captureState(before);
    }
}

void AM_ViewControl_StateUndo::captureState(PresetSnapshot& into)
{
    // Clearing first means that a missing bridge or preset list leaves empty fields instead of
    // values from an earlier capture.
    into = PresetSnapshot{};
    AM_View_Interface* bridge = bridgeOf(viewMan);
    if (!bridge) {
        return;
    }
    into.state = bridge->getStateInfo(kPresetList);
    if (ModulePresetList* list = bridge->findPresetList(kPresetList)) {
        into.path = list->currentPresetPath;
        into.name = list->currentPresetName;
    }
}

bool AM_ViewControl_StateUndo::capture()
{
    captureState(after);
    return !after.state.empty();
}

void AM_ViewControl_StateUndo::restore(const PresetSnapshot& snapshot)
{
    AM_View_Interface* bridge = bridgeOf(viewMan);
    if (!bridge) {
        return;
    }
    // The state goes in before the preset's path and name are set, and the refresh is requested
    // last, once both are in place.
    bridge->setStateInfo(snapshot.state.data(), snapshot.state.size(), kPresetList);
    if (ModulePresetList* list = bridge->findPresetList(kPresetList)) {
        list->setCurrentPreset(snapshot.path, snapshot.name, nullptr, false);
    }
    // viewMan needs no check here, because a non-null bridge can only have come from it.
    viewMan->requestInterfaceRefresh();
}

void AM_ViewControl_StateUndo::undo()
{
    restore(before);
}

void AM_ViewControl_StateUndo::redo()
{
    restore(after);
}

// --- bounds --------------------------------------------------------------------------

AM_ViewControl_BoundsUndo::AM_ViewControl_BoundsUndo(AM_ViewControl* target, const char* text, bool resizes)
    : AM_UndoObject(nullptr)
    , control(target)
    , resize(resizes)
{
    setName(text);
    if (control) {
        control->copyBounds(before);
    }
}

bool AM_ViewControl_BoundsUndo::capture()
{
    if (!control) {
        return false;
    }
    control->copyBounds(after);
    // The four values are compared exactly, so even a tiny difference makes a step.
    return !std::equal(before, before + 4, after);
}

// Works from the bounds the control has now, not from the other snapshot, so a second call for
// bounds already reached passes zero distances. With target {10, 20, 100, 50} and current {15, 20,
// 120, 50}, dx is -5 and resizeEdges receives 5, 0, -25, 0: the third amount is the difference of
// -20 plus dx. A move uses only the first two values.
void AM_ViewControl_BoundsUndo::bringBack(const float target[4])
{
    if (!control) {
        return;
    }
    float current[4];
    control->copyBounds(current);
    const float dx = target[0] - current[0];
    const float dy = target[1] - current[1];
    if (resize) {
        control->resizeEdges(-dx, -dy, (target[2] - current[2]) + dx, (target[3] - current[3]) + dy, false);
    } else {
        control->moveBy(dx, dy, false, false);
    }
}

void AM_ViewControl_BoundsUndo::undo()
{
    bringBack(before);
}

bool AM_ViewControl_BoundsUndo::refersTo(const AM_Object* object) const
{
    return object && static_cast<const AM_Object*>(control) == object;
}

void AM_ViewControl_BoundsUndo::redo()
{
    bringBack(after);
}

// --- delete --------------------------------------------------------------------------

AM_ViewControl_DeleteUndo::AM_ViewControl_DeleteUndo(AM_ViewControl* target, const char* text)
    : AM_UndoObject(nullptr)
    , control(target)
    , parentControl(target ? asControl(target->getParent()) : nullptr)
    , previous(target ? asControl(target->getPrevSibling()) : nullptr)
{
    setName(text);
}

AM_ViewControl_DeleteUndo::~AM_ViewControl_DeleteUndo()
{
    // Only a control out of the tree is the record's; one put back (or
    // never taken out) belongs to its parent.
    if (removed) {
        delete control;
    }
}

void AM_ViewControl_DeleteUndo::takeOut()
{
    // The removed check makes a repeated call harmless: the control is taken out once and its
    // ownership passes once.
    if (!control || removed) {
        return;
    }
    control->removeFromTree();
    control->setDisposed(true, false);
    removed = true;
    if (parentControl) {
        parentControl->invalidate();
    }
}

bool AM_ViewControl_DeleteUndo::capture()
{
    takeOut();
    return true;
}

void AM_ViewControl_DeleteUndo::undo()
{
    if (!control || !removed) {
        return;
    }
    control->insertIntoTree(parentControl, previous);
    // From here the tree owns the control again, so destroying the record no longer deletes it.
    removed = false;
    control->setDisposed(false, false);
    control->invalidate();
}

bool AM_ViewControl_DeleteUndo::refersTo(const AM_Object* object) const
{
    // The control itself while it is the record's own goes with the record.
    return object
           && (static_cast<const AM_Object*>(parentControl) == object
               || static_cast<const AM_Object*>(previous) == object
               || (!removed && static_cast<const AM_Object*>(control) == object));
}

void AM_ViewControl_DeleteUndo::redo()
{
    takeOut();
}
