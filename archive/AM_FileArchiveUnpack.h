#pragma once
// Unpacking of sound-set archives (ZIP files or folders) into plain folders,
// on a worker thread: every entry below one target folder, without mapping,
// product check, receipt or conflict planning.
//
// Design note:
// - Work list: archive P unpacks into T, which is P without its last
//   extension, or D/<stem of that> with a destination folder D. A target that
//   is the archive, holds it or lies inside it is refused (a folder archive
//   without an extension would otherwise be its own target, and "Replace"
//   would trash the source).
// - An existing target: Ask asks once for the whole job ("Replace" or
//   "Skip"); Skip leaves it and its pair; every other mode moves it to the
//   desktop's trash first, and a refused trash leaves the old folder as it
//   was and skips the pair (reported).
// - Entries are written below T through AM_ConfinedFolder: missing folders
//   are created there (an archive needs no folder entries), no link is
//   followed, nothing is replaced; the file system is synced once per
//   archive. An incomplete unpacking says how many entries failed.
// - Status texts: "preparing unpacking '{}'", "unpacking '{}' aborted",
//   "unpacking '{}'", "soundset '{}' unpacked", "soundset '{}' unpacked
//   incompletely, {} of {} entries failed", "could not open soundset '{}'",
//   "could not create folder '{}'", "could not move '{}' to the trash: {}",
//   "unpacking '{}' refused: the target '{}' is the archive or holds it",
//   "unpacking failed: {}"; the context's errorCount and firstError count
//   failed pairs and entries.
// - Threads as for installations (AM_FileArchiveThreadContext.h).

#include "archive/AM_FileArchiveProgress.h"
#include "archive/AM_FileArchiveThreadContext.h"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace AM_FileArchive {

/// An archive and the folder it unpacks into.
using UnpackPair = std::pair<boost::filesystem::path, boost::filesystem::path>;

/// [any] The work list of `paths` (see the design note).
std::vector<UnpackPair> unpackWorkList(const std::vector<boost::filesystem::path>& paths,
                                       const std::optional<boost::filesystem::path>& destination);

/// [main] Starts unpacking `paths` (into `destination` when given) on a new
/// thread, whose handle goes into the context, and returns at once.
void unpack(std::vector<boost::filesystem::path> paths, std::optional<boost::filesystem::path> destination,
            Verbose verbose, std::shared_ptr<Progress> progress, std::shared_ptr<PackThreadContext> context);

/// [worker] The unpacking thread's body: names the thread, arms the finish
/// guard, makes sure of the destination and unpacks the work list.
void runUnpack(const std::vector<boost::filesystem::path>& paths,
               const std::optional<boost::filesystem::path>& destination, Verbose verbose,
               const std::shared_ptr<Progress>& progress, const std::shared_ptr<PackThreadContext>& context);

/// [worker] Unpacks the pairs in order; the final status goes through `guard`.
void unpackList(const std::vector<UnpackPair>& work, Verbose verbose, Progress& progress,
                PackThreadContext& context, FinishGuard& guard);

} // namespace AM_FileArchive
