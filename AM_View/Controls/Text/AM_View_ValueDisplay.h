#pragma once
// AM_View_ValueDisplay ("ValueDisplay", 64 x 12): the current value of one
// continuous or meter parameter as a number, as seconds or milliseconds, or
// as a frame of the "DisplayValue" graphic. It edits nothing.
//
// Design notes:
// - Polling: a bound display asks for timer ticks; each tick reads the
//   engine's value (meters through the bridge's relaxed atomic load) and
//   redraws only when it changed, so an idle editor redraws nothing.
// - The graphic's frame is (value - minimum) / (maximum - minimum), with
//   divisor 1 for an empty range, clamped to 0..1.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Text/AM_FontControl.h"

#include <cstdint>
#include <string>

class AM_View_ValueDisplay : public AM_FontControl {
public:
    enum TextFormat : int32_t { FORMAT_NONE = 0, FORMAT_SECONDS = 1, FORMAT_PARAMETER = 2 };
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t COLOUR_TEXT = 2;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_VALUE = 1;
    static constexpr int32_t MAX_DECIMAL_PLACES = 10;

    /// [main] "ValueDisplay <id>", one port "meter / parameter" (types 1 and 3).
    AM_View_ValueDisplay(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The registry entry "ValueDisplay".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "ValueDisplay"; }
    /// [main] The font's four rows, "Decimal Places" (0..10), "Text Format" ("None", "Seconds", "Parameter").
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Port 0: the range and default are kept, the value starts at the
    /// default and the display asks for timer ticks; then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] A shown, bound display reads the engine's value; a changed value is kept and redrawn.
    void onTimer() override;
    void draw(AM_Context& context) override;
    /// [main] The font control's lines, then "showWhileEngaged" when it is on.
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] The base keys, the "display..." font keys, "Text Format"
    /// ("Seconds", "Parameter", else None) and "showWhileEngaged" ("yes" turns it on).
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// [any] The shown text of v: fixed-point with places digits (0..10);
    /// with FORMAT_SECONDS below 1 as milliseconds ("250ms"), else seconds ("2s").
    static std::string formatValue(float v, int32_t places, int32_t format);

    float getValue() const { return value; }
    /// [main] The text draw shows now: empty without a parameter or while a
    /// display shown only when engaged is not; the formatter's text of the
    /// port with FORMAT_PARAMETER (the plain number without a formatter).
    std::string shownText();
    /// [main] Whether the parent is the hover or the pressed control.
    bool parentEngaged();

    int32_t decimalPlaces = 0;
    bool showWhileEngaged = false;
    int32_t textFormat = FORMAT_NONE;

private:
    /// [main] The bound parameter's value now (0 without one).
    float readEngineValue();

    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    float value = 0.0f;
    bool engagedShown = false;
};
