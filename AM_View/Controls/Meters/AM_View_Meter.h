#pragma once
// AM_View_Meter ("Meter", 103 x 16): engine levels on three independent
// displays, one per port. Port 0 ("Meter Value", a type-3 meter) shows one
// value as a bar, a frame of the "MeterValue" graphic and a "MeterHandle";
// port 1 ("MultiMeter") draws up to eight one-pixel markers of a level
// record; port 2 ("SurroundVU") a grid of eight columns by two rows of
// 16-step cells of a level record. Port 0 has three modes: a running light
// (one lamp of a chain, lit while the value lies in its window), "Dimming"
// (the lamp's brightness follows the place in the window) and
// "ModuleUpdate" (a changed value re-sends every parameter of its module).
//
// Design notes:
// - Polling: the meter is in the timer chain for its whole life and reads
//   the engine on every tick through the bridge's atomic accessors
//   (readMeterValue, readLevelRecord), never through a raw pointer, so the
//   audio thread is never waited for; a three-word record may mix two
//   engine blocks, which only the drawing sees.
// - Cheap idling: a redraw is asked only for a changed frame of the
//   "MeterValue" graphic or a change above 0.01 (running lights: a lamp
//   whose lit state changed); an unchanged level record is read again only
//   every fifth tick.
// - Running light window: drawing and polling both use [runningStep,
//   runningStep + runningRange), so a lamp is redrawn exactly when its own
//   window says it changed; a clone is the next lamp of the chain.
// - An empty range (minimum = maximum) draws with divisor 1.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>

struct Rect;

class AM_View_Meter : public AM_ViewControl {
public:
    static constexpr int32_t PORT_VALUE = 0;
    static constexpr int32_t PORT_MULTI = 1;
    static constexpr int32_t PORT_SURROUND = 2;
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t COLOUR_VALUE = 2;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_VALUE = 1;
    static constexpr int32_t GRAPHIC_HANDLE = 2;
    /// Level byte that draws no marker.
    static constexpr uint8_t NO_LEVEL = 255;
    /// Ticks an unchanged level record is left unread.
    static constexpr int32_t IDLE_SKIP_TICKS = 4;

    /// [main] "Meter <id>", three ports, ten colours, three graphics, in the timer chain.
    AM_View_Meter(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "Meter".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Meter"; }
    /// [main] Port 0 takes the parameter's range; then the base binding.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] The meter's own value for every port.
    const void* getPortValuePointer(int32_t port) override;
    /// [main] Port 0 stores the value; then the base (listeners, redraw).
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] The meter takes no presses.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    /// [main] The polling step (see the design notes).
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] Bar, frame, handle, markers and cells; clamps the stored value into the range.
    void draw(AM_Context& context) override;
    /// [main] A clone gets direction and dimming; a running light's clone is
    /// the next lamp (same parameter, window moved by its width).
    void cloned(AM_ViewControl* newControl) override;
    void writeLayoutControl(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    float getMeterValue() const { return meterValue; }
    uint8_t getLevel(int32_t i) const { return levelBytes[i & 7]; }
    uint32_t getFullScale() const { return fullScale; }

    bool vertical = false;
    /// "barFromMinimum": the bar grows from the range's minimum (a level in
    /// dB) rather than from zero, which a bipolar value draws from.
    bool fromMinimum = false;
    bool moduleUpdate = false;
    bool dimming = false;
    bool runningLight = false;
    float runningStep = 0.0f;
    float runningRange = 1.0f;

private:
    /// [main] Reads the record of port; false ends the tick (no record).
    bool pollRecord(int32_t port, bool withFullScale);
    /// [main] Every parameter of the value's module is set to its own value again.
    void resendModule(const ParamDef* p);
    /// [main] Whether v lies in the lamp's window.
    bool insideWindow(float v) const;
    float range() const;
    /// [main] Steps of draw: the value (its frames, bar and handle; false
    /// when the running light ends the draw there), the multi-meter markers
    /// and the surround cells.
    bool drawValue(AM_Context& context);
    void drawValueBar(AM_Context& context, AM_Colour& value, const Rect& inner, float r, float level);
    void drawMultiMarkers(AM_Context& context);
    void drawSurroundCells(AM_Context& context, AM_Graphic& cells);

    float minValue = 0.0f;
    float maxValue = 1.0f;
    float meterValue = 0.0f;
    uint8_t levelBytes[8] = {};
    uint32_t fullScale = 0;
    int32_t pollCountdown = 0;
};
