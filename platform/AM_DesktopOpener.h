#pragma once
// Opening documents, folders and web addresses with the desktop's default
// application ("xdg-open"), and showing a path in the file manager.
//
// The opener gets exactly one argument: a web address (scheme "://" ...) as
// given, or otherwise an absolute path, so no target can ever be read as an
// option of the opener. It runs detached through AM_ChildProcess, no shell.

#include <boost/filesystem/path.hpp>

#include <string>

/// The opener the desktop provides.
inline constexpr const char* kDefaultDesktopOpenerPath = "/usr/bin/xdg-open";

/// [any] Has the desktop open `target`: a web address such as
/// "https://example.com/guide", or a path (made absolute against the current
/// folder). Does not wait. True when the opener was started; false when the
/// target is empty, the opener is missing or not executable, or starting failed.
bool openExternally(const std::string& target);

/// [main] Shows `path` in the file manager: a folder is opened itself,
/// anything else (a missing path too) by opening the folder that holds it.
/// A failing status query raises boost::filesystem::filesystem_error.
bool revealInFileManager(const boost::filesystem::path& path);

/// [main] The program openExternally starts; kDefaultDesktopOpenerPath until
/// set otherwise (a setting, and tests put a recording stand-in here).
void setDesktopOpenerPath(const std::string& program);

/// [any] The program openExternally starts.
std::string desktopOpenerPath();
