#pragma once
// Shared helpers of the test executables.
//
// Every test runs with HOME (and the XDG folders) pointing at a fresh folder
// of its own inside a temporary root that the test main creates and removes
// again, so no test ever reads or writes the real home folder of whoever runs
// it, nor what an earlier test of the same process left behind.

#include <string>

namespace AM_Test {

/// The temporary home folder of the running test (the value of HOME).
const std::string& tempHome();

/// A new, empty, uniquely named folder inside the temporary home.
std::string makeTempDir(const std::string& prefix = "dir");

/// Path of a file below tests/data, from any working folder. A file that is
/// not there fails the test with "fixture missing: <path>" (unless
/// AM_UPDATE_GOLDEN=1, which writes goldens that may not exist yet).
std::string dataPath(const std::string& relative);

/// Whole contents of a file, or an empty string when it cannot be read.
std::string readFile(const std::string& path);

/// Writes a file (creating nothing but the file); true on success.
bool writeFile(const std::string& path, const std::string& contents);

/// Writes an executable stand-in for the user-dir command (xdg-user-dir) into
/// a new temporary folder and returns its path: called with DESKTOP it prints
/// `desktopOutput`, with DOWNLOAD `downloadOutput`, exactly as given (include
/// the line feed the real command prints). Texts must not contain a quote.
std::string makeUserDirStandIn(const std::string& desktopOutput, const std::string& downloadOutput);

} // namespace AM_Test
