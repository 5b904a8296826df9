// The control base: the hit test and the drawing pass over the tree.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "graphics/AM_Context.h"

#include <algorithm>
#include <array>

namespace {

bool contains(const float rect[4], const float point[2])
{
    return point[0] >= rect[0] && point[0] <= rect[0] + rect[2] && point[1] >= rect[1] &&
           point[1] <= rect[1] + rect[3];
}

// Touching edges count as overlapping.
bool overlaps(const float a[4], const float b[4])
{
    return a[0] <= b[0] + b[2] && b[0] <= a[0] + a[2] && a[1] <= b[1] + b[3] && b[1] <= a[1] + a[3];
}

} // namespace

AM_ViewControl* AM_ViewControl::findControlAt(const float point[2], bool flag, AM_ViewControl* best)
{
    const bool inside = contains(bounds, point);
    const int32_t bestLevel = best ? best->getOverlayLevel() : 0;
    // Between overlays of one level the later place in the view manager's
    // overlay list lies on top.
    auto overlayIndex = [this](const AM_ViewControl* control) {
        return viewMan && control ? viewMan->findOverlayPane(control) : -1;
    };
    // Later siblings are drawn on top, so they are asked first, with this
    // control as the candidate underneath.
    if (AM_ViewControl* next = asControl(nextSibling)) {
        AM_ViewControl* candidate = best;
        if (isShown(true) && inside) {
            if (overlayLevel == 0 || overlayLevel > bestLevel) {
                candidate = this;
            } else if (overlayLevel == bestLevel && overlayIndex(this) > overlayIndex(best)) {
                candidate = this;
            }
        }
        if (AM_ViewControl* found = next->findControlAt(point, flag, candidate)) {
            return found;
        }
    }
    if (!isShown(true)) {
        return nullptr;
    }
    const bool editing = (state & STATE_EDIT) != 0;
    AM_ViewControl* child = asControl(firstChild);
    if (!inside && (!child || !editing)) {
        return nullptr;
    }
    if (overlayLevel != 0 && overlayLevel <= bestLevel && !editing) {
        const bool onTop = overlayLevel == bestLevel && overlayIndex(this) > overlayIndex(best);
        if (!onTop) {
            return nullptr;
        }
    }
    if (child) {
        if (AM_ViewControl* found = child->findControlAt(point, flag, nullptr)) {
            return found;
        }
    } else if (overlayLevel == 0 && best) {
        const AM_ViewControl* up = asControl(parent);
        if (up && (up->getOverlayLevel() < bestLevel ||
                   (up->getOverlayLevel() == bestLevel && overlayIndex(best) > overlayIndex(up)))) {
            return best;
        }
    }
    return inside ? this : nullptr;
}

void AM_ViewControl::drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                                bool withSiblings)
{
    if (isShown(true)) {
        // What a previous control's lights left as the drawn object is not this one's.
        context.setCurrentObject(nullptr);
        AM_ViewControl* child = asControl(firstChild);
        // What the control draws, not its own rectangle: a control that
        // draws beyond its bounds (a surface over its parent) is drawn again
        // where a neighbour's area is, or that area shows a hole.
        const bool meets = overlaps(getDrawBounds(), dirty);
        if (meets && drawMain) {
            draw(context);
        }
        if (meets && drawOverlays) {
            drawEditOverlay(context);
        }
        // A control outside a non-container may hold children anywhere.
        if (child && (meets || (state & STATE_EDIT) || !isContainer)) {
            child->drawInRect(context, dirty, drawMain, drawOverlays, true);
        }
        if (meets && drawOverlays) {
            drawOverlay(context);
        }
    }
    // The siblings one after the other, not through each other: a long
    // chain of children needs no deep recursion.
    if (withSiblings) {
        for (AM_Tree* node = nextSibling; node; node = node->getNextSibling()) {
            if (AM_ViewControl* next = asControl(node)) {
                next->drawInRect(context, dirty, drawMain, drawOverlays, false);
            }
        }
    }
}
