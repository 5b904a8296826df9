// Test main shared by every test executable: gives the process a temporary
// root folder before any test (or static initialiser that reads HOME lazily)
// asks for it, gives every test a fresh home folder inside it, and removes
// the root afterwards (AM_KEEP_TEST_HOME=1 keeps it for a look).

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace AM_Test {
void useHome(const std::string& home);
}

namespace {

// Before each test (and before its fixture is made): HOME and the XDG
// folders point at a new, empty folder, so nothing one test leaves behind
// (a startup state, a preferences file, a preset database) reaches another,
// whatever order or grouping the tests run in.
class FreshHomePerTest : public ::testing::EmptyTestEventListener
{
public:
    explicit FreshHomePerTest(std::string root) : root(std::move(root)) {}

    void OnTestStart(const ::testing::TestInfo&) override
    {
        const std::string home = root + "/test-" + std::to_string(++count);
        std::error_code error;
        std::filesystem::create_directory(home, error);
        if (error) {
            std::fprintf(stderr, "cannot create the test home %s: %s\n", home.c_str(), error.message().c_str());
            std::abort();
        }
        AM_Test::useHome(home);
    }

private:
    std::string root;
    int count = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/am-test-home-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    // Static initialisers and the test discovery run with the root as home.
    AM_Test::useHome(pattern);

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHomePerTest(pattern));
    int result = RUN_ALL_TESTS();

    if (!std::getenv("AM_KEEP_TEST_HOME")) {
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
    }
    return result;
}
