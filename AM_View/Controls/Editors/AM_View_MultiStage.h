#pragma once
// AM_View_MultiStage ("MultiStage", 200 x 100): the editor of up to eight
// multi-stage envelopes ("MSEG1" .. "MSEG8"), each a chain of up to 32
// curved segments between up to 33 points on a time axis of 0 .. 128 units
// and a level axis of 0 .. 1, with a loop start and a loop end point. One
// envelope is current (shown and edited); the other active ones are drawn
// behind it. The engine's playback position of the current envelope
// ("Phase1" .. "Phase8", polled) is drawn as a vertical line.
//
// Design notes:
// - Wire format: MultiStageEnvelope, a packed little-endian record of
//   exactly 560 bytes, exchanged whole through a data block of type 1284.
//   The same type code also names blocks of other sizes, so an MSEG port
//   takes a 1284 parameter only with a maximum of exactly 560 bytes; any
//   other is refused at connection with a logged line (port unconnected).
// - An arriving record is held in the control's copy before use:
//   numSegments 0 .. 32, loopEnd 0 .. numSegments, loopStart 0 .. loopEnd,
//   times 0 .. 128 and not decreasing over the used points, levels 0 .. 1,
//   shapes -1 .. +1, NaN 0. The engine keeps the record as it came until
//   the user edits; the reserved words and the unused points travel along.
// - The effective view gives every unit at least one whole pixel, and the
//   mapping works on a plot at least one pixel wide and high, so no
//   division by zero whatever the bounds.
// - Undo: a gesture is one step (the press records of the framework);
//   every menu command that changes an envelope records the whole record
//   before it and closes a step of its own.
// - Mode buttons: their rectangles come from the sizes of the "EnvDrag"
//   graphics at every press and draw, so a press before the first draw hits
//   them; without a graphic that button does not exist.
// - Class-wide: one 560-byte envelope clipboard (zero at load) and the
//   flag of a made copy; main thread only.
// - Files: record, ports, pointer, menus here (AM_View_MultiStage.cpp);
//   drawing in AM_View_MultiStage_Draw.cpp.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the envelope record is little-endian");

/// One point of an envelope (16 bytes).
struct MultiStagePoint {
    /// Units from the envelope start, 0 .. 128.
    float time;
    /// 0 (bottom) .. 1 (top).
    float level;
    /// S-shape amount of the segment that starts here, -1 .. +1.
    float curveS;
    /// Bend amount of the segment that starts here, -1 .. +1.
    float curveBend;
};

/// The engine's record of one envelope (560 bytes).
struct MultiStageEnvelope {
    static constexpr int32_t MAX_SEGMENTS = 32;
    static constexpr int32_t MAX_POINTS = MAX_SEGMENTS + 1;
    static constexpr float MAX_TIME = 128.0f;

    uint32_t reserved0;
    /// Points 0 .. numSegments are in use.
    int32_t numSegments;
    int32_t loopStart;
    int32_t loopEnd;
    /// Drag mode (bits 0-2) + unit snap x 256 + value snap x 65536.
    uint32_t editSettings;
    uint32_t reserved1[3];
    MultiStagePoint points[MAX_POINTS];
};

static_assert(sizeof(MultiStagePoint) == 16);
static_assert(offsetof(MultiStagePoint, time) == 0);
static_assert(offsetof(MultiStagePoint, level) == 4);
static_assert(offsetof(MultiStagePoint, curveS) == 8);
static_assert(offsetof(MultiStagePoint, curveBend) == 12);
static_assert(sizeof(MultiStageEnvelope) == 560);
static_assert(offsetof(MultiStageEnvelope, reserved0) == 0);
static_assert(offsetof(MultiStageEnvelope, numSegments) == 4);
static_assert(offsetof(MultiStageEnvelope, loopStart) == 8);
static_assert(offsetof(MultiStageEnvelope, loopEnd) == 12);
static_assert(offsetof(MultiStageEnvelope, editSettings) == 16);
static_assert(offsetof(MultiStageEnvelope, reserved1) == 20);
static_assert(offsetof(MultiStageEnvelope, points) == 32);

class AM_View_MultiStage : public AM_ViewControl {
public:
    static constexpr int32_t NUM_ENVELOPES = 8;
    static constexpr int32_t RECORD_BYTES = static_cast<int32_t>(sizeof(MultiStageEnvelope));
    /// The block type of the MSEG ports (with a maximum of RECORD_BYTES only).
    static constexpr int32_t ENVELOPE_TYPE = 1284;
    /// The low 16 bits of the context menu's own command ids.
    static constexpr int32_t COMMAND_CODE = 5;
    static constexpr int32_t PORT_COUNT = 16;

    enum Colour : int32_t {
        BACKGROUND,
        BORDER,
        DOT,
        LINE,
        TEXT,
        SELECT_DOT,
        GRID,
        SELECT_LOOP,
        LOOP_REGION,
        SHADE_ENV,
        LOOP_POINT,
        PHASE_LINE,
        OFF_LINE,
        FILL
    };
    enum Graphic : int32_t { BACKGROUND_GRAPHIC, ENV_DRAG0, ENV_DRAG1, ENV_DRAG2, MULTI_ENV };
    /// What a press drags.
    enum DragKind : int32_t {
        DRAG_NONE = 0,
        DRAG_MOVE = 1,
        DRAG_ZOOM = 2,
        DRAG_BEND = 3,
        DRAG_LEVELS = 4,
        DRAG_ERASE = 5,
        DRAG_LOOP_START = 6,
        DRAG_LOOP_END = 7
    };
    /// The numbers of the context menu's commands (high 16 bits of the id).
    enum Command : int32_t {
        CMD_COPY = 1,
        CMD_PASTE = 2,
        CMD_HALF_SIZE = 10,
        CMD_DOUBLE_SIZE = 11,
        CMD_UPSIDE_DOWN = 12,
        CMD_UNIT_SNAP = 20,
        CMD_VALUE_SNAP = 21,
        CMD_QUANTISE = 22,
        CMD_UNIT_SPACING = 23,
        CMD_EVEN_SPACING = 24,
        CMD_POINTER = 25,
        CMD_REMOVE_POINT = 30,
        CMD_LOOP_START = 31,
        CMD_LOOP_END = 32,
    };
    /// [any] The id of a command in the context menu.
    static constexpr int32_t commandId(int32_t number) { return number * 65536 + COMMAND_CODE; }
    /// [any] The MSEG and Phase port of envelope e (0 .. 7).
    static constexpr int32_t envelopePort(int32_t e) { return e < 4 ? e : e + 4; }
    static constexpr int32_t phasePort(int32_t e) { return e < 4 ? e + 4 : e + 8; }
    /// [any] The envelope of an MSEG port, -1 for the Phase ports and others.
    static constexpr int32_t envelopeOfPort(int32_t port)
    {
        return port >= 0 && port < 4 ? port : (port >= 8 && port < 12 ? port - 4 : -1);
    }
    /// [any] The record of a new control: 16 flat segments at level 0, loop 4 .. 12.
    static MultiStageEnvelope defaultEnvelope();
    /// [any] Holds a record to the valid ranges (see the notes above).
    static void validate(MultiStageEnvelope& record);

    /// [main] "MultiStage <id>" with eight default envelopes.
    AM_View_MultiStage(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "MultiStage".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "MultiStage"; }
    /// [main] Module activity (35) of "MSEG1" .. "MSEG8", then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] "layerOffset", "alpha icon off", "line width", "dot size", "dot shape".
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] The lowest connected envelope becomes current; an MSEG port
    /// refuses a 1284 block of any size but 560 bytes; then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] An envelope record arrives (not the control's own): copied,
    /// held to the valid ranges; the current envelope's settings reloaded.
    void parameterValueChanged(int32_t port, const void* value) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] Zoom to fit the current envelope.
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] Nothing: the wheel is neither used nor passed on.
    void mouseWheel(float step, int32_t modifiers) override;
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    /// [main] The base, then the envelope of the lowest shown layer less layerOffset.
    void setVisible(bool visibleNow, uint32_t layers, bool withSiblings) override;

    /// [main] Applies the current drag to the pointer position; with send,
    /// every change of the current envelope goes to the engine at once.
    virtual void dragTo(const float point[2], bool send);

    /// [main] The point of the current envelope nearest to point within
    /// about 7.7 px (grabOffset set), or -1.
    int32_t hitTestPoint(const float point[2]);
    /// [main] Removes point k (never point 0, nothing with one segment left).
    void removePoint(int32_t k);
    /// [main] The four Bezier points of segment i of envelope e, in pixels.
    std::array<Point, 4> segmentBezier(int32_t segment, int32_t e);

    /// [main] The curve area: the bounds less 5 left and right, 12 top, 16 bottom.
    Rect getPlotArea() const;
    float xOfTime(float t) const;
    float yOfLevel(float v) const;
    float timeAtX(float x) const;
    float levelAtY(float y) const;
    /// [main] Button k's rectangle from its graphic's size (zero without one).
    Rect modeButtonRect(int32_t k);

    // State, as the tests and the drawing use it.
    const MultiStageEnvelope& getEnvelope(int32_t e) const { return env[static_cast<size_t>(e & 7)]; }
    /// [main] Sets envelope e (held to the valid ranges) without sending it.
    void setEnvelope(int32_t e, const MultiStageEnvelope& record);
    int32_t getCurrentEnvelope() const { return currentEnvelope; }
    int32_t getDragMode() const { return dragMode; }
    int32_t getDragKind() const { return dragKind; }
    int32_t getHitPoint() const { return hitPoint; }
    float getUnitSnap() const { return unitSnap; }
    float getValueSnap() const { return valueSnap; }
    int32_t getPointerMode() const { return pointerMode; }
    float getShownPhase() const { return shownPhase; }
    float getViewSpan() const { return viewSpan; }
    float getViewStart() const { return viewStart; }
    float getZoomSpan() const { return zoomSpan; }
    float getZoomStart() const { return zoomStart; }
    int32_t getModuleActive(int32_t e) const { return moduleActive[static_cast<size_t>(e & 7)]; }
    /// [main] The class clipboard and whether a "Copy" was made.
    static const MultiStageEnvelope& getClipboard();
    static bool hasClipboard();
    /// [main] Empties the clipboard (tests: one process runs many).
    static void clearClipboard();

    int32_t layerOffset = 0;
    float alphaIconOff = 100.0f;
    float lineWidth = 1.0f;
    float dotSize = 5.0f;
    int32_t dotShape = 0;

private:
    bool envelopeConnected(int32_t e) { return getPortParameter(envelopePort(e)) != nullptr; }
    MultiStageEnvelope& current() { return env[static_cast<size_t>(currentEnvelope)]; }
    /// Sends the current envelope through its MSEG port.
    void sendEnvelope();
    /// Records the current envelope's parameter (when connected), sends and closes the step.
    void sendCommandResult();
    void reloadSettings();
    void storeSettings();
    void updateEffectiveView();
    bool curveHit(int32_t segment, const float point[2]);
    void addPointAt(const float point[2]);
    void openPointMenu(const float point[2]);
    void openBackgroundMenu(const float point[2]);
    void runCommand(int32_t number, const AM_MenuEntry& entry);
    bool runPointCommand(int32_t number);
    bool reshapeEnvelope(int32_t number);
    bool pressModeButton(const float point[2]);
    bool pressLoopMarker(const float point[2]);
    bool pressPoint(int32_t hit, const float point[2], int32_t modifiers);
    bool pressCurve(const float point[2], int32_t modifiers);
    bool dragPoint(const float point[2]);
    void dragZoom(const float point[2], float dx, float dy);
    bool dragBend(const float point[2], float dx, float dy);
    bool dragLevel(const float point[2]);
    bool dragLoopMarker(const float point[2], float dx);
    void updateModeButtons();
    void drawLoopStrip(AM_Context& context, const AM_Colour* background);
    void drawGrid(AM_Context& context);
    void drawEnvelope(AM_Context& context, int32_t e, const AM_Colour* colour, bool current);
    void drawFill(AM_Context& context);
    void drawDots(AM_Context& context);
    void drawModeButton(AM_Context& context, int32_t k, bool selected);

    std::array<MultiStageEnvelope, NUM_ENVELOPES> env{};
    std::array<int32_t, NUM_ENVELOPES> moduleActive{};
    int32_t currentEnvelope = 0;
    std::array<Rect, 3> modeButtons{};
    float viewSpan = 16.0f;
    float viewStart = 0.0f;
    float zoomSpan = 16.0f;
    float zoomStart = 0.0f;
    float unitSnap = 0.0f;
    float valueSnap = 0.0f;
    int32_t pointerMode = 1;
    float shownPhase = -1.0f;
    int32_t dragMode = 1;
    int32_t dragKind = DRAG_NONE;
    int32_t hitPoint = -1;
    Point grabOffset{};
    int32_t selectedSegment = -1;
    int32_t allSegments = 0;
    float accumulatorS = 0.0f;
    float accumulatorBend = 0.0f;
    bool moved = false;
    int32_t noSnap = 0;
    Point previousPoint{};
    Point lastDragPoint{};
};
