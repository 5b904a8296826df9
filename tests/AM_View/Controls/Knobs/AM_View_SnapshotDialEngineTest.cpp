// The snapshot dial over the product's own sequencer: a bridge that hands
// the editor the engine's records and writes values into the engine (as the
// adapters' bridges do). The dial on "SnMo" with the step entries (V1_n,
// V2_n) re-binds a knob to the selected snapshot's step, and Copy and Paste
// move the engine's step values from one snapshot to another.

#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/Controls/Knobs/AM_View_SnapshotDial.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/support/AM_EngineBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/Drumkrake_AudioMan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A press and release at `degrees` clockwise from the top of a 129 x 129 dial's ring.
void clickRing(AM_View_SnapshotDial* dial, float degrees, int32_t modifiers)
{
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    const float at[2] = {64.5f + std::sin(a) * 60, 64.5f - std::cos(a) * 60};
    dial->handlePress(at, modifiers);
    dial->handleRelease(at);
}

TEST(SnapshotDialEngine, SequencerSnapshotsRebindAndCopy)
{
    auto product = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
    product->setPluginFormat("CLAP");
    product->setHostName("Test Host");
    product->createCoreObjects();
    AM_FakeViewMan viewMan;
    AM_EngineBridge bridge(*product);
    viewMan.bridge = &bridge;
    bridge.connect(&viewMan);
    viewMan.registerControlType("SnapshotDial", &AM_View_SnapshotDial::create, 129, 129);
    viewMan.registerControlType("Knob", &AM_View_Knob::create, 48, 48);

    const ParamDef* morph = bridge.findParameterIndex("Seq1", "SnMo");
    const ParamDef* meter = bridge.findParameterIndex("Seq1", "SnpM");
    const ParamDef* v11 = bridge.findParameterIndex("Seq1", "V1_1");
    const ParamDef* v41 = bridge.findParameterIndex("Seq1", "V4_1");
    ASSERT_TRUE(morph && meter && v11 && v41);

    const float whole[4] = {0, 0, 129, 129};
    auto* dial = static_cast<AM_View_SnapshotDial*>(viewMan.createControl("SnapshotDial", whole));
    viewMan.addTopControl(dial, nullptr);
    dial->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    dial->setEditMode(false);
    dial->connectParameter(0, morph);
    dial->connectParameter(1, meter);
    for (int32_t n = 1; n <= 16; ++n) {
        const std::string first = "Seq1:V1_" + std::to_string(n);
        const std::string second = "Seq1:V2_" + std::to_string(n);
        dial->readLayoutProperty("s_parameter", n - 1, first.c_str());
        dial->readLayoutProperty("s_offset", n - 1, second.c_str());
    }
    ASSERT_EQ(dial->getEntryCount(), 16);
    EXPECT_FLOAT_EQ(dial->getPositionCount(), 8);

    const float place[4] = {200, 0, 48, 48};
    auto* knob = static_cast<AM_View_Knob*>(viewMan.createControl("Knob", place));
    dial->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);
    knob->setEditMode(false);
    knob->connectParameter(0, v11);

    clickRing(dial, 3 * 45, 0);
    EXPECT_EQ(dial->getSelectedSnapshot(), 3);
    ASSERT_NE(knob->getPortParameter(0), nullptr);
    EXPECT_EQ(knob->getPortParameter(0)->index, v41->index);

    // Snapshot 1's steps (V2_n) copied onto snapshot 5 (V6_n).
    for (int32_t n = 1; n <= 16; ++n) {
        const ParamDef* step = bridge.findParameterIndex("Seq1", ("V2_" + std::to_string(n)).c_str());
        product->setParameterValue(step->index, false, static_cast<float>(n * 5 - 40));
    }
    clickRing(dial, 45, 2);
    ASSERT_TRUE(viewMan.chooseMenuEntry(viewMan.findMenuEntry("Copy")));
    clickRing(dial, 5 * 45, 2);
    ASSERT_TRUE(viewMan.chooseMenuEntry(viewMan.findMenuEntry("Paste")));
    for (int32_t n = 1; n <= 16; ++n) {
        const ParamDef* step = bridge.findParameterIndex("Seq1", ("V6_" + std::to_string(n)).c_str());
        EXPECT_FLOAT_EQ(product->getParameterValue(step->index, false), static_cast<float>(n * 5 - 40)) << n;
    }
    viewMan.deleteControls();
}

} // namespace
