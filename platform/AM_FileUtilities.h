#pragma once
// File-system helpers shared by the preset manager, the sound-set installer,
// the preset browser and the audio manager.
//
// Design note:
// - No state of their own: any thread may call them.
// - Symbolic links are never followed by the tree walks: a link is copied as a
//   link, so a link to "/" or to a parent folder cannot make a copy run away.
// - Failing file-system calls raise boost::filesystem::filesystem_error unless
//   a function says otherwise; refusals that are not errors (missing source,
//   existing destination, failed rename) return false and log a line.

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// [main, worker] Copies `from` (a file, a link or a whole tree) to `to`, which
/// must not exist. Links are copied as links, other special files are skipped.
/// All folders are created before the first file is copied. Returns false (and
/// logs) when `from` is missing or `to` exists; raises on file-system errors,
/// leaving behind what was created so far.
bool copyPathRecursive(const boost::filesystem::path& from, const boost::filesystem::path& to);

/// [main, worker] Moves `from` to `to` by renaming; across file systems it
/// copies with copyPathRecursive and then removes the source. Returns false
/// (and logs) when nothing was moved; errors of the copy raise.
bool movePath(const boost::filesystem::path& from, const boost::filesystem::path& to);

/// [any] Makes sure the owner may read and write `path` (files) or read, write
/// and enter it (folders) by adding u+rw or u+rwx to the current mode. Returns
/// true; a failing status query or change raises.
bool ensureOwnerPermissions(const boost::filesystem::path& path);

/// [any, worker] The same without raising: false with `error` set on failure.
/// The sound-set installer calls this form on its worker thread.
bool ensureOwnerPermissions(const boost::filesystem::path& path,
                            boost::system::error_code& error) noexcept;

/// [any] Names of the permission bits (Boost filesystem values) for log lines:
/// "no_perms" for 0, "perms_not_known" for 0xFFFF, else the words of the set
/// bits, each followed by one blank ("owner_all group_read ...").
std::string permissionsToText(std::uint16_t bits);

/// [any] Splits a path into its first element (the root "/" of an absolute
/// path) and the rest; one trailing '/' is ignored. Empty gives two empties.
std::pair<boost::filesystem::path, boost::filesystem::path>
splitFirstPathElement(const boost::filesystem::path& path);

/// [any] Full paths of the entries of `dir` whose names do not begin with '.',
/// sorted case-insensitively (ASCII folding). Empty when `dir` is missing or
/// not a folder; errors of the listing raise.
std::vector<std::string> listDirectorySorted(const boost::filesystem::path& dir);

/// [main, worker] Moves `path` (a file, a link or a whole folder) to the
/// desktop's trash through GIO (the freedesktop.org trash of the file's
/// volume). Returns true when it is gone from its place; on failure the file
/// stays where it was, `errorText` holds the system's text ("No such file or
/// directory", "Unable to find or create trash directory ...") and a line is
/// logged. Nothing is deleted outright when the trash refuses.
bool moveToTrash(const boost::filesystem::path& path, std::string& errorText) noexcept;

namespace AM_FileUtilitiesTesting {

/// A stand-in for the trash call: returns true when `path` was trashed, else
/// false with the reason in `errorText`.
using TrashFunction = bool (*)(const char* path, std::string& errorText);

/// [main] Test hook: moveToTrash calls `function` instead of GIO (nullptr
/// restores GIO), so tests can provoke a refused trash or count calls.
void setTrashFunction(TrashFunction function);

/// The system call movePath renames with.
using RenameFunction = int (*)(const char* from, const char* to);

/// [main] Test hook: movePath renames through `function` (nullptr restores
/// ::rename), so tests can provoke a cross-device or refused rename.
void setRenameFunction(RenameFunction function);

} // namespace AM_FileUtilitiesTesting
