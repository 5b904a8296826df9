#pragma once
// Adjustment layers of stack graphics: graphics that change what the layers
// below them have drawn instead of drawing a picture of their own. A stack
// holds one inside an image layer (AM_View_StackImage), which draws it with
// the folder image it composes into, so the filter works on everything the
// later layers of that folder put down.
//
//   GRAPHIC name='Blur 12' path='0' type='blur'
//   GR_PROPERTY graphic='Blur 12' name='Blur' id='0' value='30.00'
//   GRAPHIC name='HSV 13' path='0' type='hsv'
//   GR_PROPERTY graphic='HSV 13' name='Layer Hue' id='0' value='-90.00'
//
// Design notes:
// - Rows: the five adjustment rows of every graphic (Exposure ... Saturation),
//   then the layer's own. The HSV layer's own rows are "Layer Hue", "Layer
//   Saturation" and "Layer Value": rows are found by name when a script is
//   read, so rows named like the base's would never get their values back.
// - Drawing: the pixel work is the drawing context's (AM_ImageFilters); the
//   layers only hand it their amounts, held within their rows' ranges (a
//   script value is not clamped when it is read), and a layer at opacity 0
//   changes nothing.
// - Threads: the editor (host main) thread only.

#include "graphics/AM_Graphic.h"

#include <cstdint>

class AM_ViewManBase;

/// Smears the context's pixels by Blur percent in all four directions.
class AM_View_StackBlur : public AM_Graphic {
public:
    /// [main] A blur of viewMan's editor named "Blur <object number>", Blur 0.
    AM_View_StackBlur(AM_ViewManBase* viewMan, int32_t skinIndex);

    /// [main] "blur".
    const char* getTypeName() const override;
    /// [main] The base rows, then "Blur" (0 to 100, step 1, default 0).
    int32_t getPropertyNames(PropertyEntry* out) override;

    using AM_Graphic::draw;
    /// [main] Smears context (the whole image, not only rect); nothing when
    /// alpha is not above 0.
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;

    float getBlur() const { return blur; }
    void setBlur(float percent) { blur = percent; }

private:
    float blur = 0.0f;
};

/// Turns the hue and shifts the saturation and value of the context's pixels.
class AM_View_StackHSV : public AM_Graphic {
public:
    /// [main] An HSV layer of viewMan's editor named "HSV <object number>",
    /// all three amounts 0.
    AM_View_StackHSV(AM_ViewManBase* viewMan, int32_t skinIndex);

    /// [main] "hsv".
    const char* getTypeName() const override;
    /// [main] The base rows, then "Layer Hue" (-180 to 180 degrees), "Layer
    /// Saturation" and "Layer Value" (-100 to 100 percent), step 1, default 0.
    int32_t getPropertyNames(PropertyEntry* out) override;

    using AM_Graphic::draw;
    /// [main] Adjusts context (the whole image); nothing when alpha is not above 0.
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;

    float getLayerHue() const { return hueDegrees; }
    float getLayerSaturation() const { return saturationPercent; }
    float getLayerValue() const { return valuePercent; }
    void setAmounts(float hue, float saturation, float value)
    {
        hueDegrees = hue;
        saturationPercent = saturation;
        valuePercent = value;
    }

private:
    float hueDegrees = 0.0f;
    float saturationPercent = 0.0f;
    float valuePercent = 0.0f;
};

/// [main] A new adjustment layer for a GRAPHIC line's type ("blur" or "hsv"),
/// not yet added to the view manager; null for any other type.
AM_Graphic* AM_createStackFilter(const char* type, AM_ViewManBase* viewMan, int32_t skinIndex);
