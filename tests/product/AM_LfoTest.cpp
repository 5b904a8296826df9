// AM_Lfo as a module: parameter tables of the four layouts, value names and
// pointers, sources, configuration, the cycle rate and the random draws.

#include "product/AM_Lfo.h"

#include "AM_LfoTestRig.h"
#include "AudioModulesFrame/AM_SharedTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace AM_LfoTest;

// One expected parameter row, in the column order of the tables below. Unit text and curve have no
// field because expectRows demands the same empty unit and 0.5 curve for each row.
struct RowCase {
    const char* shortName;
    const char* longName;
    // In these tables 0 marks the stepped choices and modulation sources, 1 the continuous amounts
    // and 3 the value meter.
    int type;
    float minimum;
    float maximum;
    float defaultValue;
    uint32_t flags;
    // Compared with the definition's order member, despite the different name.
    int revision;
};

// Checks one LFO's table row by row. A row's place in the vector is its parameter index, so
// inserting a row shifts the expected index of those after it.
void expectRows(AM_Lfo& lfo, const std::vector<RowCase>& rows)
{
    EXPECT_EQ(lfo.getParameterCount(), static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowCase& row = rows[i];
        SCOPED_TRACE(std::string(lfo.getName()) + " row " + std::to_string(i));
        const ParamDef* def = lfo.getParameterInfo(static_cast<int>(i));
        // The lines below dereference def, so a null must stop here. The ASSERT leaves only this
        // helper, not the calling test, which goes on to the next layout.
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->index, static_cast<int>(i));
        EXPECT_EQ(def->shortNameView(), row.shortName);
        EXPECT_EQ(def->longNameView(), row.longName);
        EXPECT_EQ(def->unitView(), "");
        EXPECT_EQ(def->type, row.type);
        EXPECT_EQ(def->minimum, row.minimum);
        EXPECT_EQ(def->maximum, row.maximum);
        EXPECT_EQ(def->defaultValue, row.defaultValue);
        EXPECT_EQ(def->flags, row.flags);
        EXPECT_EQ(def->order, row.revision);
        EXPECT_EQ(def->curve, 0.5f);
    }
    // Both ends of the index range: one past the last row and -1 must give null, not a
    // neighbouring row.
    EXPECT_EQ(lfo.getParameterInfo(static_cast<int>(rows.size())), nullptr);
    EXPECT_EQ(lfo.getParameterInfo(-1), nullptr);
}

// The two constructor flags, extended and four outputs, select one of four tables. Row 2 is
// Symmetry with four outputs and Waveform with one; the basic set stops after Swing and so has
// seven rows instead of thirteen.
TEST(LfoTables, EveryRowOfTheFourLayouts)
{
    TestOwner owner;
    const std::vector<RowCase> extendedFour = {
        {"Sync", "Sync", 0, -3, 23, 2, 0x4, 0},
        {"Trig", "Restart", 0, 0, 3, 1, 0x4, 0},
        {"Sym", "Symmetry", 1, 0, 100, 50, 0xf, 0},
        {"Phse", "Phase", 1, 0, 100, 0, 0xf, 0},
        {"VMet", "ValueMeter", 3, -1, 1, 0, 0, 0},
        {"Polar", "Polarity", 0, 0, 1, 0, 0, 0},
        {"Swing", "Swing", 1, 0, 100, 0, 0xf, 8800},
        {"Dly", "Delay", 1, 0, 100, 0, 0xf, 0},
        {"DMS1", "DepthMod Src1", 0, 0, 0, 0, 0x60014, 9000},
        {"DMD1", "DepthMod Dpt1", 1, 0, 100, 100, 0xf, 0},
        {"Rate", "Rate", 1, -5, 5, 0, 0xf, 0},
        {"FMS1", "FreqMod Src1", 0, 0, 0, 0, 0x14, 0},
        {"FMD1", "FreqMod Dpt", 1, -5, 5, 0, 0xf, 0},
    };
    // Written out in full because more than row 2 differs from extendedFour: rows with the same
    // name and range can carry other flags or revisions, such as DMS1 with 0x60010 and 0 against
    // 0x60014 and 9000.
    const std::vector<RowCase> extendedOne = {
        {"Sync", "Sync", 0, -3, 23, 2, 0x4, 0},
        {"Trig", "Restart", 0, 0, 3, 1, 0x4, 3500},
        {"Wave", "Waveform", 0, 0, 7, 1, 0x24, 3500},
        {"Phse", "Phase", 1, 0, 100, 0, 0xf, 3500},
        {"VMet", "ValueMeter", 3, -1, 1, 0, 0, 0},
        {"Polar", "Polarity", 0, 0, 1, 0, 0x4, 3500},
        {"Swing", "Swing", 1, 0, 100, 0, 0xf, 8800},
        {"Dly", "Delay", 1, 0, 100, 0, 0xf, 0},
        {"DMS1", "DepthMod Src1", 0, 0, 0, 0, 0x60010, 0},
        {"DMD1", "DepthMod Dpt1", 1, 0, 100, 100, 0xf, 3500},
        {"Rate", "Rate", 1, -5, 5, 0, 0xf, 3500},
        {"FMS1", "FreqMod Src1", 0, 0, 0, 0, 0x14, 11238},
        {"FMD1", "FreqMod Dpt", 1, -5, 5, 0, 0xf, 3500},
    };
    // Restart has its own meaning here: 33 values from 0 to 32 with default 0, where the other
    // three layouts have four modes with default 1.
    const std::vector<RowCase> basicOne = {
        {"Sync", "Sync", 0, -3, 23, 2, 0x4, 0},
        {"Trig", "Restart", 0, 0, 32, 0, 0, 0},
        {"Wave", "Waveform", 0, 0, 7, 1, 0x24, 3500},
        {"Phse", "Phase", 1, 0, 100, 0, 0xf, 0},
        {"VMet", "ValueMeter", 3, -1, 1, 0, 0, 0},
        {"Polar", "Polarity", 0, 0, 1, 0, 0x4, 3500},
        {"Swing", "Swing", 1, 0, 100, 0, 0xf, 8800},
    };
    // Only rows 1, 2 and 5 depend on the number of outputs in the basic set. A change to another
    // row of basicOne therefore carries over to this table too.
    std::vector<RowCase> basicFour = basicOne;
    basicFour[1] = {"Trig", "Restart", 0, 0, 3, 1, 0x4, 0};
    basicFour[2] = {"Sym", "Symmetry", 1, 0, 100, 50, 0xf, 0};
    basicFour[5] = {"Polar", "Polarity", 0, 0, 1, 0, 0, 0};

    // The name matters: its '1' gives the extended layouts the defaults Sync 2 and depth 100
    // listed above. A name without it would fail rows 0 and 9.
    AM_Lfo product(&owner, "LFO1: LFO1", true, true);
    expectRows(product, extendedFour);
    AM_Lfo extendedOneOutput(&owner, "LFO1: LFO1", true, false);
    expectRows(extendedOneOutput, extendedOne);
    AM_Lfo basicOneOutput(&owner, "LFO1: LFO1", false, false);
    expectRows(basicOneOutput, basicOne);
    AM_Lfo basicFourOutputs(&owner, "LFO1: LFO1", false, true);
    expectRows(basicFourOutputs, basicFour);
}

// A '1' anywhere after the first character of the full name, label included, gives Sync 2 and
// depth 100. Without one, or with the first '1' at position 0, the extended set starts at Sync 6
// and depth 0.
TEST(LfoTables, ExtendedDefaultsFollowTheModuleName)
{
    struct Case {
        const char* name;
        bool extended;
        float syncDefault;
        float depthDefault;
    };
    const Case cases[] = {
        {"LFO1: LFO1", true, 2, 100},
        {"LFO: Mod", true, 6, 0},
        {"1LFO: x", true, 6, 0},      // the first '1' is the first character
        {"L: 1", true, 2, 100},       // a '1' in the label counts too
        {"LFO: Mod", false, 2, -1},   // the basic set keeps its table
    };
    TestOwner owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AM_Lfo lfo(&owner, c.name, c.extended, true);
        EXPECT_EQ(lfo.getParameterInfo(0)->defaultValue, c.syncDefault);
        // The basic table ends at index 6, so asking it for row 9 would give null. The -1 in its
        // case is never compared.
        if (c.extended) {
            EXPECT_EQ(lfo.getParameterInfo(9)->defaultValue, c.depthDefault);
        }
    }
}

// The switch narrows Restart from its usual range to 0..1 and moves the default to 0, in both
// parameter sets. The argument 7 checks that a nonzero value other than 1 does not leak into the
// range.
TEST(LfoTables, FreeGateRestartOffersTwoChoices)
{
    TestOwner owner;
    for (bool extended : {true, false}) {
        AM_Lfo lfo(&owner, "LFO1: LFO1", extended, true);
        lfo.setFreeGateRestart(7);
        const ParamDef* def = lfo.getParameterInfo(1);
        EXPECT_EQ(def->minimum, 0.0f);
        EXPECT_EQ(def->maximum, 1.0f);
        EXPECT_EQ(def->defaultValue, 0.0f);
        const FixedString32* names = nullptr;
        ASSERT_EQ(lfo.getParameterOptions(1, &names), 2);
        EXPECT_EQ(names[0].view(), "free");
        EXPECT_EQ(names[1].view(), "gate");
    }
}

// For choice rows the count equals the number of steps in the range, so the first name belongs to
// the minimum: Sync runs from -3 to 23, which makes 27 names. Continuous rows and indexes past the
// table give 0.
TEST(LfoNames, ValueNamesByLayout)
{
    struct Case {
        bool extended;
        bool fourOutputs;
        int index;
        int count;
        const char* firstName;
        const char* lastName;
    };
    const Case cases[] = {
        {true, true, 0, 27, "0.1s", "8/1"},
        {true, true, 1, 4, "sync", "random"},
        {false, true, 1, 4, "sync", "random"},
        {true, false, 1, 4, "sync", "random"},
        {false, false, 1, 33, "off", "32 bars"},
        {true, false, 2, 8, "sine", "rand glide"},
        {true, true, 2, 0, nullptr, nullptr},
        {false, true, 5, 2, "bipolar", "positive"},
        {true, true, 3, 0, nullptr, nullptr},
        {true, true, 13, 0, nullptr, nullptr},
    };
    TestOwner owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + (c.extended ? " extended" : " basic") +
                     (c.fourOutputs ? " four" : " one"));
        AM_Lfo lfo(&owner, "LFO1: LFO1", c.extended, c.fourOutputs);
        // A row without names must leave the caller's pointer alone. Starting from a known address
        // makes an overwrite visible, even one with null.
        const FixedString32 sentinel = makeFixedString32("untouched");
        const FixedString32* names = &sentinel;
        ASSERT_EQ(lfo.getParameterOptions(c.index, &names), c.count);
        if (c.count == 0) {
            EXPECT_EQ(names, &sentinel);
            // With a count of 0 the last-name check would read names[-1].
            continue;
        }
        EXPECT_EQ(names[0].view(), c.firstName);
        EXPECT_EQ(names[c.count - 1].view(), c.lastName);
    }
    AM_Lfo lfo(&owner, "LFO1: LFO1");
    const FixedString32* names = nullptr;
    lfo.getParameterOptions(0, &names);
    // The name index is the value minus the minimum: 4 - (-3) = 7.
    EXPECT_EQ(names[7].view(), "1/4"); // value 4, one cycle per beat
}

// Values are written straight through these pointers, so each index must lead to its own word in
// the global record. A swapped pair would make one control silently drive another.
TEST(LfoParameters, ValuePointersReachTheGlobalRecordWords)
{
    LfoRig rig;
    AM_LfoGlobalRecord& g = rig.global();
    struct Case {
        int index;
        void* address;
    };
    const Case cases[] = {
        {0, &g.sync},           {1, &g.restartMode},    {2, &g.symmetry},      {3, &g.phaseOffset},
        {5, &g.polarity},       {6, &g.swing},          {7, &g.delay},         {8, &g.depthModSource},
        {9, &g.depthModDepth},  {10, &g.rate},          {11, &g.freqModSource}, {12, &g.freqModDepth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(rig.lfo->getParameterValuePointer(c.index), c.address);
    }
    // The value meter is left out of the address table; only a non-null pointer is required of it.
    EXPECT_NE(rig.lfo->getParameterValuePointer(4), nullptr);
    EXPECT_EQ(rig.lfo->getParameterValuePointer(13), nullptr);
    EXPECT_EQ(rig.lfo->getParameterValuePointer(-1), nullptr);

    // The catalogue wrote the defaults through them; choices land as ints.
    EXPECT_EQ(g.sync, 2);
    EXPECT_EQ(g.restartMode, 1);
    EXPECT_EQ(g.symmetry, 50.0f);
    rig.set("Sync", 4);
    rig.set("Rate", -1.5f);
    EXPECT_EQ(g.sync, 4);
    EXPECT_EQ(g.rate, -1.5f);

    LfoConfig one;
    one.fourOutputs = false;
    LfoRig oneOutput(one);
    // Index 2 leads to a different word in the one-output layout: waveform, held as an integer,
    // instead of the float symmetry.
    EXPECT_EQ(oneOutput.lfo->getParameterValuePointer(2), &oneOutput.global().waveform);
    EXPECT_EQ(oneOutput.global().waveform, 1);
}

TEST(LfoConstruction, CountsFlagsConfigurationAndRoutines)
{
    LfoConfig config;
    config.fadeTimeLinear = 2.9f;
    config.delayTimeScale = 0.5f;
    LfoRig rig(config);
    AM_Lfo& lfo = *rig.lfo;
    EXPECT_STREQ(lfo.getShortName(), "LFO1");
    EXPECT_EQ(lfo.getParameterCount(), 13);
    EXPECT_EQ(lfo.getModOutputCount(), 4);
    EXPECT_EQ(lfo.getModBufferCount(), 4);
    EXPECT_EQ(lfo.getChannelCount(), 0);
    // The sizes of the per-voice and global data are pinned, so adding a field to either record
    // can fail here.
    EXPECT_EQ(lfo.getVoiceDataSize(), 384);
    EXPECT_EQ(lfo.getDataSize(), 80);
    EXPECT_NE(lfo.getFlags() & AM_AudioFlagGateChain, 0u);
    EXPECT_NE(lfo.getFlags() & AM_AudioFlagMaskActivity, 0u);
    EXPECT_EQ(lfo.getFlags() & AM_AudioFlagActiveSwitch, 0u);

    const AM_LfoGlobalRecord& g = rig.global();
    EXPECT_EQ(g.outputRow, LfoRig::kFirstRow);
    EXPECT_EQ(g.extended, 1);
    EXPECT_EQ(g.fourOutputs, 1);
    EXPECT_EQ(g.fadeCurve, 1);
    EXPECT_EQ(g.fadeTimeScale, 2.5f);
    EXPECT_EQ(g.delayTimeScale, 0.5f);
    // The fractional setting 2.9 is cut to 2, not rounded to 3.
    EXPECT_EQ(g.fadeTimeLinear, 2);

    struct RoutineCase {
        bool fourOutputs;
        int processMode;
        AM_ProcessRoutine routine;
    };
    // With four outputs the process mode has no influence. With one output, 1 and 2 choose their
    // own routines, while 0 and the out-of-range 9 both fall back to block rate.
    const RoutineCase routines[] = {
        {true, 0, &AM_Lfo::processFourOutputs}, {true, 2, &AM_Lfo::processFourOutputs},
        {false, 1, &AM_Lfo::processPerStep},    {false, 2, &AM_Lfo::processFourStep},
        {false, 0, &AM_Lfo::processBlockRate},  {false, 9, &AM_Lfo::processBlockRate},
    };
    TestOwner owner;
    for (const RoutineCase& c : routines) {
        SCOPED_TRACE(c.processMode);
        AM_Lfo other(&owner, "LFO2: LFO2", true, c.fourOutputs);
        other.setProcessMode(c.processMode);
        EXPECT_EQ(other.getProcessRoutine(nullptr), c.routine);
    }
}

// With four outputs a source name is the short name plus a suffix for the output. An index past
// the four, here 9, takes the first name but not the extra 0x800000 bit in the kind that index 0
// carries.
TEST(LfoSources, NamesAndKinds)
{
    LfoRig rig;
    struct Case {
        int index;
        const char* name;
        uint32_t kind;
    };
    const Case cases[] = {
        {0, "LFO1 Tri", 0x8a0003}, {1, "LFO1 Sqr", 0xa0003}, {2, "LFO1 Rnd", 0xa0003},
        {3, "LFO1 Sine", 0xa0003}, {9, "LFO1 Tri", 0xa0003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        AM_ModOutputInfo info{};
        rig.lfo->describeModSource(c.index, &info);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.valid, 1);
    }
    // The tree's numbering collected the same descriptions (message 13).
    EXPECT_STREQ(rig.tree->outputInfos[static_cast<std::size_t>(rig.lfo->getFirstModOutputId() + 3)].name,
                 "LFO1 Sine");

    TestOwner owner;
    // The basic one-output layout names its source after the label behind the colon, and index 0
    // lacks the 0x800000 bit.
    AM_Lfo basic(&owner, "LFO2: Wobble", false, false);
    AM_ModOutputInfo info{};
    basic.describeModSource(0, &info);
    EXPECT_STREQ(info.name, "Wobble");
    EXPECT_EQ(info.kind, 0xa0003u);
}

// The increment is cycles per beat times the rate factor times 4T times tempo / 60, limited to
// 0.1. For Sync 4 at 120 BPM that is 4 / 48000 * 2 = 1/6000. Negative Sync values are fixed times
// and leave the tempo out.
TEST(LfoCycleRate, IncrementPerControlStep)
{
    const double T = 1.0 / 48000.0;
    const double quarter = AM_Lfo::cycleIncrement(4, 0.0f, T, 120.0);
    EXPECT_DOUBLE_EQ(quarter, 1.0 / 6000.0); // a quarter note at 120 BPM: one cycle per beat
    struct Case {
        const char* what;
        int sync;
        float rate;
        double tempo;
        double expected;
    };
    // The rate factor is close to 2 to the power of Rate, but not exact for each value. The float
    // literals hold the precise results expected, so replacing the calculation with an exact power
    // function would fail these rows.
    const Case cases[] = {
        {"Rate 2 is exactly four times", 4, 2.0f, 120.0, 4.0 / 6000.0},
        {"Rate 1", 4, 1.0f, 120.0, static_cast<double>(2.0000002f) / 6000.0},
        {"Rate -5", 4, -5.0f, 120.0, static_cast<double>(0.031250004f) / 6000.0},
        {"Rate -0.5", 4, -0.5f, 120.0, static_cast<double>(0.70704323f) / 6000.0},
        {"1/16 at 90 BPM", 2, 0.0f, 90.0, 4.0 * 4.0 * T * 90.0 / 60.0},
        {"1/8 dot", 9, 0.0f, 120.0, 4.0 / 3.0 / 6000.0},
        {"0.1s ignores the tempo", -3, 0.0f, 60.0, 10.0 * 4.0 * T},
        {"1s", -2, 0.0f, 200.0, 1.0 * 4.0 * T},
        {"10s", -1, 0.0f, 200.0, static_cast<double>(0.1f) * 4.0 * T},
        {"clamped at a tenth of a cycle", 0, 5.0f, 300.0, 0.1},
        {"no tempo, no motion", 4, 0.0f, 0.0, 0.0},
        {"a broken tempo stops it", 4, 0.0f, std::nan(""), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(AM_Lfo::cycleIncrement(c.sync, c.rate, T, c.tempo), c.expected);
    }
    // EXPECT_DOUBLE_EQ above tolerates a few units in the last place; this comparison demands that
    // Rate 2 be exactly a factor of four.
    EXPECT_EQ(AM_Lfo::cycleIncrement(4, 2.0f, T, 120.0), 4.0 * quarter);
    // The block-rate routine's per-call increment: 4n steps, clamped per call.
    EXPECT_DOUBLE_EQ(AM_Lfo::cycleIncrement(4, 0.0f, T, 120.0, 16.0), 16.0 / 6000.0);
    // The limit applies after multiplying by the step count, so 16 steps still move at most 0.1 of
    // a cycle, not 1.6.
    EXPECT_EQ(AM_Lfo::cycleIncrement(0, 5.0f, T, 120.0, 16.0), 0.1);
}

// The first draws of an instance generator that starts from its seeds
// (5687865, 65107134), mapped to [-1, 1) as ((f - 1) + (f - 1)) - 1.
constexpr float kSeedDraws[4] = {0.11640954f, 0.154930115f, 0.150247335f, 0.049716711f};

// Three rigs show that each owner has its own sequence: the second is built after the first has
// rendered, and the third repeats the first's settings after the second has run. A generator
// shared between instances would break the seed values or the final match.
TEST(LfoRandom, DrawsComeFromTheInstanceGeneratorSeeds)
{
    LfoRig first;
    // Building the rig reset the LFO once: voice 0 drew r0 and r1 first, voice 1 next.
    EXPECT_EQ(first.voice(0).random[0], kSeedDraws[0]);
    EXPECT_EQ(first.voice(0).random[1], kSeedDraws[1]);
    EXPECT_EQ(first.voice(1).random[0], kSeedDraws[2]);
    EXPECT_EQ(first.voice(1).random[1], kSeedDraws[3]);

    // Rendering one instance does not move another instance's sequence.
    first.set("Sync", -3);
    first.set("Rate", 5.0f); // many cycle pairs, each drawing new random values
    for (int block = 0; block < 50; ++block) {
        first.run(0);
        first.nextSubBlock();
    }
    LfoRig second;
    EXPECT_EQ(second.voice(0).random[0], kSeedDraws[0]);
    EXPECT_EQ(second.voice(1).random[1], kSeedDraws[3]);
    for (int block = 0; block < 50; ++block) {
        second.run(0);
        second.nextSubBlock();
    }
    LfoRig third;
    third.set("Sync", -3);
    third.set("Rate", 5.0f);
    for (int block = 0; block < 50; ++block) {
        third.run(0);
        third.nextSubBlock();
    }
    // The reset fills only slots 0 and 1, so a nonzero slot 3 shows that rendering really drew new
    // values. Otherwise the comparison below could pass without testing the later draws.
    EXPECT_NE(first.voice(0).random[3], 0.0f);
    for (int e = 0; e < 16; ++e)
        EXPECT_EQ(third.row(2)[e], first.row(2)[e]) << e;
}

// A reset differs from a gate-on restart: it clears phase, bar count and gate state and draws new
// random values for each voice, but does not touch the fade level, which a gate-on sets to zero.
TEST(LfoReset, EveryVoiceRestartsItsCycleAndDropsItsGate)
{
    LfoRig rig;
    for (int v = 0; v < LfoRig::kVoices; ++v) {
        rig.voice(v).phase = 1.25;
        rig.voice(v).barCount = 3;
        // Raised first so that the reset makes a real change. Dropping it through setGateOutput
        // would broadcast message 81, which the empty list at the end rules out.
        rig.voice(v).gateState = 1;
        rig.voice(v).fadeLevel = 0.5f;
    }
    rig.lfo->resetState();
    for (int v = 0; v < LfoRig::kVoices; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(rig.voice(v).phase, 0.0);
        EXPECT_EQ(rig.voice(v).barCount, 0);
        EXPECT_EQ(rig.voice(v).gateState, 0);
        EXPECT_EQ(rig.voice(v).fadeLevel, 0.5f); // left as it was
        // A unit draw u in [0, 1) maps to 2u - 1, so -1 can occur but 1 cannot.
        EXPECT_GE(rig.voice(v).random[0], -1.0f);
        EXPECT_LT(rig.voice(v).random[0], 1.0f);
    }
    // The voices take successive draws from one generator; sharing a single draw among them would
    // make these equal.
    EXPECT_NE(rig.voice(0).random[0], rig.voice(7).random[0]);
    EXPECT_TRUE(rig.gates.taken().empty()); // a reset broadcasts nothing
}

} // namespace
