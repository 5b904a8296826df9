// The display over the product's own instrument: bound through the editor
// bridge (with the adapters' part) to the sequencer's "Time" list, it shows
// the engine's value names and writes the value chosen from its menu into
// the audio manager.

#include "AM_View/Controls/Text/AM_View_Display.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/support/AM_EngineBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/Drumkrake_AudioMan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Uses the real audio manager but a fake view manager, so the menu can be searched and chosen from
// without a window. The inner block makes the view manager and the bridge, which refers to the
// product, go away before the product does.
TEST(DisplayEngine, TheSequencersTimeListShowsItsNamesAndTakesTheChoice)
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
        const ParamDef* time = nullptr;
        // Takes the first record that agrees in short name, kind and maximum, so a "Time" of
        // another type or range is passed over. The null check comes first because a record may be
        // missing.
        for (int32_t i = 0; i < bridge.getNumParameters() && !time; ++i) {
            const ParamDef* p = bridge.getParameterRecord(i, false);
            if (p && p->shortNameView() == "Time" && p->kind() == AM_ParamTypeInteger && p->maximum == 2.0f) {
                time = p;
            }
        }
        ASSERT_NE(time, nullptr) << "the sequencer has its Time list";

        const float rect[4] = {0, 0, 64, 12};
        auto* display = static_cast<AM_View_Display*>(AM_View_Display::create(&viewMan, rect));
        viewMan.addTopControl(display, nullptr);
        display->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        display->setEditMode(false);
        display->connectParameter(AM_View_Display::PORT_VALUE, time);
        EXPECT_EQ(display->textOf(0), "1/16");
        EXPECT_EQ(display->textOf(1), "1/1");
        EXPECT_EQ(display->textOf(2), "1s");

        const float point[2] = {5, 5};
        display->handlePress(point, 0);
        const int32_t entry = viewMan.findMenuEntry("1s");
        // Found entries count from 1, so a result of 0 or less means the name is not in the menu.
        ASSERT_GT(entry, 0) << "a plain press on the three names opens the menu";
        ASSERT_TRUE(viewMan.chooseMenuEntry(entry));
        // Read from the product and not from the display, which proves that the choice went
        // through the bridge. 2 is the value whose text was "1s" above.
        EXPECT_EQ(product->getParameterValue(time->index, false), 2.0f);
        EXPECT_EQ(display->textOf(display->getValue()), "1s");
        // Controls are deleted while the bridge they are bound to still exists.
        viewMan.deleteControls();
    }
}

} // namespace
