/*
 * Keeps one process-wide home path and builds the file helpers of the tests on it. useHome stores
 * the path and exports it to the environment, which child processes inherit; makeTempDir then
 * creates its folders below the stored path, and makeUserDirStandIn puts its script in one of
 * those. So useHome has to run first, with a folder that exists.
 */
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace AM_Test {

namespace {

// Constructed on first call, so static initialisers of other files can use it; empty until useHome
// runs.
std::string& tempHomeStorage()
{
    static std::string home;
    return home;
}

bool updatingGoldens()
{
    const char* update = std::getenv("AM_UPDATE_GOLDEN");
    return update && std::string(update) == "1";
}

} // namespace

void useHome(const std::string& home)
{
    tempHomeStorage() = home;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
}

const std::string& tempHome()
{
    return tempHomeStorage();
}

std::string makeTempDir(const std::string& prefix)
{
    // Runs on across tests and prefixes: after "a-0" comes "b-1", even in a new home.
    static std::atomic<int> counter{0};
    for (;;) {
        std::string path = tempHome() + "/" + prefix + "-" + std::to_string(counter++);
        if (::mkdir(path.c_str(), 0700) == 0)
            return path;
        // A taken name moves on to the next number; any other error would repeat forever, so it
        // throws.
        if (errno != EEXIST)
            throw std::runtime_error("cannot create " + path);
    }
}

std::string dataPath(const std::string& relative)
{
    // Compiled in as an absolute path, so any working folder will do.
    const std::string path = std::string(AM_TEST_DATA_DIR) + "/" + relative;
    struct stat info {};
    // The failure is non-fatal: the caller still gets the path.
    if (::stat(path.c_str(), &info) != 0 && !updatingGoldens())
        ADD_FAILURE() << "fixture missing: " << path;
    return path;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // An empty file also yields an empty string, just like an unreadable one.
    out << in.rdbuf();
    return out.str();
}

bool writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    return bool(out);
}

std::string makeUserDirStandIn(const std::string& desktopOutput, const std::string& downloadOutput)
{
    const std::string path = makeTempDir("user-dir-command") + "/xdg-user-dir";
    // Single quotes and '%s' keep backslashes, percent signs and line feeds literal; any other
    // argument prints nothing.
    const std::string script = "#!/bin/sh\n"
                               "case \"$1\" in\n"
                               "DESKTOP) printf '%s' '" + desktopOutput + "' ;;\n"
                               "DOWNLOAD) printf '%s' '" + downloadOutput + "' ;;\n"
                               "esac\n";
    if (!writeFile(path, script) || ::chmod(path.c_str(), 0755) != 0)
        throw std::runtime_error("cannot write " + path);
    return path;
}

} // namespace AM_Test
