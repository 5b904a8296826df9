#pragma once
// The progress of an archive job (install, unpack, verify and pack), written
// by the job's worker thread and read by the editor.
//
// Design note:
// - Implementations must be safe for one writer (the worker) and readers on
//   the editor thread at the same time. text() answers a copy, so no reader
//   holds characters that a later setText moves. The editor's implementation,
//   SharedProgress, keeps every status line (a text equal to the last one is
//   ignored) under one mutex; the values need no order between them (the
//   display reads each on its own and may see a new text with an old
//   percentage).
// - The worker sets a final status, then setFinished, before it leaves
//   (FinishGuard, AM_FileArchiveThreadContext.h).

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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

    /// [any] A copy of the newest status line.
    virtual std::string text() const = 0;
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

/// The editor's progress object: every status line of the job (a history
/// that starts with one empty line), the percentage, the item numbers and
/// the finished flag, all under one mutex. Made by the job's starter, held
/// by the worker and by the info display through shared pointers.
class SharedProgress final : public Progress {
public:
    SharedProgress() = default;

    /// [worker] Appends `text` unless it equals the newest line.
    void setText(const std::string& text) override;
    void setProgress(float percent) override;
    void setFinished() override;
    void setCurrentItem(std::int32_t item) override;
    void setItemCount(std::int32_t count) override;

    std::string text() const override;
    float progress() const override;
    bool isFinished() const override;
    std::int32_t currentItem() const override;
    std::int32_t itemCount() const override;

    /// [any] A copy of every status line announced so far, oldest first.
    std::vector<std::string> history() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> history_{std::string()};
    float progress_ = 0.0f;
    std::int32_t currentItem_ = 0;
    std::int32_t itemCount_ = 0;
    bool finished_ = false;
};

} // namespace AM_FileArchive
