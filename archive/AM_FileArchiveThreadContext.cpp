// The question hand-over between archive workers and the main thread, and
// the end of every job.

#include "archive/AM_FileArchiveThreadContext.h"

#include <boost/filesystem/operations.hpp>

#include <pthread.h>

#include <cstdio>

namespace AM_FileArchive {

ThreadContext::~ThreadContext()
{
    if (!thread.joinable())
        return;
    // The worker dropped the last reference: it is running this very code
    // and ends right after it.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

void ThreadContext::cancel()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        cancelled.store(true, std::memory_order_release);
    }
    condition.notify_all();
}

void ThreadContext::requestStop()
{
    stopRequested.store(true, std::memory_order_release);
    cancel();
}

void ThreadContext::setState(std::int32_t value)
{
    state.store(value, std::memory_order_release);
    if (onStateChange)
        onStateChange(value);
}

bool ThreadContext::isRequestRunning()
{
    const std::lock_guard<std::mutex> lock(mutex);
    return requestRunning;
}

bool ThreadContext::runPendingRequest()
{
    std::function<void(ThreadContext*)> function;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (state.load(std::memory_order_acquire) != 2 || requestRunning)
            return false;
        function = std::move(request);
        request = nullptr;
        requestRunning = true;
    }
    try {
        if (function)
            function(this);
    } catch (...) {
        // A failing question counts as answered without a choice.
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        requestRunning = false;
        setState(1);
    }
    condition.notify_all();
    return true;
}

bool callOnMainThread(ThreadContext& context, std::function<void(ThreadContext*)> function)
{
    std::unique_lock<std::mutex> lock(context.mutex);
    if (context.isCancelled())
        return false;
    context.request = std::move(function);
    context.setState(2);
    context.condition.wait(lock, [&context] {
        return context.state.load(std::memory_order_acquire) == 1 ||
               (context.isCancelled() && !context.requestRunning);
    });
    if (context.state.load(std::memory_order_acquire) == 1)
        return true;
    // Cancelled before the main thread took it: withdraw the request.
    context.request = nullptr;
    context.setState(1);
    return false;
}

std::optional<std::string> askOnMainThread(ThreadContext& context, const Question& question)
{
    // The answer lives in a shared block, not on this stack: the request may
    // finish on the main thread in any case.
    auto answer = std::make_shared<std::string>();
    const bool ran = callOnMainThread(context, [answer, question](ThreadContext* onMain) {
        if (onMain->ask)
            *answer = onMain->ask(question);
    });
    if (!ran)
        return std::nullopt;
    return *answer;
}

FinishGuard::FinishGuard(std::shared_ptr<Progress> progress, std::shared_ptr<ThreadContext> context,
                         std::string fallbackStatus)
    : progress_(std::move(progress)), context_(std::move(context)), fallbackStatus_(std::move(fallbackStatus))
{
}

FinishGuard::~FinishGuard()
{
    try {
        if (progress_) {
            if (!finalStatusSet_)
                progress_->setText(fallbackStatus_);
            progress_->setFinished();
        }
    } catch (...) {
        // The state below must be stored whatever the progress object does.
    }
    if (context_)
        context_->setState(3);
}

void FinishGuard::setFinalStatus(const std::string& text)
{
    finalStatusSet_ = true;
    if (progress_)
        progress_->setText(text);
}

MainThreadSide::~MainThreadSide()
{
    if (!context_)
        return;
    context_->requestStop();
    // A worker waiting for its question was just answered; joining while this
    // thread runs that question would wait for ever.
    std::thread& worker = context_->thread;
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id() && !context_->isRequestRunning())
        worker.join();
}

MainThreadSide::Tick MainThreadSide::tick()
{
    if (!context_)
        return Tick::Finished;
    const std::int32_t state = context_->state.load(std::memory_order_acquire);
    if (state == 3) {
        if (context_->thread.joinable())
            context_->thread.join();
        context_->finalize();
        context_.reset();
        return Tick::Finished;
    }
    if (state == 2)
        context_->runPendingRequest();
    return Tick::Running;
}

void InstallThreadContext::finalize()
{
    if (finalizeFunction)
        finalizeFunction(*this);
}

bool ensureDestinationFolder(const boost::filesystem::path& path) noexcept
{
    try {
        boost::system::error_code error;
        if (!boost::filesystem::exists(boost::filesystem::status(path, error)))
            boost::filesystem::create_directories(path, error);
        return boost::filesystem::is_directory(boost::filesystem::status(path, error));
    } catch (...) {
        return false;
    }
}

void nameCurrentThread(const char* name) noexcept
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s", name);
    ::pthread_setname_np(::pthread_self(), buffer);
}

} // namespace AM_FileArchive
