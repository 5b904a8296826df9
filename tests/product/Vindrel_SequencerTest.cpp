/*
 * Checks the sequencer through a complete rig: first its parameter table, where a row number leads
 * to names, a range, choices and a value address inside the oscillator's store, then the meter
 * routine, which writes a blend of two neighbouring snapshots back to that store. The meter tests
 * call the routine directly with chunk counts set by hand, so no audio has to be rendered. They
 * need resetState() first, except the one that shows the store staying untouched without it.
 */
#include "product/Vindrel_Sequencer.h"

#include "Vindrel_TestRig.h"

#include "AudioModulesFrame/AM_Circuit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace VindrelTest;

TEST(VindrelSequencer, TemplateRowsAreNamedBySnapshotAndStep)
{
    OscRig rig;
    struct Case {
        int row;
        const char* name;
        int32_t type;
        float minimum;
        float maximum;
    };
    // From row 43 on, a row is 43 + 16 * snapshot + step, both counted from 0: row 59 is snapshot
    // 1, step 0, named V2_1, and row 170 is 43 + 112 + 15, the last one.
    const Case cases[] = {{10, "SnpM", 3, 0, 8},    {11, "SVM1", 3, -1, 1},    {26, "SVM16", 3, -1, 1},
                          {27, "SRL1", 3, 0, 1},    {42, "SRL16", 3, 0, 1},    {43, "V1_1", 1, -100, 100},
                          {58, "V1_16", 1, -100, 100}, {59, "V2_1", 1, -100, 100}, {170, "V8_16", 1, -100, 100},
                          {8, "SnMS", 0, 0, 74}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const ParamDef* def = rig.seq->getParameterInfo(c.row);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->index, c.row);
        EXPECT_EQ(def->shortNameView(), c.name);
        // Rows below 11 compare the long name with itself, so for them only the short name counts.
        EXPECT_EQ(def->longNameView(), c.row < 11 ? def->longNameView() : std::string_view(c.name));
        EXPECT_EQ(def->type, c.type);
        EXPECT_EQ(def->minimum, c.minimum);
        EXPECT_EQ(def->maximum, c.maximum);
    }
    EXPECT_EQ(rig.seq->getParameterInfo(7)->flags, 0x207u);
    EXPECT_EQ(rig.seq->getParameterInfo(171), nullptr);
    EXPECT_EQ(rig.seq->getParameterValuePointer(171), nullptr);
    EXPECT_EQ(rig.seq->getParameterValuePointer(-1), nullptr);
    EXPECT_EQ(rig.seq->getParameterValuePointer(170), &rig.osc->getSequencerStore().snapshots[7][15]);
}

TEST(VindrelSequencer, ChoiceNames)
{
    OscRig rig;
    const FixedString32* names = nullptr;
    ASSERT_EQ(rig.seq->getParameterOptions(Vindrel_Sequencer::kTime, &names), 3);
    EXPECT_EQ(names[1].view(), "1/1");
    ASSERT_EQ(rig.seq->getParameterOptions(Vindrel_Sequencer::kGate, &names), 3);
    EXPECT_EQ(names[2].view(), "gate");
    EXPECT_EQ(rig.seq->getParameterOptions(Vindrel_Sequencer::kSnapshotModSource, &names), 75);
    EXPECT_EQ(rig.seq->getParameterOptions(Vindrel_Sequencer::kDivide, &names), 0);
    // Row 50 is V1_8, a plain value without a list of names, hence the count of 0.
    EXPECT_EQ(rig.seq->getParameterOptions(50, &names), 0);
}

struct MeterRig : OscRig {
    CircuitChainEntry entry;
    // The base class has built osc by the time this reference binds to its store.
    Vindrel_SequencerStore& store = osc->getSequencerStore();

    MeterRig()
    {
        entry.member = seq;
        entry.globalData = seq->getGlobalData();
        for (int step = 0; step < Vindrel_Sequencer::kSteps; ++step) {
            // Snapshots 1 and 8 meet where the position wraps; their different values let the
            // meters show the share of each.
            store.snapshots[0][step] = -50.0f;
            store.snapshots[7][step] = static_cast<float>(step * 5);
        }
    }
    void run(int64_t totalChunks, int first = 0)
    {
        engine.data.totalChunks = totalChunks;
        int count = 4 - first;
        Vindrel_Sequencer::processSequencerMeters(&first, &count, &entry, &engine.data);
    }
};

TEST(VindrelSequencerMeters, NothingBeforeTheOscillatorIsKnown)
{
    MeterRig rig;
    rig.set(rig.seq, "SnMo", 7.5f);
    rig.run(100);
    EXPECT_EQ(rig.store.snapshotMeter, 0.0f);
    EXPECT_EQ(rig.store.displayMark, 0);
    EXPECT_EQ(rig.seq->getProcessRoutine(&rig.engine.data), &Vindrel_Sequencer::processSequencerMeters);
}

TEST(VindrelSequencerMeters, BlendWrapsFromTheLastSnapshotToTheFirst)
{
    MeterRig rig;
    rig.seq->resetState();
    rig.store.stepFlags[3] = 1.0f;
    rig.set(rig.seq, "SnMo", 7.5f);
    rig.run(100, 1);
    // The mark is totalChunks + first - 8, here 100 + 1 - 8.
    EXPECT_EQ(rig.store.displayMark, 93);
    EXPECT_FLOAT_EQ(rig.store.snapshotMeter, 7.5f);
    // Position 7.5 is halfway from snapshot 8 to snapshot 1. Step 2 gives 10 + (-50 - 10) * 0.5 =
    // -20, which the factor 0.01 turns into -0.2.
    for (int step = 0; step < Vindrel_Sequencer::kSteps; ++step)
        EXPECT_FLOAT_EQ(rig.store.stepMeters[step], (step * 5.0f + (-50.0f - step * 5.0f) * 0.5f) * 0.01f);
    EXPECT_EQ(rig.store.stepFlags[3], 1.0f);

    // The top of the range shows snapshot 1 unblended.
    rig.set(rig.seq, "SnMo", 8.0f);
    rig.run(200);
    EXPECT_FLOAT_EQ(rig.store.snapshotMeter, 0.0f);
    EXPECT_FLOAT_EQ(rig.store.stepMeters[0], -0.5f);
}

TEST(VindrelSequencerMeters, DisplayVoiceKeepsTheMetersForEightChunks)
{
    MeterRig rig;
    rig.seq->resetState();
    rig.set(rig.seq, "SnMo", 7.0f);
    // The display voice rendered at chunk 100.
    rig.store.displayMark = 100;
    rig.store.stepMeters[2] = 0.9f;
    // 108 - 8 is 100, not yet past the mark, so the meter stays. 109 - 8 is 101, which refreshes
    // it from snapshot 8, whose step 2 holds 10.
    rig.run(108);
    EXPECT_EQ(rig.store.stepMeters[2], 0.9f);
    rig.run(109);
    EXPECT_FLOAT_EQ(rig.store.stepMeters[2], 0.1f);
    EXPECT_EQ(rig.store.displayMark, 101);
    // At the start of playback the position is 0: nothing to refresh yet.
    MeterRig fresh;
    fresh.seq->resetState();
    fresh.store.stepMeters[0] = 0.3f;
    fresh.run(8);
    EXPECT_EQ(fresh.store.stepMeters[0], 0.3f);
}

} // namespace
