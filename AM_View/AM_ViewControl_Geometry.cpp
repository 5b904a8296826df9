// The control base: rectangles, moves, alignment, visibility, redraw
// requests and the edit-mode switch of whole subtrees.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/AM_VisibleWalk.h"

#include <algorithm>

namespace {

void unite(float rect[4], const float other[4])
{
    const float left = std::min(rect[0], other[0]);
    const float top = std::min(rect[1], other[1]);
    const float right = std::max(rect[0] + rect[2], other[0] + other[2]);
    const float bottom = std::max(rect[1] + rect[3], other[1] + other[3]);
    rect[0] = left;
    rect[1] = top;
    rect[2] = right - left;
    rect[3] = bottom - top;
}

} // namespace

void AM_ViewControl::offsetBy(const float p[2])
{
    // The siblings are walked, not recursed (a pane may hold very many).
    for (AM_ViewControl* control = this; control; control = asControl(control->nextSibling)) {
        control->bounds[0] += p[0];
        control->bounds[1] += p[1];
        if (AM_ViewControl* child = asControl(control->firstChild)) {
            const float origin[2] = {control->bounds[0], control->bounds[1]};
            child->offsetBy(origin);
        }
        control->boundsChanged();
    }
}

void AM_ViewControl::moveBy(float dx, float dy, bool withSiblings, bool alsoSelection)
{
    // The siblings are walked, not recursed: a skin may give a pane a
    // hundred thousand children.
    if (withSiblings) {
        for (AM_ViewControl* control = this; control; control = asControl(control->nextSibling)) {
            control->moveBy(dx, dy, false, alsoSelection);
        }
        return;
    }
    float old[4];
    copyBounds(old);
    bounds[0] += dx;
    bounds[1] += dy;
    if (AM_ViewControl* child = asControl(firstChild)) {
        child->moveBy(dx, dy, true, alsoSelection);
    }
    if (alsoSelection && isSelected() && nextSelected) {
        nextSelected->moveBy(dx, dy, false, true);
    }
    boundsChanged();
    if (visible) {
        if (viewMan && old[2] > 0.0f && old[3] > 0.0f) {
            viewMan->invalidateRect(old);
        }
        invalidate();
    }
}

void AM_ViewControl::alignTo(const float rect[4], int32_t mode, bool alsoSelection)
{
    const int32_t horizontal = mode / 6 - 1;
    const int32_t vertical = mode % 6;
    float x = bounds[0];
    float y = bounds[1];
    const float width = bounds[2];
    const float height = bounds[3];
    switch (horizontal) {
    case 0: x = rect[0] - width; break;
    case 1: x = rect[0]; break;
    case 2: x = rect[0] + (rect[2] - width) / 2.0f; break;
    case 3: x = rect[0] + rect[2] - width; break;
    case 4: x = rect[0] + rect[2]; break;
    default: break;
    }
    switch (vertical) {
    case 1: y = rect[1] - height; break;
    case 2: y = rect[1]; break;
    case 3: y = rect[1] + (rect[3] - height) / 2.0f; break;
    case 4: y = rect[1] + rect[3] - height; break;
    case 5: y = rect[1] + rect[3]; break;
    default: break;
    }
    moveBy(x - bounds[0], y - bounds[1], false, false);
    boundsChanged();
    if (alsoSelection && isSelected() && nextSelected) {
        nextSelected->alignTo(rect, mode, true);
    }
}

void AM_ViewControl::boundsChanged() {}

namespace {

// One loop over a sibling list: the control it has just called, whether that
// control keeps the rest of the walk inside its own call, and where it asked
// the walk to go on.
struct VisibleWalk
{
    const AM_ViewControl* callee = nullptr;
    bool calleeNested = false;
    AM_ViewControl* next = nullptr;
    bool visibleNow = false;
    uint32_t layers = 0;
};

thread_local VisibleWalk* tVisibleWalk = nullptr;

} // namespace

void keepVisibleWalkNested(const AM_ViewControl* control)
{
    if (tVisibleWalk && tVisibleWalk->callee == control) {
        tVisibleWalk->calleeNested = true;
    }
}

void continueVisibleWalk(const AM_ViewControl* from, AM_ViewControl* next, bool visibleNow, uint32_t layers)
{
    if (!next) {
        return;
    }
    VisibleWalk* outer = tVisibleWalk;
    if (outer && outer->callee == from && !outer->calleeNested) {
        outer->next = next;
        outer->visibleNow = visibleNow;
        outer->layers = layers;
        return;
    }
    // `from` heads a list (a parent's first child, or the first call), or
    // keeps the walk nested: a loop of its own, which the calls it makes
    // (into each sibling's children) leave as they found it.
    VisibleWalk walk;
    struct Restore
    {
        VisibleWalk* outer;
        ~Restore() { tVisibleWalk = outer; }
    } restore{outer};
    tVisibleWalk = &walk;
    while (next) {
        walk.callee = next;
        walk.calleeNested = false;
        walk.next = nullptr;
        next->setVisible(visibleNow, layers, true);
        next = walk.next;
        visibleNow = walk.visibleNow;
        layers = walk.layers;
    }
}

void AM_ViewControl::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    // Every sibling gets the call with withSiblings set: an override (a pane
    // that hides on init) acts only when it is reached as part of its
    // parent's walk. The walk goes on in a loop (AM_VisibleWalk.h).
    if (layerMask & layers) {
        if (visible && !visibleNow) {
            invalidate();
        }
        visible = visibleNow;
        state &= ~STATE_SELECTED;
        if (AM_ViewControl* child = asControl(firstChild)) {
            child->setVisible(visibleNow, ALL_LAYERS, true);
        }
    }
    if (withSiblings) {
        continueVisibleWalk(this, asControl(nextSibling), visibleNow, layers);
    }
    invalidate();
}

bool AM_ViewControl::isShown(bool checkEditHidden) const
{
    if (checkEditHidden && (state & STATE_EDIT_HIDDEN)) {
        return false;
    }
    return visible;
}

void AM_ViewControl::invalidate()
{
    if (!visible || !viewMan) {
        return;
    }
    float rect[4];
    getVisibleBounds(rect);
    if (!(state & STATE_EDIT)) {
        if (!(rect[2] > 0.0f && rect[3] > 0.0f)) {
            return;
        }
        if (viewMan->overlayCovers(rect)) {
            bool raised = false;
            for (AM_ViewControl* c = this; c && !raised; c = asControl(c->parent)) {
                raised = c->overlayLevel != 0;
            }
            if (!raised) {
                return;
            }
        }
        ++redrawRequests;
    }
    viewMan->invalidateRect(rect);
}

float* AM_ViewControl::getBounds()
{
    return bounds;
}

void AM_ViewControl::copyBounds(float out[4]) const
{
    std::copy(bounds, bounds + 4, out);
}

void AM_ViewControl::getVisibleBounds(float out[4])
{
    if (state & STATE_EDIT) {
        unionBounds(out, false);
        return;
    }
    AM_ViewControl* up = asControl(parent);
    const float* drawn = getDrawBounds();
    std::copy(drawn, drawn + 4, out);
    if (!up || !up->isContainerControl()) {
        if (!up) {
            copyBounds(out);
        }
        return;
    }
    const float* outer = up->getBounds();
    const float left = std::max(out[0], outer[0]);
    const float top = std::max(out[1], outer[1]);
    const float right = std::min(out[0] + out[2], outer[0] + outer[2]);
    const float bottom = std::min(out[1] + out[3], outer[1] + outer[3]);
    if (right - left < 0.0f || bottom - top < 0.0f) {
        out[2] = 0.0f;
        out[3] = 0.0f;
        return;
    }
    out[0] = left;
    out[1] = top;
    out[2] = right - left;
    out[3] = bottom - top;
}

float AM_ViewControl::getRelativeX() const
{
    const AM_ViewControl* up = asControl(parent);
    return up ? bounds[0] - up->bounds[0] : bounds[0];
}

float AM_ViewControl::getRelativeY() const
{
    const AM_ViewControl* up = asControl(parent);
    return up ? bounds[1] - up->bounds[1] : bounds[1];
}

void AM_ViewControl::unionBounds(float rect[4], bool accumulate)
{
    // With accumulate the following siblings count too: a loop over them,
    // not a stack frame each (a parent may hold 100k children).
    AM_ViewControl* last = this;
    if (!accumulate) {
        copyBounds(rect);
    } else {
        for (AM_ViewControl* c = this; c; c = asControl(c->nextSibling)) {
            unite(rect, c->bounds);
            last = c;
        }
    }
    for (AM_ViewControl* c = this;; c = asControl(c->nextSibling)) {
        if (c->state & STATE_EDIT) {
            if (AM_ViewControl* child = asControl(c->firstChild)) {
                child->unionBounds(rect, true);
            }
        }
        if (c == last) {
            break;
        }
    }
}

void AM_ViewControl::setEditMode(bool on)
{
    for (AM_ViewControl* control = this; control; control = asControl(control->nextSibling)) {
        control->state = on ? (control->state | STATE_EDIT) : (control->state & ~STATE_EDIT);
        if (AM_ViewControl* child = asControl(control->firstChild)) {
            child->setEditMode(on);
        }
        control->invalidate();
    }
}

void AM_ViewControl::setState(uint32_t newState)
{
    state = newState;
}

uint32_t AM_ViewControl::getState() const
{
    return state;
}

bool AM_ViewControl::isSelected() const
{
    return (state & STATE_SELECTED) != 0;
}

AM_ViewControl* AM_ViewControl::getNextSelected() const
{
    return nextSelected;
}
