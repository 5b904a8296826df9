#pragma once
// Tracked allocator: the framework's process-wide heap front end.
//
// Every block carries a tag "<basename>-<line>" of the allocating call in
// front of a 24-byte header, and the user pointer of every live block is kept
// in a table of 10000 slots (blocks beyond that still work, unrecorded).
//
// Layout of one block, from the raw address the system handed out:
//   tag text + zero | gap 0..15 | header (raw address, requested size,
//   32-bit zero, 4 unused bytes) | user area (16-byte aligned) | slack
//
// Design notes:
// - Memory from trackedAlloc must go back through trackedFree, never free():
//   the user pointer is not the raw address.
// - The table record (slots, cursor, occupied count, two counters) is cleared
//   at load, again by the first allocation after a reset, and marked not
//   ready by trackedAllocReset at unload; frees after that skip the table.
// - Thread safety: one mutex guards the table and the statistics, so any
//   thread may allocate and free (main, preset scan, archive workers, image
//   loader). The audio thread does not allocate at all.
// - Out of memory: trackedAlloc throws std::bad_alloc; it never returns null
//   for a non-zero size.

#include <cstddef>
#include <cstdint>

/// Allocates `size` bytes (16-byte aligned) tagged with the caller's source
/// file and line; null only for a size of 0. [any thread except audio]
void* trackedAlloc(std::uint64_t size, const char* file, std::int32_t line);

/// Releases a block from trackedAlloc; null is accepted. [any thread except audio]
void trackedFree(void* pointer);

/// Marks the live-block table as not ready (run at unload as exit handler;
/// the next allocation starts with an empty table). [any]
void trackedAllocReset();

/// trackedAlloc with the calling source file and line.
#define AM_TRACKED_ALLOC(size) ::trackedAlloc((size), __FILE__, __LINE__)

/// A copy of the allocator's bookkeeping, for tests and diagnostics.
struct TrackedAllocStats
{
    std::int32_t cursor = 0;            ///< slot of the last table operation (0..9999)
    std::int32_t occupiedSlots = 0;     ///< non-empty slots of the table
    std::int32_t recordedAllocations = 0; ///< allocations since the table was cleared
    std::int32_t releaseSearches = 0;   ///< releases that searched the table since clearing
    bool tableReady = false;            ///< table cleared and in use
    std::int32_t lastSearchProbes = 0;  ///< slots probed by the last table search
    std::uint64_t bytesRequested = 0;   ///< sum of all requested sizes
    std::int32_t liveBlocks = 0;        ///< allocations minus releases
    std::uint64_t bytesObtained = 0;    ///< sum of all raw sizes obtained from the system
    std::uint64_t bytesInUse = 0;       ///< requested sizes of the live blocks
    std::uint64_t bytesReleased = 0;    ///< requested sizes of all released blocks
};

/// Snapshot of the statistics and table state. [any]
TrackedAllocStats trackedAllocStats();

/// Slot count of the live-block table.
inline constexpr int kTrackedAllocTableSlots = 10000;

/// Fault injection for tests: when the hook returns true for a request, that
/// allocation fails as if the system had no memory (std::bad_alloc). Pass
/// null to remove it. [tests, main]
using TrackedAllocFailureHook = bool (*)(std::uint64_t size);
void setTrackedAllocFailureHook(TrackedAllocFailureHook hook);
