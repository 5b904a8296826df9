#pragma once
// AM_UnorderedSplineEditor ("UnoSplineWave", 256 x 64): an editor of a free
// curve drawn across its face from left to right through points the user
// adds, selects and drags. The segments between neighbouring points (by x)
// are cubic Bezier curves the user bends in one of seven edit modes ("cut
// curve", "edit Vertical", "edit L", "edit S", "edit Quadric", "edit Cubic",
// "edit Handles"); a rubber band selects, toggles or deselects points; the
// wheel zooms horizontally. A range slider can serve as its zoom and scroll
// bar, and a palette shows four of its modes and the handle display.
//
// Design notes:
// - The curve lives only in this control: it is not sent to the engine, not
//   written to the GUI script and its edits make no undo records. The ports
//   "Spline" (type 4) and "ZoomX" (type 0) are declared and stay inert.
// - Points: a SplinePointList (AM_View/Controls/Geometry) in insertion
//   order; the first list point stays at x = 0 and the last at the x span,
//   both moving only vertically, every other point kept between them.
//   "delete selected" removes the selected points except those two and
//   renumbers the rest.
// - Gestures: the press takes a snapshot of the list; point, segment and
//   band drags restart from it at every step (their result depends only on
//   the press and the pointer); handle drags work on the current list. A
//   context press opens the menu and starts no gesture.
// - Coordinates: the plot is the bounds inset by 10; x maps the view window
//   zoomStart .. zoomEnd (fractions of the x span) onto the plot's width,
//   y 0 .. 1 onto its height, upward. The mappings divide by the plot's
//   size and the window's width held to at least MIN_PLOT and MIN_WINDOW,
//   so no NaN reaches drawing or hit tests whatever the bounds or zoom.
// - Drawing samples each segment once per unit column inside the plot into
//   a fixed buffer of CURVE_POINTS points; a wider plot (a large editor, a
//   deep zoom) is sampled with a coarser stride instead of overrunning it.
// - Links: slider and palette set the back links; this control detaches
//   from both in its destructor and when either is deleted in the skin
//   editor (message 38).
// - takesPointerAt answers false; the view manager asks it only when it
//   looks for the control under the pointer, so presses, drags, wheel steps
//   and hover still arrive.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Splines/AM_View_Palette.h"
#include "AM_View/Controls/Splines/AM_View_RangeSlider.h"
#include "AM_View/Controls/Geometry/AM_SplinePointList.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>

class AM_UnorderedSplineEditor : public AM_ViewControl, public iRangeSliderClient, public iPaletteClient {
public:
    /// Edit modes; also the high 16 bits of their context-menu commands.
    enum EditMode : int32_t {
        MODE_CUT = 5,
        MODE_VERTICAL = 6,
        MODE_L = 7,
        MODE_S = 8,
        MODE_QUADRIC = 9,
        MODE_CUBIC = 10,
        MODE_HANDLES = 11,
    };
    /// What a rubber band does to the points inside it.
    enum BandMode : int32_t { BAND_SELECT = 12, BAND_TOGGLE = 13, BAND_DESELECT = 14 };
    /// What a press grabbed.
    enum DragKind : int32_t {
        DRAG_NONE = 0,
        DRAG_POINT = 1,
        DRAG_IN_HANDLE = 2,
        DRAG_OUT_HANDLE = 3,
        DRAG_SEGMENT = 4,
        DRAG_BAND = 5,
    };
    enum ColourSlot : int32_t {
        COLOUR_BACKGROUND = 0,
        COLOUR_BORDER = 1,
        COLOUR_GRID = 2,
        COLOUR_LOOP = 3,
        COLOUR_DOT = 4,
        COLOUR_DOT_SELECT = 5,
        COLOUR_LINE = 6,
        COLOUR_LINE_SELECT = 7,
        COLOUR_LINE_HILITE = 8,
        COLOUR_KNOTS = 9,
        COLOUR_SELECT_RECT = 10,
    };
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    /// The context-menu command code (low 16 bits); the item number is above.
    static constexpr int32_t MENU_CODE = 5;
    static constexpr int32_t ITEM_NEW_POINT = 0;
    static constexpr int32_t ITEM_DELETE_SELECTED = 1;
    /// The skin editor's "Palette Clients" command, which this control leaves alone.
    static constexpr int32_t PALETTE_CLIENT_COMMAND = 16;
    /// Palette entry ids: four-character codes, the first character highest.
    static constexpr uint32_t ENTRY_CUT = 0x43757420;  // 'Cut '
    static constexpr uint32_t ENTRY_L = 'L';
    static constexpr uint32_t ENTRY_S = 'S';
    static constexpr uint32_t ENTRY_Q = 'Q';
    static constexpr uint32_t ENTRY_HANDLES = 0x48532020; // 'HS  '
    static constexpr int32_t ENTRY_COUNT = 5;
    /// Points of one segment's polyline.
    static constexpr int32_t CURVE_POINTS = 2048;
    /// Least plot size and view window width the mappings divide by.
    static constexpr float MIN_PLOT = 1.0f;
    static constexpr float MIN_WINDOW = 1.0e-4f;

    /// [main] "SplineWave <id>": the three default points, window 0 .. 1,
    /// "edit L", handles hidden; two ports, eleven colours, one graphic, no timer.
    AM_UnorderedSplineEditor(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Detaches from its palette, then from its slider.
    ~AM_UnorderedSplineEditor() override;
    /// [main] The registry entry "UnoSplineWave".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "UnoSplineWave"; }
    /// [main] "Line Width", "Dot Radius", then the base rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] 38 from the slider or the palette drops that link; then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] The number rows held to their ranges after the base reader.
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] False (see the file comment).
    bool takesPointerAt(const float point[2], int32_t arg) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] Down: the window doubles within 0 .. 1; up: a quarter less,
    /// kept on the pointer's side. The slider follows.
    void mouseWheel(float step, int32_t modifiers) override;
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;

    // --- Range slider and palette --------------------------------------------------

    float getRangeMinimum() override { return 0.0f; }
    float getRangeMaximum() override { return 1.0f; }
    float getMinimumRangeWidth() override { return 0.01f; }
    void rangeChanged(float low, float high) override;
    const PaletteEntry* getPaletteEntries() override;
    void paletteEntryClicked(uint32_t id, bool requested) override;
    void updatePaletteEntryStates();

    // --- Edits and geometry ------------------------------------------------------------

    /// [main] Moves the selected points by (dx, dy) data units: the end
    /// points only vertically, the others held between them; y in 0 .. 1.
    void moveSelectedPoints(float dx, float dy);
    /// [main] A press on the segment from list position start to end, by mode.
    void clickSegment(int32_t start, int32_t end);
    /// [main] A segment drag by delta (pixels x 0.01 since the press), by mode.
    void dragSegment(int32_t start, int32_t end, SplineXY delta);
    /// [main] What point (screen) grabs: a DragKind 0 .. 4; sets hitIndex,
    /// hitSegment and hitT.
    int32_t hitTest(const float point[2]);
    Rect getPlotRect() const;
    /// [main] Control points of the segment between list positions (screen
    /// coordinates with toScreen).
    SegmentBezier getSegmentBezier(int32_t start, int32_t end, bool toScreen);
    /// [main] The inner control point a handle of point k places; k itself
    /// when it has no neighbour on that side.
    SplineXY getHandlePosition(int32_t k, bool outHandle, bool toScreen);
    /// [main] Fits a handle of point k to point.
    void dragHandle(int32_t k, bool outHandle, bool toScreen, SplineXY point);
    /// [main] The mappings; span 0 takes the list's x span.
    SplineXY dataToScreen(SplineXY p, float span) const;
    SplineXY screenToData(SplineXY s, float span) const;
    /// [main] Removes the selected points except the first and last list
    /// point; the number removed.
    int32_t deleteSelectedPoints();

    SplinePointList& getPoints() { return points; }
    int32_t getSegmentMode() const { return editMode; }
    void setSegmentMode(int32_t mode) { editMode = mode; }
    int32_t getBandMode() const { return bandMode; }
    int32_t getDragKind() const { return dragKind; }
    int32_t getHitIndex() const { return hitIndex; }
    int32_t getHitSegmentStart() const { return hitSegment[0]; }
    int32_t getHitSegmentEnd() const { return hitSegment[1]; }
    float getHitT() const { return hitT; }
    float getZoomStart() const { return zoomStart; }
    float getZoomEnd() const { return zoomEnd; }
    void setZoom(float start, float end)
    {
        zoomStart = start;
        zoomEnd = end;
    }

    bool showHandles = false;
    // Inspector rows.
    float lineWidth = 3.0f;
    float dotRadius = 4.0f;

private:
    int32_t nearestHandle(SplineXY at, bool& foundOut);
    int32_t nearestPoint(SplineXY at) const;
    bool hitSegmentAt(SplineXY at);
    float spanOr(float span) const;
    float windowWidth() const;
    void deselectAll();
    void startBand(int32_t modifiers);
    void dragBand(const float point[2]);
    void addNewPoint();
    void drawCurve(AM_Context& context);
    void drawPoints(AM_Context& context);
    void drawEditor(AM_Context& context);
    void openContextMenu(const float point[2]);

    SplinePointList points;
    SplinePointList snapshot;
    float zoomStart = 0.0f;
    float zoomEnd = 1.0f;
    int32_t editMode = MODE_L;
    int32_t bandMode = BAND_SELECT;
    SplineXY pressPosition;
    SplineXY pressDataPosition;
    SplineXY dragPosition;
    int32_t dragKind = DRAG_NONE;
    int32_t hitIndex = 0;
    int32_t hitSegment[2] = {};
    float hitT = 0.0f;
    PaletteEntry paletteEntries[ENTRY_COUNT + 1] = {};
};
