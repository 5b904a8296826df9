// The conversion of one listed preset refuses what it cannot convert before
// anything is written: no entry, another format, a missing file or a folder
// in its place, a file that is no patch, an instrument without a vendor, a
// layout without pages. An effect's file takes the effect extension.

#include "nks/NKS_PresetConverter.h"

#include "presets/PresetListItem.h"

#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

namespace fs = boost::filesystem;

NksPresetTarget instrument()
{
    NksPresetTarget target;
    target.vendor = "tarvo";
    target.productName = "Drumkrake";
    target.pluginId = 1234;
    std::vector<AM_ControllerLayoutParameter> knobs;
    knobs.emplace_back("Level", nullptr);
    std::vector<AM_ControllerLayoutPageSection> sections;
    sections.emplace_back("Main", std::move(knobs));
    target.controllerPages.emplace_back("Main", std::move(sections));
    return target;
}

TEST(NksPresetConverter, RefusesWithoutWriting)
{
    const fs::path folder = AM_Test::makeTempDir("nks-convert");
    const fs::path out = folder / "out";
    fs::create_directories(out);
    ASSERT_TRUE(AM_Test::writeFile((folder / "Kick.z2o").string(), "#AM=Drumkrake\nparam=1\n"));
    ASSERT_TRUE(AM_Test::writeFile((folder / "Text.z2o").string(), "just words\n"));
    fs::create_directories(folder / "Folder.z2o");
    const auto listed = [&](const std::string& name, const std::string& format) {
        return PresetListItem(newPresetListEntry(1, name, format, folder.string(), "/Local", 0), nullptr);
    };
    const struct {
        const char* what;
        std::function<PresetListItem()> item;
        std::function<void(NksPresetTarget&)> change;
    } cases[] = {
        {"no entry", [] { return PresetListItem(); }, {}},
        {"another format", [&] { return listed("Kick", ".fxp"); }, {}},
        {"missing file", [&] { return listed("Gone", ".z2o"); }, {}},
        {"a folder", [&] { return listed("Folder", ".z2o"); }, {}},
        {"no patch", [&] { return listed("Text", ".z2o"); }, {}},
        {"no vendor", [&] { return listed("Kick", ".z2o"); }, [](NksPresetTarget& t) { t.vendor.clear(); }},
        {"no pages", [&] { return listed("Kick", ".z2o"); }, [](NksPresetTarget& t) { t.controllerPages.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NksPresetTarget target = instrument();
        if (c.change)
            c.change(target);
        const PresetListItem item = c.item();
        EXPECT_ANY_THROW(convertPresetToNks(item, out, target, nullptr));
        EXPECT_TRUE(fs::is_empty(out));
    }
    // The same preset with everything in place converts.
    const PresetListItem kick = listed("Kick", ".z2o");
    EXPECT_EQ(convertPresetToNks(kick, out, instrument(), nullptr), out / "Kick.nksf");
    NksPresetTarget effect = instrument();
    effect.instrument = false;
    EXPECT_EQ(convertPresetToNks(kick, out, effect, nullptr), out / "Kick.nksfx");
}

} // namespace
