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
    std::uint32_t unused;
};
static_assert(sizeof(BlockHeader) == 24);

// The table record that is cleared as a whole.
struct LiveBlockTable
{
    void* slots[kTrackedAllocTableSlots];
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
    header->unused = 0;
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

    // A full table has no empty slot to find: the probes are skipped, with
    // the same outcome (the block unrecorded, the cursor where it was).
    std::int32_t slot = gTable.cursor;
    for (int probe = 0; probe < kTrackedAllocTableSlots && gTable.occupied < kTrackedAllocTableSlots; ++probe) {
        slot = slot == kTrackedAllocTableSlots - 1 ? 0 : slot + 1;
        if (!gTable.slots[slot]) {
            gTable.slots[slot] = user;
            gTable.cursor = slot;
            ++gTable.occupied;
            break;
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
            ++gTable.releaseSearches;
            const std::int32_t start = gTable.cursor;
            std::int32_t slot = start;
            bool found = false;
            int probes = 0;
            while (probes < kTrackedAllocTableSlots) {
                ++probes;
                if (gTable.slots[slot] == pointer) {
                    gTable.slots[slot] = nullptr;
                    --gTable.occupied;
                    found = true;
                    break;
                }
                slot = slot == 0 ? kTrackedAllocTableSlots - 1 : slot - 1;
            }
            gTable.cursor = found ? slot : start;
            gLastSearchProbes = probes;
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
