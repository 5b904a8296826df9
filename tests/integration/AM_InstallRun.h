#pragma once
// `cmake --install` of this build as a test runs it: into a given home
// folder, in a child process, its output in a log file.

#include <string>

namespace AM_TestHost {

/// Runs `cmake --install` of the build (AM_BUILD_DIR) with HOME at home and
/// its output in log; the exit status, -1 when it could not run.
int runInstall(const std::string& home, const std::string& log);

} // namespace AM_TestHost
