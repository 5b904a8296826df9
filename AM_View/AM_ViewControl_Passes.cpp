// The control base: the editor menu's frame, PROPERTY lines from the
// property table, the hit test and the drawing pass over the tree.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "graphics/AM_Context.h"

#include <algorithm>
#include <array>

namespace {

// Rows a property table may fill (the inspector's room).
constexpr int32_t kPropertyRoom = 100;

AM_ViewControl* asControl(AM_Tree* node)
{
    return dynamic_cast<AM_ViewControl*>(node);
}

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

int32_t AM_ViewControl::buildEditMenu(const float point[2], bool show)
{
    if (!show) {
        return 1;
    }
    if (!viewMan) {
        return 0;
    }
    viewMan->openMenu(this, point, AM_MenuTable::EDITOR_MENU_TAG);
    viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    return viewMan->runMenu(0, 0);
}

bool AM_ViewControl::handleMenuCommand(const float*, int32_t, int32_t index, const AM_MenuEntry&)
{
    return index == 0;
}

void AM_ViewControl::writeLayoutProperties(std::FILE* file)
{
    if (!file) {
        return;
    }
    std::array<PropertyEntry, kPropertyRoom> rows{};
    const int32_t count = std::clamp(getPropertyNames(rows.data()), 0, kPropertyRoom);
    AM_PropertyLines::writeRows(file, "PROPERTY", "control", name, 0, rows.data(), count);
}

void AM_ViewControl::readLayoutProperty(const char* key, int32_t, const char* value)
{
    if (!key || !value) {
        return;
    }
    std::array<PropertyEntry, kPropertyRoom> rows{};
    const int32_t count = std::clamp(getPropertyNames(rows.data()), 0, kPropertyRoom);
    if (!AM_PropertyLines::applyValue(rows.data(), count, key, value, name, AM_ScriptPosition{})) {
        unknownProperty(key);
    }
}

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
        const bool meets = overlaps(bounds, dirty);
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
