// The preset lists over the product instrument: whole presets and module
// presets saved to disk and read back into the instrument.

#include "presets/ModulePresetList.h"

#include "product/Drumkrake_AudioMan.h"

#include "AM_PresetListTestKit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

namespace fs = boost::filesystem;
using AM_PresetListTest::TestEditor;

namespace {

class ProductPresetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(AM_Test::tempHome() + "/.tarvo");
        product = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
        product->setPluginFormat("CLAP");
        product->setHostName("Test Host");
        product->createCoreObjects();
        ASSERT_TRUE(product->isProductInstance());
        ASSERT_GE(product->getParameterIndex("Delay1", "FeedB"), 0);
        ASSERT_GE(product->getParameterIndex("Filt1", "Cutoff"), 0);
        editor = std::make_unique<TestEditor>(*product);
    }
    void TearDown() override
    {
        editor.reset();
        product->beginShutdown();
        product.reset();
    }

    float value(const char* module, const char* name)
    {
        return product->getParameterValue(product->getParameterIndex(module, name), false);
    }
    void setValue(const char* module, const char* name, float newValue)
    {
        product->setParameterValue(product->getParameterIndex(module, name), false, newValue);
    }

    std::unique_ptr<Drumkrake_AudioMan> product;
    std::unique_ptr<TestEditor> editor;
};

} // namespace

TEST_F(ProductPresetTest, WholePresetRoundTrip)
{
    ModulePresetList presets(*editor, "Presets", "Presets", kPresetListAllFormats, 0, nullptr);
    setValue("Delay1", "FeedB", 60.0f);
    setValue("Filt1", "Cutoff", 12.0f);
    ASSERT_TRUE(presets.savePatch("Echo", false));
    const std::string text = AM_Test::readFile(presets.currentPresetPath);
    EXPECT_EQ(text.rfind("#AM=Drumkrake\n", 0), 0u) << text.substr(0, 40);

    setValue("Delay1", "FeedB", 10.0f);
    setValue("Filt1", "Cutoff", 140.0f);
    ASSERT_TRUE(presets.loadPresetFile(presets.currentPresetPath));
    EXPECT_EQ(value("Delay1", "FeedB"), 60.0f);
    EXPECT_EQ(value("Filt1", "Cutoff"), 12.0f);
    EXPECT_EQ(presets.loadNextPreset(), 0);
}

// A module preset of the delay changes the delay only.
TEST_F(ProductPresetTest, ModulePresetTouchesItsModuleOnly)
{
    ModulePresetList delays(*editor, "Delay", "Delay1", kPresetListModulePresets, 0, nullptr);
    setValue("Delay1", "FeedB", 70.0f);
    ASSERT_TRUE(delays.savePatch("Long Tail", false));
    EXPECT_NE(delays.currentPresetPath.find("/Modules/Delay/Long Tail.z2o"), std::string::npos);

    setValue("Delay1", "FeedB", 5.0f);
    setValue("Filt1", "Cutoff", 33.0f);
    ASSERT_EQ(delays.displayedItems.size(), 1u);
    ASSERT_TRUE(delays.loadPresetItem(delays.displayedItems[0]));
    EXPECT_EQ(value("Delay1", "FeedB"), 70.0f);
    EXPECT_EQ(value("Filt1", "Cutoff"), 33.0f);
}

// Every factory preset gives the instrument the same state whether the preset
// list loads it or the audio manager's load by path does (the road of the
// CLAP preset-load extension and of MIDI program changes).
TEST_F(ProductPresetTest, FactoryPresetsLoadAlikeThroughTheListAndByPath)
{
    const fs::path factory = fs::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "factory";
    ModulePresetList presets(*editor, "Presets", "Presets", kPresetListAllFormats, 0, nullptr);
    auto byPath = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
    byPath->setPluginFormat("CLAP");
    byPath->setHostName("Test Host");
    byPath->createCoreObjects();
    int loaded = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(factory)) {
        if (entry.path().extension() != ".z2o")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ASSERT_TRUE(presets.loadPresetFile(entry.path().string()));
        ASSERT_TRUE(byPath->loadPreset(entry.path().c_str()));
        // The list keeps the file name in "PFile", the load by path the name
        // without its extension: both show the same preset name. Written the
        // same way, the states are the same.
        char listed[256] = {};
        char named[256] = {};
        product->getPresetName(listed, sizeof listed);
        byPath->getPresetName(named, sizeof named);
        EXPECT_STREQ(listed, entry.path().stem().c_str());
        EXPECT_STREQ(listed, named);
        product->setPresetFileName(entry.path().filename().c_str());
        // No factory preset holds a step table for MMap1: each load draws
        // new steps from the shared random source, so the two instances
        // differ there by design. The list's draw is given to the other.
        const std::int32_t steps = product->getParameterIndex("MMap1", "Stps");
        ASSERT_GE(steps, 0);
        ASSERT_TRUE(byPath->setParameterData(steps, product->getParameterData(steps), 0));
        const std::string text(product->getPatch(false, nullptr).view());
        EXPECT_NE(text.find("Author:\n'tarvo'"), std::string::npos); // the preset's own meta block
        EXPECT_EQ(text, byPath->getPatch(false, nullptr).view());
        ++loaded;
    }
    EXPECT_GE(loaded, 24);
    byPath->beginShutdown();
}
