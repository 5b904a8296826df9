// The control base: the skin editor's gestures (drag mode, move and resize of
// the selection), edge resizing, undo records of edits, deletion and the
// tree surgery that deletion and its undo need.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/AM_ControlUndo.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// Only resizeEdges holds sides to this minimum; scaleSize may go below it.
constexpr float kMinimumSide = 6.0f;
constexpr int32_t kBoundsRecord = 1;

// Both ends count as inside, and a range whose low exceeds its high holds nothing; chooseDragMode
// meets such ranges on small controls.
bool within(float value, float low, float high)
{
    return value >= low && value <= high;
}

// Touching edges count as meeting.
bool meets(const float a[4], const float b[4])
{
    // Rectangles are x, y, width, height: one from x 0 with width 10 meets another that starts at
    // x 10.
    return a[0] <= b[0] + b[2] && b[0] <= a[0] + a[2] && a[1] <= b[1] + b[3] && b[1] <= a[1] + a[3];
}

/// The record of message 42: the clones repeat the prototype's resize.
struct ResizeRecord {
    int32_t reserved;
    float left;
    float top;
    float right;
    float bottom;
};

} // namespace

// Each amount pushes its edge outward, and a negative one pulls it in. With x 20 and width 30,
// left 5 gives x 15 and width 35, so the right edge stays at 50. A right of -40 would give a width
// of -10, which is held at 6.
void AM_ViewControl::resizeEdges(float left, float top, float right, float bottom, bool alsoSelection)
{
    if (visible) {
        invalidate();
    }
    bounds[0] -= left;
    bounds[1] -= top;
    bounds[2] = std::max(bounds[2] + left + right, kMinimumSide);
    bounds[3] = std::max(bounds[3] + top + bottom, kMinimumSide);
    // The call passes along the selection list, so each control from here on gets the same amounts
    // and applies the minimum to its own sides.
    if (alsoSelection && nextSelected) {
        nextSelected->resizeEdges(left, top, right, bottom, true);
    }
    // The first invalidate covers the old area and this one the new, so both get repainted.
    if (visible) {
        invalidate();
    }
    if (viewMan && viewMan->isRecordingHistory()) {
        // The record lives on the stack, so receivers may read it only during the broadcast.
        ResizeRecord record{0, left, top, right, bottom};
        broadcast(FLAG_CONTROL, AM_ControlMessage::PROTOTYPE_RESIZED, 0, &record);
    }
    boundsChanged();
}

// The result is a set of bits that editDrag tests in state: 0x1 moves, 0x2 is the left edge, 0x4
// the top, 0x8 the right and 0x10 the bottom. Corners join two of them, such as 0x6 for top left
// and 0x18 for bottom right.
uint32_t AM_ViewControl::chooseDragMode(const float point[2])
{
    if ((state & STATE_NO_HANDLES) || !viewMan || !viewMan->getLiveScale()) {
        return 0x1;
    }
    const float x = bounds[0];
    const float y = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    const bool large = w > 14.0f && h > 14.0f;
    // Handles are s wide, and a shifts the middle ones back by about half of that. At width 100
    // and height 40 the top handle spans x + 47 to x + 54. A side of exactly 14 still gets the
    // small handles.
    const float s = large ? 7.0f : 5.0f;
    const float a = large ? 3.0f : 2.0f;
    const float px = point[0];
    const float py = point[1];
    const float midX = x + w / 2.0f - a;
    const float midY = y + h / 2.0f - a;
    if (within(px, x + s, x + w - s) && within(py, y + s, y + h - s)) {
        return 0x1;
    }
    // Middle handles are tested before corners because they overlap on small controls: at width 10
    // the middle spans x + 3 to x + 8 and the left corner x to x + 5, so x + 4 on the bottom edge
    // resizes the bottom only.
    if (within(px, midX, midX + s) && within(py, y + h - s, y + h)) {
        return 0x10;
    }
    if (within(px, x + w - s, x + w) && within(py, midY, midY + s)) {
        return 0x8;
    }
    if (within(px, x, x + s) && within(py, midY, midY + s)) {
        return 0x2;
    }
    if (within(px, midX, midX + s) && within(py, y, y + s)) {
        return 0x4;
    }
    // Along a side but outside its handles, the press moves the control.
    if (within(px, x, x + s)) {
        return within(py, y, y + s) ? 0x6 : within(py, y + h - s, y + h) ? 0x12 : 0x1;
    }
    if (within(px, x + w - s, x + w)) {
        return within(py, y, y + s) ? 0xC : within(py, y + h - s, y + h) ? 0x18 : 0x1;
    }
    return 0x1;
}

void AM_ViewControl::editDrag(const float point[2])
{
    // The selection moves through its head, so every selected control
    // changes by the same (snapped) amount; a locked head moves nothing.
    AM_ViewControl* head = viewMan ? viewMan->getSelection() : nullptr;
    if (!head) {
        head = this;
    }
    // Travel is measured from the press and added to the start bounds, not to the last position,
    // so rounding by the grid doesn't add up over many pointer moves.
    const float dx = point[0] - pressPoint[0];
    const float dy = point[1] - pressPoint[1];
    auto snapped = [this](float x, float y) {
        float target[2] = {x, y};
        if (viewMan) {
            viewMan->snapToGrid(target);
        }
        return std::array<float, 2>{target[0], target[1]};
    };
    const float* start = dragStartBounds;
    // Targets are absolute, while moveBy and resizeEdges take differences, so the current bounds
    // are subtracted. With x at 30 and a target of 40, the head and its selection move by 10. A
    // corner mode sets two bits and runs two of the blocks below.
    if (state & 0x1) {
        const auto target = snapped(start[0] + dx, start[1] + dy);
        head->moveBy(target[0] - bounds[0], target[1] - bounds[1], false, true);
    }
    if (state & 0x2) {
        const auto target = snapped(start[0] + dx, start[1] + dy);
        head->resizeEdges(bounds[0] - target[0], 0.0f, 0.0f, 0.0f, true);
    }
    if (state & 0x4) {
        const auto target = snapped(start[0] + dx, start[1] + dy);
        head->resizeEdges(0.0f, bounds[1] - target[1], 0.0f, 0.0f, true);
    }
    if (state & 0x8) {
        // For the right and bottom edges it is the far corner that is snapped, so the edge lands
        // on the grid even if the origin is off it.
        const auto target = snapped(start[0] + start[2] + dx, start[1] + start[3] + dy);
        head->resizeEdges(0.0f, 0.0f, target[0] - (bounds[0] + bounds[2]), 0.0f, true);
    }
    if (state & 0x10) {
        const auto target = snapped(start[0] + start[2] + dx, start[1] + start[3] + dy);
        head->resizeEdges(0.0f, 0.0f, 0.0f, target[1] - (bounds[1] + bounds[3]), true);
    }
    // This comes after the changes, so that the text shows the new bounds.
    showBoundsInfo();
    if (viewMan) {
        viewMan->setViewSlotValue(kBoundsRecord, 1, nullptr);
    }
}

void AM_ViewControl::showBoundsInfo()
{
    if (!(state & STATE_EDIT) || !viewMan) {
        return;
    }
    AM_ViewSlot* record = viewMan->getViewSlot(kBoundsRecord);
    if (!record) {
        return;
    }
    record->control = this;
    printFormatted(record->name, "Bounds");
    printFormatted(record->text, "x/y %.0f/%.0f w/h %.0fx%.0f", double(bounds[0]), double(bounds[1]),
                   double(bounds[2]), double(bounds[3]));
}

// Kinds 0 and 1 add a bounds record, with a flag that tells them apart, and kind 4 a delete
// record; other kinds add none. A control without a viewMan is passed over, but its children and
// selection links are still followed.
void AM_ViewControl::recordUndo(const char* text, int32_t kind, bool withChildren, bool withSiblings)
{
    // The tree and the selection are walked in loops: a long row of
    // siblings or a large selection needs no deep recursion.
    for (AM_ViewControl* c = this; c; c = withSiblings ? asControl(c->nextSibling) : nullptr) {
        if (c->viewMan) {
            if (kind == 0 || kind == 1) {
                c->viewMan->addUndoRecord(new AM_ViewControl_BoundsUndo(c, text, kind == 0));
            } else if (kind == 4) {
                c->viewMan->addUndoRecord(new AM_ViewControl_DeleteUndo(c, text));
            }
        }
        if (withChildren) {
            if (AM_ViewControl* child = asControl(c->firstChild)) {
                // Starting at the first child with siblings on covers the whole row, and each
                // child does the same for its own children.
                child->recordUndo(text, kind, true, true);
            }
        }
        // Each call goes on along the selection list, so the head covers it all.
        if (c->nextSelected) {
            c->nextSelected->recordUndo(text, kind, false, false);
        }
    }
}

// Nothing is unlinked or flagged here: the call only adds a delete record for this control and for
// those after it on the selection list. Children get no record of their own.
void AM_ViewControl::deleteControl()
{
    recordUndo("delete control", 4, false, false);
}

// The flag goes to the whole subtree. Siblings of the starting control are included only when
// asked for, but rows further down are always covered in full.
void AM_ViewControl::setDisposed(bool on, bool withSiblings)
{
    for (AM_ViewControl* c = this; c; c = withSiblings ? asControl(c->nextSibling) : nullptr) {
        c->state = on ? (c->state | STATE_DISPOSED) : (c->state & ~STATE_DISPOSED);
        if (AM_ViewControl* child = asControl(c->firstChild)) {
            child->setDisposed(on, true);
        }
    }
}

// A control that isn't shown asks its parent to reveal it, naming itself as the sender; one
// without a parent control does nothing.
void AM_ViewControl::redisplay()
{
    if (isShown(false)) {
        return;
    }
    if (AM_ViewControl* up = asControl(parent)) {
        up->handleMessage(this, AM_ControlMessage::REVEAL, 0, nullptr);
    }
}

void AM_ViewControl::removeFromTree()
{
    unlink();
}

// If previous is given it decides the place, and its parent is used in place of parentControl. It
// must be another control, or the row would link to itself. With neither given, the control stays
// out of the tree.
void AM_ViewControl::insertIntoTree(AM_ViewControl* parentControl, AM_ViewControl* previous)
{
    unlink();
    if (previous) {
        // The follower is read before previous is relinked. Putting B after A in the row A, C
        // gives A, B, C, with C pointing back at B.
        AM_ViewControl* after = asControl(previous->nextSibling);
        prevSibling = previous;
        nextSibling = previous->nextSibling;
        parent = previous->parent;
        previous->nextSibling = this;
        if (after) {
            after->prevSibling = this;
        }
        return;
    }
    if (!parentControl) {
        return;
    }
    AM_ViewControl* first = asControl(parentControl->firstChild);
    nextSibling = parentControl->firstChild;
    if (first) {
        first->prevSibling = this;
    }
    parentControl->firstChild = this;
    parent = parentControl;
}

// The selection shifts by this control's offset, not to the same point: going from 10/10 to 30/15
// moves each by 20/5.
void AM_ViewControl::moveTo(const float point[2], bool alsoSelection)
{
    moveBy(point[0] - bounds[0], point[1] - bounds[1], false, alsoSelection);
}

// The origin stays and only the size is multiplied; children are scaled too and spread out from
// that origin.
void AM_ViewControl::scaleSize(float sx, float sy, bool withSiblings, bool alsoSelection)
{
    if (visible) {
        invalidate();
    }
    bounds[2] *= sx;
    bounds[3] *= sy;
    if (AM_ViewControl* child = asControl(firstChild)) {
        child->scaleSize(sx, sy, true, false);
        for (AM_ViewControl* c = child; c; c = asControl(c->nextSibling)) {
            // Scaling left each child's origin alone, so its offset is still the old one. An
            // offset of 10 with sx 1.5 adds 5 and becomes 15.
            c->moveBy((c->bounds[0] - bounds[0]) * (sx - 1.0f), (c->bounds[1] - bounds[1]) * (sy - 1.0f), false, false);
        }
    }
    if (withSiblings) {
        if (AM_ViewControl* next = asControl(nextSibling)) {
            next->scaleSize(sx, sy, true, false);
        }
    }
    if (alsoSelection && isSelected() && nextSelected) {
        nextSelected->scaleSize(sx, sy, withSiblings, true);
    }
    boundsChanged();
    if (visible) {
        invalidate();
    }
}

// Rebuilds the selection list in tree order, parents before their children. The tail points at the
// link to fill next and is shared by the recursive calls, so all levels append to one list. With a
// null tail the flags and links are still updated, but no list is built.
void AM_ViewControl::updateSelection(AM_ViewControl*** tail, AM_ViewControl* clicked, bool parentSelected, bool clear)
{
    for (AM_ViewControl* c = this; c; c = asControl(c->nextSibling)) {
        // Old marks go before the clicked control is marked; the other way round, its new mark
        // would be lost.
        if (clear && (c->state & (STATE_SELECTED | STATE_IN_SELECTED))) {
            c->state &= ~(STATE_SELECTED | STATE_IN_SELECTED);
            c->invalidate();
        }
        if (clicked == c) {
            c->state |= STATE_SELECTED;
            c->invalidate();
        }
        const bool wasInside = (c->state & STATE_IN_SELECTED) != 0;
        if (parentSelected) {
            c->state |= STATE_IN_SELECTED;
        } else {
            c->state &= ~STATE_IN_SELECTED;
        }
        if (wasInside != parentSelected) {
            c->invalidate();
        }
        // Each link is reset before the control is appended, so no old link survives and the last
        // entry ends the list.
        c->nextSelected = nullptr;
        // A control inside a selected one stays off the list, even if it is selected itself, so
        // list walks reach it only through its ancestor.
        if (c->isSelected() && !parentSelected && tail) {
            **tail = c;
            *tail = &c->nextSelected;
        }
        if (AM_ViewControl* child = asControl(c->firstChild)) {
            child->updateSelection(tail, clicked, parentSelected || c->isSelected(), clear);
        }
    }
}

void AM_ViewControl::sendToSelection(AM_Object* target, int32_t code, int32_t arg, void* data)
{
    // The next link is read after the handler returns, so the handler must leave the current
    // control alive.
    for (AM_ViewControl* c = this; c && target; c = c->nextSelected) {
        target->handleMessage(c, code, arg, data);
    }
}

AM_ViewControl* AM_ViewControl::findControlBelow(const float point[2])
{
    // Walks back from the nearest earlier sibling and returns the first shown one that holds the
    // point, edges included. Children aren't searched.
    for (AM_ViewControl* c = asControl(prevSibling); c; c = asControl(c->prevSibling)) {
        const float* r = c->bounds;
        if (c->isShown(false) && point[0] >= r[0] && point[0] <= r[0] + r[2] && point[1] >= r[1] &&
            point[1] <= r[1] + r[3]) {
            return c;
        }
    }
    return nullptr;
}

// Returns the first hit in sibling order, going as deep as children also meet the rectangle.
// Children are searched only when their parent's own area meets it.
AM_ViewControl* AM_ViewControl::findControlInRect(const float r[4], bool flag)
{
    // The siblings in a loop: a long row of them needs no deep recursion.
    for (AM_ViewControl* c = this; c; c = asControl(c->nextSibling)) {
        if (!c->isShown(true)) {
            continue;
        }
        float area[4];
        if (c->state & STATE_EDIT) {
            c->unionBounds(area, false);
        } else {
            c->copyBounds(area);
        }
        if (!meets(area, r)) {
            continue;
        }
        if (AM_ViewControl* child = asControl(c->firstChild)) {
            if (AM_ViewControl* found = child->findControlInRect(r, flag)) {
                return found;
            }
        }
        return c;
    }
    return nullptr;
}

void AM_ViewControl::collectUncoveredControls(std::vector<AM_ViewControl*>& out, int32_t level)
{
    if (!visible) {
        return;
    }
    // The hit test has to start at the top of the tree, or controls in other branches that cover
    // this one would be missed.
    AM_ViewControl* root = viewMan ? viewMan->getFirstTopControl() : nullptr;
    if (!root) {
        root = this;
        while (AM_ViewControl* up = asControl(root->parent)) {
            root = up;
        }
    }
    // Only the centre counts: bounds of 10, 20, 40, 20 are tested at 30/30, so a control covered
    // elsewhere is still listed.
    const float centre[2] = {bounds[0] + bounds[2] / 2.0f, bounds[1] + bounds[3] / 2.0f};
    if (overlayLevel <= level && root->findControlAt(centre, false, nullptr) == this) {
        out.push_back(this);
    }
    // Children are visited even when this control was not listed, but not when it is invisible.
    for (AM_ViewControl* child = asControl(firstChild); child; child = asControl(child->nextSibling)) {
        child->collectUncoveredControls(out, level);
    }
}

void AM_ViewControl::printSelection()
{
    // Starts at this control, so the whole selection is logged only when called on its head.
    for (const AM_ViewControl* c = this; c; c = c->nextSelected) {
        logMessage("selected: %s", c->name);
    }
}
