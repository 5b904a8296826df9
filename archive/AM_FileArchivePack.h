#pragma once
// The verify-and-pack job: sound-set folders dropped by a set's author are
// verified (AM_FileArchiveVerify.h) and, when every one passed, each is
// packed into a ".tarvo-soundset" archive beside it, on one worker thread.
//
// Design note:
// - Phases: state 1 -> verify every source (one failing ends the job,
//   nothing written) -> pack record by record -> state 3 (FinishGuard, on
//   every way out). A stop request is read between sources, entries and
//   records; the job then ends where it is and leaves no partial archive.
// - An archive is written under a hidden temporary name in its destination
//   folder and renamed into place only after a successful close, so a failed
//   or stopped pack leaves the old archive and no temporary file. Replacing
//   (the answer "Replace", or OverwriteMode Delete or Replace) moves the old
//   archive to the desktop's trash after the new one is complete; when no
//   trash takes it, one line is logged and the rename replaces it.
// - An existing archive under Ask: one question per job ("Replace" or
//   "Skip"); the answer stays in overwriteMode for the later records. A
//   question withdrawn by a stop or a closed editor is Skip.
// - Entries: no element beginning with "." is packed; folders become folder
//   entries, empty files empty files. The writer is flushed after every 100
//   files, so at most 100 file views are held.
// - Status texts: "preparing packing '{}'", "packing '{}'", "soundset '{}'
//   packed", "packing '{}' aborted", "could not pack '{}': {}", "soundset
//   verification failed", "verify and pack stopped", "nothing to pack",
//   "packing failed: {}"; failed records count in errorCount and firstError.
// - Threads as for installations (AM_FileArchiveThreadContext.h): the
//   context's fields are the worker's until state 3.

#include "archive/AM_FileArchiveProgress.h"
#include "archive/AM_FileArchiveTypes.h"
#include "archive/AM_FileArchiveVerify.h"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <string>
#include <vector>

namespace AM_FileArchive {

/// A source and the folder its archive is written to.
struct PackRecord {
    boost::filesystem::path source;            // without a trailing "/"
    boost::filesystem::path destinationFolder; // the source's parent; empty when it has none
};

/// [any] The pack records of `sources`, in order.
std::vector<PackRecord> packRecords(const std::vector<boost::filesystem::path>& sources);

/// [any] Where the archive of `record` goes: its destination folder joined
/// with the source's name (a folder) or stem (a file), then `extension`.
boost::filesystem::path packArchivePath(const PackRecord& record, const std::string& extension);

/// [main] Starts verifying `sources` and packing them into archives of
/// `type` on a new thread, whose handle goes into the context, and returns
/// at once. The thread owns copies of everything it is given.
void verifyAndPackArchive(Type type, std::vector<boost::filesystem::path> sources, Verbose verbose,
                          std::shared_ptr<Progress> progress, std::shared_ptr<VerifyThreadContext> context);

/// [worker] The thread's body: the whole job (see the design note). Tests
/// call it on their own thread when no question can come.
void packSoundsets(Type type, const std::vector<boost::filesystem::path>& sources, Verbose verbose,
                   const std::shared_ptr<Progress>& progress, const std::shared_ptr<VerifyThreadContext>& context);

} // namespace AM_FileArchive
