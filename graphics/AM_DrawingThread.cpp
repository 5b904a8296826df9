/*
 * Keeps the drawing thread's id in one process-wide atomic, which a bind overwrites and the first
 * check claims while it is still empty.
 */
#include "graphics/AM_DrawingThread.h"

#include <atomic>
#include <thread>

namespace {

// std::thread::id() (the default value) stands for "no editor thread yet".
std::atomic<std::thread::id> editorThread{};

} // namespace

namespace AM_DrawingThread {

void bindToCurrentThread()
{
    editorThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool claimOrCheck()
{
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id expected{};
    if (editorThread.compare_exchange_strong(expected, self, std::memory_order_relaxed)) {
        return true;
    }
    // A failed exchange has written the bound id into expected, so this compares the caller with
    // that thread.
    return expected == self;
}

bool isCurrent()
{
    return editorThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

} // namespace AM_DrawingThread
