// The test support's own promises: a fresh home per test, fixtures found from
// any working folder, a missing fixture named as such, and a socket made at
// any path.

#include "support/AM_SpecialFiles.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Run twice: whichever instance runs second would find the first one's file
// if the tests of a process shared their home (product_tests run whole once
// failed that way, after a startup test left its state behind).
class TestHome : public ::testing::TestWithParam<int> {};

TEST_P(TestHome, EachTestStartsInAnEmptyHomeOfItsOwn)
{
    const std::string home = AM_Test::tempHome();
    ASSERT_EQ(std::string(std::getenv("HOME")), home);
    EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), home + "/.config");
    EXPECT_TRUE(std::filesystem::is_empty(home));
    ASSERT_TRUE(AM_Test::writeFile(home + "/left-behind", "x"));
}

INSTANTIATE_TEST_SUITE_P(Twice, TestHome, ::testing::Values(1, 2));

TEST(TestData, FoundFromAnyWorkingFolder)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path("/");
    const std::string path = AM_Test::dataPath("presets/patch.z2o");
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
}

TEST(TestData, AMissingFixtureIsReportedByName)
{
    EXPECT_NONFATAL_FAILURE(AM_Test::dataPath("presets/no-such-fixture.z2o"),
                            "fixture missing: " AM_TEST_DATA_DIR "/presets/no-such-fixture.z2o");
}

// A socket's address has room for 107 bytes; a test's home under a long
// TMPDIR, with the per-test counter of a whole run, passes that.
TEST(SpecialFiles, ASocketIsMadeAtAPathTooLongToBind)
{
    for (const std::size_t length : {std::size_t{40}, std::size_t{107}, std::size_t{108}, std::size_t{200}}) {
        const std::string folder = AM_Test::tempHome() + "/";
        const std::string path = folder + std::string(length > folder.size() ? length - folder.size() : 1, 's');
        SCOPED_TRACE(path.size());
        {
            AM_Test::SpecialFile socket(path, AM_Test::SpecialKind::Socket);
            ASSERT_TRUE(socket.made());
            EXPECT_TRUE(std::filesystem::is_socket(std::filesystem::symlink_status(path)));
        }
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    }
}

TEST(SpecialFiles, ASocketThatCannotBeMadeFailsNamingItsPathAndLength)
{
    const std::string path = AM_Test::tempHome() + "/no-such-folder/" + std::string(120, 's');
    const std::string expected = path + " (" + std::to_string(path.size()) + " bytes";
    EXPECT_NONFATAL_FAILURE(AM_Test::SpecialFile(path, AM_Test::SpecialKind::Socket), expected);
}

} // namespace
