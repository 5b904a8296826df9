#pragma once
// AM_LockFreeQueue: a bounded multi-producer, single-consumer queue without
// locks (per-cell sequence numbers, Vyukov's bounded queue). Any thread may
// push; one thread at a time (the audio thread, or the one main-thread
// drainer) pops. Pushes keep their order; a full queue refuses the push (the
// caller counts the drop), it never grows or blocks.
//
// Design note:
// - A producer claims a position with one compare-exchange on the tail, then
//   publishes the cell by its sequence number. No thread ever waits for
//   another: a producer whose compare-exchange lost takes the next position,
//   and the consumer stops at a cell that is claimed but not yet published
//   (its item comes with the next pop).
// - The consumer alone moves the head, so a pop is two loads and two stores.
// - Every lost compare-exchange counts as a failed attempt of the calling
//   thread (AM_LockFreeQueueStats): the tests' audio-thread watch expects none,
//   since the audio side of every queue is meant to meet no other thread.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace AM_LockFreeQueueStats {
// [any] Compare-exchanges of the calling thread that lost to another thread, on any queue.
inline thread_local std::uint64_t failedAttempts = 0;
} // namespace AM_LockFreeQueueStats

template <typename T, std::size_t Capacity>
class AM_LockFreeQueue {
    static_assert(Capacity >= 2, "a queue holds at least two items");

public:
    AM_LockFreeQueue() noexcept
    {
        for (std::size_t i = 0; i < Capacity; ++i)
            cells[i].sequence.store(i, std::memory_order_relaxed);
    }
    AM_LockFreeQueue(const AM_LockFreeQueue&) = delete;
    AM_LockFreeQueue& operator=(const AM_LockFreeQueue&) = delete;

    static constexpr std::size_t capacity() noexcept { return Capacity; }

    // [any] Appends a copy of item; false when the queue is full.
    bool tryPush(const T& item) noexcept
    {
        std::size_t position = tail.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells[position % Capacity];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto difference = static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(position);
            if (difference == 0) {
                if (tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    cell.item = item;
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
                ++AM_LockFreeQueueStats::failedAttempts;
            } else if (difference < 0) {
                return false;
            } else {
                // Another producer took this position since the tail was read.
                ++AM_LockFreeQueueStats::failedAttempts;
                position = tail.load(std::memory_order_relaxed);
            }
        }
    }

    // [the one consumer] An item is published (tryPop would take one).
    bool holdsPublished() const noexcept
    {
        const std::size_t position = head.load(std::memory_order_relaxed);
        return cells[position % Capacity].sequence.load(std::memory_order_acquire) == position + 1;
    }

    // [the one consumer] Takes the oldest published item; false when there is none.
    bool tryPop(T& item) noexcept
    {
        const std::size_t position = head.load(std::memory_order_relaxed);
        Cell& cell = cells[position % Capacity];
        if (cell.sequence.load(std::memory_order_acquire) != position + 1)
            return false;
        item = cell.item;
        cell.sequence.store(position + Capacity, std::memory_order_release);
        head.store(position + 1, std::memory_order_relaxed);
        return true;
    }

private:
    struct Cell {
        std::atomic<std::size_t> sequence{0};
        T item{};
    };

    std::array<Cell, Capacity> cells;
    alignas(64) std::atomic<std::size_t> tail{0};
    alignas(64) std::atomic<std::size_t> head{0};
};
