/*
 * Checks the rules for file names: which characters are refused or replaced, where a text may be
 * cut, and how a free numbered name is found. The name tests are tables of inputs and expected
 * results. The search for unique names runs against real files, folders and links in temporary
 * folders, and once against a claim callback that decides by itself what is free.
 */
#include "platform/AM_FileNames.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// Returns void because ASSERT_TRUE leaves the function it stands in; a failure ends this helper
// but not the test that called it.
void touch(const std::string& path)
{
    ASSERT_TRUE(AM_Test::writeFile(path, "x")) << path;
}

TEST(FileNames, FileNameChecksAndSafeNames)
{
    struct Case {
        std::string name;
        bool valid;
        std::string safe;
        // Judged on the cleaned name, not on the original one.
        bool safeComponent;
    };
    // Valid only means free of reserved characters, so "", "." and ".." pass and are stopped by
    // isSafePathComponent alone. Each reserved character becomes one blank: "../x" turns into "..
    // x". The embedded NUL also survives cleaning and fails only as a path component; it needs the
    // explicit length of 3 to get into the string at all.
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

TEST(FileNames, CutsOnlyAtCodePointBoundaries)
{
    const std::string text = "a\xC3\xBC\xE2\x82\xAC"; // "a", u-umlaut (2 bytes), euro sign (3 bytes)
    EXPECT_EQ(cutAtCodePoint(text, 10), text);
    EXPECT_EQ(cutAtCodePoint(text, 6), text);
    // The text has 1 + 2 + 3 = 6 bytes. Limits 5 and 4 both end inside the euro sign and fall back
    // to 3 bytes; limit 2 ends inside the umlaut and falls back to 1.
    EXPECT_EQ(cutAtCodePoint(text, 5), "a\xC3\xBC");
    EXPECT_EQ(cutAtCodePoint(text, 4), "a\xC3\xBC");
    EXPECT_EQ(cutAtCodePoint(text, 2), "a");
    EXPECT_EQ(cutAtCodePoint(text, 0), "");
}

TEST(FileNames, MakeUniqueNameWithLimit)
{
    const std::string dir = AM_Test::makeTempDir("unique");
    touch(dir + "/Bass 11.z2o");
    touch(dir + "/Pad 2.z2o");
    struct Case {
        const char* what;
        std::string base;
        // Negative or 0 means no limit. The extension does not count: "Longn 2.z2o" has 11 bytes
        // under a limit of 8.
        std::int64_t limit;
        std::string extension;
        std::string expected; // file name, empty: no result
    };
    // "Bass 10" tries 11, which is taken, and gets 12; "Pad" starts at 2, also taken, and gets 3.
    // Under limit 6 the cut would split the first umlaut, so the whole character goes and "ab"
    // remains. Under limit 3 nothing of "Pad" would be left beside the number, so there is no
    // result.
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
        // The name is only proposed: makeUniqueName must not have created it.
        EXPECT_FALSE(fs::exists(result));
    }
}

TEST(FileNames, MakeUniqueNameKeepsZeroPadding)
{
    const std::string dir = AM_Test::makeTempDir("padding");
    fs::create_directory(dir + "/Backup 09");
    fs::create_directory(dir + "/Backup 10");
    touch(dir + "/Set 009");
    fs::create_symlink(dir + "/nowhere", dir + "/Link 2"); // a dangling link still takes the name
    // Counting begins after the number in the name, so 10 is tried first, found taken, and 11 is
    // returned. "Set 009" keeps its three digits and becomes "Set 010".
    EXPECT_EQ(makeUniqueName(fs::path(dir), "Backup 09"), fs::path(dir + "/Backup 11"));
    EXPECT_EQ(makeUniqueName(fs::path(dir), "Set 009"), fs::path(dir + "/Set 010"));
    EXPECT_EQ(makeUniqueName(fs::path(dir), "Link"), fs::path(dir + "/Link 3"));
    EXPECT_EQ(makeUniqueName(fs::path(dir), ".."), fs::path());
}

TEST(FileNames, MakeUniqueNameGivesUpAfter9999Numbers)
{
    const std::string dir = AM_Test::makeTempDir("exhausted");
    // 2 to 10000 are exactly 9999 names, as many as one search tries when the base name has no
    // number.
    for (int n = 2; n <= 10000; ++n)
        touch(dir + "/Taken " + std::to_string(n));
    EXPECT_EQ(makeUniqueName(fs::path(dir), "Taken", -1, ""), "");
    EXPECT_EQ(makeUniqueName(fs::path(dir), "Taken"), fs::path());
    // The limit is on the number of tries, not on the number itself: this search starts at 9001,
    // passes 1000 taken names and finds 10001.
    EXPECT_EQ(makeUniqueName(fs::path(dir), "Taken 9000"), fs::path(dir + "/Taken 10001"));
}

TEST(FileNames, MakeUniqueNameOffersVariantsToTheClaimUntilOneIsTaken)
{
    // The claim decides what is free (mkdir does for backup folders): EEXIST
    // moves on to the next variant, any other error gives up.
    std::vector<std::string> offered;
    const auto takesSecond = [&offered](const std::string& candidate) {
        offered.push_back(candidate);
        // The candidate is already in the list here, so the first call sees size 1 and answers
        // EEXIST, and the second sees 2 and accepts.
        return offered.size() < 2 ? EEXIST : 0;
    };
    EXPECT_EQ(makeUniqueName("/b", "Kit 09", takesSecond), fs::path("/b/Kit 11"));
    // The claim receives bare names; the folder is joined only in the returned path.
    EXPECT_EQ(offered, (std::vector<std::string>{"Kit 10", "Kit 11"}));

    offered.clear();
    const auto refuses = [&offered](const std::string& candidate) {
        offered.push_back(candidate);
        return EACCES;
    };
    EXPECT_EQ(makeUniqueName("/b", "Kit", refuses), fs::path());
    // One single offer: a refusal such as EACCES would meet every other variant too, so the search
    // must not go on.
    EXPECT_EQ(offered, (std::vector<std::string>{"Kit 2"}));
}

} // namespace
