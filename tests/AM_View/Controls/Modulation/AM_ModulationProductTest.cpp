// The modulation views over the instrument's own engine through the bridge:
// it has no matrix slots, so an assigner dropped on the skin's "VCA1 ModSrc"
// rotary switch sets that selector with one undo step, the sub-list
// selector "VCA" takes nothing, and the modulation table lists the selector
// with its companion depth "ModDpt".

#include "AM_View/AM_ModSources.h"
#include "AM_View/Controls/Modulation/AM_ModMatrixSlots.h"
#include "AM_View/Controls/Modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/Modulation/AM_View_ModulationTable.h"
#include "AM_View/Controls/Knobs/AM_View_KnobInt.h"
#include "AM_View/support/AM_EngineBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_TestControls.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/Drumkrake_AudioMan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A source dragged onto a rotary switch travels through the bridge into the instrument's real
// engine, and both the parameter value and the modulation table are checked for it. The controls
// are placed on one pane that is also the view manager's root, where the assigner looks for its
// target. With no matrix slots in this engine, the drop can only set the selector directly. The
// undo comes last, because the table must be read while the source is still selected.
TEST(ModulationProduct, AnAssignerSetsTheVcaModulationSelectorAndTheTableListsIt)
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
        EXPECT_TRUE(listModMatrixSlots(bridge).slots.empty());

        const float whole[4] = {0, 0, 400, 300};
        AM_ViewControl* top = AM_TestPane::create(&viewMan, whole);
        top->setName("Top");
        viewMan.addTopControl(top, nullptr);
        top->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        viewMan.rootView = top;
        // Every control joins the pane and leaves edit mode before it is used. The lambda returns
        // the base type, hence the casts where a derived one is needed.
        auto place = [&](AM_ViewControl* control) {
            top->addChildControl(control, AM_ViewControl::ALL_LAYERS, false);
            control->setEditMode(false);
            return control;
        };
        const float switchRect[4] = {20, 20, 28, 28};
        AM_ViewControl* modSrc = place(AM_View_KnobInt::create(&viewMan, switchRect));
        const ParamDef* selector = bridge.findParameterIndex("VCA1", "ModSrc");
        ASSERT_NE(selector, nullptr);
        modSrc->connectParameter(0, selector);
        const float vcaRect[4] = {80, 20, 28, 28};
        AM_ViewControl* vca = place(AM_View_KnobInt::create(&viewMan, vcaRect));
        vca->connectParameter(0, bridge.findParameterIndex("VCA1", "VCA"));

        // The position in this table is the source number, so names[2] must resolve to 2. Taking
        // the name from the engine keeps the test independent of its wording.
        const std::vector<FixedString32> names = AM_ModSources::names(bridge);
        ASSERT_GT(names.size(), 2u);
        const std::string source = names[2].text;
        const float assignerRect[4] = {200, 250, 64, 12};
        auto* assigner = static_cast<AM_View_ModAssigner*>(place(AM_View_ModAssigner::create(&viewMan, assignerRect)));
        assigner->setModSource(source.c_str());
        EXPECT_EQ(assigner->resolveSourceNumber(), 2);

        int32_t number = -1;
        EXPECT_FALSE(vca->acceptsModSource(source.c_str(), &number)) << "VCA1 VCA holds sub-list choices";
        // The press lies inside the assigner, which spans x 200 to 264 and y 250 to 262. The drop
        // is the centre of the 28 by 28 switch at (20, 20).
        const float press[2] = {210, 255};
        const float drop[2] = {34, 34};
        ASSERT_TRUE(assigner->mouseDown(press, 0));
        assigner->mouseDrag(drop);
        // Must be checked between drag and release, since the target is set only during the drag.
        EXPECT_EQ(assigner->getTarget(), modSrc);
        assigner->mouseUp(drop);
        viewMan.closeUndoStep();
        EXPECT_EQ(bridge.getParameterValue(selector->index, false), 2.0f);
        ASSERT_EQ(viewMan.undoHistory.getStepCount(), 1);

        const float tableRect[4] = {10, 100, 430, 12};
        auto* table = static_cast<AM_View_ModulationTable*>(place(AM_View_ModulationTable::create(&viewMan, tableRect)));
        table->readLayoutProperty("watchedModSource", 1, source.c_str());
        const ParamDef* depth = bridge.findParameterIndex("VCA1", "ModDpt");
        // Without this flag an empty table would pass, as the loop body would never run.
        bool listed = false;
        for (const ModulationTableRow& row : table->getRows()) {
            if (row.selector->index == selector->index) {
                listed = true;
                EXPECT_EQ(row.depth, depth);
            }
        }
        EXPECT_TRUE(listed);

        viewMan.undoHistory.undo();
        // Checks only that 2 is gone, so no particular default of the selector is assumed.
        EXPECT_NE(bridge.getParameterValue(selector->index, false), 2.0f);
        // The controls are deleted while the bridge they are connected to still exists. Bridge and
        // view manager then go at the end of the scope, before the product shuts down.
        viewMan.deleteControls();
    }
    product->beginShutdown();
}

} // namespace
