// The plug-in's editor side of the preset lists over the real instrument,
// without an editor open: the engine calls a list makes through it (module
// presets, text parameters, tuning files) and its one load routine (the
// current preset's texts, one host notice, the same state as the
// instrument's own load by path).

#include "AM_PluginEditorSupport.h"

#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "presets/AM_PresetListEditor.h"
#include "presets/ModulePresetList.h"
#include "product/Drumkrake_AudioMan.h"

#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

namespace fs = boost::filesystem;

class PluginPresetSide : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(AM_Test::tempHome() + "/.tarvo");
        core = makeInstrumentCore();
        ASSERT_TRUE(core);
        bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
        side = bridge->presetListEditor();
        ASSERT_NE(side, nullptr);
    }
    void TearDown() override { bridge.reset(); }

    AM_AudioMan& engine() { return core->engine(); }
    float value(const char* module, const char* name)
    {
        return engine().getParameterValue(engine().getParameterIndex(module, name), false);
    }
    void setValue(const char* module, const char* name, float newValue)
    {
        engine().setParameterValue(engine().getParameterIndex(module, name), false, newValue);
    }
    std::string coreText(const char* name)
    {
        const auto* text =
            static_cast<const char*>(engine().getParameterData(engine().getParameterIndex("PCore", name)));
        return text ? text : "";
    }
    long notices() const { return std::count(host.events.begin(), host.events.end(), "P"); }

    RecordingHost host;
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    AM_PresetListEditor* side = nullptr;
};

// A module list saves the module's section only, into the module's folder,
// and reads it back into that module alone; the instance is not left
// selected and the whole instrument's preset texts stay.
TEST_F(PluginPresetSide, AModulePresetTouchesItsModuleOnly)
{
    ModulePresetList delays(*side, "Delay", "Delay1", kPresetListModulePresets, 0, nullptr);
    const std::int32_t select = engine().getParameterIndex("PCore", "SelMod");
    ASSERT_GE(select, 0);
    const std::string file = coreText("PFile");
    setValue("Delay1", "FeedB", 70.0f);
    ASSERT_TRUE(delays.savePatch("Long Tail", false));
    EXPECT_NE(delays.currentPresetPath.find("/Modules/Delay/Long Tail.z2o"), std::string::npos);
    const std::string text = AM_Test::readFile(delays.currentPresetPath);
    EXPECT_NE(text.find("FeedB=70.00"), std::string::npos);
    EXPECT_EQ(text.find("#cm=PCore"), std::string::npos);
    EXPECT_EQ(engine().getParameterValue(select, false), 0.0f);

    setValue("Delay1", "FeedB", 5.0f);
    setValue("Filt1", "Cutoff", 33.0f);
    ASSERT_EQ(delays.displayedItems.size(), 1u);
    ASSERT_TRUE(delays.loadPresetItem(delays.displayedItems[0]));
    EXPECT_EQ(value("Delay1", "FeedB"), 70.0f);
    EXPECT_EQ(value("Filt1", "Cutoff"), 33.0f);
    EXPECT_EQ(engine().getParameterValue(select, false), 0.0f);
    EXPECT_EQ(coreText("PFile"), file);
}

// The module saver's Paste over the shipping bridge: the copied module text
// loads into that module alone (the bridge refuses it as a host state); a
// paste the module cannot read changes nothing and says so.
TEST_F(PluginPresetSide, APastedModuleTextLoadsIntoItsModuleOrIsRefusedWithNothingChanged)
{
    ModulePresetList delays(*side, "Delay", "Delay1", kPresetListModulePresets, 0, nullptr);
    setValue("Delay1", "FeedB", 70.0f);
    const std::vector<std::uint8_t> copied = side->getStateInfo("Delay");
    ASSERT_FALSE(copied.empty());
    EXPECT_FALSE(bridge->setStateInfo(copied.data(), copied.size(), "Delay")) << "the old road took a module text";

    setValue("Delay1", "FeedB", 5.0f);
    setValue("Filt1", "Cutoff", 33.0f);
    const long before = notices();
    ASSERT_TRUE(delays.loadPastedPatch("Long Tail", copied));
    EXPECT_EQ(value("Delay1", "FeedB"), 70.0f);
    EXPECT_EQ(value("Filt1", "Cutoff"), 33.0f);
    EXPECT_EQ(delays.currentPresetName, "Long Tail");
    EXPECT_EQ(notices(), before + 1);

    setValue("Delay1", "FeedB", 12.0f);
    const std::string garbage = "not a patch";
    EXPECT_FALSE(delays.loadPastedPatch("Broken", std::vector<std::uint8_t>(garbage.begin(), garbage.end())));
    EXPECT_EQ(value("Delay1", "FeedB"), 12.0f);
    EXPECT_EQ(delays.currentPresetName, "Long Tail");
    EXPECT_EQ(notices(), before + 1);
}

// A list's texts reach their parameters cut to the parameter's room before a
// whole code point; a tuning file's name goes to the tuning parameter,
// without a host notice.
TEST_F(PluginPresetSide, TextsAreCutToTheirParameterAndATuningFileNamesItsParameter)
{
    ModulePresetList presets(*side, "Presets", "Presets", kPresetListAllFormats, 0, nullptr);
    // PFile holds 64 bytes.
    std::string longName(62, 'n');
    longName += "\xc3\xa9\xc3\xa9";
    EXPECT_TRUE(presets.writeCoreText(AM_PresetCoreText::PFile, longName));
    EXPECT_EQ(coreText("PFile"), std::string(62, 'n'));
    EXPECT_FALSE(side->sendParameterData(-1, "x"));

    ModulePresetList tunings(*side, "Tuning", "Tuning", kPresetListTuningFiles, 0, nullptr);
    const fs::path file = fs::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/Tunefiles/Just.tun";
    ASSERT_TRUE(AM_Test::writeFile(file.string(), "! Just.tun\n"));
    tunings.setTuningParameter(engine().getParameterIndex("PCore", "MetaB"));
    tunings.refreshCurrentFolder(false);
    ASSERT_EQ(tunings.displayedItems.size(), 1u);
    const long before = notices();
    ASSERT_TRUE(tunings.loadPresetItem(tunings.displayedItems[0]));
    EXPECT_EQ(coreText("MetaB"), "Just");
    EXPECT_EQ(tunings.currentPresetName, "Just");
    EXPECT_EQ(notices(), before);
}

// Every factory preset gives the instrument the same state whether the preset
// list loads it or the audio manager's load by path does (the road of the
// CLAP preset-load extension and of MIDI program changes).
TEST_F(PluginPresetSide, FactoryPresetsLoadAlikeThroughTheListAndByPath)
{
    const fs::path factory(AM_FACTORY_PRESET_DIR);
    ModulePresetList presets(*side, "Presets", "Presets", kPresetListAllFormats, 0, nullptr);
    auto byPath = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
    byPath->setPluginFormat("CLAP");
    byPath->setHostName("Test Host");
    byPath->createCoreObjects();
    int loaded = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(factory)) {
        if (entry.path().extension() != ".z2o")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const long before = notices();
        ASSERT_TRUE(presets.loadPresetFile(entry.path().string()));
        EXPECT_EQ(notices(), before + 1) << "the host hears of each load once";
        EXPECT_EQ(coreText("PFold"), entry.path().parent_path().string());
        ASSERT_TRUE(byPath->loadPreset(entry.path().c_str()));
        // The list keeps the file name in "PFile", the load by path the name
        // without its extension: both show the same preset name. Written the
        // same way, the states are the same.
        char listed[256] = {};
        char named[256] = {};
        engine().getPresetName(listed, sizeof listed);
        byPath->getPresetName(named, sizeof named);
        EXPECT_STREQ(listed, entry.path().stem().c_str());
        EXPECT_STREQ(listed, named);
        engine().setPresetFileName(entry.path().filename().c_str());
        // No factory preset holds a step table for MMap1: each load draws
        // new steps from the shared random source, so the two instances
        // differ there by design. The list's draw is given to the other.
        const std::int32_t steps = engine().getParameterIndex("MMap1", "Stps");
        ASSERT_GE(steps, 0);
        ASSERT_TRUE(byPath->setParameterData(steps, engine().getParameterData(steps), 0));
        const std::string text(engine().getPatch(false, nullptr).view());
        EXPECT_NE(text.find("Author:\n'tarvo'"), std::string::npos); // the preset's own meta block
        EXPECT_EQ(text, byPath->getPatch(false, nullptr).view());
        ++loaded;
    }
    EXPECT_GE(loaded, 24);
    byPath->beginShutdown();
}

} // namespace
