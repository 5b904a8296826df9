#pragma once
// Installation of sound sets (folders or ZIP files with a "config.json"
// manifest) into the product's folders in the home, on a worker thread.
//
// Design note:
// - Phases: load every archive (one failing ends the job, nothing installed)
//   -> plan every archive (metadata only: which file is new, unchanged, an
//   update of our own or a conflict with a user's edit) -> at most one
//   question (conflicts under Ask) -> apply archive by archive (folders,
//   backups or removals of conflicting files, copies, one file-system sync,
//   the receipt) -> onInstalled -> final status. FinishGuard ends every job
//   with a final status, setFinished and state 3, whatever ends it.
// - Unchanged files: a file whose modification time lies in the window of
//   the set's last receipt is ours. With the receipt's revision equal to the
//   manifest's and the size the entry's, it is unchanged without a byte being
//   read; ours with another revision or size, it is updated in place without
//   a question (a truncated file is repaired); any other existing file counts
//   as unchanged only when its CRC-32 is the entry's, else it is a conflict.
//   Unchanged files get the new window's time, so the next installation of
//   the set still knows them as ours.
// - Confinement: manifest names become path elements only after checks (one
//   logged line per refusal): sub-products naming no single folder are left
//   out, the backup folder's title goes through the safe-file-name rule, and
//   "Documentation" entries that would land on the product's own folders or
//   files (receipts, backups, databases, preferences...) are skipped. Every
//   destination is written below its root through AM_ConfinedFolder, which
//   follows no link.
// - Status texts that reach the user: "preparing installation", "installing
//   '{}'", "'{}' installed", "soundsets installed", "soundset already
//   installed", "could not install soundset", "soundset installation
//   aborted", "could not open soundset '{}'", "soundset installation failed:
//   {}"; errors of single files go to the context's errorCount and firstError.
// - Threads: one worker per job; the context's fields are the worker's until
//   state 3 (AM_FileArchiveThreadContext.h). Readers, plans and folder maps
//   belong to the worker alone.

#include "archive/AM_FileArchiveProgress.h"
#include "archive/AM_FileArchiveReader.h"
#include "archive/AM_FileArchiveThreadContext.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace AM_FileArchive {

/// Where the content of one top-level folder goes for one sub-product.
struct FolderMapping {
    boost::filesystem::path subFolder; // top-level folder in the archive
    std::int32_t variant = 0;          // getSpecialFolderPath variant
    std::int32_t folderId = 0;         // getSpecialFolderPath folder id
    std::int32_t kind = 0;             // 0, 1 one destination; 2 per sub-product; 3 per sub-product with ".previews"
    boost::filesystem::path destination;
    std::string forSubProduct;
};
using FolderMap = std::vector<FolderMapping>;

/// One planned action.
struct InstallItem {
    boost::filesystem::path entry;           // name inside the archive
    boost::filesystem::path destinationRoot; // the mapping's destination
    boost::filesystem::path relativePath;    // below destinationRoot
    bool isFolder = false;  // a folder entry whose destination does not exist yet
    bool exists = false;    // a file (or something else) is at the destination
    bool identical = false; // that file is unchanged: nothing to do
    bool update = false;    // that file is ours from an earlier installation: replaced without a question
};

/// The plan of one archive.
struct ArchivePlan {
    std::int32_t conflicts = 0; // existing files that are neither unchanged nor ours
    std::int32_t toInstall = 0; // files that do not exist or are not unchanged
    std::vector<InstallItem> items;
};

/// Called after the last archive was applied (not after Stop or an error).
using InstalledFunction = std::function<void(InstallThreadContext*, Progress*)>;

/// [main] Starts the installation of `paths` (folders or ZIP files, in order)
/// on a new thread, whose handle goes into the context, and returns at once.
/// The thread owns copies of everything it is given.
void install(std::vector<boost::filesystem::path> paths, Verbose verbose, std::shared_ptr<Progress> progress,
             std::shared_ptr<InstallThreadContext> context, InstalledFunction onInstalled);

/// [worker] The installation thread's body: names the thread, arms the
/// finish guard, loads a reader per path and installs them. Tests call it on
/// their own thread when no question can come.
void runInstall(const std::vector<boost::filesystem::path>& paths, Verbose verbose,
                const std::shared_ptr<Progress>& progress, const std::shared_ptr<InstallThreadContext>& context,
                const InstalledFunction& onInstalled);

/// [worker] Plans and applies the loaded readers (the body's second half):
/// true when it ran to its end, false after Stop. Throws what the file system
/// throws; runInstall catches it. The final status goes through `guard`.
bool installLoaded(const std::vector<std::unique_ptr<Reader>>& readers, Verbose verbose, Progress& progress,
                   InstallThreadContext& context, const InstalledFunction& onInstalled, FinishGuard& guard);

/// [any] The name of a backup folder: "Y{}M{}D{}h{}m{}s{}-install-{}" with the
/// local time of `secondsSinceEpoch` (no leading zeros) and `title` as the
/// safe-file-name rule leaves it (" % * / : < = > ? \ | and " become blanks),
/// cut to fit a file name. Empty when that title is empty, "." or "..".
std::string backupFolderName(std::int64_t secondsSinceEpoch, const std::string& title);

} // namespace AM_FileArchive

namespace AM_FileArchiveTesting {

/// Seconds since 1970 (UTC) as the installer reads the time.
using Clock = std::int64_t (*)();

/// [tests] The installer takes the time from `clock` (nullptr: the system clock).
void setInstallClock(Clock clock);

/// [tests] How many installed files the installer has read whole (for their
/// checksum) since the process started.
std::int64_t installedFileReads();

} // namespace AM_FileArchiveTesting
