/*
 * Checks that the input rows of Vindrel_Lag offer the oscillator's source list, and that each lag
 * keeps its values in its own pair of lanes in the parameter block.
 */
#include "product/Vindrel_Lag.h"

#include "Vindrel_TestRig.h"

#include <gtest/gtest.h>

namespace {

using namespace VindrelTest;

TEST(VindrelLag, InputsChooseFromTheOscillatorSources)
{
    OscRig rig;
    for (int row : {Vindrel_Lag::kInput, Vindrel_Lag::kInput2}) {
        SCOPED_TRACE(row);
        const ParamDef* def = rig.lag1->getParameterInfo(row);
        EXPECT_EQ(def->index, row);
        EXPECT_EQ(def->maximum, 74.0f);
        const FixedString32* names = nullptr;
        EXPECT_EQ(rig.lag1->getParameterOptions(row, &names), 75);
        EXPECT_EQ(names, rig.osc->getSourceNames());
    }
    // The marker gives the pointer a known address, so the test can tell that a row without names
    // returns 0 and leaves the caller's pointer as it was.
    const FixedString32 marker[1] = {};
    const FixedString32* untouched = marker;
    EXPECT_EQ(rig.lag1->getParameterOptions(Vindrel_Lag::kAttack, &untouched), 0);
    EXPECT_EQ(untouched, marker);
    EXPECT_EQ(rig.lag1->getParameterInfo(Vindrel_Lag::kAttack)->maximum, 10.0f);
}

TEST(VindrelLag, InstancesArePairsInTheBlock)
{
    OscRig rig;
    Vindrel_Lag second(&rig.owner, "Lag2: Lag2", rig.osc, 1);
    auto* attack0 = static_cast<float*>(rig.lag1->getParameterValuePointer(Vindrel_Lag::kAttack));
    // A lag takes two neighbouring floats, so slot 1 starts two past slot 0; slot 2 below lies
    // beyond the block and gets null.
    EXPECT_EQ(static_cast<float*>(second.getParameterValuePointer(Vindrel_Lag::kAttack)), attack0 + 2);
    EXPECT_EQ(second.getParameterValuePointer(Vindrel_Lag::kInput), &rig.params().lagInputs[1][0]);
    Vindrel_Lag beyond(&rig.owner, "Lag3: Lag3", rig.osc, 2);
    EXPECT_EQ(beyond.getParameterValuePointer(Vindrel_Lag::kAttack), nullptr);
    EXPECT_STREQ(static_cast<const char*>(rig.lag1->getParameterValuePointer(Vindrel_Lag::kLabel)), "Lag 1");
    EXPECT_EQ(rig.lag1->getParameterInfo(5), nullptr);
    EXPECT_EQ(rig.lag1->getParameterValuePointer(5), nullptr);
}

} // namespace
