// The layer selector on real panes: cells, clicks and the wheel in pane
// mode, the stored default view, value mode over an integer parameter, the
// eight pane slots and the "clientpane" lines, and the ranges and sizes
// that give no cells.

#include "AM_View/Controls/Patch/AM_View_LayerSelector.h"

#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_RecordingContext.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test builds its own rig, adds panes with pane() and sends presses with click(). The outcome
// is then read from the panes' current layer in pane mode, or from the calls recorded by the
// bridge in value mode.
struct SelectorRig : AM_ControlRig {
    AM_View_LayerSelector* selector = nullptr;
    int32_t view = -1;
    int32_t wide = -1;
    int32_t backwards = -1;

    SelectorRig()
    {
        addType("LayerSelector", &AM_View_LayerSelector::create, 200, 16);
        // The range starts at -1, one below the first real value, so it covers the none value and
        // leaves 0 to 7 for the cells.
        view = engine.addParameter("Mod", "View", "View", AM_ParamTypeInteger, -1, 7, -1);
        wide = engine.addParameter("Mod", "Wide", "Wide", AM_ParamTypeInteger, 0, 1e6f, 0);
        backwards = engine.addParameter("Mod", "Back", "Back", AM_ParamTypeInteger, 5, -5, 0);
        connect();
        // The strip is 202 wide because the cells lie inside a border of one pixel on each side.
        // That leaves 200, which divides evenly into 4 cells of 50, 5 of 40 or 8 of 25, and it is
        // why the clicks in the tests start from 1.
        const float rect[4] = {0, 0, 202, 16};
        selector = make<AM_View_LayerSelector>("LayerSelector", rect);
        selector->setName("Pages");
    }

    // The pane is hung under the top control and not under the selector. The tests connect the two
    // with attachPane(), by a "clientpane" line or through the edit menu.
    AM_View_Pane* pane(int32_t layers, const char* paneName)
    {
        const float rect[4] = {0, 40, 200, 100};
        auto* made = new AM_View_Pane(&viewMan, rect);
        top->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
        made->setName(paneName);
        // The count starts at 1 because a new pane already has its first layer: pane(5) calls
        // createLayer() four times, and pane(1) not at all.
        for (int32_t i = 1; i < layers; ++i) {
            made->createLayer();
        }
        return made;
    }

    // Only x varies. The y of 8 is the middle of the 16 pixel strip, and no release is sent, so a
    // press alone has to make the selection.
    void click(float x, int32_t modifiers = 0)
    {
        const float at[2] = {x, 8};
        selector->mouseDown(at, modifiers);
    }
};

} // namespace

TEST(LayerSelector, SkipSelectedLeavesTheCurrentLayerOutOfTheCells)
{
    SelectorRig rig;
    AM_View_Pane* pages = rig.pane(5, "Pages Pane");
    AM_View_Pane* follower = rig.pane(5, "Follower");
    pages->setCurrentLayer(2);
    rig.selector->attachPane(pages, -1);
    rig.selector->attachPane(follower, -1);
    rig.selector->skipSelected = true;
    EXPECT_EQ(rig.selector->cellCount(), 4);
    // Layer 2 is current and left out, so the four cells stand for layers 0, 1, 3 and 4, and the
    // third one selects layer 3.
    rig.click(1 + 2.5f * 50); // the third of four cells of 50
    EXPECT_EQ(pages->getCurrentLayer(), 3);
    EXPECT_EQ(follower->getCurrentLayer(), 3) << "every attached pane follows";
    // Layer 3 is now the one left out, so the cells have become 0, 1, 2 and 4.
    rig.click(1 + 0.5f * 50);
    EXPECT_EQ(pages->getCurrentLayer(), 0);

    rig.selector->skipSelected = false;
    EXPECT_EQ(rig.selector->cellCount(), 5);
    rig.click(1 + 4.5f * 40);
    EXPECT_EQ(pages->getCurrentLayer(), 4);
}

// Layer 4 is the last of five, so a step up goes to 0 and a step down from there back to 4. The
// last step, to 3, is a plain one without a wrap.
TEST(LayerSelector, TheWheelWrapsAroundTheLayers)
{
    SelectorRig rig;
    AM_View_Pane* pages = rig.pane(5, "Pages Pane");
    rig.selector->attachPane(pages, -1);
    pages->setCurrentLayer(4);
    rig.selector->mouseWheel(1, 0);
    EXPECT_EQ(pages->getCurrentLayer(), 4) << "only with scrolling";
    rig.selector->scrolling = true;
    rig.selector->mouseWheel(1, 0);
    EXPECT_EQ(pages->getCurrentLayer(), 0);
    rig.selector->mouseWheel(-1, 0);
    EXPECT_EQ(pages->getCurrentLayer(), 4);
    rig.selector->mouseWheel(-1, 0);
    EXPECT_EQ(pages->getCurrentLayer(), 3);
}

TEST(LayerSelector, ANoneValueRangeGivesEightCellsAndMinusOneRestoresTheDefaultView)
{
    SelectorRig rig;
    rig.selector->connectParameter(0, rig.find("Mod", "View"));
    EXPECT_TRUE(rig.selector->hasNoneValue);
    EXPECT_EQ(rig.selector->minValue, 0.0f);
    ASSERT_EQ(rig.selector->getValueNames().size(), 8u);
    EXPECT_STREQ(rig.selector->getValueNames()[7].data(), "7");
    // Calls made while the parameter was connected are dropped, so that the count below covers the
    // click alone.
    rig.bridge.calls.clear();
    // x is 138.5, and (138.5 - 1) / 25 = 5.5 falls into cell 5. With the minimum raised from -1 to
    // 0, the cell's index is also the value sent.
    rig.click(1 + 5.5f * 25); // value mode: cells of 200 / 8
    ASSERT_EQ(rig.bridge.callsOf("update").size(), 1u);
    EXPECT_EQ(rig.bridge.callsOf("update")[0].value, 5.0f);

    // Pane mode: "Set as Default View" stores the current layer's name.
    AM_View_Pane* pages = rig.pane(4, "Pages Pane");
    rig.selector->attachPane(pages, -1);
    pages->setCurrentLayer(2);
    // The layer is named before the menu is used, because the name and not the index goes into the
    // preference.
    pages->setLayerName(2, "Mixer");
    rig.click(50, AM_InputModifier::CONTEXT);
    const int32_t entry = rig.viewMan.findMenuEntry("Set as Default View");
    ASSERT_GT(entry, 0);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(entry));
    // The preference is filed under the selector's own name, "Pages", which the rig sets.
    ASSERT_NE(rig.viewMan.findPreference("Pages", "default", 0), nullptr);
    EXPECT_STREQ(rig.viewMan.findPreference("Pages", "default", 0), "Mixer");

    // The pane is moved off layer 2 first, so that a return to it can only come from looking up
    // the stored name "Mixer".
    pages->setCurrentLayer(0);
    const float none = -1.0f;
    rig.selector->parameterValueChanged(0, &none);
    EXPECT_EQ(pages->getCurrentLayer(), 2) << "-1 stands for the stored default view";

    // The editor's first opening restores it too; later ones only with alwaysSyncToPrefs.
    pages->setCurrentLayer(1);
    rig.selector->handleMessage(nullptr, AM_ControlMessage::PREFERENCES, 1, nullptr);
    EXPECT_EQ(pages->getCurrentLayer(), 1);
    rig.selector->handleMessage(nullptr, AM_ControlMessage::PREFERENCES, 0, nullptr);
    EXPECT_EQ(pages->getCurrentLayer(), 2);
}

TEST(LayerSelector, RangesOfNoOrTooManyValuesGiveNoCellsAndOneLine)
{
    // "Wide" spans 0 to 1000000, far too many cells for a strip, and "Back" has a minimum above
    // its maximum. A new rig for each keeps the first parameter's state out of the second round.
    for (const char* parameter : {"Wide", "Back"}) {
        SCOPED_TRACE(parameter);
        SelectorRig rig;
        AM_LogCapture log;
        rig.selector->connectParameter(0, rig.find("Mod", parameter));
        EXPECT_TRUE(rig.selector->getValueNames().empty());
        EXPECT_EQ(rig.selector->cellCount(), 0);
        EXPECT_NE(log.take().find("gives no cells"), std::string::npos);
        rig.bridge.calls.clear();
        rig.click(100);
        EXPECT_TRUE(rig.bridge.callsOf("update").empty());
        AM_RecordingContext context;
        // Nothing is checked after this call: the test passes here if drawing with zero cells
        // simply returns.
        rig.selector->draw(context);
    }
}

TEST(LayerSelector, EightSlotsANinthPaneAndASecondAttachDetaches)
{
    SelectorRig rig;
    std::vector<AM_View_Pane*> panes;
    for (int32_t i = 0; i < 9; ++i) {
        panes.push_back(rig.pane(2, ("P" + std::to_string(i)).c_str()));
    }
    for (int32_t i = 0; i < 8; ++i) {
        // The slot number -1 lets the selector choose, and it fills the slots in order from 0.
        rig.selector->attachPane(panes[static_cast<size_t>(i)], -1);
    }
    // With all eight slots taken the ninth pane is turned away, and no earlier pane is pushed out
    // for it.
    rig.selector->attachPane(panes[8], -1);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(rig.selector->getPane(i), panes[static_cast<size_t>(i)]);
    }
    // Attaching a pane that is already held works as a toggle and empties its slot.
    rig.selector->attachPane(panes[3], -1);
    EXPECT_EQ(rig.selector->getPane(3), nullptr);
    // A null pane clears all the slots at once.
    rig.selector->attachPane(nullptr, -1);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(rig.selector->getPane(i), nullptr);
    }
}

TEST(LayerSelector, ClientPaneLinesNeedSlotZeroFirstAndWriteBack)
{
    SelectorRig rig;
    AM_View_Pane* first = rig.pane(3, "First");
    AM_View_Pane* third = rig.pane(3, "Third");
    AM_LogCapture log;
    // The id of a "clientpane" line is the slot number. Slot 3 is refused while slot 0 is empty,
    // so a script has to name slot 0 first; the same line is accepted further down.
    rig.selector->readLayoutProperty("clientpane", 3, "Third");
    EXPECT_EQ(rig.selector->getPane(3), nullptr);
    EXPECT_NE(log.take().find("ignored"), std::string::npos);
    rig.selector->readLayoutProperty("clientpane", 0, "First");
    rig.selector->readLayoutProperty("clientpane", 3, "Third");
    EXPECT_EQ(rig.selector->getPane(0), first);
    EXPECT_EQ(rig.selector->getPane(3), third);
    rig.selector->readLayoutProperty("skipselected", 1, "yes");
    rig.selector->readLayoutProperty("vertical", 1, "no");
    rig.selector->readLayoutProperty("throughMidiLearn", 0, "yes");
    EXPECT_TRUE(rig.selector->skipSelected);
    EXPECT_FALSE(rig.selector->vertical);
    EXPECT_TRUE(rig.selector->isThroughMidiLearn());
    rig.selector->alwaysSyncToPrefs = true; // an inspector setting only
    const std::string written = AM_captureScript([&](std::FILE* f) { rig.selector->writeLayoutProperties(f); });
    EXPECT_NE(written.find("name='clientpane' id='0' value='First'"), std::string::npos);
    EXPECT_NE(written.find("name='clientpane' id='3' value='Third'"), std::string::npos);
    EXPECT_NE(written.find("name='skipselected' id='1' value='yes'"), std::string::npos);
    EXPECT_NE(written.find("name='throughMidiLearn' id='0' value='yes'"), std::string::npos);
    // The first and the last occurrence are at the same position, so there is exactly one.
    EXPECT_EQ(written.find("throughMidiLearn"), written.rfind("throughMidiLearn")) << "written once";
    EXPECT_EQ(written.find("vertical"), std::string::npos);
    EXPECT_EQ(written.find("alwaysSyncToPrefs"), std::string::npos);
    rig.selector->readLayoutProperty("alwaysSyncToPrefs", 0, "0");
    EXPECT_TRUE(rig.selector->alwaysSyncToPrefs) << "nor read";
}

TEST(LayerSelector, AStripOfTwoPixelsOrLessTakesNoClicks)
{
    SelectorRig rig;
    AM_View_Pane* pages = rig.pane(3, "Pages Pane");
    rig.selector->attachPane(pages, -1);
    pages->setCurrentLayer(1);
    // The border takes two pixels, so these widths leave an inner size of 0, -1 and -2, from which
    // no cell size can be worked out. Layer 1 is current so that a wrong jump to the first layer
    // would show.
    for (float width : {2.0f, 1.0f, 0.0f}) {
        rig.selector->getBounds()[2] = width;
        rig.click(0.5f);
        EXPECT_EQ(pages->getCurrentLayer(), 1);
    }
    rig.selector->vertical = true;
    // The width is made usable again, so in the vertical strip only the height of 2 can be what
    // stops the click.
    rig.selector->getBounds()[2] = 200;
    rig.selector->getBounds()[3] = 2;
    rig.click(100);
    EXPECT_EQ(pages->getCurrentLayer(), 1);
}

TEST(LayerSelector, TheEditMenuOffersPanesOfTwoLayersAndAttachesTheChosenOne)
{
    SelectorRig rig;
    rig.pane(1, "Single");
    AM_View_Pane* pages = rig.pane(3, "Pages Pane");
    const float at[2] = {10, 8};
    rig.selector->buildEditMenu(at, true);
    EXPECT_EQ(rig.viewMan.findMenuEntry("Single"), -1) << "one layer: nothing to select";
    const int32_t entry = rig.viewMan.findMenuEntry("Pages Pane");
    ASSERT_GT(entry, 0);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(entry));
    EXPECT_EQ(rig.selector->getPane(0), pages);
    // The menu is built anew for every choice, and the entry's position is looked up after the
    // build, never carried over from an earlier one.
    rig.selector->buildEditMenu(at, true);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("skip selected")));
    EXPECT_TRUE(rig.selector->skipSelected);
    rig.selector->buildEditMenu(at, true);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Pages Pane")));
    EXPECT_EQ(rig.selector->getPane(0), nullptr) << "a second attach detaches";

    // A pane deleted in the skin editor leaves its slot.
    rig.selector->attachPane(pages, -1);
    // The pane to forget is passed as the sender, and the selector has to drop its pointer on this
    // message.
    rig.selector->handleMessage(pages, AM_ControlMessage::FORGET_CONTROL, 0, nullptr);
    EXPECT_EQ(rig.selector->getPane(0), nullptr);
}
