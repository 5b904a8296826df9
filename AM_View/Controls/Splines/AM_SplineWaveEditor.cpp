/*
 * Keeps waveforms as Bezier segments in a fixed array and lets the user reshape them with the
 * pointer, then draws the first one. A press runs the hit test, which leaves the kind and segment
 * index that later drags work on, updates the selection and stores a snapshot of the list. Point
 * drags start again from that snapshot. A point between two segments is stored twice, as the end
 * of one and the start of the next, so edits write both copies. Flag bits mark the last segment of
 * a wave and the end of the list.
 */
#include "AM_View/Controls/Splines/AM_SplineWaveEditor.h"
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

namespace {

const int32_t kSplineTypes[] = {AM_ParamTypeData};
const int32_t kZoomTypes[] = {AM_ParamTypeInteger};
const PortDefinition kPorts[] = {{0, "Spline", 1, kSplineTypes}, {1, "ZoomX", 1, kZoomTypes}};
// The constructor passes the lengths of these tables as plain numbers (2 ports, 8 colours, 1
// graphic), so a new entry needs its count changed there too.
const char kColourSlots[][32] = {"Background", "Border", "Grid", "Loop", "Line", "Dot", "LineSelect", "DotSelect"};
const char kGraphicSlots[][32] = {"GSwitchBackground"};

// Pixels around the plot that still take presses.
constexpr float kHitMargin = 5.0f;
// A point must be nearer than this to be grabbed; a handle may also be exactly this far away,
// because it wins ties in hitTest.
constexpr float kGrabDistance = 10.0f;
// Taken off on every side, so a control 200 wide has a plot 180 wide. It is larger than
// kHitMargin, so the grown hit area stays inside the control at the top, left and right.
constexpr float kPlotInset = 10.0f;

using Segment = SplineWaveSegment;

float clamp01(float v)
{
    // std::clamp hands a NaN straight back, so it is turned into 0 first; otherwise it would be
    // stored in the points and spread to their neighbours.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

float distance(SplineXY a, SplineXY b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

SplineXY plus(SplineXY a, SplineXY b)
{
    return {a.x + b.x, a.y + b.y};
}

// a + (b - a) * t on both axes.
SplineXY towards(SplineXY a, SplineXY b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Point toPoint(SplineXY p)
{
    return Point{p.x, p.y};
}

float solveAt(const Segment& s, float x)
{
    return AM_Spline::solveBezierT(s.bezier(), x, -1.0f);
}

// The point that left segment s (merged into s - 1) goes in again at
// moved.x: the segments from s on shift down until the one that holds it,
// which is split there, the new point taking handles in and out.
void reinsertAhead(Segment* seg, int32_t s, int32_t n, SplineXY moved, SplineXY in, SplineXY out)
{
    const float x = moved.x;
    for (int32_t j = s; j < n; ++j) {
        // Slot s is free after the merge and x lies past its old end, so the first step overwrites
        // it. With ends at 1, 2, 3, 4, the point at 1 (s = 1) moved to 2.5 leaves slot 0 as 0..2;
        // slot 1 takes 2..3, which is then split into 2..2.5 in slot 1 and 2.5..3 in slot 2. The
        // count stays 4. The test for the last segment makes sure that the point always finds a
        // place.
        if (x <= seg[j].p3.x || j + 1 >= n) {
            const Segment whole = seg[j];
            const float t = solveAt(whole, x);
            Segment& first = seg[j - 1];
            first.p0 = whole.p0;
            first.p1 = towards(whole.p0, whole.p1, t);
            first.p2 = in;
            first.p3 = moved;
            // Only the shape is taken over. A last-of-wave mark has to stay on the second half, or
            // the wave would end at the inserted point.
            first.flags = whole.shape();
            first.selection = whole.selection;
            Segment& second = seg[j];
            second.p0 = moved;
            second.p1 = out;
            second.p2 = towards(whole.p2, whole.p3, t);
            first.constrain();
            second.constrain();
            return;
        }
        seg[j] = seg[j + 1];
    }
}

// The mirror of reinsertAhead: the point that left segment s (merged into
// s + 1) goes in again at moved.x, the segments before s shifting up.
void reinsertBehind(Segment* seg, int32_t s, SplineXY moved, SplineXY in, SplineXY out)
{
    const float x = moved.x;
    for (int32_t j = s - 1; j >= 0; --j) {
        // With ends at 1, 2, 3, 4, the point at 3 (s = 2) moved to 0.5 has already made slot 3 run
        // 2..4. Slot 2 takes 1..2, and 0..1 is split into 0..0.5 and 0.5..1 in slots 0 and 1.
        if (seg[j].p0.x <= x || j == 0) {
            // This must be a copy: first is the same slot, and its p2 and p3 are overwritten
            // before second reads the old ones.
            const Segment whole = seg[j];
            const float t = solveAt(whole, x);
            Segment& first = seg[j];
            first.p1 = towards(whole.p0, whole.p1, t);
            first.p2 = in;
            first.p3 = moved;
            Segment& second = seg[j + 1];
            second.p0 = moved;
            second.p1 = out;
            second.p2 = towards(whole.p2, whole.p3, t);
            second.p3 = whole.p3;
            second.flags = whole.flags;
            second.selection = whole.selection;
            first.constrain();
            second.constrain();
            return;
        }
        seg[j + 1] = seg[j];
    }
}

bool insideGrown(const Rect& r, SplineXY p, float by)
{
    return p.x >= r.x - by && p.x <= r.x + r.width + by && p.y >= r.y - by && p.y <= r.y + r.height + by;
}

// Samples segment s (screen coordinates) at the unit columns S0.x + i that
// lie within [left, right] into out (capacity points), S0 and S3 included
// when inside; more columns than the buffer holds are taken with a stride.
// The number of points written.
int32_t sampleColumns(const SegmentBezier& s, float left, float right, Point* out, int32_t capacity)
{
    int32_t count = 0;
    const double extent = static_cast<double>(s.p3.x) - s.p0.x;
    // Segments less than two pixels wide become one straight stroke, with both ends written even
    // if they lie outside the range. The negated test also sends a NaN extent here.
    if (!(extent >= 2.0)) {
        out[count++] = toPoint(s.p0);
        out[count++] = toPoint(s.p3);
        return count;
    }
    // The cap keeps the column arithmetic finite when a strong zoom makes the segment enormously
    // wide.
    const double m = std::floor(std::min(extent, 1.0e9));
    if (s.p0.x >= left) {
        out[count++] = toPoint(s.p0);
    }
    // For p0.x = 10.5, p3.x = 20.5 and left = 13, the first column is ceil(2.5) = 3, at x = 13.5.
    // The loops after each bound correct the case where the sum, rounded to float, still falls
    // just outside.
    double first = std::max(1.0, std::ceil(static_cast<double>(left) - s.p0.x));
    while (first <= m - 1.0 && s.p0.x + static_cast<float>(first) < left) {
        first += 1.0;
    }
    double last = std::min(m - 1.0, std::floor(static_cast<double>(right) - s.p0.x));
    while (last >= first && s.p0.x + static_cast<float>(last) > right) {
        last -= 1.0;
    }
    // Two places are kept for the end points. With a capacity of 100 there is room for 98, so 250
    // columns are taken with a stride of ceil(250 / 98) = 3, which gives 84 points.
    const double room = capacity - 2;
    const double columns = last - first + 1.0;
    const double stride = columns > room ? std::ceil(columns / room) : 1.0;
    // Stopping at capacity - 1 leaves a place for p3, so a thinned curve still reaches its end
    // point.
    for (double c = first; c <= last && count < capacity - 1; c += stride) {
        const float x = s.p0.x + static_cast<float>(c);
        out[count++] = toPoint(AM_Spline::evaluate(s, AM_Spline::solveBezierT(s, x, -1.0f)));
    }
    if (s.p3.x <= right && count < capacity) {
        out[count++] = toPoint(s.p3);
    }
    return count;
}

} // namespace

// --- Segments and lists ---------------------------------------------------------------

void SplineWaveSegment::constrain()
{
    // Heights are limited to 0..1 for every shape. The x of p0 and p3 is never touched here, so
    // callers must keep the two in order.
    p0.y = clamp01(p0.y);
    p1.y = clamp01(p1.y);
    p2.y = clamp01(p2.y);
    p3.y = clamp01(p3.y);
    switch (shape()) {
    case SHAPE_LINE: {
        // The handles sit at the thirds, which makes the Bezier a straight line: from (0, 0) to
        // (0.9, 0.3) they become (0.3, 0.1) and (0.6, 0.2).
        const SplineXY d{(p3.x - p0.x) / 3.0f, (p3.y - p0.y) / 3.0f};
        p1 = {p0.x + d.x, p0.y + d.y};
        p2 = {p3.x - d.x, p3.y - d.y};
        break;
    }
    case SHAPE_ONE_HANDLE:
        // Both handles become their midpoint, so shifting just one of them by 0.2 moves the shared
        // handle by 0.1.
        p1 = p2 = {(p1.x + p2.x) / 2.0f, (p1.y + p2.y) / 2.0f};
        break;
    default:
        // Handles stay between the end points in x. The upper limit is applied last, so p3.x wins
        // if the end points are ever out of order.
        if (p0.x > p1.x) {
            p1.x = p0.x;
        }
        if (p0.x > p2.x) {
            p2.x = p0.x;
        }
        if (p1.x > p3.x) {
            p1.x = p3.x;
        }
        if (p2.x > p3.x) {
            p2.x = p3.x;
        }
        break;
    }
}

SplineWaveList::SplineWaveList()
{
    // An end mark in slot 0 makes the list empty. The first insertFirst pushes it to slot 1, where
    // it closes the list.
    records[0].flags = SplineWaveSegment::END_OF_LIST;
}

void SplineWaveList::chain()
{
    // The first segment is measured against its own height, so only its x can shift, to 0.
    SplineXY target{0.0f, records[0].p0.y};
    for (int32_t i = 0; i < CAPACITY && !records[i].isEndOfList(); ++i) {
        Segment& s = records[i];
        const float dx = target.x - s.p0.x;
        s.p0.x += dx;
        s.p1.x += dx;
        s.p2.x += dx;
        s.p3.x += dx;
        // Only the start and its handle follow the previous end; p2 and p3 keep their height, so a
        // height difference is absorbed inside this segment and does not travel down the wave.
        if (s.p0.y != target.y) {
            const float dy = target.y - s.p0.y;
            s.p0.y = target.y;
            s.p1.y += dy;
        }
        s.constrain();
        if (!s.isLastOfWave()) {
            target = s.p3;
        } else if (i + 1 < CAPACITY) {
            // The next wave starts again at x = 0 and keeps its own start height. This is why the
            // end of a wave's last segment is also its width.
            target = {0.0f, records[i + 1].p0.y};
        }
    }
}

void SplineWaveList::insertFirst(const SplineWaveSegment& segment)
{
    // The record in the last slot falls off. On a full list that can leave no end mark, which is
    // why the scans also stop at CAPACITY.
    std::copy_backward(records, records + CAPACITY - 1, records + CAPACITY);
    records[0] = segment;
    // The new segment becomes a wave of its own, and the waves already there move up by one index.
    // The end mark is masked out so that it cannot cut the list off at its head.
    records[0].flags = static_cast<uint8_t>((segment.flags & ~Segment::END_OF_LIST) | Segment::LAST_OF_WAVE);
    chain();
}

void SplineWaveList::insertAfterFirst(const SplineWaveSegment& segment)
{
    std::copy_backward(records + 1, records + CAPACITY - 1, records + CAPACITY);
    Segment& added = records[1];
    added.p0 = segment.p0;
    added.p1 = segment.p1;
    added.p2 = segment.p2;
    added.p3 = segment.p3;
    added.selection = segment.selection;
    added.flags = segment.shape();
    // If the first segment closed its wave, the mark moves on to the added one, so both belong to
    // the same wave. Otherwise the mark sits further back and was shifted along with its record.
    if (records[0].isLastOfWave()) {
        records[0].flags = static_cast<uint8_t>(records[0].flags & ~Segment::LAST_OF_WAVE);
        added.flags = static_cast<uint8_t>(added.flags | Segment::LAST_OF_WAVE);
    }
    chain();
}

void SplineWaveList::removeAt(int32_t index)
{
    if (index < 0 || index >= CAPACITY) {
        return;
    }
    // Neither the last-of-wave mark nor the coordinates are repaired here. A caller that removes a
    // marked segment has to mark its neighbour and join the end points itself.
    std::copy(records + index + 1, records + CAPACITY, records + index);
    // The freed last slot gets an end mark, so a list that was full has one again.
    records[CAPACITY - 1] = Segment{};
    records[CAPACITY - 1].flags = Segment::END_OF_LIST;
}

int32_t SplineWaveList::waveStart(int32_t wave) const
{
    if (wave < 0) {
        return -1;
    }
    // Adds up the lengths of the waves before this one: with waves of 4 and 2 segments, wave 1
    // starts at 4, and wave 2 would start at 6, which gives -1 if the list ends there.
    int32_t start = 0;
    for (int32_t w = 0; w < wave; ++w) {
        const int32_t n = waveLength(start);
        if (n == 0) {
            return -1;
        }
        start += n;
    }
    return start < CAPACITY && !records[start].isEndOfList() ? start : -1;
}

int32_t SplineWaveList::waveLength(int32_t start) const
{
    int32_t n = 0;
    // The marked segment is counted too. A wave without a mark runs to the end of the list, and a
    // start on the end mark gives 0.
    for (int32_t i = std::max(start, 0); i < CAPACITY && !records[i].isEndOfList(); ++i) {
        ++n;
        if (records[i].isLastOfWave()) {
            break;
        }
    }
    return n;
}

float SplineWaveList::waveWidth(int32_t wave) const
{
    const int32_t start = waveStart(wave);
    const int32_t n = start < 0 ? 0 : waveLength(start);
    return n > 0 ? records[start + n - 1].p3.x : 0.0f;
}

void SplineWaveList::clearSelection()
{
    for (Segment& s : records) {
        s.selection = 0;
    }
}

// --- Construction ------------------------------------------------------------------------

SplineWaveSegment AM_SplineWaveEditor::defaultTemplate()
{
    Segment s;
    // Starts and ends at height 0 with both handles at the top left, so the curve rises steeply
    // and falls slowly: at t = 0.5 it is at x = 0.125, y = 0.75.
    s.p0 = {0.0f, 0.0f};
    s.p1 = {0.0f, 1.0f};
    s.p2 = {0.0f, 1.0f};
    s.p3 = {1.0f, 0.0f};
    s.flags = Segment::SHAPE_FREE;
    return s;
}

AM_SplineWaveEditor::AM_SplineWaveEditor(AM_ViewManBase* owner, const float rect[4]) : AM_ViewControl(owner, rect)
{
    printFormatted(name, "%s %d", "SplineWave", id);
    setCreator(&create);
    registerColourGraphicSlots(0, 2, kPorts, 0, nullptr, 8, kColourSlots, 1, kGraphicSlots, false);
    // insertFirst has to come first, because insertAfterFirst relies on a segment in slot 0 and
    // takes the last-of-wave mark from it. The result is a single wave of four segments.
    segments.insertFirst(templateSegment);
    for (int32_t i = 0; i < 3; ++i) {
        segments.insertAfterFirst(templateSegment);
    }
}

AM_SplineWaveEditor::~AM_SplineWaveEditor() = default;

AM_ViewControl* AM_SplineWaveEditor::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_SplineWaveEditor(owner, rect);
}

void AM_SplineWaveEditor::doubleClick(const float*, int32_t) {}
// A release changes nothing; hitKind and the snapshot stay until a press or a deletion replaces
// them.
void AM_SplineWaveEditor::mouseUp(const float*) {}
void AM_SplineWaveEditor::mouseWheel(float, int32_t) {}
void AM_SplineWaveEditor::onTimer() {}

// --- Coordinates -------------------------------------------------------------------------

Rect AM_SplineWaveEditor::getPlotRect() const
{
    return Rect{bounds[0] + kPlotInset, bounds[1] + kPlotInset, bounds[2] - 2.0f * kPlotInset,
                bounds[3] - 2.0f * kPlotInset - bottomMargin};
}

float AM_SplineWaveEditor::widthOr(float width) const
{
    // A width of 0 stands for the width of wave 0, which the pointer code uses. The result is a
    // divisor, so an empty wave or a width that is not finite counts as 1.
    if (width == 0.0f) {
        width = segments.waveWidth(0);
    }
    return width > 0.0f && std::isfinite(width) ? width : 1.0f;
}

SplineXY AM_SplineWaveEditor::dataToScreen(SplineXY p, float width) const
{
    const Rect plot = getPlotRect();
    // The visible part is zoomStart..zoomEnd as fractions of the wave, so the two must differ.
    // With a plot at x = 10, 400 wide, zoom 0.25..0.75 and a width of 4, p.x = 2 gives 10 + (0.5 -
    // 0.25) * 400 / 0.5 = 210. Height 1 is at the top.
    return {plot.x + (p.x / widthOr(width) - zoomStart) * plot.width / (zoomEnd - zoomStart),
            plot.y + (1.0f - p.y) * plot.height};
}

SplineXY AM_SplineWaveEditor::screenToData(SplineXY s, float width) const
{
    const Rect plot = getPlotRect();
    // The lower limit avoids a division by zero, or a flipped axis, when the control is smaller
    // than its insets.
    const float w = std::max(plot.width, MIN_PLOT);
    const float h = std::max(plot.height, MIN_PLOT);
    return {((s.x - plot.x) / w * (zoomEnd - zoomStart) + zoomStart) * widthOr(width), 1.0f - (s.y - plot.y) / h};
}

// --- Hit test and pointer ----------------------------------------------------------------

int32_t AM_SplineWaveEditor::hitTest(const float point[2])
{
    const SplineXY at{point[0], point[1]};
    int32_t result = HIT_NONE;
    // On a miss hitSegment keeps its old value, so it may be used only while hitKind is not
    // HIT_NONE.
    if (insideGrown(getPlotRect(), at, kHitMargin)) {
        float best = kGrabDistance;
        const int32_t n = segmentCount();
        for (int32_t i = 0; i < n; ++i) {
            const Segment& s = segments.records[i];
            const SplineXY s0 = dataToScreen(s.p0, 0.0f);
            const SplineXY s1 = dataToScreen(s.p1, 0.0f);
            const SplineXY s2 = dataToScreen(s.p2, 0.0f);
            const SplineXY s3 = dataToScreen(s.p3, 0.0f);
            const auto take = [&](SplineXY p, bool orEqual, int32_t kind) {
                const float d = distance(at, p);
                // Handles win ties, so one that lies exactly on its point can still be pulled out.
                // Where both handles coincide, as in the default template, the second one is
                // taken.
                if (d < best || (orEqual && d == best)) {
                    best = d;
                    result = kind;
                    hitSegment = i;
                }
            };
            take(s0, false, HIT_FIRST_POINT);
            take(s3, false, HIT_POINT);
            if (s.shape() == Segment::SHAPE_FREE) {
                take(s1, true, HIT_FIRST_HANDLE);
                take(s2, true, HIT_SECOND_HANDLE);
            }
        }
        // A join is reported as the end of the segment before it. HIT_FIRST_POINT therefore always
        // means the start of segment 0.
        if (result == HIT_FIRST_POINT && hitSegment != 0) {
            result = HIT_POINT;
            --hitSegment;
        }
    }
    hitKind = result;
    return result;
}

bool AM_SplineWaveEditor::hitIsSelected(int32_t kind) const
{
    const Segment& s = segments.records[hitSegment];
    return (s.selection & (kind == HIT_FIRST_POINT ? Segment::START_SELECTED : Segment::END_SELECTED)) != 0;
}

void AM_SplineWaveEditor::selectHit(int32_t kind, bool select)
{
    const auto mark = [select](Segment& s, uint8_t bit) {
        s.selection = static_cast<uint8_t>(select ? (s.selection | bit) : (s.selection & ~bit));
    };
    Segment& s = segments.records[hitSegment];
    // A join carries two bits, END_SELECTED on one side and START_SELECTED on the other, and both
    // must change together: rightward moves read the start bits, leftward moves and deletion the
    // end bits. A neighbour in another wave is left alone.
    if (kind == HIT_FIRST_POINT) {
        mark(s, Segment::START_SELECTED);
        if (hitSegment > 0 && !segments.records[hitSegment - 1].isLastOfWave()) {
            mark(segments.records[hitSegment - 1], Segment::END_SELECTED);
        }
    } else {
        mark(s, Segment::END_SELECTED);
        if (!s.isLastOfWave() && hitSegment + 1 < SplineWaveList::CAPACITY) {
            mark(segments.records[hitSegment + 1], Segment::START_SELECTED);
        }
    }
}

void AM_SplineWaveEditor::openContextMenu(const float point[2], int32_t& answer)
{
    // Set before the early return, so the caller sees no choice made when there is no view
    // manager.
    answer = 0;
    if (!viewMan) {
        return;
    }
    const int32_t n = segmentCount();
    // The first term is the raw bit, not 1, so count only serves for the test against 0. Joins are
    // counted through their end bits.
    int32_t count = n > 0 ? (segments.records[0].selection & Segment::START_SELECTED) : 0;
    for (int32_t i = 0; i < n; ++i) {
        count += (segments.records[i].selection & Segment::END_SELECTED) ? 1 : 0;
    }
    viewMan->openMenu(this, point, 0);
    if (count > 0) {
        viewMan->addMenuItem(0, COMMAND_DELETE_SELECTED, "delete selected", 0, 0, nullptr);
    }
    answer = viewMan->runMenu(0, 0);
}

bool AM_SplineWaveEditor::mouseDown(const float point[2], int32_t modifiers)
{
    if (modifiers & AM_InputModifier::CONTEXT) {
        // A context press ends the last gesture: a drag after it must not
        // bring back the snapshot of an earlier press over a deletion.
        hitKind = HIT_NONE;
        int32_t answer = 0;
        openContextMenu(point, answer);
        return answer != 0;
    }
    const bool shift = (modifiers & AM_InputModifier::SHIFT) != 0;
    const int32_t kind = hitTest(point);
    if (kind == HIT_NONE) {
        // The press is still taken, and the stored HIT_NONE keeps the drags that follow from
        // editing.
        return true;
    }
    if (kind == HIT_FIRST_POINT || kind == HIT_POINT) {
        // A plain press on a point that is already selected keeps the whole selection, so a group
        // can be dragged by any of its points. Shift toggles just the pressed point.
        if (!hitIsSelected(kind)) {
            if (!shift) {
                segments.clearSelection();
            }
            selectHit(kind, true);
        } else if (shift) {
            selectHit(kind, false);
        }
    } else if (!shift) {
        segments.clearSelection();
    }
    dragStart = screenToData({point[0], point[1]}, 0.0f);
    // Taken after the selection has changed; an earlier copy would bring back the old selection at
    // the first drag.
    snapshot = segments;
    invalidate();
    return true;
}

void AM_SplineWaveEditor::mouseDrag(const float point[2])
{
    const SplineXY at = screenToData({point[0], point[1]}, 0.0f);
    switch (hitKind) {
    case HIT_FIRST_HANDLE:
    case HIT_SECOND_HANDLE: {
        Segment& s = segments.records[hitSegment];
        SplineXY q = at;
        q.y = clamp01(q.y);
        // The handle stays between its segment's end points. The inner max keeps the upper bound
        // from falling below the lower one, which std::clamp does not allow.
        q.x = std::isnan(q.x) ? s.p0.x : std::clamp(q.x, s.p0.x, std::max(s.p0.x, s.p3.x));
        (hitKind == HIT_FIRST_HANDLE ? s.p1 : s.p2) = q;
        break;
    }
    case HIT_POINT: {
        // Each drag applies the whole offset since the press to the untouched list. Points that
        // were pushed past others, or removed at an end, come back when the pointer returns.
        segments = snapshot;
        const float dx = at.x - dragStart.x;
        const float dy = at.y - dragStart.y;
        if (std::hypot(dx, dy) != 0.0f && std::isfinite(dx) && std::isfinite(dy)) {
            moveSelectedPoints(dx, dy);
        }
        break;
    }
    case HIT_FIRST_POINT: {
        // The first point moves only in height and without the rest of the selection. Starting
        // from the snapshot gives the handle its offset back after it was clamped at 0 or 1.
        Segment s = snapshot.records[hitSegment];
        const float y = clamp01(at.y);
        if (y != s.p0.y) {
            // The handle must move before p0.y is overwritten, because the difference needs the
            // old height: from 0.2 to 0.5 it rises by 0.3.
            s.p1.y += y - s.p0.y;
            s.p0.y = y;
            s.constrain();
        }
        segments.records[hitSegment] = s;
        break;
    }
    default:
        break;
    }
    invalidate();
}

// --- Edits -------------------------------------------------------------------------------

void AM_SplineWaveEditor::moveSelectedPoints(float dx, float dy)
{
    Segment* seg = segments.records;
    const int32_t n = segmentCount();
    if (n == 0 || !std::isfinite(dx) || !std::isfinite(dy)) {
        return;
    }
    if (seg[0].selection & Segment::START_SELECTED) {
        seg[0].p0 = {0.0f, clamp01(seg[0].p0.y + dy)};
        if (dx > 0.0f) {
            seg[0].p1.y += dy;
            seg[0].constrain();
        }
    }
    // The direction decides the order, so that a selected neighbour ahead has already moved away.
    // With points at 1 and 1.5 selected, the next at 3 and dx = 0.8, 1.5 goes to 2.3 first and 1
    // then moves to 1.8 freely; the other way round, 1.8 would count as passing 1.5.
    if (dx > 0.0f) {
        moveStartPointsRight(dx, dy);
    } else {
        moveEndPointsLeft(dx, dy);
    }
}

// Rightwards the selected start points move, from the last one back.
void AM_SplineWaveEditor::moveStartPointsRight(float dx, float dy)
{
    Segment* seg = segments.records;
    int32_t n = segmentCount();
    const float width = seg[n - 1].p3.x;
    const SplineXY d{dx, dy};
    // Stops at 1, because the start of segment 0 stays at x = 0 and was handled by the caller.
    for (int32_t s = n - 1; s >= 1; --s) {
        if (!(seg[s].selection & Segment::START_SELECTED)) {
            continue;
        }
        const float x = seg[s].p0.x + dx;
        if (x <= seg[s].p3.x) {
            seg[s].p0 = {x, seg[s].p0.y + dy};
            seg[s].p1 = plus(seg[s].p1, d);
            seg[s].constrain();
            // Copied after constrain, so the segment before gets the limited height and the two
            // copies of the point stay equal.
            seg[s - 1].p3 = seg[s].p0;
            seg[s - 1].p2 = plus(seg[s - 1].p2, d);
            seg[s - 1].constrain();
        } else if (x <= width) {
            // Past the next point: re-inserted between the points around x.
            const SplineXY moved{x, seg[s].p0.y + dy};
            // Both handles are saved before the merge, which overwrites the p2 of the segment
            // before.
            const SplineXY in = plus(seg[s - 1].p2, d);
            const SplineXY out = plus(seg[s].p1, d);
            seg[s - 1].p2 = seg[s].p2;
            seg[s - 1].p3 = seg[s].p3;
            seg[s - 1].constrain();
            // The segments that shift down come from behind s and were handled already, so the
            // backward loop neither skips nor repeats a point.
            reinsertAhead(seg, s, n, moved, in, out);
        } else {
            // Past the wave's end: removed.
            seg[s - 1].p2 = seg[s].p2;
            seg[s - 1].p3 = seg[s].p3;
            // The segment before now reaches to this one's end, so it must also take over the
            // closing mark before the record goes.
            if (seg[s].isLastOfWave()) {
                seg[s - 1].flags = static_cast<uint8_t>(seg[s - 1].flags | Segment::LAST_OF_WAVE);
            }
            segments.removeAt(s);
            --n;
        }
    }
}

// Leftwards the selected end points move, from the first one on.
void AM_SplineWaveEditor::moveEndPointsLeft(float dx, float dy)
{
    Segment* seg = segments.records;
    int32_t n = segmentCount();
    const SplineXY d{dx, dy};
    // There is no step in the loop header, because a removal brings the next segment to the same
    // index.
    for (int32_t s = 0; s < n;) {
        if (!(seg[s].selection & Segment::END_SELECTED)) {
            ++s;
            continue;
        }
        // The wave's last point changes only in height. That keeps the width fixed, and with it
        // the scale from pixels to data during a drag.
        if (seg[s].isLastOfWave() || s + 1 >= n) {
            seg[s].p3.y += dy;
            seg[s].p2.y += dy;
            seg[s].constrain();
            ++s;
            continue;
        }
        const float x = seg[s].p3.x + dx;
        if (x >= seg[s].p0.x) {
            seg[s].p3 = {x, seg[s].p3.y + dy};
            seg[s].p2 = plus(seg[s].p2, d);
            seg[s].constrain();
            seg[s + 1].p0 = seg[s].p3;
            seg[s + 1].p1 = plus(seg[s + 1].p1, d);
            seg[s + 1].constrain();
            ++s;
        } else if (x >= 0.0f) {
            // Past the point before: re-inserted between the points around x.
            const SplineXY moved{x, seg[s].p3.y + dy};
            const SplineXY in = plus(seg[s].p2, d);
            const SplineXY out = plus(seg[s + 1].p1, d);
            // The next segment takes over the start and first handle of this one, which closes the
            // gap and frees slot s for reinsertBehind.
            seg[s + 1].p0 = seg[s].p0;
            seg[s + 1].p1 = seg[s].p1;
            seg[s + 1].constrain();
            reinsertBehind(seg, s, moved, in, out);
            ++s;
        } else {
            // Past the wave's start: removed; the segment now at s is next.
            seg[s + 1].p0 = seg[s].p0;
            seg[s + 1].p1 = seg[s].p1;
            seg[s + 1].constrain();
            segments.removeAt(s);
            --n;
        }
    }
}

void AM_SplineWaveEditor::deleteSelectedPoints()
{
    Segment* seg = segments.records;
    const int32_t before = segmentCount();
    int32_t p = 0;
    // Points are numbered 0..n: 0 is the start of the first segment and k the end of segment k -
    // 1. Each pass removes or skips one point, so before + 1 passes are enough.
    for (int32_t pass = 0; pass < before + 1; ++pass) {
        const int32_t n = segmentCount();
        int32_t q = -1;
        for (int32_t k = p; k <= n; ++k) {
            const bool selected = k == 0 ? (seg[0].selection & Segment::START_SELECTED) != 0
                                         : (seg[k - 1].selection & Segment::END_SELECTED) != 0;
            if (selected) {
                q = k;
                break;
            }
        }
        if (q < 0) {
            break;
        }
        if (q == 0) {
            // An outer point is removed only when its segment has no width. Otherwise it is
            // skipped and stays, which keeps the wave's start and width.
            if (n == 1 || seg[0].p0.x != seg[0].p3.x) {
                p = q + 1;
                continue;
            }
            segments.removeAt(0);
        } else if (q == n) {
            if (n == 1 || seg[n - 1].p0.x != seg[n - 1].p3.x) {
                p = q + 1;
                continue;
            }
            segments.removeAt(n - 1);
            // The new last segment must close the wave. n is at least 2 here, since a single
            // segment was skipped above.
            seg[n - 2].flags = static_cast<uint8_t>(seg[n - 2].flags | Segment::LAST_OF_WAVE);
        } else {
            // The segment after the point is stretched back over the one before it. With ends at
            // 1, 2, 3, 4, deleting the point at 2 leaves 0..1, 1..3 and 3..4.
            seg[q].p0 = seg[q - 1].p0;
            seg[q].p1 = seg[q - 1].p1;
            segments.removeAt(q - 1);
        }
        // The following point has moved down to index q, so the search goes on from the same
        // place.
        p = q;
    }
    // hitSegment may now refer to another record or to none, so no drag may use it before the next
    // press.
    hitKind = HIT_NONE;
    invalidate();
}

// --- Menus -------------------------------------------------------------------------------

int32_t AM_SplineWaveEditor::buildEditMenu(const float point[2], bool show)
{
    // The base class is named explicitly in the lambda; a plain call would reach this override
    // again and recurse.
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show,
                                                [&](AM_ViewManBase&) { AM_ViewControl::buildEditMenu(point, false); });
}

bool AM_SplineWaveEditor::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                            const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    // Reported as handled without doing anything, so the base class never sees this command.
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == PALETTE_CLIENT_COMMAND) {
        return true;
    }
    if (menuTag == 0 && entry.tag == COMMAND_DELETE_SELECTED) {
        deleteSelectedPoints();
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

// --- Drawing -----------------------------------------------------------------------------

void AM_SplineWaveEditor::drawCurve(int32_t waveIndex, AM_Context& context)
{
    // Strokes in the context's current colour, so the caller has to set it first.
    const int32_t start = segments.waveStart(waveIndex);
    if (start < 0) {
        return;
    }
    const int32_t n = segments.waveLength(start);
    const float width = segments.waveWidth(waveIndex);
    const Rect plot = getPlotRect();
    const float left = plot.x;
    const float right = plot.x + plot.width;
    Point polyline[CURVE_POINTS];
    for (int32_t i = start; i < start + n; ++i) {
        const Segment& seg = segments.records[i];
        const SegmentBezier s{dataToScreen(seg.p0, width), dataToScreen(seg.p1, width), dataToScreen(seg.p2, width),
                              dataToScreen(seg.p3, width)};
        // Skips segments that lie wholly outside the plot. Written as a negated test, it also
        // skips those with NaN coordinates.
        if (!(s.p3.x >= left && s.p0.x <= right)) {
            continue;
        }
        const int32_t count = sampleColumns(s, left, right, polyline, CURVE_POINTS);
        // A segment that only just reaches into the plot can give a single point, which makes no
        // line.
        if (count >= 2) {
            context.strokePolyline(polyline, count, false, lineWidth);
        }
    }
}

void AM_SplineWaveEditor::drawPoints(int32_t waveIndex, AM_Context& context)
{
    const AM_Colour* dot = colourOr(COLOUR_DOT, "green");
    const AM_Colour* selected = colourOr(COLOUR_DOT_SELECT, "orange");
    const int32_t start = segments.waveStart(waveIndex);
    if (start < 0) {
        return;
    }
    const int32_t n = segments.waveLength(start);
    const float width = segments.waveWidth(waveIndex);
    const Rect plot = getPlotRect();
    const float left = plot.x;
    const float right = plot.x + plot.width;
    for (int32_t i = start; i < start + n; ++i) {
        const Segment& seg = segments.records[i];
        const SplineXY s0 = dataToScreen(seg.p0, width);
        const SplineXY s1 = dataToScreen(seg.p1, width);
        const SplineXY s2 = dataToScreen(seg.p2, width);
        const SplineXY s3 = dataToScreen(seg.p3, width);
        if (!(s3.x >= left && s0.x <= right)) {
            continue;
        }
        if (seg.shape() == Segment::SHAPE_FREE) {
            const Point in[2] = {toPoint(s0), toPoint(s1)};
            const Point out[2] = {toPoint(s2), toPoint(s3)};
            context.strokePolyline(in, 2, false, lineWidth * 0.5f);
            context.strokePolyline(out, 2, false, lineWidth * 0.5f);
            context.strokeCircle(toPoint(s1), dotRadius, 1.0f);
            context.strokeCircle(toPoint(s2), dotRadius, 1.0f);
        }
        context.setColour((seg.selection & Segment::START_SELECTED) ? selected : dot);
        context.fillCircle(toPoint(s0), dotRadius);
        // Each segment draws its start dot, and only the last one its end dot as well, so a join
        // is not painted twice.
        if (seg.isLastOfWave()) {
            context.setColour((seg.selection & Segment::END_SELECTED) ? selected : dot);
            context.fillCircle(toPoint(s3), dotRadius);
        }
    }
}

void AM_SplineWaveEditor::drawSegmentPoints(const SplineWaveSegment& segment, const Rect& frame, AM_Context& context)
{
    // Maps the unit square straight onto the frame, without zoom or wave width. Height 0 is at the
    // bottom: with frame.y = 100 and a height of 50, p.y = 0.25 lands at 137.5.
    const auto map = [&frame](SplineXY p) {
        return Point{frame.x + p.x * frame.width, frame.y + frame.height - p.y * frame.height};
    };
    context.fillCircle(map(segment.p0), dotRadius);
    context.fillCircle(map(segment.p3), dotRadius);
    context.strokeCircle(map(segment.p1), dotRadius, 1.0f);
    context.strokeCircle(map(segment.p2), dotRadius, 1.0f);
}

void AM_SplineWaveEditor::draw(AM_Context& context)
{
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    // The order is the stacking: frame, then curve, then dots on top.
    AM_ControlFrame::draw(*this, context, whole, GRAPHIC_BACKGROUND, COLOUR_BACKGROUND, COLOUR_BORDER);
    if (AM_Colour* line = getColour(COLOUR_LINE)) {
        context.setColour(line);
    } else {
        context.setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    }
    drawCurve(0, context);
    if (AM_Colour* dot = getColour(COLOUR_DOT)) {
        context.setColour(dot);
    } else {
        context.setColourRGBA(0.0f, 1.0f, 0.0f, 1.0f);
    }
    drawPoints(0, context);
}
