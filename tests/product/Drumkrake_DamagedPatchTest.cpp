// Patch texts cut short or damaged, as a preset file or a host state brings
// them to the product: a text that holds nothing of this product is refused
// and changes nothing; one that was cut loads what it holds and says where it
// ends; none loads as a plain success with a sound other than the whole text's.

#include "Drumkrake_TestPlayer.h"

#include "AudioModulesFrame/AM_ParaMan.h"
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

} // namespace
