/*
 * Checks the rules for recognising preset files and naming their folders, by running tables of
 * inputs against expected results. Most cases are pure string checks that touch no disk. The
 * unique-path test needs real files and makes them in a fresh temporary folder, while the registry
 * test changes a list that outlives it and so clears that list at both ends.
 */
#include "presets/AM_PresetFileHelpers.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <string>

namespace {

namespace fs = boost::filesystem;

void touch(const std::string& path)
{
    // A failed ASSERT returns from this helper only; the calling test carries on with the file
    // missing.
    ASSERT_TRUE(AM_Test::writeFile(path, "x")) << path;
}

TEST(PresetFileHelpers, FormatCodesAndFilters)
{
    struct Case {
        std::string path;
        std::uint32_t format;
        bool noDotUnderscore;
        bool visibleZ2o;
    };
    // Format 0 means unsupported. Matching is case-sensitive and accepts a bare "z2o" as an
    // extension, yet such a name has format 1 without being visible. A dot in a folder name does
    // not count, so "/p.z2o/readme" gives 0.
    const Case cases[] = {
        {"/p/Kick.z2o", 1, true, true},
        {"z2o", 1, true, false},
        {".z2o", 1, true, false},
        {"/p/Kick.Z2O", 0, true, false},
        {"/p/._Kick.z2o", 1, false, false},
        {"/p/x._Kick.z2o", 1, true, true},
        {"Pad.aupreset", 3, true, false},
        {"Pad.fxp", 4, true, false},
        {".vstpreset", 5, true, false},
        {"tfx", 7, true, false},
        {"Pad.nksf", 0, true, false},
        {"Pad.nksfx", 0, true, false},
        {"/p.z2o/readme", 0, true, false},
        {"", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isSupportedPresetFile(c.path), c.format);
        EXPECT_EQ(hasNoDotUnderscorePrefix(c.path), c.noDotUnderscore);
        EXPECT_EQ(isVisibleZ2oFile(c.path), c.visibleZ2o);
    }
}

TEST(PresetFileHelpers, UniquePath)
{
    const std::string dir = AM_Test::makeTempDir("uniquepath");
    touch(dir + "/Presets.zip");
    touch(dir + "/Presets 2.zip");
    touch(dir + "/Presets 9999.zip");
    const AM_STD::NameFormatter zipName = [](std::int32_t n) { return "Presets " + std::to_string(n) + ".zip"; };
    EXPECT_EQ(AM_STD::uniquePath(dir, "Free.zip", zipName, 2), fs::path(dir + "/Free.zip"));
    // Counting starts at 2, which is taken, so 3 is the first free number.
    EXPECT_EQ(AM_STD::uniquePath(dir, "Presets.zip", zipName, 2), fs::path(dir + "/Presets 3.zip"));
    // 9999 is the last number tried: as it is taken, the result is empty and not "Presets
    // 10000.zip".
    EXPECT_EQ(AM_STD::uniquePath(dir, "Presets.zip", zipName, 9999), std::nullopt);
    EXPECT_EQ(AM_STD::uniquePath(dir, "../Presets.zip", zipName, 2), std::nullopt);
    const AM_STD::NameFormatter escaping = [](std::int32_t n) { return "../x" + std::to_string(n); };
    // Names built by the formatter must stay inside the folder too, not just the wanted name.
    EXPECT_EQ(AM_STD::uniquePath(dir, "Presets.zip", escaping, 2), std::nullopt);
}

TEST(PresetFileHelpers, ModuleFolderKeys)
{
    struct Case {
        std::string name;
        std::string folderName;
        std::string folderShortName;
    };
    // The folder name loses all trailing digits, the short name at most two: "Osc123" gives "Osc"
    // and "Osc1". A space before the number goes as well, and a name made only of digits is kept,
    // since nothing would be left of it.
    const Case cases[] = {
        {"Envelope 2", "Envelope", "Envelope"},
        {"Env1", "Env", "Env"},
        {"Osc12", "Osc", "Osc"},
        {"Osc123", "Osc", "Osc1"},
        {"Presets", "Presets", "Presets"},
        {"2", "2", "2"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(presetFolderNameForModule(c.name), c.folderName);
        EXPECT_EQ(presetFolderShortNameForModule(c.name), c.folderShortName);
    }
}

TEST(PresetFileHelpers, ModulePresetListRegistry)
{
    AM_PresetFileHelpersTesting::clearModulePresetListEntries();
    EXPECT_EQ(findModulePresetListEntry("Envelope"), std::nullopt);
    registerModulePresetListEntry("Envelope 1", "Env1", 2);
    registerModulePresetListEntry("Envelope 2", "Env2", 2); // same folder: the first entry stays
    const auto entry = findModulePresetListEntry("Envelope");
    ASSERT_TRUE(entry.has_value());
    // The short name is stored without its number, the long name as registered.
    EXPECT_EQ(entry->shortName, "Env");
    EXPECT_EQ(entry->longName, "Envelope 1");
    EXPECT_EQ(entry->listKind, 2);
    // The lookup wants the folder name itself and does not strip a number from its argument.
    EXPECT_EQ(findModulePresetListEntry("Envelope 1"), std::nullopt);
    AM_PresetFileHelpersTesting::clearModulePresetListEntries();
}

} // namespace
