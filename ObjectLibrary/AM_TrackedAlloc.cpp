#include "ObjectLibrary/AM_TrackedAlloc.h"

#include "ObjectLibrary/AM_FormattedText.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

struct BlockHeader
{
    void* raw;
    std::uint64_t size;
    std::uint32_t zero;
    std::uint32_t slotPlusOne; // table slot that recorded the block, plus one; 0: not recorded
};
static_assert(sizeof(BlockHeader) == 24);

constexpr int kOccupiedWords = (kTrackedAllocTableSlots + 63) / 64;

// The table record that is cleared as a whole. Beside the slots a bit per
// slot says which are occupied, so the next empty slot is found a word of 64
// at a time, and each block's header names its slot, so a release finds it
// without a search: with the table full (a large skin holds far more than
// 10000 blocks) both operations would otherwise probe every slot each time.
struct LiveBlockTable
{
    void* slots[kTrackedAllocTableSlots];
    std::uint64_t occupiedBits[kOccupiedWords];
    std::int32_t cursor;
    std::int32_t occupied;
    std::int32_t recordedAllocations;
    std::int32_t releaseSearches;
};

// All state has constant initialisation, so allocations from static
// initialisers of other units that run before this one find it usable.
std::mutex gMutex;
LiveBlockTable gTable;
bool gTableReady = false;
std::int32_t gLastSearchProbes = 0;
std::uint64_t gBytesRequested = 0;
std::int32_t gLiveBlocks = 0;
std::uint64_t gBytesObtained = 0;
std::uint64_t gBytesInUse = 0;
std::uint64_t gBytesReleased = 0;
std::atomic<TrackedAllocFailureHook> gFailureHook{nullptr};

void clearTable()
{
    std::memset(&gTable, 0, sizeof gTable);
}

void markSlot(std::int32_t slot, bool occupied)
{
    const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
    if (occupied) {
        gTable.occupiedBits[slot / 64] |= bit;
    } else {
        gTable.occupiedBits[slot / 64] &= ~bit;
    }
}

// The first empty slot in from..kTrackedAllocTableSlots-1, or -1.
std::int32_t firstEmptySlotFrom(std::int32_t from)
{
    for (std::int32_t word = from / 64; word < kOccupiedWords; ++word) {
        std::uint64_t empty = ~gTable.occupiedBits[word];
        if (word == from / 64) {
            empty &= ~std::uint64_t{0} << (from % 64);
        }
        if (empty) {
            const std::int32_t slot = word * 64 + __builtin_ctzll(empty);
            return slot < kTrackedAllocTableSlots ? slot : -1;
        }
    }
    return -1;
}

// The table is reset when the program ends or the plug-in module is
// unloaded. A static object's destructor is tied to the module that holds it
// (a plain atexit handler registered by a module that hosts dlclose would run
// after the module is gone in sanitizer builds, whose atexit drops the tie).
struct LoadTimeInit
{
    LoadTimeInit()
    {
        std::lock_guard<std::mutex> lock(gMutex);
        clearTable();
    }
    ~LoadTimeInit() { trackedAllocReset(); }
};
LoadTimeInit gLoadTimeInit;

// Text after the last separator; only positions 1 .. length-2 count as
// separators, so "/x", "x/" and short paths are taken whole.
const char* basenameOf(const char* path, std::size_t& length)
{
    std::size_t total = std::strlen(path);
    const char* base = path;
    if (total >= 3) {
        for (std::size_t i = total - 2; i >= 1; --i) {
            if (path[i] == '/' || path[i] == '\\') {
                base = path + i + 1;
                break;
            }
        }
    }
    length = total - static_cast<std::size_t>(base - path);
    return base;
}

} // namespace

void* trackedAlloc(std::uint64_t size, const char* file, std::int32_t line)
{
    if (size == 0)
        return nullptr;
    if (!file)
        file = "";

    std::size_t baseLength = 0;
    const char* base = basenameOf(file, baseLength);
    char lineText[16];
    int lineLength = printFormatted(lineText, "%d", line);

    const std::uint64_t overhead = baseLength + static_cast<std::uint64_t>(lineLength) + 60;
    if (size > UINT64_MAX - overhead || size + overhead > SIZE_MAX)
        throw std::bad_alloc();
    const std::uint64_t rawSize = size + overhead;

    TrackedAllocFailureHook hook = gFailureHook.load(std::memory_order_acquire);
    if (hook && hook(size))
        throw std::bad_alloc();
    void* raw = nullptr;
    if (::posix_memalign(&raw, 16, static_cast<std::size_t>(rawSize)) != 0 || !raw)
        throw std::bad_alloc();

    // Tag "<basename>-<line>" at the start, header at 8 mod 16 after it.
    char* tag = static_cast<char*>(raw);
    std::memcpy(tag, base, baseLength);
    tag[baseLength] = '-';
    std::memcpy(tag + baseLength + 1, lineText, static_cast<std::size_t>(lineLength));
    tag[baseLength + 1 + static_cast<std::size_t>(lineLength)] = '\0';
    std::uintptr_t headerAddress = reinterpret_cast<std::uintptr_t>(tag) + baseLength + 1 +
                                   static_cast<std::size_t>(lineLength) + 1;
    headerAddress += (8 - headerAddress) & 15;
    auto* header = reinterpret_cast<BlockHeader*>(headerAddress);
    header->raw = raw;
    header->size = size;
    header->zero = 0;
    header->slotPlusOne = 0;
    void* user = reinterpret_cast<char*>(header) + sizeof(BlockHeader);

    std::lock_guard<std::mutex> lock(gMutex);
    gBytesRequested += size;
    ++gLiveBlocks;
    if (!gTableReady) {
        clearTable();
        gTableReady = true;
    }
    gBytesObtained += rawSize;
    gBytesInUse += size;
    ++gTable.recordedAllocations;

    // Probing cursor+1, cursor+2, ... (wrapping) for the first empty slot; a
    // full table leaves the block unrecorded and the cursor where it was.
    if (gTable.occupied < kTrackedAllocTableSlots) {
        const std::int32_t after = gTable.cursor == kTrackedAllocTableSlots - 1 ? 0 : gTable.cursor + 1;
        std::int32_t slot = firstEmptySlotFrom(after);
        if (slot < 0) {
            slot = firstEmptySlotFrom(0);
        }
        if (slot >= 0) {
            gTable.slots[slot] = user;
            markSlot(slot, true);
            gTable.cursor = slot;
            ++gTable.occupied;
            header->slotPlusOne = static_cast<std::uint32_t>(slot) + 1;
        }
    }
    return user;
}

void trackedFree(void* pointer)
{
    if (!pointer)
        return;
    auto* header = reinterpret_cast<BlockHeader*>(static_cast<char*>(pointer) - sizeof(BlockHeader));
    void* raw = header->raw;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        --gLiveBlocks;
        gBytesReleased += header->size;
        gBytesInUse -= header->size;
        if (gTableReady) {
            // The outcome of probing cursor, cursor-1, ... (wrapping) for the
            // pointer, without the probes: a pointer is in the slot its header
            // names or in none (not recorded, or recorded before a clearing).
            ++gTable.releaseSearches;
            const std::int32_t slot = static_cast<std::int32_t>(header->slotPlusOne) - 1;
            if (slot >= 0 && slot < kTrackedAllocTableSlots && gTable.slots[slot] == pointer) {
                gTable.slots[slot] = nullptr;
                markSlot(slot, false);
                --gTable.occupied;
                gLastSearchProbes = (gTable.cursor - slot + kTrackedAllocTableSlots) % kTrackedAllocTableSlots + 1;
                gTable.cursor = slot;
            } else {
                gLastSearchProbes = kTrackedAllocTableSlots;
            }
        }
    }
    std::free(raw);
}

void trackedAllocReset()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gTableReady = false;
}

TrackedAllocStats trackedAllocStats()
{
    std::lock_guard<std::mutex> lock(gMutex);
    TrackedAllocStats stats;
    stats.cursor = gTable.cursor;
    stats.occupiedSlots = gTable.occupied;
    stats.recordedAllocations = gTable.recordedAllocations;
    stats.releaseSearches = gTable.releaseSearches;
    stats.tableReady = gTableReady;
    stats.lastSearchProbes = gLastSearchProbes;
    stats.bytesRequested = gBytesRequested;
    stats.liveBlocks = gLiveBlocks;
    stats.bytesObtained = gBytesObtained;
    stats.bytesInUse = gBytesInUse;
    stats.bytesReleased = gBytesReleased;
    return stats;
}

void setTrackedAllocFailureHook(TrackedAllocFailureHook hook)
{
    gFailureHook.store(hook, std::memory_order_release);
}
