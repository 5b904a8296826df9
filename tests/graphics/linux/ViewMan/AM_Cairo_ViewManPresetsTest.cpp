// The Linux view manager with a real preset list "Presets" (the preset
// lists' editor double over a small instrument, asking the view manager
// when a file exists): the save-preset form saves into the list, a second
// save of the same name asks the helper and backs the old file up, and the
// current preset's name is announced to the display chain.

#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "platform/AM_SpecialFolders.h"
#include "presets/AM_PresetListTestKit.h"
#include "presets/ModulePresetList.h"
#include "support/AM_TestSupport.h"
#include "graphics/linux/AM_DialogStandIn.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/stat.h>

namespace {

// The preset lists' editor, which asks the view manager what to do about an
// existing file, as the editor's own preset side does.
class AskingEditor : public AM_PresetListTest::TestEditor {
public:
    using TestEditor::TestEditor;
    std::int32_t fileExistsChoice() override
    {
        TestEditor::fileExistsChoice();
        return viewMan ? viewMan->fileExistsChoice() : 0;
    }
    AM_ViewMan* viewMan = nullptr;
};


// The head of the display chain: records the preset names it is sent.
class Display : public AM_ViewControl {
public:
    Display(AM_ViewManBase* owner, std::vector<std::string>* log)
        : AM_ViewControl(owner, kRect), log(log)
    {
        setFlags(getFlags() | FLAG_DISPLAY_CHAIN);
    }
    const char* getTypeName() const override { return "Display"; }
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if (type == 63) {
            log->push_back(static_cast<const char*>(data));
        }
        AM_ViewControl::handleMessage(sender, type, value, data);
    }
    static constexpr float kRect[4] = {0, 0, 20, 20};
    std::vector<std::string>* log;
};

struct PresetRig {
    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument = AM_PresetListTest::makeInstrument();
    AskingEditor editor{*instrument};
    AM_FakeEngine engine;
    AM_HeadlessBridge bridge{engine};
    std::unique_ptr<AM_Cairo_ViewMan> vm;

    PresetRig()
    {
        engine.addParameter("PCore", "UI_op", "UI Operations", AM_ParamTypeInteger, 0, 1000000, 4);
        engine.addParameter("PCore", "MetaA", "Author", AM_ParamTypeText, 0, 128);
        engine.addParameter("PCore", "MetaB", "Comment", AM_ParamTypeText, 0, 512);
        engine.addParameter("PCore", "MetaCat", "Category", AM_ParamTypeText, 0, 512);
        vm = std::make_unique<AM_Cairo_ViewMan>(&bridge, 0, nullptr, nullptr);
        // Handed over as the product's bridge hands its preset side over.
        vm->setPresetListEditor(&editor);
        editor.viewMan = vm.get();
        bridge.addModulePresetList("Presets", "Presets", kPresetListAllFormats, 64);
    }
    ~PresetRig()
    {
        bridge.clearModulePresetLists();
        vm.reset();
        AM_PresetListTest::tearDown(instrument);
    }
    PresetRig(const PresetRig&) = delete;
    PresetRig& operator=(const PresetRig&) = delete;

    void answerDialogs()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (vm->getDialogHelper().runningCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            vm->pollDialogs();
        }
    }
};

} // namespace

TEST(CairoViewManPresets, TheFormSavesIntoTheListAndASecondSaveAsksBeforeBackingUp)
{
    PresetRig rig;
    ModulePresetList* presets = rig.bridge.findPresetList("Presets");
    ASSERT_NE(presets, nullptr);
    std::optional<boost::filesystem::path> folder;
    ASSERT_TRUE(getSpecialFolderPathForPlugin(folder, kFolderPresets, 0, rig.instrument->getPluginIdentity(),
                                              kFolderNoCheck) &&
                folder);
    AM_DialogStandIn::install(AM_DialogHelper::getDialogHelperPath(), std::string("Kick One\0Me\0\0\0", 15));

    rig.vm->requestSavePreset("Presets", "Fallback", 0);
    rig.answerDialogs();
    EXPECT_TRUE(boost::filesystem::is_regular_file(*folder / "Kick One.z2o"));
    EXPECT_TRUE(rig.editor.eventsStartingWith("file exists").empty());

    // The same name again: the helper is asked, answers "Backup", and the old
    // file goes to the Backups folder before the new one is written.
    rig.vm->requestSavePreset("Presets", "Fallback", 0);
    ::setenv("AM_STUB_ANSWER", "Backup", 1);
    rig.answerDialogs();
    ::unsetenv("AM_STUB_ANSWER");
    EXPECT_EQ(rig.editor.eventsStartingWith("file exists").size(), 1u);
    EXPECT_EQ(rig.vm->getModalDepth(), 0);
    std::optional<boost::filesystem::path> backups;
    ASSERT_TRUE(getSpecialFolderPathForPlugin(backups, kFolderBackups, 1, rig.instrument->getPluginIdentity(),
                                              kFolderNoCheck) &&
                backups);
    EXPECT_TRUE(boost::filesystem::is_directory(*backups) && !boost::filesystem::is_empty(*backups));
    EXPECT_TRUE(boost::filesystem::is_regular_file(*folder / "Kick One.z2o"));
}

TEST(CairoViewManPresets, TheCurrentPresetIsAnnouncedToTheHeadOfTheDisplayChain)
{
    PresetRig rig;
    std::vector<std::string> log;
    const std::string resources = AM_Test::makeTempDir("resources");
    ASSERT_TRUE(AM_Test::writeFile(resources + "/Drumkrake.txt",
                                   "CONTROL type='Layout-Stack' name='Main' bounds='0 0 400 300'\n"));
    PluginIdentity identity;
    std::strcpy(identity.makerName, "tarvo");
    std::strcpy(identity.pluginName, "Drumkrake");
    std::strcpy(identity.componentName, "Drumkrake");
    rig.vm->setProductInfo(identity);
    rig.vm->setResourcePath(AM_ViewResource::FOLDER, resources);
    float rect[4] = {0, 0, 400, 300};
    rig.vm->openGUI(rect);
    rig.vm->announceCurrentPreset();
    EXPECT_TRUE(log.empty()) << "no display chain yet";
    rig.vm->getRootView()->addChildControl(new Display(rig.vm.get(), &log), AM_ViewControl::ALL_LAYERS, false);
    rig.vm->updateDisplayChain();
    rig.bridge.findPresetList("Presets")->currentPresetName = "Snare Two";
    rig.vm->announceCurrentPreset();
    EXPECT_EQ(log, (std::vector<std::string>{"Snare Two"}));
    rig.vm->closeGUI();
}
