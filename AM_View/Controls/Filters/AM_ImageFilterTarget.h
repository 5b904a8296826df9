#pragma once
// What the four image-filter controls (standard, bump, shadow and bevel,
// noise texture) share: the gate that decides whether a filter runs at its
// turn in the pane's drawing order, the choice of the context it rewrites,
// and the blend-mode choice list of their inspector rows.
//
// Design notes:
// - A filter runs only while it is shown, out of edit mode (every control
//   is made in edit mode; the view manager clears it when the editor
//   opens), and when its rectangle meets the dirty one (touching counts).
// - Target: the context the filter is drawn into when its buffer is the
//   parent's rectangle at that context's scale (a pane's off-screen image),
//   else the parent pane's own off-screen context; nothing without one or
//   without pixels. The Linux window's context draws with cairo and has no
//   pixel buffer, so a filter whose target would be the window changes
//   nothing: the window is redrawn one dirty area at a time while a filter
//   rewrites its whole buffer, which would filter again, at every pass,
//   what was not drawn anew. A filter belongs in a pane with an image.
// - Saved lines: besides the rows that differ from their table default,
//   the rows at a table default that differs from the start value.
// - The pixel work itself is the image-filter kernels'
//   (graphics/AM_ViewGraphicFilters.h); the controls only call them.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>
#include <cstdio>

class AM_Context;

namespace AM_ImageFilterTarget {

/// [main] The filter's parent control, or null.
AM_ViewControl* parentOf(AM_ViewControl& filter);

/// [main] The filter's affected rectangle: the parent's bounds when
/// useParent is set and there is a parent, else its own.
float* affectedBounds(AM_ViewControl& filter, bool useParent);

/// [main] Whether the filter runs this pass: shown, not in edit mode, and
/// area meets dirty (touching edges count).
bool passesGate(const AM_ViewControl& filter, const float area[4], const float dirty[4]);

/// [any] Whether ctx's buffer is the rectangle of width x height editor
/// units at ctx's scale: at scale 1 the sides are compared as floats; at
/// another scale with the scaled sides rounded down, as the editor's window
/// is sized (a comparison with the unscaled sides never held there, so a
/// filter of a root-level pane did not run at 200 %).
bool bufferMatches(const AM_Context& ctx, float width, float height);

/// [main] ctx when it has pixels and its buffer matches the parent's
/// rectangle, else the parent's off-screen context; null when that is
/// missing or has no pixels, or without a parent.
AM_Context* chooseTarget(AM_Context& ctx, AM_ViewControl* parent);

/// [main] The parent's off-screen context when it has pixels, else null.
AM_Context* parentOffscreen(AM_ViewControl* parent);

/// [main] The PROPERTY lines the table leaves out although a reader would
/// not restore them: rows whose value equals the row's default but not the
/// value a new control starts with. The script writer leaves out rows at
/// their default, and a reader leaves a missing row at the start value, so
/// without these lines such a value (a shadow's "inside" on, its "depth"
/// 0.5, a standard filter's "Colour BlendMode" "selected") was lost on every
/// save and reload. initialRows: the same table over a new control's values.
void writeRowsAtTableDefault(std::FILE* file, const char* controlName, const PropertyEntry* rows,
                             const PropertyEntry* initialRows, int32_t count);

/// [any] The shared blend-mode names as an inspector choice list, ended by
/// an empty name: 0 "selected" ... 12 "erase".
const char (*blendModeChoices())[32];

} // namespace AM_ImageFilterTarget
