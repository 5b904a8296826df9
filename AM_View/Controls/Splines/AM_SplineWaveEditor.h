#pragma once
// AM_SplineWaveEditor ("SplineWave", 256 x 64): an editor of a wave drawn
// across its face from left to right as a chain of cubic Bezier segments,
// each starting where the one before it ends. The user selects the points
// where segments meet, drags them (also past their neighbours, which
// re-sorts the wave, or past either end, which removes them), drags the two
// inner control points ("handles") of a segment, and deletes the selected
// points from the context menu ("delete selected").
//
// Design notes:
// - The wave lives only in this control: it is not sent to the engine, not
//   written to the GUI script, has no inspector rows and its edits make no
//   undo records. The ports "Spline" (type 4) and "ZoomX" (type 0) are
//   declared and stay inert: a bound parameter only redraws the control.
//   Every new control starts with the default wave of four humps.
// - Segments: a SplineWaveList of CAPACITY records that could hold several
//   waves one after another; the control creates one wave and edits only
//   the first. Each record's selection byte marks its start and end point,
//   so an inner point is marked twice (end of one segment, start of the
//   next) and the clicks set or clear both marks.
// - Gestures: every press that grabs something takes a snapshot of the
//   whole list; point drags restart from it at every step (their result
//   depends only on the press and the pointer), handle drags work on the
//   current list.
// - Coordinates: the plot is the bounds inset by 10 on the left, right and
//   top and by 10 + bottomMargin at the bottom; x maps the view window
//   zoomStart .. zoomEnd (fractions of the wave's width) onto the plot's
//   width, y 0 .. 1 onto its height, upward. The mappings divide by a plot
//   size held to at least MIN_PLOT and a width held to a positive number,
//   so no NaN reaches drawing or hit tests whatever the bounds.
// - Drawing samples each segment once per unit column inside the plot into
//   a fixed buffer of CURVE_POINTS points; a wider plot is sampled with a
//   coarser stride instead of overrunning it, and still reaches both ends.
// - Segment maths (the parameter solve, B(t)) come from AM_Spline
//   (AM_View/Controls/Geometry/AM_SplinePointList.h).
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Geometry/AM_SplinePointList.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>

/// One cubic Bezier segment of a spline wave.
struct SplineWaveSegment {
    /// flags bits 0..2: the shape.
    static constexpr uint8_t SHAPE_MASK = 0x07;
    static constexpr uint8_t SHAPE_LINE = 0;
    static constexpr uint8_t SHAPE_ONE_HANDLE = 1;
    static constexpr uint8_t SHAPE_FREE = 2;
    /// flags: the last segment of its wave.
    static constexpr uint8_t LAST_OF_WAVE = 0x40;
    /// flags: this record follows the list's last segment and holds none.
    static constexpr uint8_t END_OF_LIST = 0x80;
    /// selection bits.
    static constexpr uint8_t START_SELECTED = 0x01;
    static constexpr uint8_t END_SELECTED = 0x02;

    SplineXY p0;
    SplineXY p1;
    SplineXY p2;
    SplineXY p3;
    uint8_t flags = 0;
    uint8_t selection = 0;

    uint8_t shape() const { return flags & SHAPE_MASK; }
    bool isLastOfWave() const { return (flags & LAST_OF_WAVE) != 0; }
    bool isEndOfList() const { return (flags & END_OF_LIST) != 0; }
    SegmentBezier bezier() const { return SegmentBezier{p0, p1, p2, p3}; }

    /// [any] Every y held to 0..1 (NaN to 0), then the handles by shape:
    /// 0 at the thirds, 1 both at their midpoint, any other within the
    /// segment's x range.
    void constrain();
};

/// A fixed list of segments holding waves one after another.
struct SplineWaveList {
    static constexpr int32_t CAPACITY = 1024;

    /// Always CAPACITY.
    int32_t capacity = CAPACITY;
    SplineWaveSegment records[CAPACITY] = {};

    /// [any] An empty list: record 0 is the end-of-list record.
    SplineWaveList();

    /// [any] Each wave moved to start at x = 0 and every segment to start
    /// at the end of the one before it in its wave, constrained.
    void chain();
    /// [any] Records 0 .. CAPACITY - 2 one place up (the last is lost),
    /// segment at 0 with the last-of-wave flag; then chained.
    void insertFirst(const SplineWaveSegment& segment);
    /// [any] Records 1 .. CAPACITY - 2 one place up, segment's points and
    /// selection at 1 with flags = its shape; the last-of-wave flag of record
    /// 0 moves to record 1; then chained.
    void insertAfterFirst(const SplineWaveSegment& segment);
    /// [any] Removes record index (later records move down one place; an
    /// end-of-list record fills the last place).
    void removeAt(int32_t index);
    /// [any] Index of the first segment of wave number wave, -1 when the
    /// list has no such wave.
    int32_t waveStart(int32_t wave) const;
    /// [any] Segments of the wave starting at record start: up to and
    /// including the first last-of-wave record, stopping at the end-of-list
    /// record and after the CAPACITY-th record.
    int32_t waveLength(int32_t start) const;
    /// [any] The P3.x of the wave's last segment; 0 when there is no such wave.
    float waveWidth(int32_t wave) const;
    /// [any] All selection marks of all records cleared.
    void clearSelection();
};

class AM_SplineWaveEditor : public AM_ViewControl {
public:
    /// What a press grabbed (hitTest's answer).
    enum HitKind : int32_t {
        HIT_NONE = 0,
        HIT_FIRST_POINT = 1,
        HIT_POINT = 2,
        HIT_FIRST_HANDLE = 3,
        HIT_SECOND_HANDLE = 4,
    };
    enum ColourSlot : int32_t {
        COLOUR_BACKGROUND = 0,
        COLOUR_BORDER = 1,
        COLOUR_GRID = 2,
        COLOUR_LOOP = 3,
        COLOUR_LINE = 4,
        COLOUR_DOT = 5,
        COLOUR_LINE_SELECT = 6,
        COLOUR_DOT_SELECT = 7,
    };
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    /// The context menu's command.
    static constexpr int32_t COMMAND_DELETE_SELECTED = 5;
    /// The skin editor's "Palette Clients" command, which this control leaves alone.
    static constexpr int32_t PALETTE_CLIENT_COMMAND = 16;
    /// Points of one segment's polyline.
    static constexpr int32_t CURVE_POINTS = 2048;
    /// Least plot size the mappings divide by.
    static constexpr float MIN_PLOT = 1.0f;

    /// [main] "SplineWave <id>": the default wave, window 0 .. 1; two
    /// ports, eight colours, one graphic, no timer.
    AM_SplineWaveEditor(AM_ViewManBase* viewMan, const float rect[4]);
    ~AM_SplineWaveEditor() override;
    /// [main] The registry entry "SplineWave".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "SplineWave"; }

    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] Right button: the context menu ("delete selected" only with a
    /// selection). Otherwise the hit test, the selection by click and
    /// Shift-click, and the snapshot for the drag.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] Does nothing (the wheel is not passed on to the parent).
    void mouseWheel(float step, int32_t modifiers) override;
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;

    // --- Edits and geometry ------------------------------------------------------

    /// [main] Moves the selected points of the first wave by (dx, dy) data
    /// units, re-sorting points moved past a neighbour and removing points
    /// moved past either end.
    void moveSelectedPoints(float dx, float dy);
    /// [main] What point (screen) grabs, a HitKind; sets hitKind and hitSegment.
    int32_t hitTest(const float point[2]);
    Rect getPlotRect() const;
    /// [main] The mappings; width 0 takes the first wave's width.
    SplineXY dataToScreen(SplineXY p, float width) const;
    SplineXY screenToData(SplineXY s, float width) const;
    /// [main] "delete selected": interior points merge their two segments;
    /// the first and last points go only where their segment has no width.
    void deleteSelectedPoints();
    void drawCurve(int32_t waveIndex, AM_Context& context);
    void drawPoints(int32_t waveIndex, AM_Context& context);
    /// [main] One segment (x and y 0..1) drawn into frame.
    void drawSegmentPoints(const SplineWaveSegment& segment, const Rect& frame, AM_Context& context);

    SplineWaveList& getSegments() { return segments; }
    const SplineWaveList& getSnapshot() const { return snapshot; }
    /// [main] Segments of the first wave.
    int32_t segmentCount() const { return segments.waveLength(0); }
    int32_t getHitKind() const { return hitKind; }
    int32_t getHitSegment() const { return hitSegment; }
    float getZoomStart() const { return zoomStart; }
    float getZoomEnd() const { return zoomEnd; }

    /// [any] The segment creation inserts: P0 (0, 0), P1 and P2 (0, 1),
    /// P3 (1, 0), free handles, no marks.
    static SplineWaveSegment defaultTemplate();

    const SplineWaveSegment templateSegment = defaultTemplate();
    const float lineWidth = 3.0f;
    const float dotRadius = 4.0f;
    const float bottomMargin = 20.0f;

private:
    void moveStartPointsRight(float dx, float dy);
    void moveEndPointsLeft(float dx, float dy);
    float widthOr(float width) const;
    void openContextMenu(const float point[2], int32_t& answer);
    void selectHit(int32_t kind, bool select);
    bool hitIsSelected(int32_t kind) const;

    SplineWaveList segments;
    SplineWaveList snapshot;
    float zoomStart = 0.0f;
    float zoomEnd = 1.0f;
    SplineXY dragStart;
    int32_t hitKind = HIT_NONE;
    int32_t hitSegment = 0;
};
