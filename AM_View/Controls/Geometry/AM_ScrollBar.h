#pragma once
// AM_ScrollBar: a plain value record that a control embeds to scroll its own
// content along one axis. It keeps the scroll position, derives the thumb
// from the content and viewport sizes, turns presses and drags on the thumb
// or the track into positions snapped to a step, and draws track and thumb.
// The preset inspector and the tag filter each hold one for their lists.
//
// Design notes:
// - No virtual operations, no ownership: the owner sets orientation, step,
//   contentSize, viewport and track directly and sets thumbDirty whenever it
//   changes one of them.
// - States: idle (no dragStartPosition) -> dragging (hitTest on the thumb)
//   -> idle (the owner clears dragStartPosition and dragAnchor on release).
//   A track click passes through dragging inside hitTest and ends idle.
// - The thumb's length is visible size x visible size / contentSize: the
//   track is meant to be as long as the visible size.
// - Outside values: sizes, steps and points come from skins and lists, so
//   every division is guarded. Content not longer than the visible size (or
//   no finite number) is not scrollable: nothing is drawn and the position
//   is 0. A step of 0 or less (or NaN) means no snapping; a visible size of
//   0 means no drag. No operation stores a position that is not a finite
//   number: such a result leaves the position as it was.
// - Threads: the owner's, the editor (host main) thread.

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_GraphicsTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

struct AM_ScrollBar {
    static constexpr int32_t VERTICAL = 0;
    static constexpr int32_t HORIZONTAL = 1;

    /// 0 vertical (the axis is y), 1 horizontal (the axis is x).
    int32_t orientation = VERTICAL;
    /// Scroll offset in content units; after a drag a multiple of step
    /// within 0 .. largestPosition().
    float position = 0.0f;
    /// Snapping unit of position (one row, say); 0 or less: no snapping.
    float step = 0.0f;
    /// Total length of the content along the axis.
    float contentSize = 0.0f;
    /// The visible window onto the content; its height (vertical) or width
    /// (horizontal) is the visible size.
    Rect viewport;
    /// Where the bar is drawn and clicked.
    Rect track;
    /// Derived from the others (updateThumb).
    Rect thumb;
    /// Pointer position at which the current drag started.
    std::optional<Point> dragAnchor;
    /// position when the current drag started; present while dragging.
    std::optional<float> dragStartPosition;
    /// The thumb must be recomputed before it is used.
    bool thumbDirty = true;

    /// [main] The viewport's extent along the axis; 0 when it is negative
    /// or no finite number.
    float visibleSize() const
    {
        const float size = orientation == HORIZONTAL ? viewport.width : viewport.height;
        return std::isfinite(size) && size > 0.0f ? size : 0.0f;
    }

    /// [main] Whether the content is longer than the visible size.
    bool isScrollable() const { return std::isfinite(contentSize) && contentSize > visibleSize(); }

    /// [main] max(contentSize - visible size, 0); 0 while not scrollable.
    float largestPosition() const { return isScrollable() ? contentSize - visibleSize() : 0.0f; }

    /// [main] Recomputes the thumb: the track inset by half a unit on each
    /// side; along the axis it starts position x ratio in and is visible
    /// size x ratio long (ratio = visible size / contentSize, 1 while not
    /// scrollable). Clears thumbDirty.
    void updateThumb()
    {
        const float ratio = isScrollable() ? visibleSize() / contentSize : 1.0f;
        const float offset = std::isfinite(position) ? position : 0.0f;
        thumb = Rect{track.x + 0.5f, track.y + 0.5f, track.width - 1.0f, track.height - 1.0f};
        if (orientation == HORIZONTAL) {
            thumb.x += offset * ratio;
            thumb.width = visibleSize() * ratio;
        } else {
            thumb.y += offset * ratio;
            thumb.height = visibleSize() * ratio;
        }
        thumbDirty = false;
    }

    /// [main] A drag (or the release) to point: the distance along the axis
    /// from dragAnchor, scaled by contentSize / visible size, added to
    /// dragStartPosition, snapped to step (halves away from zero) and held
    /// to 0 .. largestPosition(). True when position changed (the thumb is
    /// then recomputed). Content that is not scrollable puts the position
    /// at 0. Without an anchor, with a visible size of 0 or a result that is
    /// no finite number, nothing changes.
    bool dragTo(Point point)
    {
        thumbDirty = true;
        const float previous = position;
        if (!isScrollable()) {
            position = 0.0f;
            return finishDrag(previous);
        }
        if (!dragAnchor || !dragStartPosition) {
            return false;
        }
        const float delta = axisOf(point) - axisOf(*dragAnchor);
        if (delta == 0.0f || !std::isfinite(delta)) {
            return false;
        }
        const float visible = visibleSize();
        if (visible <= 0.0f) {
            return false;
        }
        float target = contentSize / visible * delta + *dragStartPosition;
        if (step > 0.0f && std::isfinite(step)) {
            target = std::round(target / step) * step;
        }
        if (!std::isfinite(target)) {
            return false;
        }
        position = std::clamp(target, 0.0f, largestPosition());
        return finishDrag(previous);
    }

    /// [main] A mouse press at point; onThumb tells whether it lies on the
    /// thumb (edges included) of scrollable content. A press on the thumb
    /// starts a drag and returns false. A press in the track (edges
    /// included) moves the content by the press's distance from the track's
    /// centre, as dragTo does, ends there and returns true (so the owner
    /// refreshes); a press outside the track returns false.
    bool hitTest(Point point, bool& onThumb)
    {
        if (thumbDirty) {
            updateThumb();
        }
        onThumb = false;
        if (isScrollable() && contains(thumb, point)) {
            onThumb = true;
            dragAnchor = point;
            dragStartPosition = position;
            return false;
        }
        if (!contains(track, point)) {
            return false;
        }
        Point anchor = point;
        if (orientation == HORIZONTAL) {
            anchor.x = track.x + track.width * 0.5f;
        } else {
            anchor.y = track.y + track.height * 0.5f;
        }
        dragAnchor = anchor;
        dragStartPosition = position;
        dragTo(point);
        dragStartPosition.reset();
        dragAnchor.reset();
        return true;
    }

    /// [main] The owners' wheel: the position moves back by wheelSteps x
    /// step, held to 0 .. largestPosition(); without a step it stays. True
    /// when it changed.
    bool scrollBy(float wheelSteps)
    {
        const float previous = position;
        const float unit = step > 0.0f && std::isfinite(step) ? step : 0.0f;
        const float start = std::isfinite(position) ? position : 0.0f;
        const float target = start - wheelSteps * unit;
        if (!std::isfinite(target)) {
            return false;
        }
        position = std::clamp(target, 0.0f, largestPosition());
        thumbDirty = true;
        return position != previous;
    }

    /// [main] The owner's wheel: content that is not scrollable stays; else
    /// scrollBy, and when the position moved the thumb is recomputed. True
    /// when it moved.
    bool wheel(float wheelSteps)
    {
        if (!isScrollable() || !scrollBy(wheelSteps)) {
            return false;
        }
        updateThumb();
        return true;
    }

    /// [main] The owner's drag: moves a running thumb drag to point (no
    /// drag running, nothing changes). True when the position moved.
    bool dragThumb(Point point) { return dragStartPosition && dragTo(point); }

    /// [main] The owner's release: ends a running thumb drag at point. True
    /// when the position moved on the way.
    bool releaseThumb(Point point)
    {
        if (!dragStartPosition) {
            return false;
        }
        const bool changed = dragTo(point);
        dragStartPosition.reset();
        dragAnchor.reset();
        return changed;
    }

    /// [main] Track (trackColour, may be null), its outline of width 1
    /// (borderColour, may be null) and the thumb (thumbColour), clipped to
    /// the viewport. Nothing without a thumb colour or while the content is
    /// not scrollable.
    void draw(AM_Context& context, const AM_Colour* trackColour, const AM_Colour* borderColour,
              const AM_Colour* thumbColour)
    {
        if (!thumbColour || !isScrollable()) {
            return;
        }
        if (thumbDirty) {
            updateThumb();
        }
        context.pushClip();
        context.intersectClipRect(viewport);
        if (trackColour) {
            context.setColour(trackColour);
            context.fillRect(track);
        }
        if (borderColour) {
            context.setColour(borderColour);
            context.strokeRect(track, 1.0f);
        }
        context.setColour(thumbColour);
        context.fillRect(thumb);
        context.popClip();
    }

private:
    float axisOf(Point point) const { return orientation == HORIZONTAL ? point.x : point.y; }

    static bool contains(const Rect& rect, Point point)
    {
        return point.x >= rect.x && point.x <= rect.x + rect.width && point.y >= rect.y &&
               point.y <= rect.y + rect.height;
    }

    bool finishDrag(float previous)
    {
        if (position == previous) {
            return false;
        }
        updateThumb();
        return true;
    }
};
