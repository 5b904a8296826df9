// The sixteen-fader box: its cell geometry and gaps, painting with the
// mouse (one fader per step, clamped above and below), the highlighted step
// from port 0, the value query per port, its drawing (exact pixels and
// goldens under tests/data/controls/c4; AM_UPDATE_GOLDEN=1 rewrites them for
// review), its script line and menu, and the real sequencer's step values
// painted through the bridge.

#include "AM_View/Controls/Editors/AM_View_FaderBox16.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_EngineBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"

#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "product/Drumkrake_AudioMan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int32_t kFaders = AM_View_FaderBox::FADER_COUNT;

// Faders are counted in two ways: ports run from 1 to 16 because port 0 is the highlight, while
// cellOf(), getFaderValue() and engineValue() count from 0.
struct BoxRig : AM_ControlRig {
    AM_View_FaderBox* box = nullptr;
    int32_t step = -1;

    /// A box at (0, 0, 161, 103); faders 1..16 on "Seq V<n>" of lo..hi
    /// (fader 2 on 0..1), port 0 on the meter "Seq Step".
    explicit BoxRig(float lo = -1, float hi = 1)
    {
        addType("FaderBox16", &AM_View_FaderBox::create, 161, 103);
        for (int32_t i = 1; i <= kFaders; ++i) {
            const std::string shortName = "V" + std::to_string(i);
            // Fader 2 gets the range 0 to 1 whatever lo and hi are, so a clamp that used a
            // neighbour's range would show.
            engine.addParameter("Seq", shortName.c_str(), ("Seq " + shortName).c_str(), AM_ParamTypeReal,
                                i == 2 ? 0.0f : lo, i == 2 ? 1.0f : hi, 0);
        }
        // Added after the faders, so that their values keep places 0 to 15 in the engine. The
        // range up to 32 leaves room for steps that have to wrap at 16.
        step = engine.addParameter("Seq", "Step", "Seq Step", AM_ParamTypeMeter, 0, 32, 0);
        connect();
        box = make<AM_View_FaderBox>("FaderBox16");
        for (int32_t i = 1; i <= kFaders; ++i) {
            box->connectParameter(i, find("Seq", ("V" + std::to_string(i)).c_str()));
        }
        box->connectParameter(AM_View_FaderBox::PORT_HILITE, find("Seq", "Step"));
    }

    // Reads what the engine holds and not the box's copy, so a value that was only drawn and not
    // sent does not pass.
    float engineValue(int32_t fader) const
    {
        return engine.values[static_cast<size_t>(fader)]; // faders were added first
    }

    // The one name serves as the colour's name and as the slot it goes into.
    void colour(const char* slotName, uint32_t rgba)
    {
        auto* made = new AM_Colour(&viewMan, slotName, rgba);
        viewMan.addColour(made);
        box->setColourSlotByName(made, slotName);
    }
};

TEST(FaderBox, CellsGapsAndPaintedFadersClampedPerFader)
{
    BoxRig rig;
    // The 161 units less one at each side leave 159, so a cell's step is 9.9375. Fader 15 starts
    // at 1.5 + 149.0625 = 150.5625 and ends at 159.5.
    const float cw = 159.0f / 16;
    for (int32_t i : {0, 7, 15}) {
        SCOPED_TRACE(i);
        const Rect c = rig.box->cellOf(i);
        EXPECT_FLOAT_EQ(c.x, 1.5f + static_cast<float>(i) * cw);
        EXPECT_FLOAT_EQ(c.width, cw - 1);
        EXPECT_FLOAT_EQ(c.y, 1.0f);
        EXPECT_FLOAT_EQ(c.height, 101.0f);
    }
    // x is 10.9375, between the end of the first cell at 10.4375 and the start of the second at
    // 11.4375.
    const float gap[2] = {1.5f + cw - 0.5f, 50};
    EXPECT_EQ(rig.box->faderAt(gap), -1);
    const size_t writes = rig.bridge.callsOf("update").size();
    // The press is still taken, so a sweep may begin on a gap; only the number of updates has to
    // stay as it was.
    EXPECT_TRUE(rig.box->handlePress(gap, 0));
    rig.box->handleRelease(gap);
    EXPECT_EQ(rig.bridge.callsOf("update").size(), writes) << "a press on the gap changes nothing";

    // A sweep from above fader 1 to below fader 3: each step sets the fader under the pointer.
    const float above[2] = {5, -40};
    rig.box->handlePress(above, 0);
    const float second[2] = {5 + cw, 200};
    rig.box->handleDrag(second);
    // x 24.875 lies in the third cell. A quarter of the 101 units down takes a quarter off the
    // range of 2: 1 - 0.5 = 0.5.
    const float third[2] = {5 + 2 * cw, 1 + 101 * 0.25f};
    rig.box->handleDrag(third);
    rig.box->handleRelease(third);
    EXPECT_FLOAT_EQ(rig.engineValue(0), 1.0f) << "above the box: the maximum";
    EXPECT_FLOAT_EQ(rig.engineValue(1), 0.0f) << "below: fader 2's own minimum";
    EXPECT_FLOAT_EQ(rig.engineValue(2), 0.5f) << "a quarter down on -1..1";
    // The pending value is that of the fader painted last.
    EXPECT_FLOAT_EQ(rig.box->getPendingValue(), 0.5f);
    EXPECT_FLOAT_EQ(rig.engineValue(3), 0.0f) << "skipped faders keep their values";

    const float context[2] = {5, 50};
    EXPECT_FALSE(rig.box->handlePress(context, 2)) << "a context click is not taken";
    rig.box->handleRelease(context);
}

TEST(FaderBox, HiliteStepAndTheValueQueryPerPort)
{
    BoxRig rig;
    rig.engine.values[static_cast<size_t>(rig.step)] = 17;
    AM_ControlRig::tick(rig.box);
    EXPECT_EQ(rig.box->getHighlightedStep(), 1) << "17 mod 16";
    // Counted after the tick that moved the highlight, so the three ticks that follow with the
    // same 17 must add nothing.
    const int32_t redraws = rig.viewMan.invalidations;
    AM_ControlRig::tick(rig.box, 3);
    EXPECT_EQ(rig.viewMan.invalidations, redraws) << "redrawn only on a change";

    const float five = 0.25f;
    rig.box->setPortValue(5, &five);
    const void* answer = rig.box->getPortValuePointer(5);
    ASSERT_NE(answer, nullptr);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(answer), 0.25f) << "port 5 answers fader 5";
    EXPECT_FLOAT_EQ(*static_cast<const float*>(rig.box->getPortValuePointer(1)), 0.0f);
    // The port answers with the value as it came in, 17, while the highlighted step is the wrapped
    // 1.
    EXPECT_FLOAT_EQ(*static_cast<const float*>(rig.box->getPortValuePointer(0)), 17.0f) << "port 0: the highlight";
    const float bad = NAN;
    rig.box->setPortValue(3, &bad);
    // Port 3 is fader index 2. The value stays at the 0 it started with.
    EXPECT_FLOAT_EQ(rig.box->getFaderValue(2), 0.0f) << "no NaN is written";
}

TEST(FaderBox, BarsHangFromTheMiddleAndAZeroHighlightShowsOnePixel)
{
    BoxRig rig;
    rig.colour("Background", 0x101010FF);
    rig.colour("Border", 0x808080FF);
    rig.colour("Value", 0x20C040FF);
    rig.colour("Hilite", 0xF0A020FF);
    for (int32_t i = 1; i <= kFaders; ++i) {
        // A ramp from (1 - 8.5) / 7.5 = -1 at fader 1 to 1 at fader 16. Fader 2 gets a value
        // inside its own 0 to 1, and fader 5 gets exactly 0 for the one pixel bar.
        const float v = i == 2 ? 0.5f : (i == 5 ? 0.0f : (static_cast<float>(i) - 8.5f) / 7.5f);
        rig.box->setPortValue(i, &v);
    }
    // Steps count from 0, so step 4 highlights fader 5, the one whose value is 0.
    rig.engine.values[static_cast<size_t>(rig.step)] = 4;
    AM_ControlRig::tick(rig.box);
    ASSERT_EQ(rig.box->getHighlightedStep(), 4);

    AM_OffscreenSurface surface(161, 103, 0x000000FF);
    surface.context.setClipRect(Rect{0, 0, 161, 103});
    rig.box->draw(surface.context);
    // Fader 1 is -1 on -1..1: from the zero line (51.5) down to the bar area's foot (101).
    const Rect c0 = rig.box->cellOf(0);
    const int x0 = static_cast<int>(c0.x + c0.width / 2);
    // Green alone tells the bar from the ground: 0xC0 in "Value" against 0x10 in "Background".
    EXPECT_EQ(AM_CairoTest::pixelOf(surface.context, x0, 70).green, 0xC0);
    EXPECT_EQ(AM_CairoTest::pixelOf(surface.context, x0, 40).green, 0x10) << "nothing above the zero line";
    // Fader 5 is 0 and highlighted: one pixel, centred on the zero line, in the Hilite colour.
    const Rect c4 = rig.box->cellOf(4);
    const int x4 = static_cast<int>(c4.x + c4.width / 2);
    // For the highlight red is the telling channel: 0xF0, against 0x20 in an ordinary bar and 0x10
    // in the background.
    EXPECT_EQ(AM_CairoTest::pixelOf(surface.context, x4, 51).red, 0xF0);
    EXPECT_EQ(AM_CairoTest::pixelOf(surface.context, x4, 49).red, 0x10);
    EXPECT_EQ(AM_CairoTest::pixelOf(surface.context, x4, 53).red, 0x10);
    AM_CairoTest::expectMatchesGoldenIn(surface.context.getOwnSurface(), "controls/c4", "faderbox-vertical");

    // A word other than "vertical" turns the box horizontal, so this unknown one does so too.
    rig.box->readLayoutProperty("direction", 0, "sideways");
    ASSERT_FALSE(rig.box->isVertical());
    // A new surface, so that no bar of the vertical drawing is left under the pixels read below.
    AM_OffscreenSurface across(161, 103, 0x000000FF);
    across.context.setClipRect(Rect{0, 0, 161, 103});
    rig.box->draw(across.context);
    // Fader 1 reaches left from the middle of the bar area.
    const Rect r0 = rig.box->cellOf(0);
    const int y0 = static_cast<int>(r0.y + r0.height / 2);
    // The middle is near x 80. The bar for -1 covers x 40 on its left, and x 120 on its right
    // shows the background.
    EXPECT_EQ(AM_CairoTest::pixelOf(across.context, 40, y0).green, 0xC0);
    EXPECT_EQ(AM_CairoTest::pixelOf(across.context, 120, y0).green, 0x10);
    AM_CairoTest::expectMatchesGoldenIn(across.context.getOwnSurface(), "controls/c4", "faderbox-horizontal");
}

TEST(FaderBox, ScriptLineAndEditorMenu)
{
    BoxRig rig;
    EXPECT_NE(AM_ControlRig::scriptOf(rig.box).find("name='direction' id='0' value='vertical'"), std::string::npos);
    rig.box->readLayoutProperty("direction", 0, "horizontal");
    EXPECT_NE(AM_ControlRig::scriptOf(rig.box).find("name='direction' id='0' value='horizontal'"), std::string::npos);
    rig.box->readLayoutProperty("direction", 0, "vertical");
    EXPECT_TRUE(rig.box->isVertical());

    rig.box->setEditMode(true);
    const float at[2] = {10, 10};
    rig.box->buildEditMenu(at, true);
    const int32_t vertical = rig.viewMan.findMenuEntry("vertical");
    ASSERT_NE(vertical, -1);
    // The entry works as a switch: the box is vertical at this point, so choosing it makes the box
    // horizontal.
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(vertical));
    EXPECT_FALSE(rig.box->isVertical());

    // A zero range divides by 1.
    BoxRig flat(0, 0);
    flat.box->draw(flat.fixed);
    const float press[2] = {5, 20};
    flat.box->handlePress(press, 0);
    flat.box->handleRelease(press);
    // Dividing by the range of 0 would give a value that is not a number, and this comparison
    // would fail on it.
    EXPECT_FLOAT_EQ(flat.box->getFaderValue(0), 0.0f);
}

TEST(FaderBox, PaintsTheRealSequencersStepValues)
{
    auto product = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
    product->setPluginFormat("CLAP");
    product->setHostName("Test Host");
    product->createCoreObjects();
    AM_FakeViewMan viewMan;
    AM_EngineBridge bridge(*product);
    viewMan.bridge = &bridge;
    bridge.connect(&viewMan);
    viewMan.registerControlType("FaderBox16", &AM_View_FaderBox::create, 161, 103);
    const float rect[4] = {0, 0, 161, 103};
    auto* box = static_cast<AM_View_FaderBox*>(viewMan.createControl("FaderBox16", rect));
    viewMan.addTopControl(box, nullptr);
    box->setEditMode(false);
    const ParamDef* steps[kFaders] = {};
    for (int32_t i = 0; i < kFaders; ++i) {
        steps[i] = bridge.findParameterIndex("Seq1", ("V1_" + std::to_string(i + 1)).c_str());
        // Stops the test before the null pointer is followed in the checks on the range.
        ASSERT_NE(steps[i], nullptr) << "V1_" << i + 1;
        EXPECT_EQ(steps[i]->minimum, -100.0f);
        EXPECT_EQ(steps[i]->maximum, 100.0f);
        box->connectParameter(i + 1, steps[i]);
    }
    // A sweep from the top left to the bottom right paints a falling ramp.
    const float cw = 159.0f / 16;
    float at[2] = {5, 1};
    box->handlePress(at, 0);
    for (int32_t i = 1; i < kFaders; ++i) {
        at[0] = 5 + static_cast<float>(i) * cw;
        // y runs from 1 to 102, the full height of the cells. Fader 2 is painted at about 7.73, a
        // fifteenth of the way down, which makes 100 - 200 / 15, or about 86.67.
        at[1] = 1 + 101.0f * static_cast<float>(i) / 15;
        box->handleDrag(at);
    }
    box->handleRelease(at);
    for (int32_t i = 0; i < kFaders; ++i) {
        SCOPED_TRACE(i);
        const float painted = 100.0f - 200.0f * static_cast<float>(i) / 15;
        // Asked of the product itself, so the value has gone from the box through the bridge into
        // the engine. The tolerance covers rounding between pointer position and value.
        EXPECT_NEAR(product->getParameterValue(steps[i]->index, false), painted, 0.01f);
        EXPECT_NEAR(box->getFaderValue(i), painted, 0.01f) << "the box shows what the engine holds";
    }
    // Done by hand because the bridge was declared last and is destroyed first; the controls go
    // while it still exists.
    viewMan.deleteControls();
}

} // namespace
