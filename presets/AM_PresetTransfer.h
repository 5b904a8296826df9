#pragma once
// The file-system half of copying and moving presets and folders into a
// preset folder (drops onto file folders, ModulePresetList::copyPaths and
// movePaths): containment and identity tests, a tree copy that writes every
// file through a temporary file, and a rename that never replaces.
//
// Design note:
// - Links are never followed while walking: a link is copied as a link, so a
//   link to "/" or to an ancestor cannot make a copy run away or reach
//   outside what was dragged. Pipes, sockets and devices are not copied
//   (reading a pipe could block for ever); each one counts as a failure.
// - The source tree is listed whole before the first folder is created, so
//   even a copy into its own sub-folder could never walk into its output
//   (the callers refuse that case anyway).
// - Every file is written to a hidden temporary file beside its place and
//   renamed into it without replacing anything; a failure removes the
//   temporary file, so no half-written preset is ever left under its name.
//   A failed entry is logged and counted, and the copy goes on.
// - Containment compares canonical paths element by element ("Bass" does not
//   contain "Bass2/x"); identity compares device and inode.
// - No state except the test hook; main thread (the preset browser) or any
//   thread but the audio thread.

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace AM_PresetTransfer {

/// [any] The canonical form of a path: links and "." / ".." resolved as far
/// as the path exists (weakly canonical); the normalised absolute path when
/// the file system cannot be asked.
boost::filesystem::path canonicalForm(const boost::filesystem::path& path);

/// [any] Whether `inner` is `outer` or lies below it, comparing the canonical
/// forms element by element.
bool isSameOrBelow(const boost::filesystem::path& inner, const boost::filesystem::path& outer);

/// [any] Whether both paths name the same object (device and inode, links
/// followed); false when either cannot be read.
bool sameObject(const boost::filesystem::path& first, const boost::filesystem::path& second);

/// What copyTree did.
struct CopyResult {
    std::vector<boost::filesystem::path> files;   // regular files written, in walk order
    std::vector<boost::filesystem::path> sources; // the source of each written file
    std::size_t failures = 0;                      // entries not copied (each logged)
    bool created = false;                          // `to` itself was created
};

/// [main, worker] Copies `from` (a regular file, a link or a folder tree) to
/// `to`, which must not exist (else one failure, nothing written). See the
/// design note for links, special files and temporary files.
CopyResult copyTree(const boost::filesystem::path& from, const boost::filesystem::path& to);

/// [main, worker] Writes the regular file `from` (not through a link) as the
/// new file `to` through a temporary file beside it; 0 or errno (EEXIST when
/// something is at `to`). The copy keeps the source's permission bits.
int copyFileThroughTemporary(const boost::filesystem::path& from, const boost::filesystem::path& to);

/// [main, worker] Renames `from` to `to` without replacing anything there;
/// 0 or errno (EEXIST when `to` exists, EXDEV across file systems). Where a
/// file system refuses RENAME_NOREPLACE, a file's name is reserved first and
/// a folder's is checked just before the rename.
int renameNoReplace(const boost::filesystem::path& from, const boost::filesystem::path& to);

/// [main, worker] Removes `path` and everything below it without following
/// links; false (logged) when something stayed.
bool removeTree(const boost::filesystem::path& path);

/// [any] A hidden name beside `destination` (".am-pack-...zip") that
/// nothing uses yet.
boost::filesystem::path temporaryPathBeside(const boost::filesystem::path& destination);

/// What packDirectory did.
struct PackResult {
    bool written = false;      // the archive is complete at its destination
    std::size_t files = 0;     // files in the archive
    std::size_t failures = 0;  // entries left out or a failed write (each logged)
};

/// [main, worker] Packs `directory` into a new ZIP archive at `destination`:
/// entries named from the directory's own name down (its directory entry
/// first), entries isSkippedEntry flags inside the directory left out, empty
/// files kept as files. The archive is written under a hidden temporary
/// name beside the destination, in one pass with one file mapped at a time,
/// and renamed into place only when complete and without replacing
/// anything: an existing destination stays as it was, a failure leaves no file.
PackResult packDirectory(const boost::filesystem::path& directory, const boost::filesystem::path& destination);

/// What importArchive did.
struct ImportResult {
    enum class Outcome {
        imported,     // presets found and extracted (see failures)
        unreadable,   // no reader or its listing failed (logged)
        nothingToInstall,
        otherProduct, // refused: nothing extracted
        otherModule,
    };
    Outcome outcome = Outcome::unreadable;
    std::vector<boost::filesystem::path> created; // top-level folders and files made in the target
    std::size_t failures = 0;                     // entries not extracted (each logged)
};

/// [main] Imports the presets of the ZIP archive `archive` into `directory`:
/// refuses it whole when one entry is a preset of another product or
/// module; otherwise extracts every entry but skipped and unknown ones, a
/// top-level folder or file that exists already under a free name ("Bass
/// 2", "Kick 2.z2o"). Extraction never leaves `directory` (no link followed,
/// names that leave the archive are never listed).
ImportResult importArchive(const boost::filesystem::path& archive, const boost::filesystem::path& directory,
                           const std::string& expectedProduct, const std::string& expectedModule);

} // namespace AM_PresetTransfer

namespace AM_PresetTransferTesting {

/// Stands in for the rename of renameNoReplace: 0 or errno.
using RenameFunction = int (*)(const char* from, const char* to);

/// [tests] renameNoReplace calls `function` instead of the system (nullptr
/// restores it), so tests can make a move cross a file system (EXDEV).
void setRenameFunction(RenameFunction function);

/// [tests] The file folders' drop labels take this answer of "on the same
/// volume" instead of asking the file system (none restores the real test).
void setSameVolumeAnswer(std::optional<bool> answer);
/// [main] The answer set by setSameVolumeAnswer, if any.
std::optional<bool> sameVolumeAnswer();

} // namespace AM_PresetTransferTesting
