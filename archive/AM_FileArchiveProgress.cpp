// The shared progress object of archive jobs.

#include "archive/AM_FileArchiveProgress.h"

namespace AM_FileArchive {

// Keeps an archive job's status lines, percentage, item numbers and finished flag behind one
// mutex, which each method here holds for its whole body. The worker calls the setters while other
// threads call the getters, and each getter answers a copy made before the lock is released. No
// method calls another, which matters because the mutex cannot be locked twice by one thread.
void SharedProgress::setText(const std::string& text)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // back() needs no check for an empty list, as history_ starts with one line and nothing here
    // removes any. The texts "a", "a", "b", "a" add "a", "b", "a".
    if (history_.back() != text)
        history_.push_back(text);
}

void SharedProgress::setProgress(float percent)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    progress_ = percent;
}

void SharedProgress::setFinished()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
}

void SharedProgress::setCurrentItem(std::int32_t item)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    currentItem_ = item;
}

void SharedProgress::setItemCount(std::int32_t count)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    itemCount_ = count;
}

std::string SharedProgress::text() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return history_.back();
}

float SharedProgress::progress() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
}

bool SharedProgress::isFinished() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

std::int32_t SharedProgress::currentItem() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return currentItem_;
}

std::int32_t SharedProgress::itemCount() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return itemCount_;
}

std::vector<std::string> SharedProgress::history() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return history_;
}

} // namespace AM_FileArchive
