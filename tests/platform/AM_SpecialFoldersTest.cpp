/*
 * Checks how getSpecialFolderPath turns a folder id, a variant and three names into a path, and
 * what its mode does to the disk. Most ids are built below the home folder, while 11 (desktop) and
 * 13 (downloads) take the answer of an external command and fall back to a folder in the home when
 * it gives nothing usable. The tests share the process's HOME variable, the home folder's content
 * and the command set by setUserDirCommand, so each has to leave these fit for the next.
 */
#include "platform/AM_SpecialFolders.h"

#include "support/AM_TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

namespace fs = boost::filesystem;

std::optional<fs::path> lookup(std::int32_t id, std::int32_t variant, const std::string& maker,
                               const std::string& product, const std::string& sub, std::int32_t mode)
{
    // Starts with a value on purpose: a call that returned without touching its result would hand
    // back "stale", so every test that expects no result also proves that the old value was
    // cleared.
    std::optional<fs::path> result = fs::path("stale");
    getSpecialFolderPath(result, id, variant, maker, product, sub, mode);
    return result;
}

// Restores the user-dir command after each test.
class SpecialFolders : public ::testing::Test
{
protected:
    void TearDown() override { setUserDirCommand("xdg-user-dir"); }
    const std::string home = AM_Test::tempHome();
};

struct PathCase
{
    std::int32_t id;
    std::int32_t variant;
    const char* maker;
    const char* product;
    const char* sub;
    const char* expected; // below the home folder; null: no result
};

TEST_F(SpecialFolders, FolderIdsWithoutDiskAccess)
{
    // Empty names fall back to "tarvo" for the maker and "Drumkrake" for product and sub; the
    // maker gets a leading dot. So id 1, variant 1 with "acme", "Synth", "Kit" gives
    // /.acme/Synth/Presets/Kit, while variant 0 selects UserPresets. Paths are compared as text,
    // so the trailing slash of ids 4, 7, 12 and 24 counts. Ids 11 and 13 are absent because their
    // result depends on the command.
    const PathCase cases[] = {
        {0, 0, "", "", "", "/.tarvo/Drumkrake/Data"},
        {1, 0, "", "", "", "/.tarvo/Drumkrake/UserPresets/Drumkrake"},
        {1, 1, "", "", "", "/.tarvo/Drumkrake/Presets/Drumkrake"},
        {1, 1, "acme", "Synth", "Kit", "/.acme/Synth/Presets/Kit"},
        {2, 0, "acme", "Synth", "Kit", "/.acme/Synth/Modules"},
        {4, 0, "", "", "", "/.tarvo/Drumkrake/"},
        {7, 0, "", "", "", "/.tarvo/Drumkrake/"},
        {12, 0, "acme", "", "", "/.acme/Drumkrake/"},
        {24, 0, "", "Synth", "", "/.tarvo/Synth/"},
        {5, 0, "", "", "", "/.tarvo/Drumkrake/Tunefiles"},
        {6, 0, "", "", "", "/.tarvo/Drumkrake/CCMaps"},
        {8, 0, "", "", "", "/.tarvo/Drumkrake/Support"},
        {9, 0, "acme", "Synth", "", "/.vst"},
        {10, 0, "", "", "", "/.au"},
        {14, 0, "", "", "", "/.tarvo/Drumkrake/PresetDatabase"},
        {15, 0, "", "", "", "/.tarvo/Drumkrake/Wavetables"},
        {19, 0, "", "", "", "/.tarvo/Drumkrake/Backups"},
        {20, 0, "", "", "", "/.tarvo/Drumkrake/Receipts"},
        {22, 0, "", "", "", "/.tarvo/Drumkrake/Support/Themes"},
        {23, 0, "", "", "", "/.tarvo/Drumkrake/Support/Locale"},
        {25, 0, "", "", "", "/.tarvo/Drumkrake/UserPresets/Drumkrake/MIDI Programs"},
        {25, 2, "acme", "Synth", "Kit", "/.acme/Synth/Presets/Kit/MIDI Programs"},
        {3, 0, "", "", "", nullptr},
        {16, 0, "", "", "", nullptr},
        {17, 0, "", "", "", nullptr},
        {18, 0, "", "", "", nullptr},
        {21, 0, "", "", "", nullptr},
        {26, 0, "", "", "", nullptr},
        {-1, 0, "", "", "", nullptr},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " variant " << c.variant);
        auto result = lookup(c.id, c.variant, c.maker, c.product, c.sub, kFolderNoCheck);
        if (!c.expected) {
            EXPECT_FALSE(result.has_value());
            continue;
        }
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->string(), home + c.expected);
    }
    // Holds only while no other test creates ".tarvo" in this home; those that write there use
    // ".modes" and ".blocked".
    EXPECT_FALSE(fs::exists(home + "/.tarvo")) << "mode 2 must not touch the disk";
}

TEST_F(SpecialFolders, ModesCreateCheckOrRefuse)
{
    // The order matters: the must-exist lookup has to come while the folder is still absent, and
    // the same lookup succeeds only after the create mode has made it.
    const std::string folder = home + "/.modes/Product/";
    EXPECT_FALSE(lookup(24, 0, "modes", "Product", "", kFolderMustExist).has_value());
    EXPECT_FALSE(fs::exists(folder));

    auto created = lookup(24, 0, "modes", "Product", "", kFolderCreate);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->string(), folder);
    EXPECT_TRUE(fs::is_directory(folder));

    auto checked = lookup(24, 0, "modes", "Product", "", kFolderMustExist);
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(checked->string(), folder);

    // The folder exists by now, so a missing result can only come from the mode being refused.
    for (std::int32_t mode : {3, -1, 100}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(lookup(24, 0, "modes", "Product", "", mode).has_value());
    }
}

TEST_F(SpecialFolders, CreationFailureIsLoggedAndGivesNoResult)
{
    // A regular file where a parent folder belongs.
    ASSERT_TRUE(AM_Test::writeFile(home + "/.blocked", "x"));
    // Capturing ends before the first expectation, so the log text holds only what the lookup
    // wrote.
    testing::internal::CaptureStderr();
    auto result = lookup(0, 0, "blocked", "P", "", kFolderCreate);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(result.has_value());
    // Stops at the quote that opens the reason, which leaves the wording of the system's error
    // open.
    EXPECT_THAT(err, testing::HasSubstr("ERROR: Creating path '" + home + "/.blocked/P/Data': '"));
}

struct UserDirCase
{
    const char* output;  // what the stand-in prints; null: the command does not exist
    const char* expected; // the desktop, "~" standing for the home folder
};

TEST_F(SpecialFolders, DesktopAndDownloadsFromTheUserDirCommand)
{
    // Only the first line of the answer counts. The last row is cleaned step by step: the line end
    // "\r\n" goes, "a/.." cancels out, "." and the final slash drop, leaving /data/b/c. A control
    // character inside the path, like the tab one row above, rejects the whole answer instead.
    const UserDirCase cases[] = {
        {"/data/Schreibtisch\n", "/data/Schreibtisch"},
        {"/data/first\n/data/second\n", "/data/first"},
        {"/no/line/feed", "/no/line/feed"},
        {"\n", "~/Desktop"},
        {"", "~/Desktop"},
        {nullptr, "~/Desktop"},
        // Answers that are no folder of their own: relative, the root, control characters.
        {"Desktop\n", "~/Desktop"},
        {"/\n", "~/Desktop"},
        {"/data/tab\there\n", "~/Desktop"},
        {"/data/a/../b/./c/\r\n", "/data/b/c"},
    };
    for (const UserDirCase& c : cases) {
        SCOPED_TRACE(c.output ? c.output : "(no command)");
        if (c.output)
            setUserDirCommand(AM_Test::makeUserDirStandIn(c.output, std::string(c.output) + "dl"));
        else
            setUserDirCommand(home + "/no-such-command");
        std::string expected = c.expected;
        // No shell expands the "~" here, so "~/Desktop" becomes the home folder plus "/Desktop" by
        // hand.
        if (expected[0] == '~')
            expected = home + expected.substr(1);
        auto desktop = lookup(11, 0, "", "", "", kFolderNoCheck);
        ASSERT_TRUE(desktop.has_value());
        EXPECT_EQ(desktop->string(), expected);
    }

    // The two answers differ, so the result shows that id 13 uses the downloads answer and not the
    // desktop's. The space inside the path must survive.
    setUserDirCommand(AM_Test::makeUserDirStandIn("/d\n", "/data/Downloads here\n"));
    auto downloads = lookup(13, 0, "", "", "", kFolderNoCheck);
    ASSERT_TRUE(downloads.has_value());
    EXPECT_EQ(downloads->string(), "/data/Downloads here");
    setUserDirCommand(home + "/no-such-command");
    downloads = lookup(13, 0, "", "", "", kFolderNoCheck);
    ASSERT_TRUE(downloads.has_value());
    EXPECT_EQ(downloads->string(), home + "/Downloads");
}

TEST_F(SpecialFolders, DesktopCheckDoesNotCreateIt)
{
    // The parent exists but "Desktop" in it does not, so the command's answer is well formed and
    // only the must-exist check can turn it down.
    const std::string desktop = AM_Test::makeTempDir("desk") + "/Desktop";
    setUserDirCommand(AM_Test::makeUserDirStandIn(desktop + "\n", ""));
    EXPECT_FALSE(lookup(11, 0, "", "", "", kFolderMustExist).has_value());
    EXPECT_FALSE(fs::exists(desktop));
}

TEST_F(SpecialFolders, HomeFromPasswordDatabaseWhenHomeIsUnset)
{
    const std::string saved = AM_Test::tempHome();
    ::unsetenv("HOME");
    // Hides the fixture's member of the same name. No assertion may stand between unsetenv and
    // setenv: a fatal one would return early and leave the later tests without HOME.
    std::string home;
    const bool found = getHomeFolder(home);
    auto vst = lookup(9, 0, "", "", "", kFolderNoCheck);
    ::setenv("HOME", saved.c_str(), 1);

    // getpwuid returns static storage that a later call may overwrite, so the entry is fetched
    // only after the lookups under test have run.
    const passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(found);
    EXPECT_EQ(home, entry->pw_dir);
    ASSERT_TRUE(vst.has_value());
    EXPECT_EQ(vst->string(), std::string(entry->pw_dir) + "/.vst");
}

} // namespace
