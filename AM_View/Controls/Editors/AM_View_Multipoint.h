#pragma once
// AM_View_Multipoint ("MultiPoint", 200 x 100): the editor of a wave set of
// sixteen single-cycle waves, one of them (the current wave) shown and
// edited. In the curve modes every wave is a Hermite curve through 4 .. 32
// points shared in number by all waves (closed: the last point runs back
// to point 0 at x = 1; open: it runs to an end point at the bottom edge),
// with a tension on each side of every point; in sample drawing every wave
// is 128 drawn samples. "Select" chooses the current wave and a morph
// position towards the next wave, "Mode" the editing mode. The order strip
// (AM_View_MultiOrder) attached to it shows, reorders, copies and morphs
// the waves through AM_MultiWaveEditor.
//
// Design notes:
// - Ports: 0 "Curve" (0x204, exactly 8196 bytes: MultipointCurveBlock),
//   1 "Wavetables" (0x404, exactly 8192 bytes: MultipointWaveBlock),
//   2 "Select" (1), 3 "Mode" (0). A block parameter of another size is
//   refused at connection with a logged line; both blocks always travel
//   whole (sent from the control's own copy, which recognises its echo by
//   the pointer).
// - Invariants held whatever arrives: pointCount 4 .. 32; in every wave
//   point 0 at x = 0, x positions in 0 .. 1 and never descending, levels
//   and tensions in -1 .. +1, samples in -1 .. +1, NaN taken as 0; the
//   current wave 0 .. 15 (a Select below its minimum gives wave 0), every
//   array index inside its array.
// - Edits: a gesture is one undo step (the framework's records of the
//   press); every menu command and every edit asked by the strip adds a
//   "Change Parameter" record per block it changes and closes its step.
// - Gesture states: none -> rubber band | point move | tension drag |
//   sample drawing, chosen at the press, ended at the release.
// - Shared by every instance of the process: the wave-set clipboard of
//   "copy waveset" (main thread only). The summary buffer that
//   getWaveSummary answers with belongs to the instance.
// - Files: blocks, ports, the strip's operations and rendering here; the
//   pointer, the menus and their commands in AM_View_Multipoint_Edit.cpp;
//   drawing in AM_View_Multipoint_Draw.cpp.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Editors/AM_View_MultiOrder.h"
#include "graphics/AM_GraphicsTypes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

static_assert(std::endian::native == std::endian::little, "the wave-set blocks are little-endian");

/// The point set of all sixteen waves (port "Curve", 8196 bytes).
struct MultipointCurveBlock {
    static constexpr int32_t WAVES = 16;
    static constexpr int32_t MAX_POINTS = 32;
    static constexpr int32_t MIN_POINTS = 4;

    /// Position of point p of wave w within the cycle, 0 .. 1.
    float x[WAVES][MAX_POINTS];
    /// Level, -1 (top edge) .. +1 (bottom edge); the wave's value is -y.
    float y[WAVES][MAX_POINTS];
    /// Tension at the end of the segment that arrives at the point.
    float inTension[WAVES][MAX_POINTS];
    /// Tension at the start of the segment that leaves the point.
    float outTension[WAVES][MAX_POINTS];
    /// Points in use in every wave, 4 .. 32.
    int32_t pointCount;
};

/// The drawn samples of all sixteen waves (port "Wavetables", 8192 bytes).
struct MultipointWaveBlock {
    static constexpr int32_t SAMPLES = 128;
    /// -1 .. +1, +1 drawn at the top.
    float samples[MultipointCurveBlock::WAVES][SAMPLES];
};

static_assert(sizeof(MultipointCurveBlock) == 8196);
static_assert(offsetof(MultipointCurveBlock, x) == 0);
static_assert(offsetof(MultipointCurveBlock, y) == 2048);
static_assert(offsetof(MultipointCurveBlock, inTension) == 4096);
static_assert(offsetof(MultipointCurveBlock, outTension) == 6144);
static_assert(offsetof(MultipointCurveBlock, pointCount) == 8192);
static_assert(sizeof(MultipointWaveBlock) == 8192);

class AM_View_Multipoint : public AM_ViewControl, public AM_MultiWaveEditor {
public:
    static constexpr int32_t WAVES = MultipointCurveBlock::WAVES;
    static constexpr int32_t MAX_POINTS = MultipointCurveBlock::MAX_POINTS;
    static constexpr int32_t MIN_POINTS = MultipointCurveBlock::MIN_POINTS;
    static constexpr int32_t SAMPLES = MultipointWaveBlock::SAMPLES;
    /// Values renderWave gives per wave.
    static constexpr int32_t RENDER_POINTS = 256;
    static constexpr int32_t CURVE_TYPE = 0x204;
    static constexpr int32_t WAVE_TYPE = 0x404;
    static constexpr int32_t CURVE_BYTES = static_cast<int32_t>(sizeof(MultipointCurveBlock));
    static constexpr int32_t WAVE_BYTES = static_cast<int32_t>(sizeof(MultipointWaveBlock));
    /// waveSelectMode while the current wave follows "Select".
    static constexpr int32_t FOLLOW_SELECT = 16;
    /// The low 16 bits of the context menu's own command ids.
    static constexpr int32_t COMMAND_CODE = 5;
    /// The menu tag of the control's context menu (the skin editor's is
    /// AM_MenuTable::EDITOR_MENU_TAG).
    static constexpr int32_t CONTEXT_MENU_TAG = 0;

    enum Port : int32_t { PORT_CURVE, PORT_WAVES, PORT_SELECT, PORT_MODE };
    static constexpr int32_t PORT_COUNT = 4;
    enum Colour : int32_t { BACKGROUND, BORDER, DOT, LINE, TEXT, SELECT_DOT, MORPH_CURVE, CURVE_FILL };
    enum EditMode : int32_t { CLOSED_CURVE = 0, OPEN_CURVE = 1, SAMPLE_DRAWING = 2 };
    /// Bits of dragMode in the curve modes (0: move the selected points).
    static constexpr int32_t DRAG_IN_TENSION = 1;
    static constexpr int32_t DRAG_OUT_TENSION = 2;
    /// dragMode in sample drawing.
    static constexpr int32_t DRAW_FREE = 0;
    static constexpr int32_t DRAW_LINE = 1;
    static constexpr int32_t DRAW_ERASE = 2;
    /// The numbers of the commands (high 16 bits of the id); 0 .. 15 fix
    /// the current wave, FOLLOW_SELECT follows "Select" again.
    enum Command : int32_t {
        CMD_COPY_WAVESET = 0x20,
        CMD_PASTE_WAVESET = 0x21,
        CMD_INSERT_POINT = 0x23,
        CMD_REMOVE_POINT = 0x24,
        CMD_SMOOTH = 0x28,
        CMD_LINEAR = 0x29,
        CMD_PEAKS = 0x2A,
        CMD_DISTRIBUTE = 0x2D,
        CMD_LINE_UP = 0x2E,
        CMD_BLUR = 0x32,
        CMD_SHARPEN = 0x33,
        CMD_MAXIMIZE = 0x34,
    };
    /// [any] The id of a command in the context menu.
    static constexpr int32_t commandId(int32_t number) { return number * 65536 + COMMAND_CODE; }

    /// [main] "MultiPoint <id>": the initial wave set (four points
    /// {0, 0.1, 0.5, 0.9} at {0, 0.5, 0, -0.5}, silent samples), closed
    /// curve, following "Select", no strip.
    AM_View_Multipoint(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "MultiPoint".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "MultiPoint"; }
    /// [main] "line width", "dot size" and "dot shape".
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] A block parameter whose maximum is not its block's size is
    /// refused (logged, the port stays as it was); then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Blocks (not the control's own) copied in and made valid, the
    /// strip told that every wave changed; "Select" and "Mode" as described
    /// above; then the base.
    void parameterValueChanged(int32_t port, const void* value) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] Nothing: the wheel is neither used nor passed on.
    void mouseWheel(float step, int32_t modifiers) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;

    // --- The strip's side (AM_MultiWaveEditor) ------------------------------

    /// [main] Stores the strip (null: none) and tells a new one the current wave.
    void setClient(AM_View_MultiOrder* strip) override;
    /// [main] renderWave of the wave (0 .. 15), reduced to count (1 .. 256)
    /// values: bucket i ends at the truncated running sum of 256 / count,
    /// its value the one of largest magnitude (the first on ties). Points
    /// into this control's own buffer, valid until its next render.
    const float* getWaveSummary(int32_t wave, int32_t count) override;
    /// [main] Makes the wave (0 .. 15) current; while following "Select"
    /// sends wave + the parameter's minimum on "Select".
    void selectWave(int32_t wave) override;
    /// [main] Takes wave `from` out and puts it at `to` (samples in sample
    /// drawing, the points otherwise) and sends that block.
    void moveWave(int32_t from, int32_t to) override;
    /// [main] Wave `from` over wave `to`; equal indices do nothing.
    void copyWave(int32_t from, int32_t to) override;
    /// [main] The waves strictly between a and b as the linear blend of
    /// those two; nothing for neighbours.
    void morphWaves(int32_t a, int32_t b) override;

    /// [main] The wave shown and edited, 0 .. 15.
    int32_t getCurrentWave() const { return currentWave; }
    /// [main] 256 values of the wave (its level negated in the curve
    /// modes) into this control's buffer; answers it.
    const float* renderWave(int32_t wave);
    /// [main] One pointer position of the gesture; with commit the changed
    /// block is sent and the control redrawn.
    void dragTo(const float position[2], bool commit);

    // --- Edits, as the menu and the press make them -------------------------

    /// [main] A point at x (0.001 .. 0.999) and y (-1 .. +1) into every
    /// wave, the only selected one; the other waves keep their shapes.
    /// Nothing at 32 points. The caller sends the point set.
    bool insertPoint(float x, float y);
    /// [main] Point r out of every wave (never point 0, only above 4
    /// points). The caller sends the point set.
    bool removePoint(int32_t r);

    // --- State ---------------------------------------------------------------

    const MultipointCurveBlock& getCurve() const { return curve; }
    const MultipointWaveBlock& getWaves() const { return waves; }
    /// [main] Takes the block (made valid) without sending it.
    void setCurve(const MultipointCurveBlock& block);
    void setWaves(const MultipointWaveBlock& block);
    /// [any] The block of a new control.
    static MultipointCurveBlock initialCurve();
    /// [any] block made valid in place (see the design notes).
    static void makeValid(MultipointCurveBlock& block);
    static void makeValid(MultipointWaveBlock& block);

    int32_t getEditMode() const { return editMode; }
    int32_t getWaveSelectMode() const { return waveSelectMode; }
    float getSelectValue() const { return selectValue; }
    int32_t getDragMode() const { return dragMode; }
    bool isRubberBandActive() const { return rubberBandActive; }
    const Rect& getClampRect() const { return clampRect; }
    int32_t getSelectedCount() const { return selectedCount; }
    bool isPointSelected(int32_t i) const { return i >= 0 && i < MAX_POINTS && selected[i] != 0; }
    /// [main] Selects exactly the listed points (tests, the strip's edits).
    void selectPoints(std::initializer_list<int32_t> points);
    AM_View_MultiOrder* getClient() const { return client; }
    /// [main] The edit area: the bounds inset by 5 on every side.
    Rect getInnerRect() const;
    /// [main] The morph pair and fraction that "Select" gives for drawing:
    /// wave a, wave b and f in 0 .. 1.
    void getMorph(int32_t& a, int32_t& b, float& f) const;
    /// [any] The wave a Select value (above its minimum) chooses: rounded
    /// half away from zero, held to 0 .. 15.
    static int32_t waveOfSelect(float value);
    /// [main] The point the hit test finds at the pointer (the repeated
    /// point counts as point 0), or -1.
    int32_t hitTest(const float point[2]) const;

    /// [main] The clipboard of "copy waveset" (shared by every instance).
    static bool hasWaveSetClipboard();
    /// [main] Empties the clipboard (tests: one process runs many).
    static void clearWaveSetClipboard();

    float lineWidth = 1.0f;
    float dotSize = 5.0f;
    int32_t dotShape = 0;

    /// The levels, tensions and x positions of one wave (or a blend of two).
    struct WavePoints {
        float x[MAX_POINTS];
        float y[MAX_POINTS];
        float inTension[MAX_POINTS];
        float outTension[MAX_POINTS];
        int32_t count;
    };
    /// [any] The level of segment i (0 .. count - 1) of the wave at t in 0 .. 1.
    static float levelAt(const WavePoints& wave, int32_t segment, float t, bool closed);
    /// [any] The x where segment i ends (1 for the last one).
    static float segmentEndX(const WavePoints& wave, int32_t segment);

private:
    WavePoints pointsOf(int32_t wave) const;
    WavePoints blendOf(int32_t a, int32_t b, float f) const;
    bool closedCurve() const { return editMode != OPEN_CURVE; }
    void tellWaveChanged(int32_t wave);
    void tellAllWavesChanged();
    void tellCurrentWave();
    void clearSelection();
    void swapPoints(int32_t wave, int32_t a, int32_t b);
    void computeClampRect();
    void sendCurve();
    void sendWaves();
    /// Records the changed blocks' old values, sends them and closes the step.
    void commitEdit(bool curveChanged, bool wavesChanged);
    int32_t sampleAt(float px) const;
    float sampleValueAt(float py) const;
    bool samplePress(const float point[2], int32_t modifiers);
    void sampleDrag(const float point[2], bool commit);
    void pointDrag(const float position[2], bool commit);
    void openCurveMenu(const float point[2], int32_t hit);
    void openSampleMenu(const float point[2]);
    void runCommand(int32_t number);
    void setTensions(float value);
    void lineUpOrClear();
    void filterSamples(float side, float centre);
    void maximizeSamples();

    // Drawing steps (AM_View_Multipoint_Draw.cpp).
    int32_t buildSegmentPolyline(const WavePoints& wave, int32_t segment, Point* out, int32_t limit) const;
    Point screenOf(float x, float y) const;
    void drawCurveModes(AM_Context& context);
    void drawSampleMode(AM_Context& context);
    void drawDots(AM_Context& context);

    MultipointCurveBlock curve{};
    MultipointWaveBlock waves{};
    float renderBuffer[RENDER_POINTS] = {};
    float summaryBuffer[RENDER_POINTS] = {};
    int32_t currentWave = 0;
    int32_t waveSelectMode = FOLLOW_SELECT;
    float selectValue = 0.0f;
    int32_t editMode = CLOSED_CURVE;
    int32_t selected[MAX_POINTS] = {};
    int32_t selectedCount = 0;
    int32_t dragMode = 0;
    float anchor[2] = {};
    float lastPointer[2] = {};
    int32_t lastDrawnSample = -1;
    Rect clampRect{};
    bool rubberBandActive = false;
    AM_View_MultiOrder* client = nullptr;
    int32_t removeIndex = -1;
    float insertPosition[2] = {};
};
