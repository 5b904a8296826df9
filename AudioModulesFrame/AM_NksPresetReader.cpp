/*
 * Holds one process-wide reader pointer; install stores it with release and installed loads it
 * with acquire, so a reader's construction is visible before use.
 */
#include "AudioModulesFrame/AM_NksPresetReader.h"

#include <atomic>

namespace {

std::atomic<AM_NksPresetReader*> installedReader{nullptr};

} // namespace

AM_NksPresetReader* AM_NksPresetReader::installed() noexcept
{
    return installedReader.load(std::memory_order_acquire);
}

void AM_NksPresetReader::install(AM_NksPresetReader* reader) noexcept
{
    installedReader.store(reader, std::memory_order_release);
}
