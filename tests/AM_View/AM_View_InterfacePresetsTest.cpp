// The editor bridge's preset lists (made by the process-wide preset manager
// for the preset lists' editor double), the hand-over of a host-chosen
// preset, the state query of a module preset and the XML patch export.

#include "AM_View/support/AM_FakeBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "presets/AM_PresetListTestKit.h"
#include "presets/ModulePresetList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A view manager whose preset side is the preset lists' editor double.
class PresetViewMan : public AM_FakeViewMan {
public:
    AM_PresetListEditor* getPresetListEditor() override { return editor; }
    AM_PresetListEditor* editor = nullptr;
};

// The engine's state as the module selection leaves it at the moment of the read.
class StateBridge : public AM_FakeBridge {
public:
    using AM_FakeBridge::AM_FakeBridge;
    std::vector<uint8_t> readEngineState() override
    {
        ++reads;
        const std::string text = "SelMod=" + std::to_string(static_cast<int>(engine.values[selectModule]));
        return {text.begin(), text.end()};
    }
    size_t selectModule = 0;
    int reads = 0;
};

// The editor double, its instrument, and the bridge and view manager; the
// editor outlives the bridge, which deletes its lists when it goes.
struct PresetRig {
    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument = AM_PresetListTest::makeInstrument();
    AM_PresetListTest::TestEditor editor{*instrument};
    AM_FakeEngine engine;
    StateBridge bridge{engine};
    PresetViewMan viewMan;
    int32_t select = -1;
    int32_t file = -1;

    PresetRig()
    {
        select = engine.addParameter("PCore", "SelMod", "SelectModule", 0, 0, 1000, 0);
        file = engine.addParameter("PCore", "PFile", "PatchFileName", 1540, 0, 256, 0);
        engine.addModule("OSC1", "Osc1");
        engine.addParameter("OSC1", "Tune", "Osc1 Tune", 1, -24, 24, 0);
        bridge.selectModule = static_cast<size_t>(select);
        viewMan.editor = &editor;
        viewMan.bridge = &bridge;
        bridge.connect(&viewMan);
    }
    ~PresetRig()
    {
        bridge.clearModulePresetLists();
        AM_PresetListTest::tearDown(instrument);
    }
    PresetRig(const PresetRig&) = delete;
    PresetRig& operator=(const PresetRig&) = delete;

    std::vector<float> selections() const
    {
        std::vector<float> values;
        for (const AM_FakeBridge::Call& call : bridge.callsOf("update")) {
            if (call.index == select) {
                values.push_back(call.value);
            }
        }
        return values;
    }
};

} // namespace

TEST(ViewInterfacePresets, ListsAreMadeOwnedAndFoundByExactName)
{
    PresetRig rig;
    EXPECT_EQ(rig.bridge.findPresetList("Presets"), nullptr);
    rig.bridge.addModulePresetList("Presets", "Presets", kPresetListAllFormats, 64);
    ModulePresetList* presets = rig.bridge.findPresetList("Presets");
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->nameLengthLimit, 64);
    EXPECT_EQ(rig.bridge.findPresetList("Preset"), nullptr);
    EXPECT_EQ(rig.bridge.findPresetList(""), nullptr);
    EXPECT_EQ(rig.bridge.getPresetExtension(), "z2o");

    // getTuningFolder makes its list once and gives it the tuning parameter.
    const ParamDef* tune = rig.bridge.findParameterIndex("OSC1", "Tune");
    ASSERT_NE(tune, nullptr);
    const size_t clients = rig.editor.timerClients.size();
    EXPECT_EQ(rig.bridge.getTuningFolder(*tune), "Tuning");
    EXPECT_EQ(rig.bridge.getTuningFolder(*tune), "Tuning");
    EXPECT_EQ(rig.editor.timerClients.size(), clients + 1);
    ModulePresetList* tuning = rig.bridge.findPresetList("Tuning");
    ASSERT_NE(tuning, nullptr);
    EXPECT_EQ(tuning->listKind, kPresetListTuningFiles);
    EXPECT_EQ(tuning->tuningParameter, tune->index + 1);

    rig.bridge.clearModulePresetLists();
    EXPECT_EQ(rig.bridge.findPresetList("Presets"), nullptr);
    EXPECT_EQ(rig.editor.timerClients.size(), clients - 1);
}

TEST(ViewInterfacePresets, WithoutAPresetEditorNoListIsMade)
{
    PresetRig rig;
    rig.viewMan.editor = nullptr;
    AM_LogCapture log;
    rig.bridge.addModulePresetList("Presets", "Presets", kPresetListAllFormats, 0);
    EXPECT_EQ(rig.bridge.findPresetList("Presets"), nullptr);
    const ParamDef* tune = rig.bridge.findParameterIndex("OSC1", "Tune");
    EXPECT_EQ(rig.bridge.getTuningFolder(*tune), "not applicable");
    EXPECT_NE(log.take().find("not made"), std::string::npos);
}

TEST(ViewInterfacePresets, SetPresetPathHandsOverOnlyForAnUnnamedCurrentPreset)
{
    struct Case {
        const char* current;
        const char* patchFile;
        const char* shownAfterTick; // the current preset name after the list's timer tick
    };
    const Case cases[] = {
        {"...", "Drums/Kick 808 Deep.z2o_", "Kick 808 Deep"},
        {"...", "Kick.z2o_", "Kick"},
        {"...", "C:\\Presets\\Snare.fxp_", "Snare"},
        {"...", "a.bc_", "a.bc"},      // four characters or fewer keep their dot
        {"...", "", "..."},            // nothing to hand over
        {"initialize", "Drums/Kick.z2o_", "initialize"},
        {"Clap", "Drums/Kick.z2o_", "Clap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " " + c.patchFile);
        PresetRig rig;
        rig.bridge.addModulePresetList("Presets", "Presets", kPresetListAllFormats, 0);
        ModulePresetList* presets = rig.bridge.findPresetList("Presets");
        ASSERT_NE(presets, nullptr);
        presets->currentPresetName = c.current;
        rig.engine.texts[static_cast<size_t>(rig.file)] = c.patchFile;
        rig.editor.events.clear();
        rig.bridge.setPresetPath();
        presets->onTimerTick();
        EXPECT_EQ(presets->currentPresetName, c.shownAfterTick);
        EXPECT_EQ(rig.editor.eventsStartingWith("broadcast 70").size(),
                  std::string(c.shownAfterTick) != c.current ? 1u : 0u);
    }
}

TEST(ViewInterfacePresets, StateOfAModuleListSelectsTheModuleAroundTheRead)
{
    PresetRig rig;
    rig.bridge.addModulePresetList("Osc1", "OSC1", kPresetListModulePresets, 0);
    rig.bridge.addModulePresetList("Presets", "Presets", kPresetListAllFormats, 0);
    AM_LogCapture log;

    const std::vector<uint8_t> module = rig.bridge.getStateInfo("Osc1");
    const int32_t number = rig.bridge.findModuleBySubName("Osc1")->id;
    EXPECT_EQ(std::string(module.begin(), module.end()), "SelMod=" + std::to_string(number));
    EXPECT_EQ(rig.selections(), (std::vector<float>{static_cast<float>(number), 0.0f}));
    EXPECT_NE(log.take().find("setting ModuleSelect"), std::string::npos);

    // A whole-instrument list reads the state without a selection.
    const std::vector<uint8_t> whole = rig.bridge.getStateInfo("Presets");
    EXPECT_EQ(std::string(whole.begin(), whole.end()), "SelMod=0");
    EXPECT_EQ(rig.selections().size(), 2u);
    EXPECT_EQ(rig.bridge.reads, 2);
}

// This product has none of the modules the XML patch format describes.
TEST(ViewInterfacePresets, XmlPatchExportIsEmpty)
{
    PresetRig rig;
    EXPECT_TRUE(rig.bridge.exportXmlPatch(rig.bridge).empty());
    EXPECT_TRUE(rig.bridge.exportXmlPatch(*rig.instrument).empty());
}
