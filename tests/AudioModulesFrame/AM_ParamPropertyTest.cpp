/*
 * Checks the properties that ParamKeyWords makes from script paths such as "OSC@.Pitch", against a
 * fake parameter host. Each "@" in a path is a selector, filled in through indexValues before the
 * property is read or written. Reads come from the host's values, catalogue and modules, and
 * accepted writes are recorded in host.writes, so an empty list proves that a write was refused. A
 * selection that matches nothing reads as zero. The fixture rebuilds the host for each test, so
 * tests may change flags and values freely.
 */
#include "AudioModulesFrame/AM_ParamProperty.h"

#include "AM_ScriptTestKit.h"
#include "AudioModulesFrame/ParamKeyWords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace AM_ScriptTest;

namespace {

// The standard host: catalogue 0 Swing; OSC1 1..7 (Pitch, Level, Wave, Osc1
// Tune1, Osc1 Tune2, Osc2 Tune1, Osc2 Tune2), OSC2 8..14, OSC3 15..21; Filter
// 22 Cutoff, 23 Mode, 24 Locked, 25 Instance, 26 Meter, 27 Data, 28 Target;
// Env 29 Attack, 30..32 Stage1..3.
class ParamPropertyTest : public ::testing::Test {
protected:
    void SetUp() override { buildStandardHost(host); }

    AMM_ObjectProperty* make(const char* path)
    {
        AMM_ObjectProperty* property = keywords.makeProperty(path);
        EXPECT_NE(property, nullptr) << path;
        return property;
    }
    // The slots go by place in the path, not by count of "@": a belongs to the module part, b and
    // c to the parameter part. "Env.Stage@" therefore uses b and leaves a at 0.
    static void select(AMM_ObjectProperty* property, int16_t a, int16_t b = 0, int16_t c = 0)
    {
        property->indexValues[0] = a;
        property->indexValues[1] = b;
        property->indexValues[2] = c;
    }

    // Must stay declared before keywords, which takes its address and is destroyed first.
    FakeParamHost host;
    ParamKeyWords keywords{&host};
};

} // namespace

TEST_F(ParamPropertyTest, ModuleFamilyIndexesAreOneBased)
{
    // Pitch of OSC1, OSC2 and OSC3, with different values so that a read shows which module was
    // chosen.
    host.values[1] = 1.0f;
    host.values[8] = 2.0f;
    host.values[15] = 3.0f;
    AMM_ObjectProperty* pitch = make("OSC@.Pitch");
    const struct {
        int16_t a;
        float expected;
    } reads[] = {{-3, 1.0f}, {0, 1.0f}, {1, 1.0f}, {2, 2.0f}, {3, 3.0f}, {4, 0.0f}};
    // Selectors below 1 fall back to the first module, but one past the last finds nothing and
    // reads 0.
    for (const auto& r : reads) {
        SCOPED_TRACE(r.a);
        select(pitch, r.a);
        EXPECT_FLOAT_EQ(pitch->getFloat(), r.expected);
    }
    select(pitch, 4);
    pitch->setFloat(9.0f);
    // The write past the end is dropped, not redirected to OSC3.
    EXPECT_TRUE(host.writes.empty());
    select(pitch, 3);
    pitch->setFloat(9.0f);
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.writes[0].index, 15);
}

TEST_F(ParamPropertyTest, ParameterFamiliesInOneModule)
{
    AMM_ObjectProperty* stage = make("Env.Stage@");
    select(stage, 0, 3);
    EXPECT_FLOAT_EQ(stage->getFloat(), 0.3f);
    select(stage, 0, 4);
    EXPECT_FLOAT_EQ(stage->getFloat(), 0.0f);

    AMM_ObjectProperty* tune = make("OSC2.Osc@.Tune@.id");
    select(tune, 0, 2, 1);
    // OSC2 starts at 8 and has Pitch, Level and Wave before its tunes, so the four tunes are 11 to
    // 14 and the third is 13.
    EXPECT_EQ(tune->getInt(), 13); // "Osc2 Tune1" of OSC2
    select(tune, 0, 1, 2);
    EXPECT_EQ(tune->getInt(), 12);
    select(tune, 0, 3, 1);
    EXPECT_EQ(tune->getInt(), 0);
}

TEST_F(ParamPropertyTest, CatalogueFormIsZeroBased)
{
    AMM_ObjectProperty* any = make("Global.Parameter@");
    // The catalogue holds 0 to 32, so these are the nearest misses on both sides. Unlike a module
    // family, -1 is not raised to the first entry.
    for (int16_t b : {int16_t(-1), int16_t(33)}) {
        select(any, 0, b);
        EXPECT_FLOAT_EQ(any->getFloat(), 0.0f);
    }
    select(any, 0, 22);
    EXPECT_FLOAT_EQ(any->getFloat(), 1000.0f);
}

TEST_F(ParamPropertyTest, FactsAreReadOnly)
{
    AMM_ObjectProperty* minimum = make("OSC1.Pitch.min");
    minimum->setFloat(0.5f);
    EXPECT_TRUE(host.writes.empty());
    EXPECT_FLOAT_EQ(minimum->getFloat(), -24.0f);
    EXPECT_EQ(make("OSC1.Pitch.type")->getInt(), 1);
    EXPECT_EQ(make("OSC1.Pitch.id")->getInt(), 1);
    // This is the module's own id, not its position in the module list.
    EXPECT_EQ(make("OSC1.Pitch.moduleID")->getInt(), 11);
    EXPECT_EQ(make("OSC1.Wave")->valueType, 1); // integer parameter
    EXPECT_EQ(make("OSC1.Wave.max")->getInt(), 7);

    AMM_ObjectProperty* active = make("OSC1.active");
    active->setFloat(0.0f);
    active->setInt(0);
    EXPECT_EQ(active->getInt(), 1);
    AMM_ObjectProperty* modules = make("Global.numModules");
    modules->setInt(99);
    EXPECT_EQ(modules->getInt(), 6);
    EXPECT_EQ(make("Global.numParameters")->getInt(), 33);
    EXPECT_TRUE(host.writes.empty());
}

TEST_F(ParamPropertyTest, ModSourceNeedsAnIntegerSelectorWithoutDefaultMarks)
{
    AMM_ObjectProperty* mode = make("Filter.Mode.modSource");
    EXPECT_EQ(mode->getInt(), 1);
    for (uint32_t mark : {0x100000u, 0x800000u}) {
        // The property was made before this change, so getInt must look at the current flags on
        // each call. The assignment replaces the flags, leaving one mark at a time beside the
        // selector flag.
        host.catalogue[23].flags = AM_ParamFlagSourceSelector | mark;
        EXPECT_EQ(mode->getInt(), 0);
    }
    host.catalogue[22].flags |= AM_ParamFlagSourceSelector;
    EXPECT_EQ(make("Filter.Cutoff.modSource")->getInt(), 0); // a real parameter
}

TEST_F(ParamPropertyTest, WritesRefuseLockedInstanceMeterAndDataParameters)
{
    // Entries 29 and 30 are Attack and Stage1, the last two paths in the list below.
    host.catalogue[29].flags = 0x100;
    host.catalogue[30].flags = 0x400;
    for (const char* path : {"Filter.Locked", "Filter.Instance", "Filter.Meter", "Filter.Data", "Env.Attack",
                             "Env.Stage1"}) {
        SCOPED_TRACE(path);
        make(path)->setFloat(1.0f);
    }
    // Here the source rule of Stage2 is what must block the write.
    host.catalogue[31].sourceRule = 0x10;
    make("Env.Stage2")->setFloat(1.0f);
    EXPECT_TRUE(host.writes.empty());

    // The index accessors refuse the same (fault: they used to skip only
    // 0x100 and 0x400 parameters).
    AMM_ObjectProperty* byIndex = make("Filter.Parameter@");
    // Numbers count from 0 within Filter, which starts at 22: 2 to 5 are Locked, Instance, Meter
    // and Data, and 7 is one past Target, its last.
    for (int16_t own : {int16_t(2), int16_t(3), int16_t(4), int16_t(5), int16_t(7)}) {
        select(byIndex, 0, own);
        byIndex->setFloat(1.0f);
    }
    AMM_ObjectProperty* anyModule = make("Module@.Parameter@");
    select(anyModule, 4, 2);
    anyModule->setFloat(1.0f);
    select(anyModule, 5, 0);
    anyModule->setFloat(1.0f);
    EXPECT_TRUE(host.writes.empty());

    // Cutoff is writable, which shows that the empty list above came from refusals and not from an
    // accessor that never writes.
    select(byIndex, 0, 0);
    byIndex->setFloat(500.0f);
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.writes[0].index, 22);
    EXPECT_FLOAT_EQ(host.values[22], 500.0f);
}

TEST_F(ParamPropertyTest, TargetSelectorTakesOnlyRealModulationTargets)
{
    // The value written to Target is itself a catalogue index, so it is checked against the entry
    // it names.
    AMM_ObjectProperty* target = make("Filter.Target");
    target->setFloat(22.0f); // Cutoff: real, modulation target
    target->setFloat(1.0f);  // Pitch: no modulation target
    target->setFloat(-5.0f); // clamped to the minimum: Swing
    // NaN names no entry, and converting it to an integer would be undefined, so it has to be
    // dropped too.
    target->setFloat(std::nanf(""));
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.writes[0].index, 28);
    EXPECT_FLOAT_EQ(host.writes[0].value, 22.0f);
}

TEST_F(ParamPropertyTest, AnyModuleSelectsByModuleIndex)
{
    // The cast is unchecked; it gives access to resolveTarget, which shows a miss directly where a
    // read of 0 could also be a real value.
    auto* any = static_cast<AM_AnyParamProperty*>(make("Module@.Parameter@"));
    select(any, 4, 0);
    EXPECT_FLOAT_EQ(any->getFloat(), 1000.0f);
    ASSERT_NE(any->resolveTarget(), nullptr);
    EXPECT_EQ(any->resolveTarget()->index, 22);
    // There are six modules, 0 to 5, and module 4 (Filter) has seven parameters, 0 to 6, so each
    // row is just outside one of these ranges.
    const struct {
        int16_t a;
        int16_t b;
    } missing[] = {{6, 0}, {-1, 0}, {4, 7}, {4, -1}};
    for (const auto& m : missing) {
        select(any, m.a, m.b);
        EXPECT_EQ(any->resolveTarget(), nullptr);
        EXPECT_FLOAT_EQ(any->getFloat(), 0.0f);
    }
    auto* module = static_cast<AM_AnyModuleProperty*>(make("Module@.numParameters"));
    select(module, 5);
    EXPECT_EQ(module->getInt(), 4);
    select(module, 6);
    // This resolveTarget returns a number instead of a pointer, so a miss is -1.
    EXPECT_EQ(module->resolveTarget(), -1);
    EXPECT_EQ(module->getInt(), 0);
    // Position 2 in the module list is OSC2, which the one-based "OSC@" also selects with 2.
    host.modules[2]->active = false;
    AMM_ObjectProperty* active = make("OSC@.active");
    select(active, 2);
    EXPECT_EQ(active->getInt(), 0);
    select(active, 1);
    EXPECT_EQ(active->getInt(), 1);
}
