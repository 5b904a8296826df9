// The GUI-script lines of the label, value display, text input, header and
// state button: each written off its defaults, read back into a fresh
// editor and written again byte for byte, and the malformed values of their
// own keys logged with file and line and replaced by the defaults.

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_ControlScript.h"
#include "AM_View/support/AM_LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Makes the five controls in a rig of its own and returns only their script text, so nothing of
// this editor survives into the one that reads the text back. Each control gets a name because the
// script's lines address controls by name, as in control='Section'.
std::string writeFiveControls()
{
    AM_ControlRig rig;
    // The reading test has to add this same parameter and the colour "ink" to its own rig, because
    // the script can only refer to them and does not create them.
    rig.engine.addParameter("Env", "Time", "Env Time", AM_ParamTypeReal, 0, 4, 0.25f);
    rig.connect();
    rig.viewMan.addColour(new AM_Colour(&rig.viewMan, "ink", 0x102030FF));

    const float labelRect[4] = {10, 10, 80, 12};
    auto* label = rig.make<AM_View_Label>("Label", labelRect);
    label->setName("Title");
    label->setText("Drum bus");
    label->clickThrough = true;
    label->fitTextToRect = true;
    label->hasShadow = true;
    label->textTruncation = 1;
    label->userEdit = false;
    label->setFontSize(12);
    // The colour is looked up by name, so it must already have been added to the view manager
    // above.
    label->setColourSlot(rig.viewMan.findColour("ink"), AM_View_Label::COLOUR_TEXT);

    const float displayRect[4] = {10, 30, 64, 12};
    auto* display = rig.make<AM_View_ValueDisplay>("ValueDisplay", displayRect);
    display->setName("Readout");
    display->decimalPlaces = 2;
    display->textFormat = AM_View_ValueDisplay::FORMAT_SECONDS;
    display->connectParameter(0, rig.find("Env", "Time"));
    display->addCaptionLabel(AM_ControlRig::CAPTION_LEFT);

    const float inputRect[4] = {10, 70, 120, 14};
    auto* input = rig.make<AM_View_TextInput>("TextInput", inputRect);
    input->setName("Search");
    input->setPlaceholder("find presets");
    input->fitTextToRect = true;
    input->setFontAlignment(0);

    const float headerRect[4] = {150, 10, 100, 12};
    auto* header = rig.make<AM_View_Header>("Header", headerRect);
    header->setName("Section");
    // Written as a word and not as a number: the test looks for 'right' under 'triangle position'.
    header->trianglePosition = AM_View_Header::TRIANGLE_RIGHT;
    header->renderStyle = 1;

    const float buttonRect[4] = {150, 40, 26, 12};
    auto* button = rig.make<AM_StateButton::Control>("StateButton", buttonRect);
    button->setName("Update");
    button->setResizeTypeH(1);
    // Appears in the script with two decimals, as '250.00'.
    button->setWeightH(250);
    return rig.script();
}

// Writes the controls once, reads the text into an empty rig and writes again. A property that is
// written but not read back, or read to another value, makes the second text differ from the
// first.
TEST(TextControlsScript, AllFiveRoundTripByteForByte)
{
    const std::string first = writeFiveControls();
    AM_ControlRig again;
    // Parameter and colour match those of writeFiveControls in name, range and value, so the
    // display's binding and the label's text colour can be found again.
    again.engine.addParameter("Env", "Time", "Env Time", AM_ParamTypeReal, 0, 4, 0.25f);
    again.connect();
    again.viewMan.addColour(new AM_Colour(&again.viewMan, "ink", 0x102030FF));
    // Capturing starts after the setup, so the log holds what the reading itself reports.
    AM_LogCapture log;
    AM_applyControlScript(again.viewMan, first, "written.txt");
    // Taken before the second writing, so the check covers reading alone.
    EXPECT_EQ(log.take(), "") << "the written lines read back without complaint";
    const std::string second = again.script();
    EXPECT_EQ(second, first);
    // Equal texts do not show a property missing from both, so some lines are also looked for
    // literally. Searching the first text is enough, since the second was just compared with it.
    for (const char* expected : {
             "name='labeltext' id='0' value='Drum bus'",
             "name='clickThrough' id='0' value='yes'",
             "name='fitTextToRect' id='0' value='yes'",
             "name='hasShadow' id='0' value='yes'",
             "name='parentLabel' id='0' value='yes'",
             "name='Text Format' id='0' value='Seconds'",
             "name='empty string replace' id='0' value='find presets'",
             "name='triangle position' id='0' value='right'",
             "name='render style' id='0' value='undeline'",
             "control='Section' name='text truncation' id='0' value='left'",
             "name='Weight H' id='0' value='250.00'",
         }) {
        EXPECT_NE(first.find(expected), std::string::npos) << expected;
    }
    // The quote is left open on purpose: the search then also catches a generated name that merely
    // begins with Header, such as one with a number behind it.
    EXPECT_EQ(first.find("control='Header"), std::string::npos) << "controls keep their given names";
}

// Gives each of four controls values its keys cannot parse, then checks both the value in effect
// and the log. The label gets two bad lines, which shows that the first does not stop the reading
// of the second.
TEST(TextControlsScript, MalformedValuesAreLoggedWithTheirPlaceAndTakeTheDefaults)
{
    AM_ControlRig rig;
    auto* label = rig.make<AM_View_Label>("Label");
    label->setName("L");
    auto* header = rig.make<AM_View_Header>("Header");
    header->setName("H");
    auto* input = rig.make<AM_View_TextInput>("TextInput");
    input->setName("T");
    auto* display = rig.make<AM_View_ValueDisplay>("ValueDisplay");
    display->setName("V");
    AM_LogCapture log;
    // The text comes from memory; "skin.txt" is just the name the log messages carry. Line numbers
    // count from 1, so the label's two lines are 1 and 2 and the display's is 5. The word 'right'
    // fails here because this key takes a whole number, although "FontAlignment" accepts that
    // word.
    AM_applyControlScript(rig.viewMan,
                          "PROPERTY control='L' name='labelTextAlignment' id='0' value='right'\n"
                          "PROPERTY control='L' name='displayTextSize' id='0' value='big'\n"
                          "PROPERTY control='H' name='displayTextVOffset' id='0' value='x'\n"
                          "PROPERTY control='T' name='labelTextVAlignment' id='0' value=''\n"
                          "PROPERTY control='V' name='displayTextAlignment' id='0' value='wide'\n",
                          "skin.txt");
    EXPECT_EQ(label->getFontAlignment(), 1);
    EXPECT_EQ(label->getFontSize(), 9.0f);
    // The header's default offset is negative, and the message must name the same -2 that the
    // getter answers.
    EXPECT_EQ(header->getFontVOffset(), -2.0f);
    EXPECT_EQ(input->getFontVAlignment(), 1);
    EXPECT_EQ(display->getFontAlignment(), 1);
    const std::string logged = log.take();
    // Each piece is searched for on its own, so the order and any text between place and message
    // are left open.
    for (const char* line : {
             "skin.txt line 1",
             "label 'L': 'right' is no whole number for 'labelTextAlignment'; 1 is used",
             "skin.txt line 2",
             "label 'L': 'big' is no number for 'displayTextSize'; 9 is used",
             "skin.txt line 3",
             "header 'H': 'x' is no number for 'displayTextVOffset'; -2 is used",
             "skin.txt line 4",
             "text input 'T': '' is no whole number for 'labelTextVAlignment'; 1 is used",
             "skin.txt line 5",
             "value display 'V': 'wide' is no whole number for 'displayTextAlignment'; 1 is used",
         }) {
        EXPECT_NE(logged.find(line), std::string::npos) << line << " in " << logged;
    }
}

} // namespace
