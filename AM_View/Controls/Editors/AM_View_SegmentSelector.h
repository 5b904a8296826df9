#pragma once
// AM_View_SegmentSelector ("SegmentSelector", 256 x 64): four rows of eight
// on/off cells. Each row is an engine parameter holding an 8-bit mask (cell
// k is bit k, ports "Select A" to "Select D"); a meter per row ("Meter A" to
// "Meter D", polled) names the row's playing step, shown at full
// brightness. The user paints cells on or off with the mouse.
//
// Design notes:
// - Masks: only the low eight bits of the rounded value count (4.6 reads
//   5, 256 reads 0); NaN and values outside the 32-bit range read 0.
// - Painting: a press on a cell chooses the value (the opposite of the
//   pressed cell) and every cell the stroke crosses takes it, each change
//   sending its row's mask at once. The base records the Select ports at
//   the press, so a whole stroke is one undo step.
// - Row choice: four listener ports ("Row 1" to "Row 4") make the linked
//   controls a radio group with an "all" state: in it every linked control
//   shows 1; switching one of them selects that row alone, so any row of
//   the drawing edits it; switching the selected row's control off returns
//   to "all". The guard keeps the linked controls' own answers out.
// - Brightness: with a soft fade each cell jumps up to its target at once
//   and falls by softFade per timer tick towards it (1.0 the playing step,
//   valueHigh an on cell, valueLow an off cell); without one the target is
//   drawn directly. The meters and the fade run on the timer chain for the
//   control's whole life without allocating.
// - Geometry: hits and hover use full cells; the drawn cell is the handle
//   rectangle inside a grid "pinch Y" shrinks vertically (centred) and
//   "pinch X" narrows. "mouse over inset" is stored and inspectable only.
// - GUI script: "handle width" and "handle height" start at 100 while their
//   table default is 80, so they are written at 80 as well.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include "graphics/AM_Colour.h"

#include <cstdint>
#include <optional>

class AM_View_SegmentSelector : public AM_ViewControl {
public:
    static constexpr int32_t ROWS = 4;
    static constexpr int32_t COLUMNS = 8;
    static constexpr int32_t PORT_SELECT = 0; // 0..3
    static constexpr int32_t PORT_METER = 4;  // 4..7
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t COLOUR_SELECT_FRAME = 2;
    static constexpr int32_t COLOUR_ROW = 3; // 3..6
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_ROW = 1; // 1..4
    static constexpr int32_t LAYOUT_ROWS = 0;
    static constexpr int32_t LAYOUT_2X2 = 1;

    struct Cell {
        int32_t column = 0;
        int32_t row = 0;
    };

    /// [main] "SegmentSelector <id>": eight ports, four listener ports, seven
    /// colours, five graphics, in the timer chain.
    AM_View_SegmentSelector(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "SegmentSelector".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "SegmentSelector"; }
    /// [main] The twelve rows of the inspector, then the base rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] A Select port rewrites its row from the mask; meters are
    /// polled, not stored here. Then the base.
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] The row choice (see the design notes).
    void listenedValueChanged(int32_t slot, const void* value) override;
    /// [main] A press on a cell starts a stroke; every press is taken.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] The wheel is ignored.
    void mouseWheel(float step, int32_t modifiers) override;
    bool mouseEntered(const float previous[2], const float point[2]) override;
    void mouseMovedInside(const float previous[2], const float point[2]) override;
    void mouseExited(const float previous[2], const float point[2]) override;
    /// [main] Meters, then the soft fade; a redraw when anything moved.
    void onTimer() override;
    void draw(AM_Context& context) override;
    /// [main] The base lines, and the handle size rows held at 80.
    void writeLayoutProperties(std::FILE* file) override;

    /// [main] The full cell (column, row) as hits and hover see it.
    Rect cellRect(int32_t column, int32_t row) const;
    /// [main] The first cell holding the point (edges included), its row
    /// the selected one while a single row is chosen.
    std::optional<Cell> hitTestCell(const float point[2]) const;
    /// [main] The handle rectangle drawn for the cell.
    Rect drawnRect(int32_t column, int32_t row) const;
    /// [main] The hover update between two pointer positions.
    void mouseHover(const float previous[2], const float point[2]);

    bool cellOn(int32_t column, int32_t row) const { return cells[row & 3][column & 7] != 0; }
    float getBrightness(int32_t column, int32_t row) const { return brightness[row & 3][column & 7]; }
    int32_t getPlayingStep(int32_t row) const { return playingStep[row & 3]; }
    bool editsAllRows() const { return allRows; }
    int32_t getSelectedRow() const { return selectedRow; }
    int32_t getHoverRow() const { return hoverRow; }
    int32_t getHoverColumn() const { return hoverColumn; }
    /// [any] The row mask a value stands for (see the design notes).
    static int32_t maskOf(float value);

    int32_t layout = LAYOUT_2X2;
    int32_t handleShape = 0;
    float handleWidth = 100.0f;
    float handleHeight = 100.0f;
    float handleXOffset = 0.0f;
    float handleYOffset = 0.0f;
    float pinchX = 0.0f;
    float pinchY = 0.0f;
    float mouseOverInset = 0.5f;
    float valueHigh = 0.7f;
    float valueLow = 0.1f;
    float softFade = 0.1f;

private:
    int32_t fillRows(PropertyEntry* out, float* widthField, float* heightField);
    float directBrightness(int32_t column, int32_t row) const;
    void drawCell(AM_Context& context, int32_t column, int32_t row);

    int32_t cells[ROWS][COLUMNS] = {};
    float brightness[ROWS][COLUMNS] = {};
    int32_t playingStep[ROWS] = {-1, 0, 0, 0};
    bool allRows = true;
    int32_t selectedRow = 0;
    int32_t hoverRow = -1;
    int32_t hoverColumn = -1;
    bool paintValue = false;
    float lastPointer[2] = {};
    bool updatingListeners = false;
    /// The colour a cell is drawn in (made once: drawing allocates nothing).
    AM_Colour scratch{nullptr, "cell", 0xFFFFFFFF};
};
