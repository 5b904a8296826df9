// The knob over the product's own instrument: through the editor bridge
// (with the adapters' part, which writes each value into the audio
// manager), a scripted drag on a knob bound to one of the instrument's
// continuous parameters moves the engine's value by the drag's amount
// through the parameter's curve, and one undo step puts the engine's value
// back.

#include "AM_View/Controls/Knobs/AM_View_Knob.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/support/AM_EngineBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/Drumkrake_AudioMan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

/// The first continuous parameter of range 0..100 whose default lies
/// inside it, preferring one with a curve (the write path is then visible).
const ParamDef* pickParameter(AM_View_Interface& bridge)
{
    const ParamDef* linear = nullptr;
    for (int32_t i = 0; i < bridge.getNumParameters(); ++i) {
        const ParamDef* p = bridge.getParameterRecord(i, false);
        if (!p || p->kind() != AM_ParamTypeReal || p->minimum != 0.0f || p->maximum != 100.0f ||
            p->defaultValue <= 10.0f || p->defaultValue >= 90.0f || (p->flags & 0x100)) {
            continue;
        }
        if (p->curve != 0.5f) {
            return p;
        }
        linear = linear ? linear : p;
    }
    return linear;
}

TEST(KnobEngine, AScriptedDragMovesTheInstrumentsValueAndUndoPutsItBack)
{
    auto product = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
    product->setPluginFormat("CLAP");
    product->setHostName("Test Host");
    product->createCoreObjects();
    {
        AM_FakeViewMan viewMan;
        viewMan.formatters.addStandardFormatters();
        AM_EngineBridge bridge(*product);
        viewMan.bridge = &bridge;
        bridge.connect(&viewMan);
        const ParamDef* p = pickParameter(bridge);
        ASSERT_NE(p, nullptr) << "the instrument has a continuous 0..100 parameter";
        const int32_t index = p->index;
        const float before = product->getParameterValue(index, false);

        const float rect[4] = {0, 0, 48, 48};
        auto* knob = static_cast<AM_View_Knob*>(AM_View_Knob::create(&viewMan, rect));
        viewMan.addTopControl(knob, nullptr);
        knob->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        knob->setEditMode(false);
        knob->connectParameter(0, p);
        ASSERT_EQ(knob->getSensitivity(), 1.0f) << "a range of 100";
        const float start = knob->getValue();
        EXPECT_NEAR(knob->applyCurve(0, start, 0), before, 0.01f) << "the knob shows the engine's value";

        // 10 px up on 0..100 is +5 on the knob's side of the curve.
        const float press[2] = {24, 24};
        const float to[2] = {24, 14};
        knob->handlePress(press, 0);
        knob->handleDrag(to);
        knob->handleRelease(to);
        const float moved = std::clamp(start + 5.0f, 0.0f, 100.0f);
        EXPECT_FLOAT_EQ(knob->getValue(), moved);
        const float written = product->getParameterValue(index, false);
        EXPECT_FLOAT_EQ(written, knob->applyCurve(0, moved, 0)) << "through the curve, in hundredths";
        EXPECT_NE(written, before);

        ASSERT_EQ(viewMan.undoHistory.getStepCount(), 1);
        viewMan.undoHistory.undo();
        EXPECT_NEAR(product->getParameterValue(index, false), before, 0.01f) << "undo restores the engine";
        EXPECT_NEAR(knob->getValue(), start, 0.01f);
        viewMan.deleteControls();
    }
    product->beginShutdown();
}

} // namespace
