#pragma once
// The editor's one colour type, plain or gradient.
//
// A colour holds straight (not premultiplied) RGBA floats, nominally 0..1
// but not clamped by the setters. It becomes a gradient by having children:
// element 0 is the gradient colour itself, element i its i-th child, each
// placed at its own location; nothing sorts them. The gradient owns its
// elements as tree children. Colours are created, changed and drawn on the
// editor (host main) thread only.
//
// Script lines: a colour writes one COLOUR line (a gradient element a
// COL_ELEMENT line) when asked with message 39, each channel clamped to 0..1
// before it is packed, so no channel reaches its neighbour's byte. Names
// holding a single quote or a line break are refused: the script has no
// escapes. A registered colour announces its destruction (AM_ControlMessage::GRAPHIC_RELEASED, data
// = the colour) to graphics and controls, so their colour slots let go.

#include "AM_View/GuiObject/AM_ControlMessage.h"
#include "AM_View/GuiObject/AM_GuiObject.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <cstdio>

class AM_Colour : public AM_GuiObject {
public:
    /// A colour's four channels, straight.
    struct Rgba {
        float red = 0.0f;
        float green = 0.0f;
        float blue = 0.0f;
        float alpha = 1.0f;
    };

    /// [main] Colour with value: the given name (null gives an automatic
    /// "Colour N" name), channels from the packed 0xRRGGBBAA value.
    AM_Colour(AM_ViewManBase* viewMan, const char* colourName, AM_Rgba32 value);

    /// [main] Named colour, opaque black: null gives an automatic "Colour N"
    /// name, "GRADIENT" an automatic "Gradient N" name.
    AM_Colour(AM_ViewManBase* viewMan, const char* colourName);

    /// [main] Copy named "Copy of <name>", with channels, location and
    /// element flag; a gradient's elements are copied (recursively) and hung
    /// below the copy in the same order. Shapes draw with such copies.
    AM_Colour(const AM_Colour* source, AM_ViewManBase* viewMan);

    /// [main] Announces the release (AM_ControlMessage::GRAPHIC_RELEASED) while still registered.
    ~AM_Colour() override;


    /// [main] 39 writes the colour's line while the colour is written
    /// (isWritable); the rest as every object.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;

    /// [main] Refuses (keeps the old name, logs a line) a name holding a
    /// single quote or a line break.
    void setName(const char* text) override;
    using AM_GuiObject::setName;

    /// [main] The colour's GUI-script line: COL_ELEMENT for an element (with
    /// its parent's name and location), COLOUR with location when it is not
    /// 0, else COLOUR; rgba in lower-case hexadecimal. Nothing for a null file.
    virtual void writeScript(std::FILE* file);

    /// [main] The 0xRRGGBBAA value writeScript writes: each channel clamped
    /// to 0..1 (NaN as 0), times 255, integer part.
    AM_Rgba32 getPackedRGBA() const;

    /// [main] True when the colour has at least one element child.
    virtual bool isGradient() const;

    /// [main] Number of children plus one (the colour itself).
    virtual int32_t getNumElements() const;

    /// [main] Element i: 0 the colour itself, 1 or any negative i the first
    /// child, i >= 2 the i-th child or null when there are fewer.
    virtual AM_Colour* getElement(int32_t index) const;

    /// [main] Sets this colour's channels to source's colour at position:
    /// the two elements around the position, mixed linearly in straight
    /// RGBA; below the first element its colour, above the last its colour.
    /// Called on a scratch colour by fills, curves and shaded primitives.
    virtual void getColourAt(const AM_Colour* source, float position);

    /// [main] Position of this colour along its gradient.
    virtual void setLocation(float newLocation);
    virtual float getLocation() const;

    /// [main] Channels from a premultiplied pixel (bytes / 255, then unpremultiplied).
    virtual void setFromPixel(PixelBGRA pixel);

    /// [main] The premultiplied pixel of this colour, as gradient source, at position.
    virtual PixelBGRA getPixelAt(float position) const;

    /// [main] The premultiplied pixel of this colour itself; alpha is made a
    /// byte first, so it can differ by one from getPixelAt of the same colour.
    virtual PixelBGRA getPixel() const;

    /// [main] Fills the HSV working copy from red, green and blue (grey gives hue 0).
    virtual void rgbToHsv();

    /// [main] Sets red, green and blue from the HSV working copy.
    virtual void hsvToRgb();

    /// [main] Adds to the HSV working copy: hue wrapped once into 0..360,
    /// saturation and value clamped to 0..1.
    virtual void adjustHsv(float hueDelta, float saturationDelta, float valueDelta);

    /// [main] Copies other's red, green, blue and alpha.
    virtual void copyRgba(const AM_Colour& other);

    /// [main] Mixes other in, weighted by its alpha, at this colour's
    /// brightness (RGB length); channels above 1 become 1; alpha stays.
    virtual void tintWith(const AM_Colour& other);

    /// [main] Channels from a packed 0xRRGGBBAA value.
    virtual void setRGBA32(AM_Rgba32 value);

    /// [main] Channels from the low 8 bits of each argument, / 255.
    virtual void setRGBA8(int32_t red8, int32_t green8, int32_t blue8, int32_t alpha8);

    /// [main] Stores the four values unchanged.
    virtual void setRGBAf(float red, float green, float blue, float alpha);

    /// [main] The four channels.
    virtual Rgba getRGBAf() const;

    /// [main] Divides red, green and blue by alpha; with alpha 0 they stay.
    virtual void unpremultiply();

    /// [main] Multiplies alpha by factor here and in every element below a
    /// gradient (an element passes it on to its following siblings).
    virtual void scaleAlpha(float factor);

    /// [main] True when alpha is below 1 here, in the next sibling (only
    /// with includeNextSibling) or in the first child.
    virtual bool hasTransparency(bool includeNextSibling) const;

    virtual float getRed() const { return red; }
    virtual float getGreen() const { return green; }
    virtual float getBlue() const { return blue; }
    virtual float getAlpha() const { return alpha; }

    /// [main] HSV working copy, meaningful after rgbToHsv.
    float getHue() const { return hue; }
    float getSaturation() const { return saturation; }
    float getValue() const { return value; }
    void setHsv(float newHue, float newSaturation, float newValue);

    /// [main] True for a gradient element (written as COL_ELEMENT).
    bool getIsElement() const { return isElement; }
    void setIsElement(bool element) { isElement = element; }

    /// [main] The premultiplied pixel of straight channels at a float alpha
    /// scale (alpha * 255): the conversion of getPixelAt.
    static PixelBGRA toPixel(const Rgba& rgba);

    /// [main] The channels of source at position, by the rules of getColourAt.
    static Rgba sampleGradient(const AM_Colour* source, float position);

    /// [main] The process-wide number the next automatic name starts from.
    static int32_t getAutomaticNameCounter();

protected:
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
    float location = 0.0f;
    bool isElement = false;

private:
    void setAutomaticName(const char* kindWord);
    AM_Colour* firstElement() const;
};
