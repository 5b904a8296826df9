/*
 * Checks AM_Colour by building colours, driving them through setters, conversions and copies, and
 * comparing the stored float channels or the resulting BGRA pixels with worked values. Channels
 * are kept as straight, unclamped floats; premultiplication by alpha happens when a pixel is made
 * and is undone when a pixel is read back. A gradient is a colour whose child colours, marked as
 * elements and given a location, act as further stops after the colour itself. RGB and HSV are
 * separate state inside one colour, so a change to one reaches the other through an explicit
 * conversion call. Automatic names draw on a counter shared by the whole process, so expected
 * names are computed from its current value.
 */
#include "graphics/AM_Colour.h"

#include "AM_View/support/AM_FakeViewMan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Expected channels in the argument order of setRGBAf, so tables can brace-initialise them. They
// are straight values, not multiplied by alpha.
struct Channels {
    float red, green, blue, alpha;
};

// A NaN channel fails this check too, because the difference is then not within any tolerance.
void expectChannels(const AM_Colour& colour, Channels expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(colour.getRed(), expected.red, tolerance);
    EXPECT_NEAR(colour.getGreen(), expected.green, tolerance);
    EXPECT_NEAR(colour.getBlue(), expected.blue, tolerance);
    EXPECT_NEAR(colour.getAlpha(), expected.alpha, tolerance);
}

// Pixels are compared as text so that a failure prints all four channels at once. The order is
// blue, green, red, alpha, the same as in the braces of a PixelBGRA.
std::string show(PixelBGRA p)
{
    return "(" + std::to_string(p.blue) + ", " + std::to_string(p.green) + ", " + std::to_string(p.red) + ", " +
           std::to_string(p.alpha) + ")";
}

// Appends a stop to the gradient. The order of the calls is the order in which getElement counts
// the stops, and it also decides which one wins when two share a location. The returned pointer
// lets a test inspect the stop after the gradient has been changed.
AM_Colour* addElement(AM_Colour& gradient, const char* name, AM_Rgba32 value, float location)
{
    auto* element = new AM_Colour(nullptr, name, value);
    element->setIsElement(true);
    element->setLocation(location);
    gradient.addChild(element);
    return element;
}

/// Marks a colour name as taken in the fake view manager's colour chain.
AM_GuiObject* takeName(AM_FakeViewMan& viewMan, const std::string& name)
{
    auto* placeholder = new AM_GuiObject(nullptr);
    placeholder->setName(name);
    viewMan.addColour(placeholder);
    // The caller can free the name again by renaming the returned object.
    return placeholder;
}

TEST(ColourSetters, PackedAndByteValues)
{
    struct Case {
        AM_Rgba32 packed;
        Channels expected;
    };
    // Packed values hold red in the top byte and alpha in the lowest. The last row, 0x80402000,
    // has alpha 0 and still keeps red 128/255, which shows that the setter does not premultiply.
    const Case cases[] = {
        {0xff0000ffu, {1, 0, 0, 1}},
        {0x000000ffu, {0, 0, 0, 1}},
        {0xffffffffu, {1, 1, 1, 1}},
        {0x80402000u, {128 / 255.0f, 64 / 255.0f, 32 / 255.0f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        AM_Colour colour(nullptr, "c", c.packed);
        expectChannels(colour, c.expected);
    }

    AM_Colour colour(nullptr, "bytes");
    // Integers are cut to their low 8 bits, not clamped: 0x1ff gives 255, 0x100 gives 0 and -1
    // gives 255. Alpha 51 / 255 is 0.2.
    colour.setRGBA8(0x1ff, 0x100, -1, 51);
    expectChannels(colour, {1, 0, 1, 0.2f});

    // The float setter stores values outside 0 to 1 unchanged, and both getRGBAf and copyRgba must
    // hand them on that way.
    colour.setRGBAf(2.0f, -1.0f, 0.5f, 0.25f);
    expectChannels(colour, {2.0f, -1.0f, 0.5f, 0.25f});
    const AM_Colour::Rgba back = colour.getRGBAf();
    EXPECT_FLOAT_EQ(back.red, 2.0f);
    EXPECT_FLOAT_EQ(back.alpha, 0.25f);

    AM_Colour copy(nullptr, "copy");
    copy.copyRgba(colour);
    expectChannels(copy, {2.0f, -1.0f, 0.5f, 0.25f});
}

TEST(ColourPixels, GetPixelAndGetPixelAtRoundAlphaDifferently)
{
    AM_Colour colour(nullptr, "c");
    colour.setRGBAf(0.3f, 0.0f, 0.0f, 0.25f);
    // getPixel makes alpha a byte first: 0.3 * 63 = 18.9; getPixelAt scales
    // by the float 63.75: 0.3 * 63.75 = 19.125.
    EXPECT_EQ(show(colour.getPixel()), show(PixelBGRA{0, 0, 18, 63}));
    // With no elements the position has no influence, so 0.7 samples the colour itself and the two
    // calls differ by rounding alone.
    EXPECT_EQ(show(colour.getPixelAt(0.7f)), show(PixelBGRA{0, 0, 19, 63}));

    // At alpha 1 both routes scale by 255 and agree: 0.2 gives 51 and 0.4 gives 102.
    colour.setRGBAf(0.2f, 0.4f, 1.0f, 1.0f);
    EXPECT_EQ(show(colour.getPixel()), show(PixelBGRA{255, 102, 51, 255}));
    EXPECT_EQ(show(colour.getPixelAt(0.0f)), show(PixelBGRA{255, 102, 51, 255}));
}

// Channels are not clamped by the setters and reach the pixel conversion
// from scripts: huge, infinite and NaN values must not convert out of range.
TEST(ColourPixels, OutOfRangeChannelsConvertSafely)
{
    const float values[] = {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), 2.0f};
    for (float v : values) {
        SCOPED_TRACE(v);
        AM_Colour colour(nullptr, "c");
        colour.setRGBAf(v, 0.5f, v, 1.0f);
        const PixelBGRA a = colour.getPixel();
        const PixelBGRA b = colour.getPixelAt(0.5f);
        // Green stays 0.5 at full alpha, so 127.5 is cut to 127 whatever the bad neighbouring
        // channels hold.
        EXPECT_EQ(a.green, 127);
        EXPECT_EQ(b.green, 127);
        // Here the bad value is the alpha, which scales the other three channels as well. The
        // results are not compared; the calls just have to complete without an invalid conversion.
        colour.setRGBAf(0.5f, 0.5f, 0.5f, v);
        (void)colour.getPixel();
        (void)colour.getPixelAt(0.5f);
    }
    AM_Colour over(nullptr, "over");
    over.setRGBAf(1.2f, 0.0f, 0.0f, 1.0f);
    // 1.2 * 255 is 306, or 0x132, so the byte that remains is 0x32, which is 50.
    EXPECT_EQ(over.getPixel().red, 306 & 0xff) << "an out-of-range channel keeps its low 8 bits";
}

TEST(ColourPixels, SetFromPixelUnpremultiplies)
{
    AM_Colour colour(nullptr, "c");
    // The pixel lists blue first: red is 64 / 128 = 0.5 and blue is 32 / 128 = 0.25. Alpha itself
    // is divided by 255.
    colour.setFromPixel(PixelBGRA{32, 0, 64, 128});
    expectChannels(colour, {0.5f, 0.0f, 0.25f, 128 / 255.0f});

    // Alpha 0 has no colour to recover: transparent black stays transparent black.
    colour.setFromPixel(PixelBGRA{0, 0, 0, 0});
    expectChannels(colour, {0, 0, 0, 0});
    // Dividing by the zero alpha would give 0 / 0, which is NaN.
    EXPECT_FALSE(std::isnan(colour.getRed()));
}

TEST(ColourGradient, SamplesBetweenAndBeyondElements)
{
    // The gradient's own white is the stop at its default location 0, and black sits at 1.
    // Position 0.25 is therefore a quarter of the way to black, giving 0.75.
    AM_Colour gradient(nullptr, "g", 0xffffffffu);
    addElement(gradient, "black", 0x000000ffu, 1.0f);
    struct Case {
        float position;
        Channels expected;
    };
    // Positions before the first stop or after the last take that end's colour. NaN compares false
    // with every location and must still end in a defined colour, here the gradient's own.
    const Case cases[] = {
        {0.5f, {0.5f, 0.5f, 0.5f, 1}}, {0.25f, {0.75f, 0.75f, 0.75f, 1}}, {-1.0f, {1, 1, 1, 1}},
        {1.7f, {0, 0, 0, 1}},          {std::numeric_limits<float>::quiet_NaN(), {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        AM_Colour scratch(nullptr, "scratch");
        // The sample is written into the object the call is made on, and the gradient is passed as
        // the source.
        scratch.getColourAt(&gradient, c.position);
        expectChannels(scratch, c.expected);
    }

    AM_Colour plain(nullptr, "plain", 0x336699ccu);
    // Without elements there is nothing to interpolate, so positions inside and outside 0 to 1
    // return the plain colour.
    for (float position : {-5.0f, 0.0f, 0.5f, 3.0f}) {
        AM_Colour scratch(nullptr, "scratch");
        scratch.getColourAt(&plain, position);
        expectChannels(scratch, {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 0xcc / 255.0f});
    }
}

TEST(ColourGradient, ElementsAtTheSameLocation)
{
    // Own colour black at 0, then first and second at 0.5, then white at 1.
    AM_Colour gradient(nullptr, "g", 0x000000ffu);
    // These two must be added in this order, since the expectations below depend on which of the
    // equal locations comes first.
    addElement(gradient, "first", 0xff0000ffu, 0.5f);
    addElement(gradient, "second", 0x00ff00ffu, 0.5f);
    addElement(gradient, "white", 0xffffffffu, 1.0f);
    AM_Colour scratch(nullptr, "scratch");

    // Above 0.5 the first of them is the lower neighbour.
    scratch.getColourAt(&gradient, 0.75f);
    // 0.75 is halfway from red at 0.5 to white at 1, so red stays 1 while green and blue reach
    // 0.5.
    expectChannels(scratch, {1.0f, 0.5f, 0.5f, 1.0f});
    // Below 0.5 the last of them is the upper neighbour.
    scratch.getColourAt(&gradient, 0.25f);
    // 0.25 is halfway from black at 0 to green at 0.5, hence green 0.5.
    expectChannels(scratch, {0.0f, 0.5f, 0.0f, 1.0f});
    // At exactly 0.5 the span is 0 and the last of them wins.
    scratch.getColourAt(&gradient, 0.5f);
    expectChannels(scratch, {0.0f, 1.0f, 0.0f, 1.0f});

    // getPixelAt samples the same way, premultiplied.
    EXPECT_EQ(show(gradient.getPixelAt(0.5f)), show(PixelBGRA{0, 255, 0, 255}));
}

TEST(ColourGradient, ElementNumbering)
{
    AM_Colour gradient(nullptr, "g");
    EXPECT_FALSE(gradient.isGradient());
    // The colour counts itself as element 0, so the count is 1 even without children, and index 1
    // is then already past the end.
    EXPECT_EQ(gradient.getNumElements(), 1);
    EXPECT_EQ(gradient.getElement(1), nullptr);
    AM_Colour* first = addElement(gradient, "a", 0xffu, 0.2f);
    AM_Colour* second = addElement(gradient, "b", 0xffu, 0.8f);
    EXPECT_TRUE(gradient.isGradient());
    EXPECT_EQ(gradient.getNumElements(), 3);
    EXPECT_EQ(gradient.getElement(0), &gradient);
    EXPECT_EQ(gradient.getElement(1), first);
    // A negative index is not an error: it yields the first child, not the gradient itself.
    EXPECT_EQ(gradient.getElement(-7), first);
    EXPECT_EQ(gradient.getElement(2), second);
    EXPECT_EQ(gradient.getElement(3), nullptr);
}

TEST(ColourHsv, RoundTrips)
{
    struct Case {
        Channels rgb;
        float hue, saturation, value;
    };
    // For (0.2, 0.4, 0.8) the maximum is 0.8 and the spread 0.6, so saturation is 0.6 / 0.8 = 0.75
    // and hue is 240 + 60 * (0.2 - 0.4) / 0.6 = 220. Greys have no spread and get hue 0 and
    // saturation 0.
    const Case cases[] = {
        {{1, 0, 0, 1}, 0, 1, 1},           {{1, 1, 0, 1}, 60, 1, 1},        {{0, 1, 0, 1}, 120, 1, 1},
        {{0, 1, 1, 1}, 180, 1, 1},         {{0, 0, 1, 1}, 240, 1, 1},       {{1, 0, 1, 1}, 300, 1, 1},
        {{1, 0, 0.5f, 1}, 330, 1, 1},      {{0.2f, 0.4f, 0.8f, 1}, 220, 0.75f, 0.8f},
        {{0.5f, 0.5f, 0.5f, 1}, 0, 0, 0.5f}, {{0, 0, 0, 1}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rgb.red) + " " + std::to_string(c.rgb.green) + " " + std::to_string(c.rgb.blue));
        AM_Colour colour(nullptr, "c");
        colour.setRGBAf(c.rgb.red, c.rgb.green, c.rgb.blue, 1.0f);
        colour.rgbToHsv();
        EXPECT_NEAR(colour.getHue(), c.hue, 1e-4f);
        EXPECT_NEAR(colour.getSaturation(), c.saturation, 1e-6f);
        EXPECT_NEAR(colour.getValue(), c.value, 1e-6f);
        // Overwrites RGB with a value found in no case, so the way back can succeed only from the
        // stored hue, saturation and value.
        colour.setRGBAf(9, 9, 9, 1);
        colour.hsvToRgb();
        expectChannels(colour, c.rgb, 1e-5f);
    }
}

TEST(ColourHsv, HsvToRgbEdges)
{
    AM_Colour colour(nullptr, "c");
    // A negative saturation is stored as 0: grey at the value.
    colour.setHsv(200.0f, -0.5f, 0.4f);
    colour.hsvToRgb();
    EXPECT_FLOAT_EQ(colour.getSaturation(), 0.0f);
    expectChannels(colour, {0.4f, 0.4f, 0.4f, 1.0f});
    // Hue 360 and above counts as 0.
    colour.setHsv(400.0f, 1.0f, 1.0f);
    colour.hsvToRgb();
    expectChannels(colour, {1, 0, 0, 1});
    // NaN and huge hues convert to a sector without undefined behaviour.
    colour.setHsv(std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f);
    colour.hsvToRgb();
    colour.setHsv(-1e30f, 1.0f, 1.0f);
    colour.hsvToRgb();
}

TEST(ColourHsv, AdjustWrapsHueOnceAndClampsTheRest)
{
    struct Case {
        float hue, saturation, value;
        float dHue, dSaturation, dValue;
        float expectedHue, expectedSaturation, expectedValue;
    };
    // A hue outside the circle is moved by 360 a single time: 370 becomes 10 and -20 becomes 340,
    // but 800 becomes 440 and stays there. Saturation and value are held to 0 to 1, so 0.5 + 0.7
    // ends at 1 and 0.5 - 0.7 at 0.
    const Case cases[] = {
        {350, 0.5f, 0.5f, 20, 0.7f, -0.7f, 10, 1, 0},
        {10, 0.5f, 0.5f, -30, -0.1f, 0.1f, 340, 0.4f, 0.6f},
        {100, 0, 1, 700, 0, 0, 440, 0, 1},
        {0, 0, 0, -360, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hue) + " + " + std::to_string(c.dHue));
        AM_Colour colour(nullptr, "c");
        colour.setHsv(c.hue, c.saturation, c.value);
        colour.adjustHsv(c.dHue, c.dSaturation, c.dValue);
        EXPECT_NEAR(colour.getHue(), c.expectedHue, 1e-4f);
        EXPECT_NEAR(colour.getSaturation(), c.expectedSaturation, 1e-6f);
        EXPECT_NEAR(colour.getValue(), c.expectedValue, 1e-6f);
    }
}

TEST(ColourTint, MixesByAlphaAtTheOwnBrightness)
{
    struct Case {
        const char* what;
        Channels own;
        Channels other;
        Channels expected;
    };
    // The factor, about 0.866, scales the tint to the length of the colour being tinted, so that
    // brightness is kept while the hue changes.
    const float k = std::sqrt(0.75f); // |(0.5, 0.5, 0.5)| / |(1, 0, 0)|
    // The tint's alpha is the mixing weight, and the own alpha is left alone. Half tint gives red
    // 0.866 * 0.5 + 0.5 * 0.5, about 0.683. A black tint has length 0 and cannot be divided by, so
    // its factor stays 1. White tinted red would reach 1.732 and is cut to 1, while about -0.173
    // is kept.
    const Case cases[] = {
        {"opaque tint", {0.5f, 0.5f, 0.5f, 0.7f}, {1, 0, 0, 1}, {k, 0, 0, 0.7f}},
        {"half tint", {0.5f, 0.5f, 0.5f, 1}, {1, 0, 0, 0.5f}, {k * 0.5f + 0.25f, 0.25f, 0.25f, 1}},
        {"transparent tint", {0.2f, 0.3f, 0.4f, 1}, {1, 1, 1, 0}, {0.2f, 0.3f, 0.4f, 1}},
        {"black tint keeps k at 1", {0.2f, 0.3f, 0.4f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},
        {"clamped above 1", {1, 1, 1, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}},
        {"no lower clamp", {0.1f, 0.1f, 0.1f, 1}, {-1, 0, 0, 1}, {-std::sqrt(0.03f), 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AM_Colour own(nullptr, "own");
        own.setRGBAf(c.own.red, c.own.green, c.own.blue, c.own.alpha);
        AM_Colour other(nullptr, "other");
        other.setRGBAf(c.other.red, c.other.green, c.other.blue, c.other.alpha);
        own.tintWith(other);
        expectChannels(own, c.expected, 1e-6f);
    }
}

TEST(ColourAlpha, ScaleAlphaReachesEveryElement)
{
    AM_Colour gradient(nullptr, "g", 0xffffff80u);
    AM_Colour* a = addElement(gradient, "a", 0x000000ffu, 0.5f);
    AM_Colour* b = addElement(gradient, "b", 0xff0000ffu, 1.0f);
    // Scaling multiplies each stop's existing alpha: the gradient goes from 128/255 to about
    // 0.251, and both opaque elements go to 0.5.
    gradient.scaleAlpha(0.5f);
    EXPECT_FLOAT_EQ(gradient.getAlpha(), 0x80 / 255.0f * 0.5f);
    EXPECT_FLOAT_EQ(a->getAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(b->getAlpha(), 0.5f);

    // Called on an element: that element and the ones after it.
    a->scaleAlpha(0.5f);
    EXPECT_FLOAT_EQ(gradient.getAlpha(), 0x80 / 255.0f * 0.5f);
    EXPECT_FLOAT_EQ(a->getAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(b->getAlpha(), 0.25f);

    AM_Colour plain(nullptr, "plain", 0xffffffffu);
    plain.scaleAlpha(0.2f);
    EXPECT_FLOAT_EQ(plain.getAlpha(), 0.2f);
}

TEST(ColourAlpha, HasTransparencyExaminesTheNeighbours)
{
    AM_Colour gradient(nullptr, "g", 0xffffffffu);
    EXPECT_FALSE(gradient.hasTransparency(false));
    AM_Colour* first = addElement(gradient, "a", 0xffffffffu, 0.0f);
    AM_Colour* second = addElement(gradient, "b", 0xffffff00u, 1.0f);
    // The second element already has alpha 0 here, yet the gradient reports false because the
    // search stops at its first child.
    EXPECT_FALSE(gradient.hasTransparency(false)) << "only itself and its first element";
    EXPECT_FALSE(first->hasTransparency(false));
    EXPECT_TRUE(first->hasTransparency(true)) << "its next sibling is transparent";
    EXPECT_TRUE(second->hasTransparency(false));
    // Now the first child itself is translucent, which the gradient does look at.
    first->setRGBAf(1, 1, 1, 0.5f);
    EXPECT_TRUE(gradient.hasTransparency(false));
}

TEST(ColourNaming, ExplicitCopyAndAutomaticNames)
{
    AM_Colour named(nullptr, "a colour name that is longer than thirty-one characters");
    // Names are cut to 31 characters.
    EXPECT_STREQ(named.getName(), "a colour name that is longer th");
    EXPECT_EQ(named.getFlags() & AM_GuiObject::FLAG_COLOUR, AM_GuiObject::FLAG_COLOUR);
    expectChannels(named, {0, 0, 0, 1});
    EXPECT_FLOAT_EQ(named.getLocation(), 0.0f);
    EXPECT_FALSE(named.getIsElement());

    AM_Colour copy(&named, nullptr);
    // The prefix takes 8 of the 31 characters, leaving 23 for the original name.
    EXPECT_STREQ(copy.getName(), "Copy of a colour name that is l");

    // Every named construction advances the process-wide counter; a taken
    // name is retried from 1, not from the counter.
    AM_FakeViewMan viewMan;
    // Read at this point because colours built earlier, in this test or others, have already moved
    // the counter. Expectations below are relative to it.
    const int32_t counter = AM_Colour::getAutomaticNameCounter();
    AM_GuiObject* taken[] = {takeName(viewMan, "Colour " + std::to_string(counter)), takeName(viewMan, "Colour 1")};
    AM_Colour automatic(&viewMan, nullptr, 0xffu);
    // The counter's own name and "Colour 1" are both taken, so the search moves on to 2. If the
    // counter was 2, that name is taken as well and 3 is next.
    EXPECT_STREQ(automatic.getName(), counter == 2 ? "Colour 3" : "Colour 2");
    // The retries do not count: one construction advances the counter by one.
    EXPECT_EQ(AM_Colour::getAutomaticNameCounter(), counter + 1);

    AM_Colour explicitName(&viewMan, "explicit");
    EXPECT_EQ(AM_Colour::getAutomaticNameCounter(), counter + 2);

    for (AM_GuiObject* placeholder : taken) {
        placeholder->setName("no longer taken");
    }
    // This name is a request for an automatic gradient name, numbered from the same counter that
    // colours use. Two constructions have happened since it was read, hence counter + 2.
    AM_Colour gradient(&viewMan, "GRADIENT");
    EXPECT_EQ(std::string(gradient.getName()), "Gradient " + std::to_string(counter + 2));
    // The automatic and the explicitly named colour were built with this view manager before it.
    EXPECT_EQ(gradient.getId(), 2) << "ids come from the view manager";
}

TEST(ColourNaming, CopyOfAGradientCopiesItsElements)
{
    AM_Colour gradient(nullptr, "grad", 0x102030ffu);
    gradient.setLocation(0.1f);
    addElement(gradient, "one", 0xff0000ffu, 0.4f);
    addElement(gradient, "two", 0x00ff00ffu, 0.9f);

    AM_Colour copy(&gradient, nullptr);
    EXPECT_STREQ(copy.getName(), "Copy of grad");
    EXPECT_FLOAT_EQ(copy.getLocation(), 0.1f);
    // Stops the test here if elements are absent, because the lines below dereference what
    // getElement returns.
    ASSERT_EQ(copy.getNumElements(), 3);
    EXPECT_STREQ(copy.getElement(1)->getName(), "Copy of one");
    EXPECT_STREQ(copy.getElement(2)->getName(), "Copy of two");
    // The elements must be new objects, so that changing the copy leaves the source gradient
    // alone.
    EXPECT_NE(copy.getElement(1), gradient.getElement(1));
    EXPECT_TRUE(copy.getElement(2)->getIsElement());
    EXPECT_FLOAT_EQ(copy.getElement(2)->getLocation(), 0.9f);
    EXPECT_FLOAT_EQ(copy.getElement(2)->getGreen(), 1.0f);
}

} // namespace
