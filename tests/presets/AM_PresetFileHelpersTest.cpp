#include "presets/AM_PresetFileHelpers.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <string>

namespace {

namespace fs = boost::filesystem;

void touch(const std::string& path)
{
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

TEST(PresetFileHelpers, FileNameChecksAndSafeNames)
{
    struct Case {
        std::string name;
        bool valid;
        std::string safe;
        bool safeComponent;
    };
    const Case cases[] = {
        {"", true, "", false},
        {"Bass 09", true, "Bass 09", true},
        {"a\"b%c*d/e:f<g=h>i?j\\k|l", false, "a b c d e f g h i j k l", true},
        {"../x", false, ".. x", true},
        {"..", true, "..", false},
        {".", true, ".", false},
        {"/etc/passwd", false, " etc passwd", true},
        {std::string("a\0b", 3), true, std::string("a\0b", 3), false},
        {"Grüße", true, "Grüße", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidFileName(c.name.data(), c.name.size()), c.valid);
        EXPECT_EQ(makeSafeFileName(c.name.data(), c.name.size()), c.safe);
        EXPECT_EQ(isSafePathComponent(makeSafeFileName(c.name.data(), c.name.size())), c.safeComponent);
    }
}

TEST(PresetFileHelpers, CutsOnlyAtCodePointBoundaries)
{
    const std::string text = "a\xC3\xBC\xE2\x82\xAC"; // "a", u-umlaut (2 bytes), euro sign (3 bytes)
    EXPECT_EQ(cutAtCodePoint(text, 10), text);
    EXPECT_EQ(cutAtCodePoint(text, 6), text);
    EXPECT_EQ(cutAtCodePoint(text, 5), "a\xC3\xBC");
    EXPECT_EQ(cutAtCodePoint(text, 4), "a\xC3\xBC");
    EXPECT_EQ(cutAtCodePoint(text, 2), "a");
    EXPECT_EQ(cutAtCodePoint(text, 0), "");
}

TEST(PresetFileHelpers, MakeUniqueNameWithLimit)
{
    const std::string dir = AM_Test::makeTempDir("unique");
    touch(dir + "/Bass 11.z2o");
    touch(dir + "/Pad 2.z2o");
    struct Case {
        const char* what;
        std::string base;
        std::int64_t limit;
        std::string extension;
        std::string expected; // file name, empty: no result
    };
    const Case cases[] = {
        {"trailing number counts up", "Bass 09", -1, ".z2o", "Bass 10.z2o"},
        {"taken numbers are skipped", "Bass 10", -1, ".z2o", "Bass 12.z2o"},
        {"no number starts at 2 and skips taken names", "Pad", -1, ".z2o", "Pad 3.z2o"},
        {"number without blank", "Lead7", -1, ".z2o", "Lead 8.z2o"},
        {"limit 0 means none", "Lead", 0, ".z2o", "Lead 2.z2o"},
        {"limit shortens the base name", "Longname", 8, ".z2o", "Longn 2.z2o"},
        {"limit cuts at code points", "ab\xC3\xBC\xC3\xBC", 6, ".z2o", "ab 2.z2o"},
        {"limit too small", "Pad", 3, ".z2o", ""},
        {"empty extension", "Folder", -1, "", "Folder 2"},
        {"empty base name", "", -1, ".z2o", ""},
        {"separators refused", "../up", -1, ".z2o", ""},
        {"separator in the extension refused", "Pad", -1, "/../x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string result = makeUniqueName(fs::path(dir), c.base, c.limit, c.extension);
        if (c.expected.empty()) {
            EXPECT_EQ(result, "");
            continue;
        }
        EXPECT_EQ(result, dir + "/" + c.expected);
        EXPECT_FALSE(fs::exists(result));
    }
}

TEST(PresetFileHelpers, MakeUniqueNameKeepsZeroPadding)
{
    const std::string dir = AM_Test::makeTempDir("padding");
    fs::create_directory(dir + "/Backup 09");
    fs::create_directory(dir + "/Backup 10");
    touch(dir + "/Set 009");
    fs::create_symlink(dir + "/nowhere", dir + "/Link 2"); // a dangling link still takes the name
    EXPECT_EQ(makeUniqueName(fs::path(dir), "Backup 09"), fs::path(dir + "/Backup 11"));
    EXPECT_EQ(makeUniqueName(fs::path(dir), "Set 009"), fs::path(dir + "/Set 010"));
    EXPECT_EQ(makeUniqueName(fs::path(dir), "Link"), fs::path(dir + "/Link 3"));
    EXPECT_EQ(makeUniqueName(fs::path(dir), ".."), fs::path());
}

TEST(PresetFileHelpers, MakeUniqueNameGivesUpAfter9999Numbers)
{
    const std::string dir = AM_Test::makeTempDir("exhausted");
    for (int n = 2; n <= 10000; ++n)
        touch(dir + "/Taken " + std::to_string(n));
    EXPECT_EQ(makeUniqueName(fs::path(dir), "Taken", -1, ""), "");
    EXPECT_EQ(makeUniqueName(fs::path(dir), "Taken"), fs::path());
    EXPECT_EQ(makeUniqueName(fs::path(dir), "Taken 9000"), fs::path(dir + "/Taken 10001"));
}

TEST(PresetFileHelpers, UniquePath)
{
    const std::string dir = AM_Test::makeTempDir("uniquepath");
    touch(dir + "/Presets.zip");
    touch(dir + "/Presets 2.zip");
    touch(dir + "/Presets 9999.zip");
    const AM_STD::NameFormatter zipName = [](std::int32_t n) { return "Presets " + std::to_string(n) + ".zip"; };
    EXPECT_EQ(AM_STD::uniquePath(dir, "Free.zip", zipName, 2), fs::path(dir + "/Free.zip"));
    EXPECT_EQ(AM_STD::uniquePath(dir, "Presets.zip", zipName, 2), fs::path(dir + "/Presets 3.zip"));
    EXPECT_EQ(AM_STD::uniquePath(dir, "Presets.zip", zipName, 9999), std::nullopt);
    EXPECT_EQ(AM_STD::uniquePath(dir, "../Presets.zip", zipName, 2), std::nullopt);
    const AM_STD::NameFormatter escaping = [](std::int32_t n) { return "../x" + std::to_string(n); };
    EXPECT_EQ(AM_STD::uniquePath(dir, "Presets.zip", escaping, 2), std::nullopt);
}

TEST(PresetFileHelpers, ModuleFolderKeys)
{
    struct Case {
        std::string name;
        std::string folderName;
        std::string folderShortName;
    };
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
    EXPECT_EQ(entry->shortName, "Env");
    EXPECT_EQ(entry->longName, "Envelope 1");
    EXPECT_EQ(entry->listKind, 2);
    EXPECT_EQ(findModulePresetListEntry("Envelope 1"), std::nullopt);
    AM_PresetFileHelpersTesting::clearModulePresetListEntries();
}

} // namespace
