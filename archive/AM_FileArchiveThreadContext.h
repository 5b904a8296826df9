#pragma once
// Contexts shared by an archive worker thread and the main thread.
//
// Design note:
// - `state`: 0 at creation, 2 while a request waits for the main thread, 1
//   after the main thread ran it, 3 when the worker has finished. The main
//   thread's timer joins a finished worker and calls finalize; for state 2 it
//   runs `request` under the mutex, stores 1 and signals the condition.
// - A context is shared (shared pointer) between the starter and its worker;
//   the destructor joins a worker thread that is still joinable.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace AM_FileArchive {

/// Base of the archive worker contexts.
class ThreadContext {
public:
    ThreadContext() = default;
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
    virtual ~ThreadContext()
    {
        if (thread.joinable())
            thread.join();
    }
    /// [main] Called once after the worker finished and was joined.
    virtual void finalize() {}

    std::atomic<std::int32_t> state{0};
    std::mutex mutex;
    std::condition_variable condition;
    std::function<void(ThreadContext*)> request;
    std::thread thread;
};

/// Context of the unpack and pack workers.
class PackThreadContext : public ThreadContext {
public:
    std::int32_t overwriteMode = 0; // the receiver sets 4 for unpacking and packing
};

} // namespace AM_FileArchive
