#pragma once
// Contexts shared by an archive worker thread (install, unpack, verify and
// pack) and the main thread, the question hand-over between them, and the
// guard that ends every job.
//
// Design note:
// - `state` (atomic): 0 at creation, 2 while a request waits for the main
//   thread, 1 after the main thread ran it, 3 when the worker has finished.
//
//   | from | to | who    | when                                              |
//   |------|----|--------|---------------------------------------------------|
//   | 0    | 1  | worker | a verify-and-pack job starts running               |
//   | 0, 1 | 2  | worker | callOnMainThread publishes a request (under mutex) |
//   | 2    | 1  | main   | MainThreadSide::tick ran it; stored under mutex    |
//   | 2    | 1  | worker | cancelled: the request is withdrawn unrun          |
//   | any  | 3  | worker | FinishGuard, whenever the job's body is left       |
//
//   Every change goes through setState (release), which also tells the
//   context's onStateChange (tests record the sequence with it).
//
// - The request and the state change to 2 happen under the context's mutex,
//   and the worker waits with a predicate (state 1, or cancelled while the
//   request is not running), so neither an early answer nor a spurious
//   wake-up is lost. The main thread runs the request without holding the
//   mutex. cancel() wakes a waiting worker, which then takes the job's safe
//   answer (Stop for installs, Skip for unpacking and packing).
// - requestStop() cancels and asks the job to stop: verification and packing
//   read it between entries, sources and records and end there; installs and
//   unpacking finish what they apply (the cancel answers their questions).
// - A question is asked through the context's `ask` function (set by the
//   starter; on the main thread it shows the message box), so this library
//   needs nothing of the editor.
// - Ownership: the starter and the worker hold shared pointers. The main
//   thread's side is a MainThreadSide: its tick() runs questions and, at state
//   3, joins the worker and calls finalize; dropping it requests a stop and
//   joins the worker, so no worker outlives a closed editor (one still
//   running when the host unloads the plug-in would run unmapped code).
//   Whichever side drops the last reference destroys the context; on the
//   worker itself the destructor detaches instead of joining (a thread cannot
//   join itself).
// - Every other field is written by the worker alone and read by the main
//   thread only after it has seen state 3 and joined the worker.

#include "archive/AM_FileArchiveProgress.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace AM_FileArchive {

/// Diagnostic notes of a job (none reach the user; Verbose logs them).
enum class Verbose : std::int32_t { Off = 0, On = 1 };

/// What a job does with a file or target that is in the way.
enum class OverwriteMode : std::int32_t {
    Stop = 0,    // end before anything is changed
    Skip = 1,    // leave it untouched
    Delete = 2,  // remove it, then write the new one
    Replace = 3, // move it into a backup folder (installs) or the trash (unpacking)
    Ask = 4,     // ask the user once
};

/// [any] The stored form of `mode` (the contexts keep 32-bit values).
constexpr std::int32_t modeValue(OverwriteMode mode) noexcept
{
    return static_cast<std::int32_t>(mode);
}

/// A question for the user: a message box with buttons (kind 2, "Question").
struct Question {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
    std::int32_t kind = 2;
};

/// Base of the archive worker contexts.
class ThreadContext {
public:
    /// Shows a question on the main thread and answers the chosen button's
    /// label (empty when the box was closed without a choice).
    using AskFunction = std::function<std::string(const Question&)>;

    ThreadContext() = default;
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
    /// [any] Joins a worker that is still joinable, except on the worker itself
    /// (its last reference dropped there), which is detached.
    virtual ~ThreadContext();
    /// [main] Called once after the worker finished and was joined.
    virtual void finalize() {}

    /// [any] Withdraws the main thread: a question waiting now or asked later
    /// returns unanswered. Called when the main-thread side goes away.
    void cancel();
    /// [any] Whether cancel was called.
    bool isCancelled() const noexcept { return cancelled.load(std::memory_order_acquire); }
    /// [any] Asks the job to stop at its next check and cancels (a waiting
    /// question is answered as cancelled, which the jobs take as Skip or Stop).
    void requestStop();
    /// [any] Whether requestStop was called; the workers read it between entries.
    bool isStopRequested() const noexcept { return stopRequested.load(std::memory_order_acquire); }
    /// [any] Stores `value` in `state` (release) and tells onStateChange.
    void setState(std::int32_t value);
    /// [main] Whether the main thread is running the worker's request now.
    bool isRequestRunning();
    /// [main] Runs a waiting request (state 2), stores 1 under the mutex and
    /// wakes the worker. False when none was waiting. The request itself runs
    /// without the mutex held (a question may take long, and whatever it does
    /// on the main thread, cancel included, cannot deadlock); the worker keeps
    /// waiting until it has returned, even when cancelled meanwhile.
    bool runPendingRequest();

    std::atomic<std::int32_t> state{0};
    std::mutex mutex;
    std::condition_variable condition;
    std::function<void(ThreadContext*)> request;
    std::thread thread;
    /// Set by the starter before the worker starts; run on the main thread.
    /// Without one every question answers empty (Stop, Skip).
    AskFunction ask;
    /// [tests] Told every new state, on the thread that stores it (under the
    /// mutex for the question hand-over); set before the worker starts.
    std::function<void(std::int32_t)> onStateChange;

private:
    friend bool callOnMainThread(ThreadContext& context, std::function<void(ThreadContext*)> function);

    std::atomic<bool> cancelled{false};
    std::atomic<bool> stopRequested{false};
    bool requestRunning = false; // guarded by mutex: the main thread runs the request now
};

/// [worker] Hands `function` to the main thread and waits until it has run
/// there (true), or until the context is cancelled (false, not run).
bool callOnMainThread(ThreadContext& context, std::function<void(ThreadContext*)> function);

/// [worker] Asks `question` through the context's ask function on the main
/// thread; the chosen label, or none when cancelled.
std::optional<std::string> askOnMainThread(ThreadContext& context, const Question& question);

/// Ends a job however its body is left: a final status when none was given
/// yet, setFinished, and state 3. Armed as the first thing a worker does.
class FinishGuard {
public:
    /// [worker] `fallbackStatus` is shown when the body sets no final status.
    FinishGuard(std::shared_ptr<Progress> progress, std::shared_ptr<ThreadContext> context,
                std::string fallbackStatus);
    ~FinishGuard();
    FinishGuard(const FinishGuard&) = delete;
    FinishGuard& operator=(const FinishGuard&) = delete;

    /// [worker] Shows the job's final status (the reason it ended).
    void setFinalStatus(const std::string& text);

private:
    std::shared_ptr<Progress> progress_;
    std::shared_ptr<ThreadContext> context_;
    std::string fallbackStatus_;
    bool finalStatusSet_ = false;
};

/// The main thread's hold on a running job (the archive receiver keeps one
/// per job and ticks it on its timer).
class MainThreadSide {
public:
    enum class Tick { Running, Finished };

    explicit MainThreadSide(std::shared_ptr<ThreadContext> context) : context_(std::move(context)) {}
    /// [main] Stops a job that has not finished (a waiting question returns
    /// unanswered) and joins its worker, unless this thread is running the
    /// worker's question right now (the worker then ends on its own).
    ~MainThreadSide();
    MainThreadSide(const MainThreadSide&) = delete;
    MainThreadSide& operator=(const MainThreadSide&) = delete;

    /// [main] One timer tick: runs a waiting question; at state 3 joins the
    /// worker, calls finalize and lets go of the context (Finished from then on).
    Tick tick();
    /// [main] The context, until the job has finished.
    const std::shared_ptr<ThreadContext>& context() const noexcept { return context_; }

private:
    std::shared_ptr<ThreadContext> context_;
};

/// Context of the install worker.
class InstallThreadContext : public ThreadContext {
public:
    /// [main] Calls finalizeFunction (the receiver's report of the outcome).
    void finalize() override;

    std::int32_t overwriteMode = modeValue(OverwriteMode::Replace); // the receiver sets 3
    std::vector<boost::filesystem::path> replacedPresets; // presets replaced by new content
    std::vector<boost::filesystem::path> newPresets;      // presets that did not exist
    std::unordered_set<std::string> installedModules;    // second elements of "Modules/..." entries
    std::vector<std::string> titles;                      // one per planned archive
    std::function<void(InstallThreadContext&)> finalizeFunction;
    std::string manufacturer; // the running product's maker
    std::string mainProduct;  // ... product name
    std::string subProduct;   // ... sub-product name
    std::int32_t errorCount = 0;
    std::string firstError;
    bool conflictsFound = false;
    bool backupsMade = false; // a modified file was moved into a backup folder before it was replaced
};

/// Context of the unpack and pack workers.
class PackThreadContext : public ThreadContext {
public:
    std::int32_t overwriteMode = modeValue(OverwriteMode::Ask); // the receiver sets 4 for unpacking and packing
    std::int32_t errorCount = 0; // entries or archives that could not be written
    std::string firstError;
};

/// [worker] Creates `path` with its missing parents when it does not exist;
/// whether it is now a folder. Never throws.
bool ensureDestinationFolder(const boost::filesystem::path& path) noexcept;

/// [worker] Names the calling thread (the first 15 characters of `name`).
void nameCurrentThread(const char* name) noexcept;

} // namespace AM_FileArchive
