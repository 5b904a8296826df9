#pragma once
// Crash-safe writing of preset files.
//
// Design note:
// - A preset is written through the confined atomic writer
//   (AM_ConfinedFolder::replaceFile): a temporary file of a unique name in
//   the folder of its target (".<file name>.am-new-<pid>-<count>", opened
//   with O_EXCL and without following links, so nothing else is ever
//   written through it or overwritten), flushed to disk and renamed over the
//   target. Until the rename the old preset stays as it was; a failure at
//   any step removes the temporary file, keeps the old file and answers the
//   reason as text (the system's error message).
// - The new file keeps the permission bits of the file it replaces; a new
//   file gets the usual 0666 less the process's umask.
// - Temporary names do not end in a preset's extension, so the preset scans
//   never take them for presets, and begin with "." so that browsers hide
//   them.
// - A write killed midway leaves its temporary file behind. Every write
//   first removes the ones it finds in its folder: regular files of this
//   user, named in the confined writer's pattern (or the writer's older one,
//   ".<name>.<pid>-<count>-<ticks>.tmp") and last modified more than a
//   minute ago, so a write running now in another process keeps its own.
// - Names handed to writeFileInFolder must be one safe path component
//   (isSafePathComponent): "../x", absolute paths and separators are refused
//   before anything touches the disk.
// - No state besides the test hook; any thread except audio (file I/O).

#include <boost/filesystem/path.hpp>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace AM_PresetFileWriter {

/// The steps of a write, in order.
enum class Stage { CreateTemporary, Write, Sync, Rename };

/// The outcome of a write: `error` says why it failed (empty on success).
struct Result {
    bool ok = false;
    std::string error;
    explicit operator bool() const noexcept { return ok; }
};

/// [any, not audio] Replaces (or creates) `target` with a file holding exactly
/// `contents`, as described above. The folder of `target` must exist.
Result writeFileSafely(const boost::filesystem::path& target, std::string_view contents);

/// [any, not audio] writeFileSafely for `fileName` inside `folder`; refuses a
/// name that is not one safe path component.
Result writeFileInFolder(const boost::filesystem::path& folder, std::string_view fileName, std::string_view contents);

/// [any] Whether `fileName` has the form of this writer's temporary files.
bool isTemporaryFileName(std::string_view fileName) noexcept;

/// [any, not audio] Removes the writer's temporary files in `folder` older
/// than `age` (see the design note) and returns how many went. Errors are
/// ignored: a file that cannot be removed stays.
std::size_t removeStaleTemporaryFiles(const boost::filesystem::path& folder,
                                      std::chrono::seconds age = std::chrono::seconds(60)) noexcept;

/// [any, not audio] Reads a whole regular file of at most `maxBytes` bytes
/// into `contents`; false with the reason in `error` otherwise.
bool readWholeFile(const boost::filesystem::path& path, std::size_t maxBytes, std::string& contents,
                   std::string& error);

} // namespace AM_PresetFileWriter

namespace AM_PresetFileWriterTesting {

/// Fault injection: when set and answering true for a stage, the write fails
/// with that stage's reason before anything is written (the confined
/// writer's own hook fails its real steps). Null removes it. [tests]
using FaultHook = bool (*)(AM_PresetFileWriter::Stage stage);
void setFaultHook(FaultHook hook);

} // namespace AM_PresetFileWriterTesting
