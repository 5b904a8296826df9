// The shipping view manager (the Linux one, without a window) over the
// product's bridge and skin: what the editor's own commands need of the
// bridge comes through the view manager the product makes, not through a
// test's view manager. "init" from the information display asks, and OK
// loads the init patch into the engine through the editor's one preset
// load: one undo step, one host notice. A preset saved through the view
// manager is one undo step as well.

#include "AM_PluginEditorSupport.h"

#include "AM_View/AM_UndoHistory.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Text/AM_View_InfoDisplay.h"
#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "presets/ModulePresetList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The shipping view manager with its save of a preset (the save dialog's answer) callable.
struct SavingViewMan : AM_Cairo_ViewMan {
    using AM_Cairo_ViewMan::AM_Cairo_ViewMan;
    using AM_Cairo_ViewMan::savePresetInto;
};

class ProductCairoViewMan : public ::testing::Test {
protected:
    void SetUp() override
    {
        core = makeInstrumentCore();
        ASSERT_TRUE(core);
        bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
        viewMan = std::make_unique<SavingViewMan>(bridge.get(), 0, nullptr, nullptr);
        float rect[4] = {0, 0, 1200, 600};
        openProductEditor(*viewMan, *core, rect);
        display = dynamic_cast<AM_View_InfoDisplay*>(findProductControl(*viewMan, "InfoDisplay"));
    }
    void TearDown() override { closeProductEditor(viewMan, bridge); }
    std::string coreText(const char* name)
    {
        const auto* text = static_cast<const char*>(core->engine().getParameterData(
            core->engine().getParameterIndex("PCore", name)));
        return text ? text : "";
    }
    long notices() const { return std::count(host.events.begin(), host.events.end(), "P"); }
    // The display's menu after a plain click; the number of the entry titled title (0: none).
    int32_t menuEntry(const std::string& title)
    {
        const float* b = display->getBounds();
        const float point[2] = {b[0] + 10.0f, b[1] + 10.0f};
        display->mouseDown(point, 0);
        const std::vector<AM_MenuEntry> entries = viewMan->getMenuEntries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].title && title == entries[i].title) {
                return static_cast<int32_t>(i) + 1;
            }
        }
        return 0;
    }

    RecordingHost host;
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    std::unique_ptr<SavingViewMan> viewMan;
    AM_View_InfoDisplay* display = nullptr;
};

// Guards the shipping view manager answering no preset side: "init" then
// logged that the editor has no "Presets" list and loaded nothing.
TEST_F(ProductCairoViewMan, InitFromTheInformationDisplayLoadsTheInitPatch)
{
    ASSERT_NE(display, nullptr);
    EXPECT_NE(viewMan->getPresetListEditor(), nullptr) << "the bridge hands its preset side over";
    ASSERT_NE(bridge->findPresetList("Presets"), nullptr);
    const ParamDef* cutoff = core->engine().findParameter("Filt1", "Cutoff");
    ASSERT_NE(cutoff, nullptr);
    auto fresh = makeInstrumentCore();
    const float initial = fresh->engine().getParameterValue(cutoff->index, false);
    const float moved = initial == cutoff->minimum ? cutoff->maximum : cutoff->minimum;
    bridge->updateParameter(cutoff->index, &moved);
    ASSERT_EQ(core->engine().getParameterValue(cutoff->index, false), moved);

    const int32_t init = menuEntry("init");
    ASSERT_GT(init, 0);
    ASSERT_TRUE(viewMan->chooseMenuEntry(init));
    viewMan->idle();
    ASSERT_NE(viewMan->getCurrentJob(), nullptr) << "init asks first";
    viewMan->closeUndoStep();
    const int32_t steps = viewMan->getUndoHistory().getStepCount();
    const long before = notices();
    const std::string file = coreText("PFile");
    viewMan->executeCommand(AM_ViewMan::commandCode("mmCC"), nullptr);
    EXPECT_EQ(core->engine().getParameterValue(cutoff->index, false), initial) << "the init patch is loaded";
    EXPECT_EQ(viewMan->getUndoHistory().getStepCount(), steps + 1);
    EXPECT_EQ(notices(), before + 1) << "the host hears of the init patch once";
    EXPECT_EQ(coreText("PFile"), "") << "no preset file is named";

    // The skin's undo button takes the step back through the editor's command.
    AM_ViewControl* undo = findProductControl(*viewMan, "UndoButton");
    ASSERT_NE(undo, nullptr);
    const float* b = undo->getBounds();
    const float point[2] = {b[0] + b[2] * 0.5f, b[1] + b[3] * 0.5f};
    undo->mouseDown(point, 0);
    undo->mouseUp(point);
    EXPECT_EQ(core->engine().getParameterValue(cutoff->index, false), moved) << "one undo brings the sound back";
    EXPECT_EQ(coreText("PFile"), file);
}

// A preset saved through the view manager is one "preset" undo step, made
// by the editor around the list's save; a refused name makes none.
TEST_F(ProductCairoViewMan, ASavedPresetIsOneUndoStep)
{
    AM_UndoHistory& history = viewMan->getUndoHistory();
    const std::string file = coreText("PFile");
    const std::string current = bridge->findPresetList("Presets")->currentPresetName;
    for (const auto& [name, saves] : {std::pair{"", false}, std::pair{"Mine", true}}) {
        SCOPED_TRACE(name);
        viewMan->closeUndoStep();
        const int32_t steps = history.getStepCount();
        EXPECT_EQ(viewMan->savePresetInto("Presets", name), saves);
        viewMan->closeUndoStep();
        EXPECT_EQ(history.getStepCount(), steps + (saves ? 1 : 0));
    }
    EXPECT_EQ(coreText("PFile"), "Mine.z2o");
    history.undo();
    EXPECT_EQ(coreText("PFile"), file) << "undo takes the saved preset's name back";
    EXPECT_EQ(bridge->findPresetList("Presets")->currentPresetName, current);
}

} // namespace
