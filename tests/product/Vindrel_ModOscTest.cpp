/*
 * Checks the parameter rows of Vindrel_ModOsc and the conversion it applies to PMDpt once an older
 * patch has been read. The conversion test sets both oscillators up through the rig, replays the
 * broadcasts of a patch load, then reads the depths back and inspects the notifications the owner
 * recorded. The remaining tests compare names, ranges, labels and storage of rows with fixed
 * expectations.
 */
#include "product/Vindrel_ModOsc.h"

#include "Vindrel_TestRig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace VindrelTest;

// One patch load: the revision it reports, the first oscillator's PMRes, the quality setting, and
// the PMDpt expected afterwards when it starts at 80.
struct ConversionCase {
    int32_t revision;
    int pmResolution;
    int quality;
    float expectedDepth;
};

class VindrelModOscConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(VindrelModOscConversion, OldLinearPatchesAt2xGetHalfTheDepth)
{
    const ConversionCase& c = GetParam();
    OscRig rig;
    rig.set(rig.osc1, "PMRes", static_cast<float>(c.pmResolution));
    rig.set(rig.osc1, "PMDpt", 80.0f);
    rig.set(rig.osc2, "PMDpt", 80.0f);  // Osc2 stays at "PM coarse"
    rig.params().quality = c.quality;
    // Drops whatever the setup above recorded, so the counts below belong to the broadcasts alone.
    rig.owner.notifications.clear();
    // The parameter manager's broadcast: 0 when it starts reading, the revision at the end.
    rig.recorder->broadcast(0, 89, 0, nullptr);
    rig.recorder->broadcast(0, 89, c.revision, nullptr);
    // One halving of 80 gives 40 and two would give 20, so this also shows that the depth is not
    // converted at both broadcasts.
    EXPECT_FLOAT_EQ(rig.get(rig.osc1, "PMDpt"), c.expectedDepth);
    EXPECT_FLOAT_EQ(rig.get(rig.osc2, "PMDpt"), 80.0f);
    // A converted depth must be announced exactly once, under the catalogue index of the first
    // oscillator's PMDpt; an unchanged one must not be announced.
    if (c.expectedDepth != 80.0f) {
        ASSERT_EQ(rig.owner.notifications.size(), 1u);
        EXPECT_EQ(rig.owner.notifications[0].first, 1);
        EXPECT_EQ(rig.owner.notifications[0].second, rig.owner.indexOf(rig.osc1, "PMDpt"));
    } else {
        EXPECT_TRUE(rig.owner.notifications.empty());
    }
}

// Revisions 1 and 2402 convert while 0 and 2403 do not, which pins both ends of the range. The
// last three cases each change one condition of the first, PMRes or quality, and lose the halving.
INSTANTIATE_TEST_SUITE_P(Revisions, VindrelModOscConversion,
                         testing::Values(ConversionCase{2402, 3, 0, 40.0f},   // lin 100Hz
                                         ConversionCase{1, 4, 0, 40.0f},      // lin 1kHz
                                         ConversionCase{2403, 3, 0, 80.0f},   // newer patch
                                         ConversionCase{12001, 4, 0, 80.0f},  // a patch without revision
                                         ConversionCase{0, 3, 0, 80.0f},
                                         ConversionCase{2402, 2, 0, 80.0f},   // PM coarse
                                         ConversionCase{2402, 5, 0, 80.0f},   // rel fine
                                         ConversionCase{2402, 3, 1, 80.0f}),  // rendered at 4x
                         [](const testing::TestParamInfo<ConversionCase>& info) {
                             // GoogleTest needs a unique name without spaces or punctuation for
                             // each case, so the three inputs are joined, as in
                             // Revision2402Resolution3Quality0.
                             return "Revision" + std::to_string(info.param.revision) + "Resolution" +
                                    std::to_string(info.param.pmResolution) + "Quality" +
                                    std::to_string(info.param.quality);
                         });

TEST(VindrelModOsc, ValueNamesReportTheNamedChoices)
{
    OscRig rig;
    struct Case {
        int row;
        int count;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {Vindrel_ModOsc::kTuneMode, 4, "Semitone", "Hertz"},
        {Vindrel_ModOsc::kFineType, 3, "Cents", "Beats"},
        {Vindrel_ModOsc::kPhaseReset, 3, "random", "catch"},
        {Vindrel_ModOsc::kPmResolution, 7, "PM fine", "rel coarse"},
        {Vindrel_ModOsc::kFmResolution, 3, "Cents", "50 Semi"},
        {Vindrel_ModOsc::kPdWave1, 8, "Saw", "Res III"},
        {Vindrel_ModOsc::kPdWave2, 9, "Same", "Res III"},
        {Vindrel_ModOsc::kFractalType, 4, "off", "Max"},
        {Vindrel_ModOsc::kPmSource, 75, "none", "StackIndex"},
        {Vindrel_ModOsc::kFractalSource, 75, "none", "StackIndex"},
        {Vindrel_ModOsc::kTune, 0, nullptr, nullptr},
        {Vindrel_ModOsc::kLabel, 0, nullptr, nullptr},
        {25, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const FixedString32* names = nullptr;
        // A wrong count ends the test here, before it is used to index the names; rows without
        // choices expect 0 and their pointer is not read.
        ASSERT_EQ(rig.osc1->getParameterOptions(c.row, &names), c.count);
        if (c.count > 0) {
            EXPECT_EQ(names[0].view(), c.first);
            EXPECT_EQ(names[c.count - 1].view(), c.last);
        }
    }
}

TEST(VindrelModOsc, SourceRowsAndLabels)
{
    OscRig rig;
    for (int row : {Vindrel_ModOsc::kPmSource, Vindrel_ModOsc::kFmSource, Vindrel_ModOsc::kVolumeSource,
                    Vindrel_ModOsc::kPdSource, Vindrel_ModOsc::kFractalSource}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rig.osc2->getParameterInfo(row)->maximum, 74.0f);
        EXPECT_EQ(rig.osc2->getParameterInfo(row)->index, row);
    }
    // Seven choices numbered from 0 make 6 the highest value.
    EXPECT_EQ(rig.osc2->getParameterInfo(Vindrel_ModOsc::kPmResolution)->maximum, 6.0f);
    EXPECT_STREQ(static_cast<const char*>(rig.osc1->getParameterValuePointer(Vindrel_ModOsc::kLabel)), "OSC 1");
    EXPECT_STREQ(static_cast<const char*>(rig.osc2->getParameterValuePointer(Vindrel_ModOsc::kLabel)), "OSC 2");
    EXPECT_EQ(rig.osc1->getParameterValuePointer(25), nullptr);
    EXPECT_EQ(rig.osc1->getParameterInfo(25), nullptr);
    // Only the second oscillator is written, so lane 1 takes 70 and lane 0 stays at 50.
    rig.set(rig.osc2, "Vol", 70.0f);
    EXPECT_FLOAT_EQ(rig.params().volume[1], 70.0f);
    EXPECT_FLOAT_EQ(rig.params().volume[0], 50.0f);
    EXPECT_EQ(rig.osc1->getChannelCount(), 2);
}

} // namespace
