#pragma once
// AM_View_Rec_Knob ("Rec_Knob", 28 x 28): a knob that records a gesture
// into a row of step parameters. A plain drag edits port 0 ("Value"); a
// Control press arms a recording, and while the button is held each timer
// tick takes the engine's current step (port 3, "RecStep", plus one) and
// writes the recorded value into that step's parameter: the "RecParam"
// parameter (port 2) plus step x recParamOffset in the engine's list.
//
// Design notes:
// - The target is written only when it is a parameter of the RecParam
//   parameter's own module; any other target is logged once per recording
//   and nothing is written.
// - recParamOffset is held to 0..16 (logged) when a script sets it.
// - Frame value: divisor 1 for an empty range, as the knob's.
// - Threads: the editor (host main) thread only; the timer tick is the
//   view manager's idle.

#include "AM_View/AM_ViewControl.h"

#include <array>
#include <string>
#include <vector>

class AM_View_Rec_Knob : public AM_ViewControl {
public:
    static constexpr int32_t PORT_VALUE = 0;
    static constexpr int32_t PORT_MENU = 1;
    static constexpr int32_t PORT_REC_PARAM = 2;
    static constexpr int32_t PORT_REC_STEP = 3;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_FOREGROUND = 1;
    static constexpr int32_t MAX_REC_PARAM_OFFSET = 16;
    static constexpr int32_t MAX_VALUE_NAMES = 4096;
    enum RecordingState : int32_t { IDLE = 0, ARMED = 1, RECORDING = 2 };

    /// [main] "Rec_Knob <id>", four ports, two graphics, the timer on.
    AM_View_Rec_Knob(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "Rec_Knob".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Rec_Knob"; }
    void connectParameter(int32_t port, const ParamDef* p) override;
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] A value that is no finite number is dropped with a log line.
    void setPortValue(int32_t port, const void* value) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] A shown, armed or recording knob takes the engine's next step and writes.
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    void addChildControl(AM_ViewControl* child, uint32_t layerMask, bool placeRelative) override;
    void writeLayoutControl(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [main] Writes the recorded value into the current step's parameter
    /// when the step or the value changed since the last write.
    void sendRecordedValue();
    /// [main] The frame value of the foreground graphic.
    float framePosition() const;
    /// [main] The name of list entry i (its number outside the names).
    std::string valueName(int32_t i) const;

    float getValue() const { return value; }
    float getSensitivity() const { return dragSensitivity; }
    int32_t getRecordingState() const { return recordingState; }
    int32_t getStep() const { return step; }
    float getRecordedValue() const { return recordedValue; }

    int32_t recParamOffset = 0;

private:
    float minimum = 0.0f;
    float maximum = 100.0f;
    float defaultValue = 50.0f;
    float value = 50.0f;
    float menuMinimum = 0.0f;
    float menuMaximum = 16.0f;
    float menuDefault = 0.0f;
    float menuValue = 0.0f;
    std::vector<std::array<char, 32>> valueNames;
    float dragStartValue = 0.0f;
    float pressPosition[2] = {};
    float dragSensitivity = 1.0f;
    int32_t fineDrag = 0;
    bool active = true;
    float recordedValue = 0.0f;
    int32_t step = 0;
    int32_t recordingState = IDLE;
    float lastSentValue = 1000.0f;
    int32_t lastSentStep = -1;
    bool targetRefusalLogged = false;
    bool pressTaken = false;
};
