#pragma once
// The count of an instance's parameter storage writes: every write that
// changes a word a module keeps a parameter value in (the addresses of the
// parameter manager's storage table and the matrix targets) raises it after
// the word is stored, so a module that copies its values keeps the copy as
// long as the count stands, without comparing them again.
//
// Design note:
// - The parameter manager owns the count and points EngineData::storageWrites
//   at it; an engine record that points at none counts nothing (the module
//   then compares its values at each call).
// - Writers: the parameter manager (setters, smoothers, meta pass, data
//   parameters), the circuits' matrix apply and restore, and a module that
//   writes its own parameter block. A write from outside them (a test writing
//   a block directly) counts itself with AM_countStorageWrite.
// - Threads: any thread raises the count (one atomic add, release) after its
//   store; a reader loads it (acquire) before it reads the words, so a count
//   it saw orders every counted write before it; a write still under way is
//   counted afterwards and seen at the reader's next look.

#include <atomic>
#include <cstdint>

// The count a kept plan holds when it was made without one: the count never
// reaches it, so such a plan is never taken as current.
inline constexpr uint64_t AM_kUncountedWrites = ~uint64_t{0};

// [any] Counts a write that changed a storage word (nothing without a count).
inline void AM_countStorageWrite(uint64_t* count) noexcept
{
    if (count != nullptr)
        std::atomic_ref<uint64_t>(*count).fetch_add(1, std::memory_order_release);
}

// [any] The count now.
inline uint64_t AM_storageWritesNow(uint64_t& count) noexcept
{
    return std::atomic_ref<uint64_t>(count).load(std::memory_order_acquire);
}
