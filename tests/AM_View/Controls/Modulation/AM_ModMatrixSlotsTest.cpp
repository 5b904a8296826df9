// The modulation-matrix slot list: recognised by module and parameter names
// over the fake bridge, built once and kept by the bridge, and empty for
// the instrument's own engine (it has no module "MM" and digits).

#include "AM_View/Controls/Modulation/AM_ModMatrixSlots.h"

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_EngineBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/Drumkrake_AudioMan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Modules with chosen parameter names are registered in an engine, and the slot list built from
// them is compared as short texts. The list belongs to the bridge: the first call builds it and
// later calls return the same object. The second test runs the same query on the real engine,
// where the list is computed but empty.
void addParameters(AM_FakeEngine& engine, const char* module, const std::vector<const char*>& names)
{
    engine.addModule(module);
    for (const char* name : names) {
        engine.addParameter(module, name, name, 0, 0, 1);
    }
}

// Gives "MM3:2" for a slot MM3 with two destinations, so order, name and count are compared at
// once.
std::vector<std::string> describe(const ModMatrixSlotList& list)
{
    std::vector<std::string> out;
    for (const ModMatrixSlot& slot : list.slots) {
        out.push_back(slot.moduleName + ":" + std::to_string(slot.destinationCount));
    }
    return out;
}

TEST(ModMatrixSlots, FoundByNameWithSourceViaAndTheirDestinationsOnceForTheBridge)
{
    AM_EditorRig rig;
    const std::vector<const char*> full = {"Source", "Via", "Dest1"};
    // The first four names fail although their parameters are complete: no digits, a letter after
    // the digit, two bytes that are not ASCII digits, and a character before "MM".
    addParameters(rig.engine, "MM", full);
    addParameters(rig.engine, "MM1a", full);
    addParameters(rig.engine, "MM\xd9\xa3", full);
    addParameters(rig.engine, "xMM1", full);
    // Destinations are counted from 1 up to the first gap. Dest3 is absent, so Dest4 is ignored
    // and the count is 2.
    addParameters(rig.engine, "MM3", {"Source", "Via", "Dest1", "Dest2", "Dest4"});
    // MM2 lacks Via and MM4 lacks Dest1, and either is enough to be left out.
    addParameters(rig.engine, "MM2", {"Source", "Dest1"});
    addParameters(rig.engine, "MM4", {"Source", "Via", "Dest2"});
    addParameters(rig.engine, "MM12", full);
    rig.connect();

    const ModMatrixSlotList& list = listModMatrixSlots(rig.bridge);
    EXPECT_TRUE(list.computed);
    EXPECT_EQ(list.bridge, &rig.bridge);
    EXPECT_EQ(describe(list), (std::vector<std::string>{"MM3:2", "MM12:1"}));
    ASSERT_FALSE(list.slots.empty());
    EXPECT_EQ(list.slots[0].provider, &rig.bridge);

    // Modules the engine gains afterwards are not seen, even after a reconnect.
    addParameters(rig.engine, "MM5", full);
    rig.connect();
    const ModMatrixSlotList& again = listModMatrixSlots(rig.bridge);
    EXPECT_EQ(&again, &list);
    // The same address alone would not reveal a list rebuilt in place, so the contents are
    // compared too.
    EXPECT_EQ(describe(again), (std::vector<std::string>{"MM3:2", "MM12:1"}));
}

TEST(ModMatrixSlots, TheInstrumentsEngineHasNone)
{
    auto product = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
    product->setPluginFormat("CLAP");
    product->setHostName("Test Host");
    product->createCoreObjects();
    {
        // The inner scope destroys the bridge and the view manager before the product, which the
        // bridge refers to, begins its shutdown.
        AM_FakeViewMan viewMan;
        AM_EngineBridge bridge(*product);
        viewMan.bridge = &bridge;
        bridge.connect(&viewMan);
        // Rules out that the list is empty merely because the engine has no modules.
        ASSERT_GT(bridge.getNumModules(), 0);
        const ModMatrixSlotList& list = listModMatrixSlots(bridge);
        EXPECT_TRUE(list.computed);
        EXPECT_TRUE(list.slots.empty());
    }
    product->beginShutdown();
}

} // namespace
