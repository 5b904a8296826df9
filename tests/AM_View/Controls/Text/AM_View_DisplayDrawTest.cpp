// The display drawn through the cairo back end, read back pixel by pixel:
// background, border and text; the inactive text colour; nothing at the
// default with invisibleDefault; background and border only with "only
// On-Off Feedback"; the "DisplayValue" frame (value, on-off and meter, the
// meter polled and redrawn only on change) with no text over it.

#include "AM_View/Controls/Text/AM_View_DisplayRig.h"

#include "AM_View/support/AM_FakeGraphics.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_CairoTestSupport.h"

#include <gtest/gtest.h>

namespace {

using AM_CairoTest::pixelOf;
using AM_CairoTest::Rgba;

// A display of 64 x 20 at (10, 10) on a surface of 100 x 40, showing 3 from a list of 0..5 whose
// default is 1. It covers x 10 to 73 and y 10 to 29, which is where the tests' pixel positions
// come from.
struct DrawRig : AM_DisplayRig {
    // The member initialisers run after the base rig is built, so viewMan already exists here; the
    // constructor body then hands the colours to it.
    AM_Colour* paper = new AM_Colour(&viewMan, "paper", 0xFFF4D8FF);
    AM_Colour* edge = new AM_Colour(&viewMan, "edge", 0x2040A0FF);
    AM_Colour* ink = new AM_Colour(&viewMan, "ink", 0x000000FF);
    AM_Colour* red = new AM_Colour(&viewMan, "red", 0xFF0000FF);
    AM_OffscreenSurface surface{100, 40};

    DrawRig()
    {
        for (AM_Colour* colour : {paper, edge, ink, red}) {
            viewMan.addColour(colour);
        }
        addList(0, 5, 1);
        // Set before binding, so the display starts from 3, a value that is not the default.
        engine.values[static_cast<size_t>(list)] = 3;
        const float rect[4] = {10, 10, 64, 20};
        bound(rect);
        display->setColourSlot(paper, AM_View_Display::COLOUR_BACKGROUND);
        display->setColourSlot(edge, AM_View_Display::COLOUR_BORDER);
        display->setColourSlot(ink, AM_View_Display::COLOUR_TEXT);
        display->setColourSlot(red, AM_View_Display::COLOUR_TEXT_INACTIVE);
        display->setFontSize(14);
        display->setFontVOffset(0);
    }

    void draw()
    {
        // Repaints the whole surface in light grey first. Without this, a part that the display
        // leaves out would still show the pixels of the previous draw.
        surface.context.setColourRGBA32(0xF0F0F0FF);
        surface.context.fillRect(Rect{0, 0, 100, 40});
        display->draw(surface.context);
    }

    Rgba at(int x, int y) { return pixelOf(surface.context, x, y); }

    /// Pixels inside the display's inner area that are far from the paper:
    /// dark (the ink) and red (the inactive text).
    std::pair<int, int> textPixels()
    {
        int dark = 0;
        int reddish = 0;
        // Leaves out a rim of two pixels on each side, so the border is not scanned. The area is
        // 60 x 16, or 960 pixels.
        for (int y = 12; y < 28; ++y) {
            for (int x = 12; x < 72; ++x) {
                const Rgba p = at(x, y);
                // The paper has green 0xF4 and so counts as neither. Ink is 0 in all three
                // channels and counts as dark; the inactive red counts as reddish. Blended pixels
                // at glyph edges may fall into neither group.
                dark += p.red < 110 && p.green < 110 && p.blue < 110;
                reddish += p.red > 200 && p.green < 120 && p.blue < 120;
            }
        }
        return {dark, reddish};
    }
};

// Compares red, green and blue each within the tolerance and ignores alpha. The packed colour has
// red in its top byte: 0x2040A0FF splits into 32, 64 and 160.
bool near(const Rgba& p, uint32_t rgba, int tolerance = 8)
{
    const int r = static_cast<int>(rgba >> 24);
    const int g = static_cast<int>((rgba >> 16) & 0xFF);
    const int b = static_cast<int>((rgba >> 8) & 0xFF);
    return std::abs(p.red - r) <= tolerance && std::abs(p.green - g) <= tolerance && std::abs(p.blue - b) <= tolerance;
}

TEST(DisplayDraw, BackgroundBorderAndTextInTheirColours)
{
    DrawRig rig;
    rig.draw();
    EXPECT_TRUE(near(rig.at(5, 5), 0xF0F0F0FF)) << "outside the display";
    EXPECT_TRUE(near(rig.at(10, 20), 0x2040A0FF)) << "the border on the left edge";
    // The last column of the display: 10 + 64 - 1 = 73.
    EXPECT_TRUE(near(rig.at(73, 20), 0x2040A0FF)) << "the border on the right edge";
    EXPECT_TRUE(near(rig.at(12, 12), 0xFFF4D8FF)) << "the background inside";
    const auto [dark, reddish] = rig.textPixels();
    // A low bound instead of an exact count, since the number of covered pixels depends on the
    // font and its smoothing.
    EXPECT_GT(dark, 15) << "\"V3\" in the ink";
    EXPECT_EQ(reddish, 0);

    // Equal to the value shown, so the next draw must change the text's colour.
    rig.display->inactiveValue = 3;
    rig.draw();
    EXPECT_GT(rig.textPixels().second, 15) << "at the inactive value the text takes TextInactive";
}

TEST(DisplayDraw, InvisibleDefaultAndOnOffFeedbackLeaveOutTheirParts)
{
    DrawRig rig;
    rig.display->invisibleDefault = true;
    rig.draw();
    EXPECT_TRUE(near(rig.at(12, 12), 0xFFF4D8FF)) << "3 is not the default (1): drawn";
    // setPortValue takes a pointer, so the number needs a variable. 1 is the list's default.
    const float one = 1;
    rig.display->setPortValue(0, &one);
    rig.draw();
    EXPECT_TRUE(near(rig.at(12, 12), 0xF0F0F0FF)) << "nothing at the default";
    EXPECT_TRUE(near(rig.at(10, 20), 0xF0F0F0FF));

    // The value is still the default, so the option has to go off again or nothing would be drawn
    // and the next checks would fail.
    rig.display->invisibleDefault = false;
    rig.display->onOffFeedback = true;
    rig.draw();
    EXPECT_TRUE(near(rig.at(12, 12), 0xFFF4D8FF));
    EXPECT_TRUE(near(rig.at(10, 20), 0x2040A0FF));
    EXPECT_EQ(rig.textPixels().first, 0) << "only background and border";
}

// The test shape records each draw with its value, so the frame choice is read from that record
// and not from pixels. No border or text position matters here except that the inner area holds no
// ink.
TEST(DisplayDraw, ValueFrameFollowsValueOnOffAndMeterWithoutText)
{
    DrawRig rig;
    auto* frames = new AM_TestShape(&rig.viewMan, 0, "frames");
    rig.viewMan.addGraphic(frames);
    rig.display->setGraphicSlot(frames, AM_View_Display::GRAPHIC_VALUE);
    rig.draw();
    // Stops the test here, because back() on an empty list is undefined.
    ASSERT_FALSE(frames->draws.empty());
    EXPECT_FLOAT_EQ(frames->draws.back().value, 0.6f) << "3 of 0..5";
    EXPECT_EQ(rig.textPixels().first, 0) << "no text over the value graphic";

    rig.display->onOffFeedback = true;
    rig.draw();
    // With on-off feedback the frame no longer follows the range: 3 differs from the default 1 and
    // gives 1.0 instead of 0.6, while 1 itself gives 0.0 instead of 0.2.
    EXPECT_FLOAT_EQ(frames->draws.back().value, 1.0f) << "away from the default";
    const float one = 1;
    rig.display->setPortValue(0, &one);
    rig.draw();
    EXPECT_FLOAT_EQ(frames->draws.back().value, 0.0f) << "at the default";
}

// Counts the view manager's invalidations around timer ticks. The first tick finds the meter at
// 2.5 and must raise the count; three more ticks with the same value must leave it where it is.
TEST(DisplayDraw, MeterIsPolledAndRedrawnOnlyOnChange)
{
    AM_DisplayRig rig;
    rig.addList(0, 0);
    // Added before bound(), which makes the connection on its first call.
    const int32_t meter = rig.engine.addParameter("Seq", "Lvl", "Level", AM_ParamTypeMeter, 0, 10, 0);
    auto* display = rig.bound();
    display->connectParameter(AM_View_Display::PORT_METER, rig.bridge.getParameterRecord(meter, false));
    EXPECT_TRUE(display->needsTimer());
    auto* frames = new AM_TestShape(&rig.viewMan, 0, "frames");
    rig.viewMan.addGraphic(frames);
    display->setGraphicSlot(frames, AM_View_Display::GRAPHIC_VALUE);
    rig.engine.values[static_cast<size_t>(meter)] = 2.5f;
    const int32_t before = rig.viewMan.invalidations;
    AM_ControlRig::tick(display);
    const int32_t afterChange = rig.viewMan.invalidations;
    AM_ControlRig::tick(display, 3);
    EXPECT_GT(afterChange, before);
    EXPECT_EQ(rig.viewMan.invalidations, afterChange) << "an unchanged meter is not redrawn";
    AM_OffscreenSurface surface(80, 20);
    display->draw(surface.context);
    ASSERT_FALSE(frames->draws.empty());
    // The meter drives the frame: 2.5 of 0..10 is 0.25. The list's own value is 0 and would not
    // give this.
    EXPECT_FLOAT_EQ(frames->draws.back().value, 0.25f);
}

} // namespace
