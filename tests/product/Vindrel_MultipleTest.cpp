/*
 * Checks that the input rows of Vindrel_Multiple are fitted to the oscillator's source list while
 * its gain rows stay common to the instances, and that each instance writes its own lane of the
 * parameter block.
 */
#include "product/Vindrel_Multiple.h"

#include "Vindrel_TestRig.h"

#include <gtest/gtest.h>

namespace {

using namespace VindrelTest;

TEST(VindrelMultiple, InputsAreAdjustedCopiesGainsTheStaticRows)
{
    OscRig rig;
    // The loop relies on the input rows being numbered consecutively from kIn1A to kIn2B.
    for (int row = Vindrel_Multiple::kIn1A; row <= Vindrel_Multiple::kIn2B; ++row) {
        SCOPED_TRACE(row);
        const ParamDef* def = rig.multi1->getParameterInfo(row);
        EXPECT_EQ(def->maximum, 74.0f);
        EXPECT_EQ(def->index, row);
        EXPECT_EQ(def->flags, 0u);
        EXPECT_EQ(rig.multi1->getParameterOptions(row, nullptr), 75);
    }
    // The gain rows are shared, unadjusted, by every multiple.
    EXPECT_EQ(rig.multi1->getParameterInfo(Vindrel_Multiple::kGain12),
              rig.multi2->getParameterInfo(Vindrel_Multiple::kGain12));
    EXPECT_EQ(rig.multi1->getParameterInfo(Vindrel_Multiple::kGain34)->defaultValue, 100.0f);
    EXPECT_EQ(rig.multi1->getParameterOptions(Vindrel_Multiple::kGain12, nullptr), 0);
    EXPECT_EQ(rig.multi1->getParameterInfo(8), nullptr);
}

TEST(VindrelMultiple, SecondMultipleWritesTheSecondLane)
{
    OscRig rig;
    // Both writes go through the second multiple, so lane 1 takes 12 and 25 while lane 0 must
    // still hold 0 and 100.
    rig.set(rig.multi2, "In2B", 12.0f);
    rig.set(rig.multi2, "Gain34", 25.0f);
    EXPECT_EQ(rig.params().in2B[1], 12);
    EXPECT_EQ(rig.params().in2B[0], 0);
    EXPECT_FLOAT_EQ(rig.params().gain34[1], 25.0f);
    EXPECT_FLOAT_EQ(rig.params().gain34[0], 100.0f);
    EXPECT_STREQ(static_cast<const char*>(rig.multi2->getParameterValuePointer(Vindrel_Multiple::kLabel)),
                 "Multiple 2");
    EXPECT_EQ(rig.multi2->getParameterValuePointer(8), nullptr);
}

} // namespace
