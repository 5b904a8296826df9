#pragma once
// AM_View_SegmentEnvelope ("SegmentEnvelope", 256 x 64): shows and edits an
// envelope of up to 32 segments held in one 904-byte data block of the
// engine (SegmentEnvelopeData below). 32 steps form eight groups of four; a
// segment starts at a flagged step and runs to the next start of its group
// or to the group's end. Each segment is drawn as a Saw, Square or Triangle
// shape bent by its curve and repeated inside the segment, optionally
// clipped to an outline with cut corners ("hexagonClip"). The pointer edits
// levels, curve, shape and repeats as the usage profile allows. A second
// envelope can magnify one segment of this one, and three listener ports
// show and take the selected segment's shape (three buttons, say).
//
// Design notes:
// - The block: the control keeps its own (ownData, with creation contents
//   until the engine's first value); a magnifier edits its source's. The
//   block in use is found by following the source links (at most
//   MAX_LINK_DEPTH; a loop ends at the control's own block), so a source
//   that goes away leaves no pointer into it.
// - Links: S.magnifier == M exactly when M.source == S (linkMagnifier keeps
//   both sides, refuses a link that would close a loop); each destructor
//   clears the other side.
// - Outside data: the block comes from presets. Levels and curves that are
//   NaN or out of range are held to their ranges for drawing, hit tests and
//   the start of a drag, never rewritten in the block; step 0 always counts
//   as a start; stored repeats above 4 draw as many copies as the 32-piece
//   table holds. Port 0 takes only a kind-4 parameter of at least 904 bytes.
// - Undo: the control base records port 0's block at every run-mode press
//   and once per wheel run; a linked shape button adds one record to the
//   step its press opened; a shape chosen from the menu is a step of its own.
// - State: idle -> hovering (mouseEntered answered true) -> pressed with a
//   drag mode until the release. Drawing reads the block and the switches;
//   only a magnifier's first draw picks its segment.
// - Threads: the editor (host main) thread only; nothing locks.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// The engine's envelope block, little-endian, exchanged whole. Per-step
/// arrays hold one entry per step; a segment uses its start step's entries.
struct SegmentEnvelopeData {
    static constexpr int32_t STEPS = 32;
    /// The engine's; passed through unchanged.
    int32_t header[2];
    /// 0 Saw, 1 Square, 2 Triangle; other values draw as Saw.
    int32_t shape[STEPS];
    /// Above 0: a segment starts at this step.
    int32_t segmentStart[STEPS];
    /// -1..1: the bend of the shape.
    float curve[STEPS];
    /// 0..1.
    float endLevel[STEPS];
    float startLevel[STEPS];
    /// 1..4 from the control's edits: how often the shape repeats.
    float repeats[STEPS];
    /// The engine's; passed through unchanged.
    uint8_t spare[STEPS * 4];
};
static_assert(sizeof(SegmentEnvelopeData) == 904, "the engine's envelope block is 904 bytes");
static_assert(offsetof(SegmentEnvelopeData, shape) == 8 && offsetof(SegmentEnvelopeData, segmentStart) == 136 &&
                  offsetof(SegmentEnvelopeData, curve) == 264 && offsetof(SegmentEnvelopeData, endLevel) == 392 &&
                  offsetof(SegmentEnvelopeData, startLevel) == 520 && offsetof(SegmentEnvelopeData, repeats) == 648 &&
                  offsetof(SegmentEnvelopeData, spare) == 776,
              "field offsets of the engine's envelope block");

/// The shape geometry of one segment, without a control: pieces in the unit
/// square (x 0..1 along the segment, y the level 0..1) and their clipping.
namespace AM_SegmentEnvelopeShape {

/// Size of the fixed piece table a segment's shape is built in.
inline constexpr int32_t MAX_PIECES = 32;
/// Pieces of one shape are cubic Bezier pieces (start, two inner points, end).
using Piece = BezierSegment;

/// [any] Whether the step starts a segment: segmentStart above 0, and step 0 always.
bool startsSegment(const SegmentEnvelopeData& data, int32_t step);
/// [any] Steps (1..4) of the segment starting at step, within its group of
/// four; 0 for a step outside 0..31.
int32_t segmentLength(const SegmentEnvelopeData& data, int32_t step);

/// A segment's values as drawn: levels in 0..1, curve in -1..1 (NaN: 0 for
/// the curve and the levels), repeats NaN or below 1 as 1, shape outside 0..2 as 0.
struct Values {
    int32_t shape = 0;
    float startLevel = 0.0f;
    float endLevel = 0.0f;
    float curve = 0.0f;
    float repeats = 1.0f;
};
/// [any] Step's values held to their ranges.
Values valuesAt(const SegmentEnvelopeData& data, int32_t step);

/// [any] The shape of values into table (unit coordinates): one or two
/// pieces, laid out again for repeats above 1 (copies, a flat gap at the end
/// level, a copy of scaled height). Never more than MAX_PIECES pieces; above
/// 4 repeats as many whole copies as fit. Answers the count.
int32_t buildPieces(const Values& values, Piece table[MAX_PIECES]);

/// [any] Clips pieces (pixel coordinates) against the convex polygon whose
/// points run anticlockwise on the screen: parts outside are removed, pieces
/// that cross an edge are split there (de Casteljau). Bounded work for any
/// finite input.
void clipPieces(std::vector<Piece>& pieces, const std::vector<Point>& polygon);

} // namespace AM_SegmentEnvelopeShape

class AM_View_SegmentEnvelope : public AM_ViewControl {
public:
    using Data = SegmentEnvelopeData;
    static constexpr int32_t STEPS = SegmentEnvelopeData::STEPS;
    /// Bytes a parameter on port 0 must hold.
    static constexpr int32_t BLOCK_BYTES = static_cast<int32_t>(sizeof(SegmentEnvelopeData));
    /// Source links followed to find the block in use.
    static constexpr int32_t MAX_LINK_DEPTH = 32;

    enum UsageProfile : int32_t { SELECT_ONLY = 0, LEVEL_SELECT = 1, HOVER_TOOLS = 2, MOUSE_ALL = 3, MOUSE_MENU = 4 };
    /// Parts of a segment (hitTest) and drag modes.
    enum Part : int32_t {
        PART_NONE = 0,
        PART_LEFT_HANDLE = 1,
        PART_RIGHT_HANDLE = 2,
        PART_SHAPE_TOOL = 4,
        PART_CURVE_TOOL = 5,
        PART_REPEATS_TOOL = 6,
        /// Drag mode only: the magnifier follows the pointer.
        DRAG_SCRUB = 7,
    };
    enum ColourSlot : int32_t {
        COLOUR_BACKGROUND = 0,
        COLOUR_BORDER,
        COLOUR_SEGLINE_LEFT,
        COLOUR_SEGLINE_RIGHT,
        COLOUR_LINE,
        COLOUR_LINE_SELECTED,
        COLOUR_FILL,
        COLOUR_TOOL,
        COLOUR_TOOL_SELECTED,
        COLOUR_COUNT
    };
    /// Menu command kinds: the shape menu's (tag 0; shape + 1 in the high
    /// half) and the editor menu's "Magnified View" entries.
    static constexpr int32_t CMD_SHAPE = 5;
    static constexpr int32_t CMD_MAGNIFIER = 16;
    /// Pixels of vertical movement per shape step of the shape tool.
    static constexpr float SHAPE_TOOL_STEP = 20.0f;

    /// The feature switches of a usage profile.
    struct Features {
        bool hoverHighlights = false;
        bool showHandles = false;
        bool showTools = false;
        bool handleDragFollows = false;
        bool clickDragsCurve = false;
        bool rightClickShapeMenu = false;
        bool wheelChangesRepeats = false;
        bool rightDragRepeats = false;
        bool wheelChangesShape = false;
    };

    /// [main] "SegmentEnvelope <id>" with the creation block (eight segments
    /// of four steps, curves -1 + step/16, falling from 1 to 0, repeats 1),
    /// profile "hover tools", no links.
    AM_View_SegmentEnvelope(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Clears the back links of the source and the magnifier.
    ~AM_View_SegmentEnvelope() override;
    /// [main] The registry entry "SegmentEnvelope" and the clone factory.
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "SegmentEnvelope"; }
    /// [main] "usage profile", "handle width", "handle height", "tool size"
    /// (table default 80, starts at 10), "magnify inset", "hexagonClip", then the base's rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Port 0 refuses a kind-4 parameter of fewer than 904 bytes (a
    /// logged line, the binding stays); everything else as the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Port 0: 904 bytes of value into the block in use; the base's
    /// bookkeeping; then, for every port, the shape listeners.
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] A linked shape button changed: switched on with a segment
    /// selected it sets that segment's shape (one undo record, the block
    /// sent); in every case the three buttons show the selected shape again.
    void listenedValueChanged(int32_t slot, const void* value) override;

    bool mouseEntered(const float previous[2], const float point[2]) override;
    void mouseMovedInside(const float previous[2], const float point[2]) override;
    void mouseExited(const float previous[2], const float point[2]) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] Shape or repeats of the segment under the view manager's
    /// pointer, as the profile says; without either switch the base's.
    void mouseWheel(float step, int32_t modifiers) override;
    /// [main] Its wheel runs are parameter edits (one undo step per run).
    bool editsParameters() const override { return true; }
    /// [main] The base's entries, then (not in a magnifier) "Magnified View"
    /// with every other envelope, the current magnifier ticked.
    int32_t buildEditMenu(const float point[2], bool show) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void onTimer() override {}
    void draw(AM_Context& context) override;
    /// [main] The base's lines, "tool size" when it holds its table default
    /// (it starts elsewhere), and the "magnifier" line.
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] "magnifier" names an envelope (linked), another control (no
    /// magnifier) or nothing (to the base); the rest to the base, the rows
    /// then held to their ranges.
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    // --- The model -------------------------------------------------------------

    /// [main] The three linked controls show 1 for the selected segment's
    /// shape and 0 otherwise (all 0 with nothing selected).
    void updateShapeListeners();
    /// [main] Always called on the magnifier: it shows source's block around
    /// step (and selects it); a step of 0 or more asks its pane to show it,
    /// redraws it and sets its shape listeners.
    static void attachMagnifier(AM_View_SegmentEnvelope* magnifier, AM_View_SegmentEnvelope* source, int32_t step);
    /// [main] source.magnifier = magnifier and magnifier.source = source,
    /// dropping both sides' old links; null unlinks source's magnifier.
    /// False (logged) for a link to itself or one that closes a loop.
    static bool linkMagnifier(AM_View_SegmentEnvelope* source, AM_View_SegmentEnvelope* magnifier);
    /// [main] Selects the segment starting at step (-1 none) and sets the listeners.
    void selectSegment(int32_t step);
    /// [main] The switches of the profile (a value outside 0..4 keeps them).
    void applyUsageProfile();
    static Features featuresOf(int32_t profile);

    // --- Geometry (AM_View_SegmentEnvelope_Draw.cpp) ----------------------------

    /// [main] Width of a step: width / 32, in a magnifier q - m / 2 (q a
    /// quarter of the width, m the side margin).
    float stepWidth() const;
    /// [main] Left edge of step 0's column.
    float stepOrigin() const;
    /// [main] The side margin of a magnifier: the inset, at most a quarter of the width.
    float magnifierMargin() const;
    /// [main] The rectangle of the segment starting at step.
    Rect segmentRect(int32_t step) const;
    /// [main] Tool square n (0 shape, 1 curve, 2 repeats) of the segment.
    Rect toolSquare(int32_t step, int32_t n) const;
    /// [main] The repeats tool's square.
    Rect toolRect(int32_t step) const { return toolSquare(step, 2); }
    /// [main] The pieces drawSegment strokes: shape, repeats, pixels, joins and clipping.
    std::vector<AM_SegmentEnvelopeShape::Piece> segmentPath(int32_t step) const;
    /// [main] The clip outline on the bounds (empty without "hexagonClip").
    std::vector<Point> clipPolygon() const;
    /// [main] The background outline on the full bounds (empty without "hexagonClip").
    std::vector<Point> backgroundPolygon() const;
    /// [main] One segment: its edge lines, curve, and on the hovered one its
    /// handles and tools.
    void drawSegment(AM_Context& context, int32_t step);

    // --- Interaction (AM_View_SegmentEnvelope_Input.cpp) ------------------------

    /// [main] The start step of the segment under point (its columns closed
    /// on both sides and the height checked), or -1.
    int32_t stepUnder(const float point[2]) const;
    /// [main] The same over columns open at the right, by x alone (drags).
    int32_t stepUnderX(float x) const;
    /// [main] The part of the segment starting at step under point.
    int32_t hitTest(const float point[2], int32_t step) const;

    // --- Access ----------------------------------------------------------------

    Data& block();
    const Data& block() const;
    const Data& getOwnData() const { return ownData; }
    AM_View_SegmentEnvelope* getMagnifier() const { return magnifier; }
    AM_View_SegmentEnvelope* getSource() const { return source; }
    int32_t getSelectedSegment() const { return selectedSegment; }
    int32_t getHoveredSegment() const { return hoveredSegment; }
    int32_t getHoveredPart() const { return hoveredPart; }
    int32_t getMagnifiedSegment() const { return magnifiedSegment; }
    int32_t getDragMode() const { return dragMode; }
    int32_t getUsageProfile() const { return usageProfile; }
    void setUsageProfile(int32_t profile) { usageProfile = profile; }
    const Features& getFeatures() const { return features; }
    float getToolSize() const { return toolSize; }
    float getHexagonClip() const { return hexagonClip; }
    void setHexagonClip(float percent) { hexagonClip = percent; }
    float getMagnifyInset() const { return magnifyInset; }

private:
    /// [any] The rows over the given fields (getPropertyNames, the writer's start values).
    static int32_t fillRows(PropertyEntry* out, int32_t& profile, float& width, float& height, float& tool,
                            float& inset, float& clip);
    void fillCreationBlock();
    /// [main] setPortValue of the block when port 0 has a parameter.
    void sendBlock();
    /// [main] invalidate here, on the source and on the magnifier.
    void redrawLinked();
    /// [main] Sends the block and redraws the linked views.
    void blockEdited();
    /// [main] The scrub or a press in a magnifier showing another segment.
    void showInMagnifier(int32_t step);
    void hover(const float point[2]);
    void dragTo(const float point[2]);
    void openShapeMenu(const float point[2], int32_t step);
    void drawHandles(AM_Context& context, const Rect& r, int32_t step);
    void drawTools(AM_Context& context, int32_t step);

    Data ownData{};
    bool updatingListeners = false;
    int32_t hoveredSegment = -1;
    int32_t selectedSegment = -1;
    int32_t hoveredPart = PART_NONE;
    int32_t dragMode = PART_NONE;
    int32_t pressedSegment = -1;
    bool dragFollowsPointer = false;
    bool invertCurveDrag = false;
    float dragStartValue = 0.0f;
    int32_t magnifiedSegment = -1;
    float pressX = 0.0f;
    float pressY = 0.0f;
    int32_t usageProfile = HOVER_TOOLS;
    float handleWidth = 20.0f;
    float handleHeight = 10.0f;
    float toolSize = 10.0f;
    Features features = featuresOf(HOVER_TOOLS);
    AM_View_SegmentEnvelope* magnifier = nullptr;
    AM_View_SegmentEnvelope* source = nullptr;
    float magnifyInset = 40.0f;
    float hexagonClip = 0.0f;
};
