// Patch texts cut short or damaged, as a preset file or a host state brings
// them to the product: a text that holds nothing of this product is refused
// and changes nothing; one that was cut loads what it holds and says where it
// ends; none loads as a plain success with a sound other than the whole text's.

#include "Drumkrake_TestPlayer.h"

#include "AudioModulesFrame/AM_ParaMan.h"
#include "product/Drumkrake_AudioMan.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

struct FactoryPreset {
    std::string name;
    std::string text;
};

std::vector<FactoryPreset> factoryPresets()
{
    std::vector<FactoryPreset> presets;
    const fs::path folder = fs::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "factory";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".z2o")
            presets.push_back({entry.path().stem().string(), AM_Test::readFile(entry.path().string())});
    }
    std::sort(presets.begin(), presets.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return presets;
}

std::string stateOf(AM_AudioMan& instance)
{
    const AM_PatchTextBuffer text = instance.getPatch(true, nullptr);
    return std::string(text.data(), static_cast<std::size_t>(text.length()));
}

AM_PatchReadResult load(AM_AudioMan& instance, const std::string& text, int mode = AM_PatchReadPreset)
{
    return instance.loadPatchText(text.data(), static_cast<std::int32_t>(text.size()), mode);
}

bool refused(const AM_PatchReadResult& result)
{
    return (result.problems & AM_PatchProblemForeign) != 0;
}

bool incomplete(const AM_PatchReadResult& result)
{
    return (result.problems & AM_PatchProblemIncomplete) != 0;
}

// Where a text may be cut: just after "#AM=", inside the header and the
// modulator table, at line ends spread over the module sections, inside a
// line, and just before the last line end.
std::vector<std::size_t> cutPoints(const std::string& text)
{
    const std::size_t mark = text.find("#AM=");
    const std::size_t modules = text.find("#cm=");
    std::vector<std::size_t> cuts = {mark + 4, text.find('\n', mark) + 1, text.find("#ms=", mark) + 7,
                                     modules, modules + 6};
    std::vector<std::size_t> lineEnds;
    for (std::size_t at = text.find('\n', modules); at != std::string::npos && at + 1 < text.size();
         at = text.find('\n', at + 1))
        lineEnds.push_back(at + 1);
    for (int step = 1; step <= 8; ++step)
        cuts.push_back(lineEnds[lineEnds.size() * step / 9]);
    cuts.push_back(lineEnds[lineEnds.size() / 2] + 3);
    cuts.push_back(lineEnds.back());  // the last line gone
    cuts.push_back(text.size() - 1);  // its line end gone
    return cuts;
}

TEST(DamagedPatch, EveryFactoryPresetCutShortIsRefusedOrReportedIncomplete)
{
    const std::vector<FactoryPreset> presets = factoryPresets();
    ASSERT_GE(presets.size(), 24u);
    auto instance = DrumkrakeTest::makeInstance();
    const std::string before = stateOf(*instance);  // the default patch
    for (const FactoryPreset& preset : presets) {
        SCOPED_TRACE(preset.name);
        const AM_PatchReadResult whole = load(*instance, preset.text);
        ASSERT_EQ(whole.problems & (AM_PatchProblemForeign | AM_PatchProblemIncomplete), 0u) << whole.report;
        const std::string sound = stateOf(*instance);
        for (const std::size_t cut : cutPoints(preset.text)) {
            SCOPED_TRACE("cut at byte " + std::to_string(cut));
            ASSERT_TRUE(instance->loadPatchFromMemory(before.data(), static_cast<std::int32_t>(before.size()),
                                                      AM_PatchReadPreset));
            const AM_PatchReadResult result = load(*instance, preset.text.substr(0, cut));
            if (refused(result)) {
                EXPECT_EQ(stateOf(*instance), before);
                EXPECT_EQ(result.report, "not a patch of this product");
            } else if (incomplete(result)) {
                EXPECT_TRUE(result.report.starts_with("incomplete patch: ends in module ")) << result.report;
            } else {
                ADD_FAILURE() << "a plain success";
                EXPECT_EQ(stateOf(*instance), sound);
            }
        }
    }
}

TEST(DamagedPatch, DamageIsRefusedOrReportedWhereTheTextEnds)
{
    const std::string text = AM_Test::readFile(
        (fs::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "factory" / "Snare 808 Snappy.z2o").string());
    const std::size_t mark = text.find("#AM=");
    const std::size_t osc2 = text.find("#cm=Osc2");
    const std::size_t tune = text.find("\n", text.find("\n", osc2) + 1) + 1;  // Osc2's second line
    std::string withNul = text;
    withNul[tune] = '\0';
    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string older = text.substr(0, text.find("#cm=Scope1"));
    older.replace(older.find("#Vers=10006"), 11, "#Vers=10005");

    const int osc2Line =
        static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(osc2), '\n')) + 1;
    const auto endsAt = [](int line) { return "incomplete patch: ends in module Osc2, line " + std::to_string(line); };
    struct Case {
        const char* what;
        std::string text;
        int mode;
        std::string report;  // empty: a plain success
        bool taken;
    };
    const Case cases[] = {
        {"garbage after the header", text.substr(0, mark) + "#AM=Drumkrake\nxq\x01\xff=3\n\n%%%\n", 0,
         "not a patch of this product", false},
        {"the header alone", text.substr(0, text.find("#cm=")), 0, "not a patch of this product", false},
        {"names of no module", text.substr(0, mark) + "#AM=Drumkrake\n#cm=Nope\nTune=3\n", 3,
         "not a patch of this product", false},
        {"no product line", text.substr(text.find("#cm=")), 0, "not a patch (no \"#AM=\" line)", false},
        {"no product line, host state", text.substr(text.find("#cm=")), 3, "not a patch (no \"#AM=\" line)", false},
        {"a zero byte inside", withNul, 0, endsAt(osc2Line + 1), true},
        {"cut inside a line", text.substr(0, tune + 3), 3, endsAt(osc2Line + 2), true},
        {"trailing zero bytes", text + std::string(7, '\0'), 3, "", true},
        {"CR LF line ends", crlf, 0, "", true},
        {"an older version without the last modules", older, 0, "", true},
    };
    auto instance = DrumkrakeTest::makeInstance();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const AM_PatchReadResult result = load(*instance, test.text, test.mode);
        EXPECT_EQ(AM_AudioMan::patchTaken(result), test.taken);
        EXPECT_EQ(result.report, test.report);
        EXPECT_EQ(incomplete(result), test.taken && !test.report.empty());
    }
}

int lineOf(const std::string& text, std::size_t at)
{
    return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
}

// Byte flips that used to load as a plain success with parameters missing:
// a damaged parameter name dropped its line, a damaged module header its
// whole module, a lost line break merged two lines, and "y.00" read as a
// number. Each is now reported with the first line not understood, and the
// rest of the text is still read.
TEST(DamagedPatch, ByteFlipsAreReportedDamagedWithTheirLine)
{
    const std::string text = AM_Test::readFile(
        (fs::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "factory" / "Snare Electronic.z2o").string());
    const std::size_t multi1 = text.find("#cm=Multi1\n");
    const std::size_t in1a = multi1 + 11;  // "In1A=3", Multi1's first line
    ASSERT_EQ(text.compare(in1a, 7, "In1A=3\n"), 0);
    const std::size_t tune = text.find("Tune=0.00\n");
    struct Case {
        const char* what;
        std::size_t at;
        char flip;
        int line;
        int count;
        const char* first;
        bool moduleLost;  // Multi1's lines all skipped
    };
    const Case cases[] = {
        {"module header", multi1 + 6, 'x', lineOf(text, multi1), 8, "unknown module \"Muxti1\"", true},
        {"parameter name", in1a + 3, 'Q', lineOf(text, in1a), 1, "no parameter \"In1Q\" in module Multi1", false},
        {"lost separator", in1a + 4, '3', lineOf(text, in1a), 1, "no \"=\": \"In1A33\"", false},
        {"integer value", in1a + 5, 'y', lineOf(text, in1a), 1, "no whole number for In1A: \"y\"", false},
        {"real value", tune + 5, 'y', lineOf(text, tune), 1, "no number for Tune: \"y.00\"", false},
        {"line break", in1a + 6, 'x', lineOf(text, in1a), 1, "two records in one line: \"In1A=3xIn1B=0\"", false},
        {"line break as a blank", in1a + 6, ' ', lineOf(text, in1a), 1, "two records in one line: \"In1A=3In1B=0\"", false},
        {"module header's line break", multi1 + 10, 'x', lineOf(text, multi1), 7,
         "two records in one line: \"#cm=Multi1xIn1A=3\"", true},
    };
    auto instance = DrumkrakeTest::makeInstance();
    const std::int32_t inRM = instance->getParameterIndex("Multi1", "InRM");
    const std::int32_t gain = instance->getParameterIndex("Multi2", "Gain12");
    ASSERT_GE(inRM, 0);
    ASSERT_GE(gain, 0);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::string damaged = text;
        damaged[test.at] = test.flip;
        ASSERT_TRUE(AM_AudioMan::patchTaken(load(*instance, "#AM=Drumkrake\n#cm=Multi2\nGain12=50.00\n")));
        const AM_PatchReadResult result = load(*instance, damaged);
        EXPECT_TRUE(AM_AudioMan::patchTaken(result));
        EXPECT_EQ(result.problems & ~AM_PatchProblemDamaged, 0u) << result.report;
        EXPECT_EQ(result.firstDamagedLine, test.line);
        EXPECT_EQ(result.damagedLines, test.count);
        const std::string lines = test.count == 1 ? " line" : " lines";
        EXPECT_EQ(result.report, "damaged patch: " + std::to_string(test.count) + lines +
                                     " not understood, the first on line " + std::to_string(test.line) + " (" +
                                     test.first + ")");
        // What could be read is loaded: the next module's values, and
        // Multi1's where only one of its lines was damaged.
        EXPECT_FLOAT_EQ(instance->getParameterValue(gain, false), 100.0f);
        EXPECT_FLOAT_EQ(instance->getParameterValue(inRM, false), test.moduleLost ? 0.0f : 38.0f);
    }
}

// The factory presets, the default patch and the texts the product writes of
// them load without a report.
TEST(DamagedPatch, TheProductsOwnTextsLoadWithoutAReport)
{
    auto instance = DrumkrakeTest::makeInstance();
    const std::string defaultPatch(Drumkrake_AudioMan::defaultPatchText());
    std::vector<FactoryPreset> texts = factoryPresets();
    ASSERT_GE(texts.size(), 32u);
    texts.push_back({"the default patch", defaultPatch});
    for (const FactoryPreset& preset : texts) {
        SCOPED_TRACE(preset.name);
        const AM_PatchReadResult read = load(*instance, preset.text);
        EXPECT_EQ(read.problems, 0u) << read.report;
        EXPECT_EQ(read.report, "");
        for (const int mode : {AM_PatchReadPreset, AM_PatchReadReapply, AM_PatchReadHostState}) {
            const AM_PatchReadResult again = load(*instance, stateOf(*instance), mode);
            EXPECT_EQ(again.problems, 0u) << again.report;
        }
    }
}

// A newer version's text and another product's name load as far as they are
// understood, with a warning; a newer version's unknown trailing module is
// counted as damage, not refused.
TEST(DamagedPatch, ANewerVersionOrAnotherProductIsReportedAndRead)
{
    const std::string text = AM_Test::readFile(
        (fs::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "factory" / "Snare Electronic.z2o").string());
    std::string newer = text;
    newer.replace(newer.find("#Vers=10006"), 11, "#Vers=10007");
    std::string newerModule = newer + "#cm=Later1\nDepth=1.00\n";
    std::string other = text;
    other.replace(other.find("#AM=Drumkrake"), 13, "#AM=Quellgrund");
    struct Case {
        const char* what;
        std::string text;
        uint32_t problems;
        std::string report;
    };
    const std::string newerWords =
        "written by a newer version (#Vers=10007, this one knows 10006 at most): read as far as it is understood";
    const Case cases[] = {
        {"a newer version", newer, AM_PatchProblemNewerVersion, newerWords},
        {"a newer version's module", newerModule, AM_PatchProblemNewerVersion | AM_PatchProblemDamaged,
         "damaged patch: 2 lines not understood, the first on line " + std::to_string(lineOf(newerModule, text.size())) +
             " (unknown module \"Later1\"); " + newerWords},
        {"another product", other, AM_PatchProblemOtherProduct,
         "names another product (\"Quellgrund\"): read as a patch of Drumkrake"},
    };
    auto instance = DrumkrakeTest::makeInstance();
    const std::int32_t inRM = instance->getParameterIndex("Multi1", "InRM");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ASSERT_TRUE(AM_AudioMan::patchTaken(load(*instance, std::string(Drumkrake_AudioMan::defaultPatchText()))));
        const AM_PatchReadResult result = load(*instance, test.text);
        EXPECT_TRUE(AM_AudioMan::patchTaken(result));
        EXPECT_EQ(result.problems, test.problems);
        EXPECT_EQ(result.report, test.report);
        EXPECT_FLOAT_EQ(instance->getParameterValue(inRM, false), 38.0f);
    }
}

} // namespace
