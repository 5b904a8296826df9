#pragma once
// AM_ArchiveReceiver: the editor's agent for sound-set archive work. It
// evaluates dragged sound-set archives or folders, answers the drag with an
// install, unpack or pack label, starts the matching worker job on a drop,
// publishes the job's progress (message 62), and on every timer tick of its
// view manager services the job: it runs the questions the worker asks and,
// once the job is done, joins the worker, runs the job's finishing step and
// asks the view manager to retire it.
//
// Design note:
// - Evaluation (dragEntered): the first sound-set archive item (kind 10),
//   else the first plain-path item (kind 1, folders: pack mode). The list
//   examined is kept with the evaluation; a drop installs, unpacks or packs
//   exactly that list, never another item of the same drag.
// - Job life: none -> running (a MainThreadSide holds the context) ->
//   questions run on ticks -> state 3: the tick joins, runs finalize once and
//   retires the receiver (AM_ViewMan::retireArchiveReceiver), which deletes
//   it after the timer walk, never inside it.
// - Install: the library goes into its installing state (state 2; the scan
//   column 2 when this process holds the scan lock); the worker imports the
//   written presets in one transaction on a connection of its own
//   (AM_PresetLibraryImport.h); the report runs on the main thread: an error
//   box (first error and count) and the backups box without blocking, the
//   library back to ready, folder cache, notifications, rescan, message 73
//   per changed module and the new set selected under "User".
// - Editor close during a job: takeJobForClosing gives the job to whoever
//   outlives the editor (the adapter core), with a finishing step that needs
//   no editor (the library part of the report); a waiting question is
//   answered as cancelled.
// - Threads: everything here runs on the host's main thread; the worker
//   shares only the context and the progress (AM_FileArchiveThreadContext.h).

#include "archive/AM_FileArchiveAcceptance.h"
#include "archive/AM_FileArchiveProgress.h"
#include "archive/AM_FileArchiveThreadContext.h"
#include "ObjectLibrary/AM_TimerClient.h"
#include "presets/AM_Clipboard.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AM_ViewMan;
class ModulePresetList;

namespace AM_Presets {
class Database;
}

class AM_ArchiveReceiver final : public AM_DragDrop::ArchiveReceiver, public AM_TimerClient {
public:
    /// Drop labels; "%1" stands for the description.
    static constexpr char kLabelInstall[] = "install '%1'";
    static constexpr char kLabelUnpack[] = "unpack '%1'";
    static constexpr char kLabelPack[] = "pack '%1'";
    static constexpr char kLabelIncompatible[] = "'%1' not compatible";
    static constexpr char kLabelBlocked[] = "blocked during preset scan";
    static constexpr char kLabelBusy[] = "operation in progress";
    static constexpr char kLabelNotAllowed[] = "Not Allowed";

    /// [main] Registers itself as a timer client of `viewMan`.
    explicit AM_ArchiveReceiver(AM_ViewMan& viewMan);
    /// [main] Leaves the timer list and releases the job (its MainThreadSide
    /// stops and joins a worker still running). Does not touch the slot.
    ~AM_ArchiveReceiver() override;
    AM_ArchiveReceiver(const AM_ArchiveReceiver&) = delete;
    AM_ArchiveReceiver& operator=(const AM_ArchiveReceiver&) = delete;

    // --- AM_DragDrop::Receiver [main] ----------------------------------------------------
    void dragEntered(AM_DragDrop::DragRecord& drag) override;
    AM_DragDrop::Feedback dragOver(AM_DragDrop::DragRecord& drag) override;
    void dragLeft(AM_DragDrop::DragRecord& drag) override;
    /// 1 when a job was started (or for an empty folder list to pack), else 0.
    std::int32_t drop(AM_DragDrop::DragRecord& drag) override;
    bool isArchiveOperationRunning() const override;

    /// [main] The view manager's timer: questions, and the end of the job. Always true.
    bool onTimerTick() override;

    /// [main] Starts installing `paths` into the product's folders and the
    /// "Presets" list's library. The caller checked the busy test.
    void install(std::vector<boost::filesystem::path> paths, AM_FileArchive::Verbose verbose);
    /// [main] The acceptance check of `paths` against the view manager's
    /// product; sets the description (of the last path examined).
    bool checkArchives(const std::vector<boost::filesystem::path>& paths);
    /// [main] "Install Soundset...": checks the chosen file on a worker thread
    /// (its listing and manifest are outside input of any size) and, on a
    /// later tick, installs it or shows "Could not Install" with the reason
    /// and retires. The receiver must sit in its view manager's slot.
    void checkThenInstall(const boost::filesystem::path& path);
    /// [main] The box of a set that cannot be installed: "Soundarchive '<stem>'
    /// not compatible" and the reason on a second line.
    static void showRefusal(AM_ViewMan& viewMan, const boost::filesystem::path& path, const std::string& reason);

    /// [main] For an editor that closes while the job runs: the job with a
    /// finishing step that needs no editor; null without a running job.
    std::unique_ptr<AM_FileArchive::MainThreadSide> takeJobForClosing();

    // --- State, for the view manager and tests [main] -------------------------------------
    bool isEvaluated() const { return evaluated; }
    bool isIncompatible() const { return incompatible; }
    bool isPackMode() const { return packMode; }
    const std::string& getDescription() const { return description; }
    /// The list the last evaluation examined (what a drop acts on).
    const std::vector<std::string>& getCheckedPaths() const { return checkedPaths; }
    /// The running job's context (null without one).
    AM_FileArchive::ThreadContext* getJobContext() const;
    /// The progress of the last job started (null before the first).
    const std::shared_ptr<AM_FileArchive::SharedProgress>& getProgress() const { return progress; }

private:
    // Starts holding `context` and publishes a new progress object.
    std::shared_ptr<AM_FileArchive::SharedProgress> beginJob(std::shared_ptr<AM_FileArchive::ThreadContext> context);
    bool startPack(const std::vector<std::string>& paths);
    bool startUnpack(const std::vector<std::string>& paths);
    // The install report on the main thread (the receiver's editor is open).
    void reportInstall(AM_FileArchive::InstallThreadContext& context, const std::shared_ptr<AM_Presets::Database>& database,
                       const std::optional<boost::filesystem::path>& backups);

    bool incompatible = false;
    bool evaluated = false;
    AM_ViewMan& viewMan;
    std::string description;
    bool packMode = false;
    std::vector<std::string> checkedPaths;
    std::unique_ptr<AM_FileArchive::MainThreadSide> job;
    std::shared_ptr<AM_FileArchive::SharedProgress> progress;
    // The check checkThenInstall runs, and the file it checks.
    std::future<AM_FileArchive::ArchiveCheck> pendingCheck;
    boost::filesystem::path pendingPath;
};

/// [main] The help menu's "Install Soundset...": a file dialog (not
/// blocking the host), then the checks and the install, or the box
/// "Could not Install". Nothing while one is open or the presets are busy.
void installSoundsetWithDialog(AM_ViewMan& viewMan);

/// [any] The chosen path of a file dialog's answer: one trailing line feed
/// (and a carriage return before it) removed.
std::string chosenPathOfAnswer(std::string answer);
