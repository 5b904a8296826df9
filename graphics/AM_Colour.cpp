/*
 * Keeps a straight RGBA colour as four floats and turns it into script text, packed values and
 * premultiplied pixels. Tree children make it a gradient: sampling weighs the colour itself and
 * its colour children by location and mixes the two nearest. Hue, saturation and value are a
 * separate working copy, so a change of hue runs rgbToHsv, adjustHsv and hsvToRgb in that order.
 * The float setter checks no range; of the ways out, the packed value clamps an excess while the
 * pixel conversions wrap it.
 */
#include "graphics/AM_Colour.h"
#include "graphics/AM_ColourMath.h"
#include "ObjectLibrary/AM_Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Process-wide counter of automatic names; every named construction (with
// value, or named) advances it, also when it was given an explicit name.
// Colours are built on the editor thread only.
int32_t automaticNameCounter = 0;

// Going through uint32_t makes negative input wrap modulo 256 as well: -1 gives 255, 257 gives 1.
inline uint8_t low8(int32_t value)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(value));
}

// Integer part of a channel product kept as its low 8 bits, as the pixel
// conversions specify; out-of-range channels wrap, NaN gives 0.
inline uint8_t truncToByte(float value)
{
    return low8(AM_deviceToInt(value));
}

inline AM_Colour* asColour(AM_Tree* node)
{
    return dynamic_cast<AM_Colour*>(node);
}

inline float rgbLength(float r, float g, float b)
{
    return std::sqrt(r * r + g * g + b * b);
}

} // namespace

AM_Colour::AM_Colour(AM_ViewManBase* owner, const char* colourName, AM_Rgba32 packed)
    : AM_GuiObject(owner)
{
    flags |= FLAG_COLOUR;
    if (colourName) {
        setName(colourName);
    } else {
        setAutomaticName("Colour");
    }
    // Advanced after naming, so the first automatic name tried in a fresh process carries the
    // number 0.
    ++automaticNameCounter;
    location = 0.0f;
    setRGBA32(packed);
    isElement = false;
}

AM_Colour::AM_Colour(AM_ViewManBase* owner, const char* colourName)
    : AM_GuiObject(owner)
{
    flags |= FLAG_COLOUR;
    if (!colourName) {
        setAutomaticName("Colour");
    } else if (std::strcmp(colourName, "GRADIENT") == 0) {
        setAutomaticName("Gradient");
    } else {
        setName(colourName);
    }
    ++automaticNameCounter;
}

// The HSV working copy is not taken over: it starts at zeros and needs rgbToHsv before use.
AM_Colour::AM_Colour(const AM_Colour* source, AM_ViewManBase* owner)
    : AM_GuiObject(owner)
{
    flags |= FLAG_COLOUR;
    if (!source) {
        return;
    }
    char copyName[64];
    std::snprintf(copyName, sizeof(copyName), "Copy of %s", source->getName());
    setName(copyName);
    red = source->red;
    green = source->green;
    blue = source->blue;
    alpha = source->alpha;
    location = source->location;
    isElement = source->isElement;
    for (AM_Tree* child = source->getFirstChild(); child; child = child->getNextSibling()) {
        if (const AM_Colour* element = asColour(child)) {
            addChild(new AM_Colour(element, owner));
        }
    }
}

AM_Colour::~AM_Colour()
{
    // Still registered and still a colour: slots holding it let go first.
    broadcast(FLAG_GRAPHIC | FLAG_CONTROL, AM_ControlMessage::GRAPHIC_RELEASED, 0, this);
}

void AM_Colour::handleMessage(AM_Object* sender, int32_t type, int32_t messageValue, void* data)
{
    if (type == AM_ControlMessage::WRITE_SCRIPT) {
        if (isWritable()) {
            writeScript(static_cast<std::FILE*>(data));
        }
        // The message ends here: the base class does not see it, whether or not a line was
        // written.
        return;
    }
    AM_GuiObject::handleMessage(sender, type, messageValue, data);
}

void AM_Colour::setName(const char* text)
{
    if (text && std::strpbrk(text, "'\n\r")) {
        logMessage("colour '%s': the name '%s' holds a quote or a line break, which a GUI script cannot hold; "
                   "the name stays",
                   name, text);
        return;
    }
    AM_GuiObject::setName(text);
}

AM_Rgba32 AM_Colour::getPackedRGBA() const
{
    auto byteOf = [](float channel) {
        // Only NaN differs from itself; std::clamp would let it through, and converting it to an
        // integer is undefined.
        const float limited = channel == channel ? std::clamp(channel, 0.0f, 1.0f) : 0.0f;
        return static_cast<AM_Rgba32>(limited * 255.0f);
    };
    return (byteOf(red) << 24) | (byteOf(green) << 16) | (byteOf(blue) << 8) | byteOf(alpha);
}

void AM_Colour::writeScript(std::FILE* file)
{
    if (!file) {
        return;
    }
    // Printed with %x and no padding, so leading zeros drop: opaque blue, 0x0000ffff, is written
    // as ffff and has to be read as a number.
    const unsigned packed = getPackedRGBA();
    if (isElement) {
        const AM_GuiObject* owner = dynamic_cast<const AM_GuiObject*>(getParent());
        std::fprintf(file, "\n\nCOL_ELEMENT name='%s' parent='%s' rgba='%x' location='%f'", name,
                     owner ? owner->getName() : "", packed, static_cast<double>(location));
    } else if (location != 0.0f) {
        std::fprintf(file, "\n\nCOLOUR name='%s' rgba='%x' location='%f'", name, packed,
                     static_cast<double>(location));
    } else {
        std::fprintf(file, "\n\nCOLOUR name='%s' rgba='%x'", name, packed);
    }
}

// The counter's number is tried first. With the counter at 7 and "Colour 7" taken, "Colour 1"
// comes next, then "Colour 2". Without a view manager the first candidate is used unchecked.
void AM_Colour::setAutomaticName(const char* kindWord)
{
    char candidate[64];
    std::snprintf(candidate, sizeof(candidate), "%s %d", kindWord, automaticNameCounter);
    if (viewMan) {
        // A taken name is retried with 1, 2, 3 ... (not from the counter).
        for (int32_t number = 1; viewMan->findColourObject(candidate) && number > 0; ++number) {
            std::snprintf(candidate, sizeof(candidate), "%s %d", kindWord, number);
        }
    }
    setName(candidate);
}

int32_t AM_Colour::getAutomaticNameCounter()
{
    return automaticNameCounter;
}

// Looks at the first child alone: null when that child is not a colour, even if a later one is.
AM_Colour* AM_Colour::firstElement() const
{
    return asColour(getFirstChild());
}

bool AM_Colour::isGradient() const
{
    return getFirstChild() != nullptr;
}

int32_t AM_Colour::getNumElements() const
{
    return getNumChildren() + 1;
}

AM_Colour* AM_Colour::getElement(int32_t index) const
{
    if (index == 0) {
        return const_cast<AM_Colour*>(this);
    }
    if (index < 0) {
        index = 1;
    }
    AM_Tree* child = getFirstChild();
    for (int32_t i = 1; child && i < index; ++i) {
        child = child->getNextSibling();
    }
    return asColour(child);
}

// Searches linearly, since elements may stand in any order. A red source at 0 with a blue child at
// 1, sampled at 0.25, gives t = 0.25 and the colour (0.75, 0, 0.25).
AM_Colour::Rgba AM_Colour::sampleGradient(const AM_Colour* source, float position)
{
    if (!source) {
        return {};
    }
    if (!source->isGradient()) {
        return {source->red, source->green, source->blue, source->alpha};
    }
    // std::max keeps its first argument for NaN, so NaN samples at 0.
    const float p = std::max(0.0f, position);
    const AM_Colour* lower = source;
    const AM_Colour* upper = source;
    // 0 and 1 are starting bounds, not found elements. An element that takes a bound also sets it
    // to its own location, so the comparisons after the search can tell a neighbour from the
    // placeholder.
    float lowerLoc = 0.0f;
    float upperLoc = 1.0f;
    auto consider = [&](const AM_Colour* element) {
        const float loc = element->location;
        // Strictly above: of equal locations the first found stays the lower neighbour.
        if (loc <= p && loc > lowerLoc) {
            lower = element;
            lowerLoc = loc;
        }
        // Not strictly: of equal locations the last found becomes the upper neighbour.
        if (loc >= p && loc <= upperLoc) {
            upper = element;
            upperLoc = loc;
        }
    };
    consider(source);
    for (AM_Tree* child = source->getFirstChild(); child; child = child->getNextSibling()) {
        if (const AM_Colour* element = asColour(child)) {
            consider(element);
        }
    }
    // Nothing found at or above p: the lower neighbour stands for both.
    if (upper->location != upperLoc) {
        upper = lower;
    }
    // The position lies before the first element: with the source at 0.4, a child at 0.8 and
    // position 0.2, only an upper neighbour is found, and the source's colour comes out unmixed.
    if (lower->location != lowerLoc) {
        lower = upper;
    }
    const float span = upperLoc - lowerLoc;
    // The span is 0 when the position falls exactly on an element. t = 1 then avoids 0 / 0 and
    // picks the upper neighbour, the last found of several at that location.
    const float t = span != 0.0f ? (p - lowerLoc) / span : 1.0f;
    return {lower->red + (upper->red - lower->red) * t, lower->green + (upper->green - lower->green) * t,
            lower->blue + (upper->blue - lower->blue) * t, lower->alpha + (upper->alpha - lower->alpha) * t};
}

void AM_Colour::getColourAt(const AM_Colour* source, float position)
{
    if (!source) {
        return;
    }
    // Sampled into a local first, so source may be this colour itself.
    const Rgba sampled = sampleGradient(source, position);
    setRGBAf(sampled.red, sampled.green, sampled.blue, sampled.alpha);
}

void AM_Colour::setLocation(float newLocation)
{
    location = newLocation;
}

float AM_Colour::getLocation() const
{
    return location;
}

void AM_Colour::setFromPixel(PixelBGRA pixel)
{
    setRGBA8(pixel.red, pixel.green, pixel.blue, pixel.alpha);
    unpremultiply();
}

PixelBGRA AM_Colour::toPixel(const Rgba& rgba)
{
    const float scaledAlpha = rgba.alpha * 255.0f;
    PixelBGRA pixel;
    pixel.red = truncToByte(rgba.red * scaledAlpha);
    pixel.green = truncToByte(rgba.green * scaledAlpha);
    pixel.blue = truncToByte(rgba.blue * scaledAlpha);
    pixel.alpha = truncToByte(scaledAlpha);
    return pixel;
}

PixelBGRA AM_Colour::getPixelAt(float position) const
{
    return toPixel(sampleGradient(this, position));
}

PixelBGRA AM_Colour::getPixel() const
{
    const uint8_t alpha8 = truncToByte(alpha * 255.0f);
    PixelBGRA pixel;
    pixel.red = truncToByte(red * alpha8);
    pixel.green = truncToByte(green * alpha8);
    pixel.blue = truncToByte(blue * alpha8);
    pixel.alpha = alpha8;
    return pixel;
}

void AM_Colour::rgbToHsv()
{
    AM_rgbToHsv(red, green, blue, hue, saturation, value);
}

// Cuts the hue circle into six sectors of 60 degrees, with f the place inside the sector. Hue 210
// at saturation and value 1 gives sector 3, f = 0.5, p = 0, q = 0.5, hence (0, 0.5, 1).
void AM_Colour::hsvToRgb()
{
    if (saturation < 0.0f) {
        saturation = 0.0f;
    }
    // Hue 360 equals 0; left alone it would reach the default case as sector 6 and turn red into
    // magenta.
    const float h = hue >= 360.0f ? 0.0f : hue / 60.0f;
    const int32_t sector = AM_deviceToInt(h);
    const float f = h - static_cast<float>(sector);
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    switch (sector) {
    case 0:
        red = value, green = t, blue = p;
        break;
    case 1:
        red = q, green = value, blue = p;
        break;
    case 2:
        red = p, green = value, blue = t;
        break;
    case 3:
        red = p, green = q, blue = value;
        break;
    case 4:
        red = t, green = p, blue = value;
        break;
    default:
        red = value, green = p, blue = q;
        break;
    }
}

// Touches the working copy only; red, green and blue follow at the next hsvToRgb. At most one turn
// is taken off: 350 + 20 gives 10, but 0 + 800 stays at 440.
void AM_Colour::adjustHsv(float hueDelta, float saturationDelta, float valueDelta)
{
    hue += hueDelta;
    if (hue < 0.0f) {
        hue += 360.0f;
    }
    // Has to follow the addition: a tiny negative hue plus 360 can round to exactly 360, which
    // this brings back to 0.
    if (hue >= 360.0f) {
        hue -= 360.0f;
    }
    saturation = std::clamp(saturation + saturationDelta, 0.0f, 1.0f);
    value = std::clamp(value + valueDelta, 0.0f, 1.0f);
}

void AM_Colour::setHsv(float newHue, float newSaturation, float newValue)
{
    hue = newHue;
    saturation = newSaturation;
    value = newValue;
}

void AM_Colour::copyRgba(const AM_Colour& other)
{
    setRGBAf(other.red, other.green, other.blue, other.alpha);
}

void AM_Colour::tintWith(const AM_Colour& other)
{
    const float otherLength = rgbLength(other.red, other.green, other.blue);
    // Scales the tint to this colour's length: (0.6, 0, 0) tinted with (0, 1, 0) at alpha 0.5 has
    // k = 0.6 and becomes (0.3, 0.3, 0). A black tint has no length to divide by, hence the 1.
    const float k = otherLength != 0.0f ? rgbLength(red, green, blue) / otherLength : 1.0f;
    const float w = other.alpha;
    auto mix = [k, w](float own, float tint) { return std::min(tint * k * w + own * (1.0f - w), 1.0f); };
    red = mix(red, other.red);
    green = mix(green, other.green);
    blue = mix(blue, other.blue);
}

void AM_Colour::setRGBA32(AM_Rgba32 packed)
{
    // No masks are needed, as setRGBA8 keeps the low 8 bits: 0x336699ff >> 16 is 0x3366, which
    // becomes 0x66.
    setRGBA8(static_cast<int32_t>(packed >> 24), static_cast<int32_t>(packed >> 16), static_cast<int32_t>(packed >> 8),
             static_cast<int32_t>(packed));
}

void AM_Colour::setRGBA8(int32_t red8, int32_t green8, int32_t blue8, int32_t alpha8)
{
    red = static_cast<float>(red8 & 0xff) / 255.0f;
    green = static_cast<float>(green8 & 0xff) / 255.0f;
    blue = static_cast<float>(blue8 & 0xff) / 255.0f;
    alpha = static_cast<float>(alpha8 & 0xff) / 255.0f;
}

void AM_Colour::setRGBAf(float newRed, float newGreen, float newBlue, float newAlpha)
{
    red = newRed;
    green = newGreen;
    blue = newBlue;
    alpha = newAlpha;
}

AM_Colour::Rgba AM_Colour::getRGBAf() const
{
    return {red, green, blue, alpha};
}

void AM_Colour::unpremultiply()
{
    // Alpha 0 has no colour to recover: the channels stay as they are, which
    // is transparent black (0, 0, 0, 0) for a valid premultiplied pixel.
    if (alpha == 0.0f) {
        return;
    }
    red /= alpha;
    green /= alpha;
    blue /= alpha;
}

void AM_Colour::scaleAlpha(float factor)
{
    // The element chain is walked iteratively: a gradient from a GUI script
    // may have any number of elements.
    for (AM_Colour* colour = this; colour;) {
        colour->alpha *= factor;
        if (AM_Colour* first = colour->firstElement()) {
            first->scaleAlpha(factor);
        }
        // A colour not marked as an element stops here, so its neighbours in the tree keep their
        // alpha. Called on an element, the factor reaches that element and the marked ones
        // following it, not those before.
        colour = colour->isElement ? asColour(colour->getNextSibling()) : nullptr;
    }
}

bool AM_Colour::hasTransparency(bool includeNextSibling) const
{
    if (alpha < 1.0f) {
        return true;
    }
    if (includeNextSibling) {
        if (const AM_Colour* sibling = asColour(getNextSibling()); sibling && sibling->hasTransparency(false)) {
            return true;
        }
    }
    if (const AM_Colour* first = firstElement()) {
        return first->hasTransparency(false);
    }
    return false;
}
