#pragma once
// AM_View_FaderBox ("FaderBox16", 161 x 103): sixteen parameters as a row of
// upright bars (or a column of horizontal ones) in one box. A press and each
// drag step set the fader under the pointer to the pointer's height, so a
// sweep across the box paints a curve; port 0 ("Hilite Step") picks the
// fader drawn in the "Hilite" colour.
//
// Design notes:
// - Geometry: the inner area is the bounds less one pixel; fader i owns a
//   cell of (w - 2) / 16 (or (h - 2) / 16), whose last pixel is a gap that
//   takes no press. The bar area is the cell less one pixel.
// - Values: port n (1..16) is fader n; the value query of port n answers
//   fader n's value and port 0 the highlight value, so readouts and typed
//   entry show and write the right fader. A fader whose range is 0 divides
//   by 1; a value that is no finite number is never sent.
// - The highlight follows port 0 on the timer, read with the bridge's atomic
//   meter accessor for a meter; it redraws only when the step changes.
// - Steps menu: a context click offers Copy Steps and Paste Steps over one
//   clipboard that every box of the process shares; a paste is one undo step.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>

class AM_View_FaderBox : public AM_ViewControl {
public:
    static constexpr int32_t FADER_COUNT = 16;
    static constexpr int32_t PORT_HILITE = 0;
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t COLOUR_VALUE = 2;
    static constexpr int32_t COLOUR_HILITE = 3;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_VALUE = 1;
    static constexpr int32_t GRAPHIC_HANDLE = 2;

    /// [main] "FaderBox16 <id>", 17 ports, four colours, three graphics, the timer.
    AM_View_FaderBox(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "FaderBox16".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "FaderBox16"; }
    /// [main] Ports 1..16 take their fader's range; then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Port n: fader n's value; port 0: the highlight value.
    const void* getPortValuePointer(int32_t port) override;
    /// [main] Ports 1..16 store the fader's value; then the base.
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] A value that is no finite number is dropped; then the base.
    void setPortValue(int32_t port, const void* value) override;

    /// [main] A plain press is a drag step and tracked; a context click is not taken.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] Follows port 0: the highlighted step is trunc(value) mod 16.
    void onTimer() override;

    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    /// [main] The base lines, then "direction".
    void writeLayoutControl(std::FILE* file) override;
    /// [main] "direction" (vertical only for "vertical"), then the base.
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] Fader i's cell (see the design notes).
    Rect cellOf(int32_t i) const;
    /// [main] The fader whose cell holds the pointer along the fader axis, or -1 (a gap, outside).
    int32_t faderAt(const float point[2]) const;
    /// [main] One drag step at point (nothing on a gap or outside).
    void dragStep(const float point[2]);

    float getFaderValue(int32_t i) const { return faderValues[i]; }
    float getPendingValue() const { return pendingValue; }
    int32_t getHighlightedStep() const { return highlightedStep; }
    bool isVertical() const { return vertical; }
    void setVertical(bool on) { vertical = on; }

    /// [main] A context click's menu: "Copy Steps" and, once steps were
    /// copied, "Paste Steps" (false: the press is not taken further).
    bool openStepsMenu(const float point[2]);
    /// [main] The sixteen values to the step boxes' clipboard.
    void copySteps() const;
    /// [main] The clipboard's values into this box's parameters, each held to
    /// its fader's range, as one undo step; nothing before a copy.
    void pasteSteps();
    /// [main] Marks the box as the current one (framed in the highlight
    /// colour): the snapshot dial's selection.
    void setCurrent(bool on);
    bool isCurrent() const { return current; }

private:
    float faderMinimums[FADER_COUNT] = {};
    float faderMaximums[FADER_COUNT] = {};
    float faderValues[FADER_COUNT] = {};
    float pendingValue = 0.0f;
    float hiliteValue = 0.0f;
    bool vertical = true;
    int32_t highlightedStep = -1;
    bool current = false;
};
