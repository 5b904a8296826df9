// The view manager: dirty rectangles, the redraw through the drawing
// context, the overlay panes above the control tree, the modal depth and
// the blocked rectangle. Everything runs on the main thread.
//
// A listed overlay pane is drawn by the overlay pass alone, through its
// drawAsOverlay (a pane on an overlay level skips itself in the tree's
// pass); the control base's drawOverlay is the lock marker of the tree's
// pass and is not what the overlay pass calls.

#include "AM_View/ViewMan/AM_ViewMan.h"

#include "AM_View/AM_OverlayOrderListener.h"
#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_Context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

float area(const float rect[4])
{
    return rect[2] * rect[3];
}

bool isEmpty(const float rect[4])
{
    return area(rect) < 1.0f;
}

void unite(const float a[4], const float b[4], float out[4])
{
    const float left = std::min(a[0], b[0]);
    const float top = std::min(a[1], b[1]);
    const float right = std::max(a[0] + a[2], b[0] + b[2]);
    const float bottom = std::max(a[1] + a[3], b[1] + b[3]);
    out[0] = left;
    out[1] = top;
    out[2] = right - left;
    out[3] = bottom - top;
}

// rect cut to clip; false when nothing of it is left.
bool cutToClip(float rect[4], const float clip[4])
{
    const float left = std::max(rect[0], clip[0]);
    const float upper = std::max(rect[1], clip[1]);
    const float right = std::min(rect[0] + rect[2], clip[0] + clip[2]);
    const float lower = std::min(rect[1] + rect[3], clip[1] + clip[3]);
    if (!(right > left && lower > upper)) {
        return false;
    }
    rect[0] = left;
    rect[1] = upper;
    rect[2] = right - left;
    rect[3] = lower - upper;
    return true;
}

// Records clipped among the eight dirty rectangles: dropped when one holds
// it, else merged with one where that wastes little (its slot emptied and
// the union left in next: true, record next afresh), else put in a free
// slot or, with none free, united with the slot it grows least.
bool recordDirtyRect(float (&dirtyRects)[8][4], bool& hasDirtyRect, const float clipped[4], float next[4])
{
    if (!hasDirtyRect) {
        std::copy(clipped, clipped + 4, dirtyRects[0]);
        hasDirtyRect = true;
        return false;
    }
    int32_t freeSlot = -1;
    int32_t leastSlot = -1;
    float leastGrowth = 0.0f;
    for (int32_t i = 0; i < 8; ++i) {
        float* slot = dirtyRects[i];
        if (isEmpty(slot)) {
            if (freeSlot < 0) {
                freeSlot = i;
            }
            continue;
        }
        float united[4];
        unite(clipped, slot, united);
        const float unitedArea = area(united);
        if (unitedArea == area(slot)) {
            return false; // inside a recorded one
        }
        if (unitedArea == area(clipped)) {
            std::memset(slot, 0, sizeof(float) * 4);
            std::copy(clipped, clipped + 4, next);
            return true;
        }
        if (area(clipped) + area(slot) + 500.0f > unitedArea) {
            std::memset(slot, 0, sizeof(float) * 4);
            std::copy(united, united + 4, next);
            return true;
        }
        const float growth = unitedArea - area(slot);
        if (leastSlot < 0 || growth < leastGrowth) {
            leastSlot = i;
            leastGrowth = growth;
        }
    }
    if (leastSlot >= 0 && leastGrowth <= area(clipped)) {
        unite(clipped, dirtyRects[leastSlot], next);
        std::memset(dirtyRects[leastSlot], 0, sizeof(float) * 4);
        return true;
    }
    if (freeSlot >= 0) {
        std::copy(clipped, clipped + 4, dirtyRects[freeSlot]);
    } else if (leastSlot >= 0) {
        float united[4];
        unite(clipped, dirtyRects[leastSlot], united);
        std::copy(united, united + 4, dirtyRects[leastSlot]);
    }
    return false;
}

// Edges included: rectangles that only share a border touch.
bool touches(const float a[4], const float b[4])
{
    return a[0] <= b[0] + b[2] && b[0] <= a[0] + a[2] && a[1] <= b[1] + b[3] && b[1] <= a[1] + a[3];
}

Rect toRect(const float rect[4])
{
    return Rect{rect[0], rect[1], rect[2], rect[3]};
}

bool inEditState(const AM_ViewControl* pane)
{
    return (pane->getState() & AM_ViewControl::STATE_EDIT) != 0;
}

// Limits drawing to rect inside a pushed clip level. Every context clips
// its pixels to it, a library's clip included: without that the first top
// control's background covered the whole window image at every dirty
// rectangle, and areas drawn before lost what they showed.
void clipTo(AM_Context& context, const float rect[4])
{
    context.setClipRect(toRect(rect));
}

// Takes pane out of the list without telling it; true when it was listed.
bool unlistOverlayPane(AM_ViewControl** panes, int32_t capacity, const AM_ViewControl* pane)
{
    if (!panes || !pane) {
        return false;
    }
    int32_t place = 0;
    while (place < capacity && panes[place] != pane) {
        ++place;
    }
    if (place == capacity) {
        return false;
    }
    for (int32_t i = place; i + 1 < capacity; ++i) {
        panes[i] = panes[i + 1];
    }
    panes[capacity - 1] = nullptr;
    return true;
}

// Tells a control that restacks (the cable plugs) that it joined or left the list.
void tellOverlayOrder(AM_ViewControl* pane, AM_ViewControl** panes, AM_ViewControl** second, int32_t capacity,
                      bool joined, int32_t value)
{
    if (auto* listener = dynamic_cast<AM_OverlayOrderListener*>(pane)) {
        listener->overlayOrderChanged(panes, second, capacity, joined, value);
    }
}

} // namespace

bool AM_ViewMan::isRedrawPending()
{
    for (const float* slot : dirtyRects) {
        if (!isEmpty(slot)) {
            return true;
        }
    }
    return false;
}

void AM_ViewMan::setInvalidationClip(const float* rect)
{
    hasInvalidationClip = rect != nullptr;
    if (rect) {
        std::copy(rect, rect + 4, invalidationClip);
    }
}

void AM_ViewMan::invalidateRect(const float* rect)
{
    if (!firstTopControl) {
        return;
    }
    const float* top = firstTopControl->getBounds();
    float next[4];
    std::copy(rect ? rect : top, (rect ? rect : top) + 4, next);
    if (hasInvalidationClip && !cutToClip(next, invalidationClip)) {
        return;
    }
    // Clipped to the first top control; the loop restarts with a merged
    // rectangle instead of recursing.
    for (;;) {
        float clipped[4];
        clipped[0] = std::max(next[0], top[0]);
        clipped[1] = std::max(next[1], top[1]);
        clipped[2] = next[2] - std::max(0.0f, clipped[0] + next[2] - (top[0] + top[2]));
        clipped[3] = next[3] - std::max(0.0f, clipped[1] + next[3] - (top[1] + top[3]));
        if (clipped[2] < 1.0f || clipped[3] < 1.0f) {
            return;
        }
        if (!recordDirtyRect(dirtyRects, hasDirtyRect, clipped, next)) {
            return;
        }
    }
}

void AM_ViewMan::redrawDirtyRects(const float* rect)
{
    redraw(rect);
}

void AM_ViewMan::redraw(const float* rect)
{
    AM_Context* context = getDrawContext();
    if (!context) {
        return;
    }
    // Text antialiasing is the window's: read here so that a missing entry
    // is stored as "YES" before the first pass.
    if (!findPreference("AllViews", "Text Antialiasing", 0)) {
        setPreferenceQuietly("AllViews", "Text Antialiasing", "YES", 0, 0, true);
    }
    if (rect) {
        drawDirtyRect(*context, rect, true);
        return;
    }
    for (int32_t pass = 0; pass < 8; ++pass) {
        for (int32_t looked = 0; looked < 8; ++looked) {
            float* slot = dirtyRects[dirtyRectCursor];
            dirtyRectCursor = (dirtyRectCursor + 1) & 7;
            float taken[4];
            std::copy(slot, slot + 4, taken);
            std::memset(slot, 0, sizeof(float) * 4);
            // Area 1 counts as recorded, as everywhere else: a one-unit
            // rectangle is drawn, not silently dropped.
            if (!isEmpty(taken)) {
                drawDirtyRect(*context, taken, false);
                break;
            }
        }
    }
}

void AM_ViewMan::redrawAll()
{
    if (firstTopControl) {
        float bounds[4];
        std::copy(firstTopControl->getBounds(), firstTopControl->getBounds() + 4, bounds);
        redraw(bounds);
    }
}

void AM_ViewMan::drawAroundBlocked(AM_Context& context, const float part[4], const float whole[4], bool explicitRect)
{
    if (part[2] <= 0.0f || part[3] <= 0.0f) {
        return;
    }
    context.pushClip();
    clipTo(context, part);
    firstTopControl->drawInRect(context, part, true, true, true);
    if (explicitRect && overlaysApply()) {
        for (int32_t i = 0; i < MAX_OVERLAY_PANES && overlayPanes[i]; ++i) {
            AM_ViewControl* pane = overlayPanes[i];
            if (touches(pane->getDrawBounds(), whole) || inEditState(pane)) {
                pane->drawAsOverlay(context, part);
            }
        }
    }
    context.popClip();
}

void AM_ViewMan::drawDirtyRect(AM_Context& context, const float rect[4], bool explicitRect)
{
    if (!firstTopControl) {
        return;
    }
    if (blockedRect[2] > 0.0f && touches(rect, blockedRect)) {
        drawBandsAroundBlocked(context, rect, explicitRect);
        return;
    }
    float snapped[4];
    snapToDevicePixels(rect, snapped);
    context.pushClip();
    clipTo(context, snapped);
    bool covered = false;
    if (overlaysApply()) {
        for (int32_t i = 0; i < MAX_OVERLAY_PANES && overlayPanes[i] && !covered; ++i) {
            AM_ViewControl* pane = overlayPanes[i];
            if ((touches(pane->getBounds(), snapped) || inEditState(pane)) && pane->coversRect(snapped)) {
                covered = true;
            }
        }
    }
    if (!covered) {
        firstTopControl->drawInRect(context, snapped, true, true, true);
    }
    if (overlaysApply()) {
        drawOverlaysInto(context, snapped, explicitRect);
    }
    queueWindowCopy(snapped);
    context.popClip();
}

// Bands above, below, left and right of the blocked area; each one shrinks
// what is left. They reach the window like any other area.
void AM_ViewMan::drawBandsAroundBlocked(AM_Context& context, const float rect[4], bool explicitRect)
{
    float remaining[4];
    std::copy(rect, rect + 4, remaining);
    const float* b = blockedRect;
    auto drawBand = [&](const float part[4]) {
        float band[4];
        std::copy(part, part + 4, band);
        drawAroundBlocked(context, band, rect, explicitRect);
        queueWindowCopy(band);
    };
    if (remaining[1] < b[1]) {
        const float height = b[1] - remaining[1];
        const float part[4] = {remaining[0], remaining[1], remaining[2], height};
        drawBand(part);
        remaining[1] += height;
        remaining[3] -= height;
    }
    if (remaining[1] + remaining[3] > b[1] + b[3]) {
        const float top = b[1] + b[3];
        const float part[4] = {remaining[0], top, remaining[2], remaining[1] + remaining[3] - top};
        drawBand(part);
        remaining[3] = top - remaining[1];
    }
    if (remaining[0] < b[0]) {
        const float width = b[0] - remaining[0];
        const float part[4] = {remaining[0], remaining[1], width, remaining[3]};
        drawBand(part);
        remaining[0] += width;
        remaining[2] -= width;
    }
    if (remaining[0] + remaining[2] > b[0] + b[2]) {
        const float left = b[0] + b[2];
        const float part[4] = {left, remaining[1], remaining[0] + remaining[2] - left, remaining[3]};
        drawBand(part);
    }
}

// Snapped outward to whole device pixels with one pixel of margin,
// never past the first top control.
void AM_ViewMan::snapToDevicePixels(const float rect[4], float snapped[4])
{
    const float scale = getScale();
    const float* top = firstTopControl->getBounds();
    const float left = std::max(0.0f, std::floor(rect[0] * scale) - 1.0f);
    const float upper = std::max(0.0f, std::floor(rect[1] * scale) - 1.0f);
    const float right = std::min(std::ceil((rect[0] + rect[2]) * scale) + 1.0f, std::ceil((top[0] + top[2]) * scale));
    const float bottom =
        std::min(std::ceil((rect[1] + rect[3]) * scale) + 1.0f, std::ceil((top[1] + top[3]) * scale));
    const float inverse = getInverseScale();
    snapped[0] = left * inverse;
    snapped[1] = upper * inverse;
    snapped[2] = (right - left) * inverse;
    snapped[3] = (bottom - upper) * inverse;
}

void AM_ViewMan::drawOverlaysInto(AM_Context& context, const float snapped[4], bool explicitRect)
{
    for (int32_t i = 0; i < MAX_OVERLAY_PANES && overlayPanes[i]; ++i) {
        AM_ViewControl* pane = overlayPanes[i];
        if (touches(pane->getDrawBounds(), snapped) || (explicitRect && inEditState(pane))) {
            // A given rectangle keeps the clip the pass set; each pane of
            // the dirty pass gets it again after the one before.
            if (!explicitRect) {
                context.popClip();
                context.pushClip();
                clipTo(context, snapped);
            }
            pane->drawAsOverlay(context, snapped);
        }
    }
}

bool AM_ViewMan::overlayCovers(const float rect[4])
{
    if (!overlaysApply() || !rect) {
        return false;
    }
    bool covers = false;
    // Every pane is asked, also after one answered true.
    for (int32_t i = 0; i < MAX_OVERLAY_PANES && overlayPanes[i]; ++i) {
        AM_ViewControl* pane = overlayPanes[i];
        if (touches(pane->getDrawBounds(), rect) || inEditState(pane)) {
            covers = pane->coversRect(rect) || covers;
        }
    }
    return covers;
}

void AM_ViewMan::addOverlayPane(AM_ViewControl* pane, bool insert, int32_t value)
{
    if (!pane) {
        return;
    }
    if (!overlayPanes) {
        overlayPanes = std::make_unique<AM_ViewControl*[]>(MAX_OVERLAY_PANES);
        overlayPaneShadow = std::make_unique<AM_ViewControl*[]>(MAX_OVERLAY_PANES);
    }
    const bool wasListed = unlistOverlayPane(overlayPanes.get(), MAX_OVERLAY_PANES, pane);
    if (!insert) {
        if (wasListed) {
            tellOverlayOrder(pane, overlayPanes.get(), overlayPaneShadow.get(), MAX_OVERLAY_PANES, false, value);
        }
        return;
    }
    const int32_t layer = pane->getOverlayLevel();
    int32_t place = 0;
    while (place < MAX_OVERLAY_PANES && overlayPanes[place] && overlayPanes[place]->getOverlayLevel() <= layer) {
        ++place;
    }
    if (place == MAX_OVERLAY_PANES) {
        // Full, and nothing listed lies above it.
        if (wasListed) {
            tellOverlayOrder(pane, overlayPanes.get(), overlayPaneShadow.get(), MAX_OVERLAY_PANES, false, value);
        }
        return;
    }
    if (overlayPanes[place]) {
        // The panes behind it move up; on a full list the last drops out.
        for (int32_t i = MAX_OVERLAY_PANES - 1; i > place; --i) {
            overlayPanes[i] = overlayPanes[i - 1];
        }
    }
    overlayPanes[place] = pane;
    // The control may restack others (and they again): the list is complete here.
    tellOverlayOrder(pane, overlayPanes.get(), overlayPaneShadow.get(), MAX_OVERLAY_PANES, true, value);
}

bool AM_ViewMan::removeOverlayPane(AM_ViewControl* pane)
{
    if (!unlistOverlayPane(overlayPanes.get(), MAX_OVERLAY_PANES, pane)) {
        return false;
    }
    tellOverlayOrder(pane, overlayPanes.get(), overlayPaneShadow.get(), MAX_OVERLAY_PANES, false, 0);
    return true;
}

int32_t AM_ViewMan::findOverlayPane(const AM_ViewControl* pane)
{
    if (!overlayPanes || !pane) {
        return -1;
    }
    for (int32_t i = 0; i < MAX_OVERLAY_PANES; ++i) {
        if (overlayPanes[i] == pane) {
            return i;
        }
    }
    return -1;
}

AM_ViewControl* AM_ViewMan::getOverlayPane(int32_t index) const
{
    return overlayPanes && index >= 0 && index < MAX_OVERLAY_PANES ? overlayPanes[index] : nullptr;
}

void AM_ViewMan::freeOverlayPanes()
{
    overlayPanes.reset();
    overlayPaneShadow.reset();
}

void AM_ViewMan::changeModalDepth(bool enter)
{
    const int32_t old = modalDepth;
    modalDepth = enter ? old + 1 : std::max(0, old - 1);
    if ((old == 0) != (modalDepth == 0)) {
        redrawAll();
    }
}

void AM_ViewMan::setBlockedRect(const float* rect)
{
    if (rect) {
        std::copy(rect, rect + 4, blockedRect);
    } else {
        std::memset(blockedRect, 0, sizeof blockedRect);
    }
}

void AM_ViewMan::setTransientRect(const float* rect)
{
    if (rect) {
        std::copy(rect, rect + 4, transientRect);
    } else {
        std::memset(transientRect, 0, sizeof transientRect);
    }
}
