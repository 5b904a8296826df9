/*
 * Drives ParamKeyWords over a fake host with a standard set of modules and parameters, along two
 * routes. Scripts are compiled against the manager, which turns paths into property and method
 * objects, while getValue, setValue and callMethod take a path as text and act at once. Results
 * are checked in the host's flat value array, its write log, or the script variables kept by the
 * compiler.
 */
#include "AudioModulesFrame/ParamKeyWords.h"

#include "AM_ScriptTestKit.h"
#include "AudioModulesFrame/AM_MachineCompiler.h"
#include "AudioModulesFrame/AM_ParamProperty.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

using namespace AM_ScriptTest;

namespace {

enum class Made { None, Named, ByIndex, Module, Global };

// Names the class of property a path produced. Global is what remains after the three casts fail,
// so an object of a further property class would also be reported as Global.
Made madeKind(AMM_ObjectProperty* property)
{
    if (!property)
        return Made::None;
    if (dynamic_cast<AM_ParamProperty*>(property))
        return Made::Named;
    if (dynamic_cast<AM_AnyParamProperty*>(property))
        return Made::ByIndex;
    if (dynamic_cast<AM_AnyModuleProperty*>(property))
        return Made::Module;
    return Made::Global;
}

class ParamKeyWordsTest : public ::testing::Test {
protected:
    void SetUp() override { buildStandardHost(host); }

    // Runs a script on a compiler over this manager; the compiler is kept so
    // its variables can be read.
    int32_t run(const std::string& text)
    {
        // Created on the first run and reused by later ones, so tests that only resolve paths
        // never build a compiler.
        if (!compiler)
            compiler.reset(new AM_MachineCompiler(&keywords));
        return runScript(*compiler, text);
    }

    // The order of these three members matters: keywords points at host and compiler points at
    // keywords. Destruction runs in reverse, so the compiler, whose end clears the manager, goes
    // while both are still alive.
    FakeParamHost host;
    ParamKeyWords keywords{&host};
    std::unique_ptr<AM_MachineCompiler> compiler;
};

} // namespace

TEST_F(ParamKeyWordsTest, PropertyPaths)
{
    struct Case {
        const char* path;
        Made kind;
        int32_t valueType;
    };
    // An "@" stands for an index supplied when the script runs. valueType is 1 for integer and 0
    // for float; in the None rows it is not compared, as there is no property to ask. "Parameter@"
    // accepts whichever parameter is indexed and gives ByIndex, while a numbered name such as
    // "Tune@" gives Named. Under "Global", "Parameter@" gives Named too.
    const Case cases[] = {
        {"Global.numModules", Made::Global, 1},
        {"Global.numParameters", Made::Global, 1},
        {"Global.other", Made::None, 0},
        {"Global.Parameter@", Made::Named, 0},
        {"Global.Parameter@.max", Made::Named, 0}, // the first catalogue entry is real
        {"Global.Parameter@.type", Made::Named, 1},
        {"Global.Parameter@.bogus", Made::None, 0},
        {"OSC1.Pitch", Made::Named, 0},
        {"OSC1.Wave.min", Made::Named, 1},          // every property of an integer parameter
        {"OSC1.Pitch.moduleID", Made::Named, 1},
        {"OSC1.Osc1.Tune2", Made::Named, 0},        // a two-word name
        {"OSC1.Osc1.Tune2.max", Made::Named, 0},
        {"OSC1.Osc1.Tune2.bogus", Made::None, 0},
        {"OSC1.Nothing", Made::None, 0},
        {"OSC1.Nothing@", Made::None, 0},
        {"OSC@.Pitch", Made::Named, 0},
        {"Env.Stage@", Made::Named, 0},
        {"OSC1.Osc@.Tune1", Made::Named, 0},
        {"OSC1.Osc1.Tune@", Made::Named, 0},
        {"OSC1.Parameter@.min", Made::ByIndex, 0},
        {"OSC1.Parameter@.bogus", Made::None, 0},
        {"OSC1.Parameter@.min.more", Made::None, 0},
        {"OSC@.Parameter@", Made::ByIndex, 0},
        {"Module@.Pitch", Made::None, 0},
        {"Module@.active", Made::Module, 1},
        {"Module@.Parameter@.id", Made::ByIndex, 1},
        {"OSC1.numParameters", Made::Module, 1},
        {"PCore@.Swing", Made::None, 0},           // "PCore1" does not exist
        {"Nothing.Pitch", Made::None, 0},
        {"OSC1", Made::None, 0},
        {"OSC1.a.b.c.d", Made::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        AMM_ObjectProperty* property = keywords.makeProperty(c.path);
        EXPECT_EQ(madeKind(property), c.kind);
        if (property) {
            EXPECT_EQ(property->valueType, c.valueType);
        }
    }

    // "Global" is an ordinary module name for other second segments.
    host.addModule("Global", 40);
    host.addParameter("other", 1, 0.0f, 1.0f, 0.75f);
    // The table above got no property for this same path; the host's new module is what makes it
    // resolve.
    AMM_ObjectProperty* other = keywords.makeProperty("Global.other");
    ASSERT_NE(other, nullptr);
    EXPECT_FLOAT_EQ(other->getFloat(), 0.75f);
}

TEST_F(ParamKeyWordsTest, ScriptsReachParametersByPath)
{
    // Values are stored in one array across all modules. OSC1 starts at record 1 and each OSC
    // takes seven, so OSC3 starts at 15 and its Level, the second parameter, is 16. The index in
    // OSC[3] is the number in the name, whereas Parameter[0] counts from zero within Filter, whose
    // first record is 22.
    ASSERT_EQ(run("OSC2.Pitch = 5; OSC[3].Level = 0.25; Env.Stage[2] = 0.5; Filter.Parameter[0] = 300;"), 0);
    EXPECT_FLOAT_EQ(host.values[8], 5.0f);
    EXPECT_FLOAT_EQ(host.values[16], 0.25f);
    EXPECT_FLOAT_EQ(host.values[31], 0.5f);
    EXPECT_FLOAT_EQ(host.values[22], 300.0f);

    // Walk every module and parameter through the index paths.
    ASSERT_EQ(run("int m; int p; int n; float sum;"
                  "for (m = 0; m < Global.numModules; m++)"
                  "  for (p = 0; p < Module[m].numParameters; p++) { n++; sum += Module[m].Parameter[p].id; }"),
              0);
    // The script never initialises n or sum, so both counts rely on variables starting at zero.
    // With 33 parameters whose ids run from 0 to 32, the sum is 528.
    EXPECT_EQ(intVariable(*compiler, "n"), 33);
    EXPECT_FLOAT_EQ(floatVariable(*compiler, "sum"), 33.0f * 32.0f / 2.0f);

    ASSERT_EQ(run("int w = OSC1.Wave; float lo = OSC1.Pitch.min; int t = Global.Parameter[27].type;"), 0);
    EXPECT_EQ(intVariable(*compiler, "w"), 1);
    EXPECT_FLOAT_EQ(floatVariable(*compiler, "lo"), -24.0f);
    EXPECT_EQ(intVariable(*compiler, "t"), 4);
    // A path that names no module makes the run return an error code instead of 0.
    EXPECT_EQ(run("float x = OSC9.Pitch;"), AM_ScriptErrorPathUnresolved);
}

TEST_F(ParamKeyWordsTest, ScriptsCannotWriteLockedOrInstanceParameters)
{
    // Empties the log so that it holds only what the script below writes.
    host.writes.clear();
    // Two parameters are tried by name, by position in Filter, and through Module[4], which is
    // Filter again; the first is also tried by global index: 22 + 2 = 24. The run still returns 0,
    // so a refused write is dropped without stopping the script.
    ASSERT_EQ(run("Filter.Locked = 1; Filter.Instance = 5; Filter.Parameter[2] = 1; Filter.Parameter[3] = 5;"
                  "Module[4].Parameter[2] = 1; Module[4].Parameter[3] = 5; Global.Parameter[24] = 1;"),
              0);
    EXPECT_TRUE(host.writes.empty());
    EXPECT_FLOAT_EQ(host.values[24], 0.25f);
    EXPECT_FLOAT_EQ(host.values[25], 2.0f);
}

TEST_F(ParamKeyWordsTest, MainCannotBeCalledAndIsGoneAfterTheRead)
{
    // No compiler exists yet, so "main" is already registered once the manager is constructed.
    ASSERT_NE(keywords.findFunction("main"), nullptr);
    EXPECT_EQ(run("float x = main(1);"), AM_ScriptErrorSignature);
    EXPECT_EQ(run("float main(float a) { return a; }"), AM_ScriptErrorSignature);
    compiler.reset(); // the end of the patch read clears the manager
    EXPECT_EQ(keywords.findFunction("main"), nullptr);
}

TEST_F(ParamKeyWordsTest, GetValue)
{
    struct Case {
        const char* path;
        bool answer;
        float value;
    };
    // Record 23 is Filter.Mode, which is why its isModSource row expects 1 while Cutoff expects 0.
    host.catalogue[23].flags = AM_ParamFlagSourceSelector;
    // A true answer does not mean that the path was found: an unknown module or parameter also
    // answers true, with 1.0. Where the answer is false the value keeps its initial -1. The number
    // in "Parameter2" is a record of the whole catalogue, so "OSC1.Parameter0" fails because
    // record 0 is not one of OSC1's.
    const Case cases[] = {
        {"OSC2.id", true, 2.0f},
        {"Env.NumParameters", true, 4.0f},
        {"OSC1.Level", true, 0.5f},
        {"OSC1.Parameter2", true, 0.5f}, // catalogue record 2
        {"OSC1.Parameter0", false, -1.0f},
        {"OSC1.Pitch.min", true, -24.0f},
        {"OSC1.Pitch.id", true, 1.0f},
        {"Filter.Meter", true, 0.0f},
        {"Filter.Mode.isModSource", true, 1.0f},
        {"Filter.Cutoff.isModSource", true, 0.0f},
        {"Filter.Cutoff.type", true, 1.0f},
        {"Nothing.Pitch", true, 1.0f},
        {"OSC1.Nothing", true, 1.0f},
        {"Modulator.count", true, 3.0f},
        {"Modulator.Env1", true, 2.0f},
        {"Modulator.Missing", false, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        float value = -1.0f;
        EXPECT_EQ(keywords.getValue(c.path, &value), c.answer);
        EXPECT_FLOAT_EQ(value, c.value);
    }

    // Data parameters are read through their module's hook.
    host.dataHooksAccept = true;
    host.dataValue = 6.5f;
    float value = 0.0f;
    EXPECT_TRUE(keywords.getValue("Filter.Data.bytes", &value));
    EXPECT_FLOAT_EQ(value, 6.5f);
}

TEST_F(ParamKeyWordsTest, SetValueAndCallMethod)
{
    // A successful write has to clear this mark as well as store the value.
    host.catalogue[3].flags = 0x4000000; // pending mark
    EXPECT_TRUE(keywords.setValue("OSC1.Wave", 3.7f));
    EXPECT_FLOAT_EQ(host.values[3], 3.0f); // integers take the value truncated
    EXPECT_EQ(host.catalogue[3].flags, 0u);
    EXPECT_TRUE(keywords.setValue("OSC1.Parameter1", -2.5f));
    EXPECT_FLOAT_EQ(host.values[1], -2.5f);
    // Record 0 lies outside Filter, so this fails, although Filter.Parameter[0] in a script means
    // the module's own first parameter.
    EXPECT_FALSE(keywords.setValue("Filter.Parameter0", 1.0f));
    EXPECT_TRUE(keywords.setValue("Nothing.Pitch", 1.0f));
    EXPECT_TRUE(keywords.setValue("OSC1.Missing", 1.0f));
    EXPECT_FALSE(keywords.setValue("Filter.Meter", 1.0f));
    // Counted after the successful writes above, so the refused hook call must leave the number
    // unchanged.
    const std::size_t writes = host.writes.size();
    EXPECT_TRUE(keywords.setValue("Filter.Data.bytes", 1.0f)); // the hook refuses: reported, true
    EXPECT_EQ(host.writes.size(), writes);
    host.dataHooksAccept = true;
    EXPECT_TRUE(keywords.setValue("Filter.Data.bytes", 4.0f));
    EXPECT_FLOAT_EQ(host.dataValue, 4.0f);

    // A call needs module, parameter and method, and the parameter must be a data parameter. The
    // hook still accepts from the lines above, so the refusals here come from the path or the kind
    // of parameter.
    EXPECT_FALSE(keywords.callMethod("", nullptr, nullptr, nullptr));
    EXPECT_FALSE(keywords.callMethod("Filter", nullptr, nullptr, nullptr));
    EXPECT_FALSE(keywords.callMethod("Filter.Data", nullptr, nullptr, nullptr));
    EXPECT_TRUE(keywords.callMethod("Filter.Data.reset", nullptr, nullptr, nullptr));
    EXPECT_FALSE(keywords.callMethod("Filter.Cutoff.reset", nullptr, nullptr, nullptr));
    EXPECT_FALSE(keywords.callMethod("Filter.Missing.reset", nullptr, nullptr, nullptr));
    // Forty characters exceed the 31 allowed in a segment. Such a path makes getValue answer
    // false, unlike a well-formed path to an unknown parameter.
    const std::string tooLong = "Filter." + std::string(40, 'x') + ".reset";
    EXPECT_FALSE(keywords.callMethod(tooLong.c_str(), nullptr, nullptr, nullptr));
    float value = 0.0f;
    EXPECT_FALSE(keywords.getValue(tooLong.c_str(), &value));
}

TEST_F(ParamKeyWordsTest, PatchTextPositionIsForwarded)
{
    keywords.setPatchTextPosition(42);
    EXPECT_EQ(host.patchPosition, 42);
    EXPECT_EQ(keywords.getPatchTextPosition(), 42);
}

TEST_F(ParamKeyWordsTest, MethodsComeFromTheFirstModuleOfTheFamily)
{
    EXPECT_EQ(keywords.makeMethod("OSC1.Pitch.go"), nullptr);
    EXPECT_EQ(keywords.makeMethod("Nothing.sum"), nullptr);
    // "OSC@" gathers the whole family into one method object; its third entry is module number 3,
    // which is OSC3.
    AMM_MethodObject* family = keywords.makeMethod("OSC@.sum");
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->moduleCount, 3);
    EXPECT_EQ(family->modules[2], 3);
    // The integer 2 is accepted next to 1.5 and the two add up as floats to 3.5.
    ASSERT_EQ(run("float x = Filter.sum(1.5, 2);"), 0);
    EXPECT_FLOAT_EQ(floatVariable(*compiler, "x"), 3.5f);
}
