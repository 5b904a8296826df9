/*
 * Shows a curve through a list of points and lets the pointer, the context menu, a palette and a
 * range slider edit or zoom it. Points keep their stored index while they are dragged past each
 * other; neighbours are found by x when a segment is needed. A press runs hitTest, which leaves
 * its answer in dragKind, hitIndex, hitSegment and hitT, and then copies the points to snapshot.
 * Point, segment and band drags restart from that copy at each step, while handle drags write to
 * the current points. Handles are stored relative to the ends of their segment, so they can be
 * fitted in screen units.
 */
#include "AM_View/Controls/Splines/AM_UnorderedSplineEditor.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlFrame.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int32_t kSplineTypes[] = {AM_ParamTypeData};
const int32_t kZoomTypes[] = {AM_ParamTypeInteger};
const PortDefinition kPorts[] = {{0, "Spline", 1, kSplineTypes}, {1, "ZoomX", 1, kZoomTypes}};
// Each name has a row of 32 bytes, so 31 characters and the terminator are the limit.
const char kColourSlots[][32] = {"Background", "Border",     "Grid",       "Loop",  "Dot",       "DotSelect",
                                 "Line",       "LineSelect", "LineHilite", "Knots", "SelectRect"};
const char kGraphicSlots[][32] = {"GSwitchBackground"};

// The band colour when the skin leaves "SelectRect" empty.
constexpr float kBandRGBA[4] = {0.0f, 0.7f, 0.3f, 0.2f};
// Pixels around the plot that still take presses, handles and points.
constexpr float kHitMargin = 5.0f;
// Wider than the hit margin: a press 6 pixels outside the plot grabs nothing but still starts a
// band, while one 9 pixels outside just clears the selection.
constexpr float kBandMargin = 8.0f;
// In pixels, compared with a strict less-than: a point exactly 10 pixels away is not grabbed.
constexpr float kGrabDistance = 10.0f;
constexpr float kSegmentDistance = 5.0f;
// The loop in hitSegmentAt runs from 0 up to and including this number, so t takes 64 values from
// 0 to 1 with both ends among them.
constexpr int32_t kSegmentSamples = 63;

bool inside(const Rect& r, SplineXY p)
{
    // All four edges count as inside; a NaN coordinate fails the comparisons and counts as
    // outside.
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

Rect grown(const Rect& r, float by)
{
    return Rect{r.x - by, r.y - by, r.width + 2.0f * by, r.height + 2.0f * by};
}

float distance(SplineXY a, SplineXY b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The rectangle between two corners, cut to within (an empty rectangle at
// its own corner when they do not overlap).
Rect bandBetween(SplineXY a, SplineXY b, const Rect& within)
{
    // The corners may come in any order: (30, 50) and (10, 20) give x 10, y 20, width 20, height
    // 30. If within begins at x = 15, the cut leaves x 15 and width 15.
    Rect band{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    const float left = std::max(band.x, within.x);
    const float top = std::max(band.y, within.y);
    const float right = std::min(band.x + band.width, within.x + within.width);
    const float bottom = std::min(band.y + band.height, within.y + within.height);
    if (right < left || bottom < top) {
        return Rect{band.x, band.y, 0.0f, 0.0f};
    }
    return Rect{left, top, right - left, bottom - top};
}

float clamp01(float v)
{
    // NaN is tested first because std::clamp would hand it back unchanged; it becomes the middle,
    // 0.5.
    return std::isnan(v) ? 0.5f : std::clamp(v, 0.0f, 1.0f);
}

PaletteEntry makeEntry(uint32_t id, const char* label, uint32_t kind)
{
    PaletteEntry e;
    e.id = id;
    std::strncpy(e.label, label, sizeof e.label - 1);
    e.shown = 1;
    e.reserved = 1;
    e.kind = kind;
    return e;
}

Point toPoint(SplineXY p)
{
    return Point{p.x, p.y};
}

} // namespace

AM_UnorderedSplineEditor::AM_UnorderedSplineEditor(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    printFormatted(name, "%s %d", "SplineWave", id);
    setCreator(&create);
    // The counts 2, 11 and 1 are the lengths of kPorts, kColourSlots and kGraphicSlots and have to
    // change with those tables.
    registerColourGraphicSlots(0, 2, kPorts, 0, nullptr, 11, kColourSlots, 1, kGraphicSlots, false);
    points = SplinePointList::defaultList();
    // The slots are filled by position and updatePaletteEntryStates writes them in the same order.
    // The first four exclude each other, as they all stand for values of editMode; the last is a
    // switch of its own for showHandles.
    paletteEntries[0] = makeEntry(ENTRY_CUT, "Cut", 2);
    paletteEntries[1] = makeEntry(ENTRY_L, "L", 2);
    paletteEntries[2] = makeEntry(ENTRY_S, "S", 2);
    paletteEntries[3] = makeEntry(ENTRY_Q, "Q", 2);
    paletteEntries[4] = makeEntry(ENTRY_HANDLES, "HS", 1);
}

AM_UnorderedSplineEditor::~AM_UnorderedSplineEditor()
{
    // Both links are undone here so that neither the palette nor the slider keeps a client that no
    // longer exists.
    if (AM_View_Palette* palette = getPalette()) {
        palette->setClient(this, false);
    }
    if (AM_View_RangeSlider* slider = getSlider()) {
        slider->setClient(this, false);
    }
}

AM_ViewControl* AM_UnorderedSplineEditor::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_UnorderedSplineEditor(owner, rect);
}

int32_t AM_UnorderedSplineEditor::getPropertyNames(PropertyEntry* out)
{
    // The rows hold the addresses of the members, so an edit of a row reaches the drawing code
    // directly. The base class continues at out + 2; that offset and the 2 in the sum must both
    // match the number of rows written here, and out needs room for both sets.
    out[0] = makePropertyRow("Line Width", PropertyEntry::FLOAT, &lineWidth, 1, 5, 3, 0.1f);
    out[1] = makePropertyRow("Dot Radius", PropertyEntry::FLOAT, &dotRadius, 2, 6, 4, 0.1f);
    return 2 + AM_ViewControl::getPropertyNames(out + 2);
}

void AM_UnorderedSplineEditor::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_ControlMessage::FORGET_CONTROL && sender) {
        // The slider or palette is deleted in the skin editor, still whole.
        AM_View_RangeSlider* slider = getSlider();
        if (slider && static_cast<AM_Object*>(slider) == sender) {
            slider->setClient(this, false);
        }
        AM_View_Palette* palette = getPalette();
        if (palette && static_cast<AM_Object*>(palette) == sender) {
            palette->setClient(this, false);
        }
    }
    AM_ViewControl::handleMessage(sender, type, value, data);
}

void AM_UnorderedSplineEditor::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    AM_ViewControl::readLayoutProperty(key, id, value);
    holdPropertyRow(key, "UnoSplineWave");
}

bool AM_UnorderedSplineEditor::takesPointerAt(const float*, int32_t)
{
    return false;
}

void AM_UnorderedSplineEditor::doubleClick(const float*, int32_t) {}

void AM_UnorderedSplineEditor::onTimer() {}

// --- Coordinates -----------------------------------------------------------------------

Rect AM_UnorderedSplineEditor::getPlotRect() const
{
    // Ten units are taken off every side: bounds of 256 x 64 leave a plot of 236 x 44. Bounds
    // smaller than 20 give a negative size, which screenToData replaces with MIN_PLOT before it
    // divides.
    return Rect{bounds[0] + 10.0f, bounds[1] + 10.0f, bounds[2] - 20.0f, bounds[3] - 20.0f};
}

float AM_UnorderedSplineEditor::spanOr(float span) const
{
    // A span of 0 asks for the points' own width. Loops fetch it once and pass it on, which saves
    // measuring the list again for every point.
    if (span == 0.0f) {
        span = points.xSpan();
    }
    // The result is always positive and finite, since dataToScreen divides by it; a zero,
    // negative, infinite or NaN width becomes 1.
    return span > 0.0f && std::isfinite(span) ? span : 1.0f;
}

float AM_UnorderedSplineEditor::windowWidth() const
{
    const float w = zoomEnd - zoomStart;
    // Also catches NaN, which fails the comparison and yields MIN_WINDOW, so dataToScreen has a
    // positive divisor.
    return w >= MIN_WINDOW ? w : MIN_WINDOW;
}

SplineXY AM_UnorderedSplineEditor::dataToScreen(SplineXY p, float span) const
{
    const Rect plot = getPlotRect();
    // x goes from data to a fraction of the span, then to a place in the zoom window; y is turned
    // over, as 1 lies at the top. With the plot at x 10 and 236 wide, span 4 and window 0.25 to
    // 0.75, p.x = 2 gives (0.5 - 0.25) * 236 / 0.5 + 10 = 128, the middle of the plot.
    return {plot.x + (p.x / spanOr(span) - zoomStart) * plot.width / windowWidth(), plot.y + (1.0f - p.y) * plot.height};
}

SplineXY AM_UnorderedSplineEditor::screenToData(SplineXY s, float span) const
{
    const Rect plot = getPlotRect();
    const float w = std::max(plot.width, MIN_PLOT);
    const float h = std::max(plot.height, MIN_PLOT);
    // The reverse of dataToScreen. Nothing is clamped: a pointer outside the plot gives values
    // beyond the visible window or outside 0..1, and the callers that store them hold them in
    // range.
    return {((s.x - plot.x) / w * windowWidth() + zoomStart) * spanOr(span), 1.0f - (s.y - plot.y) / h};
}

SegmentBezier AM_UnorderedSplineEditor::getSegmentBezier(int32_t start, int32_t end, bool toScreen)
{
    const int32_t n = points.validCount();
    // start and end are stored indices, not places in the x order, and should be neighbours with
    // the smaller x first. An index outside the list gives a default segment instead of a read
    // past the valid points.
    if (start < 0 || start >= n || end < 0 || end >= n) {
        return SegmentBezier{};
    }
    // The segment is built in data units and its four points are then mapped with one common span.
    SegmentBezier b = AM_Spline::segmentBetween(points.points[start], points.points[end]);
    if (toScreen) {
        const float span = spanOr(0.0f);
        b.p0 = dataToScreen(b.p0, span);
        b.p1 = dataToScreen(b.p1, span);
        b.p2 = dataToScreen(b.p2, span);
        b.p3 = dataToScreen(b.p3, span);
    }
    return b;
}

SplineXY AM_UnorderedSplineEditor::getHandlePosition(int32_t k, bool outHandle, bool toScreen)
{
    if (outHandle) {
        // The out handle of a point is P1 of the segment to its successor, the in handle is P2 of
        // the segment from its predecessor. A point without that neighbour falls through to the
        // end, where its own position is the answer.
        const int32_t j = points.successorOf(k);
        if (j >= 0) {
            return getSegmentBezier(k, j, toScreen).p1;
        }
    } else {
        const int32_t i = points.predecessorOf(k);
        if (i >= 0) {
            return getSegmentBezier(i, k, toScreen).p2;
        }
    }
    const SplinePoint& p = points.points[std::clamp(k, 0, SplinePointList::CAPACITY - 1)];
    return toScreen ? dataToScreen({p.x, p.y}, 0.0f) : SplineXY{p.x, p.y};
}

// --- Hit test ------------------------------------------------------------------------------

int32_t AM_UnorderedSplineEditor::hitTest(const float point[2])
{
    const SplineXY at{point[0], point[1]};
    const Rect area = grown(getPlotRect(), kHitMargin);
    // Nothing is assigned on this path, so hitIndex and hitSegment can still hold an earlier hit;
    // callers go by the returned kind.
    if (!inside(area, at)) {
        return DRAG_NONE;
    }
    const int32_t n = points.validCount();
    // The order is the priority: a handle lying over a point or a curve wins, then a point wins
    // over a curve. With fewer than two points there is no segment and so no handle.
    if (showHandles && n >= 2) {
        bool out = false;
        if (const int32_t k = nearestHandle(at, out); k >= 0) {
            hitIndex = k;
            return out ? DRAG_OUT_HANDLE : DRAG_IN_HANDLE;
        }
    }
    if (const int32_t k = nearestPoint(at); k >= 0) {
        hitIndex = k;
        return DRAG_POINT;
    }
    return hitSegmentAt(at) ? DRAG_SEGMENT : DRAG_NONE;
}

// The selected point whose in or out handle (out) lies nearest at, within
// the grab distance; -1 for none.
int32_t AM_UnorderedSplineEditor::nearestHandle(SplineXY at, bool& foundOut)
{
    const int32_t n = points.validCount();
    float best = kGrabDistance;
    int32_t found = -1;
    for (int32_t side = 0; side < 2; ++side) {
        const bool out = side == 1;
        // Stored index 0 is skipped for in handles and the last index for out handles, because
        // these two are the fixed ends of the curve. In handles are searched first and a later one
        // must be strictly nearer, so an in handle wins a tie.
        for (int32_t k = out ? 0 : 1; k < (out ? n - 1 : n); ++k) {
            const int32_t neighbour = out ? points.successorOf(k) : points.predecessorOf(k);
            // Matches drawPoints, which shows handles of selected points alone: what is not drawn
            // cannot be grabbed.
            if (!points.points[k].selected || neighbour < 0) {
                continue;
            }
            const float d = distance(at, getHandlePosition(k, out, true));
            if (d < best) {
                best = d;
                found = k;
                foundOut = out;
            }
        }
    }
    return found;
}

// The point nearest at within the grab distance; -1 for none.
int32_t AM_UnorderedSplineEditor::nearestPoint(SplineXY at) const
{
    const int32_t n = points.validCount();
    const float span = spanOr(0.0f);
    float best = kGrabDistance;
    int32_t found = -1;
    for (int32_t k = 0; k < n; ++k) {
        const float d = distance(at, dataToScreen({points.points[k].x, points.points[k].y}, span));
        // Strictly nearer, so of two points at the same place the one with the lower stored index
        // is taken.
        if (d < best) {
            best = d;
            found = k;
        }
    }
    return found;
}

// The segment (between neighbours in x) whose curve passes nearest at,
// within the segment distance: solved for at.x inside its box, sampled in
// a box a little wider. Sets hitSegment and hitT; false for none.
bool AM_UnorderedSplineEditor::hitSegmentAt(SplineXY at)
{
    SplinePointList sorted;
    points.sortedCopy(sorted);
    float best = kSegmentDistance;
    // Keeps the best hit over all segments and both methods below. The members are written only on
    // an improvement, so they stay as they were when no curve is near enough.
    const auto take = [&](int32_t a, int32_t b, float t, float d) {
        if (d < best) {
            best = d;
            hitSegment[0] = a;
            hitSegment[1] = b;
            hitT = t;
        }
    };
    for (int32_t i = 0; i + 1 < sorted.count; ++i) {
        // sorted gives the neighbours in x; index leads back to the place in points, which is what
        // the edit methods expect.
        const int32_t a = sorted.points[i].index;
        const int32_t b = sorted.points[i + 1].index;
        const SegmentBezier s = getSegmentBezier(a, b, true);
        const float left = std::min(s.p0.x, s.p3.x);
        const float width = std::fabs(s.p3.x - s.p0.x);
        const float top = std::min(s.p0.y, s.p3.y) - kSegmentDistance;
        const float height = std::fabs(s.p3.y - s.p0.y) + 2.0f * kSegmentDistance;
        if (inside(Rect{left, top, width, height}, at)) {
            // Finds the curve's point at the pointer's own x and measures from there, which is
            // exact for flat stretches.
            const float t = AM_Spline::solveBezierT(s, at.x, -1.0f);
            take(a, b, t, distance(at, AM_Spline::evaluate(s, t)));
        }
        // Steep stretches need the samples: there the curve can be close sideways while its point
        // at the same x is far above or below. For a vertical segment at x = 100 the first box
        // accepts just x = 100, this one 97 to 103.
        if (inside(Rect{left - 3.0f, top, width + 6.0f, height}, at)) {
            for (int32_t k = 0; k <= kSegmentSamples; ++k) {
                const float t = static_cast<float>(k) / kSegmentSamples;
                take(a, b, t, distance(at, AM_Spline::evaluate(s, t)));
            }
        }
    }
    return best < kSegmentDistance;
}

// --- Pointer -------------------------------------------------------------------------------

void AM_UnorderedSplineEditor::deselectAll()
{
    // Changes the marks only; the redraw is left to the caller.
    for (int32_t k = 0; k < points.validCount(); ++k) {
        points.points[k].selected = 0;
    }
}

void AM_UnorderedSplineEditor::openContextMenu(const float point[2])
{
    if (!viewMan) {
        return;
    }
    bool anySelected = false;
    for (int32_t k = 0; k < points.validCount(); ++k) {
        anySelected = anySelected || points.points[k].selected;
    }
    // Packs the item above the low 16 bits and the common code into them; handleMenuCommand takes
    // the two apart again with highBits() and code(). Item 3, for example, becomes 196608 +
    // MENU_CODE.
    const auto command = [](int32_t item) { return item * 65536 + MENU_CODE; };
    const auto separator = [this] { viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr); };
    viewMan->openMenu(this, point, 0);
    viewMan->addMenuItem(0, command(ITEM_NEW_POINT), "new Point", 0, 0, nullptr);
    separator();
    if (anySelected) {
        viewMan->addMenuItem(0, command(ITEM_DELETE_SELECTED), "delete selected", 0, 0, nullptr);
        separator();
    }
    // Indexed by m - MODE_CUT, so the labels must follow the mode constants in order and without
    // gaps; a mode added to the range without a label would read past the array.
    const char* const modes[] = {"cut curve", "edit Vertical", "edit L", "edit S",
                                 "edit Quadric", "edit Cubic", "edit Handles"};
    for (int32_t m = MODE_CUT; m <= MODE_HANDLES; ++m) {
        viewMan->addMenuItem(0, command(m), modes[m - MODE_CUT], 0, 0, nullptr);
    }
    viewMan->runMenu(0, 0);
}

void AM_UnorderedSplineEditor::startBand(int32_t modifiers)
{
    const bool shift = (modifiers & AM_InputModifier::SHIFT) != 0;
    const bool super = (modifiers & AM_InputModifier::SUPER) != 0;
    // No modifier clears the selection and then selects, Shift adds to it, Super takes away from
    // it, and both together toggle. The clearing happens before mouseDown takes its snapshot, so
    // the band drag starts from the emptied selection.
    bandMode = BAND_SELECT;
    if (shift) {
        if (super) {
            bandMode = BAND_TOGGLE;
        }
    } else if (super) {
        bandMode = BAND_DESELECT;
    } else {
        deselectAll();
    }
    dragKind = DRAG_BAND;
}

bool AM_UnorderedSplineEditor::mouseDown(const float point[2], int32_t modifiers)
{
    // Recorded before the context menu opens, because "new Point" later places its point at
    // pressDataPosition.
    pressPosition = {point[0], point[1]};
    dragPosition = pressPosition;
    pressDataPosition = screenToData(pressPosition, 0.0f);
    if (modifiers & AM_InputModifier::CONTEXT) {
        openContextMenu(point);
        return false;
    }
    const bool shift = (modifiers & AM_InputModifier::SHIFT) != 0;
    dragKind = hitTest(point);
    switch (dragKind) {
    case DRAG_POINT: {
        SplinePoint& p = points.points[hitIndex];
        // A plain click on a point that is already selected keeps the whole selection, so that a
        // group can be dragged by any of its members. On an unselected point it replaces the
        // selection; with Shift the clicked point's mark is switched instead.
        if (!p.selected) {
            if (!shift) {
                deselectAll();
            }
            p.selected = 1;
        } else if (shift) {
            p.selected = 0;
        }
        break;
    }
    case DRAG_SEGMENT:
        // In the cut, L, S and quadric modes the press itself already edits the segment.
        clickSegment(hitSegment[0], hitSegment[1]);
        break;
    case DRAG_NONE:
        if (inside(grown(getPlotRect(), kBandMargin), pressPosition)) {
            startBand(modifiers);
        } else {
            deselectAll();
            invalidate();
            return false;
        }
        break;
    default: // a handle: nothing more
        break;
    }
    // Taken after the click has done its work: the drags restore this copy, so an earlier one
    // would undo the new selection or the cut at the first movement.
    snapshot = points;
    // A band press can wait, as both mouseDrag and mouseUp ask for a redraw.
    if (dragKind != DRAG_BAND) {
        invalidate();
    }
    return true;
}

void AM_UnorderedSplineEditor::dragBand(const float point[2])
{
    // Without the restore, toggle would flip a point again at every movement, and points the band
    // has left again would keep their change.
    points = snapshot;
    const Rect band = bandBetween(pressPosition, {point[0], point[1]}, getPlotRect());
    const float span = spanOr(0.0f);
    const SplineXY a = screenToData({band.x, band.y}, span);
    const SplineXY b = screenToData({band.x + band.width, band.y + band.height}, span);
    // Needed for y above all: the upper screen edge is the larger data value, so the corners
    // change order on the way.
    const float x0 = std::min(a.x, b.x);
    const float x1 = std::max(a.x, b.x);
    const float y0 = std::min(a.y, b.y);
    const float y1 = std::max(a.y, b.y);
    for (int32_t k = 0; k < points.validCount(); ++k) {
        SplinePoint& p = points.points[k];
        if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) {
            continue;
        }
        if (bandMode == BAND_SELECT) {
            p.selected = 1;
        } else if (bandMode == BAND_TOGGLE) {
            p.selected = p.selected ? 0 : 1;
        } else {
            p.selected = 0;
        }
    }
}

void AM_UnorderedSplineEditor::mouseDrag(const float point[2])
{
    dragPosition = {point[0], point[1]};
    switch (dragKind) {
    case DRAG_POINT: {
        // Restored before the pointer is mapped, so the offset is always the full distance from
        // the press and is applied to the points as they were then. Going back to the press
        // position therefore brings back the old shape.
        points = snapshot;
        const SplineXY at = screenToData(dragPosition, 0.0f);
        const float dx = at.x - pressDataPosition.x;
        const float dy = at.y - pressDataPosition.y;
        if (dx != 0.0f || dy != 0.0f) {
            moveSelectedPoints(dx, dy);
        }
        break;
    }
    case DRAG_IN_HANDLE:
    case DRAG_OUT_HANDLE:
        // No restore is needed, because the new handle follows from the pointer and the segment's
        // ends, and this drag moves neither end.
        dragHandle(hitIndex, dragKind == DRAG_OUT_HANDLE, true, dragPosition);
        break;
    case DRAG_SEGMENT: {
        points = snapshot;
        // Screen pixels scaled so that 100 pixels cover the whole 0..1 range of a handle; positive
        // y is downward. The L and S modes use the amount, while the others work from dragPosition
        // and need this just for the test for movement.
        const SplineXY delta{(point[0] - pressPosition.x) * 0.01f, (point[1] - pressPosition.y) * 0.01f};
        if (delta.x != 0.0f || delta.y != 0.0f) {
            dragSegment(hitSegment[0], hitSegment[1], delta);
        }
        break;
    }
    case DRAG_BAND:
        dragBand(point);
        break;
    default:
        break;
    }
    invalidate();
}

void AM_UnorderedSplineEditor::mouseUp(const float*)
{
    if (dragKind == DRAG_SEGMENT) {
        // The pair 0, 0 stands for no segment: the two ends of a drawn segment have different
        // indices, so drawCurve stops highlighting.
        hitSegment[0] = hitSegment[1] = 0;
    }
    dragKind = DRAG_NONE;
    invalidate();
}

// --- Edits -----------------------------------------------------------------------------

void AM_UnorderedSplineEditor::moveSelectedPoints(float dx, float dy)
{
    const int32_t n = points.validCount();
    if (n == 0) {
        return;
    }
    // The first and last stored points are the ends of the curve. They move in y alone, so these
    // limits hold for the whole loop.
    const float xFirst = points.points[0].x;
    const float xLast = points.points[n - 1].x;
    for (int32_t k = 0; k < n; ++k) {
        SplinePoint& p = points.points[k];
        if (!p.selected) {
            continue;
        }
        p.y = clamp01(p.y + dy);
        if (k != 0 && k != n - 1) {
            // Inner points may pass each other but not the ends; min and max keep the bounds in
            // the order std::clamp requires. With ends at 0 and 1, a point at 0.75 moved by 0.5
            // stops at 1.
            p.x = std::clamp(p.x + dx, std::min(xFirst, xLast), std::max(xFirst, xLast));
        }
    }
}

void AM_UnorderedSplineEditor::clickSegment(int32_t start, int32_t end)
{
    const int32_t n = points.validCount();
    if (start < 0 || start >= n || end < 0 || end >= n) {
        return;
    }
    SplinePoint& a = points.points[start];
    SplinePoint& b = points.points[end];
    switch (editMode) {
    case MODE_CUT: {
        // Splits at the place the hit test found. The screen segment serves as well as the data
        // one, as the handles are relative; only the new point's position has to be mapped back. a
        // and b refer into the list, so they are written before addPoint changes it.
        const SplitSegment cut = AM_Spline::split(getSegmentBezier(start, end, true), hitT);
        a.outX = cut.startOut.x;
        a.outY = cut.startOut.y;
        b.inX = cut.endIn.x;
        b.inY = cut.endIn.y;
        const SplineXY at = screenToData(cut.point, 0.0f);
        SplinePoint p;
        p.x = at.x;
        p.y = at.y;
        p.inX = cut.newIn.x;
        p.inY = cut.newIn.y;
        p.outX = cut.newOut.x;
        p.outY = cut.newOut.y;
        points.addPoint(p);
        break;
    }
    case MODE_L: {
        // Averages both handles and moves the result to the nearest place on the line x + y = 1.
        // Handles (0.2, 0.6) and (0.4, 0.4) average to (0.3, 0.5), c becomes 0.4 and both end at
        // (0.4, 0.6).
        const float c = (((a.outX + b.inX) / 2.0f + 1.0f) - (a.outY + b.inY) / 2.0f) / 2.0f;
        a.outX = b.inX = c;
        a.outY = b.inY = 1.0f - c;
        break;
    }
    case MODE_S: {
        // Makes each handle the other with its coordinates swapped: out (0.8, 0.2) and in (0.4,
        // 0.6) give p = 0.7 and q = 0.3, so out becomes (0.7, 0.3) and in (0.3, 0.7).
        const float p = (a.outX + b.inY) / 2.0f;
        const float q = (a.outY + b.inX) / 2.0f;
        a.outX = p;
        a.outY = q;
        b.inX = q;
        b.inY = p;
        break;
    }
    case MODE_QUADRIC: {
        // Both handles meet at their midpoint, which leaves one common control point to drag.
        const float p = (a.outX + b.inX) / 2.0f;
        const float q = (a.outY + b.inY) / 2.0f;
        a.outX = b.inX = p;
        a.outY = b.inY = q;
        break;
    }
    default:
        return;
    }
    invalidate();
}

void AM_UnorderedSplineEditor::dragSegment(int32_t start, int32_t end, SplineXY delta)
{
    const int32_t n = points.validCount();
    if (start < 0 || start >= n || end < 0 || end >= n) {
        return;
    }
    SplinePoint& a = points.points[start];
    SplinePoint& b = points.points[end];
    switch (editMode) {
    case MODE_VERTICAL: {
        // Both ends get the same offset but are clamped one by one: ends at 0.9 and 0.5 raised by
        // 0.2 become 1 and 0.7, so the height between them can shrink.
        const float dy = screenToData(dragPosition, 0.0f).y - pressDataPosition.y;
        a.y = clamp01(a.y + dy);
        b.y = clamp01(b.y + dy);
        break;
    }
    case MODE_L: {
        // The sign turns on a falling segment. From c = 0.5, a pull of 20 pixels downward gives
        // 0.7 on a rising or level segment and 0.3 on a falling one. 1 - c keeps the handles on
        // the line x + y = 1.
        const float s = b.y < a.y ? -delta.y : delta.y;
        const float c = clamp01(a.outX + s);
        a.outX = b.inX = c;
        a.outY = b.inY = 1.0f - c;
        break;
    }
    case MODE_S: {
        // One number sets both handles, mirrored: from 0.5, a pull of 30 pixels upward gives c =
        // 0.2, out (0.2, 0.8) and in (0.8, 0.2).
        const float c = clamp01(a.outX + delta.y);
        a.outX = c;
        a.outY = 1.0f - c;
        b.inX = 1.0f - c;
        b.inY = c;
        break;
    }
    case MODE_QUADRIC: {
        const SegmentBezier s = getSegmentBezier(start, end, true);
        // The handles' midpoint at the press, moved by the pointer's travel and not put under the
        // pointer, so the curve does not jump when the drag begins.
        const SplineXY m{(s.p1.x + s.p2.x) / 2.0f + (dragPosition.x - pressPosition.x),
                         (s.p1.y + s.p2.y) / 2.0f + (dragPosition.y - pressPosition.y)};
        const SplineXY f = AM_Spline::fitHandle(m, s.p0, s.p3);
        a.outX = b.inX = f.x;
        a.outY = b.inY = f.y;
        break;
    }
    case MODE_CUBIC: {
        const SegmentBezier s = getSegmentBezier(start, end, true);
        const SplineXY f = AM_Spline::fitHandle(dragPosition, s.p0, s.p3);
        // The handle nearer to the grabbed place follows more: at hitT = 0.25 the out handle
        // covers 75% of the way to the pointer and the in handle 25%.
        const float toStart = 1.0f - hitT;
        const float toEnd = hitT;
        a.outX = clamp01(a.outX + (f.x - a.outX) * toStart);
        a.outY = clamp01(a.outY + (f.y - a.outY) * toStart);
        b.inX = clamp01(b.inX + (f.x - b.inX) * toEnd);
        b.inY = clamp01(b.inY + (f.y - b.inY) * toEnd);
        break;
    }
    default:
        break;
    }
}

void AM_UnorderedSplineEditor::dragHandle(int32_t k, bool outHandle, bool toScreen, SplineXY point)
{
    const int32_t n = points.validCount();
    if (k < 0 || k >= n) {
        return;
    }
    // Changes the one handle of point k, fitted against the segment on that side; without a
    // neighbour there it does nothing. toScreen must name the units of point, because the
    // segment's ends are fetched in the same units.
    SplinePoint& p = points.points[k];
    if (outHandle) {
        const int32_t j = points.successorOf(k);
        if (j < 0) {
            return;
        }
        const SegmentBezier s = getSegmentBezier(k, j, toScreen);
        const SplineXY f = AM_Spline::fitHandle(point, s.p0, s.p3);
        p.outX = f.x;
        p.outY = f.y;
    } else {
        const int32_t i = points.predecessorOf(k);
        if (i < 0) {
            return;
        }
        const SegmentBezier s = getSegmentBezier(i, k, toScreen);
        const SplineXY f = AM_Spline::fitHandle(point, s.p0, s.p3);
        p.inX = f.x;
        p.inY = f.y;
    }
}

int32_t AM_UnorderedSplineEditor::deleteSelectedPoints()
{
    const int32_t n = points.validCount();
    // The two end points stay even when selected, since the other points are held between them. n
    // is the count from before the removal.
    const int32_t removed =
        points.removeIf([n](const SplinePoint& p, int32_t k) { return p.selected && k != 0 && k != n - 1; });
    if (removed > 0) {
        // The remaining points may have new indices, so remembered hits could name a different
        // point or one beyond the end.
        hitSegment[0] = hitSegment[1] = 0;
        hitIndex = 0;
        invalidate();
    }
    return removed;
}

void AM_UnorderedSplineEditor::addNewPoint()
{
    const float span = spanOr(0.0f);
    SplinePoint p;
    // spanOr never returns less than or equal to 0, so the clamp's bounds are in order; the point
    // ends up within the curve's width even if the menu was opened outside the plot.
    p.x = std::isnan(pressDataPosition.x) ? 0.0f : std::clamp(pressDataPosition.x, 0.0f, span);
    p.y = clamp01(pressDataPosition.y);
    p.inX = p.inY = p.outX = p.outY = 0.5f;
    points.addPoint(p);
    invalidate();
}

// --- Wheel, menus, links ------------------------------------------------------------------

void AM_UnorderedSplineEditor::mouseWheel(float step, int32_t)
{
    if (step < 0.0f) {
        // Zooming out adds half the window on each side, doubling it: 0.4 to 0.6 becomes 0.3 to
        // 0.7. At a limit the missing part is not made up on the other side, so 0 to 0.4 becomes 0
        // to 0.6.
        const float h = (zoomEnd - zoomStart) / 2.0f;
        zoomEnd = std::min(1.0f, zoomEnd + h);
        zoomStart = std::max(0.0f, zoomStart - h);
    } else {
        float pointer[2] = {};
        if (viewMan) {
            viewMan->getMousePosition(pointer);
        }
        const float* b = getBounds();
        float f = b[2] > 0.0f ? (pointer[0] - b[0]) / b[2] : 0.5f;
        // Within a tenth of either side, or beyond it, the pointer counts as being at the edge, so
        // that end of the window stays exactly where it is.
        if (f < 0.1f) {
            f = 0.0f;
        } else if (f > 0.9f) {
            f = 1.0f;
        }
        // An S-shaped curve averaged with the straight one pulls the centre of the zoom outward. f
        // = 0.25 gives s = 0.125 and g = 0.1875; a window of 0 to 1 then becomes 0.046875 to
        // 0.796875, three quarters of its width.
        const float s = f < 0.5f ? 2.0f * f * f : 1.0f - 2.0f * (1.0f - f) * (1.0f - f);
        const float g = (s + f) / 2.0f;
        const float w = zoomEnd - zoomStart;
        // A window narrower than MIN_WINDOW is not zoomed further: the
        // mappings would lose every pixel of the plot to rounding.
        if (w * 0.75f >= MIN_WINDOW) {
            zoomEnd -= (1.0f - g) * w * 0.25f;
            zoomStart += g * w * 0.25f;
        }
    }
    if (AM_View_RangeSlider* slider = getSlider()) {
        slider->setRange(zoomStart, zoomEnd, this);
    }
    invalidate();
}

void AM_UnorderedSplineEditor::rangeChanged(float low, float high)
{
    // Does not report back to the slider, so the wheel's setRange and this call cannot answer each
    // other without end.
    zoomStart = low;
    zoomEnd = high;
    invalidate();
}

void AM_UnorderedSplineEditor::updatePaletteEntryStates()
{
    // In the order of the constructor's entries. The vertical, cubic and handles modes have no
    // entry, so in them the first four are all off.
    const bool on[ENTRY_COUNT] = {editMode == MODE_CUT, editMode == MODE_L, editMode == MODE_S,
                                  editMode == MODE_QUADRIC, showHandles};
    for (int32_t i = 0; i < ENTRY_COUNT; ++i) {
        paletteEntries[i].shown = 1;
        paletteEntries[i].reserved = 1;
        paletteEntries[i].on = on[i] ? 1 : 0;
    }
}

const PaletteEntry* AM_UnorderedSplineEditor::getPaletteEntries()
{
    // Brought up to date at each request, because the context menu changes editMode and
    // showHandles without touching the entries.
    updatePaletteEntryStates();
    return paletteEntries;
}

void AM_UnorderedSplineEditor::paletteEntryClicked(uint32_t id, bool requested)
{
    // Switching a mode entry off is ignored, so some mode is always in force; the handles entry
    // below follows requested both ways.
    if (requested) {
        if (id == ENTRY_CUT) {
            editMode = MODE_CUT;
        } else if (id == ENTRY_L) {
            editMode = MODE_L;
        } else if (id == ENTRY_S) {
            editMode = MODE_S;
        } else if (id == ENTRY_Q) {
            editMode = MODE_QUADRIC;
        }
    }
    if (id == ENTRY_HANDLES) {
        showHandles = requested;
        invalidate();
    }
    // Also after an ignored click, so that the palette can show the real state again.
    if (AM_View_Palette* palette = getPalette()) {
        palette->updateEntries();
    }
}

int32_t AM_UnorderedSplineEditor::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show,
                                                [&](AM_ViewManBase&) { AM_ViewControl::buildEditMenu(point, false); });
}

bool AM_UnorderedSplineEditor::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                                 const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    if (menuTag != 0) {
        // Reported as handled without doing anything, which keeps the command from the base class.
        if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == PALETTE_CLIENT_COMMAND) {
            return true;
        }
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    if (AM_MenuTag(entry.tag).code() != MENU_CODE) {
        return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
    }
    const int32_t item = AM_MenuTag(entry.tag).highBits();
    // Tested before the single items, so ITEM_NEW_POINT and ITEM_DELETE_SELECTED must lie outside
    // the mode range.
    if (item >= MODE_CUT && item <= MODE_HANDLES) {
        editMode = item;
        // Every other mode chosen here hides the handles, while the palette leaves them as they
        // are.
        showHandles = item == MODE_HANDLES;
        invalidate();
        return true;
    }
    if (item == ITEM_DELETE_SELECTED) {
        deleteSelectedPoints();
        return true;
    }
    if (item == ITEM_NEW_POINT) {
        addNewPoint();
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

// --- Drawing ---------------------------------------------------------------------------

void AM_UnorderedSplineEditor::drawCurve(AM_Context& context)
{
    const AM_Colour* line = colourOr(COLOUR_LINE, "green");
    const AM_Colour* lineSelect = colourOr(COLOUR_LINE_SELECT, "orange");
    const AM_Colour* lineHilite = colourOr(COLOUR_LINE_HILITE, "white");
    if (points.validCount() < 2) {
        return;
    }
    SplinePointList sorted;
    points.sortedCopy(sorted);
    const Rect plot = getPlotRect();
    const float plotRight = plot.x + plot.width;
    Point polyline[CURVE_POINTS];
    for (int32_t i = 0; i + 1 < sorted.count; ++i) {
        const SplinePoint& a = sorted.points[i];
        const SplinePoint& b = sorted.points[i + 1];
        const SegmentBezier s = getSegmentBezier(a.index, b.index, true);
        // Sorted order puts p0 left of p3, so these two tests are enough to drop a segment wholly
        // outside the plot.
        if (s.p3.x < plot.x || s.p0.x > plotRight) {
            continue;
        }
        int32_t count = 0;
        const double extent = static_cast<double>(s.p3.x) - s.p0.x;
        // Segments under two pixels wide become a straight line; written as a negation so that a
        // NaN extent takes this branch too.
        if (!(extent >= 2.0)) {
            polyline[count++] = toPoint(s.p0);
            polyline[count++] = toPoint(s.p3);
        } else {
            // Columns X = P0.x + c for c = 1 .. w - 1, only those inside the
            // plot; more than the buffer holds are taken with a stride.
            const double w = std::floor(std::min(extent, 1.0e9));
            if (s.p0.x >= plot.x) {
                polyline[count++] = toPoint(s.p0);
            }
            // The first column not left of the plot: with plot.x = 10 and P0.x = -89.5 it is 100,
            // at x = 10.5. The loop after it repeats the float sum used for sampling and steps
            // over a column that rounding puts outside.
            double first = std::max(1.0, std::ceil(static_cast<double>(plot.x) - s.p0.x));
            while (first <= w - 1.0 && s.p0.x + static_cast<float>(first) < plot.x) {
                first += 1.0;
            }
            double last = std::min(w - 1.0, std::floor(static_cast<double>(plotRight) - s.p0.x));
            while (last >= first && s.p0.x + static_cast<float>(last) > plotRight) {
                last -= 1.0;
            }
            // Two places are kept free for the segment's own ends. One column more than twice the
            // room gives a stride of 3.
            const double room = CURVE_POINTS - 2;
            const double columns = last - first + 1.0;
            const double stride = columns > room ? std::ceil(columns / room) : 1.0;
            for (double c = first; c <= last && count < CURVE_POINTS - 1; c += stride) {
                const float x = s.p0.x + static_cast<float>(c);
                polyline[count++] = toPoint(AM_Spline::evaluate(s, AM_Spline::solveBezierT(s, x, -1.0f)));
            }
            // Added separately, since a stride may step over the last column; a visible segment
            // still joins the next one.
            if (s.p3.x <= plotRight) {
                polyline[count++] = toPoint(s.p3);
            }
        }
        if (count < 2) {
            continue;
        }
        // The pressed segment's highlight goes before the selection colour, which needs both ends
        // selected.
        const bool hilite = a.index == hitSegment[0] && b.index == hitSegment[1];
        context.setColour(hilite ? lineHilite : (a.selected && b.selected ? lineSelect : line));
        context.strokePolyline(polyline, count, false, lineWidth);
    }
}

void AM_UnorderedSplineEditor::drawPoints(AM_Context& context)
{
    const AM_Colour* dot = colourOr(COLOUR_DOT, "green");
    const AM_Colour* dotSelect = colourOr(COLOUR_DOT_SELECT, "orange");
    const AM_Colour* knots = colourOr(COLOUR_KNOTS, "trans white");
    SplinePointList sorted;
    points.sortedCopy(sorted);
    const Rect plot = getPlotRect();
    const float span = spanOr(0.0f);
    const auto drawHandle = [&](SplineXY from, const SplinePoint& p, const SplinePoint& other, bool out) {
        if (p.x == other.x || p.y == other.y) {
            return; // a segment without extent on an axis has no handles to show
        }
        // The handle is looked up by the stored index, not by the place i in the sorted copy.
        const SplineXY h = getHandlePosition(p.index, out, true);
        const Point line[2] = {toPoint(from), toPoint(h)};
        context.strokePolyline(line, 2, false, lineWidth / 2.0f);
        context.strokeCircle(toPoint(h), dotRadius, 1.0f);
    };
    for (int32_t i = 0; i < sorted.count; ++i) {
        const SplinePoint& p = sorted.points[i];
        const SplineXY s = dataToScreen({p.x, p.y}, span);
        // Negated so that a NaN position is skipped as well; a point outside the zoom window loses
        // its handles too.
        if (!(s.x >= plot.x && s.x <= plot.x + plot.width)) {
            continue;
        }
        if (showHandles && p.selected) {
            context.setColour(knots);
            if (i > 0) {
                drawHandle(s, p, sorted.points[i - 1], false);
            }
            if (i + 1 < sorted.count) {
                drawHandle(s, p, sorted.points[i + 1], true);
            }
        }
        // Set after the handles, which change the context's colour; the dot then covers the start
        // of their lines.
        context.setColour(p.selected ? dotSelect : dot);
        context.fillCircle(toPoint(s), dotRadius);
    }
}

void AM_UnorderedSplineEditor::drawEditor(AM_Context& context)
{
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    AM_ControlFrame::draw(*this, context, whole, GRAPHIC_BACKGROUND, COLOUR_BACKGROUND, COLOUR_BORDER);
    drawCurve(context);
    drawPoints(context);
    // Drawn last, over the curve and points. It is cut to the whole control, while dragBand cuts
    // to the plot when it selects.
    if (dragKind == DRAG_BAND) {
        const Rect band = bandBetween(pressPosition, dragPosition, whole);
        if (AM_Colour* own = getColour(COLOUR_SELECT_RECT)) {
            context.setColour(own);
        } else {
            context.setColourRGBA(kBandRGBA[0], kBandRGBA[1], kBandRGBA[2], kBandRGBA[3]);
        }
        context.fillRect(band);
    }
}

void AM_UnorderedSplineEditor::draw(AM_Context& context)
{
    drawEditor(context);
}
