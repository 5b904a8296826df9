#pragma once
// AM_View_StepEditor ("GenericStep", 132 x 68): a row of up to 128 step
// values in -1 .. +1, held by the engine as one data block ("Steps": 128
// floats, 512 bytes). The user draws values, draws straight lines (Super),
// transforms the pattern by dragging in the current Alt-Draw mode (Control),
// selects steps (Shift) to limit later edits and runs pattern commands from
// the context menu. The step the engine plays ("Meter") is marked; while
// "WaveMode" reads 0 the control shows a moving value ("Meter" across,
// "WaveVal" up) instead of the steps and takes no presses.
//
// Design notes:
// - Ports: 0 "Steps" (2308, a block of maximum bytes: 4 .. 512, a multiple
//   of 4, else the connection is refused with a logged line), 1 "Meter" (3),
//   2 "NumSteps" (0: a count, or an index into StepCountTable when its
//   maximum lies between 16 and 32), 3 "StepMode" (0 stairs, 1 line, 2
//   bars), 4 "WaveMode" (3), 5 "WaveVal" (3). The read-only ports are polled
//   by the timer; an idle tick asks for no redraw.
// - Limits held whatever arrives: numSteps 1 .. 128, an index 0 .. 17, the
//   step width at least one pixel, every array index inside its array; a
//   current step outside 0 .. numSteps - 1 (or -1 before the first tick)
//   marks no step; values are clamped to -1 .. +1 (NaN becomes 0).
// - Edits: the press takes a snapshot; every drag step is computed afresh
//   from it and the pointer and sends the whole block (from step 0, the
//   entries past numSteps included). A gesture is one undo step (the
//   framework's records of the press); every menu command that changes
//   values records and closes a step of its own when it ends.
// - Class-wide: the clipboard of "Copy" and the Alt-Draw mode (reset to
//   Erase by every new control). The random pattern of a new control and
//   "Randomize" draw from the process-wide generator (AM_sharedRandom).
// - Files: this class's ports, timer, pointer and drawing in
//   AM_View_StepEditor.cpp; the working set, the Alt-Draw transforms, the
//   menu and its commands in AM_View_StepEditor_Pattern.cpp.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <array>
#include <cstdint>
#include <initializer_list>

class AM_View_StepEditor : public AM_ViewControl {
public:
    static constexpr int32_t MAX_STEPS = 128;
    static constexpr int32_t MAX_BLOCK_BYTES = MAX_STEPS * 4;
    /// The low 16 bits of the context menu's own command ids.
    static constexpr int32_t COMMAND_CODE = 5;

    enum Port : int32_t { PORT_STEPS, PORT_METER, PORT_NUM_STEPS, PORT_STEP_MODE, PORT_WAVE_MODE, PORT_WAVE_VALUE };
    static constexpr int32_t PORT_COUNT = 6;
    enum Colour : int32_t { BACKGROUND, BORDER, DOT, LINE, TEXT, SELECT_DOT, METER, FILL };
    enum StepMode : int32_t { STAIRS = 0, LINES = 1, BARS = 2 };
    enum DragMode : int32_t { DRAG_DRAW, DRAG_LINE, DRAG_ALT, DRAG_SELECT, DRAG_DESELECT };
    /// The Alt-Draw modes (the menu's commands 60 .. 64 choose them).
    static constexpr int32_t ALT_ERASE = 0;
    static constexpr int32_t ALT_SCALE = 1;
    static constexpr int32_t ALT_SHIFT = 2;
    static constexpr int32_t ALT_WARP = 3;
    static constexpr int32_t ALT_FINE = 4;
    /// The numbers of the context menu's commands (high 16 bits of the id).
    enum Command : int32_t {
        CMD_COPY = 1,
        CMD_PASTE = 2,
        CMD_RANDOMIZE = 10,
        CMD_SOFTEN = 11,
        CMD_NORMALIZE = 12,
        CMD_STRAIGHTEN = 13,
        CMD_RESET = 14,
        CMD_REVERSE = 15,
        CMD_INVERT = 16,
        CMD_UNIPOLAR = 17,
        CMD_QUANTISE_FIRST = 20, // 20 .. 25: 4, 6, 8, 12, 16, 24 levels
        CMD_SHAPE_FIRST = 50,    // 50 .. 55: Ramp, Triangle, Sine, Cosine, Root, Quadric
        CMD_SPECTRALIZE = 56,
        CMD_ALT_DRAW_FIRST = 60, // 60 .. 64: the Alt-Draw modes
        CMD_DESELECT = 70,
        CMD_INVERT_SELECTION = 71,
        CMD_SHIFT_SELECTION_LEFT = 72,
        CMD_SHIFT_SELECTION_RIGHT = 73,
        CMD_SELECT_EVERY_FIRST = 74, // 74 .. 76: every 2nd, 3rd, 4th
        CMD_STEP_COUNT_FIRST = 100,  // 100 .. 117: index into StepCountTable
    };
    /// [any] The id of a command in the context menu.
    static constexpr int32_t commandId(int32_t number) { return number * 65536 + COMMAND_CODE; }

    /// [main] "GenericStep <id>": 16 steps of a random pattern, bar style;
    /// the class's Alt-Draw mode goes back to Erase.
    AM_View_StepEditor(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "GenericStep".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "GenericStep"; }
    /// [main] "line width", "dot size" and "dot shape".
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] "NumSteps" decides between index and count; "Steps" is refused
    /// beyond the block limits and otherwise sets the count (not in index
    /// mode); then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Style, step count and the block (not the control's own, at
    /// most maximum bytes, clamped); then the base.
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] "Steps": the block to the bridge and "#<step>=<value x 100>" as
    /// the value information; the other ports as the base.
    void sendPortValue(int32_t port, const void* value) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] Nothing: the wheel is neither used nor passed on.
    void mouseWheel(float step, int32_t modifiers) override;
    bool mouseEntered(const float previous[2], const float point[2]) override;
    void mouseMovedInside(const float previous[2], const float point[2]) override;
    void mouseExited(const float previous[2], const float point[2]) override;
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;

    /// [main] The left edge and the height of step i (clamped into the
    /// arrays) in the plot area of the current bounds.
    Point getStepPosition(int32_t i);
    /// [main] The step under x (truncated toward zero, not limited to the
    /// steps) and the value at y (not clamped).
    int32_t findStepAt(float x, float y, float* value);
    /// [main] The plot area: the bounds inset by 5 on every side.
    Rect getInnerRect() const;
    /// [main] Whole pixels per step, at least 1.
    float getStepWidth();

    /// [main] The editable steps (the selected ones among the shown, else
    /// the shown) from the snapshot into the working copies.
    void gatherWorkSet();
    /// [main] The working values back onto the editable steps.
    void scatterWorkSet();
    /// [main] While a selection exists, every unselected step takes its
    /// snapshot value back.
    void restoreUnselected();

    // State, as the commands and the drawing use it.
    const std::array<float, MAX_STEPS>& getSteps() const { return steps; }
    /// [main] Sets the values (clamped) without sending them.
    void setSteps(const float* values, int32_t count);
    int32_t getNumSteps() const { return numSteps; }
    bool isLengthIndex() const { return lengthIsIndex; }
    int32_t getStepMode() const { return stepMode; }
    int32_t getDragMode() const { return dragMode; }
    int32_t getHoverStep() const { return hoverStep; }
    int32_t getLockedStep() const { return lockedStep; }
    int32_t getWaveMode() const { return waveMode; }
    /// [main] The current step, -1 when "Meter" marks none of the shown steps.
    int32_t getMeterStep() const;
    bool hasSelection() const { return selectionActive; }
    bool isStepSelected(int32_t i) const { return i >= 0 && i < MAX_STEPS && selected[static_cast<size_t>(i)] != 0; }
    /// [main] Sets the flags of the steps listed (others cleared) and starts a selection.
    void selectSteps(std::initializer_list<int32_t> list);
    float getWaveX() const { return waveX; }
    float getWaveY() const { return waveY; }
    static int32_t getAltDrawMode();
    static void setAltDrawMode(int32_t mode);
    /// [main] The class clipboard: values and whether a "Copy" was made.
    static const std::array<float, MAX_STEPS>& getClipboard();
    static bool hasClipboard();
    /// [main] Empties the clipboard (tests: one process runs many).
    static void clearClipboard();

    float lineWidth = 1.0f;
    float dotSize = 5.0f;
    int32_t dotShape = 0;

private:
    /// [any] A step value held to -1 .. +1; NaN becomes 0.
    static float clampUnit(float v);
    void updateInnerRect();
    void showStepInfo(int32_t step);
    void drawStep(const float point[2]);
    void drawLineOrTransform(const float point[2]);
    void markSelection(const float point[2]);
    void applyAltDraw(int32_t pointerStep, float pointerValue);
    void openContextMenu(const float point[2]);
    void runCommand(int32_t number);
    bool runRangeCommand(int32_t number);
    bool runSelectionCommand(int32_t number);
    /// Records "Steps" (when connected), sends the block and, with close, closes the step.
    void sendCommandResult(bool close);
    void sendRestored();
    void sendWorkSet();
    void applyShape(int32_t shape);
    void spectralize();
    void stretch(bool unipolar);
    void straighten();
    void chooseStepCount(int32_t index);
    bool portConnected(int32_t port) { return getPortParameter(port) != nullptr; }
    float portReading(int32_t port);
    void drawLineStyle(AM_Context& context);
    void drawStairStyle(AM_Context& context);
    void drawBarStyle(AM_Context& context);
    void drawWaveDisplay(AM_Context& context);
    void drawStepDot(AM_Context& context, int32_t i);
    const AM_Colour* stepColour(int32_t i, const AM_Colour* normal) const;

    Rect innerRect{};
    std::array<float, MAX_STEPS> steps{};
    std::array<float, MAX_STEPS> snapshot{};
    std::array<int32_t, MAX_STEPS> selected{};
    std::array<float, MAX_STEPS> workValues{};
    std::array<float, MAX_STEPS> workSource{};
    int32_t workCount = 0;
    bool selectionActive = false;
    bool clearSelectionOnClick = false;
    int32_t dragFirst = 0;
    int32_t dragLast = 0;
    int32_t numSteps = 16;
    bool lengthIsIndex = false;
    int32_t meterStep = -1;
    int32_t lockedStep = -1;
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    int32_t pressStep = 0;
    int32_t anchorStep = 0;
    float anchorValue = 0.0f;
    int32_t stepMode = BARS;
    int32_t dragMode = DRAG_DRAW;
    int32_t hoverStep = -1;
    float stepWidth = 1.0f;
    int32_t waveMode = 1;
    float waveX = 0.0f;
    float waveY = 0.0f;
    std::array<float, 8> trailY{};
    std::array<float, 8> trailX{};
};
