#include "support/AM_TestSupport.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace AM_Test {

std::string& tempHomeStorage()
{
    static std::string home;
    return home;
}

const std::string& tempHome()
{
    return tempHomeStorage();
}

std::string makeTempDir(const std::string& prefix)
{
    static std::atomic<int> counter{0};
    for (;;) {
        std::string path = tempHome() + "/" + prefix + "-" + std::to_string(counter++);
        if (::mkdir(path.c_str(), 0700) == 0)
            return path;
        if (errno != EEXIST)
            throw std::runtime_error("cannot create " + path);
    }
}

std::string dataPath(const std::string& relative)
{
    const char* dir = std::getenv("AM_TEST_DATA_DIR");
#ifdef AM_TEST_DATA_DIR
    if (!dir)
        dir = AM_TEST_DATA_DIR;
#endif
    return std::string(dir ? dir : "tests/data") + "/" + relative;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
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
