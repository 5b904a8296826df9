/*
 * Holds the oscillator to what its callers can observe: where parameter values are stored, how the
 * filter tuning follows sample rate and quality, and what resets, gates and text queries do to
 * voice state. The tests set values through the rig or write the parameter block directly, make a
 * call, then read back the block, the voice states or the messages caught by the rig's recorder.
 * Tuning depends on order: quality must be in the block before setSampleRate, which reads it while
 * building the spline. Expected coefficients are worked out here from a note and the oversampled
 * rate, so the spline builder is not checked against itself.
 */
#include "product/Vindrel_Osc.h"

#include "Vindrel_TestRig.h"

#include "AudioModulesFrame/AM_Circuit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace VindrelTest;

// The coefficient a tuning point gets, with the exact power of two.
float expectedCoefficient(float correctedNote, float oversampledRate)
{
    // Note 69 makes the power of two 1, so at an oversampled rate of 88200 h is half of 0.01567,
    // about 0.00784. The limit of 0.79 keeps h at or below 0.395; at 88200 it takes hold from
    // about note 136.9 upwards.
    const double h = 0.5 * std::min(1382.30078 / oversampledRate * std::exp2((correctedNote - 69.0) / 12.0), 0.79);
    // These are the first three terms of the tangent series, h + h^3/3 + 2h^5/15, factored so that
    // only h * h is needed.
    return static_cast<float>(h * (1.0 + h * h * (1.0 / 3.0 + 2.0 / 15.0 * h * h)));
}

float evaluate(const float* segment, float t)
{
    // A cubic in Horner form whose second coefficient is stored with its sign flipped, hence the
    // subtraction. At t = 0 only segment[3] remains, which is why the tuning tests read element 3
    // as the coefficient at the point itself.
    return ((segment[0] * t - segment[1]) * t + segment[2]) * t + segment[3];
}

// --- catalogue and parameter block ------------------------------------------------------

TEST(VindrelOscCatalogue, ModulesStateTheirCounts)
{
    // The count is checked twice: as the module states it, and as the number of entries the rig's
    // owner collected for that module. A change that adds a parameter must update both the
    // module's count and this table.
    OscRig rig;
    const std::pair<AM_AudioObject*, int> counts[] = {{rig.osc, 37},   {rig.osc1, 25},  {rig.osc2, 25},
                                                      {rig.multi1, 8}, {rig.multi2, 8}, {rig.filt1, 14},
                                                      {rig.lag1, 4},   {rig.seq, 171}};
    std::map<AM_AudioObject*, int> seen;
    for (const TestOwner::Parameter& parameter : rig.owner.catalogue)
        ++seen[parameter.module];
    for (const auto& [module, count] : counts) {
        SCOPED_TRACE(module->getName());
        EXPECT_EQ(module->getParameterCount(), count);
        // Indexing the map creates a zero for a module that registered nothing, so such a module
        // fails this comparison instead of ending the loop.
        EXPECT_EQ(seen[module], count);
    }
}

TEST(VindrelOscCatalogue, EveryParameterHasAValueOfItsOwn)
{
    // A mapping slip that makes two parameters share a slot, or points a
    // client outside the block, shows here.
    OscRig rig;
    // Byte pointers allow plain range checks against the block and the oscillator object, whatever
    // the type of the value being looked at.
    auto* block = reinterpret_cast<uint8_t*>(rig.osc->getParams());
    auto* object = reinterpret_cast<uint8_t*>(rig.osc);
    std::set<void*> addresses;
    for (const TestOwner::Parameter& parameter : rig.owner.catalogue) {
        // These modules belong to the rig around the oscillator, so their values are not expected
        // in its block or object.
        if (parameter.module == rig.root.get() || parameter.module == rig.voices || parameter.module == rig.recorder)
            continue;
        SCOPED_TRACE(std::string(parameter.module->getName()) + " " + parameter.def.shortName);
        ASSERT_NE(parameter.value, nullptr);
        // The set refuses an address it already holds, so the second parameter to claim a slot is
        // the one reported.
        EXPECT_TRUE(addresses.insert(parameter.value).second);
        auto* address = static_cast<uint8_t*>(parameter.value);
        // A value counts as inside only if its four bytes all fit, so a slot that starts on the
        // last byte of the block is rejected.
        const bool inBlock = address >= block && address + 4 <= block + sizeof(Vindrel_OscParams);
        const bool inOscillator = address >= object && address + 4 <= object + sizeof(Vindrel_Osc);
        // Three storage rules apply: values of type 1540 lie outside the block, sequencer values
        // from kSnapshotMeter onwards lie within the oscillator object, and the rest lie in the
        // block. A new parameter stored elsewhere needs its own branch here.
        if (parameter.def.type == 1540)
            EXPECT_FALSE(inBlock);
        else if (parameter.module == rig.seq && parameter.indexInModule >= Vindrel_Sequencer::kSnapshotMeter)
            EXPECT_TRUE(inOscillator);
        else
            EXPECT_TRUE(inBlock);
        // A selector-menu parameter must be a whole-number choice.
        if ((parameter.def.flags & AM_ParamFlagSourceSelector) != 0) {
            EXPECT_EQ(parameter.def.kind(), AM_ParamTypeInteger);
        }
    }
}

TEST(VindrelOscCatalogue, ValuesLandInTheirLanes)
{
    OscRig rig;
    Vindrel_OscParams& p = rig.params();
    Vindrel_SequencerStore& store = rig.osc->getSequencerStore();
    struct Case {
        AM_AudioObject* module;
        const char* code;
        void* field;
    };
    // Codes count from 1 and arrays from 0: Map3 is tapMap[2], Mul4 is laneMultiply[3], and the
    // modules numbered 2 use index 1. V2_1 is snapshots[1][0], so its first number picks the outer
    // index. Comparing addresses catches a slip even when two fields hold equal values.
    const Case cases[] = {
        {rig.osc, "KeySrc", &p.keySource},         {rig.osc, "Qly", &p.quality},
        {rig.osc, "Map3", &p.tapMap[2]},           {rig.osc, "SHTrg1", &p.sampleHoldTrigger},
        {rig.osc, "Out2B", &p.outSource2B},        {rig.osc, "StkSrc", &p.stackSource},
        {rig.osc, "FTTmp", &p.tempFilterTune},     {rig.osc, "WSeq", rig.osc->getWireSequence()},
        {rig.osc, "Cmap", rig.osc->getWireColorMap()},
        {rig.osc2, "Vol", &p.volume[1]},           {rig.osc2, "VMSc", &p.volumeSource[1]},
        {rig.osc1, "PMSrc", &p.pmSource[0]},       {rig.osc1, "FSrc", &p.fractalSource[0]},
        {rig.osc1, "FDpt", &p.fractalDepth[0]},    {rig.osc2, "Reset", &p.phaseReset[1]},
        {rig.multi2, "Gain12", &p.gain12[1]},      {rig.multi2, "InRM", &p.inRM[1]},
        {rig.filt1, "ResDpt", &p.resonanceDepth[0]}, {rig.filt1, "DCBlk", &p.dcBlock[0]},
        {rig.filt1, "FMDpt", &p.filterInputGain[0]}, {rig.lag1, "Input2", &p.lagInputs[0][1]},
        {rig.lag1, "Release", &p.lagTimes[0][1]},  {rig.seq, "SnMS", &p.snapshotModSource},
        {rig.seq, "Mul4", &p.laneMultiply[3]},     {rig.seq, "V2_1", &store.snapshots[1][0]},
        {rig.seq, "SRL16", &store.stepFlags[15]},  {rig.seq, "SnpM", &store.snapshotMeter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module->getShortName()) + " " + c.code);
        EXPECT_EQ(rig.valueOf(c.module, c.code), c.field);
    }
    // Neighbouring instances are one slot apart.
    EXPECT_EQ(static_cast<float*>(rig.valueOf(rig.multi2, "Gain12")) - static_cast<float*>(rig.valueOf(rig.multi1, "Gain12")), 1);
}

TEST(VindrelOscCatalogue, IntegerAndRealParametersWriteTheirKinds)
{
    // The rig passes floats for both kinds, so integer parameters need a real conversion. Copying
    // the bits of 16.0f into an integer would read back as 1098907648, not 16.
    OscRig rig;
    rig.set(rig.osc, "OutSrc2", 16.0f);
    rig.set(rig.osc, "VtoD", 12.5f);
    rig.set(rig.osc2, "PMRes", 4.0f);
    rig.set(rig.seq, "Div", 3.5f);
    EXPECT_EQ(rig.params().outSource2, 16);
    EXPECT_FLOAT_EQ(rig.params().vibratoDepth, 12.5f);
    EXPECT_EQ(rig.params().pmResolution[1], 4);
    EXPECT_EQ(rig.params().pmResolution[0], 2);  // Osc1 keeps its default
    EXPECT_FLOAT_EQ(rig.params().sequencerDivide, 3.5f);
}

TEST(VindrelOscCatalogue, SourceSelectorsOfferTheSourceList)
{
    OscRig rig;
    int selectors = 0;
    for (const TestOwner::Parameter& parameter : rig.owner.catalogue) {
        const FixedString32* names = nullptr;
        const int count = parameter.module->getParameterOptions(parameter.indexInModule, &names);
        // Selectors are recognised by the length of their option list alone, so parameters with
        // shorter lists or none are passed over. Another list of the same length would be counted
        // too and upset the total of 41.
        if (count != Vindrel_Osc::kSourceCount)
            continue;
        SCOPED_TRACE(std::string(parameter.module->getName()) + " " + parameter.def.shortName);
        ++selectors;
        // The maximum must be the last index of the 75 names; a larger one would let a value point
        // past the end of the list.
        EXPECT_EQ(parameter.def.maximum, 74.0f);
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(names[0].view(), "none");
        EXPECT_EQ(names[74].view(), "StackIndex");
    }
    // 13 routing selectors, 5 per oscillator face, 5 per multiple, 5 filter, 2 lag, SnMS.
    EXPECT_EQ(selectors, 13 + 10 + 10 + 5 + 2 + 1);
}

TEST(VindrelOscCatalogue, ValueNamesOfTheRoutingRows)
{
    // Built without an owner or a parameter block: names and descriptions must be available from
    // the class alone, while value pointers need the block and stay null.
    Vindrel_Osc osc(nullptr, "PhsIV: Drumkrake");
    struct Case {
        int row;
        int count;
        const char* first;
    };
    // Rows run from 0 to 36. Rows 37 and -1 probe both ends and must give a count of 0, the same
    // answer as a valid row without named values.
    const Case cases[] = {{23, 2, "Cosine"}, {26, 2, "Cosine"}, {10, 3, "Cutoff"}, {5, 75, "none"},
                          {32, 75, "none"},  {0, 0, nullptr},   {22, 0, nullptr},  {36, 0, nullptr},
                          {37, 0, nullptr},  {-1, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const FixedString32* names = nullptr;
        EXPECT_EQ(osc.getParameterOptions(c.row, &names), c.count);
        if (c.first != nullptr) {
            EXPECT_EQ(names[0].view(), c.first);
        }
    }
    EXPECT_EQ(osc.getParameterInfo(37), nullptr);
    EXPECT_EQ(osc.getParameterValuePointer(37), nullptr);
    EXPECT_EQ(osc.getParameterValuePointer(0), nullptr);  // no block yet
    EXPECT_STREQ(osc.getParameterInfo(12)->shortName, "Qly");
    EXPECT_EQ(osc.getParameterInfo(12)->maximum, 0.0f);  // patches render at 2x
}

// --- filter tuning ------------------------------------------------------------------------

struct TuningCase {
    // The rate is the host rate before oversampling. Points lie 6 notes apart, so point 7 stands
    // for note 42 and point 8 for note 48; correctedNote is the note the blended tables should
    // give there.
    float rate;
    int quality;
    int point;
    float correctedNote;
};

class VindrelOscTuning : public testing::TestWithParam<TuningCase> {};

TEST_P(VindrelOscTuning, MeasuredPointsTakeTheBlendedNote)
{
    const TuningCase& c = GetParam();
    OscRig rig;
    // Written before the rate is set, because setSampleRate picks its tables by the quality it
    // finds in the block.
    rig.params().quality = c.quality;
    ASSERT_TRUE(rig.osc->setSampleRate(c.rate));
    const float oversampled = c.rate * (c.quality == 0 ? 2.0f : 4.0f);
    // The tolerance is a share of the expected value, since coefficients grow with the note: a
    // fixed one would be too loose for low points or too strict for high ones.
    EXPECT_NEAR(rig.params().filterTuning[c.point][3], expectedCoefficient(c.correctedNote, oversampled),
                3e-4f * expectedCoefficient(c.correctedNote, oversampled));
}

// Notes are blended linearly between the tables on either side of the rate: 46050 lies 1950 of
// 3900 above 44100, so t = 0.5. Above 96 kHz the last pair is extended: 100000 gives t = 11800 /
// 7800, about 1.513, and a note near 37.449.
INSTANTIATE_TEST_SUITE_P(
    RatesAndQualities, VindrelOscTuning,
    testing::Values(TuningCase{44100.0f, 0, 7, 37.52f},                          // the 44.1 kHz table itself
                    TuningCase{46050.0f, 0, 7, (37.52f + 37.46f) / 2},           // halfway to 48 kHz
                    TuningCase{48000.0f, 0, 8, 45.22f},                          // t = 0 of 48..88.2
                    TuningCase{68100.0f, 0, 7, (37.46f + 37.54f) / 2},           // halfway to 88.2 kHz
                    TuningCase{96000.0f, 0, 8, 45.26f},                          // t = 1 of 88.2..96
                    TuningCase{100000.0f, 0, 7, 37.54f + (37.48f - 37.54f) * (11800.0f / 7800.0f)},
                    TuningCase{44100.0f, 1, 8, 45.21995f},                       // 4x oversampling
                    TuningCase{96000.0f, 1, 21, 125.78f}),
    [](const testing::TestParamInfo<TuningCase>& info) {
        // GoogleTest needs unique names of plain letters, digits and underscores, so the rate is
        // cast to a whole number to keep a decimal point out, as in Rate44100Quality0Point7.
        return "Rate" + std::to_string(static_cast<int>(info.param.rate)) + "Quality" +
               std::to_string(info.param.quality) + "Point" + std::to_string(info.param.point);
    });

TEST(VindrelOscTuningSpline, DeviationIsExtendedLinearlyBeyondTheMeasuredPoints)
{
    OscRig rig;
    // A rate with its own table keeps blending between rates out of the result, so only the
    // extension beyond the measured points is under test.
    ASSERT_TRUE(rig.osc->setSampleRate(44100.0f));
    const float below7 = 37.52f - 42.0f;
    const float below8 = 45.22001f - 48.0f;
    const float at0 = below7 + 7.0f * (below7 - below8);
    // The deviations are -4.48 at point 7 and about -2.78 at point 8, a slope of 1.70 per point.
    // Seven steps down give about -16.38, and since point 0 stands for note 0 that deviation is
    // also the expected note.
    EXPECT_NEAR(rig.params().filterTuning[0][3], expectedCoefficient(at0, 88200.0f),
                3e-4f * expectedCoefficient(at0, 88200.0f));
    const float at21 = 125.5532f - 126.0f;
    const float at20 = 119.6406f - 120.0f;
    const float at22 = 132.0f + at21 + (at21 - at20);
    // The same rule upwards: the deviation goes from -0.3594 at point 20 to -0.4468 at point 21,
    // so point 22 gets about -0.5342 and the note 131.466.
    EXPECT_NEAR(rig.params().filterTuning[22][3], expectedCoefficient(at22, 88200.0f),
                3e-4f * expectedCoefficient(at22, 88200.0f));
    // The top points reach the coefficient limit.
    EXPECT_NEAR(rig.params().filterTuning[29][3], Vindrel_Osc::tan3(0.395f), 1e-6f);
}

TEST(VindrelOscTuningSpline, SegmentsJoinAtTheirPoints)
{
    OscRig rig;
    rig.params().quality = 1;
    // A rate between two tables, at the higher quality, so the joins are checked on blended notes
    // rather than on a table as it stands.
    ASSERT_TRUE(rig.osc->setSampleRate(52000.0f));
    const auto& segments = rig.params().filterTuning;
    // Stops one short of the last point, because each pass compares a segment with the one after
    // it.
    for (int l = 0; l + 1 < Vindrel_Osc::kTuningPoints; ++l) {
        SCOPED_TRACE(l);
        EXPECT_NEAR(evaluate(segments[l], 0.0f), segments[l][3], 1e-7f);
        // The end of one segment must meet the start of the next, or a cutoff sweep would jump at
        // the point. The tolerance is wider than at t = 0 because four rounded terms are summed
        // here.
        EXPECT_NEAR(evaluate(segments[l], 1.0f), segments[l + 1][3], 2e-6f);
    }
    // Rising cutoff, rising coefficient across a segment's middle.
    EXPECT_LT(evaluate(segments[12], 0.25f), evaluate(segments[12], 0.75f));
    // Room beyond the 30 segments stays untouched.
    EXPECT_EQ(segments[30][3], 0.0f);
}

TEST(VindrelOscTuningSpline, BuilderStopsAtTheClosingPointAndHandlesUnmeasuredTables)
{
    // In each point x is the nominal note, y the corrected note and z marks a measurement. The
    // first point may have x = 0, but the fourth closes the table by falling back to it, so the
    // point at 18 is never reached.
    Vindrel_Osc::TuningPoint points[5] = {{0, 0, 0}, {6, 6, 1}, {12, 12, 1}, {0, 0, 0}, {18, 18, 1}};
    float segments[5][4] = {};
    EXPECT_EQ(Vindrel_Osc::buildFilterTuning(points, 5, segments, 5, 96000.0f), 3);
    // The segment after the last one built must still hold the zeros it started with.
    EXPECT_EQ(segments[3][3], 0.0f);
    // No measured point: nothing is extended, every point keeps its own note.
    Vindrel_Osc::TuningPoint flat[3] = {{0, 0, 0}, {6, 6, 0}, {12, 12, 0}};
    EXPECT_EQ(Vindrel_Osc::buildFilterTuning(flat, 3, segments, 5, 96000.0f), 3);
    EXPECT_NEAR(segments[2][3], expectedCoefficient(12.0f, 96000.0f), 1e-4f * segments[2][3]);
    // The room for segments also limits the count: three points are usable but only two fit. A
    // rate of 0 builds nothing, as there would be nothing to divide by.
    EXPECT_EQ(Vindrel_Osc::buildFilterTuning(points, 5, segments, 2, 96000.0f), 2);
    EXPECT_EQ(Vindrel_Osc::buildFilterTuning(points, 5, segments, 5, 0.0f), 0);
}

TEST(VindrelOscTuningState, RebuildsOnlyForANewRateOrQuality)
{
    OscRig rig;
    Vindrel_OscParams& p = rig.params();
    // The result tells whether the tuning was renewed, so repeating the same rate gives false
    // until the quality changes.
    EXPECT_TRUE(rig.osc->setSampleRate(44100.0f));
    EXPECT_FALSE(rig.osc->setSampleRate(44100.0f));
    p.quality = 1;
    EXPECT_TRUE(rig.osc->setSampleRate(44100.0f));
    EXPECT_EQ(p.tunedQuality, 1);
    // Quality 1 oversamples by 4, so the coefficient is taken at 176400, and point 10, nominally
    // note 60, has the corrected note 59.2.
    EXPECT_NEAR(p.filterTuning[10][3], expectedCoefficient(59.2f, 176400.0f), 3e-4f * p.filterTuning[10][3]);
    // A quality without tables keeps the last spline.
    float kept[Vindrel_OscParams::kTuningSegments][4];
    std::memcpy(kept, p.filterTuning, sizeof(kept));
    p.quality = 2;
    EXPECT_TRUE(rig.osc->setSampleRate(48000.0f));
    // The call reports true because rate and quality are new, yet the whole array, including the
    // unused segments, must be unchanged bit for bit.
    EXPECT_EQ(std::memcmp(kept, p.filterTuning, sizeof(kept)), 0);
    // 30000 is refused and the tuned rate stays at 48000. Compare getProcessRoutine in the next
    // test, which tunes for 36000 when the host runs at 22050.
    EXPECT_FALSE(rig.osc->setSampleRate(30000.0f));
    EXPECT_EQ(p.tunedRate, 48000.0f);
    // Without a parameter block there is nowhere to put a spline, so the call must return false
    // rather than write.
    Vindrel_Osc unassigned(nullptr, "PhsIV: Drumkrake");
    EXPECT_FALSE(unassigned.setSampleRate(44100.0f));
}

TEST(VindrelOscTuningState, RoutineFollowsTheRate)
{
    OscRig rig;
    // A rate of 0 means the host rate is not known yet: the direct routine is chosen and nothing
    // is tuned.
    rig.engine.data.sampleRate = 0.0f;
    EXPECT_EQ(rig.osc->getProcessRoutine(&rig.engine.data), &Vindrel_Osc::renderVoiceDirect);
    EXPECT_EQ(rig.params().directMode, 1);
    EXPECT_EQ(rig.params().tunedRate, 0.0f);
    rig.engine.setSampleRate(22050.0f);
    EXPECT_EQ(rig.osc->getProcessRoutine(&rig.engine.data), &Vindrel_Osc::renderVoiceTuned);
    EXPECT_EQ(rig.params().directMode, 0);
    EXPECT_EQ(rig.params().tunedRate, 36000.0f);
    // Extrapolated from the 44.1/48 kHz pair, at twice 36 kHz.
    const float note = 59.1852f + (59.2f - 59.1852f) * ((36000.0f - 44100.0f) / 3900.0f);
    // The blend factor is (36000 - 44100) / 3900, about -2.077, which gives a note near 59.154.
    // The oversampled rate comes from the raised 36000, not from the host's 22050.
    EXPECT_NEAR(rig.params().filterTuning[10][3], expectedCoefficient(note, 72000.0f),
                3e-4f * expectedCoefficient(note, 72000.0f));
}

TEST(VindrelOscTuningState, CircuitTakesTheTunedRoutineOnceTheRateIsKnown)
{
    // The circuit fetches the routine while the rate is still 0; a reset at a
    // low host rate (32 kHz) must still bring the tuned routine in.
    TestEngine engine;
    engine.data.sampleRate = 0.0f;
    TestOwner owner{&engine.data};
    auto circuit = std::make_unique<AM_CircuitObject>(&owner, "crc: Circuit", 8);
    auto* osc = new Vindrel_Osc(&owner, "PhsIV: Drumkrake");
    ASSERT_TRUE(circuit->add(osc));
    BuiltTree built(circuit.get(), engine);
    const int entry = circuit->findEntryIndex(osc);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(circuit->getEntry(entry)->routine, &Vindrel_Osc::renderVoiceDirect);

    engine.setSampleRate(32000.0f);
    // The reset retunes and asks for the routine again; the circuit's entry is read only after
    // applyPendingChanges has taken up that request.
    osc->resetState();
    circuit->applyPendingChanges(&engine.data);
    EXPECT_EQ(circuit->getEntry(entry)->routine, &Vindrel_Osc::renderVoiceTuned);
    EXPECT_EQ(osc->getParams()->tunedRate, 36000.0f);
    EXPECT_EQ(osc->getParams()->directMode, 0);
}

TEST(VindrelOscTuningState, InstancesKeepTheirOwnTuningAndCalibration)
{
    // Both rigs are alive and tuned at once, so a spline or calibration table shared between
    // instances would show the other one's values.
    OscRig slow(44100.0f);
    OscRig fast(96000.0f);
    slow.osc->resetState();
    fast.osc->resetState();
    EXPECT_EQ(slow.params().tunedRate, 44100.0f);
    EXPECT_EQ(fast.params().tunedRate, 96000.0f);
    EXPECT_NEAR(slow.params().filterTuning[8][3], expectedCoefficient(45.22001f, 88200.0f), 1e-5f);
    EXPECT_NEAR(fast.params().filterTuning[8][3], expectedCoefficient(45.26f, 192000.0f), 1e-5f);

    // A capture stores this instance's own last values; later instances and
    // other instances' renders leave it alone.
    slow.osc->recordFilterState(60.0f, 63.0f, 0.25f);
    fast.osc->recordFilterState(60.0f, 70.0f, 0.5f);
    // Setting FiltPr to 1 stores the last recorded note, corrected note and coefficient at that
    // note's point: 60 / 6 is point 10. The other rig also recorded note 60 but never captures, so
    // its point keeps 60.
    slow.set(slow.osc, "FiltPr", 1.0f);
    OscRig later;
    slow.set(slow.osc, "FiltPr", 0.0f);
    const Vindrel_Osc::TuningPoint captured = slow.osc->getCalibrationPoint(10);
    EXPECT_EQ(captured.x, 60.0f);
    EXPECT_EQ(captured.y, 63.0f);
    EXPECT_EQ(captured.z, 0.25f);
    EXPECT_EQ(fast.osc->getCalibrationPoint(10).y, 60.0f);
    EXPECT_EQ(later.osc->getCalibrationPoint(10).y, 60.0f);
    EXPECT_EQ(slow.osc->getCalibrationPoint(11).y, 66.0f);
}

TEST(VindrelOscTuningState, InstancesOnTwoAudioThreadsShareNoState)
{
    // Each instance renders (records, resets, retunes) on its own thread
    // while the main thread applies FiltPr captures to the first; the thread
    // sanitizer build reports any state the instances or threads share.
    OscRig first(44100.0f);
    OscRig second(96000.0f);
    auto render = [](OscRig* rig, float note) {
        for (int i = 0; i < 200; ++i) {
            rig->osc->recordFilterState(note, note + 1.0f, 0.1f);
            // Switching the rate on every pass makes each reset rebuild the spline, so both
            // threads keep writing their tuning while the other one works.
            rig->engine.data.sampleRate = (i % 2 == 0) ? 44100.0f : 48000.0f;
            rig->osc->resetState();
            // The cosine table is common to all instances, so both threads ask for it here as
            // well.
            Vindrel_Osc::cosineTable();
        }
    };
    std::thread a(render, &first, 60.0f);
    std::thread b(render, &second, 66.0f);
    // These captures may meet any stage of the render thread's work, so no value is checked until
    // both threads have ended.
    for (int i = 0; i < 200; ++i)
        first.set(first.osc, "FiltPr", static_cast<float>(i % 2));
    a.join();
    b.join();
    // Captured once more after the joins, when the last record is certain to be note 60 with 61.
    // The second rig recorded 67 for note 66 but never captured it, so its point 11 stays at 66.
    first.set(first.osc, "FiltPr", 1.0f);
    EXPECT_EQ(first.osc->getCalibrationPoint(10).y, 61.0f);
    EXPECT_EQ(first.osc->getCalibrationPoint(11).y, 66.0f);
    EXPECT_EQ(second.osc->getCalibrationPoint(11).y, 66.0f);
}

TEST(VindrelOscTuningState, CaptureNeedsANoteOnTheGrid)
{
    OscRig rig;
    // 61 is not a multiple of 6 and so matches no point. The capture must be dropped, not rounded
    // to point 10, which would then hold 80.
    rig.osc->recordFilterState(61.0f, 80.0f, 0.3f);
    rig.set(rig.osc, "FiltPr", 1.0f);
    for (int i = 0; i < Vindrel_Osc::kTuningPoints; ++i) {
        const Vindrel_Osc::TuningPoint point = rig.osc->getCalibrationPoint(i);
        EXPECT_EQ(point.y, point.x);
        EXPECT_EQ(point.z, 0.0f);
    }
}

// --- reset, rows, gates, queries ------------------------------------------------------------

TEST(VindrelOscState, InitDataWritesTheControlRows)
{
    OscRig rig;
    const Vindrel_OscParams& p = rig.params();
    EXPECT_EQ(p.outputRow, OscRig::kFirstBuffer);
    EXPECT_EQ(p.envelopeRow, 13);
    EXPECT_EQ(p.modWheelRow, 1);
    EXPECT_EQ(p.pitchWheelRow, 2);
    EXPECT_EQ(p.breathRow, 3);
    EXPECT_EQ(p.xpressRow, 4);
    EXPECT_EQ(p.gateRow, 5);
    EXPECT_EQ(p.pressureRow, 1);
    ASSERT_EQ(rig.osc->getVoiceStateCount(), OscRig::kVoices);
    for (int v = 0; v < OscRig::kVoices; ++v)
        EXPECT_EQ(rig.osc->getVoiceState(v)->resetFlag, 1);
    // Voice indices end at kVoices - 1; the first one beyond must give null instead of an address
    // past the states.
    EXPECT_EQ(rig.osc->getVoiceState(OscRig::kVoices), nullptr);
}

TEST(VindrelOscState, ResetStartsEveryVoiceAndTunesOnce)
{
    OscRig rig;
    static const float waveSet[4] = {};
    rig.osc->setTapMap(1, waveSet);
    // Building the rig already raised these flags, so they are cleared first; otherwise the check
    // after the reset would pass even if the reset did nothing.
    for (int v = 0; v < OscRig::kVoices; ++v)
        rig.osc->getVoiceState(v)->resetFlag = 0;
    rig.osc->resetState();
    for (int v = 0; v < OscRig::kVoices; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(rig.osc->getVoiceState(v)->resetFlag, 1);
        EXPECT_EQ(rig.osc->getVoiceState(v)->sourceBus[1], 1.0f);
    }
    ASSERT_NE(rig.params().tapMap1, nullptr);
    // The block holds the address of the slot with the map, not the map itself, hence the extra
    // dereference. Map 2 was never set and must stay null.
    EXPECT_EQ(*rig.params().tapMap1, waveSet);
    EXPECT_EQ(rig.params().tapMap2, nullptr);
    const float* phases = rig.osc->getSharedStartPhases();
    for (int k = 0; k < 4; ++k) {
        EXPECT_GE(phases[k], 0.0f);
        EXPECT_LT(phases[k], 1.0f);
    }
    EXPECT_NE(phases[0], phases[1]);
    // The first reset at 48 kHz builds the spline and asks for the routine again.
    ASSERT_EQ(rig.recorder->count(16), 1);
    EXPECT_EQ(rig.recorder->messages[0].data, rig.osc->getParams());
    EXPECT_EQ(rig.params().tunedRate, 48000.0f);
    rig.osc->resetState();
    EXPECT_EQ(rig.recorder->count(16), 1);
    // Only a rate that differs from the tuned one asks for the routine again, so the count goes
    // from 1 to 2 here, while the repeated reset at 48 kHz left it at 1.
    rig.engine.setSampleRate(88200.0f);
    rig.osc->resetState();
    EXPECT_EQ(rig.recorder->count(16), 2);
}

TEST(VindrelOscState, LaneGatesBroadcastChangesOnly)
{
    OscRig rig;
    // The arguments are gate, voice and lane, and the message carries the lane as a bit: lane 2
    // gives mask 1 << 2 = 4. The second, identical call changes nothing and must send nothing.
    rig.osc->setLaneGate(true, 3, 2);
    rig.osc->setLaneGate(true, 3, 2);
    ASSERT_EQ(rig.recorder->messages.size(), 1u);
    EXPECT_EQ(rig.recorder->messages[0].type, 80);
    EXPECT_EQ(rig.recorder->messages[0].value, 3);
    EXPECT_EQ(rig.recorder->messages[0].mask, 4);
    EXPECT_EQ(rig.osc->getVoiceState(3)->laneGate[2], 1);
    // Out of range: no message, no write.
    rig.osc->setLaneGate(true, OscRig::kVoices, 0);
    rig.osc->setLaneGate(true, 3, 4);
    rig.osc->setLaneGate(true, -1, 0);
    EXPECT_EQ(rig.recorder->messages.size(), 1u);

    // A gate-on event closes the voice's open lane gates and starts its note.
    rig.osc->getVoiceState(3)->resetFlag = 0;
    int voice = 3;
    // Kind 0 must leave the open gate, the messages and the reset flag alone. Kind 1 is the
    // gate-on: it sends type 81 with the mask of the open lane, clears that lane and raises the
    // reset flag.
    int kind = 0;
    float value = 1.0f;
    rig.osc->processGateEvent(&voice, &kind, &value, &value, &rig.engine.data);
    EXPECT_EQ(rig.recorder->messages.size(), 1u);
    EXPECT_EQ(rig.osc->getVoiceState(3)->resetFlag, 0);
    kind = 1;
    rig.osc->processGateEvent(&voice, &kind, &value, &value, &rig.engine.data);
    ASSERT_EQ(rig.recorder->messages.size(), 2u);
    EXPECT_EQ(rig.recorder->messages[1].type, 81);
    EXPECT_EQ(rig.recorder->messages[1].value, 3);
    EXPECT_EQ(rig.recorder->messages[1].mask, 4);
    EXPECT_EQ(rig.osc->getVoiceState(3)->laneGate[2], 0);
    EXPECT_EQ(rig.osc->getVoiceState(3)->resetFlag, 1);
}

TEST(VindrelOscState, GateQueriesCheckVoiceAndMask)
{
    OscRig rig;
    // Each voice and lane gets its own value, 10 * voice + lane, so an answer shows which cell was
    // read: 73 is voice 7, lane 3.
    for (int v = 0; v < OscRig::kVoices; ++v)
        for (int lane = 0; lane < 4; ++lane)
            rig.osc->getVoiceState(v)->lastStepValue[lane] = static_cast<float>(10 * v + lane);
    struct Case {
        const char* text;
        bool answered;
        float value;
    };
    // The mask must have exactly one of the four lane bits: M:4 reads lane 2, while 3 has two bits
    // and 16 lies beyond lane 3. The query must also begin with GateOn, and a voice number too
    // large for an int must be refused, not wrapped to a valid voice.
    const Case cases[] = {
        {"GateOn V:2|M:4", true, 22.0f},  {"GateOn V:7|M:8", true, 73.0f}, {"GateOn V:0|M:1", true, 0.0f},
        {"GateOn V:5|M:2", true, 51.0f},  {"xGateOn V:2|M:4", false, 0},  {"GateOn V:2|M:3", false, 0},
        {"GateOn V:2|M:16", false, 0},    {"GateOn V:8|M:1", false, 0},   {"GateOn V:-1|M:1", false, 0},
        {"GateOn", false, 0},             {"Gate", false, 0},             {"Velocity", false, 0},
        {"GateOn V:99999999999|M:1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float value = -1.0f;
        EXPECT_EQ(rig.osc->queryValue(c.text, &value), c.answered);
        // The start value of -1 shows that a refused query leaves the caller's variable untouched.
        EXPECT_EQ(value, c.answered ? c.value : -1.0f);
    }
    EXPECT_FALSE(rig.osc->queryValue(nullptr, nullptr));
}

TEST(VindrelOscState, OffersTwoControlVoltageSources)
{
    OscRig rig;
    // The two outputs take consecutive ids from this one on, so the second is always found at
    // first + 1.
    const int first = rig.osc->getFirstModOutputId();
    ASSERT_GE(first, 1);
    EXPECT_STREQ(rig.built->outputInfos[static_cast<std::size_t>(first)].name, "CV1");
    EXPECT_STREQ(rig.built->outputInfos[static_cast<std::size_t>(first) + 1].name, "CV2");
    EXPECT_EQ(rig.built->outputInfos[static_cast<std::size_t>(first)].kind, 3u);
    EXPECT_EQ(rig.built->outputInfos[static_cast<std::size_t>(first)].valid, 1);
    EXPECT_EQ(rig.osc->getChannelCount(), 2);
    // Compared under the mask, so further flags may be set as long as none of the module's own is
    // absent.
    EXPECT_EQ(rig.osc->getFlags() & Vindrel_Osc::kModuleFlags, Vindrel_Osc::kModuleFlags);
}

TEST(VindrelOscState, CosineTableIsOneNegatedCycleWithGuardPoints)
{
    // One cycle covers 2048 steps and starts at -1: a quarter, index 512, is 0 and the half, index
    // 1024, is 1. Entries from 2048 on repeat the start, so code that interpolates with up to
    // three points past index 2048 need not wrap.
    const float* table = Vindrel_Osc::cosineTable();
    EXPECT_EQ(table, Vindrel_Osc::cosineTable());
    EXPECT_FLOAT_EQ(table[0], -1.0f);
    EXPECT_NEAR(table[512], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(table[1024], 1.0f);
    EXPECT_FLOAT_EQ(table[2048], -1.0f);
    EXPECT_FLOAT_EQ(table[2049], table[1]);
    EXPECT_FLOAT_EQ(table[2051], table[3]);
}

} // namespace
