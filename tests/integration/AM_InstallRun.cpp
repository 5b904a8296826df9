/*
 * Spawns CMake in script mode with a copy of the environment whose HOME is replaced, then blocks
 * until the child ends. Without AM_BUILD_DIR it does nothing but return -1.
 */
#include "integration/AM_InstallRun.h"

#include "support/AM_TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace AM_TestHost {

int runInstall(const std::string& home, const std::string& log)
{
#ifdef AM_BUILD_DIR
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added, so stderr joins the log only because stdout was opened
    // on it first.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string homeVariable = "HOME=" + home;
    std::vector<char*> environment;
    // The inherited HOME is dropped, since a lookup among two entries could find the old one.
    for (char** entry = environ; *entry; ++entry)
        if (std::string(*entry).rfind("HOME=", 0) != 0)
            environment.push_back(*entry);
    // The array only borrows its strings, so homeVariable must outlive the spawn.
    environment.push_back(const_cast<char*>(homeVariable.c_str()));
    environment.push_back(nullptr);
    // As `cmake --install` of the build, with the install manifest written
    // into a folder of its own instead of into the build folder.
    std::string buildDir = std::string("-DBUILD_DIR=") + AM_BUILD_DIR;
    std::string scratch = "-DSCRATCH=" + AM_Test::makeTempDir("install");
    // CMake needs the -D definitions before -P for the script to see them.
    char* argv[] = {const_cast<char*>(AM_CMAKE_COMMAND), buildDir.data(), scratch.data(),
                    const_cast<char*>("-P"), const_cast<char*>(AM_INSTALL_SCRIPT), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, AM_CMAKE_COMMAND, &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A child killed by a signal has no exit code and also gives -1.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
#else
    (void)home;
    (void)log;
    return -1;
#endif
}

} // namespace AM_TestHost
