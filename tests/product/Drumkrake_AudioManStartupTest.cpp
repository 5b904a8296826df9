// A whole product instance in a fresh home: its start-up state (preferences,
// public parameter table, MIDI program banks, the embedded default patch and
// the user's "default.z2o") and preset loading by path.

#include "product/Drumkrake_AudioMan.h"

#include "AudioModulesFrame/AM_InterComSlot.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "ObjectLibrary/AM_Logger.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string>* logSink = nullptr;

std::unique_ptr<Drumkrake_AudioMan> makeInstance()
{
    auto instance = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
    instance->setPluginFormat("CLAP");
    instance->createCoreObjects();
    return instance;
}

// The instance's patch with one parameter changed (the instance keeps its value).
std::string patchWith(Drumkrake_AudioMan& instance, int parameter, float value)
{
    const float kept = instance.getParameterValue(parameter, false);
    instance.setParameterValue(parameter, false, value);
    const AM_PatchTextBuffer text = instance.getPatch(false, nullptr);
    instance.setParameterValue(parameter, false, kept);
    return std::string(text.data(), text.length());
}

std::string publicName(AM_AudioMan& instance, int n)
{
    const ParamDef* record = instance.getParameterRecord(n, true);
    const AM_ModuleDirectoryEntry* module = record != nullptr ? instance.getModuleEntry(record->moduleId) : nullptr;
    return module == nullptr ? "?" : std::string(module->shortName) + ":" + std::string(record->shortNameView());
}

} // namespace

TEST(DrumkrakeStartup, NewInstanceLoadsItsStartupStateAndPresetsByPath)
{
    const std::string root = AM_Test::tempHome() + "/.tarvo/Drumkrake";
    const std::string support = root + "/Support";
    const std::string presets = root + "/UserPresets/Drumkrake";
    const std::string programs = presets + "/MIDI Programs";
    for (const std::string& folder : {support, programs + "/Kits"})
        boost::filesystem::create_directories(folder);

    // Fixtures written by an instance of their own (its slot is reset when it goes).
    float defaultDepth = 0.0f;
    {
        auto writer = makeInstance();
        const int depth = writer->getParameterIndex("VCA1", "PanDpt");
        ASSERT_GE(depth, 0);
        const ParamDef* record = writer->getParameterRecord(depth, false);
        const float low = record->minimum + 0.25f * (record->maximum - record->minimum);
        const float high = record->minimum + 0.75f * (record->maximum - record->minimum);
        defaultDepth = high;
        AM_Test::writeFile(presets + "/default.z2o", patchWith(*writer, depth, high));
        AM_Test::writeFile(programs + "/a.z2o", patchWith(*writer, depth, low));
        AM_Test::writeFile(programs + "/Kits/b.fxp", std::string(60, '\0') + patchWith(*writer, depth, high));
        writer->beginShutdown();
    }
    AM_Test::writeFile(support + "/com.tarvo.Drumkrake.publicparams.txt",
                       "3:VCA1:Pan\"Pan A\" \n"            // the format's own example: VCA1:Pan is not automatable here
                       "2:VCA1:PanDpt\"Pan Depth A\" \n"
                       "-4:VCA1:PanDpt\"negative\"\n"
                       "5:VCA1:PanDpt\"" + std::string(70, 'x') + "\"\n"
                       "6:NoSuchM:Pan\"ghost\"\n");

    std::vector<std::string> logged;
    logSink = &logged;
    AM_LoggerTesting::setWriteObserver([](const char* text, std::size_t length) { logSink->emplace_back(text, length); });
    auto instance = makeInstance();
    AM_LoggerTesting::setWriteObserver(nullptr);
    ASSERT_TRUE(instance->isStartupStateLoaded());
    const int depth = instance->getParameterIndex("VCA1", "PanDpt");

    // Preferences applied: the base-latency buffer is on, the reported latency includes it.
    EXPECT_EQ(instance->getOption(1), 1);
    // Public table: the taken line moved PanDpt to public number 2 under its display name.
    EXPECT_EQ(publicName(*instance, 2), "VCA1:PanDpt");
    EXPECT_EQ(instance->getParameterRecord(2, true)->longNameView(), "Pan Depth A");
    int skipped = 0;
    for (const std::string& line : logged)
        skipped += line.find("skipped") != std::string::npos;
    EXPECT_EQ(skipped, 4);
    // The catalogue adjustments hold.
    EXPECT_EQ(instance->findParameter("VCC", "MuCore")->maximum, 0.0f);
    EXPECT_EQ(instance->findParameter("VCC", "Voices")->defaultValue, 4.0f);
    // "default.z2o" over the embedded default patch; the instance starts unnamed.
    EXPECT_FLOAT_EQ(instance->getParameterValue(depth, false), defaultDepth);
    char name[64];
    instance->getPresetName(name, sizeof name);
    EXPECT_STREQ(name, "initialize");

    // MIDI program banks: bank 0 a, bank 1 b; built when first needed.
    EXPECT_EQ(instance->getInterComSlot()->currentPrograms(), nullptr);
    const float before = instance->getParameterValue(depth, false);
    ASSERT_NE(instance->getMidiPrograms(), nullptr);
    EXPECT_EQ(instance->getMidiPrograms()->size(), 2u);
    EXPECT_FLOAT_EQ(instance->getParameterValue(depth, false), before) << "the patch is restored after the build";
    EXPECT_TRUE(instance->selectProgram(0, 0, name));
    EXPECT_STREQ(name, "0:0 a");
    const float low = instance->getParameterValue(depth, false);
    EXPECT_NE(low, before);
    EXPECT_TRUE(instance->selectProgram(1, 0, nullptr));
    EXPECT_FLOAT_EQ(instance->getParameterValue(depth, false), before);

    // Presets by path: the names follow; failures change nothing.
    ASSERT_TRUE(instance->loadPreset((programs + "/a.z2o").c_str()));
    EXPECT_FLOAT_EQ(instance->getParameterValue(depth, false), low);
    instance->getPresetName(name, sizeof name);
    EXPECT_STREQ(name, "a");
    ASSERT_TRUE(instance->loadPreset((programs + "/Kits/b.fxp").c_str()));
    instance->getPresetName(name, sizeof name);
    EXPECT_STREQ(name, "b");
    instance->getPresetFolder(name, sizeof name);
    EXPECT_EQ(std::string(name), (programs + "/Kits").substr(0, 63));
    const AM_PatchTextBuffer sound = instance->getPatch(false, nullptr);
    AM_Test::writeFile(presets + "/corrupt.z2o", std::string(sound.data(), sound.length() / 2) +
                                                     "\n$$$$4000\n?" + std::string(200, 'q'));
    for (const char* file : {"/missing.z2o", "/corrupt.z2o"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(instance->loadPreset((presets + file).c_str()));
        const AM_PatchTextBuffer after = instance->getPatch(false, nullptr);
        EXPECT_EQ(std::string(after.data(), after.length()), std::string(sound.data(), sound.length()));
        instance->getPresetName(name, sizeof name);
        EXPECT_STREQ(name, "b");
    }
    instance->beginShutdown();
}
