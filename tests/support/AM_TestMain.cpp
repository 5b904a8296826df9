// Test main shared by every test executable: gives the process a temporary
// home folder before any test (or static initialiser that reads HOME lazily)
// asks for it, and removes the folder afterwards.

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace AM_Test {
std::string& tempHomeStorage();
}

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/am-test-home-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    AM_Test::tempHomeStorage() = pattern;
    ::setenv("HOME", pattern.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (pattern + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (pattern + "/.cache").c_str(), 1);

    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();

    if (!std::getenv("AM_KEEP_TEST_HOME")) {
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
    }
    return result;
}
