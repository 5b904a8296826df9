#pragma once
// AM_View_MetaXY ("MetaXY", 28 x 28): a small pad that moves up to four
// parameters horizontally (ports 0 .. 3, "MetaX Value1" ...) and four
// vertically (ports 4 .. 7, "MetaY Value1" ...) by one relative drag: each
// drag step sets every bound parameter to its value at the press plus the
// pointer's movement since the press, scaled by the group's drag step (from
// the parameter's range) and the user's sensitivity. Shift gives fine
// steps, Control at the press (display mode 0) mirrors the second and
// fourth pair, the wheel moves the vertical group, a double-click resets.
//
// Design notes:
// - Values are worked on in the curve-free position domain of each port
//   (the inverse curve of the engine value); setPortValue applies the curve.
// - Display modes: 0 none, 1 "pan width" (a stereo field from the last
//   bound horizontal and vertical port), 2 "grab feedback" (a grab circle
//   and four quadrant indicators; presses outside the circle are ignored),
//   3 draws like 0. The grab circle fades in on the timer after a release.
// - Geometry that follows a graphic's size (the grab radius) is taken when
//   it is used, so it follows the image loader.
// - GUI script: the six own PROPERTY keys are written only when the display
//   mode is not 0; the inspector rows are not written by the base writer
//   (the own keys carry them), so no key reaches the file twice. Reading
//   takes the own keys and the row names "sensitivityX"/"sensitivityY".
// - A parameter whose minimum equals its maximum is never divided by and
//   never sent by a drag.
// - "Selection 2 X"/"Y" of the edit menu bind the parameters on port 0 of
//   the controls selected in the GUI editor to the group (assignMode is
//   class-wide and set only during that broadcast).
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include <array>
#include <cstdint>

class AM_ValueToStringObject;

class AM_View_MetaXY : public AM_ViewControl {
public:
    static constexpr int32_t PORT_COUNT = 8;
    /// Ports of a group.
    static constexpr int32_t GROUP_PORTS = 4;
    enum Colour : int32_t { DISPLAY_INFO };
    enum Graphic : int32_t {
        GRAPHIC_BACKGROUND,
        GRAPHIC_ACTIVE,
        GRAPHIC_GRAB_FEEDBACK,
        GRAPHIC_INDICATOR1,
        GRAPHIC_INDICATOR2,
        GRAPHIC_INDICATOR3,
        GRAPHIC_INDICATOR4,
    };
    enum DisplayMode : int32_t { NO_DISPLAY = 0, PAN_WIDTH = 1, GRAB_FEEDBACK = 2, PLAIN = 3 };
    /// The class-wide selection assignment: none, horizontal or vertical group.
    enum AssignMode : int32_t { ASSIGN_NONE = 0, ASSIGN_X = 1, ASSIGN_Y = 2 };
    /// The answer of a selected control to the assignment broadcast.
    static constexpr int32_t SELECTION_ASSIGN = 87;
    /// Command codes (low 16 bits) of the pad's menu entries.
    static constexpr int32_t COMMAND_CODE = 5;
    static constexpr int32_t CHOICE_CODE = 16;
    /// Command numbers (high 16 bits).
    static constexpr int32_t CMD_SELECTION_X = 1;
    static constexpr int32_t CMD_SELECTION_Y = 2;
    static constexpr int32_t CMD_DISPLAY_FIRST = 3; // 3 .. 5: display modes 0 .. 2
    static constexpr int32_t CMD_FORMATTER_X = 7;
    static constexpr int32_t CMD_FORMATTER_Y = 11;
    /// From this command number on a formatter choice is the vertical group's.
    static constexpr int32_t CMD_FORMATTER_Y_FROM = 10;
    static constexpr int32_t CMD_MIDI_LEARN = 200;
    static constexpr int32_t CMD_MIDI_UNLEARN = 201;
    /// Radius of the grab circle without its graphic.
    static constexpr float DEFAULT_GRAB_RADIUS = 30.0f;

    /// [any] A command id: number in the high 16 bits, code in the low.
    static constexpr int32_t commandId(int32_t number, int32_t code) { return number * 65536 + code; }
    /// [any] The drag step a parameter range gives the horizontal or the vertical group.
    static float dragStepFor(float range, bool vertical);

    /// [main] "MetaXY <id>": no display, sensitivities 1, line width 1.5.
    AM_View_MetaXY(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "MetaXY".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "MetaXY"; }
    /// [main] Message 87 of the selection assignment; then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] "displayMode", "displayLineWidth", "displayPaddingSides",
    /// "displayPaddingHigh", "sensitivityX", "sensitivityY".
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Range and drag step of the group; then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] A redraw in pan-width mode; the pad keeps no copy of values.
    void parameterValueChanged(int32_t port, const void* value) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    /// [main] The base lines, then the own PROPERTY keys (display mode not 0).
    void writeLayoutControl(std::FILE* file) override;
    /// [main] The base lines without the inspector rows (the own keys carry them).
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] The own keys, then the base reader; then a redraw.
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] Binds the parameters on port 0 of the selected controls to
    /// group ASSIGN_X or ASSIGN_Y (its ports are disconnected first).
    void assignSelection(int32_t group);

    /// [main] The position of port p: the inverse curve of its present
    /// engine value (0 when unbound or unread).
    float positionOf(int32_t port);
    /// [main] The grab circle's radius: half the width of its graphic, or 30.
    float grabRadius() const;

    static int32_t getAssignMode();

    int32_t displayMode = NO_DISPLAY;
    float displayLineWidth = 1.5f;
    float displayPaddingSides = 0.0f;
    float displayPaddingHigh = 0.0f;
    float controlSensitivityX = 1.0f;
    float controlSensitivityY = 1.0f;

    float getDragStepX() const { return dragStepX; }
    float getDragStepY() const { return dragStepY; }
    float getFeedbackLevel() const { return feedbackLevel; }
    bool isGrabbing() const { return grabbing; }
    bool isMirrored() const { return mirrorDrag; }

private:
    bool portBound(int32_t port) { return getPortParameter(port) != nullptr; }
    bool hasRange(int32_t port) const;
    void sendClamped(int32_t port, float v);
    void showGroupInfo(int32_t port, const AM_ValueToStringObject* formatter, float value);
    void drawGrabFeedback(AM_Context& context);
    void drawPanWidth(AM_Context& context);

    std::array<float, PORT_COUNT> positions{};
    std::array<float, PORT_COUNT> minimums{};
    std::array<float, PORT_COUNT> maximums{};
    float pressAt[2] = {};
    float lastPoint[2] = {};
    float dragStepX = 1.0f;
    float dragStepY = 1.0f;
    bool fineDrag = false;
    bool mirrorDrag = false;
    bool grabbing = false;
    float feedbackLevel = 0.0f;
    /// Set while the base writes the property lines: the rows are hidden from it.
    bool writingScript = false;
};
