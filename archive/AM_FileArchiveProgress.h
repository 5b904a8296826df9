#pragma once
// The progress of an archive job (install, unpack, verify and pack), written
// by the job's worker thread and read by the editor.
//
// Design note:
// - Implementations must be safe for one writer (the worker) and readers on
//   the editor thread at the same time; text() stays valid for the reader
//   until its next call. The editor's implementation keeps every status line
//   (a text equal to the last one is ignored).
// - The worker sets a final status, then setFinished, before it leaves
//   (FinishGuard, AM_FileArchiveThreadContext.h).

#include <cstdint>
#include <string>

namespace AM_FileArchive {

/// Progress interface shared by an archive worker thread and the editor.
class Progress {
public:
    virtual ~Progress() = default;

    /// [worker] Announces a new status line.
    virtual void setText(const std::string& text) = 0;
    /// [worker] Percentage of the current step, 0 to 100.
    virtual void setProgress(float percent) = 0;
    /// [worker] The job has finished (there is no way back).
    virtual void setFinished() = 0;
    /// [worker] Number (from 1) of the item being worked on; 0 when none.
    virtual void setCurrentItem(std::int32_t item) = 0;
    /// [worker] Number of items of the job.
    virtual void setItemCount(std::int32_t count) = 0;

    /// [any] The newest status line (zero-terminated).
    virtual const char* text() const = 0;
    /// [any] The percentage last set.
    virtual float progress() const = 0;
    /// [any] Whether setFinished was called.
    virtual bool isFinished() const = 0;
    /// [any] The item number last set.
    virtual std::int32_t currentItem() const = 0;
    /// [any] The item count last set.
    virtual std::int32_t itemCount() const = 0;

protected:
    Progress() = default;
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
};

} // namespace AM_FileArchive
