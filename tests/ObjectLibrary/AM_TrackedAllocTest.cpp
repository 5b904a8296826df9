/*
 * Tests an allocator that puts a header and a text tag in front of each block and records blocks
 * in a table of fixed size. Its counters and table are shared by the whole process, so the tests
 * mostly compare snapshots taken before and after instead of absolute numbers. The cursor marks
 * the slot used last, and a release searches backwards from it, wrapping at the start. A full
 * table limits the recording but not the allocation.
 */
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Mirrors the 24 bytes directly before the user pointer, assuming 8-byte pointers: raw at 0, size
// at 8, zero at 16 and 4 bytes of padding. It must change together with the allocator's own
// layout.
struct Header
{
    void* raw;
    std::uint64_t size;
    std::uint32_t zero;
};

Header headerOf(void* user)
{
    Header header;
    // Copying the bytes avoids reading the header through a pointer of a foreign type.
    std::memcpy(&header, static_cast<char*>(user) - 24, sizeof header);
    return header;
}

TEST(TrackedAlloc, ZeroSizeAndNullChangeNothing)
{
    const TrackedAllocStats before = trackedAllocStats();
    EXPECT_EQ(trackedAlloc(0, __FILE__, __LINE__), nullptr);
    trackedFree(nullptr);
    const TrackedAllocStats after = trackedAllocStats();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.bytesRequested, before.bytesRequested);
    EXPECT_EQ(after.recordedAllocations, before.recordedAllocations);
    EXPECT_EQ(after.releaseSearches, before.releaseSearches);
    EXPECT_EQ(after.cursor, before.cursor);
}

TEST(TrackedAlloc, AlignmentHeaderAndTag)
{
    struct Case
    {
        const char* file;
        std::int32_t line;
        const char* tag;
    };
    // The tag is the file name, a dash and the line number. The search for the last path separator
    // leaves out the first and the last character, so "a/b/" gives "b/" and "/abc" stays whole.
    const Case cases[] = {
        {"src/core/Widget", 42, "Widget-42"},
        {"src/core/Widget", -1, "Widget--1"},
        {"C:\\code\\Win.cpp", 7, "Win.cpp-7"},
        {"x", 0, "x-0"},
        {"/a", 5, "/a-5"},      // shorter than three characters: whole
        {"/abc", 5, "/abc-5"},  // the first character is not examined
        {"ab/", 5, "ab/-5"},    // nor the last
        {"a/b/", 123456, "b/-123456"},
        {"", 1, "-1"},
    };
    for (const Case& c : cases) {
        for (std::uint64_t size : {1u, 7u, 16u, 33u, 1000u}) {
            SCOPED_TRACE(testing::Message() << c.file << " size " << size);
            const TrackedAllocStats before = trackedAllocStats();
            void* user = trackedAlloc(size, c.file, c.line);
            ASSERT_NE(user, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(user) % 16, 0u);
            const Header header = headerOf(user);
            EXPECT_EQ(header.size, size);
            EXPECT_EQ(header.zero, 0u);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(header.raw) % 16, 0u);
            EXPECT_STREQ(static_cast<const char*>(header.raw), c.tag);
            // The raw block is the requested size plus the tag without its dash plus 60. For size
            // 16 and "Widget-42" that is 16 + 9 - 1 + 60 = 84 bytes, which must hold tag, header,
            // alignment gap and user data.
            const std::uint64_t rawSize = size + std::strlen(c.tag) - 1 + 60;
            EXPECT_LE(static_cast<char*>(user) + size, static_cast<char*>(header.raw) + rawSize);
            // Writes to each byte the caller asked for, up to the end checked above, before the
            // block is released.
            std::memset(user, 0xab, size);

            const TrackedAllocStats during = trackedAllocStats();
            EXPECT_EQ(during.liveBlocks, before.liveBlocks + 1);
            // bytesInUse counts what the caller requested, while bytesObtained counts the larger
            // raw size.
            EXPECT_EQ(during.bytesInUse, before.bytesInUse + size);
            EXPECT_EQ(during.bytesObtained, before.bytesObtained + rawSize);
            trackedFree(user);
            const TrackedAllocStats after = trackedAllocStats();
            EXPECT_EQ(after.liveBlocks, before.liveBlocks);
            EXPECT_EQ(after.bytesReleased, before.bytesReleased + size);
            EXPECT_EQ(after.occupiedSlots, before.occupiedSlots);
        }
    }
}

TEST(TrackedAlloc, LastInFirstOutFreesAreFoundAtOnce)
{
    const TrackedAllocStats before = trackedAllocStats();
    void* a = AM_TRACKED_ALLOC(10);
    // Right after an allocation the cursor is the slot that was just filled.
    const std::int32_t slotA = trackedAllocStats().cursor;
    void* b = AM_TRACKED_ALLOC(20);
    EXPECT_EQ(trackedAllocStats().occupiedSlots, before.occupiedSlots + 2);

    trackedFree(b);
    EXPECT_EQ(trackedAllocStats().lastSearchProbes, 1);
    trackedFree(a);
    const TrackedAllocStats after = trackedAllocStats();
    // The first release left the cursor on b's slot, which is now empty. The search probes that
    // slot first and finds a in the one before it, hence two probes.
    EXPECT_EQ(after.lastSearchProbes, 2);
    EXPECT_EQ(after.cursor, slotA);
    EXPECT_EQ(after.occupiedSlots, before.occupiedSlots);
    EXPECT_EQ(after.releaseSearches, before.releaseSearches + 2);
}

TEST(TrackedAlloc, FullTableStillAllocates)
{
    std::vector<void*> blocks;
    // Other blocks may already hold slots, so the loop goes by the occupancy and not by a fixed
    // number of allocations.
    while (trackedAllocStats().occupiedSlots < kTrackedAllocTableSlots)
        blocks.push_back(AM_TRACKED_ALLOC(8));

    const TrackedAllocStats full = trackedAllocStats();
    void* extra = AM_TRACKED_ALLOC(8);
    ASSERT_NE(extra, nullptr);
    const TrackedAllocStats withExtra = trackedAllocStats();
    EXPECT_EQ(withExtra.occupiedSlots, kTrackedAllocTableSlots);
    EXPECT_EQ(withExtra.cursor, full.cursor);
    // recordedAllocations rises even though no slot was free, so it can exceed the number of
    // blocks the table ever held.
    EXPECT_EQ(withExtra.recordedAllocations, full.recordedAllocations + 1);
    EXPECT_EQ(withExtra.liveBlocks, full.liveBlocks + 1);

    trackedFree(extra);
    const TrackedAllocStats afterExtra = trackedAllocStats();
    // A block without a slot costs a search through the whole table, and the failed search leaves
    // the cursor where it was.
    EXPECT_EQ(afterExtra.lastSearchProbes, kTrackedAllocTableSlots);
    EXPECT_EQ(afterExtra.cursor, full.cursor);
    EXPECT_EQ(afterExtra.occupiedSlots, kTrackedAllocTableSlots);

    // Releasing in reverse order keeps each block close to the cursor, so the searches stay short.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        trackedFree(*it);
    EXPECT_EQ(trackedAllocStats().occupiedSlots, full.occupiedSlots - static_cast<int>(blocks.size()));
}

// With the table full, a freed slot is the one the next allocation finds,
// before or after the cursor (the search wraps), and a block that was never
// recorded is released without touching the table.
TEST(TrackedAlloc, AFullTableRefillsTheSlotJustFreedWhereverItIs)
{
    std::vector<void*> blocks;
    std::vector<std::int32_t> slots;
    while (trackedAllocStats().occupiedSlots < kTrackedAllocTableSlots) {
        // The cursor is noted per block, so that slots[i] is the table position of blocks[i].
        blocks.push_back(AM_TRACKED_ALLOC(8));
        slots.push_back(trackedAllocStats().cursor);
    }
    void* unrecorded = AM_TRACKED_ALLOC(8);
    for (size_t pick : {blocks.size() / 2, size_t{0}, blocks.size() - 1}) {
        SCOPED_TRACE(pick);
        const std::int32_t cursorBefore = trackedAllocStats().cursor;
        trackedFree(blocks[pick]);
        const TrackedAllocStats freed = trackedAllocStats();
        EXPECT_EQ(freed.cursor, slots[pick]);
        // The probes are the backward distance from cursor to slot, plus one. With the cursor at 5
        // and the slot at 3 that is 3 probes; with the cursor at 3 and the slot at 5 the search
        // wraps and needs two fewer than the table size, plus one.
        EXPECT_EQ(freed.lastSearchProbes,
                  (cursorBefore - slots[pick] + kTrackedAllocTableSlots) % kTrackedAllocTableSlots + 1);
        EXPECT_EQ(freed.occupiedSlots, kTrackedAllocTableSlots - 1);
        trackedFree(unrecorded);
        EXPECT_EQ(trackedAllocStats().occupiedSlots, kTrackedAllocTableSlots - 1) << "an unrecorded block";
        // Just one slot is free, so the new block must land there. The block allocated after it
        // finds the table full again and serves as the unrecorded one in the next round.
        blocks[pick] = AM_TRACKED_ALLOC(8);
        EXPECT_EQ(trackedAllocStats().cursor, slots[pick]);
        EXPECT_EQ(trackedAllocStats().occupiedSlots, kTrackedAllocTableSlots);
        unrecorded = AM_TRACKED_ALLOC(8);
    }
    trackedFree(unrecorded);
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        trackedFree(*it);
}

TEST(TrackedAlloc, ResetSkipsTheTableUntilTheNextAllocation)
{
    void* earlier = AM_TRACKED_ALLOC(16);
    // The reset only marks the table as not ready; the old counts stay until the next allocation
    // clears them. A release in between skips the search but still lowers liveBlocks.
    trackedAllocReset();
    const TrackedAllocStats reset = trackedAllocStats();
    EXPECT_FALSE(reset.tableReady);
    trackedFree(earlier);
    const TrackedAllocStats freed = trackedAllocStats();
    EXPECT_EQ(freed.releaseSearches, reset.releaseSearches);
    EXPECT_EQ(freed.occupiedSlots, reset.occupiedSlots);
    EXPECT_EQ(freed.liveBlocks, reset.liveBlocks - 1);

    void* fresh = AM_TRACKED_ALLOC(16);
    const TrackedAllocStats cleared = trackedAllocStats();
    EXPECT_TRUE(cleared.tableReady);
    EXPECT_EQ(cleared.occupiedSlots, 1);
    EXPECT_EQ(cleared.recordedAllocations, 1);
    EXPECT_EQ(cleared.releaseSearches, 0);
    trackedFree(fresh);
    EXPECT_EQ(trackedAllocStats().occupiedSlots, 0);
}

TEST(TrackedAlloc, OutOfMemoryThrowsInsteadOfReturningNull)
{
    const TrackedAllocStats before = trackedAllocStats();
    setTrackedAllocFailureHook([](std::uint64_t) { return true; });
    EXPECT_THROW(AM_TRACKED_ALLOC(64), std::bad_alloc);
    // The hook applies to all later allocations, so it must go before the next check, which would
    // otherwise throw because of the hook and not because of the size.
    setTrackedAllocFailureHook(nullptr);
    // Adding the overhead of 60 alone would wrap this size around to 51. The request must fail
    // before it turns into a tiny block, and the counters must not move.
    EXPECT_THROW(trackedAlloc(UINT64_MAX - 8, __FILE__, __LINE__), std::bad_alloc);
    const TrackedAllocStats after = trackedAllocStats();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.bytesRequested, before.bytesRequested);
}

} // namespace
