/*
 * Checks the parameter rows of Vindrel_Filter: the ranges and defaults they report, how a switch
 * changes some of them, and where their values live. Each test builds its own OscRig, so settings
 * made in one test do not carry over to another. A filter is given an oscillator and a slot
 * counted from 0; its values are lanes of that oscillator's parameter block, which rig.params()
 * exposes.
 */
#include "product/Vindrel_Filter.h"

#include "Vindrel_TestRig.h"

#include <gtest/gtest.h>

namespace {

using namespace VindrelTest;

TEST(VindrelFilter, SecondFilterCutoffIsAnOffset)
{
    OscRig rig;
    const ParamDef* first = rig.filt1->getParameterInfo(Vindrel_Filter::kCutoff);
    EXPECT_EQ(first->minimum, 0.0f);
    EXPECT_EQ(first->maximum, 150.0f);
    EXPECT_EQ(first->defaultValue, 150.0f);
    // Slot 1 is the second filter: the same row now runs from -150 to 150 around 0, and its value
    // is lane 1 of the cutoff array.
    Vindrel_Filter second(&rig.owner, "Filt2: Filter2", rig.osc, 1);
    const ParamDef* offset = second.getParameterInfo(Vindrel_Filter::kCutoff);
    EXPECT_EQ(offset->minimum, -150.0f);
    EXPECT_EQ(offset->maximum, 150.0f);
    EXPECT_EQ(offset->defaultValue, 0.0f);
    EXPECT_EQ(second.getParameterValuePointer(Vindrel_Filter::kCutoff), &rig.params().cutoff[1]);
    EXPECT_STREQ(static_cast<const char*>(second.getParameterValuePointer(Vindrel_Filter::kLabel)), "Filter 2");
}

TEST(VindrelFilter, RowSelectorSwitchTurnsFrequencySourcesIntoMenuSelectors)
{
    OscRig rig;
    struct Case {
        bool rowSelectors;
        int row;
        float maximum;
        int names;
    };
    // Sources are chosen by index, so 75 names give a maximum of 74.
    const Case cases[] = {{false, Vindrel_Filter::kFmSource1, 74, 75}, {false, Vindrel_Filter::kFmSource2, 74, 75},
                          {true, Vindrel_Filter::kFmSource1, 0, 0},    {true, Vindrel_Filter::kFmSource2, 0, 0},
                          {true, Vindrel_Filter::kInput, 74, 75},      {true, Vindrel_Filter::kResonanceSource, 74, 75},
                          {true, Vindrel_Filter::kDcBlock, 1, 0}};
    // The cases share one rig, so each sets the switch itself and does not depend on the case
    // before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        rig.filt1->setRowSelectors(c.rowSelectors);
        const ParamDef* def = rig.filt1->getParameterInfo(c.row);
        EXPECT_EQ(def->index, c.row == Vindrel_Filter::kDcBlock ? 0 : c.row);
        EXPECT_EQ(def->maximum, c.maximum);
        EXPECT_EQ(rig.filt1->getParameterOptions(c.row, nullptr), c.names);
        if (c.rowSelectors && c.names == 0 && c.row != Vindrel_Filter::kDcBlock) {
            EXPECT_EQ(def->flags, 0x14u);
        }
    }
}

TEST(VindrelFilter, RowsOutsideTheTableAndTheBlockAreRefused)
{
    OscRig rig;
    EXPECT_EQ(rig.filt1->getParameterInfo(14), nullptr);
    EXPECT_EQ(rig.filt1->getParameterInfo(-1), nullptr);
    EXPECT_EQ(rig.filt1->getParameterValuePointer(14), nullptr);
    EXPECT_STREQ(static_cast<const char*>(rig.filt1->getParameterValuePointer(Vindrel_Filter::kLabel)), "Filter 1");
    // Slot 4 has no lane in the block: the filter can still be built, but its cutoff has no
    // address.
    Vindrel_Filter beyond(&rig.owner, "Filt5: Filter5", rig.osc, 4);
    EXPECT_EQ(beyond.getParameterValuePointer(Vindrel_Filter::kCutoff), nullptr);
    Vindrel_Osc unassigned(&rig.owner, "PhsIV: Drumkrake");
    // A filter on an oscillator that has no block yet gives null for its cutoff, while its label
    // is available because it does not come from the block.
    Vindrel_Filter early(&rig.owner, "Filt1: Filter1", &unassigned, 0);
    EXPECT_EQ(early.getParameterValuePointer(Vindrel_Filter::kCutoff), nullptr);
    EXPECT_NE(early.getParameterValuePointer(Vindrel_Filter::kLabel), nullptr);
}

} // namespace
