// The value display: its number formats, the value graphic that replaces
// the number, the polling that redraws only on a change, and its script keys.

#include "AM_View/Controls/Text/AM_View_ValueDisplay.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_ControlScript.h"
#include "AM_View/support/AM_FakeGraphics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One call of formatValue with the text it has to return; the tests need no control for it.
struct FormatCase {
    float value;
    int32_t places;
    int32_t format;
    const char* expected;
};

TEST(ValueDisplay, NumbersSecondsAndMilliseconds)
{
    using D = AM_View_ValueDisplay;
    // In the seconds format a value below 1 is multiplied by 1000, so 0.25 becomes "250ms", while
    // exactly 1 still counts as seconds. The places apply after that choice: 1.5 with two gives
    // "1.50s". Digits are rounded, not cut, as 3.14159 shows with "3.142".
    const FormatCase cases[] = {
        {0.25f, 0, D::FORMAT_SECONDS, "250ms"},
        {2.0f, 0, D::FORMAT_SECONDS, "2s"},
        {1.5f, 2, D::FORMAT_SECONDS, "1.50s"},
        {-0.5f, 0, D::FORMAT_SECONDS, "-500ms"}, // negatives are below 1: milliseconds
        {1.0f, 1, D::FORMAT_SECONDS, "1.0s"},
        {3.14159f, 3, D::FORMAT_NONE, "3.142"},
        {7.0f, 0, D::FORMAT_NONE, "7"},
        {1.0f, 99, D::FORMAT_NONE, "1.0000000000"}, // places are held to 0..10
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(D::formatValue(c.value, c.places, c.format), c.expected);
    }
}

// A display with three parameters to bind it to. They go in before connect(), and the display is
// made last; a test picks its parameter by binding port 0.
struct DisplayRig : AM_ControlRig {
    int32_t time = -1;
    int32_t meter = -1;
    float meterStorage = 0.0f;
    AM_View_ValueDisplay* display = nullptr;

    DisplayRig()
    {
        time = engine.addParameter("Env", "Time", "Env Time", AM_ParamTypeReal, 0, 4, 0.25f);
        meter = engine.addParameter("Env", "Level", "Env Level", AM_ParamTypeMeter, 0, 1, 0);
        // Lowest and highest value are equal, for the case where the range is zero.
        engine.addParameter("Env", "Flat", "Env Flat", AM_ParamTypeReal, 2, 2, 2);
        // The display polls the meter through this pointer. Writing meterStorage therefore acts
        // like an engine that moves its meter without sending a message.
        bridge.valuePointers[meter] = &meterStorage;
        connect();
        const float rect[4] = {0, 0, 64, 12};
        display = make<AM_View_ValueDisplay>("ValueDisplay", rect);
    }
};

TEST(ValueDisplay, DrawsTheEngineValueInItsFormat)
{
    DisplayRig rig;
    rig.display->connectParameter(0, rig.find("Env", "Time"));
    rig.display->textFormat = AM_View_ValueDisplay::FORMAT_SECONDS;
    rig.display->draw(rig.fixed);
    ASSERT_EQ(rig.fixed.drawnTexts(), (std::vector<std::string>{"250ms"}));
    EXPECT_EQ(rig.fixed.current, 0x000000FFu) << "without a Text colour the text is opaque black";

    AM_View_ValueDisplay* unbound = rig.make<AM_View_ValueDisplay>("ValueDisplay");
    // The texts of the first display are still in the list and would hide whether the unbound one
    // draws any.
    rig.fixed.texts.clear();
    unbound->draw(rig.fixed);
    EXPECT_TRUE(rig.fixed.texts.empty());
}

TEST(ValueDisplay, AValueGraphicReplacesTheNumberAndAnEmptyRangeDividesByOne)
{
    DisplayRig rig;
    auto* frames = new AM_TestShape(&rig.viewMan, 0, "Frames");
    rig.viewMan.addGraphic(frames);
    rig.display->setGraphicSlot(frames, AM_View_ValueDisplay::GRAPHIC_VALUE);
    rig.display->connectParameter(0, rig.find("Env", "Time"));
    rig.display->draw(rig.fixed);
    EXPECT_TRUE(rig.fixed.texts.empty());
    ASSERT_EQ(frames->draws.size(), 1u);
    // The graphic gets the position within the range, not the value itself: (0.25 - 0) / (4 - 0) =
    // 0.0625.
    EXPECT_FLOAT_EQ(frames->draws[0].value, 0.0625f) << "0.25 of 0..4";

    rig.display->connectParameter(0, rig.find("Env", "Flat"));
    rig.display->draw(rig.fixed);
    ASSERT_EQ(frames->draws.size(), 2u);
    // With the range 2..2 the division would be 0 / 0. Dividing by 1 instead gives (2 - 2) / 1 =
    // 0, a value the graphic can draw.
    EXPECT_FLOAT_EQ(frames->draws[1].value, 0.0f);
}

// The display compares what it polls with the value it last took over and asks for a redraw only
// when they differ.
TEST(ValueDisplay, PollingRedrawsOnlyWhenTheValueChanges)
{
    DisplayRig rig;
    rig.display->connectParameter(0, rig.find("Env", "Level"));
    EXPECT_TRUE(rig.display->needsTimer());
    // Binding and creating have already caused redraws, so the test counts from here.
    const int32_t before = rig.viewMan.invalidations;
    AM_ControlRig::tick(rig.display, 5);
    EXPECT_EQ(rig.viewMan.invalidations, before) << "an idle editor redraws nothing";
    rig.meterStorage = 0.5f;
    // The first of the three ticks sees 0 turn into 0.5 and redraws. The other two read 0.5 again
    // and must stay quiet.
    AM_ControlRig::tick(rig.display, 3);
    EXPECT_EQ(rig.viewMan.invalidations, before + 1);
    EXPECT_EQ(rig.display->getValue(), 0.5f);
}

TEST(ValueDisplay, ScriptKeysAndTheirRoundTrip)
{
    DisplayRig rig;
    // The script lines find the display by this name.
    rig.display->setName("Readout");
    AM_applyControlScript(rig.viewMan,
                          "PROPERTY control='Readout' name='Text Format' id='0' value='Seconds'\n"
                          "PROPERTY control='Readout' name='Decimal Places' id='0' value='2'\n"
                          "PROPERTY control='Readout' name='displayTextSize' id='0' value='12'\n"
                          "PROPERTY control='Readout' name='displayTextAlignment' id='0' value='2'\n");
    EXPECT_EQ(rig.display->textFormat, AM_View_ValueDisplay::FORMAT_SECONDS);
    EXPECT_EQ(rig.display->decimalPlaces, 2);
    EXPECT_EQ(rig.display->getFontSize(), 12.0f);
    EXPECT_EQ(rig.display->getFontAlignment(), 2);
    // Applied after "Seconds", so the test shows that an unknown word resets the format and does
    // not keep the previous one.
    AM_applyControlScript(rig.viewMan, "PROPERTY control='Readout' name='Text Format' id='0' value='Minutes'");
    EXPECT_EQ(rig.display->textFormat, AM_View_ValueDisplay::FORMAT_NONE) << "anything but Seconds is None";
}

} // namespace
