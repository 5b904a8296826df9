// The preset lists over the product instrument: whole presets saved to disk
// and read back into the instrument. Module presets and the factory presets
// against the load by path are tested over the product's editor side
// (tests/plugin/editor/AM_PluginPresetSideTest.cpp), whose engine calls
// they need.

#include "presets/ModulePresetList.h"

#include "product/Drumkrake_AudioMan.h"

#include "AM_PresetListTestKit.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

namespace fs = boost::filesystem;
using AM_PresetListTest::TestEditor;

namespace {

// Sets up the real product instrument, so that saving and loading go through its actual
// parameters.
class ProductPresetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removes presets left by earlier tests, so that the list finds only what this test saves.
        fs::remove_all(AM_Test::tempHome() + "/.tarvo");
        product = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
        product->setPluginFormat("CLAP");
        product->setHostName("Test Host");
        product->createCoreObjects();
        // These checks stop the test early if the parameters it relies on are missing.
        ASSERT_TRUE(product->isProductInstance());
        ASSERT_GE(product->getParameterIndex("Delay1", "FeedB"), 0);
        ASSERT_GE(product->getParameterIndex("Filt1", "Cutoff"), 0);
        editor = std::make_unique<TestEditor>(*product);
    }
    void TearDown() override
    {
        // The editor was built on the product, so it goes first.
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
        // Passes the same flag as value(), so what is written and what is read back compare on one
        // scale.
        product->setParameterValue(product->getParameterIndex(module, name), false, newValue);
    }

    std::unique_ptr<Drumkrake_AudioMan> product;
    std::unique_ptr<TestEditor> editor;
};

} // namespace

TEST_F(ProductPresetTest, WholePresetRoundTrip)
{
    // A local of the test body, so it is destroyed before TearDown() takes its editor away.
    ModulePresetList presets(*editor, "Presets", "Presets", kPresetListAllFormats, 0, nullptr);
    setValue("Delay1", "FeedB", 60.0f);
    setValue("Filt1", "Cutoff", 12.0f);
    ASSERT_TRUE(presets.savePatch("Echo", false));
    const std::string text = AM_Test::readFile(presets.currentPresetPath);
    // Searching from position 0 makes this a test of how the file begins.
    EXPECT_EQ(text.rfind("#AM=Drumkrake\n", 0), 0u) << text.substr(0, 40);

    // Both values move away from the saved ones, so a load that did nothing would fail below.
    setValue("Delay1", "FeedB", 10.0f);
    setValue("Filt1", "Cutoff", 140.0f);
    ASSERT_TRUE(presets.loadPresetFile(presets.currentPresetPath));
    EXPECT_EQ(value("Delay1", "FeedB"), 60.0f);
    EXPECT_EQ(value("Filt1", "Cutoff"), 12.0f);
    EXPECT_EQ(presets.loadNextPreset(), 0);
}
