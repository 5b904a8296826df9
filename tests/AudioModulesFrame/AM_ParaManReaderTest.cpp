#include "AudioModulesFrame/AM_ParaMan.h"

#include "AM_PatchReaderTestKit.h"
#include "AM_ScriptMachineInspector.h"
#include "AudioModulesFrame/AM_BinarySection.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_MachineCompiler.h"
#include "AudioModulesFrame/AM_PatchText.h"
#include "AudioModulesFrame/ParamKeyWords.h"
#include "ObjectLibrary/AM_Logger.h"
#include "AudioModulesFrame/PatchConverter.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace AM_PatchReaderTest;

// Every value a patch text carries (numeric parameters that are saved).
std::map<int, float> savedValues(AM_ParaMan& pm)
{
    std::map<int, float> values;
    for (int k = 0; k < pm.getCatalogueCount(); ++k) {
        const ParamDef* def = pm.getCatalogueEntry(k);
        const int kind = def->kind();
        const bool numeric = kind == AM_ParamTypeInteger || kind == AM_ParamTypeReal ||
                             kind == AM_ParamTypeRealFixed || kind == AM_ParamTypeParamIndex;
        if (numeric && (def->flags & (AM_ParamFlagNotSaved | AM_ParamFlagNotSavedNotLearnable)) == 0)
            values[k] = pm.getParameter(k, false);
    }
    return values;
}

struct ParaManReader : testing::Test {
    ReaderRig rig;
    AM_ParaMan& pm = *rig.pcore;
};

// ---------------------------------------------------------------------------
// Parameter lines

TEST_F(ParaManReader, ReadsValuesByType)
{
    struct Case {
        const char* lines;
        int own;
        float expected;
    };
    const int attIndex = rig.at(rig.env1, 0);
    const Case cases[] = {
        {"Wave='Square'", kWave, 2.0f},
        {"Wave='Triangle'", kWave, 0.0f},  // a name not in the list reads as 0
        {"Wave=3", kWave, 3.0f},
        {"Tune = 3.50", kTune, 3.5f},
        {"Steps=-4", kSteps, -4.0f},
        {"Steps=99", kSteps, 10.0f},  // clamped to the maximum
        {"Old=2", kAlt, 2.0f},        // a name of the parameter's alternatives list
        {"Tgt=Env1:Att", kTgt, static_cast<float>(attIndex)},
        {"Tgt=none:assigned", kTgt, -1.0f},
        {"Tgt=Env1:Nope", kTgt, 7.0f},  // no such target: unchanged
        {"Steps=1\nTune=2\nSteps=3", kSteps, 3.0f},  // a repeated key is found again
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.lines);
        rig.set(rig.osc, kTgt, 7.0f);
        rig.read(std::string("#defaults=no\n#cm=Osc1\n") + test.lines + "\n");
        EXPECT_FLOAT_EQ(rig.value(rig.osc, test.own), test.expected);
    }
    rig.owner.notifications.clear();
    const AM_PatchReadResult result = rig.read("#defaults=no\n#cm=Osc1\nTune=-5\nSteps=3\n");
    EXPECT_EQ(result.valuesSet, 1);  // Steps already was 3
    ASSERT_EQ(rig.owner.notifications.size(), 1u);
    EXPECT_EQ(rig.owner.notifications[0], std::make_pair(1, rig.at(rig.osc, kTune)));
}

// Lines the reader does not understand change nothing and are counted; the
// first one's line and kind are reported. The lines written by the product
// (and the forms its reader has always taken) are not counted.
TEST_F(ParaManReader, LinesNotUnderstoodAreCountedAndTheFirstNamed)
{
    struct Case {
        const char* lines;  // from line 4, after "#AM", "#defaults=no" and "#cm=Osc1"
        int count;          // lines not understood (0: none)
        const char* first;
    };
    const Case cases[] = {
        {"Wave='Saw'\nWave=2\nTune=-.5\nTune=+3.\nTune=1e1\nTune=NaN\nTgt=none:assigned\nTgt=none\nTable=0\n"
         "#Endian=big\n#Vers=10006\n#patchname=no\n#nm=0\n!EDITOR=YES\n#lock=Osc1:Tune\n// a comment", 0, ""},
        {"Wave='Triangle'", 1, "no choice \"Triangle\" of Wave"},
        {"Wave='Saw", 1, "an unclosed choice for Wave: \"'Saw\""},
        {"Wave='Saw'x", 1, "an unclosed choice for Wave: \"'Saw'x\""},
        {"Steps=2.5", 1, "no whole number for Steps: \"2.5\""},
        {"Tune=1.5.0\nTune=e3", 2, "no number for Tune: \"1.5.0\""},
        {"Table=first", 1, "no block number for Table: \"first\""},
        {"Tgt=Env1:Nope\nTgt=Env1", 2, "no such parameter for Tgt: \"Env1:Nope\""},
        {"#Vers=1000G", 1, "#Vers is no version: \"1000G\""},
        {"#defaults=maybe\n#patchname=perhaps", 2, "#defaults is neither yes nor no: \"maybe\""},
        {"#nm=x", 1, "#nm is no number: \"x\""},
        {"Nope=1\n!NOPE=1", 2, "no parameter \"Nope\" in module Osc1"},
        {"Tune=\nTune", 2, "no value: \"Tune\""},
        {"#cm=Osc9\nTune=5\nSteps=5\n#cm=Osc1", 3, "unknown module \"Osc9\""},
        {"Tune=1Steps=2", 1, "two records in one line: \"Tune=1Steps=2\""},
        // The report shows control and 8-bit bytes escaped and long texts cut.
        {"Tu\x1b[2Jne=1\nSte\xffps=3", 2, "no parameter \"Tu\\x1b[2Jne\" in module Osc1"},
        {"Tune=1234567890123456789012345678901234567890x", 1,
         "no number for Tune: \"1234567890123456789012345678901234567890...\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.lines);
        rig.set(rig.osc, kSteps, 5.0f);
        const AM_PatchReadResult result =
            rig.read(std::string("#AM=Drumkrake\n#defaults=no\n#cm=Osc1\n") + test.lines + "\nSteps=3\n");
        EXPECT_FLOAT_EQ(rig.value(rig.osc, kSteps), 3.0f);  // the rest is read
        EXPECT_EQ(result.damagedLines, test.count);
        EXPECT_EQ((result.problems & AM_PatchProblemDamaged) != 0, test.count > 0);
        if (test.count > 0) {
            EXPECT_EQ(result.firstDamagedLine, 4);
            EXPECT_EQ(result.report, "damaged patch: " + std::to_string(test.count) +
                                         (test.count == 1 ? " line" : " lines") + " not understood, the first on line 4 (" +
                                         test.first + ")");
        }
    }
    // Modulation source names the instance does not know (after the swaps
    // of older names): "Pressure" is "ATouch", "Nope" and "Nix" are nothing.
    const AM_PatchReadResult sources =
        rig.read("#AM=Drumkrake\n#nm=3\n#ms=Pressure\n#ms=Nope\n#nv=1\n#mv=Nix\n#ms=Voice\n#cm=Osc1\nSteps=3\n");
    EXPECT_EQ(sources.damagedLines, 2);
    EXPECT_EQ(sources.firstDamagedLine, 4);
    EXPECT_NE(sources.report.find("(#ms names no modulation source: \"Nope\")"), std::string::npos) << sources.report;
    // A caller's header before the product line is any text.
    EXPECT_EQ(rig.read("a host's header\n#AM=Drumkrake\n#cm=Osc1\nSteps=3\n").problems, 0u);
    // A module preset's module that the selected one does not hold is
    // reported as such; its lines are skipped, not counted.
    pm.setSelectedModule(rig.env1->getId());
    const AM_PatchReadResult preset = rig.read("#cm=Osc1\nTune=9\n#cm=Env\nAtt=6\n", AM_PatchReadModulePreset);
    pm.setSelectedModule(0);
    EXPECT_EQ(preset.problems, static_cast<uint32_t>(AM_PatchProblemModule));
}

TEST_F(ParaManReader, DefaultsLogic)
{
    struct Case {
        const char* text;
        bool reset;
    };
    const Case cases[] = {
        {"#cm=Osc1\nTune=1\n", true},
        {"#defaults=no\n#cm=Osc1\nTune=1\n", false},
        {"#cm=Osc1\n#defaults=no\nTune=1\n", false},
        {"#defaults=yes\nTune=1\n", true},
        {"#defaults=no\n#defaults=yes\n#cm=Osc1\nTune=1\n", true},
        {"#AM=Drumkrake\n", false},  // no module line: undecided, nothing reset
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        rig.set(rig.osc, kSteps, 5.0f);
        rig.set(rig.env1, 0, 5.0f);
        rig.set(rig.osc, kHide, 3.0f);
        rig.set(rig.osc, kInst, 0.5f);
        rig.read(test.text);
        EXPECT_FLOAT_EQ(rig.value(rig.osc, kSteps), test.reset ? 0.0f : 5.0f);
        EXPECT_FLOAT_EQ(rig.value(rig.env1, 0), test.reset ? 1.0f : 5.0f);
        // Never reset: not saved (0x100) and instance settings (0x8000).
        EXPECT_FLOAT_EQ(rig.value(rig.osc, kHide), 3.0f);
        EXPECT_FLOAT_EQ(rig.value(rig.osc, kInst), 0.5f);
    }
}

TEST_F(ParaManReader, ResetClearsAbsentMetaTextsAndTextParameters)
{
    std::memcpy(rig.osc->bytes[kLabel].data(), "old label", 10);
    rig.read("/*@Meta\nAuthor:\n'Ann'\n*/\n#cm=Osc1\nTune=1\n");
    rig.read("/*@Meta\nBank:\n'Kit'\n*/\n#cm=Osc1\nTune=1\n");
    EXPECT_EQ(rig.meta(AM_ParaMan::kAuthor), "");
    EXPECT_EQ(rig.meta(AM_ParaMan::kBank), "Kit");
    EXPECT_STREQ(reinterpret_cast<const char*>(rig.osc->bytes[kLabel].data()), "");
}

TEST_F(ParaManReader, ModulePresetGoesIntoTheSelectedModuleOnly)
{
    rig.set(rig.env2, 0, 4.0f);
    rig.set(rig.osc, kSteps, 5.0f);
    // Message 91 reads the text into module `value` with mode 2; "Env" is the
    // module's name without its digit.
    std::string text = "#cm=Env\nAtt=7\nDec=3\n";
    pm.handleMessage(nullptr, 91, rig.env1->getId(), text.data());
    EXPECT_FLOAT_EQ(rig.value(rig.env1, 0), 7.0f);
    EXPECT_FLOAT_EQ(rig.value(rig.env1, 1), 3.0f);
    EXPECT_FLOAT_EQ(rig.value(rig.env2, 0), 4.0f);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kSteps), 5.0f);
    EXPECT_EQ(pm.getSelectedModule(), 0);

    // A module the selected one does not hold: its lines are skipped and the
    // rest of the text is still read.
    pm.setSelectedModule(rig.env1->getId());
    const AM_PatchReadResult result =
        rig.read("#cm=Osc1\nTune=9\n#cm=Env\nAtt=6\n", AM_PatchReadModulePreset);
    pm.setSelectedModule(0);
    EXPECT_NE(result.problems & AM_PatchProblemModule, 0u);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 0.0f);
    EXPECT_FLOAT_EQ(rig.value(rig.env1, 0), 6.0f);
}

// ---------------------------------------------------------------------------
// Modulator reference table and selectors

TEST_F(ParaManReader, ModulatorMapRemapsSavedPositions)
{
    // Instance list: 0 none, 1 LFO1, 2 ATouch, 3 "Env 1", 4 "Control A", 5 Voice;
    // sub-list: 0 LFO1, 1 "Env 1".
    const std::string table = "#nm=9\n#ms=none\n#ms=Voice\n#ms=Pressure\n#ms=Mystery\n#ms=LFO1\n#ms=Env1\n"
                              "#ms=BreathCtrl\n#ms=ADSR1\n#ms=KeyFollow2\n#nv=2\n#mv=Env1\n#mv=LFO1\n#cm=Osc1\n";
    struct Case {
        const char* line;
        int own;
        float expected;
    };
    const Case cases[] = {
        {"Src=1", kSrc, 5},  // another order than the instance's list
        {"Src=2", kSrc, 2},  // "Pressure" swapped to "ATouch"
        {"Src=3", kSrc, 0},  // a name the instance does not know
        {"Src=4", kSrc, 1},
        {"Src=5", kSrc, 3},  // blanks removed: "Env1" is "Env 1"
        {"Src=6", kSrc, 4},  // "BreathCtrl" swapped to "Control A"
        {"Src=7", kSrc, 3},  // "ADSR1" swapped to "Env1"
        {"Src=8", kSrc, 0},  // "KeyFollow2" read as "KeyFollow": not there
        {"Src=-3", kSrc, 0}, // a negative position never indexes the map
        {"Sub=0", kSub, 1},
        {"Sub=1", kSub, 0},
        {"Sub=2", kSub, 0},  // beyond the saved sub-list
        {"Sub=-1", kSub, 0},
        {"Ext=12", kExt, 9}, // beyond the saved list: same distance from the end (12 - 9 + 6)
        {"Ext=15", kExt, 0}, // and beyond the maximum (10): 0
        {"Ext=9", kExt, 9},  // the saved count itself is not beyond it
        {"Ext=-2", kExt, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        rig.set(rig.osc, test.own, 1.0f);
        rig.read("#defaults=no\n" + table + test.line + "\n");
        EXPECT_FLOAT_EQ(rig.value(rig.osc, test.own), test.expected);
    }
}

TEST_F(ParaManReader, SourceCountsAreChecked)
{
    // Bad counts are refused and logged; the lines after them are read.
    AM_PatchReadResult result = rig.read("#nm=-5\n#nv=99999999\n#defaults=no\n#cm=Osc1\nTune=2\n");
    EXPECT_NE(result.problems & AM_PatchProblemSourceCount, 0u);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 2.0f);
    // A second "#nm" replaces the first map.
    result = rig.read("#nm=2\n#ms=none\n#ms=Voice\n#nm=2\n#ms=none\n#ms=ATouch\n#ms=Voice\n#cm=Osc1\nSrc=1\n");
    EXPECT_EQ(result.problems, 0u);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kSrc), 2.0f);
}

namespace {

std::string logged;

void keepLogged(const char* text, std::size_t length)
{
    logged.append(text, length);
}

} // namespace

// Lines the reader follows (the last of two wins, a short name list maps the
// rest to no source) that used to pass without a word: each is logged.
TEST_F(ParaManReader, OddButReadableLinesAreLogged)
{
    const struct {
        const char* text;
        const char* words;
    } cases[] = {
        {"#nm=999\n#ms=none\n#ms=Voice\n#cm=Osc1\nSrc=1\n", "#nm=999 announces 999 names, 2 follow"},
        {"#nv=100\n#mv=LFO1\n#cm=Osc1\nSub=0\n", "#nv=100 announces 100 names, 1 follow"},
        {"#AM=\n#cm=Osc1\nTune=2\n", "#AM= names no product"},
        {"#defaults=no\n#defaults=no\n#cm=Osc1\nTune=2\n", "#defaults is given twice"},
        {"#defaults=no\n#cm=Osc1\nTune=2\nTune=3\n", "parameter \"Tune\" of module Osc1 is given twice"},
        {"#defaults=no\n#cm=Osc1\nTune=2\n#cm=Osc1\nSteps=1\n", "the section of module \"Osc1\" is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        logged.clear();
        AM_LoggerTesting::setWriteObserver(&keepLogged);
        rig.read(c.text);
        AM_LoggerTesting::setWriteObserver(nullptr);
        EXPECT_NE(logged.find(c.words), std::string::npos) << logged;
    }
    logged.clear();
    AM_LoggerTesting::setWriteObserver(&keepLogged);
    rig.read("#defaults=no\n#cm=Osc1\nTune=2\nSteps=1\n");
    AM_LoggerTesting::setWriteObserver(nullptr);
    EXPECT_EQ(logged, "") << "a plain text says nothing";
}

// ---------------------------------------------------------------------------
// Locks, instance settings, options

TEST_F(ParaManReader, LocksAndInstanceSettingsByMode)
{
    struct Case {
        int mode;
        float lockd;
        float inst;
        bool tuneLocked;
    };
    const std::string text = "#cm=Osc1\nLockd=0.75\nInst=0.5\nTune=2\n#lock=Osc1:Tune\n";
    const Case cases[] = {
        {AM_PatchReadPreset, 0.25f, 0.0f, false},
        {AM_PatchReadReapply, 0.75f, 0.5f, true},
        {AM_PatchReadHostState, 0.25f, 0.5f, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mode);
        pm.clearCatalogueFlags(rig.at(rig.osc, kTune), AM_ParamFlagLocked);
        pm.clearCatalogueFlags(rig.at(rig.osc, kLockd), AM_ParamFlagLocked);
        rig.set(rig.osc, kLockd, 0.25f);
        rig.set(rig.osc, kInst, 0.0f);
        pm.setCatalogueFlags(rig.at(rig.osc, kLockd), AM_ParamFlagLocked);
        rig.read(text, test.mode);
        EXPECT_FLOAT_EQ(rig.value(rig.osc, kLockd), test.lockd);
        EXPECT_FLOAT_EQ(rig.value(rig.osc, kInst), test.inst);
        EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 2.0f);
        EXPECT_EQ(rig.locked(rig.osc, kTune), test.tuneLocked);
    }
}

TEST_F(ParaManReader, BadLockLineDoesNotEndTheReading)
{
    rig.set(rig.env1, 0, 5.0f);
    const AM_PatchReadResult result =
        rig.read("#cm=Osc1\n#lock=Osc1:Gone\n#lock=Tune\nTune=5\n#cm=Env1\nAtt=6\n", AM_PatchReadReapply);
    EXPECT_NE(result.problems & AM_PatchProblemLock, 0u);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 5.0f);
    EXPECT_FLOAT_EQ(rig.value(rig.env1, 0), 6.0f);
}

TEST_F(ParaManReader, OptionLinesOnlyWhenEnabled)
{
    const std::string text = "!EDITOR=YES\n!PRINT_BINARY_STATE=YES\n!PRINT_PUBLIC_PARAMS=YES\n"
                             "!DEBUG_SOME_MIDI_NOTE_CASES=YES\n!SMOOTH_MIDI_CTRLS=LIGHT\n!SMOOTH_MIDI_CTRLS=fast\n"
                             "!EDITOR=yes\n";
    EXPECT_FALSE(pm.areOptionLinesEnabled());  // off from construction
    rig.read(text);
    EXPECT_TRUE(rig.owner.options.empty());

    pm.setOptionLinesEnabled(true);
    rig.read(text);
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {3, 1}, {2, 1}, {5, 1}, {4, 1}};
    EXPECT_EQ(rig.owner.options, expected);
}

// ---------------------------------------------------------------------------
// Converters

TEST_F(ParaManReader, ConverterTranslatesAForeignText)
{
    RecordingConverter converter;
    rig.owner.converters["Other"] = &converter;
    rig.set(rig.osc, kSteps, 5.0f);
    rig.read("#AM=Other\n#Vers=1A\n#cm=Osc1\nT=2\n#cm=Env1\nT=3\n");
    const std::vector<std::string> expected = {"begin",    "accepts",      "version 26", "enter Osc1",
                                               "key T",    "enter Env1",   "key T",      "finish"};
    EXPECT_EQ(converter.calls, expected);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 2.0f);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kSteps), 0.0f);  // accepts: unmentioned ones reset

    // A converter that keeps unmentioned parameters, and a module without translation.
    converter.calls.clear();
    converter.resetUnmentioned = false;
    converter.translate = false;
    rig.set(rig.osc, kSteps, 5.0f);
    rig.read("#AM=Other\n#cm=Osc1\nT=4\nTune=6\n");
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 6.0f);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kSteps), 5.0f);
    EXPECT_EQ(converter.calls, (std::vector<std::string>{"begin", "accepts", "enter Osc1", "finish"}));
}

// ---------------------------------------------------------------------------
// Binary blocks (raw layout: the blocks follow the text's zero at offset R)

std::vector<uint8_t> block(const char* magic, int32_t size, std::vector<uint8_t> payload, bool bigEndian = false)
{
    std::vector<uint8_t> bytes(magic, magic + 4);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(size) >> (8 * (bigEndian ? 3 - i : i))));
    bytes.insert(bytes.end(), 8, 0);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

std::string rawPatch(const std::string& text, const std::vector<std::vector<uint8_t>>& blocks)
{
    std::string patch = text;
    patch.resize((text.size() + 1 + 3) & ~std::size_t{3}, '\0');
    for (const auto& bytes : blocks)
        patch.append(bytes.begin(), bytes.end());
    return patch;
}

TEST_F(ParaManReader, BinaryBlocks)
{
    const std::vector<std::vector<uint8_t>> blocks = {
        block("cbMA", 8, {1, 2, 3, 4, 5, 6, 7, 8}),
        block("AMbc", 8, {1, 2, 3, 4, 5, 6, 7, 8}, true),  // written big-endian
        block("cbMA", 0, {}),
        block("cbMA", 20, {9, 9}),                          // its payload runs beyond the data
    };
    struct Case {
        const char* lines;
        int own;
        std::vector<uint8_t> expected;
        bool problem;
    };
    const std::vector<uint8_t> untouched = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    const Case cases[] = {
        {"Table=0", kTable, {1, 2, 3, 4, 5, 6, 7, 8}, false},
        {"Table=1", kTable, {4, 3, 2, 1, 8, 7, 6, 5}, false},  // payload words byte-swapped
        {"Raw=1", kRaw, {1, 2, 3, 4, 5, 6, 7, 8}, false},      // flagged 0x08000000: payload kept
        {"Table=2", kTable, untouched, false},                 // size 0 sets nothing
        {"Table=3", kTable, untouched, true},
        {"Table=9", kTable, untouched, true},
        {"Table=-1", kTable, untouched, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.lines);
        rig.osc->bytes[kTable] = untouched;
        rig.osc->bytes[kRaw] = untouched;
        const AM_PatchReadResult result = rig.read(rawPatch(std::string("#defaults=no\n#cm=Osc1\n") + test.lines + "\n", blocks));
        EXPECT_EQ(rig.osc->bytes[test.own], test.expected);
        EXPECT_EQ((result.problems & AM_PatchProblemBlock) != 0, test.problem);
    }
    // Without binary data a block line sets nothing.
    const AM_PatchReadResult none = rig.read("#defaults=no\n#cm=Osc1\nTable=0\n");
    EXPECT_NE(none.problems & AM_PatchProblemBlock, 0u);
}

// A text that names the product is checked for the signs of a cut; the
// raw layout (blocks after the text's zero byte) is not one of them.
TEST_F(ParaManReader, ProductTextsCutShortAreReadAndReported)
{
    const std::string head = "#AM=Drumkrake\n#cm=Osc1\nSteps=3\n";
    const std::vector<std::vector<uint8_t>> blocks = {block("cbMA", 8, {1, 2, 3, 4, 5, 6, 7, 8})};
    struct Case {
        const char* what;
        std::string text;
        std::string report;
    };
    const Case cases[] = {
        {"whole", head + "Tune=2\n", ""},
        {"raw blocks after the zero byte", rawPatch(head + "Table=0\n", blocks), ""},
        {"block line without any data", head + "Table=0\n", "incomplete patch: ends in module Osc1, line 4"},
        {"no last line end", head + "Tune=2", "incomplete patch: ends in module Osc1, line 4"},
        {"text after a zero byte", head + std::string(1, '\0') + "Tune=2\n", "incomplete patch: ends in module Osc1, line 3"},
        {"cut inside a line of a later module", "#AM=Drumkrake\n#cm=Osc1\nSteps=3\n#cm=Env1\nAt", "incomplete patch: ends in module Env1, line 5"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        rig.set(rig.osc, kSteps, 5.0f);
        const AM_PatchReadResult result = rig.read(test.text);
        EXPECT_FLOAT_EQ(rig.value(rig.osc, kSteps), 3.0f);  // what it holds is read
        EXPECT_EQ(result.report, test.report);
        EXPECT_EQ((result.problems & AM_PatchProblemIncomplete) != 0, !test.report.empty());
    }
}

// ---------------------------------------------------------------------------
// Meta texts

TEST_F(ParaManReader, MetaTexts)
{
    rig.read("/*@Meta\n\nBank:\n'Kit \\'A\\''\n\nAuthor:\n'Ann'\n\nDescription:\n'two\\nlines\\r\\nand Features:\\'x\\''\n\n"
             "Usage:\n'tab\\there'\n\nCategories:\n'Drums: Kick'\n\nFeatures:\n'Warm, It\\'s'\n\nCharacter:\n'Dark'\n\n*/\n\n"
             "#AM=Drumkrake\n#cm=Osc1\nTune=0.00\n");
    EXPECT_EQ(rig.meta(AM_ParaMan::kBank), "Kit 'A'");
    EXPECT_EQ(rig.meta(AM_ParaMan::kAuthor), "Ann");
    EXPECT_EQ(rig.meta(AM_ParaMan::kDescription), "two\nlines\r\nand Features:'x'");
    EXPECT_EQ(rig.meta(AM_ParaMan::kUsage), "tab\there");
    EXPECT_EQ(rig.meta(AM_ParaMan::kCategories), "Drums: Kick");
    EXPECT_EQ(rig.meta(AM_ParaMan::kFeatures), "Warm, It's");
    EXPECT_EQ(rig.meta(AM_ParaMan::kCharacter), "Dark");

    // A description longer than its buffer grows the buffer.
    const std::string longText(2000, 'd');
    rig.read("/*@Meta\nDescription:\n'" + longText + "'\n*/\n");
    EXPECT_EQ(rig.meta(AM_ParaMan::kDescription), longText);
}

TEST_F(ParaManReader, EightBitMetaTextsAreConvertedAndShortened)
{
    // A text that does not begin with the meta marker is taken as
    // Windows-1252 unless it is valid UTF-8; author and bank are shortened to
    // 127 bytes at a character boundary.
    const std::string e1252(130, '\xe9');
    rig.read("header\n/*@Meta\nAuthor:\n'" + e1252 + "'\nUsage:\n'caf\xc3\xa9'\nBank:\n'" + e1252 + "'\n*/\n");
    std::string expected;
    for (int i = 0; i < 63; ++i)
        expected += "\xc3\xa9";
    EXPECT_EQ(rig.meta(AM_ParaMan::kAuthor), expected);
    EXPECT_EQ(rig.meta(AM_ParaMan::kBank), expected);
    EXPECT_EQ(rig.meta(AM_ParaMan::kUsage), "caf\xc3\xa9");
    // Broken UTF-8 in a text that announces UTF-8 is repaired.
    rig.read("/*@Meta\nAuthor:\n'A\xff'\n*/\n");
    EXPECT_EQ(rig.meta(AM_ParaMan::kAuthor), "A\xef\xbf\xbd");
}

TEST_F(ParaManReader, MissingMetaEndIsReported)
{
    const AM_PatchReadResult result = rig.read("/*@Meta\nAuthor:\n'Ann'\n#defaults=no\n#cm=Osc1\nTune=3\n");
    EXPECT_NE(result.problems & AM_PatchProblemMetaEnd, 0u);
    EXPECT_EQ(rig.meta(AM_ParaMan::kAuthor), "Ann");
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 3.0f);
}

TEST_F(ParaManReader, FeatureTagsOnLoad)
{
    struct Case {
        int choice;
        const char* features;
        const char* expected;
    };
    const Case cases[] = {{0, "", ""}, {1, "Given", "Auto"}, {2, "Given", "Given"}, {2, "", "Auto"}};
    rig.owner.featureTags = "Auto";
    for (const Case& test : cases) {
        SCOPED_TRACE(test.choice);
        rig.owner.preferences = {{"Auto Tag Features", test.choice}};
        const std::string features = *test.features ? std::string("Features:\n'") + test.features + "'\n" : "";
        rig.read("/*@Meta\nAuthor:\n'A'\n" + features + "*/\n#cm=Osc1\n");
        EXPECT_EQ(rig.meta(AM_ParaMan::kFeatures), test.expected);
    }
}

// ---------------------------------------------------------------------------
// Write, then read

TEST_F(ParaManReader, WriteThenReadRestoresTheInstance)
{
    for (const int patchFormat : {1, 2}) {
        SCOPED_TRACE(patchFormat);
        rig.setFixtureState();
        pm.setParameterValue(pm.coreIndex(AM_ParaMan::kPForm), true, static_cast<float>(patchFormat), 44100.0f);
        const std::map<int, float> values = savedValues(pm);
        const auto table = rig.osc->bytes[kTable];
        const auto raw = rig.osc->bytes[kRaw];
        std::string metas[AM_ParaMan::kMetaTextCount];
        for (int m = 0; m < AM_ParaMan::kMetaTextCount; ++m)
            metas[m] = rig.meta(AM_ParaMan::MetaText(m));
        const AM_PatchTextBuffer text = pm.writeBinarySection(true, nullptr);

        // Everything the text carries is changed, unlocked or cleared.
        for (const auto& [k, value] : values) {
            const ParamDef* def = pm.getCatalogueEntry(k);
            pm.setParameterValue(k, true, value == def->minimum ? def->maximum : def->minimum, 44100.0f);
            pm.clearCatalogueFlags(k, AM_ParamFlagLocked);
        }
        std::fill(rig.osc->bytes[kTable].begin(), rig.osc->bytes[kTable].end(), 0);
        std::fill(rig.osc->bytes[kRaw].begin(), rig.osc->bytes[kRaw].end(), 0);
        for (int m = 0; m < AM_ParaMan::kMetaTextCount; ++m)
            rig.setMeta(AM_ParaMan::MetaText(m), "");

        const AM_PatchReadResult result =
            pm.readPatch(text.data(), static_cast<int>(text.size()), AM_PatchReadReapply);
        EXPECT_EQ(result.problems, 0u);
        EXPECT_TRUE(result.binarySection);
        for (const auto& [k, value] : values) {
            SCOPED_TRACE(pm.getCatalogueEntry(k)->shortNameView());
            EXPECT_FLOAT_EQ(pm.getParameter(k, false), value);
        }
        EXPECT_EQ(rig.osc->bytes[kTable], table);
        EXPECT_EQ(rig.osc->bytes[kRaw], raw);
        for (int m = 0; m < AM_ParaMan::kMetaTextCount; ++m)
            EXPECT_EQ(rig.meta(AM_ParaMan::MetaText(m)), metas[m]);
        EXPECT_TRUE(rig.locked(rig.osc, kTune));
        EXPECT_TRUE(rig.locked(rig.osc, kLockd));
        EXPECT_FALSE(rig.locked(rig.osc, kSteps));
        EXPECT_EQ(pm.getMetaSlot(0, 0)->target, rig.at(rig.osc, kTune));
    }
}

TEST_F(ParaManReader, TextWithACallersHeaderKeepsLongUtf8MetaTexts)
{
    // With a header the text does not begin with the meta marker; its UTF-8
    // texts are still whole (only 8-bit texts are held to the old sizes).
    std::string description;
    for (int i = 0; i < 400; ++i)
        description += "\xc3\xa9";
    pm.ensureMetaCapacity(256, 1024, 512, 512, 512, 512, 128);
    rig.setMeta(AM_ParaMan::kDescription, description);
    rig.setMeta(AM_ParaMan::kAuthor, std::string(200, 'a'));
    const AM_PatchTextBuffer text = pm.writeBinarySection(true, "host header");
    rig.setMeta(AM_ParaMan::kDescription, "");
    rig.setMeta(AM_ParaMan::kAuthor, "");
    pm.readPatch(text.data(), static_cast<int>(text.size()), AM_PatchReadReapply);
    EXPECT_EQ(rig.meta(AM_ParaMan::kDescription), description);
    EXPECT_EQ(rig.meta(AM_ParaMan::kAuthor), std::string(200, 'a'));
}

TEST_F(ParaManReader, StateRequestsOfAnotherThreadSeeWholeReads)
{
    // Each read replaces the description buffer (it grows); a state request
    // running meanwhile on another thread must see one whole text, never a
    // freed or half-written buffer.
    const std::string shortText(600, 'a');
    std::atomic<bool> done{false};
    std::vector<std::string> seen;
    std::thread host([&] {
        while (!done.load()) {
            const AM_PatchTextBuffer text = pm.writeBinarySection(true, nullptr);
            const std::size_t at = text.view().find("Description:\n'");
            if (at != std::string_view::npos)
                seen.emplace_back(text.view().substr(at + 14, text.view().find('\'', at + 14) - at - 14));
        }
    });
    for (int round = 1; round <= 40; ++round) {
        const std::string description = round % 2 == 0 ? shortText : std::string(600 + 50 * round, 'b');
        rig.read("/*@Meta\nDescription:\n'" + description + "'\n*/\n#cm=Osc1\n");
    }
    done.store(true);
    host.join();
    for (const std::string& text : seen) {
        const bool whole = text == shortText || (text.find_first_not_of('b') == std::string::npos && text.size() >= 650);
        EXPECT_TRUE(whole) << text.substr(0, 40);
    }
}

TEST_F(ParaManReader, ModulePresetWrittenFromOneModuleLoadsIntoAnother)
{
    rig.set(rig.env1, 0, 6.5f);
    rig.set(rig.env1, 1, 0.75f);
    rig.set(rig.osc, kSteps, 5.0f);
    pm.setSelectedModule(rig.env1->getId());
    std::string text(pm.writeBinarySection(true, nullptr).view());
    pm.setSelectedModule(0);
    ASSERT_NE(text.find("#cm=Env\n"), std::string::npos);

    pm.handleMessage(nullptr, 91, rig.env2->getId(), text.data());
    EXPECT_FLOAT_EQ(rig.value(rig.env2, 0), 6.5f);
    EXPECT_FLOAT_EQ(rig.value(rig.env2, 1), 0.75f);
    EXPECT_FLOAT_EQ(rig.value(rig.env1, 0), 6.5f);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kSteps), 5.0f);
}

TEST_F(ParaManReader, BigEndianBlockInACompressedSection)
{
    const std::vector<uint8_t> bytes = block("AMbc", 8, {1, 2, 3, 4, 5, 6, 7, 8}, true);
    const std::string text = "#defaults=no\n#cm=Osc1\nTable=0\n" + AM_PatchText::sectionMarkerLine(bytes.size()) +
                             AM_BinarySection::encode(bytes.data(), bytes.size()) + "\n";
    const AM_PatchReadResult result = rig.read(text);
    EXPECT_TRUE(result.binarySection);
    EXPECT_EQ(result.problems, 0u);
    EXPECT_EQ(rig.osc->bytes[kTable], (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
}

// Where sections are looked for: the search takes one step per character, a
// run of one to three '$' and the character after it in one step, and stops
// after (text length - 50) steps. A "$$$$" with a count of 0 is refused and
// reported only when the search reaches it.
TEST_F(ParaManReader, SectionSearchStopsAfterItsSteps)
{
    const std::string head = "#defaults=no\n#cm=Osc1\nSteps=3\n";
    struct Case {
        std::string before;  // between the lines and the "$$$$0"
        int steps;           // the steps the search takes over it
        bool reached;        // reached one step before the limit, else at the limit
    };
    const Case cases[] = {
        {"", 0, true},
        {"", 0, false},
        {"#x=$$$y\n", 5, true},  // "$$$y" is one step
        {"#x=$$$y\n", 5, false},
        {"#x=$ab$$cd\n", 8, true},  // "$a" and "$$c" one step each
        {"#x=$ab$$cd\n", 8, false},
    };
    for (const Case& test : cases) {
        const std::string start = head + test.before + "$$$$0\n";
        const int at = static_cast<int>(head.size()) + test.steps;
        const int length = at + 50 + (test.reached ? 1 : 0);
        SCOPED_TRACE(test.before + (test.reached ? " reached" : " not reached"));
        const AM_PatchReadResult result =
            rig.read(start + std::string(static_cast<std::size_t>(length) - start.size(), '\n'));
        EXPECT_EQ((result.problems & AM_PatchProblemBinarySection) != 0, test.reached);
        EXPECT_FLOAT_EQ(rig.value(rig.osc, kSteps), 3.0f);
    }
}

// ---------------------------------------------------------------------------
// Scripts, revision, nesting

TEST_F(ParaManReader, ScriptsRunAndFailedScriptsAreNotReadAsLines)
{
    AM_PatchReadResult result = rig.read("#defaults=no\n<? Osc1.Tune = 5; ?>\n#cm=Osc1\nSteps=2\n");
    EXPECT_EQ(result.problems, 0u);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 5.0f);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kSteps), 2.0f);
    // After a read with scripts the keyword manager is cleared.
    EXPECT_EQ(pm.getKeyWords()->findFunction("main"), nullptr);

    // "Tune=9;" does not compile (Tune is no script name); read as a patch
    // line it would set Tune.
    result = rig.read("#defaults=no\n#cm=Osc1\n<? Tune=9; ?>\nSteps=3\n");
    EXPECT_NE(result.problems & AM_PatchProblemScript, 0u);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 5.0f);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kSteps), 3.0f);
}

TEST_F(ParaManReader, ScriptMachinesAreGivenBackResetAndServeTheNextReads)
{
    // Every change of N reads a module preset whose script sets N one higher
    // through a function of its own, so each nesting level runs a machine
    // of its own while the outer ones wait.
    std::vector<std::string> texts;
    texts.reserve(64);
    int deepest = 0;
    rig.nest->onChange = [&](int, const void* value) {
        const int n = *static_cast<const int32_t*>(value);
        deepest = std::max(deepest, n);
        texts.push_back("<? float up(float a) { return a + 1; } Nest.N = up(" + std::to_string(n) + "); ?>\n");
        pm.handleMessage(nullptr, 91, rig.nest->getId(), texts.back().data());
    };
    AM_PatchReadResult result = rig.read("#defaults=no\n<? Nest.N = 1; ?>\n");
    EXPECT_EQ(deepest, AM_ParaMan::kMaxPatchReadDepth);
    // Each level gave its machine back: each equals a new machine and is
    // attached to no manager, and the manager is cleared as after the last
    // machine's deletion.
    int spares = 0;
    while (const AM_MachineCompiler* spare = pm.getSpareScriptMachine(spares)) {
        const char* difference = AM_ScriptMachineInspector::differenceFromNew(*spare);
        EXPECT_EQ(difference, nullptr) << difference;
        ++spares;
    }
    EXPECT_EQ(spares, AM_ParaMan::kMaxPatchReadDepth);
    EXPECT_EQ(pm.getKeyWords()->getMachineCount(), 0);
    EXPECT_EQ(pm.getKeyWords()->getFunctionList(), nullptr);
    const AM_MachineCompiler* outermost = pm.getSpareScriptMachine(spares - 1);

    // The next scripted read takes it; the function of the reads before is gone.
    rig.nest->onChange = nullptr;
    result = rig.read("#defaults=no\n<? Osc1.Tune = up(4); ?>\n");
    EXPECT_NE(result.problems & AM_PatchProblemScript, 0u);
    result = rig.read("#defaults=no\n<? float up(float a) { return a + 1; } Osc1.Tune = up(4); ?>\n");
    EXPECT_EQ(result.problems, 0u);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 5.0f);
    EXPECT_EQ(pm.getSpareScriptMachine(spares - 1), outermost);
    EXPECT_EQ(pm.getSpareScriptMachine(spares), nullptr);
}

TEST_F(ParaManReader, ScriptsMayMoveTheTextPositionForwardOnly)
{
    // The script's write of Nest.N moves the reader's text position.
    const std::string text = "#defaults=no\n#cm=Osc1\n<? Nest.N = 1; ?>\nSteps=4\nTune=6\n";
    int moveTo = 0;
    rig.nest->onChange = [&](int, const void*) { pm.setPatchTextPosition(moveTo); };

    moveTo = static_cast<int>(text.find("Tune=6"));
    AM_PatchReadResult result = rig.read(text);
    EXPECT_EQ(result.problems, 0u);
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kSteps), 0.0f);  // skipped
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 6.0f);

    // Backwards (into or before its own block) would read the script again.
    moveTo = 0;
    rig.set(rig.nest, 0, 0.0f);
    result = rig.read(text);
    EXPECT_EQ(result.problems, static_cast<uint32_t>(AM_PatchProblemScriptPosition));
    EXPECT_FLOAT_EQ(rig.value(rig.osc, kSteps), 4.0f);
}

TEST_F(ParaManReader, RevisionAndPatchAppliedMessages)
{
    const AM_PatchReadResult result = rig.read("#Vers=2\n#cm=PCore\nRev=12200\n");
    EXPECT_EQ(result.problems, 0u);
    EXPECT_EQ(pm.getRevision(), 12200);
    EXPECT_FLOAT_EQ(pm.getParameter(pm.coreIndex(AM_ParaMan::kOutDated), false), 1.0f);
    const std::vector<std::pair<int, int>> applied = {{0, -1}, {12200, AM_PatchReadPreset}};
    EXPECT_EQ(rig.osc->applied, applied);

    rig.osc->applied.clear();
    rig.read("#cm=Osc1\n", AM_PatchReadReapply);
    EXPECT_FLOAT_EQ(pm.getParameter(pm.coreIndex(AM_ParaMan::kOutDated), false), 0.0f);
    EXPECT_EQ(rig.osc->applied.back(), std::make_pair(AM_ParaMan::kRevision, int(AM_PatchReadReapply)));
    EXPECT_EQ(pm.getPatchVersion(), 2);  // the version of the first text (the second had none)

    // A revision beyond the integers counts as the largest one: a newer revision.
    for (const char* huge : {"2147483648", "120016000000000000", "9223372036854775807"}) {
        SCOPED_TRACE(huge);
        rig.osc->applied.clear();
        rig.read(std::string("#cm=PCore\nRev=") + huge + "\n");
        EXPECT_EQ(pm.getRevision(), std::numeric_limits<int>::max());
        EXPECT_FLOAT_EQ(pm.getParameter(pm.coreIndex(AM_ParaMan::kOutDated), false), 1.0f);
        EXPECT_EQ(rig.osc->applied.back().first, std::numeric_limits<int>::max());
    }
}

TEST_F(ParaManReader, DeepNestingIsBoundedAndRestoresTheManager)
{
    // Every change of N reads a module preset that sets N one higher, from
    // inside the read that made the change.
    std::vector<std::string> texts;
    int deepest = 0;
    rig.nest->onChange = [&](int, const void* value) {
        const int n = *static_cast<const int32_t*>(value);
        deepest = std::max(deepest, n);
        texts.push_back("#cm=Nest\nN=" + std::to_string(n + 1) + "\n");
        pm.handleMessage(nullptr, 91, rig.nest->getId(), texts.back().data());
    };
    texts.reserve(64);
    rig.read("#defaults=no\n#cm=Nest\nN=1\n");
    EXPECT_EQ(deepest, AM_ParaMan::kMaxPatchReadDepth);
    EXPECT_EQ(pm.getPatchLoadDepth(), -1);
    EXPECT_FALSE(pm.isPatchReading());
    EXPECT_EQ(pm.getSelectedModule(), 0);
}

// ---------------------------------------------------------------------------
// Malformed patches (tests/data/AudioModulesFrame/malformed)

std::string corpusPath(const std::string& name)
{
    return AM_Test::dataPath("AudioModulesFrame/malformed/" + name);
}

std::string section(const std::vector<uint8_t>& bytes)
{
    return AM_PatchText::sectionMarkerLine(bytes.size()) + AM_BinarySection::encode(bytes.data(), bytes.size()) + "\n";
}

// The corpus files with binary sections, made from the writer's output and
// the encoder; AM_REWRITE_PATCH_CORPUS=1 writes them anew.
void rewriteSectionCorpus()
{
    ReaderRig rig;
    rig.setFixtureState();
    const std::string full(rig.pcore->writeBinarySection(true, nullptr).view());
    const std::size_t body = full.find('!', full.find("$$$$"));
    ASSERT_NE(body, std::string::npos);
    std::string corrupted = full;
    corrupted[body + 1] = corrupted[body + 1] == 'q' ? 'r' : 'q';
    const std::string head = "#AM=Drumkrake\n#cm=Osc1\nSteps=3\nTable=0\nRaw=1\n";
    const std::vector<uint8_t> first = block("cbMA", 8, {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<uint8_t> empty = block("cbMA", 0, {});
    const std::vector<uint8_t> raw = block("cbMA", 8, {8, 7, 6, 5, 4, 3, 2, 1});
    empty.insert(empty.end(), raw.begin(), raw.end());
    std::string secondBad = section(first);
    const std::string second = section(raw);
    secondBad += second.substr(0, second.size() - 3) + "999\n";
    const std::map<std::string, std::string> files = {
        {"truncated_section.z2o", full.substr(0, body + 4)},
        {"bad_checksum.z2o", corrupted},
        {"size0_block.z2o", head + section(empty)},
        {"huge_block.z2o", head + section(block("cbMA", 0x7fffff00, {1, 2, 3, 4}))},
        {"second_section_bad.z2o", head + secondBad},
    };
    for (const auto& [name, text] : files)
        ASSERT_TRUE(AM_Test::writeFile(corpusPath(name), text)) << name;
    ASSERT_TRUE(AM_Test::writeFile(AM_Test::dataPath("AudioModulesFrame/fixture.z2o"), full));
}

TEST(PatchReaderCorpus, StoredFixturePatchRestoresTheFixtureState)
{
    if (std::getenv("AM_REWRITE_PATCH_CORPUS") != nullptr)
        rewriteSectionCorpus();
    ReaderRig expected;
    expected.setFixtureState();
    const std::map<int, float> values = savedValues(*expected.pcore);

    ReaderRig rig;
    const std::string text = AM_Test::readFile(AM_Test::dataPath("AudioModulesFrame/fixture.z2o"));
    const AM_PatchReadResult result = rig.pcore->readPatch(text.data(), static_cast<int>(text.size()), AM_PatchReadReapply);
    EXPECT_EQ(result.problems, 0u);
    EXPECT_EQ(savedValues(*rig.pcore), values);
    EXPECT_EQ(rig.osc->bytes[kTable], expected.osc->bytes[kTable]);
    for (int m = 0; m < AM_ParaMan::kMetaTextCount; ++m)
        EXPECT_EQ(rig.meta(AM_ParaMan::MetaText(m)), expected.meta(AM_ParaMan::MetaText(m)));
    EXPECT_TRUE(rig.locked(rig.osc, kTune));
}

TEST(PatchReaderCorpus, MalformedPatchesHaveTheirDocumentedResult)
{
    const std::vector<uint8_t> untouched(8, 0);
    struct Case {
        const char* file;
        int mode;
        uint32_t problems;
        float steps;  // Steps after the read (5 before it): the lines around the fault were read
        std::function<void(ReaderRig&)> check;
    };
    const Case cases[] = {
        {"bad_counts.z2o", AM_PatchReadPreset, AM_PatchProblemSourceCount, 3,
         // no map was taken: a position above 0 lands beyond the list and becomes 0
         [](ReaderRig& rig) { EXPECT_FLOAT_EQ(rig.value(rig.osc, kSrc), 0.0f); }},
        {"second_map.z2o", AM_PatchReadPreset, 0, 3,
         [](ReaderRig& rig) { EXPECT_FLOAT_EQ(rig.value(rig.osc, kSrc), 1.0f); }},
        {"negative_selectors.z2o", AM_PatchReadPreset, 0, 3,
         [](ReaderRig& rig) {
             EXPECT_FLOAT_EQ(rig.value(rig.osc, kSrc), 0.0f);
             EXPECT_FLOAT_EQ(rig.value(rig.osc, kSub), 0.0f);
             EXPECT_FLOAT_EQ(rig.value(rig.osc, kExt), 0.0f);
         }},
        {"section_count_zero.z2o", AM_PatchReadPreset,
         AM_PatchProblemBinarySection | AM_PatchProblemBlock | AM_PatchProblemIncomplete, 3, {}},
        {"section_count_negative.z2o", AM_PatchReadPreset,
         AM_PatchProblemBinarySection | AM_PatchProblemBlock | AM_PatchProblemIncomplete, 3, {}},
        {"section_count_too_big.z2o", AM_PatchReadPreset,
         AM_PatchProblemBinarySection | AM_PatchProblemBlock | AM_PatchProblemIncomplete, 3, {}},
        {"truncated_section.z2o", AM_PatchReadPreset,
         AM_PatchProblemBinarySection | AM_PatchProblemBlock | AM_PatchProblemIncomplete, -7,
         [&](ReaderRig& rig) { EXPECT_EQ(rig.osc->bytes[kTable], untouched); }},
        {"bad_checksum.z2o", AM_PatchReadPreset,
         AM_PatchProblemBinarySection | AM_PatchProblemBlock | AM_PatchProblemIncomplete, -7,
         [&](ReaderRig& rig) { EXPECT_EQ(rig.osc->bytes[kTable], untouched); }},
        {"size0_block.z2o", AM_PatchReadPreset, 0, 3,
         [&](ReaderRig& rig) {
             EXPECT_EQ(rig.osc->bytes[kTable], untouched);
             EXPECT_EQ(rig.osc->bytes[kRaw], (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
         }},
        {"huge_block.z2o", AM_PatchReadPreset, AM_PatchProblemBlock, 3, {}},
        {"second_section_bad.z2o", AM_PatchReadPreset,
         AM_PatchProblemBinarySection | AM_PatchProblemBlock | AM_PatchProblemIncomplete, 3,
         [](ReaderRig& rig) {
             // The valid first section is kept; it holds one block only.
             EXPECT_EQ(rig.osc->bytes[kTable], (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
         }},
        {"raw_blocks_truncated.z2o", AM_PatchReadPreset, AM_PatchProblemBlock, 3,
         [&](ReaderRig& rig) {
             EXPECT_EQ(rig.osc->bytes[kTable], (std::vector<uint8_t>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
             EXPECT_EQ(rig.osc->bytes[kRaw], untouched);
         }},
        {"missing_meta_end.z2o", AM_PatchReadPreset, AM_PatchProblemMetaEnd, 3,
         [](ReaderRig& rig) {
             EXPECT_EQ(rig.meta(AM_ParaMan::kAuthor), "Ann");
             EXPECT_EQ(rig.meta(AM_ParaMan::kDescription), "no end");
         }},
        {"bad_lock.z2o", AM_PatchReadReapply, AM_PatchProblemLock, 3,
         [](ReaderRig& rig) { EXPECT_TRUE(rig.locked(rig.osc, kSteps)); }},
        {"failing_script.z2o", AM_PatchReadPreset, AM_PatchProblemScript, 3,
         [](ReaderRig& rig) { EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 0.0f); }},
        {"unterminated_script.z2o", AM_PatchReadPreset, AM_PatchProblemScript, 3,
         [](ReaderRig& rig) { EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 0.0f); }},
        {"unclosed_comment.z2o", AM_PatchReadPreset, 0, 3,
         [](ReaderRig& rig) { EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 0.0f); }},
        // The rest of a line cut at 251 characters is a line without "=".
        {"long_lines.z2o", AM_PatchReadPreset, AM_PatchProblemDamaged, 3,
         [](ReaderRig& rig) { EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 24.0f); }},  // 246 nines: the maximum
        {"unknown_keys.z2o", AM_PatchReadPreset, AM_PatchProblemDamaged, 3,
         [](ReaderRig& rig) {
             EXPECT_FLOAT_EQ(rig.value(rig.osc, kTune), 0.0f);
             EXPECT_TRUE(rig.owner.options.empty());
         }},
        {"deep_nesting.z2o", AM_PatchReadPreset, 0, 5,
         [](ReaderRig& rig) {
             EXPECT_FLOAT_EQ(rig.value(rig.nest, 0), static_cast<float>(AM_ParaMan::kMaxPatchReadDepth));
             EXPECT_EQ(rig.pcore->getPatchLoadDepth(), -1);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        const std::string text = AM_Test::readFile(corpusPath(test.file));
        ASSERT_FALSE(text.empty());
        ReaderRig rig;
        rig.set(rig.osc, kSteps, 5.0f);
        // Every change of the nesting module's N reads a module preset that
        // sets N one higher, from inside the read that made the change.
        std::vector<std::string> nested;
        nested.reserve(AM_ParaMan::kMaxPatchReadDepth + 1);
        if (std::string(test.file) == "deep_nesting.z2o")
            rig.nest->onChange = [&](int, const void* value) {
                const int n = *static_cast<const int32_t*>(value);
                nested.push_back("#cm=Nest\nN=" + std::to_string(n + 1) + "\n");
                rig.pcore->handleMessage(nullptr, 91, rig.nest->getId(), nested.back().data());
            };
        const AM_PatchReadResult result = rig.pcore->readPatch(text.data(), static_cast<int>(text.size()), test.mode);
        EXPECT_EQ(result.problems, test.problems);
        EXPECT_FLOAT_EQ(rig.value(rig.osc, kSteps), test.steps);
        if (test.check)
            test.check(rig);
    }
}

} // namespace
