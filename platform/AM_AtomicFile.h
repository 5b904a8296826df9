#pragma once
// Crash-safe replacement of small text files (preferences, MIDI assignments)
// shared by several host processes.
//
// Design notes:
// - A writer takes an exclusive advisory lock (flock) on "<file>.lock", then
//   replaces the file through the shared whole-file writer
//   (AM_ConfinedFolder::replaceFile): the new contents go to a temporary
//   file of a name no other writer uses (".<file>.am-new-<pid>-<count>",
//   created with O_EXCL and without following links), are flushed to disk
//   and renamed over the file; then the lock is released. The new file gets
//   the permission bits of the file it replaces (0444 stays 0444). A crash
//   or a full disk before the rename leaves the previous file as it was;
//   two processes (or threads) saving at once are serialised, and the last
//   writer wins. Whatever sits at a fixed name beside the file (a link, a
//   folder, another file's hard link) is never written through or in the
//   way.
// - Readers take a shared lock on the same lock file (when one exists) while
//   they read, so a reader never meets a writer half-way; since the file is
//   only ever replaced whole, an open file is also never seen truncated.
// - The lock file is opened without following symbolic links.
// - No state of its own besides the test hook; any thread except audio (the
//   calls block on the lock and do file I/O).

#include <boost/filesystem/path.hpp>

#include <string_view>

namespace AM_AtomicFile {

/// The steps of a replacement, in order; a failure at any of them leaves the
/// previous file untouched.
enum class Stage { Lock, OpenTemporary, Write, Sync, Rename };

/// Replaces `path` by a file holding exactly `contents` as described above.
/// False when any step failed (the temporary file is then removed). [any, not audio]
bool replaceFile(const boost::filesystem::path& path, std::string_view contents);

/// A shared lock on the lock file of `path` for as long as the object lives.
/// Taking it never fails the caller and creates nothing: without a lock file
/// (never written, or a folder that is not writable) the read goes ahead
/// unlocked. [any, not audio]
class ReadLock
{
public:
    explicit ReadLock(const boost::filesystem::path& path);
    ~ReadLock();
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

private:
    int descriptor = -1;
};

} // namespace AM_AtomicFile

namespace AM_AtomicFileTesting {

/// Fault injection: when set and returning true for a stage, replaceFile fails
/// as if the system had refused that stage (before the temporary file is made;
/// the shared writer's own steps fail through AM_ConfinedFolderTesting).
/// Null removes it. [tests]
using FaultHook = bool (*)(AM_AtomicFile::Stage stage);
void setFaultHook(FaultHook hook);

} // namespace AM_AtomicFileTesting
