// The MIDI-learn overlay inside the view manager: shown over a skin's knobs,
// it survives a skin switch at the next idle (the old tree goes while it is
// shown, the new skin brings its own pane) and, in a rack rebuild, the loss
// of the controls it covers, without touching a control that is gone (the
// sanitizer build checks the uses).
#include "AM_View/Controls/Midi/AM_View_MidiLearnPane.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <string>

namespace {

std::string skin(const char* pane)
{
    return std::string("COLOUR name='veil' rgba='101820d0'\n") + "CONTROL type='Pane' name='" + pane +
           "' bounds='0 0 400 300'\n"
           "CONTROL type='Knob' name='K1' bounds='10 10 40 40' parent='" +
           pane +
           "'\n"
           "CONTROL type='Knob' name='K2' bounds='60 10 40 40' parent='" +
           pane +
           "'\n"
           "PARAMETER control='K1' port='Knob Value' module='Osc' parameter='Lvl'\n"
           "PARAMETER control='K2' port='Knob Value' module='Osc' parameter='Pan'\n"
           "CONTROL type='MidiLearnPane' name='Learn' bounds='0 0 400 300' parent='" +
           pane + "'\n";
}

AM_View_MidiLearnPane* learnPane(AM_HeadlessViewMan& viewMan)
{
    return dynamic_cast<AM_View_MidiLearnPane*>(AM_GuiObject::findChildByName(viewMan.getFirstTopControl(), "Learn"));
}

void idle(AM_HeadlessViewMan& viewMan)
{
    testing::internal::CaptureStdout();
    viewMan.idle();
    testing::internal::GetCapturedStdout();
}

} // namespace

TEST(ViewManMidiLearnPane, SkinSwitchAndLostControlsWhileShown)
{
    AM_HeadlessEditor editor;
    editor.engine.addParameter("Osc", "Lvl", "Level", AM_ParamTypeReal, 0, 100, 50);
    editor.engine.addParameter("Osc", "Pan", "Pan", AM_ParamTypeReal, -50, 50, 0);
    editor.writeScript("ALTERNATIVE filename='Skins/Dark.txt' name='Dark'\n" + skin("Main"));
    boost::filesystem::create_directories(editor.resourceFolder + "/Skins");
    editor.writeFile("Skins/Dark.txt", skin("DarkMain"));
    AM_HeadlessViewMan& viewMan = editor.open(400.0f, 300.0f);

    AM_View_MidiLearnPane* pane = learnPane(viewMan);
    ASSERT_NE(pane, nullptr);
    pane->setColourSlot(viewMan.findColour("veil"), 0);
    pane->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    ASSERT_GE(pane->getCoveredControls().size(), 2u);
    idle(viewMan);

    // A covered knob goes (a rack rebuild): the pane lets go of its list and
    // collects again at the next tick.
    auto* k1 = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(viewMan.getFirstTopControl(), "K1"));
    ASSERT_NE(k1, nullptr);
    delete k1;
    EXPECT_TRUE(pane->getCoveredControls().empty());
    pane->onTimer();
    EXPECT_FALSE(pane->getCoveredControls().empty());
    viewMan.invalidateRect(nullptr);
    idle(viewMan);

    int32_t dark = -1;
    for (int32_t i = 0; i < viewMan.getThemeCount(); ++i) {
        if (viewMan.getTheme(i)->name == "Dark") {
            dark = i;
        }
    }
    ASSERT_GE(dark, 0);
    viewMan.requestTheme(dark);
    idle(viewMan);
    idle(viewMan);
    AM_View_MidiLearnPane* next = learnPane(viewMan);
    ASSERT_NE(next, nullptr);
    next->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    EXPECT_GE(next->getCoveredControls().size(), 2u);
    for (int i = 0; i < 30; ++i) {
        next->onTimer();
    }
    viewMan.invalidateRect(nullptr);
    idle(viewMan);
}

// The learn list the pane fills is the view manager's own: a click on a
// covered knob makes its parameter the one that waits, a click on empty
// space cancels, as the engine's "MidiC" command hears.
TEST(ViewManMidiLearnPane, AClickLearnsIntoTheViewManagersListAndEmptySpaceCancels)
{
    AM_HeadlessEditor editor;
    editor.engine.addParameter("PCore", "MidiC", "MIDI Learn Cmd", AM_ParamTypeData, 0, 8, 0);
    const int32_t level = editor.engine.addParameter("Osc", "Lvl", "Level", AM_ParamTypeReal, 0, 100, 50);
    editor.engine.addParameter("Osc", "Pan", "Pan", AM_ParamTypeReal, -50, 50, 0);
    editor.writeScript(skin("Main"));
    AM_HeadlessViewMan& viewMan = editor.open(400.0f, 300.0f);

    AM_View_MidiLearnPane* pane = learnPane(viewMan);
    ASSERT_NE(pane, nullptr);
    pane->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    pane->onTimer();

    const float onK1[2] = {30, 30};
    pane->mouseDown(onK1, 0);
    ASSERT_EQ(viewMan.getMidiCaptureCount(), 1);
    EXPECT_EQ(viewMan.getMidiCaptureValues()[0], level);
    EXPECT_TRUE(viewMan.isWaitingForMidiLearn(level));

    const float empty[2] = {300, 250};
    pane->mouseDown(empty, 0);
    EXPECT_EQ(viewMan.getMidiCaptureCount(), 0);
    EXPECT_FALSE(viewMan.isWaitingForMidiLearn(level));
}
