/*
 * Passes platform messages to one process-wide sink, or to standard error while none is set.
 */
#include "platform/AM_PlatformLog.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<AM_PlatformLogSink> gSink{nullptr};

} // namespace

void setPlatformLogSink(AM_PlatformLogSink sink)
{
    gSink.store(sink, std::memory_order_release);
}

void platformLog(std::string_view message)
{
    // One load serves both the test and the call, so a concurrent reset cannot put null between
    // them.
    if (const AM_PlatformLogSink sink = gSink.load(std::memory_order_acquire)) {
        sink(message.data(), message.size());
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}
