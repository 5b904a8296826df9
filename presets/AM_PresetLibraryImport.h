#pragma once
// The preset library's side of a sound-set installation: the preset files a
// job wrote (replaced and new ones) go into the database in one transaction,
// on the job's worker thread and a connection of its own.
//
// Design note:
// - Why a connection of its own: the install job can write thousands of
//   presets; holding the main thread's connection (or a mutex the main thread
//   takes) for that long would stall every query of the editor. The file is
//   in WAL mode, so the main thread's reads go on meanwhile and see the old
//   rows until the commit; its writes wait at most their busy timeout.
// - One IMMEDIATE transaction per job: the change counter is bumped inside
//   it, and any failure (a statement, a parse that throws) rolls all of it
//   back, so the library holds either every preset of the job or none.
// - A replaced preset keeps its id and its marks (tag ids below 10000); its
//   other tags and its texts follow the new file. A replaced file without a
//   row is added as a new one.
// - Threads: prepareLibraryImport runs on the main thread and copies what the
//   worker needs (connection name, search paths, the tag-name index is
//   shared read-only, as the scan thread shares it); importInstalledPresets
//   runs on the worker and touches nothing of the Impl.

#include "presets/AM_PresetDatabase.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace AM_Presets {

class TagNameIndex;

/// What the worker needs of a library, copied on the main thread.
struct LibraryImportSetup {
    std::string connectionName;       // the file, or the shared in-memory name
    bool inMemory = false;
    std::vector<SearchPath> searchPaths;
    std::shared_ptr<Database> database; // keeps the tag-name index alive while the worker reads it
    const TagNameIndex* tagIndex = nullptr;
};

/// The outcome of one import.
struct LibraryImportOutcome {
    bool committed = false;     // the transaction was committed (also when it held nothing)
    std::int32_t imported = 0;  // rows written: replaced ones again, new ones added
    std::string error;          // why it was rolled back (empty when committed)
};

/// [main] The setup for importing into `database`.
LibraryImportSetup prepareLibraryImport(const std::shared_ptr<Database>& database);

/// [worker] Imports `replaced` (rows kept by id, marks kept) and `added`
/// (new rows) in one transaction. `progress` gets counter / (n - 1) * 100
/// after each entry handled (100 for a single entry). Never throws.
LibraryImportOutcome importInstalledPresets(const LibraryImportSetup& setup,
                                            const std::vector<boost::filesystem::path>& replaced,
                                            const std::vector<boost::filesystem::path>& added,
                                            const std::function<void(float)>& progress);

/// [main] Puts a ready library into the installing state before a job
/// starts: state 2 announced to the delegates, and the scan column 2 when
/// this process holds the scan lock (so other processes hold off; a crash
/// leaves a due scan that the next holder of the lock runs). A process
/// without the lock leaves the column alone: a 2 it wrote would block the
/// holder's library until the holder's next start. Errors are logged. A
/// start still pending (a busy file), or the scan it began, owns all this:
/// the start is taken back from its retry, left as it is and handed back.
void beginInstallation(Database& database);

/// [main] Returns the library to ready after a job, however it ended: scan
/// column 0 (when this process wrote 2), state 6 announced, the folder cache
/// rebuilt, the delegates told that contents, lists and folders changed (in
/// that order), and a full rescan started over the installed files. Needs no
/// editor. Errors are logged; the state ends ready in any case. Only a
/// start still pending, or the scan it began, is left to go on: a pending
/// one is tried at once (it scans the installed files when it gets
/// through) and then goes on by itself.
void finishInstallation(Database& database);

} // namespace AM_Presets
