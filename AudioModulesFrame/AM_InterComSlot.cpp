/*
 * Keeps one process-wide table of shared records and hands out their addresses by plug-in id. join
 * and leave count the users of a record under the shared mutex, and the leave that takes the count
 * to 0 empties the record's lists. find walks the same keys without that mutex, which works
 * because nothing here changes a key once it is set.
 */
#include "AudioModulesFrame/AM_InterComSlot.h"

#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_PreferencesAudio.h"

namespace {

// Constant initialisation makes the mutex usable before any dynamic initialiser runs, so code in a
// static constructor may already lock it.
constinit std::mutex sharedMutex;

// The 32 slots, zeroed on first use; released from 31 down to 0 at exit.
struct SlotTable
{
    InterComSlot slots[AM_InterComSlots::kSlotCount];

    ~SlotTable()
    {
        std::lock_guard<std::mutex> lock(sharedMutex);
        for (int i = AM_InterComSlots::kSlotCount - 1; i >= 0; --i)
            slots[i].release();
    }
};

SlotTable& table()
{
    static SlotTable slots;
    return slots;
}

} // namespace

std::mutex& AM_sharedInstanceMutex()
{
    return sharedMutex;
}

std::shared_ptr<const MidiProgramList> InterComSlot::currentPrograms()
{
    std::lock_guard<std::mutex> lock(programsMutex);
    return programs;
}

void InterComSlot::publishPrograms(std::shared_ptr<const MidiProgramList> list)
{
    std::shared_ptr<const MidiProgramList> old;
    {
        std::lock_guard<std::mutex> lock(programsMutex);
        old = std::move(programs);
        programs = std::move(list);
    }
    // `old` is released here, outside the mutex.
}

void InterComSlot::reset()
{
    publishPrograms(nullptr);
    {
        std::lock_guard<std::mutex> lock(programBuild);
        programListing.clear();
    }
    delete publicTable;
    publicTable = nullptr;
    sharedStatePrepared = false;
    bankNames.clear();
}

void InterComSlot::release()
{
    reset();
    if (AM_PreferencesAudio* shared = preferences.exchange(nullptr))
        AM_PreferencesAudio::destroy(shared);
    // reset only clears the vector, which keeps its capacity; the swap with an empty temporary
    // gives the storage back.
    std::vector<std::string>().swap(bankNames);
}

namespace AM_InterComSlots {

InterComSlot* join(std::int32_t pluginId)
{
    // Id 0 marks a never-claimed slot: it can name no plug-in.
    if (pluginId == 0)
        return nullptr;
    SlotTable& slots = table();
    std::lock_guard<std::mutex> lock(sharedMutex);
    for (InterComSlot& slot : slots.slots) {
        const std::int32_t key = slot.key.load(std::memory_order_relaxed);
        if (key == pluginId) {
            slot.useCount.fetch_add(1, std::memory_order_acq_rel);
            return &slot;
        }
        // Slots are claimed in index order and their keys stay, so the first zero key proves that
        // the id is not further on. With keys 7, 9, 0, joining id 5 claims index 2.
        if (key == 0) {
            slot.key.store(pluginId, std::memory_order_release);
            slot.useCount.store(1, std::memory_order_release);
            return &slot;
        }
    }
    return nullptr;
}

void leave(InterComSlot* slot)
{
    if (slot == nullptr)
        return;
    std::lock_guard<std::mutex> lock(sharedMutex);
    // fetch_sub returns the count before the subtraction, so 1 means that the last user has just
    // left.
    if (slot->useCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        slot->reset();
}

InterComSlot* find(std::int32_t pluginId)
{
    if (pluginId == 0)
        return nullptr;
    for (InterComSlot& slot : table().slots) {
        if (slot.key.load(std::memory_order_acquire) == pluginId)
            return &slot;
    }
    return nullptr;
}

InterComSlot& at(int index)
{
    return table().slots[index];
}

} // namespace AM_InterComSlots
