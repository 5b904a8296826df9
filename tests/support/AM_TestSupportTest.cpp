// The test support's own promises: a fresh home per test, fixtures found from
// any working folder, and a missing fixture named as such.

#include "support/AM_TestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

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

} // namespace
