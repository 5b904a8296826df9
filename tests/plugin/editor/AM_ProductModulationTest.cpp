// A modulation assigner in the product's editor, headless over the real
// instrument: dragged through the view manager onto the skin's "VCA1
// ModSrc" rotary switch it sets that source selector, as one undo step the
// release closes; the sub-list selector beside it takes nothing, and a
// modulation table lists the selector with its depth "ModDpt".

#include "AM_PluginEditorSupport.h"

#include "AM_View/AM_ModSources.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/Modulation/AM_View_ModulationTable.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "plugin/editor/AM_Base_View_Interface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ProductModulation : public ::testing::Test {
protected:
    void SetUp() override
    {
        core = makeInstrumentCore();
        ASSERT_TRUE(core);
        bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
        viewMan = std::make_unique<AM_HeadlessViewMan>(bridge.get());
        float rect[4] = {0, 0, 1200, 600};
        openProductEditor(*viewMan, *core, rect);
    }
    void TearDown() override { closeProductEditor(viewMan, bridge); }
    AM_ViewControl* find(const char* name) { return findProductControl(*viewMan, name); }

    /// Shows the page that holds control; false when no page does.
    bool showPageOf(AM_ViewControl* control)
    {
        for (int32_t page = 0; page < 8; ++page) {
            bridge->setPage(page);
            if (control->isShown(true)) {
                return true;
            }
        }
        return false;
    }

    RecordingHost host;
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    std::unique_ptr<AM_HeadlessViewMan> viewMan;
};

TEST_F(ProductModulation, AnAssignerDraggedOntoTheVcaSelectorSetsItAsOneUndoStep)
{
    AM_ViewControl* modSrc = find("VCA1 ModSrc");
    ASSERT_NE(modSrc, nullptr);
    const ParamDef* selector = modSrc->getPortParameter(0);
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(showPageOf(modSrc));
    AM_View_Interface& view = *viewMan->getViewInterface();
    const std::vector<FixedString32> names = AM_ModSources::names(view);
    ASSERT_GT(names.size(), 2u);

    // The assigner in the selector's panel, where the panel has nothing else.
    AM_ViewControl* root = viewMan->getRootView();
    ASSERT_NE(root, nullptr);
    auto* panel = dynamic_cast<AM_ViewControl*>(modSrc->getParent());
    ASSERT_NE(panel, nullptr);
    const float* area = panel->getBounds();
    AM_View_ModAssigner* assigner = nullptr;
    for (float y = area[1] + 2; y + 12 < area[1] + area[3] && !assigner; y += 4) {
        for (float x = area[0] + 2; x + 24 < area[0] + area[2] && !assigner; x += 4) {
            const float probe[2] = {x + 10, y + 6};
            if (root->findControlAt(probe, false, nullptr) != panel) {
                continue;
            }
            const float rect[4] = {x, y, 20, 12};
            auto* made = dynamic_cast<AM_View_ModAssigner*>(viewMan->createControl("ModAssigner", rect));
            ASSERT_NE(made, nullptr);
            panel->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
            made->setEditMode(false);
            made->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
            assigner = made;
        }
    }
    ASSERT_NE(assigner, nullptr);
    assigner->setModSource(names[2].text);
    const int32_t stepsBefore = viewMan->getUndoHistory().getStepCount();

    const float* from = assigner->getBounds();
    const float press[2] = {from[0] + 10, from[1] + 6};
    const float* to = modSrc->getBounds();
    const float drop[2] = {to[0] + to[2] / 2, to[1] + to[3] / 2};
    viewMan->mouseDown(press, 0);
    ASSERT_EQ(viewMan->getPressedControl(), assigner);
    viewMan->mouseMoved(drop);
    EXPECT_EQ(assigner->getTarget(), modSrc);
    viewMan->mouseUp(drop);
    EXPECT_EQ(core->engine().getParameterValue(selector->index, false), 2.0f);
    EXPECT_EQ(viewMan->getUndoHistory().getStepCount(), stepsBefore + 1) << "closed by the release";

    // The sub-list selector of the same module takes no source.
    const ParamDef* vca = view.findParameterIndex("VCA1", "VCA");
    ASSERT_NE(vca, nullptr);
    EXPECT_NE(vca->flags & AM_ParamFlagChoicesAreSubList, 0u);
    EXPECT_FALSE(AM_ModSources::isSourceSelector(*vca));

    // A modulation table watching the source lists the selector and its depth.
    const float tableRect[4] = {0, 0, 430, 12};
    auto* table = dynamic_cast<AM_View_ModulationTable*>(viewMan->createControl("ModulationTable", tableRect));
    ASSERT_NE(table, nullptr);
    root->addChildControl(table, AM_ViewControl::ALL_LAYERS, false);
    table->readLayoutProperty("watchedModSource", 1, names[2].text);
    const ParamDef* depth = view.findParameterIndex("VCA1", "ModDpt");
    bool listed = false;
    for (const ModulationTableRow& row : table->getRows()) {
        if (row.selector->index == selector->index) {
            listed = true;
            EXPECT_EQ(row.depth, depth);
        }
    }
    EXPECT_TRUE(listed);

    viewMan->getUndoHistory().undo();
    EXPECT_NE(core->engine().getParameterValue(selector->index, false), 2.0f);
}

} // namespace
