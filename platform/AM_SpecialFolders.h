#pragma once
// Special folders of the Linux platform layer: the user's data, preset,
// support and other folders of the plug-in, the desktop and the downloads.
//
// Design notes:
// - Home folder: HOME when it is set and not empty, else the effective
//   user's password database entry (the usual Unix rule; it lets a host or a
//   test isolate the user's files).
// - Desktop (id 11) and downloads (id 13) come from the user-dir command
//   ("xdg-user-dir DESKTOP" / "DOWNLOAD"), run with an argument vector (no
//   shell); its first output line is the folder when it wrote more than one
//   byte, otherwise "<home>/Desktop" or "<home>/Downloads". The command is a
//   process-wide setting so that tests can use a stand-in.
// - Empty maker and product names mean the built-in "tarvo" and "Drumkrake";
//   an empty preset folder name means the product name.
// - Modes: 0 create the folder and its parents; 1 only when something exists
//   there; 2 no disk access; others give no result.
// - Lookups never throw; every failure is an empty result (and a log line
//   where the failure is an error). Safe on any thread except audio (they
//   may run a child process and touch the disk).

#include "platform/AM_ChildProcess.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// Folder ids of getSpecialFolderPath.
enum AM_SpecialFolderId : std::int32_t {
    kFolderData = 0,
    kFolderPresets = 1,
    kFolderModules = 2,
    kFolderUserRoot = 12, // also 4, 7 and 24
    kFolderTunefiles = 5,
    kFolderCCMaps = 6,
    kFolderSupport = 8,
    kFolderVst = 9,
    kFolderAu = 10,
    kFolderDesktop = 11,
    kFolderDownloads = 13,
    kFolderPresetDatabase = 14,
    kFolderWavetables = 15,
    kFolderBackups = 19,
    kFolderReceipts = 20,
    kFolderThemes = 22,
    kFolderLocale = 23,
    kFolderMidiPrograms = 25,
};

/// Modes of getSpecialFolderPath.
enum AM_SpecialFolderMode : std::int32_t {
    kFolderCreate = 0,
    kFolderMustExist = 1,
    kFolderNoCheck = 2,
};

/// Built-in names used when a caller passes empty ones.
inline constexpr char kDefaultMakerName[] = "tarvo";
inline constexpr char kDefaultProductName[] = "Drumkrake";

/// Fills `result` with the path of folder `folderId` (or resets it when the
/// folder cannot be given, checked or created as `mode` asks). `variant`
/// chooses the factory ("Presets", non-zero) or user ("UserPresets", 0) form
/// of the preset folders. Returns whether a result was set. [any, not audio]
bool getSpecialFolderPath(std::optional<boost::filesystem::path>& result, std::int32_t folderId,
                          std::int32_t variant, const std::string& maker, const std::string& product,
                          const std::string& presetFolder, std::int32_t mode);

/// The home folder as described above; false when it cannot be found (and
/// "getpwuid_r failed: ..." was logged). [any]
bool getHomeFolder(std::string& home);

/// The folder the user-dir command's `output` names: its first line when
/// that is an absolute path of printable characters (a line end removed, the
/// path put in normal form, at most 4095 bytes); otherwise, or for the root
/// folder, `home` + "/" + `fallback`, as the command itself answers for an
/// unset folder. The command is outside input like a file. [any]
std::string folderFromUserDirOutput(const std::string& output, const std::string& home, const char* fallback);

/// Sets the program run for the desktop and download folders (default
/// "xdg-user-dir", looked up in PATH). [main, tests]
void setUserDirCommand(const std::string& program);
/// The program currently set. [any]
std::string getUserDirCommand();
