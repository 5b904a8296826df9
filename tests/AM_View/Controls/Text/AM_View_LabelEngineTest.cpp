// The information label over the product's own instrument: a bridge that
// hands the editor the engine's records and a terminated copy of each text
// (as the adapters' bridges do) shows the author and the description of a
// factory preset after it was loaded and message 70 went out.

#include "AM_View/Controls/Text/AM_View_Label.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/support/AM_EngineBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/Drumkrake_AudioMan.h"
#include "support/AM_TestSupport.h"
#include "presets/ModulePresetList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(LabelEngine, AMetaLabelShowsTheLoadedFactoryPresetsAuthorAndDescription)
{
    auto product = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
    product->setPluginFormat("CLAP");
    product->setHostName("Test Host");
    product->createCoreObjects();
    {
        AM_FakeViewMan viewMan;
        AM_EngineBridge bridge(*product);
        viewMan.bridge = &bridge;
        bridge.connect(&viewMan);
        const float rect[4] = {0, 0, 300, 12};
        auto* label = new AM_View_Label(&viewMan, rect);
        viewMan.addTopControl(label, nullptr);
        label->metaDisplay = true;
        label->updateMetaDisplay();
        const std::string before = label->getLongText();

        const std::string preset = AM_Test::dataPath("../../presets/factory/Clap Snap.z2o");
        ASSERT_TRUE(product->loadPreset(preset.c_str()));
        viewMan.broadcast(0, kPresetMessageCurrentPresetChanged, 0, nullptr);
        const std::string shown = label->getLongText();
        EXPECT_NE(shown, before);
        EXPECT_NE(shown.find("tarvo"), std::string::npos) << shown;
        EXPECT_NE(shown.find("A single dry finger snap"), std::string::npos) << shown;
        EXPECT_LT(shown.find("A single dry finger snap"), shown.find("tarvo")) << "the description comes first";
        viewMan.deleteControls();
    }
    product->beginShutdown();
}

} // namespace
